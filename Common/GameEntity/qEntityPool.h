// The pools entities and their components are allocated from, one per object
// size (rounded up to 16 bytes): the objects a phase step walks then lie side
// by side in creation order, instead of between every other block of the
// entity, so the step reads memory in order. Blocks come from
// qCBasicAllocator; a pool keeps them while any of its objects lives and
// gives them all back when its last object goes. Main thread only, as
// entities are. A size seen after the table is full goes to the allocator
// directly, and stays so: a size's choice never changes.
#pragma once

#include <cstddef>
#include <new>

class qCEntityPool
{
public:
    static constexpr unsigned int c_uMaxPools = 256;
    static constexpr size_t c_sBlockBytes = 64 * 1024;     // slots per block: this / stride, at least 8

    static void* Allocate(size_t a_sSize);                  // never null; the contents are not cleared
    static void Deallocate(void* a_p, size_t a_sSize);      // a_sSize as given to Allocate

    // The pool of a size, for tests: objects alive and blocks held; 0 for a size never pooled.
    static unsigned int GetLiveCount(size_t a_sSize);
    static unsigned int GetBlockCount(size_t a_sSize);
    static size_t GetStride(size_t a_sSize) { return (a_sSize + 15) & ~size_t(15); }
};

// A base whose objects, and those of every class derived from it, come from
// the pools. Over-aligned classes keep the global aligned path.
class qCEntityPooled
{
public:
    static void* operator new(size_t a_sSize) { return qCEntityPool::Allocate(a_sSize); }
    static void operator delete(void* a_p, size_t a_sSize) { qCEntityPool::Deallocate(a_p, a_sSize); }
    static void* operator new(size_t a_sSize, std::align_val_t a_eAlign) { return ::operator new(a_sSize, a_eAlign); }
    static void operator delete(void* a_p, size_t a_sSize, std::align_val_t a_eAlign)
    {
        ::operator delete(a_p, a_sSize, a_eAlign);
    }
};
