// Spawnable mechanisms: a group owns a fixed pool of mechanism hooks and,
// each frame, places them on the beacons of one beacon type that the camera
// sees, nearest sets first; hooks whose beacon left the view go back to the
// pool (once ready) and are reused in the same frame.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CPool.h"
#include "K/KCore/CKBeaconAccessor.h"
#include "K/KCore/IKBaseGroup.h"

class CKBeaconSet;
class CKSrvBeacon;
class IKGrpSpawnableMeca;
struct SKBeaconInput;

class IKHkSpawnableMeca : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 267;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned c_uKindIdent = c_uIdent;  // what its groups take
    static constexpr uint32_t c_u32NotPlaced = 0xFFFFFFFFu;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }  // activation included
    // The hook's record; type 0 then the reserved word and the spawn group
    // (null, or a spawnable group: another kind fails).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;  // hidden, nothing more: no hook start, no activation
    void Stop() override {}
    void Update(IKTime*) override {}
    void Pause() override {}
    void Resume() override {}
    void LifeAwaked() override;    // shown
    void LifeAsleeped() override;  // hidden

    virtual bool IsReadyToDespawn() { return true; }

    void AttachToBeacon(CKBeaconAccessor a_Accessor) { m_oBeaconAccessor = a_Accessor.AsWord(); }
    void DetachFromBeacon() { m_oBeaconAccessor = c_u32NotPlaced; }
    bool IsAttachedToBeacon() const { return m_oBeaconAccessor != c_u32NotPlaced; }
    uint32_t GetBeaconAccessor() const { return m_oBeaconAccessor; }

    uint32_t m_uiReserved = 0;
    uint32_t m_oBeaconAccessor = c_u32NotPlaced;
    IKGrpSpawnableMeca* m_pSpawnGroup = nullptr;  // not owned

private:
    void SetHidden(bool a_bHidden);
};

class IKGrpSpawnableMeca : public IKGroup<IKHkSpawnableMeca>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 101;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr int32_t c_i32Priority = int32_t(0x80000009u);
    static constexpr uint32_t c_u32FlagRefreshBeacons = 1u << 5;
    static constexpr uint32_t c_u32MinBeaconStride = 8;  // the 6 + 2 bytes each record opens with
    static constexpr uint32_t c_u32MaxBeaconsPerSet = 256;  // the beacon's index is one byte

    IKGrpSpawnableMeca() { m_i32Priority = c_i32Priority; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkSpawnableMeca>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pFirstHook = nullptr; }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x1000 and 0x1001 write and read the first 8 bytes of each beacon
    // record of a set (1 for a stride below 8 or a context past the set);
    // 0x1002 and 0x1003 ask for a pathfinding refresh. Others: 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The group's record; type 0 then the beacon key and the pool (count,
    // reference, elements: null or spawnable hooks, another kind fails).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override { return IKLife::PostLoad(a_eType); }
    void Start() override;
    void Restart() override;
    void Stop() override { DespawnAll(); }
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;  // the spawning pass over the beacon service's sets
    int GetParentClassID() const override { return 11; }
    int GetGroupType() const override { return 0; }

    virtual uint8_t GetMecaBeaconID(unsigned a_uKey) const = 0;
    virtual bool IsDoingPathfinding() { return false; }
    virtual bool IsRestartPathfinding() { return false; }
    virtual void UpdatePathfinding(CKBeaconAccessor const*, void*) {}

    // Every spawned hook asleep, off its beacon and back in the pool, ready or not.
    void DespawnAll();
    // The spawning pass over the seen sets (nearest first) and the unseen
    // ones, each list chained through the sets' m_pNext; the sets are located
    // in the beacon service to name their beacons.
    void SpawnOnSets(CKSrvBeacon const* a_pService, CKBeaconSet* a_pSeen, CKBeaconSet* a_pUnseen);

    // The first 8 bytes of each beacon record left in the context, read or
    // written at the set's stride and never past the set's memory; 0, or 1
    // for a stride below 8, a context past the set or a short file.
    static unsigned BeaconRecords(SKBeaconInput* a_pInput, bool a_bRead);

    uint32_t m_uiBeaconKey = 0;
    CPool m_oPool;

private:
    void Despawn(IKHkSpawnableMeca* a_pHook);
};
