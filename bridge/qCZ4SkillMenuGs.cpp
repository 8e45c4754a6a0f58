// The skill menu: the board of slots built into the screen's placeholders,
// each slot's look from the profile, and the description panel. Every
// widget is looked up and may be missing: its part is then left out.
#include "bridge/qCZ4SkillMenuGs.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUISplitPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qZ4GameInputDef.h"
#include "bridge/qZ4MenuWidgets.h"

qIMPLEMENT_CLASS(qCZ4SkillMenuGs);

// The first level is the whole menu, created once in OnEnter; the second is a single slot, created
// once per placeholder that is found.
qCResourceRef const c_rrSkillMenuUiDescLevel("Ui"_qs, "Menus/SkillMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrSkillMenuElementUiDescLevel("Ui"_qs, "Menus/SkillMenuElementUiDesc.level.ot"_qs, nullptr);

namespace
{
// Accepts a missing label, so _SetupSelection can write its three texts without testing each
// widget.
void Z4SkillText(qCUILabel* a_pLabel, qCTStr<char> const& a_rs)
{
    if (a_pLabel)
        a_pLabel->SetTitle(a_rs);
}

qCTStr<char> Z4SkillSentence(qCLocalSentence const& a_ro)
{
    return a_ro.GetSentenceIfSet();
}
} // namespace

// ---- One slot

void qCZ4SkillMenuElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    // The base class goes first here and last in GameUiDestroying, so the pointers found below are
    // set only while the holder has its window. Any of them may stay null when the screen lacks
    // the widget.
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    m_pParentZone = a_roWindow.FindChildByIdentifierRecT<qCUINavigableZone>("SKILL_PARENT_NAVZONE"_qs);
    m_pButton = a_roWindow.FindChildByIdentifierRecT<qCUIGameButton>("SKILL_BUTTON"_qs);
    m_pLinkDisablePicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("LINK_DISABLE_PICTURE"_qs);
    m_pLinkEnablePicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("LINK_ENABLE_PICTURE"_qs);
    m_pSkillPicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("SKILL_PICTURE"_qs);
    m_pUpdatePicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("UPDATE_SKILL_PICTURE"_qs);
    m_pUnupdatePicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("UNUPDATE_SKILL_PICTURE"_qs);
    m_pOwnedFrame = a_roWindow.FindChildByIdentifierRec("OWNED_FRAME"_qs);
}

void qCZ4SkillMenuElementGameUi::GameUiDestroying()
{
    // These point into the window that is about to go and own nothing, so they are cleared before
    // the base class tears it down.
    m_pParentZone = nullptr;
    m_pButton = nullptr;
    m_pLinkDisablePicture = m_pLinkEnablePicture = m_pSkillPicture = m_pUpdatePicture = m_pUnupdatePicture = nullptr;
    m_pOwnedFrame = nullptr;
    qCConsolesUiHolder::GameUiDestroying();
}

void qCZ4SkillMenuElementGameUi::_Common(qCTexture* a_pSmall, unsigned int a_uIndex)
{
    // Without a small texture the picture keeps what it already shows.
    if (m_pSkillPicture && a_pSmall)
        m_pSkillPicture->SetTexture(a_pSmall);
    // All four marks are hidden first and the callers then show only those that apply. This is
    // what allows SetupFrom to run again on a slot whose item has changed. The casts give the list
    // a single element type.
    for (qCUIWindow* p : {static_cast<qCUIWindow*>(m_pUpdatePicture), static_cast<qCUIWindow*>(m_pUnupdatePicture),
                          static_cast<qCUIWindow*>(m_pLinkDisablePicture), static_cast<qCUIWindow*>(m_pLinkEnablePicture)})
        qZ4MenuShow(p, false);
    m_uItemIndex = a_uIndex;
}

// Sets the tint and one of the two link pictures, but never hides the other, so _Common must have
// run before. When an item has become owned, _Common hides the disabled link and this shows the
// enabled one.
void qCZ4SkillMenuElementGameUi::_Link(bool a_bOwned, bool a_bShown)
{
    if (m_pSkillPicture)
        m_pSkillPicture->m_cTint = a_bOwned ? qColors::White : c_cZ4Menu_Disabled;
    qZ4MenuShow(a_bOwned ? m_pLinkEnablePicture : m_pLinkDisablePicture, a_bShown);
}

void qCZ4SkillMenuElementGameUi::SetupFrom(qCZ4UpgradeItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile,
                                           unsigned int a_uIndex)
{
    // An index out of range is recorded but changes nothing on screen, and the arrays below are
    // not read with it.
    if (a_uIndex >= qSZ4UpgradeItems::Count)
    {
        m_uItemIndex = a_uIndex;
        return;
    }
    // With the condition below, upgrades 0, 1, 3 and 4 draw a link while 2 and 5 end their chains
    // and draw none.
    _Common(a_roList.GetItemDesc(a_uIndex).GetSmallTexture().m_pTexture.Get(), a_uIndex);
    // The links join upgrades 0-1-2 and 3-4-5: each but the last of a chain draws one.
    _Link(a_roProfile.m_abUpgradeItems[a_uIndex], a_uIndex < 5 && a_uIndex != 2);
}

void qCZ4SkillMenuElementGameUi::SetupFrom(qCZ4TechnicItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile,
                                           unsigned int a_uIndex)
{
    if (a_uIndex >= qSZ4TechniqueItems::Count)
    {
        m_uItemIndex = a_uIndex;
        return;
    }
    qCZ4TechnicItemDesc const& roDesc = a_roList.GetItemDesc(a_uIndex);
    _Common(roDesc.GetSmallTexture().m_pTexture.Get(), a_uIndex);
    // Held as unsigned, so a negative value would become a very large one and fail the range tests
    // below, and the slot would be treated as having no linked technique.
    unsigned int const uLinked = roDesc.m_eLinkedTechnicItem;
    // The mark depends on whether the linked technique is owned, not this one. The "not upgraded"
    // picture is shown by default and swapped for the other when the profile has the linked item;
    // with no valid link it stays. Techniques linked to item 3 or above never reach _Link, so
    // their tint is left alone.
    if (roDesc.m_bHasUpgrade)
    {
        qZ4MenuShow(m_pUnupdatePicture, true);
        if (uLinked >= qSZ4TechniqueItems::Count)
            return;
        if (a_roProfile.m_abTechnicItems[uLinked])
        {
            qZ4MenuShow(m_pUpdatePicture, true);
            qZ4MenuShow(m_pUnupdatePicture, false);
        }
    }
    // The combo techniques 0-1-2 are chained like the upgrades.
    if (uLinked < 3)
        _Link(a_roProfile.m_abTechnicItems[uLinked], uLinked != 2);
}

// ---- The menu

qCZ4SkillMenuGs::~qCZ4SkillMenuGs()
{
    // OnExit has normally done this already. The slot list is empty by then, so nothing is deleted
    // twice, and a state destroyed without OnExit still frees its slots.
    _ResetGameUi();
}

qCZ4Game& qCZ4SkillMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

void qCZ4SkillMenuGs::_SetFrontHud(bool a_bActive) const
{
    // Without a stack or a play state in it there is no front HUD to switch, and the call does
    // nothing. The static cast relies on the search having been made for exactly that class.
    if (m_pStack)
        if (qIGameState* const p = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
            static_cast<qCZ4PlayGs*>(p)->SetActiveFrontHud(a_bActive);
}

void qCZ4SkillMenuGs::OpenSkillMenuForNewUpgrade(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory)
{
    // Only remembered here: the pair is read while OnEnter builds the slots, so this must be
    // called before the menu is entered. It is not checked, and a pair that GetSlot rejects
    // selects no slot.
    m_uNewItemIndex = a_uIndex;
    m_eNewItemCategory = a_eCategory;
}

unsigned int qCZ4SkillMenuGs::GetSlot(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory)
{
    // Upgrades take the first slots and techniques follow, so upgrade 2 is slot 2 and technique 2
    // is slot c_uUpgradeSlots + 2. Other categories and indexes out of range give c_uNoItem.
    if (a_eCategory == qSZ4CategoryItems::Upgrade && a_uIndex < qSZ4UpgradeItems::Count)
        return a_uIndex;
    if (a_eCategory == qSZ4CategoryItems::Technic && a_uIndex < qSZ4TechniqueItems::Count)
        return a_uIndex + c_uUpgradeSlots;
    return c_uNoItem;
}

qCZ4SkillMenuElementGameUi* qCZ4SkillMenuGs::_GetSlot(unsigned int a_uSlot) const
{
    // Searched by number and not used as an index, because a slot that could not be created is
    // absent from the list and shifts those after it.
    for (qCZ4SkillMenuElementGameUi* p : m_vpSlots)
        if (p->m_uSlot == a_uSlot)
            return p;
    return nullptr;
}

qCZ4SkillMenuElementGameUi* qCZ4SkillMenuGs::_FindSlot(qCUIWindow const* a_pButton) const
{
    // The null test matters: a slot whose screen has no button holds null too, and would otherwise
    // match a null argument.
    for (qCZ4SkillMenuElementGameUi* p : m_vpSlots)
        if (a_pButton && p->m_pButton == a_pButton)
            return p;
    return nullptr;
}

unsigned int qCZ4SkillMenuGs::GetFocusedSlot() const
{
    // Gives c_uNoItem when the zone is missing, when nothing is current in it, or when the current
    // navigable is not the button of a slot.
    qCZ4SkillMenuElementGameUi const* const p =
        m_pSkillsZone ? _FindSlot(static_cast<qCUIWindow const*>(m_pSkillsZone->GetCurrent())) : nullptr;
    return p ? p->m_uSlot : c_uNoItem;
}

// Returns true, and writes a_ruSlot, only for the slot of the new item. False covers both an
// ordinary slot and one that could not be made, so it is not a sign of failure.
bool qCZ4SkillMenuGs::_CreateSkillUiElement(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory,
                                            qCUINavigableZone& a_roZone, unsigned int& a_ruSlot)
{
    unsigned int const uSlot = GetSlot(a_uIndex, a_eCategory);
    // Placeholder names count from 1 and slots from 0: slot 0 goes into SKILL_1_NAV.
    qCUINavigable* const pPlace = a_roZone.FindChildByIdentifierRecT<qCUINavigable>(qZ4MenuNumbered("SKILL_{0}_NAV", uSlot + 1));
    qCGameScene* const pScene = _Game().GetGameScene();
    if (!pPlace || !pScene)
        return false;
    auto* const pSlot = new qCZ4SkillMenuElementGameUi;
    // On failure nothing around it has been changed yet, so the placeholder stays in the zone as
    // it was. The slot is created at the placeholder's size, at its origin.
    if (!pSlot->CreateGameUiFromLevel(*pScene, c_rrSkillMenuElementUiDescLevel, *pPlace,
                                      qCIntRect(0, 0, pPlace->GetWidth(), pPlace->GetHeight())))
    {
        delete pSlot;
        return false;
    }
    pSlot->m_uSlot = uSlot;
    if (a_eCategory == qSZ4CategoryItems::Upgrade)
    {
        if (ms_pUpgradeItemDescListGo)
            pSlot->SetupFrom(*ms_pUpgradeItemDescListGo, _Game().GrabProfile(), a_uIndex);
    }
    else if (ms_pTechnicItemDescListGo)
        pSlot->SetupFrom(*ms_pTechnicItemDescListGo, _Game().GrabProfile(), a_uIndex);
    // Set again because SetupFrom is skipped when no list is registered, and the slot must know
    // its item even then.
    pSlot->m_uItemIndex = a_uIndex;

    // The slot takes the placeholder's place in the zone: its window, its
    // name (the neighbours find it by that name) and its navigation.
    qCUIWindow& roRoot = *pSlot->GetWindow();
    // The root was created at (0, 0) inside the placeholder, so it takes over the placeholder's
    // position when it moves into the zone.
    qCInt2 const i2Place = pPlace->GetPos();
    a_roZone.AddChild(roRoot);
    roRoot._SetPosition(i2Place);
    if (qCUIGameButton* const pButton = pSlot->m_pButton)
    {
        pButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4SkillMenuGs::_OnItemBtnPressed);
        pButton->SetIdentifier(pPlace->m_sIdentifier);
        pButton->CopyNeighboursNamesFrom(*pPlace);
        // Out of the slot's own zone first: a zone keeps its navigables until it goes.
        if (qCUINavigableZone* const pOwn = pButton->m_pRegisteredIn)
            pOwn->UnregisterNavigable(*pButton);
        // The button takes over the placeholder's entry, which keeps its position in the zone's
        // list. Registering it anew is only for a placeholder that was not in the list.
        bool bReplaced = false;
        for (qCUINavigable*& rp : a_roZone.m_vpNavigables)
            if (rp == pPlace)
            {
                rp = pButton;
                pButton->m_pRegisteredIn = &a_roZone;
                pPlace->m_pRegisteredIn = nullptr;
                bReplaced = true;
            }
        if (!bReplaced)
            a_roZone.RegisterNavigable(*pButton);
    }
    else
        a_roZone.UnregisterNavigable(*pPlace);
    // The placeholder stays with the screen that owns it, out of sight and out of reach.
    pPlace->SetIdentifier(qCTStr<char>(""));
    pPlace->_SetVisible(false, true);
    // From here the list owns the slot, and _ResetGameUi deletes it.
    m_vpSlots.AddParam(pSlot);
    // A rejected pair gives c_uNoItem, which cannot equal uSlot because OnEnter passes only valid
    // indexes.
    if (uSlot == GetSlot(m_uNewItemIndex, m_eNewItemCategory))
    {
        a_ruSlot = uSlot;
        return true;
    }
    return false;
}

void qCZ4SkillMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrSkillMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    // Without a window nothing is built and the front HUD is left as it was. The state still runs,
    // and PreUpdate can close it with the Cancel key.
    if (!pWindow)
        return;
    m_pSkillsFrame = pWindow->FindChildByIdentifierRec("SKILLS_FRAME"_qs);
    if (m_pSkillsFrame)
    {
        // Hidden at once and then shown, so that Show starts from the hidden state even if the
        // frame was already visible.
        m_pSkillsFrame->_SetVisible(false, true);
        m_pSkillsFrame->Show();
    }
    m_pSkillsZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "SKILLS_NAVZONE");
    m_pDescBackground = qZ4MenuFind<qCUISplitPicture>(pWindow, "DESC_BACKGROUND_PICTURE");
    m_pDescriptionsFrame = pWindow->FindChildByIdentifierRec("DESCRIPTIONS_FRAME"_qs);
    m_pBackButton = qZ4MenuFind<qCUIGameButton>(pWindow, "BACK_BUTTON");
    if (m_pBackButton)
        m_pBackButton->m_oOnDeactivated = qCTCall1<qCUIEvent&>(this, &qCZ4SkillMenuGs::_OnBackBtnPressed);

    unsigned int uNewSlot = c_uNoItem;
    if (m_pSkillsZone)
    {
        // The return values are ignored: uNewSlot changes only when the new item's slot has been
        // built, and otherwise stays c_uNoItem.
        for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
            _CreateSkillUiElement(u, qSZ4CategoryItems::Upgrade, *m_pSkillsZone, uNewSlot);
        for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
            _CreateSkillUiElement(u, qSZ4CategoryItems::Technic, *m_pSkillsZone, uNewSlot);
        qCZ4SkillMenuElementGameUi const* const pNew = uNewSlot != c_uNoItem ? _GetSlot(uNewSlot) : nullptr;
        // Called once both loops have swapped their placeholders, so the neighbour names lead to
        // the slots' buttons. The new item's button is passed as the starting one, or null when
        // there is none.
        m_pSkillsZone->InitNavigables(true, pNew ? pNew->m_pButton : nullptr);
    }

    if (m_pDescriptionsFrame)
    {
        m_pDescPicture = qZ4MenuFind<qCUIPicture>(m_pDescriptionsFrame, "DESCRIPTION_PICTURE");
        m_pDescTitleLabel = qZ4MenuFind<qCUILabel>(m_pDescriptionsFrame, "DESC_TITLE_LABEL");
        m_pDescLabel = qZ4MenuFind<qCUILabel>(m_pDescriptionsFrame, "DESC_LABEL");
        m_pDescInfoLabel = qZ4MenuFind<qCUILabel>(m_pDescriptionsFrame, "DESC_INFO_LABEL");
        m_pStarPicture = qZ4MenuFind<qCUIPicture>(m_pDescriptionsFrame, "STAR_UPGRADE_DESCINFO_PICTURE");
        m_pDescInputs = m_pDescriptionsFrame->FindChildByIdentifierRec("DESCRIPTION_INPUTS"_qs);
        // Names count from 1: k = 0 reads INPUT_1_PICTURE, and k = 1 reads INPUT_2_PICTURE
        // together with ARROW_1_PICTURE, which goes into m_apArrows[0].
        for (unsigned int k = 0; m_pDescInputs && k < c_uInputs; ++k)
        {
            m_apInputPictures[k] = qZ4MenuFind<qCUIPicture>(m_pDescInputs, qZ4MenuNumbered("INPUT_{0}_PICTURE", k + 1).m_sz);
            m_apInputDisplays[k] = qZ4MenuFind<qCUIGameInputDisplay>(m_apInputPictures[k], "SKILL_INPUT");
            if (k > 0)
                m_apArrows[k - 1] = qZ4MenuFind<qCUIPicture>(m_pDescInputs, qZ4MenuNumbered("ARROW_{0}_PICTURE", k).m_sz);
        }
    }
    // The panel's widgets must have been found by now. Without a new item it describes slot 0, the
    // first upgrade.
    _SetupSelection(uNewSlot != c_uNoItem ? uNewSlot : 0);
    _SetFrontHud(false);
}

void qCZ4SkillMenuGs::_SetupSelection(unsigned int a_uSlot)
{
    m_uDescribedSlot = a_uSlot;
    // Hidden on each call, since only an owned technique from 3 upwards shows it again below.
    qZ4MenuShow(m_pStarPicture, false);
    qCZ4SkillMenuElementGameUi const* const pSlot = _GetSlot(a_uSlot);
    qCZ4Profile const& roProfile = _Game().GrabProfile();
    // A missing slot gives c_uNoItem, which fails both range tests below. No description is then
    // found and the three labels are blanked, while the picture and the inputs keep their last
    // state.
    unsigned int const uItem = pSlot ? pSlot->m_uItemIndex : c_uNoItem;
    qCTStr<char> sTitle(""), sDesc(""), sInfo("");
    qIZ4ShopItemDesc const* pDesc = nullptr;
    qCZ4TechnicItemDesc const* pTechnic = nullptr;
    if (a_uSlot < c_uUpgradeSlots)
    {
        if (ms_pUpgradeItemDescListGo && uItem < qSZ4UpgradeItems::Count)
            pDesc = &ms_pUpgradeItemDescListGo->GetItemDesc(uItem);
    }
    else if (ms_pTechnicItemDescListGo && uItem < qSZ4TechniqueItems::Count)
        pDesc = pTechnic = &ms_pTechnicItemDescListGo->GetItemDesc(uItem);
    if (pDesc)
    {
        // An item without a large texture leaves the previous picture in place.
        if (m_pDescPicture)
            if (qCTexture* const pTexture = pDesc->GetLargeTexture().m_pTexture.Get())
                m_pDescPicture->SetTexture(pTexture);
        sTitle = Z4SkillSentence(pDesc->GetTitle());
        sDesc = Z4SkillSentence(pDesc->GetDescription());
    }
    // pTechnic is set only for techniques, so a description without it belongs to an upgrade,
    // which has no input row.
    if (pDesc && !pTechnic)
    {
        if (qIZ4ShopItemDesc::IsSentenceSet(pDesc->GetDescriptionInfo()))
            sInfo = Z4SkillSentence(pDesc->GetDescriptionInfo());
        qZ4MenuShow(m_pDescInputs, false);
    }
    else if (pTechnic)
    {
        // The three combo techniques show their own info text, or the upgrade's if that is not
        // set, whether owned or not. The others show the upgrade text and the star only once
        // owned, and until then the info label is blank.
        if (uItem < 3)
        {
            if (qIZ4ShopItemDesc::IsSentenceSet(pTechnic->GetDescriptionInfo()))
                sInfo = Z4SkillSentence(pTechnic->GetDescriptionInfo());
            else if (qIZ4ShopItemDesc::IsSentenceSet(pTechnic->GetUpgradeDescriptionInfo()))
                sInfo = Z4SkillSentence(pTechnic->GetUpgradeDescriptionInfo());
        }
        else if (roProfile.m_abTechnicItems[uItem])
        {
            sInfo = Z4SkillSentence(pTechnic->GetUpgradeDescriptionInfo());
            qZ4MenuShow(m_pStarPicture, true);
        }
        bool bAnyInput = false;
        for (unsigned int k = 0; k < c_uInputs; ++k)
        {
            // An input of -1 marks an unused place. With two inputs set and the rest -1, pictures
            // 1 and 2 and arrow 1 are shown: each arrow follows the input to its right. The whole
            // row is hidden when no input is set.
            int const iInput = pTechnic->m_aiComboInputs[k];
            if (m_apInputDisplays[k])
                m_apInputDisplays[k]->SetInputId(qSZ4GameInputDef::GetLabel(iInput));
            bool const bSet = iInput != -1;
            bAnyInput = bAnyInput || bSet;
            qZ4MenuShow(m_apInputPictures[k], bSet);
            if (k > 0)
                qZ4MenuShow(m_apArrows[k - 1], bSet);
        }
        qZ4MenuShow(m_pDescInputs, bAnyInput);
    }
    Z4SkillText(m_pDescTitleLabel, sTitle);
    Z4SkillText(m_pDescLabel, sDesc);
    Z4SkillText(m_pDescInfoLabel, sInfo);
}

void qCZ4SkillMenuGs::_OnItemBtnPressed(qCUIEvent& a_roEvent)
{
    qCZ4SkillMenuElementGameUi* const pSlot = _FindSlot(a_roEvent.m_pWindow);
    // Without the description picture a press changes nothing, not even the texts.
    if (!m_pDescPicture || !pSlot)
        return;
    if (m_pDescBackground)
    {
        m_pDescBackground->_SetVisible(false, true);
        m_pDescBackground->Show();
    }
    qCZ4Profile const& roProfile = _Game().GrabProfile();
    // The slot is drawn again from the current profile before it is described, so its look and the
    // panel agree on what is owned.
    if (pSlot->m_uSlot < c_uUpgradeSlots)
    {
        if (ms_pUpgradeItemDescListGo)
            pSlot->SetupFrom(*ms_pUpgradeItemDescListGo, roProfile, pSlot->m_uItemIndex);
    }
    else if (ms_pTechnicItemDescListGo)
        pSlot->SetupFrom(*ms_pTechnicItemDescListGo, roProfile, pSlot->m_uItemIndex);
    _SetupSelection(pSlot->m_uSlot);
}

void qCZ4SkillMenuGs::_OnBackBtnPressed(qCUIEvent&)
{
    AskPopThisStateRec();
}

void qCZ4SkillMenuGs::PreUpdate(qSTime const&)
{
    // Without focus neither navigation nor the Cancel key is handled.
    if (!HasFocus(true))
        return;
    qCZ4Game& roGame = _Game();
    if (m_pSkillsZone && m_bNavigationEnabled)
        qZ4UpdateMenuNavigation(roGame, *m_pSkillsZone);
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // The stroke is eaten as it is read, so that the same press is not handled a second time.
    if (roBack._GetAndEat(roBack.GetJustStroke()))
        AskPopThisStateRec();
}

void qCZ4SkillMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    m_oHolder.SetVisible(true);
}

void qCZ4SkillMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    // The reverse of OnGainFocus: the window is hidden first, and at once, before the base class
    // is told.
    m_oHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

void qCZ4SkillMenuGs::_ResetGameUi()
{
    // These point into windows owned by the holder or the slots, so they are all cleared before
    // any window is destroyed.
    m_pSkillsFrame = m_pDescriptionsFrame = m_pDescInputs = nullptr;
    m_pSkillsZone = nullptr;
    m_pDescBackground = nullptr;
    m_pDescPicture = m_pStarPicture = nullptr;
    m_pDescTitleLabel = m_pDescLabel = m_pDescInfoLabel = nullptr;
    for (unsigned int k = 0; k < c_uInputs; ++k)
        m_apInputPictures[k] = nullptr, m_apInputDisplays[k] = nullptr;
    for (qCUIPicture*& rp : m_apArrows)
        rp = nullptr;
    m_pBackButton = nullptr;
    // The slots' windows hang in the zone of the menu's window, so they go before the holder does.
    // Clearing the list afterwards is what makes a second call harmless.
    for (qCZ4SkillMenuElementGameUi* p : m_vpSlots)
    {
        p->DestroyGameUi();
        delete p;
    }
    m_vpSlots.Clear();
    m_oHolder.DestroyGameUi();
}

void qCZ4SkillMenuGs::OnExit(qSTime const& a_rt)
{
    // The HUD is looked up through the stack, so this comes before the base class leaves it. It is
    // switched on whatever its state was before the menu opened.
    _SetFrontHud(true);
    _ResetGameUi();
    qIGameState::OnExit(a_rt);
}
