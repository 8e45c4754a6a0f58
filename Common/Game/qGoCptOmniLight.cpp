// The omni light component: stored form with the old distance pair, the
// class rename, placement and the attenuation range.
#include "Common/Game/qGoCptOmniLight.h"

#include "Common/Game/qLightKind_local.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Turns a radius and a falloff into the near and far distances of an embedded point light and
// keeps that light at a base position plus an offset. The setters write the embedded light
// directly, so they work before it is in the scene graph, and OnCreateLight sets range and place
// again when the light is asked for. Loading refreshes the distances but does not place the light.
qIMPLEMENT_CLASS(qCGoCptOmniLight);

void qCGoCptOmniLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Omni light component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_omnilight.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    _qRegisterAccessorProperty<qCGoCptOmniLight>(a_roMetaClass, 4233283, "GetTranslation/SetTranslation"_qs,
                                                 &qCGoCptOmniLight::GetTranslation, &qCGoCptOmniLight::SetTranslation)
        .SetLabel("Position"_qs);
    qIMetaProperty& roRadius = _qRegisterAccessorProperty<qCGoCptOmniLight>(
        a_roMetaClass, 4233212, "GetRadius/SetRadius"_qs, &qCGoCptOmniLight::GetRadius, &qCGoCptOmniLight::SetRadius);
    roRadius.SetLabel("Radius"_qs);
    roRadius.SetUnit(qCUnit::M);
    qIMetaProperty& roFalloff = _qRegisterAccessorProperty<qCGoCptOmniLight>(
        a_roMetaClass, 4233214, "GetFalloff/SetFalloff"_qs, &qCGoCptOmniLight::GetFalloff, &qCGoCptOmniLight::SetFalloff);
    roFalloff.SetLabel("Falloff"_qs);
    roFalloff.SetUnit(qCUnit::M);
    qIMetaProperty& roOffset = _qRegisterAccessorProperty<qCGoCptOmniLight>(
        a_roMetaClass, 20174675, "GetPosOffset/SetPosOffset"_qs, &qCGoCptOmniLight::GetPosOffset,
        &qCGoCptOmniLight::SetPosOffset);
    roOffset.SetLabel("Position offset"_qs);
    roOffset.SetUnit(qCUnit::M);
}

bool qCGoCptOmniLight::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving writes the newest layout, so this 2 has to follow the minor given to SetVersion
    // above.
    unsigned int const uMinor = bSaving ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoCptLightBase::Serialize(s))
        return false;
    // Before minor 2 the same two floats were the minimum and maximum distances.
    float f0 = m_fRadius, f1 = m_fFalloff;
    // Read into locals because what the pair means depends on the minor; when saving they carry
    // the fields out unchanged.
    if (!s.Serialize(f0, "") || !s.Serialize(f1, ""))
        return false;
    if (!bSaving)
    {
        // A stored pair of 2 and 8 becomes radius 5 and falloff 3, from which _UpdateDistances
        // gets 2 and 8 back.
        m_fRadius = uMinor >= 2 ? f0 : (f0 + f1) * 0.5f;
        m_fFalloff = uMinor >= 2 ? f1 : (f1 - f0) * 0.5f;
        _UpdateDistances();
    }
    // Data of minor 0 ends before the offset, which then keeps its value and still counts as a
    // success.
    return uMinor < 1 || m_v3PosOffset.Serialize(s, "");
}

bool qCGoCptOmniLight::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qCGoCptLightBase::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // A rename only: the added-classes count is for inserted bases.
    return a_roInfo.HandleClassNameChange("qCGoCptLight"_qs, ClassName());
}

void qCGoCptOmniLight::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoCptLightBase::DebugDraw(a_roRenderer, a_roInfo);
    if (!a_roInfo.HasFlag(qLightKindLocal::c_iLightDrawFlag))
        return;
    // The light's own translation already includes the offset, so icon and circles sit where the
    // light is.
    qCVec3 const& v = m_oLight.GetTranslation();
    if (qIMetaClass const* const pClass = GetMetaClass())
        a_roRenderer.DrawIcon(*pClass, v, 0.0f, qEMetaIconType::Normal);
    if (!qLightKindLocal::ShapeWanted(m_pOwner, a_roInfo))
        return;
    qCImDrawOpt const oOpt(m_cColor);
    a_roRenderer.DrawSphereCircle(v, m_fRadius + m_fFalloff, oOpt);
    // Without a falloff both circles would coincide, so the inner one is left out.
    if (m_fFalloff != 0.0f)
        a_roRenderer.DrawSphereCircle(v, m_fRadius - m_fFalloff, oOpt);
}

qC3dLightBase& qCGoCptOmniLight::OnCreateLight()
{
    _UpdateDistances();
    // The owner's initial position wins; the stored translation serves only without an owner.
    qCVec3 const vAt = m_pOwner ? m_pOwner->GetInitialPos() : m_v3Translation;
    m_oLight.SetTranslation(vAt + m_v3PosOffset);
    return m_oLight;
}

void qCGoCptOmniLight::SetTranslation(qCVec3 const& a_v)
{
    // Kept without the offset, so a later change of offset does not add to the earlier one.
    m_v3Translation = a_v;
    m_oLight.SetTranslation(a_v + m_v3PosOffset);
}

void qCGoCptOmniLight::SetPosOffset(qCVec3 const& a_v)
{
    m_v3PosOffset = a_v;
    SetTranslation(m_pOwner ? m_pOwner->GetInitialPos() : m_v3Translation);
}

void qCGoCptOmniLight::SetRadius(float a_f)
{
    m_fRadius = a_f;
    _UpdateDistances();
}

void qCGoCptOmniLight::SetFalloff(float a_f)
{
    m_fFalloff = a_f;
    _UpdateDistances();
}

// The light holds copies of the range, so a change of radius or falloff has to end here. Radius 5
// with falloff 2 gives 3 and 7.
void qCGoCptOmniLight::_UpdateDistances()
{
    m_oLight.m_fDistMin = m_fRadius - m_fFalloff;
    m_oLight.m_fDistMax = m_fRadius + m_fFalloff;
}
