// Level 0's boss arena as the program loads it: the game file and level 0
// through the bridge and the play state give the boss group its boss, the
// boss its 4 × 4 arena on a ground of its own and its sequence, its
// dictionary the level animation manager's clips, and the arena a ground
// patch that stays hidden (the program reads no particle geometry). Then a
// turn of the fight from a recorded input script, on a game clock stepped a
// sixtieth of a second a frame from the engine's start: the leader runs into the
// arena, the boss turns, walks to him cell by cell and punches, and the
// camera quakes; its states, cells and the quake match the reviewed trace
// beside these tests (written anew with Q_UPDATE_GOLDENS set). Its model and
// the arena's floor load from their cooked data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "bridge/qCZ4PlayGs.h"
#include "tools/qContentMake/qContentBoss.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcb = qContentBoss;

qCContentManifestAdd const s_oBossRows({
    {"KModels", qcb::c_szBossModel, &qContentClassOf<qCGeometry>, "level 0's boss"},
    {"KModels", qcb::c_szArenaModel, &qContentClassOf<qCGeometry>, "level 0's boss arena floor"},
});

using qContentClock::CSteppedCalls;

// The player's stick, pushed as the script says (x to the right of the
// screen, y down it).
class CScriptedStick : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uHeroStick ? m_vStick : CVector2{};
    }
    CVector2 m_vStick;
};

// The recorded script: from each game time on (seconds since the level
// started its clock), the stick as pushed. Corlan waits for the level's opening
// camera move, runs up the screen under the camera over the props, left
// under it toward the arena, then right under the floor's fixed camera
// (which looks the other way) into the arena, and lets go in its cell (1, 0).
struct SStickStep
{
    float m_fFrom;
    float m_fX;
    float m_fY;
};
SStickStep const c_aScript[] = {
    {0.0f, 0.0f, 0.0f}, {7.0f, 0.0f, -1.0f}, {7.8f, -1.0f, 0.0f}, {9.4f, 1.0f, 0.0f}, {14.0f, 0.0f, 0.0f},
};
constexpr unsigned c_uTurnFrames = 1500;  // 25 s: the walk, the punch and the next one

CVector2 _qScriptedStick(float a_fTime)
{
    CVector2 v;
    for (SStickStep const& s : c_aScript)
        if (a_fTime >= s.m_fFrom)
            v = {s.m_fX, s.m_fY};
    return v;
}

char const* const c_aszStates[CKHkR5Boss::c_u8StateCount] = {
    "Static", "Orientation", "StartMoveFoward", "MoveFoward", "EndMoveFoward", "AttackPunchStandard",
    "AttackPunchDouble", "AttackPicked", "AttackJump", "AttackProjectilFireball", "AttackProjectilChain",
    "Hurt", "OnGroundHurt", "TouchWall", "FallDown", "HeroLinked", "WakeUp", "HitByHero", "HeroUnlink",
    "Death", "Fury"};

// What the trace shows of a frame; a line is written when it changes, or
// when the camera starts one of the boss's quakes (how long the camera
// shakes on depends on the random bounces of its quake, which the trace
// leaves out).
struct STurnLook
{
    uint8_t m_u8State = 255;
    uint8_t m_au8Boss[2] = {255, 255};
    uint32_t m_u32Facing = 9;
    uint8_t m_au8Leader[2] = {255, 255};
    bool operator==(STurnLook const&) const = default;
};

// The level opened through the bridge and the play state on the step clock,
// a_fnRun called once it has loaded, with the game, the scene, the stick and
// the calls that step the clock.
class qCContentBossLevelTest : public qCContentLevelTest
{
protected:
    template <class F>
    void RunLevel(bool& a_rbLevel, F const& a_fnRun)
    {
        std::vector<std::string> vMissing;
        qCZ4GameScene oScene;
        ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
        {
            CSteppedCalls oCalls;
            CScriptedStick oStick;
            IKVirtualSticks* const pBridge = IKVirtualSticks::Get();
            IKVirtualSticks::Install(&oStick);
            qCZ4Game oGame;
            oGame.m_pGameScene = &oScene;
            oGame.m_pGameDesktop = m_pGameDesktop;
            qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
            oGame.GrabStack().Push(*pPlay);
            a_rbLevel = FramesUntil(oGame, oScene, 600, [] {
                return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
            });
            if (a_rbLevel)
                a_fnRun(oGame, oScene, oStick, oCalls);
            oGame.GrabStack().PopAll();
            oGame.m_pGameScene = nullptr;
            oGame.m_pGameDesktop = nullptr;
            IKVirtualSticks::Install(pBridge);
        }
        CloseGameRun();
        EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first "
                                      << (vMissing.empty() ? "" : vMissing[0]);
    }
};
}  // namespace

TEST_F(qCContentBossLevelTest, LevelZerosBossStandsInItsArenaOnItsGroundBesideAHiddenPatch)
{
    // What the loaded level showed of the boss.
    struct SBossLevel
    {
        bool m_bOneGroup = false;  // one boss group, its only hook the boss
        bool m_bAwake = false;
        int32_t m_i32Sector = -1;  // the boss's
        CVector3 m_vNode;          // the node's place in the world
        uint8_t m_au8Cell[2] = {255, 255};
        unsigned m_uWalkable = 0;         // cells with a cell object, the walk and the punch bits
        uint32_t m_u32SequenceFlags = 0;  // of its current sequence
        std::vector<float> m_vClips;      // its dictionary's durations, -1 for one not the manager's
        bool m_bFist = false;             // body volume 13 on its node, ahead of it
        bool m_bShowsIdle = false;        // its node's clip once it entered Static
        bool m_bPatch = false;            // one ground patch, its node and geometry resolved
        bool m_abPatchHidden[2] = {};     // at load, and after a mark and its update
        bool m_bPatchInert = false;       // its geometry has no tank: nothing written
        uint32_t m_au32Marks[2] = {9, 9};  // after the mark, after the reset
    } o;
    bool bLevel = false;
    RunLevel(bLevel, [&](qCZ4Game&, qCZ4GameScene&, CScriptedStick&, CSteppedCalls&) {
        CKGrpR5Boss* const pGroup = qContentLevelInstance<CKGrpR5Boss>(0);
        CKHkR5Boss* const pBoss = qContentLevelInstance<CKHkR5Boss>(0);
        o.m_bOneGroup = pGroup && pBoss && !qContentLevelInstance<CKGrpR5Boss>(1) && pGroup->m_pFirstHook == pBoss &&
                        !pBoss->m_pNext;
        if (!pBoss || !pBoss->m_pGrid)
            return;
        o.m_bAwake = !(pBoss->m_u32Flags & eLifeAsleep);
        o.m_i32Sector = pBoss->m_i32Sector;
        CAnimatedNode* const pNode = pBoss->GetSceneLeaf<CAnimatedNode>();
        o.m_vNode = pNode ? CVector3(pNode->WorldMatrix().pos) : CVector3(-1e9f, -1e9f, -1e9f);
        o.m_au8Cell[0] = pBoss->m_BossCell.x;
        o.m_au8Cell[1] = pBoss->m_BossCell.z;
        CKR5BossGrid const& grid = *pBoss->m_pGrid;
        for (uint8_t c = 0; c < qcb::c_u8Columns; ++c)
            for (uint8_t r = 0; r < qcb::c_u8Rows; ++r)
            {
                CPFCellIndex cell;
                cell.x = c;
                cell.z = r;
                uint32_t const u32Want = CKR5BossGrid::eCellWalk | CKR5BossGrid::eCellPunch;
                o.m_uWalkable += grid.GetCell(cell) && (grid.GetCellWord(cell) & u32Want) == u32Want ? 1 : 0;
            }
        CKR5BossSequence const* const pSequence = pBoss->GetCurrentSequence();
        o.m_u32SequenceFlags = pSequence ? pSequence->m_u32Flags : 0;
        CAnimationManager const* const pManager = g_pYellowPages->GetAnimationManager();
        CAnimationDictionary const* const pAnims = pBoss->m_pAnims;
        for (uint32_t u = 0; pAnims && pManager && u < pAnims->m_u32Count; ++u)
        {
            CAnimation const* const pAnimation = pAnims->m_ppAnimations[u];
            bool bOwn = false;
            for (uint32_t m = 0; pAnimation && m < pManager->m_u32Count; ++m)
                bOwn = bOwn || pManager->GetAnimation(m) == pAnimation;
            o.m_vClips.push_back(bOwn ? pAnimation->duration : -1.0f);
        }
        IKBoundingVolume const* const pFist = pBoss->m_apBodyVolumes[13];
        o.m_bFist = pFist && pNode && pFist->m_pParent == pNode &&
                    std::fabs(pFist->LocalMatrix().pos.z - qcb::c_afFist[2]) < 1e-4f;
        // Entering its state, as its state driver does, shows the idle clip.
        pBoss->SwitchState(CKHkR5Boss::eStatic);
        CAnimation const* const pIdle = pAnims && pAnims->m_u32Count > 0 ? pAnims->m_ppAnimations[0] : nullptr;
        o.m_bShowsIdle = pNode && pIdle && pNode->m_pNextAnimation == pIdle;

        // The patch, as the fight would use it: a mark and its update write
        // nothing without a tank, and the node stays hidden.
        CKR5BossGroundPatch* const pPatch = qContentLevelInstance<CKR5BossGroundPatch>(0);
        o.m_bPatch = pPatch && !qContentLevelInstance<CKR5BossGroundPatch>(1) && pPatch->m_pNode && pPatch->m_pGeometry;
        if (!o.m_bPatch)
            return;
        o.m_abPatchHidden[0] = pPatch->m_pNode->IsHidden();
        o.m_bPatchInert = !pPatch->m_pGeometry->m_pAtomic;
        pPatch->AddPatch(CVector3(qcb::c_afStart[0], 0.0f, qcb::c_afStart[2]), CVector3(0.0f, 0.0f, 1.0f));
        pPatch->UpdatePatch(nullptr);
        o.m_abPatchHidden[1] = pPatch->m_pNode->IsHidden();
        o.m_au32Marks[0] = pPatch->m_u32MarkCount;
        pPatch->ResetPatch();
        o.m_au32Marks[1] = pPatch->m_u32MarkCount;
    });
    ASSERT_TRUE(bLevel);
    EXPECT_TRUE(o.m_bOneGroup);
    EXPECT_TRUE(o.m_bAwake) << "its frames run from the start";
    EXPECT_EQ(o.m_i32Sector, qcb::c_i32Sector);
    EXPECT_NEAR(o.m_vNode.x, qcb::c_afStart[0], 1e-4f);
    EXPECT_NEAR(o.m_vNode.y, qcb::c_afOrigin[1], 1e-4f);
    EXPECT_NEAR(o.m_vNode.z, qcb::c_afStart[2], 1e-4f);
    EXPECT_EQ(o.m_au8Cell[0], qcb::c_au8Start[0]);
    EXPECT_EQ(o.m_au8Cell[1], qcb::c_au8Start[1]);
    EXPECT_EQ(o.m_uWalkable, unsigned(qcb::c_u8Columns) * qcb::c_u8Rows);
    EXPECT_EQ(o.m_u32SequenceFlags, uint32_t(CKR5BossSequence::eFlagWalk | CKR5BossSequence::eFlagPunch));
    std::vector<float> vWritten;
    for (unsigned n = 0; n < qcb::c_uBossAnimations; ++n)
        vWritten.push_back(qcb::BossClips()[qcb::BossClipOf(n)].m_fDuration);
    EXPECT_EQ(o.m_vClips, vWritten);
    EXPECT_TRUE(o.m_bFist);
    EXPECT_TRUE(o.m_bShowsIdle);
    ASSERT_TRUE(o.m_bPatch);
    EXPECT_TRUE(o.m_abPatchHidden[0]);
    EXPECT_TRUE(o.m_bPatchInert) << "the program's particle switch is off: no tank";
    EXPECT_TRUE(o.m_abPatchHidden[1]);
    EXPECT_EQ(o.m_au32Marks[0], 1u) << "the mark is kept, shown by nothing";
    EXPECT_EQ(o.m_au32Marks[1], 0u);
}

TEST_F(qCContentBossLevelTest, TheLeaderRunsIntoTheArenaAndTheBossWalksToHimCellByCellAndPunches)
{
    std::string sTrace;
    struct SVisit
    {
        uint8_t m_u8State;
        uint8_t m_au8Cell[2];
        float m_afAt[2];  // the boss's x and z as it entered the state
    };
    std::vector<SVisit> vVisits;
    float fQuakeAmplitude = -1.0f, fLeaderDistanceAtQuake = -1.0f;
    bool bCameraShook = false, bPatchHiddenThroughout = true, bNodeFollows = true;
    bool bLeaderOnArenaGround = false;
    float afLeaderEnd[3] = {};
    unsigned uWallClockSteps = 0;
    bool bStepped = false;  // the turn ran on the step clock
    bool bLevel = false;
    RunLevel(bLevel, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene, CScriptedStick& a_rStick,
                         CSteppedCalls& a_rCalls) {
        CKHkR5Boss* const pBoss = qContentLevelInstance<CKHkR5Boss>(0);
        CKSrvCamera const* const pCamera = g_pYellowPages->GetServiceCamera();
        CKR5BossGroundPatch const* const pPatch = qContentLevelInstance<CKR5BossGroundPatch>(0);
        IKHkHero* const pLeader = qContentLevelLeader();
        IKTime const* const pClock = a_rCalls.Clock();
        if (!pBoss || !pClock || !pCamera || !pPatch || !pPatch->m_pNode || !pLeader)
            return;
        CAnimatedNode const* const pNode = pBoss->GetSceneLeaf<CAnimatedNode>();
        STurnLook last;
        int iLastQuake = -1;
        FramesUntil(a_rGame, a_rScene, c_uTurnFrames, [&] {
            unsigned const uFrame = a_rCalls.m_uSteps;  // the frame just run, counted from the level's start
            STurnLook look;
            look.m_u8State = pBoss->m_u8State;
            look.m_au8Boss[0] = pBoss->m_BossCell.x;
            look.m_au8Boss[1] = pBoss->m_BossCell.z;
            look.m_u32Facing = pBoss->GetOrientation();
            look.m_au8Leader[0] = pBoss->m_LeaderCell.x;
            look.m_au8Leader[1] = pBoss->m_LeaderCell.z;
            int iQuake = -1;  // the boss's quake the camera runs, -1 for none of its own
            if (pCamera->m_u32Flags & CKSrvCamera::eFlagQuake)
                for (int q = 0; q < 6; ++q)
                    iQuake = pCamera->m_pQuakeDatas == &pBoss->m_aQuakes[q] ? q : iQuake;
            bool const bQuakeStarts = iQuake >= 0 && iQuake != iLastQuake;
            CVector3 vRight, vAt, vBoss, vLeader;
            pBoss->GetBossFrame(vRight, vAt, vBoss);
            pBoss->GetLeaderPosition(vLeader);
            if (!(look == last) || bQuakeStarts)
            {
                char szLine[200];
                std::snprintf(szLine, sizeof szLine,
                              "%4u %-19s boss %u,%u at %5.2f %5.2f facing %u leader %u,%u at %5.1f %5.1f", uFrame,
                              look.m_u8State < CKHkR5Boss::c_u8StateCount ? c_aszStates[look.m_u8State] : "none",
                              look.m_au8Boss[0], look.m_au8Boss[1], double(vBoss.x), double(vBoss.z),
                              look.m_u32Facing, look.m_au8Leader[0], look.m_au8Leader[1], double(vLeader.x),
                              double(vLeader.z));
                sTrace += szLine;
                if (bQuakeStarts)
                {
                    std::snprintf(szLine, sizeof szLine, " quake %d amplitude %.2f", iQuake,
                                  double(pBoss->m_aQuakes[iQuake].m_fAmplitudeScale));
                    sTrace += szLine;
                }
                sTrace += "\n";
                if (look.m_u8State != last.m_u8State)
                    vVisits.push_back({look.m_u8State, {look.m_au8Boss[0], look.m_au8Boss[1]}, {vBoss.x, vBoss.z}});
                if (bQuakeStarts && iQuake == 1 && fQuakeAmplitude < 0.0f)
                {
                    fQuakeAmplitude = pBoss->m_aQuakes[1].m_fAmplitudeScale;
                    fLeaderDistanceAtQuake = pBoss->m_fLeaderDistance;
                }
            }
            bCameraShook = bCameraShook || (iQuake >= 0 && (pCamera->m_fQuakeOffsetX != 0.0f ||
                                                              pCamera->m_fQuakeOffsetY != 0.0f));
            iLastQuake = iQuake;
            bPatchHiddenThroughout = bPatchHiddenThroughout && pPatch->m_pNode->IsHidden();
            bNodeFollows = bNodeFollows && pNode &&
                           std::fabs(pNode->WorldMatrix().pos.x - vBoss.x) < 1e-3f &&
                           std::fabs(pNode->WorldMatrix().pos.z - vBoss.z) < 1e-3f;
            last = look;
            // The next frame (a sixtieth of a second on): the stick as the script says.
            a_rStick.m_vStick = _qScriptedStick(pClock->GetTotal(IKTime::eGame));
            return false;
        });
        CVector3 const vEnd = pLeader->ExtGetPos();
        afLeaderEnd[0] = vEnd.x;
        afLeaderEnd[1] = vEnd.y;
        afLeaderEnd[2] = vEnd.z;
        bLeaderOnArenaGround = pLeader->ExtGetGroundIfOnGround() != nullptr;
        uWallClockSteps = a_rCalls.m_uWallClockSteps;
        bStepped = true;
    });
    ASSERT_TRUE(bLevel);
    ASSERT_TRUE(bStepped) << "the step clock was not in place";
    EXPECT_EQ(uWallClockSteps, 0u) << "a loop step measured the wall clock";

    // Corlan ran into the arena's cell (1, 0) and stands on its ground.
    EXPECT_GT(afLeaderEnd[0], qcb::c_afOrigin[0] + qcb::c_fCell);
    EXPECT_LT(afLeaderEnd[0], qcb::c_afOrigin[0] + 2.0f * qcb::c_fCell);
    EXPECT_GT(afLeaderEnd[2], qcb::c_afOrigin[2]);
    EXPECT_LT(afLeaderEnd[2], qcb::c_afOrigin[2] + qcb::c_fCell);
    EXPECT_NEAR(afLeaderEnd[1], qcb::c_afOrigin[1], 1e-3f);
    EXPECT_TRUE(bLeaderOnArenaGround);
    // The boss turned, walked from its start to (0, 0), turned a quarter
    // turn, walked on to Corlan's cell (1, 0), each walk ending on a cell's
    // centre, and punched. Between the end of a walk and the turn, and the
    // turn and the next walk, it stands a frame in Static, which serves the
    // request.
    std::vector<uint8_t> vStates;
    for (SVisit const& v : vVisits)
        vStates.push_back(v.m_u8State);
    using B = CKHkR5Boss;
    std::vector<uint8_t> const vWalk = {B::eStartMoveFoward, B::eMoveFoward, B::eEndMoveFoward, B::eStatic,
                                        B::eOrientation, B::eStatic, B::eStartMoveFoward, B::eMoveFoward,
                                        B::eEndMoveFoward, B::eAttackPunchStandard};
    auto const it = std::search(vStates.begin(), vStates.end(), vWalk.begin(), vWalk.end());
    ASSERT_NE(it, vStates.end()) << sTrace;
    size_t const uFirst = size_t(it - vStates.begin());
    SVisit const& firstEnd = vVisits[uFirst + 2];
    SVisit const& secondEnd = vVisits[uFirst + 8];
    EXPECT_EQ(firstEnd.m_au8Cell[0], 0);
    EXPECT_EQ(firstEnd.m_au8Cell[1], 0);
    EXPECT_EQ(secondEnd.m_au8Cell[0], 1);
    EXPECT_EQ(secondEnd.m_au8Cell[1], 0);
    EXPECT_NEAR(firstEnd.m_afAt[0], qcb::c_afOrigin[0] + 0.5f * qcb::c_fCell, 1e-3f);
    EXPECT_NEAR(firstEnd.m_afAt[1], qcb::c_afOrigin[2] + 0.5f * qcb::c_fCell, 1e-3f);
    EXPECT_NEAR(secondEnd.m_afAt[0], qcb::c_afOrigin[0] + 1.5f * qcb::c_fCell, 1e-3f);
    EXPECT_NEAR(secondEnd.m_afAt[1], qcb::c_afOrigin[2] + 0.5f * qcb::c_fCell, 1e-3f);
    EXPECT_TRUE(bNodeFollows) << "the node is drawn where the boss is";
    // The punch quaked the camera at full strength: Corlan stood within the quake distance.
    EXPECT_LT(fLeaderDistanceAtQuake, qcb::c_fQuakeDistance);
    EXPECT_FLOAT_EQ(fQuakeAmplitude, qcb::c_fPunchQuake);
    EXPECT_TRUE(bCameraShook);
    EXPECT_TRUE(bPatchHiddenThroughout);

    std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/ContentBossTurn.txt";
    std::string const sWant = qReferenceText(sPath, sTrace);
    ASSERT_FALSE(sWant.empty()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    EXPECT_EQ(sWant, sTrace);
}
