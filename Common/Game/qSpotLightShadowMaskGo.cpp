// The spot-light shadow mask and its cinematic bloc: stored forms, the cone
// that contains the box, and when the override goes onto the light and off it.
#include "Common/Game/qSpotLightShadowMaskGo.h"

#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qShapes.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Overrides a light's shadow cone with one aimed from the light at the mask and wide enough for
// the mask's box, up to a cap. Activation, game start, edits and camera changes lead to
// _ApplySettingsToLight, which builds the cone and gives it to the light together with the mask's
// address; _ClearFromLight takes it off by that address, and m_bApplied tells whether there is one
// to take off. Both need the light pointer resolved, so clearing comes before letting go of it.
// The cinematic bloc activates its mask on entering and deactivates it on exiting.
qIMPLEMENT_CLASS(qCSpotLightShadowMaskGo);
qIMPLEMENT_CLASS(qCSpotLightShadowMaskCineBloc);

// ------------------------------------------------------------------ mask

void qCSpotLightShadowMaskGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spot shadow mask"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/shadowmask.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    qTRegisterMethod(a_roMetaClass, &qCSpotLightShadowMaskGo::Sc_Activate, 107641297, "Sc_Activate"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSpotLightShadowMaskGo::Sc_Deactivate, 107641298, "Sc_Deactivate"_qs);
}

qCSpotLightShadowMaskGo::qCSpotLightShadowMaskGo()
    : m_oLightPtr(this, static_cast<qCBaseLightGo*>(nullptr), qSGoPtrContext::Default),
      m_oCamPtr(this, static_cast<qCCameraGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCSpotLightShadowMaskGo::~qCSpotLightShadowMaskGo()
{
    // Nobody is told: the references go with the mask.
    m_oLightPtr._Terminate();
    // The light is not cleared here either: OnGameUnregister has to have done that while the
    // pointer was still resolved.
    m_oCamPtr._Terminate();
}

bool qCSpotLightShadowMaskGo::Serialize(qISerializer& s)
{
    // The chain stops at the first failure, leaving the later fields untouched; its order is the
    // order of the fields in the stored form.
    return qCMatrixGo::Serialize(s) && m_oLightPtr.Serialize(s, "") && s.Serialize(m_bActiveOnStart, "") &&
           m_oCamPtr.Serialize(s, "") && m_v3HalfExtent.Serialize(s, "");
}

void qCSpotLightShadowMaskGo::OnGameRegister()
{
    qCMatrixGo::OnGameRegister();
    m_pCameraContext = qCCameraSceneContext::FindInScene(GetScene());
    // A scene may have no camera context; the mask then simply hears of no camera change.
    if (m_pCameraContext)
        m_pCameraContext->m_oCameraChanged.Add(this, &qCSpotLightShadowMaskGo::OnCameraChange);
    m_oCamPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_oLightPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCSpotLightShadowMaskGo::OnPostGameRegister()
{
    qCMatrixGo::OnPostGameRegister();
    m_oCamPtr.SceneChanged();
    m_oLightPtr.SceneChanged();
}

void qCSpotLightShadowMaskGo::OnGameUnregister()
{
    qCMatrixGo::OnGameUnregister();
    // An entry left behind would name a mask that is gone.
    _ClearFromLight();
    if (m_oLightPtr.IsResolved())
        m_oLightPtr.Unresolve();
    m_oCamPtr.Unresolve();
    // Removal goes by value: a call built from the same object and method stands for the one added
    // in OnGameRegister, so the two must name the same method.
    if (m_pCameraContext)
        m_pCameraContext->m_oCameraChanged.Remove(
            qCTCall1<qCCameraGameObject*>(this, &qCSpotLightShadowMaskGo::OnCameraChange));
    m_pCameraContext = nullptr;
}

void qCSpotLightShadowMaskGo::GameStart()
{
    qCMatrixGo::GameStart();
    if (!m_bActiveOnStart)
        return;
    // The flag is raised even when no light is resolved; only the override depends on the light.
    m_bActive = true;
    if (GetTargetLight())
        _ApplySettingsToLight();
}

void qCSpotLightShadowMaskGo::GameStop()
{
    qCMatrixGo::GameStop();
    if (!m_bActive)
        return;
    m_bActive = false;
    _ClearFromLight();
}

void qCSpotLightShadowMaskGo::Sc_Activate()
{
    // A script call on an active mask does nothing, whereas Activate itself would build the cone
    // again from the current positions.
    if (!m_bActive)
        Activate();
}

void qCSpotLightShadowMaskGo::Sc_Deactivate()
{
    if (m_bActive)
        Deactivate();
}

void qCSpotLightShadowMaskGo::Activate()
{
    m_bActive = true;
    if (GetTargetLight())
        _ApplySettingsToLight();
}

void qCSpotLightShadowMaskGo::Deactivate()
{
    m_bActive = false;
    _ClearFromLight();
}

void qCSpotLightShadowMaskGo::Ui_SetHalfExtent(qCVec3 const& a_v)
{
    m_v3HalfExtent = a_v;
    _Reapply();
}

void qCSpotLightShadowMaskGo::SetInitialPos(qCVec3 const& a_v)
{
    // The base moves the mask first, since the cone's direction and angle are both computed from
    // the new place.
    qCMatrixGo::SetInitialPos(a_v);
    _Reapply();
}

void qCSpotLightShadowMaskGo::Ui_SetLightPtr(qCTGoPtr<qCBaseLightGo> const& a_roPtr)
{
    // Only the target's name is taken from the argument; m_oLightPtr stays bound to this mask as
    // its owner, which is how GoPtrUnresolving reaches it.
    m_oLightPtr.SetTargetName(a_roPtr.GetTargetName());
    m_oLightPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCSpotLightShadowMaskGo::Ui_SetCamPtr(qCTGoPtr<qCCameraGameObject> const& a_roPtr)
{
    m_oCamPtr.SetTargetName(a_roPtr.GetTargetName());
    m_oCamPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCSpotLightShadowMaskGo::GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr)
{
    qCMatrixGo::GoPtrUnresolving(a_eReason, a_roPtr);
    // The light must still be reachable here, as _ClearFromLight asks for it again. Losing the
    // camera leaves the override as it is.
    if (&a_roPtr == &m_oLightPtr)
        _ClearFromLight();
}

void qCSpotLightShadowMaskGo::_Reapply()
{
    if (!GetTargetLight())
        return;
    // Cleared explicitly because the apply returns early when the mask is too near the light, and
    // the old cone would then stay on.
    _ClearFromLight();
    _ApplySettingsToLight();
}

void qCSpotLightShadowMaskGo::_ClearFromLight()
{
    qCBaseLightGo* const pLight = GetTargetLight();
    // Without m_bApplied the light would be asked to clear an entry this mask never set, for
    // instance on a Deactivate with no apply before it.
    if (!pLight || !m_bApplied)
        return;
    m_bApplied = false;
    pLight->ClearShadowOverride(this);
}

bool qCSpotLightShadowMaskGo::_FarEnoughFromLight(qCVec3 const& a_vLight) const
{
    // Near means within 0.1 of the light, where the direction is too short to aim a cone. An
    // offset of (0.08, 0.08, 0) passes the tests per axis, but its square norm 0.0128 is above
    // 0.01, so it counts as far enough.
    qCVec3 const vDelta = GetInitialPos() - a_vLight;
    bool const bNear = std::fabs(vDelta.m_fX) <= 0.1f && std::fabs(vDelta.m_fY) <= 0.1f &&
                       std::fabs(vDelta.m_fZ) <= 0.1f && vDelta.GetSquareNorm() <= 0.01f;
    return !bNear;
}

void qCSpotLightShadowMaskGo::_ApplySettingsToLight()
{
    qCBaseLightGo* const pLight = GetTargetLight();
    if (!pLight)
        return;
    qCVec3 const vLight = pLight->GetPos();
    if (!_FarEnoughFromLight(vLight))
        return;
    // One entry per mask: a second apply replaces the first rather than stacking.
    _ClearFromLight();
    qC3dLightBaseShadow oShadow;
    oShadow.m_bEnabled = false;   // the light component enables it
    oShadow.m_vDirection = GetInitialPos() - vLight;
    oShadow.m_vDirection.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
    oShadow.m_vPosition = vLight;
    oShadow.m_fHalfAngle = ComputeHalfAngle();
    pLight->SetShadowOverride(oShadow, this);
    // Set only after the override is on the light, so that the early returns above never claim
    // one.
    m_bApplied = true;
}

float qCSpotLightShadowMaskGo::ComputeHalfAngle() const
{
    qCBaseLightGo const* const pLight = GetTargetLight();
    // No light means no cone to measure, so a fixed angle is returned; callers need not check
    // first.
    if (!pLight)
        return c_fNoLightHalfAngle;
    qCVec3 const vLight = pLight->GetPos();
    qCVec3 vAxis = GetInitialPos() - vLight;
    vAxis.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
    qCVec3 const& h = m_v3HalfExtent;
    // Holds the smallest cosine so far, which is the widest angle; 1 is a cone of no width.
    float fCos = 1.0f;
    for (unsigned int u = 0; u < 8; ++u)
    {
        // The three low bits of u pick the signs: u = 5 gives (+X, -Y, +Z), and 0 to 7 cover the
        // eight corners.
        qCVec3 const vLocal((u & 1) ? h.m_fX : -h.m_fX, (u & 2) ? h.m_fY : -h.m_fY, (u & 4) ? h.m_fZ : -h.m_fZ);
        qCVec3 vToCorner = m_m4Initial.TransformPoint(vLocal) - vLight;
        // A corner on the light sees the whole sphere: the widest cone.
        if (!vToCorner.SelfNormalizeOr(vAxis * -1.0f))
            fCos = -1.0f;
        float const fDot = vAxis.Dot(vToCorner);
        if (fDot < fCos)
            fCos = fDot;
    }
    // NaN extents or positions give a NaN dot: never let it reach acos.
    if (!(fCos >= -1.0f))
        fCos = -1.0f;
    if (fCos > 1.0f)
        fCos = 1.0f;
    // For an unrotated box of half extent 1 centred 10 in front of the light, the nearest corners
    // lie 9 along the axis and 1.414 off it: the cosine is about 0.988 and the angle about 0.156
    // radians, before the cap.
    float const fAngle = std::acos(fCos);
    return fAngle < c_fMaxHalfAngle ? fAngle : c_fMaxHalfAngle;
}

float qCSpotLightShadowMaskGo::ComputeHalfSize() const
{
    qCBaseLightGo const* const pLight = GetTargetLight();
    // The cone's radius at the mask's distance, 0 without a light. An angle of 0.156 at distance
    // 10 gives about 1.57, more than the box's own 1.414, because the near corners set the angle.
    float const fDistance = pLight ? (GetInitialPos() - pLight->GetPos()).GetNorm() : 0.0f;
    return std::tan(ComputeHalfAngle()) * fDistance;
}

void qCSpotLightShadowMaskGo::OnCameraChange(qCCameraGameObject* a_pCamera)
{
    qCCameraGameObject* const pCamera = GetCamera();
    // A mask with no resolved camera ignores camera changes; one with a camera has its override on
    // the light while that camera is the current one, and off when another takes over.
    if (!pCamera || !GetTargetLight())
        return;
    if (a_pCamera == pCamera)
        _ApplySettingsToLight();
    else
        _ClearFromLight();
}

void qCSpotLightShadowMaskGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The same transform and extents as in ComputeHalfAngle, so the box drawn is the one the cone
    // is fitted to.
    a_roBox.m_m4Transform = m_m4Initial;
    a_roBox.m_b3Box = qCBox3(m_v3HalfExtent * -1.0f, m_v3HalfExtent);
}

void qCSpotLightShadowMaskGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCBaseLightGo const* const pLight = GetTargetLight();
    qCVec3 const vMask = GetInitialPos();
    if (a_roInfo.m_bAlternateMode)
    {
        // The arrow replaces the box only when there is a visible light far enough away; otherwise
        // the box below is drawn in this mode too.
        if (pLight && pLight->IsVisible() && _FarEnoughFromLight(pLight->GetPos()))
        {
            a_roRenderer.DrawArrow(pLight->GetPos(), vMask, 0.3f, a_roInfo.m_oDefaultOptions);
            return;
        }
    }
    qCOBox3 oBox;
    GetWorldOBox(oBox);
    a_roRenderer.DrawOBox(oBox, a_roInfo.m_oDefaultOptions);
    if (!a_roInfo.m_bEmphasis || !pLight || !_FarEnoughFromLight(pLight->GetPos()))
        return;
    qCVec3 const vLight = pLight->GetPos();
    pLight->GetLightCpt().DebugDraw(a_roRenderer, a_roInfo);
    a_roRenderer.DrawArrow(vLight, vMask, 0.3f, a_roInfo.m_oDefaultOptions);
    qCCone oCone;
    oCone.m_v3Apex = vLight;
    oCone.m_v3At = vMask - vLight;
    // Measured before the axis is normalized, as afterwards the length would be 1; the cone drawn
    // thus ends at the mask's centre.
    oCone.m_fHeight = oCone.m_v3At.GetNorm();
    oCone.m_v3At.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
    oCone.m_fHalfAngle = ComputeHalfAngle();
    a_roRenderer.DrawCone(oCone, a_roInfo.m_oDefaultOptions);
    if (qCCameraGameObject const* const pCamera = GetCamera())
        pCamera->DebugDraw(a_roRenderer, a_roInfo);
}

// ------------------------------------------------------------------ bloc

void qCSpotLightShadowMaskCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Activate light shadow mask"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/shadowmask.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // An instance made only to measure the member's offset in the class.
    qCSpotLightShadowMaskCineBloc const o;
    qTRegisterAttribute<qCTGoPtr<qCSpotLightShadowMaskGo>>(a_roMetaClass, 133890202, "m_pShadowMask"_qs,
                                                           qLogicGoOffset(o, o.m_pShadowMask));
}

qCSpotLightShadowMaskCineBloc::qCSpotLightShadowMaskCineBloc()
    : qIDurationCineBloc(1.0f), m_pShadowMask(this, static_cast<qCSpotLightShadowMaskGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCSpotLightShadowMaskCineBloc::~qCSpotLightShadowMaskCineBloc() { m_pShadowMask._Terminate(); }

bool qCSpotLightShadowMaskCineBloc::Serialize(qISerializer& s)
{
    return qIDurationCineBloc::Serialize(s) && m_pShadowMask.Serialize(s, "");
}

void qCSpotLightShadowMaskCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_pShadowMask._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCSpotLightShadowMaskCineBloc::UnloadData()
{
    qIDurationCineBloc::UnloadData();
    m_pShadowMask.Unresolve();
}

void qCSpotLightShadowMaskCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    // Activate rather than Sc_Activate: a mask already active gets its cone rebuilt. An unresolved
    // pointer makes the bloc do nothing.
    if (qCSpotLightShadowMaskGo* const pMask = m_pShadowMask.Get())
        pMask->Activate();
}

void qCSpotLightShadowMaskCineBloc::Exiting(qSTime const& a_roTime)
{
    // The mask goes off before the base exits, the reverse of Entering. It is deactivated even if
    // it was active before the bloc began.
    if (qCSpotLightShadowMaskGo* const pMask = m_pShadowMask.Get())
        pMask->Deactivate();
    qIDurationCineBloc::Exiting(a_roTime);
}
