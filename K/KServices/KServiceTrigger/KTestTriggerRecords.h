// Writers of the event logic's level records, field by field through a file
// with object references: the trigger service, domains, triggers with their
// actions, comparators, compared data and trigger starters. Tests and the
// content tool only; they write what the loaders read, nothing checks here.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKFile.h"

namespace ktrig
{
inline bool PutRaw(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}
inline bool PutU32(IKFile* a_pFile, uint32_t a_u)
{
    return PutRaw(a_pFile, &a_u, 4);
}

// The service: its root domain and the pools' capacities (actions, handles).
inline bool WriteTriggerServiceRecord(IKFile* a_pFile, IKSerializable* a_pRoot, uint32_t a_u32Actions,
                                      uint32_t a_u32Handles)
{
    return KWriteReference(a_pFile, a_pRoot) && PutU32(a_pFile, a_u32Actions) && PutU32(a_pFile, a_u32Handles);
}

// A domain: no kept reference, its sector (0 none), flags, sub-domains and triggers.
inline bool WriteDomainRecord(IKFile* a_pFile, uint32_t a_u32Sector, uint32_t a_u32Flags,
                              std::vector<IKSerializable*> const& a_Subs, std::vector<IKSerializable*> const& a_Triggers)
{
    bool bOk = KWriteReference(a_pFile, nullptr) && PutU32(a_pFile, a_u32Sector) && PutU32(a_pFile, a_u32Flags) &&
               PutU32(a_pFile, uint32_t(a_Subs.size())) && PutU32(a_pFile, uint32_t(a_Triggers.size()));
    for (IKSerializable* p : a_Subs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_Triggers)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// One action: target, message and argument kind (0 a byte, 1 and 2 four
// bytes, 3 a reference, above 3 nothing), with the argument the kind has.
struct STriggerActionRecord
{
    IKSerializable* m_pTarget = nullptr;
    uint16_t m_u16Message = 0;
    uint32_t m_u32Kind = 4;
    uint32_t m_u32Argument = 0;              // kinds 0 (its low byte), 1 and 2
    IKSerializable* m_pArgument = nullptr;  // kind 3
};

inline bool WriteTriggerRecord(IKFile* a_pFile, IKSerializable* a_pEvaluator,
                               std::vector<STriggerActionRecord> const& a_Actions)
{
    bool bOk = KWriteReference(a_pFile, a_pEvaluator) && PutU32(a_pFile, uint32_t(a_Actions.size()));
    for (STriggerActionRecord const& a : a_Actions)
    {
        bOk = bOk && KWriteReference(a_pFile, a.m_pTarget) && PutRaw(a_pFile, &a.m_u16Message, 2) &&
              PutU32(a_pFile, a.m_u32Kind);
        if (a.m_u32Kind == 0)
        {
            uint8_t const u8 = uint8_t(a.m_u32Argument);
            bOk = bOk && PutRaw(a_pFile, &u8, 1);
        }
        else if (a.m_u32Kind == 1 || a.m_u32Kind == 2)
        {
            bOk = bOk && PutU32(a_pFile, a.m_u32Argument);
        }
        else if (a.m_u32Kind == 3)
        {
            bOk = bOk && KWriteReference(a_pFile, a.m_pArgument);
        }
    }
    return bOk;
}

// A comparator: next evaluator, operator (CKComparedData::EOperator), left and right data.
inline bool WriteComparatorRecord(IKFile* a_pFile, IKSerializable* a_pNext, uint32_t a_u32Operator,
                                  IKSerializable* a_pLeft, IKSerializable* a_pRight)
{
    return KWriteReference(a_pFile, a_pNext) && PutU32(a_pFile, a_u32Operator << 1) &&
           KWriteReference(a_pFile, a_pLeft) && KWriteReference(a_pFile, a_pRight);
}

// Compared data: an event of a value type with its flags.
inline bool WriteEventRecord(IKFile* a_pFile, EKValueType a_eType = eValueBool, uint8_t a_u8Flags = 0)
{
    return PutU32(a_pFile, a_eType | CKComparedData::eSourceEvent << 2) && PutRaw(a_pFile, &a_u8Flags, 1);
}

// Compared data: a constant bool (tag 0, one byte) or int (tag 1, four bytes).
inline bool WriteBoolConstantRecord(IKFile* a_pFile, uint8_t a_u8Value)
{
    return PutU32(a_pFile, eValueBool | CKComparedData::eSourceConstant << 2) && PutU32(a_pFile, 0) &&
           PutRaw(a_pFile, &a_u8Value, 1);
}
inline bool WriteIntConstantRecord(IKFile* a_pFile, int32_t a_i32Value)
{
    return PutU32(a_pFile, eValueInt | CKComparedData::eSourceConstant << 2) && PutU32(a_pFile, 1) &&
           PutRaw(a_pFile, &a_i32Value, 4);
}

// Compared data read from an object's accessor with its argument (and the dropped word).
inline bool WriteAccessorRecord(IKFile* a_pFile, EKValueType a_eType, IKSerializable* a_pObject, uint32_t a_u32Id,
                                uint32_t a_u32Argument = 0)
{
    return PutU32(a_pFile, a_eType) && KWriteReference(a_pFile, a_pObject) && PutU32(a_pFile, a_u32Argument) &&
           PutU32(a_pFile, a_u32Id) && PutU32(a_pFile, 0);
}

// A trigger starter: the compared data it raises.
inline bool WriteStarterRecord(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Events)
{
    bool bOk = PutU32(a_pFile, uint32_t(a_Events.size()));
    for (IKSerializable* p : a_Events)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}
}  // namespace ktrig
