// The machines' outlet onto the live services: each call finds what it needs
// through the yellow pages and the common game manager and does nothing when
// that is missing.
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"

#include <algorithm>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
// Passes the machines' requests on to the heroes, sounds, collision, path finding, effects,
// shadows and cameras. The service or manager behind a request is looked up again in each call and
// not kept, so a caller needs no set-up order, but a request made while the service is absent is
// dropped and not queued. Methods with a result then give a neutral answer such as null, false or
// 0. Hero queries go through the hero group, which hangs on the common game manager.
constexpr unsigned short c_usCameraSectorOn = 0x700;
constexpr unsigned short c_usCameraSectorOff = 0x701;
constexpr uint8_t c_u8VibrationKey = 0;

IKCommonGameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The kind is checked before the cast because the yellow pages hold the general manager type;
    // a manager of another kind counts as none.
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)
               : nullptr;
}

IKGrpHero* HeroGroup()
{
    IKCommonGameManager const* pManager = GameManager();
    return pManager ? pManager->GetHeroGroup() : nullptr;
}

constexpr float c_fCameraTargetTime = 1.0f;
}  // namespace

// The one shared outlet, built on the first call and kept until the program ends. Callers must not
// delete it.
CKMecaOutlet* CKMecaOutlet::Services()
{
    static CKMecaOutlet s_Outlet;
    return &s_Outlet;
}

IKHkHero* CKMecaOutlet::Hero(uint32_t a_u32Index)
{
    IKGrpHero const* pGroup = HeroGroup();
    // The range is tested on the full 32 bits, before the index is narrowed. Otherwise 256 would
    // be cut to 0 and return the hero at index 0.
    return pGroup && a_u32Index < c_u8NoHero ? pGroup->ExtGetHero(uint8_t(a_u32Index)) : nullptr;
}

IKHkHero* CKMecaOutlet::PlayerHero()
{
    IKGrpHero const* pGroup = HeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    // The count is tested as well as the list, so entry 0 is not read when there are no leaders.
    // With two players this is still the first leader only.
    return ppLeaders && pGroup->ExtGetNumberOfLeaders() ? ppLeaders[0] : nullptr;
}

// The group does the search; the flag only picks which hero query a candidate has to pass, hitting
// the catapult or using it. Without a group the answer is c_u8NoHero, which callers must test
// before using it as an index.
uint8_t CKMecaOutlet::FindNextHero(uint32_t a_u32Start, bool a_bHitter)
{
    IKGrpHero* pGroup = HeroGroup();
    if (!pGroup)
    {
        return c_u8NoHero;
    }
    return pGroup->ExtFindNextLeader(int32_t(a_u32Start),
                                     a_bHitter ? &IKHkHero::ExtCanHitCatapult : &IKHkHero::ExtCanUseCatapult);
}

void CKMecaOutlet::SetManualSwitchDisabled(bool a_bDisabled)
{
    if (IKGrpHero* pGroup = HeroGroup())
    {
        pGroup->ExtSetManualSwitchDisabled(a_bDisabled);
    }
}

void CKMecaOutlet::OfferUsable(IKSerializable* a_pObject)
{
    if (IKCommonGameManager* pManager = GameManager())
    {
        pManager->ExtAddUsableObject(a_pObject, EHeroTakeControlPriority(1), 0);
    }
}

unsigned CKMecaOutlet::SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData)
{
    // A missing hero answers 1, so a caller that reads 0 as "accepted" does not mistake him for
    // one who took the message.
    return a_pHero ? a_pHero->MessageProc(a_usMessage, a_pData) : 1;
}

CVector3 CKMecaOutlet::StickDirection(IKHkHero* a_pHero)
{
    if (!a_pHero)
    {
        return CVector3();
    }
    SHeroExtJoyProperties joy{};
    a_pHero->ExtComputeJoyProperties(&joy);
    return joy.m_vDirection;
}

// Copies at most a_uMax contacts into the caller's array and returns how many were written;
// entries past that count are left untouched. Further pairs are dropped without notice, so a
// result equal to a_uMax may mean there were more.
unsigned CKMecaOutlet::Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax)
{
    unsigned uCount = 0;
    if (!a_pVolume)
    {
        return 0;
    }
    // The pairs the collision service hung on the volume this frame.
    for (ICollision* p = static_cast<ICollision*>(a_pVolume->m_pCollisionResults); p && uCount < a_uMax; p = p->m_pNext)
    {
        IKBoundingVolume* pFirst = p->GetBoundingVolume1();
        // The volume can be on either side of a pair, so the other side is whichever one it is
        // not.
        IKBoundingVolume* pOther = pFirst == a_pVolume ? p->GetBoundingVolume2() : pFirst;
        if (!pOther)
        {
            // Skipped before a slot is taken, so the output has no holes: three pairs, one of them
            // without a partner, give a count of 2.
            continue;
        }
        SMecaContact& rContact = a_pOut[uCount++];
        rContact.m_pOwner = pOther->m_pOwner;
        rContact.m_pVolume = pOther;
        CVector3 const* pPoint = p->GetWorldContactPoint();
        // A pair without a contact point is still reported, with a default vector; the caller
        // cannot tell the two cases apart.
        rContact.m_vPoint = pPoint ? *pPoint : CVector3();
    }
    return uCount;
}

// Switches the volume's couple collisions only; WakeVolumeForAll is the counterpart for all
// collisions. A volume woken through one of them should be put to sleep through the same one.
void CKMecaOutlet::WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision || !a_pVolume)
    {
        return;
    }
    if (a_bAwake)
    {
        pCollision->AwakeForCoupleCollisions(a_pVolume);
    }
    else
    {
        pCollision->AsleepForCoupleCollisions(a_pVolume);
    }
}

// Sets the loop flag only. Pitch, volume and distances stay as the sound already has them, so use
// PlayPitched where the pitch matters.
void CKMecaOutlet::PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop)
{
    if (CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr)
    {
        pSound->SetLoop(a_bLoop);
        pSound->Play(0.0f);
    }
}

// Sets pitch and position before playing, and leaves the loop flag as it was.
void CKMecaOutlet::PlaySoundAt(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CVector3 const& a_vPosition,
                               float a_fPitch)
{
    if (CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr)
    {
        pSound->SetPitch(a_fPitch);
        pSound->SetPosition(a_vPosition);
        pSound->Play(0.0f);
    }
}

void CKMecaOutlet::StopSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    if (CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr)
    {
        // Clearing the flag matters to PlaySoundAt and PlayOnNode, which play with whatever loop
        // setting the sound holds.
        pSound->SetLoop(false);
        pSound->Stop();
    }
}

void CKMecaOutlet::Vibrate(IKSerializable* a_pOwner, uint8_t a_u8Strength, float a_fSeconds)
{
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr)
    {
        pInput->StartPadTimedVibration(a_pOwner, c_u8VibrationKey, 0, 0, a_u8Strength, a_fSeconds);
    }
}

void CKMecaOutlet::SetCameraSector(CKCameraSector* a_pSector, bool a_bActive)
{
    if (a_pSector)
    {
        a_pSector->MessageProc(a_bActive ? c_usCameraSectorOn : c_usCameraSectorOff, nullptr);
    }
}

void CKMecaOutlet::FireTrigger(CTriggerStarter const& a_Trigger)
{
    a_Trigger.Activate();
}

// Only ever switches a box on. To take one away, use ApplyObstacle or SetObstacleWide with a_bOn
// false and the same box.
void CKMecaOutlet::SetObstacle(CVector3 const& a_vMin, CVector3 const& a_vMax)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return;
    }
    CPFPoint point;
    // The graph node is looked up at the middle of the box's floor: a box from (0, 0, 0) to (4, 2,
    // 6) gives (2, 0, 3). The lowest y is used, not the middle height, because the floor is where
    // the box stands.
    point.m_vPosition = CVector3((a_vMin.x + a_vMax.x) * 0.5f, a_vMin.y, (a_vMin.z + a_vMax.z) * 0.5f);
    // Both tests are needed: the lookup has to succeed and the index must not be negative before
    // it can name a node.
    if (pService->UpdateGraphNodeIndex(point) && point.m_i16NodeIndex >= 0)
    {
        pService->SetDynamicObstacleWide(point.m_i16NodeIndex, a_vMin, a_vMax, true);
    }
}

// The caller's point picks the graph node, not the box, so the two may lie apart. False means that
// there was no service or no node there, or that the obstacle call itself returned false; a caller
// that tracks whether its box is in place should go by this result.
bool CKMecaOutlet::ApplyObstacle(CVector3 const& a_vPoint, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn,
                                 bool a_bWide)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return false;
    }
    CPFPoint point;
    point.m_vPosition = a_vPoint;
    if (!pService->UpdateGraphNodeIndex(point) || point.m_i16NodeIndex < 0)
    {
        return false;
    }
    if (a_bWide)
    {
        return pService->SetDynamicObstacleWide(point.m_i16NodeIndex, a_vMin, a_vMax, a_bOn);
    }
    // One sector's box leaves its neighbours' cells alone: another box may hold them.
    CKPFGraphNode* const pNode = pService->GetNode(point.m_i16NodeIndex);
    return pNode && pNode->m_Area.SetDynamicObstacle(a_vMin, a_vMax, a_bOn);
}

// Asks for the ground at one point and reports its height. On false a_rfHeight is not written, so
// the caller must keep a value of its own for that case.
bool CKMecaOutlet::GroundHeight(CVector3 const& a_vPoint, float& a_rfHeight)
{
    CGroundContactDatasIn in;
    in.m_fFirstDepthTolerance = 1.0f;
    in.m_fSecondDepthTolerance = 0.5f;
    in.m_ui32IncludeMask = 1;
    in.m_ui32ExcludeMask = 8;
    CGroundContactDatasInOut out;
    CKSrvCollision::GetGroundContact(in, &out, &a_vPoint, 1);
    // A hit needs a state of above or below, a mesh, and a mesh that is not of the excluded kind.
    // The mesh pointer is tested before its kind is asked for, so the order of these conditions
    // matters.
    bool const bFound = (out.m_i32State == CGroundContactDatasInOut::eStateAbove ||
                         out.m_i32State == CGroundContactDatasInOut::eStateBelow) &&
                        out.m_pMesh && !out.m_pMesh->IsKindOfClass(KMakeIdent(12, 19));
    if (bFound)
    {
        // On water, what floats rides the surface, not the bottom.
        bool const bWater = (out.m_pMesh->m_ui16Flags & IKHkHero::c_u16GroundWater) != 0;
        // The higher of the surface and the hit point wins: a surface at 2 over a bottom at -1
        // gives 2, while ground at 3 that rises out of the same water gives 3.
        a_rfHeight = bWater ? std::max(IKHkHero::GroundValue(out.m_pMesh), out.m_v3Projection.y) : out.m_v3Projection.y;
    }
    return bFound;
}

// The 0 given for a missing mesh or another kind looks the same as a surface at height 0, so check
// the kind first where that difference matters.
float CKMecaOutlet::WaterHeight(ICollisionMesh const* a_pMesh)
{
    // A ground keeps its water surface in its value word; other meshes have none.
    return a_pMesh && a_pMesh->IsKindOfClass(CGround::c_uIdent)
               ? IKHkHero::GroundValue(static_cast<CGround const*>(a_pMesh))
               : 0.0f;
}

void CKMecaOutlet::SwitchMesh(ICollisionMesh* a_pMesh, bool a_bOn)
{
    if (a_pMesh)
    {
        a_pMesh->SetActive(a_bOn);
    }
}

// The two moving kinds are tested separately since each cast has to match the real class. Meshes
// of other kinds are ignored.
void CKMecaOutlet::MeshMoved(ICollisionMesh* a_pMesh)
{
    if (a_pMesh && a_pMesh->IsKindOfClass(CDynamicGround::c_uIdent))
    {
        static_cast<CDynamicGround*>(a_pMesh)->MarkMoved();
    }
    else if (a_pMesh && a_pMesh->IsKindOfClass(CDynamicWall::c_uIdent))
    {
        static_cast<CDynamicWall*>(a_pMesh)->MarkMoved();
    }
}

void CKMecaOutlet::PlayPitched(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, float a_fPitch, bool a_bLoop)
{
    if (CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr)
    {
        pSound->SetLoop(a_bLoop);
        pSound->SetPitch(a_fPitch);
        pSound->Play(0.0f);
    }
}

bool CKMecaOutlet::IsSoundPlaying(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr;
    return pSound && pSound->HasPlayingInstance();
}

void CKMecaOutlet::PlayOnNode(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CSGLeaf* a_pNode, float a_fPitch,
                              float a_fMinDistance, float a_fMaxDistance, float a_fVolume)
{
    if (CKSound* pSound = a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr)
    {
        // Without a node the attachment is skipped and the sound still plays, with the placement
        // it already has.
        if (a_pNode)
        {
            pSound->AttachToObject(a_pNode);
        }
        pSound->SetPitch(a_fPitch);
        pSound->SetDistances(a_fMinDistance, a_fMaxDistance);
        pSound->SetVolume(a_fVolume);
        pSound->Play(0.0f);
    }
}

// Takes an instance from the effect's reserve, sets it up for the owner and launches it. If no
// instance is to be had, nothing happens.
void CKMecaOutlet::Explode(CKExplosionFxData* a_pData, IKSerializable* a_pOwner, uint8_t a_u8OwnerType,
                           uint16_t a_u16Properties, CVector3 const& a_vPosition)
{
    CKSrvFx* pFx = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    if (!pFx || !a_pData)
    {
        return;
    }
    IKFx* pInstance = pFx->StartReservedEffect(a_pData, a_pOwner);
    // The cast yields null both for a missing instance and for an effect of another class, which
    // is why the branch below tests pInstance again before releasing it.
    auto* pBlast = dynamic_cast<CKExplosionNodeFx*>(pInstance);
    if (!pBlast)
    {
        if (pInstance)
        {
            pInstance->ReleaseFx(a_pOwner);  // a pool of another kind
        }
        return;
    }
    // Owner, type, properties and position are all set before the launch, so the blast does not
    // start with values left from an earlier use. The unlock comes last, once the owner has no
    // more calls to make on the instance.
    pBlast->SetBoundingOwner(a_pOwner, a_pOwner);
    pBlast->SetBoundingOwnerType(a_u8OwnerType, a_pOwner);
    pBlast->SetBoundingPropertiesFlags(a_u16Properties, a_pOwner);
    pBlast->SetEffectPosition(a_vPosition, a_pOwner);
    pBlast->LaunchExplosion(a_pOwner);
    pBlast->UnLockFx(a_pOwner);
}

void CKMecaOutlet::ShadowSpot(CKShadowCpnt* a_pShadow, CSGLeaf* a_pNode, CKShadowGround* a_pGround, bool a_bOn)
{
    CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    if (!pShadow || !a_pShadow)
    {
        return;
    }
    if (a_bOn)
    {
        pShadow->ActiveShadowSpot(a_pShadow, a_pNode, a_pGround, false, nullptr, false);
    }
    else
    {
        // The node and the shadow swap places compared with the call that switches the spot on;
        // the ground is not needed here.
        pShadow->DesactiveShadowSpot(a_pNode, a_pShadow);
    }
}

IKGrpHero* CKMecaOutlet::HeroGroup()
{
    // The leading :: is needed: without it the method would call itself without end. Unqualified
    // calls in the other methods find this member, not the free function.
    return ::HeroGroup();
}

void CKMecaOutlet::GroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pOut,
                                 CVector3 const* a_pPoints, unsigned a_uCount)
{
    CKSrvCollision::GetGroundContact(a_In, a_pOut, a_pPoints, a_uCount);
}

// Returns 0 without a collision service and leaves a_rOut untouched, so read the output only when
// the result says there is one.
int CKMecaOutlet::SlideOnEdges(CLine const& a_Line, float a_fRadius, float a_fHeight, CSlideGroundEdgeDatasOut& a_rOut)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    return pCollision ? pCollision->SlideOnGroundEdges(a_Line, a_fRadius, a_fHeight, a_rOut, nullptr, nullptr, true)
                      : 0;
}

// Gives two answers. Outside the graph both are false; on a blocked cell a_rbInGraph is true and
// the result false; on a free cell both are true. Callers can thus treat "no graph here"
// differently from "blocked".
bool CKMecaOutlet::IsPointWalkable(CVector3 const& a_vPoint, CPFCharacter const& a_Character, bool& a_rbInGraph)
{
    // Set first, so that the early returns below leave a defined value.
    a_rbInGraph = false;
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return false;
    }
    CPFPoint point;
    point.m_vPosition = a_vPoint;
    if (!pService->UpdateGraphNodeIndex(point) || point.m_i16NodeIndex < 0)
    {
        return false;
    }
    a_rbInGraph = true;
    return pService->IsPointInGridWalkable(point, a_Character);
}

void CKMecaOutlet::SetCameraTarget(CSGLeaf* a_pTarget)
{
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->SetTarget(a_pTarget, c_fCameraTargetTime, false);
    }
}

void CKMecaOutlet::BurstParticles(CParticlesNodeFx* a_pFx, CVector3 const& a_vPosition, CVector3 const* a_pDirection,
                                  bool a_bImpulse)
{
    if (!a_pFx)
    {
        return;
    }
    a_pFx->AddPointToList(&a_vPosition, a_pDirection);
    if (a_bImpulse)
    {
        // The flag is only added: a call with a_bImpulse false leaves it as an earlier call set
        // it.
        a_pFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    // The emitter is switched on last, when the point and the flag are already in place.
    a_pFx->ActivateEmitter(true);
}

// Turns the effect's node towards a_vAt, then writes direction and speed straight into the
// emitter's basic properties. An emitter without those properties is still turned, but keeps its
// speed.
void CKMecaOutlet::AimParticles(CParticlesNodeFx* a_pFx, CVector3 const& a_vAt, float a_fSpeed)
{
    if (!a_pFx)
    {
        return;
    }
    a_pFx->SetLocalAtWithRespectToUp(a_vAt, CVector3(0.0f, 1.0f, 0.0f));
    FrameUpdateObjects(a_pFx->m_pFrame);
    LpPrtStdEmitter* const pEmitter = a_pFx->m_pEmitter;
    // A missing emitter, class or table gives -1, like a property that is not found. An offset of
    // 0 would be valid, hence the test for >= 0 below.
    LwInt32 const iOffset = pEmitter && pEmitter->eClass && pEmitter->eClass->table
                                ? LpPrtStdPropTabGetPropOffset(pEmitter->eClass->table, PropEmitterBasics)
                                : -1;
    if (iOffset >= 0)
    {
        // The offset counts bytes from the start of the emitter, so it is added to a byte pointer;
        // added to the emitter pointer it would step by whole structures.
        auto* pBasics = reinterpret_cast<LpPrtStdEmitterStandard*>(reinterpret_cast<LwUInt8*>(pEmitter) + iOffset);
        // The vector is copied as it is, not normalised, so its length reaches the emitter too.
        pBasics->direction = LwV3d{a_vAt.x, a_vAt.y, a_vAt.z};
        pBasics->speed = a_fSpeed;
    }
}

void CKMecaOutlet::FireDebris(IKProjectileType* a_pType, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                              float a_fSpeed)
{
    if (a_pType)
    {
        a_pType->FireFrom(a_vPosition, a_vDirection, a_fSpeed, nullptr, nullptr);
    }
}

void CKMecaOutlet::Quake(CKCameraQuakeDatas const* a_pQuake)
{
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->Quake(a_pQuake);
    }
}

bool CKMecaOutlet::HasBonusGroup()
{
    return CKGrpBonus::GetGameBonusGroup() != nullptr;
}

// Null when there is no bonus group or the group returns none. LaunchBonus can be given the result
// directly.
IKHkBonus* CKMecaOutlet::SpawnBonus(uint32_t a_u32Kind, CVector3 const& a_vPosition)
{
    CKGrpBonus* const pGroup = CKGrpBonus::GetGameBonusGroup();
    return pGroup ? pGroup->SpawnBonus(a_u32Kind, a_vPosition) : nullptr;
}

void CKMecaOutlet::LaunchBonus(IKHkBonus* a_pBonus, CVector3 const& a_vVelocity)
{
    // Only basic bonuses can be launched; one of another kind stays as it is.
    if (auto* pBasic = KReferenceOfKind<CKHkBasicBonus>(a_pBonus, CKHkBasicBonus::c_uIdent))
    {
        pBasic->InitSpeedAndLanding(a_vVelocity, nullptr);
    }
}

void CKMecaOutlet::WakeVolumeForAll(IKBoundingVolume* a_pVolume, bool a_bAwake)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision || !a_pVolume)
    {
        return;
    }
    if (a_bAwake)
    {
        pCollision->AwakeForAllCollisions(a_pVolume);
    }
    else
    {
        pCollision->AsleepForAllCollisions(a_pVolume);
    }
}

ICollisionMesh* CKMecaOutlet::LeaderGround()
{
    IKHkHero const* const pLeader = PlayerHero();
    return pLeader ? pLeader->ExtGetGround() : nullptr;
}

// Counts the heroes whose ground query returns this very mesh, among the leaders alone or among
// leaders and trackers. A null mesh gives 0 at once; otherwise it would match each hero whose
// query returns null.
unsigned CKMecaOutlet::HeroesOnGround(ICollisionMesh const* a_pMesh, bool a_bLeadersOnly)
{
    IKGrpHero const* pGroup = HeroGroup();
    IKHkHero* const* ppHeroes =
        !pGroup || !a_pMesh ? nullptr : a_bLeadersOnly ? pGroup->ExtGetLeadersList() : pGroup->ExtGetLeadersAndTrackersList();
    unsigned uCount = 0;
    // The list ends at its first null entry, and the limit of 255 bounds the walk. A null list
    // skips the loop and leaves the count at 0.
    for (unsigned i = 0; ppHeroes && i < 255 && ppHeroes[i]; ++i)
    {
        uCount += ppHeroes[i]->ExtGetGroundIfOnGround() == a_pMesh ? 1 : 0;
    }
    return uCount;
}

// For callers that already hold a node index: no point is looked up and the index is passed on
// unchecked, so it must come from an earlier successful lookup.
void CKMecaOutlet::SetObstacleWide(uint16_t a_u16Node, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn)
{
    if (CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr)
    {
        pService->SetDynamicObstacleWide(a_u16Node, a_vMin, a_vMax, a_bOn);
    }
}
