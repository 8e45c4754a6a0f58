// qCVec3: the three-component float vector of positions and directions, the
// most used value type of the engine, with the geometric tests of the vector
// units (tolerances fixed per test). Right-handed, Y up, Z forward ("at").
// A vector is normalisable only when its squared length exceeds 3e-6.
#pragma once

#include "Common/Math/qVec2.h"

#include <cmath>

class qCSpherical;
class qCCylindrical;

// The property a three-vector base is tested for (also the kind of inverse
// point transform of a matrix).
struct qSBaseProperty
{
    enum EType : unsigned int
    {
        None = 0,
        Orthogonal = 1,
        Orthonormal = 2,
        Normal = 3,
    };
};

inline constexpr float c_fNormalizableSquareEpsilon = 3e-6f;

class qCVec3
{
public:
    qDECLARE_CLASS(qCVec3, qCNullClass, 1882833)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;

    static const qCVec3 Null, UnitX, UnitY, UnitZ, UnitAll, MinFloat, MaxFloat;

    constexpr qCVec3() = default;
    constexpr qCVec3(float a_fX, float a_fY, float a_fZ) : m_fX(a_fX), m_fY(a_fY), m_fZ(a_fZ) {}
    constexpr explicit qCVec3(float a_f) : m_fX(a_f), m_fY(a_f), m_fZ(a_f) {}
    constexpr explicit qCVec3(qCVec2 const& a_v) : m_fX(a_v.m_fX), m_fY(a_v.m_fY), m_fZ(0.0f) {}

    constexpr qCVec3 operator+(qCVec3 const& a_v) const { return {m_fX + a_v.m_fX, m_fY + a_v.m_fY, m_fZ + a_v.m_fZ}; }
    constexpr qCVec3 operator-(qCVec3 const& a_v) const { return {m_fX - a_v.m_fX, m_fY - a_v.m_fY, m_fZ - a_v.m_fZ}; }
    constexpr qCVec3 operator-() const { return {-m_fX, -m_fY, -m_fZ}; }
    constexpr qCVec3 operator*(float a_f) const { return {m_fX * a_f, m_fY * a_f, m_fZ * a_f}; }
    constexpr qCVec3 operator*(qCVec3 const& a_v) const { return {m_fX * a_v.m_fX, m_fY * a_v.m_fY, m_fZ * a_v.m_fZ}; }  // per component
    constexpr qCVec3 operator/(float a_f) const { return {m_fX / a_f, m_fY / a_f, m_fZ / a_f}; }
    qCVec3& operator+=(qCVec3 const& a_v) { return *this = *this + a_v; }
    qCVec3& operator-=(qCVec3 const& a_v) { return *this = *this - a_v; }
    qCVec3& operator*=(float a_f) { return *this = *this * a_f; }
    constexpr bool operator==(qCVec3 const&) const = default;

    constexpr float Dot(qCVec3 const& a_v) const { return m_fX * a_v.m_fX + m_fY * a_v.m_fY + m_fZ * a_v.m_fZ; }
    constexpr qCVec3 Cross(qCVec3 const& a_v) const
    {
        return {m_fY * a_v.m_fZ - m_fZ * a_v.m_fY, m_fZ * a_v.m_fX - m_fX * a_v.m_fZ, m_fX * a_v.m_fY - m_fY * a_v.m_fX};
    }
    constexpr float GetSquareNorm() const { return Dot(*this); }
    float GetNorm() const { return std::sqrt(GetSquareNorm()); }
    // Scales to unit length when normalisable and answers true; otherwise takes
    // the fallback and answers false. Finite components too large to square
    // are normalisable; an infinite or NaN component is not.
    bool SelfNormalizeOr(qCVec3 const& a_vFallback);

    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }
    float GetZ() const { return m_fZ; }
    void SetX(float a_f) { m_fX = a_f; }
    void SetY(float a_f) { m_fY = a_f; }
    void SetZ(float a_f) { m_fZ = a_f; }
    void SetXZ(qCVec2 const& a_v) { m_fX = a_v.m_fX; m_fZ = a_v.m_fY; }  // y kept
    void SetXY(qCVec2 const& a_v) { m_fX = a_v.m_fX; m_fY = a_v.m_fY; }  // z kept
    void Set(qCSpherical const& a_s);
    void Set(qCCylindrical const& a_c);

    // Ties keep the earlier index (GetMaxIndex, GetMinIndex) or x (GetAbsMax).
    unsigned int GetMaxIndex() const;
    unsigned int GetMinIndex() const;
    float GetAbsMax() const;            // the component, with its sign
    float GetAbsMin() const;
    // Sign bits, so -0.0 counts as negative.
    void SelfCopySign(qCVec3 const& a_vSign);
    void CopySign(qCVec3 const& a_vSign, qCVec3 const& a_vMagnitude);

    // Without an epsilon, the tolerance is relative to the magnitudes involved.
    bool IsOrthogonal(qCVec3 const& a_v) const;
    bool IsOrthogonal(qCVec3 const& a_v, float a_fEpsilon) const;
    bool IsCollinear(qCVec3 const& a_v) const;              // either direction
    bool IsCollinear(qCVec3 const& a_v, float a_fEpsilon) const;
    bool IsCollinearToX() const;
    bool IsCollinearToY() const;
    bool IsCollinearToZ() const;
    bool IsCollinearToOneAxis() const;
    bool IsCollinearToOneAxis(float a_fEpsilon) const;

    // Fixed tolerance 0.001.
    static bool IsBaseNormal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c);
    static bool IsBaseOrthogonal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c);
    static bool IsBaseOrthogonal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c, float a_fEpsilon);
    static bool IsBaseOrthonormal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c);
    template <qSBaseProperty::EType Property>
    static bool TestBasePropertiesT(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c)
    {
        if constexpr (Property == qSBaseProperty::Orthogonal)
            return IsBaseOrthogonal(a_a, a_b, a_c);
        else if constexpr (Property == qSBaseProperty::Orthonormal)
            return IsBaseOrthonormal(a_a, a_b, a_c);
        else if constexpr (Property == qSBaseProperty::Normal)
            return IsBaseNormal(a_a, a_b, a_c);
        else
            return true;
    }

    // Moving points: true when this was moved (SelfSetAtLeastDistant,
    // SelfSetNoMoreDistant) or when the target was reached (SetCloser).
    bool SelfSetAtLeastDistant(qCVec3 const& a_vReference, float a_fDistance);
    bool SelfSetNoMoreDistant(qCVec3 const& a_vReference, float a_fDistance);
    bool SetCloser(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fStep);
    bool SelfSetCloser(qCVec3 const& a_vTo, float a_fStep) { return SetCloser(*this, a_vTo, a_fStep); }

    // n is taken as a unit vector.
    qCVec3 ExtractColinear(qCVec3 const& a_vN) const { return a_vN * Dot(a_vN); }
    qCVec3 ExtractOrthogonal(qCVec3 const& a_vN) const { return *this - a_vN * Dot(a_vN); }
    void ExtractOrthogonalAndColinear(qCVec3 const& a_vN, qCVec3& a_rColinear, qCVec3& a_rOrthogonal) const;

    // right = normalised(bestUp x at), up = at x right. at is a unit vector not
    // collinear with bestUp.
    static void BuildBaseFromAtBestUp(qCVec3& a_rRight, qCVec3& a_rUp, qCVec3 const& a_vAt, qCVec3 const& a_vBestUp);

    void Format(qCTString<char>& a_rsOut) const;    // appends "[x|y|z]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

inline constexpr qCVec3 qCVec3::Null{0.0f, 0.0f, 0.0f};
inline constexpr qCVec3 qCVec3::UnitX{1.0f, 0.0f, 0.0f};
inline constexpr qCVec3 qCVec3::UnitY{0.0f, 1.0f, 0.0f};
inline constexpr qCVec3 qCVec3::UnitZ{0.0f, 0.0f, 1.0f};
inline constexpr qCVec3 qCVec3::UnitAll{1.0f, 1.0f, 1.0f};
inline constexpr qCVec3 qCVec3::MinFloat{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
inline constexpr qCVec3 qCVec3::MaxFloat{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};

// The tolerance of the relative tests: the float with the exponent of a_fMagnitude
// minus 14 (clamped) and the mantissa 1, about a_fMagnitude / 16384.
float qGetRelativeEpsilon(float a_fMagnitude);

// Parameter of the point of segment [a, b] nearest to p, in [0, 1]; 0 when a = b.
float qGetSegmentNearestPointLerp(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_p);
// 0: the nearest point is a; 1: it is b; 2: it lies between them.
unsigned int qGetSegmentNearestPoint(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_p, qCVec3& a_rOut);

qCVec3 qSmoothTimeLerp(qCVec3 const& a_a, qCVec3 const& a_b, float a_fRate, float a_fTime, float a_fEpsilon);
qCVec3 qSmoothTimeLerp(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vRate, float a_fTime, float a_fEpsilon);

template <> struct qSTStringFormat<qCVec3> : qSTMemberStringFormat<qCVec3> {};
