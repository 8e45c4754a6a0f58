// qCTFreeList<T>: an owning doubly linked list of values whose elements are
// slots of the fixed-size pool of the element's size. Each element is the
// three intrusive links followed by the value, constructed in place.
// Where it differs from std::list: no heap allocation per value (the pool
// recycles slots at once); Add and AddParam link at the front; a reference to
// a stored value identifies its element; iteration ends at the all-ones address.
// Removing a value of another list is a caller error that is not detected.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qFreeAllocator.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class qCTFreeList
{
public:
    static constexpr unsigned int c_uTag = 0xFFFFFFFFu;

    class qCElement : public qCTNodeListNode<qCElement, c_uTag>
    {
    public:
        qCElement() : m_Value() {}  // numbers, pointers and bool start at zero
        template <class A>
        qCElement(std::in_place_t, A&& a_Arg) : m_Value(std::forward<A>(a_Arg))
        {
        }

        T m_Value;
    };
    typedef qCTNodeList<qCElement, c_uTag> tList;

    // One position: the element pointer, the end marker past the last.
    template <bool Const>
    class qCTIterator
    {
    public:
        typedef typename std::conditional<Const, T const, T>::type tValue;

        explicit qCTIterator(qCElement* a_pElement) : m_pElement(a_pElement) {}

        bool IsEnd() const { return tList::IsEnd(m_pElement); }
        void Next() { m_pElement = m_pElement->GetNext(); }  // not at the end
        tValue& operator*() const { return m_pElement->m_Value; }
        tValue* operator->() const { return &m_pElement->m_Value; }

        qCElement* m_pElement;
    };

    qCTFreeList() : m_oProxy(sizeof(qCElement)) {}
    ~qCTFreeList() { Clear(); }
    qCTFreeList(qCTFreeList const&) = delete;
    qCTFreeList& operator=(qCTFreeList const&) = delete;

    unsigned int GetLength() const { return m_oList.m_uLength; }
    bool IsEmpty() const { return m_oList.m_uLength == 0; }
    qCTIterator<false> GetFirst() { return qCTIterator<false>(m_oList.GetFirst()); }
    qCTIterator<true> GetFirst() const { return qCTIterator<true>(m_oList.GetFirst()); }

    // New default-constructed values: at the front, at the end, before the
    // iterator's element (at the end when it is at the end; the iterator
    // then designates the new element).
    T& Add()
    {
        qCElement& ro = _New();
        m_oList.AddFirst(ro);
        return ro.m_Value;
    }
    // A new value built from the argument (a copy when it is a T), at the front.
    template <class A>
    T& AddParam(A&& a_Arg)
    {
        qCElement& ro = *::new (m_oProxy.Allocate()) qCElement(std::in_place, std::forward<A>(a_Arg));
        m_oList.AddFirst(ro);
        return ro.m_Value;
    }
    T& InsertLast()
    {
        qCElement& ro = _New();
        m_oList._Insert(ro, tList::GetEnd());
        return ro.m_Value;
    }
    T& InsertAt(qCTIterator<false>& a_roPosition)
    {
        qCElement& ro = _New();
        m_oList._Insert(ro, a_roPosition.m_pElement);
        a_roPosition.m_pElement = &ro;
        return ro.m_Value;
    }

    // The value must be in this list: unlinked, destroyed, its slot returned.
    void Remove(T& a_rValue)
    {
        qCElement& ro = GetElement(a_rValue);
        m_oList.Remove(ro);
        _Delete(ro);
    }

    // The iterator moves on to the next element first, then the element it
    // designated is removed. An iterator at the end removes nothing.
    void Remove(qCTIterator<false>& a_roPosition)
    {
        if (a_roPosition.IsEnd())
            return;
        qCElement& ro = *a_roPosition.m_pElement;
        a_roPosition.Next();
        m_oList.Remove(ro);
        _Delete(ro);
    }

    // The first value; nothing on an empty list.
    void RemoveFirst()
    {
        if (m_oList.m_uLength > 0)
            _Delete(*m_oList.RemoveFirst());
    }

    // Front to back, each value destroyed after it left the list.
    void Clear()
    {
        while (m_oList.m_uLength > 0)
            _Delete(*m_oList.RemoveFirst());
    }

    // The element starts three links before its value.
    static qCElement& GetElement(T& a_rValue)
    {
        return *reinterpret_cast<qCElement*>(reinterpret_cast<char*>(&a_rValue) - c_sValueOffset);
    }

    tList m_oList;
    qCFreeAllocatorProxy m_oProxy;

private:
    static constexpr size_t c_sLinks = sizeof(qCTNodeListNode<qCElement, c_uTag>);
    static constexpr size_t c_sValueOffset = (c_sLinks + alignof(T) - 1) / alignof(T) * alignof(T);

    qCElement& _New() { return *::new (m_oProxy.Allocate()) qCElement(); }
    void _Delete(qCElement& a_ro)
    {
        a_ro.~qCElement();
        m_oProxy.Deallocate(&a_ro);
    }
};
