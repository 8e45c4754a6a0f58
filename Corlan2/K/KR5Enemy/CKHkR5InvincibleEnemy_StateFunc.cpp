// The invincible enemy's states: Hit and Dead send a death from a blow to the
// flattened state, which replaces the enemy's Stoned state (lying, the stomps,
// getting up).
#include <cmath>

#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyRandom.h"
#include "K/KModules/KSL/CKSound.h"

void CKHkR5InvincibleEnemy::PlayPlacedVoice(uint8_t a_u8First, uint8_t a_u8Count, bool a_bPitch)
{
    uint8_t const u8Sound = uint8_t(a_u8First + kr5enemy::PickDraw(a_u8Count));
    CKSound* pSound = GetSound(u8Sound);
    if (!pSound)
    {
        return;
    }
    if (a_bPitch)
    {
        pSound->SetPitch(m_fSoundPitch);
    }
    pSound->SetFlags(pSound->GetFlags() & ~uint32_t(CKSound::eFlag2D));
    ExtPlaySoundNum(u8Sound, false, true);
}

uint8_t CKHkR5InvincibleEnemy::UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    uint8_t const u8Next = CKHkR5Enemy::UpdateHitState(a_pTime, a_eEvent, a_u8Other);
    return a_eEvent == eStateUpdate && u8Next == eStateDead ? uint8_t(eStateStoned) : u8Next;
}

uint8_t CKHkR5InvincibleEnemy::UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eStateEnter && a_u8Other == eStateHit)
    {
        // Dead's exit with Stoned, then Stoned's enter with Dead as the former state.
        ForceState(a_pTime, eStateStoned);
        return eStateDead;
    }
    return CKHkR5Enemy::UpdateDeadState(a_pTime, a_eEvent, a_u8Other);
}

bool CKHkR5InvincibleEnemy::TakeBlowLying()
{
    uint8_t const u8Damage = m_oHitProps.m_u8Damage;
    if (CollisionMesh())
    {
        if (m_u8HitPoints > u8Damage)
        {
            m_u8HitPoints = uint8_t(m_u8HitPoints - u8Damage);
            PlayPlacedVoice(0, 3, true);
            PlayHitFx(m_v3HitPos);
        }
        else
        {
            m_u8HitPoints = 0;
            SetKilled(true);
        }
    }
    if (!m_oHitProps.m_u8FromAbove)
    {
        return false;
    }
    CKR5InvincibleEnemyCpnt* pCpnt = GetInvincibleCpnt();
    bool const bFatalOnly = pCpnt && pCpnt->m_bStompFatalOnly;
    bool const bFatal = u8Damage == 255;
    if (bFatalOnly && !bFatal)
    {
        PlayPlacedVoice(3, 2, false);
        PlayBlockFx(m_v3HitPos);
        return false;
    }
    // The count stops at 255; a kill count of 0 is reached by the first stomp.
    if (m_u8StompCount < 255)
    {
        ++m_u8StompCount;
    }
    bool const bReached = m_u8StompCount >= (pCpnt ? pCpnt->m_u8StompsToKill : 0);
    if (bReached || (!bFatalOnly && bFatal))
    {
        return true;
    }
    PlayPlacedVoice(0, 3, true);
    PlayHitFx(m_v3HitPos);
    m_fStonedTimer = 0.0f;  // up again in this update
    return false;
}

uint8_t CKHkR5InvincibleEnemy::UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (a_eEvent == eStateEnter)
    {
        m_u8HitPoints = pCpnt ? pCpnt->m_u8HitPoints : 0;
        SetKilled(false);
        PlayStonedHitFx();
        SetNextAnimAndBlend(48, 0.1f);
        m_bLying = false;
        if (m_u32Flags & eFlagPushedFromBehind)
        {
            float const fTwoPi = 2.0f * float(M_PI);
            m_fYaw += float(M_PI);
            if (m_fYaw >= fTwoPi)
            {
                m_fYaw -= fTwoPi;
            }
        }
        m_fStonedTimer = pCpnt ? pCpnt->GetStonedTime() : 0.0f;
        AsleepBVByType(3);
        DisableProjectile(0);
        return eStateStoned;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32Flags &= ~uint32_t(eFlagHeldStoned);
        m_u8BetweenHitCount = 0;
        AwakeBVByType(2);
        AwakeBVByType(1);
        SetMeshActive(false);
        return eStateStoned;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    EnablePropertiesBVByType(1, 0x2000);
    if (m_u8CurAnim == 48)
    {
        StickToGround();
        ApplyTransform();
    }
    if (!m_bLying && AnimDone(48, dt))
    {
        SetNextAnimAndBlend(4, 0.04f);
        AsleepBVByType(1);
        SetMeshActive(true);
        m_bLying = true;
    }
    else if (m_bLying && (m_u8CurAnim == 4 || !CanPlayAnim(4)))
    {
        // Its own mesh out of the ground search while it finds the ground under it.
        SetMeshActive(false);
        StickToGround();
        ApplyTransform();
        SetMeshActive(true);
        m_fStonedTimer -= dt;
    }
    bool bDead = TestIsHit() && TakeBlowLying();
    if (IKLeaderPowerState::PotionPowerOn() && !CollisionMesh())
    {
        bDead = true;
    }
    SetPendingHit(0);
    if (bDead)
    {
        return eStateDead;
    }
    bool const bKilled = (m_u32Flags & eFlagKilled) != 0;
    if (m_fStonedTimer > 0.0f)
    {
        return bKilled ? eStateDead : eStateStoned;
    }
    // It never gets up killed: with its hit points gone lying it dies (in the
    // frame its time runs out or a counted stomp would get it up); a fatal
    // stomp that only counted leaves it alive.
    if (bKilled)
    {
        if (m_u8HitPoints == 0)
        {
            return eStateDead;
        }
        SetKilled(false);
    }
    if (pCpnt && pCpnt->m_aAttacks[2].m_u8Enabled)
    {
        SetCurrentAttack(2);
        m_pTargetHero = CKGrpSquad::GetLeader();
        return eStateAttack;
    }
    return eStateMove;
}
