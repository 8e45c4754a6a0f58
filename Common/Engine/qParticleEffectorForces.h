// The effector kinds that act on where particles are and how fast they move:
// an attracting point, a constant force, random kicks, pinning to a point, a
// fixed speed magnitude, damping, snapping to the origin, the parent's speed,
// a stopping plane and a zone that keeps particles inside. All run before
// the tank integrates the speeds they change.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qQuaternion.h"

// ---------------------------------------------------------------- gravity point
class qC3dParticleEffectorGravityPointSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorGravityPointSettings, qI3dParticleEffectorSetting, 116198126)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorGravityPointSettings() = default;
    qC3dParticleEffectorGravityPointSettings(qC3dParticleEffectorGravityPointSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    qCVec3 m_v3PointPosition;               // from the transform's translation, not rotated
    float m_fForce = 1.0f;
};

class qC3dParticleEffectorGravityPoint : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorGravityPoint, qI3dParticleEffector, 116197422)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorGravityPoint() = default;
    qC3dParticleEffectorGravityPoint(qC3dParticleEffectorGravityPoint const&) = default;
    // The pull grows with the cube of the distance; speeds end at most 100 long.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_v3Translation = a_m.GetTranslation(); }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const override;

    qCVec3 m_v3Translation;
    float m_fSpeedLimit = 100.0f;
};

// ------------------------------------------------------------------ force field
class qC3dParticleEffectorForceFieldSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorForceFieldSettings, qI3dParticleEffectorSetting, 79442187)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceFieldSettings() = default;
    qC3dParticleEffectorForceFieldSettings(qC3dParticleEffectorForceFieldSettings const&) = delete;
    // Minor 0 carried a float ramp after the force, read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    qCVec3 const& GetForceDir() const { return m_v3Force; }
    void UiSetForceDir(qCVec3 const& a_v);

    qCVec3 m_v3Force;
    bool m_bLocal = false;                  // the force turns with the effector's transform
};

class qC3dParticleEffectorForceField : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorForceField, qI3dParticleEffector, 5806)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceField() = default;
    qC3dParticleEffectorForceField(qC3dParticleEffectorForceField const&) = default;
    // The settings' force untransformed, until the next SetTransform.
    void OnSettingsChanged() override;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override;

    qCVec3 m_v3Force;                       // in use; the legacy object sets it directly
};

// ----------------------------------------------------------------- random force
class qC3dParticleEffectorRandomForceSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorRandomForceSettings, qI3dParticleEffectorSetting, 143407326)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorRandomForceSettings() = default;
    qC3dParticleEffectorRandomForceSettings(qC3dParticleEffectorRandomForceSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    qCVec3 _UiGetForceBias() const { return m_v3ForceBias; }
    void _UiSetForceBias(qCVec3 a_v);       // each component at least 0; no notice, the runtime reads the settings
    // Three draws, x then y then z, around the force by the bias clamped at 0.
    qCVec3 ComputeForce(qCRandom& a_roRandom) const;
    float ComputeRotation(qCRandom& a_roRandom) const;   // one draw
    // How many of the 32768 draws kick in a step of a_fDt: the average time
    // comes from data, so 0, a negative or NaN must not reach an int cast.
    int ComputeKickThreshold(float a_fDt) const;

    float m_fAverageTime = 0.25f;
    qCVec3 m_v3Force;
    qCVec3 m_v3ForceBias;
    float m_fRotationSpeed = 0.0f;
    float m_fRotationSpeedBias = 0.0f;
};

class qC3dParticleEffectorRandomForce : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorRandomForce, qI3dParticleEffector, 143407324)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorRandomForce() = default;
    qC3dParticleEffectorRandomForce(qC3dParticleEffectorRandomForce const&) = default;
    // Per particle one draw; a kick takes four more (force x, y, z, spin).
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// --------------------------------------------------------------- force position
class qC3dParticleEffectorForcePositionSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorForcePositionSettings, qI3dParticleEffectorSetting, 216731616)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForcePositionSettings() = default;
    qC3dParticleEffectorForcePositionSettings(qC3dParticleEffectorForcePositionSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    qCVec3 m_v3PointPosition;
    bool m_bHealWhileUpdated = true;        // false: the particles do not age while pinned
};

class qC3dParticleEffectorForcePosition : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorForcePosition, qI3dParticleEffector, 216731617)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForcePosition() = default;
    qC3dParticleEffectorForcePosition(qC3dParticleEffectorForcePosition const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_v3Translation = a_m.GetTranslation(); }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const override;

    qCVec3 m_v3Translation;
};

// ------------------------------------------------------------- force speed norm
class qC3dParticleEffectorForceSpeedNormSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorForceSpeedNormSettings, qI3dParticleEffectorSetting, 114425299)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceSpeedNormSettings() = default;
    qC3dParticleEffectorForceSpeedNormSettings(qC3dParticleEffectorForceSpeedNormSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    float m_fNorm = 1.0f;
};

class qC3dParticleEffectorForceSpeedNorm : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorForceSpeedNorm, qI3dParticleEffector, 124445311)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceSpeedNorm() = default;
    qC3dParticleEffectorForceSpeedNorm(qC3dParticleEffectorForceSpeedNorm const&) = default;
    // A particle at rest goes up z at the norm.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ---------------------------------------------------------------------- damping
class qC3dParticleEffectorDampingSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorDampingSettings, qI3dParticleEffectorSetting, 116200116)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorDampingSettings() = default;
    qC3dParticleEffectorDampingSettings(qC3dParticleEffectorDampingSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    float m_fForce = 1.0f;                  // per second
    // Every axis by default: data of minor 0 carries none, and damping that
    // touches no axis would be no damping at all.
    bool m_bApplyX = true;
    bool m_bApplyY = true;
    bool m_bApplyZ = true;
};

class qC3dParticleEffectorDamping : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorDamping, qI3dParticleEffector, 116200107)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorDamping() = default;
    qC3dParticleEffectorDamping(qC3dParticleEffectorDamping const&) = default;
    // Factor max(0, 1 - force dt): a large step stops the axes, never reverses them.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// --------------------------------------------------------------- move to origin
class qC3dParticleEffectorMoveToOriginSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorMoveToOriginSettings, qI3dParticleEffectorSetting, 198106936)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorMoveToOriginSettings() = default;
    qC3dParticleEffectorMoveToOriginSettings(qC3dParticleEffectorMoveToOriginSettings const&) = delete;
    qIMetaClass* GetRuntimeClass() const override;
};

class qC3dParticleEffectorMoveToOrigin : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorMoveToOrigin, qI3dParticleEffector, 198106935)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorMoveToOrigin() = default;
    qC3dParticleEffectorMoveToOrigin(qC3dParticleEffectorMoveToOrigin const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_v3Translation = a_m.GetTranslation(); }

    qCVec3 m_v3Translation;
};

// ----------------------------------------------------------- apply parent speed
class qC3dParticleEffectorApplyParentSpeedSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorApplyParentSpeedSettings, qI3dParticleEffectorSetting, 114445298)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorApplyParentSpeedSettings() = default;
    qC3dParticleEffectorApplyParentSpeedSettings(qC3dParticleEffectorApplyParentSpeedSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    bool m_bAdd = false;                    // add to the emitted speed rather than replace it
    float m_fFactor = 1.0f;
};

class qC3dParticleEffectorApplyParentSpeed : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorApplyParentSpeed, qI3dParticleEffector, 114445393)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorApplyParentSpeed() = default;
    qC3dParticleEffectorApplyParentSpeed(qC3dParticleEffectorApplyParentSpeed const&) = default;
    // Fresh particles of a sub-effect only.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ------------------------------------------------------------------- stop plane
class qC3dParticleEffectorCollisionPlaneSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorCollisionPlaneSettings, qI3dParticleEffectorSetting, 136130734)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorCollisionPlaneSettings() = default;
    qC3dParticleEffectorCollisionPlaneSettings(qC3dParticleEffectorCollisionPlaneSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    qCVec3 m_v3Position;                    // a point of the plane, local
    qCQuaternion m_qOrientation;            // the normal is its at axis
};

class qC3dParticleEffectorCollisionPlane : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorCollisionPlane, qI3dParticleEffector, 136130730)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorCollisionPlane() = default;
    qC3dParticleEffectorCollisionPlane(qC3dParticleEffectorCollisionPlane const&) = default;
    // On the plane or behind it: speed and spin 0, the rest left.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_mTransform = a_m; }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const override;
    void ComputePlane(qCVec3& a_rvPoint, qCVec3& a_rvNormal) const;   // the normal not renormalised

    qCMatrix4 m_mTransform = qCMatrix4::Identity;
};

// -------------------------------------------------------------- constraint zone
class qC3dParticleEffectorConstraintZoneSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorConstraintZoneSettings, qI3dParticleEffectorSetting, 114622440)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorConstraintZoneSettings() = default;
    qC3dParticleEffectorConstraintZoneSettings(qC3dParticleEffectorConstraintZoneSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    float GetForce() const { return m_fForce; }
    void UiSetForce(float a_f);

    qCExtentUnion m_oExtent = qCExtentUnion(1.0f);
    float m_fForce = 0.0f;                  // stored and edited; the update does not read it
};

class qC3dParticleEffectorConstraintZone : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorConstraintZone, qI3dParticleEffector, 114622424)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorConstraintZone() = default;
    qC3dParticleEffectorConstraintZone(qC3dParticleEffectorConstraintZone const&) = default;
    // Outside: one step back along the speed, then the speed reversed.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_mTransform = a_m; }
    void DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const override;

    qCMatrix4 m_mTransform = qCMatrix4::Identity;
};
