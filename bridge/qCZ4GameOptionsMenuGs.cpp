// The game's options menu: building the tabs and their entries, the two
// states (browsing and leaving), the controller-dependent controls tab, the
// per-tab reset and the preview sound of the volume gauges.
#include "bridge/qCZ4GameOptionsMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qSoundDesc.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qZ4Common.h"
#include "bridge/qZ4MenuWidgets.h"

// Runs the options menu as a game state that edits the live local settings in place. OnEnter
// builds the window, finds the tabs, fills their zones through _AddEntries and lays them out; this
// order matters, since the layout and the first selection work on the entries already added.
// PreUpdate then drives the current state function: browsing handles keys and tabs, leaving saves
// and waits before the pop. The entries write straight into qCZ4LocalSettings, so audio is applied
// each focused frame and the full set in OnExit. The window pointers are borrowed from the
// holder's UI and are valid only between OnEnter and OnExit.
qIMPLEMENT_CLASS(qCZ4GameOptionsMenuGs);

// The menu and its four entry screens.
qCResourceRef const c_rrOptionsMenuUiDescLevel("Ui"_qs, "Menus/OptionMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrOptionsMenuRatioUiDescLevel("Ui"_qs, "Menus/OptionMenuGaugeElementUiDesc.level.ot"_qs, nullptr);
// Used for the yes/no entries: subtitles, windowed and vertical sync.
qCResourceRef const c_rrOptionsMenuToggleUiDescLevel("Ui"_qs, "Menus/OptionMenuToggleElementUiDesc.level.ot"_qs,
                                                     nullptr);
// Shared by the display screen, resolution and quality entries, so a change to this level shows in
// all three.
qCResourceRef const c_rrOptionsMenuStringUiDescLevel("Ui"_qs, "Menus/OptionMenuStringElementUiDesc.level.ot"_qs,
                                                     nullptr);
qCResourceRef const c_rrOptionsMenuKeyBindingUiDescLevel("Ui"_qs, "Menus/OptionMenuKeyBindingElementUiDesc.level.ot"_qs,
                                                         nullptr);

namespace
{
// The zone's size with its origin at (0, 0), because an entry's position is relative to the zone.
// All entries start on the same spot; SetupAsVerticalList in OnEnter places them afterwards.
qCIntRect Z4OptionsEntryRect(qCUINavigableZone const& a_roZone)
{
    return qCIntRect(0, 0, a_roZone.GetWidth(), a_roZone.GetHeight());
}
} // namespace

qCZ4Game& qCZ4GameOptionsMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Does something only when a play state is on the stack, so opening the options with no play state
// below is harmless. OnEnter switches the HUD off and OnExit switches it back on; the two calls
// must stay paired.
void qCZ4GameOptionsMenuGs::_SetFrontHud(bool a_bActive) const
{
    if (m_pStack)
        if (qIGameState* const p = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
            static_cast<qCZ4PlayGs*>(p)->SetActiveFrontHud(a_bActive);
}

// Each lookup may fail: without a desktop, scene, layer or window the matching part is skipped,
// and the state still starts so that the Cancel key can leave it.
void qCZ4GameOptionsMenuGs::OnEnter(qSTime const& a_rt)
{
    qCGameOptionsMenuGs::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    // Hands the base menu the left and right key actions before any entry exists.
    Setup(roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Left), roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Right));
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrOptionsMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    if (pWindow)
    {
        // Buttons are found by identifier anywhere below the window. Each one may be missing from
        // the level, hence the null test before its callback is set.
        m_pSetDefaultButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("SET_DEFAULT_BUTTON"_qs);
        m_pBackButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("BACK_BUTTON"_qs);
        m_pToggleVibration = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("TOGGLE_VIBRATION"_qs);
        if (m_pSetDefaultButton)
            m_pSetDefaultButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4GameOptionsMenuGs::_OnSetDefaultPresset);
        if (m_pBackButton)
            m_pBackButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4GameOptionsMenuGs::_OnBackButtonPressed);
        if (m_pToggleVibration)
        {
            m_pToggleVibration->m_oOnActivated =
                qCTCall1<qCUIEvent&>(this, &qCZ4GameOptionsMenuGs::_OnToggleControllerVibration);
            // Writes the current setting into the title now, since otherwise it would change only
            // after the first toggle.
            _UpdateVibrationLabel();
        }
        m_pTabBarZone = pWindow->FindChildByIdentifierRecT<qCUINavigableZone>("CATEGORY_FRAME"_qs);
        if (m_pTabBarZone)
        {
            for (unsigned int u = 0; u < c_uTabs; ++u)
            {
                qCTString<char> s;
                // Identifiers in the level count from 1 while the tab arrays count from 0: tab 0
                // uses CATEG_1_BUTTON and CATEG_1_SCROLL.
                qStringBlindFormat(s, "CATEG_{0}_BUTTON", u + 1);
                m_apTabButtons[u] = pWindow->FindChildByIdentifierRecT<qCUIGameButton>(s);
                if (m_apTabButtons[u])
                    m_apTabButtons[u]->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4GameOptionsMenuGs::_OnTabBtnPressed);
                s.Clear();
                qStringBlindFormat(s, "CATEG_{0}_SCROLL", u + 1);
                m_apTabPanels[u] = pWindow->FindChildByIdentifierRecT<qCUIScrollPanel>(s);
                // A tab without a panel gets no zone either, so _AddEntries adds nothing to it.
                if (!m_apTabPanels[u])
                    continue;
                m_apTabZones[u] = m_apTabPanels[u]->FindChildByIdentifierRecT<qCUINavigableZone>("NAVIGATION_FRAME"_qs);
                if (qCUINavigableZone* const pZone = m_apTabZones[u])
                {
                    // Entries scroll with the panel's content.
                    if (qCUIWindow* const pContent = m_apTabPanels[u]->GetScrollingLayer())
                        if (pZone->m_pParent != pContent)
                        {
                            // Detached from its old parent first, so that the zone is never the
                            // child of two windows.
                            if (pZone->m_pParent)
                                pZone->m_pParent->RemoveChild(*pZone);
                            pContent->AddChild(*pZone);
                        }
                    // Keeps the selected entry in view when the selection moves by key or pad.
                    pZone->m_oOnSelectionChanged =
                        qCTCall1<qCUINavigable const&>(this, &qCZ4GameOptionsMenuGs::_OnOptionSelectionChanged);
                }
            }
            // The first tab button becomes the tab bar's starting selection.
            m_pTabBarZone->InitNavigables(true, m_apTabButtons[0]);
        }
        else
        {
            // With no tab bar there is nothing to switch between, so the left and right hints are
            // hidden.
            qZ4MenuShow(pWindow->FindChildByIdentifierRec("INPUT_NAVIG_LEFT"_qs), false);
            qZ4MenuShow(pWindow->FindChildByIdentifierRec("INPUT_NAVIG_RIGHT"_qs), false);
        }
        // Hidden at once, then shown the normal way, so that the appearance starts from a hidden
        // window.
        m_oHolder.SetVisibleRightNow(false);
        m_oHolder.SetVisible(true);
    }
    _SetFrontHud(false);
    // Must come after the zones are found and before the loop below, which reads each zone's
    // navigables.
    _AddEntries(roGame);
    for (unsigned int u = 0; u < c_uTabs; ++u)
    {
        qCUINavigableZone* const pZone = m_apTabZones[u];
        if (!pZone)
            continue;
        pZone->SetupAsVerticalList();
        // Selects the first entry, or nothing when the tab is empty.
        pZone->InitNavigables(false, pZone->m_vpNavigables.GetLength() ? pZone->m_vpNavigables[0] : nullptr);
        // Sizes go from the inside out: the zone fits its entries, the content fits the zone, and
        // only then is the scroll size computed. Computing it earlier would use heights from
        // before the entries were laid out.
        pZone->SetAutoHeight(true);
        if (m_apTabPanels[u])
        {
            if (qCUIWindow* const pContent = m_apTabPanels[u]->GetScrollingLayer())
                pContent->SetAutoHeight(true);
            m_apTabPanels[u]->ComputeScrollSize();
        }
    }
    // Set directly rather than through ChangeState, so no enter event is sent; _StateOptionsMenu
    // acts on updates only and does not need one.
    m_pfState = &qCZ4GameOptionsMenuGs::_StateOptionsMenu;
}

// Creates the entries of each tab whose zone exists. Each entry gets a pointer to a field of the
// game's local settings, so a change by the player lands there at once, with no copy to commit or
// cancel. The order of creation is the order of the entries in the list.
void qCZ4GameOptionsMenuGs::_AddEntries(qCZ4Game& a_roGame)
{
    qCGameScene* const pScene = a_roGame.GetGameScene();
    if (!pScene)
        return;
    qCZ4LocalSettings& ro = a_roGame.GrabLocalSettings();
    qCTString<char> const sYes(a_roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_BtnYes));
    qCTString<char> const sNo(a_roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_BtnNo));
    auto Text = [&a_roGame](unsigned int a_u) { return qCTString<char>(a_roGame.GetCommonLocalText(a_u)); };

    if (qCUINavigableZone* const pZone = m_apTabZones[TabAudio])
    {
        struct Gauge
        {
            unsigned int m_uText;
            float* m_pf;
        } const aGauges[] = {{qSZ4LocalTextCommon::Option_Sfx, &ro.m_fSfxVolume},
                             {qSZ4LocalTextCommon::Option_Music, &ro.m_fMusicVolume},
                             {qSZ4LocalTextCommon::Option_Speech, &ro.m_fSpeechVolume}};
        for (Gauge const& g : aGauges)
        {
            qCOptionsMenuRatioElementGameUi* const p =
                AddRatioOption(*pScene, c_rrOptionsMenuRatioUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
            // The pointer binds the gauge to its volume field, within 0 to 1.
            p->Init(Text(g.m_uText), g.m_pf, 0.0f, 1.0f, 0.05f);
            // Only ratio entries may be connected to _SoundChanged, which casts its argument to
            // that type without a check.
            p->m_oChangedByPlayerSignal.Add(this, &qCZ4GameOptionsMenuGs::_SoundChanged);
        }
        qCOptionsMenuToggleElementGameUi* const p =
            AddToggleOption(*pScene, c_rrOptionsMenuToggleUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        p->Init(Text(qSZ4LocalTextCommon::Option_SubtitleCinematic), &ro.m_bSubtitles, sYes, sNo, true);
        if (p->m_pMainButton)
            p->m_pMainButton->m_bLocked = false;
    }

    if (qCUINavigableZone* const pZone = m_apTabZones[TabControls])
    {
        if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
        {
            // These windows are looked up from the whole menu window, not from the zone, and are
            // shown or hidden by _ApplyController.
            m_pControllerXOne = pWindow->FindChildByIdentifierRec("CONTROLLER_XONE"_qs);
            m_pControllerPs4 = pWindow->FindChildByIdentifierRec("CONTROLLER_PS4"_qs);
            m_pButtonReset = pWindow->FindChildByIdentifierRec("BUTTON_RESET"_qs);
        }
        qCTString<char> const sPressKey(Text(qSZ4LocalTextCommon::Option_PressKey));
        for (unsigned int u = 0; u < qSZ4KeyboardControl::Count; ++u)
        {
            // One entry for each keyboard control. The same index u picks the text, the settings
            // slot and the label, so the three must stay in the same order.
            qCOptionsMenuKeyBindingElementGameUi* const p =
                AddKeyBindingOption(*pScene, c_rrOptionsMenuKeyBindingUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
            p->Init(Text(qSZ4KeyboardControl::GetLocalTextValue(u)), &ro.m_aeKeyboardControls[u],
                    qSZ4KeyboardControl::GetLabel(u), sPressKey, true, true, false);
        }
        // The list is global and keeps a call to this object, so OnExit has to take it out again.
        // The flag records that it was added, as this happens only when the controls zone exists.
        qCGameInputDefList::GrabOnRecomputeCurrentController().Add(this, &qCZ4GameOptionsMenuGs::_OnPadChanged);
        m_bPadCallbackRegistered = true;
    }

    if (qCUINavigableZone* const pZone = m_apTabZones[TabDisplay])
    {
        qCTString<char> const sDefault(Text(qSZ4LocalTextCommon::Option_Default));
        qCOptionsMenuToggleElementGameUi* const pWindowed =
            AddToggleOption(*pScene, c_rrOptionsMenuToggleUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        pWindowed->Init(Text(qSZ4LocalTextCommon::Option_IsWindows), &ro.m_bWindowed, sYes, sNo, true);
        if (pWindowed->m_pMainButton)
            pWindowed->m_pMainButton->m_bLocked = false;
        pWindowed->m_oChangedByPlayerSignal.Add(this, &qCZ4GameOptionsMenuGs::_OnNeedRebootChange);

        qCOptionsMenuDisplayScreenElementGameUi* const pScreen =
            AddScreenDisplayOption(*pScene, c_rrOptionsMenuStringUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        pScreen->Init(Text(qSZ4LocalTextCommon::Option_DisplayScreen), &ro.m_sScreenName, sDefault);
        pScreen->m_oChangedByPlayerSignal.Add(this, &qCZ4GameOptionsMenuGs::_OnNeedRebootChange);

        // Takes the screen entry as an argument, so that one has to be created first.
        qCOptionsMenuDisplayResolutionElementGameUi* const pResolution =
            AddScreenResolutionOption(*pScene, c_rrOptionsMenuStringUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        pResolution->Init(Text(qSZ4LocalTextCommon::Option_Resolution), &ro.m_oResolution, *pScreen, sDefault);
        pResolution->m_oChangedByPlayerSignal.Add(this, &qCZ4GameOptionsMenuGs::_OnNeedRebootChange);

        qCTVector<qCTString<char>> vsChoices;
        for (unsigned int u : {unsigned(qSZ4LocalTextCommon::Option_Low), unsigned(qSZ4LocalTextCommon::Option_Medium),
                               unsigned(qSZ4LocalTextCommon::Option_High)})
            vsChoices.AddParam(Text(u));
        qCOptionsMenuMultiChoiceElementGameUi* const pQuality =
            AddMultiChoiceOption(*pScene, c_rrOptionsMenuStringUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        pQuality->Init(Text(qSZ4LocalTextCommon::Option_GraphQuality), &ro.m_uQualityPreset, vsChoices, nullptr,
                       qCTStr<char>());

        qCOptionsMenuToggleElementGameUi* const pVSync =
            AddToggleOption(*pScene, c_rrOptionsMenuToggleUiDescLevel, *pZone, Z4OptionsEntryRect(*pZone));
        pVSync->Init(Text(qSZ4LocalTextCommon::Option_Vsync), &ro.m_bVSync, sYes, sNo, true);
        if (pVSync->m_pMainButton)
            pVSync->m_pMainButton->m_bLocked = false;
    }
}

// Nothing runs without focus, neither the state function nor the audio update. While another state
// such as the restart message holds the focus, the leaving state therefore does not go on to its
// pop.
void qCZ4GameOptionsMenuGs::PreUpdate(qSTime const& a_rt)
{
    if (!HasFocus(true))
        return;
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eUpdate, a_rt);
    // Applied each frame so that a moved gauge is heard straight away; the other options wait for
    // ApplyAllOptions in OnExit.
    _Game().GrabLocalSettings().ApplyAudioOptions();
}

// Undoes OnEnter. The state function gets its exit event while the UI still exists; after that the
// window is destroyed and the pointers into it are cleared, so that no later call follows a
// dangling one.
void qCZ4GameOptionsMenuGs::OnExit(qSTime const& a_rt)
{
    qCGameOptionsMenuGs::OnExit(a_rt);
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eExit, a_rt);
    m_pfState = nullptr;
    m_oHolder.DestroyGameUi();
    m_pTabBarZone = nullptr;
    for (unsigned int u = 0; u < c_uTabs; ++u)
        m_apTabButtons[u] = nullptr, m_apTabPanels[u] = nullptr, m_apTabZones[u] = nullptr;
    m_pSetDefaultButton = m_pBackButton = m_pToggleVibration = nullptr;
    m_pControllerXOne = m_pControllerPs4 = m_pButtonReset = nullptr;
    qCZ4Game& roGame = _Game();
    roGame.GrabLocalSettings().ApplyAllOptions();
    _SetFrontHud(true);
    if (m_bPadCallbackRegistered)
    {
        // Removal needs a call equal to the one added: same object, same method. Left in the list,
        // it would still call this object after the menu is gone.
        qCGameInputDefList::GrabOnRecomputeCurrentController().Remove(
            qCTCall1<qCGameInputAtlas const&>(this, &qCZ4GameOptionsMenuGs::_OnPadChanged));
        m_bPadCallbackRegistered = false;
    }
}

// One frame of browsing: the tab bar first, then the entries of visible tabs, then the reset and
// cancel keys. Navigation goes first because a tab change decides which zone is visible.
void qCZ4GameOptionsMenuGs::_StateOptionsMenu(qStateEvent::EType a_eEvent, qSTime const& a_rt)
{
    if (a_eEvent != qStateEvent::eUpdate)
        return;
    qCZ4Game& roGame = _Game();
    if (m_pTabBarZone)
        qZ4UpdateTabNavigation(roGame, *m_pTabBarZone);
    // Hidden tabs are skipped, so the direction keys do not move selections the player cannot see.
    for (unsigned int u = 0; u < c_uTabs; ++u)
        if (m_apTabZones[u] && m_apTabZones[u]->IsVisibleRecursive())
            qZ4UpdateMenuNavigation(roGame, *m_apTabZones[u]);
    qCInputKeyAction& roReset = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Reset);
    // The stroke is eaten before the button is tested, so the key is used up even when the level
    // has no such button. Pressing the button by code sends key and click through the same
    // handler.
    if (roReset._GetAndEat(roReset.GetJustStroke()) && m_pSetDefaultButton)
        m_pSetDefaultButton->ManualPress();
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    if (roBack._GetAndEat(roBack.GetJustStroke()))
        ChangeState(&qCZ4GameOptionsMenuGs::_StateLeavingMenu, a_rt);
}

// On enter it starts the save and, if needed, puts the restart message on top; on update it asks
// for the pop once the root state is no longer saving. Without a stack or a root state it asks at
// the first update.
void qCZ4GameOptionsMenuGs::_StateLeavingMenu(qStateEvent::EType a_eEvent, qSTime const&)
{
    qCZ4Game& roGame = _Game();
    if (a_eEvent == qStateEvent::eEnter)
    {
        if (IsOptionsModified())
        {
            qCSavesManager::tSlots vpSave, vpSecond;
            // The settings go in the first list and the profile in the second.
            vpSave.AddParam(&roGame.GrabLocalSettings().GrabSaveHelper());
            vpSecond.AddParam(&roGame.GrabProfile().GrabSaveHelper());
            g_oSavesMgr.StartSaving(vpSave, vpSecond, qCSavesManager::c_fWaitBeforeSaving);
            // Cleared so that entering this state again does not start a second save of the same
            // changes.
            ClearOptionsModified();
        }
        if (m_bNeedRestart && m_pStack)
        {
            qCModalSystemMessageGs* const p =
                qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
            p->Initialize(roGame.GetCommonLocalText(qSZ4LocalTextCommon::Option_NeedReboot_Title),
                          roGame.GetCommonLocalText(qSZ4LocalTextCommon::Option_NeedReboot_Core),
                          qCModalSystemMessageGs::OkOnly);
            // Pushed above this menu, so the player reads it before the menu goes away.
            m_pStack->Push(roGame.GetLastFrameTime(), *p);
        }
    }
    else if (a_eEvent == qStateEvent::eUpdate)
    {
        qCZ4RootGs const* const pRoot =
            m_pStack ? static_cast<qCZ4RootGs const*>(
                           m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()))
                     : nullptr;
        if (!pRoot || !pRoot->IsSaving())
            AskPopThisStateRec();
    }
}

void qCZ4GameOptionsMenuGs::_OnBackButtonPressed(qCUIEvent&)
{
    ChangeState(&qCZ4GameOptionsMenuGs::_StateLeavingMenu, _Game().GetLastFrameTime());
}

// Compares the tab bar's current item with the known buttons. No tab bar, no selection or an
// unknown item gives TabAudio, so a reset then touches the audio options.
unsigned int qCZ4GameOptionsMenuGs::GetCurrentTab() const
{
    qCUINavigable const* const pCurrent = m_pTabBarZone ? m_pTabBarZone->GetCurrent() : nullptr;
    for (unsigned int u = 0; u < c_uTabs; ++u)
        if (pCurrent && m_apTabButtons[u] == pCurrent)
            return u;
    return TabAudio;
}

void qCZ4GameOptionsMenuGs::_OnTabBtnPressed(qCUIEvent& a_roEvent)
{
    // c_uTabs means no match; every panel is then hidden, as no index equals it.
    unsigned int uPressed = c_uTabs;
    for (unsigned int u = 0; u < c_uTabs; ++u)
        if (m_apTabButtons[u] && a_roEvent.m_pWindow == m_apTabButtons[u])
            uPressed = u;
    for (unsigned int u = 0; u < c_uTabs; ++u)
    {
        qZ4MenuShow(m_apTabPanels[u], u == uPressed);
        if (u == TabControls)
        {
            // Runs on every tab press, after the controls panel has been shown or hidden, because
            // _ApplyController reads that visibility. Doing it before the show would leave the
            // windows of the controls tab as they were.
            qCGameInputDefList const* const pList = qCGameInputDefList::GetSingle();
            _ApplyController(pList ? pList->GetCurrentAtlas() : nullptr);
        }
    }
}

// The argument does not tell the tab, so every tab with a current entry is scrolled to it; for the
// others this just repeats their own position.
void qCZ4GameOptionsMenuGs::_OnOptionSelectionChanged(qCUINavigable const&)
{
    for (unsigned int u = 0; u < c_uTabs; ++u)
    {
        qCUINavigableZone* const pZone = m_apTabZones[u];
        if (!pZone || !m_apTabPanels[u] || !pZone->m_vpNavigables.GetLength() || !pZone->GetCurrent())
            continue;
        // The entry's own window: the current main button's top-level parent inside the zone.
        qCUIWindow const* pEntry = pZone->GetCurrent();
        // The current item may be a button deep inside its entry. Climbing stops at the direct
        // child of the zone: for button, frame, entry, zone it ends on the entry.
        while (pEntry->m_pParent && pEntry->m_pParent != pZone)
            pEntry = pEntry->m_pParent;
        // Turns the entry's position into the panel's content coordinates. With the zone at 10,
        // the entry at 200 and a height of 40, the range to show is 210 to 250.
        int const iTop = pEntry->GetPos().m_iY + pZone->GetPos().m_iY;
        m_apTabPanels[u]->ViewScrollTopBottom(iTop, iTop + pEntry->GetHeight());
    }
}

void qCZ4GameOptionsMenuGs::_OnPadChanged(qCGameInputAtlas const& a_roAtlas)
{
    _ApplyController(&a_roAtlas);
}

// Turns the atlas identifier into the controller flags, then shows the matching parts of the
// controls tab. The flags are set before the early return, as _OnSetDefaultPresset reads them even
// after a controller change made with the panel hidden.
void qCZ4GameOptionsMenuGs::_ApplyController(qCGameInputAtlas const* a_pAtlas)
{
    qCGameInputDefList const* const pList = qCGameInputDefList::GetSingle();
    qCTString<char> const sId = pList ? pList->FindIdFromAtlas(a_pAtlas) : qCTString<char>();
    m_bKeyboard = sId == "KEYBOARD"_qs;
    m_bXPad = sId == "PAD_X360"_qs;
    m_bDualShock = sId == "PAD_DS4"_qs;
    // Covers whatever is neither keyboard nor PAD_DS4, including an unknown or empty identifier.
    // PAD_X360 sets both this flag and m_bXPad: it gets the CONTROLLER_XONE window plus the
    // vibration toggle, while an unknown pad gets the window alone.
    m_bGenericPad = !m_bKeyboard && !m_bDualShock;
    qCUIScrollPanel* const pPanel = m_apTabPanels[TabControls];
    if (!pPanel || !pPanel->IsVisible())
        return;
    qZ4MenuShow(m_pSetDefaultButton, m_bKeyboard);
    qZ4MenuShow(m_pToggleVibration, m_bXPad);
    qZ4MenuShow(m_pButtonReset, m_bKeyboard || m_bXPad);
    // Key bindings are listed for the keyboard only; a pad sees a controller window instead, which
    // needs no scroll bar.
    qZ4MenuShow(m_apTabZones[TabControls], m_bKeyboard);
    pPanel->SetScrollBarVisible(m_bKeyboard);
    qZ4MenuShow(m_pControllerXOne, m_bGenericPad);
    qZ4MenuShow(m_pControllerPs4, m_bDualShock);
}

// Resets only the group of options of the current tab.
void qCZ4GameOptionsMenuGs::_OnSetDefaultPresset(qCUIEvent&)
{
    qCZ4LocalSettings& ro = _Game().GrabLocalSettings();
    switch (GetCurrentTab())
    {
    case TabDisplay:
        ro.ResetGraphicOptions();
        break;
    case TabControls:
        // With PAD_X360 there are no key bindings on show, so the same action flips vibration
        // instead of resetting.
        if (m_bXPad)
        {
            ro.m_bVibration = !ro.m_bVibration;
            _UpdateVibrationLabel();
        }
        else if (m_bKeyboard)
            ro.ResetControlOptions();
        break;
    default:
        ro.ResetAudioOptions();
        break;
    }
    // Marks the change so that leaving saves it. The entries then have to be refreshed, because
    // the fields they point to were changed without going through them.
    SetOptionsModified();
    RefreshDisplayedOptions();
}

void qCZ4GameOptionsMenuGs::_OnToggleControllerVibration(qCUIEvent&)
{
    qCZ4LocalSettings& ro = _Game().GrabLocalSettings();
    ro.m_bVibration = !ro.m_bVibration;
    _UpdateVibrationLabel();
}

// Joins two localized texts as "name : yes" or "name : no". Call it after each change of
// m_bVibration, as the button holds only the finished text and does not follow the setting.
void qCZ4GameOptionsMenuGs::_UpdateVibrationLabel()
{
    if (!m_pToggleVibration)
        return;
    qCZ4Game& roGame = _Game();
    qCTString<char> s;
    qStringBlindFormat(s, "{0} : {1}", roGame.GetCommonLocalText(qSZ4LocalTextCommon::Option_Vibration),
                       roGame.GetCommonLocalText(roGame.GetLocalSettings().m_bVibration ? qSZ4LocalTextCommon::Popup_BtnYes
                                                                                        : qSZ4LocalTextCommon::Popup_BtnNo));
    m_pToggleVibration->SetTitle(s);
}

void qCZ4GameOptionsMenuGs::_SoundChanged(qCOptionsMenuElementGameUi& a_roEntry)
{
    // The current item is only known to be a navigable, so its class is checked before the cast to
    // a button.
    qCUIGameButton const* const pTab =
        m_pTabBarZone && m_pTabBarZone->GetCurrent() &&
                m_pTabBarZone->GetCurrent()->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButton>::MetaClass())
            ? static_cast<qCUIGameButton const*>(m_pTabBarZone->GetCurrent())
            : nullptr;
    qCOptionsMenuRatioElementGameUi const& roRatio = static_cast<qCOptionsMenuRatioElementGameUi const&>(a_roEntry);
    if (pTab && pTab->m_pActivateSound && roRatio.m_pfValue)
    {
        qCGameScene const* const pScene = _Game().GetGameScene();
        // Plays the current tab's activation sound at the gauge's new value: a gauge moved to 0.35
        // passes 0.35. Without a scene the time is 0.
        pTab->m_pActivateSound->Play2d(pScene ? pScene->GetTime().m_fTime : 0.0f, 0, *roRatio.m_pfValue, nullptr);
    }
}

// Connected to the windowed, screen and resolution entries. It only raises the flag;
// _StateLeavingMenu shows the message, so several changes in one visit lead to a single message on
// leaving.
void qCZ4GameOptionsMenuGs::_OnNeedRebootChange(qCOptionsMenuElementGameUi&)
{
    m_bNeedRestart = true;
}
