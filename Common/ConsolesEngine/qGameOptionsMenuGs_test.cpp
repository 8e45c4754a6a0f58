// The options entries on small description screens: values, texts, button
// enabling and the two signals per kind; the menu's stacking and side
// actions; the key listener's scan on a real state stack.
#include "Common/ConsolesEngine/qGameOptionsMenuGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIScrollBar.h"
#include "Platform/Shell/PfDisplay.h"

#include <string>

namespace
{
// An entry screen with every part, and one with the main button alone.
std::vector<qSWindowDescTestLevel> OptionsTestLevels()
{
    return {
        {"OptFull",
         [](qCGameLevel& l)
         {
             // The names given to the parts here are the keys by which an entry finds them in
             // GameUiCreated; a misspelt one leaves that pointer null rather than failing to
             // build.
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "OptFullDesc", "OPTION_ROOT");
             ro.m_oRootElement.m_fSizeY = 0.1f;     // 40 of the zone's 400
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "MAIN_BUTTON");
             WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "TITLE_LABEL");
             WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "VALUE_LABEL");
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "LEFT_BUTTON");
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "RIGHT_BUTTON");
             WindowDescTestAdd<qC2dScrollBarDesc>(ro.m_oRootElement, "VALUE_SCROLLBAR");
             WindowDescTestAdd<qCUIGameInputDisplayDesc>(ro.m_oRootElement, "INPUT_DISPLAY");
         }},
        {"OptBare",
         [](qCGameLevel& l)
         {
             // Title, value label, gauge and input display are left out, so the matching pointers
             // stay null and the entry has to work without them. The side buttons stay, so that
             // moves can still be pressed.
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "OptBareDesc", "OPTION_ROOT");
             ro.m_oRootElement.m_fSizeY = 0.1f;
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "MAIN_BUTTON");
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "LEFT_BUTTON");
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "RIGHT_BUTTON");
         }},
    };
}

std::string OptText(qCTStr<char> const& a_rs)
{
    // Building a std::string from a null pointer is undefined, so a null text is replaced by an
    // empty one. The length is passed as well, so the result does not depend on a terminator.
    return std::string(a_rs.m_sz ? a_rs.m_sz : "", a_rs.GetLength());
}

// "v" for each value-changed, "p" for each changed-by-player, in order.
struct qSOptionsSignalLog
{
    // The signals keep the address of this log, so it must outlive the last signal the entry
    // raises.
    void Listen(qCOptionsMenuElementGameUi& a_ro)
    {
        a_ro.m_oValueChangedSignal.Add(this, &qSOptionsSignalLog::OnValue);
        a_ro.m_oChangedByPlayerSignal.Add(this, &qSOptionsSignalLog::OnPlayer);
    }
    void OnValue(qCOptionsMenuElementGameUi&) { m_s += "v"; }
    void OnPlayer(qCOptionsMenuElementGameUi&) { m_s += "p"; }
    std::string Take()
    {
        // Swapping with an empty string returns the log and clears it in one step, so each check
        // sees only the signals raised since the previous Take.
        std::string s;
        s.swap(m_s);
        return s;
    }
    std::string m_s;
};

struct qSOptionsKeyLog
{
    // Keeps the address of the changed binding rather than its key, so a test can tell which
    // variable was reported.
    void OnBinding(qSInputKey::EType* a_pe) { m_vpChanged.push_back(a_pe); }
    std::vector<qSInputKey::EType*> m_vpChanged;
};

// The platform answers from this list while the object lives.
class qCOptionsFakeDisplays
{
public:
    explicit qCOptionsFakeDisplays(std::vector<Pf::FakeDisplay> a_aDisplays) : m_aDisplays(std::move(a_aDisplays))
    {
        // The platform gets the address of the member, not of the parameter, which dies with the
        // constructor. The object must therefore stay where it was built.
        Pf::SetFakeDisplays(&m_aDisplays);
    }
    // The destructor body runs before the members are destroyed, so the platform drops the pointer
    // while the list still exists.
    ~qCOptionsFakeDisplays() { Pf::SetFakeDisplays(nullptr); }
    std::vector<Pf::FakeDisplay> m_aDisplays;
};

// 1920x1080, 1600x900 at two rates, 1280x720, and a 16-bit mode; a second
// screen without 1600x900.
std::vector<Pf::FakeDisplay> OptionsTestDisplays()
{
    // The modes are deliberately neither sorted nor unique, so a list that comes out largest first
    // with one entry per size must have been ordered and filtered by the resolution entry. In each
    // mode the last number is 4 for 32-bit and 2 for 16-bit.
    Pf::FakeDisplay oFirst{"Wide", 0, 0, 1920, 1080, 60, 4,
                           {{1280, 720, 60, 4}, {1600, 900, 60, 4}, {1920, 1080, 60, 4}, {1600, 900, 75, 4},
                            {1024, 768, 60, 2}}};
    // 800x600 exists only here and 1600x900 only on the first screen, so each screen has a size
    // that the other one must reject.
    Pf::FakeDisplay oSecond{"Small", 1920, 0, 1280, 720, 60, 4, {{1280, 720, 60, 4}, {800, 600, 60, 4}}};
    return {oFirst, oSecond};
}

class GameOptionsMenu : public qCConsolesStateTest
{
public:
    // The zone and both actions must exist before the menu is pushed: the menu keeps pointers to
    // the actions, and the entries are built into the zone.
    GameOptionsMenu() : qCConsolesStateTest(OptionsTestLevels())
    {
        m_oGame.PostModuleInitialization();     // the game desktop the key listener covers
        m_oLeft.SetKeys(qSInputKey::KEY_Left, 0, 0);
        m_oRight.SetKeys(qSInputKey::KEY_Right, 0, 0);
        m_oLeft.AddToModule(1);
        m_oRight.AddToModule(1);
        m_pZone = new qCUINavigableZone();
        m_pDesktop->AddChild(*m_pZone);
        // A fixed 400 x 400 makes the levels' height of 0.1 come out as 40 pixels, the step by
        // which the stacking test expects entries to follow each other.
        m_pZone->SetSize(400, 400, true);
        m_pMenu = NewState<qCGameOptionsMenuGs>();
        m_pMenu->Setup(m_oLeft, m_oRight);
        m_oStack.Push(m_tFrame, *m_pMenu);
    }
    ~GameOptionsMenu() override
    {
        // The order matters. Popping runs the menu's OnExit, which destroys the entries while
        // their zone still exists; the actions the menu points to go next, and the zone last.
        m_oStack.PopAll(m_tTime);
        m_oLeft.RemoveFromModule();
        m_oRight.RemoveFromModule();
        m_pZone->DestroyAndDelete();
    }
    // The member pointer chooses the kind of entry, and T is deduced from what that method
    // returns, so the caller gets the concrete type without a cast.
    template <class T>
    T* Add(T* (qCGameOptionsMenuGs::*a_pfAdd)(qCGameScene&, qCResourceRef const&, qCUINavigableZone&, qCIntRect const&),
           char const* a_szLevel = "OptFull")
    {
        T* const p = (m_pMenu->*a_pfAdd)(m_oScene, WindowDescTestRef(a_szLevel), *m_pZone, qCIntRect(0, 0, 400, 40));
        // Listening starts before the caller runs Init, so signals raised by Init itself are
        // logged too. Tests that do not care about them call Take first.
        m_oLog.Listen(*p);
        return p;
    }
    static std::string Value(qCOptionsMenuElementGameUi const& a_ro)
    {
        return a_ro.m_pValueLabel ? OptText(a_ro.m_pValueLabel->m_sTitle) : std::string("<none>");
    }
    // There is no null check on the side button: this helper and the next one need a level that
    // has both, as the two test levels do.
    static bool LeftEnabled(qCOptionsMenuElementGameUi const& a_ro) { return a_ro.m_pLeftButton->IsNavEnabled(); }
    static bool RightEnabled(qCOptionsMenuElementGameUi const& a_ro) { return a_ro.m_pRightButton->IsNavEnabled(); }

    qCInputKeyAction m_oLeft, m_oRight;
    qCUINavigableZone* m_pZone = nullptr;
    // Comes from NewState and is not deleted in the destructor here, unlike the zone.
    qCGameOptionsMenuGs* m_pMenu = nullptr;
    qSOptionsSignalLog m_oLog;
};
} // namespace

TEST_F(GameOptionsMenu, RatioStepsClampAndShowPercent)
{
    // Each row is one press with a step of 0.05. From 0.98, a step right would give 1.03 and is
    // held at 1. In the range 0.5 to 1.5, the value 0.55 shows "55%" because the text follows the
    // value itself, while the gauge follows its place in the range: (0.55 - 0.5) / 1 = 0.05.
    struct Case
    {
        float m_fStart, m_fMin, m_fMax;
        bool m_bRight;
        float m_fValue;
        char const* m_szText;
        float m_fGauge;
        bool m_bLeft, m_bRightEnabled;
    } const aCases[] = {
        {0.05f, 0.0f, 1.0f, false, 0.0f, "0%", 0.0f, false, true},
        {0.8f, 0.0f, 1.0f, true, 0.85f, "85%", 0.85f, true, true},
        {0.98f, 0.0f, 1.0f, true, 1.0f, "100%", 1.0f, true, false},
        {0.6f, 0.5f, 1.5f, false, 0.55f, "55%", 0.05f, true, true},
    };
    for (Case const& c : aCases)
    {
        float f = c.m_fStart;
        qCOptionsMenuRatioElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddRatioOption);
        p->Init("Volume"_qs, &f, c.m_fMin, c.m_fMax, 0.05f);
        // Binding a ratio value and showing it is no change, so Init must stay silent.
        EXPECT_EQ(m_oLog.Take(), "");
        if (c.m_bRight)
            p->m_pRightButton->ManualPress();
        else
            p->m_pLeftButton->ManualPress();
        std::string const sCase = std::to_string(c.m_fStart) + (c.m_bRight ? " right" : " left");
        // 0.05 has no exact binary form, so the stepped values are compared with a tolerance.
        EXPECT_NEAR(f, c.m_fValue, 1e-6f) << sCase;
        EXPECT_EQ(Value(*p), c.m_szText) << sCase;
        EXPECT_NEAR(p->m_pScrollBar->GetScrollPos(), c.m_fGauge, 1e-5f) << sCase;
        EXPECT_EQ(LeftEnabled(*p), c.m_bLeft) << sCase;
        EXPECT_EQ(RightEnabled(*p), c.m_bRightEnabled) << sCase;
        // One press gives one value-changed followed by one changed-by-player; the string checks
        // both the count and the order.
        EXPECT_EQ(m_oLog.Take(), "vp") << sCase;
        EXPECT_EQ(OptText(p->m_pTitleLabel->m_sTitle), "Volume");
    }
}

TEST_F(GameOptionsMenu, RatioOfAnEmptyRangeLeavesTheGaugeEmpty)
{
    float f = 0.5f;
    qCOptionsMenuRatioElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddRatioOption);
    // The gauge is moved away from 0 first, so that the 0 read below can only come from Init
    // updating the display.
    p->m_pScrollBar->SetScrollPos(0.7f);
    // With minimum and maximum both 0.5 the range is 0, and (value - min) / (max - min) would
    // divide by zero; the gauge ratio is defined as 0 for this case.
    p->Init("Fixed"_qs, &f, 0.5f, 0.5f, 0.05f);
    EXPECT_EQ(p->m_pScrollBar->GetScrollPos(), 0.0f);
    EXPECT_EQ(Value(*p), "50%");
    // The value sits on the minimum and the maximum at once, so neither side has room to move.
    EXPECT_FALSE(LeftEnabled(*p));
    EXPECT_FALSE(RightEnabled(*p));
}

TEST_F(GameOptionsMenu, RatioGaugeDragIsAPlayerChange)
{
    struct Case
    {
        // The expected value is (1 - p) min + p max: in the range 0.2 to 0.6 at position 0.5 that
        // is 0.1 + 0.3 = 0.4, and at position 1 it is the maximum itself.
        float m_fMin, m_fMax, m_fPos, m_fValue;
    } const aCases[] = {{0.0f, 1.0f, 0.25f, 0.25f}, {0.2f, 0.6f, 0.5f, 0.4f}, {1.0f, 3.0f, 1.0f, 3.0f}};
    for (Case const& c : aCases)
    {
        float f = c.m_fMin;
        qCOptionsMenuRatioElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddRatioOption);
        p->Init("Drag"_qs, &f, c.m_fMin, c.m_fMax, 0.05f);
        p->m_pScrollBar->SetScrollPos(c.m_fPos);
        qCUIValueEvent oEvent(*p->m_pScrollBar, true);
        // The drag is played by hand: the position is set, then the gauge's event is raised.
        // Exactly one "vp" is expected, so neither SetScrollPos above nor the display update that
        // follows the change may count as a second one.
        p->m_pScrollBar->OnValueChanged(oEvent);
        EXPECT_NEAR(f, c.m_fValue, 1e-6f) << c.m_fPos;
        EXPECT_EQ(m_oLog.Take(), "vp");
        EXPECT_TRUE(m_pMenu->IsOptionsModified());
        // Cleared so that the next row has to set the flag by its own drag.
        m_pMenu->ClearOptionsModified();
    }
}

TEST_F(GameOptionsMenu, EntryWithoutValueLabelOrGaugeStillMoves)
{
    float f = 0.5f;
    qCOptionsMenuRatioElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddRatioOption, "OptBare");
    ASSERT_EQ(p->m_pValueLabel, nullptr);
    ASSERT_EQ(p->m_pScrollBar, nullptr);
    // Init must skip the missing parts and still wire the side buttons. A step of 0.25 is exact in
    // binary, which allows the plain equality check below.
    p->Init("Bare"_qs, &f, 0.0f, 1.0f, 0.25f);
    p->m_pRightButton->ManualPress();
    EXPECT_EQ(f, 0.75f);
    uint32_t u = 0;
    qCTVector<qCTString<char>> vs;
    vs.AddParam("A"_qs);
    vs.AddParam("B"_qs);
    qCOptionsMenuMultiChoiceElementGameUi* const pChoice = Add(&qCGameOptionsMenuGs::AddMultiChoiceOption, "OptBare");
    // A null custom flag is allowed: the entry then never counts as being in custom mode.
    pChoice->Init("Bare"_qs, &u, vs, nullptr, qCTStr<char>());
    pChoice->m_pRightButton->ManualPress();
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(m_oLog.Take(), "vpvp");
}

TEST_F(GameOptionsMenu, MultiChoiceCustomModeAndIndexPastTheChoices)
{
    qCTVector<qCTString<char>> vs;
    for (char const* sz : {"Low", "Medium", "High"})
        vs.AddParam(qCTString<char>(qCTStr<char>(sz)));
    struct Case
    {
        // The rows show three rules for three choices. Leaving custom mode keeps the index, so 2
        // stays 2 whichever side is pressed. A normal move changes it by one, 1 to 2. An index of
        // 7 or 3 is first brought back to the last choice, 2, and that already is the move: it
        // does not go on to 1.
        uint32_t m_uStart;
        bool m_bCustom;
        bool m_bRight;
        char const* m_szBefore;
        bool m_bLeftBefore, m_bRightBefore;
        uint32_t m_uAfter;
        char const* m_szAfter;
    } const aCases[] = {
        // Custom mode: both sides open, either only leaves it.
        {2, true, true, "Custom", true, true, 2, "High"},
        {0, true, false, "Custom", true, true, 0, "Low"},
        {1, false, true, "Medium", true, true, 2, "High"},
        {0, false, false, "Low", false, true, 0, "Low"},
        // Past the choices: nothing shown, the next move comes back inside.
        {7, false, false, "", true, false, 2, "High"},
        {3, false, false, "", true, false, 2, "High"},
    };
    for (Case const& c : aCases)
    {
        uint32_t u = c.m_uStart;
        bool bCustom = c.m_bCustom;
        qCOptionsMenuMultiChoiceElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddMultiChoiceOption);
        p->Init("Quality"_qs, &u, vs, &bCustom, "Custom"_qs);
        std::string const sCase = std::to_string(c.m_uStart) + (c.m_bCustom ? " custom" : "");
        EXPECT_EQ(Value(*p), c.m_szBefore) << sCase;
        EXPECT_EQ(LeftEnabled(*p), c.m_bLeftBefore) << sCase;
        EXPECT_EQ(RightEnabled(*p), c.m_bRightBefore) << sCase;
        // The methods are called directly instead of pressing the buttons, so a move whose button
        // is disabled can be tried too: left at index 0 leaves 0 in place, yet still raises both
        // signals.
        if (c.m_bRight)
            p->OnRightPressed();
        else
            p->OnLeftPressed();
        EXPECT_FALSE(bCustom) << sCase;
        EXPECT_EQ(u, c.m_uAfter) << sCase;
        EXPECT_EQ(Value(*p), c.m_szAfter) << sCase;
        EXPECT_EQ(m_oLog.Take(), "vp") << sCase;
    }
    uint32_t u = 1;
    bool bCustom = false;
    qCOptionsMenuMultiChoiceElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddMultiChoiceOption);
    p->Init("Quality"_qs, &u, vs, &bCustom, "Custom"_qs);
    // Entering custom mode this way sets the flag and refreshes the text but raises nothing, so a
    // caller can use it inside a handler of the change signals without setting off another round.
    p->SetValueToCustom();
    EXPECT_TRUE(bCustom);
    EXPECT_EQ(Value(*p), "Custom");
    EXPECT_EQ(m_oLog.Take(), "");
    // Setting an index leaves custom mode as well. This is a program change: value-changed without
    // changed-by-player, so the menu is not marked as modified.
    p->SetValue(0);
    EXPECT_FALSE(bCustom);
    EXPECT_EQ(Value(*p), "Low");
    EXPECT_EQ(m_oLog.Take(), "v");
}

TEST_F(GameOptionsMenu, ResolutionListAndDefault)
{
    // Must come before the entries' Init, which already asks the platform for screens and sizes.
    qCOptionsFakeDisplays oDisplays(OptionsTestDisplays());
    qCTString<char> sScreen;
    qCUInt2 u2Size(1920u, 1080u);
    qCOptionsMenuDisplayScreenElementGameUi* const pScreen = Add(&qCGameOptionsMenuGs::AddScreenDisplayOption);
    pScreen->Init("Screen"_qs, &sScreen, "Default"_qs);
    qCOptionsMenuDisplayResolutionElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddScreenResolutionOption);
    p->Init("Resolution"_qs, &u2Size, *pScreen, "Default"_qs);
    // Drops whatever the two Init calls raised, since only the moves below are checked.
    m_oLog.Take();

    qCTVector<qCUInt2> vList;
    p->BuildResolutionList(vList);
    std::string sList;
    for (qCUInt2 const& r : vList)
        sList += std::to_string(r.m_uX) + "x" + std::to_string(r.m_uY) + " ";
    // The five modes of the first screen give three sizes: 1600x900 at 60 and 75 is listed once,
    // and 1024x768 is dropped for being 16-bit. The empty screen name stands for the default
    // screen, whose id is 0, hence the first display's list.
    EXPECT_EQ(sList, "1920x1080 1600x900 1280x720 ");
    EXPECT_EQ(Value(*p), "1920x1080");
    EXPECT_TRUE(LeftEnabled(*p));
    EXPECT_TRUE(RightEnabled(*p));

    // Left walks to smaller sizes and stops at the smallest.
    struct Step
    {
        // Right means larger, so it walks towards the front of the list, which is sorted largest
        // first. One step beyond the largest lies the default, stored as 0 x 0, and left from
        // there returns to 1920x1080.
        bool m_bRight;
        char const* m_szText;
        uint32_t m_uX, m_uY;
        bool m_bLeft, m_bRightEnabled;
    } const aSteps[] = {
        {false, "1600x900", 1600, 900, true, true},
        {false, "1280x720", 1280, 720, false, true},
        {true, "1600x900", 1600, 900, true, true},
        {true, "1920x1080", 1920, 1080, true, true},
        {true, "Default", 0, 0, true, false},
        {false, "1920x1080", 1920, 1080, true, true},
    };
    for (Step const& s : aSteps)
    {
        if (s.m_bRight)
            p->OnRightPressed();
        else
            p->OnLeftPressed();
        EXPECT_EQ(Value(*p), s.m_szText);
        EXPECT_EQ(u2Size, qCUInt2(s.m_uX, s.m_uY)) << s.m_szText;
        EXPECT_EQ(LeftEnabled(*p), s.m_bLeft) << s.m_szText;
        EXPECT_EQ(RightEnabled(*p), s.m_bRightEnabled) << s.m_szText;
        // Reaching the default by a player's move raises both signals like any other move.
        EXPECT_EQ(m_oLog.Take(), "vp") << s.m_szText;
    }

    // Only SetValue falls back silently.
    p->SetValue(qCUInt2(0u, 0u));
    EXPECT_EQ(u2Size, qCUInt2(0u, 0u));
    EXPECT_EQ(m_oLog.Take(), "");
    // A listed size raises value-changed alone, because the call comes from the program and not
    // from the player.
    p->SetValue(qCUInt2(1600u, 900u));
    EXPECT_EQ(m_oLog.Take(), "v");
    p->SetValue(qCUInt2(1024u, 768u));     // 16-bit only: not listed
    EXPECT_EQ(u2Size, qCUInt2(0u, 0u));
    EXPECT_EQ(m_oLog.Take(), "");
}

TEST_F(GameOptionsMenu, ScreenChangeByPlayerValidatesTheResolution)
{
    qCOptionsFakeDisplays oDisplays(OptionsTestDisplays());
    qCTString<char> sScreen;
    qCUInt2 u2Size(1600u, 900u);
    qCOptionsMenuDisplayScreenElementGameUi* const pScreen = Add(&qCGameOptionsMenuGs::AddScreenDisplayOption);
    pScreen->Init("Screen"_qs, &sScreen, "Default"_qs);
    qCOptionsMenuDisplayResolutionElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddScreenResolutionOption);
    p->Init("Resolution"_qs, &u2Size, *pScreen, "Default"_qs);
    EXPECT_EQ(Value(*pScreen), "Default");
    EXPECT_EQ(Value(*p), "1600x900");
    // The fixture's log hears both entries mixed together; separate logs show which of the two
    // raised what.
    qSOptionsSignalLog oScreenLog, oSizeLog;
    oScreenLog.Listen(*pScreen);
    oSizeLog.Listen(*p);

    // The chain under test: the screen entry raises changed-by-player, the resolution entry
    // listens to it and sets its current size again, and that call checks the size against the new
    // screen's list.
    pScreen->OnRightPressed();             // the first screen: its sizes hold 1600x900
    EXPECT_EQ(OptText(sScreen), "Wide");
    EXPECT_EQ(Value(*pScreen), "1:Display1");
    EXPECT_EQ(u2Size, qCUInt2(1600u, 900u));
    pScreen->OnRightPressed();             // the second lacks it: the default, silently
    EXPECT_EQ(OptText(sScreen), "Small");
    EXPECT_EQ(Value(*pScreen), "2:Display2");
    EXPECT_FALSE(RightEnabled(*pScreen));
    EXPECT_EQ(u2Size, qCUInt2(0u, 0u));
    EXPECT_EQ(Value(*p), "Default");
    EXPECT_EQ(oScreenLog.Take(), "vpvp");
    EXPECT_EQ(oSizeLog.Take(), "v");       // the first re-validation found its size

    // A program change of the screen leaves the resolution alone.
    u2Size = qCUInt2(800u, 600u);
    // The second screen is current and lists 800x600, so the value is accepted here.
    p->SetValue(u2Size);
    // The first screen does not list 800x600. Had the resolution been validated again, it would
    // now be 0 x 0; SetValue raises only value-changed, which the resolution entry does not
    // follow.
    pScreen->SetValue("Wide"_qs);
    EXPECT_EQ(u2Size, qCUInt2(800u, 600u));
    // An unknown name is the default screen, with no signal.
    oScreenLog.Take();
    pScreen->SetValue("Gone"_qs);
    // The unknown name is not kept: the caller's string is emptied, and the index of -1 that
    // stands for the default gives id 0.
    EXPECT_EQ(OptText(sScreen), "");
    EXPECT_EQ(pScreen->GetDisplayScreenId(), 0u);
    EXPECT_EQ(oScreenLog.Take(), "");
}

TEST_F(GameOptionsMenu, LanguageWalksWrapsAndSignalsOnlyPlayerMoves)
{
    // Kinds live for the process: added once.
    if (!qLocal::IsKindExisting("OptTest"_qs))
    {
        // The order of these calls fixes the positions used below: EN first, then FR and DE.
        qLocal::AddKind("OptTest"_qs, qSLanguage::EN);
        qLocal::AddKindAvailableLanguage("OptTest"_qs, qSLanguage::FR);
        qLocal::AddKindAvailableLanguage("OptTest"_qs, qSLanguage::DE);
    }
    ASSERT_EQ(qLocal::GetKindAvailableLanguages("OptTest"_qs).GetLength(), 3u);
    qSLanguage::EType eLanguage = qSLanguage::FR;
    qCOptionsMenuLanguageElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddLanguageOption);
    // No text resource is given, so the entry has no translated names to show and falls back to
    // the language code followed by a marker, "FR *!*".
    p->Init("Language"_qs, "OptTest"_qs, eLanguage, qCTResourcePtr<qCLocalText>(), "System"_qs);
    // Showing the value is no change: nothing may mark the options modified.
    EXPECT_EQ(m_oLog.Take(), "");
    EXPECT_FALSE(m_pMenu->IsOptionsModified());
    EXPECT_EQ(Value(*p), "FR *!*");
    // The menu may refresh its entries at any time, for example after loading settings, so a
    // refresh has to stay as silent as Init.
    m_pMenu->RefreshDisplayedOptions();
    EXPECT_EQ(m_oLog.Take(), "");

    // Positions 0 EN, 1 FR, 2 DE, 3 the default; the guards stop at both ends.
    struct Step
    {
        bool m_bRight;
        qSLanguage::EType m_eValue;
        char const* m_szText;
        bool m_bLeft, m_bRightEnabled;
    } const aSteps[] = {
        {true, qSLanguage::DE, "DE *!*", true, true},
        {true, qSLanguage::None, "System", true, false},
        {false, qSLanguage::DE, "DE *!*", true, true},
        {false, qSLanguage::FR, "FR *!*", true, true},
        {false, qSLanguage::EN, "EN *!*", false, true},
        // Unguarded calls wrap: from the first to the default, and back to the first.
        {false, qSLanguage::None, "System", true, false},
        {true, qSLanguage::EN, "EN *!*", false, true},
    };
    // With three languages there are four positions. The last two steps go past the ends: left
    // from 0 arrives at 3, and right from 3 arrives at 0. The buttons would be disabled there, so
    // only direct calls get that far.
    for (Step const& s : aSteps)
    {
        if (s.m_bRight)
            p->OnRightPressed();
        else
            p->OnLeftPressed();
        EXPECT_EQ(eLanguage, s.m_eValue) << s.m_szText;
        EXPECT_EQ(Value(*p), s.m_szText);
        EXPECT_EQ(LeftEnabled(*p), s.m_bLeft) << s.m_szText;
        EXPECT_EQ(RightEnabled(*p), s.m_bRightEnabled) << s.m_szText;
        EXPECT_EQ(m_oLog.Take(), "vp") << s.m_szText;
    }
    EXPECT_TRUE(m_pMenu->IsOptionsModified());

    // An index past the list.
    p->m_uIndex = 5;
    // Position 5 lies beyond the default position 3, so there is no language to look up; a visible
    // error text is shown and no signal is raised.
    p->UpdateDisplay();
    EXPECT_EQ(Value(*p), "# ERROR #");
    EXPECT_EQ(m_oLog.Take(), "");

    // A bound language the kind lacks starts at the default position.
    qSLanguage::EType eOther = qSLanguage::JP;
    qCOptionsMenuLanguageElementGameUi* const pOther = Add(&qCGameOptionsMenuGs::AddLanguageOption);
    pOther->Init("Language"_qs, "OptTest"_qs, eOther, qCTResourcePtr<qCLocalText>(), "System"_qs);
    // 3 is the number of languages, and so the position just after the last one.
    EXPECT_EQ(pOther->m_uIndex, 3u);
    EXPECT_FALSE(RightEnabled(*pOther));
}

TEST_F(GameOptionsMenu, EntriesStackAndFollowTheSideActions)
{
    float afValues[3] = {0.5f, 0.5f, 0.5f};
    qCOptionsMenuRatioElementGameUi* ap[3];
    for (unsigned int u = 0; u < 3; ++u)
    {
        ap[u] = Add(&qCGameOptionsMenuGs::AddRatioOption);
        ap[u]->Init("Entry"_qs, &afValues[u], 0.0f, 1.0f, 0.25f);
        ASSERT_NE(ap[u]->GetWindow(), nullptr);
        // Every entry was added with the same rectangle, so the offsets 0, 40 and 80 come from the
        // menu's stacking and not from the caller.
        EXPECT_EQ(ap[u]->GetWindow()->GetPos().m_iY, int(u) * 40) << u;
        // With both side buttons present, Init makes the main button refuse presses. It stays
        // registered in the zone all the same, because it is what navigation selects and what
        // IsSelected is judged by.
        EXPECT_TRUE(ap[u]->m_pMainButton->m_bLocked);
        EXPECT_TRUE(m_pZone->HasRegisterNavigable(*ap[u]->m_pMainButton));
    }
    m_pZone->SetupAsVerticalList();
    // Starting on the middle entry shows that the side actions follow the selection and not simply
    // the first or last entry.
    m_pZone->InitNavigables(false, ap[1]->m_pMainButton);
    EXPECT_FALSE(ap[0]->IsSelected());
    EXPECT_TRUE(ap[1]->IsSelected());

    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Right});
    // A frame without keys releases the key, so that the next press counts as a new stroke. The
    // selected value goes 0.5, 0.75, 0.5, 0.25.
    Frame(c_fConsolesTestDt);
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Left});
    Frame(c_fConsolesTestDt);
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Left});
    EXPECT_EQ(afValues[0], 0.5f);
    EXPECT_EQ(afValues[1], 0.25f);
    EXPECT_EQ(afValues[2], 0.5f);
    EXPECT_EQ(m_oLog.Take(), "vpvpvp");
    EXPECT_TRUE(m_pMenu->IsOptionsModified());

    // At the minimum the left action is left for others.
    afValues[1] = 0.0f;
    // The value was written behind the entry's back, so its left button is still enabled until the
    // display is updated.
    ap[1]->UpdateDisplay();
    Frame(c_fConsolesTestDt);
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Left});
    // The menu eats an action only when it uses it. Here the left button is disabled, so the
    // stroke is still there for whoever asks next.
    EXPECT_TRUE(m_oLeft.GetJustStroke());
    EXPECT_EQ(m_oLog.Take(), "");

    // The exit destroys every entry's screen.
    m_oStack.PopAll(m_tFrame);
    // The zone itself belongs to the fixture and survives the exit; only the entries' windows
    // inside it are gone.
    EXPECT_EQ(m_pZone->GetFirstChild(), nullptr);
}

TEST_F(GameOptionsMenu, ToggleMainButtonFlips)
{
    bool b = false;
    qCOptionsMenuToggleElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddToggleOption);
    p->Init("Subtitles"_qs, &b, "Yes"_qs, "No"_qs, false);
    EXPECT_EQ(Value(*p), "No");
    // When the toggle is not always pressable, its value decides which side is open: false opens
    // the left, true the right. The two side methods are empty in this kind, so the value changes
    // through Flip.
    EXPECT_TRUE(LeftEnabled(*p));
    EXPECT_FALSE(RightEnabled(*p));
    // The framework leaves the main button refusing; a game that wants it unlocks it.
    p->m_pMainButton->ManualPress();
    EXPECT_FALSE(b);
    p->m_pMainButton->m_bLocked = false;
    p->m_pMainButton->ManualPress();
    EXPECT_TRUE(b);
    EXPECT_EQ(Value(*p), "Yes");
    EXPECT_FALSE(LeftEnabled(*p));
    EXPECT_TRUE(RightEnabled(*p));
    EXPECT_EQ(m_oLog.Take(), "vp");
    // Same split as in the other kinds: a change made by the program does not raise
    // changed-by-player.
    p->SetValue(false);
    EXPECT_EQ(m_oLog.Take(), "v");
}

TEST_F(GameOptionsMenu, KeyBindingListensPushedAtTheNextUpdate)
{
    qSOptionsKeyLog oKeys;
    qCInputModule::tKeyBindingCb const oCb(&oKeys, &qSOptionsKeyLog::OnBinding);
    // The input module is global and oKeys is local, so the same callback must be unregistered
    // before the test ends.
    g_oInputsModule.RegisterKeyBindingModifiedNotification(oCb);
    qSInputKey::EType eKey = qSInputKey::KEY_Space;
    qCOptionsMenuKeyBindingElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddKeyBindingOption);
    p->Init("Jump"_qs, &eKey, "Hero Jump"_qs, "Press a key"_qs, true, true, false);
    // Unlike the ratio and language entries, this kind raises value-changed from its Init.
    EXPECT_EQ(m_oLog.Take(), "v");
    EXPECT_EQ(OptText(p->m_pInputDisplay->m_sInputId), "Hero Jump");
    EXPECT_TRUE(p->m_pInputDisplay->IsVisible());
    EXPECT_FALSE(p->m_pValueLabel->IsVisible());

    qCUIEvent oEvent(*p->m_pMainButton);
    p->_OnMainButtonPressed(oEvent);
    EXPECT_EQ(Value(*p), "Press a key");
    EXPECT_TRUE(p->m_pValueLabel->IsVisible());
    EXPECT_FALSE(p->m_pInputDisplay->IsVisible());
    // The press only asks for the listener; the stack is unchanged until the next frame, while the
    // entry already shows its prompt.
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    Frame(c_fConsolesTestDt);
    ASSERT_EQ(m_oStack.GetCount(), 2u);
    qCGameOptionsInputKeyBinderGs* const pBinder = static_cast<qCGameOptionsInputKeyBinderGs*>(m_oStack.GetTop());
    ASSERT_NE(pBinder->GetOverlay(), nullptr);
    ASSERT_NE(m_oGame.GetGameDesktop(), nullptr);
    EXPECT_EQ(pBinder->GetOverlay()->m_pParent, m_oGame.GetGameDesktop());
    // The cover is a child of the game desktop and has its full size, so it lies over the whole
    // screen while the listener waits.
    EXPECT_EQ(pBinder->GetOverlay()->GetSize(), m_oGame.GetGameDesktop()->GetSize());

    Frame(c_fConsolesTestDt, {qSInputKey::KEY_G});
    // The key is found in the frame before, but reaches the entry only when the listener exits, so
    // one more frame is run before checking.
    Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    EXPECT_EQ(eKey, qSInputKey::KEY_G);
    EXPECT_EQ(m_oLog.Take(), "vp");
    ASSERT_EQ(oKeys.m_vpChanged.size(), 1u);
    // The module reports the address of the caller's variable, not a copy, so listeners can match
    // it against their own bindings.
    EXPECT_EQ(oKeys.m_vpChanged[0], &eKey);
    EXPECT_TRUE(m_pMenu->IsOptionsModified());
    EXPECT_TRUE(p->m_pInputDisplay->IsVisible());
    g_oInputsModule.UnregisterKeyBindingModifiedNotification(oCb);
}

namespace
{
struct qSOptionsFoundLog
{
    // A list rather than a single key, so that a second callback for the same press would show.
    void OnFound(qSInputKey::EType a_e) { m_ve.push_back(a_e); }
    std::vector<qSInputKey::EType> m_ve;
};
} // namespace

TEST_F(GameOptionsMenu, KeyListenerTakesTheLastListenedRange)
{
    struct Case
    {
        // Ranges are scanned in turn and a later hit replaces an earlier one: 30 with 96 gives 96
        // while the pad is listened to, and 30 once it is not. Within a range the first hit
        // counts, so 5 with 3 gives 3 whatever the order here. 73 alone closes the listener
        // without a callback, yet pressed together with 30 it does not stop 30 from being taken.
        std::vector<uint32_t> m_vuKeys;
        bool m_bKeyboard, m_bMouse, m_bPad;
        uint32_t m_uFound;                  // 0: no callback
        bool m_bPopped;
    } const aCases[] = {
        {{30, 96}, true, true, true, 96, true},
        {{30, 96}, true, true, false, 30, true},
        {{30, 85}, true, true, false, 85, true},
        {{30, 85}, true, false, false, 30, true},
        {{5, 3}, true, true, true, 3, true},
        {{110, 94}, true, true, true, 110, true},
        {{96}, true, true, false, 0, false},
        {{80, 82}, true, true, true, 0, false},
        {{73}, true, true, true, 0, true},
        {{73, 30}, true, true, true, 30, true},
    };
    for (Case const& c : aCases)
    {
        std::string sCase;
        for (uint32_t u : c.m_vuKeys)
            sCase += std::to_string(u) + " ";
        sCase += std::string(c.m_bKeyboard ? "k" : "") + (c.m_bMouse ? "m" : "") + (c.m_bPad ? "p" : "");
        qSOptionsFoundLog oLog;
        qCGameOptionsInputKeyBinderGs* const p = NewState<qCGameOptionsInputKeyBinderGs>();
        p->Setup(c.m_bKeyboard, c.m_bMouse, c.m_bPad,
                 qCGameOptionsInputKeyBinderGs::tKeyFoundCall(&oLog, &qSOptionsFoundLog::OnFound));
        m_oStack.Push(m_tFrame, *p);
        // An empty frame lets the keys of the previous row go, so that the same key can count as
        // just pressed again.
        Frame(c_fConsolesTestDt);
        Frame(c_fConsolesTestDt, c.m_vuKeys);
        Frame(c_fConsolesTestDt);
        EXPECT_EQ(m_oStack.GetCount(), c.m_bPopped ? 1u : 2u) << sCase;
        // A listener that found nothing is still on the stack. It is removed while oLog, which its
        // callback points to, is alive, and so that the next row starts from the menu alone.
        if (m_oStack.GetCount() == 2u)
            m_oStack.Pop(m_tFrame);
        if (c.m_uFound)
        {
            // An assertion, not an expectation: the next line reads the first element and must not
            // run on an empty list.
            ASSERT_EQ(oLog.m_ve.size(), 1u) << sCase;
            EXPECT_EQ(uint32_t(oLog.m_ve[0]), c.m_uFound) << sCase;
        }
        else
            EXPECT_TRUE(oLog.m_ve.empty()) << sCase;
    }
}

TEST_F(GameOptionsMenu, EscapeLeavesTheBindingAsItWas)
{
    qSOptionsKeyLog oKeys;
    qCInputModule::tKeyBindingCb const oCb(&oKeys, &qSOptionsKeyLog::OnBinding);
    g_oInputsModule.RegisterKeyBindingModifiedNotification(oCb);
    qSInputKey::EType eKey = qSInputKey::KEY_Space;
    qCOptionsMenuKeyBindingElementGameUi* const p = Add(&qCGameOptionsMenuGs::AddKeyBindingOption);
    p->Init("Jump"_qs, &eKey, "Hero Jump"_qs, "Press a key"_qs, true, true, false);
    // Init of this kind raises value-changed, which is dropped so that the empty log checked later
    // speaks only for the cancelled listening.
    m_oLog.Take();
    qCUIEvent oEvent(*p->m_pMainButton);
    p->_OnMainButtonPressed(oEvent);
    Frame(c_fConsolesTestDt);
    ASSERT_EQ(m_oStack.GetCount(), 2u);
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Esc});
    Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    EXPECT_EQ(eKey, qSInputKey::KEY_Space);
    // Cancelling does not set the old key again, which would raise signals: the entry, the input
    // module and the menu's modified flag all stay untouched.
    EXPECT_EQ(m_oLog.Take(), "");
    EXPECT_TRUE(oKeys.m_vpChanged.empty());
    EXPECT_FALSE(m_pMenu->IsOptionsModified());
    g_oInputsModule.UnregisterKeyBindingModifiedNotification(oCb);
}
