// The view layer's passes, shadow caches, frame and transfers.
#include "Common/Render/qViewRenderLayer.h"

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"

// Runs one camera's frame in three stages: Update sets up and walks the scene, Render draws the
// shadow maps and then the passes, and PostRender empties the passes and returns the maps. The
// parser at the end routes each primitive, using pointers into the layer for its culler, light
// list, shadow use and passes. Setup has to come before the walk, because culling, lent shadow
// maps and pass contexts must already belong to this frame. A layer whose extraction was
// transferred still does its own setup, but another layer's walk fills its passes, and that layer
// runs the same setup first through m_vpFedLayers.
qIMPLEMENT_CLASS(qCViewRenderLayer);

qCViewRenderLayer::qCViewRenderLayer() : m_oLightConfig(c_uLightCapacity)
{
    m_fAutoSizeFactor = 1.0f;
    m_pCuller = &m_oFrustumCuller;
    // These pointers aim at members of this very object, so a member by member copy of a layer
    // would have a parser that still feeds the first one. The parser starts restricted to this
    // layer's passes.
    m_oParser.m_pRestrictingLayer = this;
    m_oParser.m_pShadowUse = &m_oShadowUse;
    m_oParser.m_pLightConfig = &m_oLightConfig;
    m_oParser.m_pCuller = &m_oFrustumCuller;
}

qCViewRenderLayer::~qCViewRenderLayer()
{
    // Lent maps go back first, while the cache in use still exists; it may be the own cache, which
    // is deleted last.
    _ReclaimShadows();
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
        delete m_vpPasses[u];
    m_vpPasses.Clear();
    // This list only repeats pointers from m_vpPasses, which are already deleted, so it is cleared
    // without deleting.
    m_vpAutoPasses.Clear();
    delete m_pOwnShadowCache;
}

void qCViewRenderLayer::AddedToPipeline()
{
    // Also over an external or own cache chosen before: choose those after AddLayer.
    if (!m_bPreventShadows && m_pPipeline)
        m_pShadowCache = &m_pPipeline->GrabShadowLayerCache();
}

void qCViewRenderLayer::_SetPipeline(qCRenderPipeline* a_pPipeline)
{
    qCDependantRenderLayer::_SetPipeline(a_pPipeline);
    // The parser resolves forced pass names through the pipeline and finds no forced pass while
    // this is null.
    m_oParser.m_pPipeline = a_pPipeline;
}

void qCViewRenderLayer::RemovingFromToPipeline()
{
    // Maps must be back in the cache before the own cache releases them. The cache object itself
    // stays until the destructor.
    _ReclaimShadows();
    if (m_pOwnShadowCache)
        m_pOwnShadowCache->Dealloc();
}

void qCViewRenderLayer::SetPreventShadows(bool a_bPrevent)
{
    m_bPreventShadows = a_bPrevent;
    // Turning prevention off again does not bring the cache back: no map is requested until
    // SetExternalShadowCache, CreateOwnShadowCache or AddedToPipeline sets one.
    if (a_bPrevent)
        m_pShadowCache = nullptr;
}

void qCViewRenderLayer::CreateOwnShadowCache()
{
    // A second call reuses the same cache and only makes it the one in use again, so the layer has
    // one own cache to delete.
    if (!m_pOwnShadowCache)
        m_pOwnShadowCache = new qCShadowLayerCache;
    m_pShadowCache = m_pOwnShadowCache;
}

// Takes ownership: the destructor deletes what is listed here. The list order is also the drawing
// order. The parser compares m_pOwner with its restricting layer, so a pass must not enter
// m_vpPasses by another way.
template <class T>
T* qCViewRenderLayer::_AddPass(T* a_pPass)
{
    m_vpPasses.AddParam(a_pPass);
    a_pPass->m_pOwner = this;
    return a_pPass;
}

// The pass goes into three lists: m_vpPasses owns and draws it, m_vpAutoPasses is what a transfer
// hands on, and the parser's list is the order in which primitives are offered. A transfer copies
// the list as it stands, so a pass added later is not registered with the other parser.
qCAutoMaterialRenderPass* qCViewRenderLayer::_AddAutoPass(qCTStr<char> const& a_rsName)
{
    qCAutoMaterialRenderPass* const pPass = _AddPass(new qCAutoMaterialRenderPass);
    pPass->SetName(a_rsName);
    m_vpAutoPasses.AddParam(pPass);
    m_oParser.m_vpAutoPasses.AddParam(pPass);
    return pPass;
}

qCAutoMaterialRenderPass* qCViewRenderLayer::AddDefaultOpaquePass()
{
    qCAutoMaterialRenderPass* const pPass = _AddAutoPass("Opaque"_qs);
    pPass->Set(qCMaterial::AlphaMode::Opaque, qCMaterial::AlphaMode::Binary);
    pPass->ConfigureOpaqueStates();
    return pPass;
}

qCAutoMaterialRenderPass* qCViewRenderLayer::AddDefaultTransparentPass()
{
    qCAutoMaterialRenderPass* const pPass = _AddAutoPass("Transparent"_qs);
    pPass->Set(qCMaterial::AlphaMode::Blend);
    pPass->ConfigureTransparentStates();
    // The result of blending depends on the order, so the farthest surfaces have to be drawn
    // first.
    pPass->m_uSortType = qERenderSortType::BackToFront;
    return pPass;
}

qCAutoMaterialRenderPass* qCViewRenderLayer::AddDefaultAdditivePass()
{
    qCAutoMaterialRenderPass* const pPass = _AddAutoPass("Additive"_qs);
    // Adding gives the same sum in whatever order, so no sort type is set here.
    pPass->Set(qCMaterial::AlphaMode::Additive);
    pPass->ConfigureAdditiveStates();
    return pPass;
}

qCMaterialRenderPass* qCViewRenderLayer::AddManualOpaquePass(qCTStr<char> const& a_rsName)
{
    // Added with _AddPass alone, so the parser does not offer it primitives and a transfer leaves
    // it behind. Its owner still counts when the parser is restricted.
    qCMaterialRenderPass* const pPass = _AddPass(new qCMaterialRenderPass(a_rsName));
    pPass->ConfigureOpaqueStates();
    return pPass;
}

qCMaterialRenderPass* qCViewRenderLayer::AddManualTransparentPass(qCTStr<char> const& a_rsName)
{
    qCMaterialRenderPass* const pPass = _AddPass(new qCMaterialRenderPass(a_rsName));
    pPass->ConfigureTransparentStates();
    return pPass;
}

qCMaterialRenderPass* qCViewRenderLayer::AddManualAdditivePass(qCTStr<char> const& a_rsName)
{
    qCMaterialRenderPass* const pPass = _AddPass(new qCMaterialRenderPass(a_rsName));
    pPass->ConfigureAdditiveStates();
    return pPass;
}

qCImRenderPassOpaque* qCViewRenderLayer::AddDefaultImRenderOpaquePass()
{
    return _AddPass(new qCImRenderPassOpaque);
}

qCRenderPass* qCViewRenderLayer::FindPassByName(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
        if (m_vpPasses[u]->GetName().Str() == a_rsName)
            return m_vpPasses[u];
    return nullptr;
}

void qCViewRenderLayer::ListPassNames(qCTVector<qCTString<char>>& a_rvOut) const
{
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
    {
        qCTString<char> const& rsPass = m_vpPasses[u]->GetName();
        // The length is tested first so that GetFirst is asked only of a name that has a
        // character.
        if (rsPass.GetLength() == 0 || rsPass.GetFirst() == '~')
            continue;
        // Names are appended to what the caller's vector already holds. Layer "scene" with pass
        // "Opaque" gives "scene.Opaque", the form in which a material names a forced pass.
        qCTString<char>& rsOut = a_rvOut.Add();
        rsOut = m_sName;
        rsOut._AddChar('.');
        rsOut._AddStr(rsPass);
    }
}

void qCViewRenderLayer::SetSceneGraph(qCSceneGraph* a_pGraph)
{
    // Setting the same graph again must not detach and attach the layer. Null only detaches it.
    if (a_pGraph == m_pSceneGraph)
        return;
    if (m_pSceneGraph)
        m_pSceneGraph->DetachViewRenderLayer(*this);
    m_pSceneGraph = a_pGraph;
    if (m_pSceneGraph)
        m_pSceneGraph->AttachViewRenderLayer(*this);
}

void qCViewRenderLayer::SetCuller(qIRenderCuller* a_pCuller)
{
    // Null falls back to the own culler, so _UpdateSetup can call m_pCuller without a test. The
    // parser holds its own copy of the pointer, which has to change with it. The layer does not
    // delete a culler given here.
    m_pCuller = a_pCuller ? a_pCuller : &m_oFrustumCuller;
    m_oParser.m_pCuller = m_pCuller;
}

void qCViewRenderLayer::_ReclaimShadows()
{
    // Called from several places in a frame and on removal, so it has to bear being repeated.
    // Without a cache it does nothing.
    if (m_pShadowCache)
        m_pShadowCache->RecclaimShadowLayers(m_oShadowUse);
}

// Searches downwards through the layers whose setup this one runs. If B already feeds A, B's list
// holds A; asking B to extract through A finds A one step down and returns true, so the transfer
// is refused.
bool qCViewRenderLayer::_FeedsFrom(qCViewRenderLayer const& a_roLayer, unsigned int a_uDepth) const
{
    if (&a_roLayer == this)
        return true;
    // Depth starts at 0, so the 65th step down gives up. Answering true refuses the transfer
    // instead of recursing further.
    if (a_uDepth > 64)                      // deeper than any chain a setup builds
        return true;
    for (unsigned int u = 0; u < m_vpFedLayers.GetLength(); ++u)
        if (m_vpFedLayers[u]->_FeedsFrom(a_roLayer, a_uDepth + 1))
            return true;
    return false;
}

bool qCViewRenderLayer::TransferAutoPassExtractionTo(qCViewRenderLayer& a_roOther, bool a_bAppend)
{
    // The other layer's setup would run this one's, which would run the other's again.
    if (_FeedsFrom(a_roOther, 0))
    {
        qCAssertTrigger oWarning("a view layer cannot extract through itself or a layer it feeds", m_sName.Str().m_sz,
                                 __LINE__, qAssertion::eWarning);
        return false;
    }
    TransferAutoPassExtractionTo(a_roOther.m_oParser, a_bAppend);
    // Recorded so that the other layer's _UpdateSetup prepares this layer before the shared walk.
    // The list holds plain pointers, so this layer must outlive those updates.
    a_roOther.m_vpFedLayers.AddParam(this);
    return true;
}

// Called directly with a parser, this makes no entry in m_vpFedLayers, so no other layer is made
// to run this one's setup.
void qCViewRenderLayer::TransferAutoPassExtractionTo(qCSceneGraphParser& a_roParser, bool a_bAppend)
{
    m_bExtractionTransferred = true;
    for (unsigned int u = 0; u < m_vpAutoPasses.GetLength(); ++u)
    {
        qCAutoMaterialRenderPass& rPass = *m_vpAutoPasses[u];
        // In front, each pass is inserted at index 0, which reverses them: Opaque, Transparent,
        // Additive become Additive, Transparent, Opaque ahead of the passes already there.
        a_roParser.RegisterAutoPass(rPass, !a_bAppend);
        // An exclusive pass ends the offering in _InsertPrimitive. In front it would keep
        // primitives from the receiving layer's passes, so it has to share; appended passes come
        // last and keep their flag.
        if (!a_bAppend)
            rPass.m_bExclusive = false;
    }
    a_roParser.m_pRestrictingLayer = nullptr;
}

void qCViewRenderLayer::Update(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qCDependantRenderLayer::Update(a_roPipeline, a_roView);
    if (m_vpPasses.GetLength() == 0)
        return;
    if (!m_bErrorMaterialTaken)
    {
        // Set before the module is asked, so the lookup happens once; without a module the pointer
        // stays null.
        m_bErrorMaterialTaken = true;
        if (qIRenderModule* const pModule = qIRenderModule::Get())
            m_pErrorMaterial = pModule->m_apBuiltInMaterials[qIRenderModule::c_uErrorMaterial].Get();
        m_oParser.m_pErrorMaterial = m_pErrorMaterial;
    }
    if (!m_pSceneGraph)
        return;
    // Runs for a transferred layer too, since its passes are still drawn with its own camera and
    // lights.
    _UpdateSetup(a_roPipeline, a_roView);
    if (m_bExtractionTransferred)
        return;
    // The merger is cleared before the walk and hands over its primitives after it, through the
    // same parser and so with the same culling and routing.
    m_pSceneGraph->ClearParticlesMerger();
    m_pSceneGraph->GetRenderCache().InsertRenderableObjectsToPipeline(m_oParser);
    if (qIParticlesMerger* const pMerger = m_pSceneGraph->GetParticlesMerger())
        pMerger->InsertPrimitives(m_oParser);
}

void qCViewRenderLayer::_UpdateSetup(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    // A fed layer is set up twice in a frame, by its feeder and by itself, so the list must start
    // empty or its lights would be entered twice. It is cleared without a camera too, leaving no
    // lights of an earlier frame.
    m_oLightConfig.Clear();
    if (m_pRenderCamera)
    {
        // The culling camera supplies only the frustum and the eye for the cullers. Matrices,
        // near, far and fog stay those of the render camera.
        qCCamera const& rCulling = m_pCullingCamera ? *m_pCullingCamera : *m_pRenderCamera;
        qCUInt2 const oSize = (m_u2FixedSize.m_uX == 0 && m_u2FixedSize.m_uY == 0) ? a_roView.GetSize() : m_u2FixedSize;
        m_fNear = m_pRenderCamera->m_fNear;
        m_fFar = m_pRenderCamera->m_fFar;
        m_pRenderCamera->ComputeViewMatrix(m_mView);
        // The camera's own far, even when its fog ends nearer.
        m_pRenderCamera->ComputeProjectionMatrix(oSize, m_mProjection, false, true);
        rCulling.ComputeFrustum(m_oFrustum, oSize);

        qCRenderContext oContext(m_mView, m_mProjection);
        oContext.m_uUserFlags = m_uUserFlags;
        oContext.m_bLighting = true;
        oContext.m_bApplyPrimitiveParams = true;
        oContext.m_oFrustum = m_oFrustum;
        oContext.m_uPlaneCount = 6;
        // A pointer into the camera, so the camera must stay alive until the passes are drawn.
        oContext.m_pFogSettings = &m_pRenderCamera->m_oFog;

        // Set up even when another culler is chosen, because HarvestLights tests the lights
        // against this one.
        m_oFrustumCuller.Setup(m_mView, m_oFrustum, rCulling.m_vPos, m_fNear, m_fFar);
        if (m_pCuller != &m_oFrustumCuller)
            m_pCuller->Setup(m_mView, m_oFrustum, rCulling.m_vPos, m_fNear, m_fFar);
        for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
            m_vpPasses[u]->m_oContext = oContext;

        // Has to follow the culler setup, which its sphere and cone tests read.
        if (m_pSceneGraph)
            HarvestLights(a_roPipeline, *m_pSceneGraph, a_roView);
        // The harvest fills m_oShadowUse and the walk then hands it casters, so its update belongs
        // between the two. A pipeline or external cache is not updated here.
        if (!m_bPreventShadows)
        {
            if (m_pOwnShadowCache)
                m_pOwnShadowCache->PostUpdate();
            m_oShadowUse.PostUpdate();
        }
    }
    // Their passes carry this frame's contexts before this layer's walk fills them.
    for (unsigned int u = 0; u < m_vpFedLayers.GetLength(); ++u)
        m_vpFedLayers[u]->_UpdateSetup(a_roPipeline, a_roView);
}

void qCViewRenderLayer::_RequestShadow(qCRenderPipeline& a_roPipeline, qC3dLightBase const& a_roLight,
                                       qCRenderLight& a_roRender, qCGfxView const& a_roView)
{
    // Layer, light and global settings must all agree before a map is requested. The light itself
    // stays in the list either way and is drawn without a shadow.
    if (m_bPreventShadows || !a_roLight.m_bCastShadows || !qCRenderSettings::Get().m_bShadows)
        return;
    if (!m_pShadowCache || !m_pRenderCamera)
        return;
    m_pShadowCache->CreateOrDeleteShadowLayer(a_roPipeline, a_roLight, a_roRender, *m_pRenderCamera, a_roView,
                                              m_oShadowUse);
}

namespace qViewRenderLayerLocal
{
bool IsLit(qC3dLightBase const& a_roLight)
{
    return a_roLight.m_fDiffuseIntensity != 0.0f || a_roLight.m_fAmbientIntensity != 0.0f;
}
}  // namespace qViewRenderLayerLocal

// Each kind goes through the same steps: cheap tests, culling, a slot in the light list, then a
// shadow request for the slot obtained. Lights failing the tests are counted here, while those
// refused for lack of room are counted by AddLight, so none is counted twice.
void qCViewRenderLayer::HarvestLights(qCRenderPipeline& a_roPipeline, qCSceneGraph& a_roGraph,
                                      qCGfxView const& a_roView)
{
    using qViewRenderLayerLocal::IsLit;
    qCSceneGraphRenderCache& rCache = a_roGraph.GrabRenderCache();
    unsigned int& ruRejected = m_oLightConfig.m_uRejectedCount;

    qCTNodeList<qC3dOmniLight, 0>& rlOmni = rCache.m_oOmniLights;
    for (qC3dOmniLight* p = rlOmni.GetFirst(); !rlOmni.IsEnd(p); p = p->qCTNodeListNode<qC3dOmniLight, 0>::GetNext())
    {
        qC3dOmniLight& r = *p;
        // The sphere test stands last, so lights that are hidden, dark, deferred or without reach
        // skip it.
        bool const bUsed = r.IsVisible() && r.IsActiveOnLayer(*this) && r.m_fDistMax > 0.0f && IsLit(r) &&
                           !r.m_bDeferred &&
                           !m_oFrustumCuller.IsSphereCulled(r.GetWorldTransform().GetTranslation(), r.m_fDistMax);
        if (!bUsed)
        {
            ++ruRejected;
            continue;
        }
        if (qCRenderLight* const pRender = m_oLightConfig.AddLight(r))   // a full kind counts it itself
            _RequestShadow(a_roPipeline, r, *pRender, a_roView);
    }

    qCTNodeList<qC3dSpotLight, 0>& rlSpot = rCache.m_oSpotLights;
    for (qC3dSpotLight* p = rlSpot.GetFirst(); !rlSpot.IsEnd(p); p = p->qCTNodeListNode<qC3dSpotLight, 0>::GetNext())
    {
        qC3dSpotLight& r = *p;
        // In shadow modes 1 and 2 a spot is kept even with zero intensity, since it can still
        // darken what it covers.
        bool bUsed = r.IsVisible() && r.IsActiveOnLayer(*this) && r.m_fDistMax > 0.0f &&
                     (IsLit(r) || r.m_iSpotShadowMode == 1 || r.m_iSpotShadowMode == 2) && !r.m_bDeferred;
        if (bUsed)
        {
            qCMatrix4 const& rWorld = r.GetWorldTransform();
            qCVec3 const vApex = rWorld.GetTranslation();
            // From a half turn on the cone test is meaningless: its reach is a sphere.
            if (!(r.m_fAngleMax < 1.5707963f))
                bUsed = !m_oFrustumCuller.IsSphereCulled(vApex, r.m_fDistMax);
            else
            {
                qCVec3 vAxis = rWorld.GetRow(2);
                // The cone test needs a direction of unit length; a row without length falls back
                // to +Z.
                vAxis.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
                bUsed = !m_oFrustumCuller.IsConeCulled(vApex, vAxis, r.m_fDistMax, r.m_fAngleMax);
            }
        }
        if (!bUsed)
        {
            ++ruRejected;
            continue;
        }
        if (qCRenderLight* const pRender = m_oLightConfig.AddLight(r))
            _RequestShadow(a_roPipeline, r, *pRender, a_roView);
    }

    qCTNodeList<qC3dDirectionalLight, 0>& rlDir = rCache.m_oDirectionalLights;
    for (qC3dDirectionalLight* p = rlDir.GetFirst(); !rlDir.IsEnd(p);
         p = p->qCTNodeListNode<qC3dDirectionalLight, 0>::GetNext())
    {
        qC3dDirectionalLight& r = *p;
        // A directional light has neither position nor reach to test, so it is not culled.
        if (!(r.IsVisible() && r.IsActiveOnLayer(*this) && IsLit(r) && !r.m_bDeferred))
        {
            ++ruRejected;
            continue;
        }
        if (qCRenderLight* const pRender = m_oLightConfig.AddLight(r))
            _RequestShadow(a_roPipeline, r, *pRender, a_roView);
    }
}

void qCViewRenderLayer::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    // Comes before the camera test and before the view's own drawing: the passes read these maps,
    // and maps already lent are drawn even if the camera has gone.
    m_oShadowUse.Render(a_roPipeline, a_roView);
    // Without a module (as the pipeline allows) there is nothing to draw on;
    // the post-render still empties the passes.
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!m_pRenderCamera || !pModule)
        return;
    qIRenderModule& r = *pModule;
    r.PrepareRender(*this, a_roView);
    // With both clears switched off, no Clear call is made at all. For depth alone the colour
    // stays at zero and is not written.
    if (!(m_bNoColorClear && m_bNoDepthClear))
    {
        qCColor cColor(0.0f, 0.0f, 0.0f, 0.0f);
        if (!m_bNoColorClear)
        {
            if (m_bOwnClearColor)
                cColor = m_cClearColor;
            else if (m_pRenderCamera->m_oFog.m_bEnabled)
                cColor = m_pRenderCamera->m_oFog.m_cColor;
            else
                cColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);   // the camera carries no colour of its own
        }
        r.Clear(cColor, !m_bNoColorClear, !m_bNoDepthClear, false);
    }
    // Set after the shadow maps, which set matrices of their own.
    r.SetProjection(m_mProjection);
    r.SetModelView(m_mView);
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
        m_vpPasses[u]->_Render();
    r.EndRender(*this, a_roView);
    // The passes may read the maps until EndRender, so they go back only now, free for another
    // layer that shares the cache.
    if (!m_bPreventShadows)
        _ReclaimShadows();
    if (m_bDecompressDepth && m_pRenderTarget.Get() && m_pRenderTarget->GetDepth().Get())
        r.DecompressDepth(*m_pRenderTarget->GetDepth());
}

void qCViewRenderLayer::PostRender(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
        m_vpPasses[u]->PostRender();
    // Must come before the reclaim, which empties the list this works on. The reclaim here covers
    // frames in which Render returned early.
    m_oShadowUse.PostRender(a_roPipeline, a_roView);
    if (!m_bPreventShadows)
        _ReclaimShadows();
}

// ---------------------------------------------------------------- the parser

qIMPLEMENT_CLASS(qCSceneGraphParser);

void qCSceneGraphParser::RegisterAutoPass(qCRenderPass& a_roPass, bool a_bFront)
{
    // The restriction only makes sense while one layer fills its own passes; a foreign pass ends
    // it for forced primitives too.
    if (m_pRestrictingLayer && m_pRestrictingLayer != a_roPass.m_pOwner)
        m_pRestrictingLayer = nullptr;
    if (a_bFront)
        *m_vpAutoPasses.Insert(0) = &a_roPass;
    else
        m_vpAutoPasses.AddParam(&a_roPass);
}

// An override's material is asked first; if it forces no pass, the primitive's own material
// decides. The name may belong to a pass of another layer, hence the lookup through the pipeline.
qCRenderPass* qCSceneGraphParser::_GetForceRenderPass(qCDrawPrimitive const& a_roPrimitive) const
{
    if (!m_pPipeline)
        return nullptr;
    if (a_roPrimitive.m_pMaterialOverride)
        if (qCMaterial const* const pMaterial = a_roPrimitive.m_pMaterialOverride->m_pMaterial.Get())
            if (qCRenderPass* const pPass = pMaterial->GetForceRenderPass(*m_pPipeline))
                return pPass;
    return a_roPrimitive.m_pMaterial ? a_roPrimitive.m_pMaterial->GetForceRenderPass(*m_pPipeline) : nullptr;
}

bool qCSceneGraphParser::_InsertPrimitive(qCDrawPrimitive const& a_roPrimitive)
{
    // Done before culling, since an object outside the view can still throw its shadow into it.
    // The return value ignores this: a caster that only reaches a map gives false.
    if (a_roPrimitive.m_bCastShadows && m_pShadowUse)
        m_pShadowUse->AddPrimitive(a_roPrimitive);
    // A primitive without a world box cannot be tested and counts as visible.
    bool const bCulled = m_pCuller && a_roPrimitive.m_pWorldBox && m_pCuller->IsBoxCulled(*a_roPrimitive.m_pWorldBox);
    if (qCRenderPass* const pForced = _GetForceRenderPass(a_roPrimitive))
    {
        // A forced primitive whose pass belongs elsewhere is dropped; it does not fall back to the
        // automatic passes.
        if (m_pRestrictingLayer && pForced->m_pOwner != m_pRestrictingLayer)
            return false;
        if (bCulled)
            return false;
        pForced->AddObject(a_roPrimitive, nullptr);
        return true;
    }
    if (bCulled)
        return false;
    bool bTaken = false;
    for (unsigned int u = 0; u < m_vpAutoPasses.GetLength(); ++u)
    {
        qCRenderPass& rPass = *m_vpAutoPasses[u];
        if (!rPass.CanAddObject(a_roPrimitive))
            continue;
        rPass.AddObject(a_roPrimitive, nullptr);
        bTaken = true;
        // Passes that share let the next ones see the primitive. The first exclusive pass to take
        // it ends the search.
        if (rPass.m_bExclusive)
            break;
    }
    return bTaken;
}

void qCSceneGraphParser::HarvestSceneGraphNodes(qCSceneGraph& a_roGraph)
{
    // Walks only the render cache; clearing and reading the particles merger stays with the
    // layer's Update.
    a_roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(*this);
}
