// The trigger service's frame: 500 domains of 10 triggers each (constant,
// event and accessor comparators, one trigger in five a combiner of two),
// beside a hand-written floor doing the required work over plain arrays of
// the same comparators decoded from the same descriptors (both sides read,
// the event byte consumed atomically, the accessor called through its stored
// function, every combiner child evaluated, the firing triggers' actions sent
// through MessageProc to a counting target), and beside the same predicates
// as std::function. A frame allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace
{
constexpr int c_iDomains = 500;
constexpr int c_iTriggers = 10;
constexpr int c_iComparators = c_iDomains * c_iTriggers * 6 / 5;  // combiners hold two

class CCountingTarget : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 990; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        m_u64Count += a_u16Message + static_cast<CTriggerAction*>(a_pData)->m_uArgument.m_au8[0];
        return 0;
    }
    uint64_t m_u64Count = 0;
};

class CPublisher : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 991; }
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
        if (!pInfo || pInfo->m_u32AccessorId != 1)
        {
            return 1;
        }
        pInfo->Offer<&CPublisher::Value>();
        return 0;
    }
    int Value(unsigned a_uArgument) const { return m_aiValues[a_uArgument & 7]; }
    int m_aiValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

// One comparator's description: the left source (0 constant, 1 event, 2
// accessor) and the operator; the right side is always an int or bool constant.
struct SSpec
{
    int m_iKind;
    unsigned m_uOperator;
    uint32_t m_u32Argument;
};
SSpec SpecOf(int a_i)
{
    return SSpec{a_i % 3, a_i % 3 == 1 ? 4u : static_cast<unsigned>(a_i % 6), static_cast<uint32_t>(a_i % 8)};
}

struct SEngine
{
    SEngine()
    {
        m_Data.reserve(c_iComparators * 2);
        m_apActions = std::make_unique<CTriggerAction[]>(c_iDomains * c_iTriggers);
        int iComparator = 0;
        auto makeComparator = [&]() {
            SSpec const spec = SpecOf(iComparator++);
            auto& left = m_Data.emplace_back(std::make_unique<CKComparedData>());
            auto& right = m_Data.emplace_back(std::make_unique<CKComparedData>());
            right->m_u32Descriptor = (spec.m_iKind == 1 ? eValueBool : eValueInt) | CKComparedData::eSourceConstant << 2;
            right->m_uConstant.m_i32 = spec.m_iKind == 1 ? 0x01010101 : 3;
            if (spec.m_iKind == 0)
            {
                left->m_u32Descriptor = eValueInt | CKComparedData::eSourceConstant << 2;
                left->m_uConstant.m_i32 = static_cast<int32_t>(spec.m_u32Argument);
            }
            else if (spec.m_iKind == 1)
            {
                left->m_u32Descriptor = eValueBool | CKComparedData::eSourceEvent << 2;
                m_Events.push_back(left.get());
            }
            else
            {
                left->m_u32Descriptor = eValueInt | CKComparedData::eSourceAccessor << 2;
                left->m_pAccessorObject = &m_Publisher;
                left->m_u32AccessorArgument = spec.m_u32Argument;
                left->m_u32AccessorId = 1;
                left->PostLoad(eSerializationLevel);
            }
            auto& comparator = m_Comparators.emplace_back(std::make_unique<CKComparator>());
            comparator->m_u32Flags = spec.m_uOperator << 1;
            comparator->m_pLeft = left.get();
            comparator->m_pRight = right.get();
            return comparator.get();
        };
        for (int d = 0; d < c_iDomains; ++d)
        {
            auto& domain = m_Domains.emplace_back(std::make_unique<CKTriggerDomain>());
            domain->m_ppTriggers = new CKTrigger*[c_iTriggers];
            domain->m_u32TriggerCapacity = domain->m_u32TriggerCount = c_iTriggers;
            domain->m_ppSubDomains = new CKTriggerDomain*[1];
            domain->m_u32SubDomainCapacity = 1;
            domain->m_u32Flags = CKTriggerDomain::eFlagActive;
            for (int t = 0; t < c_iTriggers; ++t)
            {
                auto& trigger = m_Triggers.emplace_back(std::make_unique<CKTrigger>());
                if (t % 5 == 0)
                {
                    auto& combiner = m_Combiners.emplace_back(std::make_unique<CKCombiner>());
                    combiner->m_u32Flags = 2 << 1;  // at least one
                    CKComparator* pFirst = makeComparator();
                    pFirst->m_pNext = makeComparator();
                    combiner->m_pFirstChild = pFirst;
                    trigger->m_pEvaluator = combiner.get();
                }
                else
                {
                    trigger->m_pEvaluator = makeComparator();
                }
                CTriggerAction& action = m_apActions[d * c_iTriggers + t];
                action = CTriggerAction{};
                action.m_uArgument.m_i32 = t;
                action.m_pTarget = &m_Target;
                action.m_u16Message = static_cast<uint16_t>(0x2100 + t);
                trigger->m_pActions = &action;
                trigger->m_u32ActionCount = 1;
                domain->m_ppTriggers[t] = trigger.get();
            }
        }
    }
    void RaiseEvents(unsigned a_uFrame)
    {
        for (size_t i = a_uFrame & 3; i < m_Events.size(); i += 4)
        {
            m_Events[i]->RaiseEvent();
        }
    }

    CCountingTarget m_Target;
    CPublisher m_Publisher;
    std::vector<std::unique_ptr<CKComparedData>> m_Data;
    std::vector<CKComparedData*> m_Events;
    std::vector<std::unique_ptr<CKComparator>> m_Comparators;
    std::vector<std::unique_ptr<CKCombiner>> m_Combiners;
    std::vector<std::unique_ptr<CKTrigger>> m_Triggers;
    std::vector<std::unique_ptr<CKTriggerDomain>> m_Domains;
    std::unique_ptr<CTriggerAction[]> m_apActions;
};

void BM_TriggerDomains(benchmark::State& a_rState)
{
    SEngine e;
    long lAllocations = 0;
    unsigned uFrame = 0;
    for (auto _ : a_rState)
    {
        e.RaiseEvents(uFrame++);
        long const lBefore = g_lCountedAllocations;
        for (auto& pDomain : e.m_Domains)
        {
            pDomain->Update();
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
struct SFloorComparator
{
    unsigned m_uOperator;
    SFloorSide m_Left;
    SFloorSide m_Right;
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
        u.m_au8[0] = (a_Side.m_pEvent->fetch_and(0xFE, std::memory_order_acq_rel) & 1) != 0;
        return u;
    }
    if (!a_Side.m_pfAccessor)
    {
        a_rbOk = false;
        return u;
    }
    return a_Side.m_pfAccessor(a_Side.m_pObject, a_Side.m_u32Argument);
}

inline bool FloorEvaluate(SFloorComparator const& a_C)
{
    bool bOk = true;
    UKValue const l = FloorRead(a_C.m_Left, bOk);
    UKValue const r = FloorRead(a_C.m_Right, bOk);
    if (!bOk || a_C.m_uOperator > 5)
    {
        return false;
    }
    if ((a_C.m_Left.m_u32Descriptor & 3) == eValueBool)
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
    std::vector<SFloorTrigger> triggers;
    auto side = [](CKComparedData& a_D) {
        return SFloorSide{a_D.m_u32Descriptor, a_D.m_uConstant, &a_D.m_ui8EventFlags, a_D.m_pAccessorObject,
                          a_D.m_u32AccessorArgument, a_D.m_pfAccessor};
    };
    auto add = [&](CKComparator* a_p) {
        comparators.push_back({a_p->GetOperator(), side(*a_p->m_pLeft), side(*a_p->m_pRight)});
    };
    for (auto& pTrigger : e.m_Triggers)
    {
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
        for (SFloorTrigger const& t : triggers)
        {
            unsigned uTrue = 0;
            for (uint32_t i = 0; i < t.m_u32Count; ++i)
            {
                uTrue += FloorEvaluate(comparators[t.m_u32First + i]) ? 1 : 0;
            }
            bool const bFire = t.m_u32Count == 1 ? uTrue == 1 : uTrue != 0;
            if (bFire)
            {
                t.m_pAction->m_pTarget->MessageProc(t.m_pAction->m_u16Message, t.m_pAction);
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
    for (auto& pTrigger : e.m_Triggers)
    {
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
