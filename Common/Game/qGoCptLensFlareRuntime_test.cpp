// The lens-flare runtime component on an omni light in a game scene whose
// main pipeline holds a lens layer and a query layer: layer membership, the
// counted default layers and their caches (also across a rebuilt pipeline),
// the occlusion primitive, the settings reference and the query cancels.
#include "Common/Game/qGoCptLensFlareRuntime.h"
#include "Common/Game/qLight_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class LensFlareRuntime : public qCLightSceneFixture
{
protected:
    // An omni light whose flare names the settings object "Flare".
    qCOmniLightGo& FlareLight(char const* a_szName, std::string const& a_sSettings = "Flare")
    {
        qCOmniLightGo& ro = Add<qCOmniLightGo>(a_szName);
        ro.m_oLensFlare.m_oSettingsPtr.SetTargetName(qCTStr<char>(("level:" + a_sSettings).c_str()));
        return ro;
    }
    unsigned int LensQuads(qCBaseLightGo& a_ro)
    {
        return QuadsIn(a_ro.m_oLensFlare.m_oHelper.GetPool(), m_pLensLayer);
    }
    bool Measured(qCBaseLightGo& a_ro)
    {
        return PrimIn(m_pQueryLayer, a_ro.m_oLensFlare.m_oHelper.GetQueryPrim());
    }
};
} // namespace

TEST_F(LensFlareRuntime, InALayerExactlyWhileVisibleWithSettings)
{
    struct
    {
        bool m_bSettings;
        bool m_bVisible;
    } const aCases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    // Each case adds its own light and settings to the level; earlier ones stay.
    int iCase = 0;
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(std::to_string(r.m_bSettings) + std::to_string(r.m_bVisible));
        std::string const sSettings = "Flare" + std::to_string(iCase++);
        qCOmniLightGo& roLight = FlareLight(("Light" + sSettings).c_str(), sSettings);
        if (r.m_bSettings)
            AddSettings(sSettings.c_str());
        roLight.SetVisible(r.m_bVisible);
        Register();
        bool const bIn = r.m_bSettings && r.m_bVisible;
        EXPECT_EQ(roLight.m_oLensFlare.m_oHelper.IsInLayer(), bIn);
        EXPECT_EQ(LensQuads(roLight), bIn ? 1u : 0u);
        EXPECT_EQ(Measured(roLight), bIn);
        EXPECT_EQ(roLight.m_oLensFlare.m_oHelper.GetPool().m_pQueryPrim,
                  bIn ? &roLight.m_oLensFlare.m_oHelper.GetQueryPrim() : nullptr);
        Unregister();
        EXPECT_FALSE(roLight.m_oLensFlare.m_oHelper.IsInLayer());
        EXPECT_EQ(roLight.m_oLensFlare.m_oHelper.GetPool().m_vpRuntimes.GetLength(), 0u) << "runtimes destroyed";
        EXPECT_FALSE(Measured(roLight));
    }
}

TEST_F(LensFlareRuntime, TogglingVisibilityGivesTheLensCounterBackAndTheQueryCounterNeverFalls)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    unsigned int const uLens = qCLensFlareRuntimeHelper::GetRequestCountLens();
    unsigned int const uQuery = qCLensFlareRuntimeHelper::GetRequestCountQuery();
    EXPECT_EQ(uLens, 1u);
    EXPECT_EQ(uQuery, 1u);
    for (int i = 0; i < 3; ++i)
    {
        roLight.SetVisible(false);
        EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), uLens - 1);
        EXPECT_EQ(LensQuads(roLight), 0u);
        roLight.SetVisible(true);
        EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), uLens);
        EXPECT_EQ(LensQuads(roLight), 1u);
    }
    // Each leave and each entry asked for the query layer.
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountQuery(), uQuery + 6);
}

TEST_F(LensFlareRuntime, AFailedSearchCachesNullAndLaterRequestsDoNotSearch)
{
    BuildPipeline(false, true);
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    EXPECT_FALSE(roLight.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_TRUE(qCLensFlareRuntimeHelper::IsLensLayerSearched());
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetCachedLensLayer(), nullptr);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), 1u) << "counted although nothing was found";
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountQuery(), 0u) << "no layer, no primitive";
    // A lens layer that comes later is not looked for.
    m_pLensLayer = new qCLensRenderLayer;
    m_pPipeline->AddLayer(*m_pLensLayer);
    roLight.SetVisible(false);
    roLight.SetVisible(true);
    EXPECT_FALSE(roLight.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetCachedLensLayer(), nullptr);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), 2u);
}

TEST_F(LensFlareRuntime, TheOcclusionSwitchUnregistersAndRegistersThePrimitiveWithTheCurrentRadius)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    qCLensFlareRuntimeHelper& ro = roLight.m_oLensFlare.m_oHelper;
    ASSERT_TRUE(Measured(roLight));
    EXPECT_EQ(ro.GetQueryPrim().m_fRadius, 0.1f);
    auto const Flags = [this]() {
        std::string s;
        for (auto it = m_pLensLayer->m_oQuadLists.GetFirst(); !it.IsEnd(); it.Next())
            s += it->m_lQuads.IsEmpty() ? "" : (it->m_bOcclusion ? "o" : "-");
        return s;
    };
    EXPECT_EQ(Flags(), "o");

    ro.SetOccluded(false);
    EXPECT_FALSE(Measured(roLight));
    EXPECT_EQ(ro.GetPool().m_pQueryPrim, nullptr);
    EXPECT_EQ(LensQuads(roLight), 1u);
    EXPECT_EQ(Flags(), "-") << "back in the layer without the depth flag";
    ro.SetOcclusionRadius(0.75f);      // out of the query layer: kept for the next entry
    ro.SetOccluded(true);
    EXPECT_TRUE(Measured(roLight));
    EXPECT_EQ(ro.GetQueryPrim().m_fRadius, 0.75f);
    EXPECT_EQ(Flags(), "o");
    ro.SetOcclusionRadius(2.0f);       // while registered: at once
    EXPECT_EQ(ro.GetQueryPrim().m_fRadius, 2.0f);

    // Out of a layer the switch is only stored.
    roLight.SetVisible(false);
    ro.SetOccluded(false);
    EXPECT_FALSE(ro.IsOccluded());
    EXPECT_FALSE(Measured(roLight));
}

TEST_F(LensFlareRuntime, AnUnchangedRadiusChangesNothingAndNaNAlwaysCounts)
{
    qCLensFlareRuntimeHelper o;
    struct
    {
        float m_fSet;
        bool m_bWritten;
    } const aCases[] = {
        {0.1f, false},                                          // the default
        {0.5f, true},
        {0.5f, false},
        {std::numeric_limits<float>::quiet_NaN(), true},
        {std::numeric_limits<float>::quiet_NaN(), true},        // NaN is never equal
        {std::numeric_limits<float>::infinity(), true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fSet);
        const_cast<qCQueryRenderLayerPrim&>(o.GetQueryPrim()).m_fRadius = -7.0f;   // a marker
        o.SetOcclusionRadius(r.m_fSet);
        if (r.m_bWritten)
        {
            EXPECT_TRUE(o.GetQueryPrim().m_fRadius == r.m_fSet || std::isnan(o.GetQueryPrim().m_fRadius));
        }
        else
        {
            EXPECT_EQ(o.GetQueryPrim().m_fRadius, -7.0f);
        }
    }
}

TEST_F(LensFlareRuntime, UnresolvingTheSettingsDestroysTheRuntimesAndResolvingRebuildsThem)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    qCLensFlareSettingsGo& roOther = AddSettings("Other");
    roOther.m_oSettingsGroup.AddSetting(*qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()
                                             ->CreateObjectPtrT<qCHaloLensFlareSettings>());
    Register();
    qCGoCptLensFlareRuntime& roFlare = roLight.m_oLensFlare;
    ASSERT_EQ(LensQuads(roLight), 1u);
    roFlare.m_oSettingsPtr.Unresolve();
    EXPECT_FALSE(roFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(roFlare.m_oHelper.GetPool().m_vpRuntimes.GetLength(), 0u);
    EXPECT_EQ(roFlare.m_oHelper.GetSettings(), nullptr);
    EXPECT_FALSE(Measured(roLight));
    EXPECT_EQ(m_pLensLayer->m_oQuadLists.GetLength(), 0u) << "the layer holds no quad of it";

    roFlare.m_oSettingsPtr.SetTargetName("level:Other"_qs);
    roFlare.m_oSettingsPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    EXPECT_EQ(roFlare.m_oHelper.GetSettings(), &roOther.m_oSettingsGroup);
    EXPECT_EQ(LensQuads(roLight), 2u) << "the other object's two elements";
    EXPECT_TRUE(Measured(roLight));
}

TEST_F(LensFlareRuntime, GameStopCancelsTheOutstandingQueries)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    m_oScene.GameStart();
    qCQueryRenderLayerPrim& roPrim = const_cast<qCQueryRenderLayerPrim&>(roLight.m_oLensFlare.m_oHelper.GetQueryPrim());
    roPrim.m_aoSlots[0].m_oQuery.m_uState = 2;   // waiting for its result
    roPrim.m_aoSlots[1].m_oQuery.m_uState = 3;   // read already: nothing to cancel
    m_oModule.m_uCancels = 0;
    m_oScene.GameStop();
    EXPECT_EQ(m_oModule.m_uCancels, 1u);
    EXPECT_EQ(roPrim.m_aoSlots[0].m_oQuery.m_uState, 0u);
    EXPECT_EQ(roPrim.m_aoSlots[1].m_oQuery.m_uState, 3u);
}

// The cached default layers follow the pipeline: a layer the pipeline
// removes or destroys is dropped from its cache and searched for again.
TEST_F(LensFlareRuntime, CachedLayersAreDroppedWhenThePipelineRemovesOrDestroysThem)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    ASSERT_EQ(qCLensFlareRuntimeHelper::GetCachedLensLayer(), m_pLensLayer);
    ASSERT_EQ(qCLensFlareRuntimeHelper::GetCachedQueryLayer(), m_pQueryLayer);
    Unregister();

    // Rebuilt: both old layers destroyed with their pipeline.
    BuildPipeline(true, true);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetCachedLensLayer(), nullptr);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetCachedQueryLayer(), nullptr);
    EXPECT_FALSE(qCLensFlareRuntimeHelper::IsQueryLayerSearched());
    unsigned int const uQuery = qCLensFlareRuntimeHelper::GetRequestCountQuery();
    Register();
    EXPECT_EQ(LensQuads(roLight), 1u) << "in the new pipeline's lens layer";
    EXPECT_TRUE(Measured(roLight)) << "in the new pipeline's query layer";
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountQuery(), uQuery + 1) << "the counting goes on";
    roLight.SetVisible(false);

    // Removed (and kept by the caller): the same.
    qCQueryRenderLayer* const pRemoved = m_pQueryLayer;
    m_pPipeline->RemoveLayer(*pRemoved);
    m_pQueryLayer = new qCQueryRenderLayer;
    m_pPipeline->AddLayer(*m_pQueryLayer);
    roLight.SetVisible(true);
    EXPECT_TRUE(Measured(roLight));
    EXPECT_FALSE(PrimIn(pRemoved, roLight.m_oLensFlare.m_oHelper.GetQueryPrim()));
    delete pRemoved;
}

TEST_F(LensFlareRuntime, StoredFormByMinorAndTheOcclusionSettingsAppliedAfterLoading)
{
    // See the light data table for the old minors; here the save copies the
    // binding's current values and a load applies them.
    qCGoCptLensFlareRuntime o;
    o.m_oHelper.SetOccluded(false);
    o.m_oHelper.SetOcclusionRadius(0.4f);
    o.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oStream));
    qCGoCptLensFlareRuntime oLoaded;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oLoaded, oStream));
    EXPECT_FALSE(oLoaded.m_oHelper.IsOccluded());
    EXPECT_EQ(oLoaded.m_oHelper.GetOcclusionRadius(), 0.4f);
    EXPECT_EQ(oLoaded.m_oHelper.GetQueryPrim().m_fRadius, 0.4f);
    EXPECT_STREQ(oLoaded.m_oSettingsPtr.GetTargetName().m_sz, "level:Flare");
}

TEST_F(LensFlareRuntime, AnExplicitLayerIsEnteredWithoutCountingAndTheDefaultOneAfterIt)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    qCLensFlareRuntimeHelper& ro = roLight.m_oLensFlare.m_oHelper;
    unsigned int const uLens = qCLensFlareRuntimeHelper::GetRequestCountLens();
    qCLensRenderLayer oOwn;
    roLight.m_oLensFlare.SetLensLayer(&oOwn);
    EXPECT_EQ(QuadsIn(ro.GetPool(), &oOwn), 1u);
    EXPECT_EQ(LensQuads(roLight), 0u);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), uLens - 1) << "the default layer was left";
    EXPECT_TRUE(Measured(roLight));
    roLight.SetVisible(false);
    EXPECT_EQ(QuadsIn(ro.GetPool(), &oOwn), 0u);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), uLens - 1) << "leaving an explicit layer counts nothing";
    roLight.m_oLensFlare.SetLensLayer(nullptr);   // hidden: stored only
    EXPECT_FALSE(ro.IsInLayer());
    roLight.SetVisible(true);
    EXPECT_EQ(LensQuads(roLight), 1u);
    EXPECT_EQ(qCLensFlareRuntimeHelper::GetRequestCountLens(), uLens);
    Unregister();
}

// A pipeline rebuilt while the flare is in its default layer destroys that
// layer: the flare must not touch it when it leaves, and it enters the new
// one when it registers again.
TEST_F(LensFlareRuntime, APipelineRebuiltWhileRegisteredLeavesNoDanglingLayer)
{
    qCOmniLightGo& roLight = FlareLight("Omni");
    AddSettings("Flare");
    Register();
    ASSERT_EQ(LensQuads(roLight), 1u);
    BuildPipeline(true, true);
    EXPECT_FALSE(roLight.m_oLensFlare.m_oHelper.IsInLayer());
    roLight.SetVisible(false);
    roLight.SetVisible(true);
    EXPECT_EQ(LensQuads(roLight), 1u) << "in the new pipeline's lens layer";
    Unregister();
    EXPECT_EQ(LensQuads(roLight), 0u);
}
