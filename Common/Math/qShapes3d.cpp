// Sphere and cylinder shapes and the placed extent.
#include "Common/Math/qShapes3d.h"

#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qCOExtentUnion);

void qCSphere3dShape::ExtendBounding(qCBox3& a_rBox) const
{
    // Only the centre passes through the matrix: centre (1, 0, 0), radius 2 and a translation of
    // (0, 5, 0) give the box (-1, 3, -2) to (3, 7, 2). The caller's box is extended, not replaced,
    // so several shapes can be gathered in one box.
    qCVec3 const c = m_m4Local.TransformPoint(m_oSphere.m_v3Center);
    qCVec3 const r(m_oSphere.m_fRadius, m_oSphere.m_fRadius, m_oSphere.m_fRadius);
    a_rBox.Extend(qCBox3(c - r, c + r));
}

void qCSphere3dShape::Draw3dInfo(qCMatrix4 const& a_mParent, qCImRenderer const& a_roRenderer,
                                 qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrix4 m;
    m.Mul(a_mParent, m_m4Local);
    m_oSphere.ImDraw(m, a_roRenderer, a_roInfo.m_oDefaultOptions);
}

void qCCylinder3dShape::ExtendBounding(qCBox3& a_rBox) const
{
    qCVec3 vMin, vMax;
    qGeometry::ComputeCylinderBoundingAABox(m_m4Local, m_oCylinder.m_fTop, m_oCylinder.m_fBottom, m_oCylinder.m_fRadius, vMin,
                                            vMax);
    a_rBox.Extend(qCBox3(vMin, vMax));
}

void qCCylinder3dShape::Draw3dInfo(qCMatrix4 const& a_mParent, qCImRenderer const& a_roRenderer,
                                   qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrix4 m;
    m.Mul(a_mParent, m_m4Local);
    m_oCylinder.ImDraw(m, a_roRenderer, a_roInfo.m_oDefaultOptions);
}

bool qCOExtentUnion::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // The && stops at the first failure, so a failed placement leaves the extent already loaded.
    // Swapping the two calls would change the stream layout.
    return m_oExtent.Serialize(a_roSerializer, a_szName) && m_m4Placement.Serialize(a_roSerializer, nullptr);
}

void qCOExtentUnion::ComputeBounding(qCOBox3& a_roBox) const
{
    // The box stays in local coordinates and the matrix alone carries the placement, so whatever
    // the caller's box already held is from here on read in the placement's frame.
    m_oExtent.ExtendBounding(a_roBox.m_b3Box);
    a_roBox.m_m4Transform = m_m4Placement;
}

void qCOExtentUnion::ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const
{
    // The zero start matters for an extent that writes no point: transforming zero yields the
    // translation.
    qCVec3 vLocal(0.0f, 0.0f, 0.0f);
    m_oExtent.ComputeRandomPoint(vLocal, a_roRandom);
    a_rOut = m_m4Placement.TransformPoint(vLocal);
}

float qCOExtentUnion::ComputePenetrationAndNormalOrthonormal(qCVec3 const& a_p, qCVec3& a_rNormal) const
{
    qCVec3 vLocalNormal;
    // The cheap inverse holds for unit-length, perpendicular rows only. Such a matrix keeps
    // lengths, so the local depth is also the world depth.
    float const fDepth = m_oExtent.ComputePenetrationAndNormal(m_m4Placement.OrthoNormInvTransformPoint(a_p), vLocalNormal);
    a_rNormal = m_m4Placement.TransformVector(vLocalNormal);
    a_rNormal.SelfNormalizeOr(a_rNormal);
    return fDepth;
}

float qCOExtentUnion::ComputePenetrationAndNormalOrthogonal(qCVec3 const& a_p, qCVec3& a_rNormal) const
{
    qCVec3 vLocalNormal;
    // This inverse allows for scaled rows, but the depth stays in local units: with a scale of 2,
    // a depth of 0.1 spans 0.2 in the world.
    float const fDepth = m_oExtent.ComputePenetrationAndNormal(m_m4Placement.OrthoInvTransformPoint(a_p), vLocalNormal);
    a_rNormal = m_m4Placement.TransformVector(vLocalNormal);
    return fDepth;
}
