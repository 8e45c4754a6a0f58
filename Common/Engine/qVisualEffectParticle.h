// The particle kind of visual effect: the setting embeds a particle effect
// setting; the runtime embeds an emitter object that carries the effect and
// hangs it on the node the effect is attached to.
#pragma once

#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Engine/qVisualEffect.h"

class qCVisualEffectParticleSetting : public qIVisualEffectSetting
{
    qDECLARE_CLASS(qCVisualEffectParticleSetting, qIVisualEffectSetting, 136134406)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVisualEffectParticleSetting() = default;
    bool Serialize(qISerializer& a_roSerializer) override;       // the base, then the embedded setting
    qIMetaClass* GetRuntimeClass() const override;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override
    {
        m_oEffectSetting.DebugDrawAt(a_m, a_r, a_o);
    }
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override
    {
        m_oEffectSetting.ComputeWorldBoxAt(a_m, a_roBox);
    }
    void CreateDefaultSphereBillboardSetup() { m_oEffectSetting.CreateDefaultSphereBillboardSetup(); }

    qC3dParticleEffectSetting m_oEffectSetting;
};

class qCVisualEffectParticle : public qIVisualEffect
{
    qDECLARE_CLASS(qCVisualEffectParticle, qIVisualEffect, 136134523)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVisualEffectParticle() = default;
    qCVisualEffectParticle(qCVisualEffectParticle const&) = delete;
    ~qCVisualEffectParticle() override;     // off its node first: the node would destroy it

    qCVisualEffectParticleSetting const* GetParticleSettings() const
    {
        return static_cast<qCVisualEffectParticleSetting const*>(m_pSettings);
    }
    void OnSettingsChanged() override;      // the effect's runtimes follow the embedded setting
    void Attach(qI3dGraphNode& a_roNode) override;
    void Detach() override;
    void SetTransform(qCMatrix4 const& a_m) override { m_oEmitter.m_oEffect.SetTransform(a_m); }
    void Start(qSTime const& a_roTime) override;                 // auto emission allowed, then StartEmit
    void Stop(bool a_bImmediate) override { m_oEmitter.StopAutoEmit(a_bImmediate); }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    void SetContextScene(qCGameScene* a_pScene) override { m_pContextScene = a_pScene; }
    // Itself, then the particle effect's runtimes.
    bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser) override;

    qCParticlesEmitter3dObject m_oEmitter;
    qCGameScene* m_pContextScene = nullptr;
};
