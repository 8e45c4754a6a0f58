// The hero's state records: the tables the derived hero gives through its
// group, one record per state, and the engine that runs them.
#pragma once

#include <cstdint>

#include "Commun/K/Tools/TStateEngine.h"
#include "K/KCore/IKTime.h"

class IKHkHero;

using CHeroStateEngine = TStateEngine<IKTime, IKHkHero>;
using FHeroState = CHeroStateEngine::FState;
using FHeroEvaluate = CHeroStateEngine::FEvaluate;

// A derived hero's member functions are given as the hero's own.
template <class TDerived>
FHeroState KHeroState(uint8_t (TDerived::*a_pfState)(IKTime*, STATE_EVENT, uint8_t))
{
    return static_cast<FHeroState>(a_pfState);
}
template <class TDerived>
FHeroEvaluate KHeroEvaluate(bool (TDerived::*a_pfEvaluate)(IKTime*, uint8_t))
{
    return static_cast<FHeroEvaluate>(a_pfEvaluate);
}

struct SHeroIAStateProperties
{
    FHeroState m_pfState;
    FHeroEvaluate m_pfEvaluate;
    uint8_t m_u8Priority;
};
struct SHeroFightStateProperties
{
    FHeroState m_pfState;
    FHeroEvaluate m_pfEvaluate;
    uint8_t m_u8Priority;
};
struct SHeroDynamicStateProperties
{
    FHeroState m_pfState;
    FHeroEvaluate m_pfEvaluate;
    uint8_t m_u8Priority;
};
// The priority follows the base animation number.
struct SHeroAnimStateProperties
{
    FHeroState m_pfState;
    FHeroEvaluate m_pfEvaluate;
    uint16_t m_u16BaseAnim;
    uint8_t m_u8Priority;
};

// qsort-style comparisons: 1 when the first priority is lower (unsigned), so
// the highest priority sorts first.
template <class TRecord>
int KCompareHeroStates(void const* a_pA, void const* a_pB)
{
    uint8_t const a = static_cast<TRecord const*>(a_pA)->m_u8Priority;
    uint8_t const b = static_cast<TRecord const*>(a_pB)->m_u8Priority;
    return a < b ? 1 : a > b ? -1 : 0;
}
inline int CompareIAStates(void const* a, void const* b) { return KCompareHeroStates<SHeroIAStateProperties>(a, b); }
inline int CompareFightStates(void const* a, void const* b)
{
    return KCompareHeroStates<SHeroFightStateProperties>(a, b);
}
inline int CompareDynamicStates(void const* a, void const* b)
{
    return KCompareHeroStates<SHeroDynamicStateProperties>(a, b);
}
inline int CompareAnimStates(void const* a, void const* b) { return KCompareHeroStates<SHeroAnimStateProperties>(a, b); }

// The priority with which an outside object asks for a hero; its values and
// their ranking are the derived hero's.
enum EHeroTakeControlPriority : uint32_t
{
};
