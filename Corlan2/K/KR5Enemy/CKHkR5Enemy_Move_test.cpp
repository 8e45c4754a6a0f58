// The enemy's moves: the jump onto the hero, the flight to a hero, the
// thrown flights, the ejection, the fall into a pit and the way home, with
// the divisors from data and clips that would otherwise give NaN positions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using kr5enemy::SStateWorld;
using E = CKHkR5Enemy;


// Calls the enemy's move functions directly, one call a frame, instead of running whole states,
// and checks the position, motion, flags and return value they leave. Each case builds a fresh
// SStateWorld, whose clock steps 0.1 s unless the test steps it itself, and sets by hand the
// fields a state would have set on entry. Expected numbers come from the case's own distances,
// speeds and clip lengths. Cases with a zero distance, speed or duration look for finite
// positions. Objects that the enemy or a target points to are unhooked before they go out of
// scope.
TEST(CKHkR5EnemyMoves, AJumpNeedsAMetreBeyondTheStopAndAClipOfNoLengthLandsAtOnce)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    struct SCase
    {
        float m_fHero;     // the leader on +Z
        float m_fStop;
        float m_fDuration;  // of the strike
        bool m_bMade;
    };
    // The jump covers the distance to the hero less the stop distance, and needs more than a metre
    // of it: 2.5 - 2.0 = 0.5 is refused, 3.1 - 2.0 = 1.1 is accepted. The last case has a strike
    // of no length, which would be the divisor of the flight speed.
    SCase const aCases[] = {{2.5f, 2.0f, 1.0f, false}, {3.1f, 2.0f, 1.0f, true}, {6.0f, 2.0f, 1.0f, true},
                            {6.0f, 2.0f, 0.0f, true}};
    for (SCase const& k : aCases)
    {
        SStateWorld w(k.m_fDuration);
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_fJumpStopDistance = k.m_fStop;
        w.SpawnInMove({0, 0, 0});
        w.m_Leader.Place({0, 0, k.m_fHero});
        // Entering the attack state does the same: a flight speed of 0 means that the jump is
        // still to be planned, so the first call works out the end point and the speed.
        w.m_Enemy.m_fFlightSpeed = 0.0f;
        bool const bMade = w.m_Enemy.JumpAttackMove(&w.m_Clock);
        EXPECT_EQ(bMade, k.m_bMade) << k.m_fHero;
        if (!bMade)
        {
            continue;
        }
        EXPECT_NEAR(w.m_Enemy.m_v3FlightEnd.z, k.m_fHero - k.m_fStop, 1e-3f);
        EXPECT_NEAR(w.m_Enemy.m_fYaw, 0.0f, 1e-4f) << "facing the hero";
        if (k.m_fDuration > 0.0f)
        {
            // The speed spreads the path over the strike: from 0 to 6 - 2 = 4 m in 1 s gives 4
            // m/s, so the first 0.1 s frame ends at 0.4 m.
            EXPECT_NEAR(w.m_Enemy.m_fFlightSpeed, (k.m_fHero - k.m_fStop) / k.m_fDuration, 1e-3f);
            EXPECT_NEAR(w.m_Enemy.m_vPosition.z, w.m_Enemy.m_fFlightSpeed * 0.1f, 1e-3f) << "one frame on";
            // Thirty more frames make 3 s, well past the 1 s strike, so the check below also shows
            // that the enemy stops on the end point and does not overshoot it.
            for (int i = 0; i < 30; ++i)
            {
                w.m_Enemy.JumpAttackMove(&w.m_Clock);
            }
        }
        // For the clip of no length the loop was skipped, so the single call above must already
        // have put the enemy on the end point.
        EXPECT_NEAR(w.m_Enemy.m_vPosition.z, k.m_fHero - k.m_fStop, 1e-3f) << "on the end point";
        EXPECT_TRUE(std::isfinite(w.m_Enemy.m_vPosition.x));
    }
}

TEST(CKHkR5EnemyMoves, AFlightToAHeroLastsAtLeastASecondWithItsApexAtFourTenths)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    struct SCase
    {
        float m_fHero;
        float m_fSpeed;  // throw flight speed
        float m_fT;      // the flight's length
    };
    // T = (e + |end - S|) / speed with e = 1, at least 1; a speed of 0 gives 1.
    SCase const aCases[] = {{1.0f, 10.0f, 1.0f}, {8.0f, 3.0f, (1.0f + 9.0f) / 3.0f}, {8.0f, 0.0f, 1.0f},
                            {8.0f, -2.0f, 1.0f}};
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_fThrowOvershoot = 1.0f;
        w.m_Cpnt.m_fThrowArcHeight = 2.0f;
        w.m_Cpnt.m_fThrowFlightSpeed = k.m_fSpeed;
        kr5enemy::CStateLeader hero;
        hero.Place({0, 0, k.m_fHero});
        w.SpawnInMove({0, 0, 0});
        w.m_Enemy.m_vPosition = {0, 0, 0};
        // The hero is handed over before the state is forced, so that the flight has its target
        // when the state begins.
        w.m_Enemy.ExtThrownEnemy(&hero);
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateThrownToHero);
        // A step finer than the default 0.1 s, because the times below are checked to within two
        // frames, here 0.04 s.
        float const dt = 0.02f;
        float fTop = -1.0f, fTopTime = 0.0f, t = 0.0f;
        bool bLanded = false;
        // 500 steps of 0.02 s are 10 s, three times the longest flight of 3.33 s, so a flight that
        // never lands fails the assertion below instead of hanging the test.
        for (int i = 0; i < 500 && !bLanded; ++i)
        {
            w.m_Clock.Step(dt);
            // The move is called without the hook's own update, so the test keeps the previous
            // position up to date itself.
            w.m_Enemy.m_vPreviousPosition = w.m_Enemy.m_vPosition;
            bLanded = w.m_Enemy.FlyToHeroMove(&w.m_Clock);
            w.m_Node.UpdateSceneGraph(true);
            t += dt;
            // The landing frame is left out, so the top is taken from the flight itself and not
            // from where the ground puts the enemy.
            if (!bLanded && w.m_Enemy.m_vPosition.y > fTop)
            {
                fTop = w.m_Enemy.m_vPosition.y;
                fTopTime = t;
            }
        }
        ASSERT_TRUE(bLanded) << k.m_fHero;
        EXPECT_FALSE(w.m_Enemy.m_u32Flags & E::eFlagKilled) << k.m_fHero;
        EXPECT_NEAR(t, k.m_fT, 2.0f * dt) << k.m_fHero << " " << k.m_fSpeed;
        // The apex follows the real length of the flight: 0.4 s for a flight of 1 s and 1.33 s for
        // one of 3.33 s.
        EXPECT_NEAR(fTopTime, 0.4f * k.m_fT, 2.0f * dt) << k.m_fHero << " " << k.m_fSpeed;
        EXPECT_NEAR(fTop, 2.0f, 0.01f) << "the arc's height over the end";
        EXPECT_NEAR(w.m_Enemy.m_vPosition.z, k.m_fHero + 1.0f, 0.05f) << "landed beyond the hero";
        EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 0.0f, 0.01f);
    }
    {
        // A hero where the throw starts: the end stays the start, no NaN.
        SStateWorld w;
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_fThrowFlightSpeed = 5.0f;
        kr5enemy::CStateLeader hero;
        // Hero and enemy share the same spot, so the direction between them has no length and
        // normalising it would divide by zero.
        hero.Place({1, 0, 1});
        w.SpawnInMove({1, 0, 1});
        w.m_Enemy.m_vPosition = {1, 0, 1};
        w.m_Enemy.ExtThrownEnemy(&hero);
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateThrownToHero);
        w.m_Enemy.FlyToHeroMove(&w.m_Clock);
        EXPECT_TRUE(std::isfinite(w.m_Enemy.m_v3FlightEnd.x) && std::isfinite(w.m_Enemy.m_vPosition.y));
        EXPECT_NEAR(w.m_Enemy.m_v3FlightEnd.x, 1.0f, 1e-4f);
    }
}

TEST(CKHkR5EnemyMoves, TheEdgeCasesOfTheThrownFlightsTheEjectionAndThePit)
{
    kgl::CGraphicWorld graphic;
    {
        // A target enemy that dies on the way: straight on along the body, flat unless steep.
        for (bool bSteep : {false, true})
        {
            SStateWorld w;
            SStateWorld other;
            // The limit is compared with the upward part of the body's axis, sin 0.5 = 0.479. An
            // axis with y = 0.8 is steeper and keeps its slope, while one with y = 0.3 is laid
            // flat. Both test vectors have unit length.
            w.m_Cpnt.m_fFlatteningAngle = 0.5f;  // sin 0.479
            w.SpawnInMove({0, 1, 0});
            w.m_Enemy.m_pThrowTarget = &other.m_Enemy;
            other.m_Enemy.SetKilled(true);
            CVector3 const vUp = bSteep ? CVector3(0.0f, 0.8f, 0.6f) : CVector3(0.0f, 0.3f, 0.953939f);
            w.m_Enemy.OrientUpAlong(vUp, CVector3(0, -1, 0));
            EXPECT_FALSE(w.m_Enemy.FlyToTargetMove(&w.m_Clock));
            EXPECT_EQ(w.m_Enemy.m_pThrowTarget, nullptr) << "the dead target is dropped";
            CVector3 const d = w.m_Enemy.m_v3HitDir;
            if (bSteep)
            {
                EXPECT_NEAR(d.y, 0.8f, 1e-3f);
            }
            else
            {
                EXPECT_EQ(d.y, 0.0f);
                // Dropping y from (0, 0.3, 0.954) leaves a length of 0.954, so z must be scaled
                // back up to 1 for the flight to keep its full speed.
                EXPECT_NEAR(d.z, 1.0f, 1e-3f) << "renormalised on the ground plane";
            }
        }
    }
    {
        // The pit: 25 a second across, gravity 80 down.
        SStateWorld w;
        kr5enemy::CLoggedPit pit;
        CSGLeaf hole;
        hole.WorldMatrix().pos = LwV3d{10.0f, -5.0f, 0.0f};
        // The move aims at the leaf in reference 1, here 10 m along +X and 5 m down.
        pit.m_apRefs[1] = &hole;
        w.SpawnInMove({0, 0, 0});
        w.m_Enemy.m_pThrowTarget = &pit;
        w.m_Enemy.m_vMotion = CVector3(0, 25, 0);
        EXPECT_FALSE(w.m_Enemy.GoingInPitMove(&w.m_Clock));
        // One 0.1 s frame at 25 m/s goes 2.5 m across towards the hole.
        EXPECT_NEAR(w.m_Enemy.m_vPosition.x, 2.5f, 1e-4f);
        EXPECT_NEAR(w.m_Enemy.m_vMotion.y, 25.0f - 8.0f, 1e-4f);
        // Gravity is applied before the step: the speed falls from 25 to 17 and the height is 17 *
        // 0.1 = 1.7, where stepping first would give 2.5.
        EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 1.7f, 1e-4f);
        // The leaf is declared after the pit and so is destroyed first. The reference is cleared
        // so that the pit doesn't hold a dead leaf.
        pit.m_apRefs[1] = nullptr;
    }
    {
        // A thrown enemy aimed straight along z still arrives at an enemy target.
        SStateWorld w;
        kr5enemy::CLoggedTarget target;
        CSGLeaf board;
        // The target is 3 m straight ahead, with no difference in x or y. At 20 m/s a frame covers
        // 2 m, so the second frame passes it and five frames are ample.
        board.WorldMatrix().pos = LwV3d{0.0f, 1.0f, 3.0f};
        target.m_apRefs[1] = &board;
        w.m_Cpnt.m_fThrownSpeed = 20.0f;
        w.SpawnInMove({0, 1, 0});
        w.m_Enemy.m_vPosition = {0, 1, 0};
        w.m_Enemy.m_pThrowTarget = &target;
        bool bArrived = false;
        for (int i = 0; i < 5 && !bArrived; ++i)
        {
            w.m_Enemy.m_vPreviousPosition = w.m_Enemy.m_vPosition;
            bArrived = w.m_Enemy.FlyToTargetMove(&w.m_Clock);
        }
        EXPECT_TRUE(bArrived);
        target.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkR5EnemyMoves, AnUnseenEjectionEndsAtOnceAndASeenOneCrashesAtTheTop)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    {
        // The ejection: unseen, over at once; seen, it flies up and crashes at the top of its arc.
        SStateWorld w;
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_fEjectGravity = 10.0f;
        w.SpawnInMove({0, 1, 0});
        w.m_Enemy.m_vMotion = CVector3(1, 2, 0);
        // The node counts as seen when its last rendered frame equals the current one. Here 3
        // against 9 is unseen, and 9 against 9 further down is seen.
        g_ui16ThisRenderFrame = 9;
        w.m_Node.m_ui16LastRenderFrame = 3;
        CVector3 const vBefore = w.m_Enemy.m_vPosition;
        EXPECT_TRUE(w.m_Enemy.EjectMove(&w.m_Clock));
        EXPECT_EQ(kr5enemy::Vec(w.m_Enemy.m_vPosition), kr5enemy::Vec(vBefore)) << "an unseen enemy is not moved";
        w.m_Node.m_ui16LastRenderFrame = 9;
        int iFrames = 0;
        // The upward speed goes 2, 1, 0, -1. A speed of exactly 0 does not yet count as turning
        // down, so two calls return false and the third ends the flight.
        while (!w.m_Enemy.EjectMove(&w.m_Clock) && iFrames < 100)
        {
            ++iFrames;
        }
        EXPECT_EQ(iFrames, 2) << "0.2 s up at 2, less 1 a frame: the third frame turns down";
        EXPECT_LT(w.m_Enemy.m_vMotion.y, 0.0f);
        // The frame counter is a global, so it is put back for the tests that run after this one.
        g_ui16ThisRenderFrame = 0;
    }
}

TEST(CKHkR5EnemyMoves, CanReturnToPosFollowsTheGraphAndAReceptionOfNoLengthStays)
{
    kgl::CGraphicWorld graphic;
    kr5enemy::SWalledGraph graph;
    ASSERT_TRUE(graph.m_bReady);
    struct SCase
    {
        CVector3 m_vAt, m_vHome;
        bool m_bHome;
    };
    SCase const aCases[] = {
        {{1.5f, 0.5f, 1.5f}, {2.5f, 0.5f, 6.5f}, true},    // the same node
        {{1.5f, 0.5f, 1.5f}, {12.5f, 0.5f, 1.5f}, true},   // through the open transition
        {{12.5f, 0.5f, 6.5f}, {33.5f, 0.5f, 0.5f}, false},  // to the node apart
        {{33.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}, false},  // from it
        {{20.0f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}, false},  // off the graph
        {{1.5f, 0.5f, 1.5f}, {20.0f, 0.5f, 1.5f}, false},  // home off the graph
    };
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        w.m_Enemy.m_vPosition = k.m_vAt;
        // The squad place's target is the home that CanReturnToPos asks about, so it is set
        // directly and no squad is needed.
        w.m_Enemy.m_SquadPlace.m_vTarget = k.m_vHome;
        EXPECT_EQ(w.m_Enemy.CanReturnToPos(), k.m_bHome) << k.m_vAt.x << " -> " << k.m_vHome.x;
    }
    {
        SStateWorld w(0.0f);  // every clip of no length
        w.m_Enemy.m_vPosition = {1.5f, 0.5f, 1.5f};
        // Clip 15 is set up as the catch. With a length of 0, a slide shared out over the clip
        // would divide by zero.
        w.m_Enemy.SetNextAnimAndBlend(15, 0.0f);
        w.m_Enemy.ThrownReceptionMove(&w.m_Clock);
        EXPECT_EQ(kr5enemy::Vec(w.m_Enemy.m_vPosition), "(1.5000 0.5000 1.5000)") << "a catch of no length slides nowhere";
    }
}

TEST(CKHkR5EnemyMoves, ACatchUnderAGroundWhoseLevelIsAboveKills)
{
    kgl::CGraphicWorld graphic;
    // The level-above mark is a bit of the ground's property word (the one
    // level logic switches), not of its ground types.
    struct SCase
    {
        char const* m_szName;
        uint16_t m_u16Types, m_u16Properties;
        float m_fTop;
        bool m_bKilled;
    };
    // The enemy stands at y = 0.5, so a box top of 3.0 is above it and one of 0.2 is below. The
    // third case sets bit 0x2 in the ground types alone, which must not kill.
    SCase const aCases[] = {
        {"marked, level above", 0x1, 0x2, 3.0f, true},
        {"marked, level below", 0x1, 0x2, 0.2f, false},
        {"a ground type of the same bit", 0x3, 0x0, 3.0f, false},
        {"unmarked", 0x1, 0x0, 3.0f, false},
    };
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        CGround ground;
        ground.m_ui16Flags = k.m_u16Types;
        ground.m_ui16SecondFlags = k.m_u16Properties;
        ground.m_oBBox.m_vMin = CVector3(-5.0f, -1.0f, -5.0f);
        ground.m_oBBox.m_vMax = CVector3(5.0f, k.m_fTop, 5.0f);
        w.m_Enemy.m_vPosition = {1.0f, 0.5f, 1.0f};
        w.m_Enemy.m_GroundContact.m_pMesh = &ground;
        w.m_Enemy.SetNextAnimAndBlend(15, 0.0f);
        w.m_Enemy.ThrownReceptionMove(&w.m_Clock);
        EXPECT_EQ((w.m_Enemy.m_u32Flags & E::eFlagKilled) != 0, k.m_bKilled) << k.m_szName;
        // The ground is destroyed before the world, so the contact must let go of it first.
        w.m_Enemy.m_GroundContact.m_pMesh = nullptr;
    }
}
