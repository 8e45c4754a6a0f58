// How a container starts and ends runs of elements of one type: plain types
// are zero-filled with one qMemZero, the others constructed one by one.
// A type plugs in by specialising qSTIsPlainType (a record whose declared
// constructor sets nothing) or qSTTypeSpecifierUtil (a faster run constructor).
#pragma once

#include "Common/Kernel/qMemory.h"

#include <functional>
#include <list>
#include <map>
#include <new>
#include <string>
#include <type_traits>

// Plain: a new element is all-zero bytes and its own constructor, if declared,
// is not run. By default every type whose default construction and
// destruction do nothing (numbers, pointers, enumerations, plain records).
template <class T>
struct qSTIsPlainType
{
    static constexpr bool c_bValue = std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
};

// Containers that relocate their elements as raw bytes (realloc, memmove)
// need element types that hold no pointer into themselves. The standard types
// that do (a short-text buffer, an embedded list or tree head, a small-callable
// buffer) are refused at compile time; the engine's strings and containers
// are the ones to store.
template <class T>
struct qSTIsBytewiseRelocatable
{
    static constexpr bool c_bValue = true;
};
template <class C, class Tr, class A>
struct qSTIsBytewiseRelocatable<std::basic_string<C, Tr, A> >
{
    static constexpr bool c_bValue = false;
};
template <class T, class A>
struct qSTIsBytewiseRelocatable<std::list<T, A> >
{
    static constexpr bool c_bValue = false;
};
template <class K, class V, class C, class A>
struct qSTIsBytewiseRelocatable<std::map<K, V, C, A> >
{
    static constexpr bool c_bValue = false;
};
template <class S>
struct qSTIsBytewiseRelocatable<std::function<S> >
{
    static constexpr bool c_bValue = false;
};

template <class T>
struct qSTTypeSpecifierUtil
{
    // Value-initialises a_uCount elements in place, from a_ptFirst upward.
    static void Construct(T* a_ptFirst, unsigned int a_uCount)
    {
        if constexpr (qSTIsPlainType<T>::c_bValue)
            qMemZero(static_cast<void*>(a_ptFirst), size_t(a_uCount) * sizeof(T));
        else
            for (unsigned int u = 0; u < a_uCount; ++u)
                ::new (static_cast<void*>(a_ptFirst + u)) T();
    }

    // Runs the destructor of a_uCount elements in place, from a_ptFirst upward; frees nothing.
    static void Destruct(T* a_ptFirst, unsigned int a_uCount)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (unsigned int u = 0; u < a_uCount; ++u)
                a_ptFirst[u].~T();
        else
        {
            (void)a_ptFirst;
            (void)a_uCount;
        }
    }
};
