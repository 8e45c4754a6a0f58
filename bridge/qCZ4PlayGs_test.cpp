// The play state on the game's stack, over the HUD's and the black bands'
// screens written by the level writer, with its outside calls recorded (the
// game engine is stood in for): entering, the frame's order with and without
// focus, pause, autosave, the challenge messages and reward, the black
// bands, the game engine's videos and leaving.
#include "bridge/qCZ4PlayGs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
#include "Common/Kernel/qGlobalFunction.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/Projects/MainCommon/KMain.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"
#include "Platform/System/PfSystem.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4Common.h"

namespace
{
// Answer given by the focus function that the fixture's constructor installs. The constructor sets
// it back to true, so every fixture test starts focused. The pause tests steer g_bInputTestFocus
// instead.
bool g_bPlayGsTestFocus = true;

// Every outside call as a line of the log; the game engine's are not
// forwarded (it is not started here), the HUDs' are.
class qCZ4PlayGsRecordingCalls : public qIZ4PlayGsCalls
{
public:
    // Constructing the recorder installs it and destroying it installs nullptr, after which Get()
    // gives the default calls again. The play state must therefore be entered and left while the
    // recorder lives, or its calls would reach the defaults instead of the log.
    qCZ4PlayGsRecordingCalls() { qIZ4PlayGsCalls::Install(this); }
    ~qCZ4PlayGsRecordingCalls() override { qIZ4PlayGsCalls::Install(nullptr); }

    void ZorbInit(char const* a_szLine) override { Log(std::string("ZorbInit ") + a_szLine); }
    // The log line is written before the hook runs, so anything the hook causes comes later in the
    // log. The returned m_bStep stands for the game engine's answer: true goes on, false makes the
    // play state leave at the end of that frame.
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
    // The hook runs in the middle of the state's exit. That lets a test look at what has already
    // been torn down and what is still there when the game engine stops.
    void StopAndUnloadGame() override
    {
        Log("StopAndUnloadGame");
        if (m_fnDuringStop)
            m_fnDuringStop();
    }
    // One decimal is enough to tell the two speeds the tests expect apart, and it turns the value
    // into fixed text: 5.0f becomes "TimeScale 5.0", which can be compared as a plain string with
    // the rest of the log.
    void SetTimeScale(float a_fScale) override
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "TimeScale %.1f", static_cast<double>(a_fScale));
        Log(sz);
    }
    void ActiveVibration(bool a_bOn) override { Log(a_bOn ? "Vibration on" : "Vibration off"); }
    // A question rather than an action, so it is not logged and the expected step lists don't
    // contain it. Answering false takes the "SceneGraph" step out of the frame.
    bool HasRendererRoot() override { return m_bRendererRoot; }
    // Logged as "Helmets N" and also forwarded, because the challenge tests check what arrives at
    // the front-end host, where the same gift appears as "ExtPlayerTakeHelmet N".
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
    // Forwarded after logging so that the HUD and the profile's punch level really change; the log
    // alone would only show that the call was made.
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
    // The swap hands over the lines and empties the log in one go, so each check sees only the
    // calls made since the previous Take. Tests also call it without using the result, to drop the
    // lines of their own preparation.
    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_vLog);
        return v;
    }

    std::vector<std::string> m_vLog;
    // Stays true unless a test wants the game engine to ask to leave. It is read after
    // m_fnDuringStep has run, so the hook could change the answer for the same step.
    bool m_bStep = true;
    bool m_bRendererRoot = true;
    // Optional hooks, skipped while empty. A hook that captures a test's locals by reference has
    // to be cleared before those locals go if a state can still be stepped or stopped afterwards.
    std::function<void()> m_fnDuringStep;
    std::function<void()> m_fnDuringStop;
};

// Without bands the level still has its window and root element and just lacks the two pictures,
// so the play state finds a window but no bands in it. The flag is captured by value because the
// writer function runs after this function has returned.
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

// The bands' level is added to the HUD's own levels, since entering the play state opens both
// screens.
std::vector<qSWindowDescTestLevel> PlayGsLevels(bool a_bWithBands)
{
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    v.push_back(PlayGsBandsLevel(a_bWithBands));
    return v;
}

// What a test can vary before the base fixture writes its archives. The entries are paths such as
// "Videos/12/INTRO12.ogv" that have to exist for the video tests; the other tests leave the list
// empty.
struct qSZ4PlayGsSetup
{
    bool m_bWithBands = true;
    std::vector<std::string> m_vsEntries;
};

class qCZ4PlayGsTest : public qCWindowDescTest
{
public:
    // Prepares what an entry needs before a state is pushed: a desktop with each of the game's UI
    // layers, the scene, and a living hero. Health 12 matters, because a health of 0 changes the
    // frame (the punch level is reset) and stops the pause menu from opening.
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
        // The started flag is static and outlives a test. Without this reset, a test that runs
        // after one that started the game engine would take the reload path instead of the first
        // entry.
        qCZ4PlayGs::_SetZorbInit(false);
        g_bPlayGsTestFocus = true;
        qPlatform::SetHasFocusFunction([] { return g_bPlayGsTestFocus; });
    }
    ~qCZ4PlayGsTest() override
    {
        // The states leave first, while the recorder, the profile and the scene they use still
        // exist. The member destructors run only after this body, so popping here keeps the exit
        // calls in the recorder.
        m_oGame.GrabStack().PopAll();
        qPlatform::SetHasFocusFunction(nullptr);
        qCZ4PlayGs::_SetZorbInit(false);
        m_oGame.m_pGameScene = nullptr;
    }

    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }
    template <class T>
    T& Push()
    {
        // States are created through their registered class, the way the game makes them, and then
        // given to the stack. Tests use the returned reference only while the state is on the
        // stack; after a pop they compare saved addresses at most.
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        m_oGame.GrabStack().Push(*p);
        return *p;
    }
    qCZ4PlayGs& PushPlay() { return Push<qCZ4PlayGs>(); }
    // Frames of a_fDt: the UI's (fades), then the states.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        // Both halves get the same a_fDt, so UI fades and state timers advance together. Frames(4,
        // 0.25f) would be one second for each of them.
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
        // Looks in the front window first and then in the back one, and gives the first match. A
        // holder whose window isn't open is skipped, so the result is null both for a closed HUD
        // and for an unknown identifier.
        for (qC2dWindowDescHolder const* p : {&a_ro.GetHud().GetFrontHolder(), &a_ro.GetHud().GetBackHolder()})
            if (qCUIWindow* const pRoot = p->GetWindow())
                if (qCUIWindow* const pFound = pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz)))
                    return pFound;
        return nullptr;
    }
    // A missing element counts as not visible. An expected false therefore doesn't prove that the
    // element exists, which is why tests also assert its presence or see it visible at another
    // point.
    static bool HudVisible(qCZ4PlayGs& a_ro, char const* a_sz)
    {
        qCUIWindow const* const p = HudElement(a_ro, a_sz);
        return p && p->IsVisible();
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    // Declared last, so it is installed after m_oGame is built and removed before m_oGame is
    // destroyed. The destructor's PopAll has run by then, so each exit is still recorded.
    qCZ4PlayGsRecordingCalls m_oCalls;
};

class Z4PlayGs : public qCZ4PlayGsTest
{
};

// Copies by the string's own length, so the comparison covers exactly the characters it holds.
std::string PlayGsStr(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

// ---- Entering ------------------------------------------------------------------------

TEST(qCZ4PlayGsRules, TheCommandLineQuotesTheDataFolderAndEndsEachArgumentWithABlank)
{
    // The first argument is the program's name and isn't passed on: "Zorb", "-FAST", "a" gives
    // "-FAST a " after the path, with a blank after the last argument as well.
    char const* const aszArgs[] = {"Zorb", "-FAST", "a"};
    // BuildCommandLine isn't given this object. It reads the current command line, which is the
    // one built last, as the bare line further down shows by replacing these arguments.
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
        // Starting from "kept" shows that a refused root leaves the output as it was. For
        // "/da\"ta/" the call returns false and the text is still "kept".
        qCTString<char> s("kept");
        EXPECT_EQ(qCZ4PlayGs::BuildCommandLine(qCTStr<char>(r.m_szRoot), s), r.m_bOk) << r.m_szRoot;
        EXPECT_EQ(PlayGsStr(s), r.m_szLine) << r.m_szRoot;
    }
    // With the program's name alone there is nothing to append, but the path keeps its closing
    // quote and blank: -Path "/r/K\" and one blank.
    char const* const aszNone[] = {"Zorb"};
    qCCommandLine oBare(1, aszNone);
    qCTString<char> s;
    ASSERT_TRUE(qCZ4PlayGs::BuildCommandLine("/r/"_qs, s));
    EXPECT_EQ(PlayGsStr(s), "-Path \"/r/K\\\" ");
}

// Follows one process through two entries. The first must give the game engine its command line;
// the exit unloads the game but leaves the engine started, so the second entry imports and starts
// the game instead of starting the engine again.
TEST_F(Z4PlayGs, TheFirstEntryStartsTheGameEngineAndLaterOnesReloadTheGame)
{
    char const* const aszArgs[] = {"Zorb", "-FAST", "a"};
    qCCommandLine oLine(3, aszArgs);
    m_oGame.GrabLocalSettings().m_bVibration = false;
    std::string const sRoot = PlayGsStr(g_oArchiveManager.GetRootDirectory());
    // Read before the entry, because the pause action is itself registered there. Its expected
    // priority is this value plus one; read afterwards, the value would already include the pause
    // action.
    unsigned int const uHighest = qCInputModule::GetKeyActionHighestPriority();

    qCZ4PlayGs& roFirst = PushPlay();
    // The scale of 5.0 comes from "-FAST" in the command line. The root folder is taken from the
    // archive manager rather than written out, since the test folder's place isn't fixed.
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
    // The entered state's HUD has become the receiver of the game engine's HUD notifications.
    // Leaving has to undo this, or the bridge would keep pointing at a HUD that is gone.
    EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&roFirst.GetHud()));

    m_oGame.GrabStack().Pop();
    EXPECT_EQ(m_oCalls.Take(), (std::vector<std::string>{"StopAndUnloadGame"}));
    EXPECT_EQ(Uses("BlackBandsUiDesc"), 0u) << "the band window went";
    EXPECT_EQ(Uses("InGame/BackHudUiDesc"), 0u) << "the HUD went";

    // A later entry, without the fast switch: the game file again, never a second start.
    char const* const aszPlain[] = {"Zorb", "a"};
    // Built while the first line still exists and replaces it as the current one. Without "-FAST"
    // the expected scale is 1.0, and with vibration now switched on no vibration call is expected.
    qCCommandLine oPlain(2, aszPlain);
    m_oGame.GrabLocalSettings().m_bVibration = true;
    PushPlay();
    EXPECT_EQ(m_oCalls.Take(), (std::vector<std::string>{"ImportKGame", "StartGame", "TimeScale 1.0"}));
}

// A quote in the root would end the quoted path early, so no command line can be built. The engine
// isn't started, its started flag stays false and a message goes to stderr, while the entry still
// finds the bands.
TEST_F(Z4PlayGs, AResourceRootWithAQuoteStartsNothing)
{
    // The root is a global that other tests use too. It is put back right after the push, before
    // the checks.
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
    // The ten steps that need the state to be on top, in the order they must run: input is read
    // before the game engine steps, and the camera and scene are copied after it, so that a frame
    // shows that step's result.
    std::vector<std::string> const vFocused = {"Flush", "Inputs", "ZorbLoopStep", "ProcessAsync", "Camera", "SceneGraph",
                                               "Mirror2d", "CopyFromKR5Structure", "PauseCheck", "Autosave"};
    // These four run in each frame, with or without a state on top, so messages and a reward being
    // paid go on under a menu.
    std::vector<std::string> const vTail = {"ChallengeReward", "IncrementUnloadCount", "MessageBoxHud", "Hud"};
    auto const Join = [](std::vector<std::string> a, std::vector<std::string> const& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    qCZ4PlayGs& ro = PushPlay();
    m_oCalls.Take();

    // Each row changes one condition against the living hero. Zero health adds "PunchReset"
    // between "Autosave" and the tail; a missing renderer root removes only "SceneGraph", while
    // the camera step and the 2D mirror stay.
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
    // Drops the "PauseGameLoop" that the push itself caused, so the next check holds just the
    // frame.
    m_oCalls.Take();
    Frames(1, 0.05f);
    // Without the focus, the punch level is reset although the hero is alive, and none of the ten
    // focused steps runs.
    EXPECT_EQ(m_oCalls.Take(), Join({"PunchReset"}, vTail));
    m_oGame.GrabStack().Pop();
    // The pause menu isn't the top state here, since the shop menu lies over it. The reset must
    // still be held back, so the state has to look at everything above it and not just at the top.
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
    // Ten focused steps and four of the tail make 14 lines. The request to leave came at the third
    // of them, so the rest of the frame still ran; what follows the fourteenth line belongs to the
    // exit.
    EXPECT_EQ(std::vector<std::string>(vLog.begin(), vLog.begin() + 14), Join(vFocused, vTail));
    EXPECT_EQ(std::vector<std::string>(vLog.begin() + 14, vLog.end()), std::vector<std::string>{"StopAndUnloadGame"});
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
    (void)ro;
}

// Pushing a state over the play state pauses the loop once and removing it resumes it once. The
// calls come with the push and the pop themselves, without a frame in between.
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
    // Makes the later "not visible" meaningful, because HudVisible also answers false for an
    // element that doesn't exist.
    ASSERT_NE(HudElement(ro, "VIDEO_BLACK_BCKGRND_PICTURE"), nullptr);
    // The game engine's video blocs: two start, one ends.
    ro.SetReadyForSave(false);
    ro.ActiveVideoBackgrnd();
    ro.SetReadyForSave(false);
    ro.ActiveVideoBackgrnd();
    // The count goes 0, 1, 2 with the two starts and back to 1 here. Asking to remove the
    // background while it is 1 has no effect, so the picture stays for the video still running.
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
    // The count is unsigned and has to stop at 0. If it wrapped round, saving would look held back
    // by a huge number of videos.
    EXPECT_EQ(ro.GetVideoCount(), 0u);
}

// ---- Challenges ------------------------------------------------------------------------

namespace
{
// What the challenge messages change: the helmets given, the challenge, the
// reward collection and the HUD's challenge elements.
struct qSZ4PlayGsChallengeView
{
    std::vector<std::string> m_vHelmets;
    bool m_bChallenge = false;
    // -2 means no challenge at all and -1 a challenge without a grade yet; 0, 1 and 2 are bronze,
    // silver and gold.
    int m_iGrade = -2;
    bool m_bCollecting = false;
    std::string m_sReward;              // the reward label's text while shown, else "-"
    bool m_bBaseFrame = false;
    unsigned int m_uLadderReached = 0;  // ladder pictures in the reached tint

    // Lets a whole row be compared in one expectation, so a message that changes something
    // unexpected fails even if the row's name doesn't mention it.
    bool operator==(qSZ4PlayGsChallengeView const&) const = default;
};

// GoogleTest finds this by its name and uses it when a comparison fails. Without it the failure
// would print the struct as raw bytes.
void PrintTo(qSZ4PlayGsChallengeView const& a_ro, std::ostream* a_pOut)
{
    *a_pOut << "{helmets [";
    for (std::string const& s : a_ro.m_vHelmets)
        *a_pOut << s << ";";
    *a_pOut << "] challenge " << a_ro.m_bChallenge << " grade " << a_ro.m_iGrade << " collecting " << a_ro.m_bCollecting
            << " reward " << a_ro.m_sReward << " base " << a_ro.m_bBaseFrame << " ladder " << a_ro.m_uLadderReached << "}";
}

class Z4PlayGsChallenge : public qCZ4PlayGsTest
{
public:
    Z4PlayGsChallenge()
    {
        // Reward u belongs to grade u: 105 for bronze, 255 for silver and 1000 for gold. Three
        // different amounts make it clear from the number alone which grade was paid.
        for (unsigned int u = 0; u < 3; ++u)
            m_oDesc.m_aiHelmetReward[u] = static_cast<int>(m_auRewards[u]);
        m_pPlay = &PushPlay();
    }
    // A running challenge of the description, at a_iGrade (-1: none reached).
    void Start(int a_iGrade)
    {
        // The grade starts at -1 and rises by one per LadderUp, so Start(1) climbs twice, to
        // silver, and Start(-1) not at all. The climb goes straight to the challenge, not through
        // a message, so the HUD's ladder pictures stay unlit.
        Profile().StartChallenge();
        Profile().GetChallenge()->m_pDesc = &m_oDesc;
        for (int i = 0; i <= a_iGrade; ++i)
            Profile().GetChallenge()->LadderUp();
        m_pPlay->GetHud().ShowBaseChallengeFrame();
    }
    qSZ4PlayGsChallengeView View()
    {
        qSZ4PlayGsChallengeView o;
        // Only the helmet calls are of interest, so other calls to the host are left out. The list
        // is cleared afterwards, which means a second View reports just what was given since the
        // first.
        for (std::string const& s : m_oHost.m_vCalls)
            if (s.rfind("ExtPlayerTakeHelmet", 0) == 0)
                o.m_vHelmets.push_back(s);
        m_oHost.m_vCalls.clear();
        qCZ4Challenge const* const p = Profile().GetChallenge();
        o.m_bChallenge = p != nullptr;
        o.m_iGrade = p ? p->m_iCurrentGrade : -2;
        o.m_bCollecting = m_pPlay->IsCollectingReward();
        qCUIWindow const* const pReward = HudElement(*m_pPlay, "CHALLENGE_REWARD_LABEL");
        // The label's text counts only while the label is shown. Otherwise a text left over from
        // an earlier row would look like a reward on display.
        o.m_sReward = pReward && pReward->IsVisible() ? std::string(pReward->m_sTitle.m_sz) : "-";
        o.m_bBaseFrame = HudVisible(*m_pPlay, "CHALLENGE_BASE_FRAME");
        // Counts the pictures with the white tint, which marks a reached grade. A ladder message
        // from bronze to silver gives 2, because the bronze picture is lit along with the silver
        // one.
        for (char const* sz : {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"})
            if (qCUIPicture const* const pLadder = dynamic_cast<qCUIPicture const*>(HudElement(*m_pPlay, sz)))
                o.m_uLadderReached += pLadder->m_cTint == qColors::White ? 1u : 0u;
        return o;
    }

    qCZ4RecordingFrontEndHost m_oHost;
    qCZ4ChalengeDesc m_oDesc;
    unsigned int const m_auRewards[3] = {105, 255, 1000};
    qCZ4PlayGs* m_pPlay = nullptr;
};
} // namespace

TEST_F(Z4PlayGsChallenge, EachMessageActsOnTheCurrentChallengeAndTheHud)
{
    using V = qSZ4PlayGsChallengeView;
    // Three cases need care: a new start pays the old challenge's grade at once (bronze, 105); a
    // timeout pays over time and hides the base frame, but only if a grade was reached; the ladder
    // pays only at gold and keeps the base frame.
    struct
    {
        char const* m_szCase;
        int m_iStartGrade;          // -2: no challenge before the message
        char const* m_szMessage;
        V m_oView;
    } const aRows[] = {
        {"start, none running", -2, "KMSG_R5_GM_CHALLENGE_START", V{{}, true, -1, false, "-", true, 0}},
        {"start over a running one: its unpaid reward given", 0, "KMSG_R5_GM_CHALLENGE_START",
         V{{"ExtPlayerTakeHelmet 105"}, true, -1, false, "-", true, 0}},
        {"timeout at silver", 1, "KMSG_R5_GM_CHALLENGE_TIMEOUT", V{{}, true, 1, true, "255", false, 0}},
        {"timeout before any grade", -1, "KMSG_R5_GM_CHALLENGE_TIMEOUT", V{{}, true, -1, false, "-", false, 0}},
        {"ladder up to silver: the HUD only", 0, "KMSG_R5_GM_CHALLENGE_LADDER_UP", V{{}, true, 1, false, "-", true, 2}},
        {"ladder up to gold: the reward shown and collected", 1, "KMSG_R5_GM_CHALLENGE_LADDER_UP",
         V{{}, true, 2, true, "1000", true, 3}},
        {"death", 1, "KMSG_R5_GM_CHALLENGE_DEATH", V{{}, false, -2, false, "-", false, 0}},
        {"another text", 1, "KMSG_R5_GM_SOMETHING_ELSE", V{{}, true, 1, false, "-", true, 0}},
        // Without a current challenge the other messages are ignored.
        {"timeout, none running", -2, "KMSG_R5_GM_CHALLENGE_TIMEOUT", V{{}, false, -2, false, "-", true, 0}},
        {"ladder up, none running", -2, "KMSG_R5_GM_CHALLENGE_LADDER_UP", V{{}, false, -2, false, "-", true, 0}},
        {"death, none running", -2, "KMSG_R5_GM_CHALLENGE_DEATH", V{{}, false, -2, false, "-", true, 0}},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szCase);
        // Brings the HUD and the profile to the same state for each row. The base frame is shown
        // on purpose, so that the ignored messages can be seen to leave it alone and a timeout or
        // a death to hide it.
        Profile().StopChallenge();
        m_pPlay->GetHud().OnBaseChallengeInit();    // the ladder unreached
        m_pPlay->GetHud().ShowBaseChallengeFrame();
        m_pPlay->GetHud().HideChallengeEventFrame();
        // -2 skips this, so the message meets a profile without a challenge; -1 starts one that
        // has no grade yet.
        if (r.m_iStartGrade >= -1)
            Start(r.m_iStartGrade);
        m_pPlay->OnChallengeMsgProcess(qCTStr<char>(r.m_szMessage));
        // A new challenge has no description yet: the test gives it the same.
        if (Profile().GetChallenge() && !Profile().GetChallenge()->m_pDesc)
            Profile().GetChallenge()->m_pDesc = &m_oDesc;
        EXPECT_EQ(View(), r.m_oView);
        // The next row starts without a challenge or a collection: a frame
        // ends a collection whose challenge went.
        m_pPlay->OnChallengeMsgProcess("KMSG_R5_GM_CHALLENGE_DEATH"_qs);
        Frames(1, 0.01f);
        // Fatal on purpose: a collection still running would pay helmets into the following row
        // and make its result meaningless.
        ASSERT_FALSE(m_pPlay->IsCollectingReward());
        m_oHost.m_vCalls.clear();
    }
}

// Uses the bridge's entry point instead of calling the state directly, so it checks the connection
// made on entering and its removal on leaving.
TEST_F(Z4PlayGsChallenge, TheMessagesReachTheStateThroughTheBridgesSignal)
{
    qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CHALLENGE_START"_qs);
    EXPECT_NE(Profile().GetChallenge(), nullptr);
    m_oGame.GrabStack().Pop();
    // Makes sure no challenge is left from the first message. Otherwise the last check could not
    // tell whether the second message had started one.
    Profile().StopChallenge();
    qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CHALLENGE_START"_qs);
    EXPECT_EQ(Profile().GetChallenge(), nullptr) << "disconnected at the exit";
}

// Gold reached: the reward is paid over 6 s of frames as the elapsed
// fraction of it, then the challenge stops.
TEST_F(Z4PlayGsChallenge, GoldPaysItsRewardOverSixSecondsThenStopsTheChallenge)
{
    // Silver first, then one ladder message takes it to gold, the grade at which the ladder starts
    // a collection.
    Start(1);
    m_pPlay->OnChallengeMsgProcess("KMSG_R5_GM_CHALLENGE_LADDER_UP"_qs);
    ASSERT_TRUE(m_pPlay->IsCollectingReward());
    m_oHost.m_vCalls.clear();
    std::vector<std::string> vExpected;
    uint32_t uPaid = 0;
    for (unsigned int u = 1; u <= 4; ++u)
    {
        Frames(1, 1.5f);
        // The total due is worked out from the elapsed time, and each frame pays the difference to
        // what was already paid. The totals are 250, 500, 750 and 1000, so four calls of 250 are
        // expected; cutting to whole helmets can't lose any over the full time.
        uint32_t const uNow = static_cast<uint32_t>(1000.0f * (1.5f * float(u) / 6.0f));
        vExpected.push_back("ExtPlayerTakeHelmet " + std::to_string(uNow - uPaid));
        uPaid = uNow;
        // The frame that reaches 6 s pays the last part and ends the collection as well, so it is
        // already over after the fourth step.
        EXPECT_EQ(m_pPlay->IsCollectingReward(), u < 4) << u;
    }
    EXPECT_EQ(View().m_vHelmets, vExpected);
    EXPECT_EQ(uPaid, 1000u);
    EXPECT_EQ(Profile().GetChallenge(), nullptr) << "stopped once paid";
    Frames(2, 1.5f);
    EXPECT_EQ(View().m_vHelmets, std::vector<std::string>{}) << "nothing more";
}

// A bronze challenge is replaced, so 105 would be due. With no host to receive them the helmets go
// nowhere, but the new challenge must start all the same.
TEST_F(Z4PlayGsChallenge, WithoutAFrontEndHostNoHelmetIsGiven)
{
    qIZ4FrontEndHost::Install(nullptr);
    Start(0);
    m_pPlay->OnChallengeMsgProcess("KMSG_R5_GM_CHALLENGE_START"_qs);
    EXPECT_NE(Profile().GetChallenge(), nullptr);
    qIZ4FrontEndHost::Install(&m_oHost);
    EXPECT_EQ(View().m_vHelmets, std::vector<std::string>{});
}

// ---- Black bands -------------------------------------------------------------------------

TEST_F(Z4PlayGs, TheBandsShowOverTheHudAndHideToGiveItBack)
{
    qCZ4PlayGs& ro = PushPlay();
    qCUIWindow* const pFront = ro.GetHud().GetFrontHolder().GetWindow();
    ASSERT_NE(pFront, nullptr);
    // The punch level is put at 2 under a maximum of 3, and the potion frame is shown, so that
    // there is something for the bands to take away and something to give back.
    Profile().m_uMaxPunchLevel = 3;
    ro.GetHud().OnKNotifyPunchLevel(2, 0.5f);
    ro.GetHud().OnKShowPotion();
    ASSERT_TRUE(HudVisible(ro, "POTION_FRAME"));

    // Showing the bands does four things at once: both pictures appear, the front HUD is hidden,
    // the punch level drops to 0 and the potion frame goes.
    ro._OnShowBlackBands();
    EXPECT_TRUE(ro.GetUpperBand()->IsVisible());
    EXPECT_TRUE(ro.GetLowerBand()->IsVisible());
    EXPECT_FALSE(pFront->IsVisible());
    EXPECT_EQ(Profile().m_uPunchLevel, 0u);
    EXPECT_FALSE(HudVisible(ro, "POTION_FRAME"));

    // The potion frame returns because it was on display before the bands came. The punch level
    // isn't expected to return.
    ro._OnHideBlackBands();
    EXPECT_FALSE(ro.GetUpperBand()->IsVisible());
    EXPECT_FALSE(ro.GetLowerBand()->IsVisible());
    EXPECT_TRUE(pFront->IsVisible());
    EXPECT_TRUE(HudVisible(ro, "POTION_FRAME"));

    // Hidden bands: hiding again gives nothing back.
    ro.GetHud().OnKHidePotion();
    // The frame was hidden by its own call while no bands were up. Giving back is tied to bands
    // that are really visible, so a second hide must not bring the frame up again.
    ro._OnHideBlackBands();
    EXPECT_FALSE(HudVisible(ro, "POTION_FRAME"));

    // Under a pause menu the punch level stays.
    Push<qCZ4PauseMenuGs>();
    // Set again because the first show took it to 0. With a pause menu above, the bands still
    // appear but the level remains 2, the same exception as in the frame's punch reset.
    ro.GetHud().OnKNotifyPunchLevel(2, 0.5f);
    ro._OnShowBlackBands();
    EXPECT_EQ(Profile().m_uPunchLevel, 2u);
    EXPECT_TRUE(ro.GetUpperBand()->IsVisible());
}

class Z4PlayGsNoBands : public qCZ4PlayGsTest
{
public:
    Z4PlayGsNoBands() : qCZ4PlayGsTest(qSZ4PlayGsSetup{false, {}}) {}
};

// The callbacks work through the band pictures, so without them neither may touch the front HUD.
// Both directions are checked: showing doesn't hide a visible front, and hiding doesn't show one
// that was switched off separately.
TEST_F(Z4PlayGsNoBands, WithoutBandPicturesTheCallbacksLeaveTheHudFront)
{
    qCZ4PlayGs& ro = PushPlay();
    EXPECT_EQ(ro.GetUpperBand(), nullptr);
    EXPECT_EQ(ro.GetLowerBand(), nullptr);
    qCUIWindow* const pFront = ro.GetHud().GetFrontHolder().GetWindow();
    ASSERT_NE(pFront, nullptr);
    ro._OnShowBlackBands();
    EXPECT_TRUE(pFront->IsVisible());
    ro.SetActiveFrontHud(false);
    ro._OnHideBlackBands();
    EXPECT_FALSE(pFront->IsVisible());
    ro.SetActiveFrontHud(true);
    EXPECT_TRUE(pFront->IsVisible());
}

namespace
{
// The game engine's pages with its cinematic service, as the bridge finds
// them (`GetKSrvCinematic`).
class Z4PlayGsCinematic : public qCZ4PlayGsTest
{
public:
    // The states have to leave here and not in the base destructor. The service and the world are
    // members of this class and are gone by the time the base destructor runs, while the exit
    // still works on the service.
    ~Z4PlayGsCinematic() override { m_oGame.GrabStack().PopAll(); }

    // Declared before the service, so the world exists when the service is built and is destroyed
    // after it.
    CKTestWorld m_oWorld;
    CKSrvCinematic m_oService;
};
} // namespace

// Entering registers the state's band callbacks with the service, which
// then shows and hides the bands over the HUD as the state's own calls do.
TEST_F(Z4PlayGsCinematic, TheServiceShowsAndHidesTheBandsThroughTheStatesCallbacks)
{
    ASSERT_EQ(qCZ4Bridge::GetKSrvCinematic(), &m_oService);
    // No callback before the entry, so the objects found afterwards were put there by the push.
    ASSERT_EQ(m_oService.m_BandsShown.m_pfCall, nullptr);
    qCZ4PlayGs& ro = PushPlay();
    EXPECT_EQ(m_oService.m_BandsShown.m_pObject, &ro);
    EXPECT_EQ(m_oService.m_BandsHidden.m_pObject, &ro);
    qCUIWindow* const pFront = ro.GetHud().GetFrontHolder().GetWindow();
    ASSERT_NE(pFront, nullptr);
    Profile().m_uMaxPunchLevel = 3;
    ro.GetHud().OnKNotifyPunchLevel(2, 0.5f);
    ro.GetHud().OnKShowPotion();

    m_oService.ShowBlackBands();
    EXPECT_TRUE(ro.GetUpperBand()->IsVisible());
    EXPECT_TRUE(ro.GetLowerBand()->IsVisible());
    EXPECT_FALSE(pFront->IsVisible());
    EXPECT_EQ(Profile().m_uPunchLevel, 0u);
    EXPECT_FALSE(HudVisible(ro, "POTION_FRAME"));

    m_oService.HideBlackBands();
    EXPECT_FALSE(ro.GetUpperBand()->IsVisible());
    EXPECT_FALSE(ro.GetLowerBand()->IsVisible());
    EXPECT_TRUE(pFront->IsVisible());
    EXPECT_TRUE(HudVisible(ro, "POTION_FRAME"));

    // A frame of the service without a scene wanting bands only hides them.
    m_oService.ShowBlackBands();
    // With no scene passed in, nothing asks for bands, so the update hides those still showing and
    // the front HUD returns through the state's callback.
    m_oService.Update(nullptr);
    EXPECT_FALSE(ro.GetUpperBand()->IsVisible());
    EXPECT_TRUE(pFront->IsVisible());
}

// Leaving clears the callbacks before the game engine stops (stopping its
// service calls the hidden callback) and forgets the video chain after it,
// so a chain armed in this game starts nothing in the next.
TEST_F(Z4PlayGsCinematic, LeavingClearsTheCallbacksBeforeTheGameEngineStopsAndForgetsTheVideoChainAfter)
{
    PushPlay();
    // Arms a chain by hand, pending at index 2, so that the later reset to 0 and -1 can be seen as
    // a change.
    m_oService.m_u8VideoChainPending = 1;
    m_oService.m_i32VideoChainIndex = 2;
    // Proves that the hook ran. If the exit never stopped the game engine, the checks inside it
    // would be passed over in silence.
    bool bSeen = false;
    // The index must still be 2 at this moment while the callbacks are already null, which fixes
    // both ends of the order: callbacks, stop, chain.
    m_oCalls.m_fnDuringStop = [&]
    {
        bSeen = true;
        EXPECT_EQ(m_oService.m_BandsShown.m_pfCall, nullptr);
        EXPECT_EQ(m_oService.m_BandsShown.m_pObject, nullptr);
        EXPECT_EQ(m_oService.m_BandsHidden.m_pfCall, nullptr);
        EXPECT_EQ(m_oService.m_BandsHidden.m_pObject, nullptr);
        EXPECT_EQ(m_oService.m_i32VideoChainIndex, 2) << "the chain is reset after the game engine stops";
    };
    m_oGame.GrabStack().Pop();
    // The hook refers to bSeen by reference, and the state pushed below is stopped in the
    // fixture's destructor, after that variable has gone.
    m_oCalls.m_fnDuringStop = nullptr;
    EXPECT_TRUE(bSeen);
    EXPECT_EQ(m_oService.m_i32VideoChainIndex, -1);
    EXPECT_EQ(m_oService.m_u8VideoChainPending, 0u);

    // The next entry registers again.
    qCZ4PlayGs& roNext = PushPlay();
    EXPECT_EQ(m_oService.m_BandsShown.m_pObject, &roNext);
    m_oService.ShowBlackBands();
    EXPECT_TRUE(roNext.GetUpperBand()->IsVisible());
}

// ---- Pause ---------------------------------------------------------------------------------

namespace
{
// The input module on the off-screen window system, as the input tests run
// it; the focus is theirs (g_bInputTestFocus).
class qCZ4PlayGsInputRig : public qCInputTest
{
public:
    // The input fixture is a GoogleTest test class, so it needs a body before it can be built as a
    // member. Nothing runs it.
    void TestBody() override {}
    // SetUp and TearDown are normally called by GoogleTest for the running test. This object is
    // only a member, so the pause fixture has to call them itself, once each.
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    using qCInputTest::Key;
};

class Z4PlayGsPause : public qCZ4PlayGsTest
{
public:
    // The base constructor has already installed its focus function when the rig begins, and no
    // state has been entered yet, so the pause action is later registered in a running input
    // module.
    Z4PlayGsPause()
    {
        m_oRig.Begin();
        qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall().Add(this, &Z4PlayGsPause::OnAsk);
    }
    ~Z4PlayGsPause() override
    {
        // The listener goes first, then the states, then the input system. The play state's pause
        // action has to leave the input module before the rig closes it, so this can't be left to
        // the base destructor.
        qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall().Remove(qCTCall1<bool>(this, &Z4PlayGsPause::OnAsk));
        m_oGame.GrabStack().PopAll();
        m_oRig.End();
    }
    void OnAsk(bool) { ++m_uAsks; }
    // One frame: Escape's record (down or up) through the window system, the
    // input module, then the states.
    void Frame(int a_iEscape = 0)
    {
        // A positive value sends the key down, a negative one sends it up and 0 sends nothing. A
        // test has to release the key before it can make a new stroke.
        if (a_iEscape != 0)
            Pf::PushEvent(qCZ4PlayGsInputRig::Key(a_iEscape > 0 ? Pf::EEventKind::KeyDown : Pf::EEventKind::KeyUp,
                                                  uint16_t(qSInputKey::ToMac(qSInputKey::KEY_Esc)), ""));
        // The order is what makes a stroke count in the same frame: the event is taken from the
        // window system, the input module turns it into key states, and the game states read them
        // last.
        qMac::PeekTranslateDispatchMessage();
        m_oTime.Increment(0.05f);
        g_oInputsModule._UpdateModule(m_oTime);
        Frames(1, 0.05f);
    }
    unsigned int PauseMenus() const
    {
        unsigned int u = 0;
        // Counts the whole stack and not just the top, so a second pause menu under or over the
        // first would be noticed. The cast is there because GrabStack has no const form.
        qCGameStateStack const& ro = const_cast<qCZ4Game&>(m_oGame).GrabStack();
        for (unsigned int i = 0; i < ro.GetCount(); ++i)
            u += dynamic_cast<qCZ4PauseMenuGs*>(ro.GetState(i)) ? 1u : 0u;
        return u;
    }
    // Keeps only the three pause calls, so the pause tests don't depend on the other steps of a
    // frame.
    std::vector<std::string> Calls(std::vector<std::string> const& a_v)
    {
        std::vector<std::string> vOut;
        for (std::string const& s : a_v)
            if (s == "PauseGameManager" || s == "PauseGameLoop" || s == "ResumeGameLoop")
                vOut.push_back(s);
        return vOut;
    }

    qCZ4PlayGsInputRig m_oRig;
    qSTime m_oTime;
    unsigned int m_uAsks = 0;
};
} // namespace

// Opening takes two frames. The frame with the stroke stops the game manager and asks for the
// menu; the next one pushes it, and that push pauses the loop.
TEST_F(Z4PlayGsPause, EscapeOpensOnePauseMenuThatPausesTheGameUntilItGoes)
{
    qCZ4PlayGs& ro = PushPlay();
    m_oCalls.Take();
    Frame(+1);
    EXPECT_EQ(Calls(m_oCalls.Take()), std::vector<std::string>{"PauseGameManager"});
    EXPECT_EQ(m_uAsks, 1u);
    // The stroke must be used up by the play state. If it stayed, the menu pushed next could read
    // the same stroke and close at once.
    EXPECT_FALSE(ro.GetPauseKeyAction().GetJustStroke()) << "the stroke was eaten";
    Frame();
    EXPECT_EQ(Calls(m_oCalls.Take()), std::vector<std::string>{"PauseGameLoop"});
    EXPECT_EQ(PauseMenus(), 1u);
    EXPECT_NE(dynamic_cast<qCZ4PauseMenuGs*>(m_oGame.GrabStack().GetTop()), nullptr);
    // Escape again: the menu takes it and closes; the play state, without
    // the focus then, does not open another.
    Frame(-1);
    Frame(+1);
    Frame();
    EXPECT_EQ(PauseMenus(), 0u);
    EXPECT_EQ(m_uAsks, 1u);
    EXPECT_EQ(Calls(m_oCalls.Take()), std::vector<std::string>{"ResumeGameLoop"});
}

// Neither Escape nor a lost focus may open the menu at health 0. The extra frame gives a wrongly
// asked menu the time to be pushed and so to be counted.
TEST_F(Z4PlayGsPause, DeadHeroesOpenNoPauseMenu)
{
    PushPlay();
    Profile().m_uHealth = 0;
    m_oCalls.Take();
    Frame(+1);
    Frame(-1);
    g_bInputTestFocus = false;
    Frame();
    Frame();
    EXPECT_EQ(Calls(m_oCalls.Take()), std::vector<std::string>{});
    EXPECT_EQ(PauseMenus(), 0u);
    EXPECT_EQ(m_uAsks, 0u);
}

TEST_F(Z4PlayGsPause, LosingTheSystemFocusOrEscapePausesUnlessAChildWaits)
{
    // Both reasons to pause follow the same rules, so one body serves them. In the Escape turn the
    // system focus stays, so the stroke is the only possible reason.
    for (bool bEscape : {false, true})
    {
        SCOPED_TRACE(bEscape ? "Escape" : "focus loss");
        m_uAsks = 0;
        qCZ4PlayGs& ro = PushPlay();
        Frame();
        // A child asked during the game engine's frame waits to be pushed.
        m_oCalls.m_fnDuringStep = [&ro]
        {
            ro.AskPushChildState(*qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ShopMenuGs>());
        };
        // False in the focus-loss turn and true in the Escape turn. It is changed before the
        // frame, so the frame that asks for the child also sees the reason to pause.
        g_bInputTestFocus = bEscape;
        Frame(bEscape ? +1 : 0);
        // Cleared after one frame, otherwise each later step would ask for another shop menu.
        m_oCalls.m_fnDuringStep = nullptr;
        Frame(bEscape ? -1 : 0);
        EXPECT_EQ(PauseMenus(), 0u);
        EXPECT_EQ(m_uAsks, 0u);
        // The shop menu asked for by the hook was pushed and the pause request was dropped, not
        // queued behind it: there are no asks and no pause menu.
        EXPECT_NE(dynamic_cast<qCZ4ShopMenuGs*>(ro.GetChildState()), nullptr);
        m_oGame.GrabStack().Pop();
        // Without one, the next frame opens the pause menu.
        m_oCalls.Take();
        Frame(bEscape ? +1 : 0);
        EXPECT_EQ(m_uAsks, 1u);
        Frame(bEscape ? -1 : 0);
        EXPECT_EQ(PauseMenus(), 1u);
        EXPECT_EQ(Calls(m_oCalls.Take()), (std::vector<std::string>{"PauseGameManager", "PauseGameLoop"}));
        // Restores the focus and empties the stack, so the second turn begins with a new play
        // state under the same conditions as the first.
        g_bInputTestFocus = true;
        m_oGame.GrabStack().PopAll();
    }
}

// ---- Autosave --------------------------------------------------------------------------------

namespace
{
class Z4PlayGsSave : public qCZ4PlayGsTest
{
public:
    Z4PlayGsSave()
    {
        // Redirects the executable's folder to a temporary one before the save root is asked for,
        // because the root is derived from it. In any other order the test would write into the
        // real save folder.
        Pf::SetExecutableDirectoryOverride(m_oExe.Path().c_str());
        qCTString<char> sRoot;
        qZ4GetRootSaveDirectory(sRoot);
        g_oSavesMgr.Initialize(sRoot);
        Profile().Initialize(m_oGame);
        m_oGame.GrabLocalSettings().Initialize();
        // Both helpers report to the same listener, so m_vsStarted shows which saves began and in
        // what order.
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Add(this, &Z4PlayGsSave::OnStart);
        Profile().GrabSaveHelper().m_oSavingStartSignal.Add(this, &Z4PlayGsSave::OnStart);
    }
    ~Z4PlayGsSave() override
    {
        // Undone in reverse: the states that may start a save go first, then the listeners, then
        // the settings and the profile, and last the saves manager and the folder they used.
        m_oGame.GrabStack().PopAll();
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Remove(
            qCTCall1<qCSaveHelper const&>(this, &Z4PlayGsSave::OnStart));
        Profile().GrabSaveHelper().m_oSavingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(this, &Z4PlayGsSave::OnStart));
        m_oGame.GrabLocalSettings().Terminate();
        Profile().Terminate();
        g_oSavesMgr.Terminate();
        Pf::SetExecutableDirectoryOverride(nullptr);
    }
    void OnStart(qCSaveHelper const& a_ro)
    {
        qCTString<char> s;
        a_ro.GetShortFileName(s);
        m_vsStarted.push_back(PlayGsStr(s));
    }
    // Frames of 0.25 s, the saves manager's update after the states' as the game runs it.
    void SaveFrames(unsigned int a_uCount)
    {
        // Each turn advances the states and the manager by 0.25 s. A save that the states start is
        // therefore already seen by the manager in the same turn.
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            Frames(1, 0.25f);
            qSTime t;
            t.m_fDelta = 0.25f;
            g_oSavesMgr.Update(t);
        }
    }
    bool Written(char const* a_szFile) const { return qCTestFolder::Exists(m_oExe.Path() + "_Save/" + a_szFile); }

    qCTestFolder m_oExe;
    std::vector<std::string> m_vsStarted;
};
} // namespace

// Separates the start of a save from its writing. The changed profile takes the local settings
// with it, settings first, and its changed mark is cleared at the start, before a file exists.
TEST_F(Z4PlayGsSave, AChangedProfileIsSavedWithTheLocalSettingsASecondLater)
{
    PushPlay();
    SaveFrames(1);
    EXPECT_EQ(m_vsStarted, std::vector<std::string>{}) << "nothing changed";
    Profile().ForceSetDirty();
    SaveFrames(1);
    EXPECT_EQ(m_vsStarted, (std::vector<std::string>{"Local Settings", "Profile"}));
    EXPECT_FALSE(Profile().IsDirty());
    EXPECT_FALSE(Written("Profile.ob"));
    // With the frame that started the save the manager has now had three updates, 0.75 s at most,
    // and the file must not exist yet. Three more bring it to 1.5 s, which is past the delay.
    SaveFrames(2);
    EXPECT_FALSE(Written("Profile.ob")) << "half a second";
    SaveFrames(3);
    EXPECT_TRUE(Written("Local Settings.ob"));
    EXPECT_TRUE(Written("Profile.ob"));
    EXPECT_TRUE(g_oSavesMgr.IsAvailable());
}

TEST_F(Z4PlayGsSave, AVideoHoldsTheSaveBackUntilItEnds)
{
    qCZ4PlayGs& ro = PushPlay();
    // Two videos start and one ends, so one still holds the save back. The six frames that follow
    // last 1.5 s, long enough for a save that wasn't held to have started.
    ro.SetReadyForSave(false);
    ro.SetReadyForSave(false);
    ro.SetReadyForSave(true);
    Profile().ForceSetDirty();
    SaveFrames(6);
    EXPECT_EQ(m_vsStarted, std::vector<std::string>{});
    EXPECT_TRUE(Profile().IsDirty()) << "retried while dirty";
    ro.SetReadyForSave(true);
    SaveFrames(1);
    EXPECT_EQ(m_vsStarted, (std::vector<std::string>{"Local Settings", "Profile"}));
    // A busy saves manager: the next change waits for it.
    m_vsStarted.clear();
    Profile().ForceSetDirty();
    // Only 0.25 s after the first save began the manager is still busy, so the profile stays
    // marked as changed. Six more frames let the first save finish and the waiting one start
    // without a new change.
    SaveFrames(1);
    EXPECT_EQ(m_vsStarted, std::vector<std::string>{});
    EXPECT_TRUE(Profile().IsDirty());
    SaveFrames(6);
    EXPECT_EQ(m_vsStarted, (std::vector<std::string>{"Local Settings", "Profile"}));
}

// ---- The game engine's videos ----------------------------------------------------------

TEST(qCZ4PlayGsRules, AVideoPathGivesItsFolderAndName)
{
    // 296 characters and the four of ".vid" make a name of 300 characters, which must come through
    // uncut.
    std::string const s300 = std::string(296, 'x') + ".vid";
    // The path is cut at backslashes and the last part holding ".vid" gives the name. The folder
    // is its last character, or the last two when both are digits: INTRO12 gives "12/", INTROA1
    // gives "1/" and ENDA gives "A/".
    struct
    {
        std::string m_sPath;
        bool m_bOk;
        char const* m_szFolder;
        std::string m_sName;
    } const aRows[] = {
        {"D:\\Data\\Videos\\INTRO12.vid", true, "12/", "INTRO12"},
        {"ENDA.vid", true, "A/", "ENDA"},
        {"INTROA1.vid", true, "1/", "INTROA1"},
        {"V.vid", true, "V/", "V"},                                      // a one-character name
        {"A\\B12.vid\\C", true, "12/", "B12"},                            // the last part holding ".vid"
        {"X\\A7.vid\\B3.vid", true, "3/", "B3"},
        {"INTRO12", true, "T/", "INT"},                                   // none: the first part, 4 cut all the same
        {s300, true, "x/", std::string(296, 'x')},
        {"\xC3\xA9t\xFF.vid", true, "\xFF/", "\xC3\xA9t\xFF"},
        {"", false, "", ""},
        {"a", false, "", ""},
        {"\\\\\\", false, "", ""},
        {".vid", false, "", ""},                                          // nothing before the extension
        {"\\x\\.vid", false, "", ""},
    };
    for (auto const& r : aRows)
    {
        // Both start as "old" to show that a refused path empties them. This differs from
        // BuildCommandLine, which leaves its output untouched when it refuses.
        qCTString<char> sFolder("old"), sName("old");
        EXPECT_EQ(qCZ4PlayGs::SplitVideoPath(qCTStr<char>(r.m_sPath.c_str()), sFolder, sName), r.m_bOk) << r.m_sPath;
        EXPECT_EQ(PlayGsStr(sFolder), r.m_szFolder) << r.m_sPath;
        EXPECT_EQ(PlayGsStr(sName), r.m_sName) << r.m_sPath;
    }
}

namespace
{
class Z4PlayGsVideo : public qCZ4PlayGsTest
{
public:
    // The entries decide the fallback: INTRO12 has an English voice only, while INTROA1 has a
    // French one too. With French as the current language the first must fall back and the second
    // must not.
    Z4PlayGsVideo()
        : qCZ4PlayGsTest(qSZ4PlayGsSetup{true,
                                         {"Videos/12/INTRO12.ogv", "Videos/12/INTRO12_MainAudio.ogg", "Videos/12/INTRO12_EN.ogg",
                                          "Videos/1/INTROA1_FR.ogg", "Videos/1/INTROA1_EN.ogg"}})
    {
        if (qLocal::IsKindExisting(c_sZ4DefaultGameKind))
        {
            // The language is global, so the old one is kept for the destructor. If the kind
            // didn't exist it is added here, and the destructor then leaves it at English, the
            // member's initial value.
            m_eSavedLanguage = qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind);
            qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, qSLanguage::FR);
        }
        else
            qLocal::AddKind(c_sZ4DefaultGameKind, qSLanguage::FR);
        m_pPlay = &PushPlay();
    }
    ~Z4PlayGsVideo() override
    {
        m_oGame.GrabStack().PopAll();
        qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, m_eSavedLanguage);
    }
    // The video state the play state asked for, pushed by a frame, then
    // everything above the play state popped.
    bool PushedAndPopped(qCZ4VideoGs* a_pVideo)
    {
        // Checked before the frame, because the frame takes the pending child and pushes it.
        bool const bWaiting = m_pPlay->m_pPendingChild == a_pVideo;
        Frames(1, 0.05f);
        // No child is accepted too, for a video state that has already left again by the end of
        // the frame.
        bool const bPushed = !a_pVideo || m_pPlay->GetChildState() == a_pVideo || m_pPlay->GetChildState() == nullptr;
        // Pops until the play state is on top again, so the next row can ask for a new video. It
        // relies on the play state still being in the stack.
        while (m_oGame.GrabStack().GetTop() != m_pPlay)
            m_oGame.GrabStack().Pop();
        return bWaiting && bPushed;
    }

    qSLanguage::EType m_eSavedLanguage = qSLanguage::EN;
    qCZ4PlayGs* m_pPlay = nullptr;
};
} // namespace

TEST_F(Z4PlayGsVideo, TheVideoAndItsTracksComeFromTheVideosArchiveAndTheVoiceFallsBackToEnglish)
{
    // The second row has no files at all. The names are still built and the voice ends at "_EN",
    // so the fallback doesn't check that the English track exists.
    struct
    {
        char const* m_szPath;
        char const* m_szVideo;
        char const* m_szMain;
        char const* m_szVoice;
    } const aRows[] = {
        {"C:\\Game\\Data\\INTRO12.vid", "12/INTRO12.ogv", "12/INTRO12_MainAudio.ogg", "12/INTRO12_EN.ogg"},
        {"ENDA.vid", "A/ENDA.ogv", "A/ENDA_MainAudio.ogg", "A/ENDA_EN.ogg"},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szPath);
        qCZ4VideoGs* const p = m_pPlay->PlayVideo(qCTStr<char>(r.m_szPath));
        ASSERT_NE(p, nullptr);
        qCZ4Video const& ro = m_pPlay->GetVideo();
        EXPECT_EQ(PlayGsStr(ro.m_rVideo.m_sArchiveId), "Videos");
        EXPECT_EQ(PlayGsStr(ro.m_rVideo.m_sStreamId), r.m_szVideo);
        EXPECT_EQ(PlayGsStr(ro.m_rMainTrack.m_sStreamId), r.m_szMain);
        EXPECT_EQ(PlayGsStr(ro.m_rSecondTrack.m_sArchiveId), "Videos");
        EXPECT_EQ(PlayGsStr(ro.m_rSecondTrack.m_sStreamId), r.m_szVoice);
        EXPECT_TRUE(PushedAndPopped(p)) << "pushed as the play state's child";
    }
}

TEST_F(Z4PlayGsVideo, AVoiceOfTheCurrentLanguageIsKept)
{
    // The archive has "INTROA1_FR.ogg", so the French track is taken although an English one is
    // there as well.
    qCZ4VideoGs* const p = m_pPlay->PlayVideo("INTROA1.vid"_qs);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PlayGsStr(m_pPlay->GetVideo().m_rSecondTrack.m_sStreamId), "1/INTROA1_FR.ogg");
    EXPECT_TRUE(PushedAndPopped(p));
}

TEST_F(Z4PlayGsVideo, APathWithoutAUsableNamePlaysNothing)
{
    std::string const s300 = std::string(300, '\\');
    // Besides the paths without a name, the last two climb with ".." between forward slashes and
    // must be refused as well. A refusal means a null result and nothing left waiting to be
    // pushed.
    for (std::string const& s : {std::string(""), std::string("a"), std::string("\\\\\\"), std::string(".vid"), s300,
                                 std::string("a/../../x.vid"), std::string("../up.vid")})
    {
        EXPECT_EQ(m_pPlay->PlayVideo(qCTStr<char>(s.c_str())), nullptr) << s;
        EXPECT_EQ(m_pPlay->m_pPendingChild, nullptr) << s;
    }
    // Long and high-byte names play (nothing of them is found).
    for (std::string const& s : {std::string(296, 'y') + ".vid", std::string("\xC3\xA9\xFF.vid")})
    {
        qCZ4VideoGs* const p = m_pPlay->PlayVideo(qCTStr<char>(s.c_str()));
        // Only the form of the name decides whether a video state is made. A file that can't be
        // found is no reason for PlayVideo to return null.
        EXPECT_NE(p, nullptr) << s;
        EXPECT_TRUE(PushedAndPopped(p)) << s;
    }
}

// ---- Leaving -----------------------------------------------------------------------------------

TEST_F(Z4PlayGs, LeavingDestroysTheDeferredNodesButKeepsTheirChildren)
{
    qCBasic3dGraphNode* const pParent = new qCBasic3dGraphNode;
    qCBasic3dGraphNode* const pChild = new qCBasic3dGraphNode;
    pParent->AttachChild(*pChild);
    PushPlay();
    // From here the node belongs to the play state's static list, so the test doesn't delete it.
    // Leaving empties the list and destroys the parent.
    qCZ4PlayGs::DeferNodeDestroy(*pParent);
    EXPECT_EQ(qCZ4PlayGs::GetDeferredNodeCount(), 1u);
    m_oGame.GrabStack().Pop();
    EXPECT_EQ(qCZ4PlayGs::GetDeferredNodeCount(), 0u);
    EXPECT_EQ(pChild->GetParent(), nullptr) << "kept, detached";
    // Still the test's own: the parent let go of it instead of destroying it along with itself.
    delete pChild;
}

TEST_F(Z4PlayGs, LeavingUndoesTheEntry)
{
    qCZ4PlayGs& ro = PushPlay();
    EXPECT_TRUE(ro.GetPauseKeyAction().IsInModule());
    // Kept only to compare addresses after the pop, when the HUD itself is gone.
    qIZ4HudCallback const* const pHud = &ro.GetHud();
    ASSERT_EQ(qCZ4HudBridge::GetHudCallback(), pHud);
    // Counts the module's actions by walking its list before the exit. The same walk afterwards
    // must find exactly one fewer, so the exit removes its own action and leaves the others.
    unsigned int const uActions = [] {
        unsigned int u = 0;
        qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
        for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
            ++u;
        return u;
    }();
    m_oCalls.Take();
    m_oGame.GrabStack().Pop();
    EXPECT_EQ(m_oCalls.Take(), std::vector<std::string>{"StopAndUnloadGame"});
    unsigned int uAfter = 0;
    qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
    for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        ++uAfter;
    EXPECT_EQ(uAfter + 1, uActions) << "the pause action left the module";
    EXPECT_EQ(Uses("BlackBandsUiDesc"), 0u);
    EXPECT_EQ(Uses("InGame/FrontHudUiDesc"), 0u);
    EXPECT_NE(qCZ4HudBridge::GetHudCallback(), pHud) << "the HUD is no longer the game engine's";
    // This flag is what sends the next entry down the reload path instead of starting the engine a
    // second time.
    EXPECT_TRUE(qCZ4PlayGs::IsZorbInit()) << "the game engine stays started";
}

// ---- The game's front-end host -------------------------------------------------------------

TEST_F(Z4PlayGs, TheGamesFrontEndHostAnswersFromTheTopMostPlayState)
{
    // InstallFor doesn't replace a host that is already there, so the test is only valid if none
    // is installed at the start.
    ASSERT_EQ(qIZ4FrontEndHost::Get(), nullptr);
    qCZ4FrontEndHost::InstallFor(&m_oGame);
    qIZ4FrontEndHost* const pHost = qIZ4FrontEndHost::Get();
    ASSERT_NE(pHost, nullptr);
    // With an empty stack the questions have plain answers, null or false, so callers can ask
    // before a game is entered.
    EXPECT_EQ(qZ4FrontEnd::GetPlayGameState(), nullptr);
    EXPECT_EQ(qZ4FrontEnd::GetPlayMessageBoxHud(), nullptr);
    EXPECT_FALSE(qZ4FrontEnd::IsAnActiveChallenge());

    // Two play states with a shop menu between them, so the answers have to come from the upper
    // one and not from the first found at the bottom.
    qCZ4PlayGs& roFirst = PushPlay();
    Push<qCZ4ShopMenuGs>();
    qCZ4PlayGs& ro = PushPlay();
    EXPECT_EQ(qZ4FrontEnd::GetPlayGameState(), &ro);
    EXPECT_EQ(qZ4FrontEnd::GetPlayMessageBoxHud(), &ro.GetMessageBoxHud());
    EXPECT_NE(&roFirst, &ro);

    // The video background goes only once no video holds it.
    ro.ActiveVideoBackgrnd();
    // The request is ignored while the count is 1. It is also ignored for the state at index 1,
    // the shop menu, even once the count is 0; only the play state itself with no video left hides
    // the picture.
    ro.SetReadyForSave(false);
    qZ4FrontEnd::DeactiveVideoBckgrnd(ro);
    EXPECT_TRUE(HudVisible(ro, "VIDEO_BLACK_BCKGRND_PICTURE"));
    ro.SetReadyForSave(true);
    qZ4FrontEnd::DeactiveVideoBckgrnd(*m_oGame.GrabStack().GetState(1));   // not a play state
    EXPECT_TRUE(HudVisible(ro, "VIDEO_BLACK_BCKGRND_PICTURE"));
    qZ4FrontEnd::DeactiveVideoBckgrnd(ro);
    EXPECT_FALSE(HudVisible(ro, "VIDEO_BLACK_BCKGRND_PICTURE"));

    // The HUD's challenge grade event.
    qZ4FrontEnd::DisplayChallengeNewGrade(1, 3.0f);
    EXPECT_TRUE(HudVisible(ro, "CHALLENGE_GRADE_FRAME"));
    EXPECT_TRUE(HudVisible(ro, "CHALLENGE_SILVER_PICTURE"));
    EXPECT_FALSE(HudVisible(roFirst, "CHALLENGE_SILVER_PICTURE"));

    // Another host stays in place; the game's goes only when it is installed.
    qCZ4FrontEndHost::InstallFor(nullptr);
    EXPECT_EQ(qIZ4FrontEndHost::Get(), nullptr);
    {
        // The recording host installs itself when built. Neither installing nor removing the
        // game's host may disturb it, and its destruction leaves no host at all.
        qCZ4RecordingFrontEndHost oRecording;
        qCZ4FrontEndHost::InstallFor(&m_oGame);
        EXPECT_EQ(qIZ4FrontEndHost::Get(), &oRecording);
        qCZ4FrontEndHost::InstallFor(nullptr);
        EXPECT_EQ(qIZ4FrontEndHost::Get(), &oRecording);
    }
    EXPECT_EQ(qIZ4FrontEndHost::Get(), nullptr);
}

// The exit's order seen from its game-engine step: the challenge listener,
// the deferred nodes, the pause action, the HUD and the bands are gone
// before it; the message-box HUD and the settings level after it.
TEST_F(Z4PlayGs, LeavingStopsTheGameEngineBetweenTheHudAndTheMessageBoxes)
{
    qCZ4PlayGs& ro = PushPlay();
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
    qCZ4PlayGs::DeferNodeDestroy(*pNode);
    qIZ4HudCallback const* const pHud = &ro.GetHud();
    qCZ4MessageBoxHud const* const pMessages = &ro.GetMessageBoxHud();
    // Set in the hook and checked after the pop, so the exit's order can't go unchecked.
    bool bSeen = false;
    m_oCalls.m_fnDuringStop = [&]
    {
        bSeen = true;
        // Clears the challenge and then sends a start message in the middle of the exit. A
        // listener still connected would create a new challenge, so a null result shows it has
        // gone.
        Profile().StopChallenge();
        qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CHALLENGE_START"_qs);
        EXPECT_EQ(Profile().GetChallenge(), nullptr) << "the listener went first";
        EXPECT_EQ(qCZ4PlayGs::GetDeferredNodeCount(), 0u);
        EXPECT_FALSE(ro.GetPauseKeyAction().IsInModule());
        EXPECT_NE(qCZ4HudBridge::GetHudCallback(), pHud) << "the HUD destroyed";
        EXPECT_EQ(ro.GetUpperBand(), nullptr);
        EXPECT_EQ(Uses("BlackBandsUiDesc"), 0u);
        EXPECT_EQ(pMessages, &ro.GetMessageBoxHud());
    };
    m_oGame.GrabStack().Pop();
    EXPECT_TRUE(bSeen);
}

// The default calls without a started game engine do nothing, but for the
// time scale of whatever time manager exists.
TEST(qCZ4PlayGsRules, TheGameEngineCallsNeedTheirManagers)
{
    // No recorder is installed in this test, so Get() gives the default calls. Each of the calls
    // up to the vibration and helmets has to return quietly although there is no game engine
    // behind it.
    qIZ4PlayGsCalls& ro = qIZ4PlayGsCalls::Get();
    ro.ImportKGame();
    ro.StartGame();
    ro.PauseGameManager();
    ro.PauseGameLoop();
    ro.ResumeGameLoop();
    ro.ActiveVibration(false);
    ro.ExtPlayerTakeHelmet(3);
    EXPECT_FALSE(ro.HasRendererRoot());
    // Building the manager is enough for SetTimeScale to find it; the engine itself doesn't have
    // to be started.
    CTimeManager oTime;
    ro.SetTimeScale(5.0f);
    EXPECT_EQ(oTime.m_fTimeScale, 5.0f);
    ro.SetTimeScale(1.0f);
    EXPECT_EQ(oTime.m_fTimeScale, 1.0f);
}

// ---- On the game engine ------------------------------------------------------------------

namespace
{
void _qPlayGsWrite(std::filesystem::path const& a_oPath, kwn::Bytes const& a_Bytes)
{
    // The sample files lie in a subfolder that doesn't exist yet. The stream is opened in binary
    // mode so that no byte of the data is changed as a line end.
    std::filesystem::create_directories(a_oPath.parent_path());
    std::ofstream(a_oPath, std::ios::binary).write(reinterpret_cast<char const*>(a_Bytes.data()),
                                                     std::streamsize(a_Bytes.size()));
}
} // namespace

// The sample game written by the data builder under "K": the first entry
// starts the game engine (fast with "-FAST") and steps it one frame per
// engine frame; the exit unloads the game, and a later entry reloads it and
// steps again, without a second start.
TEST(qCZ4PlayGsEngine, TheFirstEntryStartsTheGameEngineAndALaterOneReloadsItsGame)
{
    qCTestFolder oFolder;
    std::filesystem::path const oRoot(oFolder.Path());
    {
        // Needed only while the game file is written. The inner scope ends it before the game
        // engine starts and loads a manager of its own from that file.
        CDefaultGameManager oNamed;
        _qPlayGsWrite(oRoot / "K" / kwn::c_szSampleGameFile, kwn::SampleGameFile(oNamed));
    }
    _qPlayGsWrite(oRoot / "K" / kwn::c_szSampleLevelFile, kwn::SampleLevelFile());
    qCTestFolder::Write(oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    // The files are written first, then the archives are scanned, and the library manager comes
    // last because it works on the archive manager.
    g_oArchiveManager.Init(qCTStr<char>(oFolder.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((oFolder / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    qPlatform::SetHasFocusFunction([] { return true; });
    // Runs the set-up functions of the game's priority, which the matching call with false undoes
    // at the end.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qCZ4GameScene oScene;
    qCZ4Bridge::SetupGameScene(oScene);
    qCZ4PlayGs::_SetZorbInit(false);
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        qCGameStateStack& roStack = oGame.GrabStack();
        auto const Steps = [&roStack](unsigned int a_uFrames)
        {
            // The frame counter has 16 bits and may wrap, so the difference is cut to 16 bits as
            // well: from 65534 to 2 still counts as 4 frames.
            uint16_t const u16First = g_ui16ThisRenderFrame;
            qSTime t;
            t.m_fDelta = 1.0f / 60.0f;
            for (unsigned int u = 0; u < a_uFrames; ++u)
                roStack.Update(t);
            return unsigned(uint16_t(g_ui16ThisRenderFrame - u16First));
        };

        char const* const aszFast[] = {"Zorb", "-FAST"};
        // Held by a pointer so that the second entry can get other arguments while the game object
        // lives on.
        auto pLine = std::make_unique<qCCommandLine>(2, aszFast);
        qCZ4PlayGs* const pFirst = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        roStack.Push(*pFirst);
        EXPECT_TRUE(qCZ4PlayGs::IsZorbInit());
        ASSERT_NE(g_pTimeManager, nullptr);
        EXPECT_EQ(g_pTimeManager->m_fTimeScale, 5.0f);
        // Four updates give four engine frames. The scale of 5.0 makes the game's time run faster
        // but doesn't add frames.
        EXPECT_EQ(Steps(4), 4u);
        EXPECT_EQ(roStack.GetTop(), pFirst) << "the game engine went on";
        roStack.Pop();
        // The engine's pages are still there after the exit, but the manager loaded from the game
        // file is not. The second entry has to bring one back.
        EXPECT_EQ(g_pYellowPages->GetKGameManager(), nullptr) << "the game file's manager went with the game";

        char const* const aszPlain[] = {"Zorb"};
        // The new line is built before the old one is destroyed, and it must still be the current
        // one afterwards: the scale of 1.0 expected below depends on it.
        pLine = std::make_unique<qCCommandLine>(1, aszPlain);
        qCZ4PlayGs* const pSecond = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        roStack.Push(*pSecond);
        EXPECT_EQ(g_pTimeManager->m_fTimeScale, 1.0f);
        EXPECT_EQ(Steps(4), 4u);
        EXPECT_EQ(roStack.GetTop(), pSecond) << "the reloaded game went on";
        EXPECT_NE(g_pYellowPages->GetKGameManager(), nullptr) << "the reloaded game's manager";
        roStack.PopAll();
        oGame.m_pGameScene = nullptr;
    }
    // The process's end, which the play state leaves to the program.
    Zorb_Shutdown();
    // The engine has been shut down, so the static flag must say so too. The rest undoes the
    // set-up: scene, global functions, focus, library and archives.
    qCZ4PlayGs::_SetZorbInit(false);
    qCZ4Bridge::UnSetupGameScene();
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qPlatform::SetHasFocusFunction(nullptr);
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

TEST(qCZ4PlayGsRules, EveryDebugNodeKindIsDrawn)
{
    // The selected kind is 0, yet the kinds 0, 1, 7 and the largest 32-bit value are each drawn,
    // so the selection doesn't filter them.
    EXPECT_EQ(qSZ4DebugNodeShown::GetCurrentNodeShown(), 0u);
    for (unsigned int u : {0u, 1u, 7u, 0xFFFFFFFFu})
        EXPECT_TRUE(qSZ4DebugNodeShown::IsCurrentlyDrawn(u)) << u;
}
