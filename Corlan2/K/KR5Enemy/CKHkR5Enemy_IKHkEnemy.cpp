// The enemy hook's spawn and despawn, ground, placement and the interface
// that heroes and mechanisms call.
#include <cmath>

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
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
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
    return float(KRand() & 0xFFFF) / 65535.0f;
}
}  // namespace

float CKHkR5Enemy::Yaw(CVector3 const& a_vDirection)
{
    float const fLength = std::sqrt(a_vDirection.x * a_vDirection.x + a_vDirection.y * a_vDirection.y +
                                    a_vDirection.z * a_vDirection.z);
    float const z = fLength > 0.0f ? a_vDirection.z / fLength : 1.0f;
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
    if (CAnimatedNode* pNode = GetAnimatedNode(); pNode && m_pAnimationDictionary &&
                                                   27 < m_pAnimationDictionary->m_u32Count && 27 < AnimationCount())
    {
        pNode->SetNextAnimation(m_pAnimationDictionary->m_ppAnimations[27], 0.0f);
        m_u8CurAnim = 27;
    }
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
    m_fSoundPitch = fLow + (fHigh - fLow) * Uniform();
    m_fStonedTimer = 0.0f;
    m_fHitTimer = 0.0f;
    m_u8IdleLoopCount = 0;
    m_u8KilledBy = 1;
    m_u8AttackerCount = 0;
    for (uint8_t t = 0; t < 4; ++t)
    {
        AsleepBVByType(t);
    }
    DisableProjectile(0);
}

void CKHkR5Enemy::OnPreDespawn()
{
    IKHkEnemy::OnPreDespawn();
    if (m_u8State != c_u8NoState)
    {
        CallState(m_u8State, nullptr, eStateLeave, c_u8NoState);
    }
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
            m_au8TrailSlot[i] = c_u8NoTrail;
        }
    }
    ExtStopSoundNum(10);
    ExtStopSoundNum(12);
    DesactiveShadow();
    SetBurned(false);
    if (m_u32Flags & eFlagTips)
    {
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

void CKHkR5Enemy::RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char a_u8Kind)
{
    float const fX = (Uniform() - 0.5f) * 0.2f;
    float const fZ = (Uniform() - 0.5f) * 0.2f;
    m_vPosition = CVector3(a_vPosition.x + fX, a_vPosition.y, a_vPosition.z + fZ);
    m_fYaw = Yaw(a_vDirection);
    ApplyTransform();
    m_u32Flags = (m_u32Flags & ~(3u << c_uRespawnShift)) | (uint32_t(a_u8Kind & 3u) << c_uRespawnShift);
    ForceState(nullptr, eStateRespawn);
}

bool CKHkR5Enemy::StickToGround()
{
    // The base reuses bit 6 for its fall and clears it first: the pin set
    // from outside is read before.
    bool const bPinned = (m_u32Flags & eFlagPinned) != 0;
    bool const bOnGround = IKHkEnemy::StickToGround();
    if (bPinned && m_u8State != c_u8NoState && m_u8State > eStateMove)
    {
        m_vPosition.x = m_vPreviousPosition.x;
        m_vPosition.z = m_vPreviousPosition.z;
    }
    CGround* pGround = m_GroundContact.m_pMesh;
    if (!(m_u32Flags & eFlagAirborne) && pGround)
    {
        if (pGround->m_ui16SecondFlags & c_u16GroundDeadly)
        {
            SetKilled(true);
        }
        else if ((pGround->m_ui16SecondFlags & c_u16GroundRepulse) && m_u8State != eStateHit)
        {
            CVector3 vForward(0.0f, 0.0f, 1.0f);
            if (CSGLeaf* pLeaf = GetSceneLeaf())
            {
                LwV3d const& at = pLeaf->LocalMatrix().at;
                vForward = CVector3(at.x, at.y, at.z);
            }
            m_v3HitDir = CVector3(-vForward.x, -vForward.y, -vForward.z);
            m_oHitProps.m_fKnockBack1 = 10.0f;
            m_oHitProps.m_fKnockBack2 = 30.0f;
            m_oHitProps.m_u8Damage = 1;
            SetPendingHit(2);
        }
    }
    if (!bOnGround)
    {
        EnablePropertiesBVByType(1, 0x2000);
        if (m_u8State == eStateMove)
        {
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
    CKR5EnemyCpnt* pCpnt = m_u8CurAnim == 43 ? GetR5Cpnt() : nullptr;
    bool const bJumpAttack = pCpnt && pCpnt->m_u8JumpAttack;
    if (m_u8State == eStateTakenByHero || m_u8State == eStateDead || (m_u32Flags & eFlagAirborne) || bJumpAttack)
    {
        DesactiveShadow();
        return;
    }
    IKHkEnemy::UpdateShadow();
}

void CKHkR5Enemy::ApplyTransform()
{
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->LocalMatrix().pos = LwV3d{m_vPosition.x, m_vPosition.y, m_vPosition.z};
        pLeaf->SetLocalOrientation(CVector3(0.0f, 1.0f, 0.0f), m_fYaw * 180.0f / float(M_PI));
    }
}

void CKHkR5Enemy::AttachToRootNode()
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (!pLeaf || !(g_pYellowPages && g_pYellowPages->GetCommunSectorRootNode()))
    {
        return;  // an orphan node would leave the scene
    }
    KAttachToRootNode(pLeaf);
    LwV3d const vWorld = pLeaf->LocalMatrix().pos;
    m_vPosition = m_vPreviousPosition = CVector3(vWorld.x, vWorld.y, vWorld.z);
}

void CKHkR5Enemy::SnapShield(CSGLeaf* a_pShield, float a_fScale)
{
    CSGHotSpot* pSpot = m_u8HotSpotCount > 4 ? m_ppHotSpots[4] : nullptr;
    CMatrix34 m;
    if (!pSpot || !pSpot->ComputeHotSpotWorldMatrix(&m))
    {
        return;
    }
    a_pShield->SetLocalMatrix(&m);
    if (a_fScale != 1.0f)
    {
        a_pShield->LocalScale(a_fScale, a_fScale, a_fScale);
    }
}

// ---- Queries ----

bool CKHkR5Enemy::ExtIsPunchable() const
{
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
    return pCpnt && (pCpnt->m_u8ShieldKind == 2 || pCpnt->m_u8ShieldKind == 4) && !(m_u32Flags & eFlagShieldLost);
}

bool CKHkR5Enemy::ExtIsVulnerable() const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (!pCpnt)
    {
        return true;
    }
    if (m_u8State == eStateAttack)
    {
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
    return pState && pState->m_u8MemberMode == 2;
}

void CKHkR5Enemy::ExtComputeStomacPosition(CVector3& a_rOut)
{
    HotSpotPosition(1, a_rOut);
}

bool CKHkR5Enemy::ExtHasFullHitCount() const
{
    CKR5EnemyCpnt const* pCpnt = GetR5Cpnt();
    return pCpnt && m_u8HitPoints == pCpnt->m_u8HitPoints;
}

void CKHkR5Enemy::ExtComputeTipsBonusFxPos(CVector3& a_rOut)
{
    if (HotSpotPosition(0, a_rOut))
    {
        a_rOut.y += 1.2f;
    }
}

// ---- Actions ----

void CKHkR5Enemy::ExtSetEnemyStoned(bool a_bOn)
{
    m_u32Flags = a_bOn ? m_u32Flags | eFlagHeldStoned : m_u32Flags & ~uint32_t(eFlagHeldStoned);
}

void CKHkR5Enemy::ExtTakenEnemy()
{
    m_u32Flags |= eFlagTaken;
}

void CKHkR5Enemy::ExtTakenEnemy(CSGBranch* a_pBranch)
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (pLeaf && a_pBranch)
    {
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
    CSGLeaf* pLeaf = GetSceneLeaf();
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

void CKHkR5Enemy::TellBeaten()
{
    if (m_u32Flags & eFlagKilled)
    {
        return;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        CSGLeaf* pLeaf = GetSceneLeaf();
        pHost->Achievement_BeatOneSoldier(pLeaf ? pLeaf->m_szModelName : "");
    }
}

void CKHkR5Enemy::ExtHitEnemy(SR5EnemyHitProperties a_Hit, CVector3 a_vDirection)
{
    m_oHitProps = a_Hit;
    m_v3HitDir = a_vDirection;
    CVector3 vForward(0.0f, 0.0f, 1.0f);
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        LwV3d const& at = pLeaf->LocalMatrix().at;
        vForward = CVector3(at.x, at.y, at.z);
    }
    float const fDot = a_vDirection.x * vForward.x + a_vDirection.y * vForward.y + a_vDirection.z * vForward.z;
    SetPendingHit(fDot > 0.0f ? 3 : 2);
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
    m_pThrowTarget = a_pTarget;
    bool const bHero = a_pTarget && a_pTarget->IsKindOfClass(c_uHeroIdent);
    m_u32Flags = bHero ? m_u32Flags | eFlagThrownAtHero : m_u32Flags & ~uint32_t(eFlagThrownAtHero);
}

namespace
{
CVector3 Normalised(CVector3 const& a_v)
{
    float const f = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
    return f > 0.0f ? CVector3(a_v.x / f, a_v.y / f, a_v.z / f) : CVector3();
}
}  // namespace

void CKHkR5Enemy::ExtThrownEnemy(CVector3 a_vDirection)
{
    m_u32Flags = (m_u32Flags | eFlagThrown) & ~uint32_t(eFlagThrownAtHero);
    m_pThrowTarget = nullptr;
    m_v3HitDir = Normalised(a_vDirection);
}

void CKHkR5Enemy::ExtThrownAndKilledEnemy(CVector3 a_vDirection)
{
    m_u32Flags |= eFlagThrown;
    TellBeaten();
    SetKilled(true);
    m_u32Flags &= ~uint32_t(eLifeDespawnedKilled);
    m_pThrowTarget = nullptr;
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
    m_u32Flags = (m_u32Flags & ~(7u << c_uPendingShift)) | (uint32_t(a_u8Kind & 7u) << c_uPendingShift);
}

void CKHkR5Enemy::SetCurrentAttack(uint8_t a_u8Attack)
{
    m_u32Flags = (m_u32Flags & ~(3u << c_uAttackShift)) | (uint32_t(a_u8Attack & 3u) << c_uAttackShift);
}

// ---- Shared lookups ----

namespace
{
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
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[0] : nullptr;
    return ViewOfKind(pObject, CKGrpR5Enemy::c_uIdent, m_GroupView.m_pSource, m_GroupView.m_pTyped);
}

CAnimatedNode* CKHkR5Enemy::GetAnimatedNode() const
{
    return ViewOfKind(GetSceneLeafObject(), CAnimatedNode::c_uIdent, m_NodeView.m_pSource, m_NodeView.m_pTyped);
}

unsigned CKHkR5Enemy::AnimationCount() const
{
    CKGrpR5Enemy* pGroup = GetR5Group();
    return pGroup ? pGroup->GetNumberOfAnimation(m_u8EnemyType) : 0u;
}

CKSound* CKHkR5Enemy::GetSound(unsigned a_uSound) const
{
    return m_pSoundDictionary ? SoundOf(GetR5Group(), a_uSound) : nullptr;
}

CKSound* CKHkR5Enemy::SoundOf(CKGrpR5Enemy* a_pGroup, unsigned a_uSound) const
{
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
