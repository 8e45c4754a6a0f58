// The camera staging: a level object that hands the view to a camera while an
// activator object stands inside its oriented box. An active staging is in
// the camera context's list (through its node); the context picks the winner
// by priority and parent links and blends with the staging's CameraLerp.
// Detection is a per-class step; the enabled flag is the saved state. The
// staging never owns its camera, activator or parent. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Math/qOBox3.h"

class qCCamera;
class qCCameraSceneContext;

class qCCameraStagingGoState : public qIGoState
{
    qDECLARE_CLASS(qCCameraStagingGoState, qIGoState, 5638)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bDetectionEnabled = true;
};

class qCCameraStagingGO : public qCGameObject, public qCTNodeListNode<qCCameraStagingGO, 0u>
{
    qDECLARE_CLASS(qCCameraStagingGO, qCGameObject, 42242567)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uCurrentMinor = 7;
    static constexpr unsigned int c_uMaxAncestors = 21;    // parent links followed, so a loop ends
    static constexpr float c_fMinHalfExtent = 0.1f;
    static constexpr float c_fMaxHalfExtent = 10000.0f;

    struct qSForcedActivation
    {
        enum EType : int32_t
        {
            None = 0,
            On = 1,                                     // detection runs whatever its flag and the level say
            Off = 2,                                    // detection never runs
        };
    };

    qCCameraStagingGO();
    qCCameraStagingGO(qCCameraStagingGO const&) = delete;
    ~qCCameraStagingGO() override;

    // Unnamed fields by the minor of the stored data; false at the first failure.
    bool Serialize(qISerializer& a_roSerializer) override;
    // "Name-Camera", or "Staging-Camera" without a name, when the camera is named.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;                           // clears detection and forcing
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override { a_roBox = m_oBox; }
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::All; }
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;
    qCVec3 GetInitialPos() const override { return m_oBox.m_m4Transform.GetTranslation(); }
    void SetInitialPos(qCVec3 const& a_v) override { m_oBox.m_m4Transform.SetRow(3, a_v); }
    qCQuaternion GetInitialRot() const override;
    void SetInitialRot(qCQuaternion const& a_q) override;   // keeps each axis length
    qCVec3 GetInitialScale() const;                     // half-extents of the local box
    // Each half-extent clamped to [0.1, 10000], around the box's centre.
    void SetInitialScale(qCVec3 const& a_v);

    // False when this staging is one of other's first 21 ancestors; otherwise
    // other's priority is below this one's.
    bool Overrides(qCCameraStagingGO const& a_roOther) const;
    bool IsStagingParent(qCCameraStagingGO const& a_roStaging) const { return m_oParentStaging.Get() == &a_roStaging; }
    bool IsStagingParentRec(qCCameraStagingGO const& a_roStaging) const;   // among the first 21 ancestors
    // Position, up, look-at, look distance, far, near, field of view; fog untouched.
    virtual void CameraLerp(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut);
    virtual void _Activate();                           // the flag, then the context
    virtual void _Deactivate();                         // the context, then the flag

    void SetActivationForced(qSForcedActivation::EType a_eForced);
    void SetActivatorPtrName(qCTStr<char> const& a_rsName) { m_oActivatorPtr.SetTargetName(a_rsName); }
    void Sc_ForceActivated() { SetActivationForced(qSForcedActivation::On); }
    void Sc_ForceDeactivated() { SetActivationForced(qSForcedActivation::Off); }
    void Sc_NoForcedActivation() { SetActivationForced(qSForcedActivation::None); }
    void Sc_EnableDetection();
    void Sc_DisableDetection();

    void _GameUpdate(qSTime const& a_rTime);            // the detection step body
    bool _ShouldUpdate() const;
    void _RefreshUpdating();

    bool IsActivated() const { return m_bActivated; }
    bool IsUpdating() const { return m_bUpdating; }
    bool IsDetectionEnabled() const { return m_bDetectionEnabled; }
    bool IsMasterLevelActive() const { return m_bMasterLevelActive; }
    qSForcedActivation::EType GetActivationForced() const { return m_eForcedActivation; }
    qCCameraSceneContext* GetCameraContext() const { return m_pCameraContext; }
    // The remembered context while its scene still holds it; null once the
    // scene destroyed it.
    qCCameraSceneContext* _GetLiveContext() const;

    // Stored.
    qCTGoPtr<qCGameObject> m_oActivatorPtr;
    qCTGoPtr<qCCameraGameObject> m_oCameraPtr;
    qCTGoPtr<qCCameraStagingGO> m_oParentStaging;
    float m_fRadius = 0.5f;                             // of the activator's sphere
    float m_fBlendTime = 0.0f;                          // seconds; 0 cuts
    int32_t m_iPriority = 0;                            // the higher overrides
    bool m_bDetectionOnStart = true;
    qCOBox3 m_oBox{qCMatrix4::Identity, qCBox3(qCVec3(-30.0f, 0.0f, -30.0f), qCVec3(30.0f, 10.0f, 30.0f))};
    bool m_bOnlyWithMasterLevel = false;

private:
    void _MasterLevelStateChange(bool a_bMaster);
    void _StopUpdating();
    void _ResolveReferences();
    void _DisconnectLevel();

    bool m_bActivated = false;
    qCCameraSceneContext* m_pCameraContext = nullptr;
    bool m_bDetectionEnabled = true;
    qSForcedActivation::EType m_eForcedActivation = qSForcedActivation::None;
    bool m_bMasterLevelActive = false;
    bool m_bUpdating = false;
    qCGameLevel* m_pConnectedLevel = nullptr;           // whose master signal calls us
};
