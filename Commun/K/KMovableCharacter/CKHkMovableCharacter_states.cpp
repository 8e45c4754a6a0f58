// The movable character's six states and the movement they share: roaming
// on the ground or in the air towards random targets in the zone, running a
// path, waiting, fleeing and reacting to a hit, with the box, grid and
// ground tests that turn a blocked walker aside.
#include <cmath>

#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

namespace kmovablestates
{
namespace
{
// Given to the heading as its turn speed by the escape and collision states, in place of whatever
// speed was set before.
constexpr float c_fTwoPi = 6.2831855f;
constexpr uint32_t c_u32GridPalette = 2;
constexpr uint8_t c_u8GridMask = 0xF7;

// Linear between the two bounds: with 2 and 6, a draw of 0.25 gives 3. Equal bounds give a fixed
// value.
float RandomIn(float a_fMin, float a_fMax)
{
    return a_fMin + (a_fMax - a_fMin) * KRandUnit(KRandK());
}

// The result is not renormalised: (0.6, 0.8, 0) becomes a vector of length 0.6.
CVector3 Horizontal(CVector3 const& a_v)
{
    return CVector3(a_v.x, 0.0f, a_v.z);
}

// Both the x and the z of a and b differ in sign: the target was passed.
bool Passed(CVector3 const& a_vBefore, CVector3 const& a_vAfter)
{
    // Catches a fast step that jumps over the arrival radius: from an offset of (0.3, 0.4) to
    // (-0.3, -0.4) the distance is still 0.5, but both signs have flipped. A component that is
    // zero on either side does not count as a change.
    return a_vBefore.x * a_vAfter.x < 0.0f && a_vBefore.z * a_vAfter.z < 0.0f;
}
}  // namespace
}  // namespace kmovablestates

namespace ks = kmovablestates;

// ---- Shared movement --------------------------------------------------------------------

bool CKHkMovableCharacter::ApplyNewAt(CVector3 const& a_vDirection)
{
    // The heading comes from the acos of z, so rounding must not push a component past 1. The
    // clamp does not normalise; callers are expected to pass a unit direction.
    CVector3 d = a_vDirection;
    d.x = std::fmax(-1.0f, std::fmin(1.0f, d.x));
    d.y = std::fmax(-1.0f, std::fmin(1.0f, d.y));
    d.z = std::fmax(-1.0f, std::fmin(1.0f, d.z));
    m_oHeading.m_fTarget = GetAngleFromAtVector(d);
    float const h = m_oHeading.UpdateCurrentValue(Dt());
    SetAxesFromHeading(h);
    // An exact comparison: it holds only once the smoothed heading sits on its target. The roaming
    // states ignore the result, while the collision state uses it to move on to its next step.
    return m_oHeading.m_fCurrent == m_oHeading.m_fTarget;
}

// Mixes the node's forward and right axes, so the turn always goes to the right side. A blend of 0
// goes straight on; the largest, 0.4, gives 0.3 forward and 0.2 right, about 34 degrees. With unit
// axes the result is only 0.36 to 0.5 long, so callers that need a unit vector must normalise it.
void CKHkMovableCharacter::NewAt(CVector3& a_rvDirection)
{
    // A blocked character keeps turning the same way.
    if (!(m_uStateFlags & eBlocked))
    {
        m_fTurnBlend = KRandUnit(KRandK()) * c_fMaxBlend;
    }
    float const b = m_fTurnBlend;
    CVector3 const d = KVec::Add(KVec::Scale(NodeForward(), 0.5f * (1.0f - b)), KVec::Scale(NodeRight(), 0.5f * b));
    a_rvDirection = ks::Horizontal(d);
}

void CKHkMovableCharacter::StopMoving()
{
    m_oSpeed.m_fTarget = 0.0f;
    m_oSpeed.m_fCurrent = 0.0f;
}

// Common answer of the box, grid and ground tests to a refused step: a new direction, no speed,
// and the position put back to where the node still stands. eWillStop survives, so a walker that
// had already decided to stop will wait at the obstacle.
void CKHkMovableCharacter::Block(uint16_t a_u16Flag, CVector3& a_rvPosition, CVector3& a_rvDirection)
{
    // Must come before the flag is set: NewAt draws a new blend only while no blocking flag is up,
    // so the first refused frame picks the turn and the following ones keep it.
    NewAt(a_rvDirection);
    m_uStateFlags = uint16_t((m_uStateFlags & ~(eWantsToWait | eFleeing | eDecisionTaken)) | a_u16Flag);
    StopMoving();
    a_rvPosition = NodePosition();
}

// Chooses the speed target from the distance left. Far away it is the move speed; within the
// braking distance one random draw decides whether to stop, and later frames apply that decision.
// eDecisionTaken keeps the draw from being repeated every frame, which would make a stop almost
// certain.
void CKHkMovableCharacter::StopDecision(float a_fDistance)
{
    if (!(m_uCharacterFlags & eMayWait))
    {
        m_oSpeed.m_fTarget = m_fMoveSpeed;
        return;
    }
    float const v = m_oSpeed.m_fCurrent;
    // Without an acceleration the speed never changes: nothing to brake for.
    float const fBrake = m_fAcceleration > 0.0f ? 2.0f * v * v / m_fAcceleration : 0.0f;
    // The braking distance is 2v²/a: a speed of 2 and an acceleration of 4 give 2. As a stopping
    // character slows, this distance shrinks too, and once it is below the distance left the move
    // speed is wanted again. The speed thus settles near sqrt(a * distance / 2), about 1 with 0.5
    // left, and the target is still reached.
    if (a_fDistance > fBrake)
    {
        m_oSpeed.m_fTarget = m_fMoveSpeed;
    }
    else if (m_uStateFlags & eDecisionTaken)
    {
        if (m_uStateFlags & eWillStop)
        {
            m_oSpeed.m_fTarget = 0.0f;
        }
    }
    else
    {
        if (KRandUnit(KRandK()) <= m_fWaitProbability)
        {
            m_uStateFlags |= eWillStop;
        }
        m_uStateFlags |= eDecisionTaken;
    }
}

// For characters whose move speed is 0: they stay in place and only the timer runs. The range
// bounds, distances elsewhere, serve here as the shortest and longest time between two draws for a
// wait.
void CKHkMovableCharacter::UpdateNoMove()
{
    if (m_fTimer < 0.0f)
    {
        if (KRandUnit(KRandK()) <= m_fWaitProbability)
        {
            // The timer stays negative here, so the draw is repeated each frame until the state is
            // left; entering a moving state sets a new timer.
            m_uStateFlags |= eWantsToWait;
        }
        else
        {
            m_fTimer = ks::RandomIn(m_fRangeMin, m_fRangeMax);
        }
    }
    else
    {
        m_fTimer -= Dt();
    }
    if (m_pSounds)
    {
        LoopSound(eSoundMoving);
    }
}

// Looks at x and z only. Without a zone, neither the step nor the flag is touched.
void CKHkMovableCharacter::TestBox(CVector3& a_rvPosition, CVector3& a_rvDirection)
{
    if (!m_bHasZone)
    {
        return;
    }
    if (InsideZoneXZ(a_rvPosition))
    {
        m_uStateFlags &= uint16_t(~eOutsideZone);
        return;
    }
    Block(eOutsideZone, a_rvPosition, a_rvDirection);
}

// Refuses a step into a blocking cell of the path-finding grid. When the service, the graph node
// or the cell cannot be found, the step is let through and eGridBlocked keeps its last value.
void CKHkMovableCharacter::TestPathFinding(CVector3& a_rvPosition, CVector3& a_rvDirection)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return;
    }
    CPFPoint point;
    point.m_vPosition = a_rvPosition;
    // The node found last time is handed back as the starting point of the lookup; the initial
    // 0xFFFF becomes -1 in the signed index.
    point.m_i16NodeIndex = int16_t(m_uGraphNode);
    if (!pService->UpdateGraphNodeIndex(point))
    {
        return;
    }
    m_uGraphNode = uint16_t(point.m_i16NodeIndex);
    CKPFGraphNode* pNode = pService->GetNode(point.m_i16NodeIndex);
    if (!pNode)
    {
        return;
    }
    float fDx = 0.0f;
    float fDz = 0.0f;
    CPFCellIndex cell;
    pService->FindCellIndexAndInfos(point, fDx, fDz, cell);
    CPFGrid& grid = pNode->m_Area.m_Grid;
    if (!grid.IsInside(cell.x, cell.z))
    {
        return;
    }
    // The mask is stored in the grid and the palette is set by a static call, so neither belongs
    // to this character. Both must be set before the cost is read.
    grid.m_u8CostMask = ks::c_u8GridMask;
    CPFGrid::ModifyPalette(ks::c_u32GridPalette);
    if (IsBlockingCost(grid.FindPaletteCost(cell)))
    {
        Block(eGridBlocked, a_rvPosition, a_rvDirection);
        return;
    }
    m_uStateFlags &= uint16_t(~eGridBlocked);
}

// Places a walker on the ground below its step or refuses the step. States 0 and 1 with a mesh are
// usable ground; states 2 and 4, or a missing mesh, block. In the remaining states the position
// and the flag stay as they were.
void CKHkMovableCharacter::TestGround(CVector3& a_rvPosition, CVector3& a_rvDirection)
{
    CKSrvCollision::GetGroundContact(m_oGroundIn, &m_oGround, &a_rvPosition, 1);
    int32_t const i32State = m_oGround.m_i32State;
    if ((i32State == 0 || i32State == 1) && m_oGround.m_pMesh)
    {
        CVector3 vProjection, vNormal;
        m_oGround.ComputeWorldProjectionOnGround(vProjection);
        m_oGround.ComputeWorldNormalOfGroundFace(vNormal);
        // Recorded before the height check, so the shadow's ground is refreshed even when the step
        // is then refused.
        m_oShadowGround.m_vPoint = vProjection;
        m_oShadowGround.m_vNormal = vNormal;
        // With the ground at 1.0, a step at 1.15 is set down onto it, while one at 1.3 is a drop
        // of 0.3 and blocks. Ground above the step gives a negative difference, so the walker is
        // lifted onto it.
        if (a_rvPosition.y - vProjection.y > c_fGroundStep)
        {
            // A drop: stopped and turned aside like any other block, or the
            // next target would lie straight over the edge again.
            Block(eGroundBlocked, a_rvPosition, a_rvDirection);
        }
        else
        {
            m_uStateFlags &= uint16_t(~eGroundBlocked);
            a_rvPosition = vProjection;
        }
        return;
    }
    if (i32State == 2 || i32State == 4 || ((i32State == 0 || i32State == 1) && !m_oGround.m_pMesh))
    {
        Block(eGroundBlocked, a_rvPosition, a_rvDirection);
    }
}

// More lenient than TestGround: state 2 is accepted too, there is no height limit and nothing ever
// blocks. Without usable ground, the caller's path point and up vector are left unchanged.
void CKHkMovableCharacter::TestGroundForPath(CVector3& a_rvPosition, CVector3& a_rvUp)
{
    CKSrvCollision::GetGroundContact(m_oGroundIn, &m_oGround, &a_rvPosition, 1);
    if (m_oGround.m_i32State >= 0 && m_oGround.m_i32State <= 2 && m_oGround.m_pMesh)
    {
        m_oGround.ComputeWorldProjectionOnGround(a_rvPosition);
        m_oGround.ComputeWorldNormalOfGroundFace(a_rvUp);
        m_oShadowGround.m_vPoint = a_rvPosition;
        m_oShadowGround.m_vNormal = a_rvUp;
    }
}

// Replaces a target outside the zone and leaves others alone; the forward parameter is not used.
void CKHkMovableCharacter::ContainsPoint_OnGround(CVector3 const&)
{
    if (!m_bHasZone || InsideZoneXZ(m_vTargetPos))
    {
        return;
    }
    CVector3 d;
    NewAt(d);
    // The direction is not normalised, so the new target lies at 0.36 to 0.5 of the minimum range:
    // 3.6 to 5 away for a range of 10. It is not tested again here; TestBox still guards each
    // step.
    m_vTargetPos = KVec::AddScaled(NodePosition(), d, m_fRangeMin);
}

// Pulls a flier's target back to a face of the inner box. The other horizontal coordinate is then
// taken from the flier's own position, shifted by the margin, so that it turns along the face
// instead of aiming at the old point.
void CKHkMovableCharacter::ContainsPoint_Flying(CVector3 const& a_vForward)
{
    if (!m_bHasZone)
    {
        return;
    }
    CVector3& t = m_vTargetPos;
    t.y = std::fmax(m_vInnerMin.y, std::fmin(m_vInnerMax.y, t.y));
    CVector3 const& mn = m_vInnerMin;
    CVector3 const& mx = m_vInnerMax;
    float const m = m_fBoxMargin;
    CVector3 const c = KVec::Scale(KVec::Add(m_vZoneMin, m_vZoneMax), 0.5f);
    CVector3 const p = NodePosition();
    // Decides the corner cases: when both x and z are outside, the face across the main direction
    // of flight is kept.
    bool const bAlongX = std::fabs(a_vForward.x) > std::fabs(a_vForward.z);
    bool const bBelowX = t.x < mn.x;
    bool const bAboveX = t.x > mx.x;
    bool const bBelowZ = t.z < mn.z;
    bool const bAboveZ = t.z > mx.z;
    if (bBelowX && bBelowZ)
    {
        bAlongX ? (t.x = mn.x, t.z = p.z + m) : (t.z = mn.z, t.x = p.x + m);
    }
    else if (bAboveX && bAboveZ)
    {
        // With inner limits of 8, a margin of 2 and a flier at x 5, z 6 heading along x, a target
        // at (12, 10) becomes (8, 4).
        bAlongX ? (t.x = mx.x, t.z = p.z - m) : (t.z = mx.z, t.x = p.x - m);
    }
    else if (bBelowX && bAboveZ)
    {
        bAlongX ? (t.x = mn.x, t.z = p.z - m) : (t.z = mx.z, t.x = p.x + m);
    }
    else if (bAboveX && bBelowZ)
    {
        bAlongX ? (t.x = mx.x, t.z = p.z + m) : (t.z = mn.z, t.x = p.x - m);
    }
    else if (bBelowX || bAboveX)
    {
        t.x = bBelowX ? mn.x : mx.x;
        // Past one side only, the shift goes towards the middle of the zone: with the centre at 0
        // and the flier at z -3, a margin of 2 gives z -1.
        t.z = p.z < c.z ? p.z + m : p.z - m;
    }
    else if (bBelowZ || bAboveZ)
    {
        t.z = bBelowZ ? mn.z : mx.z;
        t.x = p.x < c.x ? p.x + m : p.x - m;
    }
}

// ---- States 0 and 2: roaming ------------------------------------------------------------

bool CKHkMovableCharacter::RoamingFrame(STATE_EVENT a_eEvent)
{
    // A true result comes only from an update with a non-zero move speed. On false the calling
    // state must return without moving. Only a speedless character needs the timer, so only it
    // draws one on entry.
    if (a_eEvent == eStateEnter)
    {
        if (m_fMoveSpeed == 0.0f)
        {
            m_fTimer = ks::RandomIn(m_fRangeMin, m_fRangeMax);
        }
        return false;
    }
    if (a_eEvent == eStateLeave)
    {
        // Without this, the next run would inherit the old decision and skip its own draw.
        m_uStateFlags &= uint16_t(~eDecisionTaken);
        StopSound(eSoundMoving);
        return false;
    }
    m_uWantedAnim = eAnimMove;
    if (m_fMoveSpeed == 0.0f)
    {
        UpdateNoMove();
        return false;
    }
    return true;
}

// Consumes eWillStop, so one decision gives one wait. Without a decided stop nothing happens and
// the run simply goes on.
void CKHkMovableCharacter::EndOfRun()
{
    if (m_uStateFlags & eWillStop)
    {
        m_uStateFlags = uint16_t((m_uStateFlags & ~eWillStop) | eWantsToWait);
    }
}

// ---- State 0: on the ground --------------------------------------------------------------

uint8_t CKHkMovableCharacter::OnGroundState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (!RoamingFrame(a_eEvent))
    {
        return eStateOnGround;
    }
    CVector3 const vOld = NodePosition();
    m_oSpeed.m_fSpeed = m_fAcceleration;
    StopDecision(KVec::Length(ks::Horizontal(KVec::Sub(m_vTargetPos, vOld))));
    float const fSpeed = m_oSpeed.UpdateCurrentValue(Dt());
    // The step follows the current heading, not the line to the target; the walker curves round as
    // ApplyNewAt turns it.
    CVector3 p = KVec::AddScaled(vOld, NodeForward(), fSpeed * Dt());
    CVector3 d = KVec::Sub(m_vTargetPos, p);
    // The order matters: a refusal puts p back and rewrites d, and the next test works on those
    // values. TestGround comes last, so the height it sets is the one written to the node.
    TestBox(p, d);
    if (m_uCharacterFlags & eGridOrBackAndForth)
    {
        TestPathFinding(p, d);
    }
    TestGround(p, d);
    d = ks::Horizontal(d);
    // Normally the horizontal distance to the target. After a refusal, d is the new direction
    // instead and this length means nothing as a distance, which is why being blocked counts as an
    // arrival by itself.
    float const fLength = KVec::Length(d);
    if (fLength > 0.0f)
    {
        d = KVec::Scale(d, 1.0f / fLength);
    }
    bool const bBlocked = (m_uStateFlags & eBlocked) != 0;
    bool const bArrived = fLength < c_fWalkerArrival || ks::Passed(KVec::Sub(m_vTargetPos, vOld), d) || bBlocked;
    if (bArrived)
    {
        EndOfRun();
        if (bBlocked)
        {
            // Here d has unit length, so the new target lies a full minimum range away in the
            // direction chosen by NewAt, unless the zone check replaces it.
            m_vTargetPos = KVec::AddScaled(NodePosition(), d, m_fRangeMin);
            ContainsPoint_OnGround(NodeForward());
        }
        else
        {
            FindNewTargetPosition(NodeForward());
        }
        m_uStateFlags &= uint16_t(~eDecisionTaken);
        // On arrival the node is not moved this frame; it only starts turning towards the new
        // target.
        d = KVec::Normalized(KVec::Sub(m_vTargetPos, p));
    }
    else
    {
        PutNodeAt(p);
    }
    ApplyNewAt(d);
    return eStateOnGround;
}

// ---- State 1: on the path ----------------------------------------------------------------

uint8_t CKHkMovableCharacter::OnPathState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        // On a path the range bounds are times: how long to run before the next draw for a wait.
        m_fTimer = ks::RandomIn(m_fRangeMin, m_fRangeMax);
        return eStateOnPath;
    }
    if (a_eEvent == eStateLeave)
    {
        m_uStateFlags &= uint16_t(~eDecisionTaken);
        return eStateOnPath;
    }
    m_uWantedAnim = eAnimMove;
    if (m_fMoveSpeed == 0.0f)
    {
        UpdateNoMove();
    }
    else
    {
        UpdateOnPathMove(m_fMoveSpeed, m_fAcceleration);
    }
    return eStateOnPath;
}

// Shared by the path and escape states, each with its own speed and acceleration. Advances the
// distance along the path, handles both ends, then places and orients the node. Without a path or
// a leaf nothing changes, not even the speed.
void CKHkMovableCharacter::UpdateOnPathMove(float a_fSpeed, float a_fAcceleration)
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!m_pPath || !m_pPath->m_pPath || !pNode)
    {
        return;
    }
    // The sign carries the direction: -12 is 12 units from the start, heading back to it. It is
    // split into distance and direction here and joined again after the move.
    float s = m_fTurnRate;
    bool bBackwards = s < 0.0f;
    if (bBackwards)
    {
        s = -s;
    }
    float const L = m_pPath->m_pPath->GetTotalLenght();
    m_oSpeed.m_fSpeed = a_fAcceleration;
    if (m_uCharacterFlags & eMayWait)
    {
        if (m_fTimer > 0.0f)
        {
            m_fTimer -= Dt();
        }
        else if (!(m_uStateFlags & (eWillStop | eDecisionTaken)))
        {
            // A failed draw restarts the timer; a successful one also sets eDecisionTaken, which
            // prevents another draw until the state is left.
            if (KRandUnit(KRandK()) <= m_fWaitProbability)
            {
                m_uStateFlags |= eWillStop | eDecisionTaken;
            }
            else
            {
                m_fTimer = ks::RandomIn(m_fRangeMin, m_fRangeMax);
                m_uStateFlags &= uint16_t(~eDecisionTaken);
            }
        }
    }
    m_oSpeed.m_fTarget = (m_uStateFlags & eWillStop) ? 0.0f : a_fSpeed;
    float const fSpeed = m_oSpeed.UpdateCurrentValue(Dt());
    // The wish to wait is raised only once the braking is complete, so the character does not
    // freeze at speed.
    if (fSpeed == 0.0f)
    {
        EndOfRun();
    }
    float sNew = bBackwards ? s - fSpeed * Dt() : s + fSpeed * Dt();
    if (sNew >= L)
    {
        if (m_uCharacterFlags & eGridOrBackAndForth)
        {
            // The overshoot is dropped: on a path of length 10, a step to 10.3 ends at 10 facing
            // back. A looping path goes on at 0.3 instead.
            sNew = L;
            bBackwards = true;
        }
        else
        {
            // A new lap: the flags are passed again from the start.
            CVector3 vIgnored;
            m_pPath->ComputeResetPos(&vIgnored, 0.0f, nullptr);
            // The modulo copes with a step longer than a whole lap, and the test avoids dividing
            // by a zero length.
            sNew = L > 0.0f ? std::fmod(sNew - L, L) : 0.0f;
        }
    }
    else if (sNew <= 0.0f)
    {
        // Back at the start the run turns forward. Clearing the direction here also matters
        // because a distance of 0 could not carry a minus sign for the next frame.
        sNew = 0.0f;
        bBackwards = false;
    }
    CVector3 p, t;
    m_pPath->ComputeNewPos(&p, sNew, &t);
    CVector3 vUp(0.0f, 1.0f, 0.0f);
    if (m_uCharacterFlags & eWalker)
    {
        TestGroundForPath(p, vUp);
    }
    m_fTurnRate = bBackwards ? -sNew : sNew;
    if (bBackwards)
    {
        // On the way back the tangent is reversed so that the character faces where it is going.
        t = KVec::Scale(t, -1.0f);
    }
    t = KVec::Normalized(t);
    // Works on a copy, so the current right axis is still at hand below and the node receives the
    // finished matrix in one go.
    CMatrix34 m(pNode->LocalMatrix());
    m.pos = LwV3d{p.x, p.y, p.z};
    CVector3 const vWorldUp(0.0f, 1.0f, 0.0f);
    if (m_uCharacterFlags & eKeepUpVertical)
    {
        m.SetLocalAtWithRespectToUp(t, vWorldUp);
    }
    else if (std::fabs(t.x) <= c_fPathTolerance && std::fabs(t.z) <= c_fPathTolerance &&
             std::fabs(std::fabs(t.y) - 1.0f) <= c_fPathTolerance)
    {
        // On a nearly vertical stretch, such as a tangent of (0.05, 0.99, 0.05), forward and up
        // almost coincide and cannot fix an orientation, so the present right axis is used
        // instead.
        m.SetLocalAtWithRespectToRight(t, CVector3(m.right));
    }
    else
    {
        m.SetLocalAtWithRespectToUp(t, KVec::Normalized(vUp));
    }
    pNode->SetLocalMatrix(&m);
}

// ---- State 2: flying ---------------------------------------------------------------------

uint8_t CKHkMovableCharacter::FlyingState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (!RoamingFrame(a_eEvent))
    {
        return eStateFlying;
    }
    CVector3 const vOld = NodePosition();
    m_oSpeed.m_fSpeed = m_fAcceleration;
    // Measured in three dimensions, unlike the walker's, so a height still to be gained delays the
    // braking.
    float const fDistance = KVec::Length(KVec::Sub(m_vTargetPos, vOld));
    float const v = m_oSpeed.m_fCurrent;
    float const fBrake = m_fAcceleration > 0.0f ? 2.0f * v * v / m_fAcceleration : 0.0f;
    // The same test as in StopDecision, so the call below goes straight to taking or applying the
    // decision.
    if (fDistance > fBrake || !(m_uCharacterFlags & eMayWait))
    {
        m_oSpeed.m_fTarget = m_fMoveSpeed;
    }
    else
    {
        StopDecision(fDistance);
    }
    float const fSpeed = m_oSpeed.UpdateCurrentValue(Dt());
    CVector3 p = KVec::AddScaled(vOld, ks::Horizontal(NodeForward()), fSpeed * Dt());
    // Height changes at no more than 0.6 of the flying speed: at speed 5 over 0.1 s, up to 0.5
    // forward and 0.3 up or down. A smaller difference is closed exactly, without overshoot.
    float const fClimb = c_fClimbFactor * fSpeed * Dt();
    float const fDy = m_vTargetPos.y - vOld.y;
    p.y = vOld.y + std::fmax(-fClimb, std::fmin(fClimb, fDy));
    CVector3 d = ks::Horizontal(KVec::Sub(m_vTargetPos, p));
    float const fLength = KVec::Length(d);
    if (fLength > 0.0f)
    {
        d = KVec::Scale(d, 1.0f / fLength);
    }
    // Only the horizontal distance counts, so a target can be reached before its height is. The
    // radius scales with the minimum range: 0.5 for a range of 50.
    if (ks::Passed(KVec::Sub(m_vTargetPos, vOld), d) || fLength < c_fFlierArrival * m_fRangeMin)
    {
        EndOfRun();
        FindNewTargetPosition(NodeForward());
        m_uStateFlags &= uint16_t(~eDecisionTaken);
        d = KVec::Normalized(KVec::Sub(m_vTargetPos, p));
    }
    else
    {
        PutNodeAt(p);
    }
    ApplyNewAt(d);
    return eStateFlying;
}

// ---- State 3: waiting --------------------------------------------------------------------

uint8_t CKHkMovableCharacter::WaitingState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        m_fTimer = ks::RandomIn(m_fWaitMin, m_fWaitMax);
        PlaySound(eSoundWait);
        return eStateWaiting;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateWaiting;
    }
    m_uWantedAnim = eAnimIdle;
    StopMoving();
    // Tested before the countdown, so the wait ends one update after the timer drops below zero.
    // Clearing the wish is how this state signals its end; it still returns its own number.
    if (m_fTimer < 0.0f)
    {
        m_uStateFlags &= uint16_t(~eWantsToWait);
    }
    else
    {
        m_fTimer -= Dt();
    }
    return eStateWaiting;
}

// ---- State 4: fleeing --------------------------------------------------------------------

uint8_t CKHkMovableCharacter::EscapeState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        PlaySound(eSoundEscape);
        if (m_pPath)
        {
            m_fTimer = m_fMaxDeviation;
        }
        return eStateEscape;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateEscape;
    }
    m_uWantedAnim = eAnimEscape;
    if (m_fMoveSpeed == 0.0f)
    {
        // Without speed, fleeing is just the animation: it lasts until the cycle ends, or ends at
        // once when none plays.
        if (!AnimationPlays() || CycleEnds())
        {
            m_uStateFlags &= uint16_t(~eFleeing);
        }
        return eStateEscape;
    }
    if (m_pPath)
    {
        if (m_fTimer >= 0.0f)
        {
            UpdateOnPathMove(m_fEscapeSpeed, m_fEscapeAcceleration);
            m_fTimer -= Dt();
        }
        else
        {
            m_uStateFlags &= uint16_t(~eFleeing);
        }
        return eStateEscape;
    }
    m_oSpeed.m_fTarget = m_fEscapeSpeed;
    m_oSpeed.m_fSpeed = m_fEscapeAcceleration;
    float const fSpeed = m_oSpeed.UpdateCurrentValue(Dt());
    m_oHeading.m_fTarget = m_fEscapeAngle;
    m_oHeading.m_fSpeed = ks::c_fTwoPi;
    SetAxesFromHeading(m_oHeading.UpdateCurrentValue(Dt()));
    // Turns on the spot first. The speed is already building up meanwhile, so the run does not
    // start from rest.
    if (m_oHeading.m_fCurrent != m_oHeading.m_fTarget)
    {
        return eStateEscape;
    }
    CVector3 vForward = NodeForward();
    CVector3 p = KVec::AddScaled(NodePosition(), vForward, fSpeed * Dt());
    if (m_bHasZone && !InsideZoneXZ(p))
    {
        m_uStateFlags &= uint16_t(~eFleeing);
        m_oSpeed.m_fTarget = m_oSpeed.m_fCurrent = m_fMoveSpeed;
    }
    TestBox(p, vForward);
    if (m_uCharacterFlags & eGridOrBackAndForth)
    {
        TestPathFinding(p, vForward);
    }
    // A flier has no ground under it to test.
    if (m_uCharacterFlags & eWalker)
    {
        TestGround(p, vForward);
    }
    // After a refused step p is the node's own position again, so this write leaves it in place.
    PutNodeAt(p);
    return eStateEscape;
}

// ---- State 5: a collision ----------------------------------------------------------------

uint8_t CKHkMovableCharacter::CollisionState(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        // A hit takes precedence over fleeing, which is dropped and not resumed afterwards.
        m_uStateFlags &= uint16_t(~eFleeing);
        StopMoving();
        return eStateCollision;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateCollision;
    }
    m_oHeading.m_fSpeed = ks::c_fTwoPi;
    bool const bFaces = (m_uCharacterFlags & eFacesCollider) != 0;
    auto const* pColliderHook = dynamic_cast<IKHook const*>(m_pCollider);
    CSGLeaf const* pColliderLeaf = pColliderHook ? pColliderHook->GetSceneLeaf() : nullptr;
    // A leaf without a parent has its world position in its local matrix. A collider that is null,
    // not a hook or without a leaf is replaced by the character's own position.
    CVector3 const vCollider = pColliderLeaf ? CVector3(pColliderLeaf->m_pParent ? pColliderLeaf->WorldMatrix().pos
                                                                                 : pColliderLeaf->LocalMatrix().pos)
                                             : NodePosition();
    // A character that faces its collider goes through three steps: turn to it, play the
    // animation, turn back. eMustTurn marks the first, the wanted animation the second, and
    // neither the third. Other characters only play the animation.
    if (bFaces && (m_uStateFlags & eMustTurn))
    {
        // The zero vector means that nothing is saved yet. The heading before the hit and the
        // direction to the collider are therefore taken once, and a moving collider is not
        // followed.
        if (m_vSavedDir == CVector3(0.0f, 0.0f, 0.0f))
        {
            m_vSavedDir = NodeForward();
            m_vFaceDir = KVec::Normalized(KVec::Sub(vCollider, NodePosition()));
        }
        if (ApplyNewAt(m_vFaceDir))
        {
            m_uWantedAnim = eAnimCollision;
            PlaySound(eSoundCollision);
            m_uStateFlags &= uint16_t(~eMustTurn);
        }
        return eStateCollision;
    }
    // A character without an animation to wait for ends its reaction at once.
    if (m_uWantedAnim == eAnimCollision && (!AnimationPlays() || CycleEnds()))
    {
        CVector3 vDirection = NodeForward();
        if (bFaces)
        {
            // The next target is sought away from the collider.
            vDirection = KVec::Normalized(KVec::Sub(NodePosition(), vCollider));
        }
        else
        {
            // Without facing, the reaction is over here; a facing character keeps the flag until
            // it has turned back.
            m_uStateFlags &= uint16_t(~eCollisionPending);
        }
        if (m_fMoveSpeed != 0.0f)
        {
            FindNewTargetPosition(vDirection);
        }
        // Also ends the animation step: the next update of a facing character falls through to the
        // turn back.
        m_uWantedAnim = eAnimIdle;
        return eStateCollision;
    }
    if (!bFaces)
    {
        m_uWantedAnim = eAnimCollision;
        return eStateCollision;
    }
    if (ApplyNewAt(m_vSavedDir))
    {
        // Reset to zero so that the next hit saves its own heading.
        m_vSavedDir = CVector3(0.0f, 0.0f, 0.0f);
        m_uStateFlags &= uint16_t(~eCollisionPending);
    }
    return eStateCollision;
}
