// The view layer's passes and shadow caches.
#include "Common/Render/qViewRenderLayer.h"

qIMPLEMENT_CLASS(qCViewRenderLayer);

qCViewRenderLayer::qCViewRenderLayer() : m_oLightConfig(c_uLightCapacity)
{
    m_fAutoSizeFactor = 1.0f;
}

qCViewRenderLayer::~qCViewRenderLayer()
{
    for (unsigned int u = 0; u < m_vpPasses.GetLength(); ++u)
        delete m_vpPasses[u];
    m_vpPasses.Clear();
    m_vpAutoPasses.Clear();
    delete m_pOwnShadowCache;
}

void qCViewRenderLayer::AddedToPipeline()
{
    // Also over an external or own cache chosen before: choose those after AddLayer.
    if (!m_bPreventShadows && m_pPipeline)
        m_pShadowCache = &m_pPipeline->GrabShadowLayerCache();
}

void qCViewRenderLayer::RemovingFromToPipeline()
{
    if (m_pOwnShadowCache)
        m_pOwnShadowCache->Dealloc();
}

void qCViewRenderLayer::SetPreventShadows(bool a_bPrevent)
{
    m_bPreventShadows = a_bPrevent;
    if (a_bPrevent)
        m_pShadowCache = nullptr;
}

void qCViewRenderLayer::CreateOwnShadowCache()
{
    if (!m_pOwnShadowCache)
        m_pOwnShadowCache = new qCShadowLayerCache;
    m_pShadowCache = m_pOwnShadowCache;
}

template <class T>
T* qCViewRenderLayer::_AddPass(T* a_pPass)
{
    m_vpPasses.AddParam(a_pPass);
    a_pPass->m_pOwner = this;
    return a_pPass;
}

qCAutoMaterialRenderPass* qCViewRenderLayer::_AddAutoPass(qCTStr<char> const& a_rsName)
{
    qCAutoMaterialRenderPass* const pPass = _AddPass(new qCAutoMaterialRenderPass);
    pPass->SetName(a_rsName);
    m_vpAutoPasses.AddParam(pPass);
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
    pPass->m_uSortType = qERenderSortType::BackToFront;
    return pPass;
}

qCAutoMaterialRenderPass* qCViewRenderLayer::AddDefaultAdditivePass()
{
    qCAutoMaterialRenderPass* const pPass = _AddAutoPass("Additive"_qs);
    pPass->Set(qCMaterial::AlphaMode::Additive);
    pPass->ConfigureAdditiveStates();
    return pPass;
}

qCMaterialRenderPass* qCViewRenderLayer::AddManualOpaquePass(qCTStr<char> const& a_rsName)
{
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
        if (rsPass.GetLength() == 0 || rsPass.GetFirst() == '~')
            continue;
        qCTString<char>& rsOut = a_rvOut.Add();
        rsOut = m_sName;
        rsOut._AddChar('.');
        rsOut._AddStr(rsPass);
    }
}
