// The camera context of a game scene: once per scene update, last of the
// scene's steps, it applies the camera of the winning active staging to the
// game's camera, with a cut or a cosine-eased blend from the previous view,
// then runs its tree of camera modifiers on that camera. It owns none of the
// cameras, stagings or modifiers it lists; main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qCall.h"

class qCCameraGameObject;
class qCCameraSceneContextDebugObject;
class qCCameraStagingGO;

class qCCameraSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCCameraSceneContext, qIGameSceneContext, 56892339)
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = -10000;
    static constexpr float c_fMinusPi = -3.14159274f;

    qCCameraSceneContext() = default;
    ~qCCameraSceneContext() override;                   // the active-stagings list is empty by then

    // The context of exactly this class among the scene's; null when none.
    static qCCameraSceneContext* FindInScene(qIGameScene const* a_pScene);

    void AddToScene(qIGameScene& a_roScene) override;   // with its debug object
    void RemoveFromScene(qIGameScene& a_roScene) override;
    void PreGameStart() override;                       // cut armed, everything forgotten, the step joins
    void PreGameUpdate(qSTime const& a_rTime) override; // current <- requested <- null
    void PostGameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void SetActiveCamera(qCCameraGameObject& a_roCamera) { m_pRequestedCamera = &a_roCamera; }
    void SetStagingActive(qCCameraStagingGO& a_roStaging);
    void NofyStagingRemoved(qCCameraStagingGO& a_roStaging);
    void NofyCameraRemoved(qCCameraGameObject& a_roCamera);
    void _Update(qSTime const& a_rTime);

    // The interpolation a staging without its own one uses, written into out.
    static void LerpCameraInPlace(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut);
    // The eased weight of a blend at elapsed over duration, in [0, 1].
    static float ComputeBlendWeight(float a_fElapsed, float a_fDuration);

    qCCameraModifier& GrabRootModifier() { return m_oRootModifier; }
    qCCameraGameObject* GetRequestedCamera() const { return m_pRequestedCamera; }
    qCCameraGameObject* GetCurrentCamera() const { return m_pCurrentCamera; }
    qCCameraGameObject* GetBlendSource() const { return m_pBlendSource; }
    qCCameraStagingGO* GetActiveStaging() const { return m_pActiveStaging; }
    qCCamera const& GetSnapshotCamera() const { return m_oSnapshotCamera; }
    qCTNodeList<qCCameraStagingGO, 0u> const& GetActiveStagings() const { return m_lActiveStagings; }
    qCCameraSceneContextDebugObject* GetDebugObject() const { return m_pDebugObject; }
    float GetBlendElapsed() const { return m_fBlendElapsed; }
    float GetBlendTime() const { return m_fBlendTime; }
    bool IsCutArmed() const { return m_bCut; }

    qCTCallSignal1<qCCameraGameObject*> m_oCameraChanged;   // the new requested camera, null when none

private:
    void _Switch();
    qCCamera* _GetGameCamera() const;

    float m_fBlendElapsed = 0.0f;
    float m_fBlendTime = 0.0f;                          // 0: no blend runs
    bool m_bCut = true;
    qCCamera m_oSnapshotCamera;                         // the view written last
    qCCameraGameObject* m_pCurrentCamera = nullptr;
    qCCameraGameObject* m_pBlendSource = nullptr;       // null: from the snapshot
    qCCameraGameObject* m_pRequestedCamera = nullptr;
    qCCameraStagingGO* m_pActiveStaging = nullptr;
    qCCameraModifier m_oRootModifier;
    qCTNodeList<qCCameraStagingGO, 0u> m_lActiveStagings;   // in activation order
    qCCameraSceneContextDebugObject* m_pDebugObject = nullptr;
    bool m_bInStep = false;
};
