// Two small users of the event layer: a sound event as an ingredient of a
// visual effect, played where the effect is attached and following its
// transform; and a sample level object that drives a parameter of a
// code-driven event with a sine of the scene time.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/Engine/qVisualEffect.h"
#include "Common/Game/qPositionedGo.h"

class qCSoundLibEventVisualEffectSetting : public qIVisualEffectSetting
{
    qDECLARE_CLASS(qCSoundLibEventVisualEffectSetting, qIVisualEffectSetting, 219858404)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSoundLibEventVisualEffectSetting() = default;
    qCSoundLibEventVisualEffectSetting(qCSoundLibEventVisualEffectSetting const&) = delete;
    ~qCSoundLibEventVisualEffectSetting() override;             // the event released when bound

    bool Serialize(qISerializer& a_roSerializer) override;     // the setting part, the event, bound once read
    qIMetaClass* GetRuntimeClass() const override;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    // On each axis a half-size of the event's maximum distance around the box's centre.
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override;

    qCSoundLibDataDrivenEvent m_oEvent;
};

class qCSoundLibEventVisualEffect : public qIVisualEffect
{
    qDECLARE_CLASS(qCSoundLibEventVisualEffect, qIVisualEffect, 219858403)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSoundLibEventVisualEffect() = default;
    qCSoundLibEventVisualEffect(qCSoundLibEventVisualEffect const&) = delete;
    ~qCSoundLibEventVisualEffect() override { m_oInstance.Abandon(); }

    qCSoundLibEventVisualEffectSetting const* GetEventSettings() const
    {
        return static_cast<qCSoundLibEventVisualEffectSetting const*>(m_pSettings);
    }
    void Attach(qI3dGraphNode& a_roNode) override { m_pAttachedNode = &a_roNode; }
    void Detach() override;                         // the sound stops at once
    void Start(qSTime const& a_roTime) override;    // at the node's world position; nothing while detached
    void Stop(bool a_bImmediate) override { m_oInstance.TryStop(a_bImmediate); }
    void SetTransform(qCMatrix4 const& a_m) override;   // a stopped sound ignores it
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const override;
    bool TraverseRuntimes(qIRsRuntimeTraverser&) override { return false; }

    qI3dGraphNode* m_pAttachedNode = nullptr;
    qCSoundLibEventXdInstance m_oInstance;
};

class qCSampleSoundLibCodeDrivenEventGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCSampleSoundLibCodeDrivenEventGo, qCPosRotGo, 8801)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSampleSoundLibCodeDrivenEventGo();
    qCSampleSoundLibCodeDrivenEventGo(qCSampleSoundLibCodeDrivenEventGo const&) = delete;
    ~qCSampleSoundLibCodeDrivenEventGo() override { m_oInstance.Abandon(); }

    bool Serialize(qISerializer& a_roSerializer) override;     // position-rotation part, the event
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    // Obtains its 3D instance, starts it at the initial position and binds "Foo" and "Bar".
    void GameStart() override;
    void GameStop() override;
    void GameUpdate(qSTime const& a_roTime) override;          // "Foo" = sin(2 pi t), t the scene's time
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    float GetCurrentParamValue() const;
    void _InstanceFinished(qCSoundLibEventInstance& a_roInstance, bool a_bStolen);

    qCSoundLibCodeDrivenEvent m_oEvent;
    qCSoundLibEvent3dInstance m_oInstance;
    qCSoundLibCodeDrivenEventParameterInstance m_aoParams[2];
};

// The parameters the sample object expects: "Foo" and "Bar".
extern qCSoundLibCodeDrivenEventParameter const c_aSampleCodeDrivenEventParams[2];
