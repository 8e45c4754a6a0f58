// The failure function, its re-entry guard, the fatal message and exit code,
// and the comparison checks that must never raise anything.
#include "Common/Kernel/qAssertion.h"

#include "Common/Kernel/qFreeAllocator.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTaskScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The process exit status keeps the low 8 bits of the code passed to exit().
constexpr int c_iFatalExitStatus = 1000 & 0xFF;
// The default message box prints title, colon, message. The death tests look for this text in the
// child's standard error.
constexpr char const* c_szFatalLine = "Fatal error: A fatal error occurred";

struct qSMessage
{
    std::string m_sMessage;
    std::string m_sTitle;
};
std::vector<qSMessage> s_aoMessages;
std::vector<qSMessage> s_aoFailures;    // texts of the records the recorder saw
// What _RecordFailure returns. With false, a qCAssertTrigger would end the test process itself, so
// SetUp puts it back to true.
bool s_bAnswer = true;
bool s_bRunningSeen = false;

void _RecordMessage(char const* a_szMessage, char const* a_szTitle)
{
    s_aoMessages.push_back({a_szMessage, a_szTitle});
}

// Samples the running flag from inside the call, the one moment when it should be set, and copies
// the texts so they outlive the record.
bool _RecordFailure(qCAssertParam const& a_roParam)
{
    s_bRunningSeen = qAssertion::IsFailureRunning();
    s_aoFailures.push_back({a_roParam.m_szText1, a_roParam.m_szText2});
    return s_bAnswer;
}

// Re-enters Failure while the outer call still holds the running flag, so the inner call aborts
// before it reaches any failure function.
bool _FailAgain(qCAssertParam const& a_roParam)
{
    return qAssertion::Failure(a_roParam);
}

class qAssertionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_aoMessages.clear();
        s_aoFailures.clear();
        s_bAnswer = true;
        s_bRunningSeen = false;
        // Both hooks are process-wide, so the current ones are saved before the recorder replaces
        // the message box. The failure function stays as it was; tests that need a recorder
        // install it themselves.
        m_pfSavedFailure = qAssertion::GetFailureFunction();
        m_pfSavedMessageBox = qAssertion::_GetMessageBoxPf();
        qAssertion::_SetMessageBoxPf(&_RecordMessage);
    }
    // The next test, in this process, finds the hooks as the start-up left them.
    void TearDown() override
    {
        qAssertion::SetFailureFunction(m_pfSavedFailure);
        qAssertion::_SetMessageBoxPf(m_pfSavedMessageBox);
    }
    qAssertion::tFailurePf m_pfSavedFailure = nullptr;
    qAssertion::tMessageBoxPf m_pfSavedMessageBox = nullptr;
};
} // namespace

TEST_F(qAssertionTest, TypeLabels)
{
    EXPECT_TRUE(qAssertion::GetTypeLabel(qAssertion::eAssertion).Equals("Assertion"));
    EXPECT_TRUE(qAssertion::GetTypeLabel(qAssertion::eWarning).Equals("Warning"));
    EXPECT_TRUE(qAssertion::GetTypeLabel(qAssertion::eWarning).IsConst());
}

TEST_F(qAssertionTest, DefaultFailureShowsOneMessageForAnAssertionOnly)
{
    qCAssertParam const oWarning("a", "b", 1, qAssertion::eWarning);
    EXPECT_TRUE(qAssertion::DefaultFailure(oWarning));
    EXPECT_TRUE(s_aoMessages.empty());

    qCAssertParam const oAssertion("a", "b", 2, qAssertion::eAssertion);
    EXPECT_FALSE(qAssertion::DefaultFailure(oAssertion));
    ASSERT_EQ(s_aoMessages.size(), 1u);
    EXPECT_EQ(s_aoMessages[0].m_sMessage, "A fatal error occurred");
    EXPECT_EQ(s_aoMessages[0].m_sTitle, "Fatal error");
}

TEST_F(qAssertionTest, FailureCallsTheFunctionUnderTheRunningFlagAndReturnsItsAnswer)
{
    qAssertion::SetFailureFunction(&_RecordFailure);
    EXPECT_EQ(qAssertion::GetFailureFunction(), &_RecordFailure);
    // The second round also proves that the flag was cleared after the first: had it stayed set,
    // the next Failure would abort the process.
    for (bool const bAnswer : {true, false})
    {
        s_bAnswer = bAnswer;
        s_bRunningSeen = false;
        EXPECT_EQ(qAssertion::Failure(qCAssertParam("x", "y", 3, qAssertion::eAssertion)), bAnswer);
        EXPECT_TRUE(s_bRunningSeen);
        EXPECT_FALSE(qAssertion::IsFailureRunning());
    }
    ASSERT_EQ(s_aoFailures.size(), 2u);
    EXPECT_EQ(s_aoFailures[1].m_sMessage, "x");
    EXPECT_EQ(s_aoFailures[1].m_sTitle, "y");
}

TEST_F(qAssertionTest, NullFailureFunctionIsRefusedWithTheFatalMessage)
{
    qAssertion::SetFailureFunction(&_RecordFailure);
    qAssertion::SetFailureFunction(nullptr);
    // The refused null leaves the recorder in place. The refusal shows the fatal message directly,
    // without raising a failure.
    EXPECT_EQ(qAssertion::GetFailureFunction(), &_RecordFailure);
    ASSERT_EQ(s_aoMessages.size(), 1u);
    EXPECT_EQ(s_aoMessages[0].m_sMessage, "A fatal error occurred");
}

TEST_F(qAssertionTest, WarningTriggerCarriesOn)
{
    qAssertion::SetFailureFunction(&_RecordFailure);
    {
        // The trigger does not look at the type itself; the process survives because the recorder
        // answers true.
        qCAssertTrigger oTrigger("w1", "w2", 4, qAssertion::eWarning);
        EXPECT_TRUE(s_aoFailures.empty());      // reported when the scope ends
    }
    ASSERT_EQ(s_aoFailures.size(), 1u);
    EXPECT_EQ(s_aoFailures[0].m_sMessage, "w1");
}

TEST_F(qAssertionTest, ComparisonChecksRaiseNothing)
{
    qAssertion::SetFailureFunction(&_RecordFailure);
    qAssertion::TestUIntEq(1, 2, true, "t_uLength", "0", __LINE__);
    qAssertion::TestUIntEq(0, 0, false, "m_uLength", "0", __LINE__);
    // From here on, most of the calls pass values for which the named comparison is false, such as
    // 1 > 2, so a check that had an effect would show up in the recorders.
    qAssertion::TestUIntGt(1, 2, "t_uLength", "a_uIndex", __LINE__);
    qAssertion::TestIntEq(-1, 1, true, "a", "b", __LINE__);
    qAssertion::TestIntGt(-1, 1, "a", "b", __LINE__);
    qAssertion::TestFloatGt(0.0f, 1.0f, "a", "b", __LINE__);
    qAssertion::TestFloatGte(0.0f, 1.0f, "a", "b", __LINE__);
    qAssertion::TestPtrEq(nullptr, nullptr, false, "a_pVal1", "__null", __LINE__);
    EXPECT_TRUE(s_aoFailures.empty());
    EXPECT_TRUE(s_aoMessages.empty());
}

TEST_F(qAssertionTest, AddNextCopiesTheValueAndLinksTheNode)
{
    char acValue[] = "value";
    qCAssertNode oFirst{"first", "v0", nullptr};
    qCAssertNode* const pNext = oFirst.AddNext("second", acValue);
    // Changing the caller's buffer after the call shows that the node holds its own copy of the
    // value. The name is kept as a plain pointer, which is fine for a literal.
    acValue[0] = 'X';
    ASSERT_EQ(oFirst.m_pNext, pNext);
    EXPECT_STREQ(pNext->m_szName, "second");
    EXPECT_STREQ(pNext->m_szValue, "value");
    EXPECT_EQ(pNext->m_pNext, nullptr);
    // The kernel never frees them; the test does, to keep the leak checker quiet.
    std::free(const_cast<char*>(pNext->m_szValue));
    // The node was built in a malloc block and has a trivial destructor, so free is enough. Its
    // name is a literal and must not be freed.
    std::free(pNext);
}

TEST(qAssertionInitTerm, HoldsItsPlaceInTheStartUpOrder)
{
    qCGlobalFunction::List* const pList = qCGlobalFunction::GetGlobalList();
    ASSERT_NE(pList, nullptr);
    std::vector<unsigned int> auPriorities;
    // Walks the list that static qCGlobalFunction objects join at start-up. Comparing whole
    // vectors demands exactly one entry for this function, so a missing or a double registration
    // fails too.
    for (qCGlobalFunction* p = pList->GetFirst(); !qCGlobalFunction::List::IsEnd(p); p = p->GetNext())
        if (p->m_pfFunction == &_qInitTermAssertion)
            auPriorities.push_back(p->GetPriority());
    EXPECT_EQ(auPriorities, std::vector<unsigned int>{9999u});
}

using qAssertionDeathTest = qAssertionTest;

TEST_F(qAssertionDeathTest, AssertionTriggerShowsTheMessageAndExitsWith1000)
{
    // Null brings back the box that writes to standard error. A recorder would fill a vector in
    // the child process, which the parent cannot see.
    qAssertion::_SetMessageBoxPf(nullptr);
    // The default failure function shows the message and answers false for an assertion, so the
    // trigger's destructor exits with 1000. The parent sees 1000 & 0xFF = 232.
    EXPECT_EXIT(
        { qCAssertTrigger oTrigger("t", "u", 5, qAssertion::eAssertion); },
        ::testing::ExitedWithCode(c_iFatalExitStatus), c_szFatalLine);
}

TEST_F(qAssertionDeathTest, FatalErrorsExitWith1000EvenWhenTheFunctionCarriesOn)
{
    qAssertion::_SetMessageBoxPf(nullptr);
    // Type 2 is above eWarning, so the label table is never read. The default function answers
    // false, and the process ends in the trigger inside _Fatal.
    EXPECT_EXIT(qAssertion::GetTypeLabel(2), ::testing::ExitedWithCode(c_iFatalExitStatus), c_szFatalLine);
    qAssertion::SetFailureFunction(&_RecordFailure);
    // Here the recorder answers true, so the trigger returns and the exit call at the end of
    // _Fatal ends the process. No message is shown, hence the empty pattern.
    EXPECT_EXIT(qAssertion::_Fatal("a", "b", 6), ::testing::ExitedWithCode(c_iFatalExitStatus), "");
}

TEST_F(qAssertionDeathTest, FailureInsideAFailureStopsTheProgram)
{
    qAssertion::SetFailureFunction(&_FailAgain);
    // A warning would normally carry on, but the guard is tested before the type is looked at, so
    // the nested call ends in SIGABRT rather than an exit code.
    EXPECT_EXIT(qAssertion::Failure(qCAssertParam("a", "b", 7, qAssertion::eWarning)),
                ::testing::KilledBySignal(SIGABRT), "");
}

// A fatal error must end the process whatever it interrupts. Each child bounds
// itself with an alarm, so a fatal path that hangs fails the test instead of
// holding the run.
namespace
{
// When the alarm fires, its signal kills the child, which ExitedWithCode does not accept as a
// normal exit.
constexpr unsigned int c_uChildSeconds = 20;

// Gives a slot back to its pool when the static objects are destroyed.
struct qSSlotKeptToTheEnd
{
    qCFreeAllocator* m_pPool;
    void* m_pSlot;
    ~qSSlotKeptToTheEnd() { m_pPool->Deallocate(m_pSlot); }
};

// The first part a worker runs fails; every other part never finishes (a
// second failure meanwhile would be a failure inside a failure).
class qCFailingOnAWorkerSet : public qITaskSet
{
public:
    qCFailingOnAWorkerSet() : qITaskSet(64) {}
    void ExecuteRange(qCTaskSetPartition, unsigned int a_uThread) override
    {
        // The exchange lets a single worker through. A second _Fatal during the first would abort,
        // and the child would end by signal instead of with status 232.
        if (a_uThread != 0 && !m_bFailed.exchange(true))
            qAssertion::_Fatal("qCFailingOnAWorkerSet", "worker", __LINE__);
        // The set can therefore never complete, so the process ends through the worker's failure
        // and not because the wait returned.
        for (;;)
            qThread::LocalSleep(1000);
    }
    std::atomic<bool> m_bFailed{false};
};
} // namespace

TEST_F(qAssertionDeathTest, FatalErrorUnderThePoolsMutexEndsTheProcessPromptly)
{
    qAssertion::_SetMessageBoxPf(nullptr);
    auto const pfRun = [] {
        alarm(c_uChildSeconds);
        qCFreeAllocator::InitializeAll();
        qCFreeAllocator* const pPool = qCFreeAllocator::GetOrRequest(40);
        // Static, so an exit that ran static destructors would call Deallocate while this thread
        // still holds the pools' mutex. The process must end without getting there.
        static qSSlotKeptToTheEnd s_oKept{pPool, pPool->Allocate()};
        qCFreeAllocator oUnclaimed;
        oUnclaimed.Allocate();  // fatal with the pools' mutex held
    };
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(c_iFatalExitStatus), c_szFatalLine);
}

TEST_F(qAssertionDeathTest, FatalErrorUnderATaskQueueMutexEndsTheProcessPromptly)
{
    qAssertion::_SetMessageBoxPf(nullptr);
    auto const pfRun = [] {
        alarm(c_uChildSeconds);
        static qCTaskScheduler s_oPool;  // its destructor takes the queue mutex
        s_oPool.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(3), false, true), 2);
        // Taken after Initialize and never released, so the static scheduler's destructor would
        // block on it if the fatal path ran that destructor.
        s_oPool.m_oQueueMutex.Lock();
        qAssertion::_Fatal("queue", "held", __LINE__);
    };
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(c_iFatalExitStatus), c_szFatalLine);
}

TEST_F(qAssertionDeathTest, FatalErrorOnAWorkerWhileTheMainThreadWaitsEndsTheProcessPromptly)
{
    qAssertion::_SetMessageBoxPf(nullptr);
    auto const pfRun = [] {
        alarm(c_uChildSeconds);
        g_oMainTaskScheduler.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(3), false, true), 2);
        qCFailingOnAWorkerSet oSet;
        g_oMainTaskScheduler.AddTaskSetToPipe(oSet);
        // The main thread is still waiting here when a worker fails, so the exit must not depend
        // on this call returning.
        g_oMainTaskScheduler.WaitforTaskSet(oSet);
    };
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(c_iFatalExitStatus), c_szFatalLine);
}
