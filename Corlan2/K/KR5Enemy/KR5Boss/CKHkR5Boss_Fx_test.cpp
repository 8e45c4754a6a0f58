// The boss's effects: quakes and pad vibrations weakened with the leader's
// distance, the punch's shock wave, explosion, quake and vibration from the
// effect service's pools, the footstep, and the fading effect nodes; on the
// camera service, the input module's vibration requests and pools the test
// gives.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"
#include "SceneLib/src/plcore/LwMatrix.h"

// Named apart: the tests of this library build as one unit.
namespace r5bossfxtest
{
using B = CKHkR5Boss;

// The boss with the camera service and two pads' worth of input; the
// effect pools are each test's.
struct SFxWorld
{
    SFxWorld()
    {
        kil::SRecordSpec spec = kil::StandardRecord();
        spec.m_u8Pads = 2;
        m_Input.Load(spec);
        m_Input.m_Input.PostLoad(eSerializationGame);
        g_pYellowPages->SetServiceCamera(&m_Camera);
        m_Boss.m_fQuakeDistance = 20.0f;
        m_Boss.m_fVibrationDistance = 20.0f;
        for (unsigned i = 0; i < 6; ++i)
        {
            m_Boss.m_afQuakeAmplitudes[i] = float(i + 1);
            m_Boss.m_au8VibrationIntensities[i] = uint8_t(200 + i);
            m_Boss.m_afVibrationDurations[i] = 0.5f + float(i);
        }
        m_Boss.m_fShockWaveHeight = 0.5f;
        kr5boss::GiveShockWaveKeys(m_Boss);
    }
    ~SFxWorld() { g_pYellowPages->SetServiceCamera(nullptr); }
    SFxWorld(SFxWorld const&) = delete;
    SFxWorld& operator=(SFxWorld const&) = delete;

    // The levels asked of motors 0 and 1, with their duration.
    std::vector<std::pair<int, float>> Vibrations() const
    {
        std::vector<std::pair<int, float>> levels;
        for (SKVibrationRequest* p = m_Input.m_Input.m_pActiveRequests; p; p = p->m_pNext)
        {
            if (p->m_pOwner == &m_Boss)
            {
                levels.emplace_back(p->m_u8Motor * 1000 + p->m_u8Level, p->m_fDuration);
            }
        }
        std::sort(levels.begin(), levels.end());
        return levels;
    }

    kgl::CGraphicWorld m_Graphic;  // the scene library's frames for nodes
    kil::CInputWorld m_Input;      // its yellow pages are the boss's
    CKSrvCameraService m_Camera;
    CKHkR5Boss m_Boss;
};

TEST(CKHkR5BossFx, AFootstepQuakesAndVibratesLessBeyondTheirDistanceAndRaisesDustAtTheFoot)
{
    struct SRow
    {
        float m_fLeader;
        float m_fFactor;
    };
    for (SRow const r : {SRow{40.0f, 0.5f}, SRow{20.0f, 1.0f}, SRow{5.0f, 1.0f}})
    {
        SFxWorld w;
        B& b = w.m_Boss;
        b.m_fLeaderDistance = r.m_fLeader;
        b.m_fFootstepPitch = 1.0f;
        b.m_fFootstepSpread = 0.25f;
        CSGBranch foot;
        CMatrix34 m;
        LwMatrixSetIdentity(&m);
        m.pos = {3.0f, 0.0f, 4.0f};
        m.flags = 0;
        foot.SetLocalMatrix(&m);
        foot.UpdateSceneGraph(true);
        CSGHotSpot spot;
        spot.m_pNode = &foot;
        spot.m_v3Offset = CVector3(0.0f, 1.0f, 0.0f);
        b.m_apHotSpots[1] = &spot;
        CParticlesNodeFx dust;
        b.m_apParticles[2] = &dust;
        CKSound step;
        CKSound* apSounds[1] = {&step};
        CKSoundDictionaryID sounds;
        sounds.m_ppSounds = apSounds;
        sounds.m_u32Count = 1;
        b.m_pSounds = &sounds;

        std::srand(42);
        float const fR = float(std::rand() & 0xFFFF) / 65535.0f;
        std::srand(42);
        b.LaunchBossWalkFX(1);
        EXPECT_EQ(w.m_Camera.m_pQuakeDatas, &b.m_aQuakes[0]) << r.m_fLeader;
        EXPECT_FLOAT_EQ(b.m_aQuakes[0].m_fAmplitudeScale, 1.0f * r.m_fFactor) << r.m_fLeader;
        int const iLevel = int(200.0f * r.m_fFactor);
        using V = std::vector<std::pair<int, float>>;
        EXPECT_EQ(w.Vibrations(), (V{{iLevel, 0.5f}, {1000 + iLevel, 0.5f}})) << r.m_fLeader;
        // Dust at the foot's hot spot (no ground found: where it is).
        LwMatrix const& d = dust.LocalMatrix();
        EXPECT_EQ(d.pos.x, 3.0f);
        EXPECT_EQ(d.pos.y, 1.0f);
        EXPECT_EQ(d.pos.z, 4.0f);
        EXPECT_TRUE(dust.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
        // The step's pitch drawn between pitch − spread and pitch + spread.
        EXPECT_FLOAT_EQ(step.GetPitch(), 1.25f - 0.5f * fR);
        EXPECT_TRUE(step.GetFlags() & CKSound::eFlagOverlap);
        sounds.m_ppSounds = nullptr;
        sounds.m_u32Count = 0;
        b.m_pSounds = nullptr;
    }
}

TEST(CKHkR5BossFx, APunchExplodesQuakesAndVibratesWithOrWithoutAFreeShockWave)
{
    for (bool bWave : {false, true})
    {
        SFxWorld w;
        B& b = w.m_Boss;
        b.m_fLeaderDistance = 10.0f;
        b.m_u8State = B::eAttackPunchDouble;
        b.m_afJumpOverHeights[1] = 3.5f;
        CKExplosionNodeFx blast;
        CKShockWaveNodeFx wave;
        std::vector<IKFx*> waves;
        if (bWave)
        {
            waves.push_back(&wave);
        }
        kfx::CFxPools pools({{CKExplosionNodeFx::c_uIdent, {&blast}}, {CKShockWaveNodeFx::c_uIdent, waves}});
        b.LaunchPunchFx(b.m_aExplosions[1], b.m_aQuakes[2], b.m_aShockWaves[1], CVector3(1.0f, 2.0f, 3.0f), 2);
        EXPECT_EQ(blast.m_pData, &b.m_aExplosions[1]) << bWave;
        EXPECT_EQ(blast.GetEffectPosition().y, 2.5f) << bWave;  // raised by the shock-wave height
        EXPECT_NE(blast.m_u8State & CKExplosionNodeFx::eLaunched, 0) << bWave;
        EXPECT_EQ(w.m_Camera.m_pQuakeDatas, &b.m_aQuakes[2]) << bWave;
        EXPECT_FLOAT_EQ(b.m_aQuakes[2].m_fAmplitudeScale, 3.0f) << bWave;
        using V = std::vector<std::pair<int, float>>;
        EXPECT_EQ(w.Vibrations(), (V{{202, 2.5f}, {1202, 2.5f}})) << bWave;
        EXPECT_TRUE(b.m_u32BossFlags & B::eFlagImpactLaunched) << bWave;
        EXPECT_EQ(b.m_pCurrentShockWave, bWave ? &wave : nullptr) << bWave;
        if (!bWave)
        {
            continue;
        }
        // The wave keeps the height of the state that launched it, and is
        // given back once it has run its course.
        EXPECT_EQ(b.m_fCurrentShockWaveJumpOver, 3.5f);
        EXPECT_TRUE(wave.IsReservedBy(&b));
        EXPECT_EQ(wave.m_pData, &b.m_aShockWaves[1]);
        b.m_u8State = B::eStatic;
        kr5boss::CFrameTime time(0.1f);
        b.UpdateFX(&time);
        EXPECT_EQ(b.m_pCurrentShockWave, &wave);
        wave.StopFx();
        b.UpdateFX(&time);
        EXPECT_EQ(b.m_pCurrentShockWave, nullptr);
        EXPECT_FALSE(wave.IsReservedBy(&b));
        EXPECT_TRUE(wave.IsFree());
        // A second punch while the wave is in flight: the first runs on unheld
        // and goes back to the pool when it ends, instead of staying held.
        b.m_u8State = B::eAttackPunchStandard;
        b.LaunchPunchFx(b.m_aExplosions[0], b.m_aQuakes[1], b.m_aShockWaves[0], CVector3(), 1);
        ASSERT_EQ(b.m_pCurrentShockWave, &wave);
        CKShockWaveNodeFx second;
        kfx::CFxPools morePools({{CKShockWaveNodeFx::c_uIdent, {&second}}});
        b.LaunchPunchFx(b.m_aExplosions[0], b.m_aQuakes[1], b.m_aShockWaves[0], CVector3(), 1);
        EXPECT_EQ(b.m_pCurrentShockWave, &second);
        EXPECT_FALSE(wave.IsReservedBy(&b));
        wave.StopFx();
        EXPECT_TRUE(wave.IsFree());
    }
}

TEST(CKHkR5BossFx, TheLandingShakesAsAFallAndSendsItsWaveAndTheChargeRunsItsEffectsUntilStopped)
{
    SFxWorld w;
    B& b = w.m_Boss;
    b.m_fLeaderDistance = 10.0f;
    b.m_vInitialPosition = CVector3(2.0f, 0.0f, 5.0f);  // no node: the boss stands there, facing +Z
    b.m_u8State = B::eAttackJump;
    b.m_afJumpOverHeights[2] = 1.5f;
    CKExplosionNodeFx blast;
    CKShockWaveNodeFx wave;
    CKFireBallNodeFx charge;
    kfx::CFxPools pools({{CKExplosionNodeFx::c_uIdent, {&blast}},
                         {CKShockWaveNodeFx::c_uIdent, {&wave}},
                         {CKFireBallNodeFx::c_uIdent, {&charge}}});
    b.LaunchJumpReceptionFX();
    EXPECT_EQ(blast.m_pData, &b.m_aExplosions[2]);
    EXPECT_EQ(blast.GetEffectPosition().x, 2.0f);  // the fall's explosion at the boss
    EXPECT_EQ(blast.GetEffectPosition().y, 0.0f);
    EXPECT_EQ(w.m_Camera.m_pQuakeDatas, &b.m_aQuakes[3]);
    EXPECT_FLOAT_EQ(b.m_aQuakes[3].m_fAmplitudeScale, 4.0f);
    using V = std::vector<std::pair<int, float>>;
    EXPECT_EQ(w.Vibrations(), (V{{203, 3.5f}, {1203, 3.5f}}));
    ASSERT_EQ(b.m_pCurrentShockWave, &wave);
    EXPECT_EQ(wave.m_pData, &b.m_aShockWaves[2]);
    EXPECT_EQ(wave.m_Sphere.m_pBoundingOwner, &b);
    EXPECT_EQ(wave.m_Sphere.m_u8Category, 2);
    EXPECT_EQ(wave.m_Sphere.m_u16OwnerValue, 0x248);
    EXPECT_EQ(b.m_fCurrentShockWaveJumpOver, 1.5f);
    EXPECT_TRUE(b.m_u32BossFlags & B::eFlagImpactLaunched);

    // The charge: its effect follows hot spot 14 along the boss's facing, the
    // trail fades in, the particles move to hot spot 18 and run.
    CSGBranch body, chest, home;
    CSGHotSpot aSpots[2];
    aSpots[0].m_pNode = &body;
    aSpots[1].m_pNode = &chest;
    b.m_apHotSpots[14] = &aSpots[0];
    b.m_apHotSpots[18] = &aSpots[1];
    kr5boss::CCountingParticles aParticles[2];
    for (unsigned u = 0; u < 2; ++u)
    {
        home.AttachChild(&aParticles[u]);
        b.m_apParticles[4 + u] = &aParticles[u];
    }
    b.LaunchAttackPickedFX();
    ASSERT_EQ(b.m_pCurrentChargeEffect, &charge);
    EXPECT_EQ(charge.m_pHotSpot, &aSpots[0]);
    EXPECT_EQ(charge.m_vDirection.z, -1.0f);  // kept negated
    EXPECT_EQ((b.m_u32Request >> 9) & 3u, 1u);
    EXPECT_TRUE(b.m_u32BossFlags & B::eFlagChargeLaunched);
    for (kr5boss::CCountingParticles const& particles : aParticles)
    {
        EXPECT_EQ(particles.m_pParent, &chest);
        EXPECT_GT(particles.m_uSwitches, 0u);  // started
    }
    b.StopAttackPickedFX();
    EXPECT_EQ(b.m_pCurrentChargeEffect, nullptr);
    EXPECT_TRUE(charge.m_u8State & CKFireBallNodeFx::eFadingOut);
    EXPECT_FALSE(charge.IsReservedBy(&b));
    EXPECT_EQ((b.m_u32Request >> 9) & 3u, 3u);
    for (kr5boss::CCountingParticles& particles : aParticles)
    {
        chest.DetachChild(&particles);
    }
    b.m_apHotSpots[14] = b.m_apHotSpots[18] = nullptr;
}

// The alpha of the lever marker frame after frame (0.1 s each) under a script of requests.
TEST(CKHkR5BossFx, FadesRiseAndFallFromWhereTheyStandAndAZeroTimeFadesInOneStep)
{
    struct SRow
    {
        char const* m_szCase;
        float m_fIn;
        int m_iInFrames;     // frames asked to fade in before the fade out is asked
        float m_afAlphas[4];  // after the first four frames of the fade out
    };
    // Alpha 200: fade in at 100 a second (2 s), out at 200 a second (1 s).
    SRow const aRows[] = {
        {"out during the in, from 50", 2.0f, 5, {30.0f, 10.0f, 0.0f, 0.0f}},
        {"an in of no time is full at once", 0.0f, 2, {180.0f, 160.0f, 140.0f, 120.0f}},
        {"an in of NaN time too", std::nanf(""), 2, {180.0f, 160.0f, 140.0f, 120.0f}},
    };
    for (SRow const& r : aRows)
    {
        B b;
        CSGBranch marker;
        b.m_pLeverEffectNode = &marker;
        b.m_u8LeverEffectAlpha = 200;
        b.m_afLeverEffectFade[0] = r.m_fIn;
        b.m_afLeverEffectFade[1] = 1.0f;
        marker.m_ui32Flags |= CSGLeaf::eFlagHidden;
        kr5boss::CFrameTime time(0.1f);
        b.m_u32Request |= 1u << 19;
        for (int i = 0; i < r.m_iInFrames; ++i)
        {
            b.UpdateLeverFX(&time);
        }
        EXPECT_FALSE(marker.m_ui32Flags & CSGLeaf::eFlagHidden) << r.m_szCase;
        float const fBefore = b.m_aFades[1].m_fCurrent;
        b.m_u32Request = (b.m_u32Request & ~(3u << 19)) | (3u << 19);
        for (float fAlpha : r.m_afAlphas)
        {
            b.UpdateLeverFX(&time);
            EXPECT_FLOAT_EQ(b.m_aFades[1].m_fCurrent, fAlpha) << r.m_szCase << " from " << fBefore;
        }
        // Faded out: hidden, and both fields back to 0 (the first row only gets there).
        if (r.m_afAlphas[3] == 0.0f)
        {
            EXPECT_TRUE(marker.m_ui32Flags & CSGLeaf::eFlagHidden) << r.m_szCase;
            EXPECT_EQ((b.m_u32Phase >> 19) & 3u, 0u) << r.m_szCase;
            EXPECT_EQ((b.m_u32Request >> 19) & 3u, 0u) << r.m_szCase;
        }
    }
}

// The ball's own growth stretched over the fireball's charge time.
TEST(CKHkR5BossFx, ThePowerBallFollowsItsHotSpotAndGrowsOverTheChargeTime)
{
    struct SRow
    {
        float m_fCharge;
        float m_fGrowth;
        float m_fScale;
    };
    for (SRow const r : {SRow{2.0f, 0.5f, 4.0f}, SRow{0.0f, 0.5f, 1.0f}, SRow{2.0f, 0.0f, 1.0f}})
    {
        B b;
        CKR5BossSequence sequence;
        sequence.m_fFireBallChargeTime = r.m_fCharge;
        CKR5BossSequence* apSequences[1] = {&sequence};
        b.m_ppSequences = apSequences;
        b.m_u8SequenceCount = 1;
        b.m_PowerBall.m_fGrowthTime = r.m_fGrowth;
        CSGHotSpot spot;
        b.m_apHotSpots[21] = &spot;
        CKPowerBallNodeFx ball;
        kfx::CFxPools pools({{CKPowerBallNodeFx::c_uIdent, {&ball}}});
        b.LaunchPowerBall();
        EXPECT_EQ(ball.m_pData, &b.m_PowerBall) << r.m_fCharge << " " << r.m_fGrowth;
        EXPECT_EQ(ball.m_pHotSpot, &spot);
        EXPECT_FLOAT_EQ(b.m_PowerBall.m_fTimeScale, r.m_fScale) << r.m_fCharge << " " << r.m_fGrowth;
        EXPECT_TRUE(b.m_PowerBall.m_u8Options & CKPowerBallFxData::c_u8StopWhenGrown);
        EXPECT_FALSE(ball.m_u8State & IKFx::eStateStopped);  // started
        b.m_apHotSpots[21] = nullptr;
        b.m_ppSequences = nullptr;
        b.m_u8SequenceCount = 0;
    }
}

TEST(CKHkR5BossFx, TheTrailLiesUnderTheBossFacingAsItDoesFourTimesItsSize)
{
    kgl::CGraphicWorld graphic;  // the nodes' frames
    B b;
    CSGBranch boss, trail;
    CMatrix34 m;
    LwMatrixSetIdentity(&m);
    m.right = {0.0f, 0.0f, -1.0f};  // facing +X
    m.at = {1.0f, 0.0f, 0.0f};
    m.pos = {3.0f, 0.0f, 7.0f};
    m.flags = 0;
    boss.SetLocalMatrix(&m);
    boss.UpdateSceneGraph(true);
    b.m_pBossNode = &boss;
    b.m_pTrailNode = &trail;
    b.m_u8TrailAlpha = 200;
    b.m_afTrailFade[0] = 1.0f;
    trail.m_ui32Flags |= CSGLeaf::eFlagHidden;
    b.m_u32Request |= 1u << 9;
    kr5boss::CFrameTime time(0.1f);
    b.UpdateFX(&time);
    EXPECT_FALSE(trail.m_ui32Flags & CSGLeaf::eFlagHidden);
    LwMatrix const& t = trail.LocalMatrix();
    float const afGot[] = {t.right.x, t.right.y, t.right.z, t.up.x, t.up.y, t.up.z,
                           t.at.x,    t.at.y,    t.at.z,    t.pos.x, t.pos.y, t.pos.z};
    float const afWant[] = {0.0f, 0.0f, -4.0f, 0.0f, 4.0f, 0.0f, 4.0f, 0.0f, 0.0f, 3.0f, 0.0f, 7.0f};
    for (unsigned i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(afGot[i], afWant[i], 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(b.m_aFades[0].m_fCurrent, 20.0f);  // 200 a second, after its first frame
    b.m_pBossNode = nullptr;
}

TEST(CKHkR5BossFx, TheRayIsFullExactlyWhenTheJumpLandsAndGrowsOnWhileItFades)
{
    kgl::CGraphicWorld graphic;  // the ray's frame
    B b;
    CKR5BossSequence sequence;
    sequence.m_fJumpAirTime = 0.5f;
    CKR5BossSequence* apSequences[1] = {&sequence};
    b.m_ppSequences = apSequences;
    b.m_u8SequenceCount = 1;
    CSGBranch ray;
    b.m_pRayNode = &ray;
    b.m_u8RayAlpha = 255;
    float const afRay[6] = {0.25f, 0.5f, 0.0f, 0.0f, 6.0f, 10.0f};  // in, out, -, initial, full, growth
    std::copy(afRay, afRay + 6, b.m_afRayFade);
    b.m_vLandingPoint = CVector3(7.0f, 0.0f, 9.0f);
    kr5boss::CFrameTime time(0.125f);
    b.m_u32Request |= 1u << 21;
    float afScales[6];
    for (float& f : afScales)
    {
        b.UpdateRaytFX(&time);
        f = b.m_aFades[4].m_fCurrent;
    }
    // 12 a second from 0: full after the fourth frame, 0.5 s, not before.
    EXPECT_EQ(afScales[2], 4.5f);
    EXPECT_EQ(afScales[3], 6.0f);
    EXPECT_EQ((b.m_u32Phase >> 21) & 3u, 2u);  // reached on the frame that sees it
    LwMatrix const& m = ray.LocalMatrix();
    EXPECT_EQ(m.right.x, 6.0f);
    EXPECT_EQ(m.at.z, 6.0f);
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_EQ(m.pos.x, 7.0f);
    EXPECT_EQ(m.pos.z, 9.0f);
    // Fading out, it keeps growing; once gone, it is back at its initial scale.
    b.m_u32Request = (b.m_u32Request & ~(3u << 21)) | (3u << 21);
    b.UpdateRaytFX(&time);
    EXPECT_FLOAT_EQ(b.m_aFades[4].m_fCurrent, 7.25f);
    for (int i = 0; i < 10 && !(ray.m_ui32Flags & CSGLeaf::eFlagHidden); ++i)
    {
        b.UpdateRaytFX(&time);
    }
    EXPECT_TRUE(ray.m_ui32Flags & CSGLeaf::eFlagHidden);
    EXPECT_EQ(b.m_aFades[4].m_fCurrent, 0.0f);
    b.m_ppSequences = nullptr;
    b.m_u8SequenceCount = 0;
}

TEST(CKHkR5BossFx, TheWeakPointClosesByItselfTheWoundTimeAfterTheLastWound)
{
    B b;
    kr5boss::CCountingParticles sparks;
    sparks.m_ui32Flags |= CParticlesNodeFx::eFlagEmitting;
    b.m_apParticles[6] = &sparks;
    b.m_fLastWound = 1.0f;
    b.m_fWoundTime = 2.0f;
    kr5boss::CFrameTime time(0.1f);
    time.m_afTotals[IKTime::eGame] = 2.9f;
    b.UpdateHitPointFX(&time);
    EXPECT_EQ((b.m_u32Request >> 11) & 3u, 0u);
    EXPECT_EQ(sparks.m_uSwitches, 0u);
    time.m_afTotals[IKTime::eGame] = 3.0f;
    b.UpdateHitPointFX(&time);
    EXPECT_EQ((b.m_u32Request >> 11) & 3u, 3u);  // closing
    EXPECT_EQ(sparks.m_uSwitches, 1u);  // the sparks stopped
}
TEST(CKHkR5BossFx, TheArcsStayTheirDurationAndReAimEachAtItsOwnInterval)
{
    for (bool bPool : {true, false})  // without free arcs the rest still runs
    {
        SFxWorld w;
        B& b = w.m_Boss;
        b.m_fArcDuration = 1.0f;
        b.m_afArcIntervals[0] = 0.25f;
        b.m_afArcIntervals[1] = 0.5f;
        CKElectricArcNodeFx aArcs[2];
        std::vector<IKFx*> arcs;
        if (bPool)
        {
            arcs = {&aArcs[0], &aArcs[1]};
        }
        kfx::CFxPools pools({{CKElectricArcNodeFx::c_uIdent, arcs}});
        std::srand(9);
        b.LaunchElectricArcFx();
        EXPECT_TRUE(b.m_u32BossFlags & B::eFlagArcsShown) << bPool;
        kr5boss::CFrameTime time(0.125f);
        std::string sAims;
        CVector3 avEnds[2] = {aArcs[0].m_vEnd, aArcs[1].m_vEnd};
        int iFrames = 0;
        for (; iFrames < 20 && (b.m_u32BossFlags & B::eFlagArcsShown); ++iFrames)
        {
            b.UpdateFX(&time);
            for (unsigned u = 0; u < 2; ++u)
            {
                CVector3 const& v = aArcs[u].m_vEnd;
                if (!(v == avEnds[u]))
                {
                    sAims += std::to_string(u) + "@" + std::to_string(iFrames + 1) + " ";
                    avEnds[u] = v;
                    // Ahead of the boss (facing +Z from the origin) by 1 to 11, aside by up to 7.
                    EXPECT_GE(v.z, 1.0f);
                    EXPECT_LE(v.z, 11.0f);
                    EXPECT_LE(std::fabs(v.x), 7.0f);
                }
            }
        }
        EXPECT_EQ(iFrames, 9) << bPool;  // 1 s of 0.125 s frames, then the arcs go
        EXPECT_EQ(sAims, bPool ? "0@2 0@4 1@4 0@6 0@8 1@8 " : "") << bPool;  // every 0.25 s and 0.5 s
        EXPECT_FALSE(aArcs[0].IsReservedBy(&b));
        EXPECT_FALSE(aArcs[1].IsReservedBy(&b));
        EXPECT_EQ(b.m_apArcNodes[0], nullptr);
    }
}
// A record's NaN or infinite spin speed would leave a marker's frame NaN for
// good; a NaN arc duration or wound time would keep the arcs or the open weak
// point, and the effect steps, forever.
TEST(CKHkR5BossFx, MarkersTurnByTheirSpinAndBadRecordTimingsClearInsteadOfSticking)
{
    struct SRow
    {
        char const* m_szCase;
        bool m_bLever;   // else the weak-point marker
        float m_fSpin;   // radians a second
        float m_fCos;    // of the turn after one 0.1 s frame, between the right rows
    };
    SRow const aRows[] = {
        {"lever marker, 5 a second", true, 5.0f, std::cos(0.5f)},
        {"weak-point marker, 5 a second", false, 5.0f, std::cos(0.5f)},
        {"lever marker, NaN", true, std::nanf(""), 1.0f},
        {"weak-point marker, NaN", false, std::nanf(""), 1.0f},
        {"lever marker, infinite", true, std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (SRow const& r : aRows)
    {
        kgl::CGraphicWorld graphic;  // the markers' frames
        B b;
        CSGBranch marker;
        (r.m_bLever ? b.m_pLeverEffectNode : b.m_pHitPointEffectNode) = &marker;
        (r.m_bLever ? b.m_afLeverEffectFade : b.m_afHitPointEffectFade)[2] = r.m_fSpin;
        b.m_u32Request |= 1u << (r.m_bLever ? 19 : 17);
        kr5boss::CFrameTime time(0.1f);
        b.UpdateFX(&time);
        LwMatrix const& m = marker.LocalMatrix();
        float const afRows[] = {m.right.x, m.right.y, m.right.z, m.up.x, m.up.y, m.up.z, m.at.x, m.at.y, m.at.z};
        for (float f : afRows)
        {
            ASSERT_TRUE(std::isfinite(f)) << r.m_szCase;
        }
        EXPECT_NEAR(m.right.x, r.m_fCos, 1e-5f) << r.m_szCase;  // turned from the identity
        EXPECT_NEAR(r.m_bLever ? m.up.y : m.at.z, 1.0f, 1e-5f) << r.m_szCase;  // about its own axis
    }
    // The arcs of a NaN duration go at the next step.
    SFxWorld w;
    B& b = w.m_Boss;
    b.m_fArcDuration = std::nanf("");
    CKElectricArcNodeFx aArcs[2];
    kfx::CFxPools pools({{CKElectricArcNodeFx::c_uIdent, {&aArcs[0], &aArcs[1]}}});
    b.LaunchElectricArcFx();
    ASSERT_NE(b.m_apArcNodes[0], nullptr);
    kr5boss::CFrameTime time(0.1f);
    b.UpdateFX(&time);
    EXPECT_FALSE(b.m_u32BossFlags & B::eFlagArcsShown);
    EXPECT_FALSE(aArcs[0].IsReservedBy(&b));
    EXPECT_FALSE(aArcs[1].IsReservedBy(&b));
    // A NaN wound time closes the weak point at the next step instead of never.
    kr5boss::CCountingParticles sparks;
    sparks.m_ui32Flags |= CParticlesNodeFx::eFlagEmitting;
    b.m_apParticles[6] = &sparks;
    b.m_fLastWound = 1.0f;
    b.m_fWoundTime = std::nanf("");
    time.m_afTotals[IKTime::eGame] = 1.5f;
    b.UpdateFX(&time);
    EXPECT_EQ((b.m_u32Request >> 11) & 3u, 3u);
    EXPECT_EQ(sparks.m_uSwitches, 1u);
    b.m_apParticles[6] = nullptr;
}
TEST(CKHkR5BossFx, ABossWithoutNodesServicesOrDataLaunchesNothingAndGoesOn)
{
    // No camera, input or effect service, no hot spot, particle, node or sound.
    B b;
    kr5boss::CFrameTime time(0.1f);
    b.m_fLeaderDistance = 50.0f;
    b.LaunchBossWalkFX(0);
    b.LaunchBossWalkFX(7);  // no such foot
    b.m_u8State = B::eAttackPunchStandard;
    b.LaunchPunchFx(b.m_aExplosions[0], b.m_aQuakes[1], b.m_aShockWaves[0], CVector3(), 1);
    b.LaunchJumpReceptionFX();
    b.LaunchAttackPickedFX();
    b.StopAttackPickedFX();
    b.LaunchElectricArcFx();
    b.LaunchPowerBall();
    b.m_u32Request |= (1u << 9) | (1u << 17) | (1u << 19) | (1u << 21);
    b.UpdateFX(&time);
    EXPECT_EQ(b.m_pCurrentShockWave, nullptr);
    EXPECT_EQ(b.m_pCurrentChargeEffect, nullptr);
    EXPECT_TRUE(b.m_u32BossFlags & B::eFlagImpactLaunched);
    EXPECT_EQ((b.m_u32Request >> 9) & 3u, 3u);  // the trail asked to fade out, with no node to fade
    EXPECT_EQ(b.m_u32Phase, 0u);                // no fade ran
    EXPECT_EQ(b.m_aQuakes[1].m_fAmplitudeScale, 0.0f);  // written even with no camera to quake
}
}  // namespace r5bossfxtest
