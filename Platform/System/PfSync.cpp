// Semaphores on the kernel's wait queues (futexes), joins and locks with
// time-outs on the monotonic clock.
#include "Platform/System/PfSync.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace Pf
{
// The units are an atomic count the threads take from without a system call;
// only a thread that finds none sleeps, on the count's own address. A release
// is one wake-up call for at most two sleepers; a woken thread that takes a
// unit passes the wake-up on while units and sleepers are left, so a release
// of n units still wakes up to min(n, sleepers) threads without paying for
// all of them itself. A woken thread competes for the units like any other
// (none is reserved for it): a thread already awake never waits for one to wake.
// Units and sleepers share one word: a release learns the sleepers from the
// same operation that adds its units, and touches the semaphore no more (a
// thread that takes the unit may destroy the semaphore at once).
struct Semaphore
{
    std::atomic<uint64_t> m_uWord;  // units in the low half, threads in or entering the kernel wait in the high half
};

namespace
{
static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t) && std::atomic<uint64_t>::is_always_lock_free,
              "the kernel waits on the plain low half of the word");
constexpr uint64_t c_uSleeper = uint64_t(1) << 32;
constexpr uint64_t c_uUnitsMask = c_uSleeper - 1;

// The units' half, where the kernel compares and queues.
uint32_t* _Units(Semaphore* a_pSem)
{
    uint32_t* const p = reinterpret_cast<uint32_t*>(&a_pSem->m_uWord);
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? p : p + 1;
}

constexpr int64_t c_iNanosPerSecond = 1000000000;

timespec _Deadline(clockid_t a_eClock, int64_t a_iSeconds, int64_t a_iNanoseconds)
{
    timespec oNow;
    clock_gettime(a_eClock, &oNow);
    int64_t iNanos = oNow.tv_nsec + a_iNanoseconds % c_iNanosPerSecond;
    int64_t iSeconds = oNow.tv_sec + a_iSeconds + a_iNanoseconds / c_iNanosPerSecond + iNanos / c_iNanosPerSecond;
    timespec oDeadline;
    oDeadline.tv_sec = static_cast<time_t>(iSeconds);
    oDeadline.tv_nsec = static_cast<long>(iNanos % c_iNanosPerSecond);
    return oDeadline;
}

timespec _DeadlineInMicroseconds(clockid_t a_eClock, int64_t a_iMicroseconds)
{
    if (a_iMicroseconds < 0)
        a_iMicroseconds = 0;
    return _Deadline(a_eClock, a_iMicroseconds / 1000000, (a_iMicroseconds % 1000000) * 1000);
}

// Wakes at most two sleepers for the given units: the woken ones pass the
// wake-up on, so the wake-ups spread over the threads as a tree.
void _WakeSome(uint32_t* a_puUnits, uint64_t a_uUnits, uint64_t a_uSleepers)
{
    uint64_t uWake = a_uUnits < a_uSleepers ? a_uUnits : a_uSleepers;
    if (uWake > 2)
        uWake = 2;
    if (uWake != 0)
        syscall(SYS_futex, a_puUnits, FUTEX_WAKE_PRIVATE, int(uWake), nullptr, nullptr, 0);
}

// a_puLeft: the word just after the take.
bool _TakeUnit(Semaphore* a_pSem, uint64_t* a_puLeft = nullptr)
{
    uint64_t uWord = a_pSem->m_uWord.load(std::memory_order_relaxed);
    while ((uWord & c_uUnitsMask) != 0)
        if (a_pSem->m_uWord.compare_exchange_weak(uWord, uWord - 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
        {
            if (a_puLeft)
                *a_puLeft = uWord - 1;
            return true;
        }
    return false;
}

// A thread back from sleep passes the wake-up on while units and sleepers are
// left (it names the semaphore's address only: the unit it took keeps it alive).
bool _TakeUnitAfterSleep(Semaphore* a_pSem)
{
    uint64_t uLeft = 0;
    if (!_TakeUnit(a_pSem, &uLeft))
        return false;
    _WakeSome(_Units(a_pSem), uLeft & c_uUnitsMask, uLeft >> 32);
    return true;
}

// Sleeps while there is no unit, until the absolute monotonic deadline (null:
// none); false once the deadline has passed.
bool _SleepWhileEmpty(Semaphore* a_pSem, timespec const* a_pDeadline)
{
    // Counted before the kernel compares the units with 0: a release either
    // added its units before this count (the kernel then sees them and does
    // not sleep) or finds this sleeper in the word it changes and wakes one.
    a_pSem->m_uWord.fetch_add(c_uSleeper, std::memory_order_relaxed);
    long const iResult = syscall(SYS_futex, _Units(a_pSem), FUTEX_WAIT_BITSET_PRIVATE, 0u, a_pDeadline, nullptr,
                                 FUTEX_BITSET_MATCH_ANY);
    int const iError = errno;
    a_pSem->m_uWord.fetch_sub(c_uSleeper, std::memory_order_relaxed);
    return iResult == 0 || iError != ETIMEDOUT;
}
} // namespace

Semaphore* SemaphoreCreate()
{
    Semaphore* const pSem = new (std::nothrow) Semaphore;
    if (pSem)
        pSem->m_uWord.store(0, std::memory_order_relaxed);
    return pSem;
}

void SemaphoreDestroy(Semaphore* a_pSem)
{
    delete a_pSem;
}

void SemaphoreSignal(Semaphore* a_pSem, uint32_t a_uCount)
{
    if (!a_pSem || a_uCount == 0)
        return;
    // Saturates instead of wrapping round to no units at all.
    uint32_t* const puUnits = _Units(a_pSem);
    uint64_t uWord = a_pSem->m_uWord.load(std::memory_order_relaxed);
    uint32_t uAdded;
    do
    {
        uint32_t const uRoom = static_cast<uint32_t>(c_uUnitsMask - (uWord & c_uUnitsMask));
        uAdded = a_uCount < uRoom ? a_uCount : uRoom;
    } while (!a_pSem->m_uWord.compare_exchange_weak(uWord, uWord + uAdded, std::memory_order_release,
                                                    std::memory_order_relaxed));
    // The semaphore may be gone already: the wake-up only names its address.
    _WakeSome(puUnits, uAdded, uWord >> 32);
}

void SemaphoreWait(Semaphore* a_pSem)
{
    if (!a_pSem)
        return;
    if (_TakeUnit(a_pSem))
        return;
    do
        _SleepWhileEmpty(a_pSem, nullptr);
    while (!_TakeUnitAfterSleep(a_pSem));
}

bool SemaphoreTimedWait(Semaphore* a_pSem, uint32_t a_uSeconds, uint32_t a_uNanoseconds)
{
    if (!a_pSem)
        return false;
    if (_TakeUnit(a_pSem))
        return true;
    if (a_uSeconds == 0 && a_uNanoseconds == 0)
        return false;
    timespec const oDeadline = _Deadline(CLOCK_MONOTONIC, a_uSeconds, a_uNanoseconds);
    for (;;)
    {
        bool const bInTime = _SleepWhileEmpty(a_pSem, &oDeadline);
        if (_TakeUnitAfterSleep(a_pSem))
            return true;
        if (!bInTime)
            return false;
    }
}

bool ThreadTryJoin(pthread_t a_hThread)
{
    return pthread_tryjoin_np(a_hThread, nullptr) == 0;
}

bool ThreadTimedJoin(pthread_t a_hThread, int64_t a_iMicroseconds)
{
    // The join's time-out is on the wall clock; it is the only clock it takes.
    timespec const oDeadline = _DeadlineInMicroseconds(CLOCK_REALTIME, a_iMicroseconds);
    return pthread_timedjoin_np(a_hThread, nullptr, &oDeadline) == 0;
}

bool MutexTimedLock(pthread_mutex_t* a_pMutex, int64_t a_iMicroseconds)
{
    // On the wall clock: the form the thread sanitizer knows as a lock. The
    // wall clock may be adjusted while we wait, so a timeout that comes before
    // the time has passed on the steady clock waits again for the rest.
    timespec oStart;
    clock_gettime(CLOCK_MONOTONIC, &oStart);
    int64_t iLeft = a_iMicroseconds;
    for (;;)
    {
        timespec const oDeadline = _DeadlineInMicroseconds(CLOCK_REALTIME, iLeft);
        int const iResult = pthread_mutex_timedlock(a_pMutex, &oDeadline);
        if (iResult != ETIMEDOUT)
            return iResult == 0;
        timespec oNow;
        clock_gettime(CLOCK_MONOTONIC, &oNow);
        int64_t const iSpent = int64_t(oNow.tv_sec - oStart.tv_sec) * 1000000 + (oNow.tv_nsec - oStart.tv_nsec) / 1000;
        if (iSpent >= a_iMicroseconds)
            return false;
        iLeft = a_iMicroseconds - iSpent;
    }
}
} // namespace Pf
