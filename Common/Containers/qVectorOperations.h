// qCTVector's element operations: insertion at a position, removal by
// position, identity or value, duplicates, and add-if-missing. Included by
// qVector.h; not meant to be included on its own.
#pragma once

#include "Common/Containers/qVector.h"

// Makes room for a_uCount elements at a_uIndex: the length grows first (the
// block may move), then the tail moves up with one overlapping byte move. The
// slots of the gap hold stale bytes, over which the caller constructs.
template <class T, class Allocator, unsigned long Alignment>
T* qCTVector<T, Allocator, Alignment>::_OpenGap(unsigned int a_uIndex, unsigned int a_uCount)
{
    // A zero count leaves the block alone: a vector without one gets null back at index 0 and
    // keeps capacity 0.
    if (a_uCount == 0)
        return m_ptData + a_uIndex;
    // Saved because _Grow raises m_uLength, while the tail is measured from the old length.
    unsigned int const uOld = m_uLength;
    _Grow(uOld + a_uCount);
    // Computed after _Grow, since an address taken earlier would point into the old block if the
    // block moves.
    T* const p = m_ptData + a_uIndex;
    // With 3 elements, index 1 and count 2, two elements go from slot 1 to slot 3. An index equal
    // to the old length has no tail; a larger one would make the unsigned difference wrap, so
    // a_uIndex must not exceed the length.
    if (a_uIndex != uOld)
        std::memmove(static_cast<void*>(p + a_uCount), static_cast<void const*>(p), _Bytes(uOld - a_uIndex));
    return p;
}

template <class T, class Allocator, unsigned long Alignment>
T* qCTVector<T, Allocator, Alignment>::Insert(unsigned int a_uIndex)
{
    return InsertN(a_uIndex, 1);
}

template <class T, class Allocator, unsigned long Alignment>
T* qCTVector<T, Allocator, Alignment>::InsertN(unsigned int a_uIndex, unsigned int a_uCount)
{
    T* const p = _OpenGap(a_uIndex, a_uCount);
    if (a_uCount)
        qSTTypeSpecifierUtil<T>::Construct(p, a_uCount);
    return p;
}

// a_rtValue is read once the gap is open, when the tail has shifted and the block may have moved,
// so it must not refer to an element of this vector.
template <class T, class Allocator, unsigned long Alignment>
T* qCTVector<T, Allocator, Alignment>::InsertCopyN(unsigned int a_uIndex, T const& a_rtValue, unsigned int a_uCount)
{
    T* const p = _OpenGap(a_uIndex, a_uCount);
    for (unsigned int u = 0; u < a_uCount; ++u)
        ::new (static_cast<void*>(p + u)) T(a_rtValue);
    return p;
}

template <class T, class Allocator, unsigned long Alignment>
T* qCTVector<T, Allocator, Alignment>::InsertCopyRange(unsigned int a_uIndex, T const* a_ptSource,
                                                        unsigned int a_uCount)
{
    T* const p = _OpenGap(a_uIndex, a_uCount);
    // Constructs rather than assigns, because the slots hold no live objects. The source has to
    // lie outside this vector, as for InsertCopyN.
    _CopyConstruct(p, a_ptSource, a_uCount);
    return p;
}

template <class T, class Allocator, unsigned long Alignment>
template <class... ArgumentsThenCount>
    requires qTArgumentsThenCount<ArgumentsThenCount...>
T* qCTVector<T, Allocator, Alignment>::InsertParamN(unsigned int a_uIndex, ArgumentsThenCount&&... a_ArgumentsThenCount)
{
    // For InsertParamN(1, 7, 1u) the pack has two items, so this is 1: the number of constructor
    // arguments and also the tuple index of the count.
    constexpr size_t c_sArguments = sizeof...(ArgumentsThenCount) - 1;
    auto const oAll = std::forward_as_tuple(a_ArgumentsThenCount...);   // references to the caller's lvalues
    unsigned int const uCount = std::get<c_sArguments>(oAll);
    T* const p = _OpenGap(a_uIndex, uCount);
    // The index sequence stops before the count: (6, 60, 2u) gives indices 0 and 1, and T(6, 60)
    // is built twice. The arguments are passed as lvalues, so building one element does not move
    // from what the next one needs.
    [&]<size_t... I>(std::index_sequence<I...>) {
        for (unsigned int u = 0; u < uCount; ++u)
            ::new (static_cast<void*>(p + u)) T(std::get<I>(oAll)...);
    }(std::make_index_sequence<c_sArguments>{});
    return p;
}

template <class T, class Allocator, unsigned long Alignment>
template <class Source>
T* qCTVector<T, Allocator, Alignment>::InsertParamRange(unsigned int a_uIndex, Source const* a_pSource,
                                                         unsigned int a_uCount)
{
    T* const p = _OpenGap(a_uIndex, a_uCount);
    for (unsigned int u = 0; u < a_uCount; ++u)
        ::new (static_cast<void*>(p + u)) T(a_pSource[u]);
    return p;
}

// a_uIndex must be below the length; on an empty vector uOld - 1 would wrap.
template <class T, class Allocator, unsigned long Alignment>
void qCTVector<T, Allocator, Alignment>::Remove(unsigned int a_uIndex)
{
    unsigned int const uOld = m_uLength;
    T* const p = m_ptData + a_uIndex;
    qSTTypeSpecifierUtil<T>::Destruct(p, 1);
    if (a_uIndex < uOld - 1)
        std::memmove(static_cast<void*>(p), static_cast<void const*>(p + 1), _Bytes(uOld - 1 - a_uIndex));
    // The last slot now holds a byte copy of an element that lives one slot lower, so it is given
    // up without a destructor call.
    _Shrink(uOld - 1);
}

template <class T, class Allocator, unsigned long Alignment>
void qCTVector<T, Allocator, Alignment>::RemoveInstance(T const& a_rtElement)
{
    // The index is the pointer distance from the block's start, so the reference must be to an
    // element in this block; an equal object elsewhere will not do.
    Remove(static_cast<unsigned int>(&a_rtElement - m_ptData));
}

template <class T, class Allocator, unsigned long Alignment>
template <class U>
    requires qTEqualityComparable<U>
bool qCTVector<T, Allocator, Alignment>::FindAndRemove(T const& a_rtValue)
{
    // Left unset: the overload writes it on a match, and it is dropped here.
    unsigned int uIndex;
    return FindAndRemove(a_rtValue, uIndex);
}

template <class T, class Allocator, unsigned long Alignment>
template <class U>
    requires qTEqualityComparable<U>
bool qCTVector<T, Allocator, Alignment>::FindAndRemove(T const& a_rtValue, unsigned int& a_ruIndex)
{
    for (unsigned int u = 0; u < m_uLength; ++u)
    {
        if (m_ptData[u] == a_rtValue)
        {
            Remove(u);
            // Written on a match only; after a miss the caller's variable keeps its value.
            a_ruIndex = u;
            return true;
        }
    }
    return false;
}

template <class T, class Allocator, unsigned long Alignment>
template <class U>
    requires qTEqualityComparable<U>
unsigned int qCTVector<T, Allocator, Alignment>::FindAndRemove(qCTBuffer<T const> const& a_atValues)
{
    unsigned int uRemoved = 0;
    for (unsigned int v = 0; v < a_atValues.GetLength(); ++v)
    {
        // Each listed value removes at most one element, the last equal one. On v x v w the list
        // v, q, v, w takes slot 2, nothing, slot 0 and then w, which returns 3 and leaves x.
        for (unsigned int k = m_uLength; k-- > 0;)
        {
            if (m_ptData[k] == a_atValues[v])
            {
                Remove(k);
                ++uRemoved;
                break;
            }
        }
    }
    return uRemoved;
}

// Both loops run downwards, so Remove(i) shifts only elements already compared with j and none is
// skipped. The first of each group stays: 1 2 1 3 2 becomes 1 2 3.
template <class T, class Allocator, unsigned long Alignment>
template <auto Equal>
void qCTVector<T, Allocator, Alignment>::RemoveDuplicatesT()
{
    // Removals only touch indices above j, so element j is still there.
    for (unsigned int j = m_uLength; j-- > 0;)
        for (unsigned int i = m_uLength; i-- > j + 1;)
            if (Equal(m_ptData[j], m_ptData[i]))
                Remove(i);
}

template <class T, class Allocator, unsigned long Alignment>
template <class U>
    requires qTEqualityComparable<U>
T& qCTVector<T, Allocator, Alignment>::AddCopyIfNotFound(T const& a_rtValue)
{
    for (unsigned int u = 0; u < m_uLength; ++u)
        if (m_ptData[u] == a_rtValue)
            return m_ptData[u];
    // A value that equals none of the elements may still be one of them (NaN).
    return AddParam(a_rtValue);
}

template <class T, class Allocator, unsigned long Alignment>
template <class Argument>
T& qCTVector<T, Allocator, Alignment>::AddParamIfNotFound(Argument const& a_Argument)
{
    for (unsigned int u = 0; u < m_uLength; ++u)
        if (m_ptData[u] == a_Argument)
            return m_ptData[u];
    // A T is built only here, after a miss; the search compares the elements with the argument
    // itself.
    return AddParam(a_Argument);
}
