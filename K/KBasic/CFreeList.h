// Fixed-size slot allocator: blocks of slots chained newest first, free slots
// chained through their first 8 bytes. Slots are spaced at their size rounded
// up to 8, so every slot can hold the link and stays pointer-aligned. Blocks
// stay until Purge; nothing is constructed in a slot. Allocate and Free take
// the list's own lock (block growth included): records load on the loading
// thread while the main thread gives their nodes back, so no user takes one
// of its own. AllocateBlock, Purge and FreeAll belong to start-up and
// shut-down and take none.
#pragma once

#include <atomic>
#include <cstdint>

class CFreeList
{
public:
    constexpr CFreeList() = default;
    constexpr CFreeList(uint32_t a_u32SlotSize, uint32_t a_u32SlotsPerBlock)
        : m_u32SlotSize(a_u32SlotSize), m_u32SlotsPerBlock(a_u32SlotsPerBlock)
    {
    }
    CFreeList(CFreeList const&) = delete;
    CFreeList& operator=(CFreeList const&) = delete;
    ~CFreeList() { Purge(); }

    bool AllocateBlock();    // a new block whose slots become the free chain, in address order
    void Purge();            // frees every block
    void FreeAll();          // every slot of every block free again, block by block in address order
    void* Allocate();        // a slot from the free head, null when no block can be had
    void Free(void* a_pSlot);
    uint32_t GetSlotStride() const { return (m_u32SlotSize + 7u) & ~7u; }

    void* m_pBlocks = nullptr;     // newest block; each begins with the previous one's address
    void* m_pFreeHead = nullptr;
    uint32_t m_u32SlotSize = 0;
    uint32_t m_u32SlotsPerBlock = 0;

private:
    // A spin lock: the critical sections are a few pointer moves, and a
    // block's malloc when the chain runs dry.
    void Lock();
    void Unlock() { m_Lock.clear(std::memory_order_release); }
    std::atomic_flag m_Lock;
};

// The eight shared lists, slot sizes 4, 8, 12, 16, 20, 24, 32 and 40 bytes.
inline constexpr int c_iKFreeListCount = 8;
extern CFreeList g_aKFreeLists[c_iKFreeListCount];

void InitializeFreeLists();
void DestroyFreeLists();
