// The particle bloc: while the play head is inside it, an emitter of its own
// under the scene graph's root runs the bloc's particle settings. Each
// entering builds a fresh emitter; leaving destroys it with its particles.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qParticleEffect.h"

class qCParticlesEmitter3dObject;

class qCCineBlocParticle : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocParticle, qICineBloc, 73763137)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCCineBlocParticle() = default;
    qCCineBlocParticle(qCCineBlocParticle const&) = delete;
    qCCineBlocParticle& operator=(qCCineBlocParticle const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;            // bloc base, settings, duration
    float GetDuration() const override { return m_fDuration; }        // not settable
    void Entering(qSTime const& a_roTime) override;                   // nothing without a scene
    void Exiting(qSTime const& a_roTime) override;
    void UnloadData() override;                                       // takes away an emitter still there

    qC3dParticleEffectSetting m_oParticleSetting;
    float m_fDuration = 5.0f;
    qCParticlesEmitter3dObject* m_pEmitter = nullptr;                 // owned while the bloc is active

private:
    void _DestroyEmitter();
};
