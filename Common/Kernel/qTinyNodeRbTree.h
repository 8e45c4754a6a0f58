// The intrusive red-black tree. The tree object is the sentinel of every empty
// link and keeps first (left), last (right) and root (parent); the user finds
// the insertion place and hands it over, so the tree knows no ordering. It
// never allocates and never owns its nodes.
#pragma once

#include <cstdint>

class qCTinyNodeRbTreeNodeBase
{
public:
    enum : unsigned char
    {
        c_u8Red = 0,
        c_u8Black = 1
    };

    unsigned char m_u8Nil = 0;                          // non-zero only in the tree object
    unsigned char m_u8Color = c_u8Red;
    unsigned char m_u8Spare = 0;                        // unused by the tree: free for its user
    qCTinyNodeRbTreeNodeBase* m_pLeft = nullptr;        // all three null while in no tree
    qCTinyNodeRbTreeNodeBase* m_pRight = nullptr;
    qCTinyNodeRbTreeNodeBase* m_pParent = nullptr;

    constexpr qCTinyNodeRbTreeNodeBase() = default;

    bool _IsReal() const { return m_u8Nil == 0; }
    // In-order neighbours; the sentinel after the last or before the first.
    qCTinyNodeRbTreeNodeBase* _GetNext();
    qCTinyNodeRbTreeNodeBase* _GetPrev();
    // Real nodes of the subtree rooted here.
    unsigned int _CountNodes() const;
};

class qCTinyNodeRbTreeBase : public qCTinyNodeRbTreeNodeBase
{
public:
    using qCNode = qCTinyNodeRbTreeNodeBase;

    struct _qCInsertionBase
    {
        qCNode* m_pParent;                              // the sentinel when the tree is empty
        bool m_bAsLeft;
    };

    // Constant-initialised, so a static tree is usable during static initialisation.
    constexpr qCTinyNodeRbTreeBase()
    {
        m_u8Nil = 1;
        m_u8Color = c_u8Black;
        m_pLeft = m_pRight = m_pParent = this;
    }
    qCTinyNodeRbTreeBase(const qCTinyNodeRbTreeBase&) = delete;
    qCTinyNodeRbTreeBase& operator=(const qCTinyNodeRbTreeBase&) = delete;

    static qCNode* _EndMarker() { return reinterpret_cast<qCNode*>(~std::uintptr_t(0)); }

    bool IsEmpty() const { return m_pParent == this; }
    qCNode* _GetRoot() const { return m_pParent; }
    qCNode* _GetFirst() const { return m_pLeft; }
    qCNode* _GetLast() const { return m_pRight; }
    // Successor, or the end marker after the last node.
    qCNode* _GetNext(qCNode* a_pNode) const;
    // Predecessor, or null before the first node.
    qCNode* _GetPrev(qCNode* a_pNode) const;

    void _RotateLeft(qCNode* a_pNode);
    void _RotateRight(qCNode* a_pNode);
    // Links an unlinked node at the place the caller found, then rebalances.
    void _Insert(qCNode* a_pNode, const _qCInsertionBase& a_oPlace);
    // Unlinks a node of this tree, then rebalances; its links become null.
    void _Remove(qCNode* a_pNode);
};
