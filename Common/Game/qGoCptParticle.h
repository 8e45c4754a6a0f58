// The particle component: one emission point with a mean-and-bias
// description of life, size, speed and rotation, colour and size ramps, one
// texture and a rate, driving a legacy emitter object whose effect (the
// component's full particle setting) runs and draws beside it. Its owner
// pushes the translation and rotation in; it never follows by itself. The
// stored form reads every older minor. Main thread only; never copied.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qParticleEffect.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qRamp.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"

class qC3dParticleEffectorColorRampOld;
class qC3dParticleEffectorFadeWithLife;
class qC3dParticleEffectorSizeRampOld;
class qC3dParticleModSizeWithLifeOld;
class qCParticlesEmitterLegacy3dObject;
class qI3dGraphNode;
struct qSParticlesEmitterEmitPoint;
struct qSTime;

// The smallest life mean, seconds.
inline constexpr float c_fParticleLifeMin = 0.001f;

class qCGoCptParticle : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptParticle, qCGoComponent, 4062192)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr int c_iStepPriority = 0;
    static constexpr unsigned int c_uStepId = 4062192;

    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptParticle();
    qCGoCptParticle(qCGoCptParticle const&) = delete;
    qCGoCptParticle& operator=(qCGoCptParticle const&) = delete;
    ~qCGoCptParticle() override;            // what registration built goes too

    bool Serialize(qISerializer& a_roSerializer) override;
    // Nodes under the scene's root, the emitter with its effectors and point, the setting's runtimes.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;              // joins the component step
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // Setters: each applies to the emitter when the value changes (see the .cpp for clamps).
    bool GetEmitsOnStart() const { return m_bEmitsOnStart; }
    void SetEmitsOnStart(bool a_b);
    bool GetSmallerWithLife() const { return m_bSmallerWithLife; }
    void SetSmallerWithLife(bool a_b);
    bool GetOrientWithSpeed() const { return m_bOrientWithSpeed; }
    void SetOrientWithSpeed(bool a_b);
    float GetAspectRatio() const { return m_fAspectRatio; }
    void SetAspectRatio(float a_f);         // applied every time
    float GetRotSpeedMean() const { return m_fRotSpeedMean; }
    void SetRotSpeedMean(float a_f);
    float GetRotSpeedBias() const { return m_fRotSpeedBias; }
    void SetRotSpeedBias(float a_f);
    float GetSizeMean() const { return m_fSizeMean; }
    void SetSizeMean(float a_f);            // at least the bias
    float GetSizeBias() const { return m_fSizeBias; }
    void SetSizeBias(float a_f);            // 0 to the mean
    float GetLifeMean() const { return m_fLifeMean; }
    void SetLifeMean(float a_f);            // at least the bias and c_fParticleLifeMin
    float GetLifeBias() const { return m_fLifeBias; }
    void SetLifeBias(float a_f);            // 0 to the mean
    float GetParticlePerSecond() const { return m_fParticlePerSecond; }
    void SetParticlePerSecond(float a_f);   // negative: 0
    unsigned int GetParticleBatch() const { return m_uParticleBatch; }
    void SetParticleBatch(unsigned int a_u);
    float GetTotalDuration() const { return m_fTotalDuration; }
    void SetTotalDuration(float a_f);       // negative: 0
    qCVec3 GetPosMean() const { return m_vPosMean; }
    void SetPosMean(qCVec3 const& a_v);
    qCVec3 GetPosBias() const { return m_vPosBias; }
    void SetPosBias(qCVec3 const& a_v);
    qCVec3 GetSpeedMean() const { return m_vSpeedMean; }
    void SetSpeedMean(qCVec3 const& a_v);
    qCVec3 GetSpeedBias() const { return m_vSpeedBias; }
    void SetSpeedBias(qCVec3 const& a_v);
    qCVec3 GetAccelMean() const { return m_vAccelMean; }
    void SetAccelMean(qCVec3 const& a_v);
    qCVec3 GetAccelBias() const { return m_vAccelBias; }
    void SetAccelBias(qCVec3 const& a_v);
    qCColor const& GetColor() const { return m_cColor; }
    void SetColor(qCColor const& a_c);
    qCMaterial::AlphaMode::Type GetMaterialAlphaMode() const { return m_eMaterialAlphaMode; }
    void SetMaterialAlphaMode(qCMaterial::AlphaMode::Type a_e);
    qSParticleColorAlphaMode::EType GetColorAlphaMode() const { return m_eColorAlphaMode; }
    void SetColorAlphaMode(qSParticleColorAlphaMode::EType a_e);
    qCResourceRef UIGetTextureRef() const { return m_rrTexture; }
    void UISetTextureRef(qCResourceRef const& a_roRef);     // loaded again by the apply

    // The remaining time is set even unregistered; the rest needs registration.
    void Play();
    void Stop();                            // living particles die out
    void StopImmediate();                   // living particles go now
    // One frame's particles of a_roTime at the place given; the point's
    // switch comes back as it was. Nothing before registration.
    void EmitInstantAt(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation, qSTime const& a_roTime) const;
    void EmitInstantAt(qCVec3 const& a_vPosition, qSTime const& a_roTime) const;
    void SetTranslation(qCVec3 const& a_v);
    void SetRotation(qCQuaternion const& a_q);
    void Reparent(qI3dGraphNode* a_pParent);    // the emitter node only
    void SetVisible(bool a_bVisible);           // the holder node, and with it the particles
    void GetWorldBox(qCBox3& a_roBox) const;
    // The per-frame step: the duration countdown; an active point keeps the emitter's update going.
    void ForceGameUpdate(qSTime const& a_roTime);
    void ApplyToEmitter();
    bool IsEmitting() const;                    // the point is active

    qCParticlesEmitterLegacy3dObject* GetEmitter() const { return m_pEmitter; }
    qSParticlesEmitterEmitPoint* GetEmitPoint() const { return m_pEmitPoint; }
    qI3dGraphNode* GetHolderNode() const { return m_pHolderNode; }
    qI3dGraphNode* GetEmitterNode() const { return m_pEmitterNode; }

    qCVec3 m_vPosMean{0.0f, 0.0f, 0.0f};
    qCVec3 m_vPosBias{1.0f, 1.0f, 1.0f};
    qCVec3 m_vSpeedMean{0.0f, 5.0f, 0.0f};
    qCVec3 m_vSpeedBias{0.0f, 0.0f, 0.0f};
    qCVec3 m_vAccelMean{0.0f, 0.0f, 0.0f};
    qCVec3 m_vAccelBias{0.0f, 0.0f, 0.0f};
    bool m_bEmitsOnStart = false;
    bool m_bSmallerWithLife = false;
    bool m_bOrientWithSpeed = false;
    float m_fAspectRatio = 1.0f;
    float m_fRotSpeedMean = 0.0f;
    float m_fRotSpeedBias = 0.0f;
    float m_fSizeMean = 0.2f;
    float m_fSizeBias = 0.0f;
    float m_fLifeMean = 1.0f;
    float m_fLifeBias = 0.0f;
    float m_fParticlePerSecond = 10.0f;
    unsigned int m_uParticleBatch = 0;      // stored; no part in emission
    float m_fTotalDuration = 1.0f;
    qCMaterial::AlphaMode::Type m_eMaterialAlphaMode = qCMaterial::AlphaMode::Additive;
    qSParticleColorAlphaMode::EType m_eColorAlphaMode = qSParticleColorAlphaMode::FadeWithLife;
    qCColor m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
    qCColorRamp m_oColorRamp;
    qCFloatRamp m_oSizeRamp;
    qCTResourceRef<qCTexture> m_rrTexture;
    qC3dParticleEffectSetting m_oParticleSetting;

    // Run time.
    qCVec3 m_vTranslation{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qRotation = qCQuaternion::Identity;
    float m_fRemainingTime = 0.0f;

private:
    template <class T>
    static bool _Changed(T& a_rField, T const& a_rValue)
    {
        if (a_rField == a_rValue)
            return false;
        a_rField = a_rValue;
        return true;
    }
    template <class T>
    void _Set(T& a_rField, T const& a_rValue)
    {
        if (_Changed(a_rField, a_rValue))
            ApplyToEmitter();
    }
    float _SafeLife() const;                // life mean + bias, never below c_fParticleLifeMin
    void _PlaceEmitterNode();
    void _Destroy();

    qI3dGraphNode* m_pHolderNode = nullptr;
    qI3dGraphNode* m_pEmitterNode = nullptr;
    qCParticlesEmitterLegacy3dObject* m_pEmitter = nullptr;
    qSParticlesEmitterEmitPoint* m_pEmitPoint = nullptr;
    qC3dParticleModSizeWithLifeOld* m_pSizeWithLife = nullptr;
    qC3dParticleEffectorFadeWithLife* m_pFade = nullptr;
    qC3dParticleEffectorColorRampOld* m_pColorRamp = nullptr;
    qC3dParticleEffectorSizeRampOld* m_pSizeRamp = nullptr;
    bool m_bInStep = false;
};
