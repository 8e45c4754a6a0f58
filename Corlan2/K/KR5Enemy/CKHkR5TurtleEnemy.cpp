// The turtle formation's factory row, life cycle, frame, messages and state
// machine.
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"

#include <cstdlib>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5StateTable.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

CKHkR5TurtleEnemy::~CKHkR5TurtleEnemy()
{
    // Frees the list even if Stop was not called. After a Stop this does nothing, as the pointer
    // is already null.
    FreeContacts();
}

SKMirrorEntitySettings const* CKHkR5TurtleEnemy::GetMirrorEntitySettings() const
{
    // There may be no host, in which case callers get null settings.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetEnemyEntitySettings() : nullptr;
}

void CKHkR5TurtleEnemy::FreeContacts()
{
    std::free(m_pContacts);
    m_pContacts = nullptr;
    // Capacity and count go to 0 with the pointer, so AddContact can start again from an empty
    // list and a second call is harmless.
    m_u32ContactCapacity = m_u32ContactCount = 0;
}

void CKHkR5TurtleEnemy::AddContact(IKLife* a_pLife)
{
    if (m_u32ContactCount == m_u32ContactCapacity)
    {
        // Grows by two entries, so the capacity goes 2, 4, 6. From an empty list realloc with a
        // null pointer acts as malloc.
        uint32_t const u32Capacity = m_u32ContactCapacity + 2;
        // The result goes into a pointer of its own, since on failure realloc returns null and
        // leaves the old block in place, which m_pContacts must still own.
        auto* pGrown = static_cast<SContact*>(std::realloc(m_pContacts, size_t(u32Capacity) * sizeof(SContact)));
        if (!pGrown)
        {
            return;  // no room: this contact strikes again next frame
        }
        m_pContacts = pGrown;
        m_u32ContactCapacity = u32Capacity;
    }
    m_pContacts[m_u32ContactCount++] = SContact{a_pLife, 1};
}

void CKHkR5TurtleEnemy::Initialize()
{
    IKHkEnemy::Initialize();
    // The state number is the index into this table, so its order has to follow the state
    // constants.
    FState const aStates[c_u8StateCount] = {
        &CKHkR5TurtleEnemy::UpdateMoveState,
        &CKHkR5TurtleEnemy::UpdateAttackState,
        &CKHkR5TurtleEnemy::UpdateHitState,
        &CKHkR5TurtleEnemy::UpdateDeadState,
    };
    for (uint8_t i = 0; i < c_u8StateCount; ++i)
    {
        m_aStates[i] = aStates[i];
    }
    m_u8HitPoints = 0;
    m_fYaw = 0.0f;
    m_fNoAttackTimer = 0.0f;
    m_u8CurAnim = m_u8NextAnim = 0;
    m_fNextAnimBlend = 0.0f;
    m_pTargetHero = nullptr;
    m_u32Flags &= ~uint32_t(eFlagBackwards);
}

void CKHkR5TurtleEnemy::Start()
{
    IKHkEnemy::Start();
    m_pStateTable = m_aStates;
    m_u8State = c_u8NoState;
    m_u8StateCount = c_u8StateCount;
    // A list left from an earlier Start is released first. If the allocation below fails, the
    // capacity is 0 and AddContact tries again on the first contact.
    FreeContacts();
    m_pContacts = static_cast<SContact*>(std::malloc(2 * sizeof(SContact)));
    m_u32ContactCapacity = m_pContacts ? 2 : 0;
    if (ICollisionMesh* pBody = m_ppGrounds && m_u8GroundCount > 0 ? m_ppGrounds[0] : nullptr)
    {
        // The body stays out of collision until OnPostSpawn turns it on.
        pBody->SetActive(false);
    }
    m_fPilumTimer = 0.0f;
}

void CKHkR5TurtleEnemy::Stop()
{
    IKHkEnemy::Stop();
    FreeContacts();
}

void CKHkR5TurtleEnemy::ForceState(IKTime* a_pTime, uint8_t a_u8State)
{
    kr5enemy::ForceState(*this, m_pStateTable, c_u8StateCount, m_u8State, a_pTime, a_u8State);
}

void CKHkR5TurtleEnemy::Update(IKTime* a_pTime)
{
    IKHkEnemy::Update(a_pTime);
    // Its own cells are free while it moves, blocked for the others between frames.
    UpdatePFUnderTurtle(false);
    UpdateBVCollision();
    // The states run after the collision update and before UpdateAnim, so an animation chosen by a
    // state is taken up in the same frame.
    kr5enemy::RunStateMachine(*this, m_pStateTable, c_u8StateCount, m_u8State, a_pTime);
    UpdateAnim(a_pTime);
    IKHkEnemy::UpdateShadow();
    UpdateCollidingBVState();
    UpdatePFUnderTurtle(true);
}

unsigned CKHkR5TurtleEnemy::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    // The base answers first, so what the cases below write into the caller's data replaces what
    // it put there.
    unsigned const uBase = IKHkEnemy::MessageProc(a_u16Message, a_pData);
    unsigned uOwn = 1;
    switch (a_u16Message)
    {
    case 0x0400:
        if (a_pData)
        {
            *static_cast<CVector3*>(a_pData) = CVector3(m_vPosition.x, m_vPosition.y + 1.0f, m_vPosition.z);
        }
        uOwn = 0;
        break;
    case 0x1304:
        if (auto* pOut = static_cast<SR5EnemyHitProperties*>(a_pData))
        {
            pOut->m_fKnockBack1 = 1.0f;
            pOut->m_fKnockBack2 = 1.0f;
            pOut->m_u8Damage = 1;
            pOut->m_u8BreaksShields = pOut->m_u8PiercesShields = pOut->m_u8KillsInFlight = pOut->m_u8FromAbove = 0;
        }
        uOwn = 0;
        break;
    case 0x0C32:
        if (auto* pAnswer = static_cast<SHeroHitProperties*>(a_pData))
        {
            CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
            // Without a group the caller's values stay: the group keeps the table and its defaults.
            if (IKGrpEnemy* pGroup = GetGroupEnemy())
            {
                SHeroHitProperties entry;
                // Without a component the index is -1, and the group decides what it gives for
                // that.
                pGroup->GetHitProperties(pCpnt ? pCpnt->m_iHitPropsIndex : -1, entry);
                for (int i = 0; i < 3; ++i)
                {
                    pAnswer->m_afValues[i] = entry.m_afValues[i];
                }
                pAnswer->m_u8Byte0 = entry.m_u8Byte0;
            }
            // The hit position is the centre of the volume that was struck. Without a volume the
            // caller's position is left as it was.
            if (pAnswer->m_pVolume)
            {
                LwV3d const& p = pAnswer->m_pVolume->WorldMatrix().pos;
                pAnswer->m_vHitPosition = CVector3(p.x, p.y, p.z);
            }
        }
        uOwn = 0;
        break;
    default:
        break;
    }
    // A base answer of 2 or 3 goes through unchanged. Otherwise the result is 1 only if both parts
    // are non-zero: a message handled here gives 0 even when the base said 1, and an unknown one
    // keeps the base's 0 or 1.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    return uBase != 0 && uOwn != 0 ? 1u : 0u;
}

void CKHkR5TurtleEnemy::SetKilled(bool a_bKilled)
{
    IKHkEnemy::SetKilled(a_bKilled);
    if (m_pEnemyEntityCpnt)
    {
        // The entity component is told as well, so that both hold the same killed state.
        m_pEnemyEntityCpnt->SetKilled(a_bKilled);
    }
}

void CKHkR5TurtleEnemy::OnPostDespawn()
{
    if (m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->OnKDespawn();
    }
}

void CKHkR5TurtleEnemy::OnPostSpawn()
{
    IKHkEnemy::OnPostSpawn();
    if (m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->OnKSpawn();
    }
    // Volumes of types 0 to 2 start awake and type 3 asleep. A despawn puts all four to sleep.
    for (uint8_t t = 0; t < 3; ++t)
    {
        AwakeBVByType(t);
    }
    AsleepBVByType(3);
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    // Hit points are refilled on each spawn. Without a component they are 0.
    m_u8HitPoints = pCpnt ? pCpnt->m_u8StartHitPoints : 0;
    // Built killed, and killed again by every despawn: alive from here, or
    // its first frame would burst it, and heroes would pass it by.
    SetKilled(false);
    if (ICollisionMesh* pBody = m_ppGrounds && m_u8GroundCount > 0 ? m_ppGrounds[0] : nullptr)
    {
        pBody->SetActive(true);
    }
    SetNextAnimAndBlend(0, 0.0f);
    m_u8CurAnim = 0;
    CAnimatedNode* pNode = GetAnimatedNode();
    // Both the enemy's own count and the dictionary's are checked before entry 0 is read, as
    // either may be empty.
    if (pNode && m_pAnimationDictionary && AnimationCount() > 0 && m_pAnimationDictionary->m_u32Count > 0)
    {
        pNode->SetNextAnimation(m_pAnimationDictionary->m_ppAnimations[0], 0.0f);
    }
}

void CKHkR5TurtleEnemy::OnPreDespawn()
{
    IKHkEnemy::OnPreDespawn();
    for (uint8_t t = 0; t < 4; ++t)
    {
        AsleepBVByType(t);
    }
    if (ICollisionMesh* pBody = m_ppGrounds && m_u8GroundCount > 0 ? m_ppGrounds[0] : nullptr)
    {
        pBody->SetActive(false);
    }
    // Its frames set the obstacle under it last: gone from the grid, it must not leave one behind.
    UpdatePFUnderTurtle(false);
}

void CKHkR5TurtleEnemy::RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char)
{
    m_vPosition = a_vPosition;
    m_fYaw = CKHkR5Enemy::Yaw(a_vDirection);
    // The transform is applied before the state is forced, so that anything done on entering Move
    // finds the node at its new place.
    ApplyTransform();
    // A respawn happens outside a frame, so there is no time to pass, and code entering the state
    // has to accept null.
    ForceState(nullptr, eStateMove);
}

bool CKHkR5TurtleEnemy::StickToGround()
{
    ICollisionMesh* pBody = m_ppGrounds && m_u8GroundCount > 0 ? m_ppGrounds[0] : nullptr;
    if (pBody)
    {
        // The turtle's body is itself one of the grounds, so it is taken out while the ground is
        // looked for. Otherwise the turtle could find itself and stand on its own body.
        pBody->SetActive(false);
    }
    bool const bOnGround = IKHkEnemy::StickToGround();
    if (pBody)
    {
        // The body ends up active whatever it was before the call.
        pBody->SetActive(true);
    }
    return bOnGround;
}

K_REGISTER_CLASS(CKHkR5TurtleEnemy, CKHkR5TurtleEnemy::c_uClassType, CKHkR5TurtleEnemy::c_uClassID, 1);
