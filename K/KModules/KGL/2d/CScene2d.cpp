// The 2D scene's list operations and its file part.
#include "K/KModules/KGL/2d/CScene2d.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/IKNode2d.h"

// Keeps nodes in a doubly linked list whose order is the drawing order, first node first. First,
// last, count and each node's owner must change together, so nodes should be moved through the
// methods here. Load takes the ends and the count from the file as they are, and PostLoad then
// checks them against the real chain.
K_REGISTER_CLASS(CScene2d, CScene2d::c_uClassType, CScene2d::c_uClassID, 1);

void CScene2d::Destroy()
{
    // Only the scene's own fields are reset. The nodes are not deleted, and their links and owner
    // stay as they are; Clear is the call that deletes.
    m_pFirst = m_pLast = nullptr;
    m_u32Count = 0;
    m_u8Enabled = 0;
}

int CScene2d::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        // The scene registers before its nodes, which follow in list order.
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        p->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CScene2d::Save(IKFile* a_pFile, ESerializationType)
{
    // Only the ends, the count and the flag are written here, not the links between nodes.
    return KWriteReference(a_pFile, m_pFirst) && KWriteReference(a_pFile, m_pLast) &&
                   a_pFile->Write(&m_u32Count, 4) == 4 && a_pFile->Write(&m_u8Enabled, 1) == 1
               ? 1
               : 0;
}

int CScene2d::Load(IKFile* a_pFile, ESerializationType)
{
    return KReadTypedReference(a_pFile, m_pFirst, IKNode2d::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pLast, IKNode2d::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_u32Count, 4) && KFileReadExact(a_pFile, &m_u8Enabled, 1)
               ? 1
               : 0;
}

int CScene2d::PostLoad(ESerializationType)
{
    IKNode2d const* pLast = nullptr;
    uint32_t u = 0;
    for (IKNode2d const* p = m_pFirst; p; p = p->m_pNext)
    {
        // The count bounds the walk, so a looped chain ends too: with a count of 2, a third step
        // makes u 3 and fails.
        if (++u > m_u32Count)
        {
            return 0;   // a loop, or more nodes than counted
        }
        pLast = p;
    }
    // Also catches a chain that is too short or ends at another node. An empty scene passes with 0
    // and null.
    return u == m_u32Count && pLast == m_pLast ? 1 : 0;
}

unsigned CScene2d::AddNode(IKNode2d* a_pNode)
{
    if (!a_pNode)
    {
        return c_uNone;
    }
    if (a_pNode->m_pOwner)
    {
        // A node is in one scene at a time, so it leaves its old one first. Adding a node already
        // in this scene moves it to the end.
        a_pNode->m_pOwner->RemoveNode(a_pNode);
        if (a_pNode->m_pOwner)
        {
            return c_uNone;
        }
    }
    a_pNode->SetPrevious(m_pLast);
    a_pNode->SetNext(nullptr);
    if (m_pLast)
    {
        m_pLast->SetNext(a_pNode);
    }
    else
    {
        m_pFirst = a_pNode;
    }
    m_pLast = a_pNode;
    a_pNode->SetOwner(this);
    // The old count is the new node's index: the third node gets 2.
    return m_u32Count++;
}

unsigned CScene2d::InsertNode(IKNode2d* a_pNode, unsigned a_uIndex)
{
    // An owned node is refused here, not moved as in AddNode. An index equal to the count is
    // allowed and appends.
    if (!a_pNode || a_pNode->m_pOwner || a_uIndex > m_u32Count)
    {
        return c_uNone;
    }
    if (a_uIndex == m_u32Count)
    {
        return AddNode(a_pNode);
    }
    IKNode2d* pAt = GetNode(a_uIndex);
    if (!pAt)
    {
        return c_uNone;  // a loaded count above the linked nodes
    }
    // With nodes A and B, inserting X at 1 finds B here and A before it, giving A, X, B.
    IKNode2d* pBefore = pAt->m_pPrevious;
    a_pNode->SetPrevious(pBefore);
    a_pNode->SetNext(pAt);
    pAt->SetPrevious(a_pNode);
    if (pBefore)
    {
        pBefore->SetNext(a_pNode);
    }
    else
    {
        m_pFirst = a_pNode;
    }
    a_pNode->SetOwner(this);
    ++m_u32Count;
    return a_uIndex;
}

IKNode2d* CScene2d::RemoveNode(IKNode2d* a_pNode)
{
    // The owner stands for membership, so no search of the list is needed.
    if (!a_pNode || a_pNode->m_pOwner != this)
    {
        return nullptr;
    }
    IKNode2d* pPrev = a_pNode->m_pPrevious;
    // Both neighbours are read before the node's links are cleared. Where one is missing, the
    // scene's first or last pointer is updated in its place.
    IKNode2d* pNext = a_pNode->m_pNext;
    (pPrev ? pPrev->m_pNext : m_pFirst) = pNext;
    (pNext ? pNext->m_pPrevious : m_pLast) = pPrev;
    // The node leaves with no links or owner, ready to be added elsewhere. It is not deleted; the
    // caller gets it back.
    a_pNode->SetPrevious(nullptr);
    a_pNode->SetNext(nullptr);
    a_pNode->SetOwner(nullptr);
    --m_u32Count;
    return a_pNode;
}

IKNode2d* CScene2d::RemoveNode(unsigned a_uIndex)
{
    return RemoveNode(GetNode(a_uIndex));
}

// The node must have a next one, which both callers make sure of. P, A, N, F becomes P, N, A, F,
// and since the two just change places the count stays the same.
void CScene2d::SwapWithNext(IKNode2d* a_pNode)
{
    IKNode2d* pNext = a_pNode->m_pNext;
    IKNode2d* pPrev = a_pNode->m_pPrevious;
    IKNode2d* pAfter = pNext->m_pNext;
    (pPrev ? pPrev->m_pNext : m_pFirst) = pNext;
    (pAfter ? pAfter->m_pPrevious : m_pLast) = a_pNode;
    pNext->SetPrevious(pPrev);
    pNext->SetNext(a_pNode);
    a_pNode->SetPrevious(pNext);
    a_pNode->SetNext(pAfter);
}

bool CScene2d::NodeGoDown(IKNode2d* a_pNode)
{
    if (!IsInScene(a_pNode) || !a_pNode->m_pPrevious)
    {
        return false;
    }
    // Swapping the previous node with its next moves this one a step towards the front, so it is
    // drawn earlier and ends up beneath.
    SwapWithNext(a_pNode->m_pPrevious);
    return true;
}

bool CScene2d::NodeGoUp(IKNode2d* a_pNode)
{
    if (!IsInScene(a_pNode) || !a_pNode->m_pNext)
    {
        return false;
    }
    SwapWithNext(a_pNode);
    return true;
}

bool CScene2d::IsInScene(IKNode2d const* a_pNode) const
{
    return a_pNode && a_pNode->m_pOwner == this;
}

IKNode2d* CScene2d::GetNode(unsigned a_uIndex) const
{
    if (a_uIndex >= m_u32Count)
    {
        return nullptr;
    }
    IKNode2d* p = m_pFirst;
    // The test on p ends the walk with null if fewer nodes are linked than counted.
    for (unsigned i = 0; p && i < a_uIndex; ++i)
    {
        p = p->m_pNext;
    }
    return p;
}

IKNode2d* CScene2d::GetNode(unsigned a_uIndex, unsigned char a_u8Kind) const
{
    if (a_uIndex >= m_u32Count)
    {
        return nullptr;
    }
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        // The index falls only on a node of the right kind, because && skips the rest otherwise.
        // For kinds 1, 2, 1, index 1 of kind 1 is the third node.
        if (p->m_u8Kind == a_u8Kind && a_uIndex-- == 0)
        {
            return p;
        }
    }
    return nullptr;
}

unsigned CScene2d::Count(unsigned char a_u8Kind) const
{
    unsigned u = 0;
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        u += p->m_u8Kind == a_u8Kind ? 1 : 0;
    }
    return u;
}

bool CScene2d::HideAll()
{
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        // Locked nodes keep their state, whether shown or hidden.
        if (!p->IsLocked())
        {
            p->Disable();
        }
    }
    return true;
}

bool CScene2d::ShowAll()
{
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        if (!p->IsLocked())
        {
            p->Enable();
        }
    }
    return true;
}

bool CScene2d::Clear()
{
    IKNode2d* pKeptLast = nullptr;
    IKNode2d* p = m_pFirst;
    // The list is rebuilt during the walk: locked nodes are linked up again in their old order and
    // the others are deleted.
    m_pFirst = nullptr;
    while (p)
    {
        // Read first, because p may be deleted below.
        IKNode2d* pNext = p->m_pNext;
        if (p->IsLocked())
        {
            p->SetPrevious(pKeptLast);
            p->SetNext(nullptr);
            (pKeptLast ? pKeptLast->m_pNext : m_pFirst) = p;
            pKeptLast = p;
        }
        else
        {
            p->SetOwner(nullptr);
            KDeleteClass(p);
            // The count falls once per deleted node, so three nodes with one locked leave 1.
            --m_u32Count;
        }
        p = pNext;
    }
    m_pLast = pKeptLast;
    return true;
}

bool CScene2d::Render(IKTime* a_pTime)
{
    if (!IsEnable())
    {
        return false;
    }
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        // The next link is read after this call, so a node that removes itself from the scene
        // while drawing ends the pass early.
        p->Render(a_pTime);
    }
    return true;
}

// Reaches the nodes even when the scene is disabled, so hidden scenes also get the code.
void CScene2d::RecursiveNodeReach(unsigned char a_u8Code, void* a_pData)
{
    for (IKNode2d* p = m_pFirst; p; p = p->m_pNext)
    {
        p->RecursiveNodeReach(a_u8Code, a_pData);
    }
}
