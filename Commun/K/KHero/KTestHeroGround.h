// Collision-mesh fixtures for heroes walking on real ground: a ".KWN" level
// of one sector and one mesh kluster, written by the level builder and
// imported, with the collision and camera services in place, and a hero
// whose dynamics table holds the common dynamic states. Tests and the
// benchmark only.
//
// Ground layout (x and z ranges, height):
//   flat      [-20, 20] x [-20, 20] at 0
//   step      [20, 30] x [-20, 20] at 0.3 (a step up from the flat going +x)
//   ledge     [-40, -20] x [-20, 20] at -2 (a drop of 2 off the flat going -x)
//   low       [-20, 20] x [-40, -20] at -0.2 (a drop smaller than a step going -z)
//   ceiling   [0, 10] x [0, 10] at 2.5 (over the flat)
//   wall      [40, 60] x [-10, 10] at 0, its +x edge a wall 5 high
//   steep     [0, 20] x [30, 50], rising 1 in 1 towards +z from 0 (45 degrees)
//   water     [-40, -20] x [30, 50] at -3, water mark, water height 0
//   bounce    [30, 40] x [30, 40] at 0, bounce ground, bounce speed 10
//   harmful   [50, 60] x [30, 40] at 0, harmful ground of level 3
//   deadly    [70, 80] x [30, 40] at 0, deadly ground
//   platform  a moving ground [-5, 5]^2 at 0 in its node's frame (node at (100, 0, 0) to start)
//
// With the course (one path along +x over z in [-100, -90], crossing its
// grounds in order; the platform's node starts at (45, 0.3, -95) there):
//   start     [-10, 20] at 0
//   step      [20, 30] at 0.3
//   pit       [30, 33] at -4 (the gap to jump)
//   landing   [33, 40] at 0.3, then the platform [40, 50] carrying to [50, 60]
//   high      [60, 70] at 0.3
//   low       [70, 80] at -1.7 (the ledge's drop of 2)
//   pool      [80, 110] at -5, water mark, water height -1.7
//
// With the shallow pool: [-20, 20] x [20, 28] at -0.3 (a step down off the
// flat going +z), water mark, water height 0.2 (wading depth).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace khero
{
enum EHeroGround
{
    eGroundFlat,
    eGroundStep,
    eGroundLedge,
    eGroundLow,
    eGroundCeiling,
    eGroundWall,
    eGroundSteep,
    eGroundWater,
    eGroundBounce,
    eGroundHarmful,
    eGroundDeadly,
    eGroundStaticCount,
    eGroundPlatform = eGroundStaticCount,
    eGroundCount,
};

enum EHeroCourseGround
{
    eCourseStart,
    eCourseStep,
    eCoursePit,
    eCourseLanding,
    eCourseHigh,
    eCourseLow,
    eCoursePool,
    eCourseCount,
};
inline constexpr float c_fCourseZ0 = -100.0f;
inline constexpr float c_fCourseZ1 = -90.0f;
inline constexpr float c_fCoursePoolHeight = -1.7f;
inline constexpr float c_fShallowPoolHeight = 0.2f;

// The ground's second flag word: the kinds the hook copies into its control word.
inline constexpr uint16_t c_u16SecondBounce = 1u << 0;
inline constexpr uint16_t c_u16SecondDeadly = 1u << 2;
inline constexpr uint16_t c_u16SecondHarmful = 1u << 3;
inline constexpr float c_fBounceSpeed = 10.0f;
inline constexpr float c_fWaterHeight = 0.0f;
inline constexpr float c_fHarmLevel = 3.0f;

inline uint32_t FloatBits(float a_f)
{
    uint32_t u = 0;
    std::memcpy(&u, &a_f, sizeof u);
    return u;
}

// A rectangle [x0, x1] x [z0, z1]: heights at z0 and z1 (a slope along z
// when they differ); with a_bEdges its border edges, wound so that
// (dz, -dx) points in, the +x one a wall of a_fWall when that is not 0.
inline kwn::SMeshData HeroRectangle(float a_fX0, float a_fX1, float a_fZ0, float a_fZ1, float a_fY0, float a_fY1,
                                    IKSerializable* a_pSector, bool a_bEdges = false, float a_fWall = 0.0f)
{
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY0, a_fZ0}, {a_fX0, a_fY1, a_fZ1}, {a_fX1, a_fY1, a_fZ1}, {a_fX1, a_fY0, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    if (a_bEdges)
    {
        d.m_Edges = {{0, 1}, {3, 0}, {1, 2}};
        if (a_fWall != 0.0f)
        {
            d.m_EdgesWithHeights = {{2, 3, a_fWall, a_fWall}};
        }
        else
        {
            d.m_Edges.push_back({2, 3});
        }
    }
    d.m_vMin = {a_fX0, std::min(a_fY0, a_fY1), a_fZ0};
    d.m_vMax = {a_fX1, std::max(a_fY0, a_fY1), a_fZ1};
    d.m_u16Flags = 0x1;
    d.m_pSector = a_pSector;
    return d;
}

inline CMatrix34 HeroIdentity()
{
    CMatrix34 m;
    m.SetRotationFromAxisAngle(g_unitYVector, 0);
    return m;
}

// The common dynamic states with the priorities the game's hero gives them.
class CGroundHero;
enum EHeroDynamicRow
{
    eRowGround = 0,
    eRowImpulse,
    eRowSlopeSlide,
    eRowBounce,
    eRowCurve,
    eRowSwim,
    eRowCount,
};

// One frame of a recorded input: the wanted direction and speed, a jump press.
struct SCourseInput
{
    CVector3 m_vDirection;
    float m_fSpeed;
    bool m_bJump;
};

class CGroundHero : public TKTestClass<2, 221, IKHkHero>
{
public:
    std::vector<std::string> m_Calls;  // the game manager's reports
    std::vector<SCourseInput> const* m_pInputs = nullptr;
    size_t m_uInput = 0;  // the next frame of m_pInputs
    bool EvaluateIAStateInputs(IKTime*, uint8_t) { return true; }
    // The player's state: each update takes the next recorded frame.
    uint8_t IAStateInputs(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
    {
        if (a_eEvent != eStateUpdate || !m_pInputs || m_uInput >= m_pInputs->size())
        {
            return a_u8Index;
        }
        SCourseInput const& in = (*m_pInputs)[m_uInput++];
        if (in.m_fSpeed > 0.0f)
        {
            m_vWantedDirection = in.m_vDirection;
        }
        m_fWantedSpeed = in.m_fSpeed;
        if (in.m_bJump)
        {
            MakeJump(a_pTime, true);
        }
        return a_u8Index;
    }
    void ChildFirstTimeInitializeDatas() override {}
    void ChildInitializeLeaderTracker() override {}
    bool ChildIsExternCanTakeControl(EHeroTakeControlPriority) const override { return true; }
    void ChildTransformPadActions() override {}
    uint8_t ChildTestGroundMaterial() override { return 0; }
    // The impact lasts while the push has speed.
    bool ChildTestImpactFlag() override
    {
        return (m_u32DynamicFlags & eDynImpact) && (m_u32DynamicFlags & eDynImpulseRunning) ? m_fHorizontalSpeed > 0.0f
                                                                                              : false;
    }
    uint8_t ChildTestTrackLeadMode() override { return 0; }
    void ChildUpdateBoundings() override {}
    void ChildParticleManager(IKTime*) override {}
    void ChildTrailManager(IKTime*) override {}
    void ChildVibrationManager(IKTime*) override {}
    void ChildSoundManager(IKTime*) override {}
    void ChildOtherFxManager(IKTime*) override {}
    void ChildReleaseControl() override {}
    uint16_t m_u16DontLandTypes = 0;
    uint16_t GetChildGroundDontLandFlag() const override { return m_u16DontLandTypes; }
    void GetChildTargetPosition(STargetPosition*) const override {}
    bool EvaluateDynamicStateImpulse(IKTime*, uint8_t) { return (m_u32DynamicFlags & eDynImpact) != 0; }
    // With a path-finding graph in the world: the hero's own test.
    bool m_bPathFindingGround = false;
    // The group's places without a path-finding graph: grounded where this
    // hero's ground test finds ground under the point, and put on it.
    bool PutPosOnGroundIfPFAndGroundAreValid(CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint,
                                             CPFCharacter const& a_Character, bool a_bSameNode,
                                             uint8_t* a_pu8Raised) override
    {
        if (m_bPathFindingGround)
        {
            return IKHkHero::PutPosOnGroundIfPFAndGroundAreValid(a_rGround, a_rPoint, a_Character, a_bSameNode,
                                                                 a_pu8Raised);
        }
        CVector3 vPoint = a_rPoint.m_vPosition;
        CKSrvCollision::GetGroundContact(m_GroundContactIn, &a_rGround, &vPoint, 1);
        if (!a_rGround.m_pMesh || (a_rGround.m_i32State != CGroundContactDatasInOut::eStateAbove &&
                                   a_rGround.m_i32State != CGroundContactDatasInOut::eStateBelow))
        {
            return false;
        }
        a_rGround.ComputeWorldProjectionOnGround(a_rPoint.m_vPosition);
        return true;
    }
};

inline SHeroDynamicStateProperties const* GroundHeroDynamicTable()
{
    static SHeroDynamicStateProperties const s_a[eRowCount] = {
        {KHeroState(&IKHkHero::DynamicStateGround), KHeroEvaluate(&IKHkHero::EvaluateDynamicStateGround), 0},
        {KHeroState(&IKHkHero::DynamicStateImpulse), KHeroEvaluate(&CGroundHero::EvaluateDynamicStateImpulse), 10},
        {KHeroState(&IKHkHero::DynamicStateSlopeSlide), KHeroEvaluate(&IKHkHero::EvaluateDynamicStateSlopeSlide), 15},
        {KHeroState(&IKHkHero::DynamicStateBounce), KHeroEvaluate(&IKHkHero::EvaluateDynamicStateBounce), 20},
        {KHeroState(&IKHkHero::DynamicStateCurve), KHeroEvaluate(&IKHkHero::EvaluateDynamicStateCurve), 25},
        {KHeroState(&IKHkHero::DynamicStateSwim), KHeroEvaluate(&IKHkHero::EvaluateDynamicStateSwim), 30},
    };
    return s_a;
}

// The test group with the common dynamics table; rows 3 and 4 are the swim modes.
class CGroundHeroGroup : public CTestHeroGroup
{
public:
    CGroundHeroGroup()
    {
        m_Counts.m_u8SpeedModes = 5;
        m_Counts.m_u8Jumps = 3;
        m_Counts.m_au8States[eDynamics] = eRowCount;
    }
    SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const override
    {
        return GroundHeroDynamicTable();
    }
    uint8_t GetChildSwimFirstSpeedMode(uint8_t) const override { return 3; }
    SHeroIAStateProperties const* GetChildIAStateProperties() const override
    {
        static SHeroIAStateProperties const s_a[1] = {
            {KHeroState(&CGroundHero::IAStateInputs), KHeroEvaluate(&CGroundHero::EvaluateIAStateInputs), 10}};
        return s_a;
    }
    uint8_t GetChildNumberOfIAStates() const override { return 1; }
};

// The tuning every ground hero starts with; tests change single fields.
inline void SetGroundHeroTuning(IKHkHero& a_rHero)
{
    a_rHero.m_Abilities = {};
    a_rHero.m_Abilities.m_u8CanBecomeLeader = 1;
    a_rHero.m_Abilities.m_u8CanMove = 1;
    a_rHero.m_Abilities.m_u8CanJump = 1;
    a_rHero.m_Abilities.m_u8EdgeSliding = 1;
    a_rHero.m_Abilities.m_u8FollowMovingGround = 1;
    a_rHero.m_Abilities.m_u8SlopeTest = 1;
    a_rHero.m_Tuning = GroundHeroTuning();
    a_rHero.m_ImpactImpulse = c_GroundHeroImpulse;
    a_rHero.m_Rates = {0, 90, 90, 180, 180, 180};
    a_rHero.m_Angles = {};
    a_rHero.m_Angles.m_u8PitchAngle = 10;
    a_rHero.m_Angles.m_u8MaxRollAngle = 15;
    a_rHero.m_Angles.m_u8EdgeSpeedLoss = 40;
    a_rHero.m_Angles.m_u8SpeedModifierSlopeAngle = 10;
    a_rHero.m_Angles.m_u8SteepSlopeAngle = 40;
    delete[] a_rHero.m_pSpeedModes;
    delete[] a_rHero.m_pJumps;
    // Rows: still, walk, run, then the two swim rows (locked out of reach until swimming).
    a_rHero.m_pSpeedModes = new SHeroSpeedMode[5]();
    float const afEntry[5] = {0.0f, 1.0f, 4.0f, 0.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        SHeroSpeedMode& mode = a_rHero.m_pSpeedModes[i];
        mode.m_afEntrySpeeds[0] = mode.m_afEntrySpeeds[1] = mode.m_afEntrySpeeds[2] = afEntry[i];
        mode.m_au16TurnRates[0] = 180;
        mode.m_au16TurnRates[1] = 90;
        mode.m_u8InitiallyEnabled = i < 3 ? 1 : 0;
    }
    a_rHero.m_pJumps = new SHeroJump[3]();
    float const afJump[3] = {8.0f, 6.0f, 5.0f};
    for (int i = 0; i < 3; ++i)
    {
        a_rHero.m_pJumps[i].m_fInitialVerticalSpeed = afJump[i];
        a_rHero.m_pJumps[i].m_u8InitiallyEnabled = i < 2 ? 1 : 0;
    }
}

// The level, its services and a leader and a follower on the flat.
class CHeroGroundWorld
{
public:
    // a_bFlatOnly: the flat alone, two triangles with its border edges (the benchmark's ground).
    // a_bCourse: the course's grounds as well. a_bShallowPool: the shallow pool as well.
    explicit CHeroGroundWorld(bool a_bFlatOnly = false, bool a_bCourse = false, bool a_bShallowPool = false)
        : m_bFlatOnly(a_bFlatOnly), m_bCourse(a_bCourse && !a_bFlatOnly), m_bShallowPool(a_bShallowPool && !a_bFlatOnly)
    {
        kwn::Logging() = false;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        pPages->SetServiceCollision(&m_Collision);
        pPages->SetServiceCamera(&m_Camera);
        m_Loop.SetGameManager(&m_Game);
        m_Pad.assign(c_uScratchPadSize, 0);
        m_Collision.m_pScratchPad = m_Pad.data();
        Write();
    }
    ~CHeroGroundWorld()
    {
        for (CGroundHero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_apRefs[1] = nullptr;
            pHero->Destroy();
        }
        m_LeaderLeaf.Destroy();
        m_FollowerLeaf.Destroy();
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Collision.m_pScratchPad = nullptr;
        pPages->SetServiceCamera(nullptr);
        pPages->SetServiceCollision(nullptr);
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    CHeroGroundWorld(CHeroGroundWorld const&) = delete;
    CHeroGroundWorld& operator=(CHeroGroundWorld const&) = delete;

    void Write()
    {
        IKSerializable* pS = &m_SectorSource;
        kwn::SSectorData sector;
        sector.m_pRoot = &m_Graphic.m_aRoots[0];
        sector.m_u16Number = 0;
        sector.m_pMeshHead = &m_KlusterSource;
        float const afBox[6] = {200, 200, 200, -200, -200, -200};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass roots(11, 2, 0);
        roots.m_Level = {{&m_Graphic.m_aRoots[0]}};
        kwn::SLevelClass sectors(12, 4);
        sectors.m_Level = {kwn::SObject(pS, kwn::SectorData(sector))};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS}, 0, 0)}};

        kwn::SMeshData data[eGroundCount] = {
            HeroRectangle(-20, 20, -20, 20, 0, 0, pS),
            HeroRectangle(20, 30, -20, 20, 0.3f, 0.3f, pS),
            HeroRectangle(-40, -20, -20, 20, -2, -2, pS),
            HeroRectangle(-20, 20, -40, -20, -0.2f, -0.2f, pS),
            HeroRectangle(0, 10, 0, 10, 2.5f, 2.5f, pS),
            HeroRectangle(40, 60, -10, 10, 0, 0, pS, true, 5.0f),
            HeroRectangle(0, 20, 30, 50, 0, 20, pS),
            HeroRectangle(-40, -20, 30, 50, -3, -3, pS),
            HeroRectangle(30, 40, 30, 40, 0, 0, pS),
            HeroRectangle(50, 60, 30, 40, 0, 0, pS),
            HeroRectangle(70, 80, 30, 40, 0, 0, pS),
            HeroRectangle(-5, 5, -5, 5, 0, 0, pS),
        };
        data[eGroundWater].m_u16Flags |= IKHkHero::c_u16GroundWater;
        data[eGroundWater].m_u32Value = FloatBits(c_fWaterHeight);
        data[eGroundBounce].m_u16SecondFlags = c_u16SecondBounce;
        data[eGroundBounce].m_u32Value = FloatBits(c_fBounceSpeed);
        data[eGroundHarmful].m_u16SecondFlags = c_u16SecondHarmful;
        data[eGroundHarmful].m_u32Value = FloatBits(c_fHarmLevel);
        data[eGroundDeadly].m_u16SecondFlags = c_u16SecondDeadly;
        kwn::SMeshData& platform = data[eGroundPlatform];
        platform.m_vMin = platform.m_vMax = {};  // the world box comes from the node
        platform.m_vLocalMin = {-5, 0, -5};
        platform.m_vLocalMax = {5, 0, 5};
        platform.m_pNode = &m_NodeSource;
        if (m_bFlatOnly)
        {
            data[eGroundFlat] = HeroRectangle(-20, 20, -20, 20, 0, 0, pS, true);
        }
        kwn::SLevelClass grounds(12, 18), movingGrounds(12, 19);
        std::vector<IKSerializable*> all;
        for (int i = 0; i < GroundCount(); ++i)
        {
            (i == eGroundPlatform ? movingGrounds : grounds)
                .m_Level.push_back({&m_aGroundSource[i], i == eGroundPlatform ? kwn::DynamicGroundData(data[i])
                                                                               : kwn::GroundData(data[i])});
            all.push_back(&m_aGroundSource[i]);
        }
        if (m_bCourse)
        {
            float const afCourse[eCourseCount][3] = {{-10, 20, 0},   {20, 30, 0.3f},  {30, 33, -4},
                                                     {33, 40, 0.3f}, {60, 70, 0.3f},  {70, 80, -1.7f},
                                                     {80, 110, -5}};
            for (int i = 0; i < eCourseCount; ++i)
            {
                float const* p = afCourse[i];
                kwn::SMeshData d = HeroRectangle(p[0], p[1], c_fCourseZ0, c_fCourseZ1, p[2], p[2], pS);
                if (i == eCoursePool)
                {
                    d.m_u16Flags |= IKHkHero::c_u16GroundWater;
                    d.m_u32Value = FloatBits(c_fCoursePoolHeight);
                }
                grounds.m_Level.push_back({&m_aCourseSource[i], kwn::GroundData(d)});
                all.push_back(&m_aCourseSource[i]);
            }
        }
        if (m_bShallowPool)
        {
            kwn::SMeshData d = HeroRectangle(-20, 20, 20, 28, -0.3f, -0.3f, pS);
            d.m_u16Flags |= IKHkHero::c_u16GroundWater;
            d.m_u32Value = FloatBits(c_fShallowPoolHeight);
            grounds.m_Level.push_back({&m_ShallowPoolSource, kwn::GroundData(d)});
            all.push_back(&m_ShallowPoolSource);
        }
        kwn::SLevelClass klusters(12, 66);
        klusters.m_Level = {
            {&m_KlusterSource, kwn::MeshKlusterData(all, {}, {}, nullptr, {-200, -50, -200}, {200, 50, 200})}};
        kwn::SLevelClass nodes(11, 5);
        nodes.m_Level = {{&m_NodeSource}};
        kwn::CLevelWriter writer({roots, sectors, level, grounds, movingGrounds, klusters, nodes});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    }

    // The level read and loaded, its grounds found, the heroes placed on the flat.
    // False when the level does not load as written.
    bool Import()
    {
        if (m_W.m_Loading.ImportKLevel(3) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        m_Level.m_i32CurrentSector = 0;
        CKMeshKluster* pKluster = m_Level.GetSector(0)->m_pMeshKlusters;
        if (!pKluster ||
            pKluster->m_ui16NbGrounds < GroundCount() + (m_bCourse ? eCourseCount : 0) + (m_bShallowPool ? 1 : 0))
        {
            return false;
        }
        for (int i = 0; m_bCourse && i < eCourseCount; ++i)
        {
            m_apCourse[i] = pKluster->m_ppGrounds[GroundCount() + i];
            if (!m_apCourse[i])
            {
                return false;
            }
        }
        for (int i = 0; i < GroundCount(); ++i)
        {
            m_apGrounds[i] = pKluster->m_ppGrounds[i];
            if (!m_apGrounds[i])
            {
                return false;
            }
        }
        if (!m_bFlatOnly)
        {
            m_pPlatform = dynamic_cast<CDynamicGround*>(m_apGrounds[eGroundPlatform]);
            if (!m_pPlatform)
            {
                return false;
            }
            CMatrix34 m = HeroIdentity();
            m.pos = m_bCourse ? CVector3(45, 0.3f, -95) : CVector3(100, 0, 0);
            SetPlatform(m);
        }
        m_Level.GetSector(0)->PreSectorLoaded(0);
        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        m_LeaderLeaf.WorldMatrix() = HeroIdentity();
        m_FollowerLeaf.WorldMatrix() = HeroIdentity();
        m_Leader.m_apRefs[1] = &m_LeaderLeaf;
        m_Follower.m_apRefs[1] = &m_FollowerLeaf;
        for (CGroundHero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_pHeroGroup = &m_Group;
            SetGroundHeroTuning(*pHero);
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
        }
        Place(m_Leader, {0, 0, -10}, {0, 0, 1});
        Place(m_Follower, {-10, 0, -10}, {0, 0, 1});
        return true;
    }

    int GroundCount() const { return m_bFlatOnly ? 1 : eGroundCount; }

    // The platform's node at a matrix; its inverted matrix and box follow.
    void SetPlatform(CMatrix34 const& a_m)
    {
        m_pPlatform->m_pNode->WorldMatrix() = a_m;
        m_pPlatform->Update(++m_u8Parity == CGround::c_ui8ParityAfterLoad ? ++m_u8Parity : m_u8Parity);
    }

    // A hero standing at a position facing a direction, on whatever ground is there.
    static void Place(IKHkHero& a_rHero, CVector3 const& a_vPosition, CVector3 const& a_vDirection)
    {
        a_rHero.InitializeDynamicCurPosAndCurDir(&a_vPosition, &a_vDirection);
        a_rHero.m_vWantedDirection = a_rHero.m_vDirection;
        a_rHero.m_fWantedSpeed = 0.0f;
        a_rHero.m_fHorizontalSpeed = a_rHero.m_fVerticalSpeed = 0.0f;
        a_rHero.m_u32DynamicFlags &= ~(IKHkHero::eDynInAir | IKHkHero::eDynJumped | IKHkHero::eDynCeilingHit);
        a_rHero.m_i8JumpIndex = -1;
        a_rHero.ConfigureGroundContact(0.0f, 0.0f);
        a_rHero.ApplyGroundContact(nullptr, a_vPosition);
    }

    // One frame of a hero's dynamics (the ground effects first, as the hook runs them).
    void Frame(IKHkHero& a_rHero, float a_fDt)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Time.m_afTotals[IKTime::eGame] += a_fDt;
        a_rHero.m_u32ControlFlags &= ~IKHkHero::eCtrlGroundFlags;
        CGroundContactDatasInOut const& c = a_rHero.m_GroundContact;
        if ((c.m_i32State == 0 || c.m_i32State == 1) && c.m_pMesh)
        {
            uint32_t const u32Second = c.m_pMesh->m_ui16SecondFlags;
            a_rHero.m_u32ControlFlags |= ((u32Second >> 1) & 1u) << 24 | ((u32Second >> 0) & 1u) << 25 |
                                         ((u32Second >> 2) & 1u) << 26 | ((u32Second >> 3) & 1u) << 27;
        }
        a_rHero.TestGroundFlags(&m_Time);
        a_rHero.m_u32DynamicFlags &= ~IKHkHero::eDynLanded;
        a_rHero.DynamicManager(&m_Time);
        a_rHero.ConstructObjectMatrix(&m_Time);
    }

    bool m_bFlatOnly = false;
    bool m_bCourse = false;
    bool m_bShallowPool = false;
    kwn::CLoadingWorld m_W;
    CKSrvCollision m_Collision;
    CKSrvCameraService m_Camera;
    std::vector<unsigned char> m_Pad;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSector m_SectorSource;
    CKMeshKluster m_KlusterSource;
    CGround m_aGroundSource[eGroundCount];
    CGround m_aCourseSource[eCourseCount];
    CGround m_ShallowPoolSource;
    CGround* m_apCourse[eCourseCount] = {};
    CSGMovable m_NodeSource;
    CGround* m_apGrounds[eGroundCount + 1] = {};  // the last stays null: no ground
    CDynamicGround* m_pPlatform = nullptr;
    uint8_t m_u8Parity = 0;
    CGroundHeroGroup m_Group;
    CGroundHero m_Leader;    // hero 0, its player's leader
    CGroundHero m_Follower;  // hero 1
    CSGLeaf m_LeaderLeaf;
    CSGLeaf m_FollowerLeaf;
    kgl::CFxClock m_Time{IKTime::eRunning, 0.0f, 0.0f, 0.0f};
};
}  // namespace khero
