// Four-lane vectors of the portable SIMD layer and the lane constants shared by
// every SIMD user. Operations loop over the lanes; the constants are constexpr so
// that other files' static initialisers may read them in any order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace qSoftSimd
{
struct alignas(16) qC4Float
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct alignas(16) qC4UInt32
{
    uint32_t x = 0, y = 0, z = 0, w = 0;
};

// x, y and z scaled to unit length, w copied; the length must not be 0.
qC4Float Normalize(qC4Float const& a_v);
} // namespace qSoftSimd

// One byte per lane, in lane order (true = 1).
union qUSimdReinterpret
{
    uint8_t  m_au8[4];
    uint32_t m_u32;

    constexpr qUSimdReinterpret(bool a_b0, bool a_b1, bool a_b2, bool a_b3)
        : m_au8{uint8_t(a_b0), uint8_t(a_b1), uint8_t(a_b2), uint8_t(a_b3)}
    {
    }
};

constexpr qSoftSimd::qC4Float qSimdSplat(float a_f) { return {a_f, a_f, a_f, a_f}; }
constexpr qSoftSimd::qC4Float qSimdSplatBits(uint32_t a_u)
{
    return qSimdSplat(std::bit_cast<float>(a_u));
}
constexpr qSoftSimd::qC4UInt32 qSimdSplatU(uint32_t a_u) { return {a_u, a_u, a_u, a_u}; }

inline constexpr qSoftSimd::qC4Float c_Simdf4FloatInvalid            = qSimdSplatBits(0x7F800002u);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatMin                = qSimdSplatBits(0xFF7FFFFFu);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatMax                = qSimdSplatBits(0x7F7FFFFFu);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatHalf               = qSimdSplat(0.5f);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatTwo                = qSimdSplat(2.0f);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatThree              = qSimdSplat(3.0f);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatFour               = qSimdSplat(4.0f);
inline constexpr qSoftSimd::qC4Float c_Simdf4FloatInvEpsilon         = qSimdSplatBits(0x33D6BF95u);
inline constexpr qSoftSimd::qC4Float c_Simdf4Normalized3fEpsilon     = qSimdSplatBits(0x3A83126Fu);
inline constexpr qSoftSimd::qC4Float c_Simdf4NormalizableFloatEpsilon = qSimdSplatBits(0x358637BDu);
inline constexpr qSoftSimd::qC4Float c_Simdf4SignMask                = qSimdSplatBits(0x80000000u);
inline constexpr qSoftSimd::qC4Float c_Simdf4InvSignMask             = qSimdSplatBits(0x7FFFFFFFu);
inline constexpr qSoftSimd::qC4Float c_Simdf4ExponentMask            = qSimdSplatBits(0x7F800000u);
inline constexpr qSoftSimd::qC4Float c_Simdf4MatissaMask             = qSimdSplatBits(0x007FFFFFu);
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4Maxu32                 = qSimdSplatU(0x0000FFFFu);
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4NotMaxu32              = qSimdSplatU(0xFFFF0000u);

namespace qSimdDetail
{
// Entry k of a component table: lane i takes a_uSet when bit i of k is set.
constexpr qSoftSimd::qC4Float MaskEntry(unsigned a_k, uint32_t a_uSet)
{
    auto lane = [&](unsigned i) { return std::bit_cast<float>((a_k >> i) & 1u ? a_uSet : 0u); };
    return {lane(0), lane(1), lane(2), lane(3)};
}

using qSMaskTable = std::array<qSoftSimd::qC4Float, 16>;

constexpr qSMaskTable MakeMaskTable(uint32_t a_uSet)
{
    qSMaskTable t{};
    for (unsigned k = 0; k < 16; ++k)
        t[k] = MaskEntry(k, a_uSet);
    return t;
}
} // namespace qSimdDetail

// Indexed by a 4-bit lane set (bit i = lane i): all-ones lanes, and 1.0 lanes.
inline constexpr qSimdDetail::qSMaskTable c_Simdf4MaskComp    = qSimdDetail::MakeMaskTable(0xFFFFFFFFu);
inline constexpr qSimdDetail::qSMaskTable c_Simdf4MaskZeroOne = qSimdDetail::MakeMaskTable(0x3F800000u);
