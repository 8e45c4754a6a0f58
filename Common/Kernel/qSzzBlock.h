// qCTSzzBlock<T>: a list of texts in one contiguous block, each text followed by
// its terminator and the whole list by one more zero, handed on as one pointer.
// A block ends at its first two consecutive zeros, so an empty text ends it.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qStr.h"

#include <cstring>
#include <functional>

// Zeros enough for an empty block of either character type (two characters).
alignas(16) inline constexpr wchar_t c_iSzzBlockEmptyStringBuffer[4] = {};

template <class T>
class qCTSzzBlock
{
public:
    bool IsEmpty() const { return m_vBlock.m_uLength == 0; }

    // The block's characters; the shared zeros when the block is empty.
    T const* Szz() const { return IsEmpty() ? _GetEmptyString() : m_vBlock.m_ptData; }
    static T const* _GetEmptyString() { return reinterpret_cast<T const*>(c_iSzzBlockEmptyStringBuffer); }

    // Characters of the block at a_p, both final zeros included.
    static unsigned int ComputeBlockLength(T const* a_p)
    {
        unsigned int u = 0;
        while (a_p[u] != 0 || a_p[u + 1] != 0)
            ++u;
        return u + 2;
    }

    void CopyFromBlock(T const* a_p) { m_vBlock.CopyFrom(a_p, ComputeBlockLength(a_p)); }

    // A view need not end at a terminator: the terminator is written, not copied.
    void InsertLastString(qCTStr<T> const& a_rs)
    {
        _InsertLastBuffer(a_rs.m_sz, a_rs.GetLength());
        m_vBlock.AddParam(T(0));
    }

    // Appends each text of the block at a_p; an empty block has none to append.
    void InsertLastBlock(T const* a_p)
    {
        if (a_p[0] == 0 && a_p[1] == 0)
            return;
        _InsertLastBuffer(a_p, ComputeBlockLength(a_p) - 1);
    }

    // Appends a_uCount characters (texts with their terminators) over the final
    // zero, then a new final zero.
    void _InsertLastBuffer(T const* a_p, unsigned int a_uCount)
    {
        if (_Holds(a_p))
        {
            // The block's own text: growing would move it before it is copied.
            qCTVector<T> vCopy;
            vCopy.CopyFrom(a_p, a_uCount);
            _InsertLastBuffer(vCopy.m_ptData, a_uCount);
            return;
        }
        unsigned int const uAt = IsEmpty() ? 0 : m_vBlock.m_uLength - 1;
        m_vBlock._Grow(uAt + a_uCount + 1);
        std::memcpy(m_vBlock.m_ptData + uAt, a_p, sizeof(T) * a_uCount);
        m_vBlock.m_ptData[uAt + a_uCount] = 0;
    }

    qCTVector<T> m_vBlock;

private:
    bool _Holds(T const* a_p) const
    {
        std::less<T const*> const less;  // a total order, also for unrelated pointers
        return !IsEmpty() && !less(a_p, m_vBlock.m_ptData) && less(a_p, m_vBlock.m_ptData + m_vBlock.m_uLength);
    }
};
