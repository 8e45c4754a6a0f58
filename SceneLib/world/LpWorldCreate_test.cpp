#include <gtest/gtest.h>

#include <cstring>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpWorld.h"

namespace {

struct LpWorldCreateTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

const LwBBox kGameBox = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};

bool SameBox(const LwBBox &a, const LwBBox &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

LpWorldSector *Count(LpWorldSector *pSector, void *pData) {
    ++*static_cast<int *>(pData);
    return pSector;
}

TEST_F(LpWorldCreateTest, TheGameBoxGivesOneEmptySectorCoveringIt) {
    const size_t uLive = LwTestMemory::s_Live.size();
    LpWorld *pWorld = LpWorldCreate(&kGameBox);
    ASSERT_NE(pWorld, nullptr);
    EXPECT_EQ(pWorld->object.objectType, lpWORLD_OBJECTTYPE);
    EXPECT_EQ(pWorld->renderOrder, lpWORLD_RENDERORDER_BACKTOFRONT);
    EXPECT_EQ(pWorld->flags, 0);
    EXPECT_TRUE(SameBox(*LpWorldGetBBox(pWorld), kGameBox));
    int iSectors = 0;
    LpWorldForAllWorldSectors(pWorld, Count, &iSectors);
    EXPECT_EQ(iSectors, 1);
    auto *pSector = static_cast<LpWorldSector *>(pWorld->topSector);
    ASSERT_EQ(pSector->type, lpWORLDSECTOR_TYPE);
    EXPECT_TRUE(SameBox(*LpWorldSectorGetBBox(pSector), kGameBox));
    EXPECT_TRUE(SameBox(*LpWorldSectorGetTightBBox(pSector), kGameBox));
    EXPECT_EQ(LpWorldSectorGetNumTriangles(pSector), 0);
    EXPECT_EQ(LpWorldSectorGetNumVertices(pSector), 0);
    EXPECT_EQ(LpWorldSectorGetWorld(pSector), pWorld);
    EXPECT_EQ(LpWorldSectorRender(pSector), nullptr) << "no current world outside a camera update";
    EXPECT_EQ(_lpSectorDefaultRenderCallBack(pSector), pSector);

    // Unlocked: the sector has the shared empty mesh header, which every empty owner gets.
    ASSERT_NE(pSector->meshHeader, nullptr);
    EXPECT_EQ(pSector->meshHeader->meshCount, 0);
    LpWorld *pOther = LpWorldCreate(&kGameBox);
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(static_cast<LpWorldSector *>(pOther->topSector)->meshHeader, pSector->meshHeader);

    EXPECT_EQ(LpWorldLock(pWorld), pWorld);
    EXPECT_EQ(pSector->meshHeader, nullptr);
    EXPECT_EQ(LpWorldUnlock(pWorld), pWorld);
    EXPECT_NE(pSector->meshHeader, nullptr);

    EXPECT_TRUE(LpWorldDestroy(pOther));
    EXPECT_TRUE(LpWorldDestroy(pWorld));
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList));
}

TEST_F(LpWorldCreateTest, AFailedAllocationGivesNullAndLeavesNothing) {
    const size_t uLive = LwTestMemory::s_Live.size();
    // The world, its sector, its registration record.
    for (long iFail = 1; iFail <= 3; ++iFail) {
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = iFail;
        EXPECT_EQ(LpWorldCreate(&kGameBox), nullptr) << iFail;
        LwTestMemory::s_iFailAt = 0;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << iFail;
        EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList)) << iFail;
        if (iFail < 3) {
            EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM) << iFail;
        }
        LwTakeErrorCode();
    }
}

// The world's light lists hold lights added as the membership code adds them:
// the world in the light's extension, the light at the head of its list.
void PutInWorld(LpWorld *pWorld, LpLight *pLight) {
    reinterpret_cast<LpLightWorldExt *>(reinterpret_cast<LwUInt8 *>(pLight) + lightExtOffset)->world = pWorld;
    _lwLinkListAddFront((pLight->object.object.objectSubType & lpLIGHTLOCAL) ? &pWorld->localLights : &pWorld->globalLights,
                        &pLight->worldLink);
}

LpWorld *WorldOf(LpLight *pLight) {
    return reinterpret_cast<LpLightWorldExt *>(reinterpret_cast<LwUInt8 *>(pLight) + lightExtOffset)->world;
}

TEST_F(LpWorldCreateTest, DestroyingAWorldThatHoldsLightsTakesThemOut) {
    LpWorld *pWorld = LpWorldCreate(&kGameBox);
    ASSERT_NE(pWorld, nullptr);
    LpLight *pGlobal = LpLightCreate(1);
    LpLight *pLocal = LpLightCreate(lpLIGHTLOCAL | 1);
    ASSERT_TRUE(pGlobal && pLocal);
    PutInWorld(pWorld, pGlobal);
    PutInWorld(pWorld, pLocal);
    // The local light reaches the world's sector through a tie in both lists.
    auto *pSector = static_cast<LpWorldSector *>(pWorld->topSector);
    auto *pTie = static_cast<LpLightTie *>(LwFreeListAlloc(_lpWorldObjectGlobals()->lightTieFreeList, 0x30507));
    ASSERT_NE(pTie, nullptr);
    pTie->light = pLocal;
    pTie->sector = pSector;
    _lwLinkListAddFront(&pSector->lightTies, &pTie->sectorLink);
    _lwLinkListAddFront(&pLocal->sectorTies, &pTie->lightLink);

    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_TRUE(LpWorldDestroy(pWorld));
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lights still exist in the world when world was destroyed");
    EXPECT_EQ(WorldOf(pGlobal), nullptr);
    EXPECT_EQ(WorldOf(pLocal), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pLocal->sectorTies));
    EXPECT_LT(LwTestMemory::s_Live.size(), uLive);  // the world, its sector and the tie are gone
    // The lights live on outside any world and are destroyed as usual.
    EXPECT_TRUE(LpLightDestroy(pGlobal));
    EXPECT_TRUE(LpLightDestroy(pLocal));
}

}  // namespace
