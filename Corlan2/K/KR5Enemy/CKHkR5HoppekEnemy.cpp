// The hopping enemy's level data, factory row, frame and water.
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

int CKHkR5HoppekEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Cleared before anything can fail, so an early return leaves a null pointer that WaterFire
    // tests for. The reference is read only for level data, after the base class has read its own
    // part.
    m_pWaterProjectile = nullptr;
    if (CKHkR5Enemy::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadReferenceOfKind(a_pFile, m_pWaterProjectile, IKProjectileType::c_uIdent, false) ? 1 : 0;
}

void CKHkR5HoppekEnemy::Initialize()
{
    CKHkR5Enemy::Initialize();
    m_fWaterTimer = 0.0f;
}

CKR5HoppekEnemyCpnt* CKHkR5HoppekEnemy::GetHoppekCpnt() const
{
    return KReferenceOfKind<CKR5HoppekEnemyCpnt>(m_pEnemyCpnt, CKR5HoppekEnemyCpnt::c_uIdent);
}

void CKHkR5HoppekEnemy::Update(IKTime* a_pTime)
{
    CKHkR5Enemy::Update(a_pTime);
    UpdateWaterFx(a_pTime);
}

void CKHkR5HoppekEnemy::UpdateWaterFx(IKTime* a_pTime)
{
    CParticlesNodeFx* pJet = c_uWaterJet < m_u8ParticleCount ? m_ppParticles[c_uWaterJet] : nullptr;
    // The jet is switched off on every frame and on again only for the four spraying animations,
    // so it stops by itself when the animation changes.
    if (pJet)
    {
        pJet->ActivateEmitter(false);
    }
    uint8_t const a = m_u8CurAnim;
    if (a != 21 && a != 29 && a != 36 && a != 40)
    {
        return;  // the timer keeps its value
    }
    if (pJet)
    {
        pJet->ActivateEmitter(true);
    }
    CKR5HoppekEnemyCpnt* pCpnt = GetHoppekCpnt();
    m_fWaterTimer += kr5enemy::FrameDelta(a_pTime);
    // Once an interval is passed strictly; a long frame still shoots once.
    if (pCpnt && m_fWaterTimer > pCpnt->m_fWaterShotInterval)
    {
        m_fWaterTimer -= pCpnt->m_fWaterShotInterval;
        WaterFire(a == 40);
    }
}

void CKHkR5HoppekEnemy::WaterFire(bool a_bAimed)
{
    CKR5HoppekEnemyCpnt* pCpnt = GetHoppekCpnt();
    if (!m_pWaterProjectile || !pCpnt)
    {
        return;
    }
    CSGHotSpot* pSpot = m_u8HotSpotCount > 4 ? m_ppHotSpots[4] : nullptr;
    // Stays in use for an aimed shot when the squad has no leader.
    CVector3 vDirection(0.0f, 0.0f, 1.0f);
    if (a_bAimed)
    {
        IKHkHero* pLeader = CKGrpSquad::GetLeader();
        if (pLeader)
        {
            vDirection = KVec::Normalized(KVec::Sub(pLeader->ExtGetPos(), m_vPosition));
        }
    }
    else
    {
        CMatrix34 m;
        // An unaimed shot follows the hot spot's own axis, or the enemy's forward axis if there is
        // no spot or its matrix cannot be computed.
        if (pSpot && pSpot->ComputeHotSpotWorldMatrix(&m))
        {
            vDirection = CVector3(m.at.x, m.at.y, m.at.z);
        }
        else
        {
            vDirection = ForwardAxis();
        }
    }
    CVector3 vOrigin;
    // An enemy that is not drawn does not use its hot spot; the shot then starts at the
    // component's height above its position.
    if (!IsDrawn() || !HotSpotPosition(4, vOrigin))
    {
        vOrigin = CVector3(m_vPosition.x, m_vPosition.y + pCpnt->m_fHeight, m_vPosition.z);
    }
    m_pWaterProjectile->FireFrom(vOrigin, vDirection, pCpnt->m_fWaterShotSpeed, m_pWaterProjectile, nullptr);
    if (CKSound* pSound = GetSound(8))
    {
        // The 2D flag has to be cleared before the sound is started, and the other flags are kept.
        pSound->SetFlags(pSound->GetFlags() & ~uint32_t(CKSound::eFlag2D));
        ExtPlaySoundNum(8, false, false);
    }
}

K_REGISTER_CLASS(CKHkR5HoppekEnemy, CKHkR5HoppekEnemy::c_uClassType, CKHkR5HoppekEnemy::c_uClassID, 1);
