// The shop menu's screens: the tabs and their scrolling rows, the detail
// panel, and a purchase with what it opens next.
#include "bridge/qCZ4ShopMenuGs.h"

#include <algorithm>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ProgressionMenuGs.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4SkillMenuGs.h"
#include "bridge/qZ4MenuWidgets.h"

// Builds the shop from its level resources when the state is entered, keeps the rows and the
// detail panel in step with the focus, and turns presses into purchases. The rows of all
// categories share one vector and are told apart by their stored category and item index. A tab
// press or a focus change ends in _SetupSelection, which asks GetCurrentSelection what to
// describe. The row buttons and the buy button both go through _BuyItem, which updates the
// profile, repaints the rows and may push a follow-up state. _ResetGameUi frees the rows and drops
// the cached pointers on exit and on destruction.
qCResourceRef const c_rrBkgMenuUiDescLevel("Ui"_qs, "Menus/BkgMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrShopMenuUiDescLevel("Ui"_qs, "Menus/ShopMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrShopMenuElementUiDescLevel("Ui"_qs, "Menus/ShopMenuElementUiDesc.level.ot"_qs, nullptr);

namespace
{
// Hidden at once, then faded in.
void Z4ShopFadeIn(qCUIWindow* a_pWindow)
{
    if (!a_pWindow)
        return;
    a_pWindow->_SetVisible(false, true);
    a_pWindow->Show();
}

void Z4ShopText(qCUILabel* a_pLabel, qCTStr<char> const& a_rs)
{
    // Like the other helpers here, this accepts null, so callers can pass lookup results
    // unchecked.
    if (a_pLabel)
        a_pLabel->SetTitle(a_rs);
}

void Z4ShopPrice(qCUILabel* a_pLabel, unsigned int a_uPrice)
{
    if (!a_pLabel)
        return;
    qCTString<char> s;
    qStringBlindFormat(s, "{0}", a_uPrice);
    a_pLabel->SetTitle(s);
}

void Z4ShopLabelColour(qCUILabel* a_pLabel, qCColor const& a_roColor)
{
    if (a_pLabel)
        a_pLabel->SetTextColor(a_roColor);
}

void Z4ShopPictureColour(qCUIPicture* a_pPicture, qCColor const& a_roColor)
{
    if (a_pPicture)
        a_pPicture->m_cTint = a_roColor;
}

void Z4ShopTexture(qCUIPicture* a_pPicture, qSZ4ItemPicture const& a_roPicture)
{
    // An item without a texture leaves the picture's current one in place.
    if (a_pPicture)
        if (qCTexture* const pTexture = a_roPicture.m_pTexture.Get())
            a_pPicture->SetTexture(pTexture);
}

// The default serves figurines. The caller checks the index against Z4ShopKindCount first, so a
// category past the table does not get this far.
qCTStr<char> Z4ShopLabel(unsigned int a_uCategory, unsigned int a_uIndex)
{
    switch (a_uCategory)
    {
    case qSZ4CategoryItems::Object: return qSZ4ObjectItems::GetLabel(a_uIndex);
    case qSZ4CategoryItems::Technic: return qSZ4TechniqueItems::GetLabel(a_uIndex);
    case qSZ4CategoryItems::Upgrade: return qSZ4UpgradeItems::GetLabel(a_uIndex);
    default: return qSZ4FigurineItems::GetLabel(a_uIndex);
    }
}

unsigned int Z4ShopKindCount(unsigned int a_uCategory)
{
    unsigned int const au[qCZ4ShopMenuGs::c_uListCount] = {qSZ4ObjectItems::Count, qSZ4TechniqueItems::Count,
                                                            qSZ4UpgradeItems::Count, qSZ4FigurineItems::Count};
    // Zero for a category past the table makes every index out of range, so a caller's single
    // comparison covers both a bad category and a bad index.
    return a_uCategory < qCZ4ShopMenuGs::c_uListCount ? au[a_uCategory] : 0u;
}
} // namespace

// ---- One row

void qCZ4ShopMenuElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    m_pMainButton = a_roWindow.FindChildByIdentifierRecT<qCUIGameButton>("MAIN_BUTTON"_qs);
    m_pSmallPicture = a_roWindow.FindChildByIdentifierRecT<qCUIPicture>("SMALL_PICTURE"_qs);
    m_pTitleLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs);
    m_pPriceFrame = a_roWindow.FindChildByIdentifierRec("PRICE_FRAME"_qs);
    m_pPriceLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("PRICE_LABEL"_qs);
    m_pOwnedFrame = a_roWindow.FindChildByIdentifierRec("OWNED_FRAME"_qs);
}

void qCZ4ShopMenuElementGameUi::GameUiDestroying()
{
    // The pointers are dropped before the base class handles the teardown, so the row keeps none
    // into a window that is going away.
    m_pMainButton = nullptr;
    m_pSmallPicture = nullptr;
    m_pTitleLabel = m_pPriceLabel = nullptr;
    m_pPriceFrame = m_pOwnedFrame = nullptr;
    qCConsolesUiHolder::GameUiDestroying();
}

void qCZ4ShopMenuElementGameUi::SetupFrom(qIZ4ShopItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile,
                                          unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory)
{
    // The category and index are kept because the press handler and the repaint after a purchase
    // read them back from the row.
    m_uItemIndex = a_uIndex;
    m_uCategory = static_cast<unsigned int>(a_eCategory);
    if (a_uIndex >= Z4ShopKindCount(m_uCategory))
        return;
    qIZ4ShopItemDesc const& roDesc = a_roList.GetItemDesc(a_uIndex);
    // The built-in label is the fallback. A technique prefers its upgrade title, then its plain
    // title; the other kinds go straight to the plain title.
    qCTStr<char> sTitle = Z4ShopLabel(m_uCategory, a_uIndex);
    if (a_eCategory == qSZ4CategoryItems::Technic && qIZ4ShopItemDesc::IsSentenceSet(roDesc.GetUpgradeTitle()))
        sTitle = roDesc.GetUpgradeTitle().GetSentenceIfSet();
    else if (qIZ4ShopItemDesc::IsSentenceSet(roDesc.GetTitle()))
        sTitle = roDesc.GetTitle().GetSentenceIfSet();
    Z4ShopText(m_pTitleLabel, sTitle);
    Z4ShopTexture(m_pSmallPicture, roDesc.GetSmallTexture());
    Z4ShopPrice(m_pPriceLabel, roDesc.GetPrice());
    // Everything returns to the normal look first, because _BuyItem runs this again on existing
    // rows. A technique greyed for a missing dependence turns white once that dependence is
    // bought, provided it is affordable.
    Z4ShopLabelColour(m_pTitleLabel, qColors::White);
    Z4ShopPictureColour(m_pSmallPicture, qColors::White);
    Z4ShopLabelColour(m_pPriceLabel, qColors::White);
    qZ4MenuShow(m_pPriceFrame, true);
    qZ4MenuShow(m_pOwnedFrame, false);
    // The order decides which state shows: an item that is both locked and too expensive looks
    // locked. The button is not blocked in this case, so a press still reaches _BuyItem, which
    // refuses it. That matters because nothing here clears m_bLocked, and a later purchase may
    // lift the lock.
    if (qCZ4ShopMenuGs::IsItemLocked(a_roProfile, m_uCategory, roDesc))
    {
        Z4ShopLabelColour(m_pTitleLabel, c_cZ4Menu_Disabled);
        Z4ShopPictureColour(m_pSmallPicture, c_cZ4Menu_Disabled);
        Z4ShopLabelColour(m_pPriceLabel, c_cZ4Menu_Disabled);
    }
    else if (qCZ4ShopMenuGs::IsItemOwned(a_roProfile, m_uCategory, a_uIndex))
    {
        Z4ShopLabelColour(m_pTitleLabel, c_cZ4Menu_Disabled);
        Z4ShopPictureColour(m_pSmallPicture, c_cZ4Menu_Disabled);
        qZ4MenuShow(m_pPriceFrame, false);
        qZ4MenuShow(m_pOwnedFrame, true);
        // This stays set through later repaints; the button is free again only when OnEnter builds
        // a new row.
        if (m_pMainButton)
            m_pMainButton->m_bLocked = true;
    }
    else if (qCZ4ShopMenuGs::IsItemUnaffordable(a_roProfile, roDesc))
    {
        // Only the texts change here; the picture keeps its normal tint, unlike in the locked and
        // owned cases.
        Z4ShopLabelColour(m_pTitleLabel, c_cZ4Menu_Disabled);
        Z4ShopLabelColour(m_pPriceLabel, c_cZ4Menu_Unafordable);
        if (m_pMainButton)
            m_pMainButton->m_bLocked = true;
    }
}

// ---- The menu

qCZ4ShopMenuGs::~qCZ4ShopMenuGs()
{
    // After OnExit the row vector is already empty, so no row is deleted twice.
    _ResetGameUi();
    m_oBkgHolder.DestroyGameUi();
}

// An item is offered only if its category has a registered list, its index is in range and its
// flag is set.
bool qCZ4ShopMenuGs::_IsOffered(unsigned int a_uCategory, unsigned int a_uIndex) const
{
    qIZ4ShopItemDescListGo const* const pList = GetItemDescListGo(a_uCategory);
    if (!pList || a_uIndex >= Z4ShopKindCount(a_uCategory))
        return false;
    switch (a_uCategory)
    {
    case qSZ4CategoryItems::Object: return m_abAvailableObjectItems[a_uIndex];
    // The same condition that SetAvailableTechniqueItems counts by. Keep the two alike, or the
    // count given before entry will not match the rows.
    case qSZ4CategoryItems::Technic: return m_abAvailableTechniqueItems[a_uIndex] && pList->GetItemDesc(a_uIndex).CanBeBought();
    case qSZ4CategoryItems::Upgrade: return m_abAvailableUpgradeItems[a_uIndex];
    default: return m_abAvailableFigurineItems[a_uIndex];
    }
}

void qCZ4ShopMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = qZ4GetGame(*this);
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    // Leaving early keeps the widget pointers null and the row vector empty, which the update and
    // selection code check for.
    if (!pDesktop || !pScene)
        return;
    if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::BkgMenu)))
        m_oBkgHolder.CreateGameUiFromLevel(*pScene, c_rrBkgMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
        m_oShopHolder.CreateGameUiFromLevel(*pScene, c_rrShopMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oShopHolder.GetWindow();
    if (!pWindow)
        return;
    // From here on the lookups search the shop window, so they have to follow its creation.
    Z4ShopFadeIn(pWindow->FindChildByIdentifierRec("SHOP_FRAME"_qs));
    m_pLargePictureFrame = pWindow->FindChildByIdentifierRec("LARGE_PICTURE_FRAME"_qs);
    m_pLargePicture = qZ4MenuFind<qCUIPicture>(pWindow, "LARGE_PICTURE");
    m_pTitleLabel = qZ4MenuFind<qCUILabel>(pWindow, "TITLE_LABEL");
    m_pDescLabel = qZ4MenuFind<qCUILabel>(pWindow, "DESC_LABEL");
    m_pDescInfoLabel = qZ4MenuFind<qCUILabel>(pWindow, "DESC_INFO_LABEL");
    m_pPriceLabel = qZ4MenuFind<qCUILabel>(pWindow, "PRICE_LABEL");
    m_pPriceFrame = pWindow->FindChildByIdentifierRec("PRICE_FRAME"_qs);
    m_pRightContentFrame = pWindow->FindChildByIdentifierRec("RIGHT_CONTENT_FRAME"_qs);
    m_pLeftContentFrame = pWindow->FindChildByIdentifierRec("LEFT_CONTENT_FRAME"_qs);
    m_pTabZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "CATEGORY_FRAME");
    m_pBackButton = qZ4MenuFind<qCUIGameButton>(pWindow, "BACK_BUTTON");
    m_pBuyButton = qZ4MenuFind<qCUIGameButton>(pWindow, "BUY_BUTTON");
    // Back and buy answer to deactivation, whereas the tabs and rows below answer to activation.
    if (m_pBackButton)
        m_pBackButton->m_oOnDeactivated = qCTCall1<qCUIEvent&>(this, &qCZ4ShopMenuGs::_OnBackBtnPressed);
    if (m_pBuyButton)
        m_pBuyButton->m_oOnDeactivated = qCTCall1<qCUIEvent&>(this, &qCZ4ShopMenuGs::_OnBuyBtnPressed);

    // The panels and their item zones; the rows' zone moves into the panel's
    // scrolling layer.
    for (unsigned int c = 0; m_pTabZone && c < c_uListCount; ++c)
    {
        // The widgets are numbered from one, so category 0 uses CATEG_1_SCROLL.
        m_apScrollPanels[c] = qZ4MenuFind<qCUIScrollPanel>(pWindow, qZ4MenuNumbered("CATEG_{0}_SCROLL", c + 1).m_sz);
        m_apItemZones[c] = qZ4MenuFind<qCUINavigableZone>(m_apScrollPanels[c], "NAVIGATION_FRAME");
        qCUINavigableZone* const pZone = m_apItemZones[c];
        qCUILayoutWindow* const pLayer = m_apScrollPanels[c] ? m_apScrollPanels[c]->GetScrollingLayer() : nullptr;
        if (!pZone)
            continue;
        if (pLayer)
        {
            pLayer->AddChild(*pZone);
            // Row positions are relative to the zone, while scrolling works on the layer. With the
            // zone at the layer's origin the two agree, and _ShowFocusedRows can pass row
            // positions on unchanged.
            pZone->_SetPosition(qCInt2(0, 0));
            pZone->m_oOnSelectionChanged = qCTCall1<qCUINavigable const&>(this, &qCZ4ShopMenuGs::_OnItemSelectionChanged);
        }
        else
            m_apItemZones[c] = nullptr;   // no layer to scroll: no rows
    }

    // The rows, numbered across the categories; a category's count is the
    // rows it got, so one without rows is treated as offering nothing.
    for (unsigned int c = 0; c < c_uListCount; ++c)
    {
        // Without a tab zone the loop above looked up no item zones, so every category ends up
        // with zero rows.
        unsigned int uRows = 0;
        qCUINavigableZone* const pZone = m_apItemZones[c];
        qIZ4ShopItemDescListGo const* const pList = GetItemDescListGo(c);
        for (unsigned int i = 0; pZone && pList && i < Z4ShopKindCount(c); ++i)
        {
            if (!_IsOffered(c, i))
                continue;
            auto* const pRow = new qCZ4ShopMenuElementGameUi;
            // A row without its main button could be neither focused nor pressed, so it is thrown
            // away like one that failed to build, and it is not counted.
            if (!pRow->CreateGameUiFromLevel(*pScene, c_rrShopMenuElementUiDescLevel, *pZone,
                                             qCIntRect(0, 0, pZone->GetWidth(), pZone->GetHeight())) ||
                !pRow->m_pMainButton)
            {
                pRow->DestroyGameUi();
                delete pRow;
                continue;
            }
            // This needs the row's widgets, so it comes after the creation that looks them up.
            pRow->SetupFrom(*pList, roGame.GrabProfile(), i, static_cast<qSZ4CategoryItems::EType>(c));
            pRow->m_pMainButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ShopMenuGs::_OnItemBtnPressed);
            // A button already registered in another zone is taken out of it first, so that only
            // the category's zone navigates it.
            if (qCUINavigableZone* const pOwn = pRow->m_pMainButton->m_pRegisteredIn)
                pOwn->UnregisterNavigable(*pRow->m_pMainButton);
            pZone->RegisterNavigable(*pRow->m_pMainButton);
            qCUIWindow& roRow = *pRow->GetWindow();
            // The registration above has already added this row, so the length minus one is its
            // place in the zone. With rows 80 high, the third one registered in an empty zone gets
            // 2 * 80 = 160. Skipped items leave no gap.
            roRow._SetPosition(qCInt2(roRow.GetPos().m_iX, int(pZone->m_vpNavigables.GetLength() - 1) * roRow.GetHeight()));
            m_vpRows.AddParam(pRow);
            ++uRows;
        }
        // This replaces the count left by the constructor or the setters; the tabs, the selection
        // and the update all rely on the new number. If three items are offered and one row fails
        // to build, it is 2.
        m_auItemCounts[c] = uRows;
        if (pZone && !uRows)
            pZone->_SetVisible(false, true);
    }

    // The tabs: one without rows is disabled and left out of navigation,
    // its neighbours linked past it.
    for (unsigned int c = 0; m_pTabZone && c < c_uListCount; ++c)
    {
        qCUIGameButton* const pTab = qZ4MenuFind<qCUIGameButton>(m_pTabZone, qZ4MenuNumbered("CATEG_{0}_BUTTON", c + 1).m_sz);
        m_apTabButtons[c] = pTab;
        if (!pTab)
            continue;
        // Both neighbours are reset before the search, so a tab at either end of the usable ones
        // does not keep a link set elsewhere.
        pTab->SetLeftNeighbourName(qCTStr<char>(""));
        pTab->SetRightNeighbourName(qCTStr<char>(""));
        if (!m_auItemCounts[c])
        {
            m_pTabZone->UnregisterNavigable(*pTab);
            pTab->ButtonDisable();
            pTab->SetNavEnabled(false);
            continue;
        }
        // The decrement happens inside the test, so the unsigned index is safe even when c is 0.
        // With row counts 3, 0, 2, 0 the third tab skips the second and links left to
        // CATEG_1_BUTTON, and the first links right to CATEG_3_BUTTON.
        for (unsigned int l = c; l-- > 0;)
            if (m_auItemCounts[l])
            {
                pTab->SetLeftNeighbourName(qZ4MenuNumbered("CATEG_{0}_BUTTON", l + 1));
                break;
            }
        for (unsigned int r = c + 1; r < c_uListCount; ++r)
            if (m_auItemCounts[r])
            {
                pTab->SetRightNeighbourName(qZ4MenuNumbered("CATEG_{0}_BUTTON", r + 1));
                break;
            }
        pTab->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ShopMenuGs::_OnTabBtnPressed);
    }

    for (unsigned int c = 0; c < c_uListCount; ++c)
    {
        qCUINavigableZone* const pZone = m_apItemZones[c];
        if (!pZone || !m_auItemCounts[c])
            continue;
        pZone->InitNavigables(false, nullptr);
        pZone->SetupAsVerticalList();
        // The height is the lowest bottom edge among the category's rows: three rows 80 high at 0,
        // 80 and 160 give 240.
        int iHeight = 0;
        for (qCZ4ShopMenuElementGameUi const* pRow : m_vpRows)
            if (pRow->m_uCategory == c)
                iHeight = std::max(iHeight, pRow->GetWindow()->GetPos().m_iY + pRow->GetWindow()->GetHeight());
        pZone->SetSize(pZone->GetWidth(), iHeight, true);
        // The panel cannot be null here, since a zone is kept only if its panel had a scrolling
        // layer.
        if (qCUILayoutWindow* const pLayer = m_apScrollPanels[c]->GetScrollingLayer())
            pLayer->SetSize(pLayer->GetWidth(), iHeight, true);
        // This comes after the zone and the layer have their final height.
        m_apScrollPanels[c]->ComputeScrollSize();
    }
    _ShowFocusedRows();
    // The tabs are set up last because activating one shows a panel and describes its focused row,
    // which needs the rows in place.
    if (m_pTabZone)
        m_pTabZone->InitNavigables(true, nullptr);
    m_oShopHolder.SetVisibleRightNow(false);
    m_oShopHolder.SetVisible(true);
}

// Scrolls each category with rows, including hidden ones, so that its focused row is already in
// view when its tab is opened.
void qCZ4ShopMenuGs::_ShowFocusedRows()
{
    for (unsigned int c = 0; c < c_uListCount; ++c)
    {
        qCUINavigableZone* const pZone = m_apItemZones[c];
        if (!pZone || !m_auItemCounts[c] || !m_apScrollPanels[c])
            continue;
        qCUINavigable const* const pCurrent = pZone->GetCurrent();
        for (qCZ4ShopMenuElementGameUi const* pRow : m_vpRows)
            if (pCurrent && pRow->m_pMainButton == pCurrent)
            {
                qCUIWindow const& roRow = *pRow->GetWindow();
                // The span is the row's top and bottom edge: a row 80 high at 160 asks for 160 to
                // 240.
                m_apScrollPanels[c]->ViewScrollTopBottom(roRow.GetPos().m_iY, roRow.GetPos().m_iY + roRow.GetHeight());
            }
    }
}

bool qCZ4ShopMenuGs::GetCurrentSelection(unsigned int& a_ruCategory, unsigned int& a_ruItem) const
{
    // The walk goes from the last category to the first, so with panels 0 and 2 both visible and
    // filled, category 2 wins.
    for (unsigned int c = c_uListCount; c-- > 0;)
    {
        if (!m_apScrollPanels[c] || !m_apScrollPanels[c]->IsVisible() || !m_auItemCounts[c] || !m_apItemZones[c])
            continue;
        qCUINavigable const* const pCurrent = m_apItemZones[c]->GetCurrent();
        // The zone knows only the focused button, so the row that owns it is found by comparing
        // pointers.
        for (qCZ4ShopMenuElementGameUi const* pRow : m_vpRows)
            if (pCurrent && pRow->m_pMainButton == pCurrent)
            {
                a_ruCategory = pRow->m_uCategory;
                a_ruItem = pRow->m_uItemIndex;
                return true;
            }
        // The search ends here instead of trying a lower category, so the result never describes a
        // panel other than the one found. The output values are left untouched.
        return false;   // the category shown has no focused row
    }
    a_ruCategory = qSZ4CategoryItems::Object;
    a_ruItem = 0;
    return GetItemDescListGo(qSZ4CategoryItems::Object) != nullptr;
}

void qCZ4ShopMenuGs::_SetupSelection(bool a_bJustBought)
{
    if (a_bJustBought && m_pLargePictureFrame)
        m_pLargePictureFrame->PlayAnimation(qZ4dAnims::JustBoughtItem, false);
    unsigned int uCategory = 0, uItem = 0;
    qIZ4ShopItemDescListGo const* const pList = GetCurrentSelection(uCategory, uItem) ? GetItemDescListGo(uCategory) : nullptr;
    // With nothing to describe, the panel keeps its present contents.
    if (!pList || uItem >= Z4ShopKindCount(uCategory))
        return;
    qIZ4ShopItemDesc const& roDesc = pList->GetItemDesc(uItem);
    Z4ShopTexture(m_pLargePicture, roDesc.GetLargeTexture());
    qCLocalSentence const* pTitle = &roDesc.GetTitle();
    qCLocalSentence const* pDesc = &roDesc.GetDescription();
    qCLocalSentence const* pInfo = nullptr;
    // A technique with an upgrade title takes its title, description and info from the upgrade
    // sentences together, so the two sets are not mixed. Objects and figurines have no info text.
    if (uCategory == qSZ4CategoryItems::Technic && qIZ4ShopItemDesc::IsSentenceSet(roDesc.GetUpgradeTitle()))
    {
        pTitle = &roDesc.GetUpgradeTitle();
        pDesc = &roDesc.GetUpgradeDescription();
        pInfo = &roDesc.GetUpgradeDescriptionInfo();
    }
    else if (uCategory == qSZ4CategoryItems::Technic || uCategory == qSZ4CategoryItems::Upgrade)
        pInfo = &roDesc.GetDescriptionInfo();
    Z4ShopText(m_pTitleLabel, pTitle->GetSentenceIfSet());
    Z4ShopText(m_pDescLabel, pDesc->GetSentenceIfSet());
    // The label is written even without an info sentence, so the previous item's text does not
    // stay behind.
    Z4ShopText(m_pDescInfoLabel, pInfo && qIZ4ShopItemDesc::IsSentenceSet(*pInfo) ? pInfo->GetSentenceIfSet() : qCTStr<char>(""));
    Z4ShopPrice(m_pPriceLabel, roDesc.GetPrice());

    // The same widgets serve every item, so the look left by the previous one is undone before the
    // state is applied.
    Z4ShopPictureColour(m_pLargePicture, qColors::White);
    for (qCUILabel* p : {m_pTitleLabel, m_pPriceLabel, m_pDescLabel, m_pDescInfoLabel})
        Z4ShopLabelColour(p, qColors::White);
    qZ4MenuShow(m_pPriceFrame, true);
    qCZ4Profile const& roProfile = qZ4GetGame(*this).GrabProfile();
    // The states are tested in the same order as in SetupFrom, so a row and the panel describing
    // it agree.
    if (IsItemLocked(roProfile, uCategory, roDesc))
    {
        Z4ShopPictureColour(m_pLargePicture, c_cZ4Menu_Disabled);
        for (qCUILabel* p : {m_pTitleLabel, m_pPriceLabel, m_pDescLabel, m_pDescInfoLabel})
            Z4ShopLabelColour(p, c_cZ4Menu_Disabled);
    }
    else if (IsItemOwned(roProfile, uCategory, uItem))
    {
        Z4ShopPictureColour(m_pLargePicture, c_cZ4Menu_Disabled);
        for (qCUILabel* p : {m_pTitleLabel, m_pDescLabel, m_pDescInfoLabel})
            Z4ShopLabelColour(p, c_cZ4Menu_Disabled);
        qZ4MenuShow(m_pPriceFrame, false);
    }
    else if (IsItemUnaffordable(roProfile, roDesc))
    {
        // As in the row, the picture keeps its normal tint when only the price is the obstacle.
        for (qCUILabel* p : {m_pTitleLabel, m_pDescLabel, m_pDescInfoLabel})
            Z4ShopLabelColour(p, c_cZ4Menu_Disabled);
        Z4ShopLabelColour(m_pPriceLabel, c_cZ4Menu_Unafordable);
    }
}

void qCZ4ShopMenuGs::_OnTabBtnPressed(qCUIEvent& a_roEvent)
{
    unsigned int c = 0;
    // The tab is identified by the window that raised the event; reaching the count means that
    // none matched.
    while (c < c_uListCount && (!m_apTabButtons[c] || a_roEvent.m_pWindow != m_apTabButtons[c]))
        ++c;
    if (c == c_uListCount)
        return;
    Z4ShopFadeIn(m_pLeftContentFrame);
    Z4ShopFadeIn(m_pRightContentFrame);
    // The panels are switched before the selection is described, because GetCurrentSelection picks
    // the category by panel visibility.
    for (unsigned int u = 0; u < c_uListCount; ++u)
        qZ4MenuShow(m_apScrollPanels[u], u == c);
    _SetupSelection(false);
}

void qCZ4ShopMenuGs::_OnItemSelectionChanged(qCUINavigable const&)
{
    Z4ShopFadeIn(m_pRightContentFrame);
    // Moving the focus can land on a row outside the visible part, so the list is scrolled along
    // with it.
    _ShowFocusedRows();
    _SetupSelection(false);
}

void qCZ4ShopMenuGs::_OnItemBtnPressed(qCUIEvent& a_roEvent)
{
    for (unsigned int r = 0; r < m_vpRows.GetLength(); ++r)
        if (m_vpRows[r]->m_pMainButton && a_roEvent.m_pWindow == m_vpRows[r]->m_pMainButton)
        {
            // The row supplies the item, so this does not depend on which row has the focus,
            // unlike the buy button.
            _BuyItem(m_vpRows[r]->m_uCategory, m_vpRows[r]->m_uItemIndex);
            return;
        }
}

void qCZ4ShopMenuGs::_OnBuyBtnPressed(qCUIEvent&)
{
    unsigned int uCategory = 0, uItem = 0;
    if (GetCurrentSelection(uCategory, uItem))
        _BuyItem(uCategory, uItem);
}

void qCZ4ShopMenuGs::_OnBackBtnPressed(qCUIEvent&)
{
    AskPopThisStateRec();
}

// Buys one item and returns whether the profile accepted it. A missing list or an index past its
// kind ends the call before anything changes.
bool qCZ4ShopMenuGs::_BuyItem(unsigned int a_uCategory, unsigned int a_uIndex)
{
    qIZ4ShopItemDescListGo const* const pList = GetItemDescListGo(a_uCategory);
    if (!pList || a_uIndex >= Z4ShopKindCount(a_uCategory))
        return false;
    qCZ4Profile& roProfile = qZ4GetGame(*this).GrabProfile();
    qIZ4ShopItemDesc const& roDesc = pList->GetItemDesc(a_uIndex);
    bool bBought = false;
    switch (a_uCategory)
    {
    case qSZ4CategoryItems::Object:
        // Short-circuiting keeps the profile's buy call from running for an object that cannot be
        // bought. The price is not compared here; the result of that call decides.
        bBought = roProfile.IsShopObjectCanBeBought(a_uIndex) && roProfile.BuyShopObjectItem(roDesc, a_uIndex);
        break;
    case qSZ4CategoryItems::Technic:
        // This check is needed because a locked row still accepts presses, and the buy button can
        // name an item whose row is blocked.
        bBought = !IsItemLocked(roProfile, a_uCategory, roDesc) && !IsItemOwned(roProfile, a_uCategory, a_uIndex) &&
                  roProfile.BuyShopTechnicItem(roDesc, a_uIndex);
        break;
    case qSZ4CategoryItems::Upgrade:
        bBought = !IsItemLocked(roProfile, a_uCategory, roDesc) && !IsItemOwned(roProfile, a_uCategory, a_uIndex) &&
                  roProfile.BuyShopUpgradeItem(roDesc, a_uIndex);
        break;
    default:
        bBought = !IsItemOwned(roProfile, a_uCategory, a_uIndex) && roProfile.BuyShopFigurineItem(roDesc, a_uIndex);
        break;
    }
    // Every row is repainted, not just the one bought, since one purchase can lift another item's
    // lock or change what the remaining helmets cover. If technique 4 depends on technique 3,
    // buying 3 changes the look of row 4 as well.
    for (qCZ4ShopMenuElementGameUi* pRow : m_vpRows)
        if (qIZ4ShopItemDescListGo const* const pRowList = GetItemDescListGo(pRow->m_uCategory))
            pRow->SetupFrom(*pRowList, roProfile, pRow->m_uItemIndex, static_cast<qSZ4CategoryItems::EType>(pRow->m_uCategory));
    _SetupSelection(true);
    if (!bBought)
        return false;
    // A figurine leads to the progression menu, a technique or upgrade to the skill menu. An
    // object pushes nothing and leaves the shop in front.
    if (a_uCategory == qSZ4CategoryItems::Figurine)
    {
        auto* const p = qCTRegisterClass<qCZ4ProgressionMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ProgressionMenuGs>();
        // The figurine is chosen before the push, so the new state knows it by the time it is
        // entered.
        p->SetFigurineToSelect(int(a_uIndex));
        AskPushChildState(*p);
    }
    else if (a_uCategory == qSZ4CategoryItems::Upgrade || a_uCategory == qSZ4CategoryItems::Technic)
    {
        auto* const p = qCTRegisterClass<qCZ4SkillMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4SkillMenuGs>();
        // The category goes along with the index because techniques and upgrades are numbered
        // separately, so the index alone would be ambiguous.
        p->OpenSkillMenuForNewUpgrade(a_uIndex, static_cast<qSZ4CategoryItems::EType>(a_uCategory));
        AskPushChildState(*p);
    }
    return true;
}

void qCZ4ShopMenuGs::PreUpdate(qSTime const&)
{
    // Without the focus, for example while a menu opened by a purchase is in front, the shop reads
    // no input.
    if (!HasFocus(true))
        return;
    qCZ4Game& roGame = qZ4GetGame(*this);
    if (m_pTabZone)
        qZ4UpdateTabNavigation(roGame, *m_pTabZone);
    for (unsigned int c = 0; c < c_uListCount; ++c)
        if (m_apItemZones[c] && m_auItemCounts[c] && m_apItemZones[c]->IsVisibleRecursive())
            qZ4UpdateMenuNavigation(roGame, *m_apItemZones[c]);
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // The stroke is consumed as it is read, so the press that closes the shop is not left for
    // another reader.
    if (roBack._GetAndEat(roBack.GetJustStroke()))
        AskPopThisStateRec();
}

void qCZ4ShopMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    // Brings the shop back after OnLooseFocus hid it. The background holder is touched by neither,
    // so its window is not hidden by a focus change.
    m_oShopHolder.SetVisible(true);
}

void qCZ4ShopMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    m_oShopHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

void qCZ4ShopMenuGs::_ResetGameUi()
{
    for (qCZ4ShopMenuElementGameUi* p : m_vpRows)
    {
        // The rows go before the shop window because their windows were created inside its item
        // zones. Each row's interface is torn down before the object is deleted.
        p->DestroyGameUi();
        delete p;
    }
    m_vpRows.Clear();
    // These point into the shop window destroyed below and are not owned, so they are only
    // cleared. The null values also let a later OnEnter start clean.
    m_pTabZone = nullptr;
    for (unsigned int c = 0; c < c_uListCount; ++c)
        m_apTabButtons[c] = nullptr, m_apScrollPanels[c] = nullptr, m_apItemZones[c] = nullptr;
    m_pLargePictureFrame = m_pPriceFrame = m_pRightContentFrame = m_pLeftContentFrame = nullptr;
    m_pLargePicture = nullptr;
    m_pTitleLabel = m_pDescLabel = m_pDescInfoLabel = m_pPriceLabel = nullptr;
    m_pBackButton = m_pBuyButton = nullptr;
    m_oShopHolder.DestroyGameUi();
}

void qCZ4ShopMenuGs::OnExit(qSTime const& a_rt)
{
    // The background has its own holder, which _ResetGameUi does not cover.
    m_oBkgHolder.DestroyGameUi();
    _ResetGameUi();
    qIGameState::OnExit(a_rt);
}
