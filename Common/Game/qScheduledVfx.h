// Scheduled visual effects: a group of visual effects played on a cinematic
// timeline whose control blocs start and stop named effects and whose event
// blocs send named events to the owner. The settings are data; an instance
// owns a copy of the timeline and the runtimes; a pool lets one description
// play many times at once, reusing instances that finished. Main thread.
#pragma once

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qVisualEffect.h"

class qCGameLevel;
class qCGameScene;
class qCScheduledVfx;
class qCScheduler;

class qCScheduledVfxSettings : public qISerializable
{
    qDECLARE_CLASS(qCScheduledVfxSettings, qISerializable, 5413163)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCScheduledVfxSettings() = default;
    qCScheduledVfxSettings(qCScheduledVfxSettings const&) = delete;
    qCScheduledVfxSettings& operator=(qCScheduledVfxSettings const&) = delete;
    // Group, timeline, loop (minor >= 1), spread (minor >= 2).
    bool Serialize(qISerializer& a_roSerializer) override;

    // A looping 1 s timeline with one control bloc driving a default particle
    // effect, both named "Particle1".
    void CreateDefaultParticleSetup();
    // One runtime per setting, then the instance's timeline made anew.
    void SynchronizeRuntime(qCScheduledVfx& a_roInstance) const;
    void _HandleCinematicSync(qCScheduledVfx& a_roInstance) const;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
    {
        m_oSetting.DebugDrawAt(a_m, a_r, a_o);
    }
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const { m_oSetting.ComputeWorldBoxAt(a_m, a_roBox); }
    void GameRegister() { m_oCine.LoadBlocsData(); }
    void GameUnregister() { m_oCine.UnloadBlocsData(); }

    qCVisualEffectSettings m_oSetting;
    qCCinematic m_oCine;
    bool m_bLoop = false;
    float m_fRandBetweenLoop = 0.0f;        // > 0: a random time added between two loops
};

class qCScheduledVfx : public qIGameNamedEventReceiver
{
    qDECLARE_VIRTUAL_CLASS(qCScheduledVfx, qCNullClass, 51414162)

public:
    static constexpr int c_iStepPriority = -19100;
    static constexpr unsigned int c_uStepId = 51414162;

    virtual unsigned int GetClassId() const { return c_uClassId; }
    qCScheduledVfx() = default;
    qCScheduledVfx(qCScheduledVfx const&) = delete;
    qCScheduledVfx& operator=(qCScheduledVfx const&) = delete;
    ~qCScheduledVfx() override;             // out of its step; effects and timeline go with it

    void SetContext(qCGameLevel* a_pLevel, qCGameScene* a_pScene);
    // The node also gives the scheduler (its scene graph's) the instance updates in.
    void Attach(qI3dGraphNode& a_roNode);
    void Detach();                          // stopped at once, detached, bloc data unloaded
    bool IsAttached() const { return m_oEffects.m_pAttachedNode != nullptr; }
    qI3dGraphNode* GetAttachedNode() const { return m_oEffects.m_pAttachedNode; }
    void SetTransform(qCMatrix4 const& a_m);
    bool IsStarted() const { return m_oCine.m_oPlayer.m_bIsPlaying; }
    void Start(qSTime const& a_roTime);     // the time plays no part
    // While playing: the player stops, the step is left, the finished signal
    // fires once and is emptied. Every effect is stopped in any case.
    void Stop(bool a_bImmediate);
    void StartStop(bool a_bStart, qSTime const& a_roTime, bool a_bImmediate);
    void SendNamedEvent(qCGameNamedEvent const& a_roEvent);
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) override;
    bool ContainsBlocEvent(qCTStr<char> const& a_rsName) const;
    bool ContainsStickTimeBlocEvent(qCTStr<char> const& a_rsName) const;
    qIRsRuntime* FindRuntimeByType(qIMetaClass const& a_roClass);   // the exact class
    bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser) { return m_oEffects.TraverseRuntimes(a_roTraverser); }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const;

    void _RandomizedRestart();
    void _RegUpdate();
    void _UnregUpdate(bool);
    void _UpdateCallback(qSTime const& a_roTime);
    void _RaiseFinished();                  // the signal, then its listeners are dropped

    bool m_bRegistered = false;
    qCScheduler* m_pScheduler = nullptr;
    qCTCall1<qCGameNamedEvent const&> m_oNamedEventHandler;
    qCTCallSignal1<qCScheduledVfx&> m_oFinishedSignal;
    unsigned long long m_uTag = 0;          // the owner's key; 0 after every pool start
    qCVisualEffectRtPool m_oEffects;
    qCCinematic m_oCine;
    bool m_bLoop = false;
    float m_fRandBetweenLoop = 0.0f;
    float m_fBaseDuration = 1.0f;           // the timeline's duration when synchronised
};

class qCScheduledVfxPool
{
    qDECLARE_CLASS(qCScheduledVfxPool, qCNullClass, 51424163)

public:
    qCScheduledVfxPool() = default;
    qCScheduledVfxPool(qCScheduledVfxPool const&) = delete;
    qCScheduledVfxPool& operator=(qCScheduledVfxPool const&) = delete;
    ~qCScheduledVfxPool() { StopAndFreeAll(); }

    void Setup(qCScheduledVfxSettings const& a_roSettings, qI3dGraphNode& a_roNode, qCGameLevel* a_pLevel,
               qCGameScene* a_pScene);
    // The first instance not started, else a new synchronised one, placed,
    // optionally traversed, started and tagged 0. Null without settings.
    qCScheduledVfx* StartNew(qCMatrix4 const& a_m, qSTime const& a_roTime, qIRsRuntimeTraverser* a_pTraverser,
                             qI3dGraphNode* a_pNode);
    void StopAll(bool a_bImmediate);
    // Instances stay in the pool for reuse.
    void StopAndDetachByTag(unsigned long long a_uTag, bool a_bImmediate);
    void StopAndFreeAll();
    void Teardown();                        // StopAndFreeAll, then every pointer cleared
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const;

    qCScheduledVfxSettings const* m_pSettings = nullptr;
    qI3dGraphNode* m_pDefaultNode = nullptr;
    qCTVector<qCScheduledVfx*> m_vpInstances;   // owned
    qCGameLevel* m_pLevel = nullptr;
    qCGameScene* m_pScene = nullptr;
};
