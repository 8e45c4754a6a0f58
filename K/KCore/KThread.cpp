// Threads and locks over the kernel's.
#include "K/KCore/KThread.h"

#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qThread.h"

// Wraps the kernel's threads, mutexes and semaphores as plain functions. KCreateThread counts a
// worker, then starts it on Entry, which runs ThreadProc and frees the start record; ThreadProc
// takes the count back once the run and end functions are done. Lock timeouts and sleeps come in
// as milliseconds and go to the kernel in microseconds.
std::atomic<uint32_t> s_ui32OtherThreadExist{0};
bool g_bInterruptDisabled = false;

namespace
{
// The sanitizers' frames are several times larger than plain ones: 64 KB is
// not enough for a sector load under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t c_uLoadingStackSize = 1024 * 1024;
#else
constexpr uint64_t c_uLoadingStackSize = 0x10000;
#endif

// The start record lives until its thread ends: the kernel reads it there.
struct SKThreadStart
{
    qCThreadStart m_oStart;
    CThreadParams* m_pParams;
};

void Entry(void* a_pArgument)
{
    SKThreadStart* pStart = static_cast<SKThreadStart*>(a_pArgument);
    ThreadProc(pStart->m_pParams);
    // On a successful start the new thread owns the record, so KCreateThread must not touch it
    // afterwards.
    delete pStart;
}
}  // namespace

int KInitThreadManager()
{
    return 1;
}

void KDestroyThreadManager()
{
}

void SystemLoop(bool)
{
}

bool KCreateThread(pthread_t& a_rhThread, CThreadParams* a_pParams)
{
    SKThreadStart* pStart = new SKThreadStart{
        qCThreadStart("K Loading thread", c_uLoadingStackSize, static_cast<qThreadPriority::EType>(3), false, true),
        a_pParams};
    // Counted before the start: a quick worker could otherwise count down first and wrap the
    // unsigned count below zero.
    ++s_ui32OtherThreadExist;
    qThreadHandle hThread = qThread::Start(pStart->m_oStart, &Entry, pStart, nullptr);
    if (!hThread)
    {
        --s_ui32OtherThreadExist;
        // Entry never ran, so the record is still this function's to free.
        delete pStart;
        return false;
    }
    a_rhThread = hThread;
    return true;
}

void ThreadProc(CThreadParams* a_pParams)
{
    if (a_pParams->m_pfRun)
    {
        a_pParams->m_pfRun(a_pParams->m_pUser);
    }
    if (a_pParams->m_pfEnd)
    {
        a_pParams->m_pfEnd(a_pParams->m_pUser);
    }
    // Comes last, so the count still includes this thread while its end function runs.
    --s_ui32OtherThreadExist;
}

bool IsMainThread()
{
    return !g_bInterruptDisabled && qThread::IsMain();
}

bool KCreateMutex(qCMutex& a_rMutex)
{
    if (!a_rMutex.IsInitialized())
    {
        a_rMutex.Initialize(false);
    }
    return true;
}

void KDestroyMutex(qCMutex& a_rMutex)
{
    a_rMutex.Terminate();
}

void KLockMutex(qCMutex& a_rMutex)
{
    a_rMutex.Lock();
}

void KUnlockMutex(qCMutex& a_rMutex)
{
    a_rMutex.Unlock();
}

bool KTryLockMutex(qCMutex& a_rMutex, uint32_t a_u32Milliseconds)
{
    if (a_u32Milliseconds == 0)
    {
        return a_rMutex.TryLock();
    }
    // Widened before multiplying: 5000000 ms is 5000000000 microseconds, more than 32 bits hold.
    return a_rMutex.TimedLock(static_cast<int64_t>(a_u32Milliseconds) * 1000);
}

bool KCreateSemaphore(qCSemaphore& a_rSemaphore, int, int)
{
    if (!a_rSemaphore.IsInitialized())
    {
        a_rSemaphore.Initialize(0);
    }
    return true;
}

void KDestroySemaphore(qCSemaphore& a_rSemaphore)
{
    a_rSemaphore.Terminate();
}

void KWaitSemaphore(qCSemaphore& a_rSemaphore)
{
    a_rSemaphore.Acquire();
}

bool KTryWaitSemaphore(qCSemaphore& a_rSemaphore, uint32_t a_u32Milliseconds)
{
    // Passed on in milliseconds, unlike the timed lock and the sleep.
    return a_rSemaphore.TryAcquire(a_u32Milliseconds);
}

void KSignalSemaphore(qCSemaphore& a_rSemaphore)
{
    a_rSemaphore.Release(1);
}

void KSleep(uint32_t a_u32Milliseconds)
{
    qThread::LocalSleep(static_cast<uint64_t>(a_u32Milliseconds) * 1000);
}
