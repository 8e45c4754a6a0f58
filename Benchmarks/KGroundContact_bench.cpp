// The collision service's ground query: 200 points over a rolling ground of
// 2,000 faces, each searched afresh through the level's sector, kluster and
// ground, beside a physics library's brute-force downward ray over the same
// triangles; and the re-test of a point's cached face beside a hand-written
// inside-and-height test of that face.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestGroundLevel.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "SceneLib/src/LwTestHost.h"

namespace
{
// The grid has 51 by 21 vertices, 1,071 in all, so every index fits the faces' uint16_t. A much
// larger grid would overflow it.
constexpr int c_iQuadsX = 50;
constexpr int c_iQuadsZ = 20;  // 2,000 faces
constexpr int c_iPoints = 200;

// The result stays within 3.5 either side of zero. The bounds of 4 and the points' start height of
// 6 in SGroundLevel rely on that, so change them together.
float Height(float a_fX, float a_fZ)
{
    return 2.0f * std::sin(a_fX * 0.3f) + 1.5f * std::cos(a_fZ * 0.2f);
}

// One loaded sector with one kluster holding the ground, as the level has them.
struct SGroundLevel
{
    SGroundLevel()
    {
        kwn::SMeshData d;
        for (int z = 0; z <= c_iQuadsZ; ++z)
        {
            for (int x = 0; x <= c_iQuadsX; ++x)
            {
                d.m_Vertices.push_back({float(x) * 2, Height(float(x) * 2, float(z) * 2), float(z) * 2});
            }
        }
        // Vertices were pushed row by row along x, so a step in z skips 51 entries: At(1, 1) is 52
        // and the last corner, At(50, 20), is 1070.
        auto At = [](int a_iX, int a_iZ) { return uint16_t(a_iZ * (c_iQuadsX + 1) + a_iX); };
        for (int z = 0; z < c_iQuadsZ; ++z)
        {
            for (int x = 0; x < c_iQuadsX; ++x)
            {
                // Both triangles share the diagonal from (x, z) to (x + 1, z + 1) and wind the
                // same way. HandRetest depends on this winding, as it takes a positive edge
                // product as outside.
                d.m_Faces.push_back({At(x, z), At(x, z + 1), At(x + 1, z + 1)});
                d.m_Faces.push_back({At(x, z), At(x + 1, z + 1), At(x + 1, z)});
            }
        }
        d.m_vMin = {0, -4, 0};
        d.m_vMax = {float(c_iQuadsX) * 2, 4, float(c_iQuadsZ) * 2};
        CKTestMemFile file;
        kwn::GroundData(d)(&file);
        // Writing left the position at the end of the data; Load has to start from the beginning.
        file.m_uPosition = 0;
        m_bLoaded = m_Ground.Load(&file, eSerializationLevel) == 1;

        m_oLevel.emplace(m_World.m_pPages, std::vector<CGround*>{&m_Ground});

        // The fixed seed gives each benchmark the same points, so their times compare like with
        // like.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0.01f, float(c_iQuadsX) * 2 - 0.01f), z(0.01f, float(c_iQuadsZ) * 2 - 0.01f);
        for (int i = 0; i < c_iPoints; ++i)
        {
            // At height 6 each point is at least 2.5 above the ground, so a downward ray can reach
            // it.
            m_Points.push_back({x(random), 6.0f, z(random)});
        }
        m_In.m_fFirstDepthTolerance = 0.5f;
        m_In.m_fSecondDepthTolerance = 1.0f;
        m_In.m_ui32IncludeMask = 1;
    }
    ~SGroundLevel()
    {
    }

    // Declared first, so it is built before the other members and destroyed after them.
    LwTestEngine m_Engine;  // the vector operations are the scene library's
    CKTestWorld m_World;
    CGround m_Ground;
    std::optional<kwn::SGroundLevel> m_oLevel;  // after the ground: gone before it
    bool m_bLoaded = false;
    std::vector<CVector3> m_Points;
    CGroundContactDatasIn m_In;
};

void BM_GroundQuery(benchmark::State& a_rState)
{
    SGroundLevel level;
    if (!level.m_bLoaded)
    {
        a_rState.SkipWithError("the ground did not load");
        return;
    }
    std::vector<CGroundContactDatasInOut> records(c_iPoints);
    float fSum = 0;
    for (auto _ : a_rState)
    {
        for (CGroundContactDatasInOut& r : records)
        {
            // Needed in each iteration, since the previous one left its results in the records.
            // The reset is therefore part of the measured time.
            r = CGroundContactDatasInOut{};  // nothing cached: the whole search
        }
        CKSrvCollision::GetGroundContact(level.m_In, records.data(), level.m_Points.data(), c_iPoints);
        fSum += records[c_iPoints - 1].m_fDistance;
        benchmark::DoNotOptimize(records.data());
    }
    benchmark::DoNotOptimize(fSum);
    // Counts points, not calls, so the rate is per point in all four benchmarks.
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iPoints);
}
BENCHMARK(BM_GroundQuery);

// The closest hit along the ray.
struct SClosest : btTriangleRaycastCallback
{
    SClosest(btVector3 const& a_vFrom, btVector3 const& a_vTo) : btTriangleRaycastCallback(a_vFrom, a_vTo) {}
    btScalar reportHit(btVector3 const& a_vNormal, btScalar a_fFraction, int, int a_iTriangle) override
    {
        m_vNormal = a_vNormal;
        m_iTriangle = a_iTriangle;
        // Bullet keeps the returned fraction as the new limit and reports only nearer hits, so the
        // last normal and index stored belong to the closest triangle.
        return a_fFraction;
    }
    btVector3 m_vNormal;
    int m_iTriangle = -1;
};

void BM_BulletDownwardRay(benchmark::State& a_rState)
{
    SGroundLevel level;
    CGround const& g = level.m_Ground;
    // Flattened before timing starts, three corners in a row per face, so the triangle starting at
    // entry 6 is face 2.
    std::vector<btVector3> triangles;
    for (uint16_t i = 0; i < g.m_ui16NbFaces; ++i)
    {
        for (uint16_t k : g.m_pFaces[i].m_aui16Vertices)
        {
            CVector3 const& v = g.m_pVertices[k];
            triangles.emplace_back(v.x, v.y, v.z);
        }
    }
    float fSum = 0;
    for (auto _ : a_rState)
    {
        for (CVector3 const& p : level.m_Points)
        {
            SClosest ray(btVector3(p.x, p.y, p.z), btVector3(p.x, p.y - 1000, p.z));
            // Nothing ends the loop early: each iteration makes 200 times 2,000, or 400,000,
            // triangle tests.
            for (size_t t = 0; t < triangles.size(); t += 3)
            {
                ray.processTriangle(&triangles[t], 0, int(t / 3));
            }
            fSum += ray.m_hitFraction;
        }
    }
    benchmark::DoNotOptimize(fSum);
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iPoints);
}
BENCHMARK(BM_BulletDownwardRay);

// The face each point found, re-tested: the service's and a hand-written one.
void BM_CachedFaceRetest(benchmark::State& a_rState)
{
    SGroundLevel level;
    std::vector<CGroundContactDatasInOut> records(c_iPoints);
    // Runs once, untimed, to fill each record with the face that the loop then tests again.
    CKSrvCollision::GetGroundContact(level.m_In, records.data(), level.m_Points.data(), c_iPoints);
    for (auto _ : a_rState)
    {
        for (int i = 0; i < c_iPoints; ++i)
        {
            benchmark::DoNotOptimize(level.m_Ground.GetGroundContactOnFace(level.m_In, records[size_t(i)],
                                                                           level.m_Points[size_t(i)]));
        }
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iPoints);
}
BENCHMARK(BM_CachedFaceRetest);

struct SHandResult
{
    int32_t m_i32State;
    CVector3 m_vProjection;
    float m_fDistance;
};

// The same three edge tests and height with the stored normal.
inline bool HandRetest(CGround const& a_G, int32_t a_i32Face, CVector3 const& a_vN, CGroundContactDatasIn const& a_In,
                       CVector3 const& p, SHandResult& a_rOut)
{
    // The index is used unchecked, so the caller must pass a face that an earlier query found.
    SCollisionFace const& f = a_G.m_pFaces[a_i32Face];
    CVector3 const& a = a_G.m_pVertices[f.m_aui16Vertices[0]];
    CVector3 const& b = a_G.m_pVertices[f.m_aui16Vertices[1]];
    CVector3 const& c = a_G.m_pVertices[f.m_aui16Vertices[2]];
    // Each product tells on which side of an edge the point lies, seen from above. For corners (0,
    // 0), (0, 2), (2, 2) in x and z, point (0.5, 1) gives -1, -2, -1 and is inside; (1.5, 1) gives
    // 1 on the third edge and is refused. A point exactly on an edge gives 0 and passes.
    if ((p.z - a.z) * (b.x - a.x) - (p.x - a.x) * (b.z - a.z) > 0 || (p.z - b.z) * (c.x - b.x) - (p.x - b.x) * (c.z - b.z) > 0 ||
        (p.z - c.z) * (a.x - c.x) - (p.x - c.x) * (a.z - c.z) > 0)
    {
        return false;
    }
    // Solves the face's plane for y at the point's x and z. Only ratios of the normal count, so
    // its length doesn't matter. A vertical face would divide by zero; it takes the point's own
    // height instead.
    float const h = a_vN.y == 0 ? p.y : c.y - ((p.z - c.z) * a_vN.z + (p.x - c.x) * a_vN.x) / a_vN.y;
    float const d = h - p.y;
    // Positive d means ground above the point. Only ground too far above is refused; ground below
    // is accepted at any depth.
    if (d > a_In.m_fSecondDepthTolerance)
    {
        return false;
    }
    // With tolerances 0.5 and 1, d of -3 gives state 0 and distance 3, 0.3 gives state 1 and 0.8
    // gives state 2.
    a_rOut.m_i32State = d <= 0 ? 0 : d <= a_In.m_fFirstDepthTolerance ? 1 : 2;
    a_rOut.m_fDistance = d <= 0 ? -d : d;
    // The projection sits slightly above the plane; the distance leaves that lift out.
    a_rOut.m_vProjection = CVector3(p.x, h + 0.001f, p.z);
    return true;
}

void BM_HandWrittenRetest(benchmark::State& a_rState)
{
    SGroundLevel level;
    std::vector<CGroundContactDatasInOut> records(c_iPoints);
    // Supplies the face index and normal that HandRetest takes as given, so finding them is not
    // timed.
    CKSrvCollision::GetGroundContact(level.m_In, records.data(), level.m_Points.data(), c_iPoints);
    std::vector<SHandResult> results(c_iPoints);
    for (auto _ : a_rState)
    {
        for (int i = 0; i < c_iPoints; ++i)
        {
            CGroundContactDatasInOut const& r = records[size_t(i)];
            benchmark::DoNotOptimize(HandRetest(level.m_Ground, r.m_i32FaceIndex, r.m_v3Normal, level.m_In,
                                                level.m_Points[size_t(i)], results[size_t(i)]));
        }
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iPoints);
}
BENCHMARK(BM_HandWrittenRetest);
}  // namespace
