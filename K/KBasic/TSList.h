// The game engine's singly linked list of values: a head pointer and nodes
// that each hold one value and the next node. Nodes come from the shared
// fixed-size free lists (g_aKFreeLists), so a list costs no heap call once
// the lists have a block; the list owns its nodes, not what the values name.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "K/KBasic/CFreeList.h"

template <class T>
class TSList
{
public:
    struct SNode
    {
        T m_Value;
        SNode* m_pNext;
    };
    static_assert(std::is_trivially_copyable_v<T>, "values are copied into raw free-list slots");

    TSList() = default;
    TSList(TSList const&) = delete;
    TSList& operator=(TSList const&) = delete;
    ~TSList() { Clear(); }

    // The shared list whose slots hold a node: the smallest that fits.
    static CFreeList& NodeList()
    {
        constexpr int c_iList = sizeof(SNode) <= 4    ? 0
                                : sizeof(SNode) <= 8  ? 1
                                : sizeof(SNode) <= 12 ? 2
                                : sizeof(SNode) <= 16 ? 3
                                : sizeof(SNode) <= 20 ? 4
                                : sizeof(SNode) <= 24 ? 5
                                : sizeof(SNode) <= 32 ? 6
                                                      : 7;
        static_assert(sizeof(SNode) <= 40, "a node must fit the largest shared slot");
        return g_aKFreeLists[c_iList];
    }

    // False, list unchanged, when no slot can be had.
    bool PushFront(T const& a_Value)
    {
        void* pSlot = NodeList().Allocate();
        if (!pSlot)
        {
            return false;
        }
        m_pHead = new (pSlot) SNode{a_Value, m_pHead};
        return true;
    }
    // The first node holding the value leaves the list; false when none does.
    bool Remove(T const& a_Value)
    {
        for (SNode** ppLink = &m_pHead; *ppLink; ppLink = &(*ppLink)->m_pNext)
        {
            if ((*ppLink)->m_Value == a_Value)
            {
                SNode* pNode = *ppLink;
                *ppLink = pNode->m_pNext;
                NodeList().Free(pNode);
                return true;
            }
        }
        return false;
    }
    bool Contains(T const& a_Value) const
    {
        for (SNode const* pNode = m_pHead; pNode; pNode = pNode->m_pNext)
        {
            if (pNode->m_Value == a_Value)
            {
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        while (m_pHead)
        {
            SNode* pNext = m_pHead->m_pNext;
            NodeList().Free(m_pHead);
            m_pHead = pNext;
        }
    }
    bool IsEmpty() const { return m_pHead == nullptr; }
    SNode* GetHead() const { return m_pHead; }

private:
    SNode* m_pHead = nullptr;
};
