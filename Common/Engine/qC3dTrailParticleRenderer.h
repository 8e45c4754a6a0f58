// The trail particle renderer: one emit point of an embedded trail object
// follows each live particle, so that every particle leaves a ribbon. Its
// update ages the trails and rebuilds their mesh on the main thread only:
// it keeps any effect that uses it off the worker threads.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qTrailGraphic3dObject.h"

class qC3dTrailParticleRendererSettings : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qC3dTrailParticleRendererSettings, qI3dParticleRendererSetting, 133007409)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dTrailParticleRendererSettings() = default;
    qC3dTrailParticleRendererSettings(qC3dTrailParticleRendererSettings const&) = delete;
    // The size factor from minor 1; the material loads after reading.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    qCResourceRef const& Ui_GetMaterial() const { return m_rrMaterial; }
    void Ui_SetMaterial(qCResourceRef const& a_roRef);   // loads at once unless empty
    void _LoadMaterial();

    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourcePtr<qCMaterial> m_pMaterial;     // null until the reference loads
    float m_fSegmentLengthMax = 1.0f;
    qCVec3 m_v3TrailFront = qCVec3(0.0f, 1.0f, 0.0f);   // crossed with the velocity for the ribbon's side
    float m_fPersistence = 1.0f;                // the trails' lifetime, seconds
    float m_fSizeFactor = 1.0f;
};

class qC3dTrailParticleRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qC3dTrailParticleRenderer, qI3dParticleRenderer, 133007405)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dTrailParticleRenderer() = default;
    qC3dTrailParticleRenderer(qC3dTrailParticleRenderer const&) = delete;
    ~qC3dTrailParticleRenderer() override { ClearAll(); }

    // Moves one emit point per live particle (a slot taken by a new particle
    // ends the old ribbon at once), then draws the trails; nothing without a
    // loaded material.
    bool Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                qCParticlesEmitter3dObject& a_roObject) override;
    void Update(qCParticleTank const& a_roTank, qSTime const& a_roTime) override;   // an empty tank clears all
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qI3dGraphNode* a_pNode) const override;
    bool UpdateCanBeMultithreaded() const override { return false; }
    void OnDeactivated() override { ClearAll(); }
    void ClearAll();                        // every emit point released softly

    qCTVector<qCTrailEmitPoint*> m_vpEmitPoints;   // per particle slot; null where none
    qCTVector<unsigned int> m_vuSerials;           // per slot: the serial of the particle followed
    qCTrailGraphic3dObject m_oTrailObject;         // never attached: updated and drawn from here
};
