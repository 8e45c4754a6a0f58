/*
 * Checks how triangles are grouped into meshes and how a mesh header survives its stream chunk.
 * The fixture opens an engine for each test and supplies two materials. The building cases fill a
 * build mesh, hand it to _lpMeshOptimise and compare the resulting counts, materials and indices.
 * The chunk cases write a header with _lpMeshWrite, or lay out the words by hand, and read the
 * bytes back through ReadMesh. Recorded error codes and the number of live allocations show that
 * bad chunks are refused and that headers are released.
 */
#include "SceneLib/world/LpMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

struct LpMeshTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    LpMaterial *m_pA = nullptr, *m_pB = nullptr;
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        m_pA = LpMaterialCreate();
        m_pB = LpMaterialCreate();
        const LwRGBA translucent = {255, 255, 255, 128};
        LpMaterialSetColor(m_pB, &translucent);
        // Drops any error left by the setup, so that a later check sees only what the test itself
        // caused.
        LwTakeErrorCode();
    }
    void TearDown() override {
        LpMaterialDestroy(m_pA);
        LpMaterialDestroy(m_pB);
    }
};

// Copies the indices out so that they compare by value. Only for headers that carry indices: after
// a native read the pointer has no index storage behind it.
std::vector<LwUInt16> Indices(LpMeshHeader *pHeader, LwUInt32 uMesh) {
    const LpMesh &mesh = LpMeshHeaderMeshes(pHeader)[uMesh];
    return std::vector<LwUInt16>(mesh.indices, mesh.indices + mesh.indexCount);
}

TEST_F(LpMeshTest, EmptyBuildMeshesShareTheZeroHeader) {
    LpMeshHeader *pHeader = _lpMeshOptimise(_lpBuildMeshCreate(0), 0);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(pHeader->meshCount, 0);
    EXPECT_EQ(pHeader->totalIndexCount, 0u);
    // Neither the spare capacity of 4 nor the request for strips matters: without triangles the
    // result is the same shared header.
    EXPECT_EQ(_lpMeshOptimise(_lpBuildMeshCreate(4), 1), pHeader);
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(_lpMeshDestroy(pHeader), 1);  // never freed
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LpMeshOwnerHead owner = {{lpMESHOWNERGEOMETRY, 0, 0, 0, nullptr}, 0};
    // A zeroed list is enough here, because materials are looked up once per mesh and there is
    // none.
    LpMaterialList list{};
    EXPECT_EQ(_lpMeshSize(pHeader, &owner), 12);
    const Bytes chunk = Written([&](LwStream *s) { _lpMeshWrite(pHeader, &owner, s, &list); });
    EXPECT_EQ(chunk, Bytes(12, 0));
    EXPECT_EQ(_lpMeshOptimise(nullptr, 0), nullptr);
    // Called directly, a builder makes a header of its own without meshes.
    for (LpMeshTriStripMethod fpBuild : {_lpTriListMeshGenerate, LpBuildMeshGenerateTrivialTriStrip}) {
        LpBuildMesh *pEmpty = _lpBuildMeshCreate(0);
        LpMeshHeader *pOwn = fpBuild(pEmpty, nullptr);
        ASSERT_NE(pOwn, nullptr);
        EXPECT_NE(pOwn, pHeader);
        EXPECT_EQ(pOwn->meshCount, 0);
        EXPECT_EQ(pOwn->totalIndexCount, 0u);
        _lpMeshDestroy(pOwn);
        // A builder called directly leaves the build mesh to its caller, so it is destroyed here
        // along with the header.
        _lpBuildMeshDestroy(pEmpty);
    }
}

TEST_F(LpMeshTest, TriangleListsGroupByMaterialOpaqueFirst) {
    LpBuildMesh *pBuild = _lpBuildMeshCreate(1);  // too small: grows one record at a time
    _lpBuildMeshAddTriangle(pBuild, m_pA, 0, 1, 2, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pB, 3, 4, 5, 1, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 6, 7, 8, 0, 0, 0, 0);
    EXPECT_EQ(pBuild->triangleCapacity, 3u);
    // Asking for the next serial number uses it up, so the header built below gets the one after
    // it. The cast keeps the sum in 16 bits, where 0xFFFF is followed by 0.
    const LwUInt16 uSerial = LwUInt16(_lpMeshGetNextSerialNumber() + 1);
    LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 0);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(pHeader->flags, 0u);
    EXPECT_EQ(pHeader->serialNumber, uSerial);
    ASSERT_EQ(pHeader->meshCount, 2);
    EXPECT_EQ(pHeader->totalIndexCount, 9u);
    EXPECT_EQ(LpMeshHeaderMeshes(pHeader)[0].material, m_pA);
    EXPECT_EQ(LpMeshHeaderMeshes(pHeader)[0].indexCount, 6u);
    EXPECT_EQ(LpMeshHeaderMeshes(pHeader)[1].material, m_pB);
    EXPECT_EQ(Indices(pHeader, 1), (std::vector<LwUInt16>{3, 4, 5}));
    EXPECT_EQ(LpMeshHeaderGetPrimType(pHeader), PrimTriList);
    _lpMeshDestroy(pHeader);
}

// A triangle that shares a vertex with one already taken in the current pass waits for a later
// pass. In the second case the first two triangles have no vertex in common and go out in pass 1,
// while (2, 3, 65535) touches both and follows in pass 2, so the output keeps the input order.
TEST_F(LpMeshTest, TrianglesSharingAVertexGoToLaterPasses) {
    struct Case {
        std::vector<std::tuple<int, int, int>> m_triangles;
        std::vector<LwUInt16> m_expected;
    };
    const Case aCases[] = {
        // Pass 1: (0,1,2), (5,6,7); pass 2: (2,3,4), (5,5,7).
        {{{0, 1, 2}, {2, 3, 4}, {5, 6, 7}, {5, 5, 7}}, {0, 1, 2, 5, 6, 7, 2, 3, 4, 5, 5, 7}},
        // Vertex 65535 is a vertex like any other, even three times in one triangle.
        {{{0, 1, 2}, {65535, 65535, 65535}, {2, 3, 65535}}, {0, 1, 2, 65535, 65535, 65535, 2, 3, 65535}},
    };
    for (const Case &test : aCases) {
        LpBuildMesh *pBuild = _lpBuildMeshCreate(LwUInt32(test.m_triangles.size()));
        for (auto [a, b, c] : test.m_triangles) {
            _lpBuildMeshAddTriangle(pBuild, m_pA, a, b, c, 0, 0, 0, 0);
        }
        LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 0);
        ASSERT_NE(pHeader, nullptr);
        // All triangles use one material, so mesh 0 holds the whole output.
        EXPECT_EQ(Indices(pHeader, 0), test.m_expected);
        _lpMeshDestroy(pHeader);
    }
}

TEST_F(LpMeshTest, PrimitiveTypesAndTrivialStrips) {
    // Bit 0x100 lies outside the primitive codes, so it shows whether the setter keeps the other
    // flags.
    LpMeshHeader header = {0x100, 0, 0, 0, 0};
    EXPECT_EQ(LpMeshHeaderSetPrimType(&header, PrimTriStrip)->flags, 0x101u);
    const LwPrimitiveType aTypes[] = {PrimLineList, PrimPolyLine, PrimTriList, PrimTriStrip, PrimTriFan, PrimPointList};
    const LwUInt32 aFlags[] = {0x04, 0x08, 0x00, 0x01, 0x02, 0x10};
    // The same header is reused, so each type must also clear the code before it: after the line
    // list's 0x104, the polyline has to give 0x108 and not 0x10C.
    for (int i = 0; i < 6; ++i) {
        LpMeshHeaderSetPrimType(&header, aTypes[i]);
        EXPECT_EQ(header.flags, 0x100 | aFlags[i]);
        EXPECT_EQ(LpMeshHeaderGetPrimType(&header), aTypes[i]);
    }
    // Codes with no type, inside the table and past it, as a stream may carry them.
    for (LwUInt32 uFlags : {0x103u, 0x11u, 0x20u, 0x21u, 0xFFu}) {
        // _lpMeshRead stores the flags word as it finds it, so the getter has to have an answer
        // for codes that no setter produces.
        header.flags = uFlags;
        EXPECT_EQ(LpMeshHeaderGetPrimType(&header), PrimNAPrimitive) << uFlags;
    }

    LpBuildMesh *pBuild = _lpBuildMeshCreate(3);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 0, 1, 2, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 2, 1, 3, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pB, 4, 5, 6, 1, 0, 0, 0);
    // The trivial method turns each triangle into a mesh of its own, so the two triangles of m_pA
    // stay apart and three meshes come out where a triangle list would have two.
    LpMeshSetTriStripMethod(LpBuildMeshGenerateTrivialTriStrip, nullptr);
    LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 1);
    // Reset before the first assertion, because a failing ASSERT returns at once and would leave
    // the method installed.
    LpMeshSetTriStripMethod(nullptr, nullptr);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(pHeader->flags, 0x01u);
    EXPECT_EQ(pHeader->serialNumber, 0);
    ASSERT_EQ(pHeader->meshCount, 3);
    EXPECT_EQ(Indices(pHeader, 1), (std::vector<LwUInt16>{2, 1, 3}));
    EXPECT_EQ(LpMeshHeaderMeshes(pHeader)[1].material, m_pA);
    _lpMeshDestroy(pHeader);
}


// Reads a chunk body, without its chunk header, from memory. The stream works on a copy since
// LwMemory takes a writable pointer. The result may outlive both stream and copy, because
// _lpMeshRead stores the indices behind the mesh records; its material pointers still depend on
// the list.
LpMeshHeader *ReadMesh(const Bytes &bytes, const void *pOwner, const LpMaterialList *pList, LwInt32 iVertices) {
    Bytes copy = bytes;
    LwMemory mem = {copy.data(), LwUInt32(copy.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LpMeshHeader *pHeader = _lpMeshRead(pIn, pOwner, pList, iVertices);
    LwStreamClose(pIn, nullptr);
    return pHeader;
}

TEST_F(LpMeshTest, AnEmptyHeaderReadWhenTheSerialWrapsIsStillFreed) {
    // Makes the two reads below take the serials 0xFFFF and 0. The second header is then zero in
    // every field, yet it has its own allocation, which _lpMeshDestroy must free, unlike the
    // shared empty header.
    static_cast<LpMeshModuleGlobals *>(_lwEngineGlobals(meshModule))->nextSerialNumber = 0xFFFF;
    LpMeshOwnerHead plain = {{lpMESHOWNERGEOMETRY, 0, 0, 0, nullptr}, 0};
    LpMaterialList list{};
    const size_t uLive = LwTestMemory::s_Live.size();
    for (LwUInt16 uSerial : {0xFFFF, 0x0000}) {
        LpMeshHeader *pRead = ReadMesh(Bytes(12, 0), &plain, &list, 0);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->serialNumber, uSerial);
        EXPECT_EQ(_lpMeshDestroy(pRead), 1);
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << "serial " << uSerial;
    }
}

// Written by hand: every field its own value, so reading two of them in the wrong order fails.
TEST_F(LpMeshTest, AHandWrittenChunkFillsEachField) {
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    for (LpMaterial *pMaterial : {m_pA, m_pB}) {
        _lpMaterialListAppendMaterial(&list, pMaterial);
    }
    Bytes chunk;
    lwmalformed::AppendWords(chunk, {
                                        0x00020101, 2, 5,  // flags (strips, with upper bits), mesh count, total index count
                                        3, 1, 4, 5, 6,     // mesh 0: index count, material index, indices
                                        2, 0, 0x10007, 8,  // mesh 1, its first index past any vertex until patched below
                                    });
    LpMeshOwnerHead plain = {{lpMESHOWNERGEOMETRY, 0, 0, 0, nullptr}, 0};
    // 0x10007 is refused; patched to 7 the chunk reads.
    EXPECT_EQ(ReadMesh(chunk, &plain, &list, 9), nullptr);
    // Cut to 16 bits, 0x10007 would become 7, a valid vertex here. The refusal shows that the
    // reader checks the full 32-bit value and not the narrowed one.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    // Word 10 is mesh 1's first index, after three head words, five words of mesh 0 and two of
    // mesh 1. Its byte 2, in little-endian order, holds the 1 of 0x10007, so clearing it leaves 7.
    chunk[4 * 10 + 2] = 0;
    // The highest index is 8, so nine vertices are the fewest that let this chunk through.
    LpMeshHeader *pRead = ReadMesh(chunk, &plain, &list, 9);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->flags, 0x00020101u);
    EXPECT_EQ(pRead->meshCount, 2);
    EXPECT_EQ(pRead->totalIndexCount, 5u);
    EXPECT_EQ(pRead->meshOffset, 0u);
    EXPECT_EQ(LpMeshHeaderGetPrimType(pRead), PrimTriStrip);
    EXPECT_EQ(LpMeshHeaderMeshes(pRead)[0].material, m_pB);
    EXPECT_EQ(Indices(pRead, 0), (std::vector<LwUInt16>{4, 5, 6}));
    EXPECT_EQ(LpMeshHeaderMeshes(pRead)[1].material, m_pA);
    EXPECT_EQ(Indices(pRead, 1), (std::vector<LwUInt16>{7, 8}));
    EXPECT_EQ(Written([&](LwStream *s) { _lpMeshWrite(pRead, &plain, s, &list); }), chunk);
    _lpMeshDestroy(pRead);
    _lpMaterialListDeinitialize(&list);
}

TEST_F(LpMeshTest, ChunksKeepTheirIndicesAndMaterialIndices) {
    // Used by a triangle but never put in the list, so the writer finds no entry for it and falls
    // back to index 0.
    LpMaterial *pMissing = LpMaterialCreate();
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    for (LpMaterial *pMaterial : {m_pA, m_pB, m_pA}) {
        _lpMaterialListAppendMaterial(&list, pMaterial);
    }
    LpBuildMesh *pBuild = _lpBuildMeshCreate(3);
    _lpBuildMeshAddTriangle(pBuild, m_pA, 0, 1, 2, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, pMissing, 3, 4, 5, 2, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, m_pB, 1, 2, 3, 1, 0, 0, 0);
    LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 0);
    ASSERT_EQ(pHeader->meshCount, 3);

    LpMeshOwnerHead plain = {{lpMESHOWNERGEOMETRY, 0, 0, 0, nullptr}, 0};
    LpMeshOwnerHead native = {{lpMESHOWNERWORLD, 0, 0, 0, nullptr}, lpMESHOWNERNATIVE};
    const Bytes chunk = Written([&](LwStream *s) { _lpMeshWrite(pHeader, &plain, s, &list); });
    ASSERT_EQ(LwInt32(chunk.size()), _lpMeshSize(pHeader, &plain));
    EXPECT_EQ(chunk.size(), 12 + 3 * 8 + 9 * 4u);
    std::vector<LwInt32> materialIndices;
    // Each mesh has one triangle and takes 8 + 4 * 3 = 20 bytes, so the meshes start at 12, 32 and
    // 52 and their material indices lie at 16, 36 and 56.
    for (size_t at = 12; at < chunk.size(); at += 8 + 4 * 3) {
        LwInt32 i;
        std::memcpy(&i, &chunk[at + 4], 4);
        materialIndices.push_back(i);
    }
    EXPECT_EQ(materialIndices, (std::vector<LwInt32>{2, 0, 1}));  // A listed twice: the higher; missing: 0

    LpMeshHeader *pRead = ReadMesh(chunk, &plain, &list, 6);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->meshCount, 3);
    EXPECT_EQ(Indices(pRead, 2), Indices(pHeader, 2));
    EXPECT_EQ(LpMeshHeaderMeshes(pRead)[1].material, m_pA);  // the missing one came back as entry 0
    Bytes expected = chunk;
    expected[36] = 2;  // mesh 1 now holds A: written as A's higher entry
    EXPECT_EQ(Written([&](LwStream *s) { _lpMeshWrite(pRead, &plain, s, &list); }), expected);
    _lpMeshDestroy(pRead);

    // The native chunk loses only the index words: its head still gives a total of 9 and each mesh
    // still gives a count of 3.
    const Bytes counts = Written([&](LwStream *s) { _lpMeshWrite(pHeader, &native, s, &list); });
    EXPECT_EQ(counts.size(), 12 + 3 * 8u);
    // Zero vertices are accepted because the reader compares indices with the vertex count only
    // when the chunk carries them.
    pRead = ReadMesh(counts, &native, &list, 0);
    ASSERT_NE(pRead, nullptr);
    for (LwUInt32 m = 0; m < 3; ++m) {
        // Without indices the reader never advances its index pointer, so the three meshes share
        // the address just past the last mesh record. No index storage was allocated there, so it
        // must not be read.
        EXPECT_EQ(LpMeshHeaderMeshes(pRead)[m].indices, reinterpret_cast<LwUInt16 *>(LpMeshHeaderMeshes(pRead) + 3));
    }
    _lpMeshDestroy(pRead);

    // Refusals: a material index outside the list, counts above the total, an index past the vertices.
    const size_t uLive = LwTestMemory::s_Live.size();
    auto Patched = [&](size_t at, LwInt32 value) {
        Bytes bad = chunk;
        std::memcpy(&bad[at], &value, 4);
        return bad;
    };
    // Offset 16 is mesh 0's material index, where 3 is one past the list's end. A count of 4 at
    // offset 12 takes in mesh 1's count word as an index, so mesh 1's material is then read as 3
    // and refused. The mesh count at offset 4 no longer fits 16 bits and fails before the header
    // is allocated. Offset 20 is the first index, and 7 is past the six vertices.
    for (const Bytes &bad : {Patched(16, 3), Patched(16, -1), Patched(12, 4), Patched(4, 0x10000), Patched(20, 7)}) {
        EXPECT_EQ(ReadMesh(bad, &plain, &list, 6), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    }
    EXPECT_EQ(ReadMesh(chunk, &plain, &list, 5), nullptr);  // vertex 5 past five vertices
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    _lpMeshDestroy(pHeader);
    _lpMaterialListDeinitialize(&list);
    LpMaterialDestroy(pMissing);
}

}  // namespace
