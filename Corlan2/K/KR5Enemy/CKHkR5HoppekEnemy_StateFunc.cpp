// The hopping enemy's attack: its test on the ground plane at nearly the
// leader's height, its anticipation effects at the spout, and the shock
// wave after its jump.
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

void CKHkR5HoppekEnemy::PlayAnticipationFx()
{
    PlayFxAtHotSpot(AnticipationEffect(), 4);
}

bool CKHkR5HoppekEnemy::TestAttackCondition()
{
    m_pTargetHero = nullptr;
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    if (m_fReturnToPosTimer > 0.0f || !pLeader)
    {
        return false;
    }
    CVector3 const vHero = pLeader->ExtGetPosOnGround();
    if (!(std::fabs(m_vPosition.y - vHero.y) < 2.0f))
    {
        return false;
    }
    // On the ground plane; the jump needs no distance past the squirt's, the squirt no charge.
    return ChooseAttack(pLeader, kr5enemy::GroundDistance(m_vPosition, vHero), false, false);
}

void CKHkR5HoppekEnemy::AttackFinished()
{
    CKR5HoppekEnemyCpnt* pCpnt = GetHoppekCpnt();
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    if (CurrentAttack() != 1 || !pCpnt || !pService)
    {
        return;
    }
    IKFx* pFx = pService->StartReservedEffect(&pCpnt->m_oShockWave, this);
    auto* pWave = dynamic_cast<CKShockWaveNodeFx*>(pFx);
    if (!pWave)
    {
        if (pFx)
        {
            pFx->ReleaseFx(this);  // a pool of another kind
        }
        return;  // none free: no wave
    }
    pWave->SetBoundingOwner(this, this);
    pWave->SetBoundingOwnerType(2, this);
    pWave->SetBoundingPropertiesFlags(9, this);
    pWave->SetStartPoint(m_vPreviousPosition, this);
    pWave->LaunchShockWave(this);
    pWave->UnLockFx(this);
}
