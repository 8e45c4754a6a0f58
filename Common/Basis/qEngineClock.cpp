// The engine's clock seam.
#include "Common/Basis/qEngineClock.h"

#include <atomic>

#include "Common/Kernel/qThread.h"
#include "Common/Kernel/qTime.h"

namespace
{
// Null stands for the platform's function. Constant initialisation makes that hold even for a call
// made while other static objects are still being constructed.
constinit std::atomic<qEngineClock::tUpTimePf> s_pfUpTime{nullptr};
constinit std::atomic<qEngineClock::tSleepPf> s_pfSleep{nullptr};
} // namespace

long long qEngineClock::GetUpTime()
{
    // Read once into a local, so the pointer tested is the pointer called even if _Install runs in
    // between.
    tUpTimePf const pf = s_pfUpTime.load(std::memory_order_acquire);
    return pf ? pf() : qTime::GetUpTime();
}

void qEngineClock::Sleep(uint64_t a_uMicroseconds)
{
    tSleepPf const pf = s_pfSleep.load(std::memory_order_acquire);
    if (pf)
        pf(a_uMicroseconds);
    else
        qThread::LocalSleep(a_uMicroseconds);
}

void qEngineClock::_Install(tUpTimePf a_pfUpTime, tSleepPf a_pfSleep)
{
    s_pfUpTime.store(a_pfUpTime, std::memory_order_release);
    s_pfSleep.store(a_pfSleep, std::memory_order_release);
}
