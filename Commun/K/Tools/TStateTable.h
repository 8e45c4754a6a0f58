// A plain state table: an owner's state functions by index, the current
// state (255: none) and the state count. A change leaves the old state for
// the new one (exit with the new index), stores it, then enters it (enter
// with the old index); the update runs the current state and changes to the
// state it answers. The functions are member pointers, so an owner's
// subclass reaches its own overrides through the same table. An index
// outside the table counts as 255, so no call ever indexes past it.
#pragma once

#include <cstdint>
#include <new>

#include "Commun/K/Tools/TStateEngine.h"

class IKTime;

template <class TOwner>
class TStateTable
{
public:
    using FState = uint8_t (TOwner::*)(IKTime*, STATE_EVENT, uint8_t);

    TStateTable() = default;
    TStateTable(TStateTable const&) = delete;
    TStateTable& operator=(TStateTable const&) = delete;
    ~TStateTable() { Free(); }

    // A copy of the a_u8Count functions; no state current. False, the table
    // empty, without memory.
    bool Initialize(FState const* a_pStates, uint8_t a_u8Count)
    {
        Free();
        if (a_u8Count == 0 || !a_pStates)
        {
            return true;
        }
        FState* pStates = new (std::nothrow) FState[a_u8Count];
        if (!pStates)
        {
            return false;
        }
        for (uint8_t i = 0; i < a_u8Count; ++i)
        {
            pStates[i] = a_pStates[i];
        }
        m_pStates = pStates;
        m_u8Count = a_u8Count;
        return true;
    }

    // The table goes: count 0, no state (no state is left: the owner is going).
    void Free()
    {
        delete[] m_pStates;
        m_pStates = nullptr;
        m_u8Count = 0;
        m_u8Current = c_u8NoState;
    }

    // Leave the current state for a_u8State and enter it, even when it is
    // the current one (a state may be entered again).
    void Change(TOwner* a_pOwner, IKTime* a_pTime, uint8_t a_u8State)
    {
        uint8_t const u8New = a_u8State < m_u8Count ? a_u8State : c_u8NoState;
        uint8_t const u8Old = m_u8Current;
        if (u8Old != c_u8NoState)
        {
            (a_pOwner->*m_pStates[u8Old])(a_pTime, eStateLeave, u8New);
        }
        m_u8Current = u8New;
        if (u8New != c_u8NoState)
        {
            (a_pOwner->*m_pStates[u8New])(a_pTime, eStateEnter, u8Old);
        }
    }

    // Runs the current state; a different answer becomes current. Answers
    // the state current afterwards.
    uint8_t Update(TOwner* a_pOwner, IKTime* a_pTime)
    {
        if (m_u8Current == c_u8NoState)
        {
            return m_u8Current;
        }
        uint8_t const u8Next = (a_pOwner->*m_pStates[m_u8Current])(a_pTime, eStateUpdate, m_u8Current);
        if (u8Next != m_u8Current)
        {
            Change(a_pOwner, a_pTime, u8Next);
        }
        return m_u8Current;
    }

    uint8_t GetCurrent() const { return m_u8Current; }
    uint8_t GetCount() const { return m_u8Count; }

private:
    FState* m_pStates = nullptr;
    uint8_t m_u8Current = c_u8NoState;
    uint8_t m_u8Count = 0;
};
