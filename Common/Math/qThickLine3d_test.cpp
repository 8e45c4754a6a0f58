/*
 * Checks that a thick line's width list stays in step with its points through edits, copies and
 * storage, and that widths feed the bounds and the interpolation correctly. Most cases build their
 * line through one helper, which spaces the points one unit apart on the x axis, so expected boxes
 * and widths can be worked out by hand. The storage cases send a line through a save and a load,
 * or feed a scripted list of values straight to Serialize.
 */
#include "Common/Math/qThickLine3d.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Math/qMathSerialize_testutil.h"

namespace
{
// The line's own one-argument storage, through the value holder's two-argument form.
struct qCThickLineTestValue
{
    // Not owned: the line must outlive this holder, and a load writes straight into it.
    qCThickLine3d* m_pLine;
    bool Serialize(qISerializer& a_roSerializer, char const*) { return m_pLine->Serialize(a_roSerializer); }
};

qCThickLine3d ThickLineTest_Make(std::initializer_list<float> a_lfWidths)
{
    qCThickLine3d o;
    float x = 0.0f;
    for (float w : a_lfWidths)
    {
        o.AddPoint(qCVec3(x, 0.0f, 0.0f));
        // AddPoint has just appended a width of 1 for this point, so the last element is the one
        // to overwrite.
        o.m_vfWidth[o.m_vfWidth.GetLength() - 1] = w;
        x += 1.0f;
    }
    return o;
}
} // namespace

TEST(qCThickLine3d, WidthsFollowEveryEdit)
{
    qCThickLine3d o = ThickLineTest_Make({2.0f, 3.0f, 4.0f});
    o.InsertPoint(0, qCVec3(-1.0f, 0.0f, 0.0f));
    ASSERT_EQ(o.m_vfWidth.GetLength(), 4u);
    EXPECT_EQ(o.m_vfWidth[0], 1.0f);
    EXPECT_EQ(o.m_vfWidth[1], 2.0f);
    // The widths are now 1, 2, 3, 4; removing index 3 drops the 4 and leaves 3 at the end.
    o.RemovePoint(3);
    ASSERT_EQ(o.m_vfWidth.GetLength(), 3u);
    EXPECT_EQ(o.m_vfWidth[2], 3.0f);
    o.RemovePoint(7);                                   // past the end: nothing
    EXPECT_EQ(o.m_vPoints.GetLength(), 3u);
    o.Clear();
    EXPECT_EQ(o.m_vPoints.GetLength() + o.m_vfWidth.GetLength(), 0u);
}

TEST(qCThickLine3d, WidthAlongASegmentAndBounds)
{
    // Segment 1 runs from width 4 to 8, so ratio 0.25 gives 0.75 * 4 + 0.25 * 8 = 5.
    qCThickLine3d const o = ThickLineTest_Make({2.0f, 4.0f, 8.0f});
    struct
    {
        qCLine3dPosition m_oPosition;
        float m_fWant;
    } const aCases[] = {
        {{0, 0.0f}, 2.0f}, {{0, 1.0f}, 4.0f}, {{1, 0.25f}, 5.0f}, {{1, 1.0f}, 8.0f},
        {{9, 0.5f}, 6.0f},                              // past the last segment: the last one
    };
    for (auto const& c : aCases)
        EXPECT_EQ(o.ComputeWidth(c.m_oPosition), c.m_fWant) << c.m_oPosition.m_uSegment << " " << c.m_oPosition.m_fRatio;
    // A single width has no segment to interpolate, so it is returned whatever the position says.
    EXPECT_EQ(ThickLineTest_Make({3.0f}).ComputeWidth({5, 0.5f}), 3.0f);

    qCBox3 b;
    ThickLineTest_Make({0.5f}).ComputeBoundingBox(b);
    EXPECT_EQ(b, qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
    // The cubes span x from -2 to 2, -3 to 5 and -6 to 10. The last one contains the others, hence
    // -6 to 10 on x and -8 to 8 on y and z. The box still holds the previous result, which must
    // not matter.
    o.ComputeBoundingBox(b);
    EXPECT_EQ(b, qCBox3(qCVec3(-6.0f, -8.0f, -8.0f), qCVec3(10.0f, 8.0f, 8.0f)));
    qCThickLine3d().ComputeBoundingBox(b);
    EXPECT_EQ(b, qCBox3(qCVec3(), qCVec3()));
}

TEST(qCThickLine3d, CopiesFromThickAndPlainLines)
{
    qCThickLine3d const oThick = ThickLineTest_Make({2.0f, 4.0f});
    qCThickLine3d o;
    o.CopyFrom(oThick);
    ASSERT_EQ(o.m_vfWidth.GetLength(), 2u);
    EXPECT_EQ(o.m_vfWidth[1], 4.0f);
    qCLine3d oPlain;
    oPlain.AddPoint(qCVec3());
    oPlain.AddPoint(qCVec3(1.0f, 0.0f, 0.0f));
    oPlain.AddPoint(qCVec3(2.0f, 0.0f, 0.0f));
    // The target still holds widths 2 and 4; a length of 3 afterwards shows that they were
    // replaced, not added to.
    o.CopyFrom(oPlain);
    ASSERT_EQ(o.m_vfWidth.GetLength(), 3u);
    EXPECT_EQ(o.m_vfWidth[2], 1.0f);
    qCThickLine3d const oCopy(oThick);
    EXPECT_EQ(oCopy.m_vfWidth[0], 2.0f);
}

TEST(qCThickLine3d, RoundTripsAndMendsWidthCounts)
{
    qCThickLine3d oSaved = ThickLineTest_Make({2.0f, 4.0f, 8.0f});
    for (bool bBinary : {false, true})
    {
        qCThickLine3d oLoaded;
        qCThickLineTestValue oIn{&oSaved}, oOut{&oLoaded};
        ASSERT_TRUE(qMathSerTest::_Load(qMathSerTest::_Save(oIn, bBinary), oOut, bBinary));
        ASSERT_EQ(oLoaded.m_vfWidth.GetLength(), 3u);
        EXPECT_EQ(oLoaded.m_vfWidth[2], 8.0f);
        EXPECT_EQ(oLoaded.m_vPoints[2], qCVec3(2.0f, 0.0f, 0.0f));
    }
    // Two widths for three points: padded with 1; four: cut.
    for (unsigned int uWidths : {2u, 4u})
    {
        qCThickLine3d oOdd = ThickLineTest_Make({2.0f, 4.0f, 8.0f});
        // The public width list is resized without touching the three points, which makes the
        // mismatch. The last width is then set to 5: with two widths it replaces the 4, with four
        // it is the surplus one.
        oOdd.m_vfWidth.SetLength(uWidths, true);
        oOdd.m_vfWidth[uWidths - 1] = 5.0f;
        qCThickLine3d oLoaded;
        qCThickLineTestValue oIn{&oOdd}, oOut{&oLoaded};
        ASSERT_TRUE(qMathSerTest::_Load(qMathSerTest::_Save(oIn, false), oOut, false));
        ASSERT_EQ(oLoaded.m_vfWidth.GetLength(), 3u) << uWidths;
        // Padding gives the third point 1, while cutting drops the surplus 5 and keeps the
        // original 8.
        EXPECT_EQ(oLoaded.m_vfWidth[2], uWidths == 2 ? 1.0f : 8.0f) << uWidths;
    }
    EXPECT_STREQ(qCTRegisterClass<qCThickLine3d>::ms_pMetaClass->GetLabel().m_sz, "Soldiers path");
    EXPECT_EQ(qCTRegisterClass<qCThickLine3d>::ms_pMetaClass->GetSuperClass()->GetId(), 2376391u);
}

TEST(qCThickLine3d, AStreamHoldsThePointsThenTheWidths)
{
    // Two points, then two widths, as a stream holds them value by value.
    qMathSerTest::qCScriptedLoader oLoader({2, 1, 2, 3, 4, 5, 6, 2, 0.5, 0.25});
    qCThickLine3d o;
    ASSERT_TRUE(o.Serialize(oLoader));
    ASSERT_EQ(o.m_vPoints.GetLength(), 2u);
    EXPECT_EQ(o.m_vPoints[0], qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_vPoints[1], qCVec3(4.0f, 5.0f, 6.0f));
    ASSERT_EQ(o.m_vfWidth.GetLength(), 2u);
    EXPECT_EQ(o.m_vfWidth[0], 0.5f);
    EXPECT_EQ(o.m_vfWidth[1], 0.25f);
    // The values end after the points, so the base part succeeds and the width read fails.
    // Serialize returns before it would pad the widths with 1.
    qMathSerTest::qCScriptedLoader oNoWidths({2, 1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(qCThickLine3d().Serialize(oNoWidths)) << "the widths missing fail the whole";
}
