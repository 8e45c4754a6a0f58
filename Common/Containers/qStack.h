// qCTStack<T, N>: a stack of at most N elements stored inline. All N elements
// exist from the stack's construction to its destruction, pushed or not, so
// the stack never allocates after construction.
// A push takes the element at the count in whatever state it was left; a pop
// resets the top element to a default-constructed one (a map ends empty).
// Pushing onto a full stack or popping an empty one is refused: the count
// stays between 0 and N and nothing outside the array is touched.
#pragma once

#include <new>

template <class T, unsigned int N>
class qCTStack
{
    static_assert(N > 0, "a stack holds at least one element");

public:
    unsigned int m_uLength = 0;  // pushed elements, 0 to N
    T m_at[N];                   // default-constructed with the stack

    qCTStack() = default;
    qCTStack(qCTStack const&) = delete;
    qCTStack& operator=(qCTStack const&) = delete;

    static constexpr unsigned int GetCapacity() { return N; }
    unsigned int GetLength() const { return m_uLength; }
    bool IsEmpty() const { return m_uLength == 0; }
    bool IsFull() const { return m_uLength == N; }

    // The new top, or null when the stack is full (nothing changes then).
    T* Push()
    {
        if (m_uLength == N)
            return nullptr;
        return &m_at[m_uLength++];
    }

    // Drops the top element and resets it; false when the stack is empty.
    bool Pop()
    {
        if (m_uLength == 0)
            return false;
        T* const p = &m_at[--m_uLength];
        p->~T();
        ::new (static_cast<void*>(p)) T();
        return true;
    }

    // The top element, or null when the stack is empty.
    T* GetTop() { return m_uLength ? &m_at[m_uLength - 1] : nullptr; }
    T const* GetTop() const { return m_uLength ? &m_at[m_uLength - 1] : nullptr; }
};
