// Per-kind allocation statistics (at most 127 entries, "<default>" first) and
// the names of the allocator kinds. Counting takes no lock and may lose
// counts under concurrent use; sizes and counts are clamped at zero.
// Broken registrations and indexes are fatal errors.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Kernel/qStr.h"

#include <cstdint>

namespace qEAllocator
{
enum Type
{
    eAllocator = 0,
    eBasic = 1,
    eStack = 2,
};
qCTStr<char> const& GetName(unsigned int a_uType);     // "Allocator", "Basic", "Stack"; a type above 2 is fatal
} // namespace qEAllocator

class qCBasicMemoryStatValue
{
public:
    void Alloc(uint64_t a_sSize);
    void Realloc(uint64_t a_sOldSize, uint64_t a_sNewSize);
    void Dealloc(uint64_t a_sSize);
    void FetchRecents(unsigned int a_uDivisor);         // recent = period count / divisor, period reset

    unsigned int m_uId = 0;
    unsigned int m_uLiveCount = 0;
    unsigned int m_uAllocs = 0;                         // in the current period
    unsigned int m_uReallocs = 0;
    unsigned int m_uDeallocs = 0;
    unsigned int m_uRecentAllocs = 0;                   // per-period rates of the last FetchRecents
    unsigned int m_uRecentReallocs = 0;
    unsigned int m_uRecentDeallocs = 0;
    uint64_t m_sCurSize = 0;
    uint64_t m_sAllocSizeMax = 0;                       // a budget, never enforced
    qCTStr<char> m_sName;                               // constant text
};

class qCBasicMemoryStats
{
public:
    static constexpr unsigned int c_uMaxValues = 128;
    static constexpr unsigned int c_uInvalidIndex = 0xFFFFFFFFu;

    qCBasicMemoryStats();                               // registers id 0 as "<default>"
    ~qCBasicMemoryStats();

    // The entry index, or c_uInvalidIndex while the table is not initialised.
    unsigned int RegisterId(unsigned int a_uId, qCTStr<char> const& a_rsName, uint64_t a_sAllocSizeMax);
    unsigned int _RegisterId(unsigned int a_uId, qCTStr<char> const& a_rsName, uint64_t a_sAllocSizeMax);
    void SetAllocSizeMax(unsigned int a_uIndex, uint64_t a_sAllocSizeMax);     // an unknown index is ignored
    qCTBuffer<qCBasicMemoryStatValue const> GetValues() const;

    // On the current entry (g_uBasicMemoryStatsTlsIndex).
    void Alloc(uint64_t a_sSize);
    void Realloc(uint64_t a_sOldSize, uint64_t a_sNewSize);
    void Dealloc(uint64_t a_sSize);
    void Alloc(unsigned int a_uIndex, uint64_t a_sSize);
    void Realloc(unsigned int a_uIndex, uint64_t a_sOldSize, uint64_t a_sNewSize);
    void Dealloc(unsigned int a_uIndex, uint64_t a_sSize);

    void FetchRecents(unsigned int a_uDivisor);         // a divisor of 0 is fatal
    void SetIndexAllocValues(unsigned int a_uIndex, uint64_t a_sSize, unsigned int a_uLiveCount);
    unsigned int _FindIndex(unsigned int a_uId) const;  // or c_uInvalidIndex

    unsigned int m_uCount = 0;
    qCBasicMemoryStatValue m_aoValues[c_uMaxValues];

private:
    qCBasicMemoryStatValue* _Entry(unsigned int a_uIndex);  // null while not initialised; a bad index is fatal
};

// Selects the current entry for the length of a scope.
class qCBasicMemoryStatsTlsGuard
{
public:
    explicit qCBasicMemoryStatsTlsGuard(unsigned int a_uIndex);
    ~qCBasicMemoryStatsTlsGuard();
    qCBasicMemoryStatsTlsGuard(qCBasicMemoryStatsTlsGuard const&) = delete;
    qCBasicMemoryStatsTlsGuard& operator=(qCBasicMemoryStatsTlsGuard const&) = delete;

    unsigned int m_uSavedIndex;
    unsigned int m_uIndex;
};

extern qCBasicMemoryStats g_oBasicMemoryStats;
extern bool g_bBasicAllocStatsInitialized;              // set by the table's constructor, cleared by its destructor
extern unsigned int g_uBasicMemoryStatsTlsIndex;        // one process-wide value, not per thread
