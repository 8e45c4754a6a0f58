// Mutex and event on POSIX threads, the semaphore on the platform layer's
// futex-based one.
#include "Common/Kernel/qMutex.h"

#include <cerrno>
#include <ctime>

#include "Common/Kernel/qAssertion.h"
#include "Platform/System/PfSync.h"

qCMutex::qCMutex(bool a_bRecursive, char const* a_szName) : m_bInitialized(false)
{
    Initialize(a_bRecursive, a_szName);
}

// Leaves the flag false, so the destructor does not call Terminate on a mutex that was never set
// up. Initialize has to come before the first Lock.
qCMutex::qCMutex(_qCNoInitArg&) : m_oMutex(), m_oAttributes(), m_bInitialized(false)
{
}

qCMutex::~qCMutex()
{
    if (m_bInitialized)
        Terminate();
}

// Must not run twice without Terminate in between, as POSIX leaves initialising a live mutex
// undefined. The name is ignored.
void qCMutex::Initialize(bool a_bRecursive, char const*)
{
    m_bInitialized = true;
    pthread_mutexattr_init(&m_oAttributes);
    if (a_bRecursive)
        pthread_mutexattr_settype(&m_oAttributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_oMutex, &m_oAttributes);
}

void qCMutex::Terminate()
{
    m_bInitialized = false;
    // A mutex does not depend on its attributes once it is initialised, so they may go first.
    // Nobody may hold the mutex at this point.
    pthread_mutexattr_destroy(&m_oAttributes);
    pthread_mutex_destroy(&m_oMutex);
}

void qCMutex::Lock()
{
    pthread_mutex_lock(&m_oMutex);
}

void qCMutex::Unlock()
{
    pthread_mutex_unlock(&m_oMutex);
}

bool qCMutex::TryLock()
{
    return pthread_mutex_trylock(&m_oMutex) == 0;
}

bool qCMutex::TimedLock(int64_t a_iMicroseconds)
{
    return Pf::MutexTimedLock(&m_oMutex, a_iMicroseconds);
}

qCEvent::qCEvent() : m_oCondition(PTHREAD_COND_INITIALIZER), m_oMutex(PTHREAD_MUTEX_INITIALIZER), m_uSignals(0)
{
}

void qCEvent::Initialize()
{
    m_oCondition = PTHREAD_COND_INITIALIZER;
    m_oMutex = PTHREAD_MUTEX_INITIALIZER;
    m_uSignals = 0;
}

void qCEvent::Signal()
{
    pthread_mutex_lock(&m_oMutex);
    // Counted under the mutex and before the broadcast: a waiter either is already inside the
    // condition wait and gets woken, or has not taken its snapshot yet.
    ++m_uSignals;
    pthread_cond_broadcast(&m_oCondition);
    pthread_mutex_unlock(&m_oMutex);
}

void qCEvent::Wait(int64_t a_iMicroseconds)
{
    pthread_mutex_lock(&m_oMutex);
    // The snapshot covers all earlier signals, so they do not end this wait. If it is 7, a
    // spurious wake-up still finds 7 and sleeps again, while one Signal makes it 8 and ends the
    // loop.
    uint64_t const uSignals = m_uSignals;
    if (a_iMicroseconds == c_iInfinite)
    {
        while (m_uSignals == uSignals)
            pthread_cond_wait(&m_oCondition, &m_oMutex);
    }
    else
    {
        // The condition's clock is the wall clock (its static initial value).
        if (a_iMicroseconds < 0)
            a_iMicroseconds = 0;
        timespec oDeadline;
        clock_gettime(CLOCK_REALTIME, &oDeadline);
        // The nanoseconds may exceed one second and are carried over. Waiting 1500000 microseconds
        // from a tv_nsec of 700000000 gives 1200000000 here, so tv_sec grows by 1 + 1 and tv_nsec
        // becomes 200000000.
        int64_t const iNanos = oDeadline.tv_nsec + (a_iMicroseconds % 1000000) * 1000;
        oDeadline.tv_sec += static_cast<time_t>(a_iMicroseconds / 1000000 + iNanos / 1000000000);
        oDeadline.tv_nsec = static_cast<long>(iNanos % 1000000000);
        // The deadline is absolute, so spurious wake-ups do not lengthen the wait.
        while (m_uSignals == uSignals)
            if (pthread_cond_timedwait(&m_oCondition, &m_oMutex, &oDeadline) == ETIMEDOUT)
                break;
    }
    pthread_mutex_unlock(&m_oMutex);
}

qCSemaphore::qCSemaphore() : m_bInitialized(false), m_pSemaphore(nullptr)
{
    Initialize(0);
}

qCSemaphore::qCSemaphore(unsigned int a_uCount) : m_bInitialized(false), m_pSemaphore(nullptr)
{
    Initialize(a_uCount);
}

qCSemaphore::qCSemaphore(_qCNoInitArg&) : m_bInitialized(false), m_pSemaphore(nullptr)
{
}

qCSemaphore::~qCSemaphore()
{
    if (m_bInitialized)
        Terminate();
}

void qCSemaphore::Initialize(unsigned int)
{
    m_pSemaphore = Pf::SemaphoreCreate();
    // Waiting on a semaphore that does not exist would return at once as if a
    // unit had come: the program cannot go on.
    if (!m_pSemaphore)
        qAssertion::_Fatal("qCSemaphore::Initialize", "no semaphore could be created", __LINE__);
    m_bInitialized = true;
}

void qCSemaphore::Terminate()
{
    m_bInitialized = false;
    Pf::SemaphoreDestroy(m_pSemaphore);
    m_pSemaphore = nullptr;
}

void qCSemaphore::Acquire()
{
    Pf::SemaphoreWait(m_pSemaphore);
}

bool qCSemaphore::TryAcquire(uint32_t a_uMilliseconds)
{
    // Splits the time into whole seconds and the remaining nanoseconds: 1200 milliseconds become 1
    // and 200000000.
    return Pf::SemaphoreTimedWait(m_pSemaphore, a_uMilliseconds / 1000, (a_uMilliseconds % 1000) * 1000000);
}

void qCSemaphore::Release(unsigned int a_uCount)
{
    Pf::SemaphoreSignal(m_pSemaphore, a_uCount);
}
