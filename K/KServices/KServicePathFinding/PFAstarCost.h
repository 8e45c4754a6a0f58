// What the two A* searches of the path-finding service walk: grid cells
// (four neighbours, the palette cost of the cell entered, squared distance
// to the goal) and graph nodes (the open transitions a character may take,
// 2 per transition, no heuristic: breadth-first by transition count).
#pragma once

#include <cstdint>

#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFGraph.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServicePathFinding/TAstar.h"

// A grid cell as the cell search sees it: its neighbours, in search order.
template <class T>
struct TAstarCell
{
    // (x, z - 1), (x + 1, z), (x, z + 1), (x - 1, z), each while the
    // coordinate stays within T.
    template <class TFn>
    static void ForEachAdjacent(TAstarCellIndex<T> a_Cell, TFn&& a_Fn)
    {
        constexpr T c_Max = T(~T(0));
        if (a_Cell.z > 0)
        {
            a_Fn(TAstarCellIndex<T>{a_Cell.x, T(a_Cell.z - 1)});
        }
        if (a_Cell.x < c_Max)
        {
            a_Fn(TAstarCellIndex<T>{T(a_Cell.x + 1), a_Cell.z});
        }
        if (a_Cell.z < c_Max)
        {
            a_Fn(TAstarCellIndex<T>{a_Cell.x, T(a_Cell.z + 1)});
        }
        if (a_Cell.x > 0)
        {
            a_Fn(TAstarCellIndex<T>{T(a_Cell.x - 1), a_Cell.z});
        }
    }
};

// Cells are read through the grid's cost mask and the shared palette, which
// the caller set for its character.
struct IPFGridCostEuclidSquare
{
    static unsigned Key(CPFGrid const& a_rGrid, CPFCellIndex a_Cell) { return unsigned(a_rGrid.m_u8Width) * a_Cell.z + a_Cell.x; }
    static unsigned KeyCount(CPFGrid const& a_rGrid) { return unsigned(a_rGrid.m_u8Width) * a_rGrid.m_u8Height; }
    static bool Same(CPFCellIndex a_A, CPFCellIndex a_B) { return a_A == a_B; }
    static float Heuristic(CPFGrid const&, CPFCellIndex a_Cell, CPFCellIndex a_Goal, float a_fWeight)
    {
        int const iDx = int(a_Cell.x) - int(a_Goal.x);
        int const iDz = int(a_Cell.z) - int(a_Goal.z);
        return a_fWeight * float(iDx * iDx + iDz * iDz);
    }
    static unsigned MaxNeighbours(CPFGrid const&, CPFCellIndex) { return 4; }
    template <class TFn>
    static void ForEachNeighbour(CPFGrid const& a_rGrid, CPFCellIndex a_Cell, TFn&& a_Fn)
    {
        TAstarCell<unsigned char>::ForEachAdjacent(a_Cell, [&](CPFCellIndex a_Next) {
            if (a_Next.x < a_rGrid.m_u8Width && a_Next.z < a_rGrid.m_u8Height)
            {
                uint8_t const u8Cost = a_rGrid.FindPaletteCost(a_Next);
                if (CPFGrid::IsCostWalkable(u8Cost))
                {
                    a_Fn(a_Next, float(u8Cost));
                }
            }
        });
    }
};

// Transitions usable by the graph's current character: open (or the
// character may take closed ones), allowing it, and leading to a node of the graph.
struct IPFGraphCost
{
    static constexpr float c_fTransitionCost = 2.0f;

    static unsigned Key(CPFGraph const&, CPFGraphNodeIndex const& a_Node) { return a_Node.m_u16Index; }
    static unsigned KeyCount(CPFGraph const& a_rGraph) { return a_rGraph.m_u32Count; }
    static bool Same(CPFGraphNodeIndex const& a_A, CPFGraphNodeIndex const& a_B) { return a_A.m_u16Index == a_B.m_u16Index; }
    static float Heuristic(CPFGraph const&, CPFGraphNodeIndex const&, CPFGraphNodeIndex const&, float a_fWeight)
    {
        return a_fWeight * 0.0f;
    }
    static unsigned MaxNeighbours(CPFGraph const&, CPFGraphNodeIndex const& a_Node)
    {
        return a_Node.m_pNode->m_u16TransitionCount;
    }
    template <class TFn>
    static void ForEachNeighbour(CPFGraph const& a_rGraph, CPFGraphNodeIndex const& a_Node, TFn&& a_Fn)
    {
        CKPFGraphNode const* pNode = a_Node.m_pNode;
        CPFCharacter const& rCharacter = a_rGraph.m_CurrentCharacter;
        bool const bClosedToo = (rCharacter.m_u32Word & CPFCharacter::c_u32ClosedTransitions) != 0;
        for (uint16_t i = 0; i < pNode->m_u16TransitionCount; ++i)
        {
            CKPFGraphTransition const* pTransition = pNode->m_ppTransitions[i];
            if (!pTransition || !(pTransition->IsOpen() || bClosedToo) || !pTransition->IsCharacterAllowed(rCharacter))
            {
                continue;
            }
            CKPFGraphNode* pTarget = pTransition->m_pTarget;
            if (!pTarget || pTarget->m_u16NodeIndex >= a_rGraph.m_u32Count ||
                a_rGraph.m_ppNodes[pTarget->m_u16NodeIndex] != pTarget)
            {
                continue;
            }
            a_Fn(CPFGraphNodeIndex{pTarget, pTarget->m_u16NodeIndex}, c_fTransitionCost);
        }
    }
};

using CPFGraphAstar = TAstar<CKPFGraphNode, CPFGraphNodeIndex, CPFGraph, IPFGraphCost>;
using CPFCellAstar = TAstar<TAstarCell<unsigned char>, CPFCellIndex, CPFGrid, IPFGridCostEuclidSquare>;
