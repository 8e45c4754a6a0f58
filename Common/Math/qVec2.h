// qCVec2: the two-component float vector of 2D positions and sizes (user
// interface, 2D drawing), with the 2D triangle and segment tests. A plain value:
// no virtual operations, members public, compared exactly.
#pragma once

#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qRegisterClass.h"

#include <cmath>

class qCVec3;
class qCInt2;
class qCUInt2;
class qISerializer;

// The placeholder formatter of a math value type: its own Format, in the
// default float form whatever the placeholder's code.
template <class V> struct qSTMemberStringFormat
{
    static void Format(V const& a_r, qCTString<char>& a_rsOut, qITypeFormatParam&) { a_r.Format(a_rsOut); }
    static void Format(V const& a_r, qCTString<wchar_t>& a_rsOut, qITypeFormatParam&) { a_r.Format(a_rsOut); }
};

class qCVec2
{
public:
    qDECLARE_CLASS(qCVec2, qCNullClass, 1882834)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fX = 0.0f, m_fY = 0.0f;

    static const qCVec2 Null, UnitX, UnitY, UnitAll, NegUnitX, NegUnitY, NegUnitAll, MinFloat, MaxFloat;

    constexpr qCVec2() = default;
    constexpr qCVec2(float a_fX, float a_fY) : m_fX(a_fX), m_fY(a_fY) {}
    explicit qCVec2(qCInt2 const& a_v);             // defined in qInt2.h
    explicit qCVec2(qCUInt2 const& a_v);

    constexpr qCVec2 operator+(qCVec2 const& a_v) const { return {m_fX + a_v.m_fX, m_fY + a_v.m_fY}; }
    constexpr qCVec2 operator-(qCVec2 const& a_v) const { return {m_fX - a_v.m_fX, m_fY - a_v.m_fY}; }
    constexpr qCVec2 operator-() const { return {-m_fX, -m_fY}; }
    constexpr qCVec2 operator*(float a_f) const { return {m_fX * a_f, m_fY * a_f}; }
    constexpr qCVec2 operator*(qCVec2 const& a_v) const { return {m_fX * a_v.m_fX, m_fY * a_v.m_fY}; }  // per component
    qCVec2& operator+=(qCVec2 const& a_v) { return *this = *this + a_v; }
    qCVec2& operator-=(qCVec2 const& a_v) { return *this = *this - a_v; }
    qCVec2& operator*=(float a_f) { return *this = *this * a_f; }
    constexpr bool operator==(qCVec2 const&) const = default;

    constexpr float Dot(qCVec2 const& a_v) const { return m_fX * a_v.m_fX + m_fY * a_v.m_fY; }
    constexpr float GetSquareNorm() const { return Dot(*this); }
    float GetNorm() const { return std::sqrt(GetSquareNorm()); }

    void SetFromXZ(qCVec3 const& a_v);              // (x, z)
    bool EqualsXZ(qCVec3 const& a_v) const;         // exact

    // 2D geometry. The triangle overlap counts shared edges and vertices as overlap.
    static bool ComputeTriangleOverlap(qCVec2 const& a_p1, qCVec2 const& a_q1, qCVec2 const& a_r1, qCVec2 const& a_p2,
                                       qCVec2 const& a_q2, qCVec2 const& a_r2);
    // The sides are classed against an absolute 0.01, not 0.
    static bool IsPointInTriangle(qCVec2 const& a_p, qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c);
    static bool SegmentIntersect(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d, float a_fEpsilon);
    // Lines through a, b and through c, d; false when they are parallel.
    static bool GetLinesIntersection(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d,
                                     qCVec2& a_rOut);
    static bool GetSegmentsIntersection(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d,
                                        qCVec2& a_rOut, float a_fEpsilon);
    // Both components mapped from [inMin, inMax] to [outMin, outMax], unclamped.
    static qCVec2 Rescale(qCVec2 const& a_vSource, float a_fInMin, float a_fInMax, float a_fOutMin, float a_fOutMax);
    void SelfRescale(float a_fInMin, float a_fInMax, float a_fOutMin, float a_fOutMax);

    void Format(qCTString<char>& a_rsOut) const;    // appends "[x|y]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

inline constexpr qCVec2 qCVec2::Null{0.0f, 0.0f};
inline constexpr qCVec2 qCVec2::UnitX{1.0f, 0.0f};
inline constexpr qCVec2 qCVec2::UnitY{0.0f, 1.0f};
inline constexpr qCVec2 qCVec2::UnitAll{1.0f, 1.0f};
inline constexpr qCVec2 qCVec2::NegUnitX{-1.0f, 0.0f};
inline constexpr qCVec2 qCVec2::NegUnitY{0.0f, -1.0f};
inline constexpr qCVec2 qCVec2::NegUnitAll{-1.0f, -1.0f};
inline constexpr qCVec2 qCVec2::MinFloat{-3.4028235e38f, -3.4028235e38f};
inline constexpr qCVec2 qCVec2::MaxFloat{3.4028235e38f, 3.4028235e38f};

// Each component moves towards b by rate * dt, or lands on b when the rate is 0
// or it is closer than epsilon.
qCVec2 qSmoothTimeLerp(qCVec2 const& a_a, qCVec2 const& a_b, float a_fRate, float a_fTime, float a_fEpsilon);
qCVec2 qSmoothTimeLerp(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_vRate, float a_fTime, float a_fEpsilon);
// Components within the radius become 0; the others are kept as they are.
qCVec2 qDeadZone0(qCVec2 const& a_v, float a_fRadius);
qCVec2 qDeadZone0(qCVec2 const& a_v, qCVec2 const& a_vRadii);

template <> struct qSTStringFormat<qCVec2> : qSTMemberStringFormat<qCVec2> {};
