/*
 * Checks that key/value records stay sorted by key however they arrive, that lookups find the
 * stored value or answer null, and that insertion goes after equal keys. Expected results are
 * often addresses inside m_ptData, which hold only until the next insertion or removal, so they
 * are taken after the last change or compared at once.
 */
#include "Common/Containers/qSortedVector.h"

#include "Common/Containers/qRefCountPointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
using qCFloatIndex = qCTIndexVector<float, float, qCBasicAllocator, false>;
using qCUIntIndex = qCTIndexVector<unsigned int, int, qCBasicAllocator, false>;
} // namespace

TEST(qCTIndexVector, FindByKeyOnFloatKeys)
{
    qCFloatIndex v;
    // Answered before the search, whose last index, length - 1, would wrap round at length 0.
    EXPECT_EQ(v.FindByKey(1.0f), nullptr); // empty
    v.AddCopy(2.0f, 20.0f);
    v.AddCopy(0.5f, 5.0f);
    v.AddCopy(1.0f, 10.0f);
    // Built after the last insertion, when the keys lie as 0.5, 1, 2. The three misses fall
    // between two keys, above all and below all.
    struct
    {
        float m_fKey;
        const float* m_pfExpected;
    } const aCases[] = {
        {1.0f, &v.m_ptData[1].m_Value}, {0.5f, &v.m_ptData[0].m_Value}, {2.0f, &v.m_ptData[2].m_Value},
        {0.7f, nullptr},                {3.0f, nullptr},                {0.1f, nullptr},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(v.FindByKey(c.m_fKey), c.m_pfExpected) << c.m_fKey;
    EXPECT_EQ(*v.FindByKey(1.0f), 10.0f);
}

TEST(qCTIndexVector, AddCopySortsAndReturnsTheStoredValue)
{
    qCUIntIndex v;
    for (unsigned int uKey : {3u, 1u, 2u})
    {
        int& rValue = v.AddCopy(uKey, int(uKey) * 10);
        EXPECT_EQ(rValue, int(uKey) * 10);
        // Compared before the next AddCopy, which may move the block and leave rValue dangling.
        EXPECT_EQ(&rValue, v.FindByKey(uKey));
    }
    ASSERT_EQ(v.m_uLength, 3u);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(v.m_ptData[i].m_Key, i + 1);
}

TEST(qCTIndexVector, OneRecordFindsOnlyItsKey)
{
    // With one record the search range is 0 to 0.
    qCUIntIndex v;
    v.AddCopy(7, 70);
    EXPECT_EQ(*v.FindByKey(7), 70);
    EXPECT_EQ(v.FindByKey(6), nullptr);
    EXPECT_EQ(v.FindByKey(8), nullptr);
    EXPECT_EQ(v.FindByKey(0xFFFFFFFFu), nullptr); // unsigned order, not signed
}

TEST(qCTIndexVector, RandomKeysStaySortedAndFindable)
{
    // The fixed seed gives the same keys on every run.
    std::mt19937 oRandom(99);
    qCUIntIndex v;
    std::vector<unsigned int> vKeys;
    while (vKeys.size() < 300)
    {
        const unsigned int uKey = oRandom();
        // AddCopy does not look for the key, so a repeated one would be stored twice and fail the
        // strict order check below.
        if (v.FindByKey(uKey))
            continue;
        // The value is the key's position in vKeys, which is how the last loop recognises it.
        v.AddCopy(uKey, int(vKeys.size()));
        vKeys.push_back(uKey);
    }
    for (unsigned int i = 1; i < v.m_uLength; ++i)
        ASSERT_LT(v.m_ptData[i - 1].m_Key, v.m_ptData[i].m_Key);
    for (size_t i = 0; i < vKeys.size(); ++i)
        ASSERT_EQ(*v.FindByKey(vKeys[i]), int(i));
}

TEST(qCTIndexVector, AddPlacesAfterEqualKeysWithADefaultValue)
{
    int iTarget = 0;
    qCTIndexVector<unsigned int, int*> v;
    v.AddCopy(5, &iTarget);
    v.AddCopy(1, &iTarget);
    int*& rpNew = v.Add(5);
    EXPECT_EQ(rpNew, nullptr);
    EXPECT_EQ(&rpNew, &v.m_ptData[2].m_Value);  // after the key already there
    // Lands at index 1 and shifts both 5s up, so rpNew must not be used from here on. Its record
    // is read again through index 3 below.
    int*& rpBetween = v.AddCopy(3, &iTarget);
    EXPECT_EQ(&rpBetween, &v.m_ptData[1].m_Value);
    EXPECT_EQ(rpBetween, &iTarget);
    std::vector<unsigned int> vuKeys;
    for (auto const& o : v)
        vuKeys.push_back(o.m_Key);
    EXPECT_EQ(vuKeys, (std::vector<unsigned int>{1, 3, 5, 5}));
    EXPECT_EQ(v.m_ptData[3].m_Value, nullptr);
}

TEST(qCTIndexVector, KeysOrderedByTheirOwnType)
{
    qCTIndexVector<int, unsigned int> vSigned;
    for (int i : {0, -1, 7, -8})
        vSigned.AddCopy(i, static_cast<unsigned int>(i + 100));
    std::vector<int> viKeys;
    for (auto const& o : vSigned)
        viKeys.push_back(o.m_Key);
    EXPECT_EQ(viKeys, (std::vector<int>{-8, -1, 0, 7}));
    // Stored as -1 + 100 = 99.
    EXPECT_EQ(*vSigned.FindByKey(-1), 99u);

    qCUIntIndex vUnsigned;
    // Taken as signed, 0xFFFFFFFF would be -1 and sort before 0; here it must come last.
    for (unsigned int u : {0xFFFFFFFFu, 0u, 0x80000000u})
        vUnsigned.Add(u);
    EXPECT_EQ(vUnsigned.m_ptData[0].m_Key, 0u);
    EXPECT_EQ(vUnsigned.m_ptData[2].m_Key, 0xFFFFFFFFu);
}

TEST(qCTIndexVector, FindByKeyHitsAndMisses)
{
    qCUIntIndex v;
    for (unsigned int u : {6u, 2u, 4u})
        v.AddCopy(u, int(u) * 10);
    struct
    {
        unsigned int m_uKey;
        int m_iIndex;           // -1: not found
    } const aCases[] = {{2, 0}, {4, 1}, {6, 2}, {1, -1}, {5, -1}, {7, -1}, {3, -1}};
    for (auto const& c : aCases)
        EXPECT_EQ(v.FindByKey(c.m_uKey), c.m_iIndex < 0 ? nullptr : &v.m_ptData[c.m_iIndex].m_Value) << c.m_uKey;

    // Equal keys (added without a check): the halving lands on the middle one.
    qCUIntIndex vSame;
    // Each Add goes behind the equal keys and answers its new slot, so the values lie in order 0,
    // 1, 2.
    for (int i = 0; i < 3; ++i)
        vSame.Add(5) = i;
    EXPECT_EQ(vSame.FindByKey(5), &vSame.m_ptData[1].m_Value);
}

TEST(qCTIndexVector, PairsCompareByKeyAlone)
{
    qCUIntIndex v;
    v.AddCopy(1, 10);
    v.AddCopy(2, 20);
    v.AddCopy(3, 30);
    // Matches the record with key 2 although its value is 20, not 999.
    EXPECT_TRUE(v.FindAndRemove({2, 999}));
    ASSERT_EQ(v.GetLength(), 2u);
    EXPECT_EQ(v.m_ptData[1].m_Value, 30);
    // The value 10 is stored, but under key 1, so key 4 finds nothing.
    EXPECT_FALSE(v.FindAndRemove({4, 10}));
}

TEST(qCTSortedVector, PlainValuesInTheirOwnOrder)
{
    using qCSorted = qCTSortedVector<unsigned int, qCBasicAllocator, 0, false,
                                     &qSTTypeLess<unsigned int, unsigned int>::IsLess>;
    qCSorted v;
    for (unsigned int u : {1u, 3u, 3u, 5u})
        v.AddParam(u);
    struct
    {
        unsigned int m_uValue;
        // The index after every value that is not greater: 3 gives 3, behind both 3s, and 6 gives
        // 4, the length.
        unsigned int m_uIndex;
    } const aCases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 3}, {6, 4}};
    // Must be a constant, as it is passed as a template argument.
    constexpr auto pfIsLess = &qSTTypeLess<unsigned int, unsigned int>::IsLess;
    for (auto const& c : aCases)
        EXPECT_EQ(v.FindSortedInsertIndexT<pfIsLess>(c.m_uValue), c.m_uIndex) << c.m_uValue;
}

TEST(qCTIndexVector, CountedValuesStartEmptyAndAreReleasedWithThePairs)
{
    struct qCThing : qCRefCountObject
    {
    } oThing;
    {
        qCTIndexVector<unsigned long long, qCTRefCountPointer<qCThing> > v;
        // Cut to 32 bits, 0x100000000 would be 0 and sort before 7; whole, it belongs at index 1.
        for (unsigned long long u : {0x100000000ull, 7ull, 0xFFFFFFFFFFFFFFFFull})
        {
            qCTRefCountPointer<qCThing>& rp = v.Add(u);
            EXPECT_EQ(rp.Get(), nullptr);
            rp._Set(&oThing);
        }
        EXPECT_EQ(v.m_ptData[1].m_Key, 0x100000000ull);
        // Three handles, three references: shifting records during insertion must leave the count
        // unchanged.
        EXPECT_EQ(oThing.m_iRefCount, 3);
        v.Remove(0);
        EXPECT_EQ(oThing.m_iRefCount, 2);
    }
    // The vector's end releases the two handles that remained.
    EXPECT_EQ(oThing.m_iRefCount, 0);
}
