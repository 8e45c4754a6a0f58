// A particle effect: the settings (three ordered lists of emitter, effector
// and renderer settings plus pre-warm, seed and local space) and the runtime
// that keeps one runtime per setting and drives them in the fixed order emit,
// effect, integrate, render. The runtime kinds' own behaviour lives with
// each kind; here only what the effect calls on them.
#pragma once

#include "Common/Engine/qRsSettings.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qOBox3.h"
#include "Common/Serialization/qSerializer.h"

class qCDebugDrawInfo;
class qCGameScene;
class qCImRenderer;
class qCParticleTank;
class qCParticlesEmitter3dObject;
class qI3dGraphNode;
class qIDrawPrimitiveHandler;
struct qCParticleTankSprite;

// What every effector and renderer update receives; the time comes first so
// a renderer can take it where a time is expected.
struct qIPartEffectorCtx
{
    qSTime m_oTime;
    qCParticleTankSprite const* m_pParentParticle = nullptr;   // running as another particle's sub-effect
    qCMatrix4 const* m_pWorldMatrix = nullptr;                  // the emitter object's node
    qCGameScene* m_pGameScene = nullptr;
};

class qI3dParticleEmitterSetting : public qIRsSettings
{
    qDECLARE_CLASS(qI3dParticleEmitterSetting, qIRsSettings, 79480026)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // gated by the minor version, see the source
    virtual void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void ComputeWorldBoxAt(qCMatrix4 const&, qCOBox3&) const {}
    // The size maximum, times the square root of 2 when a rotation bound is not 0.
    virtual float ComputeParticlesHalfSizeMargin() const;
    // The editor's accessors: each UiSet stores and tells the listener, but
    // UiSetActive, which only stores.
    qCFloatInterval const& GetLifeTime() const { return m_oLife; }
    void UiSetLifeTime(qCFloatInterval const& a_o);
    float GetEmissionRate() const { return m_fEmissionRate; }
    void UiSetEmissionRate(float a_f);
    unsigned int GetEmissionBurst() const { return m_uEmissionBurst; }
    void UiSetEmissionBurst(unsigned int a_u);
    unsigned int GetEmissionBurstBias() const { return m_uEmissionBurstBias; }
    void UiSetEmissionBurstBias(unsigned int a_u);   // at most 32766
    void SetEmissionBurstBias(unsigned int a_u) { m_uEmissionBurstBias = a_u; }
    bool IsActive() const { return m_bActive; }
    void UiSetActive(bool a_b) { m_bActive = a_b; }
    bool GetAutoEmit() const { return m_bAutoEmit; }
    void UiSetAutoEmit(bool a_b);
    qCColor const& GetInitialColor() const { return m_cInitialColor; }
    void UiSetInitialColor(qCColor const& a_c);
    qCFloatInterval const& GetInitSize() const { return m_oSize; }
    void UiSetInitSize(qCFloatInterval const& a_o);
    qCFloatInterval const& GetRotSpeed() const { return m_oRotSpeed; }
    void UiSetRotSpeed(qCFloatInterval const& a_o);
    qCFloatInterval const& GetRotAngle() const { return m_oRotAngle; }
    void UiSetRotAngle(qCFloatInterval const& a_o);
    float GetEmissionDuration() const { return m_fEmissionDuration; }
    void UiSetEmissionDuration(float a_f);
    // A NaN life would make a particle that is counted but never dies.
    bool _HasUsableLife() const { return m_oLife.m_fMin == m_oLife.m_fMin && m_oLife.m_fMax == m_oLife.m_fMax; }

    qCFloatInterval m_oLife{1.0f, 2.0f};
    float m_fEmissionRate = 10.0f;
    unsigned int m_uEmissionBurst = 0;
    unsigned int m_uEmissionBurstBias = 0;
    bool m_bActive = true;                  // counts for the pre-warm time only
    bool m_bAutoEmit = true;
    qCColor m_cInitialColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qCFloatInterval m_oSize{1.0f, 1.0f};
    qCFloatInterval m_oRotSpeed{0.0f, 0.0f};
    qCFloatInterval m_oRotAngle{0.0f, 0.0f};
    float m_fEmissionDuration = 0.0f;       // 0: no limit

protected:
    qI3dParticleEmitterSetting() = default;
};

class qI3dParticleEmitter : public qIRsRuntime
{
    qDECLARE_CLASS(qI3dParticleEmitter, qIRsRuntime, 79480131)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // One update never emits more than this many particles per emitter,
    // whatever the rate or burst: the work stays bounded by something else
    // than the data.
    static constexpr unsigned int c_uMaxEmitsPerUpdate = 65536;
    // Unseeded effects' emitters, drawn from parallel steps: a concurrent
    // generator, state 1 at start-up.
    static qCRandom ms_oSharedRandom;

    struct qSEmitLerp
    {
        bool m_bLast = false;
        float m_fFactor = 0.0f;             // how far back toward the previous position
    };

    virtual void SetRandom(qCRandom* a_pRandom) { m_pRandom = a_pRandom ? a_pRandom : &ms_oSharedRandom; }
    qCRandom* GetRandom() const { return m_pRandom; }
    void UiSetActive(bool a_b) { m_bActive = a_b; }   // the effect skips an inactive emitter
    // The start's burst; the duration restarts.
    virtual void StartEmitIfNeeded(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime);
    // Emission over time at the settings' rate, the remainder carried on.
    virtual void EmitIfNeeded(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime);
    // Each kind: one particle, placed and sent by its shape, then _FinishParticle.
    virtual qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp) = 0;
    virtual void Stop(bool) {}
    // The draws every kind makes after its position and speed, in their order.
    qCParticleTankSprite& _FinishParticle(qCParticlesEmitter3dObject& a_roObject, qCVec3 const& a_vPos,
                                          qCVec3 const& a_vSpeed);
    // The same from the generator given (qParticleEmitSeries.h).
    inline qCParticleTankSprite& _FinishParticle(qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject,
                                                 qCVec3 const& a_vPos, qCVec3 const& a_vSpeed);
    // One update's emission over time: from a_rt, a particle every period
    // while before dt, at most c_uMaxEmitsPerUpdate; a_rt is left where the
    // series stopped; answers the count. Here one Emit call per particle;
    // the kinds run the same draws in a loop of their own.
    virtual unsigned int _EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod,
                                     float a_fStep, float a_fDt);
    virtual bool UpdateCanBeMultithreaded() const { return true; }
    // The settings' drawing at the emitter's transform, then the node's when there is one.
    virtual void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const;
    virtual void GetWorldBox(qCBox3&) const {}
    qI3dParticleEmitterSetting const* GetEmitterSettings() const
    {
        return static_cast<qI3dParticleEmitterSetting const*>(m_pSettings);
    }
    bool GetAutoEmit() const { return GetEmitterSettings() && GetEmitterSettings()->m_bAutoEmit; }

    // The kinds' series: a_roKind._EmitWith per particle, the generator's state
    // kept in a local copy unless it is the concurrent shared one.
    template <class TKind>
    static unsigned int _TEmitSeries(TKind& a_roKind, qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                     float a_fPeriod, float a_fStep, float a_fDt);

    bool m_bActive = true;
    float m_fEmissionCarry = 0.0f;          // from the next update's start to the next due particle
    float m_fRemainingDuration = 0.0f;
    qCMatrix4 m_mTransform = qCMatrix4::Identity;   // the emitter's place in the effect
    qCRandom* m_pRandom = &ms_oSharedRandom;

protected:
    qI3dParticleEmitter() = default;
    // For the kinds' reflected copies: the fields, not the generator's owner.
    qI3dParticleEmitter(qI3dParticleEmitter const& a_ro)
        : qIRsRuntime(), m_bActive(a_ro.m_bActive), m_fEmissionCarry(a_ro.m_fEmissionCarry),
          m_fRemainingDuration(a_ro.m_fRemainingDuration), m_mTransform(a_ro.m_mTransform), m_pRandom(a_ro.m_pRandom)
    {
        m_pSettings = a_ro.m_pSettings;
    }
};

class qI3dParticleEffectorSetting : public qIRsSettings
{
    qDECLARE_CLASS(qI3dParticleEffectorSetting, qIRsSettings, 79442090)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the active switch
    virtual void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual float ModifyParticlesHalfSizeMargin(float a_fMargin) const { return a_fMargin; }
    bool GetActive() const { return m_bActive; }
    void UiSetActive(bool a_b);             // the owner rebinds its runtimes on the notice

    bool m_bActive = true;

protected:
    qI3dParticleEffectorSetting() = default;
};

class qI3dParticleEffector : public qIRsRuntime
{
    qDECLARE_CLASS(qI3dParticleEffector, qIRsRuntime, 1941972)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnSettingsChanged() override;      // the active switch follows the settings
    virtual void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) = 0;
    // Null selects the shared generator.
    virtual void SetRandom(qCRandom* a_pRandom) { m_pRandom = a_pRandom ? a_pRandom : &ms_oSharedRandom; }
    qCRandom* GetRandom() const { return m_pRandom; }
    virtual void SetTransform(qCMatrix4 const&) {}
    virtual void Stop(bool) {}
    virtual bool UpdateCanBeMultithreaded() const { return true; }
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&, qI3dGraphNode*) const {}
    qI3dParticleEffectorSetting const* GetEffectorSettings() const
    {
        return static_cast<qI3dParticleEffectorSetting const*>(m_pSettings);
    }

    // Unseeded effects' effectors, drawn from parallel steps: a concurrent
    // generator, state 1 at start-up, never reseeded but by the tests' reset.
    static qCRandom ms_oSharedRandom;

    bool m_bActive = true;
    qCRandom* m_pRandom = &ms_oSharedRandom;

protected:
    qI3dParticleEffector() = default;
    // For the kinds' reflected copies: member by member, the generator's owner kept.
    qI3dParticleEffector(qI3dParticleEffector const& a_ro)
        : qIRsRuntime(), m_bActive(a_ro.m_bActive), m_pRandom(a_ro.m_pRandom)
    {
        m_pSettings = a_ro.m_pSettings;
    }
};

class qI3dParticleRendererSetting : public qIRsSettings
{
    qDECLARE_CLASS(qI3dParticleRendererSetting, qIRsSettings, 79644801)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the active switch
    virtual void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const {}
    bool IsActive() const { return m_bActive; }
    void UiSetActive(bool a_b);             // the runtime hears of it through OnSettingsChanged

    bool m_bActive = true;

protected:
    qI3dParticleRendererSetting() = default;
};

class qI3dParticleRenderer : public qIRsRuntime
{
    qDECLARE_CLASS(qI3dParticleRenderer, qIRsRuntime, 79644799)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    // Follows the settings' active switch: OnActivated or OnDeactivated on a change only.
    void OnSettingsChanged() override;
    // Inserts this renderer's primitives for the object's tank; main thread,
    // once per view. True when a primitive of its own was inserted.
    virtual bool Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                        qCParticlesEmitter3dObject& a_roObject) = 0;
    virtual void RenderToSceneGraph(qI3dGraphNode&, qCParticlesEmitter3dObject&) {}
    virtual void Update(qCParticleTank const&, qSTime const&) {}
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&, qI3dGraphNode*) const {}
    virtual void Stop(bool) {}
    virtual bool UpdateCanBeMultithreaded() const { return true; }
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    qI3dParticleRendererSetting const* GetRendererSettings() const
    {
        return static_cast<qI3dParticleRendererSetting const*>(m_pSettings);
    }

    bool m_bActive = true;                  // the settings' switch as last acted on

protected:
    qI3dParticleRenderer() = default;
};

// A settings group that holds only settings of its element base; a null
// setting or one of another class fails the load.
template <class T>
class qCTRsSettingsGroup : public qIRsSettingsGroup
{
public:
    void _GroupSlot() override {}
    static qIMetaClass* GetSettingsBaseClass() { return qCTRegisterClass<T>::MetaClass(); }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        if (!qIRsSettingsGroup::Serialize(a_roSerializer))
            return false;
        if (a_roSerializer.IsSaving() || a_roSerializer.IsGatheringObjects())
            return true;
        for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
            if (!dynamic_cast<T*>(m_vpSettings[u]))
            {
                Clear();
                m_vpSettings.Clear();
                return false;
            }
        return true;
    }
    T& Get(unsigned int a_u) const { return *static_cast<T*>(m_vpSettings[a_u]); }
    unsigned int GetCount() const { return m_vpSettings.GetLength(); }
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
    {
        for (unsigned int u = 0; u < GetCount(); ++u)
            Get(u).DebugDrawAt(a_m, a_r, a_o);
    }
};

template <class T>
class qCTRsRuntimePool : public qCRsRuntimePool
{
public:
    T& Get(unsigned int a_u) const { return *static_cast<T*>(m_vpRuntimes[a_u]); }
    unsigned int GetCount() const { return m_vpRuntimes.GetLength(); }
};

class qCParticleEmittersSettings : public qCTRsSettingsGroup<qI3dParticleEmitterSetting>
{
    qDECLARE_CLASS(qCParticleEmittersSettings, qIRsSettingsGroup, 79479851)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticleEmittersSettings() = default;
    qCParticleEmittersSettings(qCParticleEmittersSettings const&) = delete;
    qCParticleEmittersSettings& operator=(qCParticleEmittersSettings const&) = delete;    // two lists would own the same settings
    // One setting fills the box itself; more give their boxes' union under the identity.
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const;
};

class qCParticleModifiersSettings : public qCTRsSettingsGroup<qI3dParticleEffectorSetting>
{
    qDECLARE_CLASS(qCParticleModifiersSettings, qIRsSettingsGroup, 79443520)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticleModifiersSettings() = default;
    qCParticleModifiersSettings(qCParticleModifiersSettings const&) = delete;
    qCParticleModifiersSettings& operator=(qCParticleModifiersSettings const&) = delete;    // two lists would own the same settings
};

class qCParticleRenderersSettings : public qCTRsSettingsGroup<qI3dParticleRendererSetting>
{
    qDECLARE_CLASS(qCParticleRenderersSettings, qIRsSettingsGroup, 79644586)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticleRenderersSettings() = default;
    qCParticleRenderersSettings(qCParticleRenderersSettings const&) = delete;
    qCParticleRenderersSettings& operator=(qCParticleRenderersSettings const&) = delete;    // two lists would own the same settings
};

class qC3dParticleEffect;

class qC3dParticleEffectSetting : public qIRsSettings
{
    qDECLARE_CLASS(qC3dParticleEffectSetting, qIRsSettings, 81621757)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectSetting() = default;
    qC3dParticleEffectSetting(qC3dParticleEffectSetting const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    // Effectors, then emitters, then renderers.
    void SynchronizeRuntimePool(qC3dParticleEffect& a_roEffect) const;
    // Appends a point emitter (radius 0.25, size [0.25, 0.5], speed (0, 0, 5)
    // +- 1) and a billboard renderer with the sample particle material, loaded now.
    void CreateDefaultSphereBillboardSetup();
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const;
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const { m_oEmitSettings.ComputeWorldBoxAt(a_m, a_roBox); }
    float ComputeParticlesHalfSizeMargin() const;
    bool GetPreWarm() const { return m_bPreWarm; }
    void UiSetPreWarm(bool a_b);
    unsigned int GetSeed() const { return m_uSeed; }
    void UiSetSeed(unsigned int a_u);

    qCParticleEmittersSettings m_oEmitSettings;
    qCParticleModifiersSettings m_oEffectorSettings;
    qCParticleRenderersSettings m_oRenderSettings;
    bool m_bPreWarm = false;
    bool m_bUseLocalTransform = true;
    unsigned int m_uSeed = 0;               // 0: the kinds' shared generators
};

// The emitter runtimes' pool: the typed pool under a name of its own.
class qC3dParticleEmitterRtPool : public qCTRsRuntimePool<qI3dParticleEmitter>
{
};

class qC3dParticleEffect : public qIRsRuntime
{
    qDECLARE_CLASS(qC3dParticleEffect, qIRsRuntime, 81621784)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffect() = default;
    // The reflected copy: the same settings and switch, runtimes of its own.
    qC3dParticleEffect(qC3dParticleEffect const& a_roOther);

    // Pre-warm never runs longer than this, whatever the lives say.
    static constexpr float c_fMaxPreWarmTime = 60.0f;
    static constexpr float c_fPreWarmStep = 1.0f / 15.0f;

    qC3dParticleEffectSetting const* GetEffectSettings() const
    {
        return static_cast<qC3dParticleEffectSetting const*>(m_pSettings);
    }
    void StartEmit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime);
    void AutoEmit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime);
    void Emit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime);
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx);
    void RenderToSceneGraph(qI3dGraphNode& a_roNode, qCParticlesEmitter3dObject& a_roObject);
    void Stop(bool a_bImmediate);
    bool UpdateCanBeMultithreaded() const;
    void SetTransform(qCMatrix4 const& a_m);
    void SetActive(bool a_b) { m_bActive = a_b; }
    bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser);
    virtual void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const;
    virtual void GetWorldBox(qCBox3& a_roBox) const;

    qC3dParticleEmitterRtPool m_oEmitters;
    qCTRsRuntimePool<qI3dParticleEffector> m_oEffectors;
    qCTRsRuntimePool<qI3dParticleRenderer> m_oRenderers;
    bool m_bActive = true;
    qCRandom m_oRandom{1};
};
