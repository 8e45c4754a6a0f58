// The game report's entries, counts and listener; the level and check labels.
#include "Common/Engine/qGameReport.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

#include <new>

qCTStr<char> qSGameReportLevel::GetLabel(unsigned int a_uLevel)
{
    static char const* const s_aszLabels[c_uCount] = {"Info", "Warn", "Error"};
    // The answer 3 that GetHighestEntryLevel gives for an empty report may be passed straight in;
    // it yields an empty label.
    return a_uLevel < c_uCount ? qCTStr<char>(s_aszLabels[a_uLevel]) : qCTStr<char>();
}

qCTStr<char> qSGameReportLevel::GetIcon(unsigned int a_uLevel)
{
    static qCTStr<char> const s_asIcons[c_uCount] = {qIcons::Info, qIcons::Warning, qIcons::Error};
    return a_uLevel < c_uCount ? s_asIcons[a_uLevel] : qCTStr<char>();
}

qSLogLevel::EType qSGameReportLevel::GetLogLevel(EType a_eLevel)
{
    static qSLogLevel::EType const s_aeLevels[c_uCount] = {qSLogLevel::Info, qSLogLevel::Warn, qSLogLevel::Error};
    // Unlike the label and the icon, which come back empty, a level out of range is logged as
    // Error.
    return s_aeLevels[a_eLevel < c_uCount ? a_eLevel : Error];
}

bool qSGameReportLevel::Serialize(qISerializer& a_roSerializer, EType& a_reLevel, char const* a_szName)
{
    // Starts as the current level, so that a save through the same call has the value to write.
    unsigned int uLevel = a_reLevel;
    if (!a_roSerializer.Serialize(uLevel, a_szName))
        return false;
    a_reLevel = static_cast<EType>(uLevel);
    return true;
}

qCTStr<char> qSGameCheck::GetLabel(EType a_eCheck)
{
    static char const* const s_aszLabels[] = {"Pre-start", "Post-start", "Save game"};
    // The bound relies on SaveGame staying the last enumerator, and on the labels keeping the
    // order of the enum.
    return a_eCheck <= SaveGame ? qCTStr<char>(s_aszLabels[a_eCheck]) : qCTStr<char>();
}

template <>
void _qSTStringFormatDecl<qSGameCheck::EType>::Format(qSGameCheck::EType const& a_reCheck, qCTString<char>& a_rsOut,
                                                      qITypeFormatParam&)
{
    a_rsOut._AddStr(qSGameCheck::GetLabel(a_reCheck));
}

template <>
void _qSTStringFormatDecl<qSGameCheck::EType>::Format(qSGameCheck::EType const& a_reCheck,
                                                      qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    a_rsOut._AddStr(qSGameCheck::GetLabel(a_reCheck));
}

// Stops at the first filter that refuses. Since the list is itself a filter, lists can be nested.
bool qCGameReportFilters::FilterIncludesEntry(qCGameReportEntry const& a_roEntry) const
{
    for (unsigned int i = 0; i < m_vFilters.GetLength(); ++i)
        if (!m_vFilters[i]->FilterIncludesEntry(a_roEntry))
            return false;
    return true;
}

qCGameReportEntry& qCGameReport::AddEntry(qSGameReportLevel::EType a_eLevel, qCTStr<char> const& a_rsMessage,
                                          uint64_t a_u64Value, qIGameAtom const* a_pAtom)
{
    // The level indexes the counts: nothing outside them is written.
    qSGameReportLevel::EType const eLevel = a_eLevel < qSGameReportLevel::c_uCount ? a_eLevel : qSGameReportLevel::Error;
    // Block and constructor are separate steps here, so an entry must go through _DestroyEntry,
    // which passes the same size and alignment back, and not through delete.
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCGameReportEntry), alignof(qCGameReportEntry));
    qCGameReportEntry* const pEntry = new (pBlock) qCGameReportEntry;
    // The entry keeps the clamped level, because RemoveEntry and ComputeEntriesCount index their
    // counts with it: a level of 7 is stored and counted as 2.
    pEntry->m_eLevel = eLevel;
    pEntry->m_sMessage = a_rsMessage;
    pEntry->m_u64Value = a_u64Value;
    pEntry->m_pAtom = a_pAtom;
    pEntry->m_pReport = this;
    m_vEntries.AddParam(pEntry);
    ++m_auCounts[eLevel];
    // Told last, so the listener finds the entry filled in, listed and counted.
    if (m_pListener)
        m_pListener->OnEntryAdded(*pEntry);
    return *pEntry;
}

namespace
{
void _DestroyEntry(qCGameReportEntry* a_pEntry)
{
    a_pEntry->~qCGameReportEntry();
    qCBasicAllocator::Deallocate(a_pEntry, sizeof(qCGameReportEntry), alignof(qCGameReportEntry));
}
} // namespace

void qCGameReport::RemoveEntry(qCGameReportEntry& a_roEntry)
{
    if (m_pListener)
        m_pListener->OnEntryRemoved(a_roEntry);
    if (!m_vEntries.FindAndRemove(&a_roEntry))
        return;
    // The level is read before the entry is destroyed; after the next call the caller's reference
    // is dangling.
    --m_auCounts[a_roEntry.m_eLevel];
    _DestroyEntry(&a_roEntry);
}

// The destructor runs this too, so a listener must outlive the report or be unset with
// SetListener(nullptr) first. It is told even when there are no entries.
void qCGameReport::Clear()
{
    if (m_pListener)
        m_pListener->OnReportCleared(*this);
    for (unsigned int i = 0; i < m_vEntries.GetLength(); ++i)
        _DestroyEntry(m_vEntries[i]);
    m_vEntries.Clear();
    for (unsigned int& ruCount : m_auCounts)
        ruCount = 0;
}

// With counts {4, 0, 1}, asking for level 1 answers true because of the one Error. A level of 3 or
// more answers false.
bool qCGameReport::HasEntries(unsigned int a_uLevel) const
{
    for (unsigned int uLevel = a_uLevel; uLevel < qSGameReportLevel::c_uCount; ++uLevel)
        if (m_auCounts[uLevel])
            return true;
    return false;
}

unsigned int qCGameReport::GetHighestEntryLevel() const
{
    // Testing before decrementing visits 2, 1, 0 and lets the unsigned index stop at zero. Counts
    // {5, 2, 0} answer 1.
    for (unsigned int uLevel = qSGameReportLevel::c_uCount; uLevel-- > 0;)
        if (m_auCounts[uLevel])
            return uLevel;
    return qSGameReportLevel::c_uCount;
}

unsigned int qCGameReport::ComputeEntriesCount(unsigned int (&a_auCounts)[qSGameReportLevel::c_uCount],
                                               qIGameReportFilter const* a_pFilter) const
{
    // The caller's array needs no initial values.
    for (unsigned int& ruCount : a_auCounts)
        ruCount = 0;
    // Counted afresh from the entries, since m_auCounts knows nothing of filters. One Info and two
    // Errors, with a filter refusing Errors, give {1, 0, 0} and the answer 0.
    for (unsigned int i = 0; i < m_vEntries.GetLength(); ++i)
        if (!a_pFilter || a_pFilter->FilterIncludesEntry(*m_vEntries[i]))
            ++a_auCounts[m_vEntries[i]->m_eLevel];
    for (unsigned int uLevel = qSGameReportLevel::c_uCount; uLevel-- > 0;)
        if (a_auCounts[uLevel])
            return uLevel;
    return qSGameReportLevel::c_uCount;
}
