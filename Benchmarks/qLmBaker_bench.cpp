// The lightmap baker's hot spots: any-hit segment queries through the octree
// over 100k triangles beside the same segments through Embree's occlusion
// query (which, unlike ours, also hits back faces), and the two quadratic
// steps on a 10k-triangle mesh, the chart merge and the emitter build, timed
// alone.
#include "Common/Render/qLmLightmap.h"
#include "Common/Render/qLmMesh.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The two ray benchmarks share one terrain and one list of segments, both built on first use, and
// walk the list in the same order, so their times can be compared directly. Scene building stays
// outside their loops. The two mesh benchmarks fill a smaller grid from the same height function
// and pause the timer around preparation and cleanup, so that a single baker step is measured.
constexpr unsigned int c_uSegments = 1u << 20;

// A height field of 224 x 224 cells (100,352 triangles) over 224 x 224 units.
struct qSLmBenchTerrain
{
    std::vector<qCVec3> m_vPoints;
    std::vector<unsigned int> m_vuIndices;
};

// The result stays within -3 and 3, which the segment heights rely on.
float qLmBench_Height(unsigned int x, unsigned int z)
{
    return 3.0f * std::sin(float(x) * 0.21f) * std::cos(float(z) * 0.17f);
}

qSLmBenchTerrain const& qLmBench_Terrain()
{
    // A static filled by a lambda called on the spot: built once, then read-only for both
    // benchmarks.
    static qSLmBenchTerrain const s_o = []
    {
        qSLmBenchTerrain o;
        unsigned int const n = 225;
        for (unsigned int z = 0; z < n; ++z)
            for (unsigned int x = 0; x < n; ++x)
                o.m_vPoints.emplace_back(float(x), qLmBench_Height(x, z), float(z));
        for (unsigned int z = 0; z + 1 < n; ++z)
            for (unsigned int x = 0; x + 1 < n; ++x)
            {
                // Corners are numbered row by row. For x = 2, z = 1: a = 227, b = 228, c = 452, d
                // = 453.
                unsigned int const a = z * n + x, b = a + 1, c = a + n, d = c + 1;
                // Both face up (+Y).
                o.m_vuIndices.insert(o.m_vuIndices.end(), {a, c, b, b, c, d});
            }
        return o;
    }();
    return s_o;
}

// Segments from above the terrain down through it, or across above it.
std::vector<qCVec3> const& qLmBench_Segments()
{
    static std::vector<qCVec3> const s_v = []
    {
        std::vector<qCVec3> v;
        // A fixed seed makes the segments repeat from run to run.
        std::srand(7);
        auto const fnRandom = [](float a_fRange) { return float(std::rand() % 10000) * 0.0001f * a_fRange; };
        for (unsigned int i = 0; i < c_uSegments; ++i)
        {
            // Starts lie at heights from 4 to just under 10, above the highest peak. Ends lie
            // between -4 and just under 5, up to 10 units away on X and Z, so some segments cross
            // the surface and others stay above it or leave the field sideways.
            qCVec3 const vFrom(fnRandom(224), 4.0f + fnRandom(6), fnRandom(224));
            qCVec3 const vTo(vFrom.m_fX + fnRandom(20) - 10, fnRandom(9) - 4, vFrom.m_fZ + fnRandom(20) - 10);
            // Segment i takes entries 2i and 2i + 1, which both ray loops depend on.
            v.push_back(vFrom);
            v.push_back(vTo);
        }
        return v;
    }();
    return s_v;
}

void BM_LmOctreeAnyHit(benchmark::State& a_rState)
{
    qSLmBenchTerrain const& roTerrain = qLmBench_Terrain();
    qCTVector<qCLmTriangleObject> vTriangles;
    // One upward normal serves the three corners of each triangle, whatever its slope.
    qCVec3 const n(0, 1, 0);
    for (size_t i = 0; i < roTerrain.m_vuIndices.size(); i += 3)
        vTriangles.Add().Set(roTerrain.m_vPoints[roTerrain.m_vuIndices[i]], roTerrain.m_vPoints[roTerrain.m_vuIndices[i + 1]],
                             roTerrain.m_vPoints[roTerrain.m_vuIndices[i + 2]], n, n, n);
    qCLmOctree oOctree;
    oOctree.Create(vTriangles, nullptr);
    std::vector<qCVec3> const& rvSegments = qLmBench_Segments();
    unsigned int i = 0, uHits = 0;
    for (auto _ : a_rState)
    {
        qLmIntersectData o(rvSegments[2 * i], rvSegments[2 * i + 1], 0xFFFFFFFFu);
        uHits += oOctree.RayCast(o) ? 1u : 0u;
        i = (i + 1) % c_uSegments;
    }
    benchmark::DoNotOptimize(uHits);
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()));
}

void BM_EmbreeOccluded(benchmark::State& a_rState)
{
    qSLmBenchTerrain const& roTerrain = qLmBench_Terrain();
    RTCDevice const pDevice = rtcNewDevice("threads=1");
    RTCScene const pScene = rtcNewScene(pDevice);
    RTCGeometry const pGeometry = rtcNewGeometry(pDevice, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates and owns this buffer; it must be filled before the geometry is committed.
    float* const pVertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        pGeometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), roTerrain.m_vPoints.size()));
    for (size_t i = 0; i < roTerrain.m_vPoints.size(); ++i)
    {
        pVertices[3 * i] = roTerrain.m_vPoints[i].m_fX;
        pVertices[3 * i + 1] = roTerrain.m_vPoints[i].m_fY;
        pVertices[3 * i + 2] = roTerrain.m_vPoints[i].m_fZ;
    }
    // The count is in triangles, not indices: 301,056 / 3 = 100,352.
    unsigned int* const pIndices = static_cast<unsigned int*>(rtcSetNewGeometryBuffer(
        pGeometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned int), roTerrain.m_vuIndices.size() / 3));
    for (size_t i = 0; i < roTerrain.m_vuIndices.size(); ++i)
        pIndices[i] = roTerrain.m_vuIndices[i];
    rtcCommitGeometry(pGeometry);
    rtcAttachGeometry(pScene, pGeometry);
    // The scene holds its own reference once the geometry is attached, so this one can go.
    rtcReleaseGeometry(pGeometry);
    // Builds the acceleration structure; it must follow the attach and precede the first query.
    rtcCommitScene(pScene);
    std::vector<qCVec3> const& rvSegments = qLmBench_Segments();
    unsigned int i = 0, uHits = 0;
    for (auto _ : a_rState)
    {
        RTCIntersectContext oContext;
        rtcInitIntersectContext(&oContext);
        qCVec3 const& a = rvSegments[2 * i];
        // Left unnormalised, so the ray parameter runs from 0 at the start to 1 at the end. From
        // (10, 6, 10) to (12, -2, 10) the direction is (2, -8, 0), and tfar = 1 stops at the end
        // point.
        qCVec3 const d = rvSegments[2 * i + 1] - a;
        RTCRay oRay{};
        oRay.org_x = a.m_fX;
        oRay.org_y = a.m_fY;
        oRay.org_z = a.m_fZ;
        oRay.dir_x = d.m_fX;
        oRay.dir_y = d.m_fY;
        oRay.dir_z = d.m_fZ;
        oRay.tnear = 0.0f;
        oRay.tfar = 1.0f;   // the segment's end
        oRay.mask = 0xFFFFFFFFu;
        rtcOccluded1(pScene, &oContext, &oRay);
        // rtcOccluded1 sets tfar to minus infinity on a hit and leaves it at 1 otherwise.
        uHits += oRay.tfar < 0.0f ? 1u : 0u;
        i = (i + 1) % c_uSegments;
    }
    benchmark::DoNotOptimize(uHits);
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()));
    rtcReleaseScene(pScene);
    rtcReleaseDevice(pDevice);
}

// A bumpy 71 x 71 grid (10,082 triangles) of one material, corners shared.
void qLmBench_FillMesh(qCLmMesh& a_ro)
{
    unsigned int const n = 71;
    // Runs to n inclusive: 71 cells need 72 corners a side, hence the row stride of n + 1 below.
    // The triangle indices assume corners are numbered in the order they are added.
    for (unsigned int z = 0; z <= n; ++z)
        for (unsigned int x = 0; x <= n; ++x)
        {
            qCLmCorner o;
            o.m_v3Position = qCVec3(float(x), 0.4f * qLmBench_Height(x, z), float(z));
            o.m_v3Normal = qCVec3(0, 1, 0);
            a_ro.AddCorner(o);
        }
    for (unsigned int z = 0; z < n; ++z)
        for (unsigned int x = 0; x < n; ++x)
        {
            unsigned int const a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            a_ro.AddTriangle(a, c, b, nullptr);
            a_ro.AddTriangle(b, c, d, nullptr);
        }
}

void BM_LmChartMerge10k(benchmark::State& a_rState)
{
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        // Restarts rand() so that any draws during preparation or merging repeat in each
        // iteration.
        std::srand(1);
        // Merging changes the charts, so each iteration needs a fresh mesh, flood-filled and
        // charted with the timer paused.
        qCLmMesh* const p = new qCLmMesh;
        qLmBench_FillMesh(*p);
        p->FloodFill();
        p->ComputeCharts();
        a_rState.ResumeTiming();
        p->MergeCharts();
        a_rState.PauseTiming();
        benchmark::DoNotOptimize(p->m_vCharts.GetLength());
        delete p;
        a_rState.ResumeTiming();
    }
}

void BM_LmEmitterBuild10k(benchmark::State& a_rState)
{
    std::srand(1);
    qCLmMesh oMesh;
    oMesh.m_fLumelSize = 0.7f;
    qLmBench_FillMesh(oMesh);
    oMesh.Build();
    // Taken after Build. The managers below borrow the map, and it is deleted here after the last
    // of them is gone.
    qCLmLumelMap* const pMap = oMesh.m_vpSubMeshes[0]->m_pLumelMap;
    qCLmSettings oSettings;
    oSettings.m_bGlobalIllum = true;
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        // The mesh is built once, but each iteration gets a new manager, so emitters are not built
        // on top of earlier ones.
        qCLmLightmapManager* const p = new qCLmLightmapManager;
        p->m_pSettings = &oSettings;
        p->AddInstance(*pMap, qCMatrix4::Identity);
        a_rState.counters["patches"] = double(p->m_vPatches.GetLength());
        a_rState.ResumeTiming();
        p->BuildPatchsEmitters();
        a_rState.PauseTiming();
        delete p;
        a_rState.ResumeTiming();
    }
    delete pMap;
}
} // namespace

BENCHMARK(BM_LmOctreeAnyHit);
BENCHMARK(BM_EmbreeOccluded);
// A fixed count of one keeps the library from repeating the costly preparation to find an
// iteration count; the time shown is a single run.
BENCHMARK(BM_LmChartMerge10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LmEmitterBuild10k)->Unit(benchmark::kMillisecond)->Iterations(1);
