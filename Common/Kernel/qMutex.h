// Locks: qCMutex (recursive on request), qCEvent (wakes every waiter at once)
// and qCSemaphore (counting). A mutex or semaphore built with _qCNoInitArg has
// no platform object until Initialize; Terminate destroys it. Times are in
// microseconds (the largest signed 64-bit value = no limit), except
// qCSemaphore::TryAcquire, in milliseconds.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace Pf
{
struct Semaphore;
}

struct _qCNoInitArg
{
};

class qCMutex
{
public:
    explicit qCMutex(bool a_bRecursive = false, char const* a_szName = nullptr);  // the name is not stored
    explicit qCMutex(_qCNoInitArg&);
    ~qCMutex();  // destroys the platform mutex only when initialised
    qCMutex(qCMutex const&) = delete;
    qCMutex& operator=(qCMutex const&) = delete;

    void Initialize(bool a_bRecursive = false, char const* a_szName = nullptr);
    void Terminate();
    bool IsInitialized() const { return m_bInitialized; }

    void Lock();
    void Unlock();
    bool TryLock();                          // true when the caller now holds it
    bool TimedLock(int64_t a_iMicroseconds); // true when it came free within the time

    pthread_mutex_t m_oMutex;
    pthread_mutexattr_t m_oAttributes;
    bool m_bInitialized;
};

// A Signal with no waiter is lost. Wait returns when a Signal comes after it
// began, or when the time has passed.
class qCEvent
{
public:
    static constexpr int64_t c_iInfinite = INT64_MAX;

    qCEvent();
    void Initialize();
    void Terminate() {}
    qCEvent(qCEvent const&) = delete;
    qCEvent& operator=(qCEvent const&) = delete;

    void Signal();                           // wakes every waiter
    void Wait(int64_t a_iMicroseconds);

    pthread_cond_t m_oCondition;
    pthread_mutex_t m_oMutex;
    uint64_t m_uSignals;                     // guarded by m_oMutex: tells a wake-up by Signal from a spurious one
};

// Starts at 0 whatever count is given; waiters are not woken in a fixed order.
class qCSemaphore
{
public:
    qCSemaphore();
    explicit qCSemaphore(unsigned int a_uCount);  // the count is not used
    explicit qCSemaphore(_qCNoInitArg&);
    ~qCSemaphore();  // destroys the semaphore only when initialised
    qCSemaphore(qCSemaphore const&) = delete;
    qCSemaphore& operator=(qCSemaphore const&) = delete;

    void Initialize(unsigned int a_uCount = 0);   // the count is not used
    void Terminate();
    bool IsInitialized() const { return m_bInitialized; }

    void Acquire();                               // waits for a unit and takes it
    bool TryAcquire(uint32_t a_uMilliseconds);    // 0 only polls
    void Release(unsigned int a_uCount = 1);      // one unit per count

    bool m_bInitialized;
    Pf::Semaphore* m_pSemaphore;
};
