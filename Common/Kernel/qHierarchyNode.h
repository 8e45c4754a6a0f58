// qCTHierarchyNode<T, N>: makes objects of T into a tree of parents and
// ordered children with intrusive links (the node-list links place a node
// among its siblings), and walks a subtree with a callable that can prune or
// stop the walk. Nodes are never owned, created or destroyed by the tree.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qCall.h"

// What a walk's callable answers for each node.
struct qRecursiveIteration
{
    enum EType : unsigned int
    {
        GoOn = 0,                           // into this node's children
        SkipChildren = 1,                   // on with the next sibling
        Stop = 2                            // the whole walk
    };
};

template <class T, unsigned int N = 0>
class qCTHierarchyNode : public qCTNodeListNode<T, N>
{
public:
    using tIterateCall = qCTCall1<T&, qRecursiveIteration::EType>;

    T* m_pParent = nullptr;                 // null for a root or a detached node
    qCTNodeList<T, N> m_oChildren;

    qCTHierarchyNode() = default;
    qCTHierarchyNode(const qCTHierarchyNode&) = delete;
    qCTHierarchyNode& operator=(const qCTHierarchyNode&) = delete;

    // Owners detach the children first. A node destroyed with links left
    // detaches itself and its children, so no list keeps a dead address.
    ~qCTHierarchyNode()
    {
        qAssertion::TestUIntEq(0, m_oChildren.m_uLength, true, "0", "m_uLength", __LINE__);
        RemoveAllChildren();
        if (m_pParent)
            _Node(*m_pParent).RemoveChild(_Self());
    }

    T* GetParent() const { return m_pParent; }

    // Links the child at the front of the children.
    void AddChild(T& a_rChild)
    {
        _Node(a_rChild).m_pParent = &_Self();
        m_oChildren.AddFirst(a_rChild);
    }
    void RemoveChild(T& a_rChild)
    {
        m_oChildren.Remove(a_rChild);
        _Node(a_rChild).m_pParent = nullptr;
    }
    // Detaches every child, front first; none is destroyed.
    void RemoveAllChildren()
    {
        while (!m_oChildren.IsEmpty())
            _Node(*m_oChildren.RemoveFirst()).m_pParent = nullptr;
    }

    // Pre-order walk of the subtree rooted here: answers Stop when the
    // callable stopped it, else GoOn.
    qRecursiveIteration::EType _Iterate(const tIterateCall& a_rCall)
    {
        const qRecursiveIteration::EType eAnswer = a_rCall(_Self());
        if (eAnswer == qRecursiveIteration::SkipChildren)
            return qRecursiveIteration::GoOn;
        if (eAnswer == qRecursiveIteration::Stop)
            return qRecursiveIteration::Stop;
        for (T* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = _Node(*p).GetNext())
            if (_Node(*p)._Iterate(a_rCall) == qRecursiveIteration::Stop)
                return qRecursiveIteration::Stop;
        return qRecursiveIteration::GoOn;
    }

private:
    T& _Self() { return static_cast<T&>(*this); }
    static qCTHierarchyNode& _Node(T& a_r) { return static_cast<qCTHierarchyNode&>(a_r); }
};
