// The up-time clock and the sleep the frame limiter and the frame's timed
// work read. They are the platform's unless a test installs its own pair, so
// frame timing can be checked without waiting. Safe from any thread.
#pragma once

#include <cstdint>

namespace qEngineClock
{
using tUpTimePf = long long (*)();
using tSleepPf = void (*)(uint64_t a_uMicroseconds);

long long GetUpTime();                          // microseconds, monotonic
void Sleep(uint64_t a_uMicroseconds);
// Tests only: null restores the platform's function.
void _Install(tUpTimePf a_pfUpTime, tSleepPf a_pfSleep);
} // namespace qEngineClock
