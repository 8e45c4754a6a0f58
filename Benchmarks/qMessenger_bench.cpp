// 100k messages added then dispatched, beside a std::deque of std::function
// making the same calls (one receiver, one 64-bit argument each).
#include "Common/Engine/qMessenger.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>

namespace
{
constexpr unsigned int c_uMessages = 100000;

// Receiver for both sides. The sum keeps growing across iterations, and being unsigned it would
// wrap rather than overflow.
class qCCounter : public qIBase
{
public:
    uint64_t m_uSum = 0;
    virtual void Add(qCNativeUnion const& a_roArgument) { m_uSum += a_roArgument.m_uValue; }
};

void BM_qCMessenger(benchmark::State& a_rState)
{
    qCMessenger oMessenger;
    qCCounter oCounter;
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < c_uMessages; ++u)
            oMessenger.AddMessage().Set(oCounter, &qCCounter::Add, qCNativeUnion(u, 1));
        // Runs after the whole batch is queued, so an iteration times filling and draining
        // together, as the deque loop does.
        oMessenger.Dispatch();
        benchmark::DoNotOptimize(oCounter.m_uSum);
    }
}
BENCHMARK(BM_qCMessenger)->Unit(benchmark::kMicrosecond);

void BM_DequeOfFunctions(benchmark::State& a_rState)
{
    std::deque<std::function<void()>> dQueue;
    qCCounter oCounter;
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < c_uMessages; ++u)
        {
            qCNativeUnion const oArgument(u, 1);
            // The argument is captured by value because it dies at the end of this turn, long
            // before the call; the counter outlives the queue's use of it.
            dQueue.emplace_back([&oCounter, oArgument] { oCounter.Add(oArgument); });
        }
        while (!dQueue.empty())
        {
            // Moved out first, since pop_front destroys the element.
            std::function<void()> const f = std::move(dQueue.front());
            dQueue.pop_front();
            f();
        }
        benchmark::DoNotOptimize(oCounter.m_uSum);
    }
}
BENCHMARK(BM_DequeOfFunctions)->Unit(benchmark::kMicrosecond);
} // namespace
