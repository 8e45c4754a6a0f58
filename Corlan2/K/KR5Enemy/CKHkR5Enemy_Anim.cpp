// The enemy hook's animation choice: the move animation by move kind, and the
// requests. The frame's blend and idle steps (UpdateAnim) run in line in the
// frame: CKHkR5Enemy_Frame.h.
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy_Frame.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

// This only stores the request. UpdateAnim acts on it later, so a second call before then replaces
// both the animation and the blend time.
void CKHkR5Enemy::SetNextAnimAndBlend(uint8_t a_u8Anim, float a_fBlend)
{
    m_u8NextAnim = a_u8Anim;
    m_fNextAnimBlend = a_fBlend;
}

// Gives false for an animation other than the current one and when there is no animated node, so a
// caller waiting on a request that has not started yet keeps waiting.
bool CKHkR5Enemy::IsAnimFinished(uint8_t a_u8Anim, float a_fDelta) const
{
    CAnimatedNode* pNode = GetAnimatedNode();
    return a_u8Anim == m_u8CurAnim && pNode && LoopEndsWithin(*pNode, a_fDelta);
}

// A missing component counts as move kind 0, so the enemy falls back to an idle.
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
        // A special idle already requested is kept, with the longer 0.4 blend in place of the
        // default.
        if (m_u8NextAnim == u8Base + 2)
        {
            SetNextAnimAndBlend(m_u8NextAnim, 0.4f);
            return;
        }
        // Returning here keeps the idle already requested, so repeated calls do not draw a new
        // variation each time.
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
        // Kind 3 gives 30 + 3 = 33 with the shield and 22 + 3 = 25 without. Kinds 1 and 2 share
        // column 1, and kinds 6 and 7 share column 2; the backwards flag tells them apart.
        u8Anim = uint8_t((bShield ? 30 : 22) + c_au8Column[u32Kind]);
    }
    else if (u32Kind <= 10)
    {
        // Kinds 8, 9 and 10 give 35, 36 and 37 with or without a shield, and leave the move flag
        // as it was.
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

