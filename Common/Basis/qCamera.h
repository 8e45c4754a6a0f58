// The engine's camera value (position, target, required up, field of view,
// clip distances, fog, optional orthographic and forced view) with the
// matrices, frustum and directions rendering and input compute from it; and
// camera modifiers, a tree of timed changes fading in and out with a weight.
// Right-handed, row vectors; the camera looks down its -Z axis.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qTransform.h"

class qCDebugDrawInfo;
class qCImRenderer;

class qCFogSettings
{
    qDECLARE_CLASS(qCFogSettings, qCNullClass, 5777)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // the four members, by their labels

    // Unnamed: a u32 version written as 0 (read and ignored), colour, start,
    // end, enabled; stops at the first value that fails.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCColor m_cColor = qColors::White;
    float m_fNear = 200.0f;                 // fog start
    float m_fFar = 400.0f;                  // fog end
    bool m_bEnabled = false;
};

// Copied member by member; no reflected members.
class qCCamera
{
    qDECLARE_VIRTUAL_CLASS(qCCamera, qCNullClass, 5775)
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qCCamera() = default;

    void SetPos(qCVec3 const& a_vPos);
    // With a_bUpdateDistance the distance to target becomes max(|pos - target|, 1e-7).
    void SetLookAt(qCVec3 const& a_vTarget, bool a_bUpdateDistance);
    void SetRequiredUp(qCVec3 const& a_vUp);
    void SetForcedMatrix(qCMatrix4 const& a_m);  // the view matrix from now on
    void SetNear(float a_f) { m_fNear = a_f; }
    void SetFar(float a_f) { m_fFar = a_f; }
    void SetHeightFovInDegree(float a_f) { m_fFovY = a_f; }
    float GetBestFarUsingFog() const;       // min(fog end, far) with the fog on

    void ComputeInvertedViewMatrix(qCMatrix4& a_rOut) const;  // the camera's world matrix
    void ComputeViewMatrix(qCMatrix4& a_rOut) const;
    // A zero-height viewport (minimised window) counts as aspect 1. The last
    // argument has no effect.
    void ComputeProjectionMatrix(qCUInt2 const& a_vViewport, qCMatrix4& a_rOut, bool a_bFogAsFar, bool) const;
    void ComputeViewProjectionMatrix(qCUInt2 const& a_vViewport, qCMatrix4& a_rOut, bool, bool) const;
    // The inverse of the view-projection; false (output unspecified) when it
    // cannot be inverted. The screen form adds the pixel scales.
    bool ComputeViewProjection(qCViewProjection& a_rOut, qCUInt2 const& a_vViewport, bool) const;
    bool ComputeScreenProjection(qCScreenProjection& a_rOut, qCUInt2 const& a_vViewport, bool) const;
    // The near plane is that of the camera's -1..1 depth.
    void ComputeFrustum(qCFrustum& a_rOut, qCUInt2 const& a_vViewport) const;

    qCVec3 GetAtDirFlat() const;            // (1, 0, 0) looking straight up or down
    qCVec3 GetLeftDir() const;
    qCVec3 GetLeftDirFlat() const;
    static qCVec3 ComputeRollUp(float a_fRoll, qCVec3 const& a_vFrom, qCVec3 const& a_vTo);
    // In yellow over the info's default options: an arrow one unit toward the
    // target and one to it (heads 0.3), then the view frustum from near to far.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;

    qCVec3 m_vTarget;
    qCVec3 m_vPos{10.0f, 10.0f, 10.0f};
    qCVec3 m_vRequiredUp{0.0f, 1.0f, 0.0f};
    float m_fDistanceToTarget = 1.0f;
    float m_fFovY = 70.0f;                  // degrees
    float m_fNear = 0.1f;
    float m_fFar = 5000.0f;
    qCFogSettings m_oFog;
    uint32_t m_auValues[4] = {};            // carried and copied only
    qCMatrix4 m_mForced;
    bool m_bForced = false;
    bool m_bOrthographic = false;
    float m_fOrthographicHeight = 50.0f;
    float m_fAspectOverride = 0.0f;         // 0: the viewport's width / height
    // Rays through the window go from the eye toward the target, whatever the pixel.
    bool m_bRaysAlongViewAxis = false;
};

struct qECameraTransitionMode
{
    enum EType : uint32_t
    {
        None = 0,
        Linear = 1,
        EaseIn = 2,
        EaseOut = 3,
        EaseInOut = 4,
    };
    static qCTStr<char> GetLabel(EType a_eMode);
};

// A node of a modifier tree; the tree does not own its modifiers. Abstract
// for reflection (nothing constructs or copies a plain one through its
// meta-class); the kinds are copied member by member, children included.
class qCCameraModifier
{
    qDECLARE_VIRTUAL_CLASS(qCCameraModifier, qCNullClass, 110886456)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qCCameraModifier() = default;
    virtual void Apply(qSTime const&, qCCamera&, float) {}

    // Advances the transition, applies with parent weight x weight when above
    // 0, then updates the children, dropping those faded out.
    void Update(qSTime const& a_rt, qCCamera& a_roCamera, float a_fParentWeight);
    void Start(qCCameraModifier& a_roParent, bool a_bFullyIn);
    void StopAndRemove(bool a_bAtOnce);
    void AddModifier(qCCameraModifier& a_roChild) { m_vChildren.AddParam(&a_roChild); }
    void RemoveModifier(qCCameraModifier& a_roChild) { m_vChildren.FindAndRemove(&a_roChild); }
    bool HasModifier(qCCameraModifier const& a_roChild) const;

    bool m_bActive = true;
    float m_fWeight = 1.0f;
    bool m_bFinished = true;
    float m_fTime = 0.0f;
    qECameraTransitionMode::EType m_eMode = qECameraTransitionMode::None;
    float m_fDuration = 1.0f;               // seconds, above 0
    qCTVector<qCCameraModifier*, qCBasicAllocator, 0> m_vChildren;
};

// A shake: smooth noise in time moves the camera along its own axes and turns
// its view about the position.
class qCNoiseCameraModifier : public qCCameraModifier
{
    qDECLARE_CLASS(qCNoiseCameraModifier, qCCameraModifier, 110886478)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's: the kinds are made and copied
    unsigned int GetClassId() const override { return c_uClassId; }
    void Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight) override;
    // Unnamed: position amplitude and frequency, rotation amplitude and
    // frequency; stops at the first value that fails.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec3 m_vPosAmplitude;                 // per camera axis X, Y, Z
    qCVec3 m_vPosFrequency;
    qCVec3 m_vRotAmplitude;                 // radians per Euler axis
    qCVec3 m_vRotFrequency;
};

class qCPositionCameraModifier : public qCCameraModifier
{
    qDECLARE_CLASS(qCPositionCameraModifier, qCCameraModifier, 115762287)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's: the kinds are made and copied
    unsigned int GetClassId() const override { return c_uClassId; }
    void Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight) override;
    void CopyCamPosition(qCCamera const& a_roCamera);

    qCVec3 m_vPos;
    qCVec3 m_vTarget;
    qCVec3 m_vUp{0.0f, 1.0f, 0.0f};
    float m_fFovY = 70.0f;
};

class qCNearFarCameraModifier : public qCCameraModifier
{
    qDECLARE_CLASS(qCNearFarCameraModifier, qCCameraModifier, 173020085)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's: the kinds are made and copied
    unsigned int GetClassId() const override { return c_uClassId; }
    void Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight) override;

    qCFloatInterval m_oNearFar;             // min = near, max = far
};

class qCFogCameraModifier : public qCCameraModifier
{
    qDECLARE_CLASS(qCFogCameraModifier, qCCameraModifier, 201973452)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's: the kinds are made and copied
    unsigned int GetClassId() const override { return c_uClassId; }
    void Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight) override;

    qCFloatInterval m_oFogNearFar;
    qCColor m_cFogColor = qColors::White;
    bool m_bFogEnabled = true;
};

class qCDecalCameraModifier : public qCCameraModifier
{
    qDECLARE_CLASS(qCDecalCameraModifier, qCCameraModifier, 115886478)
    static void StaticConstructor(qCMetaClass&) {}   // not the base's: the kinds are made and copied
    unsigned int GetClassId() const override { return c_uClassId; }
    void Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight) override;

    qCVec3 m_vOffset;
};
