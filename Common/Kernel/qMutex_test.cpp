/*
 * Exercises the locks with real threads and a steady clock. Mutex tests ask from a second thread
 * whether the lock is free, semaphore tests balance the units released against those taken, and
 * event tests measure when a wait came back. Timeouts are checked mainly against lower bounds,
 * since a loaded machine may always be late but a wait must not end early. Where a lost wake-up
 * would otherwise block a wait, several tests use a generous upper bound. Threads are joined
 * before the results they wrote without atomics are read.
 */
#include "Common/Kernel/qMutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

int64_t MillisecondsSince(Clock::time_point a_o)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_o).count();
}

// Answers TryLock from another thread.
bool TryLockElsewhere(qCMutex& a_ro)
{
    bool bLocked = false;
    // A separate thread is needed because a recursive mutex would let its owner in again. The
    // thread that got the lock also gives it back, as a pthread mutex must be unlocked by its
    // owner.
    std::thread o([&] {
        bLocked = a_ro.TryLock();
        if (bLocked)
            a_ro.Unlock();
    });
    // The join makes the write to bLocked visible here and keeps the captured references valid for
    // the thread's whole life.
    o.join();
    return bLocked;
}
} // namespace

TEST(qCMutex, RecursiveMutexNeedsAsManyUnlocks)
{
    qCMutex oMutex(true, "recursive");
    oMutex.Lock();
    // The owner now holds the mutex twice, so after the first Unlock other threads are still shut
    // out and only the second one frees it.
    EXPECT_TRUE(oMutex.TryLock());
    oMutex.Unlock();
    EXPECT_FALSE(TryLockElsewhere(oMutex));
    oMutex.Unlock();
    EXPECT_TRUE(TryLockElsewhere(oMutex));
}

TEST(qCMutex, PlainMutexExcludesOtherThreads)
{
    qCMutex oMutex;
    EXPECT_TRUE(oMutex.TryLock());
    EXPECT_FALSE(TryLockElsewhere(oMutex));
    oMutex.Unlock();

    // The counter is deliberately not atomic: 4 threads times 10000 increments give 40000 only if
    // the mutex keeps them apart.
    int iCounter = 0;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                oMutex.Lock();
                ++iCounter;
                oMutex.Unlock();
            }
        });
    for (std::thread& o : vThreads)
        o.join();
    EXPECT_EQ(iCounter, 40000);
}

TEST(qCMutex, TimedLockWaitsForTheTimeAtMost)
{
    qCMutex oMutex;
    // A free mutex is taken at once. It has to be unlocked again before the holder thread starts,
    // or that thread could not get it.
    EXPECT_TRUE(oMutex.TimedLock(1000));
    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread oHolder;
    oMutex.Unlock();
    oHolder = std::thread([&] {
        oMutex.Lock();
        // Set only after Lock has returned, so once the main thread sees it the timed attempt
        // below is sure to meet a held mutex.
        bHeld = true;
        while (!bRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        oMutex.Unlock();
    });
    while (!bHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Clock::time_point const oStart = Clock::now();
    // 100000 microseconds are the 100 milliseconds checked in the next line.
    EXPECT_FALSE(oMutex.TimedLock(100000));
    EXPECT_GE(MillisecondsSince(oStart), 100);
    bRelease = true;
    // A huge limit must not overflow into a deadline in the past. The holder polls bRelease about
    // every millisecond, so the lock soon comes free.
    EXPECT_TRUE(oMutex.TimedLock(INT64_MAX / 2));
    oMutex.Unlock();
    oHolder.join();
}

TEST(qCMutex, BuiltWithoutPlatformObjectUntilInitialised)
{
    // In the inner scope the mutex is destroyed without ever being initialised, which the
    // destructor has to cope with.
    _qCNoInitArg oNoInit;
    {
        qCMutex oMutex(oNoInit);
        EXPECT_FALSE(oMutex.IsInitialized());
    }
    qCMutex oMutex(oNoInit);
    oMutex.Initialize(false, nullptr);
    EXPECT_TRUE(oMutex.IsInitialized());
    EXPECT_TRUE(oMutex.TryLock());
    oMutex.Unlock();
    oMutex.Terminate();
    EXPECT_FALSE(oMutex.IsInitialized());
}

TEST(qCSemaphore, CountsReleasedUnits)
{
    qCSemaphore oSemaphore;
    Clock::time_point const oStart = Clock::now();
    EXPECT_FALSE(oSemaphore.TryAcquire(0));
    EXPECT_LT(MillisecondsSince(oStart), 1000);
    // Releasing zero units must not make one available.
    oSemaphore.Release(0);
    EXPECT_FALSE(oSemaphore.TryAcquire(0));
    oSemaphore.Release(3);
    EXPECT_TRUE(oSemaphore.TryAcquire(0));
    EXPECT_TRUE(oSemaphore.TryAcquire(0));
    EXPECT_TRUE(oSemaphore.TryAcquire(0));
    EXPECT_FALSE(oSemaphore.TryAcquire(0));

    qCSemaphore oCounted(5);  // the count is not an initial value
    EXPECT_FALSE(oCounted.TryAcquire(0));
}

TEST(qCSemaphore, TryAcquireGivesUpAfterTheTime)
{
    // 150 has only a fraction of a second, while 1200 splits into 1 second and 200 milliseconds,
    // so both parts of the conversion are used.
    for (uint32_t uMilliseconds : {150u, 1200u})  // the second also has whole seconds
    {
        qCSemaphore oSemaphore;
        Clock::time_point const oStart = Clock::now();
        EXPECT_FALSE(oSemaphore.TryAcquire(uMilliseconds));
        EXPECT_GE(MillisecondsSince(oStart), uMilliseconds);
    }
}

TEST(qCSemaphore, AcquireWaitsForAReleaseFromAnotherThread)
{
    qCSemaphore oRequest, oAnswer;
    int iShared = 0;
    std::thread oWorker([&] {
        oRequest.Acquire();
        iShared = 42;  // published by the release below
        oAnswer.Release(1);
    });
    // The worker still waits for oRequest, so no answer can be there yet.
    EXPECT_FALSE(oAnswer.TryAcquire(20));
    oRequest.Release(1);
    EXPECT_TRUE(oAnswer.TryAcquire(10000));
    EXPECT_EQ(iShared, 42);
    oWorker.join();

    _qCNoInitArg oNoInit;
    qCSemaphore oLate(oNoInit);
    EXPECT_FALSE(oLate.IsInitialized());
    oLate.Initialize(0);
    oLate.Release(1);
    EXPECT_TRUE(oLate.TryAcquire(0));
}

TEST(qCSemaphore, TimedOutWaitLeavesNoSleeperBehind)
{
    // A waiter that gave up must not be counted: the next unit stays available.
    qCSemaphore oSemaphore;
    EXPECT_FALSE(oSemaphore.TryAcquire(20));
    EXPECT_FALSE(oSemaphore.TryAcquire(5));
    oSemaphore.Release(1);
    EXPECT_TRUE(oSemaphore.TryAcquire(0));
    EXPECT_FALSE(oSemaphore.TryAcquire(0));
}

TEST(qCSemaphore, ReleaseServesSleepersAndKeepsTheRest)
{
    // Sleepers, units: more units than sleepers, as many, and fewer.
    struct SCase
    {
        unsigned int m_uSleepers;
        unsigned int m_uUnits;
    };
    // With 3 sleepers and 8 units, 3 are served and 5 are left to poll. With 4 and 4 nothing is
    // left on either side. With 4 and 2, two sleepers stay blocked until the later release of 2.
    for (SCase const& ro : {SCase{3, 8}, SCase{4, 4}, SCase{4, 2}})
    {
        SCOPED_TRACE(ro.m_uUnits);
        qCSemaphore oSemaphore;
        std::atomic<unsigned int> uWoken{0};
        std::vector<std::thread> vSleepers;
        for (unsigned int u = 0; u < ro.m_uSleepers; ++u)
            vSleepers.emplace_back([&] {
                oSemaphore.Acquire();
                ++uWoken;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // most are asleep by now
        oSemaphore.Release(ro.m_uUnits);
        unsigned int const uServed = std::min(ro.m_uSleepers, ro.m_uUnits);
        Clock::time_point const oStart = Clock::now();
        // Gives up after ten seconds, so that a lost wake-up shows as a wrong count in the next
        // check.
        while (uWoken.load() < uServed && MillisecondsSince(oStart) < 10000)
            std::this_thread::yield();
        EXPECT_EQ(uWoken.load(), uServed);
        // The units no sleeper took are there once, and no more.
        for (unsigned int u = uServed; u < ro.m_uUnits; ++u)
            EXPECT_TRUE(oSemaphore.TryAcquire(0));
        EXPECT_FALSE(oSemaphore.TryAcquire(0));
        // The sleepers left over wake for later units only, one each.
        EXPECT_EQ(uWoken.load(), uServed);
        // Supplies exactly the missing units, without which the joins below would not return. In
        // the first two cases this is a release of 0.
        oSemaphore.Release(ro.m_uSleepers - uServed);
        for (std::thread& o : vSleepers)
            o.join();
        EXPECT_EQ(uWoken.load(), ro.m_uSleepers);
        EXPECT_FALSE(oSemaphore.TryAcquire(10));
    }
}

TEST(qCSemaphore, EveryReleasedUnitIsTakenOnce)
{
    // Takers that block, poll and time out against releases of many sizes.
    constexpr unsigned int c_uTakers = 6;
    constexpr unsigned int c_uPerTaker = 400;
    qCSemaphore oSemaphore;
    std::atomic<unsigned int> uTaken{0};
    std::vector<std::thread> vTakers;
    for (unsigned int uTaker = 0; uTaker < c_uTakers; ++uTaker)
        vTakers.emplace_back([&, uTaker] {
            // The loop header does not advance u: an attempt that got nothing is repeated in the
            // same manner until it succeeds. Adding uTaker makes neighbouring takers start with
            // different ways of taking.
            for (unsigned int u = 0; u < c_uPerTaker;)
            {
                bool bTaken = true;
                switch ((u + uTaker) % 3)
                {
                case 0: oSemaphore.Acquire(); break;
                case 1: bTaken = oSemaphore.TryAcquire(0); break;
                default: bTaken = oSemaphore.TryAcquire(1); break;
                }
                if (bTaken)
                {
                    ++uTaken;
                    ++u;
                }
            }
        });
    unsigned int const uTotal = c_uTakers * c_uPerTaker;
    // The sizes run from 1 to 7 and start over, 28 units a cycle. For 2400 units that is 85 full
    // cycles and 20 more, released as 1, 2, 3, 4, 5 and a last 5, cut from 6 by the minimum.
    for (unsigned int uReleased = 0, uSize = 1; uReleased < uTotal; uSize = uSize % 7 + 1)
    {
        unsigned int const u = std::min(uSize, uTotal - uReleased);
        oSemaphore.Release(u);
        uReleased += u;
        // The pause gives the takers time to use up the units, so that later releases can also
        // meet threads that are asleep.
        if (uSize == 7)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (std::thread& o : vTakers)
        o.join();
    EXPECT_EQ(uTaken.load(), uTotal);
    EXPECT_FALSE(oSemaphore.TryAcquire(0));
}

TEST(qCEvent, WaitWithoutSignalReturnsAfterTheTime)
{
    qCEvent oEvent;
    Clock::time_point const oStart = Clock::now();
    oEvent.Wait(200000);
    EXPECT_GE(MillisecondsSince(oStart), 200);
    oEvent.Signal();  // nobody waits: lost
    Clock::time_point const oAgain = Clock::now();
    oEvent.Wait(50000);
    EXPECT_GE(MillisecondsSince(oAgain), 50);
}

TEST(qCEvent, OneSignalReleasesEveryWaiter)
{
    // Each waiter waits with a bound: one that missed the signal (late into
    // Wait) comes back at the bound and fails the test instead of hanging it.
    using tClock = std::chrono::steady_clock;
    // Ten seconds, well above the five allowed after the signal, so a waiter that ran into the
    // bound cannot pass for one that was woken.
    constexpr int64_t c_iBoundMicroseconds = 10000000;
    qCEvent oEvent;
    std::atomic<int> iReady{0};
    std::vector<tClock::time_point> vReleased(3);
    std::vector<std::thread> vWaiters;
    for (int t = 0; t < 3; ++t)
        vWaiters.emplace_back([&, t] {
            // Counted before Wait is entered, so a count of 3 only shows that the threads are
            // about to wait; the sleep below covers the rest.
            ++iReady;
            oEvent.Wait(c_iBoundMicroseconds);
            // Each thread writes its own element of a vector that does not change size, so no lock
            // is needed.
            vReleased[size_t(t)] = tClock::now();
        });
    while (iReady < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A signal before a waiter has started waiting would be lost: give the
    // waiters ample time to be inside Wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tClock::time_point const oSignalled = tClock::now();
    oEvent.Signal();
    for (std::thread& o : vWaiters)
        o.join();
    for (tClock::time_point const& o : vReleased)
    {
        EXPECT_GE(o, oSignalled);                                   // not before the signal
        EXPECT_LT(o - oSignalled, std::chrono::seconds(5));         // by the signal, not at the bound
    }
}
