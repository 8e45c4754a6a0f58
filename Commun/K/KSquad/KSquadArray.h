// The squad classes' growable arrays {elements, capacity, count}: elements are
// plain (never constructed, copied bytewise, zeroed when allocated); an array
// read with count 0 gets a default capacity, a full array grows by 5
// elements; Clear keeps the memory, Free gives it back. Memory comes from
// operator new, so allocation counters see it.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
struct TKSquadArray
{
    static_assert(std::is_trivially_copyable_v<T>, "plain elements only");
    static constexpr uint32_t c_u32Growth = 5;

    TKSquadArray() = default;
    TKSquadArray(TKSquadArray const&) = delete;
    TKSquadArray& operator=(TKSquadArray const&) = delete;
    ~TKSquadArray() { Free(); }

    // Room for exactly a_u32Capacity elements, count 0; false without memory.
    bool Allocate(uint32_t a_u32Capacity)
    {
        Free();
        if (a_u32Capacity == 0)
        {
            return true;
        }
        m_pData = static_cast<T*>(::operator new(sizeof(T) * a_u32Capacity, std::nothrow));
        if (!m_pData)
        {
            return false;
        }
        std::memset(static_cast<void*>(m_pData), 0, sizeof(T) * a_u32Capacity);
        m_u32Capacity = a_u32Capacity;
        return true;
    }
    // A loaded count: capacity count, or a_u32Empty when the count is 0.
    bool AllocateForRead(uint32_t a_u32Count, uint32_t a_u32Empty = c_u32Growth)
    {
        return Allocate(a_u32Count == 0 ? a_u32Empty : a_u32Count);
    }
    bool Add(T const& a_Value)  // grows by 5 when full
    {
        if (m_u32Count == m_u32Capacity && !Grow())
        {
            return false;
        }
        m_pData[m_u32Count++] = a_Value;
        return true;
    }
    bool Grow()  // 5 more elements, the count kept; false without memory
    {
        auto* pData = static_cast<T*>(::operator new(sizeof(T) * (m_u32Capacity + c_u32Growth), std::nothrow));
        if (!pData)
        {
            return false;
        }
        if (m_u32Count)
        {
            std::memcpy(static_cast<void*>(pData), m_pData, sizeof(T) * m_u32Count);
        }
        ::operator delete(m_pData);
        m_pData = pData;
        m_u32Capacity += c_u32Growth;
        return true;
    }
    void Clear() { m_u32Count = 0; }  // keeps the memory
    void Free()
    {
        ::operator delete(m_pData);
        m_pData = nullptr;
        m_u32Capacity = 0;
        m_u32Count = 0;
    }
    T& operator[](uint32_t a_u32Index) const { return m_pData[a_u32Index]; }

    T* m_pData = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;
};
