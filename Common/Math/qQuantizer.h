// Quantizers: floats, vectors, unit normals and rotations turned into small
// integers and back. Their layouts are file formats (mesh vertex layers,
// mesh normals, animation tracks), so every code must be reproduced bit for
// bit. Not reflected; they store themselves through the serializer.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"

#include <cfloat>
#include <cstdint>

class qISerializer;

// The range of a set of samples; the first sample sets both ends.
class qCFloatQuantizerCalibration
{
public:
    float m_fMin = FLT_MAX;
    float m_fMax = -FLT_MAX;

    constexpr qCFloatQuantizerCalibration() = default;
    constexpr qCFloatQuantizerCalibration(float a_fMin, float a_fMax) : m_fMin(a_fMin), m_fMax(a_fMax) {}

    void Reset() { *this = qCFloatQuantizerCalibration(); }
    void Set(float a_fMin, float a_fMax) { m_fMin = a_fMin; m_fMax = a_fMax; }
    void Add(float a_f)
    {
        if (a_f <= m_fMin)
            m_fMin = a_f;
        if (a_f >= m_fMax)
            m_fMax = a_f;
    }
    unsigned int ComputeQuantumsCountForError(float a_fMaxError) const;  // smallest count >= range/2/error + 1
    float ComputeErrorForQuantumsCount(unsigned int a_uCount) const;      // range/2/(count - 1)
};

// One float range mapped onto the codes 0..top. The step and its inverse
// follow the range and the count; both are 0 for a range of 1e-7 or less,
// or a single code.
class qCFloatQuantizer
{
public:
    static qCFloatQuantizer const UnsignedNorm16;   // [0, 1], top 65534
    static qCFloatQuantizer const SignedNorm16;     // [-1, 1], top 65534
    static qCFloatQuantizer const SignedNorm15;     // [-1, 1], top 32766

    constexpr qCFloatQuantizer() = default;
    constexpr qCFloatQuantizer(qCFloatQuantizerCalibration const& a_roCalibration, unsigned int a_uCount)
        : m_fRangeMin(a_roCalibration.m_fMin), m_fRangeMax(a_roCalibration.m_fMax), m_uTopQuantum(a_uCount - 1)
    {
        _ComputeStep();
    }

    void Set(qCFloatQuantizerCalibration const& a_roCalibration, unsigned int a_uCount)
    {
        *this = qCFloatQuantizer(a_roCalibration, a_uCount);
    }
    // 0 at or below the minimum, top at or above the maximum, else the nearest
    // code. A NaN gives 0.
    unsigned int Quantize(float a_f) const;
    // Code 0 and the top code decode to the range's own ends, and no code
    // lands outside them: q x step + minimum can round past the maximum or
    // lose a minimum's negative zero, and a range calibrated again on decoded
    // values would then change on every save.
    float Dequantize(unsigned int a_uCode) const
    {
        if (a_uCode == 0)
            return m_fRangeMin;
        if (a_uCode >= m_uTopQuantum)
            return m_fRangeMax;
        float const f = static_cast<float>(a_uCode) * m_fStep + m_fRangeMin;
        return f > m_fRangeMax ? m_fRangeMax : f;
    }
    float ComputeQuantizationError(float a_f) const;
    unsigned int GetQuantumsCount() const { return m_uTopQuantum + 1; }
    unsigned int GetTopQuantum() const { return m_uTopQuantum; }
    float GetStep() const { return m_fStep; }
    float GetInvStep() const { return m_fInvStep; }
    float GetRangeMin() const { return m_fRangeMin; }
    float GetRangeMax() const { return m_fRangeMax; }

    // u8 version 0, float min, float max, u32 top; a failed load changes nothing.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

private:
    constexpr void _ComputeStep()
    {
        float const fRange = m_fRangeMax - m_fRangeMin;
        // One code only (top 0) has no step either: the step would be infinite
        // and every code would decode to a NaN.
        bool const bStep = fRange > 1e-7f && m_uTopQuantum != 0;
        m_fStep = bStep ? fRange / static_cast<float>(m_uTopQuantum) : 0.0f;
        m_fInvStep = bStep ? static_cast<float>(m_uTopQuantum) / fRange : 0.0f;
    }

    float m_fRangeMin = 0.0f;
    float m_fRangeMax = 0.0f;
    float m_fStep = 0.0f;
    float m_fInvStep = 0.0f;
    unsigned int m_uTopQuantum = 0;
};

// Per-axis calibrations of 2D and 3D vectors.
template <class V, unsigned int t_uAxes>
class qCTVecLinearQuantizerCalibration
{
public:
    qCFloatQuantizerCalibration m_aoAxes[t_uAxes];

    void Reset()
    {
        for (auto& ro : m_aoAxes)
            ro.Reset();
    }
    void Set(V const& a_vMin, V const& a_vMax)
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            m_aoAxes[u].Set((&a_vMin.m_fX)[u], (&a_vMax.m_fX)[u]);
    }
    void Add(V const& a_v)
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            m_aoAxes[u].Add((&a_v.m_fX)[u]);
    }
    void Add(qCTBuffer<V const> const& a_av)
    {
        for (V const& rv : a_av)
            Add(rv);
    }
};
using qCVec2LinearQuantizerCalibration = qCTVecLinearQuantizerCalibration<qCVec2, 2>;
using qCVec3LinearQuantizerCalibration = qCTVecLinearQuantizerCalibration<qCVec3, 3>;

// One float quantizer per axis. The code types are unsigned 8-, 16- and
// 32-bit integers; a code is the axis quantizer's result cut to that width.
template <class V, unsigned int t_uAxes>
class qCTVecLinearQuantizer
{
public:
    using tCalibration = qCTVecLinearQuantizerCalibration<V, t_uAxes>;

    qCFloatQuantizer m_aoAxes[t_uAxes];

    void Set(tCalibration const& a_roCalibration, unsigned int a_uCount)
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            m_aoAxes[u].Set(a_roCalibration.m_aoAxes[u], a_uCount);
    }
    // Each axis with the count its own range needs for the error.
    void Set(tCalibration const& a_roCalibration, float a_fMaxError)
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            m_aoAxes[u].Set(a_roCalibration.m_aoAxes[u],
                            a_roCalibration.m_aoAxes[u].ComputeQuantumsCountForError(a_fMaxError));
    }
    void Set(tCalibration const& a_roCalibration, unsigned int a_uCountX, unsigned int a_uCountY)
        requires(t_uAxes == 2)
    {
        m_aoAxes[0].Set(a_roCalibration.m_aoAxes[0], a_uCountX);
        m_aoAxes[1].Set(a_roCalibration.m_aoAxes[1], a_uCountY);
    }

    template <class T> void Quantize(V const& a_v, T* a_ptCodes) const
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            a_ptCodes[u] = static_cast<T>(m_aoAxes[u].Quantize((&a_v.m_fX)[u]));
    }
    template <class T> void Dequantize(T const* a_ptCodes, V& a_rv) const
    {
        for (unsigned int u = 0; u < t_uAxes; ++u)
            (&a_rv.m_fX)[u] = m_aoAxes[u].Dequantize(a_ptCodes[u]);
    }

    // u8 version 0, then each axis quantizer; a failed load changes nothing.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    // The vectors as one byte field "Buff" of codes with this quantizer. The
    // count is the buffer's own: the stored block must hold exactly that many
    // vectors, or the load fails and leaves the buffer as it was.
    template <class T> bool SerializeQuantized(qISerializer& a_roSerializer, qCTBuffer<V>& a_av) const;
    // The same with a quantizer of its own calibrated on the vectors (count:
    // the largest value of T), stored first.
    template <class T> static bool SerializeQuantizedAutoCalibrated(qISerializer& a_roSerializer, qCTBuffer<V>& a_av);
};
using qCVec2LinearQuantizer = qCTVecLinearQuantizer<qCVec2, 2>;
using qCVec3LinearQuantizer = qCTVecLinearQuantizer<qCVec3, 3>;

// Sums of |x|, |y| and |z| over the sampled normals.
class qCA16B15NormalQuantizerCalibration
{
public:
    float m_afSums[3] = {0.0f, 0.0f, 0.0f};

    void Reset() { *this = qCA16B15NormalQuantizerCalibration(); }
    void Add(qCVec3 const& a_v)
    {
        m_afSums[0] += std::fabs(a_v.m_fX);
        m_afSums[1] += std::fabs(a_v.m_fY);
        m_afSums[2] += std::fabs(a_v.m_fZ);
    }
};

// Unit normals in two 16-bit words: component A on 16 bits, component B on
// 15 bits, component C rebuilt from them (only its sign kept, bit 15 of word
// 1). Packed: word 0 in the low 16 bits, word 1 in the high 16 bits.
class qCA16B15NormalQuantizer
{
public:
    static constexpr unsigned int c_uNotSet = 0xFFFFFFFF;
    static unsigned int const c_aauCComp[3][3];

    unsigned int m_uA = c_uNotSet;
    unsigned int m_uB = c_uNotSet;
    unsigned int m_uC = c_uNotSet;

    bool IsSet() const { return m_uA < 3 && m_uB < 3 && m_uA != m_uB; }
    void Set(unsigned int a_uA, unsigned int a_uB);                 // two different indices in 0..2
    // A: the smallest sum; B: the smaller of the next two (the first on ties).
    void Set(qCA16B15NormalQuantizerCalibration const& a_roCalibration);

    // Before Set the codes are 0 and decoding gives the zero vector.
    void Quantize(qCVec3 const& a_v, uint16_t a_au16Words[2]) const;
    uint32_t Quantize(qCVec3 const& a_v) const;
    void Dequantize(uint16_t const a_au16Words[2], qCVec3& a_rv) const;
    void Dequantize(uint32_t a_uPacked, qCVec3& a_rv) const;

    // u8 version 0, u8 A, u8 B. A stored pair that is not two different
    // indices in 0..2 fails the load, which changes nothing.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

// Rotations in four 16-bit words: the axis (three codes over [-1, 1]) and
// the angle (one code over [-pi, pi]; half a turn and more is stored as pi).
class qC4F16QuaternionQuantizer
{
public:
    qCFloatQuantizer m_oAxis;
    qCFloatQuantizer m_oAngle;

    qC4F16QuaternionQuantizer();

    void Quantize(qCQuaternion const& a_q, uint16_t a_au16Words[4]) const;
    void Dequantize(uint16_t const a_au16Words[4], qCQuaternion& a_rq) const;
};
