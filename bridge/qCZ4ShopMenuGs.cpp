// The shop menu's offer and its table of catalogue lists; the item states.
// The screens and purchases are in qCZ4ShopMenuGs_screen.cpp.
#include "bridge/qCZ4ShopMenuGs.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopItemDesc.h"

// Keeps the shop's offer and answers questions about an item's state without touching a widget.
// The setters fill one flag array per category and its count, which the screens turn into rows
// when the state is entered, so a caller has to set them before that. The catalogue lists sit in a
// static table shared by every instance and indexed by category. The state tests read the profile
// afresh on each call, so their answers change as soon as a purchase does.
qIMPLEMENT_CLASS(qCZ4ShopMenuGs);

namespace
{
// Copies the flags and returns how many are set, so a caller updates the array and its count in
// one statement. The shared template size rejects arrays of different kinds at compile time.
template <unsigned int t_uCount>
unsigned int _CopyFlags(qCTArrayBase<bool, t_uCount>& a_rabTo, qCTArrayBase<bool, t_uCount> const& a_rabFrom)
{
    a_rabTo.CopyFrom(a_rabFrom);
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < t_uCount; ++u)
        uCount += a_rabFrom[u] ? 1 : 0;
    return uCount;
}
} // namespace

// The counts are filled by position, so their order has to follow the category values that index
// the array.
qCZ4ShopMenuGs::qCZ4ShopMenuGs()
    : m_auItemCounts{qSZ4ObjectItems::Count, qSZ4TechniqueItems::Count, qSZ4UpgradeItems::Count, qSZ4FigurineItems::Count}
{
    // Every technique counts until a caller narrows the offer.
    for (bool& rb : m_abAvailableObjectItems.m_at)
        rb = true;
    for (bool& rb : m_abAvailableTechniqueItems.m_at)
        rb = true;
    for (bool& rb : m_abAvailableUpgradeItems.m_at)
        rb = true;
    for (bool& rb : m_abAvailableFigurineItems.m_at)
        rb = true;
}

void qCZ4ShopMenuGs::SetAvailableObjectItems(qCTArrayBase<bool, qSZ4ObjectItems::Count> const& a_rab)
{
    m_auItemCounts[qSZ4CategoryItems::Object] = _CopyFlags(m_abAvailableObjectItems, a_rab);
}

void qCZ4ShopMenuGs::SetAvailableTechniqueItems(qCTArrayBase<bool, qSZ4TechniqueItems::Count> const& a_rab)
{
    m_abAvailableTechniqueItems.CopyFrom(a_rab);
    // The list is read now, not later: without a technique list registered at this moment the
    // count becomes zero, even though the flags are kept.
    qIZ4ShopItemDescListGo const* const pList = GetItemDescListGo(qSZ4CategoryItems::Technic);
    unsigned int uCount = 0;
    // With five flags set and two of those descriptions not for sale, the count is 3.
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
        uCount += a_rab[u] && pList && pList->GetItemDesc(u).CanBeBought() ? 1 : 0;
    m_auItemCounts[qSZ4CategoryItems::Technic] = uCount;
}

void qCZ4ShopMenuGs::SetAvailableUpgradeItems(qCTArrayBase<bool, qSZ4UpgradeItems::Count> const& a_rab)
{
    m_auItemCounts[qSZ4CategoryItems::Upgrade] = _CopyFlags(m_abAvailableUpgradeItems, a_rab);
}

void qCZ4ShopMenuGs::SetAvailableFigurineItems(qCTArrayBase<bool, qSZ4FigurineItems::Count> const& a_rab)
{
    m_auItemCounts[qSZ4CategoryItems::Figurine] = _CopyFlags(m_abAvailableFigurineItems, a_rab);
}

bool qCZ4ShopMenuGs::IsItemOwned(qCZ4Profile const& a_roProfile, unsigned int a_uCategory, unsigned int a_uIndex)
{
    switch (a_uCategory)
    {
    // Objects have no ownership flag read here; owned means that the profile no longer lets the
    // object be bought.
    case qSZ4CategoryItems::Object: return a_uIndex < qSZ4ObjectItems::Count && !a_roProfile.IsShopObjectCanBeBought(a_uIndex);
    case qSZ4CategoryItems::Technic: return a_uIndex < qSZ4TechniqueItems::Count && a_roProfile.m_abTechnicItems[a_uIndex];
    case qSZ4CategoryItems::Upgrade: return a_uIndex < qSZ4UpgradeItems::Count && a_roProfile.m_abUpgradeItems[a_uIndex];
    case qSZ4CategoryItems::Figurine: return a_uIndex < qSZ4FigurineItems::Count && a_roProfile.m_abFigurineItems[a_uIndex];
    default: return false;
    }
}

// An item is locked while the item it depends on is not owned. A dependence at or past the kind's
// count means there is none, and objects and figurines are never locked.
bool qCZ4ShopMenuGs::IsItemLocked(qCZ4Profile const& a_roProfile, unsigned int a_uCategory, qIZ4ShopItemDesc const& a_roDesc)
{
    unsigned int const uDependence = a_roDesc.GetDependence();
    if (a_uCategory == qSZ4CategoryItems::Technic)
        return uDependence < qSZ4TechniqueItems::Count && !a_roProfile.m_abTechnicItems[uDependence];
    if (a_uCategory == qSZ4CategoryItems::Upgrade)
        return uDependence < qSZ4UpgradeItems::Count && !a_roProfile.m_abUpgradeItems[uDependence];
    return false;
}

bool qCZ4ShopMenuGs::IsItemUnaffordable(qCZ4Profile const& a_roProfile, qIZ4ShopItemDesc const& a_roDesc)
{
    // Strictly greater, so a price of 30 with exactly 30 helmets is affordable.
    return a_roDesc.GetPrice() > a_roProfile.m_uHelmets;
}

// The table does not own the lists, so a list has to be unregistered before it is destroyed.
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
    // The test below repeats the asserted condition, so the write stays in range even if execution
    // goes on after the assertion.
    qAssertion::TestUIntGt(c_uListCount, a_uCategory, "c_uListCount", "a_uCategory", __LINE__);
    if (a_uCategory < c_uListCount)
        ms_apItemDescListGos[a_uCategory] = nullptr;
}

qIZ4ShopItemDescListGo* qCZ4ShopMenuGs::GetItemDescListGo(unsigned int a_uCategory)
{
    qAssertion::TestUIntGt(c_uListCount, a_uCategory, "c_uListCount", "a_uCategory", __LINE__);
    return a_uCategory < c_uListCount ? ms_apItemDescListGos[a_uCategory] : nullptr;
}
