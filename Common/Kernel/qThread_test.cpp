#include "Common/Kernel/qThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

#include "Common/Kernel/qMutex.h"

namespace
{
typedef std::chrono::steady_clock Clock;

int64_t MillisecondsSinceThread(Clock::time_point a_o)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_o).count();
}

struct qSStackProbe
{
    size_t m_sStack = 0;
    size_t m_sFree = 0;  // bytes between the entry's frame and the stack's end
    bool m_bMain = true;
    uint64_t m_uId = 0;
};

// Stands for the thread-local storage of the many libraries a program may load.
thread_local char t_aLargeThreadLocal[32768];

void ProbeStack(void* a_p)
{
    t_aLargeThreadLocal[0] = 1;
    qSStackProbe* const p = static_cast<qSStackProbe*>(a_p);
    pthread_attr_t oAttr;
    pthread_getattr_np(pthread_self(), &oAttr);
    pthread_attr_getstacksize(&oAttr, &p->m_sStack);
    void* pLowest = nullptr;
    size_t sSize = 0;
    pthread_attr_getstack(&oAttr, &pLowest, &sSize);
    pthread_attr_destroy(&oAttr);
    char cHere = 0;
    p->m_sFree = static_cast<size_t>(reinterpret_cast<uintptr_t>(&cHere) - reinterpret_cast<uintptr_t>(pLowest));
    p->m_bMain = qThread::IsMain();
    p->m_uId = qThread::GetLocalId();
}
} // namespace

TEST(qThread, StackSizesAreRaisedToTheMinimum)
{
    size_t const sMinimum = PTHREAD_STACK_MIN > 8192 ? PTHREAD_STACK_MIN : 8192;
    struct Case
    {
        uint64_t m_uAsked;
        size_t m_sExpected;
    } const aCases[] = {{4096, sMinimum}, {65536, 65536}};
    for (Case const& c : aCases)
    {
        qCThreadStart oSettings("probe"_qs, c.m_uAsked, static_cast<qThreadPriority::EType>(3), false, true);
        qSStackProbe oProbe;
        uint64_t uId = 0;
        qThreadHandle h = qThread::Start(oSettings, &ProbeStack, &oProbe, &uId);
        ASSERT_NE(h, qThreadHandle(0));
        EXPECT_EQ(uId, static_cast<uint64_t>(h));
        EXPECT_EQ(oSettings.m_pfEntry, &ProbeStack);
        qThread::Join(h);
        // The thread sanitizer enlarges every stack it is asked for, and the
        // system may hand out a cached stack somewhat larger than asked; a
        // refused size would give its default of megabytes instead.
        EXPECT_GE(oProbe.m_sStack, c.m_sExpected) << c.m_uAsked;
        EXPECT_LT(oProbe.m_sStack, size_t(1) << 20) << c.m_uAsked;
        // The thread-local storage of every loaded module comes out of the
        // stack too: what the entry has left is still about what was asked.
        EXPECT_GE(oProbe.m_sFree + 8192, c.m_sExpected) << c.m_uAsked;
        EXPECT_FALSE(oProbe.m_bMain);
        EXPECT_EQ(oProbe.m_uId, uId);
    }
}

TEST(qThread, MainThreadIsTheOneThatInitialised)
{
    EXPECT_TRUE(qThread::IsMain());
    EXPECT_EQ(qThread::GetMainId(), qThread::GetLocalId());
    EXPECT_GE(qThread::GetHardwareThreadsCount(), 1u);
}

TEST(qThread, DefaultSettings)
{
    qCThreadStart const o = qCThreadStart::Default();
    EXPECT_TRUE(o.m_sName.Equals("qThread"));
    EXPECT_EQ(o.m_uStackSize, 65536u);
    EXPECT_EQ(static_cast<int>(o.m_ePriority), 3);
    EXPECT_TRUE(o.m_bJoinable);
    EXPECT_FALSE(o.m_bRunThreadFunctions);
}

namespace
{
void ReleaseSemaphore(void* a_p)
{
    static_cast<qCSemaphore*>(a_p)->Release(1);
}
} // namespace

TEST(qThread, DetachedThreadsRunWithoutJoin)
{
    static qCSemaphore s_oDone;  // outlives the detached thread
    static qCThreadStart s_oSettings("detached"_qs, 65536, static_cast<qThreadPriority::EType>(3), false, false);
    EXPECT_NE(qThread::Start(s_oSettings, &ReleaseSemaphore, &s_oDone, nullptr), qThreadHandle(0));
    EXPECT_TRUE(s_oDone.TryAcquire(10000));
}

TEST(qThread, SettingsMayBeReleasedByTheEntry)
{
    // The entry owns its settings and frees them; nothing may touch them after.
    qCThreadStart* const pSettings = new qCThreadStart(qCThreadStart::Default());
    qThreadHandle const hThread =
        qThread::Start(*pSettings, [](void* a_p) { delete static_cast<qCThreadStart*>(a_p); }, pSettings, nullptr);
    ASSERT_NE(hThread, qThreadHandle(0));
    qThread::Join(hThread);
}

namespace
{
std::string g_sLogThread;
qCMutex g_oLogMutex;

void Log(char const* a_sz)
{
    g_oLogMutex.Lock();
    g_sLogThread += a_sz;
    g_oLogMutex.Unlock();
}
void FirstThreadFunction(bool a_bStart)
{
    Log(a_bStart ? "1+" : "1-");
}
void SecondThreadFunction(bool a_bStart)
{
    Log(a_bStart ? "2+" : "2-");
}
void Body(void*)
{
    Log("body");
}
} // namespace

TEST(qCThreadFunction, ThreadsThatAskRunThemAroundTheirEntry)
{
    g_sLogThread.clear();
    unsigned int const uOthers = qCThreadFunction::InvokeAll(true);
    qCThreadFunction::InvokeAll(false);
    qCThreadFunction oNull(nullptr);
    EXPECT_FALSE(oNull.Invoke(true));
    {
        qCThreadFunction oFirst(&FirstThreadFunction, "first");
        qCThreadFunction oSecond(&SecondThreadFunction, "second");
        EXPECT_EQ(qCThreadFunction::InvokeAll(true) - uOthers, 2u);
        EXPECT_EQ(g_sLogThread, "2+1+");  // first to last: the latest registration first
        g_sLogThread.clear();
        qCThreadFunction::InvokeAll(false);

        for (bool bRun : {false, true})
        {
            g_sLogThread.clear();
            qCThreadStart oSettings = qCThreadStart::Default();
            oSettings.m_bRunThreadFunctions = bRun;
            qThread::Join(qThread::Start(oSettings, &Body, nullptr, nullptr));
            EXPECT_EQ(g_sLogThread, bRun ? "2+1+body2-1-" : "body");
        }
    }
    g_sLogThread.clear();
    EXPECT_EQ(qCThreadFunction::InvokeAll(true), uOthers);
    qCThreadFunction::InvokeAll(false);
    EXPECT_EQ(g_sLogThread, "");
}

namespace
{
// Polls its stop flag; records what it saw of itself.
class qCPoller : public qIThread
{
public:
    std::atomic<bool> m_bLocal{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_iTurns{0};

    void Run() override
    {
        m_bLocal = IsLocal();
        m_bRunning = true;
        while (!IsStopRequired())
        {
            ++m_iTurns;
            qThread::LocalSleep(1000);
        }
    }
};
} // namespace

TEST(qIThread, StartStopAndJoin)
{
    qCPoller oThread;
    EXPECT_FALSE(oThread.IsStarted());
    EXPECT_EQ(oThread.GetId(), 0u);
    ASSERT_NE(oThread.Start(qCThreadStart::Default()), qThreadHandle(0));
    EXPECT_TRUE(oThread.IsStarted());
    EXPECT_NE(oThread.GetId(), 0u);
    EXPECT_FALSE(oThread.IsLocal());
    while (!oThread.m_bRunning)
        qThread::LocalYield();
    EXPECT_TRUE(oThread.m_bLocal);

    // Running: a try or a short timed join does not join, and the timed one really waits.
    EXPECT_FALSE(oThread.TryJoin());
    Clock::time_point const oStart = Clock::now();
    EXPECT_FALSE(oThread.TimedJoin(50000));
    EXPECT_GE(MillisecondsSinceThread(oStart), 50);
    EXPECT_TRUE(oThread.IsStarted());

    oThread.RequireStop();
    EXPECT_TRUE(oThread.IsStopRequired());
    oThread.Join();
    EXPECT_FALSE(oThread.IsStarted());
    EXPECT_EQ(oThread.GetId(), 0u);

    // It may be started anew; a timed join of a thread that ends in time joins it.
    oThread.Start(qCThreadStart::Default());
    EXPECT_TRUE(oThread.TimedJoin(10000000));
    EXPECT_FALSE(oThread.IsStarted());
    EXPECT_FALSE(oThread.TryJoin());  // nothing to join
}

TEST(qCProcThread, RunsItsFunction)
{
    qCSemaphore oDone;
    qCProcThread oThread(&ReleaseSemaphore, &oDone);
    oThread.Start(qCThreadStart::Default());
    EXPECT_TRUE(oDone.TryAcquire(10000));
    oThread.Join();
}

TEST(qThread, SleepLastsAtLeastTheTime)
{
    Clock::time_point const oStart = Clock::now();
    qThread::LocalSleep(20000);
    EXPECT_GE(MillisecondsSinceThread(oStart), 20);
}
