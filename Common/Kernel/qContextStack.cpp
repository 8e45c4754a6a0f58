// The context stack and its producers.
#include "Common/Kernel/qContextStack.h"

#include "Common/Kernel/qGlobalFunction.h"

qCContextStack g_oMainContextStack;

namespace
{
// The information feed that would show the main context stack does not exist
// on this platform; the function keeps its place in the start-up order.
void _qInitTermMainContextStackInfoFeed(bool)
{
}
qCGlobalFunction _qInitTermMainContextStackInfoFeed_GlobFunc(&_qInitTermMainContextStackInfoFeed,
                                                             qSGlobalFunctionPriority::Utilities, nullptr);
} // namespace

// Keeps the pointer as given, so the data has to outlive its entry. After 257 pushes the count is
// 257 with 256 entries stored, and the next pop removes just the one that was not stored.
void qCContextStack::Push(tProducer a_pfProducer, void const* a_pData)
{
    if (m_uCount < c_uCapacity)
        m_aEntries[m_uCount] = Entry{a_pfProducer, a_pData};
    ++m_uCount;
}

void qCContextStack::Pop()
{
    // Without this check the unsigned count would wrap around to its largest value.
    if (m_uCount > 0)
        --m_uCount;
}

qCContextStack::Entry qCContextStack::GetData(unsigned int a_uIndex) const
{
    return a_uIndex < _GetStoredCount() ? m_aEntries[a_uIndex] : Entry();
}

void qCContextStack::Append(qCTString<char>& a_rsText, unsigned int a_uIndex) const
{
    Entry const oEntry = GetData(a_uIndex);
    if (oEntry.m_pfProducer)
        oEntry.m_pfProducer(a_rsText, oEntry.m_pData);
}

void qCContextStack::AppendAll(qCTString<char>& a_rsText, qCTStr<char> const& a_rsSeparator) const
{
    unsigned int const uCount = _GetStoredCount();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        Entry const& roEntry = m_aEntries[u];
        bool bRepeated = false;
        // Compares pointers, not texts: equal texts at different addresses are both written.
        for (unsigned int v = 0; v < u && !bRepeated; ++v)
            bRepeated = m_aEntries[v].m_pfProducer == roEntry.m_pfProducer && m_aEntries[v].m_pData == roEntry.m_pData;
        if (bRepeated || !roEntry.m_pfProducer)
            continue;
        // A producer returns nothing, so a change in length is the sign that it wrote something.
        unsigned int const uBefore = a_rsText.GetLength();
        roEntry.m_pfProducer(a_rsText, roEntry.m_pData);
        if (a_rsText.GetLength() != uBefore)
            a_rsText._AddStr(a_rsSeparator);
    }
}

void qCContextStack::AppendSz(qCTString<char>& a_rsText, void const* a_pData)
{
    a_rsText._AddStr(qCTStr<char>(static_cast<char const*>(a_pData)));
}

void qCContextStack::AppendStr(qCTString<char>& a_rsText, void const* a_pData)
{
    a_rsText._AddStr(*static_cast<qCTStr<char> const*>(a_pData));
}

qCContextStackScope::qCContextStackScope(qCTStr<char>**, qCContextStack& a_roStack, qCTStr<char> const& a_rsText)
    : m_roStack(a_roStack)
{
    // Passes on the bare pointer and drops the length, so the text must be zero-terminated and
    // outlive the scope.
    m_roStack.Push(&qCContextStack::AppendSz, a_rsText.m_sz);
}

qCContextStackScope::~qCContextStackScope()
{
    // Removes whatever is on top, so scopes on one stack have to end in reverse order of their
    // creation.
    m_roStack.Pop();
}
