// The combos' outlet onto the live services: the HUD callback, the host, the
// running game's colorizer, the camera service and the input module; each
// call does nothing when what it needs is missing.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"

namespace
{
// What a shock wave with a bounding owner hits as: a hero's volume.
constexpr uint8_t c_u8WaveOwnerKind = 3;
constexpr uint16_t c_u16WaveBoundingFlags = 32;

// A missing dictionary gives null just as a missing sound can, so the callers need a single test.
CKSound* ComboSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    return a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr;
}

CKInput* ComboInput()
{
    return g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
}

// A checked downcast: null or an effect of another kind gives null, so the methods below skip a
// wrong node instead of casting it blindly. T must declare c_uIdent.
template <class T>
T* FxOfKind(IKFx* a_pFx)
{
    return a_pFx && a_pFx->IsKindOfClass(T::c_uIdent) ? static_cast<T*>(a_pFx) : nullptr;
}
}  // namespace

// The outlet is built on the first call and lives until the program ends; callers keep the pointer
// and must not delete it.
CKR5ComboOutlet* CKR5ComboOutlet::Services()
{
    static CKR5ComboOutlet s_Outlet;
    return &s_Outlet;
}

void CKR5ComboOutlet::SetCurrentCombo(uint8_t a_u8Combo)
{
    // The number is cast as it is, so the caller must pass a value that ER5Combos knows.
    qCZ4HudBridge::GetHudCallback()->SetCurrentCombo(ER5Combos(a_u8Combo));
}

void CKR5ComboOutlet::UpdateComboGauge(float a_fRatio)
{
    // The rain sends its level and gauge as one ratio, where 1 is four full levels.
    qCZ4HudBridge::GetHudCallback()->UpdateComboGauge(a_fRatio);
}

void CKR5ComboOutlet::SpamPrompt(bool a_bShow)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        if (a_bShow)
        {
            pHost->PlaySpamInputForPotionCombo();
        }
        else
        {
            pHost->StopSpamInputForPotionCombo();
        }
    }
}

void CKR5ComboOutlet::ColorizeScreen(CColor const& a_Color, uint8_t a_u8Blend)
{
    if (CColorizedScreenFx* pFx = CColorizedScreenFx::Find())
    {
        // The blend byte is cast without a range check, so it must be a valid blend mode. The
        // parameters are set before the effect is made active, so it does not start with the
        // former tint.
        pFx->SetColorizeParameters(a_Color, CMaterial::EBlendMode(a_u8Blend), CColorizedScreenFx::ePriority0,
                                   CColorizedScreenFx::eColorHold, g_opacWhite, 1.0f, 1.0f);
        pFx->SetActive(true);
    }
}

void CKR5ComboOutlet::ClearScreenColorization()
{
    if (CColorizedScreenFx* pFx = CColorizedScreenFx::Find())
    {
        pFx->SetActive(false);
    }
    // This test stands apart from the one above: the host is told that the tint is gone even when
    // there is no colorizer.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
    }
}

bool CKR5ComboOutlet::CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward)
{
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        // The three outputs are left untouched here, so a caller must test the result before using
        // them.
        return false;
    }
    a_rvRight = pCamera->m_vCurrentRight;
    a_rvUp = pCamera->m_vCurrentUp;
    a_rvForward = pCamera->m_vCurrentAt;
    return true;
}

void CKR5ComboOutlet::StopFirstPadMotors()
{
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
    // The input module is tested in the loop's condition, so without one the body does not run.
    for (uint8_t u8Motor = 0; pInput && u8Motor < 2; ++u8Motor)
    {
        if (SKMotorState* pMotor = pInput->GetMotor(0, u8Motor))
        {
            // This writes the motor's requested value directly, with no owner or channel, unlike
            // StopPadVibration, which names both.
            pMotor->m_u8Requested = 0;
        }
    }
}

// ---- Sounds ----

void CKR5ComboOutlet::PlaySoundWith(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex,
                                    SR5SoundRequest const& a_Request)
{
    CKSound* pSound = ComboSound(a_pSounds, a_uIndex);
    if (!pSound)
    {
        return;
    }
    // The settings go onto the dictionary's sound itself, before it plays. Loop and 2D are written
    // on every call, so a loop asked for earlier does not carry over to a request without one.
    pSound->SetLoop(a_Request.m_bLoop);
    pSound->Set2D(a_Request.m_b2D);
    if (!a_Request.m_b2D)
    {
        pSound->SetPosition(a_Request.m_vPosition);
    }
    // Both distances must be given: a minimum of 10 with a maximum left at -1 changes neither.
    if (a_Request.m_fMinDistance >= 0.0f && a_Request.m_fMaxDistance >= 0.0f)
    {
        pSound->SetDistances(a_Request.m_fMinDistance, a_Request.m_fMaxDistance);
    }
    // A negative pitch is not written, so the sound keeps the one it has.
    if (a_Request.m_fPitch >= 0.0f)
    {
        pSound->SetPitch(a_Request.m_fPitch);
    }
    pSound->Play(0.0f);
}

bool CKR5ComboOutlet::IsSoundFree(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    CKSound const* pSound = ComboSound(a_pSounds, a_uIndex);
    // A looping sound counts as busy even while it is silent, so only a one-shot sound with no
    // instance playing is free.
    return pSound && !pSound->HasPlayingInstance() && !(pSound->GetFlags() & CKSound::eFlagLoop);
}

void CKR5ComboOutlet::SetSoundPitch(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, float a_fPitch)
{
    if (CKSound* pSound = ComboSound(a_pSounds, a_uIndex))
    {
        // Nothing is played here, and a negative pitch is passed on as it is, whereas
        // PlaySoundWith takes it to mean no change.
        pSound->SetPitch(a_fPitch);
    }
}

// ---- Pad, camera, clock ----

void CKR5ComboOutlet::PadTimedVibration(IKSerializable* a_pOwner, uint8_t a_u8Channel, uint8_t a_u8Motor1,
                                        uint8_t a_u8Motor2, float a_fDuration)
{
    if (CKInput* pInput = ComboInput())
    {
        // The two calls differ only in the motor, 0 then 1, and its strength; pad, owner, channel
        // and duration are shared.
        pInput->StartPadTimedVibration(a_pOwner, a_u8Channel, 0, 0, a_u8Motor1, a_fDuration);
        pInput->StartPadTimedVibration(a_pOwner, a_u8Channel, 0, 1, a_u8Motor2, a_fDuration);
    }
}

void CKR5ComboOutlet::StopPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Channel)
{
    if (CKInput* pInput = ComboInput())
    {
        pInput->StopPadVibration(a_pOwner, a_u8Channel);
    }
}

void CKR5ComboOutlet::CameraSectorMode(uint8_t a_u8Mode)
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The yellow pages give the general manager type, so its kind is tested before the cast; under
    // another kind of manager the mode is left alone.
    if (pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent))
    {
        static_cast<CKR5GameManager*>(pManager)->ExtActivateCameraSectorMode(a_u8Mode);
    }
}

void CKR5ComboOutlet::SetTimeScale(float a_fScale)
{
    if (g_pTimeManager)
    {
        // This is the scale of the global clock, not of one combo, and it stays as written, so a
        // caller that slows time must also set the scale back.
        g_pTimeManager->m_fTimeScale = a_fScale;
    }
}

// ---- Effect nodes ----

void CKR5ComboOutlet::LaunchShockWave(IKFx* a_pWave, CVector3 const& a_vPoint, IKSerializable* a_pBoundingOwner,
                                      IKSerializable* a_pOwner)
{
    CKShockWaveNodeFx* pWave = FxOfKind<CKShockWaveNodeFx>(a_pWave);
    // A node of the wrong kind is neither launched nor unlocked, so its lock stays with the
    // caller.
    if (!pWave)
    {
        return;
    }
    pWave->SetStartPoint(a_vPoint, a_pOwner);
    // Without a bounding owner the node's owner, kind and flags are left as they are.
    if (a_pBoundingOwner)
    {
        pWave->SetBoundingOwner(a_pBoundingOwner, a_pOwner);
        pWave->SetBoundingOwnerType(c_u8WaveOwnerKind, a_pOwner);
        pWave->SetBoundingPropertiesFlags(c_u16WaveBoundingFlags, a_pOwner);
    }
    pWave->LaunchShockWave(a_pOwner);
    // The lock goes last, once the wave is set up and launched. The owner must be the one that
    // took the effect, and it should not use the wave after this call.
    pWave->UnLockFx(a_pOwner);
}

void CKR5ComboOutlet::LaunchExplosion(IKFx* a_pExplosion, CVector3 const& a_vPoint, IKSerializable* a_pOwner)
{
    if (CKExplosionNodeFx* pExplosion = FxOfKind<CKExplosionNodeFx>(a_pExplosion))
    {
        // Same order as the shock wave: placed, launched, then unlocked, so the caller gives up
        // the explosion here.
        pExplosion->SetEffectPosition(a_vPoint, a_pOwner);
        pExplosion->LaunchExplosion(a_pOwner);
        pExplosion->UnLockFx(a_pOwner);
    }
}

void CKR5ComboOutlet::AttachFireBall(IKFx* a_pFireBall, CSGLeaf* a_pLeaf, IKSerializable* a_pOwner)
{
    if (CKFireBallNodeFx* pFire = FxOfKind<CKFireBallNodeFx>(a_pFireBall))
    {
        // The ball stays locked to its owner after this call; FadeOffFireBall is what gives the
        // lock back.
        pFire->SetLeaf(a_pLeaf, a_pOwner);
    }
}

void CKR5ComboOutlet::FadeOffFireBall(IKFx* a_pFireBall, IKSerializable* a_pOwner)
{
    if (CKFireBallNodeFx* pFire = FxOfKind<CKFireBallNodeFx>(a_pFireBall))
    {
        // The fade is started while the owner still holds the lock, and only then is the ball let
        // go.
        pFire->StartFadeOff(a_pOwner);
        pFire->UnLockFx(a_pOwner);
    }
}

void CKR5ComboOutlet::PlacePowerBall(IKFx* a_pBall, CVector3 const& a_vPoint, IKSerializable* a_pOwner)
{
    if (CKPowerBallNodeFx* pBall = FxOfKind<CKPowerBallNodeFx>(a_pBall))
    {
        // The lock is kept, so the owner can place the ball again as its point moves and must
        // unlock it itself.
        pBall->SetPosition(a_vPoint, a_pOwner);
    }
}

void CKR5ComboOutlet::MoveArcEnd(IKFx* a_pArc, CVector3 const& a_vEnd, IKSerializable* a_pOwner)
{
    if (CKElectricArcNodeFx* pArc = FxOfKind<CKElectricArcNodeFx>(a_pArc))
    {
        // Only the end point changes. The rain calls this on each update for its running arcs, so
        // that they follow Grummet's hand.
        pArc->SetArcEndPosition(a_vEnd, a_pOwner);
    }
}

// ---- Emitters, projectiles, enemies ----

void CKR5ComboOutlet::AddEmitterPoint(CParticlesNodeFx* a_pEmitter, CVector3 const& a_vPoint)
{
    if (a_pEmitter)
    {
        // The reset comes before the new point, so points from earlier calls do not pile up in the
        // emitter's list.
        a_pEmitter->PerFrameReset();
        a_pEmitter->AddPointToList(&a_vPoint, nullptr);
    }
}

void CKR5ComboOutlet::SetEmitterCircle(CParticlesNodeFx* a_pEmitter, float a_fValue)
{
    LpPrtStdEmitter* pEmitter = a_pEmitter ? a_pEmitter->m_pEmitter : nullptr;
    // The emitter's properties sit at offsets given by the table of its own class, so the circle
    // must be looked up for each emitter; -1 stands for no emitter or no class.
    LwInt32 const iOffset = pEmitter && pEmitter->eClass
                                ? LpPrtStdPropTabGetPropOffset(pEmitter->eClass->table, PropAdvCircle)
                                : -1;
    if (iOffset >= 0)
    {
        // The offset counts bytes from the start of the emitter, hence the byte pointer. The cast
        // holds only because the offset came from this emitter's own table.
        reinterpret_cast<LpPrtAdvCircle*>(reinterpret_cast<uint8_t*>(pEmitter) + iOffset)->radius = a_fValue;
    }
}

void CKR5ComboOutlet::FireProjectile(IKProjectileType* a_pType, CVector3 const& a_vFrom, CVector3 const& a_vDirection,
                                     float a_fSpeed, IKSerializable* a_pOwner)
{
    if (a_pType)
    {
        // Direction and speed are passed separately; the rain hands over its downward direction,
        // with Grummet as the owner.
        a_pType->FireFrom(a_vFrom, a_vDirection, a_fSpeed, a_pOwner, nullptr);
    }
}

void CKR5ComboOutlet::HitEnemy(CKHkR5Enemy* a_pEnemy, SR5EnemyHitProperties const& a_Hit, CVector3 const& a_vDirection)
{
    // A null enemy is skipped, so callers can pass on the result of a search without testing it.
    if (a_pEnemy)
    {
        a_pEnemy->ExtHitEnemy(a_Hit, a_vDirection);
    }
}
