// The binding of one lens flare to the frame pipeline: its runtime pool in a
// lens layer (an explicit one or the pipeline's default) and, with the
// occlusion test, its query primitive in the default query layer. It owns the
// pool and the primitive, never the layers or the settings group. The default
// layers are process-wide, counted by requests and cached; a cache is dropped
// (and searched again) when its layer leaves its pipeline or is destroyed.
// Main thread only.
#pragma once

#include "Common/Engine/qLensFlare.h"

class qCLensFlareRuntimeHelper
{
    qDECLARE_VIRTUAL_CLASS(qCLensFlareRuntimeHelper, qCNullClass, 195928890)
    static void StaticConstructor(qCMetaClass&) {}   // nothing reflected but the class
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCLensFlareRuntimeHelper();
    qCLensFlareRuntimeHelper(qCLensFlareRuntimeHelper const&) = delete;
    qCLensFlareRuntimeHelper& operator=(qCLensFlareRuntimeHelper const&) = delete;
    virtual ~qCLensFlareRuntimeHelper();                  // the pool goes with any runtime left

    // Each changes nothing when the value is the current one, else re-evaluates.
    void SetSettings(qCLensFlareSettingsGroup const* a_pSettings);
    void SetVisible(bool a_bVisible);
    void SetLensLayer(qCLensRenderLayer* a_pLayer);       // leaves, stores, enters again when it should
    void SetOccluded(bool a_bOccluded);                   // in a layer: leaves and enters again
    void SetOcclusionRadius(float a_fRadius);             // a NaN counts as a change
    void SetAutoComputeEmissionParam();                   // serve the own record as the emission
    void _ComputeEmissionParam(qSLensFlareEmissionParam& a_roParam) const;
    void Register() { _UpdateVisibility(); }
    // Out of any layer, no outstanding query, an empty pool.
    void Unregister();
    void RemoveQueriesFromRenderModule();

    bool IsVisible() const { return m_bVisible; }
    bool IsOccluded() const { return m_bOcclusionTest; }
    float GetOcclusionRadius() const { return m_fOcclusionRadius; }
    qCLensFlareSettingsGroup const* GetSettings() const { return m_pSettings; }
    bool IsInLayer() const { return m_oPool.m_pLayer != nullptr; }
    qCLensFlareRuntimePool& GrabPool() { return m_oPool; }
    qCLensFlareRuntimePool const& GetPool() const { return m_oPool; }
    qCQueryRenderLayerPrim const& GetQueryPrim() const { return m_oQueryPrim; }

    // The process-wide default layers and their request counters.
    static unsigned int GetRequestCountLens();
    static unsigned int GetRequestCountQuery();
    static qCLensRenderLayer* GetCachedLensLayer();       // without requesting
    static qCQueryRenderLayer* GetCachedQueryLayer();
    static bool IsLensLayerSearched();
    static bool IsQueryLayerSearched();
    // Back to the start of the run: counters 0, nothing cached. For tests.
    static void _ResetDefaultLayers();

    void _UpdateVisibility();
    void _AddToLensRenderLayer();
    void _RemoveFromLensRenderLayer();

    bool m_bOwnSource = false;
    qSLensFlareEmissionParam m_oOwnEmission;
    qCLensFlareRuntimePool m_oPool;
    qCLensRenderLayer* m_pExplicitLayer = nullptr;        // borrowed; null: the default one
    qCQueryRenderLayerPrim m_oQueryPrim;
    bool m_bVisible = true;
    bool m_bOcclusionTest = true;
    float m_fOcclusionRadius = 0.1f;
    qCLensFlareSettingsGroup const* m_pSettings = nullptr;   // borrowed
};
