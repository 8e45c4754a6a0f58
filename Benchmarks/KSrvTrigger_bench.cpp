// The trigger service's frame: 500 domains of 10 triggers each (constant,
// event and accessor comparators, one trigger in five a combiner of two),
// beside a hand-written floor doing the required work over plain arrays of
// the same comparators decoded from the same descriptors (both sides read,
// the event byte consumed atomically (a clear byte is only looked at), the
// accessor called through its stored function, every combiner child
// evaluated, the active domains' triggers in order, the firing triggers'
// actions sent through MessageProc to a counting target unless refused and
// their events cleared), and beside the same predicates as std::function. A
// frame allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KSrvTriggerFixture_bench.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace
{
using namespace ktrigbench;

void BM_TriggerDomains(benchmark::State& a_rState)
{
    SEngine e;
    long lAllocations = 0;
    unsigned uFrame = 0;
    for (auto _ : a_rState)
    {
        e.RaiseEvents(uFrame++);
        long const lBefore = g_lCountedAllocations;
        for (int d = 0; d < c_iDomains; ++d)
        {
            e.m_aDomains[d].Update();
        }
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(e.m_Target.m_u64Count);
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_TriggerDomains);

// ---- The hand-written floor over plain arrays -------------------------------------------

struct SFloorSide
{
    uint32_t m_u32Descriptor;
    UKValue m_uConstant;
    std::atomic<uint8_t>* m_pEvent;
    IKSerializable* m_pObject;
    uint32_t m_u32Argument;
    KFnAccessor m_pfAccessor;
};
// A comparator names its two sides in the array of data, as the engine's
// comparators point at their compared data.
struct SFloorComparator
{
    unsigned m_uOperator;
    uint32_t m_u32Left;
    uint32_t m_u32Right;
};
struct SFloorTrigger
{
    uint32_t m_u32First;  // comparators
    uint32_t m_u32Count;  // 1, or 2 for a combiner
    unsigned m_uCombiner;
    CTriggerAction* m_pAction;
};

inline UKValue FloorRead(SFloorSide const& a_Side, bool& a_rbOk)
{
    uint32_t const u32Source = (a_Side.m_u32Descriptor >> 2) & 3;
    if (u32Source & 1)
    {
        return a_Side.m_uConstant;
    }
    UKValue u{};
    if (u32Source == 2)
    {
        // Event data of another type than bool compare false, taken all the same.
        a_rbOk = a_rbOk && (a_Side.m_u32Descriptor & 3) == eValueBool;
        // Taken unless persistent; a clear byte needs no locked write.
        uint8_t const u8Flags = a_Side.m_pEvent->load(std::memory_order_relaxed);
        u.m_au8[0] = (u8Flags & 1) &&
                     ((u8Flags & 2) || (a_Side.m_pEvent->fetch_and(0xFE, std::memory_order_acq_rel) & 1));
        return u;
    }
    if (!a_Side.m_pfAccessor)
    {
        a_rbOk = false;
        return u;
    }
    return a_Side.m_pfAccessor(a_Side.m_pObject, a_Side.m_u32Argument);
}

inline bool FloorEvaluate(SFloorComparator const& a_C, SFloorSide const* a_pSides)
{
    bool bOk = true;
    SFloorSide const& left = a_pSides[a_C.m_u32Left];
    UKValue const l = FloorRead(left, bOk);
    UKValue const r = FloorRead(a_pSides[a_C.m_u32Right], bOk);
    if (!bOk || a_C.m_uOperator > 5)
    {
        return false;
    }
    if ((left.m_u32Descriptor & 3) == eValueBool)
    {
        bool const a = l.m_au8[0] != 0, b = r.m_au8[0] != 0;
        return a_C.m_uOperator == 4 ? a == b : a_C.m_uOperator == 5 ? a != b : false;
    }
    switch (a_C.m_uOperator)
    {
    case 0: return l.m_i32 <= r.m_i32;
    case 1: return l.m_i32 < r.m_i32;
    case 2: return l.m_i32 >= r.m_i32;
    case 3: return l.m_i32 > r.m_i32;
    case 4: return l.m_i32 == r.m_i32;
    default: return l.m_i32 != r.m_i32;
    }
}

void BM_HandWrittenTriggerFloor(benchmark::State& a_rState)
{
    SEngine e;  // the same data, decoded into plain arrays
    std::vector<SFloorComparator> comparators;
    std::vector<SFloorSide> sides;
    std::vector<SFloorTrigger> triggers;
    auto side = [](CKComparedData& a_D) {
        return SFloorSide{a_D.m_u32Descriptor, a_D.m_uConstant, &a_D.m_ui8EventFlags, a_D.m_pAccessorObject,
                          a_D.m_u32AccessorArgument, a_D.m_pfAccessor};
    };
    auto add = [&](CKComparator* a_p) {
        uint32_t const u32Left = static_cast<uint32_t>(sides.size());
        sides.push_back(side(*a_p->m_pLeft));
        sides.push_back(side(*a_p->m_pRight));
        comparators.push_back({a_p->GetOperator(), u32Left, u32Left + 1});
    };
    // A domain: its active bit, whether it stops after the first firing
    // trigger, and its run of triggers.
    struct SFloorDomain
    {
        uint32_t m_u32Flags;
        uint32_t m_u32First;
        uint32_t m_u32Count;
    };
    std::vector<SFloorDomain> domains;
    for (int d = 0; d < c_iDomains; ++d)
    {
        domains.push_back({e.m_aDomains[d].m_u32Flags, static_cast<uint32_t>(d * c_iTriggers),
                           e.m_aDomains[d].m_u32TriggerCount});
    }
    for (int i = 0; i < c_iDomains * c_iTriggers; ++i)
    {
        CKTrigger* pTrigger = &e.m_aTriggers[i];
        SFloorTrigger t{static_cast<uint32_t>(comparators.size()), 1, 0, pTrigger->m_pActions};
        if (auto* pCombiner = dynamic_cast<CKCombiner*>(pTrigger->m_pEvaluator))
        {
            t.m_u32Count = 2;
            t.m_uCombiner = pCombiner->GetOperator();
            add(static_cast<CKComparator*>(pCombiner->m_pFirstChild));
            add(static_cast<CKComparator*>(pCombiner->m_pFirstChild->m_pNext));
        }
        else
        {
            add(static_cast<CKComparator*>(pTrigger->m_pEvaluator));
        }
        triggers.push_back(t);
    }
    long lAllocations = 0;
    unsigned uFrame = 0;
    for (auto _ : a_rState)
    {
        e.RaiseEvents(uFrame++);
        long const lBefore = g_lCountedAllocations;
        for (SFloorDomain const& d : domains)
        {
            if (!(d.m_u32Flags & CKTriggerDomain::eFlagActive))
            {
                continue;
            }
            for (uint32_t uT = d.m_u32First; uT < d.m_u32First + d.m_u32Count; ++uT)
            {
                SFloorTrigger const& t = triggers[uT];
                unsigned uTrue = 0;
                for (uint32_t i = 0; i < t.m_u32Count; ++i)
                {
                    uTrue += FloorEvaluate(comparators[t.m_u32First + i], sides.data()) ? 1 : 0;
                }
                bool const bFire = t.m_u32Count == 1 ? uTrue == 1 : uTrue != 0;
                if (bFire)
                {
                    if (!t.m_pAction->m_bRefused)
                    {
                        t.m_pAction->m_pTarget->MessageProc(t.m_pAction->m_u16Message, t.m_pAction);
                    }
                    // The fired trigger's events are cleared, persistent or not.
                    for (uint32_t i = 0; i < t.m_u32Count; ++i)
                    {
                        SFloorComparator const& c = comparators[t.m_u32First + i];
                        for (uint32_t u32Side : {c.m_u32Left, c.m_u32Right})
                        {
                            if (((sides[u32Side].m_u32Descriptor >> 2) & 3) == 2 &&
                                (sides[u32Side].m_pEvent->load(std::memory_order_relaxed) & 1))
                            {
                                sides[u32Side].m_pEvent->fetch_and(0xFE, std::memory_order_acq_rel);
                            }
                        }
                    }
                    if (d.m_u32Flags & CKTriggerDomain::eFlagFirstTriggerOnly)
                    {
                        break;
                    }
                }
            }
        }
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(e.m_Target.m_u64Count);
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_HandWrittenTriggerFloor);

// ---- The same predicates as std::function ------------------------------------------------

void BM_StdFunctionPredicates(benchmark::State& a_rState)
{
    SEngine e;
    std::vector<std::function<bool()>> predicates;
    std::vector<CTriggerAction*> actions;
    // A domain: its active bit, whether it stops after the first firing
    // trigger, and its run of triggers.
    struct SFloorDomain
    {
        uint32_t m_u32Flags;
        uint32_t m_u32First;
        uint32_t m_u32Count;
    };
    std::vector<SFloorDomain> domains;
    for (int d = 0; d < c_iDomains; ++d)
    {
        domains.push_back({e.m_aDomains[d].m_u32Flags, static_cast<uint32_t>(d * c_iTriggers),
                           e.m_aDomains[d].m_u32TriggerCount});
    }
    for (int i = 0; i < c_iDomains * c_iTriggers; ++i)
    {
        CKTrigger* pTrigger = &e.m_aTriggers[i];
        IKEvaluator* pEvaluator = pTrigger->m_pEvaluator;
        predicates.emplace_back([pEvaluator] { return pEvaluator->Evaluate(); });
        actions.push_back(pTrigger->m_pActions);
    }
    unsigned uFrame = 0;
    for (auto _ : a_rState)
    {
        e.RaiseEvents(uFrame++);
        for (size_t i = 0; i < predicates.size(); ++i)
        {
            if (predicates[i]())
            {
                actions[i]->m_pTarget->MessageProc(actions[i]->m_u16Message, actions[i]);
            }
        }
    }
    benchmark::DoNotOptimize(e.m_Target.m_u64Count);
}
BENCHMARK(BM_StdFunctionPredicates);
}  // namespace

BENCHMARK_MAIN();
