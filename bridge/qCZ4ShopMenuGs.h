// The shop menu: a game state pushed above play, told before the push which
// items it offers, showing them as category tabs of item rows with a detail
// panel, and buying at once through the profile; and its table of the
// catalogue lists, one per item kind, filled and cleared by the lists'
// registration with the game. Every widget is looked up and may be missing:
// its part is then left out.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qArray.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qZ4Common.h"

class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUINavigable;
class qCUINavigableZone;
class qCUIPicture;
class qCUIScrollPanel;
class qCZ4Profile;
class qIZ4ShopItemDesc;
class qIZ4ShopItemDescListGo;

extern qCResourceRef const c_rrBkgMenuUiDescLevel;            // "Ui", "Menus/BkgMenuUiDesc.level.ot"
extern qCResourceRef const c_rrShopMenuUiDescLevel;           // "Ui", "Menus/ShopMenuUiDesc.level.ot"
extern qCResourceRef const c_rrShopMenuElementUiDescLevel;    // "Ui", "Menus/ShopMenuElementUiDesc.level.ot"

// One item row.
class qCZ4ShopMenuElementGameUi : public qCConsolesUiHolder
{
public:
    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;
    // The row's texts and look: locked, else owned, else unaffordable. An
    // owned or unaffordable row refuses presses until the shop closes.
    void SetupFrom(qIZ4ShopItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile, unsigned int a_uIndex,
                   qSZ4CategoryItems::EType a_eCategory);

    qCUIGameButton* m_pMainButton = nullptr;
    qCUIPicture* m_pSmallPicture = nullptr;
    qCUILabel* m_pTitleLabel = nullptr;
    qCUIWindow* m_pPriceFrame = nullptr;
    qCUILabel* m_pPriceLabel = nullptr;
    qCUIWindow* m_pOwnedFrame = nullptr;
    unsigned int m_uItemIndex = 0xFFFFFFFFu;
    unsigned int m_uCategory = 0;
};

class qIZ4ShopItemDescListGo;
class qCZ4ObjectItemDescListGo;
class qCZ4TechnicItemDescListGo;
class qCZ4UpgradeItemDescListGo;
class qCZ4FigurineItemDescListGo;

class qCZ4ShopMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4ShopMenuGs, qIGameState, 257616527)

public:
    static constexpr unsigned int c_uListCount = qSZ4CategoryItems::Postcard;

    qCZ4ShopMenuGs();   // every item offered
    qCZ4ShopMenuGs(qCZ4ShopMenuGs const&) = delete;
    qCZ4ShopMenuGs& operator=(qCZ4ShopMenuGs const&) = delete;
    ~qCZ4ShopMenuGs() override;

    // Each copies one category's flags and counts the offered items; a
    // technique counts only when its registered description can be bought
    // (none without a technique list), as only those get a row.
    void SetAvailableObjectItems(qCTArrayBase<bool, qSZ4ObjectItems::Count> const& a_rab);
    void SetAvailableTechniqueItems(qCTArrayBase<bool, qSZ4TechniqueItems::Count> const& a_rab);
    void SetAvailableUpgradeItems(qCTArrayBase<bool, qSZ4UpgradeItems::Count> const& a_rab);
    void SetAvailableFigurineItems(qCTArrayBase<bool, qSZ4FigurineItems::Count> const& a_rab);

    qCTArrayBase<bool, qSZ4ObjectItems::Count> m_abAvailableObjectItems;
    qCTArrayBase<bool, qSZ4TechniqueItems::Count> m_abAvailableTechniqueItems;
    qCTArrayBase<bool, qSZ4UpgradeItems::Count> m_abAvailableUpgradeItems;
    qCTArrayBase<bool, qSZ4FigurineItems::Count> m_abAvailableFigurineItems;
    unsigned int m_auItemCounts[c_uListCount];   // offered items per category

    // Each stores the list at its kind's category, replacing what was there.
    static void RegisterItemDescListGo(qCZ4ObjectItemDescListGo& a_roList);
    static void RegisterItemDescListGo(qCZ4TechnicItemDescListGo& a_roList);
    static void RegisterItemDescListGo(qCZ4UpgradeItemDescListGo& a_roList);
    static void RegisterItemDescListGo(qCZ4FigurineItemDescListGo& a_roList);
    // Clears the category's entry, whatever list it holds; a category past the table touches nothing.
    static void UnregisterItemDescListGo(qIZ4ShopItemDescListGo& a_roList, unsigned int a_uCategory);
    // Null when no list of that kind is registered, and for a category past the table.
    static qIZ4ShopItemDescListGo* GetItemDescListGo(unsigned int a_uCategory);

    // An item's state against a profile; an index past its kind is none of them.
    static bool IsItemOwned(qCZ4Profile const& a_roProfile, unsigned int a_uCategory, unsigned int a_uIndex);
    static bool IsItemLocked(qCZ4Profile const& a_roProfile, unsigned int a_uCategory, qIZ4ShopItemDesc const& a_roDesc);
    static bool IsItemUnaffordable(qCZ4Profile const& a_roProfile, qIZ4ShopItemDesc const& a_roDesc);

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnTabBtnPressed(qCUIEvent& a_roEvent);
    void _OnItemSelectionChanged(qCUINavigable const& a_roNavigable);
    void _OnItemBtnPressed(qCUIEvent& a_roEvent);
    void _OnBuyBtnPressed(qCUIEvent& a_roEvent);
    void _OnBackBtnPressed(qCUIEvent& a_roEvent);

    // The last visible category with rows and its focused row's item; false without one.
    bool GetCurrentSelection(unsigned int& a_ruCategory, unsigned int& a_ruItem) const;
    qCUIWindow* GetWindow() const { return m_oShopHolder.GetWindow(); }
    qCUIWindow* GetBackgroundWindow() const { return m_oBkgHolder.GetWindow(); }

    // The screens, found by identifier when built (null where they lack one).
    qCConsolesUiHolder m_oBkgHolder;
    qCConsolesUiHolder m_oShopHolder;
    qCUINavigableZone* m_pTabZone = nullptr;                      // "CATEGORY_FRAME"
    qCUIGameButton* m_apTabButtons[c_uListCount] = {};           // "CATEG_1_BUTTON" to "CATEG_4_BUTTON"
    qCUIScrollPanel* m_apScrollPanels[c_uListCount] = {};        // "CATEG_1_SCROLL" to "CATEG_4_SCROLL"
    qCUINavigableZone* m_apItemZones[c_uListCount] = {};         // each panel's "NAVIGATION_FRAME"
    qCTVector<qCZ4ShopMenuElementGameUi*> m_vpRows;              // owned; entry r is row r
    qCUIWindow* m_pLargePictureFrame = nullptr;
    qCUIPicture* m_pLargePicture = nullptr;
    qCUILabel* m_pTitleLabel = nullptr;
    qCUILabel* m_pDescLabel = nullptr;
    qCUILabel* m_pDescInfoLabel = nullptr;
    qCUILabel* m_pPriceLabel = nullptr;
    qCUIWindow* m_pPriceFrame = nullptr;
    qCUIWindow* m_pRightContentFrame = nullptr;
    qCUIWindow* m_pLeftContentFrame = nullptr;
    qCUIGameButton* m_pBackButton = nullptr;
    qCUIGameButton* m_pBuyButton = nullptr;

private:
    bool _IsOffered(unsigned int a_uCategory, unsigned int a_uIndex) const;
    void _SetupSelection(bool a_bJustBought);
    bool _BuyItem(unsigned int a_uCategory, unsigned int a_uIndex);
    void _ResetGameUi();
    void _ShowFocusedRows();

    static qIZ4ShopItemDescListGo* ms_apItemDescListGos[c_uListCount];
};
