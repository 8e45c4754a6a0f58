// The turtle formation's four states: Move home to its guard place, Attack
// (the anticipation, then the charge at the leader with the spears out), Hit
// (the flinch, the hit points) and Dead (the bonuses and the explosion).
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
// The squad's mode for the formation: 0 guard, 1 active, 2 asleep; 0 without a squad.
uint8_t SquadModeOf(IKSerializable* a_pSquad)
{
    auto* pSquad = KReferenceOfKind<CKGrpSquad>(a_pSquad, CKGrpSquad::c_uIdent);
    CKGrpSquad::SState const* pState = pSquad ? pSquad->GetCurrentState() : nullptr;
    return pState ? pState->m_u8MemberMode : 0;
}
}  // namespace

bool CKHkR5TurtleEnemy::TestAttackCondition()
{
    // The target is cleared first, so every refusal leaves it null.
    m_pTargetHero = nullptr;
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    if (m_fNoAttackTimer > 0.0f || !pCpnt || !pLeader)
    {
        return false;
    }
    // The test is written as a negated "less than", so a distance that is not a number refuses the
    // attack as well. With a reach of 5, a leader 3 away is attacked and one exactly 5 away is
    // not.
    if (!(kr5enemy::GroundDistance(m_vPosition, pLeader->ExtGetPosOnGround()) < pCpnt->m_fAttackDistance))
    {
        return false;
    }
    m_pTargetHero = pLeader;
    return true;
}

void CKHkR5TurtleEnemy::ComputeNewTargetToCharge()
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    // Only the direction comes from the leader, the length is the fixed charge distance. From the
    // origin with a distance of 3, a leader at (0, 0, 1) gives (0, 0, 3): the charge runs on past
    // him.
    CVector3 const u = pLeader ? KVec::Normalized(KVec::Sub(pLeader->ExtGetPosOnGround(), m_vPosition)) : CVector3();
    CVector3 const vTarget = KVec::AddScaled(m_vPosition, u, pCpnt ? pCpnt->m_fChargeDistance : 0.0f);
    // A distance that is no number charges nowhere.
    bool const bFinite = std::isfinite(vTarget.x) && std::isfinite(vTarget.y) && std::isfinite(vTarget.z);
    m_v3ChargeTarget = bFinite ? vTarget : m_vPosition;
}

uint8_t CKHkR5TurtleEnemy::UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        SetNextAnimAndBlend(0, 0.2f);
        return eStateMove;
    }
    if (a_eEvent == eStateLeave)
    {
        return eStateMove;
    }
    // 1-2.
    MoveToward(m_SquadPlace.m_vTarget, a_pTime);
    StickToGround();
    ApplyTransform();
    // The pause runs down in this state alone, so time spent in Hit does not shorten it.
    if (m_fNoAttackTimer > 0.0f)
    {
        m_fNoAttackTimer -= kr5enemy::FrameDelta(a_pTime);
    }
    // 3.
    SetNextAnimAndBlend(GetNextMvtAnim(), 0.2f);
    UpdatePilumScaleIn(a_pTime);
    // 4. Killed by a deadly volume, it has no blow to take: it bursts.
    if (m_u32Flags & eLifeKilled)
    {
        return eStateDead;
    }
    if (TestIsHit())
    {
        return eStateHit;
    }
    // A sleeping squad holds back the attack only. The turtle has by now walked and had its chance
    // to leave for Dead or Hit.
    if (SquadModeOf(m_pSquad) == 2)
    {
        return eStateMove;
    }
    return TestAttackCondition() ? eStateAttack : eStateMove;
}

uint8_t CKHkR5TurtleEnemy::UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    if (a_eEvent == eStateEnter)
    {
        m_fAnticipTimer = 0.0f;
        return eStateAttack;
    }
    if (a_eEvent == eStateLeave)
    {
        // This runs on every way out of Attack, to Hit and Dead as well, so a blow during the
        // anticipation also starts the pause and puts the type 3 volumes to sleep.
        m_fNoAttackTimer = pCpnt ? pCpnt->m_fNoAttackTime : 0.0f;
        AsleepBVByType(3);
        m_fPilumTimer = 0.0f;  // the spears go back in
        return eStateAttack;
    }
    if (!pCpnt || (m_u32Flags & eLifeKilled))
    {
        return (m_u32Flags & eLifeKilled) ? eStateDead : eStateMove;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    if (m_fAnticipTimer < pCpnt->m_fAnticipTime)
    {
        // The anticipation.
        PlayAnticipFx();
        SetNextAnimAndBlend(3, 0.2f);
        m_fAnticipTimer += dt;
        // The timer crosses its limit once per attack, so this arms the charge a single time. With
        // 0.5 s and frames of 0.1 s it happens in the fifth frame, and the charge itself begins in
        // the next one.
        if (!(m_fAnticipTimer < pCpnt->m_fAnticipTime))
        {
            ComputeNewTargetToCharge();
            AwakeBVByType(3);
            m_fChargeTimer = pCpnt->m_fChargeTime;
            m_fPilumTimer = 0.0f;  // the spears start out
        }
        return TestIsHit() ? eStateHit : eStateAttack;
    }
    // The charge, re-aimed from where it stands whenever it arrives early.
    UpdatePilumScaleOut(a_pTime);
    if (!(kr5enemy::GroundDistance(m_vPosition, m_v3ChargeTarget) > 0.1f))
    {
        ComputeNewTargetToCharge();
    }
    MoveToward(m_v3ChargeTarget, a_pTime);
    if (!StickToGround())
    {
        return eStateMove;
    }
    ApplyTransform();
    SetNextAnimAndBlend(GetNextMvtAnim(), 0.2f);
    PlayChargeFx();
    m_fChargeTimer -= dt;
    // Re-aiming does not refill this timer, so the charge time bounds the whole charge however
    // many targets it reaches.
    if (!(m_fChargeTimer > 0.0f))
    {
        return eStateMove;
    }
    return TestIsHit() ? eStateHit : eStateAttack;
}

void CKHkR5TurtleEnemy::EnterHit()
{
    uint8_t const u8Damage = m_oHitProps.m_u8Damage;
    // Comparing before subtracting keeps the unsigned byte from wrapping. 3 points less 1 leaves
    // 2; a blow equal to the points left, or larger, gives 0 and kills.
    if (m_u8HitPoints > u8Damage)
    {
        m_u8HitPoints = uint8_t(m_u8HitPoints - u8Damage);
    }
    else
    {
        m_u8HitPoints = 0;
        SetKilled(true);
    }
    SetNextAnimAndBlend(4, 0.04f);
    PlayVoice();
    PlayHitFx(m_v3HitPos);
}

uint8_t CKHkR5TurtleEnemy::UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        // The blow flag is still up when Hit is entered in the frame of the blow, so the damage is
        // taken here. Entered without a blow, the state costs no points.
        if (TestIsHit())
        {
            EnterHit();
        }
        return eStateHit;
    }
    if (a_eEvent == eStateLeave)
    {
        return eStateHit;
    }
    UpdatePilumScaleIn(a_pTime);
    if (TestIsHit())
    {
        EnterHit();  // a new blow restarts the flinch
    }
    // Both tests are needed: a blow brings the points to 0, while a deadly volume sets the flag
    // and leaves the points as they were.
    if (m_u8HitPoints == 0 || (m_u32Flags & eLifeKilled))
    {
        return eStateDead;
    }
    return FlinchOver(kr5enemy::FrameDelta(a_pTime)) ? eStateMove : eStateHit;
}

bool CKHkR5TurtleEnemy::FlinchOver(float a_fDelta) const
{
    // A flinch that cannot play, or has no length, would hold it in Hit for ever.
    CAnimatedNode* pNode = GetAnimatedNode();
    bool const bPlayable = pNode && m_pAnimationDictionary && 4 < m_pAnimationDictionary->m_u32Count &&
                           4 < AnimationCount() && m_pAnimationDictionary->m_ppAnimations[4];
    if (!bPlayable)
    {
        return true;
    }
    CAnimation const* pPlaying = pNode->m_pNextAnimation;
    // The length can be judged only once animation 4 is current. Before that, the node still holds
    // the animation it came from.
    if (m_u8CurAnim == 4 && !(pPlaying && pPlaying->duration > 0.0f))
    {
        return true;
    }
    return IsAnimFinished(4, a_fDelta);
}

uint8_t CKHkR5TurtleEnemy::UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        SpawnBonus();
        PlayDeadFx();
        m_u32Flags |= eFlagFinished;
        // The bonuses and the explosion belong to the enter event so that they happen once. Going
        // straight on to no state here means that no frame is spent waiting in Dead.
        ForceState(a_pTime, c_u8NoState);
        return eStateDead;
    }
    return a_eEvent == eStateUpdate ? c_u8NoState : uint8_t(eStateDead);
}
