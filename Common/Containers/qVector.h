// qCTVector<T, Allocator, Alignment>: the growable array. A qCTBuffer plus a
// capacity; owns its block and the live elements in it.
// Where it differs from std::vector:
// - growth: max(capacity, 8) doubled until it holds the length; a removal
//   shrinks to max(length, 8) once that is at most half the capacity, and the
//   block is freed when the vector becomes empty (Clear frees too; Empty
//   keeps it);
// - SetLength(n, true) sizes the block to exactly n;
// - elements are relocated as raw bytes (no move constructor, no destructor),
//   so no element may hold a pointer into itself;
// - new plain elements (numbers, pointers, plain records) are zero-filled.
// Nothing is checked: lengths and indices are the caller's to respect.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qTypeSpecifierUtil.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qMemory.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// The searching operations compare with the element type's own ==; they exist
// only for element types that have one, so that every other operation of a
// vector of any type can still be instantiated. They are member templates (U
// is always T) so that instantiating the class never instantiates them.
template <class T, class U = T>
concept qTEqualityComparable = requires(T const& a_rt, U const& a_ru) {
    { a_rt == a_ru } -> std::convertible_to<bool>;
};

// InsertParamN takes the element's arguments first and the count last, as an
// unsigned int: a call that puts the count anywhere else, or gives it as
// another type (InsertParamN(i, 7, 1)), does not compile rather than insert
// seven ones.
template <class... ArgumentsThenCount>
concept qTArgumentsThenCount =
    sizeof...(ArgumentsThenCount) >= 2 &&
    std::is_same_v<std::remove_cvref_t<std::tuple_element_t<sizeof...(ArgumentsThenCount) - 1, std::tuple<ArgumentsThenCount...>>>,
                   unsigned int>;

template <class T, class Allocator = qCBasicAllocator, unsigned long Alignment = 0>
class qCTVector : public qCTBuffer<T>
{
    using tBuffer = qCTBuffer<T>;

public:
    using tBuffer::m_ptData;
    using tBuffer::m_uLength;

    // The alignment passed to every allocator call: Alignment, or T's own when 0.
    static constexpr size_t c_sAlign = Alignment ? Alignment : alignof(T);
    static_assert((c_sAlign & (c_sAlign - 1)) == 0, "the alignment must be a power of two");
    static_assert(qSTIsBytewiseRelocatable<T>::c_bValue,
                  "elements move as raw bytes: a type holding a pointer into itself cannot be stored");

    qCTVector() = default;
    qCTVector(qCTVector const& a_rOther) : tBuffer() { CopyFrom(a_rOther.m_ptData, a_rOther.m_uLength); }
    qCTVector& operator=(qCTVector const& a_rOther)
    {
        CopyFrom(a_rOther.m_ptData, a_rOther.m_uLength);
        return *this;
    }
    ~qCTVector() { Clear(); }

    unsigned int GetCapacity() const { return m_uCapacity; }

    // Destroys every element and frees the block.
    void Clear()
    {
        if (m_uCapacity == 0)
            return;
        qSTTypeSpecifierUtil<T>::Destruct(m_ptData, m_uLength);
        Allocator::Deallocate(m_ptData, _Bytes(m_uCapacity), c_sAlign);
        m_uLength = 0;
        m_ptData = nullptr;
        m_uCapacity = 0;
    }

    // Destroys every element and keeps the block, for a list refilled each step.
    void Empty()
    {
        qSTTypeSpecifierUtil<T>::Destruct(m_ptData, m_uLength);
        m_uLength = 0;
    }

    // Creates or destroys elements to reach a_uLength; a_bExact sizes the block
    // to exactly a_uLength, otherwise the growth and shrink rules apply.
    void SetLength(unsigned int a_uLength, bool a_bExact)
    {
        unsigned int const uOld = m_uLength;
        if (a_bExact)
        {
            m_uLength = a_uLength;
            if (a_uLength > uOld)
            {
                if (m_uCapacity < a_uLength)
                    _Realloc(uOld, a_uLength);
                qSTTypeSpecifierUtil<T>::Construct(m_ptData + uOld, a_uLength - uOld);
            }
            else
            {
                qSTTypeSpecifierUtil<T>::Destruct(m_ptData + a_uLength, uOld - a_uLength);
                if (a_uLength < m_uCapacity)
                    _Realloc(a_uLength, a_uLength);
            }
        }
        else if (a_uLength > uOld)
        {
            _Grow(a_uLength);
            qSTTypeSpecifierUtil<T>::Construct(m_ptData + uOld, a_uLength - uOld);
        }
        else if (a_uLength < uOld)
        {
            qSTTypeSpecifierUtil<T>::Destruct(m_ptData + a_uLength, uOld - a_uLength);
            _Shrink(a_uLength);
        }
    }

    // Makes the vector a copy of a_uCount elements at a_ptSource, reusing live
    // elements by assignment. The source may be the vector's own elements with
    // its own length (every element is then assigned to itself).
    void CopyFrom(T const* a_ptSource, unsigned int a_uCount)
    {
        unsigned int const uOld = m_uLength;
        unsigned int const uCommon = uOld < a_uCount ? uOld : a_uCount;
        if constexpr (std::is_trivially_copy_assignable_v<T>)
        {
            if (uCommon && m_ptData != a_ptSource)
                std::memmove(static_cast<void*>(m_ptData), a_ptSource, _Bytes(uCommon));
        }
        else
        {
            for (unsigned int u = 0; u < uCommon; ++u)
                m_ptData[u] = a_ptSource[u];
        }
        if (uOld < a_uCount)
        {
            _Grow(a_uCount);
            _CopyConstruct(m_ptData + uOld, a_ptSource + uOld, a_uCount - uOld);
        }
        else if (a_uCount < uOld)
        {
            qSTTypeSpecifierUtil<T>::Destruct(m_ptData + a_uCount, uOld - a_uCount);
            _Shrink(a_uCount);
        }
    }

    // One value-initialised element at the end; the reference stays valid until
    // the next change of length or capacity.
    T& Add()
    {
        unsigned int const uIndex = m_uLength;
        _Grow(uIndex + 1);
        qSTTypeSpecifierUtil<T>::Construct(m_ptData + uIndex, 1);
        return m_ptData[uIndex];
    }

    // One element at the end constructed from the arguments (with one argument
    // of the element type, a copy). An argument may be one of this vector's own
    // elements (v.AddParam(v[0])): when the block must grow, which may move it,
    // the element is built first and then relocated into place as bytes.
    template <class... Arguments>
    T& AddParam(Arguments&&... a_Arguments)
    {
        unsigned int const uIndex = m_uLength;
        if (uIndex < m_uCapacity)
        {
            m_uLength = uIndex + 1;
            ::new (static_cast<void*>(m_ptData + uIndex)) T(std::forward<Arguments>(a_Arguments)...);
        }
        else
        {
            alignas(T) unsigned char acBuilt[sizeof(T)];
            ::new (static_cast<void*>(acBuilt)) T(std::forward<Arguments>(a_Arguments)...);
            _Grow(uIndex + 1);
            std::memcpy(static_cast<void*>(m_ptData + uIndex), acBuilt, sizeof(T));
        }
        return m_ptData[uIndex];
    }

    // Element operations (qVectorOperations.h). Insertions and removals keep the
    // order of the other elements and move the tail with one byte move; the
    // Insert forms answer the first new element, valid until the next change of
    // length or capacity. Values, sources and arguments must not lie inside
    // this vector: the block may move before they are read.
    T* Insert(unsigned int a_uIndex);                                           // value-initialised
    T* InsertN(unsigned int a_uIndex, unsigned int a_uCount);                   // value-initialised
    T* InsertCopyN(unsigned int a_uIndex, T const& a_rtValue, unsigned int a_uCount);
    T* InsertCopyRange(unsigned int a_uIndex, T const* a_ptSource, unsigned int a_uCount);
    // InsertParamN(index, arguments..., count): every new element is built
    // from the same arguments, each passed as the lvalue it was given (a
    // non-const reference stays non-const).
    template <class... ArgumentsThenCount>
        requires qTArgumentsThenCount<ArgumentsThenCount...>
    T* InsertParamN(unsigned int a_uIndex, ArgumentsThenCount&&... a_ArgumentsThenCount);
    // Element index + i is built from a_pSource[i], a value of another type.
    template <class Source>
    T* InsertParamRange(unsigned int a_uIndex, Source const* a_pSource, unsigned int a_uCount);

    void Remove(unsigned int a_uIndex);          // destroys, closes the gap, shrinks
    void RemoveInstance(T const& a_rtElement);   // one of this vector's own elements; no comparison
    // The first element equal to the value, from index 0; false (and the index
    // untouched) when there is none.
    template <class U = T>
        requires qTEqualityComparable<U>
    bool FindAndRemove(T const& a_rtValue);
    template <class U = T>
        requires qTEqualityComparable<U>
    bool FindAndRemove(T const& a_rtValue, unsigned int& a_ruIndex);
    // For each value in order, the last equal element; answers how many went.
    template <class U = T>
        requires qTEqualityComparable<U>
    unsigned int FindAndRemove(qCTBuffer<T const> const& a_atValues);
    // Keeps the first of every group that Equal(a, b) calls equal, in order.
    template <auto Equal>
    void RemoveDuplicatesT();

    // The first element equal to the value or argument, else a new last one
    // built from it.
    template <class U = T>
        requires qTEqualityComparable<U>
    T& AddCopyIfNotFound(T const& a_rtValue);
    template <class Argument>
    T& AddParamIfNotFound(Argument const& a_Argument);

    // Internal: these change the length and the block but never construct or
    // destroy elements; callers construct after _Grow and destroy before _Shrink.

    // Sets the length, enlarging the block by the growth rule if needed.
    void _Grow(unsigned int a_uLength)
    {
        if (m_uCapacity < a_uLength)
            _GrowBlock(a_uLength);
        m_uLength = a_uLength;
    }

    // Sets the length; frees the block at 0, else reallocates to max(length, 8)
    // once that is at most half the capacity.
    void _Shrink(unsigned int a_uLength)
    {
        if (a_uLength == 0)
        {
            if (m_uCapacity != 0)
                Allocator::Deallocate(m_ptData, _Bytes(m_uCapacity), c_sAlign);
            m_ptData = nullptr;
            m_uCapacity = 0;
        }
        else
        {
            unsigned int const uMin = a_uLength > 8 ? a_uLength : 8;
            if (uMin <= m_uCapacity / 2)
                _Realloc(a_uLength, uMin);
        }
        m_uLength = a_uLength;
    }

    void _Resize(unsigned int a_uLength)
    {
        if (m_uLength < a_uLength)
            _Grow(a_uLength);
        else
            _Shrink(a_uLength);
    }

    // Makes the block hold exactly a_uCapacity slots (0 frees it); live
    // elements keep their bytes. The length is not changed.
    void _Realloc(unsigned int, unsigned int a_uCapacity)
    {
        if (a_uCapacity == 0)
        {
            if (m_uCapacity != 0)
                Allocator::Deallocate(m_ptData, _Bytes(m_uCapacity), c_sAlign);
            m_ptData = nullptr;
        }
        else if (m_uCapacity == 0)
            m_ptData = static_cast<T*>(Allocator::Allocate(_Bytes(a_uCapacity), c_sAlign));
        else
            m_ptData = static_cast<T*>(
                Allocator::Reallocate(m_ptData, _Bytes(m_uCapacity), _Bytes(a_uCapacity), c_sAlign));
        m_uCapacity = a_uCapacity;
    }

protected:
    unsigned int m_uCapacity = 0;

private:
    static size_t _Bytes(unsigned int a_uCount) { return size_t(a_uCount) * sizeof(T); }

    // Doubling is counted in 64 bits: a length the 32-bit capacity cannot reach
    // (above 2^31) is a fatal error, never a wrapped, too small block.
    [[gnu::noinline]] void _GrowBlock(unsigned int a_uLength)
    {
        uint64_t uCapacity = m_uCapacity > 8 ? m_uCapacity : 8;
        while (uCapacity < a_uLength)
            uCapacity *= 2;
        if (uCapacity > 0xFFFFFFFFu)
            qAssertion::_Fatal("qCTVector::_Grow", "a_uLength", __LINE__);
        _Realloc(m_uLength, static_cast<unsigned int>(uCapacity));
    }

    T* _OpenGap(unsigned int a_uIndex, unsigned int a_uCount);

    static void _CopyConstruct(T* a_ptTarget, T const* a_ptSource, unsigned int a_uCount)
    {
        if constexpr (std::is_trivially_copy_constructible_v<T>)
        {
            if (a_uCount)
                std::memcpy(static_cast<void*>(a_ptTarget), a_ptSource, _Bytes(a_uCount));
        }
        else
        {
            for (unsigned int u = 0; u < a_uCount; ++u)
                ::new (static_cast<void*>(a_ptTarget + u)) T(a_ptSource[u]);
        }
    }
};

#include "Common/Containers/qVectorOperations.h"
