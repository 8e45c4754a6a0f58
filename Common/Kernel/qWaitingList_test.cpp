/*
 * Drives the waiting list through updates and compares the resulting queue order and called flags.
 * Holders take their calls between updates, and the next update sends those tickets to the back
 * and grants calls from the front. Most checks go through a helper that owns the tickets and
 * renders the queue as a string, where position shows order and upper case shows a called ticket.
 */
#include "Common/Kernel/qWaitingList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A list of named tickets, emptied at the end.
struct qCQueue
{
    // Sized once in the constructor and never resized, because the list links the tickets by
    // address and they cannot be copied.
    std::vector<qCWaitingTicket> m_vTickets;
    qCWaitingList m_oList;

    explicit qCQueue(unsigned int a_uCount, unsigned int a_uCallsPerUpdate = 0, unsigned int a_uMax = 1000)
        : m_vTickets(a_uCount)
    {
        m_oList.m_uCallsPerUpdate = a_uCallsPerUpdate;
        m_oList.m_uMaxConsecutiveCalls = a_uMax;
        for (qCWaitingTicket& ro : m_vTickets)
            m_oList.AddTicket(ro);
    }
    // Empties the list in the destructor body, before the members go: the list's own destructor
    // asserts that no ticket is left.
    ~qCQueue() { m_oList.ClearTickets(); }

    // Recovers a ticket's original number from its address, whatever its place in the queue.
    unsigned int IndexOf(qCWaitingTicket const* a_p) const { return unsigned(a_p - m_vTickets.data()); }
    // Queue order as letters, upper case for called tickets.
    std::string Queue() const
    {
        std::string s;
        for (qCWaitingTicket* p = m_oList.m_oTickets.GetFirst(); !m_oList.m_oTickets.IsEnd(p); p = p->GetNext())
            s += char((p->m_bCalled ? 'A' : 'a') + IndexOf(p));
        return s;
    }
};
} // namespace

TEST(qCWaitingList, TicketsComeAndGo)
{
    qCWaitingList oList;
    EXPECT_EQ(oList.m_uCallsPerUpdate, 0u);
    EXPECT_EQ(oList.m_uMaxConsecutiveCalls, 1000u);
    qCWaitingTicket a, b, c;
    EXPECT_EQ(oList.AddTicket(a), 1u);
    EXPECT_EQ(oList._AddTolist(b), 2u);
    EXPECT_EQ(oList.AddTicket(c), 3u);
    EXPECT_TRUE(a.IsListed());
    EXPECT_EQ(a.m_pList, &oList);

    // With m_uCallsPerUpdate at 0 all three tickets are called.
    oList.UpdateTickets();
    EXPECT_TRUE(a.AskForCall());
    EXPECT_TRUE(a.m_bTaken);
    // The queue goes from a, b, c to b, c, a here, and to c, a, b after b.Reset().
    oList.ResetTicket(a);
    EXPECT_EQ(oList.m_oTickets.GetLast(), &a);
    EXPECT_FALSE(a.m_bCalled || a.m_bTaken);
    EXPECT_EQ(a.m_uConsecutiveCalls, 0u);

    b.Reset();
    EXPECT_EQ(oList.m_oTickets.GetLast(), &b);
    b.RemoveFromList();
    EXPECT_FALSE(b.IsListed() || b.m_bCalled || b.IsLinked());
    EXPECT_EQ(b.m_pList, nullptr);
    EXPECT_EQ(oList.GetLength(), 2u);
    oList._RemoveToList(c);
    EXPECT_EQ(oList.m_oTickets.GetFirst(), &a);
    oList.ClearTickets();
    EXPECT_EQ(oList.GetLength(), 0u);
    EXPECT_FALSE(a.IsListed());
}

TEST(qCWaitingList, AskingWithoutTheTurnChangesNothing)
{
    qCQueue o(2, 1);
    qCWaitingTicket& b = o.m_vTickets[1];
    // Before the first update no ticket has a turn; after it only the front one does, as the limit
    // is 1.
    EXPECT_FALSE(b.AskForCall());
    o.m_oList.UpdateTickets();
    EXPECT_FALSE(b.AskForCall());
    EXPECT_FALSE(b.m_bTaken);
    EXPECT_EQ(o.Queue(), "Ab");
}

// Each row: the tickets whose holders take their call before the update, and
// the queue after it (upper case = called).
TEST(qCWaitingList, UpdatesGrantCallsFromTheFront)
{
    // With a maximum of 3, a ticket is called at counts 0, 1, 2 and 3; on the fifth update its
    // count is 4, which exceeds 3, and it goes to the back. In the two-ticket row, a is reset
    // behind b, b uses one call, and the walk reaches a again for the second.
    struct
    {
        char const* szName;
        unsigned int uTickets, uCallsPerUpdate, uMax;
        std::vector<std::pair<char const*, char const*>> vUpdates;  // takers, queue after
    } const aCases[] = {
        {"all tickets when 0", 3, 0, 1000, {{"", "ABC"}, {"", "ABC"}}},
        {"limit at or above the length", 3, 5, 1000, {{"", "ABC"}}},
        {"taken ones go to the back", 5, 2, 1000, {{"", "ABcde"}, {"a", "BCdea"}, {"bc", "DEabc"}}},
        {"a ticket moved back is called again in the same update", 2, 2, 1000, {{"", "AB"}, {"a", "BA"}}},
        {"never asking: four calls in a row, then the back", 2, 1, 3,
         {{"", "Ab"}, {"", "Ab"}, {"", "Ab"}, {"", "Ab"}, {"", "Ba"}}},
        {"one call per update", 3, 1, 1000, {{"", "Abc"}, {"a", "Bca"}, {"b", "Cab"}}},
    };
    for (auto const& c : aCases)
    {
        qCQueue o(c.uTickets, c.uCallsPerUpdate, c.uMax);
        for (auto const& u : c.vUpdates)
        {
            // Letters name tickets by original number, not by place in the queue. Each taker must
            // hold a call from the previous update, or AskForCall fails.
            for (char const* p = u.first; *p; ++p)
                EXPECT_TRUE(o.m_vTickets[unsigned(*p - 'a')].AskForCall()) << c.szName;
            o.m_oList.UpdateTickets();
            EXPECT_EQ(o.Queue(), u.second) << c.szName;
        }
    }
}

TEST(qCWaitingList, SixteenCallsAmongFortyTickets)
{
    qCQueue o(40, 16);
    o.m_oList.UpdateTickets();
    for (unsigned int u = 0; u < 5; ++u)
        EXPECT_TRUE(o.m_vTickets[u].AskForCall());
    // Sending tickets 0 to 4 back costs no calls, so all 16 go to the tickets from 5 on.
    o.m_oList.UpdateTickets();
    // Tickets 5 to 20 are called; 0 to 4 wait at the back.
    for (unsigned int u = 0; u < 40; ++u)
        EXPECT_EQ(o.m_vTickets[u].IsCalled(), u >= 5 && u <= 20) << u;
    EXPECT_EQ(o.IndexOf(o.m_oList.m_oTickets.GetLast()), 4u);
    // Ticket 5 was called in both updates, ticket 16 only in the second.
    EXPECT_EQ(o.m_vTickets[5].m_uConsecutiveCalls, 2u);
    EXPECT_EQ(o.m_vTickets[16].m_uConsecutiveCalls, 1u);
}

TEST(qCWaitingList, ASingleTicketIsCalledEveryUpdate)
{
    // The maximum is 3, yet the count runs to 6: a lone ticket takes a separate path that tests
    // neither the maximum nor m_bTaken.
    qCQueue o(1, 0, 3);
    qCWaitingTicket& a = o.m_vTickets[0];
    for (unsigned int u = 1; u <= 6; ++u)
    {
        o.m_oList.UpdateTickets();
        EXPECT_TRUE(a.IsCalled());
        EXPECT_FALSE(a.m_bTaken);
        EXPECT_EQ(a.m_uConsecutiveCalls, u);
        // Taking the call on odd updates shows that the next update clears m_bTaken and still
        // grants the turn.
        if (u % 2)
        {
            EXPECT_TRUE(a.AskForCall());
        }
    }
}
