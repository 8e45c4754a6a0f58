/*
 * Takes world chunks through write, read and write again, and feeds the reader bytes that are
 * patched or built by hand, to pin down both the stream's layout and what is refused. Write turns
 * a world into bytes and ReadWorldStream turns bytes back into a world or null; between the two,
 * Put overwrites fields at offsets that RootAt and Layout work out. Byte equality of a second
 * write covers the fields that no check names. The refusal tests also count the live blocks of
 * LwTestMemory around a read, so a failed read that leaks shows up. The later helpers build chunks
 * without the world writer, for a tree it refuses and for field values that tell one slot from
 * another.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "SceneLib/LwMalformedMutations.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTestWorld.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// The engine is a member, so a test gets its own: gtest builds a new fixture object for each test.
struct LpWorldStreamTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        // The plugin is attached before the engine opens and starts. A failure of either step is
        // fatal, and gtest then skips the test's body.
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
    }
};

// Returns the whole world chunk, its 12-byte header included. A failed write is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value, and the helper goes on
// to close the stream.
Bytes Write(const LpWorld *pWorld) {
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    EXPECT_NE(LpWorldStreamWrite(pWorld, pStream), nullptr);
    LwMemory memory = {nullptr, 0};
    // Closing the memory stream hands its buffer over through memory; the bytes are copied out and
    // the buffer is then freed here.
    LwStreamClose(pStream, &memory);
    Bytes bytes(memory.start, memory.start + memory.length);
    LwFree(memory.start);
    return bytes;
}

// Reads the world chunk the bytes hold; null with the error on record.
LpWorld *ReadWorldStream(Bytes bytes) {
    // The bytes come in by value because LwMemory wants a writable pointer; the copy outlives the
    // stream, which is closed before the return.
    LwMemory memory = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    // LwStreamFindChunk takes the world's header off the stream, and LpWorldStreamRead starts
    // right behind it.
    LpWorld *pWorld = LwStreamFindChunk(pStream, lpID_WORLD, nullptr, nullptr) ? LpWorldStreamRead(pStream) : nullptr;
    LwStreamClose(pStream, nullptr);
    return pWorld;
}

// Overwrites sizeof(T) bytes in place and does not grow the vector, so T must be exactly as wide
// as the stored field. The memcpy lets uAt have any alignment.
template <typename T>
void Put(Bytes &bytes, size_t uAt, T value) {
    std::memcpy(&bytes[uAt], &value, sizeof value);
}

LpWorldSector *CollectWorldStream(LpWorldSector *pSector, void *pData) {
    static_cast<std::vector<LpWorldSector *> *>(pData)->push_back(pSector);
    return pSector;
}

// The walk goes to the left child first, so in a world of one plane index 0 is the left sector and
// index 1 the right one.
std::vector<LpWorldSector *> Sectors(LpWorld *pWorld) {
    std::vector<LpWorldSector *> sectors;
    LpWorldForAllWorldSectors(pWorld, CollectWorldStream, &sectors);
    return sectors;
}

// Where the parts of a written world sit: the structure after two headers,
// then the material list, then the root chunk.
constexpr size_t kStructure = 24;
// The root chunk's header starts here: 24 + 64 ends the world's structure at 88, the material
// list's own header ends at 100, and the list's size comes on top. The size is asked of the living
// world, so call this before destroying it.
size_t RootAt(const LpWorld *pWorld) { return kStructure + 64 + 12 + _lpMaterialListStreamGetSize(&pWorld->materialList); }

// Compares a world of one plane and two overlapping sectors with its copy read from the stream,
// then reads the chunk's structures one by one to check the stored fields themselves.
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
    // The size function leaves out the chunk's own header, hence the 12.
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
    // The stream holds just the tight box of a sector. Its bounding box is worked out again from
    // the world's box and the planes above it, so the first comparison tests that derivation and
    // the second the stored values.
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
    // Equal bytes also cover the fields that the loop above leaves out.
    EXPECT_EQ(Write(pRead), first);

    // The world's box is stored sup first, a sector's tight box inf first.
    LwMemory memory = {const_cast<LwUInt8 *>(first.data()), LwUInt32(first.size())};
    // The structures have to be asked for in stream order, as the stream moves forward only:
    // world, plane, then the first sector, which is the left one.
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LpWorldChunkInfo world;
    LpPlaneSectorChunkInfo plane;
    LpWorldSectorChunkInfo sector;
    LwInt32 iBytes = 0;
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_WORLD, nullptr, nullptr));
    ASSERT_NE(_lpWorldChunkInfoRead(pStream, &world, &iBytes), nullptr);
    // The count includes the structure's header: 12 + 64.
    EXPECT_EQ(iBytes, 76);
    EXPECT_EQ(world.boundingBox.sup.y, 10.0f);
    EXPECT_EQ(world.boundingBox.inf.y, -10.0f);
    // The origin is stored negated, so an origin of 1 is written as -1.
    EXPECT_EQ(world.invWorldOrigin.x, -1.0f);
    EXPECT_EQ(world.format & WorldSectorsOverlap, WorldSectorsOverlap);
    EXPECT_EQ(world.numPlaneSectors, 1);
    EXPECT_EQ(world.numWorldSectors, 2);
    EXPECT_EQ(world.numVertices, 6);
    EXPECT_EQ(world.numTriangles, 2);
    EXPECT_EQ(world.colSectorSize, 0);
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_PLANESECTOR, nullptr, nullptr));
    ASSERT_NE(_lpPlaneSectorChunkInfoRead(pStream, &plane, &iBytes), nullptr);
    // The type is the byte offset of the component the plane cuts: 0 is x, 4 is y and 8 is z.
    EXPECT_EQ(plane.type, 4);
    EXPECT_EQ(plane.leftBound, 1.0f);
    EXPECT_EQ(plane.rightBound, -1.0f);
    EXPECT_EQ(plane.leftIsWorldSector, 1);
    ASSERT_TRUE(LwStreamFindChunk(pStream, lpID_WORLDSECTOR, nullptr, nullptr));
    ASSERT_NE(_lpWorldSectorChunkInfoRead(pStream, &sector, &iBytes), nullptr);
    EXPECT_EQ(sector.inf.y, -4.0f);
    EXPECT_EQ(sector.sup.y, -2.0f);
    // One header, 44 bytes of fixed fields, then for each of the three vertices a position (12), a
    // packed normal (4), a colour (4) and a coordinate pair (8), and one triangle of 8: 148 bytes
    // together.
    EXPECT_EQ(iBytes, LwInt32(12 + 44 + 3 * (12 + 4 + 4 + 8) + 8));
    LwStreamClose(pStream, nullptr);

    LpWorldDestroy(pRead);
    LpWorldDestroy(pWorld);
}

// Counts the live blocks that carry the hint 0x3000B, the one ChainWorld allocates its planes
// with. Other allocations made during a read do not disturb the count.
size_t WorldBlocks() {
    size_t uBlocks = 0;
    for (const auto &[p, block] : LwTestMemory::s_Live) {
        uBlocks += block.m_uHint == 0x3000B ? 1 : 0;
    }
    return uBlocks;
}

// Covers the world without planes, whose root is the sector itself, and checks that destroying a
// read world gives back what the read allocated.
TEST_F(LpWorldStreamTest, ACreatedWorldRewritesExactlyAndReadsAsOneBlock) {
    // LwBBox lists sup before inf, so the positive corner comes first.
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
    // No plane cuts the root sector, so it takes over the world's whole box.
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
    // The ninth word of the world's structure is colSectorSize, at byte 32. Any world written here
    // holds 0 there, and the nonzero value is what makes the reader refuse.
    Put<LwInt32>(bytes, kStructure + 32, 4);
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(ReadWorldStream(bytes), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_BADVERSION);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "The BSP has not been exported since VE3.03, and contains collision data that is "
                                       "incompatible with the current version.");
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// Pins the version at which the triangle layout changes: 0x36001 still has the material in front,
// 0x36002 has it last.
TEST_F(LpWorldStreamTest, OlderSectorsStoreTheMaterialFirst) {
    struct Case {
        LwUInt32 version;
        LwUInt16 v0, v1, v2, material;
    };
    // Both rows fit the same four stored half words, 2 0 1 3. Material first gives material 2 over
    // vertices 0, 1, 3; material last gives vertices 2, 0, 1 with material 3.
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
    // These point at the first field of a structure, behind its header. In the left sector, +0 is
    // the material base, +4 the triangle count and +8 the vertex count.
    size_t plane, left, leftTriangle;
};
BspLayout Layout(const LpWorld *pWorld) {
    const size_t uRoot = RootAt(pWorld);
    // The plane's fields follow two headers, 24 bytes. The left sector's follow another 24 bytes
    // of plane structure and two more headers, which makes 72.
    return {uRoot + 24, uRoot + 72, uRoot + 72 + 44 + 3 * (12 + 4 + 4 + 8)};
}

// Patches one field of a good chunk at a time. Each case starts from a fresh copy of the seed, so
// a refusal can be put down to that one field.
TEST_F(LpWorldStreamTest, InconsistentTreesAreRefusedAsReadErrors) {
    LpWorld *pWorld = LpTestBspWorld();
    const Bytes seed = Write(pWorld);
    const BspLayout at = Layout(pWorld);
    LpWorldDestroy(pWorld);
    struct Case {
        const char *name;
        size_t offset;
        LwInt32 value;
        // Set for the 16-bit fields of a triangle; a 32-bit write there would also change the half
        // word behind it.
        bool halfWord;
    };
    // The seed has 6 vertices, 2 triangles, 1 plane, 2 sectors and 2 materials, and the values are
    // chosen against those. Zero planes cannot carry two sectors, as a tree of n planes has n + 1
    // leaves. A triangle count of 0 leaves 8 bytes of the sector's structure over. Vertex 3 and
    // material 2 are one past the last index. 0x10004 would pass for 4 if it were cut to 16 bits
    // before the check.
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
        // Taken after the copy is patched, so the read is the only thing measured.
        const size_t uLive = LwTestMemory::s_Live.size();
        EXPECT_EQ(ReadWorldStream(bytes), nullptr) << c.name;
        EXPECT_EQ(LwTakeErrorCode(), E_LW_READ) << c.name;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << c.name;
        // The seed's world is already destroyed, so an entry left in the list would belong to the
        // refused one.
        EXPECT_TRUE(_lwLinkListEmpty(&_lpWorldGlobals()->worldList)) << c.name;
    }
}

// The sorted check warns without failing the read: the world comes back, and no error code is set.
TEST_F(LpWorldStreamTest, AnUnsortedSectorIsOnlyReported) {
    // The left sector's second triangle takes the second material over vertices
    // the first one's run already spans: 3 + 4 runs for 4 vertices.
    LpWorld *pWorld = LpTestBspWorld(2, 4);
    auto *pLeft = static_cast<LpWorldSector *>(static_cast<LpPlaneSector *>(pWorld->topSector)->leftChild);
    pLeft->triangles[1].materialIndex = 1;
    // The material index was changed behind the meshes' back; the lock and unlock build them anew
    // before the world is written.
    LpWorldLock(pWorld);
    ASSERT_NE(LpWorldUnlock(pWorld), nullptr);
    const Bytes bytes = Write(pWorld);
    LpWorldDestroy(pWorld);
    LpWorld *pRead = ReadWorldStream(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Warning: World sector is in an invalid format for LxPipeline rendering. There "
                                       "may be visible artifacts and/or decreased performance.");
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    std::vector<LpWorldSector *> read = Sectors(pRead);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->triangles[1].materialIndex, 1);
    // The reader keeps the triangles in their stored order and does not sort them.
    EXPECT_EQ(Write(pRead), bytes);
    LpWorldDestroy(pRead);
}

// A structure longer than the known 64 bytes is accepted. The reader has to skip the surplus, or
// it would look for the material list 8 bytes too early.
TEST_F(LpWorldStreamTest, ALongerWorldStructureIsReadUpToItsRecord) {
    LpWorld *pWorld = LpTestBspWorld();
    Bytes bytes = Write(pWorld);
    LpWorldDestroy(pWorld);
    LwUInt32 uChunk = 0;
    std::memcpy(&uChunk, &bytes[4], 4);
    // A chunk's length is the second word of its header. The world's length (byte 4) and the
    // structure's (byte 16) both have to grow by the 8 bytes put in, since the one encloses the
    // other.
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
    // The old root becomes the left child and a new empty sector the right one, so the result has
    // iDepth planes and iDepth + 1 sectors. A depth of 0 leaves the created world as it is.
    for (int i = 0; i < iDepth; ++i) {
        auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
        *pPlane = LpPlaneSector{0, 0.0f, pWorld->topSector, LpTestEmptyWorldSector(), 0.0f, 0.0f};
        pWorld->topSector = pPlane;
    }
    LpWorldUnlock(pWorld);
    return pWorld;
}

// Has the library write the header, so that its third word matches the writer's and the result can
// be compared byte for byte. The length excludes the header itself.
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
    // Needs iDepth of at least 1: the new plane's structure below says that its left child is a
    // plane, which a chain of 0 would not give. The result holds iDepth + 1 planes and iDepth + 2
    // sectors.
    LpWorld *pChain = ChainWorld(iDepth);
    const Bytes chain = Write(pChain);
    const size_t uRoot = RootAt(pChain);
    LpWorldDestroy(pChain);
    LpWorld *pCreated = ChainWorld(0);
    const Bytes created = Write(pCreated);
    // The last 12 bytes are the world's empty extension, a bare header, and do not belong to the
    // root chunk.
    const Bytes sector(created.begin() + long(RootAt(pCreated)), created.end() - 12);
    LpWorldDestroy(pCreated);
    const Bytes oldRoot(chain.begin() + long(uRoot), chain.end() - 12);
    // The fourth field marks the right child as a sector, the 0 before it the left child as a
    // plane.
    const LpPlaneSectorChunkInfo plane = {0, 0.0f, 0, 1, 0.0f, 0.0f};
    // 36 is the structure's header plus its 24 bytes; both children follow inside the plane's
    // chunk.
    Bytes root = Header(lpID_PLANESECTOR, 36 + oldRoot.size() + sector.size());
    for (const Bytes &part : {Header(lwID_STRUCT, 24), Bytes(reinterpret_cast<const LwUInt8 *>(&plane),
                                                           reinterpret_cast<const LwUInt8 *>(&plane + 1)),
                              oldRoot, sector}) {
        root.insert(root.end(), part.begin(), part.end());
    }
    Bytes payload(chain.begin() + 12, chain.begin() + long(uRoot));
    // The payload starts behind the world's header, so offsets into it are 12 less than in the
    // whole chunk. The vertex and triangle totals stay as they are because the added sector is
    // empty.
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
    // The writer still accepts this depth, so its output also proves the bytes put together by
    // hand.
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
    // A tree too deep in memory is a range error, while the same depth in a stream is a read
    // error.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    LwStreamClose(pOut, nullptr);
    LpWorldDestroy(pTooDeep);
}

}  // namespace

namespace {

using lwmalformed::AppendWords;
using lwmalformed::RealWord;
constexpr LwUInt32 kStamp = 0x1C020065;

// Builds the header word by word without the library's writer, so the reader is checked against a
// layout spelled out here. The length counts the payload alone, and a payload may itself be made
// of chunks.
Bytes HandChunk(LwUInt32 uType, const Bytes &payload) {
    Bytes chunk;
    AppendWords(chunk, {uType, LwUInt32(payload.size()), kStamp});
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    return chunk;
}

// Puts chunks one after the other in the order given, as the children of an enclosing chunk.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A world sector of uVertices vertices numbered from iFirst (positions, a
// packed normal, a pre-lit colour and one coordinate pair each) and of the
// given triangles, as stored: vertex indices, then the material.
Bytes HandWorldSector(LwUInt32 uBase, LwInt32 iFirst, LwUInt32 uVertices,
                      std::initializer_list<std::array<LwUInt16, 4>> triangles, float fBox) {
    // The order of the arrays is fixed, and which of them are present follows from the world's
    // format: the caller has to set normals, pre-lit colours and one coordinate set to match what
    // is written here.
    Bytes structure;
    AppendWords(structure, {uBase, LwUInt32(triangles.size()), uVertices});
    // The components differ, so a mixed-up axis shows: a box of 1 gives inf -1, -2, -3 and sup 1,
    // 2, 3.
    AppendWords(structure, {RealWord(-fBox), RealWord(-fBox - 1), RealWord(-fBox - 2)});  // inf
    AppendWords(structure, {RealWord(fBox), RealWord(fBox + 1), RealWord(fBox + 2)});      // sup
    // These two words complete the 44 bytes of fixed fields; the test does not check what they
    // hold.
    AppendWords(structure, {9, 0});
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        const float f = float(iFirst + LwInt32(v));
        AppendWords(structure, {RealWord(f), RealWord(f + 0.25f), RealWord(f + 0.5f)});
    }
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        AppendWords(structure, {0xA0B0C000u + LwUInt32(iFirst) + v});
    }
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        // Red is the lowest byte, so counting up changes red alone: vertex 6 is stored as
        // 0x40302016, red 0x16 and alpha 0x40.
        AppendWords(structure, {0x40302010u + LwUInt32(iFirst) + v});  // red 0x10 + i, green 0x20, ...
    }
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        AppendWords(structure, {RealWord(-float(iFirst + LwInt32(v))), RealWord(100.0f + float(iFirst))});
    }
    for (const std::array<LwUInt16, 4> &triangle : triangles) {
        // Two half words share a word, the first one in the low half: 0, 1, 2, 6 becomes
        // 0x00010000 and 0x00060002.
        AppendWords(structure, {LwUInt32(triangle[0]) | LwUInt32(triangle[1]) << 16,
                                LwUInt32(triangle[2]) | LwUInt32(triangle[3]) << 16});
    }
    return HandChunk(lpID_WORLDSECTOR, Joined({HandChunk(lwID_STRUCT, structure), HandChunk(3, {})}));
}

// Checks the reader against bytes the writer had no part in, so a mistake that both made alike
// cannot cancel out as it would in a round trip.
TEST_F(LpWorldStreamTest, AHandWrittenWorldFillsEachField) {
    // Two formats: with overlapping sectors the plane's own bounds count, without them its value.
    for (const bool bOverlap : {true, false}) {
        const LwUInt32 uFormat = LwUInt32(GeometryNormals | GeometryPrelit | GeometryTextured) | 0x00010000u |
                                 (bOverlap ? LwUInt32(WorldSectorsOverlap) : 0u);
        Bytes world;
        // The leading 0 says the root is a plane. The totals have to agree with the sectors below:
        // 3 + 1 triangles, 4 + 3 vertices, 1 plane, 2 sectors.
        AppendWords(world, {0, RealWord(-1.0f), RealWord(-2.0f), RealWord(-3.0f), 4, 7, 1, 2, 0, uFormat});
        AppendWords(world, {RealWord(20.0f), RealWord(21.0f), RealWord(22.0f)});     // sup
        AppendWords(world, {RealWord(-20.0f), RealWord(-21.0f), RealWord(-22.0f)});  // inf
        Bytes count;
        AppendWords(count, {0});
        Bytes plane;
        // Cuts z at 0.5, with both children sectors; the left one reaches up to 2 and the right
        // one down to -1.5. The bounds differ from the value, so it shows which of them the reader
        // took.
        AppendWords(plane, {8, RealWord(0.5f), 1, 1, RealWord(2.0f), RealWord(-1.5f)});
        const Bytes chunk = HandChunk(
            lpID_WORLD,
            Joined({HandChunk(lwID_STRUCT, world), HandChunk(lpID_MATLIST, HandChunk(lwID_STRUCT, count)),
                    HandChunk(lpID_PLANESECTOR,
                              Joined({HandChunk(lwID_STRUCT, plane),
                                      HandWorldSector(5, 0, 4, {{0, 1, 2, 6}, {1, 2, 3, 8}, {3, 0, 2, 10}}, 1.0f),
                                      HandWorldSector(7, 4, 3, {{2, 1, 0, 11}}, 5.0f)})),
                    HandChunk(3, {})}));
        LpWorld *pWorld = ReadWorldStream(chunk);
        ASSERT_NE(pWorld, nullptr) << bOverlap;
        EXPECT_EQ(LpWorldGetFlags(pWorld), LwInt32(uFormat));
        EXPECT_EQ(pWorld->texCoordSetCount, 1);
        EXPECT_EQ(pWorld->origin.x, 1.0f);
        EXPECT_EQ(pWorld->origin.y, 2.0f);
        EXPECT_EQ(pWorld->origin.z, 3.0f);
        EXPECT_EQ(pWorld->boundingBox.sup.x, 20.0f);
        EXPECT_EQ(pWorld->boundingBox.inf.z, -22.0f);
        const auto *pPlane = static_cast<const LpPlaneSector *>(pWorld->topSector);
        EXPECT_EQ(pPlane->type, 8);
        EXPECT_EQ(pPlane->value, 0.5f);
        // Without the overlap flag the stored bounds are passed over and both sides meet at the
        // plane's value.
        EXPECT_EQ(pPlane->leftBound, bOverlap ? 2.0f : 0.5f);
        EXPECT_EQ(pPlane->rightBound, bOverlap ? -1.5f : 0.5f);
        std::vector<LpWorldSector *> sectors = Sectors(pWorld);
        ASSERT_EQ(sectors.size(), 2u);
        // The plane moves one z face of each sector; the other faces stay those of the world's
        // box.
        EXPECT_EQ(sectors[0]->boundingBox.sup.z, pPlane->leftBound);
        EXPECT_EQ(sectors[0]->boundingBox.inf.z, -22.0f);
        EXPECT_EQ(sectors[1]->boundingBox.inf.z, pPlane->rightBound);
        EXPECT_EQ(sectors[1]->boundingBox.sup.y, 21.0f);

        struct Expected {
            LwUInt16 base, triangles, vertices;
            float box;
            LwInt32 first;
            std::array<LwUInt16, 4> lastTriangle;
        };
        // Vertices are numbered through both sectors, so the second one starts at 4 and its last
        // vertex is number 6, with x 6, z 6.5 and u -6.
        const Expected expected[] = {{5, 3, 4, 1.0f, 0, {3, 0, 2, 10}}, {7, 1, 3, 5.0f, 4, {2, 1, 0, 11}}};
        for (size_t i = 0; i < 2; ++i) {
            const LpWorldSector &sector = *sectors[i];
            const Expected &e = expected[i];
            EXPECT_EQ(sector.materialIndexBase, e.base) << i;
            ASSERT_EQ(sector.triangleCount, e.triangles) << i;
            ASSERT_EQ(sector.vertexCount, e.vertices) << i;
            EXPECT_EQ(sector.tightBoundingBox.inf.x, -e.box) << i;
            EXPECT_EQ(sector.tightBoundingBox.inf.z, -e.box - 2) << i;
            EXPECT_EQ(sector.tightBoundingBox.sup.x, e.box) << i;
            EXPECT_EQ(sector.tightBoundingBox.sup.z, e.box + 2) << i;
            // Looks at the last element of each array, which is right only if the counts and the
            // starts of the arrays before it are.
            const LwInt32 last = e.vertices - 1;
            EXPECT_EQ(sector.vertices[last].x, float(e.first + last)) << i;
            EXPECT_EQ(sector.vertices[last].z, float(e.first + last) + 0.5f) << i;
            EXPECT_EQ(sector.normals[last], 0xA0B0C000u + LwUInt32(e.first + last)) << i;
            EXPECT_EQ(sector.preLitColors[last].red, 0x10 + e.first + last) << i;
            EXPECT_EQ(sector.preLitColors[last].alpha, 0x40) << i;
            EXPECT_EQ(sector.texCoords[0][last].u, -float(e.first + last)) << i;
            EXPECT_EQ(sector.texCoords[0][last].v, 100.0f + float(e.first)) << i;
            const LpWorldSectorTriangle &triangle = sector.triangles[e.triangles - 1];
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(triangle.vertexIndices[k], e.lastTriangle[size_t(k)]) << i << " " << k;
            }
            // The material list is empty here, and the stored indices and bases are kept without
            // being held to its range; with two materials in the list, an index of 2 is refused.
            EXPECT_EQ(triangle.materialIndex, e.lastTriangle[3]) << i;
        }
        // Without materials the triangles stay out of the meshes.
        EXPECT_STREQ(_lwdbGetDiagnostic(), "Must have materials assigned to triangles to unlock the world");
        LpWorldDestroy(pWorld);
    }
}

}  // namespace
