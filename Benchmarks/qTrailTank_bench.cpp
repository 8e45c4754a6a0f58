// The ribbon mesh of 500 trails of 100 points each, built by the trail tank
// into a triangle mesh, beside a plain loop writing the same vertices (both
// ribbon edges, texture coordinates, colours, the tail clip) and the same
// two-faced strip triangles into buffers sized once.
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qParticleTank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned int c_uBenchTrails = 500, c_uBenchPoints = 100;

// Both benchmarks share this fixture, so they read the same trails; the two vectors are the hand
// loop's output.
struct STrailFixture
{
    qCTrailTank m_oTank;
    qSTriangleMesh m_oMesh;
    qCBox3 m_oBox;
    std::vector<qSVertex> m_vVertices = std::vector<qSVertex>(c_uBenchTrails * c_uBenchPoints * 2);
    // Each of the 99 gaps between 100 points gives two triangles with two faces, so 500 trails
    // need 500 x 99 x 4 = 198,000 triangles beside 100,000 vertices.
    std::vector<qSTriangle> m_vTriangles = std::vector<qSTriangle>(c_uBenchTrails * (c_uBenchPoints - 1) * 4);

    STrailFixture()
    {
        for (unsigned int t = 0; t < c_uBenchTrails; ++t)
        {
            qCTrail& rTrail = *m_oTank.AddTrail();
            rTrail.m_fLifeTime = 2.0f;
            for (unsigned int u = 0; u < c_uBenchPoints; ++u)
            {
                qCTrailPoint o;
                float const f = float(u) * 0.1f + float(t);
                // The trail number is the radius, so trail 0 is a straight vertical line and the
                // later ones are ever wider spirals.
                o.m_v3Pos = qCVec3(std::cos(f) * float(t), float(u) * 0.1f, std::sin(f) * float(t));
                o.m_v3Side = qCVec3(0.0f, 0.25f, 0.05f * float(u % 3));
                o.m_cColor = qCColor(0.5f, float(u) / float(c_uBenchPoints), 0.25f, 1.0f);
                // Every other trail's tail has just died: its first pair is clipped.
                o.m_fLife = float(u) / float(c_uBenchPoints) * 2.0f - ((t & 1) ? 0.01f : 0.0f);
                // Points go in from tail to head with life rising from 0 to 1.98. On odd trails
                // the first is at -0.01 and the second at 0.01, so just one point is below zero.
                rTrail.InsertLastPoint(o);
            }
        }
    }
};

STrailFixture& _GrabTrailFixture()
{
    static std::unique_ptr<STrailFixture> s_p = std::make_unique<STrailFixture>();
    return *s_p;
}

void BM_TrailTankRibbonMesh(benchmark::State& a_rState)
{
    STrailFixture& r = _GrabTrailFixture();
    for (auto _ : a_rState)
    {
        // The same mesh is filled on each pass, so storage it keeps can be reused after the first
        // build.
        r.m_oTank.BuildTriangleMesh(r.m_oMesh, r.m_oBox);
        benchmark::DoNotOptimize(r.m_oMesh.m_vVertices.GetData());
        benchmark::ClobberMemory();
    }
    a_rState.counters["vertices"] = double(r.m_oMesh.GetNbVertices());
}
BENCHMARK(BM_TrailTankRibbonMesh)->Unit(benchmark::kMicrosecond);

// Writes one point's two ribbon edges: the +side vertex gets v = 1, the -side vertex v = 0, and
// both share u and colour. The caller must have room for two vertices and advance the pointer
// itself.
void _qBenchPair(qSVertex* a_p, qCVec3 const& a_vPos, qCVec3 const& a_vSide, float a_fU, qCColor const& a_c)
{
    a_p[0].m_v3Position = a_vPos + a_vSide;
    a_p[0].m_v3Normal = qCVec3();
    a_p[0].m_v2TexCoord = qCVec2(a_fU, 1.0f);
    a_p[0].m_cColor = a_c;
    a_p[1].m_v3Position = a_vPos - a_vSide;
    a_p[1].m_v3Normal = qCVec3();
    a_p[1].m_v2TexCoord = qCVec2(a_fU, 0.0f);
    a_p[1].m_cColor = a_c;
}

// The same vertices and triangles, by hand, into buffers sized once.
void BM_TrailHandLoop(benchmark::State& a_rState)
{
    STrailFixture& r = _GrabTrailFixture();
    for (auto _ : a_rState)
    {
        qSVertex* pV = r.m_vVertices.data();
        qSTriangle* pT = r.m_vTriangles.data();
        // The corners start inside out, so the first trail's bounds replace both.
        qCBox3 oBox(qCVec3(3.4e38f), qCVec3(-3.4e38f));
        uint32_t uBase = 0;
        for (unsigned int t = 0; t < r.m_oTank.GetTrailCount(); ++t)
        {
            qCTrail const& rTrail = r.m_oTank.GrabTrail(t);
            unsigned int const n = rTrail.m_vPoints.GetLength();
            // A single point makes no strip. Skipping happens before the base index or the write
            // pointers move, so the indices of later trails still match their vertices.
            if (n < 2)
                continue;
            qCTrailPoint const* p = rTrail.m_vPoints.GetData();
            for (unsigned int q = 0; q + 1 < n; ++q, pT += 4)
            {
                // Vertices a and a + 1 are the pair of point q, a + 2 and a + 3 the pair of the
                // next one. Triangles 1 and 3 repeat 0 and 2 in reverse winding, so both faces
                // exist. In the second trail uBase is 200, and its first triangle is 200, 201,
                // 202.
                uint32_t const a = uBase + 2 * q;
                pT[0].Set(a, a + 1, a + 2);
                pT[1].Set(a + 2, a + 1, a);
                pT[2].Set(a + 2, a + 1, a + 3);
                pT[3].Set(a + 3, a + 1, a + 2);
            }
            uBase += 2 * n;
            float const fInv = 1.0f / rTrail.m_fLifeTime;
            unsigned int u = 0;
            // The tail pair moves to where life crosses zero. With lives of -0.01 and 0.01, f is
            // -0.01 / -0.02 = 0.5, halfway to the next point, and u becomes 0. The test on d
            // avoids a division by zero. The clipped pair takes the place of the first one, so the
            // trail still has 2n vertices.
            if (p[0].m_fLife <= -1e-7f)
            {
                float const d = p[0].m_fLife - p[1].m_fLife;
                float const f = std::fabs(d) > 1e-7f ? p[0].m_fLife / d : 0.0f;
                qCColor c;
                c.Lerp(p[0].m_cColor, p[1].m_cColor, f);
                _qBenchPair(pV, p[0].m_v3Pos + (p[1].m_v3Pos - p[0].m_v3Pos) * f,
                            p[0].m_v3Side + (p[1].m_v3Side - p[0].m_v3Side) * f, 0.0f, c);
                pV += 2;
                u = 1;
            }
            // With a life time of 2, the last point's life of 1.98 gives u = 0.99. Starting at 1
            // after a clip keeps the tail from being written twice.
            for (; u < n; ++u, pV += 2)
                _qBenchPair(pV, p[u].m_v3Pos, p[u].m_v3Side, p[u].m_fLife * fInv, p[u].m_cColor);
            oBox.Extend(rTrail.m_oBounds);
        }
        benchmark::DoNotOptimize(r.m_vVertices.data());
        benchmark::DoNotOptimize(oBox);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrailHandLoop)->Unit(benchmark::kMicrosecond);
} // namespace
