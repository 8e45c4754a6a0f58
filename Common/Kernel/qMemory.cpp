// Process-wide state of the allocator: the byte totals, the basic memory
// manager and the fatal path of a request the heap cannot satisfy.
#include "Common/Kernel/qMemory.h"

#include "Common/Kernel/qAssertion.h"

std::atomic<uint64_t> g_sTotalAlloc{0};
std::atomic<uint64_t> g_sTotalDealloc{0};

qCBasicMemoryManager g_oBasicMemMgr;

qIMemoryManager& qIMemoryManager::GetBasic()
{
    return g_oBasicMemMgr;
}

// Handing back a null or short block would corrupt the caller's memory later.
void qCRealignAllocator::_OutOfMemory(char const* a_szWhere, unsigned long a_uLine)
{
    qAssertion::_Fatal(a_szWhere, "out of memory", a_uLine);
}
