// The archer's level data, factory row and bow shot.
#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

// Reads the archer's arrow kind in the level pass and turns each shot into one projectile sent at
// the leader hero. UpdateAttackState calls FireProjectile for each fire time its frame reaches;
// the shot takes its speed and fallback height from the component that GetArcherCpnt gives, and
// leaves quietly if arrow, component or leader is null.
int CKHkR5ArcherEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_pArrowProjectile = nullptr;  // only the level pass names it: another keeps the level's
    }
    if (CKHkR5Enemy::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadReferenceOfKind(a_pFile, m_pArrowProjectile, IKProjectileType::c_uIdent, false) ? 1 : 0;
}

CKR5ArcherEnemyCpnt* CKHkR5ArcherEnemy::GetArcherCpnt() const
{
    return KReferenceOfKind<CKR5ArcherEnemyCpnt>(m_pEnemyCpnt, CKR5ArcherEnemyCpnt::c_uIdent);
}

void CKHkR5ArcherEnemy::FireProjectile()
{
    CKR5ArcherEnemyCpnt* pCpnt = GetArcherCpnt();
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    if (!m_pArrowProjectile || !pCpnt || !pLeader)
    {
        return;
    }
    CVector3 vAim = pLeader->ExtGetPos();
    // The direction runs from the archer's own position, not from the bow, to a point 0.5 below
    // the leader's position: a leader 4 ahead in z at equal height gives (0, -0.5, 4) before
    // normalising.
    vAim.y -= 0.5f;
    CVector3 const vDirection = KVec::Normalized(KVec::Sub(vAim, m_vPosition));
    CVector3 vOrigin;
    if (IsDrawn() && HotSpotPosition(4, vOrigin))
    {
        // The bow must be over ground the archer may stand on.
        CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
        // The search starts from the archer's current node. UpdateGraphNodeIndex must succeed
        // before walkability is tested; a failure cancels the shot instead of falling back to half
        // height.
        CPFPoint point{vOrigin, m_PathFinding.m_CurrentPosition.m_i16NodeIndex};
        if (!pService || !pService->UpdateGraphNodeIndex(point) ||
            !pService->IsPointInGridWalkable(point, m_PathFinding.m_BaseCharacter))
        {
            return;
        }
    }
    else
    {
        vOrigin = CVector3(m_vPosition.x, m_vPosition.y + 0.5f * pCpnt->m_fHeight, m_vPosition.z);
    }
    m_pArrowProjectile->FireFrom(vOrigin, vDirection, pCpnt->m_fArrowSpeed, m_pArrowProjectile, nullptr);
    ExtPlaySoundNum(19, false, false);
}

K_REGISTER_CLASS(CKHkR5ArcherEnemy, CKHkR5ArcherEnemy::c_uClassType, CKHkR5ArcherEnemy::c_uClassID, 1);
