// The animatic blend node: the timeline follows the animation's progress
// across a loop, in reverse, and not at all without an animation; a looping
// animatic asked for again keeps playing untouched.
#include "Common/Animatic/qAnimaticBlendNode.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimRig_testutil.h"

// The recording blocs register in this test program here.
qIMPLEMENT_CLASS(qCCineTestBloc);
qIMPLEMENT_CLASS(qCCineTestInstantBloc);

namespace qAnimaticBlendNodeTest
{
// A 2 s animation of one bone moving along x, its timeline 2 s long with a
// recording bloc "Mark" at [1.9, 1.95].
struct BlendRig
{
    BlendRig()
    {
        m_oNode.m_oBlendNode.SetSkeleton(qAnimRigSkeleton({{"Root", 0xFFFFFFFFu, qCVec3(0, 0, 0)}}));
        // Setting the resource pointer directly gives the animatic a loaded animation without
        // archives or a load request.
        m_oAnimatic.m_rrAnimation.m_ptrResource =
            qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {2.0f, qAnimRigKey(qCVec3(2, 0, 0))}}}});
        m_oAnimatic.m_oCinematic.m_fDuration = 2.0f;
        qCineTestAdd(m_oAnimatic.m_oCinematic, "Mark", 1.9f, 0.05f);
        m_oAnimatic.m_oCinematic.LoadBlocsData();
        // Empties the log, so that a test sees only what its own steps record.
        qCineTestTakeLog();
    }
    void Step(float a_fDelta)
    {
        m_oTime.Increment(a_fDelta);
        m_oNode.Update(m_oTime);
    }
    float CineTime() const { return m_oAnimatic.m_oCinematic.m_oPlayer.m_fCurTime; }
    // Dereferences the animation, so call it only while one is loaded.
    float AnimTime() const { return m_oNode.m_oBlendNode.GetAnimationTime(*m_oAnimatic.m_rrAnimation.GetResource()); }

    qCAnimaticBlendNode m_oNode;
    qCAnimatic m_oAnimatic;
    qSTime m_oTime;
};

} // namespace qAnimaticBlendNodeTest

using namespace qAnimaticBlendNodeTest;

TEST(qCAnimaticPlay, SpeedTakesTheAnimaticsFactor)
{
    qCAnimatic oAnimatic;
    oAnimatic.m_fPlaySpeed = 1.5f;
    qCAnimPlayParam oParam(true, qSRootMotion::XY, 0.25f, 2.0f, -0.5f);
    // A nonzero offset, so that the zeros expected below show that it was not carried over.
    oParam.m_v3RootOffset = qCVec3(1, 2, 3);
    // One play per constructor; both must apply the factor once, 2.0 * 1.5 = 3.0.
    qCAnimaticPlay const aPlays[] = {qCAnimaticPlay(oAnimatic, oParam),
                                     qCAnimaticPlay(oAnimatic, true, qSRootMotion::XY, 0.25f, 2.0f, -0.5f)};
    for (qCAnimaticPlay const& r : aPlays)
    {
        // Copying must not apply the factor again, which would give 4.5.
        qCAnimaticPlay const o(r);
        EXPECT_EQ(o.m_pAnimatic, &oAnimatic);
        EXPECT_EQ(o.m_fSpeed, 3.0f);
        EXPECT_EQ(o.m_fStartTime, 0.25f);
        EXPECT_EQ(o.m_fEventTime, -0.5f);
        EXPECT_EQ(o.m_eRootMotion, qSRootMotion::XY);
        EXPECT_EQ(o.m_v3RootOffset.m_fX, 0.0f);
        EXPECT_EQ(o.m_v3RootOffset.m_fZ, 0.0f);
    }
}

TEST(qCAnimaticBlendNode, TimelineRestartsWhenTheAnimationWraps)
{
    BlendRig o;
    o.m_oNode.BlendAnimatic(qCAnimaticPlay(o.m_oAnimatic, true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                            0.0f);
    EXPECT_TRUE(o.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsPlaying);
    // Six steps reach 1.8, just short of the bloc at 1.9, so the log is still empty.
    for (int i = 0; i < 6; ++i)
        o.Step(0.3f);
    EXPECT_NEAR(o.CineTime(), 1.8f, 1e-5f);
    EXPECT_EQ(qCineTestTakeLog(), "");
    o.Step(0.3f);                                   // 1.8 -> 2.1: through the bloc, then from 0 again
    std::string const sLog = qCineTestTakeLog();
    // The bloc lies wholly in the last 0.2 seconds, so it appears only if the old pass is played
    // to its end before the restart.
    EXPECT_NE(sLog.find("Mark enter"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Mark exit"), std::string::npos) << sLog;
    // 2.1 wraps to 0.1, and the animation, the timeline and the reported progress must agree on
    // it.
    EXPECT_NEAR(o.CineTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(o.AnimTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(o.m_oNode.GetCurrentAnimaticTime(), 0.1f, 1e-5f);
    EXPECT_TRUE(o.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsPlaying);
    o.Step(0.3f);
    EXPECT_NEAR(o.CineTime(), 0.4f, 1e-5f);
    // The second pass moves from 0.1 to 0.4, far from the bloc, so nothing more is recorded.
    EXPECT_EQ(qCineTestTakeLog(), "");
}

TEST(qCAnimaticBlendNode, ReversedPlayRunsTheTimelineForward)
{
    BlendRig o;
    o.m_oAnimatic.m_bRevertAnimation = true;
    o.m_oNode.BlendAnimatic(qCAnimaticPlay(o.m_oAnimatic, false, qSRootMotion::None, 0.5f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                            0.0f);
    // Mirrored on the 2 second animation: 2.0 - 0.5 = 1.5, with the speed negated.
    EXPECT_FLOAT_EQ(o.m_oNode.m_oBlendNode.m_oCur.m_oParam.m_fStartTime, 1.5f);
    EXPECT_FLOAT_EQ(o.m_oNode.m_oBlendNode.m_oCur.m_oParam.m_fSpeed, -1.0f);
    EXPECT_FLOAT_EQ(o.CineTime(), 0.5f);
    EXPECT_FLOAT_EQ(o.m_oNode.GetCurrentAnimaticTime(), 0.5f);
    float fPrevious = 0.5f;
    // Four steps bring the progress to 1.7, which stays clear of the animation's end.
    for (int i = 1; i <= 4; ++i)
    {
        o.Step(0.3f);
        float const fProgress = o.m_oNode.GetCurrentAnimaticTime();
        EXPECT_NEAR(fProgress, 0.5f + 0.3f * static_cast<float>(i), 1e-5f) << i;
        // Animation time and progress add up to the duration: after the first step 1.2 and 0.8.
        EXPECT_NEAR(o.AnimTime(), 2.0f - fProgress, 1e-5f) << i;
        EXPECT_NEAR(o.CineTime(), fProgress, 1e-5f) << i;
        EXPECT_GT(fProgress, fPrevious);
        fPrevious = fProgress;
    }
    // The pose form places the timeline without playing it.
    BlendRig oPose;
    // A fresh rig, so its player has never been started and the check on m_bIsPlaying below means
    // something.
    oPose.m_oAnimatic.m_bRevertAnimation = true;
    oPose.m_oNode.SetAnimaticPose(qCAnimaticPlay(oPose.m_oAnimatic, false, qSRootMotion::None, 0.5f, 1.0f, qCAnimPlayParam::c_fNoEvent));
    EXPECT_FLOAT_EQ(oPose.m_oNode.m_oBlendNode.m_oCur.m_oParam.m_fStartTime, 1.5f);
    EXPECT_FLOAT_EQ(oPose.CineTime(), 0.5f);
    EXPECT_FALSE(oPose.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsPlaying);
}

TEST(qCAnimaticBlendNode, NothingAdvancesWithoutTheAnimation)
{
    BlendRig o;
    // Reversed on purpose: mirroring a time of 0 would report the full duration as progress, so
    // the 0 expected below shows that the missing animation is handled first.
    o.m_oAnimatic.m_bRevertAnimation = true;
    o.m_oNode.BlendAnimatic(qCAnimaticPlay(o.m_oAnimatic, true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                            0.0f);
    o.Step(0.3f);
    float const fBranchTime = o.m_oNode.m_oBlendNode.m_oCur.m_fTime;
    float const fCineTime = o.CineTime();
    // Without some progress before the unload, the comparisons below could pass on zeros alone.
    ASSERT_GT(fCineTime, 0.0f);
    // The animatic stays current and only its animation goes, which makes Update return before it
    // reaches the blend node or the timeline.
    o.m_oAnimatic.m_rrAnimation.Unload();
    o.Step(0.3f);
    // Exact equality is right here, because neither time may be written at all.
    EXPECT_EQ(o.m_oNode.m_oBlendNode.m_oCur.m_fTime, fBranchTime);
    EXPECT_EQ(o.CineTime(), fCineTime);
    // A reversed animatic without its animation has made no progress.
    EXPECT_EQ(o.m_oNode.GetCurrentAnimaticTime(), 0.0f);
    EXPECT_EQ(o.m_oNode.GetCurrentAnimaticDuration(), 0.0f);
    // The look-ahead is longer than the whole animation, yet without one loaded the answer is
    // false.
    EXPECT_FALSE(o.m_oNode.IsCurrentAnimaticFinished(10.0f));
}

TEST(qCAnimaticBlendNode, TheCurrentLoopingAnimaticKeepsPlaying)
{
    BlendRig o;
    qCAnimaticPlay const oLoop(o.m_oAnimatic, true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
    o.m_oNode.BlendAnimatic(oLoop, 0.0f);
    o.Step(0.3f);
    o.Step(0.3f);
    // The fade time of 0.2 would start a fade if the request were not ignored, and the start time
    // of 0 would reset both clocks from 0.6.
    o.m_oNode.BlendAnimatic(oLoop, 0.2f);
    EXPECT_FALSE(o.m_oNode.m_oBlendNode.IsFading());
    EXPECT_NEAR(o.CineTime(), 0.6f, 1e-5f);
    EXPECT_NEAR(o.AnimTime(), 0.6f, 1e-5f);
    // A play that does not loop starts the animation and the timeline again.
    o.m_oNode.BlendAnimatic(qCAnimaticPlay(o.m_oAnimatic, false, qSRootMotion::None, 0.25f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                            0.0f);
    EXPECT_FLOAT_EQ(o.CineTime(), 0.25f);
    EXPECT_FALSE(o.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsLooping);

    // Switching to another animatic stops the former one's timeline; clearing stops the last.
    qCAnimatic oOther;
    // Sharing the loaded animation is enough for a second animatic; its timeline holds no blocs.
    oOther.m_rrAnimation.m_ptrResource = o.m_oAnimatic.m_rrAnimation.m_ptrResource;
    // A start time other than 0 shows that the timeline does not take it over.
    o.m_oNode.SetAnimatic(qCAnimaticPlay(oOther, true, qSRootMotion::None, 0.7f, 1.0f, qCAnimPlayParam::c_fNoEvent));
    EXPECT_FALSE(o.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsPlaying);
    EXPECT_EQ(o.m_oNode.m_pPrevAnimatic, &o.m_oAnimatic);
    EXPECT_EQ(o.m_oNode.m_pCurAnimatic, &oOther);
    EXPECT_EQ(oOther.m_oCinematic.m_oPlayer.m_fCurTime, 0.0f);   // SetAnimatic restarts at 0
    EXPECT_TRUE(oOther.m_oCinematic.m_oPlayer.m_bIsPlaying);
    o.m_oNode.ClearAnimatics();
    EXPECT_EQ(o.m_oNode.m_pCurAnimatic, nullptr);
    EXPECT_EQ(o.m_oNode.m_pPrevAnimatic, nullptr);
    EXPECT_FALSE(oOther.m_oCinematic.m_oPlayer.m_bIsPlaying);
    EXPECT_EQ(o.m_oNode.GetCurrentAnimaticTime(), 0.0f);
    // Nothing is checked afterwards; the step only has to run through the branch without a current
    // animatic.
    o.Step(0.3f);                                   // without animatic: the blend node alone
}

TEST(qCAnimaticBlendNode, SnapshotFadesAndEnds)
{
    BlendRig o;
    o.m_oNode.SetAnimatic(qCAnimaticPlay(o.m_oAnimatic, true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent));
    // The bone moves 1 unit per second, so half a second puts it at x = 0.5, the value expected in
    // the snapshot.
    o.Step(0.5f);
    // From a snapshot: neither mirrored for a reversed animatic nor started
    // anywhere but 0 on the timeline; the snapshot comes back to be edited.
    qCAnimatic oReversed;
    oReversed.m_rrAnimation.m_ptrResource = o.m_oAnimatic.m_rrAnimation.m_ptrResource;
    oReversed.m_bRevertAnimation = true;
    qCLocalAnimPose& roSnapshot = o.m_oNode.BlendAnimaticFromCurrentPose(
        qCAnimaticPlay(oReversed, false, qSRootMotion::None, 0.5f, 1.0f, qCAnimPlayParam::c_fNoEvent), 0.2f);
    // The same object, not a copy, so the caller's edits reach the pose held by the blend node.
    EXPECT_EQ(&roSnapshot, &o.m_oNode.m_oBlendNode.m_oFrozenPose);
    ASSERT_EQ(roSnapshot.m_vKeys.GetLength(), 1u);
    EXPECT_NEAR(roSnapshot.m_vKeys[0].m_v3Translation.m_fX, 0.5f, 1e-5f);
    EXPECT_FALSE(o.m_oAnimatic.m_oCinematic.m_oPlayer.m_bIsPlaying);
    EXPECT_EQ(oReversed.m_oCinematic.m_oPlayer.m_fCurTime, 0.0f);
    // Mirroring would have given a start of 1.5 and a speed of -1.
    EXPECT_FLOAT_EQ(o.m_oNode.m_oBlendNode.m_oCur.m_oParam.m_fStartTime, 0.5f);
    EXPECT_FLOAT_EQ(o.m_oNode.m_oBlendNode.m_oCur.m_oParam.m_fSpeed, 1.0f);
    // No step has followed the request, so the fade of 0.2 seconds is still running.
    EXPECT_TRUE(o.m_oNode.m_oBlendNode.IsFading());

    // The end of a play that does not loop, seen ahead.
    BlendRig oOnce;
    oOnce.m_oNode.BlendAnimatic(qCAnimaticPlay(oOnce.m_oAnimatic, false, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                                0.0f);
    oOnce.Step(1.5f);
    EXPECT_NEAR(oOnce.m_oNode.GetCurrentAnimaticDuration(), 2.0f, 1e-6f);
    // At 1.5 of 2 seconds, a look-ahead of 0.2 reaches 1.7 and is not finished, while 0.6 reaches
    // 2.1, past the end.
    EXPECT_FALSE(oOnce.m_oNode.IsCurrentAnimaticFinished(0.2f));
    EXPECT_TRUE(oOnce.m_oNode.IsCurrentAnimaticFinished(0.6f));
}
