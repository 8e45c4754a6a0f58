// The hopping enemy: its registration and records, the water shots at their
// interval while it squirts, its attack test at the leader's height, the
// shock wave after its jump, and the water jet on only while it squirts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"

using SHoppekWorld = kr5enemy::TStateWorld<CKHkR5HoppekEnemy, CKR5HoppekEnemyCpnt>;
using E = CKHkR5Enemy;

// An identity carries the class number above a six-bit type: 265 * 64 + 2 is 16962 for the enemy,
// and 64 * 64 + 6 is 4102 for its component. The other identities in the two lists are the kinds
// they inherit.
TEST(CKHkR5HoppekEnemy, RegistrationAndKinds)
{
    kgl::CGraphicWorld graphic;
    CKHkR5HoppekEnemy hopper;
    EXPECT_EQ(CKHkR5HoppekEnemy::c_uIdent, 16962u);
    for (unsigned u : {16962u, 14594u, 16322u, 5122u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(hopper.IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(hopper.IsKindOfClass(KMakeIdent(2, 247)));
    CKR5HoppekEnemyCpnt cpnt;
    EXPECT_EQ(CKR5HoppekEnemyCpnt::c_uIdent, 4102u);
    for (unsigned u : {4102u, 2310u, 390u, 6u, 12u})
    {
        EXPECT_TRUE(cpnt.IsKindOfClass(u)) << u;
    }
    IKBaseClass* apMade[2] = {InternKCreateClassTI(2, 265), InternKCreateClassTI(6, 64)};
    EXPECT_NE(dynamic_cast<CKHkR5HoppekEnemy*>(apMade[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKR5HoppekEnemyCpnt*>(apMade[1]), nullptr);
    for (IKBaseClass* p : apMade)
    {
        KDeleteClass(p);
    }
}

TEST(CKHkR5HoppekEnemy, TheRecordsReadTheShotTheWaveAndTheWaterProjectile)
{
    CKR5EnemyCpnt base;
    kr5enemy::FillDistinct(base);
    CKShockWaveFxData wave;
    kr5enemy::GiveShockWaveKey(wave);
    wave.m_fDuration = 1.5f;
    CKTestMemFile file;
    ASSERT_TRUE(kr5enemy::WriteHoppekCpnt(&file, base, 9.0f, 0.25f, wave));
    CKR5HoppekEnemyCpnt c;
    ASSERT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), 1);
    EXPECT_EQ(c.m_fWaterShotSpeed, 9.0f);
    EXPECT_EQ(c.m_fWaterShotInterval, 0.25f);
    EXPECT_EQ(c.m_oShockWave.m_fDuration, 1.5f);
    EXPECT_EQ(c.m_fGuardRadius, base.m_fGuardRadius);
    c.Destroy();
    // The shock wave stands at the end of the record, so dropping the last 2 or 10 bytes cuts into
    // it. The load must then report 0, and the partly read component is still destroyed.
    for (size_t uCut : {size_t(2), size_t(10)})
    {
        std::vector<unsigned char> cut(file.m_Bytes.begin(), file.m_Bytes.end() - long(uCut));
        CKR5HoppekEnemyCpnt t;
        EXPECT_EQ(ksquadtest::LoadFrom(t, cut), 0) << "a shock wave cut by " << uCut;
        t.Destroy();
    }
    wave.Destroy();

    kr5enemy::CShotType water;
    kenemy::SEnemyData d;
    d.m_pEnemyCpnt = &c;
    CKTestMemFile hook;
    ASSERT_TRUE(kr5enemy::WriteVariantHook(&hook, d, nullptr, &water));
    CKHkR5HoppekEnemy hopper;
    EXPECT_EQ(ksquadtest::LoadFrom(hopper, hook.m_Bytes), 1);
    // The record holds a reference; loading must resolve it to this very projectile. Null would
    // mean that it was taken for another kind.
    EXPECT_EQ(hopper.m_pWaterProjectile, &water);
    hopper.Destroy();
}

// While the enemy squirts, the frame time is added to the timer, and a timer past the interval
// gives one shot and costs one interval. With an interval of 0.3, four frames of 0.1 reach 0.4:
// one shot, 0.1 left. A single frame of 1.0 also gives one shot and leaves 0.7, as the interval is
// taken off once per update.
TEST(CKHkR5HoppekEnemy, AShotLeavesWhenTheTimerPassesTheIntervalAndALongFrameShootsOnce)
{
    kgl::CGraphicWorld graphic;
    ksl::CSoundWorld sounds;
    struct SCase
    {
        uint8_t m_u8Anim;
        float m_fInterval;
        std::vector<float> m_Frames;
        size_t m_uShots;
        float m_fTimer;
        bool m_bAimed;
        bool m_bDrawn;
    };
    // Animations 21, 29, 36 and 40 squirt and 27 does not. The NaN case rests on a comparison with
    // NaN being false: the timer climbs to 0.5 and still does not count as past the interval.
    SCase const aCases[] = {
        {21, 0.3f, {0.1f, 0.1f, 0.1f}, 0, 0.3f, false, false},  // equal is not past
        {21, 0.3f, {0.1f, 0.1f, 0.1f, 0.1f}, 1, 0.1f, false, false},
        {40, 0.3f, {1.0f}, 1, 0.7f, true, false},  // one shot, the rest kept
        {40, 0.3f, {0.4f}, 1, 0.1f, true, true},
        {29, 0.3f, {0.2f, 0.2f}, 1, 0.1f, false, true},
        {36, 0.3f, {0.4f}, 1, 0.1f, false, false},
        {27, 0.3f, {0.5f, 0.5f}, 0, 0.05f, false, false},  // not squirting: the timer keeps its value
        {21, std::numeric_limits<float>::quiet_NaN(), {0.5f}, 0, 0.5f, false, false},  // no interval: never past
    };
    for (SCase const& k : aCases)
    {
        SHoppekWorld w(1.0f, 11);
        w.UseSounds(sounds);
        CKSound& rSquirt = w.m_aSounds[8];
        // Set beforehand so that the check at the end can show that the shot itself clears the 2D
        // flag.
        rSquirt.SetFlags(rSquirt.GetFlags() | CKSound::eFlag2D);
        kr5enemy::CShotType water;
        w.m_Enemy.m_pWaterProjectile = &water;
        w.m_Cpnt.m_fWaterShotInterval = k.m_fInterval;
        w.m_Cpnt.m_fWaterShotSpeed = 6.0f;
        w.m_Cpnt.m_fHeight = 1.5f;
        w.m_Leader.Place({4, 0, 3});
        // The case of animation 27 starts at 0.05 and the others at 0; still finding 0.05 after
        // two frames shows that the timer is neither advanced nor reset while nothing squirts.
        w.m_Enemy.m_fWaterTimer = 0.05f * (k.m_u8Anim == 27);
        w.m_Enemy.m_u8CurAnim = k.m_u8Anim;
        w.m_Node.UpdateSceneGraph(true);
        g_ui16ThisRenderFrame = 4;
        // A node counts as seen when its stamp equals the current render frame: 4 against 4 is
        // drawn, 3 is a frame behind. The shot's starting point depends on it.
        w.m_Node.m_ui16LastRenderFrame = k.m_bDrawn ? 4 : 3;
        w.Played();
        for (float dt : k.m_Frames)
        {
            w.m_Clock.Step(dt);
            w.m_Enemy.UpdateWaterFx(&w.m_Clock);
        }
        // The frame counter is global; it goes back to 0 so that later tests do not inherit the 4.
        g_ui16ThisRenderFrame = 0;
        EXPECT_EQ(water.m_Shots.size(), k.m_uShots) << +k.m_u8Anim;
        EXPECT_NEAR(w.m_Enemy.m_fWaterTimer, k.m_fTimer, 1e-5f) << +k.m_u8Anim;
        EXPECT_EQ(w.Played(), k.m_uShots ? std::vector<std::string>{"s8"} : std::vector<std::string>{}) << +k.m_u8Anim;
        if (!water.m_Shots.empty())
        {
            kr5enemy::SShot const& r = water.m_Shots[0];
            EXPECT_EQ(r.m_pOwner, &water);
            EXPECT_EQ(r.m_fSpeed, 6.0f);
            // Seen, from hot spot 4 (1 above the node); unseen, from the full height.
            EXPECT_NEAR(r.m_vFrom.y, k.m_bDrawn ? 1.0f : 1.5f, 1e-4f) << +k.m_u8Anim << k.m_bDrawn;
            // Aimed at the leader (4, 0, 3) during the strike of attack 0; else along hot spot 4's at axis (+z).
            EXPECT_NEAR(r.m_vDirection.x, k.m_bAimed ? 0.8f : 0.0f, 1e-4f) << +k.m_u8Anim;
            // From the origin the leader at (4, 0, 3) is 5 away on the ground, giving 4 / 5 = 0.8
            // and 3 / 5 = 0.6. For a unit direction these hold only when it is level, although the
            // shot starts 1 or 1.5 up.
            EXPECT_NEAR(r.m_vDirection.z, k.m_bAimed ? 0.6f : 1.0f, 1e-4f) << +k.m_u8Anim;
            EXPECT_FALSE(rSquirt.GetFlags() & CKSound::eFlag2D) << "the squirt is heard in 3D";
        }
    }
}

TEST(CKHkR5HoppekEnemy, TheAttackTestOnTheGroundPlaneAtNearlyTheLeadersHeight)
{
    kgl::CGraphicWorld graphic;
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vLeader;
        float m_fCharge1;
        float m_fReturnTimer;
        int m_iChosen;
    };
    // Attack 1 (the jump, range 6, charge 2, a jump attack), attack 0 (range 3, charge 5 that it never needs).
    SCase const aCases[] = {
        {"the jump, charged", {0, 0, 5}, 2.0f, 0.0f, 1},
        {"the jump needs no distance past attack 0", {0, 0, 2}, 2.0f, 0.0f, 1},
        {"uncharged: the squirt with no charge", {0, 0, 2}, 0.0f, 0.0f, 0},
        {"2 above: no attack", {0, 2.0f, 2}, 2.0f, 0.0f, -1},
        {"1.9 below", {0, -1.9f, 2}, 0.0f, 0.0f, 0},
        {"a ground-plane distance: high but near", {0, 1.5f, 2.9f}, 0.0f, 0.0f, 0},
        {"too far for both", {0, 0, 7}, 2.0f, 0.0f, -1},
        {"the after-attack delay", {0, 0, 2}, 2.0f, 0.3f, -1},
    };
    // At the edges, a height difference of 2.0 fails the strict test for less than 2, while 1.9
    // passes. The leader at (0, 1.5, 2.9) is about 3.26 away in space but 2.9 on the ground,
    // inside attack 0's range of 3.
    for (SCase const& k : aCases)
    {
        SHoppekWorld w(1.0f, 11);
        CKR5EnemyCpnt& c = w.m_Cpnt;
        c.m_aAttacks[1].m_u8Enabled = c.m_aAttacks[0].m_u8Enabled = 1;
        c.m_aAttacks[1].m_fRange = 6.0f;
        c.m_aAttacks[0].m_fRange = 3.0f;
        c.m_fAttack1Charge = 2.0f;
        // The enemy's own charge for attack 0 is not set here, so the squirt being chosen shows
        // that this 5 is not asked for.
        c.m_fAttack0Charge = 5.0f;
        c.m_u8JumpAttack = 1;
        w.m_Leader.Place(k.m_vLeader);
        w.m_Enemy.m_fAttack1Charge = k.m_fCharge1;
        w.m_Enemy.m_fReturnToPosTimer = k.m_fReturnTimer;
        bool const bChosen = w.m_Enemy.TestAttackCondition();
        EXPECT_EQ(bChosen, k.m_iChosen >= 0) << k.m_szName;
        if (bChosen)
        {
            EXPECT_EQ(w.m_Enemy.CurrentAttack(), k.m_iChosen) << k.m_szName;
            EXPECT_EQ(w.m_Enemy.m_pTargetHero, &w.m_Leader);
            // Choosing the jump spends its charge, so 2 drops to 0; choosing the squirt leaves the
            // value as it was.
            EXPECT_EQ(w.m_Enemy.m_fAttack1Charge, k.m_iChosen == 1 ? 0.0f : k.m_fCharge1) << k.m_szName;
        }
        else
        {
            EXPECT_EQ(w.m_Enemy.m_pTargetHero, nullptr);
        }
    }
}

TEST(CKHkR5HoppekEnemy, AfterTheJumpAShockWaveFromThePreviousPositionAndNoneWithoutAFreeOne)
{
    kgl::CGraphicWorld graphic;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        // 0: attack 1 with a free wave; 1: attack 1, no free wave; 2: attack 0.
        SHoppekWorld w(1.0f, 11);
        kr5enemy::GiveShockWaveKey(w.m_Cpnt.m_oShockWave);
        CKShockWaveNodeFx wave;
        CSGLeaf waveNode;
        wave.m_pNode = &waveNode;
        std::vector<IKFx*> waves;
        if (iCase != 1)
        {
            waves.push_back(&wave);
        }
        // The pool is registered in each case, but in case 1 it holds nothing, so the reserved
        // start yields no wave and AttackFinished must simply return.
        kfx::CFxPools pools({{CKShockWaveNodeFx::c_uIdent, waves}});
        // The two positions differ on purpose: the wave's node must end at (1, 0, 2), where the
        // enemy stood before, and not at (1.5, 0, 2.5).
        w.m_Enemy.m_vPreviousPosition = CVector3(1, 0, 2);
        w.m_Enemy.m_vPosition = CVector3(1.5f, 0, 2.5f);
        w.m_Enemy.SetCurrentAttack(iCase == 2 ? 0 : 1);
        w.m_Enemy.AttackFinished();
        bool const bWave = iCase == 0;
        EXPECT_EQ((wave.m_u8State & CKShockWaveNodeFx::eLaunched) != 0, bWave) << iCase;
        if (bWave)
        {
            EXPECT_EQ(wave.m_Sphere.m_pBoundingOwner, &w.m_Enemy);
            EXPECT_EQ(wave.m_Sphere.m_u8Category, 2);
            EXPECT_EQ(wave.m_Sphere.m_u16OwnerValue, 9);
            EXPECT_EQ(kr5enemy::Vec(CVector3(waveNode.LocalMatrix().pos)), "(1.0000 0.0000 2.0000)");
            EXPECT_FALSE(wave.IsReservedBy(&w.m_Enemy)) << "unlocked once launched";
            // The wave points at the component's own data and not at a copy, so the component has
            // to outlive a running wave.
            EXPECT_EQ(wave.m_pData, &w.m_Cpnt.m_oShockWave);
        }
        wave.m_Sphere.Forget();
        // waveNode is declared after wave and so is destroyed before it; the wave must let go of
        // the node first.
        wave.m_pNode = nullptr;
    }
}

TEST(CKHkR5HoppekEnemy, TheAnticipationEffectsPlayAtTheSpout)
{
    kgl::CGraphicWorld graphic;
    SHoppekWorld w(1.0f, 11);
    w.SpawnInMove({0, 0, 0});
    w.m_Enemy.m_u8CurAnim = 42;
    w.m_Node.m_fTime = 0.6f;
    w.Effects();
    w.m_Enemy.PlayAnticipationFx();
    ASSERT_EQ(w.m_aEffects[5].m_ui8PointCount, 1) << "the third quarter";
    ASSERT_NE(w.m_aEffects[5].m_pPointPositions, nullptr);
    EXPECT_NEAR(w.m_aEffects[5].m_pPointPositions[0].y, 1.0f, 1e-4f) << "hot spot 4 (1 above), not the weapon's 3";
    // Taking the list of effects also clears their points, so the point's position has to be read
    // above, before this call.
    std::vector<std::string> const effects = w.Effects();
    EXPECT_EQ(effects, std::vector<std::string>{"e5"});
}

TEST(CKHkR5HoppekEnemy, TheJetSpraysOnlyWhileItSquirtsAndIsSwitchedOffFirstEachFrame)
{
    kgl::CGraphicWorld graphic;
    SHoppekWorld w(1.0f, 11);
    kgl::CFxHost host;  // made after the world's host: the jet's switches reach it
    CParticlesNodeFx jet;
    jet.m_Entities.push_back(kgl::CFxHost::Entity(1));  // the jet, made once
    w.m_apEffects[CKHkR5HoppekEnemy::c_uWaterJet] = &jet;
    w.m_Cpnt.m_fWaterShotInterval = 100.0f;  // the jet alone, no shot
    struct SCase
    {
        uint8_t m_u8Anim;
        bool m_bOn;
    };
    // Squirting ahead (21, 29, 36) and aimed (40, attack 0's strike); off
    // for the idle, the other attack phases and the neighbouring numbers.
    SCase const aCases[] = {{21, true},  {27, false}, {29, true},  {36, true},  {39, false}, {40, true},
                            {41, false}, {20, false}, {22, false}, {28, false}, {30, false}, {35, false},
                            {37, false}, {43, false}, {40, true},  {0, false}};
    for (SCase const& k : aCases)
    {
        w.m_Enemy.m_u8CurAnim = k.m_u8Anim;
        host.TakeCalls();
        w.m_Clock.Step(0.1f);
        w.m_Enemy.UpdateWaterFx(&w.m_Clock);
        std::vector<std::string> switches;
        for (std::string const& s : host.TakeCalls())
        {
            if (s.rfind("activate ", 0) == 0 || s.rfind("deactivate ", 0) == 0)
            {
                switches.push_back(s);
            }
        }
        // The jet is switched off in each update before it may be switched on, so even a squirting
        // frame logs both calls, in this order. Leaving a squirt therefore stops the jet without
        // remembering the previous animation.
        std::vector<std::string> const want = k.m_bOn ? std::vector<std::string>{"deactivate 1", "activate 1"}
                                                       : std::vector<std::string>{"deactivate 1"};
        EXPECT_EQ(switches, want) << "animation " << int(k.m_u8Anim);
    }
    // Entity 1 is a made-up handle, so the list is emptied before the jet is destroyed.
    jet.m_Entities.clear();
}
