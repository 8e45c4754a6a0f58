// The 2D module's quad queue and the quads it makes: batches per texture and
// blend flag, the flush points, nine-part bitmaps in their order and tiling
// their rectangle, and the scaled line strip.
#include "Common/Render/q2dRenderModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Render/qTexture.h"

namespace
{
// Each batch the back end gets: its texture, blend flag and quads.
class qCBatch2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Batch2dModule"; }
    void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                bool a_bBlend) override
    {
        m_vBatches.push_back({a_pTexture, a_bBlend, std::vector<qC2dUvRect>(a_pRects, a_pRects + a_uCount)});
    }
    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float, qCColor const&) override
    {
        m_vLines.push_back({a_vFrom, a_vTo});
    }

    struct qSBatch
    {
        qCTexture const* m_pTexture;
        bool m_bBlend;
        std::vector<qC2dUvRect> m_vRects;
    };
    std::vector<qSBatch> m_vBatches;
    std::vector<std::pair<qCVec2, qCVec2>> m_vLines;
};

std::vector<qC2dUvRect> _q2dModuleRects(unsigned int a_uCount)
{
    std::vector<qC2dUvRect> v(a_uCount);
    for (unsigned int u = 0; u < a_uCount; ++u)
        v[u].m_fLeft = static_cast<float>(u);
    return v;
}

// The quad's texture and screen rectangles as text, to compare orders.
std::string _q2dModuleRectText(qC2dUvRect const& a_ro)
{
    char sz[160];
    std::snprintf(sz, sizeof(sz), "uv %g %g %g %g at %g %g %g %g", a_ro.m_av2Uvs[0].m_fX, a_ro.m_av2Uvs[0].m_fY,
                  a_ro.m_av2Uvs[2].m_fX, a_ro.m_av2Uvs[2].m_fY, a_ro.m_fLeft, a_ro.m_fTop, a_ro.m_fRight,
                  a_ro.m_fBottom);
    return sz;
}
} // namespace

TEST(qI2dRenderModule, QuadsQueueByTextureAndBlendAndFlushAtEachFlushPoint)
{
    qCBatch2dModule o;
    qCTexture oA, oB;
    std::vector<qC2dUvRect> const v1000 = _q2dModuleRects(1000), v30 = _q2dModuleRects(30);
    o.Draw2DTexures(&oA, v1000.data(), 1000, true);
    EXPECT_TRUE(o.m_vBatches.empty());                      // nothing drawn before a flush
    o.Draw2DTexures(&oA, v30.data(), 30, true);
    ASSERT_EQ(o.m_vBatches.size(), 1u);                     // the 1000 went, the 30 wait
    EXPECT_EQ(o.m_vBatches[0].m_vRects.size(), 1000u);
    EXPECT_EQ(o.m_vBatches[0].m_vRects[999].m_fLeft, 999.0f);
    EXPECT_EQ(o.GetPendingCount(), 30u);
    EXPECT_EQ(o.GetPendingTexture(), &oA);

    // Another texture, then another blend flag, each start a batch.
    o.Draw2DTexure(&oB, v30[0], true);
    o.Draw2DTexure(&oB, v30[1], false);
    ASSERT_EQ(o.m_vBatches.size(), 3u);
    EXPECT_EQ(o.m_vBatches[1].m_pTexture, &oA);
    EXPECT_EQ(o.m_vBatches[2].m_pTexture, &oB);
    EXPECT_TRUE(o.m_vBatches[2].m_bBlend);

    // More than the queue holds goes whole, after what was pending.
    std::vector<qC2dUvRect> const v1025 = _q2dModuleRects(1025);
    o.Draw2DTexures(&oA, v1025.data(), 1025, true);
    ASSERT_EQ(o.m_vBatches.size(), 5u);
    EXPECT_FALSE(o.m_vBatches[3].m_bBlend);
    EXPECT_EQ(o.m_vBatches[3].m_vRects.size(), 1u);
    EXPECT_EQ(o.m_vBatches[4].m_vRects.size(), 1025u);
    EXPECT_EQ(o.GetPendingCount(), 0u);
    EXPECT_EQ(o.GetPendingTexture(), nullptr);

    // Clipping, unclipping and a transform each draw what waits first; a flush
    // of nothing draws nothing.
    struct qSFlushPoint
    {
        char const* m_szName;
        void (*m_pfCall)(qI2dRenderModule&);
    };
    qSFlushPoint const aoPoints[] = {
        {"clip", [](qI2dRenderModule& r) { r.Enable2dClipping(nullptr, qCInt2(1, 2), qCInt2(3, 4)); }},
        {"unclip", [](qI2dRenderModule& r) { r.Disable2dClipping(); }},
        {"matrix", [](qI2dRenderModule& r) { r.SetMatrix(qCMatrix2(2, 0, 0, 2, 5, 6)); }},
        {"flush", [](qI2dRenderModule& r) { r.Flush2DTextureBuffer(); }},
    };
    for (qSFlushPoint const& r : aoPoints)
    {
        SCOPED_TRACE(r.m_szName);
        o.m_vBatches.clear();
        o.Draw2DTexures(&oA, v30.data(), 2, true);
        r.m_pfCall(o);
        ASSERT_EQ(o.m_vBatches.size(), 1u);
        EXPECT_EQ(o.m_vBatches[0].m_vRects.size(), 2u);
        r.m_pfCall(o);
        EXPECT_EQ(o.m_vBatches.size(), 1u);
    }
}

TEST(qI2dRenderModule, RectanglesAreWhiteQuadsInTheFirstColour)
{
    qCBatch2dModule o;
    qCTexture oA;
    qC2dUvRect oQuad;
    o.Draw2DTexure(&oA, oQuad, true);
    o.Draw2DRect(qCVec2(1.5f, 2.0f), qCVec2(3.0f, 4.0f), qColors::Red);
    o.Draw2DTexure(&oA, oQuad, true);
    o.Flush2DTextureBuffer();
    // A rectangle between two quads of one texture splits them into three batches.
    ASSERT_EQ(o.m_vBatches.size(), 3u);
    qC2dUvRect const& r = o.m_vBatches[1].m_vRects.at(0);
    EXPECT_EQ(_q2dModuleRectText(r), "uv 0 0 1 1 at 1.5 2 4.5 6");
    EXPECT_EQ(r.m_cColor, qColors::Red);

    // Texture pixels through the texture's reciprocal size.
    o.m_vBatches.clear();
    oA._SetDimensions(qCUInt2(64, 32));
    o.Draw2DTexure(&oA, qCVec2(16, 8), qCVec2(48, 8), qCVec2(48, 24), qCVec2(16, 24), qCVec2(10, 20), qCVec2(30, 40),
                   qColors::Blue, false);
    o.Flush2DTextureBuffer();
    ASSERT_EQ(o.m_vBatches.size(), 1u);
    EXPECT_EQ(_q2dModuleRectText(o.m_vBatches[0].m_vRects[0]), "uv 0.25 0.25 0.75 0.75 at 10 20 30 40");
    EXPECT_FALSE(o.m_vBatches[0].m_bBlend);
}

// A quad carries one colour: different corners become cells, one a pixel
// along a side whose edges differ (32 at most), each the corners' blend at
// its centre, tiling the rectangle in one batch.
TEST(qI2dRenderModule, GradientRectanglesAreCellsOfTheCornersBlend)
{
    qCColor const cA(1.0f, 0.0f, 0.0f, 1.0f), cB(0.0f, 0.0f, 1.0f, 0.5f), cC(0.0f, 1.0f, 0.0f, 1.0f);
    struct qSCase
    {
        char const* m_szName;
        qCVec2 m_vPos, m_vSize;
        qCColor m_ac[4];                        // top-left, top-right, bottom-right, bottom-left
        unsigned int m_uColumns, m_uRows;
        qCColor m_cFirst, m_cLast;              // the top-left and bottom-right cells
    };
    qSCase const aCases[] = {
        // Left a, right b, over 4 pixels: cells at x 0.5 .. 3.5 of 4.
        {"across", {10, 20}, {4, 3}, {cA, cB, cB, cA}, 4, 1, {0.875f, 0, 0.125f, 0.9375f}, {0.125f, 0, 0.875f, 0.5625f}},
        // Top a, bottom c, over 2 pixels.
        {"down", {0, 0}, {5, 2}, {cA, cA, cC, cC}, 1, 2, {0.75f, 0.25f, 0, 1}, {0.25f, 0.75f, 0, 1}},
        // Only the bottom-right corner differs: both sides vary.
        {"corner", {0, 0}, {2, 2}, {cA, cA, cC, cA}, 2, 2, {0.9375f, 0.0625f, 0, 1}, {0.4375f, 0.5625f, 0, 1}},
        // Wide: capped at 32 columns.
        {"wide", {0, 0}, {320, 10}, {cA, cB, cB, cA}, 32, 1, {63.0f / 64, 0, 1.0f / 64, 127.0f / 128},
         {1.0f / 64, 0, 63.0f / 64, 65.0f / 128}},
        // Equal corners, and sides too small or not numbers: one quad.
        {"flat", {1, 2}, {3, 4}, {cC, cC, cC, cC}, 1, 1, cC, cC},
        {"thin", {0, 0}, {0.5f, 0.5f}, {cA, cB, cB, cA}, 1, 1, {0.5f, 0, 0.5f, 0.75f}, {0.5f, 0, 0.5f, 0.75f}},
    };
    for (qSCase const& r : aCases)
    {
        qCBatch2dModule o;
        o.Draw2DGradientRect(r.m_vPos, r.m_vSize, r.m_ac);
        o.Flush2DTextureBuffer();
        ASSERT_EQ(o.m_vBatches.size(), 1u) << r.m_szName;
        std::vector<qC2dUvRect> const& v = o.m_vBatches[0].m_vRects;
        ASSERT_EQ(v.size(), size_t(r.m_uColumns) * r.m_uRows) << r.m_szName;
        EXPECT_TRUE(o.m_vBatches[0].m_bBlend);
        auto const Near = [](qCColor const& a, qCColor const& b)
        {
            return std::fabs(a.m_fR - b.m_fR) < 1e-5f && std::fabs(a.m_fG - b.m_fG) < 1e-5f
                   && std::fabs(a.m_fB - b.m_fB) < 1e-5f && std::fabs(a.m_fA - b.m_fA) < 1e-5f;
        };
        EXPECT_TRUE(Near(v.front().m_cColor, r.m_cFirst)) << r.m_szName;
        EXPECT_TRUE(Near(v.back().m_cColor, r.m_cLast)) << r.m_szName;
        // Rows of cells, left to right, sharing their edges, ending on the rectangle's.
        for (unsigned int u = 0; u < v.size(); ++u)
        {
            unsigned int const x = u % r.m_uColumns, y = u / r.m_uColumns;
            EXPECT_EQ(v[u].m_fLeft, x ? v[u - 1].m_fRight : r.m_vPos.m_fX) << r.m_szName << " " << u;
            EXPECT_EQ(v[u].m_fTop, y ? v[u - r.m_uColumns].m_fBottom : r.m_vPos.m_fY) << r.m_szName << " " << u;
        }
        EXPECT_EQ(v.back().m_fRight, r.m_vPos.m_fX + r.m_vSize.m_fX) << r.m_szName;
        EXPECT_EQ(v.back().m_fBottom, r.m_vPos.m_fY + r.m_vSize.m_fY) << r.m_szName;
    }
    // A side that is not a number gives one cell, not a runaway count.
    qCBatch2dModule o;
    qCColor const ac[4] = {cA, cB, cB, cA};
    o.Draw2DGradientRect(qCVec2(0, 0), qCVec2(std::nanf(""), 1e30f), ac);
    o.Flush2DTextureBuffer();
    ASSERT_EQ(o.m_vBatches.size(), 1u);
    EXPECT_EQ(o.m_vBatches[0].m_vRects.size(), 1u);
}

TEST(qI2dRenderModule, SplitBitmapWritesItsPartsInOrderAndTilesItsRectangle)
{
    qCBatch2dModule o;
    qCTexture oTexture;
    oTexture._SetDimensions(qCUInt2(30, 30));
    // Texture insets of 10 around a 10-wide centre; screen insets of 10 around
    // a 30 x 20 centre, with symmetric outer corners.
    qCInt2 const a(0, 0), b(10, 10), c(20, 20), d(30, 30), e(10, 10), f(40, 30), g(100, 200), h(150, 240);
    struct qSCase
    {
        qCUInt2 m_oRepeat;
        unsigned int m_uCols, m_uRows;
    };
    // (0, 0): three columns (centre three insets wide), two rows; explicit counts are kept.
    for (qSCase const& rCase : {qSCase{qCUInt2(0, 0), 3, 2}, qSCase{qCUInt2(2, 5), 2, 5}, qSCase{qCUInt2(1, 1), 1, 1}})
    {
        SCOPED_TRACE(rCase.m_uCols * 10 + rCase.m_uRows);
        o.m_vBatches.clear();
        o.Draw2DSplitBitmap(&oTexture, a, b, c, d, e, f, g, h, rCase.m_oRepeat, qColors::Green);
        o.Flush2DTextureBuffer();
        ASSERT_EQ(o.m_vBatches.size(), 1u);
        EXPECT_TRUE(o.m_vBatches[0].m_bBlend);
        std::vector<qC2dUvRect> const& v = o.m_vBatches[0].m_vRects;
        unsigned int const X = rCase.m_uCols, Y = rCase.m_uRows;
        ASSERT_EQ(v.size(), 4 + 2 * X + 2 * Y + X * Y);
        float const fW = 30.0f / float(X), fH = 20.0f / float(Y);
        float const u3 = 1.0f / 3.0f, u6 = 2.0f / 3.0f;
        auto const fnQuad = [](float u0, float v0, float u1, float v1, float l, float t, float r, float b)
        {
            qC2dUvRect o;
            o.Set(u0, v0, u1, v1, l, t, r, b, qColors::Green);
            return _q2dModuleRectText(o);
        };
        // Corners, first edge tiles, centre tiles (columns outside, rows inside).
        EXPECT_EQ(_q2dModuleRectText(v[0]), fnQuad(0, 0, u3, u3, 100, 200, 110, 210));
        EXPECT_EQ(_q2dModuleRectText(v[1]), fnQuad(u3, 0, u6, u3, 110, 200, 110 + fW, 210));
        EXPECT_EQ(_q2dModuleRectText(v[1 + X]), fnQuad(u6, 0, 1, u3, 140, 200, 150, 210));
        EXPECT_EQ(_q2dModuleRectText(v[2 + X]), fnQuad(0, u3, u3, u6, 100, 210, 110, 210 + fH));
        EXPECT_EQ(_q2dModuleRectText(v[2 + X + Y]), fnQuad(u3, u3, u6, u6, 110, 210, 110 + fW, 210 + fH));
        if (Y > 1)
        {
            EXPECT_EQ(_q2dModuleRectText(v[3 + X + Y]), fnQuad(u3, u3, u6, u6, 110, 210 + fH, 110 + fW, 210 + 2 * fH));
        }
        EXPECT_EQ(_q2dModuleRectText(v[2 + X + Y + X * Y]), fnQuad(u6, u3, 1, u6, 140, 210, 150, 210 + fH));
        EXPECT_EQ(_q2dModuleRectText(v[2 + X + 2 * Y + X * Y]), fnQuad(0, u6, u3, 1, 100, 230, 110, 240));
        EXPECT_EQ(_q2dModuleRectText(v.back()), fnQuad(u6, u6, 1, 1, 140, 230, 150, 240));

        // Every pixel of the outer rectangle is covered by exactly one quad, nothing outside.
        for (int y = 195; y < 245; ++y)
            for (int x = 95; x < 155; ++x)
            {
                float const px = float(x) + 0.5f, py = float(y) + 0.5f;
                unsigned int uCover = 0;
                for (qC2dUvRect const& r : v)
                    uCover += px > r.m_fLeft && px < r.m_fRight && py > r.m_fTop && py < r.m_fBottom;
                bool const bInside = x >= 100 && x < 150 && y >= 200 && y < 240;
                ASSERT_EQ(uCover, bInside ? 1u : 0u) << x << "," << y;
            }
    }

    // A zero inset or an empty texture centre leaves one tile, not a division by zero.
    o.m_vBatches.clear();
    o.Draw2DSplitBitmap(&oTexture, a, b, b, d, qCInt2(0, 0), f, g, h, qCUInt2(0, 0), qColors::Green);
    o.Flush2DTextureBuffer();
    ASSERT_EQ(o.m_vBatches.size(), 1u);
    EXPECT_EQ(o.m_vBatches[0].m_vRects.size(), 9u);

    // The six-point stretch keeps the corners at their texel size.
    o.m_vBatches.clear();
    o.Draw2DSplitStretchBitmap(&oTexture, a, b, c, d, qCInt2(100, 200), qCInt2(150, 240), qColors::Green);
    o.Flush2DTextureBuffer();
    ASSERT_EQ(o.m_vBatches.size(), 1u);
    ASSERT_EQ(o.m_vBatches[0].m_vRects.size(), 9u);
    qC2dUvRect oCentre;
    oCentre.Set(1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3, 110, 210, 140, 230, qColors::Green);
    EXPECT_EQ(_q2dModuleRectText(o.m_vBatches[0].m_vRects[4]), _q2dModuleRectText(oCentre));
}

TEST(qI2dRenderModule, ScaledLineStripMovesItsPointsAndScaleOneIsThePlainStrip)
{
    qCBatch2dModule o;
    qCVec2 const av[3] = {qCVec2(1, 2), qCVec2(3, 4), qCVec2(5, 6)};
    o.Draw2DLineStrip(av, 3, 1.0f, qColors::White, 1.0f, qCVec2(0, 0));
    ASSERT_EQ(o.m_vLines.size(), 2u);
    EXPECT_EQ(o.m_vLines[1].second, qCVec2(5, 6));
    o.m_vLines.clear();
    o.Draw2DLineStrip(av, 3, 1.0f, qColors::White, 2.0f, qCVec2(10, 20));
    ASSERT_EQ(o.m_vLines.size(), 2u);
    EXPECT_EQ(o.m_vLines[0].first, qCVec2(12, 24));
    EXPECT_EQ(o.m_vLines[1].second, qCVec2(20, 32));
    o.m_vLines.clear();
    o.Draw2DLineStrip(av, 1, 1.0f, qColors::White, 2.0f, qCVec2(10, 20));
    EXPECT_TRUE(o.m_vLines.empty());
}
