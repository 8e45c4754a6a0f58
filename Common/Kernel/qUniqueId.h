// Small identity values of the kernel: qCUniqueId, a 128-bit identifier from
// the platform's random source with its text forms, and qCVersion, a 32-bit
// version value with three named constants.
#pragma once

#include <cstdint>

#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"

// 16 bytes, seen as four 32-bit words for comparison and as {32-bit word, two
// 16-bit words, eight bytes} (native byte order) for the braced text form.
class qCUniqueId
{
public:
    unsigned int m_u32Val1 = 0;
    unsigned int m_u32Val2 = 0;
    unsigned int m_u32Val3 = 0;
    unsigned int m_u32Val4 = 0;

    qCUniqueId() = default;
    qCUniqueId(qCUniqueId const&) = default;
    qCUniqueId& operator=(qCUniqueId const&) = default;

    void SetNull() { m_u32Val1 = m_u32Val2 = m_u32Val3 = m_u32Val4 = 0; }
    bool IsNull() const { return (m_u32Val1 | m_u32Val2 | m_u32Val3 | m_u32Val4) == 0; }
    // A new random (version 4) identifier; null when the system's random
    // source fails.
    void Generate();

    bool operator==(qCUniqueId const& a_roOther) const = default;

    // "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}": true only when all
    // 11 fields were read (the closing brace is not required).
    bool Scan(char const* a_szText);
    // Appends the braced form, or the four words in hexadecimal joined by "-".
    void Format(qCTString<char>& a_rsOut, bool a_bBraced) const;
    void Format(qCTString<wchar_t>& a_rsOut, bool a_bBraced) const;
};

// Placeholder formatting: code empty or starting with "c" gives the braced
// form, any other code the four words.
template <> struct qSTStringFormat<qCUniqueId> : _qSTStringFormatDecl<qCUniqueId> {};
template <> void _qSTStringFormatDecl<qCUniqueId>::Format(qCUniqueId const&, qCTString<char>&, qITypeFormatParam&);
template <> void _qSTStringFormatDecl<qCUniqueId>::Format(qCUniqueId const&, qCTString<wchar_t>&, qITypeFormatParam&);

class qCVersion
{
public:
    unsigned int m_uValue = 0;

    constexpr qCVersion() = default;
    constexpr explicit qCVersion(unsigned int a_uValue) : m_uValue(a_uValue) {}
    bool operator==(qCVersion const&) const = default;

    static qCVersion const Null;                // 0
    static qCVersion const Latest;              // 0xFFFFFFFF
    static qCVersion const ReflectionVersion;   // 1
};
