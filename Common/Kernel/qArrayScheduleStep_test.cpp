/*
 * Checks how an array schedule step comes and goes with its objects and how it copes with changes
 * made while it runs. Each test builds a small world with its own scheduler and lettered actors;
 * one pass runs the scheduler and returns the letters in the order the updates happened. An actor
 * can carry a callback that fires once inside its update, which is how objects are added or
 * removed in the middle of a run. A count of living steps shows creation and destruction and must
 * be back at zero after each test. The main task scheduler is shared by all tests, so one that
 * starts workers must also end them.
 */
#include "Common/Kernel/qArrayScheduleStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct qCActor;

constexpr int c_iPriority = 40;
constexpr unsigned int c_uId = 8220;

struct qCWorld;

// An object updated by the array step; logs its name and may act once.
struct qCActor
{
    void Update(qSTime const& a_roTime);
    // Counts without logging; it serves as a second member for a step of another type.
    void Other(qSTime const&) { ++m_iRuns; }

    qCWorld* m_pWorld = nullptr;
    char m_cName = '?';
    // Atomic because workers update actors at the same time in a parallel run.
    std::atomic<int> m_iRuns{0};
    std::function<void(qCActor&)> m_fnOnUpdate;
};

// Counts the steps alive, so creation and destruction show.
struct qCCountedStep : qCTArrayScheduleStep<qCActor, &qCActor::Update>
{
    static inline std::atomic<int> s_iAlive{0};
    explicit qCCountedStep(qCTStr<char> const& a_rs) : qCTArrayScheduleStep<qCActor, &qCActor::Update>(a_rs) { ++s_iAlive; }
    ~qCCountedStep() override { --s_iAlive; }
};
using qCArray = qCTArrayScheduleStep<qCActor, &qCActor::Update>;

struct qCWorld
{
    qCScheduler m_oScheduler;
    // Built at full size and not resized: the step keeps plain pointers to the actors, and their
    // atomic counter makes them impossible to copy or move.
    std::vector<qCActor> m_vActors;
    std::string m_sLog;
    std::mutex m_oLogMutex;
    qSTime m_oTime;

    explicit qCWorld(unsigned int a_uCount) : m_vActors(a_uCount)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            m_vActors[u].m_pWorld = this;
            // Only the first 26 names are letters, so the test with 200 actors goes by index
            // instead.
            m_vActors[u].m_cName = char('a' + u);
        }
    }
    // Covers only the default priority and id; a test that registers under other values must
    // unregister there itself. The step is looked up again on each turn because the last removal
    // destroys it. The inner loop repeats since an actor may be registered more than once.
    ~qCWorld()
    {
        // Whatever a test left registered goes, with its step.
        for (qCActor& ro : m_vActors)
            while (qCArray* p = Step())
            {
                if (!p->m_vObjects.Find(&ro, nullptr))
                    break;
                Unregister(ro);
            }
    }
    qCActor& operator[](char c) { return m_vActors[unsigned(c - 'a')]; }

    void Register(qCActor& a_ro, bool a_bParallel = false, int a_iPriority = c_iPriority)
    {
        // Asks for the counted type, so each step a world creates this way shows in s_iAlive.
        qCArray::RegisterToSchedulerT<qCCountedStep>(m_oScheduler, a_ro, "Schedule step", a_iPriority, c_uId,
                                                     a_bParallel);
    }
    void Unregister(qCActor& a_ro, int a_iPriority = c_iPriority)
    {
        qCArray::UnregisterFromScheduler(m_oScheduler, a_ro, a_iPriority, c_uId, false);
    }
    qCArray* Step(int a_iPriority = c_iPriority)
    {
        return static_cast<qCArray*>(m_oScheduler.FindSingleStepByPriorityAndId(a_iPriority, c_uId));
    }
    std::string Pass()
    {
        m_sLog.clear();
        m_oScheduler.Run(m_oTime);
        return m_sLog;
    }
    std::string Objects(int a_iPriority = c_iPriority)
    {
        // Stays empty when there is no step, so a missing step and an empty one look the same
        // here.
        std::string s;
        if (qCArray* p = Step(a_iPriority))
            for (unsigned int u = 0; u < p->m_vObjects.GetLength(); ++u)
                s += p->m_vObjects[u]->m_cName;
        return s;
    }
};

void qCActor::Update(qSTime const& a_roTime)
{
    // Compares addresses: the time must arrive by reference all the way from Pass, not as a copy.
    EXPECT_EQ(&a_roTime, &m_pWorld->m_oTime);
    ++m_iRuns;
    {
        // The inner scope frees the log before the callback runs, so a callback does not hold up
        // other workers.
        std::lock_guard<std::mutex> oLock(m_pWorld->m_oLogMutex);
        m_pWorld->m_sLog += m_cName;
    }
    if (m_fnOnUpdate)
    {
        // Taken out before the call so that it acts once, even over several passes. The explicit
        // null is needed because a moved-from std::function is left in an unspecified state.
        auto fn = std::move(m_fnOnUpdate);
        m_fnOnUpdate = nullptr;
        fn(*this);
    }
}

class qCArrayScheduleStepTest : public ::testing::Test
{
protected:
    // Runs after the test body, when its worlds are already gone, so a step still counted here was
    // leaked.
    void TearDown() override { EXPECT_EQ(qCCountedStep::s_iAlive.load(), 0); }
};
} // namespace

TEST_F(qCArrayScheduleStepTest, OneStepPerSchedulerPriorityAndId)
{
    qCWorld o(4);
    o.Register(o['a']);
    o.Register(o['b']);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 1);
    qCArray* p = o.Step();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPriority(), c_iPriority);
    EXPECT_EQ(p->GetId(), c_uId);
    EXPECT_TRUE(p->IsDeleteOnRemove());
    EXPECT_EQ(p->m_uRunPosition, qCArray::c_uIdle);
    EXPECT_EQ(o.Pass(), "ab");

    // Another priority is another step; the first keeps its place.
    o.Register(o['c'], false, c_iPriority + 1);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 2);
    // The step with priority 41 runs before the one with 40, though it was added later.
    EXPECT_EQ(o.Pass(), "cab");
    o.Unregister(o['c'], c_iPriority + 1);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 1);

    // Unknown objects and steps change nothing.
    o.Unregister(o['d']);
    // No step has priority 7, so the call returns before touching the actor, which stays in the
    // step at 40.
    o.Unregister(o['a'], 7);
    EXPECT_EQ(o.Objects(), "ab");

    o.Unregister(o['a']);
    o.Unregister(o['b']);
    EXPECT_EQ(o.Step(), nullptr);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 0);
    EXPECT_TRUE(o.m_oScheduler.m_oSteps.IsEmpty());

    // The earlier step was destroyed, so this must build a new one rather than find the old.
    o.Register(o['b']);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 1);
    EXPECT_EQ(o.Step()->GetPriority(), c_iPriority);
    EXPECT_EQ(o.Pass(), "b");
}

// Objects a, b, c, d registered in that order; what one of them does during
// its update in the first pass.
TEST_F(qCArrayScheduleStepTest, ChangesDuringASequentialRun)
{
    // szFirst is the order of the pass in which the change happens. szAfter is both the list left
    // behind and the order of the next pass.
    struct
    {
        char const* szName;
        char cActor;
        std::function<void(qCWorld&, qCActor&)> fnAct;
        char const* szFirst;
        char const* szAfter;
    } const aCases[] = {
        {"b leaves during its update: c still runs", 'b', [](qCWorld& o, qCActor& b) { o.Unregister(b); }, "abcd",
         "acd"},
        {"b removes a, already run", 'b', [](qCWorld& o, qCActor&) { o.Unregister(o['a']); }, "abcd", "bcd"},
        {"b removes c, not run yet", 'b', [](qCWorld& o, qCActor&) { o.Unregister(o['c']); }, "abd", "abd"},
        {"b removes itself and a", 'b',
         [](qCWorld& o, qCActor& b) {
             // While b runs, the position is already 2. Removing b at index 1 lowers it to 1, then
             // removing a at index 0 lowers it to 0, where c now stands, so c and d still run.
             o.Unregister(b);
             o.Unregister(o['a']);
         },
         "abcd", "cd"},
        {"b registers e: it runs in this pass", 'b', [](qCWorld& o, qCActor&) { o.Register(o['e']); }, "abcde",
         "abcde"},
        {"d leaves as the last one", 'd', [](qCWorld& o, qCActor& d) { o.Unregister(d); }, "abcd", "abc"},
        {"b removes an unknown object", 'b', [](qCWorld& o, qCActor&) { o.Unregister(o['f']); }, "abcd", "abcd"},
    };
    for (auto const& c : aCases)
    {
        // Six actors for four registrations: e is free to join during the run, and f is never
        // registered.
        qCWorld o(6);
        for (char n : std::string("abcd"))
            o.Register(o[n]);
        auto fn = c.fnAct;
        o[c.cActor].m_fnOnUpdate = [&o, fn](qCActor& ro) { fn(o, ro); };
        EXPECT_EQ(o.Pass(), c.szFirst) << c.szName;
        EXPECT_EQ(o.Step()->m_uRunPosition, qCArray::c_uIdle) << c.szName;
        EXPECT_EQ(o.Objects(), c.szAfter) << c.szName;
        EXPECT_EQ(o.Pass(), c.szAfter) << c.szName;
    }
}

TEST_F(qCArrayScheduleStepTest, TheLastObjectLeavingDuringTheRunTakesTheStepAfterIt)
{
    qCWorld o(2);
    o.Register(o['a']);
    o['a'].m_fnOnUpdate = [&o](qCActor& a) {
        // The list is empty now, but the step is running, so unregistering leaves it alone. The
        // scheduler removes and deletes it once the run is over.
        o.Unregister(a);
        // Still linked while it runs.
        EXPECT_NE(o.Step(), nullptr);
        EXPECT_EQ(qCCountedStep::s_iAlive.load(), 1);
    };
    EXPECT_EQ(o.Pass(), "a");
    EXPECT_EQ(o.Step(), nullptr);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 0);
    EXPECT_TRUE(o.m_oScheduler.m_oSteps.IsEmpty());
}

TEST_F(qCArrayScheduleStepTest, ModeAndLock)
{
    qCWorld o(2);
    o.Register(o['a']);
    qCArray* p = o.Step();
    o.Register(o['b'], true);  // the existing step stays sequential
    EXPECT_FALSE(p->m_bParallel);
    EXPECT_FALSE(p->m_oLock.IsInitialized());
    p->SetMultiThreaded(false);
    EXPECT_FALSE(p->m_oLock.IsInitialized());
    p->SetMultiThreaded(true);
    // The repeated call returns early, so the lock is not initialised a second time.
    p->SetMultiThreaded(true);
    EXPECT_TRUE(p->m_bParallel);
    EXPECT_TRUE(p->m_oLock.IsInitialized());
    p->SetMultiThreaded(false);
    EXPECT_FALSE(p->m_oLock.IsInitialized());

    // Lives on the stack and is never added to a scheduler, so its delete-on-remove flag has no
    // effect.
    qCArray oEmpty("Schedule step");
    oEmpty.SetMultiThreaded(true);
    oEmpty.StepRun(o.m_oTime);  // no object: the wait returns at once
    EXPECT_EQ(oEmpty.m_uRunPosition, qCArray::c_uIdle);
    EXPECT_TRUE(oEmpty.CanBeRemoved());
}

// Without workers the calling thread runs the parts alone, the last index
// first, which makes the deferral visible.
TEST_F(qCArrayScheduleStepTest, ParallelRemovalsWaitForTheRunsEnd)
{
    // With workers the order of the updates would not be fixed, and the strings below could not be
    // compared.
    ASSERT_EQ(g_oMainTaskScheduler.GetWorkersCount(), 0u);
    qCWorld o(4);
    for (char n : std::string("abcd"))
        o.Register(o[n], true);
    qCArray* p = o.Step();
    ASSERT_TRUE(p->m_bParallel);
    // Actor d has the last index and so runs first, before the three it removes. The list stays
    // whole, because the task set reads it by index during the run.
    o['d'].m_fnOnUpdate = [&o, p](qCActor&) {
        EXPECT_EQ(p->m_uRunPosition, qCArray::c_uParallelRun);
        o.Unregister(o['a']);
        o.Unregister(o['b']);
        o.Unregister(o['d']);
        EXPECT_EQ(o.Objects(), "abcd");
        // Three removals are pending against four objects, so the step is not empty yet; the
        // fourth request tips it.
        EXPECT_FALSE(p->IsEmpty());
        o.Unregister(o['c']);
        EXPECT_TRUE(p->IsEmpty());
        EXPECT_NE(o.Step(), nullptr);
    };
    // All four still run, although each was unregistered during the first update.
    EXPECT_EQ(o.Pass(), "dcba");
    EXPECT_EQ(o.Step(), nullptr);
    EXPECT_EQ(qCCountedStep::s_iAlive.load(), 0);

    qCWorld o2(3);
    for (char n : std::string("abc"))
        o2.Register(o2[n], true);
    // Only one object leaves, so the step survives: a still runs in this pass, and the next one
    // gives "cb".
    o2['c'].m_fnOnUpdate = [&o2](qCActor&) { o2.Unregister(o2['a']); };
    EXPECT_EQ(o2.Pass(), "cba");
    EXPECT_EQ(o2.Objects(), "bc");
    EXPECT_EQ(o2.Step()->m_vPendingRemovals.GetLength(), 0u);
    EXPECT_EQ(o2.Pass(), "cb");
}

// Workers run the objects; every tenth object removes the one after it.
TEST_F(qCArrayScheduleStepTest, ParallelRunOnWorkers)
{
    g_oMainTaskScheduler.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(5), false, true), 3);
    {
        constexpr unsigned int c_uCount = 200;
        qCWorld o(c_uCount);
        for (qCActor& ro : o.m_vActors)
            o.Register(ro, true);
        // Twenty actors, 0 to 190, each remove their neighbour, possibly from several workers at
        // once, which puts the lock on the pending list to use.
        for (unsigned int u = 0; u < c_uCount; u += 10)
            o.m_vActors[u].m_fnOnUpdate = [&o, u](qCActor&) { o.Unregister(o.m_vActors[u + 1]); };
        o.Pass();
        // The neighbours also count one run, since their removal waits for the end.
        for (qCActor& ro : o.m_vActors)
            EXPECT_EQ(ro.m_iRuns.load(), 1) << ro.m_cName;
        // 200 - 200 / 10 leaves 180 objects.
        EXPECT_EQ(o.Step()->m_vObjects.GetLength(), c_uCount - c_uCount / 10);
        o.Pass();
        // Indices 1, 11 and so on up to 191 missed the second pass and stay at one run.
        for (unsigned int u = 0; u < c_uCount; ++u)
            EXPECT_EQ(o.m_vActors[u].m_iRuns.load(), u % 10 == 1 ? 1 : 2) << u;
    }
    // Needed so that tests which rely on the calling thread alone find no workers.
    g_oMainTaskScheduler.WaitforAllAndTerminate();
}

TEST_F(qCArrayScheduleStepTest, FixedRegistrationValues)
{
    using qCAtomStep = qCTGameAtomArrayScheduleStep<qCActor, &qCActor::Other, -2147483647, 120071810, false>;
    qCWorld o(2);
    // Passing the derived type makes the registration create that class. It is not a counted step,
    // so the checks go through the scheduler instead.
    qCAtomStep::RegisterToSchedulerT<qCAtomStep>(o.m_oScheduler, o['a'], "Schedule step", qCAtomStep::c_iPriority,
                                                 qCAtomStep::c_uId, qCAtomStep::c_bParallel);
    qCAtomStep::RegisterToSchedulerT<qCAtomStep>(o.m_oScheduler, o['b'], "Schedule step", qCAtomStep::c_iPriority,
                                                 qCAtomStep::c_uId, qCAtomStep::c_bParallel);
    qIScheduleStep* p = o.m_oScheduler.FindFirstStepById(120071810);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPriority(), -2147483647);
    o.m_oScheduler.Run(o.m_oTime);
    // The sum shows that one step served both actors, each once, even at a priority just above the
    // smallest int.
    EXPECT_EQ(o['a'].m_iRuns.load() + o['b'].m_iRuns.load(), 2);
    // Done by hand because the world's destructor looks only under the default priority and id.
    qCAtomStep::UnregisterFromScheduler(o.m_oScheduler, o['a'], qCAtomStep::c_iPriority, qCAtomStep::c_uId, false);
    qCAtomStep::UnregisterFromScheduler(o.m_oScheduler, o['b'], qCAtomStep::c_iPriority, qCAtomStep::c_uId, false);
    EXPECT_TRUE(o.m_oScheduler.m_oSteps.IsEmpty());
}
