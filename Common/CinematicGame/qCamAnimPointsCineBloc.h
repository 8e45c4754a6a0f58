// The camera point animation bloc: the camera moves in a straight line from a
// start eye and look-at point to an end pair over the bloc, optionally eased,
// its position modifier faded in and out, with its own clip planes and fog
// when asked. Points are world places, places in a reference object's frame
// or in the cinematic's origin frame. It owns nothing it writes to.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Cinematic/qCineBloc.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qTriBool.h"
#include "Common/Math/qVec3.h"

class qCCinematicContext;

class qCCamAnimPointsCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCamAnimPointsCineBloc, qIDurationCineBloc, 133883579)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 7;

    qCCamAnimPointsCineBloc();
    qCCamAnimPointsCineBloc(qCCamAnimPointsCineBloc const&) = delete;   // game-object pointer: cloned by serialization
    qCCamAnimPointsCineBloc& operator=(qCCamAnimPointsCineBloc const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Fields gated by minor (see the source); false at the first that fails.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The former name "qCCineBlocCamAnimPoints" reads as this class at 1.1 only.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;   // the two fades

    void LoadData() override;                   // modifier root and context
    void UnloadData() override;                 // takes down the modifiers still hung
    void Entering(qSTime const& a_roTime) override;   // resolves the reference, hangs the modifiers
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;    // takes the modifiers down, forgets the reference
    // The eye's line from start to end and each eye's line to its target, in
    // the info's style, and a frustum at each eye looking at its target.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, float a_fEditedTime) const override;

    // A stored point where it stands now: in the reference's frame, the
    // context's origin frame, or the world moved by the engine offset.
    qCVec3 PlacePoint(qCVec3 const& a_vPoint) const;
    // The interpolation factor at bloc time t: t / D in [0, 1] (0 when not a
    // number), eased when asked.
    float ComputeFactor(float a_fTime) const;
    // The position modifier's weight at bloc time t; the fade-out replaces the fade-in.
    float ComputeWeight(float a_fTime) const;

    // Editor operations: the start (end) eye and look-at point from the
    // scene's view camera, kept where they are seen (into the context frame
    // when the bloc uses it); false without a game.
    bool UiSetStartPositionAndRotation() { return _SetPointsFromView(m_v3StartPos, m_v3StartTarget); }
    bool UiSetEndPositionAndRotation() { return _SetPointsFromView(m_v3EndPos, m_v3EndTarget); }
    // Switches the context frame on or off; the four points keep their world
    // places. Nothing moves when the switch does not change.
    void Ui_SetUseCinematicContextTrans(bool a_bUse);

    qCVec3 m_v3StartPos{5.0f, 0.0f, 0.0f};
    qCVec3 m_v3StartTarget{0.0f, 0.0f, 0.0f};
    qCVec3 m_v3EndPos{0.0f, 0.0f, 5.0f};
    qCVec3 m_v3EndTarget{0.0f, 0.0f, 0.0f};
    qCTGoPtr<qCGameObject> m_pReference;
    float m_fStartRoll = 0.0f;                  // radians
    float m_fEndRoll = 0.0f;
    float m_fFov = 70.0f;                       // degrees, vertical
    float m_fFadeIn = 0.0f;                     // seconds
    float m_fFadeOut = 0.0f;
    bool m_bUseContextTransform = false;
    bool m_bEaseInOut = true;
    bool m_bOverrideNearFar = false;
    qCFloatInterval m_oNearFar{1.0f, 5000.0f};
    qCTriBool m_oFogMode;                       // Default: the camera's fog is left alone
    qCFloatInterval m_oFogRange;
    qCColor m_cFogColor = qColors::White;
    qCVec3 m_v3EnginePosOffset{0.0f, 0.0f, 0.0f};   // not stored; added to world points
    qCCinematicContext const* m_pContext = nullptr;
    qCCameraModifier* m_pModifierRoot = nullptr;    // not owned
    qCPositionCameraModifier m_oPosModifier;
    qCNearFarCameraModifier m_oNearFarModifier;
    qCFogCameraModifier m_oFogModifier;

private:
    qCMatrix4 const& _GetOrigin() const;
    void _TakeDownModifiers();
    bool _SetPointsFromView(qCVec3& a_rvEye, qCVec3& a_rvTarget);
};
