// 500 trigger domains of 10 triggers each (constant, event and accessor
// comparators, one trigger in five a combiner of two) acting on a counting
// target: the engine side of the trigger benchmark, shared with the busy
// level's frame.
#pragma once

#include <memory>
#include <vector>

#include "K/KCore/CKSrvTrigger.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace ktrigbench
{
// Builds a ready-to-run set of trigger domains and keeps it alive for the benchmarks. The SEngine
// constructor numbers the comparators in sequence, takes each one's shape from ShapeOf and links
// data, comparators, combiners, triggers, actions and domains by raw pointers into its own arrays.
// In each frame RaiseEvents comes first and the triggers are evaluated after it; those that fire
// send their action to the one counting target, whose sum keeps the work observable.
constexpr int c_iDomains = 500;
constexpr int c_iTriggers = 10;
// Triggers 0 and 5 of each domain take two comparators and the other eight take one, so 12 per
// domain and 6000 in all.
constexpr int c_iComparators = c_iDomains * c_iTriggers * 6 / 5;  // combiners hold two

class CCountingTarget : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 990; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        // a_pData must be the CTriggerAction itself. Trigger 3 adds 0x2103 + 3 = 8454 on a
        // little-endian machine, where byte 0 holds the low part of the argument.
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
        // Accessor id 1 is the one on offer; another id, or a request that yields no accessor
        // data, returns 1 with nothing offered.
        if (!pInfo || pInfo->m_u32AccessorId != 1)
        {
            return 1;
        }
        pInfo->Offer<&CPublisher::Value>();
        return 0;
    }
    // The mask keeps any argument inside the eight entries.
    int Value(unsigned a_uArgument) const { return m_aiValues[a_uArgument & 7]; }
    int m_aiValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

// One comparator's description: the left source (0 constant, 1 event, 2
// accessor) and the operator; the right side is always an int or bool constant.
struct SShape
{
    int m_iKind;
    // The floor benchmark reads 0 to 5 as <=, <, >=, >, == and !=.
    unsigned m_uOperator;
    // The left constant for kind 0, the accessor's argument for kind 2, unused for events.
    uint32_t m_u32Argument;
};
SShape ShapeOf(int a_i)
{
    // Events always get operator 4, since the floor lets bools compare only with 4 or 5. Number 5
    // gives an accessor, operator 5 and argument 5: 5 != 3 holds.
    return SShape{a_i % 3, a_i % 3 == 1 ? 4u : static_cast<unsigned>(a_i % 6), static_cast<uint32_t>(a_i % 8)};
}

// The engine's objects in one array per class, as the loader makes them.
struct SEngine
{
    SEngine()
        : m_aData(std::make_unique<CKComparedData[]>(c_iComparators * 2)),
          m_aComparators(std::make_unique<CKComparator[]>(c_iComparators)),
          m_aCombiners(std::make_unique<CKCombiner[]>(c_iDomains * c_iTriggers / 5)),
          m_aTriggers(std::make_unique<CKTrigger[]>(c_iDomains * c_iTriggers)),
          m_aDomains(std::make_unique<CKTriggerDomain[]>(c_iDomains)),
          m_apActions(std::make_unique<CTriggerAction[]>(c_iDomains * c_iTriggers))
    {
        int iComparator = 0;
        int iCombiner = 0;
        // Each call uses up the next number n and the data pair 2n and 2n + 1, so comparator 7
        // owns data 14 and 15. The calls must add up to c_iComparators or the arrays overrun.
        auto makeComparator = [&]() {
            SShape const shape = ShapeOf(iComparator);
            CKComparedData* left = &m_aData[iComparator * 2];
            CKComparedData* right = &m_aData[iComparator * 2 + 1];
            right->m_u32Descriptor = (shape.m_iKind == 1 ? eValueBool : eValueInt) | CKComparedData::eSourceConstant << 2;
            // Every byte of the bool constant is 1, so it reads as true whichever byte is looked
            // at.
            right->m_uConstant.m_i32 = shape.m_iKind == 1 ? 0x01010101 : 3;
            if (shape.m_iKind == 0)
            {
                left->m_u32Descriptor = eValueInt | CKComparedData::eSourceConstant << 2;
                left->m_uConstant.m_i32 = static_cast<int32_t>(shape.m_u32Argument);
            }
            else if (shape.m_iKind == 1)
            {
                left->m_u32Descriptor = eValueBool | CKComparedData::eSourceEvent << 2;
                m_Events.push_back(left);
            }
            else
            {
                left->m_u32Descriptor = eValueInt | CKComparedData::eSourceAccessor << 2;
                left->m_pAccessorObject = &m_Publisher;
                left->m_u32AccessorArgument = shape.m_u32Argument;
                left->m_u32AccessorId = 1;
                // Called once object, argument and id are set. The floor benchmark copies
                // m_pfAccessor from this data afterwards and treats a side without one as false.
                left->PostLoad(eSerializationLevel);
            }
            CKComparator* comparator = &m_aComparators[iComparator++];
            comparator->m_u32Flags = shape.m_uOperator << 1;
            comparator->m_pLeft = left;
            comparator->m_pRight = right;
            return comparator;
        };
        for (int d = 0; d < c_iDomains; ++d)
        {
            CKTriggerDomain* domain = &m_aDomains[d];
            domain->m_ppTriggers = new CKTrigger*[c_iTriggers];
            domain->m_u32TriggerCapacity = domain->m_u32TriggerCount = c_iTriggers;
            domain->m_ppSubDomains = new CKTriggerDomain*[1];
            domain->m_u32SubDomainCapacity = 1;
            domain->m_u32Flags = CKTriggerDomain::eFlagActive;
            for (int t = 0; t < c_iTriggers; ++t)
            {
                CKTrigger* trigger = &m_aTriggers[d * c_iTriggers + t];
                if (t % 5 == 0)
                {
                    CKCombiner* combiner = &m_aCombiners[iCombiner++];
                    combiner->m_u32Flags = 2 << 1;  // at least one
                    CKComparator* pFirst = makeComparator();
                    // Made second, so a combiner's children have consecutive numbers: domain 0's
                    // trigger 0 holds comparators 0 and 1, trigger 5 holds 6 and 7.
                    pFirst->m_pNext = makeComparator();
                    combiner->m_pFirstChild = pFirst;
                    trigger->m_pEvaluator = combiner;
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
                domain->m_ppTriggers[t] = trigger;
            }
        }
    }
    void RaiseEvents(unsigned a_uFrame)
    {
        // Raises every fourth event, starting one further on each frame, so each is raised once in
        // four frames. A domain has four events, so a frame raises one in each: frame 0 reaches
        // trigger 0, frame 1 trigger 3, frame 2 trigger 5, frame 3 trigger 8.
        for (size_t i = a_uFrame & 3; i < m_Events.size(); i += 4)
        {
            m_Events[i]->RaiseEvent();
        }
    }

    // Actions and accessor data hold the addresses of these two members, so an SEngine must stay
    // where it was built.
    CCountingTarget m_Target;
    CPublisher m_Publisher;
    // Borrowed pointers into m_aData, in comparator order; RaiseEvents relies on that order for
    // its spread over the domains.
    std::vector<CKComparedData*> m_Events;
    std::unique_ptr<CKComparedData[]> m_aData;
    std::unique_ptr<CKComparator[]> m_aComparators;
    std::unique_ptr<CKCombiner[]> m_aCombiners;
    std::unique_ptr<CKTrigger[]> m_aTriggers;
    std::unique_ptr<CKTriggerDomain[]> m_aDomains;
    std::unique_ptr<CTriggerAction[]> m_apActions;
};
}  // namespace ktrigbench
