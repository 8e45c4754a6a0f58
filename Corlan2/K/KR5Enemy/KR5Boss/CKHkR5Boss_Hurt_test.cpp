// The boss's turning points played frame by frame: hurt by a trap or a wall,
// lying where a hero may use it, getting up turned round, rampaging with a
// rider, struck on its weak point down to its death, and what it keeps once
// dead; with the sounds on a logging host and the heroes in the game
// manager's group.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

// Named apart: the tests of this library build as one unit.
namespace r5bosshurttest
{
using kr5boss::SBossFight;
using B = CKHkR5Boss;

std::vector<uint32_t> const c_HurtWords = {0x001};
std::vector<std::string> const c_HurtRows = {"000", "000", "000", "000"};

int RunWhile(SBossFight& a_rFight, uint8_t a_u8State, int a_iMax = 200)
{
    int i = 0;
    for (; i < a_iMax && a_rFight.m_Boss.m_u8State == a_u8State; ++i)
    {
        a_rFight.Frame();
    }
    return i;
}

int Played(SBossFight const& a_rFight, uint32_t a_u32Sound)
{
    std::string const s = "play s" + std::to_string(a_u32Sound);
    return int(std::count(a_rFight.m_Host.m_Log.begin(), a_rFight.m_Host.m_Log.end(), s));
}

// The clips a rampaging boss plays while it keeps its rider: L and R the
// shakes, x any other (the throw).
std::string Shakes(SBossFight& a_rFight)
{
    std::string s;
    for (int i = 0; i < 40 && a_rFight.m_Boss.m_u8State == B::eHeroLinked; ++i)
    {
        CAnimation const* pBefore = a_rFight.m_Node.m_pNextAnimation;
        a_rFight.Frame();
        CAnimation const* pNow = a_rFight.m_Node.m_pNextAnimation;
        if (pNow != pBefore)
        {
            s += pNow == a_rFight.m_apAnims[B::eAnimRiderShakeLeft]    ? "L"
                 : pNow == a_rFight.m_apAnims[B::eAnimRiderShakeRight] ? "R"
                                                                       : "x";
        }
    }
    return s;
}

// Two pads whose input world's yellow pages are the boss's while it lives.
struct SPads
{
    explicit SPads(SBossFight& a_rFight)
    {
        kil::SRecordSpec spec = kil::StandardRecord();
        spec.m_u8Pads = 2;
        m_Input.Load(spec);
        m_Input.m_Input.PostLoad(eSerializationGame);
        m_Input.m_World.m_pPages->SetSoundModule(&a_rFight.m_SoundModule);
    }
    ~SPads() { m_Input.m_World.m_pPages->SetSoundModule(nullptr); }
    SPads(SPads const&) = delete;
    SPads& operator=(SPads const&) = delete;
    // Motor, level and duration of what the boss asked the pads, sorted.
    std::vector<std::string> Asked(CKHkR5Boss const& a_rBoss)
    {
        std::vector<std::string> asked;
        for (SKVibrationRequest* p = m_Input.m_Input.m_pActiveRequests; p; p = p->m_pNext)
        {
            if (p->m_pOwner == &a_rBoss)
            {
                char sz[32];
                std::snprintf(sz, sizeof sz, "%u:%u:%.1f", p->m_u8Motor, p->m_u8Level, double(p->m_fDuration));
                asked.emplace_back(sz);
            }
        }
        std::sort(asked.begin(), asked.end());
        return asked;
    }
    kil::CInputWorld m_Input;
};

// A boss lying on (1, 1) facing +Z, the leader a_fLeverGap from its lever.
void Lay(SBossFight& a_rFight, float a_fLeverGap = 0.5f)
{
    a_rFight.Place({1, 1}, {1, 1});
    a_rFight.m_Boss.m_fUsableDistance = 1.0f;
    a_rFight.m_Sequence.m_fLyingTime = 0.5f;
    a_rFight.m_Sequence.m_fRidingTime = 1.0f;
    a_rFight.m_Boss.m_vLeader = KVec::Add(a_rFight.Position(), CVector3(a_fLeverGap, 0.0f, 0.0f));
    a_rFight.m_Boss.SwitchState(B::eOnGroundHurt);
}
}  // namespace r5bosshurttest

using namespace r5bosshurttest;

TEST(CKHkR5BossHurt, ATrapOrAWallHurtsWithItsOwnClipSoundsAndEffectDelayAndSlidesOnlyInItsWindow)
{
    struct SRow
    {
        char const* m_szCase;
        bool m_bTrap;
        uint32_t m_u32Anim;
        int m_iEffectFrame;  // the fall effect's frame: timing 8 after a trap, 11 otherwise
        int m_iHurtSounds;
    };
    SRow const aRows[] = {
        {"trap", true, B::eAnimHurtByTrap, 2, 0},
        {"wall", false, B::eAnimHurt, 1, 1},
    };
    for (SRow const& r : aRows)
    {
        SBossFight fight(c_HurtRows, c_HurtWords, 0.55f);
        auto& b = fight.m_Boss;
        b.m_afTimings[B::eTimingFallEffectAfterTrap] = 0.2f;
        b.m_afTimings[B::eTimingFallEffect] = 0.1f;
        b.m_afTimings[B::eTimingHurtSlideStart] = 0.1f;
        b.m_afTimings[B::eTimingHurtSlideEnd] = 0.2f;
        fight.Place({1, 1}, {1, 3});
        // Slide towards a point 10 ahead at 10 units a second.
        CVector3 const vStart = fight.Position();
        b.m_MovingPosition.m_vCurrent = vStart;
        b.m_MovingPosition.m_vTarget = KVec::Add(vStart, CVector3(0.0f, 0.0f, 10.0f));
        b.m_MovingPosition.m_fSpeed = 10.0f;
        b.m_MovingPosition.m_fMaxSpeed = 10.0f;
        b.m_MovingPosition.m_fAcceleration = 0.0f;
        b.m_u32BossFlags = r.m_bTrap ? (b.m_u32BossFlags | B::eFlagTrapped) : (b.m_u32BossFlags & ~B::eFlagTrapped);
        b.SwitchState(B::eHurt);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[r.m_u32Anim]) << r.m_szCase;
        EXPECT_EQ(Played(fight, B::eSoundHurtA), r.m_iHurtSounds) << r.m_szCase;
        EXPECT_EQ(Played(fight, B::eSoundHurtB), r.m_iHurtSounds) << r.m_szCase;
        std::vector<float> zs;
        int iEffect = -1;
        for (int i = 0; i < 8 && b.m_u8State == B::eHurt; ++i)
        {
            int const iBefore = Played(fight, B::eSoundFallImpact);
            fight.Frame();
            zs.push_back(fight.Position().z - vStart.z);
            if (Played(fight, B::eSoundFallImpact) > iBefore)
            {
                iEffect = i;
            }
        }
        EXPECT_EQ(iEffect, r.m_iEffectFrame) << r.m_szCase;
        EXPECT_EQ(fight.m_Camera.m_pQuakeDatas, &b.m_aQuakes[3]) << r.m_szCase;
        // Frames 1 and 2 (timer 0.1 and 0.2) slide one unit each; the others stand.
        ASSERT_GE(zs.size(), 4u) << r.m_szCase;
        EXPECT_FLOAT_EQ(zs[0], 0.0f) << r.m_szCase;
        EXPECT_FLOAT_EQ(zs[1], 1.0f) << r.m_szCase;
        EXPECT_FLOAT_EQ(zs[2], 2.0f) << r.m_szCase;
        EXPECT_FLOAT_EQ(zs[3], 2.0f) << r.m_szCase;
        // Down: the lying mesh walkable no more, the shadow away, lying.
        EXPECT_EQ(b.m_u8State, B::eOnGroundHurt) << r.m_szCase;
        EXPECT_TRUE(fight.m_aMeshes[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive) << r.m_szCase;
        EXPECT_TRUE(b.m_u32BossFlags & B::eFlagSleepBodyVolumes) << r.m_szCase;
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimLying]) << r.m_szCase;
        EXPECT_EQ(fight.Field(19, false), 1u) << r.m_szCase;  // the lever marker fades in
        // The exit left it exactly on its target, and the trap mark went.
        EXPECT_EQ(fight.Position().z, b.m_MovingPosition.m_vTarget.z) << r.m_szCase;
        EXPECT_FALSE(b.m_u32BossFlags & B::eFlagTrapped) << r.m_szCase;
    }
}

TEST(CKHkR5BossHurt, ALyingBossIsOfferedOnlyNearItsLeverAndOnlyUntilItsLyingTimeThenGetsUpTurnedAlone)
{
    struct SRow
    {
        float m_fGap;
        bool m_bOffered;
    };
    for (SRow const r : {SRow{0.5f, true}, SRow{1.5f, false}})
    {
        SBossFight fight(c_HurtRows, c_HurtWords);
        auto& b = fight.m_Boss;
        kr5boss::CStarterEvents starters(b);
        Lay(fight, r.m_fGap);
        fight.Frame();
        EXPECT_EQ(starters.Taken(), "5") << r.m_fGap;  // the boss is down
        uint32_t u32Priority = 0;
        EXPECT_EQ(fight.m_Manager.GetUsableObjectOffer(u32Priority), r.m_bOffered ? &b : nullptr) << r.m_fGap;
        // Past the lying time it is offered no more, and gets up.
        fight.m_Manager.InternResetHeroControlInfos();
        int const iLying = RunWhile(fight, B::eOnGroundHurt);
        EXPECT_EQ(fight.m_Manager.GetUsableObjectOffer(u32Priority), r.m_bOffered ? &b : nullptr);
        EXPECT_EQ(iLying, 4 + 3);  // the rest of the 0.5 s, then the 0.3 s of getting up
        EXPECT_EQ(b.m_u8State, B::eWakeUp);
        EXPECT_EQ(b.GetOrientation(), 1u);  // half a turn from +Z
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimGetUpHalfTurn]);
        EXPECT_EQ(starters.Taken(), "7") << "getting up without a rider";
        EXPECT_EQ(Played(fight, B::eSoundGetUp), 1);
        EXPECT_EQ(fight.Field(19, false), 3u);  // the lever marker fades out
        EXPECT_FALSE(fight.m_aMeshes[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
        RunWhile(fight, B::eWakeUp);
        EXPECT_EQ(b.m_u8State, B::eStatic);
        EXPECT_EQ(starters.Taken(), "");
    }
}

TEST(CKHkR5BossHurt, ARiderHoldsOnThenTheBossGetsUpTurnedAndRampagesUntilItsRidingTimeEnds)
{
    SBossFight fight(c_HurtRows, c_HurtWords);
    auto& b = fight.m_Boss;
    kr5boss::CStarterEvents starters(b);
    Lay(fight);
    fight.m_Sequence.m_fRidingTime = 0.65f;
    fight.Frame();
    EXPECT_EQ(b.MessageProc(0x093F, &fight.m_Hero0), 0u);
    EXPECT_EQ(b.m_pRider, &fight.m_Hero0);
    EXPECT_EQ(b.GetRiderRequest(), 1u);
    // The jump onto the seat: nothing moves on until it lands.
    for (int i = 0; i < 5; ++i)
    {
        fight.Frame();
    }
    EXPECT_EQ(b.GetRiderPhase(), 0u);
    EXPECT_EQ(b.m_u8State, B::eOnGroundHurt);
    fight.m_Hero0.Land();
    fight.Frame();
    EXPECT_EQ(b.GetRiderPhase(), 1u);
    EXPECT_EQ(fight.m_Hero0.m_Node.m_pParent, &fight.m_SeatNode);
    EXPECT_EQ(fight.m_Hero0.m_Node.m_pNextAnimation, fight.m_apPartAnims[0]);
    EXPECT_EQ(Played(fight, B::eSoundRiderMounted), 1);
    EXPECT_EQ(fight.Field(13, false), 1u);  // the lever is pulled
    // Its climbing clip played through, the rider holds on: the next leader
    // learns who rides, the heroes may not switch, the boss plays 36.
    int const iClimb = RunWhile(fight, B::eOnGroundHurt, 3);
    EXPECT_EQ(iClimb, 3);
    EXPECT_EQ(b.GetRiderPhase(), 2u);
    EXPECT_EQ(fight.m_Hero0.m_Node.m_pNextAnimation, fight.m_apPartAnims[1]);
    EXPECT_TRUE(fight.m_Group.ExtGetManualSwitchDisabled());
    using M = std::vector<std::pair<unsigned, uintptr_t>>;
    EXPECT_EQ(fight.m_Hero1.m_Messages, (M{{0x0C33u, 0u}}));  // hero 1 leads now: hero 0 rides
    EXPECT_EQ(starters.Taken(), "56");  // down, then the rider holds on
    fight.Frame();
    EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimLyingWithRider]);
    RunWhile(fight, B::eOnGroundHurt);
    ASSERT_EQ(b.m_u8State, B::eWakeUp);
    EXPECT_EQ(b.GetOrientation(), 1u);
    RunWhile(fight, B::eWakeUp);
    ASSERT_EQ(b.m_u8State, B::eHeroLinked);
    EXPECT_EQ(starters.Taken(), "") << "a rider holds on: no getting up alone";
    EXPECT_EQ(fight.Field(11, false), 1u);  // the weak point opens
    EXPECT_EQ(fight.Field(17, false), 1u);  // its marker fades in
    // It shakes left and right, one clip a side, until the riding time is
    // over at the end of a shake; then it throws the rider off.
    std::string const sShakes = Shakes(fight);
    EXPECT_EQ(sShakes, "RLRx");  // x: the throw, at the end of the first shake past the riding time
    EXPECT_EQ(b.m_u8State, B::eHeroUnlink);
    EXPECT_EQ(starters.Taken(), "2") << "the rider thrown off";
    EXPECT_EQ(fight.Field(11, false), 3u);  // the weak point shuts
    EXPECT_EQ(fight.Field(13, false), 3u);  // the lever is let go
    // The rider jumps off at once; it is let go the frame after it lands.
    EXPECT_EQ(b.GetRiderPhase(), 3u);
    EXPECT_EQ(b.GetRiderRequest(), 4u);
    EXPECT_TRUE(fight.m_Hero0.Jumping());
    std::string sStates;
    fight.Frame();
    sStates += std::to_string(b.m_u8State) + " ";
    EXPECT_EQ(b.m_pRider, &fight.m_Hero0);
    fight.m_Hero0.Land();
    fight.Frame();
    sStates += std::to_string(b.m_u8State) + " ";
    EXPECT_EQ(b.GetRiderRequest(), 0u);
    EXPECT_EQ(b.m_pRider, &fight.m_Hero0);
    fight.Frame();
    sStates += std::to_string(b.m_u8State);
    EXPECT_EQ(b.m_pRider, nullptr);
    EXPECT_EQ(b.GetRiderPhase(), 0u);
    EXPECT_EQ(fight.m_Hero0.ExtGetExternController(), nullptr);
    EXPECT_FALSE(fight.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_EQ(sStates.substr(0, 4), "18 0");  // the throw's clip, then Static (and on as the leader asks)
}

TEST(CKHkR5BossHurt, AWoundCostsOneLifePointTheLastOneKillsAtThePoseOfTheWoundAndTheDeadBossStaysDead)
{
    struct SRow
    {
        uint8_t m_u8Lives;
        uint8_t m_u8After;
        uint8_t m_u8Next;
    };
    for (SRow const r : {SRow{2, 1, B::eFury}, SRow{1, 0, B::eDeath}, SRow{0, 0, B::eDeath}})
    {
        SBossFight fight(c_HurtRows, c_HurtWords);
        auto& b = fight.m_Boss;
        kr5boss::CStarterEvents starters(b);
        b.m_u8InitialLifePoints = 3;
        fight.Place({1, 1}, {1, 3});
        b.m_u8LifePoints = r.m_u8Lives;
        b.SetOrientation(90.0f);
        fight.Frame();
        CVector3 const vWound = fight.Position();
        b.m_pRider = &fight.m_Hero0;
        b.m_u8State = B::eHeroLinked;
        CKBoundingSphere blow;
        blow.m_pOwner = &fight.m_Hero1;
        blow.m_ui8BVType = 3;
        blow.m_ui16BVProperties = 0x20;
        kr5boss::CContact contact(&fight.m_aSpecial[1], &blow);
        fight.m_aSpecial[1].m_pCollisionResults = &contact;
        fight.Frame();
        fight.m_aSpecial[1].m_pCollisionResults = nullptr;
        EXPECT_EQ(b.m_u8LifePoints, r.m_u8After) << int(r.m_u8Lives);
        EXPECT_EQ(b.m_sNews, "h") << int(r.m_u8Lives);
        ASSERT_EQ(b.m_u8State, B::eHitByHero) << int(r.m_u8Lives);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimWeakPointStruck]);
        EXPECT_EQ(starters.Taken(), "0") << int(r.m_u8Lives);  // struck
        b.m_pRider = nullptr;
        RunWhile(fight, B::eHitByHero);
        EXPECT_EQ(b.m_u8State, r.m_u8Next) << int(r.m_u8Lives);
        if (r.m_u8Next != B::eDeath)
        {
            continue;
        }
        EXPECT_EQ(starters.Taken(), "1") << int(r.m_u8Lives);  // dying
        RunWhile(fight, B::eDeath);
        EXPECT_EQ(b.GetMotion(), B::c_u32MotionDead);
        EXPECT_EQ(b.GetMovementRequest(), B::c_u32MotionDead);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimDead]);
        EXPECT_TRUE(fight.m_aMeshes[1].m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
        EXPECT_FALSE(b.m_u32BossFlags & B::eFlagCameraSystem);
        EXPECT_EQ(b.m_vDeathPosition, vWound);
        EXPECT_EQ(b.m_vDeathFacing, CVector3(1.0f, 0.0f, 0.0f)) << "facing +X at the wound";
        // Dead: frames change nothing, a restart keeps the pose.
        for (int i = 0; i < 3; ++i)
        {
            fight.Frame();
        }
        EXPECT_EQ(b.m_u8State, B::eDeath);
        b.Restart();
        kr5boss::ScenePass(fight.m_Node);
        EXPECT_EQ(fight.Position(), vWound);
        LwMatrix const& m = fight.m_Node.WorldMatrix();
        EXPECT_FLOAT_EQ(m.at.x, 1.0f);
        EXPECT_EQ(b.m_u8State, B::eDeath);
    }
}

TEST(CKHkR5BossHurt, DyingShakesThePadsTwiceAtItsTimingsWeakenedWithTheLeadersDistance)
{
    SBossFight fight(c_HurtRows, c_HurtWords, 0.55f);
    auto& b = fight.m_Boss;
    SPads pads(fight);
    b.m_afTimings[B::eTimingDeathFirstVibration] = 0.1f;
    b.m_afTimings[B::eTimingDeathSecondVibration] = 0.3f;
    b.m_au8VibrationIntensities[4] = 200;
    b.m_au8VibrationIntensities[5] = 100;
    b.m_afVibrationDurations[4] = 1.5f;
    b.m_afVibrationDurations[5] = 2.5f;
    b.m_fVibrationDistance = 10.0f;
    fight.Place({1, 1}, {1, 1});
    b.m_vLeader = KVec::Add(fight.Position(), CVector3(0.0f, 0.0f, 40.0f));
    fight.Frame();  // the leader's distance
    b.SwitchState(B::eDeath);
    // Per frame: motor, level and duration of what the pads were asked.
    std::vector<std::vector<std::string>> frames;
    for (int i = 0; i < 5; ++i)
    {
        fight.Frame();
        frames.push_back(pads.Asked(b));
    }
    using V = std::vector<std::string>;
    // A quarter of each (the leader four times the distance away), from
    // frame 1 (timer 0.1) and from frame 3 (timer 0.3), once each.
    EXPECT_EQ(frames[0], V{});
    EXPECT_EQ(frames[1], (V{"0:50:1.5", "1:50:1.5"}));
    EXPECT_EQ(frames[2], frames[1]);
    // The second asks again of the same motors, and the module renews what it asked before.
    EXPECT_EQ(frames[3], (V{"0:25:2.5", "0:25:2.5", "1:25:2.5", "1:25:2.5"}));
    EXPECT_EQ(frames[4], frames[3]);
    EXPECT_EQ(Played(fight, B::eSoundDying), 1);
    EXPECT_EQ(Played(fight, B::eSoundFootstep), 1);
    EXPECT_EQ(Played(fight, B::eSoundFallImpact), 1);
}

TEST(CKHkR5BossHurt, ATrapThatStrikesTheBossOnItsWayToDeathDoesNotRaiseIt)
{
    struct SRow
    {
        uint8_t m_u8State;
        uint8_t m_u8Lives;
        bool m_bHurts;
    };
    // Standing with a life left it is hurt: the contact is a real one.
    for (SRow const r : {SRow{B::eStatic, 1, true}, SRow{B::eHitByHero, 0, false}, SRow{B::eDeath, 0, false}})
    {
        SBossFight fight(c_HurtRows, c_HurtWords);
        auto& b = fight.m_Boss;
        fight.Place({1, 1}, {1, 3});
        b.m_u8LifePoints = r.m_u8Lives;
        b.SwitchState(r.m_u8State);
        kr5boss::CTestTrap trap;
        trap.m_u8State = 1;
        trap.m_vPosition = fight.Centre(1, 1);
        CKBoundingSphere volume;
        volume.m_pOwner = &trap;
        volume.m_ui8BVType = 1;
        volume.m_ui16BVProperties = 0x20;
        kr5boss::CContact touch(&fight.m_aBody[4], &volume);
        fight.m_aBody[4].m_pCollisionResults = &touch;
        fight.Frame();
        fight.m_aBody[4].m_pCollisionResults = nullptr;
        EXPECT_EQ(trap.m_uImpacts, r.m_bHurts ? 1u : 0u) << int(r.m_u8State);
        if (r.m_bHurts)
        {
            EXPECT_EQ(b.m_u8State, B::eHurt);
            continue;
        }
        EXPECT_FALSE(b.m_u32BossFlags & B::eFlagTrapped) << int(r.m_u8State);
        RunWhile(fight, B::eHitByHero);
        RunWhile(fight, B::eDeath);
        EXPECT_EQ(b.m_u8State, B::eDeath) << int(r.m_u8State);
        EXPECT_EQ(b.GetMotion(), B::c_u32MotionDead) << int(r.m_u8State);
    }
}

TEST(CKHkR5BossHurt, AChargeStoppedByAWallOrAHoleGetsUpWithItsOwnClipAndStandsAgain)
{
    struct SRow
    {
        uint8_t m_u8State;
        uint32_t m_u32Anim;      // the state's own clip
        uint32_t m_u32GetUp;     // the getting-up clip it leads to
        uint32_t m_u32Sound;     // once, entering (the wall) or leaving (the hole)
    };
    for (SRow const r : {SRow{B::eTouchWall, B::eAnimHitWall, B::eAnimGetUpAfterWall, B::eSoundHurtA},
                         SRow{B::eFallDown, B::eAnimFallInHole, B::eAnimClimbOut, B::eSoundClimbOut}})
    {
        SBossFight fight(c_HurtRows, c_HurtWords);
        auto& b = fight.m_Boss;
        kr5boss::CCountingParticles dust;
        b.m_apParticles[3] = &dust;
        fight.Place({1, 1}, {1, 3});
        fight.Frame();
        // Two units short of its cell's centre, sliding there at ten a second.
        CVector3 const vCentre = fight.Centre(1, 1);
        b.PlaceBossAt(KVec::Add(vCentre, CVector3(0.0f, 0.0f, -2.0f)));
        kr5boss::ScenePass(fight.m_Node);
        b.m_MovingPosition.m_vCurrent = fight.Position();
        b.m_MovingPosition.m_vTarget = vCentre;
        b.m_MovingPosition.m_fSpeed = 10.0f;
        b.m_MovingPosition.m_fMaxSpeed = 10.0f;
        b.m_MovingPosition.m_fAcceleration = 0.0f;
        b.SwitchState(r.m_u8State);
        fight.Frame();
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[r.m_u32Anim]) << int(r.m_u8State);
        RunWhile(fight, r.m_u8State);
        ASSERT_EQ(b.m_u8State, B::eWakeUp) << int(r.m_u8State);
        EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[r.m_u32GetUp]) << int(r.m_u8State);
        EXPECT_EQ(Played(fight, r.m_u32Sound), 1) << int(r.m_u8State);
        EXPECT_EQ(Played(fight, B::eSoundGetUp), 1) << int(r.m_u8State);
        if (r.m_u8State == B::eFallDown)
        {
            // It climbs out of the hole's centre, the dust rising there.
            EXPECT_EQ(fight.Position(), vCentre);
            EXPECT_EQ(CVector3(dust.LocalMatrix().pos), vCentre);
            EXPECT_GT(dust.m_uSwitches, 0u);
        }
        else
        {
            EXPECT_EQ(dust.m_uSwitches, 0u);
        }
        RunWhile(fight, B::eWakeUp);
        EXPECT_EQ(b.m_u8State, B::eStatic) << int(r.m_u8State);
        b.m_apParticles[3] = nullptr;
    }
}

TEST(CKHkR5BossHurt, ARidingTimeThatIsNoNumberEndsTheRideAtTheFirstShakeAsNoneWould)
{
    struct SRow
    {
        float m_fRiding;
        char const* m_szShakes;
    };
    for (SRow const r : {SRow{0.0f, "x"}, SRow{std::nanf(""), "x"}, SRow{0.65f, "RLRx"}})
    {
        SBossFight fight(c_HurtRows, c_HurtWords);
        auto& b = fight.m_Boss;
        fight.Place({1, 1}, {1, 3});
        fight.Frame();
        fight.m_Sequence.m_fRidingTime = r.m_fRiding;
        b.m_pRider = &fight.m_Hero0;
        b.SwitchState(B::eHeroLinked);
        EXPECT_EQ(Shakes(fight), r.m_szShakes) << r.m_fRiding;
        EXPECT_EQ(b.m_u8State, B::eHeroUnlink) << r.m_fRiding;
    }
}

TEST(CKHkR5BossHurt, AVibrationDistanceBelowZeroAsksThePadsForNothingRatherThanANegativeLevel)
{
    SBossFight fight(c_HurtRows, c_HurtWords, 0.55f);
    auto& b = fight.m_Boss;
    SPads pads(fight);
    b.m_afTimings[B::eTimingDeathFirstVibration] = 0.0f;
    b.m_afTimings[B::eTimingDeathSecondVibration] = 10.0f;
    b.m_au8VibrationIntensities[4] = 200;
    b.m_afVibrationDurations[4] = 1.5f;
    b.m_fVibrationDistance = -10.0f;  // as a level file may hold it
    fight.Place({1, 1}, {1, 1});
    b.m_vLeader = KVec::Add(fight.Position(), CVector3(0.0f, 0.0f, 40.0f));
    fight.Frame();
    b.SwitchState(B::eDeath);
    fight.Frame();
    EXPECT_EQ(pads.Asked(b), (std::vector<std::string>{"0:0:1.5", "1:0:1.5"}));
}

TEST(CKHkR5BossHurt, ARiderOnTheBossAtItsDeathIsLetGoOnceItHasJumpedOff)
{
    SBossFight fight(c_HurtRows, c_HurtWords);
    auto& b = fight.m_Boss;
    Lay(fight);
    fight.m_Sequence.m_fRidingTime = 5.0f;
    fight.Frame();
    ASSERT_EQ(b.MessageProc(0x093F, &fight.m_Hero0), 0u);
    fight.Frame();
    fight.m_Hero0.Land();
    RunWhile(fight, B::eOnGroundHurt);
    RunWhile(fight, B::eWakeUp);
    ASSERT_EQ(b.m_u8State, B::eHeroLinked);
    ASSERT_EQ(b.GetRiderPhase(), 2u);
    // The last wound; the rider is still on when the death clip ends.
    b.m_u8LifePoints = 0;
    b.SwitchState(B::eHitByHero);
    RunWhile(fight, B::eHitByHero);
    ASSERT_EQ(b.m_u8State, B::eDeath);
    EXPECT_EQ(b.GetRiderPhase(), 3u);  // jumping off
    RunWhile(fight, B::eDeath);
    for (int i = 0; i < 200 && b.GetMotion() != B::c_u32MotionDead; ++i)
    {
        fight.Frame();
    }
    ASSERT_EQ(b.GetMotion(), B::c_u32MotionDead);
    fight.m_Hero0.Land();
    for (int i = 0; i < 3; ++i)
    {
        fight.Frame();
    }
    EXPECT_EQ(b.m_pRider, nullptr);
    EXPECT_EQ(b.GetRiderPhase(), 0u);
    EXPECT_EQ(fight.m_Hero0.ExtGetExternController(), nullptr);
    EXPECT_FALSE(fight.m_Group.ExtGetManualSwitchDisabled());
}
