// The font resource: where its page texture comes from, text against binary
// coordinates, per-language files and their reload, the cooked system font
// found at start-up; then the metrics, shortening and hit tests as tables.
#include "Common/Render/qFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"

namespace
{
// A font of one glyph: 'A' (65) covers x 2 to 6 and y 4 to 12 on a page declared as 64 by 32. The
// line height tells the tests which of several files was loaded, and the page name is the one
// written inside the font.
std::string FontTestText(int a_iLineHeight, char const* a_szPage)
{
    char ac[400];
    // snprintf cuts what does not fit, and the glyph line comes last, so an overlong page name
    // would cost the font its only glyph. Page names here have to stay short.
    std::snprintf(ac, sizeof(ac),
                  "info face=\"T\"\ncommon lineHeight=%d base=8 scaleW=64 scaleH=32 pages=1\npage id=0 file=\"%s\"\n"
                  "chars count=1\nchar id=65 x=2 y=4 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0\n",
                  a_iLineHeight, a_szPage);
    return ac;
}

// The archive is the top folder of the tree and the stream the path below it: the source
// "Fonts/Menus/Title.fnt" is asked for as "Fonts" and "Menus/Title.fnt".
qCResourceRef FontTestRef(char const* a_szArchive, char const* a_szStream)
{
    return qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), qCTRegisterClass<qCFont>::MetaClass());
}

// From the source file, not a cooked copy.
qCRscRequest const c_oFontTestFromSource(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking);

// Copies by length, so that a comparison is by content and a failure prints readable text.
std::string FontTestStr(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

// Adds nothing to the tree fixture but a suite name of its own: GoogleTest does not allow TEST and
// TEST_F in one suite, and the tests without a tree use qCFont.
class qCFontResourceTest : public qCRenderResourceTreeTest
{
};

// The page name in the font is relative to the font's own folder, so "Title_0.png" inside
// "Menus/Title.fnt" has to become the stream "Menus/Title_0.png".
TEST_F(qCFontResourceTest, ATextFontTakesItsPageBesideItAndItsCoordinatesFromThePageSize)
{
    AddSource("Fonts/Menus/Title.fnt", FontTestText(10, "Title_0.png"));
    AddSource("Fonts/Menus/Title_0.png");
    Scan();
    // The picture has the very size the font text declares, so 64 and 32 are the divisors
    // whichever of the two is taken.
    ASSERT_TRUE(WriteRgba(TextureRef("Fonts", "Menus/Title_0.png"), 64, 32));
    qCTResourcePtr<qCFont> const pFont = qCFont::Request(FontTestRef("Fonts", "Menus/Title.fnt"), c_oFontTestFromSource);
    ASSERT_NE(pFont.Get(), nullptr);
    EXPECT_FALSE(pFont->m_bDefaultLoaded);
    ASSERT_NE(pFont->m_rPageTexture.Get(), nullptr);
    EXPECT_EQ(FontTestStr(pFont->m_rPageTexture->GetStreamId()), "Menus/Title_0.png");
    // The whole request word is compared, so one more or one fewer flag than the texture's font
    // request fails.
    EXPECT_EQ(pFont->m_rPageTexture->m_oRequest.m_uWord, qCTexture::RqFont.m_uWord);
    qCBmFontChar const& rA = pFont->_GetBmFontChar('A');
    // The rectangle in pixels is divided by the page size: left 2/64, top 4/32, right (2 + 4)/64,
    // bottom (4 + 8)/32.
    EXPECT_FLOAT_EQ(rA.uLeft, 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(rA.vTop, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(rA.uRight, 6.0f / 64.0f);
    EXPECT_FLOAT_EQ(rA.vBottom, 12.0f / 32.0f);
}

TEST_F(qCFontResourceTest, ABinaryFontKeepsItsOwnCoordinates)
{
    qCBmFont oBinary;
    ASSERT_TRUE(oBinary.LoadFromTextContent(FontTestText(10, "B_0.png").c_str(),
                                            static_cast<unsigned int>(FontTestText(10, "B_0.png").size())));
    // A value the rectangle could never give, as that would be 6/64. It survives only if loading a
    // binary font leaves the stored coordinates alone.
    oBinary.GrabChar('A').uRight = 0.75f;
    AddSource("Fonts/B_0.png");
    AddSource("Fonts/B.fnb");
    // Comes after AddSource, as it writes the real font to the same path.
    ASSERT_TRUE(oBinary.SaveToBinary(qCTStr<char>((m_oTree / "Fonts/B.fnb").c_str())));
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("Fonts", "B_0.png"), 64, 32));
    qCTResourcePtr<qCFont> const pFont = qCFont::Request(FontTestRef("Fonts", "B.fnb"), c_oFontTestFromSource);
    ASSERT_FALSE(pFont->m_bDefaultLoaded);
    EXPECT_EQ(pFont->_GetBmFontChar('A').uRight, 0.75f);
    // The left edge was never computed before saving and stays 0; 2/64 here would mean that the
    // load had recomputed it.
    EXPECT_EQ(pFont->_GetBmFontChar('A').uLeft, 0.0f);
}

TEST_F(qCFontResourceTest, TheDefaultFontTakesTheSystemPageOfUiWhateverItsName)
{
    // Names a page that is not in the tree and differs from the one expected below, so the test
    // fails if the default font follows its file's page name. The line height of 12 identifies
    // this file.
    AddSource("ui/SystemFont.fnt", FontTestText(12, "Other_7.png"));
    AddSource("ui/SystemFont_0.png");
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "SystemFont_0.png"), 64, 32));
    // A font the library cannot find gets the default one: the system font's file.
    qCTResourcePtr<qCFont> const pFont = qCFont::Request(FontTestRef("Fonts", "Missing.fnt"), c_oFontTestFromSource);
    ASSERT_NE(pFont.Get(), nullptr);
    // The request still gives a usable font; this flag alone tells that it is the substitute.
    EXPECT_TRUE(pFont->m_bDefaultLoaded);
    EXPECT_EQ(pFont->GetLineHeight(), 12u);
    ASSERT_NE(pFont->m_rPageTexture.Get(), nullptr);
    EXPECT_EQ(FontTestStr(pFont->m_rPageTexture->GetArchiveId()), "ui");
    EXPECT_EQ(FontTestStr(pFont->m_rPageTexture->GetStreamId()), "SystemFont_0.png");
}

// The part between '~' and the extension is the local kind. The base file has line height 10 and
// the French one 20, so the height shows which file is in use.
TEST_F(qCFontResourceTest, ALocalisedFontLoadsItsLanguageFileAndReloadsOnAChange)
{
    // The kinds are global: emptied here so that index 0 below is this test's kind, and again at
    // the end so that none is left to later tests.
    g_vLocalKinds.Clear();
    qLocal::AddKind("Menu"_qs, qSLanguage::FR);
    AddSource("Fonts/Title~Menu.fnt", FontTestText(10, "T_0.png"));
    AddSource("Fonts/Title~Menu.FR.fntl", FontTestText(20, "T_0.png"));
    Scan();
    {
        qCTResourcePtr<qCFont> const pFont = qCFont::Request(FontTestRef("Fonts", "Title~Menu.fnt"), c_oFontTestFromSource);
        EXPECT_EQ(FontTestStr(pFont->m_sLocalKind), "Menu");
        EXPECT_EQ(pFont->GetLineHeight(), 20u);
        // Changing the language reloads the font in place: pFont is never requested again, yet
        // shows the other file's height. Falling back to the base file does not count as loading
        // the default font.
        qLocal::ChangeKindCurrentLanguage("Menu"_qs, qSLanguage::DE);   // no German file: the base one
        EXPECT_EQ(pFont->GetLineHeight(), 10u);
        EXPECT_FALSE(pFont->m_bDefaultLoaded);
        qLocal::ChangeKindCurrentLanguage("Menu"_qs, qSLanguage::FR);
        EXPECT_EQ(pFont->GetLineHeight(), 20u);
    }
    g_oLibraryManager.ShutDown();   // the font leaves the kind's notifiers with the library
    // The managers are shut down by the test itself, so the fixture's scanned flag is taken back
    // as well.
    m_bScanned = false;
    g_oArchiveManager.ShutDown();
    EXPECT_EQ(g_vLocalKinds[0].m_voNotifiers.GetLength(), 0u);
    g_vLocalKinds.Clear();
}

// The language goes before the extension and an 'l' after it. The dot in the folder "a.b" must not
// be taken for the extension's, and the second call has to replace what the first left in s.
TEST(qCFont, LanguageFileNames)
{
    qCTString<char> s;
    qCFont::BuildLangFileName("ui/SystemFont.fnt"_qs, qSLanguage::FR, false, s);
    EXPECT_EQ(FontTestStr(s), "ui/SystemFont.FR.fntl");
    qCFont::BuildLangFileName("a.b/Title~Menu.fnb"_qs, qSLanguage::JP, true, s);
    EXPECT_EQ(FontTestStr(s), "a.b/Title~Menu.JP.fnbl");
}

// Runs on the real resource tree, not on a temporary one: the line height of 19, the page width of
// 256 and the glyph 0x20AC belong to the system font stored there and change with it.
TEST(qCFont, TheRenderModuleLoadsTheCookedSystemFont)
{
    qCTString<char> const sRoot(Q_RESOURCE_ROOT);
    g_oArchiveManager.Init(sRoot);
    ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
    g_oLibraryManager.Init(&g_oArchiveManager);
    {
        // The inner block ends the module, and the font it holds, before the library and archive
        // managers shut down below.
        qSRenderCallLog oLog;
        qCRecordingRenderModule oModule(oLog);
        oModule.LoadModuleResources();
        qCFont const* const pFont = oModule.m_pDefaultFont.Get();
        ASSERT_NE(pFont, nullptr);
        EXPECT_FALSE(pFont->m_bDefaultLoaded);
        EXPECT_EQ(FontTestStr(pFont->GetArchiveId()), "ui");
        EXPECT_EQ(pFont->GetLineHeight(), 19u);
        EXPECT_TRUE(pFont->m_oBmFont.HasChar(0x20AC));
        ASSERT_NE(pFont->m_rPageTexture.Get(), nullptr);
        EXPECT_FALSE(pFont->m_rPageTexture->m_bDefaultLoaded);
        EXPECT_EQ(pFont->m_rPageTexture->GetWidth(), 256u);
        EXPECT_GT(pFont->_GetBmFontChar('W').uRight, pFont->_GetBmFontChar('W').uLeft);
        oModule.FreeModuleResources();
        EXPECT_EQ(oModule.m_pDefaultFont.Get(), nullptr);
    }
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

namespace
{
// Advances a 5, b 7, c 3, d 4, e 6, everything else 8; line height 16, base 12.
struct qSFontMetricsFont : qCTestFont
{
    // The base class gives every code from 1 to 255 the advance 8 first; the loop then replaces
    // 'a' to 'e', so that the sums in the tables tell which characters were measured.
    qSFontMetricsFont() : qCTestFont(8.0f, 16)
    {
        float const afAdvance[] = {5.0f, 7.0f, 3.0f, 4.0f, 6.0f};
        for (unsigned int u = 0; u < 5; ++u)
            SetGlyph('a' + u, afAdvance[u], 0.0f, 0.0f, afAdvance[u], 16.0f);
    }
};
} // namespace

TEST(qCFont, TextMetrics)
{
    qSFontMetricsFont const oFont;
    // In the first row "abb" is 5 + 7 + 7 = 19 and "cd" 3 + 4 = 7. At scale 2 the width is 38, the
    // height two lines of 32, and the caret stands at 14 on the last line. In the fourth row the
    // limit of 4 ends just behind the line feed: a second line is open, but empty.
    struct
    {
        char const* m_szText;
        float m_fScale;
        unsigned int m_uMax;
        float m_fWidth, m_fHeight, m_fCaretX;
    } const aCases[] = {
        {"abb\ncd", 2.0f, 0xFFFFFFFFu, 38.0f, 64.0f, 14.0f},   // the wider line, the second line's caret
        {"ab\ncde", 2.0f, 0xFFFFFFFFu, 26.0f, 64.0f, 26.0f},
        {"abb\ncd", 1.0f, 0, 0.0f, 16.0f, 0.0f},
        {"ab\r\ncd", 1.0f, 4, 12.0f, 32.0f, 0.0f},             // the carriage return counts, measures nothing
        {"", 1.0f, 0xFFFFFFFFu, 0.0f, 16.0f, 0.0f},
        {"\xC5\x9D" "a", 1.0f, 0xFFFFFFFFu, 13.0f, 16.0f, 13.0f},   // U+015D measures as 's'
        {"a\xE4\xB8\xAD" "b", 1.0f, 0xFFFFFFFFu, 12.0f, 16.0f, 12.0f},   // U+4E2D has no glyph
    };
    for (auto const& c : aCases)
    {
        qCTStr<char> const sText(c.m_szText);
        qCVec2 const vSize = oFont.GetTextDimensionsF(sText, c.m_fScale, c.m_uMax);
        EXPECT_EQ(vSize.m_fX, c.m_fWidth) << c.m_szText;
        EXPECT_EQ(vSize.m_fY, c.m_fHeight) << c.m_szText;
        EXPECT_EQ(oFont.GetTextCaretPositionF(sText, c.m_fScale, c.m_uMax).m_fX, c.m_fCaretX) << c.m_szText;
    }
    // Whole units are cut, not rounded: 19 * 1.5 = 28.5 gives 28.
    EXPECT_EQ(oFont.GetTextDimensions("abb\ncd"_qs, 1.5f, 0xFFFFFFFFu), qCUInt2(28, 48));
    EXPECT_EQ(oFont.GetTextHeightF(""_qs), 16.0f);
    // A line feed at the end opens one more line: three lines of 16.
    EXPECT_EQ(oFont.GetTextHeightF(qCTStr<wchar_t>(L"a\nb\n")), 48.0f);
    EXPECT_EQ(oFont.GetTextDimensionsF(qCTStr<wchar_t>(L"ab\ncde"), 1.0f, 0xFFFFFFFFu), qCVec2(13.0f, 32.0f));
    // 5 + 7 + 8 + 3: code 10 has a glyph in the test font with the common advance 8.
    EXPECT_EQ(oFont.GetStringWidth("ab\nc"_qs, 1.0f), 23);   // the line feed measures as any character
    EXPECT_EQ(oFont.GetCharWidth('b'), 7);
    EXPECT_EQ(oFont.GetBaseLine(1.5f), 18);
}

TEST(qCFont, ShorteningKeepsTheEnd)
{
    qCTestFont const oFont(8.0f, 16);   // "..." is 24 wide
    // The whole text is 64 wide and fits at exactly 64, but a shortened one has to stay below the
    // limit: at 57 four characters give 32 + 24 = 56. At 20 not even the dots fit, and the result
    // is empty rather than dots alone.
    struct
    {
        unsigned int m_uMaxWidth;
        char const* m_szResult;
    } const aCases[] = {
        {100, "abcdefgh"},   // fits
        {64, "abcdefgh"},    // exactly
        {40, "...h"},        // 8 + 24 < 40, 16 + 24 is not
        {57, "...efgh"},
        {20, "",},           // no tail fits beside the shortening
    };
    for (auto const& c : aCases)
        EXPECT_EQ(FontTestStr(oFont.Shorten("abcdefgh"_qs, c.m_uMaxWidth, qSFontShorteningPlace::End,
                                            qCFont::mc_sDefaultShortening)),
                  c.m_szResult)
            << c.m_uMaxWidth;
    EXPECT_EQ(FontTestStr(oFont.Shorten(""_qs, 0, qSFontShorteningPlace::Begin, qCFont::mc_sDefaultShortening)), "");
    // Four characters in six bytes, 32 wide, so one unit too many. The dot and two characters take
    // 24, a third would make 32; the cut falls between characters, never inside a two-byte one.
    EXPECT_EQ(FontTestStr(oFont.Shorten("\xC3\xA9t\xC3\xA9s"_qs, 31, qSFontShorteningPlace::Middle, "."_qs)),
              ".\xC3\xA9s");
}

TEST(qCFont, HitTestsWalkBytes)
{
    qCTestFont const oFont(8.0f, 16);
    // Results are byte positions, with 0xFFFFFFFF for a miss. Past the end of a line the
    // single-line test answers with the line feed, terminator or limit that ended it; the
    // multiline one misses at x 100 on the last line. Each cell is 8 by 16, so (9, 20) is row 1,
    // column 1: byte 3 + 1 = 4.
    struct
    {
        bool m_bMultiline;
        int m_iX, m_iY;
        char const* m_szText;
        unsigned int m_uMax;
        unsigned int m_uResult;
    } const aCases[] = {
        {false, 0, 0, "abc", 99, 0},
        {false, 9, 0, "abc", 99, 1},
        {false, 100, 0, "ab\ncd", 99, 2},     // the line feed
        {false, 100, 0, "abc", 99, 3},        // the terminator
        {false, 100, 0, "abc", 2, 2},         // the limit
        {false, 9, 0, "abc", 0, 0},
        {true, 0, 16, "ab\ncd", 99, 3},       // second line, first byte
        {true, 9, 20, "ab\ncd", 99, 4},
        {true, 100, 0, "ab\ncd", 99, 2},
        {true, 100, 16, "ab\ncd", 99, 0xFFFFFFFFu},
        {true, 9, 40, "ab\ncd", 99, 0xFFFFFFFFu},   // no third line
        {true, 0, 40, "ab\ncd", 4, 4},
        {true, 9, 16, "ab\ncd", 4, 0xFFFFFFFFu},    // the limit ends the line
    };
    for (auto const& c : aCases)
    {
        qCInt2 const i2(c.m_iX, c.m_iY);
        qCTStr<char> const sText(c.m_szText);
        unsigned int const u = c.m_bMultiline ? oFont.FindCharAtMultilinePosition(i2, sText, c.m_uMax, 1.0f)
                                              : oFont.FindCharAtLinePosition(i2, sText, c.m_uMax, 1.0f);
        EXPECT_EQ(u, c.m_uResult) << c.m_szText << " at " << c.m_iX << "," << c.m_iY;
    }
    // At scale 2 a cell is 16 by 32, so (17, 33) lies just inside row 1, column 1, again byte 4.
    EXPECT_EQ(oFont.FindCharAtMultilinePosition(qCInt2(17, 33), "ab\ncd"_qs, 99, 2.0f), 4u);
}

// The page name comes from the font file: it may name a picture beside the
// font or below its folder, never one outside it.
TEST_F(qCFontResourceTest, APageNameThatClimbsOutOfTheFontsFolderLoadsNoPicture)
{
    // One climb in five spellings: plain, after first going down a folder, with backslashes, from
    // the root, and behind a leading "./".
    char const* const aszPages[] = {"../Textures/Secret_0.png", "Sub/../../Textures/Secret_0.png",
                                    "..\\Textures\\Secret_0.png", "/Textures/Secret_0.png", "./../Textures/Secret_0.png"};
    for (unsigned int u = 0; u < sizeof(aszPages) / sizeof(aszPages[0]); ++u)
        AddSource("Fonts/Climb" + std::to_string(u) + ".fnt", FontTestText(10, aszPages[u]));
    // The picture must exist, or the fonts would fail to load it for the wrong reason and the test
    // would prove nothing.
    AddSource("Textures/Secret_0.png");
    AddSource("Fonts/Below.fnt", FontTestText(10, "Sub/Below_0.png"));
    AddSource("Fonts/Sub/Below_0.png");
    Scan();
    // 16 by 8 differs from the 64 by 32 the fonts declare; the check below knows the picture by
    // this size.
    ASSERT_TRUE(WriteRgba(TextureRef("Textures", "Secret_0.png"), 16, 8));
    ASSERT_TRUE(WriteRgba(TextureRef("Fonts", "Sub/Below_0.png"), 16, 8));
    // The counterpart: a page in a subfolder has to load, so that refusing every name with a slash
    // does not pass.
    qCTResourcePtr<qCFont> const pBelow = qCFont::Request(FontTestRef("Fonts", "Below.fnt"), c_oFontTestFromSource);
    ASSERT_NE(pBelow.Get(), nullptr);
    ASSERT_NE(pBelow->m_rPageTexture.Get(), nullptr);
    EXPECT_FALSE(pBelow->m_rPageTexture->m_bDefaultLoaded);
    EXPECT_EQ(pBelow->m_rPageTexture->GetWidth(), 16u) << "a page below the font's folder loads";
    for (unsigned int u = 0; u < sizeof(aszPages) / sizeof(aszPages[0]); ++u)
    {
        SCOPED_TRACE(aszPages[u]);
        std::string const sFont = "Climb" + std::to_string(u) + ".fnt";
        qCTResourcePtr<qCFont> const pFont =
            qCFont::Request(FontTestRef("Fonts", sFont.c_str()), c_oFontTestFromSource);
        ASSERT_NE(pFont.Get(), nullptr);
        qCTexture const* const pPage = pFont->m_rPageTexture.Get();
        // No page at all and a default texture are both accepted; only the real picture, known by
        // its size, fails.
        bool const bSecret = pPage && !pPage->m_bDefaultLoaded && pPage->GetWidth() == 16 && pPage->GetHeight() == 8;
        EXPECT_FALSE(bSecret) << (pPage ? FontTestStr(pPage->GetArchiveId()) + "/" + FontTestStr(pPage->GetStreamId())
                                        : std::string("no page"));
    }
}
