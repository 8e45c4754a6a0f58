// The sound kind of visual effect: the setting embeds a sound description;
// the runtime plays it through its own positional instance once it has both
// a node and a scene, and stops it when taken off the node.
#pragma once

#include "Common/Audio/qSoundInstance.h"
#include "Common/Engine/qVisualEffect.h"
#include "Common/Game/qSoundDesc.h"

class qCVisualEffectSoundSetting : public qIVisualEffectSetting
{
    qDECLARE_CLASS(qCVisualEffectSoundSetting, qIVisualEffectSetting, 203875827)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVisualEffectSoundSetting() = default;
    ~qCVisualEffectSoundSetting() override { m_oSoundDesc.GameUnregister(); }
    // The base, then the description, registered once read.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    void ComputeWorldBoxAt(qCMatrix4 const&, qCOBox3&) const override {}   // the box stays as given

    qCSoundDesc m_oSoundDesc;
};

class qCVisualEffectSound : public qIVisualEffect
{
    qDECLARE_CLASS(qCVisualEffectSound, qIVisualEffect, 203875824)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVisualEffectSound() = default;
    qCVisualEffectSound(qCVisualEffectSound const&) = delete;

    qCVisualEffectSoundSetting const* GetSoundSettings() const
    {
        return static_cast<qCVisualEffectSoundSetting const*>(m_pSettings);
    }
    void Attach(qI3dGraphNode& a_roNode) override { m_pAttachedNode = &a_roNode; }
    void Detach() override;                 // stops the sound when it had a node
    // Needs a node and a scene: 2D or at the instance's position, at the scene's game time.
    void Start(qSTime const& a_roTime) override;
    void Stop(bool) override { m_oInstance.Stop(); }              // at once either way
    // 3D with node and scene only: the translation through the node's world matrix.
    void SetTransform(qCMatrix4 const& a_m) override;
    void SetContextScene(qCGameScene* a_pScene) override { m_pContextScene = a_pScene; }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    // A sound ends every traversal.
    bool TraverseRuntimes(qIRsRuntimeTraverser&) override { return false; }

    qCGameScene* m_pContextScene = nullptr;
    qI3dGraphNode* m_pAttachedNode = nullptr;
    qC3dSoundInstance m_oInstance;
};
