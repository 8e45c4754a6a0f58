// Graph nodes: transitions, the overlapping-node list and the file form.
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

#include <new>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"

K_REGISTER_CLASS(CKPFGraphNode, CKPFGraphNode::c_uClassType, CKPFGraphNode::c_uClassID, 1);

namespace
{
constexpr int c_iOverlapFreeList = 3;  // the 16-byte list
// The cell is two pointers, so this holds with 8-byte pointers and stops the build where their
// size differs.
static_assert(sizeof(CKPFGraphNode::SOverlap) == 16, "a list cell fills one 16-byte slot");
}  // namespace

// Frees the array but not the transitions it points to. Pointers and count are reset because Load
// calls this first and again on failure, and the destructor calls it once more.
void CKPFGraphNode::Destroy()
{
    FreeOverlappingNodes();
    delete[] m_ppTransitions;
    m_ppTransitions = nullptr;
    m_u16TransitionCount = 0;
    m_Area.Destroy();
}

int CKPFGraphNode::RecursiveRegistration(ESerializationType a_eType)
{
    bool const bCardPass = a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
                           a_eType == eSerializationOptions;
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (!bCardPass && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

bool CKPFGraphNode::AllocateTransitions(uint32_t a_u32Count)
{
    // The old array goes before the count is checked, so a refused count leaves the node with no
    // transitions, not with the old ones.
    delete[] m_ppTransitions;
    m_ppTransitions = nullptr;
    m_u16TransitionCount = 0;
    if (a_u32Count > c_u32MaxTransitions)
    {
        return false;
    }
    if (a_u32Count == 0)
    {
        return true;
    }
    // The trailing parentheses null every entry, which FindTransitionTo relies on to skip unfilled
    // ones.
    m_ppTransitions = new (std::nothrow) CKPFGraphTransition*[a_u32Count]();
    if (!m_ppTransitions)
    {
        return false;
    }
    m_u16TransitionCount = uint16_t(a_u32Count);
    return true;
}

bool CKPFGraphNode::AddOverlappingNode(CKPFGraphNode* a_pNode)
{
    CFreeList& list = g_aKFreeLists[c_iOverlapFreeList];
    // Before InitializeFreeLists the list has no slot size: nothing to take.
    auto* pCell = list.GetSlotStride() >= sizeof(SOverlap) ? static_cast<SOverlap*>(list.Allocate()) : nullptr;
    if (!pCell)
    {
        return false;
    }
    *pCell = SOverlap{a_pNode, m_pOverlapping};
    // Adding at the head reverses the order: nodes added as A, B, C are walked as C, B, A.
    m_pOverlapping = pCell;
    return true;
}

void CKPFGraphNode::FreeOverlappingNodes()
{
    while (m_pOverlapping)
    {
        SOverlap* pCell = m_pOverlapping;
        // The next pointer is read before the cell returns to the pool, which may reuse its
        // memory.
        m_pOverlapping = pCell->m_pNext;
        g_aKFreeLists[c_iOverlapFreeList].Free(pCell);
    }
}

int CKPFGraphNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    // More transitions than the u16 count holds would be lost from the walks.
    if (m_Area.Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &u32Count, 4) ||
        u32Count > c_u32MaxTransitions || !KReferencesFit(a_pFile, u32Count) || !AllocateTransitions(u32Count))
    {
        Destroy();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadReferenceOfKind(a_pFile, m_ppTransitions[i], CKPFGraphTransition::c_uIdent, true))
        {
            Destroy();
            return 0;
        }
    }
    // The count variable is reused here for the overlapping nodes. Any failure from here on also
    // drops the transitions already read, so the node is either complete or empty.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        Destroy();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        CKPFGraphNode* pNode = nullptr;
        if (!KReadReferenceOfKind(a_pFile, pNode, c_uIdent, true) || !AddOverlappingNode(pNode))
        {
            Destroy();
            return 0;
        }
    }
    return 1;
}

int16_t CKPFGraphNode::FindTransitionTo(CKPFGraphNode const* a_pNode) const
{
    for (uint16_t i = 0; i < m_u16TransitionCount; ++i)
    {
        // A null a_pNode matches the first transition that has no target.
        if (m_ppTransitions[i] && m_ppTransitions[i]->m_pTarget == a_pNode)
        {
            return int16_t(i);
        }
    }
    return -1;
}

// The last match wins, and the own index is returned without testing the own area. The early stop
// requires a list rising by minimum Y: with floors at 0, 3 and 6 and a point at y = 4, the first
// two are tested and the walk ends at 6. As cells are added at the head, the highest floor must be
// added first.
uint16_t CKPFGraphNode::FindBestNodeIndexForPoint(CVector3 const& a_vPoint) const
{
    uint16_t u16Best = m_u16NodeIndex;
    for (SOverlap const* pCell = m_pOverlapping; pCell; pCell = pCell->m_pNext)
    {
        CPFSector const& area = pCell->m_pNode->m_Area;
        if (area.m_Bounds.m_vMin.y > a_vPoint.y)
        {
            break;
        }
        if (area.IsInside(a_vPoint))
        {
            u16Best = pCell->m_pNode->m_u16NodeIndex;
        }
    }
    return u16Best;
}
