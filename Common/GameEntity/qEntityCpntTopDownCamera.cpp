// The top-down camera component and its settings.
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"

#include <cmath>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Computes an orbit placement around the entity from fixed yaw, pitch and distance, and hands it
// to a private camera and to two modifiers that blend it into the scene's camera. InternActivate
// starts the modifiers under the camera context's root, computes the placement once and connects
// to the post-update, which then recomputes it until InternDeactivate disconnects. The root refers
// to modifiers that are members of the component, so each path out, Destroy included, must see
// that they leave it. A scene without a camera context is accepted: the private camera is still
// kept up to date.
qIMPLEMENT_CLASS(qCEntityCpntTopDownCameraSettings);
qIMPLEMENT_CLASS(qCEntityCpntTopDownCamera);

void qCEntityCpntTopDownCameraSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Camera"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/camera-go.png"_qs);
}

bool qCEntityCpntTopDownCameraSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The order is that of the stored data, which starts with the distance and not with the first
    // declared field. The chain stops at the first failure, and the finite check comes last
    // because it needs the values already read.
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_fDistance, "") && s.Serialize(m_fBlendTime, "")
           && s.Serialize(m_fPitch, "") && s.Serialize(m_fFov, "") && s.Serialize(m_fYaw, "") && s.Serialize(m_fLookAtOffset, "")
           && s.Serialize(m_fNear, "") && s.Serialize(m_fFar, "")
           && qEntityLoadedAllFinite(s, {m_fDistance, m_fBlendTime, m_fPitch, m_fFov, m_fYaw, m_fLookAtOffset, m_fNear, m_fFar});
}

// The component keeps a reference to these settings, so they must outlive it.
qIEntityCpnt* qCEntityCpntTopDownCameraSettings::NewCpnt() const { return new qCEntityCpntTopDownCamera(*this); }

void qCEntityCpntTopDownCamera::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// Scales the tangent of the half angle, not the angle itself, by the ratio of the heights. With 70
// degrees, a desktop of 1440 and a root of 720, s is 2: tan 35 degrees is about 0.700, doubled
// 1.400, whose arctangent is about 54.5 degrees, so the result is about 108.9. Equal heights give
// the angle back.
float qCEntityCpntTopDownCamera::ComputeFov(float a_fFov, int a_iDesktopHeight, int a_iRootHeight)
{
    // A root rectangle of no height (a desktop not laid out yet) would divide by zero.
    float const s = a_iRootHeight != 0 ? static_cast<float>(a_iDesktopHeight) / static_cast<float>(a_iRootHeight) : 1.0f;
    return 2.0f * std::atan(std::tan(a_fFov * 0.5f * 0.017453292f) * s) * 57.29578f;
}

qIGame* qCEntityCpntTopDownCamera::GetEntityGame(qCEntity const& a_roEntity)
{
    // Null at each step is passed on: no context, no scene, or a scene that is not a qCGameScene.
    qCEntitySceneContext* const pContext = a_roEntity.GetEntityContext();
    qCGameScene* const pScene = pContext ? dynamic_cast<qCGameScene*>(pContext->GetScene()) : nullptr;
    return pScene ? pScene->GetGame() : nullptr;
}

void qCEntityCpntTopDownCamera::_ApplyCurParamToCam()
{
    qCEntityCpntTopDownCameraSettings const& ro = m_roCameraSettings;
    qIGame* const pGame = GetEntityGame(*m_pEntity);
    // Both heights stay 0 without a game or without either desktop; ComputeFov then leaves the
    // settings' angle as it is.
    int iDesktopHeight = 0, iRootHeight = 0;
    if (pGame)
    {
        pGame->GrabCamera().SetNear(1.0f);
        qCUIDesktop* const pDesktop = pGame->GetDesktop();
        qCGameUiDesktop* const pGameDesktop = pGame->GetGameDesktop();
        if (pDesktop && pGameDesktop)
        {
            iDesktopHeight = pDesktop->Sc_GetHeight();
            iRootHeight = pGameDesktop->GetRootRect().m_i2Size.m_iY;
        }
    }
    float const fFov = ComputeFov(ro.m_fFov, iDesktopHeight, iRootHeight);
    float const fYawX = std::sin(ro.m_fYaw), fYawZ = std::cos(ro.m_fYaw);
    // The offset slides the target along the yaw direction on the horizontal plane. The camera is
    // placed from the target, so it moves by the same amount.
    qCVec3 const vLookAt = m_pEntity->GetPosition() + qCVec3(fYawX, 0.0f, fYawZ) * ro.m_fLookAtOffset;
    // The distance is split by the pitch into a flat part and a height. With distance 100, pitch
    // 0.1 and yaw pi/4, the flat part is about 99.5, so the camera stands about 70.4 along X, 9.98
    // up and 70.4 along Z from the target.
    float const fFlat = std::cos(ro.m_fPitch) * ro.m_fDistance;
    qCVec3 const vPos = vLookAt + qCVec3(fYawX * fFlat, std::sin(ro.m_fPitch) * ro.m_fDistance, fYawZ * fFlat);
    m_oPosModifier.m_vPos = vPos;
    m_oPosModifier.m_vTarget = vLookAt;
    m_oPosModifier.m_vUp = qCVec3(0.0f, 1.0f, 0.0f);
    m_oPosModifier.m_fFovY = fFov;
    // The settings' near and far go to the modifier alone; the private camera has a near plane of
    // 1.
    m_oNearFarModifier.m_oNearFar.m_fMin = ro.m_fNear;
    m_oNearFarModifier.m_oNearFar.m_fMax = ro.m_fFar;
    m_oCamera.SetNear(1.0f);
    m_oCamera.SetPos(vPos);
    m_oCamera.SetLookAt(vLookAt, true);
    m_oCamera.SetHeightFovInDegree(fFov);
    m_oCamera.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));
}

qCCameraSceneContext* qCEntityCpntTopDownCamera::FindCameraContext(qCEntity const& a_roEntity)
{
    qCEntitySceneContext* const pContext = a_roEntity.GetEntityContext();
    qIGameScene* const pScene = pContext ? pContext->GetScene() : nullptr;
    if (!pScene)
        return nullptr;
    // The predicate skips contexts without a meta class and accepts derived kinds; this check is
    // what makes the static_cast below valid.
    qIMetaClass const& roClass = *qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass;
    return static_cast<qCCameraSceneContext*>(pScene->FindSceneContext(
        [&roClass](qIGameSceneContext const& a_ro) { return a_ro.GetMetaClass() && a_ro.GetMetaClass()->IsKindOf(roClass); }));
}

bool qCEntityCpntTopDownCamera::HasUsableBlendTime() const
{
    float const f = m_roCameraSettings.m_fBlendTime;
    // The finite test also turns away NaN and infinity, so 0, -1, NaN and infinity all count as
    // unusable while 2 is usable.
    return std::isfinite(f) && f > 0.0f;
}

void qCEntityCpntTopDownCamera::InternActivate()
{
    // The modifiers divide by their duration: a blend time from data that is
    // not a positive number starts them fully in on a duration of their own.
    bool const bBlend = HasUsableBlendTime();
    float const fDuration = bBlend ? m_roCameraSettings.m_fBlendTime : 1.0f;
    m_oPosModifier.m_eMode = qECameraTransitionMode::EaseInOut;
    m_oNearFarModifier.m_eMode = qECameraTransitionMode::EaseInOut;
    m_oPosModifier.m_fDuration = fDuration;
    m_oNearFarModifier.m_fDuration = fDuration;
    if (qCCameraSceneContext* const pContext = FindCameraContext(*m_pEntity))
    {
        // During the entity's starting pass there is no earlier view to blend from, so the full
        // weight applies at once.
        bool const bFullyIn = !bBlend || m_pEntity->IsStartingCpnts();
        qCCameraModifier& roRoot = pContext->GrabRootModifier();
        // Still blending out from the last time: it blends back in from where
        // it stands, listed once (Start appends without looking).
        roRoot.RemoveModifier(m_oPosModifier);
        roRoot.RemoveModifier(m_oNearFarModifier);
        m_oPosModifier.Start(roRoot, bFullyIn);
        m_oNearFarModifier.Start(roRoot, bFullyIn);
    }
    // Done here as well as in PostUpdate, so that the modifiers do not hold an older placement
    // until the next post-update.
    _ApplyCurParamToCam();
    ConnectToPostUpdate(c_iPostUpdatePriority);
}

void qCEntityCpntTopDownCamera::InternDeactivate()
{
    if (qCCameraSceneContext* const pContext = FindCameraContext(*m_pEntity))
    {
        // No blend can be waited for when the entity is stopping, nor timed without a usable
        // duration. The explicit RemoveModifier calls leave the root without a pointer to either
        // member.
        if (m_pEntity->IsStoppingCpnts() || !HasUsableBlendTime())
        {
            m_oNearFarModifier.StopAndRemove(true);
            pContext->GrabRootModifier().RemoveModifier(m_oNearFarModifier);
            m_oPosModifier.StopAndRemove(true);
            pContext->GrabRootModifier().RemoveModifier(m_oPosModifier);
        }
        else
        {
            // The root lets them go once they have blended out.
            m_oPosModifier.StopAndRemove(false);
            m_oNearFarModifier.StopAndRemove(false);
        }
    }
    // From here the placement is frozen: modifiers still blending out keep the last one computed,
    // even if the entity moves. The priority must be the one used to connect.
    DisconnectToPostUpdate(c_iPostUpdatePriority);
}

void qCEntityCpntTopDownCamera::Destroy()
{
    // Covers a component destroyed in the middle of its blend out. The lookup goes through
    // m_pEntity, so it comes before the base Destroy.
    if (qCCameraSceneContext* const pContext = FindCameraContext(*m_pEntity))
    {
        pContext->GrabRootModifier().RemoveModifier(m_oNearFarModifier);
        pContext->GrabRootModifier().RemoveModifier(m_oPosModifier);
    }
    qIEntityCpnt::Destroy();
}
