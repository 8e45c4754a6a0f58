// The particle effect component: one full particle effect description played
// by an emitter object that registration builds under the scene's root. Its
// owner places it with a matrix and starts and stops it; it has no update of
// its own (the emitter object runs in its own step). Main thread only.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qParticleEffect.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"

class qCParticlesEmitter3dObject;
class qI3dGraphNode;
class qIRsSettingsGroup;
struct qSTime;

class qCGoCptParticleEffect : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptParticleEffect, qCGoComponent, 97598990)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptParticleEffect() = default;
    qCGoCptParticleEffect(qCGoCptParticleEffect const&) = delete;
    qCGoCptParticleEffect& operator=(qCGoCptParticleEffect const&) = delete;
    ~qCGoCptParticleEffect() override;

    // The component part; minor 0 then had a bool and a float, read and dropped; the setting.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Node under the scene's root, emitter synchronised, stored transform, silent until Play.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void SetTransform(qCMatrix4 const& a_m);    // stored; to the effect when registered
    qCMatrix4 const& GetTransform() const { return m_mTransform; }
    // Each does nothing before registration.
    void Play(qSTime const& a_roTime);
    void Stop();                                // living particles die out
    void StopImmediate();
    // Moves the effect (not the stored transform), then starts and emits one frame.
    void EmitInstantAt(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation, qSTime const& a_roTime) const;
    void EmitInstantAt(qCVec3 const& a_vPosition, qSTime const& a_roTime) const;
    void UiTestEmitOneFrame();                  // at the owner's initial place, the scene's time
    void UiOnParticleSettingsChanged(qIRsSettingsGroup&);
    void SetVisible(bool a_bVisible);
    void GetWorldBox(qCBox3& a_roBox) const;    // empty before registration
    void ForceGameUpdate(qSTime const&) {}
    void ApplyToEmitter() {}

    qCParticlesEmitter3dObject* GetEmitter() const { return m_pEmitter; }
    qI3dGraphNode* GetNode() const { return m_pNode; }

    qC3dParticleEffectSetting m_oParticleSetting;
    qCMatrix4 m_mTransform = qCMatrix4::Identity;

private:
    void _Destroy();

    qI3dGraphNode* m_pNode = nullptr;
    qCParticlesEmitter3dObject* m_pEmitter = nullptr;
};
