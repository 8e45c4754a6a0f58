// The collision service's line query: 100 slanted segments through one
// loaded sector whose kluster holds a rolling ground of 5,000 faces, beside
// a physics library's brute-force triangle ray callback over the same
// triangles and segments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "K/KBasic/CLine.h"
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
// Times a collision service's line query and a loop over all triangles on the same input. Each
// benchmark builds its own SLineLevel, which writes a generated ground to a memory file, loads it
// back and draws the segments from a fixed seed, so ground and lines are identical in both.
// Building happens before the timed loop. Each reports hits per pass over the segments, which
// makes the two counters directly comparable.
constexpr int c_iQuadsX = 50;
constexpr int c_iQuadsZ = 50;  // 5,000 faces
constexpr int c_iSegments = 100;

float Height(float a_fX, float a_fZ)
{
    // Stays within -3.5 and 3.5, which the level's bounds of -4 and 4 and the segments' end
    // heights of 6 and -6 rely on.
    return 2.0f * std::sin(a_fX * 0.3f) + 1.5f * std::cos(a_fZ * 0.2f);
}

// One loaded sector with one kluster holding the ground, as the level has them.
struct SLineLevel
{
    SLineLevel()
    {
        kwn::SMeshData d;
        for (int z = 0; z <= c_iQuadsZ; ++z)
        {
            for (int x = 0; x <= c_iQuadsX; ++x)
            {
                d.m_Vertices.push_back({float(x) * 2, Height(float(x) * 2, float(z) * 2), float(z) * 2});
            }
        }
        // Vertices lie in rows of c_iQuadsX + 1 = 51, so At(1, 1) is 52. The last index is 51 * 51
        // - 1 = 2600, well inside uint16_t.
        auto At = [](int a_iX, int a_iZ) { return uint16_t(a_iZ * (c_iQuadsX + 1) + a_iX); };
        for (int z = 0; z < c_iQuadsZ; ++z)
        {
            for (int x = 0; x < c_iQuadsX; ++x)
            {
                // Both halves of a quad wind the same way, with their normals towards +y.
                d.m_Faces.push_back({At(x, z), At(x, z + 1), At(x + 1, z + 1)});
                d.m_Faces.push_back({At(x, z), At(x + 1, z + 1), At(x + 1, z)});
            }
        }
        d.m_vMin = {0, -4, 0};
        d.m_vMax = {float(c_iQuadsX) * 2, 4, float(c_iQuadsZ) * 2};
        CKTestMemFile file;
        kwn::GroundData(d)(&file);
        // Writing left the position at the end; Load has to read from the start.
        file.m_uPosition = 0;
        m_bLoaded = m_Ground.Load(&file, eSerializationLevel) == 1;

        m_oLevel.emplace(m_World.m_pPages, std::vector<CGround*>{&m_Ground});

        // From above the ground to below it on the far side: each crosses many faces' boxes.
        std::mt19937 random(7);
        // Both ends stay one unit inside the border, so a segment going from above the ground to
        // below it must cross the surface and cannot slip past its edge.
        std::uniform_real_distribution<float> x(1, float(c_iQuadsX) * 2 - 1), z(1, float(c_iQuadsZ) * 2 - 1);
        for (int i = 0; i < c_iSegments; ++i)
        {
            CLine line;
            line.m_vOrigin = {x(random), 6.0f, z(random)};
            CVector3 const vEnd(x(random), -6.0f, z(random));
            // Left unnormalised: origin plus direction is the segment's end, which the Bullet side
            // uses to rebuild its end point.
            line.m_vDirection = {vEnd.x - line.m_vOrigin.x, vEnd.y - line.m_vOrigin.y, vEnd.z - line.m_vOrigin.z};
            m_Lines.push_back(line);
        }
    }
    ~SLineLevel()
    {
    }

    LwTestEngine m_Engine;
    CKTestWorld m_World;
    CGround m_Ground;
    std::optional<kwn::SGroundLevel> m_oLevel;  // after the ground: gone before it
    bool m_bLoaded = false;
    std::vector<CLine> m_Lines;
};

void BM_LineQuery(benchmark::State& a_rState)
{
    SLineLevel level;
    if (!level.m_bLoaded)
    {
        a_rState.SkipWithError("the ground did not load");
        return;
    }
    CKSrvCollision service;
    float fSum = 0;
    int iHits = 0;
    for (auto _ : a_rState)
    {
        for (CLine const& line : level.m_Lines)
        {
            CLineCollisionDatas result;
            iHits += service.FindLineCollision(line, result, eLineCollisionGrounds, false, nullptr) ? 1 : 0;
            fSum += result.m_fFraction;
        }
    }
    benchmark::DoNotOptimize(fSum);
    // iHits adds up over all iterations, so the division gives hits per pass, at most c_iSegments.
    a_rState.counters["hits"] = double(iHits) / double(a_rState.iterations());
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iSegments);
}
BENCHMARK(BM_LineQuery);

// The closest hit along the segment.
struct SClosest : btTriangleRaycastCallback
{
    SClosest(btVector3 const& a_vFrom, btVector3 const& a_vTo) : btTriangleRaycastCallback(a_vFrom, a_vTo) {}
    // Bullet stores the returned value as the new m_hitFraction and ignores later triangles that
    // are not nearer. Returning the fraction therefore leaves m_iTriangle on the closest hit
    // whatever the order of the triangles.
    btScalar reportHit(btVector3 const&, btScalar a_fFraction, int, int a_iTriangle) override
    {
        m_iTriangle = a_iTriangle;
        return a_fFraction;
    }
    int m_iTriangle = -1;
};

void BM_BulletTriangleRaycast(benchmark::State& a_rState)
{
    SLineLevel level;
    CGround const& g = level.m_Ground;
    // Faces are unrolled into three consecutive points each before timing starts, so the loop
    // measures the ray tests and not the index lookups.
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
    int iHits = 0;
    for (auto _ : a_rState)
    {
        for (CLine const& line : level.m_Lines)
        {
            CVector3 const& o = line.m_vOrigin;
            CVector3 const& d = line.m_vDirection;
            // Made anew for each segment, because the hit fraction and triangle of the last one
            // would hide farther hits.
            SClosest ray(btVector3(o.x, o.y, o.z), btVector3(o.x + d.x, o.y + d.y, o.z + d.z));
            for (size_t t = 0; t < triangles.size(); t += 3)
            {
                // t steps by three points, so t / 3 is the face's index in the ground.
                ray.processTriangle(&triangles[t], 0, int(t / 3));
            }
            iHits += ray.m_iTriangle >= 0 ? 1 : 0;
            // A miss adds 1, the fraction the callback starts with.
            fSum += ray.m_hitFraction;
        }
    }
    benchmark::DoNotOptimize(fSum);
    a_rState.counters["hits"] = double(iHits) / double(a_rState.iterations());
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iSegments);
}
BENCHMARK(BM_BulletTriangleRaycast);
}  // namespace
