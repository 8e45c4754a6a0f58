// Text layout: lines, wrapping and justification, the modifier's veto and
// resize, the fallback and skipped characters, wrapping a text into lines,
// placement in a rectangle and the 3D text mesh. The font is monospace: every
// glyph 8 wide (its advance) and 16 high, line height 16, base 12.
#include "Common/Render/qFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qUnicode.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_testutil.h"

namespace
{
struct qSFontLayoutQuad
{
    float m_fLeft, m_fTop, m_fRight;
};

struct qSFontLayoutRun
{
    std::vector<qSFontLayoutQuad> m_vQuads;
    std::vector<qC2dUvRect> m_vRects;
};

qSFontLayoutRun FontLayout(qCFont const& a_roFont, qCTStr<char> const& a_rsText, float a_fWrap,
                           qITextDrawRectModifier* a_pModifier = nullptr, float a_fX = 0.0f, float a_fY = 0.0f)
{
    qSFontLayoutRun o;
    o.m_vRects.resize(a_rsText.GetLength() + 1);
    unsigned int uCount = 0;
    qCFontDrawSettings const oSettings(qCColor(1.0f, 0.5f, 0.25f, 1.0f), 1.0f, a_fWrap,
                                       qSFontCharacterFallback::Degrade, a_pModifier);
    a_roFont.BuildRects(qCTBuffer<qC2dUvRect>(o.m_vRects.data(), static_cast<unsigned int>(o.m_vRects.size())), uCount,
                        a_rsText, a_fX, a_fY, oSettings);
    o.m_vRects.resize(uCount);
    for (qC2dUvRect const& r : o.m_vRects)
        o.m_vQuads.push_back({r.m_fLeft, r.m_fTop, r.m_fRight});
    return o;
}

// Records what the layout told it; rejects one code, widens another by 10.
class qCFontLayoutModifier : public qITextDrawRectModifier
{
public:
    bool AcceptRect(qS2dUvRectModifierInfo& a_ro) override { return a_ro.m_uCodePoint != m_uReject; }
    void ModifyRect(qS2dUvRectModifierInfo& a_ro, qC2dUvRect& a_roRect) override
    {
        m_vLines.push_back(a_ro.m_uLine);
        m_vCodes.push_back(a_ro.m_uCodePoint);
        if (a_ro.m_uCodePoint == m_uWiden)
            a_roRect.m_fRight += 10.0f;
    }
    void TextStart(qS2dUvRectModifierInfo&) override { m_s += "<"; }
    void TextEnd(qS2dUvRectModifierInfo& a_ro) override
    {
        m_s += ">";
        m_uEndCount = a_ro.m_uRectCount;
    }
    unsigned int m_uReject = 0;
    unsigned int m_uWiden = 0;
    std::vector<unsigned int> m_vLines;
    std::vector<unsigned int> m_vCodes;
    std::string m_s;
    unsigned int m_uEndCount = 0;
};

void ExpectFontLayoutQuads(qSFontLayoutRun const& a_ro, std::vector<qSFontLayoutQuad> const& a_v, char const* a_szCase)
{
    ASSERT_EQ(a_ro.m_vQuads.size(), a_v.size()) << a_szCase;
    for (size_t u = 0; u < a_v.size(); ++u)
    {
        EXPECT_FLOAT_EQ(a_ro.m_vQuads[u].m_fLeft, a_v[u].m_fLeft) << a_szCase << " quad " << u;
        EXPECT_FLOAT_EQ(a_ro.m_vQuads[u].m_fTop, a_v[u].m_fTop) << a_szCase << " quad " << u;
        EXPECT_FLOAT_EQ(a_ro.m_vQuads[u].m_fRight, a_v[u].m_fRight) << a_szCase << " quad " << u;
    }
}
} // namespace

TEST(qCFontLayout, LinesWrappingAndJustification)
{
    qCTestFont const oFont(8.0f, 16);
    struct
    {
        char const* m_szName;
        char const* m_szText;
        float m_fWrap;
        std::vector<qSFontLayoutQuad> m_vQuads;
    } const aCases[] = {
        {"two lines", "ab\ncd", -1.0f, {{10, 20, 18}, {18, 20, 26}, {10, 36, 18}, {18, 36, 26}}},
        {"carriage return", "a\r\nb", -1.0f, {{10, 20, 18}, {10, 36, 18}}},
        // "abc " fits 35, "abc d" does not: the space stays, nothing is left to justify.
        {"two words", "abc def", 35.0f,
         {{10, 20, 18}, {18, 20, 26}, {26, 20, 34}, {34, 20, 42}, {10, 36, 18}, {18, 36, 26}, {26, 36, 34}}},
        // No place to break: the overflowing character stays, the next starts a line.
        {"long word", "abcdefg", 30.0f,
         {{10, 20, 18}, {18, 20, 26}, {26, 20, 34}, {34, 20, 42}, {10, 36, 18}, {18, 36, 26}, {26, 36, 34}}},
        // Three runs before "gh": two to justify, extra = (83 - 80) / 2, added at
        // each run's first character; the run's second space stays.
        {"justified", "ab cd  ef gh", 83.0f,
         {{10, 20, 18}, {18, 20, 26}, {27.5f, 20, 35.5f}, {35.5f, 20, 43.5f}, {43.5f, 20, 51.5f},
          {53, 20, 61}, {58, 20, 66}, {69, 20, 77}, {77, 20, 85}, {82, 20, 90},
          {10, 36, 18}, {18, 36, 26}}},
    };
    for (auto const& c : aCases)
        ExpectFontLayoutQuads(FontLayout(oFont, qCTStr<char>(c.m_szText), c.m_fWrap, nullptr, 10.0f, 20.0f), c.m_vQuads,
                              c.m_szName);
}

TEST(qCFontLayout, TheModifierVetoesWidensAndSeesTheLines)
{
    qCTestFont const oFont(8.0f, 16);
    qCFontLayoutModifier oModifier;
    oModifier.m_uReject = 'b';
    oModifier.m_uWiden = 'c';
    qSFontLayoutRun const o = FontLayout(oFont, "abcd\nef"_qs, -1.0f, &oModifier);
    // 'b' leaves no quad and no advance; 'c' is 18 wide, so 'd' moves 10 right.
    ExpectFontLayoutQuads(o, {{0, 0, 8}, {8, 0, 26}, {26, 0, 34}, {0, 16, 8}, {8, 16, 16}}, "modifier");
    EXPECT_EQ(oModifier.m_vLines, (std::vector<unsigned int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(oModifier.m_s, "<>");
    EXPECT_EQ(oModifier.m_uEndCount, 5u);
    EXPECT_EQ(o.m_vRects[0].m_cColor.m_fG, 0.5f);
}

TEST(qCFontLayout, FallbacksAndSkippedCharacters)
{
    qCTestFont oFont(8.0f, 16);
    oFont.SetGlyph('s', 6.0f, 1.0f, 2.0f, 5.0f, 9.0f).uLeft = 0.5f;
    qCFontLayoutModifier oModifier;
    // U+015D draws as 's' (offsets applied); U+4E2D has no glyph and no advance.
    qSFontLayoutRun const o = FontLayout(oFont, "\xC5\x9D\xE4\xB8\xAD" "a"_qs, -1.0f, &oModifier);
    ExpectFontLayoutQuads(o, {{1, 2, 6}, {6, 0, 14}}, "fallback");
    EXPECT_EQ(oModifier.m_vCodes, (std::vector<unsigned int>{'s', 'a'}));
    EXPECT_EQ(o.m_vRects[0].m_av2Uvs[0].m_fX, 0.5f);
    EXPECT_EQ(o.m_vRects[0].m_fBottom, 11.0f);
    ExpectFontLayoutQuads(FontLayout(oFont, qCTStr<char>(""), -1.0f), {}, "empty");
    // Wide text: a unit whose low 16 bits are 0 is skipped.
    std::vector<qC2dUvRect> v(3);
    unsigned int uCount = 9;
    oFont.BuildRects(qCTBuffer<qC2dUvRect>(v.data(), 3), uCount, qCTStr<wchar_t>(L"a\U00010000b"), 0.0f, 0.0f,
                     qCFontDrawSettings(qCColor(), 2.0f, -1.0f, qSFontCharacterFallback::Omit, nullptr));
    ASSERT_EQ(uCount, 2u);
    EXPECT_EQ(v[1].m_fLeft, 16.0f);
    EXPECT_EQ(v[1].m_fBottom, 32.0f);
}

TEST(qCFontLayout, WrappingATextIntoLines)
{
    qCTestFont const oFont(8.0f, 16);
    struct
    {
        char const* m_szText;
        float m_fWidth;
        char const* m_szWrapped;
    } const aCases[] = {
        {"ab cd ef", 40.0f, "ab cd\nef"},
        {"ab\ncd ef gh", 40.0f, "ab\ncd ef\ngh"},
        {"abcdefgh ij", 40.0f, "abcde\nfgh\nij"},   // a word wider than the line is cut
        {"\xC3\xA9t\xC3\xA9 ab", 24.0f, "\xC3\xA9t\xC3\xA9\nab"},
    };
    for (auto const& c : aCases)
    {
        qCTString<char> sOut;
        qCTStr<char> const s = oFont.ComputeWrappedText(qCTStr<char>(c.m_szText), sOut, c.m_fWidth, 1.0f);
        EXPECT_EQ(std::string(s.m_sz, s.GetLength()), c.m_szWrapped) << c.m_szText;
    }
    // A narrow text is returned itself; the output is left alone.
    qCTString<char> sOut("untouched");
    qCTStr<char> const sText("ab cd");
    EXPECT_EQ(oFont.ComputeWrappedText(sText, sOut, 40, 1.0f).m_sz, sText.m_sz);
    EXPECT_STREQ(sOut.m_sz, "untouched");
    // The widest line is cut to whole units before it is compared: 40.4 fits 40.
    EXPECT_EQ(oFont.ComputeWrappedText(sText, sOut, 40.0f, 1.01f).m_sz, sText.m_sz);
    // A narrow first line does not make a wider later line fit.
    qCTStr<char> const sLater("ab\nabcdef");
    EXPECT_STREQ(oFont.ComputeWrappedText(sLater, sOut, 40.0f, 1.0f).m_sz, "ab\nabcde\nf");
    qCTString<wchar_t> sWide;
    qCTStr<wchar_t> const sWrapped = oFont.ComputeWrappedText(qCTStr<wchar_t>(L"ab cd"), sWide, 20.0f, 1.0f);
    EXPECT_EQ(std::wstring(sWrapped.m_sz, sWrapped.GetLength()), L"ab\ncd");
}

TEST(qCFontLayout, PlacementInARectangle)
{
    qCTestFont const oFont(8.0f, 16);   // base 12
    struct
    {
        char const* m_szName;
        char const* m_szText;
        float m_fY0, m_fY1, m_fScale, m_fWrap;
        qEGfxAlign::Type m_eH, m_eV;
        float m_fX, m_fY;
    } const aCases[] = {
        {"right bottom", "abcde", 0, 50, 1, -1, qEGfxAlign::Right, qEGfxAlign::Right, 60, 38},     // 50 - base
        {"scale 2", "ab", 0, 50, 2, -1, qEGfxAlign::Right, qEGfxAlign::Right, 68, 26},            // 50 - 2 base
        {"centre", "ab\ncd", 0, 50, 1, -1, qEGfxAlign::Center, qEGfxAlign::Center, 42, 9},
        {"left top", "ab", 0, 50, 1, -1, qEGfxAlign::Left, qEGfxAlign::Left, 0, 0},
        {"y pointing up", "abcde", 50, 0, 1, -1, qEGfxAlign::Right, qEGfxAlign::Right, 60, 12},   // 0 + 16 - 4
        // With a wrap width the text starts at the left; it is measured wrapped to the
        // rectangle's width (two lines) for the vertical alignment.
        {"wrapped", "abcdefgh ijklmnop", 0, 50, 1, 40, qEGfxAlign::Right, qEGfxAlign::Center, 0, 9},
    };
    for (auto const& c : aCases)
    {
        qCFont::qSTextDisplay oDisplay;
        qCFontDrawSettings const oSettings(qCColor(), c.m_fScale, c.m_fWrap, qSFontCharacterFallback::Degrade, nullptr);
        oFont.ComputeTextDisplaySettings(qCTStr<char>(c.m_szText), 0.0f, c.m_fY0, 100.0f, c.m_fY1, c.m_eH, c.m_eV,
                                         oSettings, oDisplay);
        EXPECT_FLOAT_EQ(oDisplay.x, c.m_fX) << c.m_szName;
        EXPECT_FLOAT_EQ(oDisplay.y, c.m_fY) << c.m_szName;
    }
    qCFont::qSTextDisplay oDisplay;
    qCFontDrawSettings const oSettings(qCColor(), 1.0f, -1.0f, qSFontCharacterFallback::Degrade, nullptr);
    oFont.ComputeTextDisplaySettingsNoHack("abcde"_qs, 0.0f, 50.0f, 100.0f, 0.0f, qEGfxAlign::Right, qEGfxAlign::Right,
                                           oSettings, oDisplay);
    EXPECT_FLOAT_EQ(oDisplay.y, -12.0f);   // 0 - 16 + 4: no flip
}

TEST(qCFontLayout, AMeshHasOneQuadPerGlyphInCornerOrder)
{
    qCTestFont oFont(8.0f, 16);
    oFont.SetGlyph('b', 8.0f, 0.0f, 2.0f, 8.0f, 10.0f) = [] {
        qCBmFontChar o;
        o.xadvance = 8.0f, o.yoffset = 2.0f, o.width = 8.0f, o.height = 10.0f;
        o.uLeft = 0.1f, o.vTop = 0.2f, o.uRight = 0.3f, o.vBottom = 0.4f;
        return o;
    }();
    qSTriangleMesh oMesh;
    oMesh.AddBackfaceQuads(3);   // emptied first
    qCColor const cColor(0.0f, 1.0f, 0.0f, 0.5f);
    oFont.BuildMesh(oMesh, "a b"_qs, qCFontDrawSettings(cColor, 1.0f, -1.0f, qSFontCharacterFallback::Degrade, nullptr));
    ASSERT_EQ(oMesh.GetNbVertices(), 12u);
    ASSERT_EQ(oMesh.m_vTriangles.GetLength(), 6u);
    qSVertex const* const p = &oMesh.m_vVertices[8];   // 'b' from x 16
    qCVec3 const av3Expected[4] = {qCVec3(16, -2, 0), qCVec3(24, -2, 0), qCVec3(24, -12, 0), qCVec3(16, -12, 0)};
    qCVec2 const av2Uv[4] = {qCVec2(0.1f, 0.2f), qCVec2(0.3f, 0.2f), qCVec2(0.3f, 0.4f), qCVec2(0.1f, 0.4f)};
    for (unsigned int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(p[k].m_v3Position, av3Expected[k]) << k;
        EXPECT_EQ(p[k].m_v2TexCoord, av2Uv[k]) << k;
        EXPECT_EQ(p[k].m_v3Normal, qCVec3(0, 0, 0)) << k;
        EXPECT_TRUE(p[k].m_cColor == cColor) << k;
    }
}

// UTF-8 is decoded as the layout and the wrap walk it: the quads and the
// wrapped text must equal those of the same text converted to wide first,
// through wrapping, justification by U+2003, a skipped code point and a
// malformed tail (where both stop).
TEST(qCFontLayout, Utf8TextLaysOutAsItsWideForm)
{
    qCTestFont const oFont(8.0f, 16);
    char const* const aszTexts[] = {
        "\xC3\xA9t\xC3\xA9 ab\xE2\x80\x83\xE2\x80\x83 cd ef gh\nij \xE4\xB8\xADkl mnopqrstuvwxyz ab cd",
        "ab \xC3\xA9\xC3\xA9\xC3\xA9 cd ef \xF0\x9F\x98\x80 gh ij\xE2\x80\x83kl mn",
        "ab cd \xC3\xA9 ef gh \xC3 ij kl",   // cut sequence: both stop before it
        "ab cd ef \xE2\x80",                 // cut at the end
    };
    for (char const* sz : aszTexts)
    {
        qCTStr<char> const sText(sz);
        qCTString<wchar_t> sWide;
        qSUnicode::ConvertFromUtf8(sz, sWide);
        qCFontDrawSettings const oSettings(qCColor(), 1.0f, 40.0f, qSFontCharacterFallback::Degrade, nullptr);
        std::vector<qC2dUvRect> vUtf8(sText.GetLength()), vWide(sText.GetLength());
        unsigned int uUtf8 = 0, uWide = 0;
        oFont.BuildRects(qCTBuffer<qC2dUvRect>(vUtf8.data(), sText.GetLength()), uUtf8, sText, 3.0f, 5.0f, oSettings);
        oFont.BuildRects(qCTBuffer<qC2dUvRect>(vWide.data(), sText.GetLength()), uWide, sWide, 3.0f, 5.0f, oSettings);
        ASSERT_EQ(uUtf8, uWide) << sz;
        EXPECT_GT(uUtf8, 5u) << sz;
        for (unsigned int u = 0; u < uUtf8; ++u)
            EXPECT_EQ(std::memcmp(&vUtf8[u], &vWide[u], sizeof(qC2dUvRect)), 0) << sz << " quad " << u;

        qCTString<char> sOut;
        qCTStr<char> const sWrapped = oFont.ComputeWrappedText(sText, sOut, 40.0f, 1.0f);
        qCTString<wchar_t> sWideOut;
        qCTStr<wchar_t> const sWideWrapped = oFont.ComputeWrappedText(sWide, sWideOut, 40.0f, 1.0f);
        qCTString<char> sExpected;
        qSUnicode::EncodeToUtf8(sExpected, sWideWrapped);
        EXPECT_EQ(std::string(sWrapped.m_sz, sWrapped.GetLength()),
                  std::string(sExpected.m_sz, sExpected.GetLength()))
            << sz;
    }
}
