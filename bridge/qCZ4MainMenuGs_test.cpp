// The title menu on small screens of its own: the saves it loads and in which
// order, the continue button's chain with and without a save, the version
// keys, a new game over a save and without one, continue, the logo's language
// variants, the start by "-autolevel=", and the empty variant.
#include "bridge/qCZ4MainMenuGs.h"

#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qZ4Common.h"

#include <memory>
#include <string>
#include <type_traits>

namespace
{
// Every button of the title column, in layout order. The walks expected in the tests below reach
// neither PROGRESSION_BUTTON nor EXIT_BUTTON, so a test that needs the exit button presses it
// through the menu's own pointer.
char const* const c_aszZ4MainMenuTestButtons[] = {"CONTINUE_BUTTON", "NEWGAME_BUTTON", "PROGRESSION_BUTTON",
                                                  "OPTIONS_BUTTON",  "CREDITS_BUTTON", "EXIT_BUTTON"};

// The main screen as the sample lays it out (a column of buttons without
// links of their own), its background, and the difficulty menu it opens; the
// element named a_sDrop left out of the title screens.
std::vector<qSWindowDescTestLevel> Z4MainMenuTestLevels(std::string const& a_sDrop = std::string())
{
    // The first argument is a typed null pointer that is never read; it only lets the compiler
    // deduce which description type to create. The dropped name is captured by value because the
    // builders below carry copies of this lambda out of the function, past the life of the
    // parameter.
    auto const Add = [a_sDrop](auto* a_pDesc, qC2dElementDesc* a_pParent, char const* a_sz) {
        using T = std::remove_pointer_t<decltype(a_pDesc)>;
        // A missing parent gives a missing child, so dropping a container drops everything below
        // it. With "CONTENT_FRAME" dropped, pContent is null, then pZone is null, and none of the
        // six buttons is made.
        return a_pParent && a_sDrop != a_sz ? WindowDescTestAdd<T>(*a_pParent, a_sz) : nullptr;
    };
    // Each entry pairs a level name with the builder that fills it. Only the two title screens go
    // through Add; the credits and difficulty screens add their elements directly, so a_sDrop has
    // no effect on them.
    return {{"BkgMenuUiDesc",
             [Add](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "BkgMenuDesc", "BKG_ROOT");
                 Add((qC2dPictureDesc*)nullptr, &ro.m_oRootElement, "BKG_PICTURE");
             }},
            {"MainMenuUiDesc",
             [Add](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MainMenuDesc", "MAIN_ROOT");
                 qC2dElementDesc* const pMenu = Add((qC2dElementDesc*)nullptr, &ro.m_oRootElement, "MENU_FRAME");
                 // The names ending in ".LOC=" are language variants of the plain element. The
                 // logo has one for English and one for French, but the credits label has only a
                 // French one, so English has to fall back to the plain label; the language test
                 // relies on that gap.
                 for (char const* sz : {"LOGO", "LOGO.LOC=EN", "LOGO.LOC=FR", "CREDITS", "CREDITS.LOC=FR", "CHEATS", "VERSION"})
                     Add((qC2dLabelDesc*)nullptr, pMenu, sz);
                 qC2dElementDesc* const pContent = Add((qC2dElementDesc*)nullptr, pMenu, "CONTENT_FRAME");
                 // The buttons get no neighbour names here, unlike those of the difficulty menu
                 // below. The order in which Up and Down visit them therefore has to come from the
                 // menu itself, and that is what the walks check.
                 qC2dElementDesc* const pZone = Add((qCUINavigableZoneDesc*)nullptr, pContent, "NAVIGABLE_FRAME");
                 for (char const* sz : c_aszZ4MainMenuTestButtons)
                     Add((qCUIGameButtonDesc*)nullptr, pZone, sz);
             }},
            {"CreditsUiDesc",
             [](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "CreditsDesc", "CREDITS_ROOT");
                 qC2dElementDesc* const pMoving = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "MOVING_FRAME");
                 WindowDescTestAdd<qC2dElementDesc>(*pMoving, "LINE_FRAME");
             }},
            {"DifficultyMenuUiDesc",
             [](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "DifficultyMenu", "DIFFICULTY_ROOT");
                 qC2dElementDesc* const pZone =
                     WindowDescTestAdd<qCUINavigableZoneDesc>(ro.m_oRootElement, "NAVIGABLE_FRAME");
                 // A column: easy above medium above hard.
                 qCUIGameButtonDesc* const pEasy = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "EASY_BUTTON");
                 qCUIGameButtonDesc* const pMedium = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "MEDIUM_BUTTON");
                 qCUIGameButtonDesc* const pHard = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "HARD_BUTTON");
                 // Each link works one way, so every adjacent pair is named from both sides. Easy
                 // has no upper neighbour and hard no lower one. The new-game test counts on a
                 // single Down leading from medium to hard.
                 pEasy->m_sDownNeighbourName = "MEDIUM_BUTTON"_qs;
                 pMedium->m_sUpNeighbourName = "EASY_BUTTON"_qs;
                 pMedium->m_sDownNeighbourName = "HARD_BUTTON"_qs;
                 pHard->m_sUpNeighbourName = "MEDIUM_BUTTON"_qs;
                 // A child of the root and not of the zone, and no neighbour name refers to it, so
                 // the three linked buttons do not lead here.
                 WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "BACK_BUTTON");
             }}};
}

// The play state's outside calls: the game engine is not started here.
class qCZ4MainMenuTestPlayCalls : public qIZ4PlayGsCalls
{
public:
    // The calls are installed for exactly the life of this object. The destructor puts null back
    // so that no pointer to a destroyed object stays installed, which also means two of these must
    // not overlap: the first to go would uninstall the other.
    qCZ4MainMenuTestPlayCalls() { qIZ4PlayGsCalls::Install(this); }
    ~qCZ4MainMenuTestPlayCalls() override { qIZ4PlayGsCalls::Install(nullptr); }
    void ZorbInit(char const*) override {}
    bool ZorbLoopStep() override { return true; }
    void ImportKGame() override {}
    void StartGame() override {}
    void PauseGameManager() override {}
    void PauseGameLoop() override {}
    void ResumeGameLoop() override {}
    void StopAndUnloadGame() override {}
    void ActiveVibration(bool) override {}
    void FlushPendingResources() override {}
    void UpdateInputs(qSTime const&) override {}
    void ProcessAsync() override {}
    void SynchronizeCamera(qCZ4PlayGsSync&) override {}
    void SynchronizeSceneGraph(qCZ4PlayGsSync&) override {}
    void CopyFromKR5Structure(qCZ4Profile&) override {}
};

// The game's root as far as the menu needs it (exit question, credits):
// none of its boot runs.
class qCZ4MainMenuTestRoot : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZ4MainMenuTestRoot, qCZ4RootGs, 0x7E57B14Au)

public:
    // The qualified call goes straight to qIGameState and steps over qCZ4RootGs::OnEnter, which
    // keeps the boot out while the state itself is still entered properly. OnExit has to skip the
    // root in the same way, since nothing was set up for it to undo.
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4MainMenuTestRoot);

// Which save files load and save, in order, by file name.
struct qSZ4MainMenuSaveLog
{
    // Connected to the start signals, so an entry means that a load or save began, not that it
    // succeeded. Each entry ends with a semicolon and the tests compare the whole string, so an
    // extra, missing or swapped operation fails them.
    void Load(qCSaveHelper const& a_ro) { m_s += "load " + std::string(a_ro.m_sFileName.m_sz) + ";"; }
    void Save(qCSaveHelper const& a_ro) { m_s += "save " + std::string(a_ro.m_sFileName.m_sz) + ";"; }
    std::string m_s;
};

class qCZ4MainMenuTest : public qCZ4MenuStateTest
{
public:
    explicit qCZ4MainMenuTest(std::string const& a_sDrop = std::string())
        : qCZ4MenuStateTest(Z4MainMenuTestLevels(a_sDrop), {"Texts/Common~GAM.xls"})
    {
        m_oGame.GrabProfile().Initialize(m_oGame);
        // Both save helpers write to the same log, which is what makes the order between the
        // profile and the local settings visible. The destructor takes off these same four
        // connections.
        for (qCSaveHelper* p : {&m_oGame.GrabProfile().GrabSaveHelper(), &m_oGame.GrabLocalSettings().GrabSaveHelper()})
        {
            p->m_oLoadingStartSignal.Add(&m_oSaves, &qSZ4MainMenuSaveLog::Load);
            p->m_oSavingStartSignal.Add(&m_oSaves, &qSZ4MainMenuSaveLog::Save);
        }
        // The language tables are static and outlive a single test, so the kind is added only when
        // an earlier test has not done so already. The loop below takes the same care with each
        // available language.
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        for (qSLanguage::EType e : {qSLanguage::EN, qSLanguage::FR})
        {
            bool bThere = false;
            for (qSLanguage::EType eHeld : qLocal::GetKindAvailableLanguages("GAM"_qs))
                bThere = bThere || eHeld == e;
            if (!bThere)
                qLocal::AddKindAvailableLanguage("GAM"_qs, e);
        }
        // The language test changes this setting, so it is put back to English both here and in
        // the destructor; neither this test nor the next one then depends on the order in which
        // tests run.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        // The two texts of the new-game question, in English.
        std::string const sCooked = qCookedLocalTextPath(c_rCommonLocalText);
        // Without a cooked path there is nowhere to write the texts, and the fixture goes on
        // without them. The new-game question test compares both texts, so it does depend on this
        // block.
        if (!sCooked.empty())
        {
            // The first list holds the keys and the language lists hold the texts at the same
            // positions: "Popup_NewGame" is entry 0 and so is "New game?". An entry added to one
            // list must be added at the same place in the others.
            WriteList(sCooked, {"Popup_NewGame", "Popup_NewGameConfirmMsg"});
            WriteList(sCooked + ".EN", {"New game?", "Your progress will be lost."});
            WriteList(sCooked + ".RAW", {"New game?", "Your progress will be lost."});
            m_oGame.m_rCommonLocalText = c_rCommonLocalText;
            m_oGame.m_rCommonLocalText.Load();
        }
    }
    ~qCZ4MainMenuTest() override
    {
        // The states go first, while the profile, the texts and the log they may still use on
        // their way out are all in place. Everything after this line takes those away.
        m_oGame.GrabStack().PopAll();
        m_oGame.m_rCommonLocalText.Unload();
        for (qCSaveHelper* p : {&m_oGame.GrabProfile().GrabSaveHelper(), &m_oGame.GrabLocalSettings().GrabSaveHelper()})
        {
            // Removal works by building an equal call from the same object and method. It cannot
            // be left out: the game belongs to a base class and is destroyed after m_oSaves, so
            // its signals would be left holding a pointer to a dead log.
            p->m_oLoadingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(&m_oSaves, &qSZ4MainMenuSaveLog::Load));
            p->m_oSavingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(&m_oSaves, &qSZ4MainMenuSaveLog::Save));
        }
        m_oGame.GrabProfile().Terminate();
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
    }
    // A profile file written now: a saved game exists.
    void WriteSavedProfile()
    {
        // The save raises the saving signal and so puts an entry in the log. The log is cleared
        // afterwards so that a test sees only what the menu does; anything logged earlier is lost
        // with it.
        g_oSavesMgr.StartSaving(m_oGame.GrabProfile().GrabSaveHelper(), 0.0f);
        m_oSaves.m_s.clear();
    }
    qCZ4MainMenuGs& Open()
    {
        // The frame after the push gives the menu its first update, in which the tests expect the
        // loading to be done and the menu shown. A test that has to set something before that
        // update must call Push itself.
        qCZ4MainMenuGs& ro = Push<qCZ4MainMenuGs>();
        Frame();
        return ro;
    }
    qCUIGameButton* Button(qCZ4MainMenuGs const& a_ro, char const* a_szId)
    {
        return a_ro.GetWindow() ? a_ro.GetWindow()->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(a_szId))
                                : nullptr;
    }
    static std::string Current(qCZ4MainMenuGs const& a_ro)
    {
        // A menu without a zone, or a zone without a current element, gives a readable placeholder
        // and not a null access. The dropped-element test walks such menus.
        qCUINavigable const* const p = a_ro.m_pZone ? a_ro.m_pZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
    // The identifiers reached by Down from the current button, it first.
    std::string WalkDown(qCZ4MainMenuGs const& a_ro)
    {
        // The walk stops at the first key that leaves the current button unchanged. From
        // NEWGAME_BUTTON without a save, two keys move to options and credits and the third
        // changes nothing. The limit of six keys ends the walk even if the links form a ring.
        std::string s = Current(a_ro);
        for (unsigned int u = 0; u < 6; ++u)
        {
            std::string const sBefore = Current(a_ro);
            Strike(qSInputKey::KEY_Down);
            if (Current(a_ro) == sBefore)
                break;
            s += " " + Current(a_ro);
        }
        return s;
    }
    std::string WalkUp(qCZ4MainMenuGs const& a_ro)
    {
        // Starts wherever the current button is, so the result depends on what ran before. Called
        // right after WalkDown, it begins at the bottom of the chain.
        std::string s = Current(a_ro);
        for (unsigned int u = 0; u < 6; ++u)
        {
            std::string const sBefore = Current(a_ro);
            Strike(qSInputKey::KEY_Up);
            if (Current(a_ro) == sBefore)
                break;
            s += " " + Current(a_ro);
        }
        return s;
    }
    static bool Shown(qCUIWindow const* a_p) { return a_p && a_p->IsVisible(); }
    template <class T>
    T* Top()
    {
        // Null when the top state is of another type. The tests use that both as a check and as
        // the condition for waiting until a message box has gone.
        return dynamic_cast<T*>(m_oGame.GrabStack().GetTop());
    }

    qSZ4MainMenuSaveLog m_oSaves;
    // Members are destroyed after the destructor's body, so these calls are still installed while
    // PopAll takes a play state off the stack.
    qCZ4MainMenuTestPlayCalls m_oPlayCalls;
};

// Gives the tests their suite name and uses the default argument, which leaves every element in
// the layout.
class Z4MainMenu : public qCZ4MainMenuTest
{
};

// The command line of the process for the life of the object.
class qCZ4MainMenuTestLine
{
public:
    explicit qCZ4MainMenuTestLine(std::vector<char const*> a_vszArgs) : m_vszArgs(std::move(a_vszArgs))
    {
        // Built from the member and not from the parameter, which has been moved from by now. The
        // vector is declared before the line, so it is destroyed after it and the arguments stay
        // valid for as long as the line exists.
        m_pLine = std::make_unique<qCCommandLine>(int(m_vszArgs.size()), m_vszArgs.data());
    }
    std::vector<char const*> m_vszArgs;
    std::unique_ptr<qCCommandLine> m_pLine;
};
} // namespace

TEST_F(Z4MainMenu, LoadsTheLocalSettingsThenTheProfileAndContinueTheOtherWayRound)
{
    WriteSavedProfile();
    qCZ4MainMenuGs& ro = Open();
    EXPECT_EQ(m_oSaves.m_s, "load Local Settings;load Profile;");
    EXPECT_TRUE(ro.IsProfileLoaded());
    EXPECT_TRUE(ro.IsEntered());
    // Drops the two loads made on opening, so that the next comparison sees only those of
    // continue, which come in the opposite order.
    m_oSaves.m_s.clear();
    ASSERT_EQ(Current(ro), "CONTINUE_BUTTON");
    Strike(qSInputKey::KEY_Return);
    EXPECT_EQ(m_oSaves.m_s, "load Profile;load Local Settings;");
    EXPECT_FALSE(ro.IsContinueRequested()) << "the load ran at once and called back";
}

TEST_F(Z4MainMenu, TheContinueButtonLeadsTheChainOnlyWithASave)
{
    struct Case
    {
        bool m_bSave;
        char const* m_szDown;
        char const* m_szUp;
    } const aCases[] = {
        {true, "CONTINUE_BUTTON NEWGAME_BUTTON OPTIONS_BUTTON CREDITS_BUTTON",
         "CREDITS_BUTTON OPTIONS_BUTTON NEWGAME_BUTTON CONTINUE_BUTTON"},
        {false, "NEWGAME_BUTTON OPTIONS_BUTTON CREDITS_BUTTON", "CREDITS_BUTTON OPTIONS_BUTTON NEWGAME_BUTTON"},
    };
    // The cases share one folder, so the order matters: the first leaves a profile file behind and
    // the second has to delete it before opening its menu.
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_bSave ? "with a save" : "without a save");
        if (c.m_bSave)
            WriteSavedProfile();
        else
            std::filesystem::remove(m_oFolder / "_Save/Profile.ob");
        qCZ4MainMenuGs& ro = Open();
        qCUIGameButton* const pContinue = Button(ro, "CONTINUE_BUTTON");
        ASSERT_NE(pContinue, nullptr);
        EXPECT_EQ(ro.IsContinueEnabled(), c.m_bSave);
        EXPECT_EQ(pContinue->GetState() == qSUIGameButtonState::Disabled, !c.m_bSave);
        EXPECT_EQ(WalkDown(ro), c.m_szDown);
        // Begins at CREDITS_BUTTON, where WalkDown has just stopped, so the expected string is the
        // downward chain read backwards. The two walks must stay in this order.
        EXPECT_EQ(WalkUp(ro), c.m_szUp);
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4MainMenu, ASaveMadeMeanwhileEnablesContinueWhenTheMenuIsBack)
{
    qCZ4MainMenuGs& ro = Open();
    ASSERT_FALSE(ro.IsContinueEnabled());
    ASSERT_EQ(Current(ro), "NEWGAME_BUTTON");
    // The options menu over it; a save made meanwhile; the menu back.
    Strike(qSInputKey::KEY_Down);
    ASSERT_EQ(Current(ro), "OPTIONS_BUTTON");
    Strike(qSInputKey::KEY_Return);
    Frame();
    ASSERT_NE(Top<qCZ4GameOptionsMenuGs>(), nullptr);
    // Saved while the options menu covers the title menu. The test runs no frame between the pop
    // and the checks, so regaining the focus must be enough to enable the button and to move the
    // current one from options to continue.
    WriteSavedProfile();
    m_oGame.GrabStack().Pop();
    EXPECT_TRUE(ro.IsContinueEnabled());
    EXPECT_EQ(Current(ro), "CONTINUE_BUTTON");
    EXPECT_EQ(WalkDown(ro), "CONTINUE_BUTTON NEWGAME_BUTTON OPTIONS_BUTTON CREDITS_BUTTON");
}

TEST_F(Z4MainMenu, DAndVOrThePadPairShowTheVersion)
{
    struct Case
    {
        // The keys held during a single frame. The last two cases show that one key of a pair is
        // not enough, and that one key from each pair does not add up to a pair.
        std::vector<uint32_t> m_vuHeld;
        bool m_bShown;
    } const aCases[] = {
        {{qSInputKey::KEY_D, qSInputKey::KEY_V}, true},
        {{qSInputKey::KEY_PadButton0 + 2, qSInputKey::KEY_PadButton0 + 4}, true},
        {{qSInputKey::KEY_D}, false},
        {{qSInputKey::KEY_V, qSInputKey::KEY_PadButton0 + 2}, false},
    };
    for (Case const& c : aCases)
    {
        qCZ4MainMenuGs& ro = Open();
        qCUIWindow* const pVersion = ro.GetWindow()->FindChildByIdentifierRec("VERSION"_qs);
        ASSERT_NE(pVersion, nullptr);
        // Hidden first, so that a visible label afterwards can only come from the keys. They are
        // held for one frame; the four that follow hold none and give a fade one second to finish.
        pVersion->HideRightNow();
        Frame(c.m_vuHeld);
        Frames(4, 0.25f);
        std::string const sCase = std::to_string(c.m_vuHeld[0]);
        EXPECT_EQ(pVersion->IsVisible(), c.m_bShown) << sCase;
        EXPECT_EQ(std::string(pVersion->m_sTitle.m_sz), c.m_bShown ? "0.40" : "") << sCase;
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4MainMenu, ANewGameWithoutASavePlaysAtOnceWithTheChosenDifficulty)
{
    // Stored as 0 so that the 2 expected at the end, the value of Hard, proves that the choice was
    // written. The difficulty menu still starts on medium, not on this stored value, so one Down
    // reaches hard.
    m_oGame.GrabLocalSettings().m_uDifficulty = 0;
    qCZ4MainMenuGs& ro = Open();
    ASSERT_EQ(Current(ro), "NEWGAME_BUTTON");
    m_oSaves.m_s.clear();
    Strike(qSInputKey::KEY_Return);
    ASSERT_NE(Top<qCZ4DifficultyMenuGs>(), nullptr);
    EXPECT_TRUE(ro.IsNewGameSelection());
    // Medium is current in the main menu's mode: Down to hard.
    Strike(qSInputKey::KEY_Down);
    Strike(qSInputKey::KEY_Return);
    Frame();
    qCZ4PlayGs* const pPlay = Top<qCZ4PlayGs>();
    ASSERT_NE(pPlay, nullptr);
    EXPECT_TRUE(pPlay->IsNewGame());
    EXPECT_EQ(pPlay->GetParentState(), &ro);
    EXPECT_EQ(ro.GetDifficulty(), qSZ4GameDifficulty::Hard);
    EXPECT_EQ(m_oGame.GetLocalSettings().m_uDifficulty, 2u);
    EXPECT_FALSE(ro.IsNewGameSelection());
    // Marked changed though nothing was played: play's first frame saves it.
    EXPECT_EQ(m_oSaves.m_s, "save Local Settings;save Profile;");
    EXPECT_FALSE(ro.m_oBkgHolder.IsVisible()) << "the background stays hidden under play";
}

TEST_F(Z4MainMenu, ANewGameOverASaveAsksFirst)
{
    struct Case
    {
        bool m_bYes;
    } const aCases[] = {{false}, {true}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_bYes ? "yes" : "no");
        WriteSavedProfile();
        // Both answers are checked through this value: after yes the volume must be back at its
        // default, and after no it must still be 0.3.
        m_oGame.GrabLocalSettings().m_fSfxVolume = 0.3f;
        qCZ4MainMenuGs& ro = Open();
        // Progress not saved yet, which a new game drops.
        m_oGame.GrabProfile().m_uHelmets = 7;
        // Set after Open, which loads the profile, so the load cannot replace these changes. After
        // no, both the 7 helmets and the dirty mark must still be there; after yes the count must
        // be 0.
        m_oGame.GrabProfile().m_bModulesDirty = true;
        ASSERT_EQ(Current(ro), "CONTINUE_BUTTON");
        Strike(qSInputKey::KEY_Down);
        Strike(qSInputKey::KEY_Return);
        ASSERT_NE(Top<qCZ4DifficultyMenuGs>(), nullptr);
        // Accepts medium, the current button, which is why the stored difficulty is expected to be
        // 1. The frames that follow let the difficulty menu leave, because the question waits for
        // that before it is pushed.
        Strike(qSInputKey::KEY_Return);
        Frames(4, 0.25f);
        // The question stays up over the menu, the difficulty menu gone.
        qCModalSystemMessageGs* const pBox = Top<qCModalSystemMessageGs>();
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->GetParentState(), &ro);
        EXPECT_EQ(pBox->GetType(), qCModalSystemMessageGs::OkCancel);
        EXPECT_EQ(std::string(pBox->GetTitle().m_sz), "New game?");
        EXPECT_EQ(std::string(pBox->GetMessage().m_sz), "Your progress will be lost.");
        EXPECT_EQ(m_oGame.GetLocalSettings().m_uDifficulty, 1u) << "medium chosen and stored";
        if (c.m_bYes)
            pBox->Ok();
        else
            pBox->Cancel();
        // The box may need several frames to close. The limit of 20 turns a box that never leaves
        // into a failed check below and not an endless loop.
        for (unsigned int u = 0; u < 20 && Top<qCModalSystemMessageGs>(); ++u)
            Frame();
        Frame();
        EXPECT_FALSE(ro.IsNewGameSelection());
        qCZ4PlayGs* const pPlay = Top<qCZ4PlayGs>();
        if (c.m_bYes)
        {
            ASSERT_NE(pPlay, nullptr);
            EXPECT_TRUE(pPlay->IsNewGame());
            EXPECT_EQ(m_oGame.GrabProfile().m_uHelmets, 0u) << "the profile reset";
            EXPECT_FLOAT_EQ(m_oGame.GetLocalSettings().m_fSfxVolume, qCZ4LocalSettings::c_fDefaultSfxVolume)
                << "the options reset";
            EXPECT_EQ(m_oGame.GetLocalSettings().m_uDifficulty, 1u) << "no reset changes the difficulty";
        }
        else
        {
            EXPECT_EQ(pPlay, nullptr);
            EXPECT_EQ(m_oGame.GrabStack().GetTop(), &ro);
            EXPECT_EQ(m_oGame.GrabProfile().m_uHelmets, 7u) << "the profile kept";
            EXPECT_TRUE(m_oGame.GrabProfile().IsDirty());
            EXPECT_FLOAT_EQ(m_oGame.GetLocalSettings().m_fSfxVolume, 0.3f);
        }
        // Empties the stack so that the second case pushes its menu onto nothing, as the first one
        // did.
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4MainMenu, ContinuePlaysTheSavedGame)
{
    WriteSavedProfile();
    qCZ4MainMenuGs& ro = Open();
    ASSERT_TRUE(ro.m_oBkgHolder.IsVisible());
    Strike(qSInputKey::KEY_Return);
    qCZ4PlayGs* const pPlay = Top<qCZ4PlayGs>();
    ASSERT_NE(pPlay, nullptr);
    EXPECT_FALSE(pPlay->IsNewGame());
    EXPECT_FALSE(ro.IsContinueRequested());
    EXPECT_FALSE(ro.m_oBkgHolder.IsVisible());
    EXPECT_FALSE(ro.m_oMainHolder.IsVisible());
    // Back from play the menu shows again.
    m_oGame.GrabStack().Pop();
    Frame();
    EXPECT_TRUE(ro.m_oBkgHolder.IsVisible());
    EXPECT_TRUE(ro.m_oMainHolder.IsVisible());
}

TEST_F(Z4MainMenu, TheLogoAndCreditsShowTheCurrentLanguagesVariant)
{
    struct Case
    {
        qSLanguage::EType m_eLanguage;
        // The expected visibility of each variant. For French both elements show their own variant
        // and hide the plain one. For English the logo shows its variant, while the credits keep
        // the plain label because the layout has no English one.
        bool m_bPlain, m_bEn, m_bFr, m_bCreditsPlain, m_bCreditsFr;
    } const aCases[] = {
        {qSLanguage::FR, false, false, true, false, true},
        {qSLanguage::EN, false, true, false, true, false},
    };
    for (Case const& c : aCases)
    {
        // Changed before the menu opens, so the variants are chosen for this language from the
        // start.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, c.m_eLanguage);
        qCZ4MainMenuGs& ro = Open();
        Frames(4, 0.25f);
        qCUIWindow* const pWindow = ro.GetWindow();
        ASSERT_NE(pWindow, nullptr);
        std::string const sCase = std::to_string(c.m_eLanguage);
        EXPECT_EQ(Shown(pWindow->FindChildByIdentifierRec("LOGO"_qs)), c.m_bPlain) << sCase;
        EXPECT_EQ(Shown(pWindow->FindChildByIdentifierRec("LOGO.LOC=EN"_qs)), c.m_bEn) << sCase;
        EXPECT_EQ(Shown(pWindow->FindChildByIdentifierRec("LOGO.LOC=FR"_qs)), c.m_bFr) << sCase;
        EXPECT_EQ(Shown(pWindow->FindChildByIdentifierRec("CREDITS"_qs)), c.m_bCreditsPlain) << sCase;
        EXPECT_EQ(Shown(pWindow->FindChildByIdentifierRec("CREDITS.LOC=FR"_qs)), c.m_bCreditsFr) << sCase;
        EXPECT_FALSE(Shown(pWindow->FindChildByIdentifierRec("CHEATS"_qs))) << sCase;
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4MainMenu, AutoLevelPlaysFromTheEnterAndPressesContinueOnceBack)
{
    WriteSavedProfile();
    qCZ4MainMenuTestLine const oLine({"Zorb", "-autolevel=0"});
    // Push and not Open, because the mark must be set before the first frame: that first update is
    // what already pushes play.
    qCZ4MainMenuGs& ro = Push<qCZ4MainMenuGs>();
    ro.SetStartPlayAtOnce(true);
    Frame();
    qCZ4PlayGs* pPlay = Top<qCZ4PlayGs>();
    ASSERT_NE(pPlay, nullptr) << "play pushed at the first update";
    EXPECT_FALSE(pPlay->IsNewGame());
    EXPECT_TRUE(ro.GetStartPlayAtOnce()) << "kept for the menu's return";
    m_oSaves.m_s.clear();
    // Back from play: continue is pressed by itself, once.
    m_oGame.GrabStack().Pop();
    // The first return to the menu uses the mark up. Its loads come in the same order as when the
    // player presses continue, the profile and then the local settings.
    Frame();
    Frame();
    pPlay = Top<qCZ4PlayGs>();
    ASSERT_NE(pPlay, nullptr);
    EXPECT_FALSE(pPlay->IsNewGame());
    EXPECT_FALSE(ro.GetStartPlayAtOnce());
    EXPECT_EQ(m_oSaves.m_s, "load Profile;load Local Settings;");
    m_oGame.GrabStack().Pop();
    // Several frames, so that a continue pressed again by itself would have time to push play and
    // change the top state.
    for (unsigned int u = 0; u < 4; ++u)
        Frame();
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &ro) << "the second return waits for the player";
}

TEST_F(Z4MainMenu, TheBackgroundHidesWheneverPlayIsOnTheStack)
{
    qCZ4MainMenuGs& ro = Open();
    ASSERT_TRUE(ro.m_oBkgHolder.IsVisible());
    // A play state pushed by someone else, then a menu over it: still hidden.
    qCZ4PlayGs& roPlay = Push<qCZ4PlayGs>();
    Frame();
    EXPECT_FALSE(ro.m_oBkgHolder.IsVisible());
    // Made visible by hand so that the next check cannot pass on the earlier hiding. By then the
    // options menu is on top and play lies below it, so the menu has to look through the whole
    // stack and not only at its top.
    ro.m_oBkgHolder.SetVisibleRightNow(true);
    roPlay.PushChildState(*qCTRegisterClass<qCZ4GameOptionsMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4GameOptionsMenuGs>());
    Frame();
    EXPECT_FALSE(ro.m_oBkgHolder.IsVisible());
}

TEST_F(Z4MainMenu, TheEmptyVariantIsAPlainStateThatChangesNothing)
{
    // Looked up by the number given in the class declaration, since no code here names the class
    // as a type. The lookup may find nothing, hence the check before it is used.
    qCMetaClass const* const pClass =
        dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(268666276));
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetName().m_sz, "qCZ4MainMenuGamesComGs");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qIGameState>::ms_pMetaClass);
    EXPECT_FALSE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));

    WriteSavedProfile();
    qCZ4MainMenuGs& ro = Open();
    Frames(4, 0.25f);
    // Joins everything the variant could disturb into one string: the save log, the current
    // button, the visibility of both screens, the flags, the stack's depth and any pending child.
    // One comparison then covers them all, and a failure prints both states.
    auto const Snapshot = [&] {
        return m_oSaves.m_s + " current " + Current(ro) + " main " + std::to_string(ro.m_oMainHolder.IsVisible()) +
               " bkg " + std::to_string(ro.m_oBkgHolder.IsVisible()) + " continue " +
               std::to_string(ro.IsContinueEnabled()) + " selection " + std::to_string(ro.IsNewGameSelection()) +
               " states " + std::to_string(m_oGame.GrabStack().GetCount()) + " pending " +
               std::to_string(ro.m_pPendingChild != nullptr);
    };
    std::string const sBefore = Snapshot();
    qIGameState* const pVariant = pClass->CreateObjectPtrT<qIGameState>();
    ASSERT_NE(pVariant, nullptr);
    m_oGame.GrabStack().Push(*pVariant);
    for (unsigned int u = 0; u < 3; ++u)
        Frame();
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), pVariant) << "it never leaves by itself";
    m_oGame.GrabStack().Pop();
    // Gives fades and delayed work a second to settle, as was done before the first snapshot, so
    // that the two are taken under the same conditions.
    Frames(4, 0.25f);
    EXPECT_EQ(Snapshot(), sBefore);
}

TEST_F(Z4MainMenu, TheExitButtonAsksTheRootAndYesEndsTheRun)
{
    struct Case
    {
        bool m_bYes;
        // How many states must remain. After no, the root and the menu are left, so 2; after yes
        // the run ends and the stack is empty, so 0.
        unsigned int m_uLeft;
    } const aCases[] = {{false, 2}, {true, 0}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_bYes ? "yes" : "no");
        Push<qCZ4MainMenuTestRoot>();
        qCZ4MainMenuGs& ro = Open();
        ASSERT_NE(ro.m_pExitButton, nullptr);
        ro.m_pExitButton->ManualPress();
        qCModalSystemMessageGs* const pBox = Top<qCModalSystemMessageGs>();
        ASSERT_NE(pBox, nullptr) << "pushed at once";
        // The question comes from the root but is pushed as a child of the menu, not of the root.
        EXPECT_EQ(pBox->GetParentState(), &ro);
        EXPECT_EQ(pBox->GetType(), qCModalSystemMessageGs::OkCancel);
        if (c.m_bYes)
            pBox->Ok();
        else
            pBox->Cancel();
        // Starts from three states, the root, the menu and the box, and waits until the expected
        // number is left. The extra frame after the loop shows that the count stays there.
        for (unsigned int u = 0; u < 20 && m_oGame.GrabStack().GetCount() > c.m_uLeft; ++u)
            Frame();
        Frame();
        EXPECT_EQ(m_oGame.GrabStack().GetCount(), c.m_uLeft);
        m_oGame.GrabStack().PopAll();
    }
}

// Without the settings level no settings object holds credits: the page
// still opens, shows no line, fades out and leaves.
TEST_F(Z4MainMenu, CreditsWithoutTheSettingsLevelOpenEmptyAndLeave)
{
    qCZ4MainMenuTestRoot& roRoot = Push<qCZ4MainMenuTestRoot>();
    ASSERT_FALSE(roRoot.HasGameCredits());
    qCZ4MainMenuGs& ro = Open();
    ASSERT_NE(ro.m_pCreditsButton, nullptr);
    ro.m_pCreditsButton->ManualPress();
    Frame();
    qCGameCreditsGs* const pCredits = Top<qCGameCreditsGs>();
    ASSERT_NE(pCredits, nullptr);
    ASSERT_NE(pCredits->GetPage(), nullptr);
    ASSERT_NE(pCredits->GetMovingFrame(), nullptr);
    qCUIWindow const* const pLines = pCredits->GetPage()->FindChildByIdentifierRec("LINE_FRAME"_qs);
    ASSERT_NE(pLines, nullptr);
    EXPECT_EQ(pLines->GetFirstChild(), nullptr) << "no line";
    bool bLeft = false;
    // At most 400 frames of 0.1 seconds, so 40 seconds of game time for the empty page to fade out
    // and hand the top back to the menu. The limit keeps a page that stays open from hanging the
    // test.
    for (unsigned int u = 0; u < 400 && !bLeft; ++u)
    {
        Frame({}, 0.1f);
        bLeft = m_oGame.GrabStack().GetTop() == &ro;
    }
    EXPECT_TRUE(bLeft) << "the credits never left";
}

TEST_F(Z4MainMenu, TheRootMakesATitleMenuMarkedToPlayAtOnceOnlyWhenAsked)
{
    qCZ4MainMenuTestRoot& roRoot = Push<qCZ4MainMenuTestRoot>();
    EXPECT_EQ(roRoot.GetMainMenuClass(), qCTRegisterClass<qCZ4MainMenuGs>::MetaClass());
    for (bool bStart : {true, false})
    {
        qIGameState* const p = roRoot.CreateMainMenu(bStart);
        qCZ4MainMenuGs* const pMenu = dynamic_cast<qCZ4MainMenuGs*>(p);
        ASSERT_NE(pMenu, nullptr);
        EXPECT_EQ(pMenu->GetStartPlayAtOnce(), bStart);
        // This menu was never pushed, so no stack will dispose of it and the test destroys it
        // through its own metaclass.
        p->GetMetaClass()->DestroyObject(p);
    }
}

// The title screens written without one element each: the menu opens, moves,
// goes back to the root and closes without a crash, with only that part off.
TEST(Z4MainMenuScreen, AScreenWithoutOneIdentifierOpensMovesAndClosesWithThatPartOff)
{
    // Each screen needs a fixture built with its own dropped name, which TEST_F cannot pass. The
    // test therefore makes the fixture itself, and the empty TestBody is there only because the
    // class could not be instantiated without one.
    struct qSZ4MainMenuScreenKit : qCZ4MainMenuTest
    {
        explicit qSZ4MainMenuScreenKit(std::string const& a_s) : qCZ4MainMenuTest(a_s) {}
        void TestBody() override {}
    };
    char const* const aszDrops[] = {"",          "BKG_PICTURE",    "MENU_FRAME",      "LOGO",
                                    "CREDITS",   "VERSION",        "CONTENT_FRAME",   "NAVIGABLE_FRAME",
                                    "CONTINUE_BUTTON", "NEWGAME_BUTTON", "PROGRESSION_BUTTON", "OPTIONS_BUTTON",
                                    "CREDITS_BUTTON",  "EXIT_BUTTON"};
    for (char const* szDrop : aszDrops)
    {
        SCOPED_TRACE(szDrop);
        std::string const sDrop = szDrop;
        // A new kit for each name. It is destroyed at the end of the loop's body, before the next
        // one is built, so the installed play calls and the signal connections of two kits never
        // overlap.
        auto pKit = std::make_unique<qSZ4MainMenuScreenKit>(sDrop);
        qCZ4MainMenuGs& ro = pKit->Open();
        ASSERT_NE(ro.GetWindow(), nullptr);
        bool const bFrame = sDrop != "MENU_FRAME";
        // The zone sits inside the content frame, which sits inside the menu frame, so losing any
        // of the three loses the zone. Without the zone all six button pointers must be null,
        // whichever name was dropped.
        bool const bZone = bFrame && sDrop != "CONTENT_FRAME" && sDrop != "NAVIGABLE_FRAME";
        EXPECT_EQ(ro.m_pMenuFrame != nullptr, bFrame);
        EXPECT_EQ(ro.m_pZone != nullptr, bZone);
        struct
        {
            char const* m_sz;
            qCUIGameButton* m_p;
        } const aButtons[] = {{"CONTINUE_BUTTON", ro.m_pContinueButton}, {"NEWGAME_BUTTON", ro.m_pNewGameButton},
                              {"PROGRESSION_BUTTON", ro.m_pProgressionButton}, {"OPTIONS_BUTTON", ro.m_pOptionsButton},
                              {"CREDITS_BUTTON", ro.m_pCreditsButton}, {"EXIT_BUTTON", ro.m_pExitButton}};
        for (auto const& b : aButtons)
            EXPECT_EQ(b.m_p != nullptr, bZone && sDrop != b.m_sz) << b.m_sz;
        // Never onto the missing button; without a save the chain starts at
        // new game while its four buttons are there (otherwise the zone's own
        // links, none in this layout, hold the current one).
        std::string const sWalk = " " + pKit->WalkDown(ro) + " ";
        // The spaces on both sides make it match whole names only. Dropping "CREDITS" searches for
        // " CREDITS ", which is not found in " CREDITS_BUTTON ", so the button of a similar name
        // does not fail the check.
        EXPECT_EQ(sWalk.find(" " + sDrop + " "), std::string::npos) << sWalk;
        // The chain needs continue, new game, options and credits all present, even though
        // continue is disabled without a save. Dropping the progression or exit button leaves it
        // whole, and the full walk is still expected.
        bool const bChain = bZone && sDrop != "CONTINUE_BUTTON" && sDrop != "NEWGAME_BUTTON" &&
                            sDrop != "OPTIONS_BUTTON" && sDrop != "CREDITS_BUTTON";
        if (bChain)
        {
            EXPECT_EQ(sWalk, " NEWGAME_BUTTON OPTIONS_BUTTON CREDITS_BUTTON ");
        }
        pKit->WalkUp(ro);
        pKit->m_oGame.GrabStack().PopAll();
        // One more frame on the emptied stack, to show that closing left nothing behind that a
        // later update would trip over or push again.
        pKit->Frame();
        EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u);
    }
}
