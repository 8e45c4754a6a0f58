// State and steps of the lane-wise xorshift128 generator.
#include "Common/Simd/qSimdRandom.h"

#include <bit>

using qSoftSimd::qC4Float;
using qSoftSimd::qC4UInt32;

// Lane i of X, Y, Z and W together is the state of one generator, so the four lanes run
// independently. Each draw changes these globals without a lock, so threads that share them must
// take turns.
constinit qC4UInt32 _Simdf4XorshiftRandSeedX = {123456789u, 362436069u, 521288629u, 88675123u};
constinit qC4UInt32 _Simdf4XorshiftRandSeedY = {123456789u, 362436069u, 521288629u, 88675123u};
constinit qC4UInt32 _Simdf4XorshiftRandSeedZ = {123456789u, 362436069u, 521288629u, 88675123u};
constinit qC4UInt32 _Simdf4XorshiftRandSeedW = {123456789u, 362436069u, 521288629u, 88675123u};

namespace
{
uint32_t Step(uint32_t& a_rX, uint32_t& a_rY, uint32_t& a_rZ, uint32_t& a_rW)
{
    // t must be taken before the words move down, because the next line overwrites a_rX. A state
    // of four zeros would stay zero forever.
    uint32_t const t = a_rX ^ (a_rX << 11);
    a_rX             = a_rY;
    a_rY             = a_rZ;
    a_rZ             = a_rW;
    a_rW             = a_rW ^ (a_rW >> 19) ^ t ^ (t >> 8);
    return a_rW;
}

// Low 23 bits as the mantissa of a number in [1, 2), minus 1.
float Unit(uint32_t a_u) { return std::bit_cast<float>((a_u & 0x007FFFFFu) | 0x3F800000u) - 1.0f; }
} // namespace

// Each lane's seed fills all four of its state words. A lane seeded with 0 therefore yields only
// 0, and lanes with equal seeds yield equal sequences.
void qSimdXorshiftRandSetSeed(qC4UInt32 const& a_uSeed)
{
    _Simdf4XorshiftRandSeedX = a_uSeed;
    _Simdf4XorshiftRandSeedY = a_uSeed;
    _Simdf4XorshiftRandSeedZ = a_uSeed;
    _Simdf4XorshiftRandSeedW = a_uSeed;
}

qC4UInt32 qSimdXorshiftRandUInt4()
{
    qC4UInt32& x = _Simdf4XorshiftRandSeedX;
    qC4UInt32& y = _Simdf4XorshiftRandSeedY;
    qC4UInt32& z = _Simdf4XorshiftRandSeedZ;
    qC4UInt32& w = _Simdf4XorshiftRandSeedW;
    return {Step(x.x, y.x, z.x, w.x), Step(x.y, y.y, z.y, w.y), Step(x.z, y.z, z.z, w.z),
            Step(x.w, y.w, z.w, w.w)};
}

// Each lane lies in [0, 1) in steps of 2^-23; low bits of 0x400000 give 1.5 - 1 = 0.5.
qC4Float qSimdXorshiftRandFloatUnit4()
{
    qC4UInt32 const r = qSimdXorshiftRandUInt4();
    return {Unit(r.x), Unit(r.y), Unit(r.z), Unit(r.w)};
}

qC4Float qSimdXorshiftRandFloatScaled4(qC4Float const& a_fScale)
{
    qC4Float const u = qSimdXorshiftRandFloatUnit4();
    return {u.x * a_fScale.x, u.y * a_fScale.y, u.z * a_fScale.z, u.w * a_fScale.w};
}

// u = 0 gives the low bound exactly; bounds 2 and 6 with u = 0.25 give 3.
qC4Float qSimdXorshiftRandFloatBetween4(qC4Float const& a_fLow, qC4Float const& a_fHigh)
{
    qC4Float const u = qSimdXorshiftRandFloatUnit4();
    return {a_fLow.x + (a_fHigh.x - a_fLow.x) * u.x, a_fLow.y + (a_fHigh.y - a_fLow.y) * u.y,
            a_fLow.z + (a_fHigh.z - a_fLow.z) * u.z, a_fLow.w + (a_fHigh.w - a_fLow.w) * u.w};
}

qC4Float qSimdXorshiftRandFloatNormalized3()
{
    qC4Float const u = qSimdXorshiftRandFloatUnit4();
    // Maps [0, 1) to (-1, 1], so 0.25 becomes 0.5. Normalize copies w unscaled, so w stays a
    // random value outside the unit length.
    qC4Float const d = {1.0f - 2.0f * u.x, 1.0f - 2.0f * u.y, 1.0f - 2.0f * u.z, 1.0f - 2.0f * u.w};
    return qSoftSimd::Normalize(d);
}
