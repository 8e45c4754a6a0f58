// Plays animatic groups for an animated object: draws an alternate of a
// group and fades to it over the group's blend-in; a looping play draws the
// next one when the fade before the end has to start. Switching into root
// motion extraction hands the root's planar offset and heading to the owner
// (through the transfer call) so that the character does not jump.
#pragma once

#include "Common/Animatic/qAnimaticBlendNode.h"
#include "Common/Animatic/qAnimaticsSet.h"

// It watches the group of the alternate its node plays: when that alternate
// ends, the node lets go of it first, whether the group is lent, forced out
// of the set (which keeps it playing while it lives) or internal.
class qCAnimaticsPlayer : public qISerializable, private qIAnimaticsGroupWatcher
{
    qDECLARE_CLASS(qCAnimaticsPlayer, qISerializable, 119867850)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    typedef qCTCall3<qCAnimaticsGroup*, qCAnimation const&, float> tAnimNotifCall;   // group, animation, event time
    typedef qCTCall2<qCVec3 const&, qCQuaternion const&> tRootTransferCall;

    qCAnimaticsPlayer();
    ~qCAnimaticsPlayer() override;
    qCAnimaticsPlayer(qCAnimaticsPlayer const&) = delete;
    qCAnimaticsPlayer& operator=(qCAnimaticsPlayer const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;      // the set only

    // Set and context.
    // Groups dropped while one of their alternates plays: the node lets go first.
    void SetInternalGroupsCount(unsigned int a_uCount);
    void SetCinematicContext(qCGameScene& a_roScene, qCGameLevel& a_roLevel) { m_oAnimaticSet.SetCinematicContext(&a_roScene, &a_roLevel); }
    void SetCinematicContext(qCGameScene* a_pScene, qCGameLevel* a_pLevel) { m_oAnimaticSet.SetCinematicContext(a_pScene, a_pLevel); }
    void UpdateCinematicContext(qCMatrix4 const& a_m4Origin);   // the current animatic's timeline only
    unsigned int AddExternalAnimaticGroup(qCAnimaticsGroup& a_roGroup) { return m_oAnimaticSet.AddExternalGroup(a_roGroup); }
    unsigned int AddExternalAnimaticGroup(qCExternalAnimaticsGroup& a_roGroup);
    // Clears the node when it is the current group (the current id then none).
    void RemoveExternalAnimaticGroup(qCExternalAnimaticsGroup& a_roGroup);
    void ForceRemoveAllExternalAnimaticGroups();

    // Playing: each answers the alternate chosen, null when nothing was
    // drawn (unknown or empty group). FLT_MAX as blend time is the group's blend-in.
    qCAlternateAnimatic* BlendAnimatic(unsigned int a_uGroupId, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    qCAlternateAnimatic* TryBlendAnimatic(unsigned int a_uGroupId, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    qCAlternateAnimatic* BlendAnimatic(qCExternalAnimaticsGroup& a_roGroup, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    qCAlternateAnimatic* BlendExternalAnimaticGroup(unsigned int a_uId, qCAnimPlayParam const& a_roParam)
    {
        return BlendAnimatic(a_uId, a_roParam, FLT_MAX);
    }
    qCAlternateAnimatic* BlendExternalAnimaticGroup(qCExternalAnimaticsGroup& a_roGroup, qCAnimPlayParam const& a_roParam)
    {
        return BlendAnimatic(a_roGroup, a_roParam, FLT_MAX);
    }
    qCAlternateAnimatic* BlendAnimatic(qCResourceRef const& a_roAnimation, qCAnimPlayParam const& a_roParam);
    void BlendAnimatic(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam);
    qCAlternateAnimatic* BlendAnimaticFromCurrentGroup(float a_fBlendTime);
    qCAlternateAnimatic* BlendAnimaticFromCurrentGroup(qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    qCAlternateAnimatic* _BlendGroupRandomAnimatic(qCAnimaticsGroup& a_roGroup, float a_fBlendTime);
    void SetAnimatic(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam);
    void SetAnimaticPose(qCAlternateAnimatic& a_roAlternate, qCAnimPlayParam const& a_roParam);
    void ClearCurrentAnimaticsGroup();
    qCAnimaticsGroup* GetCurrentAnimaticsGroup() const { return m_oAnimaticSet.GetGroup(m_uCurGroupId); }
    void SetCurrentPlaySpeed(float a_fSpeed);
    void Update(qSTime const& a_roTime) { m_oAnimaticNode.Update(a_roTime); }

    qCAnimaticsSet m_oAnimaticSet;
    qCAnimaticBlendNode m_oAnimaticNode;
    tAnimNotifCall m_oAnimNotifCall;
    unsigned int m_uCurGroupId = 0xFFFFFFFFu;
    qCAnimPlayParam m_oPlayParam{true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent};
    qCVec3 m_v3PendingRootOffset{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qPendingRootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    tRootTransferCall m_oRootTransferCall;

    void _BlendAnimatic(qCAlternateAnimatic& a_roAlternate, float a_fBlendTime);
    void _SetPlayParam(qCAnimPlayParam const& a_roParam);
    void _AnimNotif(qCAnimation const* a_pAnimation, bool a_bFinished, float a_fEventTime);

private:
    void OnAlternateEnds(qCAlternateAnimatic& a_roAlternate) override;   // the play of it stops, no group current
    void _WatchPlayedGroup();                       // after every change of the node's current animatic

    qCAnimaticsGroup* m_pWatchedGroup = nullptr;    // the played alternate's group, not owned
};
