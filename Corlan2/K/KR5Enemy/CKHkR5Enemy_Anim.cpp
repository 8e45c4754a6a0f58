// The enemy hook's animation choice: the move animation by move kind, the
// blend into a requested animation, the idle variations and the special idle.
#include <cmath>

#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy_Frame.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
bool IsIdle(uint8_t a_u8Anim)
{
    return (a_u8Anim >= 19 && a_u8Anim <= 21) || (a_u8Anim >= 27 && a_u8Anim <= 29);
}

bool DrawBelow(float a_fProbability)
{
    return float(KRand() & 0xFFFF) / 65535.0f < a_fProbability;
}

// Whether the loop of the node's animation ends within a_fStep.
bool LoopEndsWithin(CAnimatedNode const& a_rNode, float a_fStep)
{
    CAnimation const* pAnimation = a_rNode.m_pNextAnimation;
    float const fDuration = pAnimation ? pAnimation->duration : 0.0f;
    if (!(fDuration > 0.0f))
    {
        return false;
    }
    float const fInLoop = a_rNode.m_fTime - std::floor(a_rNode.m_fTime / fDuration) * fDuration;
    return fInLoop + a_fStep >= fDuration;
}
}  // namespace

void CKHkR5Enemy::SetNextAnimAndBlend(uint8_t a_u8Anim, float a_fBlend)
{
    m_u8NextAnim = a_u8Anim;
    m_fNextAnimBlend = a_fBlend;
}

bool CKHkR5Enemy::IsAnimFinished(uint8_t a_u8Anim, float a_fDelta) const
{
    CAnimatedNode* pNode = GetAnimatedNode();
    return a_u8Anim == m_u8CurAnim && pNode && LoopEndsWithin(*pNode, a_fDelta);
}

void CKHkR5Enemy::SetNextMvtAnim()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    uint32_t const u32Kind = pCpnt ? pCpnt->m_Move.m_u32MvtAnim : 0;
    bool const bShield = !(m_u32Flags & eFlagShieldLost);
    uint8_t const u8Base = bShield ? 27 : 19;  // idles: main, variation, special
    float fBlend = 0.2f;
    uint8_t u8Anim = 19;
    if (u32Kind == 0)
    {
        m_u32Flags |= eFlagMoveAnim;
        if (m_u8NextAnim == u8Base + 2)
        {
            SetNextAnimAndBlend(m_u8NextAnim, 0.4f);
            return;
        }
        if (m_u8NextAnim == u8Base + 1 || m_u8NextAnim == u8Base)
        {
            return;
        }
        bool const bVary = pCpnt && pCpnt->m_u8IdleVariation && DrawBelow(pCpnt->m_fVariationProbability);
        u8Anim = bVary ? u8Base + 1 : u8Base;
    }
    else if (u32Kind <= 7)
    {
        // Columns of kinds 1 to 7: 1, 1, 3, 4, 0, 2, 2.
        static constexpr uint8_t c_au8Column[8] = {0, 1, 1, 3, 4, 0, 2, 2};
        m_u32Flags |= eFlagMoveAnim;
        if (u32Kind == 2 || u32Kind == 6)
        {
            m_u32Flags |= eFlagBackwards;
        }
        u8Anim = uint8_t((bShield ? 30 : 22) + c_au8Column[u32Kind]);
    }
    else if (u32Kind <= 10)
    {
        u8Anim = uint8_t(35 + (u32Kind - 8));
    }
    else if (u32Kind == 11)
    {
        u8Anim = 38;
        fBlend = 0.04f;
    }
    SetNextAnimAndBlend(u8Anim, fBlend);
}

void CKHkR5Enemy::UpdateAnim(IKTime* a_pTime)
{
    UpdateAnim(MakeFrame(a_pTime));
}

void CKHkR5Enemy::UpdateAnim(SFrame const& a_rFrame)
{
    float const dt = a_rFrame.m_fDt;
    CAnimatedNode* pNode = a_rFrame.m_pNode;
    CKR5EnemyCpnt* pCpnt = a_rFrame.m_pCpnt;
    float const fMoveSpeed = pCpnt ? pCpnt->m_Move.m_fAnimRate : 1.0f;
    if (m_u8NextAnim != m_u8CurAnim || PendingHit() != 0)
    {
        // A number past the type's animations keeps the one playing.
        bool const bKnown = m_pAnimationDictionary && m_u8NextAnim < m_pAnimationDictionary->m_u32Count &&
                            a_rFrame.m_pGroup && m_u8NextAnim < a_rFrame.m_pGroup->GetNumberOfAnimation(m_u8EnemyType);
        CAnimation* pNext = bKnown ? m_pAnimationDictionary->m_ppAnimations[m_u8NextAnim] : nullptr;
        if (!pNext || !pNode)
        {
            m_u8NextAnim = m_u8CurAnim;
        }
        else
        {
            float fStart = 0.0f;
            if ((m_u32Flags & eFlagMoveAnim) && !IsIdle(m_u8CurAnim) && pNode->m_pNextAnimation)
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
        bool const bPhase = m_u8CurAnim == 39 + 3 * k || m_u8CurAnim == 41 + 3 * k;
        if (m_u8State == eStateAttack && bPhase && pCpnt)
        {
            uint8_t const u8Length =
                m_u8CurAnim == 39 + 3 * k ? pCpnt->m_aAttacks[k].m_u8Anticipation : pCpnt->m_aAttacks[k].m_u8Recovery;
            float const fUnit = (a_rFrame.m_pGroup ? a_rFrame.m_pGroup->GetUnitOfTime() : 0.0f) * float(u8Length);
            fStep = fUnit > 0.0f ? dt / fUnit : dt;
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
                if (m_u8IdleLoopCount >= pCpnt->m_u8IdleLoopCount)
                {
                    SetNextAnimAndBlend(u8Main + 2, m_fNextAnimBlend);
                    m_u8IdleLoopCount = 0;
                }
            }
        }
        if (!IsIdle(m_u8CurAnim))
        {
            m_u8IdleLoopCount = 0;
        }
        pNode->m_fTime += (m_u32Flags & eFlagBackwards) ? -fStep : fStep;
    }
    m_u32Flags &= ~uint32_t(eFlagBackwards | eFlagMoveAnim);
}
