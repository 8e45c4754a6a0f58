// The game's options menu on a small screen: the entries and their fields,
// when volumes are heard, what leaving saves and asks, the controls tab by
// controller kind and the reset of each tab.
#include "bridge/qCZ4GameOptionsMenuGs.h"

#include "Common/Audio/qAudio_testutil.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qSoundDesc.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Platform/Shell/PfDisplay.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qZ4Inputs.h"

#include <string>

namespace
{
// Adds the five named widgets that the gauge, toggle, string and key binding descriptions have in
// common. It returns the root element so that a caller can hang its own extra widget beside them,
// as the gauge does with its scroll bar.
qC2dElementDesc& Z4OptAddEntryParts(qC2dWindowDescGo& a_ro)
{
    a_ro.m_oRootElement.m_fSizeY = 0.1f;
    WindowDescTestAdd<qCUIGameButtonDesc>(a_ro.m_oRootElement, "MAIN_BUTTON");
    WindowDescTestAdd<qC2dLabelDesc>(a_ro.m_oRootElement, "TITLE_LABEL");
    WindowDescTestAdd<qC2dLabelDesc>(a_ro.m_oRootElement, "VALUE_LABEL");
    WindowDescTestAdd<qCUIGameButtonDesc>(a_ro.m_oRootElement, "LEFT_BUTTON");
    WindowDescTestAdd<qCUIGameButtonDesc>(a_ro.m_oRootElement, "RIGHT_BUTTON");
    return a_ro.m_oRootElement;
}

// Builds five description levels: the menu's window first, then one template for each kind of
// entry. Each lambda fills the level it is handed, so the names given here have to match the ones
// the menu and its entries look up.
std::vector<qSWindowDescTestLevel> Z4OptionsLevels()
{
    return {
        {"OptionMenuUiDesc",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "OptionMenu", "OPTION_ROOT");
             for (char const* sz : {"SET_DEFAULT_BUTTON", "BACK_BUTTON", "TOGGLE_VIBRATION"})
                 WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, sz);
             for (char const* sz : {"CONTROLLER_XONE", "CONTROLLER_PS4", "BUTTON_RESET"})
                 WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, sz);
             qC2dElementDesc* const pTabs = WindowDescTestAdd<qCUINavigableZoneDesc>(ro.m_oRootElement, "CATEGORY_FRAME");
             for (char const* sz : {"CATEG_1_BUTTON", "CATEG_2_BUTTON", "CATEG_3_BUTTON"})
                 WindowDescTestAdd<qCUIGameButtonDesc>(*pTabs, sz);
             // One scroll panel for each tab, each with its own navigation zone inside. The zone
             // can therefore be hidden separately from its panel, which the controls tab does when
             // a pad replaces the key bindings.
             for (char const* sz : {"CATEG_1_SCROLL", "CATEG_2_SCROLL", "CATEG_3_SCROLL"})
             {
                 qC2dElementDesc* const pPanel = WindowDescTestAdd<qCUIScrollPanelDesc>(ro.m_oRootElement, sz);
                 WindowDescTestAdd<qCUINavigableZoneDesc>(*pPanel, "NAVIGATION_FRAME");
             }
         }},
        {"OptionMenuGaugeElementUiDesc",
         [](qCGameLevel& l)
         {
             qC2dElementDesc& ro = Z4OptAddEntryParts(WindowDescTestAddGo(l, "Gauge", "GAUGE_ROOT"));
             WindowDescTestAdd<qC2dScrollBarDesc>(ro, "VALUE_SCROLLBAR");
         }},
        {"OptionMenuToggleElementUiDesc",
         [](qCGameLevel& l) { Z4OptAddEntryParts(WindowDescTestAddGo(l, "Toggle", "TOGGLE_ROOT")); }},
        {"OptionMenuStringElementUiDesc",
         [](qCGameLevel& l) { Z4OptAddEntryParts(WindowDescTestAddGo(l, "String", "STRING_ROOT")); }},
        {"OptionMenuKeyBindingElementUiDesc",
         [](qCGameLevel& l)
         {
             qC2dElementDesc& ro = Z4OptAddEntryParts(WindowDescTestAddGo(l, "KeyBinding", "KEY_ROOT"));
             WindowDescTestAdd<qCUIGameInputDisplayDesc>(ro, "INPUT_DISPLAY");
         }},
    };
}

// Puts a single display with three modes in place of the machine's own, so the screen and
// resolution entries behave the same everywhere. The platform layer is given a pointer to the
// vector, so the object has to outlive any menu that reads the displays.
class qCZ4OptFakeDisplays
{
public:
    qCZ4OptFakeDisplays()
    {
        // The modes run from the largest to the smallest. The fixture's 1920 x 1080 is the first
        // of them, which the resolution case of the leaving test relies on.
        m_aDisplays.push_back(Pf::FakeDisplay{"Wide", 0, 0, 1920, 1080, 60, 4,
                                              {{1920, 1080, 60, 4}, {1600, 900, 60, 4}, {1280, 720, 60, 4}}});
        Pf::SetFakeDisplays(&m_aDisplays);
    }
    ~qCZ4OptFakeDisplays() { Pf::SetFakeDisplays(nullptr); }
    std::vector<Pf::FakeDisplay> m_aDisplays;
};

// Counts how often a save helper signals the start of a save. Tests connect one to the local
// settings and another to the profile to tell the two apart.
struct qSZ4OptSaveCount
{
    void On(qCSaveHelper const&) { ++m_u; }
    unsigned int m_u = 0;
};

// Runs the menu on the levels above with a fixed display and a known starting resolution. Tests
// reach entries by their index in one flat list: 0 to 3 for audio, 4 to 17 for controls, 18 to 22
// for display.
class Z4GameOptionsMenu : public qCZ4MenuStateTest
{
public:
    // The tab sound's file, source and cooked, for the sound tests.
    Z4GameOptionsMenu() : qCZ4MenuStateTest(Z4OptionsLevels(), {"Sounds/Tab.wav", "_Cooking/Sounds/Tab.wav.Sound.gen"})
    {
        m_oGame.GrabLocalSettings().m_oResolution = qCUInt2(1920u, 1080u);
    }
    ~Z4GameOptionsMenu() override
    {
        // A destructor's body runs before the members are destroyed, so menus still on the stack
        // leave while the fake displays are installed.
        m_oGame.GrabStack().PopAll();
    }
    // Pushes the menu and runs one frame, so a test starts with the entries built and the first
    // update done. The volume test depends on this: the global volume is already 0.8 when Open
    // returns.
    qCZ4GameOptionsMenuGs& Open()
    {
        qCZ4GameOptionsMenuGs& ro = Push<qCZ4GameOptionsMenuGs>();
        Frame();
        return ro;
    }
    // Gives null both for an index past the end and for an entry of another type, so one check
    // against null covers presence and kind. Index 19, for example, is the screen entry and yields
    // null when asked for as a toggle.
    template <class T>
    static T* Entry(qCZ4GameOptionsMenuGs& a_ro, unsigned int a_u)
    {
        return a_u < a_ro.GetOptions().GetLength() ? dynamic_cast<T*>(a_ro.GetOptions()[a_u]) : nullptr;
    }
    // A null window counts as hidden, so a false result alone doesn't prove that the window
    // exists.
    static bool Shown(qCUIWindow const* a_p) { return a_p && a_p->IsVisible(); }
    // Names an atlas in failure messages. A std::string can't be built from a null pointer, so an
    // id without text becomes an empty string.
    static std::string OptId(qCGameInputDefList const& a_ro, qCGameInputAtlas const* a_p)
    {
        qCTString<char> const s = a_ro.FindIdFromAtlas(a_p);
        return std::string(s.m_sz ? s.m_sz : "", s.GetLength());
    }

    qCZ4OptFakeDisplays m_oDisplays;
};
} // namespace

// Checks that each entry holds the address of the settings field itself, not just an equal value.
// Comparing pointers catches two entries bound to each other's fields even when both fields hold
// the same number.
TEST_F(Z4GameOptionsMenu, EntriesInTableOrderBoundToTheLocalSettings)
{
    qCZ4LocalSettings& ro = m_oGame.GrabLocalSettings();
    qCZ4GameOptionsMenuGs& roMenu = Open();
    // Four audio, fourteen controls and five display entries, 23 in all. Adding or moving an entry
    // shifts the fixed indices used throughout these tests.
    ASSERT_EQ(roMenu.GetOptions().GetLength(), 4u + 14u + 5u);
    float* const apfVolumes[] = {&ro.m_fSfxVolume, &ro.m_fMusicVolume, &ro.m_fSpeechVolume};
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCOptionsMenuRatioElementGameUi* const p = Entry<qCOptionsMenuRatioElementGameUi>(roMenu, u);
        ASSERT_NE(p, nullptr) << u;
        EXPECT_EQ(p->m_pfValue, apfVolumes[u]);
        EXPECT_EQ(p->m_fMin, 0.0f);
        EXPECT_EQ(p->m_fMax, 1.0f);
        EXPECT_EQ(p->m_fStep, 0.05f);
    }
    ASSERT_NE(Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 3), nullptr);
    EXPECT_EQ(Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 3)->m_pbValue, &ro.m_bSubtitles);
    EXPECT_FALSE(Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 3)->m_pMainButton->m_bLocked);
    for (unsigned int u = 0; u < 14; ++u)
    {
        // The bindings follow the four audio entries, so control u sits at 4 + u and the last one,
        // u = 13, at 17.
        qCOptionsMenuKeyBindingElementGameUi* const p = Entry<qCOptionsMenuKeyBindingElementGameUi>(roMenu, 4 + u);
        ASSERT_NE(p, nullptr) << u;
        EXPECT_EQ(p->m_peKey, &ro.m_aeKeyboardControls[u]);
        EXPECT_EQ(p->m_pInputDisplay->m_sInputId, qSZ4KeyboardControl::GetLabel(u));
        // Bindings take keys and mouse buttons but ignore the pad.
        EXPECT_TRUE(p->m_bListenKeyboard && p->m_bListenMouse && !p->m_bListenPad) << u;
        EXPECT_EQ(p->m_pMenu, &roMenu);
    }
    EXPECT_EQ(Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 18)->m_pbValue, &ro.m_bWindowed);
    EXPECT_EQ(Entry<qCOptionsMenuDisplayScreenElementGameUi>(roMenu, 19)->m_psScreenName, &ro.m_sScreenName);
    qCOptionsMenuDisplayResolutionElementGameUi* const pResolution =
        Entry<qCOptionsMenuDisplayResolutionElementGameUi>(roMenu, 20);
    ASSERT_NE(pResolution, nullptr);
    EXPECT_EQ(pResolution->m_pu2Value, &ro.m_oResolution);
    // The resolution entry has to point at the screen entry of this same menu, since the modes on
    // offer belong to a screen.
    EXPECT_EQ(pResolution->m_pScreen, Entry<qCOptionsMenuDisplayScreenElementGameUi>(roMenu, 19));
    qCOptionsMenuMultiChoiceElementGameUi* const pQuality = Entry<qCOptionsMenuMultiChoiceElementGameUi>(roMenu, 21);
    ASSERT_NE(pQuality, nullptr);
    EXPECT_EQ(pQuality->m_puIndex, &ro.m_uQualityPreset);
    EXPECT_EQ(pQuality->m_vsChoices.GetLength(), 3u);
    EXPECT_EQ(pQuality->m_pbCustom, nullptr);
    EXPECT_EQ(Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 22)->m_pbValue, &ro.m_bVSync);
    // Each tab's entries in its own zone; the audio tab shown first.
    EXPECT_EQ(roMenu.GetTabZone(0)->m_vpNavigables.GetLength(), 4u);
    EXPECT_EQ(roMenu.GetTabZone(1)->m_vpNavigables.GetLength(), 14u);
    EXPECT_EQ(roMenu.GetTabZone(2)->m_vpNavigables.GetLength(), 5u);
    EXPECT_TRUE(Shown(roMenu.GetTabPanel(0)));
    EXPECT_FALSE(Shown(roMenu.GetTabPanel(1)));
    EXPECT_FALSE(Shown(roMenu.GetTabPanel(2)));
}

namespace
{
// The recording module for one test; the program's module is the audio singleton again afterwards.
struct qSZ4OptAudioScope
{
    // Has to be declared before the recording module. It then notes the earlier singleton first
    // and, as locals are destroyed in reverse order, puts it back after the recording module is
    // gone.
    qSZ4OptAudioScope() : m_pPrevious(qGetAudioModule()) {}
    ~qSZ4OptAudioScope() { *qCTSingleton<qIAudioModule>::_GrabPointer() = m_pPrevious; }
    qIAudioModule* m_pPrevious;
};
} // namespace

// Follows one volume step through two frames. The key changes the setting and plays a sound at the
// new level at once, while the module's global volume catches up only in the next frame's
// PreUpdate.
TEST_F(Z4GameOptionsMenu, VolumeHeardInTheNextPreUpdate)
{
    qSZ4OptAudioScope const oRestore;
    qCRecordingAudioModule oAudio;
    qCZ4LocalSettings& ro = m_oGame.GrabLocalSettings();
    ro.m_fSfxVolume = 0.8f;
    qCZ4GameOptionsMenuGs& roMenu = Open();
    qCSoundDesc oPress;
    // The same path the fixture's constructor names, so the sound can really load. The check on
    // IsLoaded stops the test early if it didn't.
    oPress.m_rrSound = qCResourceRef("Sounds"_qs, "Tab.wav"_qs, nullptr);
    oPress.GameRegister();
    ASSERT_TRUE(oPress.IsLoaded());
    std::vector<float> vfVolumes;
    // Notes the volume of every instance at the moment it is played, which the later global volume
    // couldn't reveal.
    oAudio.m_fOnPlay = [&vfVolumes](qCSoundInstance const& a_ro) { vfVolumes.push_back(a_ro.m_fVolume); };
    roMenu.m_apTabButtons[0]->m_pActivateSound = &oPress;
    EXPECT_FLOAT_EQ(oAudio.GetGlobalSoundVolume(), 0.8f);

    // The first audio entry has the focus, so Right raises the effects volume by one step: 0.8 +
    // 0.05 = 0.85.
    Frame({qSInputKey::KEY_Right});
    EXPECT_FLOAT_EQ(ro.m_fSfxVolume, 0.85f);
    // Exactly one sound for one step. Its volume is the new 0.85 times the description's own
    // volume, though the global volume still stands at 0.8.
    ASSERT_EQ(vfVolumes.size(), 1u);
    EXPECT_FLOAT_EQ(vfVolumes[0], 0.85f * oPress.m_fVolume);
    EXPECT_FLOAT_EQ(oAudio.GetGlobalSoundVolume(), 0.8f);   // applied before the post-update
    Frame();
    EXPECT_FLOAT_EQ(oAudio.GetGlobalSoundVolume(), 0.85f);
    // The description is a local and dies with this test, while the menu stays on the stack until
    // the fixture is destroyed. The button must not keep the pointer.
    roMenu.m_apTabButtons[0]->m_pActivateSound = nullptr;
}

// Opens the menu once per case, changes at most one setting and leaves with Escape. The case
// without a change proves that leaving alone saves nothing, and the quality and volume cases that
// a save doesn't imply the restart box.
TEST_F(Z4GameOptionsMenu, LeavingSavesOnlyChangesAndAsksToRestartForTheDisplay)
{
    enum EChange { None, Resolution, Screen, Windowed, Quality, Volume };
    struct Case
    {
        EChange m_eChange;
        unsigned int m_uSaves;
        bool m_bRestartBox;
    } const aCases[] = {
        {None, 0, false}, {Resolution, 1, true}, {Screen, 1, true},
        {Windowed, 1, true}, {Quality, 1, false}, {Volume, 1, false},
    };
    for (Case const& c : aCases)
    {
        qSZ4OptSaveCount oLocal, oProfile;
        // Both helpers are watched, because a change made here must save the local settings and
        // leave the profile alone.
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Add(&oLocal, &qSZ4OptSaveCount::On);
        m_oGame.GrabProfile().GrabSaveHelper().m_oSavingStartSignal.Add(&oProfile, &qSZ4OptSaveCount::On);
        // The resolution case leaves 0 x 0 behind, so the starting mode is restored on each pass.
        // Other settings keep what earlier cases wrote, which is why each case makes its own
        // change after opening.
        m_oGame.GrabLocalSettings().m_oResolution = qCUInt2(1920u, 1080u);
        qCZ4GameOptionsMenuGs& roMenu = Open();
        switch (c.m_eChange)
        {
        case Resolution:
            Entry<qCOptionsMenuElementGameUi>(roMenu, 20)->OnRightPressed();   // from the largest: the default
            EXPECT_EQ(m_oGame.GetLocalSettings().m_oResolution, qCUInt2(0u, 0u));
            break;
        // With a single display, a step to the right still has to count as a change of screen.
        case Screen: Entry<qCOptionsMenuElementGameUi>(roMenu, 19)->OnRightPressed(); break;
        case Windowed: Entry<qCOptionsMenuToggleElementGameUi>(roMenu, 18)->Flip(); break;
        case Quality: Entry<qCOptionsMenuElementGameUi>(roMenu, 21)->OnRightPressed(); break;
        case Volume: Entry<qCOptionsMenuElementGameUi>(roMenu, 1)->OnLeftPressed(); break;
        default: break;
        }
        Frame({qSInputKey::KEY_Esc});
        std::string const sCase = std::to_string(c.m_eChange);
        qIGameState* const pTop = m_oGame.GrabStack().GetTop();
        if (c.m_bRestartBox)
        {
            // An assertion rather than an expectation, since the box is dereferenced below.
            ASSERT_NE(pTop, &roMenu) << sCase;
            qCModalSystemMessageGs* const pBox = dynamic_cast<qCModalSystemMessageGs*>(pTop);
            ASSERT_NE(pBox, nullptr) << sCase;
            EXPECT_EQ(pBox->GetType(), qCModalSystemMessageGs::OkOnly);
            // Leaving waits under the box until the player dismisses it.
            for (unsigned int u = 0; u < 8; ++u)
                Frame();
            EXPECT_EQ(m_oGame.GrabStack().GetTop(), pBox);
            pBox->Ok();
        }
        else
        {
            // The leaving state's first update pops the menu.
            EXPECT_EQ(pTop, &roMenu) << sCase;
            Frame();
            EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u) << sCase;
        }
        // Closing may take several frames, so the stack and the save manager are advanced
        // together. The limit of 40 makes a menu that never closes fail the count below instead of
        // hanging the test.
        for (unsigned int u = 0; u < 40 && m_oGame.GrabStack().GetCount(); ++u)
        {
            Frame();
            g_oSavesMgr.Update(m_tFrame);
        }
        EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u) << sCase;
        // Gives a save requested late the time to start. Without these updates a missing or
        // surplus save could go unnoticed when the counters are read.
        for (unsigned int u = 0; u < 20; ++u)
            g_oSavesMgr.Update(m_tFrame);
        EXPECT_EQ(oLocal.m_u, c.m_uSaves) << sCase;
        EXPECT_EQ(oProfile.m_u, 0u) << sCase;
        // The counters live for one pass only, while the helpers belong to the game. Each slot is
        // removed by an equal call object before its counter goes out of scope.
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Remove(
            qCTCall1<qCSaveHelper const&>(&oLocal, &qSZ4OptSaveCount::On));
        m_oGame.GrabProfile().GrabSaveHelper().m_oSavingStartSignal.Remove(
            qCTCall1<qCSaveHelper const&>(&oProfile, &qSZ4OptSaveCount::On));
    }
}

namespace
{
// The root's place on the stack without its scene set-up: only its saving flag matters here.
class qCZ4OptTestRoot : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZ4OptTestRoot, qCZ4RootGs, 0x7E57B149u)

public:
    qCZ4OptTestRoot() { m_iBootStep = c_iLastBootStep + 1; }   // booted: no logo clips
    // Calls the base state directly and so skips the root's own entry work. OnExit has to skip its
    // counterpart as well, as there is nothing to undo.
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
};
qIMPLEMENT_CLASS(qCZ4OptTestRoot);
} // namespace

// Holds the root's saving flag up while the menu leaves. The menu must stay on the stack for as
// long as the flag is set and go once it is cleared.
TEST_F(Z4GameOptionsMenu, LeavingWaitsWhileTheRootSaves)
{
    // Pushed first, so the root lies beneath the menu. The expected counts are 2 while waiting and
    // 1 afterwards, when only the root is left.
    qCZ4OptTestRoot& roRoot = Push<qCZ4OptTestRoot>();
    roRoot.m_bSaving = true;
    Open();
    Frame({qSInputKey::KEY_Esc});
    for (unsigned int u = 0; u < 10; ++u)
        Frame();
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 2u);
    roRoot.m_bSaving = false;
    Frame();
    Frame();
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 1u);
}

// Feeds the menu one atlas after another and checks six windows for each. The same menu serves
// every row, so a window left over from the previous controller shows up as a failure.
TEST_F(Z4GameOptionsMenu, ControlsTabByControllerKind)
{
    qCGameInputDefList oList;
    qCGameInputAtlas* const pKeyboard = oList.AddDefaultKeyboardAtlas(qCTResourceRef<qCTexture>());
    qCGameInputAtlas* const pX360 = oList.AddInputAtlas();
    qCGameInputAtlas* const pDs4 = oList.AddInputAtlas();
    qCGameInputAtlas* const pOther = oList.AddInputAtlas();
    // The menu tells controllers apart by these ids, so each atlas needs its mapping before it is
    // passed to the pad handler.
    oList.MapPadIdToInputAtlas("PAD_X360"_qs, pX360);
    oList.MapPadIdToInputAtlas("PAD_DS4"_qs, pDs4);
    oList.MapPadIdToInputAtlas("PAD_OTHER"_qs, pOther);
    oList.Initialize(pX360, pKeyboard, false);
    // The global list is swapped for the local one before the menu opens, so the menu works with
    // these atlases from its first frame.
    qCGameInputDefList* const pPrevious = g_pCGameInputDefList;
    g_pCGameInputDefList = &oList;
    qCZ4GameOptionsMenuGs& roMenu = Open();
    // The controls tab has to be current first, because a pad change rearranges the windows only
    // while that tab is shown.
    roMenu.m_pTabBarZone->_SetCurrent(*roMenu.m_apTabButtons[1]);
    ASSERT_TRUE(Shown(roMenu.GetTabPanel(1)));
    ASSERT_FALSE(Shown(roMenu.GetTabPanel(0)));
    struct Case
    {
        qCGameInputAtlas const* m_pAtlas;
        bool m_bDefault, m_bVibration, m_bReset, m_bBindings, m_bXOne, m_bPs4;
    } const aCases[] = {
        {pKeyboard, true, false, true, true, false, false},
        {pX360, false, true, true, false, true, false},
        {pDs4, false, false, false, false, false, true},
        {pOther, false, false, false, false, true, false},
    };
    for (Case const& c : aCases)
    {
        roMenu._OnPadChanged(*c.m_pAtlas);
        std::string const sCase = OptId(oList, c.m_pAtlas);
        EXPECT_EQ(Shown(roMenu.m_pSetDefaultButton), c.m_bDefault) << sCase;
        EXPECT_EQ(Shown(roMenu.m_pToggleVibration), c.m_bVibration) << sCase;
        EXPECT_EQ(Shown(roMenu.m_pButtonReset), c.m_bReset) << sCase;
        EXPECT_EQ(Shown(roMenu.GetTabZone(1)), c.m_bBindings) << sCase;
        EXPECT_EQ(Shown(roMenu.m_pControllerXOne), c.m_bXOne) << sCase;
        EXPECT_EQ(Shown(roMenu.m_pControllerPs4), c.m_bPs4) << sCase;
    }
    // Another tab shown: the flags follow, the windows stay.
    roMenu.m_pTabBarZone->_SetCurrent(*roMenu.m_apTabButtons[0]);
    // The last row left the XOne picture visible and the keyboard row would hide it. That it is
    // still visible afterwards shows that the windows were left alone.
    roMenu._OnPadChanged(*pKeyboard);
    EXPECT_TRUE(roMenu.m_bKeyboard);
    EXPECT_TRUE(Shown(roMenu.m_pControllerXOne));
    // The menu has to leave while the local list is still alive and installed. Only then does the
    // global go back to the earlier list.
    m_oGame.GrabStack().PopAll();
    g_pCGameInputDefList = pPrevious;
}

// Presses Delete on each tab and checks four settings, of which exactly one may change. The
// controls tab has two cases, since the reset restores the keys with a keyboard but flips the
// vibration with an X pad.
TEST_F(Z4GameOptionsMenu, ResetActsOnTheCurrentTab)
{
    qCZ4LocalSettings& ro = m_oGame.GrabLocalSettings();
    struct Case
    {
        unsigned int m_uTab;
        bool m_bXPad, m_bKeyboard;
        bool m_bVolumeReset, m_bKeysReset, m_bQualityReset, m_bVibrationFlipped;
    } const aCases[] = {
        {0, true, false, true, false, false, false},
        {1, false, true, false, true, false, false},
        {1, true, false, false, false, false, true},
        {2, true, false, false, false, true, false},
    };
    for (Case const& c : aCases)
    {
        // Each pass starts from values that differ from the defaults, so a reset is visible as a
        // change. The checks ask only whether a value moved, not what the default is.
        ro.m_fMusicVolume = 0.1f;
        ro.m_aeKeyboardControls[7] = qSInputKey::KEY_Z;
        ro.m_uQualityPreset = 2;
        ro.m_bVibration = true;
        qCZ4GameOptionsMenuGs& roMenu = Open();
        if (c.m_uTab)
            roMenu.m_pTabBarZone->_SetCurrent(*roMenu.m_apTabButtons[c.m_uTab]);
        ASSERT_EQ(roMenu.GetCurrentTab(), c.m_uTab);
        EXPECT_TRUE(Shown(roMenu.GetTabPanel(c.m_uTab)));
        // Set by hand after the tab switch, so the case decides the controller kind whatever is
        // plugged in.
        roMenu.m_bXPad = c.m_bXPad;
        roMenu.m_bKeyboard = c.m_bKeyboard;
        // Cleared just before the key, so a modified flag found afterwards can only come from the
        // reset.
        roMenu.ClearOptionsModified();
        Strike(qSInputKey::KEY_Delete);
        std::string const sCase = std::to_string(c.m_uTab) + (c.m_bXPad ? " x-pad" : " keyboard");
        EXPECT_EQ(ro.m_fMusicVolume != 0.1f, c.m_bVolumeReset) << sCase;
        EXPECT_EQ(ro.m_aeKeyboardControls[7] != qSInputKey::KEY_Z, c.m_bKeysReset) << sCase;
        EXPECT_EQ(ro.m_uQualityPreset != 2u, c.m_bQualityReset) << sCase;
        EXPECT_EQ(!ro.m_bVibration, c.m_bVibrationFlipped) << sCase;
        EXPECT_TRUE(roMenu.IsOptionsModified()) << sCase;
        // The entries show the values the reset wrote.
        EXPECT_EQ(std::string(Entry<qCOptionsMenuElementGameUi>(roMenu, 1)->m_pValueLabel->m_sTitle.m_sz),
                  std::to_string(int(ro.m_fMusicVolume * 100.0f + 0.5f)) + "%") << sCase;
        m_oGame.GrabStack().PopAll();
    }
    // The vibration button flips without marking the options modified.
    qCZ4GameOptionsMenuGs& roMenu = Open();
    bool const bBefore = ro.m_bVibration;
    // The same flip as Delete makes on the controls tab with an X pad, but that route does mark
    // the options as modified.
    roMenu.m_pToggleVibration->ManualPress();
    EXPECT_NE(ro.m_bVibration, bBefore);
    EXPECT_FALSE(roMenu.IsOptionsModified());
}

// Binds Punch to the key Jump already uses. Punch must take Space, Jump must end up without a key,
// and the input display must follow both changes.
TEST_F(Z4GameOptionsMenu, ABindingTakenByAnotherControlShowsTheNoKeyPicture)
{
    qCGameInputDefList oList;
    qCGameInputDefList* const pPrevious = g_pCGameInputDefList;
    g_pCGameInputDefList = &oList;
    qCZ4FrontEndHost::InstallFor(&m_oGame);
    qCZ4LocalSettings& ro = m_oGame.GrabLocalSettings();
    // Two different known keys, set before the inputs are initialised, so the clash comes only
    // from the rebinding below.
    ro.m_aeKeyboardControls[qSZ4KeyboardControl::Punch] = qSInputKey::KEY_P;
    ro.m_aeKeyboardControls[qSZ4KeyboardControl::Jump] = qSInputKey::KEY_Space;
    g_oGameInputs.Init(m_oGame);
    qCZ4GameOptionsMenuGs& roMenu = Open();
    qCOptionsMenuKeyBindingElementGameUi* const pPunch =
        Entry<qCOptionsMenuKeyBindingElementGameUi>(roMenu, 4 + qSZ4KeyboardControl::Punch);
    ASSERT_NE(pPunch, nullptr);
    qCUIEvent oEvent(*pPunch->m_pMainButton);
    // Starts listening through the entry's own handler. A frame without keys passes before Space
    // is struck, so the press that opens the binding and the key that fills it stay apart.
    pPunch->_OnMainButtonPressed(oEvent);
    Frame();
    Frame({qSInputKey::KEY_Space});
    Frame();
    // Space must end the listening and leave nothing on top of the menu.
    EXPECT_EQ(m_oGame.GrabStack().GetTop(), &roMenu);
    EXPECT_EQ(ro.m_aeKeyboardControls[qSZ4KeyboardControl::Punch], qSInputKey::KEY_Space);
    EXPECT_EQ(ro.m_aeKeyboardControls[qSZ4KeyboardControl::Jump], qSInputKey::KEY_None);
    // What the jump entry's input display draws from the next frame on: the keyboard atlas's no-key cell.
    qCGameInputDef const* const pJump = oList.FindInputDef("Hero Jump"_qs);
    ASSERT_NE(pJump, nullptr);
    ASSERT_TRUE(oList.IsKeyboardMode());
    qSInputKey::EType const eShown = pJump->GetCurrentPlatformKey().m_aeKeys[0];
    // The key is used as an index into the atlas's cells on the next line, so its range is
    // asserted first.
    ASSERT_LT(unsigned(eShown), unsigned(qSInputKey::KEY_Count));
    EXPECT_TRUE(oList.GetKeyboardAtlas()->m_aoUvs[eShown] == qCGameInputAtlas::Cell(5, 3));
    EXPECT_EQ(oList.FindInputDef("Hero Punch"_qs)->GetCurrentPlatformKey().m_aeKeys[0], qSInputKey::KEY_Space);
    // Undone in reverse order: the menu leaves first, while the host and the input list it uses
    // are still in place, then the host goes, and the list last.
    m_oGame.GrabStack().PopAll();
    qCZ4FrontEndHost::InstallFor(nullptr);
    oList.Clear();
    g_pCGameInputDefList = pPrevious;
}
