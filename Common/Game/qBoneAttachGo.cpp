// Bone following, bone attachment and the bone attach object.
#include "Common/Game/qBoneAttachGo.h"

#include <new>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qGoPtrConfirm.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qSerializer.h"

// Finds a named bone on another game object and moves an attached object to it on each scheduled
// update. qCGoBoneFollow resolves the bone's owner, caches the bone index and graphic, and
// computes world transforms from the drawn pose. qCGoBoneAttach adds the target pointer, the
// offsets and the axis choices, and writes the result to the target. qCBoneAttachGo wraps one such
// attachment and joins or leaves the scene's step as it is attached or detached. The cached
// graphic belongs to the owner, so it is checked against the owner's live components before it is
// used to move the target.
qIMPLEMENT_CLASS(qCGoBoneFollow);
qIMPLEMENT_CLASS(qCGoBoneAttach);
qIMPLEMENT_CLASS(qCBoneAttachGo);

namespace qBoneAttachLocal
{
// Rows: the rotated axes; row 3: the translation.
qCMatrix4 Matrix(qCQuaternion const& a_q, qCVec3 const& a_v)
{
    // Built from rotation and position alone, so an object's scale does not enter the result.
    qCMatrix4 m;
    m.SetRow(0, a_q.ComputeRight());
    m.SetRow(1, a_q.ComputeUp());
    m.SetRow(2, a_q.ComputeAt());
    m.SetRow(3, a_v);
    return m;
}

void ReInit(qCTGoPtr<qCGameObject>& a_rp, qIGoPtrOwner& a_roOwner)
{
    // The pointer is built once, before it ever resolved: rebuilt bound to its owner.
    a_rp.~qCTGoPtr<qCGameObject>();
    // The owner is a constructor argument, hence the rebuild in the same storage. It must directly
    // follow the destructor call so that the member is alive again for its normal destruction
    // later.
    new (&a_rp) qCTGoPtr<qCGameObject>(&a_roOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
}

bool SerializeQuat(qISerializer& s, qCQuaternion& q)
{
    // X, Y, Z, W is the stored order; changing it would misread existing records.
    return s.Serialize(q.m_fX, "") && s.Serialize(q.m_fY, "") && s.Serialize(q.m_fZ, "") && s.Serialize(q.m_fW, "");
}

template <class M>
unsigned long Offset(qCBoneAttachGo const& a_ro, M const& a_rMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_ro));
}
}   // namespace qBoneAttachLocal

// ------------------------------------------------------------------ follow

void qCGoBoneFollow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Bone follow"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/bone-follow-16.png"_qs);
}

void qCGoBoneFollow::Initialize(qIGoPtrOwner& a_roOwner) { qBoneAttachLocal::ReInit(m_pBoneOwner, a_roOwner); }

void qCGoBoneFollow::OnGameRegister()
{
    // The owner may not be resolvable yet at this point; OnPostGameRegister tries again and
    // searches for the bone then.
    if (m_pBoneOwner._TryToResolve(qSGoPtrResolvingChangeReason::Registration))
        _DetectBone();
}

void qCGoBoneFollow::OnPostGameRegister()
{
    // The pointer is compared before and after SceneChanged so that a switch to a different owner
    // is noticed. The bone is searched again if the owner is new, no bone was found earlier, or
    // the cached graphic is gone from the owner.
    qCGameObject* const pBefore = m_pBoneOwner.GetResolved();
    m_pBoneOwner.SceneChanged();
    qCGameObject* const pNow = m_pBoneOwner.GetResolved();
    if (!pNow)
    {
        m_uBoneIndex = c_uNoBone;
        m_pGraphic = nullptr;
    }
    else if (!pBefore || pBefore != pNow || m_uBoneIndex == c_uNoBone || !_HoldsGraphic(*pNow))
        _DetectBone();
}

bool qCGoBoneFollow::_HoldsGraphic(qCGameObject const& a_roOwner) const
{
    if (!m_pGraphic)
        return false;
    for (qCGoComponent const* pComponent : a_roOwner.GetComponents())
    {
        qCGoCptGeometry const* const pGeometry = dynamic_cast<qCGoCptGeometry const*>(pComponent);
        // m_pGraphic is compared by address and nothing is read through it, so the test also works
        // when the owner has since replaced its graphic.
        if (pGeometry && pGeometry->IsGraphicReady() && pGeometry->GetGraphic3dObject() == m_pGraphic)
            return true;
    }
    return false;
}

void qCGoBoneFollow::_ConfirmBone()
{
    qCGameObject* const pBefore = m_pBoneOwner.GetResolved();
    qCGameObject* const pNow = qConfirmGoPtr(m_pBoneOwner);
    if (!pNow)
    {
        m_uBoneIndex = c_uNoBone;
        m_pGraphic = nullptr;
    }
    else if (pNow != pBefore || (m_pGraphic && !_HoldsGraphic(*pNow)))
        _DetectBone();
}

void qCGoBoneFollow::OnGameUnregister()
{
    m_pBoneOwner.Unresolve();
    m_uBoneIndex = c_uNoBone;
    m_pGraphic = nullptr;
}

// Takes the first component that passes every test: geometry, graphic ready, animated, with a
// skeleton, and the skeleton knows the name. If a first mesh lacks the bone and a second has it,
// the second is used. On failure, including an empty name or an unresolved owner, both outputs are
// reset together, so no stale index is left beside a null graphic.
bool qCGoBoneFollow::_DetectBone(unsigned int& a_ruIndex, qCAnimGraphic3dObject*& a_rpGraphic) const
{
    qCGameObject const* const pOwner = m_pBoneOwner.GetResolved();
    if (m_sBoneName.GetLength() != 0 && pOwner)
        for (qCGoComponent const* pComponent : pOwner->GetComponents())
        {
            qCGoCptGeometry const* const pGeometry = dynamic_cast<qCGoCptGeometry const*>(pComponent);
            if (!pGeometry || !pGeometry->IsGraphicReady())
                continue;
            qCAnimGraphic3dObject* const pGraphic = dynamic_cast<qCAnimGraphic3dObject*>(pGeometry->GetGraphic3dObject());
            if (!pGraphic || !pGraphic->m_pSkeleton.Get())
                continue;
            unsigned int const uBone = pGraphic->m_pSkeleton->FindBoneId(m_sBoneName);
            if (uBone == c_uNoBone)
                continue;
            a_ruIndex = uBone;
            a_rpGraphic = pGraphic;
            return true;
        }
    a_ruIndex = c_uNoBone;
    a_rpGraphic = nullptr;
    return false;
}

qCMatrix4 const* qCGoBoneFollow::_BoneMatrix() const
{
    if (!m_pGraphic || m_uBoneIndex == c_uNoBone)
        return nullptr;
    qCWorldAnimPose const& rPose = m_pGraphic->GetDrawnPose();
    // The index came from the skeleton while the pose has its own length, so it is checked again:
    // index 12 in a pose of 12 matrices gives null. The returned pointer leads into the pose's
    // array and is meant for use at once, not for keeping.
    return m_uBoneIndex < rPose.m_vMatrices.GetLength() ? &rPose.m_vMatrices[m_uBoneIndex] : nullptr;
}

// Tests the cached state without repairing it; a replaced graphic is picked up by _ConfirmBone or
// OnPostGameRegister.
bool qCGoBoneFollow::CanEvaluateWorldTransform() const
{
    // The pose must hold the bone too, or the result would be left unset;
    // the owner and its graphic are confirmed before either is read.
    return qIsGoPtrCurrent(m_pBoneOwner) && _HoldsGraphic(*m_pBoneOwner.GetResolved()) && _BoneMatrix() != nullptr;
}

void qCGoBoneFollow::EvaluateWorldTransform(qCMatrix4& a_rOut, qCVec3 const& a_vOffsetPos, qCQuaternion const& a_qOffsetRot) const
{
    qCMatrix4 const* const pBone = _BoneMatrix();
    qCGameObject const* const pOwner = m_pBoneOwner.GetResolved();
    if (!pBone || !pOwner)
        return;
    qCMatrix4 const L = qBoneAttachLocal::Matrix(a_qOffsetRot, a_vOffsetPos);
    qCMatrix4 const O = qBoneAttachLocal::Matrix(pOwner->GetRot(), pOwner->GetPos());
    qCMatrix4 LB;
    // The transforms are chained from the inside out: the offset is placed in the bone's space,
    // the bone in the owner's space, and the owner in the world. Swapping the two steps would
    // apply the offset in the wrong space.
    pBone->TransformMatrix(L, LB);
    O.TransformMatrix(LB, a_rOut);
}

void qCGoBoneFollow::EvaluateWorldTransform(qCMatrix4& a_rOut) const
{
    qCMatrix4 const* const pBone = _BoneMatrix();
    qCGameObject const* const pOwner = m_pBoneOwner.GetResolved();
    if (!pBone || !pOwner)
        return;
    qBoneAttachLocal::Matrix(pOwner->GetRot(), pOwner->GetPos()).TransformMatrix(*pBone, a_rOut);
}

qCVec3 qCGoBoneFollow::EvaluateWorldPosition(qCVec3 const& a_vOffset) const
{
    qCMatrix4 const* const pBone = _BoneMatrix();
    if (!pBone)
        return qCVec3::Null;
    // The offset is added along the pose's axes and is not turned by the bone. A bone at (0, 2, 0)
    // with offset (1, 0, 0) gives (1, 2, 0) whichever way the bone points, unlike in
    // EvaluateWorldTransform.
    qCVec3 const p = pBone->GetTranslation() + a_vOffset;
    qI3dGraphNode const* const pNode = m_pGraphic->GetNode();
    // World placement comes from the graphic's node here, not from the owner's position and
    // rotation. Without a node the point stays in pose space, and without a bone the result is the
    // null vector, which cannot be told from a real origin.
    return pNode ? pNode->GetWorldTransform().TransformPoint(p) : p;
}

bool qCGoBoneFollow::Serialize(qISerializer& a_roSerializer, char const*)
{
    return m_pBoneOwner.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_sBoneName, "");
}

qCSkeleton const* _qFindSkeleton(qCGameObject const& a_roObject)
{
    for (qCGoComponent const* pComponent : a_roObject.GetComponents())
    {
        qCGoCptGeometryAnim const* const p = dynamic_cast<qCGoCptGeometryAnim const*>(pComponent);
        if (!p || !p->IsGraphicReady())
            continue;
        qCAnimGraphic3dObject const* const pGraphic = dynamic_cast<qCAnimGraphic3dObject const*>(p->GetGraphic3dObject());
        // The first ready animated geometry decides, even if it yields no skeleton; unlike
        // _DetectBone, later components are not tried.
        return pGraphic ? pGraphic->m_pSkeleton.Get() : nullptr;
    }
    return nullptr;
}

// ------------------------------------------------------------------ attach

void qCGoBoneAttach::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Bone attach"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/bone-follow-16.png"_qs);
}

void qCGoBoneAttach::Initialize(qIGoPtrOwner& a_roOwner)
{
    qCGoBoneFollow::Initialize(a_roOwner);
    qBoneAttachLocal::ReInit(m_pAttached, a_roOwner);
}

void qCGoBoneAttach::Terminate()
{
    qCGoBoneFollow::Terminate();
    m_pAttached._Terminate();
}

void qCGoBoneAttach::OnGameRegister()
{
    qCGoBoneFollow::OnGameRegister();
    m_pAttached._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCGoBoneAttach::OnPostGameRegister()
{
    qCGoBoneFollow::OnPostGameRegister();
    m_pAttached.SceneChanged();
}

void qCGoBoneAttach::OnGameUnregister()
{
    // Released in the reverse order of registration, the attached object first and the bone owner
    // after it.
    m_pAttached.Unresolve();
    qCGoBoneFollow::OnGameUnregister();
}

qCVec3 qCGoBoneAttach::ApplyPos(qCVec3 const& a_vBase, qCVec3 const& a_vBone) const
{
    // Each axis is chosen separately. With base (1, 2, 3), bone (10, 20, 30) and only Y followed,
    // the result is (1, 20, 3).
    return qCVec3(m_bFollowX ? a_vBone.m_fX : a_vBase.m_fX, m_bFollowY ? a_vBone.m_fY : a_vBase.m_fY,
                  m_bFollowZ ? a_vBone.m_fZ : a_vBase.m_fZ);
}

void qCGoBoneAttach::ApplyTransform(bool a_bInitial)
{
    // Both pointers are confirmed before the check because the owner, its graphic or the target
    // may have changed since the last update. The target is dereferenced below on the strength of
    // that check.
    _ConfirmBone();
    qConfirmGoPtr(m_pAttached);
    if (!CanApplyTransform())
        return;
    qCGameObject& rTarget = *m_pAttached.GetResolved();
    bool const bAll = m_bFollowX && m_bFollowY && m_bFollowZ;
    auto SetPos = [&](qCVec3 const& a_v) {
        // Axes that are not followed keep the target's own value, read from the initial or the
        // current position to match the one being written. When all three are followed the
        // target's position need not be read.
        qCVec3 const v = bAll ? a_v : ApplyPos(a_bInitial ? rTarget.GetInitialPos() : rTarget.GetPos(), a_v);
        if (a_bInitial)
            rTarget.SetInitPos(v);
        else
            rTarget.SetCurPos(v);
    };
    if (!m_bFollowRot)
    {
        // With rotation off, both rotation offsets are ignored and the bone offset is not turned
        // with the bone.
        SetPos(EvaluateWorldPosition(m_vBoneOffsetPos) + m_vWorldOffsetPos);
        return;
    }
    qCMatrix4 M;
    EvaluateWorldTransform(M, m_vBoneOffsetPos, m_qBoneOffsetRot);
    // Added after the bone transform, so this offset runs along the world axes however the bone is
    // turned.
    qCVec3 const P = M.GetTranslation() + m_vWorldOffsetPos;
    qCQuaternion R;
    R.SetFromMatrix(M);
    qCQuaternion const& W = m_qWorldOffsetRot;
    // An exact identity test that skips the product for the common case of no rotation offset.
    if (!(W.m_fX == 0.0f && W.m_fY == 0.0f && W.m_fZ == 0.0f && W.m_fW == 1.0f))
        R = qCQuaternion(W.m_fW * R.m_fX + W.m_fX * R.m_fW + W.m_fY * R.m_fZ - W.m_fZ * R.m_fY,
                         W.m_fW * R.m_fY + W.m_fY * R.m_fW + W.m_fZ * R.m_fX - W.m_fX * R.m_fZ,
                         W.m_fW * R.m_fZ + W.m_fZ * R.m_fW + W.m_fX * R.m_fY - W.m_fY * R.m_fX,
                         W.m_fW * R.m_fW - W.m_fX * R.m_fX - W.m_fY * R.m_fY - W.m_fZ * R.m_fZ);
    SetPos(P);
    if (a_bInitial)
        rTarget.SetInitRot(R);
    else
        rTarget.SetCurRot(R);
}

void qCGoBoneAttach::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // The first test must come first, since the two visibility tests dereference the resolved
    // pointers.
    if (!CanApplyTransform() || !m_pAttached.GetResolved()->IsVisible() || !m_pBoneOwner.GetResolved()->IsVisible())
        return;
    a_roRenderer.DrawLine(m_pAttached.GetResolved()->GetPos(), EvaluateWorldPosition(), a_roInfo.m_oDefaultOptions);
}

bool qCGoBoneAttach::Serialize(qISerializer& s, char const*)
{
    using namespace qBoneAttachLocal;
    unsigned int uFormat = c_uFormat;
    if ((s.IsSaving() || s.IsFileVersionAtLeast(7)) && !s.Serialize(uFormat, ""))
        return false;
    // Files before version 7 carry no format number, so nothing was read above and the oldest
    // layout is assumed.
    if (!s.IsSaving() && !s.IsFileVersionAtLeast(7))
        uFormat = 0;
    if (!qCGoBoneFollow::Serialize(s, "") || !m_pAttached.Serialize(s, ""))
        return false;
    // Formats up to 2 store one position-only flag in place of the four follow flags. It is turned
    // round: true means all three axes are followed and rotation is not.
    if (uFormat <= 2)
    {
        bool bPositionOnly = false;
        if (!s.Serialize(bPositionOnly, ""))
            return false;
        m_bFollowX = m_bFollowY = m_bFollowZ = true;
        m_bFollowRot = !bPositionOnly;
        // The old layouts are prefixes of one another: format 0 stops here, format 1 adds the bone
        // position offset and format 2 the bone rotation offset. Members that a format lacks keep
        // their present values.
        if (uFormat == 0)
            return true;
    }
    if (!m_vBoneOffsetPos.Serialize(s, ""))
        return false;
    if (uFormat == 1)
        return true;
    if (!SerializeQuat(s, m_qBoneOffsetRot))
        return false;
    if (uFormat == 2)
        return true;
    return s.Serialize(m_bFollowX, "") && s.Serialize(m_bFollowY, "") && s.Serialize(m_bFollowZ, "") &&
           s.Serialize(m_bFollowRot, "") && m_vWorldOffsetPos.Serialize(s, "") && SerializeQuat(s, m_qWorldOffsetRot);
}

// ------------------------------------------------------------------ object

void qCBoneAttachGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qBoneAttachLocal;
    a_roMetaClass.SetLabel("Bone attach"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/bone-follow-16.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qCBoneAttachGo const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, 120078327, "m_bAttachedOnStart"_qs, Offset(oSample, oSample.m_bAttachedOnStart));
    qTRegisterAttribute<qCGoBoneAttach>(a_roMetaClass, 120078274, "m_oBoneAttach"_qs, Offset(oSample, oSample.m_oBoneAttach));
    qTRegisterAttribute<bool>(a_roMetaClass, 127743659, "m_bSyncVisibility"_qs, Offset(oSample, oSample.m_bSyncVisibility))
        .SetHelp("Apply bone owner GO visibility to attached GO"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBoneAttachGo::Sc_IsAttached, 120078275, "Sc_IsAttached"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBoneAttachGo::Sc_ToggleAttachement, 120078276, "Sc_ToggleAttachement"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBoneAttachGo::Sc_SetAttached, 120078277, "Sc_SetAttached"_qs, "Attached"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBoneAttachGo::Sc_Attach, 120078278, "Sc_Attach"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBoneAttachGo::Sc_Detach, 120078279, "Sc_Detach"_qs);
}

// Binds both pointers to this object before loading or registration can use them.
qCBoneAttachGo::qCBoneAttachGo() { m_oBoneAttach.Initialize(*this); }

qCBoneAttachGo::~qCBoneAttachGo()
{
    // The step holds this object, so it has to be left before the attachment's pointers are
    // terminated.
    if (m_bAttached)
        _Detach();
    m_oBoneAttach.Terminate();
}

bool qCBoneAttachGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer) || !m_oBoneAttach.Serialize(a_roSerializer, "") ||
        !a_roSerializer.Serialize(m_bAttachedOnStart, ""))
        return false;
    // A 1.0 record ends with the start flag, and m_bSyncVisibility keeps its present value.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    return a_roSerializer.Serialize(m_bSyncVisibility, "");
}

void qCBoneAttachGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    m_oBoneAttach.OnGameRegister();
}

void qCBoneAttachGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    m_oBoneAttach.OnPostGameRegister();
}

void qCBoneAttachGo::OnGameUnregister()
{
    // The step is the scene's: an object that leaves the scene leaves it too.
    if (m_bAttached)
        _Detach();
    // Follows the detach, so the step can no longer call _ApplyTransform once the pointers are
    // unresolved.
    m_oBoneAttach.OnGameUnregister();
    qIImmaterialGo::OnGameUnregister();
}

void qCBoneAttachGo::GameStart()
{
    qIImmaterialGo::GameStart();
    // Tried once: if the bone or the target is not ready now, the object stays detached until one
    // of the attach calls succeeds.
    if (m_bAttachedOnStart && m_oBoneAttach.CanApplyTransform())
        _Attach();
    // Otherwise "Cannot attach to {0}/{1} on start" would be composed; the program keeps no log.
}

void qCBoneAttachGo::GameStop()
{
    if (m_bAttached)
        _Detach();
    qIImmaterialGo::GameStop();
}

void qCBoneAttachGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    m_oBoneAttach.DebugDraw(a_roRenderer, a_roInfo);
}

void qCBoneAttachGo::Sc_ToggleAttachement()
{
    if (m_bAttached)
        _Detach();
    else
        _TryAttach();
}

void qCBoneAttachGo::Sc_SetAttached(bool a_bAttached)
{
    // Asking for the present state does nothing, so a repeated true does not check or register
    // again.
    if (a_bAttached == m_bAttached)
        return;
    if (a_bAttached)
        _TryAttach();
    else
        _Detach();
}

void qCBoneAttachGo::Sc_Attach()
{
    if (!m_bAttached)
        _TryAttach();
}

void qCBoneAttachGo::Sc_Detach()
{
    if (m_bAttached)
        _Detach();
}

bool qCBoneAttachGo::_TryAttach()
{
    if (!m_oBoneAttach.CanApplyTransform())
        return false;   // "Cannot attach to {0}/{1}" would be composed and dropped
    _Attach();
    return true;
}

void qCBoneAttachGo::_Attach()
{
    if (m_bAttached || !m_pScene)
        return;
    // The scheduler is remembered so that _Detach leaves the very one that was joined, without
    // asking the scene again.
    m_pStepScheduler = &m_pScene->GrabScheduler();
    tBoneAttachStep::RegisterToSchedulerT<tBoneAttachStep>(*m_pStepScheduler, *this, qCTStr<char>(), tBoneAttachStep::c_iPriority,
                                                           tBoneAttachStep::c_uId, tBoneAttachStep::c_bParallel);
    m_bAttached = true;
}

void qCBoneAttachGo::_Detach()
{
    // Cleared before the early return, so the object counts as detached even when no scheduler was
    // recorded.
    m_bAttached = false;
    if (!m_pStepScheduler)
        return;
    // Priority, id and the parallel flag must be the same as those used in _Attach.
    tBoneAttachStep::UnregisterFromScheduler(*m_pStepScheduler, *this, tBoneAttachStep::c_iPriority, tBoneAttachStep::c_uId,
                                             tBoneAttachStep::c_bParallel);
    m_pStepScheduler = nullptr;
}

void qCBoneAttachGo::_ApplyTransform(qSTime const&)
{
    // False selects the current position and rotation, leaving the target's initial ones alone.
    m_oBoneAttach.ApplyTransform(false);
    // Runs after ApplyTransform, which may have changed or dropped either pointer, so both are
    // tested again. Visibility is copied one way, from the bone's owner to the attached object,
    // even in an update where no transform could be applied. Detaching does not restore an earlier
    // visibility.
    if (m_bSyncVisibility && m_oBoneAttach.m_pAttached.IsResolved() && m_oBoneAttach.m_pBoneOwner.IsResolved())
        m_oBoneAttach.m_pAttached.GetResolved()->SetVisible(m_oBoneAttach.m_pBoneOwner.GetResolved()->IsVisible());
}
