// Waiting list: shares a costly operation among clients by turns. Each client
// owns a ticket listed here; once per update the list calls a limited number
// of tickets from its front, and a ticket whose holder took the call, or that
// was called too many updates in a row, goes to the back. The list only links
// tickets; one thread (the owner's update) uses it.
#pragma once

#include "Common/Containers/qNodeList.h"

class qCWaitingList;

class qCWaitingTicket : public qCTNodeListNode<qCWaitingTicket, 0>
{
public:
    qCWaitingTicket() = default;
    qCWaitingTicket(qCWaitingTicket const&) = delete;
    qCWaitingTicket& operator=(qCWaitingTicket const&) = delete;

    // Takes the call when the ticket has it this update.
    bool AskForCall();
    void Reset();           // re-queues at the back; the ticket must be listed
    void RemoveFromList();  // the ticket must be listed

    bool IsCalled() const { return m_bCalled; }
    bool IsListed() const { return m_bListed; }

    unsigned int m_uConsecutiveCalls = 0;  // updates in a row in which it was called
    qCWaitingList* m_pList = nullptr;
    bool m_bCalled = false;                // has the turn in the current update
    bool m_bTaken = false;                 // the holder asked for the call since it was last called
    bool m_bListed = false;
};

class qCWaitingList
{
public:
    qCWaitingList() = default;
    ~qCWaitingList();  // the owner empties it first
    qCWaitingList(qCWaitingList const&) = delete;
    qCWaitingList& operator=(qCWaitingList const&) = delete;

    // Appends with a fresh count; answers the new length.
    unsigned int AddTicket(qCWaitingTicket& a_roTicket);
    unsigned int _AddTolist(qCWaitingTicket& a_roTicket) { return AddTicket(a_roTicket); }
    void RemoveTicket(qCWaitingTicket& a_roTicket);
    void _RemoveToList(qCWaitingTicket& a_roTicket) { RemoveTicket(a_roTicket); }
    void ResetTicket(qCWaitingTicket& a_roTicket);
    void ClearTickets();  // front first
    // Grants this update's calls; once per update.
    void UpdateTickets();

    unsigned int GetLength() const { return m_oTickets.m_uLength; }

    unsigned int m_uCallsPerUpdate = 0;        // 0: every ticket
    unsigned int m_uMaxConsecutiveCalls = 1000;
    qCTNodeList<qCWaitingTicket, 0> m_oTickets;
};
