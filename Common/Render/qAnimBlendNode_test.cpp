// The cross-fade blend node: switching at once and with a fade, reversing a
// fade, fading from a frozen snapshot, and the traces of its end and event
// calls over looping, backward and event plays.
#include "Common/Render/qAnimBlendNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace
{
// A one-bone rig; A moves the root along x, B along y, one unit a second.
struct qSBlendRig
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3()}});
    // With keys at 0 and 1 s the animation lasts one second and x equals the time, so a test can
    // read a branch's time from the output. B does the same along y, which keeps the two shares of
    // a blend apart.
    qCTResourcePtr<qCAnimation> pA =
        qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.0f, qAnimRigKey(qCVec3(1, 0, 0))}}}});
    qCTResourcePtr<qCAnimation> pB =
        qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.0f, qAnimRigKey(qCVec3(0, 1, 0))}}}});
    qCAnimBlendNode oNode;
    std::string sTrace;

    qSBlendRig()
    {
        oNode.SetSkeleton(pSkeleton);
        // Both callables hold the address of this rig, so a rig has to stay where it was built
        // while its node is in use.
        oNode.m_oEventCall = qCAnimBlendNode::tEventCall(this, &qSBlendRig::OnEvent);
        oNode.m_oEndCall = qCAnimBlendNode::tEndCall(this, &qSBlendRig::OnEnd);
    }
    std::string Name(qCAnimation const* a_p) const { return a_p == pA.Get() ? "A" : (a_p == pB.Get() ? "B" : "?"); }
    static std::string F(float a_f)
    {
        char ac[32];
        // Four significant digits hide the rounding left by repeated float steps, so traces can be
        // compared as text.
        std::snprintf(ac, sizeof(ac), "%.4g", static_cast<double>(a_f));
        return ac;
    }
    void OnEvent(qCAnimation const* a_p, bool a_bFinished, float a_fEvent)
    {
        sTrace += "event " + Name(a_p) + (a_bFinished ? " finished " : " ") + F(a_fEvent) + "\n";
    }
    void OnEnd(qCAnimation const* a_p, int a_iReason, float a_fTime)
    {
        sTrace += "end " + Name(a_p) + " " + std::to_string(a_iReason) + " " + F(a_fTime) + "\n";
    }
    // Plays with the given loop, speed, start and event time.
    void Play(qCTResourcePtr<qCAnimation> const& a_p, float a_fFade, bool a_bLoop = true, float a_fSpeed = 1.0f,
              float a_fStart = 0.0f, float a_fEvent = qCAnimPlayParam::c_fNoEvent)
    {
        oNode.BlendAnimation(qCAnimationPlay(a_p, a_bLoop, qSRootMotion::None, a_fStart, a_fSpeed, a_fEvent), a_fFade);
    }
    // Each update's wrap count, after a '|' per update.
    std::string Steps(float a_fDelta, int a_iCount)
    {
        std::string s;
        for (int i = 0; i < a_iCount; ++i)
        {
            qSTime oTime;
            oTime.m_fDelta = a_fDelta;
            // Starts at a value no case expects, so a printed 0 shows that Update wrote the count,
            // even when it returns early.
            int iWraps = 7;
            oNode.Update(oTime, iWraps);
            s += "|" + std::to_string(iWraps);
        }
        return s;
    }
    qCVec3 Output()
    {
        // Starts without keys. Compute leaves it so when there is no output pose, and the -9
        // vector below then stands for that case.
        qCLocalAnimPose oPose;
        oNode.Compute(oPose);
        return oPose.m_vKeys.GetLength() ? oPose.m_vKeys[0].m_v3Translation : qCVec3(-9, -9, -9);
    }
};

bool _qBlendNear(qCVec3 const& a_v, float a_fX, float a_fY)
{
    // Only x and y are compared, as A and B move along these axes alone.
    return std::fabs(a_v.m_fX - a_fX) < 1e-5f && std::fabs(a_v.m_fY - a_fY) < 1e-5f;
}
}  // namespace

TEST(qCAnimBlendNode, SwitchingAtOnceAndFading)
{
    qSBlendRig o;
    qCVec3 const vUntouched = o.Output();
    EXPECT_TRUE(_qBlendNear(vUntouched, -9, -9)) << "no output pose: Compute leaves the pose";
    // Nothing was asked for, so Update returns early, yet it has already set the wrap count to 0.
    EXPECT_EQ(o.Steps(0.0f, 1), "|0");
    o.Play(o.pA, 0.0f);
    EXPECT_EQ(o.sTrace, "") << "nothing was playing";
    o.Steps(0.0f, 1);
    EXPECT_TRUE(_qBlendNear(o.Output(), 0, 0)) << "a zero delta runs once after a start";
    o.Steps(0.5f, 1);
    EXPECT_TRUE(_qBlendNear(o.Output(), 0.5f, 0));
    o.Play(o.pB, 0.0f);
    // A switch without a fade still reports the replaced play, with the time it had reached.
    EXPECT_EQ(o.sTrace, "end A 1 0.5\n");
    qSTime oNull;
    int iWraps = 0;
    // The switch itself forced this update. It consumes the flag, which is why the same call
    // returns false two lines further on.
    EXPECT_TRUE(o.oNode.Update(oNull, iWraps));
    EXPECT_TRUE(_qBlendNear(o.Output(), 0, 0)) << "B at its start";
    EXPECT_FALSE(o.oNode.Update(oNull, iWraps)) << "a second zero delta does nothing";
    o.oNode.SetAnimationTime(0.5f);
    EXPECT_TRUE(o.oNode.Update(oNull, iWraps));
    EXPECT_TRUE(_qBlendNear(o.Output(), 0, 0.5f)) << "setting the time runs the next update";

    // A one-second fade from B to A: a quarter of the way after 0.25 s.
    o.sTrace.clear();
    // B stands at 0.5 and A starts at 0, so after 0.25 s they are at 0.75 and 0.25, with weights
    // of 0.75 and 0.25.
    o.Play(o.pA, 1.0f);
    EXPECT_EQ(o.sTrace, "end B 1 0.5\n");
    o.Steps(0.25f, 1);
    EXPECT_FLOAT_EQ(o.oNode.m_fFadeElapsed, 0.25f);
    EXPECT_TRUE(_qBlendNear(o.Output(), 0.25f * 0.25f, 0.75f * 0.75f)) << "B at 0.75 mixed with A at 0.25";
    EXPECT_EQ(o.oNode.GetAnimationTime(*o.pA), 0.25f);
    EXPECT_EQ(o.oNode.GetAnimationTime(*o.pB), 0.75f);
    // The elapsed time reaches exactly 1 s, which already ends the fade in this update, so the
    // output is A without any share of B.
    o.Steps(0.75f, 1);
    EXPECT_FALSE(o.oNode.IsFading());
    EXPECT_EQ(o.oNode.m_oOut.m_oParam.m_pAnimation.Get(), nullptr) << "the fade over, B is released";
    EXPECT_EQ(o.oNode.GetAnimationTime(*o.pB), -1.0f);
    // A has advanced to exactly its duration. The wrap leaves it at 1 and does not take it back to
    // 0.
    EXPECT_TRUE(_qBlendNear(o.Output(), 1.0f, 0)) << "A alone";
}

TEST(qCAnimBlendNode, ReversalAndFrozenFades)
{
    // The same calls are made for both values; the loop flag alone decides between a reversal and
    // a frozen fade.
    for (bool bLoop : {true, false})
    {
        qSBlendRig o;
        o.Play(o.pA, 0.0f, bLoop);
        o.Steps(0.5f, 1);
        o.Play(o.pB, 1.0f, bLoop);
        o.Steps(0.25f, 1);
        // A is at 0.75 with weight 0.75 and B at 0.25 with weight 0.25, so this is (0.5625,
        // 0.0625).
        qCVec3 const vBefore = o.Output();
        o.sTrace.clear();
        o.Play(o.pA, 2.0f, bLoop);
        // Both ways end the current play B with reason 1. A, which was fading out, gets no second
        // end call.
        EXPECT_EQ(o.sTrace, "end B 1 0.25\n") << bLoop;
        if (bLoop)
        {
            // Reversed: A back where it had reached, the fade mirrored.
            EXPECT_FLOAT_EQ(o.oNode.m_fFadeDuration, 2.0f);
            // A quarter of the old fade was done, so three quarters of the new 2 s count as done:
            // 0.75 * 2 = 1.5.
            EXPECT_FLOAT_EQ(o.oNode.m_fFadeElapsed, 1.5f);
            EXPECT_EQ(o.oNode.GetCurAnimation(), o.pA.Get());
            // A started fading at 0.5 and went on playing for 0.25 s. It resumes there, although
            // the new play asks for a start at 0.
            EXPECT_FLOAT_EQ(o.oNode.GetAnimationTime(*o.pA), 0.75f);
            EXPECT_EQ(o.oNode.m_oOut.m_oParam.m_pAnimation.Get(), o.pB.Get());
            EXPECT_FLOAT_EQ(o.oNode.GetAnimationTime(*o.pB), 0.25f);
            EXPECT_FALSE(o.oNode.m_bFrozen);
            continue;
        }
        // Not looping: the output is frozen and A starts again from 0.
        EXPECT_TRUE(o.oNode.m_bFrozen);
        EXPECT_FLOAT_EQ(o.oNode.m_fFadeDuration, 2.0f);
        EXPECT_EQ(o.oNode.m_fFadeElapsed, 0.0f);
        EXPECT_EQ(o.oNode.GetCurAnimation(), o.pA.Get());
        EXPECT_EQ(o.oNode.GetAnimationTime(*o.pA), 0.0f);
        ASSERT_EQ(o.oNode.m_oFrozenPose.m_vKeys.GetLength(), 1u);
        // The snapshot must equal the mixture shown just before the request, or the picture would
        // jump.
        EXPECT_TRUE(_qBlendNear(o.oNode.m_oFrozenPose.m_vKeys[0].m_v3Translation, vBefore.m_fX, vBefore.m_fY));
        // One of the two seconds gives a weight of 0.5, and A, starting again from 0, has reached
        // 1. The result is about (0.781, 0.031).
        o.Steps(1.0f, 1);
        // Half way from the snapshot to A at 1.
        EXPECT_TRUE(_qBlendNear(o.Output(), vBefore.m_fX * 0.5f + 0.5f, vBefore.m_fY * 0.5f)) << "from the snapshot";
    }
}

// Every way of starting a play keeps the play's root offset with it, the
// fade from a frozen snapshot and the reversal included.
TEST(qCAnimBlendNode, APlayKeepsItsRootOffset)
{
    struct
    {
        char const* szWhat;
        bool bFading;       // a fade from A to B runs when the play comes
        float fFade;
        bool bLoop;
        bool bFrozen;
    } const aCases[] = {
        {"at once", false, 0.0f, true, false},
        {"a fade", false, 1.0f, true, false},
        {"during a fade: from the frozen pose", true, 1.0f, false, true},
        {"during a fade: reversed", true, 1.0f, true, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        qSBlendRig o;
        // A is playing in every case before the tested play arrives, so the case without a running
        // fade blends A into itself.
        o.Play(o.pA, 0.0f, c.bLoop);
        o.Steps(0.5f, 1);
        if (c.bFading)
        {
            // With B fading in, the next request for A comes in the middle of a fade. Looping
            // plays then reverse it, others go through the frozen pose.
            o.Play(o.pB, 1.0f, c.bLoop);
            o.Steps(0.25f, 1);
        }
        // Built by hand because the rig's Play has no parameter for the root offset.
        qCAnimationPlay oPlay(o.pA, c.bLoop, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
        oPlay.m_v3RootOffset = qCVec3(1, 2, 3);
        o.oNode.BlendAnimation(oPlay, c.fFade);
        EXPECT_EQ(o.oNode.m_bFrozen, c.bFrozen);
        EXPECT_EQ(o.oNode.GetCurAnimation(), o.pA.Get());
        // The offset must arrive with the new play even in the reversal, where the time comes from
        // the old branch.
        EXPECT_EQ(o.oNode.m_oCur.m_oParam.m_v3RootOffset, qCVec3(1, 2, 3));
    }
}

TEST(qCAnimBlendNode, EndAndEventTraces)
{
    // The animation lasts 1 s in all cases, so the wraps and calls can be followed by hand. In the
    // first case the time runs 0.3, 0.6, 0.9, then 1.2 becomes 0.2 with a count of -1, and 1.1
    // becomes 0.1 at the seventh step. Backward, 0.1 - 0.3 = -0.2 becomes 0.8 with a count of +1.
    struct
    {
        char const* szWhat;
        bool bLoop;
        float fSpeed, fStart, fEvent, fDelta;
        int iSteps;
        char const* szWraps;
        char const* szTrace;
    } const aCases[] = {
        {"a 1 s loop finishes on every pass", true, 1.0f, 0.0f, qCAnimPlayParam::c_fNoEvent, 0.3f, 7, "|0|0|0|-1|0|0|-1",
         "end A 0 1\nend A 0 1\n"},
        {"event -0.2 forward: at 0.8", true, 1.0f, 0.0f, -0.2f, 0.3f, 3, "|0|0|0", "event A -0.2\n"},
        {"event -0.2 backward: at 0.2", true, -1.0f, 1.0f, -0.2f, 0.3f, 4, "|0|0|0|1",
         "event A -0.2\nend A 0 1\n"},
        {"event 0.3 forward: at 0.3", false, 1.0f, 0.0f, 0.3f, 0.2f, 3, "|0|0|0", "event A 0.3\n"},
        {"event 0.3 backward: at 0.7", false, -1.0f, 1.0f, 0.3f, 0.2f, 3, "|0|0|0", "event A 0.3\n"},
        {"event 0 marks the end: event before end", false, 1.0f, 0.5f, 0.0f, 0.6f, 2, "|0|0",
         "event A finished 0\nend A 0 1\n"},
        {"not looping: finished once", false, 1.0f, 0.0f, qCAnimPlayParam::c_fNoEvent, 0.6f, 4, "|0|0|0|0", "end A 0 1\n"},
        {"a huge step wraps in closed form (lands at 1)", true, 1.0f, 0.0f, qCAnimPlayParam::c_fNoEvent, 1e9f, 1, "|-999999999",
         "end A 0 1\n"},
    };
    for (auto const& c : aCases)
    {
        qSBlendRig o;
        // Started without a fade on a fresh rig, so the trace holds only calls made by the
        // updates.
        o.Play(o.pA, 0.0f, c.bLoop, c.fSpeed, c.fStart, c.fEvent);
        EXPECT_EQ(o.Steps(c.fDelta, c.iSteps), c.szWraps) << c.szWhat;
        // The order of the lines counts too: when one step meets both the event and the end, the
        // event comes first. The time of an end reached is the duration, also for a backward play.
        EXPECT_EQ(o.sTrace, c.szTrace) << c.szWhat;
        float const fTime = o.oNode.GetAnimationTime(*o.pA);
        // Holds for wrapped and clamped plays alike; both ends are allowed, since a wrapped time
        // may rest at the duration.
        EXPECT_TRUE(fTime >= 0.0f && fTime <= 1.0f) << c.szWhat;
    }

    // Clear: reason 2, the poses stay and the next update runs.
    qSBlendRig o;
    o.Play(o.pA, 0.0f);
    o.Steps(0.4f, 1);
    o.oNode.Clear();
    EXPECT_EQ(o.sTrace, "end A 2 0.4\n");
    EXPECT_EQ(o.oNode.GetCurAnimation(), nullptr);
    EXPECT_FALSE(o.oNode.IsCurAnimationFinished(10.0f));
    qSTime oNull;
    int iWraps = 0;
    // Clear forced this update. No animation is left to advance, but the current branch still has
    // the keys of its last pose, and these remain the output.
    EXPECT_TRUE(o.oNode.Update(oNull, iWraps)) << "the last pose is kept";
    EXPECT_TRUE(_qBlendNear(o.Output(), 0.4f, 0));
    // The current branch is already empty, so the trace must not grow.
    o.oNode.Clear();
    EXPECT_EQ(o.sTrace, "end A 2 0.4\n") << "nothing more to clear";
}

TEST(qCAnimBlendNode, CopiesPointAtTheirOwnPosesAndFinishedLooksAhead)
{
    qSBlendRig o;
    o.Play(o.pA, 0.0f, false, 1.0f, 0.0f);
    o.Steps(0.5f, 1);
    // From 0.5 a step of 0.4 ends at 0.9, short of the duration, while 0.5 lands exactly on 1 and
    // counts as finished.
    EXPECT_FALSE(o.oNode.IsCurAnimationFinished(0.4f));
    EXPECT_TRUE(o.oNode.IsCurAnimationFinished(0.5f));
    o.oNode.SetAnimationSpeed(-1.0f);
    // Backward the end is 0: a step of 0.5 reaches it, a step of 0.4 stops at 0.1.
    EXPECT_TRUE(o.oNode.IsCurAnimationFinished(0.5f));
    EXPECT_FALSE(o.oNode.IsCurAnimationFinished(0.4f));

    qCAnimBlendNode oCopy(o.oNode);
    // Without a fade the output is the current branch's pose, and the copy has to refer to its
    // own.
    EXPECT_EQ(oCopy.m_pOutput, &oCopy.m_oCur.m_oPose);
    EXPECT_TRUE(oCopy.m_oEndCall == o.oNode.m_oEndCall);
    // Half of a 1 s fade leaves it still running, so this copy is made while the output is the
    // blended pose.
    o.Play(o.pB, 1.0f);
    o.Steps(0.5f, 1);
    qCAnimBlendNode oFading(o.oNode);
    EXPECT_EQ(oFading.m_pOutput, &oFading.m_oBlendedPose);
    qCLocalAnimPose oPose;
    // The copy has had no update of its own, so this pose can only have come with the copying.
    oFading.Compute(oPose);
    EXPECT_TRUE(_qBlendNear(oPose.m_vKeys[0].m_v3Translation, o.Output().m_fX, o.Output().m_fY));
}

TEST(qCAnimBlendNode, ANaNFrameDeltaDoesNotStallTheFade)
{
    qSBlendRig o;
    o.Play(o.pA, 0.0f);
    o.Steps(0.1f, 1);
    o.Play(o.pB, 0.5f);
    // The play just started forces an update, whatever the frame says.
    o.Steps(NAN, 1);
    // Counted as a zero step, the NaN leaves the fade at its start and B at time 0.
    EXPECT_EQ(o.oNode.m_fFadeElapsed, 0.0f);
    // Eight steps make 0.8 s, well past the 0.5 s fade, so rounding cannot decide whether it has
    // ended.
    o.Steps(0.1f, 8);
    EXPECT_EQ(o.oNode.m_oOut.m_oParam.m_pAnimation.Get(), nullptr) << "the fade ended";
    EXPECT_EQ(o.oNode.m_fFadeDuration, 0.0f);
    qCVec3 const v = o.Output();
    EXPECT_TRUE(std::isfinite(v.m_fX) && std::isfinite(v.m_fY));
    // B alone remains, advanced by the eight real steps: y is 0.8, and x holds no trace of A.
    EXPECT_TRUE(_qBlendNear(v, 0.0f, 0.8f)) << v.m_fX << " " << v.m_fY;
}
