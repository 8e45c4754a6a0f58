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

// Stable merge sort of a singly linked list, larger keys first: bottom-up, so
// it needs no stack and no memory. Answers the new head and its tail.
IRendableObject* IAccumulatorSort(IRendableObject* a_pHead, IRendableObject**& a_rppTail)
{
    size_t uRun = 1;
    while (true)
    {
        IRendableObject* pRest = a_pHead;
        IRendableObject* pSorted = nullptr;
        IRendableObject** ppEnd = &pSorted;
        size_t uMerges = 0;
        while (pRest)
        {
            ++uMerges;
            IRendableObject* pLeft = pRest;
            size_t uLeft = 0;
            while (pRest && uLeft < uRun)
            {
                pRest = pRest->m_pAccumulatorNext;
                ++uLeft;
            }
            IRendableObject* pRight = pRest;
            size_t uRight = 0;
            while (pRest && uRight < uRun)
            {
                pRest = pRest->m_pAccumulatorNext;
                ++uRight;
            }
            // Take from the right only when strictly larger: equal keys keep their order.
            while (uLeft || uRight)
            {
                IRendableObject* pTaken;
                if (!uRight || (uLeft && !(IAccumulatorKey(pRight) > IAccumulatorKey(pLeft))))
                {
                    pTaken = pLeft;
                    pLeft = pLeft->m_pAccumulatorNext;
                    --uLeft;
                }
                else
                {
                    pTaken = pRight;
                    pRight = pRight->m_pAccumulatorNext;
                    --uRight;
                }
                *ppEnd = pTaken;
                ppEnd = &pTaken->m_pAccumulatorNext;
            }
        }
        *ppEnd = nullptr;
        a_pHead = pSorted;
        if (uMerges <= 1)
        {
            a_rppTail = ppEnd;
            return a_pHead;
        }
        uRun *= 2;
    }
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
    m_bUnsorted = false;
    for (IRendableObject*& rpHead : m_apPriorityHeads)
    {
        IAccumulatorEmpty(rpHead);
    }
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
        m_pHead = IAccumulatorSort(m_pHead, m_ppTail);
        m_bUnsorted = false;
    }
    return m_pHead;
}

void IAccumulator::AddPlain(IRendableObject* a_pObject)
{
    a_pObject->m_pAccumulatorNext = m_pHead;
    m_pHead = a_pObject;
}

void IAccumulator::AddSorted(IRendableObject* a_pObject)
{
    a_pObject->m_pAccumulatorNext = nullptr;
    *m_ppTail = a_pObject;
    m_ppTail = &a_pObject->m_pAccumulatorNext;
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
