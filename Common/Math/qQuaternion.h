// qCQuaternion: the rotation type, stored (x, y, z, w) with w the scalar part,
// and its conversions to and from matrices, Euler angles and at/up frames.
// Euler angles rotate about X first, then Y, then Z. Results are renormalised
// only when their squared norm is not exactly 1.
#pragma once

#include "Common/Math/qVec3.h"

class qCMatrix4;

class qCQuaternion
{
public:
    qDECLARE_CLASS(qCQuaternion, qCNullClass, 22084384)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f, m_fW = 1.0f;

    static const qCQuaternion Identity;

    constexpr qCQuaternion() = default;
    constexpr qCQuaternion(float a_fX, float a_fY, float a_fZ, float a_fW) : m_fX(a_fX), m_fY(a_fY), m_fZ(a_fZ), m_fW(a_fW) {}

    constexpr bool operator==(qCQuaternion const&) const = default;
    constexpr qCQuaternion operator-() const { return {-m_fX, -m_fY, -m_fZ, -m_fW}; }
    constexpr float Dot(qCQuaternion const& a_q) const
    {
        return m_fX * a_q.m_fX + m_fY * a_q.m_fY + m_fZ * a_q.m_fZ + m_fW * a_q.m_fW;
    }
    constexpr float GetSquareNorm() const { return Dot(*this); }

    // The rotated axes: rows 0, 1 and 2 of the matching matrix.
    qCVec3 ComputeRight() const;
    qCVec3 ComputeUp() const;
    qCVec3 ComputeAt() const;
    void ComputeBase(qCVec3& a_rRight, qCVec3& a_rUp, qCVec3& a_rAt) const;

    void SetFromMatrix(qCMatrix4 const& a_m);     // from the 3x3 part
    // The rotation whose at and up axes match (both normalised first); up
    // parallel to at falls back on right = +X.
    static qCQuaternion FromAtAndUp(qCVec3 const& a_vAt, qCVec3 const& a_vUp);

    qCVec3 TransformVector(qCVec3 const& a_v) const;
    qCVec3 InvTransformVector(qCVec3 const& a_v) const;

    // this = a to b; a is negated when the two are more than a half turn apart,
    // and close rotations (1 - cos < 0.05) are interpolated linearly. this may
    // be a or b.
    void Slerp(qCQuaternion const& a_a, qCQuaternion const& a_b, float a_fT);

    void SetFromEuler(qCVec3 const& a_vAngles);
    // Within about 0.03 degrees of a Y angle of +-pi/2 the X and Z turns share
    // an axis: all of it is given to X, and Z is 0.
    qCVec3 ComputeEuler() const;
    qCVec3 Ui_ComputeEuler() const;               // each angle brought into [-pi, pi)
    float ComputeAtXZAngle() const;               // heading of the at axis, from +Z towards +X
    float ComputeAngleWith(qCQuaternion const& a_q) const;  // in [0, 2 pi]; the dot's sign is kept
    // The rotation turning from onto to's direction, by their angle in [0, pi].
    // Vectors whose angle's sine is below about 0.0017 count as parallel (when
    // less than a right angle apart, only if their cross product's square is
    // also below 3e-6): the identity, or for opposite ones a half turn about
    // a_vHalfTurnAxis made perpendicular to from and unit, or about some
    // perpendicular of from when it lies along it.
    void SetRotationFromTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3 const& a_vHalfTurnAxis);

    void Format(qCTString<char>& a_rsOut) const;  // the qCVec3 form of ComputeEuler
    void Format(qCTString<wchar_t>& a_rsOut) const;

private:
    void _NormalizeIfNeeded();
};

inline constexpr qCQuaternion qCQuaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

template <> struct qSTStringFormat<qCQuaternion> : qSTMemberStringFormat<qCQuaternion> {};
