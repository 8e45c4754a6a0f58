// qCBox3: the axis-aligned 3D box of bounds everywhere in the engine. "Extent"
// always means the full size (max - min). Set from no points gives the empty
// box (+FLT_MAX, -FLT_MAX) that the first Extend replaces; a default box is a
// point box at the origin, as reflection constructs it.
#pragma once

#include "Common/Math/qMatrix4.h"

class qCBox2;
class qCImDrawOpt;
class qCImRenderer;
class qCPlane;

class qCBox3
{
public:
    qDECLARE_CLASS(qCBox3, qCNullClass, 42244338)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec3 m_v3Min;
    qCVec3 m_v3Max;

    constexpr qCBox3() = default;
    constexpr qCBox3(qCVec3 const& a_vMin, qCVec3 const& a_vMax) : m_v3Min(a_vMin), m_v3Max(a_vMax) {}

    bool operator==(qCBox3 const& a_b) const { return m_v3Min == a_b.m_v3Min && m_v3Max == a_b.m_v3Max; }  // NaN: unequal

    qCVec3 GetCenter() const { return (m_v3Min + m_v3Max) * 0.5f; }
    void SetCenter(qCVec3 const& a_v);                  // extent kept
    float GetCenterX() const { return (m_v3Min.m_fX + m_v3Max.m_fX) * 0.5f; }
    float GetCenterY() const { return (m_v3Min.m_fY + m_v3Max.m_fY) * 0.5f; }
    float GetCenterZ() const { return (m_v3Min.m_fZ + m_v3Max.m_fZ) * 0.5f; }
    void SetCenterX(float a_f);
    void SetCenterY(float a_f);
    void SetCenterZ(float a_f);
    qCVec3 GetExtent() const { return m_v3Max - m_v3Min; }
    void SetExtent(qCVec3 const& a_v);                  // centre kept
    float GetExtentX() const { return m_v3Max.m_fX - m_v3Min.m_fX; }
    float GetExtentY() const { return m_v3Max.m_fY - m_v3Min.m_fY; }
    float GetExtentZ() const { return m_v3Max.m_fZ - m_v3Min.m_fZ; }
    void SetExtentX(float a_f);
    void SetExtentY(float a_f);
    void SetExtentZ(float a_f);

    void Extend(qCVec3 const& a_p);
    void Extend(qCBox3 const& a_b);
    void Extend(qCVec3 const& a_a, qCVec3 const& a_b);
    // The exact axis-aligned bounds of the eight corners of [min, max] transformed by m.
    void Transform(qCMatrix4 const& a_m, qCVec3 const& a_vMin, qCVec3 const& a_vMax);
    void Extend(qCMatrix4 const& a_m, qCVec3 const& a_vMin, qCVec3 const& a_vMax);
    void Extend(qCMatrix4 const& a_m, qCBox3 const& a_b);

    bool IntersectsSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, float* a_pT) const;   // t: entry parameter
    bool IntersectsHalfSpace(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c) const;
    bool IntersectsHalfSpace(qCPlane const& a_plane) const;                               // strictly negative side
    // False (out untouched) when the boxes do not overlap; touching boxes do not.
    bool ComputeBoxIntersect(qCBox3 const& a_b, qCBox3& a_rOut) const;
    // Conservative: against the cone's sphere through apex and base rim.
    bool IntersectsCone(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle) const;
    void ScaleFromCenter(qCVec3 const& a_vScale);
    void ScaleFromCenter(float a_fScale);

    void Set(qCVec3 const* a_pPoints, unsigned int a_uCount);
    // Corner i takes max.x with bit 2 of i, max.y with bit 1, max.z with bit 0.
    void GetCorners(qCVec3 a_aOut[8]) const;
    // Corner i takes max.x with bit 2 of i, max.z with bit 1, max.y with bit 0.
    void GetVertices(qCVec3 a_aOut[8]) const;
    void GetFaceCenters(qCVec3 a_aOut[6]) const;          // -X, +X, -Y, +Y, -Z, +Z
    float GetRadius() const { return GetExtent().GetNorm() * 0.5f; }
    void GetXZ(qCBox2& a_rOut) const;
    void FixInverted();                                   // swaps min and max where inverted

    // The oriented box of this box in the frame (nothing when it is empty).
    void ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const;

    void Format(qCTString<char>& a_rsOut) const;          // "Min[x|y|z]  Max[x|y|z]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

template <> struct qSTStringFormat<qCBox3> : qSTMemberStringFormat<qCBox3> {};
