// qCTSortedVector: a growable vector (qCTVector) whose elements stay in
// ascending IsLess order; qCTIndexVector: a sorted vector of unique key/value
// records, a compact dictionary with bisection lookups. Insertion is one
// bisection plus one tail move; pointers returned stay valid until the next
// insertion or removal (the block may move).
#pragma once

#include "Common/Containers/qDichotomicSearch.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qAssertion.h"

#include <functional>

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
};

template <class K, class V, class Allocator, bool Flag>
class qCTIndexVector
    : public qCTSortedVector<qSTIndexVectorPair<K, V>, Allocator, 0, Flag, &qSTIndexVectorPair<K, V>::IsLess>
{
    using tPair = qSTIndexVectorPair<K, V>;

public:
    // Inserts {key, value} at its sorted place; the key must not be present.
    // Returns the stored value.
    V* AddCopy(const K& a_rKey, const V& a_rValue)
    {
        qAssertion::TestPtrEq(FindByKey(a_rKey), nullptr, true, "FindByKey(a_rKey)", "nullptr", __LINE__);
        const tPair oRecord{a_rKey, a_rValue};
        const unsigned int uIndex = this->template FindSortedInsertIndexT<&tPair::IsLess>(oRecord);
        return &this->InsertCopyN(uIndex, oRecord, 1)->m_Value;
    }

    // The value stored under the key, or null.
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
};
