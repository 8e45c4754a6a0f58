// The emitter kinds that place new particles and give them their first
// speed. Positions and speeds are made in the emitter's frame, moved by the
// emitter's transform and, for world-space effects on a node, by the node.
#pragma once

#include "Common/Engine/qParticleEffect.h"

class qC3dParticleEmitterPointSettings : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qC3dParticleEmitterPointSettings, qI3dParticleEmitterSetting, 79481082)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterPointSettings() = default;
    qC3dParticleEmitterPointSettings(qC3dParticleEmitterPointSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override;
    // The offset, moved inside a cube of the random radius.
    qCVec3 ComputeLocalSpawnPosition(qCRandom& a_roRandom) const;
    void UiSetSpeedBias(qCVec3 const& a_v);   // negative components become 0
    void SetSpeedBias(qCVec3 const& a_v) { m_vSpeedBias = a_v; }

    float m_fRandomRadius = 0.0f;
    qCVec3 m_vSpeedMean;
    qCVec3 m_vSpeedBias;
    qCVec3 m_vLocalOffset;
    bool m_bInterpolateBetweenFrames = false;
};

class qC3dParticleEmitterPoint : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qC3dParticleEmitterPoint, qI3dParticleEmitter, 79481044)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterPoint() = default;
    qC3dParticleEmitterPoint(qC3dParticleEmitterPoint const&) = default;
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp) override;
    void GetWorldBox(qCBox3& a_roBox) const override;

    qCVec3 m_vPreviousPos = qCVec3(3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f);   // none yet
};
