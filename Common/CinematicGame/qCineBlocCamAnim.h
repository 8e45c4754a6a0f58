// The camera animation bloc: a keyframed path (an animation's track or the
// bloc's own) gives an eye, a look-at point and an up for every bloc time,
// handed with a field of view, roll and clip planes to a camera object, to
// the scene camera through two modifiers, or straight to the game camera.
// It never owns the camera, the object or the modifier root it writes to.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Cinematic/qCineBloc.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/qAnimation.h"
#include "Common/Resource/qResource.h"

class qCCineBlocCamAnim : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocCamAnim, qICineBloc, 20908179)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 12;
    // Below this speed the path would take for ever: the bloc lasts 0.
    static constexpr float c_fMinSpeed = 0.01f;
    // The editor's path drawing: a sample every this many seconds of path, at
    // most this many before the end (a path of hours stays drawable).
    static constexpr float c_fDrawStep = 0.3f;
    static constexpr unsigned int c_uMaxDrawSamples = 65536;

    qCCineBlocCamAnim();
    qCCineBlocCamAnim(qCCineBlocCamAnim const&) = delete;   // game-object pointers: cloned by serialization
    qCCineBlocCamAnim& operator=(qCCineBlocCamAnim const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Fields gated by minor (see the source); false at the first that fails.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the animation's name when set

    // (path length - trims) / speed; 0 when |speed| < c_fMinSpeed, endless or not a number.
    float GetDuration() const override;
    bool CanSetDuration() const override { return true; }
    // Ignored below 0 or not a number; else the end trim that gives it, at least 0.
    void SetDuration(float a_fDuration) override;
    // For each path key inside the bloc, its motion from the previous key, scaled to 1 at most.
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;

    void LoadData() override;                   // path length, animation, modifier root, pointers
    void UnloadData() override;                 // takes down the modifiers still hung
    void Entering(qSTime const& a_roTime) override;   // captures the reference, hangs the modifiers
    void Update(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;    // takes the modifiers down
    // The path sampled every 0.3 s and at its end as one polyline in the
    // info's style; within the bloc, a yellow frustum where the camera is at
    // the edited time, along the path's forward axis (near 0.1, far 10).
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, float a_fEditedTime) const override;

    // The loaded animation's first track of other than one key (null when all
    // have one), else the bloc's own track.
    qCAnimationTrack const* GetPathTrack() const;

    // Editor operations. The loaded animation goes, the new one is loaded.
    void UiSetAnimRef(qCTResourceRef<qCAnimation> const& a_rrAnim);
    void UiSetCamera(qCTGoPtr<qCCameraGameObject> const& a_roCamera);   // then LoadData
    qCAnimationTrack const* GetTrack() const { return GetPathTrack(); }
    float GetIntensityAt(float) const { return m_fIntensity; }
    // Only on the own track: two keys (kept or new) at 0 and the duration.
    bool ConvertTo2PointsCurve();
    // Key 0 (1) from the scene's view camera: its place, turned to look at its
    // target with +Y up. False when not converted or without a game.
    bool Ui_SetStartPoint() { return _SetPointFromView(0); }
    bool Ui_SetEndPoint() { return _SetPointFromView(1); }
    // Ten passes over the own track: each inner key becomes its neighbours'
    // blend at its time; positions and rotations, positions or rotations.
    void SmoothAll() { _Smooth(true, true); }
    void SmoothMove() { _Smooth(true, false); }
    void SmoothRotation() { _Smooth(false, true); }

    qCTResourceRef<qCAnimation> m_rrAnim;
    qCTResourcePtr<qCAnimation> m_pAnim;
    qCAnimationTrack m_oTrack;
    float m_fStartTrim = 0.0f;
    float m_fEndTrim = 0.0f;
    qCTGoPtr<qCCameraGameObject> m_pCamera;
    float m_fIntensity = 1.0f;
    float m_fFov = 70.0f;                       // degrees, vertical
    float m_fSpeed = 1.0f;                      // path time per bloc time
    float m_fRoll = 0.0f;                       // radians
    qCTGoPtr<qCGameObject> m_pReference;
    bool m_bUseReferenceRotation = true;
    float m_fLookAtDistance = 1.0f;
    float m_fNear = 0.1f;
    float m_fFar = 5000.0f;
    float m_afSpare[2] = {0.0f, 0.0f};          // stored and copied only
    qCPositionCameraModifier m_oPosModifier;
    qCNearFarCameraModifier m_oNearFarModifier;
    float m_fAnimDuration = 0.0f;
    qCCameraModifier* m_pModifierRoot = nullptr;   // not owned
    qCMatrix4 m_m4Reference = qCMatrix4::Identity;

private:
    void _TakeDownModifiers();
    bool _SetPointFromView(unsigned int a_uKey);
    void _Smooth(bool a_bPositions, bool a_bRotations);
};
