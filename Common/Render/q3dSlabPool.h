// Where scene-graph nodes and 3D objects live: blocks of one size class
// (16-byte steps up to 512 bytes) are cut one after another out of 64 KB
// slabs, so nodes and objects made one after another lie together with no
// allocator header between them; the scene graph's walk over every node and
// object each frame is paid in bytes streamed. A slab serves one size class at
// a time; a freed block is reused by its slab, and a slab whose blocks are all
// free is cut again from its start, by any class, so a level built after
// another one is laid out in the order it is made. A size class takes blocks
// from the slab of its latest freed block, else from the slab it cut from
// last, else from the lowest slab with room. Slabs go back only when the pool
// is destroyed. Every call locks.
#pragma once

#include <cstddef>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qMutex.h"

class qC3dSlabPool
{
public:
    static constexpr size_t c_sStep = 16;           // size-class step, and the blocks' alignment
    static constexpr size_t c_sLargest = 512;       // larger blocks come from qCBasicAllocator
    static constexpr size_t c_sSlabSize = 64 * 1024;

    qC3dSlabPool();
    ~qC3dSlabPool();                                // releases every slab: blocks still out become invalid
    qC3dSlabPool(qC3dSlabPool const&) = delete;
    qC3dSlabPool& operator=(qC3dSlabPool const&) = delete;

    void* Allocate(size_t a_sSize);                 // contents are not cleared
    // A block of this pool goes back to its size class; any other block (a
    // large one, or one made by qCBasicAllocator, as reflection makes
    // objects) to qCBasicAllocator.
    void Deallocate(void* a_pBlock, size_t a_sSize);
    bool Owns(void const* a_pBlock);                // inside one of this pool's slabs
    unsigned int GetSlabCount();

    // The pool nodes and objects use. Never destroyed, so that a node freed
    // while the program exits still finds it.
    static qC3dSlabPool& GrabShared();
    // What nodes' and objects' new and delete call: the shared pool, except
    // under the address sanitizer, where every block comes from
    // qCBasicAllocator on its own so that leaks and late uses stay visible.
    static void* SharedAllocate(size_t a_sSize);
    static void SharedDeallocate(void* a_pBlock, size_t a_sSize);

private:
    struct SSlab
    {
        char* m_pBase = nullptr;
        void* m_pFree = nullptr;       // first freed block; each names the next in its first 8 bytes
        unsigned int m_uCut = 0;       // bytes cut from the start
        unsigned int m_uLive = 0;      // blocks out
        unsigned int m_uBlock = 0;     // block size; 0 while every block is free
    };

    unsigned int _Find(void const* a_pBlock) const;   // the slab holding it, or the slab count
    bool _HasRoom(SSlab const& a_roSlab, unsigned int a_uBlock) const;

    qCMutex m_oLock;
    qCTVector<SSlab> m_vSlabs;         // by address
    static constexpr unsigned int c_uNoSlab = ~0u;
    static constexpr unsigned int c_uClassCount = c_sLargest / c_sStep;
    unsigned int m_auCut[c_uClassCount];    // per class: the slab it cuts from
    unsigned int m_auHole[c_uClassCount];   // per class: the slab of its latest freed block
};
