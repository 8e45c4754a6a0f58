// The busy level's frame (KBusyLevel_bench.h: 4 heroes, 10 squads with 50
// walking enemies, 500 projectiles, 500 trigger domains, 200 detectors and a
// cutscene of 10 blocs) beside each of its parts stepped alone on the same
// level, in the same run: the frame over the sum of the parts is what running
// them together adds. The frame is also reported as a share of a 60 Hz
// frame. A steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KBusyLevel_bench.h"

namespace
{
using kbusybench::SBusyInput;
using kbusybench::SBusyLevel;

// The scripted input of frame a_uFrame: the stick circles, the events'
// quarter turns; nothing is refired, paused or jumped.
SBusyInput BusyScripted(unsigned a_uFrame)
{
    SBusyInput in;
    float const a = 0.03f * float(a_uFrame);
    in.m_fStickX = 0.6f * std::cos(a);
    in.m_fStickY = -0.8f;
    in.m_u32Bits = a_uFrame & SBusyInput::eEventQuarter;
    return in;
}

long BusyAllocations()
{
    return g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
}

// a_Step(level, input) is timed; the level first runs 600 whole frames.
template <class TStep>
void BusyRun(benchmark::State& a_rState, TStep a_Step)
{
    static SBusyLevel* s_pLevel = new SBusyLevel;  // one level for every benchmark of the run
    SBusyLevel& level = *s_pLevel;
    if (!level.Ready())
    {
        a_rState.SkipWithError("the busy level does not load");
        return;
    }
    for (int i = 0; i < 600; ++i)
    {
        level.Frame(BusyScripted(level.m_uFrame));
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        SBusyInput const in = BusyScripted(level.m_uFrame);
        long const lBefore = BusyAllocations();
        a_Step(level, in);
        lAllocations += BusyAllocations() - lBefore;
        ++level.m_uFrame;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
    // The frame's share of a 60 Hz frame (16.7 ms): seconds per iteration over 0.0167.
    a_rState.counters["share_of_16.7ms"] =
        benchmark::Counter(double(lFrames) * 0.0167, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    a_rState.counters["checksum"] = level.Checksum();
}

void BM_BusyFrame(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) {
        l.StepHeroes(in);
        l.StepSquads();
        l.StepProjectiles(in);
        l.StepTriggers(in);
        l.StepDetectors(in);
        l.StepCutscene(in);
    });
}
void BM_BusyPartHeroes(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) { l.StepHeroes(in); });
}
void BM_BusyPartSquads(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const&) { l.StepSquads(); });
}
void BM_BusyPartProjectiles(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) { l.StepProjectiles(in); });
}
void BM_BusyPartTriggers(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) { l.StepTriggers(in); });
}
void BM_BusyPartDetectors(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) { l.StepDetectors(in); });
}
void BM_BusyPartCutscene(benchmark::State& a_rState)
{
    BusyRun(a_rState, [](SBusyLevel& l, SBusyInput const& in) { l.StepCutscene(in); });
}
BENCHMARK(BM_BusyFrame);
BENCHMARK(BM_BusyPartHeroes);
BENCHMARK(BM_BusyPartSquads);
BENCHMARK(BM_BusyPartProjectiles);
BENCHMARK(BM_BusyPartTriggers);
BENCHMARK(BM_BusyPartDetectors);
BENCHMARK(BM_BusyPartCutscene);
}  // namespace
