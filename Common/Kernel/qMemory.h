// Every allocation of the general engine: the stateless aligned allocator
// with its 16-byte block header and byte totals, the scoped block, the
// allocator interface for code handed an allocator object, and raw-memory helpers.
// Callers pass back the size and alignment they asked for and never pass null.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Bytes ever allocated and released through qCBasicAllocator. Updated with a
// relaxed load and store, not a locked add: concurrent updates may lose
// counts, which nothing relies on, but no update is a data race.
extern std::atomic<uint64_t> g_sTotalAlloc;
extern std::atomic<uint64_t> g_sTotalDealloc;

// Over-allocates from the C heap and aligns the block inside the raw
// allocation. Layout: [base ... | size u64 | base address | block ...], the
// header being the 16 bytes just in front of the block. The alignment is a
// power of two, at least 1.
class qCRealignAllocator
{
public:
    static void* Allocate(size_t a_sSize, size_t a_sAlign)
    {
        size_t const sRaw = _RawSize(a_sSize, a_sAlign);
        void* const pBase = std::malloc(sRaw);
        if (!pBase)
            _OutOfMemory("qCBasicAllocator::Allocate", __LINE__);
        void* const pBlock = _PlaceBlock(pBase, a_sAlign);
        _WriteHeader(pBlock, a_sSize, pBase);
        _Add(g_sTotalAlloc, a_sSize);
        return pBlock;
    }

    // Keeps the first min(old, new) bytes; the old block is invalid afterwards.
    static void* Reallocate(void* a_pBlock, size_t a_sNewSize, size_t a_sAlign)
    {
        uint64_t const sOldSize = _ReadSize(a_pBlock);
        void* const pOldBase = _ReadBase(a_pBlock);
        size_t const sOldOffset = static_cast<size_t>(static_cast<char*>(a_pBlock) - static_cast<char*>(pOldBase));
        size_t const sRaw = _RawSize(a_sNewSize, a_sAlign);
        void* const pBase = std::realloc(pOldBase, sRaw);
        if (!pBase)
            _OutOfMemory("qCBasicAllocator::Reallocate", __LINE__);
        void* const pBlock = _PlaceBlock(pBase, a_sAlign);
        size_t const sOffset = static_cast<size_t>(static_cast<char*>(pBlock) - static_cast<char*>(pBase));
        // Above an alignment of 16 the new base may sit differently against the
        // alignment: the heap copied the contents at the old offset.
        if (sOffset != sOldOffset)
            std::memmove(pBlock, static_cast<char*>(pBase) + sOldOffset, sOldSize < a_sNewSize ? sOldSize : a_sNewSize);
        _WriteHeader(pBlock, a_sNewSize, pBase);
        _Add(g_sTotalDealloc, sOldSize);
        _Add(g_sTotalAlloc, a_sNewSize);
        return pBlock;
    }
    static void* Reallocate(void* a_pBlock, size_t, size_t a_sNewSize, size_t a_sAlign)
    {
        return Reallocate(a_pBlock, a_sNewSize, a_sAlign);
    }

    // The recorded size is what counts; the size and alignment given are not used.
    static void Deallocate(void* a_pBlock)
    {
        _Add(g_sTotalDealloc, _ReadSize(a_pBlock));
        std::free(_ReadBase(a_pBlock));
    }
    static void Deallocate(void* a_pBlock, size_t) { Deallocate(a_pBlock); }
    static void Deallocate(void* a_pBlock, size_t, size_t) { Deallocate(a_pBlock); }

    static uint64_t _ReadSize(void const* a_pBlock)
    {
        uint64_t sSize;
        std::memcpy(&sSize, static_cast<char const*>(a_pBlock) - 16, sizeof(sSize));
        return sSize;
    }
    static void* _ReadBase(void const* a_pBlock)
    {
        void* pBase;
        std::memcpy(&pBase, static_cast<char const*>(a_pBlock) - 8, sizeof(pBase));
        return pBase;
    }

private:
    static size_t _RawSize(size_t a_sSize, size_t a_sAlign)
    {
        size_t sRaw;
        if (__builtin_add_overflow(a_sSize, a_sAlign, &sRaw) || __builtin_add_overflow(sRaw, size_t(15), &sRaw))
            _OutOfMemory("qCBasicAllocator: size + alignment overflows", __LINE__);
        return sRaw;
    }
    // (base + alignment + 15) rounded down to the alignment: at least 16 bytes
    // after base for the header, and inside the raw allocation.
    static void* _PlaceBlock(void* a_pBase, size_t a_sAlign)
    {
        uintptr_t const uBase = reinterpret_cast<uintptr_t>(a_pBase);
        return reinterpret_cast<void*>((uBase + a_sAlign + 15) & (uintptr_t(0) - a_sAlign));
    }
    static void _WriteHeader(void* a_pBlock, uint64_t a_sSize, void* a_pBase)
    {
        std::memcpy(static_cast<char*>(a_pBlock) - 16, &a_sSize, sizeof(a_sSize));
        std::memcpy(static_cast<char*>(a_pBlock) - 8, &a_pBase, sizeof(a_pBase));
    }
    static void _Add(std::atomic<uint64_t>& a_rsTotal, uint64_t a_sBytes)
    {
        a_rsTotal.store(a_rsTotal.load(std::memory_order_relaxed) + a_sBytes, std::memory_order_relaxed);
    }
    [[noreturn]] static void _OutOfMemory(char const* a_szWhere, unsigned long a_uLine);
};

// The engine's allocator; every call goes to qCRealignAllocator unchanged.
class qCBasicAllocator
{
public:
    static void* Allocate(size_t a_sSize, size_t a_sAlign) { return qCRealignAllocator::Allocate(a_sSize, a_sAlign); }
    static void* Reallocate(void* a_pBlock, size_t a_sOldSize, size_t a_sNewSize, size_t a_sAlign)
    {
        return qCRealignAllocator::Reallocate(a_pBlock, a_sOldSize, a_sNewSize, a_sAlign);
    }
    static void* Reallocate(void* a_pBlock, size_t a_sNewSize, size_t a_sAlign)
    {
        return qCRealignAllocator::Reallocate(a_pBlock, a_sNewSize, a_sAlign);
    }
    static void Deallocate(void* a_pBlock) { qCRealignAllocator::Deallocate(a_pBlock); }
    static void Deallocate(void* a_pBlock, size_t a_sSize) { qCRealignAllocator::Deallocate(a_pBlock, a_sSize); }
    static void Deallocate(void* a_pBlock, size_t a_sSize, size_t a_sAlign)
    {
        qCRealignAllocator::Deallocate(a_pBlock, a_sSize, a_sAlign);
    }

    // A block for the length of a scope.
    class qCGuard
    {
    public:
        qCGuard(size_t a_sSize, size_t a_sAlign)
            : m_pBlock(Allocate(a_sSize, a_sAlign)), m_sSize(a_sSize), m_sAlign(a_sAlign)
        {
        }
        ~qCGuard() { Deallocate(m_pBlock, m_sSize, m_sAlign); }
        qCGuard(qCGuard const&) = delete;
        qCGuard& operator=(qCGuard const&) = delete;

        void* m_pBlock;
        uint64_t m_sSize;
        uint64_t m_sAlign;
    };
};

// Allocator interface for code that is handed an allocator object.
class qIMemoryManager
{
public:
    virtual ~qIMemoryManager() = default;
    virtual void* Allocate(size_t a_sSize, size_t a_sAlign) = 0;
    virtual void* Reallocate(void* a_pBlock, size_t a_sOldSize, size_t a_sNewSize, size_t a_sAlign) = 0;
    virtual void Deallocate(void* a_pBlock) = 0;
    virtual void Deallocate(void* a_pBlock, size_t a_sSize) = 0;
    virtual void Deallocate(void* a_pBlock, size_t a_sSize, size_t a_sAlign) = 0;

    static qIMemoryManager& GetBasic();     // the process-wide g_oBasicMemMgr
};

class qCBasicMemoryManager : public qIMemoryManager
{
public:
    void* Allocate(size_t a_sSize, size_t a_sAlign) override { return qCBasicAllocator::Allocate(a_sSize, a_sAlign); }
    void* Reallocate(void* a_pBlock, size_t a_sOldSize, size_t a_sNewSize, size_t a_sAlign) override
    {
        return qCBasicAllocator::Reallocate(a_pBlock, a_sOldSize, a_sNewSize, a_sAlign);
    }
    void Deallocate(void* a_pBlock) override { qCBasicAllocator::Deallocate(a_pBlock); }
    void Deallocate(void* a_pBlock, size_t a_sSize) override { qCBasicAllocator::Deallocate(a_pBlock, a_sSize); }
    void Deallocate(void* a_pBlock, size_t a_sSize, size_t a_sAlign) override
    {
        qCBasicAllocator::Deallocate(a_pBlock, a_sSize, a_sAlign);
    }
};

extern qCBasicMemoryManager g_oBasicMemMgr;

class qCRefCountObject;

// Whoever owns counted objects (the resource libraries derive from this) hears
// when an object's last reference goes; it decides what happens to the object.
class qIRefCountOwner
{
public:
    virtual void ObjectRefCountReachedZero(qCRefCountObject& a_rObject) = 0;   // first virtual operation

protected:
    ~qIRefCountOwner() = default;       // owners are never destroyed through this interface
};

// The counted part of a shared object; the counted pointer changes the count
// and reads the owning library (null when no library owns the object).
class qCRefCountObject
{
public:
    qCRefCountObject() = default;
    ~qCRefCountObject() = default;

    int m_iRefCount = 0;
    qIRefCountOwner* m_pLibrary = nullptr;
};

// Fills a_sSize bytes with zero; a size of 0 touches nothing (not even a null pointer).
inline void qMemZero(void* a_pBlock, size_t a_sSize)
{
    if (a_sSize)
        std::memset(a_pBlock, 0, a_sSize);
}

// The C heap, without header or counting.
inline void* _qCrtMalloc(size_t a_sSize)
{
    return std::malloc(a_sSize);
}
inline void _qCrtFree(void* a_pBlock)
{
    std::free(a_pBlock);
}

namespace qMemory
{
inline void Check()
{
}
} // namespace qMemory
