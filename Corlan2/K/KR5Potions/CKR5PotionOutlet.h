// Everything the level potion does outside itself, one call per act: Corlan
// (hero 0) and the player, the effect service's nodes, the particle emitters,
// the camera, the shock volume's collisions, the pad, the sounds and the
// weather centre. The default outlet reaches the live services through the
// yellow pages and the game manager and skips what is missing; a test puts a
// recording one in the group's place to watch the sequence.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class CAnimationDictionary;
class CKCameraQuakeDatas;
class CKHDRFxData;
class CKSoundDictionaryID;
class CKVibrationData;
class CParticlesNodeFx;
struct CTriggerStarter;
class IKBoundingVolume;
class IKFx;
class IKFxData;
class IKSerializable;

class CKR5PotionOutlet
{
public:
    virtual ~CKR5PotionOutlet() = default;

    // ---- Corlan and the player ----
    virtual bool PlayerIsDead();                      // through the game manager; false without one
    virtual bool CorlanUnderCombo();                  // false without hero 0
    virtual CVector3 CorlanGround();                  // his position on the ground; zero without him
    virtual CVector3 CorlanHead();                    // hot spot 3 in the world; his position without it
    // Control taken with priority 1, then no jump, immortal, animation held and
    // the container's first animation started at 0. False when he refuses.
    virtual bool TakeCorlan(IKSerializable* a_pOwner, CAnimationDictionary* a_pAnims);
    virtual bool CorlanAnimationEnds(float a_fDt);    // within this step; else his clock moves on by it
    virtual void ReleaseCorlan();                     // the flags off, control given back

    // ---- Effects ----
    virtual void StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner);  // the service runs it alone
    virtual IKFx* TakeEffect(IKFxData* a_pData, IKSerializable* a_pOwner);  // reserved; null when none is free
    virtual bool IsEffectRunning(IKFx* a_pFx);
    virtual void SetArc(IKFx* a_pArc, CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable* a_pOwner);
    virtual void MoveArcStart(IKFx* a_pArc, CVector3 const& a_vStart, IKSerializable* a_pOwner);
    virtual void CentreDistortionOnCorlan(IKFx* a_pDistortion, IKSerializable* a_pOwner);
    virtual void UnLockEffect(IKFx* a_pFx, IKSerializable* a_pOwner);
    virtual void ReleaseEffect(IKFx* a_pFx, IKSerializable* a_pOwner);
    virtual void StartGlow(CKHDRFxData* a_pData, IKSerializable* a_pOwner);   // re-armed, then started
    virtual void RemoveGlow(CKHDRFxData* a_pData, IKSerializable* a_pOwner);  // from the glow node

    // ---- Emitters ----
    virtual void SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn);
    virtual void PlaceEmitter(CParticlesNodeFx* a_pEmitter, CVector3 const& a_vPosition);
    virtual void KillParticles(CParticlesNodeFx* a_pEmitter);

    // ---- Camera, collisions, pad ----
    // The camera's upper frustum plane (n.p + c); false without a camera.
    virtual bool UpperFrustumPlane(CVector3& a_rvNormal, float& a_rfDistance);
    virtual void Quake(CKCameraQuakeDatas const* a_pDatas);
    virtual void PlaceShockVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vCentre, float a_fRadius);
    virtual void WakeShockVolume(IKBoundingVolume* a_pVolume, bool a_bAwake);
    virtual void Vibration(CKVibrationData* a_pData, bool a_bStart);
    virtual void ReInitCombos();

    // ---- Sounds, weather, triggers ----
    // A request leaves a playing sound alone; a restart plays it again.
    virtual void PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop, bool a_bRestart);
    virtual void StopSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex);  // loop off, then stopped
    virtual void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner);
    virtual void StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner);
    virtual void ActivateTrigger(CTriggerStarter const& a_Trigger);

    // The outlet of the live services, shared by every group.
    static CKR5PotionOutlet* Services();
};
