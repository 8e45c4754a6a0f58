// Test fixtures of the trigger service: level data built byte by byte with
// handles into a table of objects made through the factory, recording
// message targets and a publisher of accessors. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace ktrig
{
// Feeds hand-written level records to the loaders of the trigger classes. A test asks
// CTriggerWorld for objects; the world makes them through the factory, keeps them in m_Objects and
// writes references between them as indexes into that table. An object must therefore be made
// before a record can name it: compared data first, then comparators, triggers, domains and the
// service. Messages that reach a CTarget land in one shared log, which a new world empties.
constexpr uint32_t c_u32Null = 0xFFFFFFFF;

// Values are appended in the machine's own byte order and without padding, so U32 followed by U16
// gives exactly six bytes. Each writer returns the same object, which lets a record be written as
// one chain.
struct SBytes
{
    std::vector<unsigned char> m_Bytes;
    SBytes& Raw(void const* a_p, size_t a_uSize)
    {
        auto const* p = static_cast<unsigned char const*>(a_p);
        m_Bytes.insert(m_Bytes.end(), p, p + a_uSize);
        return *this;
    }
    SBytes& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SBytes& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SBytes& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SBytes& F32(float a_f) { return Raw(&a_f, 4); }
};

// One message a target received: its id, the data pointer and the 32 bits there.
struct SReceived
{
    std::string m_sTarget;
    uint16_t m_u16Message;
    void* m_pData;
    uint32_t m_u32Argument;
};
// The static local of an inline function is one object for the whole program, whichever source
// includes this header.
inline std::vector<SReceived>& Received()
{
    static std::vector<SReceived> s_Log;
    return s_Log;
}

class CTarget : public TKTestClass<12, 950, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        uint32_t u32Argument = 0;
        if (a_pData)
        {
            // The copy makes no demand on alignment. A null pointer is logged with argument 0, so
            // m_pData is what tells it from a real zero.
            std::memcpy(&u32Argument, a_pData, 4);
        }
        Received().push_back({m_sName, a_u16Message, a_pData, u32Argument});
        return 0;
    }
    std::string m_sName;
};

// Publishes accessors 7 (float), 8 (int), 9 (bool) and 10 (object), counting calls.
class CPublisher : public TKTestClass<12, 951, IKSerializable>
{
public:
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
        if (!pInfo)
        {
            return 1;
        }
        switch (pInfo->m_u32AccessorId)
        {
        case 7: pInfo->Offer<&CPublisher::Float>(); return 0;
        case 8: pInfo->Offer<&CPublisher::Int>(); return 0;
        case 9: pInfo->Offer<&CPublisher::Bool>(); return 0;
        case 10: pInfo->Offer<&CPublisher::Object>(); return 0;
        default: return 1;
        }
    }
    float Float(unsigned a_uArgument)
    {
        ++m_iCalls;
        m_uLastArgument = a_uArgument;
        return m_fValue;
    }
    int Int(unsigned) { return ++m_iCalls, m_iValue; }
    // Const, so unlike the other three it leaves m_iCalls unchanged; reads of accessor 9 do not
    // show in the count.
    bool Bool(unsigned) const { return m_bValue; }
    IKSerializable* Object(unsigned) { return ++m_iCalls, m_pObject; }

    float m_fValue = 0.0f;
    int m_iValue = 0;
    bool m_bValue = false;
    IKSerializable* m_pObject = nullptr;
    int m_iCalls = 0;
    unsigned m_uLastArgument = 0;
};

// A world with a factory, a table of objects the handles index and the
// loading interface that reads them.
class CTriggerWorld
{
public:
    // The classes have to be registered before Make can create them. The loading interface gets
    // the addresses of the table and the GUIDs, so objects made later are visible to later loads,
    // and a copied world would point into the old one.
    CTriggerWorld()
    {
        m_World.Register<CTarget>();
        m_World.Register<CPublisher>();
        m_Loading.m_pObjects = &m_Objects;
        m_Loading.m_pGuids = &m_Guids;
        Received().clear();
    }
    ~CTriggerWorld()
    {
        // Goes from the newest to the oldest, so an object is deleted before those its record
        // referred to. m_World is still alive here, as members are destroyed after this body.
        for (size_t i = m_Objects.size(); i-- > 0;)
        {
            KDeleteClass(m_Objects[i]);
        }
    }
    CTriggerWorld(CTriggerWorld const&) = delete;
    CTriggerWorld& operator=(CTriggerWorld const&) = delete;

    // The cast checks that the id really produced a T. The new object's handle is the table size
    // before the push: the third object made gets handle 2.
    template <class T>
    T* Make(unsigned a_uIdent)
    {
        auto* p = dynamic_cast<T*>(InternKCreateClassIdent(a_uIdent));
        EXPECT_NE(p, nullptr) << a_uIdent;
        m_Objects.push_back(p);
        return p;
    }
    // Null and objects made elsewhere both give c_u32Null, so an object that did not come from
    // Make ends up as a null reference in the record.
    uint32_t Handle(IKSerializable const* a_p) const
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i] == a_p)
            {
                return static_cast<uint32_t>(i);
            }
        }
        return c_u32Null;
    }
    int Load(IKSerializable* a_p, SBytes const& a_Data, ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile file(a_Data.m_Bytes, &m_Loading);
        return a_p->Load(&file, a_eType);
    }

    // Compared data loaded from their level data.
    CKComparedData* Constant(EKValueType a_eType, uint32_t a_u32Tag, SBytes const& a_Value)
    {
        SBytes data;
        // The shift binds tighter than the |, so the source lies from bit 2 upwards and the value
        // type below it.
        data.U32(a_eType | CKComparedData::eSourceConstant << 2).U32(a_u32Tag);
        data.m_Bytes.insert(data.m_Bytes.end(), a_Value.m_Bytes.begin(), a_Value.m_Bytes.end());
        return Data(data);
    }
    CKComparedData* IntConstant(int32_t a_i) { return Constant(eValueInt, 1, SBytes().Raw(&a_i, 4)); }
    CKComparedData* FloatConstant(float a_f) { return Constant(eValueFloat, 2, SBytes().F32(a_f)); }
    CKComparedData* BoolConstant(uint8_t a_u) { return Constant(eValueBool, 0, SBytes().U8(a_u)); }
    CKComparedData* Event(uint8_t a_u8Flags, EKValueType a_eType = eValueBool)
    {
        return Data(SBytes().U32(a_eType | CKComparedData::eSourceEvent << 2).U8(a_u8Flags));
    }
    CKComparedData* Accessor(EKValueType a_eType, IKSerializable* a_pObject, uint32_t a_u32Id, uint32_t a_u32Arg = 0)
    {
        // No source is merged into the first word. The argument precedes the id in the record, the
        // reverse of the parameter order.
        return Data(SBytes().U32(a_eType).U32(Handle(a_pObject)).U32(a_u32Arg).U32(a_u32Id).U32(0xDEAD));
    }
    // PostLoad is run for compared data alone; the other makers here stop after Load.
    CKComparedData* Data(SBytes const& a_Data)
    {
        auto* p = Make<CKComparedData>(CKComparedData::c_uIdent);
        EXPECT_EQ(Load(p, a_Data), 1);
        EXPECT_EQ(p->PostLoad(eSerializationLevel), 1);
        return p;
    }
    CKComparator* Comparator(unsigned a_uOperator, CKComparedData* a_pLeft, CKComparedData* a_pRight,
                             IKEvaluator* a_pNext = nullptr)
    {
        auto* p = Make<CKComparator>(CKComparator::c_uIdent);
        // The operator starts at bit 1 and bit 0 stays clear: operator 3 is written as 6.
        EXPECT_EQ(Load(p, SBytes().U32(Handle(a_pNext)).U32(a_uOperator << 1).U32(Handle(a_pLeft)).U32(Handle(a_pRight))),
                  1);
        return p;
    }
    // The record names a_pFirst alone; further evaluators are attached as the a_pNext of one made
    // later, so a chain is built from its last link backwards.
    CKCombiner* Combiner(unsigned a_uOperator, IKEvaluator* a_pFirst, IKEvaluator* a_pNext = nullptr)
    {
        auto* p = Make<CKCombiner>(CKCombiner::c_uIdent);
        EXPECT_EQ(Load(p, SBytes().U32(Handle(a_pNext)).U32(a_uOperator << 1).U32(Handle(a_pFirst))), 1);
        return p;
    }
    // An action record: target, id, kind and the argument bytes the kind has.
    static SBytes& Action(SBytes& a_Data, uint32_t a_u32Target, uint16_t a_u16Message, uint32_t a_u32Kind,
                          SBytes const& a_Argument = {})
    {
        a_Data.U32(a_u32Target).U16(a_u16Message).U32(a_u32Kind);
        a_Data.m_Bytes.insert(a_Data.m_Bytes.end(), a_Argument.m_Bytes.begin(), a_Argument.m_Bytes.end());
        return a_Data;
    }
    CTarget* Target(char const* a_szName)
    {
        auto* p = Make<CTarget>(CTarget::c_uIdent);
        p->m_sName = a_szName;
        return p;
    }
    CKSrvTrigger* Service(uint32_t a_u32Actions, uint32_t a_u32Handles, CKTriggerDomain* a_pRoot = nullptr)
    {
        auto* p = Make<CKSrvTrigger>(CKSrvTrigger::c_uIdent);
        SBytes data;
        data.U32(Handle(a_pRoot)).U32(a_u32Actions).U32(a_u32Handles);
        // Adds zero bytes, 10 for an action without its argument (4 + 2 + 4) and 4 for a handle: 2
        // actions and 3 handles make 32.
        data.m_Bytes.resize(data.m_Bytes.size() + a_u32Actions * 10 + a_u32Handles * 4);  // what fills them
        EXPECT_EQ(Load(p, data), 1);
        return p;
    }
    // A trigger on an evaluator whose actions each send a 32-bit argument.
    CKTrigger* Trigger(IKEvaluator* a_pEvaluator, std::vector<std::pair<IKSerializable*, uint16_t>> const& a_Actions,
                       uint32_t a_u32Argument = 0)
    {
        auto* p = Make<CKTrigger>(CKTrigger::c_uIdent);
        SBytes data;
        data.U32(Handle(a_pEvaluator)).U32(static_cast<uint32_t>(a_Actions.size()));
        for (auto const& [pTarget, u16Message] : a_Actions)
        {
            Action(data, Handle(pTarget), u16Message, 1, SBytes().U32(a_u32Argument));
        }
        EXPECT_EQ(Load(p, data), 1);
        return p;
    }
    CKTriggerDomain* Domain(uint32_t a_u32Sector, uint32_t a_u32Flags, std::vector<CKTriggerDomain*> const& a_Subs,
                            std::vector<CKTrigger*> const& a_Triggers)
    {
        auto* p = Make<CKTriggerDomain>(CKTriggerDomain::c_uIdent);
        SBytes data;
        // The leading reference is null for every domain made here. Both counts precede the first
        // handle, and sub-domains come before triggers. As handles need existing objects, a tree
        // is built from its leaves to the root.
        data.U32(c_u32Null).U32(a_u32Sector).U32(a_u32Flags);
        data.U32(static_cast<uint32_t>(a_Subs.size())).U32(static_cast<uint32_t>(a_Triggers.size()));
        for (CKTriggerDomain* pSub : a_Subs)
        {
            data.U32(Handle(pSub));
        }
        for (CKTrigger* pTrigger : a_Triggers)
        {
            data.U32(Handle(pTrigger));
        }
        EXPECT_EQ(Load(p, data), 1);
        return p;
    }

    CKTestWorld m_World;
    std::vector<IKSerializable*> m_Objects;
    SKTestGuidTable m_Guids;
    CKTestLoadingInterface m_Loading;
};
}  // namespace ktrig
