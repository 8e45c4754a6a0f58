// The core manager (12, 9): the registry of objects by GUID, the debug
// records of loaded objects (game and per sector), the group root and life
// service, and the operations that move hooks between groups and lock lives.
// Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CGuid.h"
#include "K/KCore/IKBaseClass.h"

class CKGroupRoot;
class CKServiceLife;
class IKBaseGroup;
class IKHook;
class IKLife;

// One registry entry: 32 bytes from free list 6.
struct SKGuidEntry
{
    CGuid m_Guid;
    IKSerializable* m_pObject;
    SKGuidEntry* m_pNext;
};
static_assert(sizeof(SKGuidEntry) == 32, "entries come from the 32-byte free list");

// A run of debug records: capacity grows by steps of 10.
struct SKDbgInfoArray
{
    SDbgObjectInfo* m_pRecords = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;
};

class CKCoreManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 9;
    static constexpr uint32_t c_u32BucketCount = 37;
    static constexpr uint32_t c_u32DbgRecordBytes = 312;  // a record as the memory totals count it

    ~CKCoreManager() override;  // the registry and the debug records go

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 0; }
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself, then the group root
    // The group root and the life service as one run; 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    virtual void SectorLoaded(int a_iSector);  // declares the sector's records (not sector 0's)
    virtual void SectorUnload(int a_iSector);  // unlinks the sector's objects from their records

    int InitializeCoreManager();  // 1; 0 without memory
    void DestroyCoreManager();    // entries back to free list 6, buckets freed

    void RegisterGuidObject(IKSerializable* a_pObject);    // newest first in its bucket; twice makes two
    void UnregisterGuidObject(IKSerializable* a_pObject);  // the first entry with the object's GUID
    IKSerializable* GetGuidObject(CGuid const& a_Guid) const;
    static uint32_t GuidBucket(CGuid const& a_Guid) { return (a_Guid.m_aui32Data[0] ^ a_Guid.m_aui32Data[1] ^ a_Guid.m_aui32Data[2] ^ a_Guid.m_aui32Data[3]) % c_u32BucketCount; }

    // Debug records. A read first frees the records it replaces; a bad file
    // answers 0 and leaves no record and no object linked. Freeing records
    // (a read, Destroy, DestroyGame, the destructor) first clears the debug
    // pointer of every object still linked to them; an object that is deleted
    // first unlinks itself (IKSerializable's destructor).
    int ReadAllGameDbgObjectInfo(IKFile* a_pFile);
    int ReadAllLevelDbgObjectInfo(IKFile* a_pFile);
    static void DeclareAllDbgObjectInfosOfSector(SKDbgInfoArray& a_Array, int a_iSector);
    static void UndeclareAllDbgObjectInfosOfSector(SKDbgInfoArray& a_Array);
    void Destroy() override;  // the level's debug records
    void DestroyGame() override;  // the game's debug records
    // Instance 0 of a class of the loaded level (the loading manager's GetInstance); null without one.
    virtual IKSerializable* GetUniqueInstance(unsigned a_uIdent);

    // Hook moves: false, nothing moved, when the group's flags or rules refuse.
    bool KAddHookToGroup(IKHook* a_pHook, IKBaseGroup* a_pGroup);
    bool KRemoveHookFromGroup(IKHook* a_pHook, IKBaseGroup* a_pGroup);
    bool KRemoveHookFromGroupForced(IKHook* a_pHook, IKBaseGroup* a_pGroup);
    bool KChangeHookGroup(IKHook* a_pHook, IKBaseGroup* a_pTarget, IKBaseGroup* a_pSource, IKLife* a_pHookLife);
    // A hero's locked flag follows its lock count; any other life's the request.
    void KLockLife(IKLife* a_pLife, bool a_bLock);
    void KForceLockLife(IKLife* a_pLife, bool a_bLock);
    // Through the life service (the one this manager keeps) with the group's
    // bundle; nothing when the life is already as asked or there is no group.
    int KAwakeHook(IKHook* a_pHook, bool a_bAwake, IKBaseGroup* a_pGroup);
    int KAwakeGroup(IKBaseGroup* a_pGroup, bool a_bAwake);

    // The localised data of the localisation manager, the graphics, input and
    // sound modules and every service. Destroying takes the modules before
    // the localisation manager; a language change does nothing for the
    // current language, else destroys, imports the global and level texts of
    // the language, makes it current and updates, with the platform
    // requirements held off meanwhile when they were on.
    void UpdateLocalizedData(bool a_bReload);
    void DestroyLocalizedData();
    void ChangeCurrentLanguage(uint32_t a_u32Language, bool a_bReload);

    template <class T = CKGroupRoot>
    T* GetGroupRoot() const
    {
        return dynamic_cast<T*>(m_apRoots[0]);
    }
    template <class T = CKServiceLife>
    T* GetServiceLife() const
    {
        return dynamic_cast<T*>(m_apRoots[1]);
    }

    SKGuidEntry** m_ppGuidBuckets = nullptr;  // 37 heads once initialised
    uint32_t m_u32BucketCount = c_u32BucketCount;
    uint32_t m_u32EntryCount = 0;
    IKSerializable* m_apRoots[2] = {nullptr, nullptr};  // group root, life service: one reference run
    SKDbgInfoArray m_GameDbgInfo;
    SKDbgInfoArray* m_pLevelDbgInfo = nullptr;  // one per sector, index 0 the level's common part
    uint32_t m_u32SectorCount = 0;
    uint32_t m_u32LevelDbgBytes = 0;
    uint32_t m_u32GameDbgBytes = 0;
};
