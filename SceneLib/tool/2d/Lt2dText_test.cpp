#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

struct Lt2dTextTest : ::testing::Test {
    LwTestEngine m_engine;
    Lt2dTestDevice m_device;
    Lt2dBrush *m_pBrush = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_device.m_bOpen);
        m_pBrush = Lt2dBrushCreate();
    }
    void TearDown() override { Lt2dBrushDestroy(m_pBrush); }
};

// What the flow asked a font to show: the text and the pen.
struct ShownLine {
    std::string m_text;
    LwV2d m_pen;
};
std::vector<ShownLine> g_shown;
Lt2dFont *RecordShow(Lt2dFont *pFont, const LwChar *pText, LwReal, LwV2d *pPen, Lt2dBrush *) {
    g_shown.push_back({pText, *pPen});
    pPen->x += 1000;   // discarded by the flow
    return pFont;
}

TEST_F(Lt2dTextTest, WidthsSumGlyphsAndSpacing) {
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}, {'b', 0.25f}}, false);
    Lt2dFontSetIntergapSpacing(pFont, 0.1f);
    EXPECT_FLOAT_EQ(Lt2dFontGetStringWidth(pFont, "ab", 20), 19);
    EXPECT_FLOAT_EQ(Lt2dFontGetStringWidth(pFont, "azb?", 20), 19);   // no glyph: nothing, not even spacing
    LwReal fWidth;
    LwInt32 iCount;
    _lt2dFontGetStringInfo(pFont, "azb", &fWidth, &iCount);
    EXPECT_FLOAT_EQ(fWidth, 0.95f);
    EXPECT_EQ(iCount, 2);
    EXPECT_EQ(Lt2dFontHasCharacter(pFont, "ab"), 1);
    EXPECT_EQ(Lt2dFontHasCharacter(pFont, "abz"), 0);
    EXPECT_EQ(Lt2dFontHasCharacter(pFont, ""), 1);
    Lt2dDeviceSetMetric(0, 0, 640, 480);
    EXPECT_NEAR(Lt2dFontGetHeight(pFont), 16, 1e-2f);   // its pixel height in pixel units
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dTextTest, ShowingMovesThePenForBitmapsOnly) {
    Lt2dBatchRecorder recorder;
    Lt2dFont *pBitmap = Lt2dTestFont({{'a', 0.5f}, {'b', 0.25f}}, false);
    Lt2dFontSetIntergapSpacing(pBitmap, 0.1f);
    LwV2d pen = {10, 0};
    EXPECT_EQ(Lt2dFontShow(pBitmap, "ab", 2, &pen, m_pBrush), pBitmap);
    EXPECT_FLOAT_EQ(pen.x, 10 + 2 * 0.95f);
    EXPECT_EQ(lt2dGlobals.ctmTop, 0);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 2u);   // two textures
    EXPECT_EQ(Lt2dBatchRecorder::s_batches[0].m_uFlags, 5u);
    const std::vector<LwIm3DVertex> &quad = Lt2dBatchRecorder::s_batches[0].m_vertices;
    ASSERT_EQ(quad.size(), 4u);
    // Bottom-left, top-left, bottom-right, top-right in glyph space, through the pushed CTM.
    const LwReal xs[4] = {0, 0, 0.5f, 0.5f}, ys[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[size_t(i)].x, xs[i]);
        EXPECT_EQ(quad[size_t(i)].y, ys[i]);
    }
    EXPECT_EQ(quad[0].v, quad[2].v);
    EXPECT_LT(quad[1].v, quad[0].v);   // the top row takes the top v

    Lt2dBatchRecorder::s_batches.clear();
    Lt2dFont *pOutline = Lt2dTestFont({{'a', 0.5f}, {'b', 0.25f}, {'c', 0.5f}}, true);
    pen = {10, 0};
    EXPECT_EQ(Lt2dFontShow(pOutline, "abc", 2, &pen, m_pBrush), pOutline);
    EXPECT_EQ(pen.x, 10);
    EXPECT_EQ(Lt2dBatchRecorder::s_batches.size(), 2u);   // 'b' has no path
    EXPECT_EQ(lt2dGlobals.ctmTop, 0);
    Lt2dFontDestroy(pBitmap);
    Lt2dFontDestroy(pOutline);
}

TEST_F(Lt2dTextTest, BitmapBatchesHoldSixtyFourGlyphsOfOneTexture) {
    Lt2dBatchRecorder recorder;
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}, {'b', 0.5f}}, false);   // 'b' on the second texture
    LwV2d pen = {0, 0};
    Lt2dFontShow(pFont, std::string(65, 'a').c_str(), 1, &pen, m_pBrush);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 2u);
    EXPECT_EQ(Lt2dBatchRecorder::s_batches[0].m_vertices.size(), 256u);
    EXPECT_EQ(Lt2dBatchRecorder::s_batches[1].m_vertices.size(), 4u);
    Lt2dBatchRecorder::s_batches.clear();
    Lt2dFontShow(pFont, "ababa", 1, &pen, m_pBrush);
    EXPECT_EQ(Lt2dBatchRecorder::s_batches.size(), 5u);
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dTextTest, GradientSpansTheWholeLine) {
    Lt2dBatchRecorder recorder;
    const LwRGBA red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    Lt2dBrushSetRGBA(m_pBrush, &red, &green, &green, &red);
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}}, false);
    LwV2d pen = {0, 0};
    Lt2dFontShow(pFont, "aaaa", 1, &pen, m_pBrush);
    const std::vector<LwIm3DVertex> &v = Lt2dBatchRecorder::s_batches.at(0).m_vertices;
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].red, 255);      // the line's left end
    EXPECT_EQ(v[2].red, 191);      // a quarter along, not the glyph's own right end
    EXPECT_EQ(v[2].green, 63);
    EXPECT_EQ(v[15].green, 255);   // the line's right end
    EXPECT_EQ(v[15].red, 0);
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dTextTest, FlowBreaksAtSpacesAndLineFeeds) {
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}, {'b', 0.5f}}, false);
    pFont->show = RecordShow;
    const Lt2dBBox box = {10, 20, 1.05f, 10};
    LwChar words[] = "aa bb";
    g_shown.clear();
    EXPECT_EQ(Lt2dFontFlow(pFont, words, 1, &box, 0, m_pBrush), pFont);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].m_text, "aa");
    EXPECT_EQ(g_shown[1].m_text, "bb");
    EXPECT_FLOAT_EQ(g_shown[0].m_pen.y, 29);
    EXPECT_FLOAT_EQ(g_shown[1].m_pen.y, 28);   // one height lower
    EXPECT_FLOAT_EQ(g_shown[0].m_pen.x, 10);
    EXPECT_STREQ(words, "aa bb");   // the cut is undone

    // Right-justified: the line ends at the box's right edge.
    g_shown.clear();
    Lt2dFontFlow(pFont, words, 1, &box, 2, m_pBrush);
    EXPECT_FLOAT_EQ(g_shown.at(0).m_pen.x, 10 + 0.05f);

    LwChar feed[] = "aa\nbb";
    const Lt2dBBox wide = {0, 0, 100, 10};
    g_shown.clear();
    Lt2dFontFlow(pFont, feed, 1, &wide, 0, m_pBrush);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].m_text, "aa\n");
    EXPECT_EQ(g_shown[1].m_text, "bb");

    LwChar three[] = "aa bb aa";
    const Lt2dBBox low = {0, 0, 1.05f, 2};
    g_shown.clear();
    EXPECT_EQ(Lt2dFontFlow(pFont, three, 1, &low, 0, m_pBrush), nullptr);
    EXPECT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(Lt2dFontFlow(pFont, three, 0, &low, 0, m_pBrush), nullptr);   // no height: nothing fits
    Lt2dFontDestroy(pFont);
}

// A word wider than the box fits no line, however many lines the box holds
// or however its height compares with the text's: null, at once.
TEST_F(Lt2dTextTest, AWordWiderThanTheBoxFailsTheFlowAtOnce) {
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}, {'b', 0.5f}}, false);
    pFont->show = RecordShow;
    const LwReal inf = std::numeric_limits<LwReal>::infinity();
    struct Case {
        LwReal fHeight;
        Lt2dBBox box;
    } const cases[] = {
        {1e-30f, {0, 0, 1e-30f, 1e30f}},   // 1e60 lines
        {1, {0, 1e30f, 0.6f, 1}},          // the step down is lost in the box's place
        {inf, {0, 0, 200, inf}},
        {1, {0, 0, 0.6f, inf}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fHeight);
        LwChar text[] = "aaa bb";
        g_shown.clear();
        EXPECT_EQ(Lt2dFontFlow(pFont, text, c.fHeight, &c.box, 0, m_pBrush), nullptr);
        EXPECT_TRUE(g_shown.empty());
        EXPECT_STREQ(text, "aaa bb");
    }
    Lt2dFontDestroy(pFont);
}

TEST_F(Lt2dTextTest, UnicodeTextsAreSixteenBitUnits) {
    Lt2dFont *pFont = Lt2dTestFont({{'a', 0.5f}, {0x4E00, 1}}, false);
    ASSERT_EQ(pFont->fontFlags & lt2dFontUnicode, lt2dFontUnicode);
    const LwChar text[] = {'a', 0, 0x00, 0x4E, 0, 0};
    EXPECT_FLOAT_EQ(Lt2dFontGetStringWidth(pFont, text, 1), 1.5f);
    Lt2dFontDestroy(pFont);
}

}  // namespace
