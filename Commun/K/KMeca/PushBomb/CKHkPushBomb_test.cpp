// The push bomb: the fuse in either state and its sound, the explosion and
// the pop, the level state that keeps it gone, the hit answer; its motion
// over edges, into walls, on slide ground, with the stick let go or pulled
// back; the arrow's shorter turn, the animation blend, and its records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/PushBomb/KTestPushBombWorld.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kbomb::SBombWorld;
using P = CKHkPushBomb;
// The ledge in the falling case lies towards +z, the slide ground starts at a positive z and the
// slope there falls towards +z, so pushing the stick this way takes the bomb from the origin onto
// each of them. The pull-back case uses the opposite direction.
CVector3 const c_vBombForward(0.0f, 0.0f, 1.0f);

TEST(CKHkPushBomb, AFuseLitFreeBurnsOnWhenTakenAndExplodesFromEitherState)
{
    // Each state gets a world of its own. Left free, the bomb burns down in the waiting state;
    // taken, it burns down in the pushed state, and both have to reach the same explosion.
    for (bool bTaken : {false, true})
    {
        SCOPED_TRACE(bTaken ? "taken" : "free");
        SBombWorld w;
        w.Ready();
        w.Frame();
        ASSERT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
        // A hurting volume touches it: the fuse is lit.
        CKBoundingSphere hurting;
        hurting.m_ui16BVProperties = 0x4;
        // The entrance takes the volume the bomb holds at this moment. This must come before the
        // bomb is given the local sphere below, or both would name the same volume.
        w.m_Outlet.m_pEntrance = w.m_Bomb.m_pBoundingVolume;
        w.m_Outlet.m_Palette = {{nullptr, &hurting, CVector3()}};
        CKBoundingSphere volume;
        w.m_Bomb.m_pBoundingVolume = &volume;
        w.Frame();
        // The contact lasts for one frame only. Emptying the palette shows that the fuse, once
        // lit, burns on without the volume that lit it.
        w.m_Outlet.m_Palette.clear();
        EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagBurning);
        EXPECT_EQ(w.m_Outlet.Count("lit"), 1);
        EXPECT_EQ(w.Played(), (std::vector<std::string>{"play b0", "play b1", "play b3"})) << "lit, then both burning loops";
        if (bTaken)
        {
            w.Take();
        }
        // The state is read from the bomb because it depends on bTaken. RunWhile returns the
        // number of frames it ran; a frame is 0.1 s, so a fuse of 2 s takes about 20, and the
        // margin of 2 covers the frames spent lighting it and taking the bomb.
        int i = w.RunWhile(w.m_Bomb.GetState());
        EXPECT_EQ(w.m_Bomb.GetState(), P::eStateExplode);
        EXPECT_NEAR(float(i), 20.0f, 2.0f) << "the 2 s fuse";
        EXPECT_EQ(w.m_Outlet.Count("explode trigger"), 1);
        std::vector<std::string> const blasts = w.m_Outlet.Only("explode 1 248 ");
        ASSERT_EQ(blasts.size(), 1u) << "owner 1, flags 0x248";
        char sz[64];
        // The place is read while the bomb is still in the exploding state. Once the respawn delay
        // ends the bomb is put back where it first lay, and m_vPos would no longer match the
        // blast. The height 0.5 is the radius added to a bomb lying at y = 0.
        std::snprintf(sz, sizeof sz, "explode 1 248 %g 0.5 %g", double(w.m_Bomb.m_vPos.x), double(w.m_Bomb.m_vPos.z));
        EXPECT_EQ(blasts[0], sz) << "where it stood, raised by the radius";
        EXPECT_TRUE(w.m_Node.IsHidden());
        // This matters in the taken round: the explosion must give the hero back, or he would stay
        // under the control of a hidden bomb.
        EXPECT_EQ(w.m_Hero.ExtGetExternController(), nullptr);
    }
}

TEST(CKHkPushBomb, TakingNeverLightsAndTheReleaseMessageLights)
{
    SBombWorld w;
    w.Ready();
    w.Take();
    EXPECT_EQ(w.m_Hero.ExtGetExternController(), &w.m_Bomb);
    EXPECT_TRUE(w.m_Hero.ExtGetDynamicControl());
    EXPECT_TRUE(w.m_Hero.ExtGetAnimControl());
    EXPECT_EQ(w.m_Outlet.Count("taken"), 1);
    // Five frames in the hero's hands give a wrongly lit fuse time to show. The release further
    // down is the only thing in this test that lights it.
    for (int i = 0; i < 5; ++i)
    {
        w.Frame();
    }
    EXPECT_FALSE(w.m_Bomb.m_u32Flags & P::eFlagBurning);
    // The release works in steps. The hero loses his controller inside this call, the bomb is back
    // in the waiting state after the next frame, and the burning flag is checked after one frame
    // more. Code that looks for the flag straight after the message would be too early.
    ASSERT_EQ(w.m_Bomb.MessageProc(P::c_usRelease, &w.m_Hero), 0u);
    EXPECT_EQ(w.m_Hero.ExtGetExternController(), nullptr);
    w.Frame();
    EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
    EXPECT_EQ(w.m_Outlet.Count("released"), 1);
    w.Frame();
    EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagBurning) << "lit by the release";
    // Data of another class is not read as a hero.
    EXPECT_EQ(w.m_Bomb.MessageProc(P::c_usUse, &w.m_Cpnt), 0u);
    EXPECT_FALSE(w.m_Bomb.IsLeaderReadyToTakeBomb());
}

TEST(CKHkPushBomb, TheBurningSoundRisesOverTheFuse)
{
    SBombWorld w;
    w.Ready();
    w.Frame();
    // StartTimer lights the fuse directly, with no contact or release. The frame before it has
    // already brought the bomb into the waiting state, on which the loop below depends.
    w.m_Bomb.StartTimer();
    std::vector<float> pitches;
    // The pitch is stored after each frame, so the last entry comes from the frame in which the
    // bomb has already left the waiting state. That is why the checks below take the entry before
    // the last as the end of the rise and leave the last out of the comparison.
    while (w.m_Bomb.GetState() == P::eStateWaiting)
    {
        w.Frame();
        pitches.push_back(w.m_aSound[P::eSoundBurning].GetPitch());
    }
    ASSERT_GE(pitches.size(), 19u);
    EXPECT_NEAR(pitches.front(), 1.0f, 1e-5f) << "1 as it is lit";
    // One frame is 0.1 s of a 2 s fuse, so it raises the pitch by 0.5 * 0.1 / 2 = 0.025. The last
    // burning frame may fall one such step short of 1.5, which the margin of 0.03 allows.
    EXPECT_NEAR(pitches[pitches.size() - 2], 1.5f, 0.03f) << "1 + the rise at the end";
    for (size_t i = 1; i + 1 < pitches.size(); ++i)
    {
        EXPECT_GT(pitches[i], pitches[i - 1]);
    }
    // A fuse of no length has no fraction: the pitch stays 1 + the rise, no NaN.
    SBombWorld z;
    z.m_Cpnt.m_fFuseDuration = 0.0f;
    z.Ready();
    z.Frame();
    z.m_Bomb.StartTimer();
    z.Frame();
    EXPECT_FALSE(std::isnan(z.m_aSound[P::eSoundBurning].GetPitch()));
}

TEST(CKHkPushBomb, ExplodesThenPopsUpAtItsPlaceSquashed)
{
    SBombWorld w;
    w.Ready();
    w.Frame();
    w.m_Bomb.m_vPos = CVector3(2.0f, 0.0f, 3.0f);  // it had rolled away
    w.m_Bomb.StartTimer();
    w.RunWhile(P::eStateWaiting);
    ASSERT_EQ(w.m_Bomb.GetState(), P::eStateExplode);
    EXPECT_EQ(w.m_Outlet.Count("explode 1 248 2 0.5 3"), 1);
    // A delay of 1 s is ten frames of 0.1 s, but adding 0.1 in floats may need one frame more to
    // pass the limit. 10.5 with a margin of 0.6 accepts 10 or 11 and nothing else.
    EXPECT_NEAR(float(w.RunWhile(P::eStateExplode)), 10.5f, 0.6f) << "the 1 s delay";
    EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
    EXPECT_FALSE(w.m_Node.IsHidden());
    EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagReappearing);
    ASSERT_FALSE(w.Played().empty());
    EXPECT_EQ(w.Played().back(), "play b4");
    EXPECT_EQ(w.m_Bomb.m_vPos, CVector3(0.0f, 0.0f, 0.0f)) << "back where it first lay";
    // Half-way through the 0.5 s pop the curve is at 1.4: x and z squashed to 0.6.
    w.Frame();
    w.Frame();
    // The expected scale is taken at the bomb's own pop time, so the check holds at whatever point
    // of the curve two frames have reached.
    float const s = w.m_Cpnt.GetPopScaleValueY(w.m_Bomb.m_fPopTime);
    LwMatrix const& m = w.m_Node.LocalMatrix();
    // The scale is measured as the length of each axis of the matrix, which a rotation of the bomb
    // does not change. Height gets s and the two flat axes get 2 - s, so a curve value of 1 gives
    // the bomb its plain shape.
    EXPECT_NEAR(std::hypot(m.up.x, m.up.y, m.up.z), s, 1e-4f);
    EXPECT_NEAR(std::hypot(m.right.x, m.right.y, m.right.z), 2.0f - s, 1e-4f);
    EXPECT_NEAR(std::hypot(m.at.x, m.at.y, m.at.z), 2.0f - s, 1e-4f);
    EXPECT_GT(s, 1.0f);
    // The state stays waiting during the pop, so the end of the pop cannot stop this run; the cap
    // of 6 frames does. Two of the five frames of the 0.5 s pop have passed, so 6 more are enough
    // to clear the flag.
    w.RunWhile(P::eStateWaiting, 6);
    EXPECT_FALSE(w.m_Bomb.m_u32Flags & P::eFlagReappearing);
}

TEST(CKHkPushBomb, PopCurveTable)
{
    SMecaPopPoint const aTwo[2] = {{0.0f, 0.0f}, {1.0f, 2.0f}};
    SMecaPopPoint const aOne[1] = {{0.3f, 0.7f}};
    struct SCase
    {
        SMecaPopPoint const* m_pPoints;
        uint32_t m_u32Count;
        float m_fTime;
        float m_fScale;
    };
    // The duration is 0.5 s and the points run over the fraction of it. At 0.25 s the fraction is
    // 0.5, half-way between scales 0 and 2, which gives 1. At the end, past it, before 0 or with
    // no points the answer is 0; a single point gives its own scale at 0.1 s although it lies at
    // fraction 0.3.
    for (SCase const& c : {SCase{aTwo, 2, 0.25f, 1.0f}, SCase{aTwo, 2, 0.5f, 0.0f}, SCase{aTwo, 2, 0.6f, 0.0f},
                           SCase{aOne, 1, 0.1f, 0.7f}, SCase{aOne, 0, 0.1f, 0.0f}, SCase{aTwo, 2, -0.1f, 0.0f}})
    {
        EXPECT_EQ(KMecaPopScale(c.m_pPoints, c.m_u32Count, 0.5f, c.m_fTime), c.m_fScale)
            << c.m_u32Count << " " << c.m_fTime;
    }
}

TEST(CKHkPushBomb, ALevelStateOfGoneKeepsItHidden)
{
    SBombWorld w;
    w.Ready();
    SApplyGameState const gone{P::c_u32GameStatePresent, 1};
    EXPECT_EQ(w.m_Bomb.SetGameState(&gone), 1);
    w.m_Bomb.Restart();
    // 255 stands for no state at all. The value 1 in the level state means gone and 0 means back,
    // so the restart must leave the bomb hidden instead of waiting.
    EXPECT_EQ(w.m_Bomb.GetState(), 255);
    EXPECT_TRUE(w.m_Node.IsHidden());
    for (int i = 0; i < 3; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Bomb.GetState(), 255) << "deactivated: no state is entered";
    // Gone while burning: it explodes and does not come back.
    SBombWorld b;
    b.Ready();
    b.Frame();
    b.m_Bomb.StartTimer();
    b.RunWhile(P::eStateWaiting);
    SApplyGameState const goneToo{P::c_u32GameStatePresent, 1};
    // The bomb is already exploding here. With the present flag cleared, the end of the respawn
    // delay leads to 255 and a deactivated bomb, where it would otherwise lead back to waiting and
    // the pop.
    b.m_Bomb.m_u32Flags &= ~uint32_t(P::eFlagPresent);
    (void)goneToo;
    b.RunWhile(P::eStateExplode);
    EXPECT_EQ(b.m_Bomb.GetState(), 255);
    EXPECT_TRUE(b.m_Node.IsHidden());
    EXPECT_FALSE(b.m_Bomb.IsActivated());
    SApplyGameState const back{P::c_u32GameStatePresent, 0};
    EXPECT_EQ(b.m_Bomb.SetGameState(&back), 1);
    EXPECT_TRUE(b.m_Bomb.IsActivated());
    // An id the bomb does not know is answered with 0, a known one with 1, so the caller can tell
    // whether the state was taken.
    SApplyGameState const other{240, 0};
    EXPECT_EQ(b.m_Bomb.SetGameState(&other), 0);
}

TEST(CKHkPushBomb, HitAnswer)
{
    SBombWorld w;
    w.Ready();
    w.m_Bomb.m_vPos = CVector3(1.0f, 2.0f, 3.0f);
    CKBoundingSphere volume;
    // The casts give both entries one type, without which the braced list would not compile. The
    // hit values are the same with or without a volume, but the hit position is filled in only
    // when there is one; without it the position keeps its default.
    for (IKBoundingVolume* pVolume : {static_cast<IKBoundingVolume*>(nullptr), static_cast<IKBoundingVolume*>(&volume)})
    {
        SHeroHitProperties hit;
        hit.m_pVolume = pVolume;
        ASSERT_EQ(w.m_Bomb.MessageProc(P::c_usHeroHit, &hit), 0u);
        EXPECT_EQ(hit.m_afValues[0], 12.0f);
        EXPECT_EQ(hit.m_afValues[1], 6.0f);
        EXPECT_EQ(hit.m_afValues[2], 30.0f);
        EXPECT_EQ(hit.m_u8Byte0, 1);
        EXPECT_EQ(hit.m_vHitPosition, pVolume ? CVector3(1.0f, 2.0f, 3.0f) : CVector3());
    }
    // MessageProc answers 0 for a message it handles and 1 for one it does not know. The data is
    // null here, so an unknown id must be turned away before the data is read.
    EXPECT_EQ(w.m_Bomb.MessageProc(0x999, nullptr), 1u);
}

TEST(CKHkPushBomb, TheCollidingVolumeIsTheOtherOfThePair)
{
    CKBoundingSphere mine, other;
    // The bomb may stand on either side of a pair, so both orders are tried and must give the
    // other volume. No pair gives no volume.
    kmeca::CTestPair const first(&mine, &other), second(&other, &mine);
    EXPECT_EQ(P::GetCollidingBV(&mine, &first), &other);
    EXPECT_EQ(P::GetCollidingBV(&mine, &second), &other);
    EXPECT_EQ(P::GetCollidingBV(&mine, nullptr), nullptr);
}

TEST(CKHkPushBomb, MotionEdgeCases)
{
    struct SCase
    {
        char const* m_szName;
        // Each case is a void function given a fresh, ready world. A failing ASSERT inside it
        // returns from that function alone, so the cases after it still run.
        std::function<void(SBombWorld&)> m_Run;
    };
    std::vector<SCase> const cases = {
        {"over an edge it falls, lands hurt with its sound and lights",
         [](SBombWorld& w) {
             // The upper ground ends at this z. The cap of 40 frames gives the pushed bomb 4 s to
             // get there, and a count below 40 shows that it left the pushed state by itself.
             w.m_Outlet.m_fLedgeZ = 1.0f;
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true);
             int i = w.RunWhile(P::eStatePushed, 40);
             ASSERT_LT(i, 40);
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting) << "a falling bomb is let go";
             bool bFell = false;
             // The loop stops at the frame that lights the fuse, which is the landing, or after 2
             // s. bFell records that the bomb really passed through the falling flag, since the
             // loop ends with that flag cleared again.
             for (int k = 0; k < 20 && !(w.m_Bomb.m_u32Flags & P::eFlagBurning); ++k)
             {
                 bFell = bFell || (w.m_Bomb.m_u32Flags & P::eFlagFalling);
                 if (w.m_Bomb.m_u32Flags & P::eFlagFalling)
                 {
                     EXPECT_EQ(w.m_Bomb.ExtGetGroundIfOnGround(), nullptr);
                 }
                 w.Frame();
             }
             EXPECT_TRUE(bFell);
             EXPECT_FALSE(w.m_Bomb.m_u32Flags & P::eFlagFalling);
             EXPECT_NEAR(w.m_Bomb.m_vPos.y, -1.5f, 1e-4f);
             EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagBurning);
             std::vector<std::string> const played = w.Played();
             EXPECT_NE(std::find(played.begin(), played.end(), "play b5"), played.end());
         }},
        {"pushed into a wall it is pushed out and lit",
         [](SBombWorld& w) {
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true);
             w.Frame();
             w.Frame();
             // With answer 2 the world gives back a correction, which is added to the place in the
             // same frame. The push runs along z, so a change in x can come from the correction
             // alone. The fuse is checked one frame later.
             w.m_Outlet.m_iSlide = 2;
             w.m_Outlet.m_vCorrection = CVector3(0.25f, 0.0f, 0.0f);
             float const fX = w.m_Bomb.m_vPos.x;
             w.Frame();
             EXPECT_NEAR(w.m_Bomb.m_vPos.x, fX + 0.25f, 1e-5f);
             w.Frame();
             EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagBurning);
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStatePushed) << "still pushed";
         }},
        {"a bomb that starts to fall near an edge is pushed out only past the damped reach",
         [](SBombWorld& w) {
             w.Frame();
             w.m_Cpnt.m_fEdgeDamping = 1.0f;
             w.m_Outlet.m_fLedgeZ = -1.0f;  // the ground drops away under it
             w.m_Outlet.m_iSlide = 2;
             w.m_Outlet.m_vCorrection = CVector3(2.0f * w.m_Cpnt.m_fRadius, 0.0f, 0.0f);
             w.m_Outlet.m_fGap = 0.5f;
             float const fX = w.m_Bomb.m_vPos.x;
             w.Frame();
             ASSERT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagFalling);
             // reach m = (1 - 0.5^2) r; the push-out of 2r is cut by it.
             float const m = 0.75f * w.m_Cpnt.m_fRadius;
             EXPECT_NEAR(w.m_Bomb.m_vPos.x, fX + 2.0f * w.m_Cpnt.m_fRadius - m, 1e-5f);
             EXPECT_FALSE(w.m_Bomb.m_u32Flags & P::eFlagHurt) << "falling: not lit by the edge";
         }},
        {"a blocked free slide explodes it",
         [](SBombWorld& w) {
             w.Frame();
             // Answer 1 stands for a blocked slide. Nobody holds the bomb here, and it explodes in
             // that same frame, without waiting for a fuse.
             w.m_Outlet.m_iSlide = 1;
             w.Frame();
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStateExplode);
         }},
        {"the stick let go: the speed decays and the pusher idles",
         [](SBombWorld& w) {
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true);
             // One second of pushing brings the speed above 1, so that the first frame of braking,
             // which takes 6 * 0.1 = 0.6, does not already reach zero and hide the rate.
             for (int i = 0; i < 10; ++i)
             {
                 w.Frame();
             }
             float const fSpeed = w.m_Bomb.m_fSpeed;
             ASSERT_GT(fSpeed, 1.0f);
             w.m_Hero.SetPad(CVector3(), false);
             w.Frame();
             EXPECT_NEAR(w.m_Bomb.m_fSpeed, std::max(0.0f, fSpeed - 0.6f), 1e-4f) << "6 a second";
             w.RunWhile(P::eStatePushed, 10);
             EXPECT_EQ(w.m_Bomb.m_fSpeed, 0.0f);
             EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagIdleAnim);
             // While the change of clip is still blending, the idle clip is the next animation;
             // once that is done it is the current one. Either counts.
             EXPECT_EQ(w.m_HeroNode.m_pNextAnimation ? w.m_HeroNode.m_pNextAnimation : w.m_HeroNode.m_pCurrentAnimation,
                       &w.m_aAnims[P::eAnimIdle]);
             // Idling, the clip runs on: each frame adds its step to the animation time.
             for (int i = 0; i < 3; ++i)
             {
                 float const fTime = w.m_HeroNode.m_fTime;
                 w.Frame();
                 EXPECT_NEAR(w.m_HeroNode.m_fTime, fTime + 0.1f, 1e-5f) << i;
             }
         }},
        {"pulled back past the limit it is let go",
         [](SBombWorld& w) {
             w.Take();
             w.Frame();
             w.Frame();
             w.Frame();
             w.m_Hero.SetPad(CVector3(0.0f, 0.0f, -1.0f), true);
             w.Frame();
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
             EXPECT_EQ(w.m_Hero.ExtGetExternController(), nullptr);
         }},
        {"a jump lets it go and jumps",
         [](SBombWorld& w) {
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true, true);
             w.Frame();
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
         }},
        {"an action lets it go",
         [](SBombWorld& w) {
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true, false, true);
             w.Frame();
             EXPECT_EQ(w.m_Bomb.GetState(), P::eStateWaiting);
         }},
        {"still and sliding off slide ground without friction or time, it stays where it is",
         [](SBombWorld& w) {
             // Friction 0 with a step of 0.1 s, then friction 2 with a step of 0 s: both make the
             // loss of speed zero while the bomb stands still. A division of zero by zero would
             // give NaN, and NaN is not equal to itself, so the exact comparison of the speed
             // catches it.
             for (float fFriction : {0.0f, 2.0f})
             {
                 w.m_Cpnt.m_fFriction = fFriction;
                 w.m_Bomb.m_u32Flags |= P::eFlagSliding;
                 w.m_Bomb.m_fSpeed = 0.0f;
                 w.m_Bomb.m_vVelocity = CVector3();
                 CVector3 const vAt = w.m_Bomb.m_vPos;
                 w.Frame(fFriction == 0.0f ? 0.1f : 0.0f);
                 EXPECT_EQ(w.m_Bomb.m_vPos, vAt) << fFriction;
                 EXPECT_EQ(w.m_Bomb.m_fSpeed, 0.0f) << fFriction;
             }
         }},
        {"on slide ground it escapes after the slide time and slides downhill",
         [](SBombWorld& w) {
             w.m_Outlet.m_fSlideZ = 0.5f;
             w.Take();
             w.m_Hero.SetPad(c_vBombForward, true);
             // The bomb has to reach the slide ground and then stay on it for the slide time
             // before it breaks away, so the cap is a generous 60 frames, or 6 s.
             int i = w.RunWhile(P::eStatePushed, 60);
             ASSERT_LT(i, 60);
             EXPECT_TRUE(w.m_Bomb.m_u32Flags & P::eFlagSliding);
             float const fZ = w.m_Bomb.m_vPos.z;
             // The stick is let go so that further movement in z cannot come from a push.
             w.m_Hero.SetPad(CVector3(), false);
             w.Frame();
             w.Frame();
             EXPECT_GT(w.m_Bomb.m_vPos.z, fZ) << "downhill: the slope falls towards +z";
         }},
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        SBombWorld w;
        w.Ready();
        c.m_Run(w);
    }
}

TEST(CKHkPushBomb, ArrowTurnsTheShorterWayAcrossTheSeam)
{
    struct SCase
    {
        float m_fFrom, m_fTo, m_fStep, m_fExpected;
    };
    // From 0.1 to 6.2 the direct way is 6.1 but across the seam only about 0.18, so the arrow
    // steps down to 0.05. From 6.25 to 0.1 the gap is about 0.13, less than the step of 0.2, so it
    // lands on the target instead of passing it.
    for (SCase const& c : {SCase{0.1f, 6.2f, 0.05f, 0.05f}, SCase{6.2f, 0.1f, 0.05f, 6.25f},
                           SCase{6.25f, 0.1f, 0.2f, 0.1f}, SCase{0.1f, 0.05f, 0.2f, 0.05f},
                           SCase{1.0f, 3.0f, 0.5f, 1.5f}})
    {
        EXPECT_NEAR(P::TurnArrow(c.m_fFrom, c.m_fTo, c.m_fStep), c.m_fExpected, 1e-5f) << c.m_fFrom << " " << c.m_fTo;
    }
    // 0.02 - 0.05 is -0.03, and adding 2pi gives 6.2531853.
    EXPECT_NEAR(P::TurnArrow(0.02f, 6.2f, 0.05f), 6.2531853f, 1e-5f) << "wrapped into [0, 2pi)";
}

TEST(CKHkPushBomb, AnimationBlendAndItsEmptyTops)
{
    struct SCase
    {
        float m_fSpeed, m_fMax, m_fTurn, m_fMaxTurn, m_fWeight, m_fRate;
    };
    // Speed and turn each count as a fraction of their top, the turn without its sign. The weight
    // is the speed's share of the sum and the rate the larger of the two: 1.5 of 3 and 3 of 3 give
    // 0.5 / 1.5 = 1/3 and a rate of 1. A top of zero makes its fraction 0, and with both at 0 the
    // weight is 1 and the rate 0.
    for (SCase const& c : {SCase{3, 3, 0, 3, 1, 1}, SCase{0, 3, -1.5f, 3, 0, 0.5f}, SCase{1.5f, 3, 3, 3, 1.0f / 3, 1},
                           SCase{3, 3, 1, 4, 0.8f, 1}, SCase{2, 0, 1, 0, 1, 0}, SCase{2, 0, 1, 2, 0, 0.5f}})
    {
        // No expected result is negative, so an output the function failed to write would show up.
        float fWeight = -1.0f;
        float fRate = -1.0f;
        P::AnimBlend(c.m_fSpeed, c.m_fMax, c.m_fTurn, c.m_fMaxTurn, fWeight, fRate);
        EXPECT_NEAR(fWeight, c.m_fWeight, 1e-5f) << c.m_fSpeed << " " << c.m_fTurn;
        EXPECT_NEAR(fRate, c.m_fRate, 1e-5f) << c.m_fSpeed << " " << c.m_fTurn;
    }
}

TEST(CKHkPushBomb, OfferedOnlyToALeaderFacingItWithTheStickPushed)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vAt;
        CVector3 m_vFacing;
        CVector3 m_vStick;
        int m_iOffers;
    };
    // The first row meets every condition and each later row breaks just one of them, so a wrong
    // offer points to the condition that was missed. The reach ends somewhere between 0.9 and 1.1.
    for (SCase const& c : {SCase{"near, facing, stick", {0, 0, -0.9f}, {0, 0, 1}, {0, 0, 1}, 1},
                           SCase{"beyond the reach", {0, 0, -1.1f}, {0, 0, 1}, {0, 0, 1}, 0},
                           SCase{"facing away", {0, 0, -0.9f}, {0, 0, -1}, {0, 0, 1}, 0},
                           SCase{"stick at rest", {0, 0, -0.9f}, {0, 0, 1}, {0, 0, 0}, 0}})
    {
        SBombWorld w;
        w.Ready();
        w.m_Hero.Put(c.m_vAt);
        w.m_Hero.m_vDirection = c.m_vFacing;
        w.m_Hero.SetPad(c.m_vStick, true);
        w.Frame();
        EXPECT_EQ(w.m_Hero.m_iOffers, c.m_iOffers) << c.m_szName;
    }
    // A hero past the push data's entries.
    SBombWorld w;
    // With a count of 0 the hero has no entry in the push data, so the bomb must not be offered
    // and the missing entry must not be read.
    w.m_Push.m_ucCount = 0;
    w.Ready();
    w.m_Hero.SetPad(c_vBombForward, true);
    w.Frame();
    EXPECT_EQ(w.m_Hero.m_iOffers, 0);
}

TEST(CKHkPushBomb, RecordsAndTheirFailures)
{
    SBombWorld w;
    EXPECT_EQ(w.m_Cpnt.m_uPopPointCount, 3u);
    EXPECT_EQ(w.m_Cpnt.m_fMaxSlideTime, 0.5f);
    EXPECT_EQ(w.m_Cpnt.m_fFacingCos, 0.5f);
    // A later record's count without its points keeps the loaded curve.
    CKTestMemFile game;
    kbomb::SBombCpntData later = w.m_C;
    later.m_i64PopCount = 7;
    kbomb::WriteBombCpnt(&game, later, eSerializationGame);
    CKTestMemFile gameIn(game.m_Bytes);
    EXPECT_EQ(w.m_Cpnt.Load(&gameIn, eSerializationGame), 1);
    EXPECT_EQ(w.m_Cpnt.m_uPopPointCount, 3u);
    // The reader must end exactly at the end of the record. Had it looked for the seven points, it
    // would have gone wrong here.
    EXPECT_EQ(gameIn.m_uPosition, game.m_Bytes.size());
    // Pop counts 0 and 1 load; one past the bytes fails.
    for (int64_t i64Count : {0ll, 1ll, 0xFFFFFFFFll})
    {
        kbomb::SBombCpntData d;
        d.m_i64PopCount = i64Count;
        // At most one point is written. Counts 0 and 1 therefore match their bytes, while
        // 0xFFFFFFFF promises far more than there are; that load must fail and leave the count at
        // 0.
        d.m_Pop.resize(size_t(std::min<int64_t>(i64Count, 1)));
        CKTestMemFile out;
        kbomb::WriteBombCpnt(&out, d);
        CKTestMemFile in(out.m_Bytes);
        CKPushBombCpnt c;
        EXPECT_EQ(c.Load(&in, eSerializationLevel), i64Count < 2 ? 1 : 0) << i64Count;
        EXPECT_EQ(c.m_uPopPointCount, i64Count < 2 ? uint32_t(i64Count) : 0u) << i64Count;
    }
    CKTestMemFile cpnt;
    kbomb::WriteBombCpnt(&cpnt, w.m_C);
    // The record is cut at every length short of the full one. Each cut must make the load fail
    // and leave no pop curve behind, whichever field it falls in.
    for (size_t u = 0; u < cpnt.m_Bytes.size(); ++u)
    {
        CKPushBombCpnt c;
        CKTestMemFile in(std::vector<uint8_t>(cpnt.m_Bytes.begin(), cpnt.m_Bytes.begin() + std::ptrdiff_t(u)));
        EXPECT_EQ(c.Load(&in, eSerializationLevel), 0) << u;
        EXPECT_EQ(c.m_aPopOscillationY, nullptr) << u;
    }
    CKTestMemFile bomb;
    kbomb::WriteBomb(&bomb, w.m_D);
    for (size_t u = 0; u < bomb.m_Bytes.size(); ++u)
    {
        CKHkPushBomb b;
        CKTestMemFile in(std::vector<uint8_t>(bomb.m_Bytes.begin(), bomb.m_Bytes.begin() + std::ptrdiff_t(u)));
        EXPECT_EQ(b.Load(&in, eSerializationLevel), 0) << u;
    }
    // A reference of another kind.
    w.m_D.m_apRefs[3] = &w.m_Push;
    EXPECT_EQ(w.Load(), 0);
    w.m_D.m_apRefs[3] = &w.m_Cpnt;
    ASSERT_EQ(w.Load(), 1);
    CKTestMemFile saved;
    EXPECT_EQ(w.m_Bomb.Save(&saved, eSerializationLevel), 1);
    CKTestMemFile probe;
    kmeca::CTestMeca meca;
    meca.Save(&probe, eSerializationLevel);
    // The bomb saves the same bytes as the plain test meca, so it adds nothing of its own to the
    // stream.
    EXPECT_EQ(saved.m_Bytes, probe.m_Bytes);
    // Starting from 9, which is no valid answer, shows that the call writes the count even when it
    // returns no object.
    unsigned uCount = 9;
    IKSerializable* const apObjects[4] = {nullptr, &w.m_Sounds, &w.m_Node, nullptr};
    for (unsigned uType : {0u, 1u, 2u, 3u})
    {
        EXPECT_EQ(w.m_Bomb.KUGetSectorizableObjects(uType, uCount), apObjects[uType]) << uType;
        EXPECT_EQ(uCount, uType == 1 || uType == 2 ? 1u : 0u) << uType;
    }
}

// Each field of both records takes its own value, so that two fields read
// in each other's place fail here; a value that is not finite is refused.
TEST(CKHkPushBomb, EachStoredFieldLandsInItsOwnMemberAndNoneIsNotFinite)
{
    kbomb::SBombCpntData d;
    kmeca::FillCountingUp(d.m_afValues, 0.25f);
    d.m_fArrowTurnSpeed = 40.0f;
    CParticlesNodeFx aFx[3];
    for (int i = 0; i < 3; ++i)
    {
        d.m_apFx[i] = &aFx[i];
    }
    CKTestMemFile out;
    kbomb::WriteBombCpnt(&out, d);
    CKTestMemFile in(out.m_Bytes);
    CKPushBombCpnt c;
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    // The members stand in the order in which their values are stored. A new stored value needs
    // its member at the same place in this list; one left out at the end would read as 0.
    float const afRead[CKPushBombCpnt::c_uValueCount] = {
        c.m_fFacingCos,      c.m_fPullBackLimit,   c.m_fAnimSpeed,    c.m_fRadius,         c.m_fObstacleHalfWidth,
        c.m_fAwakeDistance,  c.m_fMaxSpeed,        c.m_fAcceleration, c.m_fDeceleration,   c.m_fMaxTurnSpeed,
        c.m_fTurnAcceleration, c.m_fUpRotationSpeed, c.m_fMoveFxMinSpeed, c.m_fWickPitchRise, c.m_fFuseDuration,
        c.m_fRespawnDelay,   c.m_fTakeDelay,       c.m_fEdgeDamping,  c.m_fGravity,        c.m_fFriction,
        c.m_fPopDuration,    c.m_fWickHeight,      c.m_fMaxSlideTime};
    kmeca::ExpectCountingUp(afRead, CKPushBombCpnt::c_uValueCount, 0.25f, "float");
    EXPECT_EQ(c.m_fArrowTurnSpeed, 40.0f);
    ASSERT_EQ(c.m_uPopPointCount, 3u);
    EXPECT_EQ(c.GetPopOscillationY()[1].m_fTime, 0.5f);
    EXPECT_EQ(c.GetPopOscillationY()[1].m_fScale, 1.4f);
    EXPECT_EQ(c.m_pMoveFx, &aFx[0]);
    EXPECT_EQ(c.m_pWickFx, &aFx[1]);
    EXPECT_EQ(c.m_pRespawnFx, &aFx[2]);
    c.Destroy();
    CKMecaCpnt spark;  // declared first: they outlive the bomb that points at them
    CKBoundingSphere volume;
    SBombWorld w;
    // These two slots get objects of their own, so a reference read into a neighbour's place shows
    // up in the comparison below.
    w.m_D.m_apRefs[1] = &spark;
    w.m_D.m_apRefs[4] = &volume;
    ASSERT_EQ(w.Load(), 1);
    IKSerializable const* const apRead[6] = {w.m_Bomb.m_pWickHotSpot,    w.m_Bomb.m_pActivationFx,
                                             w.m_Bomb.m_pPushCpnt,       w.m_Bomb.m_pBombCpnt,
                                             w.m_Bomb.m_pBoundingVolume, w.m_Bomb.m_pSounds};
    kmeca::ExpectSameReferences(apRead, w.m_D.m_apRefs, 6, "reference");
    // A fuse that is not a number would burn for ever; a pop point, scale the bomb to nothing drawable.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // The rounds below the value count put NaN into one stored value each. The next makes the
    // arrow speed infinite and the last spoils the scale of a pop point, and each must be refused
    // with no curve kept.
    for (unsigned u = 0; u <= CKPushBombCpnt::c_uValueCount + 1; ++u)
    {
        kbomb::SBombCpntData bad;
        if (u < CKPushBombCpnt::c_uValueCount)
        {
            bad.m_afValues[u] = fNaN;
        }
        else if (u == CKPushBombCpnt::c_uValueCount)
        {
            bad.m_fArrowTurnSpeed = std::numeric_limits<float>::infinity();
        }
        else
        {
            bad.m_Pop[1].m_fScale = fNaN;
        }
        CKTestMemFile badOut;
        kbomb::WriteBombCpnt(&badOut, bad);
        CKTestMemFile badIn(badOut.m_Bytes);
        CKPushBombCpnt refused;
        EXPECT_EQ(refused.Load(&badIn, eSerializationLevel), 0) << u;
        EXPECT_EQ(refused.m_aPopOscillationY, nullptr) << u;
    }
}
}  // namespace
