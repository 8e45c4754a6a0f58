/*
 * Tests that build worlds, look straight into their sector trees, lists and mesh headers, and take
 * them down again. The fixture attaches the world plugin and starts an engine for each test, and
 * the allocation tests compare the number of live blocks before and after to show that nothing
 * stays behind. Two trees are used besides the single empty sector: a hand-made split at x = 0 for
 * rendering, and LpTestBspWorld for instancing, streaming and unlocking. Callbacks report through
 * file-level counters, so a test sets its counter to zero before it renders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpTestWorld.h"
#include "SceneLib/world/LpWorld.h"
#include "SceneLib/world/LpWorldMembership.h"

namespace {

// The order in SetUp is attach, open, start. Start is skipped when Open fails, and a failed ASSERT
// ends the test before its body runs.
struct LpWorldCreateTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

// The corner with the larger coordinates comes first, the one with the smaller coordinates second.
const LwBBox kGameBox = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};

// Compares bytes, not values: 0.0 and -0.0 would count as different. That suits boxes that are
// expected to be plain copies of one another.
bool SameBox(const LwBBox &a, const LwBBox &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Hands the sector back because a null answer would end the walk after the first sector.
LpWorldSector *Count(LpWorldSector *pSector, void *pData) {
    ++*static_cast<int *>(pData);
    return pSector;
}

TEST_F(LpWorldCreateTest, TheGameBoxGivesOneEmptySectorCoveringIt) {
    // Taken before the first world exists, so the comparison at the end covers both worlds made
    // here.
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
    // With no plane to split it, the tree's root is the world sector itself. The type is asserted
    // before the sector's fields are read, since the cast proves nothing.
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

    // Locking drops the mesh header and unlocking gives the sector one again, so a header pointer
    // must not be kept across a lock.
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
        // The count restarts in each round, so iFail numbers the allocations of this one call:
        // with iFail = 2 the world is had and its sector is refused.
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = iFail;
        EXPECT_EQ(LpWorldCreate(&kGameBox), nullptr) << iFail;
        // Ends the forced failure before anything else allocates.
        LwTestMemory::s_iFailAt = 0;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << iFail;
        EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList)) << iFail;
        if (iFail < 3) {
            EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM) << iFail;
        }
        // Takes whatever code is left, so that one round's error cannot be read in the next. In
        // the third round no particular code is expected.
        LwTakeErrorCode();
    }
}

TEST_F(LpWorldCreateTest, DestroyingAWorldThatHoldsLightsTakesThemOut) {
    LpWorld *pWorld = LpWorldCreate(&kGameBox);
    ASSERT_NE(pWorld, nullptr);
    LpLight *pGlobal = LpLightCreate(1);
    LpLight *pLocal = LpLightCreate(lpLIGHTLOCAL | 1);
    ASSERT_TRUE(pGlobal && pLocal);
    LpWorldAddLight(pWorld, pGlobal);
    LpWorldAddLight(pWorld, pLocal);
    // The local light (it has no frame to synchronise) reaches the sector through a tie made here.
    auto *pSector = static_cast<LpWorldSector *>(pWorld->topSector);
    auto *pTie = static_cast<LpLightTie *>(LwFreeListAlloc(_lpWorldObjectGlobals()->lightTieFreeList, 0x30507));
    ASSERT_NE(pTie, nullptr);
    pTie->light = pLocal;
    pTie->sector = pSector;
    // As in TieLight, the tie goes into two lists, the sector's and the light's. Both links are
    // needed: the world reaches the tie from its sector, and the light from its own list.
    _lwLinkListAddFront(&pSector->lightTies, &pTie->sectorLink);
    _lwLinkListAddFront(&pLocal->sectorTies, &pTie->lightLink);

    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_TRUE(LpWorldDestroy(pWorld));
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lights still exist in the world when world was destroyed");
    EXPECT_EQ(LpLightGetWorld(pGlobal), nullptr);
    EXPECT_EQ(LpLightGetWorld(pLocal), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pLocal->sectorTies));
    // A link that is in no list points to itself, so the test for an empty list works on it too.
    EXPECT_TRUE(_lwLinkListEmpty(&pLocal->worldLink));
    EXPECT_LT(LwTestMemory::s_Live.size(), uLive);  // the world, its sector and the tie are gone
    // The lights live on outside any world and are destroyed as usual.
    EXPECT_TRUE(LpLightDestroy(pGlobal));
    EXPECT_TRUE(LpLightDestroy(pLocal));
}

// ---- Rendering and instancing -----------------------------------------------------------------

int s_iDrawn[2];

// Counts for the atomic at x = -3, on the side with triangles; DrawRight counts for the one at x =
// 3.
LpAtomic *DrawLeft(LpAtomic *pAtomic) {
    ++s_iDrawn[0];
    return pAtomic;
}

LpAtomic *DrawRight(LpAtomic *pAtomic) {
    ++s_iDrawn[1];
    return pAtomic;
}

// Split at x = 0: the low side holds triangles, the high side none.
LpWorld *HalfBuiltWorld() {
    const LwBBox box = {{50.0f, 50.0f, 50.0f}, {-50.0f, -50.0f, -50.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    LpWorldSector *pEmpty = static_cast<LpWorldSector *>(pWorld->topSector);
    // The plane belongs to the tree once it is the top sector, and the test never frees it itself.
    auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
    *pPlane = LpPlaneSector{0, 0.0f, LpTestWorldSector(0.0f, 0, 3), pEmpty, 0.0f, 0.0f};
    pWorld->topSector = pPlane;
    // The empty sector still has the whole box it was created with, from -50 to 50, though it now
    // covers only the side above x = 0. The boxes are therefore worked out again once the tree is
    // complete.
    _lpWorldSetupSectorBoundingBoxes(pWorld);
    return pWorld;
}

TEST_F(LpWorldCreateTest, RenderingDrawsTheAtomicsOfSectorsWithoutTriangles) {
    LpWorld *pWorld = HalfBuiltWorld();
    std::vector<LwFrame *> frames;
    // Every frame is kept in the vector, because the test has to destroy the frames itself at the
    // end.
    auto frameAt = [&](LwV3d position) {
        frames.push_back(LwFrameCreate());
        LwFrameTranslate(frames.back(), &position, lwCOMBINEREPLACE);
        return frames.back();
    };
    LpAtomic *aAtomics[2];
    // The plane at x = 0 lies between the two positions, and z = 5 is nearer than the far clip
    // plane at 10, so it is the sector's triangles and not the frustum that make the difference.
    const LwV3d aAt[2] = {{-3.0f, 0.0f, 5.0f}, {3.0f, 0.0f, 5.0f}};
    for (int i = 0; i < 2; ++i) {
        LpGeometry *pGeometry = LpGeometryCreateSpace(1.0f);
        aAtomics[i] = LpAtomicCreate();
        LpAtomicSetGeometry(aAtomics[i], pGeometry, 0);
        // Gives up the test's own hold on the geometry; the atomic goes on using it.
        LpGeometryDestroy(pGeometry);
        LpAtomicSetFrame(aAtomics[i], frameAt(aAt[i]));
        LpAtomicSetRenderCallBack(aAtomics[i], i == 0 ? DrawLeft : DrawRight);
        LpWorldAddAtomic(pWorld, aAtomics[i]);
    }
    LwCamera *pCamera = LwCameraCreate();
    LwCameraSetFrame(pCamera, frameAt({0.0f, 0.0f, 0.0f}));
    LwCameraSetFarClipPlane(pCamera, 10.0f);
    LpWorldAddCamera(pWorld, pCamera);

    s_iDrawn[0] = s_iDrawn[1] = 0;
    EXPECT_EQ(LpWorldRender(pWorld), pWorld);  // outside an update: nothing
    ASSERT_NE(LwCameraBeginUpdate(pCamera), nullptr);
    EXPECT_EQ(LpWorldRender(pWorld), pWorld);
    // The second call finds the atomic's lastRenderFrame equal to the current render frame, which
    // moves on only in a begin update, so the count stays at 1.
    EXPECT_EQ(LpWorldRender(pWorld), pWorld);  // once per update
    ASSERT_NE(LwCameraEndUpdate(pCamera), nullptr);
    EXPECT_EQ(s_iDrawn[0], 0) << "its sector has triangles the null device cannot draw";
    EXPECT_EQ(s_iDrawn[1], 1);

    // Objects leave the world before they are destroyed; otherwise their destructors would report
    // them as still in it. The frames go after the objects that use them.
    for (LpAtomic *pAtomic : aAtomics) {
        LpWorldRemoveAtomic(pWorld, pAtomic);
        LpAtomicDestroy(pAtomic);
    }
    LpWorldRemoveCamera(pWorld, pCamera);
    LwCameraDestroy(pCamera);
    for (LwFrame *pFrame : frames) {
        LwFrameDestroy(pFrame);
    }
    LpWorldDestroy(pWorld);
}

int s_iInstanced = 0;

LpWorldSector *CountInstanced(LpWorldSector *pSector) {
    ++s_iInstanced;
    return pSector;
}

TEST_F(LpWorldCreateTest, InstancingRendersEachSectorOnceAndMakesTheWorldNative) {
    LpWorld *pWorld = LpTestBspWorld();
    LpWorldSetSectorRenderCallBack(pWorld, CountInstanced);
    s_iInstanced = 0;
    EXPECT_TRUE(LpWorldInstance(pWorld));
    EXPECT_EQ(s_iInstanced, 2);
    // Of the two flags only GeometryNative may be left: the one for instancing must be cleared
    // again.
    EXPECT_EQ(LpWorldGetFlags(pWorld) & (GeometryNative | GeometryNativeInstance), GeometryNative);
    EXPECT_TRUE(LpWorldInstance(pWorld));
    EXPECT_EQ(s_iInstanced, 2) << "a native world answers at once";
    LpWorldSetSectorRenderCallBack(pWorld, nullptr);
    EXPECT_EQ(LpWorldGetSectorRenderCallBack(pWorld), _lpSectorDefaultRenderCallBack);

    // A native world's sectors are stored without their arrays and read back so.
    const std::vector<LwUInt8> bytes = LpTestWorldBytes(pWorld);
    // The cast is needed because LwMemory takes a pointer to writable bytes; the stream is opened
    // for reading.
    LwMemory memory = {const_cast<LwUInt8 *>(bytes.data()), LwUInt32(bytes.size())};
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_WORLD, nullptr, nullptr));
    LpWorld *pRead = LpWorldStreamRead(pStream);
    LwStreamClose(pStream, nullptr);
    ASSERT_NE(pRead, nullptr);
    auto *pLeft = static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pRead->topSector)->leftChild);
    EXPECT_EQ(pLeft->triangleCount, 1);
    EXPECT_EQ(pLeft->vertices, nullptr);
    // Writing the world that was read must give the same bytes, which covers the fields not
    // compared one by one.
    EXPECT_EQ(LpTestWorldBytes(pRead), bytes);
    LpWorldDestroy(pRead);
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldCreateTest, UnlockingNeedsAMaterialForEveryTriangle) {
    LpWorld *pWorld = LpTestBspWorld();
    auto *pPlane = static_cast<LpPlaneSector *>(pWorld->topSector);
    auto *pLeft = static_cast<LpWorldSector *>(pPlane->leftChild);
    auto *pRight = static_cast<LpWorldSector *>(pPlane->rightChild);
    ASSERT_NE(pLeft->meshHeader, nullptr);
    ASSERT_EQ(pRight->meshHeader->meshCount, 1);
    // Each triangle names the first material of its window: the right one's starts at the second.
    EXPECT_EQ(LpMeshHeaderMeshes(pLeft->meshHeader)[0].material, LpWorldGetMaterial(pWorld, 0));
    EXPECT_EQ(LpMeshHeaderMeshes(pRight->meshHeader)[0].material, LpWorldGetMaterial(pWorld, 1));

    // A triangle whose window entry is missing fails the unlock.
    LpWorldLock(pWorld);
    EXPECT_EQ(pLeft->meshHeader, nullptr);
    pRight->triangles[0].materialIndex = 1;  // 1 + 1 is past the two materials
    EXPECT_EQ(LpWorldUnlock(pWorld), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "All triangles in a world must have materials assigned to unlock the world");
    pRight->triangles[0].materialIndex = 0;

    // Without materials the triangles are left out of the meshes, with a message.
    LpWorldLock(pWorld);
    // A plain copy of the list structure sets the materials aside, and the initialise call then
    // empties the world's list without releasing them. The copy must go back before the world is
    // destroyed.
    LpMaterialList materials = pWorld->materialList;
    _lpMaterialListInitialize(&pWorld->materialList);
    EXPECT_EQ(LpWorldUnlock(pWorld), pWorld);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Must have materials assigned to triangles to unlock the world");
    EXPECT_EQ(pLeft->meshHeader->meshCount, 0);
    // The unlock has just built headers without meshes. Locking drops them, so the next unlock
    // builds them anew with the materials back in place.
    LpWorldLock(pWorld);
    pWorld->materialList = materials;
    EXPECT_EQ(LpWorldUnlock(pWorld), pWorld);
    LpWorldDestroy(pWorld);
}

}  // namespace
