// A path slot's request, release and graph path.
#include "K/KServices/KServicePathFinding/CPFPathSlot.h"

#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

// Reuses the slot by resetting its status, lengths and positions; entries of an earlier path stay
// in the graph path array but no longer count.
void CPFPathSlot::Initialize(CPFPoint const& a_Start, CPFPoint const& a_End, CPFCharacter const& a_Character)
{
    m_u32Status = c_u32StatusNewRequest;
    m_u8Free = 0;
    m_Start = a_Start;
    m_End = a_End;
    m_Character.m_u32Word = a_Character.m_u32Word & 0xFFF;
    m_Character.m_fSize = a_Character.m_fSize;
    m_u32GraphPathLength = 0;
    m_u32CellPathLength = 0;
    m_u32GraphPosition = 0;
    m_u32CellPosition = 0;
    m_vLastPoint = a_Start.m_vPosition;
}

void CPFPathSlot::FreeSlot()
{
    // Clears bits 0 to 9 but keeps bits 10 and 11, so 0xFFE becomes 0xC00.
    m_Character.m_u32Word &= ~0x3FFu;
    m_u32Status = c_u32StatusFree;
    m_u8Free = 1;
    m_u32GraphPathLength = 0;
    m_u32CellPathLength = 0;
    m_u32GraphPosition = 0;
    m_u32CellPosition = 0;
}

void CPFPathSlot::SetGraphPath(uint32_t a_u32Count, CPFGraphNodeIndex const* a_pPath)
{
    uint32_t const u32Count = a_u32Count < c_u32GraphPathCapacity ? a_u32Count : c_u32GraphPathCapacity;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        // The source lists the goal first, so it is read backwards: 2, 1, 0 is stored as 0, 1, 2,
        // start node first.
        m_au16GraphPath[i] = a_pPath[u32Count - 1 - i].m_u16Index;
    }
    m_u32GraphPathLength = u32Count;
    m_u32GraphPosition = 0;
}
