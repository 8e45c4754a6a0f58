// The invincible enemy's factory row, spawn, queries and collision mesh.
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"

#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"

void CKHkR5InvincibleEnemy::Initialize()
{
    CKHkR5Enemy::Initialize();
    m_u8StompCount = 0;
    m_bLying = false;
}

void CKHkR5InvincibleEnemy::OnPostSpawn()
{
    // The spawn runs Initialize again: the stomps counted in an earlier life are kept.
    uint8_t const u8Stomps = m_u8StompCount;
    CKHkR5Enemy::OnPostSpawn();
    m_u8StompCount = u8Stomps;
    // A new life starts standing; the mesh comes on when UpdateStonedState asks for animation 4
    // and goes off again on leaving that state.
    SetMeshActive(false);
}

bool CKHkR5InvincibleEnemy::ExtIsPunchable() const
{
    switch (m_u8State)
    {
    case eStateAttack:
    case eStateHit: return true;
    case eStateMove: return !(m_u32Flags & eFlagAirborne);
    default: return false;
    }
}

float CKHkR5InvincibleEnemy::ExtGetHeight() const
{
    return m_u8State == eStateStoned ? 0.0f : CKHkR5Enemy::ExtGetHeight();
}

bool CKHkR5InvincibleEnemy::ExtIsSlimAndOnGround() const
{
    // Whether the mesh is active does not matter here: an enemy that has one answers false even
    // while animation 48 still plays.
    return m_u8State == eStateStoned && !CollisionMesh();
}

ICollisionMesh* CKHkR5InvincibleEnemy::CollisionMesh() const
{
    // Meshes after the first are ignored. Null is an ordinary answer that callers must handle:
    // without a mesh, blows taken lying cost no hit points and the potion kills the flattened
    // enemy.
    return m_ppGrounds && m_u8GroundCount > 0 ? m_ppGrounds[0] : nullptr;
}

void CKHkR5InvincibleEnemy::SetMeshActive(bool a_bOn)
{
    if (ICollisionMesh* pMesh = CollisionMesh())
    {
        pMesh->SetActive(a_bOn);
    }
}

CKR5InvincibleEnemyCpnt* CKHkR5InvincibleEnemy::GetInvincibleCpnt() const
{
    return KReferenceOfKind<CKR5InvincibleEnemyCpnt>(m_pEnemyCpnt, CKR5InvincibleEnemyCpnt::c_uIdent);
}

K_REGISTER_CLASS(CKHkR5InvincibleEnemy, CKHkR5InvincibleEnemy::c_uClassType, CKHkR5InvincibleEnemy::c_uClassID, 1);
