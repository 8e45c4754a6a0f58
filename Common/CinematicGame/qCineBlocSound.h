// The sound bloc: plays its sound description when the play head enters it,
// in 2D or at the cinematic's origin, and stops it when the head leaves.
// Each bloc keeps its own instances, so stopping one bloc stops no other.
#pragma once

#include "Common/Audio/qSoundInstance.h"
#include "Common/Cinematic/qCineBloc.h"
#include "Common/Game/qSoundDesc.h"

class qCCineBlocSound : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocSound, qICineBloc, 20520690)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCCineBlocSound() = default;
    qCCineBlocSound(qCCineBlocSound const&) = delete;
    qCCineBlocSound& operator=(qCCineBlocSound const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Bloc base; minors 0-1: the bare sound reference; duration; from 2: the description.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the description's
    float GetDuration() const override { return m_fDuration; }        // not settable
    void LoadData() override;                                         // also loads the sound
    void UnloadData() override;                                       // stops a sound still playing
    // Loop count 0xFFFFFFFF when the description can loop; nothing without a scene.
    void Entering(qSTime const& a_roTime) override;
    // Stops both instances and forgets the last play, so the next pass plays again.
    void Exiting(qSTime const& a_roTime) override;

    float m_fDuration = 5.0f;
    qCSoundDesc m_oDesc;
    qC3dSoundInstance m_o3dInstance;
    qCSoundInstance m_o2dInstance;

private:
    void _StopSounds();
};
