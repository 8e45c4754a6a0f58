// The ground-plane quadtree beside Boost.Geometry's R*-tree (16 per node) and
// a plain scan: 10k agents moving every frame in a 1000 x 1000 world, 1k box
// queries per frame, one tree update per frame. Then occluder ray casts
// through the tree beside testing every one of 500 segments.
#include "Common/Kernel/qMemory.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qLineOfSight.h"
#include "Common/Math/qQuadTree2.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
// Measures box queries and per-frame updates on a quadtree, an R*-tree and a flat array, then ray
// casts through a tree and over a plain list. qSWorld generates movers and query boxes from a
// fixed seed, and each contender owns one, so all work on equal data. The tree wrappers build in
// their constructors and offer Move and Query, which the benchmark functions call in the timed
// loop. Query benchmarks leave the agents still, and update benchmarks run no queries. qSLosWorld
// plays the same part for the two ray benchmarks.
typedef bg::model::point<float, 2, bg::cs::cartesian> tPoint;
typedef bg::model::box<tPoint> tBox;
typedef std::pair<tBox, uint32_t> tValue;

constexpr unsigned int c_uAgents = 10000;
constexpr unsigned int c_uQueries = 1000;
constexpr float c_fWorld = 1000.0f;

struct qSRand
{
    uint32_t m_uSeed = 12345;
    float Next()                                        // [0, 1)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
        m_uSeed = m_uSeed * 1664525u + 1013904223u;
        // Only the upper 24 bits are used. A float holds 24 bits exactly, so nothing rounds up and
        // the largest result is (2^24 - 1) / 2^24, just below 1.
        return float(m_uSeed >> 8) / float(1u << 24);
    }
};

struct qSMover
{
    qCVec2 m_vPosition, m_vVelocity;
    float m_fRadius;
};

// The same agents, moves and queries for every contender.
struct qSWorld
{
    std::vector<qSMover> m_vMovers;
    std::vector<qCBox2> m_vQueries;

    // One generator supplies the movers first and the queries after them, so a change to the agent
    // count or to the draws per mover also changes the query boxes.
    qSWorld()
    {
        qSRand r;
        for (unsigned int u = 0; u < c_uAgents; ++u)
            m_vMovers.push_back({qCVec2(r.Next() * c_fWorld, r.Next() * c_fWorld), qCVec2(r.Next() - 0.5f, r.Next() - 0.5f),
                                 0.5f + r.Next()});
        for (unsigned int u = 0; u < c_uQueries; ++u)
        {
            qCVec2 const c(r.Next() * c_fWorld, r.Next() * c_fWorld);
            // Each query is a 20 x 20 box. With 10,000 agents of mean radius 1 on a million square
            // units it meets about 0.01 * 22 * 22, or roughly five of them.
            m_vQueries.push_back(qCBox2(c - qCVec2(10.0f, 10.0f), c + qCVec2(10.0f, 10.0f)));
        }
    }
    // One frame of motion, bouncing off the world's sides.
    void Step()
    {
        for (qSMover& m : m_vMovers)
        {
            // The move comes before the test, so a mover may stand outside for a frame: from 999.8
            // at speed 0.4 it reaches 1000.2, turns, and is back at about 999.8 on the next step.
            m.m_vPosition += m.m_vVelocity;
            if (m.m_vPosition.m_fX < 0.0f || m.m_vPosition.m_fX > c_fWorld)
                m.m_vVelocity.m_fX = -m.m_vVelocity.m_fX;
            if (m.m_vPosition.m_fY < 0.0f || m.m_vPosition.m_fY > c_fWorld)
                m.m_vVelocity.m_fY = -m.m_vVelocity.m_fY;
        }
    }
    static qCBox2 Box(qSMover const& m)
    {
        return qCBox2(m.m_vPosition - qCVec2(m.m_fRadius, m.m_fRadius), m.m_vPosition + qCVec2(m.m_fRadius, m.m_fRadius));
    }
};

tBox QuadTreeBench_ToBoost(qCBox2 const& b)
{
    return tBox(tPoint(b.m_v2Min.m_fX, b.m_v2Min.m_fY), tPoint(b.m_v2Max.m_fX, b.m_v2Max.m_fY));
}

// The quadtree with its agents, formed by a few updates.
struct qSQuadWorld
{
    qSWorld m_oWorld;
    qCBasicQuadTree2 m_oTree;
    // A heap array keeps every agent at a fixed address while the tree refers to it. Being
    // declared after the tree, the agents are also destroyed before it.
    std::unique_ptr<qCBasicQuadTree2Agent[]> m_vAgents{new qCBasicQuadTree2Agent[c_uAgents]};   // as a vector of embedding objects
    qCBasicQuadTree2Agent m_oQuery;
    qCBasicQuadTree2Traverser m_oTraverser;
    uint64_t m_uFound = 0;
    void Found(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent&) { ++m_uFound; }
    // Bound to this instance, so each reported agent raises this object's m_uFound.
    qCBasicQuadTree2Traverser::tCall const m_oCall{this, &qSQuadWorld::Found};

    qSQuadWorld()
    {
        // The margin of 10 holds all that is placed in the tree: query boxes reach at most 10 past
        // the world's sides, and movers stray by less with their radius and overshoot.
        m_oTree.SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(c_fWorld + 10.0f, c_fWorld + 10.0f)));
        for (unsigned int u = 0; u < c_uAgents; ++u)
        {
            m_vAgents[u].SetBounding(qSWorld::Box(m_oWorld.m_vMovers[u]));
            m_vAgents[u].Activate();
            m_oTree.AddAgent(m_vAgents[u]);
        }
        // The query box is itself an agent of this tree, but unlike the movers it is not activated
        // here.
        m_oTree.AddAgent(m_oQuery);
        m_oTraverser.m_pTree = &m_oTree;
        // Runs once all agents are in, and outside the timing, since the constructor is called
        // before the benchmark loop.
        for (unsigned int u = 0; u < 14; ++u)
            m_oTree._UpdateTreeForm(m_oTree.m_oRoot, 0);
    }
    void Move()
    {
        m_oWorld.Step();
        // All bounds are refreshed first, then a single pass from the root brings the tree up to
        // date for the whole frame.
        for (unsigned int u = 0; u < c_uAgents; ++u)
            m_vAgents[u].SetBounding(qSWorld::Box(m_oWorld.m_vMovers[u]));
        m_oTree._UpdateTreeForm(m_oTree.m_oRoot, 0);
    }
    void Query()
    {
        for (qCBox2 const& q : m_oWorld.m_vQueries)
        {
            // One agent is reused for all queries by giving it new bounds. Hits arrive through
            // Found, and m_uFound is not reset, so it grows over the iterations.
            m_oQuery.SetBounding(q);
            m_oTraverser.TraverseAgentNearbies(m_oCall, m_oQuery);
        }
    }
};

struct qSRtreeWorld
{
    qSWorld m_oWorld;
    bgi::rtree<tValue, bgi::rstar<16>> m_oTree;
    std::vector<tValue> m_vResult;

    qSRtreeWorld()
    {
        // Built by single inserts rather than by bulk loading, the same way Move refills it.
        for (uint32_t u = 0; u < c_uAgents; ++u)
            m_oTree.insert(tValue(QuadTreeBench_ToBoost(qSWorld::Box(m_oWorld.m_vMovers[u])), u));
        m_vResult.reserve(256);
    }
    void Move()
    {
        // The old boxes are saved before Step because remove finds a value by equality of box and
        // index. Recomputing them from unmoved positions gives exactly the floats that were
        // inserted.
        std::vector<tBox> vOld(c_uAgents);
        for (uint32_t u = 0; u < c_uAgents; ++u)
            vOld[u] = QuadTreeBench_ToBoost(qSWorld::Box(m_oWorld.m_vMovers[u]));
        m_oWorld.Step();
        for (uint32_t u = 0; u < c_uAgents; ++u)
        {
            // The R-tree has no in-place move, so each agent costs one removal and one insertion.
            m_oTree.remove(tValue(vOld[u], u));
            m_oTree.insert(tValue(QuadTreeBench_ToBoost(qSWorld::Box(m_oWorld.m_vMovers[u])), u));
        }
    }
    uint64_t Query()
    {
        uint64_t uFound = 0;
        for (qCBox2 const& q : m_oWorld.m_vQueries)
        {
            // clear keeps the capacity reserved in the constructor, so a query with up to 256 hits
            // does not allocate for its results.
            m_vResult.clear();
            m_oTree.query(bgi::intersects(QuadTreeBench_ToBoost(q)), std::back_inserter(m_vResult));
            uFound += m_vResult.size();
        }
        return uFound;
    }
};

void BM_QuadTree_Queries(benchmark::State& a_roState)
{
    qSQuadWorld oWorld;
    for (auto _ : a_roState)
        oWorld.Query();
    benchmark::DoNotOptimize(oWorld.m_uFound);
    a_roState.SetItemsProcessed(a_roState.iterations() * c_uQueries);
}
BENCHMARK(BM_QuadTree_Queries)->Unit(benchmark::kMicrosecond);

void BM_Rtree_Queries(benchmark::State& a_roState)
{
    qSRtreeWorld oWorld;
    uint64_t uFound = 0;
    for (auto _ : a_roState)
        uFound += oWorld.Query();
    benchmark::DoNotOptimize(uFound);
    a_roState.SetItemsProcessed(a_roState.iterations() * c_uQueries);
}
BENCHMARK(BM_Rtree_Queries)->Unit(benchmark::kMicrosecond);

void BM_BruteForce_Queries(benchmark::State& a_roState)
{
    qSWorld oWorld;
    // The boxes are computed once, outside the timing, so the loop measures only the 10 million
    // overlap tests of an iteration.
    std::vector<qCBox2> vBoxes;
    for (qSMover const& m : oWorld.m_vMovers)
        vBoxes.push_back(qSWorld::Box(m));
    uint64_t uFound = 0;
    for (auto _ : a_roState)
        for (qCBox2 const& q : oWorld.m_vQueries)
            for (qCBox2 const& b : vBoxes)
                uFound += qQuadTree2_Overlap(q, b);
    benchmark::DoNotOptimize(uFound);
    a_roState.SetItemsProcessed(a_roState.iterations() * c_uQueries);
}
BENCHMARK(BM_BruteForce_Queries)->Unit(benchmark::kMicrosecond);

// Every agent moved, then one tree update; bytes the allocator gave out per frame reported.
void BM_QuadTree_MoveAndUpdate(benchmark::State& a_roState)
{
    qSQuadWorld oWorld;
    // These untimed frames let early allocations happen before the byte counter is read.
    for (unsigned int u = 0; u < 300; ++u)
        oWorld.Move();
    uint64_t const uBefore = g_sTotalAlloc.load();
    for (auto _ : a_roState)
        oWorld.Move();
    // The division guards against an iteration count of zero.
    a_roState.counters["alloc_bytes_per_frame"] =
        double(g_sTotalAlloc.load() - uBefore) / double(a_roState.iterations() ? a_roState.iterations() : 1);
}
BENCHMARK(BM_QuadTree_MoveAndUpdate)->Unit(benchmark::kMicrosecond);

void BM_Rtree_MoveAndUpdate(benchmark::State& a_roState)
{
    qSRtreeWorld oWorld;
    for (auto _ : a_roState)
        oWorld.Move();
}
BENCHMARK(BM_Rtree_MoveAndUpdate)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------- ray casts

struct qSLosWorld
{
    qC2dEdgeMesh m_oMesh;
    qCLineOfSightOccluderNodeTree m_oTree;
    qCLineOfSightOccluder m_oOccluder;
    qCLosRayCastTraverser m_oRay;
    std::vector<std::pair<qCVec2, qCVec2>> m_vRays;

    // The mesh, the rays and the tree are all made here from one fixed seed, so both ray
    // benchmarks see the same scene.
    qSLosWorld()
    {
        qSRand r;
        // 500 segments of about 4 m in a 400 x 400 area.
        for (uint32_t u = 0; u < 500; ++u)
        {
            qCVec2 const a(r.Next() * 400.0f, r.Next() * 400.0f);
            m_oMesh.m_vVertices.AddParam(a);
            m_oMesh.m_vVertices.AddParam(a + qCVec2(r.Next() * 8.0f - 4.0f, r.Next() * 8.0f - 4.0f));
            // Segments share no vertices: segment 3 joins vertices 6 and 7.
            m_oMesh.m_vEdges.AddParam(2 * u, 2 * u + 1);
        }
        for (uint32_t u = 0; u < 256; ++u)
            m_vRays.push_back({qCVec2(r.Next() * 400.0f, r.Next() * 400.0f), qCVec2(r.Next() * 40.0f - 20.0f, r.Next() * 40.0f - 20.0f)});
        // Segment ends lie at most 4 outside the 400 x 400 area, so the margin of 10 contains them
        // all.
        m_oTree.SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(410.0f, 410.0f)));
        m_oOccluder.Set2dEdgeMesh(m_oMesh);
        m_oOccluder.AddToOccluderNodeTree(m_oTree);
        m_oOccluder.UpdateOccluder();
        m_oRay.Init(m_oTree);
        // The forming passes come last, when the occluder and the ray have both been set up with
        // the tree.
        for (unsigned int u = 0; u < 14; ++u)
            m_oTree._UpdateTreeForm(m_oTree.m_oRoot, 0);
    }
};

void BM_Los_RayCastTree(benchmark::State& a_roState)
{
    qSLosWorld oWorld;
    unsigned int uBlocked = 0;
    for (auto _ : a_roState)
        for (auto const& [vOrigin, vDir] : oWorld.m_vRays)
        {
            oWorld.m_oRay.m_v2Origin = vOrigin;
            oWorld.m_oRay.m_v2Dir = vDir;
            // Origin and direction are plain fields, so this call has to follow both assignments
            // before the cast.
            oWorld.m_oRay.UpdateAgent();
            qCVec2 vOut;
            uBlocked += oWorld.m_oRay.RayCast(vOut);
        }
    benchmark::DoNotOptimize(uBlocked);
    a_roState.SetItemsProcessed(a_roState.iterations() * oWorld.m_vRays.size());
}
BENCHMARK(BM_Los_RayCastTree)->Unit(benchmark::kMicrosecond);

void BM_Los_RayCastEverySegment(benchmark::State& a_roState)
{
    qSLosWorld oWorld;
    unsigned int uBlocked = 0;
    for (auto _ : a_roState)
        for (auto const& [vOrigin, vDir] : oWorld.m_vRays)
        {
            // Time 1 is the end of the ray, since the direction also carries its length. The loop
            // keeps the smallest impact time and does not stop early; a hit at exactly 1 does not
            // count as blocked.
            float t = 1.0f;
            for (qCLineOfSightOccluderNode const& r : oWorld.m_oOccluder.m_vNodes)
                t = std::min(t, qIntersect::ComputeTimeOfImpact(vOrigin, vDir, r.m_v2Start, r.m_v2Dir, 0.000001f));
            uBlocked += t < 1.0f;
        }
    benchmark::DoNotOptimize(uBlocked);
    a_roState.SetItemsProcessed(a_roState.iterations() * oWorld.m_vRays.size());
}
BENCHMARK(BM_Los_RayCastEverySegment)->Unit(benchmark::kMicrosecond);
} // namespace
