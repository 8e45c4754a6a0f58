// The immediate-mode renderer's derived operations, as the primitives a
// recording back end receives: golden lists of arrows, icons, frustums,
// boxes, gauges and the forwarding forms, the draw shapes' frames and
// corners, the options' defaults, and that no operation allocates.
#include "Common/Math/qImRenderer.h"

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qLine3d.h"
#include "Common/Resource/qResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

// Most tests here set the view vectors of a recording renderer where the result depends on them,
// call a derived operation, and compare the recorder's log with text built from the same
// formatters, so expected and actual numbers are rounded alike. Where rounding would hide an
// error, the unrounded points kept with the lines are compared instead. A recorder keeps its log
// until it is cleared, so a test that reuses one clears it between checks. The allocation test
// uses the counting renderer, because recording itself builds strings and vectors.
class qCFont;
class qCMeshBuffer;
class qCTexture;

namespace
{
using R = qCRecordingImRenderer;

// The tail that a primitive logs when drawn with the default options: white, then wireframe, depth
// write, depth test and size 1.
std::string const c_sWhite = " c(1 1 1 1) [WDT s1]";

// The lines of a polyline through the points, as DrawLine3d gives them with
// the default options.
std::string _Polyline(std::initializer_list<qCVec3> a_lsPoints, std::string const& a_sTail = " w1" + c_sWhite)
{
    // N points give N - 1 lines, each starting where the last one ended. Testing u + 1 against the
    // size, rather than u against size() - 1, keeps an empty list from wrapping round to a huge
    // bound.
    std::string s;
    qCVec3 const* p = a_lsPoints.begin();
    for (size_t u = 0; u + 1 < a_lsPoints.size(); ++u)
        s += "LineWC " + R::V(p[u]) + " " + R::V(p[u + 1]) + a_sTail + "\n";
    return s;
}

// Separate lines in the "Line" form, which takes colour and size from the options. The "LineWC"
// form used by _Polyline has its own width and colour, so the two helpers also tell which DrawLine
// overload an operation went through.
std::string _Lines(std::initializer_list<std::pair<qCVec3, qCVec3>> a_lsLines, std::string const& a_sTail = c_sWhite)
{
    std::string s;
    for (auto const& r : a_lsLines)
        s += "Line " + R::V(r.first) + " " + R::V(r.second) + a_sTail + "\n";
    return s;
}
} // namespace

TEST(qCImDrawOpt, DefaultsAndCopies)
{
    // DefaultValues is one shared object that the other tests pass as their options, so the wanted
    // strings throughout this file rest on the values checked here.
    qCImDrawOpt const& o = qCImDrawOpt::DefaultValues;
    EXPECT_EQ(R::S(o), "[WDT s1]");
    EXPECT_EQ(o.m_cColor, qColors::White);
    EXPECT_TRUE(o.m_m4Transform == qCMatrix4::Identity);
    EXPECT_EQ(o.m_pMaterial, nullptr);
    EXPECT_EQ(o.m_pTexture, nullptr);
    EXPECT_EQ(o.m_eFaceCulling, 0u);
    // A separate object is changed, not the shared defaults. The copy with a new colour must carry
    // over the additive switch and the size of 3, while the colour alone comes from the second
    // argument.
    qCImDrawOpt oChanged(qColors::Red);
    oChanged.m_bAdditive = true;
    oChanged.m_fSize = 3;
    qCImDrawOpt const oCopy(oChanged, qColors::Blue);
    EXPECT_EQ(R::S(oCopy), "[WDT+ s3]");
    EXPECT_EQ(oCopy.m_cColor, qColors::Blue);

    qCDebugDrawInfo const oInfo;
    EXPECT_FALSE(oInfo.m_bEmphasis || oInfo.m_bSecondaryEmphasis || oInfo.m_bAlternateMode);
    EXPECT_EQ(oInfo.m_fScale, 1.0f);
    EXPECT_EQ(oInfo.m_cColor, qColors::White);
    EXPECT_EQ(oInfo.m_cAltColor, qColors::White);
    EXPECT_EQ(R::S(oInfo.m_oDefaultOptions), "[WDT s1]");
}

TEST(qCImRenderer, TheArrowIsOnePolylineWithAHeadOfConstantApparentSize)
{
    R r;
    r.m_v3ViewPos = qCVec3(1, 0, 5);                    // 5 from the tip: a head of 0.1
    r.DrawArrow(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 1.0f, qCImDrawOpt::DefaultValues);
    // The head is 0.02 times the viewer's distance from the tip: 0.02 * 5 = 0.1. Its base centre b
    // is thus at x = 0.9, and the four base corners lie 0.1 from b, which is 0.1 / sqrt(2) =
    // 0.0707107 along Y and along Z.
    float const a = 0.0707107f;
    // The names read as sums: with side vectors s = (0, -a, a) and t = (0, -a, -a), bms is b - s,
    // bps is b + s, bmt is b - t and bpt is b + t.
    qCVec3 const o, to(1, 0, 0), bms(0.9f, a, -a), bps(0.9f, -a, a), bmt(0.9f, a, a), bpt(0.9f, -a, -a);
    // The path has 22 points and so 21 lines: the shaft, then the tip to the corners and back,
    // then the base with its diagonals. The later checks rely on both the count of 21 and the
    // order.
    EXPECT_EQ(r.Log(), _Polyline({o, to, bms, to, bps, to, bmt, to, bpt, to, bms, bmt, bms, bpt, bps, bmt, bps, bpt, bms,
                                  bps, bmt, bpt}));

    // Twice as far, twice the head; the size scales it too.
    auto const HeadLength = [&r](qCVec3 const& a_vView, float a_fSize) {
        r.Clear();
        r.m_v3ViewPos = a_vView;
        r.DrawArrow(qCVec3(0, 0, 0), qCVec3(1, 0, 0), a_fSize, qCImDrawOpt::DefaultValues);
        return r.m_vDrawn.size() == 21 ? 1.0f - r.m_vDrawn[1].m_vPoints[1].m_fX : -1.0f;
    };
    EXPECT_NEAR(HeadLength({1, 0, 10}, 1.0f), 0.2f, 1e-6f);
    EXPECT_NEAR(HeadLength({1, 0, 10}, 0.5f), 0.1f, 1e-6f);

    // Nothing with the tip within 0.1 of the viewer or for a length of 3e-6;
    // only the shaft when the head has no size.
    struct
    {
        // The first two cases straddle the 0.1 limit on the distance to the tip. The third arrow
        // is about 2e-6 long and the fourth has no length at all. The size of 0 must stay last,
        // because its log is examined after the loop.
        qCVec3 vView, vFrom, vTo;
        float fSize;
        size_t uLines;
    } const aCases[] = {
        {{1, 0, 0.099f}, {0, 0, 0}, {1, 0, 0}, 1.0f, 0},
        {{1, 0, 0.101f}, {0, 0, 0}, {1, 0, 0}, 1.0f, 21},
        {{0, 0, 9}, {1, 2, 3}, {1.000002f, 2, 3}, 1.0f, 0},
        {{0, 0, 9}, {1, 2, 3}, {1, 2, 3}, 1.0f, 0},
        {{0, 0, 9}, {0, 0, 0}, {1, 0, 0}, 0.0f, 1},
    };
    for (auto const& c : aCases)
    {
        r.Clear();
        r.m_v3ViewPos = c.vView;
        r.DrawArrow(c.vFrom, c.vTo, c.fSize, qCImDrawOpt::DefaultValues);
        EXPECT_EQ(r.m_vDrawn.size(), c.uLines) << c.vView.m_fZ << " " << c.vTo.m_fX << " " << c.fSize;
    }
    // The recorder still holds the last case, so this shows that its single line is the shaft from
    // o to the tip.
    EXPECT_EQ(r.Log(), _Polyline({o, to}));

    // Along (1, 1, 1) the first side comes from (-1, -0.75, 0.33).
    r.Clear();
    // The viewer is sqrt(3) from the tip, so h below is 0.02 * sqrt(3), about 0.0346. An oblique
    // direction exercises the choice of side vector that an arrow along X cannot show.
    r.m_v3ViewPos = qCVec3(2, 2, 2);
    qCVec3 const vTip(1, 1, 1), u = vTip / vTip.GetNorm();
    r.DrawArrow(qCVec3(0, 0, 0), vTip, 1.0f, qCImDrawOpt::DefaultValues);
    ASSERT_EQ(r.m_vDrawn.size(), 21u);
    float const h = 0.02f * std::sqrt(3.0f);
    qCVec3 const s = vTip - u * h - r.m_vDrawn[1].m_vPoints[1];   // to -> b - s
    EXPECT_NEAR(s.GetNorm(), h, 1e-6f);
    EXPECT_NEAR(s.Dot(u), 0.0f, 1e-6f);
    EXPECT_NEAR(s.Dot(qCVec3(-1, -0.75f, 0.33f)), 0.0f, 1e-6f);
}

TEST(qCImRenderer, IconsFaceTheViewerSizedOrAtAConstantApparentSize)
{
    R r;
    r.m_v3ViewPos = qCVec3(0, 0, 10);
    // The up vector has length 2 on purpose: the corners below still lie 0.2 from the centre, so
    // the length of the up vector must not scale the icon.
    r.m_v3ViewUp = qCVec3(0, 2, 0);
    r.m_v3ViewBack = qCVec3(0, 0, 1);
    // An empty resource pointer is enough, since the recorder loads nothing and prints "tex" when
    // the options hold the address of a resource pointer.
    qCTResourcePtr<qCTexture> const pTexture;
    r.DrawIcon(pTexture, qCVec3(0, 0, 0), 0.0f, qColors::Red);       // 10 away: half side 0.2
    r.DrawIcon(pTexture, qCVec3(0, 0, -10), 0.0f, qColors::Red);     // 20 away: 0.4
    r.DrawIcon(pTexture, qCVec3(0, 0, 9.95f), 0.0f, qColors::Red);   // within 0.1: nothing
    r.DrawIcon(pTexture, qCVec3(0, 0, 9.95f), 2.0f, qColors::Red);   // side 2 wherever it is
    std::string const sTail = " c(1 0 0 1) [DTA s1 tex]\n";
    // Four calls leave three quads, as the third icon is 0.05 from the viewer and has no size of
    // its own. The fourth, at the same place with side 2, has a half side of 1. The texture's
    // origin goes to the upper left corner as the viewer sees it.
    EXPECT_EQ(r.Log(), "Quad (-0.2|0.2|0)uv0,0 (0.2|0.2|0)uv1,0 (0.2|-0.2|0)uv1,1 (-0.2|-0.2|0)uv0,1" + sTail
                           + "Quad (-0.4|0.4|-10)uv0,0 (0.4|0.4|-10)uv1,0 (0.4|-0.4|-10)uv1,1 (-0.4|-0.4|-10)uv0,1" + sTail
                           + "Quad (-1|1|9.95)uv0,0 (1|1|9.95)uv1,0 (1|-1|9.95)uv1,1 (-1|-1|9.95)uv0,1" + sTail);
    // The options refer to the caller's resource pointer itself, not to a copy, so it has to live
    // as long as the recorded options are used.
    EXPECT_EQ(r.m_vDrawn[0].m_oOptions.m_pTexture, &pTexture);

    // A picture: the given options with the texture, blended, without wireframe or depth.
    r.Clear();
    // The colour and the alpha test are expected to carry over, while the size of 4 is not: both
    // quads below log s1.
    qCImDrawOpt oOptions(qColors::Green);
    oOptions.m_bAlphaTest = true;
    oOptions.m_fSize = 4;
    r.Draw2dPicture(qCVec2(1, 2), qCVec2(3, 5), pTexture, oOptions);
    // The second call supplies its own texture coordinates, one per corner in the order the
    // corners are drawn, here the upper right quarter of the picture. The first call covers the
    // whole texture.
    qCVec2 const av2Uvs[4] = {{0.5f, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}};
    r.Draw2dPicture(qCVec2(1, 2), qCVec2(3, 5), pTexture, av2Uvs, oOptions);
    EXPECT_EQ(r.Log(), "Quad (1|2|0)uv0,0 (3|2|0)uv1,0 (3|5|0)uv1,1 (1|5|0)uv0,1 c(0 1 0 1) [BA s1 tex]\n"
                       "Quad (1|2|0)uv0.5,0 (3|2|0)uv1,0 (3|5|0)uv1,0.5 (1|5|0)uv0.5,0.5 c(0 1 0 1) [BA s1 tex]\n");
}

TEST(qCImRenderer, FrustumsFromEyeAndTargetAndFromPoints)
{
    R r;
    // This form takes its angle in degrees, and the base lies at the target. At distance 5 and 90
    // degrees the half height is 5 * tan(45) = 5, and the half width is 4/3 of that, 6.6666667.
    // Four lines leave the eye and four close the base.
    r.DrawFrustum(qCVec3(0, 5, 0), qCVec3(0, 0, 0), 90.0f, qCImDrawOpt::DefaultValues);   // straight down
    qCVec3 const e(0, 5, 0), c1(6.6666667f, 0, 5), c2(-6.6666667f, 0, 5), c3(-6.6666667f, 0, -5), c4(6.6666667f, 0, -5);
    EXPECT_EQ(r.Log(), _Lines({{e, c1}, {e, c2}, {e, c3}, {e, c4}, {c1, c2}, {c2, c3}, {c3, c4}, {c4, c1}}));

    r.Clear();
    // With no direction the half extents are those of distance 1, namely 1.3333333 and 1. The base
    // is still centred on the target, so it lies in the plane of the eye at y = 2. Its corners go
    // round with Z reversed compared with the frustum looking down.
    r.DrawFrustum(qCVec3(1, 2, 3), qCVec3(1, 2, 3), 90.0f, qCImDrawOpt::DefaultValues);   // eye = target: along +Y
    qCVec3 const f(1, 2, 3), f1(2.3333333f, 2, 2), f2(-0.3333333f, 2, 2), f3(-0.3333333f, 2, 4), f4(2.3333333f, 2, 4);
    EXPECT_EQ(r.Log(), _Lines({{f, f1}, {f, f2}, {f, f3}, {f, f4}, {f1, f2}, {f2, f3}, {f3, f4}, {f4, f1}}));

    r.Clear();
    qSImDrawFrustumPoints oPoints;
    // Point u gets x = u, so the logged path can be read directly as a sequence of corner indices.
    for (unsigned int u = 0; u < 8; ++u)
        oPoints.m_av3Points[u] = qCVec3(static_cast<float>(u), 0, 0);
    r.DrawFrustum(oPoints, qCImDrawOpt::DefaultValues);
    auto const P = [](float a_f) { return qCVec3(a_f, 0, 0); };
    // Corners 0 to 3 are the near face and 4 to 7 the far one. A single path cannot cover a box's
    // 12 edges without retracing, so 15 lines are drawn and the edges 4-5, 1-2 and 6-7 appear
    // twice.
    EXPECT_EQ(r.Log(), _Polyline({P(0), P(1), P(2), P(3), P(0), P(4), P(7), P(6), P(5), P(4), P(5), P(1), P(2), P(6), P(7), P(3)}));

    // A shape draws its own corners the same way.
    r.Clear();
    // The shape takes its angle in radians, unlike the eye and target form: 1.5707964 is a quarter
    // turn. The last two arguments are the near and far distances.
    qSImDrawFrustum const oShape(qCVec3(0, 0, 0), qCVec3(0, 0, 1), 1.5707964f, 0.0f, 1.0f, 2.0f);
    oShape.ComputePoints(oPoints);
    r.DrawFrustum(oShape, qCImDrawOpt::DefaultValues);
    ASSERT_EQ(r.m_vDrawn.size(), 15u);
    EXPECT_EQ(r.m_vDrawn[5].m_vPoints[0], oPoints.m_av3Points[4]);
    EXPECT_EQ(r.m_vDrawn[5].m_vPoints[1], oPoints.m_av3Points[7]);
}

TEST(qCImRenderer, LineListsIcosahedronBoxesAndGauges)
{
    R r;
    qCImDrawOpt oOptions(qColors::Blue);
    oOptions.m_fSize = 2;
    qCVec3 const av[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    r.DrawLine3d(qCTBuffer<qCVec3 const>(av, 1), oOptions);
    EXPECT_EQ(r.Log(), "") << "one point";
    r.DrawLine3d(qCTBuffer<qCVec3 const>(av, 4), oOptions);
    EXPECT_EQ(r.Log(), _Polyline({av[0], av[1], av[2], av[3]}, " w2 c(0 0 1 1) [WDT s2]"));
    r.Clear();
    // Segments take the points in pairs, so five points give two lines and the fifth is left over.
    // The explicit width and colour replace those of the options in "w" and "c", while the options
    // are passed on unchanged and still log s2. The cast drops const for the buffer type, so
    // nothing may write through it.
    r.DrawSegments(qCTBuffer<qCVec3>(const_cast<qCVec3*>(av), 5), 0.5f, qColors::Red, oOptions);
    EXPECT_EQ(r.Log(), "LineWC (0|0|0) (1|0|0) w0.5 c(1 0 0 1) [WDT s2]\nLineWC (1|1|0) (0|1|0) w0.5 c(1 0 0 1) [WDT s2]\n");

    // The icosahedron: nothing without wireframe, else its 30 edges, each once.
    r.Clear();
    qCImDrawOpt oSolid(oOptions);
    oSolid.m_bWireframe = false;
    r.DrawIcosahedron(oSolid);
    EXPECT_TRUE(r.m_vDrawn.empty());
    r.DrawIcosahedron(oOptions);
    ASSERT_EQ(r.m_vDrawn.size(), 30u);
    // Ordering the two ends before joining them makes an edge drawn from either side the same key.
    // With 30 lines and 30 distinct keys, no edge can be drawn twice or be missing.
    std::set<std::string> oEdges;
    for (auto const& p : r.m_vDrawn)
    {
        EXPECT_NEAR(p.m_vPoints[0].GetNorm(), 1.0f, 1e-5f);
        EXPECT_NE(p.m_sLine.find(" w2 c(0 0 1 1) "), std::string::npos) << p.m_sLine;
        std::string a = R::V(p.m_vPoints[0]), b = R::V(p.m_vPoints[1]);
        oEdges.insert(a < b ? a + b : b + a);
    }
    EXPECT_EQ(oEdges.size(), 30u);

    // Boxes: an empty one (a minimum above its maximum) draws nothing in any form.
    r.Clear();
    qCMatrix4 m;
    m.SetRow(3, qCVec3(5, 0, 0));
    // The first box is empty in X and the second in Z, so testing a single axis would not be
    // enough. Both go through all four forms, and the log holds just the four lines of the unit
    // box. The two oriented forms must agree, since they get the same box and matrix.
    for (qCBox3 const& b : {qCBox3({1, 0, 0}, {0, 1, 1}), qCBox3({0, 0, 1}, {1, 1, 0}), qCBox3({0, 0, 0}, {1, 1, 1})})
    {
        r.DrawOBox(b, m, qCImDrawOpt::DefaultValues);
        r.DrawOBox(qCOBox3(m, b), qCImDrawOpt::DefaultValues);
        r.DrawAABox(b, qCImDrawOpt::DefaultValues);
        r.DrawAABoxCorners(b, 0.25f, qCImDrawOpt::DefaultValues);
    }
    EXPECT_EQ(r.Log(), "OBox (0|0|0) (1|1|1) at (5|0|0)" + c_sWhite + "\nOBox (0|0|0) (1|1|1) at (5|0|0)" + c_sWhite
                           + "\nAABox (0|0|0) (1|1|1)" + c_sWhite + "\nAABoxCorners (0|0|0) (1|1|1) size 0.25" + c_sWhite + "\n");

    // Gauges: filled from the start by value / maximum of the length, unclamped;
    // no maximum or no finite ratio shows it empty.
    struct
    {
        // The gauge is 4 long and centred on the origin, from -2 to 2, so the split is at -2 + 4 *
        // value / maximum. For 3 / 2 that is 4, past the end, and for -1 / 2 it is -4, before the
        // start.
        float fValue, fMaximum;
        float fSplit;
    } const aGauges[] = {
        {0, 10, -2}, {5, 10, 0}, {3, 2, 4}, {-1, 2, -4}, {5, 0, -2}, {0, 0, -2},
        {std::numeric_limits<float>::quiet_NaN(), 2, -2}, {1e30f, 1e-30f, -2},
    };
    for (auto const& c : aGauges)
    {
        r.Clear();
        r.DrawLineGauge(c.fValue, c.fMaximum, 4, qCVec3(0, 0, 0), qCVec3(1, 0, 0), qColors::Green, qColors::Red);
        qCVec3 const vSplit(c.fSplit, 0, 0);
        // The last colour passed paints the part from the start to the split and the one before it
        // the rest. Two lines are drawn even when one of them has no length, or, past the end,
        // runs backwards.
        EXPECT_EQ(r.Log(), "LineWC (-2|0|0) " + R::V(vSplit) + " w0.1 c(1 0 0 1) [WDT s1]\nLineWC " + R::V(vSplit)
                               + " (2|0|0) w0.1 c(0 1 0 1) [WDT s1]\n")
            << c.fValue << " / " << c.fMaximum;
    }
}

TEST(qCImRenderer, ShapesCirclesAndForwardingForms)
{
    qCTResourcePtr<qCMeshBuffer> const pBuffer;
    qCTResourcePtr<qCFont> const pFont;
    qSTriangleMesh const oMesh;
    qCMatrix4 m;
    m.SetRow(3, qCVec3(1, 2, 3));
    // The size of 3 differs from the width of 7 that the 2D line case passes, so the log shows
    // which of the two is used: the line comes out as s3 with no "w".
    qCImDrawOpt oThick;
    oThick.m_fSize = 3;
    qCLine3d oLine;
    oLine.AddPoint(qCVec3(0, 0, 0));
    oLine.AddPoint(qCVec3(0, 1, 0));
    // The apex is at the origin and the base centre at the direction times the height, (0, 2, 0).
    // The half angle of 45 degrees gives a base radius of 2 * tan(45) = 2.
    qCCone oCone;
    oCone.m_v3At = qCVec3::UnitY;
    oCone.m_fHeight = 2;
    oCone.m_fHalfAngle = 0.78539819f;
    qCImDrawOpt const& d = qCImDrawOpt::DefaultValues;
    std::string const sRed = " w1 c(1 0 0 1) [WDT s1]";
    // The flat arrow's last three numbers are shaft width, head width and head length: 1, 2 and 1
    // on a length of 4 give edges at 0.5 and 1 from the axis and a neck at 3. In the 2D case shaft
    // and head are equally wide, so two lines have no length and are still expected. The flat
    // stroke is a triangle of width 2 and length 4 centred on its position, so its tip is at z =
    // 2.
    struct
    {
        char const* szCase;
        std::function<void(R const&)> fnDraw;
        std::string sWant;
    } const aCases[] = {
        {"sphere at a centre", [&](R const& r) { r.DrawSphere(qCVec3(1, 2, 3), 0.5f, d); }, "Sphere at (1|2|3) r0.5" + c_sWhite + "\n"},
        {"sphere outline", [&](R const& r) { r.DrawSphereCircle(qCVec3(0, 0, 0), 2, d); },
         "Circle (0|0|0) r2 axes (0|-1|1)(0|1|1)" + c_sWhite + "\nCircle (0|0|0) r2 axes (1|0|-1)(1|0|1)" + c_sWhite
             + "\nCircle (0|0|0) r2 axes (-1|1|0)(1|1|0)" + c_sWhite + "\n"},
        {"circle in XZ", [&](R const& r) { r.DrawCircleXZ(qCVec3(1, 2, 3), 4, d); }, "Circle (1|2|3) r4 axes (1|0|0)(0|0|1)" + c_sWhite + "\n"},
        {"2D circle", [&](R const& r) { r.Draw2dCircle(qCVec2(1, 2), 3, d); }, "Circle (1|2|0) r3 axes (1|0|0)(0|1|0)" + c_sWhite + "\n"},
        {"cylinder", [&](R const& r) { r.DrawCylinder(0.5f, 2, -1, m, d); },
         "Cylinder (0|0|0) r0.5 top 2 bottom -1 at (1|2|3)" + c_sWhite + "\n"},
        {"quad about a centre", [&](R const& r) { r.DrawQuad(qCVec3(1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0), d); },
         "Quad (2|1|0)uv0,0 (2|-1|0)uv1,0 (0|-1|0)uv1,1 (0|1|0)uv0,1" + c_sWhite + "\n"},
        {"2D quad", [&](R const& r) { r.Draw2dQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}, d); },
         "Quad (0|0|0)uv0,0 (1|0|0)uv1,0 (1|1|0)uv1,1 (0|1|0)uv0,1" + c_sWhite + "\n"},
        {"triangle", [&](R const& r) { r.DrawTriangle(qCVec3(0, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0), d); },
         "Triangle (0|0|0)uv0,0 (1|0|0)uv0,0 (0|1|0)uv0,0" + c_sWhite + "\n"},
        {"2D line: the options' width", [&](R const& r) { r.Draw2dLine({0, 0}, {1, 2}, 7, oThick); },
         "Line (0|0|0) (1|2|0) c(1 1 1 1) [WDT s3]\n"},
        {"2D rectangle", [&](R const& r) { r.Draw2dLineRect({0, 0}, {2, 1}, 7, d); },
         _Lines({{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 1, 0}}, {{2, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}})},
        {"mesh buffer", [&](R const& r) { r.DrawMeshBuffer(pBuffer, d); }, "MeshBuffer at (0|0|0)" + c_sWhite + "\n"},
        {"triangle mesh", [&](R const& r) { r.DrawTriangleMesh(oMesh, d); }, "Mesh 0 vertices at (0|0|0)" + c_sWhite + "\n"},
        {"line object", [&](R const& r) { r.DrawLine3d(oLine, d); }, _Polyline({{0, 0, 0}, {0, 1, 0}})},
        {"cone", [&](R const& r) { r.DrawCone(oCone, d); },
         _Polyline({{0, 0, 0}, {0, 2, -2}, {0, 2, 0}, {0, 2, 2}, {0, 0, 0}, {-2, 2, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 0}})
             + "Circle (0|2|0) r2 axes (1|0|-1)(1|0|1)" + c_sWhite + "\n"},
        {"flat arrow", [&](R const& r) { r.DrawFlatArrow({0, 0, 0}, {4, 0, 0}, {0, 1, 0}, qColors::Red, 1, 2, 1); },
         _Polyline({{0, 0, -0.5f}, {3, 0, -0.5f}, {3, 0, -1}, {4, 0, 0}, {3, 0, 1}, {3, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, -0.5f}}, sRed)},
        {"2D flat arrow", [&](R const& r) { r.Draw2dFlatArrow({0, 0}, {0, 2}, qColors::Red, 2, 2, 1); },
         _Polyline({{-1, 0, 0}, {-1, 1, 0}, {-1, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {-1, 0, 0}}, sRed)},
        {"flat stroke", [&](R const& r) { r.DrawFlatStroke({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, qColors::Red, 2, 4); },
         _Polyline({{1, 0, -2}, {0, 0, 2}, {-1, 0, -2}, {1, 0, -2}}, sRed)},
        {"shapes in a frame", [&](R const& r) {
             // Points are row vectors, so the sphere's centre (1, 0, 0) goes to row 0 plus the
             // translation: (0, 1, 0) + (1, 2, 3) = (1, 3, 3). The turned rows show that the
             // rotation is passed on as well.
             qCMatrix4 mTurned;
             mTurned.SetRow(0, qCVec3(0, 1, 0));
             mTurned.SetRow(1, qCVec3(-1, 0, 0));
             mTurned.SetRow(3, qCVec3(1, 2, 3));
             qCSphere(qCVec3(1, 0, 0), 0.5f).ImDraw(mTurned, r, d);   // its centre along the frame's X
             // The bottom and the centre are left as constructed and are expected to log as 0.
             qCCylinder oCylinder;
             oCylinder.m_fRadius = 2;
             oCylinder.m_fTop = 1;
             oCylinder.ImDraw(m, r, d);
             qCBox3(qCVec3(0, 0, 0), qCVec3(1, 1, 1)).ImDraw(m, r, d);
             // The minimum x of 2 is above the maximum of 1, so this box is empty and the wanted
             // text has a single OBox line.
             qCBox3(qCVec3(2, 0, 0), qCVec3(1, 1, 1)).ImDraw(m, r, d);
         },
         "Sphere at (1|3|3) rows (0|1|0)(-1|0|0)(0|0|1) r0.5" + c_sWhite + "\nCylinder (0|0|0) r2 top 1 bottom 0 at (1|2|3)" + c_sWhite
             + "\nOBox (0|0|0) (1|1|1) at (1|2|3)" + c_sWhite + "\n"},
        {"an item without icon, text with options", [&](R const& r) {
             // Neither call may log anything. The text call passes whole options as its last
             // argument; the overload that takes a colour is a primitive of its own and would log
             // a Text line.
             r.DrawIcon(*qCTRegisterClass<qCVec3>::ms_pMetaClass, qCVec3(), 1, qEMetaIconType::Normal);
             r.DrawFacing3dText("a"_qs, pFont, qCVec3(), 1, d);
         },
         ""},
    };
    for (auto const& c : aCases)
    {
        // A fresh recorder for each case keeps the logs apart and the view vectors at their
        // initial values.
        R r;
        c.fnDraw(r);
        EXPECT_EQ(r.Log(), c.sWant) << c.szCase;
    }
}

TEST(qCImRenderer, MatrixStarAndFlatCone)
{
    R r;
    // A viewer well away from the arrow tips makes the heads appear, so each axis contributes a
    // full 21 lines and the shafts are at 0, 21 and 42.
    r.m_v3ViewPos = qCVec3(0, 0, 100);
    qCMatrix4 m;
    m.SetRow(0, qCVec3(0, 2, 0));                       // normalised for the arrow
    m.SetRow(1, qCVec3(-1, 0, 0));
    m.SetRow(3, qCVec3(1, 0, 0));
    r.DrawMatrix(m, 2, 1, qCImDrawOpt::DefaultValues);
    ASSERT_EQ(r.m_vDrawn.size(), 63u);
    // Row 0 is (0, 2, 0). Made unit length and scaled by 2 it reaches from (1, 0, 0) to (1, 2, 0);
    // unnormalised it would end at (1, 4, 0). Red, green and blue stand for rows 0, 1 and 2.
    EXPECT_EQ(r.m_vDrawn[0].m_sLine, "LineWC (1|0|0) (1|2|0) w1 c(1 0 0 1) [WDT s1]");
    EXPECT_EQ(r.m_vDrawn[21].m_sLine, "LineWC (1|0|0) (-1|0|0) w1 c(0 1 0 1) [WDT s1]");
    EXPECT_EQ(r.m_vDrawn[42].m_sLine, "LineWC (1|0|0) (1|0|2) w1 c(0 0 1 1) [WDT s1]");

    r.Clear();
    r.DrawLightStar(qCVec3(0, 0, 0), qColors::Blue, 0.5f, 2, qCImDrawOpt::DefaultValues);
    // One sphere and 18 rays. The sphere keeps the colour of the options, while the rays take the
    // colour passed in.
    ASSERT_EQ(r.m_vDrawn.size(), 19u);
    EXPECT_EQ(r.m_vDrawn[0].m_sLine, "Sphere at (0|0|0) r0.5" + c_sWhite);
    EXPECT_EQ(r.m_vDrawn[1].m_sLine, "LineWC (0|0|0) (2|0|0) w1 c(0 0 1 1) [WDT s1]");
    // The diagonal rays are not normalised: each non-zero component is the full 2, so this ray is
    // 2 * sqrt(2) long.
    EXPECT_EQ(r.m_vDrawn[7].m_sLine, "LineWC (0|0|0) (2|2|0) w1 c(0 0 1 1) [WDT s1]");
    EXPECT_EQ(r.m_vDrawn[18].m_sLine, "LineWC (0|0|0) (-2|0|-2) w1 c(0 0 1 1) [WDT s1]");

    // A quarter turn centred on +Z, then the same looking towards -X.
    r.Clear();
    r.DrawFlatYCone(qCVec3(0, 1, 0), qCVec3(0, 0, 1), qColors::Red, 2, 1.5707964f);
    // One line from the centre to the arc, 16 steps along it and one line back. The quarter turn
    // spans 45 degrees to either side of +Z, so the arc starts at x = -2 * sin(45) = -1.4142.
    ASSERT_EQ(r.m_vDrawn.size(), 18u);
    EXPECT_EQ(r.m_vDrawn[0].m_sLine, "LineWC (0|1|0) (-1.4142|1|1.4142) w0.1 c(1 0 0 1) [WDT s1]");
    EXPECT_EQ(r.m_vDrawn[8].m_sLine, "LineWC (-0.19603|1|1.9904) (0|1|2) w0.1 c(1 0 0 1) [WDT s1]");
    EXPECT_EQ(r.m_vDrawn[17].m_sLine, "LineWC (1.4142|1|1.4142) (0|1|0) w0.1 c(1 0 0 1) [WDT s1]");
    r.Clear();
    // With an angle of 0 the fan collapses onto its direction, so the first line alone shows where
    // it points.
    r.DrawFlatYCone(qCVec3(0, 0, 0), qCVec3(-1, 0, 0), qColors::Red, 1, 0.0f);
    EXPECT_EQ(r.m_vDrawn[0].m_sLine, "LineWC (0|0|0) (-1|0|0) w0.1 c(1 0 0 1) [WDT s1]");
}

TEST(qCImRenderer, NoOperationAllocates)
{
    qCNullImRenderer oNull;
    // The view is placed so that the arrow heads and the unsized icon are drawn; otherwise the
    // operations would return early and the count at the end would be too low.
    oNull.m_v3ViewPos = qCVec3(0, 0, 10);
    oNull.m_v3ViewUp = qCVec3(0, 1, 0);
    oNull.m_v3ViewBack = qCVec3(0, 0, 1);
    // Calls go through the base class because the overrides in qCNullImRenderer hide the base's
    // other overloads of the same names.
    qCImRenderer const& r = oNull;
    qCTResourcePtr<qCTexture> const pTexture;
    qCCone oCone;
    oCone.m_v3At = qCVec3::UnitZ;
    oCone.m_fHeight = 2;
    oCone.m_fHalfAngle = 0.5f;
    qCMatrix4 m;
    qSImDrawFrustum const oFrustum(qCVec3(0, 0, 0), qCVec3(1, 0, 1), 1.0f, 0.2f);
    qCImDrawOpt const& d = qCImDrawOpt::DefaultValues;
    // Read after all locals are built and before the first draw. Anything that allocates must stay
    // out of the stretch up to the comparison, since it would be counted as the renderer's.
    uint64_t const uBefore = g_sTotalAlloc.load();
    r.DrawArrow(qCVec3(0, 0, 0), qCVec3(1, 2, 3), 1, d);
    r.DrawMatrix(m, 1, 1, d);
    r.DrawLightStar(qCVec3(), qColors::Red, 1, 1, d);
    r.DrawCone(oCone, d);
    r.DrawFrustum(qCVec3(0, 0, 0), qCVec3(1, 1, 1), 60, d);
    r.DrawFrustum(oFrustum, d);
    r.DrawIcosahedron(d);
    r.DrawIcon(pTexture, qCVec3(), 0, qColors::Red);
    r.DrawSphereCircle(qCVec3(), 1, d);
    r.DrawFlatArrow(qCVec3(), qCVec3(1, 0, 0), qCVec3::UnitY, qColors::Red, 1, 1, 1);
    r.DrawFlatYCone(qCVec3(), qCVec3::UnitZ, qColors::Red, 1, 1);
    r.DrawLineGauge(1, 2, 3, qCVec3(), qCVec3::UnitX, qColors::Red, qColors::Green);
    r.Draw2dPicture(qCVec2(), qCVec2(1, 1), pTexture, d);
    EXPECT_EQ(g_sTotalAlloc.load(), uBefore);
    // The total proves that the operations did their work and did not pass by drawing nothing. The
    // terms follow the order of the calls above, for example 21 lines for the arrow, 3 * 21 for
    // the matrix and 8 lines plus a circle for the cone.
    EXPECT_EQ(oNull.m_uCount, 21u + 63u + 19u + 9u + 8u + 15u + 30u + 1u + 3u + 7u + 18u + 2u + 1u);
}

TEST(qSImDrawFrustum, FrameAndCorners)
{
    struct
    {
        // In all these frames right x up = forward, for example (0, 0, 1) x (0, 1, 0) = (-1, 0, 0)
        // in the last one. Looking straight up or down leaves no usable up direction, so X is
        // taken as right and up lies along Z.
        qCVec3 vDirection, vForward, vRight, vUp;
    } const aCases[] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},           // no direction: up the Y axis
        {{0, -1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},          // straight down
        {{0, 0.005f, 0.01f}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // too short to use
        {{0, 0, 2}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-3, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (auto const& c : aCases)
    {
        qSImDrawFrustum const o(qCVec3(1, 2, 3), c.vDirection, 1.0f, 0.0f);
        // The matrix holds right, up and forward in rows 0 to 2 and the position as its
        // translation.
        std::string const sWant = R::V(c.vRight) + R::V(c.vUp) + R::V(c.vForward) + R::V(qCVec3(1, 2, 3));
        EXPECT_EQ(R::V(o.m_m4Transform.GetRow(0)) + R::V(o.m_m4Transform.GetRow(1)) + R::V(o.m_m4Transform.GetRow(2))
                      + R::V(o.m_m4Transform.GetTranslation()),
                  sWant)
            << R::V(c.vDirection);
        // The distances and the aspect are what the constructor leaves when given four arguments.
        // The aspect is 16/9 here, not the 4/3 of the frustum drawn from eye and target.
        EXPECT_EQ(o.m_fNear, 1.0f);
        EXPECT_EQ(o.m_fFar, 10.0f);
        EXPECT_EQ(o.m_fAspect, 1.7777778f);
    }
    // A roll of a quarter turn about +Z takes right to (0, 1, 0) and up to (-1, 0, 0).
    qSImDrawFrustum const oRolled(qCVec3(), qCVec3(0, 0, 1), 1.0f, 1.5707964f);
    EXPECT_EQ(R::V(oRolled.m_m4Transform.GetRow(0)) + R::V(oRolled.m_m4Transform.GetRow(1)), "(0|1|0)(-1|0|0)");

    qSImDrawFrustum const oLens(qCVec3(), qCVec3(0, 0, 1), 1.5707964f, 0.0f, 1.0f, 3.0f);
    qSImDrawFrustumPoints oPoints;
    oLens.ComputePoints(oPoints);
    std::string sCorners;
    for (qCVec3 const& v : oPoints.m_av3Points)
        sCorners += R::V(v);
    // At distance 1 the half height is tan(45) = 1 and the half width 1.7778; at distance 3 both
    // are three times that. Each face goes round in the order right up, left up, left down, right
    // down, which the drawn path depends on.
    EXPECT_EQ(sCorners, "(1.7778|1|1)(-1.7778|1|1)(-1.7778|-1|1)(1.7778|-1|1)(5.3333|3|3)(-5.3333|3|3)(-5.3333|-3|3)(5.3333|-3|3)");

    // The same corners from the planes of a frustum: the near and far planes
    // and four sides through the origin.
    qCFrustum oFrustum;
    // The order is left, right, top, bottom, then near and far, with the normals pointing out of
    // the volume. The second one, for example, holds the points with x = 1.7777778 * z. These
    // normals are not of unit length, which moves nothing as their distances are 0.
    qCVec3 const avNormals[4] = {{-1, 0, -1.7777778f}, {1, 0, -1.7777778f}, {0, 1, -1}, {0, -1, -1}};
    for (unsigned int u = 0; u < 4; ++u)
        oFrustum.m_aPlanes[u] = qCPlane(avNormals[u], 0.0f);
    // A point p lies on the plane when normal . p equals the distance: (0, 0, -1) . p = -1 is z =
    // 1, and the far plane below is z = 3.
    oFrustum.m_aPlanes[4] = qCPlane(qCVec3(0, 0, -1), -1.0f);
    oFrustum.m_aPlanes[5] = qCPlane(qCVec3(0, 0, 1), 3.0f);
    qSImDrawFrustumPoints oFromPlanes;
    oFromPlanes.ComputeFromFrustum(oFrustum);
    std::string sFromPlanes;
    for (qCVec3 const& v : oFromPlanes.m_av3Points)
        sFromPlanes += R::V(v);
    EXPECT_EQ(sFromPlanes, sCorners);
}
