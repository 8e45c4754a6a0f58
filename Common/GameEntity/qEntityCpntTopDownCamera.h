// The top-down camera component: follows its entity from a fixed yaw, pitch
// and distance, recomputed every frame in the post-update. It keeps its own
// camera and two modifiers (placement, near/far) under the scene's
// camera context's root; the game's camera gets a near plane of 1 every frame.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/GameEntity/qEntityCpnt.h"

class qCCameraSceneContext;
class qCEntity;
class qIGame;

class qCEntityCpntTopDownCameraSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntTopDownCameraSettings, qIEntityCpntSettings, 262170475)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Base, distance, blend, pitch, fov, yaw, offset, near, far.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;

    float m_fBlendTime = 1.0f;
    float m_fPitch = 0.1f;                                      // radians above the horizontal
    float m_fDistance = 100.0f;
    float m_fFov = 70.0f;                                       // degrees, at the reference desktop height
    float m_fYaw = 0.7853982f;
    float m_fLookAtOffset = 0.0f;
    float m_fNear = 1.0f;
    float m_fFar = 100.0f;
};

class qCEntityCpntTopDownCamera : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntTopDownCamera, qIEntityCpnt, 262170473)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostUpdatePriority = 80;

    explicit qCEntityCpntTopDownCamera(qCEntityCpntTopDownCameraSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roCameraSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    // Modifiers still blending out belong to this component: they leave the root with it.
    void Destroy() override;
    void PostUpdate(qSTime const&) override { _ApplyCurParamToCam(); }
    // Both modifiers start under the scene's camera context, fully in during
    // the entity's starting pass (or without a usable blend time), else blending in.
    void InternActivate() override;
    // Removed at once while the entity stops all its components (or without a
    // usable blend time), else blended out.
    void InternDeactivate() override;

    // The height field of view for a desktop of that height over a game
    // desktop root of that height; a root of no height (or no desktops) keeps it.
    static float ComputeFov(float a_fFov, int a_iDesktopHeight, int a_iRootHeight);
    static qIGame* GetEntityGame(qCEntity const& a_roEntity);   // null outside a game
    // The first context of the entity's scene that is a camera context; null when none.
    static qCCameraSceneContext* FindCameraContext(qCEntity const& a_roEntity);
    bool HasUsableBlendTime() const;                             // finite and above 0

    qCCamera m_oCamera;
    qCPositionCameraModifier m_oPosModifier;
    qCNearFarCameraModifier m_oNearFarModifier;

private:
    void _ApplyCurParamToCam();

    qCEntityCpntTopDownCameraSettings const& m_roCameraSettings;
};
