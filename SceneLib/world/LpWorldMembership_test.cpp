/*
 * Checks world membership through real engine calls: cameras, atomics, clumps and lights join and
 * leave worlds, and the sectors, ties and frustum queries that result are compared with
 * hand-worked geometry. The fixture opens an engine for each test and keeps the frames it hands
 * out; helpers build worlds of one or more sectors by splitting the sector tree, and small
 * callbacks gather what a walk visits into vectors. Joining a world makes no ties by itself, so
 * tests run a camera update, or call an object's sync hook, before they look at sectors. Objects
 * are normally removed from their world before being destroyed, except where the diagnostic for
 * skipping that step is the point.
 */
#include "SceneLib/world/LpWorldMembership.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpTestClump.h"

namespace {

// The upper corner comes first and the lower corner second. The size leaves room for cameras that
// move by thousands of units and still stay inside.
const LwBBox kGameBoxWorldMembership = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};
const LwBBox kSmallBox = {{50.0f, 50.0f, 50.0f}, {-50.0f, -50.0f, -50.0f}};
constexpr LwInt32 kAxisX = 0;

// Frames made by FrameAt belong to the fixture and are destroyed in TearDown, after the test body
// has dealt with its cameras, atomics and lights. Those objects belong to the test body, which
// must destroy them itself.
struct LpWorldMembershipTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    std::vector<LwFrame *> m_frames;
    // The plug-in is attached before the engine opens, because attaching reserves the extension
    // blocks inside cameras, atomics, clumps and lights; their offsets must be settled before the
    // first object is created.
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
    void TearDown() override {
        for (LwFrame *pFrame : m_frames) {
            LwFrameDestroy(pFrame);
        }
    }

    // Each frame is recorded for TearDown. A test that destroys such a frame itself must also
    // erase it from m_frames, or it would be destroyed twice.
    LwFrame *FrameAt(LwV3d position) {
        LwFrame *pFrame = LwFrameCreate();
        LwFrameTranslate(pFrame, &position, lwCOMBINEREPLACE);
        m_frames.push_back(pFrame);
        return pFrame;
    }
    // Looking along +z: the frustum spans x and y in [-far, far] around it at the far plane.
    LwCamera *CameraAt(LwV3d position, float fFar = 10.0f) {
        LwCamera *pCamera = LwCameraCreate();
        LwCameraSetFrame(pCamera, FrameAt(position));
        LwCameraSetFarClipPlane(pCamera, fFar);
        return pCamera;
    }
    // The atomic goes on using the geometry after LpGeometryDestroy, so that call gives up this
    // function's own hold and leaves the atomic's in place. The frame is new and not yet
    // synchronised, which is what later makes an update build the atomic's ties.
    LpAtomic *AtomicAt(LwV3d position, float fRadius) {
        LpGeometry *pGeometry = LpGeometryCreateSpace(fRadius);
        LpAtomic *pAtomic = LpAtomicCreate();
        LpAtomicSetGeometry(pAtomic, pGeometry, 0);
        LpGeometryDestroy(pGeometry);
        LpAtomicSetFrame(pAtomic, FrameAt(position));
        return pAtomic;
    }
};

// A sector allocated and started as a created world's own.
LpWorldSector *NewSector() {
    // The size comes from the plug-in registry and not from sizeof, since plug-in data follows the
    // struct. The assignment below clears the struct alone; the registry call at the end sets up
    // the rest. The tie lists are circular, so their heads must be initialised: a zeroed head is
    // not an empty list.
    auto *pSector = static_cast<LpWorldSector *>(LwMalloc(size_t(_sectorTKList.m_iSizeOfStruct), 0x3000B));
    *pSector = LpWorldSector{};
    pSector->type = lpWORLDSECTOR_TYPE;
    _lwLinkListInitialize(&pSector->atomicTies);
    _lwLinkListInitialize(&pSector->lightTies);
    _lwPluginRegistryInitObject(&_sectorTKList, pSector);
    return pSector;
}

// Replaces the world sector in *ppSlot by a plane sector: the old sector on
// the low side, a new one on the high side, which is returned.
LpWorldSector *Split(void **ppSlot, LwInt32 iAxis, float fValue, float fLeftBound, float fRightBound) {
    // The plane reads *ppSlot as its left child before the slot is overwritten with the plane, so
    // the order of the last two assignments matters. ppSlot must be the address inside the tree
    // (topSector or a child field); a copy of the pointer would leave the tree unchanged.
    auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
    LpWorldSector *pRight = NewSector();
    *pPlane = LpPlaneSector{iAxis, fValue, *ppSlot, pRight, fLeftBound, fRightBound};
    *ppSlot = pPlane;
    return pRight;
}

// Holds just for a world whose top is a plane with a world sector on its low side, as
// TwoSectorWorld builds it. Nothing checks the casts.
LpWorldSector *Left(const LpWorld *pWorld) {
    return static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pWorld->topSector)->leftChild);
}

// Two sectors split at x = 0 without overlap.
LpWorld *TwoSectorWorld() {
    // The bounding boxes are worked out after the split, because the new right sector starts out
    // zeroed and has no box of its own yet.
    LpWorld *pWorld = LpWorldCreate(&kSmallBox);
    Split(&pWorld->topSector, kAxisX, 0.0f, 0.0f, 0.0f);
    _lpWorldSetupSectorBoundingBoxes(pWorld);
    return pWorld;
}

// Begin update synchronises the frames that changed, also those of objects unrelated to this
// camera, so tests use this to build ties even with a camera that is in no world. End update runs
// only if begin succeeded.
bool Update(LwCamera *pCamera) { return LwCameraBeginUpdate(pCamera) && LwCameraEndUpdate(pCamera); }

// pData must be a vector of LpWorldSector pointers. Returning the sector keeps the walk going.
LpWorldSector *Collect(LpWorldSector *pSector, void *pData) {
    static_cast<std::vector<LpWorldSector *> *>(pData)->push_back(pSector);
    return pSector;
}

// Reads the list gathered at the camera's last synchronisation, in its stored order. After a move
// or a change of render order it needs an Update first.
std::vector<LpWorldSector *> FrustumSectors(LwCamera *pCamera) {
    std::vector<LpWorldSector *> sectors;
    LwCameraForAllSectorsInFrustum(pCamera, Collect, &sectors);
    return sectors;
}

// The order is that of the atomic's own tie list, where a new tie goes to the head, so the sector
// reached last comes first.
std::vector<LpWorldSector *> SectorsOf(LpAtomic *pAtomic) {
    std::vector<LpWorldSector *> sectors;
    LpAtomicForAllWorldSectors(pAtomic, Collect, &sectors);
    return sectors;
}

std::vector<LpWorldSector *> SectorsOf(LpLight *pLight) {
    std::vector<LpWorldSector *> sectors;
    LpLightForAllWorldSectors(pLight, Collect, &sectors);
    return sectors;
}

// Sorts by address, which lets two sets of atomics be compared where the tie order is not part of
// what is tested.
std::vector<LpAtomic *> Sorted(std::vector<LpAtomic *> atomics) {
    std::sort(atomics.begin(), atomics.end());
    return atomics;
}

// Object must be named to match the vector behind pData, since the cast from void pointer checks
// nothing: CollectObject<LpLight> needs a vector of LpLight pointers.
template <typename Object>
Object *CollectObject(Object *pObject, void *pData) {
    static_cast<std::vector<Object *> *>(pData)->push_back(pObject);
    return pObject;
}

// ---- Sphere test ----------------------------------------------------------------------------

TEST_F(LpWorldMembershipTest, SphereTestAgainstEachFaceOfTheFrustum) {
    // The camera joins no world here: the sphere test reads its clip planes alone, and the update
    // brings those up to date.
    LwCamera *pCamera = CameraAt({0, 0, 0});
    ASSERT_TRUE(Update(pCamera));
    // The centre of each face (near z 0.05, far z 10, the four sides at z 5)
    // with the face's outward direction.
    const float h = 0.70710678f;
    // Half the width equals the depth, so the side planes are x = z, x = -z, y = z and y = -z. The
    // point (5, 0, 5) lies on the first, and its outward normal is (1, 0, -1) scaled to length
    // one, hence h.
    const struct {
        LwV3d centre, out;
    } faces[] = {{{0, 0, 0.05f}, {0, 0, -1}}, {{0, 0, 10}, {0, 0, 1}},  {{5, 0, 5}, {h, 0, -h}},
                 {{-5, 0, 5}, {-h, 0, -h}},   {{0, 5, 5}, {0, h, -h}}, {{0, -5, 5}, {0, -h, -h}}};
    const float r = 1.0f;
    for (const auto &face : faces) {
        // Since out has length one, d is the signed distance of the sphere's centre from that
        // plane. With r = 1, d = 0 gives boundary, d = 1.001 exceeds r and gives outside, and d =
        // 0.999 does not exceed r and gives boundary again.
        const auto Moved = [&](float d) {
            return LwSphere{{face.centre.x + d * face.out.x, face.centre.y + d * face.out.y,
                             face.centre.z + d * face.out.z},
                            r};
        };
        const LwSphere on = Moved(0.0f), justOut = Moved(r + 0.001f), justIn = Moved(r - 0.001f);
        EXPECT_EQ(LwCameraFrustumTestSphere(pCamera, &on), SphereBoundary) << face.centre.x << face.centre.z;
        EXPECT_EQ(LwCameraFrustumTestSphere(pCamera, &justOut), SphereOutside) << face.centre.x << face.centre.z;
        EXPECT_EQ(LwCameraFrustumTestSphere(pCamera, &justIn), SphereBoundary) << face.centre.x << face.centre.z;
    }
    // At z 5 the sides are about 3.54 away and the near and far planes about 5, all more than the
    // radius of 0.5, so no plane cuts the sphere. At z -5 the centre is 5.05 beyond the near
    // plane, which decides it at once.
    const LwSphere inside = {{0, 0, 5}, 0.5f}, behind = {{0, 0, -5}, 0.5f};
    EXPECT_EQ(LwCameraFrustumTestSphere(pCamera, &inside), SphereInside);
    EXPECT_EQ(LwCameraFrustumTestSphere(pCamera, &behind), SphereOutside);
    LwCameraDestroy(pCamera);
}

// ---- Cameras ----------------------------------------------------------------------------------

TEST_F(LpWorldMembershipTest, TheGameWorldGivesItsCameraItsOneSectorAtEachSync) {
    LpWorld *pWorld = LpWorldCreate(&kGameBoxWorldMembership);
    ASSERT_NE(pWorld, nullptr);
    LwCamera *pCamera = CameraAt({0, 0, 0});
    EXPECT_EQ(LwCameraGetWorld(pCamera), nullptr);
    EXPECT_EQ(LpWorldAddCamera(pWorld, pCamera), pWorld);
    EXPECT_EQ(LwCameraGetWorld(pCamera), pWorld);

    // An unsplit world has a world sector directly as its top, so the cast holds here but not
    // after a Split.
    const auto *pSector = static_cast<LpWorldSector *>(pWorld->topSector);
    // The render frame counter has 16 bits; the comparison below casts its sum to the same width
    // so that it still holds if the counter wraps.
    const LwUInt16 uFrame = LwEngineInstance->m_uRenderFrame;
    for (int i = 0; i < 3; ++i) {
        // The world is current between begin and end update only.
        ASSERT_NE(LwCameraBeginUpdate(pCamera), nullptr);
        EXPECT_EQ(LwEngineInstance->m_pCurWorld, pWorld);
        // One entry on each pass also shows that a synchronisation starts the list anew: appending
        // would give two entries on the second pass.
        EXPECT_EQ(FrustumSectors(pCamera), (std::vector<LpWorldSector *>{const_cast<LpWorldSector *>(pSector)}));
        ASSERT_NE(LwCameraEndUpdate(pCamera), nullptr);
        EXPECT_EQ(LwEngineInstance->m_pCurWorld, nullptr);
        EXPECT_EQ(LwEngineInstance->m_uRenderFrame, LwUInt16(uFrame + i + 1));
        const LwV3d step = {1000.0f, 0, 0};
        LwFrameTranslate(LwCameraGetFrame(pCamera), &step, lwCOMBINEPOSTCONCAT);  // the next update syncs again
    }

    // Removal empties the frustum list at once, so the camera keeps no pointers to sectors of a
    // world it has left.
    EXPECT_EQ(LpWorldRemoveCamera(pWorld, pCamera), pWorld);
    EXPECT_EQ(_lpCameraWorldExt(pCamera)->frustumSectorCount, 0);
    EXPECT_EQ(LpWorldRemoveCamera(pWorld, pCamera), nullptr) << "in no world: null, no error";
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldMembershipTest, RenderOrderDecidesWhichSideOfAPlaneComesFirst) {
    LpWorld *pWorld = TwoSectorWorld();
    LpWorldSector *pLow = Left(pWorld);
    LpWorldSector *pHigh = static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pWorld->topSector)->rightChild);
    // With the far plane at 10, a camera at x 5 sees x -5 to 15 and one at x -5 sees -15 to 5, so
    // both reach across the split at 0 and differ only in the side they stand on.
    const struct {
        float x;
        LwInt32 order;
        std::vector<LpWorldSector *> expected;
    } cases[] = {
        {5.0f, lpWORLD_RENDERORDER_FRONTTOBACK, {pHigh, pLow}},  // the side holding the camera first
        {5.0f, lpWORLD_RENDERORDER_BACKTOFRONT, {pLow, pHigh}},
        {-5.0f, lpWORLD_RENDERORDER_FRONTTOBACK, {pLow, pHigh}},
        {-5.0f, lpWORLD_RENDERORDER_BACKTOFRONT, {pHigh, pLow}},
        {20.0f, lpWORLD_RENDERORDER_FRONTTOBACK, {pHigh}},  // the frustum (x 10..30) misses the low side
    };
    for (const auto &c : cases) {
        LwCamera *pCamera = CameraAt({c.x, 0, 0});
        LpWorldAddCamera(pWorld, pCamera);
        // The order is set before the update because sectors are sorted as they are collected;
        // setting it afterwards would leave the stored list as it was. A new camera for each case
        // makes sure there is a synchronisation to do.
        LpWorldSetRenderOrder(pWorld, c.order);
        ASSERT_TRUE(Update(pCamera));
        EXPECT_EQ(FrustumSectors(pCamera), c.expected) << c.x << " order " << c.order;
        LpWorldRemoveCamera(pWorld, pCamera);
        LwCameraDestroy(pCamera);
    }
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldMembershipTest, TheFrustumArrayGrowsByFiftyAndKeepsWhatItFoundWhenItCannot) {
    // 51 slabs of x one unit wide, all in a wide frustum.
    LpWorld *pWorld = LpWorldCreate(&kSmallBox);
    // Each pass splits the rightmost sector and then moves to the new plane's right child, so the
    // planes at x -25, -24 and so on up to 24 form a chain. Fifty splits of one sector leave 51.
    void **ppSlot = &pWorld->topSector;
    for (int i = 0; i < 50; ++i) {
        const float x = -25.0f + float(i);
        Split(ppSlot, kAxisX, x, x, x);
        ppSlot = &static_cast<LpPlaneSector *>(*ppSlot)->rightChild;
    }
    _lpWorldSetupSectorBoundingBoxes(pWorld);
    // The frustum is as wide to each side as it is deep. At the box's near face, z -50, it is 50
    // deep and already covers x and y from -50 to 50, so no sector is missed.
    LwCamera *pCamera = CameraAt({0, 0, -100}, 500.0f);
    LpWorldAddCamera(pWorld, pCamera);
    ASSERT_TRUE(Update(pCamera));
    const LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    // The array starts empty, grows to 50, and the 51st sector makes it grow once more: 51 used
    // out of 100.
    EXPECT_EQ(pExt->frustumSectorCount, 51);
    EXPECT_EQ(pExt->frustumSectorCapacity, 100);
    EXPECT_EQ(LwTestMemory::s_Live.at(pExt->frustumSectors).m_uHint, 0x1030507u);

    // A second camera whose array cannot grow past its first 50 entries.
    LwCamera *pOther = CameraAt({0, 0, -100}, 500.0f);
    LpWorldAddCamera(pWorld, pOther);
    // Requests up to the size of 50 pointers still succeed, so the first growth works and the one
    // to 100 entries is refused. The limit is lifted straight after the update so that it touches
    // nothing else.
    LwTestMemory::s_uRefuseAbove = 50 * sizeof(void *);
    ASSERT_TRUE(Update(pOther));
    LwTestMemory::s_uRefuseAbove = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    // The refusal costs the 51st sector and nothing more: the update succeeds, the error is set,
    // and the first 50 entries match those of the camera that had room.
    EXPECT_EQ(_lpCameraWorldExt(pOther)->frustumSectorCount, 50);
    EXPECT_EQ(FrustumSectors(pOther)[49], FrustumSectors(pCamera)[49]);

    for (LwCamera *p : {pCamera, pOther}) {
        LpWorldRemoveCamera(pWorld, p);
        LwCameraDestroy(p);
    }
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldMembershipTest, ACameraCloneGetsItsSourcesWorldButNoFrustumArray) {
    LpWorld *pWorld = LpWorldCreate(&kGameBoxWorldMembership);
    LwCamera *pCamera = CameraAt({0, 0, 0});
    LpWorldAddCamera(pWorld, pCamera);
    ASSERT_TRUE(Update(pCamera));
    // Cloned after an update, when the source already has a frustum array. A clone sharing that
    // pointer would have it freed a second time on destruction, so it must start with none and
    // collect its own.
    LwCamera *pClone = LwCameraClone(pCamera);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(LwCameraGetWorld(pClone), pWorld);
    EXPECT_EQ(_lpCameraWorldExt(pClone)->frustumSectors, nullptr);
    EXPECT_EQ(_lpCameraWorldExt(pClone)->savedBeginUpdate, CameraBeginUpdate) << "the clone's own hooks are saved";
    // The active hook must differ from the saved one. Had the clone saved the world's hook as its
    // predecessor, the chain would lead back into itself.
    EXPECT_EQ(pClone->beginUpdateHook, WorldCameraBeginUpdate);
    ASSERT_TRUE(Update(pClone));
    EXPECT_EQ(FrustumSectors(pClone).size(), 1u);

    // Destroyed while in the world: the message, and the world no longer counts it.
    LwCameraDestroy(pClone);
    // The diagnostic is a report, not a refusal: the clone is destroyed all the same, and the
    // source camera can still be removed normally below.
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Camera destroyed whilst still in a world");
    LpWorldRemoveCamera(pWorld, pCamera);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

// ---- Atomics and ties -------------------------------------------------------------------------

std::map<LpAtomic *, int> s_drawn;

// A render callback gets no data pointer, so the counts live in a map at file level. A test that
// uses it must clear it first, as addresses may be reused.
LpAtomic *CountRender(LpAtomic *pAtomic) {
    ++s_drawn[pAtomic];
    return pAtomic;
}

// Adapts the sector renderer to the callback form of the frustum walk and passes its answer on
// unchanged.
LpWorldSector *RenderSector(LpWorldSector *pSector, void *) { return WorldSectorRenderAtomics(pSector); }

TEST_F(LpWorldMembershipTest, AnAtomicAcrossTwoSectorsIsTiedToBothAndDrawnOncePerUpdate) {
    LpWorld *pWorld = TwoSectorWorld();
    LpAtomic *pAtomic = AtomicAt({0, 0, 5}, 1.0f);  // reaches x -1..1: both sides of x = 0
    LpAtomic *pFar = AtomicAt({20, 0, 5}, 1.0f);    // only the high side
    s_drawn.clear();
    for (LpAtomic *p : {pAtomic, pFar}) {
        LpAtomicSetRenderCallBack(p, CountRender);
        EXPECT_EQ(LpWorldAddAtomic(pWorld, p), pWorld);
        EXPECT_EQ(LpAtomicGetWorld(p), pWorld);
        EXPECT_TRUE(SectorsOf(p).empty()) << "ties come with the next synchronisation";
    }
    LwCamera *pCamera = CameraAt({0, 0, 0});
    LpWorldAddCamera(pWorld, pCamera);

    LpWorldSector *pLow = Left(pWorld);
    auto *pHigh = static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pWorld->topSector)->rightChild);
    // Both sectors hold a tie to pAtomic, so drawing once for each tie would give 2 after the
    // first update. The expected counts are 1 and then 2, which also shows that the second update
    // lets it be drawn again.
    for (int iUpdate = 1; iUpdate <= 2; ++iUpdate) {
        ASSERT_NE(LwCameraBeginUpdate(pCamera), nullptr);
        EXPECT_EQ(FrustumSectors(pCamera).size(), 2u);
        LwCameraForAllSectorsInFrustum(pCamera, RenderSector, nullptr);
        ASSERT_NE(LwCameraEndUpdate(pCamera), nullptr);
        EXPECT_EQ(s_drawn[pAtomic], iUpdate);
        EXPECT_EQ(s_drawn[pFar], 0) << "outside the frustum (x 20 at z 5 is beyond x = z)";
    }
    // New ties at the head of both lists: the high side was reached second.
    EXPECT_EQ(SectorsOf(pAtomic), (std::vector<LpWorldSector *>{pHigh, pLow}));
    std::vector<LpAtomic *> atomics;
    LpWorldSectorForAllAtomics(pHigh, CollectObject<LpAtomic>, &atomics);
    // Which of the two atomics was tied last depends on the order their frames were synchronised
    // in, so the result is sorted before comparing.
    std::sort(atomics.begin(), atomics.end());
    EXPECT_EQ(atomics, Sorted({pFar, pAtomic}));
    atomics.clear();
    LpWorldSectorForAllCollisionAtomics(pLow, CollectObject<LpAtomic>, &atomics);
    EXPECT_EQ(atomics, (std::vector<LpAtomic *>{pAtomic}));

    // Moving it rebuilds its ties at the next synchronisation.
    const LwV3d right = {10, 0, 0};
    // The move takes the atomic to x 9 to 11, wholly on the high side. The old tie to the low
    // sector must go as well, so a sync replaces the ties and does not add to them.
    LwFrameTranslate(LpAtomicGetFrame(pAtomic), &right, lwCOMBINEPOSTCONCAT);
    ASSERT_TRUE(Update(pCamera));
    EXPECT_EQ(SectorsOf(pAtomic), (std::vector<LpWorldSector *>{pHigh}));

    // Leaving the world drops the ties at once, without waiting for a synchronisation.
    EXPECT_EQ(LpWorldRemoveAtomic(pWorld, pAtomic), pWorld);
    EXPECT_EQ(LpAtomicGetWorld(pAtomic), nullptr);
    EXPECT_TRUE(SectorsOf(pAtomic).empty());
    LpAtomicDestroy(pAtomic);
    LpAtomicDestroy(pFar);  // still in the world: the message, and its ties go
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Atomic destroyed whilst still in a world");
    // A tie left in the sector's list would refer to a destroyed atomic, so destroying pFar inside
    // the world has to unlink it here too.
    EXPECT_TRUE(_lwLinkListEmpty(&pHigh->atomicTies));
    LpWorldRemoveCamera(pWorld, pCamera);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldMembershipTest, ATieThatCannotBeHadStopsTheWalkAndKeepsTheTiesMade) {
    LpWorld *pWorld = TwoSectorWorld();
    LpAtomic *pAtomic = AtomicAt({0, 0, 5}, 1.0f);
    LpWorldAddAtomic(pWorld, pAtomic);
    LwFrameGetLTM(LpAtomicGetFrame(pAtomic));  // the frame synchronised: only ties allocate below
    LwTestMemory::s_iCount = 0;
    // The engine runs with free lists off, so each tie is an allocation of its own. The first, for
    // the low sector, succeeds; the second, for the high one, fails.
    LwTestMemory::s_iFailAt = 2;
    // Calling the hook directly keeps other allocations out of the count. It returns the object
    // even though a tie is lost, so the error code is where the failure shows.
    EXPECT_EQ(pAtomic->object.sync(&pAtomic->object), &pAtomic->object);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    EXPECT_EQ(SectorsOf(pAtomic), (std::vector<LpWorldSector *>{Left(pWorld)}));
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uHint, lpWORLDTIEHINT);
    LpWorldRemoveAtomic(pWorld, pAtomic);
    LpAtomicDestroy(pAtomic);
    LpWorldDestroy(pWorld);
}

// Removing the atomic destroys the very tie the walk is standing on. The walk must therefore hold
// its place by other means and not read the current tie after the callback.
LpAtomic *RemoveFromItsWorld(LpAtomic *pAtomic, void *pData) {
    static_cast<std::vector<LpAtomic *> *>(pData)->push_back(pAtomic);
    LpWorldRemoveAtomic(LpAtomicGetWorld(pAtomic), pAtomic);
    return pAtomic;
}

TEST_F(LpWorldMembershipTest, ASectorWalkGoesOnWhenItsCallbackRemovesTheCurrentAtomic) {
    LpWorld *pWorld = LpWorldCreate(&kGameBoxWorldMembership);
    LwCamera *pCamera = CameraAt({0, 0, 0});
    std::vector<LpAtomic *> added;
    for (int i = 0; i < 3; ++i) {
        added.push_back(AtomicAt({float(i), 0, 5}, 0.5f));
        LpWorldAddAtomic(pWorld, added.back());
    }
    // The camera is in no world; its update serves to synchronise the atomics' frames and so make
    // their ties.
    ASSERT_TRUE(Update(pCamera));
    auto *pSector = static_cast<LpWorldSector *>(pWorld->topSector);
    std::vector<LpAtomic *> visited;
    LpWorldSectorForAllAtomics(pSector, RemoveFromItsWorld, &visited);
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, Sorted(added)) << "each once, whatever their order";
    EXPECT_TRUE(_lwLinkListEmpty(&pSector->atomicTies));
    for (LpAtomic *p : added) {
        LpAtomicDestroy(p);
    }
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

// ---- Frustum queries ---------------------------------------------------------------------------

struct QueryCount {
    int count = 0;
    int stopAfter = 0;  // 0: never
};

// Counts before comparing, so the count is at least 1 at the test and a stopAfter of 0 never
// matches. With stopAfter 1 the first atomic already gets the null answer.
LpAtomic *CountAtomic(LpAtomic *pAtomic, void *pData) {
    auto *pCount = static_cast<QueryCount *>(pData);
    return ++pCount->count == pCount->stopAfter ? nullptr : pAtomic;
}

TEST_F(LpWorldMembershipTest, AnAtomicInThreeFrustumSectorsIsReportedOncePerQueryPastSixteenBits) {
    // Sectors x < -1, -1..1, > 1; the atomic (radius 2 at x 0) reaches all three.
    LpWorld *pWorld = LpWorldCreate(&kSmallBox);
    // The second split must go through the rightChild field of the first plane. Passing the
    // address of pRight would change that local variable and leave the tree at two sectors.
    LpWorldSector *pRight = Split(&pWorld->topSector, kAxisX, -1.0f, -1.0f, -1.0f);
    void **ppRightSlot = &static_cast<LpPlaneSector *>(pWorld->topSector)->rightChild;
    ASSERT_EQ(*ppRightSlot, pRight);
    Split(ppRightSlot, kAxisX, 1.0f, 1.0f, 1.0f);
    _lpWorldSetupSectorBoundingBoxes(pWorld);

    LpAtomic *pAtomic = AtomicAt({0, 0, 5}, 2.0f);
    LpAtomic *pBehind = AtomicAt({0, 0, -5}, 1.0f);  // tied, but outside the frustum
    LpWorldAddAtomic(pWorld, pAtomic);
    LpWorldAddAtomic(pWorld, pBehind);
    LwCamera *pCamera = CameraAt({0, 0, 0});
    LpWorldAddCamera(pWorld, pCamera);
    ASSERT_TRUE(Update(pCamera));
    ASSERT_EQ(FrustumSectors(pCamera).size(), 3u);
    ASSERT_EQ(SectorsOf(pAtomic).size(), 3u);
    // The sphere spans x -1 to 1 exactly and so touches both planes, yet it is tied to the middle
    // sector alone: a mere touch makes no tie.
    ASSERT_EQ(SectorsOf(pBehind).size(), 1u);

    int iWrong = 0;
    // More than 65536 queries: with a 16-bit counter the values would repeat, and an atomic still
    // carrying an old mark could be taken for one already reported.
    for (int i = 0; i < 70000; ++i) {
        QueryCount count;
        EXPECT_EQ(LwCameraForAllAtomicsInFrustum(pCamera, CountAtomic, &count), pCamera);
        iWrong += count.count != 1;
    }
    EXPECT_EQ(iWrong, 0);
    // Holds because each atomic query raises the counter by one and nothing before the loop runs
    // one; FrustumSectors does not count. An extra query above would break this check.
    EXPECT_EQ(_lpWorldObjectGlobals()->queryCounter, 70000);

    // A null answer ends the query.
    LpAtomic *pSecond = AtomicAt({0.5f, 0, 5}, 0.1f);
    LpWorldAddAtomic(pWorld, pSecond);
    ASSERT_TRUE(Update(pCamera));
    QueryCount stop{0, 1};
    LwCameraForAllAtomicsInFrustum(pCamera, CountAtomic, &stop);
    EXPECT_EQ(stop.count, 1);

    // An atomic whose frame is gone is never in the frustum.
    LwFrame *pFrame = LpAtomicGetFrame(pSecond);
    LwFrameDestroy(pFrame);
    // TearDown would otherwise destroy the same frame again.
    std::erase(m_frames, pFrame);
    QueryCount all;
    LwCameraForAllAtomicsInFrustum(pCamera, CountAtomic, &all);
    EXPECT_EQ(all.count, 1);

    for (LpAtomic *p : {pAtomic, pBehind, pSecond}) {
        LpWorldRemoveAtomic(pWorld, p);
        LpAtomicDestroy(p);
    }
    LpWorldRemoveCamera(pWorld, pCamera);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

// Set as the clump's own callback, because the clump query takes no callback argument and hands
// over just the data pointer.
LpClump *CountClump(LpClump *pClump, void *pData) {
    static_cast<std::vector<LpClump *> *>(pData)->push_back(pClump);
    return pClump;
}

TEST_F(LpWorldMembershipTest, AClumpInTheWorldBringsItsObjectsAndIsReportedOncePerQuery) {
    LpWorld *pWorld = TwoSectorWorld();
    LpClump *pClump = LpTestClump();  // three atomics, a light and a camera
    LpClumpSetCallBack(pClump, CountClump);
    EXPECT_EQ(LpWorldAddClump(pWorld, pClump), pWorld);
    EXPECT_EQ(LpClumpGetWorld(pClump), pWorld);
    EXPECT_EQ(LpWorldGetNumClumps(pWorld), 1);
    // The clump is linked directly behind the list head. Its atomics, lights and camera were
    // placed in the same world by the one call.
    EXPECT_EQ(pWorld->worldClumps.m_pNext, &pClump->worldLink);
    std::vector<LpAtomic *> atomics;
    LpClumpForAllAtomics(pClump, CollectObject<LpAtomic>, &atomics);
    std::vector<LpLight *> lights;
    LpClumpForAllLights(pClump, CollectObject<LpLight>, &lights);
    std::vector<LwCamera *> cameras;
    LpClumpForAllCameras(pClump, CollectObject<LwCamera>, &cameras);
    ASSERT_EQ(atomics.size(), 3u);
    ASSERT_EQ(lights.size(), 1u);
    ASSERT_EQ(cameras.size(), 1u);
    for (LpAtomic *p : atomics) {
        EXPECT_EQ(LpAtomicGetWorld(p), pWorld);
    }
    EXPECT_EQ(LpLightGetWorld(lights[0]), pWorld);
    EXPECT_EQ(pWorld->globalLights.m_pNext, &lights[0]->worldLink);
    EXPECT_EQ(LwCameraGetWorld(cameras[0]), pWorld);

    // Looking at the clump from behind it: its atomics sit at z 0 and 4.
    LwCamera *pCamera = CameraAt({0, 0, -3});
    LpWorldAddCamera(pWorld, pCamera);
    ASSERT_TRUE(Update(pCamera));
    // Three atomics could each bring the clump up, but it is reported once. The second pass shows
    // that the mark left by the first query does not hide it from the next.
    for (int i = 0; i < 2; ++i) {
        std::vector<LpClump *> reported;
        EXPECT_EQ(LwCameraForAllClumpsInFrustum(pCamera, &reported), pCamera);
        EXPECT_EQ(reported, (std::vector<LpClump *>{pClump}));
    }
    EXPECT_EQ(_lpClumpWorldExt(pClump)->queryMark, _lpWorldObjectGlobals()->queryCounter);

    EXPECT_EQ(LpWorldRemoveClump(pWorld, pClump), pWorld);
    EXPECT_EQ(LpClumpGetWorld(pClump), nullptr);
    EXPECT_EQ(LpWorldGetNumClumps(pWorld), 0);
    for (LpAtomic *p : atomics) {
        EXPECT_EQ(LpAtomicGetWorld(p), nullptr);
        EXPECT_TRUE(SectorsOf(p).empty());
    }
    EXPECT_EQ(LpLightGetWorld(lights[0]), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pWorld->globalLights));
    EXPECT_EQ(LwCameraGetWorld(cameras[0]), nullptr);

    // Again, now in no world: null and the world plug-in's error 4.
    EXPECT_EQ(LpWorldRemoveClump(pWorld, pClump), nullptr);
    LwError error;
    LwErrorGet(&error);
    // The code 4 has its meaning only together with the plug-in's ID, so both are checked.
    EXPECT_EQ(error.m_iPluginID, lpWORLDPLUGINID);
    EXPECT_EQ(error.m_iErrorCode, lpWORLDERRORCLUMPNOTINWORLD);

    LpClumpDestroy(pClump);
    LpWorldRemoveCamera(pWorld, pCamera);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

// A walk over a world's clumps whose callback takes clumps out: the walk
// goes on with the clump that follows in the list at that time.
struct ClumpWalk {
    LpWorld *world;
    LpClump *take;  // the clump to take out at the first visit
    bool destroy;
    std::vector<LpClump *> visited;
};

// Takes the chosen clump out at the first visit only. The returned pointer merely says go on; the
// cases that destroy a clump pick one other than the clump being visited, so a live pointer is
// returned.
LpClump *VisitAndTakeOut(LpClump *pClump, void *pData) {
    auto *pWalk = static_cast<ClumpWalk *>(pData);
    pWalk->visited.push_back(pClump);
    if (pWalk->visited.size() == 1 && pWalk->take) {
        LpWorldRemoveClump(pWalk->world, pWalk->take);
        if (pWalk->destroy) {
            LpClumpDestroy(pWalk->take);
        }
    }
    return pWalk->visited.size() < 10 ? pClump : nullptr;  // a walk that loops ends here
}

TEST_F(LpWorldMembershipTest, AClumpWalkGoesOnWhenItsCallbackTakesClumpsOut) {
    struct Case {
        const char *what;
        int take;  // in list order; -1 none
        bool destroy;
        std::vector<int> visited;
    };
    // The chosen clump goes while clump 0 is visited. Without 1 the walk steps from 0 to 2;
    // without 2 it ends after 1; without 0 itself it still finds 1 and 2, although its own place
    // in the list is gone.
    const Case cases[] = {
        {"nothing taken out", -1, false, {0, 1, 2}},
        {"the current clump", 0, false, {0, 1, 2}},
        {"the next clump", 1, false, {0, 2}},
        {"the next clump, destroyed", 1, true, {0, 2}},
        {"the last clump", 2, false, {0, 1}},
    };
    for (const Case &c : cases) {
        LpWorld *pWorld = LpWorldCreate(&kSmallBox);
        std::vector<LpClump *> clumps(3);
        for (LpClump *&pClump : clumps) {
            pClump = LpClumpCreate();
        }
        for (auto it = clumps.rbegin(); it != clumps.rend(); ++it) {
            LpWorldAddClump(pWorld, *it);  // each at the head: the list holds them in vector order
        }
        ClumpWalk walk{pWorld, c.take >= 0 ? clumps[size_t(c.take)] : nullptr, c.destroy, {}};
        EXPECT_EQ(LpWorldForAllClumps(pWorld, VisitAndTakeOut, &walk), pWorld) << c.what;
        std::vector<LpClump *> expected;
        for (int i : c.visited) {
            expected.push_back(clumps[size_t(i)]);
        }
        EXPECT_EQ(walk.visited, expected) << c.what;
        EXPECT_EQ(LpWorldGetNumClumps(pWorld), c.take >= 0 ? 2 : 3) << c.what;
        // Once the walk is over, the world's saved position is back at the list head, so a later
        // removal has no stale position to deal with.
        EXPECT_EQ(pWorld->currentClumpLink, &pWorld->worldClumps) << c.what;
        for (size_t i = 0; i < clumps.size(); ++i) {
            // The clump taken out is in no world any more and is destroyed here unless the
            // callback did so. The others must leave the world first.
            if (int(i) == c.take) {
                if (!c.destroy) {
                    LpClumpDestroy(clumps[i]);
                }
                continue;
            }
            LpWorldRemoveClump(pWorld, clumps[i]);
            LpClumpDestroy(clumps[i]);
        }
        LpWorldDestroy(pWorld);
    }
}

TEST_F(LpWorldMembershipTest, CloningAClumpInAWorldPutsTheCloneThereButCloningAnAtomicDoesNot) {
    LpWorld *pWorld = LpWorldCreate(&kGameBoxWorldMembership);
    LpClump *pClump = LpTestClump();
    LpWorldAddClump(pWorld, pClump);
    LpClump *pClone = LpClumpClone(pClump);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(LpClumpGetWorld(pClone), pWorld);
    EXPECT_EQ(LpWorldGetNumClumps(pWorld), 2);
    std::vector<LpAtomic *> atomics;
    LpClumpForAllAtomics(pClone, CollectObject<LpAtomic>, &atomics);
    ASSERT_EQ(atomics.size(), 3u);
    for (LpAtomic *p : atomics) {
        EXPECT_EQ(LpAtomicGetWorld(p), pWorld);
    }
    // The source atomic is in a world, but its lone clone joins none. It still gets the world's
    // sync hook, so it can be added later like a newly created one.
    LpAtomic *pLoose = LpAtomicClone(atomics[0]);
    ASSERT_NE(pLoose, nullptr);
    EXPECT_EQ(LpAtomicGetWorld(pLoose), nullptr);
    EXPECT_EQ(pLoose->object.sync, WorldAtomicSync);
    LpAtomicDestroy(pLoose);

    // A clump destroyed in its world leaves it (it used to stay linked once freed).
    LpClumpDestroy(pClone);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Clump destroyed whilst still in a world");
    EXPECT_EQ(LpWorldGetNumClumps(pWorld), 1);
    EXPECT_EQ(pWorld->worldClumps.m_pNext, &pClump->worldLink);
    // Walking from the head over the one remaining clump back to the head shows that the destroyed
    // clone's link is out of the circle.
    EXPECT_EQ(pWorld->worldClumps.m_pNext->m_pNext, &pWorld->worldClumps);

    // Destroying the world takes the remaining clump out with its atomics.
    LpWorldDestroy(pWorld);
    // Destroying a world releases its clumps without destroying them: the clump and its atomics
    // survive with their world pointers cleared, and the test still has to destroy the clump.
    EXPECT_EQ(LpClumpGetWorld(pClump), nullptr);
    atomics.clear();
    LpClumpForAllAtomics(pClump, CollectObject<LpAtomic>, &atomics);
    EXPECT_EQ(LpAtomicGetWorld(atomics[0]), nullptr);
    LpClumpDestroy(pClump);
}

// ---- Lights -------------------------------------------------------------------------------------

TEST_F(LpWorldMembershipTest, LocalLightsAreTiedToTheSectorsTheyReachGlobalLightsToAll) {
    LpWorld *pWorld = TwoSectorWorld();
    LpWorldSector *pLow = Left(pWorld);
    auto *pHigh = static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pWorld->topSector)->rightChild);
    LpLight *pLocal = LpLightCreate(lpLIGHTLOCAL | 1);
    LpLightSetFrame(pLocal, FrameAt({-3, 0, 0}));
    LpLightSetRadius(pLocal, 2.0f);  // x -5..-1: the low side only
    LpLight *pGlobal = LpLightCreate(1);
    EXPECT_EQ(LpWorldAddLight(pWorld, pLocal), pWorld);
    EXPECT_EQ(LpWorldAddLight(pWorld, pGlobal), pWorld);
    EXPECT_EQ(pWorld->localLights.m_pNext, &pLocal->worldLink);
    EXPECT_EQ(pWorld->globalLights.m_pNext, &pGlobal->worldLink);
    LwCamera *pCamera = CameraAt({0, 0, 0});
    ASSERT_TRUE(Update(pCamera));  // synchronises the light's frame

    EXPECT_EQ(SectorsOf(pLocal), (std::vector<LpWorldSector *>{pLow}));
    // A global light has no ties to follow; it counts for the whole tree, low side first. A local
    // light's sectors come from its tie list instead, newest tie first, as the check after the
    // radius change shows.
    EXPECT_EQ(SectorsOf(pGlobal), (std::vector<LpWorldSector *>{pLow, pHigh}));
    std::vector<LpLight *> lights;
    LpWorldSectorForAllLights(pLow, CollectObject<LpLight>, &lights);
    // Lights tied to the sector come before the world's global ones.
    EXPECT_EQ(lights, (std::vector<LpLight *>{pLocal, pGlobal}));
    lights.clear();
    LpWorldSectorForAllLights(pHigh, CollectObject<LpLight>, &lights);
    EXPECT_EQ(lights, (std::vector<LpLight *>{pGlobal}));

    // Growing the radius reaches both sides at the next synchronisation.
    LpLightSetRadius(pLocal, 4.0f);
    // With radius 4 at x -3 the light reaches x -7 to 1 and crosses the split. Its frame did not
    // move, so changing the radius alone must be enough to cause the next synchronisation.
    ASSERT_TRUE(Update(pCamera));
    EXPECT_EQ(SectorsOf(pLocal), (std::vector<LpWorldSector *>{pHigh, pLow}));

    // Destroyed while in the world: the message, out of the lists and the sectors.
    LpLightDestroy(pLocal);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Light destroyed whilst still in a world");
    EXPECT_TRUE(_lwLinkListEmpty(&pWorld->localLights));
    EXPECT_TRUE(_lwLinkListEmpty(&pLow->lightTies));
    EXPECT_TRUE(_lwLinkListEmpty(&pHigh->lightTies));
    EXPECT_EQ(LpWorldRemoveLight(pWorld, pGlobal), pWorld);
    EXPECT_EQ(LpLightGetWorld(pGlobal), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pWorld->globalLights));
    LpLightDestroy(pGlobal);
    LwCameraDestroy(pCamera);
    LpWorldDestroy(pWorld);
}

// Stands in for the saved sync hook that the world's hook calls first.
LwObjectHasFrame *FailingSync(LwObjectHasFrame *) { return nullptr; }

TEST_F(LpWorldMembershipTest, AFailingSavedSyncIsReported) {
    LpWorld *pWorld = LpWorldCreate(&kGameBoxWorldMembership);
    LpLight *pLight = LpLightCreate(lpLIGHTLOCAL | 1);
    LpLightSetFrame(pLight, FrameAt({0, 0, 0}));
    LpWorldAddLight(pWorld, pLight);
    _lpLightWorldExt(pLight)->savedSync = FailingSync;
    // The two kinds differ when the saved hook fails: the light's sync still returns the light and
    // sets an error, while the atomic's returns null. Neither makes ties.
    EXPECT_EQ(pLight->object.sync(&pLight->object), &pLight->object) << "the light all the same";
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
    EXPECT_TRUE(_lwLinkListEmpty(&pLight->sectorTies));

    LpAtomic *pAtomic = AtomicAt({0, 0, 0}, 1.0f);
    LpWorldAddAtomic(pWorld, pAtomic);
    _lpAtomicWorldExt(pAtomic)->savedSync = FailingSync;
    EXPECT_EQ(pAtomic->object.sync(&pAtomic->object), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pAtomic->sectorTies));

    LpWorldRemoveAtomic(pWorld, pAtomic);
    LpAtomicDestroy(pAtomic);
    LpWorldRemoveLight(pWorld, pLight);
    LpLightDestroy(pLight);
    LpWorldDestroy(pWorld);
}

// A list holding exactly the given link, whole in both directions.
bool HoldsOnly(const LwLLLink *pHead, const LwLLLink *pLink) {
    // Both directions are checked because linking the same node in twice can make it point to
    // itself, which a look at the head's next pointer alone would not show.
    return pHead->m_pNext == pLink && pHead->m_pPrev == pLink && pLink->m_pNext == pHead && pLink->m_pPrev == pHead;
}

TEST_F(LpWorldMembershipTest, AddingALightOrClumpAlreadyInAWorldDoesNothing) {
    LpWorld *pFirst = LpWorldCreate(&kGameBoxWorldMembership), *pSecond = LpWorldCreate(&kGameBoxWorldMembership);
    struct Row {
        const char *m_pName;
        LpLight *m_pLight;
        // A pointer to member lets one row name the same list in either world, so the loop can
        // check that the first holds the light and the second stays empty.
        LwLLLink LpWorld::*m_pList;
    };
    LpLight *pLocal = LpLightCreate(lpLIGHTLOCAL | 1);
    LpLightSetFrame(pLocal, FrameAt({0, 0, 0}));
    for (const Row &row : {Row{"local light", pLocal, &LpWorld::localLights},
                           Row{"global light", LpLightCreate(1), &LpWorld::globalLights}}) {
        SCOPED_TRACE(row.m_pName);
        // Adds to the same world twice and then to another. Each call returns the world it was
        // given although the light stays in pFirst, so the return value does not tell where the
        // light is.
        for (LpWorld *pWorld : {pFirst, pFirst, pSecond}) {
            EXPECT_EQ(LpWorldAddLight(pWorld, row.m_pLight), pWorld);
        }
        EXPECT_EQ(LpLightGetWorld(row.m_pLight), pFirst);
        EXPECT_TRUE(HoldsOnly(&(pFirst->*row.m_pList), &row.m_pLight->worldLink));
        EXPECT_TRUE(_lwLinkListEmpty(&(pSecond->*row.m_pList)));
        LpWorldRemoveLight(pFirst, row.m_pLight);
        EXPECT_TRUE(_lwLinkListEmpty(&(pFirst->*row.m_pList)));
        LpLightDestroy(row.m_pLight);
    }
    LpClump *pClump = LpTestClump();
    for (LpWorld *pWorld : {pFirst, pFirst, pSecond}) {
        EXPECT_EQ(LpWorldAddClump(pWorld, pClump), pWorld);
    }
    EXPECT_EQ(LpClumpGetWorld(pClump), pFirst);
    EXPECT_EQ(LpWorldGetNumClumps(pFirst), 1);
    EXPECT_EQ(LpWorldGetNumClumps(pSecond), 0);
    EXPECT_TRUE(HoldsOnly(&pFirst->worldClumps, &pClump->worldLink));
    EXPECT_EQ(LpWorldRemoveClump(pFirst, pClump), pFirst);
    EXPECT_TRUE(_lwLinkListEmpty(&pFirst->worldClumps));
    // The test clump brought a global light with it; an empty list shows that removing the clump
    // took the light out as well.
    EXPECT_TRUE(_lwLinkListEmpty(&pFirst->globalLights));
    LpClumpDestroy(pClump);
    LpWorldDestroy(pSecond);
    LpWorldDestroy(pFirst);
}

}  // namespace
