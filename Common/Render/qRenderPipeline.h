// The render pipeline of one view: its layers (owned), their render order
// computed on demand from the layers' input dependencies, the settings stack,
// the shadow-layer cache, pass-name aliases and the frame counter. A frame
// walks the intrusive render order only: it allocates nothing here.
// Main thread only.
#pragma once

#include <cstddef>
#include <new>

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShadowLayerCache.h"

class qCGfxView;
class qCRenderPass;
class qCRenderPipeline;
class qCSceneGraph;
class qIRenderLayer;

// A group of layers created together that answers the current settings.
class qIRenderPipelineBloc
{
public:
    virtual ~qIRenderPipelineBloc() = default;
    virtual qIRenderLayer* GrabLastLayer() const { return nullptr; }   // the layer others take as input
    virtual void ApplySettings(qIRenderPipelineSettings const& a_roSettings) = 0;
};

class qIRenderLayer : public qCTNodeListNode<qIRenderLayer, 0>
{
    qDECLARE_VIRTUAL_CLASS(qIRenderLayer, qCNullClass, 75659467)

public:
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

    explicit qIRenderLayer(qCTStr<char> const& a_rsName);
    qIRenderLayer(qIRenderLayer const&) = delete;
    qIRenderLayer& operator=(qIRenderLayer const&) = delete;
    virtual ~qIRenderLayer();

    // Lowers the ranks of the layers this one needs (the ranks are indexed like the layers).
    virtual void ComputeOrdering(qCTBuffer<qIRenderLayer*> const&, qCTBuffer<unsigned int>&) const {}
    virtual void _SetPipeline(qCRenderPipeline* a_pPipeline) { m_pPipeline = a_pPipeline; }
    virtual void AddedToPipeline() {}
    virtual void RemovingFromToPipeline() {}
    // Keeps an automatic render target at the view size times the factor.
    virtual void Update(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView);
    virtual void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) = 0;
    virtual void PostRender(qCRenderPipeline&, qCGfxView const&) {}

    // Called with every layer a pipeline removes and every layer destroyed, so
    // that those who borrow layers from above (found by type and kept) can let
    // go. The layer may be half destroyed: a hook compares its address only.
    typedef void (*tLeavingHook)(qIRenderLayer& a_roLayer);
    static bool AddLeavingHook(tLeavingHook a_pfHook);      // false when full; once per hook
    static void RemoveLeavingHook(tLeavingHook a_pfHook);
    static void _CallLeavingHooks(qIRenderLayer& a_roLayer);

    void SetName(qCTStr<char> const& a_rsName) { m_sName = a_rsName; }
    qCTString<char> const& GetName() const { return m_sName; }
    void SetEnabled(bool a_bEnabled) { m_bEnabled = a_bEnabled; }   // takes effect at the next ordering
    bool IsEnabled() const { return m_bEnabled; }
    void UpdateAutoRenderTargetSizeFactor(float a_fFactor) { m_fAutoSizeFactor = a_fFactor; }
    qCRenderPipeline* GetPipeline() const { return m_pPipeline; }
    qCTResourcePtr<qCRenderTarget> const& GetRenderTarget() const { return m_pRenderTarget; }

    // Each makes a new dynamic target the layer's own (the previous one
    // released) and creates it under one lock. "View size": the view's size
    // times the automatic factor when that is above 0, as the target's
    // automatic sizing computes it; else the view's size.
    void CreateEmptyRt(qCTResourcePtr<qCGfxView> const& a_rpView);
    void CreateColorOnlyRt(qCUInt2 const& a_roSize, qSTexturePixelFormat::Type a_eFormat, unsigned int a_uCount);
    void CreateColorAndDepthRt(qCUInt2 const& a_roSize, qSTexturePixelFormat::Type a_eFormat, unsigned int a_uCount);
    void CreateColorOnlyRt(qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat,
                           unsigned int a_uCount);
    void CreateColorAndDepthRt(qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat,
                               unsigned int a_uCount);
    void CreateColorsAndDepthRt(qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type const* a_peFormats,
                                unsigned int a_uCount);
    // The colour texture's size (else the depth texture's); each given texture shared, not copied.
    void CreateLinkedColorAndDepth(qCTResourcePtr<qCGfxView> const& a_rpView, qCTResourcePtr<qCTexture> const& a_rpColor,
                                   qCTResourcePtr<qCTexture> const& a_rpDepth);
    // Draws into the other layer's textures, at its target's size.
    void CreateLinkedColorsAndDepthFromRL(qCTResourcePtr<qCGfxView> const& a_rpView, qIRenderLayer const& a_roOther);

    // Layers come from the engine's allocator, so the pipeline frees them.
    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    qCTResourcePtr<qCRenderTarget> m_pRenderTarget;
    float m_fAutoSizeFactor = 0.0f;         // above 0: the target follows the view size times it
    bool m_bCeilSize = false;               // the automatic size covers the view by excess
    bool m_bEnabled = false;
    qCRenderPipeline* m_pPipeline = nullptr;
    unsigned int m_uUserFlags = 0;
    qCTString<char> m_sName;

protected:
    qCUInt2 _ComputeViewSize(qCGfxView const& a_roView) const;
    qCRenderTarget* _NewRenderTarget(qCUInt2 const& a_roSize);   // locked; the caller unlocks
};

// A layer that gathers its inputs, each rendered before it.
class qCDependantRenderLayer : public qIRenderLayer
{
    qDECLARE_CLASS(qCDependantRenderLayer, qIRenderLayer, 84407603)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCDependantRenderLayer(qCTStr<char> const& a_rsName = "Render layer"_qs) : qIRenderLayer(a_rsName) {}

    // Input i's rank falls to at most R - k - 1 + i (R this layer's rank, k
    // the input count), then each input ranks its own. An input already on
    // the current path (a cycle) or outside the layers is skipped.
    void ComputeOrdering(qCTBuffer<qIRenderLayer*> const& a_rapLayers, qCTBuffer<unsigned int>& a_rauRanks) const override;
    void Render(qCRenderPipeline&, qCGfxView const&) override {}

    void AddInputDependency(qIRenderLayer& a_roLayer) { m_vpInputs.AddParam(&a_roLayer); }
    void ModifyInputDependency(unsigned int a_uIndex, qIRenderLayer& a_roLayer);   // an index below the count
    qIRenderLayer* GetInputDependency(unsigned int a_uIndex) const;                // null past the count
    unsigned int GetInputDependencyCount() const { return m_vpInputs.GetLength(); }

    qCTVector<qIRenderLayer*> m_vpInputs;

private:
    mutable bool m_bRanking = false;        // on the current ranking path
};

class qCRenderPipeline
{
public:
    // A pass alias; consulted only for dotted names that no layer claims.
    struct qSAltName
    {
        qCTString<char> m_sName;
        qCRenderPass* m_pPass = nullptr;
    };

    qCRenderPipeline() = default;
    qCRenderPipeline(qCRenderPipeline const&) = delete;
    qCRenderPipeline& operator=(qCRenderPipeline const&) = delete;
    virtual ~qCRenderPipeline();            // destroys the layers in insertion order
    virtual void SetDefaultSceneGraph(qCSceneGraph* a_pGraph);
    virtual void ApplySettings(qIRenderPipelineSettings const& a_roSettings);   // to every bloc

    // The pipeline owns the layer; it is not drawn before the next ordering.
    void AddLayer(qIRenderLayer& a_roLayer);
    // Ownership returns to the caller; the layer also leaves the render order.
    void RemoveLayer(qIRenderLayer& a_roLayer);
    void _ComputeLayersOrdering();
    qIRenderLayer* FindLayerByName(qCTStr<char> const& a_rsName) const;
    qIRenderLayer* FindLayerByType(qIMetaClass const& a_roClass) const;   // its own class only
    void ListLayerNames(qCTVector<qCTString<char>>& a_rvOut, bool a_bViewLayersOnly) const;
    // "Pass" in every view layer; "Layer.Pass" in the layer of that name, or an alias.
    qCRenderPass* FindRenderPassByName(qCTStr<char> const& a_rsName) const;
    void ListRenderPassNames(qCTVector<qCTString<char>>& a_rvOut) const;
    void AddAlternatePassName(qCTStr<char> const& a_rsName, qCRenderPass& a_roPass);
    // Re-targets the layer named "scene" off screen and appends the stock glow
    // after it, combined into the view's target; without such a layer nothing changes.
    void CreateBloomPostFxGraph(qCGfxView& a_roView);
    void RegisterRenderPipelineBloc(qIRenderPipelineBloc& a_roBloc) { m_vpBlocs.AddParam(&a_roBloc); }
    void UnregisterRenderPipelineBloc(qIRenderPipelineBloc& a_roBloc) { m_vpBlocs.FindAndRemove(&a_roBloc); }

    // One frame of the view between the render module's begin and end.
    void Render(qCGfxView const& a_roView);
    void _Update(qCGfxView const& a_roView);
    void _Render(qCGfxView const& a_roView);

    qCRenderPipelineSettingsStack& GrabSettingsStack() { return m_oSettingsStack; }
    qCShadowLayerCache& GrabShadowLayerCache() { return m_oShadowLayerCache; }
    qCTNodeList<qIRenderLayer, 0> const& GetRenderOrder() const { return m_lRenderOrder; }
    unsigned int GetFrameCounter() const { return m_uFrameCounter; }
    unsigned int GetLayerCount() const { return m_vpLayers.GetLength(); }
    qIRenderLayer* GetLayer(unsigned int a_uIndex) const { return m_vpLayers[a_uIndex]; }

    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);

    qCTVector<qSAltName> m_vAltNames;
    qCTVector<qIRenderLayer*> m_vpLayers;
    qCTNodeList<qIRenderLayer, 0> m_lRenderOrder;
    qCShadowLayerCache m_oShadowLayerCache;
    qCTVector<qIRenderPipelineBloc*> m_vpBlocs;
    qCRenderPipelineSettingsStack m_oSettingsStack;
    unsigned int m_uFrameCounter = 0;
};
