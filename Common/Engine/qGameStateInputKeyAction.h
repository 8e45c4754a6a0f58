// A key action owned by a game state: it links itself into its state's list
// for its whole life, and the state adds it to the input module while the
// state is on the stack.
#pragma once

#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKeyAction.h"

class qCGameStateInputKeyAction : public qCInputKeyAction, public qCTNodeListNode<qCGameStateInputKeyAction, 1>
{
public:
    explicit qCGameStateInputKeyAction(qIGameState& a_roOwner);
    qCGameStateInputKeyAction(qIGameState& a_roOwner, qCTStr<char> const& a_rsName);
    // a_uModifier is a modifier index (qSInputKeyModifier).
    qCGameStateInputKeyAction(qIGameState& a_roOwner, qCTStr<char> const& a_rsName, uint32_t a_uKey, unsigned int a_uModifier);
    // The key action only; the copy is in no state's list.
    qCGameStateInputKeyAction(qCGameStateInputKeyAction const& a_ro);
    ~qCGameStateInputKeyAction();

    qIGameState& GetOwner() const { return m_roOwner; }

private:
    qIGameState& m_roOwner;
};
