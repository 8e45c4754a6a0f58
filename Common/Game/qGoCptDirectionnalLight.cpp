// The directional light component: stored form by minor, placement and the
// shadow volume.
#include "Common/Game/qGoCptDirectionnalLight.h"

#include "Common/Game/qLightKind_local.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Serialization/qSerializer.h"

// Keeps an embedded directional light in step with the component's own placement and shadow
// values. The setters write both copies at once, loading refreshes the light's shadow values, and
// OnCreateLight pushes placement and shadow values together before handing the light out. Debug
// drawing shows the icon, the direction and, for a shadow caster, the shadow box.
qIMPLEMENT_CLASS(qCGoCptDirectionnalLight);

void qCGoCptDirectionnalLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Directionnal light component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_dirlight.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

bool qCGoCptDirectionnalLight::Serialize(qISerializer& s)
{
    // The 2 written when saving must match the minor set in StaticConstructor. Data of minor 0
    // leaves all three shadow fields as they were, 100, 1 and 250 on a fresh component; minor 1
    // replaces just the extent.
    unsigned int const uMinor = s.IsSaving() ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoCptLightBase::Serialize(s))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_fShadowExtent, ""))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_fShadowNear, "") || !s.Serialize(m_fShadowFar, "")))
        return false;
    m_oLight.m_fShadowExtent = m_fShadowExtent;
    m_oLight.m_fShadowNear = m_fShadowNear;
    m_oLight.m_fShadowFar = m_fShadowFar;
    return true;
}

void qCGoCptDirectionnalLight::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoCptLightBase::DebugDraw(a_roRenderer, a_roInfo);
    if (!a_roInfo.HasFlag(qLightKindLocal::c_iLightDrawFlag))
        return;
    // Read from the light, since OnCreateLight may have placed it at the owner's position without
    // touching m_v3Translation.
    qCVec3 const& v = m_oLight.GetTranslation();
    if (qIMetaClass const* const pClass = GetMetaClass())
        a_roRenderer.DrawIcon(*pClass, v, 0.0f, qEMetaIconType::Normal);
    if (!qLightKindLocal::ShapeWanted(m_pOwner, a_roInfo))
        return;
    qCImDrawOpt const oOpt(m_cColor);
    a_roRenderer.DrawArrow(v, v + m_qOrientation.ComputeAt(), 0.3f, oOpt);
    if (!m_bCastsShadow)
        return;
    // Rows 0 to 2 are the turned axes and row 3 the light's position, so the boxes below can be
    // given in the light's own space.
    qCMatrix4 mFrame = qCMatrix4::Identity;
    mFrame.SetRow(0, m_qOrientation.TransformVector(qCVec3(1.0f, 0.0f, 0.0f)));
    mFrame.SetRow(1, m_qOrientation.TransformVector(qCVec3(0.0f, 1.0f, 0.0f)));
    mFrame.SetRow(2, m_qOrientation.TransformVector(qCVec3(0.0f, 0.0f, 1.0f)));
    mFrame.SetRow(3, v);
    float const fHalf = m_fShadowExtent * 0.5f;
    // Near is used for both depths, giving a flat box that marks the near plane. The next one
    // spans near to far: by default (-50, -50, 1) to (50, 50, 250).
    a_roRenderer.DrawOBox(qCVec3(-fHalf, -fHalf, m_fShadowNear), qCVec3(fHalf, fHalf, m_fShadowNear), mFrame, oOpt);
    a_roRenderer.DrawOBox(qCVec3(-fHalf, -fHalf, m_fShadowNear), qCVec3(fHalf, fHalf, m_fShadowFar), mFrame, oOpt);
}

qC3dLightBase& qCGoCptDirectionnalLight::OnCreateLight()
{
    // An owner's initial position wins over m_v3Translation, which counts only without an owner.
    m_oLight.SetTranslation(m_pOwner ? m_pOwner->GetInitialPos() : m_v3Translation);
    qLightKindLocal::PlaceRotation(m_oLight, m_qOrientation);
    m_oLight.m_fShadowExtent = m_fShadowExtent;
    m_oLight.m_fShadowNear = m_fShadowNear;
    m_oLight.m_fShadowFar = m_fShadowFar;
    return m_oLight;
}

void qCGoCptDirectionnalLight::SetTranslation(qCVec3 const& a_v)
{
    m_v3Translation = a_v;
    m_oLight.SetTranslation(a_v);
}

void qCGoCptDirectionnalLight::SetOrientation(qCQuaternion const& a_q)
{
    m_qOrientation = a_q;
    qLightKindLocal::PlaceRotation(m_oLight, a_q);
}

void qCGoCptDirectionnalLight::SetShadowExtent(float a_f)
{
    m_fShadowExtent = a_f;
    m_oLight.m_fShadowExtent = a_f;
}

void qCGoCptDirectionnalLight::SetShadowNear(float a_f)
{
    m_fShadowNear = a_f;
    m_oLight.m_fShadowNear = a_f;
}

// Far is measured from the light, not from near: 1 and 250 draw a box 249 deep.
void qCGoCptDirectionnalLight::SetShadowFar(float a_f)
{
    m_fShadowFar = a_f;
    m_oLight.m_fShadowFar = a_f;
}
