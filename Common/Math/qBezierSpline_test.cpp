// Bezier splines: evaluation forms against each other, sampling and length,
// the closest-parameter search, editor accessors, the stored form and the
// debug drawing seen through a recording renderer.
#include "Common/Math/qBezierSpline.h"

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qMathSerialize_testutil.h"

#include <cmath>

using namespace qMathSerTest;

namespace
{
// Point 0 keeps its default place at the origin, so the curve runs from (0,0,0) to (4,0,0). The
// inner points pull y to opposite sides and one of them lifts z, so mixed-up components or weights
// would show.
qCBezierSpline _Curved()
{
    qCBezierSpline o;
    o.m_vControlPoints[1] = qCVec3(1.0f, 2.0f, 0.0f);
    o.m_vControlPoints[2] = qCVec3(2.0f, -1.0f, 1.0f);
    o.m_vControlPoints[3] = qCVec3(4.0f, 0.0f, 0.0f);
    return o;
}
} // namespace

TEST(qCBezierSpline, EvaluationFormsAgreeAndClamp)
{
    qCBezierSpline o;
    EXPECT_EQ(o.m_uResolution, 40u);
    // The default points lie at x = 0, 1, 2, 3. At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8,
    // giving 0 + 0.375 + 0.75 + 0.375 = 1.5.
    EXPECT_EQ(o.GetPoint(0.5f), qCVec3(1.5f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(o.ComputeDist(), 3.0f);
    // ComputeDist has just filled the samples: 40 intervals need 41 points, the last at t = 1.
    EXPECT_EQ(o.m_vSamples.GetLength(), 41u);
    EXPECT_EQ(o.m_vSamples[40], qCVec3(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(o.m_bSamplesComputed);

    qCBezierSpline const oCurve = _Curved();
    // The values -1 and 2 lie outside the range on purpose: both member forms must clamp them
    // alike. GetSplinePos does not clamp, hence fClamped.
    for (float t : {-1.0f, 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f, 2.0f})
    {
        SCOPED_TRACE(t);
        EXPECT_LT((oCurve.GetPoint(t) - oCurve.Evaluate(t)).GetNorm(), 1e-5f);
        qCVec3 const* const p = oCurve.m_vControlPoints.GetData();
        float const fClamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        EXPECT_LT((qSpline::GetSplinePos(p[0], p[1], p[2], p[3], fClamped) - oCurve.GetPoint(t)).GetNorm(), 1e-5f);
        // The velocity is the slope of the curve.
        if (t > 0.0f && t < 1.0f)
        {
            // A central difference over 2e-3. The parameters used stay far enough from 0 and 1
            // that t + 1e-3 and t - 1e-3 are not clamped. The division magnifies rounding 500
            // times, hence the wider tolerance.
            qCVec3 const vSlope = (oCurve.GetPoint(t + 1e-3f) - oCurve.GetPoint(t - 1e-3f)) / 2e-3f;
            EXPECT_LT((vSlope - oCurve.GetVelocity(t)).GetNorm(), 1e-2f);
        }
    }
    EXPECT_EQ(oCurve.GetPoint(-1.0f), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(oCurve.Evaluate(2.0f), qCVec3(4.0f, 0.0f, 0.0f));

    qCVec3 const p0, p1(1.0f, 0.0f, 0.0f), p2(1.0f, 1.0f, 0.0f), p3(2.0f, 1.0f, 0.0f);
    // The tangent's weights are 3, 2, 1; at t = 0.5: 0.75 (p1-p0) + 0.5 (p2-p1) + 0.25 (p3-p2).
    EXPECT_EQ(qSpline::GetSplineTan(p0, p1, p2, p3, 0.5f), qCVec3(1.0f, 0.5f, 0.0f));
    // At t = 2 the weights are -1, 6, -12 and 8: x = 6 - 12 + 16 = 10 and y = -12 + 8 = -4.
    EXPECT_EQ(qSpline::GetSplinePos(p0, p1, p2, p3, 2.0f), qCVec3(10.0f, -4.0f, 0.0f));   // not clamped
    // 2(1-t)(p1-p0) + 2t(p2-p1) at t = 2 is -2 (1,0,0) + 4 (0,1,0).
    EXPECT_EQ(qCBezierSpline::GetFirstDerivative(p0, p1, p2, 2.0f), qCVec3(-2.0f, 4.0f, 0.0f));   // not clamped
    // Clamped to t = 1, where just 3 (p3-p2) is left.
    EXPECT_EQ(qCBezierSpline::GetFirstDerivative(p0, p1, p2, p3, 2.0f), qCVec3(3.0f, 0.0f, 0.0f)); // clamped

    // Four equal points have zero differences, so there is no direction to normalise at any t; the
    // result must be zero and not NaN.
    qCBezierSpline oFlat;
    for (auto& rv : oFlat.m_vControlPoints)
        rv = qCVec3(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(oFlat.GetDirection(0.5f), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(o.GetDirection(0.3f), qCVec3(1.0f, 0.0f, 0.0f));

    // Fewer than four points: no curve, nothing read past them.
    qCBezierSpline oShort;
    oShort.m_vControlPoints.SetLength(3, true);
    EXPECT_EQ(oShort.GetPoint(0.5f), qCVec3());
    EXPECT_EQ(oShort.Evaluate(0.5f), qCVec3());
    EXPECT_EQ(oShort.Ui_GetWorldTargetPos2(), qCVec3());
    // The reset does not bring back the fourth point, so this spline still has too few points to
    // evaluate.
    oShort.ResetPoints();
    EXPECT_EQ(oShort.m_vControlPoints[2], qCVec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(oShort.m_vControlPoints.GetLength(), 3u);
}

TEST(qCBezierSpline, ClosestParameterAndChord)
{
    qCBezierSpline o;
    // The ends are never sampled: the start gives a small positive parameter.
    float const fStart = o.ClosestTimeOnBezier(qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(fStart, 0.0f);
    // One pass over [0, 1] could not return less than 1/40 = 0.025, so this bound shows that the
    // search goes finer than a single pass.
    EXPECT_LT(fStart, 0.01f);
    // Evenly spaced control points make x = 3t, so x = 1.5 belongs to t = 0.5; the distance in y
    // does not matter.
    EXPECT_NEAR(o.ClosestTimeOnBezier(qCVec3(1.5f, 1.0f, 0.0f)), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(o.CPOB(qCVec3(3.0f, 0.0f, 0.0f), 0.0f, 1.0f), 39.0f / 40.0f);
    // One interval has no inner sample to compare, and the result is then 0.
    o.m_uResolution = 1;
    EXPECT_EQ(o.CPOB(qCVec3(3.0f, 0.0f, 0.0f), 0.0f, 1.0f), 0.0f);

    // The x values 0, 1, 2, 4 of the control points rise, so the curve never returns to a point
    // and the parameter to be found is unique.
    qCBezierSpline const oCurve = _Curved();
    for (float t : {0.2f, 0.45f, 0.8f})
        EXPECT_NEAR(oCurve.ClosestTimeOnBezier(oCurve.GetPoint(t)), t, 2e-3f) << t;

    qCBezierSpline oChord;
    // The offset moves the chord to x = 10..13, so the result is (11.5 - 10) / 3 = 0.5; the y of 3
    // is at right angles to the chord and drops out.
    EXPECT_FLOAT_EQ(oChord.GetAlphaPos(qCVec3(11.5f, 3.0f, 0.0f), qCVec3(10.0f, 0.0f, 0.0f)), 0.5f);
}

TEST(qCBezierSpline, EditorAccessorsAndStoredForm)
{
    qCBezierSpline o;
    o.m_v3Origin = qCVec3(10.0f, 0.0f, 0.0f);
    EXPECT_EQ(o.Ui_GetWorldTargetPos3(), qCVec3(13.0f, 0.0f, 0.0f));
    o.Ui_SetWorldTargetPos1(qCVec3(11.0f, 3.0f, 0.0f));
    // The setter takes the origin off again: 11 - 10 = 1 in x.
    EXPECT_EQ(o.m_vControlPoints[1], qCVec3(1.0f, 3.0f, 0.0f));
    EXPECT_TRUE(o.m_bSamplesComputed);                  // rebuilt by the accessor
    // Still relative: with the origin added it would be (10, 0, 0).
    EXPECT_EQ(o.m_vSamples[0], qCVec3());
    qCBezierSpline const oCopy(o);
    EXPECT_EQ(oCopy.m_vSamples.GetLength(), 41u);
    EXPECT_EQ(oCopy.m_v3Origin, o.m_v3Origin);

    std::string const sText = _Save(o, false);
    // The payload holds the count and twelve floats. Origin, resolution and samples are not in it,
    // so a load cannot restore them.
    EXPECT_EQ(_TextPayload(sText), "// typeof(_qCVector)\nu|Vector.Length=4\nf|=0\nf|=0\nf|=0\nf|=1\nf|=3\nf|=0\n"
                                   "f|=2\nf|=0\nf|=0\nf|=3\nf|=0\nf|=0\n");
    for (bool bBinary : {false, true})
    {
        qCBezierSpline oLoaded;
        // Sampled before the load, so that stale samples can be told from new ones: with point 1
        // at y = 3, sample 20 (t = 0.5) would have y = 0.375 * 3 = 1.125. After a load, call
        // ComputePointsOnSpline before using the samples.
        oLoaded.ComputePointsOnSpline();
        ASSERT_TRUE(_Load(_Save(o, bBinary), oLoaded, bBinary));
        EXPECT_EQ(oLoaded.m_vControlPoints[1], qCVec3(1.0f, 3.0f, 0.0f));
        // The samples still describe the previous points.
        EXPECT_EQ(oLoaded.m_vSamples[20], qCVec3(1.5f, 0.0f, 0.0f));
    }
    // The count now disagrees with the twelve values that follow. The load must report failure and
    // leave the four points that evaluation depends on.
    std::string sBad = sText;
    sBad.replace(sBad.find("Length=4"), 8, "Length=5");
    qCBezierSpline oTarget;
    EXPECT_FALSE(_Load(sBad, oTarget, false));
    EXPECT_EQ(oTarget.m_vControlPoints.GetLength(), 4u);

    qIMetaClass const* const pClass = qCTRegisterClass<qCBezierSpline>::MetaClass();
    EXPECT_STREQ(pClass->GetName().m_sz, "qCBezierSpline");
    EXPECT_STREQ(pClass->GetLabel().m_sz, "BezierSpline");
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 2));
    EXPECT_TRUE(pClass->HasFlag(4));
}

TEST(qCBezierSpline, DrawsControlPointsAndSamples)
{
    qCBezierSpline o;
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo const oInfo;
    // Construction takes no samples, and a const draw call cannot make up for that.
    o.DrawPoints(qCVec3(), oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "") << "nothing sampled yet";

    o.DrawCurve(qCVec3(0.0f, 5.0f, 0.0f), oRenderer, oInfo, 9.0f);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 4u);
    // Control point 2 plus the offset. The size 9 passed in does not change the radius.
    EXPECT_EQ(oRenderer.m_vDrawn[2].m_sLine, "Sphere at (2|5|0) r0.75 c(0 0 1 1) [WDT s1]");

    oRenderer.Clear();
    // Four intervals give two lines apiece, a curve piece and a direction mark, eight in all. The
    // samples have to be computed after the resolution is set, since drawing uses the stored ones.
    o.m_uResolution = 4;
    o.ComputePointsOnSpline();
    o.DrawPoints(qCVec3(0.0f, 0.0f, 1.0f), oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 8u);
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, "LineWC (0|0|1) (0.75|0|1) w0.3 c(1 1 1 1) [WDT s1]");
    // The mark starts at the end of its piece, x = 3/4, and is one unit long.
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_sLine, "LineWC (0.75|0|1) (1.75|0|1) w0.3 c(0 1 0 1) [WDT s1]") << "the unit direction mark";
}
