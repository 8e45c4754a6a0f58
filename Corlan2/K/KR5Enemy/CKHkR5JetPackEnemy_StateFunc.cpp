// The jet pack enemy's states: the enemy's Respawn, Move, Hit, Stoned and
// Dead with the hover height added, its two attacks (the strafing pass and
// the ring of shots), and the fly-through flight that replaces Respawn and
// Move in that mode.
#include <cmath>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
constexpr float c_fTwoPi = 2.0f * float(M_PI);

// The squad's mode for the enemy: 0 guard, 1 active, 2 asleep; 0 without a squad.
uint8_t SquadMode(IKSerializable* a_pSquad)
{
    auto* pSquad = KReferenceOfKind<CKGrpSquad>(a_pSquad, CKGrpSquad::c_uIdent);
    CKGrpSquad::SState const* pState = pSquad ? pSquad->GetCurrentState() : nullptr;
    return pState ? pState->m_u8MemberMode : 0;
}


// The point moved by a_vStep, unless the step is not a number (a speed from the data).
void Advance(CVector3& a_rPoint, CVector3 const& a_vStep)
{
    if (kr5enemy::Finite(a_vStep))
    {
        a_rPoint = KVec::Add(a_rPoint, a_vStep);
    }
}

// The yaw turned toward a_fTo the shorter way by at most a_fMax, in [0, 2 pi).
float TurnToward(float a_fFrom, float a_fTo, float a_fMax)
{
    float const fLeft = std::remainder(a_fTo - a_fFrom, c_fTwoPi);
    float fYaw = !(std::fabs(fLeft) > a_fMax) ? a_fTo : a_fFrom + std::copysign(a_fMax, fLeft);
    fYaw = std::fmod(fYaw, c_fTwoPi);
    if (fYaw < 0.0f)
    {
        fYaw += c_fTwoPi;  // a step just below 0 rounds up to the full turn: that is 0
    }
    return fYaw < c_fTwoPi ? fYaw : 0.0f;
}

// The ground-plane part of a_v, of length 1; a_vElse when it has none.
CVector3 GroundUnit(CVector3 const& a_v, CVector3 const& a_vElse)
{
    float const fLength = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    return fLength > 0.0f ? CVector3(a_v.x / fLength, 0.0f, a_v.z / fLength) : a_vElse;
}
}  // namespace

// ---- Respawn ----

uint8_t CKHkR5JetPackEnemy::UpdateRespawnState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    if (pCpnt && pCpnt->m_bFlyThrough)
    {
        if (a_eEvent == eStateLeave)
        {
            AwakeBVByType(0);
            AwakeBVByType(2);
            AsleepBVByType(3);
            AsleepBVByType(1);
            DisableProjectile(0);
        }
        return a_eEvent == eStateUpdate ? uint8_t(eStateMove) : uint8_t(eStateRespawn);
    }
    if (a_eEvent == eStateEnter && RespawnKind() == 2)
    {
        // Placed in the air: it hovers there, its height the drop to the ground found under it.
        CVector3 const vPlaced = m_vPosition;
        if (StickToGround())
        {
            m_fHeight = vPlaced.y - m_vPosition.y;
        }
        m_vPosition = vPlaced;
    }
    if (a_eEvent != eStateUpdate)
    {
        return CKHkR5Enemy::UpdateRespawnState(a_pTime, a_eEvent, a_u8Other);
    }
    if (RespawnKind() == 2)
    {
        return eStateMove;  // no fall
    }
    uint8_t const u8Next = CKHkR5Enemy::UpdateRespawnState(a_pTime, a_eEvent, a_u8Other);
    if (m_GroundContact.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        UpdateHeight(pCpnt ? pCpnt->m_fHoverClimbSpeed : 0.0f, a_pTime);
    }
    return u8Next;
}

// ---- Move ----

uint8_t CKHkR5JetPackEnemy::UpdateFlyThrough(IKTime* a_pTime)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CVector3 const vGoal = m_SquadPlace.m_vTarget;
    // 1-3. Toward the destination the shorter way, at the cruise speed along the node's axis.
    CVector3 const d = kr5enemy::GroundDirection(m_vPosition, vGoal);
    m_fYaw = TurnToward(m_fYaw, Yaw(d), pCpnt->m_fCruiseTurnSpeed * dt);
    CVector3 const vForward = ForwardAxis();
    m_vMotion = KVec::Scale(vForward, pCpnt->m_fCruiseSpeed);
    Advance(m_vPosition, KVec::Scale(m_vMotion, dt));
    // 4. The altitude eases to the destination's.
    float const fClimb = pCpnt->m_fAttackClimbSpeed * dt;
    if (m_vPosition.y < vGoal.y)
    {
        m_vPosition.y = std::fmin(m_vPosition.y + fClimb, vGoal.y);
    }
    else if (m_vPosition.y > vGoal.y)
    {
        m_vPosition.y = std::fmax(m_vPosition.y - fClimb, vGoal.y);
    }
    // 5.
    ApplyTransform();
    UpdateMoveTrailFx();
    SetNextAnimAndBlend(33, 0.2f);
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    // 6. The one bomb, over the machine gun the leader mans.
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    auto* pGun = pLeader ? KReferenceOfKind<IKHook>(pLeader->ExtGetExternController(), c_uMachineGunIdent) : nullptr;
    CSGLeaf* pGunNode = pGun ? pGun->GetSceneLeaf() : nullptr;
    if (pGunNode && m_u8ShotsLeft != 0)
    {
        LwV3d const& g = pGunNode->WorldMatrix().pos;
        if (kr5enemy::GroundDistance(m_vPosition, CVector3(g.x, g.y, g.z)) < pCpnt->m_fAttackRange)
        {
            // Without a projectile the drop is spent all the same, and heard.
            Shoot(KVec::Normalized(vForward));
            --m_u8ShotsLeft;
            ExtPlaySoundNum(c_uShotSound, false, false);
        }
    }
    // 7. Arrived, or the destination behind it while nobody sees it: gone.
    bool const bArrived = KVec::Length(KVec::Sub(vGoal, m_vPosition)) < 1.0f;
    if (bArrived || (KVec::Dot(d, vForward) < 0.0f && !IsDrawn()))
    {
        if (CSGLeaf* pLeaf = SceneLeaf())
        {
            pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        return eStateDead;
    }
    return TestIsHit() ? eStateHit : eStateMove;
}

uint8_t CKHkR5JetPackEnemy::UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    bool const bFlyThrough = pCpnt && pCpnt->m_bFlyThrough;
    if (a_eEvent == eStateEnter)
    {
        if (bFlyThrough)
        {
            m_u8ShotsLeft = 1;  // the one bomb
        }
        return eStateMove;
    }
    if (a_eEvent == eStateLeave)
    {
        FreeTrail(0);
        return eStateMove;
    }
    if (bFlyThrough)
    {
        return UpdateFlyThrough(a_pTime);
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    float const fClimb = pCpnt ? pCpnt->m_fHoverClimbSpeed : 0.0f;
    // 1. Home to the guard place, facing the squad's way: it does not chase.
    if (CKR5EnemyCpnt* pBase = GetR5Cpnt())
    {
        pBase->m_Move.Move(m_vPosition, m_fYaw, m_vMotion, m_SquadPlace.m_vTarget, m_SquadPlace.m_vDirection, dt,
                           &m_Avoidance, &m_PathFinding, uint8_t(m_u32SquadFlags & 3u), &m_oJumpMove);
    }
    // 2.
    if (m_oJumpMove.m_u8Phase == SJumpMoveCpnt::ePhaseIdle || m_oJumpMove.m_u8Phase == SJumpMoveCpnt::ePhaseLanding)
    {
        if (StickToGround())
        {
            UpdateHeight(fClimb, a_pTime);
        }
        SetNextMvtAnim();
    }
    else
    {
        UpdateHeight(fClimb, a_pTime);  // over the jump's height, which the move gave
        SetNextAnimAndBlend(33, 0.2f);
    }
    // 3. It bobs between heights.
    if (m_fHeight == m_fTargetHeight)
    {
        DrawTargetHeight();
    }
    // 4.
    UpdateMoveTrailFx();
    UpdateReturnToPosTimer(a_pTime);
    // 5.
    if (TestIsHit())
    {
        return eStateHit;
    }
    if (SquadMode(m_pSquad) == 2 || (m_u32Flags & eFlagAirborne))
    {
        return eStateMove;
    }
    return TestAttackCondition() ? eStateAttack : eStateMove;
}

// ---- Attack ----

uint8_t CKHkR5JetPackEnemy::UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    switch (CurrentAttack())
    {
    case 0: return UpdateAttack1(a_pTime, a_eEvent);
    case 2: return UpdateAttack3(a_pTime, a_eEvent);
    // It has no attack 1: one its data enables ends at once rather than holding it in Attack.
    default: return a_eEvent == eStateUpdate ? eStateMove : eStateAttack;
    }
}

bool CKHkR5JetPackEnemy::StrafeSteer(CVector3 const& a_vTarget, float a_fDt, CVector3& a_rFlight)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    CVector3 const f = a_rFlight;
    float const m = kr5enemy::GroundDistance(m_vPosition, a_vTarget);
    if (!(m > 0.0f))
    {
        return false;  // over the hero: the flight keeps its way
    }
    CVector3 const u((a_vTarget.x - m_vPosition.x) / m, 0.0f, (a_vTarget.z - m_vPosition.z) / m);
    float const w = pCpnt->m_fCruiseTurnSpeed * a_fDt;
    CVector3 const vLeft = KVec::Sub(u, f);
    float const fLeft = KVec::Length(vLeft);
    a_rFlight = !(fLeft > w) ? u : GroundUnit(KVec::AddScaled(f, vLeft, w / fLeft), f);
    float const fRange = pCpnt->m_fAttackRange;
    return m <= fRange && KVec::Dot(u, f) < 0.0f && m >= 0.5f * fRange;
}

uint8_t CKHkR5JetPackEnemy::UpdateAttack1(IKTime* a_pTime, STATE_EVENT a_eEvent)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    if (a_eEvent == eStateEnter)
    {
        m_fTargetHeight = pCpnt ? pCpnt->m_fAttackHeight : m_fHeight;
        m_u8ShotsLeft = pCpnt ? pCpnt->m_u8ShotCount : 0;
        m_fShotTimer = 0.0f;
        m_fPhaseTimer = pCpnt ? pCpnt->m_fAttackDuration : 0.0f;
        m_u8AttackPhase = 0;
        SetNextAnimAndBlend(39, 0.1f);
        return eStateAttack;
    }
    if (a_eEvent == eStateLeave)
    {
        m_fReturnToPosTimer = pCpnt ? pCpnt->m_fDelayAfterAttack : 0.0f;
        return eStateAttack;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    auto recover = [this, pCpnt] {
        SetNextAnimAndBlend(41, 0.1f);
        m_fTargetHeight = pCpnt ? pCpnt->m_fHoverHeight : 0.0f;
        m_u8AttackPhase = 2;
    };
    // 1-2. The target's ground place; out of the squad's zone, or out of time: back.
    CKGrpFightZone const* pZone = GetFightZone();
    CVector3 const T = m_pTargetHero ? m_pTargetHero->ExtGetPosOnGround() : m_vPosition;
    m_fPhaseTimer -= dt;
    bool const bInZone = !pZone || (T.x >= pZone->m_AreaBox.m_vMin.x && T.x <= pZone->m_AreaBox.m_vMax.x &&
                                    T.y >= pZone->m_AreaBox.m_vMin.y && T.y <= pZone->m_AreaBox.m_vMax.y &&
                                    T.z >= pZone->m_AreaBox.m_vMin.z && T.z <= pZone->m_AreaBox.m_vMax.z);
    if (!pCpnt || !m_pTargetHero || !bInZone || m_fPhaseTimer <= 0.0f)
    {
        recover();
        return eStateMove;
    }
    // 3-4. Steering toward the hero until the recovery, flying on.
    CVector3 vFlight = GroundUnit(ForwardAxis(), CVector3(std::sin(m_fYaw), 0.0f, std::cos(m_fYaw)));
    bool const bPassed = m_u8AttackPhase != 2 && StrafeSteer(T, dt, vFlight);
    m_fYaw = Yaw(vFlight);
    Advance(m_vPosition, KVec::Scale(vFlight, pCpnt->m_fCruiseSpeed * dt));
    // 5.
    if (StickToGround())
    {
        UpdateHeight(pCpnt->m_fAttackClimbSpeed, a_pTime);
    }
    else
    {
        recover();
    }
    // 6. Past the hero: the strike.
    if (bPassed && m_u8AttackPhase == 0)
    {
        SetNextAnimAndBlend(40, 0.1f);
        m_fShotTimer = pCpnt->m_fShotDelay;
        m_u8AttackPhase = 1;
    }
    // 7-8. The burst, once the anticipation is over.
    if (m_u8AttackPhase != 0 && m_pBombProjectile && m_u8ShotsLeft > 0 && m_fShotTimer <= 0.0f)
    {
        CVector3 vFrom = m_vPosition;
        HotSpotPosition(c_uMuzzle, vFrom);
        CVector3 const vAim = KVec::Sub(T, vFrom);
        Shoot(KVec::Length(vAim) > 0.0f ? KVec::Normalized(vAim) : vFlight);
        if (m_u8ShotsLeft == pCpnt->m_u8ShotCount)
        {
            ExtPlaySoundNum(c_uShotSound, false, false);
        }
        --m_u8ShotsLeft;
        m_fShotTimer = pCpnt->m_fShotDelay;
    }
    m_fShotTimer -= dt;
    // 9-10.
    if (m_u8AttackPhase == 1 && AnimDone(40, dt))
    {
        recover();
    }
    if (m_u8AttackPhase == 2 && AnimDone(41, PhaseStep(41, dt)))
    {
        return eStateMove;
    }
    return TestIsHit() ? eStateHit : eStateAttack;
}

uint8_t CKHkR5JetPackEnemy::UpdateAttack3(IKTime* a_pTime, STATE_EVENT a_eEvent)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    if (a_eEvent == eStateEnter)
    {
        m_u8ShotsLeft = pCpnt ? pCpnt->m_u8CircleShotCount : 0;
        m_fPhaseTimer = pCpnt ? pCpnt->m_fShotDelay : 0.0f;  // the shot timer here
        m_u8AttackPhase = 0;
        SetNextAnimAndBlend(45, 0.1f);
        return eStateAttack;
    }
    if (a_eEvent == eStateLeave)
    {
        m_fReturnToPosTimer = pCpnt ? pCpnt->m_fDelayAfterAttack : 0.0f;
        return eStateAttack;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    uint8_t const u8Phase = m_u8AttackPhase;
    // 1. The anticipation lasts attack 2's length in the group's time unit.
    if (u8Phase == 0 && AnimDone(45, PhaseStep(45, dt)))
    {
        SetNextAnimAndBlend(46, 0.1f);
        m_fTargetHeight = pCpnt ? pCpnt->m_fHoverHeight : m_fTargetHeight;
        m_u8AttackPhase = 1;
    }
    // 2. The ring, one shot a delay, the last shot's way first.
    if (u8Phase == 1)
    {
        if (pCpnt && m_pBombProjectile && m_u8ShotsLeft > 0 && m_fPhaseTimer <= 0.0f)
        {
            float const a = float(m_u8ShotsLeft) * c_fTwoPi / float(pCpnt->m_u8CircleShotCount);
            Shoot(CVector3(-std::sin(a), 0.0f, std::cos(a)));
            if (m_u8ShotsLeft == pCpnt->m_u8CircleShotCount)
            {
                ExtPlaySoundNum(c_uShotSound, false, false);
            }
            --m_u8ShotsLeft;
            m_fPhaseTimer = pCpnt->m_fShotDelay;
        }
        if (AnimDone(46, dt))
        {
            SetNextAnimAndBlend(47, 0.1f);
            m_u8AttackPhase = 2;
        }
    }
    // 3-4.
    if (StickToGround())
    {
        UpdateHeight(pCpnt ? pCpnt->m_fAttackClimbSpeed : 0.0f, a_pTime);
    }
    m_fPhaseTimer -= dt;
    // 5.
    if (u8Phase == 2 && AnimDone(47, PhaseStep(47, dt)))
    {
        return eStateMove;
    }
    return TestIsHit() ? eStateHit : eStateAttack;
}

// ---- Hit, Stoned, Dead ----

uint8_t CKHkR5JetPackEnemy::UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    uint8_t const u8Next = CKHkR5Enemy::UpdateHitState(a_pTime, a_eEvent, a_u8Other);
    if (a_eEvent != eStateUpdate)
    {
        return u8Next;
    }
    // The enemy's Hit puts it on the ground: pushed back, it keeps its height.
    UpdateHeight(0.0f, a_pTime);
    // A blow stalls it at its first update.
    return u8Next == eStateHit ? uint8_t(eStateStoned) : u8Next;
}

uint8_t CKHkR5JetPackEnemy::UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    uint8_t const u8Base = CKHkR5Enemy::UpdateStonedState(a_pTime, a_eEvent, a_u8Other);
    if (u8Base != eStateStoned)
    {
        return u8Base;
    }
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    if (a_eEvent == eStateEnter)
    {
        m_fPhaseTimer = pCpnt ? pCpnt->m_fStonedHoverTime : 0.0f;
        m_fTargetHeight = m_fHeight;  // it stays where it is
        return eStateStoned;
    }
    if (a_eEvent == eStateLeave)
    {
        return eStateStoned;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    if (m_fPhaseTimer > 0.0f)
    {
        m_fPhaseTimer -= dt;
    }
    else
    {
        m_fTargetHeight = 0.0f;  // it sinks
    }
    UpdateHeight(pCpnt ? pCpnt->m_fStonedFallSpeed : 0.0f, a_pTime);
    if (m_u8CurAnim != 4 && m_u8CurAnim != 48 && IsAnimFinished(m_u8CurAnim, dt))
    {
        // Falling while above the ground; a type that cannot show the fall lies stoned.
        SetNextAnimAndBlend(m_fHeight != 0.0f && CanPlayAnim(48) ? 48 : 4, 0.2f);
    }
    if (m_u8CurAnim == 48 && m_fHeight == 0.0f)
    {
        SetNextAnimAndBlend(38, 0.04f);
    }
    return eStateStoned;
}

uint8_t CKHkR5JetPackEnemy::UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    CSGLeaf* pLeaf = SceneLeaf();
    if (!pLeaf || !pLeaf->IsHidden())
    {
        return CKHkR5Enemy::UpdateDeadState(a_pTime, a_eEvent, a_u8Other);
    }
    // Vanished at the end of its flight: no bonus, no death effect; the group despawns it.
    if (a_eEvent == eStateEnter)
    {
        if (IKGrpEnemy* pGroup = GetGroupEnemy())
        {
            pGroup->RemoveEnemyToList(this);
        }
        m_u32Flags |= eFlagFinished;
    }
    return a_u8Other;
}
