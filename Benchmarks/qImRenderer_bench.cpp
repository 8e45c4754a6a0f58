// The renderer's derived shapes into a back end that only counts: an arrow,
// a frustum shape and a cone per iteration, with the engine allocator's
// totals read around the run (the counter "allocs" must stay 0).
#include "Common/Kernel/qMemory.h"
#include "Common/Math/qImRenderer_testutil.h"

#include <benchmark/benchmark.h>

namespace
{
template <class F> void _Run(benchmark::State& a_rState, F const& a_fnDraw)
{
    qCNullImRenderer oRenderer;
    oRenderer.m_v3ViewPos = qCVec3(0, 5, 20);
    uint64_t const uBefore = g_sTotalAlloc.load();
    unsigned int u = 0;
    for (auto _ : a_rState)
    {
        a_fnDraw(oRenderer, static_cast<float>(u++ & 255) * 0.01f);
        benchmark::DoNotOptimize(oRenderer.m_uCount);
    }
    a_rState.counters["allocs"] = static_cast<double>(g_sTotalAlloc.load() - uBefore);
    a_rState.counters["primitives"] = benchmark::Counter(static_cast<double>(oRenderer.m_uCount), benchmark::Counter::kAvgIterations);
}

void BM_DrawArrow(benchmark::State& a_rState)
{
    _Run(a_rState, [](qCImRenderer const& r, float f) {
        r.DrawArrow(qCVec3(f, 0, 0), qCVec3(1, 2 + f, 3), 1.0f, qCImDrawOpt::DefaultValues);
    });
}
BENCHMARK(BM_DrawArrow);

void BM_DrawFrustumShape(benchmark::State& a_rState)
{
    _Run(a_rState, [](qCImRenderer const& r, float f) {
        r.DrawFrustum(qSImDrawFrustum(qCVec3(f, 0, 0), qCVec3(0.3f, -0.2f + f, 1), 1.0f, 0.1f, 0.5f, 20.0f),
                      qCImDrawOpt::DefaultValues);
    });
}
BENCHMARK(BM_DrawFrustumShape);

void BM_DrawCone(benchmark::State& a_rState)
{
    _Run(a_rState, [](qCImRenderer const& r, float f) {
        qCCone oCone;
        oCone.m_v3Apex = qCVec3(f, 0, 0);
        oCone.m_v3At = qCVec3(0, 0.6f, 0.8f);
        oCone.m_fHeight = 3.0f;
        oCone.m_fHalfAngle = 0.4f + f;
        r.DrawCone(oCone, qCImDrawOpt::DefaultValues);
    });
}
BENCHMARK(BM_DrawCone);
} // namespace
