// The boss's frame beside its states: the choice between its two fight
// cameras, the contacts of its weak point and body (a hero's wound, a trap's
// fall), the link with a hero who rides it, the iris of its weak point, the
// lever on its back, its footsteps, shadow and glow, and its breathing. The
// states only set the requests and phases these steps serve.
#include <cmath>
#include <cstdint>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "SceneLib/src/plcore/LwMatrix.h"

// Named apart: the sources of this library build as one unit.
namespace r5bossfight
{
constexpr float c_fDegreesToRadians = 0.01745329f;
constexpr uint8_t c_u8HeroAttack = 3;  // volume kinds
constexpr uint8_t c_u8TrapVolume = 1;
constexpr uint16_t c_u16Striking = 0x20;    // volume properties
constexpr uint16_t c_u16FootUp = 0x200;
constexpr unsigned c_uWeakPoint = 1;  // special volume
constexpr unsigned c_uShadowSpot = 6;  // hot spots
constexpr unsigned c_uRiderSeat = 15;
constexpr unsigned c_uBodySparks = 0;  // particle effects
constexpr unsigned c_uWeakPointSparks = 1;
constexpr unsigned c_uWoundSparks = 6;
constexpr float c_fBehind = 4.0f;       // where a rider lands
constexpr float c_fDropRaise = 2.0f;
constexpr float c_fDropDuration = 0.5f;
constexpr float c_fTrapMaxSpeed = 30.0f;  // the slide onto a trap's cell
constexpr float c_fTrapSpeed = 10.0f;
constexpr float c_fTrapAcceleration = 10.0f;
constexpr float c_fBreathPerLife = 0.2f;

CVector3 Position(CSGLeaf const* a_pLeaf)
{
    LwMatrix const& m = a_pLeaf->WorldMatrix();
    return CVector3(m.pos.x, m.pos.y, m.pos.z);
}

// The effect goes to the point and starts.
void Spark(CParticlesNodeFx* a_pEffect, CVector3 const* a_pPoint)
{
    if (!a_pEffect)
    {
        return;
    }
    if (a_pPoint)
    {
        CMatrix34 m(a_pEffect->LocalMatrix());
        m.pos = *a_pPoint;
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        a_pEffect->SetLocalMatrix(&m);
    }
    a_pEffect->ActivateEmitter(true);
}

IKGrpHero* HeroGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
    return pCommon ? pCommon->GetHeroGroup() : nullptr;
}

void Show(CSGLeaf* a_pLeaf, bool a_bShown)
{
    if (a_pLeaf)
    {
        a_pLeaf->m_ui32Flags = a_bShown ? (a_pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden))
                                        : (a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden);
    }
}

// The other volume of each of a_pVolume's collisions that has a contact set.
template <class TVisit>
void ForEachContact(IKBoundingVolume* a_pVolume, TVisit&& a_Visit)
{
    if (!a_pVolume)
    {
        return;
    }
    for (ICollision* p = static_cast<ICollision*>(a_pVolume->m_pCollisionResults); p; p = p->m_pNext)
    {
        if (!p->HasContactSet())
        {
            continue;
        }
        IKBoundingVolume* pFirst = p->GetBoundingVolume1();
        IKBoundingVolume* pOther = pFirst == a_pVolume ? p->GetBoundingVolume2() : pFirst;
        if (pOther && !a_Visit(*pOther, p->GetWorldContactPoint()))
        {
            return;
        }
    }
}
}  // namespace r5bossfight

// ---- Cameras ----

void CKHkR5Boss::UpdateCamera(IKTime*)
{
    if (!(m_u32BossFlags & eFlagCameraSystem))
    {
        return;
    }
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (pService && (pService->m_u32Flags & CKSrvCamera::eFlagSwitchTransition))
    {
        return;
    }
    if (KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x != 0.0f)
    {
        // The player turns the camera: the close one, at once.
        if (m_u32SelectedCamera == 1)
        {
            SetBossCameraActive(1, false);
            SetBossCameraActive(0, true);
            m_u32SelectedCamera = 0;
        }
        return;
    }
    CVector3 vLeader, vRight, vAt, vBoss;
    GetLeaderPosition(vLeader);
    GetBossFrame(vRight, vAt, vBoss);
    CVector3 const vToBoss = KVec::Sub(vBoss, vLeader);
    float const fD = KVec::Length(vToBoss);
    if (m_u32SelectedCamera == 1)
    {
        if (fD < m_afCameraDistances[1])
        {
            SetBossCameraActive(1, false);
            SetBossCameraActive(0, true);
            m_u32SelectedCamera = 0;
        }
        return;
    }
    if (!(fD > m_afCameraDistances[0]))
    {
        return;
    }
    SetBossCameraActive(0, false);
    IKCamera const* pCurrent = pService ? pService->m_pActiveCamera : nullptr;
    bool bInView = !pCurrent;
    if (pCurrent)
    {
        float const fCos = KVec::Dot(pService->m_vCurrentAt, KVec::Normalized(vToBoss));
        bInView = fCos > std::cos(pCurrent->m_fFieldOfView * 0.5f * r5bossfight::c_fDegreesToRadians);
    }
    // Out of view the level's own camera shows until the boss comes into it.
    if (bInView)
    {
        SetBossCameraActive(1, true);
        m_u32SelectedCamera = 1;
    }
}

// ---- Collisions ----

void CKHkR5Boss::TellGameManager(EGameManagerNews a_eNews)
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* pR5 = KReferenceOfKind<CKR5GameManager>(pManager, CKR5GameManager::c_uIdent);
    if (!pR5)
    {
        return;
    }
    switch (a_eNews)
    {
    case eNewsHurt: pR5->ExtBossHurt(); break;
    case eNewsIrisOpen: pR5->ExtBossOpenIris(); break;
    case eNewsIrisClosed: pR5->ExtBossCloseIris(); break;
    }
}

void CKHkR5Boss::UpdateBVCollision(IKTime* a_pTime)
{
    using namespace r5bossfight;
    // Most frames no volume of the boss touches anything: one look at each
    // contact list then spares the walks (the heads or'ed together, with no
    // branch per volume).
    IKBoundingVolume const* const pWeakPoint = m_apSpecialVolumes[c_uWeakPoint];
    uintptr_t uAnyContact = pWeakPoint ? reinterpret_cast<uintptr_t>(pWeakPoint->m_pCollisionResults) : 0u;
    for (IKBoundingVolume const* pBody : m_apBodyVolumes)
    {
        uAnyContact |= pBody ? reinterpret_cast<uintptr_t>(pBody->m_pCollisionResults) : 0u;
    }
    if (uAnyContact == 0)
    {
        return;
    }
    // The weak point: only a rampaging boss can be wounded, once a frame (the
    // wound leaves HeroLinked), and never by its own rider.
    ForEachContact(m_apSpecialVolumes[c_uWeakPoint], [&](IKBoundingVolume& a_rOther, CVector3 const* a_pPoint) {
        if (m_u8State != eHeroLinked)
        {
            return false;
        }
        bool const bWound = a_rOther.m_pOwner != m_pRider && a_rOther.m_ui8BVType == c_u8HeroAttack &&
                            (a_rOther.m_ui16BVProperties & c_u16Striking);
        if (bWound)
        {
            Spark(m_apParticles[c_uWeakPointSparks], a_pPoint);
            Spark(m_apParticles[c_uWoundSparks], nullptr);
            m_fLastWound = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
            m_u8LifePoints = m_u8LifePoints > 0 ? uint8_t(m_u8LifePoints - 1) : 0;  // no wrap past the last
            TellGameManager(eNewsHurt);
            SwitchState(eHitByHero);
        }
        return true;
    });
    // A boss on its way to death stays there: a trap would raise it again.
    bool const bDying = m_u8State == eDeath || (m_u8State == eHitByHero && m_u8LifePoints == 0);
    for (IKBoundingVolume* pBody : m_apBodyVolumes)
    {
        ForEachContact(pBody, [&](IKBoundingVolume& a_rOther, CVector3 const* a_pPoint) {
            if (!(a_rOther.m_ui16BVProperties & c_u16Striking))
            {
                return true;
            }
            if (a_rOther.m_ui8BVType == c_u8HeroAttack)
            {
                Spark(m_apParticles[c_uBodySparks], a_pPoint);
                return true;
            }
            if (a_rOther.m_ui8BVType != c_u8TrapVolume || m_u8State == eHurt || m_u8State == eOnGroundHurt || bDying ||
                !m_pGrid)
            {
                return true;
            }
            auto* pTrap = KCastOfClass<IR5BossTrap>(a_rOther.m_pOwner);
            if (!pTrap)
            {
                return true;
            }
            CPFCellIndex cell;
            if (!m_pGrid->FindIndexFromVector(pTrap->GetBossTrapPosition(), cell))
            {
                return true;  // a trap off the arena does not count
            }
            m_u32BossFlags |= eFlagTrapped;
            pTrap->Impact();
            CVector3 vRight, vAt, vBoss;
            GetBossFrame(vRight, vAt, vBoss);
            m_MovingPosition.m_vTarget = m_pGrid->GetCenterCell(cell);
            m_MovingPosition.m_vCurrent = vBoss;
            m_MovingPosition.m_fMaxSpeed = c_fTrapMaxSpeed;
            m_MovingPosition.m_fSpeed = c_fTrapSpeed;
            m_MovingPosition.m_fAcceleration = c_fTrapAcceleration;
            SwitchState(eHurt);
            return true;
        });
    }
}

// ---- The rider ----

void CKHkR5Boss::UpdateHerosState(IKTime* a_pTime)
{
    // No rider and none asked for, most frames of the fight, costs no more than this test.
    if (GetRiderPhase() != 0 || GetRiderRequest() != 0)
    {
        UpdateRiderLink(a_pTime);
    }
}

void CKHkR5Boss::UpdateRiderLink(IKTime* a_pTime)
{
    using namespace r5bossfight;
    uint32_t const a = GetRiderPhase();
    IKHkHero* const pRider = m_pRider;
    // The rider's node by its class ident, every riding frame: the hook's
    // typed scene leaf is a dynamic cast, the dearest step of such a frame.
    CAnimatedNode* pRiderNode = r5boss::AnimatedOf(pRider ? pRider->GetSceneLeafObject() : nullptr);
    float const fDt = r5boss::FrameDelta(a_pTime);
    if (a != 0)
    {
        if (a == 1 && KIsNodeAnimationEnding(pRiderNode, fDt))
        {
            SetRiderPhase(2);
            SetRiderRequest(2);
        }
        if (pRiderNode)
        {
            pRiderNode->m_fTime += fDt;  // the boss drives the rider's clip
        }
    }
    uint32_t const b = GetRiderRequest();
    if (a == b)
    {
        return;
    }
    CAnimationDictionary const* pRiderAnims = m_apRiderAnims[pRider && pRider->ExtGetIndex() != 0 ? 1 : 0];
    switch (b)
    {
    case 0:
        SetRiderPhase(0);
        if (pRider)
        {
            pRider->ExtReleaseControl();
        }
        if (IKGrpHero* pGroup = HeroGroup())
        {
            pGroup->ExtSetManualSwitchDisabled(false);
        }
        m_pRider = nullptr;
        break;
    case 1:
        if (!pRider || !pRider->ExtJumpToStaticPos())
        {
            break;  // still jumping on
        }
        SetRiderPhase(1);
        pRider->ExtSetAnimControl(true);
        pRider->ExtSetDynamicControl(true);
        if (CSGLeaf* pNode = pRider->ExtGetMovable(); pNode && m_apHotSpots[c_uRiderSeat])
        {
            if (pNode->m_pParent)
            {
                pNode->m_pParent->DetachChild(pNode);
            }
            m_apHotSpots[c_uRiderSeat]->AttachToHotSpot(pNode);
        }
        r5boss::PlayOn(pRiderNode, pRiderAnims, 0);
        PlayBossSoundOnce(eSoundRiderMounted);
        r5boss::SetField(m_u32Request, r5boss::c_uLeverShift, 1);
        break;
    case 2:
        if (pRider)
        {
            if (IKGrpHero* pGroup = HeroGroup())
            {
                uint8_t const u8Next = pGroup->ExtFindNextLeader(pRider->ExtGetIndex());
                if (IKHkHero* pNext = pGroup->ExtGetHero(u8Next))
                {
                    pNext->MessageProc(0x0C33, LeaderMessageData(pRider->ExtGetIndex()));
                }
                pGroup->ExtSetManualSwitchDisabled(true);
            }
        }
        r5boss::PlayOn(pRiderNode, pRiderAnims, 1);
        m_aTriggers[eStarterRiderHoldsOn].Activate();
        break;
    case 3:
    {
        SetRiderPhase(3);
        if (!pRider)
        {
            SetRiderRequest(0);
            break;
        }
        // Four units behind the boss, where the heroes' floor has room for it.
        CVector3 vRight, vAt, vBoss;
        GetBossFrame(vRight, vAt, vBoss);
        CVector3 vTarget = vBoss;
        switch (m_u32OrientationIndex & 3)
        {
        case 0: vTarget.x -= c_fBehind; break;
        case 1: vTarget.z += c_fBehind; break;
        case 2: vTarget.x += c_fBehind; break;
        default: vTarget.z -= c_fBehind; break;
        }
        CVector3 vSeat = vBoss;
        if (m_apHotSpots[c_uRiderSeat])
        {
            m_apHotSpots[c_uRiderSeat]->ComputeHotSpotWorldPosition(vSeat);
        }
        CVector3 vDrop = vTarget;  // on no graph node the rider lands where it aimed
        CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
        CPFPoint point;
        point.m_vPosition = vTarget;
        CKPFGraphNode* pNode = pService && pService->UpdateGraphNodeIndex(point) ? pService->GetNode(point.m_i16NodeIndex)
                                                                                 : nullptr;
        if (pNode)
        {
            CPFCharacter const& character = pRider->ExtGetPFCharacter();
            pNode->m_Area.m_Grid.SetForCharacter(character.m_u32Word);
            if (!pNode->m_Area.FindNearestVectorInCellFromObstacleBis(vTarget, vDrop, character.m_fSize))
            {
                vDrop = vTarget;
            }
        }
        pRider->ExtSetDynamicControl(false);
        pRider->ExtSetAnimControl(false);
        if (CSGLeaf* pLeaf = pRider->ExtGetMovable(); pLeaf && pLeaf->m_pParent)
        {
            KAttachToRootNode(pLeaf);
        }
        CVector3 const vMiddle(vDrop.x, vSeat.y + c_fDropRaise, vDrop.z);
        pRider->ExtInitializeJumpToStaticPos(vSeat, vMiddle, vMiddle, vDrop, c_fDropDuration);
        SetRiderRequest(4);
        break;
    }
    case 4:
        if (!pRider || pRider->ExtJumpToStaticPos())
        {
            SetRiderRequest(0);  // the next frame lets the rider go
        }
        break;
    default: break;
    }
}

// ---- Weak point and lever ----

void CKHkR5Boss::UpdateHitPoint(IKTime* a_pTime)
{
    uint32_t const a = r5boss::Field(m_u32Request, r5boss::c_uIrisShift);
    CAnimatedNode* const pNode = m_pWeakPointNode;
    if ((a != 1 && a != 3) || !pNode)
    {
        return;  // nothing asked of the iris: most frames
    }
    float const fDt = r5boss::FrameDelta(a_pTime);
    uint32_t const b = r5boss::Field(m_u32Phase, r5boss::c_uIrisShift);
    if (a == 1)
    {
        WakeSpecialVolume(r5bossfight::c_uWeakPoint, true);
        switch (b)
        {
        case 0:
            r5boss::PlayOn(pNode, m_pWeakPointAnims, 1);
            TellGameManager(eNewsIrisOpen);
            r5boss::SetField(m_u32Phase, r5boss::c_uIrisShift, 1);
            if (CKSound* pSound = GetBossSound(eSoundWeakPointOpen))
            {
                pSound->SetLoop(true);
                pSound->Play(0.0f);
            }
            break;
        case 1:
            if (KIsNodeAnimationEnding(pNode, fDt))
            {
                r5boss::SetField(m_u32Phase, r5boss::c_uIrisShift, 2);
                r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 2);
            }
            else
            {
                pNode->m_fTime += fDt;
            }
            break;
        case 2: r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 2); break;
        default:
            // Asked open again while it shuts: it opens from where it is, or
            // the request would wait for ever with the iris half shut.
            TellGameManager(eNewsIrisOpen);
            r5boss::SetField(m_u32Phase, r5boss::c_uIrisShift, 1);
            break;
        }
    }
    else if (a == 3)
    {
        WakeSpecialVolume(r5bossfight::c_uWeakPoint, false);
        switch (b)
        {
        case 0: r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 0); break;
        case 1:
        case 2:
            TellGameManager(eNewsIrisClosed);
            r5boss::SetField(m_u32Phase, r5boss::c_uIrisShift, 3);
            break;
        default:
            if (r5boss::IsRewound(*pNode, fDt))
            {
                r5boss::SetField(m_u32Phase, r5boss::c_uIrisShift, 0);
                r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 0);
                if (CKSound* pSound = GetBossSound(eSoundWeakPointOpen))
                {
                    pSound->Stop();
                }
            }
            else
            {
                pNode->m_fTime -= fDt;
            }
            break;
        }
    }
}

void CKHkR5Boss::UpdateLever(IKTime* a_pTime)
{
    uint32_t const a = r5boss::Field(m_u32Request, r5boss::c_uLeverShift);
    CAnimatedNode* const pNode = m_pLeverNode;
    if ((a != 1 && a != 3) || !pNode)
    {
        return;  // nothing asked of the lever: most frames
    }
    float const fDt = r5boss::FrameDelta(a_pTime);
    uint32_t const b = r5boss::Field(m_u32Phase, r5boss::c_uLeverShift);
    if (a == 1 && b == 0)
    {
        r5boss::PlayOn(pNode, m_pLeverAnims, 1);
        r5boss::SetField(m_u32Phase, r5boss::c_uLeverShift, 1);
    }
    else if (a == 1 && b == 1)
    {
        if (KIsNodeAnimationEnding(pNode, fDt))
        {
            r5boss::SetField(m_u32Phase, r5boss::c_uLeverShift, 2);
            r5boss::SetField(m_u32Request, r5boss::c_uLeverShift, 2);
            r5boss::PlayOn(pNode, m_pLeverAnims, 2);
        }
        else
        {
            pNode->m_fTime += fDt;
        }
    }
    else if (a == 1 && b == 3)
    {
        // Pulled again while it goes back: forward from where it is.
        r5boss::SetField(m_u32Phase, r5boss::c_uLeverShift, 1);
    }
    else if (a == 3 && (b == 1 || b == 2))
    {
        // Let go before or once fully pulled: back from where it is, never stuck half-way.
        r5boss::SetField(m_u32Phase, r5boss::c_uLeverShift, 3);
    }
    else if (a == 3 && b == 3)
    {
        if (r5boss::IsRewound(*pNode, fDt))
        {
            r5boss::SetField(m_u32Phase, r5boss::c_uLeverShift, 0);
            r5boss::SetField(m_u32Request, r5boss::c_uLeverShift, 0);
            r5boss::PlayOn(pNode, m_pLeverAnims, 0);
        }
        else
        {
            pNode->m_fTime -= fDt;
        }
    }
}

// ---- Feet, shadow, glow, breathing ----

void CKHkR5Boss::UpdateGroundContact()
{
    for (uint8_t u8Foot = 0; u8Foot < 2; ++u8Foot)
    {
        uint32_t const u32Bit = u8Foot == 0 ? eFlagFoot0Down : eFlagFoot1Down;
        CVector3 vFoot;
        if (!m_apHotSpots[u8Foot] || !m_apHotSpots[u8Foot]->ComputeHotSpotWorldPosition(vFoot))
        {
            continue;
        }
        CKSrvCollision::GetGroundContact(m_GroundContactIn, &m_GroundContactOut, &vFoot, 1);
        if (m_GroundContactOut.m_i32State != CGroundContactDatasInOut::eStateAbove)
        {
            continue;  // no contact under this foot
        }
        float const fHeight = m_GroundContactOut.m_fDistance;
        IKBoundingVolume* pVolume = m_apBodyVolumes[u8Foot];
        if (!(m_u32BossFlags & u32Bit) && fHeight <= m_fFootDownDistance)
        {
            LaunchBossWalkFX(u8Foot);
            m_u32BossFlags |= u32Bit;
            if (pVolume)
            {
                pVolume->m_ui16BVProperties &= uint16_t(~r5bossfight::c_u16FootUp);
            }
        }
        else if ((m_u32BossFlags & u32Bit) && fHeight > m_fFootUpDistance)
        {
            m_u32BossFlags &= ~u32Bit;
            if (pVolume)
            {
                pVolume->m_ui16BVProperties |= r5bossfight::c_u16FootUp;
            }
        }
    }
}

void CKHkR5Boss::UpdateShadow()
{
    CSGHotSpot const* pSpot = m_apHotSpots[r5bossfight::c_uShadowSpot];
    CVector3 vSpot;
    if (!m_ShadowGround.m_u8InUse || !pSpot || !pSpot->ComputeHotSpotWorldPosition(vSpot))
    {
        return;
    }
    CVector3 vProbe = vSpot;
    CKSrvCollision::GetGroundContact(m_GroundContactIn, &m_GroundContactOut, &vProbe, 1);
    bool const bGround = m_GroundContactOut.m_i32State != CGroundContactDatasInOut::eStateNoGround;
    if (bGround && m_GroundContactOut.m_pMesh)
    {
        // A moving ground's contact is in its own frame.
        m_GroundContactOut.ComputeWorldProjectionOnGround(m_ShadowGround.m_vPoint);
        m_GroundContactOut.ComputeWorldNormalOfGroundFace(m_ShadowGround.m_vNormal);
    }
    else if (bGround)
    {
        m_ShadowGround.m_vPoint = m_GroundContactOut.m_v3Projection;
        m_ShadowGround.m_vNormal = g_unitYVector;
    }
    else
    {
        m_ShadowGround.m_vPoint = vSpot;
        m_ShadowGround.m_vNormal = g_unitYVector;
    }
}

void CKHkR5Boss::UpdateGlow()
{
    bool const bAlive = m_u8State != eDeath;
    r5bossfight::Show(m_apGlowNodes[0], bAlive);
    r5bossfight::Show(m_apGlowNodes[1], bAlive && r5boss::Field(m_u32Phase, r5boss::c_uIrisShift) != 0);
}

void CKHkR5Boss::UpdateGeneralSounds(IKTime*)
{
    CKSound* pBreath = GetBossSound(eSoundBreathing);
    if (!pBreath)
    {
        return;
    }
    // A looped breath needs no look at the players while the boss walks.
    if (m_u8State <= eEndMoveFoward)
    {
        if (!(pBreath->GetFlags() & CKSound::eFlagLoop) && !pBreath->HasPlayingInstance())
        {
            // Harder as the fight wears it down.
            pBreath->SetPitch(1.0f + r5bossfight::c_fBreathPerLife * float(int(m_u8InitialLifePoints) - m_u8LifePoints));
            pBreath->Play(0.0f);
        }
    }
    else if (pBreath->HasPlayingInstance())
    {
        pBreath->Stop();
    }
}
