// Segment casts over 100k triangles beside a plain Moller-Trumbore loop that
// finds the nearest hit of the same segment over the same triangles; the weld
// of a 100k-vertex triangle soup beside meshoptimizer's vertex remap; a 200k-
// vertex, 400k-triangle mesh saved and loaded as a binary object file in each
// form beside a memcpy of the same bytes.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qTriangleMeshSerialize_testutil.h"
#include "Common/Serialization/qBinarySaver.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstring>

#include <vector>

#include <cfloat>
#include <cmath>

qIMPLEMENT_CLASS(qCMeshTestHolder);

namespace
{
// A 224 x 224 height field of 100,352 triangles around the origin.
qSTriangleMesh& _Terrain()
{
    // The mesh is built on the first call and kept until the process ends, so the benchmarks share
    // it and must not change it.
    static qSTriangleMesh* s_pMesh = [] {
        qSTriangleMesh* const p = new qSTriangleMesh;
        // 225 vertices a side make 224 cells, and 224 x 224 x 2 = 100,352 triangles. Subtracting
        // 112 centres the grid, and the sum of sine and cosine keeps heights between -2 and 2.
        unsigned int const n = 225;
        p->SetVertexCount(n * n);
        for (unsigned int z = 0; z < n; ++z)
            for (unsigned int x = 0; x < n; ++x)
                p->m_vVertices[z * n + x].m_v3Position =
                    qCVec3(float(x) - 112.0f, std::sin(float(x) * 0.1f) + std::cos(float(z) * 0.13f), float(z) - 112.0f);
        for (unsigned int z = 0; z + 1 < n; ++z)
            for (unsigned int x = 0; x + 1 < n; ++x)
            {
                // The cell's corners are a, a + 1 along x, and a + n in the next z row. Both
                // triangles share the diagonal from a + 1 to a + n and wind the same way, with
                // their normals towards +y.
                uint32_t const a = z * n + x;
                p->m_vTriangles.Add().Set(a, a + n, a + 1);
                p->m_vTriangles.Add().Set(a + 1, a + n, a + n + 1);
            }
        return p;
    }();
    return *s_pMesh;
}

// The segment is vertical and crosses the whole height range. In grid units it stands at x =
// 115.3, z = 104.3; the fractions add up to 0.6, below 1, so it goes through the inside of the
// cell's first triangle and not along an edge.
qCVec3 const c_vStart(3.3f, 20.0f, -7.7f);
qCVec3 const c_vEnd(3.3f, -20.0f, -7.7f);

// The peer: the textbook ray-triangle test, the nearest t in [0, 1].
bool _MollerTrumboreClosest(qSTriangleMesh const& a_roMesh, qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float& a_rfT)
{
    // The direction is not normalised, so t is a fraction of the segment: 0 at the start and 1 at
    // the end.
    qCVec3 const d = a_vEnd - a_vStart;
    float fBest = FLT_MAX;
    qSVertex const* const pV = a_roMesh.m_vVertices.GetData();
    for (qSTriangle const& rT : a_roMesh.m_vTriangles)
    {
        qCVec3 const& p0 = pV[rT.m_auIndices[0]].m_v3Position;
        qCVec3 const e1 = pV[rT.m_auIndices[1]].m_v3Position - p0, e2 = pV[rT.m_auIndices[2]].m_v3Position - p0;
        qCVec3 const h = d.Cross(e2);
        float const a = e1.Dot(h);
        // A determinant near zero means that the segment is parallel to the triangle or the
        // triangle has no area; skipping it keeps the division below finite. The sign is not
        // tested, so both faces can be hit.
        if (std::fabs(a) < 1e-12f)
            continue;
        float const f = 1.0f / a;
        qCVec3 const s = a_vStart - p0;
        float const u = f * s.Dot(h);
        // u and v are the barycentric weights of the second and third corner. Testing u first
        // saves the second cross product for most misses.
        if (u < 0.0f || u > 1.0f)
            continue;
        qCVec3 const q = s.Cross(e1);
        float const v = f * d.Dot(q);
        if (v < 0.0f || u + v > 1.0f)
            continue;
        float const t = f * e2.Dot(q);
        if (t >= 0.0f && t < fBest)
            fBest = t;
    }
    // On a miss the output is FLT_MAX, so callers must look at the returned bool before using it.
    a_rfT = fBest;
    return fBest != FLT_MAX;
}

void BM_RayCastClosest(benchmark::State& a_rState)
{
    qSTriangleMesh const& roMesh = _Terrain();
    qCVec3 vHit;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(roMesh.RayCastClosest(c_vStart, c_vEnd, vHit));
}
BENCHMARK(BM_RayCastClosest);

void BM_RayCastY(benchmark::State& a_rState)
{
    qSTriangleMesh const& roMesh = _Terrain();
    qCVec3 vHit;
    // This cast takes just the x and z of the segment's start, so it asks about the same vertical
    // line as the segment cast.
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(roMesh.RayCastY(qCVec2(c_vStart.m_fX, c_vStart.m_fZ), qCMatrix4::Identity, true, vHit, nullptr));
}
BENCHMARK(BM_RayCastY);

void BM_MollerTrumboreLoop(benchmark::State& a_rState)
{
    qSTriangleMesh const& roMesh = _Terrain();
    float t;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(_MollerTrumboreClosest(roMesh, c_vStart, c_vEnd, t));
}
BENCHMARK(BM_MollerTrumboreLoop);

// The first 33,334 terrain triangles as a soup: three vertices of their own
// each (100,002 in all), so the weld keeps about one vertex in six.
qSTriangleMesh& _Soup()
{
    static qSTriangleMesh* s_pMesh = [] {
        qSTriangleMesh const& roTerrain = _Terrain();
        qSTriangleMesh* const p = new qSTriangleMesh;
        unsigned int const uTriangles = 33334;
        p->SetVertexCount(uTriangles * 3);
        p->SetTriangleCount(uTriangles);
        for (unsigned int t = 0; t < uTriangles; ++t)
        {
            // Whole vertices are copied, so corners that came from one terrain vertex agree in
            // each field, and a weld can find them again.
            for (unsigned int c = 0; c < 3; ++c)
                p->m_vVertices[3 * t + c] = roTerrain.m_vVertices[roTerrain.m_vTriangles[t].m_auIndices[c]];
            p->m_vTriangles[t].Set(3 * t, 3 * t + 1, 3 * t + 2);
        }
        return p;
    }();
    return *s_pMesh;
}

void BM_WeldCoincident(benchmark::State& a_rState)
{
    qSTriangleMesh oMesh;
    for (auto _ : a_rState)
    {
        // Welding changes the mesh, so each iteration needs the soup back. The copy is made with
        // the clock stopped and does not count.
        a_rState.PauseTiming();
        oMesh.CopyFrom(_Soup(), true);
        a_rState.ResumeTiming();
        benchmark::DoNotOptimize(oMesh.WeldCoincident());
    }
}
BENCHMARK(BM_WeldCoincident)->Unit(benchmark::kMillisecond);

// The peer does the same work: find the remap, then compact the vertices and
// rewrite the indices.
void BM_MeshoptWeld(benchmark::State& a_rState)
{
    qSTriangleMesh const& roSoup = _Soup();
    size_t const uIndices = size_t(roSoup.GetNbTriangles()) * 3;
    size_t const uVertices = roSoup.GetNbVertices();
    std::vector<unsigned int> vuIndices(uIndices), vuRemap(uVertices), vuOut(uIndices);
    std::vector<qSVertex> vVertices(uVertices);
    // meshoptimizer takes a flat index array, so the triangles are unpacked once, outside the
    // timed loop.
    for (size_t t = 0; t < roSoup.GetNbTriangles(); ++t)
        for (unsigned int c = 0; c < 3; ++c)
            vuIndices[3 * t + c] = roSoup.m_vTriangles[unsigned(t)].m_auIndices[c];
    for (auto _ : a_rState)
    {
        // The remap must come first, as the next two calls read it. Vertices count as equal when
        // all sizeof(qSVertex) bytes match. The results go to separate buffers, so the soup stays
        // intact and no copy has to be restored between iterations.
        size_t const uKept = meshopt_generateVertexRemap(vuRemap.data(), vuIndices.data(), uIndices,
                                                         roSoup.m_vVertices.GetData(), uVertices, sizeof(qSVertex));
        meshopt_remapVertexBuffer(vVertices.data(), roSoup.m_vVertices.GetData(), uVertices, sizeof(qSVertex), vuRemap.data());
        meshopt_remapIndexBuffer(vuOut.data(), vuIndices.data(), uIndices, vuRemap.data());
        benchmark::DoNotOptimize(uKept);
        benchmark::DoNotOptimize(vuOut.data());
    }
}
BENCHMARK(BM_MeshoptWeld)->Unit(benchmark::kMillisecond);

// The stored mesh: a 448 x 447 grid, 200,256 vertices and 398,034 triangles.
qCMeshTestHolder& _StoredMesh(unsigned int a_uTriangles, unsigned int a_uVertices)
{
    static qCMeshTestHolder* s_pHolder = [] {
        // This runs once, before the holder is created. The save, load and copy benchmarks all get
        // their mesh through this function, so it has happened before any of them saves or loads.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        qCMeshTestHolder* const p = new qCMeshTestHolder;
        qSTriangleMesh& roMesh = p->m_oMesh;
        unsigned int const uW = 448, uH = 447;
        roMesh.SetVertexCount(uW * uH);
        for (unsigned int z = 0; z < uH; ++z)
            for (unsigned int x = 0; x < uW; ++x)
            {
                qSVertex& rV = roMesh.m_vVertices[z * uW + x];
                rV.m_v3Position = qCVec3(float(x), std::sin(float(x) * 0.1f) * std::cos(float(z) * 0.07f), float(z));
                rV.m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
                rV.m_v2TexCoord = qCVec2(float(x) / uW, float(z) / uH);
                rV.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 1.0f);
            }
        // 447 x 446 cells with two triangles each give 398,724 triangles.
        for (unsigned int z = 0; z + 1 < uH; ++z)
            for (unsigned int x = 0; x + 1 < uW; ++x)
            {
                uint32_t const a = z * uW + x;
                roMesh.m_vTriangles.Add().Set(a, a + uW, a + 1);
                roMesh.m_vTriangles.Add().Set(a + 1, a + uW, a + uW + 1);
            }
        return p;
    }();
    // These two lines are outside the initializer, so they run on each call. There is a single
    // holder, and a later call changes the forms for earlier references too; save before asking
    // for another pair.
    s_pHolder->m_oMesh.m_uTriangleSerializationFormat = uint8_t(a_uTriangles);
    s_pHolder->m_oMesh.m_uVertexSerializationFormat = uint8_t(a_uVertices);
    return *s_pHolder;
}

std::string _SaveMesh(qCMeshTestHolder& a_roHolder)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roHolder, "Object"))
        return {};
    // The bytes are binary and may contain zeros, so the length is passed explicitly. A failed
    // save gives an empty string.
    return std::string(reinterpret_cast<char const*>(oStream.m_vContent.GetData()), oStream.m_vContent.GetLength());
}

// Arguments: triangle form, vertex form.
void _Forms(benchmark::internal::Benchmark* a_pBench)
{
    // The triangle form varies with vertex form 0, then the vertex form varies with triangle form
    // 1: five pairs in all, not the full nine. The benchmarks read them as range(0) and range(1).
    for (long lTri : {0, 1, 2})
        a_pBench->Args({lTri, 0});
    a_pBench->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMillisecond);
}

void BM_MeshSave(benchmark::State& a_rState)
{
    qCMeshTestHolder& roHolder = _StoredMesh(unsigned(a_rState.range(0)), unsigned(a_rState.range(1)));
    size_t uBytes = 0;
    for (auto _ : a_rState)
    {
        // Stream and saver are new in each iteration, so the growth of the output buffer is part
        // of the measured time.
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(roHolder, "Object"))
            a_rState.SkipWithError("save failed");
        uBytes = oStream.m_vContent.GetLength();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(uBytes));
}
BENCHMARK(BM_MeshSave)->Apply(_Forms);

void BM_MeshLoad(benchmark::State& a_rState)
{
    // The file is made once before the loop, so saving is not timed. The holder inside the loop is
    // new each time, which puts its allocation and release into the load time.
    std::string const sFile = _SaveMesh(_StoredMesh(unsigned(a_rState.range(0)), unsigned(a_rState.range(1))));
    for (auto _ : a_rState)
    {
        qCMeshTestHolder oLoaded;
        if (!qLoadMeshTestHolder(sFile, oLoaded))
            a_rState.SkipWithError("load failed");
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(sFile.size()));
}
BENCHMARK(BM_MeshLoad)->Apply(_Forms);

// The peer: a copy of the same file's bytes into fresh memory.
void BM_MeshMemcpy(benchmark::State& a_rState)
{
    std::string const sFile = _SaveMesh(_StoredMesh(unsigned(a_rState.range(0)), unsigned(a_rState.range(1))));
    for (auto _ : a_rState)
    {
        // The constructor fills the buffer with zeros before the copy, so each byte is written
        // twice and the result includes allocation and clearing, not memcpy alone.
        std::string sCopy(sFile.size(), '\0');
        std::memcpy(sCopy.data(), sFile.data(), sFile.size());
        benchmark::DoNotOptimize(sCopy.data());
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(sFile.size()));
}
BENCHMARK(BM_MeshMemcpy)->Apply(_Forms);
} // namespace
