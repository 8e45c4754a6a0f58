// The shop menu's table of catalogue lists.
#include "bridge/qCZ4ShopMenuGs.h"

#include "Common/Kernel/qAssertion.h"
#include "bridge/qCZ4ShopItemDesc.h"

qIZ4ShopItemDescListGo* qCZ4ShopMenuGs::ms_apItemDescListGos[c_uListCount] = {};

void qCZ4ShopMenuGs::RegisterItemDescListGo(qCZ4ObjectItemDescListGo& a_roList)
{
    ms_apItemDescListGos[qSZ4CategoryItems::Object] = &a_roList;
}
void qCZ4ShopMenuGs::RegisterItemDescListGo(qCZ4TechnicItemDescListGo& a_roList)
{
    ms_apItemDescListGos[qSZ4CategoryItems::Technic] = &a_roList;
}
void qCZ4ShopMenuGs::RegisterItemDescListGo(qCZ4UpgradeItemDescListGo& a_roList)
{
    ms_apItemDescListGos[qSZ4CategoryItems::Upgrade] = &a_roList;
}
void qCZ4ShopMenuGs::RegisterItemDescListGo(qCZ4FigurineItemDescListGo& a_roList)
{
    ms_apItemDescListGos[qSZ4CategoryItems::Figurine] = &a_roList;
}

void qCZ4ShopMenuGs::UnregisterItemDescListGo(qIZ4ShopItemDescListGo&, unsigned int a_uCategory)
{
    qAssertion::TestUIntGt(c_uListCount, a_uCategory, "c_uListCount", "a_uCategory", __LINE__);
    if (a_uCategory < c_uListCount)
        ms_apItemDescListGos[a_uCategory] = nullptr;
}

qIZ4ShopItemDescListGo* qCZ4ShopMenuGs::GetItemDescListGo(unsigned int a_uCategory)
{
    qAssertion::TestUIntGt(c_uListCount, a_uCategory, "c_uListCount", "a_uCategory", __LINE__);
    return a_uCategory < c_uListCount ? ms_apItemDescListGos[a_uCategory] : nullptr;
}
