/*
 * Checks the map through its underlying pair list: key order for several key types, lookup,
 * update, removal, copying and destruction. Keys and Texts walk m_oPairs front to back and turn it
 * into a vector or a string, so one comparison covers both contents and order. The last test
 * counts live values and then looks at the pool's slots.
 */
#include "Common/Containers/qMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
template <class K, class V>
std::vector<K> Keys(qCTMap<K, V> const& a_oMap)
{
    std::vector<K> v;
    for (auto it = a_oMap.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        v.push_back(it->m_Key);
    return v;
}

template <class V>
std::string Texts(qCTMap<qCTString<char>, V> const& a_oMap)
{
    // Each pair ends with a space, the last one too, so the expected texts do as well.
    std::string s;
    for (auto it = a_oMap.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        s += std::string(it->m_Key.m_sz) + "=" + std::to_string(it->m_Value) + " ";
    return s;
}

// Counts live instances, so leaks and double destructions show.
struct qCCounted
{
    static inline int s_iLive = 0;
    qCCounted() { ++s_iLive; }
    qCCounted(qCCounted const&) { ++s_iLive; }
    // Assignment creates no instance and leaves the count alone. This matters because copying a
    // map constructs default pairs and then assigns to them.
    qCCounted& operator=(qCCounted const&) = default;
    ~qCCounted() { --s_iLive; }
    int m_i = 0;
};
} // namespace

TEST(qCTMap, IntegerKeysInAscendingOrder)
{
    qCTMap<int, int> o;
    for (int i : {5, 1, 3})
        o._Add(i).m_Value = i * 10;
    EXPECT_EQ(Keys(o), (std::vector<int>{1, 3, 5}));
    // The value is not set, so it stays at the default 0 that heads the list of values below.
    o._Add(-2);
    EXPECT_EQ(Keys(o), (std::vector<int>{-2, 1, 3, 5}));

    // An equal key goes after the present ones.
    o._Add(3).m_Value = 99;
    std::vector<int> vValues;
    for (auto it = o.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        vValues.push_back(it->m_Value);
    // 30 belongs to the first key 3 and 99 to the one added later.
    EXPECT_EQ(vValues, (std::vector<int>{0, 10, 30, 99, 50}));

    qCTMap<unsigned int, bool> oUnsigned;
    // The two largest keys would be negative as signed numbers and would then sort before 0.
    for (unsigned int u : {1u, 0xFFFFFFFFu, 0u, 0x80000000u})
        oUnsigned._Add(u);
    EXPECT_EQ(Keys(oUnsigned), (std::vector<unsigned int>{0u, 1u, 0x80000000u, 0xFFFFFFFFu}));

    qCTMap<float, float> oFloat;
    for (float f : {0.5f, -1.0f, 0.25f})
        oFloat._Add(f);
    EXPECT_EQ(Keys(oFloat), (std::vector<float>{-1.0f, 0.25f, 0.5f}));

    // Taking all the keys from one array gives their addresses a known order.
    int ai[3];
    qCTMap<int const*, int> oPointers;
    oPointers._Add(&ai[2]);
    oPointers._Add(&ai[0]);
    oPointers._Add(&ai[1]);
    EXPECT_EQ(Keys(oPointers), (std::vector<int const*>{&ai[0], &ai[1], &ai[2]}));
}

TEST(qCTMap, StringKeysInByteOrder)
{
    struct
    {
        std::vector<char const*> vAdded;
        char const* szOrder;
    } const aCases[] = {
        {{"b", "a", "ab"}, "a=0 ab=0 b=0 "},
        {{"a", "B", ""}, "=0 B=0 a=0 "},
        {{"\xC3\xA9", "z", "Z"}, "Z=0 z=0 \xC3\xA9=0 "},  // bytes compare unsigned
        {{"abc", "ab", "abd"}, "ab=0 abc=0 abd=0 "},
    };
    for (auto const& c : aCases)
    {
        qCTMap<qCTString<char>, int> o;
        for (char const* sz : c.vAdded)
            o._Add(qCTString<char>(sz));
        // In the last case "ab" equals the first two bytes of "abc", so the shorter text goes
        // first.
        EXPECT_EQ(Texts(o), c.szOrder);
    }
}

TEST(qCTMap, AddOrSetFindOrAddAndRemoveByKey)
{
    qCTMap<qCTString<char>, int> o;
    o.AddOrSet("b", 2);
    o.AddOrSet("a", 1);
    o.AddOrSet("c", 3);
    // The key is present, so its value is overwritten in place and no second pair appears.
    EXPECT_EQ(o.AddOrSet("b", 20), 20);
    EXPECT_EQ(Texts(o), "a=1 b=20 c=3 ");

    int& ri = o.FindOrAdd("c");
    EXPECT_EQ(ri, 3);
    EXPECT_EQ(o.GetLength(), 3u);
    // An absent key is inserted in its sorted place with a default value, here between "b" and
    // "c".
    EXPECT_EQ(o.FindOrAdd("bb"), 0);
    EXPECT_EQ(Texts(o), "a=1 b=20 bb=0 c=3 ");

    o.RemoveByKey("zz");
    EXPECT_EQ(Texts(o), "a=1 b=20 bb=0 c=3 ");
    o.RemoveByKey("b");
    EXPECT_EQ(Texts(o), "a=1 bb=0 c=3 ");

    qCTMap<void const*, qCTString<char> > oNames;
    qCTString<char>& rs = oNames.FindOrAdd(&o);
    EXPECT_EQ(rs.GetLength(), 0u);
    // Writes through the returned reference into the stored pair, which the next lookup must see.
    rs = "node";
    EXPECT_TRUE(oNames.FindOrAdd(&o).Equals("node"));
    EXPECT_EQ(oNames.GetLength(), 1u);

    qCTMap<int, bool> oFlags;
    EXPECT_FALSE(oFlags.FindOrAdd(4));
    qCTMap<int, int*> oPointers;
    EXPECT_EQ(oPointers.FindOrAdd(4), nullptr);
}

TEST(qCTMap, CopiesKeepTheSourceOrder)
{
    qCTMap<qCTString<char>, int> oSource;
    // The first character's code serves as the value: 99 for c, 109 for m and 120 for x.
    for (char const* sz : {"m", "c", "x"})
        oSource.AddOrSet(sz, sz[0]);
    qCTMap<qCTString<char>, int> oCopy(oSource);
    EXPECT_EQ(Texts(oCopy), Texts(oSource));
    EXPECT_EQ(oCopy.m_oPairs.m_oProxy.m_uObjectSize, oSource.m_oPairs.m_oProxy.m_uObjectSize);
    // Separate keys: changing the copy leaves the source alone.
    oCopy.AddOrSet("c", 0);
    oCopy.RemoveByKey("m");
    EXPECT_EQ(Texts(oSource), "c=99 m=109 x=120 ");

    qCTMap<qCTString<char>, int> oAppended;
    oAppended.AddOrSet("a", 1);
    // _CopyFrom appends without sorting or looking for equal keys. The result is in order here
    // because "a" sorts before every key of the source.
    oAppended._CopyFrom(oSource);
    EXPECT_EQ(Texts(oAppended), "a=1 c=99 m=109 x=120 ");
}

TEST(qCTMap, DestructionDestroysEveryPairAndReturnsTheSlots)
{
    // Kept outside the scope so that the pool can be examined after both maps are gone.
    qCFreeAllocator* pPool = nullptr;
    {
        qCTMap<int, qCCounted> o;
        // 7 and 50 share no factor, so i * 7 % 50 gives each key from 0 to 49 once, in mixed
        // order: 0, 7, 14 and so on.
        for (int i = 0; i < 50; ++i)
            o.FindOrAdd(i * 7 % 50).m_i = i;
        qCTMap<int, qCCounted> oCopy(o);
        EXPECT_EQ(qCCounted::s_iLive, 100);
        o.RemoveByKey(3);
        // One value fewer: removing from the original leaves the copy's 50 pairs alone.
        EXPECT_EQ(qCCounted::s_iLive, 99);
        pPool = o.m_oPairs.m_oProxy.m_pPool;
    }
    EXPECT_EQ(qCCounted::s_iLive, 0);
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->m_uFreeCount, pPool->m_uTotalCount);
}
