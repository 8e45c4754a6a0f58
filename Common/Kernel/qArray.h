// qCTArrayBase<T, t_uLength>: exactly t_uLength elements stored inline, with
// index checks and element-wise copy. No other field; nothing is allocated.
#pragma once

#include "Common/Kernel/qAssertion.h"

template <class T, unsigned int t_uLength>
class qCTArrayBase
{
public:
    T m_at[t_uLength];

    static constexpr unsigned int GetLength() { return t_uLength; }

    // The index must be below t_uLength (named by the assertion check only).
    T& operator[](unsigned int a_uIndex)
    {
        qAssertion::TestUIntGt(t_uLength, a_uIndex, "t_uLength", "a_uIndex", __LINE__);
        return m_at[a_uIndex];
    }
    const T& operator[](unsigned int a_uIndex) const
    {
        qAssertion::TestUIntGt(t_uLength, a_uIndex, "t_uLength", "a_uIndex", __LINE__);
        return m_at[a_uIndex];
    }

    // Every element assigned from the source's with the element type's own assignment.
    void CopyFrom(const qCTArrayBase& a_rSource)
    {
        for (unsigned int u = 0; u < t_uLength; ++u)
            (*this)[u] = a_rSource[u];
    }
};
