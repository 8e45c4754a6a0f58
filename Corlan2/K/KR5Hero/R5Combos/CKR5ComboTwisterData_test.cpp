// The Twister's data object and the combos' shared frame: the factory row,
// the record and its cuts, the level ladder and the squad spawn cut as
// tables, and the whirlwind's frame on a recording outlet: its drift, its
// captures and kills, its arcs, its spheres and its stop.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

using kr5combo::CTestComboOutlet;

namespace
{
// ---- Registration and record ----

TEST(CKR5ComboTwisterData, IdentsTheFactoryRowAndWhatItLeavesAlone)
{
    CKR5ComboTwisterData data;
    EXPECT_EQ(CKR5ComboTwisterData::c_uIdent, 3846u);
    EXPECT_TRUE(data.IsKindOfClass(3846u));
    EXPECT_TRUE(data.IsKindOfClass(KMakeIdent(6, 0)));
    EXPECT_TRUE(data.IsKindOfClass(KMakeIdent(12, 0)));
    EXPECT_FALSE(data.IsKindOfClass(KMakeIdent(6, 61)));
    EXPECT_EQ(data.GetClassType(), 6u);
    EXPECT_EQ(data.GetClassID(), 60u);
    EXPECT_EQ(data.MessageProc(0x0900, nullptr), 1u);
    EXPECT_EQ(data.RecursiveRegistration(eSerializationLevel), 1);
    EXPECT_EQ(data.GetInfo(nullptr, eGetInfoAccessor), 1);
    CKTestMemFile saved;
    EXPECT_EQ(data.Save(&saved, eSerializationLevel), 1);
    EXPECT_TRUE(saved.m_Bytes.empty());
    // Other types read nothing.
    CKTestMemFile other(std::vector<unsigned char>(8, 0xAB));
    EXPECT_EQ(data.Load(&other, ESerializationType(1)), 1);
    EXPECT_EQ(other.m_uPosition, 0u);
    kgl::CGraphicWorld graphic;  // a factory holding the registered classes
    IKBaseClass* pMade = InternKCreateClassTI(6, 60);
    EXPECT_NE(dynamic_cast<CKR5ComboTwisterData*>(pMade), nullptr);
    KDeleteClass(pMade);
}

// The record's plain floats, in the record's order.
std::vector<float*> TwisterFloats(CKR5ComboTwisterData& a_rD)
{
    return {&a_rD.fGroundArcPeriod, &a_rD.fDuration,      &a_rD.fOrbitRadius,   &a_rD.fCenterSphereRadius,
                    &a_rD.fSpeedLow,        &a_rD.fSpeedHigh,     &a_rD.fTurnRateLow,   &a_rD.fTurnRateHigh,
                    &a_rD.fSpinSpeedLow,    &a_rD.fSpinSpeedHigh, &a_rD.fScaleLow,      &a_rD.fScaleHigh,
                    &a_rD.fScaleRate,       &a_rD.fOrbitSpeedLow, &a_rD.fOrbitSpeedHigh, &a_rD.fFunnelRadiusBottom,
                    &a_rD.fFunnelHeightBottom, &a_rD.fFunnelRadiusTop, &a_rD.fFunnelHeightTop,
                    &a_rD.fCaptureRadiusLow, &a_rD.fCaptureRadiusHigh, &a_rD.fRiseSpeedLow, &a_rD.fRiseSpeedHigh,
                    &a_rD.fAttraction, &a_rD.fSpawnCutPeriod, &a_rD.fRingScaleRate, &a_rD.fRingSwingAngle,
                    &a_rD.fRingSwingSpeed};
}

// Values that differ from their neighbours, so that a field read out of
// place shows.
void FillTwister(CKR5ComboTwisterData& a_rD)
{
    a_rD.Ladder.ui32Levels = 3;
    a_rD.SkyArcData.m_fLifetime = 0.75f;
    a_rD.vThirdParticleOffset = CVector3(0.1f, 0.2f, 0.3f);
    a_rD.vGroundArcOffset = CVector3(0.0f, 0.5f, 0.0f);
    float f = 1.0f;
    for (float* pf : TwisterFloats(a_rD))
    {
        *pf = f;
        f += 0.5f;
    }
    a_rD.afUvScroll[0] = 0.25f;
    a_rD.afUvScroll[1] = -0.25f;
    a_rD.afUvScrollHigh[1] = 9.0f;
    a_rD.Ladder.ui8PunchesPerLevel = 3;
    kr5combo::SetWindows(a_rD, {1.5f, 1.0f, 0.5f});
    a_rD.ui8MaxCaptured = 4;
    a_rD.Effects.ui8WeatherPreset = 5;
    a_rD.Effects.ui8ScreenBlend = 2;
    a_rD.Effects.ScreenColor = {10, 20, 30, 40};
}

TEST(CKR5ComboTwisterData, TheRecordLoadsAndEveryShortReadFails)
{
    kgl::CGraphicWorld graphic;
    CSGBranch node;
    CSGLeaf node2, ring;
    CKFlashFxData otherKind;
    CKR5ComboTwisterData written;
    FillTwister(written);
    kr5combo::STwisterRefs refs;
    refs.m_pNode = &node;
    refs.m_pNode2 = &node2;
    refs.m_pRing = &ring;
    CKTestMemFile file;
    ASSERT_TRUE(kr5combo::WriteTwisterRecord(&file, written, refs));
    CKTestMemFile in(file.m_Bytes);
    CKR5ComboTwisterData read;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(read.pTwisterNode, &node);
    EXPECT_EQ(read.pTwisterNode2, &node2);
    EXPECT_EQ(read.pRingNode, &ring);
    EXPECT_EQ(read.Ladder.LevelCount(), 3);
    EXPECT_EQ(read.SkyArcData.m_fLifetime, 0.75f);
    EXPECT_EQ(read.vThirdParticleOffset.z, 0.3f);
    EXPECT_EQ(read.fGroundArcPeriod, 1.0f);
    EXPECT_EQ(read.fCenterSphereRadius, 2.5f);
    EXPECT_EQ(read.fOrbitSpeedHigh, 8.0f);
    EXPECT_EQ(read.afUvScroll[1], -0.25f);
    EXPECT_EQ(read.afUvScrollHigh[1], 9.0f);
    EXPECT_EQ(read.Ladder.ui8PunchesPerLevel, 3);
    ASSERT_EQ(read.Ladder.u32WindowCount, 3u);
    EXPECT_EQ(read.Ladder.pfWindows[2], 0.5f);
    EXPECT_EQ(read.ui8MaxCaptured, 4);
    EXPECT_NE(read.aCaptured, nullptr);
    EXPECT_EQ(read.fFunnelRadiusBottom, 8.5f);
    EXPECT_EQ(read.fRingSwingSpeed, 14.5f);
    kr5combo::ExpectSameFloats(TwisterFloats(read), TwisterFloats(written));
    EXPECT_EQ(read.Effects.ui8WeatherPreset, 5);
    EXPECT_EQ(read.Effects.ui8ScreenBlend, 2);
    EXPECT_EQ(read.Effects.ScreenColor, (CColor{10, 20, 30, 40}));
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKR5ComboTwisterData cutData;
        EXPECT_EQ(cutData.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
    }
    // A window count beyond the bytes left fails before any table is made;
    // nodes of another kind read as null.
    uint32_t const u32Huge = 0xFFFFFFFFu;
    CKTestMemFile huge;
    ASSERT_TRUE(kr5combo::WriteTwisterRecord(&huge, written, refs, &u32Huge));
    CKTestMemFile hugeIn(huge.m_Bytes);
    CKR5ComboTwisterData refused;
    EXPECT_EQ(refused.Load(&hugeIn, eSerializationLevel), 0);
    EXPECT_EQ(refused.Ladder.pfWindows, nullptr);
    refs.m_pNode = &otherKind;
    CKTestMemFile swapped;
    ASSERT_TRUE(kr5combo::WriteTwisterRecord(&swapped, written, refs));
    CKTestMemFile swappedIn(swapped.m_Bytes);
    CKR5ComboTwisterData nulled;
    ASSERT_EQ(nulled.Load(&swappedIn, eSerializationLevel), 1);
    EXPECT_EQ(nulled.pTwisterNode, nullptr);
    EXPECT_FALSE(nulled.HasMeshes());
}

// ---- The level ladder ----

struct SLadderCase
{
    char const* m_szName;
    uint8_t m_u8Levels;
    std::vector<float> m_Windows;
    uint8_t m_u8Punches;                 // per level, as stored
    std::vector<std::pair<float, bool>> m_Frames;  // time step, punched
    uint8_t m_u8Level;                   // after the frames
    int m_iLastChange;
    float m_fGauge;
};

TEST(SR5ComboLadder, ClimbsPastNPunchesDropsOnARunOutAndFillsTheGauge)
{
    float const c_fThird = 1.0f / 3.0f;
    std::vector<std::pair<float, bool>> const N3 = {{0.1f, true}, {0.1f, true}, {0.1f, true}};
    std::vector<std::pair<float, bool>> N4 = N3;
    N4.push_back({0.1f, true});
    std::vector<std::pair<float, bool>> RunOut = N4;
    RunOut.push_back({1.0f, false});
    std::vector<std::pair<float, bool>> Back = RunOut;
    Back.push_back({0.1f, true});
    SLadderCase const aCases[] = {
        {"N punches stay", 3, {1.0f, 1.0f, 1.0f}, 3, N3, 1, 0, 0.25f},
        {"N + 1 climb", 3, {1.0f, 1.0f, 1.0f}, 3, N4, 2, 1, (1.0f + c_fThird) * 0.25f},
        {"a run-out window drops", 3, {1.0f, 1.0f, 1.0f}, 3, RunOut, 1, -1, 0.25f},
        {"one punch climbs back", 3, {1.0f, 1.0f, 1.0f}, 3, Back, 2, 1, (1.0f + c_fThird) * 0.25f},
        {"half the window gone", 3, {1.0f, 1.0f, 1.0f}, 3, {{0.1f, true}, {0.5f, false}}, 1, 0,
         (0.5f * c_fThird) * 0.25f},
        {"one level: full at N", 1, {1.0f}, 3, N4, 1, 0, 0.25f},
        {"one level: a third", 1, {1.0f}, 3, {{0.1f, true}}, 1, 0, c_fThird * 0.25f},
        {"short table: the last window", 3, {1.0f}, 1, {{0.1f, true}, {0.1f, true}, {0.5f, false}}, 2, 1,
         (1.0f + 0.5f) * 0.25f},
        {"no windows: level 1, gauge 0", 3, {}, 1, N4, 1, 0, 0.0f},
        {"zero punches read as one", 3, {1.0f, 1.0f, 1.0f}, 0, {{0.1f, true}, {0.1f, true}}, 2, 1, 0.5f},
        {"zero window: no share", 1, {0.0f}, 1, {{0.1f, true}}, 1, 0, 0.0f},
    };
    for (SLadderCase const& c : aCases)
    {
        CKR5ComboTwisterData d;  // owns the table
        kr5combo::SetWindows(d, c.m_Windows);
        SR5ComboLadder& ladder = d.Ladder;
        ladder.ui32Levels = c.m_u8Levels;
        ladder.ui8PunchesPerLevel = c.m_u8Punches;
        ladder.Start();
        int iChange = 0;
        float fGauge = -1.0f;
        for (auto const& frame : c.m_Frames)
        {
            int const i = ladder.CheckLevel(frame.first, frame.second, fGauge);
            iChange = i ? i : iChange;
        }
        EXPECT_EQ(ladder.Level(), c.m_u8Level) << c.m_szName;
        EXPECT_EQ(iChange, c.m_iLastChange) << c.m_szName;
        EXPECT_NEAR(fGauge, c.m_fGauge, 1e-5f) << c.m_szName;
        EXPECT_LE(fGauge, float(ladder.Level()) * 0.25f + 1e-6f) << c.m_szName;
    }
}

// ---- The squad spawn cut ----

TEST(SR5SquadSpawnCut, CutsEveryPeriodOverTheFramesMostHitsAndKeepsFourSquads)
{
    CKGrpSquad aSquads[5];
    for (CKGrpSquad& squad : aSquads)
    {
        squad.m_u8EntryCount = 1;
        squad.m_aEntries[0].m_i16Total = 100;
        squad.m_aEntries[0].m_u16Spawned = 0;
    }
    auto const Removed = [&](unsigned a_u) { return unsigned(aSquads[a_u].m_aEntries[0].m_u16Spawned); };
    SR5SquadSpawnCut cut;
    cut.Clear();
    cut.Step(5.0f);  // nobody met: the timer stays
    EXPECT_EQ(cut.fTimer, 0.0f);
    // Squad 0 met twice this frame: the period is halved.
    cut.Meet(&aSquads[0]);
    cut.Meet(&aSquads[0]);
    cut.Meet(&aSquads[1]);
    cut.Step(0.6f);
    EXPECT_EQ(Removed(0), 1u);
    EXPECT_EQ(Removed(1), 1u);
    EXPECT_EQ(cut.fTimer, 0.0f);
    // No hits now: the full period, counted over frames.
    cut.Step(0.6f);
    EXPECT_EQ(Removed(0), 1u);
    cut.Step(0.6f);
    EXPECT_EQ(Removed(0), 2u);
    EXPECT_EQ(Removed(1), 2u);
    // A fifth squad is ignored.
    for (CKGrpSquad& squad : aSquads)
    {
        cut.Meet(&squad);
    }
    EXPECT_EQ(cut.apSquads[3], &aSquads[3]);
    cut.Step(1.5f);
    EXPECT_EQ(Removed(3), 1u);
    EXPECT_EQ(Removed(4), 0u);
    cut.Clear();
    EXPECT_EQ(cut.apSquads[0], nullptr);
    EXPECT_EQ(cut.fPeriod, 1.0f);
}

// ---- The whirlwind ----

// A Twister of three levels over the enemy level of the hero tests: main
// node, second node and ring; enemies far away unless placed.
struct STwister
{
    STwister()
    {
        FillTwister(m_Data);
        m_Data.pTwisterNode = &m_Node;
        m_Data.pTwisterNode2 = &m_Node2;
        m_Data.pRingNode = &m_Ring;
        m_Data.m_pOutlet = &m_Outlet;
        m_Data.fGroundArcPeriod = 100.0f;  // no ground arcs unless a test asks
        m_Data.fSpeedLow = 4.0f;
        m_Data.fSpeedHigh = 8.0f;
        m_Data.fTurnRateLow = 2.0f;
        m_Data.fCaptureRadiusLow = 2.0f;
        m_Data.fCaptureRadiusHigh = 4.0f;
        m_Data.fRiseSpeedLow = 1.0f;
        m_Data.fFunnelHeightBottom = 0.0f;
        m_Data.fFunnelRadiusBottom = 1.0f;
        m_Data.fFunnelHeightTop = 3.0f;
        m_Data.fFunnelRadiusTop = 2.5f;
        m_Data.fAttraction = 1.0f;
        m_Data.fOrbitRadius = 0.5f;
        m_Data.fOrbitSpeedLow = 1.0f;
        m_Data.aCaptured = new CKR5ComboTwisterData::SCaptured[m_Data.ui8MaxCaptured];
        m_Level.List(4, 0);
        for (kr5hero::CTestR5Enemy& enemy : m_Level.m_aEnemies)
        {
            enemy.SetKilled(false);
            enemy.m_vPosition = CVector3(500.0f, 0.0f, 500.0f);
        }
    }
    void Start() { m_Data.StartTwister(CVector3(), CVector3(0.0f, 0.0f, 1.0f)); }
    CVector3 Frame(CVector3 const& a_vStick = CVector3(), float a_fDt = 0.1f)
    {
        CVector3 vMove;
        m_Data.UpdateTwister(a_fDt, a_vStick, m_vCentre, vMove);
        return vMove;
    }
    kr5hero::CTestR5Enemy& Enemy(unsigned a_u) { return m_Level.m_aEnemies[a_u]; }
    bool Killed(unsigned a_u) { return (Enemy(a_u).m_u32Flags & IKHkEnemy::eLifeKilled) != 0; }

    kgl::CGraphicWorld m_Graphic;
    kr5hero::SR5EnemyLevel m_Level;
    CSGBranch m_Node;
    CSGLeaf m_Node2, m_Ring;
    CTestComboOutlet m_Outlet;
    CKR5ComboTwisterData m_Data;
    CVector3 m_vCentre;
};

TEST(CKR5ComboTwisterData, StartShowsTheMeshesAtLevelOneAndPlaysTheStartEffects)
{
    STwister t;
    t.m_Node.m_ui32Flags |= CSGLeaf::eFlagHidden;
    t.m_Node2.m_ui32Flags |= CSGLeaf::eFlagHidden;
    t.m_Data.StartTwister(CVector3(1.0f, 2.0f, 3.0f), CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(t.m_Node.IsHidden());
    EXPECT_FALSE(t.m_Node2.IsHidden());
    EXPECT_EQ(CVector3(t.m_Node.LocalMatrix().pos), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(t.m_Data.Ladder.Level(), 1);
    EXPECT_EQ(t.m_Data.fSpeed, 4.0f);
    EXPECT_EQ(t.m_Data.fSpeedStep, 1.0f);  // (8 - 4) / (3 + 1)
    EXPECT_EQ(t.m_Data.fCaptureRadiusStep, 0.5f);
    EXPECT_EQ(t.m_Data.SpawnCut.fPeriod, 1.0f);
    EXPECT_EQ(t.m_Data.RingScale.m_fCurrent, 2.0f);
    EXPECT_EQ(t.m_Outlet.Joined(), "effect, sound 1, sound 3 loop, trigger, quake");
    // Every request sets the sound's pitch back to 1, playing or not: a
    // dictionary sound may come with another pitch.
    ASSERT_EQ(t.m_Outlet.m_Pitches.size(), 4u);
    EXPECT_EQ(t.m_Outlet.m_Pitches[0], -1.0f);
    EXPECT_EQ(t.m_Outlet.m_Pitches[1], 1.0f);
    EXPECT_EQ(t.m_Outlet.m_Pitches[3], 1.0f);
    // Data naming the main node as its own ring closes no loop in the tree.
    STwister loop;
    loop.m_Data.pRingNode = &loop.m_Node;
    loop.Start();
    loop.Frame();
    EXPECT_EQ(loop.m_Node.m_pParent, nullptr);
    // Without its meshes nothing starts.
    STwister bare;
    bare.m_Data.pTwisterNode2 = nullptr;
    bare.Start();
    CVector3 const vMove = bare.Frame(CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(bare.m_Outlet.m_Log.empty());
    EXPECT_EQ(vMove, CVector3());
}

TEST(CKR5ComboTwisterData, TheWhirlwindFollowsTheStickDriftsToAnEnemyWithinReachAndStopsWithoutEither)
{
    // The stick alone: along it, never faster than the speed.
    {
        STwister t;
        t.Start();
        CVector3 vMove;
        for (int i = 0; i < 20; ++i)
        {
            vMove = t.Frame(CVector3(1.0f, 0.0f, 0.0f));
            EXPECT_LE(std::sqrt(vMove.x * vMove.x + vMove.z * vMove.z), 4.0f * 0.1f + 1e-5f);
        }
        EXPECT_NEAR(vMove.x, 0.4f, 1e-5f);
        EXPECT_NEAR(vMove.z, 0.0f, 1e-5f);
    }
    // An enemy 50 units to the left pulls it; one 101 units away does not,
    // and with no stick the whirlwind slows to a stop.
    for (float fX : {-50.0f, -101.0f})
    {
        STwister t;
        t.Enemy(0).m_vPosition = CVector3(fX, 0.0f, 0.0f);
        t.Start();
        CVector3 vMove;
        for (int i = 0; i < 30; ++i)
        {
            vMove = t.Frame();
        }
        if (fX > -100.0f)
        {
            EXPECT_EQ(t.m_Data.pMagneticEnemy, &t.Enemy(0));
            EXPECT_NEAR(vMove.x, -0.4f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(t.m_Data.pMagneticEnemy, nullptr);
            EXPECT_EQ(vMove, CVector3());
        }
    }
    // An enemy at the centre itself gives no pull.
    STwister t;
    t.Enemy(0).m_vPosition = CVector3();
    t.Enemy(0).m_bStunable = true;  // left alone in the capture radius
    t.Start();
    for (int i = 0; i < 30; ++i)
    {
        t.Frame();
    }
    EXPECT_EQ(t.m_Data.pMagneticEnemy, &t.Enemy(0));
    EXPECT_EQ(t.m_Data.vDirection, CVector3());
}

TEST(CKR5ComboTwisterData, KnockedOutEnemiesAreTakenOthersInReachKilledAndStunableOnesLeft)
{
    STwister t;
    t.Enemy(0).m_vPosition = CVector3(0.5f, 0.0f, 0.0f);
    t.Enemy(0).m_u8State = CKHkR5Enemy::eStateStoned;
    t.Enemy(1).m_vPosition = CVector3(1.5f, 0.0f, 0.0f);  // within 2
    t.Enemy(2).m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
    t.Enemy(2).m_bStunable = true;
    t.Enemy(3).m_vPosition = CVector3(0.0f, 0.0f, 2.5f);  // beyond 2
    t.Start();
    t.Frame();
    EXPECT_TRUE(t.m_Data.IsEnemyInList(&t.Enemy(0)));
    EXPECT_NE(t.Enemy(0).m_u32Flags & CKHkR5Enemy::eFlagTaken, 0u);
    EXPECT_EQ(t.Enemy(0).m_u8NextAnim, CKR5ComboTwisterData::c_u8CapturedAnim);
    EXPECT_EQ(t.m_Data.ui8CapturedCount, 1);
    EXPECT_FALSE(t.Killed(0));
    EXPECT_TRUE(t.Killed(1));
    EXPECT_FALSE(t.Killed(2));
    EXPECT_FALSE(t.Killed(3));
}

TEST(CKR5ComboTwisterData, CapturedEnemiesRideOnTheMeshesSideAndAreKilledAboveTheTopAndAtTheStop)
{
    STwister t;
    t.m_Data.ui8MaxCaptured = 2;
    for (unsigned e = 0; e < 3; ++e)
    {
        t.Enemy(e).m_vPosition = CVector3(1.0f, 0.0f, float(e) * 0.1f);
        t.Enemy(e).m_u8State = CKHkR5Enemy::eStateStoned;
    }
    t.Enemy(1).m_vPosition.y = 1.0f;  // starts higher: leaves first
    t.Start();
    t.Frame();
    // The list holds two: the third waits.
    EXPECT_EQ(t.m_Data.ui8CapturedCount, 2);
    EXPECT_FALSE(t.m_Data.IsEnemyInList(&t.Enemy(2)));
    for (int i = 0; i < 5; ++i)
    {
        t.Frame();
        float const fPhase = t.m_Data.fOrbitPhase;
        for (unsigned e = 0; e < 2; ++e)
        {
            CKR5ComboTwisterData::SCaptured const& entry = t.m_Data.aCaptured[e];
            ASSERT_EQ(entry.pEnemy, &t.Enemy(e));
            CVector3 const v = t.Enemy(e).m_vPosition;
            // On the meshes' side of the centre, at the entry's own radius and height.
            EXPECT_NEAR(v.x, std::sin(fPhase) * entry.fRadius, 1e-5f);
            EXPECT_NEAR(v.z, std::cos(fPhase) * entry.fRadius, 1e-5f);
            EXPECT_NEAR(v.y, entry.fHeight, 1e-6f);
        }
    }
    EXPECT_NEAR(t.Enemy(0).m_vPosition.y, 0.6f, 1e-5f);  // six frames at 1 unit a second
    // Enemy 1 passes the top (3) after twenty-one frames: killed, its entry taken by enemy 2.
    for (int i = 0; i < 20; ++i)
    {
        t.Frame();
    }
    EXPECT_TRUE(t.Killed(1));
    EXPECT_FALSE(t.Killed(0));
    EXPECT_TRUE(t.m_Data.IsEnemyInList(&t.Enemy(2)));
    EXPECT_EQ(t.m_Data.ui8CapturedCount, 2);
    t.m_Data.StopTwister();
    EXPECT_TRUE(t.Killed(0));
    EXPECT_TRUE(t.Killed(2));
    EXPECT_EQ(t.m_Data.ui8CapturedCount, 0);
}

TEST(CKR5ComboTwisterData, EqualFunnelHeightsAndEnemiesKilledElsewhereKeepTheListSound)
{
    STwister t;
    t.m_Data.fFunnelHeightBottom = t.m_Data.fFunnelHeightTop = 3.0f;
    t.Enemy(0).m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
    t.Enemy(0).m_u8State = CKHkR5Enemy::eStateStoned;
    t.Enemy(1).m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
    t.Enemy(1).m_u8State = CKHkR5Enemy::eStateStoned;
    t.Start();
    t.Frame();
    ASSERT_EQ(t.m_Data.ui8CapturedCount, 2);
    float const fRadius = t.m_Data.aCaptured[0].fRadius;
    t.Frame();
    // The funnel is its bottom radius (1): the entry grows towards it, no NaN.
    EXPECT_TRUE(std::isfinite(t.m_Data.aCaptured[0].fRadius));
    EXPECT_NEAR(t.m_Data.aCaptured[0].fRadius, fRadius + (fRadius < 1.0f ? 0.1f : -0.1f), 1e-5f);
    // Killed by other means: the entry is freed before the next frame uses it.
    t.Enemy(1).SetKilled(true);
    t.Frame();
    EXPECT_FALSE(t.m_Data.IsEnemyInList(&t.Enemy(1)));
    EXPECT_EQ(t.m_Data.ui8CapturedCount, 1);
}

TEST(CKR5ComboTwisterData, LevelsMoveTheValuesAndLeavingTheTopHidesTheSecondMesh)
{
    STwister t;
    t.m_Data.Ladder.ui32Levels = 2;
    kr5combo::SetWindows(t.m_Data, {1.0f, 1.0f});
    t.m_Data.Ladder.ui8PunchesPerLevel = 1;
    t.Start();
    t.m_Data.CheckTwisterLevel(0.1f, true);
    t.m_Data.CheckTwisterLevel(0.1f, true);
    EXPECT_EQ(t.m_Data.Ladder.Level(), 2);
    EXPECT_NEAR(t.m_Data.fSpeed, 4.0f + 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(t.m_Data.RingScale.m_fTarget, 2.0f + 2.0f / 3.0f, 1e-5f);
    EXPECT_FALSE(t.m_Node2.IsHidden());
    t.m_Data.CheckTwisterLevel(1.5f, false);  // the window runs out
    EXPECT_EQ(t.m_Data.Ladder.Level(), 1);
    EXPECT_NEAR(t.m_Data.fSpeed, 4.0f, 1e-5f);
    EXPECT_TRUE(t.m_Node2.IsHidden());
    EXPECT_EQ(t.m_Outlet.m_Gauges.size(), 3u);
    // Climbing again keeps it hidden until the next start.
    t.m_Data.CheckTwisterLevel(0.1f, true);
    EXPECT_EQ(t.m_Data.Ladder.Level(), 2);
    EXPECT_TRUE(t.m_Node2.IsHidden());
    t.Start();
    EXPECT_FALSE(t.m_Node2.IsHidden());
}

TEST(CKR5ComboTwisterData, TheSkyArcEndsOneUnitAboveTheViewAndGroundArcsPlayOutAlone)
{
    STwister t;
    t.m_Data.fGroundArcPeriod = 0.15f;
    t.Start();
    srand(11);
    uint32_t const uU = KRandK();
    uint32_t const uW = KRandK();
    srand(11);
    t.Frame();
    float const fU = KRandSignedHalf(uU);
    float const fW = KRandSignedHalf(uW);
    float const fLength = std::sqrt(fU * fU + 1.0f + fW * fW);
    // The view's top at y = 10: one unit along the arc beyond it.
    EXPECT_NEAR(t.m_Outlet.m_vArcEnd.y, 10.0f + 1.0f / fLength, 1e-4f);
    CVector3 const vMain(t.m_Node.LocalMatrix().pos);  // where the orbit put the mesh
    EXPECT_EQ(t.m_Outlet.m_vArcStart, vMain);
    EXPECT_NEAR((t.m_Outlet.m_vArcEnd.x - vMain.x) / t.m_Outlet.m_vArcEnd.y, fU, 1e-4f);
    EXPECT_NEAR((t.m_Outlet.m_vArcEnd.z - vMain.z) / t.m_Outlet.m_vArcEnd.y, fW, 1e-4f);
    EXPECT_TRUE(t.m_Outlet.Has("sound 4 restart"));
    // The ground arc: its timer passes the period on the second frame, it is
    // unlocked at once; the ended sky arc is unlocked and a new one taken.
    t.m_Outlet.m_Log.clear();
    t.Frame();
    t.Frame();
    EXPECT_EQ(t.m_Outlet.Joined(), "take, unlock");
    t.m_Outlet.m_Ended.push_back(t.m_Data.pSkyArcFx);
    t.m_Outlet.m_Log.clear();
    t.Frame();
    t.Frame();
    EXPECT_EQ(t.m_Outlet.Joined(), "unlock, take, sound 4 restart");
    // No free node: the arc waits for the next frame.
    t.m_Outlet.m_Ended.push_back(t.m_Data.pSkyArcFx);
    t.m_Outlet.m_uFreeNodes = 0;
    t.Frame();
    EXPECT_EQ(t.m_Data.pSkyArcFx, nullptr);
}

TEST(CKR5ComboTwisterData, AttachBSHangsTheSpheresOnTheWhirlwindAndTheCentreOnTheWorld)
{
    STwister t;
    CKBoundingSphere s1, s2, centre;
    CSGBranch holder;
    holder.AttachChild(&s1);
    t.Start();
    t.m_Data.AttachBS(&s1, &s2, &centre);
    EXPECT_EQ(s1.m_pParent, &t.m_Node);
    EXPECT_EQ(s2.m_pParent, &t.m_Node);
    EXPECT_EQ(CVector3(s1.LocalMatrix().pos), CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(s1.m_fRadius, 2.0f - 0.3f, 1e-6f);
    EXPECT_NEAR(s2.m_fRadius, 2.0f * 1.2f, 1e-6f);
    EXPECT_EQ(centre.m_fRadius, t.m_Data.fCenterSphereRadius);
    EXPECT_NE(centre.m_pParent, &t.m_Node);
    EXPECT_EQ(t.m_Data.pCenterSphere, &centre);
    // The centre sphere follows the centre each frame.
    t.m_vCentre = CVector3(3.0f, 0.0f, 4.0f);
    t.Frame();
    EXPECT_EQ(CVector3(centre.LocalMatrix().pos), t.m_vCentre);
    t.m_Node.DetachChild(&s1);
    t.m_Node.DetachChild(&s2);
}

TEST(CKR5ComboTwisterData, StopHidesTheMeshesAndEndsEveryEffect)
{
    STwister t;
    t.Start();
    t.Frame();  // a sky arc taken
    t.m_Outlet.m_Log.clear();
    t.m_Data.StopTwister();
    EXPECT_TRUE(t.m_Node.IsHidden());
    EXPECT_TRUE(t.m_Node2.IsHidden());
    EXPECT_EQ(t.m_Data.pSkyArcFx, nullptr);
    EXPECT_EQ(t.m_Outlet.Joined(), "effect, sound 2, trigger, release, tint off, glow off, preset 5 out 0.50, "
                                   "vibration off, motors off");
}

// ---- The combo's start and stop effects ----

TEST(SR5ComboEffects, StartAndStopThroughTheOutlet)
{
    CKR5ComboTwisterData d;
    CTestComboOutlet outlet;
    d.m_pOutlet = &outlet;
    d.Effects.ui8WeatherPreset = 3;
    d.Effects.ui8ScreenBlend = 2;
    d.Effects.ScreenColor = {0x11, 0x22, 0x33, 0xFF};
    d.StartComboEffects();
    EXPECT_EQ(outlet.Joined(), "preset 3 in 1.05, vibration on, tint 1122867 blend 2, glow on");
    outlet.m_Log.clear();
    d.StopComboEffects();
    EXPECT_EQ(outlet.Joined(), "tint off, glow off, preset 3 out 0.50, vibration off");
}

// The running game's colorizer, as a loaded level has it.
class CColorizerCore : public CKCoreManager
{
public:
    IKSerializable* GetUniqueInstance(unsigned a_uIdent) override
    {
        return a_uIdent == CColorizedScreenFx::c_uIdent ? &m_Colorizer : CKCoreManager::GetUniqueInstance(a_uIdent);
    }
    CColorizedScreenFx m_Colorizer;
};

TEST(CKR5ComboOutlet, TheTintHoldsItsColourAndItsEndTellsTheHost)
{
    kr5hero::CR5HeroHost host;
    CColorizerCore core;
    CKCoreManager* pSaved = g_pYellowPages->GetCoreManager();
    g_pYellowPages->SetCoreManager(&core);
    CKR5ComboOutlet outlet;
    outlet.ColorizeScreen(CColor{0x20, 0x40, 0x60, 0x80}, 1);
    EXPECT_TRUE(core.m_Colorizer.IsActive());
    EXPECT_EQ(core.m_Colorizer.GetColorBlendMode(), CColorizedScreenFx::eColorHold);
    EXPECT_EQ(core.m_Colorizer.m_StartColor, (CColor{0x20, 0x40, 0x60, 0x80}));
    outlet.ClearScreenColorization();
    EXPECT_FALSE(core.m_Colorizer.IsActive());
    ASSERT_EQ(host.m_Tints.size(), 1u);
    EXPECT_EQ(host.m_Tints[0], CColorizedScreenFx::c_TransparentWhite);
    outlet.SpamPrompt(true);
    outlet.SpamPrompt(false);
    EXPECT_EQ(host.m_uPrompts, 1u);
    EXPECT_EQ(host.m_uPromptsHidden, 1u);
    g_pYellowPages->SetCoreManager(pSaved);
}
// A wave that hits is started, launched and handed back with the hero's own
// kind (3) and bounding flags (32) on its sphere; the dive landing's wave,
// with no bounding owner, hits nobody.
TEST(CKR5ComboOutlet, AWaveWithABoundingOwnerHitsAsTheHerosAndOneWithoutNobody)
{
    CKR5ComboOutlet outlet;
    CSGBranch hero, hitter;
    for (bool bHits : {true, false})
    {
        CKShockWaveNodeFx wave;
        wave.SetServiceState(IKFx::eStateReserved);
        wave.m_pOwner = &hero;
        outlet.LaunchShockWave(&wave, CVector3(1.0f, 2.0f, 3.0f), bHits ? &hitter : nullptr, &hero);
        EXPECT_EQ(wave.m_Sphere.m_pBoundingOwner, bHits ? &hitter : nullptr);
        EXPECT_EQ(wave.m_Sphere.m_u8Category, bHits ? 3 : 0);
        EXPECT_EQ(wave.m_Sphere.m_u16OwnerValue, bHits ? 32 : 0);
        EXPECT_TRUE(wave.m_u8State & CKShockWaveNodeFx::eLaunched);
        EXPECT_FALSE(wave.IsReservedBy(&hero)) << "handed back";
        // Another owner's wave is left as it is.
        CKShockWaveNodeFx other;
        other.SetServiceState(IKFx::eStateReserved);
        other.m_pOwner = &hitter;
        outlet.LaunchShockWave(&other, CVector3(), &hitter, &hero);
        EXPECT_EQ(other.m_Sphere.m_pBoundingOwner, nullptr);
        EXPECT_FALSE(other.m_u8State & CKShockWaveNodeFx::eLaunched);
        EXPECT_TRUE(other.IsReservedBy(&hitter));
    }
}

}  // namespace
