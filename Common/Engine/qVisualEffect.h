// Visual effects: named ingredients of a composed effect (a particle effect,
// a sound, ...) started, stopped and moved as one. Settings live in a group;
// each makes its runtime, and the runtimes of one group sit in a pool that
// fans every operation out to all of them in the group's order. Main thread.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Kernel/qString.h"

class qCGameScene;
class qI3dGraphNode;
class qIVisualEffect;

class qIVisualEffectSetting : public qIRsSettings
{
    qDECLARE_CLASS(qIVisualEffectSetting, qIRsSettings, 136134186)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // the name from minor 1
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sName; }
    virtual void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const = 0;
    virtual void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const = 0;

    qCTString<char> m_sName;                // the effect's name in its group

protected:
    qIVisualEffectSetting() = default;
};

class qIVisualEffect : public qIRsRuntime
{
    qDECLARE_CLASS(qIVisualEffect, qIRsRuntime, 136134277)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qIVisualEffect() = default;
    qIVisualEffect(qIVisualEffect const& a_ro) : qIRsRuntime() { m_pSettings = a_ro.m_pSettings; }

    // Every kind's operations; the base does nothing.
    virtual void Attach(qI3dGraphNode&) {}
    virtual void Detach() {}
    virtual void SetTransform(qCMatrix4 const&) {}                 // relative to the node
    virtual void Start(qSTime const&) {}
    virtual void Stop(bool) {}                                      // true: at once
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void SetContextScene(qCGameScene*) {}
    // Visits itself; false stops the traversal.
    virtual bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser) { return a_roTraverser.Traverse(*this); }
};

class qCVisualEffectSettings : public qCTRsSettingsGroup<qIVisualEffectSetting>
{
    qDECLARE_CLASS(qCVisualEffectSettings, qIRsSettingsGroup, 136134221)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVisualEffectSettings() = default;
    qCVisualEffectSettings(qCVisualEffectSettings const&) = delete;
    // Shares: both groups then list the same setting objects, which only one
    // of them may go on owning (the other empties its list first).
    qCVisualEffectSettings& operator=(qCVisualEffectSettings const& a_roOther);

    // One setting fills the box itself; otherwise the union of the settings'
    // world boxes under the identity (an empty box without settings).
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const;
};

class qCVisualEffectRtPool : public qCTRsRuntimePool<qIVisualEffect>
{
public:
    ~qCVisualEffectRtPool() override { Clear(); }   // while RuntimeRemove is still this class's

    void Attach(qI3dGraphNode& a_roNode);           // the node first, then every effect
    void Detach();                                  // every effect, then the node is forgotten
    void SetTransform(qCMatrix4 const& a_m);
    void Start(qSTime const& a_roTime);
    void Stop(bool a_bImmediate);
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const;
    void SetContextScene(qCGameScene* a_pScene);
    // Into each effect; false at the first that stops.
    bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser);

    // A late runtime gets the node and the scene the pool has.
    void RuntimeAdd(qIRsRuntime& a_roRuntime) override;
    void RuntimeRemove(qIRsRuntime& a_roRuntime) override;   // detached when the pool is attached

    qI3dGraphNode* m_pAttachedNode = nullptr;
    qCGameScene* m_pContextScene = nullptr;
};
