// The level potion's outlet onto the live services: each call finds what it
// needs through the yellow pages or the game's game manager and does nothing
// when that is missing (no weather centre, camera, pad or hero 0).
#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"

#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KIL/KCombo/CKCombo.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

namespace
{
// The upper plane of the camera's view volume (near, far, then the sides).
constexpr unsigned c_uUpperViewPlane = 4;
// Index that CorlanHead asks of the hero's hot spots; a hero without a usable one there falls back
// to his plain position.
constexpr uint8_t c_u8HeadHotSpot = 3;

// Root of the hero and weather lookups below. The kind check guards the static_cast: a manager of
// another game class yields null, just like missing yellow pages, and Corlan and WeatherCenter
// then turn null as well.
CKR5GameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}

// Looked up afresh on each call and never kept, so a hero who appears, changes or goes away
// between two calls is noticed by the next one.
IKHkHero* Corlan()
{
    CKR5GameManager const* pManager = GameManager();
    IKGrpHero* pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    return pGroup ? pGroup->ExtGetHero(0) : nullptr;
}

// Null also when the hero's movable is not an animated node; TakeCorlan and CorlanAnimationEnds
// treat that as having no animation to play.
CAnimatedNode* CorlanNode()
{
    IKHkHero* pHero = Corlan();
    CSGLeaf* pLeaf = pHero ? pHero->ExtGetMovable() : nullptr;
    return pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
}

// The manager holds the centre as a plain IKSerializable, hence the kind check before the cast.
CKHkWeatherCenter* WeatherCenter()
{
    CKR5GameManager const* pManager = GameManager();
    IKSerializable* pCenter = pManager ? pManager->m_pWeatherCenter : nullptr;
    return pCenter && pCenter->IsKindOfClass(CKHkWeatherCenter::c_uIdent) ? static_cast<CKHkWeatherCenter*>(pCenter)
                                                                          : nullptr;
}

CKSrvFx* FxService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
}

CKInput* Input()
{
    return g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
}

CKSound* Sound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    return a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr;
}
}  // namespace

CKR5PotionOutlet* CKR5PotionOutlet::Services()
{
    // Built on the first call and alive until the program ends. Callers share this one object and
    // must not delete it.
    static CKR5PotionOutlet s_Outlet;
    return &s_Outlet;
}

// ---- Corlan and the player ----

bool CKR5PotionOutlet::PlayerIsDead()
{
    CKR5GameManager const* pManager = GameManager();
    // Without a game manager the player counts as alive.
    return pManager && pManager->ExtPlayerIsDead();
}

bool CKR5PotionOutlet::CorlanUnderCombo()
{
    IKHkHero const* pHero = Corlan();
    return pHero && pHero->ExtIsUnderCombo();
}

CVector3 CKR5PotionOutlet::CorlanGround()
{
    IKHkHero const* pHero = Corlan();
    // With no hero the result is a default-built vector, not a failure signal; the caller cannot
    // tell the two apart from the value alone.
    return pHero ? pHero->ExtGetPosOnGround() : CVector3();
}

CVector3 CKR5PotionOutlet::CorlanHead()
{
    IKHkHero const* pHero = Corlan();
    if (!pHero)
    {
        return CVector3();
    }
    CVector3 vHead;
    CSGHotSpot const* pSpot = pHero->ExtGetHotSpot(c_u8HeadHotSpot);
    // The order of the tests matters: vHead is returned only once the hot spot exists and its
    // world position was computed. Otherwise the hero's own position stands in for the head.
    return pSpot && pSpot->ComputeHotSpotWorldPosition(vHead) ? vHead : pHero->ExtGetPos();
}

bool CKR5PotionOutlet::TakeCorlan(IKSerializable* a_pOwner, CAnimationDictionary* a_pAnims)
{
    IKHkHero* pHero = Corlan();
    // Control comes first: if it is refused, none of the flags below are touched and the caller
    // has nothing to undo. After a true result the caller owes a ReleaseCorlan, which clears the
    // same three flags.
    if (!pHero || !pHero->ExtTakeControl(a_pOwner, EHeroTakeControlPriority(1)))
    {
        return false;
    }
    pHero->ExtSetDontJump(true);
    pHero->ExtSetImmortality(true);
    pHero->ExtSetAnimControl(true);
    CAnimatedNode* pNode = CorlanNode();
    // Both the table and its count are tested before entry 0 is read. A missing animation is not a
    // failure: control is still held, true is still returned, and CorlanAnimationEnds decides when
    // the scripted part is over.
    if (pNode && a_pAnims && a_pAnims->m_ppAnimations && a_pAnims->m_u32Count)
    {
        pNode->SetNextAnimation(a_pAnims->m_ppAnimations[0], 0.0f);
    }
    return true;
}

bool CKR5PotionOutlet::CorlanAnimationEnds(float a_fDt)
{
    CAnimatedNode* pNode = CorlanNode();
    // The end is tested before the time moves, so the call that finds it returns true and leaves
    // the time alone.
    if (!pNode || KIsNodeAnimationEnding(pNode, a_fDt))
    {
        // Nothing to play: the scripted part is over at once.
        return true;
    }
    // The clip is advanced by hand here, so call this once per frame. For example, at time 1.00
    // with a step of 0.02, a call that has not reached the end leaves 1.02 and returns false; a
    // second call in the same frame would play the clip too fast.
    pNode->m_fTime += a_fDt;
    return false;
}

void CKR5PotionOutlet::ReleaseCorlan()
{
    if (IKHkHero* pHero = Corlan())
    {
        // The flags set by TakeCorlan are undone while control is still held, so whoever takes the
        // hero next does not inherit them. No owner is passed, so call this only after a
        // TakeCorlan that returned true.
        pHero->ExtSetAnimControl(false);
        pHero->ExtSetDontJump(false);
        pHero->ExtSetImmortality(false);
        pHero->ExtReleaseControl();
    }
}

// ---- Effects ----

void CKR5PotionOutlet::StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    if (CKSrvFx* pService = FxService())
    {
        // No handle comes back; use TakeEffect when the effect must be moved, queried or let go
        // later.
        pService->StartEffect(a_pData, a_pOwner);
    }
}

IKFx* CKR5PotionOutlet::TakeEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    CKSrvFx* pService = FxService();
    // The caller keeps this pointer for the arc, distortion, UnLockEffect and ReleaseEffect calls,
    // all of which accept the null given when there is no service.
    return pService ? pService->StartReservedEffect(a_pData, a_pOwner) : nullptr;
}

bool CKR5PotionOutlet::IsEffectRunning(IKFx* a_pFx)
{
    // The state is a set of bits: the stopped bit alone decides, whatever other bits are set. A
    // null effect counts as not running.
    return a_pFx && !(a_pFx->m_u8State & IKFx::eStateStopped);
}

void CKR5PotionOutlet::SetArc(IKFx* a_pArc, CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable* a_pOwner)
{
    // An effect of another kind is silently ignored, so the cast is only reached for a real arc.
    if (a_pArc && a_pArc->IsKindOfClass(CKElectricArcNodeFx::c_uIdent))
    {
        static_cast<CKElectricArcNodeFx*>(a_pArc)->SetArcPositions(a_vStart, a_vEnd, a_pOwner);
    }
}

void CKR5PotionOutlet::MoveArcStart(IKFx* a_pArc, CVector3 const& a_vStart, IKSerializable* a_pOwner)
{
    if (a_pArc && a_pArc->IsKindOfClass(CKElectricArcNodeFx::c_uIdent))
    {
        static_cast<CKElectricArcNodeFx*>(a_pArc)->SetArcStartPosition(a_vStart, a_pOwner);
    }
}

void CKR5PotionOutlet::CentreDistortionOnCorlan(IKFx* a_pDistortion, IKSerializable* a_pOwner)
{
    IKHkHero const* pHero = Corlan();
    if (pHero && a_pDistortion && a_pDistortion->IsKindOfClass(CKDistortionNodeFx::c_uIdent))
    {
        static_cast<CKDistortionNodeFx*>(a_pDistortion)->SetCenterLeaf(pHero->ExtGetMovable(), a_pOwner);
    }
}

void CKR5PotionOutlet::UnLockEffect(IKFx* a_pFx, IKSerializable* a_pOwner)
{
    if (a_pFx)
    {
        a_pFx->UnLockFx(a_pOwner);
    }
}

void CKR5PotionOutlet::ReleaseEffect(IKFx* a_pFx, IKSerializable* a_pOwner)
{
    if (a_pFx)
    {
        a_pFx->ReleaseFx(a_pOwner);
    }
}

void CKR5PotionOutlet::StartGlow(CKHDRFxData* a_pData, IKSerializable* a_pOwner)
{
    // Tested here because the data is written to before StartEffect is reached.
    if (!a_pData)
    {
        return;
    }
    a_pData->ResetRunState();
    // The bit is added to the data itself, keeping its other options, and nothing here clears it
    // afterwards.
    a_pData->m_u8Options |= CKHDRFxData::c_u8OptionPush;
    StartEffect(a_pData, a_pOwner);
}

void CKR5PotionOutlet::RemoveGlow(CKHDRFxData* a_pData, IKSerializable* a_pOwner)
{
    CKSrvFx const* pService = FxService();
    // StartGlow keeps no handle, so the glow is looked for among the service's unique effects, and
    // each HDR node found is told to drop this data. The null tests sit in the loop condition, so
    // missing data or service means no pass at all. The 8-bit index cannot wrap: with the largest
    // count, 255, the last pass is 254 and the loop stops at 255.
    for (uint8_t i = 0; a_pData && pService && pService->m_ppUniques && i < pService->m_u8UniqueCount; ++i)
    {
        IKFx* pFx = pService->m_ppUniques[i];
        if (pFx && pFx->IsKindOfClass(CKHDRNodeFx::c_uIdent))
        {
            static_cast<CKHDRNodeFx*>(pFx)->RemoveFxData(a_pData, a_pOwner);
        }
    }
}

// ---- Emitters ----

void CKR5PotionOutlet::SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn)
{
    if (a_pEmitter)
    {
        a_pEmitter->ActivateEmitter(a_bOn);
    }
}

void CKR5PotionOutlet::PlaceEmitter(CParticlesNodeFx* a_pEmitter, CVector3 const& a_vPosition)
{
    if (a_pEmitter)
    {
        // Only the translation of the local matrix is written, so the emitter's rotation stays.
        // The world matrix is then refreshed at once, since writing the local one directly does
        // not do it.
        a_pEmitter->LocalMatrix().pos.x = a_vPosition.x;
        a_pEmitter->LocalMatrix().pos.y = a_vPosition.y;
        a_pEmitter->LocalMatrix().pos.z = a_vPosition.z;
        a_pEmitter->ForceWorldMatrixUpdate();
    }
}

void CKR5PotionOutlet::KillParticles(CParticlesNodeFx* a_pEmitter)
{
    if (a_pEmitter)
    {
        a_pEmitter->KillParticlesStillAlive();
    }
}

// ---- Camera, collisions, pad ----

bool CKR5PotionOutlet::UpperFrustumPlane(CVector3& a_rvNormal, float& a_rfDistance)
{
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    // On failure neither output is written, so the caller must test the result before using the
    // plane.
    if (!pCamera)
    {
        return false;
    }
    a_rvNormal = pCamera->m_aViewPlanes[c_uUpperViewPlane].m_vNormal;
    a_rfDistance = pCamera->m_aViewPlanes[c_uUpperViewPlane].m_fW;
    return true;
}

void CKR5PotionOutlet::Quake(CKCameraQuakeDatas const* a_pDatas)
{
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->Quake(a_pDatas);
    }
}

void CKR5PotionOutlet::PlaceShockVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vCentre, float a_fRadius)
{
    if (a_pVolume)
    {
        a_pVolume->LocalMatrix().pos.x = a_vCentre.x;
        a_pVolume->LocalMatrix().pos.y = a_vCentre.y;
        a_pVolume->LocalMatrix().pos.z = a_vCentre.z;
        // The radius is set before the update, so centre and size are both new when the world
        // matrix is rebuilt. Placing does not wake the volume; place it first, then call
        // WakeShockVolume, or it could collide at its old spot.
        a_pVolume->m_fRadius = a_fRadius;
        a_pVolume->ForceWorldMatrixUpdate();
    }
}

void CKR5PotionOutlet::WakeShockVolume(IKBoundingVolume* a_pVolume, bool a_bAwake)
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

void CKR5PotionOutlet::Vibration(CKVibrationData* a_pData, bool a_bStart)
{
    CKInput* pInput = Input();
    if (!pInput || !a_pData)
    {
        return;
    }
    if (a_bStart)
    {
        pInput->StartPadVibration(a_pData);
    }
    else
    {
        // Stopping goes by the owner and key read from the data, not by the data itself, so these
        // two fields must not change between start and stop.
        pInput->StopPadVibration(a_pData->m_pOwner, a_pData->m_u8Key);
    }
}

void CKR5PotionOutlet::ReInitCombos()
{
    CKInput* pInput = Input();
    if (pInput && pInput->m_pComboManager)
    {
        pInput->m_pComboManager->ReInitCombos();
    }
}

// ---- Sounds, weather, triggers ----

void CKR5PotionOutlet::PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop, bool a_bRestart)
{
    CKSound* pSound = Sound(a_pSounds, a_uIndex);
    // Without a_bRestart a sound that is already playing is left alone, its loop setting included,
    // so the call can be repeated every frame without stuttering. With it, Play is called
    // regardless.
    if (!pSound || (!a_bRestart && pSound->HasPlayingInstance()))
    {
        return;
    }
    pSound->SetLoop(a_bLoop);
    pSound->Play(0.0f);
}

void CKR5PotionOutlet::StopSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    if (CKSound* pSound = Sound(a_pSounds, a_uIndex))
    {
        // Clears the loop flag that PlaySound may have set, so it does not stay on the sound after
        // the stop.
        pSound->SetLoop(false);
        pSound->Stop();
    }
}

void CKR5PotionOutlet::ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner)
{
    if (CKHkWeatherCenter* pCenter = WeatherCenter())
    {
        pCenter->ExtChangePreset(a_u8Preset, a_fTime, a_pOwner);
    }
}

void CKR5PotionOutlet::StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner)
{
    if (CKHkWeatherCenter* pCenter = WeatherCenter())
    {
        pCenter->ExtStopPreset(a_u8Preset, a_fTime, a_pOwner);
    }
}

void CKR5PotionOutlet::ActivateTrigger(CTriggerStarter const& a_Trigger)
{
    // The trigger comes by reference and needs no service, so this is the one call here without a
    // missing case.
    a_Trigger.Activate();
}
