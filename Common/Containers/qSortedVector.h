// qCTSortedVector: a growable vector (qCTVector) whose elements stay in
// ascending IsLess order; qCTIndexVector: a sorted vector of key/value
// records, a compact dictionary with bisection lookups. Insertion is one
// bisection plus one tail move; references and pointers returned stay valid
// until the next insertion or removal (the block may move).
#pragma once

#include "Common/Containers/qDichotomicSearch.h"
#include "Common/Containers/qVector.h"

#include <functional>

// Plain a < b: the order of sorted vectors of plain values (pointers by
// address).
template <class A, class B>
struct qSTTypeLess
{
    static bool IsLess(const A& a_rA, const B& a_rB) { return std::less<>()(a_rA, a_rB); }
};

// Flag: a template switch that no operation reads.
template <class T, class Allocator, unsigned long Alignment, bool Flag, bool (*IsLess)(const T&, const T&)>
class qCTSortedVector : public qCTVector<T, Allocator, Alignment>
{
};

template <class K, class V>
struct qSTIndexVectorPair
{
    K m_Key;
    V m_Value;

    // By key only (numeric, unsigned, or by address for pointer keys).
    static bool IsLess(const qSTIndexVectorPair& a_rA, const qSTIndexVectorPair& a_rB)
    {
        return std::less<K>()(a_rA.m_Key, a_rB.m_Key);
    }
    // Searches of a vector of pairs go by key alone, whatever the values.
    bool operator==(const qSTIndexVectorPair& a_rOther) const { return m_Key == a_rOther.m_Key; }
};

template <class K, class V, class Allocator = qCBasicAllocator, bool Flag = false>
class qCTIndexVector
    : public qCTSortedVector<qSTIndexVectorPair<K, V>, Allocator, 0, Flag, &qSTIndexVectorPair<K, V>::IsLess>
{
    using tPair = qSTIndexVectorPair<K, V>;

public:
    // The adding operations insert after every pair whose key is not greater
    // and answer the stored value. They do not look for the key: callers that
    // keep keys unique look it up first.

    // A pair with the key and a default value (zero, null, an empty handle).
    V& Add(const K& a_rKey)
    {
        tPair* const p = this->InsertN(_UpperBound(a_rKey), 1);
        p->m_Key = a_rKey;
        return p->m_Value;
    }

    V& AddCopy(const K& a_rKey, const V& a_rValue)
    {
        const tPair oRecord{a_rKey, a_rValue};
        const unsigned int uIndex = this->template FindSortedInsertIndexT<&tPair::IsLess>(oRecord);
        return this->InsertCopyN(uIndex, oRecord, 1)->m_Value;
    }

    // The value stored under the key, or null. With equal keys, one of them.
    V* FindByKey(const K& a_rKey) const
    {
        if (this->m_uLength == 0)
            return nullptr;
        const tPair oProbe{a_rKey, V()};
        const unsigned int uIndex = qSTDichotomicSearch<tPair, &tPair::IsLess>::FindEq(
            oProbe, this->m_ptData, 0, this->m_uLength - 1);
        return uIndex == qSTDichotomicSearch<tPair, &tPair::IsLess>::c_uNotFound ? nullptr
                                                                                  : &this->m_ptData[uIndex].m_Value;
    }

private:
    unsigned int _UpperBound(const K& a_rKey) const
    {
        const tPair oProbe{a_rKey, V()};
        return this->template FindSortedInsertIndexT<&tPair::IsLess>(oProbe);
    }
};
