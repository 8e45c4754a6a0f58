// The machine's clocks as the kernel's time code needs them: a monotonic
// tick counter with its time base, the wall clock, and the C library's
// broken-down calendar time. Safe from any thread.
#pragma once

#include <cstdint>
#include <ctime>

namespace Pf
{
    struct TimebaseInfo
    {
        uint32_t m_uNumer;                          // nanoseconds = ticks * numer / denom
        uint32_t m_uDenom;
    };

    uint64_t     AbsoluteTime();                    // monotonic ticks since an arbitrary start
    TimebaseInfo GetTimebaseInfo();

    // Seconds since 1970-01-01 UTC and the nanoseconds within that second.
    void         WallClock(int64_t& a_iSeconds, int32_t& a_iNanoseconds);

    // The calendar time of seconds since 1970, in local time or UTC; false
    // when the value cannot be broken down (out of the C library's range).
    bool         LocalTime(int64_t a_iSeconds, std::tm& a_oOut);
    bool         UtcTime(int64_t a_iSeconds, std::tm& a_oOut);
}
