#include "SceneLib/world/LpWorld.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTestWorld.h"

namespace {

struct LpWorldModuleTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpTestWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

// The engine plug-ins of the world plug-in (ids 0x5xx), in registration order, with their sizes.
std::vector<std::pair<LwUInt32, LwInt32>> WorldEnginePlugins() {
    std::vector<std::pair<LwUInt32, LwInt32>> plugins;
    for (const LwPluginRegEntry *p = engineTKList.m_pFirstRegEntry; p; p = p->m_pNext) {
        if ((p->m_uPluginID & ~0xFFu) == 0x500) {
            plugins.emplace_back(p->m_uPluginID, p->m_iSize);
        }
    }
    return plugins;
}

TEST_F(LpWorldModuleTest, EngineModulesAreRegisteredInOrderWithTheirSizes) {
    const std::vector<std::pair<LwUInt32, LwInt32>> expected = {
        {0x501, 8}, {0x502, 56}, {0x503, 8}, {0x504, 16}, {0x505, 8}, {0x50A, 0}, {0x507, 24}, {0x50B, 0}};
    EXPECT_EQ(WorldEnginePlugins(), expected);
    EXPECT_EQ(sectorModule, 1);
    EXPECT_EQ(binWorldModule, 1);
    EXPECT_EQ(worldModule.numInstances, 1);
    EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList));
    EXPECT_NE(_lpWorldGlobals()->worldListFreeList, nullptr);
}

TEST_F(LpWorldModuleTest, PlatformPipelinesAreEmptyOwnedByTheWorldPlugInAndTheDefaults) {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    const std::pair<LxPipeline *, LxPipeline *> kinds[] = {
        {pGlobals->platformMaterialPipeline, LpMaterialGetDefaultPipeline()},
        {pGlobals->platformAtomicPipeline, LpAtomicGetDefaultPipeline()},
        {pGlobals->platformWorldSectorPipeline, LpWorldGetDefaultSectorPipeline()},
    };
    for (const auto &[pPlatform, pDefault] : kinds) {
        ASSERT_NE(pPlatform, nullptr);
        EXPECT_EQ(pDefault, pPlatform);
        EXPECT_EQ(pPlatform->numNodes, 0u);
        EXPECT_EQ(pPlatform->locked, 0u);
        EXPECT_EQ(pPlatform->ownerPluginId, 2u);
    }
    EXPECT_NE(pGlobals->platformMaterialPipeline, pGlobals->platformAtomicPipeline);
    EXPECT_NE(pGlobals->platformAtomicPipeline, pGlobals->platformWorldSectorPipeline);

    // A caller's default replaces the platform one until null restores it.
    LxPipeline *pOwn = LxPipelineCreate();
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(LpWorldSetDefaultSectorPipeline(pOwn), pOwn);
    EXPECT_EQ(LpWorldGetDefaultSectorPipeline(), pOwn);
    EXPECT_EQ(LpWorldSetDefaultSectorPipeline(nullptr), pGlobals->platformWorldSectorPipeline);
    _lxPipelineDestroy(pOwn);
}

TEST_F(LpWorldModuleTest, ClosingTheModuleClearsThePipelineSlots) {
    _lpWorldPipelineClose();
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    for (LxPipeline *p : {pGlobals->platformMaterialPipeline, pGlobals->currentMaterialPipeline,
                          pGlobals->platformAtomicPipeline, pGlobals->currentAtomicPipeline,
                          pGlobals->platformWorldSectorPipeline, pGlobals->currentWorldSectorPipeline}) {
        EXPECT_EQ(p, nullptr);
    }
    // Opening again (as the next engine open does) makes them afresh.
    ASSERT_TRUE(_lpWorldPipelineOpen());
    EXPECT_EQ(LpWorldGetDefaultSectorPipeline(), pGlobals->platformWorldSectorPipeline);
    EXPECT_NE(pGlobals->platformWorldSectorPipeline, nullptr);
}

}  // namespace
