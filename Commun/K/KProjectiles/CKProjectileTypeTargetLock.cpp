// The target-lock projectile type: homing at constant speed while the target
// stays lockable, the target's touch, and the messages that end the lock.
#include <algorithm>
#include <cmath>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/KProjectiles/KProjectileCommon.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

using namespace kprojectiles;

// Steers pooled projectiles at a target hook and lets the ballistic base fly those that have none.
// Firing takes the first free slot, stores the target in its record and leaves the rest of the
// setup to the base. Each position update asks the target whether the lock holds and where to aim,
// then bends the direction and moves. The record's target pointer is what the steps share: a
// refused lock, a touch or a kill clears it, and collision and kill tests branch on it.
K_REGISTER_CLASS(CKProjectileTypeTargetLock, CKProjectileTypeTargetLock::c_uClassType,
                 CKProjectileTypeTargetLock::c_uClassID, 1);

int CKProjectileTypeTargetLock::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CKProjectileTypeBallisticPFX::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afTurn[3] = {};
    // The three floats follow the base data in the order far rate, near rate, near distance. After
    // a short read the capacity becomes 0, so every later FireFrom takes the full-type path and
    // touches no record.
    if (!KFileReadExact(a_pFile, afTurn, sizeof afTurn))
    {
        ClearRecords();
        m_ui8Capacity = 0;
        return 0;
    }
    m_fFarTurnRate = afTurn[0];
    m_fNearTurnRate = afTurn[1];
    m_fNearDistance = afTurn[2];
    return 1;
}

int CKProjectileTypeTargetLock::RecursiveRegistration(ESerializationType a_eType)
{
    CKProjectileTypeBallisticPFX::RecursiveRegistration(a_eType);
    return 1;
}

// With no target the record flies as a ballistic one. If the type is full, the owner hears of the
// ended lock with a null target.
void CKProjectileTypeTargetLock::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                                          IKSerializable* a_pOwner, CMatrix34* a_pOrientation)
{
    FireFrom(a_v3Position, a_v3Direction, a_fSpeed, a_pOwner, nullptr, a_pOrientation);
}

void CKProjectileTypeTargetLock::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                                          IKSerializable* a_pOwner, IKHook* a_pTarget, CMatrix34*)
{
    // Live records fill slots 0 to count - 1, so the count is also the next free index. With
    // capacity 1 and one projectile in flight, a second call stops here and the owner is told at
    // once that the lock ended.
    if (m_ui8ActiveCount >= m_ui8Capacity)
    {
        if (a_pOwner)
        {
            a_pOwner->MessageProc(eMsgLockEnded, a_pTarget);
        }
        return;
    }
    // The orientation is not used: a locked projectile starts unturned (or at random when tumbling).
    InitProjectileTargetLockFireFrom(m_ui8ActiveCount, a_v3Position, a_v3Direction, a_fSpeed, a_pOwner, a_pTarget);
    ++m_ui8ActiveCount;
}

void CKProjectileTypeTargetLock::InitProjectileTargetLockFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                                                  CVector3 const& a_vDirection, float a_fSpeed,
                                                                  IKSerializable* a_pOwner, IKHook* a_pTarget)
{
    // Written at every launch, null included, because slots are reused and a stale target would be
    // chased.
    Record(a_u8Index).m_pTarget = a_pTarget;
    InitProjectileBallisticFireFrom(a_u8Index, a_vPosition, a_vDirection, a_fSpeed, a_pOwner, nullptr);
}

void CKProjectileTypeTargetLock::UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    // A stuck record only ages; it asks its target nothing and keeps both positions.
    if (r.m_u8State & eStateStuck)
    {
        r.m_fAge += a_fDeltaTime;
        return;
    }
    r.m_vPreviousPosition = r.m_vPosition;
    // Any non-zero answer drops the lock for good, and the ballistic branch below already applies
    // in this same update.
    if (r.m_pTarget && r.m_pTarget->MessageProc(c_u16LockableMessage, nullptr) != 0)
    {
        r.m_pTarget = nullptr;
    }
    if (r.m_pTarget)
    {
        SAim aim;
        // A target without a node names no point of its own: straight on unless it answers one.
        CSGLeaf const* pLeaf = r.m_pTarget->GetSceneLeaf<CSGLeaf>();
        aim.m_vAim = pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : Add(r.m_vPosition, r.m_vDirection);
        aim.m_pType = this;
        // The aim is filled in beforehand, so a target that ignores the message is still followed,
        // while one that answers can move the point.
        r.m_pTarget->MessageProc(c_u16AimMessage, &aim);
        CVector3 const d = Sub(aim.m_vAim, r.m_vPosition);
        float const fD = Length(d);
        // At distance 0 the wanted direction is the zero vector, so the projectile slows down
        // instead of turning.
        CVector3 const w = fD > 0.0f ? Scale(d, 1.0f / fD) : d;
        // Equal vectors must skip the turn: with a time step of 0 the division below would be 0 /
        // 0.
        if (!(w == r.m_vDirection))
        {
            float f = 0.0f;
            if (fD <= m_fNearDistance)
            {
                // A near distance of 0 is met only at distance 0: the near rate.
                f = m_fNearDistance > 0.0f ? (m_fNearDistance - fD) / m_fNearDistance : 1.0f;
            }
            // With rates 1 and 4 and near distance 2, distance 1 gives f = 0.5, rate 2.5 and, over
            // 0.1 s, a step of 0.25. Turning from (1,0,0) toward (0,0,1) then yields about (0.823,
            // 0, 0.177), whose length is 0.84.
            float const fStep = (m_fFarTurnRate + (m_fNearTurnRate - m_fFarTurnRate) * f) * a_fDeltaTime;
            CVector3 const vDelta = Sub(w, r.m_vDirection);
            float const fDelta2 = Dot(vDelta, vDelta);
            // Not renormalised: while turning the projectile flies slower.
            r.m_vDirection = fStep * fStep > fDelta2
                                 ? w
                                 : Add(r.m_vDirection, Scale(vDelta, fStep / std::sqrt(fDelta2)));
        }
        r.m_vPosition = Add(r.m_vPosition, Scale(r.m_vDirection, r.m_fSpeed * a_fDeltaTime));
    }
    else
    {
        FlyBallistic(r, a_fDeltaTime);
    }
    PlayFlightEffects(a_u8Index);
    r.m_fAge += a_fDeltaTime;
}

// The base's collision step is skipped while the lock lasts; contacts with the target are found in
// ComputeBoundingCollision instead.
void CKProjectileTypeTargetLock::UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime)
{
    if (!Record(a_u8Index).m_pTarget)
    {
        CKProjectileTypeBallisticPFX::UpdateProjectileCollision(a_u8Index, a_fDeltaTime);
    }
}

void CKProjectileTypeTargetLock::ComputeBoundingCollision(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    if (!r.m_pVolume)
    {
        return;
    }
    for (auto* p = static_cast<ICollision*>(r.m_pVolume->m_pCollisionResults); p; p = p->m_pNext)
    {
        if (!p->HasContactSet())
        {
            continue;
        }
        IKBoundingVolume const* pOther = p->GetBoundingVolume2();
        // The target is tested for null first, so a volume without an owner cannot match a lost
        // lock. Clearing the pointer below also keeps a second contact in the same list from
        // reporting the touch again.
        if (r.m_pTarget && pOther && pOther->m_pOwner == r.m_pTarget)
        {
            r.m_u8State |= eStateHit;
            Tell(r, eMsgTouchedTarget, r.m_pTarget);
            r.m_pVolume->m_ui8BVFlags &= uint8_t(~c_u8VolumeCollides);
            r.m_pTarget = nullptr;
        }
        PlayCollisionIfFast(a_u8Index);
    }
}

bool CKProjectileTypeTargetLock::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    if (CKProjectileTypeBallisticPFX::IsProjectileNeedToBeKilled(a_u8Index))
    {
        return true;
    }
    SRecord const& r = Record(a_u8Index);
    if (r.m_u8State & eStateHit)
    {
        return true;
    }
    IKHook const* pTarget = r.m_pTarget;
    if (!pTarget)
    {
        return false;
    }
    // The class is checked before the flag because the killed bit has this meaning only for enemy
    // hooks.
    if (pTarget->IsKindOfClass(IKHkEnemy::c_uIdent) && (pTarget->m_u32Flags & IKHkEnemy::eLifeKilled))
    {
        return true;
    }
    CSGLeaf const* pLeaf = pTarget->GetSceneLeaf<CSGLeaf>();
    return pLeaf && pLeaf->IsHidden();
}

void CKProjectileTypeTargetLock::KillProjectile(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    // Sent while the record still holds its target and before the base ends the projectile. After
    // a touch the pointer is already null, so the owner gets the message with null.
    Tell(r, eMsgLockEnded, r.m_pTarget);
    r.m_pTarget = nullptr;
    KillBallistic(a_u8Index);
}
