// The enemy hook's effects and sounds: anticipation, offensive moves,
// burning, the shield's pop-in and the tips-bonus particles.
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"

void CKHkR5Enemy::PlayFxAtHotSpot(unsigned a_uEffect, unsigned a_uHotSpot)
{
    CVector3 v;
    if (HotSpotPosition(a_uHotSpot, v))
    {
        PlayPointListFX(a_uEffect, v, false);
    }
}

void CKHkR5Enemy::PlayAnticipationFx()
{
    CAnimatedNode* pNode = GetAnimatedNode();
    float const fDuration = pNode ? pNode->GetCurrentAnimDuration() : 0.0f;
    float const f = fDuration > 0.0f ? pNode->m_fTime / fDuration : 0.0f;
    unsigned const uEffect = f >= 0.75f ? 6 : f >= 0.5f ? 5 : f >= 0.25f ? 4 : 3;
    PlayFxAtHotSpot(uEffect, 3);
}

void CKHkR5Enemy::PlayMoveOffensiveFx()
{
    PlayFxAtHotSpot(6, 3);
}

void CKHkR5Enemy::UpdateRunWalkOffensivity()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    AsleepBVByType(3);
    uint8_t const a = m_u8CurAnim;
    bool const bWalk = pCpnt && pCpnt->m_u8OffensiveWalk && (a == 23 || a == 24 || a == 31 || a == 32);
    bool const bRun = pCpnt && pCpnt->m_u8OffensiveRun && (a == 25 || a == 26 || a == 33 || a == 34);
    CKSound* pLoop = GetSound(18);
    if (bWalk || bRun)
    {
        AwakeBVByType(3);
        SetCurrentAttack(0);
        PlayMoveOffensiveFx();
        if (pLoop && !pLoop->IsActive())
        {
            ExtPlaySoundNum(18, true, false);
        }
        return;
    }
    if (pLoop && pLoop->IsActive())
    {
        pLoop->Stop();
    }
}

void CKHkR5Enemy::SetBurned(bool a_bOn)
{
    if (a_bOn && !(m_u32Flags & eFlagBurning))
    {
        ExtPlaySoundNum(11, false, false);
    }
    m_u32Flags = a_bOn ? m_u32Flags | eFlagBurning : m_u32Flags & ~uint32_t(eFlagBurning);
}

void CKHkR5Enemy::UpdateBurn()
{
    CKSound* pLoop = GetSound(12);
    if (!(m_u32Flags & eFlagBurning))
    {
        if (m_au8TrailSlot[1] != c_u8NoTrail)
        {
            FreeAndDescativateTrail(1, m_au8TrailSlot[1]);
            m_au8TrailSlot[1] = c_u8NoTrail;
        }
        if (pLoop && pLoop->IsActive())
        {
            pLoop->Stop();
        }
        return;
    }
    CVector3 vA, vB;
    if (HotSpotPosition(5, vA) && HotSpotPosition(6, vB))
    {
        if (m_au8TrailSlot[1] == c_u8NoTrail)
        {
            // A full trail pool answers -1: the slot stays free and the next frame tries again.
            int const iSlot = GetAndActiveFreeTrail(1, vA, vB);
            m_au8TrailSlot[1] = iSlot < 0 || iSlot >= c_u8NoTrail ? c_u8NoTrail : uint8_t(iSlot);
        }
        else if (CTrailNodeFx* pTrail = 1 < m_u8TrailCount ? m_ppTrails[1] : nullptr;
                 pTrail && pTrail->m_ppTrails && m_au8TrailSlot[1] < pTrail->m_ui32TrailCount &&
                 pTrail->m_ppTrails[m_au8TrailSlot[1]])
        {
            pTrail->m_ppTrails[m_au8TrailSlot[1]]->m_vFixedA = vA;
            pTrail->m_ppTrails[m_au8TrailSlot[1]]->m_vFixedB = vB;
        }
    }
    PlayFxAtHotSpot(7, 0);
    if (pLoop && !pLoop->IsActive())
    {
        ExtPlaySoundNum(12, true, false);
    }
}

void CKHkR5Enemy::UpdateProtectionRespawn(IKTime* a_pTime)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (!pCpnt)
    {
        return;
    }
    float const dt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    CSGLeaf* pShield = m_u8ObjectCount > 0 ? m_ppObjects[0] : nullptr;
    if (m_u32Flags & eFlagShieldLost)
    {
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
    if (!pShield || !(m_fProtectionTimer < pCpnt->m_fShieldPopInTime))
    {
        return;
    }
    m_fProtectionTimer += dt;
    bool const bDone = !(m_fProtectionTimer < pCpnt->m_fShieldPopInTime);
    SnapShield(pShield, bDone ? 1.0f : GetPopScaleValue(m_fProtectionTimer));
}

void CKHkR5Enemy::UpdateTipsBonus()
{
    CKGrpR5Enemy* pGroup = GetR5Group();
    CParticlesNodeFx* pFx = pGroup ? pGroup->m_pTipsFx : nullptr;
    CSGHotSpot* pSpot = m_u8HotSpotCount > 0 ? m_ppHotSpots[0] : nullptr;
    if (!pFx)
    {
        return;
    }
    CSGLeaf* pNode = GetSceneLeaf();
    bool const bOnMe = pNode && pFx->m_pParent && pSpot && pFx->m_pParent == pSpot->m_pNode;
    if ((m_u32Flags & eFlagTips) && !bOnMe && pSpot && pSpot->m_pNode)
    {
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
        pFx->ActivateEmitter(false);
        pFx->m_pParent->DetachChild(pFx);
    }
}
