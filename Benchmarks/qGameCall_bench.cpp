// The call schedule in steady state: each update fires one signal of 1 to 8
// calls with random delays, then runs what fell due, so that about N
// occurrences stay pending (N = 10, 100, 1000); beside a std::multimap keyed
// by due time doing the same inserts and front removals. The schedule's
// insertion is a linear walk of a sorted list: past some hundred pending
// records the tree wins, as its documentation says.
#include "Common/Engine/qGameCall.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace
{
constexpr unsigned int c_uScheduleFires = 4096;

class qCBenchCall : public qIGameCall
{
public:
    void Call() override { ++m_uRuns; }
    unsigned long long m_uRuns = 0;
};

// Per fire: the call count (1 to 8), then that many delays in [0, 2N/4.5).
struct qSScheduleScript
{
    explicit qSScheduleScript(unsigned int a_uPending)
    {
        std::mt19937 oRandom(1234);
        std::uniform_int_distribution<unsigned int> oCount(1, 8);
        std::uniform_real_distribution<float> oDelay(0.0f, 2.0f * static_cast<float>(a_uPending) / 4.5f);
        for (unsigned int u = 0; u < c_uScheduleFires; ++u)
        {
            unsigned int const uCount = oCount(oRandom);
            m_vuCounts.push_back(uCount);
            for (unsigned int c = 0; c < uCount; ++c)
                m_vfDelays.push_back(oDelay(oRandom));
        }
    }
    std::vector<unsigned int> m_vuCounts;
    std::vector<float> m_vfDelays;
};

void BM_qCGameCallScheduleStep(benchmark::State& a_rState)
{
    qSScheduleScript const oScript(static_cast<unsigned int>(a_rState.range(0)));
    qCBenchCall oCall;
    qCGameCallSignalInfo const oInfo;
    for (auto _ : a_rState)
    {
        qCGameCallScheduleStep oStep;
        qSTime oTime;
        size_t uDelay = 0;
        for (unsigned int uCount : oScript.m_vuCounts)
        {
            for (unsigned int c = 0; c < uCount; ++c)
                oStep.AddCallOccurrence(oCall, oInfo, oTime.m_fTime + oScript.m_vfDelays[uDelay++]);
            oTime.Increment(1.0f);
            oStep.StepRun(oTime);
        }
        benchmark::DoNotOptimize(oCall.m_uRuns);
    }
}
BENCHMARK(BM_qCGameCallScheduleStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MultimapSchedule(benchmark::State& a_rState)
{
    struct qSRecord
    {
        qIGameCall* m_pCall;
        qCGameCallSignalInfo m_oInfo;
    };
    qSScheduleScript const oScript(static_cast<unsigned int>(a_rState.range(0)));
    qCBenchCall oCall;
    qCGameCallSignalInfo const oInfo;
    for (auto _ : a_rState)
    {
        std::multimap<float, qSRecord> mSchedule;
        qSTime oTime;
        size_t uDelay = 0;
        for (unsigned int uCount : oScript.m_vuCounts)
        {
            for (unsigned int c = 0; c < uCount; ++c)
                mSchedule.emplace(oTime.m_fTime + oScript.m_vfDelays[uDelay++], qSRecord{&oCall, oInfo});
            oTime.Increment(1.0f);
            while (!mSchedule.empty() && mSchedule.begin()->first <= oTime.m_fTime)
            {
                qSRecord const oRecord = mSchedule.begin()->second;
                mSchedule.erase(mSchedule.begin());
                oRecord.m_pCall->Call();
            }
        }
        benchmark::DoNotOptimize(oCall.m_uRuns);
    }
}
BENCHMARK(BM_MultimapSchedule)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
