// What the boss wants next: every frame, before its state runs, it reads the
// leader's and its own cells, keeps its path to the leader and writes its
// movement and attack requests from the current sequence.
#include <algorithm>
#include <cmath>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

namespace
{
constexpr float c_fRadiansToDegrees = 57.29578f;
// Half a degree to either side of straight ahead, about 0.0087 radians once divided by
// c_fRadiansToDegrees.
constexpr float c_fAlignedDegrees = 0.5f;
constexpr float c_fCos45 = 0.70710677f;
constexpr float c_fPi = 3.14159265f;
// The aligned test's and the front half's bounds, as cosines.
r5boss::SAngleBound const c_AlignedBound =
    r5boss::AngleBound(double(c_fAlignedDegrees) / double(c_fRadiansToDegrees));
r5boss::SAngleBound const c_FrontHalfBound = r5boss::AngleBound(double(c_fPi) * 0.5);

// Half away from zero, as a step of one cell.
int RoundStep(float a_f)
{
    // The cast cuts towards zero, so the half has to carry the sign: 0.71 gives 1, -0.71 gives -1
    // and 0.49 gives 0.
    return a_f >= 0.0f ? int(a_f + 0.5f) : int(a_f - 0.5f);
}

// The cell one step away; false past the 8-bit range (0 - 1 is 255, outside).
CPFCellIndex Step(CPFCellIndex a_Cell, int a_iColumns, int a_iRows)
{
    // Nothing is checked here, so a caller has to ask IsInside before it reads the cell.
    return CPFCellIndex{uint8_t(a_Cell.x + a_iColumns), uint8_t(a_Cell.z + a_iRows)};
}
}  // namespace

bool CKHkR5Boss::GetLeaderPosition(CVector3& a_rvPosition) const
{
    // Cleared first, because Look ignores the result and then works with the zero vector when
    // there is no leader.
    a_rvPosition = CVector3();
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto const* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
    IKGrpHero const* pGroup = pCommon ? pCommon->GetHeroGroup() : nullptr;
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    if (!ppLeaders || !ppLeaders[0])
    {
        return false;
    }
    a_rvPosition = ppLeaders[0]->ExtGetPos();
    return true;
}

// Without a node the boss counts as standing at its initial position, facing +Z with +X on its
// right. With one, the axes come straight from the world matrix and are not normalised, so the dot
// products built on them are cosines only while that matrix carries no scale.
void CKHkR5Boss::GetBossFrame(CVector3& a_rvRight, CVector3& a_rvAt, CVector3& a_rvPosition) const
{
    if (!m_pBossNode)
    {
        a_rvRight = g_unitXVector;
        a_rvAt = g_unitZVector;
        a_rvPosition = m_vInitialPosition;
        return;
    }
    LwMatrix const& m = m_pBossNode->WorldMatrix();
    a_rvRight = CVector3(m.right.x, m.right.y, m.right.z);
    a_rvAt = CVector3(m.at.x, m.at.y, m.at.z);
    a_rvPosition = CVector3(m.pos.x, m.pos.y, m.pos.z);
}

// While UpdateBehavior runs, the direction tests share the one snapshot it took, so they agree
// with each other within a frame. Called at any other time, they read the positions afresh.
void CKHkR5Boss::Look(CVector3& a_rvLeader, CVector3& a_rvRight, CVector3& a_rvAt, CVector3& a_rvBoss) const
{
    if (m_pLook)
    {
        a_rvLeader = m_pLook->m_vLeader;
        a_rvRight = m_pLook->m_vRight;
        a_rvAt = m_pLook->m_vAt;
        a_rvBoss = m_pLook->m_vBoss;
        return;
    }
    GetLeaderPosition(a_rvLeader);
    GetBossFrame(a_rvRight, a_rvAt, a_rvBoss);
}

// Order matters here: cells first, then distances, then the attack choice, then the movement,
// which may still withdraw the attack just chosen.
void CKHkR5Boss::UpdateBehavior(IKTime* a_pTime)
{
    if (!m_pGrid)
    {
        return;
    }
    CVector3 vLeader;
    bool const bLeader = GetLeaderPosition(vLeader);
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    SLook const look{vLeader, vRight, vAt, vBoss};
    // The guard's initialiser both publishes the snapshot and binds the reference to m_pLook. Its
    // destructor clears the pointer on every return, and since it is declared after look it runs
    // before look goes away.
    struct SLookGuard
    {
        SLook const*& m_rp;
        ~SLookGuard() { m_rp = nullptr; }
    } const guard{m_pLook = &look};

    // 1. The leader's cell; outside the grid it takes the boss's cell of the last check.
    CPFCellIndex leaderNow;
    bool const bLeaderInside = m_pGrid->FindIndexFromVector(vLeader, leaderNow);
    if (bLeaderInside)
    {
        // The flag goes up only on a change of cell and stays up until UpdatePF has searched a
        // path, so a change seen during a motion is not lost.
        if (!(leaderNow == m_LeaderCell))
        {
            m_LeaderCell = leaderNow;
            m_u32BossFlags |= eFlagLeaderChanged;
        }
    }
    else
    {
        m_LeaderCell = m_BossCell;
    }
    // 2. The boss's own cell.
    m_pGrid->FindIndexFromVector(vBoss, m_BossCell);

    // 3. Without a sequence the boss has nothing to choose from, and without
    // a leader nothing to go for: it idles.
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    if (!pSequence || !bLeader)
    {
        m_fLeaderDistance = 0.0f;
        if (m_u8State != eStatic)
        {
            SetMovementRequest(0);
        }
        return;
    }
    CKR5BossSequence const& rSequence = *pSequence;

    // 5. The distance between the two cell centres, and the way from one to the other.
    CVector3 vLeaderCentre, vBossCentre;
    m_pGrid->FindVectorFromIndex(m_LeaderCell, vLeaderCentre);
    m_pGrid->FindVectorFromIndex(m_BossCell, vBossCentre);
    CVector3 const vBetween = KVec::Sub(vLeaderCentre, vBossCentre);
    float const fD = KVec::Length(vBetween);
    // In a shared cell the distance is 0; the division is skipped and vU stays the zero vector.
    CVector3 const vU = fD != 0.0f ? KVec::Scale(vBetween, 1.0f / fD) : vBetween;
    // 6.
    m_fLeaderDistance = bLeader ? KVec::Length(KVec::Sub(vLeader, vBoss)) : 0.0f;
    // Taken from the real positions, not the cell centres, so it still tells front from behind
    // when both stand in one cell.
    float const fFacingLeader = KVec::Dot(vAt, KVec::Normalized(KVec::Sub(vLeader, vBoss)));

    // 7 and 8. A running or requested attack is kept while it still makes sense.
    uint32_t const u32Running = GetAttackKind();
    uint32_t const u32Requested = GetAttackRequest();
    if (u32Running || u32Requested)
    {
        // Only a request that has not started is checked again; a running attack is left alone. In
        // either case nothing new is chosen this frame and the two waits below stand still.
        if (!u32Running && !IsNextAttackValid(u32Requested, fD))
        {
            SetAttackRequest(0);
        }
    }
    else if (bLeaderInside)
    {
        float const fDt = r5boss::FrameDelta(a_pTime);
        // Each wait counts up to its threshold and then stops: with a wait of 1.0 and frames of
        // 0.3 it ends at 1.2.
        if (m_fAttackWait < rSequence.m_fAttackWait)
        {
            m_fAttackWait += fDt;
        }
        if (m_fProjectileWait < rSequence.m_fProjectileWait)
        {
            m_fProjectileWait += fDt;
        }
        if (fD != 0.0f)
        {
            float const fCos = KVec::Dot(vAt, vU);
            // The cosine alone settles the clear cases, and the lambda with acos is asked only
            // near the edge. Facing +Z from cell (2, 0), a leader in (2, 3) gives a cosine of 1
            // and is aligned; one in (3, 3) is about 18 degrees off and is not.
            if (r5boss::IsWithinAngle(fCos, c_AlignedBound, [fCos] {
                    return std::acos(std::clamp(fCos, -1.0f, 1.0f)) * c_fRadiansToDegrees < c_fAlignedDegrees;
                }))
            {
                ChooseAttackBetweenAll(fD, rSequence, m_LeaderCell, a_pTime, vU);
            }
            else if (fFacingLeader >= 0.0f)
            {
                ChooseUnAlignedAttack(fD, rSequence, m_LeaderCell, a_pTime);
            }
        }
        else if (fFacingLeader < 0.0f)
        {
            SetMovementRequest(2);
        }
        else if (m_fAttackWait >= rSequence.m_fAttackWait)
        {
            // Same cell and not behind: kind 1 is requested without a draw. With a walking
            // sequence, step 10 takes it back if the leader is more than 45 degrees off.
            SetAttackRequest(1);
        }
    }
    // 9.
    if (u32Running)
    {
        return;
    }
    uint32_t const u32Motion = GetMotion();
    if (rSequence.m_u32Flags & CKR5BossSequence::eFlagWalk)
    {
        // 10. Walk along the path, or turn towards the leader or the path.
        if (u32Motion != 0)
        {
            // A motion under way is finished first, so the path is not replaced in the middle of a
            // step.
            return;
        }
        if (fD > 0.0f)
        {
            // Has to come before the status is read. It can also drop an attack requested a moment
            // ago in this same frame, if the leader has just changed cell.
            UpdatePF();
            uint8_t u8O;
            if (m_pGrid->m_u32PathStatus == CKR5BossGrid::ePathNone)
            {
                u8O = GetBossOrientationWithoutPF();
                // Without a path the boss may turn but not walk: eFacing would become request 1
                // below, while ePathUsedUp becomes 0.
                u8O = u8O == eFacing ? uint8_t(ePathUsedUp) : u8O;
            }
            else if (m_pGrid->GetCellWord(m_LeaderCell) & CKR5BossGrid::eCellWalk)
            {
                u8O = GetBossOrientationWithPF();
            }
            else if (m_pGrid->IsAtLastPFCell(vBoss))
            {
                // The leader's cell cannot be walked on and the path to its neighbour is done, so
                // the boss now turns towards the leader himself.
                u8O = GetBossOrientationWithoutPF();
                u8O = u8O == eFacing ? uint8_t(ePathUsedUp) : u8O;
            }
            else
            {
                u8O = GetBossOrientationWithPF();
            }
            // Ahead asks for a walk (1), either side or behind for a turn (2), and a used-up path
            // for neither (0).
            SetMovementRequest(u8O == eFacing ? 1 : (u8O <= eBehind ? 2 : 0));
        }
        else
        {
            uint8_t const u8O = GetBossOrientationWithoutPF();
            if (u8O >= eRightSide && u8O <= eBehind)
            {
                SetMovementRequest(2);
                SetAttackRequest(0);
            }
            else
            {
                SetMovementRequest(0);
            }
        }
        return;
    }
    // 11. A boss that may not walk only turns.
    if (u32Motion == 1)
    {
        // A walk still under way when the sequence does not allow walking is cut short by clearing
        // the motion bits, and its request goes with it.
        m_u32Phase &= ~c_u32MotionMask;
        if (GetMovementRequest() == 1)
        {
            SetMovementRequest(0);
        }
    }
    else if (u32Motion == 0)
    {
        // At 60 degrees off the cosine is 0.5 and the boss turns, giving up any attack request; at
        // 30 degrees it is 0.87 and nothing changes.
        if (fFacingLeader < c_fCos45)
        {
            SetMovementRequest(2);
            SetAttackRequest(0);
        }
    }
    else if (GetMovementRequest() == 1)
    {
        SetMovementRequest(0);
    }
}

// Returns true only after a search was started. The early exits leave eFlagLeaderChanged up, so
// the next call tries again.
bool CKHkR5Boss::UpdatePF()
{
    // Request 3 keeps the line it was chosen for, so the path is not touched while it is pending.
    if (!(m_u32BossFlags & eFlagLeaderChanged) || GetAttackRequest() == 3 || !m_pGrid)
    {
        return false;
    }
    CKR5BossGrid& rGrid = *m_pGrid;
    if (!rGrid.GetCell(m_LeaderCell))
    {
        rGrid.m_u32PathStatus = CKR5BossGrid::ePathNone;
        return false;
    }
    bool const bLeaderWalk = (rGrid.GetCellWord(m_LeaderCell) & CKR5BossGrid::eCellWalk) != 0;
    bool const bBossWalk = (rGrid.GetCellWord(m_BossCell) & CKR5BossGrid::eCellWalk) != 0;
    if (bLeaderWalk && bBossWalk)
    {
        rGrid.SearchPath(m_BossCell, m_LeaderCell);
    }
    else if (bLeaderWalk)
    {
        // The boss itself stands on a cell without walk, so there is no valid start for a search.
        rGrid.m_u32PathStatus = CKR5BossGrid::ePathNone;
        return false;
    }
    else
    {
        // The leader stands where the boss may not go: aim at its first walkable neighbour.
        static constexpr int c_aiSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        bool bFound = false;
        for (auto const& aiStep : c_aiSteps)
        {
            // The first walkable neighbour wins, not the nearest to the boss. With the leader in
            // (3, 3) and an obstacle in (4, 3), the goal is (2, 3).
            CPFCellIndex const next = Step(m_LeaderCell, aiStep[0], aiStep[1]);
            // IsInside comes first because a step left from column 0 wraps to 255.
            CKR5BossCell const* pCell = rGrid.IsInside(next) ? rGrid.GetCell(next) : nullptr;
            if (pCell && (rGrid.GetCellWord(next) & CKR5BossGrid::eCellWalk))
            {
                CVector3 vCorner;
                pCell->GetPosition(vCorner);
                CPFCellIndex goal;
                if (rGrid.FindIndexFromVector(vCorner, goal))
                {
                    rGrid.SearchPath(m_BossCell, goal);
                    bFound = true;
                }
                break;
            }
        }
        if (!bFound)
        {
            rGrid.m_u32PathStatus = CKR5BossGrid::ePathNone;
            return false;
        }
    }
    // The index counts into the path just replaced, so it has to restart together with it.
    m_i16PathIndex = 0;
    m_u32BossFlags &= ~eFlagLeaderChanged;
    uint32_t const u32Attack = GetAttackRequest();
    // Kinds 1, 2, 4 and 7 were chosen for the leader's old cell and are dropped; 3 has already
    // returned at the top.
    if ((u32Attack >= 1 && u32Attack <= 4) || u32Attack == 7)
    {
        // A projectile request survives a new path.
        SetAttackRequest(0);
    }
    return true;
}

// The step is in columns and rows, not world units, so callers normalise it. It is the zero vector
// without a grid or once the index is on the last cell: with a length of 6, from index 5 on.
CVector3 CKHkR5Boss::GetCurrentPFDirection() const
{
    int const iLength = m_pGrid ? m_pGrid->m_i16PathLength : 0;
    int const i = m_i16PathIndex;
    if (!m_pGrid || i >= iLength - 1 || i + 1 >= int(CKR5BossGrid::c_uPathCapacity))
    {
        return CVector3();
    }
    CPFCellIndex const from = i >= 0 ? m_pGrid->m_aPath[i] : CPFCellIndex{0, 0};
    CPFCellIndex const to = m_pGrid->m_aPath[i + 1];
    return CVector3(float(int(to.x) - int(from.x)), 0.0f, float(int(to.z) - int(from.z)));
}

uint8_t CKHkR5Boss::GetBossOrientationWithPF() const
{
    int const iLength = m_pGrid ? m_pGrid->m_i16PathLength : 0;
    if (m_i16PathIndex >= iLength - 1)
    {
        return ePathUsedUp;
    }
    CVector3 vLeader, vRight, vAt, vBoss;
    Look(vLeader, vRight, vAt, vBoss);
    CVector3 const vD = KVec::Normalized(GetCurrentPFDirection());
    // Rounding the cosine makes ahead and behind 60 degrees wide to each side, against the 45
    // degrees ahead used without a path. Facing +Z, a step towards +X gives 0 here and 1 against
    // vRight, hence eRightSide.
    switch (RoundStep(KVec::Dot(vAt, vD)))
    {
    case 1: return eFacing;
    case -1: return eBehind;
    case 0: return KVec::Dot(vRight, vD) > 0.0f ? eRightSide : eOtherSide;
    default: return eNoClearAnswer;
    }
}

uint8_t CKHkR5Boss::GetBossOrientationWithoutPF() const
{
    CVector3 vLeader, vRight, vAt, vBoss;
    Look(vLeader, vRight, vAt, vBoss);
    // Height is left out, so a leader above or below does not weaken the facing test.
    CVector3 const vD = KVec::Normalized(CVector3(vLeader.x - vBoss.x, 0.0f, vLeader.z - vBoss.z));
    float const fO = KVec::Dot(vAt, vD);
    if (fO >= c_fCos45)
    {
        return eFacing;
    }
    // From 45 to 90 degrees the leader is on a side, beyond that behind: 60 degrees gives 0.5 and
    // a side, 100 degrees gives -0.17 and eBehind.
    if (fO >= 0.0f)
    {
        return KVec::Dot(vRight, vD) > 0.0f ? eRightSide : eOtherSide;
    }
    return eBehind;
}

float CKHkR5Boss::GetCosineBetweenBossAndLeader(CVector3* a_pDirection) const
{
    CVector3 vLeader, vRight, vAt, vBoss;
    Look(vLeader, vRight, vAt, vBoss);
    CVector3 const vD = KVec::Normalized(KVec::Sub(vLeader, vBoss));
    if (a_pDirection)
    {
        *a_pDirection = vD;
    }
    return KVec::Dot(vAt, vD);
}

float CKHkR5Boss::GetAngleBetweenBossAndLeader(CVector3* a_pDirection) const
{
    // Rounding can push the cosine slightly past 1, where acos would return NaN; the clamp
    // prevents that. The result is in radians, from 0 to π.
    return std::acos(std::clamp(GetCosineBetweenBossAndLeader(a_pDirection), -1.0f, 1.0f));
}

// The cone is its full opening in radians, half to each side: π accepts a leader 80 degrees off
// and refuses one at 100.
bool CKHkR5Boss::IsLeaderInTargetCone(float a_fCone) const
{
    auto const Exact = [a_fCone](float a_fCos) {
        float const fAngle = std::acos(std::clamp(a_fCos, -1.0f, 1.0f));
        return fAngle <= a_fCone * 0.5f && fAngle >= -0.5f * a_fCone;
    };
    float const fCos = GetCosineBetweenBossAndLeader();
    if (a_fCone == c_fPi)
    {
        // The front half, the cone every caller asks for: its bound is known ahead.
        return r5boss::IsWithinAngle(fCos, c_FrontHalfBound, [&] { return Exact(fCos); });
    }
    return Exact(fCos);
}

void CKHkR5Boss::ChooseAttackBetweenAll(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                                        IKTime* a_pTime, CVector3 const& a_vU)
{
    // An obstacle on the line skips the draw altogether, leaving only the jump and the
    // projectiles.
    if (!IsObstacleBetweenBossAndLeader(m_BossCell, a_LeaderCell, a_vU) &&
        ChooseAlignedAttack(a_fD, a_rSequence, a_LeaderCell, a_pTime))
    {
        return;
    }
    ChooseUnAlignedAttack(a_fD, a_rSequence, a_LeaderCell, a_pTime);
}

bool CKHkR5Boss::ChooseAlignedAttack(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                                     IKTime*)
{
    if (m_fAttackWait < a_rSequence.m_fAttackWait || !m_pGrid)
    {
        return false;
    }
    uint8_t const u8Kind = a_rSequence.GetRandomAttack(m_pGrid->GetCell(a_LeaderCell), a_fD, m_pGrid, m_BossCell,
                                                       m_afAttackRanges, uint8_t(m_u32OrientationIndex));
    // Any other value from the draw means no attack, and the caller goes on to the unaligned
    // choice.
    if (u8Kind >= 1 && u8Kind <= 4)
    {
        SetAttackRequest(u8Kind);
        return true;
    }
    return false;
}

bool CKHkR5Boss::ChooseUnAlignedAttack(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                                       IKTime* a_pTime)
{
    // The jump involves no draw: it is taken as soon as the wait is over, the leader is beyond the
    // third range, and the sequence, his cell and the cells ahead all allow it. Otherwise a
    // projectile is tried.
    if (m_pGrid && m_fAttackWait >= a_rSequence.m_fAttackWait && a_fD > m_afAttackRanges[2] &&
        (a_rSequence.m_u32Flags & CKR5BossSequence::eFlagJump) &&
        (m_pGrid->GetCellWord(a_LeaderCell) & CKR5BossGrid::eCellJump) && !(m_BossCell == a_LeaderCell) &&
        m_pGrid->IsFowardCellsValidForJump(m_BossCell, uint8_t(m_u32OrientationIndex), a_fD))
    {
        SetAttackRequest(4);
        return true;
    }
    return ChooseProjectileAttack(a_fD, a_rSequence, a_LeaderCell, a_pTime);
}

bool CKHkR5Boss::ChooseProjectileAttack(float, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                                        IKTime*)
{
    if (!m_pGrid || m_fProjectileWait < a_rSequence.m_fProjectileWait || !IsLeaderInTargetCone(c_fPi))
    {
        return false;
    }
    uint8_t const u8Kind = a_rSequence.GetRandomProjectileAttack(m_pGrid->GetCell(a_LeaderCell));
    // Reset even when the draw yields nothing, so a failed draw also costs a full wait.
    m_fProjectileWait = 0.0f;
    if (u8Kind == 5 || u8Kind == 6)
    {
        SetAttackRequest(u8Kind);
        return true;
    }
    return false;
}

// Repeats the conditions of place that can change while a request is pending, using the cells and
// the snapshot of this frame. Kinds without a case, 0 and 7 among them, stay valid.
bool CKHkR5Boss::IsNextAttackValid(uint32_t a_u32Kind, float a_fD) const
{
    bool const bSameCell = m_BossCell == m_LeaderCell;
    switch (a_u32Kind)
    {
    case 1: return bSameCell;
    case 2: return IsLeaderInTargetCone(c_fPi) && a_fD < m_afAttackRanges[1];
    case 3:
        return !bSameCell && m_pGrid &&
               m_pGrid->IsFowardCellIsValidForPicked(m_BossCell, uint8_t(m_u32OrientationIndex));
    case 4: return !bSameCell && m_pGrid && (m_pGrid->GetCellWord(m_LeaderCell) & CKR5BossGrid::eCellJump);
    case 5:
    case 6: return !bSameCell && IsLeaderInTargetCone(c_fPi);
    default: return true;
    }
}

bool CKHkR5Boss::IsObstacleBetweenBossAndLeader(CPFCellIndex a_Boss, CPFCellIndex a_Leader,
                                                CVector3 const& a_vU) const
{
    if (a_Boss == a_Leader || !m_pGrid)
    {
        return false;
    }
    // The direction becomes one of eight steps: (0.71, 0, 0.71) walks the diagonal, (0.32, 0,
    // 0.95) goes straight along z.
    int const iSx = RoundStep(a_vU.x);
    int const iSz = RoundStep(a_vU.z);
    // A zero step would never leave the boss's cell.
    if (iSx == 0 && iSz == 0)
    {
        return false;
    }
    // The line leaves the grid at the latest after 255 steps on 8-bit indices.
    CPFCellIndex cell = a_Boss;
    for (int i = 0; i < 256; ++i)
    {
        cell = Step(cell, iSx, iSz);
        if (!m_pGrid->IsInside(cell))
        {
            return false;
        }
        // Tested before the comparison with the leader's cell, so an obstacle in that cell counts
        // too. The boss's own cell is never tested, as the step comes first.
        if (m_pGrid->GetCellWord(cell) & CKR5BossGrid::eCellObstacle)
        {
            return true;
        }
        if (cell == a_Leader)
        {
            return false;
        }
    }
    return false;
}
