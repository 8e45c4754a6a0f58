// Counting semaphores and the timed waits of threads and mutexes, as the
// kernel's thread and lock classes need them. The semaphore is our own: an
// atomic count with the Linux kernel's futex wait queue for the threads that
// find it empty (no system call while units are left); the timed joins and
// locks are the POSIX threads' own. Time-outs run on the
// monotonic clock (a change of the wall clock neither shortens nor lengthens
// them), except the timed join and lock, which take the wall clock. Safe from
// any thread.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace Pf
{
    struct Semaphore;  // opaque; its value starts at 0

    Semaphore* SemaphoreCreate();                   // null when the system has none left
    void       SemaphoreDestroy(Semaphore* a_pSem); // null does nothing
    // Adds the units; the sleepers they serve, at most, are woken in turn.
    void       SemaphoreSignal(Semaphore* a_pSem, uint32_t a_uCount);
    void       SemaphoreWait(Semaphore* a_pSem);    // until the value is positive, then takes one
    // Takes one unit if it comes within the time; 0 only polls.
    bool       SemaphoreTimedWait(Semaphore* a_pSem, uint32_t a_uSeconds, uint32_t a_uNanoseconds);

    // Joins the thread if it has ended (TryJoin) or ends within the time
    // (TimedJoin); false leaves it joinable.
    bool       ThreadTryJoin(pthread_t a_hThread);
    bool       ThreadTimedJoin(pthread_t a_hThread, int64_t a_iMicroseconds);

    // Locks the mutex if it comes free within the time.
    bool       MutexTimedLock(pthread_mutex_t* a_pMutex, int64_t a_iMicroseconds);
}
