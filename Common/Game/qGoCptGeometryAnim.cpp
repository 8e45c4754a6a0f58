// The geometry animated component's run time: its animation held while
// registered, and bone matrices read from its animated 3D object's pose.
#include "Common/Game/qGoCptGeometry.h"

#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Render/qSkeleton.h"

// Loads the animation when the component registers, unloads it when it unregisters, and answers
// bone queries from the pose the animated object is drawn with. The world query builds on the
// local one and adds the node's transform. Both return false and leave the output alone when there
// is no animated object, no skeleton or no matrix for the bone.
void qCGoCptGeometryAnim::OnGameRegister()
{
    qCGoCptGeometry::OnGameRegister();
    if (!m_rrAnimation.IsEmpty())
        m_rrAnimation.Load();
}

void qCGoCptGeometryAnim::OnGameUnregister()
{
    // The reverse of the registration order: the animation goes before the base class takes its
    // own part down.
    m_rrAnimation.Unload();
    qCGoCptGeometry::OnGameUnregister();
}

qCAnimGraphic3dObject* qCGoCptGeometryAnim::GrabAnim3dObject()
{
    // The static_cast checks nothing itself, so IsAnimated has to be asked first.
    return IsAnimated() ? static_cast<qCAnimGraphic3dObject*>(GetGraphic3dObject()) : nullptr;
}

qCAnimGraphic3dObject const* qCGoCptGeometryAnim::GetAnim3dObject() const
{
    return IsAnimated() ? static_cast<qCAnimGraphic3dObject const*>(GetGraphic3dObject()) : nullptr;
}

bool qCGoCptGeometryAnim::ComputeBoneMatrixLocal(qCTStr<char> const& a_rsBone, qCMatrix4& a_rOut) const
{
    qCAnimGraphic3dObject const* const pObject = GetAnim3dObject();
    qCSkeleton const* const pSkeleton = pObject ? pObject->m_pSkeleton.Get() : nullptr;
    if (!pSkeleton)
        return false;
    unsigned int const uBone = pSkeleton->FindBoneId(a_rsBone);
    // The lent pose when there is one, else the object's own.
    qCWorldAnimPose const& roPose = pObject->GetDrawnPose();
    // A lent pose may be shorter than the skeleton: with one matrix, bone 2 exists but gives
    // false.
    if (uBone == qCBone::c_uNone || uBone >= roPose.m_vMatrices.GetLength())
        return false;
    a_rOut = roPose.m_vMatrices[uBone];
    return true;
}

bool qCGoCptGeometryAnim::ComputeBoneMatrixInWorld(qCTStr<char> const& a_rsBone, qCMatrix4& a_rOut) const
{
    qCBasic3dGraphNode const* const pNode = GetNode();
    qCMatrix4 mBone;
    if (!pNode || !ComputeBoneMatrixLocal(a_rsBone, mBone))
        return false;
    // The bone's matrix acts first, then the node's; mBone keeps a_rOut untouched on failure.
    a_rOut.Mul(pNode->GetWorldTransform(), mBone);
    return true;
}
