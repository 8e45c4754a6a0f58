// The machine the game's enemies run over their table of state operations
// (time, event, other state): an update answers the next state; a change runs
// the old state's exit with the new number, then the new one's enter with the
// old; 255 is no state, and a number past the table ends the machine. Shared
// by the common enemy and the turtle formation, whose tables differ. Inline only.
#pragma once

#include <cstdint>

#include "Commun/K/Tools/TStateEngine.h"

class IKTime;

namespace kr5enemy
{
template <class TOwner>
using TStateOperation = uint8_t (TOwner::*)(IKTime*, STATE_EVENT, uint8_t);

// The state's operation for the event; 255 past the table or without one.
template <class TOwner>
uint8_t CallState(TOwner& a_rOwner, TStateOperation<TOwner> const* a_pTable, uint8_t a_u8Count, uint8_t a_u8State,
                  IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (!a_pTable || a_u8State >= a_u8Count || !a_pTable[a_u8State])
    {
        return c_u8NoState;
    }
    return (a_rOwner.*a_pTable[a_u8State])(a_pTime, a_eEvent, a_u8Other);
}

// Into a_u8State at once: the current state's exit with it, then its enter with the former.
template <class TOwner>
void ForceState(TOwner& a_rOwner, TStateOperation<TOwner> const* a_pTable, uint8_t a_u8Count, uint8_t& a_ru8State,
                IKTime* a_pTime, uint8_t a_u8State)
{
    uint8_t const u8Former = a_ru8State;
    if (u8Former != c_u8NoState)
    {
        CallState(a_rOwner, a_pTable, a_u8Count, u8Former, a_pTime, eStateLeave, a_u8State);
    }
    a_ru8State = a_u8State < a_u8Count ? a_u8State : c_u8NoState;
    if (a_ru8State != c_u8NoState)
    {
        CallState(a_rOwner, a_pTable, a_u8Count, a_ru8State, a_pTime, eStateEnter, u8Former);
    }
}

// One update of the current state, and the change it answers.
template <class TOwner>
void RunStateMachine(TOwner& a_rOwner, TStateOperation<TOwner> const* a_pTable, uint8_t a_u8Count, uint8_t& a_ru8State,
                     IKTime* a_pTime)
{
    if (a_ru8State == c_u8NoState)
    {
        return;
    }
    uint8_t const u8Old = a_ru8State;
    uint8_t u8Next = CallState(a_rOwner, a_pTable, a_u8Count, u8Old, a_pTime, eStateUpdate, u8Old);
    if (u8Next >= a_u8Count)
    {
        u8Next = c_u8NoState;
    }
    if (u8Next == u8Old)
    {
        return;
    }
    CallState(a_rOwner, a_pTable, a_u8Count, u8Old, a_pTime, eStateLeave, u8Next);
    a_ru8State = u8Next;
    if (u8Next != c_u8NoState)
    {
        CallState(a_rOwner, a_pTable, a_u8Count, u8Next, a_pTime, eStateEnter, u8Old);
    }
}
}  // namespace kr5enemy
