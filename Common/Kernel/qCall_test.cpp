/*
 * Exercises the callables and signals of qCall.h by letting small listeners write what they
 * receive into a text log, then comparing the whole text, so a wrong order, a missing call and an
 * extra call all show up. The char-named listeners share g_sLogCall, which outlives each test and
 * therefore has to be cleared before the emission under check. A listener's m_pfAction runs inside
 * the emission that called it; that is how the tests add, remove or send while a signal is busy.
 * The queued signal tests also swap the assertion handler for one that records who caused a
 * warning.
 */
#include "Common/Kernel/qCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
std::string g_sLogCall;

// On(1) on listener 'a' logs "a1", so an expected text such as "a1b1" reads as a list of calls in
// order.
struct qCListener
{
    char m_cName;
    std::function<void()> m_pfAction;

    explicit qCListener(char a_cName) : m_cName(a_cName) {}
    void On(int a_i)
    {
        g_sLogCall += m_cName;
        g_sLogCall += std::to_string(a_i);
        // Runs after the entry is written, so whatever the action triggers is logged behind the
        // listener's own entry. The owner test at the end relies on this when it compares the log
        // with "[a1".
        if (m_pfAction)
            m_pfAction();
    }
    void Other(int) { g_sLogCall += '!'; }
    void OnPair(int a_i, char a_c)
    {
        g_sLogCall += m_cName;
        g_sLogCall += std::to_string(a_i);
        g_sLogCall += a_c;
    }
};

// Offers a virtual and a const non-virtual member function, so both kinds can be bound to a
// callable.
struct qCBase
{
    virtual ~qCBase() = default;
    virtual int Get() { return 1; }
    int Plus(int a_i) const { return m_iValue + a_i; }
    int m_iValue = 10;
};

struct qCDerived : qCBase
{
    int Get() override { return 2; }
};

struct qCPadding
{
    long m_aiPad[3] = {};
};

// The member function's class is the second base: the object pointer needs an adjustment.
struct qCMixed : qCPadding, qCBase
{
};

typedef qCTCall1<int> Call;
} // namespace

TEST(qCTCall, EqualWhenObjectAndMemberFunctionAreEqual)
{
    qCListener oA('a'), oB('b');
    // Rows differ in one part at a time: the function, the object, or whether anything is bound.
    // Each row goes through both == and !=, so the two operators cannot drift apart.
    struct Case
    {
        Call m_o1, m_o2;
        bool m_bEqual;
    } const aCases[] = {
        {Call(&oA, &qCListener::On), Call(&oA, &qCListener::On), true},
        {Call(&oA, &qCListener::On), Call(&oA, &qCListener::Other), false},
        {Call(&oA, &qCListener::On), Call(&oB, &qCListener::On), false},
        {Call(), Call(), true},
        {Call(), Call(&oA, &qCListener::On), false},
    };
    for (Case const& c : aCases)
    {
        EXPECT_EQ(c.m_o1 == c.m_o2, c.m_bEqual);
        EXPECT_EQ(c.m_o1 != c.m_o2, !c.m_bEqual);
    }
    EXPECT_FALSE(Call().IsSet());
    EXPECT_TRUE(Call(&oA, &qCListener::On).IsSet());
}

TEST(qCTCall, CallsDispatchOnTheObject)
{
    qCDerived oDerived;
    // Bound through qCBase::Get, yet the override has to run: 2 is the derived answer, 1 would be
    // the base one.
    qCTCall0<int> oVirtual(&oDerived, &qCBase::Get);
    EXPECT_EQ(oVirtual.Call(), 2);

    qCMixed oMixed;
    // Differs from the default 10, so Call(2) gives 42 only when Plus reads this very object; a
    // fresh one would give 12.
    oMixed.m_iValue = 40;
    qCTCall1<int, int> oConst(&oMixed, &qCBase::Plus);
    EXPECT_EQ(oConst.Call(2), 42);
    EXPECT_EQ(qCTCall0<int>(&oMixed, &qCBase::Get).Call(), 1);

    // An empty callable does nothing and answers the empty result.
    EXPECT_EQ(qCTCall0<int>().Call(), 0);
    g_sLogCall.clear();
    Call().Call(3);
    EXPECT_EQ(g_sLogCall, "");
}

TEST(qCTCallSignal, CallsInOrderOfAdditionAndRemovesTheFirstCopyOnly)
{
    qCListener oA('a'), oB('b');
    qCTCallSignal1<int> oSignal;
    g_sLogCall.clear();
    oSignal.Call(0);
    EXPECT_EQ(g_sLogCall, "");

    oSignal.Add(&oA, &qCListener::On);
    oSignal.Add(Call(&oB, &qCListener::On));
    oSignal.Add(&oA, &qCListener::On);
    oSignal.Call(1);
    EXPECT_EQ(g_sLogCall, "a1b1a1");

    g_sLogCall.clear();
    // The list is a, b, a and both a entries compare equal. Taking the first leaves b, a and logs
    // "b2a2"; taking the last would log "a2b2".
    oSignal.Remove(Call(&oA, &qCListener::On));
    oSignal.Remove(Call(&oB, &qCListener::Other));  // not in the signal: nothing
    oSignal.Call(2);
    EXPECT_EQ(g_sLogCall, "b2a2");

    // Copied while b is still listed, so the removal on the next line must not reach the copy.
    qCTCallSignal1<int> oCopy(oSignal);
    oSignal.Remove(Call(&oB, &qCListener::On));
    g_sLogCall.clear();
    oCopy.Call(3);
    EXPECT_EQ(g_sLogCall, "b3a3");
}

TEST(qCTCallSignal, AdditionsDuringAnEmissionWaitForTheNextOne)
{
    qCListener oA('a'), oB('b'), oC('c');
    qCTCallSignal1<int> oSignal;
    oSignal.Add(&oA, &qCListener::On);
    oSignal.Add(&oB, &qCListener::On);
    // The action clears itself, so c is added a single time although a is called in both
    // emissions.
    oA.m_pfAction = [&] { oSignal.Add(&oC, &qCListener::On); oA.m_pfAction = nullptr; };
    g_sLogCall.clear();
    oSignal.Call(1);
    EXPECT_EQ(g_sLogCall, "a1b1");
    g_sLogCall.clear();
    oSignal.Call(2);
    EXPECT_EQ(g_sLogCall, "a2b2c2");
}

TEST(qCTCallSignal, ARemovalDuringAnEmissionNeverReadsPastTheEnd)
{
    qCListener oA('a'), oB('b');
    qCTCallSignal1<int> oSignal;
    oSignal.Add(&oA, &qCListener::On);
    oSignal.Add(&oB, &qCListener::On);
    // The plain signal skips b for the rest of this emission. The same situation is the "a removes
    // itself" row of the qCTCallSafeSignal1 test, where nobody is skipped.
    oA.m_pfAction = [&] { oSignal.Remove(Call(&oA, &qCListener::On)); };
    g_sLogCall.clear();
    oSignal.Call(1);  // b moved to a's place, past the bound that is left
    EXPECT_EQ(g_sLogCall, "a1");
    EXPECT_EQ(oSignal.GetCount(), 1u);
}

TEST(qCTCallSignal, TwoArguments)
{
    qCListener oA('a');
    qCTCallSignal2<int, char> oSignal;
    oSignal.Add(&oA, &qCListener::OnPair);
    g_sLogCall.clear();
    oSignal.Call(4, 'x');
    EXPECT_EQ(g_sLogCall, "a4x");
}

TEST(qCTCallSafeSignal1, RemovalsAndAdditionsDuringAnEmission)
{
    // Each row installs an action on one of the listeners a, b, c and gives the log of a single
    // emission. Removing an entry already called must not skip the ones behind it, removing one
    // still ahead must silence it, and an added one is called in the same emission, unlike in the
    // plain signal.
    struct Case
    {
        char const* m_szWhat;
        std::function<void(qCTCallSafeSignal1<int>&, qCListener*)> m_pfSetUp;
        char const* m_szExpected;
    } const aCases[] = {
        {"nothing", [](qCTCallSafeSignal1<int>&, qCListener*) {}, "a1b1c1"},
        {"a removes itself",
         [](qCTCallSafeSignal1<int>& s, qCListener* o) { o[0].m_pfAction = [&s, o] { s.Remove(Call(&o[0], &qCListener::On)); }; },
         "a1b1c1"},
        {"b removes a",
         [](qCTCallSafeSignal1<int>& s, qCListener* o) { o[1].m_pfAction = [&s, o] { s.Remove(Call(&o[0], &qCListener::On)); }; },
         "a1b1c1"},
        {"a removes c",
         [](qCTCallSafeSignal1<int>& s, qCListener* o) { o[0].m_pfAction = [&s, o] { s.Remove(Call(&o[2], &qCListener::On)); }; },
         "a1b1"},
        {"a adds d",
         [](qCTCallSafeSignal1<int>& s, qCListener* o) { o[0].m_pfAction = [&s, o] { s.Add(&o[3], &qCListener::On); }; },
         "a1b1c1d1"},
        {"c removes a and b",
         [](qCTCallSafeSignal1<int>& s, qCListener* o) {
             // c is the last entry, so both removals shift entries that have already run and the
             // log stays complete.
             o[2].m_pfAction = [&s, o] {
                 s.Remove(Call(&o[0], &qCListener::On));
                 s.Remove(Call(&o[1], &qCListener::On));
             };
         },
         "a1b1c1"},
    };
    for (Case const& c : aCases)
    {
        // Built anew for each row because the actions and the list would otherwise carry over.
        // Index 3, listener d, stays out of the signal until the "a adds d" row adds it.
        qCListener ao[4] = {qCListener('a'), qCListener('b'), qCListener('c'), qCListener('d')};
        qCTCallSafeSignal1<int> oSignal;
        for (int i = 0; i < 3; ++i)
            oSignal.Add(&ao[i], &qCListener::On);
        c.m_pfSetUp(oSignal, ao);
        g_sLogCall.clear();
        oSignal.Call(1);
        EXPECT_EQ(g_sLogCall, c.m_szExpected) << c.m_szWhat;
        // 0xFFFFFFFF is the idle value of m_uNextCall; each row must end there, whatever was
        // removed or added on the way.
        EXPECT_EQ(oSignal.m_uNextCall, 0xFFFFFFFFu) << c.m_szWhat;
    }
}

TEST(qCTCallSafeSignal1, IdleAfterEveryEmissionAndInertWhenReentered)
{
    qCTCallSafeSignal1<int> oSignal;
    oSignal.Call(0);
    EXPECT_EQ(oSignal.m_uNextCall, 0xFFFFFFFFu);

    qCListener oA('a'), oB('b');
    oSignal.Add(&oA, &qCListener::On);
    oSignal.Add(&oB, &qCListener::On);
    // If the inner call emitted, a would run its action again and recurse without end. The
    // expected log has no 9 in it, and b still gets its turn from the outer call.
    oA.m_pfAction = [&] { oSignal.Call(9); };
    g_sLogCall.clear();
    oSignal.Call(1);
    EXPECT_EQ(g_sLogCall, "a1b1");
    EXPECT_FALSE(oSignal.IsEmitting());
}

TEST(qCTCallSafeSignal1Proxy, DestroyingAConnectedHandleRemovesItsCallable)
{
    qCListener oA('a'), oB('b');
    qCTCallSafeSignal1<int> oSignal;
    // Added without a handle, so it must survive the handle's end: "b1a1" becomes "b2", not an
    // empty log.
    oSignal.Add(&oB, &qCListener::On);
    {
        qCTCallSafeSignal1Proxy<int> oHandle;
        oHandle.Connect(oSignal, Call(&oA, &qCListener::On));
        EXPECT_TRUE(oHandle.IsConnected());
        g_sLogCall.clear();
        oSignal.Call(1);
        EXPECT_EQ(g_sLogCall, "b1a1");
    }
    g_sLogCall.clear();
    oSignal.Call(2);
    EXPECT_EQ(g_sLogCall, "b2");

    {
        qCTCallSafeSignal1Proxy<int> oHandle;
        oHandle.Connect(oSignal, Call(&oA, &qCListener::On));
        oHandle.Disconnect();
        EXPECT_FALSE(oHandle.IsConnected());
        EXPECT_EQ(oHandle.m_oCall, Call());
        oSignal.Add(&oA, &qCListener::On);  // added by someone else: the disconnected handle leaves it
    }
    // b and the a added by hand make 2. A handle that still removed its former callable on
    // destruction would leave 1.
    EXPECT_EQ(oSignal.GetCount(), 2u);
}

TEST(qCTCallSignal, RemoveLastTakesTheLastEqualCopyOnly)
{
    qCListener oA('a'), oB('b');
    qCTCallSignal1<int> oSignal;
    oSignal.RemoveLast(Call(&oA, &qCListener::On));  // empty: nothing
    oSignal.Add(&oA, &qCListener::On);
    oSignal.Add(&oB, &qCListener::On);
    oSignal.Add(&oA, &qCListener::On);
    // From a, b, a this leaves a, b and logs "a1b1"; Remove would have left b, a.
    oSignal.RemoveLast(Call(&oA, &qCListener::On));
    oSignal.RemoveLast(Call(&oB, &qCListener::Other));  // not in the signal: nothing
    g_sLogCall.clear();
    oSignal.Call(1);
    EXPECT_EQ(g_sLogCall, "a1b1");
    oSignal.RemoveLast(Call(&oA, &qCListener::On));
    g_sLogCall.clear();
    oSignal.Call(2);
    EXPECT_EQ(g_sLogCall, "b2");
}

namespace
{
// Counts the warnings raised while it lives, then puts the old handler back.
struct qSCallTestWarnings
{
    // Static because Record is installed as a plain function and has no instance to write to. Two
    // instances alive at once would share the list, and the later one would clear it.
    static inline std::vector<std::string> s_vWho;
    static bool Record(qCAssertParam const& a_ro)
    {
        s_vWho.push_back(a_ro.m_szText1);
        return true;
    }
    // The handler is saved in the initialiser list, before the body replaces it; the destructor
    // needs that value to restore it.
    qSCallTestWarnings() : m_pfSaved(qAssertion::GetFailureFunction())
    {
        s_vWho.clear();
        qAssertion::SetFailureFunction(&Record);
    }
    ~qSCallTestWarnings() { qAssertion::SetFailureFunction(m_pfSaved); }
    qAssertion::tFailurePf m_pfSaved;
};

// Refuses to keep odd values.
struct qSCallTestKeepEven
{
    typedef int tKept;
    // The return value decides, not a_riKept, which is filled in both cases: 3 gives false, 4
    // gives true.
    static bool Keep(int a_i, int& a_riKept)
    {
        a_riKept = a_i;
        return a_i % 2 == 0;
    }
    static int Get(int a_i) { return a_i; }
    static void Free(int&) {}
};

// Has a log of its own, so a test can check that two listeners received the same sequence. Each
// entry ends in a space, hence the trailing space in expected texts.
struct qSCallTestText
{
    std::string m_sLog;
    std::function<void(std::string const&)> m_pfAction;
    void On(std::string const& a_rs)
    {
        m_sLog += a_rs + ' ';
        if (m_pfAction)
            m_pfAction(a_rs);
    }
};
} // namespace

// Sent from inside: kept as copies (the sender's text changes at once) and
// emitted in order once the outer emission returns, those sent by kept ones last.
TEST(qCTCallQueuedSignal1, SendsFromInsideAnEmissionComeAfterItInOrder)
{
    qCTCallQueuedSignal1<std::string const&> oSignal;
    qSCallTestText oA, oB;
    oSignal.Add(&oA, &qSCallTestText::On);
    oSignal.Add(&oB, &qSCallTestText::On);
    oA.m_pfAction = [&oSignal](std::string const& a_rs) {
        std::string s = a_rs + "x";
        if (a_rs == "1")
        {
            oSignal.Send(s, "test");
            s = "changed";
            oSignal.Send("1y", "test");
        }
        else if (a_rs == "1x")
            oSignal.Send(s, "test");
    };
    // Emitting "1" queues "1x" and "1y". Emitting "1x" then queues "1xx" behind the waiting "1y",
    // and the last two send nothing, which ends the chain.
    oSignal.Send("1", "test");
    EXPECT_EQ(oA.m_sLog, "1 1x 1y 1xx ");
    EXPECT_EQ(oB.m_sLog, oA.m_sLog);
    EXPECT_FALSE(oSignal.IsEmitting());
    EXPECT_EQ(oSignal.GetQueuedCount(), 0u);
}

TEST(qCTCallQueuedSignal1, AListenerThatAlwaysSendsStopsAtTheCapForEachOuterSend)
{
    qSCallTestWarnings oWarnings;
    qCTCallQueuedSignal1<std::string const&> oSignal;
    qSCallTestText oA;
    unsigned int uCalls = 0;
    // Sends on every call without a condition, so the cap alone ends the loop.
    oA.m_pfAction = [&](std::string const&) {
        ++uCalls;
        oSignal.Send("again", "the sender");
    };
    oSignal.Add(&oA, &qSCallTestText::On);
    for (int iRound = 1; iRound <= 2; ++iRound)
    {
        uCalls = 0;
        oSignal.Send("go", "the sender");
        // The outer "go" is one call and each accepted "again" one more. The send made by the last
        // of them is refused and raises the single warning of the round.
        EXPECT_EQ(uCalls, 1u + qCTCallQueuedSignal1<std::string const&>::c_uMaxQueued) << iRound;
        // The warnings are not cleared between rounds, so one is expected after the first and two
        // after the second. The second round also shows that the cap counts afresh for each outer
        // send.
        EXPECT_EQ(oWarnings.s_vWho, std::vector<std::string>(iRound, "the sender")) << iRound;
        EXPECT_EQ(oSignal.GetQueuedCount(), 0u);
    }
}

TEST(qCTCallQueuedSignal1, RefusedArgumentsAreDroppedWithAWarning)
{
    qSCallTestWarnings oWarnings;
    qCTCallQueuedSignal1<int, qSCallTestKeepEven> oSignal;
    qCListener oA('a');
    // Clears itself first, so the queued 4 does not send again when it is delivered.
    oA.m_pfAction = [&] {
        oA.m_pfAction = nullptr;
        oSignal.Send(3, "odd");
        oSignal.Send(4, "even");
    };
    oSignal.Add(&oA, &qCListener::On);
    g_sLogCall.clear();
    // Odd as well, yet delivered without a warning: Keep matters for sends that have to wait, not
    // for the outer one.
    oSignal.Send(1, "outer");
    EXPECT_EQ(g_sLogCall, "a1a4");
    EXPECT_EQ(oWarnings.s_vWho, std::vector<std::string>{"odd"});
}

// An owner's delivery wraps the emission; a send from its own part (outside
// the emission) nests, one from a listener waits.
TEST(qCTCallQueuedSignal1, AnOwnersDeliveryReplacesThePlainEmission)
{
    struct qSOwner
    {
        qCTCallQueuedSignal1<int> m_oSignal;
        void Deliver(int a_i)
        {
            g_sLogCall += '[';
            // The emission covers this line only. A send from a listener lands inside it and
            // waits, while the Send(5) below comes after it and is delivered at once, within the
            // outer Deliver.
            m_oSignal.Call(a_i);
            g_sLogCall += ']';
            if (a_i == 1)
                Send(5);
        }
        // The waiting 2 is delivered through Deliver too, as the brackets in "[a2]" show.
        void Send(int a_i) { m_oSignal.Send(a_i, "owner", qCTCall1<int>(this, &qSOwner::Deliver)); }
    } oOwner;
    qCListener oA('a');
    oA.m_pfAction = [&] {
        // Holds only in the first delivery, so 2 is sent once. The 5 is nested in that delivery
        // and therefore precedes the 2, giving "[a1][a5][a2]".
        if (g_sLogCall == "[a1")
            oOwner.Send(2);
    };
    oOwner.m_oSignal.Add(&oA, &qCListener::On);
    g_sLogCall.clear();
    oOwner.Send(1);
    EXPECT_EQ(g_sLogCall, "[a1][a5][a2]");
}
