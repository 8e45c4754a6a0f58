// The animatics player: draws, blends, loops by redrawing before the end,
// and hands the root's planar offset and heading over on a switch into
// root motion extraction.
#include "Common/Animatic/qAnimaticsPlayer.h"

#include <algorithm>
#include <cmath>

#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qSynchronizable.h"

// Plays alternates drawn from the groups of an animatics set on a single node. The blend calls
// store the play parameters, note the group id and pass the drawn alternate to _BlendAnimatic,
// which sets an event ahead of the end. The blend node reports that event to _AnimNotif, which
// draws again from the same group while looping. A root offset and heading captured by
// _SetPlayParam wait in two pending members until the next _BlendAnimatic uses them. When the
// node's animatic changes, _WatchPlayedGroup moves the player's registration to the group now
// played.
qIMPLEMENT_CLASS(qCAnimaticsPlayer);

namespace
{
// Read as a signed int this is -1. Ids of external groups are negative too, so tests by sign have
// to treat this value separately. It also serves below as "no root bone".
constexpr unsigned int c_uNoGroup = 0xFFFFFFFFu;
// Compared for equality in _BlendAnimatic, so it must arrive there unchanged.
constexpr float c_fGroupBlend = FLT_MAX;            // "the group's own blend-in"

// Accepts null, so the result of a group lookup can be passed in directly.
bool HasAlternates(qCAnimaticsGroup const* a_pGroup) { return a_pGroup && a_pGroup->GetAlternatesCount() != 0; }

// Compares addresses, so two alternates that use the same animation remain distinct.
bool GroupHoldsAnimatic(qCAnimaticsGroup const& a_roGroup, qCAnimatic const* a_pAnimatic)
{
    for (unsigned int u = 0; u < a_roGroup.GetAlternatesCount(); ++u)
        if (static_cast<qCAnimatic const*>(a_roGroup.GetAlternate(u)) == a_pAnimatic)
            return true;
    return false;
}
} // namespace

void qCAnimaticsPlayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
    qSetSyncMode(a_roMetaClass, qSSyncMode::Disabled);
    qCAnimaticsPlayer const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_oAnimaticSet)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCAnimaticsSet>(a_roMetaClass, 119895578, "m_oAnimaticSet"_qs, uOffset);
}

qCAnimaticsPlayer::qCAnimaticsPlayer()
{
    // Binds this object as the receiver of the node's events; looping depends on it.
    m_oAnimaticNode.m_oBlendNode.m_oEventCall = qCAnimBlendNode::tEventCall(this, &qCAnimaticsPlayer::_AnimNotif);
}

qCAnimaticsPlayer::~qCAnimaticsPlayer()
{
    // The group holds this player as a watcher, so the registration has to end before the object
    // is gone.
    if (m_pWatchedGroup)
        m_pWatchedGroup->RemoveWatcher(*this);
}

bool qCAnimaticsPlayer::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oAnimaticSet, "");
}

// ------------------------------------------------------------ set, context

void qCAnimaticsPlayer::SetInternalGroupsCount(unsigned int a_uCount)
{
    qCAnimatic const* const pCurrent = m_oAnimaticNode.GetCurrentAnimatic();
    // Looks through the groups about to be dropped while they still exist, and stops playback if
    // the current animatic belongs to one of them.
    for (unsigned int u = a_uCount; u < m_oAnimaticSet.GetInternalGroupsCount(); ++u)
        if (pCurrent && GroupHoldsAnimatic(*m_oAnimaticSet.GetInternalGroup(u), pCurrent))
        {
            m_oAnimaticNode.ClearAnimatics();
            break;
        }
    // The signed comparison spares external groups, whose ids are negative. With a new count of 2,
    // id 3 is reset and id 1 stays.
    if (static_cast<int>(m_uCurGroupId) >= static_cast<int>(a_uCount))
        m_uCurGroupId = c_uNoGroup;
    // Has to come before the set shrinks, because leaving the watched group calls into that group.
    _WatchPlayedGroup();
    m_oAnimaticSet.SetInternalGroupsCount(a_uCount);
}

void qCAnimaticsPlayer::UpdateCinematicContext(qCMatrix4 const& a_m4Origin)
{
    // Only the animatic current at this moment gets the origin. One blended in later needs another
    // call.
    if (qCAnimatic* const p = m_oAnimaticNode.GetCurrentAnimatic())
        p->m_oCinematic.m_oContext.m_m4Origin = a_m4Origin;
}

unsigned int qCAnimaticsPlayer::AddExternalAnimaticGroup(qCExternalAnimaticsGroup& a_roGroup)
{
    unsigned int const uId = m_oAnimaticSet.AddExternalGroup(a_roGroup);
    // The id is kept in the group as well, because the blend call for external groups reads it
    // from there.
    a_roGroup.m_iExternalId = static_cast<int>(uId);
    return uId;
}

void qCAnimaticsPlayer::RemoveExternalAnimaticGroup(qCExternalAnimaticsGroup& a_roGroup)
{
    unsigned int const uId = m_oAnimaticSet.GetGroupId(&a_roGroup);
    // Ids that are not negative belong to internal groups, which this method leaves alone.
    if (uId == c_uNoGroup || static_cast<int>(uId) >= 0)
        return;                                     // not lent to this set
    // Playing from it: the node lets go of its alternates, and no current
    // group keeps an id the set no longer gives out.
    qCAnimatic* const pCurrent = m_oAnimaticNode.GetCurrentAnimatic();
    // Both tests are needed: the id can name this group while something else plays, and one of its
    // alternates can play under another id.
    if (uId == m_uCurGroupId || (pCurrent && GroupHoldsAnimatic(a_roGroup, pCurrent)))
    {
        m_oAnimaticNode.ClearAnimatics();
        m_uCurGroupId = c_uNoGroup;
        _WatchPlayedGroup();
    }
    m_oAnimaticSet.RemoveExternalGroup(a_roGroup);
    a_roGroup.m_iExternalId = -1;
}

void qCAnimaticsPlayer::ForceRemoveAllExternalAnimaticGroups()
{
    while (m_oAnimaticSet.GetExternalGroupsCount())
    {
        // Takes the front entry each round, since the removal shortens the list that the loop
        // condition measures.
        qCAnimaticsGroup* const p = m_oAnimaticSet.m_vpExternalGroups[0];
        m_oAnimaticSet.RemoveExternalGroup(*p);
        if (qCExternalAnimaticsGroup* const pExternal = dynamic_cast<qCExternalAnimaticsGroup*>(p))
            pExternal->m_iExternalId = -1;
    }
}

// ------------------------------------------------------------------ playing

qCAlternateAnimatic* qCAnimaticsPlayer::BlendAnimatic(unsigned int a_uGroupId, qCAnimPlayParam const& a_roParam,
                                                      float a_fBlendTime)
{
    qCAnimaticsGroup* const pGroup = m_oAnimaticSet.GetGroup(a_uGroupId);
    if (!HasAlternates(pGroup))
        return nullptr;                             // nothing to draw: nothing changes
    // Runs before the group id changes, because _SetPlayParam uses the old id to tell whether a
    // group was active.
    _SetPlayParam(a_roParam);
    m_uCurGroupId = a_uGroupId;
    qCAlternateAnimatic* const p = pGroup->GetRandomAlternate();
    _BlendAnimatic(*p, a_fBlendTime);
    return p;
}

qCAlternateAnimatic* qCAnimaticsPlayer::TryBlendAnimatic(unsigned int a_uGroupId, qCAnimPlayParam const& a_roParam,
                                                         float a_fBlendTime)
{
    if (!HasAlternates(m_oAnimaticSet.GetGroup(a_uGroupId)))
        return nullptr;
    return BlendAnimatic(a_uGroupId, a_roParam, a_fBlendTime);
}

qCAlternateAnimatic* qCAnimaticsPlayer::BlendAnimatic(qCExternalAnimaticsGroup& a_roGroup, qCAnimPlayParam const& a_roParam,
                                                      float a_fBlendTime)
{
    if (!HasAlternates(&a_roGroup))
        return nullptr;
    _SetPlayParam(a_roParam);
    // A group that is not lent to a set has id -1, which turns into c_uNoGroup here.
    m_uCurGroupId = static_cast<unsigned int>(a_roGroup.m_iExternalId);
    qCAlternateAnimatic* const p = a_roGroup.GetRandomAlternate();
    _BlendAnimatic(*p, a_fBlendTime);
    return p;
}

qCAlternateAnimatic* qCAnimaticsPlayer::BlendAnimatic(qCResourceRef const& a_roAnimation, qCAnimPlayParam const& a_roParam)
{
    qCAlternateAnimatic* const p = m_oAnimaticSet.FindAnimaticFromAnimation(a_roAnimation);
    if (!p)
        return nullptr;
    _SetPlayParam(a_roParam);
    // Writes the id of the owning group straight into m_uCurGroupId, so that a later loop draws
    // from that group.
    m_oAnimaticSet.Contains(p, &m_uCurGroupId);
    _BlendAnimatic(*p, c_fGroupBlend);
    return p;
}

void qCAnimaticsPlayer::BlendAnimatic(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam)
{
    _SetPlayParam(a_roParam);
    m_oAnimaticSet.Contains(&a_roAlternate, &m_uCurGroupId);   // an alternate the set lacks leaves the id
    _BlendAnimatic(a_roAlternate, c_fGroupBlend);
}

qCAlternateAnimatic* qCAnimaticsPlayer::BlendAnimaticFromCurrentGroup(float a_fBlendTime)
{
    qCAnimaticsGroup* const pGroup = GetCurrentAnimaticsGroup();
    if (!HasAlternates(pGroup))
        return nullptr;
    qCAlternateAnimatic* const p = pGroup->GetRandomAlternate();
    _BlendAnimatic(*p, a_fBlendTime);
    return p;
}

qCAlternateAnimatic* qCAnimaticsPlayer::BlendAnimaticFromCurrentGroup(qCAnimPlayParam const& a_roParam, float a_fBlendTime)
{
    // Checked before the parameters are stored, so a call that finds nothing to play leaves the
    // old ones in force.
    if (!HasAlternates(GetCurrentAnimaticsGroup()))
        return nullptr;
    _SetPlayParam(a_roParam);
    return BlendAnimaticFromCurrentGroup(a_fBlendTime);
}

qCAlternateAnimatic* qCAnimaticsPlayer::_BlendGroupRandomAnimatic(qCAnimaticsGroup& a_roGroup, float a_fBlendTime)
{
    qCAlternateAnimatic* const p = a_roGroup.GetRandomAlternate();
    if (p)
        _BlendAnimatic(*p, a_fBlendTime);
    return p;
}

void qCAnimaticsPlayer::SetAnimatic(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam)
{
    _SetPlayParam(a_roParam);
    // The id comes from the alternate's own group. This path has no fade, so the event time stays
    // as the caller gave it.
    m_uCurGroupId = m_oAnimaticSet.GetGroupId(a_roAlternate.m_pGroup);
    m_oAnimaticNode.SetAnimatic(qCAnimaticPlay(a_roAlternate, m_oPlayParam));
    _WatchPlayedGroup();
}

void qCAnimaticsPlayer::SetAnimaticPose(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam)
{
    _SetPlayParam(a_roParam);
    m_uCurGroupId = m_oAnimaticSet.GetGroupId(a_roAlternate.m_pGroup);
    m_oAnimaticNode.SetAnimaticPose(qCAnimaticPlay(a_roAlternate, m_oPlayParam));
    _WatchPlayedGroup();
    // An update with an empty time step brings the node to the new pose at once, without waiting
    // for the next regular update.
    m_oAnimaticNode.Update(qSTime{});
}

void qCAnimaticsPlayer::ClearCurrentAnimaticsGroup()
{
    // An animatic playing without a current group is left running.
    if (m_uCurGroupId == c_uNoGroup)
        return;
    m_uCurGroupId = c_uNoGroup;
    m_oAnimaticNode.ClearAnimatics();
    _WatchPlayedGroup();
}

void qCAnimaticsPlayer::SetCurrentPlaySpeed(float a_fSpeed)
{
    // The stored value serves later draws, the node's value the animation already running.
    m_oPlayParam.m_fSpeed = a_fSpeed;
    m_oAnimaticNode.SetAnimationSpeed(a_fSpeed);
}

// -------------------------------------------------------------- internals

void qCAnimaticsPlayer::_BlendAnimatic(qCAlternateAnimatic& a_roAlternate, float a_fBlendTime)
{
    // An alternate without a group takes the blend-in of a default-constructed one. With a fade of
    // 0.3, an animation of 2 seconds gets the event time -0.3 and one of 0.2 seconds gets -0.2, so
    // the event does not fall before the start.
    if (a_fBlendTime == c_fGroupBlend)
        a_fBlendTime = a_roAlternate.m_pGroup ? a_roAlternate.m_pGroup->m_fBlendInDuration : qCAnimaticsGroup().m_fBlendInDuration;
    // The event comes that long before the end: when a follow-up fade of
    // this length has to start to end with the animation.
    m_oPlayParam.m_fEventTime = -std::min(a_roAlternate.GetAnimDuration(), a_fBlendTime);
    // The caller's leading offset joins what is already pending. It is then zeroed in the stored
    // parameters, or the next loop would add it again.
    m_v3PendingRootOffset += m_oPlayParam.m_v3RootOffset;
    m_oPlayParam.m_v3RootOffset = qCVec3{0.0f, 0.0f, 0.0f};
    qCAnimaticPlay const oPlay(a_roAlternate, m_oPlayParam);
    qCVec3 const& v = m_v3PendingRootOffset;
    qCQuaternion const& r = m_qPendingRootRotation;
    // Exact comparison works because the reset at the end writes precisely these values. With
    // nothing pending, an ordinary blend is enough.
    if (v.m_fX == 0.0f && v.m_fY == 0.0f && v.m_fZ == 0.0f && r.m_fX == 0.0f && r.m_fY == 0.0f && r.m_fZ == 0.0f
        && r.m_fW == 1.0f)
    {
        m_oAnimaticNode.BlendAnimatic(oPlay, a_fBlendTime);
        _WatchPlayedGroup();
        return;
    }
    // Fades from a snapshot of the current pose, whose root key can be corrected without touching
    // the animation.
    qCLocalAnimPose& roPose = m_oAnimaticNode.BlendAnimaticFromCurrentPose(oPlay, a_fBlendTime);
    _WatchPlayedGroup();
    qCSkeleton const* const pSkeleton = m_oAnimaticNode.m_oBlendNode.m_pSkeleton.Get();
    unsigned int const uRoot = pSkeleton ? pSkeleton->GetFirstRootBoneId() : c_uNoGroup;
    // Without a skeleton or with a root beyond the snapshot there is no key
    // to correct; the hand-over itself still happens.
    if (uRoot < roPose.m_vKeys.GetLength())
    {
        qCAnimKeyTr& k = roPose.m_vKeys[uRoot];
        k.m_v3Translation = k.m_v3Translation - v;
        qCQuaternion const q = k.m_qRotation;
        // Multiplies the conjugate of the pending rotation by the key's rotation, which takes the
        // heading out. If both are (0, 0.7071, 0, 0.7071), the result is (0, 0, 0, 1).
        k.m_qRotation = qCQuaternion(r.m_fW * q.m_fX - q.m_fW * r.m_fX - r.m_fY * q.m_fZ + r.m_fZ * q.m_fY,
                                     r.m_fW * q.m_fY - q.m_fW * r.m_fY - r.m_fZ * q.m_fX + r.m_fX * q.m_fZ,
                                     r.m_fW * q.m_fZ - q.m_fW * r.m_fZ - r.m_fX * q.m_fY + r.m_fY * q.m_fX,
                                     r.m_fW * q.m_fW + r.m_fX * q.m_fX + r.m_fY * q.m_fY + r.m_fZ * q.m_fZ);
    }
    // The receiver gets the pending offset and heading, so it must be called before the two
    // members are reset.
    if (m_oRootTransferCall.IsSet())
        m_oRootTransferCall.Call(m_v3PendingRootOffset, m_qPendingRootRotation);
    m_v3PendingRootOffset = qCVec3{0.0f, 0.0f, 0.0f};
    m_qPendingRootRotation = qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

void qCAnimaticsPlayer::_SetPlayParam(qCAnimPlayParam const& a_roParam)
{
    qCAnimBlendNode const& roNode = m_oAnimaticNode.m_oBlendNode;
    qCSkeleton const* const pSkeleton = roNode.m_pSkeleton.Get();
    qCLocalAnimPose const* const pPose = roNode.m_pOutput;
    // Captures the root only when going from no root motion to XY with a group active and a pose
    // available. The test needs the old parameters, so they are overwritten at the very end.
    if (m_uCurGroupId != c_uNoGroup && m_oPlayParam.m_eRootMotion == qSRootMotion::None
        && a_roParam.m_eRootMotion == qSRootMotion::XY && pSkeleton && pPose)
    {
        unsigned int const uRoot = pSkeleton->GetFirstRootBoneId();
        if (uRoot < pPose->m_vKeys.GetLength())
        {
            qCAnimKeyTr const& k = pPose->m_vKeys[uRoot];
            // Height is left out and stays in the pose; only the planar part is handed over.
            m_v3PendingRootOffset = qCVec3{k.m_v3Translation.m_fX, 0.0f, k.m_v3Translation.m_fZ};
            qCVec3 const vAt = k.m_qRotation.ComputeAt();
            float const fPi = 3.14159265358979f;
            // The heading is the angle about Y. A direction of (1, 0, 1) gives pi / 4 and the
            // quaternion (0, 0.383, 0, 0.924). With Z close to zero the sign of X decides between
            // the two right angles, and an X of 0 counts as positive.
            float const fAngle = std::fabs(vAt.m_fZ) < 1e-6f ? (vAt.m_fX < 0.0f ? -fPi / 2.0f : fPi / 2.0f)
                                                             : std::atan2(vAt.m_fX, vAt.m_fZ);
            m_qPendingRootRotation = qCQuaternion(0.0f, std::sin(fAngle / 2.0f), 0.0f, std::cos(fAngle / 2.0f));
        }
    }
    m_oPlayParam = a_roParam;                       // the leading offset too
}

void qCAnimaticsPlayer::_AnimNotif(qCAnimation const* a_pAnimation, bool, float a_fEventTime)
{
    m_oPlayParam.m_fEventTime = qCAnimPlayParam::c_fNoEvent;
    // Remembered before the listener runs, since the listener may switch groups itself. In that
    // case its choice stands and no redraw follows.
    unsigned int const uId = m_uCurGroupId;
    qCAnimaticsGroup* pGroup = m_oAnimaticSet.GetGroup(uId);
    if (m_oAnimNotifCall.IsSet() && a_pAnimation)
        m_oAnimNotifCall.Call(pGroup, *a_pAnimation, a_fEventTime);
    if (m_uCurGroupId != uId || !m_oPlayParam.m_bLoop)
        return;
    // Looked up again because the listener may have changed the set, which could leave the earlier
    // pointer stale.
    pGroup = m_oAnimaticSet.GetGroup(uId);
    if (HasAlternates(pGroup))
        _BlendAnimatic(*pGroup->GetRandomAlternate(), c_fGroupBlend);
}

// Lets go of the alternate if it is the one being played, so the node does not keep a pointer to
// it. The end of another alternate does not disturb playback.
void qCAnimaticsPlayer::OnAlternateEnds(qCAlternateAnimatic& a_roAlternate)
{
    if (m_oAnimaticNode.GetCurrentAnimatic() == &a_roAlternate)
    {
        m_uCurGroupId = c_uNoGroup;
        m_oAnimaticNode.ClearAnimatics();
    }
    _WatchPlayedGroup();
}

void qCAnimaticsPlayer::_WatchPlayedGroup()
{
    // Goes by what the node plays, not by m_uCurGroupId, so the group of an alternate outside the
    // set is watched too. Nothing playing, or a plain animatic, gives null.
    qCAlternateAnimatic const* const pPlayed = dynamic_cast<qCAlternateAnimatic const*>(m_oAnimaticNode.GetCurrentAnimatic());
    qCAnimaticsGroup* const pGroup = pPlayed ? pPlayed->m_pGroup : nullptr;
    // Returning when the group is the same keeps the player registered once, however often this is
    // called.
    if (pGroup == m_pWatchedGroup)
        return;
    if (m_pWatchedGroup)
        m_pWatchedGroup->RemoveWatcher(*this);
    m_pWatchedGroup = pGroup;
    if (pGroup)
        pGroup->AddWatcher(*this);
}
