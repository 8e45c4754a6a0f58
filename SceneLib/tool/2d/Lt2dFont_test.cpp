/*
 * Checks the 2d font from four sides: its binary chunk, the three text metrics formats, the font
 * dictionary, and the character set and UTF-8 helpers. Metrics tests store text as an in-memory
 * file and load it through Lt2dFontRead, with glyph images supplied by a registered reader or by a
 * texture callback. Chunk tests write a built font to bytes, read it back and compare, or patch
 * one byte and expect a refusal. Failure tests compare the count of live allocations before and
 * after, and look at the last diagnostic message, so the order of calls inside a test matters.
 */
#include "SceneLib/tool/2d/Lt2dFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// Every ".tst" image is 40 x 20 pixels.
LwImage *FontTestImage(const LwChar *) { return LwTestImage32(40, 20, {{1, 2, 3, 255}}); }

// Members are built in this order and destroyed in reverse, so the engine outlives the device and
// the files that were set up after it.
struct Lt2dFontTest : ::testing::Test {
    LwTestEngine m_engine;
    Lt2dTestDevice m_device;
    LwTestImageFiles m_files;
    void SetUp() override {
        ASSERT_TRUE(m_device.m_bOpen);
        ASSERT_TRUE(m_files.Open());
        // The reader ignores the name and contents it is given, so a file ending in "tst" gives
        // the same 40 x 20 image.
        ASSERT_TRUE(LwImageRegisterImageFormat("tst", FontTestImage, nullptr));
        Lt2dFontSetPath("");
    }
    // Assigning through the map replaces an earlier file of the same name, which lets one test
    // call Metrics several times.
    void File(const std::string &name, const std::string &text) {
        (*LtRecordingFS::Of(m_files.m_pFS)->m_pFiles)[name] = std::vector<LwUInt8>(text.begin(), text.end());
    }
    // The font read from a metrics file of that text.
    Lt2dFont *Metrics(const std::string &text) {
        // The file is stored with its extension while the font is asked for by its bare name.
        File("test.met", text);
        m_files.Add("glyphs.tst");
        return Lt2dFontRead("test");
    }
};

Bytes FontBytes(Lt2dFont *pFont) {
    return Written([&](LwStream *s) { Lt2dFontStreamWrite(pFont, s); });
}

Lt2dFont *FontFromBytes(const Bytes &bytes) {
    return LpTestWithTextures([&] { return LwTestReadChunk(bytes, lt2dID_FONT, Lt2dFontStreamRead); });
}

TEST_F(Lt2dFontTest, ChunksRoundTripByteForByte) {
    for (bool bOutline : {false, true}) {
        Lt2dFont *pFont = Lt2dTestFont({{'A', 0.5f}, {'B', 0.625f}, {0x4E00, 0.75f}}, bOutline);
        const Bytes bytes = FontBytes(pFont);
        // The stream size covers the chunk's contents only; the 12 bytes on top are the chunk
        // header.
        EXPECT_EQ(bytes.size(), 12 + Lt2dFontStreamGetSize(pFont));
        Lt2dFont *pRead = FontFromBytes(bytes);
        ASSERT_NE(pRead, nullptr) << bOutline;
        EXPECT_EQ(pRead->show, bOutline ? lt2dFontShowOutline : lt2dFontShowBitmap);
        EXPECT_EQ(pRead->glyphCount, 3);
        EXPECT_EQ(_lt2dFontGlyphOf(pRead, 0x4E00)->width, 0.75f);
        if (!bOutline) {
            EXPECT_STREQ(LwTextureGetName(_lt2dFontGlyphOf(pRead, 0x4E00)->texture), "glyphs1");
            EXPECT_EQ(_lt2dFontGlyphOf(pRead, 'A')->texture, pRead->textures[0]);
        } else {
            // 'B' was built without a path, so this shows that a missing path survives the trip as
            // null.
            EXPECT_EQ(_lt2dFontGlyphOf(pRead, 'B')->path, nullptr);
            EXPECT_NE(_lt2dFontGlyphOf(pRead, 'A')->path, nullptr);
        }
        // Writing the font again catches a lost field that none of the checks above names.
        EXPECT_EQ(FontBytes(pRead), bytes);
        Lt2dFontDestroy(pRead);
        Lt2dFontDestroy(pFont);
    }
}

// Each refusal: null, a read error, nothing left behind.
TEST_F(Lt2dFontTest, BadChunksAreRefused) {
    Lt2dFont *pBitmap = Lt2dTestFont({{'A', 0.5f}, {'B', 0.625f}, {0x4E00, 0.75f}}, false);
    const Bytes bitmap = FontBytes(pBitmap);
    Lt2dFontDestroy(pBitmap);
    // Offsets into the written chunk: 12 bytes of header and 36 of fixed fields give 48, one
    // 2-byte entry maps the single code above 127, and 128 ASCII entries of 2 bytes take 256, so
    // glyphs start at 306. Three glyphs of 21 bytes put the texture names at 369.
    const size_t uHead = 12 + 36, uGlyphs = uHead + 2 + 256, uNames = uGlyphs + 3 * 21;
    struct Case {
        const char *m_pName;
        size_t m_uAt;
        LwUInt8 m_uByte;
    };
    // One byte is changed per case. Glyph indexes run from 0 to 2, so 3 is the first bad one in
    // the ASCII map; 0x80 lands in the top byte of the code count and sets its sign bit.
    const Case cases[] = {
        {"old version", 15, 0x00},
        {"texture index 4", uGlyphs + 20, 4},
        {"five names", uNames, 5},
        {"ascii map past the glyphs", uHead + 2 + 2 * 'A', 3},
        {"code map past the glyphs", uHead, 7},
        {"glyph count beyond the bytes", 12 + 28, 0x70},
        {"negative code count", 12 + 35, 0x80},
    };
    const size_t uLive = LwTestMemory::s_Live.size();
    for (const Case &c : cases) {
        Bytes bytes = bitmap;
        bytes[c.m_uAt] = c.m_uByte;
        EXPECT_EQ(FontFromBytes(bytes), nullptr) << c.m_pName;
        EXPECT_TRUE(lwmalformed::IsReadError(LwTakeErrorCode())) << c.m_pName;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << c.m_pName;
    }
    // The old version is read once more after the loop, because the later cases may have replaced
    // its diagnostic.
    Bytes old = bitmap;
    old[15] = 0;
    FontFromBytes(old);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Old version font found. Font cannot be read.");
}

TEST_F(Lt2dFontTest, Metrics1GlyphBoxes) {
    // Each glyph line is a code, decimal or hexadecimal, then left, top, right and bottom in
    // pixels. The first line that does not parse as a glyph ends the list.
    Lt2dFont *pFont = Metrics("METRICS1\nglyphs\n15\n65 0 0 10 20\n0x4E00 10 0 20 20\nnot a glyph\n");
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->outline, 0);
    EXPECT_EQ(pFont->glyphCount, 2);
    const Lt2dFontGlyph *pA = _lt2dFontGlyphOf(pFont, 'A');
    ASSERT_NE(pA, nullptr);
    // Widths are in units of the font height: 10 pixels over 20 gives 0.5. The baseline scales the
    // same way, 15 / 20 = 0.75.
    EXPECT_EQ(pA->width, 0.5f);
    // Box edges are moved by half a pixel before the division by the image size, so the bottom
    // edge, 20.5 / 20, ends up slightly above 1.
    EXPECT_FLOAT_EQ(pA->uv[0], 0.5f / 40);
    EXPECT_FLOAT_EQ(pA->uv[1], 0.5f / 20);
    EXPECT_FLOAT_EQ(pA->uv[2], 10.5f / 40);
    EXPECT_FLOAT_EQ(pA->uv[3], 20.5f / 20);
    EXPECT_EQ(pA->texture, pFont->textures[0]);
    EXPECT_EQ(pFont->height, 20);
    EXPECT_FLOAT_EQ(pFont->baseline, 0.75f);
    // The one code above 127 gives a map of one entry.
    EXPECT_EQ(pFont->codeBase, 0x4E00);
    EXPECT_EQ(pFont->codeCount, 1);
    EXPECT_EQ(pFont->fontFlags & lt2dFontUnicode, lt2dFontUnicode);
    EXPECT_EQ(pFont->textures[0]->dictionary, Lt2dFontTexDictionaryGet());
    LwInt32 codes[2];
    EXPECT_EQ(_lt2dFontGetCharacterSet(pFont, codes), 2);
    EXPECT_EQ(codes[0], 'A');
    EXPECT_EQ(codes[1], 0x4E00);
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dFontTest, Metrics3OutlineGlyphs) {
    Lt2dFont *pFont = Metrics("METRICS3\nan outline font\n A\nbegin\nmoveto 0 0\nlineto 0.5 0\nlineto 0.5 1\n"
                              "closepath\nmoveto 0.6 0\nend\n \xE4\xB8\x80\nbegin\nmoveto 0.25 0\nend\n");
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->outline, 1);
    EXPECT_EQ(pFont->show, lt2dFontShowOutline);
    const Lt2dFontGlyph *pA = _lt2dFontGlyphOf(pFont, 'A');
    ASSERT_NE(pA, nullptr);
    // The x of the last moveto is the advance, here 0.6, not the 0.5 that the drawn outline
    // reaches.
    EXPECT_FLOAT_EQ(pA->width, 0.6f);
    ASSERT_NE(pA->path, nullptr);
    EXPECT_EQ(pA->path->next, nullptr);   // the advance's lone move is gone
    EXPECT_EQ(_lt2dSubPathGetCount(pA->path), 4);
    const Lt2dFontGlyph *pOne = _lt2dFontGlyphOf(pFont, 0x4E00);
    ASSERT_NE(pOne, nullptr);
    // A glyph with nothing but its advance has a width and no path, as a space would.
    EXPECT_EQ(pOne->path, nullptr);
    EXPECT_EQ(pOne->width, 0.25f);
    Lt2dFontDestroy(pFont);
}

// A cell texture: one band of glyph cells 3 pixels wide, 4 high, marked in
// row 0 (the marker in column 0 again at row 4, where an empty band ends the
// glyphs), as wide as the next power of two. Its raster is given pixels of
// its own, freed with it, so the reader can look at them.
LwInt32 g_iFontTestCells = 3;
LwTexture *FontTestCellTexture(const LwChar *pName, const LwChar *) {
    const LwRGBA mark = {250, 10, 20, 255}, blank = {0, 0, 0, 0};
    LwInt32 w = 1;
    // Three cells need 3 * 3 + 2 = 11 columns and get 16; a hundred need 302 and get 512.
    while (w < 3 * g_iFontTestCells + 2)
        w *= 2;
    const LwInt32 h = 8;
    std::vector<LwRGBA> pixels(size_t(w * h), blank);
    for (LwInt32 x = 0; x <= 3 * g_iFontTestCells; x += 3)
        pixels[size_t(x)] = mark;
    pixels[size_t(3 * g_iFontTestCells + 1)] = mark;   // two marks side by side end the band
    pixels[size_t(4 * w)] = pixels[size_t(4 * w + 1)] = mark;
    LwRaster *pRaster = LwRasterCreate(w, h, 0, LwInt32(lwRASTERTYPETEXTURE) | LwInt32(lwRASTERFORMAT8888));
    pRaster->m_pPixels = pRaster->m_pSavedPixels =
        static_cast<LwUInt8 *>(_lwNullDeviceGetMemoryFunctions()->m_fpMalloc(size_t(pRaster->m_iStride) * size_t(h), 0));
    LwImage *pImage = LwTestImage32(w, h, pixels);
    LwRasterSetFromImage(pRaster, pImage);
    LwImageDestroy(pImage);
    return LwTextureSetName(LwTextureCreate(pRaster), pName);
}

// The font read from a metrics file with its textures made as cells.
Lt2dFont *FontFromCells(Lt2dFontTest &test, LwInt32 iCells, const std::string &text) {
    // The texture callback receives just a name and a mask name, so the cell count has to reach it
    // through the global.
    g_iFontTestCells = iCells;
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(FontTestCellTexture);
    Lt2dFont *pFont = test.Metrics(text);
    // Put back before returning, so that later textures are read the usual way again.
    LwTextureSetReadCallBack(fpPrevious);
    return pFont;
}

// Cells found in the image, one character of the text each; a line of text
// longer than the reader's buffer goes on where the buffer cut a character.
TEST_F(Lt2dFontTest, Metrics2GlyphCellsAndTheirCharacters) {
    // The line end between the second and third character takes no cell: characters are matched to
    // cells across lines.
    Lt2dFont *pFont = FontFromCells(*this, 3, "METRICS2\ncells\n3\nA\xE4\xB8\x80\nB\n");
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->outline, 0);
    EXPECT_EQ(pFont->glyphCount, 3);
    EXPECT_EQ(pFont->fontFlags & lt2dFontUnicode, lt2dFontUnicode);
    // The markers take the first row and column of a 4 high cell, and the box spans rows 1.5 to
    // 3.5, which leaves a height of 2. The baseline is then 3 / 2 and the width 1 / 2.
    EXPECT_EQ(pFont->height, 2);
    EXPECT_FLOAT_EQ(pFont->baseline, 1.5f);
    const LwInt32 codes[3] = {'A', 0x4E00, 'B'};
    for (LwInt32 j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const Lt2dFontGlyph *pGlyph = _lt2dFontGlyphOf(pFont, codes[j]);
        // Glyphs are stored in cell order, so looking up a code must give the glyph at its
        // position in the text.
        ASSERT_EQ(pGlyph, _lt2dFontGlyph(pFont, j));
        EXPECT_FLOAT_EQ(pGlyph->uv[0], (3 * j + 1.5f) / 16);
        EXPECT_FLOAT_EQ(pGlyph->uv[1], 1.5f / 8);
        EXPECT_FLOAT_EQ(pGlyph->uv[2], (3 * j + 2.5f) / 16);
        EXPECT_FLOAT_EQ(pGlyph->uv[3], 3.5f / 8);
        EXPECT_EQ(pGlyph->width, 0.5f);
        EXPECT_EQ(pGlyph->textureIndex, 0);
        EXPECT_EQ(pGlyph->texture, pFont->textures[0]);
    }
    Lt2dFontDestroy(pFont);

    // 100 characters of three bytes on one line: the buffer of 256 cuts the 86th.
    std::string sText;
    for (LwInt32 i = 0; i < 100; ++i) {
        const LwInt32 c = 0x4E00 + i;
        // Three-byte UTF-8 by hand: 0x4E00 becomes E4 B8 80.
        sText += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    pFont = FontFromCells(*this, 100, "METRICS2\ncells\n3\n" + sText + "\n");
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->glyphCount, 100);
    // Index 84 is the last character that fits whole (85 * 3 = 255 bytes), 85 is the one cut, and
    // 86 the first after it.
    for (LwInt32 i : {0, 84, 85, 86, 99})
        EXPECT_EQ(_lt2dFontGlyphOf(pFont, 0x4E00 + i), _lt2dFontGlyph(pFont, i)) << i;
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dFontTest, MetricsFailures) {
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(Metrics("METRICS9\n"), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unknown font format.");
    // 65536 is the first code that does not fit in 16 bits.
    EXPECT_EQ(Metrics("METRICS1\nglyphs\n15\n65536 0 0 10 20\n"), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unsupported character code found.");
    EXPECT_EQ(Metrics("METRICS1\nnothere\n15\n65 0 0 10 20\n"), nullptr);   // no such texture
    EXPECT_EQ(Lt2dFontRead("absent"), nullptr);
    // Names longer than any buffer are cut at the buffer, never past it.
    EXPECT_EQ(Metrics("METRICS1\n" + std::string(300, 'x') + " " + std::string(300, 'y') + "\n15\n"), nullptr);
    LwTakeErrorCode();
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    // A byte-order mark before the format is skipped; no glyph line leaves an empty font.
    Lt2dFont *pEmpty = Metrics("\xEF\xBB\xBFMETRICS1\n\n");
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->glyphCount, 0);
    Lt2dFontDestroy(pEmpty);
}

TEST_F(Lt2dFontTest, DictionaryHidesOlderNames) {
    Lt2dFont *pFirst = Lt2dTestFont({{'a', 1}}, true), *pSecond = Lt2dTestFont({{'b', 1}}, true);
    _lt2dFontDictionaryAddFont(pFirst, "serif");
    EXPECT_EQ(Lt2dFontGetFont("serif"), pFirst);
    // Overwrites the last message, so the check below cannot pass on an older one.
    _lwdbsprintf("-");
    _lt2dFontDictionaryAddFont(pSecond, "serif");
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Font is already in dictionary");
    EXPECT_EQ(Lt2dFontGetFont("serif"), pSecond);
    EXPECT_EQ(_lt2dFontDictionaryRemoveFont(pSecond), pSecond);
    EXPECT_EQ(Lt2dFontGetFont("serif"), pFirst);
    EXPECT_EQ(_lt2dFontDictionaryRemoveFont(pSecond), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Tried to remove font from dictionary when font was not in dictionary");
    Lt2dFontDestroy(pSecond);   // the first goes with the toolkit
    EXPECT_EQ(Lt2dFontGetFont("sans"), nullptr);
}

TEST_F(Lt2dFontTest, CharacterSetListsAsciiFirst) {
    Lt2dFont *pFont = Lt2dTestFont({{0x5000, 1}, {'z', 1}, {0x4E00, 1}, {'a', 1}}, true);
    // The count leaves out codes without a glyph: it is 4 here, although the code map spans 0x4E00
    // to 0x5000 and has 513 entries.
    std::vector<LwInt32> codes(size_t(_lt2dFontGetCharacterSetCount(pFont)));
    ASSERT_EQ(_lt2dFontGetCharacterSet(pFont, codes.data()), 4);
    EXPECT_EQ(codes, (std::vector<LwInt32>{'a', 'z', 0x4E00, 0x5000}));
    EXPECT_EQ(pFont->codeCount, 0x5000 - 0x4E00 + 1);
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dFontTest, Utf8Decoding) {
    struct Case {
        const char *m_pBytes;
        LwInt32 m_iCode, m_iLength;
    };
    const Case cases[] = {{"A", 'A', 1}, {"\xC3\xA9", 0xE9, 2}, {"\xE4\xB8\x80", 0x4E00, 3},
                          {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\x80", -7, -1}, {"\xE4\xB8", -7, -1}};
    for (const Case &c : cases) {
        // The code starts at -7 so that the malformed cases can show it is left untouched when the
        // length comes back as -1.
        LwInt32 iCode = -7, iLength = 0;
        FontDecodeUTF8(&iCode, reinterpret_cast<const LwUInt8 *>(c.m_pBytes), &iLength);
        EXPECT_EQ(iLength, c.m_iLength) << c.m_pBytes;
        EXPECT_EQ(iCode, c.m_iCode) << c.m_pBytes;
    }
}

}  // namespace
