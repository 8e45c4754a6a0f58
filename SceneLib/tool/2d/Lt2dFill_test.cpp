/*
 * Drives fills, strokes and shape geometry through the public path and brush calls and checks the
 * vertices that come out. A batch recorder, alive before the drawing starts, collects each
 * hand-over in a static list which the tests read back. The geometry tests wrap a path and the
 * fixture's brush in a one-node shape representation, build geometry from it and inspect
 * triangles, indices and material. The expected numbers follow from the zigzag order of the fill
 * and the paired points of the stroke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"
#include "SceneLib/world/LpGeometry.h"

namespace {

// The engine is declared before the device, so it starts first and goes last. TearDown runs before
// either is destroyed, which lets the brush be released while both are still up.
struct Lt2dFillTest : ::testing::Test {
    Lt2dTestWorldEngine m_engine;
    Lt2dTestDevice m_device;
    Lt2dBrush *m_pBrush = nullptr;
    void SetUp() override {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(m_engine.m_bStarted && m_device.m_bOpen);
        m_pBrush = Lt2dBrushCreate();
    }
    void TearDown() override { Lt2dBrushDestroy(m_pBrush); }
    // The colours go round the box from its low corner: red at (0, 0), then green, blue and white,
    // as CornerColoursAndInset checks.
    void Gradient() {
        const LwRGBA red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                     white = {255, 255, 255, 255};
        Lt2dBrushSetRGBA(m_pBrush, &red, &green, &blue, &white);
    }
    // A one-node representation of the path (which it takes over) painted with the brush.
    _lt2dShapeRep *Rep(Lt2dPath *pPath, bool bFill) {
        _lt2dShapeRep *pRep = _lt2dShapeRepCreate(1);
        auto *pNode = static_cast<_lt2dShapeNode *>(_lwSListGetEntry(pRep->nodes, 0));
        // The node counts as a second user of the brush. Without this, destroying the
        // representation would use up the fixture's own reference.
        ++m_pBrush->referenceCount;
        *pNode = {bFill ? lt2dShapeNodeFill : 0, pPath, m_pBrush};
        return pRep;
    }
};

// Needs at least one point, as the first is read unchecked for the move.
Lt2dPath *FillTestPolygon(const std::vector<LwV2d> &points) {
    Lt2dPath *pPath = Lt2dPathCreate();
    Lt2dPathMoveto(pPath, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        Lt2dPathLineto(pPath, points[i].x, points[i].y);
    return Lt2dPathClose(pPath);
}

bool SamePlace(const LwIm3DVertex &v, LwReal x, LwReal y) { return std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f; }

TEST_F(Lt2dFillTest, RectangleStripAndGeometry) {
    Lt2dBatchRecorder recorder;
    Lt2dPath *pPath = Lt2dPathRect(Lt2dPathCreate(), 0, 0, 3, 2);
    // Fills the scratch vertices with a known byte pattern, so that a field the fill does not
    // write can be recognised afterwards.
    std::memset(lt2dGlobals.scratchVertices, 0xAB, sizeof(LwIm3DVertex) * lt2dSCRATCHVERTICES);
    Lt2dPathFill(pPath, m_pBrush);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 1u);
    const std::vector<LwIm3DVertex> &v = Lt2dBatchRecorder::s_batches[0].m_vertices;
    // Four corners and the closing point.
    ASSERT_EQ(v.size(), 5u);
    const std::vector<Lt2dPathSegment> p = Lt2dTestSegments(pPath);
    // For n = 5, even k takes 4, 3, 2 from the end and odd k takes 0, 1 from the start.
    const int order[5] = {4, 0, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(SamePlace(v[size_t(i)], p[size_t(order[i])].x, p[size_t(order[i])].y)) << i;
        EXPECT_EQ(v[size_t(i)].z, lt2dGlobals.layerDepth);
        LwUInt32 uUnused;
        // Copies the bits out, since comparing the pattern as a float would not prove the bytes
        // unchanged.
        std::memcpy(&uUnused, &v[size_t(i)].unused[1], 4);
        EXPECT_EQ(uUnused, 0xABABABABu);   // the transform's own floats stay unwritten
    }
    EXPECT_EQ(Lt2dBatchRecorder::s_batches[0].m_uFlags, 0u);

    // The representation takes over the path, so this test does not destroy it itself.
    _lt2dShapeRep *pRep = Rep(pPath, true);
    LpGeometry *pGeometry = ShapeRepCreateGeometry(pRep);
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_EQ(pRep->geometry, pGeometry);
    EXPECT_EQ(LpGeometryGetNumVertices(pGeometry), 5);
    EXPECT_EQ(LpGeometryGetNumTriangles(pGeometry), 2);
    // All bits of the mask must be set; other flags are ignored.
    EXPECT_EQ(LpGeometryGetFlags(pGeometry) & 0x4F, 0x4F);
    EXPECT_EQ(_lt2dShapeRepDestroy(pRep), 1);
}

// Twice the signed area of the triangle (a, b, c).
LwReal FillTestCross(const LwV3d &a, const LwV3d &b, const LwV3d &c) {
    // Positive when a, b, c run counter-clockwise: (0, 0), (1, 0), (0, 1) gives 1. The z values
    // play no part.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The symmetric L puts its inner corner on the first ear's base.
TEST_F(Lt2dFillTest, ConcaveOutlineGeometryCoversExactlyTheShape) {
    // A 2 by 2 square without its upper right unit, listed counter-clockwise. Six points give 6 -
    // 2 = 4 triangles.
    const std::vector<LwV2d> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Lt2dPath *pPath = FillTestPolygon(ell);
    // The representation takes the path over, so the point-in-path check below works on a copy
    // that the test owns.
    Lt2dPath *pOutline = Lt2dPathCreate();
    Lt2dPathCopy(pOutline, pPath);
    _lt2dShapeRep *pRep = Rep(pPath, true);
    LpGeometry *pGeometry = ShapeRepCreateGeometry(pRep);
    ASSERT_NE(pGeometry, nullptr);
    ASSERT_EQ(LpGeometryGetNumTriangles(pGeometry), 4);
    const LwV3d *pV = LpGeometryGetMorphTarget(pGeometry, 0)->vertexPositions;
    const LpGeometryTriangle *pT = LpGeometryGetTriangles(pGeometry);
    LwReal fArea = 0;
    for (int t = 0; t < 4; ++t) {
        const LwReal c = FillTestCross(pV[pT[t].vertexIndices[0]], pV[pT[t].vertexIndices[1]], pV[pT[t].vertexIndices[2]]);
        EXPECT_GT(c, 0) << t;   // counter-clockwise, none degenerate
        fArea += c / 2;
    }
    EXPECT_NEAR(fArea, 3, 1e-5f);   // the L's shoelace area
    int iAgree = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            // Samples the centres of 64 by 64 cells over the square from 0 to 2. The half step
            // keeps them off the outline, whose edges lie at 0, 1 and 2.
            const LwV3d p = {(LwReal(i) + 0.5f) / 32, (LwReal(j) + 0.5f) / 32, 0};
            bool bCovered = false;
            for (int t = 0; t < 4 && !bCovered; ++t) {
                const LwV3d &a = pV[pT[t].vertexIndices[0]], &b = pV[pT[t].vertexIndices[1]], &c = pV[pT[t].vertexIndices[2]];
                // Points on an edge count as covered, so a sample on a diagonal shared by two
                // triangles is not lost.
                bCovered = FillTestCross(a, b, p) >= 0 && FillTestCross(b, c, p) >= 0 && FillTestCross(c, a, p) >= 0;
            }
            const LwV2d q = {p.x, p.y};
            iAgree += bCovered == (LwV2dIsInPath(&q, pOutline) != 0);
        }
    // Integer arithmetic makes this 4055 of 4096, which leaves room for 41 samples to differ.
    EXPECT_GE(iAgree, 64 * 64 * 99 / 100);
    _lt2dShapeRepDestroy(pRep);
    Lt2dPathDestroy(pOutline);
}

TEST_F(Lt2dFillTest, ClockwiseOutlineGivesNoTriangles) {
    Lt2dPath *pPath = FillTestPolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Starting at -1 shows that the count of 0 was really written.
    LwInt32 aIndices[6] = {}, iTriangles = -1;
    _lt2dPathTriangulate(pPath, &iTriangles, aIndices);
    EXPECT_EQ(iTriangles, 0);
    _lt2dShapeRep *pRep = Rep(pPath, true);
    LpGeometry *pGeometry = ShapeRepCreateGeometry(pRep);
    // The geometry still has the two triangles a four-point outline calls for, but every index is
    // 0, so they cover nothing.
    ASSERT_EQ(LpGeometryGetNumTriangles(pGeometry), 2);
    for (int t = 0; t < 2; ++t)
        for (LwUInt16 i : LpGeometryGetTriangles(pGeometry)[t].vertexIndices)
            EXPECT_EQ(i, 0);
    _lt2dShapeRepDestroy(pRep);
}

TEST_F(Lt2dFillTest, StrokeBatchesStepBackOnePoint) {
    Lt2dBatchRecorder recorder;
    Lt2dPath *pLine = Lt2dPathCreate();
    Lt2dPathMoveto(pLine, 0, 0);
    Lt2dPathLineto(pLine, 1, 0);
    Lt2dPathStroke(pLine, m_pBrush);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 1u);
    const std::vector<LwIm3DVertex> &line = Lt2dBatchRecorder::s_batches[0].m_vertices;
    ASSERT_EQ(line.size(), 4u);
    EXPECT_TRUE(SamePlace(line[0], 0, 0.5f));   // left of the direction: the top row's side
    EXPECT_TRUE(SamePlace(line[1], 0, -0.5f));
    Lt2dPathDestroy(pLine);

    // The recorder's list is static and still holds the batch of the short line.
    Lt2dBatchRecorder::s_batches.clear();
    Lt2dPath *pLong = Lt2dPathCreate();
    Lt2dPathMoveto(pLong, 0, 0);
    // Together with the move this makes 200 points, zigzagging between y = 0 and y = 1.
    for (int i = 1; i < 200; ++i)
        Lt2dPathLineto(pLong, LwReal(i), LwReal(i % 2));
    Lt2dPathStroke(pLong, m_pBrush);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 2u);
    const std::vector<LwIm3DVertex> &a = Lt2dBatchRecorder::s_batches[0].m_vertices,
                                    &b = Lt2dBatchRecorder::s_batches[1].m_vertices;
    // 127 points of two vertices fill the first batch. The second starts again at point 126 and
    // runs to 199: 74 points, 148 vertices.
    EXPECT_EQ(a.size(), 254u);
    EXPECT_EQ(b.size(), 2u * (200 - 126));
    for (int i = 0; i < 2; ++i) {   // point 126's pair
        EXPECT_TRUE(SamePlace(b[size_t(i)], a[size_t(252 + i)].x, a[size_t(252 + i)].y)) << i;
        // Compares the four colour bytes, which must match for the seam to stay invisible.
        EXPECT_EQ(std::memcmp(&b[size_t(i)].red, &a[size_t(252 + i)].red, 4), 0) << i;
    }
    // The vertex sits beside the point along a slanted normal, hence the wide tolerance.
    EXPECT_NEAR(b[0].x, 126, 0.75f);
    Lt2dPathDestroy(pLong);
}

TEST_F(Lt2dFillTest, LongFillSpansBatchesWithoutGaps) {
    Lt2dBatchRecorder recorder;
    std::vector<LwV2d> circle;
    // 300 steps of about 1/300 of a turn, enough points to exceed one batch.
    for (int i = 0; i < 300; ++i)
        circle.push_back({std::cos(LwReal(i) * 0.0209439f) * 5, std::sin(LwReal(i) * 0.0209439f) * 5});
    Lt2dPath *pPath = FillTestPolygon(circle);
    Lt2dPathFill(pPath, m_pBrush);
    const std::vector<Lt2dPathSegment> p = Lt2dTestSegments(pPath);
    const LwInt32 n = LwInt32(p.size());
    ASSERT_GT(Lt2dBatchRecorder::s_batches.size(), 1u);
    std::vector<LwIm3DVertex> strip;
    for (size_t i = 0; i < Lt2dBatchRecorder::s_batches.size(); ++i) {
        const std::vector<LwIm3DVertex> &v = Lt2dBatchRecorder::s_batches[i].m_vertices;
        EXPECT_LE(v.size(), 256u);
        if (i > 0) {   // each later batch repeats the last two vertices
            ASSERT_TRUE(SamePlace(v[0], strip[strip.size() - 2].x, strip[strip.size() - 2].y)) << i;
            ASSERT_TRUE(SamePlace(v[1], strip.back().x, strip.back().y)) << i;
        }
        // Drops the two repeated vertices, so the joined strip should hold each point of the
        // outline once.
        strip.insert(strip.end(), v.begin() + (i > 0 ? 2 : 0), v.end());
    }
    ASSERT_EQ(LwInt32(strip.size()), n);
    for (LwInt32 k = 0; k < n; ++k) {
        // The same two-ended order the fill uses, now checked across the batch borders.
        const Lt2dPathSegment &s = p[size_t((k & 1) ? k / 2 : n - 1 - k / 2)];
        EXPECT_TRUE(SamePlace(strip[size_t(k)], s.x, s.y)) << k;
    }
    Lt2dPathDestroy(pPath);
}

TEST_F(Lt2dFillTest, CornerColoursAndInset) {
    Gradient();
    Lt2dBatchRecorder recorder;
    Lt2dPath *pPath = Lt2dPathRect(Lt2dPathCreate(), 0, 0, 4, 4);
    Lt2dPathFill(pPath, m_pBrush);
    // The inset is set between the two fills, so batch 0 is the plain square and batch 1 the inset
    // one.
    Lt2dPathInset(pPath, 1);
    Lt2dPathFill(pPath, m_pBrush);
    ASSERT_EQ(Lt2dBatchRecorder::s_batches.size(), 2u);
    // A corner of the square before the inset, with the brush colour expected there.
    struct Corner {
        LwReal x, y;
        LwRGBA colour;
    };
    const Corner corners[4] = {{0, 0, {255, 0, 0, 255}}, {4, 0, {0, 255, 0, 255}}, {4, 4, {0, 0, 255, 255}},
                               {0, 4, {255, 255, 255, 255}}};
    for (int iInset = 0; iInset < 2; ++iInset) {
        const std::vector<LwIm3DVertex> &v = Lt2dBatchRecorder::s_batches[size_t(iInset)].m_vertices;
        for (const Corner &c : corners) {
            // Inset by 1: the centred square of side 2.
            const LwReal x = iInset ? 1 + c.x / 2 : c.x, y = iInset ? 1 + c.y / 2 : c.y;
            bool bSeen = false;
            for (const LwIm3DVertex &vertex : v)
                if (SamePlace(vertex, x, y)) {
                    bSeen = true;
                    // Colours are compared without the inset alone: an inset corner such as (1, 1)
                    // shades at a quarter of the box and so mixes the four colours.
                    if (!iInset) {
                        EXPECT_EQ(std::memcmp(&vertex.red, &c.colour, 4), 0) << c.x << ", " << c.y;
                    }
                }
            EXPECT_TRUE(bSeen) << x << ", " << y;
        }
    }
    Lt2dPathDestroy(pPath);
}

// A fill whose box has no width shades that axis at 0, not a NaN colour.
TEST_F(Lt2dFillTest, ZeroWidthBoxShadesAtZero) {
    Gradient();
    Lt2dBatchRecorder recorder;
    Lt2dPath *pPath = Lt2dPathCreate();
    Lt2dPathMoveto(pPath, 0, 0);
    Lt2dPathLineto(pPath, 0, 2);
    Lt2dPathClose(pPath);
    Lt2dPathFill(pPath, m_pBrush);
    bool bSeen = false;
    // Using at() turns a fill that recorded nothing into a test failure instead of a read past the
    // end.
    for (const LwIm3DVertex &v : Lt2dBatchRecorder::s_batches.at(0).m_vertices)
        if (SamePlace(v, 0, 0)) {
            bSeen = true;
            // With u held at 0 and v = 0, the point (0, 0) takes the pure first corner colour.
            EXPECT_EQ(v.red, 255);
            EXPECT_EQ(v.green, 0);
        }
    EXPECT_TRUE(bSeen);
    Lt2dPathDestroy(pPath);
}

// The brush keeps its own reference to the material it caches.
TEST_F(Lt2dFillTest, BrushHoldsItsMaterial) {
    // Counted while the fixture's brush exists but has no material yet.
    const size_t uLive = LwTestMemory::s_Live.size();
    _lt2dShapeRep *pRep = Rep(Lt2dPathRect(Lt2dPathCreate(), 0, 0, 1, 1), false);
    LpGeometry *pGeometry = ShapeRepCreateGeometry(pRep);
    ASSERT_EQ(LpGeometryGetNumVertices(pGeometry), 10);   // two per point of the stroke
    // Five points make four stretches of two triangles each.
    EXPECT_EQ(LpGeometryGetNumTriangles(pGeometry), 8);
    ASSERT_NE(m_pBrush->material, nullptr);
    EXPECT_EQ(LpGeometryGetMaterial(pGeometry, 0), m_pBrush->material);
    _lt2dShapeRepDestroy(pRep);
    const LwRGBA *pColour = LpMaterialGetColor(m_pBrush->material);   // still the brush's
    EXPECT_EQ(pColour->red, 255);
    // Destroying the brush has to free the material as well. A new brush then restores the state
    // in which uLive was counted and gives TearDown something to release.
    Lt2dBrushDestroy(m_pBrush);
    m_pBrush = Lt2dBrushCreate();
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// A long outline is cut without nesting calls; every ear of a convex one comes out.
TEST_F(Lt2dFillTest, LongOutlineTriangulates) {
    std::vector<LwV2d> circle;
    constexpr int kPoints = 1500;
    for (int i = 0; i < kPoints; ++i)
        circle.push_back({std::cos(LwReal(i) * 6.2831853f / kPoints) * 100, std::sin(LwReal(i) * 6.2831853f / kPoints) * 100});
    Lt2dPath *pPath = FillTestPolygon(circle);
    // Three indices per triangle, and a simple outline of N points cuts into N - 2 triangles: 1498
    // here.
    std::vector<LwInt32> indices(3 * (kPoints - 2));
    LwInt32 iTriangles = 0;
    _lt2dPathTriangulate(pPath, &iTriangles, indices.data());
    EXPECT_EQ(iTriangles, kPoints - 2);
    Lt2dPathDestroy(pPath);
}

}  // namespace
