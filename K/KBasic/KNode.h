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
