// Intrusive doubly linked list: the links live in a qCTNodeListNode<T, N> base
// of each listed object, so linking never allocates. The list never owns, creates
// or destroys its objects. N is a tag: an object that must sit in several lists
// at once derives from several node bases with different tags.
//
// Where it differs from the standard library: forward iteration ends at the
// all-ones address (GetEnd()), backward iteration at null; an empty list has
// first = end marker and last = null; an unlinked node has three null links.
// Linking a linked node, unlinking one from a list that does not hold it and
// destroying a non-empty list are caller errors that are not detected.
#pragma once

#include <cstdint>

#include "Common/Kernel/qAssertion.h"

template <class T, unsigned int N> class qCTNodeList;

template <class T, unsigned int N = 0>
class qCTNodeListNode
{
public:
    typedef qCTNodeList<T, N> List;

    T* m_pNext = nullptr;      // following object, the end marker for the last one
    T* m_pPrevious = nullptr;  // preceding object, null for the first one
    List* m_pOwner = nullptr;  // the list that holds this object, null while unlinked

    qCTNodeListNode() = default;
    // Links belong to the object's place in a list, not to its value.
    qCTNodeListNode(qCTNodeListNode const&) {}
    qCTNodeListNode& operator=(qCTNodeListNode const&) { return *this; }

    T* GetNext() const { return m_pNext; }
    T* GetPrevious() const { return m_pPrevious; }
    List* GetOwner() const { return m_pOwner; }
    bool IsLinked() const { return m_pOwner != nullptr; }
};

template <class T, unsigned int N = 0>
class qCTNodeList
{
public:
    typedef qCTNodeListNode<T, N> Node;

    unsigned int m_uLength = 0;
    T* m_pFirst = GetEnd();
    T* m_pLast = nullptr;

    qCTNodeList() = default;
    qCTNodeList(qCTNodeList const&) = delete;
    qCTNodeList& operator=(qCTNodeList const&) = delete;
    ~qCTNodeList()  // must be empty: owners unlink their objects first
    {
        qAssertion::TestUIntEq(0, m_uLength, true, "0", "m_uLength", __LINE__);
    }

    static T* GetEnd() { return reinterpret_cast<T*>(~std::uintptr_t(0)); }
    static bool IsEnd(T const* p) { return p == GetEnd(); }
    static Node& _Node(T& object) { return static_cast<Node&>(object); }

    unsigned int GetLength() const { return m_uLength; }
    bool IsEmpty() const { return m_uLength == 0; }
    T* GetFirst() const { return m_pFirst; }  // the end marker when empty
    T* GetLast() const { return m_pLast; }    // null when empty

    // Links an unlinked node before 'before', a linked object of this list or the
    // end marker (append).
    void _Insert(T& node, T* before);
    void AddFirst(T& node);
    void AddLast(T& node) { _Insert(node, GetEnd()); }
    void Remove(T& node);  // node must be linked in this list
    T* RemoveFirst();      // the list must not be empty; answers the unlinked object
    void MoveFirst(T& node);
    void MoveLast(T& node);
    void Collect(qCTNodeList& other);  // appends other's objects in order; other ends empty

    // Insertion sort by relinking, IsLess(a, b, context) true when a sorts before b.
    // Two objects keep their order when equal; with three or more, objects that
    // compare equal come out with later ones first.
    template <bool (*IsLess)(T const&, T const&, void*)>
    void SortT2(void* context);
};

template <class T, unsigned int N>
void qCTNodeList<T, N>::_Insert(T& node, T* before)
{
    Node& n = _Node(node);
    n.m_pOwner = this;
    if (IsEnd(before))
    {
        if (m_uLength > 0)
        {
            _Node(*m_pLast).m_pNext = &node;
            n.m_pPrevious = m_pLast;
        }
        else
            m_pFirst = &node;
        n.m_pNext = GetEnd();
        m_pLast = &node;
    }
    else if (before == m_pFirst)
    {
        _Node(*m_pFirst).m_pPrevious = &node;
        n.m_pNext = m_pFirst;
        m_pFirst = &node;
    }
    else
    {
        Node& b = _Node(*before);
        n.m_pNext = before;
        n.m_pPrevious = b.m_pPrevious;
        _Node(*b.m_pPrevious).m_pNext = &node;
        b.m_pPrevious = &node;
    }
    ++m_uLength;
}

template <class T, unsigned int N>
void qCTNodeList<T, N>::AddFirst(T& node)
{
    Node& n = _Node(node);
    n.m_pOwner = this;
    if (m_uLength > 0)
        _Node(*m_pFirst).m_pPrevious = &node;
    else
        m_pLast = &node;
    n.m_pNext = m_pFirst;
    m_pFirst = &node;
    ++m_uLength;
}

template <class T, unsigned int N>
void qCTNodeList<T, N>::Remove(T& node)
{
    Node& n = _Node(node);
    T* p = n.m_pPrevious;
    T* x = n.m_pNext;
    if (p == nullptr)
        m_pFirst = x;
    else
        _Node(*p).m_pNext = x;
    if (IsEnd(x))
        m_pLast = p;
    else
        _Node(*x).m_pPrevious = p;
    n.m_pOwner = nullptr;
    n.m_pPrevious = nullptr;
    n.m_pNext = nullptr;
    --m_uLength;
}

template <class T, unsigned int N>
T* qCTNodeList<T, N>::RemoveFirst()
{
    T* first = m_pFirst;
    Node& n = _Node(*first);
    if (m_uLength == 1)
    {
        m_pFirst = GetEnd();
        m_pLast = nullptr;
    }
    else
    {
        m_pFirst = n.m_pNext;
        _Node(*m_pFirst).m_pPrevious = nullptr;
    }
    --m_uLength;
    n.m_pOwner = nullptr;
    n.m_pPrevious = nullptr;
    n.m_pNext = nullptr;
    return first;
}

template <class T, unsigned int N>
void qCTNodeList<T, N>::MoveFirst(T& node)
{
    qAssertion::TestUIntGt(m_uLength, 0, "m_uLength", "0", __LINE__);
    if (m_uLength < 2 || &node == m_pFirst)
        return;
    Node& n = _Node(node);
    T* p = n.m_pPrevious;
    if (&node == m_pLast)
    {
        m_pLast = p;
        _Node(*p).m_pNext = GetEnd();
    }
    else
    {
        _Node(*n.m_pNext).m_pPrevious = p;
        _Node(*p).m_pNext = n.m_pNext;
    }
    _Node(*m_pFirst).m_pPrevious = &node;
    n.m_pPrevious = nullptr;
    n.m_pNext = m_pFirst;
    m_pFirst = &node;
}

template <class T, unsigned int N>
void qCTNodeList<T, N>::MoveLast(T& node)
{
    qAssertion::TestUIntGt(m_uLength, 0, "m_uLength", "0", __LINE__);
    if (m_uLength < 2 || &node == m_pLast)
        return;
    Node& n = _Node(node);
    if (&node == m_pFirst)
    {
        m_pFirst = n.m_pNext;
        _Node(*m_pFirst).m_pPrevious = nullptr;
    }
    else
    {
        _Node(*n.m_pPrevious).m_pNext = n.m_pNext;
        _Node(*n.m_pNext).m_pPrevious = n.m_pPrevious;
    }
    n.m_pPrevious = m_pLast;
    n.m_pNext = GetEnd();
    _Node(*m_pLast).m_pNext = &node;
    m_pLast = &node;
}

template <class T, unsigned int N>
void qCTNodeList<T, N>::Collect(qCTNodeList& other)
{
    if (other.m_uLength == 0)
        return;
    for (T* p = other.m_pFirst; !IsEnd(p); p = _Node(*p).m_pNext)
        _Node(*p).m_pOwner = this;
    if (m_uLength > 0)
    {
        _Node(*m_pLast).m_pNext = other.m_pFirst;
        _Node(*other.m_pFirst).m_pPrevious = m_pLast;
        m_uLength += other.m_uLength;
    }
    else
    {
        m_pFirst = other.m_pFirst;
        m_uLength = other.m_uLength;
        _Node(*m_pFirst).m_pPrevious = nullptr;
    }
    m_pLast = other.m_pLast;
    other.m_pFirst = GetEnd();
    other.m_pLast = nullptr;
    other.m_uLength = 0;
}

template <class T, unsigned int N>
template <bool (*IsLess)(T const&, T const&, void*)>
void qCTNodeList<T, N>::SortT2(void* context)
{
    if (m_uLength < 2)
        return;
    if (m_uLength == 2)
    {
        T* f = m_pFirst;
        T* l = m_pLast;
        if (IsLess(*l, *f, context))
        {
            Node& nf = _Node(*f);
            Node& nl = _Node(*l);
            nl.m_pPrevious = nullptr;
            nl.m_pNext = f;
            nf.m_pPrevious = l;
            nf.m_pNext = GetEnd();
            m_pFirst = l;
            m_pLast = f;
        }
        return;
    }

    // The sorted run is built from the head of the list; every following object
    // is taken off and relinked into it.
    T* head = m_pFirst;
    T* tail = m_pFirst;
    T* c = _Node(*head).m_pNext;
    _Node(*head).m_pNext = GetEnd();
    while (!IsEnd(c))
    {
        T* following = _Node(*c).m_pNext;
        Node& nc = _Node(*c);
        if (!IsLess(*head, *c, context))
        {
            nc.m_pPrevious = nullptr;
            nc.m_pNext = head;
            _Node(*head).m_pPrevious = c;
            head = c;
        }
        else
        {
            T* p = head;
            T* n = _Node(*p).m_pNext;
            while (!IsEnd(n) && IsLess(*n, *c, context))
            {
                p = n;
                n = _Node(*p).m_pNext;
            }
            nc.m_pPrevious = p;
            nc.m_pNext = n;
            _Node(*p).m_pNext = c;
            if (IsEnd(n))
                tail = c;
            else
                _Node(*n).m_pPrevious = c;
        }
        c = following;
    }
    _Node(*head).m_pPrevious = nullptr;
    _Node(*tail).m_pNext = GetEnd();
    m_pFirst = head;
    m_pLast = tail;
}
