// Quantizer codes and stored forms. The arithmetic is single precision on
// purpose: stored codes were made that way and must come out identical.
#include "Common/Math/qQuantizer.h"

#include "Common/Kernel/qMath.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cmath>
#include <cstring>
#include <limits>

// Turns floats, vectors, unit normals and rotations into integer codes and back, and moves
// quantizers and coded buffers through a serializer. The float quantizer does the rounding for the
// rest: vectors hold one per axis, normals share the two signed constants, and rotations hold one
// for the axis and one for the angle. A quantizer has to be calibrated or loaded before its codes
// mean anything, and the same ranges and tops must be used on both sides. Loads read into
// temporaries and commit at the end, so a failure leaves the target as it was.
constinit qCFloatQuantizer const qCFloatQuantizer::UnsignedNorm16(qCFloatQuantizerCalibration(0.0f, 1.0f), 65535);
constinit qCFloatQuantizer const qCFloatQuantizer::SignedNorm16(qCFloatQuantizerCalibration(-1.0f, 1.0f), 65535);
// The top, 32766, fits in 15 bits and leaves bit 15 of a word free for a sign. Zero is code 16383.
constinit qCFloatQuantizer const qCFloatQuantizer::SignedNorm15(qCFloatQuantizerCalibration(-1.0f, 1.0f), 32767);

namespace
{
constexpr float c_fPiQuantizer = 3.1415927f;
}

// ---------------------------------------------------------------- float

unsigned int qCFloatQuantizerCalibration::ComputeQuantumsCountForError(float a_fMaxError) const
{
    // Rounding to the nearest code is off by at most half a step, hence the half range. A range of
    // 1 with an error of 0.01 gives 50 + 1 = 51 codes. The error divides, so it must be above
    // zero.
    return qRoundFloatToUIntCeil((m_fMax - m_fMin) * 0.5f / a_fMaxError + 1.0f);
}

float qCFloatQuantizerCalibration::ComputeErrorForQuantumsCount(unsigned int a_uCount) const
{
    // The inverse of the count computation: 51 codes over a range of 1 give 0.01. The count must
    // be at least 2, as one code has no step to divide by.
    return (m_fMax - m_fMin) * 0.5f / static_cast<float>(a_uCount - 1);
}

unsigned int qCFloatQuantizer::Quantize(float a_f) const
{
    // The minimum is tested first, so in a flat range 2..2 the value 2 gets code 0 and only larger
    // values get the top.
    if (a_f <= m_fRangeMin)
        return 0;
    if (a_f >= m_fRangeMax)
        return m_uTopQuantum;
    // Adding a half makes the later truncation round to nearest: 0.5 over 0..1 with top 255 is
    // 127.5 + 0.5, code 128. Without a step the product is 0 and so is the code.
    float const fCode = (a_f - m_fRangeMin) * m_fInvStep + 0.5f;
    // Inside the range the code is below 2^32 + 1; only a NaN is not, and
    // converting it would be undefined.
    if (std::isnan(fCode))
        return 0;
    // A float code may round to 2^32, which unsigned int cannot hold. The 64-bit integer keeps the
    // conversion defined.
    return static_cast<unsigned int>(static_cast<long long>(fCode));
}

float qCFloatQuantizer::ComputeQuantizationError(float a_f) const
{
    // Clamping counts as error too: 2 measured against the range 0..1 gives 1.
    return std::fabs(a_f - Dequantize(Quantize(a_f)));
}

bool qCFloatQuantizer::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned char uVersion = 0;
    // Saving writes these copies and loading overwrites them, so one chain of calls serves both
    // directions and a read that stops halfway has not touched the members.
    float fMin = m_fRangeMin;
    float fMax = m_fRangeMax;
    unsigned int uTop = m_uTopQuantum;
    if (!a_roSerializer.Serialize(uVersion, nullptr) || !a_roSerializer.Serialize(fMin, nullptr)
        || !a_roSerializer.Serialize(fMax, nullptr) || !a_roSerializer.Serialize(uTop, nullptr))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        m_fRangeMin = fMin;
        m_fRangeMax = fMax;
        m_uTopQuantum = uTop;
        // The step and its inverse are not stored. They must be rebuilt whenever the range or top
        // changes: -1..3 with top 99 gives an inverse step of 99 / 4 = 24.75.
        _ComputeStep();
    }
    return true;
}

// ---------------------------------------------------------------- vectors

template <class V, unsigned int t_uAxes>
bool qCTVecLinearQuantizer<V, t_uAxes>::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    unsigned char uVersion = 0;
    if (!a_roSerializer.Serialize(uVersion, nullptr))
        return false;
    // Each axis commits itself as soon as its own read succeeds, so a failure on the second would
    // leave the first already replaced. Working on a copy makes the whole set change together.
    qCTVecLinearQuantizer oRead = *this;
    for (auto& ro : oRead.m_aoAxes)
        if (!ro.Serialize(a_roSerializer, a_szName))
            return false;
    *this = oRead;
    return true;
}

template <class V, unsigned int t_uAxes>
template <class T>
bool qCTVecLinearQuantizer<V, t_uAxes>::SerializeQuantized(qISerializer& a_roSerializer, qCTBuffer<V>& a_av) const
{
    static_assert(std::is_unsigned_v<T>);
    // The 1ull makes the product 64-bit. In 32 bits, 400 million 3D vectors with 4-byte codes, 4.8
    // billion bytes, would wrap to a small size and pass the checks below.
    unsigned long long const uBytes = 1ull * a_av.GetLength() * t_uAxes * sizeof(T);
    if (uBytes > 0xFFFFFFFFull)
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Checked before the block is allocated, so a count that the input cannot fill costs no
    // memory.
    if (!bSaving && uBytes > a_roSerializer.GetRemainingInput())
        return false;
    qCTVector<unsigned char> vBlock;
    vBlock.SetLength(static_cast<unsigned int>(uBytes), true);
    unsigned char* pByte = vBlock.GetData();
    if (bSaving)
    {
        // Little-endian codes, vector after vector, axis after axis.
        for (V const& rv : a_av)
        {
            T atCodes[t_uAxes];
            Quantize(rv, atCodes);
            for (T tCode : atCodes)
                for (unsigned int b = 0; b < sizeof(T); ++b)
                    *pByte++ = static_cast<unsigned char>(tCode >> (8 * b));
        }
        return a_roSerializer.Serialize(static_cast<void*>(vBlock.GetData()), vBlock.GetLength(), "Buff");
    }
    // A block that is not exactly this buffer's size fails before any vector changes.
    if (uBytes)
        std::memset(vBlock.GetData(), 0, uBytes);
    if (!qSerializeExactBlock(a_roSerializer, vBlock.GetData(), vBlock.GetLength(), "Buff"))
        return false;
    for (V& rv : a_av)
    {
        T atCodes[t_uAxes];
        for (T& rtCode : atCodes)
        {
            // The bytes are OR-ed in, so the code has to start at zero.
            rtCode = 0;
            // Shifts rather than a memory copy keep the layout independent of the machine's byte
            // order: bytes FF 7F become 0x7FFF, code 32767.
            for (unsigned int b = 0; b < sizeof(T); ++b)
                rtCode = static_cast<T>(rtCode | (static_cast<T>(*pByte++) << (8 * b)));
        }
        // A stored code above the top still decodes inside the range, to its maximum.
        Dequantize(atCodes, rv);
    }
    return true;
}

template <class V, unsigned int t_uAxes>
template <class T>
bool qCTVecLinearQuantizer<V, t_uAxes>::SerializeQuantizedAutoCalibrated(qISerializer& a_roSerializer, qCTBuffer<V>& a_av)
{
    qCTVecLinearQuantizer oQuantizer;
    if (a_roSerializer.IsSaving())
    {
        // An empty buffer leaves the calibration at FLT_MAX..-FLT_MAX, which yields a quantizer
        // without a step and a block of no bytes.
        tCalibration oCalibration;
        oCalibration.Add(qCTBuffer<V const>(a_av));
        // The largest value of T is never a code: the top is one below it.
        oQuantizer.Set(oCalibration, static_cast<unsigned int>(std::numeric_limits<T>::max()));
    }
    // The order is the file layout. On load the first call fills the quantizer that the second
    // decodes with, and a failure there skips the block.
    return oQuantizer.Serialize(a_roSerializer, nullptr) && oQuantizer.template SerializeQuantized<T>(a_roSerializer, a_av);
}

// The member templates are defined here and not in the header, so a new vector type or code width
// needs an entry here to link.
#define qINSTANTIATE_VEC_QUANTIZER(V, N)                                                                              \
    template class qCTVecLinearQuantizer<V, N>;                                                                       \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantized<uint8_t>(qISerializer&, qCTBuffer<V>&) const;       \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantized<uint16_t>(qISerializer&, qCTBuffer<V>&) const;      \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantized<uint32_t>(qISerializer&, qCTBuffer<V>&) const;      \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantizedAutoCalibrated<uint8_t>(qISerializer&, qCTBuffer<V>&); \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantizedAutoCalibrated<uint16_t>(qISerializer&, qCTBuffer<V>&); \
    template bool qCTVecLinearQuantizer<V, N>::SerializeQuantizedAutoCalibrated<uint32_t>(qISerializer&, qCTBuffer<V>&);
qINSTANTIATE_VEC_QUANTIZER(qCVec2, 2)
qINSTANTIATE_VEC_QUANTIZER(qCVec3, 3)
#undef qINSTANTIATE_VEC_QUANTIZER

// ---------------------------------------------------------------- normals

unsigned int const qCA16B15NormalQuantizer::c_aauCComp[3][3] = {
    {c_uNotSet, 2, 1},
    {2, c_uNotSet, 0},
    {1, 0, c_uNotSet},
};

void qCA16B15NormalQuantizer::Set(unsigned int a_uA, unsigned int a_uB)
{
    m_uA = a_uA;
    m_uB = a_uB;
    // The bounds test guards the table lookup. A = 2 and B = 0 give C = 1, while equal indices
    // find c_uNotSet on the diagonal.
    m_uC = a_uA < 3 && a_uB < 3 ? c_aauCComp[a_uA][a_uB] : c_uNotSet;
}

// C is left with the largest sum because it is rebuilt by a square root, which is precise only
// while C is large. Sums 3, 2, 1 give A = 2, then compare index 0 with index 1 and take B = 1,
// leaving C = 0.
void qCA16B15NormalQuantizer::Set(qCA16B15NormalQuantizerCalibration const& a_roCalibration)
{
    float const* const af = a_roCalibration.m_afSums;
    unsigned int uA = 0;
    for (unsigned int u = 1; u < 3; ++u)
        if (af[u] < af[uA])
            uA = u;
    unsigned int const uFirst = (uA + 1) % 3;
    unsigned int const uSecond = (uA + 2) % 3;
    Set(uA, af[uFirst] > af[uSecond] ? uSecond : uFirst);
}

namespace
{
// What the squares of A and B add up to, the one computation decoding and
// encoding share, so both see the same sum to the last bit.
[[gnu::noinline]] float _qA16B15Squares(float a_fA, float a_fB) { return a_fA * a_fA + a_fB * a_fB; }
} // namespace

void qCA16B15NormalQuantizer::Quantize(qCVec3 const& a_v, uint16_t a_au16Words[2]) const
{
    if (!IsSet())
    {
        a_au16Words[0] = a_au16Words[1] = 0;
        return;
    }
    // Any length is accepted, as (0, 0, -3) becomes (0, 0, -1). The indexing below relies on x, y
    // and z lying next to each other.
    qCVec3 const vN = a_v / a_v.GetNorm();
    float const* const af = &vN.m_fX;
    unsigned int uA = qCFloatQuantizer::SignedNorm16.Quantize(af[m_uA]);
    unsigned int uB = qCFloatQuantizer::SignedNorm15.Quantize(af[m_uB]);
    // Codes rounded outward can decode to an A and a B whose squares add past
    // 1: decoding then rebuilds C as 0 and renormalises, which shrinks A and
    // B, and the normal read back is written with other codes. The larger of
    // the two moves one code inward until the pair decodes inside the circle.
    for (;;)
    {
        float const fA = qCFloatQuantizer::SignedNorm16.Dequantize(uA);
        float const fB = qCFloatQuantizer::SignedNorm15.Dequantize(uB);
        if (_qA16B15Squares(fA, fB) <= 1.0f)
            break;
        // Inward means towards the code of zero, so the squares shrink at each pass and the loop
        // ends. For x = y = 0.7071 the codes 55937 and 27968 decode to 0.70711 and 0.70714, just
        // past 1; B is larger, drops to 27967, and the sum becomes 0.99996.
        if (std::fabs(fA) >= std::fabs(fB))
            uA = uA < 32767 ? uA + 1 : uA - 1;
        else
            uB = uB < 16383 ? uB + 1 : uB - 1;
    }
    a_au16Words[0] = static_cast<uint16_t>(uA);
    // Done after the loop, which needs uB as a plain code. The sign bit is tested rather than < 0,
    // so -0.0 is kept as negative.
    if (std::signbit(af[m_uC]))
        uB |= 0x8000;
    a_au16Words[1] = static_cast<uint16_t>(uB);
}

uint32_t qCA16B15NormalQuantizer::Quantize(qCVec3 const& a_v) const
{
    uint16_t au16[2];
    Quantize(a_v, au16);
    // Widened before the shift, since a uint16_t promotes to signed int and C's sign would land in
    // that int's sign bit.
    return static_cast<uint32_t>(au16[0]) | (static_cast<uint32_t>(au16[1]) << 16);
}

void qCA16B15NormalQuantizer::Dequantize(uint16_t const a_au16Words[2], qCVec3& a_rv) const
{
    if (!IsSet())
    {
        a_rv = qCVec3();
        return;
    }
    float* const af = &a_rv.m_fX;
    af[m_uA] = qCFloatQuantizer::SignedNorm16.Dequantize(a_au16Words[0]);
    af[m_uB] = qCFloatQuantizer::SignedNorm15.Dequantize(a_au16Words[1] & 0x7FFFu);
    // Words not written by Quantize can hold A = B = 1, whose squares add to 2. The cap makes C 0
    // instead of a NaN, and the division below brings the result back to unit length.
    float const fC = std::sqrt(1.0f - std::fmin(1.0f, _qA16B15Squares(af[m_uA], af[m_uB])));
    af[m_uC] = (a_au16Words[1] & 0x8000u) ? -fC : fC;
    a_rv = a_rv / a_rv.GetNorm();
}

void qCA16B15NormalQuantizer::Dequantize(uint32_t a_uPacked, qCVec3& a_rv) const
{
    uint16_t const au16[2] = {static_cast<uint16_t>(a_uPacked & 0xFFFFu), static_cast<uint16_t>(a_uPacked >> 16)};
    Dequantize(au16, a_rv);
}

bool qCA16B15NormalQuantizer::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned char uVersion = 0;
    // An unset index is cut to 255, which the load check refuses.
    unsigned char uA = static_cast<unsigned char>(m_uA);
    unsigned char uB = static_cast<unsigned char>(m_uB);
    if (!a_roSerializer.Serialize(uVersion, nullptr) || !a_roSerializer.Serialize(uA, nullptr)
        || !a_roSerializer.Serialize(uB, nullptr))
        return false;
    if (a_roSerializer.IsSaving())
        return true;
    if (uA > 2 || uB > 2 || uA == uB)
        return false;
    // C is not stored; Set looks it up from the pair.
    Set(uA, uB);
    return true;
}

// ---------------------------------------------------------------- rotations

qC4F16QuaternionQuantizer::qC4F16QuaternionQuantizer()
    : m_oAxis(qCFloatQuantizerCalibration(-1.0f, 1.0f), 65535), m_oAngle(qCFloatQuantizerCalibration(-c_fPiQuantizer, c_fPiQuantizer), 65535)
{
}

void qC4F16QuaternionQuantizer::Quantize(qCQuaternion const& a_q, uint16_t a_au16Words[4]) const
{
    // Rounding can push w slightly past 1, where acos gives a NaN. The angle runs from 0 to 2 pi,
    // and the quantizer clamps what exceeds pi: 270 degrees gets the top code, 65534.
    float const fAngle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, a_q.m_fW)));
    // The identity has no axis: its codes carry no meaning.
    qCVec3 const vAxis = qCVec3(a_q.m_fX, a_q.m_fY, a_q.m_fZ) / qCVec3(a_q.m_fX, a_q.m_fY, a_q.m_fZ).GetNorm();
    a_au16Words[0] = static_cast<uint16_t>(m_oAxis.Quantize(vAxis.m_fX));
    a_au16Words[1] = static_cast<uint16_t>(m_oAxis.Quantize(vAxis.m_fY));
    a_au16Words[2] = static_cast<uint16_t>(m_oAxis.Quantize(vAxis.m_fZ));
    a_au16Words[3] = static_cast<uint16_t>(m_oAngle.Quantize(fAngle));
}

void qC4F16QuaternionQuantizer::Dequantize(uint16_t const a_au16Words[4], qCQuaternion& a_rq) const
{
    float const fHalf = m_oAngle.Dequantize(a_au16Words[3]) * 0.5f;
    // For the identity the angle code is 32767, which decodes to 0. The sine is then 0 and cancels
    // whatever the axis codes hold, and w is 1.
    float const fSin = std::sin(fHalf);
    // The decoded axis is not renormalised, so the quaternion's length can differ slightly from 1.
    a_rq = qCQuaternion(m_oAxis.Dequantize(a_au16Words[0]) * fSin, m_oAxis.Dequantize(a_au16Words[1]) * fSin,
                        m_oAxis.Dequantize(a_au16Words[2]) * fSin, std::cos(fHalf));
}
