// A stack of text producers that describe what the program is doing, read
// back as one text (bottom up). Holds 256 entries: pushes beyond that are
// counted, so pops stay balanced, but not stored. Belongs to the main thread.
#pragma once

#include "Common/Kernel/qString.h"

class qCContextStack
{
public:
    typedef void (*tProducer)(qCTString<char>& a_rsText, void const* a_pData);

    struct Entry
    {
        tProducer m_pfProducer = nullptr;
        void const* m_pData = nullptr;
    };

    static constexpr unsigned int c_uCapacity = 256;

    qCContextStack() = default;

    void Push(tProducer a_pfProducer, void const* a_pData);
    void Pop();                                  // nothing on an empty stack
    unsigned int GetCount() const { return m_uCount; }
    Entry GetData(unsigned int a_uIndex) const;  // an empty entry past the stored ones
    void Append(qCTString<char>& a_rsText, unsigned int a_uIndex) const;
    // Every stored entry bottom up, skipping one whose producer and data repeat
    // an earlier entry; the separator follows every producer that wrote something.
    void AppendAll(qCTString<char>& a_rsText, qCTStr<char> const& a_rsSeparator) const;

    static void AppendSz(qCTString<char>& a_rsText, void const* a_pData);   // data: a zero-terminated text
    static void AppendStr(qCTString<char>& a_rsText, void const* a_pData);  // data: a qCTStr<char>

    unsigned int m_uCount = 0;
    Entry m_aEntries[c_uCapacity];

private:
    unsigned int _GetStoredCount() const { return m_uCount < c_uCapacity ? m_uCount : c_uCapacity; }
};

extern qCContextStack g_oMainContextStack;

// Pushes the text on the stack for the scope's lifetime; the first argument is not used.
class qCContextStackScope
{
public:
    qCContextStackScope(qCTStr<char>** a_ppUnused, qCContextStack& a_roStack, qCTStr<char> const& a_rsText);
    ~qCContextStackScope();
    qCContextStackScope(qCContextStackScope const&) = delete;
    qCContextStackScope& operator=(qCContextStackScope const&) = delete;

private:
    qCContextStack& m_roStack;
};
