// The two cameras of test levels. The basic camera follows a target from
// offsets in its frame, orbits it under a pad stick, keeps clear of ground
// and obstacles with ray casts, and feeds a weighted modifier of the scene's
// camera context, so showing and hiding blends such cameras. The spherical
// camera orbits its target on a sphere under stick, keys and mouse and pulls
// in when its view is blocked. Without a physics world neither casts a ray.
// Main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qSpherical.h"

struct qSTime;

class qCBasicCamGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCBasicCamGo, qCPosRotGo, 41701168)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Basic cam", 1.6
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 6;
    static constexpr int c_iStepPriority = 40;

    qCBasicCamGo();
    qCBasicCamGo(qCBasicCamGo const&) = delete;
    ~qCBasicCamGo() override;

    // Offsets, rates, amplitudes, target; then fov (1), left pad (2), manual
    // orientation (3), fade time, collision and radius (4), fade rate (5),
    // listener (6). Non-finite values are refused.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                 // the target resolved
    void OnGameUnregister() override;
    void GameStart() override;                      // joins the step; modifier started at weight 0
    void GameStop() override;
    void SetVisible(bool a_b) override;             // hiding while playing drops the weight at once
    qCVec3 GetPos() const override { return m_vPos; }
    qCQuaternion GetRot() const override { return m_qRot; }

    void _GameUpdate(qSTime const& a_rTime);        // nothing while the target is unresolved

    qCPositionCameraModifier const& GetModifier() const { return m_oModifier; }
    qCVec2 const& GetFreeLook() const { return m_vFreeLook; }
    bool IsManuallyOriented() const { return m_bManual; }
    float GetFadeTimer() const { return m_fFadeTimer; }
    float GetCollisionPitch() const { return m_fCollisionPitch; }
    float GetVisibleWeight() const { return m_fWeight; }

    qCVec3 m_v3CamPosOffset;
    qCVec3 m_v3CamTgtOffset;
    float m_fCamPosSmooth = 0.0f;                   // 1/s; 0 places at once
    float m_fCamTgtSmooth = 0.0f;
    float m_fFreeLookSmooth = 0.0f;
    qCVec2 m_v2FreeLookTgtAmplitude;                // radians
    qCVec2 m_v2FreeLookPosAmplitude;
    qCTGoPtr<qCGameObject> m_pTarget;
    float m_fCamHeightFov = 70.0f;                  // degrees
    bool m_bMoveWithLeftPad = false;
    bool m_bEnableManualOrientation = false;
    float m_fManualOrientationFadeOutTime = 1.5f;
    bool m_bUsePhysicCollision = true;
    float m_fTargetRadius = 1.5f;
    float m_fSmoothIntensity = 0.0f;                // 1/s; 0 shows and hides at once
    bool m_bAssignAudioListener = true;

private:
    void _LeaveStep();

    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
    qCVec2 m_vFreeLook;
    bool m_bManual = false;
    qCVec3 m_vManualTargetPos;
    qCQuaternion m_qManualTargetRot = qCQuaternion::Identity;
    float m_fFadeTimer = 0.0f;
    float m_fCollisionPitch = 0.0f;
    float m_fWeight = 0.0f;
    bool m_bInStep = false;
    qCPositionCameraModifier m_oModifier;
    qCCameraSceneContext* m_pContext = nullptr;     // where the modifier was started
};

class qCSphericalCameraGo : public qCCameraGameObject
{
    qDECLARE_CLASS(qCSphericalCameraGo, qCCameraGameObject, 51702177)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Spherical camera", 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 3;

    qCSphericalCameraGo() = default;
    qCSphericalCameraGo(qCSphericalCameraGo const&) = delete;

    // Normal radius; minimum (1); two speeds (2); latitude margin (3).
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;                      // the sphere taken from the current placement
    void ApplyToCamera(qCCamera& a_roCamera) override;

    qCSpherical const& GetSpherical() const { return m_oSpherical; }

    float m_fSphericalRadiusNormal = 5.0f;
    float m_fSphericalRadiusMin = 1.0f;
    float m_fSphericalSpeedX = -3.1415927f;         // radians per input unit
    float m_fSphericalSpeedY = 1.5707964f;
    float m_fLatitudeMinMax = 0.19634955f;          // kept off each pole

private:
    qCSpherical m_oSpherical;
};
