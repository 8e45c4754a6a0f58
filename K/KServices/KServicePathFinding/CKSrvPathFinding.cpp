// The path-finding service: level data, slots, the graph and grid searches
// of each request and the points handed out to the mover.
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFPortal.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

K_REGISTER_CLASS(CKSrvPathFinding, CKSrvPathFinding::c_uClassType, CKSrvPathFinding::c_uClassID, 1);

namespace
{
CVector3 PortalBoxCenter(CBBox const& a_Box)
{
    return CVector3((a_Box.m_vMin.x + a_Box.m_vMax.x) * 0.5f, (a_Box.m_vMin.y + a_Box.m_vMax.y) * 0.5f,
                    (a_Box.m_vMin.z + a_Box.m_vMax.z) * 0.5f);
}

// The distances are only compared with each other, so the square root is left out; the order stays
// the same.
float PortalDistanceSquared(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const fX = a_vA.x - a_vB.x;
    float const fY = a_vA.y - a_vB.y;
    float const fZ = a_vA.z - a_vB.z;
    return fX * fX + fY * fY + fZ * fZ;
}
}  // namespace

// The newest service takes over the yellow pages entry, whoever held it before.
CKSrvPathFinding::CKSrvPathFinding()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServicePathFinding(this);
    }
}

// The entry is cleared only if it still points here. Destroying an older service must not remove a
// newer one that has registered since.
CKSrvPathFinding::~CKSrvPathFinding()
{
    if (g_pYellowPages && g_pYellowPages->GetServicePathFinding() == this)
    {
        g_pYellowPages->SetServicePathFinding(nullptr);
    }
}

// Both values are derived from the cell size and must be recomputed after each change of it. A
// size of 0.5 gives a half size of 0.25 and an inverse of 2. The size must not be zero, which Load
// makes sure of before calling this.
void CKSrvPathFinding::UpdatePFConstant()
{
    g_fPFHalfFixedCellSize = 0.5f * g_fPFFixedCellSize;
    g_fPFInvertFixedCellSize = 1.0f / g_fPFFixedCellSize;
}

// Each search gets its own tables. The two results are stored before they are combined, so the
// graph search is set up even if the cell search fails, and the service reports success only when
// both did.
int CKSrvPathFinding::InitializeService()
{
    bool const bCells =
        m_CellSearch.InitializeAstar(c_u32CellIndexTable, c_u32CellPool, c_u32CellThirdLimit, c_fCellWeight);
    bool const bGraph =
        m_GraphSearch.InitializeAstar(c_u32GraphIndexTable, c_u32GraphPool, c_u32GraphThirdLimit, c_fGraphWeight);
    return bCells && bGraph ? 1 : 0;
}

void CKSrvPathFinding::DestroyService()
{
    m_CellSearch.Destroy();
    m_GraphSearch.Destroy();
}

// Only a level save takes part; for other types there is nothing to register and the call still
// succeeds. The service registers itself first and then lets each node that exists register its
// own objects.
int CKSrvPathFinding::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    for (uint32_t i = 0; i < m_Graph.m_u32Count; ++i)
    {
        if (m_Graph.m_ppNodes[i])
        {
            m_Graph.m_ppNodes[i]->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CKSrvPathFinding::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return a_pFile->Write(&g_fPFFixedCellSize, 4) == 4 ? 1 : 0;
}

// Reads the graph first and, for a level, the cell size after it, so the order must match the
// data. Any failure destroys the graph, so no half-loaded one stays behind, and the global cell
// size changes only after the new value has passed its checks.
int CKSrvPathFinding::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!m_Graph.Load(a_pFile, a_eType))
    {
        m_Graph.Destroy();
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float fCellSize = 0.0f;
    // Every grid and search divides by it: only a finite positive size is taken.
    if (!KFileReadExact(a_pFile, &fCellSize, 4) || !std::isfinite(fCellSize) || !(fCellSize > 0.0f))
    {
        m_Graph.Destroy();
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    g_fPFFixedCellSize = fCellSize;
    UpdatePFConstant();
    return 1;
}

// Puts every transition of the graph back to its default state. The node test sits in the inner
// loop's condition, so a missing node is passed over without ending the outer loop.
void CKSrvPathFinding::SetDefaultState(bool)
{
    for (uint32_t i = 0; i < m_Graph.m_u32Count; ++i)
    {
        CKPFGraphNode* pNode = m_Graph.m_ppNodes[i];
        for (uint16_t t = 0; pNode && t < pNode->m_u16TransitionCount; ++t)
        {
            if (CKPFGraphTransition* pTransition = pNode->m_ppTransitions[t])
            {
                pTransition->OwnSetDefaultState();
            }
        }
    }
}

// Moves each busy slot on by at most one search. A slot whose graph search succeeds in this update
// gets its first grid search in the next one, which spreads the work over frames.
void CKSrvPathFinding::Update(IKTime*)
{
    for (CPFPathSlot& rSlot : m_aSlots)
    {
        if (!rSlot.IsFree())
        {
            UpdatePath(rSlot);
        }
    }
}

// ---- Requests -----------------------------------------------------------------------

int8_t CKSrvPathFinding::FindFreeSlotInStock() const
{
    // Takes the lowest free index. The result is an int8_t with -1 for a full stock, so the slot
    // count must not exceed 128.
    for (int i = 0; i < c_iSlotCount; ++i)
    {
        if (m_aSlots[i].IsFree())
        {
            return static_cast<int8_t>(i);
        }
    }
    return -1;
}

// Only stores the request; no search runs here, so the mover has to wait for later updates before
// GetNextPoint yields anything. With all slots taken it returns -1 and nothing is stored.
int8_t CKSrvPathFinding::AskForPath(CPFPoint const& a_Start, CPFPoint const& a_End, CPFCharacter const& a_Character)
{
    int8_t const i8Slot = FindFreeSlotInStock();
    if (i8Slot >= 0)
    {
        m_aSlots[i8Slot].Initialize(a_Start, a_End, a_Character);
    }
    return i8Slot;
}

void CKSrvPathFinding::FreeSlot(int8_t a_i8Slot)
{
    if (CPFPathSlot* pSlot = GetSlot(a_i8Slot))
    {
        pSlot->FreeSlot();
    }
}

void CKSrvPathFinding::FreeAllSlots()
{
    for (CPFPathSlot& rSlot : m_aSlots)
    {
        rSlot.FreeSlot();
    }
}

// Hands out one point per call: the corners inside the current node, then the exit towards the
// next node, and in the last node the goal. A path over two nodes with two and one corners gives
// corner, corner, exit, a wait for the next grid search, corner, goal. The caller must look at the
// returned status, since without a point a_rvPoint is left as it was. a_ri16Node is written only
// together with an exit.
uint32_t CKSrvPathFinding::GetNextPoint(int8_t a_i8Slot, int16_t& a_ri16Node, CVector3& a_rvPoint)
{
    CPFPathSlot* pSlot = GetSlot(a_i8Slot);
    if (!pSlot || pSlot->IsFree())
    {
        return CPFPathSlot::c_u32StatusNoPath;
    }
    CPFPathSlot& rSlot = *pSlot;
    if (rSlot.m_u32Status & (CPFPathSlot::c_u32Failed | CPFPathSlot::c_u32Pending))
    {
        return rSlot.m_u32Status;
    }
    // Once the goal has been given out, further calls repeat the same point and status, so a mover
    // may keep asking without running off the end of the path.
    if (rSlot.m_u32Status & CPFPathSlot::c_u32GoalHandedOut)
    {
        a_rvPoint = rSlot.m_vLastPoint;
        return rSlot.m_u32Status;
    }
    // This call gives no point. The search for the next node therefore starts only after the mover
    // has come back for more, not as soon as it was sent to the exit.
    if (rSlot.m_u32Status & CPFPathSlot::c_u32ExitHandedOut)
    {
        // The next node's grid search runs at the next update.
        rSlot.m_u32Status = CPFPathSlot::c_u32StatusGridPending;
        return rSlot.m_u32Status;
    }
    // 0xFFFF stands for having no node and is rejected by the comparison with the node count.
    uint16_t const u16Node =
        rSlot.m_u32GraphPosition < rSlot.m_u32GraphPathLength ? rSlot.m_au16GraphPath[rSlot.m_u32GraphPosition] : 0xFFFF;
    if (rSlot.m_u32CellPosition < rSlot.m_u32CellPathLength && u16Node < m_Graph.m_u32Count)
    {
        a_rvPoint = m_Graph.m_ppNodes[u16Node]->m_Area.FindVectorFromIndex(rSlot.m_aCellPath[rSlot.m_u32CellPosition]);
        ++rSlot.m_u32CellPosition;
    }
    else if (rSlot.m_u32GraphPosition + 1 < rSlot.m_u32GraphPathLength)
    {
        // The graph position moves on before the node is read, so a_ri16Node names the node being
        // entered, not the one being left. The old cell path still has its length here; the exit
        // status keeps it from being read until the grid search has replaced it.
        a_rvPoint = rSlot.m_vExitPoint;
        rSlot.m_u32Status = CPFPathSlot::c_u32StatusExit;
        ++rSlot.m_u32GraphPosition;
        rSlot.m_u32CellPosition = 0;
        a_ri16Node = static_cast<int16_t>(rSlot.m_au16GraphPath[rSlot.m_u32GraphPosition]);
    }
    else
    {
        a_rvPoint = rSlot.m_End.m_vPosition;
        rSlot.m_u32Status = CPFPathSlot::c_u32StatusGoal;
    }
    rSlot.m_vLastPoint = a_rvPoint;
    return rSlot.m_u32Status;
}

// ---- Searches -----------------------------------------------------------------------

void CKSrvPathFinding::UpdateSectors(CPFPathSlot& a_rSlot)
{
    UpdateGraphNodeIndex(a_rSlot.m_Start);
    UpdateGraphNodeIndex(a_rSlot.m_End);
}

void CKSrvPathFinding::UpdatePath(CPFPathSlot& a_rSlot)
{
    // The branches exclude each other, so a graph search and a grid search never run in the same
    // call for a slot.
    if (a_rSlot.m_u32Status & CPFPathSlot::c_u32GraphSearch)
    {
        if (a_rSlot.m_Character.m_u32Word & 1)
        {
            // The mover vouches for the node indices: only checked.
            auto const isHeld = [this](CPFPoint const& a_Point) {
                return a_Point.m_i16NodeIndex >= 0 && uint32_t(a_Point.m_i16NodeIndex) < m_Graph.m_u32Count &&
                       m_Graph.m_ppNodes[a_Point.m_i16NodeIndex]->m_Area.IsInside(a_Point.m_vPosition);
            };
            bool const bStart = isHeld(a_rSlot.m_Start);
            // The goal is reported first: if both points lie outside their nodes, the status is
            // the invalid goal. On the other route SearchPFGraph checks the start first.
            if (!isHeld(a_rSlot.m_End))
            {
                a_rSlot.m_u32Status = CPFPathSlot::c_u32StatusGoalInvalid;
                return;
            }
            if (!bStart)
            {
                a_rSlot.m_u32Status = CPFPathSlot::c_u32StatusStartInvalid;
                return;
            }
        }
        else
        {
            UpdateSectors(a_rSlot);
        }
        SSearchResult const result = SearchPFGraph(a_rSlot);
        // A node path alone holds no points for the mover, so success turns into a pending grid
        // search. A failure status is passed on as it is and ends the search.
        a_rSlot.m_u32Status = (result.m_u32Status & CPFPathSlot::c_u32PointsAvailable)
                                  ? CPFPathSlot::c_u32StatusGridPending
                                  : result.m_u32Status;
    }
    else if (a_rSlot.m_u32Status & CPFPathSlot::c_u32GridSearch)
    {
        a_rSlot.m_u32Status = SearchPFGrid(a_rSlot).m_u32Status;
    }
}

// Finds the sequence of nodes from start to goal and gives it to the slot. Both node indices are
// checked for being negative before they are cast to unsigned and compared with the count.
CKSrvPathFinding::SSearchResult CKSrvPathFinding::SearchPFGraph(CPFPathSlot& a_rSlot)
{
    int16_t const i16Start = a_rSlot.m_Start.m_i16NodeIndex;
    int16_t const i16Goal = a_rSlot.m_End.m_i16NodeIndex;
    if (i16Start < 0 || uint32_t(i16Start) >= m_Graph.m_u32Count)
    {
        return {CPFPathSlot::c_u32StatusStartInvalid, 0};
    }
    if (i16Goal < 0 || uint32_t(i16Goal) >= m_Graph.m_u32Count)
    {
        return {CPFPathSlot::c_u32StatusGoalInvalid, 0};
    }
    // FindPath takes no character, so the search can learn of it only through the graph. It must
    // be set for each request, as the last search may have been for another one.
    m_Graph.m_CurrentCharacter = a_rSlot.m_Character;
    CPFGraphNodeIndex const start{m_Graph.m_ppNodes[i16Start], uint16_t(i16Start)};
    CPFGraphNodeIndex const goal{m_Graph.m_ppNodes[i16Goal], uint16_t(i16Goal)};
    // The path lands in a buffer shared by all slots, so SetGraphPath has to take it over before
    // another slot's search writes there.
    int16_t const i16Length =
        m_GraphSearch.FindPath(m_Graph, start, goal, m_aGraphPath, CPFPathSlot::c_u32GraphPathCapacity);
    if (i16Length == 0)
    {
        return {CPFPathSlot::c_u32StatusNoPath, 0};
    }
    // A path the slot cannot hold is an overflow like the pool's.
    if (i16Length < 0 || uint32_t(i16Length) > CPFPathSlot::c_u32GraphPathCapacity)
    {
        return {CPFPathSlot::c_u32StatusOverflow, 0};
    }
    a_rSlot.SetGraphPath(uint32_t(i16Length), m_aGraphPath);
    return {CPFPathSlot::c_u32PointsAvailable, uint32_t(i16Length)};
}

// Chooses where the grid search begins and ends within the current node. For a node path 4, 7, 2
// it goes from the request's start to the portal from 4 to 7, then from the entry point to the
// portal from 7 to 2, and last from the entry point to the request's end. It returns false when no
// usable way leads to the next node.
bool CKSrvPathFinding::InitializeSearchPFGrid(CPFPathSlot& a_rSlot, CVector3& a_rvStart, CVector3& a_rvGoal)
{
    uint32_t const u32Position = a_rSlot.m_u32GraphPosition;
    // The entry point was stored while the previous node was handled, and the code below
    // overwrites it for the next node. It has to be read first.
    a_rvStart = u32Position == 0 ? a_rSlot.m_Start.m_vPosition : a_rSlot.m_vEntryPoint;
    if (u32Position + 1 >= a_rSlot.m_u32GraphPathLength)
    {
        a_rvGoal = a_rSlot.m_End.m_vPosition;
        return true;
    }
    uint16_t const u16Node = a_rSlot.m_au16GraphPath[u32Position];
    uint16_t const u16Next = a_rSlot.m_au16GraphPath[u32Position + 1];
    if (u16Node >= m_Graph.m_u32Count || u16Next >= m_Graph.m_u32Count)
    {
        return false;
    }
    CKPFGraphNode const* pNode = m_Graph.m_ppNodes[u16Node];
    int16_t const i16Transition = pNode->FindTransitionTo(m_Graph.m_ppNodes[u16Next]);
    if (i16Transition < 0)
    {
        return false;
    }
    CKPFGraphTransition const* pTransition = pNode->m_ppTransitions[i16Transition];
    if (!pTransition->m_u32PortalCount)
    {
        return false;
    }
    CPFPortal const* pChosen = nullptr;
    // Takes the admitted portal whose box A centre is nearest to the start. The strict comparison
    // keeps the earlier portal on a tie: squared distances 9, 4, 4 choose the second. fBest means
    // nothing until a first portal has been chosen, which is why pChosen is tested before it.
    if (pTransition->IsComplex())
    {
        float fBest = 0.0f;
        for (uint32_t i = 0; i < pTransition->m_u32PortalCount; ++i)
        {
            CPFPortal const& rPortal = pTransition->m_pPortals[i];
            if (!rPortal.Admits(a_rSlot.m_Character))
            {
                continue;
            }
            float const fDistance = PortalDistanceSquared(PortalBoxCenter(rPortal.m_BoxA), a_rvStart);
            if (!pChosen || fDistance < fBest)
            {
                pChosen = &rPortal;
                fBest = fDistance;
            }
        }
        // No portal lets this character through: the node cannot be left here.
        if (!pChosen)
        {
            return false;
        }
        a_rvGoal = PortalBoxCenter(pChosen->m_BoxA);
        a_rSlot.m_vEntryPoint = PortalBoxCenter(pChosen->m_BoxB);
    }
    else
    {
        // The goal is the point of box A nearest to the start. The entry into the next node is
        // that same point with one coordinate moved to a side of box B: with side code 0, a goal
        // of (5, 0, 3) and a box B ending at x = 6 the entry is (6, 0, 3).
        pChosen = &pTransition->m_pPortals[0];
        pChosen->m_BoxA.GetNearestFromPoint(a_rvStart, a_rvGoal);
        CVector3 vEntry = a_rvGoal;
        switch (pChosen->GetSideCode())
        {
        case 0: vEntry.x = pChosen->m_BoxB.m_vMax.x; break;
        case 1: vEntry.x = pChosen->m_BoxB.m_vMin.x; break;
        case 2: vEntry.z = pChosen->m_BoxB.m_vMax.z; break;
        default: vEntry.z = pChosen->m_BoxB.m_vMin.z; break;
        }
        a_rSlot.m_vEntryPoint = vEntry;
    }
    a_rSlot.m_u32PortalClassBits = pChosen->m_u32Word & 0x7F;
    // GetNextPoint hands this point out once the corners of the node are used up. The last node
    // returns earlier and leaves it alone, since its path ends at the goal.
    a_rSlot.m_vExitPoint = a_rvGoal;
    return true;
}

// Finds the way through one node: picks the two ends, searches the cells and stores only the
// corners in the slot. Each kind of failure gets its own status, and the slot's cell path is
// marked ready only at the very end.
CKSrvPathFinding::SSearchResult CKSrvPathFinding::SearchPFGrid(CPFPathSlot& a_rSlot)
{
    uint16_t const u16Node = a_rSlot.m_u32GraphPosition < a_rSlot.m_u32GraphPathLength
                                 ? a_rSlot.m_au16GraphPath[a_rSlot.m_u32GraphPosition]
                                 : 0xFFFF;
    if (u16Node >= m_Graph.m_u32Count)
    {
        return {CPFPathSlot::c_u32StatusNoPath, 0};
    }
    CPFSector& rArea = m_Graph.m_ppNodes[u16Node]->m_Area;
    CPFGrid& rGrid = rArea.m_Grid;
    // Slots crossing the same node share its grid, so it is set for this character again before
    // any cell is tested or searched.
    rGrid.SetForCharacter(a_rSlot.m_Character.m_u32Word);
    CVector3 vStart;
    CVector3 vGoal;
    if (!InitializeSearchPFGrid(a_rSlot, vStart, vGoal))
    {
        return {CPFPathSlot::c_u32StatusGoalInvalid, 0};
    }
    CPFCellIndex const start = rArea.FindIndexFromVector(vStart);
    CPFCellIndex const goal = rArea.FindIndexFromVector(vGoal);
    // The bounds come first, so that the walkable test is never asked about a cell outside the
    // grid.
    if (!rGrid.IsInside(start.x, start.z) || !rGrid.IsCellWalkable(start))
    {
        return {CPFPathSlot::c_u32StatusStartInvalid, 0};
    }
    if (!rGrid.IsInside(goal.x, goal.z) || !rGrid.IsCellWalkable(goal))
    {
        return {CPFPathSlot::c_u32StatusGoalInvalid, 0};
    }
    // The raw cell path goes into a large buffer shared by all slots. OptimizeGridPath reduces it
    // to corners that must fit the much more limited path of the slot itself, so a search can
    // succeed and still end as an overflow.
    int16_t const i16Length = m_CellSearch.FindPath(rGrid, start, goal, m_aCellPath, c_u32CellPool);
    if (i16Length == 0)
    {
        return {CPFPathSlot::c_u32StatusNoPath, 0};
    }
    if (i16Length < 0 || uint32_t(i16Length) > c_u32CellPool)
    {
        return {CPFPathSlot::c_u32StatusOverflow, 0};
    }
    uint16_t const u16Corners =
        rArea.OptimizeGridPath(vStart, vGoal, a_rSlot.m_Character.m_fSize, m_aCellPath, uint16_t(i16Length),
                               a_rSlot.m_aCellPath, uint16_t(CPFPathSlot::c_u32CellPathCapacity));
    // The overflow mark comes back in place of a count and must be caught before it is stored as a
    // length.
    if (u16Corners == CPFSector::c_u16PathOverflow)
    {
        return {CPFPathSlot::c_u32StatusOverflow, 0};
    }
    // A length of zero is fine: GetNextPoint then goes straight to the exit or the goal.
    a_rSlot.m_u32CellPathLength = u16Corners;
    a_rSlot.m_u32CellPosition = 0;
    return {CPFPathSlot::c_u32PointsAvailable, u16Corners};
}

// Searches at once and without a slot, and writes the raw cells to the caller's buffer. Both
// points must already carry the same valid node index, otherwise the result is -1. An end outside
// the grid or on a blocked cell gives 0; anything else is FindPath's own result, which the caller
// has to check for failure.
int16_t CKSrvPathFinding::FindNonOptimizedPathInGrid(CPFPoint const& a_Start, CPFPoint const& a_Goal,
                                                     CPFCharacter const& a_Character, CPFCellIndex* a_pPath,
                                                     uint32_t a_u32Capacity)
{
    int16_t const i16Node = a_Start.m_i16NodeIndex;
    // Once the start index is known to be valid, comparing it with the goal's index checks the
    // goal as well.
    if (i16Node < 0 || uint32_t(i16Node) >= m_Graph.m_u32Count || i16Node != a_Goal.m_i16NodeIndex)
    {
        return -1;
    }
    CPFSector& rArea = m_Graph.m_ppNodes[i16Node]->m_Area;
    CPFGrid& rGrid = rArea.m_Grid;
    rGrid.SetForCharacter(a_Character.m_u32Word);
    CPFCellIndex const start = rArea.FindIndexFromVector(a_Start.m_vPosition);
    CPFCellIndex const goal = rArea.FindIndexFromVector(a_Goal.m_vPosition);
    if (!rGrid.IsInside(start.x, start.z) || !rGrid.IsCellWalkable(start) || !rGrid.IsInside(goal.x, goal.z) ||
        !rGrid.IsCellWalkable(goal))
    {
        return 0;
    }
    return m_CellSearch.FindPath(rGrid, start, goal, a_pPath, a_u32Capacity);
}
