// Free lists. A block is [previous block][slot 0][slot 1]...; the header is a
// pointer, so slots start pointer-aligned.
#include "K/KBasic/CFreeList.h"

#include <cstdlib>
#include <cstring>

// Serves fixed-size slots from malloc'd blocks. Allocate pops the head of the free chain and calls
// AllocateBlock when the chain is empty; Free pushes a slot back on the head, so the last one
// freed is the next one handed out. The shared lists have size 0 until InitializeFreeLists runs,
// and until then Allocate returns null.
CFreeList g_aKFreeLists[c_iKFreeListCount];

namespace
{
// Each pair is slot size and slots per block.
constexpr uint32_t c_aui32Sizes[c_iKFreeListCount][2] = {
    {4, 2047}, {8, 2047}, {12, 1024}, {16, 1024}, {20, 512}, {24, 512}, {32, 512}, {40, 128},
};

void* NextOf(void* a_pSlot)
{
    void* pNext;
    std::memcpy(&pNext, a_pSlot, sizeof pNext);
    return pNext;
}

void SetNext(void* a_pSlot, void* a_pNext)
{
    std::memcpy(a_pSlot, &a_pNext, sizeof a_pNext);
}

unsigned char* FirstSlot(void* a_pBlock)
{
    return static_cast<unsigned char*>(a_pBlock) + sizeof(void*);
}
}  // namespace

void InitializeFreeLists()
{
    for (int i = 0; i < c_iKFreeListCount; ++i)
    {
        // Must come before the sizes change: FreeAll steps through blocks with the current stride
        // and count, so no block cut with other sizes may remain.
        g_aKFreeLists[i].Purge();
        g_aKFreeLists[i].m_u32SlotSize = c_aui32Sizes[i][0];
        g_aKFreeLists[i].m_u32SlotsPerBlock = c_aui32Sizes[i][1];
    }
}

void DestroyFreeLists()
{
    for (CFreeList& list : g_aKFreeLists)
    {
        list.Purge();
    }
}

bool CFreeList::AllocateBlock()
{
    if (m_u32SlotsPerBlock == 0 || m_u32SlotSize == 0)
    {
        return false;
    }
    size_t uSize = sizeof(void*) + static_cast<size_t>(GetSlotStride()) * m_u32SlotsPerBlock;
    void* pBlock = std::malloc(uSize);
    if (!pBlock)
    {
        return false;
    }
    SetNext(pBlock, m_pBlocks);
    m_pBlocks = pBlock;
    // Chain from the last slot back so the head is the lowest address, and
    // the block's slots end on the old free chain.
    unsigned char* pFirst = FirstSlot(pBlock);
    void* pNext = m_pFreeHead;
    for (uint32_t i = m_u32SlotsPerBlock; i-- > 0;)
    {
        void* pSlot = pFirst + static_cast<size_t>(i) * GetSlotStride();
        SetNext(pSlot, pNext);
        pNext = pSlot;
    }
    m_pFreeHead = pNext;
    return true;
}

void CFreeList::Purge()
{
    while (m_pBlocks)
    {
        // The link lies inside the block, so it is read before the block is freed.
        void* pPrevious = NextOf(m_pBlocks);
        std::free(m_pBlocks);
        m_pBlocks = pPrevious;
    }
    m_pFreeHead = nullptr;
}

void CFreeList::FreeAll()
{
    // Starts from null and not from the old head, since the walk links in each slot, free or held;
    // slots still in use are taken back too.
    void* pNext = nullptr;
    for (void* pBlock = m_pBlocks; pBlock; pBlock = NextOf(pBlock))
    {
        unsigned char* pFirst = FirstSlot(pBlock);
        for (uint32_t i = m_u32SlotsPerBlock; i-- > 0;)
        {
            void* pSlot = pFirst + static_cast<size_t>(i) * GetSlotStride();
            SetNext(pSlot, pNext);
            pNext = pSlot;
        }
    }
    m_pFreeHead = pNext;
}

void CFreeList::Lock()
{
    while (m_Lock.test_and_set(std::memory_order_acquire))
    {
        // Waits by reading only; test_and_set writes each time and would keep pulling the cache
        // line from the holder.
        while (m_Lock.test(std::memory_order_relaxed))
        {
        }
    }
}

void* CFreeList::Allocate()
{
    Lock();
    if (!m_pFreeHead && !AllocateBlock())
    {
        Unlock();
        return nullptr;
    }
    void* pSlot = m_pFreeHead;
    // Read before the slot goes out, as the caller's data overwrites the link.
    m_pFreeHead = NextOf(pSlot);
    Unlock();
    return pSlot;
}

void CFreeList::Free(void* a_pSlot)
{
    if (a_pSlot)
    {
        Lock();
        SetNext(a_pSlot, m_pFreeHead);
        m_pFreeHead = a_pSlot;
        Unlock();
    }
}
