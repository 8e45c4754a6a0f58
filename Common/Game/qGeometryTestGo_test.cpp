// The geometry-intersection test's colours against the intersection function,
// its bounds switches, the frustum test's polyline, its point and box colours,
// nothing drawn for a flat rectangle, and both stored forms.
#include "Common/Game/qGeometryTestGo.h"

#include <gtest/gtest.h>

#include "Common/Math/qGeometry.h"
#include "Common/Game/qTestGoDraw_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"


// These tests set fields, call DebugDraw on a recording renderer and compare what was recorded
// with expected text or points; the storage tests save, load and hand-write records. Draw entries
// are addressed by index, so the expected counts and positions depend on the order of the draw
// calls in DebugDraw. The helpers for recording, saving and loading come from the included test
// utilities.
TEST(qCGeomtryIntersectTestGo, ColoursFollowTheIntersectionAndBoundsShowOnRequest)
{
    struct Case
    {
        char const* m_szName;
        qCVec3 m_vSphere;
        bool m_bHit;                                // what the function answers there
        bool m_bSphere1, m_bBox1, m_bSphere2;
        char const* m_szDrawn;
    };
    // A drawn cone records as eight lines and one base circle, nine entries in all, and only the
    // blue differs between a hit and a miss.
    std::string const sCone = "LineWC c(0 0 1 1) x8; Circle r1 c(0 0 1 1)", sDarkCone = "LineWC c(0 0 0.5 1) x8; Circle r1 c(0 0 0.5 1)";
    // The cone stays at its default, apex (1, 0, 0) and base of radius 1 at z = 1. The sphere at z
    // = 3 reaches down only to z = 2, short of the base. The one at (2.5, 0, 1) has the rim point
    // (2, 0, 1) just 0.5 from its centre, so it meets the cone.
    Case const aCases[] = {
        {"defaults: apart", qCVec3(-1.0f, 0.0f, 0.0f), false, false, false, false, "; Sphere r1 c(0 0.5 0 1)"},
        {"sphere inside the cone", qCVec3(1.0f, 0.0f, 0.5f), true, false, false, false, "; Sphere r1 c(0 1 0 1)"},
        {"beyond the base", qCVec3(1.0f, 0.0f, 3.0f), false, false, false, false, "; Sphere r1 c(0 0.5 0 1)"},
        {"touching the rim, every bound", qCVec3(2.5f, 0.0f, 1.0f), true, true, true, true,
         "; Circle r1 c(1 1 1 1) x3; AABox c(1 1 1 1); Sphere r1 c(0 1 0 1); Circle r1 c(1 1 1 1) x3"},
        {"apart, the cone's box only", qCVec3(-1.0f, 0.0f, 0.0f), false, false, true, false,
         "; AABox c(1 1 1 1); Sphere r1 c(0 0.5 0 1)"},
    };
    for (Case const& c : aCases)
    {
        qCGeomtryIntersectTestGo oTest;
        oTest.m_oSphere2.m_v3Center = c.m_vSphere;
        oTest.m_bDisplayBoundingSphere1 = c.m_bSphere1;
        oTest.m_bDisplayBoundingAABox1 = c.m_bBox1;
        oTest.m_bDisplayBoundingSphere2 = c.m_bSphere2;
        qCCone const& k = oTest.m_oCone1;
        // Checks the function's own answer first, so that a change in the geometry is not mistaken
        // for a wrong colour.
        ASSERT_EQ(qGeometry::SphereIntersectsCone(c.m_vSphere, 1.0f, k.m_v3Apex, k.m_v3At, k.m_fHeight, k.m_fHalfAngle), c.m_bHit)
            << c.m_szName;
        qCRecordingImRenderer oRenderer;
        oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
        EXPECT_EQ(qTestDrawSummary(oRenderer), (c.m_bHit ? sCone : sDarkCone) + c.m_szDrawn) << c.m_szName;
    }
}

TEST(qCGeomtryIntersectTestGo, TheConeTakesTheInfosDefaultOptionsAndTheBoundsFreshOnes)
{
    qCGeomtryIntersectTestGo oTest;
    oTest.m_bDisplayBoundingSphere2 = true;
    qCDebugDrawInfo oInfo;
    // Neither value is the default, so an entry that took the info's options can be told from one
    // that started fresh.
    oInfo.m_oDefaultOptions.m_fSize = 3.0f;
    oInfo.m_oDefaultOptions.m_bDepthTest = false;
    qCRecordingImRenderer oRenderer;
    oTest.DebugDraw(oRenderer, oInfo);
    // Nine entries for the cone, one for the sphere and three circles for its bound make 13, which
    // puts the last circle at index 12.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 13u);
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_oOptions.m_fSize, 3.0f);
    EXPECT_FALSE(oRenderer.m_vDrawn[0].m_oOptions.m_bDepthTest);
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_oOptions.m_fSize, 1.0f);
    EXPECT_TRUE(oRenderer.m_vDrawn.back().m_oOptions.m_bDepthTest);
    EXPECT_EQ(oRenderer.Log(12), "Circle (-1|0|0) r1 axes (-1|1|0)(1|1|0) c(1 1 1 1) [WDT s1]\n");
}

// Rebuilds the polyline from the recorded lines and compares all 21 points with values worked out
// by hand.
TEST(qCFrustumTestGo, DrawsTheOutlineAndEachSidesEdgeBeyondTheRectangle)
{
    qCFrustumTestGo oTest;
    // An eye straight above the centre makes the four sides mirror images, so two numbers describe
    // every projected point.
    oTest.m_v3EyePos = qCVec3(0.0f, 0.0f, 4.0f);
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qColors::Yellow;
    qCRecordingImRenderer oRenderer;
    oTest.DebugDraw(oRenderer, oInfo);
    // Twenty lines, the eye, the tested point and the box.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 23u);
    // The polyline back from its 20 lines.
    std::vector<qCVec3> vPoints{oRenderer.m_vDrawn[0].m_vPoints[0]};
    for (unsigned int u = 0; u < 20; ++u)
    {
        ASSERT_EQ(oRenderer.m_vDrawn[u].m_vPoints.size(), 2u) << u;
        // A line has to begin where the one before it ended; a gap would mean that the points were
        // not drawn as one strip.
        EXPECT_EQ(oRenderer.m_vDrawn[u].m_vPoints[0], vPoints.back()) << u;
        EXPECT_EQ(oRenderer.m_vDrawn[u].m_oOptions.m_cColor, qColors::Yellow) << u;
        vPoints.push_back(oRenderer.m_vDrawn[u].m_vPoints[1]);
    }
    // The top side's plane through the eye (0, 0, 4) and the edge y = 1 is 4y + z = 4. The
    // mirrored eye (0, 0, -4) lies 8 / sqrt(17) off it, and moving it back along the normal gives
    // y = 32/17 and z = -4 + 8/17 = -60/17.
    float const a = 32.0f / 17.0f, z = -60.0f / 17.0f;
    qCVec3 const aExpected[21] = {
        {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},             // the outline
        {-1, a, z}, {0, a, z},   {1, a, z},  {1, 1, 0},                           // top side
        {a, 1, z},  {a, 0, z},   {a, -1, z}, {1, -1, 0},                          // right side
        {1, -a, z}, {0, -a, z},  {-1, -a, z}, {-1, -1, 0},                        // bottom side
        {-a, -1, z}, {-a, 0, z}, {-a, 1, z}, {-1, 1, 0},                          // left side
    };
    for (unsigned int u = 0; u < 21; ++u)
    {
        // A tolerance is needed because the projection goes through a normalised plane and rounds.
        EXPECT_NEAR(vPoints[u].m_fX, aExpected[u].m_fX, 1e-5f) << u;
        EXPECT_NEAR(vPoints[u].m_fY, aExpected[u].m_fY, 1e-5f) << u;
        EXPECT_NEAR(vPoints[u].m_fZ, aExpected[u].m_fZ, 1e-5f) << u;
    }
    // Entry 20 follows the lines and, like them, takes the yellow of the info's options.
    EXPECT_EQ(oRenderer.m_vDrawn[20].m_sLine, "Sphere at (0|0|4) r0.2 c(1 1 0 1) [WDT s1]");
}

// The expected colours follow from the pyramid of the eye at (0, 0, 4), whose half width at depth
// z is (4 - z) / 4 for a rectangle of half size 1.
TEST(qCFrustumTestGo, PointGreenOutsideBoxGreenWhollyInsideAndNothingForAFlatRectangle)
{
    struct Case
    {
        char const* m_szName;
        qCVec2 m_vSize;
        qCVec3 m_vPoint;
        qCBox3 m_oBox;
        char const* m_szPoint;                      // the last two lines; empty: nothing drawn at all
        char const* m_szBox;
    };
    qCBox3 const oDefaultBox(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
    // At z = -1 the pyramid is 1.25 wide to each side and at z = -3 it is 1.75, so a box reaching
    // 0.5 fits wholly inside.
    qCBox3 const oDeepBox(qCVec3(-0.5f, -0.5f, -3.0f), qCVec3(0.5f, 0.5f, -1.0f));
    // The default point at (-1, -1, -1) is within 1.25 and therefore red, while x = 3 at the same
    // depth is outside and green. A point between eye and rectangle also counts as outside: the
    // tested volume starts at the rectangle. The default box reaches z = 1, on the eye's side of
    // it, so it is not wholly inside. In the last case one zero half size is enough to give no
    // frustum.
    Case const aCases[] = {
        {"defaults: point inside, box across the rectangle", qCVec2(1.0f, 1.0f), qCVec3(-1.0f, -1.0f, -1.0f), oDefaultBox,
         "Sphere at (-1|-1|-1) r0.1 c(1 0 0 1) [WDT s1]", "AABox (-1|-1|-1) (1|1|1) c(1 0 0 1) [WDT s1]"},
        {"point beside the pyramid, box deep inside", qCVec2(1.0f, 1.0f), qCVec3(3.0f, 0.0f, -1.0f), oDeepBox,
         "Sphere at (3|0|-1) r0.1 c(0 1 0 1) [WDT s1]", "AABox (-0.5|-0.5|-3) (0.5|0.5|-1) c(0 1 0 1) [WDT s1]"},
        {"point between eye and rectangle", qCVec2(1.0f, 1.0f), qCVec3(0.0f, 0.0f, 1.0f), oDeepBox,
         "Sphere at (0|0|1) r0.1 c(0 1 0 1) [WDT s1]", "AABox (-0.5|-0.5|-3) (0.5|0.5|-1) c(0 1 0 1) [WDT s1]"},
        {"zero rectangle", qCVec2(0.0f, 0.0f), qCVec3(0.0f, 0.0f, -2.0f), oDeepBox, "", ""},
        {"zero height", qCVec2(1.0f, 0.0f), qCVec3(0.0f, 0.0f, -2.0f), oDeepBox, "", ""},
    };
    for (Case const& c : aCases)
    {
        qCFrustumTestGo oTest;
        oTest.m_v3EyePos = qCVec3(0.0f, 0.0f, 4.0f);
        oTest.m_v2QuadSize = c.m_vSize;
        oTest.m_v3InsideTestedPoint = c.m_vPoint;
        oTest.m_b3InsideTestedBox = c.m_oBox;
        qCRecordingImRenderer oRenderer;
        oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
        if (!*c.m_szPoint)
        {
            // An empty record shows that the early return comes before any drawing, the point and
            // box included.
            EXPECT_TRUE(oRenderer.m_vDrawn.empty()) << c.m_szName << "\n" << oRenderer.Log();
            continue;
        }
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 23u) << c.m_szName;
        // The log from entry 21 on holds just the point and the box, after the 20 lines and the
        // eye.
        EXPECT_EQ(oRenderer.Log(21), std::string(c.m_szPoint) + "\n" + c.m_szBox + "\n") << c.m_szName;
    }
}

// Uses unequal half sizes and a turned rectangle away from the origin, so that swapped axes or a
// lost position would show.
TEST(qCFrustumTestGo, TheRectangleFollowsItsRotationAndPosition)
{
    qCFrustumTestGo oTest;
    oTest.m_v3QuadPos = qCVec3(10.0f, 0.0f, 0.0f);
    oTest.m_qQuadRot.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.m_v2QuadSize = qCVec2(2.0f, 1.0f);
    // The eye stands 4 in front of the rectangle's centre at x = 10, on its axis.
    oTest.m_v3EyePos = qCVec3(6.0f, 0.0f, 0.0f);
    qCRecordingImRenderer oRenderer;
    oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 23u);
    // Facing +X, the rectangle's X axis is -Z: c0 = T - 2X + Y.
    EXPECT_EQ(oRenderer.Log(0).substr(0, oRenderer.Log(0).find('\n')),
              "LineWC (10|1|2) (10|-1|2) w1 c(1 1 1 1) [WDT s1]");
    // Mirrored eye (14, 0, 0) projected on the top side: beyond the rectangle, above its top edge.
    qCVec3 const q = oRenderer.m_vDrawn[5].m_vPoints[1];
    // Entry 5 runs from point 5 to point 6 of the polyline, and point 6 is the middle of the top
    // side's copied edge. By the same projection as above it lies near (13.53, 1.88, 0).
    EXPECT_GT(q.m_fX, 10.0f);
    EXPECT_GT(q.m_fY, 1.0f);
    EXPECT_NEAR(q.m_fZ, 0.0f, 1e-5f);
}

// Round trips through the text and binary forms, then a record of the older minor and a truncated
// one, both made by editing the saved text.
TEST(qCGeometryTestGos, StoredFormsAndTheGeometryTestsMinorZero)
{
    qCGeomtryIntersectTestGo oGeometry;
    oGeometry.m_oCone1.m_fHeight = 2.5f;
    // SetRadius keeps the squared radius in step, and both are stored; the load is checked for 3
    // and 9.
    oGeometry.m_oSphere2.SetRadius(3.0f);
    oGeometry.m_bDisplayBoundingSphere1 = true;
    oGeometry.m_bDisplayBoundingAABox1 = true;
    qCFrustumTestGo oFrustum;
    oFrustum.m_v3EyePos = qCVec3(0.0f, 0.0f, 4.0f);
    oFrustum.m_qQuadRot.SetFromEuler(qCVec3(0.1f, 0.2f, 0.3f));
    oFrustum.m_v2QuadSize = qCVec2(2.0f, 0.5f);
    oFrustum.m_b3InsideTestedBox = qCBox3(qCVec3(1.0f, 2.0f, 3.0f), qCVec3(4.0f, 5.0f, 6.0f));
    std::string const sGeometry = qTestSaveText(oGeometry), sFrustum = qTestSaveText(oFrustum);
    std::vector<unsigned char> const vGeometry = qTestSaveBinary(oGeometry), vFrustum = qTestSaveBinary(oFrustum);
    // Pass 0 loads the text form and pass 1 the binary one, each into fresh objects so that
    // nothing carries over.
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGeomtryIntersectTestGo oGeometryLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vGeometry, oGeometryLoaded) : qTestLoadText(sGeometry, oGeometryLoaded)) << sGeometry;
        EXPECT_EQ(oGeometryLoaded.m_oCone1.m_fHeight, 2.5f);
        EXPECT_EQ(oGeometryLoaded.m_oCone1.m_v3Apex, qCVec3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(oGeometryLoaded.m_oSphere2.m_fRadius, 3.0f);
        EXPECT_EQ(oGeometryLoaded.m_oSphere2.m_fSquareRadius, 9.0f);
        EXPECT_TRUE(oGeometryLoaded.m_bDisplayBoundingSphere1);
        EXPECT_TRUE(oGeometryLoaded.m_bDisplayBoundingAABox1);
        EXPECT_FALSE(oGeometryLoaded.m_bDisplayBoundingSphere2);
        qCFrustumTestGo oFrustumLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vFrustum, oFrustumLoaded) : qTestLoadText(sFrustum, oFrustumLoaded)) << sFrustum;
        EXPECT_EQ(oFrustumLoaded.m_v3EyePos, oFrustum.m_v3EyePos);
        EXPECT_EQ(oFrustumLoaded.m_qQuadRot.m_fW, oFrustum.m_qQuadRot.m_fW);
        EXPECT_EQ(oFrustumLoaded.m_qQuadRot.m_fY, oFrustum.m_qQuadRot.m_fY);
        EXPECT_EQ(oFrustumLoaded.m_v2QuadSize.m_fX, 2.0f);
        EXPECT_EQ(oFrustumLoaded.m_v2QuadSize.m_fY, 0.5f);
        EXPECT_EQ(oFrustumLoaded.m_v3InsideTestedPoint, qCVec3(-1.0f, -1.0f, -1.0f));
        EXPECT_TRUE(oFrustumLoaded.m_b3InsideTestedBox == oFrustum.m_b3InsideTestedBox);
    }
    // Minor 0 has no box switch: the last two bools are the two sphere switches.
    std::string sMinor0 = qTestReplace(sGeometry, "qCGeomtryIntersectTestGo[941](1.1)", "qCGeomtryIntersectTestGo[941](1.0)");
    // The saved switches are 1, 1, 0, the last three bools of the record. The search runs from the
    // end so as to match that tail.
    size_t const uTail = sMinor0.rfind("b|=1\nb|=1\nb|=0\n");
    ASSERT_NE(uTail, std::string::npos) << sMinor0;
    // Fifteen characters are three records of five. The two that replace them are 0 and 1; a
    // loader that still expected the box switch would take the 1 for it.
    sMinor0.replace(uTail, 15, "b|=0\nb|=1\n");
    qCGeomtryIntersectTestGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_FALSE(oMinor0.m_bDisplayBoundingSphere1);
    EXPECT_FALSE(oMinor0.m_bDisplayBoundingAABox1);
    EXPECT_TRUE(oMinor0.m_bDisplayBoundingSphere2);
    // A value stored ahead of the switches, to show that the older minor changes nothing before
    // them.
    EXPECT_EQ(oMinor0.m_oSphere2.m_fRadius, 3.0f);
    // Cut short: false, not a read past the end.
    qCGeomtryIntersectTestGo oShort;
    // The last true switch is the box switch, so the text ends after the first sphere switch. The
    // version still says 1.1, so the load goes on to ask for a bool that is not there.
    EXPECT_FALSE(qTestLoadText(sGeometry.substr(0, sGeometry.rfind("b|=1\n")), oShort));
}

namespace
{
// A fresh save of the object cut before its own fields: the class table and
// the game-object part, for records written by hand after them.
template <class T>
std::string GeometryTestHead()
{
    T o;
    std::string const s = qTestSaveText(o);
    // Cuts at the first float after the object's header. This works as long as the game-object
    // part stores no float of its own; one added there would move the cut too far forward.
    return s.substr(0, s.find("f|=", s.find("Object=C0\n")));
}
} // namespace

// Written by hand with a different value in each field, so two fields
// swapped in Serialize fail here: each switch set alone tells the three apart.
TEST(qCGeometryTestGos, HandWrittenRecordsFillEachField)
{
    // Thirteen floats: apex, direction, height and half angle of the cone, then centre, radius and
    // squared radius of the sphere. The direction has unit length and 64 is 8 squared, so the
    // values agree with each other.
    std::string const sGeometry = GeometryTestHead<qCGeomtryIntersectTestGo>()
                                  + "f|=1\nf|=2\nf|=3\nf|=0\nf|=1\nf|=0\nf|=4\nf|=0.5\nf|=5\nf|=6\nf|=7\nf|=8\nf|=64\n";
    for (int iSwitch = 0; iSwitch < 3; ++iSwitch)
    {
        std::string sText = sGeometry;
        for (int i = 0; i < 3; ++i)
            sText += i == iSwitch ? "b|=1\n" : "b|=0\n";
        qCGeomtryIntersectTestGo o;
        // The closing brace ends the object that the cut head left open.
        ASSERT_TRUE(qTestLoadText(sText + "}\n", o)) << sText;
        EXPECT_EQ(o.m_oCone1.m_v3Apex, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(o.m_oCone1.m_v3At, qCVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(o.m_oCone1.m_fHeight, 4.0f);
        EXPECT_EQ(o.m_oCone1.m_fHalfAngle, 0.5f);
        EXPECT_EQ(o.m_oSphere2.m_v3Center, qCVec3(5.0f, 6.0f, 7.0f));
        EXPECT_EQ(o.m_oSphere2.m_fRadius, 8.0f);
        EXPECT_EQ(o.m_oSphere2.m_fSquareRadius, 64.0f);
        EXPECT_EQ(o.m_bDisplayBoundingSphere1, iSwitch == 0);
        EXPECT_EQ(o.m_bDisplayBoundingAABox1, iSwitch == 1);
        EXPECT_EQ(o.m_bDisplayBoundingSphere2, iSwitch == 2);
    }

    std::string sFrustum = GeometryTestHead<qCFrustumTestGo>();
    // Value i goes into float i, except that 7 to 10 become 0.1 to 0.4 for the quaternion, stored
    // as x, y, z, w. The half sizes thus get 11 and 12, the point 13 to 15 and the box 16 to 21.
    for (int i = 1; i <= 21; ++i)
        sFrustum += i >= 7 && i <= 10 ? "f|=0." + std::to_string(i - 6) + "\n" : "f|=" + std::to_string(i) + "\n";
    qCFrustumTestGo o;
    ASSERT_TRUE(qTestLoadText(sFrustum + "}\n", o)) << sFrustum;
    EXPECT_EQ(o.m_v3EyePos, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_v3QuadPos, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(o.m_qQuadRot.m_fX, 0.1f);
    EXPECT_EQ(o.m_qQuadRot.m_fY, 0.2f);
    EXPECT_EQ(o.m_qQuadRot.m_fZ, 0.3f);
    EXPECT_EQ(o.m_qQuadRot.m_fW, 0.4f);
    EXPECT_EQ(o.m_v2QuadSize.m_fX, 11.0f);
    EXPECT_EQ(o.m_v2QuadSize.m_fY, 12.0f);
    EXPECT_EQ(o.m_v3InsideTestedPoint, qCVec3(13.0f, 14.0f, 15.0f));
    EXPECT_EQ(o.m_b3InsideTestedBox.m_v3Min, qCVec3(16.0f, 17.0f, 18.0f));
    EXPECT_EQ(o.m_b3InsideTestedBox.m_v3Max, qCVec3(19.0f, 20.0f, 21.0f));
}
