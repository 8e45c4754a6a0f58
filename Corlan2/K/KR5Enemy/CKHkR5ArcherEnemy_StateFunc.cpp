// The archer's attack: the arrows of its shot, and the attack test that
// holds the shot back while the leader carries an enemy.
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

uint8_t CKHkR5ArcherEnemy::UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    CKR5ArcherEnemyCpnt* pCpnt = GetArcherCpnt();
    CAnimatedNode* pNode = GetAnimatedNode();
    if (a_eEvent == eStateUpdate && m_u8CurAnim == 43 && pCpnt && pCpnt->FireTimeCount() > 0 && pNode)
    {
        // Each moment within this frame's stretch of the strike: [t, t + dt).
        float const t = pNode->m_fTime;
        float const tEnd = t + kr5enemy::FrameDelta(a_pTime);
        for (uint32_t i = 0; i < pCpnt->FireTimeCount(); ++i)
        {
            float const e = pCpnt->FireTimes()[i];
            if (t <= e && e < tEnd)
            {
                FireProjectile();
            }
        }
    }
    uint8_t const u8Next = CKHkR5Enemy::UpdateAttackState(a_pTime, a_eEvent, a_u8Other);
    if (CurrentAttack() == 1)
    {
        AsleepBVByType(3);
    }
    return u8Next;
}

bool CKHkR5ArcherEnemy::TestAttackCondition()
{
    if (!CKHkR5Enemy::TestAttackCondition())
    {
        return false;
    }
    // Attack 1 has been chosen and its charge spent: a withheld shot waits a full charge again.
    return !(CurrentAttack() == 1 && m_pTargetHero && m_pTargetHero->ExtHasEnemyInHand());
}
