// The animation tester: a placed object showing its skinned model play one
// animation, at a speed or frozen at a time, with two optional bone twists
// about Z, skeleton and pose diagnostics in the debug view, and a command
// exporting the animation's key curves as semicolon-separated text. It is a
// schedule step but joins no scheduler itself. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Render/qAnimBlendNode.h"
#include "Common/Render/qLocalAnimPose.h"

class qCAnimGraphic3dObject;

class qCAnimTesterGO : public qCGameObject, public qIScheduleStep
{
    qDECLARE_CLASS(qCAnimTesterGO, qCGameObject, 85395920)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animation tester", 1.7
    unsigned int GetClassId() const override { return c_uClassId; }

    // Built in place by reflection; the step's allocator otherwise.
    using qIScheduleStep::operator new;
    using qIScheduleStep::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    qCAnimTesterGO();
    qCAnimTesterGO(qCAnimTesterGO const&) = delete;
    ~qCAnimTesterGO() override;

    // The game-object part; then, with the first content switch on: initial
    // position and rotation, the geometry, the settings added minor by minor.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the geometry's
    void OnGameRegister() override;                     // current transform from the initial one, then the settings
    void OnGameUnregister() override { qCGameObject::OnGameUnregister(); }
    void GameStart() override { qCGameObject::GameStart(); }
    void GameStop() override { qCGameObject::GameStop(); }
    void SetVisible(bool a_bVisible) override;          // and the geometry's
    // Only with an animated model, each behind its switch: skeleton, bind
    // pose, model box; with an animation also the pose box, the grown box,
    // the pose at the node's time, the pose matrices and the onion skin.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override; // the geometry's world box, identity orientation

    qCVec3 GetInitialPos() const override { return m_vInitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override;
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override;
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override;
    virtual qCVec3 GetInitialScale() const;
    virtual void SetInitialScale(qCVec3 const& a_v);
    void SetScale(qCVec3 const& a_v);
    void StepRun(qSTime const& a_rt) override;          // UpdateAnim with the scene's time

    void ApplySettingsToAnim();
    void UiSetAnim(qCTResourceRef<qCAnimation> const& a_rrAnimation);
    void UpdateAnim(qSTime const& a_rt);
    qCTVector<qCMesh*> UiGetMeshes() const { return m_oGeometry.GetMeshes(); }   // the model's
    // Asks for a file through the platform's chooser; a cancelled choice writes nothing.
    void Ui_ExportAnimCurves();
    // The chooser's answer: the curves written to the file (replaced when it
    // exists); false without an animation or when the file cannot be written.
    bool ExportAnimCurvesTo(qCTStr<char> const& a_rsPath) const;
    void BuildExportFileName(qCTString<char>& a_rsOut) const;   // "{0}_Export.csv", {0} the animation's file name
    // The exported text: per track its bone name, then the key times,
    // translations and rotations as Euler angles, each value followed by ';'.
    static void BuildCurvesText(qCAnimation const& a_roAnimation, qCTString<char>& a_rsOut);

    qCAnimGraphic3dObject* _GetAnimGraphic() const;     // null unless the geometry is active with an animated graphic
    qCAnimation* _GetAnimation() const { return m_rrAnimation.GetResource(); }

    qCVec3 m_vScale{0.0f, 0.0f, 0.0f};
    qCVec3 m_vPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qRot = qCQuaternion::Identity;
    int m_aiTwistedBoneIds[2] = {-1, -1};
    qCAnimBlendNode m_oBlendNode;
    qCLocalAnimPose m_oLocalPose;
    qCWorldAnimPose m_oWorldPose;
    float m_afTwistAngles[2] = {0.0f, 0.0f};
    qCTString<char> m_asTwistBoneNames[2] = {qCTString<char>("weapon"), qCTString<char>("gatling")};
    bool m_bDrawSkeleton = true;
    bool m_bDrawBindPose = true;
    bool m_bDrawSkeletonAtTime = false;
    bool m_bDrawMatrices = false;
    bool m_bDrawOnionSkin = false;
    bool m_bDrawPoseBox = false;
    bool m_bDrawModelBox = false;
    bool m_bDrawGrownBox = false;
    qCTResourceRef<qCAnimation> m_rrAnimation;
    float m_fSpeed = 1.0f;
    float m_fFixedTime = 0.0f;
    bool m_bFrozen = false;
    qCGoCptGeometry m_oGeometry;
    qCVec3 m_vInitialPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
};
