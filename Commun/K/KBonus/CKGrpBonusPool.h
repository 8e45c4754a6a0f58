// The bonus group (4, 92), one per game, whose child groups are the pools,
// and a bonus pool (4, 61): the fixed set of bonuses of one type, handed out
// on request and shown each frame on the visible, uncollected level beacons
// of its beacon kind. A game derives its own pool to apply each type's
// effect and to filter catchers and grounds; the base pool applies nothing.
#pragma once

#include <cstdint>

#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "K/KCore/IKBaseGroup.h"

class CKBeaconSet;
class CParticlesNodeFx;
class IKBonusCpnt;
class IKHkHero;
struct SKBeaconInput;

class CKGrpBonusPool : public IKGroup<IKHkBonus>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 61;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3908
    static constexpr uint32_t c_u32TimeStopped = 1u << 7;  // in the life flag word
    static constexpr unsigned c_uRespawnShift = 5;         // bits 5-6
    static constexpr unsigned c_uBeaconRecordSize = 8;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkBonus>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the group's: the child-group link and the hook list
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 92; }
    int GetGroupType() const override { return 0; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: the group's, type, beacon kind, maximum, spawn distance, then
    // the three list heads (bonuses), the component (required) and the two
    // effects. 0 when the file ends first, a reference is of another kind,
    // the component is missing or the spawn distance is not a number.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    IKComponent* GetComponent(unsigned a_uIdent) override;

    virtual void OnStart();
    virtual void OnStop() { DespawnAll(); }
    virtual void OnUpdate(IKTime* a_pTime);
    virtual void OnRestart();
    virtual IKHkBonus* SpawnBonus(CVector3 const& a_vPosition);  // null when none is free
    virtual void DespawnBonus(IKHkBonus*) {}
    virtual void DespawnAll();
    virtual void DespawnBeacon();
    virtual void ResetBonusStateForSector(uint8_t a_u8Sector, bool a_bCollected);
    virtual void OnSectorFirstLoad(uint8_t a_u8Sector);
    virtual void OnSectorReLoad(uint8_t a_u8Sector);
    virtual void OnSectorUnload();
    virtual bool IsBonusSpawnable() { return true; }
    virtual bool IsGroundOK(CGroundContactDatasInOut const* a_pGround) { return a_pGround && a_pGround->m_pMesh; }
    virtual bool IsCatcherAllowedToCatch(IKHook*) { return true; }
    virtual IKHook* IsCatcherChanged(IKHook*) { return nullptr; }
    virtual void ApplyEffect(IKHook*) {}

    // A bonus given without a bonus object.
    void TakeFakeBonus(IKHook* a_pHook, bool a_bApplyEffect, bool a_bShowEffect, bool a_bPlaySound);
    bool IsTimeStopped() const { return (m_u32Flags & c_u32TimeStopped) != 0; }
    void SetTimeStopped(bool a_bStopped);
    uint32_t RespawnMode() const { return (m_u32Flags >> c_uRespawnShift) & 3; }
    // Where the catch effect bursts at a world point.
    void EmitCatchEffect(CVector3 const& a_vWorld);
    void PlayCatchSoundAt(CVector3 const& a_vWorld);

    // The leader list of the game manager's hero group (null-terminated); null without one.
    static IKHkHero* const* GetLeaders();
    // The beacon's collected bit in its sector's live bits; false for a beacon naming nothing.
    static bool IsBeaconCollected(CKBeaconAccessor const& a_Beacon);
    static void SetBeaconCollected(CKBeaconAccessor const& a_Beacon, bool a_bCollected);
    static bool GetBeaconPosition(CKBeaconAccessor const& a_Beacon, CVector3& a_rvPosition);
    // The address of the kind's first set in the service's nearest-first
    // list, beacon byte 0; false when the kind has no set.
    static bool GetNearestBeaconSet(uint8_t a_u8Kind, CKBeaconAccessor& a_rAccessor);

    uint32_t m_u32BonusType = 0;
    uint32_t m_u32BeaconKind = 0;
    uint32_t m_u32MaxBeaconBonuses = 0;
    float m_fSpawnDistance = -1.0f;  // below 0: no limit
    IKHkBonus* m_pActive = nullptr;
    IKHkBonus* m_pBeacon = nullptr;
    IKHkBonus* m_pFree = nullptr;
    IKBonusCpnt* m_pComponent = nullptr;
    CParticlesNodeFx* m_pTrailEffect = nullptr;
    CParticlesNodeFx* m_pCatchEffect = nullptr;

private:
    unsigned BeaconRecords(SKBeaconInput* a_pInput, bool a_bRead);
    void PlaceOnBeacons(IKTime* a_pTime, IKHkHero* const* a_ppLeaders);
    IKHook* FirstCatcherWithin(IKHkHero* const* a_ppLeaders, CVector3 const& a_vPoint);
};

class CKGrpBonus : public IKGroup<IKHkBonus>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 92;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5892
    static constexpr unsigned short c_u16StopTime = 0x0E00;
    static constexpr unsigned short c_u16StartTime = 0x0E01;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkBonus>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    void Start() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;
    void Restart() override;

    // The first pool of the type's; null when none matches or it has no free bonus.
    IKHkBonus* SpawnBonus(uint32_t a_u32Type, CVector3 const& a_vPosition);
    void TakeFakeBonus(uint32_t a_u32Type, IKHook* a_pHook, bool a_bApplyEffect, bool a_bShowEffect,
                       bool a_bPlaySound);
    CKGrpBonusPool* FindPool(uint32_t a_u32Type) const;
    // The game manager's bonus group (its level object 3); null without one.
    static CKGrpBonus* GetGameBonusGroup();
};
