// The pause menu over a stand-in play state: what closes it, fast travel
// offered or left out of the navigation, saving, the exit question, and
// screens that each lack one identifier.
#include "bridge/qCZ4PauseMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKey.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4DifficultyMenuGs.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
// A play state that only stands on the stack.
class qCZ4PauseTestPlayGs : public qCZ4PlayGs
{
    // Deriving from the real play state lets FindTopMostOfKind find this one, which the exit
    // question depends on.
    qDECLARE_CLASS(qCZ4PauseTestPlayGs, qCZ4PlayGs, 0x7E57F157u)

public:
    // Calls qIGameState directly and so passes over qCZ4PlayGs: the state takes its place on the
    // stack without the work of the real one. The empty overrides below do the same for child
    // changes and updates.
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void OnChildPushing(qSTime const&) override {}
    void OnChildPoped(qSTime const&) override {}
    void PreUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4PauseTestPlayGs);

// Stands for the main menu below play, and for a child menu over the pause menu.
class qCZ4PauseTestStateGs : public qIGameState
{
    // One class plays both parts, so tests tell them apart by the height of the stack.
    qDECLARE_CLASS(qCZ4PauseTestStateGs, qIGameState, 0x7E57F158u)
};
qIMPLEMENT_CLASS(qCZ4PauseTestStateGs);

// The pause screen: a column resume, options, fast travel, progression,
// then the other buttons; a_sDrop names one identifier left out.
std::vector<qSWindowDescTestLevel> Z4PauseLevels(std::string const& a_sDrop)
{
    // A left-out widget is still built, under the name LEFT_OUT, so the layout stays the same and
    // just the lookup by identifier fails. The string is captured by value because the level
    // builder runs after this function has returned.
    auto const Named = [a_sDrop](char const* a_sz) { return a_sDrop == a_sz ? "LEFT_OUT" : a_sz; };
    return {{"BkgMenuUiDesc", [](qCGameLevel& l) { WindowDescTestAddGo(l, "BkgMenu", "BKG_ROOT"); }},
            {"PauseMenuUiDesc",
             [Named](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "PauseMenu", "PAUSE_ROOT");
                 qC2dElementDesc* const pFrame = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named("PAUSE_FRAME"));
                 qC2dElementDesc* const pZone = WindowDescTestAdd<qCUINavigableZoneDesc>(*pFrame, Named("NAVIGABLE_FRAME"));
                 // This is the order on the screen, not that of EButton: fast travel stands
                 // between options and progression, the place where the menu has to close the gap.
                 char const* const aszColumn[] = {"RESUME_BUTTON", "OPTIONS_BUTTON", "FAST_TRAVEL_BUTTON", "PROGRESSION_BUTTON",
                                                  "SKILLS_BUTTON", "SAVE_BUTTON",    "RESTART_BUTTON",     "SHOP_BUTTON",
                                                  "DIFFICULTY_BUTTON", "SKIN_BUTTON", "EXIT_BUTTON"};
                 unsigned int const uCount = sizeof aszColumn / sizeof aszColumn[0];
                 for (unsigned int u = 0; u < uCount; ++u)
                 {
                     qCUIGameButtonDesc* const p = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, Named(aszColumn[u]));
                     // Neighbour names are not passed through Named, so the buttons beside a
                     // left-out one still point to its usual name. For u = 2, fast travel, up is
                     // options and down is progression; the first button gets no upper and the
                     // last no lower neighbour.
                     if (u > 0)
                         p->m_sUpNeighbourName = qCTStr<char>(aszColumn[u - 1]);
                     if (u + 1 < uCount)
                         p->m_sDownNeighbourName = qCTStr<char>(aszColumn[u + 1]);
                 }
             }}};
}

// Serves as a gtest fixture and as an object made by hand. The empty TestBody makes the class
// concrete, so the last test can build one for each screen.
class qCZ4PauseKit : public qCZ4MenuStateTest
{
public:
    explicit qCZ4PauseKit(std::string const& a_sDrop = "") : qCZ4MenuStateTest(Z4PauseLevels(a_sDrop))
    {
        m_oGame.GrabProfile().Initialize(m_oGame);
        // Two states lie under the menu, which fixes the counts used below: 2 with the menu
        // closed, 3 with it open, 4 with a child or the question above it.
        Push<qCZ4PauseTestStateGs>();
        Push<qCZ4PauseTestPlayGs>();
    }
    ~qCZ4PauseKit() override
    {
        // The states leave first, while the profile and the scene they use are still there; the
        // stages are freed next, and the profile is terminated last.
        m_oGame.GrabStack().PopAll();
        SetSpawnPoint(false);
        m_oGame.GrabProfile().Terminate();
    }
    void TestBody() override {}

    // One discovered, unlocked spawn point in Venice, or none.
    void SetSpawnPoint(bool a_bAvailable)
    {
        qCZ4Profile& ro = m_oGame.GrabProfile();
        // Old stages are destroyed one by one before the list is cleared, so a second call
        // replaces the spawn point instead of adding another.
        for (qCZ4GameStage* p : ro.m_vpGameStages)
            qISerializer::_DestroyObject(p);
        ro.m_vpGameStages.Clear();
        if (!a_bAvailable)
            return;
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        pStage->m_sName = "Niv_Venice";
        qCZ4ModuleSpawnpoint* const pDock = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
        pDock->m_sShortName = "Dock";
        pDock->m_bState = pDock->m_bIsUnlock = true;
        pStage->m_vpSpawnPoints.AddParam(pDock);
        ro.m_vpGameStages.AddParam(pStage);
    }
    qCZ4PauseMenuGs& Open()
    {
        // The frame after the push gives the menu one update before the test acts on it.
        qCZ4PauseMenuGs& ro = Push<qCZ4PauseMenuGs>();
        Frame();
        return ro;
    }
    static std::string Current(qCZ4PauseMenuGs const& a_ro)
    {
        qCUINavigable const* const p = a_ro.m_pZone ? a_ro.m_pZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
    template <class T>
    T* Top()
    {
        // Gives null if the top state is of another class, so it checks the kind as well as
        // casting.
        return dynamic_cast<T*>(m_oGame.GrabStack().GetTop());
    }
    unsigned int Count() { return m_oGame.GrabStack().GetCount(); }
};

class Z4PauseMenu : public qCZ4PauseKit
{
};
} // namespace

TEST_F(Z4PauseMenu, EachCloseKeyPopsItAndUnpausesTheScene)
{
    // The first two keys belong to the menu's own resume action and the third to the game's cancel
    // action, so both conditions in PreUpdate are used. The passes share one fixture, which also
    // shows that the menu can be opened again.
    struct Case
    {
        char const* m_szKey;
        uint32_t m_uKey;
    } const aCases[] = {{"Escape", qSInputKey::KEY_Esc},
                        {"pad Start", qSInputKey::KEY_PadButton0 + 9},
                        {"pad cancel", qSInputKey::KEY_PadButton0 + 1}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szKey);
        Open();
        ASSERT_NE(Top<qCZ4PauseMenuGs>(), nullptr);
        EXPECT_TRUE(m_oScene.IsPaused());
        Strike(c.m_uKey);
        Frame();
        EXPECT_EQ(Count(), 2u);
        EXPECT_NE(Top<qCZ4PauseTestPlayGs>(), nullptr);
        EXPECT_FALSE(m_oScene.IsPaused());
    }
}

TEST_F(Z4PauseMenu, EscapeWithAChildOpenLeavesItOpen)
{
    qCZ4PauseMenuGs& ro = Open();
    Push<qCZ4PauseTestStateGs>();
    Frame();
    Strike(qSInputKey::KEY_Esc);
    Frame();
    EXPECT_EQ(Count(), 4u);
    EXPECT_TRUE(m_oScene.IsPaused());
    // Its screen is hidden while the child has the focus, and back when it goes.
    EXPECT_FALSE(ro.GetWindow()->IsVisible());
    m_oGame.GrabStack().Pop();
    Frame();
    EXPECT_TRUE(ro.GetWindow()->IsVisible());
}

// Without a spawn point to travel to, the fast-travel button is disabled and
// down from options goes straight to progression, and back up.
TEST_F(Z4PauseMenu, FastTravelIsSkippedWithoutASpawnPoint)
{
    // Each pass walks from resume down to options, down again, and back up. Without a spawn point
    // the second step checks the changed link from options and the third the one from progression.
    for (bool bAvailable : {true, false})
    {
        SCOPED_TRACE(bAvailable ? "available" : "none");
        SetSpawnPoint(bAvailable);
        qCZ4PauseMenuGs& ro = Open();
        ASSERT_NE(ro.m_pZone, nullptr);
        EXPECT_EQ(Current(ro), "RESUME_BUTTON");
        Strike(qSInputKey::KEY_Down);
        EXPECT_EQ(Current(ro), "OPTIONS_BUTTON");
        Strike(qSInputKey::KEY_Down);
        EXPECT_EQ(Current(ro), bAvailable ? "FAST_TRAVEL_BUTTON" : "PROGRESSION_BUTTON");
        Strike(qSInputKey::KEY_Up);
        EXPECT_EQ(Current(ro), "OPTIONS_BUTTON");
        // Searched in the window, because the menu's own slot for this button is null in the
        // second pass.
        qCUIGameButton* const pFastTravel =
            ro.GetWindow()->FindChildByIdentifierRecT<qCUIGameButton>("FAST_TRAVEL_BUTTON"_qs);
        ASSERT_NE(pFastTravel, nullptr);
        EXPECT_EQ(pFastTravel->GetState() == qSUIGameButtonState::Disabled, !bAvailable);
        EXPECT_EQ(ro.m_pZone->HasRegisterNavigable(*pFastTravel), bAvailable);
        m_oGame.GrabStack().Pop();
        Frame();
    }
}

TEST_F(Z4PauseMenu, SaveClosesAtOnceAndSavesTheProfileAloneASecondLater)
{
    // Counts starts and finished writes for one save helper. The second counter watches the local
    // settings and has to stay at zero, which shows that the profile is saved alone.
    struct qSSaveCount
    {
        void OnStart(qCSaveHelper const&) { ++m_uStarts; }
        void OnDone(bool) { ++m_uWrites; }
        unsigned int m_uStarts = 0, m_uWrites = 0;
    } oProfile, oLocal;
    qCSaveHelper& roProfile = m_oGame.GrabProfile().GrabSaveHelper();
    qCSaveHelper& roLocal = m_oGame.GrabLocalSettings().GrabSaveHelper();
    roProfile.m_oSavingStartSignal.Add(&oProfile, &qSSaveCount::OnStart);
    roProfile.m_oSavingCompletedSignal.Add(&oProfile, &qSSaveCount::OnDone);
    roLocal.m_oSavingStartSignal.Add(&oLocal, &qSSaveCount::OnStart);
    roLocal.m_oSavingCompletedSignal.Add(&oLocal, &qSSaveCount::OnDone);

    qCZ4PauseMenuGs& ro = Open();
    ASSERT_NE(ro.m_apButtons[qCZ4PauseMenuGs::Save], nullptr);
    ro.m_apButtons[qCZ4PauseMenuGs::Save]->ManualPress();
    Frame();
    EXPECT_EQ(Count(), 2u) << "closed at once";
    EXPECT_EQ(oProfile.m_uStarts, 1u);
    EXPECT_EQ(oLocal.m_uStarts, 0u);
    // The saves manager's own frames: still waiting at 0.75 s, written past 1 s.
    qSTime t;
    // Three steps of 0.25 s bring the manager's time to 0.75 s, short of the wait.
    for (unsigned int u = 0; u < 3; ++u)
    {
        t.Increment(0.25f);
        g_oSavesMgr.Update(t);
    }
    EXPECT_TRUE(g_oSavesMgr.IsDelayPending());
    EXPECT_EQ(oProfile.m_uWrites, 0u);
    // Forty more steps reach 10.75 s, far beyond the wait, so a count of exactly one also shows
    // that the write is not repeated.
    for (unsigned int u = 0; u < 40; ++u)
    {
        t.Increment(0.25f);
        g_oSavesMgr.Update(t);
    }
    EXPECT_FALSE(g_oSavesMgr.IsDelayPending());
    EXPECT_EQ(oProfile.m_uWrites, 1u);
    EXPECT_EQ(oLocal.m_uWrites, 0u);
    // The signals belong to the game's helpers, while the counters live on this stack frame. A
    // handler left connected would point to a dead object at the next save.
    roProfile.m_oSavingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(&oProfile, &qSSaveCount::OnStart));
    roProfile.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(&oProfile, &qSSaveCount::OnDone));
    roLocal.m_oSavingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(&oLocal, &qSSaveCount::OnStart));
    roLocal.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(&oLocal, &qSSaveCount::OnDone));
}

TEST_F(Z4PauseMenu, ButtonsOpenTheirMenusAtTheNextUpdate)
{
    // The expectation is a function rather than a class, because the difficulty menu must also
    // report that it is not in its main menu mode.
    struct Case
    {
        qCZ4PauseMenuGs::EButton m_eButton;
        std::function<bool(qIGameState*)> m_fnIsExpected;
    } const aCases[] = {
        {qCZ4PauseMenuGs::Shop, [](qIGameState* p) { return dynamic_cast<qCZ4ShopMenuGs*>(p) != nullptr; }},
        {qCZ4PauseMenuGs::Difficulty,
         [](qIGameState* p)
         {
             auto* const pMenu = dynamic_cast<qCZ4DifficultyMenuGs*>(p);
             return pMenu && !pMenu->IsInMainMenu();
         }},
        {qCZ4PauseMenuGs::Exit, [](qIGameState* p) { return dynamic_cast<qCModalSystemMessageGs*>(p) != nullptr; }},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(qCZ4PauseMenuGs::GetButtonName(c.m_eButton));
        qCZ4PauseMenuGs& ro = Open();
        ASSERT_NE(ro.m_apButtons[c.m_eButton], nullptr);
        ro.m_apButtons[c.m_eButton]->ManualPress();
        // One frame is enough for the requested push. The exit question is pushed during the press
        // itself and reaches the same count of 4.
        Frame();
        EXPECT_EQ(Count(), 4u);
        EXPECT_TRUE(c.m_fnIsExpected(m_oGame.GrabStack().GetTop()));
        // Takes off the child and the pause menu, so the next case starts again from the two
        // states of the kit.
        while (Count() > 2)
            m_oGame.GrabStack().Pop();
        Frame();
    }
}

// "Yes" takes the play state and everything above it; the main menu below
// regains the focus. "No" changes nothing.
TEST_F(Z4PauseMenu, ExitQuestionYesReturnsToTheMenuBelowPlay)
{
    // "No" has to come first: it leaves the play state in place for another pass, while "yes"
    // removes it from the fixture for good.
    for (bool bYes : {false, true})
    {
        SCOPED_TRACE(bYes ? "yes" : "no");
        qCZ4PauseMenuGs& ro = Open();
        ro.m_apButtons[qCZ4PauseMenuGs::Exit]->ManualPress();
        Frame();
        qCModalSystemMessageGs* const pQuestion = Top<qCModalSystemMessageGs>();
        ASSERT_NE(pQuestion, nullptr);
        EXPECT_EQ(pQuestion->GetType(), qCModalSystemMessageGs::OkCancel);
        bYes ? pQuestion->Ok() : pQuestion->Cancel();
        // Several frames give the question's own closing and the requested pops time to be carried
        // out.
        for (unsigned int u = 0; u < 8; ++u)
            Frame();
        if (bYes)
        {
            // One state left means that play, pause menu and question are gone and just the state
            // below play remains.
            ASSERT_EQ(Count(), 1u);
            ASSERT_NE(Top<qCZ4PauseTestStateGs>(), nullptr);
            EXPECT_TRUE(m_oGame.GrabStack().GetTop()->HasFocus(true));
            EXPECT_FALSE(m_oScene.IsPaused());
        }
        else
        {
            // After "no" the question alone is gone: two states of the kit and the pause menu make
            // 3.
            EXPECT_EQ(Count(), 3u);
            EXPECT_NE(Top<qCZ4PauseMenuGs>(), nullptr);
            m_oGame.GrabStack().Pop();
            Frame();
        }
    }
}

// Restart asks the game engine's manager to start again with the number its
// current level record holds: the running level is asked to change to that
// sector (here a level of four sectors with no loading manager, so the
// request stays where it can be read). Without a manager the menu only closes.
TEST_F(Z4PauseMenu, RestartAsksTheGameManagerToStartWithItsCurrentLevelNumber)
{
    struct Case
    {
        char const* m_szCase;
        bool m_bManager;
        int32_t m_i32CurrentLevel;
        int32_t m_i32Wanted;                                // the sector the level is asked for
    } const aCases[] = {
        {"level 1", true, 1, 1},
        {"level 3", true, 3, 3},
        {"no game manager", false, 3, CKLevel::c_i32NoSector},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        CKTestYellowPages oPages;
        CDefaultGameManager oManager;
        oManager.m_i32CurrentLevel = c.m_i32CurrentLevel;
        // The level keeps pointers to these sectors. They are declared before it and therefore
        // destroyed after it.
        CKSector aoSectors[4];
        CKLevel oLevel;
        oLevel.m_vpSectors = static_cast<CKSector**>(std::calloc(4, sizeof(CKSector*)));
        for (unsigned int u = 0; u < 4; ++u)
            oLevel.m_vpSectors[u] = &aoSectors[u];
        // With four sectors, the requested numbers 1 and 3 both name an existing one.
        oLevel.m_ui32NbSectors = 4;
        oPages.SetCurrentLevel(&oLevel);
        // In the last case the manager exists and holds 3 but is not entered in the pages, so the
        // menu finds none and the wanted sector stays at its empty value.
        if (c.m_bManager)
            oPages.SetKGameManager(&oManager);

        qCZ4PauseMenuGs& ro = Open();
        ASSERT_NE(ro.m_apButtons[qCZ4PauseMenuGs::Restart], nullptr);
        ro.m_apButtons[qCZ4PauseMenuGs::Restart]->ManualPress();
        Frame();
        EXPECT_EQ(oLevel.m_i32WantedSector.load(), c.m_i32Wanted);
        EXPECT_EQ(Count(), 2u) << "closed";
        EXPECT_FALSE(m_oScene.IsPaused());
        // Manager and level are taken out of the pages before they leave scope. The pages were
        // declared first, so they go last and would otherwise hold dead pointers for a moment.
        oPages.SetKGameManager(nullptr);
        oPages.SetCurrentLevel(nullptr);
    }
}

// Without a widget its part is off: a missing button is not offered, the
// others work, and the close keys always close.
TEST(qCZ4PauseMenuScreen, AScreenWithoutOneIdentifierOpensAndClosesWithThatPartOff)
{
    // Three fixed entries and one for each of the eleven buttons make 14 screens.
    std::vector<std::string> vsDrops = {"", "PAUSE_FRAME", "NAVIGABLE_FRAME"};
    for (unsigned int u = 0; u < qCZ4PauseMenuGs::ButtonCount; ++u)
        vsDrops.push_back(qCZ4PauseMenuGs::GetButtonName(u));
    for (std::string const& sDrop : vsDrops)
    {
        SCOPED_TRACE(sDrop);
        // The identifier to leave out is a constructor argument, which TEST_F cannot pass, so each
        // screen gets its own kit. It is destroyed at the end of the pass, before the next one is
        // built.
        auto pKit = std::make_unique<qCZ4PauseKit>(sDrop);
        // With a spawn point present, a null fast travel slot can just mean a left-out widget, not
        // the menu withdrawing the button.
        pKit->SetSpawnPoint(true);
        qCZ4PauseMenuGs& ro = pKit->Open();
        ASSERT_NE(ro.GetWindow(), nullptr);
        EXPECT_EQ(ro.m_pZone == nullptr, sDrop == "NAVIGABLE_FRAME");
        for (unsigned int u = 0; u < qCZ4PauseMenuGs::ButtonCount; ++u)
        {
            // Without the zone OnEnter returns before it looks for buttons, so all eleven slots
            // are null. Otherwise one slot at most is: leaving out "SAVE_BUTTON" empties Save and
            // no other.
            bool const bExpected = ro.m_pZone && sDrop != qCZ4PauseMenuGs::GetButtonName(u);
            EXPECT_EQ(ro.m_apButtons[u] != nullptr, bExpected) << qCZ4PauseMenuGs::GetButtonName(u);
        }
        // Resume, when there, closes; the close key closes in every case.
        if (qCUIGameButton* const pResume = ro.m_apButtons[qCZ4PauseMenuGs::Resume])
        {
            pResume->ManualPress();
            pKit->Frame();
            EXPECT_EQ(pKit->Count(), 2u) << "resume";
            // Opened again so that the Escape check below finds an open menu whether or not Resume
            // exists. The reference ro belongs to the first opening and is not used after this
            // point.
            pKit->Open();
        }
        pKit->Strike(qSInputKey::KEY_Esc);
        pKit->Frame();
        EXPECT_EQ(pKit->Count(), 2u);
        EXPECT_FALSE(pKit->m_oScene.IsPaused());
    }
}
