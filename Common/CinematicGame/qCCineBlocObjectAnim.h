// Blocs that move or animate game objects: between two marker objects, along
// an animation track, by posing an animated mesh from an animation, and by
// keeping an object on a bone of another while active. Targets resolve
// through the cinematic's context. None can be copied (game-object pointers).
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qBoneAttachGo.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qAnimationTrack.h"
#include "Common/Resource/qResource.h"

class qCCineBlocDummyAnim : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocDummyAnim, qICineBloc, 27086958)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Object anim cinematic bloc", 1.3

public:
    qCCineBlocDummyAnim();
    qCCineBlocDummyAnim(qCCineBlocDummyAnim const&) = delete;
    ~qCCineBlocDummyAnim() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Bloc, duration, target, both markers, ease; world offset (>= 1),
    // local offset (>= 2), rotation offset (>= 3).
    bool Serialize(qISerializer& a_roSerializer) override;
    float GetDuration() const override { return m_fDuration; }
    bool CanSetDuration() const override { return true; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pTarget.GetTargetName(); }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void Entering(qSTime const& a_roTime) override;     // resolves all three and samples the markers
    // The first update places the target; later ones only what differs.
    void Update(qSTime const& a_roTime) override;

    qCTGoPtr<qCGameObject> m_pTarget;
    qCTGoPtr<qCGameObject> m_pPoint1;
    qCTGoPtr<qCGameObject> m_pPoint2;
    float m_fDuration = 5.0f;
    bool m_bEaseInOut = false;
    qCVec3 m_v3LocalOffset{0.0f, 0.0f, 0.0f};           // in the target's own axes
    qCVec3 m_v3WorldOffset{0.0f, 0.0f, 0.0f};           // added to both markers
    qCQuaternion m_qWorldRotationOffset = qCQuaternion::Identity;   // on the left of both markers' rotations

    qCVec3 m_v3StartPos{0.0f, 0.0f, 0.0f};
    qCVec3 m_v3EndPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qStartRot = qCQuaternion::Identity;
    qCQuaternion m_qEndRot = qCQuaternion::Identity;
    bool m_bAllResolved = false;
    bool m_bRotationsDiffer = false;
    bool m_bPositionsDiffer = false;
    bool m_bForceApply = false;

private:
    void _SamplePoints();
};

class qCObjectTrackAnimCineBloc : public qICineBloc
{
    qDECLARE_CLASS(qCObjectTrackAnimCineBloc, qICineBloc, 110991498)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Object track animation", 1.1

public:
    qCObjectTrackAnimCineBloc();
    qCObjectTrackAnimCineBloc(qCObjectTrackAnimCineBloc const&) = delete;
    ~qCObjectTrackAnimCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Bloc, animation, target, relative flag, speed; own track (>= 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    // 0 when |speed| < 0.01 or without a track; 1 for a track without keys;
    // else the last key's time over the speed.
    float GetDuration() const override;
    bool CanSetDuration() const override { return GetTrack() == &m_oTrack; }
    // Moves the own track's last key; an empty track gets two end keys.
    void SetDuration(float a_fDuration) override;
    void LoadData() override;
    void Entering(qSTime const& a_roTime) override;     // captures the initial placement
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;
    // The animation's first track whose key count is not 1 (none: null),
    // else the bloc's own track.
    qCAnimationTrack const* GetTrack() const;

    qCTGoPtr<qCGameObject> m_pTarget;
    qCTResourceRef<qCAnimation> m_rrAnim;
    bool m_bRelativeToInitial = true;
    float m_fSpeed = 1.0f;
    qCAnimationTrack m_oTrack;
    qCMatrix4 m_m4Reference = qCMatrix4::Identity;
    float m_fEditedTime = 0.0f;                         // editor only
};

class qCAnimatedMeshGoControllerCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCAnimatedMeshGoControllerCineBloc, qIDurationCineBloc, 27086058)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animated mesh controller", 1.4

public:
    qCAnimatedMeshGoControllerCineBloc();
    qCAnimatedMeshGoControllerCineBloc(qCAnimatedMeshGoControllerCineBloc const&) = delete;
    ~qCAnimatedMeshGoControllerCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Duration bloc, target, animation, speed, loop; start time (>= 1), start
    // marker (>= 2), apply start rotation (>= 3), restore (>= 4).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void LoadData() override;
    void UnloadData() override;
    // A target changed by a re-registration during the bloc is taken over at once.
    void OnPostGameRegister() override;
    void Entering(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;       // only while this bloc is the mesh's controller
    void Exiting(qSTime const& a_roTime) override;
    qCResourceRef UiGetAnimRef() const { return m_rrAnim; }
    void UiSetAnimRef(qCResourceRef const& a_roRef);

    void _ActivateControl(qCAnimatedMeshGo& a_roMesh);
    void _DeactivateControl();

    qCTGoPtr<qCAnimatedMeshGo> m_pTarget;
    qCTGoPtr<qCGameObject> m_pStartTransform;
    qCTResourceRef<qCAnimation> m_rrAnim;
    float m_fStartTime = 0.0f;
    float m_fAnimSpeed = 1.0f;
    bool m_bLoop = true;
    bool m_bApplyStartRotation = false;
    bool m_bRestoreTransform = true;
    qCAnimatedMeshGo* m_pControlledMesh = nullptr;
    qCVec3 m_v3SavedPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qSavedRot = qCQuaternion::Identity;
};

class qCGoBoneAttachCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCGoBoneAttachCineBloc, qIDurationCineBloc, 119975289)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "GO bone attach", 1.0

public:
    qCGoBoneAttachCineBloc();
    qCGoBoneAttachCineBloc(qCGoBoneAttachCineBloc const&) = delete;
    ~qCGoBoneAttachCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // duration bloc, then the attachment
    void LoadData() override;
    void OnPostGameRegister() override { m_oAttach.OnPostGameRegister(); }
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;     // applies only when it can on entering
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;

    qCGoBoneAttach m_oAttach;
    bool m_bCanApply = false;
};
