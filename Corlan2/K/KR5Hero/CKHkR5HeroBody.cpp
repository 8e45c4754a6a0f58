// The hero's body rather than its moves: which heroes may run at their
// fastest speed, the rescue of a lost Snibbet, the impulse evaluation, the
// beacon-showing animation, the collision volumes of each animation and the
// reaction to a hit. Snibbet has no volumes: his bounding work does nothing.
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
constexpr float c_fShowBlend = 0.2f;

// An empty list gives false, so an animation counts only when its number is written out at the
// call.
bool IsAnimIn(uint16_t a_u16Anim, std::initializer_list<uint16_t> a_List)
{
    for (uint16_t u16 : a_List)
    {
        if (u16 == a_u16Anim)
        {
            return true;
        }
    }
    return false;
}

// Gives null both when the hero has no movable and when the movable is of another class, so
// callers must test the result. The class test comes before the cast, which checks nothing itself.
CAnimatedNode* BodyNode(IKHkHero const& a_Hero)
{
    CSGLeaf* pLeaf = a_Hero.ExtGetMovable();
    return pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
}
}  // namespace

// ---- Dynamics ----

void CKHkR5Hero::UpdateDynamic(IKTime*)
{
    // 1.
    IKR5LevelPotion const* pPotion = LevelPotion();
    // Any one of three causes is enough: an active level potion, a fight step from 14 to 16
    // inclusive, or the walk to a beacon. A level without a potion object only drops the first
    // cause.
    bool const bPotion = (pPotion && pPotion->IsPotionActive()) || (m_u8FightStep >= 14 && m_u8FightStep <= 16) ||
                         (ui32ActionFlags & c_u32ActionWalkingToBeacon);
    // 2.
    bool const bAirborne = m_u32DynamicFlags & eDynInAir;
    bool bFastest = false;
    // Snibbet follows the potion condition alone. Grummet gets it only while he is not the leader,
    // except in step 24, which grants it whatever else holds. The remaining heroes lose it only
    // when leading and airborne at once: a follower in the air keeps it, a leader gets it back on
    // landing.
    switch (m_u8HeroIndex)
    {
    case ER5Heros_Snibbet:
        bFastest = bPotion;
        break;
    case ER5Heros_Grummet:
        bFastest = (bPotion && !IsLeader()) || m_u8FightStep == 24;
        break;
    default:
        bFastest = bPotion && (!bAirborne || !IsLeader());
        break;
    }
    // The count test keeps the write inside the table when a hero has fewer speed modes. The entry
    // is written as 1 or 0 on each call, so permission ends as soon as its cause does.
    if (m_pSpeedModes && c_u8FastestSpeedMode < m_u8SpeedModeCount)
    {
        m_pSpeedModes[c_u8FastestSpeedMode].m_u8Enabled = bFastest ? 1 : 0;
    }
    // 3.
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        RescueLostSnibbet();
    }
}

void CKHkR5Hero::RescueLostSnibbet()
{
    // Nothing is done while the tracker still holds; the group is needed below to find the other
    // two heroes.
    if (!ExtIsTrackerLost() || !m_pHeroGroup)
    {
        return;
    }
    IKHkHero const* pLeader = IKHkHero::GetLeaderHook();
    IKHkHero const* pCorlan = m_pHeroGroup->ExtGetHero(ER5Heros_Corlan);
    IKHkHero const* pGrummet = m_pHeroGroup->ExtGetHero(ER5Heros_Grummet);
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera const* pCurrent = pCamera ? pCamera->m_pActiveCamera : nullptr;
    // The rescue needs the whole situation at once: an active camera of the one accepted class,
    // Snibbet on another node than the leader, and Corlan and Grummet together on the same node.
    // The null tests stand first because the node comparisons dereference these pointers.
    if (!pLeader || !pCorlan || !pGrummet || !pCurrent || !pCurrent->IsKindOfClass(CKCameraClassicTrack2::c_uIdent) ||
        m_PFPoint.m_i16NodeIndex == pLeader->m_PFPoint.m_i16NodeIndex ||
        pCorlan->m_PFPoint.m_i16NodeIndex != pGrummet->m_PFPoint.m_i16NodeIndex)
    {
        return;
    }
    CVector3 const vAt = pCamera->m_vCurrentPosition;
    CVector3 vFacing = FlatUnit(pCamera->m_vCurrentAt);
    // A view with no horizontal part, such as one straight down, leaves no direction to face, so
    // +z stands in for it.
    if (vFacing.x == 0.0f && vFacing.z == 0.0f)
    {
        vFacing = CVector3(0.0f, 0.0f, 1.0f);
    }
    // Snibbet is put at the camera, lowered by his body height: with the camera at height 10 and a
    // body of 2, he arrives at 8.
    Teleport(CVector3(vAt.x, vAt.y - m_fBodyHeight, vAt.z), vFacing, false, false, -1, false);
}

bool CKHkR5Hero::EvaluateDynamicStateImpulse(IKTime*, uint8_t)
{
    return (m_u32DynamicFlags & eDynImpact) || m_u8FightStep == 1 || m_u8FightStep == 4 || m_u8FightStep == 8;
}

// ---- Reaction animations ----

bool CKHkR5Hero::EvaluateAnimStateShow(IKTime* a_pTime, uint8_t)
{
    // The wait must be strictly exceeded: with a leader fight time of 10 and a memory of 3, a
    // total time of 13 still refuses. The beacon is tested here because its position is read
    // below.
    if (m_u8HeroIndex != ER5Heros_Snibbet || !pShowBeacon ||
        !(KHeroTotalTime(a_pTime) - fLeaderFightTime > m_Record.t.fTrackerFightMemory))
    {
        return false;
    }
    float const fDx = pShowBeacon->m_vPosition.x - m_vPosition.x;
    float const fDz = pShowBeacon->m_vPosition.z - m_vPosition.z;
    // Distance is measured on the ground plane only, so a beacon high above still counts as
    // reached. Both sides are squares, which spares a root; the limit must stay a squared
    // distance.
    return fDx * fDx + fDz * fDz < c_fAtBeaconSquared;
}

uint16_t CKHkR5Hero::ShowAnimation(CQuaternion const& a_qBeacon)
{
    CMatrix34 m;
    a_qBeacon.ConvertToMatrix(m);
    float const fUp = m.at.y;
    // The height of the beacon's at axis selects the animation: straight up (1) gives 65, level
    // (0) gives 64, straight down (-1) gives 63. The limits themselves go downwards: exactly 0.7
    // gives 64 and exactly -0.7 gives 63.
    return fUp > 0.7f ? 65 : fUp > -0.7f ? 64 : 63;
}

// The animation is chosen once on entry, so a beacon that turns later does not change it. Without
// a beacon the current animation simply plays on. The index comes back unchanged, so this handler
// never asks to leave the state.
uint8_t CKHkR5Hero::AnimStateShow(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        if (pShowBeacon)
        {
            SetCurrentAnim(ShowAnimation(pShowBeacon->m_qOrientation), 0.0f, c_fShowBlend);
        }
    }
    else if (a_eEvent == eStateUpdate)
    {
        AdvanceAnim(KHeroFrameTime(a_pTime));
    }
    return a_u8Index;
}

// ---- Volumes ----

IKBoundingVolume* CKHkR5Hero::Volume(uint8_t a_u8Index) const
{
    // The index is checked against the group's count before the array is read. A missing array, an
    // index past the end, an empty slot and an object of another class all end as null, so callers
    // can name a volume without knowing whether this hero has it.
    if (!m_ppBoundings || a_u8Index >= GroupCount(&IKGrpHero::GetChildNumberOfBoundings))
    {
        return nullptr;
    }
    IKSerializable* p = m_ppBoundings[a_u8Index];
    return p && p->IsKindOfClass(IKBoundingVolume::c_uIdent) ? static_cast<IKBoundingVolume*>(p) : nullptr;
}

CKBoundingSphere* CKHkR5Hero::SphereVolume(uint8_t a_u8Index) const
{
    IKBoundingVolume* p = Volume(a_u8Index);
    return p && p->IsKindOfClass(CKBoundingSphere::c_uIdent) ? static_cast<CKBoundingSphere*>(p) : nullptr;
}

float CKHkR5Hero::BoundingRadius(uint8_t a_u8Index) const
{
    return m_pfBoundingRadii && a_u8Index < GroupCount(&IKGrpHero::GetChildNumberOfBoundings)
               ? m_pfBoundingRadii[a_u8Index]
               : 0.0f;
}

void CKHkR5Hero::WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake)
{
    // Null is accepted so that the result of Volume can be passed straight in.
    if (!a_pVolume)
    {
        return;
    }
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (pCollision)
    {
        if (a_bAwake)
        {
            pCollision->AwakeForAllCollisions(a_pVolume);
        }
        else
        {
            pCollision->AsleepForAllCollisions(a_pVolume);
        }
        return;
    }
    // Without a collision service nothing pairs the volume: its flags still tell its state.
    uint8_t const u8Bits = CKSrvCollision::c_u8FlagAwakeForPairs | CKSrvCollision::c_u8FlagAwakeForProjectiles;
    // Only the two awake bits change; the other flags of the volume are kept.
    a_pVolume->m_ui8BVFlags = a_bAwake ? uint8_t(a_pVolume->m_ui8BVFlags | u8Bits)
                                       : uint8_t(a_pVolume->m_ui8BVFlags & ~u8Bits);
}

// Can be const because it changes the volume pointed to, not the hero. A volume the hero lacks is
// skipped, and the other property bits are kept.
void CKHkR5Hero::SetHitFlag(uint8_t a_u8Volume, uint16_t a_u16Flag, bool a_bOn) const
{
    if (IKBoundingVolume* p = Volume(a_u8Volume))
    {
        p->m_ui16BVProperties = a_bOn ? uint16_t(p->m_ui16BVProperties | a_u16Flag)
                                      : uint16_t(p->m_ui16BVProperties & ~a_u16Flag);
    }
}

void CKHkR5Hero::InitializeBoundings()
{
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        return;
    }
    // 1.
    AvoidanceCpnt.m_vPush = CVector3();
    AvoidanceCpnt.m_pNode = ExtGetMovable();
    AvoidanceCpnt.m_fRadius = m_Record.t.fAvoidanceRadius;
    if (CKSrvAvoidance* pAvoidance = g_pYellowPages ? g_pYellowPages->GetServiceAvoidance() : nullptr)
    {
        // Any earlier subscription is removed before the component is entered, so the
        // initialization can be run again.
        pAvoidance->UnSubscribe(&AvoidanceCpnt);
        pAvoidance->Subscribe(&AvoidanceCpnt);
    }
    // 2.
    uint8_t const u8Count = GroupCount(&IKGrpHero::GetChildNumberOfBoundings);
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        IKBoundingVolume* p = Volume(i);
        float const fRadius = BoundingRadius(i);
        if (!p)
        {
            continue;
        }
        if (p->IsKindOfClass(CKAACylinder::c_uIdent))
        {
            auto* pCylinder = static_cast<CKAACylinder*>(p);
            pCylinder->m_fCylinderRadius = fRadius;
            // The enclosing sphere must reach the cylinder's rim: a radius of 3 and a half-height
            // of 4 give 5. ChildUpdateBoundings redoes this whenever it sets the half-height from
            // the body height.
            pCylinder->m_fRadius = std::sqrt(fRadius * fRadius + pCylinder->m_fHalfHeight * pCylinder->m_fHalfHeight);
        }
        else if (p->IsKindOfClass(CKDynamicBoundingSphere::c_uIdent))
        {
            auto* pSphere = static_cast<CKDynamicBoundingSphere*>(p);
            pSphere->m_fRadius = fRadius;
            pSphere->m_v3Displacement = CVector3();
            // Both positions start at the hero, so no movement is left over from an earlier place.
            pSphere->m_v3PreviousPosition = pSphere->m_v3CurrentPosition = m_vPosition;
        }
        else if (p->IsKindOfClass(CKBoundingSphere::c_uIdent))
        {
            p->m_fRadius = fRadius;
        }
        // 3.
        WakeVolume(p, i < c_u8StrikeVolume1);
    }
}

// The steps build on each other, and a later one may override an earlier one. Flags, the cylinder
// and the timed attack are refreshed on each call; waking by animation, spots and strike radii are
// mostly redone only when the animation changes.
void CKHkR5Hero::ChildUpdateBoundings()
{
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        return;
    }
    bool const bCorlan = m_u8HeroIndex == ER5Heros_Corlan;
    uint16_t const a = m_u16CurrentAnim;
    // 1. The body cylinder, raised by its half-height.
    if (IKBoundingVolume* p = Volume(1); p && p->IsKindOfClass(CKAACylinder::c_uIdent))
    {
        auto* pCylinder = static_cast<CKAACylinder*>(p);
        // With a body height of 2 the half-height is 1 and the centre sits 1 above the hero's
        // origin, so the cylinder spans 0 to 2 and stands on his feet. The world matrix is updated
        // at once because the local position was written directly.
        float const h = 0.5f * m_fBodyHeight;
        pCylinder->m_fHalfHeight = h;
        pCylinder->m_fRadius = std::sqrt(pCylinder->m_fCylinderRadius * pCylinder->m_fCylinderRadius + h * h);
        pCylinder->LocalMatrix().pos = LwV3d{0.0f, h, 0.0f};
        pCylinder->ForceWorldMatrixUpdate();
    }
    // 2. 3.
    bool const bBodyFlag = a == c_u16AnimDive || a == c_u16AnimDiveLanding || (ui32ActionFlags & c_u32ActionDead) ||
                           (m_u32StateFlags & c_u32SecondStatusBit7);
    SetHitFlag(1, c_u16HitBody, bBodyFlag);
    SetHitFlag(2, c_u16HitBody, bBodyFlag);
    SetHitFlag(c_u8StrikeVolume1, c_u16HitBreaking, m_u8FightStep == 10);
    SetHitFlag(c_u8StrikeVolume2, c_u16HitBreaking, m_u8FightStep == 10);
    // 4.
    BSUpdateParentAndRadius(SphereVolume(2), 4, BoundingRadius(2));
    // The sphere's own radius is handed back to it, so only its parent changes. Reading that
    // radius is why null must be ruled out here.
    if (CKBoundingSphere* pGlobal = SphereVolume(0))
    {
        BSUpdateParentAndRadius(pGlobal, 4, pGlobal->m_fRadius);
    }
    // 5.
    bool const bTwister = m_u8FightStep == c_u8FightTwisterStart || m_u8FightStep == c_u8FightTwisterRun;
    SetHitFlag(c_u8StrikeVolume1, c_u16HitAttacking, !bTwister);
    SetHitFlag(c_u8StrikeVolume2, c_u16HitAttacking, !bTwister);
    // The group's data is looked for only while the twister runs.
    CKR5ComboTwisterData* pTwister =
        m_u8FightStep == c_u8FightTwisterRun && IsLeader() ? GetComboTwister() : nullptr;
    if (pTwister && pTwister->HasMeshes())
    {
        SetHitFlag(c_u8StrikeVolume1, c_u16HitTwister, true);
        WakeVolume(Volume(c_u8StrikeVolume1), true);
        WakeVolume(Volume(c_u8StrikeVolume2), false);
        pTwister->AttachBS(SphereVolume(c_u8StrikeVolume1), SphereVolume(0), SphereVolume(2));
    }
    // 6.
    uint8_t const u8Count = GroupCount(&IKGrpHero::GetChildNumberOfBoundings);
    if (bCorlan)
    {
        bool const bLightning = m_u8FightStep == 23 || m_u8FightStep == 24;
        for (uint8_t i = 0; i < u8Count; ++i)
        {
            // In steps 23 and 24 all of Corlan's volumes are put to sleep. Otherwise only those
            // below the first strike volume are woken; the strike volumes keep their state for the
            // animation steps below.
            if (bLightning || i < c_u8StrikeVolume1)
            {
                WakeVolume(Volume(i), !bLightning);
            }
        }
    }
    for (uint8_t i : {uint8_t(3), uint8_t(4)})
    {
        if (IKBoundingVolume* p = Volume(i))
        {
            // Set after the loop above, so volumes 3 and 4 stay awake for projectiles even in the
            // steps that put Corlan's volumes to sleep.
            p->m_ui8BVFlags |= CKSrvCollision::c_u8FlagAwakeForProjectiles;
        }
    }
    // 7. The front shoot's attack sphere, by the fractions its animation crosses.
    CAnimatedNode const* pNode = BodyNode(*this);
    float const fTime = pNode ? pNode->m_fTime : 0.0f;
    bool const bChanged = (m_u32DynamicFlags & eDynAnimChanged) != 0;
    if (a == c_u16AnimFrontShoot && pNode)
    {
        float const d = pNode->GetCurrentAnimDuration();
        float const fStart = m_Record.t.fFrontShootAttackStart * d;
        float const fEnd = m_Record.t.fFrontShootAttackEnd * d;
        // Acts only on the call that crosses the mark. With a duration of 2 and a start fraction
        // of 0.25 the mark is 0.5, so going from 0.48 to 0.52 wakes the volume. After a change of
        // animation the previous time belongs to the old one and is not compared.
        if (fTime >= fStart && (bChanged || fPreviousAnimTime < fStart))
        {
            WakeVolume(Volume(c_u8StrikeVolume2), true);
        }
        // Tested after the start, so a long frame that passes both marks leaves the volume asleep.
        if (fTime >= fEnd && (bChanged || fPreviousAnimTime < fEnd))
        {
            WakeVolume(Volume(c_u8StrikeVolume2), false);
        }
    }
    // Stored before the early return below; otherwise the next call would compare against a stale
    // time.
    fPreviousAnimTime = fTime;
    // 8.
    IKBoundingVolume* pStrike2 = Volume(c_u8StrikeVolume2);
    bool const bStrike2Awake =
        pStrike2 && (pStrike2->m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs);
    // A dive landing with the second strike volume awake goes on even without a change, because
    // its contacts may have to be renewed on each call.
    if (!bChanged && !(a == c_u16AnimDiveLanding && bStrike2Awake))
    {
        return;
    }
    // 9.
    bool const bAfterDive = m_u16PreviousAnim == c_u16AnimDive || m_u16PreviousAnim == c_u16AnimDiveLanding;
    // Animations 34 and 35 use the first strike volume only for heroes other than Corlan.
    bool const bVolume5 = bCorlan ? IsAnimIn(a, {32, 38, 40, 50}) : IsAnimIn(a, {32, 34, 35, 38, 40, 50});
    WakeVolume(Volume(c_u8StrikeVolume1), bVolume5);
    if (a == c_u16AnimDiveLanding)
    {
        if (bCorlan)
        {
            // For Corlan a landing that follows a dive ends the strike; one reached from another
            // animation starts it.
            WakeVolume(pStrike2, !bAfterDive);
        }
        else
        {
            // Put to sleep and woken again: its contacts start anew each frame.
            if (bAfterDive)
            {
                WakeVolume(pStrike2, false);
            }
            WakeVolume(pStrike2, true);
        }
    }
    else if (a != c_u16AnimFrontShoot)
    {
        WakeVolume(pStrike2, bCorlan ? IsAnimIn(a, {31, 33, 34, 35, 36, 39, 40, 41, 48, 50})
                                     : IsAnimIn(a, {31, 33, 34, 35, 36, 39, 40, 48}));
    }
    // 10.
    if (a == c_u16AnimSmash)
    {
        BSUpdateParentAndRadius(SphereVolume(c_u8StrikeVolume1), 4, m_Record.t.fSmashBodyRadius);
    }
    else
    {
        // Any other animation restores the usual spot and radius, so the smash values do not
        // outlast the smash.
        BSUpdateParentAndRadius(SphereVolume(c_u8StrikeVolume1), 1, BoundingRadius(c_u8StrikeVolume1));
    }
    // 11.
    char cSpot = 2;
    float fRadius = BoundingRadius(c_u8StrikeVolume2);
    uint8_t const u8OwnSpot = bCorlan ? 7 : 8;
    switch (a)
    {
    case 34:
        cSpot = bCorlan ? 7 : 2;
        break;
    case 36:
        cSpot = bCorlan ? 2 : 3;
        break;
    case 41:
        if (bCorlan)
        {
            cSpot = 4;
            fRadius = m_Record.t.fPotionPunchRadius;
        }
        break;
    case c_u16AnimFrontShoot:
        cSpot = char(u8OwnSpot);
        fRadius = m_Record.t.fFrontShootAttackRadius;
        break;
    case c_u16AnimDive:
    case c_u16AnimDiveLanding:
        // The dive itself always takes the wide sphere, a landing only when it was not reached
        // from a dive. Landing after a dive therefore falls back to spot 2 and the usual radius.
        if (a == c_u16AnimDive || !bAfterDive)
        {
            cSpot = char(u8OwnSpot);
            fRadius = m_Record.t.fDiveShootAttackRadius;
        }
        break;
    case c_u16AnimSmash:
        if (bCorlan)
        {
            cSpot = 7;
            fRadius = m_Record.t.fSmashAttackRadius;
        }
        break;
    default:
        break;
    }
    BSUpdateParentAndRadius(SphereVolume(c_u8StrikeVolume2), cSpot, fRadius);
}

// ---- Hits ----

void CKHkR5Hero::TakeHit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume)
{
    // The answer whether the hit counted is dropped here; callers that need it use TakeR5Hit.
    TakeR5Hit(a_pHitter, a_pVolume);
}

bool CKHkR5Hero::TakeR5Hit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume)
{
    if (!a_pHitter)
    {
        return false;
    }
    // 1.
    SHeroHitProperties hit;
    hit.m_pHero = this;
    hit.m_pVolume = a_pVolume;
    // The hitter fills in the properties while handling the message, so impulse, position and
    // damage may be read only after this call.
    a_pHitter->MessageProc(c_u16MsgHitProperties, &hit);
    // 2.
    bool const bInvulnerable = (m_u32DynamicFlags & c_u32StatusInvulnerable) || (m_u32StateFlags & eStateImmortal);
    // A nonzero m_u8Byte1 gets through invulnerability, but only for the impulse and the hit flag:
    // the damage test below still refuses an invulnerable hero.
    if (bInvulnerable && !hit.m_u8Byte1)
    {
        return false;
    }
    // 3.
    if (a_pVolume && a_pVolume->IsKindOfClass(CKDynBSphereProjectile::c_uIdent) &&
        a_pVolume->m_ui8BVType == c_u8EnemyOwnerKind)
    {
        // With an enemy in hand the projectile counts as received, yet causes neither impulse nor
        // damage. This is asked before step 10, so it also decides when both hold.
        if (ExtHasEnemyInHand())
        {
            return true;
        }
        if (m_u8FightStep == 10)
        {
            return false;
        }
    }
    // 4.
    ReleaseControl();
    MakeImpactImpulse(SHeroImpulse{hit.m_afValues[0], hit.m_afValues[1], hit.m_afValues[2]}, hit.m_vHitPosition);
    // Only the leader costs the player health. A follower hit with a damage of 2 is pushed and
    // flagged but loses nothing, and so is a leader hit with 0.
    if (IsLeader() && hit.m_u8Byte0 != 0 && !bInvulnerable)
    {
        PlayerTakeDamage(hit.m_u8Byte0);
    }
    m_u32DynamicFlags |= eDynHitTaken;
    return true;
}

void CKHkR5Hero::PlayerTakeDamage(uint8_t a_u8Damage)
{
    // Without a game manager the damage is dropped.
    if (CKR5GameManager* pGame = R5Game())
    {
        pGame->ExtPlayerTakeDamage(a_u8Damage);
    }
}
