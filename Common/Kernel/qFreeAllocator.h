// Fixed-size object pools: a process-wide table of at most 32 pools, one per
// object size, each carving blocks of slots out of qCBasicAllocator and keeping
// its free slots in a singly linked chain. Blocks go back to the allocator only
// when the table (or the pool) is terminated. One global non-recursive mutex
// serialises every pool operation; nothing is called out under it but the
// allocator. Users hold a qCFreeAllocatorProxy, which binds to the pool of its
// size on first use.
#pragma once

#include <cstddef>
#include <cstdint>

class qCMutex;

class qCFreeAllocator
{
public:
    static constexpr unsigned int c_uPoolsCount = 32;
    static constexpr size_t c_sBlockAlign = 4;

    // The pool for the size, claiming an unclaimed pool for a new size. A 33rd
    // distinct size stops the program.
    static qCFreeAllocator* GetOrRequest(unsigned int a_uObjectSize);

    void* Allocate();                 // contents are not cleared
    void Deallocate(void* a_pSlot);   // to the pool it came from, once
    void Terminate();                 // releases the blocks and unclaims the pool; not locked

    static void InitializeAll();
    static void TerminateAll();       // every claimed pool emptied and unclaimed
    static bool AllInitialized();

    // Slots per block: max(16, min(256, 1024 / size)).
    static unsigned int GetSlotsPerBlock(unsigned int a_uObjectSize);
    // Every free slot holds an 8-byte link, so slots are never closer than
    // 8 bytes, whatever the object size.
    static unsigned int GetSlotStride(unsigned int a_uObjectSize) { return a_uObjectSize < 8 ? 8 : a_uObjectSize; }
    // Stride x slots + 48: the 16-byte header, up to 28 bytes of gap to the
    // first 32-byte boundary, and the slots.
    static size_t GetBlockSize(unsigned int a_uObjectSize);
    // Slot 0 of a block: the first multiple of 32 at or after block + 16.
    static char* _GetFirstSlot(void* a_pBlock);

    void* m_pFirstBlock = nullptr;    // newest block; blocks chain through their first word
    void* m_pFreeChain = nullptr;     // first free slot; each free slot's first 8 bytes name the next
    unsigned int m_uFreeCount = 0;
    unsigned int m_uTotalCount = 0;   // slots created since the pool was last emptied
    unsigned int m_uBlockCount = 0;
    unsigned int m_uObjectSize = 0;   // 0: unclaimed

private:
    void _CreateBlock();
    void _Empty();
};

extern qCFreeAllocator g_aFreeAllocators[qCFreeAllocator::c_uPoolsCount];
extern qCMutex& g_oFreeAllocatorsProtect;

void _qInitTermAllFreeAlloctors(bool a_bInit);

// A copy of a bound proxy uses the same pool. The destructor does nothing:
// slots still allocated stay valid.
class qCFreeAllocatorProxy
{
public:
    explicit qCFreeAllocatorProxy(uint64_t a_uObjectSize) : m_pPool(nullptr), m_uObjectSize(a_uObjectSize) {}
    explicit qCFreeAllocatorProxy(qCFreeAllocator& a_roPool)
        : m_pPool(&a_roPool), m_uObjectSize(a_roPool.m_uObjectSize)
    {
    }

    void* Allocate();
    void Deallocate(void* a_pSlot);
    void Clear() { m_pPool = nullptr; }  // the next Allocate looks the pool up again

    qCFreeAllocator* m_pPool;
    uint64_t m_uObjectSize;
};
