/*
 * Checks skins from creation, through their place in a geometry or atomic chunk, to the blending
 * of vertices with a posed skeleton. Most cases build a geometry with a skin, write it to a byte
 * vector, read it back and compare fields or bytes. The refusal cases go through SkinChunk, which
 * cuts the skin's payload out, lets the test edit it and mends the sizes around it, so that only
 * the edited field is wrong. Tests of ownership compare the number of live blocks in LwTestMemory
 * before and after. All the tests need the engine held by the fixture, since the plug-in
 * registries and the pipelines belong to it.
 */
#include "SceneLib/plugin/skin2/LpSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SceneLib/plugin/skin2/LpTestSkin.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwVector.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace {

using Bytes = std::vector<LwUInt8>;

Bytes ToBytes(const std::function<void(LwStream *)> &write) { return LpTestSkinWritten(write); }

Bytes GeometryBytes(const LpGeometry *pGeometry) {
    return ToBytes([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); });
}

// Opens a memory stream on the bytes, seeks the wanted chunk and gives the stream, now at the
// payload, to the reader. The result is null both when the chunk is not found and when the reader
// refuses it. The vector is taken by value because LwMemory needs a writable pointer, and it
// outlives the stream. The caller destroys what is returned.
template <typename T>
T *ReadChunk(Bytes bytes, LwUInt32 uType, T *(*fpRead)(LwStream *)) {
    LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    T *p = LwStreamFindChunk(s, uType, nullptr, nullptr) ? fpRead(s) : nullptr;
    LwStreamClose(s, nullptr);
    return p;
}

LpGeometry *ReadGeometry(const Bytes &bytes) { return ReadChunk(bytes, lpID_GEOMETRY, LpGeometryStreamRead); }

// The refusal tests call this once before reading and drop the result, so that an error left by an
// earlier step is not taken for the read's own.
LwInt32 LastError() {
    LwError error;
    LwErrorGet(&error);
    return error.m_iErrorCode;
}

// Copies through memcpy because the offset need not be a multiple of four. The offset is not
// checked: four bytes must exist from uAt on.
LwUInt32 Word(const Bytes &b, size_t uAt) {
    LwUInt32 u;
    std::memcpy(&u, &b[uAt], 4);
    return u;
}

void SetWord(Bytes &b, size_t uAt, LwUInt32 u) { std::memcpy(&b[uAt], &u, 4); }

// A geometry chunk split around its skin sub-chunk, the last one of its
// extension (registered after the world plug-in's), so a test can edit the
// payload and put the chunk back together with every size mended.
struct SkinChunk {
    Bytes head;     // the geometry chunk up to the skin sub-chunk's header
    Bytes payload;  // the skin sub-chunk's payload
    // Offset of the extension chunk's own header. Its size word lies 4 bytes further on and must
    // be mended whenever the payload changes length.
    size_t uExtensionAt = 0;

    // Finds the cuts by counting back from the end of the bytes, so the geometry must be the very
    // one they were written from, still carrying its skin. With another geometry the sizes would
    // not match and the cuts would fall inside other data.
    SkinChunk(const Bytes &bytes, const LpGeometry *pGeometry) {
        const size_t uPayload = size_t(_lpSkinGeometrySize(pGeometry, 0, 0));
        // The registry's size counts the payload of the extension, sub-chunk headers included but
        // not the extension's own header. That header is therefore taken off separately on the
        // next line.
        const size_t uExtension = size_t(_lwPluginRegistryGetSize(&geometryTKList, pGeometry));
        uExtensionAt = bytes.size() - uExtension - lwCHUNKHEADERSIZE;
        head.assign(bytes.begin(), bytes.end() - LwInt32(uPayload + lwCHUNKHEADERSIZE));
        payload.assign(bytes.end() - LwInt32(uPayload), bytes.end());
    }
    // Puts the chunk together from the head and iCopies skin sub-chunks, each with a header made
    // from the payload's present length. Tests may therefore lengthen or shorten the payload
    // freely, and two copies give an extension with the skin in it twice.
    Bytes Joined(int iCopies = 1) const {
        Bytes out = head;
        Bytes header = ToBytes([&](LwStream *s) { _lwStreamWriteChunkHeader(s, lwID_SKINPLUGIN, LwUInt32(payload.size())); });
        for (int i = 0; i < iCopies; ++i) {
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), payload.begin(), payload.end());
        }
        // The size is the second word of a chunk header and leaves out the header itself. Both
        // enclosing sizes change with the payload: the geometry chunk's here and the extension's
        // on the next line.
        SetWord(out, 4, LwUInt32(out.size() - lwCHUNKHEADERSIZE));
        SetWord(out, uExtensionAt + 4, LwUInt32(out.size() - uExtensionAt - lwCHUNKHEADERSIZE));
        return out;
    }
};

// Googletest makes a new fixture for each test, so every test starts with an engine of its own. A
// failed assertion in SetUp keeps the test body from running without one.
class LpSkinTest : public ::testing::Test {
protected:
    LpSkinTestEngine m_engine;
    void SetUp() override { ASSERT_TRUE(m_engine.Ready()); }

    // Seven vertices leaning on three bones, optionally split.
    static LpGeometry *SkinnedGeometry(bool bSplit) {
        LpGeometry *pGeometry = LpTestGeometryFull();
        LpSkin *pSkin = LpTestSkinCreate(LpTestSkinPattern(7, 3), 3);
        if (bSplit) {
            LpTestSkinSplit(pSkin);
        }
        // From here the geometry owns the skin, and destroying the geometry is all the cleanup a
        // caller has to do.
        LpSkinGeometrySetSkin(pGeometry, pSkin);
        return pGeometry;
    }
};

const LwPluginRegEntry *Entry(const LwPluginRegistry &registry, LwUInt32 uID) {
    return _lwPluginRegistryFindEntry(&registry, uID);
}

// Counts entries from the head of the list, which is the order of registration. An ID that is not
// there gives -1, which compares as before every real position.
LwInt32 PositionOf(const LwPluginRegistry &registry, LwUInt32 uID) {
    LwInt32 i = 0;
    for (const LwPluginRegEntry *p = registry.m_pFirstRegEntry; p; p = p->m_pNext, ++i) {
        if (p->m_uPluginID == uID) {
            return i;
        }
    }
    return -1;
}

TEST_F(LpSkinTest, AttachRegistersItsPartsAndOpenMakesThePipelineAndTheCache) {
    // Between the world plug-in and the hierarchical animation, as the game attaches them.
    EXPECT_LT(PositionOf(engineTKList, 0x509), PositionOf(engineTKList, lwID_SKINPLUGIN));
    EXPECT_LT(PositionOf(engineTKList, lwID_SKINPLUGIN), PositionOf(engineTKList, 0x11E));
    ASSERT_NE(Entry(engineTKList, lwID_SKINPLUGIN), nullptr);
    EXPECT_EQ(Entry(engineTKList, lwID_SKINPLUGIN)->m_iSize, 0);
    const LwPluginRegEntry *pAtomic = Entry(atomicTKList, lwID_SKINPLUGIN);
    ASSERT_NE(pAtomic, nullptr);
    EXPECT_EQ(pAtomic->m_iSize, 8);
    // No write callback is asked of the atomic's entry, while the geometry's below needs one:
    // skins are written with the geometry, and the atomic's chunk is an older form that is only
    // read.
    EXPECT_TRUE(pAtomic->m_fpReadCB && pAtomic->m_fpGetSizeCB && pAtomic->m_fpAlwaysCB && pAtomic->m_fpRightsCB);
    const LwPluginRegEntry *pGeometry = Entry(geometryTKList, lwID_SKINPLUGIN);
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_EQ(pGeometry->m_iSize, 8);
    EXPECT_TRUE(pGeometry->m_fpReadCB && pGeometry->m_fpWriteCB && pGeometry->m_fpGetSizeCB);

    LxPipeline *pPipeline = LpSkinGetNullPipeline(SkinTypeGeneric);
    ASSERT_NE(pPipeline, nullptr);
    EXPECT_NE(pPipeline, LpAtomicGetDefaultPipeline());
    EXPECT_EQ(pPipeline->ownerPluginId, lwID_SKINPLUGIN);
    EXPECT_EQ(pPipeline->ownerPluginData, 1u);
    EXPECT_EQ(pPipeline->nodeCount, 0u);
    // Both skin types share one pipeline object, so the comparison is of pointers. The type for no
    // skin has none.
    EXPECT_EQ(LpSkinGetNullPipeline(SkinTypeMatFX), pPipeline);
    EXPECT_EQ(LpSkinGetNullPipeline(SkinTypeNone), nullptr);

    auto *pCache = static_cast<LwUInt8 *>(_lpSkinGlobals.matrixCache);
    auto *pAligned = static_cast<LwUInt8 *>(_lpSkinGetAlignedMatrixCache());
    // The entry must be known to exist before it is indexed below, because indexing a map with an
    // unknown key would add an empty entry.
    ASSERT_EQ(LwTestMemory::s_Live.count(pCache), 1u);
    EXPECT_EQ(LwTestMemory::s_Live[pCache].m_uSize, lpSKINCACHESIZE);
    EXPECT_EQ(LwTestMemory::s_Live[pCache].m_uHint, 0x40116u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pAligned) % 16, 0u);
    // Aligning can move the start forward by up to 15 bytes, so the block must be larger than the
    // matrices alone, which take 256 x 64 = 16384 bytes.
    EXPECT_GE(pAligned, pCache);
    EXPECT_LE(pAligned + 256 * sizeof(LwMatrix), pCache + lpSKINCACHESIZE);  // room for 256 matrices
    EXPECT_EQ(std::vector<LwUInt8>(pCache, pCache + lpSKINCACHESIZE), std::vector<LwUInt8>(lpSKINCACHESIZE, 0));
}

TEST_F(LpSkinTest, CreationFindsPositionalMaxWeightsAndUsedBonesInFirstUseOrder) {
    // Minus zero compares equal to zero as a float, yet the case below expects it to count as a
    // weight. Creation must therefore look at the bits of a weight, not compare its value with
    // zero.
    const LwReal fMinusZero = -0.0f;
    struct Case {
        const char *what;
        std::vector<LwMatrixWeights> weights;
        std::vector<LwUInt32> indices;
        LwUInt32 uMaxWeights;
        std::vector<LwUInt8> used;
    };
    // A vertex's count is the number of weights before its first zero, and the skin keeps the
    // largest count. Bones are listed by vertex, then by weight slot, when first met. In the first
    // case vertex 0 gives 2 and 5, and vertex 1 gives 5 again and then 1, hence 2, 5, 1. In the
    // gap case the second weight is zero, so bones 4 and 6 are not reached.
    const std::vector<Case> cases = {
        {"two weights", {{0.6f, 0.4f, 0, 0}, {0.6f, 0.4f, 0, 0}}, {LpTestPackBones(2, 5), LpTestPackBones(5, 1)}, 2, {2, 5, 1}},
        {"a gap stops the count", {{0.5f, 0, 0.5f, 0}}, {LpTestPackBones(3, 4, 6)}, 1, {3}},
        {"a later vertex raises it", {{1, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
         {LpTestPackBones(0), LpTestPackBones(3, 2, 1, 0)}, 4, {0, 3, 2, 1}},
        {"minus zero is set", {{1, fMinusZero, 0, 0}}, {LpTestPackBones(1, 2)}, 2, {1, 2}},
        {"repeats are listed once", {{0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}},
         {LpTestPackBones(3, 1), LpTestPackBones(1, 0), LpTestPackBones(0, 3)}, 2, {3, 1, 0}},
    };
    for (const Case &c : cases) {
        // Seven bones, because the highest index named in the cases is 6.
        const LwUInt32 uVertices = LwUInt32(c.weights.size()), uBones = 7;
        std::vector<LwMatrix> matrices(uBones);
        for (LwUInt32 b = 0; b < uBones; ++b) {
            // Marks each matrix with its bone number, so that the check of matrix 6 below shows
            // that the whole array was copied in order.
            matrices[b].pos.x = float(b);
        }
        LpSkin *pSkin = LpSkinCreate(uVertices, uBones, c.weights.data(), c.indices.data(), matrices.data());
        ASSERT_NE(pSkin, nullptr) << c.what;
        EXPECT_EQ(LpSkinGetVertexBoneNumWeights(pSkin), c.uMaxWeights) << c.what;
        EXPECT_EQ(std::vector<LwUInt8>(pSkin->usedBones, pSkin->usedBones + pSkin->usedBoneCount), c.used) << c.what;
        // One block: used bones, then from a 16-byte boundary matrices, indices, weights.
        ASSERT_EQ(LwTestMemory::s_Live.count(pSkin->dataBlock), 1u);
        // 64 bytes for each matrix, 20 for each vertex (4 of indices and 16 of weights), one for
        // each used bone, and 15 of slack for the alignment. The first case gives 448 + 40 + 3 +
        // 15 = 506.
        EXPECT_EQ(LwTestMemory::s_Live[pSkin->dataBlock].m_uSize, 64 * uBones + 20 * uVertices + c.used.size() + 15);
        EXPECT_EQ(LwTestMemory::s_Live[pSkin->dataBlock].m_uHint, 0x230116u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(LpSkinGetSkinToBoneMatrices(pSkin)) % 16, 0u);
        EXPECT_GE(reinterpret_cast<LwUInt8 *>(pSkin->skinToBone), pSkin->usedBones + pSkin->usedBoneCount);
        EXPECT_EQ(LpSkinGetSkinToBoneMatrices(pSkin)[6].pos.x, 6.0f) << c.what;
        // Compares whole index words, so the bytes of slots without weight must be kept as they
        // were given too.
        EXPECT_EQ(std::memcmp(LpSkinGetVertexBoneIndices(pSkin), c.indices.data(), 4 * uVertices), 0) << c.what;
        EXPECT_EQ(std::memcmp(LpSkinGetVertexBoneWeights(pSkin), c.weights.data(), 16 * uVertices), 0) << c.what;
        EXPECT_EQ(LpSkinGetNumBones(pSkin), uBones);
        EXPECT_FALSE(LpSkinIsSplit(pSkin));
        EXPECT_EQ(LpSkinDestroy(pSkin), nullptr);
    }
}

TEST_F(LpSkinTest, CountsWordCarriesBonesUsedBonesAndWeightsAndAnUnsplitSkinEndsInTwelveBytes) {
    // Seven vertices on four bones each: 28 of 64 bones carry weight.
    LpTestSkinArrays a = LpTestSkinPattern(7, 64);
    for (LwUInt32 v = 0; v < 7; ++v) {
        a.weights[v] = {0.25f, 0.25f, 0.25f, 0.25f};
        // Vertex v takes the bones 4v to 4v + 3, so none is shared and the seven vertices use
        // exactly bones 0 to 27, in rising order.
        a.indices[v] = LpTestPackBones(4 * v, 4 * v + 1, 4 * v + 2, 4 * v + 3);
    }
    LpGeometry *pGeometry = LpTestGeometryFull();
    LpSkinGeometrySetSkin(pGeometry, LpTestSkinCreate(a, 64));
    const Bytes bytes = GeometryBytes(pGeometry);
    SkinChunk chunk(bytes, pGeometry);
    // Counts word, used bones, indices with weights, matrices and the three closing words: 4 + 28
    // + 140 + 4096 + 12 = 4280 bytes.
    ASSERT_EQ(chunk.payload.size(), 4u + 28 + 20 * 7 + 64 * 64 + 12);
    // Bones in the lowest byte, used bones in the next and maximum weights in the third: 64 + 7168
    // + 262144, or 0x41C40.
    EXPECT_EQ(Word(chunk.payload, 0), 64u | 28u << 8 | 4u << 16);
    // An untouched chunk must come back exactly as it was. This checks SkinChunk itself, on which
    // the tests with edited payloads rely.
    EXPECT_EQ(chunk.Joined(), bytes);
    const size_t uSplitAt = chunk.payload.size() - 12;
    EXPECT_EQ(Bytes(chunk.payload.begin() + LwInt32(uSplitAt), chunk.payload.end()), Bytes(12, 0));  // limit, 0, 0
    LpGeometryDestroy(pGeometry);

    LpGeometry *pRead = ReadGeometry(bytes);
    ASSERT_NE(pRead, nullptr);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->boneCount, 64u);
    EXPECT_EQ(pSkin->usedBoneCount, 28u);
    EXPECT_EQ(pSkin->maxWeights, 4u);
    EXPECT_EQ(pSkin->usedBones[27], 27);
    EXPECT_EQ(std::memcmp(pSkin->vertexBones, a.indices.data(), 4 * 7), 0);
    EXPECT_EQ(std::memcmp(pSkin->skinToBone, a.matrices.data(), 64 * 64), 0);
    EXPECT_EQ(GeometryBytes(pRead), bytes);
    LpGeometryDestroy(pRead);
}

// The counts word gives bones and used bones a byte each: a skin of 256
// bones (the most a packed index names) cannot be stored, and its write
// fails rather than storing a word that reads back as another skin.
TEST_F(LpSkinTest, SkinWhoseCountsOutgrowTheCountsWordFailsItsWrite) {
    const struct {
        LwUInt32 m_uBones;
        bool m_bWrites;
    } aCases[] = {{255, true}, {256, false}};
    // 255 is the most a byte holds. 256 would set bit 8, which is the lowest bit of the used-bone
    // count, and leave the bone byte at 0.
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.m_uBones);
        LpGeometry *pGeometry = LpTestGeometryFull();
        LpTestSkinArrays a = LpTestSkinPattern(7, c.m_uBones);
        // Gives the last vertex the highest bone. Index 255 still fits its packed byte, so with
        // 256 bones it is the count that does not fit, not the index.
        a.indices[6] = LpTestPackBones(c.m_uBones - 1, 0);
        LpSkinGeometrySetSkin(pGeometry, LpTestSkinCreate(a, c.m_uBones));
        bool bWritten = false;
        // The result is caught inside the lambda because ToBytes hands back bytes whether or not
        // the write succeeded.
        const Bytes bytes = ToBytes([&](LwStream *s) { bWritten = LpGeometryStreamWrite(pGeometry, s) != nullptr; });
        EXPECT_EQ(bWritten, c.m_bWrites);
        if (c.m_bWrites) {
            LpGeometry *pRead = ReadGeometry(bytes);
            ASSERT_NE(pRead, nullptr);
            ASSERT_NE(LpSkinGeometryGetSkin(pRead), nullptr);
            EXPECT_EQ(LpSkinGeometryGetSkin(pRead)->boneCount, c.m_uBones);
            LpGeometryDestroy(pRead);
        }
        LpGeometryDestroy(pGeometry);
    }
}

// A payload written by hand, a different value in every field, read field by
// field: the chunk's order (counts word, used bones, indices, weights,
// matrices, bone limit, mesh and run counts, remaps, mesh runs, runs) holds
// whatever the writer does. The word's maximum weights (3) and used-bone
// order (2, 0) are kept as stored, not recomputed.
TEST_F(LpSkinTest, HandWrittenSkinPayloadReadsFieldByField) {
    Bytes payload;
    const auto u32 = [&](LwUInt32 u) {
        // Lowest byte first, spelled out by hand so that the expected layout does not depend on
        // the library's own writer.
        for (int i = 0; i < 4; ++i) {
            payload.push_back(LwUInt8(u >> (8 * i)));
        }
    };
    const auto f32 = [&](float f) {
        LwUInt32 u;
        std::memcpy(&u, &f, 4);
        u32(u);
    };
    // Three bones, two used and three weights at most, or 0x030203. The weights below fill only
    // two slots, so a reader that recomputed the maximum would give 2 and be found out.
    u32(3u | 2u << 8 | 3u << 16);
    payload.insert(payload.end(), {2, 0});
    for (LwUInt32 v = 0; v < 7; ++v) {
        // The fourth byte, from 0x70 up, is far beyond the three bones. Its slot has no weight, so
        // the reader must accept it and keep it unchanged.
        u32(LpTestPackBones(v % 3, (v + 1) % 3, 0, 0x70 + v));
    }
    for (LwUInt32 v = 0; v < 7; ++v) {
        f32(0.5f + 0.01f * float(v));
        f32(0.5f - 0.01f * float(v));
        f32(0.0f);
        f32(0.0f);
    }
    // Sixteen words for each of the three matrices, every one with a different value, so that a
    // shifted or swapped word shows.
    for (LwUInt32 i = 0; i < 3 * 16; ++i) {
        f32(float(i) + 0.5f);
    }
    u32(2);  // bone limit
    u32(2);  // meshes
    u32(3);  // runs
    // Three remaps (1, 0, 2), then a start and a length for each mesh (0, 1 and 1, 2), then the
    // same for each run (0, 2 and 2, 1 and 1, 0). Mesh 0 owns run 0 and mesh 1 owns runs 1 and 2.
    // The starts and lengths stay within three runs and three bones, as the reader demands.
    payload.insert(payload.end(), {1, 0, 2, 0, 1, 1, 2, 0, 2, 2, 1, 1, 0});

    // Serves only for the chunk around the skin. Its own payload is replaced below, and Joined
    // mends the sizes for the new length.
    LpGeometry *pGeometry = SkinnedGeometry(false);
    SkinChunk chunk(GeometryBytes(pGeometry), pGeometry);
    LpGeometryDestroy(pGeometry);
    chunk.payload = payload;
    LpGeometry *pRead = ReadGeometry(chunk.Joined());
    ASSERT_NE(pRead, nullptr);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->boneCount, 3u);
    EXPECT_EQ(pSkin->usedBoneCount, 2u);
    EXPECT_EQ(pSkin->maxWeights, 3u);
    EXPECT_EQ(Bytes(pSkin->usedBones, pSkin->usedBones + 2), (Bytes{2, 0}));
    for (LwUInt32 v = 0; v < 7; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(pSkin->vertexBones[v], LpTestPackBones(v % 3, (v + 1) % 3, 0, 0x70 + v));
        EXPECT_EQ(pSkin->vertexWeights[v].w0, 0.5f + 0.01f * float(v));
        EXPECT_EQ(pSkin->vertexWeights[v].w1, 0.5f - 0.01f * float(v));
        EXPECT_EQ(pSkin->vertexWeights[v].w2, 0.0f);
    }
    // Goes through the matrices as raw 4-byte words from the first field on, whichever members the
    // words belong to, and copies each one out before comparing.
    const LwReal *pMatrices = &pSkin->skinToBone[0].right.x;
    for (LwUInt32 i = 0; i < 3 * 16; ++i) {
        LwReal f;
        std::memcpy(&f, reinterpret_cast<const LwUInt8 *>(pMatrices) + 4 * i, 4);
        EXPECT_EQ(f, float(i) + 0.5f) << i;
    }
    EXPECT_EQ(pSkin->boneLimit, 2u);
    EXPECT_EQ(pSkin->splitMeshCount, 2u);
    EXPECT_EQ(pSkin->rleCount, 3u);
    EXPECT_EQ(Bytes(pSkin->boneRemap, pSkin->boneRemap + 3), (Bytes{1, 0, 2}));
    EXPECT_EQ(pSkin->meshRleCount[0].startIndex, 0);
    EXPECT_EQ(pSkin->meshRleCount[0].length, 1);
    EXPECT_EQ(pSkin->meshRleCount[1].startIndex, 1);
    EXPECT_EQ(pSkin->meshRleCount[1].length, 2);
    const LwUInt8 aRuns[3][2] = {{0, 2}, {2, 1}, {1, 0}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(pSkin->meshRle[r].startIndex, aRuns[r][0]) << r;
        EXPECT_EQ(pSkin->meshRle[r].length, aRuns[r][1]) << r;
    }
    LpGeometryDestroy(pRead);
}

TEST_F(LpSkinTest, SkinnedAndSplitGeometriesRoundTripByteIdentically) {
    for (bool bSplit : {false, true}) {
        LpGeometry *pGeometry = SkinnedGeometry(bSplit);
        const Bytes bytes = GeometryBytes(pGeometry);
        // 351 bytes unsplit. Splitting adds 11: one remap for each of three bones, and two bytes
        // for each of two meshes and two runs.
        EXPECT_EQ(_lpSkinGeometrySize(pGeometry, 0, 0), 4 + 3 + 20 * 7 + 64 * 3 + 12 + (bSplit ? 3 + 4 + 4 : 0));
        // The source goes before the read, so the skin that is read cannot lean on its memory.
        LpGeometryDestroy(pGeometry);
        LpGeometry *pRead = ReadGeometry(bytes);
        ASSERT_NE(pRead, nullptr) << bSplit;
        const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead);
        ASSERT_NE(pSkin, nullptr);
        EXPECT_EQ(LpSkinIsSplit(pSkin), bSplit);
        if (bSplit) {
            EXPECT_EQ(pSkin->boneLimit, 2u);
            EXPECT_EQ(pSkin->rleCount, 2u);
            // With a limit of two, the third bone falls to the second mesh: the second run starts
            // at bone 2, and the second mesh's runs start at run 1.
            EXPECT_EQ(_lpSkinGetMeshBoneRLE(pSkin)[1].startIndex, 2);
            EXPECT_EQ(_lpSkinGetMeshBoneRLECount(pSkin)[1].startIndex, 1);
            EXPECT_EQ(_lpSkinGetMeshBoneRemapIndices(pSkin)[1], 1);
        }
        EXPECT_EQ(GeometryBytes(pRead), bytes) << bSplit;
        LpGeometryDestroy(pRead);
    }
}

TEST_F(LpSkinTest, NativeGeometryHasNoSkinChunkAndReadsNone) {
    LpGeometry *pGeometry = LpTestGeometrySmall();
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    ASSERT_TRUE(LpAtomicInstance(pAtomic));
    ASSERT_TRUE(LpGeometryGetFlags(pGeometry) & GeometryNative);
    // Taken before the skin is attached, so that the two sizes can be compared. A native geometry
    // must report the same size with a skin as without.
    const LwUInt32 uBare = LpGeometryStreamGetSize(pGeometry);
    LpSkinGeometrySetSkin(pGeometry, LpTestSkinCreate(LpTestSkinPattern(3, 2), 2));
    EXPECT_EQ(_lpSkinGeometrySize(pGeometry, 0, 0), 0);
    EXPECT_EQ(LpGeometryStreamGetSize(pGeometry), uBare);

    // A stray skin chunk of a native geometry is read as nothing.
    LpSkin *pSkin = LpSkinGeometryGetSkin(pGeometry);
    // Detaches the skin without destroying it, which is why the pointer is fetched first and
    // destroyed by hand at the end.
    LpSkinGeometrySetSkin(pGeometry, nullptr);
    Bytes payload(64, 0xAB);
    LwMemory mem = {payload.data(), LwUInt32(payload.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    // Handing back the stream means success, and position 0 means that nothing was consumed. Had
    // the bytes been parsed, the counts word would have claimed 0xAB = 171 bones and as many
    // weights, and the read would have failed.
    EXPECT_EQ(_lpSkinGeometryRead(s, 64, pGeometry, 0, 0), s);
    EXPECT_EQ(s->Type.memory.position, 0u);
    EXPECT_EQ(LpSkinGeometryGetSkin(pGeometry), nullptr);
    LwStreamClose(s, nullptr);
    LpSkinDestroy(pSkin);
    LpAtomicDestroy(pAtomic);
    LpGeometryDestroy(pGeometry);
}

TEST_F(LpSkinTest, SkinnedAtomicsTakeTheSkinPipelineAndKeepTheirHierarchy) {
    LpAtomic *pPlain = LpAtomicCreate();
    LpAtomicSetGeometry(pPlain, LpTestGeometrySmall(), 0);
    LpGeometryDestroy(pPlain->geometry);  // the atomic's reference is the only one
    EXPECT_EQ(LpSkinAtomicGetType(pPlain), SkinTypeNone);

    LpAtomic *pAtomic = LpAtomicCreate();
    LpGeometry *pGeometry = SkinnedGeometry(false);
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    LpAtomicSetFrame(pAtomic, LwFrameCreate());
    EXPECT_EQ(LpSkinAtomicSetType(pAtomic, SkinTypeGeneric), pAtomic);
    EXPECT_EQ(LpSkinAtomicGetType(pAtomic), SkinTypeGeneric);
    LxPipeline *pPipeline = nullptr;
    LpAtomicGetPipeline(pAtomic, &pPipeline);
    EXPECT_EQ(pPipeline, LpSkinGetNullPipeline(SkinTypeGeneric));

    // Two nodes, the second one closing the branch. The hierarchy is enough to check the pointer
    // that the atomic keeps; no pose is needed.
    const LwInt32 aFlags[2] = {0, hAnimNodePop}, aIds[2] = {1, 2};
    LpHAnimHierarchy *pHierarchy = LpHAnimHierarchyCreate(2, aFlags, aIds, 0, 48);
    EXPECT_EQ(LpSkinAtomicGetHAnimHierarchy(pAtomic), nullptr);
    LpSkinAtomicSetHAnimHierarchy(pAtomic, pHierarchy);
    LpAtomic *pClone = LpAtomicClone(pAtomic);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(LpSkinAtomicGetHAnimHierarchy(pClone), pHierarchy);  // shared, owned by neither

    // Streamed, the skin pipeline comes back with the skin; a plain atomic's does not.
    for (LpAtomic *p : {pAtomic, pPlain}) {
        LpAtomic *pRead = ReadChunk(ToBytes([&](LwStream *s) { LpAtomicStreamWrite(p, s); }), lpID_ATOMIC,
                                    LpAtomicStreamRead);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(LpSkinAtomicGetType(pRead), p == pAtomic ? SkinTypeGeneric : SkinTypeNone);
        EXPECT_EQ(LpSkinAtomicGetHAnimHierarchy(pRead), nullptr);
        LpAtomicDestroy(pRead);
    }
    // Fetched while the atomic still exists, because the frame is destroyed separately, once,
    // after all the atomics are gone. The hierarchy likewise goes last, as no atomic owns it.
    LwFrame *pFrame = LpAtomicGetFrame(pAtomic);
    LpAtomicDestroy(pClone);
    LpAtomicDestroy(pAtomic);
    LpAtomicDestroy(pPlain);
    LwFrameDestroy(pFrame);
    LpHAnimHierarchyDestroy(pHierarchy);
}

TEST_F(LpSkinTest, LegacyAtomicChunkGivesTheGeometryASkinWithRecomputedCounts) {
    LpTestSkinArrays a = LpTestSkinPattern(3, 3);
    // One, two and three weights in turn, so the maximum must come out as 3 and only after the
    // last vertex. The used bones follow from vertex 0 giving 2, vertex 1 giving 1 and vertex 2
    // giving 0.
    a.weights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.2f, 0.3f, 0.5f, 0}};
    // Bytes of indices without weight may hold anything.
    a.indices = {LpTestPackBones(2, 0, 0, 200), LpTestPackBones(1, 2, 250), LpTestPackBones(0, 1, 2, 255)};
    LpAtomic *pSource = LpAtomicCreate();
    LpGeometry *pGeometry = LpTestGeometrySmall();
    LpAtomicSetGeometry(pSource, pGeometry, 0);
    const Bytes bytes = LpTestLegacySkinAtomic(pSource, a);

    LpAtomic *pRead = ReadChunk(bytes, lpID_ATOMIC, LpAtomicStreamRead);
    ASSERT_NE(pRead, nullptr);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead->geometry);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->boneCount, 3u);
    EXPECT_EQ(pSkin->maxWeights, 3u);
    EXPECT_EQ(std::vector<LwUInt8>(pSkin->usedBones, pSkin->usedBones + pSkin->usedBoneCount),
              (std::vector<LwUInt8>{2, 1, 0}));
    EXPECT_EQ(std::memcmp(pSkin->vertexWeights, a.weights.data(), 16 * 3), 0);
    EXPECT_EQ(std::memcmp(pSkin->vertexBones, a.indices.data(), 4 * 3), 0);
    EXPECT_EQ(std::memcmp(pSkin->skinToBone, a.matrices.data(), 64 * 3), 0);
    EXPECT_EQ(LpSkinAtomicGetType(pRead), SkinTypeGeneric);
    LpAtomicDestroy(pRead);

    // A geometry that has its own skin keeps it: the older chunk is skipped.
    LpSkinGeometrySetSkin(pGeometry, LpTestSkinCreate(LpTestSkinPattern(3, 5), 5));
    pRead = ReadChunk(LpTestLegacySkinAtomic(pSource, a), lpID_ATOMIC, LpAtomicStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpSkinGetNumBones(LpSkinGeometryGetSkin(pRead->geometry)), 5u);
    LpAtomicDestroy(pRead);

    // No geometry: nothing read, no skin made.
    LpAtomic *pBare = LpAtomicCreate();
    // The size an older chunk of three vertices and three bones would have, 8 + 60 + 228 = 296
    // bytes, so the read is not turned away for its length.
    Bytes payload(8 + 20 * 3 + 76 * 3, 0);
    LwMemory mem = {payload.data(), LwUInt32(payload.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    const size_t uLive = LwTestMemory::s_Live.size();
    // Calls the callback directly, without a chunk header. It must report success, leave the
    // stream where it was and allocate nothing.
    EXPECT_EQ(_lpSkinAtomicRead(s, LwInt32(payload.size()), pBare, 0, 0), s);
    EXPECT_EQ(s->Type.memory.position, 0u);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LwStreamClose(s, nullptr);
    LpAtomicDestroy(pBare);
    LpAtomicDestroy(pSource);
    LpGeometryDestroy(pGeometry);
}

TEST_F(LpSkinTest, MalformedChunksAreRefusedAndZeroCountsComputedFromTheArraysRead) {
    struct Case {
        const char *what;
        bool bSplit;
        std::function<void(Bytes &)> edit;  // of the payload: counts word, 3 used, 7 x 4 indices, 7 x 16 weights, ...
        bool bReads;
    };
    // Offsets into the payload for seven vertices, three bones and three used bones: indices at 7,
    // matrices at 147 and the three closing words at 339.
    const size_t uIndices = 4 + 3, uMatrices = uIndices + 20 * 7, uSplit = uMatrices + 64 * 3;
    // The runs follow the closing words, three remaps and two mesh entries of two bytes each: 339
    // + 12 + 3 + 4 = 358.
    const size_t uRuns = uSplit + 12 + 3 + 4;
    // Each edit breaks one rule. Setting byte 0 to 200 asks for 12800 bytes of matrices, more than
    // the chunk holds. The second run starts at bone 2, so a length of 2 ends at 4, past the three
    // bones. The second mesh starts at run 1, so a length of 2 ends at 3, past the two runs. An
    // index without weight breaks no rule and is read.
    const std::vector<Case> cases = {
        {"a weighted index at the bone count", false, [&](Bytes &p) { p[uIndices] = 3; }, false},
        {"an unweighted index beyond the bones", false, [&](Bytes &p) { p[uIndices + 3] = 250; }, true},
        {"a used bone beyond the bones", false, [&](Bytes &p) { p[4] = 3; }, false},
        {"five weights", false, [&](Bytes &p) { p[2] = 5; }, false},
        {"arrays beyond the chunk", false, [&](Bytes &p) { p[0] = 200; }, false},
        {"split data beyond the chunk", false, [&](Bytes &p) { SetWord(p, uSplit + 4, 1); }, false},
        {"negative runs", true, [&](Bytes &p) { SetWord(p, uSplit + 8, LwUInt32(-1)); }, false},
        {"a run beyond the bones", true, [&](Bytes &p) { p[uRuns + 3] = 2; }, false},
        {"a mesh's runs beyond the runs", true, [&](Bytes &p) { p[uSplit + 12 + 3 + 3] = 2; }, false},
        {"no meshes: no split data", true,
         [&](Bytes &p) {
             // Only the mesh count is cleared and the run count keeps its 2. Without meshes the
             // reader must not look for the remaps and runs that are cut off next.
             SetWord(p, uSplit + 4, 0);
             p.resize(uSplit + 12);
         },
         true},
    };
    for (const Case &c : cases) {
        LpGeometry *pGeometry = SkinnedGeometry(c.bSplit);
        SkinChunk chunk(GeometryBytes(pGeometry), pGeometry);
        LpGeometryDestroy(pGeometry);
        c.edit(chunk.payload);
        // Counted after the source is gone and just before the read, so that a refused chunk that
        // leaves even one block behind is noticed.
        const size_t uLive = LwTestMemory::s_Live.size();
        LastError();
        LpGeometry *pRead = ReadGeometry(chunk.Joined());
        EXPECT_EQ(pRead != nullptr, c.bReads) << c.what;
        if (pRead) {
            // Holds for both cases that read: one had no split data to begin with, and the other
            // lost it with its mesh count.
            EXPECT_FALSE(LpSkinIsSplit(LpSkinGeometryGetSkin(pRead))) << c.what;
            LpGeometryDestroy(pRead);
        } else {
            EXPECT_EQ(LastError(), E_LW_READ) << c.what;
        }
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << c.what;
    }

    // A second skin in one extension would leave the first without owner.
    LpGeometry *pGeometry = SkinnedGeometry(false);
    SkinChunk chunk(GeometryBytes(pGeometry), pGeometry);
    LpGeometryDestroy(pGeometry);
    const size_t uLive = LwTestMemory::s_Live.size();
    LastError();
    EXPECT_EQ(ReadGeometry(chunk.Joined(2)), nullptr);
    EXPECT_EQ(LastError(), E_LW_READ);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);

    // Used bones and maximum weights stored as 0 come from the arrays once read.
    chunk.payload.erase(chunk.payload.begin() + 4, chunk.payload.begin() + 7);
    chunk.payload[1] = chunk.payload[2] = 0;
    LpGeometry *pRead = ReadGeometry(chunk.Joined());
    ASSERT_NE(pRead, nullptr);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead);
    EXPECT_EQ(pSkin->maxWeights, 2u);
    EXPECT_EQ(std::vector<LwUInt8>(pSkin->usedBones, pSkin->usedBones + pSkin->usedBoneCount),
              (std::vector<LwUInt8>{0, 1, 2}));
    LpGeometryDestroy(pRead);
}

// Follows the ownership of one skin through a sort, which makes a second geometry. Had both
// geometries held the skin, it would be destroyed twice; had neither, the count of live blocks
// would not return to its start.
TEST_F(LpSkinTest, GeometryOwnsItsSkinAndCopiesStartWithout) {
    // Vertex 4 is shared by both materials: sorting copies it.
    const size_t uLive = LwTestMemory::s_Live.size();
    LpGeometry *pGeometry = LpGeometryCreate(5, 2, 0);
    LpTestGeometryAddMaterials(pGeometry, 2);
    LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[0], 0, 1, 4);
    LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[1], 2, 3, 4);
    pGeometry->triangles[0].materialIndex = 0;
    pGeometry->triangles[1].materialIndex = 1;
    for (LwInt32 v = 0; v < 5; ++v) {
        pGeometry->morphTargets[0].vertexPositions[v] = LwV3d{float(v), float(v % 2), 0.0f};
    }
    ASSERT_NE(LpGeometryUnlock(pGeometry), nullptr);
    LpSkin *pSkin = LpTestSkinCreate(LpTestSkinPattern(5, 2), 2);
    LpSkinGeometrySetSkin(pGeometry, pSkin);
    LpGeometry *pSorted = LpGeometrySortByMaterial(pGeometry, nullptr);
    ASSERT_NE(pSorted, nullptr);
    // Sorting gives the shared vertex a second copy, so the skin's five vertex entries would no
    // longer match the new geometry's vertices.
    EXPECT_EQ(LpSkinGeometryGetSkin(pSorted), nullptr);
    EXPECT_EQ(LpSkinGeometryGetSkin(pGeometry), pSkin);
    LpGeometryDestroy(pGeometry);  // destroys the skin once
    LpGeometryDestroy(pSorted);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// ---- Blending with a skeleton ---------------------------------------------------------------

// A rigid motion in double precision: p -> rotate(q, p) + t.
struct Rigid {
    double q[4];  // x, y, z, w; unit
    double t[3];
    // Rotates first and then adds the translation. The input and output must be different arrays,
    // because each output coordinate needs all three inputs.
    void Apply(const double in[3], double out[3]) const {
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // Rotation by the unit quaternion, v' = q v q*.
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                                {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                                {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
        for (int i = 0; i < 3; ++i) {
            out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2] + t[i];
        }
    }
    // Undoes Apply in reverse order: takes off the translation, then rotates by the conjugate. The
    // conjugate is the inverse only for a unit quaternion, which MakeRigid provides.
    void Unapply(const double in[3], double out[3]) const {
        const Rigid inverse = {{-q[0], -q[1], -q[2], q[3]}, {0, 0, 0}};
        const double d[3] = {in[0] - t[0], in[1] - t[1], in[2] - t[2]};
        inverse.Apply(d, out);
    }
};

// The axis may have any length but zero, as it is divided by its length. A quaternion holds half
// the angle, so degrees are multiplied by pi / 360: 40 degrees give h = 0.349, which is 20 degrees
// in radians.
Rigid MakeRigid(double x, double y, double z, double degrees, double tx, double ty, double tz) {
    const double len = std::sqrt(x * x + y * y + z * z), h = degrees * 3.14159265358979 / 360.0;
    return {{x / len * std::sin(h), y / len * std::sin(h), z / len * std::sin(h), std::cos(h)}, {tx, ty, tz}};
}

// A point held by bone b of a chain 0 <- 1 <- 2, from the bone's space to the world.
void ToWorld(const std::vector<Rigid> &locals, int b, const double in[3], double out[3]) {
    double p[3] = {in[0], in[1], in[2]};
    // Applies the bone's own motion first and the root's last, so a point of bone 2 passes through
    // 2, 1 and 0. The temporary array is needed because Apply cannot work in place.
    for (int j = b; j >= 0; --j) {
        double o[3];
        locals[size_t(j)].Apply(p, o);
        std::memcpy(p, o, sizeof p);
    }
    std::memcpy(out, p, sizeof p);
}

void FromWorld(const std::vector<Rigid> &locals, int b, const double in[3], double out[3]) {
    double p[3] = {in[0], in[1], in[2]};
    // Runs from the root down to the bone, the opposite way to ToWorld, since the motion applied
    // last must be undone first.
    for (int j = 0; j <= b; ++j) {
        double o[3];
        locals[size_t(j)].Unapply(p, o);
        std::memcpy(p, o, sizeof p);
    }
    std::memcpy(out, p, sizeof p);
}

// Writes the three bones' local motions straight into the interpolator's frames, with no animation
// involved, and then has the hierarchy rebuild its matrices. Without the update the matrix array
// would still show the previous pose. The vector must hold at least three motions.
void Pose(LpHAnimHierarchy *pHierarchy, const std::vector<Rigid> &locals) {
    for (LwInt32 i = 0; i < 3; ++i) {
        auto *k = static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(pHierarchy->interpolator, i));
        const Rigid &r = locals[size_t(i)];
        k->rotation = LtQuat{{float(r.q[0]), float(r.q[1]), float(r.q[2])}, float(r.q[3])};
        k->translation = LwV3d{float(r.t[0]), float(r.t[1]), float(r.t[2])};
    }
    LpHAnimHierarchyUpdateMatrices(pHierarchy);
}

// Blends each vertex twice, once with the library's float matrices and the skin's arrays and once
// in double precision through Rigid, and compares the two. An error in matrix order, index packing
// or weights would move a vertex away from its reference.
TEST_F(LpSkinTest, BlendedBindMeshFollowsTheSkeletonsPose) {
    // Neither of the first two nodes closes a branch, so each node hangs from the one before it:
    // the same chain that ToWorld and FromWorld walk.
    const LwInt32 aFlags[3] = {0, 0, hAnimNodePop}, aIds[3] = {1, 2, 3};
    LpHAnimHierarchy *pHierarchy = LpHAnimHierarchyCreate(3, aFlags, aIds, 0, 48);
    ASSERT_NE(pHierarchy, nullptr);
    const std::vector<Rigid> bind = {MakeRigid(0, 0, 1, 10, 0.5, 0, 0), MakeRigid(1, 0, 0, -15, 0, 1, 0),
                                     MakeRigid(0, 1, 1, 20, 0, 1.2, 0.1)};
    const std::vector<Rigid> pose = {MakeRigid(0, 0, 1, 40, 0.25, 0.5, 0), MakeRigid(1, 1, 0, 35, 0, 1, 0),
                                     MakeRigid(1, 0, 1, -60, 0.1, 1.2, 0)};

    // Skin-to-bone matrices: the inverses of the bones' bind matrices.
    Pose(pHierarchy, bind);
    LpTestSkinArrays a;
    for (int b = 0; b < 3; ++b) {
        LwMatrix m;
        LwMatrixInvert(&m, &LpHAnimHierarchyGetMatrixArray(pHierarchy)[b]);
        a.matrices.push_back(m);
    }
    const double aMesh[6][3] = {{0.1, 0.2, 0}, {0.3, 1.5, 0.2}, {-0.2, 0.9, 0.1},
                                {0, 2.5, 0.3}, {0.2, 1.2, -0.1}, {0.4, 2.1, -0.3}};
    a.weights = {{1, 0, 0, 0}, {0.6f, 0.4f, 0, 0}, {0.5f, 0.5f, 0, 0},
                 {1, 0, 0, 0}, {0.2f, 0.3f, 0.5f, 0}, {0.7f, 0.1f, 0.1f, 0.1f}};
    // The last vertex names bone 1 in two slots with 0.1 each. The slots are added up
    // independently, so a bone may occur twice.
    a.indices = {LpTestPackBones(0), LpTestPackBones(1, 2), LpTestPackBones(0, 1), LpTestPackBones(2),
                 LpTestPackBones(0, 1, 2), LpTestPackBones(2, 1, 0, 1)};

    // Through a stream, as the host meets it.
    LpGeometry *pGeometry = LpGeometryUnlock(LpGeometryCreate(6, 0, 0));
    ASSERT_NE(pGeometry, nullptr);
    // The geometry has no triangles and is only a carrier for the skin. The vertex positions come
    // from aMesh, not from the stream.
    LpSkinGeometrySetSkin(pGeometry, LpTestSkinCreate(a, 3));
    LpGeometry *pRead = ReadGeometry(GeometryBytes(pGeometry));
    LpGeometryDestroy(pGeometry);
    ASSERT_NE(pRead, nullptr);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pRead);
    ASSERT_NE(pSkin, nullptr);

    Pose(pHierarchy, pose);
    const LwMatrix *pBones = LpHAnimHierarchyGetMatrixArray(pHierarchy);
    for (int v = 0; v < 6; ++v) {
        const LwMatrixWeights &w = LpSkinGetVertexBoneWeights(pSkin)[v];
        const float aWeights[4] = {w.w0, w.w1, w.w2, w.w3};
        const LwV3d vertex = {float(aMesh[v][0]), float(aMesh[v][1]), float(aMesh[v][2])};
        double aGot[3] = {0, 0, 0}, aWant[3] = {0, 0, 0};
        // The count is the largest of any vertex, here 4, so vertices with fewer weights also run
        // through their empty slots. Those add nothing, as their weight is zero.
        for (LwUInt32 k = 0; k < LpSkinGetVertexBoneNumWeights(pSkin) && k < 4; ++k) {
            // Slot k's bone is byte k of the packed word, lowest first. Vertex 1 packs bones 1 and
            // 2 as 0x0201, so k = 0 gives 1 and k = 1 gives 2.
            const int b = int((LpSkinGetVertexBoneIndices(pSkin)[v] >> (8 * k)) & 0xFF);
            LwV3d inBone, posed;
            // Two steps whose order matters: the inverse bind matrix takes the vertex into the
            // bone's space, and the bone's present matrix carries it out to the posed place.
            LwV3dTransformPoint(&inBone, &vertex, &LpSkinGetSkinToBoneMatrices(pSkin)[b]);
            LwV3dTransformPoint(&posed, &inBone, &pBones[b]);
            double aLocal[3], aWorld[3];
            // The reference takes the same route without any LwMatrix: out of the bind pose into
            // the bone's space, then through the new pose to the world.
            FromWorld(bind, b, aMesh[v], aLocal);
            ToWorld(pose, b, aLocal, aWorld);
            const double aPosed[3] = {posed.x, posed.y, posed.z};
            for (int i = 0; i < 3; ++i) {
                aGot[i] += aWeights[k] * aPosed[i];
                aWant[i] += aWeights[k] * aWorld[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            // The tolerance leaves room for float rounding in the matrices, the inversion and the
            // weights, while the two poses differ by far more.
            EXPECT_NEAR(aGot[i], aWant[i], 1e-5) << "vertex " << v << " axis " << i;
        }
    }
    LpGeometryDestroy(pRead);
    LpHAnimHierarchyDestroy(pHierarchy);
}

}  // namespace
