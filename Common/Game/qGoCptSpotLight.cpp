// The spot light component: stored form with the old distance pair and the
// dropped vector, the distance rules, the cone and the shadow mode.
#include "Common/Game/qGoCptSpotLight.h"

#include <cmath>

#include "Common/Game/qLightKind_local.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Keeps a spot light's settings on the component and mirrors them into m_oLight, the render light
// embedded in it. Setters store a value and push it on at once, the distance pair through
// _UpdateDistances and the two shadow flags through _UpdateShadowMode. Loading fills the members
// first and pushes afterwards, and OnCreateLight pushes the settings once more before it shows the
// light. The members are public, so a direct write to one reaches the light only at the next push.
qIMPLEMENT_CLASS(qCGoCptSpotLight);

void qCGoCptSpotLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    typedef qCGoCptSpotLight C;
    a_roMetaClass.SetLabel("Spot light component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_spot.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    _qRegisterAccessorProperty<C>(a_roMetaClass, 22083940, "GetTranslation/SetTranslation"_qs, &C::GetTranslation,
                                  &C::SetTranslation)
        .SetLabel("Position"_qs);
    qIMetaProperty& roDistance = _qRegisterAccessorProperty<C>(a_roMetaClass, 22083941, "GetDistance/SetDistance"_qs,
                                                               &C::GetDistance, &C::SetDistance);
    roDistance.SetLabel("Distance"_qs);
    roDistance.SetUnit(qCUnit::M);
    qIMetaProperty& roFalloff = _qRegisterAccessorProperty<C>(
        a_roMetaClass, 22083942, "GetDistanceFalloff/SetDistanceFalloff"_qs, &C::GetDistanceFalloff, &C::SetDistanceFalloff);
    roFalloff.SetLabel("Distance falloff"_qs);
    roFalloff.SetUnit(qCUnit::M);
    qIMetaProperty& roAngle = _qRegisterAccessorProperty<C>(a_roMetaClass, 22084022, "GetAngleMax/SetAngleMax"_qs,
                                                            &C::GetAngleMax, &C::SetAngleMax);
    roAngle.SetLabel("Angle max"_qs);
    roAngle.SetUnit(qCUnit::Rad);
    // Stays below a quarter turn (about 1.5708), where the tangent taken in DebugDraw would grow
    // without bound.
    roAngle.AddConstraint(*new qCTMaxMetaConstraint<float>(1.4707963f));
    // The category is a global, so the value found here is put back below; otherwise "Shadow"
    // would still be set for whatever registers next.
    qCTStr<char> const sSaved = g_sCurrentCategory;
    g_sCurrentCategory = "Shadow"_qs;
    // Registered without a label of their own.
    _qRegisterAccessorProperty<C>(a_roMetaClass, 110213903, "GetShadowOnly/SetShadowOnly"_qs, &C::GetShadowOnly,
                                  &C::SetShadowOnly);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 239197257, "GetShadowAfterAllLights/SetShadowAfterAllLights"_qs,
                                  &C::GetShadowAfterAllLights, &C::SetShadowAfterAllLights);
    g_sCurrentCategory = sSaved;
}

qCGoCptSpotLight::qCGoCptSpotLight()
{
    // Invisible outside creation and destruction.
    m_oLight.SetVisible(false);
    m_oLight.m_fAngleMax = m_fAngleMax;
    // With the default distance 10 and falloff 0, both limits start at 10.
    _UpdateDistances();
}

bool qCGoCptSpotLight::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving always writes the newest layout, so this 3 has to move together with the minor
    // version set in StaticConstructor.
    unsigned int const uMinor = bSaving ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoCptLightBase::Serialize(s) || !s.Serialize(m_fAngleMin, "") || !s.Serialize(m_fAngleMax, ""))
        return false;
    // Before minor 3 the same two floats were the minimum and maximum distances.
    float f0 = m_fDistance, f1 = m_fDistanceFalloff;
    // The pair goes through locals because its meaning depends on the version; when saving, they
    // simply carry the two members.
    if (!s.Serialize(f0, "") || !s.Serialize(f1, ""))
        return false;
    if (!bSaving)
    {
        // An old minimum of 4 and maximum of 10 become distance 7 and falloff 3, from which
        // _UpdateDistances gets 4 and 10 back.
        m_fDistance = uMinor >= 3 ? f0 : (f0 + f1) * 0.5f;
        m_fDistanceFalloff = uMinor >= 3 ? f1 : (f1 - f0) * 0.5f;
        qCVec3 vDropped;
        // Read only to move past its bytes; without this, the flags that follow in a minor 1 or 2
        // file would be read from the wrong place.
        if (uMinor <= 2 && !vDropped.Serialize(s, ""))
            return false;
    }
    // A file too old to hold a flag leaves the member as it was, which is false on a fresh
    // component.
    if (uMinor >= 1 && !s.Serialize(m_bShadowOnly, ""))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bShadowAfterAllLights, ""))
        return false;
    if (!bSaving)
    {
        // Only now are all the values in, so the light is never updated from a half-read
        // component.
        m_oLight.m_fAngleMax = m_fAngleMax;
        _UpdateDistances();
        _UpdateShadowMode();
    }
    return true;
}

void qCGoCptSpotLight::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoCptLightBase::DebugDraw(a_roRenderer, a_roInfo);
    if (!a_roInfo.HasFlag(qLightKindLocal::c_iLightDrawFlag))
        return;
    qCVec3 const& v = m_oLight.GetTranslation();
    // The icon depends on the light flag alone; the cone also needs ShapeWanted to agree.
    if (qIMetaClass const* const pClass = GetMetaClass())
        a_roRenderer.DrawIcon(*pClass, v, 0.0f, qEMetaIconType::Normal);
    if (!qLightKindLocal::ShapeWanted(m_pOwner, a_roInfo))
        return;
    qCImDrawOpt const oOpt(m_cColor);
    qCVec3 const vAt = m_qOrientation.ComputeAt();
    float const fFar = m_fDistance + m_fDistanceFalloff;
    float const fNear = m_fDistance - m_fDistanceFalloff;
    a_roRenderer.DrawArrow(v, v + vAt * fFar, 0.3f, oOpt);
    // Rim lines at quarter turns around the axis, and the circles at both limits.
    qCVec3 const vSide = m_qOrientation.TransformVector(qCVec3(1.0f, 0.0f, 0.0f));
    qCVec3 const vUp = m_qOrientation.TransformVector(qCVec3(0.0f, 1.0f, 0.0f));
    // The angle is measured from the axis to the rim, so a circle at distance d has radius d *
    // tan(angle). The defaults give 10 * 0.4142, about 4.14.
    float const fTan = std::tan(m_fAngleMax);
    for (qCVec3 const& vRim : {vSide, vUp, vSide * -1.0f, vUp * -1.0f})
        a_roRenderer.DrawLine(v, v + (vAt + vRim * fTan) * fFar, oOpt);
    a_roRenderer.DrawSphereCircle(v + vAt * fFar, fFar * fTan, oOpt);
    a_roRenderer.DrawSphereCircle(v + vAt * fNear, fNear * fTan, oOpt);
}

// Settings, position and rotation go in before the light is shown. The caller gets a reference to
// a member, which stays valid only as long as this component; OnDestroyLight hides the light and
// frees nothing.
qC3dLightBase& qCGoCptSpotLight::OnCreateLight()
{
    m_oLight.m_fAngleMax = m_fAngleMax;
    _UpdateDistances();
    // An owner's initial position wins over m_v3Translation, which is used only without an owner
    // and is not changed here.
    m_oLight.SetTranslation(m_pOwner ? m_pOwner->GetInitialPos() : m_v3Translation);
    qLightKindLocal::PlaceRotation(m_oLight, m_qOrientation);
    m_oLight.SetVisible(true);
    _UpdateShadowMode();
    return m_oLight;
}

void qCGoCptSpotLight::OnDestroyLight(qC3dLightBase&) { m_oLight.SetVisible(false); }

void qCGoCptSpotLight::SetTranslation(qCVec3 const& a_v)
{
    m_v3Translation = a_v;
    m_oLight.SetTranslation(a_v);
}

void qCGoCptSpotLight::SetOrientation(qCQuaternion const& a_q)
{
    m_qOrientation = a_q;
    qLightKindLocal::PlaceRotation(m_oLight, a_q);
}

// A distance below the falloff is raised to it: with falloff 3, asking for 2 stores 3 and puts the
// near limit at 0.
void qCGoCptSpotLight::SetDistance(float a_f)
{
    // A NaN on either side keeps the given value.
    m_fDistance = (std::isnan(a_f) || std::isnan(m_fDistanceFalloff) || a_f >= m_fDistanceFalloff) ? a_f : m_fDistanceFalloff;
    _UpdateDistances();
}

// Limited by the current distance, so the order of the two setters matters. Going from 10 and 0 to
// 20 and 15 needs the distance first, or the falloff stops at 10; going from 20 and 15 to 5 and 2
// needs the falloff first, or the distance stops at 15.
void qCGoCptSpotLight::SetDistanceFalloff(float a_f)
{
    // The negated test also turns a NaN into 0, since a comparison with NaN is false.
    m_fDistanceFalloff = !(a_f > 0.0f) ? 0.0f : (a_f < m_fDistance ? a_f : m_fDistance);
    _UpdateDistances();
}

void qCGoCptSpotLight::SetAngleMax(float a_f)
{
    m_fAngleMax = a_f;
    m_oLight.m_fAngleMax = a_f;
}

void qCGoCptSpotLight::SetShadowOnly(bool a_b)
{
    m_bShadowOnly = a_b;
    _UpdateShadowMode();
}

void qCGoCptSpotLight::SetShadowAfterAllLights(bool a_b)
{
    m_bShadowAfterAllLights = a_b;
    _UpdateShadowMode();
}

// The distance is the middle of the fade and the falloff its half width: 10 and 3 give the limits
// 7 and 13.
void qCGoCptSpotLight::_UpdateDistances()
{
    m_oLight.m_fDistMin = m_fDistance - m_fDistanceFalloff;
    m_oLight.m_fDistMax = m_fDistance + m_fDistanceFalloff;
}

// The after-all-lights flag outranks the shadow-only flag, so with both set the mode is 2.
void qCGoCptSpotLight::_UpdateShadowMode() { m_oLight.m_iSpotShadowMode = m_bShadowAfterAllLights ? 2 : (m_bShadowOnly ? 1 : 0); }
