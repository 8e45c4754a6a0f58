// The enemy hook's spawn and despawn, ground, placement, the interface that
// heroes and mechanisms call, the scan of its volumes' contacts with its
// attacker list, and the blow it deals when used as a weapon.
#include <cmath>

#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Bits of a ground's property word (its second flag word, which level logic
// and activators switch), not of its ground-type flags.
constexpr uint16_t c_u16GroundDeadly = 1u << 2;
constexpr uint16_t c_u16GroundRepulse = 1u << 3;

// A uniform draw in [0, 1] from the low 16 bits.
float Uniform()
{
    // Dividing by 65535 makes both ends reachable: 0 gives 0 and 0xFFFF gives 1.
    return float(KRand() & 0xFFFF) / 65535.0f;
}
}  // namespace

// Takes the angle from +Z with acos, which covers half a turn, and uses the sign of x for the
// other half. So (1, 0, 0) gives pi/2 and (-1, 0, 0) gives 2 pi - pi/2 = 3 pi/2. A zero vector
// counts as +Z and gives 0. The y part adds to the length, so pass a horizontal direction to get a
// true heading.
float CKHkR5Enemy::Yaw(CVector3 const& a_vDirection)
{
    float const fLength = std::sqrt(a_vDirection.x * a_vDirection.x + a_vDirection.y * a_vDirection.y +
                                    a_vDirection.z * a_vDirection.z);
    float const z = fLength > 0.0f ? a_vDirection.z / fLength : 1.0f;
    // Rounding can carry the quotient just past -1 or 1, where acos would return NaN.
    if (z < -1.0f)
    {
        return float(M_PI);
    }
    if (z > 1.0f)
    {
        return 0.0f;
    }
    float const fAngle = std::acos(z);
    return a_vDirection.x < 0.0f ? 2.0f * float(M_PI) - fAngle : fAngle;
}

// Resets what the previous life left on this hook: flags, timers, hit points, attackers, shield
// and volumes. A missing component is allowed: the timer and the hit points then become 0 and the
// pitch 1.
void CKHkR5Enemy::OnPostSpawn()
{
    IKHkEnemy::OnPostSpawn();
    if (m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->OnKSpawn();
    }
    m_fRespawnRise = 0.0f;
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (pCpnt)
    {
        m_GroundQuery.m_fSecondDepthTolerance = pCpnt->m_fHeight;
    }
    ApplyTransform();
    SetNextAnimAndBlend(27, 0.2f);
    // The index must lie within both the dictionary and the group's count for this enemy type. If
    // so, animation 27 starts at once without a blend; otherwise just the request above remains.
    if (CAnimatedNode* pNode = GetAnimatedNode(); pNode && m_pAnimationDictionary &&
                                                   27 < m_pAnimationDictionary->m_u32Count && 27 < AnimationCount())
    {
        pNode->SetNextAnimation(m_pAnimationDictionary->m_ppAnimations[27], 0.0f);
        m_u8CurAnim = 27;
    }
    // Object 0 is the shield. It may have been hidden in the last life, so it is shown again and
    // put on its hot spot at full size.
    if (CSGLeaf* pShield = m_u8ObjectCount > 0 ? m_ppObjects[0] : nullptr)
    {
        pShield->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
        SnapShield(pShield, 1.0f);
    }
    m_u32Flags &= ~uint32_t(eFlagBackwards | eFlagPushedFromBehind | eFlagTaken | eFlagHeldStoned | eFlagThrown);
    SetKilled(false);
    m_u32Flags &= ~uint32_t(eFlagThrownAtHero);
    SetBurned(false);
    m_fProtectionTimer = pCpnt ? pCpnt->m_fShieldPopInTime : 0.0f;
    // Bit 16 (airborne) stays: the ground decides it.
    m_u32Flags &= ~(uint32_t(eFlagPit | eFlagShieldLost) | (0x7Fu << 19));
    m_u8HitPoints = pCpnt ? pCpnt->m_u8HitPoints : 0;
    float const fLow = pCpnt ? pCpnt->m_fPitchLow : 1.0f;
    float const fHigh = pCpnt ? pCpnt->m_fPitchHigh : 1.0f;
    // A draw between the two limits: with 0.9 and 1.1, a draw of 0.5 gives 1.0.
    m_fSoundPitch = fLow + (fHigh - fLow) * Uniform();
    m_fStonedTimer = 0.0f;
    m_fHitTimer = 0.0f;
    m_u8IdleLoopCount = 0;
    // The same value that OnReceivingContact gives for an attacker that is not an enemy.
    m_u8KilledBy = 1;
    // Setting the count to 0 is enough to forget the attackers of the last life, since the list is
    // read up to the count.
    m_u8AttackerCount = 0;
    for (uint8_t t = 0; t < 4; ++t)
    {
        AsleepBVByType(t);
    }
    DisableProjectile(0);
}

// Undoes what a running enemy holds: its state, volumes, trails, sounds, shadow and bonus. The
// state is left first, while the rest is still in place for its leave handling.
void CKHkR5Enemy::OnPreDespawn()
{
    IKHkEnemy::OnPreDespawn();
    if (m_u8State != c_u8NoState)
    {
        CallState(m_u8State, nullptr, eStateLeave, c_u8NoState);
    }
    // Cleared after the leave call, so a second despawn does not leave the same state twice.
    m_u8State = c_u8NoState;
    for (uint8_t t = 0; t < 4; ++t)
    {
        AsleepBVByType(t);
    }
    DisableProjectile(0);
    for (uint8_t i = 0; i < 3; ++i)
    {
        if (m_au8TrailSlot[i] != c_u8NoTrail)
        {
            FreeAndDescativateTrail(i, m_au8TrailSlot[i]);
            // Marking the slot empty keeps the same trail from being freed again.
            m_au8TrailSlot[i] = c_u8NoTrail;
        }
    }
    ExtStopSoundNum(10);
    ExtStopSoundNum(12);
    DesactiveShadow();
    SetBurned(false);
    if (m_u32Flags & eFlagTips)
    {
        // Cleared before the manager is told and before UpdateTipsBonus below, so that both run
        // with the enemy no longer bonused.
        m_u32Flags &= ~uint32_t(eFlagTips);
        IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        if (auto* pR5 = KReferenceOfKind<CKR5GameManager>(pManager, CKR5GameManager::c_uIdent))
        {
            pR5->ExtTipsBonusedEnemyIsDead(this);
        }
    }
    UpdateTipsBonus();  // not bonused any more: the effect leaves this enemy
}

void CKHkR5Enemy::OnPostDespawn()
{
    IKHkEnemy::OnPostDespawn();
    if (m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->OnKDespawn();
    }
}

// Places the enemy near the point with a shift of up to 0.1 either way in x and z, so enemies
// given the same point come out slightly apart. A draw of 0.75 shifts by (0.75 - 0.5) * 0.2 =
// 0.05. The height is kept as given.
void CKHkR5Enemy::RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char a_u8Kind)
{
    float const fX = (Uniform() - 0.5f) * 0.2f;
    float const fZ = (Uniform() - 0.5f) * 0.2f;
    m_vPosition = CVector3(a_vPosition.x + fX, a_vPosition.y, a_vPosition.z + fZ);
    m_fYaw = Yaw(a_vDirection);
    ApplyTransform();
    // The kind has two bits, so 0 to 3 fit and 5 would be stored as 1. It is written before
    // ForceState, so the respawn state is entered with the position, yaw and kind already in
    // place.
    m_u32Flags = (m_u32Flags & ~(3u << c_uRespawnShift)) | (uint32_t(a_u8Kind & 3u) << c_uRespawnShift);
    ForceState(nullptr, eStateRespawn);
}

// Lets the base find the ground, then adds the pin and the effects of the ground's property word.
// The return value is the base's answer, whatever the additions did.
bool CKHkR5Enemy::StickToGround()
{
    // The base reuses bit 6 for its fall and clears it first: the pin set
    // from outside is read before.
    bool const bPinned = (m_u32Flags & eFlagPinned) != 0;
    bool const bOnGround = IKHkEnemy::StickToGround();
    // Undoes the horizontal move but keeps the height found by the base. Up to and including Move
    // the pin has no effect, so this depends on the numeric order of the states.
    if (bPinned && m_u8State != c_u8NoState && m_u8State > eStateMove)
    {
        m_vPosition.x = m_vPreviousPosition.x;
        m_vPosition.z = m_vPreviousPosition.z;
    }
    CGround* pGround = m_GroundContact.m_pMesh;
    if (!(m_u32Flags & eFlagAirborne) && pGround)
    {
        // Deadly is tested first and has no state condition, so a ground with both bits kills and
        // does not push. Repulse is skipped in the hit state, so an enemy already reacting is not
        // given a new hit each frame it stands there.
        if (pGround->m_ui16SecondFlags & c_u16GroundDeadly)
        {
            SetKilled(true);
        }
        else if ((pGround->m_ui16SecondFlags & c_u16GroundRepulse) && m_u8State != eStateHit)
        {
            // Used as it is when the enemy has no scene leaf.
            CVector3 vForward(0.0f, 0.0f, 1.0f);
            if (CSGLeaf* pLeaf = SceneLeaf())
            {
                LwV3d const& at = pLeaf->LocalMatrix().at;
                vForward = CVector3(at.x, at.y, at.z);
            }
            m_v3HitDir = CVector3(-vForward.x, -vForward.y, -vForward.z);
            m_oHitProps.m_fKnockBack1 = 10.0f;
            m_oHitProps.m_fKnockBack2 = 30.0f;
            m_oHitProps.m_u8Damage = 1;
            // Kind 2 agrees with ExtHitEnemy: the push runs against the forward axis, so the dot
            // product is negative.
            SetPendingHit(2);
        }
    }
    if (!bOnGround)
    {
        // OnBodyContact ignores hero volumes while the enemy's own volume has this bit, so heroes
        // do not shove an enemy that is off the ground.
        EnablePropertiesBVByType(1, 0x2000);
        if (m_u8State == eStateMove)
        {
            // In Move alone the idle is requested, 19 once the shield is lost and 27 with it;
            // other states keep their own animation.
            SetNextAnimAndBlend((m_u32Flags & eFlagShieldLost) ? 19 : 27, 0.2f);
        }
    }
    return bOnGround;
}

void CKHkR5Enemy::UpdateShadow()
{
    // Without a shadow component there is no spot to place or take away.
    if (!m_pShadowCpnt)
    {
        return;
    }
    // Animation 43 marks a jump attack only if the component says so; the component is looked up
    // for that animation alone. By the numbering in ExtIsVulnerable, 43 is the second phase of
    // attack 1.
    CKR5EnemyCpnt* pCpnt = m_u8CurAnim == 43 ? GetR5Cpnt() : nullptr;
    bool const bJumpAttack = pCpnt && pCpnt->m_u8JumpAttack;
    if (m_u8State == eStateTakenByHero || m_u8State == eStateDead || (m_u32Flags & eFlagAirborne) || bJumpAttack)
    {
        DesactiveShadow();
        return;
    }
    IKHkEnemy::UpdateShadow();
}

// Rebuilds the leaf's whole local matrix from m_vPosition and m_fYaw. These two are the source, so
// a placement written to the leaf alone is lost at the next call.
void CKHkR5Enemy::ApplyTransform()
{
    if (CSGLeaf* pLeaf = SceneLeaf())
    {
        // The turn about +Y written row by row: the frame's general axis-angle path costs a frame's worth.
        CMatrix34 m;
        m.SetOrientationUniAxis(eMatrix34AxisY, m_fYaw);
        m.pos = LwV3d{m_vPosition.x, m_vPosition.y, m_vPosition.z};
        pLeaf->SetLocalMatrix(&m);
    }
}

void CKHkR5Enemy::AttachToRootNode()
{
    CSGLeaf* pLeaf = SceneLeaf();
    if (!pLeaf || !(g_pYellowPages && g_pYellowPages->GetCommunSectorRootNode()))
    {
        return;  // an orphan node would leave the scene
    }
    KAttachToRootNode(pLeaf);
    LwV3d const vWorld = pLeaf->LocalMatrix().pos;
    // The previous position is set as well. Otherwise the change would look like one frame's move,
    // and a pinned enemy could be sent back to where it was before.
    m_vPosition = m_vPreviousPosition = CVector3(vWorld.x, vWorld.y, vWorld.z);
}

// Puts the shield on hot spot 4. If the enemy has no such spot or its matrix cannot be computed,
// the shield stays where it is.
void CKHkR5Enemy::SnapShield(CSGLeaf* a_pShield, float a_fScale)
{
    CSGHotSpot* pSpot = m_u8HotSpotCount > 4 ? m_ppHotSpots[4] : nullptr;
    CMatrix34 m;
    if (!pSpot || !pSpot->ComputeHotSpotWorldMatrix(&m))
    {
        return;
    }
    a_pShield->SetLocalMatrix(&m);
    // Scaling follows SetLocalMatrix, which would otherwise overwrite it.
    if (a_fScale != 1.0f)
    {
        a_pShield->LocalScale(a_fScale, a_fScale, a_fScale);
    }
}

// ---- Queries ----

bool CKHkR5Enemy::ExtIsPunchable() const
{
    // Being airborne rules out a punch in Move but is not asked about in the other three states.
    // OnReceivingContact also uses this answer to decide whether a shield can throw an enemy back.
    switch (m_u8State)
    {
    case eStateAttack:
    case eStateHit:
    case eStateStoned: return true;
    case eStateMove: return !(m_u32Flags & eFlagAirborne);
    default: return false;
    }
}

float CKHkR5Enemy::ExtGetHeight() const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    return pCpnt ? pCpnt->m_fHeight : 0.0f;
}

bool CKHkR5Enemy::ExtIsSmatchable() const
{
    return m_u8State == eStateThrownToHero && m_u8CurAnim != 15;
}

bool CKHkR5Enemy::ExtHaveAShield() const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    return pCpnt && pCpnt->m_u8ShieldKind != 0 && !(m_u32Flags & eFlagShieldLost);
}

bool CKHkR5Enemy::ExtHaveATopShield() const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // Another non-zero shield kind passes ExtHaveAShield but not this test.
    return pCpnt && (pCpnt->m_u8ShieldKind == 2 || pCpnt->m_u8ShieldKind == 4) && !(m_u32Flags & eFlagShieldLost);
}

// Vulnerable when there is no component or no shield, when the shield is lost, or during an attack
// phase that the component marks as open.
bool CKHkR5Enemy::ExtIsVulnerable() const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (!pCpnt)
    {
        return true;
    }
    if (m_u8State == eStateAttack)
    {
        // Attack k plays animations 39 + 3k to 41 + 3k. For attack 1, animation 43 gives 43 - 42 =
        // phase 1. The stored attack has two bits and can be 3, so the remainder keeps the index
        // within three attacks. A phase that is not open falls through to the shield tests.
        uint8_t const k = CurrentAttack() % 3;
        int const iPhase = int(m_u8CurAnim) - (39 + 3 * k);
        if (iPhase >= 0 && iPhase < 3 && pCpnt->m_aAttacks[k].m_au8Open[iPhase])
        {
            return true;
        }
    }
    if (pCpnt->m_u8ShieldKind == 0)
    {
        return true;
    }
    return (m_u32Flags & eFlagShieldLost) != 0;
}

bool CKHkR5Enemy::ExtIsInSleepState() const
{
    auto* pSquad = KReferenceOfKind<CKGrpSquad>(m_pSquad, CKGrpSquad::c_uIdent);
    CKGrpSquad::SState const* pState = pSquad ? pSquad->GetCurrentState() : nullptr;
    // Sleep is read from the squad's current state, not from the enemy, so an enemy without a
    // squad is not asleep.
    return pState && pState->m_u8MemberMode == 2;
}

void CKHkR5Enemy::ExtComputeStomacPosition(CVector3& a_rOut)
{
    // Without hot spot 1 the caller's vector is left as it was.
    HotSpotPosition(1, a_rOut);
}

bool CKHkR5Enemy::ExtHasFullHitCount() const
{
    CKR5EnemyCpnt const* pCpnt = GetR5Cpnt();
    return pCpnt && m_u8HitPoints == pCpnt->m_u8HitPoints;
}

void CKHkR5Enemy::ExtComputeTipsBonusFxPos(CVector3& a_rOut)
{
    // The offset is added only to a position just computed; otherwise repeated calls would keep
    // raising the caller's old value.
    if (HotSpotPosition(0, a_rOut))
    {
        a_rOut.y += 1.2f;
    }
}

// ---- Actions ----

void CKHkR5Enemy::ExtSetEnemyStoned(bool a_bOn)
{
    // Changes the flag alone and leaves m_u8State as it is.
    m_u32Flags = a_bOn ? m_u32Flags | eFlagHeldStoned : m_u32Flags & ~uint32_t(eFlagHeldStoned);
}

// The ExtTakenEnemy forms set the flag, and two of them also hang the leaf on a new parent; the
// state does not change here. The ExtForcedTakenEnemy forms call these and then enter
// eStateTakenByHero at once.
void CKHkR5Enemy::ExtTakenEnemy()
{
    m_u32Flags |= eFlagTaken;
}

void CKHkR5Enemy::ExtTakenEnemy(CSGBranch* a_pBranch)
{
    CSGLeaf* pLeaf = SceneLeaf();
    if (pLeaf && a_pBranch)
    {
        // The leaf leaves its old parent before joining the new one, so it does not hang under two
        // branches.
        if (pLeaf->m_pParent)
        {
            pLeaf->m_pParent->DetachChild(pLeaf);
        }
        a_pBranch->AttachChild(pLeaf);
    }
    m_u32Flags |= eFlagTaken;
}

void CKHkR5Enemy::ExtTakenEnemy(CSGHotSpot* a_pSpot)
{
    CSGLeaf* pLeaf = SceneLeaf();
    // All of this is checked before the leaf is detached, so a hot spot without a node does not
    // leave the leaf without a parent. The flag below is set in either case.
    if (pLeaf && a_pSpot && a_pSpot->m_pNode)
    {
        if (pLeaf->m_pParent)
        {
            pLeaf->m_pParent->DetachChild(pLeaf);
        }
        a_pSpot->AttachToHotSpot(pLeaf);
    }
    m_u32Flags |= eFlagTaken;
}

void CKHkR5Enemy::ExtForcedTakenEnemy(CSGHotSpot* a_pSpot)
{
    ExtTakenEnemy(a_pSpot);
    ForceState(nullptr, eStateTakenByHero);
}

void CKHkR5Enemy::ExtForcedTakenEnemy()
{
    ExtTakenEnemy();
    ForceState(nullptr, eStateTakenByHero);
}

void CKHkR5Enemy::ExtForcedTakenEnemy(CSGBranch* a_pBranch)
{
    ExtTakenEnemy(a_pBranch);
    ForceState(nullptr, eStateTakenByHero);
}

// Reports a beaten enemy once per life: a killed enemy is skipped. Callers must therefore call it
// before SetKilled(true), or nothing is reported.
void CKHkR5Enemy::TellBeaten()
{
    if (m_u32Flags & eFlagKilled)
    {
        return;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        CSGLeaf* pLeaf = SceneLeaf();
        pHost->Achievement_BeatOneSoldier(pLeaf ? pLeaf->m_szModelName : "");
    }
}

void CKHkR5Enemy::ExtHitEnemy(SR5EnemyHitProperties a_Hit, CVector3 a_vDirection)
{
    // A blow with values that are not numbers pushes nowhere rather than
    // carrying them into the position.
    auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
    a_Hit.m_fKnockBack1 = finite(a_Hit.m_fKnockBack1);
    a_Hit.m_fKnockBack2 = finite(a_Hit.m_fKnockBack2);
    a_Hit.m_fStunProbability = finite(a_Hit.m_fStunProbability);
    // One bad component discards the whole direction, since the remaining two would point
    // somewhere else.
    if (!std::isfinite(a_vDirection.x) || !std::isfinite(a_vDirection.y) || !std::isfinite(a_vDirection.z))
    {
        a_vDirection = CVector3();
    }
    m_oHitProps = a_Hit;
    m_v3HitDir = a_vDirection;
    CVector3 const vForward = ForwardAxis();
    float const fDot = a_vDirection.x * vForward.x + a_vDirection.y * vForward.y + a_vDirection.z * vForward.z;
    // The direction is the way the blow pushes. With forward (0, 0, 1), a push of (0, 0, 1) gives
    // 1 and kind 3, from behind; (0, 0, -1) gives -1 and kind 2. A zero direction also gives kind
    // 2.
    SetPendingHit(fDot > 0.0f ? 3 : 2);
    // Damage 255 means an outright kill, made here without waiting for the pending hit to be
    // handled. TellBeaten must come before SetKilled.
    if (a_Hit.m_u8Damage == 255)
    {
        m_u32Flags |= eFlagFatal;
        TellBeaten();
        SetKilled(true);
    }
}

void CKHkR5Enemy::ExtThrownEnemy(IKHook* a_pTarget)
{
    m_u32Flags |= eFlagThrown;
    // UpdateThrownContact compares the owners of touched volumes with this pointer. With a null
    // target it does nothing, and the hero flag below is cleared.
    m_pThrowTarget = a_pTarget;
    bool const bHero = a_pTarget && a_pTarget->IsKindOfClass(c_uHeroIdent);
    m_u32Flags = bHero ? m_u32Flags | eFlagThrownAtHero : m_u32Flags & ~uint32_t(eFlagThrownAtHero);
}

namespace
{
CVector3 Normalised(CVector3 const& a_v)
{
    float const f = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
    // A zero vector comes back as zero instead of being divided by its length.
    return f > 0.0f ? CVector3(a_v.x / f, a_v.y / f, a_v.z / f) : CVector3();
}
}  // namespace

void CKHkR5Enemy::ExtThrownEnemy(CVector3 a_vDirection)
{
    m_u32Flags = (m_u32Flags | eFlagThrown) & ~uint32_t(eFlagThrownAtHero);
    // A throw along a direction has no target, so the one from an earlier throw must not stay.
    m_pThrowTarget = nullptr;
    m_v3HitDir = Normalised(a_vDirection);
}

void CKHkR5Enemy::ExtThrownAndKilledEnemy(CVector3 a_vDirection)
{
    m_u32Flags |= eFlagThrown;
    TellBeaten();
    SetKilled(true);
    // Cleared after SetKilled, so the bit ends up off whatever that call did to it.
    m_u32Flags &= ~uint32_t(eLifeDespawnedKilled);
    m_pThrowTarget = nullptr;
    // The throw is flattened to the ground plane, so a purely vertical direction becomes zero.
    m_v3HitDir = Normalised(CVector3(a_vDirection.x, 0.0f, a_vDirection.z));
}

void CKHkR5Enemy::ExtEnableWhipOffensiveBV(bool a_bOn)
{
    if (a_bOn)
    {
        EnableProjectile(1);
    }
    else
    {
        DisableProjectile(1);
    }
}

void CKHkR5Enemy::ExtPlaySoundNum(unsigned char a_u8Sound, bool a_bLoop, bool a_bOverlap)
{
    CKSound* pSound = GetSound(a_u8Sound);
    if (!pSound)
    {
        return;
    }
    // Loop and overlap are set before the test for a running loop, so a sound already playing gets
    // the new settings too, without being restarted.
    pSound->SetLoop(a_bLoop);
    uint32_t const u32Flags = pSound->GetFlags();
    pSound->SetFlags(a_bOverlap ? u32Flags | CKSound::eFlagOverlap : u32Flags & ~uint32_t(CKSound::eFlagOverlap));
    if (a_bLoop && pSound->IsActive())
    {
        return;  // a loop that runs keeps running
    }
    pSound->Play(0.0f);
}

void CKHkR5Enemy::ExtStopSoundNum(unsigned char a_u8Sound)
{
    if (CKSound* pSound = GetSound(a_u8Sound))
    {
        pSound->Stop();
    }
}

void CKHkR5Enemy::ExtSetTipsBonused(bool a_bOn)
{
    m_u32Flags = a_bOn ? m_u32Flags | eFlagTips : m_u32Flags & ~uint32_t(eFlagTips);
    if (!m_pEnemyEntityCpnt)
    {
        return;
    }
    if (a_bOn)
    {
        m_pEnemyEntityCpnt->OnKSetTipBonused();
    }
    else
    {
        m_pEnemyEntityCpnt->OnKUnsetTipBonused();
    }
}

void CKHkR5Enemy::SetPendingHit(uint8_t a_u8Kind)
{
    // The field is emptied before the new kind goes in; merely adding bits would turn a 3 followed
    // by a 2 into 3. It holds 0 to 7, and a larger value loses its upper bits.
    m_u32Flags = (m_u32Flags & ~(7u << c_uPendingShift)) | (uint32_t(a_u8Kind & 7u) << c_uPendingShift);
}

void CKHkR5Enemy::SetCurrentAttack(uint8_t a_u8Attack)
{
    m_u32Flags = (m_u32Flags & ~(3u << c_uAttackShift)) | (uint32_t(a_u8Attack & 3u) << c_uAttackShift);
}

// ---- Shared lookups ----

namespace
{
// Remembers the last source pointer and its typed view, so the class test is made again only when
// the source changes. The getters pass members of the hook by reference, and these must start out
// null. The key is the address alone. A source of another kind is remembered as null, so callers
// must test the result.
template <class T>
T* ViewOfKind(IKSerializable* a_pSource, unsigned a_uIdent, IKSerializable const*& a_rpSource, T*& a_rpTyped)
{
    if (a_pSource != a_rpSource)
    {
        a_rpSource = a_pSource;
        a_rpTyped = a_pSource && a_pSource->IsKindOfClass(a_uIdent) ? static_cast<T*>(a_pSource) : nullptr;
    }
    return a_rpTyped;
}
}  // namespace

CKR5EnemyCpnt* CKHkR5Enemy::GetR5Cpnt() const
{
    return ViewOfKind(m_pEnemyCpnt, CKR5EnemyCpnt::c_uIdent, m_CpntView.m_pSource, m_CpntView.m_pTyped);
}

CKGrpR5Enemy* CKHkR5Enemy::GetR5Group() const
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The group is taken from the manager's first level object; if that is of another kind, the
    // result is null.
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[0] : nullptr;
    return ViewOfKind(pObject, CKGrpR5Enemy::c_uIdent, m_GroupView.m_pSource, m_GroupView.m_pTyped);
}

CSGLeaf* CKHkR5Enemy::SceneLeaf() const
{
    return ViewOfKind(GetSceneLeafObject(), CSGLeaf::c_uIdent, m_LeafView.m_pSource, m_LeafView.m_pTyped);
}

CAnimatedNode* CKHkR5Enemy::GetAnimatedNode() const
{
    // Looks at the same object as SceneLeaf but keeps its own cached view, so the two kinds do not
    // displace each other.
    return ViewOfKind(GetSceneLeafObject(), CAnimatedNode::c_uIdent, m_NodeView.m_pSource, m_NodeView.m_pTyped);
}

unsigned CKHkR5Enemy::AnimationCount() const
{
    CKGrpR5Enemy* pGroup = GetR5Group();
    // Without a group the count is 0, so a test such as 27 < AnimationCount() fails and no
    // animation is indexed.
    return pGroup ? pGroup->GetNumberOfAnimation(m_u8EnemyType) : 0u;
}

CKSound* CKHkR5Enemy::GetSound(unsigned a_uSound) const
{
    return m_pSoundDictionary ? SoundOf(GetR5Group(), a_uSound) : nullptr;
}

CKSound* CKHkR5Enemy::SoundOf(CKGrpR5Enemy* a_pGroup, unsigned a_uSound) const
{
    // Valid sound numbers run from 0 to one below the group's count for this enemy type. Others
    // give null, which the play and stop methods ignore.
    if (!m_pSoundDictionary || !a_pGroup || a_uSound >= a_pGroup->GetNumberOfSound(m_u8EnemyType))
    {
        return nullptr;
    }
    return m_pSoundDictionary->GetKSound(a_uSound);
}

bool CKHkR5Enemy::HotSpotPosition(unsigned a_uHotSpot, CVector3& a_rOut) const
{
    CSGHotSpot* pSpot = a_uHotSpot < m_u8HotSpotCount ? m_ppHotSpots[a_uHotSpot] : nullptr;
    return pSpot && pSpot->ComputeHotSpotWorldPosition(a_rOut);
}

// ---- Contacts ----

namespace
{
constexpr uint16_t c_u16VolumeSolid = 1u << 4;
constexpr uint16_t c_u16VolumeOffensive = 1u << 5;
constexpr uint16_t c_u16VolumeDeadly = 1u << 6;
// The same bit as the literal 0x2000 that StickToGround puts on the enemy's own volumes of type 1.
constexpr uint16_t c_u16VolumePushesFully = 1u << 13;
constexpr uint8_t c_u8CategoryFatal = 2;
constexpr uint8_t c_u8CategoryHero = 3;
// The least time a new attacker stays listed; UpdateCollidingBVState counts it down.
constexpr float c_fReHitDelay = 0.15f;

// The unit vector from a_vFrom toward a_vTo on the ground plane; zero when they meet.
CVector3 GroundToward(CVector3 const& a_vFrom, CVector3 const& a_vTo)
{
    return Normalised(CVector3(a_vTo.x - a_vFrom.x, 0.0f, a_vTo.z - a_vFrom.z));
}

// Where a touching owner stands: its node when it is a hook with one, else the contact point.
CVector3 OwnerPlace(IKSerializable* a_pOwner, CVector3 const& a_vContact)
{
    auto* pHook = KReferenceOfKind<IKHook>(a_pOwner, eIdentIKHook);
    CSGLeaf* pLeaf = pHook ? pHook->GetSceneLeaf() : nullptr;
    if (!pLeaf)
    {
        return a_vContact;
    }
    LwV3d const& p = pLeaf->WorldMatrix().pos;
    return CVector3(p.x, p.y, p.z);
}
}  // namespace

// Reads the frame's contacts. They become a pending hit, a push or a kill, and the pending kind
// stays until UpdateCollidingBVState clears it.
void CKHkR5Enemy::UpdateBVCollision()
{
    // Most frames no volume of the enemy touches anything: one look at each
    // contact list then spares the walk by type.
    bool bAnyContact = false;
    for (unsigned i = 0; i < m_u8VolumeCount && !bAnyContact; ++i)
    {
        bAnyContact = m_ppVolumes[i] && m_ppVolumes[i]->m_pCollisionResults;
    }
    if (bAnyContact)
    {
        UpdateBVCollisionByType();
    }
    // The attack volumes are in an array of their own, which the look above does not cover, so
    // this runs whether or not it found a contact.
    UpdateThrownContact();
}

void CKHkR5Enemy::UpdateBVCollisionByType()
{
    // Both tables are needed to find a type's volumes; if either is missing, no type is walked.
    uint8_t const u8Types = m_pu8VolumesPerType && m_pu8FirstVolumePerType ? m_u8VolumeTypeCount : 0;
    for (uint8_t t = 0; t < u8Types && t < 4; ++t)
    {
        unsigned const uFirst = m_pu8FirstVolumePerType[t];
        // The volumes of one type stand in a row: first 2 and count 3 means 2, 3 and 4, cut off at
        // the volume count.
        for (unsigned i = uFirst; i < uFirst + m_pu8VolumesPerType[t] && i < m_u8VolumeCount; ++i)
        {
            IKBoundingVolume* pMine = m_ppVolumes[i];
            for (ICollision* p = pMine ? static_cast<ICollision*>(pMine->m_pCollisionResults) : nullptr; p;
                 p = p->m_pNext)
            {
                IKBoundingVolume* pOther = p->HasContactSet() ? GetCollidingBV(pMine, p) : nullptr;
                if (!pOther)
                {
                    continue;
                }
                CVector3 const* pPoint = p->GetWorldContactPoint();
                // Without a contact point the enemy's position stands in. Body contacts of type 1
                // may already have moved it, as they are handled before types 2 and 3.
                CVector3 const vContact = pPoint ? *pPoint : m_vPosition;
                // Type 3 notes that a hero was touched, type 2 receives blows and type 1 is the
                // solid body; contacts of type 0 are passed over.
                if (t == 3)
                {
                    if (pOther->m_pOwner && pOther->m_pOwner->IsKindOfClass(c_uHeroIdent))
                    {
                        m_u32Flags |= eFlagTouchedHero;
                    }
                }
                else if (t == 2)
                {
                    // The second volume of type 2 counts as secondary, which makes the pending hit
                    // kind 1.
                    OnReceivingContact(pOther, vContact, p, i == uFirst + 1u);
                }
                else if (t == 1)
                {
                    OnBodyContact(pMine, pOther, p);
                }
            }
        }
    }
}

void CKHkR5Enemy::UpdateThrownContact()
{
    // The thrown enemy's own volume against what it was thrown at.
    IKBoundingVolume* pThrown = m_u8AttackCount > 0 && m_ppAttackVolumes ? m_ppAttackVolumes[0] : nullptr;
    for (ICollision* p = pThrown && m_pThrowTarget ? static_cast<ICollision*>(pThrown->m_pCollisionResults) : nullptr;
         p; p = p->m_pNext)
    {
        IKBoundingVolume* pOther = p->HasContactSet() ? GetCollidingBV(pThrown, p) : nullptr;
        if (!pOther || pOther->m_pOwner != m_pThrowTarget)
        {
            continue;
        }
        // The pit is tried before the general target, and it alone sets eFlagPit.
        if (auto* pPit = KReferenceOfKind<CKHkEnemyTargetPit>(m_pThrowTarget, CKHkEnemyTargetPit::c_uIdent))
        {
            m_u32Flags |= eFlagPit;
            pPit->ExtEnemyTouched(this);
        }
        else if (auto* pTarget = KReferenceOfKind<CKHkEnemyTarget>(m_pThrowTarget, CKHkEnemyTarget::c_uIdent))
        {
            pTarget->ExtEnemyTouched(this);
        }
    }
}

// Turns a contact on a receiving volume into a kill or a pending hit. A deadly volume acts at
// once; an offensive one must have a living owner that is not yet listed, and that owner is asked
// for the properties of its blow.
void CKHkR5Enemy::OnReceivingContact(IKBoundingVolume* a_pOther, CVector3 const& a_vContact, ICollision const* a_pPair,
                                     bool a_bSecondary)
{
    uint16_t const u16Props = a_pOther->m_ui16BVProperties;
    IKSerializable* pOwner = a_pOther->m_pOwner;
    // This path bypasses the attacker list and the message to the owner, so it acts on each scan
    // while the contact lasts.
    if (u16Props & c_u16VolumeDeadly)
    {
        m_v3HitDir = GroundToward(OwnerPlace(pOwner, a_vContact), m_vPosition);
        m_v3HitPos = a_vContact;
        if (a_pOther->m_ui8BVType == c_u8CategoryFatal)
        {
            m_u32Flags |= eFlagFatal;
        }
        SetPendingHit(1);
        SetKilled(true);
        return;
    }
    if (!(u16Props & c_u16VolumeOffensive) || !pOwner)
    {
        return;
    }
    // An attacker hits once per contact: listed, it only keeps its entry.
    auto* pLife = KReferenceOfKind<IKLife>(pOwner, eIdentIKLife);
    for (uint8_t i = 0; i < m_u8AttackerCount; ++i)
    {
        if (m_aAttackers[i].m_pLife == pLife)
        {
            // Renewing the mark while the contact lasts keeps the entry alive in
            // UpdateCollidingBVState, so a volume resting on the enemy does not hit it again.
            m_aAttackers[i].m_u8Touching = 1;
            return;
        }
    }
    // Four attackers can be listed at a time. A fifth, or an owner that is not an IKLife, is
    // ignored, since a blow that cannot be listed would repeat each frame.
    if (m_u8AttackerCount >= 4 || !pLife)
    {
        return;
    }
    m_aAttackers[m_u8AttackerCount++] = SAttacker{pLife, 1, c_fReHitDelay};
    m_v3HitPos = a_vContact;
    m_oHitProps.m_pHook = this;
    m_oHitProps.m_pVolume = a_pOther;
    // The owner receives m_oHitProps by address and can fill in its blow. The piercing and
    // in-flight kill fields are read below, so the message must be sent first.
    pOwner->MessageProc(0x1304, &m_oHitProps);
    auto* pEnemy = KReferenceOfKind<IKHkEnemy>(pOwner, IKHkEnemy::c_uIdent);
    auto* pGameEnemy = KReferenceOfKind<CKHkR5Enemy>(pOwner, c_uIdent);
    // 3 is an enemy of this class whose blow pierces shields, 2 another enemy or one that does not
    // pierce, 1 anything else.
    m_u8KilledBy = pGameEnemy && m_oHitProps.m_u8PiercesShields ? 3 : pEnemy ? 2 : 1;
    CVector3 const vAttacker = OwnerPlace(pOwner, a_vContact);
    // An enemy flying at a hero dies from such a blow at once, without a pending hit.
    if (m_u8State == eStateThrownToHero && m_oHitProps.m_u8KillsInFlight)
    {
        m_v3HitDir = GroundToward(vAttacker, m_vPosition);
        SetKilled(true);
        return;
    }
    if (pGameEnemy && (pGameEnemy->m_u32Flags & eFlagThrown))
    {
        // Swept aside by the thrown body: along its right axis, away from it.
        CVector3 vRight(1.0f, 0.0f, 0.0f);
        if (CSGLeaf* pLeaf = pGameEnemy->SceneLeaf())
        {
            LwV3d const& r = pLeaf->WorldMatrix().right;
            vRight = CVector3(r.x, 0.0f, r.z);
        }
        vRight = Normalised(vRight);
        CVector3 const vAway = GroundToward(vAttacker, m_vPosition);
        // The right axis is turned to the side this enemy is on. With right (1, 0, 0), the
        // attacker at the origin and this enemy at (-1, 0, 2), the dot product is negative and the
        // direction becomes (-1, 0, 0).
        if (vRight.x * vAway.x + vRight.z * vAway.z < 0.0f)
        {
            vRight = CVector3(-vRight.x, 0.0f, -vRight.z);
        }
        m_v3HitDir = vRight;
        if (GetR5Cpnt() && GetR5Cpnt()->m_u8ShieldKind != 0 && !(m_u32Flags & eFlagShieldLost) && ExtIsPunchable())
        {
            // A standing shield sends the thrown enemy back, dead.
            CVector3 const* pNormal = a_pPair->GetNormale12();
            pGameEnemy->m_v3HitDir = pNormal ? CVector3(-pNormal->x, -pNormal->y, -pNormal->z) : CVector3();
            pGameEnemy->m_u32Flags |= eFlagPushedFromBehind;
            // The thrown enemy is the one killed here; this one goes on to get its own pending hit
            // below.
            pGameEnemy->SetKilled(true);
        }
    }
    else
    {
        m_v3HitDir = GroundToward(vAttacker, m_vPosition);
    }
    CVector3 const vForward = ForwardAxis();
    float const fDot = m_v3HitDir.x * vForward.x + m_v3HitDir.y * vForward.y + m_v3HitDir.z * vForward.z;
    // A secondary contact gives kind 1 whatever its direction; otherwise the rule is that of
    // ExtHitEnemy, 3 from behind and 2 from the front.
    SetPendingHit(a_bSecondary ? 1 : fDot > 0.0f ? 3 : 2);
}

// Pushes the enemy out of a body it overlaps. fShare says how much of the depth this enemy gives
// way: all of it by default, and half or none against some heroes.
void CKHkR5Enemy::OnBodyContact(IKBoundingVolume* a_pMine, IKBoundingVolume* a_pOther, ICollision const* a_pPair)
{
    uint16_t const u16Props = a_pOther->m_ui16BVProperties;
    float fShare = 1.0f;
    if (a_pOther->m_ui8BVType == c_u8CategoryHero)
    {
        // The enemy's own 0x2000 bit is set by StickToGround when it is off the ground; heroes do
        // not push it then.
        if (!(u16Props & c_u16VolumeSolid) || (a_pMine->m_ui16BVProperties & 0x2000))
        {
            return;
        }
        if (!(u16Props & c_u16VolumePushesFully))
        {
            bool const bStill = m_vMotion.x == 0.0f && m_vMotion.y == 0.0f && m_vMotion.z == 0.0f;
            IKHkHero* pLeader = CKGrpSquad::GetLeader();
            if (pLeader && a_pOther->m_pOwner == pLeader)
            {
                if (bStill)
                {
                    return;  // a standing enemy does not give way to the leader
                }
                // Against the leader a moving enemy gives way by half if the leader moves too, and
                // by the whole depth if the leader stands still.
                fShare = pLeader->ExtGetHSpeed() != 0.0f ? 0.5f : 1.0f;
            }
            else
            {
                // Against another hero a standing enemy gives way by half and a moving one by the
                // whole depth.
                fShare = bStill ? 0.5f : 1.0f;
            }
        }
    }
    else if (!(u16Props & (c_u16VolumeSolid | c_u16VolumePushesFully)))
    {
        return;
    }
    CVector3 const* pNormal = a_pPair->GetNormale12();
    if (!pNormal)
    {
        return;
    }
    // The normal runs from the pair's first volume to its second: away from the other.
    float const fSign = a_pPair->GetBoundingVolume1() == a_pMine ? -1.0f : 1.0f;
    // With a depth of 0.2, a share of 0.5 and the enemy's volume first in the pair, the move is
    // -0.1 along the normal.
    float const fDepth = a_pPair->GetdInterpenetration() * fShare * fSign;
    // A depth that is not a number would spoil the position for good, so the contact is dropped.
    if (!std::isfinite(fDepth))
    {
        return;
    }
    m_vPosition = CVector3(m_vPosition.x + pNormal->x * fDepth, m_vPosition.y + pNormal->y * fDepth,
                           m_vPosition.z + pNormal->z * fDepth);
    // The push can have a vertical part and can move the enemy onto other ground, so the ground is
    // found again at the new place.
    StickToGround();
}

// Ages the attacker list and ends the frame's pending hit. An entry first runs down its delay,
// then loses its touching mark, then is removed if no contact has renewed the mark. With a step of
// 0.1, the delay goes 0.15, 0.05, -0.05; the third call clears the mark and the fourth removes the
// entry. After that the same attacker can hit again.
void CKHkR5Enemy::UpdateCollidingBVState(IKTime* a_pTime)
{
    float const dt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // Runs from the end, so the entries shifted down by a removal have already been handled.
    for (int i = int(m_u8AttackerCount) - 1; i >= 0; --i)
    {
        SAttacker& r = m_aAttackers[i];
        if (r.m_fDelay > 0.0f)
        {
            r.m_fDelay -= dt;
        }
        else if (r.m_u8Touching)
        {
            r.m_u8Touching = 0;
        }
        else
        {
            for (int j = i; j + 1 < int(m_u8AttackerCount); ++j)
            {
                m_aAttackers[j] = m_aAttackers[j + 1];
            }
            m_aAttackers[--m_u8AttackerCount] = SAttacker{};
        }
    }
    // A pending hit must be read after the contact scan and before this call, or it is lost.
    SetPendingHit(0);
}

// ---- The blow of an enemy used as a weapon ----

void CKHkR5Enemy::AnswerWeaponBlow(SR5EnemyHitProperties* a_pOut)
{
    if (!a_pOut)
    {
        return;
    }
    CKGrpR5Enemy* pGroup = GetR5Group();
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // Added to the blow's number below, so in EBlow each burning variant must directly follow its
    // plain one.
    uint8_t const u8Burning = (m_u32Flags & eFlagBurning) ? 1 : 0;
    // Copies the group's whole record over the output, so the single fields are adjusted after
    // this call. Without a group the record stays as the caller passed it.
    auto blow = [&](CKGrpR5Enemy::EBlow a_eBlow) {
        if (pGroup)
        {
            *a_pOut = pGroup->GetWeaponBlow(CKGrpR5Enemy::EBlow(a_eBlow + u8Burning));
        }
    };
    // Being thrown is tested first, so it decides the blow whatever animation plays.
    if (m_u32Flags & eFlagThrown)
    {
        blow(CKGrpR5Enemy::eBlowThrown);
        // The first hits of a thrown enemy pierce shields until the counter reaches the profile's
        // limit: with a limit of 2, two hits do and the third keeps the group's value.
        if (pHost && m_u8ThrownHitBonusCount < pHost->GetProfileThrownHitBonusLimit())
        {
            ++m_u8ThrownHitBonusCount;
            a_pOut->m_u8PiercesShields = 1;
        }
    }
    else if (m_u8CurAnim >= 16 && m_u8CurAnim <= 18)
    {
        blow(CKGrpR5Enemy::eBlowSpin);
        a_pOut->m_u8FromAbove = 1;
        a_pOut->m_u8BreaksShields = 0;
        a_pOut->m_u8PiercesShields = 0;
    }
    else if (m_u8CurAnim == 11 || m_u8CurAnim == 12)
    {
        blow(CKGrpR5Enemy::eBlowSwing);
        // The remainder gives steps of 0.001 from 0 to 0.999, so with the upgrade about 35 blows
        // in 100 pierce.
        if (pHost && pHost->GetProfileUpgrade(7) && float(KRand() % 1000) * 0.001f < 0.35f)
        {
            a_pOut->m_u8PiercesShields = 1;
        }
    }
    else if (m_u8CurAnim == 13)
    {
        blow(CKGrpR5Enemy::eBlowSlam);
    }
    // Comes after the choice of blow so that it overrides it, even the spin, which has just
    // switched piercing off. 255 is the damage that ExtHitEnemy takes as an outright kill.
    if (IKLeaderPowerState::PotionPowerOn())
    {
        a_pOut->m_u8PiercesShields = 1;
        a_pOut->m_u8Damage = 255;
    }
    IKLeaderPowerState::LeaderFightFlags(1u << 3);
    // One of the sounds 15, 16 and 17, unlooped and allowed to overlap, so that blows in quick
    // succession can sound together.
    ExtPlaySoundNum(uint8_t(15 + KRand() % 3), false, true);
}
