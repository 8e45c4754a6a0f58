// The messenger: order and re-entrancy of a dispatch, removal from inside a
// message, the functor and relay forms, and no heap use once the pool has grown.
#include "Common/Engine/qMessenger.h"

#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks a message queue through receivers that append their letter and the argument's number to
// one shared log string, so a single text comparison proves which calls ran and in what order.
// Receivers can also queue, remove or clear messages from inside their own call, which is how
// changes during a running dispatch are reached. The log outlives a test, so each test clears it
// before it dispatches. The last test compares an allocation counter instead of the log.
std::string g_sLogMessenger;

class qCReceiver : public qIBase
{
public:
    explicit qCReceiver(char a_c, qCMessenger* a_pMessenger = nullptr) : m_c(a_c), m_pMessenger(a_pMessenger) {}

    virtual void OnMessage(qCNativeUnion const& a_roArgument)
    {
        // One call leaves one token: receiver 'a' with value 1 adds "a1 ", trailing space
        // included.
        g_sLogMessenger += m_c;
        g_sLogMessenger += std::to_string(a_roArgument.m_uValue);
        g_sLogMessenger += ' ';
    }
    // Queues a message to the next receiver while being called.
    void Chain(qCNativeUnion const& a_roArgument)
    {
        OnMessage(a_roArgument);
        // The value goes up by one so the chained call can be told from its cause: Chain with 1
        // logs "a1 " and queues a 2 for the next receiver.
        m_pMessenger->AddMessage().Set(*m_pNext, &qCReceiver::OnMessage, qCNativeUnion(a_roArgument.m_uValue + 1, 1));
    }
    void RemoveNext(qCNativeUnion const& a_roArgument)
    {
        OnMessage(a_roArgument);
        m_pMessenger->RemoveAllMessagesTo(*m_pNext);
    }
    void RemoveSelf(qCNativeUnion const& a_roArgument)
    {
        OnMessage(a_roArgument);
        m_pMessenger->RemoveAllMessagesTo(*this);
    }
    void ClearAll(qCNativeUnion const& a_roArgument)
    {
        OnMessage(a_roArgument);
        m_pMessenger->Clear();
    }

    char m_c;
    // Both pointers are dereferenced untested: Chain and RemoveNext need the two of them,
    // RemoveSelf and ClearAll only the messenger, and OnMessage neither.
    qCMessenger* m_pMessenger;
    qCReceiver* m_pNext = nullptr;
};

// Virtual member functions reach the target's own override.
class qCLoudReceiver : public qCReceiver
{
public:
    using qCReceiver::qCReceiver;
    void OnMessage(qCNativeUnion const& a_roArgument) override
    {
        g_sLogMessenger += "LOUD ";
        qCReceiver::OnMessage(a_roArgument);
    }
};

qCNativeUnion _Arg(uint64_t a_u) { return qCNativeUnion(a_u, 1); }
} // namespace

TEST(qMessenger, ADispatchRunsUntilTheQueueIsEmptyInOrder)
{
    qCMessenger oMessenger;
    g_sLogMessenger.clear();
    oMessenger.Dispatch();   // empty: nothing
    EXPECT_EQ(g_sLogMessenger, "");

    qCReceiver oA('a', &oMessenger), oB('b', &oMessenger);
    qCLoudReceiver oC('c', &oMessenger);
    oA.m_pNext = &oB;
    oMessenger.AddMessage().Set(oA, &qCReceiver::Chain, _Arg(1));
    // Bound through the base class's member pointer, yet "LOUD " must appear, because a call
    // through a pointer to a virtual member is dispatched on the object.
    oMessenger.AddMessage().Set(oC, &qCReceiver::OnMessage, _Arg(7));
    qCMessage& roEmpty = oMessenger.AddMessage();   // never filled: ignored
    EXPECT_TRUE(roEmpty.m_oArgument.IsVoid());
    // The delegate is typed on qIBase, so the derived member pointer has to be cast to the base
    // form. That is valid only because the object behind it really is a qCReceiver.
    qCTDelegate<qIBase, void, qCNativeUnion const&> oDelegate{&oB, static_cast<qCMessage::tMethod>(&qCReceiver::OnMessage)};
    oMessenger.AddMessage().Set(oDelegate, _Arg(9));
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "a1 LOUD c7 b9 b2 ");   // the chained message runs last, in the same dispatch
    EXPECT_EQ(oMessenger.GetCount(), 0u);
}

TEST(qMessenger, MessagesCanBeRemovedFromInsideAMessage)
{
    qCMessenger oMessenger;
    qCReceiver oA('a', &oMessenger), oB('b', &oMessenger), oC('c', &oMessenger);
    oA.m_pNext = &oB;

    g_sLogMessenger.clear();
    // The a message removes both b messages, the one before c's and the one after it, so only c's
    // 3 is left to run.
    oMessenger.AddMessage().Set(oA, &qCReceiver::RemoveNext, _Arg(1));
    oMessenger.AddMessage().Set(oB, &qCReceiver::OnMessage, _Arg(2));
    oMessenger.AddMessage().Set(oC, &qCReceiver::OnMessage, _Arg(3));
    oMessenger.AddMessage().Set(oB, &qCReceiver::OnMessage, _Arg(4));
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "a1 c3 ");

    // Removing the messages of the running target, or clearing the queue, from
    // inside a message leaves the running one alone (ASan watches).
    g_sLogMessenger.clear();
    // RemoveSelf logs first and then drops a's waiting 2; c's 3 belongs to another target and
    // still runs.
    oMessenger.AddMessage().Set(oA, &qCReceiver::RemoveSelf, _Arg(1));
    oMessenger.AddMessage().Set(oA, &qCReceiver::OnMessage, _Arg(2));
    oMessenger.AddMessage().Set(oC, &qCReceiver::OnMessage, _Arg(3));
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "a1 c3 ");
    g_sLogMessenger.clear();
    oMessenger.AddMessage().Set(oA, &qCReceiver::ClearAll, _Arg(1));
    oMessenger.AddMessage().Set(oC, &qCReceiver::OnMessage, _Arg(2));
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "a1 ");

    // Clear outside a dispatch drops everything uncalled.
    g_sLogMessenger.clear();
    oMessenger.AddMessage().Set(oC, &qCReceiver::OnMessage, _Arg(1));
    oMessenger.Clear();
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "");
}

TEST(qMessenger, FunctorsAndRelaysNeedWhatTheyCall)
{
    qCReceiver oA('a');
    qCMessageFunctor::tCallback const pfCallback = [](qIBase& a_ro, qCNativeUnion const& a_roArgument)
    { static_cast<qCReceiver&>(a_ro).OnMessage(a_roArgument); };
    // Only oFull has both an object and a callback. The other two must be passed over in silence,
    // so three queued functors add just one "a1 ".
    qCMessageFunctor oFull(oA, pfCallback), oNoObject(pfCallback), oNoCallback(oA);
    qCMessageRelay oRelay(qCTCall1<qCNativeUnion const&>(&oA, &qCReceiver::OnMessage)), oEmptyRelay;

    qCMessenger oMessenger;
    g_sLogMessenger.clear();
    for (qCMessageFunctor* p : {&oFull, &oNoObject, &oNoCallback})
        oMessenger.AddMessage().Set(*p, _Arg(1));
    oMessenger.AddMessage().Set(oRelay, _Arg(2));
    oMessenger.AddMessage().Set(oEmptyRelay, _Arg(3));
    oMessenger.Dispatch();
    EXPECT_EQ(g_sLogMessenger, "a1 a2 ");

    // A message also works without a messenger. The log is not cleared here, so "a5 " lands behind
    // the two earlier tokens.
    qCMessage oDirect;
    oDirect.Set(oRelay, _Arg(5));
    oDirect.Send();
    EXPECT_EQ(g_sLogMessenger, "a1 a2 a5 ");
}

TEST(qMessenger, NoHeapUseOnceThePoolHasGrown)
{
    qCMessenger oMessenger;
    qCReceiver oA('a');
    auto _Round = [&] {
        // All 1000 messages wait at the same time before the dispatch, so the pool has to grow to
        // that size in the first round.
        for (unsigned int u = 0; u < 1000; ++u)
            oMessenger.AddMessage().Set(oA, &qCReceiver::OnMessage, qCNativeUnion::Void);
        g_sLogMessenger.clear();
        oMessenger.Dispatch();
    };
    _Round();
    // Taken after the first round: an equal second load must leave the counter at this value.
    uint64_t const uAllocated = g_sTotalAlloc.load();
    _Round();
    g_sLogMessenger.clear();
    g_sLogMessenger.shrink_to_fit();
    EXPECT_EQ(g_sTotalAlloc.load(), uAllocated);
}
