// The shop menu's table of the catalogue lists, one per item kind, filled
// and cleared by the lists' registration with the game. Only the table so
// far: the menu state itself comes with the menus.
#pragma once

#include "bridge/qZ4Common.h"

class qIZ4ShopItemDescListGo;
class qCZ4ObjectItemDescListGo;
class qCZ4TechnicItemDescListGo;
class qCZ4UpgradeItemDescListGo;
class qCZ4FigurineItemDescListGo;

class qCZ4ShopMenuGs
{
public:
    static constexpr unsigned int c_uListCount = qSZ4CategoryItems::Postcard;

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
