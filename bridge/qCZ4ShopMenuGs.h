// The shop menu: a game state pushed above play, told before the push which
// items it offers; and its table of the catalogue lists, one per item kind,
// filled and cleared by the lists' registration with the game. Its screen
// comes with the menus.
#pragma once

#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qArray.h"
#include "bridge/qZ4Common.h"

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

private:
    static qIZ4ShopItemDescListGo* ms_apItemDescListGos[c_uListCount];
};
