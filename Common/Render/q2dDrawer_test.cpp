// The drawer's shapes made of lines: circles, arrows and strips reach the 2D
// module as the lines a back end draws.
#include "Common/Render/q2dDrawer.h"
#include "Common/Render/q2dRenderModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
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
    ExpectNear(oModule.m_vLines[1].m_vTo, 90.0f, -5.0f);
    ExpectNear(oModule.m_vLines[2].m_vTo, 90.0f, 5.0f);

    // Transformed ends, scaled head and width; coinciding ends give three points.
    oModule.m_vLines.clear();
    oDrawer.m_fScale = 2.0f;
    oDrawer.m_v2Offset = qCVec2(10.0f, 20.0f);
    oDrawer.Draw2DArrow(qCVec2(5.0f, 5.0f), qCVec2(5.0f, 5.0f), 5.0f, 3.0f, qColors::Cyan);
    ASSERT_EQ(oModule.m_vLines.size(), 3u);
    for (auto const& r : oModule.m_vLines)
    {
        ExpectNear(r.m_vFrom, 20.0f, 30.0f);
        ExpectNear(r.m_vTo, 20.0f, 30.0f);
        EXPECT_EQ(r.m_fWidth, 6.0f);
    }
}
