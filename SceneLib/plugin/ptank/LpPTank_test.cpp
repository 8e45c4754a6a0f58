// Particle tanks on the null device: flag resolution and block layouts,
// the lock protocol and instance flags, the constants, the render callback
// and its callbacks, clones, and creation failures.
#include "SceneLib/plugin/ptank/LpPTank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SceneLib/plugin/ptank/LpPTankTestHost.h"
#include "SceneLib/src/LwTexture.h"

namespace {

// Addresses become integers because the layout checks need remainders by 16 and byte distances
// between pieces of different types, which typed pointers do not give directly.
uintptr_t PTankTestAddress(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// Each case creates a tank of 4 particles and compares the flags asked for with those kept in the
// data format. Per-particle matrices win over position, size and 2D rotation. Per-particle data
// wins over the constant of the same kind. A tank left with neither position nor matrix gets a
// position, and one without a layout flag becomes separate.
TEST_F(LpPTankTest, CreationResolvesConflictsMatricesAndAMissingPosition) {
    // m_iPieces counts per-particle arrays only. Constants and layout bits add nothing, so
    // position with interleaved and a constant size is still 1 piece, while position with
    // per-particle 2D rotation is 2.
    struct Case {
        LwUInt32 m_uFlags;
        LwUInt32 m_uContent;
        LwInt32 m_iPieces;
        const char *m_pMessage;  // the last one issued; "-" for none
    };
    constexpr LwUInt32 P = lpPTANKDFLAGPOSITION, S = lpPTANKDFLAGSEPARATE;
    // The order of the rules shows in the messages. With matrix, position and size together both
    // losers are dropped, but the size message is the one left, so the size rule runs after the
    // position rule.
    const Case aCases[] = {
        {0, P | S, 1, "No position specifed for PTank, lpPTANKDFLAGPOSITION added"},
        {lpPTANKDFLAGMATRIX | P, lpPTANKDFLAGMATRIX | S, 1,
         "lpPTANKDFLAGPOSITION and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGPOSITION is ignored"},
        {lpPTANKDFLAGMATRIX | P | lpPTANKDFLAGSIZE, lpPTANKDFLAGMATRIX | S, 1,
         "lpPTANKDFLAGSIZE and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGSIZE is ignored"},
        {lpPTANKDFLAGMATRIX | lpPTANKDFLAG2DROTATE, lpPTANKDFLAGMATRIX | S, 1,
         "lpPTANKDFLAGROTATE and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGROTATE is ignored"},
        {lpPTANKDFLAGMATRIX | lpPTANKDFLAGCNSMATRIX, lpPTANKDFLAGMATRIX | S, 1,
         "lpPTANKDFLAGMATRIX and lpPTANKDFLAGCNSMATRIX conflict"},
        {P | lpPTANKDFLAG2DROTATE | lpPTANKDFLAGCNS2DROTATE, P | lpPTANKDFLAG2DROTATE | S, 2,
         "lpPTANKDFLAG2DROTATE and lpPTANKDFLAGCNS2DROTATE conflict"},
        {P | lpPTANKDFLAGVTXCOLOR | lpPTANKDFLAGCNSVTXCOLOR, P | lpPTANKDFLAGVTXCOLOR | S, 2,
         "lpPTANKDFLAGVTXCOLOR and lpPTANKDFLAGCNSVTXCOLOR conflict"},
        {P | lpPTANKDFLAGVTX2TEXCOORDS | lpPTANKDFLAGCNSVTX2TEXCOORDS, P | lpPTANKDFLAGVTX2TEXCOORDS | S, 2,
         "lpPTANKDFLAGVTX2TEXCOORDS and lpPTANKDFLAGCNSVTX2TEXCOORDS conflict"},
        {P | lpPTANKDFLAGVTX4TEXCOORDS | lpPTANKDFLAGCNSVTX4TEXCOORDS, P | lpPTANKDFLAGVTX4TEXCOORDS | S, 2,
         "lpPTANKDFLAGVTX4TEXCOORDS and lpPTANKDFLAGCNSVTX4TEXCOORDS conflict"},
        // A conflict does not hide a missing position: the position rule runs after.
        {lpPTANKDFLAGVTXCOLOR | lpPTANKDFLAGCNSVTXCOLOR, P | lpPTANKDFLAGVTXCOLOR | S, 2,
         "No position specifed for PTank, lpPTANKDFLAGPOSITION added"},
        {P | lpPTANKDFLAGINTERLEAVED | lpPTANKDFLAGCNSSIZE, P | lpPTANKDFLAGINTERLEAVED | lpPTANKDFLAGCNSSIZE, 1, "-"},
    };
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.m_uFlags);
        // Seeds the diagnostic text. If creation issues no message the "-" is still there
        // afterwards, which is how the last case proves silence and how no case can pass on its
        // predecessor's message.
        _lwdbsprintf("-");
        LpAtomic *pTank = LpPTankAtomicCreate(4, c.m_uFlags, 0);
        ASSERT_NE(pTank, nullptr);
        EXPECT_STREQ(_lwdbGetDiagnostic(), c.m_pMessage);
        const LpPTankDataFormat *pFormat = LpPTankAtomicGetDataFormat(pTank);
        EXPECT_EQ(pFormat->contentFlags, c.m_uContent);
        EXPECT_EQ(pFormat->numPieces, c.m_iPieces);
        // A new tank starts with every instance flag set, so its first render hands the instance
        // callback all kinds as changed. Tests that look for single bits must clear the field
        // first.
        EXPECT_EQ(_lpPTankAtomicRecord(pTank)->instanceFlags, 0xFFFFFFFFu);
        EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(pTank), 0);
        EXPECT_EQ(LpPTankAtomicGetMaximumParticlesCount(pTank), 4);
        LpPTankAtomicDestroy(pTank);
    }
    // Flags 0: the one position piece, 12 bytes a particle.
    LpAtomic *pTank = LpPTankAtomicCreate(4, 0, 0);
    LpPTankPiece piece;
    ASSERT_TRUE(LpPTankAtomicLock(pTank, &piece, lpPTANKDFLAGPOSITION, 0));
    EXPECT_EQ(piece.stride, 12);
    // The stride in the format belongs to interleaved records. With separate arrays it is 0 and
    // each piece carries its own stride, here 12 for three floats.
    EXPECT_EQ(LpPTankAtomicGetDataFormat(pTank)->stride, 0);
    LpPTankAtomicDestroy(pTank);
}

// Checks block sizes and piece addresses for both layouts, reading the size and hint of each
// allocation from the test memory's table of live blocks.
TEST_F(LpPTankTest, InterleavedRecordsAndSeparateArrays) {
    LpAtomic *pTank = LpPTankAtomicCreate(
        10, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTX2TEXCOORDS | lpPTANKDFLAGINTERLEAVED, 0);
    ASSERT_NE(pTank, nullptr);
    LpPTankAtomicData *pRecord = _lpPTankAtomicRecord(pTank);
    // One record is 12 bytes of position, 4 of colour and two texture coordinate pairs of 8 bytes
    // each: 12 + 4 + 16 = 32.
    EXPECT_EQ(pRecord->data.format.stride, 32);
    EXPECT_EQ(pRecord->data.format.numPieces, 3);
    ASSERT_EQ(LwTestMemory::s_Live.count(pRecord->particleBlock), 1u);
    // 32 * 10 + 16 = 336 bytes. Interleaved records get no spare entries. The extra 16 bytes leave
    // room to move the start up to a 16-byte boundary, so the data pointer may differ from
    // particleBlock, and particleBlock is the pointer to look up as the allocation.
    EXPECT_EQ(LwTestMemory::s_Live[pRecord->particleBlock].m_uSize, 32u * 10 + 16);
    EXPECT_EQ(LwTestMemory::s_Live[pRecord->particleBlock].m_uHint, 0x30000u);
    const uintptr_t uBase = PTankTestAddress(pRecord->data.position.data);
    EXPECT_EQ(uBase % 16, 0u);
    const std::pair<LwUInt32, uintptr_t> aKinds[] = {
        {lpPTANKDFLAGPOSITION, 0}, {lpPTANKDFLAGPRTCOLOR, 12}, {lpPTANKDFLAGVTX2TEXCOORDS, 16}};
    // All kinds share the record stride of 32 and differ only in their start within the first
    // record. Code that walks a piece must step by piece.stride and not by the size of the
    // element.
    for (const auto &[uKind, uOffset] : aKinds) {
        LpPTankPiece piece;
        ASSERT_TRUE(LpPTankAtomicLock(pTank, &piece, uKind, 0)) << uKind;
        EXPECT_EQ(PTankTestAddress(piece.data) - uBase, uOffset) << uKind;
        EXPECT_EQ(piece.stride, 32) << uKind;
    }
    LpPTankAtomicDestroy(pTank);

    pTank = LpPTankAtomicCreate(10, lpPTANKDFLAGPOSITION | lpPTANKDFLAGSIZE, 0);
    pRecord = _lpPTankAtomicRecord(pTank);
    // Separate arrays hold 10 + 4 entries. Positions take 14 * 12 = 168 bytes, rounded up to 176
    // so that the sizes start on a 16-byte boundary.
    EXPECT_EQ(PTankTestAddress(pRecord->data.size.data) - PTankTestAddress(pRecord->data.position.data), 176u);
    EXPECT_EQ(pRecord->data.size.stride, 8);
    // The size array is 14 * 8 = 112 bytes, already a multiple of 16. With 176 for the positions
    // and 16 for aligning the start, the block is 304 bytes.
    EXPECT_EQ(LwTestMemory::s_Live[pRecord->particleBlock].m_uSize, 176u + 112 + 16);
    // The hint depends on the layout: the interleaved block above has 0x30000, while this one has
    // 0x3012F, although both creations pass the same last argument.
    EXPECT_EQ(LwTestMemory::s_Live[pRecord->particleBlock].m_uHint, 0x3012Fu);
    ASSERT_EQ(LwTestMemory::s_Live.count(pRecord), 1u);
    EXPECT_EQ(LwTestMemory::s_Live[pRecord].m_uHint, 0x3012Fu);
    LpPTankAtomicDestroy(pTank);

    // Every kind at once: layout order, 16-byte starts, maxCount + 4 entries each.
    const LwUInt32 uAll = 0x1F7 & ~lpPTANKDFLAGMATRIX;
    // The matrix bit is masked out because a matrix would push position, size and rotation out of
    // the tank. The sets of 2 and of 4 texture coordinates can be present together, which brings
    // the count to 8.
    pTank = LpPTankAtomicCreate(5, uAll | lpPTANKDFLAGVTX4TEXCOORDS, 0);
    pRecord = _lpPTankAtomicRecord(pTank);
    // Pointers to members list the pieces in the order they lie in memory, so that neighbours can
    // be compared in a loop. The order is part of what is checked.
    const LpPTankPiece LpPTankData::*aOrder[] = {&LpPTankData::position, &LpPTankData::normal,
                                                 &LpPTankData::size,     &LpPTankData::color,
                                                 &LpPTankData::vtxColor, &LpPTankData::rotation,
                                                 &LpPTankData::vtx2TexCoords, &LpPTankData::vtx4TexCoords};
    EXPECT_EQ(pRecord->data.format.numPieces, 8);
    for (size_t i = 0; i < std::size(aOrder); ++i) {
        const LpPTankPiece &piece = pRecord->data.*aOrder[i];
        EXPECT_EQ(PTankTestAddress(piece.data) % 16, 0u) << i;
        if (i + 1 < std::size(aOrder)) {
            // 9 is the 5 particles plus 4 spare entries. The check is "at least" because the next
            // start is rounded up: positions end at 9 * 12 = 108, so the normals can begin at 112
            // at the earliest. The last piece has no successor to compare with.
            EXPECT_GE(PTankTestAddress((pRecord->data.*aOrder[i + 1]).data),
                      PTankTestAddress(piece.data) + uintptr_t(piece.stride) * 9)
                << i;
        }
    }
    // A kind the tank does not hold keeps a null data pointer.
    EXPECT_EQ(pRecord->data.matrix.data, nullptr);
    LpPTankAtomicDestroy(pTank);
}

// Follows the lock protocol: a lock names exactly one per-particle kind, a write lock is noted in
// lockFlags, and the unlock passes that note on to instanceFlags.
TEST_F(LpPTankTest, LocksReportRefuseAndRecordWhatWasWritten) {
    LpAtomic *pTank = LpPTankAtomicCreate(4, lpPTANKDFLAGPOSITION | lpPTANKDFLAGSIZE | lpPTANKDFLAGCNSPRTCOLOR, 0);
    LpPTankAtomicData *pRecord = _lpPTankAtomicRecord(pTank);
    // Creation sets all the instance flags, which would hide whatever the unlock adds, so they are
    // cleared first.
    pRecord->instanceFlags = 0;
    struct Refusal {
        LwUInt32 m_uKind;
        bool m_bMessage;
    };
    // A request that shares no bit with the tank's content flags is refused silently. One that
    // shares a bit but does not name a single per-particle piece is refused with a message. The
    // tank holds a constant particle colour, so asking for that constant gives a message, while
    // asking for the per-particle colour does not.
    const Refusal aRefusals[] = {
        {lpPTANKDFLAGPRTCOLOR, false},                      // a kind the tank lacks
        {lpPTANKDFLAGCNSMATRIX, false},                     // shares no bit
        {lpPTANKDFLAGPOSITION | lpPTANKDFLAGSIZE, true},    // a combination
        {lpPTANKDFLAGCNSPRTCOLOR, true},                    // a constant kind
        {lpPTANKDFLAGSEPARATE, true},                       // the layout
        {lpPTANKDFLAGPOSITION | lpPTANKDFLAGMATRIX, true},  // shares one bit
    };
    for (const Refusal &r : aRefusals) {
        _lwdbsprintf("-");
        // The piece starts with a non-null pointer and a stride of 99, so finding null and 0
        // afterwards proves that the refused lock wrote them.
        LpPTankPiece piece = {&piece, 99};
        EXPECT_FALSE(LpPTankAtomicLock(pTank, &piece, r.m_uKind, lpPTANKLOCKFORWRITE)) << r.m_uKind;
        EXPECT_EQ(piece.data, nullptr);
        EXPECT_EQ(piece.stride, 0);
        EXPECT_STREQ(_lwdbGetDiagnostic(),
                     r.m_bMessage ? "Lock was aborted as data piece type is not supported" : "-")
            << r.m_uKind;
        // A refused write lock must leave no trace, or the next unlock would mark data as changed
        // that nobody could write.
        EXPECT_EQ(pRecord->lockFlags, 0u);
    }
    // A read lock hands the piece out and records nothing.
    LpPTankPiece piece;
    ASSERT_TRUE(LpPTankAtomicLock(pTank, &piece, lpPTANKDFLAGSIZE, 0));
    EXPECT_EQ(piece.data, pRecord->data.size.data);
    EXPECT_EQ(piece.stride, 8);
    EXPECT_EQ(pRecord->lockFlags, 0u);
    // A write lock records its kind; the unlock moves it into the instance flags.
    ASSERT_TRUE(LpPTankAtomicLock(pTank, &piece, lpPTANKDFLAGSIZE, lpPTANKLOCKFORWRITE));
    EXPECT_EQ(pRecord->lockFlags, lpPTANKDFLAGSIZE | lpPTANKLOCKFORWRITE);
    // Until the unlock the write is known only to lockFlags. A caller that forgets the unlock
    // therefore never gets its change reported to the instance callback through the instance
    // flags.
    EXPECT_EQ(pRecord->instanceFlags, 0u);
    EXPECT_EQ(LpPTankAtomicUnlock(pTank), pTank);
    EXPECT_EQ(pRecord->lockFlags, 0u);
    // The write bit travels along with the kind, so an instance callback sees lpPTANKLOCKFORWRITE
    // among its flags as well.
    EXPECT_EQ(pRecord->instanceFlags, lpPTANKDFLAGSIZE | lpPTANKLOCKFORWRITE);
    LpPTankAtomicDestroy(pTank);
}

TEST_F(LpPTankTest, ConstantsHaveDefaultsAndEachSetterFlagsItsKind) {
    LpPTankRenderStates states;
    // These values must be in place before the tank is created, because creation reads the current
    // blend state as the tank's default. They come after the constructor of the double, which
    // empties the table.
    LpPTankRenderStates::s_Values = {{lwRENDERSTATESRCBLEND, 5}, {lwRENDERSTATEDESTBLEND, 6},
                                     {lwRENDERSTATEBLENDENABLE, 1}};
    LpAtomic *pTank = LpPTankAtomicCreate(10, lpPTANKDFLAGPOSITION, 0);
    LpPTankData &d = _lpPTankAtomicRecord(pTank)->data;
    EXPECT_EQ(d.sourceBlend, 5);
    EXPECT_EQ(d.destinationBlend, 6);
    EXPECT_EQ(d.vertexAlphaOn, 1);
    EXPECT_EQ(d.constantCenter.x, 0.0f);
    EXPECT_EQ(d.constantSize.y, 1.0f);
    EXPECT_EQ(d.constantRotate, 0.0f);
    EXPECT_EQ(d.constantColor.alpha, 255);
    EXPECT_EQ(d.constantColor.red, 0);
    EXPECT_EQ(d.constantVtxColor[3].alpha, 255);
    EXPECT_EQ(d.constantTexCoords[1].v, 1.0f);
    EXPECT_EQ(d.constantTexCoords[3].u, 1.0f);
    // Only the bits 0x20003 are compared, so other matrix flags may differ without failing the
    // test.
    EXPECT_EQ(d.constantMatrix.flags & 0x20003u, 0x20003u);
    EXPECT_EQ(d.constantMatrix.right.x, 1.0f);
    EXPECT_EQ(LpPTankAtomicGetTexture(pTank), nullptr);

    const LwV2d v2 = {2.0f, 3.0f};
    const LwRGBA aColors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const LwTexCoords aPairs[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    m.pos = {1.0f, 2.0f, 3.0f};
    // Gives setters of different signatures one shape: lambdas without captures convert to plain
    // function pointers, and m_pValue carries the argument, or null where the lambda uses a
    // literal. m_uBit is the whole of instanceFlags expected afterwards, and it is 0 for the
    // vertex alpha, which reports no change.
    struct Setter {
        void (*m_fpSet)(LpAtomic *, const void *);
        const void *m_pValue;
        LwUInt32 m_uBit;
    };
    const Setter aSetters[] = {
        {[](LpAtomic *a, const void *) { LpPTankAtomicSetActiveParticlesCount(a, 3); }, nullptr, 0x00800000},
        {[](LpAtomic *a, const void *p) { LpPTankAtomicSetConstantCenter(a, static_cast<const LwV2d *>(p)); }, &v2,
         0x01000000},
        {[](LpAtomic *a, const void *) { LpPTankAtomicSetBlendModes(a, 2, 7); }, nullptr, 0x10000000},
        {[](LpAtomic *a, const void *p) { LpPTankAtomicSetConstantSize(a, static_cast<const LwV2d *>(p)); }, &v2,
         0x4000},
        {[](LpAtomic *a, const void *) { LpPTankAtomicSetConstantRotate(a, 0.5f); }, nullptr, 0x20000},
        {[](LpAtomic *a, const void *p) { LpPTankAtomicSetConstantMatrix(a, static_cast<const LwMatrix *>(p)); }, &m,
         0x8000},
        {[](LpAtomic *a, const void *p) { LpPTankAtomicSetConstantColor(a, static_cast<const LwRGBA *>(p)); },
         aColors, 0x2000},
        {[](LpAtomic *a, const void *p) { LpPTankAtomicSetConstantVtxColor(a, static_cast<const LwRGBA *>(p)); },
         aColors, 0x40000},
        {[](LpAtomic *a, const void *p) {
             LpPTankAtomicSetConstantVtx2TexCoords(a, static_cast<const LwTexCoords *>(p));
         },
         aPairs, 0x80000},
        {[](LpAtomic *a, const void *p) {
             LpPTankAtomicSetConstantVtx4TexCoords(a, static_cast<const LwTexCoords *>(p));
         },
         aPairs, 0x100000},
        {[](LpAtomic *a, const void *) { LpPTankAtomicSetVertexAlpha(a, 0); }, nullptr, 0},
    };
    for (const Setter &s : aSetters) {
        // Clearing before each call makes the comparison exact: the setter must set its own bit
        // and no other.
        _lpPTankAtomicRecord(pTank)->instanceFlags = 0;
        s.m_fpSet(pTank, s.m_pValue);
        EXPECT_EQ(_lpPTankAtomicRecord(pTank)->instanceFlags, s.m_uBit);
    }
    EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(pTank), 3);
    EXPECT_EQ(LpPTankAtomicGetConstantCenter(pTank)->y, 3.0f);
    EXPECT_EQ(LpPTankAtomicGetConstantSize(pTank)->x, 2.0f);
    EXPECT_EQ(LpPTankAtomicGetConstantRotate(pTank), 0.5f);
    EXPECT_EQ(LpPTankAtomicGetConstantMatrix(pTank)->pos.z, 3.0f);
    EXPECT_EQ(LpPTankAtomicGetConstantColor(pTank)->green, 2);
    EXPECT_EQ(LpPTankAtomicGetMaterial(pTank)->color.green, 2);  // the material follows the constant colour
    EXPECT_EQ(LpPTankAtomicGetConstantVtxColor(pTank)[3].blue, 15);
    EXPECT_EQ(LpPTankAtomicGetConstantVtx4TexCoords(pTank)[3].v, 0.8f);
    // The 2-pair and 4-pair constants share one storage, so both getters return the same address
    // and setting one also changes what the other reads.
    EXPECT_EQ(LpPTankAtomicGetConstantVtx2TexCoords(pTank), LpPTankAtomicGetConstantVtx4TexCoords(pTank));
    EXPECT_EQ(LpPTankAtomicGetVertexAlpha(pTank), 0);
    LwInt32 iSource = 0, iDestination = 0;
    LpPTankAtomicGetBlendModes(pTank, &iSource, &iDestination);
    EXPECT_EQ(iSource, 2);
    EXPECT_EQ(iDestination, 7);
    // The active count stays within the arrays.
    LpPTankAtomicSetActiveParticlesCount(pTank, 11);
    // The setter clamps instead of refusing: 11 becomes the maximum of 10, and -1 becomes 0.
    EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(pTank), 10);
    LpPTankAtomicSetActiveParticlesCount(pTank, -1);
    EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(pTank), 0);
    LpPTankAtomicDestroy(pTank);
}

// Callbacks that record what the render callback hands them.
struct PTankCalls {
    // The callbacks are plain functions without a context argument, so what they record has to be
    // static. It outlives a single test, and a test must clear it before reading it.
    static inline std::vector<std::string> s_Calls;
    // The answer Render gives. With 1 the tank goes on to its saved render callback, with 0 it
    // stops after Render.
    static inline LwInt32 s_iRender = 1;
    static inline LwUInt32 s_uFlags = 0;
    static inline LwInt32 s_iCount = 0;
    // Accepts the tank but builds no geometry, so tanks made with it have a null geometry pointer.
    static LwInt32 Create(LpAtomic *, LpPTankData *, LwInt32, LwUInt32, LwUInt32) { return 1; }
    // Returns 0, and the render callback still follows, so this answer does not stop the drawing.
    static LwInt32 Instance(LpAtomic *, LpPTankData *, LwInt32 iCount, LwUInt32 uFlags) {
        s_Calls.push_back("instance");
        s_iCount = iCount;
        s_uFlags = uFlags;
        return 0;
    }
    static LwInt32 Render(LpAtomic *, LpPTankData *, LwInt32) {
        s_Calls.push_back("render");
        return s_iRender;
    }
    static LpAtomic *Saved(LpAtomic *pAtomic) {
        s_Calls.push_back("saved");
        return pAtomic;
    }
};

// Traces one render: the active count is checked, the instance callback gets the count and the
// flags, the flags are cleared, then the render callback runs and decides whether the saved
// callback follows.
TEST_F(LpPTankTest, RenderInstancesTheActiveParticlesThenRunsTheSavedCallBackWhenAsked) {
    const LpPTankCallBackTable table = {nullptr, PTankCalls::Create, PTankCalls::Instance, PTankCalls::Render};
    LpAtomic *pTank = _lpPTankAtomicCreateCustom(8, lpPTANKDFLAGPOSITION | lpPTANKDFLAGSEPARATE, 0, &table);
    ASSERT_NE(pTank, nullptr);
    EXPECT_EQ(pTank->geometry, nullptr);
    LpPTankAtomicData *pRecord = _lpPTankAtomicRecord(pTank);
    EXPECT_EQ(pRecord->savedRenderCallBack, AtomicDefaultRenderCallBack);
    EXPECT_EQ(LpAtomicGetRenderCallBack(pTank), lpPTankAtomicRenderCB);
    // Replaces the default callback that creation saved with a recorder, so that its turn shows up
    // in the call list.
    pRecord->savedRenderCallBack = PTankCalls::Saved;

    // No active particle: nothing instanced or drawn, the flags kept.
    PTankCalls::s_Calls.clear();
    EXPECT_EQ(LpAtomicRender(pTank), pTank);
    EXPECT_TRUE(PTankCalls::s_Calls.empty());
    EXPECT_EQ(pRecord->instanceFlags, 0xFFFFFFFFu);

    LpPTankAtomicSetActiveParticlesCount(pTank, 5);
    for (LwInt32 iAnswer : {1, 0}) {
        PTankCalls::s_Calls.clear();
        PTankCalls::s_iRender = iAnswer;
        // An arbitrary pattern, which shows that the flags reach the instance callback unchanged
        // and are cleared whatever the render callback answers.
        pRecord->instanceFlags = 0x1234;
        EXPECT_EQ(LpAtomicRender(pTank), pTank);
        const std::vector<std::string> want = iAnswer == 1 ? std::vector<std::string>{"instance", "render", "saved"}
                                                           : std::vector<std::string>{"instance", "render"};
        EXPECT_EQ(PTankCalls::s_Calls, want);
        EXPECT_EQ(PTankCalls::s_uFlags, 0x1234u);
        EXPECT_EQ(PTankCalls::s_iCount, 5);
        EXPECT_EQ(pRecord->instanceFlags, 0u);
    }
    // A count written past maxCount directly is held within the arrays.
    pRecord->activeCount = 50;
    LpAtomicRender(pTank);
    // The clamp is applied again at render time, since writing the field bypasses the setter: 50
    // is handed on as 8.
    EXPECT_EQ(PTankCalls::s_iCount, 8);
    // Without a render callback the saved one draws.
    pRecord->callBacks.render = nullptr;
    PTankCalls::s_Calls.clear();
    LpAtomicRender(pTank);
    // The flags were already 0 from the renders before, yet "instance" is still called. It runs on
    // each render with active particles, and a callback has to look at its flags to skip needless
    // work. s_iRender is still 0 here, so the saved callback does not depend on it when there is
    // no render callback.
    EXPECT_EQ(PTankCalls::s_Calls, (std::vector<std::string>{"instance", "saved"}));
    LpPTankAtomicDestroy(pTank);
}

// Cloning copies the render callback pointer but not the tank data. The tank's render callback can
// therefore be called on an atomic that is no tank, and must then fall back to the default
// drawing.
TEST_F(LpPTankTest, AClonedTankAtomicIsNoTankAndDrawsAsAPlainAtomic) {
    EXPECT_FALSE(LpAtomicIsPTank(nullptr));
    LpAtomic *pPlain = LpAtomicCreate();
    EXPECT_FALSE(LpAtomicIsPTank(pPlain));
    LpAtomicDestroy(pPlain);

    LpAtomic *pTank = LpPTankAtomicCreate(4, lpPTANKDFLAGPOSITION, 0);
    ASSERT_TRUE(LpAtomicIsPTank(pTank));
    LpPTankAtomicSetActiveParticlesCount(pTank, 4);
    LpAtomic *pClone = LpAtomicClone(pTank);
    ASSERT_NE(pClone, nullptr);
    EXPECT_FALSE(LpAtomicIsPTank(pClone));
    EXPECT_EQ(LpAtomicGetRenderCallBack(pClone), lpPTankAtomicRenderCB);
    // The default callback answers null on the null device; a tank answers itself.
    EXPECT_EQ(LpAtomicRender(pClone), nullptr);
    EXPECT_EQ(LpAtomicRender(pTank), pTank);
    LpAtomicDestroy(pClone);
    // The clone shares no ownership of the tank data, so destroying it leaves the tank intact.
    EXPECT_TRUE(LpAtomicIsPTank(pTank));
    LpPTankAtomicDestroy(pTank);
}

// Compares the number of live allocations before and after each kind of failure, so a creation
// that gives up halfway must release all it had taken.
TEST_F(LpPTankTest, FailedCreationsLeaveNothingBehind) {
    const size_t uLive = LwTestMemory::s_Live.size();
    // Four vertices a particle must stay within 65535.
    EXPECT_EQ(LpPTankAtomicCreate(lpPTANKGENMAXCOUNT + 1, lpPTANKDFLAGPOSITION, 0), nullptr);
    EXPECT_EQ(LpPTankAtomicCreate(-1, lpPTANKDFLAGPOSITION, 0), nullptr);
    // The first table entry supplies the particle block. A null from it ends the creation even
    // though the create callback would have accepted.
    const LpPTankCallBackTable noBlock = {[](LpPTankData *, LwInt32, LwUInt32, LwUInt32) -> void * { return nullptr; },
                                          PTankCalls::Create, nullptr, nullptr};
    EXPECT_EQ(_lpPTankAtomicCreateCustom(4, lpPTANKDFLAGPOSITION, 0, &noBlock), nullptr);
    // An answer of 2 counts as a refusal although it is not zero. The create callback has to
    // answer 1, as PTankCalls::Create does.
    const LpPTankCallBackTable refused = {
        nullptr, [](LpAtomic *, LpPTankData *, LwInt32, LwUInt32, LwUInt32) -> LwInt32 { return 2; }, nullptr, nullptr};
    EXPECT_EQ(_lpPTankAtomicCreateCustom(4, lpPTANKDFLAGPOSITION, 0, &refused), nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);

    // Every allocation of a creation refused in turn.
    bool bDone = false;
    // Each round lets one later allocation fail until a creation gets through. If a creation made
    // 5 allocations, rounds 1 to 5 would fail and round 6 succeed. The limit of 200 ends the loop
    // should no creation ever succeed, and the check after it then fails.
    for (long iFailAt = 1; !bDone && iFailAt < 200; ++iFailAt) {
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = iFailAt;
        LpAtomic *pTank = LpPTankAtomicCreate(3, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTNORMAL, 0);
        // Reset before anything else runs, so that the failure is confined to the creation.
        LwTestMemory::s_iFailAt = 0;
        bDone = pTank != nullptr;
        if (pTank) {
            EXPECT_NE(pTank->geometry, nullptr);
            LpPTankAtomicDestroy(pTank);
        }
        // Holds for both outcomes, a failed creation and a tank created and destroyed. It stops at
        // the first leak, because the count would be off in all later rounds, and prints which
        // allocation was refused.
        ASSERT_EQ(LwTestMemory::s_Live.size(), uLive) << iFailAt;
    }
    EXPECT_TRUE(bDone);
}

TEST_F(LpPTankTest, TheTextureIsTheFirstMaterialsAndGoesWithTheTank) {
    const size_t uLive = LwTestMemory::s_Live.size();
    LpAtomic *pTank = LpPTankAtomicCreate(2, lpPTANKDFLAGPOSITION, 0);
    LwTexture *a = LwTextureCreate(nullptr), *b = LwTextureCreate(nullptr);
    LpPTankAtomicSetTexture(pTank, a);
    EXPECT_EQ(LpPTankAtomicGetTexture(pTank), a);
    EXPECT_EQ(LpPTankAtomicGetMaterial(pTank)->texture, a);
    // One reference belongs to the test and one to the tank's material.
    EXPECT_EQ(a->referenceCount, 2);
    LpPTankAtomicSetTexture(pTank, b);  // the old one released
    EXPECT_EQ(a->referenceCount, 1);
    EXPECT_EQ(b->referenceCount, 2);
    // The test gives up its own references here. That frees a, while b lives on through the tank
    // alone.
    LwTextureDestroy(a);
    LwTextureDestroy(b);
    LpPTankAtomicDestroy(pTank);  // releases b's last reference
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST_F(LpPTankTest, SetMaterialReplacesTheFirstMaterialEverywhere) {
    LpAtomic *pTank = LpPTankAtomicCreate(3, lpPTANKDFLAGPOSITION, 0);
    LpMaterial *pOld = LpPTankAtomicGetMaterial(pTank);
    ASSERT_NE(pOld, nullptr);
    LpMaterial *pNew = LpMaterialCreate();
    EXPECT_EQ(LpPTankAtomicSetMaterial(pTank, pNew), pTank);
    EXPECT_EQ(LpPTankAtomicGetMaterial(pTank), pNew);
    EXPECT_EQ(pNew->referenceCount, 2);  // ours and the list's
    LpGeometry *pGeometry = pTank->geometry;
    EXPECT_EQ(pGeometry->materialList.count, 1);
    // Triangles find their material through the geometry's list, and the mesh header holds a
    // pointer of its own. Both must lead to the new material, or parts of the tank would go on
    // using the old one.
    for (LwInt32 i = 0; i < pGeometry->triangleCount; ++i) {
        EXPECT_EQ(LpGeometryTriangleGetMaterial(pGeometry, &pGeometry->triangles[i]), pNew) << i;
    }
    ASSERT_NE(pGeometry->meshHeader, nullptr);
    EXPECT_EQ(LpMeshHeaderMeshes(pGeometry->meshHeader)[0].material, pNew);
    // The same material again changes nothing.
    EXPECT_EQ(LpPTankAtomicSetMaterial(pTank, pNew), pTank);
    // Setting the same material must not take another reference. A count of 3 here would keep the
    // material alive after both owners had let go.
    EXPECT_EQ(pNew->referenceCount, 2);
    LpMaterialDestroy(pNew);
    LpPTankAtomicDestroy(pTank);

    // No geometry at all: refused.
    const LpPTankCallBackTable bare = {nullptr, PTankCalls::Create, nullptr, nullptr};
    LpAtomic *pBare = _lpPTankAtomicCreateCustom(2, lpPTANKDFLAGPOSITION, 0, &bare);
    LpMaterial *pMaterial = LpMaterialCreate();
    // The null return tells the caller that nothing was taken over, so the material is still the
    // caller's to destroy.
    EXPECT_EQ(LpPTankAtomicSetMaterial(pBare, pMaterial), nullptr);
    LpMaterialDestroy(pMaterial);
    LpPTankAtomicDestroy(pBare);
}

}  // namespace
