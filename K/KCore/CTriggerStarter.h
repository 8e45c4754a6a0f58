// Trigger starters and the compared data they raise. A starter is the
// counted list of event data that an object raises when something happens
// (a sector stream starts or ends loading, a hero walks into a zone); its
// entries live in the trigger service's handle pool. Compared data are the
// two sides of a comparator: a constant, an event or a value an object
// publishes through an accessor. Activate may run on the loading thread
// while the main thread evaluates: the event flags change atomically.
#pragma once

#include <atomic>
#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKComparedData : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 141;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    enum EEventFlag : uint8_t
    {
        eEventOccurred = 0x1,
        eEventPersistent = 0x2,
    };
    enum ESource : uint32_t
    {
        eSourceAccessor = 0,
        eSourceConstant = 1,
        eSourceEvent = 2,
        eSourceConstantToo = 3,
    };
    enum EOperator : uint32_t
    {
        eOpLessEqual = 0,
        eOpLess = 1,
        eOpGreaterEqual = 2,
        eOpGreater = 3,
        eOpEqual = 4,
        eOpNotEqual = 5,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, type 0
    int Save(IKFile*, ESerializationType) override { return 1; }      // writes nothing
    // Type 0: the descriptor and the source's fields; 0 when the file ends
    // first or a reference names no serializable object.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: an event starts clear; an accessor is asked of its object.
    int PostLoad(ESerializationType a_eType) override;

    EKValueType GetValueType() const { return static_cast<EKValueType>(m_u32Descriptor & 3); }
    uint32_t GetSource() const { return (m_u32Descriptor >> 2) & 3; }
    bool IsEvent() const { return GetSource() == eSourceEvent; }
    bool IsConstant() const { return (GetSource() & 1) != 0; }
    bool IsPersistentEvent() const { return (m_ui8EventFlags.load(std::memory_order_relaxed) & eEventPersistent) != 0; }

    void RaiseEvent() { m_ui8EventFlags.fetch_or(eEventOccurred, std::memory_order_acq_rel); }
    // A clear bit is left alone: a raise that comes after the look stays
    // raised, as it would after a clear. Most events are clear most frames,
    // and the look costs no locked write.
    void ClearEvent()
    {
        if (m_ui8EventFlags.load(std::memory_order_relaxed) & eEventOccurred)
        {
            m_ui8EventFlags.fetch_and(static_cast<uint8_t>(~eEventOccurred), std::memory_order_acq_rel);
        }
    }
    // Clears the occurred bit and answers whether it was set: an event raised
    // at any moment is either taken here or stays raised.
    bool TakeEvent()
    {
        return (m_ui8EventFlags.load(std::memory_order_relaxed) & eEventOccurred) &&
               (m_ui8EventFlags.fetch_and(static_cast<uint8_t>(~eEventOccurred), std::memory_order_acq_rel) &
                eEventOccurred) != 0;
    }
    // What an evaluation reads of an event: the occurred bit, taken unless
    // the event is persistent.
    bool ReadEventForEvaluation()
    {
        uint8_t const u8Flags = m_ui8EventFlags.load(std::memory_order_relaxed);
        if (!(u8Flags & eEventOccurred))
        {
            return false;
        }
        return (u8Flags & eEventPersistent) ||
               (m_ui8EventFlags.fetch_and(static_cast<uint8_t>(~eEventOccurred), std::memory_order_acq_rel) &
                eEventOccurred) != 0;
    }
    bool HasOccurred() const { return (m_ui8EventFlags.load(std::memory_order_acquire) & eEventOccurred) != 0; }

    // The comparison of this (left) side with a_Other (right) under operator
    // a_uOperator, both read in this side's value type.
    bool Compare(unsigned a_uOperator, CKComparedData const& a_Other) const;
    // Compare with the occurred bits of event sides given by the caller (the
    // bits it took when it consumed the events).
    bool CompareWithEvents(unsigned a_uOperator, CKComparedData const& a_Other, bool a_bLeftEvent,
                           bool a_bRightEvent) const;
    // Whether reading this side in a_eType yields a value: false for an
    // accessor that was not found and for event data of a non-bool type.
    bool CanRead(EKValueType a_eType) const;
    UKValue Read(EKValueType a_eType, bool a_bEvent) const;  // CanRead first

    std::atomic<uint8_t> m_ui8EventFlags{0};  // event: occurred, persistent
    uint32_t m_u32Descriptor = 0;             // bits 0-1 value type, bits 2-3 source
    UKValue m_uConstant{};                    // constant
    IKSerializable* m_pAccessorObject = nullptr;
    uint32_t m_u32AccessorArgument = 0;
    uint32_t m_u32AccessorId = 0;             // from the file; resolved in PostLoad
    KFnAccessor m_pfAccessor = nullptr;       // null when the object offers no accessor of that id
    uint32_t m_u32AccessorType = 0;           // what the accessor answers (EKValueType)
};

// The comparison runs for every comparator of every active domain each
// frame: inline.
inline bool CKComparedData::CanRead(EKValueType) const
{
    if (IsConstant())
    {
        return true;
    }
    if (IsEvent())
    {
        // Event data of another type would call an accessor it does not have.
        return GetValueType() == eValueBool;
    }
    return m_pfAccessor != nullptr;
}

inline UKValue CKComparedData::Read(EKValueType, bool a_bEvent) const
{
    if (IsConstant())
    {
        return m_uConstant;
    }
    if (IsEvent())
    {
        UKValue uValue{};
        uValue.m_au8[0] = a_bEvent ? 1 : 0;
        return uValue;
    }
    return m_pfAccessor(m_pAccessorObject, m_u32AccessorArgument);
}

inline bool CKComparedData::Compare(unsigned a_uOperator, CKComparedData const& a_Other) const
{
    return CompareWithEvents(a_uOperator, a_Other, HasOccurred(), a_Other.HasOccurred());
}

inline bool CKComparedData::CompareWithEvents(unsigned a_uOperator, CKComparedData const& a_Other, bool a_bLeftEvent,
                                       bool a_bRightEvent) const
{
    EKValueType const eType = GetValueType();
    // Cases that answer false by themselves read nothing (no accessor call).
    if (a_uOperator > eOpNotEqual || ((eType == eValueBool || eType == eValueObject) && a_uOperator < eOpEqual))
    {
        return false;
    }
    if (!CanRead(eType) || !a_Other.CanRead(eType))
    {
        return false;
    }
    UKValue const uLeft = Read(eType, a_bLeftEvent);
    UKValue const uRight = a_Other.Read(eType, a_bRightEvent);
    switch (eType)
    {
    case eValueBool:
    {
        bool const bLeft = uLeft.m_au8[0] != 0;
        bool const bRight = uRight.m_au8[0] != 0;
        return a_uOperator == eOpEqual ? bLeft == bRight : bLeft != bRight;
    }
    case eValueObject:
        return a_uOperator == eOpEqual ? uLeft.m_pObject == uRight.m_pObject : uLeft.m_pObject != uRight.m_pObject;
    case eValueInt:
    {
        int32_t const l = uLeft.m_i32;
        int32_t const r = uRight.m_i32;
        switch (a_uOperator)
        {
        case eOpLessEqual: return l <= r;
        case eOpLess: return l < r;
        case eOpGreaterEqual: return l >= r;
        case eOpGreater: return l > r;
        case eOpEqual: return l == r;
        default: return l != r;
        }
    }
    default:
    {
        // NaN: every ordered comparison and == are false, != is true.
        float const l = uLeft.m_f;
        float const r = uRight.m_f;
        switch (a_uOperator)
        {
        case eOpLessEqual: return l <= r;
        case eOpLess: return l < r;
        case eOpGreaterEqual: return l >= r;
        case eOpGreater: return l > r;
        case eOpEqual: return l == r;
        default: return l != r;
        }
    }
    }
}

struct CTriggerStarter
{
    // Type 0: a u32 count and that many references, taken from the trigger
    // service's handle pool. Without a trigger service the references are
    // read and dropped. 0 when the file ends first, when a reference names
    // no compared data, or when the pool has no room left.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*) { return 1; }  // writes nothing
    int PostLoad(ESerializationType) { return 1; }
    int RecursiveRegistration(ESerializationType) { return 1; }  // registers nothing
    int Activate() const;  // every entry's occurred bit, from the last to the first; 0
    int Reset() const;     // clears them, from the last to the first; 0

    CKComparedData** m_ppEvents = nullptr;  // entries of the trigger service's handle pool
    uint32_t m_ui32Count = 0;
};
