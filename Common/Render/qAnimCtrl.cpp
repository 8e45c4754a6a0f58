// The evaluation node: binding, sampling and root-motion extraction; the
// play descriptions' shared values.
#include "Common/Render/qAnimCtrl.h"

#include <cmath>

#include "Common/Kernel/qTime.h"

// Samples one animation on one skeleton into a local pose, and computes replacement matrices for
// single bones. Setting a skeleton or an animation rebuilds the table from bones to tracks;
// Compute then walks the bones through that table at m_fTime, a field the caller must advance,
// since Update is not overridden here. In mode XY the root's movement since m_fPreviousTime goes
// into separate pose fields, so computing changes the node's own state. The bone controllers below
// are independent of the node; each returns a reference to its own matrix member, which its next
// GetMatrix may overwrite.
qIMPLEMENT_CLASS(qIAnimNode);
qIMPLEMENT_CLASS(qCAnimEvalNode);

qCAnimPlayParam const qCAnimPlayParam::Default(false, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
qCAnimPlayParam const qCAnimPlayParam::Loop(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);

void qCAnimEvalNode::_Rebind()
{
    // Compute goes by the mapping's table and skeleton, so a table left over from an earlier pair
    // would send bones to the wrong tracks; hence the clearing when either is missing.
    if (m_pSkeleton.Get() && m_pAnimation.Get())
        m_oMapping.Bind(m_pAnimation, m_pSkeleton);
    else
        m_oMapping.Clear();
}

void qCAnimEvalNode::SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    // Compared by object: the same skeleton again costs no rebind, but one changed in place is not
    // noticed either.
    if (a_pSkeleton.Get() == m_pSkeleton.Get())
        return;
    m_pSkeleton = a_pSkeleton;
    _Rebind();
}

void qCAnimEvalNode::SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation)
{
    if (a_pAnimation.Get() == m_pAnimation.Get())
        return;
    // Stored before the rebind, which reads the members. Writing a member directly skips the
    // rebind.
    m_pAnimation = a_pAnimation;
    _Rebind();
}

void qCAnimEvalNode::ResetRootMotion()
{
    // Equal times make the next _Compute report no motion. Call it after writing the new time: for
    // a jump from 0.9 to 0.1, set m_fTime to 0.1 first, or the 0.8 between them is extracted as
    // movement.
    if (m_uRootMotion == qSRootMotion::XY)
        m_fPreviousTime = m_fTime;
}

unsigned int qCAnimEvalNode::GetTrackIdFromBoneId(unsigned int a_uBone) const
{
    if (a_uBone >= m_oMapping.m_vuBoneToTrack.GetLength())
        return qCSkeletonToAnimMapping::c_uNone;
    return m_oMapping.m_vuBoneToTrack[a_uBone];
}

void qCAnimEvalNode::Compute(qCLocalAnimPose& a_rPose)
{
    _Compute(m_oMapping.m_pSkeleton.Get(), m_pAnimation.Get(), m_oMapping.m_vuBoneToTrack, a_rPose);
}

void qCAnimEvalNode::_Compute(qCSkeleton const* a_pSkeleton, qCAnimation const* a_pAnimation,
                              qCTBuffer<unsigned int> const& a_auTable, qCLocalAnimPose& a_rPose)
{
    // A table that binds no bone counts as empty: an animation that drives
    // nothing gives no pose rather than one of identity keys.
    bool bBound = false;
    for (unsigned int u = 0; u < a_auTable.GetLength() && !bBound; ++u)
        bBound = a_auTable[u] != qCSkeletonToAnimMapping::c_uNone;
    if (!a_pSkeleton || !a_pAnimation || !bBound)
    {
        // Only the keys are emptied. The root index and root motion keep what the pose held
        // before, so a caller must go by the key count.
        a_rPose.m_vKeys.SetLength(0, false);
        return;
    }
    qCSkeleton const* const pSkeleton = a_pSkeleton;
    qCAnimation const* const pAnimation = a_pAnimation;
    unsigned int const uBones = pSkeleton->GetBoneCount();
    a_rPose.m_vKeys.SetLength(uBones, false);
    unsigned int const uTable = a_auTable.GetLength();
    unsigned int const uTracks = pAnimation->m_vTracks.GetLength();
    float const fTime = std::isnan(m_fTime) ? 0.0f : m_fTime;
    // The table may be shorter than the skeleton; bones past its end keep their key.
    for (unsigned int i = 0; i < uBones && i < uTable; ++i)
    {
        unsigned int const t = a_auTable[i];
        if (t >= uTracks)
            continue;
        qCBone const& roBone = pSkeleton->m_vBones[i];
        qCAnimationTrack const& roTrack = pAnimation->m_vTracks[t];
        // Only a bone without parent, and with a track, gets past this branch; otherwise the
        // pose's root index and root motion stay untouched.
        if (roBone.m_uParent != qCBone::c_uNone)
        {
            roBone.ComputeLocalMatrixAtTime(roTrack, fTime, a_rPose.m_vKeys[i], m_bLoop);
            continue;
        }
        a_rPose.m_uRootBone = i;
        if (m_uRootMotion != qSRootMotion::XY)
        {
            roBone.ComputeLocalMatrixAtTime(roTrack, fTime, a_rPose.m_vKeys[i], m_bLoop);
            // The key itself carries the movement here, so the motion is reset; a reused pose
            // would otherwise still hold an earlier delta.
            a_rPose.m_qRootMotionRotation = qCQuaternion::Identity;
            a_rPose.m_v3RootMotionTranslation = qCVec3(0.0f, 0.0f, 0.0f);
            continue;
        }
        // A second Compute at the same time lands here, because the first one moved
        // m_fPreviousTime up: in mode XY a frame's motion is handed out once.
        if (m_fPreviousTime == fTime)
        {
            a_rPose.m_qRootMotionRotation = qCQuaternion::Identity;
            a_rPose.m_v3RootMotionTranslation = qCVec3(0.0f, 0.0f, 0.0f);
            continue;
        }
        // The root key is not written: the object carries the motion.
        qCAnimKeyTr oPrevious, oNext;
        roBone.ComputeLocalMatrixAtTime(roTrack, m_fPreviousTime, oPrevious, m_bLoop);
        roBone.ComputeLocalMatrixAtTime(roTrack, fTime, oNext, m_bLoop);
        qCVec3 const vDelta = oNext.m_v3Translation - oPrevious.m_v3Translation;
        // Only x and z are extracted. A delta of (2, 0.5, 4) at scale 0.5 gives (1, 0, 2); the
        // height change appears neither here nor in the key.
        a_rPose.m_v3RootMotionTranslation =
            qCVec3(vDelta.m_fX * m_fRootMotionScale, 0.0f, vDelta.m_fZ * m_fRootMotionScale);
        float const fAngle = oNext.m_qRotation.ComputeAtXZAngle() - oPrevious.m_qRotation.ComputeAtXZAngle();
        // A turn of fAngle about y, not scaled: 0.4 rad gives (0, sin 0.2, 0, cos 0.2). A
        // difference off by a full turn only negates the quaternion, which is the same rotation.
        a_rPose.m_qRootMotionRotation = qCQuaternion(0.0f, std::sin(fAngle * 0.5f), 0.0f, std::cos(fAngle * 0.5f));
        m_fPreviousTime = fTime;
    }
}

void qCAnimEvalNode::ComuteLocalPoseOnce(qCSkeleton const& a_roSkeleton, qCAnimation const& a_roAnimation, float a_fTime,
                                         qCLocalAnimPose& a_rPose)
{
    // Bound through plain pointers: the caller's objects need not be counted
    // resources, and a count taken here could be the one that releases them.
    qCAnimEvalNode oNode;
    qCTVector<unsigned int> vuTable;
    qCSkeletonToAnimMapping::BindTable(a_roAnimation, a_roSkeleton, vuTable);
    oNode.m_fTime = a_fTime;
    // Not Compute: this node's own mapping was never bound, so that would empty the pose.
    oNode._Compute(&a_roSkeleton, &a_roAnimation, vuTable, a_rPose);
}

void qCAnimEvalNode::ComuteWorldPoseOnce(qCSkeleton const& a_roSkeleton, qCAnimation const& a_roAnimation, float a_fTime,
                                         qCWorldAnimPose& a_rPose)
{
    qCLocalAnimPose oLocal;
    ComuteLocalPoseOnce(a_roSkeleton, a_roAnimation, a_fTime, oLocal);
    if (oLocal.m_vKeys.GetLength() > 0)
        oLocal.ComputeWorldPose(a_rPose, a_roSkeleton);
}

// ------------------------------------------------------------ bone controllers

qIMPLEMENT_CLASS(qIBoneCtrl);
qIMPLEMENT_CLASS(qCFixedBoneCtrl);
qIMPLEMENT_CLASS(qCRotateBoneCtrl);
qIMPLEMENT_CLASS(qCBoneCtrlLookAt);

qCBone const* qIBoneCtrl::_GetBone() const
{
    qCSkeleton const* const pSkeleton = m_pSkeleton.Get();
    return pSkeleton && m_uBone < pSkeleton->GetBoneCount() ? &pSkeleton->m_vBones[m_uBone] : nullptr;
}

qCMatrix4 const& qCFixedBoneCtrl::GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose)
{
    qCBone const* const pBone = _GetBone();
    // The parent is checked against the pose passed in, which may hold fewer matrices than the
    // skeleton has bones.
    if (!pBone || pBone->m_uParent == qCBone::c_uNone || pBone->m_uParent >= a_roPose.GetLength())
        return m_mMatrix;
    qCVec3 const vOffset = m_pOwner ? m_pOwner->GetBoneCtrlOffset() : qCVec3::Null;
    // Starting from identity drops the parent's rotation and scale. A parent at (3, 4, 5) with
    // offset (0.5, 0, -1) gives (3.5, 4, 4).
    m_mMatrix = qCMatrix4::Identity;
    m_mMatrix.SetRow(3, a_roPose[pBone->m_uParent].GetTranslation() + vOffset);
    return m_mMatrix;
}

void qCRotateBoneCtrl::Update(qSTime const& a_roTime) { m_fTime = a_roTime.m_fTime; }

qCMatrix4 const& qCRotateBoneCtrl::GetMatrix(qCTBuffer<qCMatrix4> const&)
{
    // The added and subtracted 1 cancel but for rounding: 0.3 rad at time 0, -0.3 at pi/15, about
    // 0.21 s.
    float const fAngle = (0.3f * std::cos(15.0f * m_fTime) + 1.0f) - 1.0f;
    m_qRotation.SetFromEuler(qCVec3(0.0f, 0.0f, fAngle));
    qCMatrix4 mRotation;
    mRotation.SetOrientation(m_qRotation);
    qCBone const* const pBone = _GetBone();
    // Mul(a, b) applies b first: the turn, then the bind pose.
    m_mMatrix.Mul(pBone ? pBone->m_oLocalBindPose : qCMatrix4::Identity, mRotation);
    return m_mMatrix;
}

qCMatrix4 const& qCBoneCtrlLookAt::GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose)
{
    if (m_uBone >= a_roPose.GetLength())
        return m_mMatrix;
    qCMatrix4 const& mPose = a_roPose[m_uBone];
    // Copied first, so that the early returns below give the bone's current pose and not the last
    // aim.
    m_mMatrix = mPose;
    qCVec3 vTarget = m_vTarget;
    if (m_pOwner)
    {
        qCMatrix4 mInverse;
        // The pose is in the owner's space and the target in the world's. With the owner at (10,
        // 0, 0), target (5, 2, 3) becomes (-5, 2, 3), and a bone at (1, 2, 3) faces -x.
        if (!mInverse.TryInvert(m_pOwner->GetBoneCtrlWorldMatrix()))
            return m_mMatrix;
        vTarget = mInverse.TransformPoint(vTarget);
    }
    qCVec3 const vTranslation = mPose.GetTranslation();
    qCVec3 const vDirection = vTarget - vTranslation;
    // No direction to aim along: the pose's rotation stays.
    if (!(vDirection.GetSquareNorm() > 1e-12f) || !std::isfinite(vDirection.GetSquareNorm()))
        return m_mMatrix;
    m_mMatrix.SetOrientation(qCQuaternion::FromAtAndUp(vDirection, qCVec3::UnitY));
    m_mMatrix.SetRow(3, vTranslation);
    return m_mMatrix;
}
