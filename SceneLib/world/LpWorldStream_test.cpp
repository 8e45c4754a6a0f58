#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTestWorld.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using Bytes = std::vector<LwUInt8>;

struct LpWorldStreamTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

Bytes Write(const LpWorld *pWorld) {
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    EXPECT_NE(LpWorldStreamWrite(pWorld, pStream), nullptr);
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pStream, &memory);
    Bytes bytes(memory.start, memory.start + memory.length);
    LwFree(memory.start);
    return bytes;
}

// Reads the world chunk the bytes hold; null with the error on record.
LpWorld *ReadWorldStream(Bytes bytes) {
    LwMemory memory = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LpWorld *pWorld = LwStreamFindChunk(pStream, lpID_WORLD, nullptr, nullptr) ? LpWorldStreamRead(pStream) : nullptr;
    LwStreamClose(pStream, nullptr);
    return pWorld;
}

template <typename T>
void Put(Bytes &bytes, size_t uAt, T value) {
    std::memcpy(&bytes[uAt], &value, sizeof value);
}

LpWorldSector *CollectWorldStream(LpWorldSector *pSector, void *pData) {
    static_cast<std::vector<LpWorldSector *> *>(pData)->push_back(pSector);
    return pSector;
}

std::vector<LpWorldSector *> Sectors(LpWorld *pWorld) {
    std::vector<LpWorldSector *> sectors;
    LpWorldForAllWorldSectors(pWorld, CollectWorldStream, &sectors);
    return sectors;
}

// Where the parts of a written world sit: the structure after two headers,
// then the material list, then the root chunk.
constexpr size_t kStructure = 24;
size_t RootAt(const LpWorld *pWorld) { return kStructure + 64 + 12 + _lpMaterialListStreamGetSize(&pWorld->materialList); }

TEST_F(LpWorldStreamTest, AHandBuiltTreeGivesEachSideItsBoundsAndRewritesExactly) {
    LpWorld *pWorld = LpTestBspWorld();
    ASSERT_NE(pWorld, nullptr);
    std::vector<LpWorldSector *> sectors = Sectors(pWorld);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(sectors[0]->boundingBox.inf.y, -10.0f);
    EXPECT_EQ(sectors[0]->boundingBox.sup.y, 1.0f);
    EXPECT_EQ(sectors[1]->boundingBox.inf.y, -1.0f);
    EXPECT_EQ(sectors[1]->boundingBox.sup.y, 10.0f);
    EXPECT_EQ(sectors[1]->boundingBox.inf.x, -10.0f);
    EXPECT_EQ(sectors[0]->boundingBox.sup.z, 10.0f);

    // The union of the stored boxes: y from the left sector's -4 to the right one's 2.5.
    LwBBox tight;
    EXPECT_TRUE(_lpWorldFindBBox(pWorld, &tight));
    EXPECT_EQ(tight.inf.y, -4.0f);
    EXPECT_EQ(tight.sup.y, 2.5f);
    EXPECT_EQ(tight.sup.z, 2.0f);

    const Bytes first = Write(pWorld);
    ASSERT_EQ(first.size(), LpWorldStreamGetSize(pWorld) + 12);
    LpWorld *pRead = ReadWorldStream(first);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->object.internalFlags & WorldSingleBlock);
    EXPECT_TRUE(LpWorldGetFlags(pRead) & WorldSectorsOverlap);
    EXPECT_EQ(pRead->renderOrder, lpWORLD_RENDERORDER_BACKTOFRONT);
    EXPECT_EQ(pRead->origin.z, 3.0f);
    EXPECT_EQ(LpWorldGetNumMaterials(pRead), 2);
    std::vector<LpWorldSector *> read = Sectors(pRead);
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(std::memcmp(&read[i]->boundingBox, &sectors[i]->boundingBox, sizeof(LwBBox)), 0) << i;
        EXPECT_EQ(std::memcmp(&read[i]->tightBoundingBox, &sectors[i]->tightBoundingBox, sizeof(LwBBox)), 0) << i;
        EXPECT_EQ(std::memcmp(read[i]->triangles, sectors[i]->triangles, 8), 0) << i;
        EXPECT_EQ(std::memcmp(read[i]->normals, sectors[i]->normals, 12), 0) << i;
        EXPECT_EQ(LpWorldSectorGetWorld(read[i]), pRead) << i;
        ASSERT_NE(read[i]->meshHeader, nullptr);
        EXPECT_EQ(read[i]->meshHeader->totalIndexCount, sectors[i]->meshHeader->totalIndexCount);
    }
    EXPECT_EQ(read[1]->materialIndexBase, 1);
    EXPECT_EQ(Write(pRead), first);

    // The world's box is stored sup first, a sector's tight box inf first.
    LwMemory memory = {const_cast<LwUInt8 *>(first.data()), LwUInt32(first.size())};
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LpWorldChunkInfo world;
    LpPlaneSectorChunkInfo plane;
    LpWorldSectorChunkInfo sector;
    LwInt32 iBytes = 0;
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_WORLD, nullptr, nullptr));
    ASSERT_NE(_lpWorldChunkInfoRead(pStream, &world, &iBytes), nullptr);
    EXPECT_EQ(iBytes, 76);
    EXPECT_EQ(world.boundingBox.sup.y, 10.0f);
    EXPECT_EQ(world.boundingBox.inf.y, -10.0f);
    EXPECT_EQ(world.invWorldOrigin.x, -1.0f);
    EXPECT_EQ(world.format & WorldSectorsOverlap, WorldSectorsOverlap);
    EXPECT_EQ(world.numPlaneSectors, 1);
    EXPECT_EQ(world.numWorldSectors, 2);
    EXPECT_EQ(world.numVertices, 6);
    EXPECT_EQ(world.numTriangles, 2);
    EXPECT_EQ(world.colSectorSize, 0);
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_PLANESECTOR, nullptr, nullptr));
    ASSERT_NE(_lpPlaneSectorChunkInfoRead(pStream, &plane, &iBytes), nullptr);
    EXPECT_EQ(plane.type, 4);
    EXPECT_EQ(plane.leftBound, 1.0f);
    EXPECT_EQ(plane.rightBound, -1.0f);
    EXPECT_EQ(plane.leftIsWorldSector, 1);
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_WORLDSECTOR, nullptr, nullptr));
    ASSERT_NE(_lpWorldSectorChunkInfoRead(pStream, &sector, &iBytes), nullptr);
    EXPECT_EQ(sector.inf.y, -4.0f);
    EXPECT_EQ(sector.sup.y, -2.0f);
    EXPECT_EQ(iBytes, LwInt32(12 + 44 + 3 * (12 + 4 + 4 + 8) + 8));
    LwStreamClose(pStream, nullptr);

    LpWorldDestroy(pRead);
    LpWorldDestroy(pWorld);
}

size_t WorldBlocks() {
    size_t uBlocks = 0;
    for (const auto &[p, block] : LwTestMemory::s_Live) {
        uBlocks += block.m_uHint == 0x3000B ? 1 : 0;
    }
    return uBlocks;
}

TEST_F(LpWorldStreamTest, ACreatedWorldRewritesExactlyAndReadsAsOneBlock) {
    const LwBBox box = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    const Bytes first = Write(pWorld);
    const size_t uLive = LwTestMemory::s_Live.size();
    const size_t uWorldBlocks = WorldBlocks();
    LpWorld *pRead = ReadWorldStream(first);
    ASSERT_NE(pRead, nullptr);
    // The world, its sector and its arrays are one block.
    EXPECT_EQ(WorldBlocks(), uWorldBlocks + 1);
    auto *pSector = static_cast<LpWorldSector *>(pRead->topSector);
    EXPECT_EQ(pSector->type, lpWORLDSECTOR_TYPE);
    EXPECT_EQ(std::memcmp(&pSector->boundingBox, &box, sizeof box), 0);
    EXPECT_EQ(Write(pRead), first);
    LpWorldDestroy(pRead);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LpWorldDestroy(pWorld);
}

TEST_F(LpWorldStreamTest, CollisionDataIsRefusedAsABadVersion) {
    const LwBBox box = {{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    Bytes bytes = Write(pWorld);
    LpWorldDestroy(pWorld);
    Put<LwInt32>(bytes, kStructure + 32, 4);
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(ReadWorldStream(bytes), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_BADVERSION);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "The BSP has not been exported since VE3.03, and contains collision data that is "
                                       "incompatible with the current version.");
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST_F(LpWorldStreamTest, OlderSectorsStoreTheMaterialFirst) {
    struct Case {
        LwUInt32 version;
        LwUInt16 v0, v1, v2, material;
    };
    for (const Case &c : {Case{0x36001, 0, 1, 3, 2}, Case{0x36002, 2, 0, 1, 3}}) {
        LpWorld *pWorld = ReadWorldStream(LpTestLegacyTriangleWorld(c.version, 4));
        ASSERT_NE(pWorld, nullptr) << std::hex << c.version;
        const LpWorldSectorTriangle &triangle = LpWorldSectorGetTriangles(static_cast<LpWorldSector *>(pWorld->topSector))[0];
        EXPECT_EQ(triangle.vertexIndices[0], c.v0) << std::hex << c.version;
        EXPECT_EQ(triangle.vertexIndices[1], c.v1) << std::hex << c.version;
        EXPECT_EQ(triangle.vertexIndices[2], c.v2) << std::hex << c.version;
        EXPECT_EQ(triangle.materialIndex, c.material) << std::hex << c.version;
        LpWorldDestroy(pWorld);
    }
}

}  // namespace

namespace {

// Offsets in the hand-built world's bytes: the plane's structure, the left
// sector's structure and its triangle (after three vertices' arrays).
struct BspLayout {
    size_t plane, left, leftTriangle;
};
BspLayout Layout(const LpWorld *pWorld) {
    const size_t uRoot = RootAt(pWorld);
    return {uRoot + 24, uRoot + 72, uRoot + 72 + 44 + 3 * (12 + 4 + 4 + 8)};
}

TEST_F(LpWorldStreamTest, InconsistentTreesAreRefusedAsReadErrors) {
    LpWorld *pWorld = LpTestBspWorld();
    const Bytes seed = Write(pWorld);
    const BspLayout at = Layout(pWorld);
    LpWorldDestroy(pWorld);
    struct Case {
        const char *name;
        size_t offset;
        LwInt32 value;
        bool halfWord;
    };
    const Case cases[] = {
        {"an axis that is no component", at.plane, 12, false},
        {"more vertices in the totals than in the sectors", kStructure + 20, 9, false},
        {"fewer triangles in the totals than in the sectors", kStructure + 16, 1, false},
        {"more sectors than the tree's bytes hold", kStructure + 28, 3000, false},
        {"sector counts that make no tree", kStructure + 24, 0, false},
        {"a sector structure longer than its counts call for", at.left + 4, 0, false},
        {"a triangle's vertex beyond its sector", at.leftTriangle, 3, true},
        {"a triangle's material beyond the list", at.leftTriangle + 6, 2, true},
        {"a window base beyond the list", at.left, 2, false},
        {"a vertex count above 16 bits", at.left + 8, 0x10004, false},
    };
    for (const Case &c : cases) {
        Bytes bytes = seed;
        if (c.halfWord) {
            Put<LwUInt16>(bytes, c.offset, LwUInt16(c.value));
        } else {
            Put<LwInt32>(bytes, c.offset, c.value);
        }
        const size_t uLive = LwTestMemory::s_Live.size();
        EXPECT_EQ(ReadWorldStream(bytes), nullptr) << c.name;
        EXPECT_EQ(LwTakeErrorCode(), E_LW_READ) << c.name;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << c.name;
        EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList)) << c.name;
    }
}

TEST_F(LpWorldStreamTest, ALongerWorldStructureIsReadUpToItsRecord) {
    LpWorld *pWorld = LpTestBspWorld();
    Bytes bytes = Write(pWorld);
    LpWorldDestroy(pWorld);
    LwUInt32 uChunk = 0;
    std::memcpy(&uChunk, &bytes[4], 4);
    Put<LwUInt32>(bytes, 4, uChunk + 8);
    Put<LwUInt32>(bytes, kStructure - 8, 64 + 8);
    const LwInt32 aSurplus[2] = {7, 7};
    bytes.insert(bytes.begin() + kStructure + 64, reinterpret_cast<const LwUInt8 *>(aSurplus),
                 reinterpret_cast<const LwUInt8 *>(aSurplus + 2));
    LpWorld *pRead = ReadWorldStream(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Sectors(pRead).size(), 2u);
    LpWorldDestroy(pRead);
}

// A created world whose root is split iDepth times, each new plane above the
// last with an empty sector on its high side.
LpWorld *ChainWorld(int iDepth) {
    const LwBBox box = {{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    for (int i = 0; i < iDepth; ++i) {
        auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
        *pPlane = LpPlaneSector{0, 0.0f, pWorld->topSector, LpTestEmptyWorldSector(), 0.0f, 0.0f};
        pWorld->topSector = pPlane;
    }
    LpWorldUnlock(pWorld);
    return pWorld;
}

Bytes Header(LwUInt32 uType, size_t uLength) {
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    _lwStreamWriteChunkHeader(pStream, uType, LwUInt32(uLength));
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pStream, &memory);
    Bytes bytes(memory.start, memory.start + memory.length);
    LwFree(memory.start);
    return bytes;
}

// The world a chain of iDepth planes writes, put under one plane more whose
// high side is a created world's empty sector: written by hand, as the
// writer refuses a tree deeper than the walks' stack.
Bytes UnderOneMorePlane(int iDepth) {
    LpWorld *pChain = ChainWorld(iDepth);
    const Bytes chain = Write(pChain);
    const size_t uRoot = RootAt(pChain);
    LpWorldDestroy(pChain);
    LpWorld *pCreated = ChainWorld(0);
    const Bytes created = Write(pCreated);
    const Bytes sector(created.begin() + long(RootAt(pCreated)), created.end() - 12);
    LpWorldDestroy(pCreated);
    const Bytes oldRoot(chain.begin() + long(uRoot), chain.end() - 12);
    const LpPlaneSectorChunkInfo plane = {0, 0.0f, 0, 1, 0.0f, 0.0f};
    Bytes root = Header(lpID_PLANESECTOR, 36 + oldRoot.size() + sector.size());
    for (const Bytes &part : {Header(lwID_STRUCT, 24), Bytes(reinterpret_cast<const LwUInt8 *>(&plane),
                                                           reinterpret_cast<const LwUInt8 *>(&plane + 1)),
                              oldRoot, sector}) {
        root.insert(root.end(), part.begin(), part.end());
    }
    Bytes payload(chain.begin() + 12, chain.begin() + long(uRoot));
    Put<LwInt32>(payload, kStructure - 12 + 24, iDepth + 1);
    Put<LwInt32>(payload, kStructure - 12 + 28, iDepth + 2);
    payload.insert(payload.end(), root.begin(), root.end());
    payload.insert(payload.end(), chain.end() - 12, chain.end());  // the world's extension
    Bytes bytes = Header(lpID_WORLD, payload.size());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

TEST_F(LpWorldStreamTest, TreesDeeperThanTheWalksStackAreRefused) {
    // A tree as deep as the walks' stack reads, walks and writes back.
    const Bytes deepest = UnderOneMorePlane(lpWORLD_MAXBSPDEPTH - 1);
    LpWorld *pRead = ReadWorldStream(deepest);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Write(pRead), deepest);
    LpWorldDestroy(pRead);

    // One plane more is refused in a stream...
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(ReadWorldStream(UnderOneMorePlane(lpWORLD_MAXBSPDEPTH)), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);

    // ...and by the walks and the writer in memory.
    LpWorld *pTooDeep = ChainWorld(lpWORLD_MAXBSPDEPTH + 1);
    EXPECT_EQ(_lpWorldSetupSectorBoundingBoxes(pTooDeep), nullptr);
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    EXPECT_EQ(LpWorldStreamWrite(pTooDeep, pOut), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    LwStreamClose(pOut, nullptr);
    LpWorldDestroy(pTooDeep);
}

}  // namespace
