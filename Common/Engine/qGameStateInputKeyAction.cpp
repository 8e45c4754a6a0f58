/*
 * Ties a key action's membership in its owner's list to its own lifetime: construction links it at
 * the front and destruction unlinks it, while copies stay outside.
 */
#include "Common/Engine/qGameStateInputKeyAction.h"

qCGameStateInputKeyAction::qCGameStateInputKeyAction(qIGameState& a_roOwner) : m_roOwner(a_roOwner)
{
    // The owner's list must already be built, which holds for actions that are members of a
    // derived state.
    m_roOwner.m_lKeyActions.AddFirst(*this);
}

qCGameStateInputKeyAction::qCGameStateInputKeyAction(qIGameState& a_roOwner, qCTStr<char> const& a_rsName)
    : qCGameStateInputKeyAction(a_roOwner)
{
    m_sName = a_rsName;
}

qCGameStateInputKeyAction::qCGameStateInputKeyAction(qIGameState& a_roOwner, qCTStr<char> const& a_rsName,
                                                     uint32_t a_uKey, unsigned int a_uModifier)
    : qCInputKeyAction(a_uKey, qSInputKeyModifier::GetFlags(a_uModifier).GetValue()), m_roOwner(a_roOwner)
{
    m_sName = a_rsName;
    m_roOwner.m_lKeyActions.AddFirst(*this);
}

qCGameStateInputKeyAction::qCGameStateInputKeyAction(qCGameStateInputKeyAction const& a_ro)
    : qCInputKeyAction(a_ro), qCTNodeListNode<qCGameStateInputKeyAction, 1>(), m_roOwner(a_ro.m_roOwner)
{
}

qCGameStateInputKeyAction::~qCGameStateInputKeyAction()
{
    // A copy was never linked, so it must skip the removal.
    if (qCTNodeListNode<qCGameStateInputKeyAction, 1>::IsLinked())
        m_roOwner.m_lKeyActions.Remove(*this);
}
