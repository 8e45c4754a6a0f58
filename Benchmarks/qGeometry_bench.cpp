// The line-against-sphere tests beside glm's intersectRaySphere and
// intersectLineSphere over the same 1024 lines, and the segment slab test
// against a box, one call per iteration.
#define GLM_ENABLE_EXPERIMENTAL
#include "Common/Math/qGeometry.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>

#include <cstdint>
#include <vector>

namespace
{
// Times five tests on one shared table of lines, so the figures can be compared. _Lines builds the
// table on first use and keeps it in a static, and _RunLines walks it, handing one entry to the
// given lambda per iteration. The lambdas pass results and outputs to DoNotOptimize, which keeps
// the compiler from dropping the work. The glm variants convert their arguments with G inside the
// timed call, so that copying is part of their figure.
struct qSBenchLine
{
    qCVec3 a, b;
    qCVec3 vDirection;                                  // unit, from a to b
};

// Lines from a shell of radius 10 towards points near the unit sphere at the origin: about half hit.
std::vector<qSBenchLine> const& _Lines()
{
    static std::vector<qSBenchLine> const s_v = [] {
        std::vector<qSBenchLine> v;
        uint32_t uSeed = 12345;
        auto const Next = [&uSeed] {
            // The unsigned product wraps modulo 2^32, and the fixed seed gives the same lines on
            // each run. Dropping the low 8 bits leaves 24, which a float holds exactly, so the
            // result lies in [-1, 1).
            uSeed = uSeed * 1664525u + 1013904223u;
            return float(uSeed >> 8) / float(1u << 24) * 2.0f - 1.0f;
        };
        for (int i = 0; i < 1024; ++i)
        {
            // Start points have z in [-22, -2) and aim points have z of at least -1.5, so the two
            // never coincide and the division by the norm below is never by zero.
            qCVec3 const vFrom = qCVec3(Next(), Next(), Next()) * 10.0f + qCVec3(0, 0, -12);
            qCVec3 const vTo = qCVec3(Next(), Next(), Next()) * 1.5f;
            // Doubling the step puts b as far beyond the aim point as a is before it, so the
            // segment runs through the region of the sphere instead of stopping there.
            qCVec3 const vTarget = vFrom + (vTo - vFrom) * 2.0f;
            v.push_back({vFrom, vTarget, (vTarget - vFrom) * (1.0f / (vTarget - vFrom).GetNorm())});
        }
        return v;
    }();
    return s_v;
}

glm::vec3 G(qCVec3 const& a_v) { return {a_v.m_fX, a_v.m_fY, a_v.m_fZ}; }

// One call of the test on the next line per iteration.
template <class F> void _RunLines(benchmark::State& a_rState, F const& a_fnTest)
{
    auto const& v = _Lines();
    // The mask 1023 wraps the index without a division. It works because the table has 1024
    // entries, a power of two, so the two numbers must change together.
    size_t u = 0;
    for (auto _ : a_rState)
        a_fnTest(v[u++ & 1023]);
}

void BM_LineIntersectsSphere_Ours(benchmark::State& a_rState)
{
    _RunLines(a_rState, [](qSBenchLine const& r) {
        float t1 = 0.0f, t2 = 0.0f;
        benchmark::DoNotOptimize(qGeometry::LineIntersectsSphere(r.a, r.vDirection, qCVec3::Null, 1.0f, t1, t2));
        benchmark::DoNotOptimize(t1);
    });
}
BENCHMARK(BM_LineIntersectsSphere_Ours);

void BM_LineIntersectsSphere_GlmRaySphere(benchmark::State& a_rState)
{
    _RunLines(a_rState, [](qSBenchLine const& r) {
        float fDistance = 0.0f;
        benchmark::DoNotOptimize(glm::intersectRaySphere(G(r.a), G(r.vDirection), glm::vec3(0.0f), 1.0f, fDistance));
        benchmark::DoNotOptimize(fDistance);
    });
}
BENCHMARK(BM_LineIntersectsSphere_GlmRaySphere);

void BM_LineSphere_Ours(benchmark::State& a_rState)
{
    _RunLines(a_rState, [](qSBenchLine const& r) {
        qCVec3 p1, p2;
        benchmark::DoNotOptimize(qIntersect::LineSphere(r.a, r.b, qCVec3::Null, 1.0f, &p1, &p2));
        benchmark::DoNotOptimize(p1);
        benchmark::DoNotOptimize(p2);
    });
}
BENCHMARK(BM_LineSphere_Ours);

void BM_LineSphere_GlmLineSphere(benchmark::State& a_rState)
{
    _RunLines(a_rState, [](qSBenchLine const& r) {
        glm::vec3 p1, n1, p2, n2;
        benchmark::DoNotOptimize(glm::intersectLineSphere(G(r.a), G(r.b), glm::vec3(0.0f), 1.0f, p1, n1, p2, n2));
        benchmark::DoNotOptimize(p1);
        benchmark::DoNotOptimize(p2);
    });
}
BENCHMARK(BM_LineSphere_GlmLineSphere);

void BM_SegmentIntersectsAABox(benchmark::State& a_rState)
{
    _RunLines(a_rState, [](qSBenchLine const& r) {
        float t = 0.0f;
        benchmark::DoNotOptimize(qGeometry::SegmentIntersectsAABox(r.a, r.b, qCVec3(-1, -1, -1), qCVec3(1, 1, 1), &t));
        benchmark::DoNotOptimize(t);
    });
}
BENCHMARK(BM_SegmentIntersectsAABox);
} // namespace
