// The light particle renderer: gives the lit particles of a tank omni lights
// of their own, up to a maximum, kept in the scene graph beside the emitter.
// It draws nothing; its lights are attached, moved and detached on the main
// thread only, so an effect that uses it never updates on a worker.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Containers/qVector.h"

class qC3dOmniLight;

class qC3dLightParticleRendererSettings : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qC3dLightParticleRendererSettings, qI3dParticleRendererSetting, 114431041)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dLightParticleRendererSettings() = default;
    qC3dLightParticleRendererSettings(qC3dLightParticleRendererSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;   // minor 0 held a dropped bool; 1 adds the deferred switch
    qIMetaClass* GetRuntimeClass() const override;

    bool m_bDeferred = true;                // copied into each light's deferred switch
    float m_fDiffuseIntensity = 1.0f;
    float m_fAmbientIntensity = 0.0f;
    float m_fRadiusFactor = 1.0f;           // light reach per unit of particle size
    float m_fInnerRadiusRatio = 0.0f;       // where the fall-off begins, as a share of the reach
    int m_iMaxLightCount = 10;
};

class qC3dLightParticleRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qC3dLightParticleRenderer, qI3dParticleRenderer, 114431039)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dLightParticleRenderer() = default;
    // The reflected copy shares the light pointers: one of the two must be
    // emptied without ClearAll (the copy is a snapshot, not an owner).
    qC3dLightParticleRenderer(qC3dLightParticleRenderer const& a_ro);
    ~qC3dLightParticleRenderer() override;

    bool Render(qIDrawPrimitiveHandler&, qI3dGraphNode&, qCParticlesEmitter3dObject&) override { return false; }
    // Light j follows the j-th lit particle in slot order; lights past the
    // last lit particle are detached and kept.
    void RenderToSceneGraph(qI3dGraphNode& a_roNode, qCParticlesEmitter3dObject& a_roObject) override;
    void Update(qCParticleTank const& a_roTank, qSTime const& a_roTime) override;   // an empty tank: ClearAll
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qI3dGraphNode* a_pNode) const override;
    void Stop(bool a_bImmediate) override;  // immediate: ClearAll
    bool UpdateCanBeMultithreaded() const override { return false; }
    void OnDeactivated() override { ClearAll(); }
    void ClearAll();                        // every light detached and destroyed
    qC3dLightParticleRendererSettings const* GetLightSettings() const
    {
        return static_cast<qC3dLightParticleRendererSettings const*>(m_pSettings);
    }

    qCTVector<qC3dOmniLight*> m_vpLights;   // owned
    bool m_bOwnsLights = true;              // false for a reflected copy
};
