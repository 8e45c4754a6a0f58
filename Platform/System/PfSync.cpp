// POSIX semaphores, joins and locks with time-outs on the monotonic clock.
#include "Platform/System/PfSync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <semaphore.h>

namespace Pf
{
// The units live in an atomic count in front of the system semaphore: taking
// or adding units needs no system call, and a release posts only for threads
// that are asleep, however many units it adds.
struct Semaphore
{
    sem_t m_oSem;                    // one post per sleeper served
    std::atomic<int64_t> m_iCount;   // units when positive; minus the sleepers when negative
};

#ifdef __SANITIZE_THREAD__
extern "C" void __tsan_acquire(void* a_pAddress);
#endif

namespace
{
// The thread sanitizer sees sem_post as a release but does not know
// sem_clockwait: tell it that a successful wait acquires.
void _AnnotateAcquired([[maybe_unused]] Semaphore* a_pSem)
{
#ifdef __SANITIZE_THREAD__
    __tsan_acquire(&a_pSem->m_oSem);
#endif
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
} // namespace

Semaphore* SemaphoreCreate()
{
    Semaphore* pSem = new (std::nothrow) Semaphore;
    if (!pSem)
        return nullptr;
    pSem->m_iCount.store(0, std::memory_order_relaxed);
    if (sem_init(&pSem->m_oSem, 0, 0) != 0)
    {
        delete pSem;
        pSem = nullptr;
    }
    return pSem;
}

void SemaphoreDestroy(Semaphore* a_pSem)
{
    if (!a_pSem)
        return;
    sem_destroy(&a_pSem->m_oSem);
    delete a_pSem;
}

void SemaphoreSignal(Semaphore* a_pSem, uint32_t a_uCount)
{
    if (!a_pSem || a_uCount == 0)
        return;
    int64_t const iOld = a_pSem->m_iCount.fetch_add(a_uCount, std::memory_order_acq_rel);
    // Each sleeper counted before this release gets one of its units.
    int64_t const iWake = iOld < 0 ? std::min<int64_t>(-iOld, a_uCount) : 0;
    for (int64_t i = 0; i < iWake; ++i)
        sem_post(&a_pSem->m_oSem);
}

namespace
{
void _Sleep(Semaphore* a_pSem)
{
    while (sem_wait(&a_pSem->m_oSem) != 0 && errno == EINTR)
    {
    }
}
} // namespace

void SemaphoreWait(Semaphore* a_pSem)
{
    if (!a_pSem)
        return;
    if (a_pSem->m_iCount.fetch_sub(1, std::memory_order_acq_rel) > 0)
        return;
    _Sleep(a_pSem);
}

bool SemaphoreTimedWait(Semaphore* a_pSem, uint32_t a_uSeconds, uint32_t a_uNanoseconds)
{
    if (!a_pSem)
        return false;
    if (a_uSeconds == 0 && a_uNanoseconds == 0)
    {
        int64_t iCount = a_pSem->m_iCount.load(std::memory_order_relaxed);
        while (iCount > 0)
            if (a_pSem->m_iCount.compare_exchange_weak(iCount, iCount - 1, std::memory_order_acq_rel,
                                                       std::memory_order_relaxed))
                return true;
        return false;
    }
    timespec const oDeadline = _Deadline(CLOCK_MONOTONIC, a_uSeconds, a_uNanoseconds);
    if (a_pSem->m_iCount.fetch_sub(1, std::memory_order_acq_rel) > 0)
        return true;
    for (;;)
    {
        if (sem_clockwait(&a_pSem->m_oSem, CLOCK_MONOTONIC, &oDeadline) == 0)
        {
            _AnnotateAcquired(a_pSem);
            return true;
        }
        if (errno != EINTR)
            break;
    }
    // Timed out: stop counting as a sleeper, unless a release already gave
    // this thread its unit; then its post is on the way and must be taken,
    // or the next sleeper would wake without a unit.
    int64_t iCount = a_pSem->m_iCount.load(std::memory_order_relaxed);
    while (iCount < 0)
        if (a_pSem->m_iCount.compare_exchange_weak(iCount, iCount + 1, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed))
            return false;
    _Sleep(a_pSem);
    return true;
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
    // On the wall clock: the form the thread sanitizer knows as a lock.
    timespec const oDeadline = _DeadlineInMicroseconds(CLOCK_REALTIME, a_iMicroseconds);
    return pthread_mutex_timedlock(a_pMutex, &oDeadline) == 0;
}
} // namespace Pf
