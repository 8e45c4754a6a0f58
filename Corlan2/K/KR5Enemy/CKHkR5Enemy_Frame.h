// The enemy hook's frame steps that follow the state machine (the animation's
// blend and idles, the burn, the attack charge, the shield, the between-hit
// counter and the tips effect), inline: Update runs them for every enemy each
// frame and most find little to do, so a call apiece would cost more than
// their work. Only the hook's own sources include this (the steps are private).
#pragma once

#include <cmath>

#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"

// Looks up once what the steps share. A null time gives a step of 0, which the burn and the tips
// effect can use because they do not read it. The pointers may be null, so each step checks the
// ones it needs.
inline CKHkR5Enemy::SFrame CKHkR5Enemy::MakeFrame(IKTime* a_pTime) const
{
    return SFrame{a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f, GetR5Cpnt(), GetR5Group(), GetAnimatedNode()};
}

inline bool CKHkR5Enemy::DrawBelow(float a_fProbability)
{
    // The low 16 bits are scaled to 0 to 1, so a draw of 16384 gives about 0.25 and passes for
    // 0.35. The comparison is strict, so a probability of 0 never passes.
    return float(KRand() & 0xFFFF) / 65535.0f < a_fProbability;
}

// Tells whether the coming step reaches the end of the current loop. With a duration of 2, a time
// of 5.9 folds to 1.9, and a step of 0.2 reaches 2.1, so the answer is yes.
inline bool CKHkR5Enemy::LoopEndsWithin(CAnimatedNode const& a_rNode, float a_fStep)
{
    CAnimation const* pAnimation = a_rNode.m_pNextAnimation;
    float const fDuration = pAnimation ? pAnimation->duration : 0.0f;
    // A missing animation counts as length 0 and leaves here, before the division by the duration.
    if (!(fDuration > 0.0f))
    {
        return false;
    }
    // floor also folds a negative time, which playing backwards can give: -0.5 in a loop of 2
    // becomes 1.5.
    float const fInLoop = a_rNode.m_fTime - std::floor(a_rNode.m_fTime / fDuration) * fDuration;
    return fInLoop + a_fStep >= fDuration;
}

inline void CKHkR5Enemy::UpdateAnim(SFrame const& a_rFrame)
{
    float const dt = a_rFrame.m_fDt;
    CAnimatedNode* pNode = a_rFrame.m_pNode;
    CKR5EnemyCpnt* pCpnt = a_rFrame.m_pCpnt;
    float const fMoveSpeed = pCpnt ? pCpnt->m_Move.m_fAnimRate : 1.0f;
    // A frame either starts a blend or moves the time on, not both. A pending hit starts the blend
    // even when the number is unchanged, so a second blow replays its animation.
    if (m_u8NextAnim != m_u8CurAnim || PendingHit() != 0)
    {
        // A number past the type's animations keeps the one playing.
        bool const bKnown = m_pAnimationDictionary && m_u8NextAnim < m_pAnimationDictionary->m_u32Count &&
                            a_rFrame.m_pGroup && m_u8NextAnim < a_rFrame.m_pGroup->GetNumberOfAnimation(m_u8EnemyType);
        CAnimation* pNext = bKnown ? m_pAnimationDictionary->m_ppAnimations[m_u8NextAnim] : nullptr;
        if (!pNext || !pNode)
        {
            // Drops the request. Left standing, the two numbers would differ again next frame and
            // the time below would not advance.
            m_u8NextAnim = m_u8CurAnim;
        }
        else
        {
            float fStart = 0.0f;
            // From one moving animation to another the new one starts at the same share of its
            // loop, so the steps stay in phase. At 0.25 of a 1 s loop, a 2 s loop starts at 0.5
            // plus the advance. From an idle it starts at 0.
            if ((m_u32Flags & eFlagMoveAnim) && !IsIdleAnim(m_u8CurAnim) && pNode->m_pNextAnimation)
            {
                float const fOld = pNode->m_pNextAnimation->duration;
                float const fNew = pNext->duration;
                float const fAdvance = m_u8State == eStateMove ? 2.0f * fMoveSpeed * dt : dt + fMoveSpeed * dt;
                if (fOld > 0.0f)
                {
                    float const fInLoop = pNode->m_fTime - std::floor(pNode->m_fTime / fOld) * fOld;
                    fStart = fInLoop / fOld * fNew + fAdvance;
                }
            }
            pNode->BlendNextAnimation(pNext, CAnimatedNode::eBlendFromFrozenPose, m_fNextAnimBlend, fStart);
            m_u8CurAnim = m_u8NextAnim;
        }
    }
    else if (pNode)
    {
        float fStep = dt;
        uint8_t const k = m_u8State == eStateAttack ? CurrentAttack() % 3 : 0;
        // Attack k has three animations from 39 + 3k. For k = 1 the first and third, 42 and 44,
        // take their step from PhaseStep, while 43 between them runs on the plain time.
        bool const bPhase = m_u8CurAnim == 39 + 3 * k || m_u8CurAnim == 41 + 3 * k;
        if (m_u8State == eStateAttack && bPhase && pCpnt)
        {
            fStep = PhaseStep(m_u8CurAnim, dt);
        }
        else if (m_u8State == eStateMove)
        {
            fStep = dt * fMoveSpeed;
        }
        bool const bNoShieldIdle = m_u8CurAnim == 19 || m_u8CurAnim == 20;
        bool const bShieldIdle = m_u8CurAnim == 27 || m_u8CurAnim == 28;
        // Only the idle loops' ends matter here: no loop test for other animations.
        if (pCpnt && (bNoShieldIdle || bShieldIdle) && LoopEndsWithin(*pNode, fStep))
        {
            uint8_t const u8Main = bNoShieldIdle ? 19 : 27;
            if (pCpnt->m_u8IdleVariation && m_u8IdleLoopCount < pCpnt->m_u8IdleLoopCount)
            {
                SetNextAnimAndBlend(DrawBelow(pCpnt->m_fVariationProbability) ? u8Main + 1 : u8Main, m_fNextAnimBlend);
            }
            if (pCpnt->m_u8SpecialIdle)
            {
                ++m_u8IdleLoopCount;
                // The count rises only when the type has a special idle. With a limit of 3, the
                // third loop end brings it to 3: the special idle, main + 2, replaces the
                // variation chosen just above and the count starts again.
                if (m_u8IdleLoopCount >= pCpnt->m_u8IdleLoopCount)
                {
                    SetNextAnimAndBlend(u8Main + 2, m_fNextAnimBlend);
                    m_u8IdleLoopCount = 0;
                }
            }
        }
        if (!IsIdleAnim(m_u8CurAnim))
        {
            m_u8IdleLoopCount = 0;
        }
        pNode->m_fTime += (m_u32Flags & eFlagBackwards) ? -fStep : fStep;
    }
    // Both flags last one frame and must be set again for the next, whichever branch ran.
    m_u32Flags &= ~uint32_t(eFlagBackwards | eFlagMoveAnim);
}

inline void CKHkR5Enemy::UpdateBurn(SFrame const& a_rFrame)
{
    CKSound* pLoop = m_pSoundDictionary ? SoundOf(a_rFrame.m_pGroup, 12) : nullptr;
    if (!(m_u32Flags & eFlagBurning))
    {
        // Runs on each frame without fire, so trail and loop end however the flag was cleared.
        FreeTrail(1);
        if (pLoop && pLoop->IsActive())
        {
            pLoop->Stop();
        }
        return;
    }
    CVector3 vA, vB;
    if (HotSpotPosition(5, vA) && HotSpotPosition(6, vB))
    {
        RunTrail(1, vA, vB);
    }
    PlayFxAtHotSpot(7, 0);
    // Starts the loop only when it is silent, or it would begin again each frame.
    if (pLoop && !pLoop->IsActive())
    {
        ExtPlaySoundNum(12, true, false);
    }
}

inline void CKHkR5Enemy::UpdateAttackCharge(SFrame const& a_rFrame)
{
    CKR5EnemyCpnt* pCpnt = a_rFrame.m_pCpnt;
    if ((m_u8State != eStateMove && m_u8State != eStateAttack) || !pCpnt ||
        !(pCpnt->m_aAttacks[0].m_u8Enabled || pCpnt->m_aAttacks[1].m_u8Enabled))
    {
        return;
    }
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (!pManager)
    {
        return;
    }
    CVector3 const vHero = pManager->GetLeaderPosition();
    float const dx = vHero.x - m_vPosition.x;
    float const dz = vHero.z - m_vPosition.z;
    // Height is left out, so a leader on a ledge straight above counts as near.
    float const fDistance = std::sqrt(dx * dx + dz * dz);
    float const dt = a_rFrame.m_fDt;
    if (pCpnt->m_aAttacks[1].m_u8Enabled && fDistance < pCpnt->m_aAttacks[1].m_fRange)
    {
        // Both charges can grow in the same frame. Out of range a charge keeps its value here and
        // does not fall.
        m_fAttack1Charge += dt;
    }
    if (pCpnt->m_aAttacks[0].m_u8Enabled && fDistance < pCpnt->m_aAttacks[0].m_fRange)
    {
        m_fAttack0Charge += dt;
    }
}

// One timer serves two phases. While the shield is lost it counts up to the regrow time, then it
// is set to 0 and counts the shield's pop-in.
inline void CKHkR5Enemy::UpdateProtectionRespawn(SFrame const& a_rFrame)
{
    CKR5EnemyCpnt* pCpnt = a_rFrame.m_pCpnt;
    if (!pCpnt)
    {
        return;
    }
    float const dt = a_rFrame.m_fDt;
    CSGLeaf* pShield = m_u8ObjectCount > 0 ? m_ppObjects[0] : nullptr;
    if (m_u32Flags & eFlagShieldLost)
    {
        // The regrowth waits, keeping its time, while the enemy is in another state.
        if (m_u8State != eStateMove)
        {
            return;
        }
        m_fProtectionTimer += dt;
        if (m_fProtectionTimer > pCpnt->m_fShieldRegrowTime)
        {
            m_u32Flags &= ~uint32_t(eFlagShieldLost);
            m_fProtectionTimer = 0.0f;
            if (pShield)
            {
                pShield->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
            }
        }
        return;
    }
    // After the pop-in the timer stays at or past its limit, so this step does nothing until the
    // timer is set back.
    if (!pShield || !(m_fProtectionTimer < pCpnt->m_fShieldPopInTime))
    {
        return;
    }
    m_fProtectionTimer += dt;
    // The last step uses exactly 1 instead of the curve: with a limit of 0.5, 0.48 plus 0.05
    // passes it and the shield ends at full size.
    bool const bDone = !(m_fProtectionTimer < pCpnt->m_fShieldPopInTime);
    SnapShield(pShield, bDone ? 1.0f : GetPopScaleValue(m_fProtectionTimer));
}

inline void CKHkR5Enemy::UpdateBetweenHitCounter(SFrame const& a_rFrame)
{
    if (m_u8State == eStateStoned)
    {
        m_u8BetweenHitCount = a_rFrame.m_pCpnt ? a_rFrame.m_pCpnt->m_u8HitsWhileStoned : 0;
        return;
    }
    // The timer stops falling once it is below zero, and from then on the count is held at 0. From
    // 0.02, a step of 0.05 gives -0.03 and clears the count in the same frame.
    if (m_fBetweenHitTimer >= 0.0f)
    {
        m_fBetweenHitTimer -= a_rFrame.m_fDt;
    }
    if (m_fBetweenHitTimer < 0.0f)
    {
        m_u8BetweenHitCount = 0;
    }
}

inline void CKHkR5Enemy::UpdateTipsBonus(SFrame const& a_rFrame)
{
    CParticlesNodeFx* pFx = a_rFrame.m_pGroup ? a_rFrame.m_pGroup->m_pTipsFx : nullptr;
    CSGHotSpot* pSpot = m_u8HotSpotCount > 0 ? m_ppHotSpots[0] : nullptr;
    if (!pFx)
    {
        return;
    }
    // The leaf's cast last: only an effect under this enemy's hot spot needs it.
    bool const bOnMe = pSpot && pFx->m_pParent && pFx->m_pParent == pSpot->m_pNode && GetSceneLeaf();
    if ((m_u32Flags & eFlagTips) && !bOnMe && pSpot && pSpot->m_pNode)
    {
        // The group has one tips effect for its enemies, so it is taken from the node that holds
        // it before it is hung here.
        if (pFx->m_pParent)
        {
            pFx->m_pParent->DetachChild(pFx);
        }
        pSpot->AttachToHotSpot(pFx);
        pFx->LocalMatrix().pos = LwV3d{0.0f, 1.2f, 0.0f};
        if (!(pFx->m_ui32Flags & CParticlesNodeFx::eFlagEmitting))
        {
            pFx->ActivateEmitter(true);
        }
    }
    else if (!(m_u32Flags & eFlagTips) && bOnMe)
    {
        // Reached only when the effect hangs on this enemy, so an enemy without the flag does not
        // take it from another. That test also guarantees the parent used below.
        pFx->ActivateEmitter(false);
        pFx->m_pParent->DetachChild(pFx);
    }
}
