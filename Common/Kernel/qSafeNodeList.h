// Safe node list: an intrusive doubly linked list that can be walked while the
// walk's own callbacks remove elements, the visited one included. Every walk
// registers an iterator record with the list; removing an element moves each
// walk that would continue from it on to its successor, so no walk follows the
// links of an element that has left. Never allocates, never owns its elements;
// one thread per list. End conventions are the node list's: forward walks end
// at the all-ones address, an empty list has first = end marker, last = null.
#pragma once

#include <cstdint>

#include "Common/Containers/qNodeList.h"

template <class T, unsigned int N> class qCTSafeNodeList;

// The links of an element; all null while it is in no list.
template <class T>
class qCTSafeNodeBase
{
public:
    T* m_pNext = nullptr;
    T* m_pPrevious = nullptr;
    void* m_pOwner = nullptr;  // the qCTSafeNodeList holding the element

    qCTSafeNodeBase() = default;
    // Links belong to the element's place in a list, not to its value.
    qCTSafeNodeBase(qCTSafeNodeBase const&) {}
    qCTSafeNodeBase& operator=(qCTSafeNodeBase const&) { return *this; }

    bool IsLinked() const { return m_pOwner != nullptr; }
};

// N tells apart the lists one class can sit in at once.
template <class T, unsigned int N = 0>
class qCTSafeNode : public qCTSafeNodeBase<T>
{
public:
    qCTSafeNodeList<T, N>* GetOwner() const { return static_cast<qCTSafeNodeList<T, N>*>(this->m_pOwner); }
};

// One walk in progress, normally on the walker's stack:
//     for (qCTSafeNodeIterator<T, N> it(list); T* p = it.GetCurrent(); it.Next())
// It registers with the list when built and leaves when destroyed.
template <class T, unsigned int N = 0>
class qCTSafeNodeIterator : public qCTNodeListNode<qCTSafeNodeIterator<T, N>, 0>
{
public:
    explicit qCTSafeNodeIterator(qCTSafeNodeList<T, N>& a_roList)
        : m_pCurrent(a_roList.m_pFirst), m_pPosition(a_roList.m_pFirst), m_pList(&a_roList)
    {
        a_roList.m_oIterators.AddFirst(*this);
    }
    ~qCTSafeNodeIterator() { m_pList->m_oIterators.Remove(*this); }
    qCTSafeNodeIterator(qCTSafeNodeIterator const&) = delete;
    qCTSafeNodeIterator& operator=(qCTSafeNodeIterator const&) = delete;

    // The element to visit, null once the walk is over.
    T* GetCurrent() const { return qCTSafeNodeList<T, N>::IsEnd(m_pCurrent) ? nullptr : m_pCurrent; }

    // When the visited element left the list, the walk goes on from the
    // successor it had then; otherwise from its present successor.
    void Next()
    {
        if (m_pPosition == m_pCurrent)
            m_pPosition = qCTSafeNodeList<T, N>::_Node(*m_pCurrent).m_pNext;
        m_pCurrent = m_pPosition;
    }

    T* m_pCurrent;   // the element being visited
    T* m_pPosition;  // where the walk continues from; equals current until current leaves
    qCTSafeNodeList<T, N>* m_pList;
};

template <class T, unsigned int N = 0>
class qCTSafeNodeList
{
public:
    typedef qCTSafeNode<T, N> Node;
    typedef qCTSafeNodeIterator<T, N> Iterator;

    unsigned int m_uLength = 0;
    T* m_pFirst = GetEnd();
    T* m_pLast = nullptr;
    qCTNodeList<Iterator, 0> m_oIterators;  // the walks in progress

    qCTSafeNodeList() = default;
    qCTSafeNodeList(qCTSafeNodeList const&) = delete;
    qCTSafeNodeList& operator=(qCTSafeNodeList const&) = delete;

    static T* GetEnd() { return reinterpret_cast<T*>(~std::uintptr_t(0)); }
    static bool IsEnd(T const* a_p) { return a_p == GetEnd() || a_p == nullptr; }
    static qCTSafeNodeBase<T>& _Node(T& a_ro) { return static_cast<Node&>(a_ro); }

    unsigned int GetLength() const { return m_uLength; }
    bool IsEmpty() const { return m_uLength == 0; }
    T* GetFirst() const { return m_pFirst; }

    // Links an unlinked element at the front: walks already past the front do
    // not visit it.
    void AddFirst(T& a_roElement)
    {
        qCTSafeNodeBase<T>& roNode = _Node(a_roElement);
        roNode.m_pOwner = this;
        roNode.m_pPrevious = nullptr;
        roNode.m_pNext = m_pFirst;
        if (m_uLength > 0)
            _Node(*m_pFirst).m_pPrevious = &a_roElement;
        else
            m_pLast = &a_roElement;
        m_pFirst = &a_roElement;
        ++m_uLength;
    }

    // The element must be in this list.
    void Remove(T& a_roElement)
    {
        qCTSafeNodeBase<T>& roNode = _Node(a_roElement);
        for (Iterator* pIt = m_oIterators.GetFirst(); !m_oIterators.IsEnd(pIt); pIt = pIt->GetNext())
            if (pIt->m_pPosition == &a_roElement)
                pIt->m_pPosition = roNode.m_pNext;

        T* const pPrevious = roNode.m_pPrevious;
        T* const pNext = roNode.m_pNext;
        if (pPrevious)
            _Node(*pPrevious).m_pNext = pNext;
        else
            m_pFirst = pNext;
        if (pNext == GetEnd())
            m_pLast = pPrevious;
        else
            _Node(*pNext).m_pPrevious = pPrevious;
        roNode.m_pNext = nullptr;
        roNode.m_pPrevious = nullptr;
        roNode.m_pOwner = nullptr;
        --m_uLength;
    }
};
