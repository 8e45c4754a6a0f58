#include "Common/Math/qLineOfSight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qGeometry.h"

namespace
{
// A tree over [-50, 50]^2 and one occluder per segment list.
struct qCLosFixture
{
    qCLineOfSightOccluderNodeTree m_oTree;
    qC2dEdgeMesh m_oMesh;
    qCLineOfSightOccluder m_oOccluder;
    qCLosRayCastTraverser m_oRay;

    qCLosFixture() { m_oTree.SetRootBounding(qCBox2(qCVec2(-50.0f, -50.0f), qCVec2(50.0f, 50.0f))); }
    void Segment(qCVec2 const& a_a, qCVec2 const& a_b)
    {
        uint32_t const u = m_oMesh.m_vVertices.GetLength();
        m_oMesh.m_vVertices.AddParam(a_a);
        m_oMesh.m_vVertices.AddParam(a_b);
        m_oMesh.m_vEdges.AddParam(u, u + 1);
    }
    void Place()
    {
        m_oOccluder.Set2dEdgeMesh(m_oMesh);
        m_oOccluder.UpdateOccluder();
        m_oOccluder.AddToOccluderNodeTree(m_oTree);
        m_oRay.Init(m_oTree);
    }
    // The stop point's x and whether it was blocked, for a ray from the origin.
    bool Cast(qCVec2 const& a_vDir, float a_fSpread, qCVec2& a_rvOut)
    {
        m_oRay.m_v2Origin = qCVec2();
        m_oRay.m_v2Dir = a_vDir;
        m_oRay.m_fSpreadAngle = a_fSpread;
        m_oRay.UpdateAgent();
        return m_oRay.RayCast(a_rvOut);
    }
};
} // namespace

TEST(qCLosRayCastTraverser, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        qCVec2 m_vA, m_vB;                              // one segment
        qCVec2 m_vDir;
        float m_fSpread;
        bool m_bBlocked;
        float m_fStopX;
    };
    qSCase const aCases[] = {
        {"a crossing blocks at it", {5.0f, -1.0f}, {5.0f, 1.0f}, {10.0f, 0.0f}, 0.0f, true, 5.0f},
        {"a segment end on the ray blocks", {5.0f, 0.0f}, {5.0f, 3.0f}, {10.0f, 0.0f}, 0.0f, true, 5.0f},
        {"the other end on the ray blocks", {5.0f, -3.0f}, {5.0f, 0.0f}, {10.0f, 0.0f}, 0.0f, true, 5.0f},
        {"a crossing at fraction 1 does not", {10.0f, -1.0f}, {10.0f, 1.0f}, {10.0f, 0.0f}, 0.0f, false, 10.0f},
        {"a ray of zero length is never blocked", {0.0f, -1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, 0.0f, false, 0.0f},
        {"a double cast with both side rays hit stops at the farther hit", {5.0f, -9.0f}, {9.0f, 9.0f}, {10.0f, 0.0f}, 0.3f,
         true, 0.0f},
        {"a double cast one side ray of which misses is not blocked", {5.0f, 0.0f}, {5.0f, 9.0f}, {10.0f, 0.0f}, 0.3f, false,
         10.0f},
    };
    for (qSCase const& c : aCases)
    {
        qCLosFixture f;
        f.Segment(c.m_vA, c.m_vB);
        f.Segment(qCVec2(-40.0f, 40.0f), qCVec2(-41.0f, 41.0f));   // far away, never reported
        f.Place();
        qCVec2 vOut;
        EXPECT_EQ(f.Cast(c.m_vDir, c.m_fSpread, vOut), c.m_bBlocked) << c.m_szName;
        if (c.m_fSpread > 0.0f && c.m_bBlocked)
        {
            // The farther of the two side hits.
            EXPECT_EQ(f.m_oRay.m_fTimeOfImpact, std::max(f.m_oRay.m_fTimeOfImpactA, f.m_oRay.m_fTimeOfImpactB)) << c.m_szName;
            EXPECT_LT(f.m_oRay.m_fTimeOfImpactA, 1.0f);
            EXPECT_LT(f.m_oRay.m_fTimeOfImpactB, 1.0f);
        }
        else
            EXPECT_NEAR(vOut.m_fX, c.m_fStopX, 1e-4f) << c.m_szName;
    }
}

TEST(qCLosRayCastTraverser, OnlySegmentsMeetingTheCentralRaysBoxAreTested)
{
    // Each side ray of a diagonal double cast crosses one segment, both outside the central ray's box.
    qCLosFixture f;
    f.Segment(qCVec2(1.0f, 10.5f), qCVec2(13.0f, 10.5f));
    f.Segment(qCVec2(10.5f, 1.0f), qCVec2(10.5f, 13.0f));
    f.Place();
    qCVec2 vOut;
    EXPECT_FALSE(f.Cast(qCVec2(10.0f, 10.0f), 0.5f, vOut));
    f.m_oRay.m_oQueryAgent.SetBounding(qCBox2(qCVec2(0.0f, 0.0f), qCVec2(14.0f, 14.0f)));   // a box that meets them
    EXPECT_TRUE(f.m_oRay.RayCast(vOut));
}

TEST(qCLosRayCastTraverser, ClosestAndFurthestSideRays)
{
    qCLosFixture f;
    f.Segment(qCVec2(4.0f, -9.0f), qCVec2(8.0f, 9.0f));   // nearer on the negative side
    f.Place();
    qCVec2 vOut;
    ASSERT_TRUE(f.Cast(qCVec2(10.0f, 0.0f), 0.3f, vOut));
    EXPECT_LT(f.m_oRay.m_v2RayB.m_fY, 0.0f);
    ASSERT_LT(f.m_oRay.m_fTimeOfImpactB, f.m_oRay.m_fTimeOfImpactA);
    EXPECT_EQ(f.m_oRay.GetLastRayCastClosestRayDir(), f.m_oRay.m_v2RayB);
    EXPECT_EQ(f.m_oRay.GetLastRayCastFurthestRayDir(), f.m_oRay.m_v2RayA);
    f.m_oRay.m_fTimeOfImpactB = f.m_oRay.m_fTimeOfImpactA;   // a tie: A is the furthest, B the closest
    EXPECT_EQ(f.m_oRay.GetLastRayCastFurthestRayDir(), f.m_oRay.m_v2RayA);
    EXPECT_EQ(f.m_oRay.GetLastRayCastClosestRayDir(), f.m_oRay.m_v2RayB);
}

namespace
{
struct qSLosCollect
{
    std::vector<qCLineOfSightOccluderNode const*> m_vFound;
    void Found(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent)
    {
        m_vFound.push_back(static_cast<qCLineOfSightOccluderNode const*>(&a_roAgent));
    }
};

// Every fraction ComputeTimeOfImpact gives over the segments the plain query
// reports for the ray's box: what the cast must answer bit for bit.
float LosTest_PlainStop(qCLosRayCastTraverser& a_roRay, qCVec2 const& a_vDir)
{
    qSLosCollect oCollect;
    qCBasicQuadTree2Traverser oPlain;
    oPlain.m_pTree = a_roRay.m_pTree;
    qCBasicQuadTree2Traverser::tCall const oCall{&oCollect, &qSLosCollect::Found};
    oPlain.TraverseAgentNearbies(oCall, a_roRay.m_oQueryAgent);
    float t = 1.0f;
    for (qCLineOfSightOccluderNode const* p : oCollect.m_vFound)
        t = std::min(t, qIntersect::ComputeTimeOfImpact(a_roRay.m_v2Origin, a_vDir, p->m_v2Start, p->m_v2Dir, 0.000001f));
    return t;
}
} // namespace

// The cast walks the cells nearest first and passes by those it cannot reach
// before its present stop: it must still stop exactly where testing every
// reported segment stops, for rays along the axes, grazing or lying on
// segments, near the root's sides and far from the origin.
TEST(qCLosRayCastTraverser, StopsWhereEveryReportedSegmentStops)
{
    struct qSField
    {
        char const* m_szName;
        qCVec2 m_vCentre;
        float m_fHalf;
    };
    qSField const aFields[] = {{"around the origin", qCVec2(0.0f, 0.0f), 50.0f}, {"far from the origin", qCVec2(10000.0f, -7000.0f), 50.0f},
                               {"a large field", qCVec2(-3.0f, 5.0f), 1000.0f}};
    for (qSField const& oField : aFields)
    {
        qCLosFixture f;
        qCVec2 const c = oField.m_vCentre;
        float const h = oField.m_fHalf;
        f.m_oTree.SetRootBounding(qCBox2(c - qCVec2(h, h), c + qCVec2(h, h)));
        uint32_t uSeed = 7;
        auto const Next = [&uSeed]() {                  // [0, 1)
            uSeed = uSeed * 1664525u + 1013904223u;
            return float(uSeed >> 8) / float(1u << 24);
        };
        auto const At = [&](float a_fReach) { return c + qCVec2((Next() * 2.0f - 1.0f) * a_fReach, (Next() * 2.0f - 1.0f) * a_fReach); };
        std::vector<qCVec2> vEnds;
        for (unsigned int u = 0; u < 400; ++u)
        {
            qCVec2 const a = At(h * 0.9f);
            qCVec2 b;
            switch (u % 6)
            {
            case 0: b = a + qCVec2(Next() - 0.5f, Next() - 0.5f) * (h * 0.04f); break;   // short
            case 1: b = a + qCVec2(Next() - 0.5f, Next() - 0.5f) * h; break;           // long, crossing cell lines
            case 2: b = qCVec2(a.m_fX, a.m_fY + h * 0.1f); break;                      // along an axis
            case 3: b = qCVec2(a.m_fX + h * 0.1f, a.m_fY); break;
            case 4: b = At(h * 1.3f); break;                                            // out past the root's sides
            default: b = a + (a - c) * 0.05f; break;                                    // along a ray from the centre
            }
            f.Segment(a, b);
            vEnds.push_back(a);
            vEnds.push_back(b);
        }
        f.Place();
        for (unsigned int u = 0; u < 14; ++u)
            f.m_oTree._UpdateTreeForm(f.m_oTree.m_oRoot, 0);
        unsigned int uBlocked = 0, uCasts = 0;
        for (unsigned int u = 0; u < 3000; ++u)
        {
            qCVec2 const vOrigin = u % 3 == 0 ? c : At(h * 0.8f);
            qCVec2 vDir;
            switch (u % 5)
            {
            case 0: vDir = vEnds[u % vEnds.size()] - vOrigin; break;                  // to an end, as sight does
            case 1: vDir = (vEnds[u % vEnds.size()] - vOrigin) * 1.7f; break;         // past an end
            case 2: vDir = qCVec2(Next() - 0.5f, Next() - 0.5f) * h; break;
            case 3: vDir = qCVec2(u % 2 ? 1e-7f : -3e-6f, h * 0.5f); break;            // (nearly) along an axis
            default: vDir = qCVec2(h * 0.5f, u % 2 ? 0.0f : 2e-7f); break;
            }
            float const fSpread = u % 4 == 0 ? 0.0f : (u % 4 == 1 ? 0.01f : 0.3f);
            f.m_oRay.m_v2Origin = vOrigin;
            f.m_oRay.m_v2Dir = vDir;
            f.m_oRay.m_fSpreadAngle = fSpread;
            f.m_oRay.UpdateAgent();
            qCVec2 vOut;
            bool const bBlocked = f.m_oRay.RayCast(vOut);
            ++uCasts;
            uBlocked += bBlocked;
            if (fSpread > 0.0f)
            {
                ASSERT_EQ(f.m_oRay.m_fTimeOfImpactA, LosTest_PlainStop(f.m_oRay, f.m_oRay.m_v2RayA)) << oField.m_szName << " cast " << u;
                ASSERT_EQ(f.m_oRay.m_fTimeOfImpactB, LosTest_PlainStop(f.m_oRay, f.m_oRay.m_v2RayB)) << oField.m_szName << " cast " << u;
            }
            else
                ASSERT_EQ(f.m_oRay.m_fTimeOfImpact, LosTest_PlainStop(f.m_oRay, vDir)) << oField.m_szName << " cast " << u;
        }
        // Enough stops and misses that the comparison means something.
        EXPECT_GT(uBlocked, uCasts / 4) << oField.m_szName;
        EXPECT_LT(uBlocked, uCasts) << oField.m_szName;
    }
}

TEST(qCLineOfSightOccluder, SameEdgeCountMovesNodesAnotherRebuildsThem)
{
    qCLosFixture f;
    f.m_oMesh.AddRec(qCVec2(2.0f, 2.0f));
    f.Place();
    qCLineOfSightOccluderNode const* const pFirst = &f.m_oOccluder.m_vNodes[0];
    EXPECT_EQ(f.m_oTree.m_uAgentCount, 5u);             // four nodes and the ray's agent
    f.m_oOccluder.SetMatrix(qCMatrix2(1.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f));
    f.m_oOccluder.UpdateOccluder();
    EXPECT_EQ(&f.m_oOccluder.m_vNodes[0], pFirst);
    EXPECT_EQ(f.m_oOccluder.m_vNodes[0].m_v2Start, qCVec2(9.0f, -1.0f));
    EXPECT_EQ(f.m_oOccluder.m_vNodes[0].m_pTree, &f.m_oTree);
    qCVec2 vOut;
    EXPECT_TRUE(f.Cast(qCVec2(20.0f, 0.0f), 0.0f, vOut));
    EXPECT_NEAR(vOut.m_fX, 9.0f, 1e-4f);

    f.m_oMesh.m_vEdges.Remove(3);                       // 4 -> 3 edges
    f.m_oOccluder.UpdateOccluder();
    EXPECT_EQ(f.m_oOccluder.m_vNodes.GetLength(), 3u);
    EXPECT_EQ(f.m_oTree.m_uAgentCount, 4u);
    for (qCLineOfSightOccluderNode const& r : f.m_oOccluder.m_vNodes)
        EXPECT_TRUE(r.m_bActive && r.m_pTree == &f.m_oTree);

    // Out of the tree: updated again it has nodes, but in no tree until added.
    f.m_oOccluder.RemoveToOccluderNodeTree(f.m_oTree);
    EXPECT_EQ(f.m_oTree.m_uAgentCount, 1u);
    f.m_oOccluder.UpdateOccluder();
    EXPECT_EQ(f.m_oOccluder.m_vNodes.GetLength(), 3u);
    EXPECT_EQ(f.m_oOccluder.m_vNodes[0].m_pTree, nullptr);
    EXPECT_FALSE(f.Cast(qCVec2(20.0f, 0.0f), 0.0f, vOut));
}

TEST(qCLineOfSightOccluder, AnEdgePastTheVerticesBlocksNothing)
{
    qCLosFixture f;
    f.Segment(qCVec2(5.0f, -1.0f), qCVec2(5.0f, 1.0f));
    f.m_oMesh.m_vEdges.AddParam(0u, 99u);
    f.Place();
    ASSERT_EQ(f.m_oOccluder.m_vNodes.GetLength(), 2u);
    qCVec2 vOut;
    EXPECT_TRUE(f.Cast(qCVec2(10.0f, 0.0f), 0.0f, vOut));
    EXPECT_NEAR(vOut.m_fX, 5.0f, 1e-4f);
    EXPECT_FALSE(f.Cast(qCVec2(-10.0f, 0.0f), 0.0f, vOut));
    // The circle of an occluder made with one adds nothing to block with.
    qC2dEdgeMesh oCircle;
    oCircle.AddCircle(qCVec2(), 3.0f, 8);
    qCLineOfSightOccluder oOccluder;
    oOccluder.Set2dEdgeMesh(oCircle);
    oOccluder.UpdateOccluder();
    EXPECT_EQ(oOccluder.m_vNodes.GetLength(), 0u);
}

TEST(qCLosSegmentInRangeTraverser, AppendsTheSegmentsNearThePointInTreeOrder)
{
    qCLosFixture f;
    f.Segment(qCVec2(1.0f, 1.0f), qCVec2(2.0f, 1.0f));
    f.Segment(qCVec2(30.0f, 30.0f), qCVec2(31.0f, 30.0f));
    f.Segment(qCVec2(-2.0f, 0.0f), qCVec2(-1.0f, 0.0f));
    f.Place();
    qCLosSegmentInRangeTraverser oRange;
    oRange.m_fRadius = 3.0f;
    oRange.Init(f.m_oTree);
    qCTVector<qCLosSegment> v;
    v.AddParam(qCLosSegment{qCVec2(7.0f, 7.0f), qCVec2()});
    oRange.GetAllSegmentInRange(&v);
    ASSERT_EQ(v.GetLength(), 3u);
    EXPECT_EQ(v[0].m_v2Start, qCVec2(7.0f, 7.0f));      // kept
    EXPECT_EQ(v[1].m_v2Start, qCVec2(-2.0f, 0.0f));     // the newest first
    EXPECT_EQ(v[2].m_v2Start, qCVec2(1.0f, 1.0f));
    EXPECT_EQ(v[2].m_v2Dir, qCVec2(1.0f, 0.0f));
    oRange.Destroy();
    EXPECT_EQ(oRange.m_oQueryAgent.m_pTree, nullptr);
}

TEST(qCLineOfSightOccluder, ATreeFreedFirstLeavesOccludersAndQueriesSafeToFinish)
{
    // Scene teardown may free the tree before the components holding these.
    qC2dEdgeMesh oMesh;
    oMesh.AddRec(qCVec2(2.0f, 2.0f));
    qCLineOfSightOccluder oOccluder;
    qCLosRayCastTraverser oRay;
    qCLosSegmentInRangeTraverser oRange;
    {
        auto pTree = std::make_unique<qCLineOfSightOccluderNodeTree>();
        pTree->SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(10.0f, 10.0f)));
        oOccluder.Set2dEdgeMesh(oMesh);
        oOccluder.UpdateOccluder();
        oOccluder.AddToOccluderNodeTree(*pTree);
        oRay.Init(*pTree);
        oRange.Init(*pTree);
        oRay.m_v2Origin = qCVec2(-5.0f, 0.0f);
        oRay.m_v2Dir = qCVec2(10.0f, 0.0f);
        oRay.UpdateAgent();
        qCVec2 vOut;
        ASSERT_TRUE(oRay.RayCast(vOut));
    }
    EXPECT_EQ(oOccluder.m_vNodes[0].m_pTree, nullptr);
    oOccluder.SetMatrix(qCMatrix2(1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 0.0f));
    oOccluder.UpdateOccluder();                         // the same count: the nodes only move
    EXPECT_EQ(oOccluder.m_vNodes[0].m_v2Start, qCVec2(2.0f, -1.0f));
    oRay.Destroy();
    oRange.Destroy();
    EXPECT_EQ(oRay.m_pTree, nullptr);
    // Into another tree, which goes before the occluder too (declared after it).
    qCLineOfSightOccluderNodeTree oOther;
    oOccluder.AddToOccluderNodeTree(oOther);            // leaves the freed tree behind: the nodes are made anew
    oOccluder.UpdateOccluder();
    ASSERT_EQ(oOccluder.m_vNodes.GetLength(), 4u);
    EXPECT_EQ(oOccluder.m_vNodes[0].m_pTree, &oOther);
}

// A mesh that changes its edge count after the tree went rebuilds the nodes
// outside any tree: the occluder was left by its tree and adds nothing to it,
// and a tree it joins later gets every node.
TEST(qCLineOfSightOccluder, AnOccluderLeftByAFreedTreeRebuildsItsNodesOutsideIt)
{
    qC2dEdgeMesh oMesh;
    oMesh.AddRec(qCVec2(2.0f, 2.0f));
    qCLineOfSightOccluder oOccluder;
    oOccluder.Set2dEdgeMesh(oMesh);
    {
        auto pTree = std::make_unique<qCLineOfSightOccluderNodeTree>();
        pTree->SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(10.0f, 10.0f)));
        oOccluder.AddToOccluderNodeTree(*pTree);
        oOccluder.UpdateOccluder();
        ASSERT_EQ(pTree->m_uAgentCount, 4u);
    }
    oMesh.AddRec(qCVec2(4.0f, 4.0f));
    oOccluder.UpdateOccluder();
    ASSERT_EQ(oOccluder.m_vNodes.GetLength(), 8u);
    EXPECT_EQ(oOccluder.m_pNodeTree, nullptr);
    for (qCLineOfSightOccluderNode const& r : oOccluder.m_vNodes)
        EXPECT_EQ(r.m_pTree, nullptr);
    auto pOther = std::make_unique<qCLineOfSightOccluderNodeTree>();
    oOccluder.AddToOccluderNodeTree(*pOther);
    EXPECT_EQ(pOther->m_uAgentCount, 8u);
    oOccluder.RemoveToOccluderNodeTree(*pOther);
    EXPECT_EQ(pOther->m_uAgentCount, 0u);
}
