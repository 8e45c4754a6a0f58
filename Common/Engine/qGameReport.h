// The game report: what the game checks of level data found, as entries with
// a severity level, a message and the game atom concerned, counted per level
// and told to one listener (the editor's report display). A check only adds
// entries; it never changes data. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qLog.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"

class qIGameAtom;
class qCGameReport;
class qISerializer;

struct qSGameReportLevel
{
    enum EType : uint32_t
    {
        Info = 0,
        Warn = 1,
        Error = 2,
    };
    static constexpr unsigned int c_uCount = 3;  // also the answer "no level" of the searches

    static qCTStr<char> GetLabel(unsigned int a_uLevel);        // "Info", "Warn", "Error"; empty above
    static qCTStr<char> GetIcon(unsigned int a_uLevel);         // the editor's info, warning, error icons; empty above
    static qSLogLevel::EType GetLogLevel(EType a_eLevel);       // Info, Warn, Error of the log
    // A u32 under the field name; a load changes the level only when the read succeeded.
    static bool Serialize(qISerializer& a_roSerializer, EType& a_reLevel, char const* a_szName);
};

// The moment of a check.
struct qSGameCheck
{
    enum EType : uint32_t
    {
        PreStart = 0,
        PostStart = 1,
        SaveGame = 2,
    };
    static qCTStr<char> GetLabel(EType a_eCheck);               // "Pre-start", "Post-start", "Save game"; empty above
};
template <> struct qSTStringFormat<qSGameCheck::EType> : _qSTStringFormatDecl<qSGameCheck::EType> {};

class qCGameReportEntry
{
public:
    qSGameReportLevel::EType m_eLevel = qSGameReportLevel::Info;
    qCTString<char> m_sMessage;
    uint64_t m_u64Value = 0;                // the reporter's own value
    qIGameAtom const* m_pAtom = nullptr;    // null when no atom is concerned
    qCGameReport* m_pReport = nullptr;
    bool m_bFlag = true;
};

class qIGameReportListener
{
public:
    virtual ~qIGameReportListener() = default;
    virtual void OnEntryAdded(qCGameReportEntry& a_roEntry) = 0;
    virtual void OnEntryRemoved(qCGameReportEntry& a_roEntry) = 0;   // before it goes
    virtual void OnReportCleared(qCGameReport& a_roReport) = 0;      // before the entries go
};

class qIGameReportFilter
{
public:
    virtual ~qIGameReportFilter() = default;
    virtual bool FilterIncludesEntry(qCGameReportEntry const& a_roEntry) const = 0;
};

// Includes an entry when every filter does (an empty list includes all).
class qCGameReportFilters : public qIGameReportFilter
{
public:
    bool FilterIncludesEntry(qCGameReportEntry const& a_roEntry) const override;

    qCTVector<qIGameReportFilter*, qCBasicAllocator, 0> m_vFilters;
};

class qCGameReport
{
public:
    qCGameReport() = default;
    ~qCGameReport() { Clear(); }
    qCGameReport(qCGameReport const&) = delete;
    qCGameReport& operator=(qCGameReport const&) = delete;

    // Appends, counts and tells the listener; a level above Error is counted as Error.
    qCGameReportEntry& AddEntry(qSGameReportLevel::EType a_eLevel, qCTStr<char> const& a_rsMessage,
                                uint64_t a_u64Value, qIGameAtom const* a_pAtom);
    qCGameReportEntry& AddEntry(qSGameReportLevel::EType a_eLevel, qCTStr<char> const& a_rsMessage,
                                uint64_t a_u64Value, void const*)
    {
        return AddEntry(a_eLevel, a_rsMessage, a_u64Value, static_cast<qIGameAtom const*>(nullptr));
    }
    void RemoveEntry(qCGameReportEntry& a_roEntry);   // the listener first; the others keep their order
    void Clear();                                     // the listener first, then every entry goes
    bool HasEntries(unsigned int a_uLevel) const;     // an entry of that level or worse
    unsigned int GetHighestEntryLevel() const;        // 3 when empty
    // Counts per level of the entries the filter includes (all without one);
    // answers the most severe level counted, 3 when none.
    unsigned int ComputeEntriesCount(unsigned int (&a_auCounts)[qSGameReportLevel::c_uCount],
                                     qIGameReportFilter const* a_pFilter) const;

    unsigned int GetEntryCount() const { return m_vEntries.GetLength(); }
    qCGameReportEntry& GetEntry(unsigned int a_uIndex) const { return *m_vEntries[a_uIndex]; }
    void SetListener(qIGameReportListener* a_pListener) { m_pListener = a_pListener; }

    qCTVector<qCGameReportEntry*, qCBasicAllocator, 0> m_vEntries;   // in the order added; owned
    unsigned int m_auCounts[qSGameReportLevel::c_uCount] = {};
    qIGameReportListener* m_pListener = nullptr;
};
