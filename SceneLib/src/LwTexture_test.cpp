/*
 * Tests textures, dictionaries, their stream chunks and the default file reader on a test engine
 * with the null device. Chunks are written into byte vectors, where a test can check or change
 * single bytes before LwTestReadChunk passes them to a reader. Several tests compare the number of
 * live allocations before and after, to show what was freed and that a failure leaves nothing
 * behind. MakeNamed and ReadTestImage take the place of the texture callback and the image
 * decoder, and record in globals what they saw. The error code is cleared by reading it, so the
 * order of the checks on it matters.
 */
#include "SceneLib/src/LwTexture.h"

#include <gtest/gtest.h>

#include <string>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// The engine is a member, so every test gets a newly started one, and module settings such as the
// current dictionary do not carry over.
struct LwTextureTest : ::testing::Test {
    LwTestEngine m_engine;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        // Drops an error left from starting the engine, which a test would otherwise take for its
        // own.
        LwTakeErrorCode();
    }
};

// Makes a texture without a raster. Given a dictionary, the texture's single reference passes to
// it, and destroying the dictionary frees the texture; otherwise the caller must destroy it.
LwTexture *Named(const char *pName, LwTexDictionary *pDict = nullptr) {
    LwTexture *pTexture = LwTextureSetName(LwTextureCreate(nullptr), pName);
    return pDict ? LwTexDictionaryAddTexture(pDict, pTexture) : pTexture;
}

TEST_F(LwTextureTest, NewTexturesAndTheirModes) {
    LwTexture *pTexture = LwTextureCreate(nullptr);
    // The low byte is the filter, 1; bits 8 to 11 and 12 to 15 are the U and V addressing, also 1
    // each.
    EXPECT_EQ(pTexture->samplingModes, 0x1101u);
    EXPECT_EQ(pTexture->referenceCount, 1);
    EXPECT_STREQ(LwTextureGetName(pTexture), "");
    LwTextureSetFilterMode(pTexture, 5);
    // Only the low four bits count, so 0x13 is stored as 3 and does not spill into the V bits.
    LwTextureSetAddressingU(pTexture, 0x13);
    EXPECT_EQ(LwTextureGetAddressingU(pTexture), 3);
    // U is now 3 and V still 1; the common getter answers 0 when the two differ.
    EXPECT_EQ(LwTextureGetAddressing(pTexture), 0);
    LwTextureSetAddressing(pTexture, 2);
    EXPECT_EQ(LwTextureGetAddressing(pTexture), 2);
    // Addressing 2 in both directions gives 0x22, above the filter 5 set earlier.
    EXPECT_EQ(pTexture->samplingModes, 0x2205u);

    // The B stands at index 31, the first character that no longer fits, and the diagnostic names
    // it.
    LwTextureSetName(pTexture, (std::string(31, 'a') + "Bcdefghij").c_str());  // 40 characters
    EXPECT_EQ(std::string(LwTextureGetName(pTexture)), std::string(31, 'a'));
    EXPECT_EQ(LwTakeErrorCode(), E_LW_STRING_TRUNCATION);
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("truncating at character #31  == B"), std::string::npos);
    // Exactly 31 characters fit without an error. This also shows that the previous check cleared
    // the truncation code.
    LwTextureSetMaskName(pTexture, std::string(31, 'm').c_str());
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    EXPECT_EQ(std::string(LwTextureGetMaskName(pTexture)), std::string(31, 'm'));

    LwRaster *pRaster = LwRasterCreate(4, 4, 0, 4 | 0x500);
    EXPECT_EQ(LwTextureSetRaster(pTexture, pRaster), pTexture);
    EXPECT_EQ(LwTextureGetRaster(pTexture), pRaster);
    LwTextureDestroy(pTexture);  // takes the raster with it
}

TEST_F(LwTextureTest, ReferencesKeepTheTextureAndItsRaster) {
    LwRaster *pRaster = LwRasterCreate(4, 4, 0, 4 | 0x500);
    LwTexture *pTexture = LwTextureCreate(pRaster);
    // The count goes from 1 to 3, so the first two destroy calls only lower it and the third
    // frees.
    LwTextureAddRef(LwTextureAddRef(pTexture));
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_TRUE(LwTextureDestroy(pTexture));
    // The texture may still be looked at after being destroyed, because two references remain.
    EXPECT_EQ(pTexture->referenceCount, 2);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LwTextureDestroy(pTexture);
    LwTextureDestroy(pTexture);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive - 2);  // texture and raster
}

TEST_F(LwTextureTest, LookupsFoldLettersAndFindTheNewest) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexture *pOld = Named("Wood", pDict);
    // A second texture of the same name is accepted with a diagnostic only. It hides the older one
    // from lookups, since new textures go to the head of the list.
    LwTexture *pNew = Named("WOOD", pDict);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Texture name \"WOOD\" already exist in the dictionary.");
    EXPECT_EQ(LwTexDictionaryFindNamedTexture(pDict, "wood"), pNew);
    EXPECT_EQ(LwTexDictionaryFindNamedTexture(pDict, "Wood"), pNew);
    // In ASCII, [ and { differ by 0x20 just as A and a do, so folding by that bit alone would
    // wrongly match these names.
    Named("a[", pDict);
    EXPECT_EQ(LwTexDictionaryFindNamedTexture(pDict, "A{"), nullptr);  // only a-z fold
    // A prefix of a name is no match.
    EXPECT_EQ(LwTexDictionaryFindNamedTexture(pDict, "woo"), nullptr);

    LwTexDictionarySetCurrent(pDict);
    EXPECT_EQ(LwTextureRead("wOOd", nullptr), pNew);
    EXPECT_EQ(pNew->referenceCount, 2);
    // Gives back the reference that LwTextureRead added; the dictionary's own keeps the texture
    // alive.
    LwTextureDestroy(pNew);
    // The returned pointer is kept because the failing read below writes its message into the same
    // buffer, where the check then finds it.
    const LwChar *pCoreText = _lwdb_errcore(E_LW_READTEXMASK, "", "");  // this thread's core-error text
    EXPECT_EQ(LwTextureRead("x", nullptr), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READTEXMASK);
    EXPECT_STREQ(pCoreText, "E_LW_READTEXMASK : Unable to read Texture x / Mask (null)");

    // Without a current dictionary every dictionary is searched, newest first.
    LwTexDictionary *pNewer = LwTexDictionaryCreate();
    LwTexture *pShadow = Named("wood", pNewer);
    LwTexDictionarySetCurrent(nullptr);
    EXPECT_EQ(LwTextureRead("WOOD", nullptr), pShadow);
    // Returns the reference from the lookup. Removing the texture then clears its link to the
    // dictionary but leaves the last reference, which the test must destroy itself further down.
    LwTextureDestroy(pShadow);
    LwTexDictionaryRemoveTexture(pShadow);
    EXPECT_EQ(pShadow->dictionary, nullptr);
    // With the newer dictionary emptied, the search goes on to the older one and finds its newest
    // match.
    EXPECT_EQ(LwTextureRead("WOOD", nullptr), pNew);
    LwTextureDestroy(pNew);
    LwTextureDestroy(pShadow);
    EXPECT_EQ(pOld->dictionary, pDict);
    LwTexDictionaryDestroy(pDict);
    LwTexDictionaryDestroy(pNewer);
}

TEST_F(LwTextureTest, DestroyedDictionariesLetGoOfSurvivors) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    // The extra reference makes the count 2, so the texture outlives its dictionary with a count
    // of 1.
    LwTexture *pKept = LwTextureAddRef(Named("kept", pDict));
    Named("dropped", pDict);
    LwTexDictionarySetCurrent(pDict);
    LwInt32 iDictionaries = 0;
    // Returning the dictionary lets the walk go on to the next one.
    LwTexDictionaryForAllTexDictionaries([](LwTexDictionary *d, void *n) {
        ++*static_cast<LwInt32 *>(n);
        return d;
    }, &iDictionaries);
    EXPECT_EQ(iDictionaries, 2);  // the module's own and this one
    const size_t uLive = LwTestMemory::s_Live.size();
    LwTexDictionaryDestroy(pDict);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive - 2);  // the dictionary and the dropped texture
    // The destroyed dictionary was the current one, so that setting must be cleared as well, or
    // later lookups would use freed memory.
    EXPECT_EQ(LwTexDictionaryGetCurrent(), nullptr);
    EXPECT_EQ(pKept->dictionary, nullptr);
    EXPECT_EQ(pKept->referenceCount, 1);
    LwTexDictionary *pOther = LwTexDictionaryCreate();
    // The list it was in is gone. Its dictionary field is null by now, and the add must not try to
    // unlink it from there.
    LwTexDictionaryAddTexture(pOther, pKept);  // its old links are not touched
    LwInt32 iMembers = 0;
    LwTexDictionaryForAllTextures(pOther, [](LwTexture *t, void *n) {
        ++*static_cast<LwInt32 *>(n);
        return t;
    }, &iMembers);
    EXPECT_EQ(iMembers, 1);
    // Frees the kept texture too, as its last reference now belongs to this dictionary.
    LwTexDictionaryDestroy(pOther);
}

// The level is added as m and one hex digit, so 10 gives ma and 15 gives mf. Level 16 does not fit
// one digit: the names stay as they are, yet the call still succeeds.
TEST_F(LwTextureTest, MipLevelNames) {
    struct Case {
        LwUInt8 uLevel;
        const char *pName, *pMask;
    };
    for (const Case &c : {Case{0, "tex", "msk"}, Case{1, "texm1", "mskm1"}, Case{10, "texma", "mskma"},
                          Case{15, "texmf", "mskmf"}, Case{16, "tex", "msk"}}) {
        // The names are extended in place, so each case needs new buffers with room for the
        // suffix.
        LwChar aName[16] = "tex", aMask[16] = "msk", aEmpty[16] = "";
        EXPECT_TRUE(LwTextureGenerateMipmapName(aName, aMask, c.uLevel, 0));
        EXPECT_STREQ(aName, c.pName);
        EXPECT_STREQ(aMask, c.pMask);
        // An empty mask name means no mask and must not turn into a bare suffix. The name gets a
        // second suffix here, which is not checked.
        LwTextureGenerateMipmapName(aName, aEmpty, c.uLevel, 0);
        EXPECT_STREQ(aEmpty, "");
    }
}

// ---- Chunks ------------------------------------------------------------------------------

LwInt32 g_iSeenMipmapping = -1, g_iSeenAuto = -1;

// Records the mipmapping settings as they are during the lookup. The chunk reader changes them
// only around LwTextureRead, so the callback is the place to see them. The recorded values start
// at -1, so a 0 or 1 shows that the callback ran.
LwTexture *MakeNamed(const LwChar *pName, const LwChar *pMask) {
    g_iSeenMipmapping = LwTextureGetMipmapping();
    g_iSeenAuto = LwTextureGetAutoMipmapping();
    LwTexture *pTexture = Named(pName);
    return LwTextureSetMaskName(pTexture, pMask ? pMask : "");
}

TEST_F(LwTextureTest, TextureChunkRoundTrip) {
    // The texture made by the first read goes into the current dictionary, which is how the second
    // read can find it by name.
    LwTexDictionary *pDict = LwTexDictionarySetCurrent(LwTexDictionaryCreate());
    LwTextureSetReadCallBack(MakeNamed);
    LwTexture *pTexture = LwTextureSetMaskName(Named("stone"), "stone_mask");
    pTexture->samplingModes = 0x2304;
    const Bytes chunk = Written([&](LwStream *s) { LwTextureStreamWrite(pTexture, s); });
    EXPECT_EQ(chunk.size(), 12 + LwTextureStreamGetSize(pTexture));
    // The flags word starts at byte 24, after the two 12-byte headers, with its lowest byte first.
    // Byte 26 therefore holds bits 16 to 23.
    EXPECT_EQ(chunk[24], 0x04);
    EXPECT_EQ(chunk[26], 0x00);  // no raster: bit 16 clear
    LwTextureDestroy(pTexture);

    LwTexture *pRead = LwTestReadChunk(chunk, 6, LwTextureStreamRead);
    ASSERT_NE(pRead, nullptr);
    // Filter 4 lies within 3 to 6, which turns mipmapping on, and with bit 16 clear the automatic
    // kind as well.
    EXPECT_EQ(g_iSeenMipmapping, 1);
    EXPECT_EQ(g_iSeenAuto, 1);
    EXPECT_EQ(LwTextureGetMipmapping(), 0);  // restored
    EXPECT_STREQ(LwTextureGetMaskName(pRead), "stone_mask");
    // Writing the texture back gives the same bytes, so modes, names and plug-in data all
    // survived.
    EXPECT_EQ(Written([&](LwStream *s) { LwTextureStreamWrite(pRead, s); }), chunk);

    // Known now: the same chunk finds it, adds a reference and skips the plug-in data.
    LwTexture *pAgain = LwTestReadChunk(chunk, 6, LwTextureStreamRead);
    EXPECT_EQ(pAgain, pRead);
    EXPECT_EQ(pRead->referenceCount, 2);
    // One call for each of the two reads; the second frees the texture.
    LwTextureDestroy(pRead);
    LwTextureDestroy(pRead);

    // V addressing 0 reads as U; a raster without automatic mip levels sets bit 16.
    LwTexture *pPlain = Named("plain");
    // Filter 1 with U addressing 3 and no V value. It should come back as 0x3301, with mipmapping
    // off during the lookup.
    pPlain->samplingModes = 0x0301;
    LwTextureSetRaster(pPlain, LwRasterCreate(2, 2, 0, 4 | 0x500));
    const Bytes plain = Written([&](LwStream *s) { LwTextureStreamWrite(pPlain, s); });
    EXPECT_EQ(plain[26], 0x01);
    LwTextureDestroy(pPlain);
    LwTexture *pPlainRead = LwTestReadChunk(plain, 6, LwTextureStreamRead);
    ASSERT_NE(pPlainRead, nullptr);
    EXPECT_EQ(pPlainRead->samplingModes, 0x3301u);
    EXPECT_EQ(g_iSeenMipmapping, 0);
    LwTextureDestroy(pPlainRead);

    LwTextureChunkInfo info = {};
    LwInt32 iBytes = 0;
    EXPECT_NE(LwTestReadChunk(chunk, 6, [&](LwStream *s) { return _lwTextureChunkInfoRead(s, &info, &iBytes); }), nullptr);
    // The flags 0x2304 split into filter 4, U 3 and V 2.
    EXPECT_EQ(info.filtering, 4);
    EXPECT_EQ(info.addressingU, 3);
    EXPECT_EQ(info.addressingV, 2);
    // 12 bytes of struct header and 4 of payload.
    EXPECT_EQ(iBytes, 16);
    LwTexDictionaryDestroy(pDict);
}

TEST_F(LwTextureTest, TextureChunkRefusals) {
    LwTexDictionary *pDict = LwTexDictionarySetCurrent(LwTexDictionaryCreate());
    LwTexture *pTexture = Named("n");
    const Bytes chunk = Written([&](LwStream *s) { LwTextureStreamWrite(pTexture, s); });
    LwTextureDestroy(pTexture);
    // Taken once the dictionary exists, so the check at the end covers all three reads, the
    // successful one included.
    const size_t uLive = LwTestMemory::s_Live.size();
    // Nothing to find and no file: the lookup's error, the plug-in data skipped.
    EXPECT_EQ(LwTestReadChunk(chunk, 6, LwTextureStreamRead), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READTEXMASK);

    // A longer struct payload is read in part; a name past the 128-byte buffer is refused.
    LwTextureSetReadCallBack(MakeNamed);
    // The outer length may stay 0, because the reader starts behind that header and never sees it.
    // The second word of the struct must be skipped, or the search for the name would start in the
    // wrong place.
    Bytes longStruct = Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, 6, 0);
        _lwStreamWriteChunkHeader(s, 1, 8);
        const LwInt32 aWords[2] = {0x1102, 0x7777};
        LwStreamWriteInt32(s, aWords, 8);
        _lwStringStreamWrite("wide", s);
        _lwStringStreamWrite("", s);
        _lwStreamWriteChunkHeader(s, 3, 0);
    });
    LwTexture *pWide = LwTestReadChunk(longStruct, 6, LwTextureStreamRead);
    ASSERT_NE(pWide, nullptr);
    EXPECT_EQ(pWide->samplingModes, 0x1102u);
    EXPECT_STREQ(LwTextureGetName(pWide), "wide");  // the name's string comes first, the mask's second
    EXPECT_STREQ(LwTextureGetMaskName(pWide), "");
    LwTextureDestroy(pWide);
    Bytes longName = Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, 6, 0);
        _lwStreamWriteChunkHeader(s, 1, 4);
        const LwInt32 iWord = 1;
        LwStreamWriteInt32(s, &iWord, 4);
        _lwStringStreamWrite(std::string(200, 'x').c_str(), s);
        _lwStringStreamWrite("", s);
        _lwStreamWriteChunkHeader(s, 3, 0);
    });
    EXPECT_EQ(LwTestReadChunk(longName, 6, LwTextureStreamRead), nullptr);
    // The code is the stream error and not E_LW_READTEXMASK, so the read stopped at the name
    // before any lookup.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LwTexDictionaryDestroy(pDict);
}

TEST_F(LwTextureTest, DictionaryChunks) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    // 12 + 4 for the struct and 12 for the header of the empty plug-in data. In the stream the
    // dictionary's own header makes it 40.
    EXPECT_EQ(LwTexDictionaryStreamGetSize(pDict), 28u);
    const Bytes empty = Written([&](LwStream *s) { EXPECT_EQ(LwTexDictionaryStreamWrite(pDict, s), pDict); });
    ASSERT_EQ(empty.size(), 40u);
    EXPECT_EQ(empty[24], 0);  // count
    EXPECT_EQ(empty[26], 4);  // the null device's id
    LwTexDictionary *pRead = LwTestReadChunk(empty, 22, LwTexDictionaryStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pRead->textureList));
    // Reading a dictionary leaves the current one as it was.
    EXPECT_NE(LwTexDictionaryGetCurrent(), pRead);
    LwTexDictionaryDestroy(pRead);

    Named("member", pDict);
    // The null device gives no native size, so the whole size is 0 and the writer gives up before
    // its first header, leaving the stream empty.
    EXPECT_EQ(LwTexDictionaryStreamGetSize(pDict), 0u);
    EXPECT_TRUE(Written([&](LwStream *s) { EXPECT_EQ(LwTexDictionaryStreamWrite(pDict, s), nullptr); }).empty());
    LwTexDictionaryDestroy(pDict);

    const size_t uLive = LwTestMemory::s_Live.size();
    Bytes other = empty;
    // Byte 26 is the low byte of the stored device id; 5 does not match the device's 4.
    other[26] = 5;
    EXPECT_EQ(LwTestReadChunk(other, 22, LwTexDictionaryStreamRead), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Texture dictionary for wrong platform");
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    other[26] = 0;  // no id: any device
    LwTexDictionary *pAny = LwTestReadChunk(other, 22, LwTexDictionaryStreamRead);
    ASSERT_NE(pAny, nullptr);
    LwTexDictionaryDestroy(pAny);
    // A native texture chunk has no reader on the null device.
    Bytes native = Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, 22, 0);
        _lwStreamWriteChunkHeader(s, 1, 4);
        const LwInt16 aStruct[2] = {1, 4};
        LwStreamWriteInt16(s, aStruct, 4);
        _lwStreamWriteChunkHeader(s, 21, 16);
        const LwInt32 aData[4] = {1, 2, 3, 4};
        LwStreamWriteInt32(s, aData, 16);
        _lwStreamWriteChunkHeader(s, 3, 0);
    });
    EXPECT_EQ(LwTestReadChunk(native, 22, LwTexDictionaryStreamRead), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    // Covers all three reads, including the dictionary already created when its texture failed.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// ---- The default reader -------------------------------------------------------------------

std::vector<std::string> g_Files;

// Notes each file name asked for, so tests can tell a real read from a lookup. The picture depends
// on the name alone: one containing pal gives a palettised image, others a 32-bit one of 60 x 33,
// which is no power of two.
LwImage *ReadTestImage(const LwChar *pName) {
    g_Files.push_back(pName);
    if (std::string(pName).find("pal") != std::string::npos) {
        return LwTestImagePalettised(6, 6, 8, {{10, 20, 30, 255}, {200, 100, 50, 255}});
    }
    return LwTestImage32(60, 33, {{1, 2, 3, 255}, {90, 80, 70, 255}});
}

// The base SetUp must run first, as the image format is registered with the started engine. The
// list of files is global and is emptied for each test.
struct LwTextureReadTest : LwTextureTest {
    LwTestImageFiles m_files;
    void SetUp() override {
        LwTextureTest::SetUp();
        ASSERT_TRUE(m_files.Open());
        ASSERT_TRUE(LwImageRegisterImageFormat("tst", ReadTestImage, nullptr));
        g_Files.clear();
    }
};

TEST_F(LwTextureReadTest, FilesBecomeRastersOfTheDevicesChoosing) {
    m_files.Add("brick.tst");
    LwTexture *pTexture = LwTextureRead("brick", nullptr);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_STREQ(LwTextureGetName(pTexture), "brick");
    EXPECT_STREQ(LwTextureGetMaskName(pTexture), "");
    EXPECT_EQ(g_Files, std::vector<std::string>{"brick.tst"});
    LwRaster *pRaster = LwTextureGetRaster(pTexture);
    // Without mipmapping the image keeps its size, although neither side is a power of two.
    EXPECT_EQ(LwRasterGetWidth(pRaster), 60);
    EXPECT_EQ(LwRasterGetHeight(pRaster), 33);
    EXPECT_EQ(LwRasterGetFormat(pRaster), 0x600);
    // The image has 32 bits a pixel, but both its colours have alpha 255, and the raster gets 24.
    EXPECT_EQ(LwRasterGetDepth(pRaster), 24);
    EXPECT_EQ(pTexture->dictionary, LwTexDictionaryGetCurrent());
    EXPECT_EQ(LwTextureRead("BRICK", nullptr), pTexture);  // found now, not read again
    EXPECT_EQ(g_Files.size(), 1u);
    // Returns the reference from the second lookup; the texture stays in the dictionary.
    LwTextureDestroy(pTexture);

    m_files.Add("pal.tst");
    LwTexture *pPal = LwTextureRead("pal", nullptr);
    ASSERT_NE(pPal, nullptr);
    // The palettised image keeps its 8-bit depth, and its format differs from the first one's by
    // 0x2000.
    EXPECT_EQ(LwRasterGetFormat(LwTextureGetRaster(pPal)), 0x2600);
    EXPECT_EQ(LwRasterGetDepth(LwTextureGetRaster(pPal)), 8);

    LwTextureSetMipmapping(1);
    LwTextureSetAutoMipmapping(1);
    m_files.Add("auto.tst");
    LwTexture *pAuto = LwTextureRead("auto", nullptr);
    ASSERT_NE(pAuto, nullptr);
    EXPECT_EQ(LwRasterGetFormat(LwTextureGetRaster(pAuto)), 0x9600);
    // With mip levels the width of 60 drops to 32, the next lower power of two.
    EXPECT_EQ(LwRasterGetWidth(LwTextureGetRaster(pAuto)), 32);
}

TEST_F(LwTextureReadTest, ExplicitMipLevelsFailCleanlyOnTheNullDevice) {
    // Mipmapping without the automatic kind, so each level is looked for in a file of its own.
    LwTextureSetMipmapping(1);
    m_files.Add("wall.tst");
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(LwTextureRead("wall", nullptr), nullptr);  // level 1 missing
    EXPECT_EQ(g_Files, (std::vector<std::string>{"wall.tst"}));
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    // Clears the error of the first attempt, so the check at the end sees only the second one's.
    LwTakeErrorCode();
    for (const char *pLevel : {"wallm1.tst", "wallm2.tst", "wallm3.tst", "wallm4.tst", "wallm5.tst"}) {
        m_files.Add(pLevel);
    }
    g_Files.clear();
    EXPECT_EQ(LwTextureRead("wall", nullptr), nullptr);  // every level read, none handed over
    // Levels of 32, 16, 8, 4, 2 and 1 pixels make six files: wall and wallm1 to wallm5.
    EXPECT_EQ(g_Files.size(), 6u);
    EXPECT_EQ(g_Files.back(), "wallm5.tst");
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READTEXMASK);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

TEST_F(LwTextureReadTest, GeneratedMipLevelsAreResampledAndHandedOver) {
    LwRaster *pRaster = LwRasterCreate(8, 4, 0, 4 | 0x8000 | 0x500);
    LwImage *pImage = LwTestImagePalettised(8, 4, 8, {{0, 0, 0, 255}, {255, 255, 255, 255}});
    // Counted with raster and image already made, so any difference comes from the temporary
    // images of the resampling.
    const size_t uLive = LwTestMemory::s_Live.size();
    LwTextureRasterGenerateMipmaps(pRaster, pImage);  // no pixels to hand over
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    {
        // Gives the raster pixels to write to for the length of this block only, and is gone again
        // before the allocations are compared.
        LwTestRasterPixels pixels(pRaster);
        ASSERT_TRUE(LwTextureRasterGenerateMipmaps(pRaster, pImage));
        // Level 3 (1 x 1) follows 8x4, 4x2 and 2x1 levels of 4 bytes a pixel: the average grey.
        const LwUInt8 *pLevel3 = pixels.m_pixels.data() + (32 + 8 + 2) * 4;
        // Black and white average to 127.5. The tolerance of 2 leaves room for rounding at each of
        // the three steps down, while the alpha must stay exactly 255.
        EXPECT_NEAR(pLevel3[0], 128, 2);
        EXPECT_EQ(pLevel3[3], 255);
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    EXPECT_EQ(pImage->depth, 8);  // the caller's image is left alone
    LwImageDestroy(pImage);
    LwRasterDestroy(pRaster);
}

}  // namespace
