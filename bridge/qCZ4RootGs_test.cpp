// The game's root state on a real state stack with the game object: the
// boot through the three logo clips (missing here: each clip state ends at
// once), the loading frame and the settings level's load, the press-start
// screen and the main menu; the auto-level runs; the per-frame work (scene,
// loading screen, now-saving indicator, Escape over the main menu, the exit
// question); the credits' references and their list without settings; the
// splash as the bridge's loading window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/ConsolesEngine/qEngagementGs.h"
#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qZ4Common.h"

namespace
{
// Stands in for the main menu: a recording state of its own class.
class qCZ4RootTestMenu : public qCRecordingState
{
    qDECLARE_CLASS(qCZ4RootTestMenu, qCRecordingState, 0x7E57B1A1u)
};

// The game's root with the main menu's class replaced by the stand-in; the
// start-play mark each creation got is kept.
class qCZ4RootTestRoot : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZ4RootTestRoot, qCZ4RootGs, 0x7E57B1A0u)

public:
    // The menu the tests later find on the stack must be of this class, although CreateMainMenu
    // below still hands the creation to the base.
    qIMetaClass const* GetMainMenuClass() const override { return qCTRegisterClass<qCZ4RootTestMenu>::MetaClass(); }
    qIGameState* CreateMainMenu(bool a_bStartPlay) override
    {
        // Noted before the base runs, so the vector's length counts the menus asked for and each
        // entry tells whether that one was to start play.
        m_vbMenus.push_back(a_bStartPlay);
        return qCZ4RootGs::CreateMainMenu(a_bStartPlay);
    }
    std::vector<bool> m_vbMenus;
};

// Counts the scene's updates.
class qCZ4RootTestContext : public qIGameSceneContext
{
public:
    // Tests read the counter around a frame: one more means the scene was updated, no change means
    // the frame went to a boot step.
    void PreGameUpdate(qSTime const&) override { ++m_uUpdates; }
    unsigned int m_uUpdates = 0;
};

// The identifier the splash and now-saving screens are written without (none when empty).
std::string g_sZ4RootOmitted;
std::unique_ptr<qC2dElementDesc> g_pZ4RootScrap;

// Returns a usable element whether or not the name is omitted, so the calls can be nested. With
// "AUTO_SAVE_FRAME" omitted the frame lands under the scrap, AUTOSAVE_PICTURE is then added to
// that scrapped frame, and the splash has neither.
qC2dElementDesc* _qZ4RootAdd(qC2dElementDesc& a_roParent, char const* a_szName)
{
    // An omitted element's children go with it: they hang under a scrap
    // element, freed once the level is written.
    if (g_sZ4RootOmitted != a_szName)
        return WindowDescTestAdd<qC2dElementDesc>(a_roParent, a_szName);
    // Made on first use, so a run that omits nothing never allocates it. The Z4Root constructor
    // drops what an earlier fixture left.
    if (!g_pZ4RootScrap)
        g_pZ4RootScrap = std::make_unique<qC2dElementDesc>();
    return WindowDescTestAdd<qC2dElementDesc>(*g_pZ4RootScrap, a_szName);
}

// Each row pairs a screen's name with a function that fills its level with the few elements the
// states look up. The credits' line screens are left out, because the one credits page opened here
// has an empty list.
std::vector<qSWindowDescTestLevel> _qZ4RootLevels()
{
    return {
        {"SplashScreenUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "SplashDesc", "SPLASH_ROOT");
             // The fade takes 0.25 s, which is why tests that wait for the splash to go run two
             // frames of 0.5 s.
             ro.m_oRootElement.m_fShowHideTime = 0.25f;
             // The nesting matters to the omission test: LOAD_PC sits in LOADING_FRAME and
             // ROTATING_FRAME in LOAD_PC, while AUTO_SAVE_FRAME hangs directly under the root, so
             // losing one branch leaves the other whole.
             qC2dElementDesc* const pLoading = _qZ4RootAdd(ro.m_oRootElement, "LOADING_FRAME");
             _qZ4RootAdd(*_qZ4RootAdd(*pLoading, "LOAD_PC"), "ROTATING_FRAME");
             _qZ4RootAdd(*_qZ4RootAdd(ro.m_oRootElement, "AUTO_SAVE_FRAME"), "AUTOSAVE_PICTURE");
         }},
        {"EngagementUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "EngagementDesc", "ENGAGEMENT_ROOT");
             WindowDescTestAdd<qC2dLabelDesc>(*_qZ4RootAdd(ro.m_oRootElement, "PC_FRAME"), "PRESS_START_LABEL");
         }},
        {"NowSavingUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "NowSavingDesc", "NOW_SAVING_ROOT");
             ro.m_oRootElement.m_fShowHideTime = 0.25f;
             _qZ4RootAdd(ro.m_oRootElement, "AUTOSAVE_PICTURE");
         }},
        {"SystemMessageUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageDesc", "MESSAGE_ROOT");
             for (char const* sz : {"TITLE_LABEL", "SUBTITLE_LABEL", "MESSAGE_LABEL"})
                 WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, sz);
             // Both buttons are present because the same screen serves the OK-only box of an
             // unplugged pad and the yes/no box of the exit question.
             WindowDescTestAdd<qCUIGameButtonDesc>(*_qZ4RootAdd(ro.m_oRootElement, "OK_FRAME"), "OK_GAMEBUTTON");
             WindowDescTestAdd<qCUIGameButtonDesc>(*_qZ4RootAdd(ro.m_oRootElement, "CANCEL_FRAME"),
                                                   "CANCEL_GAMEBUTTON");
         }},
        {"CreditsUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "CreditsDesc", "CREDITS_ROOT");
             ro.m_oRootElement.m_fShowHideTime = 0.25f;
             _qZ4RootAdd(ro.m_oRootElement, "CREDITS_FRAME");
         }},
    };
}

constexpr float c_fZ4RootDt = 1.0f / 60.0f;

// Fixture with a real state stack, the screens above and, by default, the settings level. It swaps
// the process-wide command line and registers two animations, and its destructor undoes both.
// Tests call PushRoot first, since most helpers reach through m_pRoot.
class Z4Root : public qCZ4MenuStateTest
{
public:
    // The base gets the screens before this body runs. With a_bSettings false neither the settings
    // level nor the clip files are written, as one function writes both.
    explicit Z4Root(bool a_bSettings = true) : qCZ4MenuStateTest(_qZ4RootLevels())
    {
        g_pZ4RootScrap.reset();
        if (a_bSettings)
            _WriteSettingsLevel();
        for (char const* sz : {"LoadingRotation", "BouncySmallLoop"})
        {
            // The first letter picks the slot: LoadingRotation goes to 0, BouncySmallLoop to 1.
            // Tests compare a window's playing animation with these addresses, so the order of the
            // slots is part of what they check.
            qC2dElementAnim& ro = m_aoAnims[sz[0] == 'L' ? 0 : 1];
            ro.m_sName = qCTStr<char>(sz);
            ro.m_fDuration = 2.0f;
            qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(ro);
        }
        // Read before SetCommandLine overwrites the global pointer. The destructor puts it back,
        // because m_oLine dies with the fixture and the global would otherwise point into freed
        // memory.
        m_pOldLine = *qCCommandLine::_GrabPointer();
        // Starts with the program name alone, so no switch from the test runner's own command line
        // reaches the root.
        SetCommandLine(nullptr);
    }
    ~Z4Root() override
    {
        // The states leave first, while the animations are still registered and the scene context
        // and command line they may use still exist.
        m_oGame.GrabStack().PopAll();
        if (m_pRoot)
            m_pRoot = nullptr;
        // The manager hands out the addresses of these members, so they have to be unregistered
        // before the array is destroyed.
        for (qC2dElementAnim& ro : m_aoAnims)
            qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(ro);
        *qCCommandLine::_GrabPointer() = m_pOldLine;
    }
    // The "Settings" archive with its level: one root settings object.
    void _WriteSettingsLevel()
    {
        qCGameLevel oLevel;
        qCZ4RootSettingGo* const p =
            qCTRegisterClass<qCZ4RootSettingGo>::MetaClass()->CreateObjectPtrT<qCZ4RootSettingGo>();
        p->SetGoName("RootSettings"_qs);
        p->m_sSpawnPointName = "Start"_qs;
        oLevel.AddGameObject(*p);
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        // The identifier carries the same reference the root loads by, so the saved level and the
        // request for it agree.
        oId.m_oIdentifier.m_oRef = qCZ4RootGs::c_rSettingsLevel;
        oId.m_oIdentifier.m_oId.m_u32Val1 = 2;
        // The reference's archive id is the folder and its stream id the file name, so this path
        // has to follow c_rSettingsLevel if that ever changes.
        std::string const sPath = m_oArchive.m_oTree / "Settings/RootSettings.level.ot";
        std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
        // A failed save returns from this helper only: the clips and the library restart below are
        // skipped and the constructor carries on. The assertion can stand here because the
        // function returns void, which a constructor could not offer it.
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
        // Clips no decoder reads: each clip state ends at once.
        for (char const* sz : {"Corvane", "Vandrel", "QEngine"})
            for (char const* szExtension : {".ogv", ".ogg"})
                m_oArchive.m_oTree.Add(std::string("Videos/") + sz + szExtension);
        // Has to come last, once the level and the six clip files (three names, two extensions
        // each) are on disk.
        qStartLibrariesOnTree(m_oArchive.m_oTree);   // the new archives listed
    }
    // Points the global command line at the fixture's own. Null gives a line of one argument,
    // anything else a second one after the program name. It has to be called before the boot
    // reaches the settings load for the root to see the switch.
    void SetCommandLine(char const* a_szArgument)
    {
        char const* const aszArgs[] = {"zorb", a_szArgument};
        // With no argument the count is 1, so the null second entry is left out of the line.
        m_oLine.Build(a_szArgument ? 2 : 1, aszArgs);
        *qCCommandLine::_GrabPointer() = &m_oLine;
    }
    // Pushing runs the root's enter at once, so on return the splash exists and the scene is set
    // up. The streamer's request is set before the push, ahead of that set-up, and the counting
    // context is added after it.
    qCZ4RootTestRoot& PushRoot()
    {
        m_pRoot = qCTRegisterClass<qCZ4RootTestRoot>::MetaClass()->CreateObjectPtrT<qCZ4RootTestRoot>();
        m_pRoot->m_oGameScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        m_oGame.GrabStack().Push(*m_pRoot);
        m_pRoot->m_oGameScene.AddSceneContext(m_oContext);
        return *m_pRoot;
    }
    qIGameState* Top() { return m_oGame.GrabStack().GetTop(); }
    // Compares the exact class id, so a derived class does not match, and an empty stack gives
    // false.
    bool TopIs(unsigned int a_uClassId) { return Top() && Top()->GetMetaClass()->GetId() == a_uClassId; }
    // Frames until the predicate holds (at most a_uMax); the count run.
    template <class F>
    unsigned int FramesUntil(F a_fn, unsigned int a_uMax = 600, std::vector<uint32_t> const& a_vuHeld = {})
    {
        // The predicate is tested before the first frame, so 0 means it already held. A return of
        // a_uMax does not tell success on the last frame from giving up, which is why callers test
        // the condition again. The default of 600 frames is 10 s of game time.
        unsigned int u = 0;
        while (!a_fn() && u < a_uMax)
        {
            Frame(a_vuHeld, c_fZ4RootDt);
            ++u;
        }
        return u;
    }
    // Boots to the press-start screen.
    void BootToPressStart()
    {
        FramesUntil([&] { return TopIs(qCEngagementGs::c_uClassId); });
        // Ends only this helper when it fails; the calling test goes on and reports its own
        // failures.
        ASSERT_TRUE(TopIs(qCEngagementGs::c_uClassId));
    }
    qCUIWindow* Splash(char const* a_szChild = nullptr)
    {
        // Null when the splash has no window or the named child is not in it. The window is tested
        // before the search, so a missing splash is not searched.
        qCUIWindow* const p = m_pRoot->GrabLoadingWindow().GetWindow();
        return p && a_szChild ? p->FindChildByIdentifierRec(qCTStr<char>(a_szChild)) : p;
    }

    qC2dElementAnim m_aoAnims[2];
    qCCommandLine m_oLine;
    qCCommandLine* m_pOldLine = nullptr;
    qCZ4RootTestContext m_oContext;
    // Set by PushRoot and not deleted here. Tests that empty the stack themselves clear it, so
    // that no helper reaches a root that has left.
    qCZ4RootTestRoot* m_pRoot = nullptr;
};

// TEST_F builds its fixture with the default constructor, so turning the settings off takes a
// class of its own.
class Z4RootWithoutSettings : public Z4Root
{
public:
    Z4RootWithoutSettings() : Z4Root(false) {}
};
} // namespace

qIMPLEMENT_CLASS(qCZ4RootTestMenu);
qIMPLEMENT_CLASS(qCZ4RootTestRoot);

// ---- Boot ---------------------------------------------------------------------------------

TEST_F(Z4Root, EnterBuildsTheSplashWithItsLoadingFrameHiddenAndSetsTheSceneUp)
{
    qCZ4RootTestRoot& ro = PushRoot();
    EXPECT_EQ(ro.GetBootStep(), 0);
    EXPECT_EQ(ro.m_oGameScene.GetGame(), &m_oGame);
    EXPECT_EQ(m_oGame.GetGameScene(), &ro.m_oGameScene);
    EXPECT_EQ(qCZ4Bridge::GetGameScene(), &ro.m_oGameScene);
    ASSERT_NE(Splash(), nullptr);
    EXPECT_EQ(Splash()->m_pParent, m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)));
    // The frame stays hidden through the three clips; boot step 3 is what shows it.
    EXPECT_FALSE(Splash("LOADING_FRAME")->IsVisible());
    EXPECT_EQ(ro.m_pAutoSaveFrame, Splash("AUTO_SAVE_FRAME"));
    EXPECT_EQ(ro.m_pAutoSavePicture, Splash("AUTOSAVE_PICTURE"));
    ASSERT_NE(ro.GetNowSavingHolder().GetWindow(), nullptr);
    EXPECT_EQ(ro.GetNowSavingHolder().GetWindow()->m_pParent,
              m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::WarnMessage)));
    EXPECT_FALSE(ro.GetNowSavingHolder().IsVisible());
    EXPECT_TRUE(ro.m_oEngagementConfig.IsValid());
    EXPECT_TRUE(qCModalSystemMessageGs::IsConfigured());
    // Emptied here rather than left to the fixture's destructor, so that what the exit undoes can
    // still be checked.
    m_oGame.GrabStack().PopAll();
    m_pRoot = nullptr;
    EXPECT_EQ(m_oGame.GetGameScene(), nullptr) << "exit clears the game's scene";
    EXPECT_FALSE(qCModalSystemMessageGs::IsConfigured());
}

TEST_F(Z4Root, FocusedBootFramesPushOneClipEachThenTheLoadingFrameWithNothingElse)
{
    qCZ4RootTestRoot& ro = PushRoot();
    std::vector<std::string> vsSteps;
    bool bSettingsLoadedInStep = false;
    // The step counter ends at 4, one past the loading frame's step 3. The limit of 200 frames
    // only keeps a stuck boot from hanging the run.
    for (unsigned int u = 0; u < 200 && ro.GetBootStep() <= qCZ4RootGs::c_iLastBootStep; ++u)
    {
        int const iStep = ro.GetBootStep();
        unsigned int const uUpdates = m_oContext.m_uUpdates;
        // Focus is read before the frame, since that decides whether it runs a boot step; the
        // frame itself may change the top.
        bool const bFocused = Top() == &ro;
        Frame({}, c_fZ4RootDt);
        if (ro.GetBootStep() == iStep)
        {
            // Without focus the per-frame work ran: the scene was updated.
            EXPECT_FALSE(bFocused) << "a focused boot frame runs its step, frame " << u;
            EXPECT_EQ(m_oContext.m_uUpdates, uUpdates + 1) << "frame " << u;
            continue;
        }
        EXPECT_EQ(ro.GetBootStep(), iStep + 1);
        // A frame does either a boot step or the per-frame work, so the count must stay where it
        // was.
        EXPECT_EQ(m_oContext.m_uUpdates, uUpdates) << "a boot step's frame updates no scene";
        bSettingsLoadedInStep = bSettingsLoadedInStep || ro.IsRootLevelLoaded();
        std::string s = "step " + std::to_string(iStep) + ": ";
        if (iStep < qCZ4RootGs::c_iLastBootStep)
        {
            // The clip and its track each held by the entry named.
            qCVideo const* const pVideo = ro.GetLogoVideo().GetVideo();
            // Read right after the step. "asked" means the clip's state is still the root's
            // pending child: the step only asks for it, and the state comes onto the stack later.
            qCMusic const* const pTrack = ro.GetLogoVideo().GetMainTrack();
            s += std::string(pVideo ? pVideo->GetStreamId().m_sz : "no clip") + " + " +
                 (pTrack ? pTrack->GetStreamId().m_sz : "no track") + (ro.m_pPendingChild ? " asked" : " not asked");
        }
        else
            s += std::string(Splash("LOADING_FRAME")->IsVisible() ? "loading frame" : "no loading frame") +
                 (ro.GetLoadingScreen().IsActive() ? ", load waiting" : ", no load");
        vsSteps.push_back(s);
    }
    std::vector<std::string> const vsExpected = {
        "step 0: Corvane.ogv + Corvane.ogg asked",
        "step 1: Vandrel.ogv + Vandrel.ogg asked",
        "step 2: QEngine.ogv + QEngine.ogg asked",
        "step 3: loading frame, load waiting",
    };
    // The whole boot is compared as one list, so a skipped, repeated or swapped step shows up in a
    // single failure.
    EXPECT_EQ(vsSteps, vsExpected);
    EXPECT_FALSE(bSettingsLoadedInStep);
    EXPECT_EQ(ro.GetLogoVideo().m_rVideo.m_sArchiveId, "Videos"_qs);
    qCUIWindow* const pRotating = Splash("ROTATING_FRAME");
    ASSERT_NE(pRotating, nullptr);
    EXPECT_EQ(pRotating->m_pPlayingAnim, &m_aoAnims[0]);
    EXPECT_TRUE(pRotating->m_bAnimLoop);
    EXPECT_EQ(ro.m_pAutoSavePicture->m_pPlayingAnim, &m_aoAnims[1]);
    EXPECT_TRUE(ro.m_pAutoSaveFrame->IsVisible());
}

TEST_F(Z4Root, TheSettingsLevelLoadsInTheUpdateThatFindsMoreThanTheDelayAccumulated)
{
    qCZ4RootTestRoot& ro = PushRoot();
    FramesUntil([&] { return ro.GetBootStep() > qCZ4RootGs::c_iLastBootStep; });
    ASSERT_EQ(ro.GetBootStep(), qCZ4RootGs::c_iLastBootStep + 1);
    // 0.25 s asked, 0.1 s more: the update that finds more than 0.35 s of frames loads.
    float fAccumulated = 0.0f;
    // Starts at one because the update that finds the sum large enough comes after the frames that
    // filled it. 0.35 s is almost exactly 21 frames of 1/60 s, so rounding decides between 21 and
    // 22 additions; adding in float frame by frame follows that rounding where a division might
    // not.
    unsigned int uExpected = 1;
    while (!(fAccumulated > 0.25f + 0.1f))
    {
        fAccumulated += c_fZ4RootDt;
        ++uExpected;
    }
    unsigned int uFrames = 0;
    long long iLoadFrameMicroseconds = 0;
    while (!ro.IsRootLevelLoaded() && uFrames < 100)
    {
        auto const oStart = std::chrono::steady_clock::now();
        Frame({}, c_fZ4RootDt);
        // Overwritten every frame, so after the loop it holds the time of the last one, the frame
        // that did the load.
        iLoadFrameMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - oStart).count();
        ++uFrames;
    }
    EXPECT_EQ(uFrames, uExpected);
    EXPECT_GE(iLoadFrameMicroseconds, 100000) << "the load's frame lasts at least 100 ms of wall time";
    ASSERT_NE(ro.GetSettingsLevel(), nullptr);
    EXPECT_TRUE(ro.HasGameCredits()) << "the level's settings object registered itself";
    EXPECT_FALSE(ro.IsAutoLevel()) << "no -autolevel= on the command line";
    EXPECT_FALSE(ro.GetLoadingScreen().IsActive());
    // The splash fades out; the press-start screen follows.
    FramesUntil([&] { return TopIs(qCEngagementGs::c_uClassId); }, 10);
    EXPECT_TRUE(TopIs(qCEngagementGs::c_uClassId));
    // Two long frames are well past the splash's fade of 0.25 s.
    Frame({}, 0.5f);
    Frame({}, 0.5f);
    EXPECT_FALSE(m_pRoot->GrabLoadingWindow().IsVisible());
}

TEST_F(Z4RootWithoutSettings, AMissingSettingsLevelStillEndsTheLoadAndTheCreditsAreEmpty)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    // The flag says the load is over, not that it succeeded; the null level below shows the
    // difference.
    EXPECT_TRUE(ro.IsRootLevelLoaded()) << "the load's answer is not looked at";
    EXPECT_EQ(ro.GetSettingsLevel(), nullptr);
    EXPECT_FALSE(ro.HasGameCredits());
    EXPECT_EQ(ro.GetGameCredits().m_vpLines.GetLength(), 0u);
    // A credits page set up from the root opens, fades in and out, and leaves.
    Strike(qSInputKey::KEY_A);
    FramesUntil([&] { return TopIs(qCZ4RootTestMenu::c_uClassId); }, 10);
    ASSERT_TRUE(TopIs(qCZ4RootTestMenu::c_uClassId));
    qCGameCreditsGs* const pCredits =
        qCTRegisterClass<qCGameCreditsGs>::MetaClass()->CreateObjectPtrT<qCGameCreditsGs>();
    // All set-up comes before the push, since the page is expected to exist as soon as the push
    // returns.
    pCredits->Setup(m_oGame, ro.m_oGameScene, ro.GetGameCredits());
    pCredits->SetupCreditDesc(qCZ4RootGs::GetCreditUiDesc(), qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu));
    for (int i = 0; i < qSGameCreditsLineType::Count; ++i)
    {
        auto const e = static_cast<qSGameCreditsLineType::EType>(i);
        pCredits->SetupLineCreditDesc(e, qCZ4RootGs::GetLineCreditUiDesc(e));
    }
    m_oGame.GrabStack().Push(*pCredits);
    ASSERT_NE(pCredits->GetPage(), nullptr);
    // 1200 frames are 20 s of game time, a limit for a page that should close without any key.
    unsigned int const uFrames = FramesUntil([&] { return !TopIs(qCGameCreditsGs::c_uClassId); }, 1200);
    EXPECT_TRUE(TopIs(qCZ4RootTestMenu::c_uClassId)) << "the empty page left by itself after " << uFrames;
}

TEST_F(Z4Root, ThePressStartPopAsksForTheMainMenuAndItsPopForAnotherPressStart)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    for (int i = 0; i < 5; ++i)
        Frame({}, c_fZ4RootDt);
    EXPECT_TRUE(TopIs(qCEngagementGs::c_uClassId)) << "it waits for a key";
    Strike(qSInputKey::KEY_A);
    FramesUntil([&] { return TopIs(qCZ4RootTestMenu::c_uClassId); }, 10);
    ASSERT_TRUE(TopIs(qCZ4RootTestMenu::c_uClassId));
    // One menu asked for, without the start-play mark, because a key and not the auto-level run
    // closed the screen.
    EXPECT_EQ(ro.m_vbMenus, std::vector<bool>{false});
    m_oGame.GrabStack().Pop();
    FramesUntil([&] { return TopIs(qCEngagementGs::c_uClassId); }, 10);
    EXPECT_TRUE(TopIs(qCEngagementGs::c_uClassId));
}

TEST_F(Z4Root, AutoLevelValuesBehaveAsTheSwitchReads)
{
    struct Row
    {
        char const* m_szArgument;
        bool m_bAuto;
    };
    // What counts is the switch being there, not its value: 0, an empty value and a letter all
    // turn the run on, so "off" is -1 and not 0. 99999999999 does not fit in 32 bits and is
    // expected to read as -1, the same as no switch.
    Row const aRows[] = {
        {"-autolevel=0", true},  {"-autolevel=", true}, {"-autolevel=x", true},
        {"-autolevel=99999999999", false}, {nullptr, false},
    };
    for (Row const& r : aRows)
    {
        std::string const sRow = r.m_szArgument ? r.m_szArgument : "(none)";
        // Set before the root is pushed, because the root takes the switch up during its boot.
        SetCommandLine(r.m_szArgument);
        EXPECT_EQ(qZ4GetAutoLevel() != -1, r.m_bAuto) << sRow;
        qCZ4RootTestRoot& ro = PushRoot();
        FramesUntil([&] { return ro.IsRootLevelLoaded(); });
        EXPECT_EQ(ro.IsAutoLevel(), r.m_bAuto) << sRow;
        // The first press-start screen: popped in its first focused frames without a key, or waiting.
        unsigned int const uFrames = FramesUntil([&] { return !ro.m_vbMenus.empty(); }, 30);
        if (r.m_bAuto)
        {
            EXPECT_LE(uFrames, 6u) << sRow;
            EXPECT_EQ(ro.m_vbMenus, std::vector<bool>{true}) << sRow << ": the main menu starts play";
            // The auto run is used up by the first press-start screen. Otherwise leaving the main
            // menu would start play again at once, which the 20 frames below rule out.
            EXPECT_FALSE(ro.IsAutoLevel()) << sRow;
            // Back from the main menu, the next screen waits for a key.
            FramesUntil([&] { return TopIs(qCZ4RootTestMenu::c_uClassId); }, 10);
            m_oGame.GrabStack().Pop();
            for (int i = 0; i < 20; ++i)
                Frame({}, c_fZ4RootDt);
            EXPECT_TRUE(TopIs(qCEngagementGs::c_uClassId)) << sRow;
            EXPECT_EQ(ro.m_vbMenus.size(), 1u) << sRow;
        }
        else
        {
            EXPECT_TRUE(ro.m_vbMenus.empty()) << sRow;
            EXPECT_TRUE(TopIs(qCEngagementGs::c_uClassId)) << sRow;
        }
        // Every row boots a new root, so the old one has to leave before the command line changes.
        m_oGame.GrabStack().PopAll();
        m_pRoot = nullptr;
    }
}

TEST_F(Z4Root, UnfocusedFramesStillRunTheLoadingScreenAndTheScene)
{
    qCZ4RootTestRoot& ro = PushRoot();
    FramesUntil([&] { return ro.GetBootStep() > qCZ4RootGs::c_iLastBootStep; });
    ASSERT_TRUE(ro.GetLoadingScreen().IsActive());
    // Something over the root (a box, say) during the loading frame.
    qSEngineCallLog oLog;
    m_oGame.GrabStack().Push(*qNewRecordingState(&oLog, "Over"));
    unsigned int const uUpdates = m_oContext.m_uUpdates;
    unsigned int const uFrames = FramesUntil([&] { return ro.IsRootLevelLoaded(); }, 60);
    EXPECT_TRUE(ro.IsRootLevelLoaded());
    // One scene update in every frame, the one that loads included. The boot steps need focus, but
    // by now they are done and the rest does not.
    EXPECT_EQ(m_oContext.m_uUpdates, uUpdates + uFrames);
    // The state on top was given the address of oLog, a local. The fixture's destructor would pop
    // it only after oLog is gone, so the stack is emptied here.
    m_oGame.GrabStack().PopAll();
    m_pRoot = nullptr;
}

// ---- The frame work -------------------------------------------------------------------------

TEST(Z4RootCredits, LineScreensByLineType)
{
    struct Row
    {
        int m_iType;
        char const* m_szEntry;
    };
    // 3 and -1 lie outside the three line types and fall back to the big title, like type 0.
    Row const aRows[] = {
        {0, "Menus/CreditsBigTitleUiDesc.level.ot"}, {1, "Menus/CreditsTitleUiDesc.level.ot"},
        {2, "Menus/CreditsNameUiDesc.level.ot"},     {3, "Menus/CreditsBigTitleUiDesc.level.ot"},
        {-1, "Menus/CreditsBigTitleUiDesc.level.ot"},
    };
    for (Row const& r : aRows)
    {
        qCResourceRef const& ro = qCZ4RootGs::GetLineCreditUiDesc(static_cast<qSGameCreditsLineType::EType>(r.m_iType));
        EXPECT_STREQ(ro.m_sArchiveId.m_sz, "Ui") << r.m_iType;
        EXPECT_STREQ(ro.m_sStreamId.m_sz, r.m_szEntry) << r.m_iType;
    }
    EXPECT_STREQ(qCZ4RootGs::GetCreditUiDesc().m_sArchiveId.m_sz, "Ui");
    EXPECT_STREQ(qCZ4RootGs::GetCreditUiDesc().m_sStreamId.m_sz, "Menus/CreditsUiDesc.level.ot");
}

TEST_F(Z4Root, NowSavingShowsAtLeastOneAndAHalfSecondsAndUntilTheSaveEnds)
{
    struct Row
    {
        float m_fSave;      // seconds until the save completes
        float m_fShown;     // seconds the indicator stays
    };
    // The first save ends before the 1.5 s minimum, so the minimum decides; the second outlasts
    // it, so the save decides. Both run on one root, so the timer has to start afresh for the
    // second.
    Row const aRows[] = {{0.2f, 1.5f}, {3.0f, 3.0f}};
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    for (Row const& r : aRows)
    {
        // The saves manager's signals are fired by hand, so no real save runs and the test chooses
        // when it ends.
        g_oSavesMgr.m_oSavingStartSignal.Call(true);
        EXPECT_TRUE(ro.IsSaving());
        EXPECT_TRUE(ro.GetNowSavingHolder().IsVisible());
        float fTime = 0.0f;
        float fHidden = -1.0f;
        bool bCompleted = false;
        while (fTime < 5.0f && fHidden < 0.0f)
        {
            // 0.0625 is a power of two, so the summed time is exact and each row ends on a known
            // frame.
            Frame({}, 0.0625f);
            fTime += 0.0625f;
            // The 0.2 s save completes after the fourth frame, at 0.25 s. The signal comes after
            // the frame's update, so the root can act on it in the next frame at the earliest.
            if (!bCompleted && fTime >= r.m_fSave - 1e-4f)
            {
                g_oSavesMgr.m_oSavingCompletedSignal.Call(true);
                bCompleted = true;
            }
            if (!ro.GetNowSavingHolder().IsVisible())
                fHidden = fTime;
        }
        // Accepts a hide from m_fShown up to two frames later: 1.5 to 1.625 s for the first row,
        // 3.0 to 3.125 s for the second. That is tighter than the 0.25 s fade, which is therefore
        // not part of the time measured.
        EXPECT_NEAR(fHidden, r.m_fShown + 0.0625f, 0.0625f + 1e-4f) << "a save of " << r.m_fSave << " s";
    }
}

TEST_F(Z4Root, UnpluggingThePadTwiceShowsOneOkBox)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    unsigned int const uCount = m_oGame.GrabStack().GetCount();
    int iPad = 0;
    // Only an address to stand for a pad. No driver lies behind it, so nothing may be called
    // through it.
    qIInputPadDriver* const pPad = reinterpret_cast<qIInputPadDriver*>(&iPad);
    for (int i = 0; i < 2; ++i)
    {
        qSInputPadChange o{pPad, nullptr};
        ro.OnPadChanged(o);
        // The count is one above the start after both rounds: the second unplug must not stack
        // another box on the first.
        EXPECT_EQ(m_oGame.GrabStack().GetCount(), uCount + 1) << "unplug " << i + 1;
    }
    ASSERT_TRUE(TopIs(qCModalSystemMessageGs::c_uClassId));
    EXPECT_EQ(static_cast<qCModalSystemMessageGs*>(Top())->GetType(), qCModalSystemMessageGs::OkOnly);
}

TEST_F(Z4Root, EscapeOpensTheExitBoxOnlyOverTheMainMenu)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    struct Row
    {
        char const* m_szTop;
        bool m_bBox;
    };
    // The rows build on each other and cannot be reordered: the key leads from the press-start
    // screen to the menu, and the last state is pushed over that menu.
    Row const aRows[] = {{"press-start", false}, {"main menu", true}, {"another state", false}};
    for (Row const& r : aRows)
    {
        std::string const sTop = r.m_szTop;
        if (sTop == "main menu")
        {
            Strike(qSInputKey::KEY_A);
            FramesUntil([&] { return TopIs(qCZ4RootTestMenu::c_uClassId); }, 10);
            ASSERT_TRUE(TopIs(qCZ4RootTestMenu::c_uClassId));
        }
        else if (sTop == "another state")
            m_oGame.GrabStack().Push(*qNewRecordingState(nullptr, "Play"));
        // Counted after the row's state is in place, so only a box can change it.
        unsigned int const uCount = m_oGame.GrabStack().GetCount();
        Strike(qSInputKey::KEY_Esc);
        bool const bBox = TopIs(qCModalSystemMessageGs::c_uClassId);
        EXPECT_EQ(bBox, r.m_bBox) << sTop;
        EXPECT_EQ(m_oGame.GrabStack().GetCount(), uCount + (r.m_bBox ? 1u : 0u)) << sTop;
        if (bBox)
        {
            // "No" leaves everything as it was.
            static_cast<qCModalSystemMessageGs*>(Top())->Cancel();
            FramesUntil([&] { return !TopIs(qCModalSystemMessageGs::c_uClassId); }, 60);
            EXPECT_EQ(m_oGame.GrabStack().GetCount(), uCount) << sTop;
        }
    }
    // Still the one menu from the second row: answering "no" does not make the root ask for
    // another.
    EXPECT_EQ(ro.m_vbMenus.size(), 1u);
}

TEST_F(Z4Root, YesToTheExitBoxEmptiesTheStack)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    Strike(qSInputKey::KEY_A);
    FramesUntil([&] { return TopIs(qCZ4RootTestMenu::c_uClassId); }, 10);
    ro.AskForExitGame();
    ASSERT_TRUE(TopIs(qCModalSystemMessageGs::c_uClassId)) << "pushed at once";
    static_cast<qCModalSystemMessageGs*>(Top())->Ok();
    // The answer takes effect over the following frames, up to 120 of them (2 s), and not inside
    // Ok.
    FramesUntil([&] { return m_oGame.GrabStack().GetCount() == 0; }, 120);
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u) << "the run ends";
    m_pRoot = nullptr;
}

// ---- The loading window ----------------------------------------------------------------

TEST_F(Z4Root, ABridgeLevelLoadShowsTheSplashWithItsLoadingPieceAndHidesItAtTheStop)
{
    qCZ4RootTestRoot& ro = PushRoot();
    BootToPressStart();
    Frame({}, 0.5f);
    Frame({}, 0.5f);
    ASSERT_FALSE(ro.GrabLoadingWindow().IsVisible()) << "faded out after the boot";
    // A state standing for play over the root.
    m_oGame.GrabStack().Push(*qNewRecordingState(nullptr, "Play"));
    // Hidden by hand so that the check after the start request proves the request shows this piece
    // again, rather than finding it left visible by the boot.
    Splash("LOAD_PC")->HideRightNow();
    qCZ4Bridge::RequestStartLoadingScreen();
    EXPECT_TRUE(ro.GrabLoadingWindow().IsVisible());
    EXPECT_TRUE(Splash("LOAD_PC")->IsVisible());
    EXPECT_EQ(Splash("ROTATING_FRAME")->m_pPlayingAnim, &m_aoAnims[0]);
    EXPECT_TRUE(Splash("ROTATING_FRAME")->m_bAnimLoop);
    qCZ4Bridge::RequestStopLoadingScreen();
    // No frame runs between the stop and this check, so the window has to go at once, without its
    // fade.
    EXPECT_FALSE(ro.GrabLoadingWindow().IsVisible());
    EXPECT_EQ(Splash("ROTATING_FRAME")->m_pPlayingAnim, nullptr);
}

// ---- Screens without one of their pieces ------------------------------------------------

namespace
{
// A fixture a test can build by hand, once per row and after the omitted name is set; TEST_F would
// build it once, before the test's body. The empty TestBody is there because gtest leaves that
// function pure virtual.
struct qSZ4RootOmitting : Z4Root
{
    void TestBody() override {}
};
} // namespace

TEST(Z4RootScreens, EachPieceMissingTurnsOnlyItsPartOff)
{
    for (char const* sz : {"LOADING_FRAME", "LOAD_PC", "ROTATING_FRAME", "AUTO_SAVE_FRAME", "AUTOSAVE_PICTURE"})
    {
        SCOPED_TRACE(sz);
        // Must be set before the fixture is constructed, since the screens are written then.
        g_sZ4RootOmitted = sz;
        {
            qSZ4RootOmitting o;
            qCZ4RootTestRoot& ro = o.PushRoot();
            ASSERT_NE(o.Splash(), nullptr);
            EXPECT_EQ(o.Splash(sz), nullptr);
            o.BootToPressStart();
            EXPECT_TRUE(ro.IsRootLevelLoaded());
            EXPECT_EQ(ro.m_pAutoSaveFrame != nullptr, std::string(sz) != "AUTO_SAVE_FRAME");
            // The picture hangs under the frame, so it is missing in two of the five rows.
            EXPECT_EQ(ro.m_pAutoSavePicture != nullptr,
                      std::string(sz) != "AUTO_SAVE_FRAME" && std::string(sz) != "AUTOSAVE_PICTURE");
            // The bridge's loading window still shows and hides.
            qCZ4Bridge::RequestStartLoadingScreen();
            EXPECT_TRUE(ro.GrabLoadingWindow().IsVisible());
            qCZ4Bridge::RequestStopLoadingScreen();
            EXPECT_FALSE(ro.GrabLoadingWindow().IsVisible());
            // The now-saving indicator without its picture still shows.
            g_oSavesMgr.m_oSavingStartSignal.Call(true);
            EXPECT_TRUE(ro.GetNowSavingHolder().IsVisible());
            g_oSavesMgr.m_oSavingCompletedSignal.Call(true);
        }
        // The name is global, so left set it would drop the piece from the screens of tests that
        // run later.
        g_sZ4RootOmitted.clear();
    }
}

// ---- The language chosen at enter ----------------------------------------------------------

TEST(Z4RootLanguage, TheGameKindTakesTheSystemLanguageOrEnglish)
{
    struct Row
    {
        char const* m_szName;
        qSLanguage::EType m_eSystem;
        std::vector<qSLanguage::EType> m_veKind;
        qSLanguage::EType m_eExpected;
    };
    // In the second row the system speaks DE but the game kind offers only EN and FR, so the enter
    // has to settle on EN.
    Row const aRows[] = {
        {"no store user: the system's", qSLanguage::FR, {qSLanguage::EN, qSLanguage::FR}, qSLanguage::FR},
        {"the game kind lacks it: English", qSLanguage::DE, {qSLanguage::EN, qSLanguage::FR}, qSLanguage::EN},
    };
    for (Row const& r : aRows)
    {
        // The list of kinds is global, so each row starts from an empty one and the test leaves
        // none behind.
        g_vLocalKinds.Clear();
        qLocal::AddKind(qLocal::SystemKindSymbol, r.m_eSystem);
        qLocal::AddKind("GAM"_qs, qCTBuffer<qSLanguage::EType const>(r.m_veKind.data(),
                                                                     static_cast<unsigned int>(r.m_veKind.size())));
        // Another language current before: the enter changes it.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, r.m_veKind.back() == r.m_eExpected ? r.m_veKind.front()
                                                                                       : r.m_veKind.back());
        {
            qSZ4RootOmitting o;
            o.PushRoot();
            // Checked straight after the push, with no frame run, so the choice has to be made in
            // the enter itself. The language set beforehand was the other of the two, EN in the
            // first row and FR in the second, so a root that does nothing fails both rows.
            EXPECT_EQ(qLocal::GetKindCurrentLanguage("GAM"_qs), r.m_eExpected) << r.m_szName;
        }
    }
    g_vLocalKinds.Clear();
}
