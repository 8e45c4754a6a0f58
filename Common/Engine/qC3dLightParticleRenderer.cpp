// The light particle renderer: its settings' stored form, and the lights that
// follow the lit particles of the tank.
#include "Common/Engine/qC3dLightParticleRenderer.h"

#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Serialization/qSerializer.h"

// Lights live in a pool, m_vpLights. RenderToSceneGraph grows it to the wanted count, hands its
// first entries to lit sprites and detaches the rest for later reuse. Update on an empty tank, an
// immediate Stop, deactivation and destruction release the pool through ClearAll. Settings are
// read afresh on each render call, so an edited value shows at the next one. m_bOwnsLights decides
// whether an instance may create or delete lights.
qIMPLEMENT_CLASS(qC3dLightParticleRendererSettings);
qIMPLEMENT_CLASS(qC3dLightParticleRenderer);

void qC3dLightParticleRendererSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Light"_qs);
    a_roMetaClass.SetIcon(qIcons::OmniLight);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

qIMetaClass* qC3dLightParticleRendererSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dLightParticleRenderer>::MetaClass();
}

bool qC3dLightParticleRendererSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleRendererSetting::Serialize(s))
        return false;
    // Saving writes the newest layout, so this 2 must match the minor set in StaticConstructor.
    // Loading follows the stored minor; 1 and 2 read alike.
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The old bool is read into a local just to move the stream on; otherwise the first float
    // would be read from its place.
    if (!s.IsSaving() && uMinor == 0)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    // The order of these calls is the stored format, and a failure leaves the fields before it
    // already loaded.
    if (!(s.Serialize(m_fDiffuseIntensity, "") && s.Serialize(m_fAmbientIntensity, "")
          && s.Serialize(m_fRadiusFactor, "") && s.Serialize(m_fInnerRadiusRatio, "")
          && s.Serialize(m_iMaxLightCount, "")))
        return false;
    if (uMinor >= 1)
        return s.Serialize(m_bDeferred, "");
    // Reached for minor 0 only, which stored no switch; an object that held false before the load
    // is reset.
    if (!s.IsSaving())
        m_bDeferred = true;
    return true;
}

// The base is default-constructed, so the settings pointer and active flag are copied by hand. The
// light pointers stay valid only until the source's ClearAll.
qC3dLightParticleRenderer::qC3dLightParticleRenderer(qC3dLightParticleRenderer const& a_ro)
    : qI3dParticleRenderer(), m_vpLights(a_ro.m_vpLights), m_bOwnsLights(false)
{
    m_pSettings = a_ro.m_pSettings;
    m_bActive = a_ro.m_bActive;
}

qC3dLightParticleRenderer::~qC3dLightParticleRenderer()
{
    if (m_bOwnsLights)
        ClearAll();
}

void qC3dLightParticleRenderer::ClearAll()
{
    for (unsigned int u = 0; u < m_vpLights.GetLength(); ++u)
        if (qC3dOmniLight* const p = m_vpLights[u])
        {
            if (m_bOwnsLights)
            {
                // Detached first, so that the parent keeps no pointer to a deleted light.
                p->DetachFromParent();
                delete p;
            }
        }
    m_vpLights.Clear();
}

void qC3dLightParticleRenderer::Stop(bool a_bImmediate)
{
    if (a_bImmediate)
        ClearAll();
}

void qC3dLightParticleRenderer::Update(qCParticleTank const& a_roTank, qSTime const&)
{
    if (a_roTank.m_uLivingCount == 0)
        ClearAll();
}

void qC3dLightParticleRenderer::RenderToSceneGraph(qI3dGraphNode& a_roNode, qCParticlesEmitter3dObject& a_roObject)
{
    qC3dLightParticleRendererSettings const* const pSettings = GetLightSettings();
    // A copy stops here, as it would add lights that its destructor does not delete.
    if (!pSettings || !m_bOwnsLights)
        return;
    qI3dGraphNode* pParent = &a_roNode;
    if (!a_roObject.m_bLocalSpace)
        if (qI3dGraphNode* const pRoot = a_roNode.GetRootNode())
            pParent = pRoot;
    qCParticleTank const& rTank = *a_roObject.m_pTank;
    unsigned int const uSlots = rTank.m_vSprites.GetLength();
    // A negative maximum becomes 0; converted directly, -1 would wrap to 4294967295.
    unsigned int const uMax = pSettings->m_iMaxLightCount > 0 ? unsigned(pSettings->m_iMaxLightCount) : 0u;
    unsigned int const uLiving = rTank.m_uLivingCount < uSlots ? rTank.m_uLivingCount : uSlots;
    unsigned int const uWanted = uLiving < uMax ? uLiving : uMax;
    while (m_vpLights.GetLength() < uWanted)
        m_vpLights.AddParam(new qC3dOmniLight());

    // Lights are handed out in the order of the lit particles, so that the
    // lights in use are always the first ones, whatever slots hold the lit
    // particles (a tank with holes would otherwise detach lights it just lit).
    unsigned int uUsed = 0;
    // The scan covers the slots, not the living count, because of holes: with slots 0, 2 and 4 of
    // 6 dead, lights 0 to 2 go to slots 1, 3 and 5. Testing uMax again matters when the maximum
    // was lowered after the pool grew.
    for (unsigned int k = 0; k < uSlots && uUsed < m_vpLights.GetLength() && uUsed < uMax; ++k)
    {
        qCParticleTankSprite const& r = rTank.m_vSprites[k];
        bool const bLit = r.m_fLife > 0.0f && r.m_v2HalfSize.m_fX > 0.0f
                          && (r.m_cColor.m_fR > 0.0f || r.m_cColor.m_fG > 0.0f || r.m_cColor.m_fB > 0.0f);
        if (!bLit)
            continue;
        qC3dOmniLight& rLight = *m_vpLights[uUsed++];
        if (rLight.GetParent() != pParent)
            pParent->ReattachChild(rLight);
        rLight.SetTranslation(r.m_v3Pos);
        rLight.m_fDiffuseIntensity = pSettings->m_fDiffuseIntensity;
        rLight.m_fAmbientIntensity = pSettings->m_fAmbientIntensity;
        // The particle's size is its width; the scale is the size effectors' factor.
        rLight.m_fDistMax = pSettings->m_fRadiusFactor * r.m_v2HalfSize.m_fX * 2.0f * r.m_fSizeScale;
        // Needs the reach set just above.
        rLight.m_fDistMin = pSettings->m_fInnerRadiusRatio * rLight.m_fDistMax;
        rLight.m_cColor = r.m_cColor;
        rLight.m_bDeferred = pSettings->m_bDeferred;
    }
    for (unsigned int u = uUsed; u < m_vpLights.GetLength(); ++u)
        if (m_vpLights[u]->GetParent())
            m_vpLights[u]->DetachFromParent();
}

void qC3dLightParticleRenderer::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&, qI3dGraphNode*) const
{
    for (unsigned int u = 0; u < m_vpLights.GetLength(); ++u)
    {
        qC3dOmniLight const& r = *m_vpLights[u];
        if (r.GetParent())
            a_roRenderer.DrawSphereCircle(r.GetWorldTransform().GetTranslation(), r.m_fDistMax, qCImDrawOpt());
    }
}
