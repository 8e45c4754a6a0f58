// Bone following and attachment: qCGoBoneFollow finds a bone of another
// object's animated geometry and evaluates its world transform;
// qCGoBoneAttach applies it to an attached object by its follow rules;
// qCBoneAttachGo owns one attachment and applies it once per scene frame
// while attached. The two value types are embedded by their owners, which
// forward registration to them. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qGoPtrConfirm.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"

class qCAnimGraphic3dObject;
class qCSkeleton;

class qCGoBoneFollow
{
public:
    qDECLARE_CLASS(qCGoBoneFollow, qCNullClass, 120078116)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Bone follow"
    static constexpr unsigned int c_uNoBone = 0xFFFFFFFF;

    qCTGoPtr<qCGameObject> m_pBoneOwner{nullptr, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default};
    qCTString<char> m_sBoneName;
    unsigned int m_uBoneIndex = c_uNoBone;              // run time
    qCAnimGraphic3dObject* m_pGraphic = nullptr;        // run time

    void Initialize(qIGoPtrOwner& a_roOwner);
    void Terminate() { m_pBoneOwner._Terminate(); }
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();
    // The first ready geometry component of the owner whose skeleton knows the name.
    bool _DetectBone(unsigned int& a_ruIndex, qCAnimGraphic3dObject*& a_rpGraphic) const;
    bool _DetectBone() { return _DetectBone(m_uBoneIndex, m_pGraphic); }
    // The owner still the one its name finds, holding the graphic ready, and
    // the index within the current pose.
    bool CanEvaluateWorldTransform() const;
    // Before a step reads the bone: an owner that left the scene is dropped
    // unread for what its name finds now, and a graphic the owner no longer
    // holds (unbuilt when it left) is looked up again.
    void _ConfirmBone();
    bool _HoldsGraphic(qCGameObject const& a_roOwner) const;
    // L, then the bone B (model space), then the owner O; out untouched when the
    // pose lacks the bone.
    void EvaluateWorldTransform(qCMatrix4& a_rOut, qCVec3 const& a_vOffsetPos, qCQuaternion const& a_qOffsetRot) const;
    void EvaluateWorldTransform(qCMatrix4& a_rOut) const;
    // The bone's translation plus the offset (model space), through the graphic's node.
    qCVec3 EvaluateWorldPosition(qCVec3 const& a_vOffset) const;
    qCVec3 EvaluateWorldPosition() const { return EvaluateWorldPosition(qCVec3::Null); }
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // owner pointer, bone name

protected:
    qCMatrix4 const* _BoneMatrix() const;               // null when the pose lacks the bone
};

// The skeleton of the object's first animated geometry component with a ready graphic, or null.
qCSkeleton const* _qFindSkeleton(qCGameObject const& a_roObject);

class qCGoBoneAttach : public qCGoBoneFollow
{
public:
    qDECLARE_CLASS(qCGoBoneAttach, qCGoBoneFollow, 120078117)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Bone attach"
    static constexpr unsigned int c_uFormat = 3;

    qCTGoPtr<qCGameObject> m_pAttached{nullptr, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default};
    bool m_bFollowX = true, m_bFollowY = true, m_bFollowZ = true, m_bFollowRot = true;
    qCVec3 m_vBoneOffsetPos;
    qCQuaternion m_qBoneOffsetRot = qCQuaternion::Identity;
    qCVec3 m_vWorldOffsetPos;
    qCQuaternion m_qWorldOffsetRot = qCQuaternion::Identity;

    void Initialize(qIGoPtrOwner& a_roOwner);
    void Terminate();
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();
    bool CanApplyTransform() const { return CanEvaluateWorldTransform() && qIsGoPtrCurrent(m_pAttached); }
    void ApplyTransform(bool a_bInitial);               // both pointers confirmed first
    qCVec3 ApplyPos(qCVec3 const& a_vBase, qCVec3 const& a_vBone) const;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;
    // Its own format number (3; none before file format 1.7, read as 0).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

class qCBoneAttachGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCBoneAttachGo, qIImmaterialGo, 120071810)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.1, flag 4
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBoneAttachGo();
    qCBoneAttachGo(qCBoneAttachGo const&) = delete;
    ~qCBoneAttachGo() override;

    // Game-object part, attachment, attached on start, sync visibility (minor 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override { qCGameObject::BuildShortName(a_rsOut); }
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;                   // detaches too
    void GameStart() override;
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    bool Sc_IsAttached() const { return m_bAttached; }
    void Sc_ToggleAttachement();
    void Sc_SetAttached(bool a_bAttached);
    void Sc_Attach();
    void Sc_Detach();

    bool _TryAttach();
    void _Attach();
    void _Detach();
    void _ApplyTransform(qSTime const& a_rt);           // the step

    qCGoBoneAttach m_oBoneAttach;
    bool m_bAttachedOnStart = true;
    bool m_bSyncVisibility = false;
    bool m_bAttached = false;

private:
    qCScheduler* m_pStepScheduler = nullptr;
};

typedef qCTGameAtomArrayScheduleStep<qCBoneAttachGo, &qCBoneAttachGo::_ApplyTransform, -2147483647, 120071810, false>
    tBoneAttachStep;
