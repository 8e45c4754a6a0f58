// The undo processor: steps closed by stop points, nested and failing actions,
// and what is undone, destroyed or kept.
#include "Common/Kernel/qUndo.h"

#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace
{
// Records in order what happens to the logged actions: "do A", "undo A" and "~A" for an action A.
// The tests compare the whole list, so a wrong order or a missing destruction shows as well as a
// wrong result. Stop points write nothing here.
std::vector<std::string> g_vLogUndo;

// An action that logs what happens to it; its Do may run nested work first.
class qCLoggedAction : public qIUndoAction
{
public:
    qCLoggedAction(char const* a_szName, bool a_bSucceeds = true, std::function<void()> a_fNested = {})
        : m_sName(a_szName), m_bSucceeds(a_bSucceeds), m_fNested(std::move(a_fNested))
    {
    }
    ~qCLoggedAction() override { g_vLogUndo.push_back("~" + m_sName); }
    bool Do() override
    {
        g_vLogUndo.push_back("do " + m_sName);
        // Runs after the action's own "do" entry and before the result is known, so nested work
        // lands on the stack above this action even when it goes on to fail.
        if (m_fNested)
            m_fNested();
        return m_bSucceeds;
    }
    void         Undo() override { g_vLogUndo.push_back("undo " + m_sName); }
    qCTStr<char> GetActionName() override { return "qCLoggedAction"_qs; }

    std::string           m_sName;
    bool                  m_bSucceeds;
    std::function<void()> m_fNested;
};

// Actions are handed over in blocks of the general allocator.
template <class... A> qCLoggedAction& Make(A&&... a_Args)
{
    // The processor destroys an action by running its destructor and giving the block back to
    // qCBasicAllocator, so an action made with plain new must not be handed to it.
    void* const p = qCBasicAllocator::Allocate(sizeof(qCLoggedAction), alignof(qCLoggedAction));
    return *::new (p) qCLoggedAction(std::forward<A>(a_Args)...);
}

// The stack as names, stop points as "|".
std::string Stack(qCUndoActionProcessor const& a_rP)
{
    std::string s;
    qCTVector<qIUndoAction*> const& v = a_rP.GetStack();
    // The cast holds because the tests push only logged actions and stop points, and the stop
    // points are sorted out first.
    for (unsigned int u = 0; u < v.m_uLength; ++u)
        s += v.m_ptData[u]->IsStopPoint() ? "|" : static_cast<qCLoggedAction*>(v.m_ptData[u])->m_sName;
    return s;
}

class qCUndoActionProcessorTest : public ::testing::Test
{
protected:
    // The log is global, and the previous test's processor adds its "~" entries when its fixture
    // is destroyed, after that test's last check.
    void SetUp() override { g_vLogUndo.clear(); }
    qCUndoActionProcessor m_oP;
};

TEST_F(qCUndoActionProcessorTest, ExecuteClosesTheStepAndUndoEmptiesIt)
{
    qCLoggedAction& a = Make("A");
    EXPECT_TRUE(m_oP.Execute(a));
    EXPECT_EQ(Stack(m_oP), "A|");
    EXPECT_EQ(a.m_pProcessor, &m_oP);
    EXPECT_FALSE(m_oP.IsExecuting());

    EXPECT_TRUE(m_oP.Undo());
    EXPECT_EQ(Stack(m_oP), "");
    // The stop point went first but logs nothing. The action is destroyed by now, so a must not be
    // used from here on.
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"do A", "undo A", "~A"}));
    EXPECT_FALSE(m_oP.Undo());
    EXPECT_EQ(m_oP.GetStack().GetCapacity(), 0u);
}

TEST_F(qCUndoActionProcessorTest, OneUndoRevertsOneStepNewestFirst)
{
    m_oP.Execute(Make("A"));
    m_oP.ExecuteNoStopPoint(Make("B"));
    m_oP.ExecuteNoStopPoint(Make("C"));
    m_oP.AddStopPoint();
    ASSERT_EQ(Stack(m_oP), "A|BC|");
    g_vLogUndo.clear();

    EXPECT_TRUE(m_oP.Undo());
    EXPECT_EQ(Stack(m_oP), "A|");
    // The closing stop point is skipped, C and B are reverted, and the loop ends at the stop point
    // that closes A, which stays.
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"undo C", "~C", "undo B", "~B"}));

    EXPECT_TRUE(m_oP.Undo());
    EXPECT_EQ(Stack(m_oP), "");
}

TEST_F(qCUndoActionProcessorTest, UndoOfAnOpenStepStopsAtThePreviousStopPoint)
{
    m_oP.Execute(Make("A"));
    m_oP.ExecuteNoStopPoint(Make("B"));
    m_oP.AddRecordOnly(Make("R"));
    EXPECT_EQ(Stack(m_oP), "A|BR");
    // The top is R, not a stop point, so none is skipped: R and B go and the loop halts at A's
    // stop point.
    m_oP.Undo();
    EXPECT_EQ(Stack(m_oP), "A|");
}

TEST_F(qCUndoActionProcessorTest, StopPointsNeverFollowEachOther)
{
    m_oP.AddStopPoint();
    EXPECT_EQ(Stack(m_oP), "");
    m_oP.Execute(Make("A"));
    // Execute has already closed the step, so both extra requests find a stop point on top and add
    // nothing.
    m_oP.AddStopPoint();
    m_oP.AddStopPoint();
    EXPECT_EQ(Stack(m_oP), "A|");

    qCUndoActionStopPoint stop;
    EXPECT_TRUE(stop.IsStopPoint());
    EXPECT_TRUE(stop.Stringize().Equals("StopPoint"));
    EXPECT_TRUE(stop.GetActionName().Equals("qCUndoActionStopPoint"));
    // Holds for 64-bit builds: the virtual table pointer and m_pProcessor, 8 bytes each.
    EXPECT_EQ(sizeof(qCUndoActionStopPoint), 16u);
}

TEST_F(qCUndoActionProcessorTest, RecordOnlyNeitherDoesNorClaimsTheAction)
{
    qCLoggedAction& r = Make("R");
    m_oP.AddRecordOnly(r);
    // Only ExecuteNoStopPoint sets the processor, and a recorded action does not pass through it.
    EXPECT_EQ(r.m_pProcessor, nullptr);
    EXPECT_TRUE(g_vLogUndo.empty());
    EXPECT_EQ(r.Stringize().GetLength(), 0u);
}

TEST_F(qCUndoActionProcessorTest, FailedActionTakesWhatItPushedWithItUndoingNothing)
{
    m_oP.Execute(Make("A"));
    g_vLogUndo.clear();
    qCUndoActionProcessor& p = m_oP;
    qCLoggedAction& failing = Make("F", false, [&p] {
        p.ExecuteNoStopPoint(Make("N1"));
        p.AddRecordOnly(Make("N2"));
    });
    EXPECT_FALSE(m_oP.Execute(failing));
    EXPECT_EQ(Stack(m_oP), "A|");
    // F sat at index 2 with N1 and N2 above it, so the stack is popped back to length 2. N2 has no
    // "do" entry because it was only recorded, and the failed Execute adds no stop point.
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"do F", "do N1", "~N2", "~N1", "~F"}));
}

TEST_F(qCUndoActionProcessorTest, NestedActionsBelongToTheOuterStep)
{
    qCUndoActionProcessor& p = m_oP;
    bool                   executingInside = false;
    m_oP.Execute(Make("O", true, [&p, &executingInside] {
        p.ExecuteNoStopPoint(Make("I1"));
        p.ExecuteNoStopPoint(Make("I2"));
        executingInside = p.IsExecuting();
    }));
    EXPECT_TRUE(executingInside);
    // O is pushed before its Do runs, so the nested actions lie above it and are reverted before
    // it.
    EXPECT_EQ(Stack(m_oP), "OI1I2|");
    g_vLogUndo.clear();
    m_oP.Undo();
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"undo I2", "~I2", "undo I1", "~I1", "undo O", "~O"}));
}

TEST_F(qCUndoActionProcessorTest, NestedExecuteLeavesTheOuterExecutionMarked)
{
    qCUndoActionProcessor& p = m_oP;
    bool                   afterInner = false;
    m_oP.Execute(Make("O", true, [&p, &afterInner] {
        p.Execute(Make("I"));
        afterInner = p.IsExecuting();
    }));
    EXPECT_TRUE(afterInner);
    EXPECT_FALSE(m_oP.IsExecuting());
    // The inner Execute closes the step, so the outer one finds a stop point on top and adds no
    // second.
    EXPECT_EQ(Stack(m_oP), "OI|");
}

TEST_F(qCUndoActionProcessorTest, ClearStackDestroysWithoutUndoing)
{
    m_oP.Execute(Make("A"));
    m_oP.ExecuteNoStopPoint(Make("B"));
    g_vLogUndo.clear();
    m_oP.ClearStack();
    EXPECT_EQ(Stack(m_oP), "");
    // Clearing goes from the bottom up, so A is destroyed before B, the reverse of the order in
    // which undoing destroys them.
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"~A", "~B"}));
    EXPECT_EQ(m_oP.GetStack().GetCapacity(), 0u);
}

TEST_F(qCUndoActionProcessorTest, DestructionReleasesEveryAction)
{
    {
        qCUndoActionProcessor local;
        local.Execute(Make("X"));
        local.ExecuteNoStopPoint(Make("Y"));
    }
    EXPECT_EQ(g_vLogUndo, (std::vector<std::string>{"do X", "do Y", "~X", "~Y"}));
}
} // namespace
