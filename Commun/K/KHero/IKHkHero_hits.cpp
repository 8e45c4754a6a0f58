// The hero's bounding volumes: hits taken once per contact, what the hero's
// attack touches, pushes out of enemies, heroes and solid volumes, the
// global sphere's radius and the spheres' parents. Reads the collision
// records the collision service left on the volumes; sends nothing to that
// service.
#include <cmath>

#include "Commun/K/KHero/IKEnemyMotion.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
// Turns the contacts left on the hero's volumes into hits and pushes. TestBoundingsCollisions
// drives the work: for each contact it finds the hero's side, asks the hit list whether the
// contact is new, and lets PushFromEnemy or PushFromHero choose how hard Push acts. Pushes add up
// in m_vDisplacement, so several contacts in one frame combine. The hit list lives across frames:
// contacts mark their entries, and UpdateHiterBVCollision must run after the last contact, as it
// drops unmarked entries and clears the other marks. UpdateBoundings and BSUpdateParentAndRadius
// stand apart and change spheres only.
constexpr uint32_t c_u32DynNoHeroPush = 1u << 6;

bool IsNullVector(CVector3 const& a_v)
{
    return a_v.x == 0.0f && a_v.y == 0.0f && a_v.z == 0.0f;
}
}  // namespace

// Asking has a side effect: it lists the volume or marks it seen, so it must be asked in each
// tested frame the contact lasts. A second call in the same frame answers false.
bool IsFirstHiterBVCollision(TSList<SHiterBVCollision>& a_rList, IKBoundingVolume const* a_pVolume)
{
    for (auto* pNode = a_rList.GetHead(); pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_Value.m_pVolume == a_pVolume)
        {
            // Without this mark a lasting contact would be dropped at the frame's end and hit
            // again every second frame.
            pNode->m_Value.m_u8Seen = 1;
            return false;
        }
    }
    // Without a free slot the hit is still the first one; it may then repeat.
    a_rList.PushFront(SHiterBVCollision{a_pVolume, 1});
    return true;
}

// A volume touching in frames 1 and 2 but not in 3 leaves the list at the end of 3, so a touch in
// frame 4 is a new hit.
void UpdateHiterBVCollision(TSList<SHiterBVCollision>& a_rList)
{
    // Each volume is listed once: removing by value removes that entry.
    for (bool bRemoved = true; bRemoved;)
    {
        bRemoved = false;
        for (auto* pNode = a_rList.GetHead(); pNode; pNode = pNode->m_pNext)
        {
            if (!pNode->m_Value.m_u8Seen)
            {
                a_rList.Remove(pNode->m_Value);
                bRemoved = true;
                // The removed node's link can't be followed any more, so the search starts again
                // from the head.
                break;
            }
        }
    }
    for (auto* pNode = a_rList.GetHead(); pNode; pNode = pNode->m_pNext)
    {
        pNode->m_Value.m_u8Seen = 0;
    }
}

void IKHkHero::TestBoundingsCollisions(IKTime* a_pTime)
{
    // 1.
    if ((m_u32DynamicFlags & eDynFollowerPathStep) || (m_u32StateFlags & eStateDontTestBounding))
    {
        // Leaves the forced hit pending and the hit list as it is: a volume touching both before
        // and after the pause counts as one contact.
        return;
    }
    // 2. A forced hit pending.
    if (m_u32StateFlags & eStateForcedHit)
    {
        IKSerializable* pHitter = m_pForcedHitter;
        // Pointer and bit are cleared before the call, so a forced hit requested while the hitter
        // answers is not wiped afterwards.
        m_pForcedHitter = nullptr;
        m_u32StateFlags &= ~eStateForcedHit;
        TakeHit(pHitter, nullptr);
    }
    // 3.
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // Without volumes the count is zero, yet the list update below still runs and forgets old
    // contacts.
    uint8_t const u8Count = m_ppBoundings ? GroupCount(&IKGrpHero::GetChildNumberOfBoundings) : 0;
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        IKSerializable* pEntry = m_ppBoundings[i];
        if (!pEntry || !pEntry->IsKindOfClass(IKBoundingVolume::c_uIdent))
        {
            continue;
        }
        auto* pVolume = static_cast<IKBoundingVolume*>(pEntry);
        for (ICollision* pCollision = static_cast<ICollision*>(pVolume->m_pCollisionResults); pCollision;
             pCollision = pCollision->m_pNext)
        {
            IKBoundingVolume* pFirst = pCollision->GetBoundingVolume1();
            IKBoundingVolume* pSecond = pCollision->GetBoundingVolume2();
            // The hero may stand on either side of a record. If the first volume is not his, the
            // second is taken as his.
            bool const bFirstMine = pFirst && pFirst->m_pOwner == this;
            IKBoundingVolume* pMine = bFirstMine ? pFirst : pSecond;
            IKBoundingVolume* pOther = bFirstMine ? pSecond : pFirst;
            if (!pMine || !pOther)
            {
                continue;
            }
            // a. What the attack touches.
            if (pMine->m_ui16BVProperties & c_u16BVAttack)
            {
                // A later contact overwrites this, so the last one walked in the frame remains.
                m_pAttackedVolume = pOther;
                m_u32DynamicFlags |= eDynAttackTouched;
            }
            // b. A hit once per contact.
            if ((pOther->m_ui16BVProperties & c_u16BVHurtsHero) && IsFirstHiterBVCollision(m_HiterList, pOther))
            {
                // The list is keyed by the other volume alone: one that touches two of the hero's
                // volumes in a frame hits once.
                TakeHit(pOther->m_pOwner, pOther);
            }
            // c.
            if (!(pOther->m_ui16BVProperties & c_u16BVSolid) || (pMine->m_ui16BVProperties & c_u16BVFullPush) ||
                (m_u32ControlFlags & eCtrlDynamicsHandedOut))
            {
                // The full-push bit works in opposite ways: on the hero's own volume it exempts
                // him from pushes, on the other volume it makes the push full. Attack and hit were
                // handled above and still count.
                continue;
            }
            // d. By the other volume's kind.
            EPush ePush = EPush::eNone;
            switch (pOther->m_ui8BVType)
            {
            case 1:
                m_u32DynamicFlags |= eDynTouchedKind1;
                ePush = EPush::eFull;
                break;
            case 2:
                m_u32DynamicFlags |= eDynTouchedKind2;
                // Owner and touch bit are recorded even when the table then answers no push.
                m_pLastPushingOwner = pOther->m_pOwner;
                ePush = PushFromEnemy(pOther);
                break;
            case 3:
                m_u32DynamicFlags |= eDynTouchedHero;
                m_pLastPushingOwner = pOther->m_pOwner;
                ePush = PushFromHero(pOther);
                break;
            default:
                break;
            }
            if (ePush != EPush::eNone)
            {
                Push(*pCollision, pMine, pOther, ePush, fDelta);
            }
        }
    }
    // 5.
    UpdateHiterBVCollision(m_HiterList);
}

IKHkHero::EPush IKHkHero::PushFromEnemy(IKBoundingVolume const* a_pOther) const
{
    if (a_pOther->m_ui16BVProperties & c_u16BVFullPush)
    {
        return EPush::eFull;
    }
    if (m_fHorizontalSpeed == 0.0f)
    {
        return EPush::eNone;
    }
    // An owner that tells no movement stands.
    auto const* pMotion = dynamic_cast<IKEnemyMotion const*>(a_pOther->m_pOwner);
    bool const bStands = !pMotion || IsNullVector(pMotion->GetEnemyMotion());
    if (IsLeader())
    {
        return bStands ? EPush::eFull : EPush::eHalf;
    }
    return bStands ? EPush::eHalf : EPush::eNone;
}

IKHkHero::EPush IKHkHero::PushFromHero(IKBoundingVolume const* a_pOther) const
{
    // Tested before the full-push bit, so this flag wins over it.
    if (m_u32DynamicFlags & c_u32DynNoHeroPush)
    {
        return EPush::eNone;
    }
    if (a_pOther->m_ui16BVProperties & c_u16BVFullPush)
    {
        return EPush::eFull;
    }
    IKSerializable* pOwner = a_pOther->m_pOwner;
    if (!pOwner || !pOwner->IsKindOfClass(IKHkHero::c_uIdent))
    {
        return EPush::eNone;  // a hero's volume without its hero: nothing to weigh
    }
    auto const* pOther = static_cast<IKHkHero const*>(pOwner);
    bool const bIMove = m_fHorizontalSpeed != 0.0f;
    bool const bOtherMoves = pOther->m_fHorizontalSpeed != 0.0f;
    if (IsLeader())
    {
        if (pOther->IsLeader())
        {
            return EPush::eHalf;
        }
        if (!bIMove)
        {
            return EPush::eNone;
        }
        return bOtherMoves ? EPush::eNone : EPush::eHalf;
    }
    // Followers only from here on. Either flag cancels the push, except the full one already
    // returned above.
    if ((m_u32ControlFlags & eCtrlPathCorrected) || (m_u32DynamicFlags & eDynSlidOnEdge))
    {
        return EPush::eNone;
    }
    if (!pOther->IsLeader())
    {
        return EPush::eHalf;
    }
    // Sliding keeps the push's full strength and may add a side step; only a standing follower met
    // by a moving leader gets the half push.
    if (bIMove || !bOtherMoves)
    {
        return EPush::eSliding;
    }
    return EPush::eHalf;
}

void IKHkHero::Push(ICollision const& a_Collision, IKBoundingVolume* a_pMine, IKBoundingVolume const* a_pOther,
                    EPush a_ePush, float a_fDelta)
{
    // a, b.
    float fPushX = 0.0f;
    float fPushZ = 0.0f;
    if (a_Collision.AreResponseParamsActive(2))
    {
        float fDepth = a_Collision.GetdInterpenetration();
        if (a_Collision.GetBoundingVolume1() == a_pMine)
        {
            // The sign depends on the hero's side: depth 0.5 along (0.6, 0.8) pushes him by (0.3,
            // 0.4) as volume 2 and by (-0.3, -0.4) as volume 1. Height is left out.
            fDepth = -fDepth;
        }
        CVector3 const* pNormal = a_Collision.GetNormale12();
        if (a_Collision.AreResponseParamsActive(4) && pNormal)
        {
            fPushX = pNormal->x * fDepth;
            fPushZ = pNormal->z * fDepth;
        }
    }
    else
    {
        // With no depth to go by, the hero stops even if no push follows.
        m_fHorizontalSpeed = 0.0f;
        if (a_Collision.AreResponseParamsActive(1))
        {
            // Back to the moment of contact.
            CVector3 const v = a_pMine->GetVelocity();
            // Zero or negative for a contact time within 0 to 1: at 0.25 the factor is -0.75, so
            // velocity x 2, z -4 gives a push of -1.5 and 3.
            float const fBack = a_Collision.GetUDeltaTime() - 1.0f;
            fPushX = v.x * fBack;
            fPushZ = v.z * fBack;
        }
    }
    // c.
    if (a_ePush == EPush::eHalf)
    {
        fPushX *= 0.5f;
        fPushZ *= 0.5f;
    }
    // d.
    float const fLength = std::sqrt(fPushX * fPushX + fPushZ * fPushZ);
    // A zero push has no direction; the guard avoids dividing by zero and leaves the dot at 0,
    // which skips the speed loss.
    float const ux = fLength > 0.0f ? fPushX / fLength : 0.0f;
    float const uz = fLength > 0.0f ? fPushZ / fLength : 0.0f;
    float const fDot = ux * m_vDirection.x + uz * m_vDirection.z;
    // e. Running into the push costs speed; a sliding push goes round.
    if (fDot < 0.0f)
    {
        // The loss is a percentage scaled by how squarely the hero meets the push. With 40 and
        // speed 5, head on (-1) leaves 3, and -0.8 leaves 3.4. Halving the push does not halve the
        // loss.
        m_fHorizontalSpeed *= 1.0f + fDot * float(m_Angles.m_u8EdgeSpeedLoss) * 0.01f;
        if (a_ePush == EPush::eSliding)
        {
            // Picks the side the push already leans to; exactly head on gives 0 and goes right.
            // Push (-0.6, -0.8) against direction (0, 1) gives -0.6, so left. The step uses the
            // reduced speed: 3.4 over 0.125 adds 0.425.
            bool const bLeft = ux * m_vDirection.z - uz * m_vDirection.x < 0.0f;
            float const sx = bLeft ? -m_vDirection.z : m_vDirection.z;
            float const sz = bLeft ? m_vDirection.x : -m_vDirection.x;
            float const fSide = m_fHorizontalSpeed * a_fDelta;
            fPushX += sx * fSide;
            fPushZ += sz * fSide;
        }
    }
    // f.
    m_vDisplacement.x += fPushX;
    m_vDisplacement.z += fPushZ;
    // g. The boss never moves the hero's dynamic sphere more than the cap.
    if (a_pMine->IsKindOfClass(CKDynamicBoundingSphere::c_uIdent) && a_pOther->m_pOwner &&
        a_pOther->m_pOwner->IsKindOfClass(c_uBossHookIdent))
    {
        float const fPush = KVec::Length(m_vDisplacement);
        if (fPush > c_fMaxBossPush)
        {
            // The cap covers the frame's whole displacement so far, not just this push: 2 before
            // plus 2 now is 4, scaled back to 3.
            m_vDisplacement = KVec::Scale(m_vDisplacement, c_fMaxBossPush / fPush);
            auto* pSphere = static_cast<CKDynamicBoundingSphere*>(a_pMine);
            pSphere->SetVelocity(CVector3());
            pSphere->m_v3CurrentPosition = KVec::Add(m_vPosition, m_vDisplacement);
            // Equal positions and zero velocity leave the sphere no movement from the push that
            // was cut.
            pSphere->m_v3PreviousPosition = pSphere->m_v3CurrentPosition;
        }
    }
}

void IKHkHero::TakeHit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume)
{
    // 1.
    if (!a_pHitter)
    {
        // A hurting volume without an owner also ends here, though it is already listed.
        return;
    }
    // 2. The hitter fills the record.
    SHeroHitProperties hit;
    hit.m_pHero = this;
    hit.m_pVolume = a_pVolume;
    // The record lives on the stack, so the hitter must fill it during this call and not keep its
    // address.
    a_pHitter->MessageProc(c_u16MsgHitProperties, &hit);
    // 3. An immune hero "ignores the hit" unless it is forced: read here as no
    // impulse and no damage; the release and the hit bit still happen.
    bool const bImmune = (m_u32DynamicFlags & eDynNoGroundDamage) || (m_u32StateFlags & eStateImmortal);
    bool const bForce = hit.m_u8Byte1 != 0;
    uint8_t const u8Damage = hit.m_u8Byte0;
    // 4.
    ReleaseControl();
    // 5.
    if (!bImmune || bForce)
    {
        // Force carries the impulse through immunity. Control has been released by now, so the
        // controller hears of that before the impact begins.
        SHeroImpulse const impulse{hit.m_afValues[0], hit.m_afValues[1], hit.m_afValues[2]};
        MakeImpactImpulse(impulse, hit.m_vHitPosition);
    }
    // 6.
    if (IsLeader() && u8Damage != 0 && !bImmune)
    {
        // Force does not count here: an immune leader hit with force is thrown but reports no
        // damage.
        if (IKHeroPlayerReports* pReports = KGetHeroPlayerReports())
        {
            pReports->ExtPlayerTakeDamage(u8Damage);
        }
    }
    // 7.
    m_u32DynamicFlags |= eDynHitTaken;
}

void IKHkHero::UpdateBoundings()
{
    if (!m_ppBoundings || !m_pfBoundingRadii || !m_pHeroGroup)
    {
        return;
    }
    // An index past the volumes (0xFF: none) has no sphere to grow.
    uint8_t const u8Index = m_pHeroGroup->GetChildGlobalBoundingIndex(m_u8HeroIndex);
    if (u8Index >= GroupCount(&IKGrpHero::GetChildNumberOfBoundings))
    {
        return;
    }
    IKSerializable* pEntry = m_ppBoundings[u8Index];
    if (pEntry && pEntry->IsKindOfClass(IKBoundingVolume::c_uIdent))
    {
        // Built from the stored radius each time, so moves don't pile up: 0.5 with a move of (2.5,
        // 6, 0), 6.5 long, gives 7.
        static_cast<IKBoundingVolume*>(pEntry)->m_fRadius = m_pfBoundingRadii[u8Index] + KVec::Length(m_vMove);
    }
}

void IKHkHero::BSUpdateParentAndRadius(CKBoundingSphere* a_pSphere, char a_cParent, float a_fRadius)
{
    if (!a_pSphere)
    {
        return;
    }
    // Plain char may be unsigned on some platforms, where -1 would read as 255 and miss the
    // special parents.
    int const iParent = static_cast<signed char>(a_cParent);
    if (iParent == -1 || iParent == -2)
    {
        CSGBranch* pNode = iParent == -1 ? GetSceneLeaf<CSGBranch>()
                           : g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>()
                                            : nullptr;
        if (pNode && a_pSphere->m_pParent != pNode)
        {
            if (a_pSphere->m_pParent)
            {
                a_pSphere->m_pParent->DetachChild(a_pSphere);
            }
            pNode->AttachChild(a_pSphere);
        }
    }
    else if (iParent >= 0 && m_ppHotSpots && iParent < GroupCount(&IKGrpHero::GetChildNumberOfHotSpots))
    {
        CSGHotSpot const* pSpot = m_ppHotSpots[iParent];
        // The bone is compared too, since two hot spots can share a node and differ only there.
        if (pSpot && pSpot->IsValid() &&
            (a_pSphere->m_pParent != pSpot->m_pNode || a_pSphere->m_ui8BoneIndex != pSpot->m_ui8BoneIndex))
        {
            if (a_pSphere->m_pParent)
            {
                a_pSphere->m_pParent->DetachChild(a_pSphere);
            }
            pSpot->AttachToHotSpot(a_pSphere);
        }
    }
    // Set whatever happened to the parent, including for an index that matches nothing.
    a_pSphere->m_fRadius = a_fRadius;
}
