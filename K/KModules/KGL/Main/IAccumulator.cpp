// Accumulator lists: pushing, appending, the priority lists, emptying, and
// the stable merge that orders a sorted list when it is read.
#include "K/KModules/KGL/Main/IAccumulator.h"

#include <cmath>

namespace
{
// NaN coefficients order as the smallest, so every list has one order.
float IAccumulatorKey(IRendableObject const* a_pObject)
{
    return std::isnan(a_pObject->m_fSortingCoef) ? -INFINITY : a_pObject->m_fSortingCoef;
}

// Two sorted runs merged, larger keys first; from the right only when
// strictly larger, so equal keys keep their order.
IRendableObject* IAccumulatorMerge(IRendableObject* a_pLeft, IRendableObject* a_pRight)
{
    IRendableObject* pHead = nullptr;
    IRendableObject** ppEnd = &pHead;
    while (a_pLeft && a_pRight)
    {
        IRendableObject*& rpTaken = IAccumulatorKey(a_pRight) > IAccumulatorKey(a_pLeft) ? a_pRight : a_pLeft;
        *ppEnd = rpTaken;
        ppEnd = &rpTaken->m_pAccumulatorNext;
        rpTaken = rpTaken->m_pAccumulatorNext;
    }
    *ppEnd = a_pLeft ? a_pLeft : a_pRight;
    return pHead;
}

// Stable merge sort of a singly linked list in one pass: run i of the
// counter holds 2^i objects (older than every lower run), as a binary
// counter carries. No memory beyond the 64 runs.
IRendableObject* IAccumulatorSort(IRendableObject* a_pHead)
{
    IRendableObject* apRuns[64] = {};
    int iUsed = 0;
    while (a_pHead)
    {
        IRendableObject* pCarry = a_pHead;
        a_pHead = a_pHead->m_pAccumulatorNext;
        pCarry->m_pAccumulatorNext = nullptr;
        int i = 0;
        for (; i < iUsed && apRuns[i]; ++i)
        {
            pCarry = IAccumulatorMerge(apRuns[i], pCarry);
            apRuns[i] = nullptr;
        }
        apRuns[i] = pCarry;
        iUsed = i + 1 > iUsed ? i + 1 : iUsed;
    }
    IRendableObject* pSorted = nullptr;
    for (int i = 0; i < iUsed; ++i)
    {
        pSorted = apRuns[i] ? IAccumulatorMerge(apRuns[i], pSorted) : pSorted;
    }
    return pSorted;
}

void IAccumulatorEmpty(IRendableObject*& a_rpHead)
{
    for (IRendableObject* pObject = a_rpHead; pObject;)
    {
        IRendableObject* pNext = pObject->m_pAccumulatorNext;
        pObject->m_pAccumulatorNext = nullptr;
        pObject->m_ui32RenderingFlags &= ~IRendableObject::c_u32InSortedMainList;
        pObject = pNext;
    }
    a_rpHead = nullptr;
}
}  // namespace

void IAccumulator::Clear()
{
    IAccumulatorEmpty(m_pHead);
    m_ppTail = &m_pHead;
    m_pLast = nullptr;
    m_bUnsorted = false;
    for (int i = 0; i < c_iPriorityLists; ++i)
    {
        IAccumulatorEmpty(m_apPriorityHeads[i]);
        m_apPriorityLast[i] = nullptr;
    }
}

bool IAccumulator::Holds(IRendableObject const* a_pObject) const
{
    if (a_pObject->m_pAccumulatorNext || a_pObject == m_pLast)
    {
        return true;
    }
    for (IRendableObject const* pLast : m_apPriorityLast)
    {
        if (a_pObject == pLast)
        {
            return true;
        }
    }
    return false;
}

bool IAccumulator::IsEmpty() const
{
    for (IRendableObject* pHead : m_apPriorityHeads)
    {
        if (pHead)
        {
            return false;
        }
    }
    return !m_pHead;
}

IRendableObject* IAccumulator::GetFirst()
{
    if (m_bUnsorted)
    {
        m_pHead = IAccumulatorSort(m_pHead);
        m_ppTail = &m_pHead;
        while (*m_ppTail)
        {
            m_pLast = *m_ppTail;
            m_ppTail = &(*m_ppTail)->m_pAccumulatorNext;
        }
        m_bUnsorted = false;
    }
    return m_pHead;
}

void IAccumulator::AddPlain(IRendableObject* a_pObject)
{
    m_pLast = m_pHead ? m_pLast : a_pObject;
    a_pObject->m_pAccumulatorNext = m_pHead;
    m_pHead = a_pObject;
}

void IAccumulator::AddSorted(IRendableObject* a_pObject)
{
    a_pObject->m_pAccumulatorNext = nullptr;
    *m_ppTail = a_pObject;
    m_ppTail = &a_pObject->m_pAccumulatorNext;
    m_pLast = a_pObject;
    m_bUnsorted = true;
}

void IAccumulator::AddByPriority(IRendableObject* a_pObject)
{
    if (!a_pObject->m_pPriorityParent)
    {
        a_pObject->m_ui32RenderingFlags |= IRendableObject::c_u32InSortedMainList;
        AddSorted(a_pObject);
        return;
    }
    // Loaded parents may loop or run deeper than the lists: the count stops at five.
    int iAncestors = 0;
    for (IRendableObject* p = a_pObject->m_pPriorityParent; p && iAncestors < c_iPriorityLists;
         p = p->m_pPriorityParent)
    {
        ++iAncestors;
    }
    IRendableObject*& rpHead = m_apPriorityHeads[iAncestors - 1];
    if (!rpHead)
    {
        m_apPriorityLast[iAncestors - 1] = a_pObject;
    }
    a_pObject->m_pAccumulatorNext = rpHead;
    rpHead = a_pObject;
}

void KAddToAccumulator(IAccumulator** a_ppAccumulators, IRendableObject* a_pObject)
{
    uint32_t u32Index = a_pObject->GetAccumulatorIndex();
    if (u32Index < c_u32AccumulatorCount)
    {
        a_ppAccumulators[u32Index]->AddRendableObject(a_pObject);
    }
}
