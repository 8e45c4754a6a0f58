// qCMatrix4: the transform type. Storage m_af[r][c] row by row; vectors are rows
// (p' = p M); rows 0, 1, 2 are the right, up and at axes and row 3 is the
// translation; column 3 is (0, 0, 0, 1) for an affine transform. Mul(a, b)
// applies b first. Operands may alias the result wherever one is written.
#pragma once

#include "Common/Math/qAxis3d.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"

class qCMatrix2;

class qCMatrix4
{
public:
    qDECLARE_CLASS(qCMatrix4, qCNullClass, 6742714)
    // The 16 floats row by row, each named "value[]".
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    float m_af[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static const qCMatrix4 Identity;

    constexpr qCMatrix4() = default;

    bool operator==(qCMatrix4 const& a_m) const;  // exact, all 16

    qCVec3 GetRow(unsigned int a_uRow) const { return {m_af[a_uRow][0], m_af[a_uRow][1], m_af[a_uRow][2]}; }
    void SetRow(unsigned int a_uRow, qCVec3 const& a_v);                 // three elements; column 3 kept
    qCVec3 GetTranslation() const { return GetRow(3); }

    void Copy(qCMatrix4 const& a_m) { *this = a_m; }
    void CopyAligned16(qCMatrix4 const& a_m) { Copy(a_m); }
    void Mul(qCMatrix4 const& a_a, qCMatrix4 const& a_b);                // this = b a
    void MulAligned16(qCMatrix4 const& a_a, qCMatrix4 const& a_b) { Mul(a_a, a_b); }
    void SelfTranspose();

    // Rotation setters write the 3x3 part only.
    void SetOrientation(qCQuaternion const& a_q);
    void SetOrientation(qCQuaternion const& a_q, qCVec3 const& a_vScale);  // row i scaled by component i
    void SetOrientation(qAxis3d::EType a_eAxis);                        // the quarter turn about the axis
    void SetRotation(qCVec3 const& a_vEuler);                          // X first, then Y, then Z
    void SetRotation(qCVec3 const& a_vEuler, qCVec3 const& a_vPivot);  // and the translation of a turn about the pivot
    void SetInverseRotation(qCVec3 const& a_vEuler);
    void SetRotationFromAtBestUp(qCVec3 const& a_vAt, qCVec3 const& a_vBestUp);
    void Set(qCMatrix2 const& a_m);                                    // all 16

    qCVec3 TransformPoint(qCVec3 const& a_p) const;
    qCVec3 TransformVector(qCVec3 const& a_v) const;
    qCVec3 TransformPointH(qCVec3 const& a_p) const;                   // divided by w
    qCVec3 TransformVectorH(qCVec3 const& a_v) const;                  // w without m[3][3]
    // Array forms; in and out may be the same array.
    void TransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void TransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void TransformPointsH(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void TransformVectorsH(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void TransformMatrix(qCMatrix4 const& a_m, qCMatrix4& a_rOut) const;  // m, then this (affine)
    qCQuaternion TransformRotation(qCQuaternion const& a_q) const;
    void LocalTranslate(qCVec3 const& a_v);                            // along the frame's own axes
    void LocalTranslateNegative(qCVec3 const& a_v);
    void ComputeLocalTranslation(qCMatrix4 const& a_m, qCVec3 const& a_v);
    void Rotate(qCVec3 const& a_vEuler);                               // every axis row turned; translation kept
    void Rotate(qAxis3d::EType a_eAxis);                               // the quarter turn applied first

    float GetDeterminent() const;
    float GetDeterminent3x3() const;
    bool CanBeInverted() const;                                        // |det| > 1e-7
    bool TryInvert(qCMatrix4 const& a_m);                              // untouched when false
    void Invert(qCMatrix4 const& a_m);                                 // no check
    void Invert(qCMatrix4 const& a_m, float a_fDeterminent);
    // The inverse transpose of the 3x3 part (for normals), or m's 3x3 part when
    // singular; column 3 and row 3 are cleared to the affine form either way.
    void InvertTranspose3x3(qCMatrix4 const& a_m);

    // Inverse transforms of an orthogonal frame: "OrthoNorm" needs unit axes,
    // "Ortho" allows scaled ones.
    qCVec3 OrthoNormInvTransformPoint(qCVec3 const& a_p) const;
    qCVec3 OrthoNormInvTransformVector(qCVec3 const& a_v) const;
    qCVec3 OrthoInvTransformPoint(qCVec3 const& a_p) const;
    qCVec3 OrthoInvTransformVector(qCVec3 const& a_v) const;
    void OrthoNormInvTransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void OrthoNormInvTransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void OrthoInvTransformPoints(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    void OrthoInvTransformVectors(qCVec3 const* a_pIn, qCVec3* a_pOut, unsigned int a_uCount) const;
    qCQuaternion OrthoNormInvTransformRotation(qCQuaternion const& a_q) const;
    qCQuaternion OrthoInvTransformRotation(qCQuaternion const& a_q) const;
    template <qSBaseProperty::EType Property> qCVec3 InvTransformPointT(qCVec3 const& a_p) const
    {
        static_assert(Property == qSBaseProperty::Orthogonal || Property == qSBaseProperty::Orthonormal);
        if constexpr (Property == qSBaseProperty::Orthonormal)
            return OrthoNormInvTransformPoint(a_p);
        else
            return OrthoInvTransformPoint(a_p);
    }

    // Projections write all 16 elements. With a_bZeroToOneDepth the depth runs
    // from 0 at near to 1 at far, otherwise from -1 to 1.
    void PerspectiveRH(float a_fFovY, float a_fAspect, float a_fNear, float a_fFar, bool a_bZeroToOneDepth);
    void OrthographicRH(float a_fWidth, float a_fHeight, float a_fNear, float a_fFar);       // depth 0 to 1
    // Note the argument order; depth -1 to 1.
    void OrthographicRH(float a_fLeft, float a_fTop, float a_fRight, float a_fBottom, float a_fNear, float a_fFar);
    void LookAtRH(qCVec3 const& a_vEye, qCVec3 const& a_vTarget, qCVec3 const& a_vUp);    // looks along -Z
    // a or b exactly at t = 0 or 1; otherwise the rotations are interpolated and
    // the translations blended, and scale is not kept.
    void Slerp(qCMatrix4 const& a_a, qCMatrix4 const& a_b, float a_fT);

    bool IsRotationIdentity() const;                                   // off-diagonal only: a scale counts

    void Format(qCTString<char>& a_rsOut) const;  // "[" rows 0 to 3 as qCVec3 forms, "|" between, "]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

inline constexpr qCMatrix4 qCMatrix4::Identity{};

// The twelve elements outside column 3 are finite.
bool qMat4IsValid(qCMatrix4 const& a_m);
// The rotation's inverse applied to p - position.
qCVec3 qInvTransformPoint(qCVec3 const& a_p, qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation);

template <> struct qSTStringFormat<qCMatrix4> : qSTMemberStringFormat<qCMatrix4> {};
