// Graphics ids: the names of shader parameters, uniforms and texture slots with
// their 32-bit checksum. Lookups compare the checksum only; files store it next
// to the name, so the rule is the kernel's hash-id rule, case kept.
#pragma once

#include "Common/Kernel/qHash.h"

class qISerializer;

class qCGfxId : public qCHashId
{
public:
    qCGfxId() = default;
    explicit qCGfxId(qCTStr<char> const& a_rsName) : qCHashId(a_rsName, 0) {}
    // For literals: the text up to its terminator, shared, not copied. An
    // array without terminator is copied whole.
    template <unsigned int N>
    qCGfxId(char const (&a_szLiteral)[N])
    {
        unsigned int u = 0;
        while (u < N && a_szLiteral[u])
            ++u;
        SetName(qCTStr<char>(a_szLiteral, u, u < N, true));
    }
    // A writable array is a buffer, not a literal: sharing it would let the
    // name change under the id. Its text goes through the copying constructor.
    template <unsigned int N>
    qCGfxId(char (&a_acBuffer)[N]) = delete;

    static unsigned int BuildId(qCTStr<char> const& a_rsName) { return qCHashId::BuildId(a_rsName, 0); }

    // A word 0, the name, the id. The stored id is kept on loading, not
    // rebuilt from the name, so data made under another rule still matches.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    unsigned int GetId() const { return m_uId; }
    bool IsEmpty() const { return m_uId == 0; }

    // Names are not compared: two ids are equal when their checksums are.
    friend bool operator==(qCGfxId const& a_roA, qCGfxId const& a_roB) { return a_roA.m_uId == a_roB.m_uId; }
    friend bool operator<(qCGfxId const& a_roA, qCGfxId const& a_roB) { return a_roA.m_uId < a_roB.m_uId; }
};

// "name(id)", or "<empty GfxId>" for id 0: the hash id's own text.
template <> struct qSTStringFormat<qCGfxId> : _qSTStringFormatDecl<qCHashId> {};

// The id of "time", the global material parameter the render module updates each frame.
extern qCGfxId const qTimeGfxId;
