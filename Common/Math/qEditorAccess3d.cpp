// Default behaviour and registration of the editor access interfaces.
#include "Common/Math/qEditorAccess3d.h"

qIMPLEMENT_CLASS(qIPick3dAccess);
qIMPLEMENT_CLASS(qITransform3dAccess);
qIMPLEMENT_CLASS(qIMove3dAccess);
qIMPLEMENT_CLASS(qIRotate3dAccess);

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

int qIPick3dAccess::IntersectsRay(qCSubject const& a_roSubject, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float& a_rfT) const
{
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    GetBoundingBox(a_roSubject, oBox);
    qCBox3 const& rb = oBox.m_b3Box;
    bool const bAllZero = rb.m_v3Min == qCVec3() && rb.m_v3Max == qCVec3();
    bool const bEmpty = rb.m_v3Min.m_fX > rb.m_v3Max.m_fX || rb.m_v3Min.m_fY > rb.m_v3Max.m_fY
                     || rb.m_v3Min.m_fZ > rb.m_v3Max.m_fZ;
    if (bAllZero || bEmpty)
        return c_iNoPickVolume;
    return oBox.IntersectsSegment(a_vFrom, a_vTo, &a_rfT) ? c_iHit : c_iMissed;
}
