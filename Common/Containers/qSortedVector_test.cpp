#include "Common/Containers/qSortedVector.h"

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
    EXPECT_EQ(v.FindByKey(1.0f), nullptr); // empty
    v.AddCopy(2.0f, 20.0f);
    v.AddCopy(0.5f, 5.0f);
    v.AddCopy(1.0f, 10.0f);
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
        int* pValue = v.AddCopy(uKey, int(uKey) * 10);
        EXPECT_EQ(*pValue, int(uKey) * 10);
        EXPECT_EQ(pValue, v.FindByKey(uKey));
    }
    ASSERT_EQ(v.m_uLength, 3u);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(v.m_ptData[i].m_Key, i + 1);
}

TEST(qCTIndexVector, OneRecordFindsOnlyItsKey)
{
    qCUIntIndex v;
    v.AddCopy(7, 70);
    EXPECT_EQ(*v.FindByKey(7), 70);
    EXPECT_EQ(v.FindByKey(6), nullptr);
    EXPECT_EQ(v.FindByKey(8), nullptr);
    EXPECT_EQ(v.FindByKey(0xFFFFFFFFu), nullptr); // unsigned order, not signed
}

TEST(qCTIndexVector, RandomKeysStaySortedAndFindable)
{
    std::mt19937 oRandom(99);
    qCUIntIndex v;
    std::vector<unsigned int> vKeys;
    while (vKeys.size() < 300)
    {
        const unsigned int uKey = oRandom();
        if (v.FindByKey(uKey))
            continue;
        v.AddCopy(uKey, int(vKeys.size()));
        vKeys.push_back(uKey);
    }
    for (unsigned int i = 1; i < v.m_uLength; ++i)
        ASSERT_LT(v.m_ptData[i - 1].m_Key, v.m_ptData[i].m_Key);
    for (size_t i = 0; i < vKeys.size(); ++i)
        ASSERT_EQ(*v.FindByKey(vKeys[i]), int(i));
}
