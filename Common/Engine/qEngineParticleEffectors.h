// The effector kinds that read the game: fading particles near the game
// camera of the scene the effect plays in.
#pragma once

#include "Common/Engine/qParticleEffect.h"

class qC3dParticleEffectorFadeNearCamSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorFadeNearCamSettings, qI3dParticleEffectorSetting, 202770253)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorFadeNearCamSettings() = default;
    qC3dParticleEffectorFadeNearCamSettings(qC3dParticleEffectorFadeNearCamSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    qCFloatInterval m_oFadeInterval{1.0f, 3.0f};   // metres: hidden below the minimum, untouched from the maximum
};

class qC3dParticleEffectorFadeNearCam : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorFadeNearCam, qI3dParticleEffector, 202770252)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorFadeNearCam() = default;
    qC3dParticleEffectorFadeNearCam(qC3dParticleEffectorFadeNearCam const&) = default;
    // Nothing without a scene or a game; the camera comes into the
    // particles' frame through the context's world matrix.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};
