// The process-wide statistics table and the allocator kind names.
#include "Common/Kernel/qMemoryStats.h"

#include "Common/Kernel/qAssertion.h"

// Counts allocations per registered id in a fixed table. Registration appends an entry and returns
// its index; the counting calls take that index or fall back on the current one, which the scope
// guard swaps and restores. They reach the entry through one lookup that drops the call while the
// shared flag is false and stops the program on a bad index. Each entry keeps running totals, and
// period counts that FetchRecents turns into rates and clears. The flag and the current index are
// process-wide, so every table shares them.
bool g_bBasicAllocStatsInitialized = false;
unsigned int g_uBasicMemoryStatsTlsIndex = 0;
// Static initialisers elsewhere may run before this constructor; the flag, false from the start,
// turns their counting into a no-op until the table exists.
qCBasicMemoryStats g_oBasicMemoryStats;

qCTStr<char> const& qEAllocator::GetName(unsigned int a_uType)
{
    // Built on the first call, so the names are ready even during static initialisation, and the
    // returned reference stays valid between calls.
    static qCTStr<char> const s_asNames[3] = {"Allocator"_qs, "Basic"_qs, "Stack"_qs};
    if (a_uType >= 3)
        qAssertion::_Fatal("qEAllocator::GetName", "a_uType", __LINE__);
    return s_asNames[a_uType];
}

void qCBasicMemoryStatValue::Alloc(uint64_t a_sSize)
{
    ++m_uLiveCount;
    ++m_uAllocs;
    m_sCurSize += a_sSize;
}

void qCBasicMemoryStatValue::Realloc(uint64_t a_sOldSize, uint64_t a_sNewSize)
{
    ++m_uReallocs;
    // The new size is added before the old one is taken off, so the clamp acts only when the final
    // total would be negative: 50 + 80 - 100 gives 30, where subtracting first would clamp to 0
    // and end at 80.
    uint64_t const sGrown = m_sCurSize + a_sNewSize;
    m_sCurSize = sGrown >= a_sOldSize ? sGrown - a_sOldSize : 0;
}

void qCBasicMemoryStatValue::Dealloc(uint64_t a_sSize)
{
    ++m_uDeallocs;
    // Without this test and the clamp below, a release that was never counted as an allocation
    // would wrap the unsigned values to huge numbers.
    if (m_uLiveCount)
        --m_uLiveCount;
    m_sCurSize = m_sCurSize >= a_sSize ? m_sCurSize - a_sSize : 0;
}

void qCBasicMemoryStatValue::FetchRecents(unsigned int a_uDivisor)
{
    if (a_uDivisor == 0)
        qAssertion::_Fatal("qCBasicMemoryStatValue::FetchRecents", "a_uDivisor", __LINE__);
    // Integer division drops the remainder, and the reset below discards it: 10 allocations over a
    // divisor of 4 give 2. The live count and current size are no period values and stay.
    m_uRecentAllocs = m_uAllocs / a_uDivisor;
    m_uRecentReallocs = m_uReallocs / a_uDivisor;
    m_uRecentDeallocs = m_uDeallocs / a_uDivisor;
    m_uAllocs = 0;
    m_uReallocs = 0;
    m_uDeallocs = 0;
}

qCBasicMemoryStats::qCBasicMemoryStats()
{
    g_bBasicAllocStatsInitialized = true;
    // This takes index 0, the initial current index, so counts made outside a guard land here.
    _RegisterId(0, "<default>"_qs, ~uint64_t(0));
}

qCBasicMemoryStats::~qCBasicMemoryStats()
{
    // Destroying any table stops counting on all of them, as the flag is shared.
    g_bBasicAllocStatsInitialized = false;
}

unsigned int qCBasicMemoryStats::RegisterId(unsigned int a_uId, qCTStr<char> const& a_rsName, uint64_t a_sAllocSizeMax)
{
    // An index obtained this way must not be counted on later: once the flag is set, _Entry treats
    // it as fatal.
    if (!g_bBasicAllocStatsInitialized)
        return c_uInvalidIndex;
    return _RegisterId(a_uId, a_rsName, a_sAllocSizeMax);
}

unsigned int qCBasicMemoryStats::_RegisterId(unsigned int a_uId, qCTStr<char> const& a_rsName, uint64_t a_sAllocSizeMax)
{
    if (_FindIndex(a_uId) != c_uInvalidIndex)
        qAssertion::_Fatal("qCBasicMemoryStats::_RegisterId", "id already registered", __LINE__);
    // The entry keeps the view: only constant text outlives the caller.
    if (!a_rsName.IsConst())
        qAssertion::_Fatal("qCBasicMemoryStats::_RegisterId", "name is not constant text", __LINE__);
    // One slot always stays free: with 127 entries, 127 + 1 reaches 128 and the next registration
    // is refused.
    if (m_uCount + 1 >= c_uMaxValues)
        qAssertion::_Fatal("qCBasicMemoryStats::_RegisterId", "table full", __LINE__);
    qCBasicMemoryStatValue& rValue = m_aoValues[m_uCount];
    rValue.m_uId = a_uId;
    rValue.m_sAllocSizeMax = a_sAllocSizeMax;
    rValue.m_sName = a_rsName;
    return m_uCount++;
}

void qCBasicMemoryStats::SetAllocSizeMax(unsigned int a_uIndex, uint64_t a_sAllocSizeMax)
{
    if (g_bBasicAllocStatsInitialized && a_uIndex < m_uCount)
        m_aoValues[a_uIndex].m_sAllocSizeMax = a_sAllocSizeMax;
}

qCTBuffer<qCBasicMemoryStatValue const> qCBasicMemoryStats::GetValues() const
{
    return qCTBuffer<qCBasicMemoryStatValue const>(m_aoValues, m_uCount);
}

qCBasicMemoryStatValue* qCBasicMemoryStats::_Entry(unsigned int a_uIndex)
{
    // Tested before the index, so even a bad index is ignored quietly while the flag is false.
    if (!g_bBasicAllocStatsInitialized)
        return nullptr;
    if (a_uIndex >= m_uCount)
        qAssertion::_Fatal("qCBasicMemoryStats", "a_uIndex", __LINE__);
    return &m_aoValues[a_uIndex];
}

void qCBasicMemoryStats::Alloc(uint64_t a_sSize)
{
    Alloc(g_uBasicMemoryStatsTlsIndex, a_sSize);
}

void qCBasicMemoryStats::Realloc(uint64_t a_sOldSize, uint64_t a_sNewSize)
{
    Realloc(g_uBasicMemoryStatsTlsIndex, a_sOldSize, a_sNewSize);
}

void qCBasicMemoryStats::Dealloc(uint64_t a_sSize)
{
    Dealloc(g_uBasicMemoryStatsTlsIndex, a_sSize);
}

void qCBasicMemoryStats::Alloc(unsigned int a_uIndex, uint64_t a_sSize)
{
    if (qCBasicMemoryStatValue* const pValue = _Entry(a_uIndex))
        pValue->Alloc(a_sSize);
}

void qCBasicMemoryStats::Realloc(unsigned int a_uIndex, uint64_t a_sOldSize, uint64_t a_sNewSize)
{
    if (qCBasicMemoryStatValue* const pValue = _Entry(a_uIndex))
        pValue->Realloc(a_sOldSize, a_sNewSize);
}

void qCBasicMemoryStats::Dealloc(unsigned int a_uIndex, uint64_t a_sSize)
{
    if (qCBasicMemoryStatValue* const pValue = _Entry(a_uIndex))
        pValue->Dealloc(a_sSize);
}

void qCBasicMemoryStats::FetchRecents(unsigned int a_uDivisor)
{
    if (!g_bBasicAllocStatsInitialized)
        return;
    if (a_uDivisor == 0)
        qAssertion::_Fatal("qCBasicMemoryStats::FetchRecents", "a_uDivisor", __LINE__);
    for (unsigned int u = 0; u < m_uCount; ++u)
        m_aoValues[u].FetchRecents(a_uDivisor);
}

// Overwrites the totals outright and leaves the period counts alone, so the rates don't show the
// change.
void qCBasicMemoryStats::SetIndexAllocValues(unsigned int a_uIndex, uint64_t a_sSize, unsigned int a_uLiveCount)
{
    if (qCBasicMemoryStatValue* const pValue = _Entry(a_uIndex))
    {
        pValue->m_sCurSize = a_sSize;
        pValue->m_uLiveCount = a_uLiveCount;
    }
}

unsigned int qCBasicMemoryStats::_FindIndex(unsigned int a_uId) const
{
    for (unsigned int u = 0; u < m_uCount; ++u)
        if (m_aoValues[u].m_uId == a_uId)
            return u;
    return c_uInvalidIndex;
}

// Saving the previous index lets guards nest, provided they end in reverse order. The index is not
// checked here; a bad one is fatal at the first count. Counts from other threads follow the switch
// as well.
qCBasicMemoryStatsTlsGuard::qCBasicMemoryStatsTlsGuard(unsigned int a_uIndex)
    : m_uSavedIndex(g_uBasicMemoryStatsTlsIndex), m_uIndex(a_uIndex)
{
    g_uBasicMemoryStatsTlsIndex = a_uIndex;
}

qCBasicMemoryStatsTlsGuard::~qCBasicMemoryStatsTlsGuard()
{
    g_uBasicMemoryStatsTlsIndex = m_uSavedIndex;
}
