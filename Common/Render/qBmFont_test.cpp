// Bitmap font files: the cooked system font survives the binary form, the
// ".fnt" reader's cases and refusals as one table, hand-written binary bodies
// of the older versions and a table that would index past the glyphs.
#include "Common/Render/qBmFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qValueSerialization.h"

namespace
{
// Checks how a bitmap font is built from its text form and its binary form, and how glyph lookups
// answer for codes without a glyph. The text cases append a count line and lines from
// BmFontTestChar to this valid head and pass the whole to BmFontTestLoad, so a refused case can
// differ from a good file in one place. The binary cases either save a font read from text and
// load it back, or take a body from BmFontTestBinary. Much of the checking rests on one relation:
// m_vCharIndices maps a character code to a position in m_vChars or to the invalid marker.
std::string const c_sBmFontTestHead = "info face=\"T\" size=8\n"
                                      "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\n"
                                      "page id=0 file=\"T_0.png\"\n";

// Gives one complete glyph line with nine values, ending in a line feed so that lines can be
// joined directly. With the defaults the glyph reaches from 1 down to 8, its y offset plus its
// height.
std::string BmFontTestChar(int a_iId, int a_iAdvance = 5, int a_iYOffset = 1, int a_iHeight = 7)
{
    // The fixed text takes about 70 characters and each of the four numbers at most 11, so no
    // argument can make snprintf cut the line short.
    char ac[160];
    std::snprintf(ac, sizeof(ac), "char id=%d x=2 y=3 width=4 height=%d xoffset=-1 yoffset=%d xadvance=%d page=0\n",
                  a_iId, a_iHeight, a_iYOffset, a_iAdvance);
    return ac;
}

// Passes the length explicitly, so the reader gets the exact extent of the text, also when it is
// empty. The result is the reader's own verdict.
bool BmFontTestLoad(qCBmFont& a_roFont, std::string const& a_sText)
{
    return a_roFont.LoadFromTextContent(a_sText.data(), static_cast<unsigned int>(a_sText.size()));
}

std::string BmFontTestSystemFontPath()
{
    return std::string(Q_RESOURCE_ROOT) + "_Cooking/ui/SystemFont.fnt.Font.gen";
}
} // namespace

TEST(qCBmFont, TheCookedSystemFontSurvivesTheBinaryForm)
{
    qCBmFont oText;
    ASSERT_TRUE(oText.LoadFromText(qCTStr<char>(BmFontTestSystemFontPath().c_str())));
    EXPECT_EQ(oText.m_uLineHeight, 19u);
    EXPECT_EQ(oText.m_uScaleW, 256u);
    EXPECT_STREQ(oText.m_sPageFile.m_sz, "SystemFont_0.png");
    EXPECT_EQ(oText.m_vChars.GetLength(), 199u);
    // The codes cover both ends of printable ASCII, both ends of upper Latin-1 and three codes
    // above 255, so the index table has to reach well past one byte.
    for (unsigned int uCode : {32u, 65u, 126u, 160u, 255u, 0x2026u, 0x20ACu, 0x2014u})
        EXPECT_TRUE(oText.HasChar(uCode)) << uCode;
    EXPECT_FALSE(oText.HasChar(127u));
    // The texture coordinates are filled in before saving, with 1/256 as the size of a texel in
    // both directions. The round trip then has real values to carry, and the last check on 'A' can
    // find its right edge beyond its left one.
    for (qCBmFontChar& r : oText.m_vChars)
        r.ComputeUv(qCVec2(1.0f / 256.0f, 1.0f / 256.0f));

    std::string const sPath = testing::TempDir() + "qBmFont_roundtrip.fnb";
    ASSERT_TRUE(oText.SaveToBinary(qCTStr<char>(sPath.c_str())));
    qCBmFont oBinary;
    ASSERT_TRUE(oBinary.LoadFromBinary(qCTStr<char>(sPath.c_str())));
    // The floats are compared exactly, without a tolerance, because the binary form has to give
    // back the same values it was handed.
    EXPECT_EQ(oBinary.m_fScale, oText.m_fScale);
    EXPECT_EQ(oBinary.m_uBase, oText.m_uBase);
    EXPECT_EQ(oBinary.m_uLineHeight, oText.m_uLineHeight);
    EXPECT_EQ(oBinary.m_uScaleW, oText.m_uScaleW);
    EXPECT_EQ(oBinary.m_uScaleH, oText.m_uScaleH);
    EXPECT_EQ(oBinary.m_uPages, oText.m_uPages);
    EXPECT_EQ(oBinary.m_fCharsTop, oText.m_fCharsTop);
    EXPECT_EQ(oBinary.m_fCharsBottom, oText.m_fCharsBottom);
    EXPECT_STREQ(oBinary.m_sPageFile.m_sz, "SystemFont_0.png");
    // The lengths must agree before the loop starts, since it walks the loaded glyphs by the
    // length of the original ones. The index tables below are guarded the same way.
    ASSERT_EQ(oBinary.m_vChars.GetLength(), oText.m_vChars.GetLength());
    for (unsigned int u = 0; u < oText.m_vChars.GetLength(); ++u)
        EXPECT_TRUE(oBinary.m_vChars[u] == oText.m_vChars[u]) << u;
    ASSERT_EQ(oBinary.m_vCharIndices.GetLength(), oText.m_vCharIndices.GetLength());
    for (unsigned int u = 0; u < oText.m_vCharIndices.GetLength(); ++u)
        EXPECT_EQ(oBinary.m_vCharIndices[u], oText.m_vCharIndices[u]) << u;
    EXPECT_GT(oBinary.GetChar('A').uRight, oBinary.GetChar('A').uLeft);
    std::remove(sPath.c_str());
}

TEST(qCBmFont, TextFormCasesAndRefusals)
{
    // Longer than the 1000 bytes the reader takes for one line; used by the last case of the
    // table.
    std::string const sLong(1200, 'x');
    struct
    {
        char const* m_szName;
        std::string m_sText;
        bool m_bLoads;
    } const aCases[] = {
        {"no glyphs", c_sBmFontTestHead + "chars count=0\n", true},
        {"id 300", c_sBmFontTestHead + "chars count=2\n" + BmFontTestChar(65) + BmFontTestChar(300), true},
        {"repeated id", c_sBmFontTestHead + "chars count=2\n" + BmFontTestChar(65, 5) + BmFontTestChar(65, 9), true},
        {"zero advance", c_sBmFontTestHead + "chars count=1\n" + BmFontTestChar(66, 0), true},
        {"carriage returns", "info\r\ncommon lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\r\n"
                             "page id=0 file=\"T_0.png\"\r\nchars count=1\r\n" + BmFontTestChar(65) + "kernings count=0\r\n",
         true},
        {"empty file", "", false},
        {"no common line", "info\n", false},
        {"incomplete common", "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=32\npage id=0 file=\"a\"\nchars count=0\n",
         false},
        {"no page line", "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\nchars count=0\n", false},
        {"two page lines", c_sBmFontTestHead + "page id=1 file=\"T_1.png\"\nchars count=0\n", false},
        {"no file key", "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\npage id=0\nchars count=0\n",
         false},
        {"no count", c_sBmFontTestHead + BmFontTestChar(65), false},
        {"negative count", c_sBmFontTestHead + "chars count=-1\n", false},
        {"count past a million", c_sBmFontTestHead + "chars count=1000001\n", false},
        {"fewer char lines", c_sBmFontTestHead + "chars count=2\n" + BmFontTestChar(65), false},
        {"eight values", c_sBmFontTestHead + "chars count=1\nchar id=65 x=2 y=3 width=4 height=7 xoffset=0 yoffset=1 xadvance=5\n",
         false},
        {"negative id", c_sBmFontTestHead + "chars count=1\n" + BmFontTestChar(-3), false},
        {"id past Unicode", c_sBmFontTestHead + "chars count=1\n" + BmFontTestChar(0x110000), false},
        // The first 1000 bytes are line 1; the rest is read as line 2.
        {"line 1 over 1000 bytes", sLong + "\n" + c_sBmFontTestHead.substr(c_sBmFontTestHead.find('\n') + 1)
                                       + "chars count=0\n",
         false},
    };
    for (auto const& rCase : aCases)
    {
        qCBmFont oFont;
        EXPECT_EQ(BmFontTestLoad(oFont, rCase.m_sText), rCase.m_bLoads) << rCase.m_szName;
        // This runs after refused loads too: whatever a failed load leaves in the font, no index
        // may point past the glyphs, because lookups go through this table.
        for (unsigned int const u : oFont.m_vCharIndices)
            EXPECT_TRUE(u == c_u32BmFontCharInvalidIndex || u < oFont.m_vChars.GetLength()) << rCase.m_szName;
    }

    // This one font is loaded again and again below, so each load also has to replace what the one
    // before left. After a load with two glyphs, the next one must again give two and not four.
    qCBmFont oFont;
    ASSERT_TRUE(BmFontTestLoad(oFont, c_sBmFontTestHead + "chars count=0\n"));
    // Even without glyphs the table has 255 entries, each of which can only hold the invalid
    // marker.
    EXPECT_EQ(oFont.m_vCharIndices.GetLength(), 255u);
    EXPECT_EQ(oFont.m_vChars.GetLength(), 0u);
    // With no glyph to measure, the extremes keep the start values of a minimum and maximum
    // search: the largest float for the top and its negative for the bottom.
    EXPECT_EQ(oFont.m_fCharsTop, 3.4028235e38f);
    EXPECT_EQ(oFont.m_fCharsBottom, -3.4028235e38f);
    EXPECT_EQ(oFont.m_uLineHeight, 10u);
    EXPECT_EQ(oFont.m_uBase, 8u);
    EXPECT_STREQ(oFont.m_sPageFile.m_sz, "T_0.png");

    // Glyph 65 reaches from -2 to -2 + 7 = 5 and glyph 300 from 1 to 1 + 12 = 13. The font's top
    // is therefore -2 and its bottom 13, each taken from a different glyph.
    ASSERT_TRUE(BmFontTestLoad(oFont, c_sBmFontTestHead + "chars count=2\n" + BmFontTestChar(65, 5, -2, 7)
                                          + BmFontTestChar(300, 5, 1, 12)));
    // The table grows to the highest id plus one, here 300 + 1. Its last entry is 1 because glyph
    // 300 is the second one in the file.
    EXPECT_EQ(oFont.m_vCharIndices.GetLength(), 301u);
    EXPECT_EQ(oFont.m_vCharIndices[300], 1u);
    EXPECT_EQ(oFont.GetChar(65).xoffset, -1.0f);
    EXPECT_EQ(oFont.m_fCharsTop, -2.0f);
    EXPECT_EQ(oFont.m_fCharsBottom, 13.0f);

    // A repeated id keeps both glyphs in m_vChars, but the table points at the later one, so the
    // lookup gives the advance 9 and not 5.
    ASSERT_TRUE(BmFontTestLoad(oFont, c_sBmFontTestHead + "chars count=2\n" + BmFontTestChar(65, 5) + BmFontTestChar(65, 9)));
    EXPECT_EQ(oFont.m_vChars.GetLength(), 2u);
    EXPECT_EQ(oFont.GetChar(65).xadvance, 9.0f);

    // A glyph with no advance is still found by FindCharOrOmit, yet it counts as unavailable to
    // HasChar and GetUnavailableCharacters.
    ASSERT_TRUE(BmFontTestLoad(oFont, c_sBmFontTestHead + "chars count=1\n" + BmFontTestChar(66, 0)));
    EXPECT_NE(oFont.FindCharOrOmit(66), nullptr);
    EXPECT_FALSE(oFont.HasChar(66));
    qCTVector<unsigned int> vPositions, vCodes;
    oFont.GetUnavailableCharacters("\nB"_qs, vPositions, vCodes);
    ASSERT_EQ(vPositions.GetLength(), 1u);
    EXPECT_EQ(vPositions[0], 0u);   // the line feed is not numbered
    EXPECT_EQ(vCodes[0], 66u);
}

TEST(qCBmFont, LookupsFallBackByMode)
{
    qCBmFont oFont;
    oFont.AddChar('e');
    oFont.GrabChar('e').xadvance = 6.0f;
    // 127 entries: no code 127 to stand in for a missing one.
    oFont.AddChar(126);
    // Adding code 126 stretches the table to 126 + 1 entries, so code 127 lies just outside it and
    // the lookup has to answer null.
    EXPECT_EQ(oFont.m_vCharIndices.GetLength(), 127u);
    EXPECT_EQ(oFont.FindCharOrMissing('q'), nullptr);
    oFont.AddChar(127);
    // The addresses are compared, so the lookup must return the font's own glyph and not an equal
    // copy.
    EXPECT_EQ(oFont.FindCharOrMissing('q'), &oFont.GetChar(127));
    EXPECT_EQ(oFont.FindCharOrFallback('q', qSFontCharacterFallback::Missing), &oFont.GetChar(127));
    // U+00E9 degrades to 'e'; omitting gives nothing; codes past the table degrade too.
    EXPECT_EQ(oFont.FindCharOrDegrade(0xE9), &oFont.GetChar('e'));
    EXPECT_EQ(oFont.FindCharOrFallback(0xE9, qSFontCharacterFallback::Omit), nullptr);
    // This code is a Chinese character with no plainer letter to fall back on, so degrading ends
    // in null as well.
    EXPECT_EQ(oFont.FindCharOrFallback(0x4E2D, qSFontCharacterFallback::Degrade), nullptr);
}

namespace
{
// A binary file of the given body version, written field by field.
qCMemoryBinaryStream BmFontTestBinary(unsigned int a_uVersion, unsigned int a_uIndexOfA)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream));
    // The slot at index 1 is never written: the scale goes out between the version and the base.
    // From index 2 on come base, line height, page width, page height and page count.
    unsigned int auHead[] = {a_uVersion, 0, 8, 10, 64, 32, 1};
    float fScale = 2.0f;
    oSaver.Serialize(auHead[0], "");
    oSaver.Serialize(fScale, "");
    for (unsigned int u = 2; u < 7; ++u)
        oSaver.Serialize(auHead[u], "");
    // Version 0 carries two further words here. The reader is expected to end with 7 as the page
    // count, in place of the 1 written above.
    if (a_uVersion == 0)
        for (unsigned int u : {5u, 7u})
            oSaver.Serialize(u, "");
    // One glyph, each field its own value: its count, its record version, then
    // x, y, width, height, xoffset, yoffset, xadvance, page, uLeft, vTop, uRight, vBottom.
    unsigned int auGlyphHead[] = {1, 0};
    for (unsigned int& u : auGlyphHead)
        oSaver.Serialize(u, "");
    // The y offset 2 and the height 6 make the glyph reach from 2 to 8, which are the extremes
    // expected where the body stores none.
    float afGlyph[] = {11.0f, 12.0f, 13.0f, 6.0f, -3.0f, 2.0f, 5.0f};
    for (float& f : afGlyph)
        oSaver.Serialize(f, "");
    unsigned int uPage = 4;
    oSaver.Serialize(uPage, "");
    float afUv[] = {0.125f, 0.375f, 0.25f, 0.625f};
    for (float& f : afUv)
        oSaver.Serialize(f, "");
    qCTVector<unsigned int> vIndices;
    // Sixty-six entries make 65 the last code. It alone gets an index: with one glyph in the body,
    // 0 is the valid value and 1 already points past the end.
    vIndices.SetLength(66, true);
    for (unsigned int& u : vIndices)
        u = c_u32BmFontCharInvalidIndex;
    vIndices[65] = a_uIndexOfA;
    qSTSerialize<qCTVector<unsigned int>>::Serialize(oSaver, vIndices, "");
    if (a_uVersion >= 2)
    {
        // These differ on purpose from the glyph's own 2 and 8, so a reader that recomputed them
        // would be noticed. The bottom is stored first and the top second.
        float afExtremes[] = {100.0f, -100.0f};
        oSaver.Serialize(afExtremes[0], "");
        oSaver.Serialize(afExtremes[1], "");
    }
    if (a_uVersion >= 3)
    {
        qCTString<char> sPage("P_0.png");
        oSaver.Serialize(sPage, "");
    }
    oSaver.Close();
    return oStream;
}
} // namespace

TEST(qCBmFont, OlderBinaryBodiesAndTablesPastTheGlyphs)
{
    struct
    {
        unsigned int m_uVersion;
        unsigned int m_uPages;
        float m_fTop, m_fBottom;
        char const* m_szPage;
    } const aCases[] = {
        {0, 7, 2.0f, 8.0f, ""},   // two more words, the last one kept
        {1, 1, 2.0f, 8.0f, ""},   // extremes computed
        {2, 1, -100.0f, 100.0f, ""},
        {3, 1, -100.0f, 100.0f, "P_0.png"},
    };
    for (auto const& rCase : aCases)
    {
        qCMemoryBinaryStream oStream = BmFontTestBinary(rCase.m_uVersion, 0);
        qCBmFont oFont;
        // The font starts with a page name, so a body older than version 3, which stores none,
        // must clear it instead of letting the old one show through.
        oFont.m_sPageFile = "old"_qs;
        ASSERT_TRUE(oFont.LoadFromBinary(oStream)) << rCase.m_uVersion;
        EXPECT_EQ(oFont.m_fScale, 2.0f);
        EXPECT_EQ(oFont.m_uPages, rCase.m_uPages);
        EXPECT_EQ(oFont.m_fCharsTop, rCase.m_fTop);
        EXPECT_EQ(oFont.m_fCharsBottom, rCase.m_fBottom);
        EXPECT_STREQ(oFont.m_sPageFile.m_sz, rCase.m_szPage);
        EXPECT_EQ(oFont.m_uBase, 8u);
        EXPECT_EQ(oFont.m_uLineHeight, 10u);
        EXPECT_EQ(oFont.m_uScaleW, 64u);
        EXPECT_EQ(oFont.m_uScaleH, 32u);
        // All the glyph's fields hold different values, so two fields read in the wrong order
        // cannot pass unnoticed.
        qCBmFontChar const& r = oFont.GetChar(65);
        EXPECT_EQ(r.x, 11.0f);
        EXPECT_EQ(r.y, 12.0f);
        EXPECT_EQ(r.width, 13.0f);
        EXPECT_EQ(r.height, 6.0f);
        EXPECT_EQ(r.xoffset, -3.0f);
        EXPECT_EQ(r.yoffset, 2.0f);
        EXPECT_EQ(r.xadvance, 5.0f);
        EXPECT_EQ(r.page, 4u);
        // A binary font keeps its coordinates.
        EXPECT_EQ(r.uLeft, 0.125f);
        EXPECT_EQ(r.vTop, 0.375f);
        EXPECT_EQ(r.uRight, 0.25f);
        EXPECT_EQ(r.vBottom, 0.625f);
    }
    // Index 1 with a single glyph is one past the end. The load must fail and leave the table
    // empty, so that a later lookup of code 65 gives null.
    qCMemoryBinaryStream oPast = BmFontTestBinary(3, 1);
    qCBmFont oFont;
    EXPECT_FALSE(oFont.LoadFromBinary(oPast));
    EXPECT_EQ(oFont.m_vCharIndices.GetLength(), 0u);
    EXPECT_EQ(oFont.FindCharOrOmit(65), nullptr);

    // Without its last three bytes the body ends early, and the reader has to refuse it even
    // though everything before the cut is well formed.
    qCMemoryBinaryStream oCut = BmFontTestBinary(3, 0);
    oCut.m_vContent.SetLength(oCut.m_vContent.GetLength() - 3, true);
    EXPECT_FALSE(oFont.LoadFromBinary(oCut));
    EXPECT_FALSE(oFont.LoadFromBinary(qCTStr<char>((testing::TempDir() + "qBmFont_missing.fnb").c_str())));
}
