// qCOBox3: an oriented box, a frame and a box in the frame's local space; what
// game objects report as their world bounds. The frame's axes may carry scale
// but are expected orthogonal, and the sphere tests assume a uniform scale.
// The overlap tests are coarse: world axis-aligned bounds only.
#pragma once

#include "Common/Math/qBox2.h"
#include "Common/Math/qBox3.h"

class qCOBox3
{
public:
    qDECLARE_CLASS(qCOBox3, qCNullClass, 136359471)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCMatrix4 m_m4Transform;
    qCBox3 m_b3Box;

    qCOBox3() = default;
    qCOBox3(qCMatrix4 const& a_m, qCBox3 const& a_b) : m_m4Transform(a_m), m_b3Box(a_b) {}

    void ComputeWorldBox(qCBox3& a_rOut) const;
    qCVec3 ComputeWorldCenter() const;
    qCVec3 GetWorldExtent() const;                          // absolute, full size
    void GetWorldCorners(qCVec3 a_aOut[8]) const;           // in GetCorners order
    void GetWorldFaceCenters(qCVec3 a_aOut[6]) const;
    void GetWorldXZ(qCBox2& a_rOut) const;
    void ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const;  // p itself when inside
    bool ContainsPoint(qCVec3 const& a_p) const;            // bounds included
    bool ContainsSphere(qCVec3 const& a_vCentre, float a_fRadius) const;
    bool GetProximity(qCVec3 const& a_vCentre, float a_fRadius) const;  // touching counts
    bool IntersectsSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, float* a_pT) const;
    bool Intersects(qCBox3 const& a_b) const;               // touching faces count
    bool Intersects(qCOBox3 const& a_b) const;
    void FixInverted() { m_b3Box.FixInverted(); }
    void InflateWorld(float a_fDistance);
    void Offset(qCVec3 const& a_v);                         // moves the frame
};
