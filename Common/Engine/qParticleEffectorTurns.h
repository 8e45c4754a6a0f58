// The effector kinds that turn particle quads: stretching along the speed, a
// fixed orientation, random orientations, and spin. They write the record's
// orientation mode, axes, half size, angle and angle speed.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Math/qQuaternion.h"

// ------------------------------------------------------------ orient with speed
class qC3dParticleEffectorOrientWithSpeedSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorOrientWithSpeedSettings, qI3dParticleEffectorSetting, 101923403)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorOrientWithSpeedSettings() = default;
    qC3dParticleEffectorOrientWithSpeedSettings(qC3dParticleEffectorOrientWithSpeedSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    float GetSpeedRatio() const { return m_fSpeedRatio; }
    void UiSetSpeedRatio(float a_f);
    float GetAspectRatio() const { return m_fAspectRatio; }
    void UiSetAspectRatio(float a_f);

    float m_fSpeedRatio = 1.0f;
    float m_fAspectRatio = 0.1f;
};

class qC3dParticleEffectorOrientWithSpeed : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorOrientWithSpeed, qI3dParticleEffector, 101923401)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorOrientWithSpeed() = default;
    qC3dParticleEffectorOrientWithSpeed(qC3dParticleEffectorOrientWithSpeed const&) = default;
    void OnSettingsChanged() override;
    // Mode 1 along the speed; the sizes are multiplied, not set, so a
    // particle at rest gets half width 0. A ratio of 0 or less does nothing.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    float m_fSpeedRatio = 1.0f;
    float m_fAspectRatio = 0.1f;
};

// ------------------------------------------------------------ force orientation
class qC3dParticleEffectorForceOrientSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorForceOrientSettings, qI3dParticleEffectorSetting, 136803776)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceOrientSettings() = default;
    qC3dParticleEffectorForceOrientSettings(qC3dParticleEffectorForceOrientSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    qCQuaternion const& GetOrientation() const { return m_qOrientation; }
    void UiSetOrientation(qCQuaternion const& a_q);

    bool m_bLocalOnInit = false;            // the emission frame's orientation kept from then on
    qCQuaternion m_qOrientation;
};

class qC3dParticleEffectorForceOrient : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorForceOrient, qI3dParticleEffector, 136803775)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorForceOrient() = default;
    qC3dParticleEffectorForceOrient(qC3dParticleEffectorForceOrient const&) = default;
    void OnSettingsChanged() override;
    // Mode 2, side -right and up at, scaled by the half size.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
    void SetTransform(qCMatrix4 const& a_m) override { m_mTransform = a_m; }

    qCMatrix4 m_mTransform = qCMatrix4::Identity;
    qCQuaternion m_qOrientation;
};

// ----------------------------------------------------------- random orientation
class qC3dParticleEffectorRandomOrientSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorRandomOrientSettings, qI3dParticleEffectorSetting, 198072455)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorRandomOrientSettings() = default;
    qC3dParticleEffectorRandomOrientSettings(qC3dParticleEffectorRandomOrientSettings const&) = delete;
    // The switch is edited but not stored: loaded settings have it true.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    qCVec3 m_v3AngleMin;                    // Euler angles, radians
    qCVec3 m_v3AngleMax;
    bool m_bOnStartOnly = true;
};

class qC3dParticleEffectorRandomOrient : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorRandomOrient, qI3dParticleEffector, 198072454)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorRandomOrient() = default;
    qC3dParticleEffectorRandomOrient(qC3dParticleEffectorRandomOrient const&) = default;
    // Three draws per particle turned, x then y then z; unit axes, mode and size left.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ---------------------------------------------------------------- self rotation
class qC3dParticleEffectorSelfRotateSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorSelfRotateSettings, qI3dParticleEffectorSetting, 79640394)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSelfRotateSettings() = default;
    qC3dParticleEffectorSelfRotateSettings(qC3dParticleEffectorSelfRotateSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    float GetSpeed() const { return m_fSpeed; }
    void UiSetSpeed(float a_f);
    float GetAcceleration() const { return m_fAcceleration; }
    void UiSetAcceleration(float a_f);

    float m_fSpeed = 3.1415927f;
    float m_fAcceleration = 0.0f;
};

class qC3dParticleEffectorSelfRotate : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorSelfRotate, qI3dParticleEffector, 79640254)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSelfRotate() = default;
    qC3dParticleEffectorSelfRotate(qC3dParticleEffectorSelfRotate const&) = default;
    void OnSettingsChanged() override;
    // On top of each particle's own spin, which the tank integrates too.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    float m_fSpeed = 3.1415927f;
    float m_fAcceleration = 0.0f;
};
