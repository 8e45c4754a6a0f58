// Default behaviour and registration of the editor access interfaces.
#include "Common/Math/qEditorAccess3d.h"

#include "Common/Math/qPlaneSet.h"

qIMPLEMENT_CLASS(qIPick3dAccess);
qIMPLEMENT_CLASS(qITransform3dAccess);
qIMPLEMENT_CLASS(qIMove3dAccess);
qIMPLEMENT_CLASS(qIRotate3dAccess);
qIMPLEMENT_CLASS(qIScale3dAccess);
qIMPLEMENT_CLASS(qCFuncMove3dAccess);
qIMPLEMENT_CLASS(qCFieldMove3dAccess);

void qIScale3dAccess::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Scale"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/ToolScale.png"_qs);
}

void qIMove3dAccess::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Move"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/ToolMove.png"_qs);
}

void qIRotate3dAccess::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Rotate"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/ToolRotate.png"_qs);
}

namespace
{
bool _qIsEmpty(qCBox3 const& a_b)
{
    return a_b.m_v3Min.m_fX > a_b.m_v3Max.m_fX || a_b.m_v3Min.m_fY > a_b.m_v3Max.m_fY || a_b.m_v3Min.m_fZ > a_b.m_v3Max.m_fZ;
}
} // namespace

int qIPick3dAccess::IntersectsFrustum(qCSubject const& a_roSubject, qCFrustum const& a_roFrustum) const
{
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    GetBoundingBox(a_roSubject, oBox);
    if (_qIsEmpty(oBox.m_b3Box))
        return c_iNoPickVolume;
    qCPlaneSet oPlanes;
    for (unsigned int u = 0; u < 6; ++u)
        oPlanes.m_aPlanes[u] = a_roFrustum.m_aPlanes[u];
    oPlanes.m_uCount = 6;
    return oPlanes.IsBoxOutside(oBox) ? c_iMissed : c_iHit;
}

int qIPick3dAccess::IntersectsRay(qCSubject const& a_roSubject, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float& a_rfT) const
{
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    GetBoundingBox(a_roSubject, oBox);
    qCBox3 const& rb = oBox.m_b3Box;
    bool const bAllZero = rb.m_v3Min == qCVec3() && rb.m_v3Max == qCVec3();
    if (bAllZero || _qIsEmpty(rb))
        return c_iNoPickVolume;
    return oBox.IntersectsSegment(a_vFrom, a_vTo, &a_rfT) ? c_iHit : c_iMissed;
}
