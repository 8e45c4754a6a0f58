/*
 * Checks how a qCLine3d is measured, sampled, walked along, searched and built, and how the
 * editing, picking and drawing adapters act on it. Most tests run a table of named cases whose
 * expected values can be worked out by hand, often on one bent line with segments of length 2, 4
 * and 1. The adapter tests wrap a local line in a subject that refers to the line itself, then
 * look at its points, its boxes or the log of a recording renderer. Several blocks apply edits in
 * sequence to one line, so their later expectations depend on the earlier calls.
 */
#include "Common/Math/qLine3d.h"

#include <gtest/gtest.h>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qLine3dAdapters.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace
{
qCLine3d _qLine3dTestMake(std::initializer_list<qCVec3> a_l)
{
    qCLine3d o;
    for (qCVec3 const& v : a_l)
        o.AddPoint(v);
    return o;
}

// Segments of length 2, 4 and 1: a turn to Z, then one to X.
qCLine3d _qLine3dTestBent()
{
    return _qLine3dTestMake({{0, 0, 0}, {2, 0, 0}, {2, 0, 4}, {3, 0, 4}});
}

// Compares each component with an absolute tolerance of 1e-5, which suits the small coordinates
// used here. The case name is added to a failure, since a table loop would not tell which row
// broke.
void _qLine3dTestNear(qCVec3 const& a_v, qCVec3 const& a_vWant, char const* a_szName)
{
    EXPECT_NEAR(a_v.m_fX, a_vWant.m_fX, 1e-5f) << a_szName;
    EXPECT_NEAR(a_v.m_fY, a_vWant.m_fY, 1e-5f) << a_szName;
    EXPECT_NEAR(a_v.m_fZ, a_vWant.m_fZ, 1e-5f) << a_szName;
}

qCSubject _qLine3dTestSubject(qCLine3d& a_roLine, unsigned int a_uIndex)
{
    qCVariant oValue;
    // The value refers to a_roLine rather than to a copy: EditingAdapters expects the same address
    // back. The line must therefore outlive the subject.
    oValue.Construct(&a_roLine, *qCTRegisterClass<qCLine3d>::ms_pMetaClass, false);
    return qCSubject(oValue, nullptr, a_uIndex);
}
} // namespace

TEST(qCLine3d, PositionAtLength)
{
    // On the bent line, length 4 uses up the first 2 and goes 2 into the segment of length 4, so
    // it answers (2, 0, 2). Length 2 lands on the joint itself. The rows with a doubled first
    // point make sure a zero-length segment is not divided by.
    struct
    {
        char const* m_szName;
        qCLine3d m_oLine;
        float m_fLength;
        qCVec3 m_vWant;
    } const aCases[] = {
        {"zero", _qLine3dTestBent(), 0.0f, {0, 0, 0}},
        {"at a joint", _qLine3dTestBent(), 2.0f, {2, 0, 0}},
        {"inside", _qLine3dTestBent(), 4.0f, {2, 0, 2}},
        {"at the end", _qLine3dTestBent(), 7.0f, {3, 0, 4}},
        {"beyond", _qLine3dTestBent(), 100.0f, {3, 0, 4}},
        {"negative extrapolates", _qLine3dTestBent(), -1.0f, {-1, 0, 0}},
        {"empty line", qCLine3d(), 1.0f, {0, 0, 0}},
        {"one point", _qLine3dTestMake({{1, 2, 3}}), 1.0f, {1, 2, 3}},
        {"zero-length segment", _qLine3dTestMake({{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}), -1.0f, {1, 0, 0}},
        {"after a zero-length segment", _qLine3dTestMake({{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0.5f, {1.5f, 0, 0}},
    };
    for (auto const& c : aCases)
        _qLine3dTestNear(c.m_oLine.ComputePositionAtLength(c.m_fLength), c.m_vWant, c.m_szName);
    // The segments add up to 2 + 4 + 1; a single point has no segment to add.
    EXPECT_FLOAT_EQ(_qLine3dTestBent().ComputeTotalLength(), 7.0f);
    EXPECT_EQ(_qLine3dTestMake({{1, 2, 3}}).ComputeTotalLength(), 0.0f);
    // Segment 3 of an empty line must give the zero vector, not an index past the points.
    EXPECT_EQ(qCLine3d().ComputePosition(qCLine3dPosition{3, 0.5f}), qCVec3());
    // A quarter of segment 1, which is 4 long and runs along Z from (2, 0, 0).
    _qLine3dTestNear(_qLine3dTestBent().ComputePosition(qCLine3dPosition{1, 0.25f}), {2, 0, 1}, "position");
}

TEST(qCLine3d, TangentLerp)
{
    // Row "segment 0": the first tangent is (1, 0, 0), the second is (2, 0, 4) normalized,
    // (0.447214, 0, 0.894427), and half of each gives (0.723607, 0, 0.447214). In the duplicated
    // joint row the ratio 0 leaves only the first tangent, whose two points coincide.
    struct
    {
        char const* m_szName;
        qCLine3d m_oLine;
        qCLine3dPosition m_oPosition;
        qCVec3 m_vWant;
    } const aCases[] = {
        {"two points", _qLine3dTestMake({{0, 0, 0}, {0, 0, 3}}), {0, 0.5f}, {0, 0, 1}},
        {"segment 0", _qLine3dTestBent(), {0, 0.5f}, {0.723607f, 0, 0.447214f}},
        {"middle", _qLine3dTestBent(), {1, 0.25f}, {0.396040f, 0, 0.913357f}},
        {"last", _qLine3dTestBent(), {2, 0.5f}, {0.621268f, 0, 0.485071f}},
        {"duplicated joint gives a zero tangent", _qLine3dTestMake({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}), {0, 0.0f}, {0, 0, 0}},
        {"fewer than two points", _qLine3dTestMake({{1, 1, 1}}), {0, 0.5f}, {0, 0, 0}},
    };
    for (auto const& c : aCases)
        _qLine3dTestNear(c.m_oLine.ComputeTangentLerp(c.m_oPosition), c.m_vWant, c.m_szName);
}

TEST(qCLine3d, MovesAlongBothWays)
{
    // Row "across a joint": from the middle of segment 1 the first 2 of 2.5 reach its end, and the
    // remaining 0.5 is half of the last segment. Row "back across a joint" ends at 0.875 because
    // 0.5 is left to go back on a segment of length 4.
    struct
    {
        char const* m_szName;
        qCLine3dPosition m_oFrom;
        float m_fDistance;
        bool m_bForwardOnly;
        qCLine3dPosition m_oWant;
        bool m_bEnd;
    } const aCases[] = {
        {"ends at a segment start", {0, 0.5f}, 1.0f, true, {1, 0.0f}, false},
        {"across a joint", {1, 0.5f}, 2.5f, true, {2, 0.5f}, false},
        {"past the end", {0, 0.0f}, 100.0f, true, {2, 1.0f}, true},
        {"zero at the end", {2, 1.0f}, 0.0f, true, {2, 1.0f}, true},
        {"zero before the end", {2, 0.5f}, 0.0f, true, {2, 0.5f}, false},
        {"forward through MoveLinear", {0, 0.0f}, 3.0f, false, {1, 0.25f}, false},
        {"back across a joint", {2, 0.5f}, -1.0f, false, {1, 0.875f}, false},
        {"back inside a segment", {1, 0.5f}, -1.0f, false, {1, 0.25f}, false},
        {"back past the start", {1, 0.5f}, -100.0f, false, {0, 0.0f}, true},
        {"segment past the end is the last", {9, 0.5f}, 0.25f, true, {2, 0.75f}, false},
        {"no number moves nothing", {1, 0.5f}, std::nanf(""), false, {1, 0.5f}, false},
        {"no number forward moves nothing", {1, 0.5f}, std::nanf(""), true, {1, 0.5f}, false},
    };
    qCLine3d const oLine = _qLine3dTestBent();
    for (auto const& c : aCases)
    {
        // The move changes the position in place, so each case works on a copy of its start.
        qCLine3dPosition o = c.m_oFrom;
        // The flag picks the function under test: MoveForwardLinear directly, or MoveLinear, which
        // chooses the direction by the sign.
        bool const bEnd = c.m_bForwardOnly ? oLine.MoveForwardLinear(o, c.m_fDistance) : oLine.MoveLinear(o, c.m_fDistance);
        EXPECT_EQ(bEnd, c.m_bEnd) << c.m_szName;
        EXPECT_EQ(o.m_uSegment, c.m_oWant.m_uSegment) << c.m_szName;
        EXPECT_NEAR(o.m_fRatio, c.m_oWant.m_fRatio, 1e-6f) << c.m_szName;
    }
    // Lines without a segment have nowhere to go and never index past their points.
    for (qCLine3d const& o : {qCLine3d(), _qLine3dTestMake({{1, 0, 0}})})
    {
        // Segment 4 exists on neither line. Both moves return before touching the position, so
        // ComputePosition below still gets this index.
        qCLine3dPosition oPos{4, 0.5f};
        EXPECT_TRUE(o.MoveLinear(oPos, 1.0f));
        EXPECT_TRUE(o.MoveLinear(oPos, -1.0f));
        EXPECT_EQ(o.ComputePosition(oPos), o.m_vPoints.GetLength() ? qCVec3(1, 0, 0) : qCVec3());
    }
}

TEST(qCLine3d, NearestPoints)
{
    // Row "tie": both arms of the V are nearest at their outer ends, each at a squared distance of
    // 1 + 1 = 2, and the first arm must win. A line with one point returns that point but FLT_MAX
    // as the distance, because only segments are measured.
    struct
    {
        char const* m_szName;
        qCLine3d m_oLine;
        qCVec3 m_vQuery;
        float m_fSquare;
        qCVec3 m_vWant;
        qCLine3dPosition m_oWant;
    } const aCases[] = {
        {"inside a segment", _qLine3dTestBent(), {2.5f, 0, 3}, 0.25f, {2, 0, 3}, {1, 0.75f}},
        {"a joint: the first segment", _qLine3dTestBent(), {2, 0, 0}, 0.0f, {2, 0, 0}, {0, 1.0f}},
        {"tie: the first segment", _qLine3dTestMake({{-1, 0, 1}, {0, 0, 0}, {1, 0, 1}}), {0, 0, 2}, 2.0f, {-1, 0, 1}, {0, 0.0f}},
        {"one point", _qLine3dTestMake({{1, 2, 3}}), {0, 0, 0}, FLT_MAX, {1, 2, 3}, {0, 0.0f}},
        {"empty", qCLine3d(), {0, 0, 0}, FLT_MAX, {0, 0, 0}, {0, 0.0f}},
    };
    for (auto const& c : aCases)
    {
        // The outputs start with values no case expects, here and in the position below, so a
        // result that was not written shows up even for the empty line.
        qCVec3 v(9.0f);
        EXPECT_FLOAT_EQ(c.m_oLine.GetNearestPoint(c.m_vQuery, v), c.m_fSquare) << c.m_szName;
        _qLine3dTestNear(v, c.m_vWant, c.m_szName);
        qCLine3dPosition o{7, 7.0f};
        EXPECT_FLOAT_EQ(c.m_oLine.GetNearestPoint(c.m_vQuery, o), c.m_fSquare) << c.m_szName;
        EXPECT_EQ(o.m_uSegment, c.m_oWant.m_uSegment) << c.m_szName;
        EXPECT_FLOAT_EQ(o.m_fRatio, c.m_oWant.m_fRatio) << c.m_szName;
    }
    // 99 marks the index as untouched: a line without points must leave it alone.
    unsigned int u = 99;
    EXPECT_EQ(qCLine3d().GetNearestControlPoint(qCVec3(), u), FLT_MAX);
    EXPECT_EQ(u, 99u);
    // The squared distances are 9, 1 and 1.
    EXPECT_FLOAT_EQ(_qLine3dTestMake({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}).GetNearestControlPoint(qCVec3(3, 0, 0), u), 1.0f);
    EXPECT_EQ(u, 1u);                                   // the first of two equal points
}

TEST(qCLine3d, InsideClosedOutlineOnXZ)
{
    // The outline lies at Y = 7 while the queries use other heights, so the test fails if Y enters
    // the result. It has four points and does not repeat the first, which leaves closing it to the
    // function.
    qCLine3d const oSquare = _qLine3dTestMake({{-1, 7, -1}, {1, 7, -1}, {1, 7, 1}, {-1, 7, 1}});
    struct
    {
        qCVec3 m_v;
        bool m_bInside;
    } const aCases[] = {
        {{0, 50, 0}, true}, {{0.5f, -3, -0.5f}, true}, {{2, 7, 0}, false}, {{0, 0, -1.5f}, false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(oSquare.IsPointInsideClosedPolygon(c.m_v), c.m_bInside) << c.m_v.m_fX << " " << c.m_v.m_fZ;
    EXPECT_FALSE(qCLine3d().IsPointInsideClosedPolygon(qCVec3()));
    EXPECT_NEAR(Angle2D(1, 0, -1, -0.001f), -3.1406f, 1e-3f);   // brought back into -pi..pi
}

TEST(qCLine3d, Builders)
{
    qCLine3d o;
    o.SetAsCircle(2.0f, 8, qCVec3(1, 2, 3), qCVec3::UnitX, qCVec3::UnitZ, true);
    ASSERT_EQ(o.m_vPoints.GetLength(), 9u);
    // Compared exactly, not within a tolerance: the closing point must coincide with the first.
    EXPECT_EQ(o.m_vPoints[8], o.m_vPoints[0]);
    // Angle 0 goes along the second axis, so the point is the centre (1, 2, 3) plus 2 along Z.
    EXPECT_EQ(o.m_vPoints[0], qCVec3(1, 2, 5));
    _qLine3dTestNear(o.m_vPoints[2], qCVec3(3, 2, 3), "a quarter turn goes along A");
    // The second call adds its 9 points behind the first 9, because the circle builder does not
    // clear the line.
    o.SetAsCircle(2.0f, 8, qCVec3(1, 2, 3), qCVec3::UnitX, qCVec3::UnitZ, true);
    EXPECT_EQ(o.m_vPoints.GetLength(), 18u);

    qCLine3d oNormal;
    qCVec3 const vNormal(0.0f, 0.6f, 0.8f);
    oNormal.SetAsCircle(3.0f, 12, qCVec3(1, 2, 3), vNormal, false);
    ASSERT_EQ(oNormal.m_vPoints.GetLength(), 12u);
    // The axes are derived from the normal, so the test checks what holds for whichever pair is
    // picked: each point is one radius from the centre and lies in the plane across the normal.
    for (qCVec3 const& p : oNormal.m_vPoints)
    {
        EXPECT_NEAR((p - qCVec3(1, 2, 3)).GetNorm(), 3.0f, 1e-5f);
        EXPECT_NEAR((p - qCVec3(1, 2, 3)).Dot(vNormal), 0.0f, 1e-5f);
    }

    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 holds the translation, so the circle is centred on (5, 0, 0).
    m.m_af[3][0] = 5.0f;
    qCLine3d oMatrix;
    oMatrix.SetAsCircle(1.0f, 4, m, false);
    _qLine3dTestNear(oMatrix.m_vPoints[0], qCVec3(5, 0, 1), "Z row at angle 0");
    _qLine3dTestNear(oMatrix.m_vPoints[1], qCVec3(6, 0, 0), "X row a quarter on");

    // o still holds the 18 points of the two circles; a count of 4 shows that the straight line
    // replaced them.
    o.SetAsStraightLine(qCVec3(0, 0, 0), qCVec3(3, 0, 6), 3);
    ASSERT_EQ(o.m_vPoints.GetLength(), 4u);
    _qLine3dTestNear(o.m_vPoints[1], qCVec3(1, 0, 2), "step");
    _qLine3dTestNear(o.m_vPoints[3], qCVec3(3, 0, 6), "end");
    // With zero segments only the start remains, and the target point goes unused.
    o.SetAsStraightLine(qCVec3(4, 0, 0), qCVec3(3, 0, 6), 0);
    ASSERT_EQ(o.m_vPoints.GetLength(), 1u);
    EXPECT_EQ(o.m_vPoints[0], qCVec3(4, 0, 0));

    qCVariant oValue;
    oValue.Construct(&oMatrix, *qCTRegisterClass<qCLine3d>::ms_pMetaClass, false);
    EXPECT_EQ(qCLine3d::PointsCount(oValue), 4u);
    // The circle was left open, so its 4 points make 3 segments.
    EXPECT_EQ(qCLine3d::SegmentsCount(oValue), 3u);
    EXPECT_EQ(qCLine3d::SegmentsCount(qCVariant()), 0u);
}

// The indexed point accessors behind an editor's function property: point i
// read and written; an index past the points (the whole-value index too)
// reads the origin and writes nothing.
TEST(qCLine3d, IndexedPointAccessors)
{
    qCTFunctionsMetaProperty<qCLine3d, qCVec3> const oProperty(&_qCLine3d_GetPtPos, &_qCLine3d_SetPtPos);
    qCLine3d o = _qLine3dTestMake({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
    struct Case
    {
        unsigned int uIndex;
        qCVec3 vRead;
    } const aCases[] = {{0, {0, 0, 0}}, {1, {1, 2, 3}}, {2, {4, 5, 6}}, {3, {0, 0, 0}}, {0xFFFFFFFFu, {0, 0, 0}}};
    for (Case const& c : aCases)
    {
        qCVariant oRead;
        // Read before the write below, so each index still shows its initial point.
        oProperty._GetValue(&o, oRead, c.uIndex, 0);
        EXPECT_EQ(oRead.GetValue<qCVec3>(), c.vRead) << c.uIndex;
        // The index goes into Z, so each point within the line gets a value of its own: index 2
        // writes (7, 8, 2).
        qCVec3 vWritten(7, 8, float(c.uIndex % 16));
        qCVariant oValue;
        oValue.Construct(&vWritten, *qTGetMetaType<qCVec3>(), false);
        oProperty._SetValue(&o, oValue, c.uIndex, 0);
        // A write past the points must not lengthen the line.
        ASSERT_EQ(o.m_vPoints.GetLength(), 3u) << c.uIndex;
        if (c.uIndex < 3)
        {
            EXPECT_EQ(o.m_vPoints[c.uIndex], vWritten);
        }
    }
    // Written at index 2, this must survive the two later writes at indices past the end.
    EXPECT_EQ(o.m_vPoints[2], qCVec3(7, 8, 2));
}

TEST(qCLine3d, EditingAdapters)
{
    qCLine3d const oThree = _qLine3dTestMake({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    {
        // Each block edits its own copy of the three points, so the blocks do not depend on each
        // other.
        qCLine3d o = oThree;
        // Duplicating segment 1 doubles both of its points, which turns A B C into A B B C C. The
        // returned index 2 is the new segment from the second B to the first C.
        qCSubject const oCopy = qCLine3dSegmentDuplicateAdapter().Duplicate(_qLine3dTestSubject(o, 1));
        ASSERT_EQ(o.m_vPoints.GetLength(), 5u);
        qCVec3 const aWant[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}};
        for (unsigned int u = 0; u < 5; ++u)
            EXPECT_EQ(o.m_vPoints[u], aWant[u]) << u;
        EXPECT_EQ(oCopy.m_uIndex, 2u);
        EXPECT_EQ(oCopy.m_oValue.GetValuePtr(), &o);
        // The duplicate made zero-length joints: sampling still answers points on the line.
        _qLine3dTestNear(o.ComputePositionAtLength(1.0f), qCVec3(1, 0, 0), "at a zero-length joint");
    }
    {
        qCLine3d o = oThree;
        // Deleting a segment removes both of its end points, so only the third point of the line
        // is left.
        qCLine3dSegmentDeleteAdapter().Delete(_qLine3dTestSubject(o, 0));
        ASSERT_EQ(o.m_vPoints.GetLength(), 1u);
        EXPECT_EQ(o.m_vPoints[0], qCVec3(1, 0, 1));
        qCLine3dSegmentDeleteAdapter().Delete(_qLine3dTestSubject(o, 0));   // no segment left: nothing
        EXPECT_EQ(o.m_vPoints.GetLength(), 1u);
    }
    {
        qCLine3d o = oThree;
        // From here the calls build on each other: A B C becomes A B B C, and deleting point 0
        // leaves B B C.
        EXPECT_EQ(qCLine3dPtDuplicateAdapter().Duplicate(_qLine3dTestSubject(o, 1)).m_uIndex, 1u);
        ASSERT_EQ(o.m_vPoints.GetLength(), 4u);
        EXPECT_EQ(o.m_vPoints[2], qCVec3(1, 0, 0));
        qCLine3dPtDeleteAdapter().Delete(_qLine3dTestSubject(o, 0));
        EXPECT_EQ(o.m_vPoints[0], qCVec3(1, 0, 0));
        // Point 2 is now C at (1, 0, 1), which the move lifts to (1, 1, 1).
        qCLine3dPtMove3dAdapter().Move(_qLine3dTestSubject(o, 2), qCVec3(0, 1, 0));
        qCLine3dPtMove3dAdapter().Move(_qLine3dTestSubject(o, 3), qCVec3(0, 1, 0));   // past the end
        EXPECT_EQ(o.m_vPoints[2], qCVec3(1, 1, 1));
        // Moving segment 0 shifts points 0 and 1 and must leave point 2 where it is.
        qCLine3dSegmentMove3dAdapter().Move(_qLine3dTestSubject(o, 0), qCVec3(0, 0, 2));
        EXPECT_EQ(o.m_vPoints[0], qCVec3(1, 0, 2));
        EXPECT_EQ(o.m_vPoints[1], qCVec3(1, 0, 2));
        EXPECT_EQ(o.m_vPoints[2], qCVec3(1, 1, 1));
    }
}

TEST(qCLine3d, PickAndDrawAdapters)
{
    qCLine3d o = _qLine3dTestMake({{0, 0, 0}, {1, 0, 0}, {1, 2, 1}});
    // An inverted box, with its minimum above its maximum, is the expected answer wherever nothing
    // can be picked.
    qCBox3 const oEmpty(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
    // The whole-line adapters are found through the class.
    qCSubject const oWhole = _qLine3dTestSubject(o, 0);
    auto const* pPick = static_cast<qIPick3dAccess const*>(oWhole.FindApi(*qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass, true));
    auto const* pDraw = static_cast<qIDraw3dAccess const*>(oWhole.FindApi(*qCTRegisterClass<qIDraw3dAccess>::ms_pMetaClass, true));
    auto const* pMove = static_cast<qIMove3dAccess const*>(oWhole.FindApi(*qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, true));
    ASSERT_TRUE(pPick && pDraw && pMove);

    // The boxes carry a margin that differs by part: 0.2 around a point, 0.1 around a segment and
    // none around the whole line. Point 2 is the last one, so no segment starts there and that row
    // expects the empty box.
    struct
    {
        char const* m_szName;
        qIPick3dAccess const* m_pPick;
        unsigned int m_uIndex;
        qCBox3 m_oWant;
    } const aCases[] = {
        {"line", pPick, 0, qCBox3(qCVec3(0, 0, 0), qCVec3(1, 2, 1))},
        {"point", new qCLine3dPtPick3dAdapter(), 1, qCBox3(qCVec3(0.8f, -0.2f, -0.2f), qCVec3(1.2f, 0.2f, 0.2f))},
        {"point past the end", new qCLine3dPtPick3dAdapter(), 3, oEmpty},
        {"segment", new qCLine3dSegmentPick3dAdapter(), 1, qCBox3(qCVec3(0.9f, -0.1f, -0.1f), qCVec3(1.1f, 2.1f, 1.1f))},
        {"last point is no segment", new qCLine3dSegmentPick3dAdapter(), 2, oEmpty},
    };
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    for (bool bPickable : {true, false})
    {
        // With the flag off, each row expects the empty box, whatever its index.
        o.m_bPickable = bPickable;
        for (auto const& c : aCases)
        {
            qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
            c.m_pPick->GetBoundingBox(_qLine3dTestSubject(o, c.m_uIndex), oBox);
            EXPECT_EQ(oBox.m_b3Box, bPickable ? c.m_oWant : oEmpty) << c.m_szName << " pickable " << bPickable;
        }
        // Not pickable is still drawn.
        oRenderer.Clear();
        pDraw->Draw(oWhole, oRenderer, oInfo);
        qCLine3dPtDraw3dAdapter().Draw(_qLine3dTestSubject(o, 2), oRenderer, oInfo);
        // The whole line logs its two segments; the point adapter then adds a box reaching 0.1
        // around point 2 and a circle of radius 0.5.
        EXPECT_EQ(oRenderer.Log(), "LineWC (0|0|0) (1|0|0) w1 c(1 1 1 1) [WDT s1]\n"
                                   "LineWC (1|0|0) (1|2|1) w1 c(1 1 1 1) [WDT s1]\n"
                                   "AABox (0.9|1.9|0.9) (1.1|2.1|1.1) c(1 1 1 1) [WDT s1]\n"
                                   "Circle (1|2|1) r0.5 axes (1|0|0)(0|0|1) c(1 1 1 1) [WDT s1]\n");
    }
    // Only the adapters made with new in the table are deleted; pPick came from the class lookup
    // and is left alone. The pointer is cast down to the adapter class and then up to
    // qIMetaAdapter for the delete.
    for (auto const& c : aCases)
        if (c.m_pPick != pPick)
            delete static_cast<qIMetaAdapter const*>(static_cast<qCTLine3dAdapter<qIPick3dAccess> const*>(c.m_pPick));

    // The segment shows only under an emphasis, as a wide line in the info's colour.
    qCLine3dSegmentDraw3dAdapter const oSegment;
    oRenderer.Clear();
    oSegment.Draw(_qLine3dTestSubject(o, 0), oRenderer, oInfo);
    EXPECT_TRUE(oRenderer.m_vDrawn.empty());
    // The first pass sets the main emphasis and the second the secondary one, each on a fresh
    // info, so either must be enough on its own.
    for (int i = 0; i < 2; ++i)
    {
        qCDebugDrawInfo oEmphasis;
        (i ? oEmphasis.m_bSecondaryEmphasis : oEmphasis.m_bEmphasis) = true;
        oRenderer.Clear();
        oSegment.Draw(_qLine3dTestSubject(o, 0), oRenderer, oEmphasis);
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_vPoints, (std::vector<qCVec3>{qCVec3(0, 0, 0), qCVec3(1, 0, 0)}));
    }
    // Hiding the line stops the drawing, unlike switching off picking, which the loop above showed
    // has no effect on it.
    o.SetVisible(false);
    oRenderer.Clear();
    pDraw->Draw(oWhole, oRenderer, oInfo);
    EXPECT_TRUE(oRenderer.m_vDrawn.empty());

    // The line is hidden and not pickable by now, yet the move still applies: (1, 2, 1) becomes
    // (2, 3, 2).
    pMove->Move(oWhole, qCVec3(1, 1, 1));
    EXPECT_EQ(o.m_vPoints[2], qCVec3(2, 3, 2));
}
