/*
 * Checks what attaching the world plug-in adds to the engine and what its modules hold once the
 * engine runs. The fixture attaches the plug-in, then opens and starts an engine, so each test
 * begins with registration finished and the modules live. Two helpers walk a registry's linked
 * entries: one lists ids and sizes in order, the other looks for stream callbacks. The tests
 * compare these and the modules' globals with literal values, so a change in registration order or
 * size must be matched here. The pipeline tests alter shared globals and put them back before they
 * end.
 */
#include "SceneLib/world/LpWorld.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpMesh.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own engine object, while the
// registries and module globals it touches are process-wide.
struct LpWorldModuleTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        // Attaching must come before Open, since registration is refused afterwards. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

using Plugins = std::vector<std::pair<LwUInt32, LwInt32>>;  // id, size, in registration order

// The default vendor of all one bits means no filter. It cannot clash with a real vendor, because
// a 32-bit id shifted right by 8 is at most 0xFFFFFF.
Plugins Registered(const LwPluginRegistry &registry, LwUInt32 uVendor = ~0u) {
    Plugins plugins;
    for (const LwPluginRegEntry *p = registry.m_pFirstRegEntry; p; p = p->m_pNext) {
        // The vendor is the id without its low byte: 0x50A >> 8 is 5, while 0x1F >> 8 is 0.
        if (uVendor == ~0u || p->m_uPluginID >> 8 == uVendor) {
            plugins.emplace_back(p->m_uPluginID, p->m_iSize);
        }
    }
    return plugins;
}

// The entries of the stream-only sub-chunks carry their callbacks.
bool HasStreamCallBacks(const LwPluginRegistry &registry, LwUInt32 uPluginID) {
    for (const LwPluginRegEntry *p = registry.m_pFirstRegEntry; p; p = p->m_pNext) {
        if (p->m_uPluginID == uPluginID) {
            // The first entry with the id decides, and one null callback out of the three is
            // enough to answer false.
            return p->m_fpReadCB && p->m_fpWriteCB && p->m_fpGetSizeCB;
        }
    }
    // An id that was never registered answers the same as one without callbacks.
    return false;
}

TEST_F(LpWorldModuleTest, AttachRegistersEveryModuleAndExtensionInItsOrder) {
    // Only the world plug-in attached, so the object registries hold exactly
    // what it registered; the engine's also holds the core modules (vendor 4).
    EXPECT_EQ(Registered(engineTKList, 5), (Plugins{{0x501, 8},
                                                 {0x502, 56},
                                                 {0x503, 8},
                                                 {0x504, 16},
                                                 {0x505, 8},
                                                 {0x50A, 0},
                                                 {0x507, 24},
                                                 {0x50B, 0},
                                                 {0x509, 24}}));
    // The extension's size is taken from sizeof, so it follows changes to that struct; the literal
    // sizes do not.
    EXPECT_EQ(Registered(cameraTKList), (Plugins{{0x509, 48}, {0x10, LwInt32(sizeof(LpClumpExtension))}}));
    EXPECT_EQ(Registered(atomicTKList), (Plugins{{0x509, 16}, {0x1F, 0}}));
    EXPECT_EQ(Registered(clumpTKList), (Plugins{{0x509, 16}}));
    EXPECT_EQ(Registered(lightTKList), (Plugins{{0x509, 16}, {0x10, LwInt32(sizeof(LpClumpExtension))}}));
    EXPECT_EQ(Registered(geometryTKList), (Plugins{{0x50E, 0}, {0x510, 0}}));
    EXPECT_EQ(Registered(_sectorTKList), (Plugins{{0x50E, 0}, {0x510, 0}, {0x1F, 0}}));
    EXPECT_EQ(Registered(_worldTKList), (Plugins{{0x1F, 0}}));
    EXPECT_EQ(Registered(materialTKList), (Plugins{{0x1F, 0}}));
    // These eight pairs are the zero-size entries of the object registries checked above. The u
    // suffix gives every pair the same type, which the braced list needs to be deduced.
    for (const auto &[pRegistry, uID] : {std::pair{&geometryTKList, 0x50Eu}, std::pair{&geometryTKList, 0x510u},
                                         std::pair{&_sectorTKList, 0x50Eu}, std::pair{&_sectorTKList, 0x510u},
                                         std::pair{&_sectorTKList, 0x1Fu}, std::pair{&_worldTKList, 0x1Fu},
                                         std::pair{&atomicTKList, 0x1Fu}, std::pair{&materialTKList, 0x1Fu}}) {
        EXPECT_TRUE(HasStreamCallBacks(*pRegistry, uID)) << std::hex << uID;
    }
    // The offset found by id must equal the one kept in the global, or code using the global would
    // address the wrong bytes of the object.
    EXPECT_EQ(LwCameraGetPluginOffset(0x509), cameraExtOffset);
    EXPECT_EQ(LpAtomicGetPluginOffset(0x509), atomicExtOffset);

    // With an engine open no registration is accepted, so attaching again answers 0.
    EXPECT_FALSE(LpWorldPluginAttach());
    LwTakeErrorCode();
}

TEST_F(LpWorldModuleTest, ModulesOpenWithTheEngine) {
    EXPECT_EQ(LwEngineInstance->m_uRenderFrame, 1);
    EXPECT_EQ(_lpWorldObjectGlobals()->queryCounter, 0);
    EXPECT_NE(_lpWorldObjectGlobals()->tieFreeList, nullptr);
    EXPECT_NE(_lpWorldObjectGlobals()->lightTieFreeList, nullptr);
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
        // Stops the test on a null pipeline, because the checks below dereference it.
        ASSERT_NE(pPlatform, nullptr);
        // No caller has set a default yet, so the getter must give the platform pipeline itself.
        EXPECT_EQ(pDefault, pPlatform);
        EXPECT_EQ(pPlatform->nodeCount, 0u);
        EXPECT_EQ(pPlatform->isLocked, 0u);
        EXPECT_EQ(pPlatform->ownerPluginId, 2u);
    }
    EXPECT_NE(pGlobals->platformMaterialPipeline, pGlobals->platformAtomicPipeline);
    EXPECT_NE(pGlobals->platformAtomicPipeline, pGlobals->platformWorldSectorPipeline);

    // A caller's default replaces the platform one until null restores it.
    LxPipeline *pOwn = LxPipelineCreate();
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(LpWorldSetDefaultSectorPipeline(pOwn), pOwn);
    EXPECT_EQ(LpWorldGetDefaultSectorPipeline(), pOwn);
    // The setter returns the default now in force, here the platform pipeline. The reset has to
    // precede the destroy below, or the default would still point at the destroyed pipeline.
    EXPECT_EQ(LpWorldSetDefaultSectorPipeline(nullptr), pGlobals->platformWorldSectorPipeline);
    _lxPipelineDestroy(pOwn);
}

TEST_F(LpWorldModuleTest, ClosingTheModuleClearsThePipelineSlots) {
    // Closes only the pipelines while the engine stays open; both the platform and the current
    // slot of each kind must end up null.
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
    // Needed beside the equality above, which two null pointers would also satisfy.
    EXPECT_NE(pGlobals->platformWorldSectorPipeline, nullptr);
}

}  // namespace
