// The older emitter object: particles come from emission points that code
// adds, each with a rate, size, life and colour drawn per particle, and pass
// through a private list of old-style modifiers before the effect's own
// effectors. The effect, tank and update step are the base object's; the
// holder list draws it through its effect's active renderers only.
#pragma once

#include "Common/Containers/qFreeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qRamp.h"

class qC3dParticleEffectorColorRampOld;
class qC3dParticleEffectorFadeWithLife;
class qC3dParticleEffectorForceField;
class qC3dParticleEffectorSizeRampOld;
class qC3dParticleModSizeWithLifeOld;
class qCParticlesEmitterLegacy3dObject;

struct qSParticlesEmitterEmitPoint
{
    float m_fHeightRatio = 1.0f;            // half height = half width x this
    bool m_bActive = false;
    bool m_bSpeedInNodeSpace = true;
    bool m_bOrientAlongSpeed = false;
    bool m_bPosInNodeSpace = true;          // false: only the node's translation is added
    qCVec3 m_vPosition{0.0f, 0.0f, 0.0f};
    qCVec3 m_vSpeed{0.0f, 0.0f, 0.0f};
    qCVec3 m_vSpeedSpread{0.0f, 0.0f, 0.0f};   // full width per component
    float m_fRotSpeedMean = 0.0f;
    float m_fRotSpeedBias = 0.0f;
    qCVec3 m_vSpare{0.0f, 0.0f, 0.0f};         // kept, never read by the emission
    qCVec3 m_vSecondSpread{0.0f, 0.0f, 0.0f};  // costs three draws when not zero, used by nothing
    qCVec3 m_vPositionSpread{0.0f, 0.0f, 0.0f};
    qCParticlesEmitterLegacy3dObject* m_pOwner = nullptr;
    float m_fCarry = 0.0f;                  // from the start of the next update to the next due particle
};

class qCParticlesEmitterLegacy3dObject : public qCParticlesEmitter3dObject
{
    qDECLARE_CLASS(qCParticlesEmitterLegacy3dObject, qCParticlesEmitter3dObject, 5812)

public:
    // Whatever the rates say, one point emits at most this many per update.
    static constexpr unsigned int c_uMaxEmitsPerPointPerUpdate = 65536;

    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticlesEmitterLegacy3dObject();
    qCParticlesEmitterLegacy3dObject(qCParticlesEmitterLegacy3dObject const&) = delete;
    ~qCParticlesEmitterLegacy3dObject() override;   // every modifier and point

    // Neither looks at the auto-emit switch nor registers the update.
    void AutoEmit(qSTime const& a_roTime) override;
    void Emit(qSTime const& a_roTime) override;
    // The active modifiers (only with living particles and time going on), then the base update.
    void UpdateTank(qSTime const& a_roTime) override;

    qSParticlesEmitterEmitPoint& AddEmitPoint(qCVec3 const& a_vPosition, qCVec3 const& a_vSpeed, bool a_bActive);
    void RemoveEmitPoint(qSParticlesEmitterEmitPoint& a_roPoint);   // another object's point is refused
    void ActiveAllPoints(bool a_bActive);
    unsigned int GetEmitPointCount() const { return m_lPoints.GetLength(); }

    qC3dParticleEffectorForceField* AddModifierForceField(qCVec3 const& a_vForce);
    qC3dParticleEffectorFadeWithLife* AddModifierFadeWithLife(float);
    qC3dParticleModSizeWithLifeOld* AddModifierSizeWithLife(float a_fLife, float a_fSize);
    // The ramps stay the caller's and must outlive the object.
    qC3dParticleEffectorColorRampOld* AddModifierColorRamp(float a_fLife, qCColorRamp const* a_pRamp);
    qC3dParticleEffectorSizeRampOld* AddModifierSizeRamp(float a_fLife, qCFloatRamp const* a_pRamp);

    // Mean and bias views of the three intervals; a bias below 0.001 becomes 0.001.
    float UIGetParticleSizeMean() const { return _Mean(m_oSize); }
    void UISetParticleSizeMean(float a_f) { _SetMean(m_oSize, a_f); }
    float UIGetParticleSizeBias() const { return _Bias(m_oSize); }
    void UISetParticleSizeBias(float a_f) { _SetBias(m_oSize, a_f); }
    float UIGetParticleLifeTimeMean() const { return _Mean(m_oLife); }
    void UISetParticleLifeTimeMean(float a_f) { _SetMean(m_oLife, a_f); }
    float UIGetParticleLifeTimeBias() const { return _Bias(m_oLife); }
    void UISetParticleLifeTimeBias(float a_f) { _SetBias(m_oLife, a_f); }
    float UIGetParticlePerSecondMean() const { return _Mean(m_oParticlesPerSecond); }
    void UISetParticlePerSecondMean(float a_f) { _SetMean(m_oParticlesPerSecond, a_f); }
    float UIGetParticlePerSecondBias() const { return _Bias(m_oParticlesPerSecond); }
    void UISetParticlePerSecondBias(float a_f) { _SetBias(m_oParticlesPerSecond, a_f); }

    void _EmitFromEmitPoints(qSTime const& a_roTime);
    // The render cache's function for its holder list (installed at start-up
    // after the holder's): this class draws through its effect's active
    // renderers, every other holder as the holder does.
    static void _InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                       qI3dGraphNode& a_roNode);
    // Shared by every legacy object and drawn from parallel updates: it steps
    // lock-free (state 1 at start-up; the test-only reset puts it back).
    static qCRandom ms_oRandom;

    qCTVector<qI3dParticleEffector*> m_vpModifiers;
    qSParticlesEmitterEmitPoint* m_pPointCursor = nullptr;
    qCTFreeList<qSParticlesEmitterEmitPoint> m_lPoints;     // newest first
    qCColor m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
    qCColorRamp m_oColorRamp;                               // kept, not used by the emission
    qCFloatInterval m_oSize{0.5f, 0.5f};                    // a particle's half width
    qCFloatInterval m_oLife{1.0f, 5.0f};
    qCFloatInterval m_oParticlesPerSecond{100.0f, 100.0f};
    qI3dGraphNode* m_pReferenceNode = nullptr;
    unsigned int m_uReserved0 = 0;
    unsigned int m_uReserved1 = 50;

private:
    void _EmitFromPoint(qSParticlesEmitterEmitPoint& a_roPoint, float a_fDt);
    template <class T> T* _AddModifier();
    static float _Mean(qCFloatInterval const& a_o) { return (a_o.m_fMin + a_o.m_fMax) * 0.5f; }
    static float _Bias(qCFloatInterval const& a_o) { return (a_o.m_fMax - a_o.m_fMin) * 0.5f; }
    static void _SetMean(qCFloatInterval& a_ro, float a_fMean);
    static void _SetBias(qCFloatInterval& a_ro, float a_fBias);
};
