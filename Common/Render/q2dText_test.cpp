// Text through the 2D module and the drawer, counted at the back end: texts of
// one font share a batch, another texture splits it, an empty text draws
// nothing, a null font is the default one, the drawer moves and scales.
#include "Common/Render/q2dDrawer.h"
#include "Common/Render/q2dRenderModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"

namespace
{
// Counts the batches the module hands on and keeps their quads.
class qCCounting2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Counting2dModule"; }
    void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                bool a_bBlend) override
    {
        // The quads are copied into a vector of their own, so a recorded batch stays readable
        // whatever the caller does with its array after the call.
        m_vBatches.push_back({a_pTexture, a_bBlend, std::vector<qC2dUvRect>(a_pRects, a_pRects + a_uCount)});
    }
    struct qSBatch
    {
        // Held for comparison by address; the batch does not own the texture.
        qCTexture const* m_pTexture;
        bool m_bBlend;
        std::vector<qC2dUvRect> m_vRects;
    };
    std::vector<qSBatch> m_vBatches;
};

// A monospace font (8 wide, 16 high) whose page is a texture of the test's own.
struct q2dTextFont : qCTestFont
{
    q2dTextFont() : qCTestFont(8.0f, 16) { m_rPageTexture._Set(&m_oPage); }
    // The base class holds the page reference and is destroyed after m_oPage, so the reference is
    // cleared here, while the texture still exists. Otherwise the base would be left pointing at a
    // destroyed member.
    ~q2dTextFont() override { m_rPageTexture._Set(nullptr); }
    qCTexture m_oPage;
};
} // namespace

TEST(qI2dRenderModuleText, TextsOfOneFontShareABatchAndOtherTexturesSplitIt)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oRender(oLog);
    qCCounting2dModule oModule;
    q2dTextFont oFont;
    qCColor const cColor(1.0f, 0.0f, 0.0f, 0.5f);

    oModule.Draw2DText("abc"_qs, qCVec2(10.0f, 20.0f), cColor, &oFont, 1.0f, nullptr);
    // The same font at another scale: scale alters the quads but not the texture, so both texts
    // can still go out in one batch.
    oModule.Draw2DText("de"_qs, qCVec2(10.0f, 40.0f), cColor, &oFont, 2.0f, nullptr);
    EXPECT_TRUE(oModule.m_vBatches.empty());   // nothing reaches the back end before a flush
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vBatches.size(), 1u);
    EXPECT_EQ(oModule.m_vBatches[0].m_pTexture, &oFont.m_oPage);
    EXPECT_TRUE(oModule.m_vBatches[0].m_bBlend);
    // One quad for each character, in drawing order: "abc" fills 0 to 2 and "de" fills 3 and 4.
    ASSERT_EQ(oModule.m_vBatches[0].m_vRects.size(), 5u);
    // Quad 3 is the "d", first of the second text. At scale 2 the 8 x 16 cell becomes 16 x 32, so
    // from (10, 40) it reaches right to 26 and down to 72.
    qC2dUvRect const& rD = oModule.m_vBatches[0].m_vRects[3];
    EXPECT_EQ(rD.m_fLeft, 10.0f);
    EXPECT_EQ(rD.m_fRight, 26.0f);   // scale 2
    EXPECT_EQ(rD.m_fBottom, 72.0f);
    EXPECT_TRUE(rD.m_cColor == cColor);

    // The white texture of a rectangle between them: three batches.
    oModule.m_vBatches.clear();
    oModule.Draw2DText("abc"_qs, qCVec2(), cColor, &oFont, 1.0f, nullptr);
    oModule.Draw2DRect(qCVec2(1.0f, 2.0f), qCVec2(3.0f, 4.0f), cColor);
    oModule.Draw2DText("de"_qs, qCVec2(), cColor, &oFont, 1.0f, nullptr);
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vBatches.size(), 3u);
    EXPECT_EQ(oModule.m_vBatches[1].m_pTexture, oRender.m_apBuiltInTextures[qIRenderModule::White].Get());
    // The second vector of Draw2DRect is a size and not a corner: top 2 plus height 4 gives 6.
    EXPECT_EQ(oModule.m_vBatches[1].m_vRects[0].m_fBottom, 6.0f);
    EXPECT_EQ(oModule.m_vBatches[2].m_vRects.size(), 2u);

    // An empty text draws nothing and grows no cache.
    oModule.m_vBatches.clear();
    // The texts above may have left capacity in the cache. It is dropped first, so that the
    // capacity of 0 checked below proves the empty texts allocated nothing.
    oModule.ClearCache();
    oModule.Draw2DText(""_qs, qCVec2(), cColor, &oFont, 1.0f, nullptr);
    oModule.Draw2DTextInRect(""_qs, qCVec2(), qCVec2(50.0f, 50.0f), qEGfxAlign::Center, qEGfxAlign::Center, cColor,
                             &oFont, 1.0f, false, nullptr);
    oModule.Flush2DTextureBuffer();
    EXPECT_TRUE(oModule.m_vBatches.empty());
    EXPECT_EQ(oModule.m_vRectCache.GetCapacity(), 0u);
}

TEST(qI2dRenderModuleText, ANullFontIsTheRenderModulesDefaultFont)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oRender(oLog);
    qCCounting2dModule oModule;
    q2dTextFont oFont;
    // The drawer and the module are given no font of their own, so both have to find this one
    // through the render module.
    oRender.m_pDefaultFont._Set(&oFont);
    qC2dDrawer oDrawer;
    EXPECT_EQ(oDrawer.GetFont(), &oFont);
    oModule.Draw2DText("ab"_qs, qCVec2(), qCColor(), nullptr, 1.0f, nullptr);
    // The wide text in a rectangle, centred: 16 x 16 in 100 x 50.
    oModule.Draw2DTextInRect(qCTStr<wchar_t>(L"ab"), qCVec2(0.0f, 0.0f), qCVec2(100.0f, 50.0f), qEGfxAlign::Center,
                             qEGfxAlign::Center, qCColor(), nullptr, 1.0f, false, nullptr);
    oModule.Flush2DTextureBuffer();
    // Narrow and wide text resolve to the same default font and so to the same page, which keeps
    // their four quads in one batch.
    ASSERT_EQ(oModule.m_vBatches.size(), 1u);
    ASSERT_EQ(oModule.m_vBatches[0].m_vRects.size(), 4u);
    EXPECT_EQ(oModule.m_vBatches[0].m_pTexture, &oFont.m_oPage);
    // Quads 0 and 1 belong to the first text, so 2 is the "a" of the centred one: left (100 - 16)
    // / 2 = 42, top (50 - 16) / 2 = 17.
    EXPECT_EQ(oModule.m_vBatches[0].m_vRects[2].m_fLeft, 42.0f);
    EXPECT_EQ(oModule.m_vBatches[0].m_vRects[2].m_fTop, 17.0f);
    EXPECT_GE(oModule.m_vRectCache.GetLength(), 2u);
    oModule.ClearCache();
    EXPECT_EQ(oModule.m_vRectCache.GetCapacity(), 0u);
    // oFont is declared after oRender and so is destroyed before it. The default font is reset
    // here so that the render module does not outlive the font it refers to.
    oRender.m_pDefaultFont._Set(nullptr);
}

TEST(qI2dRenderModuleText, MoreThanABatchGoesToTheBackEndWhole)
{
    qCCounting2dModule oModule;
    q2dTextFont oFont;
    // One quad waits in the queue, so the order of the two batches below can be seen.
    oModule.Draw2DText("x"_qs, qCVec2(), qCColor(), &oFont, 1.0f, nullptr);
    std::string const sLong(1100, 'a');
    // 1100 quads are too many for the queue. They go out at once as a single batch, without a
    // flush from the test, and leave nothing pending.
    oModule.Draw2DText(qCTStr<char>(sLong.c_str()), qCVec2(), qCColor(), &oFont, 1.0f, nullptr);
    // What was queued is drawn first, so the long text is drawn over it.
    ASSERT_EQ(oModule.m_vBatches.size(), 2u);
    EXPECT_EQ(oModule.m_vBatches[0].m_vRects.size(), 1u);
    EXPECT_EQ(oModule.m_vBatches[1].m_vRects.size(), 1100u);
    EXPECT_EQ(oModule.GetPendingCount(), 0u);
    // A full queue is flushed before quads that would overflow it.
    std::string const sBatch(1000, 'b');
    oModule.Draw2DText("x"_qs, qCVec2(), qCColor(), &oFont, 1.0f, nullptr);
    oModule.Draw2DText(qCTStr<char>(sBatch.c_str()), qCVec2(), qCColor(), &oFont, 1.0f, nullptr);
    // The queue already holds 1 + 1000 quads, and another 1000 do not fit. The 1001 go out as the
    // third batch, and the new text stays pending because no flush follows.
    oModule.Draw2DText(qCTStr<char>(sBatch.c_str()), qCVec2(), qCColor(), &oFont, 1.0f, nullptr);
    ASSERT_EQ(oModule.m_vBatches.size(), 3u);
    EXPECT_EQ(oModule.m_vBatches[2].m_vRects.size(), 1001u);
    EXPECT_EQ(oModule.GetPendingCount(), 1000u);
}

TEST(qC2dDrawerText, TheDrawerMovesTheTextAndScalesIt)
{
    qCCounting2dModule oModule;
    q2dTextFont oFont;
    // DrawDebug2dText takes no font argument, so it needs a default one; no render module exists
    // here to supply it.
    oModule.m_pDefaultFont = &oFont;
    qC2dDrawer oDrawer;
    oDrawer.m_fScale = 2.0f;
    oDrawer.m_v2Offset = qCVec2(10.0f, 20.0f);
    oDrawer.Draw2DText("a"_qs, qCVec2(5.0f, 5.0f), qCColor(), &oFont, 1.5f);
    oDrawer.DrawDebug2dText("b"_qs, qCInt2(1, 2), qCColor());
    // The position and size of the rectangle are scaled as well as the text: left 10 + 2 x 5 = 20,
    // width 2 x 20 = 40, right edge 60. The 16 wide "c" therefore starts at 44.
    oDrawer.Draw2DTextInRect("c"_qs, qCVec2(5.0f, 5.0f), qCVec2(20.0f, 10.0f), qEGfxAlign::Right, qEGfxAlign::Left,
                             qCColor(), &oFont, 1.0f, false);
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vBatches.size(), 1u);
    std::vector<qC2dUvRect> const& v = oModule.m_vBatches[0].m_vRects;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].m_fLeft, 20.0f);   // 10 + 2 x 5
    EXPECT_EQ(v[0].m_fTop, 30.0f);
    EXPECT_EQ(v[0].m_fRight, 44.0f);  // 8 x 1.5 x 2
    EXPECT_EQ(v[1].m_fLeft, 12.0f);   // the default font at the drawer's scale
    // Offset 20 plus 2 x 2; the width of 8 x 2 then puts the right edge at 12 + 16 = 28.
    EXPECT_EQ(v[1].m_fTop, 24.0f);
    EXPECT_EQ(v[1].m_fRight, 28.0f);
    EXPECT_EQ(v[2].m_fLeft, 44.0f);   // right-aligned in 20 + 40 - 16
    EXPECT_EQ(v[2].m_fRight, 60.0f);
}

TEST(qCFontText, DrawStringQueuesTheQuadsOnThePageBlendedInBothForms)
{
    qCCounting2dModule oModule;
    q2dTextFont oFont;
    qCFontDrawSettings const oSettings(qCColor(0.0f, 1.0f, 0.0f, 1.0f), 2.0f, -1.0f,
                                       qSFontCharacterFallback::Degrade, nullptr);
    // The empty string must add no quad, or the count of four and the indices below would shift.
    oFont.DrawString(""_qs, 3.0f, 4.0f, oSettings);
    oFont.DrawString("ab"_qs, 3.0f, 4.0f, oSettings);
    // The line break gives no quad of its own. It returns to x 3 and moves down one scaled line,
    // 16 x 2 = 32, so "d" lands at y 36.
    oFont.DrawString(qCTStr<wchar_t>(L"c\nd"), 3.0f, 4.0f, oSettings);
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vBatches.size(), 1u);
    EXPECT_EQ(oModule.m_vBatches[0].m_pTexture, &oFont.m_oPage);
    EXPECT_TRUE(oModule.m_vBatches[0].m_bBlend);
    std::vector<qC2dUvRect> const& v = oModule.m_vBatches[0].m_vRects;
    ASSERT_EQ(v.size(), 4u);
    // In the order a, b, c, d: "b" follows "a" by one scaled cell, 3 + 8 x 2 = 19.
    float const afLeft[] = {3.0f, 19.0f, 3.0f, 3.0f};
    float const afTop[] = {4.0f, 4.0f, 4.0f, 36.0f};
    for (unsigned int u = 0; u < 4; ++u)
    {
        EXPECT_EQ(v[u].m_fLeft, afLeft[u]) << u;
        EXPECT_EQ(v[u].m_fTop, afTop[u]) << u;
        EXPECT_EQ(v[u].m_fRight - v[u].m_fLeft, 16.0f) << u;
        EXPECT_EQ(v[u].m_cColor.m_fG, 1.0f) << u;
    }
}
