// The path-following component: placement, targets, straight walks and the
// frame update that follows the service's path points.
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFPortal.h"

// Steers one mover along the points that the path-finding service hands out, or straight to the
// target when the grid allows it. SetTargetPosition only places the target and grades how far it
// moved, as the request state. Update acts on that grade: it refreshes the mover's node, lets mode
// and request state decide whether to keep, straighten or restart the walk, and then advances it.
// A walk along a path holds one of the service's slots from RestartPF until InternReleasePFSlot,
// while a straight walk holds none. The mover reads the result from m_vNextPoint and m_u32Status.
K_REGISTER_CLASS(CKPathFindingCpnt, CKPathFindingCpnt::c_uClassType, CKPathFindingCpnt::c_uClassID, 1);

namespace
{
// Whole status values, not masks. Bit 0 is set in each of the three (1, 17 and 33), so a test for
// "no path" has to compare for equality.
constexpr uint32_t c_u32FollowerNoPath = CPFPathSlot::c_u32StatusNoPath;
constexpr uint32_t c_u32FollowerGoalInvalid = CPFPathSlot::c_u32StatusGoalInvalid;
constexpr uint32_t c_u32FollowerOverflow = CPFPathSlot::c_u32StatusOverflow;

// Flag bits a to b, both included.
constexpr uint32_t FollowerFlagBits(int a_iFirst, int a_iLast)
{
    // Bits 2 to 9 give 0x3FF & ~0x3 = 0x3FC. Shifting 2 by a_iLast, instead of 1 by a_iLast + 1,
    // keeps the shift defined for bit 31.
    return ((2u << a_iLast) - 1u) & ~((1u << a_iFirst) - 1u);
}

// Height is ignored and no root is taken, so m_fThreshold, which is compared with this result, is
// a squared distance: 0.25 means within 0.5 units.
float FollowerSquaredHorizontal(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const fX = a_vA.x - a_vB.x;
    float const fZ = a_vA.z - a_vB.z;
    return fX * fX + fZ * fZ;
}

// Faces count as inside, so a point on a face shared by two boxes is in both, and the order of the
// search decides which box wins.
bool FollowerBoxContains(CBBox const& a_Box, CVector3 const& a_v)
{
    return a_v.x >= a_Box.m_vMin.x && a_v.x <= a_Box.m_vMax.x && a_v.y >= a_Box.m_vMin.y && a_v.y <= a_Box.m_vMax.y &&
           a_v.z >= a_Box.m_vMin.z && a_v.z <= a_Box.m_vMax.z;
}
}  // namespace

// Looked up on each call and null without the yellow pages or the service. TryStraight, RestartPF
// and IsCurrentTargetStillReachableInStraightLine dereference it unchecked, so they may run only
// after a caller has tested it, as Update does.
CKSrvPathFinding* CKPathFindingCpnt::Service()
{
    return g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
}

// ---- Level data ----------------------------------------------------------------------

int CKPathFindingCpnt::RecursiveRegistration(ESerializationType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKPathFindingCpnt::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Load applies the same mask, so run-time bits neither reach the file nor come in from one.
    uint32_t const u32Flags = m_u32Flags & c_u32StoredFlags;
    return a_pFile->Write(&m_fThreshold, 4) == 4 && m_BaseCharacter.Save(a_pFile) && a_pFile->Write(&u32Flags, 4) == 4
               ? 1
               : 0;
}

int CKPathFindingCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals first, so a short or corrupt file leaves the component as it
    // was, with its slot and request intact.
    float fThreshold = 0.0f;
    CPFCharacter character;
    uint32_t u32Flags = 0;
    // Distances and bands are computed from these: only finite numbers are taken.
    if (!KFileReadExact(a_pFile, &fThreshold, 4) || !character.Load(a_pFile) || !KFileReadExact(a_pFile, &u32Flags, 4) ||
        !std::isfinite(fThreshold) || !std::isfinite(character.m_fSize))
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    // Must come before m_u8Slot is overwritten below, or the service would keep that slot taken
    // with no owner left to free it.
    InternReleasePFSlot();
    m_fThreshold = fThreshold;
    m_BaseCharacter = character;
    m_CurrentCharacter = character;
    m_u32Flags = u32Flags & c_u32StoredFlags;
    SetRequestState(eRequestIdle);
    SetMode(eModeLoaded);
    m_u8Slot = c_u8NoSlot;
    m_i16NextNode = -1;
    m_u32PortalClassBits = 0x40;
    m_u32Status = 0;
    m_CurrentPosition.m_i16NodeIndex = -1;
    m_PathGoal.m_i16NodeIndex = -1;
    m_RequestedTarget.m_i16NodeIndex = -1;
    return 1;
}

// ---- Placement and targets -----------------------------------------------------------

void CKPathFindingCpnt::InternReleasePFSlot()
{
    // The guard makes repeated calls harmless, which callers rely on: RestartPF and the idle
    // branch of Update release without asking whether a slot is held. The exit flag goes too,
    // because the exit point belonged to the path in that slot.
    if (m_u8Slot != c_u8NoSlot)
    {
        if (CKSrvPathFinding* pService = Service())
        {
            pService->FreeSlot(int8_t(m_u8Slot));
        }
        m_u8Slot = c_u8NoSlot;
    }
    m_u32Flags &= ~c_u32FlagToExit;
}

// Drops the request along with the slot. With the state idle, Update reports status 17 for a mover
// on walkable ground until SetTargetPosition accepts a new target.
void CKPathFindingCpnt::ReleasePFSlot()
{
    InternReleasePFSlot();
    SetRequestState(eRequestIdle);
    SetMode(eModeReset);
    m_u32Status = 0;
}

// The node index is updated before the walkability test, which reads it from the same point. On
// failure the mode is off-area, and the next Update looks for a way back onto the grid.
bool CKPathFindingCpnt::ResetCurrentPosition(CVector3 const& a_vPosition)
{
    InternReleasePFSlot();
    SetRequestState(eRequestIdle);
    m_CurrentCharacter = m_BaseCharacter;
    m_CurrentPosition.m_vPosition = a_vPosition;
    CKSrvPathFinding* pService = Service();
    // Without the service no node holds anything.
    if (!pService || !pService->UpdateGraphNodeIndex(m_CurrentPosition) ||
        !pService->IsPointInGridWalkable(m_CurrentPosition, m_BaseCharacter))
    {
        if (!pService)
        {
            m_CurrentPosition.m_i16NodeIndex = -1;
        }
        m_u32Status = c_u32StatusOffAreaNone;
        SetMode(eModeOffArea);
        return false;
    }
    SetMode(eModeReset);
    m_u32Status = 0;
    return true;
}

// Places the target in a node, moves it to a free spot if its cell is blocked, then grades the
// change against m_PathGoal. No search starts here; Update reads the grade. On failure m_PathGoal
// keeps its old value, but the request is dropped.
bool CKPathFindingCpnt::SetTargetPosition(CVector3 const& a_vTarget, int16_t a_i16NodeHint)
{
    CKSrvPathFinding* pService = Service();
    m_RequestedTarget.m_vPosition = a_vTarget;
    bool bPlaced = false;
    if (pService)
    {
        if (a_i16NodeHint != -1)
        {
            m_RequestedTarget.m_i16NodeIndex = a_i16NodeHint;
            pService->IsValidOrFindNearestPointInTheBox(m_RequestedTarget);
        }
        else
        {
            m_RequestedTarget.m_i16NodeIndex = m_CurrentPosition.m_i16NodeIndex;
            if (!pService->UpdateGraphNodeIndex(m_RequestedTarget))
            {
                m_RequestedTarget = pService->FindNearestPointInBox(m_RequestedTarget.m_vPosition);
            }
        }
        CKPFGraphNode* pNode = pService->GetNode(m_RequestedTarget.m_i16NodeIndex);
        bPlaced = pNode != nullptr;
        if (pNode && !pService->IsPointInGridWalkable(m_RequestedTarget, m_BaseCharacter))
        {
            // The grid is read through a cost mask set for one character, so it has to be set for
            // this one before cells are searched for a free spot.
            pNode->m_Area.m_Grid.SetForCharacter(m_BaseCharacter.m_u32Word);
            CVector3 vFree;
            bPlaced = pNode->m_Area.FindNearestVectorInCellFromObstacleBis(m_RequestedTarget.m_vPosition, vFree,
                                                                           m_BaseCharacter.m_fSize);
            if (bPlaced)
            {
                m_RequestedTarget.m_vPosition = vFree;
            }
        }
    }
    if (!bPlaced)
    {
        m_u32Status = c_u32FollowerGoalInvalid;
        SetRequestState(eRequestNone);
        return false;
    }
    uint32_t const u32State = GetRequestState();
    // Without a request in progress there is nothing to compare with, and a goal in another node
    // needs another node sequence. Both cases ask for a full re-plan.
    if (u32State == eRequestNone || u32State == eRequestIdle || u32State == eRequestNew ||
        m_RequestedTarget.m_i16NodeIndex != m_PathGoal.m_i16NodeIndex)
    {
        SetRequestState(eRequestNew);
        m_PathGoal = m_RequestedTarget;
        return true;
    }
    // The service and the node are not null here: placing the target needed both, and the goal's
    // node equals the target's at this point.
    CPFSector const& rArea = pService->GetNode(m_PathGoal.m_i16NodeIndex)->m_Area;
    if (!(rArea.FindIndexFromVector(m_RequestedTarget.m_vPosition) == rArea.FindIndexFromVector(m_PathGoal.m_vPosition)))
    {
        SetRequestState(eRequestOtherCell);
        m_PathGoal = m_RequestedTarget;
        return true;
    }
    // A change of cell that Update has not handled yet must not be downgraded by a later small
    // move within the new cell.
    if (u32State != eRequestOtherCell)
    {
        // A move within the threshold leaves m_PathGoal alone, so small moves add up. With a
        // threshold of 0.25, a first step of 0.3 gives 0.09 and is ignored; a second one the same
        // way gives 0.36 and counts.
        if (FollowerSquaredHorizontal(m_RequestedTarget.m_vPosition, m_PathGoal.m_vPosition) > m_fThreshold)
        {
            SetRequestState(eRequestInCell);
            m_PathGoal = m_RequestedTarget;
        }
        else
        {
            SetRequestState(eRequestSame);
        }
    }
    return true;
}

// ---- Straight walks and re-planning --------------------------------------------------

bool CKPathFindingCpnt::IsReached(CVector3 const& a_vPoint) const
{
    return FollowerSquaredHorizontal(m_CurrentPosition.m_vPosition, a_vPoint) <= m_fThreshold;
}

// Sets the point, the goal and status 0x82, but neither mode nor slot; callers see to those.
void CKPathFindingCpnt::GoStraightToTarget()
{
    m_vNextPoint = m_RequestedTarget.m_vPosition;
    m_PathGoal = m_RequestedTarget;
    m_u32Status = CPFPathSlot::c_u32StatusGoal;
}

// Returns true only when the mover now walks straight at the target. On failure a_bRestart either
// starts a new search or keeps the present walk and marks it as following an outdated goal. False
// therefore does not mean that no path was requested.
bool CKPathFindingCpnt::TryStraight(bool a_bRestart)
{
    CKSrvPathFinding& rService = *Service();
    if (m_CurrentPosition.m_i16NodeIndex == m_RequestedTarget.m_i16NodeIndex)
    {
        if (rService.IsPathWalkableInSameGrid(m_CurrentPosition, m_RequestedTarget, m_BaseCharacter, false))
        {
            GoStraightToTarget();
            m_u32Flags &= ~FollowerFlagBits(2, 9);
            SetRequestState(eRequestSame);
            SetMode(eModeStraight);
            InternReleasePFSlot();
            return true;
        }
    }
    else if (rService.IsPathWalkableOnTwoGrids(m_CurrentPosition, m_RequestedTarget, m_BaseCharacter))
    {
        GoStraightToTarget();
        m_u32PortalClassBits = 1;
        // Has to follow GoStraightToTarget, which has just written 0x82; this status tells the
        // mover that the straight line leads into another node.
        m_u32Status = c_u32StatusStraightIntoNode;
        m_u32Flags = (m_u32Flags & ~FollowerFlagBits(2, 10)) | c_u32FlagSimple;
        SetRequestState(eRequestSame);
        SetMode(eModeStraight);
        InternReleasePFSlot();
        return true;
    }
    if (a_bRestart)
    {
        RestartPF();
    }
    else
    {
        m_u32Flags = (m_u32Flags | c_u32FlagFollowing) & ~c_u32FlagStraightOn;
    }
    return false;
}

// Frees the old slot before asking for a new one, so a full pool can still serve this component.
// If no slot is free, the mode becomes no-path and the status 33, and the next Update on walkable
// ground plans again. Bit 0 of the old status is carried over: 1 with a pending 0x204 gives 0x205.
bool CKPathFindingCpnt::RestartPF()
{
    InternReleasePFSlot();
    m_PathGoal = m_RequestedTarget;
    CKSrvPathFinding& rService = *Service();
    int8_t const i8Slot = rService.AskForPath(m_CurrentPosition, m_RequestedTarget, m_BaseCharacter);
    if (i8Slot < 0)
    {
        SetMode(eModeNoPath);
        m_u32Status = c_u32FollowerOverflow;
        return false;
    }
    m_u8Slot = uint8_t(i8Slot);
    // A retry of a failed search keeps the failure bit while it is pending.
    m_u32Status = (m_u32Status & 1) | rService.GetNextPoint(i8Slot, m_i16NextNode, m_vNextPoint);
    m_u32Flags &= ~FollowerFlagBits(1, 10);
    SetRequestState(eRequestSame);
    SetMode(eModePath);
    return true;
}

bool CKPathFindingCpnt::IsCurrentTargetStillReachableInStraightLine()
{
    if (m_u32Status & CPFPathSlot::c_u32ExitHandedOut)
    {
        return true;
    }
    // The next point is given the mover's own node index, so the test covers one grid only. A
    // status with the exit bit has returned above without a test.
    CPFPoint const next{m_vNextPoint, m_CurrentPosition.m_i16NodeIndex};
    return Service()->IsPathWalkableInSameGrid(m_CurrentPosition, next, m_BaseCharacter, true);
}

// ---- The frame update -----------------------------------------------------------------

uint32_t CKPathFindingCpnt::HandleNextPointResult(CKSrvPathFinding&, uint32_t a_u32Status)
{
    // The target moved within its cell while the path was kept, so the goal handed out is the old
    // one. Status 2 instead of 0x82 stops the mover from taking it for the end, and the
    // straight-on flag makes UpdatePath go on to the requested target from there.
    if ((a_u32Status & CPFPathSlot::c_u32GoalHandedOut) && (m_u32Flags & c_u32FlagFollowing))
    {
        m_u32Status = CPFPathSlot::c_u32PointsAvailable;
        m_u32Flags = (m_u32Flags | c_u32FlagStraightOn) & ~c_u32FlagFollowing;
        return m_u32Status;
    }
    if (a_u32Status & CPFPathSlot::c_u32ExitHandedOut)
    {
        // The next point is the node's exit point.
        m_u32Flags |= c_u32FlagToExit;
        m_u32Status = CPFPathSlot::c_u32PointsAvailable;
        return m_u32Status;
    }
    // Stored before the retry below, because RestartPF takes the failure bit from m_u32Status.
    // Only the exact value 1 is retried; an invalid start (9) or goal (17) would not be helped by
    // closed transitions.
    m_u32Status = a_u32Status;
    if (a_u32Status == c_u32FollowerNoPath)
    {
        // Once more with closed transitions allowed, for this request only.
        m_BaseCharacter.m_u32Word |= CPFCharacter::c_u32ClosedTransitions;
        RestartPF();
        m_BaseCharacter.m_u32Word &= ~CPFCharacter::c_u32ClosedTransitions;
    }
    return m_u32Status;
}

// Polls while the search is pending, otherwise waits until the next point is reached and then
// fetches the one after it. At a node's exit it checks the transition and switches to crossing
// mode.
uint32_t CKPathFindingCpnt::UpdatePath(CKSrvPathFinding& a_rService)
{
    int8_t const i8Slot = int8_t(m_u8Slot);
    if (m_u32Status & CPFPathSlot::c_u32Pending)
    {
        uint32_t u32New = a_rService.GetNextPoint(i8Slot, m_i16NextNode, m_vNextPoint);
        // Keeps 0x205 over repeated polls, so the mover can tell a retry after a failure from a
        // first search.
        if ((m_u32Status & 1) && (u32New & CPFPathSlot::c_u32Pending))
        {
            m_u32Status = u32New | 1;
            return m_u32Status;
        }
        if (u32New & CPFPathSlot::c_u32ExitHandedOut)
        {
            CKPFGraphTransition const* pTransition =
                a_rService.FindTransitionBetween(m_CurrentPosition.m_i16NodeIndex, m_i16NextNode);
            // The mover already stands at the exit and the way is shut or gone, so it plans again
            // instead of reporting a point to walk to.
            if (IsReached(m_vNextPoint) && (!pTransition || !pTransition->IsOpen()))
            {
                m_u32Status = u32New;
                RestartPF();
                return m_u32Status;
            }
        }
        return HandleNextPointResult(a_rService, u32New);
    }
    if (!IsReached(m_vNextPoint))
    {
        if ((m_u32Flags & c_u32FlagCheckStraight) && !IsCurrentTargetStillReachableInStraightLine())
        {
            RestartPF();
        }
        return m_u32Status;
    }
    if (!(m_u32Flags & c_u32FlagToExit))
    {
        // The end of the outdated path is reached. The slot is no longer needed, and the last
        // stretch to the requested target is walked straight.
        if (m_u32Flags & c_u32FlagStraightOn)
        {
            InternReleasePFSlot();
            SetMode(eModeStraight);
            m_u32Flags &= ~(c_u32FlagFollowing | c_u32FlagStraightOn);
            GoStraightToTarget();
            return m_u32Status;
        }
        if (m_u32Status & CPFPathSlot::c_u32GoalHandedOut)
        {
            InternReleasePFSlot();
            SetMode(eModeArrived);
            GoStraightToTarget();
            return m_u32Status;
        }
        return HandleNextPointResult(a_rService, a_rService.GetNextPoint(i8Slot, m_i16NextNode, m_vNextPoint));
    }
    // The exit point of the node is reached.
    CKPFGraphTransition const* pTransition =
        a_rService.FindTransitionBetween(m_CurrentPosition.m_i16NodeIndex, m_i16NextNode);
    // Transitions can close while the mover walks, so the state is checked again at the exit
    // itself.
    if (!pTransition || !pTransition->IsOpen())
    {
        RestartPF();
        return m_u32Status;
    }
    if (!(m_CurrentCharacter == m_BaseCharacter) && pTransition->m_u32PortalCount)
    {
        // The owner changed the character: it waits until the portal takes it.
        CPFPortal const* pPortal = &pTransition->m_pPortals[pTransition->m_u32PortalCount - 1];
        // Takes the first portal whose box A holds the mover. The last one is the fallback and is
        // not tested: with three portals, 0 and 1 are tested and 2 is used if neither fits.
        for (uint32_t i = 0; i + 1 < pTransition->m_u32PortalCount; ++i)
        {
            if (FollowerBoxContains(pTransition->m_pPortals[i].m_BoxA, m_CurrentPosition.m_vPosition))
            {
                pPortal = &pTransition->m_pPortals[i];
                break;
            }
        }
        // The exit flag stays set, so the next Update comes back here and asks again.
        if (!pPortal->Admits(m_CurrentCharacter))
        {
            return m_u32Status;
        }
    }
    CPFPathSlot const* pSlot = a_rService.GetSlot(i8Slot);
    // The entry point and class bits are copied out before the GetNextPoint call below sets the
    // slot to work on the next node.
    m_u32Flags &= ~c_u32FlagToExit;
    m_vNextPoint = pSlot->m_vEntryPoint;
    m_u32PortalClassBits = pSlot->m_u32PortalClassBits;
    SetMode(eModeCrossing);
    m_u32Flags = pTransition->IsComplex() ? (m_u32Flags & ~c_u32FlagSimple) : (m_u32Flags | c_u32FlagSimple);
    // Asks for the next node's grid search; the point is not used.
    int16_t i16Node = m_i16NextNode;
    // Locals take the output, so m_vNextPoint stays the entry point and m_i16NextNode stays the
    // node being entered, which UpdateCrossing compares with.
    CVector3 vUnused;
    a_rService.GetNextPoint(i8Slot, i16Node, vUnused);
    m_u32Status = CPFPathSlot::c_u32StatusExit;
    return m_u32Status;
}

uint32_t CKPathFindingCpnt::UpdateCrossing(CKSrvPathFinding& a_rService)
{
    // Both conditions are needed: the node index can change at the border, before the entry point
    // inside the new node is reached.
    if (m_CurrentPosition.m_i16NodeIndex != m_i16NextNode || !IsReached(m_vNextPoint))
    {
        return m_u32Status;
    }
    uint32_t const u32State = GetRequestState();
    bool const bInTargetNode = m_CurrentPosition.m_i16NodeIndex == m_RequestedTarget.m_i16NodeIndex;
    if (u32State == eRequestInCell && bInTargetNode)
    {
        if (TryStraightElseContinue())
        {
            return m_u32Status;
        }
        if (m_u32Status & CPFPathSlot::c_u32GoalHandedOut)
        {
            m_u32Flags = (m_u32Flags | c_u32FlagStraightOn) & ~c_u32FlagFollowing;
            m_u32Status = CPFPathSlot::c_u32PointsAvailable;
        }
    }
    else if ((u32State == eRequestOtherCell && bInTargetNode) || u32State == eRequestNew)
    {
        // Requests that came in during the crossing are handled only now, with the mover inside a
        // node. A target in another cell of a node further on does not restart here, as the node
        // sequence still leads to it.
        TryStraightElseRestartPF();
        return m_u32Status;
    }
    SetMode(eModePath);
    return HandleNextPointResult(a_rService,
                                 a_rService.GetNextPoint(int8_t(m_u8Slot), m_i16NextNode, m_vNextPoint));
}

uint32_t CKPathFindingCpnt::Update(CVector3 const& a_vPosition)
{
    m_CurrentPosition.m_vPosition = a_vPosition;
    CKSrvPathFinding* pService = Service();
    if (!pService)
    {
        // Nothing to follow without the service: as when no slot is free.
        m_CurrentPosition.m_i16NodeIndex = -1;
        m_u32Status = c_u32FollowerOverflow;
        return m_u32Status;
    }
    CKSrvPathFinding& rService = *pService;
    // Saved before UpdateGraphNodeIndex overwrites it, to notice a change of node below.
    int16_t const i16PreviousNode = m_CurrentPosition.m_i16NodeIndex;
    rService.UpdateGraphNodeIndex(m_CurrentPosition);
    uint32_t const u32State = GetRequestState();

    // A crossing mover changes node on purpose and may be between two areas, so neither the node
    // check nor the walkability check applies to it.
    if (GetMode() != eModeCrossing)
    {
        if (GetMode() == eModePath && m_CurrentPosition.m_i16NodeIndex != i16PreviousNode)
        {
            // The mover left the node whose corners it was following, for instance by a push.
            // No-path mode sends it to the default case below, which plans again from here.
            SetMode(eModeNoPath);
        }
        if (m_CurrentPosition.m_i16NodeIndex < 0 || !rService.IsPointInGridWalkable(m_CurrentPosition, m_BaseCharacter))
        {
            SetMode(eModeOffArea);
            InternReleasePFSlot();
            // The slot has just been released, so a request that was being followed must count as
            // new once the mover is back on the grid. States below eRequestSame are left alone.
            if (u32State >= eRequestSame)
            {
                SetRequestState(eRequestNew);
            }
            // Outside every node the search starts from the nearest point of a node's box. The
            // free spot found becomes m_vNextPoint, so the mover is led back even when it has no
            // target.
            CPFPoint const from = m_CurrentPosition.m_i16NodeIndex >= 0 ? m_CurrentPosition
                                                                         : rService.FindNearestPointInBox(a_vPosition);
            CKPFGraphNode* pNode = rService.GetNode(from.m_i16NodeIndex);
            bool bFound = false;
            if (pNode)
            {
                pNode->m_Area.m_Grid.SetForCharacter(m_BaseCharacter.m_u32Word);
                bFound = pNode->m_Area.FindNearestVectorInCellFromObstacleBis(from.m_vPosition, m_vNextPoint,
                                                                              m_BaseCharacter.m_fSize);
            }
            m_u32Status = bFound ? c_u32StatusOffAreaFound : c_u32StatusOffAreaNone;
            return m_u32Status;
        }
    }
    if (u32State == eRequestNone || u32State == eRequestIdle)
    {
        InternReleasePFSlot();
        SetMode(eModeArrived);
        m_u32Status = c_u32FollowerGoalInvalid;
        return m_u32Status;
    }

    bool const bInTargetNode = m_CurrentPosition.m_i16NodeIndex == m_RequestedTarget.m_i16NodeIndex;
    // First step: react to a changed target, which may change the mode. The second switch reads
    // the mode again, so a new plan takes effect in the same update.
    switch (GetMode())
    {
    case eModeArrived:
        if (u32State == eRequestOtherCell || u32State == eRequestNew ||
            (u32State == eRequestInCell && (m_u32Flags & c_u32FlagCheckStraight)))
        {
            TryStraightElseRestartPF();
        }
        else if (u32State == eRequestInCell)
        {
            // The target moved within one cell and line checks are off, so the walk starts without
            // a test.
            GoStraightToTarget();
            SetRequestState(eRequestSame);
            SetMode(eModeStraight);
            m_u32Flags &= ~c_u32FlagFollowing;
        }
        break;
    case eModeStraight:
        if (u32State == eRequestOtherCell || u32State == eRequestNew)
        {
            TryStraightElseRestartPF();
        }
        else if (u32State == eRequestInCell && !TryStraightElseContinue())
        {
            // The old point is still walked to, with status 2 instead of 0x82, and the straight-on
            // flag turns the mover to the new target once it gets there.
            m_u32Status = CPFPathSlot::c_u32PointsAvailable;
            m_u32Flags |= c_u32FlagStraightOn;
        }
        break;
    case eModePath:
        if (u32State == eRequestInCell && bInTargetNode)
        {
            if (!TryStraightElseContinue())
            {
                m_u32Flags |= c_u32FlagFollowing;
                // The old goal is already the next point, so HandleNextPointResult will not see it
                // again. The same switch is made here: 0x82 becomes 0x02 and straight-on replaces
                // following.
                if (m_u32Status & CPFPathSlot::c_u32GoalHandedOut)
                {
                    m_u32Flags = (m_u32Flags | c_u32FlagStraightOn) & ~c_u32FlagFollowing;
                    m_u32Status &= ~CPFPathSlot::c_u32GoalHandedOut;
                }
            }
        }
        else if ((u32State == eRequestOtherCell && bInTargetNode) || u32State == eRequestNew)
        {
            TryStraightElseRestartPF();
        }
        break;
    // A changed target waits until the entry point is reached; UpdateCrossing deals with it then.
    case eModeCrossing:
        break;
    default:  // no path, loaded, reset, off the area
        TryStraightElseRestartPF();
        break;
    }

    // The service ran out of room, so there are no points to advance along in this update.
    if (m_u32Status & CPFPathSlot::c_u32PoolOut)
    {
        return m_u32Status;
    }
    switch (GetMode())
    {
    case eModeArrived:
        if ((m_u32Flags & c_u32FlagCheckStraight) && !IsReached(m_vNextPoint))
        {
            RestartPF();  // pushed away from the target
        }
        return m_u32Status;
    case eModeStraight:
        if (IsReached(m_vNextPoint))
        {
            // The point reached was the old target. The mode stays straight and the next point
            // becomes the requested target; without the flag, the mover has arrived.
            if (m_u32Flags & c_u32FlagStraightOn)
            {
                m_u32Flags &= ~(c_u32FlagFollowing | c_u32FlagStraightOn);
            }
            else
            {
                SetMode(eModeArrived);
            }
            GoStraightToTarget();
            return m_u32Status;
        }
        if ((m_u32Flags & c_u32FlagCheckStraight) && !IsCurrentTargetStillReachableInStraightLine())
        {
            RestartPF();
        }
        return m_u32Status;
    case eModePath:
        return UpdatePath(rService);
    case eModeCrossing:
        return UpdateCrossing(rService);
    default:
        return m_u32Status;
    }
}
