// Particle streams: the atomic chunk's header and record sizes, byte-stable
// rewrites of every block combination, classes found by id, the version-2
// table conversion, texture ownership, and global data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// Copies the four bytes out instead of casting the pointer, so the offset need not be aligned. The
// word is taken in the host's byte order, and the caller must make sure that at least four bytes
// follow the offset.
LwUInt32 StreamTestWord(const Bytes &b, size_t at) {
    LwUInt32 w;
    std::memcpy(&w, &b[at], 4);
    return w;
}

// Distinct values in every block the emitter's class has.
void StreamTestFill(LpPrtStdEmitter *e, LwTexture *pTexture) {
    // The standard block is used without a null check, so the emitter's class must have it; the
    // flag sets passed in this file all contain 0x01. The later blocks are optional and are
    // skipped when the lookup gives null.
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
    // Stores the bare pointer without taking a reference, so the caller keeps the texture alive
    // for as long as the emitter may be written, and destroys it itself.
    s->texture = pTexture;
    // Blocks made only of floats are filled through a plain float pointer. The second column is
    // the number of floats in the block and must match its structure, or the loop would write past
    // it or leave a tail unset.
    const struct {
        LwInt32 iCode;
        LwInt32 iFloats;
    } aBlocks[] = {{PropEmitterColourRange, 16}, {PropEmitterUvRange, 16}, {PropEmitterSizeRange, 8},
                   {PropEmitterSpinRange, 4}};
    for (const auto &b : aBlocks) {
        if (auto *p = LpPrtStdTestBlock<float>(e, b.iCode)) {
            for (LwInt32 i = 0; i < b.iFloats; ++i) {
                // Adding the block's code gives each block a different starting value, so blocks
                // stored in the wrong place do not look alike. Multiples of 0.25 this small are
                // exact in a float, so they survive a rewrite unchanged.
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
    // An atomic without emitters has nothing to store: the size is zero, the writer returns null
    // and no byte reaches the stream, not even a count of zero.
    LpAtomic *pBare = LpAtomicCreate();
    EXPECT_EQ(PrtStdAtomicGetChunkSize(pBare, 0, 0), 0);
    const Bytes none = LpTestSkinWritten([&](LwStream *s) { EXPECT_EQ(PrtStdAtomicWriteChunk(s, 0, pBare, 0, 0), nullptr); });
    EXPECT_TRUE(none.empty());
    LpAtomicDestroy(pBare);

    LpAtomic *a = LpPrtStdTestAtomic(0x01, 0x40, 4);
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    LwInt32 iSize = 0;
    ASSERT_EQ(_lpPrtStdEmitterStreamGetSize(a, e, &iSize), e);
    // With embedding on, 100 is 20 bytes of record words, two class chunks of 20, and 20 for each
    // of the two property tables before their entries. Each table has 2 properties at 8 bytes
    // apiece, a code and a size. The standard payload takes the last 156.
    EXPECT_EQ(iSize, 100 + 8 * (2 + 2) + 156);
    LwTexture *pTexture = LpTestRasterlessTexture("spark", "");
    LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = pTexture;
    // The total is zeroed before each call, so nothing from the previous measurement can be
    // carried into the next one.
    iSize = 0;
    _lpPrtStdEmitterStreamGetSize(a, e, &iSize);
    // A texture adds its own stream size and a 12-byte chunk header, which turns the 156 of the
    // payload into 168.
    EXPECT_EQ(iSize, 100 + 32 + 168 + LwInt32(LwTextureStreamGetSize(pTexture)));
    LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics)->texture = nullptr;
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    iSize = 0;
    _lpPrtStdEmitterStreamGetSize(a, e, &iSize);
    // Without embedding only the five record words, 20 bytes, come before the payload, because the
    // classes are then named by id alone.
    EXPECT_EQ(iSize, 20 + 156);
    // The embedding switch is global. It has to be on again here because the chunk written below
    // is expected to carry 1 in its embedded word.
    LpPrtStdGlobalDataSetStreamEmbedded(1);

    LpPrtStdEmitter *pSecond = LpPrtStdEmitterCreate(e->eClass, nullptr);
    // The second emitter gets a batch capacity of 2 while the first has 4, so the capacity word
    // read below shows which emitter was written first.
    LpPrtStdEmitterSetPClass(pSecond, e->pClass, 2);
    LpPrtStdAtomicAddEmitter(a, pSecond);
    const Bytes chunk = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    ASSERT_EQ(LwInt32(chunk.size()), PrtStdAtomicGetChunkSize(a, 0, 0));
    // The first word packs two values: the emitter count in the low 24 bits, here 2, and the
    // stream version in the top byte, here 3.
    EXPECT_EQ(StreamTestWord(chunk, 0), 2u | 3u << 24);
    EXPECT_EQ(StreamTestWord(chunk, 4), 0x01u);   // the first emitter's class id
    EXPECT_EQ(StreamTestWord(chunk, 8), e->flags);
    EXPECT_EQ(StreamTestWord(chunk, 12), LwUInt32(e->pClass->id));
    EXPECT_EQ(StreamTestWord(chunk, 16), 4u);    // its batch capacity: the ring's first
    EXPECT_EQ(StreamTestWord(chunk, 20), 1u);    // embedded
    LpPrtStdTestDestroy(a);
    LwTextureDestroy(pTexture);
}

TEST_F(LpPrtStdEmitTest, EveryBlockCombinationRewritesByteForByte) {
    // 0x01 is the standard block alone, the next six values each add one optional block to it, and
    // 0x7F has them all. With the texture and embedding choices this makes 32 passes.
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
                // Three generations are compared: a is built by hand, b is read from a's bytes,
                // and c is read from b's bytes.
                const Bytes first = LpPrtStdTestAtomicBytes(a);
                LpAtomic *b = LpPrtStdTestReadAtomic(first);
                ASSERT_NE(b, nullptr);
                ASSERT_EQ(LpPrtStdTestCount(b), 1);
                LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(b);
                // Reading adds EmitterFlagFromStream to the flags, and the flags are part of the
                // record. The first and second writes can therefore differ in that word even when
                // everything else is kept.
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
                // Byte equality is asked of the second and third writes, since both come from
                // emitters that already carry the from-stream flag. The first write is only
                // compared by size.
                EXPECT_EQ(LpPrtStdTestAtomicBytes(c), second);
                EXPECT_EQ(second.size(), first.size());
                // The made emitter only borrows the texture, so the texture is destroyed after the
                // atomic that points to it. The emitters that were read have textures of their
                // own.
                LpPrtStdTestDestroy(a);
                LpPrtStdTestDestroy(b);
                LpPrtStdTestDestroy(c);
                if (pTexture) {
                    LwTextureDestroy(pTexture);
                }
            }
        }
    }
    // The last pass leaves embedding off, so the global switch is set back to the state the other
    // tests start from.
    LpPrtStdGlobalDataSetStreamEmbedded(1);
}

TEST_F(LpPrtStdEmitTest, RecordsNamingUnknownClassesOrBadTablesFail) {
    LpAtomic *a = LpPrtStdTestAtomic(0x01, 0x40, 8);
    // Written without embedding, the record names its classes by id only, so reading has to find
    // them among the living ones. The atomic a stays alive through all the reads below and keeps
    // those classes in existence.
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    Bytes chunk = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    LpPrtStdGlobalDataSetStreamEmbedded(1);
    // Gives back the atomic whatever the reader returned, so each case is judged by how many
    // emitters were attached. The caller has to destroy it.
    auto readInto = [&](const Bytes &b) {
        LpAtomic *pInto = LpAtomicCreate();
        LpPrtStdTestRead(b, [&](LwStream *s) { return PrtStdAtomicReadChunk(s, LwInt32(b.size()), pInto, 0, 0); });
        return pInto;
    };
    LpAtomic *pKnown = readInto(chunk);
    EXPECT_EQ(LpPrtStdTestCount(pKnown), 1);  // classes found by id
    Bytes unknown = chunk;
    const LwUInt32 uBadId = 0x7777;
    // Offset 4 is the first record's emitter class id, directly after the count word. With an id
    // that no class has, the record cannot be read and no emitter is attached.
    std::memcpy(&unknown[4], &uBadId, 4);
    LpAtomic *pUnknown = readInto(unknown);
    EXPECT_EQ(LpPrtStdTestCount(pUnknown), 0);
    // A count far beyond the bytes: bounded, and the one record still read.
    Bytes many = chunk;
    // The top byte keeps version 3 and the low 24 bits are all set, which announces 16,777,215
    // emitters while the bytes hold one.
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
    // 4 bytes of count word and two records of 20 + 156 make 356. The second record therefore
    // starts at 4 + 176 = 180, and its first word, the class id, is the one overwritten next.
    ASSERT_EQ(two.size(), size_t(4 + 2 * (20 + 156)));
    std::memcpy(&two[4 + 176], &uBadId, 4);
    LpAtomic *pFirstOnly = readInto(two);
    EXPECT_EQ(LpPrtStdTestCount(pFirstOnly), 1);
    // A capacity of 8 identifies the survivor as the first record, since the second emitter was
    // given 2.
    EXPECT_EQ(LpPrtStdAtomicGetEmitter(pFirstOnly)->maxParticlesPerBatch, 8);
    LpPrtStdTestDestroy(pFirstOnly);
    for (LpAtomic *p : {a, pKnown, pUnknown, pMany}) {
        LpPrtStdTestDestroy(p);
    }
}

TEST_F(LpPrtStdEmitTest, ClassChunksAndVersionTwoTables) {
    LpPrtStdEClass *c = LpPrtStdEClassStdCreate(0x21);
    const Bytes classChunk = LpTestSkinWritten([&](LwStream *s) {
        // The class id exists but the table id does not. The read still succeeds because the class
        // is found by its own id, so the result is the very object created above.
        const LwInt32 a[2] = {0x21, 0x5555};  // a table id no table has
        _lwStreamWriteChunkHeader(s, 37, 8);
        LwStreamWriteInt32(s, a, 8);
    });
    LpPrtStdEClass *pRead = LpPrtStdTestRead(classChunk, [](LwStream *s) {
        return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdEClassStreamRead(s) : nullptr;
    });
    EXPECT_EQ(pRead, c);
    // One reference comes from the creation and one from the read, which is why two destroy calls
    // follow for a single object.
    EXPECT_EQ(c->referenceCount, 2);
    LpPrtStdEClassDestroy(pRead);
    LpPrtStdEClassDestroy(c);

    // Builds a table chunk by hand: the id, the property count, all codes, then all sizes. The
    // payload is 8 bytes plus 8 per property, so two properties give 24. Both vectors must have
    // the same length, because the count and the header length are taken from the codes.
    auto table = [](std::vector<LwInt32> codes, std::vector<LwInt32> sizes) {
        return LpTestSkinWritten([&](LwStream *s) {
            const LwInt32 a[2] = {0x999, LwInt32(codes.size())};
            _lwStreamWriteChunkHeader(s, 37, LwUInt32(8 + 8 * codes.size()));
            LwStreamWriteInt32(s, a, 8);
            LwStreamWriteInt32(s, codes.data(), LwUInt32(4 * codes.size()));
            LwStreamWriteInt32(s, sizes.data(), LwUInt32(4 * sizes.size()));
        });
    };
    // Finding the chunk consumes its header and leaves the stream at the payload, where the table
    // reader expects to start.
    auto readTable = [](const Bytes &b) {
        return LpPrtStdTestRead(b, [](LwStream *s) {
            return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdPropTabStreamRead(s) : nullptr;
        });
    };
    const struct {
        LwInt32 iVersion;
        std::vector<LwInt32> codes, sizes;
        // Expected given and padded size of the second property, then the offset just past it,
        // which is the size of the whole block. For the first case that is 72 + 192 = 264, for the
        // second 16 + 12 = 28, and for the third 72 + 176 = 248.
        LwInt32 iGiven1, iPadded1, iBlock;
    } aCases[] = {
        {2, {0, 1}, {72, 176}, 192, 192, 264},  // an old emitter table grows its standard block
        {2, {0, 1}, {16, 12}, 12, 12, 28},      // a particle table stays
        {3, {0, 1}, {72, 176}, 176, 176, 248},  // a current table stays
    };
    for (const auto &k : aCases) {
        // The table is read here without the enclosing chunk that would supply a version, so the
        // global is set by hand. It is cleared straight after the read, before an assertion can
        // leave the test, so that no later read is converted by mistake.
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
    // Offset 16 is the property count: 12 bytes of chunk header, then 4 of table id. At 8 bytes
    // per property the false count would need 2 to the power of 31 bytes, one more than a signed
    // 32-bit size can hold, while the payload is still 24.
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
        // Byte 3 is the top byte of the count word, where the version is kept, so the same bytes
        // can be presented as either version without disturbing the count.
        b[3] = LwUInt8(uVersion);
        LpAtomic *pInto = LpAtomicCreate();
        LpPrtStdTestRead(b, [&](LwStream *s) { return PrtStdAtomicReadChunk(s, LwInt32(b.size()), pInto, 0, 0); });
        ASSERT_EQ(LpPrtStdTestCount(pInto), 1);
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(pInto);
        auto *s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        // Version 2 records end before the spin speed. The reader then leaves the stored 0.5
        // unread and the field stays at zero.
        EXPECT_EQ(s->spinSpeed, uVersion >= 3 ? 0.5f : 0.0f);
        // The atomic reader puts the global version back to zero when it is done, unlike the
        // global data reader, which leaves it set.
        EXPECT_EQ(lpPrtStdGlobals.readVersion, 0);
        // The read texture is the emitter's: destroying the emitter releases it.
        ASSERT_NE(s->texture, nullptr);
        // The extra reference keeps the texture alive past the emitter, so its count can still be
        // looked at. It goes from 2, the emitter's and the test's, to 1 once the emitter is gone,
        // and the last destroy releases it.
        LwTexture *pRead = LwTextureAddRef(s->texture);
        EXPECT_EQ(pRead->referenceCount, 2);
        LpPrtStdTestDestroy(pInto);
        EXPECT_EQ(pRead->referenceCount, 1);
        LwTextureDestroy(pRead);
    }
    // A texture flag whose chunk is not there: the emitter is read without a texture.
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    Bytes cut = LpTestSkinWritten([&](LwStream *s) { PrtStdAtomicWriteChunk(s, 0, a, 0, 0); });
    LpPrtStdGlobalDataSetStreamEmbedded(1);
    // 4 bytes of count word, 20 of record words and 152 of payload keep the first 176 bytes. The
    // last word kept is the texture flag, at payload offset 148.
    cut.resize(4 + 20 + 152);  // up to the texture flag of a version-2 record, which has no spin speed
    cut[3] = 2;
    // Makes sure that the flag still announces a texture; with a zero there the read would pass
    // without ever looking for the absent chunk.
    ASSERT_EQ(StreamTestWord(cut, 4 + 20 + 148), 1u);
    LpAtomic *pBare = LpAtomicCreate();
    LpPrtStdTestRead(cut, [&](LwStream *s) { return PrtStdAtomicReadChunk(s, LwInt32(cut.size()), pBare, 0, 0); });
    ASSERT_EQ(LpPrtStdTestCount(pBare), 1);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtStdEmitterStandard>(LpPrtStdAtomicGetEmitter(pBare), PropEmitterBasics)->texture,
              nullptr);
    LpPrtStdTestDestroy(pBare);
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
    // The size function leaves out the 12-byte chunk header, which the writer does put in front.
    ASSERT_EQ(first.size(), size_t(12 + LpPrtStdGlobalDataStreamGetSize()));
    // 3 tables of 2, 4 and 4 properties, 3 classes.
    EXPECT_EQ(LpPrtStdGlobalDataStreamGetSize(), 16 + (12 + 24) + (12 + 40) + (12 + 40) + 20 * 3);
    EXPECT_EQ(StreamTestWord(first, 12), 3u);
    EXPECT_EQ(StreamTestWord(first, 16), 3u);
    // The newest table (the particle class's) first, then from the oldest.
    const LpPrtStdPropertyTable *tNew = p1->table, *tOld = e1->table;
    // The first table chunk starts at 20 and its id follows the 12-byte header, at 32. That table
    // has four properties, so its payload is 8 + 8 * 4 = 40 bytes, and the next table's id lies
    // after one more header, at 84.
    EXPECT_EQ(LwInt32(StreamTestWord(first, 20 + 12)), tNew->id);
    EXPECT_EQ(LwInt32(StreamTestWord(first, 20 + 12 + 8 + 8 * 4 + 12)), tOld->id);
    const LwInt32 iRefs = e2->referenceCount;
    LwStream *pOk = LpPrtStdTestRead(first, [](LwStream *s) {
        return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdGlobalDataStreamRead(s) : nullptr;
    });
    EXPECT_NE(pOk, nullptr);
    // Reading global data leaves its version in place for what is read after it, so the test has
    // to clear it by hand.
    EXPECT_EQ(lpPrtStdGlobals.readVersion, 3);
    lpPrtStdGlobals.readVersion = 0;
    EXPECT_EQ(e2->referenceCount, iRefs + 1);  // found by id, shared
    // Equal bytes also show that the read registered no duplicates: another table or class would
    // have changed the counts and the length.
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
    // Borrowed, so the vector must outlive the stream that reads from it.
    const Bytes *m_pBytes;
    size_t m_uAt = 0;
    // Matches the read callback of a custom stream, with the object itself passed as the data
    // pointer. A request beyond the end is cut to the bytes that remain and the smaller count is
    // returned, zero at the end, so the position never passes the size.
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
        // The id, a count of one million, and only the first two codes. The header length is
        // consistent with the count, 8 + 8 * 1,000,000 = 8,000,008, so comparing the two cannot
        // expose the shortage; it shows only when the stream runs dry.
        const LwInt32 a[4] = {0x55, 1000000, 0, 1};
        _lwStreamWriteChunkHeader(s, 37, 8000008);
        LwStreamWriteInt32(s, a, sizeof(a));
    });
    StreamTestCustom custom = {&b};
    LwStreamCustom descriptor = {nullptr, StreamTestCustom::Read, nullptr, nullptr, &custom};
    LwStream *s = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &descriptor);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(LwStreamFindChunk(s, 37, nullptr, nullptr));
    // Remembers where the allocation log stands after the stream is open, so that only requests
    // made from the table read onwards are examined.
    const size_t uFrom = LwTestMemory::s_Requests.size();
    EXPECT_EQ(LpPrtStdPropTabStreamRead(s), nullptr);
    LwStreamClose(s, nullptr);
    size_t uLargest = 0;
    for (size_t i = uFrom; i < LwTestMemory::s_Requests.size(); ++i) {
        uLargest = std::max<size_t>(uLargest, LwTestMemory::s_Requests[i].m_uSize);
    }
    // The bound is on the largest single request. Reserving room for a million 4-byte codes at
    // once would ask for 4,000,000 bytes and fail here.
    EXPECT_LT(uLargest, 4096u);
}


TEST_F(LpPrtStdEmitTest, TheStandardPayloadReadFromHandWrittenWordsFieldByField) {
    // Every block of the standard emitter, each field a different value, in
    // the stored order: standard, colour, texture coordinates, matrix, size,
    // rotation, tank.
    LwMatrix m = {};
    m.right = {0.5f, 1.5f, 2.5f};
    m.up = {3.5f, 4.5f, 5.5f};
    m.at = {6.5f, 7.5f, 8.5f};
    m.pos = {9.5f, 10.5f, 11.5f};
    // Writes the payload word by word without the library's own writer, so a mistake shared by
    // writer and reader cannot hide. The number runs leave gaps between blocks, for example 34 and
    // then 40, which makes a shifted field recognisable. The parameters are the parts that the
    // checks below vary.
    auto build = [&](const LwUInt8 aColourBytes[4], LwInt32 iEmitCount = 12, LwInt32 iEmitVariation = -13) {
        return LpTestSkinWritten([&](LwStream *st) {
            auto ints = [&](std::initializer_list<LwInt32> v) {
                for (const LwInt32 i : v) {
                    LwStreamWriteInt32(st, &i, 4);
                }
            };
            auto reals = [&](float fFrom, LwInt32 n) {  // fFrom, fFrom + 1, ...
                for (LwInt32 i = 0; i < n; ++i) {
                    const float f = fFrom + float(i);
                    LwStreamWriteReal(st, &f, 4);
                }
            };
            ints({LwInt32(0xA1B2C3D4u), 17});
            reals(1, 11);    // force, centre, extent, emit interval and its variation
            ints({iEmitCount, iEmitVariation});
            reals(14, 12);   // speed, its variation, life, its variation, direction, its variation, particle size
            // The colour is stored twice, first as four bytes and then as a packed word whose
            // highest byte is the first component.
            LwStreamWrite(st, aColourBytes, 4);
            ints({0x11223344});
            reals(26, 8);  // texture coordinates
            ints({0});     // no texture
            reals(34, 1);  // spin speed
            reals(40, 16);  // colour block
            reals(60, 16);  // texture-coordinate block
            LwMatrixStreamWrite(&m, st);
            reals(80, 12);  // at, at variation, up, up variation
            ints({7});
            reals(100, 8);  // size block
            reals(110, 4);  // rotation block
            ints({0x21, 0x43, 5, 6, 1});  // tank: rewrite and emit pieces, blend functions, vertex alpha
        });
    };
    const LwUInt8 aStale[4] = {9, 9, 9, 9}, aColour[4] = {0x11, 0x22, 0x33, 0x44};
    // The four nines disagree with the packed word on purpose. A reader that took the colour from
    // the bytes would be caught by the comparison below.
    const Bytes bytes = build(aStale);
    LpAtomic *a = LpPrtStdTestAtomic(0x7F, 0x46, 8);
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    // The callback is called directly, with no atomic chunk in front to supply a version. It must
    // be 3 here, or the spin speed would be left unread and each later block would start one word
    // too early.
    lpPrtStdGlobals.readVersion = 3;
    const bool bRead = LpPrtStdTestRead(bytes, [&](LwStream *st) {
        // Success needs both the emitter returned and no bytes left over, so a reader that stops
        // short also fails.
        return LpPrtStdEmitterStdStreamReadCB(a, e, st) == e && _lwStreamBytesLeft(st) == 0;
    });
    lpPrtStdGlobals.readVersion = 0;
    ASSERT_TRUE(bRead);
    auto seq = [](float fFrom, LwInt32 n) {
        std::vector<float> v;
        for (LwInt32 i = 0; i < n; ++i) {
            v.push_back(fFrom + float(i));
        }
        return v;
    };
    auto floats = [](const void *p, LwInt32 n) {
        const auto *f = static_cast<const float *>(p);
        return std::vector<float>(f, f + n);
    };
    const auto *st = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
    EXPECT_EQ(st->randomSeed, 0xA1B2C3D4u);
    EXPECT_EQ(st->maxParticles, 17);
    EXPECT_EQ(std::vector<float>({st->force.x, st->force.y, st->force.z, st->centre.x, st->centre.y, st->centre.z,
                                  st->extent.x, st->extent.y, st->extent.z, st->emitInterval,
                                  st->emitIntervalVariation}),
              seq(1, 11));
    EXPECT_EQ(st->emitCount, 12);
    EXPECT_EQ(st->emitCountVariation, -13);
    EXPECT_EQ(std::vector<float>({st->speed, st->speedVariation, st->life, st->lifeVariation, st->direction.x,
                                  st->direction.y, st->direction.z, st->directionVariation.x,
                                  st->directionVariation.y, st->directionVariation.z, st->particleSize.x,
                                  st->particleSize.y}),
              seq(14, 12));
    EXPECT_EQ(0, std::memcmp(&st->particleColour, aColour, 4));  // the packed word supersedes the bytes
    EXPECT_EQ(floats(st->texCoords, 8), seq(26, 8));
    EXPECT_EQ(st->texture, nullptr);
    EXPECT_EQ(st->spinSpeed, 34.0f);
    const auto *c = LpPrtStdTestBlock<LpPrtStdEmitterPrtColor>(e, PropEmitterColourRange);
    // Sampled fields pin down the order of the four colours. The block counts up from 40, so the
    // green of endColourA at 49 is float 9, which puts that colour third, after both start
    // colours.
    EXPECT_EQ(std::vector<float>({c->startColourA.red, c->startColourA.alpha, c->startColourB.red,
                                  c->endColourA.green, c->endColourB.alpha}),
              std::vector<float>({40, 43, 44, 49, 55}));
    const auto *u = LpPrtStdTestBlock<LpPrtStdEmitterPrtUv>(e, PropEmitterUvRange);
    EXPECT_EQ(std::vector<float>({u->uv0Start.x, u->uv0StartVariation.y, u->uv0End.x, u->uv0EndVariation.y,
                                  u->uv1Start.x, u->uv1StartVariation.y, u->uv1End.x, u->uv1EndVariation.y}),
              std::vector<float>({60, 63, 64, 67, 68, 71, 72, 75}));
    const auto *x = LpPrtStdTestBlock<LpPrtStdEmitterPrtMatrix>(e, PropEmitterOrientation);
    EXPECT_EQ(std::vector<float>({x->matrix.right.y, x->matrix.up.z, x->matrix.at.x, x->matrix.pos.z}),
              std::vector<float>({1.5f, 5.5f, 6.5f, 11.5f}));
    // Four vectors counting from 80: at begins at 80, atVariation at 83, up at 86 and upVariation
    // at 89.
    EXPECT_EQ(std::vector<float>({x->at.x, x->atVariation.y, x->up.z, x->upVariation.x, x->upVariation.z}),
              std::vector<float>({80, 84, 88, 89, 91}));
    EXPECT_EQ(x->matrixActive, 7);
    const auto *z = LpPrtStdTestBlock<LpPrtStdEmitterPrtSize>(e, PropEmitterSizeRange);
    EXPECT_EQ(std::vector<float>({z->size.x, z->sizeVariation.y, z->endSize.x, z->endSizeVariation.y}),
              std::vector<float>({100, 103, 104, 107}));
    const auto *r = LpPrtStdTestBlock<LpPrtStdEmitterPrt2DRotate>(e, PropEmitterSpinRange);
    EXPECT_EQ(std::vector<float>({r->angle, r->angleVariation, r->endAngle, r->endAngleVariation}), seq(110, 4));
    const auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(e, PropEmitterTankLink);
    EXPECT_EQ(std::vector<LwInt32>({LwInt32(t->rewritePieces), LwInt32(t->emitPieces), t->sourceBlend,
                                    t->destinationBlend, t->vertexAlphaOn}),
              std::vector<LwInt32>({0x21, 0x43, 5, 6, 1}));
    // Written back: the same words, the colour bytes now those of the colour.
    EXPECT_EQ(LpTestSkinWritten([&](LwStream *s2) { LpPrtStdEmitterStdStreamWriteCB(a, e, s2); }), build(aColour));
    LwInt32 iSize = 0;
    LpPrtStdEmitterStdStreamGetSizeCB(a, e, &iSize);
    EXPECT_EQ(iSize, LwInt32(bytes.size()));
    // An emit count and variation whose draws leave 32 bits are bad data:
    // the record fails; the ends that stay within 32 bits still read.
    const struct {
        LwInt32 iCount, iVariation;
        bool bRead;
    } aCounts[] = {{INT32_MAX, 1, false},      {INT32_MAX, -1, false}, {INT32_MIN, 1, false},
                   {0, INT32_MIN, false},      {INT32_MAX, 0, true},   {INT32_MIN, 0, true},
                   {-1, INT32_MIN + 1, true}, {1, INT32_MAX - 1, true}};
    // Both count + variation and count - variation must fit. INT32_MAX with -1 fails through the
    // subtraction, and 0 with INT32_MIN because its negation is 2,147,483,648. At the accepted
    // edge, -1 with INT32_MIN + 1 reaches exactly INT32_MIN, and 1 with INT32_MAX - 1 exactly
    // INT32_MAX.
    for (const auto &c : aCounts) {
        const Bytes counted = build(aColour, c.iCount, c.iVariation);
        lpPrtStdGlobals.readVersion = 3;
        const bool bCounted = LpPrtStdTestRead(counted, [&](LwStream *st2) {
            return LpPrtStdEmitterStdStreamReadCB(a, e, st2) == e && _lwStreamBytesLeft(st2) == 0;
        });
        lpPrtStdGlobals.readVersion = 0;
        EXPECT_EQ(bCounted, c.bRead) << c.iCount << " " << c.iVariation;
    }
    LpPrtStdTestDestroy(a);
}

}  // namespace
