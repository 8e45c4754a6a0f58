// A by-name reference held as its text. Resolving the name is the owner's
// business (qIStringPtrOwner); this class only keeps, compares and stores the
// text.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Serialization/qSerializer.h"

class qIStringPtrOwner;

class qIStringPtr
{
public:
    void Initialize(qIStringPtrOwner* a_pOwner) { m_pOwner = a_pOwner; }
    bool operator==(qIStringPtr const& a_ro) const { return m_sText.Equals(a_ro.m_sText); }   // by text only
    bool operator!=(qIStringPtr const& a_ro) const { return !(*this == a_ro); }

    qIStringPtrOwner* m_pOwner = nullptr;
    unsigned int m_uReserved = 0;
    qCTString<char> m_sText;
};

// An int version 1, then the text under the given name.
template <> struct qSTSerialize<qIStringPtr> { static bool Serialize(qISerializer&, qIStringPtr&, char const*); };
