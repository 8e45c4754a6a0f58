// The ".KWN" malformed-input harness's rows for the trigger service: the
// service with its pools, a domain, a trigger and its actions, a combiner
// over a comparator of compared data of each source, and a trigger starter,
// loaded, checked, started and updated once. Two seeds aim the record-reading
// messages 0x1304 and 0x0C32 at the turtle formation and the jet pack, whose
// answers fill a whole record where an action holds 8 bytes: refused.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace kwnmalformed
{
// A receiver of the actions: reads the 8-byte argument it is given.
class CKwnTriggerTarget : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 960; }
    unsigned MessageProc(unsigned short, void* a_pData) override
    {
        uint64_t u64Argument = 0;
        std::memcpy(&u64Argument, a_pData, 8);
        m_u64Sum += u64Argument;
        return 0;
    }
    uint64_t m_u64Sum = 0;
};

// The service registers itself: a harness service leaves the registered one
// as it found it.
struct SKwnTriggerServiceKeeper
{
    CKSrvTrigger* m_pBefore = g_pYellowPages ? g_pYellowPages->GetServiceTrigger() : nullptr;
    CKTriggerPools* m_pPoolsBefore = CKTriggerPools::GetCurrent();
    ~SKwnTriggerServiceKeeper()
    {
        CKTriggerPools::SetCurrent(m_pPoolsBefore);
        if (g_pYellowPages)
        {
            g_pYellowPages->SetServiceTrigger(m_pBefore);
        }
    }
};

// Handles 1-11: service, domain, trigger, combiner, comparator, event,
// constant, accessor (on the domain), target, a turtle, a jet pack.
struct SKwnTriggers
{
    SKwnTriggers()
        : m_Table({&m_Service, &m_Domain, &m_Trigger, &m_Combiner, &m_Comparator, &m_Event, &m_Constant,
                   &m_Accessor, &m_Target, &m_Turtle, &m_JetPack})
    {
    }
    SKwnTriggerServiceKeeper m_Keeper;
    CKSrvTrigger m_Service;
    CKTriggerDomain m_Domain;
    CKTrigger m_Trigger;
    CKCombiner m_Combiner;
    CKComparator m_Comparator;
    CKComparedData m_Event;
    CKComparedData m_Constant;
    CKComparedData m_Accessor;
    CKwnTriggerTarget m_Target;
    CKHkR5TurtleEnemy m_Turtle;
    CKHkR5JetPackEnemy m_JetPack;
    CTriggerStarter m_Starter;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> TriggerSeeds(CKwnWorld&)
{
    auto write = [](uint32_t a_u32Actions, uint32_t a_u32Handles, uint32_t a_u32ArgumentKind, uint16_t a_u16Message,
                    uint32_t a_u32RightDescriptor, uint32_t a_u32Target = 9) {
        CKTestMemFile f;
        auto u32 = [&](uint32_t a_u) { f.Write(&a_u, 4); };
        auto u16 = [&](uint16_t a_u) { f.Write(&a_u, 2); };
        auto u8 = [&](uint8_t a_u) { f.Write(&a_u, 1); };
        u32(2), u32(a_u32Actions), u32(a_u32Handles);                       // service
        u32(0xFFFFFFFF), u32(5), u32(3), u32(0), u32(1), u32(3);             // domain
        u32(4), u32(2);                                                      // trigger
        u32(9), u16(0x2200), u32(0), u8(1);                                  // byte action
        u32(a_u32Target), u16(a_u16Message), u32(a_u32ArgumentKind);         // action of the given kind
        if (a_u32ArgumentKind == 0)
        {
            u8(0x7F);
        }
        else if (a_u32ArgumentKind <= 3)
        {
            u32(a_u32ArgumentKind == 3 ? 2 : 0x01020304);
        }
        u32(0xFFFFFFFF), u32(0), u32(5);                                     // combiner
        u32(0xFFFFFFFF), u32(4 << 1), u32(6), u32(7);                        // comparator
        u32(eValueBool | CKComparedData::eSourceEvent << 2), u8(0);          // event
        u32(a_u32RightDescriptor), u32(0), u8(1);                            // constant
        u32(eValueBool), u32(2), u32(0), u32(1), u32(0);                     // accessor: the domain's
        u32(2), u32(6), u32(8);                                              // starter
        return f.m_Bytes;
    };
    return {write(4, 4, 0, 0x2201, eValueBool | CKComparedData::eSourceConstant << 2),
            write(2, 2, 3, 0x0C32, eValueInt | CKComparedData::eSourceConstantToo << 2),
            write(2, 2, 4, 0x1000, eValueFloat | CKComparedData::eSourceConstant << 2),
            write(3, 3, 1, 0x0400, eValueObject | CKComparedData::eSourceConstant << 2),
            write(2, 2, 1, 0x1304, eValueBool | CKComparedData::eSourceConstant << 2, 10),
            write(2, 2, 1, 0x0C32, eValueBool | CKComparedData::eSourceConstant << 2, 11)};
}

inline int ReadTriggers(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnTriggers t;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&t.m_Service), static_cast<IKSerializable*>(&t.m_Domain),
                                      static_cast<IKSerializable*>(&t.m_Trigger),
                                      static_cast<IKSerializable*>(&t.m_Combiner),
                                      static_cast<IKSerializable*>(&t.m_Comparator),
                                      static_cast<IKSerializable*>(&t.m_Event),
                                      static_cast<IKSerializable*>(&t.m_Constant),
                                      static_cast<IKSerializable*>(&t.m_Accessor)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            if (t.m_Starter.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            for (IKSerializable* p : {static_cast<IKSerializable*>(&t.m_Domain),
                                      static_cast<IKSerializable*>(&t.m_Combiner),
                                      static_cast<IKSerializable*>(&t.m_Comparator),
                                      static_cast<IKSerializable*>(&t.m_Event),
                                      static_cast<IKSerializable*>(&t.m_Constant),
                                      static_cast<IKSerializable*>(&t.m_Accessor)})
            {
                if (p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            t.m_Service.Start();
            t.m_Starter.Activate();
            t.m_Service.Update(nullptr);
            t.m_Service.SectorUnload(5);
            t.m_Starter.Reset();
            return 1;
        },
        &t.m_Table);
    t.m_Service.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
