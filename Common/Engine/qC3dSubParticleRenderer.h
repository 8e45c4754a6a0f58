// The sub-effect particle renderer: every living particle of a tank plays a
// nested particle effect through an emitter object of its own, which follows
// the particle and sees it as its parent particle. Emitters of vanished slots
// wait in a spare list for reuse. Main thread only: an effect that uses it
// never updates on a worker.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qParticleTank.h"

class qC3dSubParticleRendererSettings : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qC3dSubParticleRendererSettings, qI3dParticleRendererSetting, 114442595)

public:
    // Sub-effects inside sub-effects: data nesting them deeper than this fails
    // to load, so that neither loading nor playing recurses without bound.
    static constexpr unsigned int c_uMaxNesting = 3;

    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dSubParticleRendererSettings() = default;
    qC3dSubParticleRendererSettings(qC3dSubParticleRendererSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;   // from minor 1 the world switch, then the effect
    qIMetaClass* GetRuntimeClass() const override;

    bool m_bForceAttachToWorld = false;     // emitters hang under the graph's root, placed in world space
    qC3dParticleEffectSetting m_oParticleSetting;
    unsigned int m_uNestingAbove = 0;       // sub-effect levels around this one, as loading learned them
};

class qC3dSubParticleRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qC3dSubParticleRenderer, qI3dParticleRenderer, 114442598)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dSubParticleRenderer() = default;
    // The reflected copy shares the emitter pointers: it is a snapshot that
    // never releases them.
    qC3dSubParticleRenderer(qC3dSubParticleRenderer const& a_ro);
    ~qC3dSubParticleRenderer() override;

    // Keeps one emitter per living slot; inserts nothing itself.
    bool Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                qCParticlesEmitter3dObject& a_roObject) override;
    void Update(qCParticleTank const& a_roTank, qSTime const& a_roTime) override;   // empty: emitters stop emitting
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qI3dGraphNode* a_pNode) const override;
    void Stop(bool a_bImmediate) override;  // immediate: ClearAll
    bool UpdateCanBeMultithreaded() const override { return false; }
    void OnDeactivated() override { ClearAll(); }
    void ClearAll();                        // every emitter, slot or spare, stopped and destroyed
    qC3dSubParticleRendererSettings const* GetSubSettings() const
    {
        return static_cast<qC3dSubParticleRendererSettings const*>(m_pSettings);
    }

    qCTVector<qCParticlesEmitter3dObject*> m_vpEmitters;       // per slot, owned, null where none
    qCTVector<qCParticlesEmitter3dObject*> m_vpSpareEmitters;  // owned, detached
    qCTVector<unsigned int> m_vSerials;     // the tank serial each slot's emitter follows; 0: none
    qCTVector<qCParticleTankSprite> m_vParentCopies;           // what each slot's emitter sees as its parent
    bool m_bOwnsEmitters = true;            // false for a reflected copy
};
