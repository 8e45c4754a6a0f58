// Default behaviour and registration of the editor access interfaces.
#include "Common/Math/qEditorAccess3d.h"

#include "Common/Math/qPlaneSet.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Reflection/qVariant.h"

#include <cfloat>

qIMPLEMENT_CLASS(qIPick3dAccess);
qIMPLEMENT_CLASS(qITransform3dAccess);
qIMPLEMENT_CLASS(qIMove3dAccess);
qIMPLEMENT_CLASS(qIRotate3dAccess);
qIMPLEMENT_CLASS(qIScale3dAccess);
qIMPLEMENT_CLASS(qCFuncMove3dAccess);
qIMPLEMENT_CLASS(qCFieldMove3dAccess);
qIMPLEMENT_CLASS(qCFuncPick3dAccess);
qIMPLEMENT_CLASS(qIDeleteAccess);
qIMPLEMENT_CLASS(qIDuplicateAccess);

// The label and icon belong to the interface itself; qCFuncMove3dAccess and qCFieldMove3dAccess
// declare empty static constructors of their own and so do not set "Move" again.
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
// One inverted axis is enough to make a box empty. Equal bounds are not empty, so a box at a point
// or a flat one still counts.
bool _qIsEmpty(qCBox3 const& a_b)
{
    return a_b.m_v3Min.m_fX > a_b.m_v3Max.m_fX || a_b.m_v3Min.m_fY > a_b.m_v3Max.m_fY || a_b.m_v3Min.m_fZ > a_b.m_v3Max.m_fZ;
}
} // namespace

int qIPick3dAccess::IntersectsFrustum(qCSubject const& a_roSubject, qCFrustum const& a_roFrustum) const
{
    // The adapter's return value is not used; only the box it leaves behind decides the result.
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
    // An adapter that never touched the box leaves these zero corners, which _qIsEmpty alone would
    // let through as a point.
    bool const bAllZero = rb.m_v3Min == qCVec3() && rb.m_v3Max == qCVec3();
    if (bAllZero || _qIsEmpty(rb))
        return c_iNoPickVolume;
    return oBox.IntersectsSegment(a_vFrom, a_vTo, &a_rfT) ? c_iHit : c_iMissed;
}

namespace
{
// The minimum lies above the maximum on all three axes, so _qIsEmpty holds for the result.
void _qEditorAccess3dSetEmpty(qCOBox3& a_roBox)
{
    a_roBox.m_m4Transform = qCMatrix4::Identity;
    a_roBox.m_b3Box = qCBox3(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
}

// The result is null when the subject's class has no pick adapter, so callers test it before use.
qIPick3dAccess const* _qEditorAccess3dFindPick(qCSubject const& a_roSubject)
{
    return static_cast<qIPick3dAccess const*>(
        a_roSubject.FindApi(*qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass, true));
}
} // namespace

bool qCNoPick3dAdapter::GetBoundingBox(qCSubject const&, qCOBox3& a_roBox) const
{
    // The box is overwritten as well, so a caller that ignores the false does not go on with its
    // old box.
    _qEditorAccess3dSetEmpty(a_roBox);
    return false;
}

void qIPick3dAccess::GetBoundingBox(qCTBuffer<qCSubject const> a_aoSubjects, qCOBox3& a_roBox)
{
    if (a_aoSubjects.GetLength() == 0)
    {
        _qEditorAccess3dSetEmpty(a_roBox);
        return;
    }
    // A single subject's box goes out as the adapter wrote it, frame included, with no change to
    // world space and no test for emptiness.
    if (a_aoSubjects.GetLength() == 1)
    {
        if (qIPick3dAccess const* const pPick = _qEditorAccess3dFindPick(a_aoSubjects.m_ptData[0]))
            pPick->GetBoundingBox(a_aoSubjects.m_ptData[0], a_roBox);
        return;
    }
    // All zero means "not yet set", so the first usable box replaces it.
    qCBox3 oAll(qCVec3(0.0f), qCVec3(0.0f));
    for (unsigned int u = 0; u < a_aoSubjects.GetLength(); ++u)
    {
        qIPick3dAccess const* const pPick = _qEditorAccess3dFindPick(a_aoSubjects.m_ptData[u]);
        if (!pPick)
            continue;
        // A fresh box per subject keeps one adapter's frame and corners from reaching the next.
        qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
        pPick->GetBoundingBox(a_aoSubjects.m_ptData[u], oBox);
        if (_qIsEmpty(oBox.m_b3Box))
            continue;
        qCBox3 oWorld;
        oBox.ComputeWorldBox(oWorld);
        if (oAll.m_v3Min == qCVec3() && oAll.m_v3Max == qCVec3())
            oAll = oWorld;
        else
            oAll.Extend(oWorld);
    }
    // If none of the several subjects gave a usable box, this is the all-zero box, not the
    // inverted one written for an empty list.
    a_roBox.m_b3Box = oAll;
}

void qCFieldMove3dAccess::Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const
{
    qIMetaField const* const pField = GetField();
    void* const pObject = a_roSubject.m_oValue.GetValuePtr();
    qIMetaType const* const pType = qTGetMetaType<qCVec3>();
    if (!pField || !pObject || !pType)
        return;
    qCVariant oValue;
    pField->_GetValue(pObject, oValue, 0xFFFFFFFF, 0);
    // Emptiness is tested first, so the type is asked only of a variant that holds something, and
    // the type is known to fit before the value is read as a qCVec3.
    if (oValue.IsEmpty() || !oValue.GetType()->IsKindOf(*pType))
        return;
    qCVec3 vMoved = oValue.GetValue<qCVec3>() + a_vOffset;
    qCVariant oMoved;
    // The variant is built from the address of vMoved, which stays alive until SetValue has
    // returned.
    oMoved.Construct(&vMoved, *pType, false);
    pField->SetValue(pObject, oMoved, 0xFFFFFFFF, 0);
}
