// The light object base, its controller interface and its go state: stored
// forms, registration, the visibility rule, the flare's emission and the
// picking box.
#include "Common/Game/qBaseLightGo.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCLightControllerGo);
qIMPLEMENT_CLASS(qCGoStateBaseLight);
qIMPLEMENT_CLASS(qCBaseLightGo);

// -------------------------------------------------------------- controller

void qCLightControllerGo::StaticConstructor(qCMetaClass&) {}

// ------------------------------------------------------------------- state

void qCGoStateBaseLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Base Light State"_qs);
    // The minor number must agree with the one Serialize assumes when saving, or the stored switch
    // would be skipped or misread on load.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCGoStateBaseLight const o;
    // Offsets are measured on a real instance, as the distance from the object's address to the
    // member's, because offsetof is not guaranteed for a class with virtual methods.
    auto const Offset = [&o](bool const& a_rb) {
        return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rb) - reinterpret_cast<char const*>(&o));
    };
    qTRegisterAttribute<bool>(a_roMetaClass, 112034428, "m_bVisible"_qs, Offset(o.m_bVisible));
    qTRegisterAttribute<bool>(a_roMetaClass, 112034429, "m_bCameraEnabled"_qs, Offset(o.m_bCameraEnabled));
}

bool qCGoStateBaseLight::Serialize(qISerializer& s)
{
    // Saving writes the newest layout, loading follows the minor number found in the data. A state
    // stored as 1.0 ends after the visibility and leaves m_bCameraEnabled as it was, which is true
    // on a fresh object.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIGoState::Serialize(s) || !s.Serialize(m_bVisible, ""))
        return false;
    return uMinor < 1 || s.Serialize(m_bCameraEnabled, "");
}

// ------------------------------------------------------------ light object

void qCBaseLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Light base"_qs);
    // Has to be raised together with the minor number in Serialize whenever a field is added.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 6));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_IsLightVisible, 107621295, "Sc_IsLightVisible"_qs)
        .SetHelp("Get whether this light is currently visible"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_SetLightVisible, 107621296, "Sc_SetLightVisible"_qs, "Visible"_qs)
        .SetHelp("Show/hide this light "_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_ToggleLightVisibility, 107621299, "Sc_ToggleLightVisibility"_qs)
        .SetHelp("Invert this light  visibility"_qs);
    qIMetaMethod& roHide = qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_HideLight, 107621297, "Sc_HideLight"_qs);
    roHide.SetIcon("Editor/Icon/icon_power_red_32.png"_qs);
    roHide.SetHelp("Hide this light"_qs);
    qIMetaMethod& roShow = qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_ShowLight, 107621298, "Sc_ShowLight"_qs);
    roShow.SetIcon("Editor/Icon/16-eye-opened.png"_qs);
    roShow.SetHelp("Show this light"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_SetDiffuseIntensity, 119979730, "Sc_SetDiffuseIntensity"_qs,
                     "Intensity"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_SetAmbientIntensity, 119979731, "Sc_SetAmbientIntensity"_qs,
                     "Intensity"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_SetSpecularIntensity, 119979732, "Sc_SetSpecularIntensity"_qs,
                     "Intensity"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBaseLightGo::Sc_SetSpecularPower, 119979733, "Sc_SetSpecularPower"_qs,
                     "Power"_qs);
}

// The light component is a member of the derived kind and is not constructed yet when this runs,
// so only its address may be taken here. The flare is added now, which puts it ahead of the kind's
// own component in the list.
qCBaseLightGo::qCBaseLightGo(qCGoCptLightBase& a_roLightCpt)
    : m_oLensFlarePosGo(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_oController(this, static_cast<qCLightControllerGo*>(nullptr), qSGoPtrContext::Default),
      m_pLightCpt(&a_roLightCpt)
{
    AddExistingComponent(m_oLensFlare, "Lens flare"_qs);
    m_oLensFlare.SetVisible(IsVisible());
    // The call keeps a plain pointer to this light, which holds because the class cannot be copied
    // and the flare is a member of the same object.
    m_oLensFlare.GrabEmissionSource() =
        qCTCall1<qSLensFlareEmissionParam&>(this, &qCBaseLightGo::_ComputeLensFlareEmissionParam);
}

// Members die before the base class does, so the flare must leave the component list now, or the
// base would be left with a pointer to a destroyed component.
qCBaseLightGo::~qCBaseLightGo() { RemoveComponent(m_oLensFlare); }

// The order of the fields is the stored format, so a new field goes last under a higher minor
// number. Data of minor 3, for example, is read up to the offset flag and leaves the flare
// reference, the controller and the ignore-camera flag untouched. The first failing field ends the
// call with false.
bool qCBaseLightGo::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 6 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s))
        return false;
    // The flag is tested on loading as well as saving, so it must match the setting the data was
    // written with, or the fields after it are read from the wrong place.
    if (s.m_bSaveGroup1 && (!m_v3InitialPos.Serialize(s, "") || !m_qInitialRot.Serialize(s, "")))
        return false;
    if (uMinor >= 1 && !s.Serialize(static_cast<qISerializable&>(m_oLensFlare), ""))
        return false;
    if (uMinor >= 2 && !m_v3LensFlareOffset.Serialize(s, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bUseLensFlareOffset, ""))
        return false;
    if (uMinor >= 4 && !m_oLensFlarePosGo.Serialize(s, ""))
        return false;
    if (uMinor >= 5 && !m_oController.Serialize(s, ""))
        return false;
    return uMinor < 6 || s.Serialize(m_bIgnoreCamera, "");
}

void qCBaseLightGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Neither the camera switch nor the controller is consulted here.
    m_pLightCpt->SetVisibleOnStart(IsVisibleOnStart());
    // A light whose camera switch is off therefore shows after registration, until something calls
    // UpdateLightVisibility.
    m_pLightCpt->SetVisible(IsVisible());
    m_oLensFlarePosGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_oController._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCBaseLightGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oLensFlarePosGo.SceneChanged();
    m_oController.SceneChanged();
}

void qCBaseLightGo::OnGameUnregister()
{
    // Mirrors OnGameRegister: the references are dropped while the base is still registered.
    m_oLensFlarePosGo.Unresolve();
    m_oController.Unresolve();
    qCGameObject::OnGameUnregister();
}

void qCBaseLightGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    if (a_eType != qSGameCheck::PreStart)
        return;
    qWarnIfGoPtrNotFound(a_roReport, m_oLensFlarePosGo, "Cannot resolve lens flare position"_qs, 0, this);
    qWarnIfGoPtrNotFound(a_roReport, m_oController, "Cannot resolve controller"_qs, 0, this);
}

void qCBaseLightGo::GameStart()
{
    // The controller knows the light before the base starts, and in GameStop it keeps it until the
    // base has stopped. The reference is still resolved at that point because it is dropped only
    // at unregistration.
    if (qCLightControllerGo* const pController = m_oController.Get())
        pController->AddLight(*this);
    qCGameObject::GameStart();
}

void qCBaseLightGo::GameStop()
{
    qCGameObject::GameStop();
    if (qCLightControllerGo* const pController = m_oController.Get())
        pController->RemoveLight(*this);
}

void qCBaseLightGo::SetVisible(bool a_bVisible)
{
    // A direct change of m_bCameraEnabled is not noticed by a call with the same value, because
    // this returns before the rule is evaluated again.
    if (a_bVisible == IsVisible())
        return;
    // The base stores the value first, since UpdateLightVisibility, or a controller it calls,
    // reads it back through IsVisible.
    qCGameObject::SetVisible(a_bVisible);
    UpdateLightVisibility();
}

void qCBaseLightGo::SetVisibleOnStart(bool a_b)
{
    // The component keeps its own copy of the flag, so it is compared by itself and the base is
    // told in either case.
    if (a_b != m_pLightCpt->m_bVisibleOnStart)
        m_pLightCpt->SetVisibleOnStart(a_b);
    qCGameObject::SetVisibleOnStart(a_b);
}

void qCBaseLightGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (IsVisible() && m_bCameraEnabled)
    {
        qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
        return;
    }
    // The icon tells the two reasons apart: Disabled for a visible light switched off by the
    // camera, Black for a light that is itself hidden.
    if (qIMetaClass const* const pClass = m_pLightCpt->GetMetaClass())
        a_roRenderer.DrawIcon(*pClass, GetPos(), 0.0f, IsVisible() ? qEMetaIconType::Disabled : qEMetaIconType::Black);
}

void qCBaseLightGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // Without a game the distance stays 0, which gives the smallest box.
    float fDistance = 0.0f;
    if (qIGame* const pGame = GetGame())
    {
        qCCamera const& roCamera = pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera();
        fDistance = (roCamera.m_vPos - m_v3InitialPos).GetNorm();
    }
    // Grows with the distance so the light stays easy to pick; a NaN keeps the floor.
    float const fGrown = 0.02f * fDistance;
    // The floor of 0.25 holds up to a distance of 12.5; at 100 the half size is 2.
    float const fHalf = fGrown > 0.25f ? fGrown : 0.25f;
    a_roBox.m_b3Box = qCBox3(qCVec3(-fHalf, -fHalf, -fHalf), qCVec3(fHalf, fHalf, fHalf));
    a_roBox.m_m4Transform = qCMatrix4::Identity;
    a_roBox.m_m4Transform.SetRow(3, m_v3InitialPos);
}

qIMetaClass const* qCBaseLightGo::GetGoStateType() const { return qCTRegisterClass<qCGoStateBaseLight>::ms_pMetaClass; }

void qCBaseLightGo::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked, so the caller must pass a state of the type GetGoStateType returns;
    // the same holds for loading.
    qCGoStateBaseLight& ro = static_cast<qCGoStateBaseLight&>(a_roState);
    ro.m_bVisible = IsVisible();
    ro.m_bCameraEnabled = m_bCameraEnabled;
}

void qCBaseLightGo::LoadGoState(qIGoState const& a_roState)
{
    qCGoStateBaseLight const& ro = static_cast<qCGoStateBaseLight const&>(a_roState);
    // This may evaluate the rule with the old camera switch, so the evaluation at the end is
    // needed once both values are in place. With a controller, a changed visibility causes
    // UpdateLight first and OnLightStateLoaded after it.
    SetVisible(ro.m_bVisible);
    m_bCameraEnabled = ro.m_bCameraEnabled;   // even while cameras are ignored
    if (qCLightControllerGo* const pController = m_oController.Get())
        pController->OnLightStateLoaded(*this);
    else
        UpdateLightVisibility();
}

// ------------------------------------------------------------ visibility

void qCBaseLightGo::SetCameraEnabled(bool a_bEnabled)
{
    if (m_bIgnoreCamera)
        return;
    m_bCameraEnabled = a_bEnabled;
    UpdateLightVisibility();
}

void qCBaseLightGo::UpdateLightVisibility()
{
    // A resolved controller replaces the rule entirely: neither the light nor the flare is touched
    // here, and showing them is up to it.
    if (qCLightControllerGo* const pController = m_oController.Get())
    {
        pController->UpdateLight(*this);
        return;
    }
    bool const bShown = IsVisible() && m_bCameraEnabled;
    m_pLightCpt->SetVisible(bShown);
    m_oLensFlare.SetVisible(bShown);
}

// ----------------------------------------------------------------- flare

qCVec3 qCBaseLightGo::ComputeLensFlarePosition() const
{
    // A forced position wins over everything and takes no offset. Otherwise the resolved reference
    // is used, or the light itself when there is none.
    if (m_bForceLensFlarePos)
        return m_v3ForcedLensFlarePos;
    qCGameObject const* const pRef = m_oLensFlarePosGo.GetResolved() ? m_oLensFlarePosGo.GetResolved() : this;
    qCVec3 v = pRef->GetPos();
    // The offset lies in the frame of the object used. A light at (1, 0, 0) turned a quarter about
    // y moves an offset of (0, 0, 2) to (3, 0, 0).
    if (m_bUseLensFlareOffset)
        v = v + pRef->GetRot().TransformVector(m_v3LensFlareOffset);
    return v;
}

void qCBaseLightGo::ForceLensFlareWorldPosition(qCVec3 const& a_v)
{
    m_bForceLensFlarePos = true;
    m_v3ForcedLensFlarePos = a_v;
}

void qCBaseLightGo::_ComputeLensFlareEmissionParam(qSLensFlareEmissionParam& a_roParam) const
{
    a_roParam.m_vPosition = ComputeLensFlarePosition();
    // The direction comes from the light itself even when the position comes from a reference
    // object.
    a_roParam.m_vDirection = GetRot().ComputeAt();
    float const f = m_pLightCpt->m_fDiffuseIntensity;
    // Clamped to 0..1, so 2.5 gives 1 and -1 gives 0. The negated test also sends a NaN to 0,
    // which a plain "f <= 0" would let through.
    a_roParam.m_fIntensity = !(f > 0.0f) ? 0.0f : (f > 1.0f ? 1.0f : f);
}
