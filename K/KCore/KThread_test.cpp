// Threads and locks: the loading thread, the live count, timed locks, semaphores.
#include "K/KCore/KThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qThread.h"

namespace
{
// Tests the thread and lock wrappers with real threads: a loading thread's steps, stack and live
// count, a mutex held elsewhere, and a semaphore signalled from elsewhere. The worker fills this
// log through m_pUser and the test reads it only after pthread_join, so its plain fields need no
// lock.
struct SRunLog
{
    std::vector<std::string> m_Steps;
    uint32_t m_u32LiveDuringRun = 0;
    bool m_bOnMain = true;
    size_t m_uStack = 0;
};

TEST(KThread, LoadingThreadRunsRunThenEndAndIsJoinable)
{
    // Makes the test's own thread the main one, so that IsMainThread can tell the worker from it.
    qThread::SetMainId(qThread::GetLocalId());
    SRunLog log;
    CThreadParams params;
    params.m_pUser = &log;
    params.m_pfRun = [](void* a_p) {
        SRunLog* pLog = static_cast<SRunLog*>(a_p);
        pLog->m_Steps.push_back("run");
        // Reads 1 even if the worker starts at once, because KCreateThread counts before it starts
        // the thread.
        pLog->m_u32LiveDuringRun = s_ui32OtherThreadExist;
        pLog->m_bOnMain = IsMainThread();
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstacksize(&attr, &pLog->m_uStack);
            pthread_attr_destroy(&attr);
        }
    };
    params.m_pfEnd = [](void* a_p) { static_cast<SRunLog*>(a_p)->m_Steps.push_back("end"); };
    pthread_t hThread = 0;
    ASSERT_TRUE(KCreateThread(hThread, &params));
    ASSERT_NE(hThread, pthread_t(0));
    EXPECT_EQ(pthread_join(hThread, nullptr), 0);  // joinable
    EXPECT_EQ(log.m_Steps, (std::vector<std::string>{"run", "end"}));
    EXPECT_EQ(log.m_u32LiveDuringRun, 1u);
    // Exact after the join, since ThreadProc counts down before the thread ends.
    EXPECT_EQ(s_ui32OtherThreadExist, 0u);
    EXPECT_FALSE(log.m_bOnMain);
    EXPECT_TRUE(IsMainThread());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_GE(log.m_uStack, 1024u * 1024u);
#else
    EXPECT_GE(log.m_uStack, 0x10000u);
#endif

    // Null functions are skipped; the count still comes back.
    CThreadParams empty;
    ASSERT_TRUE(KCreateThread(hThread, &empty));
    pthread_join(hThread, nullptr);
    EXPECT_EQ(s_ui32OtherThreadExist, 0u);

    g_bInterruptDisabled = true;
    EXPECT_FALSE(IsMainThread());
    g_bInterruptDisabled = false;
}

TEST(KThread, TryLockTakesAFreeMutexAndTimesOutOnAHeldOne)
{
    _qCNoInitArg noInit;
    qCMutex mutex(noInit);
    EXPECT_TRUE(KCreateMutex(mutex));
    EXPECT_TRUE(KCreateMutex(mutex));  // once
    // 0 takes the TryLock path and 20 the TimedLock path.
    for (uint32_t u32Ms : {0u, 20u})
    {
        EXPECT_TRUE(KTryLockMutex(mutex, u32Ms)) << u32Ms;
        KUnlockMutex(mutex);
    }
    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread holder([&] {
        KLockMutex(mutex);
        bHeld = true;
        while (!bRelease)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        KUnlockMutex(mutex);
    });
    // Waits until the holder really has the mutex; otherwise the tries below could win it.
    while (!bHeld)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(KTryLockMutex(mutex, 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(KTryLockMutex(mutex, 30));
    // Asks for 25 ms of the 30, leaving slack for timer differences.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    bRelease = true;
    holder.join();
    // The holder has unlocked and been joined, so this succeeds without using up its second.
    EXPECT_TRUE(KTryLockMutex(mutex, 1000));
    KUnlockMutex(mutex);
    KDestroyMutex(mutex);
}

TEST(KThread, SemaphoresStartEmptyWhateverIsAsked)
{
    _qCNoInitArg noInit;
    qCSemaphore semaphore(noInit);
    EXPECT_TRUE(KCreateSemaphore(semaphore, 1, 1));
    // The count of 1 asked for above is ignored, so nothing can be taken before the first signal.
    EXPECT_FALSE(KTryWaitSemaphore(semaphore, 0));
    KSignalSemaphore(semaphore);
    EXPECT_TRUE(KTryWaitSemaphore(semaphore, 0));
    std::thread signaller([&] {
        KSleep(5);
        KSignalSemaphore(semaphore);
    });
    // The 5000 ms is only a ceiling: the signal comes after about 5 ms.
    EXPECT_TRUE(KTryWaitSemaphore(semaphore, 5000));
    signaller.join();
    KDestroySemaphore(semaphore);
}
}  // namespace
