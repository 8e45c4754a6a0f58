// Red-black insertion and removal over a sentinel that doubles as the tree's
// header. The removal carries the parent of the replacing link explicitly, so
// the sentinel's fields (first, last, root) are never written as a child's.
#include "Common/Kernel/qTinyNodeRbTree.h"

#include <utility>

using qCNode = qCTinyNodeRbTreeNodeBase;

namespace
{
qCNode* _qLeftmost(qCNode* a_p)
{
    // a_p must be a real node. The sentinel in an empty link ends the descent.
    while (a_p->m_pLeft->_IsReal())
        a_p = a_p->m_pLeft;
    return a_p;
}

qCNode* _qRightmost(qCNode* a_p)
{
    while (a_p->m_pRight->_IsReal())
        a_p = a_p->m_pRight;
    return a_p;
}
} // namespace

qCNode* qCNode::_GetNext()
{
    if (m_pRight->_IsReal())
        return _qLeftmost(m_pRight);
    // The empty right link is the sentinel itself, so a node finds its tree without being given
    // it.
    qCNode* pSentinel = m_pRight;
    if (pSentinel->m_pRight == this)
        return pSentinel;
    qCNode* p = this;
    qCNode* pParent = m_pParent;
    // Climb while coming from a right child; the first ancestor entered from its left side is the
    // successor. With root 4, its left child 2 and 2's right child 3, the climb from 3 passes 2
    // and returns 4.
    while (pParent->_IsReal() && p == pParent->m_pRight)
    {
        p = pParent;
        pParent = pParent->m_pParent;
    }
    return pParent;
}

qCNode* qCNode::_GetPrev()
{
    if (m_pLeft->_IsReal())
        return _qRightmost(m_pLeft);
    qCNode* pSentinel = m_pLeft;
    if (pSentinel->m_pLeft == this)
        return pSentinel;
    qCNode* p = this;
    qCNode* pParent = m_pParent;
    while (pParent->_IsReal() && p == pParent->m_pLeft)
    {
        p = pParent;
        pParent = pParent->m_pParent;
    }
    return pParent;
}

unsigned int qCNode::_CountNodes() const
{
    if (!_IsReal())
        return 0;
    return 1 + m_pLeft->_CountNodes() + m_pRight->_CountNodes();
}

qCNode* qCTinyNodeRbTreeBase::_GetNext(qCNode* a_pNode) const
{
    // Tested first because the node's own _GetNext() would return the sentinel for the last node,
    // while callers of the tree expect the end marker.
    return a_pNode == m_pRight ? _EndMarker() : a_pNode->_GetNext();
}

qCNode* qCTinyNodeRbTreeBase::_GetPrev(qCNode* a_pNode) const
{
    return a_pNode == m_pLeft ? nullptr : a_pNode->_GetPrev();
}

void qCTinyNodeRbTreeBase::_RotateLeft(qCNode* x)
{
    // The right child y must be real, as it takes x's place. Its left subtree lies between x and y
    // in order and so becomes x's right subtree; first and last do not change.
    qCNode* y = x->m_pRight;
    x->m_pRight = y->m_pLeft;
    // An empty link leads to the sentinel, whose m_pParent is the root and must not be overwritten
    // with x.
    if (y->m_pLeft->_IsReal())
        y->m_pLeft->m_pParent = x;
    y->m_pParent = x->m_pParent;
    // The root has to be tested first: its parent is the sentinel, whose left and right links are
    // the first and last node, not children.
    if (x == m_pParent)
        m_pParent = y;
    else if (x == x->m_pParent->m_pLeft)
        x->m_pParent->m_pLeft = y;
    else
        x->m_pParent->m_pRight = y;
    y->m_pLeft = x;
    x->m_pParent = y;
}

void qCTinyNodeRbTreeBase::_RotateRight(qCNode* x)
{
    // Mirror of _RotateLeft: the left child must be real and takes x's place.
    qCNode* y = x->m_pLeft;
    x->m_pLeft = y->m_pRight;
    if (y->m_pRight->_IsReal())
        y->m_pRight->m_pParent = x;
    y->m_pParent = x->m_pParent;
    if (x == m_pParent)
        m_pParent = y;
    else if (x == x->m_pParent->m_pRight)
        x->m_pParent->m_pRight = y;
    else
        x->m_pParent->m_pLeft = y;
    y->m_pRight = x;
    x->m_pParent = y;
}

void qCTinyNodeRbTreeBase::_Insert(qCNode* a_pNode, const _qCInsertionBase& a_oPlace)
{
    qCNode* z = a_pNode;
    z->m_u8Nil = 0;
    z->m_pLeft = z->m_pRight = this;
    z->m_pParent = a_oPlace.m_pParent;
    // A red node leaves the number of black nodes on each path unchanged, so only a red parent can
    // need repair.
    z->m_u8Color = c_u8Red;

    qCNode* pParent = a_oPlace.m_pParent;
    if (pParent == this)
        m_pParent = m_pLeft = m_pRight = z;
    else if (a_oPlace.m_bAsLeft)
    {
        pParent->m_pLeft = z;
        // A new first node can only appear as the left child of the old first; the last is handled
        // likewise on the other side.
        if (pParent == m_pLeft)
            m_pLeft = z;
    }
    else
    {
        pParent->m_pRight = z;
        if (pParent == m_pRight)
            m_pRight = z;
    }

    // The sentinel is black, so the loop ends below the root.
    while (z->m_pParent->m_u8Color == c_u8Red)
    {
        qCNode* p = z->m_pParent;
        // p is red and therefore not the root, so the grandparent is a real node.
        qCNode* g = p->m_pParent;
        if (p == g->m_pLeft)
        {
            qCNode* u = g->m_pRight;
            // A red uncle lets g pass its black down to both children. That may leave g red under
            // a red parent, so the check goes on from g. A missing uncle is the black sentinel.
            if (u->m_u8Color == c_u8Red)
            {
                p->m_u8Color = u->m_u8Color = c_u8Black;
                g->m_u8Color = c_u8Red;
                z = g;
                continue;
            }
            // An inner child is first rotated outwards. With g 30, p 10 and z 20, rotating 10 puts
            // 20 above it; the rotation of g below then leaves 20 on top of 10 and 30.
            if (z == p->m_pRight)
            {
                z = p;
                _RotateLeft(z);
                p = z->m_pParent;
            }
            p->m_u8Color = c_u8Black;
            g->m_u8Color = c_u8Red;
            _RotateRight(g);
        }
        else
        {
            qCNode* u = g->m_pLeft;
            if (u->m_u8Color == c_u8Red)
            {
                p->m_u8Color = u->m_u8Color = c_u8Black;
                g->m_u8Color = c_u8Red;
                z = g;
                continue;
            }
            if (z == p->m_pLeft)
            {
                z = p;
                _RotateRight(z);
                p = z->m_pParent;
            }
            p->m_u8Color = c_u8Black;
            g->m_u8Color = c_u8Red;
            _RotateLeft(g);
        }
    }
    // The first node arrives red, and recolouring can redden the root. Blackening it adds one to
    // every path alike.
    m_pParent->m_u8Color = c_u8Black;
}

void qCTinyNodeRbTreeBase::_Remove(qCNode* a_pNode)
{
    qCNode* z = a_pNode;
    qCNode* x;
    // x is what moves into the vacated link and xp is the parent of that link. xp is kept apart
    // because x may be the sentinel, whose own m_pParent is the root.
    qCNode* xp;
    unsigned char u8RemovedColor;

    if (!z->m_pLeft->_IsReal() || !z->m_pRight->_IsReal())
    {
        x = z->m_pLeft->_IsReal() ? z->m_pLeft : z->m_pRight;
        xp = z->m_pParent;
        if (x->_IsReal())
            x->m_pParent = xp;
        // For the last remaining node x is the sentinel, so the root link points back to the tree
        // and IsEmpty() holds again.
        if (m_pParent == z)
            m_pParent = x;
        else if (xp->m_pLeft == z)
            xp->m_pLeft = x;
        else
            xp->m_pRight = x;
        // The first node has no left child, so the next one is the leftmost of its right subtree
        // or else its parent. When the tree becomes empty, that parent is the sentinel.
        if (m_pLeft == z)
            m_pLeft = x->_IsReal() ? _qLeftmost(x) : xp;
        if (m_pRight == z)
            m_pRight = x->_IsReal() ? _qRightmost(x) : xp;
        u8RemovedColor = z->m_u8Color;
    }
    else
    {
        // With two children, the successor y is relinked into z's place, since the nodes belong to
        // the user and their contents cannot be exchanged. z is neither first nor last here.
        qCNode* y = _qLeftmost(z->m_pRight);
        x = y->m_pRight;
        z->m_pLeft->m_pParent = y;
        y->m_pLeft = z->m_pLeft;
        // If y is z's own right child it keeps its right subtree, and the vacated link then hangs
        // below y itself.
        if (y != z->m_pRight)
        {
            xp = y->m_pParent;
            if (x->_IsReal())
                x->m_pParent = xp;
            xp->m_pLeft = x;
            y->m_pRight = z->m_pRight;
            z->m_pRight->m_pParent = y;
        }
        else
            xp = y;
        if (m_pParent == z)
            m_pParent = y;
        else if (z->m_pParent->m_pLeft == z)
            z->m_pParent->m_pLeft = y;
        else
            z->m_pParent->m_pRight = y;
        y->m_pParent = z->m_pParent;
        // y takes the colour of the place it moves to, and z is left with the colour that y's old
        // place lost.
        std::swap(y->m_u8Color, z->m_u8Color);
        u8RemovedColor = z->m_u8Color;
    }

    // Losing a red node changes no black count; losing a black one leaves the paths through x one
    // short.
    if (u8RemovedColor == c_u8Black)
    {
        while (x != m_pParent && x->m_u8Color == c_u8Black)
        {
            if (x == xp->m_pLeft)
            {
                qCNode* w = xp->m_pRight;
                // A red sibling is rotated above xp. This repairs nothing yet, but gives x a black
                // sibling for the cases below.
                if (w->m_u8Color == c_u8Red)
                {
                    w->m_u8Color = c_u8Black;
                    xp->m_u8Color = c_u8Red;
                    _RotateLeft(xp);
                    w = xp->m_pRight;
                }
                if (!w->_IsReal())
                {
                    x = xp;
                    xp = xp->m_pParent;
                    continue;
                }
                // With no red child to spare, the sibling turns red, which shortens its side too,
                // and the shortage moves up to xp. A red xp ends the loop and is blackened after
                // it.
                if (w->m_pLeft->m_u8Color == c_u8Black && w->m_pRight->m_u8Color == c_u8Black)
                {
                    w->m_u8Color = c_u8Red;
                    x = xp;
                    xp = xp->m_pParent;
                    continue;
                }
                // Only the inner child is red: rotate it outwards, so the final rotation finds a
                // red outer child to blacken.
                if (w->m_pRight->m_u8Color == c_u8Black)
                {
                    w->m_pLeft->m_u8Color = c_u8Black;
                    w->m_u8Color = c_u8Red;
                    _RotateRight(w);
                    w = xp->m_pRight;
                }
                // The sibling takes over xp's colour and place, while xp and the outer child turn
                // black. This gives x's side the missing black and keeps the other side's count.
                w->m_u8Color = xp->m_u8Color;
                xp->m_u8Color = c_u8Black;
                w->m_pRight->m_u8Color = c_u8Black;
                _RotateLeft(xp);
                x = m_pParent;
                break;
            }
            // The same cases with left and right exchanged, for x as a right child.
            qCNode* w = xp->m_pLeft;
            if (w->m_u8Color == c_u8Red)
            {
                w->m_u8Color = c_u8Black;
                xp->m_u8Color = c_u8Red;
                _RotateRight(xp);
                w = xp->m_pLeft;
            }
            if (!w->_IsReal())
            {
                x = xp;
                xp = xp->m_pParent;
                continue;
            }
            if (w->m_pLeft->m_u8Color == c_u8Black && w->m_pRight->m_u8Color == c_u8Black)
            {
                w->m_u8Color = c_u8Red;
                x = xp;
                xp = xp->m_pParent;
                continue;
            }
            if (w->m_pLeft->m_u8Color == c_u8Black)
            {
                w->m_pRight->m_u8Color = c_u8Black;
                w->m_u8Color = c_u8Red;
                _RotateLeft(w);
                w = xp->m_pLeft;
            }
            w->m_u8Color = xp->m_u8Color;
            xp->m_u8Color = c_u8Black;
            w->m_pLeft->m_u8Color = c_u8Black;
            _RotateRight(xp);
            x = m_pParent;
            break;
        }
        // The sentinel stays black whatever x is.
        if (x->_IsReal())
            x->m_u8Color = c_u8Black;
    }

    z->m_pLeft = z->m_pRight = z->m_pParent = nullptr;
}
