// One scheduler pass over 100 and 1,000 steps beside a loop over a vector of
// std::function, and a sequential array step over 10,000 objects beside a
// plain member-call loop over a vector of pointers. Every call adds the frame
// delta to a counter of its own.
#include "Common/Kernel/qArrayScheduleStep.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// StepRun does one float addition on a member, the same work as a lambda in BM_FunctionVector, so
// the two benchmarks differ in how that work is reached and not in what it costs.
class qCCountStep : public qIScheduleStep
{
public:
    qCCountStep() : qIScheduleStep(0, "Schedule step") {}
    void StepRun(qSTime const& a_roTime) override { m_f += a_roTime.m_fDelta; }
    float m_f = 0;
};

struct qCObject
{
    void Update(qSTime const& a_roTime) { m_f += a_roTime.m_fDelta; }
    float m_f = 0;
};

// The benchmarks build this time once, before the timed loop, so every pass adds the same delta
// and no time bookkeeping is measured.
qSTime _Time()
{
    qSTime o;
    o.Increment(1.0f / 60);
    return o;
}

void BM_qCScheduler_Run(benchmark::State& a_rState)
{
    // AddStep gets a reference to the step itself, so each one sits behind a unique_ptr and keeps
    // its address while the vector grows. Declared before the scheduler, the steps are also
    // destroyed after it.
    std::vector<std::unique_ptr<qCCountStep>> vSteps;
    qCScheduler oScheduler;
    for (long l = 0; l < a_rState.range(0); ++l)
    {
        vSteps.push_back(std::make_unique<qCCountStep>());
        // Priorities cycle through 0 to 6, so step 8 gets 8 % 7 = 1. With 100 steps, priorities 0
        // and 1 hold 15 steps each and the other five hold 14. The priority is in place before the
        // step joins the scheduler.
        vSteps.back()->SetPriority(int(l % 7));
        oScheduler.AddStep(*vSteps.back());
    }
    qSTime const oTime = _Time();
    for (auto _ : a_rState)
        oScheduler.Run(oTime);
    for (auto& p : vSteps)
        oScheduler.RemoveStep(*p);
}

void BM_FunctionVector(benchmark::State& a_rState)
{
    std::vector<float> vCounters(size_t(a_rState.range(0)));
    qSTime const oTime = _Time();
    std::vector<std::function<void()>> vCalls;
    // The lambdas hold references into vCounters, which has its full size from the start; growing
    // it later would leave them dangling.
    for (float& f : vCounters)
        vCalls.push_back([&f, &oTime] { f += oTime.m_fDelta; });
    for (auto _ : a_rState)
        for (auto const& fn : vCalls)
            fn();
    benchmark::DoNotOptimize(vCounters.data());
}

typedef qCTArrayScheduleStep<qCObject, &qCObject::Update> qCArray;

void BM_qCTArrayScheduleStep(benchmark::State& a_rState)
{
    std::vector<qCObject> vObjects(size_t(a_rState.range(0)));
    qCScheduler oScheduler;
    // vObjects must not be resized while its elements are registered. The trailing 0, 1, false are
    // repeated in the unregister loop below, so both calls name the same registration.
    for (qCObject& ro : vObjects)
        qCArray::RegisterToSchedulerT(oScheduler, ro, "Schedule step", 0, 1, false);
    qSTime const oTime = _Time();
    for (auto _ : a_rState)
        oScheduler.Run(oTime);
    for (qCObject& ro : vObjects)
        qCArray::UnregisterFromScheduler(oScheduler, ro, 0, 1, false);
}

void BM_MemberCallLoop(benchmark::State& a_rState)
{
    std::vector<qCObject> vObjects(size_t(a_rState.range(0)));
    std::vector<qCObject*> vPointers;
    for (qCObject& ro : vObjects)
        vPointers.push_back(&ro);
    qSTime const oTime = _Time();
    for (auto _ : a_rState)
        for (qCObject* p : vPointers)
            p->Update(oTime);
    benchmark::DoNotOptimize(vObjects.data());
}
} // namespace

BENCHMARK(BM_qCScheduler_Run)->Arg(100)->Arg(1000);
BENCHMARK(BM_FunctionVector)->Arg(100)->Arg(1000);
BENCHMARK(BM_qCTArrayScheduleStep)->Arg(10000);
BENCHMARK(BM_MemberCallLoop)->Arg(10000);
