// The animated mesh: a static mesh whose skinned geometry plays one animation
// of its own, from game start, on script request, or posed by the cinematic
// controller that last declared itself active; its go state keeps the
// animation and its time so that a saved level shows the pose again. The
// animated 3D object advances the animation; this object has no frame work.
#pragma once

#include "Common/Game/qStaticMeshGO.h"

class qCAnimatedMeshGoState : public qCGoStateStaticMesh
{
    qDECLARE_CLASS(qCAnimatedMeshGoState, qCGoStateStaticMesh, 47116)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "mesh state", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the static mesh part, animation, time, flag

    qCTResourceRef<qCAnimation> m_rrAnim;
    float m_fAnimTime = 0.0f;
    bool m_bHilightActive = false;                      // stored and copied; nothing reads it
};

class qCAnimatedMeshGo : public qCStaticMeshGO
{
    qDECLARE_CLASS(qCAnimatedMeshGo, qCStaticMeshGO, 112459610)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animated mesh", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimatedMeshGo() { SetGameUpdatable(false); }
    qCAnimatedMeshGo(qCAnimatedMeshGo const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;   // the static mesh part, animation, speed, play on start
    void OnGameRegister() override;                     // and the animation loaded
    void OnGameUnregister() override;                   // the animation released first
    void GameStart() override;                          // looped from 0 when asked to play on start
    void GameStop() override;                           // the blend node cleared
    void UiResetObjectToInitState() override;
    // With the second switch: the animation's onion skin over its whole length.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    // The saved animation, when it loads, posed frozen at the saved time.
    void LoadGoState(qIGoState const& a_roState) override;

    void Sc_PlayAnimationOnce() { _PlayOwn(false); }
    void Sc_PlayAnimationLoop() { _PlayOwn(true); }
    // Blended in at once; a speed not above 0 starts at duration - start time.
    void PlayAnim(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fStartTime, bool a_bLoop, float a_fSpeed);
    void StopAnim() { _ClearAnim(); }
    qCAnimGraphic3dObject* _GetAnimObject() const { return _GetAnimGraphic(); }
    // Only the controller that last declared itself active poses the mesh.
    void SetControllerActive(qISerializable* a_pController, bool a_bActive);
    qISerializable* GetActiveController() const { return m_pActiveController; }
    // The pose at a time: the animation blended in at once at speed 0.
    void SetAnimPose(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fTime, bool a_bLoop);

    qCTResourceRef<qCAnimation> m_rrAnim;
    float m_fSpeed = 1.0f;
    bool m_bPlayOnStart = false;

private:
    void _PlayOwn(bool a_bLoop);

    qISerializable* m_pActiveController = nullptr;      // not owned
};
