// Node bases of the game engine's intrusive singly linked lists: an object is
// a member of a list by deriving from one of these; the list owns nothing.
// Each base names its link differently, so one object can sit in two lists.
#pragma once

#include <cstdint>

template <class T>
struct CSBaseNode
{
    T m_pNext = nullptr;
};

// Lists of these are kept in descending priority.
template <class T>
struct CSPriorityBaseNode
{
    T m_pNext = nullptr;
    int32_t m_i32Priority = 0;
};

// The life-service node of every life (hooks and groups): its link is apart
// from the hook-list and group-list links of the same object.
template <class T>
struct CSPriorityBaseNodeClassNameNextUpdatableLife
{
    T m_pNextUpdatableLife = nullptr;
    int32_t m_i32Priority = 0;
};

// Whether the list that a_Next walks from a_pHead comes back to a node it
// passed (two walkers at one and two steps: no memory, linear time). Links
// read from files may loop, and every walk of such a list would never end.
template <class T, class TNext>
bool KListLoops(T* a_pHead, TNext a_Next)
{
    T* pSlow = a_pHead;
    T* pFast = a_pHead;
    while (pFast && (pFast = a_Next(pFast)) != nullptr)
    {
        pFast = a_Next(pFast);
        pSlow = a_Next(pSlow);
        if (pFast && pFast == pSlow)
        {
            return true;
        }
    }
    return false;
}
