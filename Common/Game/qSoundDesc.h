// qCSoundDesc: how one sound resource is played (volume, pitch, distances,
// fade, a minimum delay between plays). Loading and playing go through the
// installed sound player (the audio module, or a test's recorder); with none
// installed nothing loads and nothing plays.
#pragma once

#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"

class qCSoundDesc;

// What the sound description asks of the audio side.
class qISoundDescPlayer
{
public:
    virtual ~qISoundDescPlayer() = default;
    virtual bool Load(qCSoundDesc const& a_roDesc) = 0;                // true: the sound can play
    virtual void Unload(qCSoundDesc const& a_roDesc) = 0;
    virtual void Play2d(qCSoundDesc const& a_roDesc, float a_fTime, unsigned int a_uLoopCount, float a_fVolume) = 0;
};
void qSetSoundDescPlayer(qISoundDescPlayer* a_pPlayer);   // null: none
qISoundDescPlayer* qGetSoundDescPlayer();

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
    void GameRegister();                                   // last play time 0, then loaded
    void GameUnregister();
    // Plays when loaded and the throttle lets it: both times 0, the clock went
    // back, or at least the gasp duration since the last play.
    void Play2d(float a_fTime, unsigned int a_uLoopCount, float a_fVolumeFactor = 1.0f) const;
    bool IsLoaded() const { return m_bLoaded; }

    qCResourceRef m_rrSound;
    float m_fGaspDuration = 0.25f;
    float m_fVolume = 0.5f;
    float m_fMinDistance = 25.0f;
    float m_fMaxDistance = 100.0f;
    float m_fPitch = 1.0f;
    float m_fPitchRandom = 0.0f;
    float m_fFadeIn = -1.0f, m_fFadeOut = -1.0f;
    bool m_b2d = false;
    bool m_bCanLoop = false;
    mutable float m_fLastPlayTime = 0.0f;                  // not stored

private:
    bool m_bLoaded = false;
};
