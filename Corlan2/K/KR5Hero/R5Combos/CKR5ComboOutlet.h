// Everything a potion combo or a hero does outside itself beyond what the
// level potion already does there (effect nodes, emitters, quake, pad,
// sounds, weather, triggers): the HUD's combo calls, the hammer prompt, the
// screen tint, the camera's axes and the first pad's motors, and the hero's
// pitched sounds, timed vibrations, camera sector modes, time scale, shock
// waves, explosions, fire balls, power balls, monoliths and enemy strikes.
// The default outlet reaches the live services and skips what is missing; a
// test puts a recording one in the data object's or the hero's place.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"
#include "K/KBasic/CColor.h"

class CKHkR5Enemy;
class CSGLeaf;
class IKProjectileType;
struct SR5EnemyHitProperties;

// How a sound is played: 2D or at a point, its distances and its pitch.
struct SR5SoundRequest
{
    bool m_b2D = true;
    CVector3 m_vPosition;
    float m_fMinDistance = -1.0f;  // below 0: the sound's own distances
    float m_fMaxDistance = -1.0f;
    float m_fPitch = -1.0f;  // below 0: the sound's own pitch
    bool m_bLoop = false;
};

class CKR5ComboOutlet : public CKR5PotionOutlet
{
public:
    // ---- Sounds ----
    // Played at once (a sound outside the dictionary is skipped).
    virtual void PlaySoundWith(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, SR5SoundRequest const& a_Request);
    // No instance plays and the sound's flag 2 is clear; false without the sound.
    virtual bool IsSoundFree(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex);
    virtual void SetSoundPitch(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, float a_fPitch);

    // ---- Pad, camera, clock ----
    // Both motors of pad 0 on the channel for the duration.
    virtual void PadTimedVibration(IKSerializable* a_pOwner, uint8_t a_u8Channel, uint8_t a_u8Motor1,
                                   uint8_t a_u8Motor2, float a_fDuration);
    virtual void StopPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Channel);
    virtual void CameraSectorMode(uint8_t a_u8Mode);  // through the game's manager
    virtual void SetTimeScale(float a_fScale);

    // ---- Effect nodes (taken with TakeEffect) ----
    // From the point; with a bounding owner it hits as that owner's (kind 3, flags 32). Launched, then unlocked.
    virtual void LaunchShockWave(IKFx* a_pWave, CVector3 const& a_vPoint, IKSerializable* a_pBoundingOwner,
                                 IKSerializable* a_pOwner);
    virtual void LaunchExplosion(IKFx* a_pExplosion, CVector3 const& a_vPoint, IKSerializable* a_pOwner);  // unlocked
    virtual void AttachFireBall(IKFx* a_pFireBall, CSGLeaf* a_pLeaf, IKSerializable* a_pOwner);
    virtual void FadeOffFireBall(IKFx* a_pFireBall, IKSerializable* a_pOwner);  // faded, then unlocked
    virtual void PlacePowerBall(IKFx* a_pBall, CVector3 const& a_vPoint, IKSerializable* a_pOwner);
    virtual void MoveArcEnd(IKFx* a_pArc, CVector3 const& a_vEnd, IKSerializable* a_pOwner);

    // ---- Emitters, projectiles, enemies ----
    // The point added after the list is trimmed back to its configured count.
    virtual void AddEmitterPoint(CParticlesNodeFx* a_pEmitter, CVector3 const& a_vPoint);
    // The emitter's circle-shape radius (its property 0x1000007); nothing without one.
    virtual void SetEmitterCircle(CParticlesNodeFx* a_pEmitter, float a_fValue);
    virtual void FireProjectile(IKProjectileType* a_pType, CVector3 const& a_vFrom, CVector3 const& a_vDirection,
                                float a_fSpeed, IKSerializable* a_pOwner);
    virtual void HitEnemy(CKHkR5Enemy* a_pEnemy, SR5EnemyHitProperties const& a_Hit, CVector3 const& a_vDirection);

    // ---- HUD and host ----
    virtual void SetCurrentCombo(uint8_t a_u8Combo);
    virtual void UpdateComboGauge(float a_fRatio);
    virtual void SpamPrompt(bool a_bShow);  // the prompt to hammer the attack key
    // The colorizer's parameters (priority 0, hold, to opaque white over 1 s)
    // and its active flag; nothing without a colorizer.
    virtual void ColorizeScreen(CColor const& a_Color, uint8_t a_u8Blend);
    // Its active flag cleared and the host told the tint is gone.
    virtual void ClearScreenColorization();

    // ---- Camera and pad ----
    // The camera service's right, up and forward axes; false without one.
    virtual bool CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward);
    virtual void StopFirstPadMotors();  // both motors of the first pad at 0

    // The outlet of the live services, shared by every combo.
    static CKR5ComboOutlet* Services();
};
