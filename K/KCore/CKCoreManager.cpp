// The core manager: GUID registry, debug records, hook moves, life locks and
// the answers for the objects that exist before any file is read.
#include "K/KCore/CKCoreManager.h"

#include <cstdlib>
#include <cstring>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKLifeService.h"
#include "K/KCore/IKLoadingInterfaces.h"

K_REGISTER_CLASS(CKCoreManager, CKCoreManager::c_uClassType, CKCoreManager::c_uClassID, 1);

namespace
{
// Entries are taken from and given back to this one list. Changing the index in only some places
// would return slots to a list they did not come from.
constexpr int c_iEntryFreeList = 6;  // 32-byte slots
constexpr uint32_t c_u32DbgGrowth = 10;
// The least a record takes in a file: four references of at least 4 bytes,
// the string's length, the u32 and the 16 raw bytes.
constexpr uint64_t c_u64DbgRecordLeast = 4 * 4 + 2 + 4 + 16;

// Only a linked record touches its object: an unlinked one's object may be gone.
void Link(SDbgObjectInfo& a_Record)
{
    IKSerializable* pObject = a_Record.m_pObject;
    if (!pObject || a_Record.m_bLinked)
    {
        return;
    }
    // The old record's flag must be cleared here. Otherwise unlinking that record later would null
    // the object's pointer, which by then belongs to the new record.
    if (pObject->m_pDbgInfo)
    {
        pObject->m_pDbgInfo->m_bLinked = false;  // the object's previous record lets it go
    }
    pObject->m_pDbgInfo = &a_Record;
    a_Record.m_bLinked = true;
}

// Relies on the rule Link keeps: a set m_bLinked means m_pObject is not null and its m_pDbgInfo is
// this record.
void Unlink(SDbgObjectInfo& a_Record)
{
    if (a_Record.m_bLinked)
    {
        a_Record.m_pObject->m_pDbgInfo = nullptr;
        a_Record.m_bLinked = false;
    }
}

// Objects still pointing into the array are detached before it goes.
void FreeArray(SKDbgInfoArray& a_Array)
{
    for (uint32_t i = 0; i < a_Array.m_u32Count; ++i)
    {
        Unlink(a_Array.m_pRecords[i]);
    }
    std::free(a_Array.m_pRecords);
    // Leaves an empty array with a null pointer, so a second call loops over nothing and frees
    // null.
    a_Array = SKDbgInfoArray();
}

// The order of the chain is the order of the fields in the file. It stops at the first failed read
// and leaves the record partly filled; ReadArray then drops the whole array.
bool ReadRecord(IKFile* a_pFile, SDbgObjectInfo& a_Record)
{
    return KReadReference(a_pFile, a_Record.m_pObject) && a_pFile->ReadString(a_Record.m_szName, 256) != 0 &&
           KFileReadExact(a_pFile, &a_Record.m_u32Value, 4) && KReadReference(a_pFile, a_Record.m_pSecond) &&
           KFileReadExact(a_pFile, a_Record.m_au8Raw, 16) && KReadReferences(a_pFile, a_Record.m_apPair, 2);
}

// A u32 count and its records, into an array sized once (the records are
// pointed at by their objects, so they never move). Nothing is linked here.
bool ReadArray(IKFile* a_pFile, SKDbgInfoArray& a_Array)
{
    uint32_t u32Count = 0;
    // Checks the count against the bytes left before allocating: 1000 records need at least 38000
    // bytes. The product is 64 bits wide, so a huge count cannot wrap round and pass.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        u32Count * c_u64DbgRecordLeast > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
    {
        return false;
    }
    // Rounds up to the next multiple of ten: 1 gives 10, 10 stays 10, 11 gives 20. An empty array
    // still gets one slot, so a null from calloc can only mean no memory.
    uint32_t u32Capacity = u32Count ? (u32Count + c_u32DbgGrowth - 1) / c_u32DbgGrowth * c_u32DbgGrowth : 1;
    // The zeroed memory matters: m_bLinked starts false, so FreeArray after a failed read does not
    // write through a record's object.
    a_Array.m_pRecords = static_cast<SDbgObjectInfo*>(std::calloc(u32Capacity, sizeof(SDbgObjectInfo)));
    if (!a_Array.m_pRecords)
    {
        return false;
    }
    a_Array.m_u32Capacity = u32Capacity;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!ReadRecord(a_pFile, a_Array.m_pRecords[i]))
        {
            FreeArray(a_Array);
            return false;
        }
        // Raised only after a record was read in full, so FreeArray never visits a partly read
        // one.
        a_Array.m_u32Count = i + 1;
    }
    return true;
}

// Writes the slot even when the object is null, so a false answer can still have set it to null.
// Only the first slot is written, whatever count the caller asked for.
bool Give(IKSerializable* a_pObject, IKSerializable**& a_ppOut)
{
    if (a_ppOut)
    {
        a_ppOut[0] = a_pObject;
    }
    return a_pObject != nullptr;
}
}  // namespace

// The two debug releases write to the objects of records still linked, so those objects must be
// alive at this point.
CKCoreManager::~CKCoreManager()
{
    DestroyCoreManager();
    Destroy();
    DestroyGame();
}

// A second call drops the old table and its entries first. The table pointer, not the bucket
// count, tells whether the registry exists: the count is set even when the allocation fails.
int CKCoreManager::InitializeCoreManager()
{
    DestroyCoreManager();
    m_ppGuidBuckets = static_cast<SKGuidEntry**>(std::calloc(c_u32BucketCount, sizeof(SKGuidEntry*)));
    m_u32BucketCount = c_u32BucketCount;
    return m_ppGuidBuckets ? 1 : 0;
}

void CKCoreManager::DestroyCoreManager()
{
    if (!m_ppGuidBuckets)
    {
        return;
    }
    for (uint32_t i = 0; i < m_u32BucketCount; ++i)
    {
        for (SKGuidEntry* pEntry = m_ppGuidBuckets[i]; pEntry;)
        {
            // Read before Free, since the slot belongs to the free list afterwards.
            SKGuidEntry* pNext = pEntry->m_pNext;
            g_aKFreeLists[c_iEntryFreeList].Free(pEntry);
            pEntry = pNext;
        }
    }
    std::free(m_ppGuidBuckets);
    m_ppGuidBuckets = nullptr;
    m_u32EntryCount = 0;
}

// Does nothing without a table, a GUID or a free slot; the caller is not told and the object is
// simply not found later. The registry holds a bare pointer, so the object has to be unregistered
// before it goes.
void CKCoreManager::RegisterGuidObject(IKSerializable* a_pObject)
{
    CGuid const* pGuid = a_pObject ? a_pObject->GetGuid() : nullptr;
    if (!m_ppGuidBuckets || !pGuid)
    {
        return;
    }
    CFreeList& list = g_aKFreeLists[c_iEntryFreeList];
    // Before InitializeFreeLists the list has no slot size: nothing to take.
    SKGuidEntry* pEntry = list.GetSlotStride() >= sizeof(SKGuidEntry) ? static_cast<SKGuidEntry*>(list.Allocate()) : nullptr;
    if (!pEntry)
    {
        return;
    }
    // A reference to the bucket's head: the entry first takes the old head as its next, then
    // becomes the head. Equal GUIDs are not looked for, so the latest registration is found first.
    SKGuidEntry*& rpHead = m_ppGuidBuckets[GuidBucket(*pGuid)];
    *pEntry = SKGuidEntry{*pGuid, a_pObject, rpHead};
    rpHead = pEntry;
    ++m_u32EntryCount;
}

// The entry is searched by GUID alone, so the object must still have the GUID it was registered
// with.
void CKCoreManager::UnregisterGuidObject(IKSerializable* a_pObject)
{
    CGuid const* pGuid = a_pObject ? a_pObject->GetGuid() : nullptr;
    if (!m_ppGuidBuckets || !pGuid)
    {
        return;
    }
    // Walks the links rather than the entries, so removing the head of a bucket and removing a
    // later entry are the same assignment.
    for (SKGuidEntry** ppLink = &m_ppGuidBuckets[GuidBucket(*pGuid)]; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if ((*ppLink)->m_Guid == *pGuid)
        {
            SKGuidEntry* pEntry = *ppLink;
            *ppLink = pEntry->m_pNext;
            g_aKFreeLists[c_iEntryFreeList].Free(pEntry);
            --m_u32EntryCount;
            return;
        }
    }
}

IKSerializable* CKCoreManager::GetGuidObject(CGuid const& a_Guid) const
{
    if (!m_ppGuidBuckets)
    {
        return nullptr;
    }
    for (SKGuidEntry* pEntry = m_ppGuidBuckets[GuidBucket(a_Guid)]; pEntry; pEntry = pEntry->m_pNext)
    {
        if (pEntry->m_Guid == a_Guid)
        {
            return pEntry->m_pObject;
        }
    }
    return nullptr;
}

// Answers for objects that already exist and must not be made again. Type 4, id 1 is the first
// root and needs no yellow pages; other answers are for type 12 only. Any other type returns false
// with a_ppOut untouched.
bool CKCoreManager::FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                              IKSerializable**& a_ppOut)
{
    CKYellowPages* pPages = g_pYellowPages;
    if (a_uType == 4 && a_uId == 1)
    {
        return Give(m_apRoots[0], a_ppOut);
    }
    if (a_uType != 12 || !pPages)
    {
        return false;
    }
    IKUpdatable* pLevel = pPages->GetCurrentLevel<IKUpdatable>();
    switch (a_uId)
    {
    // Id 4 is passed on to the level, while id 5 is the level itself. With no level both return
    // false, but only id 5 also writes null to the slot.
    case 4: return pLevel && pLevel->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
    case 5: return Give(pLevel, a_ppOut);
    case 9: return Give(this, a_ppOut);
    case 59: return Give(pPages->GetLocManager<IKSerializable>(), a_ppOut);
    default: break;
    }
    // Ids not handled above belong to the game manager: it is the answer when the pair is its own,
    // otherwise it is asked in turn.
    IKGameManager* pGameManager = pPages->GetKGameManager();
    if (!pGameManager)
    {
        return false;
    }
    if (pGameManager->GetClassType() == a_uType && pGameManager->GetClassID() == a_uId)
    {
        return Give(pGameManager, a_ppOut);
    }
    return pGameManager->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
}

int CKCoreManager::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The manager is registered before the walk goes down into its first root. With no saving
    // interface the walk still takes place.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    if (m_apRoots[0])
    {
        m_apRoots[0]->RecursiveRegistration(eSerializationLevel);
    }
    return 1;
}

int CKCoreManager::Load(IKFile* a_pFile, ESerializationType)
{
    // Read into locals first, so a failed read leaves the present roots as they were.
    IKSerializable* apRoots[2];
    if (!KReadReferences(a_pFile, apRoots, 2))
    {
        return 0;
    }
    m_apRoots[0] = apRoots[0];
    m_apRoots[1] = apRoots[1];
    return 1;
}

// Sets the sector on every record, including those Link skips because they have no object or are
// already linked. Calling it twice therefore changes nothing more.
void CKCoreManager::DeclareAllDbgObjectInfosOfSector(SKDbgInfoArray& a_Array, int a_iSector)
{
    for (uint32_t i = 0; i < a_Array.m_u32Count; ++i)
    {
        a_Array.m_pRecords[i].m_i32Sector = a_iSector;
        Link(a_Array.m_pRecords[i]);
    }
}

// The records stay in memory and only let go of their objects, so SectorLoaded can link them
// again.
void CKCoreManager::UndeclareAllDbgObjectInfosOfSector(SKDbgInfoArray& a_Array)
{
    for (uint32_t i = 0; i < a_Array.m_u32Count; ++i)
    {
        Unlink(a_Array.m_pRecords[i]);
    }
}

int CKCoreManager::ReadAllGameDbgObjectInfo(IKFile* a_pFile)
{
    // The old records go before the read, so a failed read leaves no game records at all.
    DestroyGame();
    if (!ReadArray(a_pFile, m_GameDbgInfo))
    {
        return 0;
    }
    m_u32GameDbgBytes = m_GameDbgInfo.m_u32Capacity * c_u32DbgRecordBytes;
    // -1 marks records that belong to the game and not to a sector.
    DeclareAllDbgObjectInfosOfSector(m_GameDbgInfo, -1);
    return 1;
}

int CKCoreManager::ReadAllLevelDbgObjectInfo(IKFile* a_pFile)
{
    Destroy();
    uint32_t au32Head[2] = {0, 0};  // a value nothing reads, the sector count
    // Each sector takes at least its own 4-byte count, so three sectors need 12 more bytes in the
    // file. This bounds the allocation below.
    if (!KFileReadExact(a_pFile, au32Head, 8) || au32Head[1] * uint64_t(4) > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    SKDbgInfoArray* pSectors = static_cast<SKDbgInfoArray*>(std::calloc(au32Head[1] ? au32Head[1] : 1, sizeof(SKDbgInfoArray)));
    if (!pSectors)
    {
        return 0;
    }
    // 16 bytes for each sector's array plus its records by capacity, not by count: two sectors
    // with 11 and 0 records give 32 bytes plus 20 + 1 records.
    uint64_t u64Bytes = 16ull * au32Head[1];
    for (uint32_t i = 0; i < au32Head[1]; ++i)
    {
        if (!ReadArray(a_pFile, pSectors[i]))
        {
            // Sector i is not in this loop because ReadArray has already released its own records.
            // Nothing is linked yet, so no object is touched.
            for (uint32_t j = 0; j < i; ++j)
            {
                FreeArray(pSectors[j]);
            }
            std::free(pSectors);
            return 0;
        }
        u64Bytes += uint64_t(c_u32DbgRecordBytes) * pSectors[i].m_u32Capacity;
    }
    // The members are set only once every sector has been read, so a failure leaves the empty
    // state made by Destroy.
    m_pLevelDbgInfo = pSectors;
    m_u32SectorCount = au32Head[1];
    m_u32LevelDbgBytes = static_cast<uint32_t>(u64Bytes);
    if (m_u32SectorCount)
    {
        DeclareAllDbgObjectInfosOfSector(m_pLevelDbgInfo[0], 0);
    }
    return 1;
}

// Sector 0 is left out because ReadAllLevelDbgObjectInfo links it at once. Numbers outside the
// table are ignored.
void CKCoreManager::SectorLoaded(int a_iSector)
{
    if (a_iSector > 0 && static_cast<uint32_t>(a_iSector) < m_u32SectorCount)
    {
        DeclareAllDbgObjectInfosOfSector(m_pLevelDbgInfo[a_iSector], a_iSector);
    }
}

// Has to run while the sector's objects still exist, since unlinking writes to them.
void CKCoreManager::SectorUnload(int a_iSector)
{
    if (a_iSector >= 0 && static_cast<uint32_t>(a_iSector) < m_u32SectorCount)
    {
        UndeclareAllDbgObjectInfosOfSector(m_pLevelDbgInfo[a_iSector]);
    }
}

void CKCoreManager::Destroy()
{
    for (uint32_t i = 0; i < m_u32SectorCount; ++i)
    {
        FreeArray(m_pLevelDbgInfo[i]);
    }
    // Also needed with no sectors, as an empty level still gets a table of one slot.
    std::free(m_pLevelDbgInfo);
    m_pLevelDbgInfo = nullptr;
    m_u32SectorCount = 0;
    m_u32LevelDbgBytes = 0;
}

void CKCoreManager::DestroyGame()
{
    FreeArray(m_GameDbgInfo);
    m_u32GameDbgBytes = 0;
}

// Splits the ident for the loading manager: 76 asks for type 12, id 1. Null when there are no
// yellow pages or no loading manager.
IKSerializable* CKCoreManager::GetUniqueInstance(unsigned a_uIdent)
{
    CKLoadingManager* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    return pLoading ? pLoading->GetInstance(KIdentType(a_uIdent), KIdentId(a_uIdent), 0) : nullptr;
}

// Both refusals come before any change, so false means the hook and the group are as they were.
// HookAdded runs after the insertion and so finds the hook in the list.
bool CKCoreManager::KAddHookToGroup(IKHook* a_pHook, IKBaseGroup* a_pGroup)
{
    if ((a_pGroup->m_u32Flags & eGroupRefusesNewHooks) || !a_pGroup->TestHookFundamentalRules(a_pHook))
    {
        return false;
    }
    a_pGroup->AddHookToList(a_pHook);
    a_pGroup->HookAdded(a_pHook);
    return true;
}

bool CKCoreManager::KRemoveHookFromGroup(IKHook* a_pHook, IKBaseGroup* a_pGroup)
{
    if (a_pGroup->m_u32Flags & eGroupRefusesRemoval)
    {
        return false;
    }
    return KRemoveHookFromGroupForced(a_pHook, a_pGroup);
}

// Skips the flag test, which KRemoveHookFromGroup and KChangeHookGroup make themselves. It returns
// true in all cases.
bool CKCoreManager::KRemoveHookFromGroupForced(IKHook* a_pHook, IKBaseGroup* a_pGroup)
{
    a_pGroup->RemoveHookFromList(a_pHook);
    a_pGroup->HookRemoved(a_pHook);
    return true;
}

// The hook leaves the source before the target judges it. When the target refuses, the source has
// been told of a removal and an addition although the hook ends where it began. A null source is
// refused, so this cannot place a hook that has no group.
bool CKCoreManager::KChangeHookGroup(IKHook* a_pHook, IKBaseGroup* a_pTarget, IKBaseGroup* a_pSource, IKLife*)
{
    if (!a_pSource || (a_pSource->m_u32Flags & eGroupRefusesRemoval))
    {
        return false;
    }
    KRemoveHookFromGroupForced(a_pHook, a_pSource);
    if (KAddHookToGroup(a_pHook, a_pTarget))
    {
        return true;
    }
    // Back where it was, past the source's flags and rules: they judge new
    // hooks, and a refusal here would leave the hook in no group at all.
    a_pSource->AddHookToList(a_pHook);
    a_pSource->HookAdded(a_pHook);
    return false;
}

// Lock or Unlock has to run first, because the hero branch judges the count it leaves. A hero
// still at 1 after an unlock keeps eLifeLocked; at 0 the flag goes. For other lives the last call
// decides, whatever the count.
void CKCoreManager::KLockLife(IKLife* a_pLife, bool a_bLock)
{
    if (a_bLock)
    {
        a_pLife->Lock();
    }
    else
    {
        a_pLife->Unlock();
    }
    if (a_pLife->IsHero())
    {
        if (a_bLock && a_pLife->m_i32LockCount > 0)
        {
            a_pLife->m_u32Flags |= eLifeLocked;
        }
        else if (!a_bLock && a_pLife->m_i32LockCount <= 0)
        {
            a_pLife->m_u32Flags &= ~uint32_t(eLifeLocked);
        }
        return;
    }
    a_pLife->m_u32Flags = a_bLock ? (a_pLife->m_u32Flags | eLifeLocked) : (a_pLife->m_u32Flags & ~uint32_t(eLifeLocked));
}

// Changes the count only: eLifeLocked is not set or cleared here, unlike in KLockLife.
void CKCoreManager::KForceLockLife(IKLife* a_pLife, bool a_bLock)
{
    if (a_bLock)
    {
        a_pLife->LockCount();
    }
    else
    {
        a_pLife->UnlockCount();
    }
}

namespace
{
int AwakeThroughService(IKLifeService* a_pService, IKLife* a_pLife, bool a_bAwake, IKBaseGroup* a_pGroup)
{
    bool bAsleep = (a_pLife->m_u32Flags & eLifeAsleep) != 0;
    // Goes on only when the request changes something: asleep and asked to wake, or awake and
    // asked to sleep. An equal pair such as asleep = true, awake = true is the real change, so the
    // test is for inequality.
    if (!a_pGroup || !a_pService || bAsleep != a_bAwake)
    {
        return 1;
    }
    a_pService->AwakeLife(a_pLife, a_bAwake, a_pGroup->GetBundle<IKLifeBundle>());
    // 1 is returned whether or not the service was called, so callers cannot tell from it that the
    // state changed.
    return 1;
}
}  // namespace

// The hook's own flag decides whether there is anything to do, while the bundle handed to the
// service is the group's.
int CKCoreManager::KAwakeHook(IKHook* a_pHook, bool a_bAwake, IKBaseGroup* a_pGroup)
{
    return AwakeThroughService(GetServiceLife<IKLifeService>(), a_pHook, a_bAwake, a_pGroup);
}

int CKCoreManager::KAwakeGroup(IKBaseGroup* a_pGroup, bool a_bAwake)
{
    // The group stands in both places: as the life to wake or put to sleep and as the owner of the
    // bundle.
    return AwakeThroughService(GetServiceLife<IKLifeService>(), a_pGroup, a_bAwake, a_pGroup);
}
