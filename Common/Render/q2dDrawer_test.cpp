// The drawer's shapes made of lines: circles, arrows and strips reach the 2D
// module as the lines a back end draws.
#include "Common/Render/q2dDrawer.h"
#include "Common/Render/q2dRenderModule.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "Common/Render/qTexture.h"

namespace
{
// The tests put a recording subclass of the 2D render module in place of a back end, drive a
// drawer and compare what arrived with values worked out by hand. The drawer picks up the module
// singleton in its constructor, so each test creates its module before its drawer. Shapes made of
// lines are broken up by the base module and arrive one line at a time. Textured and gradient
// quads wait in the module's buffer until a flush, while a fan arrives at once. Scale and offset
// are set directly on the drawer and stay in force for the draws that follow.
class qCLine2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Line2dModule"; }
    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const&) override
    {
        m_vLines.push_back({a_vFrom, a_vTo, a_fWidth});
    }

    struct qSLine
    {
        qCVec2 m_vFrom, m_vTo;
        float m_fWidth;
    };
    std::vector<qSLine> m_vLines;
};

void ExpectNear(qCVec2 const& a_v, float a_fX, float a_fY)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-4f);
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-4f);
}
} // namespace

// Sides are 30 degrees apart, so with radius 10 the second point is (10 cos 30, 10 sin 30) =
// (8.660254, 5) and the fourth, at 90 degrees, is (0, 10).
TEST(qC2dDrawer, ACircleIsTwelveUntransformedSidesClosedOnItsFirstPoint)
{
    qCLine2dModule oModule;
    qC2dDrawer oDrawer;
    oDrawer.m_fScale = 2.0f;   // circles ignore the transform
    oDrawer.m_v2Offset = qCVec2(10.0f, 20.0f);
    oDrawer.Draw2DCircle(qCVec2(0.0f, 0.0f), 10.0f, 3.0f, qColors::Blue);
    ASSERT_EQ(oModule.m_vLines.size(), 12u);
    ExpectNear(oModule.m_vLines[0].m_vFrom, 10.0f, 0.0f);
    ExpectNear(oModule.m_vLines[0].m_vTo, 8.660254f, 5.0f);
    ExpectNear(oModule.m_vLines[3].m_vFrom, 0.0f, 10.0f);
    ExpectNear(oModule.m_vLines[11].m_vTo, 10.0f, 0.0f);
    EXPECT_EQ(oModule.m_vLines[5].m_fWidth, 3.0f);

    oModule.m_vLines.clear();
    qCVec2 const vOne(1.0f, 1.0f);
    // Goes straight to the module: a strip of one point has no segment, so no line may come out.
    oModule.Draw2DLineStrip(&vOne, 1, 1.0f, qColors::Blue);
    EXPECT_TRUE(oModule.m_vLines.empty());
}

TEST(qC2dDrawer, AnArrowHasTwoHeadStrokesTwiceTheHeadSizeBack)
{
    qCLine2dModule oModule;
    qC2dDrawer oDrawer;
    oDrawer.Draw2DArrow(qCVec2(0.0f, 0.0f), qCVec2(100.0f, 0.0f), 5.0f, 3.0f, qColors::Cyan);
    ASSERT_EQ(oModule.m_vLines.size(), 3u);
    ExpectNear(oModule.m_vLines[0].m_vTo, 100.0f, 0.0f);
    // The head strokes end 2 * 5 behind the tip and 5 to each side: 100 - 10 = 90, with y at -5
    // and 5.
    ExpectNear(oModule.m_vLines[1].m_vTo, 90.0f, -5.0f);
    ExpectNear(oModule.m_vLines[2].m_vTo, 90.0f, 5.0f);

    // Transformed ends, scaled head and width; coinciding ends give three points.
    oModule.m_vLines.clear();
    oDrawer.m_fScale = 2.0f;
    oDrawer.m_v2Offset = qCVec2(10.0f, 20.0f);
    // Both ends become (5 * 2 + 10, 5 * 2 + 20) = (20, 30) and the width 3 * 2 = 6. With no
    // direction to normalise, the head strokes must shrink to the tip rather than turn into NaN.
    oDrawer.Draw2DArrow(qCVec2(5.0f, 5.0f), qCVec2(5.0f, 5.0f), 5.0f, 3.0f, qColors::Cyan);
    ASSERT_EQ(oModule.m_vLines.size(), 3u);
    for (auto const& r : oModule.m_vLines)
    {
        ExpectNear(r.m_vFrom, 20.0f, 30.0f);
        ExpectNear(r.m_vTo, 20.0f, 30.0f);
        EXPECT_EQ(r.m_fWidth, 6.0f);
    }
}

namespace
{
// The quads the drawer queues, read from the module's batches.
class qCQuad2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Quad2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool) override
    {
        // Appending keeps quads from several calls in arrival order, which the indices in the test
        // rely on.
        m_vRects.insert(m_vRects.end(), a_pRects, a_pRects + a_uCount);
    }
    void Draw2DTriangleFan(qCVec2 const* a_pv, unsigned int a_uCount, float, qCColor const&) override
    {
        m_vFan.assign(a_pv, a_pv + a_uCount);
    }
    std::vector<qC2dUvRect> m_vRects;
    std::vector<qCVec2> m_vFan;
};
} // namespace

TEST(qC2dDrawer, TexturesReachTheModuleWithTransformedCornersAndTurnedTexels)
{
    qCQuad2dModule oModule;
    qC2dDrawer oDrawer;
    qCTexture oTexture;
    // Texture pixels are divided by these dimensions to give UVs, so a size is enough and no image
    // is needed.
    oTexture._SetDimensions(qCUInt2(64, 64));

    // Size 1: the texture's own corners at angle 0; at a quarter turn they start from (64, 0).
    struct qSCase
    {
        float m_fAngle;
        float m_afX[4], m_afY[4];
    };
    for (qSCase const& r : {qSCase{0.0f, {0, 64, 64, 0}, {0, 0, 64, 64}},
                            qSCase{std::numbers::pi_v<float> / 2, {64, 64, 0, 0}, {0, 64, 64, 0}}})
    {
        SCOPED_TRACE(r.m_fAngle);
        oModule.m_vRects.clear();
        oDrawer.Draw2DTexureSizeRot(&oTexture, 1.0f, r.m_fAngle, qCInt2(0, 0), qCInt2(10, 10), qColors::White, true);
        // Without the flush the quad would still be queued and the recorder empty.
        oModule.Flush2DTextureBuffer();
        ASSERT_EQ(oModule.m_vRects.size(), 1u);
        // Multiplying by 64 turns the UVs back into texture pixels. A quarter turn moves each
        // corner on to the next one: (0, 0) becomes (64, 0), and (64, 0) becomes (64, 64).
        for (unsigned int k = 0; k < 4; ++k)
            ExpectNear(oModule.m_vRects[0].m_av2Uvs[k] * 64.0f, r.m_afX[k], r.m_afY[k]);
    }

    // Integer screen corners are truncated after the transform; float ones are not.
    oModule.m_vRects.clear();
    // The offset is still zero, so 3 and 5 become 4.5 and 7.5: integer corners give 4 and 7, float
    // corners keep 4.5.
    oDrawer.m_fScale = 1.5f;
    oDrawer.Draw2DTexure(&oTexture, qCInt2(3, 3), qCInt2(5, 5), qColors::White, true);
    oDrawer.Draw2DTexure(&oTexture, qCVec2(3, 3), qCVec2(5, 5), qColors::White, true);
    oDrawer.Draw2DTexure(&oTexture, qCInt2(16, 0), qCInt2(32, 64), qCInt2(0, 0), qCInt2(1, 1), qColors::White, true);
    qCColor const acRed[4] = {qColors::Red, qColors::Red, qColors::Red, qColors::Red};
    oDrawer.Draw2DGradientRect(qCVec2(2, 2), qCVec2(4, 4), acRed);
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vRects.size(), 4u);
    EXPECT_EQ(oModule.m_vRects[0].m_fLeft, 4.0f);
    EXPECT_EQ(oModule.m_vRects[0].m_fRight, 7.0f);
    ExpectNear(oModule.m_vRects[0].m_av2Uvs[2], 1.0f, 1.0f);
    EXPECT_EQ(oModule.m_vRects[1].m_fLeft, 4.5f);
    // Texture pixels 16 and 32 of 64 give 0.25 and 0.5.
    ExpectNear(oModule.m_vRects[2].m_av2Uvs[1], 0.5f, 0.0f);
    ExpectNear(oModule.m_vRects[2].m_av2Uvs[3], 0.25f, 1.0f);
    EXPECT_EQ(oModule.m_vRects[3].m_fLeft, 3.0f);
    // The right edge is position plus size, scaled: (2 + 4) * 1.5 = 9.
    EXPECT_EQ(oModule.m_vRects[3].m_fRight, 9.0f);

    // Integer corners the scale carries past the 32-bit range stop at its ends
    // instead of wrapping to the other side.
    oModule.m_vRects.clear();
    oDrawer.m_fScale = 4.0f;
    oDrawer.Draw2DTexure(&oTexture, qCInt2(-(1 << 30), 10), qCInt2(1 << 30, 20), qColors::White, true);
    oModule.Flush2DTextureBuffer();
    ASSERT_EQ(oModule.m_vRects.size(), 1u);
    EXPECT_EQ(oModule.m_vRects[0].m_fLeft, -2147483648.0f);
    // The corner stops at INT32_MAX, which a float cannot hold exactly; it rounds up to
    // 2147483648.
    EXPECT_EQ(oModule.m_vRects[0].m_fRight, 2147483648.0f);
    EXPECT_EQ(oModule.m_vRects[0].m_fTop, 40.0f);
    EXPECT_EQ(oModule.m_vRects[0].m_fBottom, 80.0f);
    // A scale other than 1 makes the next check meaningful: a transformed circle would have radius
    // 15 instead of 10.
    oDrawer.m_fScale = 1.5f;

    // A filled circle: centre, twelve points, the first again; untransformed.
    oDrawer.Draw2DCircleFilled(qCVec2(0, 0), 10.0f, 1.0f, qColors::White);
    ASSERT_EQ(oModule.m_vFan.size(), 14u);
    ExpectNear(oModule.m_vFan[0], 0.0f, 0.0f);
    ExpectNear(oModule.m_vFan[1], 10.0f, 0.0f);
    ExpectNear(oModule.m_vFan[13], 10.0f, 0.0f);
}
