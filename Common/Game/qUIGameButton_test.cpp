// The game button: its state table over the three modes (mouse records and
// manual presses), callbacks and sounds with their scene times, locking,
// pad and mouse together, a disabled parent; the sprite sheet's cells and
// times; layout sizes; the stored forms of its style and descriptor.
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Loads the style's sounds and logs each play, beside the button's callbacks,
// into one list with the time it was played at (the last play time the
// style's description of that file keeps).
class qCButtonSoundLog : public qCSoundDescRig
{
public:
    // The lambda keeps references to the log and the style, so both must exist whenever a sound
    // plays. Here the references are merely bound; the style is first read on a play.
    qCButtonSoundLog(std::vector<std::string>& a_rv, qCUIGameButtonStyle const& a_roStyle)
        : qCSoundDescRig{"ui/act.wav", "ui/ref.wav", "ui/hov.wav"}
    {
        m_oModule.m_fOnPlay = [&a_rv, &a_roStyle](qCSoundInstance const& a_ro)
        {
            std::string const sFile = FileOf(a_ro);
            // Stays -1 when the played file is none of the style's three sounds, so an unexpected
            // sound shows in the log as -1.00.
            float fTime = -1.0f;
            // The sound is found again by file name, which works because the three files differ.
            // The time is what the description itself recorded, so the log also checks that the
            // button passed on its scene time.
            for (qCSoundDesc const* p : {&a_roStyle.m_oActivateSound, &a_roStyle.m_oRefusedSound, &a_roStyle.m_oHoverSound})
                if (sFile == p->m_rrSound.GetFileName().m_sz)
                    fTime = p->m_fLastPlayTime;
            a_rv.push_back(qUiFormat("sound %s %.2f", sFile.c_str(), fTime));
        };
    }
};

// Gives a test one button on the desktop whose callbacks and sounds write to m_vLog in the order
// they happen. Tests drive it through Mouse or the manual calls and compare what Take returns, so
// the expected lists check order as well as content.
class qCGameButtonTest : public qCUiTest
{
public:
    qCGameButtonTest() : m_oSounds(m_vLog, m_oStyle)
    {
        // The sound references are filled in before OnGameRegister registers the style; the
        // destructor pairs that with OnGameUnregister.
        m_oStyle.m_oActivateSound.m_rrSound.Set("snd"_qs, "ui/act.wav"_qs);
        m_oStyle.m_oRefusedSound.m_rrSound.Set("snd"_qs, "ui/ref.wav"_qs);
        m_oStyle.m_oHoverSound.m_rrSound.Set("snd"_qs, "ui/hov.wav"_qs);
        m_oStyle.OnGameRegister();
        m_pButton = Make(*m_pDesktop);
    }
    ~qCGameButtonTest() override { m_oStyle.OnGameUnregister(); }

    // Makes a button of 96 x 32 at (100, 100) in the given parent and ties it to this fixture: the
    // style's sounds, the scene clock and the logging callbacks. The button keeps plain pointers
    // to the sounds and the clock, which are members here.
    qCUIGameButton* Make(qCUIWindow& a_roParent)
    {
        qCUIGameButton* const p = new qCUIGameButton;
        a_roParent.AddChild(*p);
        p->_SetPosition(qCInt2(100, 100));
        p->SetSize(96, 32, true);
        p->m_pActivateSound = &m_oStyle.m_oActivateSound;
        p->m_pRefusedSound = &m_oStyle.m_oRefusedSound;
        p->m_pHoverSound = &m_oStyle.m_oHoverSound;
        // The button reads the clock through this pointer, so a test that changes m_tScene changes
        // the time of the next sound without telling the button.
        p->m_pSceneTime = &m_tScene;
        using C = qCTCall1<qCUIEvent&>;
        p->m_oOnActivated = C(this, &qCGameButtonTest::OnActivated);
        p->m_oOnDeactivated = C(this, &qCGameButtonTest::OnDeactivated);
        p->m_oOnHovered = C(this, &qCGameButtonTest::OnHovered);
        p->m_oOnStandard = C(this, &qCGameButtonTest::OnStandard);
        p->m_oOnPressed = C(this, &qCGameButtonTest::OnPressed);
        p->m_oOnMouseEnter = C(this, &qCGameButtonTest::OnEnter);
        return p;
    }
    void OnActivated(qCUIEvent&) { m_vLog.push_back("activated"); }
    void OnDeactivated(qCUIEvent&) { m_vLog.push_back("deactivated"); }
    void OnHovered(qCUIEvent&) { m_vLog.push_back("hovered"); }
    void OnStandard(qCUIEvent&) { m_vLog.push_back("standard"); }
    void OnPressed(qCUIEvent&) { m_vLog.push_back("pressed"); }
    void OnEnter(qCUIEvent&) { m_vLog.push_back("enter"); }

    // One frame of mouse input at a point over the button (or away).
    void Mouse(bool a_bOver, bool a_bLeftHeld)
    {
        // The scene moves on by half a second per call while the frame itself lasts 0.02 s, so the
        // n-th call plays its sounds at n * 0.5. The times in the expected logs come from this:
        // the third call gives 1.50.
        m_tScene.Increment(0.5f);
        // On the desktop the button spans x 100..195 and y 100..131, so (120, 110) is inside it
        // and (400, 400) well outside.
        Run(qSUiFrame(0.02f, a_bOver ? qCInt2(120, 110) : qCInt2(400, 400), a_bLeftHeld ? qSUiFrame::L : 0u));
    }
    std::vector<std::string> Take()
    {
        // Swapping with an empty list clears the log too, so the next Take returns just what
        // happened since this one.
        std::vector<std::string> v;
        v.swap(m_vLog);
        return v;
    }

    std::vector<std::string> m_vLog;
    // Declared after m_vLog, whose reference it takes at construction; m_oStyle follows and is
    // merely bound by then.
    qCButtonSoundLog m_oSounds;
    qCUIGameButtonStyle m_oStyle;
    qSTime m_tScene;                                       // the scene's accumulated time
    qCUIGameButton* m_pButton = nullptr;
};

using qGameButtonLog = std::vector<std::string>;

// One mode with its expected logs for two mouse clicks and two manual presses, and the state after
// the first click. The hover and the first press-down are the same in the three modes, so the test
// holds those itself.
struct qSGameButtonModeCase
{
    qSUIGameButtonMode::EType m_eMode;
    qGameButtonLog m_vFirstRelease, m_vSecondClick, m_vManualFirst, m_vManualSecond;
    qSUIGameButtonState::EType m_eAfterFirst;
};

// qCGameButtonTest is a plain fixture, so the parameter is added through WithParamInterface, which
// keeps the TEST_F cases below free of it.
class qCGameButtonModeTest : public qCGameButtonTest, public testing::WithParamInterface<qSGameButtonModeCase>
{
};
} // namespace

// Two clicks with the mouse, then two manual presses away from it, then one press while disabled.
// The six mouse calls bring the scene to 3.0 s and the three manual presses follow at 4.0, 5.0 and
// 6.0.
TEST_P(qCGameButtonModeTest, MouseAndManualPressesFollowTheStateTable)
{
    qSGameButtonModeCase const& c = GetParam();
    m_pButton->m_eMode = c.m_eMode;
    // First frame, 0.5 s: entering is reported first, then the hover sound plays, and the Hovered
    // callback comes last.
    Mouse(true, false);
    EXPECT_EQ(Take(), (qGameButtonLog{"enter", "sound hov.wav 0.50", "hovered"}));
    // Pressing down makes no sound and activates nothing yet; that waits for the release in the
    // third frame.
    Mouse(true, true);
    EXPECT_EQ(Take(), qGameButtonLog{"pressed"});
    Mouse(true, false);
    EXPECT_EQ(Take(), c.m_vFirstRelease);
    EXPECT_EQ(m_pButton->GetState(), c.m_eAfterFirst);
    // Press and release are taken together, so the log shows whether the button went through
    // Pressed at all. From Active, Select and Switch log no "pressed": Select refuses the click
    // and Switch turns itself off without a sound.
    Mouse(true, true);
    Mouse(true, false);
    EXPECT_EQ(Take(), c.m_vSecondClick);
    // The mouse leaves; the keyboard takes over.
    Mouse(false, false);
    Take();
    // The manual presses have to start from Standard; a Select button left Active would refuse the
    // first one. This direct change must not add a log line, because the next comparison expects
    // the manual press alone.
    if (m_pButton->GetState() != qSUIGameButtonState::Standard)
        m_pButton->SetButtonState(qSUIGameButtonState::Standard, false);
    m_tScene.Increment(1.0f);
    // With the mouse away, a Push button falls back to Standard after activating, not to Hovered
    // as it does after a click.
    m_pButton->ManualPress();
    EXPECT_EQ(Take(), c.m_vManualFirst);
    m_tScene.Increment(1.0f);
    m_pButton->ManualPress();
    EXPECT_EQ(Take(), c.m_vManualSecond);
    // Disabled: every press is refused.
    m_pButton->SetNavEnabled(false);
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Disabled);
    m_tScene.Increment(1.0f);
    m_pButton->ManualPress();
    EXPECT_EQ(Take(), qGameButtonLog{"sound ref.wav 6.00"});
}

// The table for the three modes. Select activates once and then refuses, Push activates and
// releases itself on each press, Switch alternates between on and off, with a sound for on alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, qCGameButtonModeTest,
    testing::Values(
        qSGameButtonModeCase{qSUIGameButtonMode::Select,
                             {"sound act.wav 1.50", "activated"},
                             {"sound ref.wav 2.50"},
                             {"sound act.wav 4.00", "activated"},
                             {"sound ref.wav 5.00"},
                             qSUIGameButtonState::Active},
        qSGameButtonModeCase{qSUIGameButtonMode::Push,
                             {"sound act.wav 1.50", "activated", "deactivated", "hovered"},
                             {"pressed", "sound act.wav 2.50", "activated", "deactivated", "hovered"},
                             {"sound act.wav 4.00", "activated", "deactivated", "standard"},
                             {"sound act.wav 5.00", "activated", "deactivated", "standard"},
                             qSUIGameButtonState::Hovered},
        qSGameButtonModeCase{qSUIGameButtonMode::Switch,
                             {"sound act.wav 1.50", "activated"},
                             {"deactivated", "hovered"},
                             {"sound act.wav 4.00", "activated"},
                             {"deactivated", "standard"},
                             qSUIGameButtonState::Active}),
    [](testing::TestParamInfo<qSGameButtonModeCase> const& a_ro) {
        // The mode's label becomes the end of the test name, so a failure reads as Select, Push or
        // Switch. GoogleTest needs these names unique and made of letters, digits and underscores.
        return std::string(qSUIGameButtonMode::GetLabel(a_ro.param.m_eMode));
    });

// Hovers twice per case and expects the second sound just when enough scene time has passed: 0.1 s
// is too short, 0.25 s is enough. In the paused case the clock stands at 3.0, so no time passes
// and the second hover is silent.
TEST_F(qCGameButtonTest, HoverSoundsAreThrottledBySceneTime)
{
    struct
    {
        char const* szWhat;
        float fFirst, fSecond;
        qGameButtonLog vExpected;
    } const aCases[] = {
        {"0.1 s apart", 1.0f, 1.1f, {"sound hov.wav 1.00"}},
        {"0.25 s apart", 1.0f, 1.25f, {"sound hov.wav 1.00", "sound hov.wav 1.25"}},
        {"paused scene", 3.0f, 3.0f, {"sound hov.wav 3.00"}},
    };
    for (auto const& r : aCases)
    {
        // Registering again starts the throttle afresh. Without it the first hover of the second
        // case, at 1.00, would fall on the time of the last play of the first case and be dropped.
        m_oStyle.m_oHoverSound.GameUnregister();
        m_oStyle.m_oHoverSound.GameRegister();
        m_tScene.m_fTime = r.fFirst;
        m_pButton->ManualHover(true);
        // The button has to leave the hover in between, since it is the change into Hovered that
        // plays the sound.
        m_pButton->ManualHover(false);
        m_tScene.m_fTime = r.fSecond;
        m_pButton->ManualHover(true);
        m_pButton->ManualHover(false);
        qGameButtonLog vSounds;
        // The callbacks also log "hovered" and "standard"; rfind with position 0 is a prefix test
        // that keeps the sound lines.
        for (std::string const& s : Take())
            if (s.rfind("sound", 0) == 0)
                vSounds.push_back(s);
        EXPECT_EQ(vSounds, r.vExpected) << r.szWhat;
    }
    // Outside any scene the time is 0, which the throttle always lets through.
    m_pButton->m_pSceneTime = nullptr;
    m_oStyle.m_oHoverSound.GameUnregister();
    m_oStyle.m_oHoverSound.GameRegister();
    // Both hovers happen at time 0 and both sound, unlike the paused case at 3.0, so a button
    // without a scene clock is not silenced after its first hover.
    for (int i = 0; i < 2; ++i)
    {
        m_pButton->ManualHover(true);
        m_pButton->ManualHover(false);
    }
    EXPECT_EQ(Take(), (qGameButtonLog{"sound hov.wav 0.00", "hovered", "standard", "sound hov.wav 0.00", "hovered", "standard"}));
}

// Locking leaves the hover alone but turns a click into a refusal. The sound comes on release, in
// the third frame at 1.50, and neither "pressed" nor a state change is seen.
TEST_F(qCGameButtonTest, LockedButtonHoversButOnlyRefusesClicks)
{
    m_pButton->m_bLocked = true;
    Mouse(true, false);
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Hovered);
    // Drops the enter and hover lines of the first frame, so the comparison below covers the click
    // alone.
    Take();
    Mouse(true, true);
    Mouse(true, false);
    EXPECT_EQ(Take(), qGameButtonLog{"sound ref.wav 1.50"});
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Hovered);
}

// A pad that moves its selection away takes the button to Standard although the mouse still rests
// on it. The mouse gets it back by leaving and entering again, not by staying.
TEST_F(qCGameButtonTest, PadLeavingAMouseHoveredButtonKeepsItStandardUntilTheMouseReenters)
{
    Mouse(true, false);
    ASSERT_EQ(m_pButton->GetState(), qSUIGameButtonState::Hovered);
    m_pButton->SetNavSelected(false);
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Standard);
    // Two more frames with the mouse at rest, so a hover that came back one frame late would fail
    // the check as well.
    Mouse(true, false);
    Mouse(true, false);
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Standard);
    Mouse(false, false);
    Mouse(true, false);
    EXPECT_EQ(m_pButton->GetState(), qSUIGameButtonState::Hovered);
}

// Under a disabled parent a change of state is ignored, with one exception: an Active Push button
// may still move on, so it does not stay stuck in a state meant to be momentary. The log shows
// that ignored changes call nothing back.
TEST_F(qCGameButtonTest, DisabledParentLetsOnlyAnActivePushButtonChange)
{
    qCUIWindow* const pParent = m_pDesktop->AddWindow();
    qCUIGameButton* const p = Make(*pParent);
    // The parent is disabled, not the button, so the button itself does not go to its Disabled
    // state.
    pParent->SetFlag(qCUIWindow::c_uFlagEnabled, false);
    struct
    {
        qSUIGameButtonMode::EType eMode;
        qSUIGameButtonState::EType eFrom;
        qSUIGameButtonState::EType eExpected;
        qGameButtonLog vLog;
    } const aCases[] = {
        {qSUIGameButtonMode::Push, qSUIGameButtonState::Active, qSUIGameButtonState::Hovered, {"deactivated", "hovered"}},
        {qSUIGameButtonMode::Push, qSUIGameButtonState::Standard, qSUIGameButtonState::Standard, {}},
        {qSUIGameButtonMode::Select, qSUIGameButtonState::Active, qSUIGameButtonState::Active, {}},
        {qSUIGameButtonMode::Switch, qSUIGameButtonState::Active, qSUIGameButtonState::Active, {}},
    };
    for (auto const& r : aCases)
    {
        p->m_eMode = r.eMode;
        // Puts the button in the starting state directly, without the rules tested here; whatever
        // that logged is thrown away.
        p->SetButtonState(r.eFrom, false);
        Take();
        // This is the call under test: it asks for Hovered and the rules decide whether the button
        // follows.
        p->_ChangeButtonState(qSUIGameButtonState::Hovered);
        EXPECT_EQ(p->GetState(), r.eExpected);
        EXPECT_EQ(Take(), r.vLog);
    }
}

// Follows the sheet's clock through one run, the loop, a negative step and settings that cannot
// play. Four cells at 12 per second last 4 / 12 = 0.333 s.
TEST_F(qCGameButtonTest, SheetOfFourCellsPlaysThenLoopsAfterTheLoopCell)
{
    // A texture without contents is enough, since this test looks at cells and times and draws
    // nothing.
    qCTexture oSheet;
    m_pButton->m_arBackgroundTextures[0]._Set(&oSheet);
    qCUIGameButtonStateAnim& r = m_pButton->m_aoStateAnims[0];
    r.m_bSheetAnimated = true;
    r.m_uColumns = 4;
    r.m_uRows = 1;
    r.m_uLoopFrame = 0;
    r.m_fFramesPerSecond = 12.0f;
    // With true the state starts at the end of its animation, cell 3 of 4; with false, as below,
    // it starts from cell 0.
    m_pButton->SetButtonState(qSUIGameButtonState::Standard, true);
    EXPECT_EQ(m_pButton->GetCurrentSheetCell(), 3u);          // created at its last cell
    m_pButton->SetButtonState(qSUIGameButtonState::Standard, false);
    std::vector<unsigned int> vCells;
    qSTime t;
    // The first step is half a cell and the later ones a whole cell, so the samples fall at 0.5,
    // 1.5, 2.5 and 3.5 cells and rounding cannot push one over a border.
    t.m_fDelta = 1.0f / 24.0f;                             // mid-cell samples
    m_pButton->Update(t);
    vCells.push_back(m_pButton->GetCurrentSheetCell());
    t.m_fDelta = 1.0f / 12.0f;
    for (int i = 0; i < 3; ++i)
    {
        m_pButton->Update(t);
        vCells.push_back(m_pButton->GetCurrentSheetCell());
    }
    EXPECT_EQ(vCells, (std::vector<unsigned int>{0, 1, 2, 3}));
    // Exactly the end of the fourth cell. The next update goes to the cell after the loop cell:
    // loop frame 0 gives cell 1, which starts at 1 / 12 s. The 0.001 s step is not carried over,
    // as the narrow tolerance shows.
    m_pButton->m_fSheetTime = 1.0f / 3.0f;
    t.m_fDelta = 0.001f;
    m_pButton->Update(t);
    EXPECT_NEAR(m_pButton->m_fSheetTime, 1.0f / 12.0f, 1e-6f);
    // Half a cell further is 1.5 / 12 s, the middle of cell 1.
    t.m_fDelta = 1.0f / 24.0f;
    m_pButton->Update(t);
    EXPECT_EQ(m_pButton->GetCurrentSheetCell(), 1u);
    // A step back past the start is held at 0, so the time cannot go negative.
    t.m_fDelta = -5.0f;
    m_pButton->Update(t);
    EXPECT_EQ(m_pButton->m_fSheetTime, 0.0f);

    // Stored grids of 0 and cell rates that cannot play stay on the first cell.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // A grid with no columns, then rates that are not a number, zero, or so small that one cell
    // would last 100 million seconds. Dividing by these must not leave an infinite or NaN sheet
    // time.
    for (auto [uColumns, fCps] : {std::pair{0u, 12.0f}, std::pair{4u, fNaN}, std::pair{4u, 0.0f}, std::pair{4u, 1e-8f}})
    {
        r.m_uColumns = uColumns;
        r.m_fFramesPerSecond = fCps;
        // Passing true asks for the last cell, so finding cell 0 afterwards shows that the rate
        // was turned down and not just that no time had passed.
        m_pButton->SetButtonState(qSUIGameButtonState::Standard, true);
        t.m_fDelta = 0.5f;
        m_pButton->Update(t);
        EXPECT_TRUE(std::isfinite(m_pButton->m_fSheetTime));
        // A grid with no cells has no current cell to ask for, so the end of its sequence is
        // checked instead.
        if (uColumns == 0)
            EXPECT_EQ(m_pButton->m_oSheetSequence.m_uEndFrame, 0u);
        else
            EXPECT_EQ(m_pButton->GetCurrentSheetCell(), 0u) << fCps;
    }
    // The button lives on in the fixture while oSheet ends with this test, so both of the button's
    // references to it are dropped here.
    m_pButton->m_arBackgroundTextures[0]._Set(nullptr);
    m_pButton->m_oSheetInput.m_pTexture._Set(nullptr);
}

// Pressed and Active borrow the Hovered picture when they have none of their own; Standard and
// Disabled borrow nothing.
TEST_F(qCGameButtonTest, PressedAndActiveFallBackToTheHoveredPicture)
{
    qCTexture oHovered, oActive;
    m_pButton->m_arPictures[qSUIGameButtonState::Hovered]._Set(&oHovered);
    struct
    {
        qSUIGameButtonState::EType e;
        qCTexture const* pExpected;
    } const aCases[] = {{qSUIGameButtonState::Standard, nullptr},
                        {qSUIGameButtonState::Hovered, &oHovered},
                        {qSUIGameButtonState::Pressed, &oHovered},
                        {qSUIGameButtonState::Active, &oHovered},
                        {qSUIGameButtonState::Disabled, nullptr}};
    for (auto const& c : aCases)
    {
        m_pButton->SetButtonState(c.e, false);
        EXPECT_EQ(m_pButton->GetCurStateButtonPicture(), c.pExpected) << c.e;
    }
    // Once Active has its own picture, that one is used before the Hovered one.
    m_pButton->m_arPictures[qSUIGameButtonState::Active]._Set(&oActive);
    m_pButton->SetButtonState(qSUIGameButtonState::Active, false);
    EXPECT_EQ(m_pButton->GetCurStateButtonPicture(), &oActive);
    // The two textures are local and the button outlives them, so their references are dropped
    // before the test ends.
    m_pButton->m_arPictures[qSUIGameButtonState::Hovered]._Set(nullptr);
    m_pButton->m_arPictures[qSUIGameButtonState::Active]._Set(nullptr);
}

TEST(qCUIGameButtonDesc, TextHeightRoundsHalvesDownAndAutoSizesFollowTheSheet)
{
    struct
    {
        // Exact halves go down, towards minus infinity: 1.5 gives 1, 2.5 gives 2 and -1.5 gives
        // -2, the result of ceil(f - 0.5). Rounding halves to even would give 2 for 1.5, and
        // rounding towards zero would give -1 for -1.5.
        float f;
        int i;
    } const aCases[] = {{6 * 0.25f, 1}, {10 * 0.25f, 2}, {11 * 0.25f, 3}, {0.5f, 0}, {-1.5f, -2}};
    for (auto const& c : aCases)
        EXPECT_EQ(qUIGameButtonRoundHalfDown(c.f), c.i) << c.f;
    // Converting NaN to int is undefined in C++, so the function has to catch it, and gives 0.
    EXPECT_EQ(qUIGameButtonRoundHalfDown(std::numeric_limits<float>::quiet_NaN()), 0);

    qCUIGameButtonDesc oDesc;
    qC2dElementDesc oPlain;
    qCIntRect const oRect(0, 0, 1920, 1080);
    // Four columns make one cell a quarter as wide as the sheet. For a given height the width is
    // therefore a quarter of the plain element's, and for a given width the height is four times
    // as large.
    oDesc.m_oStyle.m_aoStateAnims[0].m_uColumns = 4;
    EXPECT_EQ(oDesc.AutoComputeWidth(oRect, 100), oPlain.AutoComputeWidth(oRect, 100) / 4);
    EXPECT_EQ(oDesc.AutoComputeHeight(oRect, 100), oPlain.AutoComputeHeight(oRect, 100) * 4);
    oDesc.m_oStyle.m_aoStateAnims[0].m_uColumns = 0;       // counts as 1: no division by zero
    EXPECT_EQ(oDesc.AutoComputeWidth(oRect, 100), oPlain.AutoComputeWidth(oRect, 100));
}

// Sets fields in the descriptor, its style and its parents to values unlike their defaults, so a
// field that is not stored comes back different. The second half then builds an older text by
// hand.
TEST(qCUIGameButtonDesc, StoredFormsRoundTripAndKeepDefaultsOfShortArrays)
{
    qCUIGameButtonDesc oDesc;
    oDesc.m_sName = "ok";
    oDesc.m_eMode = qSUIGameButtonMode::Switch;
    oDesc.m_sStyleName = "shared";
    oDesc.m_sRawText = "OK";
    oDesc.m_aoPictureColors[2] = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    oDesc.m_oStyle.m_aoStateAnims[3].m_sElementAnim = "pulse";
    oDesc.m_oStyle.m_aoStateAnims[3].m_uColumns = 4;
    oDesc.m_oStyle.m_aoBackgroundColors[4] = qCColor(0.5f, 0.5f, 0.5f, 0.5f);
    oDesc.m_oStyle.m_oHoverSound.m_fVolume = 0.75f;
    oDesc.m_oStyle.m_oTextStyle.m_fSize = 0.25f;
    oDesc.m_sUpNeighbourName = "up";
    // The text and the binary form run through the same checks, each into a fresh object, so
    // nothing from the first pass can hide a loss in the second.
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oDesc) : SaveText(oDesc);
        qCUIGameButtonDesc oBack;
        ASSERT_TRUE(qUiLoadObject(s, oBack, bBinary)) << bBinary;
        EXPECT_EQ(oBack.m_eMode, qSUIGameButtonMode::Switch);
        EXPECT_STREQ(oBack.m_sStyleName.m_sz, "shared");
        EXPECT_STREQ(oBack.m_sRawText.m_sz, "OK");
        EXPECT_STREQ(oBack.m_sUpNeighbourName.m_sz, "up");
        EXPECT_EQ(oBack.m_aoPictureColors[2], qCColor(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_STREQ(oBack.m_oStyle.m_aoStateAnims[3].m_sElementAnim.m_sz, "pulse");
        EXPECT_EQ(oBack.m_oStyle.m_aoStateAnims[3].m_uColumns, 4u);
        EXPECT_EQ(oBack.m_oStyle.m_aoBackgroundColors[4], qCColor(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(oBack.m_oStyle.m_oHoverSound.m_fVolume, 0.75f);
        EXPECT_EQ(oBack.m_oStyle.m_oTextStyle.m_fSize, 0.25f);
    }
    // Minor 9: no picture colours stored, white kept.
    std::string sText = SaveText(oDesc);
    // This changes just the version in the class table. The body still holds the picture colours,
    // which a 1.9 file does not have, so they are cut next.
    std::string const sNine = Replace(sText, "qCUIGameButtonDesc[256146614](1.10)", "qCUIGameButtonDesc[256146614](1.9)");
    // The picture colours are the last array stored, so the last array header marks where they
    // begin. The text after it is dropped and the object's closing brace put back.
    size_t const uLast = sNine.rfind("u|Array.Length=5");
    ASSERT_NE(uLast, std::string::npos);
    std::string const sCut = sNine.substr(0, uLast) + "}\n";
    qCUIGameButtonDesc oNine;
    ASSERT_TRUE(qUiLoadObject(sCut, oNine, false)) << sCut;
    // oDesc has another colour in this entry, so white shows that the default was kept.
    EXPECT_EQ(oNine.m_aoPictureColors[2], qColors::White);
}

namespace
{
// The text form with the n-th (from 1) array of colours stored with another
// count: entries cut from its end, or copies of its last entry appended.
std::string GameButtonColoursWithCount(std::string const& a_s, int a_iArray, unsigned int a_uCount)
{
    // Each search starts one past the last hit, so after a_iArray rounds u stands on the header of
    // that array. In a saved style the third one holds the background colours, after the textures
    // and the state animations.
    size_t u = 0;
    for (int i = 0; i < a_iArray; ++i)
        u = a_s.find("u|Array.Length=5\n", u + 1);
    size_t const uBody = u + std::string("u|Array.Length=5\n").size();
    // Room for twenty lines of the shortest form, 120 characters, and 200 more for longer numbers.
    // The loop takes its twenty lines from this piece.
    std::string sEntries = a_s.substr(uBody, 20 * std::string("f|r=1\n").size() + 200);
    std::vector<std::string> vLines;
    size_t uPos = 0;
    // Five colours of four channels make twenty lines. Each keeps its line break, and uPos ends
    // just behind the last one.
    for (int i = 0; i < 20; ++i)
    {
        size_t const uEnd = sEntries.find('\n', uPos);
        vLines.push_back(sEntries.substr(uPos, uEnd - uPos + 1));
        uPos = uEnd + 1;
    }
    std::string sNew = "u|Array.Length=" + std::to_string(a_uCount) + "\n";
    for (unsigned int e = 0; e < a_uCount; ++e)
        for (unsigned int k = 0; k < 4; ++k)
            sNew += vLines[std::min(e, 4u) * 4 + k];
    // uPos counts from uBody, so the rest of the text goes on right after the old fifth entry,
    // whatever the new count is.
    return a_s.substr(0, u) + sNew + a_s.substr(uBody + uPos);
}
} // namespace

// Loads the background colours once with three entries and once with seven. Reds of 0.125 * (u +
// 1) tell the entries apart: entry 2 is 0.375 and entry 4 is 0.625.
TEST(qCUIGameButtonStyle, ShortArraysKeepDefaultsAndLongOnesDropTheRest)
{
    qCUIGameButtonStyle oStyle;
    for (unsigned int u = 0; u < 5; ++u)
        oStyle.m_aoBackgroundColors[u] = qCColor(0.125f * (u + 1), 0.0f, 0.0f, 1.0f);
    // A marker at the start of the next array. If the reader took too few or too many background
    // entries, this colour would not come back in its place.
    oStyle.m_aoTextColors[0] = qCColor(0.0f, 1.0f, 0.0f, 1.0f);
    std::string const s = SaveText(oStyle);
    qCUIGameButtonStyle oThree;
    ASSERT_TRUE(qUiLoadObject(GameButtonColoursWithCount(s, 3, 3), oThree, false));
    EXPECT_EQ(oThree.m_aoBackgroundColors[2], qCColor(0.375f, 0.0f, 0.0f, 1.0f));
    // Entries 3 and 4 were not in the file, so they keep the white of a new style.
    EXPECT_EQ(oThree.m_aoBackgroundColors[3], qColors::White);
    EXPECT_EQ(oThree.m_aoBackgroundColors[4], qColors::White);
    EXPECT_EQ(oThree.m_aoTextColors[0], qCColor(0.0f, 1.0f, 0.0f, 1.0f));   // the next array read in place
    qCUIGameButtonStyle oSeven;
    // The reader has to read past the two surplus entries, not just ignore them, or the text
    // colours would start in the wrong place.
    ASSERT_TRUE(qUiLoadObject(GameButtonColoursWithCount(s, 3, 7), oSeven, false));
    EXPECT_EQ(oSeven.m_aoBackgroundColors[4], qCColor(0.625f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(oSeven.m_aoTextColors[0], qCColor(0.0f, 1.0f, 0.0f, 1.0f));
}

// Makes a 1.0 file out of a 1.1 file: the version is changed in the class table, and the element
// animation, which 1.0 does not store, is taken out of each entry.
TEST(qCUIGameButtonStyle, StateAnimationsOfMinorZeroHaveNoElementAnimation)
{
    qCUIGameButtonStyle oStyle;
    for (qCUIGameButtonStateAnim& r : oStyle.m_aoStateAnims)
    {
        r.m_sElementAnim = "EA";
        r.m_fFramesPerSecond = 7.0f;
    }
    std::string s = Replace(SaveText(oStyle), "qCUIGameButtonStateAnim[256146599](1.1)",
                            "qCUIGameButtonStateAnim[256146599](1.0)");
    // "s|=EA" and its line break are six characters. The search starts over after each cut until
    // the five entries have lost theirs.
    for (size_t u = s.find("s|=EA\n"); u != std::string::npos; u = s.find("s|=EA\n"))
        s.erase(u, 6);
    qCUIGameButtonStyle oBack;
    ASSERT_TRUE(qUiLoadObject(s, oBack, false)) << s;
    for (qCUIGameButtonStateAnim const& r : oBack.m_aoStateAnims)
    {
        EXPECT_STREQ(r.m_sElementAnim.m_sz, "");
        // The rate comes last in a 1.0 entry, so 7 in each entry shows that the reader stopped at
        // the right field and did not slip into the next entry.
        EXPECT_EQ(r.m_fFramesPerSecond, 7.0f);
    }
}

// Files this code did not write, of both minor versions: each field a
// different value, so two fields swapped in the reader fail here.
TEST(qCUIGameButtonStateAnim, HandWrittenFilesLoadFieldByField)
{
    // The same entry in both versions; a 1.0 entry ends after the rate, so its element animation
    // must come back empty.
    struct
    {
        char const* m_szVersion;
        char const* m_szElementAnim;                       // null: not stored
        char const* m_szExpected;
    } const aCases[] = {{"1.1", "s|=pulse\n", "pulse"}, {"1.0", nullptr, ""}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szVersion);
        // The saver's header, a table with the class and its base, and one object of class 0. The
        // fields carry a type letter but no name, so their order alone decides where a value goes;
        // the three unsigned values 4, 3 and 7 differ for that reason.
        std::string const sFile = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                                              "*Class0=qCUIGameButtonStateAnim[256146599](") +
                                  c.m_szVersion +
                                  ")<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n"
                                  "b|=1\nu|=4\nu|=3\nu|=7\nf|=24.5\n" +
                                  (c.m_szElementAnim ? c.m_szElementAnim : "") + "}\n";
        qCUIGameButtonStateAnim o;
        ASSERT_TRUE(qUiLoadObject(sFile, o, false)) << sFile;
        EXPECT_TRUE(o.m_bSheetAnimated);
        EXPECT_EQ(o.m_uColumns, 4u);
        EXPECT_EQ(o.m_uRows, 3u);
        EXPECT_EQ(o.m_uLoopFrame, 7u);
        EXPECT_EQ(o.m_fFramesPerSecond, 24.5f);
        EXPECT_STREQ(o.m_sElementAnim.m_sz, c.m_szExpected);
    }
}

namespace
{
// A style's own fields as a file this code did not write: every entry of
// every array, every sound and every rectangle a value of its own.
// The classes of the state animations, the sounds and the text style are
// named by their indices in the file's class table.
std::string HandWrittenGameButtonStyleBody(char const* a_szAnimClass, char const* a_szSoundClass,
                                           char const* a_szTextClass)
{
    // A texture reference is two strings, the first empty here. The file itself holds ui\\t0.png
    // with a doubled backslash, and it is read back as ui/t0.png.
    std::string s = "u|Array.Length=5\n";
    for (int i = 0; i < 5; ++i)
        s += "s|=\ns|=ui\\\\t" + std::to_string(i) + ".png\n";
    s += "u|Array.Length=5\n";
    // Entry 2 becomes flag 0, 4 columns, 5 rows, loop frame 6, 12 cells per second and "anim2".
    // Within an entry the three unsigned values differ, so two swapped ones are noticed.
    for (int i = 0; i < 5; ++i)
        s += "<array>[" + std::to_string(i) + "]=" + a_szAnimClass + "\n{\nb|=" + std::to_string(i % 2) + "\nu|=" +
             std::to_string(i + 2) + "\nu|=" + std::to_string(i + 3) + "\nu|=" + std::to_string(i + 4) + "\nf|=" +
             std::to_string(10 + i) + "\ns|=anim" + std::to_string(i) + "\n}\n";
    // Background tints 0.1 .. 0.5 in red, text colours 0.1 .. 0.5 in green.
    for (char const* const szChannel : {"r", "g"})
    {
        s += "u|Array.Length=5\n";
        for (int i = 0; i < 5; ++i)
            for (char const* const sz : {"r", "g", "b", "a"})
                s += std::string("f|") + sz + "=" + (sz == std::string(szChannel) ? "0." + std::to_string(i + 1) : "0") +
                     "\n";
    }
    // Activation, refusal and hover sounds: each its own file and volume.
    struct
    {
        char const* m_szFile;
        char const* m_szVolume;
    } const aSounds[] = {{"act", "0.6"}, {"ref", "0.7"}, {"hov", "0.8"}};
    // The volume is the second number, after 0.25, and differs per sound, so both a swapped sound
    // and a neighbouring field read in its place are caught.
    for (auto const& r : aSounds)
        s += std::string("=") + a_szSoundClass + "\n{\ns|=\ns|=ui\\\\" + r.m_szFile + ".wav\nf|=0.25\nf|=" + r.m_szVolume +
             "\nf|=25\nf|=100\nf|=1\nf|=0\nf|=-1\nf|=-1\nb|=0\nb|=0\n}\n";
    // Picture offset, picture size, text offset, text size.
    s += "b|=0\nb|=1\nf|=0.125\nf|=0.25\n"
         "b|=0\nb|=0\nf|=0.375\nf|=0.5\n"
         "b|=0\nb|=1\nf|=0.625\nf|=0.75\n"
         "b|=0\nb|=0\nf|=0.875\nf|=1.5\n";
    // After the two strings come four colour channels, then the size 0.0625, a flag and the
    // horizontal and vertical alignments, 0 and 2.
    s += std::string("=") + a_szTextClass + "\n{\ns|=\ns|=\nf|=1\nf|=1\nf|=1\nf|=1\nf|=0.0625\nb|=0\nu|=0\nu|=2\n}\n";
    return s;
}

// The counterpart of HandWrittenGameButtonStyleBody: it works out the same values again from the
// index. A change to one needs the same change in the other.
void ExpectHandWrittenGameButtonStyle(qCUIGameButtonStyle const& a_ro)
{
    for (unsigned int u = 0; u < 5; ++u)
    {
        SCOPED_TRACE(u);
        std::string const sTexture = "ui/t" + std::to_string(u) + ".png";
        EXPECT_STREQ(a_ro.m_arTextures[u].m_sStreamId.m_sz, sTexture.c_str());
        qCUIGameButtonStateAnim const& r = a_ro.m_aoStateAnims[u];
        EXPECT_EQ(r.m_bSheetAnimated, u % 2 == 1);
        EXPECT_EQ(r.m_uColumns, u + 2);
        EXPECT_EQ(r.m_uRows, u + 3);
        EXPECT_EQ(r.m_uLoopFrame, u + 4);
        EXPECT_EQ(r.m_fFramesPerSecond, float(10 + u));
        EXPECT_STREQ(r.m_sElementAnim.m_sz, ("anim" + std::to_string(u)).c_str());
        // 0.1f times 3 need not be the same float as the 0.3 read from the file, so these are
        // compared with EXPECT_FLOAT_EQ.
        float const f = 0.1f * float(u + 1);
        EXPECT_FLOAT_EQ(a_ro.m_aoBackgroundColors[u].m_fR, f);
        EXPECT_EQ(a_ro.m_aoBackgroundColors[u].m_fG, 0.0f);
        EXPECT_EQ(a_ro.m_aoTextColors[u].m_fR, 0.0f);
        EXPECT_FLOAT_EQ(a_ro.m_aoTextColors[u].m_fG, f);
    }
    EXPECT_STREQ(a_ro.m_oActivateSound.m_rrSound.m_sStreamId.m_sz, "ui/act.wav");
    EXPECT_STREQ(a_ro.m_oRefusedSound.m_rrSound.m_sStreamId.m_sz, "ui/ref.wav");
    EXPECT_STREQ(a_ro.m_oHoverSound.m_rrSound.m_sStreamId.m_sz, "ui/hov.wav");
    EXPECT_FLOAT_EQ(a_ro.m_oActivateSound.m_fVolume, 0.6f);
    EXPECT_FLOAT_EQ(a_ro.m_oRefusedSound.m_fVolume, 0.7f);
    EXPECT_FLOAT_EQ(a_ro.m_oHoverSound.m_fVolume, 0.8f);
    // In the order they are stored, so that the index gives both the flag and the values: even
    // ones are absolute, and X runs 0.125, 0.375, 0.625, 0.875.
    qC2dElemCoord const* const apCoords[] = {&a_ro.m_oPictureOffset, &a_ro.m_oPictureSize, &a_ro.m_oTextOffset,
                                             &a_ro.m_oTextSize};
    for (unsigned int u = 0; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(apCoords[u]->m_bAbsolute, u % 2 == 0);
        EXPECT_EQ(apCoords[u]->m_fPosX, 0.125f + 0.25f * float(u));
        // The last Y is 1.5 in the file, off the series that would give 1.0. The values are sums
        // of eighths, which floats hold exactly, so plain equality will do.
        EXPECT_EQ(apCoords[u]->m_fPosY, u == 3 ? 1.5f : 0.25f + 0.25f * float(u));
    }
    EXPECT_EQ(a_ro.m_oTextStyle.m_fSize, 0.0625f);
    EXPECT_EQ(a_ro.m_oTextStyle.m_uHAlign, 0u);
    EXPECT_EQ(a_ro.m_oTextStyle.m_uVAlign, 2u);
}

char const* const g_szHandWrittenHeader = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
} // namespace

// Files this code did not write, each field a different value: two fields
// swapped in a reader fail here.
TEST(qCUIGameButtonStyle, AHandWrittenStyleFillsEachField)
{
    // The body names its classes by their place in this table: C3 is the state animation, C4 the
    // sound and C5 the text style. Adding or moving a class means changing the count, the
    // base-independent indices and these three arguments together.
    std::string const sFile = std::string(g_szHandWrittenHeader) +
                              "*Classes=6\n"
                              "*Class0=qCUIGameButtonStyle[256146624](1.0)<[12668469]\n"
                              "*Class1=qI2dElementStyle[12668469](1.0)<[1941868]\n"
                              "*Class2=qISerializable[1941868](1.0)\n"
                              "*Class3=qCUIGameButtonStateAnim[256146599](1.1)<[1941868]\n"
                              "*Class4=qCSoundDesc[151943977](1.8)<[1941868]\n"
                              "*Class5=qCTextStyle[184037338](1.0)<[12668469]\n"
                              "*Objects=0\nObject=C0\n{\n" +
                              HandWrittenGameButtonStyleBody("C3", "C4", "C5") + "}\n";
    qCUIGameButtonStyle oStyle;
    ASSERT_TRUE(qUiLoadObject(sFile, oStyle, false)) << sFile;
    ExpectHandWrittenGameButtonStyle(oStyle);
}

// Wraps the same style body into a whole descriptor and loads it at minors 10 and 9, which differ
// in the file by the trailing array of picture colours.
TEST(qCUIGameButtonDesc, AHandWrittenDescriptorFillsEachFieldAtBothMinors)
{
    struct
    {
        char const* m_szVersion;
        bool m_bPictureColours;                            // stored from minor 10
    } const aCases[] = {{"1.10", true}, {"1.9", false}};
    // The three extra classes of the descriptor come first in the table, so the style's parts are
    // C6, C7 and C8 here where the style test has C3, C4 and C5.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szVersion);
        // The element and navigable parts at their defaults but for the
        // four neighbour names; then the descriptor's own fields.
        std::string sFile = std::string(g_szHandWrittenHeader) +
                            "*Classes=9\n"
                            "*Class0=qCUIGameButtonDesc[256146614](" +
                            c.m_szVersion +
                            ")<[256136835]\n"
                            "*Class1=qCUINavigableDesc[256136835](1.0)<[126437069]\n"
                            "*Class2=qC2dElementDesc[126437069](1.11)<[1941868]\n"
                            "*Class3=qISerializable[1941868](1.0)\n"
                            "*Class4=qCUIGameButtonStyle[256146624](1.0)<[12668469]\n"
                            "*Class5=qI2dElementStyle[12668469](1.0)<[1941868]\n"
                            "*Class6=qCUIGameButtonStateAnim[256146599](1.1)<[1941868]\n"
                            "*Class7=qCSoundDesc[151943977](1.8)<[1941868]\n"
                            "*Class8=qCTextStyle[184037338](1.0)<[12668469]\n"
                            "*Objects=0\nObject=C0\n{\n"
                            "b|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\n"
                            "s|=\nb|=1\nb|=0\nf|=0\ns|=\nf|=0\nu|=0\nu|Vector.Length=0\ns|=\n"
                            "s|=up\ns|=down\ns|=left\ns|=right\n"
                            "i|=2\n=C4\n{\n" +
                            HandWrittenGameButtonStyleBody("C6", "C7", "C8") +
                            "}\n"
                            "s|=shared\n"
                            "u|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=BTN_OK\n"
                            "s|=Okay\n"
                            "u|Array.Length=5\n";
        for (int i = 0; i < 5; ++i)
            sFile += "s|=\ns|=ui\\\\p" + std::to_string(i) + ".png\n";
        if (c.m_bPictureColours)
        {
            sFile += "u|Array.Length=5\n";
            // std::to_string writes six decimals, so entry 0 is stored as 0.125000. The multiples
            // of 0.125 survive this unchanged and can be compared exactly below.
            for (int i = 0; i < 5; ++i)
                sFile += "f|r=0\nf|g=0\nf|b=" + std::to_string(0.125 * (i + 1)) + "\nf|a=1\n";
        }
        sFile += "}\n";
        qCUIGameButtonDesc oDesc;
        ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false)) << sFile;
        EXPECT_STREQ(oDesc.m_sUpNeighbourName.m_sz, "up");
        EXPECT_STREQ(oDesc.m_sRightNeighbourName.m_sz, "right");
        // The mode is stored as the number 2, which is Switch.
        EXPECT_EQ(oDesc.m_eMode, qSUIGameButtonMode::Switch);
        ExpectHandWrittenGameButtonStyle(oDesc.m_oStyle);
        EXPECT_STREQ(oDesc.m_sStyleName.m_sz, "shared");
        EXPECT_STREQ(oDesc.m_oText.GetId().m_sz, "BTN_OK");
        // The largest 32-bit unsigned value, as written in the file; a reader that went through a
        // signed or narrower type could lose it.
        EXPECT_EQ(oDesc.m_oText.GetIndex(), 4294967295u);
        EXPECT_STREQ(oDesc.m_sRawText.m_sz, "Okay");
        for (unsigned int u = 0; u < 5; ++u)
        {
            SCOPED_TRACE(u);
            EXPECT_STREQ(oDesc.m_arPictures[u].m_sStreamId.m_sz, ("ui/p" + std::to_string(u) + ".png").c_str());
            // Without the stored array the five colours keep the default white, and the pictures
            // read just before it are still checked.
            EXPECT_EQ(oDesc.m_aoPictureColors[u],
                      c.m_bPictureColours ? qCColor(0.0f, 0.0f, 0.125f * float(u + 1), 1.0f) : qColors::White);
        }
    }
}

// Compares addresses, not contents: the descriptor must hand out the registered object itself, or
// its own style when the name is empty or not registered.
TEST(qCUIGameButtonDesc, NamedSharedStyleWinsAndAnUnknownNameFallsBack)
{
    qCUIGameButtonStyle oShared;
    oShared.m_sName = "shared";
    oShared.m_aoStateAnims[0].m_uColumns = 4;
    // The manager hands back this very object, which is local, so it has to be unregistered before
    // the test ends.
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oShared);
    qCUIGameButtonDesc oDesc;
    EXPECT_EQ(&oDesc.GetCurrentButtonStyle(), &oDesc.m_oStyle);
    oDesc.m_sStyleName = "shared";
    EXPECT_EQ(&oDesc.GetCurrentButtonStyle(), &oShared);
    oDesc.m_sStyleName = "nobody";
    EXPECT_EQ(&oDesc.GetCurrentButtonStyle(), &oDesc.m_oStyle);
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oShared);
}

// Files store a class as name[id](major.minor), as the hand-written ones above show. A changed id
// or version therefore changes what saved files say about their classes, and this table pins both.
TEST(qCUIGameButtonRegistration, LabelsIdsAndVersions)
{
    struct
    {
        qIMetaClass const* p;
        unsigned int uId;
        char const* szLabel;
        unsigned int uMajor, uMinor;
    } const aCases[] = {
        {qCTRegisterClass<qCUIGameButtonStateAnim>::MetaClass(), 256146599, "Game Button State Anim", 1, 1},
        {qCTRegisterClass<qCUIGameButtonStyle>::MetaClass(), 256146624, "UI Game Button Style", 1, 0},
        {qCTRegisterClass<qCUIGameButtonDesc>::MetaClass(), 256146614, "UI Game Button", 1, 10},
        {qCTRegisterClass<qCUINavigableDesc>::MetaClass(), 256136835, "Ui Navigable", 1, 0},
        {qCTRegisterClass<qCUINavigableZoneDesc>::MetaClass(), 257004353, "Ui NavigableZone", 1, 0},
        {qCTRegisterClass<qCSoundDesc>::MetaClass(), 151943977, "Sound component", 1, 8},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(c.p->GetId(), c.uId);
        EXPECT_STREQ(c.p->GetLabel().m_sz, c.szLabel) << c.uId;
        EXPECT_EQ(qGetClassInfo(*c.p), qSClassInfo(c.uMajor, c.uMinor)) << c.uId;
    }
    // For these three the id alone is pinned.
    EXPECT_EQ(qCTRegisterClass<qCUINavigable>::MetaClass()->GetId(), 256136032u);
    EXPECT_EQ(qCTRegisterClass<qCUINavigableZone>::MetaClass()->GetId(), 257004346u);
    EXPECT_EQ(qCTRegisterClass<qCUIGameButton>::MetaClass()->GetId(), 256146604u);
    char const* const aszStates[] = {"Standard", "Hovered", "Pressed", "Active", "Disabled"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(qSUIGameButtonState::GetLabel(i), aszStates[i]);
    // One past the last state gives null, so a loop over labels can stop there.
    EXPECT_EQ(qSUIGameButtonState::GetLabel(5), nullptr);
    EXPECT_STREQ(qSUIGameButtonMode::GetLabel(2), "Switch");
}

namespace
{
// A texture no library owns, loaded and installed.
void GameButtonReadyTexture(qCTexture& a_ro)
{
    // Size, loaded state and install state are set by hand, without a file or a GL context. The
    // drawing test below shows that a texture without a size is not drawn.
    a_ro._SetDimensions(qCUInt2(64, 16));
    a_ro.SetResourceState(qIResource::Loaded);
    a_ro.m_uInstallState = 1;
}

std::vector<std::string> GameButtonDrawLines(qSUiLog const& a_roLog)
{
    std::vector<std::string> v;
    // The log holds other lines as well; a prefix test keeps the quads and texts in their order,
    // which is the order they were drawn in.
    for (std::string const& s : a_roLog.m_vLines)
        if (s.rfind("quad", 0) == 0 || s.rfind("text", 0) == 0)
            v.push_back(s);
    return v;
}
} // namespace

// Draws the Hovered state again and again with one thing changed at a time. The layers depend on
// each other: the picture needs a background that is really shown, while the text does not.
TEST_F(qCGameButtonTest, DrawsSheetCellThenPictureOnlyOverABackgroundThenText)
{
    qCTexture oSheet, oPicture;
    GameButtonReadyTexture(oSheet);
    GameButtonReadyTexture(oPicture);
    m_o2d.m_bLogQuads = true;
    // Quads with this texture are logged as "sheet", those with another as "other" and those with
    // none as "null", which is how the glyphs of the test font appear.
    m_o2d.m_pNamedTexture = &oSheet;
    m_o2d.m_szTextureName = "sheet";
    m_pButton->SetTitle("OK"_qs);
    // At scale 2 an 8 x 16 glyph becomes 16 x 32, and "OK" is 32 wide. Centred in 96 that leaves
    // 32 on each side, so the text spans x 132..164 and fills the height from 100 to 132.
    m_pButton->m_iTextHeight = 32;                         // twice the test font's 16-pixel lines
    m_pButton->m_arPictures[qSUIGameButtonState::Hovered]._Set(&oPicture);
    m_pButton->m_aoPictureColors[qSUIGameButtonState::Hovered] = qCColor(0.0f, 0.0f, 1.0f, 0.5f);
    m_pButton->m_v2PictureOffset = qCInt2(4, 2);
    m_pButton->m_v2PictureSize = qCInt2(16, 16);
    m_pButton->m_aoTextColors[qSUIGameButtonState::Hovered] = qCColor(1.0f, 0.0f, 0.0f, 1.0f);

    // Two glyphs of 8 by 16 pixels at scale 2, centred both ways, in the Hovered text colour.
    std::vector<std::string> const vText{
        "quad null 132.00 100.00 148.00 132.00 uv 0.000 0.000 0.000 0.000 (1.00 0.00 0.00 1.00)",
        "quad null 148.00 100.00 164.00 132.00 uv 0.000 0.000 0.000 0.000 (1.00 0.00 0.00 1.00)"};
    // No background: no picture, but the text still is drawn.
    m_pButton->SetButtonState(qSUIGameButtonState::Hovered, false);
    Draw();
    EXPECT_EQ(GameButtonDrawLines(m_oLog), vText);

    m_pButton->m_arBackgroundTextures[qSUIGameButtonState::Hovered]._Set(&oSheet);
    m_pButton->m_aoBackgroundColors[qSUIGameButtonState::Hovered] = qCColor(0.0f, 1.0f, 0.0f, 1.0f);
    qCUIGameButtonStateAnim& r = m_pButton->m_aoStateAnims[qSUIGameButtonState::Hovered];
    r.m_bSheetAnimated = true;
    r.m_uColumns = 4;
    // The texture and the grid were changed after the last call, so the state is set again before
    // the sheet time is placed.
    m_pButton->SetButtonState(qSUIGameButtonState::Hovered, false);
    m_pButton->m_fSheetTime = 2.5f / 12.0f;                // cell 2
    m_oLog.m_vLines.clear();
    Draw();
    std::vector<std::string> const v = GameButtonDrawLines(m_oLog);
    // The copy from v.begin() + 2 below needs at least two lines, so a shorter log has to end the
    // test here.
    ASSERT_GE(v.size(), 3u);
    // Cell 2 of 4 covers u from 0.5 to 0.75 over the whole button. The picture follows at (100 +
    // 4, 100 + 2) with its own colour and half alpha, then the text.
    EXPECT_EQ(v[0], "quad sheet 100.00 100.00 196.00 132.00 uv 0.500 0.000 0.750 1.000 (0.00 1.00 0.00 1.00)");
    EXPECT_EQ(v[1], "quad other 104.00 102.00 120.00 118.00 uv 0.000 0.000 1.000 1.000 (0.00 0.00 1.00 0.50)");
    EXPECT_EQ(std::vector<std::string>(v.begin() + 2, v.end()), vText);

    // A font without line height draws no text.
    qCTestFont oFlat{8.0f, 0};
    m_pButton->SetFont(&oFlat);
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_EQ(GameButtonDrawLines(m_oLog).size(), 2u);

    // A rate that cannot play holds the first cell, picture over it.
    r.m_fFramesPerSecond = 0.0f;
    m_pButton->SetButtonState(qSUIGameButtonState::Hovered, false);
    // At a working rate this time would show cell 2, yet u runs from 0 to 0.25, which is cell 0.
    m_pButton->m_fSheetTime = 2.5f / 12.0f;
    m_oLog.m_vLines.clear();
    Draw();
    std::vector<std::string> const vStill = GameButtonDrawLines(m_oLog);
    ASSERT_EQ(vStill.size(), 2u);
    EXPECT_EQ(vStill[0], "quad sheet 100.00 100.00 196.00 132.00 uv 0.000 0.000 0.250 1.000 (0.00 1.00 0.00 1.00)");
    // A sheet whose texture has no size shows nothing, so nothing goes over it.
    qCTexture oNoSize;
    oNoSize.SetResourceState(qIResource::Loaded);
    oNoSize.m_uInstallState = 1;
    ASSERT_FALSE(oNoSize.HasSize());
    // The rate is put back so that the missing size is the one reason left for drawing nothing.
    r.m_fFramesPerSecond = 12.0f;
    m_pButton->m_arBackgroundTextures[qSUIGameButtonState::Hovered]._Set(&oNoSize);
    m_pButton->SetButtonState(qSUIGameButtonState::Hovered, false);
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_TRUE(GameButtonDrawLines(m_oLog).empty());
    m_pButton->m_oSheetInput.m_pTexture._Set(nullptr);
    m_pButton->SetFont(nullptr);
    // The button outlives the local textures and the flat font, so it must let go of them before
    // the test ends.
    for (unsigned int u = 0; u < 5; ++u)
    {
        m_pButton->m_arBackgroundTextures[u]._Set(nullptr);
        m_pButton->m_arPictures[u]._Set(nullptr);
    }
    m_pButton->m_oSheetInput.m_pTexture._Set(nullptr);
}

// Builds a button from a descriptor and checks what the layout writes into it for several
// rectangles, without drawing.
TEST_F(qCGameButtonTest, LayoutGivesTextHeightAlignmentsAndLocalRectangles)
{
    qCUIGameButtonDesc oDesc;
    // A quarter of the element's height. Heights 6, 10 and 11 give 1.5, 2.5 and 2.75, which become
    // 1, 2 and 3 pixels because halves are rounded down.
    oDesc.m_oStyle.m_oTextStyle.m_fSize = 0.25f;
    oDesc.m_oStyle.m_oTextStyle.m_uHAlign = 2;
    oDesc.m_oStyle.m_oTextStyle.m_uVAlign = 7;             // not an alignment: the first
    oDesc.m_oStyle.m_oPictureSize.m_fPosX = 0.5f;
    oDesc.m_oStyle.m_oPictureSize.m_fPosY = 0.25f;
    oDesc.m_oStyle.m_aoStateAnims[0].m_uColumns = 4;
    oDesc.m_oStyle.m_aoStateAnims[0].m_bSheetAnimated = true;
    // Build creates the window and stores it in m_pWindow; the cast below relies on this
    // descriptor making a qCUIGameButton.
    oDesc.Build(*m_pDesktop);
    ASSERT_NE(oDesc.m_pWindow, nullptr);
    qCUIGameButton& r = *static_cast<qCUIGameButton*>(oDesc.m_pWindow);
    EXPECT_EQ(r.m_eMode, qSUIGameButtonMode::Push);
    EXPECT_EQ(r.GetState(), qSUIGameButtonState::Standard);
    for (auto [iHeight, iText] : {std::pair{6, 1}, std::pair{10, 2}, std::pair{11, 3}})
    {
        oDesc.UpdateWindowsRect(qCIntRect(0, 0, 640, iHeight));
        EXPECT_EQ(r.m_iTextHeight, iText) << iHeight;
    }
    oDesc.UpdateWindowsRect(qCIntRect(0, 0, 640, 480));
    EXPECT_EQ(r.m_eTextHAlign, qEGfxAlign::Right);
    // 7 is out of range, so the first alignment is used, which the enum calls Left for the
    // vertical direction too.
    EXPECT_EQ(r.m_eTextVAlign, qEGfxAlign::Left);
    // The picture size is stored as fractions, 0.5 and 0.25, and reaches the button as pixels of
    // its own width and height.
    EXPECT_EQ(r.m_v2PictureSize, qCInt2(r.GetWidth() / 2, r.GetHeight() / 4));
    EXPECT_EQ(r.m_v2TextSize, qCInt2(0, 0));
    oDesc.Destroy(false);
}

// The editor view: the Standard sheet's loop cell, the Standard picture in
// its rectangle outlined in green, the text over the whole element (no
// outline), all turned about the element's centre.
TEST(qCUIGameButtonDesc, DebugDrawShowsTheStandardLookAndOutlinesPartialRectangles)
{
    qCTexture oSheet, oPicture;
    GameButtonReadyTexture(oSheet);
    GameButtonReadyTexture(oPicture);
    qCTestFont oFont{8.0f, 16};
    qCUIGameButtonDesc oDesc;
    oDesc.m_sRawText = "Go";
    qCUIGameButtonStyle& rStyle = oDesc.m_oStyle;
    // Four columns by two rows with loop frame 6: column 6 % 4 = 2 and row 6 / 4 = 1, so the cell
    // covers u 0.5 to 0.75 and v 0.5 to 1.
    rStyle.m_apTextures[qSUIGameButtonState::Standard]._Set(&oSheet);
    rStyle.m_aoStateAnims[qSUIGameButtonState::Standard].m_uColumns = 4;
    rStyle.m_aoStateAnims[qSUIGameButtonState::Standard].m_uRows = 2;
    rStyle.m_aoStateAnims[qSUIGameButtonState::Standard].m_uLoopFrame = 6;      // column 2, row 1
    oDesc.m_apPictures[qSUIGameButtonState::Standard]._Set(&oPicture);
    oDesc.m_aoPictureColors[qSUIGameButtonState::Standard] = qColors::Red;
    rStyle.m_oPictureOffset.SetPosX(0.25f);
    rStyle.m_oPictureOffset.SetPosY(0.25f);
    rStyle.m_oPictureSize.SetPosX(0.5f);
    rStyle.m_oPictureSize.SetPosY(0.5f);
    rStyle.m_oTextStyle.m_pFont._Set(&oFont);
    rStyle.m_oTextStyle.m_fSize = 0.05f;                   // 54 of 1080 pixels
    rStyle.m_oTextStyle.m_cColor = qColors::Blue;
    oDesc.m_fRotation = 0.5f;
    // Keeps the drawn items with their options and a text log, so geometry, colour and transform
    // can be checked one by one.
    qCRecordingImRenderer oRenderer;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    std::string const sLog = oRenderer.Log();
    ASSERT_GE(oRenderer.m_vDrawn.size(), 4u) << sLog;
    // The element spans (6, -3) to (10, -5); the picture a quarter in, half its size.
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine,
              "Quad (6|-3|0)uv0.5,0.5 (10|-3|0)uv0.75,0.5 (10|-5|0)uv0.75,1 (6|-5|0)uv0.5,1 c(1 1 1 1) [B s1 tex]");
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_sLine,
              "Quad (7|-3.5|0)uv0,0 (9|-3.5|0)uv1,0 (9|-4.5|0)uv1,1 (7|-4.5|0)uv0,1 c(1 0 0 1) [B s1 tex]");
    // The colour comes from the descriptor's picture colours, not from the style's background
    // colours, which stay white in the first quad.
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_oOptions.m_cColor, qColors::Red);
    EXPECT_NE(sLog.find("TextInBox \"Go\" (6|-3|0) (10|-5|0) h1 v1 j0 size 0.0675 wrap"), std::string::npos) << sLog;
    for (auto const& r : oRenderer.m_vDrawn)
    {
        // A turn about the element's centre leaves (8, -4) where it is. An identity transform
        // would do so too, hence the check that there is a rotation at all.
        qCVec3 const vCentre = r.m_oOptions.m_m4Transform.TransformPoint(qCVec3(8.0f, -4.0f, 0.0f));
        EXPECT_FALSE(r.m_oOptions.m_m4Transform.IsRotationIdentity()) << r.m_sLine;
        EXPECT_NEAR(vCentre.m_fX, 8.0f, 1e-5f);
        EXPECT_NEAR(vCentre.m_fY, -4.0f, 1e-5f);
    }
    // The picture rectangle outlined in green; the text's, being the whole element, not.
    std::vector<std::string> vGreen;
    // Cuts the colour and options off each green line and keeps the end points. The four lines
    // left must run once around the picture rectangle, and a text outline would add to them.
    for (auto const& r : oRenderer.m_vDrawn)
        if (r.m_oOptions.m_cColor == qColors::Green)
            vGreen.push_back(r.m_sLine.substr(0, r.m_sLine.find(" c(")));
    EXPECT_EQ(vGreen, (std::vector<std::string>{"Line (7|-3.5|0) (9|-3.5|0)", "Line (9|-3.5|0) (9|-4.5|0)",
                                                "Line (9|-4.5|0) (7|-4.5|0)", "Line (7|-4.5|0) (7|-3.5|0)"}))
        << sLog;
    // Drops the references to the local textures and font before these go out of scope.
    rStyle.m_apTextures[qSUIGameButtonState::Standard]._Set(nullptr);
    oDesc.m_apPictures[qSUIGameButtonState::Standard]._Set(nullptr);
    rStyle.m_oTextStyle.m_pFont._Set(nullptr);
}
