// Trigger starters, the compared data they raise and the comparison of two
// pieces of compared data; the trigger service's pools.
#include "K/KCore/CTriggerStarter.h"

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// ---- Compared data ---------------------------------------------------------------------

int CKComparedData::RecursiveRegistration(ESerializationType a_eType)
{
    // Without the yellow pages or a saving interface the call registers nothing and still answers
    // 1.
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKComparedData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // For other serialization types no byte is read, so the file position stays where the caller
    // had it.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The descriptor picks the branch below. A descriptor of 9 (binary 1001) has value type 1, an
    // int, in the low two bits and source 2, an event, in the next two.
    if (!KFileReadExact(a_pFile, &m_u32Descriptor, 4))
    {
        return 0;
    }
    if (IsEvent())
    {
        uint8_t u8Flags = 0;
        if (!KFileReadExact(a_pFile, &u8Flags, 1))
        {
            return 0;
        }
        // The byte is stored whole. A saved occurred bit lasts only until PostLoad clears it,
        // while the persistent bit stays.
        m_ui8EventFlags.store(u8Flags, std::memory_order_relaxed);
        return 1;
    }
    if (GetSource() == eSourceAccessor)
    {
        // Object, argument, accessor id and a reserved word that is dropped.
        uint32_t au32Words[3] = {};
        if (!KReadReference(a_pFile, m_pAccessorObject) || !KFileReadExact(a_pFile, au32Words, sizeof au32Words))
        {
            return 0;
        }
        m_u32AccessorArgument = au32Words[0];
        m_u32AccessorId = au32Words[1];
        // The accessor is looked up in PostLoad, because the object just referenced may not have
        // read its own data yet.
        m_pfAccessor = nullptr;
        return 1;
    }
    // A constant: its tag only says how many bytes follow; the descriptor's
    // value type decides how it is read.
    uint32_t u32Tag = 0;
    if (!KFileReadExact(a_pFile, &u32Tag, 4))
    {
        return 0;
    }
    // Clearing all eight bytes first keeps the upper four zero for the tags that fill only four,
    // and gives a zero constant for an unknown tag.
    m_uConstant.m_u64 = 0;
    switch (u32Tag)
    {
    case 0:
    {
        uint8_t u8Byte = 0;
        if (!KFileReadExact(a_pFile, &u8Byte, 1))
        {
            return 0;
        }
        // One byte fills the four low bytes: 1 makes a bool read true through byte 0, but an int
        // read gives 0x01010101, which is 16843009.
        std::memset(m_uConstant.m_au8, u8Byte, 4);
        return 1;
    }
    case 1:
    case 2:
        return KFileReadExact(a_pFile, m_uConstant.m_au8, 4) ? 1 : 0;
    case 3:
        return KReadReference(a_pFile, m_uConstant.m_pObject) ? 1 : 0;
    default:
        return 1;
    }
}

int CKComparedData::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IsEvent())
    {
        ClearEvent();
    }
    else if (GetSource() == eSourceAccessor)
    {
        // Starting from null means that a missing object or a refused request leaves the side
        // unreadable, so CanRead answers false and the comparison does too.
        m_pfAccessor = nullptr;
        CKAccessorPointerInfoData oInfo(m_u32AccessorId);
        if (m_pAccessorObject && m_pAccessorObject->GetInfo(&oInfo, eGetInfoAccessor) == 0 && oInfo.m_pfAccessor)
        {
            m_pfAccessor = oInfo.m_pfAccessor;
            m_u32AccessorType = oInfo.m_u32Result;
        }
    }
    return 1;
}

// The requested type is ignored; only this side's own source and type decide. An accessor counts
// as readable once PostLoad has found its function.
bool CKComparedData::CanRead(EKValueType) const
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

UKValue CKComparedData::Read(EKValueType, bool a_bEvent) const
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
    // The pointer is called without a test, so CanRead must have answered true for this side
    // beforehand.
    return m_pfAccessor(m_pAccessorObject, m_u32AccessorArgument);
}

// Looks at the occurred bits without consuming them, so repeated calls see the same events until
// something clears them.
bool CKComparedData::Compare(unsigned a_uOperator, CKComparedData const& a_Other) const
{
    return CompareWithEvents(a_uOperator, a_Other, HasOccurred(), a_Other.HasOccurred());
}

bool CKComparedData::CompareWithEvents(unsigned a_uOperator, CKComparedData const& a_Other, bool a_bLeftEvent,
                                       bool a_bRightEvent) const
{
    // The left side's type governs both reads and nothing is converted. A left int constant 1
    // against a right accessor answering float 1.0 compares 1 with the bits 0x3F800000,
    // 1065353216, and is not equal.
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
        // The ordered operators were turned away above, so anything but equal is not-equal here.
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

// ---- Trigger starters ------------------------------------------------------------------

int CTriggerStarter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Emptying the starter first means that a failed load leaves it with no entries, and Activate
    // and Reset then do nothing.
    m_ppEvents = nullptr;
    m_ui32Count = 0;
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    CKTriggerPools* pPools = CKTriggerPools::GetCurrent();
    if (!pPools)
    {
        // No pool to keep them in: the references are read, so the owner's
        // fields that follow stay in place, and dropped.
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            IKSerializable* pDropped = nullptr;
            if (!KReadReference(a_pFile, pDropped))
            {
                return 0;
            }
        }
        return 1;
    }
    // The cast relies on the handle pool having been set up with entries the size of a pointer.
    auto* ppEntries = static_cast<CKComparedData**>(pPools->m_oHandles.Take(u32Count));
    if (!ppEntries)
    {
        return K_Err(0, "K_Err: a trigger starter asks more handles than the trigger service's pool holds");
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, ppEntries[i], CKComparedData::c_uIdent))
        {
            return 0;
        }
    }
    // The array is published only after every reference was read. Null references keep their place
    // in it, which is why Activate and Reset test each entry.
    m_ppEvents = ppEntries;
    m_ui32Count = u32Count;
    return 1;
}

int CTriggerStarter::Activate() const
{
    // The test comes before the decrement, so the unsigned index never wraps inside the body: a
    // count of 3 visits 2, 1, 0 and a count of 0 visits nothing.
    for (uint32_t i = m_ui32Count; i-- > 0;)
    {
        if (m_ppEvents[i])
        {
            m_ppEvents[i]->RaiseEvent();
        }
    }
    return 0;
}

// Clears only the occurred bits; a persistent event stays persistent.
int CTriggerStarter::Reset() const
{
    for (uint32_t i = m_ui32Count; i-- > 0;)
    {
        if (m_ppEvents[i])
        {
            m_ppEvents[i]->ClearEvent();
        }
    }
    return 0;
}

// ---- The trigger service's pools -------------------------------------------------------

namespace
{
// Each thread has its own stream number, so a stream loading on one thread does not mark runs
// taken on another. The start value -1 is negative, which ReturnStream treats as the level.
thread_local int t_iLoadingStream = -1;
std::atomic<CKTriggerPools*> s_pCurrentPools{nullptr};
}  // namespace

CKTriggerPools* CKTriggerPools::GetCurrent()
{
    // The acquire pairs with the release in SetCurrent: a thread that sees the pointer also sees
    // the pool setup written before it was stored.
    return s_pCurrentPools.load(std::memory_order_acquire);
}

void CKTriggerPools::SetCurrent(CKTriggerPools* a_pPools)
{
    s_pCurrentPools.store(a_pPools, std::memory_order_release);
}

int CKTriggerPool::GetLoadingStream()
{
    return t_iLoadingStream;
}

void CKTriggerPool::SetLoadingStream(int a_iStream)
{
    t_iLoadingStream = a_iStream;
}

// The block and the run array stay the caller's; nothing is allocated or freed here. A run covers
// at least one entry, so an array of as many runs as the capacity is enough. A null block gives
// capacity 0 and makes every Take answer null.
void CKTriggerPool::Reset(void* a_pBlock, uint32_t a_u32EntrySize, uint32_t a_u32Capacity, SRun* a_pRuns)
{
    m_pBlock = static_cast<char*>(a_pBlock);
    m_u32EntrySize = a_u32EntrySize;
    m_u32Capacity = a_pBlock ? a_u32Capacity : 0;
    m_u32Used = 0;
    m_pRuns = a_pRuns;
    m_u32RunCount = 0;
}

void* CKTriggerPool::Take(uint32_t a_u32Count)
{
    // Used never exceeds the capacity, so the subtraction cannot wrap, whereas adding the count to
    // the used total could.
    if (a_u32Count == 0 || a_u32Count > m_u32Capacity - m_u32Used || !m_pRuns)
    {
        return nullptr;
    }
    // The lowest gap between runs that holds the count: in load order while
    // nothing came back, the first freed room afterwards.
    uint32_t u32Start = 0;
    uint32_t u32Slot = 0;
    // With capacity 10 and runs at 0-2 and 5-6, a request for 2 gets entry 3. A request for 4
    // passes both gaps, finds 3 entries left from 7 and fails, although 5 are free in total.
    for (; u32Slot < m_u32RunCount; ++u32Slot)
    {
        if (m_pRuns[u32Slot].m_u32First - u32Start >= a_u32Count)
        {
            break;
        }
        u32Start = m_pRuns[u32Slot].m_u32First + m_pRuns[u32Slot].m_u32Count;
    }
    if (u32Slot == m_u32RunCount && m_u32Capacity - u32Start < a_u32Count)
    {
        return nullptr;
    }
    // Inserting at the slot keeps the runs sorted by first entry, which the gap subtraction above
    // depends on.
    std::memmove(m_pRuns + u32Slot + 1, m_pRuns + u32Slot, (m_u32RunCount - u32Slot) * sizeof(SRun));
    m_pRuns[u32Slot] = SRun{u32Start, a_u32Count, GetLoadingStream()};
    ++m_u32RunCount;
    m_u32Used += a_u32Count;
    char* pFirst = m_pBlock + static_cast<size_t>(u32Start) * m_u32EntrySize;
    // Room given back earlier still holds old contents, so it is zeroed before it is handed out
    // again.
    std::memset(pFirst, 0, static_cast<size_t>(a_u32Count) * m_u32EntrySize);
    return pFirst;
}

// Frees every run taken under this stream number. The entries themselves are not touched, but a
// later Take may hand them out, so starters loaded by the stream must no longer be used.
void CKTriggerPool::ReturnStream(int a_iStream)
{
    if (a_iStream < 0)
    {
        return;  // the level's entries stay until the pools go
    }
    uint32_t u32Kept = 0;
    for (uint32_t i = 0; i < m_u32RunCount; ++i)
    {
        if (m_pRuns[i].m_i32Stream == a_iStream)
        {
            m_u32Used -= m_pRuns[i].m_u32Count;
        }
        else
        {
            // Kept runs slide down in their old order, so the list stays sorted for Take.
            m_pRuns[u32Kept++] = m_pRuns[i];
        }
    }
    m_u32RunCount = u32Kept;
}
