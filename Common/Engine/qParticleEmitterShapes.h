// The emitter kinds that place new particles and give them their first
// speed. Positions and speeds are made in the emitter's frame, moved by the
// emitter's transform and, for world-space effects on a node, by the node.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Math/qRandVec.h"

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
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    // The offset, moved inside a cube of the random radius.
    qCVec3 ComputeLocalSpawnPosition(qCRandom& a_roRandom) const;
    qCVec3 const& GetLocalOffset() const { return m_vLocalOffset; }
    void UiSetLocalOffset(qCVec3 const& a_v);
    float GetRandomRadius() const { return m_fRandomRadius; }
    void UiSetRandomRadius(float a_f);
    qCVec3 const& GetSpeedMean() const { return m_vSpeedMean; }
    void UiSetSpeedMean(qCVec3 const& a_v);
    qCVec3 const& GetSpeedBias() const { return m_vSpeedBias; }
    void UiSetSpeedBias(qCVec3 const& a_v);   // negative components become 0
    void SetSpeedBias(qCVec3 const& a_v) { m_vSpeedBias = a_v; }
    bool GetInterpolate() const { return m_bInterpolateBetweenFrames; }
    void UiSetInterpolate(bool a_b);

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
    unsigned int _EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod, float a_fStep,
                             float a_fDt) override;
    // Emit with the generator given: the series' loop passes its own copy of the state.
    qCParticleTankSprite* _EmitWith(qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject,
                                    qSEmitLerp const& a_roLerp);
    void GetWorldBox(qCBox3& a_roBox) const override;

    qCVec3 m_vPreviousPos = qCVec3(3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f);   // none yet
    // The kind's auxiliary vectors, -1 to 1 per component (the point has no fallback that draws them).
    static qCRandVec3 ms_oAuxRandom;
};

class qC3dParticleEmitterBoxSettings : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qC3dParticleEmitterBoxSettings, qI3dParticleEmitterSetting, 114617859)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterBoxSettings() = default;
    qC3dParticleEmitterBoxSettings(qC3dParticleEmitterBoxSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    qCBox3 const& GetExtent() const { return m_oExtent; }
    void UiSetExtent(qCBox3 const& a_o);
    qCVec3 const& GetSpeedMean() const { return m_vSpeedMean; }
    void UiSetSpeedMean(qCVec3 const& a_v);
    qCVec3 const& GetSpeedBias() const { return m_vSpeedBias; }
    void UiSetSpeedBias(qCVec3 const& a_v);   // negative components become 0
    void SetSpeedBias(qCVec3 const& a_v) { m_vSpeedBias = a_v; }

    qCBox3 m_oExtent = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
    qCVec3 m_vSpeedMean;
    qCVec3 m_vSpeedBias;
};

class qC3dParticleEmitterBox : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qC3dParticleEmitterBox, qI3dParticleEmitter, 114617852)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterBox() = default;
    qC3dParticleEmitterBox(qC3dParticleEmitterBox const&) = default;
    void OnSettingsChanged() override;      // takes the extent
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp) override;
    unsigned int _EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod, float a_fStep,
                             float a_fDt) override;
    // Emit with the generator given: the series' loop passes its own copy of the state.
    qCParticleTankSprite* _EmitWith(qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject,
                                    qSEmitLerp const& a_roLerp);
    void GetWorldBox(qCBox3& a_roBox) const override;

    qCBox3 m_oExtent = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
};

class qC3dParticleEmitterCylinderSettings : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qC3dParticleEmitterCylinderSettings, qI3dParticleEmitterSetting, 190544151)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterCylinderSettings() = default;
    qC3dParticleEmitterCylinderSettings(qC3dParticleEmitterCylinderSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    // The local position (y across the height) and the direction the speed follows.
    void ComputeSpawnPosition(qCRandom& a_roRandom, qCVec3& a_rvPos, qCVec3& a_rvDir) const;
    qCVec3 const& GetSpeed() const { return m_vSpeed; }
    void UiSetSpeed(qCVec3 const& a_v);
    float GetRadius() const { return m_fRadius; }
    void UiSetRadius(float a_f);
    float GetHeight() const { return m_fHeight; }
    void UiSetHeight(float a_f);
    bool GetCorrolarPosition() const { return m_bCorrolarPosition; }
    void UiSetCorrolarPosition(bool a_b);

    qCVec3 m_vSpeed;                        // out from the axis, about it, along it
    float m_fHeight = 1.0f;
    float m_fRadius = 1.0f;
    bool m_bCorrolarPosition = false;       // on the rim rather than inside the disc
};

class qC3dParticleEmitterCylinder : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qC3dParticleEmitterCylinder, qI3dParticleEmitter, 190544154)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterCylinder() = default;
    qC3dParticleEmitterCylinder(qC3dParticleEmitterCylinder const&) = default;
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp) override;
    unsigned int _EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod, float a_fStep,
                             float a_fDt) override;
    // Emit with the generator given: the series' loop passes its own copy of the state.
    qCParticleTankSprite* _EmitWith(qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject,
                                    qSEmitLerp const& a_roLerp);
    void GetWorldBox(qCBox3& a_roBox) const override;

    static qCRandVec3 ms_oAuxRandom;        // directions when the radius is 0
};

class qC3dParticleEmitterSphereSettings : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qC3dParticleEmitterSphereSettings, qI3dParticleEmitterSetting, 79622928)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterSphereSettings() = default;
    qC3dParticleEmitterSphereSettings(qC3dParticleEmitterSphereSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    qCVec3 const& GetSpeed() const { return m_vSpeed; }
    void UiSetSpeed(qCVec3 const& a_v);
    float GetRadius() const { return m_fRadius; }
    void UiSetRadius(float a_f);
    bool GetOnSurface() const { return m_bOnSurface; }
    void UiSetOnSurface(bool a_b);

    qCVec3 m_vSpeed;                        // out from the centre, about the y axis, along it
    float m_fRadius = 1.0f;
    bool m_bOnSurface = true;
};

class qC3dParticleEmitterSphere : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qC3dParticleEmitterSphere, qI3dParticleEmitter, 79622919)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEmitterSphere() = default;
    qC3dParticleEmitterSphere(qC3dParticleEmitterSphere const&) = default;
    void OnSettingsChanged() override;      // takes the radius
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp) override;
    unsigned int _EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod, float a_fStep,
                             float a_fDt) override;
    // Emit with the generator given: the series' loop passes its own copy of the state.
    qCParticleTankSprite* _EmitWith(qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject,
                                    qSEmitLerp const& a_roLerp);
    void GetWorldBox(qCBox3& a_roBox) const override;
    // The local position and direction; one more draw off the surface.
    void ComputeSpawnPosition(qCRandom& a_roRandom, bool a_bOnSurface, qCVec3& a_rvPos, qCVec3& a_rvDir) const;

    float m_fRadius = 1.0f;
    static qCRandVec3 ms_oAuxRandom;        // directions when the radius is 0
};

// Test-only: the shared emitter and effector generators, the three kinds'
// auxiliary vector generators and the legacy objects' generator back to
// state 1, as at start-up.
void _qResetParticleEmitterGenerators();
