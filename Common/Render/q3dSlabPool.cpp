/*
 * Serves small blocks from slabs that each hold one block size at a time, and passes other sizes
 * on to qCBasicAllocator. The slab list is kept sorted by address, so _Find can tell from a bare
 * pointer which slab a block belongs to, if any. m_auCut and m_auHole are only hints: Allocate
 * checks them against the slab before use, so they may go stale. _Find and _HasRoom do not lock;
 * their callers hold m_oLock.
 */
#include "Common/Render/q3dSlabPool.h"

#include <cstdint>
#include <new>

#include "Common/Kernel/qMemory.h"

qC3dSlabPool::qC3dSlabPool()
{
    // c_uNoSlab is larger than any index, so the range checks in Allocate reject it without a case
    // of its own.
    for (unsigned int c = 0; c < c_uClassCount; ++c)
        m_auCut[c] = m_auHole[c] = c_uNoSlab;
}

qC3dSlabPool::~qC3dSlabPool()
{
    for (unsigned int i = 0; i < m_vSlabs.GetLength(); ++i)
        qCBasicAllocator::Deallocate(m_vSlabs[i].m_pBase, c_sSlabSize, 64);
}

qC3dSlabPool& qC3dSlabPool::GrabShared()
{
    alignas(qC3dSlabPool) static unsigned char s_aStorage[sizeof(qC3dSlabPool)];
    // Built in raw storage and reached through a pointer, so no destructor is registered for
    // program exit. The static pointer is set once, even when threads race to the first call.
    static qC3dSlabPool* const s_pPool = new (s_aStorage) qC3dSlabPool();
    return *s_pPool;
}

void* qC3dSlabPool::SharedAllocate(size_t a_sSize)
{
#if defined(__SANITIZE_ADDRESS__)
    return qCBasicAllocator::Allocate(a_sSize, c_sStep);
#else
    return GrabShared().Allocate(a_sSize);
#endif
}

void qC3dSlabPool::SharedDeallocate(void* a_pBlock, size_t a_sSize)
{
#if defined(__SANITIZE_ADDRESS__)
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, c_sStep);
#else
    GrabShared().Deallocate(a_pBlock, a_sSize);
#endif
}

void* qC3dSlabPool::Allocate(size_t a_sSize)
{
    if (a_sSize == 0 || a_sSize > c_sLargest)
        return qCBasicAllocator::Allocate(a_sSize, c_sStep);
    // Rounds up to the step: 17 becomes (17 + 15) & ~15 = 32, which is class 1, and 512 is class
    // 31, the last.
    unsigned int const uBlock = static_cast<unsigned int>((a_sSize + c_sStep - 1) & ~(c_sStep - 1));
    unsigned int const uClass = uBlock / c_sStep - 1;
    m_oLock.Lock();
    unsigned int uSlab = m_auHole[uClass];
    // The hinted slab may have emptied since and been taken by another class, so its block size is
    // checked along with its free list.
    if (uSlab >= m_vSlabs.GetLength() || m_vSlabs[uSlab].m_uBlock != uBlock || !m_vSlabs[uSlab].m_pFree)
    {
        m_auHole[uClass] = c_uNoSlab;
        uSlab = m_auCut[uClass];
    }
    if (uSlab >= m_vSlabs.GetLength() || !_HasRoom(m_vSlabs[uSlab], uBlock))
    {
        uSlab = 0;
        while (uSlab < m_vSlabs.GetLength() && !_HasRoom(m_vSlabs[uSlab], uBlock))
            ++uSlab;
        if (uSlab == m_vSlabs.GetLength())
        {
            // Slabs start on a cache line; a tail too short for a block stays unused.
            char* const pBase = static_cast<char*>(qCBasicAllocator::Allocate(c_sSlabSize, 64));
            uSlab = 0;
            while (uSlab < m_vSlabs.GetLength() && uintptr_t(m_vSlabs[uSlab].m_pBase) < uintptr_t(pBase))
                ++uSlab;
            m_vSlabs.Insert(uSlab)->m_pBase = pBase;
            // Indices at or after the new slab moved up by one.
            for (unsigned int* pu : {m_auCut, m_auHole})
                for (unsigned int c = 0; c < c_uClassCount; ++c)
                    if (pu[c] >= uSlab && pu[c] != c_uNoSlab)
                        ++pu[c];
        }
        m_auCut[uClass] = uSlab;
    }
    // Taken only now, because the insertion above can move the slabs.
    SSlab& roSlab = m_vSlabs[uSlab];
    roSlab.m_uBlock = uBlock;
    void* pBlock = roSlab.m_pFree;
    if (pBlock)
        roSlab.m_pFree = *static_cast<void**>(pBlock);
    else
    {
        pBlock = roSlab.m_pBase + roSlab.m_uCut;
        roSlab.m_uCut += uBlock;
    }
    ++roSlab.m_uLive;
    m_oLock.Unlock();
    return pBlock;
}

void qC3dSlabPool::Deallocate(void* a_pBlock, size_t a_sSize)
{
    // The same size test as in Allocate, so the caller has to pass the size it asked for.
    if (a_sSize == 0 || a_sSize > c_sLargest)
        return qCBasicAllocator::Deallocate(a_pBlock, a_sSize, c_sStep);
    m_oLock.Lock();
    unsigned int const uSlab = _Find(a_pBlock);
    if (uSlab == m_vSlabs.GetLength())
    {
        m_oLock.Unlock();
        return qCBasicAllocator::Deallocate(a_pBlock, a_sSize, c_sStep);
    }
    SSlab& roSlab = m_vSlabs[uSlab];
    // With no block out, the free list is dropped as a whole; keeping it would hand out memory
    // that is also cut anew from the start.
    if (--roSlab.m_uLive == 0)
    {
        roSlab.m_pFree = nullptr;
        roSlab.m_uCut = 0;
        roSlab.m_uBlock = 0;
        // Classes cutting from it or above it look again from the lowest slab.
        for (unsigned int& ru : m_auCut)
            if (ru >= uSlab)
                ru = c_uNoSlab;
    }
    else
    {
        *static_cast<void**>(a_pBlock) = roSlab.m_pFree;
        roSlab.m_pFree = a_pBlock;
        // The hole is filled before anything new is cut.
        m_auHole[roSlab.m_uBlock / c_sStep - 1] = uSlab;
    }
    m_oLock.Unlock();
}

bool qC3dSlabPool::Owns(void const* a_pBlock)
{
    m_oLock.Lock();
    bool const bOwns = _Find(a_pBlock) < m_vSlabs.GetLength();
    m_oLock.Unlock();
    return bOwns;
}

unsigned int qC3dSlabPool::GetSlabCount()
{
    m_oLock.Lock();
    unsigned int const uCount = m_vSlabs.GetLength();
    m_oLock.Unlock();
    return uCount;
}

bool qC3dSlabPool::_HasRoom(SSlab const& a_roSlab, unsigned int a_uBlock) const
{
    if (a_roSlab.m_uBlock == 0)
        return true;
    // A slab of 208-byte blocks is full after 315 of them: 65520 + 208 exceeds 65536.
    return a_roSlab.m_uBlock == a_uBlock && (a_roSlab.m_pFree || a_roSlab.m_uCut + a_uBlock <= c_sSlabSize);
}

unsigned int qC3dSlabPool::_Find(void const* a_pBlock) const
{
    // The last slab starting at or before the block, by halving.
    uintptr_t const p = reinterpret_cast<uintptr_t>(a_pBlock);
    unsigned int uLow = 0, uHigh = m_vSlabs.GetLength();
    while (uLow < uHigh)
    {
        unsigned int const uMid = (uLow + uHigh) / 2;
        if (uintptr_t(m_vSlabs[uMid].m_pBase) <= p)
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    // uLow is now the number of slabs starting at or before the block, so 0 means it lies below
    // them all.
    if (uLow > 0 && p < uintptr_t(m_vSlabs[uLow - 1].m_pBase) + c_sSlabSize)
        return uLow - 1;
    return m_vSlabs.GetLength();
}
