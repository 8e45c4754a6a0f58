// The fast-travel menu: its tabs and zone pages, the rows of discovered
// points, the confirmation, and the leave state that fades out and takes
// the pause menu with it. A widget the screen lacks leaves its part out.
#include "bridge/qCZ4FastTravelMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameStructure.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ProgressionMenuGs.h"
#include "bridge/qIZ4FrontEndHost.h"

qIMPLEMENT_CLASS(qCZ4FastTravelMenuGs);

// The first level is the menu screen, created once in OnEnter; the second is a single row, created
// again for each discovered point of each zone.
qCResourceRef const c_rrFastTravelMenuUiDescLevel("Ui"_qs, "Menus/FastTravelMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrFastTravelMenuElementUiDescLevel("Ui"_qs, "Menus/FastTravelMenuElementUiDesc.level.ot"_qs,
                                                         nullptr);

namespace
{
// Builds the numbered widget names of the screen. The names count from 1 and the zones from 0, so
// callers pass b + 1: zone 0 gives LEVEL_1_BUTTON.
qCTString<char> Z4TravelNumbered(char const* a_szFormat, unsigned int a_u)
{
    qCTString<char> s;
    qStringBlindFormat(s, a_szFormat, a_u);
    return s;
}

// Searches the whole tree below the window. A null window gives null, so lookups can be nested and
// a missing parent just makes its children missing too.
template <class T = qCUIWindow>
T* Z4TravelFind(qCUIWindow const* a_pIn, char const* a_szName)
{
    return a_pIn ? a_pIn->FindChildByIdentifierRecT<T>(qCTStr<char>(a_szName)) : nullptr;
}

void Z4TravelShowNow(qCUIWindow* a_p, bool a_bShow)
{
    if (a_p)
        a_p->_SetVisible(a_bShow, true);
}

// Hidden at once and shown again: its show animation restarts.
void Z4TravelReshow(qCUIWindow* a_p)
{
    if (!a_p)
        return;
    a_p->_SetVisible(false, true);
    a_p->Show();
}

void Z4TravelSetText(qCUILabel* a_p, qCTStr<char> const& a_rs)
{
    if (a_p)
        a_p->SetTitle(a_rs);
}

// The HUD's window of the play state under this menu.
qCUIWindow* Z4TravelHudWindow(qCGameStateStack const* a_pStack, char const* a_szName)
{
    // The search is by the play state's metaclass, which is what makes the static_cast below
    // valid. The front holder is searched before the back one, so a name present in both resolves
    // to the front.
    qIGameState* const p = a_pStack ? a_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()) : nullptr;
    if (!p)
        return nullptr;
    qCZ4Hud const& roHud = static_cast<qCZ4PlayGs*>(p)->GetHud();
    for (qC2dWindowDescHolder const* pHolder : {&roHud.GetFrontHolder(), &roHud.GetBackHolder()})
        if (qCUIWindow* const pFound = Z4TravelFind(pHolder->GetWindow(), a_szName))
            return pFound;
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- row

void qCZ4FastTravelMenuElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    // The base runs first, then the row's widgets are looked up. The pointers are borrowed from
    // the window tree and may be null, so each use of them is checked.
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    m_pMainButton = Z4TravelFind<qCUIGameButton>(&a_roWindow, "MAIN_BUTTON");
    m_pTitleLabel = Z4TravelFind<qCUILabel>(&a_roWindow, "TITLE_LABEL");
    m_pLockPicture = Z4TravelFind(&a_roWindow, "LOCK_PICTURE");
}

void qCZ4FastTravelMenuElementGameUi::GameUiDestroying()
{
    // The borrowed pointers are dropped before the base takes the window down, so none is left
    // pointing at a destroyed widget.
    _ResetGameUi();
    qCConsolesUiHolder::GameUiDestroying();
}

void qCZ4FastTravelMenuElementGameUi::_ResetGameUi()
{
    m_pMainButton = nullptr;
    m_pTitleLabel = nullptr;
    m_pLockPicture = nullptr;
}

qCTString<char> qCZ4FastTravelMenuElementGameUi::MakeShortNameTitle(qCTStr<char> const& a_rsShortName)
{
    // Bytes from 0x80 may begin a UTF-8 sequence the title's font cannot show.
    for (unsigned int u = 0; u < a_rsShortName.GetLength(); ++u)
        if (static_cast<unsigned char>(a_rsShortName.m_sz[u]) >= 0x80)
            return qCTString<char>(c_szNonLatinName);
    return qCTString<char>(a_rsShortName);
}

// The description is kept by pointer, not copied, so it must outlive the row. A null one leaves
// the label as it is, and GetSpawnPointShortName then falls back to m_sName.
void qCZ4FastTravelMenuElementGameUi::Setup(qCZ4FastTravelDesc const* a_pDesc)
{
    m_pDesc = a_pDesc;
    if (!m_pDesc)
        return;
    // A point without a title of its own shows its short name, filtered for the font; a localized
    // title is shown unfiltered.
    if (m_pDesc->m_lsTitle.GetText().IsEmpty())
        Z4TravelSetText(m_pTitleLabel, MakeShortNameTitle(m_pDesc->m_sSpawnPointShortName));
    else
        Z4TravelSetText(m_pTitleLabel, m_pDesc->m_lsTitle.GetSentence());
}

void qCZ4FastTravelMenuElementGameUi::SetLockPictureAvailable(bool a_bAvailable)
{
    Z4TravelShowNow(m_pLockPicture, a_bAvailable);
}

qCTStr<char> qCZ4FastTravelMenuElementGameUi::GetSpawnPointShortName() const
{
    return m_pDesc ? qCTStr<char>(m_pDesc->m_sSpawnPointShortName) : qCTStr<char>(m_sName);
}

// ---------------------------------------------------------------- zone page

void qCZ4FastTravelMenuUiZoneInfo::Init(qCUIWindow* a_pWindow)
{
    m_pWindow = a_pWindow;
    if (!m_pWindow)
        return;
    Z4TravelShowNow(m_pWindow, true);
    m_pScrollPanel = Z4TravelFind<qCUIScrollPanel>(m_pWindow, "SCROLL_PANEL");
    m_pNavigationFrame = Z4TravelFind<qCUINavigableZone>(m_pWindow, "NAVIGATION_FRAME");
    m_pSpawnPointPicture = Z4TravelFind<qCUIPicture>(m_pWindow, "SPAWN_POINT_PICTURE");
    if (!m_pNavigationFrame)
        return;
    // The navigation frame is moved into the scrolling layer so that the rows, which are created
    // inside it, scroll with the panel.
    if (m_pScrollPanel && m_pScrollPanel->GetScrollingLayer())
        m_pScrollPanel->GetScrollingLayer()->AddChild(*m_pNavigationFrame);
    m_pNavigationFrame->m_oOnSelectionChanged =
        qCTCall1<qCUINavigable const&>(this, &qCZ4FastTravelMenuUiZoneInfo::_OnItemSelectionChanged);
}

// The menu treats the page whose window is visible as the current one; a page without a window
// never counts.
bool qCZ4FastTravelMenuUiZoneInfo::IsVisible() const
{
    return m_pWindow && m_pWindow->IsVisible();
}

// Makes one row per discovered point, stacks them and sizes the frame to fit. Returns whether
// there is any row: locked points count too, so a zone with only locked points still has a usable
// tab.
bool qCZ4FastTravelMenuUiZoneInfo::Setup(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile,
                                         qCZ4GameZoneSettingGo const& a_roSettings)
{
    if (!m_pNavigationFrame)
        return false;
    int iTop = 0;
    for (unsigned int u = 0; u < a_roSettings.FastTravelLength(); ++u)
    {
        qCZ4FastTravelDesc const* const pDesc = a_roSettings.GetFastTravel(u);
        if (!pDesc)
            continue;
        qCTStr<char> const sName(pDesc->m_sSpawnPointShortName);
        // The profile must both know the point and have it discovered. A point that is discovered
        // but still locked passes here and gets a disabled row.
        if (!a_roProfile.FindSpawnPoint(sName) || !a_roProfile.IsSpawnPointDiscovered(sName))
            continue;
        // The page owns its rows from here until ResetGameUi. A row whose window could not be
        // created is deleted at once and takes no space in the list.
        auto* const p = new qCZ4FastTravelMenuElementGameUi;
        if (!p->CreateGameUiFromLevel(a_roScene, c_rrFastTravelMenuElementUiDescLevel, *m_pNavigationFrame,
                                      qCIntRect(0, 0, m_pNavigationFrame->GetWidth(), m_pNavigationFrame->GetHeight())))
        {
            delete p;
            continue;
        }
        p->Setup(pDesc);
        bool const bUnlocked = a_roProfile.IsSpawnPointUnlock(sName);
        if (p->m_pMainButton)
        {
            // Only an unlocked row gets a press handler, so a locked one can be selected and
            // looked at but never opens the confirmation.
            if (bUnlocked)
                p->m_pMainButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4FastTravelMenuUiZoneInfo::_OnItemBtnPressed);
            else
                p->m_pMainButton->ButtonDisable();
        }
        p->SetLockPictureAvailable(!bUnlocked);
        // The button may already be registered by the time the row's window exists, so this check
        // avoids registering it twice.
        if (p->m_pMainButton && !m_pNavigationFrame->HasRegisterNavigable(*p->m_pMainButton))
            m_pNavigationFrame->RegisterNavigable(*p->m_pMainButton);
        qCUIWindow& roRow = *p->GetWindow();
        // Rows are placed by a running top: three rows of height 40 go to 0, 40 and 80, and iTop
        // ends at 120, the height given to the frame and the scrolling layer below.
        roRow._SetPosition(qCInt2(roRow.GetPos().m_iX, iTop));
        iTop += roRow.GetHeight();
        m_vpElements.AddParam(p);
    }
    // Follows the loop because the list can only be set up once all rows are registered and in
    // their final places.
    m_pNavigationFrame->InitNavigables(false, nullptr);
    m_pNavigationFrame->SetupAsVerticalList();
    if (m_vpElements.GetLength())
        m_pNavigationFrame->SetSize(m_pNavigationFrame->GetWidth(), iTop, true);
    if (m_pScrollPanel)
    {
        if (qCUIWindow* const pLayer = m_pScrollPanel->GetScrollingLayer())
            pLayer->SetSize(pLayer->GetWidth(), iTop, true);
        // The scroll range is computed from the layer's size, so it comes after the layer has its
        // new height. With no rows the layer shrinks to height 0.
        m_pScrollPanel->ComputeScrollSize();
    }
    if (m_vpElements.GetLength() == 0)
        return false;   // an empty frame: nothing to navigate
    // Applies the handler to the row selected at the start. It also writes the menu's single lock
    // picture, once per zone during OnEnter, and _SetupSelection later sets that again from the
    // visible page.
    if (qCUINavigable const* const pCurrent = m_pNavigationFrame->GetCurrent())
        _OnItemSelectionChanged(*pCurrent);
    return true;
}

// Maps the frame's current navigable back to its row by comparing button addresses. Null when
// there is no frame, no selection, or no row with that button.
qCZ4FastTravelMenuElementGameUi* qCZ4FastTravelMenuUiZoneInfo::GetCurrentElement() const
{
    qCUINavigable const* const pCurrent = m_pNavigationFrame ? m_pNavigationFrame->GetCurrent() : nullptr;
    if (!pCurrent)
        return nullptr;
    for (qCZ4FastTravelMenuElementGameUi* p : m_vpElements)
        if (p->m_pMainButton == pCurrent)
            return p;
    return nullptr;
}

// Only ever turns the flag to false, so the caller must set it to true first. With no current row
// the picture is cleared and the flag stays as it was, which leaves the lock picture hidden.
void qCZ4FastTravelMenuUiZoneInfo::SetupSelection(bool& a_rbUsable)
{
    qCZ4FastTravelMenuElementGameUi const* const p = GetCurrentElement();
    if (!p || !p->m_pDesc)
    {
        if (m_pSpawnPointPicture)
            m_pSpawnPointPicture->SetTexture(nullptr);
        return;
    }
    bool const bDisabled = p->m_pMainButton && p->m_pMainButton->GetState() == qSUIGameButtonState::Disabled;
    if (m_pSpawnPointPicture)
    {
        m_pSpawnPointPicture->SetTexture(p->m_pDesc->m_rLargePic.GetResource());
        m_pSpawnPointPicture->m_cTint = bDisabled ? c_cZ4Menu_Disabled : qColors::White;
    }
    if (bDisabled)
        a_rbUsable = false;
}

void qCZ4FastTravelMenuUiZoneInfo::_OnItemSelectionChanged(qCUINavigable const& a_roCurrent)
{
    if (m_pScrollPanel)
        m_pScrollPanel->ViewScrollTopBottom(a_roCurrent.GetPos().m_iY, a_roCurrent.GetPos().m_iY + a_roCurrent.GetHeight());
    Z4TravelReshow(m_pSpawnPointPicture);
    bool bUsable = true;
    // The page refreshes its own picture first and learns from the flag whether the row is locked;
    // the lock picture belongs to the menu and is shared by all pages.
    SetupSelection(bUsable);
    Z4TravelShowNow(m_roMenu.m_pLockPicture, !bUsable);
}

// Finds the row whose button sent the event and asks for confirmation. Nothing is travelled to
// here: the choice is only remembered until the answer arrives.
void qCZ4FastTravelMenuUiZoneInfo::_OnItemBtnPressed(qCUIEvent& a_roEvent)
{
    qCGameStateStack* const pStack = m_roMenu.GetStack();
    if (!pStack)
        return;
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
    {
        qCZ4FastTravelMenuElementGameUi const& ro = *m_vpElements[u];
        if (!ro.m_pMainButton || a_roEvent.m_pWindow != ro.m_pMainButton)
            continue;
        qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(m_uZone);
        qCTString<char> sZone, sRow;
        qStringBlindFormat(sZone, "{0}", pSettings ? pSettings->GetTitle().GetSentenceIfSet() : qCTStr<char>(""));
        qStringBlindFormat(sRow, "{0}", ro.m_pDesc ? ro.m_pDesc->m_lsTitle.GetSentenceIfSet() : qCTStr<char>(ro.m_sName));
        qCModalSystemMessageGs* const pMessage =
            qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
        pMessage->Initialize(sZone, sRow, m_roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_ConfirmFastTravel),
                             qCModalSystemMessageGs::OkCancel);
        pMessage->m_oAnswerCall =
            qCModalSystemMessageGs::tAnswerCall(this, &qCZ4FastTravelMenuUiZoneInfo::_OnConfirmationItemBtnPressed);
        // Set before the push, since the answer call carries only yes or no and has to find the
        // row through this index.
        m_uWaitingIndex = u;
        pStack->Push(m_roGame.GetLastFrameTime(), *pMessage);
        return;
    }
}

void qCZ4FastTravelMenuUiZoneInfo::_OnConfirmationItemBtnPressed(qCModalSystemMessageGs const&, bool a_bYes)
{
    // The index is taken and cleared before anything else, so a refusal also forgets the row and
    // an answer without a pending row fails the range check below.
    unsigned int const uIndex = m_uWaitingIndex;
    m_uWaitingIndex = c_uNoIndex;
    if (!a_bYes || uIndex >= m_vpElements.GetLength())
        return;
    // The point is looked up again by name in the profile instead of being kept from Setup, and
    // each link of the chain may be null.
    qCZ4ModuleSpawnpoint const* const pPoint =
        m_roGame.GrabProfile().FindSpawnPoint(m_vpElements[uIndex]->GetSpawnPointShortName());
    IKGameObject* const pK = pPoint ? pPoint->GetLinkedKObject() : nullptr;
    // A point without its game-engine spawn point is not travelled to.
    if (!pK || !pK->IsKindOfClass(CKGameSpawnPoint::c_uIdent))
        return;
    CKGameSpawnPoint* const pSpawnPoint = static_cast<CKGameSpawnPoint*>(pK);
    // The structure's current spawn point and the travel target are both set before the leave
    // state starts, as that state only fades and closes menus.
    if (IKGameStructure* const pStructure = pSpawnPoint->GetGameStructure())
        pStructure->SetCurrentSpawnPoint(pSpawnPoint);
    // A spawn point without a stage passes -1 as its level; the sector is passed in either case.
    qZ4FrontEnd::SetTravelTarget(pSpawnPoint->m_pStage ? pSpawnPoint->m_pStage->m_i32Level : -1, pSpawnPoint->m_i32Sector);
    m_roMenu.LaunchLeavingState();
}

void qCZ4FastTravelMenuUiZoneInfo::ResetGameUi()
{
    // Each row's window is destroyed before the row object itself. Afterwards the page is back to
    // its unbound state and Init can bind it again.
    for (qCZ4FastTravelMenuElementGameUi* p : m_vpElements)
    {
        p->DestroyGameUi();
        delete p;
    }
    m_vpElements.Clear();
    m_pWindow = nullptr;
    m_pScrollPanel = nullptr;
    m_pNavigationFrame = nullptr;
    m_pSpawnPointPicture = nullptr;
    m_uWaitingIndex = c_uNoIndex;
}

// ---------------------------------------------------------------- menu

qCZ4Game& qCZ4FastTravelMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Takes the current zone if its tab is usable, otherwise the lowest usable one before it. With
// current zone 3 and tabs 1, 2 and 4 usable the result is 1; later tabs are not tried.
unsigned int qCZ4FastTravelMenuGs::ChooseInitialTab(bool const (&a_abUsable)[c_uZoneCount], unsigned int a_uCurrentZone)
{
    if (a_uCurrentZone >= c_uZoneCount)
        return c_uNoTab;
    if (a_abUsable[a_uCurrentZone])
        return a_uCurrentZone;
    for (unsigned int u = 0; u < a_uCurrentZone; ++u)
        if (a_abUsable[u])
            return u;
    return c_uNoTab;
}

// Builds the screen in a fixed order: window and widgets, then pages and tabs, then the links
// between tabs, then the first selection. Without a desktop or a scene there is no window, so all
// lookups give null and the zone part is skipped.
void qCZ4FastTravelMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    qCZ4Profile& roProfile = roGame.GrabProfile();
    unsigned int const uCurrentZone = roProfile.GetCurrentGameZoneId();
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrFastTravelMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    m_pTabZone = Z4TravelFind<qCUINavigableZone>(pWindow, "LEVELS_FRAME");
    m_pLevelPicture = Z4TravelFind<qCUIPicture>(pWindow, "LEVEL_PICTURE");
    m_pLevelTitleLabel = Z4TravelFind<qCUILabel>(pWindow, "LEVEL_TITLE_LABEL");
    m_pHelmetLabel = Z4TravelFind<qCUILabel>(pWindow, "HELMET_LABEL");
    m_pPostCardLabel = Z4TravelFind<qCUILabel>(pWindow, "POSTCARD_LABEL");
    m_apChalengeFrames[0] = Z4TravelFind(pWindow, "LEVEL_CHALLENGE_FRAME1");
    m_apChalengeFrames[1] = Z4TravelFind(pWindow, "LEVEL_CHALLENGE_FRAME2");
    m_pContentFrame = Z4TravelFind(pWindow, "CONTENT_FRAME");
    m_pBackButton = Z4TravelFind<qCUIGameButton>(pWindow, "BACK_BUTTON");
    // Looked up inside the list frame of the content frame, not from the root, so a picture of the
    // same name elsewhere on the screen is not taken.
    m_pLockPicture = Z4TravelFind(Z4TravelFind(m_pContentFrame, "LIST_FRAME"), "SPAWNPOINT_LOCK_PICTURE");
    if (m_pBackButton)
        m_pBackButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4FastTravelMenuGs::_OnBackBtnPressed);

    if (m_pTabZone && pScene)
    {
        Z4TravelShowNow(m_pLockPicture, false);
        for (unsigned int b = 0; b < c_uZoneCount; ++b)
        {
            qCUIGameButton* const pTab =
                m_pTabZone->FindChildByIdentifierRecT<qCUIGameButton>(Z4TravelNumbered("LEVEL_{0}_BUTTON", b + 1));
            // These zones lose their tab even if they have rows: it is hidden here and marked
            // unusable below.
            bool const bBoss = qSZ4GameStages::IsZoneDebug(b);
            Z4TravelShowNow(bBoss ? pTab : nullptr, false);
            // Pages are allocated one by one because the callbacks keep their address, which must
            // not change when the list grows.
            auto* const pInfo = new qCZ4FastTravelMenuUiZoneInfo(roGame, *this, b);
            pInfo->Init(Z4TravelFind(pWindow, Z4TravelNumbered("ZONE_{0}_FRAME", b + 1).m_sz));
            bool bRows = false;
            if (qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(b))
            {
                bRows = pInfo->Setup(*pScene, roProfile, *pSettings);
                _SetupFrom(*pScene, roProfile, b);
            }
            // Added even when the tab is missing or the zone has no settings, so that an index
            // into the list is always the zone's number.
            m_vpZoneInfos.AddParam(pInfo);
            if (!pTab)
                continue;
            m_apTabButtons[b] = pTab;
            // Set only past the null check above, so a usable tab always has a button; the
            // neighbour search and the first selection rely on that.
            m_abUsableTabs[b] = bRows && !bBoss;
            if (m_abUsableTabs[b])
                pTab->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4FastTravelMenuGs::_OnTabBtnPressed);
            else
            {
                // An unusable tab leaves the navigation as well as being disabled, so that tab
                // navigation cannot stop on it.
                if (m_pTabZone->HasRegisterNavigable(*pTab))
                    m_pTabZone->UnregisterNavigable(*pTab);
                pTab->ButtonDisable();
            }
        }
        unsigned int const uInitial = ChooseInitialTab(m_abUsableTabs, uCurrentZone);
        // Neighbours over the usable tabs, without wrapping.
        for (unsigned int b = 0; b < c_uZoneCount; ++b)
        {
            if (!m_apTabButtons[b])
                continue;
            qCTString<char> sLeft, sRight;
            // Takes the nearest usable tab on each side. With tabs 0, 2 and 3 usable, tab 2 gets 0
            // on its left and 3 on its right, while tab 3 finds none on its right.
            for (unsigned int r = b + 1; r < c_uZoneCount && !sRight.GetLength(); ++r)
                if (m_abUsableTabs[r])
                    sRight = m_apTabButtons[r]->m_sIdentifier;
            // The decrement sits in the condition because l is unsigned: for b = 2 the body sees 1
            // and then 0, and for b = 0 it does not run at all.
            for (unsigned int l = b; l-- > 0 && !sLeft.GetLength();)
                if (m_abUsableTabs[l])
                    sLeft = m_apTabButtons[l]->m_sIdentifier;
            m_apTabButtons[b]->SetLeftNeighbourName(sLeft);
            m_apTabButtons[b]->SetRightNeighbourName(sRight);
        }
        m_pTabZone->InitNavigables(true, uInitial < c_uZoneCount ? m_apTabButtons[uInitial] : nullptr);
        m_pTabZone->SetupAsHorizontalList();
        // Shows the page of the tab that navigation really selected, which need not be uInitial
        // when no usable tab was found.
        if (qCUINavigable const* const pCurrent = m_pTabZone->GetCurrent())
            for (unsigned int b = 0; b < c_uZoneCount; ++b)
                if (m_apTabButtons[b] == pCurrent)
                    _ShowZone(b);
    }
    m_oHolder.SetVisibleRightNow(false);
    m_oHolder.SetVisible(true);
    // Must follow _ShowZone, because it fills the title, picture and counters from the page that
    // is visible.
    _SetupSelection();
    ChangeState(&qCZ4FastTravelMenuGs::_StateTravel, 0.0f);
}

void qCZ4FastTravelMenuGs::_SetupFrom(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile, unsigned int a_uZone)
{
    qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(a_uZone);
    qCZ4GameStage const* const pStage = a_roProfile.GetGameStage(a_uZone);
    if (!pSettings || !pStage)
        return;
    unsigned int const uRows = pStage->m_vChallengeRows.GetLength();
    // Stops at the shortest of three counts: the frames, the stage's challenge rows and the
    // described challenges. Two descriptions with one row in the profile give one element.
    for (unsigned int k = 0; k < c_uChalenges && k < uRows && k < pSettings->m_vpChalenges.GetLength(); ++k)
    {
        qCZ4ChalengeDesc const* const pDesc = pSettings->m_vpChalenges[k];
        if (!pDesc || !m_apChalengeFrames[k])
            continue;
        // All zones put their elements into the same frames, so they overlap there and _ShowZone
        // leaves only one zone's visible.
        auto* const p = new qCZ4ProgressionMenuChalengeElementGameUi;
        if (!p->CreateGameUiFromLevel(a_roScene, c_rrProgressionMenuChalengeElementUiDescLevel, *m_apChalengeFrames[k],
                                      qCIntRect(0, 0, m_apChalengeFrames[k]->GetWidth(), m_apChalengeFrames[k]->GetHeight())))
        {
            delete p;
            continue;
        }
        p->SetupChalengeFrom(a_roProfile, *pDesc);
        m_avpChalenges[a_uZone].AddParam(p);
    }
}

// Switches pages by visibility alone; nothing is rebuilt, so each page keeps its selected row. The
// caller refreshes the texts through _SetupSelection.
void qCZ4FastTravelMenuGs::_ShowZone(unsigned int a_uZone)
{
    m_uCurrentTab = a_uZone;
    Z4TravelReshow(m_pContentFrame);
    for (unsigned int b = 0; b < m_vpZoneInfos.GetLength(); ++b)
    {
        Z4TravelShowNow(m_vpZoneInfos[b]->m_pWindow, b == a_uZone);
        for (qCZ4ProgressionMenuChalengeElementGameUi* p : m_avpChalenges[b])
            p->SetVisibleRightNow(b == a_uZone);
    }
}

void qCZ4FastTravelMenuGs::_OnTabBtnPressed(qCUIEvent& a_roEvent)
{
    for (unsigned int b = 0; b < c_uZoneCount; ++b)
        if (m_apTabButtons[b] && a_roEvent.m_pWindow == m_apTabButtons[b])
        {
            _ShowZone(b);
            _SetupSelection();
        }
}

// Works on the page that is visible and refreshes everything around it: lock picture, level
// picture, title and counters. The flag starts as true for each page because the page can only
// lower it.
void qCZ4FastTravelMenuGs::_SetupSelection()
{
    qCZ4Profile& roProfile = _Game().GrabProfile();
    for (unsigned int b = 0; b < c_uPlayableZones && b < m_vpZoneInfos.GetLength(); ++b)
    {
        qCZ4FastTravelMenuUiZoneInfo& roInfo = *m_vpZoneInfos[b];
        if (!roInfo.IsVisible())
            continue;
        bool bUsable = true;
        roInfo.SetupSelection(bUsable);
        Z4TravelShowNow(m_pLockPicture, false);
        if (!bUsable)
            Z4TravelShowNow(m_pLockPicture, true);
        qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(b);
        if (!pSettings)
            continue;
        if (m_pLevelPicture)
            m_pLevelPicture->SetTexture(pSettings->GetTextureRef().GetResource());
        Z4TravelSetText(m_pLevelTitleLabel, pSettings->GetTitle().GetSentenceIfSet());
        qCZ4GameStage const* const pStage = roProfile.GetGameStage(b);
        qCTString<char> s;
        // Done out of total, such as 3/10. A zone with no stage in the profile shows 0 against the
        // same total.
        qStringBlindFormat(s, "{0}/{1}", pStage ? pStage->GetDiamondHelmetAccomplishedCount() : 0u,
                           pSettings->m_vpDiamondHelmets.GetLength());
        Z4TravelSetText(m_pHelmetLabel, s);
        qStringBlindFormat(s, "{0}/{1}", pStage ? pStage->GetPostCardAccomplishedCount(roProfile) : 0u,
                           pSettings->m_vpPostCards.GetLength());
        Z4TravelSetText(m_pPostCardLabel, s);
    }
}

void qCZ4FastTravelMenuGs::_OnBackBtnPressed(qCUIEvent&)
{
    AskPopThisStateRec();
}

void qCZ4FastTravelMenuGs::LaunchLeavingState()
{
    // Replacing the travel state means that row navigation and the cancel key are no longer
    // handled while the screen fades.
    ChangeState(&qCZ4FastTravelMenuGs::_StateLeave, 0.0f);
}

void qCZ4FastTravelMenuGs::_StateTravel(qStateEvent::EType a_eEvent, float)
{
    if (a_eEvent != qStateEvent::eUpdate)
        return;
    qCZ4Game& roGame = _Game();
    // Only the visible page is driven, so the input does not also move the selection on the hidden
    // ones.
    for (qCZ4FastTravelMenuUiZoneInfo* p : m_vpZoneInfos)
        if (p->m_pNavigationFrame && p->IsVisible() && p->m_pNavigationFrame->IsVisible())
            qZ4UpdateMenuNavigation(roGame, *p->m_pNavigationFrame);
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // The stroke is eaten as it is read, so the press that closes this menu is not left for the
    // menu underneath.
    if (roBack._GetAndEat(roBack.GetJustStroke()))
        AskPopThisStateRec();
}

// On entry it starts the fade and the timer, then each update counts down, and at zero it closes
// this menu and the pause menu under it.
void qCZ4FastTravelMenuGs::_StateLeave(qStateEvent::EType a_eEvent, float a_fDelta)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        qCZ4Bridge::StopSpamInputForPotionCombo();
        if (qCUIWindow* const pFast = Z4TravelHudWindow(m_pStack, "FAST_BLACK_FADE_PICTURE"))
            pFast->Show();
        qCUIWindow const* const pSlow = Z4TravelHudWindow(m_pStack, "SLOW_BLACK_FADE_PICTURE");
        // The wait lasts as long as the slow picture's fade duration. Without that picture it is
        // 0, and the first update already closes the menus.
        m_fLeaveTimer = pSlow ? pSlow->m_fFadeDuration : 0.0f;
        return;
    }
    if (a_eEvent != qStateEvent::eUpdate)
        return;
    m_fLeaveTimer -= a_fDelta;
    if (m_fLeaveTimer > 0.0f)
        return;
    AskPopThisStateRec();
    // Both states are asked to pop, which returns the player to the play state instead of the
    // pause menu this screen was opened from.
    if (m_pStack)
        if (qIGameState* const pPause = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass()))
            pPause->AskPopThisStateRec();
}

void qCZ4FastTravelMenuGs::PreUpdate(qSTime const& a_rt)
{
    // Nothing runs without focus: while the confirmation is on top, tabs and rows stay still, and
    // a leave countdown would stand still too.
    if (!HasFocus(true))
        return;
    if (m_pTabZone)
        qZ4UpdateTabNavigation(_Game(), *m_pTabZone);
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eUpdate, a_rt.m_fDelta);
}

void qCZ4FastTravelMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    // The screen is hidden while another state, such as the confirmation, has the focus, and comes
    // back at once without its show animation.
    m_oHolder.SetVisibleRightNow(true);
}

void qCZ4FastTravelMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    m_oHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

// Takes down what lives inside the window before the window itself: challenge elements first, then
// the pages, then the holder. The remaining pointers are borrowed from that window, so they are
// only cleared.
void qCZ4FastTravelMenuGs::_ResetGameUi()
{
    for (unsigned int b = 0; b < c_uZoneCount; ++b)
    {
        for (qCZ4ProgressionMenuChalengeElementGameUi* p : m_avpChalenges[b])
        {
            p->DestroyGameUi();
            delete p;
        }
        m_avpChalenges[b].Clear();
        m_apTabButtons[b] = nullptr;
        m_abUsableTabs[b] = false;
    }
    for (qCZ4FastTravelMenuUiZoneInfo* p : m_vpZoneInfos)
        delete p;
    m_vpZoneInfos.Clear();
    m_oHolder.DestroyGameUi();
    m_pTabZone = nullptr;
    m_pLevelPicture = nullptr;
    m_pLevelTitleLabel = m_pHelmetLabel = m_pPostCardLabel = nullptr;
    m_apChalengeFrames[0] = m_apChalengeFrames[1] = nullptr;
    m_pContentFrame = nullptr;
    m_pBackButton = nullptr;
    m_pLockPicture = nullptr;
    m_uCurrentTab = c_uNoTab;
}

void qCZ4FastTravelMenuGs::OnExit(qSTime const& a_rt)
{
    // The current state gets its exit event while the widgets still exist. The state pointer is
    // cleared before they go, so no later update can reach them through it.
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eExit, a_rt.m_fDelta);
    m_pfState = nullptr;
    _ResetGameUi();
    qIGameState::OnExit(a_rt);
}
