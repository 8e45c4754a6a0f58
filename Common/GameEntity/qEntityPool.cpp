// The entity pools: a fixed table of sizes, each with its blocks, its free
// chain and the untouched rest of its newest block.
#include "Common/GameEntity/qEntityPool.h"

#include "Common/Kernel/qMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free slots stay poisoned, so a component used after its entity freed it is
// still reported by the address-sanitizer build.
#define qENTITY_POOL_POISON(p, s) ASAN_POISON_MEMORY_REGION(p, s)
#define qENTITY_POOL_UNPOISON(p, s) ASAN_UNPOISON_MEMORY_REGION(p, s)
#else
#define qENTITY_POOL_POISON(p, s) ((void)(p), (void)(s))
#define qENTITY_POOL_UNPOISON(p, s) ((void)(p), (void)(s))
#endif

namespace qEntityPoolLocal
{
constexpr size_t c_sAlign = 64;                             // a block's first slot starts a cache line

// A block: the link to the previous block, then the slots from c_sAlign on.
struct qSPool
{
    size_t m_sStride = 0;                                   // 0: unclaimed
    void* m_pFreeChain = nullptr;                           // each free slot's first word names the next
    void* m_pNewestBlock = nullptr;
    char* m_pNextUnused = nullptr;                          // in the newest block
    char* m_pEndUnused = nullptr;
    unsigned int m_uLive = 0;
    unsigned int m_uBlocks = 0;
    size_t m_sBlockSize = 0;
};

qSPool g_aPools[qCEntityPool::c_uMaxPools];
unsigned int g_uPoolCount = 0;

qSPool* FindPool(size_t a_sStride)
{
    for (unsigned int u = 0; u < g_uPoolCount; ++u)
        if (g_aPools[u].m_sStride == a_sStride)
            return &g_aPools[u];
    return nullptr;
}

qSPool* FindOrClaimPool(size_t a_sStride)
{
    if (qSPool* const p = FindPool(a_sStride))
        return p;
    if (g_uPoolCount == qCEntityPool::c_uMaxPools)
        return nullptr;
    qSPool& ro = g_aPools[g_uPoolCount++];
    ro.m_sStride = a_sStride;
    size_t sSlots = qCEntityPool::c_sBlockBytes / a_sStride;
    if (sSlots < 8)
        sSlots = 8;
    ro.m_sBlockSize = c_sAlign + sSlots * a_sStride;
    return &ro;
}

void AddBlock(qSPool& a_ro)
{
    char* const pBlock = static_cast<char*>(qCBasicAllocator::Allocate(a_ro.m_sBlockSize, c_sAlign));
    *reinterpret_cast<void**>(pBlock) = a_ro.m_pNewestBlock;
    a_ro.m_pNewestBlock = pBlock;
    a_ro.m_pNextUnused = pBlock + c_sAlign;
    a_ro.m_pEndUnused = pBlock + a_ro.m_sBlockSize;
    ++a_ro.m_uBlocks;
    qENTITY_POOL_POISON(a_ro.m_pNextUnused, a_ro.m_pEndUnused - a_ro.m_pNextUnused);
}

// The last object went: every block goes back, the size stays claimed.
void ReleaseBlocks(qSPool& a_ro)
{
    void* p = a_ro.m_pNewestBlock;
    while (p)
    {
        qENTITY_POOL_UNPOISON(p, a_ro.m_sBlockSize);
        void* const pPrevious = *static_cast<void**>(p);
        qCBasicAllocator::Deallocate(p, a_ro.m_sBlockSize, c_sAlign);
        p = pPrevious;
    }
    a_ro.m_pNewestBlock = nullptr;
    a_ro.m_pFreeChain = nullptr;
    a_ro.m_pNextUnused = a_ro.m_pEndUnused = nullptr;
    a_ro.m_uBlocks = 0;
}
} // namespace qEntityPoolLocal

void* qCEntityPool::Allocate(size_t a_sSize)
{
    using namespace qEntityPoolLocal;
    qSPool* const pPool = FindOrClaimPool(GetStride(a_sSize));
    if (!pPool)
        return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    qSPool& ro = *pPool;
    void* pSlot;
    if (ro.m_pFreeChain)
    {
        pSlot = ro.m_pFreeChain;
        qENTITY_POOL_UNPOISON(pSlot, ro.m_sStride);
        ro.m_pFreeChain = *static_cast<void**>(pSlot);
    }
    else
    {
        if (ro.m_pNextUnused == ro.m_pEndUnused)
            AddBlock(ro);
        pSlot = ro.m_pNextUnused;
        ro.m_pNextUnused += ro.m_sStride;
        qENTITY_POOL_UNPOISON(pSlot, ro.m_sStride);
    }
    ++ro.m_uLive;
    return pSlot;
}

void qCEntityPool::Deallocate(void* a_p, size_t a_sSize)
{
    using namespace qEntityPoolLocal;
    if (!a_p)
        return;
    qSPool* const pPool = FindPool(GetStride(a_sSize));
    if (!pPool)
    {
        qCBasicAllocator::Deallocate(a_p, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return;
    }
    qSPool& ro = *pPool;
    *static_cast<void**>(a_p) = ro.m_pFreeChain;
    ro.m_pFreeChain = a_p;
    qENTITY_POOL_POISON(a_p, ro.m_sStride);
    if (--ro.m_uLive == 0)
        ReleaseBlocks(ro);
}

unsigned int qCEntityPool::GetLiveCount(size_t a_sSize)
{
    qEntityPoolLocal::qSPool const* const p = qEntityPoolLocal::FindPool(GetStride(a_sSize));
    return p ? p->m_uLive : 0;
}

unsigned int qCEntityPool::GetBlockCount(size_t a_sSize)
{
    qEntityPoolLocal::qSPool const* const p = qEntityPoolLocal::FindPool(GetStride(a_sSize));
    return p ? p->m_uBlocks : 0;
}
