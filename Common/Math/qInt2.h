// qCInt2 and qCUInt2: signed and unsigned integer pairs of pixel positions and
// sizes (windows, render targets, viewports, display modes). Plain values:
// conversions between the two copy the 32-bit patterns, never clamp.
#pragma once

#include "Common/Math/qVec2.h"

#include <cstdint>

class qCUInt2;

class qCInt2
{
public:
    qDECLARE_CLASS(qCInt2, qCNullClass, 1882836)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    int32_t m_iX = 0, m_iY = 0;

    static const qCInt2 Null, UnitX, UnitY, UnitAll;

    constexpr qCInt2() = default;
    constexpr qCInt2(int32_t a_iX, int32_t a_iY) : m_iX(a_iX), m_iY(a_iY) {}
    // Each component truncated towards zero.
    explicit qCInt2(qCVec2 const& a_v) : m_iX(static_cast<int32_t>(a_v.m_fX)), m_iY(static_cast<int32_t>(a_v.m_fY)) {}
    explicit constexpr qCInt2(qCUInt2 const& a_v);

    constexpr bool operator==(qCInt2 const&) const = default;

    void Format(qCTString<char>& a_rsOut) const;    // appends "[x,y]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

class qCUInt2
{
public:
    qDECLARE_CLASS(qCUInt2, qCNullClass, 1882858)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    uint32_t m_uX = 0, m_uY = 0;

    static const qCUInt2 Null, UnitX, UnitY, UnitAll;

    constexpr qCUInt2() = default;
    constexpr qCUInt2(uint32_t a_uX, uint32_t a_uY) : m_uX(a_uX), m_uY(a_uY) {}
    // Truncated through a signed 64-bit integer, low 32 bits kept: -1.5 gives 4294967295.
    explicit qCUInt2(qCVec2 const& a_v) : m_uX(_Truncate(a_v.m_fX)), m_uY(_Truncate(a_v.m_fY)) {}
    explicit constexpr qCUInt2(qCInt2 const& a_v)
        : m_uX(static_cast<uint32_t>(a_v.m_iX)), m_uY(static_cast<uint32_t>(a_v.m_iY))
    {
    }

    constexpr bool operator==(qCUInt2 const&) const = default;

    // Computed in float from the unsigned values, stored like the float constructor.
    static qCUInt2 Lerp(qCUInt2 const& a_a, qCUInt2 const& a_b, float a_fT);

    void Format(qCTString<char>& a_rsOut) const;    // appends "[x,y]"
    void Format(qCTString<wchar_t>& a_rsOut) const;

    static uint32_t _Truncate(float a_f) { return static_cast<uint32_t>(static_cast<int64_t>(a_f)); }
};

constexpr qCInt2::qCInt2(qCUInt2 const& a_v) : m_iX(static_cast<int32_t>(a_v.m_uX)), m_iY(static_cast<int32_t>(a_v.m_uY)) {}

inline constexpr qCInt2 qCInt2::Null{0, 0};
inline constexpr qCInt2 qCInt2::UnitX{1, 0};
inline constexpr qCInt2 qCInt2::UnitY{0, 1};
inline constexpr qCInt2 qCInt2::UnitAll{1, 1};
inline constexpr qCUInt2 qCUInt2::Null{0, 0};
inline constexpr qCUInt2 qCUInt2::UnitX{1, 0};
inline constexpr qCUInt2 qCUInt2::UnitY{0, 1};
inline constexpr qCUInt2 qCUInt2::UnitAll{1, 1};

inline qCVec2::qCVec2(qCInt2 const& a_v) : m_fX(static_cast<float>(a_v.m_iX)), m_fY(static_cast<float>(a_v.m_iY)) {}
inline qCVec2::qCVec2(qCUInt2 const& a_v) : m_fX(static_cast<float>(a_v.m_uX)), m_fY(static_cast<float>(a_v.m_uY)) {}

template <> struct qSTStringFormat<qCInt2> : qSTMemberStringFormat<qCInt2> {};
template <> struct qSTStringFormat<qCUInt2> : qSTMemberStringFormat<qCUInt2> {};
