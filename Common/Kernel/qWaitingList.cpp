// Waiting list: queueing tickets and granting each update's calls.
#include "Common/Kernel/qWaitingList.h"

#include "Common/Kernel/qAssertion.h"

bool qCWaitingTicket::AskForCall()
{
    if (!m_bCalled)
        return false;
    m_bTaken = true;
    return true;
}

void qCWaitingTicket::Reset()
{
    m_pList->ResetTicket(*this);
}

void qCWaitingTicket::RemoveFromList()
{
    m_pList->RemoveTicket(*this);
}

qCWaitingList::~qCWaitingList()
{
    qAssertion::TestUIntEq(0, m_oTickets.m_uLength, true, "0", "m_uLength", __LINE__);
}

unsigned int qCWaitingList::AddTicket(qCWaitingTicket& a_roTicket)
{
    m_oTickets.AddLast(a_roTicket);
    a_roTicket.m_uConsecutiveCalls = 0;
    a_roTicket.m_bCalled = false;
    a_roTicket.m_bTaken = false;
    a_roTicket.m_bListed = true;
    a_roTicket.m_pList = this;
    return m_oTickets.m_uLength;
}

void qCWaitingList::RemoveTicket(qCWaitingTicket& a_roTicket)
{
    m_oTickets.Remove(a_roTicket);
    a_roTicket.m_pList = nullptr;
    a_roTicket.m_bCalled = false;
    a_roTicket.m_bTaken = false;
    a_roTicket.m_bListed = false;
}

void qCWaitingList::ResetTicket(qCWaitingTicket& a_roTicket)
{
    RemoveTicket(a_roTicket);
    AddTicket(a_roTicket);
}

void qCWaitingList::ClearTickets()
{
    while (m_oTickets.m_uLength > 0)
        RemoveTicket(*m_oTickets.GetFirst());
}

void qCWaitingList::UpdateTickets()
{
    unsigned int const uLength = m_oTickets.m_uLength;
    if (uLength == 0)
        return;
    unsigned int const uCalls = (m_uCallsPerUpdate == 0 || m_uCallsPerUpdate >= uLength) ? uLength : m_uCallsPerUpdate;

    if (uLength == 1)
    {
        qCWaitingTicket& ro = *m_oTickets.GetFirst();
        ro.m_bCalled = true;
        ro.m_bTaken = false;
        ++ro.m_uConsecutiveCalls;
        return;
    }

    // A ticket sent to the back lands behind the old last one, so a walk that
    // has calls left reaches it again; its count is 0 then, so it is called.
    unsigned int uCalled = 0;
    qCWaitingTicket* p = m_oTickets.GetFirst();
    while (uCalled < uCalls)
    {
        qCWaitingTicket* const pNext = p->GetNext();
        if (p->m_uConsecutiveCalls > m_uMaxConsecutiveCalls || p->m_bTaken)
            ResetTicket(*p);
        else
        {
            p->m_bCalled = true;
            p->m_bTaken = false;
            ++p->m_uConsecutiveCalls;
            ++uCalled;
        }
        // Read before the reset: a ticket that was last and went to the back is still last.
        if (m_oTickets.IsEnd(pNext))
            break;
        p = pNext;
    }
}
