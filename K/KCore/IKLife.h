// Lives: objects with a life state (asleep, locked, sector not loaded) kept in
// a bundle's priority list by the life service. Hooks and groups are lives;
// hook lives and group lives are lives attached to one hook or group.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KCore/IKBaseClass.h"

enum EKLifeFlags : uint32_t
{
    eLifeAsleep = 1u << 0,
    eLifeLocked = 1u << 1,
    eLifeSectorNotLoaded = 1u << 2,
    eGroupRefusesNewHooks = 1u << 3,
    eGroupRefusesRemoval = 1u << 4,
};

class IKLife : public IKUpdatable, public CSPriorityBaseNodeClassNameNextUpdatableLife<IKLife*>
{
public:
    IKLife() { m_i32Priority = INT32_MAX; }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKLife || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    // Type 0 reads the flags, the sector and the next-life reference; every
    // type resets the lock count. 0 when the data is not all there.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: sector not loaded until SectorLoaded
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;

    virtual void LifeAwaked() {}
    virtual void LifeAsleeped() {}
    virtual int GetBaseGroupID() const { return -1; }  // class id of the group kind the life belongs to
    virtual void SectorNowValid() {}
    virtual void SectorNowInvalid() {}
    virtual void Lock() { ++m_i32LockCount; }
    virtual void Unlock() { --m_i32LockCount; }
    virtual void LockCount() {}
    virtual void UnlockCount() {}
    virtual bool IsHero() const { return IsKindOfClass(eIdentHeroHook); }

    static void RecursiveRegisterObject(ESerializationType a_eType, IKSerializable* a_pObject);  // skips null

    uint32_t m_u32Flags = 0;
    int32_t m_i32LockCount = 0;
    int32_t m_i32Sector = 0;
};

// A life serving one hook or group: one reference to it, read after the life.
class IKHookLife : public IKLife
{
public:
    int HookLifeBasicRegistration(ESerializationType a_eType);  // registers the hook, when there is one
    int HookLifeBasicSave(IKFile*, ESerializationType) { return 1; }
    int HookLifeBasicLoad(IKFile* a_pFile, ESerializationType a_eType);

    IKSerializable* m_pHook = nullptr;
};

class IKGroupLife : public IKLife
{
public:
    int GroupLifeBasicRegistration(ESerializationType a_eType);
    int GroupLifeBasicSave(IKFile*, ESerializationType) { return 1; }
    int GroupLifeBasicLoad(IKFile* a_pFile, ESerializationType a_eType);

    IKSerializable* m_pGroup = nullptr;
};
