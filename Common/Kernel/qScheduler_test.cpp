/*
 * Drives a scheduler through passes and compares what happened with short strings. A rig owns the
 * scheduler, the log and the steps; each step writes to the log from its hooks, so one string
 * fixes the order of runs, additions, removals and destructions together. The later tests use the
 * ready-made step classes with listeners, the global main scheduler between its initialisation and
 * termination calls, and the allocator's counters around a step that is destroyed after its run.
 */
#include "Common/Kernel/qScheduler.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>

namespace
{
// Steps named by one letter that write to one log: the letter when run,
// "+x" when being added, "-x" when removed, "~x" when destroyed.
struct qCRig;

struct qCStep : qIScheduleStep
{
    qCStep(qCRig& a_roRig, char a_cName, int a_iPriority);
    ~qCStep() override;
    void StepRun(qSTime const& a_roTime) override;
    void AddingToScheduler() override;
    void RemovedFromScheduler() override;
    bool CanBeRemoved() override
    {
        ++m_uAsked;
        return m_bLeave;
    }

    qCRig& m_roRig;
    char m_cName;
    bool m_bLeave = false;
    unsigned int m_uAsked = 0;
    std::function<void(qCStep&)> m_fnDuringRun;  // once, in the first pass
};

// A dying step writes to the log and looks into the map, so the rig must outlive every step made
// for it, copies on a test's stack included.
struct qCRig
{
    qCScheduler m_oScheduler;
    std::string m_sLog;
    std::map<char, qCStep*> m_mSteps;  // every step made, destroyed or not
    qSTime m_oTime;
    qSTime const* m_pSeenTime = nullptr;

    // A letter may be used once per rig: a second step under it would replace the first in the
    // map, out of the destructor's reach.
    qCStep& Make(char a_cName, int a_iPriority) { return *(m_mSteps[a_cName] = new qCStep(*this, a_cName, a_iPriority)); }
    qCStep& Add(char a_cName, int a_iPriority)
    {
        qCStep& ro = Make(a_cName, a_iPriority);
        m_oScheduler.AddStep(ro);
        return ro;
    }
    qCStep& operator[](char a_cName) { return *m_mSteps.at(a_cName); }

    std::string Pass()
    {
        m_sLog.clear();
        m_oScheduler.Run(m_oTime);
        return m_sLog;
    }
    std::string Order() const
    {
        std::string s;
        qCScheduler::tStepList const& roList = m_oScheduler.m_oSteps;
        for (qIScheduleStep* p = roList.GetFirst(); !roList.IsEnd(p); p = p->GetNext())
            s += static_cast<qCStep*>(p)->m_cName;
        return s;
    }

    ~qCRig()
    {
        // Unlinking comes first because the scheduler does not unlink what is left in it, and the
        // list must not point at deleted steps.
        while (!m_oScheduler.m_oSteps.IsEmpty())
            m_oScheduler.RemoveStep(*m_oScheduler.m_oSteps.GetFirst());
        // Each step's destructor nulls its own entry, which changes a value but not the map's
        // structure, so the loop stays valid. Steps the scheduler destroyed are null already, and
        // deleting null does nothing.
        for (auto& o : m_mSteps)
            delete o.second;
    }
};

qCStep::qCStep(qCRig& a_roRig, char a_cName, int a_iPriority)
    : qIScheduleStep(a_iPriority, "Schedule step"), m_roRig(a_roRig), m_cName(a_cName)
{
}
qCStep::~qCStep()
{
    m_roRig.m_sLog += std::string("~") + m_cName;
    // The rig deletes what the scheduler left alive.
    auto it = m_roRig.m_mSteps.find(m_cName);
    // A copy carries the letter and rig of its original, so the address is compared too; otherwise
    // a dying copy would null the original's entry and the rig would not delete it.
    if (it != m_roRig.m_mSteps.end() && it->second == this)
        it->second = nullptr;
}
void qCStep::StepRun(qSTime const& a_roTime)
{
    EXPECT_TRUE(IsRunning());
    EXPECT_EQ(m_roRig.m_oScheduler.m_pRunningStep, this);
    m_roRig.m_pSeenTime = &a_roTime;
    m_roRig.m_sLog += m_cName;
    if (m_fnDuringRun)
    {
        // Moved to a local so that the member is already empty while the callable adds or removes
        // steps. The explicit null is needed because a moved-from std::function has an unspecified
        // value, and a leftover could fire again in the second pass.
        auto fn = std::move(m_fnDuringRun);
        m_fnDuringRun = nullptr;
        fn(*this);
    }
}
void qCStep::AddingToScheduler()
{
    EXPECT_FALSE(IsLinked());
    m_roRig.m_sLog += std::string("+") + m_cName;
}
void qCStep::RemovedFromScheduler()
{
    EXPECT_FALSE(IsLinked());
    m_roRig.m_sLog += std::string("-") + m_cName;
}
} // namespace

// The list grows as a, ba, bac, bacd, baced, bacfed, and g at 300 lands behind b for bgacfed. The
// two lowest priorities test the end of the range, where comparing by subtraction would overflow,
// as 200 - INT_MIN does.
TEST(qCScheduler, OrderByDescendingPriorityEqualOnesInOrderOfAddition)
{
    qCRig o;
    o.Add('a', 200);
    o.Add('b', 300);
    o.Add('c', 200);
    o.Add('d', INT_MIN);
    o.Add('e', INT_MIN + 1);
    o.Add('f', -1);
    o.Add('g', 300);
    EXPECT_EQ(o.Order(), "bgacfed");
    EXPECT_EQ(o.Pass(), "bgacfed");
    EXPECT_EQ(o.m_pSeenTime, &o.m_oTime);
    EXPECT_EQ(o.m_oScheduler.m_oSteps.GetLength(), 7u);
    EXPECT_EQ(o.m_oScheduler.m_pRunningStep, nullptr);
}

TEST(qCScheduler, EmptyPassCallsNothing)
{
    qCRig o;
    EXPECT_EQ(o.Pass(), "");
    EXPECT_EQ(o.m_oScheduler.m_pRunningStep, nullptr);
}

// Steps a (30), b (20), c (10); what b does during its run in the first pass.
TEST(qCScheduler, ChangesDuringAPass)
{
    // In "ab-bc" a runs, b runs, b is unlinked, then c runs, so b has left before its successor
    // starts. The second pass shows that the change lasted and was made once.
    struct
    {
        char const* szName;
        std::function<void(qCRig&)> fnSetUp;
        char const* szFirstPass;
        char const* szSecondPass;
        char const* szOrderAfter;
    } const aCases[] = {
        {"b leaves through CanBeRemoved", [](qCRig& o) { o['b'].m_bLeave = true; }, "ab-bc", "ac", "ac"},
        {"b leaves and is destroyed",
         [](qCRig& o) {
             // Leaving is what triggers the destruction; the flag alone does nothing while the
             // step stays.
             o['b'].m_bLeave = true;
             o['b'].SetDeleteOnRemove(true);
         },
         "ab-b~bc", "ac", "ac"},
        {"b adds a lower step: it runs in this pass",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.Add('d', 15); }; }, "ab+ddc", "abdc", "abdc"},
        {"b adds an equal step: it goes after b and runs in this pass",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.Add('d', 20); }; }, "ab+ddc", "abdc", "abdc"},
        {"b adds a higher step: it first runs in the next pass",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.Add('d', 25); }; }, "ab+dc", "adbc", "adbc"},
        {"b removes the step after it: it does not run",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.m_oScheduler.RemoveStep(o['c']); }; }, "ab-c", "ab",
         "ab"},
        {"b removes the step before it",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.m_oScheduler.RemoveStep(o['a']); }; }, "ab-ac", "bc",
         "bc"},
        {"b asks to leave at its run's end",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep& b) { o.m_oScheduler.RemoveStepAtRunEnd(b, false); }; },
         "ab-bc", "ac", "ac"},
        {"the request names c but applies to b, whose run ends next",
         [](qCRig& o) { o['b'].m_fnDuringRun = [&o](qCStep&) { o.m_oScheduler.RemoveStepAtRunEnd(o['c'], true); }; },
         "ab-b~bc", "ac", "ac"},
    };
    for (auto const& c : aCases)
    {
        qCRig o;
        o.Add('a', 30);
        o.Add('b', 20);
        o.Add('c', 10);
        // Comes after the three additions because it looks b up by letter. The callables it stores
        // refer to this rig, which outlives both passes.
        c.fnSetUp(o);
        EXPECT_EQ(o.Pass(), c.szFirstPass) << c.szName;
        EXPECT_EQ(o.Pass(), c.szSecondPass) << c.szName;
        EXPECT_EQ(o.Order(), c.szOrderAfter) << c.szName;
        EXPECT_FALSE(o.m_oScheduler.m_bRemoveAtRunEnd) << c.szName;
        EXPECT_FALSE(o.m_oScheduler.m_bDestroyAtRunEnd) << c.szName;
        EXPECT_EQ(o.m_oScheduler.m_pRunningStep, nullptr) << c.szName;
    }
}

TEST(qCScheduler, LeavingAtRunEndSkipsTheQuestion)
{
    qCRig o;
    // Both ways out are open: b would answer true, and it also asks to leave. The request wins
    // without CanBeRemoved being called. As b is not destroyed, the reference stays valid for the
    // checks below.
    qCStep& b = o.Add('b', 0);
    b.m_bLeave = true;
    b.m_fnDuringRun = [&o](qCStep& s) { o.m_oScheduler.RemoveStepAtRunEnd(s, false); };
    EXPECT_EQ(o.Pass(), "b-b");
    EXPECT_EQ(b.m_uAsked, 0u);
    EXPECT_FALSE(b.IsLinked());
}

TEST(qCScheduler, RemoveStepNeverDestroys)
{
    qCRig o;
    qCStep& a = o.Add('a', 0);
    a.SetDeleteOnRemove(true);
    o.m_oScheduler.RemoveStep(a);
    // No "~a" follows although the flag is set, so a is still alive and may be read below.
    EXPECT_EQ(o.m_sLog, "+a-a");
    EXPECT_EQ(a.m_pNext, nullptr);
    EXPECT_EQ(a.m_pPrevious, nullptr);
    EXPECT_EQ(a.m_pOwner, nullptr);
    EXPECT_TRUE(o.m_oScheduler.m_oSteps.IsEmpty());
    // Unlinked, it may be added again.
    o.m_oScheduler.AddStep(a);
    EXPECT_EQ(o.Pass(), "a");
}

TEST(qCScheduler, Finds)
{
    qCRig o;
    o.Add('a', 10).SetId(7);
    o.Add('b', 20).SetId(8);
    o.Add('c', 5).SetId(7);
    qCScheduler const& ro = o.m_oScheduler;
    // List order is b, a, c, so the search for id 7 meets a before c.
    EXPECT_EQ(ro.FindFirstStepById(7), &o['a']);
    EXPECT_EQ(ro.FindFirstStepById(9), nullptr);
    EXPECT_EQ(ro.FindFirstStepByPriorityAndId(5, 7), &o['c']);
    EXPECT_EQ(ro.FindFirstStepByPriorityAndId(20, 7), nullptr);  // priority present, other id
    EXPECT_EQ(ro.FindSingleStepByPriorityAndId(20, 8), &o['b']);
    EXPECT_EQ(ro.FindSingleStepByPriorityAndId(30, 8), nullptr);
}

TEST(qIScheduleStep, ConstructionAndCopy)
{
    qCRig o;
    qCStep& a = o.Add('a', -4);
    a.SetId(99);
    a.SetDeleteOnRemove(true);
    qCCallScheduleStep oStep(12, "Schedule step");
    EXPECT_EQ(oStep.GetPriority(), 12);
    EXPECT_EQ(oStep.GetId(), 0u);
    EXPECT_FALSE(oStep.IsDeleteOnRemove());
    EXPECT_FALSE(oStep.IsRunning());
    EXPECT_FALSE(oStep.IsLinked());

    // The links and the delete flag stay behind, as they must for an object on the stack, which no
    // scheduler may destroy. The copy dies before the rig, whose log its destructor writes to.
    qCStep oCopy(a);
    EXPECT_EQ(oCopy.GetPriority(), -4);
    EXPECT_EQ(oCopy.GetId(), 99u);
    EXPECT_FALSE(oCopy.IsDeleteOnRemove());
    EXPECT_FALSE(oCopy.IsLinked());
    EXPECT_EQ(oCopy.m_pNext, nullptr);
}

namespace
{
struct qCListenerScheduler
{
    virtual ~qCListenerScheduler() = default;
    virtual void OnTime(qSTime const& a_roTime) { m_sLog += "base " + std::to_string(int(a_roTime.m_fTime)) + ";"; }
    std::string m_sLog;
};
struct qCDerivedListener : qCListenerScheduler
{
    void OnTime(qSTime const& a_roTime) override { m_sLog += "derived " + std::to_string(int(a_roTime.m_fTime)) + ";"; }
};
} // namespace

TEST(qCCallScheduleStep, CallsItsCallableThroughTheObject)
{
    qCScheduler oScheduler;
    qCCallScheduleStep oStep(0, "Schedule step");
    oScheduler.AddStep(oStep);
    qSTime oTime;
    oTime.m_fTime = 4;
    oScheduler.Run(oTime);  // unset: nothing

    qCDerivedListener oListener;
    // The method is named through the base class, but a pointer to a virtual member function
    // dispatches on the object's real type, hence "derived 4;".
    oStep.m_oCall = qCTCall1<qSTime const&, void>(static_cast<qCListenerScheduler*>(&oListener), &qCListenerScheduler::OnTime);
    oScheduler.Run(oTime);
    EXPECT_EQ(oListener.m_sLog, "derived 4;");
    // oStep is destroyed before oScheduler, so it has to leave the list first.
    oScheduler.RemoveStep(oStep);
}

TEST(qCMainScheduler, PreModulesUpdateStepLivesBetweenInitAndTerm)
{
    EXPECT_EQ(*qCTSingleton<qCMainScheduler>::_GrabPointer(), &g_oMainScheduler);
    EXPECT_EQ(g_oMainScheduler.GrabPreModulesUpdateStep(), nullptr);

    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::Utilities);
    qCSignalScheduleStep* pStep = g_oMainScheduler.GrabPreModulesUpdateStep();
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->GetPriority(), 300);
    EXPECT_EQ(g_oMainScheduler.FindFirstStepByPriorityAndId(300, 0), pStep);

    // Its callables run first in the frame, in connection order.
    qCCallScheduleStep oModule(200, "Input module");
    qCListenerScheduler a, b;
    // b is connected here and to the signal, so one pass gives it two entries and a one.
    oModule.m_oCall = qCTCall1<qSTime const&, void>(&b, &qCListenerScheduler::OnTime);
    g_oMainScheduler.AddStep(oModule);
    pStep->m_oSignal.Add(&a, &qCListenerScheduler::OnTime);
    pStep->m_oSignal.Add(&b, &qCListenerScheduler::OnTime);
    qSTime oTime;
    oTime.m_fTime = 2;
    g_oMainScheduler.Run(oTime);
    EXPECT_EQ(a.m_sLog, "base 2;");
    EXPECT_EQ(b.m_sLog, "base 2;base 2;");
    // oModule lives on this stack while the scheduler is global, so it must be unlinked before the
    // test returns.
    g_oMainScheduler.RemoveStep(oModule);

    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::Utilities);
    EXPECT_EQ(g_oMainScheduler.GrabPreModulesUpdateStep(), nullptr);
    EXPECT_TRUE(g_oMainScheduler.m_oSteps.IsEmpty());
}

namespace
{
// The alignment exceeds the usual default of operator new, so a new-expression picks the overload
// taking std::align_val_t. CanBeRemoved answers true, which makes the first run the last.
struct alignas(64) qCWideStep : qIScheduleStep
{
    qCWideStep() : qIScheduleStep(0, "Schedule step") {}
    void StepRun(qSTime const&) override { m_af[0] += 1; }
    bool CanBeRemoved() override { return true; }
    float m_af[16] = {};
};
} // namespace

TEST(qIScheduleStep, StepsComeFromTheGeneralAllocatorAndGoBackAfterTheirLastRun)
{
    uint64_t const uAllocated = g_sTotalAlloc.load();
    uint64_t const uReleased = g_sTotalDealloc.load();
    qCWideStep* p = new qCWideStep;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(g_sTotalAlloc.load() - uAllocated, sizeof(qCWideStep));
    p->SetDeleteOnRemove(true);
    qCScheduler oScheduler;
    oScheduler.AddStep(*p);
    // The run destroys the step, so p dangles from here on.
    oScheduler.Run(qSTime());
    EXPECT_TRUE(oScheduler.m_oSteps.IsEmpty());
    // The full derived size comes back, although the scheduler holds the step as a qIScheduleStep.
    EXPECT_EQ(g_sTotalDealloc.load() - uReleased, sizeof(qCWideStep));
}
