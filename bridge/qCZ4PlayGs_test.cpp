// The play state on the game's stack, over the HUD's and the black bands'
// screens written by the level writer, with its outside calls recorded (the
// game engine is stood in for): entering, the frame's order with and without
// focus, pause, autosave, the challenge messages and reward, the black
// bands, the game engine's videos and leaving.
#include "bridge/qCZ4PlayGs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInput_testutil.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Ui/qUIPicture.h"
#include "Platform/System/PfSystem.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4Common.h"

namespace
{
bool g_bPlayGsTestFocus = true;

// Every outside call as a line of the log; the game engine's are not
// forwarded (it is not started here), the HUDs' are.
class qCZ4PlayGsRecordingCalls : public qIZ4PlayGsCalls
{
public:
    qCZ4PlayGsRecordingCalls() { qIZ4PlayGsCalls::Install(this); }
    ~qCZ4PlayGsRecordingCalls() override { qIZ4PlayGsCalls::Install(nullptr); }

    void ZorbInit(char const* a_szLine) override { Log(std::string("ZorbInit ") + a_szLine); }
    bool ZorbLoopStep() override
    {
        Log("ZorbLoopStep");
        if (m_fnDuringStep)
            m_fnDuringStep();
        return m_bStep;
    }
    void ImportKGame() override { Log("ImportKGame"); }
    void StartGame() override { Log("StartGame"); }
    void PauseGameManager() override { Log("PauseGameManager"); }
    void PauseGameLoop() override { Log("PauseGameLoop"); }
    void ResumeGameLoop() override { Log("ResumeGameLoop"); }
    void StopAndUnloadGame() override { Log("StopAndUnloadGame"); }
    void SetTimeScale(float a_fScale) override
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "TimeScale %.1f", static_cast<double>(a_fScale));
        Log(sz);
    }
    void ActiveVibration(bool a_bOn) override { Log(a_bOn ? "Vibration on" : "Vibration off"); }
    bool HasRendererRoot() override { return m_bRendererRoot; }
    void ExtPlayerTakeHelmet(unsigned int a_uCount) override
    {
        Log("Helmets " + std::to_string(a_uCount));
        qIZ4PlayGsCalls::ExtPlayerTakeHelmet(a_uCount);
    }
    void FlushPendingResources() override { Log("Flush"); }
    void UpdateInputs(qSTime const&) override { Log("Inputs"); }
    void ProcessAsync() override { Log("ProcessAsync"); }
    void SynchronizeCamera(qCZ4PlayGsSync&) override { Log("Camera"); }
    void SynchronizeSceneGraph(qCZ4PlayGsSync&) override { Log("SceneGraph"); }
    void UpdateMirror2d(qCZ4Billboard2dMirror& a_ro) override
    {
        Log("Mirror2d");
        qIZ4PlayGsCalls::UpdateMirror2d(a_ro);
    }
    void CopyFromKR5Structure(qCZ4Profile&) override { Log("CopyFromKR5Structure"); }
    void PauseCheck() override { Log("PauseCheck"); }
    void Autosave() override { Log("Autosave"); }
    void ResetPunchLevel(qCZ4Hud& a_ro) override
    {
        Log("PunchReset");
        qIZ4PlayGsCalls::ResetPunchLevel(a_ro);
    }
    void ChallengeReward() override { Log("ChallengeReward"); }
    void IncrementUnloadCount() override { Log("IncrementUnloadCount"); }
    void UpdateMessageBoxHud(qCZ4MessageBoxHud& a_ro, qSTime const& a_rt) override
    {
        Log("MessageBoxHud");
        qIZ4PlayGsCalls::UpdateMessageBoxHud(a_ro, a_rt);
    }
    void UpdateHud(qCZ4Hud& a_ro, qCZ4Profile const& a_roProfile, qSTime const& a_rt) override
    {
        Log("Hud");
        qIZ4PlayGsCalls::UpdateHud(a_ro, a_roProfile, a_rt);
    }

    void Log(std::string const& a_s) { m_vLog.push_back(a_s); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_vLog);
        return v;
    }

    std::vector<std::string> m_vLog;
    bool m_bStep = true;
    bool m_bRendererRoot = true;
    std::function<void()> m_fnDuringStep;
};

qSWindowDescTestLevel PlayGsBandsLevel(bool a_bWithBands)
{
    return {"BlackBandsUiDesc", [a_bWithBands](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "BlackBandsDesc", "BANDS_ROOT");
                if (a_bWithBands)
                {
                    WindowDescTestAdd<qC2dPictureDesc>(ro.m_oRootElement, "BLACK_BAND_UP_PICTURE");
                    WindowDescTestAdd<qC2dPictureDesc>(ro.m_oRootElement, "BLACK_BAND_DOWN_PICTURE");
                }
            }};
}

std::vector<qSWindowDescTestLevel> PlayGsLevels(bool a_bWithBands)
{
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    v.push_back(PlayGsBandsLevel(a_bWithBands));
    return v;
}

struct qSZ4PlayGsSetup
{
    bool m_bWithBands = true;
    std::vector<std::string> m_vsEntries;
};

class qCZ4PlayGsTest : public qCWindowDescTest
{
public:
    explicit qCZ4PlayGsTest(qSZ4PlayGsSetup const& a_ro = qSZ4PlayGsSetup())
        : qCWindowDescTest(PlayGsLevels(a_ro.m_bWithBands), a_ro.m_vsEntries)
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        Profile().m_uLifeContainers = 3;
        Profile().m_uHealth = 12;
        qCZ4PlayGs::_SetZorbInit(false);
        g_bPlayGsTestFocus = true;
        qPlatform::SetHasFocusFunction([] { return g_bPlayGsTestFocus; });
    }
    ~qCZ4PlayGsTest() override
    {
        m_oGame.GrabStack().PopAll();
        qPlatform::SetHasFocusFunction(nullptr);
        qCZ4PlayGs::_SetZorbInit(false);
        m_oGame.m_pGameScene = nullptr;
    }

    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }
    template <class T>
    T& Push()
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        m_oGame.GrabStack().Push(*p);
        return *p;
    }
    qCZ4PlayGs& PushPlay() { return Push<qCZ4PlayGs>(); }
    // Frames of a_fDt: the UI's (fades), then the states.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            Run(qSUiFrame(a_fDt));
            m_oGame.GrabStack().Update(t);
        }
    }
    static qCUIWindow* HudElement(qCZ4PlayGs& a_ro, char const* a_sz)
    {
        for (qC2dWindowDescHolder const* p : {&a_ro.GetHud().GetFrontHolder(), &a_ro.GetHud().GetBackHolder()})
            if (qCUIWindow* const pRoot = p->GetWindow())
                if (qCUIWindow* const pFound = pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz)))
                    return pFound;
        return nullptr;
    }
    static bool HudVisible(qCZ4PlayGs& a_ro, char const* a_sz)
    {
        qCUIWindow const* const p = HudElement(a_ro, a_sz);
        return p && p->IsVisible();
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4PlayGsRecordingCalls m_oCalls;
};

class Z4PlayGs : public qCZ4PlayGsTest
{
};

std::string PlayGsStr(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

// ---- Entering ------------------------------------------------------------------------

TEST(qCZ4PlayGsRules, TheCommandLineQuotesTheDataFolderAndEndsEachArgumentWithABlank)
{
    char const* const aszArgs[] = {"Zorb", "-FAST", "a"};
    qCCommandLine oLine(3, aszArgs);
    struct
    {
        char const* m_szRoot;
        bool m_bOk;
        char const* m_szLine;
    } const aRows[] = {
        {"/data/Zorb/", true, "-Path \"/data/Zorb/K\\\" -FAST a "},
        {"", true, "-Path \"K\\\" -FAST a "},
        {"/da\"ta/", false, "kept"},                   // the quote would end the path early
        {"\"", false, "kept"},
    };
    for (auto const& r : aRows)
    {
        qCTString<char> s("kept");
        EXPECT_EQ(qCZ4PlayGs::BuildCommandLine(qCTStr<char>(r.m_szRoot), s), r.m_bOk) << r.m_szRoot;
        EXPECT_EQ(PlayGsStr(s), r.m_szLine) << r.m_szRoot;
    }
    char const* const aszNone[] = {"Zorb"};
    qCCommandLine oBare(1, aszNone);
    qCTString<char> s;
    ASSERT_TRUE(qCZ4PlayGs::BuildCommandLine("/r/"_qs, s));
    EXPECT_EQ(PlayGsStr(s), "-Path \"/r/K\\\" ");
}

TEST_F(Z4PlayGs, TheFirstEntryStartsTheGameEngineAndLaterOnesReloadTheGame)
{
    char const* const aszArgs[] = {"Zorb", "-FAST", "a"};
    qCCommandLine oLine(3, aszArgs);
    m_oGame.GrabLocalSettings().m_bVibration = false;
    std::string const sRoot = PlayGsStr(g_oArchiveManager.GetRootDirectory());
    unsigned int const uHighest = qCInputModule::GetKeyActionHighestPriority();

    qCZ4PlayGs& roFirst = PushPlay();
    EXPECT_EQ(m_oCalls.Take(), (std::vector<std::string>{"ZorbInit -Path \"" + sRoot + "K\\\" -FAST a ", "Vibration off",
                                                         "TimeScale 5.0"}));
    EXPECT_TRUE(qCZ4PlayGs::IsZorbInit());
    // The bands found and hidden at once.
    ASSERT_NE(roFirst.GetUpperBand(), nullptr);
    ASSERT_NE(roFirst.GetLowerBand(), nullptr);
    EXPECT_FALSE(roFirst.GetUpperBand()->IsVisible());
    EXPECT_FALSE(roFirst.GetLowerBand()->IsVisible());
    // The pause action: Escape and the pad's Start, after every other action.
    qCInputKeyAction const& roPause = roFirst.GetPauseKeyAction();
    EXPECT_TRUE(roPause.IsInModule());
    EXPECT_TRUE(roPause.UsesKey(73));
    EXPECT_TRUE(roPause.UsesKey(103));
    EXPECT_EQ(roPause.GetPriority(), uHighest + 1);
    EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&roFirst.GetHud()));

    m_oGame.GrabStack().Pop();
    EXPECT_EQ(m_oCalls.Take(), (std::vector<std::string>{"StopAndUnloadGame"}));
    EXPECT_EQ(Uses("BlackBandsUiDesc"), 0u) << "the band window went";
    EXPECT_EQ(Uses("InGame/BackHudUiDesc"), 0u) << "the HUD went";

    // A later entry, without the fast switch: the game file again, never a second start.
    char const* const aszPlain[] = {"Zorb", "a"};
    qCCommandLine oPlain(2, aszPlain);
    m_oGame.GrabLocalSettings().m_bVibration = true;
    PushPlay();
    EXPECT_EQ(m_oCalls.Take(), (std::vector<std::string>{"ImportKGame", "StartGame", "TimeScale 1.0"}));
}

TEST_F(Z4PlayGs, AResourceRootWithAQuoteStartsNothing)
{
    qCTString<char> const sSaved = g_sArchiveManagerResourceRootDirectory;
    g_sArchiveManagerResourceRootDirectory = qCTString<char>("/data/Zo\"rb/");
    testing::internal::CaptureStderr();
    qCZ4PlayGs& ro = PushPlay();
    std::string const sErr = testing::internal::GetCapturedStderr();
    g_sArchiveManagerResourceRootDirectory = sSaved;
    EXPECT_EQ(m_oCalls.Take(), std::vector<std::string>{});
    EXPECT_FALSE(qCZ4PlayGs::IsZorbInit());
    EXPECT_NE(sErr.find("not started"), std::string::npos) << sErr;
    EXPECT_NE(ro.GetUpperBand(), nullptr) << "the rest of the entry still ran";
}

// ---- The frame -----------------------------------------------------------------------

TEST_F(Z4PlayGs, TheFrameRunsItsStepsInOrderWithAndWithoutFocus)
{
    std::vector<std::string> const vFocused = {"Flush", "Inputs", "ZorbLoopStep", "ProcessAsync", "Camera", "SceneGraph",
                                               "Mirror2d", "CopyFromKR5Structure", "PauseCheck", "Autosave"};
    std::vector<std::string> const vTail = {"ChallengeReward", "IncrementUnloadCount", "MessageBoxHud", "Hud"};
    auto const Join = [](std::vector<std::string> a, std::vector<std::string> const& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    qCZ4PlayGs& ro = PushPlay();
    m_oCalls.Take();

    struct
    {
        char const* m_szCase;
        unsigned int m_uHealth;
        bool m_bRoot;
        std::vector<std::string> m_vLog;
    } const aRows[] = {
        {"alive", 12, true, Join(vFocused, vTail)},
        {"dead: the punch level goes back", 0, true, Join(Join(vFocused, {"PunchReset"}), vTail)},
        {"no renderer root: no scene copy", 12, false,
         Join({"Flush", "Inputs", "ZorbLoopStep", "ProcessAsync", "Camera", "Mirror2d", "CopyFromKR5Structure",
               "PauseCheck", "Autosave"},
              vTail)},
    };
    for (auto const& r : aRows)
    {
        Profile().m_uHealth = r.m_uHealth;
        m_oCalls.m_bRendererRoot = r.m_bRoot;
        Frames(1, 0.05f);
        EXPECT_EQ(m_oCalls.Take(), r.m_vLog) << r.m_szCase;
    }
    m_oCalls.m_bRendererRoot = true;
    Profile().m_uHealth = 12;

    // A menu on top: only the tail, with the punch reset; none under a pause menu.
    Push<qCZ4ShopMenuGs>();
    m_oCalls.Take();
    Frames(1, 0.05f);
    EXPECT_EQ(m_oCalls.Take(), Join({"PunchReset"}, vTail));
    m_oGame.GrabStack().Pop();
    Push<qCZ4PauseMenuGs>();
    Push<qCZ4ShopMenuGs>();
    m_oCalls.Take();
    Frames(1, 0.05f);
    EXPECT_EQ(m_oCalls.Take(), vTail) << "a pause menu anywhere above";
    m_oGame.GrabStack().Pop();
    m_oGame.GrabStack().Pop();
    m_oCalls.Take();

    // The game engine asks to leave: the frame goes on, then the state leaves.
    m_oCalls.m_bStep = false;
    Frames(1, 0.05f);
    std::vector<std::string> const vLog = m_oCalls.Take();
    EXPECT_EQ(std::vector<std::string>(vLog.begin(), vLog.begin() + 14), Join(vFocused, vTail));
    EXPECT_EQ(std::vector<std::string>(vLog.begin() + 14, vLog.end()), std::vector<std::string>{"StopAndUnloadGame"});
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
    (void)ro;
}

TEST_F(Z4PlayGs, AChildPausesTheGameLoopUntilItGoes)
{
    qCZ4PlayGs& ro = PushPlay();
    m_oCalls.Take();
    Push<qCZ4ShopMenuGs>();
    EXPECT_EQ(m_oCalls.Take(), std::vector<std::string>{"PauseGameLoop"});
    m_oGame.GrabStack().Pop();
    EXPECT_EQ(m_oCalls.Take(), std::vector<std::string>{"ResumeGameLoop"});
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &ro);
}

// ---- Saving held back by videos ------------------------------------------------------

TEST_F(Z4PlayGs, VideosHoldSavingBackAndTheVideoBackgroundUntilTheLastEnds)
{
    qCZ4PlayGs& ro = PushPlay();
    ASSERT_NE(HudElement(ro, "VIDEO_BLACK_BCKGRND_PICTURE"), nullptr);
    // The game engine's video blocs: two start, one ends.
    ro.SetReadyForSave(false);
    ro.ActiveVideoBackgrnd();
    ro.SetReadyForSave(false);
    ro.ActiveVideoBackgrnd();
    ro.SetReadyForSave(true);
    ro.DeactiveVideoBckgrnd();
    EXPECT_FALSE(ro.IsReadyForSave());
    EXPECT_EQ(ro.GetVideoCount(), 1u);
    EXPECT_TRUE(HudVisible(ro, "VIDEO_BLACK_BCKGRND_PICTURE"));
    // The last ends.
    ro.SetReadyForSave(true);
    EXPECT_TRUE(ro.IsReadyForSave());
    EXPECT_EQ(ro.GetVideoCount(), 0u);
    ro.DeactiveVideoBckgrnd();
    EXPECT_FALSE(HudVisible(ro, "VIDEO_BLACK_BCKGRND_PICTURE"));
    // A true too many changes nothing.
    ro.SetReadyForSave(true);
    EXPECT_TRUE(ro.IsReadyForSave());
    EXPECT_EQ(ro.GetVideoCount(), 0u);
}
