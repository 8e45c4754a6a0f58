// The camera root bloc: while it is active its own camera modifier sits in the
// scene camera context's modifier tree, fading in and out, and the camera
// blocs of its cinematic hang their modifiers below it. Also the rule by which
// a camera bloc picks the modifier it hangs below. Owns no modifier but its own.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Cinematic/qCineBloc.h"

class qCCamRootCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCamRootCineBloc, qIDurationCineBloc, 182098394)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCCamRootCineBloc() : qIDurationCineBloc(1.0f) {}
    // Member-wise: the copy shares the parent and copies the modifier's children.
    qCCamRootCineBloc(qCCamRootCineBloc const& a_roOther);
    qCCamRootCineBloc& operator=(qCCamRootCineBloc const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The duration bloc, transition mode (i32), transition time.
    bool Serialize(qISerializer& a_roSerializer) override;
    void LoadData() override;                   // the parent: the scene camera context's root
    void UnloadData() override;                 // leaves the parent if still one of its children
    void Entering(qSTime const& a_roTime) override;   // starts fading in below the parent
    void Exiting(qSTime const& a_roTime) override;    // fades out; the parent drops it at 0

    int32_t m_iTransition = 0;                  // a qECameraTransitionMode
    float m_fTransitionTime = 1.0f;             // seconds
    qCCameraModifier* m_pParentModifier = nullptr;   // not owned
    qCCameraModifier m_oModifier;
};

namespace qCameraCineBlocs
{
inline constexpr qCTStr<char> c_sIcon = "Editor/Icon/camera-go.png"_qs;
// The blocs keep fields of view in degrees; drawn frusta take radians.
inline constexpr float c_fRadiansPerDegree = 3.14159265358979f / 180.0f;

// The root modifier of the bloc's scene camera context; a_pCurrent when the
// scene has no camera context; null without a scene.
qCCameraModifier* FindSceneModifierRoot(qICineBloc const& a_roBloc, qCCameraModifier* a_pCurrent);
// Where a camera bloc hangs its modifiers: the modifier of the first camera
// root bloc of its cinematic in list order (active or not, enabled or not),
// else FindSceneModifierRoot.
qCCameraModifier* FindModifierRoot(qICineBloc const& a_roBloc, qCCameraModifier* a_pCurrent);
// The bloc base's fields copied, for the blocs that copy member-wise.
void CopyBlocBase(qICineBloc& a_roTo, qICineBloc const& a_roFrom);
} // namespace qCameraCineBlocs
