// The service's immediate queries: the node of a point, walkability of a
// point, a segment within one node or across one transition or through the
// graph, the nearest point inside the graph, transitions between nodes, and
// dynamic obstacles across node borders.
#include <cmath>

#include "K/KBasic/CLine.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"

namespace
{
// Both bits are compared at once: the result equals the open flag alone when open is set and
// complex is clear.
constexpr uint32_t c_u32OpenSimpleMask = CKPFGraphTransition::c_u32FlagComplex | CKPFGraphTransition::c_u32FlagOpen;

// The portal count belongs to the test because callers go on to read m_pPortals[0] without a check
// of their own.
bool QueryIsOpenAndSimple(CKPFGraphTransition const& a_T)
{
    return (a_T.m_u32Flags & c_u32OpenSimpleMask) == CKPFGraphTransition::c_u32FlagOpen && a_T.m_u32PortalCount > 0;
}

float QuerySquaredDistance(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const dx = a_vA.x - a_vB.x, dy = a_vA.y - a_vB.y, dz = a_vA.z - a_vB.z;
    return dx * dx + dy * dy + dz * dz;
}

// The indices are cut to 8 bits, so the caller must first rule out neighbours beyond the grid: -1
// would turn into 255.
bool QueryIsCellBlocked(CPFGrid const& a_Grid, int a_iX, int a_iZ)
{
    return !a_Grid.IsCellWalkable(CPFCellIndex{uint8_t(a_iX), uint8_t(a_iZ)});
}
}  // namespace

bool CKSrvPathFinding::UpdateGraphNodeIndex(CPFPoint& a_rPoint) const
{
    CVector3 const& v = a_rPoint.m_vPosition;
    // An index from the overlaps or a target outside this graph is no answer.
    auto Answer = [&](CKPFGraphNode const& a_Node) {
        // The overlaps may name a better node than the one whose area was tested, so the refined
        // index is what gets stored. A refused index leaves the point as it was and the search
        // goes on.
        uint16_t const u16Best = a_Node.FindBestNodeIndexForPoint(v);
        if (u16Best >= m_Graph.m_u32Count)
        {
            return false;
        }
        a_rPoint.m_i16NodeIndex = int16_t(u16Best);
        return true;
    };
    if (CKPFGraphNode const* pNode = GetNode(a_rPoint.m_i16NodeIndex))
    {
        if (pNode->m_Area.IsInside(v) && Answer(*pNode))
        {
            return true;
        }
        // The order decides the answer where areas coincide: a neighbour reached from the hint
        // wins over a node with a lower index that the scan below would find first.
        for (uint16_t i = 0; i < pNode->m_u16TransitionCount; ++i)
        {
            CKPFGraphNode const* pTarget = pNode->m_ppTransitions[i] ? pNode->m_ppTransitions[i]->m_pTarget : nullptr;
            if (pTarget && pTarget->m_Area.IsInside(v) && Answer(*pTarget))
            {
                return true;
            }
        }
    }
    // Reached with a missing, stale or useless hint. The cost grows with the number of nodes, and
    // the lowest index wins.
    for (uint32_t i = 0; i < m_Graph.m_u32Count; ++i)
    {
        if (m_Graph.m_ppNodes[i]->m_Area.IsInside(v) && Answer(*m_Graph.m_ppNodes[i]))
        {
            return true;
        }
    }
    a_rPoint.m_i16NodeIndex = -1;
    return false;
}

bool CKSrvPathFinding::IsPointInGridWalkable(CPFPoint const& a_Point, CPFCharacter const& a_Character) const
{
    CKPFGraphNode* pNode = GetNode(a_Point.m_i16NodeIndex);
    if (!pNode)
    {
        return false;
    }
    CPFSector const& area = pNode->m_Area;
    CPFGrid& grid = pNode->m_Area.m_Grid;
    // The query is const, but the grid behind the node pointer is not: the settings for this
    // character stay in place after the call, so the next reader must set its own.
    grid.SetForCharacter(a_Character.m_u32Word);
    CVector3 const& v = a_Point.m_vPosition;
    CPFCellIndex const cell = area.FindIndexFromVector(v);
    // A point off the grid (beside the area, or an area larger than its grid) is not walkable.
    if (!area.IsPointInGrid(cell.x, cell.z) || !grid.IsCellWalkable(cell))
    {
        return false;
    }
    // Positive for a size below half a cell, which widens the box, and negative above it, which
    // shrinks the box. With cell size 1 and size 0.3 it is 0.2, so a box starting at x = 21.4
    // admits points from 21.2.
    float const m = g_fPFHalfFixedCellSize - a_Character.m_fSize;
    for (uint16_t i = 0; i < pNode->m_u16TransitionCount; ++i)
    {
        CKPFGraphTransition const* pT = pNode->m_ppTransitions[i];
        if (pT && QueryIsOpenAndSimple(*pT) && pT->IsCharacterAllowed(a_Character))
        {
            CBBox const& a = pT->m_pPortals[0].m_BoxA;
            // Height is not compared. The point's own cell has already been found free, so what
            // this exit skips is the test of the neighbours and of the grid's edge.
            if (v.x >= a.m_vMin.x - m && v.x <= a.m_vMax.x + m && v.z >= a.m_vMin.z - m && v.z <= a.m_vMax.z + m)
            {
                return true;
            }
        }
    }
    // The character's disc, in cell units, against the neighbours it reaches.
    float const s = a_Character.m_fSize * g_fPFInvertFixedCellSize;
    CVector2 const units = area.ToCellUnits(v);
    float const fx = units.x - cell.x;
    float const fz = units.y - cell.z;
    // For each axis the side the disc reaches: -1, 1 or 0 for none. With s = 0.3, fx = 0.2 gives
    // -1, fx = 0.5 gives 0 and fx = 0.8 gives 1. A size of up to half a cell can reach one side
    // per axis at most.
    int const sx = s > fx ? -1 : s > 1.0f - fx ? 1 : 0;
    int const sz = s > fz ? -1 : s > 1.0f - fz ? 1 : 0;
    int const x = cell.x, z = cell.z;
    // The edge of the grid counts as blocked. This must come before the neighbour tests, since it
    // also keeps x + sx and z + sz within the grid.
    if ((x == 0 && sx < 0) || (x >= grid.m_u8Width - 1 && sx > 0) || (z == 0 && sz < 0) ||
        (z >= grid.m_u8Height - 1 && sz > 0))
    {
        return false;
    }
    if ((sx != 0 && QueryIsCellBlocked(grid, x + sx, z)) || (sz != 0 && QueryIsCellBlocked(grid, x, z + sz)))
    {
        return false;
    }
    // The diagonal cell matters only if the disc covers the shared corner, so the squared distance
    // to that corner is compared. With s = 0.3, offsets of 0.2 and 0.2 give 0.09 against 0.08,
    // blocked; 0.25 and 0.25 give 0.125, free.
    if (sx != 0 && sz != 0 && QueryIsCellBlocked(grid, x + sx, z + sz))
    {
        float const dx = sx < 0 ? fx : 1.0f - fx;
        float const dz = sz < 0 ? fz : 1.0f - fz;
        if (s * s >= dx * dx + dz * dz)
        {
            return false;
        }
    }
    return true;
}

bool CKSrvPathFinding::IsPathWalkableInSameGrid(CPFPoint const& a_From, CPFPoint const& a_To,
                                                CPFCharacter const& a_Character, bool a_bThin) const
{
    CKPFGraphNode* pFrom = GetNode(a_From.m_i16NodeIndex);
    CKPFGraphNode* pTo = GetNode(a_To.m_i16NodeIndex);
    if (!pFrom || !pTo)
    {
        return false;
    }
    // Both grids are prepared here because either of them may be the one the line is tested on
    // below.
    pFrom->m_Area.m_Grid.SetForCharacter(a_Character.m_u32Word);
    pTo->m_Area.m_Grid.SetForCharacter(a_Character.m_u32Word);
    if (!pFrom->m_Area.IsInside(a_From.m_vPosition) || !pTo->m_Area.IsInside(a_To.m_vPosition) ||
        !IsPointInGridWalkable(a_From, a_Character) || !IsPointInGridWalkable(a_To, a_Character))
    {
        return false;
    }
    // The line is tested on one grid, so one area has to hold both ends. With different nodes the
    // target's area is tried first, then the start's; if neither holds both, the answer is false
    // even when a transition joins them.
    CPFSector const* pArea = nullptr;
    if (pFrom == pTo)
    {
        pArea = &pFrom->m_Area;
    }
    else if (pTo->m_Area.IsInside(a_From.m_vPosition))
    {
        pArea = &pTo->m_Area;
    }
    else if (pFrom->m_Area.IsInside(a_To.m_vPosition))
    {
        pArea = &pFrom->m_Area;
    }
    else
    {
        return false;
    }
    // Cell units count from the chosen area's own corner, so the conversion has to wait until the
    // area is known, also for the end that belongs to the other node.
    CVector2 const from = pArea->ToCellUnits(a_From.m_vPosition);
    CVector2 const to = pArea->ToCellUnits(a_To.m_vPosition);
    return a_bThin ? pArea->IsPathWalkable(from, to, false)
                   : pArea->IsPathWalkableWithWidth(from, to, a_Character.m_fSize, false);
}

bool CKSrvPathFinding::IsPathWalkableOnTwoGrids(CPFPoint const& a_From, CPFPoint const& a_To,
                                                CPFCharacter const& a_Character) const
{
    // Transitions have a direction: the one used leads from the start's node to the target's, and
    // one leading back does not help.
    CKPFGraphTransition const* pT = FindTransitionBetween(a_From.m_i16NodeIndex, a_To.m_i16NodeIndex);
    if (!pT || !QueryIsOpenAndSimple(*pT) || !pT->IsCharacterAllowed(a_Character))
    {
        return false;
    }
    // The crossing edge of box A named by the side code, in X-Z.
    CPFPortal const& portal = pT->m_pPortals[0];
    CBBox const& a = portal.m_BoxA;
    CLine2D edge;
    // Each edge is a corner and a direction spanning the whole side of the box: 0 is the maximum X
    // side, 1 the minimum X side, 2 the maximum Z side and the rest the minimum Z side.
    switch (portal.GetSideCode())
    {
    case 0: edge = CLine2D{{a.m_vMax.x, a.m_vMin.z}, {0.0f, a.m_vMax.z - a.m_vMin.z}}; break;
    case 1: edge = CLine2D{{a.m_vMin.x, a.m_vMin.z}, {0.0f, a.m_vMax.z - a.m_vMin.z}}; break;
    case 2: edge = CLine2D{{a.m_vMin.x, a.m_vMax.z}, {a.m_vMax.x - a.m_vMin.x, 0.0f}}; break;
    default: edge = CLine2D{{a.m_vMin.x, a.m_vMin.z}, {a.m_vMax.x - a.m_vMin.x, 0.0f}}; break;
    }
    CVector3 const& vFrom = a_From.m_vPosition;
    CVector3 const& vTo = a_To.m_vPosition;
    float const dx = vTo.x - vFrom.x, dz = vTo.z - vFrom.z;
    CLine2D const path{{vFrom.x, vFrom.z}, {dx, dz}};
    float u = 0.0f, fEdge = 0.0f;
    if (!path.FindLineIntersection(edge, u, fEdge))
    {
        return false;
    }
    // The character's radius as a fraction of the segment on each side of the crossing.
    float const v = a_Character.m_fSize / std::sqrt(dx * dx + dz * dz) + 0.001f;
    // A start nearer to the crossing than v leaves no stretch to test on this side.
    if (u - v > 0.0f)
    {
        // The cut point takes its own side's height and node index, because the query below wants
        // it inside that node's area.
        CPFPoint before{CVector3{vFrom.x + (u - v) * dx, vFrom.y, vFrom.z + (u - v) * dz}, a_From.m_i16NodeIndex};
        if (!IsPathWalkableInSameGrid(a_From, before, a_Character, false))
        {
            return false;
        }
    }
    float const w = u + v;
    if (w < 1.0f)
    {
        CPFPoint after{CVector3{vFrom.x + w * dx, vTo.y, vFrom.z + w * dz}, a_To.m_i16NodeIndex};
        if (!IsPathWalkableInSameGrid(after, a_To, a_Character, false))
        {
            return false;
        }
    }
    return true;
}

bool CKSrvPathFinding::IsPathWalkableInGraph(CPFPoint const& a_From, CPFPoint const& a_To,
                                             CPFCharacter const& a_Character, int16_t* a_pi16NodeCount)
{
    CKPFGraphNode const* pFrom = GetNode(a_From.m_i16NodeIndex);
    CKPFGraphNode const* pTo = GetNode(a_To.m_i16NodeIndex);
    if (!pFrom || !pTo || !pFrom->m_Area.IsInside(a_From.m_vPosition) || !pTo->m_Area.IsInside(a_To.m_vPosition))
    {
        return false;
    }
    // A false answer for want of a slot looks the same to the caller as a false answer for want of
    // a path.
    int8_t const i8Slot = FindFreeSlotInStock();
    if (i8Slot < 0)
    {
        return false;
    }
    CPFPathSlot& slot = m_aSlots[i8Slot];
    slot.Initialize(a_From, a_To, a_Character);
    SSearchResult const result = SearchPFGraph(slot);
    // The slot goes back before the result is looked at, so both ways out leave it free; the
    // result is a copy and outlives it.
    slot.FreeSlot();
    if (!(result.m_u32Status & CPFPathSlot::c_u32PointsAvailable))
    {
        return false;
    }
    // The count is written on success only and includes both end nodes: 2 for a path to a direct
    // neighbour.
    if (a_pi16NodeCount)
    {
        *a_pi16NodeCount = int16_t(result.m_u32Length);
    }
    return true;
}

CPFPoint CKSrvPathFinding::FindNearestPointInBox(CVector3 const& a_vPoint) const
{
    CPFPoint best{a_vPoint, -1};
    float fBest = 0.0f;
    for (uint32_t i = 0; i < m_Graph.m_u32Count; ++i)
    {
        CVector3 vNear;
        m_Graph.m_ppNodes[i]->m_Area.m_Bounds.GetNearestFromPoint(a_vPoint, vNear);
        float const fDistance = QuerySquaredDistance(a_vPoint, vNear);
        // The first node is taken whatever its distance, since fBest holds no real distance yet.
        // The strict comparison then lets the earlier of two equally near nodes stand.
        if (i == 0 || fDistance < fBest)
        {
            best = CPFPoint{vNear, int16_t(i)};
            fBest = fDistance;
        }
    }
    return best;
}

bool CKSrvPathFinding::IsValidOrFindNearestPointInTheBox(CPFPoint& a_rPoint) const
{
    CKPFGraphNode const* pNode = GetNode(a_rPoint.m_i16NodeIndex);
    if (!pNode)
    {
        // Without a node the point is left as it is, so false does not prove that it was moved.
        return false;
    }
    CBBox const& bounds = pNode->m_Area.m_Bounds;
    CVector3 const vOld = a_rPoint.m_vPosition;
    if (pNode->m_Area.IsInside(vOld))
    {
        return true;
    }
    CVector3 vNear;
    bounds.GetNearestFromPoint(vOld, vNear);
    float const dx = vNear.x - vOld.x, dy = vNear.y - vOld.y, dz = vNear.z - vOld.z;
    float const fLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Guards the division when the nearest point is the point itself.
    if (fLength > 0.0f)
    {
        // A little further in, so the point is inside rather than on the bounds.
        float const fScale = 0.001f / fLength;
        vNear = CVector3{vNear.x + dx * fScale, vNear.y + dy * fScale, vNear.z + dz * fScale};
    }
    // A height already within the bounds is kept, so only a point above or below them changes its
    // height.
    if (vOld.y >= bounds.m_vMin.y && vOld.y <= bounds.m_vMax.y)
    {
        vNear.y = vOld.y;
    }
    a_rPoint.m_vPosition = vNear;
    return false;
}

void CKSrvPathFinding::FindCellIndexAndInfos(CPFPoint const& a_Point, float& a_rfDx, float& a_rfDz,
                                             CPFCellIndex& a_rCell) const
{
    CKPFGraphNode const* pNode = GetNode(a_Point.m_i16NodeIndex);
    if (!pNode)
    {
        return;
    }
    CPFSector const& area = pNode->m_Area;
    a_rCell = area.FindIndexFromVector(a_Point.m_vPosition);
    // The offset is taken from the cell found above, not from a fresh rounding, so on the area's
    // maximum edge, where the last cell is returned, it is a whole cell size and not 0.
    a_rfDx = a_Point.m_vPosition.x - area.m_Bounds.m_vMin.x - a_rCell.x * g_fPFFixedCellSize;
    a_rfDz = a_Point.m_vPosition.z - area.m_Bounds.m_vMin.z - a_rCell.z * g_fPFFixedCellSize;
}

CKPFGraphTransition* CKSrvPathFinding::FindTransitionBetween(int a_iFrom, int a_iTo) const
{
    CKPFGraphNode const* pFrom = GetNode(a_iFrom);
    CKPFGraphNode const* pTo = GetNode(a_iTo);
    if (!pFrom || !pTo)
    {
        return nullptr;
    }
    int16_t const i16Index = pFrom->FindTransitionTo(pTo);
    return i16Index < 0 ? nullptr : pFrom->m_ppTransitions[i16Index];
}

bool CKSrvPathFinding::IsTransitionOpenBetween(int a_iFrom, int a_iTo) const
{
    CKPFGraphTransition const* pT = FindTransitionBetween(a_iFrom, a_iTo);
    // A missing transition answers false here and in the next query as well, so false there does
    // not mean complex.
    return pT && pT->IsOpen();
}

bool CKSrvPathFinding::IsTransitionSimpleBetween(int a_iFrom, int a_iTo) const
{
    CKPFGraphTransition const* pT = FindTransitionBetween(a_iFrom, a_iTo);
    return pT && !pT->IsComplex();
}

void CKSrvPathFinding::FindCellCenterFrom3dPosition(CPFPoint const& a_Point, CVector3& a_rvOut) const
{
    if (CKPFGraphNode const* pNode = GetNode(a_Point.m_i16NodeIndex))
    {
        a_rvOut = pNode->m_Area.FindVectorFromIndex(pNode->m_Area.FindIndexFromVector(a_Point.m_vPosition));
    }
}

bool CKSrvPathFinding::SetDynamicObstacleWide(int a_iNode, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn)
{
    bool abMarked[CPFGraph::c_u32MaxNodes] = {};
    if (CKPFGraphNode* pNode = GetNode(a_iNode))
    {
        pNode->m_Area.SetDynamicObstacle(a_vMin, a_vMax, a_bOn);
        abMarked[a_iNode] = true;
    }
    // The four corners differ in X-Z, but each is tried at one height: the first and third at the
    // minimum, the second and fourth at the maximum.
    CVector3 const aCorners[4] = {a_vMin, a_vMax, {a_vMin.x, a_vMin.y, a_vMax.z}, {a_vMax.x, a_vMax.y, a_vMin.z}};
    for (CVector3 const& vCorner : aCorners)
    {
        // Every corner starts afresh from the given node as its hint, so that node and its
        // neighbours are preferred to others holding the same place.
        CPFPoint corner{vCorner, int16_t(a_iNode)};
        if (UpdateGraphNodeIndex(corner) && !abMarked[corner.m_i16NodeIndex])
        {
            // The whole box is passed on, not the part near the corner; each area picks out its
            // own cells.
            m_Graph.m_ppNodes[corner.m_i16NodeIndex]->m_Area.SetDynamicObstacle(a_vMin, a_vMax, a_bOn);
            abMarked[corner.m_i16NodeIndex] = true;
        }
    }
    return true;
}
