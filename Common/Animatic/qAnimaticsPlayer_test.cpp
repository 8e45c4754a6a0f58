// The animatics player: looping by redrawing before the end, the group's
// blend-in, the root hand-over on a switch into root motion extraction, and
// empty, unknown or removed groups that draw nothing.
#include "Common/Animatic/qAnimaticsPlayer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <deque>
#include <optional>
#include <vector>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace qAnimaticsPlayerTest
{
// The script and its call counter live at namespace scope because the game's random call is a
// plain function pointer and can carry no object. A test therefore has one script at a time,
// whichever was installed last.
std::deque<int> s_qPlayerDraws;
unsigned int s_uPlayerDrawCalls = 0;

// Takes the next scripted value from the front of the queue. A drained queue answers 0 instead of
// failing, and the call is counted either way, so a test that cares about surplus draws has to
// check the counter.
int PlayerScriptedDraw()
{
    ++s_uPlayerDrawCalls;
    int const i = s_qPlayerDraws.empty() ? 0 : s_qPlayerDraws.front();
    if (!s_qPlayerDraws.empty())
        s_qPlayerDraws.pop_front();
    return i;
}

// Puts the scripted draw in place of the game's random call for the life of a scope. Scopes may
// nest: the inner one overwrites the queue and zeroes the counter, and reverse destruction puts
// the saved pointers back in the right order.
struct PlayerScriptedRandom
{
    explicit PlayerScriptedRandom(std::initializer_list<int> a_l) : m_pfSaved(g_pfGameCallRand)
    {
        // Values left over from an outer script are dropped here, and they do not come back when
        // the inner scope ends.
        s_qPlayerDraws = a_l;
        s_uPlayerDrawCalls = 0;
        g_pfGameCallRand = &PlayerScriptedDraw;
    }
    ~PlayerScriptedRandom() { g_pfGameCallRand = m_pfSaved; }
    int (*m_pfSaved)();
};

// One recorded event. The pointers are borrowed and serve for identity checks against the rig's
// own group and animation.
struct Notification
{
    qCAnimaticsGroup* pGroup;
    qCAnimation const* pAnimation;
    float fEventTime;
};

// Receives the player's two calls and keeps what they carried. Offsets and rotations are pushed
// together, so equal indices in the two vectors belong to one hand-over.
struct PlayerListener
{
    void OnNotif(qCAnimaticsGroup* a_pGroup, qCAnimation const& a_roAnimation, float a_fTime)
    {
        m_vNotifications.push_back({a_pGroup, &a_roAnimation, a_fTime});
    }
    void OnTransfer(qCVec3 const& a_v, qCQuaternion const& a_q)
    {
        m_vOffsets.push_back(a_v);
        m_vRotations.push_back(a_q);
    }
    std::vector<Notification> m_vNotifications;
    std::vector<qCVec3> m_vOffsets;
    std::vector<qCQuaternion> m_vRotations;
};

// A player over a one-bone skeleton with internal groups: group 0 "Loop" of
// one 2 s alternate, group 1 "Pair" of two 2 s alternates, group 2 empty.
struct PlayerRig
{
    // The same root key is set at 0 s and at 2 s, so the root holds still through the animation
    // and a test may sample it at whatever time it likes and expect the same transform.
    explicit PlayerRig(qCAnimKeyTr const& a_roRootKey = qAnimRigKey(qCVec3(0, 0, 0)))
    {
        m_oPlayer.m_oAnimaticNode.m_oBlendNode.SetSkeleton(qAnimRigSkeleton({{"Root", 0xFFFFFFFFu, qCVec3(0, 0, 0)}}));
        m_pAnimation = qAnimRigAnimation({{"Root", {{0.0f, a_roRootKey}, {2.0f, a_roRootKey}}}});
        // A new internal group arrives with one alternate. That is why the pair needs a single
        // addition below and the empty group needs a removal.
        m_oPlayer.SetInternalGroupsCount(3);
        Group(0).m_sName = "Loop"_qs;
        Group(1).m_sName = "Pair"_qs;
        Group(1).AddAlternate();
        Group(2).RemoveAlternate(0);
        // Stops before group 2, which has no alternate to fill.
        for (unsigned int u = 0; u < 2; ++u)
            for (unsigned int a = 0; a < Group(u).GetAlternatesCount(); ++a)
            {
                // The resource pointer is set directly, so the alternates play the animation built
                // above without naming an archive or a stream.
                Group(u).GetAlternate(a)->m_rrAnimation.m_ptrResource = m_pAnimation;
                // The timeline gets the same 2 s as the animation, so that both wrap at the same
                // moment in a looping play.
                Group(u).GetAlternate(a)->m_oCinematic.m_fDuration = 2.0f;
            }
        // Both calls are bound to this rig's listener. The player cannot be copied, which keeps
        // the rig from being copied as well, so a call cannot end up bound to another rig's
        // listener.
        m_oPlayer.m_oAnimNotifCall = qCAnimaticsPlayer::tAnimNotifCall(&m_oListener, &PlayerListener::OnNotif);
        m_oPlayer.m_oRootTransferCall = qCAnimaticsPlayer::tRootTransferCall(&m_oListener, &PlayerListener::OnTransfer);
    }
    // The index has to name an existing group, as the result is dereferenced without a check.
    qCAnimaticsGroup& Group(unsigned int a_u) { return *m_oPlayer.m_oAnimaticSet.GetInternalGroup(a_u); }
    // The player takes the running time, not a delta, so the rig accumulates the steps: 0.3 and
    // then 0.4 hands over 0.3 and then 0.7.
    void Step(float a_fDelta)
    {
        m_oTime.Increment(a_fDelta);
        m_oPlayer.Update(m_oTime);
    }

    qCTResourcePtr<qCAnimation> m_pAnimation;
    qCAnimaticsPlayer m_oPlayer;
    PlayerListener m_oListener;
    qSTime m_oTime;
};

// Start time 0, speed 1 and no event time. A looping play does not keep that missing event: the
// player fills in its own from the blend time.
qCAnimPlayParam PlayerParam(bool a_bLoop, qSRootMotion::EType a_eMode = qSRootMotion::None)
{
    return qCAnimPlayParam(a_bLoop, a_eMode, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
}

} // namespace qAnimaticsPlayerTest

using namespace qAnimaticsPlayerTest;

// Follows the loop with one alternate, where the redraw finds the same animatic, and then with
// two, where it finds another and has to fade.
TEST(qCAnimaticsPlayer, LoopingPlayRedrawsBeforeTheEnd)
{
    PlayerRig o;
    PlayerScriptedRandom const oRandom{};
    // FLT_MAX asks for the group's own blend-in, which is 0.2 s here as the rig leaves it at its
    // default.
    qCAlternateAnimatic* const pAlternate = o.m_oPlayer.BlendAnimatic(0, PlayerParam(true), FLT_MAX);
    ASSERT_EQ(pAlternate, o.Group(0).GetAlternate(0));
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0u);
    EXPECT_EQ(o.m_oPlayer.GetCurrentAnimaticsGroup(), &o.Group(0));
    // A negative event time counts back from the end: -0.2 on a 2 s animatic falls at 1.8 s, which
    // leaves just enough time for the fade.
    EXPECT_FLOAT_EQ(o.m_oPlayer.m_oPlayParam.m_fEventTime, -0.2f);
    // Five steps of 0.3 s reach 1.5 s, still short of the event at 1.8 s.
    for (int i = 0; i < 5; ++i)
        o.Step(0.3f);                               // 1.5 s
    EXPECT_TRUE(o.m_oListener.m_vNotifications.empty());
    o.Step(0.4f);                                   // 1.9 s: past 2 - 0.2
    ASSERT_EQ(o.m_oListener.m_vNotifications.size(), 1u);
    EXPECT_EQ(o.m_oListener.m_vNotifications[0].pGroup, &o.Group(0));
    EXPECT_EQ(o.m_oListener.m_vNotifications[0].pAnimation, o.m_pAnimation.Get());
    // Drawn again (one alternate: no draw), the same animatic keeps looping without a fade.
    EXPECT_EQ(s_uPlayerDrawCalls, 0u);
    // Choosing the playing alternate again must not restart it. The time stays at 1.9 s instead of
    // returning to 0, and the event is armed again for the next round.
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, pAlternate);
    EXPECT_FALSE(o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.IsFading());
    EXPECT_FLOAT_EQ(o.m_oPlayer.m_oPlayParam.m_fEventTime, -0.2f);
    EXPECT_NEAR(pAlternate->m_oCinematic.m_oPlayer.m_fCurTime, 1.9f, 1e-5f);
    // 1.9 + 0.3 = 2.2, and less the 2 s length that is 0.2. The timeline and the node are checked
    // separately because they keep their own times.
    o.Step(0.3f);                                   // 2.2 s: wrapped with the animation
    EXPECT_NEAR(pAlternate->m_oCinematic.m_oPlayer.m_fCurTime, 0.2f, 1e-5f);
    EXPECT_NEAR(o.m_oPlayer.m_oAnimaticNode.GetCurrentAnimaticTime(), 0.2f, 1e-5f);

    // Two alternates: the next one drawn fades in over the blend-in.
    PlayerRig oPair;
    // With equal weights a draw of 0 lands on the first alternate and 999 on the second.
    // Installing this script also sets the counter back to 0, so the count below belongs to the
    // pair alone.
    PlayerScriptedRandom const oPairRandom{0, 999};
    qCAlternateAnimatic* const pFirst = oPair.m_oPlayer.BlendAnimatic(1, PlayerParam(true), FLT_MAX);
    ASSERT_EQ(pFirst, oPair.Group(1).GetAlternate(0));
    oPair.Step(1.0f);
    oPair.Step(0.9f);
    ASSERT_EQ(oPair.m_oListener.m_vNotifications.size(), 1u);
    // One draw started the play and the other came from the event at 1.8 s.
    EXPECT_EQ(s_uPlayerDrawCalls, 2u);
    EXPECT_EQ(oPair.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, oPair.Group(1).GetAlternate(1));
    EXPECT_TRUE(oPair.m_oPlayer.m_oAnimaticNode.m_oBlendNode.IsFading());
    EXPECT_FLOAT_EQ(oPair.m_oPlayer.m_oAnimaticNode.m_oBlendNode.m_fFadeDuration, 0.2f);
}

// A play that does not loop still reports its approaching end, but the event draws nothing and the
// alternate stays current.
TEST(qCAnimaticsPlayer, PlayOnceOnlyNotifies)
{
    PlayerRig o;
    PlayerScriptedRandom const oRandom{0};
    qCAlternateAnimatic* const pAlternate = o.m_oPlayer.BlendAnimatic(1, PlayerParam(false), FLT_MAX);
    ASSERT_EQ(s_uPlayerDrawCalls, 1u);
    o.Step(1.0f);
    o.Step(0.9f);
    // The notification is there at 1.9 s, ahead of the 2 s end, so it comes from the event and not
    // from the animation finishing.
    ASSERT_EQ(o.m_oListener.m_vNotifications.size(), 1u);
    EXPECT_EQ(o.m_oListener.m_vNotifications[0].pGroup, &o.Group(1));
    EXPECT_EQ(s_uPlayerDrawCalls, 1u);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, pAlternate);
    // Once the event has passed no event time is left, whereas a looping play would hold -0.2
    // again.
    EXPECT_EQ(o.m_oPlayer.m_oPlayParam.m_fEventTime, qCAnimPlayParam::c_fNoEvent);
}

// Checks how the requested blend time sets both the fade and the loop's event. The event is the
// negated blend time, limited to the animatic's length: a 3 s fade on a 2 s animatic gives -2, the
// very start.
TEST(qCAnimaticsPlayer, BlendTimes)
{
    struct
    {
        float fAsked;
        float fFade;
        float fEventTime;
    } const aCases[] = {
        {FLT_MAX, 0.7f, -0.7f},                     // the group's blend-in
        {0.0f, 0.0f, -0.0f},
        {0.5f, 0.5f, -0.5f},
        {3.0f, 3.0f, -2.0f},                        // the event no earlier than the start
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.fAsked);
        PlayerRig o;
        // Differs from group 0's 0.2 s, so the first row shows that the blend-in comes from the
        // group being entered and not from the one being left.
        o.Group(1).m_fBlendInDuration = 0.7f;
        // Something has to be playing already, or the second play would have nothing to fade from.
        o.m_oPlayer.BlendAnimatic(0, PlayerParam(false), 0.0f);
        o.Step(0.1f);
        // Installed after the first play, which needs no draw with its single alternate. 999 picks
        // the second alternate of the pair.
        PlayerScriptedRandom const oRandom{999};
        ASSERT_NE(o.m_oPlayer.BlendAnimatic(1, PlayerParam(true), c.fAsked), nullptr);
        EXPECT_FLOAT_EQ(o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.m_fFadeDuration, c.fFade);
        EXPECT_FLOAT_EQ(o.m_oPlayer.m_oPlayParam.m_fEventTime, c.fEventTime);
    }
}

// Group 0 plays with its root motion left in the pose, then group 1 starts with extraction. The
// root transform that the pose held has to move to the owner, and the same amount has to leave the
// frozen pose, or it would count twice.
TEST(qCAnimaticsPlayer, RootHandOverOnSwitchingToExtraction)
{
    float const fHalf = 0.70710678f;
    qCAnimKeyTr oKey;
    oKey.m_v3Translation = qCVec3(3, 1, 4);
    // The sine and cosine of 45 degrees, half the rotation angle, as a quaternion stores them.
    oKey.m_qRotation = qCQuaternion(0.0f, fHalf, 0.0f, fHalf);   // 90 degrees about y
    PlayerRig o(oKey);
    o.m_oPlayer.BlendAnimatic(0, PlayerParam(false), 0.0f);
    o.Step(0.5f);
    PlayerScriptedRandom const oRandom{0};
    o.m_oPlayer.BlendAnimatic(1, PlayerParam(false, qSRootMotion::XY), 0.2f);
    ASSERT_EQ(o.m_oListener.m_vOffsets.size(), 1u);
    // These references point into the listener's vectors. Another hand-over could reallocate them,
    // so they are read before the last play of this test.
    qCVec3 const& v = o.m_oListener.m_vOffsets[0];
    qCQuaternion const& q = o.m_oListener.m_vRotations[0];
    EXPECT_NEAR(v.m_fX, 3.0f, 1e-5f);
    // From the root at (3, 1, 4) only x and z are handed over. The height of 1 stays in the pose,
    // as the snapshot below shows.
    EXPECT_NEAR(v.m_fY, 0.0f, 1e-5f);
    EXPECT_NEAR(v.m_fZ, 4.0f, 1e-5f);
    EXPECT_NEAR(q.m_fX, 0.0f, 1e-5f);
    EXPECT_NEAR(q.m_fY, 0.7071068f, 1e-5f);
    EXPECT_NEAR(q.m_fZ, 0.0f, 1e-5f);
    EXPECT_NEAR(q.m_fW, 0.7071068f, 1e-5f);
    // The fade starts from the snapshot moved back and turned back.
    qCLocalAnimPose const& roSnapshot = o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.m_oFrozenPose;
    ASSERT_EQ(roSnapshot.m_vKeys.GetLength(), 1u);
    qCAnimKeyTr const& k = roSnapshot.m_vKeys[0];
    // (3, 1, 4) less the offset (3, 0, 4) leaves (0, 1, 0), and undoing the quarter turn leaves
    // the identity rotation.
    EXPECT_NEAR(k.m_v3Translation.m_fX, 0.0f, 1e-5f);
    EXPECT_NEAR(k.m_v3Translation.m_fY, 1.0f, 1e-5f);
    EXPECT_NEAR(k.m_v3Translation.m_fZ, 0.0f, 1e-5f);
    EXPECT_NEAR(k.m_qRotation.m_fX, 0.0f, 1e-5f);
    EXPECT_NEAR(k.m_qRotation.m_fY, 0.0f, 1e-5f);
    EXPECT_NEAR(k.m_qRotation.m_fZ, 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so w may come out as 1 or -1.
    EXPECT_NEAR(std::fabs(k.m_qRotation.m_fW), 1.0f, 1e-5f);
    // Handed over once: the pending transform is reset.
    EXPECT_EQ(o.m_oPlayer.m_v3PendingRootOffset.m_fX, 0.0f);
    EXPECT_EQ(o.m_oPlayer.m_qPendingRootRotation.m_fW, 1.0f);
    o.m_oPlayer.BlendAnimatic(0, PlayerParam(false, qSRootMotion::XY), 0.2f);
    EXPECT_EQ(o.m_oListener.m_vOffsets.size(), 1u) << "extract to extract hands nothing over";
}

TEST(qCAnimaticsPlayer, HandOverWithoutAKeyToCorrect)
{
    // The leading offset of a play is handed over even when no key can take it.
    qCAnimPlayParam oParam = PlayerParam(false);
    // The offset comes from the caller's parameters here, with no root motion mode set, so the
    // transfer does not depend on a switch into extraction.
    oParam.m_v3RootOffset = qCVec3(1, 0, 2);
    struct
    {
        char const* szWhat;
        bool bSkeleton;
    } const aCases[] = {
        {"no skeleton", false},
        {"a root beyond the empty snapshot", true},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Nothing has played on a fresh rig, so the frozen pose has no keys. The second case thus
        // has a root bone whose index lies past the end of the snapshot.
        PlayerRig o;
        if (!c.bSkeleton)
            o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.SetSkeleton(qCTResourcePtr<qCSkeleton>());
        PlayerScriptedRandom const oRandom{0};
        ASSERT_NE(o.m_oPlayer.BlendAnimatic(1, oParam, 0.2f), nullptr);
        ASSERT_EQ(o.m_oListener.m_vOffsets.size(), 1u);
        EXPECT_EQ(o.m_oListener.m_vOffsets[0].m_fZ, 2.0f);
        EXPECT_EQ(o.m_oListener.m_vRotations[0].m_fW, 1.0f);
        // Both places that held the offset are cleared after the transfer, the pending one and the
        // one in the stored parameters, so that it is not applied a second time.
        EXPECT_EQ(o.m_oPlayer.m_v3PendingRootOffset.m_fX, 0.0f);
        EXPECT_EQ(o.m_oPlayer.m_oPlayParam.m_v3RootOffset.m_fZ, 0.0f);
    }
}

TEST(qCAnimaticsPlayer, EmptyUnknownAndRemovedGroupsDrawNothing)
{
    PlayerRig o;
    PlayerScriptedRandom const oRandom{};
    qCAlternateAnimatic* const pPlaying = o.m_oPlayer.BlendAnimatic(0, PlayerParam(true), 0.0f);
    ASSERT_NE(pPlaying, nullptr);
    // Differs from the running play in looping and in mode. Had a failed call stored its
    // parameters, the loop flag checked below would read false.
    qCAnimPlayParam const oOther = PlayerParam(false, qSRootMotion::XY);
    struct
    {
        char const* szWhat;
        // The ids fail for different reasons: 2 exists without alternates, 7 lies past the three
        // internal groups, 0xFFFFFFF0 belongs to the range of external ids with nothing lent under
        // it, and 0xFFFFFFFF stands for no group.
        unsigned int uId;
    } const aCases[] = {{"empty group", 2}, {"no such index", 7}, {"no such external id", 0xFFFFFFF0u}, {"none", 0xFFFFFFFFu}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // A failed play has to leave the group id, the parameters and the node's animatic as they
        // were, through each of these three entry points.
        EXPECT_EQ(o.m_oPlayer.TryBlendAnimatic(c.uId, oOther, 0.2f), nullptr);
        EXPECT_EQ(o.m_oPlayer.BlendAnimatic(c.uId, oOther, 0.2f), nullptr);
        EXPECT_EQ(o.m_oPlayer.BlendExternalAnimaticGroup(c.uId, oOther), nullptr);
        EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0u);
        EXPECT_TRUE(o.m_oPlayer.m_oPlayParam.m_bLoop);
        EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, pPlaying);
    }
    qCExternalAnimaticsGroup oEmpty;
    EXPECT_EQ(o.m_oPlayer.BlendAnimatic(oEmpty, oOther, 0.2f), nullptr);
    EXPECT_EQ(o.m_oPlayer.BlendAnimatic(qCResourceRef("Chars"_qs, "Anims/None.qanm"_qs, nullptr, false), oOther), nullptr);
    // The one successful play had a single alternate and the others found none to choose from, so
    // the random call was not needed at all.
    EXPECT_EQ(s_uPlayerDrawCalls, 0u);

    // The current group emptied: redraws find nothing, the loop's event does nothing.
    o.m_oPlayer.m_oAnimaticNode.ClearAnimatics();   // the node lets go before the alternate goes
    o.Group(0).RemoveAlternate(0);
    EXPECT_EQ(o.m_oPlayer.BlendAnimaticFromCurrentGroup(0.2f), nullptr);
    EXPECT_EQ(o.m_oPlayer.BlendAnimaticFromCurrentGroup(oOther, 0.2f), nullptr);
    EXPECT_TRUE(o.m_oPlayer.m_oPlayParam.m_bLoop);
    // Raises the event by hand, since the cleared node has no play that could. The listener still
    // hears of it, although the redraw that follows in a looping play finds no alternate.
    o.m_oPlayer._AnimNotif(o.m_pAnimation.Get(), false, -0.2f);
    EXPECT_EQ(o.m_oListener.m_vNotifications.size(), 1u);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, nullptr);
}

// External groups stay owned by the caller and are lent to the player under ids that count down
// from 0xFFFFFFFE, which is -2 as a signed number. -1 marks a group that is not lent.
TEST(qCAnimaticsPlayer, ExternalGroups)
{
    PlayerRig o;
    qCExternalAnimaticsGroup aGroups[2];
    for (qCExternalAnimaticsGroup& r : aGroups)
    {
        r.AddAlternate()->m_rrAnimation.m_ptrResource = o.m_pAnimation;
        r.m_fBlendInDuration = 0.4f;
    }
    EXPECT_EQ(o.m_oPlayer.AddExternalAnimaticGroup(aGroups[0]), 0xFFFFFFFEu);
    EXPECT_EQ(aGroups[0].m_iExternalId, -2);
    EXPECT_EQ(o.m_oPlayer.AddExternalAnimaticGroup(aGroups[1]), 0xFFFFFFFDu);
    // This overload passes FLT_MAX, so the group's 0.4 s applies and puts the event at -0.4.
    qCAlternateAnimatic* const p = o.m_oPlayer.BlendExternalAnimaticGroup(aGroups[1], PlayerParam(true));
    ASSERT_EQ(p, aGroups[1].GetAlternate(0));
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0xFFFFFFFDu);
    EXPECT_EQ(o.m_oPlayer.GetCurrentAnimaticsGroup(), &aGroups[1]);
    EXPECT_FLOAT_EQ(o.m_oPlayer.m_oPlayParam.m_fEventTime, -0.4f);

    // The origin goes to the current timeline only.
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 holds the translation of the matrix, so x is enough to see whether an origin arrived.
    m.SetRow(3, qCVec3(5, 6, 7));
    o.m_oPlayer.UpdateCinematicContext(m);
    EXPECT_EQ(p->m_oCinematic.m_oContext.m_m4Origin.GetRow(3).m_fX, 5.0f);
    EXPECT_EQ(aGroups[0].GetAlternate(0)->m_oCinematic.m_oContext.m_m4Origin.GetRow(3).m_fX, 0.0f);

    // Removing a group that is not current leaves the play alone.
    o.m_oPlayer.RemoveExternalAnimaticGroup(aGroups[0]);
    EXPECT_EQ(aGroups[0].m_iExternalId, -1);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, p);
    o.m_oPlayer.RemoveExternalAnimaticGroup(aGroups[0]);   // no longer lent: nothing
    // Removing the current one lets go of it and of its id.
    o.m_oPlayer.RemoveExternalAnimaticGroup(aGroups[1]);
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, nullptr);
    EXPECT_EQ(o.m_oPlayer.GetCurrentAnimaticsGroup(), nullptr);
    EXPECT_EQ(o.m_oPlayer.BlendAnimaticFromCurrentGroup(0.2f), nullptr);
    o.Step(0.5f);

    o.m_oPlayer.AddExternalAnimaticGroup(aGroups[0]);
    o.m_oPlayer.AddExternalAnimaticGroup(aGroups[1]);
    // Ids are not handed out again: -2 and -3 were used above, so lending both groups anew gives
    // -4 and -5.
    EXPECT_EQ(aGroups[1].m_iExternalId, -5);
    // Both groups outlive the set's hold on them and must read as not lent afterwards, or a later
    // removal would go by a stale id.
    o.m_oPlayer.ForceRemoveAllExternalAnimaticGroups();
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticSet.GetExternalGroupsCount(), 0u);
    EXPECT_EQ(aGroups[0].m_iExternalId, -1);
    EXPECT_EQ(aGroups[1].m_iExternalId, -1);
}

// These plays name the alternate directly or by its animation, with no draw. The current group
// then has to follow from the alternate's own group.
TEST(qCAnimaticsPlayer, DirectPlaysAndClearing)
{
    PlayerRig o;
    qCAlternateAnimatic& roSecond = *o.Group(1).GetAlternate(1);
    // The rig set only the resource pointer. The lookup by animation needs a reference with ids
    // that is not marked empty, and these ids tell this alternate from the others.
    roSecond.m_rrAnimation.m_sArchiveId = "Chars"_qs;
    roSecond.m_rrAnimation.m_sStreamId = "Anims/Second.qanm"_qs;
    roSecond.m_rrAnimation.m_bEmpty = false;
    o.Group(1).m_fBlendInDuration = 0.6f;
    o.m_oPlayer.BlendAnimatic(0, PlayerParam(false), 0.0f);
    o.Step(0.1f);
    // The matching alternate is found through the set, which makes group 1 current and brings in
    // its 0.6 s blend-in.
    EXPECT_EQ(o.m_oPlayer.BlendAnimatic(roSecond.m_rrAnimation, PlayerParam(true)), &roSecond);
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 1u);
    EXPECT_FLOAT_EQ(o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.m_fFadeDuration, 0.6f);

    o.m_oPlayer.SetAnimatic(*o.Group(0).GetAlternate(0), PlayerParam(true));
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0u);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, o.Group(0).GetAlternate(0));
    o.m_oPlayer.BlendAnimatic(*o.Group(1).GetAlternate(0), PlayerParam(true));
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 1u);

    qCAnimPlayParam oAt = PlayerParam(false);
    oAt.m_fStartTime = 0.75f;
    o.m_oPlayer.SetAnimaticPose(roSecond, oAt);
    // The pose is taken at once: without an update in between, both the node and the timeline
    // already stand at 0.75 s.
    EXPECT_NEAR(o.m_oPlayer.m_oAnimaticNode.GetCurrentAnimaticTime(), 0.75f, 1e-5f);
    EXPECT_EQ(roSecond.m_oCinematic.m_oPlayer.m_fCurTime, 0.75f);

    o.m_oPlayer.SetCurrentPlaySpeed(2.0f);
    // The speed has to reach the stored parameters as well as the running animation.
    EXPECT_EQ(o.m_oPlayer.m_oPlayParam.m_fSpeed, 2.0f);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_oBlendNode.m_oCur.m_oParam.m_fSpeed, 2.0f);

    o.m_oPlayer.ClearCurrentAnimaticsGroup();
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, nullptr);
}

TEST(qCAnimaticsPlayer, DroppingThePlayingGroupStopsThePlay)
{
    PlayerRig o;
    PlayerScriptedRandom const oRandom{0};
    qCAlternateAnimatic* const p = o.m_oPlayer.BlendAnimatic(1, PlayerParam(true), 0.0f);
    ASSERT_NE(p, nullptr);
    // Going from three groups to two drops the empty group 2, so the play in group 1 must go on
    // undisturbed.
    o.m_oPlayer.SetInternalGroupsCount(2);          // group 1 stays
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, p);
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 1u);
    o.m_oPlayer.SetInternalGroupsCount(1);
    EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, nullptr);
    EXPECT_EQ(o.m_oPlayer.m_uCurGroupId, 0xFFFFFFFFu);
    o.Step(0.5f);                                   // nothing left that points at the dropped group
    EXPECT_EQ(o.m_oPlayer.GetCurrentAnimaticsGroup(), nullptr);
}

// Whichever way an alternate that plays ends, every player playing it lets go
// first, and nothing reads it afterwards. A group forced out of the set keeps
// playing while it lives; lent on, a second player plays it too.
TEST(qCAnimaticsPlayer, AnAlternateThatEndsWhilePlayingStopsEveryPlayOfIt)
{
    // The first three end the group itself: while lent, after being forced out, and while two
    // players play it. The next two leave the group alive but take its alternate away, and the
    // last one removes a group that the set owns.
    enum EEnd
    {
        LentGroupEnds,
        ForcedOutGroupEnds,
        GroupLentOnEnds,
        AlternateRemoved,
        GroupReadOver,
        InternalGroupRemovedFromTheSet,
    };
    // The cases are listed by hand, so a new enumerator runs only once it is added here too.
    for (EEnd const eEnd : {LentGroupEnds, ForcedOutGroupEnds, GroupLentOnEnds, AlternateRemoved, GroupReadOver,
                            InternalGroupRemovedFromTheSet})
    {
        SCOPED_TRACE(eEnd);
        PlayerScriptedRandom const oRandom{};
        PlayerRig o;
        PlayerRig oSecond;
        // Kept as a pointer because removing group 0 in the last case can change this group's
        // index. Its id is looked up again at the end.
        qCAnimaticsGroup const* const pPair = &o.Group(1);
        // An optional lets the test end the group at a chosen moment while both players are still
        // alive.
        std::optional<qCExternalAnimaticsGroup> oGroup(std::in_place);
        oGroup->AddAlternate()->m_rrAnimation.m_ptrResource = o.m_pAnimation;
        qCAlternateAnimatic* p = nullptr;
        if (eEnd == InternalGroupRemovedFromTheSet)
            p = o.m_oPlayer.BlendAnimatic(0, PlayerParam(true), 0.0f);
        else
        {
            o.m_oPlayer.AddExternalAnimaticGroup(*oGroup);
            p = o.m_oPlayer.BlendExternalAnimaticGroup(*oGroup, PlayerParam(true));
        }
        ASSERT_NE(p, nullptr);
        o.Step(0.1f);
        if (eEnd == ForcedOutGroupEnds || eEnd == GroupLentOnEnds)
        {
            o.m_oPlayer.ForceRemoveAllExternalAnimaticGroups();
            // 0.1 s before the removal and 0.4 s after it make 0.5 s, so the play went on without
            // a restart.
            o.Step(0.4f);
            EXPECT_EQ(o.m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, p);
            EXPECT_NEAR(o.m_oPlayer.m_oAnimaticNode.GetCurrentAnimaticTime(), 0.5f, 1e-5f);
        }
        if (eEnd == GroupLentOnEnds)
        {
            oSecond.m_oPlayer.AddExternalAnimaticGroup(*oGroup);
            // The same alternate is now played by two players, and both have to be told when it
            // ends.
            ASSERT_EQ(oSecond.m_oPlayer.BlendExternalAnimaticGroup(*oGroup, PlayerParam(true)), p);
            oSecond.Step(0.1f);
        }

        switch (eEnd)
        {
        case AlternateRemoved:
            oGroup->RemoveAlternate(0);
            break;
        // Assigning a default group replaces the alternates while the group object itself lives
        // on.
        case GroupReadOver:
            *oGroup = qCExternalAnimaticsGroup();
            break;
        case InternalGroupRemovedFromTheSet:
            o.m_oPlayer.m_oAnimaticSet.RemoveInternalGroup(0u);
            break;
        default:
            oGroup.reset();
        }
        for (PlayerRig* const pRig : {&o, &oSecond})
        {
            EXPECT_EQ(pRig->m_oPlayer.m_oAnimaticNode.m_pCurAnimatic, nullptr);
            // The previous animatic matters as well, because a fade could still read from it.
            EXPECT_EQ(pRig->m_oPlayer.m_oAnimaticNode.m_pPrevAnimatic, nullptr);
            EXPECT_EQ(pRig->m_oPlayer.m_uCurGroupId, 0xFFFFFFFFu);
            pRig->Step(0.5f);                       // reads nothing that ended
            EXPECT_EQ(pRig->m_oPlayer.BlendAnimaticFromCurrentGroup(0.2f), nullptr);
        }
        // The other groups still play.
        EXPECT_NE(o.m_oPlayer.BlendAnimatic(o.m_oPlayer.m_oAnimaticSet.GetGroupId(pPair), PlayerParam(true), 0.0f), nullptr);
        o.Step(0.1f);
    }
}
