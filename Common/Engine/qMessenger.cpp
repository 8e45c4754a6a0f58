/*
 * Fills messages and drains their queue. Each Set overload ends in the same three fields, with
 * functors and relays entered as targets through their _Message method, so Send needs one call
 * path. A message keeps a bare pointer to its target, so remove a target's messages before
 * destroying it.
 */
#include "Common/Engine/qMessenger.h"

void qCMessage::Set(qCTDelegate<qIBase, void, qCNativeUnion const&> const& a_roDelegate,
                    qCNativeUnion const& a_roArgument)
{
    m_pfMethod = a_roDelegate.m_pfMethod;
    m_pTarget = a_roDelegate.m_pObject;
    m_oArgument = a_roArgument;
}

void qCMessage::Set(qIBase& a_roTarget, tMethod a_pfMethod, qCNativeUnion const& a_roArgument)
{
    m_pfMethod = a_pfMethod;
    m_pTarget = &a_roTarget;
    m_oArgument = a_roArgument;
}

void qCMessage::Set(qCMessageFunctor& a_roFunctor, qCNativeUnion const& a_roArgument)
{
    Set(a_roFunctor, &qCMessageFunctor::_Message, a_roArgument);
}

void qCMessage::Set(qCMessageRelay& a_roRelay, qCNativeUnion const& a_roArgument)
{
    Set(a_roRelay, &qCMessageRelay::_Message, a_roArgument);
}

void qCMessage::Send() const
{
    if (m_pTarget && m_pfMethod)
        (m_pTarget->*m_pfMethod)(m_oArgument);
}

void qCMessageFunctor::_Message(qCNativeUnion const& a_roArgument)
{
    if (m_pObject && m_pfCallback)
        m_pfCallback(*m_pObject, a_roArgument);
}

void qCMessageRelay::_Message(qCNativeUnion const& a_roArgument)
{
    if (m_oCall.IsSet())
        m_oCall.Call(a_roArgument);
}

void qCMessenger::Dispatch()
{
    // Emptiness is tested afresh each turn: with A and B queued and A adding C, the order is A, B,
    // C. A call that always adds another message keeps this loop running.
    while (!m_lMessages.IsEmpty())
    {
        // The head leaves the queue before it is called, so a call that
        // removes messages or clears the queue cannot free it under us.
        qCMessage const oMessage = *m_lMessages.GetFirst();
        m_lMessages.RemoveFirst();
        oMessage.Send();
    }
}

void qCMessenger::RemoveAllMessagesTo(qIBase& a_roTarget)
{
    auto it = m_lMessages.GetFirst();
    while (!it.IsEnd())
    {
        // Matches the direct target only: a message through a functor is found by the functor's
        // address, not its m_pObject. After Remove the loop relies on the iterator already
        // standing at the following message.
        if (it->m_pTarget == &a_roTarget)
            m_lMessages.Remove(it);
        else
            it.Next();
    }
}
