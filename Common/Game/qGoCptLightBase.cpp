// The light component base: stored form by minor, the render light's
// creation and removal, the setters that reach it at once and the shadow
// override stack.
#include "Common/Game/qGoCptLightBase.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qSerializer.h"

// Keeps a light's settings in the component and mirrors them into a render light that exists only
// for part of the component's life. Show creates that light when the component is registered and
// has none, CreateInSceneGraph copies the settings into it, and unregistering destroys it. The
// setters write the member first and then the light if there is one, so a value set without a
// light is picked up at the next creation. Shadow overrides form a list whose last entry is the
// one applied to the light.
qIMPLEMENT_CLASS(qCGoCptLightBase);

void qCGoCptLightBase::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Base light component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/lightbulb.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 15));
}

qCGoCptLightBase::~qCGoCptLightBase()
{
    // The kind's light is already gone with the kind: only forget it.
    m_pLight = nullptr;
}

bool qCGoCptLightBase::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // A save writes the layout of minor 15, the version set in StaticConstructor; a load follows
    // the minor in the stream. The fields carry no names here, so the order of the calls below is
    // the format: a new field needs a new minor and its own condition.
    unsigned int const uMinor = bSaving ? 15 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !qSTSerialize<qCColor>::Serialize(s, m_cColor, "") ||
        !s.Serialize(m_bVisibleOnStart, "") || !s.Serialize(m_fAmbientIntensity, "") ||
        !s.Serialize(m_fDiffuseIntensity, ""))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bCastsShadow, ""))
        return false;
    if (uMinor >= 3 && (!s.Serialize(m_fSpecExponent, "") || !s.Serialize(m_fSpecIntensity, "")))
        return false;
    // Minors 0 to 2 have no specular pair. Fixed values replace whatever the object held, so such
    // a light loads without specular intensity.
    if (uMinor < 3)
    {
        m_fSpecExponent = 10.0f;
        m_fSpecIntensity = 0.0f;
    }
    if (uMinor >= 4 && !s.Serialize(m_uShadowMapFactor, ""))
        return false;
    if (!bSaving)
    {
        // Fields of past minors: read and dropped.
        int iDropped = 0;
        bool bDropped = false;
        // The int is present in minors 5 and 6, the bool in 6 to 11. Minor 6 thus reads both, int
        // first, and minor 7 only the bool. Leaving one out would shift every later field.
        if ((uMinor >= 5 && uMinor <= 6 && !s.Serialize(iDropped, "")) ||
            (uMinor >= 6 && uMinor <= 11 && !s.Serialize(bDropped, "")))
            return false;
    }
    if (uMinor >= 8 && !s.Serialize(m_bLightOutOfShadow, ""))
        return false;
    if (uMinor >= 9 && !s.Serialize(m_sForceRenderLayerName, ""))
        return false;
    if (uMinor >= 10 && !s.Serialize(m_fShadowBiasBoostRatio, ""))
        return false;
    // The ratio must still be read above to keep the stream in step; only then is it replaced.
    // From minor 13 on the stored number is kept.
    if (!bSaving && uMinor >= 10 && uMinor <= 12)
        m_fShadowBiasBoostRatio = 0.0f;   // stored in units no longer used
    if (uMinor >= 11 && !m_oShadowFaceCull.Serialize(s, ""))
        return false;
    if (uMinor >= 14 && !s.Serialize(m_uQualityLevelToEnableShadow, ""))
        return false;
    // A stream below minor 15 ends before this field: loading succeeds and the flag keeps its
    // present value.
    return uMinor < 15 || s.Serialize(m_bIsDeferred, "");
}

void qCGoCptLightBase::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    SetVisible(m_bVisibleOnStart);
}

void qCGoCptLightBase::OnGameUnregister()
{
    // The test is for existence, not visibility, so a hidden light is destroyed as well. Settings
    // and override entries stay in the members and furnish the light of the next registration.
    if (m_pLight)
        DestroyInSceneGraph();
    qCGoComponent::OnGameUnregister();
}

void qCGoCptLightBase::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoComponent::DebugDraw(a_roRenderer, a_roInfo);
    // The text is placed at the owner's position, hence the owner check; an empty layer name draws
    // nothing.
    if ((a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis) && m_sForceRenderLayerName.GetLength() && m_pOwner)
        a_roRenderer.DrawFacing3dText(m_sForceRenderLayerName, qCTResourcePtr<qCFont>(), m_pOwner->GetPos(), 1.0f,
                                      qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// ----------------------------------------------------------------- setters

void qCGoCptLightBase::SetColor(qCColor const& a_c)
{
    // The member is written even without a light, since CreateInSceneGraph reads it later. The
    // setters below follow the same pattern, and a new mirrored setting needs both its setter and
    // a line in CreateInSceneGraph.
    m_cColor = a_c;
    if (m_pLight)
        m_pLight->m_cColor = a_c;
}

void qCGoCptLightBase::SetAmbientIntensity(float a_f)
{
    m_fAmbientIntensity = a_f;
    if (m_pLight)
        m_pLight->m_fAmbientIntensity = a_f;
}

void qCGoCptLightBase::SetDiffuseIntensity(float a_f)
{
    m_fDiffuseIntensity = a_f;
    if (m_pLight)
        m_pLight->m_fDiffuseIntensity = a_f;
}

void qCGoCptLightBase::SetSpecExponent(float a_f)
{
    m_fSpecExponent = a_f;
    if (m_pLight)
        m_pLight->m_fSpecularExponent = a_f;
}

void qCGoCptLightBase::SetSpecIntensity(float a_f)
{
    m_fSpecIntensity = a_f;
    if (m_pLight)
        m_pLight->m_fSpecularIntensity = a_f;
}

void qCGoCptLightBase::SetIsDeferred(bool a_b)
{
    m_bIsDeferred = a_b;
    if (m_pLight)
        m_pLight->m_bDeferred = a_b;
}

void qCGoCptLightBase::SetShadowBiasBase(float a_f)
{
    m_fShadowBiasBase = a_f;
    if (m_pLight)
        m_pLight->m_fShadowBiasBase = a_f;
}

void qCGoCptLightBase::SetShadowBiasBoostRatio(float a_f)
{
    m_fShadowBiasBoostRatio = a_f;
    if (m_pLight)
        m_pLight->m_fShadowBiasBoostRatio = a_f;
}

void qCGoCptLightBase::SetShadowFaceCull(qCTriBool a_o)
{
    m_oShadowFaceCull = a_o;
    if (m_pLight)
        m_pLight->m_oShadowFaceCull = a_o;
}

void qCGoCptLightBase::SetShadowMapFactor(unsigned int a_u)
{
    m_uShadowMapFactor = a_u;
    if (m_pLight)
        m_pLight->m_uShadowMapFactor = a_u;
}

void qCGoCptLightBase::SetLightOutOfShadow(bool a_b)
{
    m_bLightOutOfShadow = a_b;
    // Set through a method and only on a real difference, as in CreateInSceneGraph.
    if (m_pLight && m_pLight->IsLightOutOfShadow() != a_b)
        m_pLight->SetLightOutOfShadow(a_b);
}

void qCGoCptLightBase::SetForceRenderLayerName(qCTStr<char> const& a_rsName)
{
    if (m_sForceRenderLayerName.Equals(a_rsName))
        return;
    m_sForceRenderLayerName = a_rsName;
    if (m_pLight)
        m_pLight->m_sRenderLayerName = a_rsName;
}

void qCGoCptLightBase::SetCastsShadow(bool a_b)
{
    m_bCastsShadow = a_b;
    // The light gets the answer of _ShadowDecision, not the raw flag, so the member keeps what the
    // caller asked for.
    if (m_pLight)
        m_pLight->m_bCastShadows = _ShadowDecision();
}

void qCGoCptLightBase::SetQualityLevelToEnableshadow(unsigned int a_u)
{
    m_uQualityLevelToEnableShadow = a_u;
    if (m_pLight)
        m_pLight->m_bCastShadows = _ShadowDecision();
}

bool qCGoCptLightBase::GetShadowEnabledByQualityLevel() const
{
    // The threshold itself is enough: with quality 2, a level of 2 passes and 3 does not. Level 0
    // passes at every quality.
    return qCRenderSettings::Get().m_uShadowQuality >= m_uQualityLevelToEnableShadow;
}

// -------------------------------------------------------------- visibility

void qCGoCptLightBase::SetVisibleOnStart(bool a_b)
{
    m_bVisibleOnStart = a_b;
    // While registered, the new start value also acts at once; otherwise it waits for
    // OnGameRegister.
    if (IsGameRegisteredInScene())
        SetVisible(a_b);
}

void qCGoCptLightBase::Show()
{
    // An existing light only has its flag switched, so repeated calls never create a second one.
    if (m_pLight)
        m_pLight->SetVisible(true);
    else if (IsGameRegisteredInScene())   // before registration the object's rule applies again then
        CreateInSceneGraph(true);
}

void qCGoCptLightBase::Hide()
{
    // Without a light there is nothing to hide, and none is created for it. An existing one stays
    // allocated, so a later Show is only a flag change.
    if (m_pLight)
        m_pLight->SetVisible(false);
}

bool qCGoCptLightBase::GetVisible() const { return m_pLight && m_pLight->IsVisible(); }

void qCGoCptLightBase::CreateInSceneGraph(bool a_bVisible)
{
    // Call only while m_pLight is null, as Show does: the pointer is overwritten here without
    // releasing an earlier light.
    qC3dLightBase& roLight = OnCreateLight();
    m_pLight = &roLight;
    roLight.m_cColor = m_cColor;
    roLight.m_fAmbientIntensity = m_fAmbientIntensity;
    roLight.m_fDiffuseIntensity = m_fDiffuseIntensity;
    roLight.m_fSpecularIntensity = m_fSpecIntensity;
    roLight.m_fSpecularExponent = m_fSpecExponent;
    // The quality level is read here and in the two shadow setters only.
    roLight.m_bCastShadows = _ShadowDecision();
    roLight.m_bDeferred = m_bIsDeferred;
    roLight.m_fShadowBiasBase = m_fShadowBiasBase;
    roLight.m_fShadowBiasBoostRatio = m_fShadowBiasBoostRatio;
    if (roLight.IsLightOutOfShadow() != m_bLightOutOfShadow)
        roLight.SetLightOutOfShadow(m_bLightOutOfShadow);
    roLight.m_uShadowMapFactor = m_uShadowMapFactor;
    roLight.m_sRenderLayerName = m_sForceRenderLayerName;
    roLight.SetVisible(a_bVisible);
    roLight.m_oShadowFaceCull = m_oShadowFaceCull;
    // The root node is the fallback: a light that OnCreateLight has already given a parent stays
    // there.
    if (!roLight.GetParent() && m_pScene)
        m_pScene->GrabSceneGraph().GrabRootNode().AttachChild(roLight);
    // Entries pushed while no light existed take effect here.
    _ApplyOverrideToLight();
}

void qCGoCptLightBase::DestroyInSceneGraph()
{
    if (!m_pLight)
        return;
    qC3dLightBase& roLight = *m_pLight;
    // Detached first, so that the scene graph no longer holds the light when OnDestroyLight
    // disposes of it. The pointer is cleared last.
    if (roLight.GetParent())
        roLight.DetachFromParent();
    OnDestroyLight(roLight);
    m_pLight = nullptr;
}

// ------------------------------------------------------- shadow overrides

void qCGoCptLightBase::SetShadowOverride(qC3dLightBaseShadow const& a_roShadow, qISerializable* a_pOwner)
{
    // Each call appends, even for an owner already in the list, so an owner that pushes twice must
    // clear twice.
    qSShadowOvr& ro = m_vShadowOverrides.AddParam(qSShadowOvr());
    ro.m_oShadow = a_roShadow;
    ro.m_pOwner = a_pOwner;
    if (m_pLight)
    {
        qC3dLightBaseShadow oApplied = a_roShadow;
        oApplied.m_bEnabled = true;   // the entry's own flag is kept, not applied
        m_pLight->SetShadowOverride(oApplied);
    }
}

void qCGoCptLightBase::ClearShadowOverride(qISerializable* a_pOwner)
{
    // Searches from the oldest entry and removes one match. With owners A, B, A, clearing A leaves
    // B, A and the last entry still applies; clearing B instead leaves A, A. An unknown owner
    // changes nothing.
    for (unsigned int u = 0; u < m_vShadowOverrides.GetLength(); ++u)
        if (m_vShadowOverrides[u].m_pOwner == a_pOwner)
        {
            m_vShadowOverrides.Remove(u);   // later entries keep their order
            _ApplyOverrideToLight();
            return;
        }
}

bool qCGoCptLightBase::GetTopShadowOverride(qC3dLightBaseShadow& a_roOut) const
{
    if (m_vShadowOverrides.GetLength() == 0)
        return false;
    // Hands out the entry with its own enabled flag, which can differ from what the light was
    // given. With an empty list the output is left untouched.
    a_roOut = m_vShadowOverrides[m_vShadowOverrides.GetLength() - 1].m_oShadow;
    return true;
}

void qCGoCptLightBase::_ApplyOverrideToLight()
{
    if (!m_pLight)
        return;
    // With no entry left only the active flag is cleared. Otherwise the last entry is applied
    // through a copy, so forcing the enabled flag does not alter the stored one.
    if (m_vShadowOverrides.GetLength() == 0)
    {
        m_pLight->m_bShadowOverrideActive = false;
        return;
    }
    qC3dLightBaseShadow oApplied = m_vShadowOverrides[m_vShadowOverrides.GetLength() - 1].m_oShadow;
    oApplied.m_bEnabled = true;
    m_pLight->SetShadowOverride(oApplied);
}
