// Trail nodes: control-point histories by anchor mode, the fade, the ribbon
// vertices and colours written into the mesh, and the file form.
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Drives a trail node through whole updates over a small mesh and compares histories, vertices,
// colours and saved bytes with values worked out separately. A scene builds the parent, bones,
// mesh and trail; its accumulator stands in every slot and records what is handed on for drawing.
// A test sets the trails, then the anchor mode, then changes anchors between updates. Expected
// ribbon points come from a second evaluation of the curve in doubles. The file test builds its
// records by hand, including ones the load must refuse.
class CTrailAccumulator : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

struct STrailSpec
{
    uint32_t m_uPoints;  // N
    uint32_t m_uVertices;  // V
    uint8_t m_u8Flags;
    uint8_t m_u8Fade;
};

// A trail node under a parent at (10, 0, 0) (an animated node with two bones
// at (1, 0, 0) and (0, 2, 0), or a plain node), over a mesh of a_uVertices
// vertices, extracted without a view test.
struct STrailScene
{
    // Sets everything up in the order the update needs: the parent's world matrix is computed
    // before a trail reads it, and the mesh hangs on the atomic before the node gets the geometry.
    // The trail has no records until SetTrails.
    STrailScene(uint32_t a_uVertices, bool a_bAnimatedParent = false)
    {
        // The update samples its curves in the game loop's scratch pad.
        if (!g_pScratchPad)
        {
            g_pScratchPad = pOwnPad = std::malloc(c_uScratchPadSize);
        }
        parent = a_bAnimatedParent ? static_cast<CNode*>(&animated) : &plain;
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {10.0f, 0.0f, 0.0f};
        parent->SetLocalMatrix(&m);
        parent->AttachChild(&trail);
        parent->UpdateSceneGraph(true);
        std::memset(&hierarchy, 0, sizeof hierarchy);
        // Two bones, so an index such as 5 has no matrix and its anchor fails.
        hierarchy.nodeCount = 2;
        hierarchy.matrices = bones;
        std::memset(bones, 0, sizeof bones);
        bones[0].pos = {1.0f, 0.0f, 0.0f};
        bones[1].pos = {0.0f, 2.0f, 0.0f};
        animated.m_pHierarchy = &hierarchy;
        geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(LwInt32(a_uVertices), 1, GeometryPrelit | GeometryPositions);
        for (uint32_t v = 0; v < a_uVertices; ++v)
        {
            // A known colour for each vertex, so that a test can tell which ones the update
            // overwrote. Read back as a little-endian word it is 0x04030201.
            pMesh->preLitColors[v] = LwRGBA{1, 2, 3, 4};
        }
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(geometry.m_pAtomic, pMesh, 0);
        // This gives up the scene's own hold on the mesh; the atomic keeps it alive, and the tests
        // go on reading it through the geometry.
        LpGeometryDestroy(pMesh);
        trail.AttachGeometry(&geometry);
        // Bits 7 and 8 are clear in this value, so the anchor mode is bones until SetMode changes
        // it.
        trail.m_ui32Flags = 0x20;
        for (IAccumulator*& p : apAccumulators)
        {
            p = &accumulator;
        }
    }
    // The trail leaves its parent and its geometry before either is taken down. The hierarchy is a
    // member of the scene, so the animated node lets go of the pointer instead of keeping it into
    // its own destruction.
    ~STrailScene()
    {
        parent->DetachChild(&trail);
        trail.DetachAllGeometries();
        trail.Destroy();
        geometry.Destroy();
        animated.m_pHierarchy = nullptr;
        if (pOwnPad)
        {
            std::free(pOwnPad);
            g_pScratchPad = nullptr;
        }
    }
    // The trail node takes over the array and the structs and frees them in Destroy. Call it once
    // a scene, as an earlier array is not released. InitializeData comes last because it sizes the
    // histories from N. Side A uses bone 0 by default and side B bone 1.
    void SetTrails(std::vector<STrailSpec> const& a_Specs)
    {
        trail.m_ppTrails = new STrailNodeData*[a_Specs.size()];
        trail.m_ui32TrailCount = uint32_t(a_Specs.size());
        for (size_t i = 0; i < a_Specs.size(); ++i)
        {
            STrailNodeData* p = trail.m_ppTrails[i] = new STrailNodeData;
            p->m_ui32PointsPerSide = a_Specs[i].m_uPoints;
            p->m_ui32VertexCount = a_Specs[i].m_uVertices;
            p->m_ui8Flags = a_Specs[i].m_u8Flags;
            p->m_ui8FadeCounter = a_Specs[i].m_u8Fade;
            p->m_ui8BoneB = 1;
        }
        trail.InitializeData();
    }
    STrailNodeData& Trail(uint32_t a_u) { return *trail.m_ppTrails[a_u]; }
    // The mode sits in bits 7 and 8, the mask 0x180: mode 2 sets 0x100, which GetAnchorMode shifts
    // back to 2. The other flags are kept.
    void SetMode(uint32_t a_uMode) { trail.m_ui32Flags = (trail.m_ui32Flags & ~0x180u) | a_uMode << 7; }
    // Tells whether the geometry reached an accumulator, which stands for a trail having moved.
    // The list is cleared first, so earlier frames do not count.
    bool Update()
    {
        accumulator.m_Added.clear();
        trail.UpdateAndExtract(apAccumulators, &clock);
        return !accumulator.m_Added.empty();
    }
    CVector3 Vertex(uint32_t a_u)
    {
        LwV3d const& v = LpGeometryGetMorphTarget(geometry.FindLpGeometry(), 0)->vertexPositions[a_u];
        return CVector3(v.x, v.y, v.z);
    }
    // The bytes are copied as the update copies m_ui32Color, so the result compares directly with
    // that field.
    uint32_t Color(uint32_t a_u)
    {
        uint32_t u;
        std::memcpy(&u, &geometry.FindLpGeometry()->preLitColors[a_u], 4);
        return u;
    }

    // Set just when this scene allocated the pad. Where a test has several scenes alive, the later
    // ones find a pad and own none; they are destroyed first, so the owner frees it last.
    void* pOwnPad = nullptr;
    // Declared ahead of the nodes, so it is constructed before them and destroyed after them.
    kgl::CGraphicWorld w;
    kgl::CFxClock clock{0, 0.1f, 0.1f, 0.1f};
    CNode plain;
    CAnimatedNode animated;
    CNode* parent = nullptr;
    LpHAnimHierarchy hierarchy;
    alignas(16) LwMatrix bones[2];
    CTrailNodeFx trail;
    CGeometry geometry;
    CTrailAccumulator accumulator;
    IAccumulator* apAccumulators[c_u32AccumulatorCount] = {};
};

// The curve in Bernstein form, in doubles.
CVector3 TrailBezier(CVector3 const* a_pPoints, uint32_t a_uCount, double a_dT)
{
    double ad[3] = {0, 0, 0};
    // The degree, one less than the number of points; a count of 0 would wrap, so at least one
    // point is needed.
    uint32_t const n = a_uCount - 1;
    for (uint32_t k = 0; k <= n; ++k)
    {
        double dBinomial = 1;
        for (uint32_t j = 1; j <= k; ++j)
        {
            // Builds the binomial as a running product that stays whole at each step: for n = 3
            // and k = 2 it goes 1, 2, 3.
            dBinomial = dBinomial * double(n - k + j) / double(j);
        }
        // std::pow gives 1 for zero to the power zero, so the ends come out exactly: 0 yields the
        // first point and 1 the last.
        double const dW = dBinomial * std::pow(a_dT, double(k)) * std::pow(1 - a_dT, double(n - k));
        ad[0] += dW * a_pPoints[k].x;
        ad[1] += dW * a_pPoints[k].y;
        ad[2] += dW * a_pPoints[k].z;
    }
    return CVector3(float(ad[0]), float(ad[1]), float(ad[2]));
}

// Compares each axis with a small tolerance, since the node works in floats and the reference in
// doubles. The index appears in the message to name the failing vertex.
void TrailExpectNear(CVector3 const& a_vGot, CVector3 const& a_vWant, char const* a_szWhat, uint32_t a_u)
{
    EXPECT_NEAR(a_vGot.x, a_vWant.x, 1e-5) << a_szWhat << " " << a_u;
    EXPECT_NEAR(a_vGot.y, a_vWant.y, 1e-5) << a_szWhat << " " << a_u;
    EXPECT_NEAR(a_vGot.z, a_vWant.z, 1e-5) << a_szWhat << " " << a_u;
}
}  // namespace

TEST(CTrailNodeFxTest, AFixedAnchorMovedEachFrameLeavesItsLastPositionsNewestFirst)
{
    STrailScene s(8);
    // N = 4 and four updates, so the zeros from InitializeData have all been pushed out by the
    // end. The fade counter must not be 0, or the ribbon would be drawn collapsed; while the trail
    // emits, it does not count down.
    s.SetTrails({{4, 8, CTrailNodeFx::c_u8Emitting, 4}});
    s.SetMode(CTrailNodeFx::eAnchorFixed);
    s.Trail(0).m_vFixedB = CVector3(0, 5, 0);
    for (int k = 1; k <= 4; ++k)
    {
        s.Trail(0).m_vFixedA = CVector3(float(k), 0, 0);
        EXPECT_TRUE(s.Update()) << k;
    }
    CVector3 const* pA = s.Trail(0).m_pCtrlPts;
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(pA[k], CVector3(float(4 - k), 0, 0)) << k;
        EXPECT_EQ(pA[4 + k], CVector3(0, 5, 0)) << k;
    }
    // Four vertices a side on the curves at 0, 1/3, 2/3, 1.
    for (uint32_t k = 0; k < 4; ++k)
    {
        // The control points lie at x = 4, 3, 2, 1, evenly spaced on a line, so the curve passes x
        // = 4, 3, 2, 1 at these four parameters as well.
        TrailExpectNear(s.Vertex(k), TrailBezier(pA, 4, double(k) / 3.0), "side A", k);
        TrailExpectNear(s.Vertex(4 + k), CVector3(0, 5, 0), "side B", k);
    }
    // Drawn as they are: the world matrix identity, the sphere on the parent.
    LwMatrix const& m = s.trail.WorldMatrix();
    EXPECT_EQ(CVector3(m.right), CVector3(1, 0, 0));
    EXPECT_EQ(CVector3(m.up), CVector3(0, 1, 0));
    EXPECT_EQ(CVector3(m.at), CVector3(0, 0, 1));
    EXPECT_EQ(CVector3(m.pos), CVector3());
    EXPECT_EQ(m.flags, 0x00020003u);
    LpAtomic* pAtomic = s.geometry.m_pAtomic;
    EXPECT_EQ(CVector3(pAtomic->boundingSphere.center), CVector3(10, 0, 0));
    EXPECT_EQ(pAtomic->boundingSphere.radius, 300000.0f);
    // Marked changed: the extraction recomputed the world sphere from it.
    EXPECT_NEAR(pAtomic->worldSphere.center.x, 10.0f, 1e-4);
    // Neighbouring floats at 300000 are 1/32 apart, so the recomputed radius gets a wider
    // tolerance than the centre.
    EXPECT_NEAR(pAtomic->worldSphere.radius, 300000.0f, 1.0f);
}

TEST(CTrailNodeFxTest, RibbonVerticesLieOnTheCurvesThroughTheControlPoints)
{
    STrailScene s(30);
    // The trails start at vertices 0, 16 and 18, and 18 + 12 reaches 30, the size of the mesh. The
    // counters equal N, so this one update flattens nothing and leaves each above 0, which keeps
    // the ribbons drawn as curves.
    s.SetTrails({{5, 16, 0, 5}, {3, 2, 0, 3}, {2, 12, 0, 2}});  // the last runs past the mesh
    s.SetMode(CTrailNodeFx::eAnchorNone);
    for (uint32_t i = 0; i < 3; ++i)
    {
        STrailNodeData& t = s.Trail(i);
        for (uint32_t k = 0; k < 2 * t.m_ui32PointsPerSide; ++k)
        {
            // Points off any straight line, different for each trail, so that a wrong offset or a
            // swapped side shows up in the vertices.
            t.m_pCtrlPts[k] = CVector3(std::sin(float(k + i)), float(k * k) * 0.25f, -float(k) + float(i));
        }
    }
    EXPECT_TRUE(s.Update());
    // After the update's fade: compare with the points it left.
    STrailNodeData const& t0 = s.Trail(0);
    for (uint32_t k = 0; k < 8; ++k)
    {
        TrailExpectNear(s.Vertex(k), TrailBezier(t0.m_pCtrlPts, 5, double(k) / 7.0), "trail 0 A", k);
        TrailExpectNear(s.Vertex(8 + k), TrailBezier(t0.m_pCtrlPts + 5, 5, double(k) / 7.0), "trail 0 B", k);
    }
    // One vertex a side: the curve's start, no division by zero.
    STrailNodeData const& t1 = s.Trail(1);
    EXPECT_EQ(s.Vertex(16), t1.m_pCtrlPts[0]);
    EXPECT_EQ(s.Vertex(17), t1.m_pCtrlPts[3]);
    // The third trail's side B (vertices 24 to 29) is cut at the mesh's end.
    STrailNodeData const& t2 = s.Trail(2);
    for (uint32_t k = 0; k < 6; ++k)
    {
        TrailExpectNear(s.Vertex(18 + k), TrailBezier(t2.m_pCtrlPts, 2, double(k) / 5.0), "trail 2 A", k);
        TrailExpectNear(s.Vertex(24 + k), TrailBezier(t2.m_pCtrlPts + 2, 2, double(k) / 5.0), "trail 2 B", k);
    }

    // Cut inside side A: the vertices that fit keep their places on the whole curve.
    STrailScene cut(5);
    // V/2 is 8 and the mesh holds 5, so side A is cut after its fifth vertex and side B gets none.
    cut.SetTrails({{4, 16, 0, 4}});
    cut.SetMode(CTrailNodeFx::eAnchorNone);
    for (uint32_t k = 0; k < 8; ++k)
    {
        cut.Trail(0).m_pCtrlPts[k] = CVector3(float(k % 3), float(k * k), 2.0f - float(k));
    }
    EXPECT_TRUE(cut.Update());
    for (uint32_t k = 0; k < 5; ++k)
    {
        // Divided by 7, the steps of the whole side, and not by 4, the steps that fit.
        TrailExpectNear(cut.Vertex(k), TrailBezier(cut.Trail(0).m_pCtrlPts, 4, double(k) / 7.0), "cut A", k);
    }

    // A vertex count far past a mesh of four: the four written, no more, at once.
    STrailScene huge(4);
    // V/2 is 0x7FFFFFFF, but only 4 samples are computed. After one update side A holds (3, 0, 0)
    // and the origin, so the four vertices sit almost exactly on the head.
    huge.SetTrails({{2, 0xFFFFFFFFu, CTrailNodeFx::c_u8Emitting, 2}});
    huge.SetMode(CTrailNodeFx::eAnchorFixed);
    huge.Trail(0).m_vFixedA = CVector3(3, 0, 0);
    EXPECT_TRUE(huge.Update());
    for (uint32_t k = 0; k < 4; ++k)
    {
        TrailExpectNear(huge.Vertex(k), TrailBezier(huge.Trail(0).m_pCtrlPts, 2, double(k) / double(0x7FFFFFFE)),
                        "huge", k);
    }
}

TEST(CTrailNodeFxTest, AFadingTrailShortensByOnePointAFrame)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_uPoints;
        uint8_t m_u8Fade;
        uint8_t m_u8WantFade;
        uint32_t m_uFirstSame;  // from this index every point equals it
    };
    // In the first row the points of side A run 0 to 7. The shift makes them 0, 0, 1, 2 and so on,
    // and counter 3 then pulls points 3 to 7 to the value 1 of point 2, so all are equal from
    // index 2. In the last row the index equals N, meaning that no point is flattened.
    SCase const aCases[] = {{"N = 8, counter 3", 8, 3, 2, 2},
                            {"counter 1: collapsed", 4, 1, 0, 0},
                            {"counter above N: nothing flattened, one less", 4, 200, 199, 4}};
    for (SCase const& c : aCases)
    {
        STrailScene s(16);
        s.SetTrails({{c.m_uPoints, 16, 0, c.m_u8Fade}});
        s.SetMode(CTrailNodeFx::eAnchorNone);
        CVector3* p = s.Trail(0).m_pCtrlPts;
        for (uint32_t k = 0; k < 2 * c.m_uPoints; ++k)
        {
            p[k] = CVector3(float(k), 0, 0);
        }
        EXPECT_TRUE(s.Update()) << c.m_szCase;
        EXPECT_EQ(s.Trail(0).m_ui8FadeCounter, c.m_u8WantFade) << c.m_szCase;
        for (uint32_t side = 0; side < 2; ++side)
        {
            CVector3 const* pSide = p + side * c.m_uPoints;
            float const fBase = float(side * c.m_uPoints);
            EXPECT_EQ(pSide[0], CVector3(fBase, 0, 0)) << c.m_szCase << ": no anchor, the head kept";
            for (uint32_t k = 1; k < c.m_uPoints; ++k)
            {
                // Before the flattened part, point k holds what was at k - 1. From m_uFirstSame
                // on, the points are compared with the one at that index, so the check is for
                // equality among them.
                float const fWant = k < c.m_uFirstSame ? fBase + float(k - 1) : pSide[c.m_uFirstSame].x;
                EXPECT_EQ(pSide[k].x, fWant) << c.m_szCase << " side " << side << " point " << k;
            }
        }
    }
    // Once collapsed, a trail no longer moves.
    STrailScene s(8);
    // Neither emitting nor fading: the update skips it, reports no movement and hands nothing on.
    s.SetTrails({{4, 8, 0, 0}});
    EXPECT_FALSE(s.Update());
}

TEST(CTrailNodeFxTest, NoTrailsNoExtractionAndColoursWrittenOnceAtTheRunningOffset)
{
    {
        STrailScene s(8);
        // With no trails the update returns false, yet it still resets the world matrix, as the
        // flags below show.
        EXPECT_FALSE(s.trail.TrailUpdate(&s.clock));
        EXPECT_FALSE(s.Update());
        EXPECT_EQ(s.trail.WorldMatrix().flags, 0x00020003u);
    }
    STrailScene s(12);
    // The trails cover vertices 0 to 3 and 4 to 9, while 10 and 11 belong to none. Trail 0 has a
    // colour but no changed flag, so its vertices must keep the mesh's own.
    s.SetTrails({{2, 4, CTrailNodeFx::c_u8Emitting, 2}, {2, 6, CTrailNodeFx::c_u8Emitting, 2}});
    s.SetMode(CTrailNodeFx::eAnchorFixed);
    s.Trail(0).m_ui32Color = 0x11223344u;
    s.Trail(1).m_ui32Color = 0x55667788u;
    s.Trail(1).m_ui8Flags |= CTrailNodeFx::c_u8ColorChanged;
    EXPECT_TRUE(s.Update());
    for (uint32_t v = 0; v < 12; ++v)
    {
        EXPECT_EQ(s.Color(v), v >= 4 && v < 10 ? 0x55667788u : 0x04030201u) << v;
    }
    EXPECT_EQ(s.Trail(1).m_ui8Flags, CTrailNodeFx::c_u8Emitting);
    // Not written again.
    s.geometry.FindLpGeometry()->preLitColors[5] = LwRGBA{9, 9, 9, 9};
    s.Update();
    EXPECT_EQ(s.Color(5), 0x09090909u);
    // Hidden or paused: nothing.
    s.trail.m_ui32Flags |= 0x004;
    EXPECT_FALSE(s.Update());
    s.trail.m_ui32Flags &= ~0x004u;
    s.clock.m_i32State = 1;
    // The anchor moves while the clock is not running, so a history that took the new point would
    // give away an update that should not have happened.
    s.Trail(0).m_vFixedA = CVector3(7, 7, 7);
    EXPECT_FALSE(s.Update());
    EXPECT_NE(s.Trail(0).m_pCtrlPts[0], CVector3(7, 7, 7));
}

TEST(CTrailNodeFxTest, ACollapsedTrailSitsOnTheHeadsWrittenLast)
{
    STrailScene s(8);
    // The collapsed trail comes first and the emitting one second. Its vertices can follow the
    // other's heads just because the update gathers all heads before it writes any vertex.
    s.SetTrails({{2, 4, 0, 0}, {2, 4, CTrailNodeFx::c_u8Emitting, 2}});
    s.SetMode(CTrailNodeFx::eAnchorFixed);
    s.Trail(1).m_vFixedA = CVector3(1, 2, 3);
    s.Trail(1).m_vFixedB = CVector3(4, 5, 6);
    EXPECT_TRUE(s.Update());
    EXPECT_EQ(s.Vertex(0), CVector3(1, 2, 3));
    EXPECT_EQ(s.Vertex(1), CVector3(1, 2, 3));
    EXPECT_EQ(s.Vertex(2), CVector3(4, 5, 6));
    EXPECT_EQ(s.Vertex(3), CVector3(4, 5, 6));
}

TEST(CTrailNodeFxTest, AnchorsByModeAndThoseThatCannotBeComputed)
{
    CVector3 const vOld(-1, -1, -1);
    // One row for each way an anchor is found or missed. The heads are those after an update,
    // where a failed side keeps its old point; the reset values are those of the reset, which
    // falls back to the parent's origin for bones and to the world's origin in the other modes.
    struct SCase
    {
        char const* m_szCase;
        bool m_bAnimated;
        uint32_t m_uMode;
        uint8_t m_u8BoneA;
        CVector3 m_vHeadA, m_vHeadB;  // after one update
        CVector3 m_vResetA, m_vResetB;
    };
    SCase const aCases[] = {
        // Both heads in world space, as the reset puts them; a head that
        // cannot be read keeps the point it had, untouched.
        {"bones", true, 0, 0, CVector3(11, 0, 0), CVector3(10, 2, 0), CVector3(11, 0, 0), CVector3(10, 2, 0)},
        {"a bone past the count", true, 0, 5, vOld, CVector3(10, 2, 0), CVector3(10, 0, 0), CVector3(10, 2, 0)},
        {"a parent that is no animated node", false, 0, 0, vOld, vOld, CVector3(10, 0, 0), CVector3(10, 0, 0)},
        {"hot spots", false, 2, 0, CVector3(10, 1, 0), vOld, CVector3(10, 1, 0), CVector3()},
        {"none", false, 3, 0, vOld, vOld, CVector3(), CVector3()},
    };
    for (SCase const& c : aCases)
    {
        STrailScene s(8, c.m_bAnimated);
        s.SetTrails({{2, 4, CTrailNodeFx::c_u8Emitting, 2}});
        s.SetMode(c.m_uMode);
        CSGHotSpot spot;
        spot.m_pNode = s.parent;
        spot.m_v3Offset = CVector3(0, 1, 0);
        // Set in every row, so the bone and none rows also show that a hot spot is ignored outside
        // its own mode.
        s.Trail(0).m_pHotSpotA = &spot;  // B has none
        s.Trail(0).m_ui8BoneA = c.m_u8BoneA;
        for (uint32_t k = 0; k < 4; ++k)
        {
            // With the whole history on one known point, a head that could not be computed still
            // reads as vOld after the shift.
            s.Trail(0).m_pCtrlPts[k] = vOld;
        }
        s.Update();
        EXPECT_EQ(s.Trail(0).m_pCtrlPts[0], c.m_vHeadA) << c.m_szCase;
        // N is 2, so index 2 is the newest point of side B.
        EXPECT_EQ(s.Trail(0).m_pCtrlPts[2], c.m_vHeadB) << c.m_szCase;
        EXPECT_EQ(s.trail.ResetCtrlPtsToBonePosition(&s.Trail(0)), 2u);
        for (uint32_t k = 0; k < 2; ++k)
        {
            EXPECT_EQ(s.Trail(0).m_pCtrlPts[k], c.m_vResetA) << c.m_szCase;
            EXPECT_EQ(s.Trail(0).m_pCtrlPts[2 + k], c.m_vResetB) << c.m_szCase;
        }
    }
}

TEST(CTrailNodeFxTest, BoneTrailsOfAMovingParentKeepTheBonesPastWorldPositions)
{
    STrailScene s(8, true);
    s.SetTrails({{3, 4, CTrailNodeFx::c_u8Emitting, 3}});
    s.SetMode(CTrailNodeFx::eAnchorBones);
    s.trail.ResetCtrlPtsToBonePosition(&s.Trail(0));
    // The parent walks along x and turns a quarter about y on the third frame.
    CVector3 avA[3], avB[3];
    for (int f = 0; f < 3; ++f)
    {
        // Both the local matrix and the scene graph are brought up to date before the trail's
        // update, because the heads go through the parent's world matrix. On the third frame bone
        // A's offset (1, 0, 0) turns to (0, 0, -1), which puts it at (12, 0, -1).
        CMatrix34 m;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        if (f < 2)
        {
            m.right.x = m.up.y = m.at.z = 1.0f;
        }
        else
        {
            m.right.z = -1.0f;
            m.up.y = 1.0f;
            m.at.x = 1.0f;
        }
        m.pos = {10.0f + float(f), 0.0f, 0.0f};
        s.parent->SetLocalMatrix(&m);
        s.parent->UpdateSceneGraph(true);
        CMatrix34 const mWorld(s.parent->WorldMatrix());
        CVector3 const vBoneA(1, 0, 0), vBoneB(0, 2, 0);
        mWorld.TransformPoints(&avA[f], &vBoneA, 1);
        mWorld.TransformPoints(&avB[f], &vBoneB, 1);
        s.Update();
    }
    // Newest first: each side holds its own bone's world positions of the last three frames.
    for (uint32_t k = 0; k < 3; ++k)
    {
        // Side A therefore reads (12, 0, -1), (12, 0, 0), (11, 0, 0). Had stored points been moved
        // along with the parent, the older two would have turned as well.
        TrailExpectNear(s.Trail(0).m_pCtrlPts[k], avA[2 - k], "side A", k);
        TrailExpectNear(s.Trail(0).m_pCtrlPts[3 + k], avB[2 - k], "side B", k);
    }
}

namespace
{
// Builds a node part and one record for each pair in a_Spots. The count is written as given, so it
// can promise more trails than follow. Record i has N = a_u32Points + i and V = 2i + 2, which
// makes the records differ.
kwn::Bytes TrailFile(std::vector<IKSerializable*> const& a_Spots, uint32_t a_u32Count, uint32_t a_u32Points)
{
    return kgl::FxWrite([&](IKFile* f) {
        bool bOk = kgl::WriteTestNodePart(f, 0x80) && f->Write(&a_u32Count, 4) == 4;
        for (uint32_t i = 0; i < a_Spots.size() / 2; ++i)
        {
            uint8_t const au8Bones[2] = {uint8_t(i), uint8_t(i + 1)};
            uint32_t const au32[3] = {0xAABBCC00u + i, a_u32Points + i, 2 * i + 2};
            // The last write covers two neighbouring words, N and then V, in the order Load
            // expects.
            bOk = bOk && f->Write(au8Bones, 2) == 2 && f->Write(&au32[0], 4) == 4 &&
                  KWriteReference(f, a_Spots[2 * i]) && KWriteReference(f, a_Spots[2 * i + 1]) &&
                  f->Write(&au32[1], 8) == 8;
        }
        return bOk;
    });
}
}  // namespace

TEST(CTrailNodeFxTest, LoadSaveLoadKeepsTheTrailsAndBadFilesKeepNone)
{
    kgl::CGraphicWorld w;
    CSGHotSpot spots[2];
    // Trail 0 has a hot spot on side A alone and trail 1 on side B alone, so swapped handles or a
    // mishandled null would be noticed.
    std::vector<IKSerializable*> const handles = {&spots[0], nullptr, nullptr, &spots[1]};
    CTrailNodeFx first;
    ASSERT_EQ(kgl::FxRead(TrailFile(handles, 2, 3), [&](IKFile* f) { return first.Load(f, eSerializationLevel); }), 1);
    ASSERT_EQ(first.m_ui32TrailCount, 2u);
    STrailNodeData const& t = *first.m_ppTrails[1];
    EXPECT_EQ(t.m_ui8BoneA, 1);
    EXPECT_EQ(t.m_ui8BoneB, 2);
    EXPECT_EQ(t.m_ui32Color, 0xAABBCC01u);
    EXPECT_EQ(t.m_pHotSpotA, nullptr);
    EXPECT_EQ(t.m_pHotSpotB, &spots[1]);
    EXPECT_EQ(t.m_ui32PointsPerSide, 4u);
    EXPECT_EQ(t.m_ui32VertexCount, 4u);
    // The first trail's N and V differ, so the two words cannot trade places.
    EXPECT_EQ(first.m_ppTrails[0]->m_ui32PointsPerSide, 3u);
    EXPECT_EQ(first.m_ppTrails[0]->m_ui32VertexCount, 2u);
    EXPECT_EQ(first.m_ppTrails[0]->m_pHotSpotA, &spots[0]);
    // Flags and fade counter are not in the record, and the histories do not exist until PostLoad.
    EXPECT_EQ(t.m_ui8Flags | t.m_ui8FadeCounter, 0);
    EXPECT_EQ(t.m_pCtrlPts, nullptr);
    EXPECT_EQ(first.GetAnchorMode(), 1u);
    EXPECT_EQ(first.PostLoad(eSerializationLevel), 1);
    ASSERT_NE(first.m_ppTrails[0]->m_pCtrlPts, nullptr);
    ASSERT_NE(t.m_pCtrlPts, nullptr);
    // Index 7 is the last of 2 * 4 points; for the first trail it is 5, the last of 2 * 3.
    EXPECT_EQ(t.m_pCtrlPts[7], CVector3()) << "2N points, zero";
    EXPECT_EQ(first.m_ppTrails[0]->m_pCtrlPts[5], CVector3());
    kwn::Bytes const saved = kgl::FxWrite([&](IKFile* f) { return first.Save(f, eSerializationLevel) == 1; });
    // Load expects a node part ahead of the trails, so one is put before the saved bytes. Saving
    // the second node must then give the same bytes again, which compares all stored fields at
    // once.
    kwn::Bytes again = kgl::FxWrite([](IKFile* f) { return kgl::WriteTestNodePart(f, 0); });
    again.insert(again.end(), saved.begin(), saved.end());
    CTrailNodeFx second;
    ASSERT_EQ(kgl::FxRead(again, [&](IKFile* f) { return second.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return second.Save(f, eSerializationLevel) == 1; }), saved);
    EXPECT_EQ(second.m_ppTrails[0]->m_pHotSpotA, &spots[0]);

    // Type 1: the node part only.
    CTrailNodeFx other;
    // With another type Load returns after the node part, so the trail bytes that follow are left
    // unread and no trail appears.
    EXPECT_EQ(kgl::FxRead(TrailFile(handles, 2, 3), [&](IKFile* f) { return other.Load(f, ESerializationType(1)); }),
              1);
    EXPECT_EQ(other.m_ui32TrailCount, 0u);

    CSGLeaf leaf;
    struct SCase
    {
        char const* m_szCase;
        kwn::Bytes m_Bytes;
    };
    // The first row fails before any allocation. In the rows with a wrong hot spot and too many
    // points a trail already exists when the error is met, so they also check that it is given up.
    // The last row promises three records and holds two.
    SCase const aCases[] = {
        {"a count the file cannot hold", TrailFile(handles, 0x10000000u, 3)},
        {"a hot spot of another kind", TrailFile({&spots[0], &leaf}, 1, 3)},
        {"too many points a side", TrailFile(handles, 2, 0xFFFFFFF0u)},
        {"cut short", TrailFile(handles, 3, 3)},
    };
    for (SCase const& c : aCases)
    {
        CTrailNodeFx bad;
        EXPECT_EQ(kgl::FxRead(c.m_Bytes, [&](IKFile* f) { return bad.Load(f, eSerializationLevel); }), 0) << c.m_szCase;
        // The pointer and the count must be cleared together, since FreeTrails and the update walk
        // the array by the count.
        EXPECT_EQ(bad.m_ppTrails, nullptr) << c.m_szCase;
        EXPECT_EQ(bad.m_ui32TrailCount, 0u) << c.m_szCase;
    }
    for (CTrailNodeFx* p : {&first, &second, &other})
    {
        p->Destroy();
    }
}
