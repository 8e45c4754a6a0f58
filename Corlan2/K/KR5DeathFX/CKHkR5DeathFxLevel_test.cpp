// What a person sees of the heroes' team, their combo and their death, on
// the hero level fixture: the flat, the ledge to its west made a deadly pit,
// a path-finding graph of two nodes, the game's three heroes, four test
// enemies and a mechanism that answers 2 to a lock. A recorded input script:
// Corlan catches the stunned enemy in front of him, whips twice and throws it
// onto the mechanism while Grummet runs at an enemy of his own; the Twister
// (the debug switch) climbs its ladder under the attack key, swallows the
// other stunned enemy and kills the one it meets; Corlan walks into the pit,
// the death effect plays to its end on the unscaled clock and the level
// restarts. The game manager, the life service, the camera, the effect
// service's arc pool and the colorizer are the engine's own; the frame runs
// as the game loop runs it: the game manager (its level update, then its
// state step), then the services. The trace, one line a frame, equals the
// reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KLevelManager/CKGrpLevelManager.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "Corlan2/K/KR5DeathFX/KTestR5DeathFx.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KCore/CKServiceManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/KTestVideo.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"
#include "cmake/qTestPaths.h"

namespace
{
using kherolevel::c_fLevelDt;
using V = IKVirtualSticks;

constexpr int c_iEnemies = 4;
constexpr int c_iFrameLimit = 900;
constexpr int c_iFlightFrames = 8;  // a thrown enemy's flight onto the mechanism  // the script ends well before; a run past it is a fault
// The death: arcs every 0.25 s until 1 s, black by 1.5 s, over at 2 s, the
// game at half speed meanwhile.
constexpr float c_fDeathDuration = 2.0f;

// The stick and keys of one stretch of frames, the keys on its first frame.
struct SStretch
{
    int m_iFrames;
    float m_fX, m_fY;  // the stick (its y is down)
    uint32_t m_u32Keys = 0;
    uint32_t m_u32Combos = 0;
    bool m_bDebugCombo = false;
};

std::vector<SStretch> const& Script()
{
    uint32_t const uGrab = 1u << V::eKeyGrab, uKick = 1u << V::eKeyKick, uPunch = 1u << V::eKeyPunch,
                   uAction = 1u << V::eKeyPunchHeld;
    static std::vector<SStretch> const s = {
        {10, 0, 0},
        {1, 0, 0, uGrab},  // the catch: reach, take, hold
        {24, 0, 0},
        {1, 0, 0, uPunch},  // the first whip, at the loop's window
        {20, 0, 0},
        {1, 0, 0, uPunch},  // the second
        {20, 0, 0},
        {1, 0, 0, uKick},  // the throw, onto the mechanism ahead
        {30, 0, 0},
        {1, 0, 0, 0, 1u << V::eComboTwister, true},  // the Twister, the debug switch on
        {12, 0.0f, 0.0f, 0, 0, true},
        // The attack key hammered: two punches a window climb a level.
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true}, {4, -0.95f, -0.3f, 0, 0, true},
        {1, -0.95f, -0.3f, uAction, 0, true},
        {60, -0.95f, -0.3f, 0, 0, true},  // then nothing: the ladder falls back
        {20, 0, 0},
        {200, 1.0f, 0.0f},  // west, off the flat into the pit
        {100, 0, 0},         // the death, the restart, standing again
    };
    return s;
}

class CTeamSticks : public khero::CHeroSticks
{
public:
    bool Debug_GetPotionComboAlwaysActive() const override { return m_bDebugCombo; }
    bool m_bDebugCombo = false;
};

// The live combo outlet, writing down what it asks of the pad.
class CTeamComboOutlet : public CKR5ComboOutlet
{
public:
    void Vibration(CKVibrationData* a_pData, bool a_bStart) override
    {
        m_sLog += a_bStart ? " pad on" : " pad off";
        CKR5ComboOutlet::Vibration(a_pData, a_bStart);
    }
    void StopFirstPadMotors() override
    {
        m_sLog += " motors 0";
        CKR5ComboOutlet::StopFirstPadMotors();
    }
    std::string m_sLog;
};

// A host that also writes down the deaths, the restarts and the tints.
class CTeamHost : public kr5hero::CR5HeroHost
{
public:
    void OnPlayerDeath() override { m_sLog += " death"; }
    void FadeOutPlayerDeath() override { m_sLog += " death-fade-out"; }
    void OnRestart() override { m_sLog += " restart"; }
    void IncSoldierLaunched() override { m_sLog += " launched"; }
    void PlaySpamInputForPotionCombo() override { m_sLog += " prompt"; }
    void StopSpamInputForPotionCombo() override { m_sLog += " prompt-off"; }
    void UpdateScreenColorization(CColor a_Color) override { m_sLog += " tint " + kdeathfx::CKTestDeathOutlet::Hex(a_Color); }
    std::string m_sLog;
};

// The game's clock as the time manager keeps it: the game slot scaled by
// the time scale, the play slot not.
class CTeamClock : public IKTime
{
public:
    CTeamClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fScale)
    {
        m_afDeltas[eGame] = c_fLevelDt * a_fScale;
        m_afDeltas[ePlay] = m_afDeltas[eReal] = c_fLevelDt;
        for (int i = 0; i < 3; ++i)
        {
            m_afTotals[i] += m_afDeltas[i];
        }
    }
};

char const* const s_aszManagerStates[] = {"Opening", "Video",  "Logos",  "OnBoot",        "LanguageUI",
                                          "VideoSouvenir", "PostCard", "Pause", "InGame", "Dead",
                                          "TheEnd", "TipsHelp", "Idle"};

class CKHkR5DeathFxLevelTest : public kr5hero::TR5HeroLevelFixture<>
{
public:
    void SetUp() override;
    void TearDown() override;
    std::string Run();

    void SetUpGraph();
    void SetUpHeroes();
    void SetUpEnemies();
    void SetUpTwister();
    void SetUpDeath();
    void SetUpServices();
    std::string Line(int a_iFrame, std::string const& a_sBefore);
    // What the enemy and its squad do when a thrown enemy reaches its target:
    // it dies there and leaves the level's list.
    void Land(kr5hero::CTestR5Enemy& a_rEnemy)
    {
        a_rEnemy.SetKilled(true);
        int k = 0;
        for (int e = 0; e < c_iEnemies; ++e)
        {
            if (m_apEnemyList[e] != &a_rEnemy)
            {
                m_apEnemyList[k++] = m_apEnemyList[e];
            }
        }
        m_apEnemyList[k] = nullptr;
    }

    CTeamSticks m_TeamSticks;
    CTeamHost m_Host;
    kpftest::CKTestPFGraph m_TwoNodes;
    // Enemies: 0 stunned before Corlan, 1 stunned farther, 2 standing for
    // Grummet to fight (it cannot be stunned: the Twister kills it), 3 across
    // the nodes' border where no path leads.
    kr5hero::CTestR5Enemy m_aEnemy[c_iEnemies];
    CNode m_aEnemyNodes[c_iEnemies];
    IKHkEnemy* m_apEnemyList[c_iEnemies + 1] = {};
    CKGrpSquad m_Squad;
    kr5hero::CLockMeca m_Meca{2, CVector3(-10.0f, 0.0f, -5.0f)};
    CKGrpMeca m_Mecas;
    // The Twister, its two meshes and its ring.
    CKR5ComboTwisterData m_Twister;
    CTeamComboOutlet m_ComboOutlet;
    CSGBranch m_TwisterNode, m_TwisterNode2, m_Ring;
    CKVibrationData m_Vibration;
    // The death: its hook in the level manager group, the death camera.
    CKHkR5DeathFx m_Death;
    CKCamera m_DeathCamera;
    CKGrpLevelManager m_LevelManager;
    CKElectricArcNodeFx m_aArcs[2];
    std::unique_ptr<kfx::CFxPools> m_pFx;
    // The services and the clock the game loop runs.
    CKServiceLife m_Life;
    CKBundle m_HeroBundle, m_LevelBundle;
    CKServiceManager m_Services;
    CTimeManager m_TimeManager;
    CTeamClock m_Clock;
    kvideo::CColorizerCore m_Core;
    CColorizedScreenFx m_Colorizer;
    CKCoreManager* m_pSavedCore = nullptr;
    int m_iThrownFrames = -1;
    int m_iDeadEntered = -1;
    int m_iDeadEnded = -1;
    int m_iHookEnded = -1;
};

void CKHkR5DeathFxLevelTest::SetUp()
{
    kr5hero::TR5HeroLevelFixture<>::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    // The manager's own start-up empties its level objects: the fixture's go back.
    ASSERT_EQ(m_Manager.InitializeManager(), 1);
    ASSERT_NE(m_Manager.GetR5GameStructure(), nullptr);
    m_Manager.GetR5GameStructure()->ResetHealth();
    m_Manager.m_apLevelObjects[0] = &m_Enemies;
    m_Manager.m_pLevelPotionGroup = &m_Potion;
    m_Manager.m_pFlashInGame = &m_Flash;
    SetUpGraph();
    ASSERT_FALSE(HasFatalFailure());
    SetUpHeroes();
    SetUpEnemies();
    SetUpTwister();
    SetUpDeath();
    SetUpServices();
}

// Two nodes of cells of 1, the west one over the pit too, joined both ways
// across x = 0.
void CKHkR5DeathFxLevelTest::SetUpGraph()
{
    using namespace kpftest;
    m_TwoNodes.AddNode(CVector3(-30.0f, -3.0f, -20.0f), std::vector<std::string>(40, std::string(30, '1')), 6.0f);
    m_TwoNodes.AddNode(CVector3(0.0f, -3.0f, -20.0f), std::vector<std::string>(40, std::string(20, '1')), 6.0f);
    uint32_t const u32Open = CKPFGraphTransition::c_u32FlagOpen;
    m_TwoNodes.Link(0, 1, u32Open, {Portal(Box({-0.5f, 0, -20}, {0, 2, 20}), Box({0, 0, -20}, {0.5f, 2, 20}), 0)});
    m_TwoNodes.Link(1, 0, u32Open, {Portal(Box({0, 0, -20}, {0.5f, 2, 20}), Box({-0.5f, 0, -20}, {0, 2, 20}), 0)});
    ASSERT_TRUE(m_TwoNodes.Publish());
    m_Service.m_Graph.m_ppNodes = m_TwoNodes.m_Graph.m_ppNodes;
    m_Service.m_Graph.m_u32Count = m_TwoNodes.m_Graph.m_u32Count;
    // The ledge west of the flat, 2 below it: ground a hero dies on.
    m_W.m_apGrounds[khero::eGroundLedge]->m_ui16Flags |= CKHkR5Hero::c_u16GroundDeadly;
}

void CKHkR5DeathFxLevelTest::SetUpHeroes()
{
    for (uint8_t i = 0; i < 3; ++i)
    {
        CKHkR5Hero& hero = m_aR5[i];
        SR5HeroRecord& r = hero.m_Record;
        r.bCatchAllowed = 1;
        r.t.fCatchRadius = 2.5f;
        r.b.ui8CatchAngle = 90;
        r.t.fCatchApproachSpeed = 1.0f;
        r.t.fHoldDurationStart = 4.0f;
        r.t.fHoldDurationMax = 6.0f;
        r.t.fHoldDurationStep = 0.1f;
        r.t.fWhipPhaseStart = 0.6f;
        r.t.fWhipPhaseEnd = 0.9f;
        r.t.fWhipAnimBlend = 0.5f;
        r.t.fHoldAnimSpeedIdle = 1.0f;
        r.t.fHoldAnimSpeedActive = 1.5f;
        r.t.fHoldAnimSpeedRate = 1.0f;
        r.t.fHoldHitWindow = 0.5f;
        r.b.ui8WhipMax = 3;
        r.t.fSendLockDistance = 1.0f;
        r.b.ui8SendAngleA = 40;
        r.b.ui8SendAngleB = 90;
        r.t.fTrackerPunchRadius = 16.0f;
        r.t.fTrackerPunchLeaderRadius = 2.0f;
        r.t.fTrackerFightMemory = 2.0f;
        r.t.fFightFollowDistance = 4.0f;
        // Followers keep to places around the leader as the fixture's own heroes do.
        hero.m_Tuning = m_aHeroes[i].m_Tuning;
        hero.m_PFPoint = CPFPoint{hero.m_vPosition, 0};
        hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
        hero.SectorLoaded(hero.m_i32Sector);
    }
    m_R5Group.m_u8PlacesPerLeader = m_Group.m_u8PlacesPerLeader;
    m_R5Group.m_fLoadedPlacementRadius = m_Group.m_fLoadedPlacementRadius;
    m_R5Group.m_fMaxPlaceHeightDifference = m_Group.m_fMaxPlaceHeightDifference;
    m_R5Group.m_u16LeaderViewAngle = m_Group.m_u16LeaderViewAngle;
    m_R5Group.FirstTimeInitializeDatas();
    m_R5Group.Restart();
    m_R5Group.SectorLoaded(m_R5Group.m_i32Sector);
    m_R5Group.m_pComboTwister = &m_Twister;
    m_Host.m_u32Skills = 1u << 0;  // the Twister's skill
    m_W.m_Camera.m_pDefaultTarget = &m_aR5Nodes[0];
}

void CKHkR5DeathFxLevelTest::SetUpEnemies()
{
    CVector3 const avAt[c_iEnemies] = {
        {-10.0f, 0.0f, -10.8f}, {-5.0f, 0.0f, -9.0f}, {-4.0f, 0.0f, -6.0f}, {3.0f, 0.0f, -12.0f}};
    for (int e = 0; e < c_iEnemies; ++e)
    {
        kr5hero::CTestR5Enemy& enemy = m_aEnemy[e];
        enemy.m_vPosition = avAt[e];
        enemy.m_u32Flags = 0;  // spawned, alive
        enemy.m_pSquad = &m_Squad;
        enemy.m_bStunable = e != 2;
        enemy.m_u8FollowerTargetable = 1;
        enemy.m_bStone = e < 2;
        enemy.m_u8State = e < 2 ? CKHkR5Enemy::eStateStoned : 0;
        enemy.m_apRefs[1] = &m_aEnemyNodes[e];
        CMatrix34 m;
        m.pos = {avAt[e].x, avAt[e].y, avAt[e].z};
        m_aEnemyNodes[e].SetLocalMatrix(&m);
        enemy.m_PathFinding.m_CurrentPosition = CPFPoint{avAt[e], int16_t(avAt[e].x < 0.0f ? 0 : 1)};
        m_apEnemyList[e] = &enemy;
    }
    m_Enemies.SetList(m_apEnemyList);
    m_Manager.m_apLevelObjects[2] = &m_Mecas;
    m_Mecas.PostLoad(eSerializationLevel);
    m_Mecas.AddMecaToList(&m_Meca);
}

// Three levels, windows of 0.5 s, two punches to climb; meshes 1 from the
// centre; a funnel 4 high; a 3 s whirlwind at 2 to 5 units a second.
void CKHkR5DeathFxLevelTest::SetUpTwister()
{
    CKR5ComboTwisterData& d = m_Twister;
    d.m_pOutlet = &m_ComboOutlet;
    d.pTwisterNode = &m_TwisterNode;
    d.pTwisterNode2 = &m_TwisterNode2;
    d.pRingNode = &m_Ring;
    d.Ladder.ui32Levels = 3;
    d.Ladder.ui8PunchesPerLevel = 2;
    kr5combo::SetWindows(d, {0.5f, 0.5f, 0.5f});
    d.fDuration = 3.0f;
    d.fOrbitRadius = 1.0f;
    d.fCenterSphereRadius = 0.5f;
    d.fSpeedLow = 4.0f;
    d.fSpeedHigh = 8.0f;
    d.fTurnRateLow = d.fTurnRateHigh = 4.0f;
    d.fSpinSpeedLow = 6.0f;
    d.fSpinSpeedHigh = 10.0f;
    d.fScaleLow = 1.0f;
    d.fScaleHigh = 2.0f;
    d.fScaleRate = 1.0f;
    d.fOrbitSpeedLow = d.fOrbitSpeedHigh = 3.0f;
    d.ui8MaxCaptured = 2;
    d.aCaptured = new CKR5ComboTwisterData::SCaptured[d.ui8MaxCaptured];
    d.fFunnelRadiusBottom = 0.5f;
    d.fFunnelHeightBottom = 0.0f;
    d.fFunnelRadiusTop = 2.0f;
    d.fFunnelHeightTop = 4.0f;
    d.fCaptureRadiusLow = 2.0f;
    d.fCaptureRadiusHigh = 4.0f;
    d.fRiseSpeedLow = 2.0f;
    d.fRiseSpeedHigh = 4.0f;
    d.fAttraction = 1.0f;
    d.fGroundArcPeriod = 100.0f;
    d.fRingScaleRate = 1.0f;
    d.fRingSwingAngle = 0.3f;
    d.fRingSwingSpeed = 1.0f;
    d.Effects.ScreenColor = {40, 60, 200, 128};
    d.Effects.ui8ScreenBlend = 1;
    d.Effects.pVibration = &m_Vibration;
}

void CKHkR5DeathFxLevelTest::SetUpDeath()
{
    CKHkR5DeathFx& d = m_Death;
    d.fArcInterval = 0.25f;
    d.fFadeStartTime = 1.0f;
    d.fFadeEndTime = 1.5f;
    d.fDuration = c_fDeathDuration;
    d.fTimeScale = 0.5f;
    d.ui8WeatherPreset = 3;
    d.pDeathCamera = &m_DeathCamera;
    d.fFallCameraSwitchTime = 0.5f;
    d.ui8FallCameraSwitchKind = 1;
    d.vFallCameraOffset = CVector3(0.0f, 2.0f, -4.0f);
    d.vCameraTargetOffset = CVector3(0.0f, 1.0f, 0.0f);
    d.m_u32Flags |= eLifeAsleep;
    m_LevelManager.AddHookToList(&m_Death);
    m_Manager.m_pDeathHook = &m_Death;
    m_Manager.m_apLevelObjects[1] = &m_R5Group;
    m_Manager.m_apLevelObjects[4] = &m_LevelManager;
    m_pFx = std::make_unique<kfx::CFxPools>(
        std::vector<kfx::CFxPools::SPool>{{CKElectricArcNodeFx::c_uIdent, {&m_aArcs[0], &m_aArcs[1]}}});
}

// The game manager in play, the life service running the two bundles (the
// heroes' group, then the level manager's), the time manager's scale, the
// colorizer, the game loop restarting them.
void CKHkR5DeathFxLevelTest::SetUpServices()
{
    CKYellowPages* pPages = g_pYellowPages;
    m_pSavedCore = pPages->GetCoreManager();
    m_Core.m_pColorizer = &m_Colorizer;
    m_Core.m_apRoots[1] = &m_Life;
    pPages->SetCoreManager(&m_Core);
    m_HeroBundle.InitializeData(&m_R5Group);
    m_LevelBundle.InitializeData(&m_LevelManager);
    for (int i = 0; i < 3; ++i)
    {
        m_HeroBundle.AttachLife(&m_aR5[i]);
    }
    m_LevelBundle.AttachLife(&m_Death);
    m_HeroBundle.m_pNext = &m_LevelBundle;
    m_Life.m_pFirstBundle = &m_HeroBundle;
    m_Life.m_i32State = CKServiceLife::eRunning;
    m_Services.m_pFirstService = &m_Life;
    m_TimeManager.m_pTime = &m_Clock;
    m_W.m_Loop.m_pServiceManager = &m_Services;
    m_W.m_Loop.m_pTimeManager = &m_TimeManager;
    m_W.m_Loop.SetGameManager(&m_Manager);
    m_Manager.ChangeState(eR5GMInGame);
}

void CKHkR5DeathFxLevelTest::TearDown()
{
    if (m_aR5)
    {
        m_Manager.ChangeState(eR5GMNoState);
        m_Manager.DestroyManager();
        m_W.m_Loop.SetGameManager(nullptr);
        m_W.m_Loop.m_pServiceManager = nullptr;
        m_W.m_Loop.m_pTimeManager = nullptr;
        m_TimeManager.m_pTime = nullptr;
        m_Services.m_pFirstService = nullptr;
        m_Life.m_pFirstBundle = nullptr;
        m_HeroBundle.Destroy();
        m_LevelBundle.Destroy();
        g_pYellowPages->SetCoreManager(m_pSavedCore);
        m_Manager.m_pDeathHook = nullptr;
        m_Manager.m_apLevelObjects[1] = m_Manager.m_apLevelObjects[2] = m_Manager.m_apLevelObjects[4] = nullptr;
        m_LevelManager.Destroy();
        m_Mecas.Destroy();
        m_R5Group.m_pComboTwister = nullptr;
        m_Twister.Destroy();
        m_Death.Destroy();
        m_pFx.reset();
        for (kr5hero::CTestR5Enemy& enemy : m_aEnemy)
        {
            enemy.m_apRefs[1] = nullptr;
            enemy.m_pSquad = nullptr;
        }
        m_Service.m_Graph.Initialize();  // the two nodes' builder owns the array
    }
    kr5hero::TR5HeroLevelFixture<>::TearDown();
}

// One line: the manager's state; per hero its position, fight action,
// animation and IA state; the enemies' states and flags; the death hook's
// flags; the time scale; the colorizer's colour and active flag; then what
// was told this frame.
std::string CKHkR5DeathFxLevelTest::Line(int a_iFrame, std::string const& a_sTold)
{
    char sz[512];
    uint8_t const u8State = m_Manager.GetCurrentState();
    int n = std::snprintf(sz, sizeof sz, "%3d %-6s", a_iFrame, u8State < 13 ? s_aszManagerStates[u8State] : "none");
    for (int h = 0; h < 3; ++h)
    {
        CKHkR5Hero const& hero = m_aR5[h];
        n += std::snprintf(sz + n, sizeof sz - size_t(n), " | %.4f %.4f %.4f fa%d a%d ia%d", double(hero.m_vPosition.x),
                           double(hero.m_vPosition.y), double(hero.m_vPosition.z), int(hero.GetFightAction()),
                           int(hero.m_u16CurrentAnim), int(hero.m_IAEngine.GetCurrent()));
    }
    n += std::snprintf(sz + n, sizeof sz - size_t(n), " | e");
    for (kr5hero::CTestR5Enemy const& enemy : m_aEnemy)
    {
        n += std::snprintf(sz + n, sizeof sz - size_t(n), " %x", unsigned(enemy.m_u32Flags >> 4));
    }
    unsigned uArcs = 0;
    for (CKHkR5DeathFx::SArc const* p = m_Death.ArcList; p; p = p->m_pNext)
    {
        ++uArcs;
    }
    CKSrvCameraService const& camera = m_W.m_Camera;
    CColor const c = m_Colorizer.m_CurrentColor;
    n += std::snprintf(sz + n, sizeof sz - size_t(n), " | d%x arcs %u cam %d%d s%.2f | c %02X%02X%02X%02X %d",
                       unsigned(m_Death.ui8DeathFxFlags), uArcs, camera.m_pActiveCamera == &m_DeathCamera ? 1 : 0,
                       (camera.m_u32Flags & CKHkR5DeathFx::c_u32CameraFlagDeath) ? 1 : 0,
                       double(m_TimeManager.m_fTimeScale), c.a, c.r, c.g, c.b, m_Colorizer.IsActive() ? 1 : 0);
    return sz + a_sTold + "\n";
}

std::string CKHkR5DeathFxLevelTest::Run()
{
    std::vector<SStretch> frames;
    for (SStretch const& s : Script())
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            SStretch f = s;
            f.m_iFrames = 1;
            f.m_u32Keys = i == 0 ? s.m_u32Keys : 0;
            f.m_u32Combos = i == 0 ? s.m_u32Combos : 0;
            frames.push_back(f);
        }
    }
    std::srand(11);  // the arcs' directions
    std::string sTrace;
    for (int i = 0; i < int(frames.size()) && i < c_iFrameLimit; ++i)
    {
        SStretch const& f = frames[size_t(i)];
        m_TeamSticks.m_Hero = CVector2{f.m_fX, f.m_fY};
        m_TeamSticks.m_u32Stroke = f.m_u32Keys;
        m_TeamSticks.m_u32Combos = f.m_u32Combos;
        m_TeamSticks.m_bDebugCombo = f.m_bDebugCombo;
        // Everything in view was drawn in the render frame before.
        g_ui16ThisRenderFrame = uint16_t(i + 1);
        for (CAnimatedNode& node : m_aR5Nodes)
        {
            node.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
        }
        for (CNode& node : m_aEnemyNodes)
        {
            node.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
        }
        m_Clock.Step(m_TimeManager.m_fTimeScale);
        m_W.m_Time.m_afDeltas[IKTime::eGame] = m_Clock.GetDelta(IKTime::eGame);
        m_W.m_Time.m_afTotals[IKTime::eGame] = m_Clock.GetTotal(IKTime::eGame);
        // The game loop's frame: the game manager, then the services; the
        // scene graph and the camera after them.
        uint8_t const u8Before = m_Manager.GetCurrentState();
        bool const bHookBefore = m_Death.IsDeathFxActive();
        m_Manager.Update(&m_Clock);
        uint8_t const u8After = m_Manager.GetCurrentState();
        m_Services.Update(&m_Clock);
        if (bHookBefore && !m_Death.IsDeathFxActive() && m_iHookEnded < 0)
        {
            m_iHookEnded = i;
        }
        NodesClock();
        m_W.m_Camera.UpdateFrame(c_fLevelDt);
        m_Colorizer.UpdateAndExtract(nullptr, &m_Clock);
        if (m_Manager.GetCurrentState() == eR5GMDead && m_iDeadEntered < 0)
        {
            m_iDeadEntered = i;
        }
        if (u8Before == eR5GMDead && u8After != eR5GMDead)
        {
            m_iDeadEnded = i;
        }
        std::string sLanded;
        if (m_iThrownFrames >= 0 && ++m_iThrownFrames == c_iFlightFrames)
        {
            Land(m_aEnemy[0]);
            sLanded = " e0 lands";
        }
        else if (m_iThrownFrames < 0 && (m_aEnemy[0].m_u32Flags & CKHkR5Enemy::eFlagThrown))
        {
            m_iThrownFrames = 0;
        }
        std::string const sTold = m_Hud.Take() + m_Host.m_sLog + m_ComboOutlet.m_sLog + sLanded;
        m_Host.m_sLog.clear();
        m_ComboOutlet.m_sLog.clear();
        sTrace += Line(i, sTold);
    }
    return sTrace;
}
}  // namespace

TEST_F(CKHkR5DeathFxLevelTest, TheTeamsCatchComboAndDeathMatchTheReviewedTrace)
{
    std::string const sTrace = Run();
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5DeathFxLevel_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
    // What the trace shows, checked on its own. The death lasts as many
    // frames as the unscaled steps take to reach the effect's duration,
    // counted from the frame the fall woke it; the game manager runs before
    // the services, so its state step sees the end one frame later.
    ASSERT_GE(m_iDeadEntered, 0) << "the leader's fall kills the player";
    int iSteps = 0;
    for (float fElapsed = 0.0f; fElapsed < c_fDeathDuration; fElapsed += c_fLevelDt)
    {
        ++iSteps;
    }
    EXPECT_EQ(m_iHookEnded, m_iDeadEntered + iSteps - 1);
    EXPECT_EQ(m_iDeadEnded, m_iHookEnded + 1);
    EXPECT_EQ(m_Manager.GetCurrentState(), eR5GMInGame) << "the level restarted";
    EXPECT_NE(sTrace.find(" launched"), std::string::npos) << "the throw onto the mechanism";
    EXPECT_NE(sTrace.find(" e0 lands"), std::string::npos);
    EXPECT_NE(sTrace.find(" restart"), std::string::npos);
    for (int h = 0; h < 3; ++h)
    {
        EXPECT_EQ(m_aR5[h].m_vPosition.x, m_aHeroes[h].m_vPosition.x) << "hero " << h << " back at its start";
        EXPECT_EQ(m_aR5[h].m_vPosition.z, m_aHeroes[h].m_vPosition.z) << "hero " << h << " back at its start";
    }
    EXPECT_NE(m_aEnemy[1].m_u32Flags & IKHkEnemy::eLifeKilled, 0u) << "swallowed and thrown out of the funnel";
    EXPECT_NE(m_aEnemy[2].m_u32Flags & IKHkEnemy::eLifeKilled, 0u) << "met by the whirlwind";
    EXPECT_EQ(m_aEnemy[3].m_u32Flags & IKHkEnemy::eLifeKilled, 0u) << "stunnable and standing: left alone";
}
