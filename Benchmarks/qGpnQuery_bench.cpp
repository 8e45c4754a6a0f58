// Positioning-node queries (around, cone, line, closest, best facing) through
// the root beside Boost.Geometry's R*-tree answering the same boxes with the
// same exact test, and beside a plain scan; 1k and 10k nodes in a 2000 x 2000
// world, 64 queries per iteration. Then one avoidance frame: 100 agents, 10
// obstacles each, a 7 x 7 grid refined 3 times, with the bytes it allocates.
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Math/qRVO.h"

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
// A world holds the same nodes in the positioning root, in an R*-tree and in a plain vector, with
// one fixed list of query points. Each query benchmark picks a world and a query kind from its two
// arguments and adds up what it finds, so the work cannot be optimised away. The tree yields
// candidates by box, which then go through the exact test or the root's own selection classes. The
// avoidance benchmark is separate and builds its own agents and obstacles.
typedef bg::model::point<float, 2, bg::cs::cartesian> tGpnBenchPoint;
typedef bg::model::box<tGpnBenchPoint> tGpnBenchBox;
// The pointer does not own the node; m_vpNodes of the same world does.
typedef std::pair<tGpnBenchBox, qCGlobalPositioningNode const*> tGpnBenchValue;

constexpr unsigned int c_uGpnBenchQueries = 64;

struct qSGpnBenchRand
{
    uint32_t m_uSeed = 4242;
    // The product wraps modulo 2^32. Dropping the low 8 bits leaves 24, which a float holds
    // exactly, so the result lies in [0, 1). The first call turns seed 4242 into 3779851977, which
    // gives 14765046 / 16777216, about 0.88.
    float Next()
    {
        m_uSeed = m_uSeed * 1664525u + 1013904223u;
        return float(m_uSeed >> 8) / float(1u << 24);
    }
};

// The values travel as the benchmark's second argument, and _GpnBenchArgs runs from Around to
// Facing, so a new kind must lie between them or move that bound.
enum EGpnBenchQuery { Around = 0, Cone, Line, Closest, Facing };

struct qSGpnBenchWorld
{
    qCGlobalPositioningNodeRoot m_oRoot;
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> m_vpNodes;
    bgi::rtree<tGpnBenchValue, bgi::rstar<16>> m_oRTree;
    std::vector<qCVec3> m_vQueries;

    explicit qSGpnBenchWorld(unsigned int a_uCount)
    {
        qSGpnBenchRand r;
        m_oRoot.SetRootBounding(qCBox2(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f)));
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            auto p = std::make_unique<qCGlobalPositioningNode>();
            p->m_v3Position = qCVec3(r.Next() * 2000.0f - 1000.0f, 0.0f, r.Next() * 2000.0f - 1000.0f);
            // Position, radius and their flags are filled in before the node is handed to the
            // root.
            p->m_bPositionValid = p->m_bRadiusValid = true;
            p->m_fRadius = 0.5f + r.Next();
            m_oRoot.AddGpn(*p);
            float const x = p->m_v3Position.m_fX, z = p->m_v3Position.m_fZ, rr = p->m_fRadius;
            // The box is the square around the node's circle: centre (10, 20) with radius 1 gives
            // (9, 19) to (11, 21).
            m_oRTree.insert({tGpnBenchBox(tGpnBenchPoint(x - rr, z - rr), tGpnBenchPoint(x + rr, z + rr)), p.get()});
            // Moving the unique_ptr does not move the node, so the address stored in the tree
            // stays good.
            m_vpNodes.push_back(std::move(p));
        }
        // These passes run after the last insertion and outside the timed loops, so the queries do
        // not pay for them.
        for (unsigned int i = 0; i < 20; ++i)
            m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
        // Query points stay within 900 of the centre on both axes, so a reach of 30 ends at 930,
        // inside the root's bounds of 1000.
        for (unsigned int u = 0; u < c_uGpnBenchQueries; ++u)
            m_vQueries.push_back(qCVec3(r.Next() * 1800.0f - 900.0f, 0.0f, r.Next() * 1800.0f - 900.0f));
    }
};

qSGpnBenchWorld& _GpnBenchWorld(unsigned int a_uCount)
{
    // The first call builds both worlds, whichever is asked for. A count other than 1000 selects
    // the large one.
    static qSGpnBenchWorld s_o1k(1000), s_o10k(10000);
    return a_uCount == 1000 ? s_o1k : s_o10k;
}

// The exact tests every contender applies; the region half size is 30 around the query.
constexpr float c_fGpnBenchRange = 30.0f;
// Unit length, as 0.36 + 0.64 = 1, so multiplying by the range gives a segment exactly that long.
qCVec3 const c_vGpnBenchDir(0.6f, 0.0f, 0.8f);

// Closest and Facing have no case and would fall into the line test. BM_GpnScan turns them into
// Around first, and BM_GpnRTree handles them before it gets here.
bool _GpnBenchTest(int a_iQuery, qCGlobalPositioningNode const& n, qCVec3 const& p)
{
    switch (a_iQuery)
    {
    case Around: return n.GetProximityX0Z(p, c_fGpnBenchRange, false);
    case Cone: return n.IsInCone(p, c_vGpnBenchDir, 0.0f, c_fGpnBenchRange, 0.6f, false);
    default: return n.IsInLine(p, p + c_vGpnBenchDir * c_fGpnBenchRange, 4.0f, false);
    }
}

tGpnBenchBox _GpnBenchRegion(int a_iQuery, qCVec3 const& p)
{
    if (a_iQuery == Line)
    {
        // The box spans both ends of the segment and grows by 2, half the 4.0 given to IsInLine.
        // From (0, 0) the end is (18, 24) and the box runs from (-2, -2) to (20, 26).
        qCVec3 const e = p + c_vGpnBenchDir * c_fGpnBenchRange;
        return tGpnBenchBox(tGpnBenchPoint(std::min(p.m_fX, e.m_fX) - 2.0f, std::min(p.m_fZ, e.m_fZ) - 2.0f),
                            tGpnBenchPoint(std::max(p.m_fX, e.m_fX) + 2.0f, std::max(p.m_fZ, e.m_fZ) + 2.0f));
    }
    // The cone uses this full square too, so many of its candidates are left for the exact test to
    // reject.
    return tGpnBenchBox(tGpnBenchPoint(p.m_fX - c_fGpnBenchRange, p.m_fZ - c_fGpnBenchRange),
                        tGpnBenchPoint(p.m_fX + c_fGpnBenchRange, p.m_fZ + c_fGpnBenchRange));
}

void BM_GpnRoot(benchmark::State& a_roState)
{
    qSGpnBenchWorld& w = _GpnBenchWorld(static_cast<unsigned int>(a_roState.range(0)));
    int const iQuery = static_cast<int>(a_roState.range(1));
    qCGpnConstPtrVector v;
    for (auto _ : a_roState)
    {
        size_t uFound = 0;
        v.SetLength(0, false);                          // appended over the 64 queries
        for (qCVec3 const& p : w.m_vQueries)
        {
            switch (iQuery)
            {
            case Around: w.m_oRoot.GetAllGpnAroundPos(v, nullptr, p, c_fGpnBenchRange, false); break;
            case Cone: w.m_oRoot.GetAllGpnInCone(v, nullptr, p, c_vGpnBenchDir, 0.0f, c_fGpnBenchRange, 0.6f, false); break;
            case Line: w.m_oRoot.GetAllGpnInLine(v, nullptr, p, p + c_vGpnBenchDir * c_fGpnBenchRange, 4.0f, false); break;
            case Closest:
            {
                qCClosestGpnTraverser o;             // a bounded search: the region from the limit
                o.m_v3Position = p;
                o.m_fDistanceMax = c_fGpnBenchRange;
                o.Init(w.m_oRoot);
                uFound += o.GetBestGpn() != nullptr;
                o.Destroy();
                break;
            }
            default:
            {
                qCBestFacingGpnTraverser o;
                o.m_v3Position = p;
                o.m_v3Direction = c_vGpnBenchDir;
                o.m_fDistanceMax = c_fGpnBenchRange;
                o.m_fAngleMax = 1.0f;
                o.Init(w.m_oRoot);
                uFound += o.GetBestGpn() != nullptr;
                o.Destroy();
            }
            }
        }
        // The two traverser cases leave v empty and count at most one node per query, so this adds
        // nothing for them.
        uFound += v.GetLength();
        benchmark::DoNotOptimize(uFound);
    }
}

void BM_GpnRTree(benchmark::State& a_roState)
{
    qSGpnBenchWorld& w = _GpnBenchWorld(static_cast<unsigned int>(a_roState.range(0)));
    int const iQuery = static_cast<int>(a_roState.range(1));
    std::vector<tGpnBenchValue> vHits;
    // Reserved before timing; clear() keeps the capacity, so up to 4096 hits need no further
    // allocation.
    vHits.reserve(4096);
    for (auto _ : a_roState)
    {
        size_t uFound = 0;
        for (qCVec3 const& p : w.m_vQueries)
        {
            vHits.clear();
            w.m_oRTree.query(bgi::intersects(_GpnBenchRegion(iQuery == Closest || iQuery == Facing ? Around : iQuery, p)),
                             std::back_inserter(vHits));
            if (iQuery == Closest || iQuery == Facing)
            {
                // The same selection code as the root's, fed with the R*-tree's hits.
                qCClosestGpnTraverser oClosest;
                qCBestFacingGpnTraverser oFacing;
                oClosest.m_v3Position = oFacing.m_v3Position = p;
                oClosest.m_fDistanceMax = oFacing.m_fDistanceMax = c_fGpnBenchRange;
                oFacing.m_v3Direction = c_vGpnBenchDir;
                oFacing.m_fAngleMax = 1.0f;
                // The cast gives both branches the common base type, which the conditional needs
                // to yield a reference and not a copy.
                qCBestGpnTraverser& roBest = iQuery == Closest ? static_cast<qCBestGpnTraverser&>(oClosest) : oFacing;
                // Stands in for Init on a root: the selection must be reset before the first
                // GpnFound.
                roBest.InitTraverse();
                for (tGpnBenchValue const& r : vHits)
                    roBest.GpnFound(const_cast<qCGlobalPositioningNode&>(*r.second));
                uFound += roBest.m_pBest != nullptr;
                continue;
            }
            for (tGpnBenchValue const& r : vHits)
                uFound += _GpnBenchTest(iQuery, *r.second, p);
        }
        benchmark::DoNotOptimize(uFound);
    }
}

void BM_GpnScan(benchmark::State& a_roState)
{
    qSGpnBenchWorld& w = _GpnBenchWorld(static_cast<unsigned int>(a_roState.range(0)));
    int const iQuery = static_cast<int>(a_roState.range(1));
    for (auto _ : a_roState)
    {
        size_t uFound = 0;
        for (qCVec3 const& p : w.m_vQueries)
            for (auto const& pNode : w.m_vpNodes)
                uFound += _GpnBenchTest(iQuery == Closest || iQuery == Facing ? Around : iQuery, *pNode, p);
        benchmark::DoNotOptimize(uFound);
    }
}

void _GpnBenchArgs(benchmark::internal::Benchmark* a_p)
{
    for (int iCount : {1000, 10000})
        for (int iQuery = Around; iQuery <= Facing; ++iQuery)
            a_p->Args({iCount, iQuery});
}

// One frame of 100 agents, each with 10 obstacle nodes around it.
void BM_RVOFrame(benchmark::State& a_roState)
{
    qCRVOSettings oSettings;
    qSGpnBenchRand r;
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> vpNodes;
    // Sized up front, so the references taken into these vectors stay good.
    std::vector<qCRVOResult> vResults(100);
    std::vector<qCGpnConstPtrVector> vNear(100);
    for (unsigned int a = 0; a < 100; ++a)
    {
        qCRVOResult& o = vResults[a];
        o.SetSettings(oSettings);
        o.m_v3Position = qCVec3(r.Next() * 100.0f, 0.0f, r.Next() * 100.0f);
        o.m_fRadius = 0.5f;
        o.SetVelocityMax(3.0f);
        for (unsigned int k = 0; k < 10; ++k)
        {
            auto p = std::make_unique<qCGlobalPositioningNode>();
            p->m_v3Position = o.m_v3Position + qCVec3(r.Next() * 8.0f - 4.0f, 0.0f, r.Next() * 8.0f - 4.0f);
            p->m_bPositionValid = p->m_bRadiusValid = p->m_bVelocityValid = true;
            p->m_fRadius = 0.5f;
            p->m_v3Velocity = qCVec3(r.Next() - 0.5f, 0.0f, r.Next() - 0.5f);
            vNear[a].Add() = p.get();
            vpNodes.push_back(std::move(p));
        }
    }
    auto const fFrame = [&]()
    {
        for (unsigned int a = 0; a < 100; ++a)
        {
            qCRVOResult& o = vResults[a];
            // Both velocities are set again so that each frame starts from the same request.
            o.SetCurrentVelocity(qCVec3(1.0f, 0.0f, 0.5f));
            o.SetTargetVelocity(qCVec3(2.0f, 0.0f, 1.0f));
            o.ComputeObstacles(vNear[a]);
            benchmark::DoNotOptimize(o.ComputeBestVelocity());
        }
    };
    fFrame();                                           // the grids were sized by SetSettings: nothing more to come
    // Read after the warm-up frame, so that first-use allocations stay out of the counter.
    uint64_t const uBytesBefore = g_sTotalAlloc.load();
    for (auto _ : a_roState)
        fFrame();
    a_roState.counters["bytes_per_frame"] =
        static_cast<double>(g_sTotalAlloc.load() - uBytesBefore) / static_cast<double>(a_roState.iterations());
}
} // namespace

BENCHMARK(BM_GpnRoot)->Apply(_GpnBenchArgs);
BENCHMARK(BM_GpnRTree)->Apply(_GpnBenchArgs);
BENCHMARK(BM_GpnScan)->Apply(_GpnBenchArgs);
BENCHMARK(BM_RVOFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
