// A prioritised state engine: an owner's state functions in priority order,
// the current state (255: none) and the state count. Each frame the records'
// evaluate functions are asked in priority order; the first that answers
// true gives the wanted state (none: the highest-priority state), the engine
// switches to it (leave the old, enter the new), then updates the current
// state, which may switch again by returning another index.
// An index a state function returns outside the table counts as 255 (no
// state), and an engine built from an empty table stays at 255, so no call
// ever indexes past the table.
// Tables are sorted with std::stable_sort, highest priority first: records of
// equal priority keep their table order (which the game's tables leave open).
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

enum STATE_EVENT : uint8_t
{
    eStateUpdate = 0,
    eStateEnter = 1,
    eStateLeave = 2,
};

inline constexpr uint8_t c_u8NoState = 255;

template <class TTime, class TOwner>
class TStateEngine
{
public:
    using FState = uint8_t (TOwner::*)(TTime*, STATE_EVENT, uint8_t);
    using FEvaluate = bool (TOwner::*)(TTime*, uint8_t);

    TStateEngine() = default;
    TStateEngine(TStateEngine const&) = delete;
    TStateEngine& operator=(TStateEngine const&) = delete;
    ~TStateEngine() { Free(); }

    // A sorted copy of a_pTable into a_rpSorted (the caller frees it with
    // delete[]) and the state functions in that order. a_pfCompare answers
    // below 0 when its first record goes first (qsort's convention); the
    // record's state function is m_pfState. False, nothing kept, when the
    // arrays cannot be had.
    template <class TRecord>
    bool Build(TRecord const* a_pTable, uint8_t a_u8Count, TRecord*& a_rpSorted,
               int (*a_pfCompare)(void const*, void const*))
    {
        Free();
        a_rpSorted = nullptr;
        if (a_u8Count == 0 || !a_pTable)
        {
            return true;  // empty: stays at no state
        }
        TRecord* pSorted = new (std::nothrow) TRecord[a_u8Count];
        FState* pStates = new (std::nothrow) FState[a_u8Count];
        if (!pSorted || !pStates)
        {
            delete[] pSorted;
            delete[] pStates;
            return false;
        }
        std::copy(a_pTable, a_pTable + a_u8Count, pSorted);
        std::stable_sort(pSorted, pSorted + a_u8Count,
                         [a_pfCompare](TRecord const& a, TRecord const& b) { return a_pfCompare(&a, &b) < 0; });
        for (uint8_t i = 0; i < a_u8Count; ++i)
        {
            pStates[i] = pSorted[i].m_pfState;
        }
        a_rpSorted = pSorted;
        m_pStates = pStates;
        m_u8Count = a_u8Count;
        m_u8Current = c_u8NoState;
        return true;
    }

    void Free()
    {
        delete[] m_pStates;
        m_pStates = nullptr;
        m_u8Count = 0;
        m_u8Current = c_u8NoState;
    }

    // The first record whose evaluate function answers true, else 0; 255
    // for an empty engine.
    template <class TRecord>
    uint8_t Evaluate(TOwner* a_pOwner, TTime* a_pTime, TRecord const* a_pSorted) const
    {
        if (m_u8Count == 0)
        {
            return c_u8NoState;
        }
        for (uint8_t i = 0; i < m_u8Count; ++i)
        {
            FEvaluate const pfEvaluate = a_pSorted[i].m_pfEvaluate;
            if (pfEvaluate && (a_pOwner->*pfEvaluate)(a_pTime, i))
            {
                return i;
            }
        }
        return 0;
    }

    // Leave the current state for a_u8Wanted and enter it, when it differs
    // (most frames it does not: that test stays inline).
    void Change(TOwner* a_pOwner, TTime* a_pTime, uint8_t a_u8Wanted)
    {
        a_u8Wanted = Checked(a_u8Wanted);
        if (a_u8Wanted != m_u8Current)
        {
            Switch(a_pOwner, a_pTime, a_u8Wanted);
        }
    }

    // Update the current state; the index it returns becomes current.
    void Update(TOwner* a_pOwner, TTime* a_pTime)
    {
        if (m_u8Current == c_u8NoState)
        {
            return;
        }
        Change(a_pOwner, a_pTime, (a_pOwner->*m_pStates[m_u8Current])(a_pTime, eStateUpdate, m_u8Current));
    }

    // The whole scheme of one frame: evaluate, change, update.
    template <class TRecord>
    void Run(TOwner* a_pOwner, TTime* a_pTime, TRecord const* a_pSorted)
    {
        Change(a_pOwner, a_pTime, Evaluate(a_pOwner, a_pTime, a_pSorted));
        Update(a_pOwner, a_pTime);
    }

    // No state, without leaving the current one (a reset of the owner's data).
    void Reset() { m_u8Current = c_u8NoState; }

    // Leave the current state (for 255); no state afterwards.
    void Stop(TOwner* a_pOwner, TTime* a_pTime) { Change(a_pOwner, a_pTime, c_u8NoState); }

    uint8_t GetCurrent() const { return m_u8Current; }
    uint8_t GetCount() const { return m_u8Count; }
    FState const* GetStates() const { return m_pStates; }

private:
    uint8_t Checked(uint8_t a_u8Index) const { return a_u8Index < m_u8Count ? a_u8Index : c_u8NoState; }

    // a_u8Wanted (checked) differs from the current state.
    void Switch(TOwner* a_pOwner, TTime* a_pTime, uint8_t a_u8Wanted)
    {
        uint8_t const u8Previous = m_u8Current;
        if (u8Previous != c_u8NoState)
        {
            (a_pOwner->*m_pStates[u8Previous])(a_pTime, eStateLeave, a_u8Wanted);
        }
        m_u8Current = a_u8Wanted;
        if (a_u8Wanted != c_u8NoState)
        {
            (a_pOwner->*m_pStates[a_u8Wanted])(a_pTime, eStateEnter, u8Previous);
        }
    }

    FState* m_pStates = nullptr;
    uint8_t m_u8Current = c_u8NoState;
    uint8_t m_u8Count = 0;
};
