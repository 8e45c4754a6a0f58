/*
 * Exercises the metadata item base and the composed type id through small tables and local
 * objects. It covers prefix stripping, label building, the label's fallback to the name, keyed
 * user data that the item owns, and the filling and comparing of full ids. The dynamic id counter
 * is shared, so that test checks a bound and a step, not a fixed number.
 */
#include "Common/Reflection/qMetaItem.h"

#include <gtest/gtest.h>

#include "Common/Reflection/qMetaTypeFullId.h"

namespace
{
class qCTestItem : public qIMetaItem
{
public:
    qCTestItem() : qIMetaItem(0, true, false) {}
    unsigned int GetItemType() const override { return 99; }
};
} // namespace

TEST(qIMetaItem, CleanNamesAndDummyLabels)
{
    // Leading underscores, one "Ui" and one "Sc" go in that order, in either case: "__UiSc_Speed"
    // ends as "Speed", but "ScUi" loses only "Sc" and keeps "Ui". There is no word check, so "Uid"
    // becomes "d".
    struct Case
    {
        char const* m_szName;
        char const* m_szClean;
    } const aClean[] = {
        {"__UiSc_Speed", "Speed"}, {"Ui", ""}, {"Uid", "d"}, {"UISCValue", "Value"}, {"ScUi", "Ui"}, {"Speed", "Speed"},
        {"_", ""}, {"", ""},
    };
    for (Case const& c : aClean)
    {
        qCTStr<char> const sClean = qIMetaItem::GetCleanName(qCTStr<char>(c.m_szName));
        EXPECT_TRUE(sClean.Equals(qCTStr<char>(c.m_szClean))) << c.m_szName;
        EXPECT_TRUE(sClean.IsPure());
    }
    // A capital, an underscore or the first digit after a letter starts a new word, while a letter
    // after a digit does not: "m2d" gives "M 2d".
    Case const aLabels[] = {
        {"SpeedMean2", "Speed mean 2"}, {"m2d", "M 2d"}, {"", ""}, {"a_bC", "A b c"}, {"X", "X"},
    };
    for (Case const& c : aLabels)
    {
        // The preset text proves that the label is appended, not assigned.
        qCTString<char> sLabel("Old: ");
        qIMetaItem::BuildDummyLabel(qCTStr<char>(c.m_szName), sLabel);
        EXPECT_TRUE(sLabel.Equals(qCTString<char>("Old: ", c.m_szClean))) << c.m_szName << " gave " << sLabel.m_sz;
    }
}

TEST(qIMetaItem, LabelFallsBackToTheNameAndUserDataIsOwned)
{
    qCTestItem oItem;
    oItem.SetName("m_fSpeed"_qs);
    EXPECT_FALSE(oItem.HasLabel());
    EXPECT_TRUE(oItem.GetLabel().Equals("m_fSpeed"));
    oItem.SetLabel("Speed"_qs);
    EXPECT_TRUE(oItem.GetLabel().Equals("Speed"));

    oItem.AddUserData(*new qCTMetaItemUserData<unsigned int>(5, 50));
    oItem.AddUserData(*new qCTMetaItemUserData<unsigned int>(6, 60));
    oItem.AddUserData(*new qCTMetaItemUserData<unsigned int>(5, 51));
    // Two entries share key 5; the lookup answers the one added first.
    EXPECT_EQ(static_cast<qCTMetaItemUserData<unsigned int>*>(oItem.FindUserData(5))->m_tValue, 50u);
    EXPECT_EQ(oItem.FindUserData(7), nullptr);
    // Removes just the first match, which uncovers the entry holding 51.
    oItem.RemoveUserDataValue(5);
    EXPECT_EQ(static_cast<qCTMetaItemUserData<unsigned int>*>(oItem.FindUserData(5))->m_tValue, 51u);
    oItem.RemoveUserDataValue(7);
    // The absent key 7 removed nothing, so keys 6 and 5 remain.
    EXPECT_EQ(oItem.m_vUserData.GetLength(), 2u);
    EXPECT_EQ(oItem.GetIconData(), nullptr);
    oItem.Clear();
    EXPECT_EQ(oItem.m_vUserData.GetLength(), 0u);
    EXPECT_TRUE(oItem.GetName().Equals(""));
    // What is left is destroyed with the item; the leak checker watches.
    oItem.AddUserData(*new qCTMetaItemUserData<unsigned int>(8, 80));
}

TEST(qIMetaItem, DynamicIdsCountDown)
{
    unsigned int const uFirst = qIMetaItem::GetNewDynamicId();
    // Each qCMetaArgument also draws an id, hence only a lower limit here.
    EXPECT_GT(uFirst, 0xF0000000u);
    EXPECT_EQ(qIMetaItem::GetNewDynamicId(), uFirst - 1);
}

TEST(qCMetaTypeFullId, EqualityComparesSlotsAndFlagsNotTheCount)
{
    qCMetaTypeFullId oA, oB, oC;
    oA.Append(13, true);
    oA.Append(900001, false);
    oB.Append(13, false);
    oB.Append(900001, false);
    EXPECT_NE(oA, oB) << "a const pointer differs by the first slot's flag only";
    oC.Append(oA);
    EXPECT_EQ(oC, oA);
    EXPECT_EQ(oC.GetCount(), 2u);
    qCMetaTypeFullId oShort;
    oShort.Append(13, true);
    oShort.Append(900001, false);
    oShort.m_u8Count = 5;   // a stale count is not part of the identity
    EXPECT_EQ(oShort, oA);
    oA.Clear();
    EXPECT_EQ(oA, qCMetaTypeFullId());
}

// A full id read from data may claim more than eight parts: the ninth is refused.
TEST(qCMetaTypeFullId, RefusesMoreThanEightParts)
{
    qCMetaTypeFullId oId;
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_TRUE(_qAppendFullId(oId, 100 + i, (i & 1) != 0));
    EXPECT_FALSE(oId.Append(999, true));
    EXPECT_EQ(oId.GetCount(), 8u);
    EXPECT_EQ(oId.GetId(7), 107u);
    // Odd slots were flagged, so bits 1, 3, 5 and 7 are set: 2 + 8 + 32 + 128 = 0xAA.
    EXPECT_EQ(oId.m_u16Flags, 0xAAu);

    qCMetaTypeFullId oFive, oFour;
    for (unsigned int i = 0; i < 5; ++i)
        oFive.Append(i + 1, false);
    for (unsigned int i = 0; i < 4; ++i)
        oFour.Append(i + 10, true);
    qCMetaTypeFullId const oBefore = oFive;
    EXPECT_FALSE(oFive.Append(oFour)) << "nine parts in all";
    EXPECT_EQ(oFive, oBefore);
    // Equality ignores the count, so it needs its own check.
    EXPECT_EQ(oFive.GetCount(), 5u);
}
