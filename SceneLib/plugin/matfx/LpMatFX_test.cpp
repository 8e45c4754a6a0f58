/*
 * Tests how material effects are set, streamed, cloned and released, and how a bumped texture is
 * named and built from a base and a bump texture. Payload tests call the plug-in's read and write
 * callbacks directly through the registry entry, while round trips go through a whole material
 * chunk. Textures are found by name in the current texture dictionary, so tests that need one
 * install it first, and clear the setting before destroying it. Many checks rest on reference
 * counts: a new texture starts at 1 and a material that uses it adds to that.
 */
#include "SceneLib/plugin/matfx/LpMatFX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SceneLib/plugin/matfx/LpMatFXTestHost.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestTextures.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// Holds a separately started engine for each test. The readiness check is in SetUp because a fatal
// failure there keeps the test body from running on an engine that did not start. The engine
// outlives the body, so tests release their objects before returning.
struct LpMatFX : ::testing::Test {
    LpMatFXTestEngine engine;
    void SetUp() override { ASSERT_TRUE(engine.m_bReady); }
};

Bytes MaterialChunk(const LpMaterial *pMaterial) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LpMaterialStreamWrite(pMaterial, pOut);
    LwMemory mem = {nullptr, 0};
    // Closing a memory stream opened for writing hands its buffer to mem. The bytes are copied out
    // first, and the buffer then has to be released with LwFree.
    LwStreamClose(pOut, &mem);
    Bytes bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

// Returns a material that the caller must destroy, or null when the read fails.
LpMaterial *ReadMaterialChunk(Bytes bytes) {
    return LwTestReadChunk(std::move(bytes), lpID_MATERIAL, [](LwStream *s) { return LpMaterialStreamRead(s); });
}

// Gives the bytes without a chunk header, so offset 0 is the effects word. The size callback's
// answer comes back through piSize, to be compared with what was really written.
Bytes MatFXPayload(const LpMaterial *pMaterial, LwInt32 *piSize = nullptr) {
    return LpTestPluginPayload(&materialTKList, lwID_MATERIALEFFECTSPLUGIN, pMaterial, piSize);
}

TEST_F(LpMatFX, CombinationsSetTheSlotTypes) {
    // The row number is the combination and the two columns are the slot types, with 0 for an
    // empty slot. Combination 3 fills both slots, with types 1 and 2, and combination 6 puts type
    // 5 before type 4.
    const LwInt32 aExpected[7][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 2}, {4, 0}, {5, 0}, {5, 4}};
    for (LwInt32 e = 0; e <= 6; ++e) {
        LpMaterial *pMaterial = LpMaterialCreate();
        ASSERT_EQ(LpMatFXMaterialSetEffects(pMaterial, e), pMaterial);
        const lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(pMaterial);
        EXPECT_EQ(pData->effects, e);
        EXPECT_EQ(pData->data[0].type, aExpected[e][0]) << e;
        EXPECT_EQ(pData->data[1].type, aExpected[e][1]) << e;
        LwInt32 iSrc = 0, iDst = 0;
        // The getter returns null unless one slot has type 4, which holds for combinations 4 and
        // 6. The modes 5 and 6 are the defaults, as nothing has set them here.
        EXPECT_EQ(LpMatFXMaterialGetDualBlendModes(pMaterial, &iSrc, &iDst) != nullptr, e == 4 || e == 6) << e;
        if (e == 4 || e == 6) {
            EXPECT_EQ(iSrc, 5);
            EXPECT_EQ(iDst, 6);
        }
        LpMaterialDestroy(pMaterial);
    }
    // Outside the table no slot is set: only empty slot types match.
    LpMaterial *pMaterial = LpMaterialCreate();
    // An unknown combination is stored as given, yet both slots stay empty. The reader compares
    // the streamed slot types with these, so 9, 0, 0 is accepted and 9, 2, 0 is refused at its
    // first slot.
    LpMatFXMaterialSetEffects(pMaterial, 9);
    EXPECT_EQ(LpMatFXMaterialGetEffects(pMaterial), 9);
    EXPECT_EQ(_lpMatFXMaterialGetData(pMaterial)->data[0].type, 0);
    EXPECT_TRUE(LpTestPluginRead(&materialTKList, lwID_MATERIALEFFECTSPLUGIN, pMaterial, LpTestWords({9, 0, 0})));
    EXPECT_FALSE(LpTestPluginRead(&materialTKList, lwID_MATERIALEFFECTSPLUGIN, pMaterial, LpTestWords({9, 2, 0})));
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMatFX, DualTextureKeptOnRepeatReleasedOnChange) {
    LpMaterial *pMaterial = LpMaterialCreate();
    LwTexture *pDual = LpTestNamedTexture("dual");
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboDualTexture);
    ASSERT_EQ(LpMatFXMaterialSetupDualTexture(pMaterial, pDual, 2, 3), pMaterial);
    // One reference belongs to this test and one to the material.
    EXPECT_EQ(pDual->referenceCount, 2);
    // Setting the same combination again keeps the texture but resets the blend modes, from the 2
    // and 3 given above to the defaults 5 and 6.
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboDualTexture);
    LwInt32 iSrc = 0, iDst = 0;
    LpMatFXMaterialGetDualBlendModes(pMaterial, &iSrc, &iDst);
    EXPECT_EQ(LpMatFXMaterialGetDualTexture(pMaterial), pDual);
    EXPECT_EQ(iSrc, 5);
    EXPECT_EQ(iDst, 6);
    // Changing to a combination without a dual texture releases the material's reference, so the
    // count falls from 2 to 1 and the getter returns null.
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboEnvMap);
    EXPECT_EQ(pDual->referenceCount, 1);
    EXPECT_EQ(LpMatFXMaterialGetDualTexture(pMaterial), nullptr);
    LpMaterialDestroy(pMaterial);
    LwTextureDestroy(pDual);
}

// Setters return the material on success and null on refusal. A refusal must not take a reference,
// which the count of 1 confirms after three refused calls with the same texture.
TEST_F(LpMatFX, RefusalsOnAMaterialWithoutTheEffect) {
    LpMaterial *pMaterial = LpMaterialCreate();
    LwTexture *pTexture = LpTestNamedTexture("t");
    EXPECT_EQ(LpMatFXMaterialSetEnvMapTexture(pMaterial, pTexture), nullptr);   // no record at all
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboBumpMap);
    EXPECT_EQ(LpMatFXMaterialSetEnvMapTexture(pMaterial, pTexture), nullptr);
    EXPECT_EQ(LpMatFXMaterialSetDualTexture(pMaterial, pTexture), nullptr);
    EXPECT_EQ(LpMatFXMaterialSetUVTransformMatrices(pMaterial, nullptr, nullptr), nullptr);
    // A getter for an absent effect answers 0 instead of failing.
    EXPECT_EQ(LpMatFXMaterialGetEnvMapCoefficient(pMaterial), 0.0f);
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboEnvMap);
    // Here the effect is present and the null texture itself is refused, unlike the bump map
    // setter below, which accepts null.
    EXPECT_EQ(LpMatFXMaterialSetEnvMapTexture(pMaterial, nullptr), nullptr);
    EXPECT_EQ(pTexture->referenceCount, 1);
    // A bump map without bump texture on a material without texture: width unknown, 0.
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboBumpMap);
    ASSERT_EQ(LpMatFXMaterialSetBumpMapTexture(pMaterial, nullptr), pMaterial);
    EXPECT_EQ(_lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap)->data.bumpMap.reciprocalWidth, 0.0f);
    // A texture without a raster has no width either, so the stored reciprocal stays 0 and nothing
    // is divided by zero.
    LwTexture *pNoRaster = LwTextureCreate(nullptr);
    LpMaterialSetTexture(pMaterial, pNoRaster);
    ASSERT_EQ(LpMatFXMaterialSetBumpMapTexture(pMaterial, nullptr), pMaterial);
    EXPECT_EQ(_lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap)->data.bumpMap.reciprocalWidth, 0.0f);
    LpMaterialSetTexture(pMaterial, pTexture);
    // With no bump texture the width comes from the material's own texture. Its raster is now 4
    // wide, so the stored value is 1/4 = 0.25.
    LpMatFXMaterialSetBumpMapTexture(pMaterial, nullptr);
    EXPECT_EQ(_lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap)->data.bumpMap.reciprocalWidth, 0.25f);
    LpMaterialDestroy(pMaterial);
    LwTextureDestroy(pNoRaster);
    LwTextureDestroy(pTexture);
}

TEST_F(LpMatFX, BumpCoefficientStoredNegatedStreamedAsGiven) {
    LpMaterial *pMaterial = LpMaterialCreate();
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboBumpMap);
    LpMatFXMaterialSetBumpMapCoefficient(pMaterial, 0.5f);
    // The sign is turned on the way in and back again in the getter and the writer. Code that
    // reads the field directly sees -0.5 where callers and streams see 0.5.
    EXPECT_EQ(_lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap)->data.bumpMap.coefficient, -0.5f);
    EXPECT_EQ(LpMatFXMaterialGetBumpMapCoefficient(pMaterial), 0.5f);
    const Bytes payload = MatFXPayload(pMaterial);
    float fStreamed = 0;
    // The coefficient sits at offset 8, after the effects word and the slot type. Copying the
    // bytes avoids reading them through a float pointer.
    std::memcpy(&fStreamed, payload.data() + 8, 4);
    EXPECT_EQ(fStreamed, 0.5f);
    LpMaterial *pRead = ReadMaterialChunk(MaterialChunk(pMaterial));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpMatFXMaterialGetBumpMapCoefficient(pRead), 0.5f);
    LpMaterialDestroy(pRead);
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMatFX, PayloadLayouts) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pBump = LpTestNamedTexture("bump");
    LwTexture *pBase = LpTestNamedTexture("base");
    LwTexDictionaryAddTexture(pDict, pBump);
    LwTexDictionaryAddTexture(pDict, pBase);
    // T leaves out the texture's 12-byte chunk header. A texture that is present therefore takes T
    // + 16 bytes in the payload: a 4-byte flag, the header and T.
    const LwInt32 T = LwInt32(LwTextureStreamGetSize(pBump));

    // Bump with both textures, environment map without one.
    LpMaterial *pMaterial = LpMaterialCreate();
    // The base texture goes on before the bump map is set up, because the bumped texture is made
    // from the two together.
    LpMaterialSetTexture(pMaterial, pBase);
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboBumpEnvMap);
    ASSERT_EQ(LpMatFXMaterialSetupBumpMap(pMaterial, pBump, nullptr, 0.25f), pMaterial);
    ASSERT_NE(LpMatFXMaterialGetBumpMapBumpedTexture(pMaterial), nullptr);
    LpMatFXMaterialSetEnvMapCoefficient(pMaterial, 2.0f);
    LpMatFXMaterialSetEnvMapFrameBufferAlpha(pMaterial, 1);
    LwInt32 iSize = 0;
    Bytes p = MatFXPayload(pMaterial, &iSize);
    const LwInt32 TB = LwInt32(LwTextureStreamGetSize(LpMatFXMaterialGetBumpMapBumpedTexture(pMaterial)));
    // The sum is 4 for the effects word, 8 for the bump slot's type and coefficient, the two
    // textures, then 16 for the environment slot: type, coefficient, frame buffer alpha and a
    // texture flag of 0.
    EXPECT_EQ(iSize, 4 + (8 + (TB + 16) + (T + 16)) + 16);
    ASSERT_EQ(LwInt32(p.size()), iSize);
    EXPECT_EQ(LpTestWordAt(p, 0), 3);
    EXPECT_EQ(LpTestWordAt(p, 4), 1);
    EXPECT_EQ(LpTestWordAt(p, 12), 1);
    EXPECT_EQ(LpTestWordAt(p, 16), 6);  // the bumped texture's chunk
    // The second texture's flag follows directly after the first texture's chunk: the bumped
    // texture is written first, then the bump texture.
    EXPECT_EQ(LpTestWordAt(p, 16 + 12 + TB), 1);
    EXPECT_EQ(LpTestWordAt(p, 16 + 12 + TB + 4), 6);
    const size_t uEnv = size_t(4 + 8 + (TB + 16) + (T + 16));
    EXPECT_EQ(LpTestWordAt(p, uEnv), 2);
    EXPECT_EQ(LpTestWordAt(p, uEnv + 8), 1);
    EXPECT_EQ(LpTestWordAt(p, uEnv + 12), 0);
    LpMaterialDestroy(pMaterial);

    // Transform: 5, 5, 0; no effects: no chunk.
    pMaterial = LpMaterialCreate();
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboUVTransform);
    // The words are combination 5, slot type 5 and an empty second slot. The matrices are not
    // streamed.
    EXPECT_EQ(MatFXPayload(pMaterial, &iSize), LpTestWords({5, 5, 0}));
    EXPECT_EQ(iSize, 12);
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboNone);
    // The helper runs the write callback even for size 0, so the returned bytes are ignored and
    // the size answer alone is checked.
    MatFXPayload(pMaterial, &iSize);
    EXPECT_EQ(iSize, 0);
    LpMaterialDestroy(pMaterial);
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDict);
}

TEST_F(LpMatFX, AtomicFlagWritesOnlyWhenSetAndReadsAnyValueAsOne) {
    LpAtomic *pAtomic = LpAtomicCreate();
    // Starting at -1 shows that the 0 below was really stored by the size callback.
    LwInt32 iSize = -1;
    LpTestPluginPayload(&atomicTKList, lwID_MATERIALEFFECTSPLUGIN, pAtomic, &iSize);
    EXPECT_EQ(iSize, 0);  // the registry writes no chunk of size 0
    // The streamed 7 is reduced to 1 on reading, so writing the atomic again gives 1 and not the
    // original value.
    EXPECT_TRUE(LpTestPluginRead(&atomicTKList, lwID_MATERIALEFFECTSPLUGIN, pAtomic, LpTestWords({7})));
    EXPECT_EQ(LpMatFXAtomicQueryEffects(pAtomic), 1);
    EXPECT_EQ(LpTestPluginPayload(&atomicTKList, lwID_MATERIALEFFECTSPLUGIN, pAtomic, &iSize), LpTestWords({1}));
    LpAtomic *pClone = LpAtomicClone(pAtomic);
    EXPECT_EQ(LpMatFXAtomicQueryEffects(pClone), 1);
    LpAtomicDestroy(pClone);
    LpAtomicDestroy(pAtomic);
}

// The material is streamed while "shine" can be found and read back after the dictionary is gone.
// The effect survives with a null texture and no error is raised, because an unknown name does not
// count as a damaged stream.
TEST_F(LpMatFX, MissingEnvironmentTextureReadsAsNone) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pEnv = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("shine"));
    LpMaterial *pMaterial = LpMaterialCreate();
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboEnvMap);
    LpMatFXMaterialSetEnvMapTexture(pMaterial, pEnv);
    const Bytes chunk = MaterialChunk(pMaterial);
    LpMaterialDestroy(pMaterial);
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDict);

    LpMaterial *pRead = ReadMaterialChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpMatFXMaterialGetEffects(pRead), MatFXComboEnvMap);
    EXPECT_EQ(LpMatFXMaterialGetEnvMapTexture(pRead), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    LpMaterialDestroy(pRead);
}

TEST_F(LpMatFX, ClonedMaterialKeepsEffectsAndCountsTextures) {
    LwTexture *pDual = LpTestNamedTexture("dual");
    // The matrices are never filled in, as the test compares addresses only. The material keeps
    // the pointers it is given and the clone returns the same two, so neither owns a copy.
    LwMatrix base, dual;
    LpMaterial *pMaterial = LpMaterialCreate();
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboDualUVTransform);
    LpMatFXMaterialSetupDualTexture(pMaterial, pDual, 7, 8);
    LpMatFXMaterialSetUVTransformMatrices(pMaterial, &base, &dual);
    LpMaterial *pClone = LpMaterialClone(pMaterial);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(LpMatFXMaterialGetEffects(pClone), MatFXComboDualUVTransform);
    EXPECT_EQ(LpMatFXMaterialGetDualTexture(pClone), pDual);
    // The three references are the test's, the original's and the clone's. Each destroyed material
    // gives back one, taking the count to 2 and then to 1.
    EXPECT_EQ(pDual->referenceCount, 3);
    LwInt32 iSrc = 0, iDst = 0;
    LwMatrix *pBase = nullptr, *pDualMatrix = nullptr;
    LpMatFXMaterialGetDualBlendModes(pClone, &iSrc, &iDst);
    LpMatFXMaterialGetUVTransformMatrices(pClone, &pBase, &pDualMatrix);
    EXPECT_EQ(iSrc, 7);
    EXPECT_EQ(iDst, 8);
    EXPECT_EQ(pBase, &base);
    EXPECT_EQ(pDualMatrix, &dual);
    LpMaterialDestroy(pClone);
    EXPECT_EQ(pDual->referenceCount, 2);
    LpMaterialDestroy(pMaterial);
    EXPECT_EQ(pDual->referenceCount, 1);
    LwTextureDestroy(pDual);
}

// Compares the rewritten chunk byte for byte with the first one. All setters are called for each
// combination, and those for effects it lacks are refused, so one body covers all six.
TEST_F(LpMatFX, StreamRoundTripOfEveryCombination) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pTex = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("tex"));
    for (LwInt32 e = 1; e <= 6; ++e) {
        LpMaterial *pMaterial = LpMaterialCreate();
        LpMatFXMaterialSetEffects(pMaterial, e);
        LpMatFXMaterialSetEnvMapTexture(pMaterial, pTex);
        LpMatFXMaterialSetEnvMapCoefficient(pMaterial, 0.75f);
        LpMatFXMaterialSetupDualTexture(pMaterial, pTex, 3, 4);
        LpMatFXMaterialSetBumpMapCoefficient(pMaterial, 1.5f);
        const Bytes chunk = MaterialChunk(pMaterial);
        LpMaterial *pRead = ReadMaterialChunk(chunk);
        ASSERT_NE(pRead, nullptr) << e;
        EXPECT_EQ(MaterialChunk(pRead), chunk) << e;
        EXPECT_EQ(LpMatFXMaterialGetEffects(pRead), e);
        LpMaterialDestroy(pRead);
        LpMaterialDestroy(pMaterial);
    }
    // The references taken by the setters and by the reads have all been returned, leaving the
    // count the texture had on creation.
    EXPECT_EQ(pTex->referenceCount, 1);
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDict);
}

// ---- Bumped textures ---------------------------------------------------------------------

TEST_F(LpMatFX, BumpedTextureNames) {
    struct Case {
        const char *base, *bump, *expected;
    };
    // Characters are taken in turn from base and bump, and when one name ends the rest of the
    // other follows. A null base doubles each bump character. The last two cases reach the limit
    // of 30 characters: the third is a0b1 followed by 26 more from the bump name, the fourth is 15
    // pairs.
    const Case aCases[] = {
        {"abc", "XY", "aXbYc"},
        {nullptr, "abc", "aabbcc"},
        {"ab", "0123456789ABCDEFGHIJKLMNOPQRSTU", "a0b123456789ABCDEFGHIJKLMNOPQR"},
        {"abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoO"},
    };
    for (const Case &c : aCases) {
        LwTexture *pBase = c.base ? LpTestNamedTexture(c.base) : nullptr;
        LwTexture *pBump = LpTestNamedTexture(c.bump);
        LwChar aName[32];
        // The buffer starts without a zero byte, so the terminator that the comparison relies on
        // has to come from the call.
        std::memset(aName, 0x55, sizeof aName);
        GenBumpedTextureName(aName, pBase, pBump);
        EXPECT_STREQ(aName, c.expected);
        EXPECT_LE(std::strlen(aName), 30u);
        if (pBase) {
            LwTextureDestroy(pBase);
        }
        LwTextureDestroy(pBump);
    }
}

// Takes the place of the engine's function that sets a raster's image, keeps a copy of the pixels
// and passes the call on to the original. The members are static because the engine's table holds
// a plain function pointer with no room for an object. s_fpOriginal must be set before Record is
// installed.
struct RecordedImage {
    static inline std::vector<LwRGBA> s_pixels;
    static inline LwInt32 s_iWidth = 0, s_iCalls = 0;
    static inline LwStandardFunc s_fpOriginal = nullptr;
    static LwBool Record(void *pTarget, void *pSource, LwInt32 iParam) {
        auto *pImage = static_cast<LwImage *>(pSource);
        ++s_iCalls;
        s_iWidth = pImage->width;
        s_pixels.clear();
        for (LwInt32 y = 0; y < pImage->height; ++y) {
            // Rows are located by stride, which may be larger than the width times the pixel size,
            // and are stored without that padding.
            const auto *pRow = reinterpret_cast<const LwRGBA *>(pImage->pixels + size_t(y) * size_t(pImage->stride));
            s_pixels.insert(s_pixels.end(), pRow, pRow + pImage->width);
        }
        return s_fpOriginal(pTarget, pSource, iParam);
    }
};

// Writes 4-byte pixels straight into the raster, so the raster must already have pixel memory.
// Colour functions must capture nothing, as they are passed as plain function pointers.
void FillRaster(LwRaster *pRaster, LwRGBA (*colour)(LwInt32 x, LwInt32 y)) {
    for (LwInt32 y = 0; y < pRaster->m_iHeight; ++y) {
        auto *pRow = reinterpret_cast<LwRGBA *>(pRaster->m_pPixels + size_t(y) * size_t(pRaster->m_iStride));
        for (LwInt32 x = 0; x < pRaster->m_iWidth; ++x) {
            pRow[x] = colour(x, y);
        }
    }
}

TEST_F(LpMatFX, BumpedTextureHasTheBaseColoursAndTheBumpMaskAsAlpha) {
    LwTexture *pBase = LpTestNamedTexture("base", 8, 8, 0x500 | lwRASTERFORMATMIPMAP);
    LwTexture *pBump = LpTestNamedTexture("bump", 4, 4);
    LwTextureSetFilterMode(pBase, 2);
    LwTextureSetAddressingU(pBase, 1);
    LwTextureSetAddressingV(pBase, 3);
    LwTexture *pBumped = nullptr;
    {
    // These supply the pixels that rasters lack on the null device. The block ends their lifetime
    // before the textures are destroyed.
    LwTestRasterPixels basePixels(LwTextureGetRaster(pBase)), bumpPixels(LwTextureGetRaster(pBump));
    FillRaster(LwTextureGetRaster(pBase),
               [](LwInt32 x, LwInt32 y) { return LwRGBA{LwUInt8(10 * x), LwUInt8(20 * y), LwUInt8(x + y), 9}; });
    // The bump's left half is bright, its right half dark: the mask's alpha.
    FillRaster(LwTextureGetRaster(pBump),
               [](LwInt32 x, LwInt32) { return x < 2 ? LwRGBA{255, 10, 10, 0} : LwRGBA{0x20, 0x10, 0, 0}; });
    RecordedImage::s_fpOriginal = LwEngineInstance->m_aStdFunc[lwSTANDARDRASTERSETIMAGE];
    RecordedImage::s_iCalls = 0;
    LwEngineInstance->m_aStdFunc[lwSTANDARDRASTERSETIMAGE] = RecordedImage::Record;
    pBumped = _lpMatFXTextureMaskCreate(pBase, pBump);
    // The original function is put back before the first assertion, so a failing check cannot
    // leave the recorder installed.
    LwEngineInstance->m_aStdFunc[lwSTANDARDRASTERSETIMAGE] = RecordedImage::s_fpOriginal;
    }
    ASSERT_NE(pBumped, nullptr);
    ASSERT_EQ(RecordedImage::s_iCalls, 1);
    ASSERT_EQ(RecordedImage::s_iWidth, 8);
    ASSERT_EQ(RecordedImage::s_pixels.size(), 64u);
    for (LwInt32 y = 0; y < 8; ++y) {
        // The 4-wide bump is stretched over the 8-wide base, so its border between bright and dark
        // falls at column 4. Columns 2 to 5, around that border, are not compared.
        for (LwInt32 x : {0, 1, 6, 7}) {
            const LwRGBA &p = RecordedImage::s_pixels[size_t(y * 8 + x)];
            EXPECT_EQ(p.red, 10 * x);
            EXPECT_EQ(p.green, 20 * y);
            EXPECT_EQ(p.blue, x + y);
            // The expected alpha equals the largest colour channel of the bump pixel: 255 from
            // 255, 10, 10 and 0x20 from 0x20, 0x10, 0. The base's own alpha of 9 must not appear.
            EXPECT_EQ(p.alpha, x < 4 ? 255 : 0x20) << x << "," << y;
        }
    }
    // The letters of "base" and "bump" alternate: bb, au, sm, ep.
    EXPECT_STREQ(LwTextureGetName(pBumped), "bbausmep");
    EXPECT_EQ(LwTextureGetFilterMode(pBumped), 2);
    // The base had 1 for U and 3 for V, and with no common value the bumped texture gets 0. Equal
    // values are carried over, as the next test shows with 2.
    EXPECT_EQ(LwTextureGetAddressingU(pBumped), 0);  // U and V differed
    EXPECT_EQ(LwTextureGetAddressingV(pBumped), 0);
    EXPECT_EQ(LwUInt32(LwRasterGetFormat(LwTextureGetRaster(pBumped))) & 0x9000u, 0x9000u);
    LwTextureDestroy(pBumped);
    LwTextureDestroy(pBump);
    LwTextureDestroy(pBase);
}

TEST_F(LpMatFX, BumpedTextureWithoutPixelsIsMadeAndShared) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pBase = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("wall", 8, 8));
    LwTexture *pBump = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("dent", 4, 4));
    LwTextureSetAddressing(pBase, 2);
    LpMaterial *aMaterials[2];
    for (LpMaterial *&pMaterial : aMaterials) {
        pMaterial = LpMaterialCreate();
        LpMaterialSetTexture(pMaterial, pBase);
        LpMatFXMaterialSetEffects(pMaterial, MatFXComboBumpMap);
        ASSERT_EQ(LpMatFXMaterialSetBumpMapTexture(pMaterial, pBump), pMaterial);
    }
    LwTexture *pBumped = LpMatFXMaterialGetBumpMapBumpedTexture(aMaterials[0]);
    ASSERT_NE(pBumped, nullptr);
    EXPECT_EQ(LpMatFXMaterialGetBumpMapBumpedTexture(aMaterials[1]), pBumped);
    // Both materials use one bumped texture and hold one reference each. Being in the dictionary
    // adds none.
    EXPECT_EQ(pBumped->referenceCount, 2);
    EXPECT_EQ(LwTextureGetDictionary(pBumped), pDict);
    EXPECT_EQ(LwTextureGetAddressing(pBumped), 2);
    // The value is 1/8, from the width of the 8-wide base and not of the 4-wide bump.
    EXPECT_EQ(_lpMatFXMaterialFindSlot(aMaterials[0], MatFXEffectBumpMap)->data.bumpMap.reciprocalWidth, 0.125f);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);

    // A read material with a bump texture but no bumped one builds it.
    Bytes payload = LpTestWords({1, 1, 0});
    // Replaces the third word, which was only a placeholder, with the little-endian bytes of
    // 0x3f000000, the float 0.5.
    std::memcpy(payload.data() + 8, "\0\0\0\x3f", 4);  // coefficient 0.5
    // Writes the rest of the payload after the coefficient: an absent bumped texture, the bump
    // texture, and a zero word for the empty second slot.
    const Bytes bumpRecord = [&] {
        LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        _lpMatFXStreamWriteTexture(pOut, nullptr);
        _lpMatFXStreamWriteTexture(pOut, pBump);
        const LwInt32 iZero = 0;
        LwStreamWriteInt32(pOut, &iZero, 4);
        LwMemory mem = {nullptr, 0};
        LwStreamClose(pOut, &mem);
        Bytes b(mem.start, mem.start + mem.length);
        LwFree(mem.start);
        return b;
    }();
    payload.insert(payload.end(), bumpRecord.begin(), bumpRecord.end());
    LpMaterial *pRead = LpMaterialCreate();
    // The base has to be in place before the read, since the bumped texture is made from it during
    // the read. The one already in the dictionary is used again, which raises its count to 3.
    LpMaterialSetTexture(pRead, pBase);
    ASSERT_TRUE(LpTestPluginRead(&materialTKList, lwID_MATERIALEFFECTSPLUGIN, pRead, payload));
    EXPECT_EQ(LpMatFXMaterialGetBumpMapBumpedTexture(pRead), pBumped);
    EXPECT_EQ(LpMatFXMaterialGetBumpMapTexture(pRead), pBump);
    EXPECT_EQ(LpMatFXMaterialGetBumpMapCoefficient(pRead), 0.5f);
    EXPECT_EQ(pBumped->referenceCount, 3);
    LpMaterialDestroy(pRead);
    for (LpMaterial *pMaterial : aMaterials) {
        LpMaterialDestroy(pMaterial);
    }
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDict);
}

// Each payload must make the reader return null and also leave an error code. The code is taken in
// every pass, and the same material serves all three cases, so a refused read must leave it fit
// for another read and for destruction.
TEST_F(LpMatFX, MalformedPayloadsFailTheRead) {
    LpMaterial *pMaterial = LpMaterialCreate();
    const Bytes aCases[] = {
        LpTestWords({1, 2, 0}),     // the slot type disagrees with the combination
        LpTestWords({2, 2}),        // cut inside the environment map
        LpTestWords({4, 4, 5, 6, 1}),  // a texture flagged present without its chunk
    };
    for (const Bytes &payload : aCases) {
        EXPECT_FALSE(LpTestPluginRead(&materialTKList, lwID_MATERIALEFFECTSPLUGIN, pMaterial, payload));
        EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
    }
    LpMaterialDestroy(pMaterial);
}

}  // namespace
