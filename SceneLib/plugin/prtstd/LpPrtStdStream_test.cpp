// Particle streams: the atomic chunk's header and record sizes, byte-stable
// rewrites of every block combination, classes found by id, the version-2
// table conversion, texture ownership, and global data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

LwUInt32 StreamTestWord(const Bytes &b, size_t at) {
    LwUInt32 w;
    std::memcpy(&w, &b[at], 4);
    return w;
}

// Distinct values in every block the emitter's class has.
void StreamTestFill(LpPrtStdEmitter *e, LwTexture *pTexture) {
    auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    s->randomSeed = 0xDEADBEEF;
    s->maxParticles = 33;
    s->force = {1.5f, -2.5f, 3.5f};
    s->centre = {4, 5, 6};
    s->extent = {0.5f, 0.25f, 0.125f};
    s->emitInterval = 0.75f;
    s->emitIntervalVariation = 0.0625f;
    s->emitCount = 7;
    s->emitCountVariation = -3;
    s->speed = 9;
    s->life = 2;
    s->direction = {0, 0, 1};
    s->particleSize = {3, 4};
    s->particleColour = {1, 2, 3, 4};
    s->spinSpeed = 0.5f;
    s->texCoords[6] = 0.375f;
    s->texture = pTexture;
    const struct {
        LwInt32 iCode;
        LwInt32 iFloats;
    } aBlocks[] = {{PropEmitterColourRange, 16}, {PropEmitterUvRange, 16}, {PropEmitterSizeRange, 8},
                   {PropEmitterSpinRange, 4}};
    for (const auto &b : aBlocks) {
        if (auto *p = LpPrtStdTestBlock<float>(e, b.iCode)) {
            for (LwInt32 i = 0; i < b.iFloats; ++i) {
                p[i] = 0.25f * float(i + b.iCode);
            }
        }
    }
    if (auto *m = LpPrtStdTestBlock<LpPrtStdEmitterPrtMatrix>(e, PropEmitterOrientation)) {
        LwMatrixSetIdentity(&m->matrix);
        m->matrix.pos = {1, 2, 3};
        m->at = {0, 0, 1};
        m->upVariation = {0.5f, 0.5f, 0.5f};
        m->matrixActive = 1;
    }
    if (auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink)) {
        t->rewritePieces = 0x1234;
        t->emitPieces = 0x5678;
        t->sourceBlend = 5;
        t->destinationBlend = 6;
        t->vertexAlphaOn = 0;
    }
}

TEST_F(LpPrtStdEmitTest, ChunkSizesAndTheCountWord) {
    LpAtomic *pBare = LpAtomicCreate();
    EXPECT_EQ(PrtStdAtomicGetChunkSize(pBare, 0, 0), 0);
    const Bytes none = LpTestSkinWritten([&](LwStream *s) { EXPECT_EQ(PrtStdAtomicWriteChunk(s, 0, pBare, 0, 0), nullptr); });
    EXPECT_TRUE(none.empty());
    LpAtomicDestroy(pBare);

    LpAtomic *a = LpPrtStdTestAtomic(0x01, 0x40, 4);
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    LwInt32 iSize = 0;
    ASSERT_EQ(_lpPrtStdEmitterStreamGetSize(a, e, &iSize), e);
    EXPECT_EQ(iSize, 100 + 8 * (2 + 2) + 156);
    LwTexture *pTexture = LpTestRasterlessTexture("spark", "");
    LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = pTexture;
    iSize = 0;
    _lpPrtStdEmitterStreamGetSize(a, e, &iSize);
    EXPECT_EQ(iSize, 100 + 32 + 168 + LwInt32(LwTextureStreamGetSize(pTexture)));
    LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = nullptr;
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    iSize = 0;
    _lpPrtStdEmitterStreamGetSize(a, e, &iSize);
    EXPECT_EQ(iSize, 20 + 156);
    LpPrtStdGlobalDataSetStreamEmbedded(1);

    LpPrtStdEmitter *pSecond = LpPrtStdEmitterCreate(e->eClass, nullptr);
    LpPrtStdEmitterSetPClass(pSecond, e->pClass, 2);
    LpPrtStdAtomicAddEmitter(a, pSecond);
    const Bytes chunk = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    ASSERT_EQ(LwInt32(chunk.size()), PrtStdAtomicGetChunkSize(a, 0, 0));
    EXPECT_EQ(StreamTestWord(chunk, 0), 2u | 3u << 24);
    EXPECT_EQ(StreamTestWord(chunk, 4), 0x01u);   // the first emitter's class id
    EXPECT_EQ(StreamTestWord(chunk, 16), 4u);    // its batch capacity: the ring's first
    LpPrtStdTestDestroy(a);
    LwTextureDestroy(pTexture);
}

TEST_F(LpPrtStdEmitTest, EveryBlockCombinationRewritesByteForByte) {
    const LwInt32 aFlags[] = {0x01, 0x03, 0x05, 0x09, 0x11, 0x21, 0x41, 0x7F};
    for (const bool bEmbedded : {true, false}) {
        LpPrtStdGlobalDataSetStreamEmbedded(bEmbedded ? 1 : 0);
        for (LwInt32 iFlags : aFlags) {
            for (const bool bTexture : {false, true}) {
                SCOPED_TRACE(::testing::Message() << std::hex << iFlags << " texture " << bTexture << " embedded "
                                                  << bEmbedded);
                LpAtomic *a = LpPrtStdTestAtomic(iFlags, 0xFE, 8);
                LwTexture *pTexture = bTexture ? LpTestRasterlessTexture("spark", "") : nullptr;
                StreamTestFill(LpPrtStdAtomicGetEmitter(a), pTexture);
                const Bytes first = LpPrtStdTestAtomicBytes(a);
                LpAtomic *b = LpPrtStdTestReadAtomic(first);
                ASSERT_NE(b, nullptr);
                ASSERT_EQ(LpPrtStdTestCount(b), 1);
                LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(b);
                EXPECT_EQ(e->flags, LpPrtStdAtomicGetEmitter(a)->flags | EmitterFlagFromStream);
                EXPECT_EQ(e->eClass, LpPrtStdAtomicGetEmitter(a)->eClass);
                EXPECT_EQ(e->maxParticlesPerBatch, 8);
                auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
                EXPECT_EQ(s->randomSeed, 0xDEADBEEFu);
                EXPECT_EQ(s->emitCountVariation, -3);
                EXPECT_EQ(s->spinSpeed, 0.5f);
                EXPECT_EQ(0, std::memcmp(&s->particleColour, "\x01\x02\x03\x04", 4));
                EXPECT_EQ(s->texture != nullptr, bTexture);
                const Bytes second = LpPrtStdTestAtomicBytes(b);
                LpAtomic *c = LpPrtStdTestReadAtomic(second);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(LpPrtStdTestAtomicBytes(c), second);
                EXPECT_EQ(second.size(), first.size());
                LpPrtStdTestDestroy(a);
                LpPrtStdTestDestroy(b);
                LpPrtStdTestDestroy(c);
                if (pTexture) {
                    LwTextureDestroy(pTexture);
                }
            }
        }
    }
    LpPrtStdGlobalDataSetStreamEmbedded(1);
}

TEST_F(LpPrtStdEmitTest, RecordsNamingUnknownClassesOrBadTablesFail) {
    LpAtomic *a = LpPrtStdTestAtomic(0x01, 0x40, 8);
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    Bytes chunk = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    LpPrtStdGlobalDataSetStreamEmbedded(1);
    auto readInto = [&](const Bytes &b) {
        LpAtomic *pInto = LpAtomicCreate();
        LpPrtStdTestRead(b, [&](LwStream *s) { return PrtStdAtomicReadChunk(s, LwInt32(b.size()), pInto, 0, 0); });
        return pInto;
    };
    LpAtomic *pKnown = readInto(chunk);
    EXPECT_EQ(LpPrtStdTestCount(pKnown), 1);  // classes found by id
    Bytes unknown = chunk;
    const LwUInt32 uBadId = 0x7777;
    std::memcpy(&unknown[4], &uBadId, 4);
    LpAtomic *pUnknown = readInto(unknown);
    EXPECT_EQ(LpPrtStdTestCount(pUnknown), 0);
    // A count far beyond the bytes: bounded, and the one record still read.
    Bytes many = chunk;
    const LwUInt32 uMany = 0x03FFFFFF;
    std::memcpy(&many[0], &uMany, 4);
    LpAtomic *pMany = readInto(many);
    EXPECT_EQ(LpPrtStdTestCount(pMany), 1);
    // A second record that fails ends the reading; the first stays.
    LpPrtStdEmitter *pSecond = LpPrtStdEmitterCreate(LpPrtStdAtomicGetEmitter(a)->eClass, nullptr);
    LpPrtStdEmitterSetPClass(pSecond, LpPrtStdAtomicGetEmitter(a)->pClass, 2);
    LpPrtStdAtomicAddEmitter(a, pSecond);
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    Bytes two = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    LpPrtStdGlobalDataSetStreamEmbedded(1);
    ASSERT_EQ(two.size(), size_t(4 + 2 * (20 + 156)));
    std::memcpy(&two[4 + 176], &uBadId, 4);
    LpAtomic *pFirstOnly = readInto(two);
    EXPECT_EQ(LpPrtStdTestCount(pFirstOnly), 1);
    EXPECT_EQ(LpPrtStdAtomicGetEmitter(pFirstOnly)->maxParticlesPerBatch, 8);
    LpPrtStdTestDestroy(pFirstOnly);
    for (LpAtomic *p : {a, pKnown, pUnknown, pMany}) {
        LpPrtStdTestDestroy(p);
    }
}

TEST_F(LpPrtStdEmitTest, ClassChunksAndVersionTwoTables) {
    LpPrtStdEClass *c = LpPrtStdEClassStdCreate(0x21);
    const Bytes classChunk = LpTestSkinWritten([&](LwStream *s) {
        const LwInt32 a[2] = {0x21, 0x5555};  // a table id no table has
        _lwStreamWriteChunkHeader(s, 37, 8);
        LwStreamWriteInt32(s, a, 8);
    });
    LpPrtStdEClass *pRead = LpPrtStdTestRead(classChunk, [](LwStream *s) {
        return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdEClassStreamRead(s) : nullptr;
    });
    EXPECT_EQ(pRead, c);
    EXPECT_EQ(c->referenceCount, 2);
    LpPrtStdEClassDestroy(pRead);
    LpPrtStdEClassDestroy(c);

    auto table = [](std::vector<LwInt32> codes, std::vector<LwInt32> sizes) {
        return LpTestSkinWritten([&](LwStream *s) {
            const LwInt32 a[2] = {0x999, LwInt32(codes.size())};
            _lwStreamWriteChunkHeader(s, 37, LwUInt32(8 + 8 * codes.size()));
            LwStreamWriteInt32(s, a, 8);
            LwStreamWriteInt32(s, codes.data(), LwUInt32(4 * codes.size()));
            LwStreamWriteInt32(s, sizes.data(), LwUInt32(4 * sizes.size()));
        });
    };
    auto readTable = [](const Bytes &b) {
        return LpPrtStdTestRead(b, [](LwStream *s) {
            return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdPropTabStreamRead(s) : nullptr;
        });
    };
    const struct {
        LwInt32 iVersion;
        std::vector<LwInt32> codes, sizes;
        LwInt32 iGiven1, iPadded1, iBlock;
    } aCases[] = {
        {2, {0, 1}, {72, 176}, 192, 192, 264},  // an old emitter table grows its standard block
        {2, {0, 1}, {16, 12}, 12, 12, 28},      // a particle table stays
        {3, {0, 1}, {72, 176}, 176, 176, 248},  // a current table stays
    };
    for (const auto &k : aCases) {
        lpPrtStdGlobals.readVersion = k.iVersion;
        LpPrtStdPropertyTable *t = readTable(table(k.codes, k.sizes));
        lpPrtStdGlobals.readVersion = 0;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, 0x999);
        EXPECT_EQ(t->givenSizes[1], k.iGiven1);
        EXPECT_EQ(t->paddedSizes[1], k.iPadded1);
        EXPECT_EQ(t->offsets[2], k.iBlock);
        LpPrtStdPropTabDestroy(t);
    }
    // A count the bytes cannot hold is refused before anything is allocated.
    Bytes lying = table({0, 1}, {72, 192});
    const LwInt32 iHuge = 0x10000000;
    std::memcpy(&lying[16], &iHuge, 4);
    EXPECT_EQ(readTable(lying), nullptr);
}

TEST_F(LpPrtStdEmitTest, SpinSpeedOnlyFromVersionThreeAndTextureOwnership) {
    LpAtomic *a = LpPrtStdTestAtomic(0x01, 0x40, 8);
    LwTexture *pMade = LpTestRasterlessTexture("made", "");
    StreamTestFill(LpPrtStdAtomicGetEmitter(a), pMade);
    Bytes chunk = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    for (const LwUInt32 uVersion : {2u, 3u}) {
        Bytes b = chunk;
        b[3] = LwUInt8(uVersion);
        LpAtomic *pInto = LpAtomicCreate();
        LpPrtStdTestRead(b, [&](LwStream *s) { return PrtStdAtomicReadChunk(s, LwInt32(b.size()), pInto, 0, 0); });
        ASSERT_EQ(LpPrtStdTestCount(pInto), 1);
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(pInto);
        auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        EXPECT_EQ(s->spinSpeed, uVersion >= 3 ? 0.5f : 0.0f);
        EXPECT_EQ(lpPrtStdGlobals.readVersion, 0);
        // The read texture is the emitter's: destroying the emitter releases it.
        ASSERT_NE(s->texture, nullptr);
        LwTexture *pRead = LwTextureAddRef(s->texture);
        EXPECT_EQ(pRead->referenceCount, 2);
        LpPrtStdTestDestroy(pInto);
        EXPECT_EQ(pRead->referenceCount, 1);
        LwTextureDestroy(pRead);
    }
    // A made emitter does not own its texture.
    EXPECT_EQ(pMade->referenceCount, 1);
    LpPrtStdTestDestroy(a);
    EXPECT_EQ(pMade->referenceCount, 1);
    LwTextureDestroy(pMade);
}

TEST_F(LpPrtStdEmitTest, GlobalDataWritesNewestFirstAndReadsBackEqual) {
    LpPrtStdEClass *e1 = LpPrtStdEClassStdCreate(0x01);
    LpPrtStdEClass *e2 = LpPrtStdEClassStdCreate(0x23);
    LpPrtStdPClass *p1 = LpPrtStdPClassStdCreate(0x46);
    const Bytes first = LpTestSkinWritten([](LwStream *s) { LpPrtStdGlobalDataStreamWrite(s); });
    ASSERT_EQ(first.size(), size_t(12 + LpPrtStdGlobalDataStreamGetSize()));
    // 3 tables of 2, 4 and 4 properties, 3 classes.
    EXPECT_EQ(LpPrtStdGlobalDataStreamGetSize(), 16 + (12 + 24) + (12 + 40) + (12 + 40) + 20 * 3);
    EXPECT_EQ(StreamTestWord(first, 12), 3u);
    EXPECT_EQ(StreamTestWord(first, 16), 3u);
    // The newest table (the particle class's) first, then from the oldest.
    const LpPrtStdPropertyTable *tNew = p1->table, *tOld = e1->table;
    EXPECT_EQ(LwInt32(StreamTestWord(first, 20 + 12)), tNew->id);
    EXPECT_EQ(LwInt32(StreamTestWord(first, 20 + 12 + 8 + 8 * 4 + 12)), tOld->id);
    const LwInt32 iRefs = e2->referenceCount;
    LwStream *pOk = LpPrtStdTestRead(first, [](LwStream *s) {
        return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdGlobalDataStreamRead(s) : nullptr;
    });
    EXPECT_NE(pOk, nullptr);
    EXPECT_EQ(lpPrtStdGlobals.readVersion, 3);
    lpPrtStdGlobals.readVersion = 0;
    EXPECT_EQ(e2->referenceCount, iRefs + 1);  // found by id, shared
    EXPECT_EQ(LpTestSkinWritten([](LwStream *s) { LpPrtStdGlobalDataStreamWrite(s); }), first);
    // A truncated copy fails.
    const Bytes cut(first.begin(), first.begin() + 60);
    EXPECT_EQ(LpPrtStdTestRead(cut, [](LwStream *s) {
                  return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdGlobalDataStreamRead(s) : nullptr;
              }),
              nullptr);
    lpPrtStdGlobals.readVersion = 0;
}

// A stream that cannot tell its length, over bytes of the test.
struct StreamTestCustom {
    const Bytes *m_pBytes;
    size_t m_uAt = 0;
    static LwUInt32 Read(void *pData, void *pBuffer, LwUInt32 uLength) {
        auto *c = static_cast<StreamTestCustom *>(pData);
        const size_t n = std::min<size_t>(uLength, c->m_pBytes->size() - c->m_uAt);
        std::memcpy(pBuffer, c->m_pBytes->data() + c->m_uAt, n);
        c->m_uAt += n;
        return LwUInt32(n);
    }
};

TEST_F(LpPrtStdEmitTest, AnAnnouncedTableCountAllocatesOnlyWhatArrives) {
    // A table chunk announcing a million properties and a long payload, then little.
    Bytes b = LpTestSkinWritten([](LwStream *s) {
        const LwInt32 a[4] = {0x55, 1000000, 0, 1};
        _lwStreamWriteChunkHeader(s, 37, 8000008);
        LwStreamWriteInt32(s, a, sizeof(a));
    });
    StreamTestCustom custom = {&b};
    LwStreamCustom descriptor = {nullptr, StreamTestCustom::Read, nullptr, nullptr, &custom};
    LwStream *s = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &descriptor);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(LwStreamFindChunk(s, 37, nullptr, nullptr));
    const size_t uFrom = LwTestMemory::s_Requests.size();
    EXPECT_EQ(LpPrtStdPropTabStreamRead(s), nullptr);
    LwStreamClose(s, nullptr);
    size_t uLargest = 0;
    for (size_t i = uFrom; i < LwTestMemory::s_Requests.size(); ++i) {
        uLargest = std::max<size_t>(uLargest, LwTestMemory::s_Requests[i].m_uSize);
    }
    EXPECT_LT(uLargest, 4096u);
}

}  // namespace
