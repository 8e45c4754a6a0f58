// The camera object of a level: a position, a point or object to look at, a
// field of view, clip distances, roll and fog, written each frame into the
// game's camera or into a position modifier the camera context blends. It can
// follow its target, look at it lazily and switch lights while staged. It
// never owns the lights it switches nor the camera it writes.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qEnumMetaClass.h"

class qCBaseLightGo;
class qCCameraSceneContext;

struct qECameraGoOffsetMode
{
    enum EType : int32_t
    {
        World = 0,                                      // the offset in world axes
        TargetLocal = 1,                                // turned by the target's rotation
        CameraLocal = 2,                                // not on the look-at point: ComputePostOffset
        Count = 3,
    };
};
template <> inline constexpr unsigned int qTEnumClassId<qECameraGoOffsetMode::EType> = 223989689;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qECameraGoOffsetMode::EType*);

class qCCameraGameObject : public qCGameObject
{
    qDECLARE_CLASS(qCCameraGameObject, qCGameObject, 5710)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uCurrentMinor = 19;
    static constexpr unsigned int c_uLightOnCount = 8;
    static constexpr unsigned int c_uLightOffCount = 4;
    static constexpr float c_fDegToRad = 0.0174532924f;

    qCCameraGameObject();
    qCCameraGameObject(qCCameraGameObject const&) = delete;
    ~qCCameraGameObject() override;

    // Unnamed fields by the minor of the stored data; false at the first failure.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::None; }
    qCVec3 GetInitialPos() const override { return m_v3Pos; }
    void SetInitialPos(qCVec3 const& a_v) override { m_v3Pos = a_v; }
    qCQuaternion GetInitialRot() const override { return qCQuaternion::Identity; }
    void SetInitialRot(qCQuaternion const&) override {}
    qCVec3 GetPos() const override { return m_v3Pos; }
    void SetPos(qCVec3 const& a_v) override { m_v3Pos = a_v; }

    virtual void ApplyToCamera(qCCamera& a_roCamera);
    // Tells OnCameraStageActiveChange only on a change.
    virtual void SetCameraStageActive(bool a_bActive);
    virtual void OnCameraStageActiveChange(bool a_bActive);   // true: look-at cut, then the lights

    qCVec3 ComputeTargetPosition() const;
    qCVec3 ComputePostOffset(qCVec3 const& a_vPoint) const;   // zero outside CameraLocal
    void _ForceCameraLookAtCut() { m_v3LookAt = ComputeTargetPosition(); }
    // Read through the pointer, never a copy, so a target that left alone is not used.
    qCGameObject* GetTargetGo() const { return m_oTargetGo.GetResolved(); }
    void _ApplyLightSettings() const;
    void _Activate();
    void _Deactivate();
    void _ApplyToGameCamera(qSTime const& a_rTime);

    bool Sc_GetCameraIsActive() const;
    bool IsActivated() const { return m_bActivated; }
    bool IsStageActive() const { return m_bStageActive; }
    qCCameraSceneContext* GetCameraContext() const { return m_pCameraContext; }
    qCPositionCameraModifier& GrabPositionModifier() { return m_oPositionModifier; }
    qCVec3 const& GetLookAt() const { return m_v3LookAt; }
    float GetLastApplyTime() const { return m_fLastApplyTime; }

    // Stored.
    qCVec3 m_v3Pos;
    qCVec3 m_v3TargetPos;
    qCTGoPtr<qCGameObject> m_oTargetGo;
    qCVec3 m_v3TargetOffset;
    float m_fFovHeight = 70.0f;                         // degrees
    qCFogSettings m_oFog;
    bool m_bActiveOnStart = false;
    bool m_bFollowTarget = false;
    float m_fLookAtSpeed = 0.0f;                        // per second; 0 or less looks straight at the target
    float m_fLookAtReserved = 0.0f;                     // stored only
    qCTGoPtr<qCBaseLightGo> m_aoLightOnPtr[c_uLightOnCount];
    float m_fRoll = 0.0f;                               // radians
    qCTGoPtr<qCBaseLightGo> m_aoLightOffPtr[c_uLightOffCount];
    bool m_bSwitchOffOtherLights = false;
    qCVec2 m_v2LookAtDeadZone{0.2f, 0.2f};              // half-extents in normalised screen units
    qCVec3 m_v3FollowOffset{1.0f, 1.0f, 1.0f};
    qCFloatInterval m_oNearFar{0.1f, 5000.0f};
    bool m_bApplyToGameCamera = true;
    qECameraGoOffsetMode::EType m_eOffsetMode = qECameraGoOffsetMode::World;

private:
    float _GetSceneTime() const;
    float _GetSceneDelta() const;
    void _ResolveLights();
    void _UnresolveLights();

    bool m_bActivated = false;
    bool m_bStageActive = false;
    float m_fLastApplyTime = 0.0f;
    qCVec3 m_v3LookAt;
    qCPositionCameraModifier m_oPositionModifier;
    qCCameraSceneContext* m_pCameraContext = nullptr;
    bool m_bInStep = false;
};
