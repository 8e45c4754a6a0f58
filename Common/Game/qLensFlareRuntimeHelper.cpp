// The flare binding: layer membership, the counted default layers with their
// caches, and the query primitive's registration.
#include "Common/Game/qLensFlareRuntimeHelper.h"

#include <cmath>

#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Render/qRenderModule.h"

// Puts one flare's runtime pool into a lens layer and, when occlusion is tested, its query
// primitive into the query layer. The setters and Register lead to the add and remove steps at the
// end, which compare what is wanted with whether the pool is in a layer. Without an explicit layer
// they take a default from the main pipeline, through caches and counters shared by all helpers.
// Removal reads the explicit layer and the occlusion flag to know what to undo, so a setter must
// leave the layer before it changes either.
qIMPLEMENT_CLASS(qCLensFlareRuntimeHelper);

namespace qLensFlareRuntimeHelperLocal
{
// Unguarded: the binding runs on the main thread only.
qCLensRenderLayer* g_pDefaultLensRenderLayer = nullptr;
unsigned int g_uRequestCountLens = 0;
// Tells a search that found nothing from one not made yet; the pointer is null in both cases.
bool g_bLensSearched = false;
qCQueryRenderLayer* g_pDefaultQueryRenderLayer = nullptr;
unsigned int g_uRequestCountQuery = 0;
bool g_bQuerySearched = false;

// A cached layer that leaves its pipeline or dies is searched for again.
void ForgetLeavingLayer(qIRenderLayer& a_roLayer)
{
    if (g_pDefaultLensRenderLayer && static_cast<qIRenderLayer*>(g_pDefaultLensRenderLayer) == &a_roLayer)
    {
        g_pDefaultLensRenderLayer = nullptr;
        // The request count stays as it is, so this flag alone makes the next request search
        // again.
        g_bLensSearched = false;
    }
    if (g_pDefaultQueryRenderLayer && static_cast<qIRenderLayer*>(g_pDefaultQueryRenderLayer) == &a_roLayer)
    {
        g_pDefaultQueryRenderLayer = nullptr;
        g_bQuerySearched = false;
    }
}

template <class L>
L* FindInMainPipeline()
{
    // Hooked before the lookup, so the layer about to be cached is already watched and its pointer
    // is dropped when it leaves.
    qIRenderLayer::AddLeavingHook(&ForgetLeavingLayer);
    qCRenderPipeline* const pPipeline = qCRenderSettingsGo::FindMainPipeline();
    qIMetaClass const* const pClass = qCTRegisterClass<L>::MetaClass();
    // Either failure gives null, which the callers cache as a finished search.
    if (!pPipeline || !pClass)
        return nullptr;
    return static_cast<L*>(pPipeline->FindLayerByType(*pClass));
}

// Every request counts, found or not; only one at 0 (or after the cached
// layer left) searches.
qCLensRenderLayer* RequestDefaultLensLayer()
{
    // The increment stands left of the || so that it runs on each request. From 0 the first call
    // searches and leaves 1; the second finds 1 and the flag set, and returns the cache.
    if (g_uRequestCountLens++ == 0 || !g_bLensSearched)
    {
        g_pDefaultLensRenderLayer = FindInMainPipeline<qCLensRenderLayer>();
        g_bLensSearched = true;
    }
    return g_pDefaultLensRenderLayer;
}

// Never counted down: searched once per run unless its layer leaves.
qCQueryRenderLayer* RequestDefaultQueryLayer()
{
    // Removal asks for the layer through here as well, so one entry and one exit with occlusion on
    // count as two requests.
    if (g_uRequestCountQuery++ == 0 || !g_bQuerySearched)
    {
        g_pDefaultQueryRenderLayer = FindInMainPipeline<qCQueryRenderLayer>();
        g_bQuerySearched = true;
    }
    return g_pDefaultQueryRenderLayer;
}
} // namespace qLensFlareRuntimeHelperLocal

qCLensFlareRuntimeHelper::qCLensFlareRuntimeHelper() = default;

qCLensFlareRuntimeHelper::~qCLensFlareRuntimeHelper() = default;

unsigned int qCLensFlareRuntimeHelper::GetRequestCountLens() { return qLensFlareRuntimeHelperLocal::g_uRequestCountLens; }
unsigned int qCLensFlareRuntimeHelper::GetRequestCountQuery() { return qLensFlareRuntimeHelperLocal::g_uRequestCountQuery; }
qCLensRenderLayer* qCLensFlareRuntimeHelper::GetCachedLensLayer() { return qLensFlareRuntimeHelperLocal::g_pDefaultLensRenderLayer; }
qCQueryRenderLayer* qCLensFlareRuntimeHelper::GetCachedQueryLayer() { return qLensFlareRuntimeHelperLocal::g_pDefaultQueryRenderLayer; }
bool qCLensFlareRuntimeHelper::IsLensLayerSearched() { return qLensFlareRuntimeHelperLocal::g_bLensSearched; }
bool qCLensFlareRuntimeHelper::IsQueryLayerSearched() { return qLensFlareRuntimeHelperLocal::g_bQuerySearched; }

void qCLensFlareRuntimeHelper::_ResetDefaultLayers()
{
    using namespace qLensFlareRuntimeHelperLocal;
    g_pDefaultLensRenderLayer = nullptr;
    g_uRequestCountLens = 0;
    g_bLensSearched = false;
    g_pDefaultQueryRenderLayer = nullptr;
    g_uRequestCountQuery = 0;
    g_bQuerySearched = false;
}

void qCLensFlareRuntimeHelper::SetSettings(qCLensFlareSettingsGroup const* a_pSettings)
{
    if (a_pSettings == m_pSettings)
        return;
    m_pSettings = a_pSettings;
    _UpdateVisibility();
}

void qCLensFlareRuntimeHelper::SetVisible(bool a_bVisible)
{
    if (a_bVisible == m_bVisible)
        return;
    m_bVisible = a_bVisible;
    _UpdateVisibility();
}

void qCLensFlareRuntimeHelper::SetLensLayer(qCLensRenderLayer* a_pLayer)
{
    if (a_pLayer == m_pExplicitLayer)
        return;
    // Leave while the old pointer is still stored. Moving from the default layer to an explicit
    // one must lower the shared count, which removal does only while m_pExplicitLayer is null.
    if (IsInLayer())
        _RemoveFromLensRenderLayer();
    m_pExplicitLayer = a_pLayer;
    if (m_bVisible && m_pSettings)
        _AddToLensRenderLayer();
}

void qCLensFlareRuntimeHelper::SetOccluded(bool a_bOccluded)
{
    if (a_bOccluded == m_bOcclusionTest)
        return;
    // Outside a layer there is nothing to undo; the next entry reads the stored flag.
    if (!IsInLayer())
    {
        m_bOcclusionTest = a_bOccluded;
        return;
    }
    // Must run with the old flag: were it already false, removal would return early and leave the
    // query primitive registered.
    _RemoveFromLensRenderLayer();
    m_bOcclusionTest = a_bOccluded;
    _AddToLensRenderLayer();
}

void qCLensFlareRuntimeHelper::SetOcclusionRadius(float a_fRadius)
{
    // Written so that a NaN on either side counts as a change.
    if (a_fRadius == m_fOcclusionRadius)
        return;
    m_fOcclusionRadius = a_fRadius;
    // Written through to the primitive, so a registered one gets the new radius without leaving
    // its layer.
    m_oQueryPrim.m_fRadius = a_fRadius;
}

void qCLensFlareRuntimeHelper::SetAutoComputeEmissionParam()
{
    m_bOwnSource = true;
    // The call holds this object's address, which is why Unregister resets it.
    m_oPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>(this, &qCLensFlareRuntimeHelper::_ComputeEmissionParam);
}

void qCLensFlareRuntimeHelper::_ComputeEmissionParam(qSLensFlareEmissionParam& a_roParam) const { a_roParam = m_oOwnEmission; }

void qCLensFlareRuntimeHelper::Unregister()
{
    // A call installed by someone else is left in place; just the one bound to this helper is
    // dropped.
    if (m_bOwnSource)
        m_oPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>();
    if (IsInLayer())
        _RemoveFromLensRenderLayer();
    RemoveQueriesFromRenderModule();
    m_oPool.Clear();
}

void qCLensFlareRuntimeHelper::RemoveQueriesFromRenderModule()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Without a render module there is nothing to cancel a query with.
    if (!pModule)
        return;
    for (qCQueryRenderLayerPrim::qSSlot& roSlot : m_oQueryPrim.m_aoSlots)
        if (roSlot.m_oQuery.m_uState == 1 || roSlot.m_oQuery.m_uState == 2)   // begun or waiting
            pModule->CancelQuery(roSlot.m_oQuery);
}

void qCLensFlareRuntimeHelper::_UpdateVisibility()
{
    // Acts only when wish and state differ, so repeating Register on a flare already in a layer
    // changes nothing. One that found no layer tries again, and counts another request for a
    // default layer.
    bool const bShould = m_bVisible && m_pSettings;
    if (bShould && !IsInLayer())
        _AddToLensRenderLayer();
    else if (!bShould && IsInLayer())
        _RemoveFromLensRenderLayer();
}

void qCLensFlareRuntimeHelper::_AddToLensRenderLayer()
{
    using namespace qLensFlareRuntimeHelperLocal;
    // The pool is matched to the settings first, so that the layer receives the current set of
    // elements.
    if (m_pSettings)
        m_pSettings->SynchronizeRuntimePool(m_oPool);
    qCLensRenderLayer* const pLayer = m_pExplicitLayer ? m_pExplicitLayer : RequestDefaultLensLayer();
    if (pLayer)
        m_oPool.AddToLayer(*pLayer, m_bOcclusionTest);
    // Tests the pool rather than pLayer, so a missing layer ends here and no query primitive is
    // registered for a flare that is not drawn.
    if (!IsInLayer() || !m_bOcclusionTest)
        return;
    m_oPool.m_pQueryPrim = &m_oQueryPrim;
    if (qCQueryRenderLayer* const pQuery = RequestDefaultQueryLayer())
    {
        // SetOcclusionRadius skips an unchanged value, so a radius still at its starting 0.1 is
        // copied to the primitive here.
        m_oQueryPrim.m_fRadius = m_fOcclusionRadius;
        pQuery->RegisterPrimitive(m_oQueryPrim);
    }
}

void qCLensFlareRuntimeHelper::_RemoveFromLensRenderLayer()
{
    using namespace qLensFlareRuntimeHelperLocal;
    if (m_pExplicitLayer)
        m_oPool.RemoveFromLayer();
    else if (IsInLayer())
    {
        m_oPool.RemoveFromLayer();
        // An explicit layer was never counted, so only this branch counts down. The guard keeps
        // the unsigned counter from wrapping if _ResetDefaultLayers zeroed it while a flare was
        // still in the layer.
        if (g_uRequestCountLens > 0)
            --g_uRequestCountLens;
    }
    if (!m_bOcclusionTest)
        return;
    if (qCQueryRenderLayer* const pQuery = RequestDefaultQueryLayer())
    {
        m_oPool.m_pQueryPrim = nullptr;
        pQuery->UnregisterPrimitive(m_oQueryPrim);
    }
}
