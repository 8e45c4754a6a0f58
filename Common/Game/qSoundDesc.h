// qCSoundDesc: how one sound resource is played (volume, pitch, distances,
// fade, a minimum delay between plays), in 2D or at a position. Loading and
// playing go through the audio module; with none installed nothing plays.
#pragma once

#include "Common/Audio/qSoundInstance.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"

// The pitch draws of every sound description, state 1 at start-up.
extern qCRandom g_oCSoundDescPitchRand;
// Test-only: the shared pitch generator back to state 1.
void _qResetSoundDescPitchGenerator();

class qCSoundDesc : public qISerializable
{
    qDECLARE_CLASS(qCSoundDesc, qISerializable, 151943977)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCSoundDesc();
    ~qCSoundDesc() override;
    qCSoundDesc(qCSoundDesc const&) = delete;
    qCSoundDesc& operator=(qCSoundDesc const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Reference, gasp, volume, min, max, pitch, pitch random, fade, 2D, can loop.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The file name with " (2D)" or " (3D)"; the class label without a reference.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void GameRegister();                                   // last play time 0, then loaded
    void GameUnregister();

    // 2D or loop-capable changes the load request: a loaded sound is reloaded.
    void Set2d(bool a_b2d);
    void SetCanLoop(bool a_bCanLoop);
    bool Get2d() const { return m_b2d; }
    bool GetCanLoop() const { return m_bCanLoop; }

    // Plays when loaded and the throttle lets it: both times 0, the clock went
    // back, or at least the gasp duration since the last play. A given instance
    // is stopped (also when the throttle holds the play back) and reused;
    // without one a temporary plays on by itself.
    void Play2d(float a_fTime, unsigned int a_uLoopCount, qCSoundInstance* a_pInstance) const;
    void Play2d(float a_fTime, unsigned int a_uLoopCount, float a_fVolumeFactor, qCSoundInstance* a_pInstance) const;
    void Play3d(qCVec3 const& a_vPosition, float a_fTime, unsigned int a_uLoopCount,
                qC3dSoundInstance* a_pInstance) const;
    bool IsLoaded() const { return m_ptrSound.Get() != nullptr; }

    qCResourceRef m_rrSound;
    qCTResourcePtr<qCSound> m_ptrSound;                    // null until loaded
    float m_fGaspDuration = 0.25f;
    float m_fVolume = 0.5f;
    float m_fMinDistance = 25.0f;
    float m_fMaxDistance = 100.0f;
    float m_fPitch = 1.0f;
    float m_fPitchRandom = 0.0f;
    qCSoundFade m_oFade;
    bool m_b2d = false;
    bool m_bCanLoop = false;
    mutable float m_fLastPlayTime = 0.0f;                  // not stored

private:
    void _LoadRef();
    void _UnloadRef();
    bool _Throttle(float a_fTime) const;                   // true: plays, and the time is kept
};
