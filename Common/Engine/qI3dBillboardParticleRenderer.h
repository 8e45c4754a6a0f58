// The billboard particle renderer, the default kind: one camera-facing quad
// per particle drawn with one material. Small tanks go to the scene graph's
// merger and are drawn in batches; the render module builds the quads.
// Render runs on the main thread only.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qMaterial.h"

class qI3dBillboardParticleRendererSettings : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qI3dBillboardParticleRendererSettings, qI3dParticleRendererSetting, 79647733)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qI3dBillboardParticleRendererSettings() = default;
    qI3dBillboardParticleRendererSettings(qI3dBillboardParticleRendererSettings const&) = delete;
    // Minor 0 held a texture reference, read and dropped; the material loads after reading.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Data saved under the class's former name reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    qIMetaClass* GetRuntimeClass() const override;
    qCResourceRef const& Ui_GetMaterialRef() const { return m_rrMaterial; }
    // Assigns and, unless empty, loads at once; a failed load leaves the pointer null.
    void Ui_SetMaterialRef(qCResourceRef const& a_roRef);
    void _LoadMaterial();

    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourcePtr<qCMaterial> m_pMaterial;     // null until the reference loads
};

class qI3dBillboardParticleRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qI3dBillboardParticleRenderer, qI3dParticleRenderer, 79647663)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qI3dBillboardParticleRenderer() = default;
    // The reflected copy: settings, active switch and world box.
    qI3dBillboardParticleRenderer(qI3dBillboardParticleRenderer const& a_ro) : qI3dParticleRenderer(), m_oWorldBox(a_ro.m_oWorldBox)
    {
        m_pSettings = a_ro.m_pSettings;
        m_bActive = a_ro.m_bActive;
    }
    // True only when a primitive of its own was inserted and taken; merged
    // particles answer false.
    bool Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                qCParticlesEmitter3dObject& a_roObject) override;

    qCBox3 m_oWorldBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));   // culled and drawn with, last Render
};
