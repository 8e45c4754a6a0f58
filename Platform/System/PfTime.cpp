// Clocks on POSIX: CLOCK_MONOTONIC ticks in nanoseconds (a time base of 1/1),
// CLOCK_REALTIME for the wall clock, localtime_r and gmtime_r for calendars.
#include "Platform/System/PfTime.h"

#include <time.h>

namespace Pf
{
uint64_t AbsoluteTime()
{
    timespec oNow;
    clock_gettime(CLOCK_MONOTONIC, &oNow);
    return uint64_t(oNow.tv_sec) * 1000000000u + uint64_t(oNow.tv_nsec);
}

TimebaseInfo GetTimebaseInfo()
{
    return {1, 1};
}

void WallClock(int64_t& a_iSeconds, int32_t& a_iNanoseconds)
{
    timespec oNow;
    clock_gettime(CLOCK_REALTIME, &oNow);
    a_iSeconds = oNow.tv_sec;
    a_iNanoseconds = int32_t(oNow.tv_nsec);
}

bool LocalTime(int64_t a_iSeconds, std::tm& a_oOut)
{
    const time_t t = time_t(a_iSeconds);
    return localtime_r(&t, &a_oOut) != nullptr;
}

bool UtcTime(int64_t a_iSeconds, std::tm& a_oOut)
{
    const time_t t = time_t(a_iSeconds);
    return gmtime_r(&t, &a_oOut) != nullptr;
}
} // namespace Pf
