// qCTMap<K, V>: the engine's small associative container, a free list of
// key/value pairs in ascending key order with linear lookups and insertion,
// for tables of tens of entries. Keys compare with == for equality; order is
// K's less-than (numeric, unsigned for pointers by address), and byte-wise text
// order (the order of strcmp) for string keys.
// Where it differs from std::map: one pool slot per pair and no tree; _Add
// does not look for the key (callers do: AddOrSet, FindOrAdd) and places a
// key equal to present ones after them.
#pragma once

#include "Common/Containers/qFreeList.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qString.h"

#include <cstring>
#include <functional>

template <class K, class V>
struct qCTPair
{
    K m_Key;
    V m_Value;
};

template <class K>
struct qSTMapKeyOrder
{
    static bool IsLess(K const& a_rA, K const& a_rB) { return std::less<K>()(a_rA, a_rB); }
};

template <>
struct qSTMapKeyOrder<qCTString<char> >
{
    // Unsigned bytes up to the shorter length, then the shorter text first:
    // strcmp's order for texts, without reading past a length.
    static bool IsLess(qCTString<char> const& a_rsA, qCTString<char> const& a_rsB)
    {
        unsigned int const uA = a_rsA.GetLength();
        unsigned int const uB = a_rsB.GetLength();
        int const i = std::memcmp(a_rsA.m_sz, a_rsB.m_sz, uA < uB ? uA : uB);
        return i < 0 || (i == 0 && uA < uB);
    }
};

template <class K, class V>
class qCTMap
{
public:
    typedef qCTPair<K, V> tPair;
    typedef qCTFreeList<tPair> tPairs;

    qCTMap() = default;
    qCTMap(qCTMap const& a_roSource) { _CopyFrom(a_roSource); }
    qCTMap& operator=(qCTMap const&) = delete;
    virtual ~qCTMap()
    {
        m_oPairs.Clear();
        qAssertion::TestUIntEq(0, m_oPairs.GetLength(), true, "0", "m_uLength", __LINE__);
    }

    unsigned int GetLength() const { return m_oPairs.GetLength(); }

    // A new pair with the key and a default value, before the first greater key.
    tPair& _Add(K const& a_rKey)
    {
        typename tPairs::template qCTIterator<false> it = m_oPairs.GetFirst();
        while (!it.IsEnd() && !qSTMapKeyOrder<K>::IsLess(a_rKey, it->m_Key))
            it.Next();
        tPair& roPair = it.IsEnd() ? m_oPairs.InsertLast() : m_oPairs.InsertAt(it);
        roPair.m_Key = a_rKey;
        return roPair;
    }

    V& AddOrSet(K const& a_rKey, V const& a_rValue)
    {
        V& rValue = FindOrAdd(a_rKey);
        rValue = a_rValue;
        return rValue;
    }

    V& FindOrAdd(K const& a_rKey)
    {
        if (tPair* p = _Find(a_rKey))
            return p->m_Value;
        return _Add(a_rKey).m_Value;
    }

    // Nothing when no key is equal.
    void RemoveByKey(K const& a_rKey)
    {
        if (tPair* p = _Find(a_rKey))
            m_oPairs.Remove(*p);
    }

    // Appends a copy of every pair of the source, in its order.
    void _CopyFrom(qCTMap const& a_roSource)
    {
        for (auto it = a_roSource.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        {
            tPair& ro = m_oPairs.InsertLast();
            ro.m_Key = it->m_Key;
            ro.m_Value = it->m_Value;
        }
    }

    // The first pair with an equal key, or null.
    tPair* _Find(K const& a_rKey)
    {
        for (auto it = m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
            if (it->m_Key == a_rKey)
                return &*it;
        return nullptr;
    }

    tPairs m_oPairs;
};
