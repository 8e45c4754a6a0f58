// qCTVector2<T, Allocator>: a two-dimensional array of rows of equal length,
// stored row after row in one vector; the row length and the row count can
// change while existing values keep their row and column. New values are zero.
// Values are moved as raw bytes, so T must be trivially copyable.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qAssertion.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T, class Allocator = qCBasicAllocator>
class qCTVector2
{
    static_assert(std::is_trivially_copyable_v<T>, "rows are moved and cleared as raw bytes");

public:
    qCTVector<T, Allocator, 0> m_vElements;     // row r, column c at r * row length + c
    unsigned int m_uRowLength = 0;
    unsigned int m_uRowsCount = 0;

    // Copying copies the row length, the row count and every element.

    void SetRowLength(unsigned int a_uLength)
    {
        if (a_uLength > m_uRowLength)
            IncreaseRowLength(a_uLength);
        else if (a_uLength < m_uRowLength)
            DecreaseRowLength(a_uLength);
    }

    void SetRowsCount(unsigned int a_uCount)
    {
        if (a_uCount == m_uRowsCount)
            return;
        const unsigned int uTotal = _Total(m_uRowLength, a_uCount);
        m_uRowsCount = a_uCount;
        // Growing appends zeroed rows; shrinking sizes the block exactly.
        m_vElements.SetLength(uTotal, uTotal < m_vElements.m_uLength);
    }

    // Widens every row to a_uLength; new columns are zero. A narrower length
    // narrows instead, so rows are never read past the block.
    void IncreaseRowLength(unsigned int a_uLength)
    {
        const unsigned int uOld = m_uRowLength;
        if (a_uLength < uOld)
        {
            DecreaseRowLength(a_uLength);
            return;
        }
        const unsigned int uRows = m_uRowsCount;
        if (uRows > 0)
        {
            m_vElements._Resize(_Total(a_uLength, uRows));
            T* const p = m_vElements.m_ptData;
            // Last row first: a row's new place never overlaps an unmoved row.
            for (unsigned int r = uRows - 1; r >= 1; --r)
            {
                std::memmove(static_cast<void*>(p + size_t(r) * a_uLength),
                             static_cast<const void*>(p + size_t(r) * uOld), size_t(uOld) * sizeof(T));
                _Zero(p + size_t(r) * a_uLength + uOld, a_uLength - uOld);
            }
            _Zero(p + uOld, a_uLength - uOld);
        }
        m_uRowLength = a_uLength;
    }

    // Narrows every row to a_uLength, keeping its first values. A wider length
    // widens instead.
    void DecreaseRowLength(unsigned int a_uLength)
    {
        const unsigned int uOld = m_uRowLength;
        if (a_uLength > uOld)
        {
            IncreaseRowLength(a_uLength);
            return;
        }
        const unsigned int uRows = m_uRowsCount;
        if (uRows > 0)
        {
            T* const p = m_vElements.m_ptData;
            for (unsigned int r = 1; r < uRows; ++r)
                std::memmove(static_cast<void*>(p + size_t(r) * a_uLength),
                             static_cast<const void*>(p + size_t(r) * uOld), size_t(a_uLength) * sizeof(T));
            m_vElements._Resize(a_uLength * uRows);
        }
        m_uRowLength = a_uLength;
    }

private:
    // A grid whose element count does not fit the vector's 32-bit length is fatal.
    static unsigned int _Total(unsigned int a_uRowLength, unsigned int a_uRows)
    {
        const uint64_t uTotal = uint64_t(a_uRowLength) * a_uRows;
        if (uTotal > 0xFFFFFFFFu)
            qAssertion::_Fatal("qCTVector2", "row length x rows count", __LINE__);
        return static_cast<unsigned int>(uTotal);
    }
    static void _Zero(T* a_p, unsigned int a_uCount)
    {
        if (a_uCount)
            std::memset(static_cast<void*>(a_p), 0, size_t(a_uCount) * sizeof(T));
    }
};
