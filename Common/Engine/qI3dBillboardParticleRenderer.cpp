// The billboard renderer: its settings' stored form and material, and the
// choice between a primitive of its own and the scene graph's merger.
#include "Common/Engine/qI3dBillboardParticleRenderer.h"

#include "Common/Engine/qParticleReflection.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qTexture.h"
#include "Common/Serialization/qSerializer.h"

// Turns an emitter's living particles into either one draw primitive or an entry in the scene
// graph's merger. The settings hold a material reference and the material loaded from it,
// refreshed both after reading and on an edit through the property. Render reads these settings,
// falls back on the emitter object's material, computes and culls the world box, and only then
// chooses the route. Both routes use the same material, flags and matrix.
qIMPLEMENT_CLASS(qI3dBillboardParticleRendererSettings);
qIMPLEMENT_CLASS(qI3dBillboardParticleRenderer);

void qI3dBillboardParticleRendererSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Billboard"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-rend-billboard.png"_qs);
    // The minor number decides in Serialize which kind of reference is read; changing the layout
    // means raising it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    using C = qI3dBillboardParticleRendererSettings;
    // Edits go through the setter, so a new reference also replaces the loaded material.
    qParticleReflection::AddProperty<C>(a_roMetaClass, "Ui_GetMaterialRef/Ui_SetMaterialRef", &C::Ui_GetMaterialRef,
                                        &C::Ui_SetMaterialRef, "Material");
}

qIMetaClass* qI3dBillboardParticleRendererSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qI3dBillboardParticleRenderer>::MetaClass();
}

bool qI3dBillboardParticleRendererSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return qI3dParticleRendererSetting::OnLoadingChangedClassHierarchy(a_roInfo)
           || a_roInfo.HandleClassNameChange("qI3dParticleRendererBillboardSettings"_qs,
                                             "qI3dBillboardParticleRendererSettings"_qs);
}

bool qI3dBillboardParticleRendererSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleRendererSetting::Serialize(s))
        return false;
    // The old texture reference must be consumed to keep the reader in step with the data. The
    // material reference is not read, so Render uses the emitter object's material.
    if (!s.IsSaving() && s.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        qCResourceRef oDropped(qCTRegisterClass<qCTexture>::MetaClass());
        return oDropped.Serialize(s, "");
    }
    if (!m_rrMaterial.Serialize(s, ""))
        return false;
    // The material is loaded only on a real read, once the reference is complete, and not while
    // saving or gathering objects.
    if (!s.IsSaving() && !s.IsGatheringObjects())
        _LoadMaterial();
    return true;
}

void qI3dBillboardParticleRendererSettings::Ui_SetMaterialRef(qCResourceRef const& a_roRef)
{
    m_rrMaterial = a_roRef;
    _LoadMaterial();
}

void qI3dBillboardParticleRendererSettings::_LoadMaterial()
{
    // Reset first, so an empty reference or a failed load does not leave the previous material in
    // use.
    m_pMaterial = qCTResourcePtr<qCMaterial>();
    if (m_rrMaterial.IsEmpty())
        return;
    m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    m_pMaterial = m_rrMaterial.m_ptrResource;
}

bool qI3dBillboardParticleRenderer::Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                                           qCParticlesEmitter3dObject& a_roObject)
{
    qCParticleTank const& rTank = *a_roObject.m_pTank;
    if (rTank.m_uLivingCount == 0)
        return false;
    qI3dBillboardParticleRendererSettings const* const pSettings =
        static_cast<qI3dBillboardParticleRendererSettings const*>(m_pSettings);
    // The settings' own material wins. Missing settings or an unloaded material fall back on the
    // object's, which may be null as well.
    qCMaterial* const pMaterial =
        pSettings && pSettings->m_pMaterial.Get() ? pSettings->m_pMaterial.Get() : a_roObject.m_pMaterial.Get();
    if (!pMaterial)
        return false;
    bool bLighting = true, bReceives = true, bCasts = false;
    qParticlePrimitiveFlags(*pMaterial, a_roNode, bLighting, bReceives, bCasts);

    qC3dParticleEffectSetting const* const pEffect = a_roObject.m_oEffect.GetEffectSettings();
    // World-space tanks are drawn as they are: the identity object itself, which the merger recognizes.
    qCMatrix4 const* pMatrix = &qCMatrix4::Identity;
    if (a_roObject.m_bLocalSpace)
    {
        // Points at the node's own matrix, not a copy. For a node moved by 10 along x, a tank box
        // from 0 to 2 becomes 10 to 12.
        pMatrix = &a_roNode.GetWorldTransform();
        m_oWorldBox.Transform(*pMatrix, rTank.GetBBox().m_v3Min, rTank.GetBBox().m_v3Max);
    }
    else
        m_oWorldBox = rTank.GetBBox();
    // Tested before the route is chosen, so culled particles do not reach the merger either.
    if (qIRenderCuller const* const pCuller = a_roHandler.GetCuller())
        if (pCuller->IsBoxCulled(m_oWorldBox))
            return false;

    qCRenderSettings const& rRender = qCRenderSettings::Get();
    qCSceneGraph* const pGraph = a_roNode.GetSceneGraph();
    // Null without a graph, and also when the graph's merger is of another kind; either way the
    // tank is drawn on its own.
    qCParticlesMerger* const pMerger = pGraph ? dynamic_cast<qCParticlesMerger*>(pGraph->GetParticlesMerger()) : nullptr;
    // The threshold itself counts as large: at 50, a tank of 50 particles gets its own primitive
    // and one of 49 is merged, unless one of the other conditions holds.
    bool const bOwn = rTank.m_uLivingCount >= rRender.m_uBillboardParticleThreshold || (pEffect && pEffect->GetPreWarm())
                      || !rRender.m_bBillboardParticleMerging || !pMerger;
    if (!bOwn)
    {
        // The key holds all that must agree within a batch: the material and the three flags.
        qSBillboardParticleMergeInfo oKey;
        oKey.m_pMaterial = pMaterial;
        oKey.m_u8Lighting = bLighting ? 1 : 0;
        oKey.m_u8ReceivesShadows = bReceives ? 1 : 0;
        oKey.m_u8CastsShadows = bCasts ? 1 : 0;
        pMerger->AddParticles(oKey, rTank, *pMatrix);
        return false;
    }
    qCDrawPrimitive o;
    // The primitive stores addresses, not copies, of the render data, matrix and box, so these
    // must outlive this call. That is why the box is a member and not a local.
    o.m_pParticleData = &a_roObject.m_oRenderData;
    o.m_pMaterial = pMaterial;
    o.m_pWorldMatrix = pMatrix;
    o.m_pWorldBox = &m_oWorldBox;
    o.m_bUnlit = !bLighting;
    o.m_bReceiveShadows = bReceives;
    o.m_bCastShadows = bCasts;
    return a_roHandler.InsertPrimitive(o);
}
