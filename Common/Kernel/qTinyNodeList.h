// The tiny node list: a singly linked intrusive list, one pointer per node and
// one per list, for sets mostly walked from the front. It never allocates and
// never owns its nodes. Unlike the other intrusive lists it ends at null; a
// node that is in no list holds the all-ones address.
#pragma once

#include <cstdint>

class qCTinyNodeBase
{
public:
    qCTinyNodeBase* m_pNext = _Unlinked();      // null at the last node, all-ones while unlinked

    static qCTinyNodeBase* _Unlinked() { return reinterpret_cast<qCTinyNodeBase*>(~std::uintptr_t(0)); }
    bool IsLinked() const { return m_pNext != _Unlinked(); }
};

class qCTinyNodeListBase
{
public:
    qCTinyNodeBase* m_pFirst = nullptr;

    bool IsEmpty() const { return m_pFirst == nullptr; }
    void _AddFirst(qCTinyNodeBase& a_oNode);
    // The node must be in this list: there is no end test.
    void _Remove(qCTinyNodeBase& a_oNode);
    // The list must not be empty.
    qCTinyNodeBase* _RemoveLast();
    // Moves every node of this list, in order, in front of a_oOther's nodes.
    void TransferToFirst(qCTinyNodeListBase& a_oOther);
    // Moves every node of this list, in order, after a_oOther's last node.
    void TransferToLast(qCTinyNodeListBase& a_oOther);
};

// The node base of T for the list of tag N; a class in several tiny lists at
// once derives from one such base per tag.
template <typename T, unsigned int N>
class qCTTinyNode : public qCTinyNodeBase
{
};

template <typename T, unsigned int N>
class qCTTinyNodeList : public qCTinyNodeListBase
{
public:
    using qCNode = qCTTinyNode<T, N>;

    static qCTinyNodeBase& _Node(T& a_o) { return static_cast<qCNode&>(a_o); }
    static T* _Object(qCTinyNodeBase* a_p) { return a_p ? static_cast<T*>(static_cast<qCNode*>(a_p)) : nullptr; }

    T* GetFirst() const { return _Object(m_pFirst); }
    // Next node, or null after the last.
    static T* GetNext(T& a_o) { return _Object(_Node(a_o).m_pNext); }

    void AddFirst(T& a_o) { _AddFirst(_Node(a_o)); }
    void Remove(T& a_o) { _Remove(_Node(a_o)); }
    T* RemoveLast() { return _Object(_RemoveLast()); }
    void TransferToFirst(qCTTinyNodeList& a_oOther) { qCTinyNodeListBase::TransferToFirst(a_oOther); }
    void TransferToLast(qCTTinyNodeList& a_oOther) { qCTinyNodeListBase::TransferToLast(a_oOther); }

    // Inserts before the first node after which a_o does not sort
    // (Compare::IsAfter(a, b): a sorts after b), so it goes before equal nodes.
    template <typename Compare>
    void InsertSorted(T& a_o)
    {
        qCTinyNodeBase& oNode = _Node(a_o);
        T* pFirst = GetFirst();
        if (!pFirst || !Compare::IsAfter(a_o, *pFirst))
        {
            _AddFirst(oNode);
            return;
        }
        qCTinyNodeBase* p = m_pFirst;
        while (p->m_pNext && Compare::IsAfter(a_o, *_Object(p->m_pNext)))
            p = p->m_pNext;
        oNode.m_pNext = p->m_pNext;
        p->m_pNext = &oNode;
    }
};
