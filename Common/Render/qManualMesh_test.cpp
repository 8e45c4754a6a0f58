// Manual meshes: the size of every shape, the details that are easy to get
// wrong (ring seam, arrow forms, automatic arcs, end pieces, the fan), the
// arguments refused as empty meshes, the life cycle and the settings records.
#include "Common/Render/qManualMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Gives each test a live mesh under a parent node that hangs from the root of an editor-mode
// graph. The graph and the parent are declared before the mesh, so they are constructed first and
// destructed last.
struct qSManualMeshScene
{
    qCSceneGraph oGraph;
    qCBasic3dGraphNode oParent;
    qCManualMesh oMesh;

    // The parent is attached to the root before Init, so the mesh node is created under a parent
    // already in the graph.
    qSManualMeshScene()
    {
        oGraph.SetEditorMode();
        oGraph.GrabRootNode().AttachChild(oParent);
        oMesh.Init(oParent, qCTResourceRef<qCMaterial>(), "Test"_qs, nullptr);
    }
    // Takes things down in reverse: the mesh leaves the parent first, then the parent leaves the
    // root, while all three members are still alive. A test may have called Destroy itself, so
    // this relies on a second Destroy doing nothing.
    ~qSManualMeshScene()
    {
        oMesh.Destroy();
        oGraph.GrabRootNode().DetachChild(oParent);
    }
    // Dereferences without a check. GrabTriangleMesh returns null once the mesh is destroyed, so
    // this must not be called after Destroy.
    qSTriangleMesh& Mesh() { return *oMesh.GrabTriangleMesh(); }
};

// Lets a case write its points inline as a braced list where the builder wants a qCTVector.
qCTVector<qCVec3> _qManualMeshPoints(std::initializer_list<qCVec3> a_l)
{
    qCTVector<qCVec3> v;
    for (qCVec3 const& r : a_l)
        v.AddParam(r);
    return v;
}

// Compares the squared distance, so 1e-10 means the points lie within 1e-5 of each other. That
// absorbs the rounding of sines and cosines; tests that need bit-equal positions use == instead.
bool _qManualMeshNear(qCVec3 const& a_a, qCVec3 const& a_b)
{
    qCVec3 const d = a_a - a_b;
    return d.Dot(d) < 1e-10f;
}
} // namespace

// Most counts follow the rule of a strip: n segments need n + 1 pairs of vertices, so 2n + 2
// vertices and 2n triangles. The ring of 16 gives 34 and 32. The fan differs, with one vertex per
// point plus a centre, and one triangle per point.
TEST(qCManualMesh, SizeOfEveryShape)
{
    qSManualMeshScene o;
    qCManualMesh& m = o.oMesh;
    qCColor const c = qColors::White;
    // With width 1, b at distance 4 leaves room for the full forms, while nearB at 0.5 is shorter
    // than the width and brings out the short form of the arrows.
    qCVec3 const a(0, 0, 0), b(4, 0, 0), nearB(0.5f, 0, 0);
    float const fPi = 3.1415927f;
    struct qSCase
    {
        char const* szWhat;
        // The builders take different arguments, so each call is wrapped in a lambda that fits one
        // table. The lambdas capture by reference: the points, colour, fan and settings they use
        // must outlive the loop below.
        std::function<void()> fBuild;
        unsigned int uVertices, uTriangles;
    };
    // Five points at angles 0 to 4 radians on the unit circle, in turning order. With the centre
    // they make 6 vertices and, since the fan closes, 5 triangles.
    qCTVector<qCVec2> vFan;
    for (float f : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
        vFan.AddParam(qCVec2(std::cos(f), std::sin(f)));
    // Both records keep their defaults, so the counts of the two cases that use them also pin
    // those defaults: 130 vertices need a ring of 64 divisions. For the border case, 11 arc
    // segments plus 4 more make 15, hence 32 vertices and 30 triangles.
    qCArcMeshWithBorderSettings oBorder;
    qCFlatCircleMeshSettings oRing;
    qSCase const aCases[] = {
        {"ring n 16", [&] { m.BuildFlatCircleMesh(a, 2, 0.5f, 16, 0, 1, false, 0, c, c); }, 34, 32},
        {"ring settings n 64", [&] { m.BuildFlatCircleMesh(a, 2, oRing); }, 130, 128},
        {"ring min max n 8", [&] { m.BuildFlatCircleRadiusMinMaxMesh(a, 1, 2, 8, 0, 1, true, 0, c, c); }, 18, 16},
        // C = 1 + trunc(32 x (pi/2) / 2pi) = 9
        {"arc quarter", [&] { m.BuildFlatArcMesh(a, 2, 0, fPi / 2, 0.5f, 32, 0, 0, 0, 0, c); }, 20, 18},
        // m = pi/2 - 2 x 0.1; C = 3 + trunc(32 x m / 2pi) = 9
        {"arc with ends", [&] { m.BuildFlatArcMesh(a, 2, 0, fPi / 2, 0.5f, 32, 1, 0, 0.2f, 0.1f, c); }, 20, 18},
        {"arc min max", [&] { m.BuildFlatArcRadiusMinMaxMesh(a, 1, 3, 0, fPi / 2, 32, 0, 0, 0, 0, c); }, 20, 18},
        // beta = asin(0.25); arc = pi/2 - 2 beta; B = trunc(64 x arc / 2pi) + 1 = 11
        {"arc with borders", [&] { m.BuildArcMeshWithBorder(a, 0.5f, 2, 0, fPi / 2, oBorder); }, 32, 30},
        {"arrow", [&] { m.BuildFlatArrowMesh(a, b, 1, c); }, 8, 6},
        {"short arrow", [&] { m.BuildFlatArrowMesh(a, nearB, 1, c); }, 4, 2},
        {"simple arrow", [&] { m.BuildFlatSimpleArrowMesh(a, b, 1); }, 6, 4},
        {"short simple arrow", [&] { m.BuildFlatSimpleArrowMesh(a, nearB, 1); }, 4, 2},
        {"fading line", [&] { m.BuildFlatFadingLineMesh(a, b, 1, 1, c, 0, 1); }, 8, 6},
        {"short fading line", [&] { m.BuildFlatFadingLineMesh(a, b, 1, 3, c, 0, 1); }, 6, 4},
        {"zone line", [&] { m.BuildFlatZoneLineMesh(a, b, 1, 0.5f, 1, 3, c, 0.5f, 0, 1); }, 12, 10},
        {"square", [&] { m.BuildFlatQuadSquareMesh(a, b, 1, c); }, 4, 2},
        {"flat quad line", [&] { m.BuildFlatQuadLineMesh(a, b, 1, c, 0, 1); }, 4, 2},
        {"quad line", [&] { m.BuildQuadLineMesh(a, b, 1, 0, 1); }, 4, 2},
        {"spline 0.5 / 0.1", [&] { m.BuildFlatSplineMesh(a, b, 1, 1, 0.5f, 0.55f, 1, 0.1f, c); }, 12, 10},
        {"ribbon of 4", [&] { m.BuildFlatLineRubanMesh(_qManualMeshPoints({a, b, {4, 0, 4}, {0, 0, 4}}), 1, 1, c, false); }, 8, 6},
        {"fan of 5", [&] { m.BuildLosMesh(vFan, 2, c); }, 6, 5},
    };
    // All cases build into the same mesh, one after the other, so the counts also show that a
    // build replaces the previous shape and does not add to it.
    for (qSCase const& r : aCases)
    {
        r.fBuild();
        EXPECT_EQ(o.Mesh().GetNbVertices(), r.uVertices) << r.szWhat;
        EXPECT_EQ(o.Mesh().GetNbTriangles(), r.uTriangles) << r.szWhat;
        // The normals are folded into one flag, so a bad shape reports once under its name and not
        // once per vertex. Each shape lies flat, hence the single expected normal +y.
        bool bNormals = true;
        for (qSVertex const& v : o.Mesh().m_vVertices)
            bNormals = bNormals && v.m_v3Normal == qCVec3(0, 1, 0);
        EXPECT_TRUE(bNormals) << r.szWhat;
    }
}

// The cases aim at the arithmetic behind the counts: a division by radius 0, an arcsine of more
// than 1 (border 2.5 on radius 1 gives 2.5 / 2 = 1.25), a negative span left between the borders,
// and step counts too large for an integer. Each must end as zero vertices and zero triangles, not
// as a huge or endless build.
TEST(qCManualMesh, ArgumentsThatCannotMakeAShapeGiveAnEmptyMesh)
{
    qSManualMeshScene o;
    qCManualMesh& m = o.oMesh;
    qCColor const c = qColors::White;
    qCVec3 const a(0, 0, 0);
    // NaN compares false with everything, so a plain range test such as x < limit does not catch
    // it, and converting it to an integer is undefined in C++. The builder must reject it before
    // it computes a division count.
    float const fNaN = std::nanf("");
    struct qSCase
    {
        char const* szWhat;
        std::function<void()> fBuild;
    };
    // 4294967295 is the largest 32-bit unsigned value: adding 1 for the closing pair would wrap to
    // 0. The step of 1e-30 does the same harm through a float, since a count near 1e30 fits no
    // 32-bit integer.
    qSCase const aCases[] = {
        {"ring of 0 divisions", [&] { m.BuildFlatCircleMesh(a, 2, 1, 0, 0, 1, false, 0, c, c); }},
        {"ring of 4294967295 divisions", [&] { m.BuildFlatCircleMesh(a, 2, 1, 0xFFFFFFFFu, 0, 1, false, 0, c, c); }},
        {"arc with ends on radius 0", [&] { m.BuildFlatArcMesh(a, 0, 0, 1, 0.5f, 32, 1, 0, 0.2f, 0.1f, c); }},
        {"arc of NaN angle", [&] { m.BuildFlatArcMesh(a, 2, 0, fNaN, 0.5f, 32, 1, 0, 0, 0, c); }},
        {"arc of huge division", [&] { m.BuildFlatArcMesh(a, 2, 0, 3, 0.5f, 0xFFFFFFFFu, 1, 0, 0, 0, c); }},
        {"border wider than 2r", [&] { m.BuildArcMeshWithBorder(a, 0.5f, 1, 0, 3, 1, 0.25f, 2.5f, 0.25f, 64, c); }},
        {"border on radius 0", [&] { m.BuildArcMeshWithBorder(a, 0, 0, 0, 3, 1, 0.25f, 0, 0.25f, 64, c); }},
        {"span within the borders", [&] { m.BuildArcMeshWithBorder(a, 0.5f, 2, 0, 0.1f, 1, 0.25f, 1, 0.25f, 64, c); }},
        {"spline step 0", [&] { m.BuildFlatSplineMesh(a, {4, 0, 0}, 1, 1, 0.5f, 1, 1, 0, c); }},
        {"spline step negative", [&] { m.BuildFlatSplineMesh(a, {4, 0, 0}, 1, 1, 0.5f, 1, 1, -0.1f, c); }},
        {"spline of 1e30 steps", [&] { m.BuildFlatSplineMesh(a, {4, 0, 0}, 1, 1, 0.5f, 1, 1, 1e-30f, c); }},
        {"ribbon of one point", [&] { m.BuildFlatLineRubanMesh(_qManualMeshPoints({a}), 1, 1, c, false); }},
        {"zone line of length 0", [&] { m.BuildFlatZoneLineMesh(a, a, 1, 0.5f, 1, 3, c, 0.5f, 0, 1); }},
        {"fan of no point", [&] { m.BuildLosMesh(qCTVector<qCVec2>(), 2, c); }},
    };
    for (qSCase const& r : aCases)
    {
        // Without this arrow a builder that returned early and left the mesh untouched would still
        // pass, because the case before it had already emptied the mesh.
        m.BuildFlatArrowMesh(a, {4, 0, 0}, 1, c);   // something to empty
        r.fBuild();
        EXPECT_EQ(o.Mesh().GetNbVertices(), 0u) << r.szWhat;
        EXPECT_EQ(o.Mesh().GetNbTriangles(), 0u) << r.szWhat;
    }
    // Coincident points stay finite: L = 0, direction (0, 0, 1).
    m.BuildFlatFadingLineMesh(a, a, 1, 1, c, 0, 1);
    m.BuildFlatArrowMesh(a, a, 1, c);
    for (qSVertex const& v : o.Mesh().m_vVertices)
        EXPECT_TRUE(std::isfinite(v.m_v3Position.m_fX) && std::isfinite(v.m_v2TexCoord.m_fY));
    // Length 0 is below the width, so the arrow takes its square form. With direction d = (0, 0,
    // 1) the side vector is (1, 0, 0); vertex 0 is the start minus d x 0.5 plus side x 0.5, which
    // gives (0.5, 0, -0.5).
    EXPECT_EQ(o.Mesh().m_vVertices[0].m_v3Position, qCVec3(0.5f, 0, -0.5f));
}

// Checks positions, texture coordinates and vertex order for one example per shape. Even indices
// hold one side of the strip and odd indices the other, so pair k sits at 2k and 2k + 1.
TEST(qCManualMesh, ShapeDetails)
{
    qSManualMeshScene o;
    qCManualMesh& m = o.oMesh;
    // The red, green and blue values differ, and alpha is not 1, so a swapped colour channel or a
    // lost alpha shows up.
    qCColor const c(1, 0.5f, 0.25f, 0.5f);
    // The centre is off the origin on all three axes, so a builder that forgets to add it, or
    // drops the height, fails.
    qCVec3 const a(1, 2, 3);
    float const fPi = 3.1415927f;

    // The ring's last pair lies on its first.
    m.BuildFlatCircleMesh(a, 2, 1, 7, 0.3f, 6.2831855f, false, 0, c, c);
    // A reference to the mesh's own vertex vector, not a copy. Every later rv read therefore sees
    // the shape built last, and the checks must stay directly after their build.
    auto const& rv = o.Mesh().m_vVertices;
    // Seven divisions put the closing pair at index 2 x 7 = 14. The comparison is exact on
    // purpose: an end angle recomputed as start plus a full turn may round differently and leave a
    // hairline gap.
    EXPECT_EQ(rv[14].m_v3Position, rv[0].m_v3Position);
    EXPECT_EQ(rv[15].m_v3Position, rv[1].m_v3Position);
    EXPECT_FLOAT_EQ(rv[0].m_v2TexCoord.m_fX, 1.0f);
    EXPECT_NEAR(rv[14].m_v2TexCoord.m_fX, 0.0f, 1e-6f);     // the seam of the texture
    // Angles start at +z and turn towards +x, hence (sin, 0, cos). Vertex 0 is on the inner rim:
    // radius 2 minus half the width 1 gives 1.5.
    EXPECT_TRUE(_qManualMeshNear(rv[0].m_v3Position, a + qCVec3(std::sin(0.3f), 0, std::cos(0.3f)) * 1.5f));

    // An arrow as long as wide: the three-segment form; shorter: one square, v 0 to 0.25.
    m.BuildFlatArrowMesh(a, a + qCVec3(1, 0, 0), 1, c);
    // ASSERT and not EXPECT, because the lines below index up to rv[7]; a wrong length must stop
    // the test before an out-of-range read. The same holds for the other length checks in this
    // test.
    ASSERT_EQ(rv.GetLength(), 8u);
    EXPECT_EQ(rv[0].m_v2TexCoord, qCVec2(0, 0.25f));
    EXPECT_EQ(rv[7].m_v2TexCoord, qCVec2(1, 1));
    EXPECT_TRUE(_qManualMeshNear(rv[6].m_v3Position, a + qCVec3(1.5f, 0, -0.5f)));   // + side: s = (d.z, 0, -d.x)
    EXPECT_EQ(rv[6].m_cColor, c);
    m.BuildFlatArrowMesh(a, a + qCVec3(0.9f, 0, 0), 1, c);
    ASSERT_EQ(rv.GetLength(), 4u);
    EXPECT_EQ(rv[1].m_v2TexCoord, qCVec2(1, 0));
    EXPECT_EQ(rv[3].m_v2TexCoord, qCVec2(1, 0.25f));
    EXPECT_TRUE(_qManualMeshNear(rv[0].m_v3Position, a + qCVec3(-0.5f, 0, -0.5f)));

    // An automatic arc of span >= pi sweeps the complement backwards; the
    // inner rim keeps v 1 and the outer v 0 with the pair order swapped.
    m.BuildFlatArcMesh(qCVec3(0, 0, 0), 2, 0, 1.5f * fPi, 1, 64, 0, 0, 0, 0, c);
    // The span of 1.5 pi leaves a complement of 0.5 pi, a quarter turn: 1 + trunc(64 x 0.25) = 17
    // segments, so 36 vertices.
    unsigned int const uC = 1 + unsigned(64.0f * (0.5f * fPi / 6.2831855f));
    ASSERT_EQ(rv.GetLength(), 2 * uC + 2);
    EXPECT_TRUE(_qManualMeshNear(rv[0].m_v3Position, qCVec3(0, 0, 2.5f)));   // radius r + w/2 first
    EXPECT_EQ(rv[0].m_v2TexCoord.m_fY, 0.0f);
    EXPECT_EQ(rv[1].m_v2TexCoord.m_fY, 1.0f);
    // The last pair starts at 2 x 17 = 34, and its first vertex is on the outer rim like rv[0].
    qCVec3 const vEnd = rv[2 * uC].m_v3Position;
    // The angle is sigma x (a0 + N) with N itself signed: from a0 = 0 the
    // strip ends at +pi/2.
    EXPECT_TRUE(_qManualMeshNear(vEnd, qCVec3(2.5f, 0, 0)));

    // End pieces and no middle: three segments, the middle pair twice at half the span.
    m.BuildFlatArcMesh(qCVec3(0, 0, 0), 1, 0, 0.4f, 0.5f, 64, 1, 0, 0.3f, 0.1f, c);
    ASSERT_EQ(rv.GetLength(), 8u);
    // On radius 1 each end piece of 0.3 spans 0.3 radians. Two of them exceed the whole span of
    // 0.4, so each is cut to 0.2 and they meet halfway. The pair is stored twice because the two
    // ends need different texture coordinates at the same place.
    EXPECT_EQ(rv[2].m_v3Position, rv[4].m_v3Position);
    EXPECT_TRUE(_qManualMeshNear(rv[2].m_v3Position, qCVec3(std::sin(0.2f), 0, std::cos(0.2f)) * 0.75f));
    // A cut end shows only the matching part of its texture, which keeps the scale: 0.2 / 0.3 of
    // 0.1 is about 0.067. The far end mirrors it at about 0.933.
    float const fH = 0.2f / 0.3f * 0.1f;
    EXPECT_FLOAT_EQ(rv[2].m_v2TexCoord.m_fX, fH);
    EXPECT_FLOAT_EQ(rv[4].m_v2TexCoord.m_fX, 1.0f - fH);

    // The fan closes on the origin.
    qCTVector<qCVec2> vPoints;
    vPoints.AddParam(qCVec2(2, 0));
    vPoints.AddParam(qCVec2(0, 2));
    vPoints.AddParam(qCVec2(-2, -2));
    m.BuildLosMesh(vPoints, 2, c);
    ASSERT_EQ(o.Mesh().GetNbVertices(), 4u);
    ASSERT_EQ(o.Mesh().GetNbTriangles(), 3u);
    // The centre is stored after the points, as vertex 3. The last triangle joins point 2 back to
    // point 0, which closes the fan.
    qSTriangle oLast;
    oLast.Set(3, 2, 0);
    EXPECT_EQ(o.Mesh().m_vTriangles[2], oLast);
    // Texture coordinates map the square of half-size 2 onto 0 to 1: x / (2 x 2) + 0.5 turns 2
    // into 1, 0 into 0.5 and -2 into 0. The centre therefore lands on 0.5, 0.5.
    EXPECT_EQ(rv[0].m_v2TexCoord, qCVec2(1, 0.5f));
    EXPECT_EQ(rv[2].m_v2TexCoord, qCVec2(0, 0));
    EXPECT_EQ(rv[3].m_v2TexCoord, qCVec2(0.5f, 0.5f));

    // The spline runs from the progress point back to the start.
    m.BuildFlatSplineMesh(qCVec3(0, 0, 0), qCVec3(4, 0, 0), 1, 0, 0, 1, 4, 0.5f, c);
    // A step of 0.5 over the full progress gives two segments, so three pairs: rv[0] at the end
    // point and rv[4] back at the start.
    ASSERT_EQ(rv.GetLength(), 6u);
    EXPECT_TRUE(_qManualMeshNear(rv[0].m_v3Position, qCVec3(4, 0, 0.5f)));
    EXPECT_TRUE(_qManualMeshNear(rv[4].m_v3Position, qCVec3(0, 0, 0.5f)));
    EXPECT_FLOAT_EQ(rv[4].m_v2TexCoord.m_fX, 1.0f);
}

// Follows one mesh from Init to use after Destroy. The order matters: each box check depends on
// whether the mesh was shown or hidden at the build before it.
TEST(qCManualMesh, LifeCycleColourAndBoxes)
{
    qSManualMeshScene o;
    qCManualMesh& m = o.oMesh;
    ASSERT_NE(m.m_pNode, nullptr);
    EXPECT_FALSE(m.m_pNode->IsVisible());  // hidden until shown
    EXPECT_EQ(m.m_pNode->GetParent(), &o.oParent);
    EXPECT_EQ(m.m_pObject->GetGeometry(), m.m_pGeometry.Get());

    // Hidden: the boxes wait; shown: they follow each build.
    m.BuildFlatQuadSquareMesh(qCVec3(0, 0, 0), qCVec3(0, 0, 1), 2, qColors::Red);
    // The square is centred on the first point with the width as its side, so width 2 spans -1 to
    // 1; the second point only gives the direction. While hidden, the geometry must not have this
    // box yet.
    EXPECT_NE(m.m_pGeometry->m_oBox, qCBox3(qCVec3(-1, 0, -1), qCVec3(1, 0, 1)));
    m.Show();
    EXPECT_TRUE(m.m_pNode->IsVisible());
    EXPECT_EQ(m.m_pGeometry->m_oBox, qCBox3(qCVec3(-1, 0, -1), qCVec3(1, 0, 1)));
    m.BuildFlatQuadSquareMesh(qCVec3(0, 0, 0), qCVec3(0, 0, 1), 4, qColors::Red);
    // Copied by value, since the box must be compared with itself after later builds. The hidden
    // build of width 8 would make it -4 to 4 if it were passed on.
    qCBox3 const oShown = m.m_pGeometry->m_oBox;
    EXPECT_EQ(oShown, qCBox3(qCVec3(-2, 0, -2), qCVec3(2, 0, 2)));
    m.Hide();
    m.BuildFlatQuadSquareMesh(qCVec3(0, 0, 0), qCVec3(0, 0, 1), 8, qColors::Red);
    EXPECT_EQ(m.m_pGeometry->m_oBox, oShown);

    // A new colour keeps positions, texture coordinates and boxes.
    std::vector<qSVertex> const vBefore(o.Mesh().m_vVertices.begin(), o.Mesh().m_vVertices.end());
    qCBox3 const oBuffer = m.m_pMeshBuffer->GetBBox();
    m.ChangeColor(qColors::Blue);
    for (unsigned int u = 0; u < vBefore.size(); ++u)
    {
        EXPECT_EQ(o.Mesh().m_vVertices[u].m_v3Position, vBefore[u].m_v3Position);
        EXPECT_EQ(o.Mesh().m_vVertices[u].m_v2TexCoord, vBefore[u].m_v2TexCoord);
        EXPECT_EQ(o.Mesh().m_vVertices[u].m_cColor, qColors::Blue);
    }
    EXPECT_EQ(m.m_pMeshBuffer->GetBBox(), oBuffer);
    EXPECT_EQ(m.m_pGeometry->m_oBox, oShown);

    m.Destroy();
    EXPECT_EQ(m.m_pNode, nullptr);
    EXPECT_EQ(m.m_pObject, nullptr);
    EXPECT_EQ(m.GrabTriangleMesh(), nullptr);
    // The parent must not keep an entry for the removed node, or it would still list a child that
    // is gone.
    EXPECT_TRUE(o.oParent.m_oChildren.IsEmpty());
    m.Destroy();                            // a second time: nothing
    m.BuildFlatArrowMesh(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 1, qColors::Red);   // unbound: nothing
    // Nothing is asserted after the second Destroy; the test passes if the build and Show return
    // without touching the null members.
    m.Show();
}

// The numbers are sums of powers of two, so they are exact in a float and can be compared with ==
// after the trip. Text and binary forms are both covered, by different records.
TEST(qCManualMesh, SettingsRecordsRoundTripAndTheOldNameLoads)
{
    qCArcMeshWithBorderSettings oArc;
    oArc.m_fArcWidth = 2.5f;
    oArc.m_fBorderULength = 0.125f;
    oArc.m_uCircleDivCount = 17;
    oArc.m_Color = qCColor(0.5f, 0.25f, 1, 0.75f);
    qCFlatCircleMeshSettings oRing;
    oRing.m_uMatCycleCount = 3;
    oRing.m_ColorExt = qColors::Red;
    qCWidthColorMeshSettings oWidth;
    oWidth.m_fWidth = 0.5f;
    oWidth.m_Color = qColors::Blue;

    qCArcMeshWithBorderSettings oArcBack;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oArc), oArcBack));
    EXPECT_EQ(oArcBack.m_fArcWidth, 2.5f);
    EXPECT_EQ(oArcBack.m_fBorderULength, 0.125f);
    EXPECT_EQ(oArcBack.m_uCircleDivCount, 17u);
    EXPECT_EQ(oArcBack.m_Color, oArc.m_Color);
    qCFlatCircleMeshSettings oRingBack;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oRing), oRingBack));
    EXPECT_EQ(oRingBack.m_uMatCycleCount, 3u);
    EXPECT_EQ(oRingBack.m_ColorExt, qColors::Red);
    qCWidthColorMeshSettings oWidthBack;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oWidth), oWidthBack));
    EXPECT_EQ(oWidthBack.m_fWidth, 0.5f);
    EXPECT_EQ(oWidthBack.m_Color, qColors::Blue);

    // Takes a current text and swaps in the class name with three t's, so only the name lookup
    // differs from the normal load above.
    std::string const sOld =
        qTestReplace(qTestSaveText(oArc), "qCArcMeshWithBorderSettings", "qCArcMeshWithBorderSetttings");
    qCArcMeshWithBorderSettings oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld));
    // A successful load alone could leave a default record; 17 shows that the values came through
    // under the old name.
    EXPECT_EQ(oOld.m_uCircleDivCount, 17u);

    qIMetaAttribute const* const pDivisions =
        qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass()->FindAttribute(239194205, false);
    ASSERT_NE(pDivisions, nullptr);
    EXPECT_STREQ(pDivisions->GetName().m_sz, "m_uCircleDivCount");
}

// Written by hand, each value of its own, so that two fields read in each
// other's place fail here.
TEST(qCManualMesh, HandWrittenSettingsRecordsLoadEachValueInItsPlace)
{
    // Wraps the values in a complete text file with two classes, the record and its base, and one
    // object of class C0. The number after "<" in the record's line repeats the one in brackets
    // after qISerializable, which ties the two together.
    auto const File = [](char const* a_szClass, std::string const& a_sValues) {
        return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=") + a_szClass +
               "<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" + a_sValues + "}\n";
    };
    // Colour channels carry the names r, g, b and a, whereas the record's own fields are written
    // with an empty name, as in "f|=2.5". Those are told apart only by their order, which is why
    // each gets a different value.
    auto const Color = [](char const* a_szR, char const* a_szG, char const* a_szB, char const* a_szA) {
        return std::string("f|r=") + a_szR + "\nf|g=" + a_szG + "\nf|b=" + a_szB + "\nf|a=" + a_szA + "\n";
    };
    qCArcMeshWithBorderSettings oArc;
    ASSERT_TRUE(qTestLoadText(File("qCArcMeshWithBorderSettings[207734536](1.0)",
                                   "f|=2.5\nf|=0.125\nf|=3.5\nf|=0.375\nu|=17\n" + Color("0.5", "0.25", "0.75", "0.875")),
                              oArc));
    EXPECT_EQ(oArc.m_fArcWidth, 2.5f);
    EXPECT_EQ(oArc.m_fArcVLength, 0.125f);
    EXPECT_EQ(oArc.m_fBorderWidth, 3.5f);
    EXPECT_EQ(oArc.m_fBorderULength, 0.375f);
    EXPECT_EQ(oArc.m_uCircleDivCount, 17u);
    EXPECT_EQ(oArc.m_Color, qCColor(0.5f, 0.25f, 0.75f, 0.875f));

    qCFlatCircleMeshSettings oRing;
    // Two colours follow each other with the same channel names, so only their order separates
    // them: the first block is m_ColorInt, the second m_ColorExt.
    ASSERT_TRUE(qTestLoadText(File("qCFlatCircleMeshSettings[207734539](1.0)",
                                   "f|=1.5\nu|=24\nu|=3\n" + Color("0.5", "0.25", "0.75", "0.875") +
                                       Color("0.125", "0.375", "0.625", "0.0625")),
                              oRing));
    EXPECT_EQ(oRing.m_fWidth, 1.5f);
    EXPECT_EQ(oRing.m_uCircleDivCount, 24u);
    EXPECT_EQ(oRing.m_uMatCycleCount, 3u);
    EXPECT_EQ(oRing.m_ColorInt, qCColor(0.5f, 0.25f, 0.75f, 0.875f));
    EXPECT_EQ(oRing.m_ColorExt, qCColor(0.125f, 0.375f, 0.625f, 0.0625f));

    qCWidthColorMeshSettings oWidth;
    ASSERT_TRUE(qTestLoadText(File("qCWidthColorMeshSettings[207734544](1.0)",
                                   "f|=0.75\n" + Color("0.5", "0.25", "0.75", "0.875")),
                              oWidth));
    EXPECT_EQ(oWidth.m_fWidth, 0.75f);
    EXPECT_EQ(oWidth.m_Color, qCColor(0.5f, 0.25f, 0.75f, 0.875f));

    // What the editor shows of the records.
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        // True where the attribute must carry the ratio unit; the others must have no unit
        // computation at all.
        bool bRatio;
    } const aRows[] = {
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194201, "Arc Width", false},
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194202, "Arc V Ration", true},
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194203, "Border Width", false},
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194204, "Border U Ratio", true},
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194205, "Circle Div Count", false},
        {qCTRegisterClass<qCArcMeshWithBorderSettings>::MetaClass(), 239194206, "Color", false},
        {qCTRegisterClass<qCFlatCircleMeshSettings>::MetaClass(), 239194211, "Width", false},
        {qCTRegisterClass<qCFlatCircleMeshSettings>::MetaClass(), 239194212, "Circle Div Count", false},
        {qCTRegisterClass<qCFlatCircleMeshSettings>::MetaClass(), 239194213, "Mat Cycle Count", false},
        {qCTRegisterClass<qCFlatCircleMeshSettings>::MetaClass(), 239194214, "Color Int", false},
        {qCTRegisterClass<qCFlatCircleMeshSettings>::MetaClass(), 239194215, "Color Ext", false},
        {qCTRegisterClass<qCWidthColorMeshSettings>::MetaClass(), 239194221, "Width", false},
        {qCTRegisterClass<qCWidthColorMeshSettings>::MetaClass(), 239194222, "Color", false},
    };
    for (auto const& r : aRows)
    {
        qIMetaAttribute const* const p = r.pClass->FindAttribute(r.uId, false);
        // Guards the dereferences below. As an ASSERT it ends the test at the first missing id, so
        // the rows after it are then not checked.
        ASSERT_NE(p, nullptr) << r.szLabel;
        EXPECT_STREQ(p->GetLabel().m_sz, r.szLabel) << r.uId;
        // Compares the address of qCUnit::Ratio, so the attribute must point at that very function
        // or object, not at an equivalent one.
        EXPECT_EQ(p->m_oUnit.m_pCompute, r.bRatio ? &qCUnit::Ratio : nullptr) << r.uId;
    }
}
