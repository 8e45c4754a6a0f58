// qCTBuffer<T>: a non-owning view of a contiguous run of elements (a length
// and a pointer to element 0). It never allocates, frees, constructs or
// destroys; whoever provides the storage keeps it alive. Base of qCTVector.
#pragma once

#include "Common/Kernel/qAssertion.h"

#include <cstring>
#include <type_traits>

template <class T>
class qCTBuffer
{
public:
    unsigned int m_uLength = 0;
    T* m_ptData = nullptr;              // may be null when the length is 0

    qCTBuffer() = default;
    qCTBuffer(T* a_ptData, unsigned int a_uLength) : m_uLength(a_uLength), m_ptData(a_ptData) {}
    // A view of elements of another type whose pointer converts (T to T const).
    template <class U>
        requires std::is_convertible_v<U (*)[], T (*)[]>
    qCTBuffer(qCTBuffer<U> const& a_atVal) : m_uLength(a_atVal.m_uLength), m_ptData(a_atVal.m_ptData)
    {
    }

    unsigned int GetLength() const { return m_uLength; }
    T* GetData() { return m_ptData; }
    T const* GetData() const { return m_ptData; }
    T& operator[](unsigned int a_uIndex) { return m_ptData[a_uIndex]; }
    T const& operator[](unsigned int a_uIndex) const { return m_ptData[a_uIndex]; }
    T* begin() { return m_ptData; }
    T* end() { return m_ptData + m_uLength; }
    T const* begin() const { return m_ptData; }
    T const* end() const { return m_ptData + m_uLength; }

    // For elements sorted ascending by IsLess(a, b): the position after every
    // element that does not sort after the item (an upper bound), so equal keys
    // keep their insertion order.
    template <auto IsLess>
    unsigned int FindSortedInsertIndexT(T const& a_rtItem) const
    {
        if (m_uLength == 0 || IsLess(a_rtItem, m_ptData[0]))
            return 0;
        unsigned int uLo = 0;
        unsigned int uHi = m_uLength - 1;
        while (uHi - uLo >= 2)
        {
            unsigned int const uMid = (uLo + uHi) >> 1;
            if (IsLess(a_rtItem, m_ptData[uMid]))
                uHi = uMid;
            else
                uLo = uMid;
        }
        return (IsLess(a_rtItem, m_ptData[uHi]) ? uLo : uHi) + 1;
    }

    // For elements sorted ascending by <: the index of the last element not
    // greater than the value; 0 when the value is below every element (and for
    // an empty buffer, which has no element to read).
    unsigned int FindDichoNearestLEq(T const& a_rtValue) const
    {
        qAssertion::TestUIntEq(m_uLength, 0, false, "(*this).m_uLength", "0", __LINE__);
        if (m_uLength == 0)
            return 0;
        unsigned int uLo = 0;
        unsigned int uHi = m_uLength - 1;
        while (uHi - uLo >= 2)
        {
            unsigned int const uMid = (uLo + uHi) >> 1;
            if (m_ptData[uMid] > a_rtValue)
                uHi = uMid;
            else
                uLo = uMid;
        }
        return m_ptData[uHi] > a_rtValue ? uLo : uHi;
    }

    // Linear search from element 0; writes the index of the first equal element
    // through a_puIndex (when not null) and answers true.
    bool Find(T const& a_rtValue, unsigned int* a_puIndex) const
    {
        for (unsigned int u = 0; u < m_uLength; ++u)
        {
            if (m_ptData[u] == a_rtValue)
            {
                if (a_puIndex)
                    *a_puIndex = u;
                return true;
            }
        }
        return false;
    }

    // Linear search for an element equal to a value of another type.
    template <class U>
    bool ContainsT(U a_Value) const
    {
        for (unsigned int u = 0; u < m_uLength; ++u)
            if (m_ptData[u] == a_Value)
                return true;
        return false;
    }

    // Exchanges two elements as raw bytes (elements are relocatable). The
    // indexes must lie inside the buffer; an element exchanged with itself
    // stays as it was.
    void SwapInstances(unsigned int a_uFirst, unsigned int a_uSecond)
    {
        T* const pVal1 = m_ptData + a_uFirst;
        T* const pVal2 = m_ptData + a_uSecond;
        qAssertion::TestPtrEq(pVal1, nullptr, false, "a_pVal1", "__null", __LINE__);
        qAssertion::TestPtrEq(pVal2, nullptr, false, "a_pVal2", "__null", __LINE__);
        alignas(T) unsigned char acTmp[sizeof(T)];
        std::memcpy(acTmp, static_cast<void*>(pVal1), sizeof(T));
        std::memmove(static_cast<void*>(pVal1), static_cast<void*>(pVal2), sizeof(T));
        std::memcpy(static_cast<void*>(pVal2), acTmp, sizeof(T));
    }

    // Element-by-element assignment from a buffer of the same length. With
    // differing lengths only the common leading elements are assigned, so that
    // neither buffer is read or written past its end.
    template <class U>
    void AssignAllRange(qCTBuffer<U> const& a_atVal)
    {
        qAssertion::TestUIntEq(m_uLength, a_atVal.GetLength(), true, "(*this).m_uLength", "a_atVal.GetLength()",
                               __LINE__);
        unsigned int const uCount = m_uLength < a_atVal.m_uLength ? m_uLength : a_atVal.m_uLength;
        for (unsigned int u = 0; u < uCount; ++u)
            m_ptData[u] = a_atVal.m_ptData[u];
    }
};
