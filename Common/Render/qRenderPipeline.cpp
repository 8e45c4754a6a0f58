// The pipeline's layer list, render order, lookups and frame; the layers'
// render-target creation and the dependant layer's ranking.
#include "Common/Render/qRenderPipeline.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qViewRenderLayer.h"

// Keeps the layers of one view, works out the order they must render in and draws them frame by
// frame. Adding a layer changes only the list; _ComputeLayersOrdering then lets each enabled layer
// lower the ranks of its inputs and links the layers by rank into an intrusive list. A frame walks
// that list twice, first to update the linked layers and then to draw them, and does not reorder,
// so a new input or enabled state shows only after another ordering. A layer that is removed or
// destroyed is unlinked and reported to the registered hooks.
qIMPLEMENT_CLASS(qIRenderLayer);
qIMPLEMENT_CLASS(qCDependantRenderLayer);

namespace qRenderPipelineLocal
{
// One value with three uses: the starting rank, which is also the highest one, the "not found"
// result of IndexOf, and "no layer chosen yet" while the order is built.
constexpr unsigned int c_uUnranked = 0xFFFFFFFFu;

unsigned int IndexOf(qCTBuffer<qIRenderLayer*> const& a_rapLayers, qIRenderLayer const* a_pLayer)
{
    for (unsigned int u = 0; u < a_rapLayers.GetLength(); ++u)
        if (a_rapLayers[u] == a_pLayer)
            return u;
    return c_uUnranked;
}

qCViewRenderLayer* AsViewLayer(qIRenderLayer* a_pLayer)
{
    return dynamic_cast<qCViewRenderLayer*>(a_pLayer);
}
} // namespace qRenderPipelineLocal

// ------------------------------------------------------------------ layers

qIRenderLayer::qIRenderLayer(qCTStr<char> const& a_rsName) : m_sName(a_rsName) {}

namespace qRenderPipelineLocal
{
// Plain storage: a layer destroyed during static destruction still finds it.
constexpr unsigned int c_uLeavingHookCount = 4;
// Constant-initialised, so a hook can also be added from the constructor of a static object in
// another file.
qIRenderLayer::tLeavingHook g_apfLeavingHooks[c_uLeavingHookCount] = {};
} // namespace qRenderPipelineLocal

bool qIRenderLayer::AddLeavingHook(tLeavingHook a_pfHook)
{
    using namespace qRenderPipelineLocal;
    // The whole table is searched before a slot is taken, because removals leave holes. With slots
    // {A, empty, B}, a single pass adding B would fill the hole and B would then be called twice
    // per layer.
    for (tLeavingHook pf : g_apfLeavingHooks)
        if (pf == a_pfHook)
            return true;
    for (tLeavingHook& rpf : g_apfLeavingHooks)
        if (rpf == nullptr)
        {
            rpf = a_pfHook;
            return true;
        }
    return false;
}

// Clears the slot without moving the others, so a hook may remove itself while _CallLeavingHooks
// walks the table.
void qIRenderLayer::RemoveLeavingHook(tLeavingHook a_pfHook)
{
    for (tLeavingHook& rpf : qRenderPipelineLocal::g_apfLeavingHooks)
        if (rpf == a_pfHook)
            rpf = nullptr;
}

void qIRenderLayer::_CallLeavingHooks(qIRenderLayer& a_roLayer)
{
    for (tLeavingHook pf : qRenderPipelineLocal::g_apfLeavingHooks)
        if (pf != nullptr)
            pf(a_roLayer);
}

qIRenderLayer::~qIRenderLayer()
{
    // The derived part is already gone here, but the base members live until the body ends. A
    // layer that went through RemoveLayer was reported then and is reported again now, so a hook
    // must accept the same address twice.
    _CallLeavingHooks(*this);
    if (IsLinked())
        GetOwner()->Remove(*this);          // never leave a render order pointing at a dead layer
}

void* qIRenderLayer::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

// The virtual destructor makes a_sSize the size of the real derived class, which matches what
// operator new asked for. The alignment must stay the same in both operators.
void qIRenderLayer::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qIRenderLayer::Update(qCRenderPipeline&, qCGfxView const& a_roView)
{
    // A factor of zero, below zero or NaN fails the comparison and leaves the target at the size
    // it was created with.
    if (m_pRenderTarget.Get() && m_fAutoSizeFactor > 0.0f)
        m_pRenderTarget->UpdateSizeIfNeeded(a_roView, m_fAutoSizeFactor, m_bCeilSize);
}

qCUInt2 qIRenderLayer::_ComputeViewSize(qCGfxView const& a_roView) const
{
    qCUInt2 oSize = a_roView.GetSize();
    if (m_fAutoSizeFactor > 0.0f)
    {
        qCUInt2 oScaled;
        // A factor the target refuses (not finite) leaves the view's own size.
        if (qCRenderTarget::ComputeSizeFromView(oSize, m_fAutoSizeFactor, false, oScaled))
            oSize = oScaled;
    }
    return oSize;
}

// Shared first half of the Create functions. Assigning the new target releases the layer's hold on
// the old one even when the request yields null, so after a failure the layer has no target. On
// success the target comes back locked, and each caller adds its surfaces before unlocking it.
qCRenderTarget* qIRenderLayer::_NewRenderTarget(qCUInt2 const& a_roSize)
{
    m_pRenderTarget = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), g_oRenderTargetLibrary.GetDefaultRscRequest());
    qCRenderTarget* const pTarget = m_pRenderTarget.Get();
    if (!pTarget)
        return nullptr;
    pTarget->Lock();
    pTarget->Create(a_roSize);
    return pTarget;
}

void qIRenderLayer::CreateEmptyRt(qCTResourcePtr<qCGfxView> const& a_rpView)
{
    // Without a view the function returns before _NewRenderTarget, so the layer keeps the target
    // it had.
    if (!a_rpView.Get())
        return;
    if (qCRenderTarget* const pTarget = _NewRenderTarget(_ComputeViewSize(*a_rpView)))
        pTarget->Unlock();
}

void qIRenderLayer::CreateColorOnlyRt(qCUInt2 const& a_roSize, qSTexturePixelFormat::Type a_eFormat, unsigned int a_uCount)
{
    qCRenderTarget* const pTarget = _NewRenderTarget(a_roSize);
    if (!pTarget)
        return;
    // Surfaces beyond c_uMaxColors are dropped without a message, and a count of 0 gives a target
    // with no colour surface.
    for (unsigned int u = 0; u < a_uCount && u < qCRenderTarget::c_uMaxColors; ++u)
        pTarget->CreateColor(a_eFormat, u);
    pTarget->Unlock();
}

void qIRenderLayer::CreateColorAndDepthRt(qCUInt2 const& a_roSize, qSTexturePixelFormat::Type a_eFormat,
                                          unsigned int a_uCount)
{
    qCRenderTarget* const pTarget = _NewRenderTarget(a_roSize);
    if (!pTarget)
        return;
    for (unsigned int u = 0; u < a_uCount && u < qCRenderTarget::c_uMaxColors; ++u)
        pTarget->CreateColor(a_eFormat, u);
    pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
    pTarget->Unlock();
}

void qIRenderLayer::CreateColorOnlyRt(qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat,
                                      unsigned int a_uCount)
{
    if (a_rpView.Get())
        CreateColorOnlyRt(_ComputeViewSize(*a_rpView), a_eFormat, a_uCount);
}

void qIRenderLayer::CreateColorAndDepthRt(qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat,
                                          unsigned int a_uCount)
{
    if (a_rpView.Get())
        CreateColorAndDepthRt(_ComputeViewSize(*a_rpView), a_eFormat, a_uCount);
}

void qIRenderLayer::CreateColorsAndDepthRt(qCTResourcePtr<qCGfxView> const& a_rpView,
                                           qSTexturePixelFormat::Type const* a_peFormats, unsigned int a_uCount)
{
    if (!a_rpView.Get())
        return;
    qCRenderTarget* const pTarget = _NewRenderTarget(_ComputeViewSize(*a_rpView));
    if (!pTarget)
        return;
    // A null format array skips the colours altogether, and the target then gets its depth surface
    // only.
    for (unsigned int u = 0; a_peFormats && u < a_uCount && u < qCRenderTarget::c_uMaxColors; ++u)
        pTarget->CreateColor(a_peFormats[u], u);
    pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
    pTarget->Unlock();
}

void qIRenderLayer::CreateLinkedColorAndDepth(qCTResourcePtr<qCGfxView> const& a_rpView,
                                              qCTResourcePtr<qCTexture> const& a_rpColor,
                                              qCTResourcePtr<qCTexture> const& a_rpDepth)
{
    // The size comes from the colour texture when both are given; the view is read only when both
    // are missing, so it may be null otherwise.
    qCTexture const* const pSizer = a_rpColor.Get() ? a_rpColor.Get() : a_rpDepth.Get();
    qCUInt2 oSize;
    if (pSizer)
        oSize = qCUInt2(pSizer->GetWidth(), pSizer->GetHeight());
    else if (a_rpView.Get())
        oSize = _ComputeViewSize(*a_rpView);   // nothing to link: the view decides
    qCRenderTarget* const pTarget = _NewRenderTarget(oSize);
    if (!pTarget)
        return;
    if (a_rpColor.Get())
        pTarget->LinkColor(a_rpColor, 0);
    if (a_rpDepth.Get())
        pTarget->LinkDepth(a_rpDepth);
    pTarget->Unlock();
}

void qIRenderLayer::CreateLinkedColorsAndDepthFromRL(qCTResourcePtr<qCGfxView> const& a_rpView,
                                                     qIRenderLayer const& a_roOther)
{
    qCRenderTarget const* const pOther = a_roOther.m_pRenderTarget.Get();
    qCUInt2 oSize;
    if (pOther)
        oSize = pOther->GetSize();
    else if (a_rpView.Get())
        oSize = _ComputeViewSize(*a_rpView);   // the other layer has no target yet: nothing to share
    // Held while this layer's previous target (possibly the other's) is released.
    qCTResourcePtr<qCRenderTarget> const pKeep = a_roOther.m_pRenderTarget;
    qCRenderTarget* const pTarget = _NewRenderTarget(oSize);
    if (!pTarget)
        return;
    if (pOther)
    {
        // Each texture keeps its slot number, so gaps survive: if the other target has colours in
        // slots 0 and 2, this one gets 0 and 2 as well.
        for (unsigned int u = 0; u < qCRenderTarget::c_uMaxColors; ++u)
            if (pOther->GetColor(u).Get())
                pTarget->LinkColor(pOther->GetColor(u), u);
        if (pOther->GetDepth().Get())
            pTarget->LinkDepth(pOther->GetDepth());
    }
    pTarget->Unlock();
}

// Pushes the inputs below this layer's own rank, then lets each input do the same for its inputs.
// It must run with this layer's rank already lowered by whoever needs it, since the ranks below
// derive from that value.
void qCDependantRenderLayer::ComputeOrdering(qCTBuffer<qIRenderLayer*> const& a_rapLayers,
                                             qCTBuffer<unsigned int>& a_rauRanks) const
{
    using namespace qRenderPipelineLocal;
    if (m_bRanking)
    {
        // An input cycle: the callers promise none, and ranking it again would never end.
        qCAssertTrigger oWarning("the render layer inputs form a cycle", m_sName.Str().m_sz, __LINE__,
                                 qAssertion::eWarning);
        return;
    }
    unsigned int const uSelf = IndexOf(a_rapLayers, this);
    if (uSelf == c_uUnranked)
        return;
    unsigned int const uRank = a_rauRanks[uSelf];
    unsigned int const uCount = m_vpInputs.GetLength();
    for (unsigned int i = 0; i < uCount; ++i)
    {
        unsigned int const uInput = IndexOf(a_rapLayers, m_vpInputs[i]);
        if (uInput == c_uUnranked)
            continue;                       // not a layer of this pipeline: it has no rank to lower
        // With R = 0xFFFFFFFF and two inputs, input 0 gets 0xFFFFFFFC and input 1 gets 0xFFFFFFFD,
        // so inputs render in their listed order unless another dependency moves them. The rank is
        // only ever lowered, which keeps the demands of other layers sharing this input.
        unsigned int const uCandidate = uRank - uCount - 1u + i;
        if (uCandidate < a_rauRanks[uInput])
            a_rauRanks[uInput] = uCandidate;
    }
    m_bRanking = true;
    // Runs after all direct inputs are ranked, and even for inputs whose rank did not change. If
    // the inputs are B and C, and B itself needs C, they first get R - 3 and R - 2; B then lowers
    // C to R - 5, ahead of itself.
    for (unsigned int i = 0; i < uCount; ++i)
        if (IndexOf(a_rapLayers, m_vpInputs[i]) != c_uUnranked)
            m_vpInputs[i]->ComputeOrdering(a_rapLayers, a_rauRanks);
    m_bRanking = false;
}

void qCDependantRenderLayer::ModifyInputDependency(unsigned int a_uIndex, qIRenderLayer& a_roLayer)
{
    if (a_uIndex < m_vpInputs.GetLength())
        m_vpInputs[a_uIndex] = &a_roLayer;
}

qIRenderLayer* qCDependantRenderLayer::GetInputDependency(unsigned int a_uIndex) const
{
    return a_uIndex < m_vpInputs.GetLength() ? m_vpInputs[a_uIndex] : nullptr;
}

// ---------------------------------------------------------------- pipeline

void* qCRenderPipeline::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCRenderPipeline::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

qCRenderPipeline::~qCRenderPipeline()
{
    // Emptied before any layer is deleted, so the layer destructors find themselves unlinked and
    // do not reach back into this list.
    while (!m_lRenderOrder.IsEmpty())
        m_lRenderOrder.RemoveFirst();
    for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
    {
        bool bSeen = false;                 // a layer added twice is destroyed once
        // Compares pointer values only, as the earlier entries have already been deleted. The
        // blocs are borrowed and are not destroyed here.
        for (unsigned int v = 0; v < u && !bSeen; ++v)
            bSeen = m_vpLayers[v] == m_vpLayers[u];
        if (!bSeen)
            delete m_vpLayers[u];
    }
    m_vpLayers.Clear();
}

void qCRenderPipeline::SetDefaultSceneGraph(qCSceneGraph* a_pGraph)
{
    // Only the first layer of that name counts; if it is not a view layer, the graph is not set
    // anywhere.
    if (qCViewRenderLayer* const pScene = qRenderPipelineLocal::AsViewLayer(FindLayerByName("scene"_qs)))
        pScene->SetSceneGraph(a_pGraph);
}

void qCRenderPipeline::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        m_vpBlocs[u]->ApplySettings(a_roSettings);
}

// The pipeline pointer is set before AddedToPipeline, so an override can already use GetPipeline.
void qCRenderPipeline::AddLayer(qIRenderLayer& a_roLayer)
{
    m_vpLayers.AddParam(&a_roLayer);
    a_roLayer._SetPipeline(this);
    a_roLayer.AddedToPipeline();
}

void qCRenderPipeline::RemoveLayer(qIRenderLayer& a_roLayer)
{
    // Called while the layer is still listed and still knows its pipeline, so an override can undo
    // what it did in AddedToPipeline. The hooks follow, and only then is the link to the pipeline
    // cut.
    a_roLayer.RemovingFromToPipeline();
    qIRenderLayer::_CallLeavingHooks(a_roLayer);
    a_roLayer._SetPipeline(nullptr);
    m_vpLayers.FindAndRemove(&a_roLayer);
    // The caller owns it again and may destroy it before the next ordering.
    if (a_roLayer.GetOwner() == &m_lRenderOrder)
        m_lRenderOrder.Remove(a_roLayer);
}

// Rebuilds the render order from scratch in two stages: the enabled layers lower the ranks of what
// they need, then the layers are picked from the highest rank down and each is put at the front.
// The lowest rank thus renders first. For A needing B and C, the picks are A, C, B and the order
// is B, C, A.
void qCRenderPipeline::_ComputeLayersOrdering()
{
    using namespace qRenderPipelineLocal;
    unsigned int const uCount = m_vpLayers.GetLength();
    qCTVector<unsigned int> vuRanks;
    vuRanks.SetLength(uCount, true);
    qCTVector<bool> vbChosen;
    vbChosen.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
    {
        vuRanks[u] = c_uUnranked;
        vbChosen[u] = false;
    }
    // The layers write their ranks through auRanks straight into vuRanks. Both buffers point into
    // the vectors, so no layer may be added or removed while the ranking runs.
    qCTBuffer<qIRenderLayer*> const apLayers(m_vpLayers.GetData(), uCount);
    qCTBuffer<unsigned int> auRanks(vuRanks.GetData(), uCount);
    for (unsigned int u = 0; u < uCount; ++u)
        if (m_vpLayers[u]->IsEnabled())
            m_vpLayers[u]->ComputeOrdering(apLayers, auRanks);

    while (!m_lRenderOrder.IsEmpty())
        m_lRenderOrder.RemoveFirst();
    for (unsigned int uRound = 0; uRound < uCount; ++uRound)
    {
        unsigned int uBest = c_uUnranked;
        // The strict comparison picks the earlier entry among equal ranks, and as each pick goes
        // to the front, the layer added later renders first. One unchosen entry remains in every
        // round, so uBest is a valid index after the loop.
        for (unsigned int u = 0; u < uCount; ++u)
            if (!vbChosen[u] && (uBest == c_uUnranked || vuRanks[u] > vuRanks[uBest]))
                uBest = u;
        vbChosen[uBest] = true;
        qIRenderLayer& roLayer = *m_vpLayers[uBest];
        // A disabled layer is left out only while its rank is untouched. A lowered rank means an
        // enabled layer depends on it, directly or through others, so it is linked and drawn all
        // the same.
        if (vuRanks[uBest] == c_uUnranked && !roLayer.IsEnabled())
            continue;
        // A layer listed twice, or ordered by another pipeline, is linked once only.
        if (roLayer.IsLinked())
            continue;
        m_lRenderOrder.AddFirst(roLayer);
    }
}

qIRenderLayer* qCRenderPipeline::FindLayerByName(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
        if (m_vpLayers[u]->GetName().Str() == a_rsName)
            return m_vpLayers[u];
    return nullptr;
}

qIRenderLayer* qCRenderPipeline::FindLayerByType(qIMetaClass const& a_roClass) const
{
    for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
        if (m_vpLayers[u]->GetMetaClass() == &a_roClass)
            return m_vpLayers[u];
    return nullptr;
}

// Appends to the caller's vector without clearing it, and leaves out layers with an empty name.
void qCRenderPipeline::ListLayerNames(qCTVector<qCTString<char>>& a_rvOut, bool a_bViewLayersOnly) const
{
    for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
    {
        qIRenderLayer* const pLayer = m_vpLayers[u];
        if (pLayer->GetName().GetLength() == 0)
            continue;
        if (a_bViewLayersOnly && !qRenderPipelineLocal::AsViewLayer(pLayer))
            continue;
        a_rvOut.AddParam(pLayer->GetName());
    }
}

qCRenderPass* qCRenderPipeline::FindRenderPassByName(qCTStr<char> const& a_rsName) const
{
    using namespace qRenderPipelineLocal;
    unsigned int const uLength = a_rsName.GetLength();
    unsigned int uDot = 0;
    // Splits at the first dot, so any further dots belong to the pass name. For "scene.glow" uDot
    // is 5, giving a layer name of 5 characters and a pass name of 10 - 5 - 1 = 4.
    while (uDot < uLength && a_rsName[uDot] != '.')
        ++uDot;
    if (uDot == uLength)
    {
        // Without a dot, the view layers are asked in the order they were added and the first
        // match wins. Aliases are not tried, so an alias without a dot is never found.
        for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
            if (qCViewRenderLayer* const pView = AsViewLayer(m_vpLayers[u]))
                if (qCRenderPass* const pPass = pView->FindPassByName(a_rsName))
                    return pPass;
        return nullptr;
    }
    if (uDot + 1 == uLength)
        return nullptr;
    // Both parts are compared in place, whatever their length.
    qCTStr<char> const sLayer(a_rsName.m_sz, uDot);
    qCTStr<char> const sPass(a_rsName.m_sz + uDot + 1, uLength - uDot - 1);
    if (qIRenderLayer* const pLayer = FindLayerByName(sLayer))
    {
        qCViewRenderLayer* const pView = AsViewLayer(pLayer);
        // Ends the search even when the layer has no such pass: an alias cannot stand in for a
        // pass of an existing layer.
        return pView ? pView->FindPassByName(sPass) : nullptr;
    }
    for (unsigned int u = 0; u < m_vAltNames.GetLength(); ++u)
        if (m_vAltNames[u].m_sName.Str() == a_rsName)
            return m_vAltNames[u].m_pPass;
    return nullptr;
}

void qCRenderPipeline::ListRenderPassNames(qCTVector<qCTString<char>>& a_rvOut) const
{
    for (unsigned int u = 0; u < m_vpLayers.GetLength(); ++u)
        if (qCViewRenderLayer* const pView = qRenderPipelineLocal::AsViewLayer(m_vpLayers[u]))
            pView->ListPassNames(a_rvOut);
}

// The pass is borrowed and must outlive the alias. Nothing checks for duplicates; the lookup
// returns the first alias added under a name.
void qCRenderPipeline::AddAlternatePassName(qCTStr<char> const& a_rsName, qCRenderPass& a_roPass)
{
    qSAltName& rAlt = m_vAltNames.Add();
    rAlt.m_sName = a_rsName;
    rAlt.m_pPass = &a_roPass;
}

// Updating comes before drawing so that settings and target sizes are current for every layer
// drawn. The module is fetched once, so begin and end go to the same object, and without a module
// the frame still runs.
void qCRenderPipeline::Render(qCGfxView const& a_roView)
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (pModule)
        pModule->BeginRenderingOnView(a_roView);
    _Update(a_roView);
    _Render(a_roView);
    if (pModule)
        pModule->EndRenderingOnView(a_roView);
}

void qCRenderPipeline::_Update(qCGfxView const& a_roView)
{
    // The settings reach the blocs before any layer updates, so the layers work with this frame's
    // values.
    if (m_oSettingsStack.IsDirty())
    {
        m_oSettingsStack.ApplyToPipeline(*this);
        m_oSettingsStack.SetDirty(false);   // after the rebuild, which marks it dirty when it makes objects
    }
    // The next layer is read after Update returns, so a layer must not leave the render order
    // during its own Update. The walk in _Render has the same rule.
    for (qIRenderLayer* p = m_lRenderOrder.GetFirst(); !m_lRenderOrder.IsEnd(p); p = p->GetNext())
        p->Update(*this, a_roView);
    m_oShadowLayerCache.PostUpdate();
}

void qCRenderPipeline::_Render(qCGfxView const& a_roView)
{
    // Counted before drawing, so the first frame's layers see 1; the counter wraps to 0 after
    // 0xFFFFFFFF.
    ++m_uFrameCounter;
    m_oShadowLayerCache.PreRender();
    for (qIRenderLayer* p = m_lRenderOrder.GetFirst(); !m_lRenderOrder.IsEnd(p); p = p->GetNext())
    {
        p->Render(*this, a_roView);
        // Runs right after the layer's own Render, before the next layer draws, not once the whole
        // frame is done.
        p->PostRender(*this, a_roView);
    }
    m_oShadowLayerCache.PostRender();
}
