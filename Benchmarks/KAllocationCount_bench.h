// Included by one source of a benchmark program: every allocation of the
// program is counted, through operator new and through the scene library's
// memory functions (g_oCountingLwMemory), so a frame can show it makes none.
// The replaced operators pair malloc with free, which the compiler cannot see.
// Every form of new and delete is replaced, the array and no-throw ones too:
// under the address sanitizer, whose run-time library brings its own forms,
// a form left out would be counted by no one or freed by the wrong side.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "SceneLib/src/plcore/LwMemory.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline std::atomic<long> g_lCountedAllocations{0};

void* operator new(size_t a_uSize)
{
    ++g_lCountedAllocations;
    if (void* p = std::malloc(a_uSize ? a_uSize : 1))
    {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t a_uSize)
{
    return operator new(a_uSize);
}
void* operator new(size_t a_uSize, std::nothrow_t const&) noexcept
{
    ++g_lCountedAllocations;
    return std::malloc(a_uSize ? a_uSize : 1);
}
void* operator new[](size_t a_uSize, std::nothrow_t const&) noexcept
{
    ++g_lCountedAllocations;
    return std::malloc(a_uSize ? a_uSize : 1);
}
void operator delete[](void* a_p) noexcept
{
    std::free(a_p);
}
void operator delete[](void* a_p, size_t) noexcept
{
    std::free(a_p);
}
void operator delete(void* a_p, std::nothrow_t const&) noexcept
{
    std::free(a_p);
}
void operator delete[](void* a_p, std::nothrow_t const&) noexcept
{
    std::free(a_p);
}
void operator delete(void* a_p) noexcept
{
    std::free(a_p);
}
void operator delete(void* a_p, size_t) noexcept
{
    std::free(a_p);
}

inline void* CountingLwMalloc(size_t a_uSize, LwUInt32)
{
    ++g_lCountedAllocations;
    return std::malloc(a_uSize ? a_uSize : 1);
}
inline void CountingLwFree(void* a_p)
{
    std::free(a_p);
}
inline void* CountingLwRealloc(void* a_p, size_t a_uSize, LwUInt32)
{
    ++g_lCountedAllocations;
    return std::realloc(a_p, a_uSize ? a_uSize : 1);
}
inline void* CountingLwCalloc(size_t a_uCount, size_t a_uSize, LwUInt32)
{
    ++g_lCountedAllocations;
    return std::calloc(a_uCount ? a_uCount : 1, a_uSize ? a_uSize : 1);
}
inline LwMemoryFunctions const g_oCountingLwMemory = {CountingLwMalloc, CountingLwFree, CountingLwRealloc,
                                                      CountingLwCalloc};
