// The pool table, its mutex and init/term function, block carving and the
// free chains. Links are copied byte-wise: slots of sizes that are not a
// multiple of 8 leave them unaligned.
#include "Common/Kernel/qFreeAllocator.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qBaseUtils.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qMutex.h"

#include <cstring>
#include <new>

qCFreeAllocator g_aFreeAllocators[qCFreeAllocator::c_uPoolsCount];
namespace
{
alignas(qCMutex) unsigned char s_acFreeAllocatorsProtect[sizeof(qCMutex)];
}
// Never destroyed: static objects of other files (libraries, caches) free
// through the pools from their destructors, which may run after this file's.
qCMutex& g_oFreeAllocatorsProtect = *new (s_acFreeAllocatorsProtect) qCMutex;
static bool g_bFreeAllocatorsAllInitialized = false;

namespace
{
void* _ReadLink(void const* a_pAt)
{
    void* p;
    std::memcpy(&p, a_pAt, sizeof(p));
    return p;
}

void _WriteLink(void* a_pAt, void* a_pLink)
{
    std::memcpy(a_pAt, &a_pLink, sizeof(a_pLink));
}

class qCPoolsLock
{
public:
    qCPoolsLock() { g_oFreeAllocatorsProtect.Lock(); }
    ~qCPoolsLock() { g_oFreeAllocatorsProtect.Unlock(); }
    qCPoolsLock(qCPoolsLock const&) = delete;
    qCPoolsLock& operator=(qCPoolsLock const&) = delete;
};
} // namespace

unsigned int qCFreeAllocator::GetSlotsPerBlock(unsigned int a_uObjectSize)
{
    unsigned int const n = 1024 / a_uObjectSize;
    return n > 256 ? 256 : (n < 16 ? 16 : n);
}

size_t qCFreeAllocator::GetBlockSize(unsigned int a_uObjectSize)
{
    return size_t(GetSlotStride(a_uObjectSize)) * GetSlotsPerBlock(a_uObjectSize) + 48;
}

char* qCFreeAllocator::_GetFirstSlot(void* a_pBlock)
{
    uintptr_t const u = reinterpret_cast<uintptr_t>(a_pBlock) + 16;
    return static_cast<char*>(a_pBlock) + ((u + 31) & ~uintptr_t(31)) - reinterpret_cast<uintptr_t>(a_pBlock);
}

qCFreeAllocator* qCFreeAllocator::GetOrRequest(unsigned int a_uObjectSize)
{
    {
        qCPoolsLock oLock;
        for (qCFreeAllocator& ro : g_aFreeAllocators)
        {
            if (ro.m_uObjectSize == 0)
                ro.m_uObjectSize = a_uObjectSize;
            if (ro.m_uObjectSize == a_uObjectSize)
                return &ro;
        }
    }
    // Released first: the fatal path runs the exit handlers.
    __qGetNullRef();
}

void qCFreeAllocator::_CreateBlock()
{
    unsigned int const n = GetSlotsPerBlock(m_uObjectSize);
    unsigned int const uStride = GetSlotStride(m_uObjectSize);
    void* const pBlock = qCBasicAllocator::Allocate(GetBlockSize(m_uObjectSize), c_sBlockAlign);
    char* const pFirstSlot = _GetFirstSlot(pBlock);
    _WriteLink(pBlock, m_pFirstBlock);
    _WriteLink(static_cast<char*>(pBlock) + sizeof(void*), pFirstSlot);
    m_pFirstBlock = pBlock;

    // Slot n - 1 becomes the head: a fresh block gives out its highest slot first.
    void* pPrevious = m_pFreeChain;
    for (unsigned int k = 0; k < n; ++k)
    {
        char* const pSlot = pFirstSlot + size_t(k) * uStride;
        _WriteLink(pSlot, pPrevious);
        pPrevious = pSlot;
    }
    m_pFreeChain = pPrevious;
    m_uFreeCount += n;
    m_uTotalCount += n;
    ++m_uBlockCount;
}

void* qCFreeAllocator::Allocate()
{
    qCPoolsLock oLock;
    if (m_uObjectSize == 0)
        qAssertion::_Fatal("qCFreeAllocator::Allocate", "m_uObjectSize", __LINE__);
    if (m_uFreeCount == 0)
        _CreateBlock();
    void* const pSlot = m_pFreeChain;
    m_pFreeChain = _ReadLink(pSlot);
    --m_uFreeCount;
    return pSlot;
}

void qCFreeAllocator::Deallocate(void* a_pSlot)
{
    qCPoolsLock oLock;
    // An emptied pool has released the slot's block with everything in it.
    if (m_uObjectSize == 0)
        return;
    _WriteLink(a_pSlot, m_pFreeChain);
    m_pFreeChain = a_pSlot;
    ++m_uFreeCount;
}

void qCFreeAllocator::_Empty()
{
    size_t const sBlockSize = GetBlockSize(m_uObjectSize);
    for (void* pBlock = m_pFirstBlock; pBlock;)
    {
        void* const pNext = _ReadLink(pBlock);
        qCBasicAllocator::Deallocate(pBlock, sBlockSize, c_sBlockAlign);
        pBlock = pNext;
    }
    m_pFirstBlock = nullptr;
    m_pFreeChain = nullptr;
    m_uFreeCount = 0;
    m_uTotalCount = 0;
    m_uBlockCount = 0;
    m_uObjectSize = 0;
}

void qCFreeAllocator::Terminate()
{
    if (m_uObjectSize != 0)
        _Empty();
}

void qCFreeAllocator::InitializeAll()
{
    qCPoolsLock oLock;
    g_bFreeAllocatorsAllInitialized = true;
}

void qCFreeAllocator::TerminateAll()
{
    qCPoolsLock oLock;
    for (qCFreeAllocator& ro : g_aFreeAllocators)
        if (ro.m_uObjectSize != 0)
            ro._Empty();
    g_bFreeAllocatorsAllInitialized = false;
}

bool qCFreeAllocator::AllInitialized()
{
    return g_bFreeAllocatorsAllInitialized;
}

void _qInitTermAllFreeAlloctors(bool a_bInit)
{
    if (a_bInit)
        qCFreeAllocator::InitializeAll();
    else
        qCFreeAllocator::TerminateAll();
}
static qCGlobalFunction _qInitTermAllFreeAlloctors_GlobFunc(&_qInitTermAllFreeAlloctors,
                                                           qSGlobalFunctionPriority::Memory);

void* qCFreeAllocatorProxy::Allocate()
{
    // A pool emptied since binding may serve another size by now.
    if (!m_pPool || m_pPool->m_uObjectSize != m_uObjectSize)
        m_pPool = qCFreeAllocator::GetOrRequest(static_cast<unsigned int>(m_uObjectSize));
    return m_pPool->Allocate();
}

void qCFreeAllocatorProxy::Deallocate(void* a_pSlot)
{
    // A proxy that never allocated can only hold a slot of the pool of its size.
    if (!m_pPool)
        m_pPool = qCFreeAllocator::GetOrRequest(static_cast<unsigned int>(m_uObjectSize));
    m_pPool->Deallocate(a_pSlot);
}
