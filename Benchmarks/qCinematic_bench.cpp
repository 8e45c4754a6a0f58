// The cinematic player's step: 1,000 blocs spread over 10 s, played at 60 Hz
// from 0 to the end, beside a plain loop over start and end arrays that makes
// the same enter, update and exit decisions. The engine allocator's total is
// read around the play: a step allocates nothing.
#include "Common/Cinematic/qCinematic.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"

namespace
{
constexpr unsigned int c_uBenchBlocs = 1000;
// 600 frames of 1/60 s make 10 s, the length given to m_fDuration in the player benchmark. The two
// must change together, or the play stops short of the end or runs past it.
constexpr unsigned int c_uBenchFrames = 600;
constexpr float c_fBenchDelta = 1.0f / 60.0f;

// Sums its local times: enough work that nothing is optimised away, no recording.
class qCBenchCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCBenchCineBloc, qIDurationCineBloc, 920947)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    void Update(qSTime const& a_roTime) override { m_fSum += a_roTime.m_fTime; }
    float m_fSum = 0.0f;
};

// The fixed seed makes each instance hold the same spans, so the two benchmarks, which each build
// their own, work on equal input.
struct qSBenchSpans
{
    qSBenchSpans()
    {
        std::mt19937 oRandom(94);
        std::uniform_real_distribution<float> oStart(0.0f, 9.5f), oDuration(0.0f, 2.0f);
        for (unsigned int u = 0; u < c_uBenchBlocs; ++u)
        {
            m_vfStart.push_back(oStart(oRandom));
            // Blocs 0, 10, 20 and so on get a zero duration, 100 of the 1,000, to cover spans that
            // begin and end inside one step. The other spans may run past 10 s: a start of 9.4
            // with a duration of 1.5 ends at 10.9.
            m_vfDuration.push_back(u % 10 == 0 ? 0.0f : oDuration(oRandom));
        }
    }
    std::vector<float> m_vfStart, m_vfDuration;
};

void BenchStartUp()
{
    // The static's initialiser runs once per process, however often the library calls the
    // benchmark function.
    static bool const s_bDone = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bDone;
}
} // namespace

qIMPLEMENT_CLASS(qCBenchCineBloc);

static void BM_qCCinematicPlayerStep(benchmark::State& a_rState)
{
    BenchStartUp();
    qSBenchSpans const oSpans;
    qCCinematic oCinematic;
    oCinematic.m_fDuration = 10.0f;
    for (unsigned int u = 0; u < c_uBenchBlocs; ++u)
    {
        qCBenchCineBloc* const p = qCTRegisterClass<qCBenchCineBloc>::MetaClass()->CreateObjectPtrT<qCBenchCineBloc>();
        p->m_fStartTime = oSpans.m_vfStart[u];
        p->m_fDuration = oSpans.m_vfDuration[u];
        oCinematic.AddBloc(*p);
    }
    oCinematic.SortBlocsByLine();
    qSTime oFrame;
    oFrame.m_fDelta = c_fBenchDelta;
    uint64_t sAllocated = 0;
    for (auto _ : a_rState)
    {
        oCinematic.m_oPlayer.Restart(false, 0.0f, true);
        // Read after Restart, so that whatever Restart allocates stays out of the count, although
        // its time is measured.
        uint64_t const sBefore = g_sTotalAlloc.load();
        for (unsigned int f = 0; f < c_uBenchFrames; ++f)
            oCinematic.m_oPlayer.Update(oFrame);
        sAllocated += g_sTotalAlloc.load() - sBefore;
        benchmark::DoNotOptimize(static_cast<qCBenchCineBloc*>(oCinematic.m_vpBlocs[0])->m_fSum);
    }
    // This is the sum over all iterations, not an average per play.
    a_rState.counters["allocated bytes"] = static_cast<double>(sAllocated);
}
BENCHMARK(BM_qCCinematicPlayerStep)->Unit(benchmark::kMicrosecond);

static void BM_PlainIntervalLoop(benchmark::State& a_rState)
{
    qSBenchSpans const oSpans;
    std::vector<float> vfStart = oSpans.m_vfStart, vfDuration = oSpans.m_vfDuration;
    std::vector<unsigned char> vbActive(c_uBenchBlocs, 0);
    std::vector<float> vfSum(c_uBenchBlocs, 0.0f);
    unsigned long long uCalls = 0;
    for (auto _ : a_rState)
    {
        // Spans that end after 10 s are still active when a play finishes, so the flags must be
        // cleared or the next play would miss their enter calls.
        std::fill(vbActive.begin(), vbActive.end(), 0);
        float fTime = 0.0f;
        for (unsigned int f = 0; f < c_uBenchFrames; ++f)
        {
            float const fT0 = fTime, fT1 = fTime + c_fBenchDelta;
            fTime = fT1;
            for (unsigned int u = 0; u < c_uBenchBlocs; ++u)
            {
                float const fS = vfStart[u], fD = vfDuration[u], fE = fS + fD;
                // Clamps the step's end to the span. With a start of 2 and a duration of 1, fT1 =
                // 2.5 gives a local time of 0.5 and fT1 = 3.01 gives 1. The min below keeps float
                // rounding of fE - fS from exceeding the duration.
                float const fC1 = fT1 <= fS ? fS : (fE <= fT1 ? fE : fT1);
                float const fLocal = std::min(fC1 - fS, fD);
                // Tests the whole step against the span, not just its end. A zero-length span at
                // 1.005 is entered by the step from 1.0 to 1.0167, updated with 0 and left again
                // below, which adds two calls.
                if (fT1 >= fS && fE >= fT0 && !vbActive[u])
                    vbActive[u] = 1, ++uCalls;
                if (vbActive[u])
                    vfSum[u] += fLocal;
                // Leaving comes after the update, so a span that ends in this step still receives
                // its full duration as its last local time.
                if ((fS > fT1 || fT1 > fE) && vbActive[u])
                    vbActive[u] = 0, ++uCalls;
            }
        }
        benchmark::DoNotOptimize(vfSum.data());
        benchmark::DoNotOptimize(uCalls);
    }
}
BENCHMARK(BM_PlainIntervalLoop)->Unit(benchmark::kMicrosecond);
