// Lane code of the four-lane transcendental functions. Each lane runs the same
// branch-free steps a vector unit would, on bit patterns where the reduction needs
// them, so every lane gives what the vector back ends give.
#include "Common/Simd/qSimdMath.h"

#include <array>
#include <bit>
#include <cstdint>

using qSoftSimd::qC4Float;

namespace
{
uint32_t Bits(float a_f) { return std::bit_cast<uint32_t>(a_f); }
float    FromBits(uint32_t a_u) { return std::bit_cast<float>(a_u); }

// Truncating conversion as the vector units do it: NaN and out-of-range lanes give
// 0x80000000 rather than undefined behaviour.
uint32_t TruncToInt(float a_f)
{
    bool const     inRange = a_f > -2147483648.0f && a_f < 2147483648.0f;
    uint32_t const t       = uint32_t(int32_t(inRange ? a_f : 0.0f));
    return inRange ? t : 0x80000000u;
}

float IntToFloat(uint32_t a_u) { return float(int32_t(a_u)); }

// One loop over the four lanes of branch-free lane code, which the compiler turns
// into vector instructions where the target has them.
template <class F> qC4Float Lanes(qC4Float const& a_v, F a_f)
{
    auto const           in = std::bit_cast<std::array<float, 4>>(a_v);
    std::array<float, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = a_f(in[i]);
    return std::bit_cast<qC4Float>(out);
}

// Octant of |x| (even, as the reduction needs) and x reduced to [-pi/4, pi/4].
struct qSOctant
{
    uint32_t j;
    float    x;
    float    z;
};

qSOctant Reduce(float a_fAbs)
{
    uint32_t j = TruncToInt(a_fAbs * c_Simdf4_FourOnPi.x);
    j          = (j + c_Simdi4_1.x) & c_Simdi4_neg1.x;
    float y    = IntToFloat(j);
    float x    = a_fAbs;
    x          = x + y * c_Simdf4_Cephes_DP1.x;
    x          = x + y * c_Simdf4_Cephes_DP2.x;
    x          = x + y * c_Simdf4_Cephes_DP3.x;
    return {j, x, x * x};
}

float SinPoly(float a_x, float a_z)
{
    float y = c_Simdf4_CoefSin0.x;
    y       = y * a_z + c_Simdf4_CoefSin1.x;
    y       = y * a_z + c_Simdf4_CoefSin2.x;
    return y * a_z * a_x + a_x;
}

float CosPoly(float a_z)
{
    float y = c_Simdf4_CoefCosP0.x;
    y       = y * a_z + c_Simdf4_CoefCosP1.x;
    y       = y * a_z + c_Simdf4_CoefCosP2.x;
    y       = y * a_z * a_z;
    y       = y - a_z * c_Simdf4FloatHalf.x;
    return y + 1.0f;
}

// Bit 1 of the octant picks the polynomial; the caller's sign bit is applied last.
float Select(uint32_t a_j, float a_fSin, float a_fCos, uint32_t a_uSign)
{
    float r = (a_j & c_Simdi4_2.x) ? a_fCos : a_fSin;
    return FromBits(Bits(r) ^ a_uSign);
}

float SinLane(float a_x)
{
    uint32_t const sign = Bits(a_x) & Bits(c_Simdf4SignMask.x);
    qSOctant const o    = Reduce(FromBits(Bits(a_x) & Bits(c_Simdf4InvSignMask.x)));
    uint32_t const flip = (o.j & c_Simdi4_4.x) << 29;
    return Select(o.j, SinPoly(o.x, o.z), CosPoly(o.z), sign ^ flip);
}

float CosLane(float a_x)
{
    qSOctant o          = Reduce(FromBits(Bits(a_x) & Bits(c_Simdf4InvSignMask.x)));
    o.j                -= c_Simdi4_2.x;
    uint32_t const sign = (~o.j & c_Simdi4_4.x) << 29;
    return Select(o.j, SinPoly(o.x, o.z), CosPoly(o.z), sign);
}

float LogLane(float a_x)
{
    // NaN lanes count as invalid too: the clamp below would turn them into a number.
    bool const invalid = !(a_x > 0.0f);
    float      x       = a_x < FromBits(c_Simdi4_MinNormPos.x) ? FromBits(c_Simdi4_MinNormPos.x) : a_x;

    uint32_t const biased = Bits(x) >> 23;
    x                     = FromBits((Bits(x) & c_Simdi4_InvMantMask.x) | Bits(c_Simdf4FloatHalf.x));
    float e               = IntToFloat(biased - c_Simdi4_7F.x) + 1.0f;

    // m below sqrt(1/2): take 2m - 1 and one less in the exponent.
    bool const  low = x < c_Simdf4_Cephes_SQRTHF.x;
    float const tmp = low ? x : 0.0f;
    x               = x - 1.0f;
    e               = e - (low ? 1.0f : 0.0f);
    x               = x + tmp;

    float const z = x * x;
    float       y = c_Simdf4_Cephes_Log_p0.x;
    y             = y * x + c_Simdf4_Cephes_Log_p1.x;
    y             = y * x + c_Simdf4_Cephes_Log_p2.x;
    y             = y * x + c_Simdf4_Cephes_Log_p3.x;
    y             = y * x + c_Simdf4_Cephes_Log_p4.x;
    y             = y * x + c_Simdf4_Cephes_Log_p5.x;
    y             = y * x + c_Simdf4_Cephes_Log_p6.x;
    y             = y * x + c_Simdf4_Cephes_Log_p7.x;
    y             = y * x + c_Simdf4_Cephes_Log_p8.x;
    y             = y * x * z;
    y             = y + e * c_Simdf4_Cephes_Log_q1.x;
    y             = y - z * c_Simdf4FloatHalf.x;
    x             = x + y;
    x             = x + e * c_Simdf4_Cephes_Log_q2.x;
    return invalid ? FromBits(0xFFFFFFFFu) : x;
}

// a_fA where a_bTake, else a_fB, as a bit blend: a plain conditional here lets
// the optimiser split the lane code into constant paths it then cannot vectorise.
float Blend(bool a_bTake, float a_fA, float a_fB)
{
    uint32_t const m = 0u - uint32_t(a_bTake);
    return FromBits((Bits(a_fA) & m) | (Bits(a_fB) & ~m));
}

float ExpLane(float a_x)
{
    float x = Blend(a_x > c_Simdf4_Cephes_Exp_hi.x, c_Simdf4_Cephes_Exp_hi.x, a_x);
    x       = Blend(x < c_Simdf4_Cephes_Exp_lo.x, c_Simdf4_Cephes_Exp_lo.x, x);

    // n = floor(f): truncation, one less where truncation rounded up.
    float const    f     = x * c_Simdf4_Cephes_Log2EF.x + c_Simdf4FloatHalf.x;
    uint32_t const t     = TruncToInt(f);
    bool const     above = IntToFloat(t) > f;
    uint32_t const n     = above ? t - 1u : t;
    float const    fn    = IntToFloat(n);

    x             = x - fn * c_Simdf4_Cephes_Exp_C1.x;
    x             = x - fn * c_Simdf4_Cephes_Exp_C2.x;
    float const z = x * x;

    float y = c_Simdf4_Cephes_Exp_p0.x;
    y       = y * x + c_Simdf4_Cephes_Exp_p1.x;
    y       = y * x + c_Simdf4_Cephes_Exp_p2.x;
    y       = y * x + c_Simdf4_Cephes_Exp_p3.x;
    y       = y * x + c_Simdf4_Cephes_Exp_p4.x;
    y       = y * x + c_Simdf4_Cephes_Exp_p5.x;
    y       = y * z + x + 1.0f;

    // 2^n placed in the exponent field.
    return y * FromBits((n + c_Simdi4_7F.x) << 23);
}
} // namespace

qC4Float qSimdSin4(qC4Float const& a_x) { return Lanes(a_x, SinLane); }
qC4Float qSimdCos4(qC4Float const& a_x) { return Lanes(a_x, CosLane); }
qC4Float qSimdLog4(qC4Float const& a_x) { return Lanes(a_x, LogLane); }
qC4Float qSimdExp4(qC4Float const& a_x) { return Lanes(a_x, ExpLane); }

void qSimdSinCos4(qC4Float const& a_x, qC4Float& a_rSin, qC4Float& a_rCos)
{
    // Cosine's octant is sine's minus 2, so both share the reduction and polynomials.
    auto const           in = std::bit_cast<std::array<float, 4>>(a_x);
    std::array<float, 4> s, c;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t const sign = Bits(in[i]) & Bits(c_Simdf4SignMask.x);
        qSOctant const o    = Reduce(FromBits(Bits(in[i]) & Bits(c_Simdf4InvSignMask.x)));
        float const    ps   = SinPoly(o.x, o.z);
        float const    pc   = CosPoly(o.z);
        s[i]                = Select(o.j, ps, pc, sign ^ ((o.j & c_Simdi4_4.x) << 29));
        uint32_t const jc   = o.j - c_Simdi4_2.x;
        c[i]                = Select(jc, ps, pc, (~jc & c_Simdi4_4.x) << 29);
    }
    a_rSin = std::bit_cast<qC4Float>(s);
    a_rCos = std::bit_cast<qC4Float>(c);
}
