// The mesh-cooking tool's clustering: 20,000 meshes of three materials spread
// over a square kilometre, first fit then 50 k-means passes (the movement
// threshold set so that every pass runs), beside the floor: a plain O(n·k)
// k-means loop over the same meshes, starting from the same number of
// centres placed where the tool's clusters are, each pass assigning every
// mesh to its nearest centre by squared distance and recomputing the means.
// The tool also pays its first fit, its admission tests (radius and vertex
// budget) and its member lists; the tool is also run with a single pass so
// that its first fit can be taken out of the per-pass time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Common/PhysicsGame/qMergeMeshCookConfigGo.h"

namespace
{
constexpr unsigned int c_uMeshes = 20000;
constexpr unsigned int c_uMaterials = 3;
constexpr unsigned int c_uPasses = 50;
constexpr float c_fSide = 1000.0f;

// Fixed generator: both sides see the same layout on every run.
struct qSBenchRandom
{
    std::uint32_t m_u = 12345u;
    float Unit()
    {
        m_u = m_u * 1664525u + 1013904223u;
        return float(m_u >> 8) / float(1u << 24);
    }
};

struct qSBenchMesh
{
    qCVec3 m_vCentre;
    unsigned int m_uVertices = 0;
    unsigned int m_uMaterial = 0;
};

std::vector<qSBenchMesh> const& BenchMeshes()
{
    static std::vector<qSBenchMesh> const s_v = []
    {
        std::vector<qSBenchMesh> v(c_uMeshes);
        qSBenchRandom oRandom;
        for (unsigned int u = 0; u < c_uMeshes; ++u)
        {
            v[u].m_vCentre = qCVec3(oRandom.Unit() * c_fSide, oRandom.Unit() * 10.0f, oRandom.Unit() * c_fSide);
            v[u].m_uVertices = 50 + unsigned(oRandom.Unit() * 450.0f);
            v[u].m_uMaterial = u % c_uMaterials;
        }
        return v;
    }();
    return s_v;
}

void FillTool(qCMergeMeshCookConfigGo& a_ro)
{
    a_ro.m_uMaxVertexCluster = 20000;
    a_ro.m_fRadiusMaxCluster = 50.0f;
    a_ro.m_iMaxKMeanIteration = c_uPasses;
    a_ro.m_fMinKMeanMovement = -1.0f;       // never small enough to stop early
    a_ro.GrabMaterials().Clear();
    for (unsigned int a = 0; a < c_uMaterials; ++a)
        a_ro.GrabMaterials().Add();
    for (qSBenchMesh const& r : BenchMeshes())
    {
        qCMergeMeshCookConfigGo::qExportMesh& rMesh = a_ro.GrabMaterials()[r.m_uMaterial].m_vMeshes.Add();
        rMesh.m_vObjectPos = rMesh.m_vWorldCentre = r.m_vCentre;
        rMesh.m_uVertexCount = r.m_uVertices;
    }
}

// The argument is the pass limit: the run with one pass measures the first
// fit, which the floor does not do, so (T(50) - T(1)) / 49 is the tool's pass.
void BM_ToolClustering(benchmark::State& a_rState)
{
    qCMergeMeshCookConfigGo o;
    unsigned int uClusters = 0;
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        FillTool(o);
        o.m_iMaxKMeanIteration = unsigned(a_rState.range(0));
        a_rState.ResumeTiming();
        o.ClusterMaterials();
        uClusters = 0;
        for (unsigned int a = 0; a < c_uMaterials; ++a)
            uClusters += o.GetMaterials()[a].m_vClusters.GetLength();
        benchmark::DoNotOptimize(uClusters);
    }
    a_rState.counters["clusters"] = double(uClusters);
}
BENCHMARK(BM_ToolClustering)->Arg(1)->Arg(c_uPasses)->Unit(benchmark::kMillisecond);

// The floor: flat arrays per material, centres from the tool's clusters.
void BM_PlainKMeans(benchmark::State& a_rState)
{
    qCMergeMeshCookConfigGo oTool;
    FillTool(oTool);
    oTool.m_iMaxKMeanIteration = 1;
    oTool.ClusterMaterials();
    struct qSPlainMaterial
    {
        std::vector<qCVec3> m_vPoints;
        std::vector<qCVec3> m_vStartCentres, m_vCentres, m_vSums;
        std::vector<unsigned int> m_vuCounts, m_vuOwner;
    };
    std::vector<qSPlainMaterial> vMaterials(c_uMaterials);
    unsigned int uClusters = 0;
    for (unsigned int a = 0; a < c_uMaterials; ++a)
    {
        qCMergeMeshCookConfigGo::qExportMat const& r = oTool.GetMaterials()[a];
        qSPlainMaterial& rPlain = vMaterials[a];
        for (unsigned int m = 0; m < r.m_vMeshes.GetLength(); ++m)
            rPlain.m_vPoints.push_back(r.m_vMeshes[m].m_vWorldCentre);
        for (unsigned int c = 0; c < r.m_vClusters.GetLength(); ++c)
            rPlain.m_vStartCentres.push_back(r.m_vClusters[c].m_vMean);
        rPlain.m_vuOwner.assign(rPlain.m_vPoints.size(), 0);
        uClusters += unsigned(rPlain.m_vStartCentres.size());
    }
    for (auto _ : a_rState)
    {
        for (qSPlainMaterial& r : vMaterials)
        {
            r.m_vCentres = r.m_vStartCentres;
            size_t const uK = r.m_vCentres.size();
            for (unsigned int uPass = 0; uPass < c_uPasses; ++uPass)
            {
                for (size_t m = 0; m < r.m_vPoints.size(); ++m)
                {
                    qCVec3 const& v = r.m_vPoints[m];
                    float fBest = 3.4028235e38f;
                    unsigned int uBest = 0;
                    for (size_t c = 0; c < uK; ++c)
                    {
                        qCVec3 const d = r.m_vCentres[c] - v;
                        float const f = d.m_fX * d.m_fX + d.m_fY * d.m_fY + d.m_fZ * d.m_fZ;
                        if (f < fBest)
                        {
                            fBest = f;
                            uBest = unsigned(c);
                        }
                    }
                    r.m_vuOwner[m] = uBest;
                }
                r.m_vSums.assign(uK, qCVec3(0.0f, 0.0f, 0.0f));
                r.m_vuCounts.assign(uK, 0);
                for (size_t m = 0; m < r.m_vPoints.size(); ++m)
                {
                    r.m_vSums[r.m_vuOwner[m]] = r.m_vSums[r.m_vuOwner[m]] + r.m_vPoints[m];
                    ++r.m_vuCounts[r.m_vuOwner[m]];
                }
                for (size_t c = 0; c < uK; ++c)
                    if (r.m_vuCounts[c])
                        r.m_vCentres[c] = r.m_vSums[c] * (1.0f / float(r.m_vuCounts[c]));
            }
            benchmark::DoNotOptimize(r.m_vCentres.data());
        }
    }
    a_rState.counters["clusters"] = double(uClusters);
}
BENCHMARK(BM_PlainKMeans)->Unit(benchmark::kMillisecond);
} // namespace
