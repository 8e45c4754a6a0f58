// The difficulty menu over a test main menu and alone (as over the pause
// menu): the button made current, what a choice does in each mode, and a
// screen that lacks a level.
#include "bridge/qCZ4DifficultyMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qZ4Common.h"

#include <string>

namespace
{
// Describes the screen with the identifiers that OnEnter searches for. Without the hard level only
// HARD_BUTTON and its neighbour links are left out; all three description frames remain, so the
// missing button is the one difference under test.
std::vector<qSWindowDescTestLevel> Z4DifficultyLevels(bool a_bWithHard)
{
    return {{"DifficultyMenuUiDesc",
             [a_bWithHard](qCGameLevel& l)
             {
                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "DifficultyMenu", "DIFFICULTY_ROOT");
                 WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "MENU_FRAME");
                 for (char const* sz : {"DESC_FRAME_1", "DESC_FRAME_2", "DESC_FRAME_3"})
                 {
                     qC2dElementDesc* const p = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, sz);
                     WindowDescTestAdd<qC2dPictureDesc>(*p, "DESC_PICTURE");
                     WindowDescTestAdd<qC2dLabelDesc>(*p, "DESC_LABEL");
                 }
                 qC2dElementDesc* const pZone = WindowDescTestAdd<qCUINavigableZoneDesc>(ro.m_oRootElement, "NAVIGABLE_FRAME");
                 // A column: easy above medium above hard.
                 qCUIGameButtonDesc* const pEasy = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "EASY_BUTTON");
                 qCUIGameButtonDesc* const pMedium = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "MEDIUM_BUTTON");
                 // Neighbours are linked by name in both directions, since a Down link does not by
                 // itself give the matching Up link.
                 pEasy->m_sDownNeighbourName = "MEDIUM_BUTTON"_qs;
                 pMedium->m_sUpNeighbourName = "EASY_BUTTON"_qs;
                 if (a_bWithHard)
                 {
                     qCUIGameButtonDesc* const pHard = WindowDescTestAdd<qCUIGameButtonDesc>(*pZone, "HARD_BUTTON");
                     pMedium->m_sDownNeighbourName = "HARD_BUTTON"_qs;
                     pHard->m_sUpNeighbourName = "MEDIUM_BUTTON"_qs;
                 }
                 // Added to the root, outside the navigable zone, and no neighbour name leads to
                 // it. The tests therefore press it directly with ManualPress instead of moving to
                 // it by keys.
                 WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "BACK_BUTTON");
             }}};
}

// Stands for the main menu: logs what the difficulty menu hands back.
class qCZ4DiffTestMainMenu : public qIGameState, public qIZ4NewGameSelection
{
    qDECLARE_CLASS(qCZ4DiffTestMainMenu, qIGameState, 0x7E57D149u)

public:
    // The level is logged as its number, so medium appears as "valid 1;". Calls are appended,
    // which makes a repeated or unexpected call show up in the comparison.
    void ValidNewGameDifficulty(qSZ4GameDifficulty::EType a_e) override { m_s += "valid " + std::to_string(a_e) + ";"; }
    void ExitNewGameSelection() override { m_s += "exit;"; }
    std::string m_s;
};
qIMPLEMENT_CLASS(qCZ4DiffTestMainMenu);

// Counts how often a save helper signals the start of a save.
struct qSZ4DiffSaveCount
{
    void On(qCSaveHelper const&) { ++m_u; }
    unsigned int m_u = 0;
};

class qCZ4DifficultyTest : public qCZ4MenuStateTest
{
public:
    explicit qCZ4DifficultyTest(bool a_bWithHard = true) : qCZ4MenuStateTest(Z4DifficultyLevels(a_bWithHard)) {}
    // Creates the menu as the game does, pushes it and runs one frame so that it is entered before
    // the test looks at it. The mode is set before the push because OnEnter reads it to pick the
    // starting button.
    qCZ4DifficultyMenuGs& Open(bool a_bInMainMenu)
    {
        qCZ4DifficultyMenuGs* const p =
            qCTRegisterClass<qCZ4DifficultyMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4DifficultyMenuGs>();
        if (a_bInMainMenu)
            p->SetIsInMainMenu();
        m_oGame.GrabStack().Push(*p);
        Frame();
        return *p;
    }
    static std::string Current(qCZ4DifficultyMenuGs const& a_ro)
    {
        qCUINavigable const* const p = a_ro.m_pZone ? a_ro.m_pZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
};

class Z4DifficultyMenu : public qCZ4DifficultyTest
{
};

// Opens the screen without HARD_BUTTON, which makes OnEnter attach no button callbacks at all.
class Z4DifficultyMenuWithoutHard : public qCZ4DifficultyTest
{
public:
    Z4DifficultyMenuWithoutHard() : qCZ4DifficultyTest(false) {}
};
} // namespace

TEST_F(Z4DifficultyMenu, CurrentButtonByModeAndStoredLevel)
{
    // m_uWhite is the level whose description should be lit. The stored value 7 lies outside the
    // enum: over the main menu it is ignored like the others, over the pause menu it falls to
    // easy.
    struct Case
    {
        bool m_bMainMenu;
        unsigned int m_uStored;
        char const* m_szCurrent;
        unsigned int m_uWhite;
    } const aCases[] = {
        {true, 0, "MEDIUM_BUTTON", 1}, {true, 2, "MEDIUM_BUTTON", 1}, {true, 7, "MEDIUM_BUTTON", 1},
        {false, 2, "HARD_BUTTON", 2},  {false, 1, "MEDIUM_BUTTON", 1}, {false, 0, "EASY_BUTTON", 0},
        {false, 7, "EASY_BUTTON", 0},
    };
    for (Case const& c : aCases)
    {
        m_oGame.GrabLocalSettings().m_uDifficulty = c.m_uStored;
        // Has to stand on the stack before the difficulty menu, which looks for it as its parent.
        if (c.m_bMainMenu)
            Push<qCZ4DiffTestMainMenu>();
        qCZ4DifficultyMenuGs& ro = Open(c.m_bMainMenu);
        std::string const sCase = std::string(c.m_bMainMenu ? "main " : "pause ") + std::to_string(c.m_uStored);
        EXPECT_EQ(Current(ro), c.m_szCurrent) << sCase;
        for (unsigned int u = 0; u < 3; ++u)
        {
            ASSERT_NE(ro.m_apDescLabels[u], nullptr);
            // The picture and the label of a level share one colour, so a single expected value
            // serves both.
            qCColor const oExpected = u == c.m_uWhite ? qColors::White : c_cZ4Menu_Disabled;
            EXPECT_EQ(ro.m_apDescLabels[u]->m_cTextColor, oExpected) << sCase << " " << u;
            EXPECT_EQ(ro.m_apDescPictures[u]->m_cTint, oExpected) << sCase << " " << u;
        }
        // Empties the stack so that the next case does not open its menu over this one.
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4DifficultyMenu, PauseModeChoiceWritesSavesAndConfirms)
{
    // Starting from stored 1, Down moves to hard and 2 must be written; from stored 2, Up moves
    // back to medium and 1 must be written. A move of 0 confirms the current button, which must
    // leave the stored level unchanged.
    struct Case
    {
        unsigned int m_uStored;
        uint32_t m_uMove;                   // 0: choose the current one
        unsigned int m_uWritten;
    } const aCases[] = {{1, 0, 1}, {1, qSInputKey::KEY_Down, 2}, {2, qSInputKey::KEY_Up, 1}, {0, 0, 0}};
    for (Case const& c : aCases)
    {
        qSZ4DiffSaveCount oLocal;
        // Listens to the local settings' helper, the one the menu puts into the first slot list of
        // StartSaving.
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Add(&oLocal, &qSZ4DiffSaveCount::On);
        m_oGame.GrabLocalSettings().m_uDifficulty = c.m_uStored;
        qCZ4DifficultyMenuGs& ro = Open(false);
        if (c.m_uMove)
            Strike(c.m_uMove);
        Frame({qSInputKey::KEY_Return});
        std::string const sCase = std::to_string(c.m_uStored) + " " + std::to_string(c.m_uMove);
        EXPECT_EQ(m_oGame.GetLocalSettings().m_uDifficulty, c.m_uWritten) << sCase;
        // Two states are expected: the menu at index 0 and the confirmation box on top of it.
        ASSERT_EQ(m_oGame.GrabStack().GetCount(), 2u) << sCase;
        qCModalSystemMessageGs* const pBox = dynamic_cast<qCModalSystemMessageGs*>(m_oGame.GrabStack().GetTop());
        ASSERT_NE(pBox, nullptr) << sCase;
        EXPECT_EQ(pBox->GetType(), qCModalSystemMessageGs::OkOnly);
        EXPECT_EQ(m_oGame.GrabStack().GetState(0), &ro);
        pBox->Ok();
        // The save is requested with a delay, so frames must pass and the saves manager must be
        // updated before its start signal can be counted. The same frames let the answered box
        // leave the stack.
        for (unsigned int u = 0; u < 40; ++u)
        {
            Frame();
            g_oSavesMgr.Update(m_tFrame);
        }
        // Exactly one start per choice: confirming the box must not trigger a second save.
        EXPECT_EQ(oLocal.m_u, 1u) << sCase;
        // The box answered and gone, the menu stays.
        EXPECT_EQ(m_oGame.GrabStack().GetTop(), &ro) << sCase;
        // The counter is local to this iteration while the save helper lives on in the game, so
        // the listener has to be removed before the counter goes out of scope.
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Remove(
            qCTCall1<qCSaveHelper const&>(&oLocal, &qSZ4DiffSaveCount::On));
        m_oGame.GrabStack().PopAll();
    }
}

// Runs each way out of the menu and compares the parent's whole log, so a choice must not also
// report an exit, nor an exit a choice.
TEST_F(Z4DifficultyMenu, MainMenuModeHandsTheChoiceBack)
{
    struct Case
    {
        std::vector<uint32_t> m_vuKeys;
        char const* m_szLog;
    } const aCases[] = {
        {{qSInputKey::KEY_Return}, "valid 1;"},
        {{qSInputKey::KEY_Down, qSInputKey::KEY_Return}, "valid 2;"},
        {{qSInputKey::KEY_Up, qSInputKey::KEY_Return}, "valid 0;"},
        {{qSInputKey::KEY_Esc}, "exit;"},
    };
    for (Case const& c : aCases)
    {
        qCZ4DiffTestMainMenu& roMain = Push<qCZ4DiffTestMainMenu>();
        // Stored as hard although the menu starts on medium: Return alone must log "valid 1;", and
        // the stored 2 must survive every case.
        m_oGame.GrabLocalSettings().m_uDifficulty = 2;
        Open(true);
        for (uint32_t k : c.m_vuKeys)
            Strike(k);
        // Leaving by Esc takes two updates, one to note the request and one to ask for the pop,
        // hence the extra frame before the stack is checked.
        Frame();
        EXPECT_EQ(roMain.m_s, c.m_szLog);
        EXPECT_EQ(m_oGame.GrabStack().GetTop(), &roMain) << c.m_szLog;
        EXPECT_EQ(m_oGame.GetLocalSettings().m_uDifficulty, 2u);
        m_oGame.GrabStack().PopAll();
    }
    // The back button too.
    qCZ4DiffTestMainMenu& roMain = Push<qCZ4DiffTestMainMenu>();
    qCZ4DifficultyMenuGs& ro = Open(true);
    ASSERT_NE(ro.m_pBackButton, nullptr);
    // The back button reaches the parent through _OnBtnPressedDifficultyMenu, not through the
    // cancel key handled in PreUpdate.
    ro.m_pBackButton->ManualPress();
    Frame();
    EXPECT_EQ(roMain.m_s, "exit;");
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &roMain);
}

TEST_F(Z4DifficultyMenuWithoutHard, OnlyBackLeaves)
{
    qCZ4DiffTestMainMenu& roMain = Push<qCZ4DiffTestMainMenu>();
    qCZ4DifficultyMenuGs& ro = Open(true);
    // Neither a key nor a direct press may have an effect here, not even on the easy and back
    // buttons that do exist, because callbacks are attached only when all three levels are found.
    Strike(qSInputKey::KEY_Return);
    ro.m_apButtons[0]->ManualPress();
    if (ro.m_pBackButton)
        ro.m_pBackButton->ManualPress();
    Frame();
    EXPECT_EQ(roMain.m_s, "");
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &ro);
    // The cancel key is read in PreUpdate and needs no button callback, so it still closes the
    // menu and tells the parent.
    Strike(qSInputKey::KEY_Esc);
    Frame();
    EXPECT_EQ(roMain.m_s, "exit;");
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &roMain);
}
