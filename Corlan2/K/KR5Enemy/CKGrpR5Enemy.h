// The game's enemy group (4, 94): the level's instance of the enemy group.
// It answers the 22 enemy types' tables (hook and component classes and the
// numbers of animations, sounds, hot spots, volumes and effects each type
// carries) and holds the group-wide data of its record: the time unit of
// attack phases, the eight blows of an enemy used as a weapon, the tips-bonus
// configuration per fight zone and the tips-bonus particle effect.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Corlan2/K/KR5GameManager/IKR5TipsBonus.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"

class CParticlesNodeFx;

class CKGrpR5Enemy : public IKGrpEnemy, public IKR5TipsBonusConfig
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 94;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6020
    static constexpr unsigned c_uTypeCount = 22;
    static constexpr unsigned c_uBlowCount = 8;
    static constexpr unsigned c_uBlowBytes = 11;
    static constexpr uint32_t c_u32MaxZoneConfigs = 4096;
    // The fight zone's word bit that keeps its tips bonus off.
    static constexpr uint32_t c_u32ZoneDisabled = 0x1;

    // The weapon blows, in record order.
    enum EBlow : uint8_t
    {
        eBlowThrown = 0,
        eBlowThrownBurning,
        eBlowSlam,
        eBlowSlamBurning,
        eBlowSwing,
        eBlowSwingBurning,
        eBlowSpin,
        eBlowSpinBurning,
    };

    CKGrpR5Enemy() = default;
    CKGrpR5Enemy(CKGrpR5Enemy const&) = delete;
    CKGrpR5Enemy& operator=(CKGrpR5Enemy const&) = delete;
    ~CKGrpR5Enemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpEnemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the base's, then the zone configurations
    // Level pass after the base: time unit, blows, default configuration,
    // zone configurations, tips-bonus effect. 0, the configurations freed,
    // when the file ends first or the zone count is past 4096 or the bytes
    // left; a reference of another kind reads as null.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // The 22 types' tables; 0 for a type past them.
    unsigned GetNumberOfPool() const override { return c_uTypeCount; }
    unsigned GetEnemyClassIdent(uint8_t a_u8Type) const override;
    unsigned GetEnemyCpntClassIdent(uint8_t a_u8Type) const override;
    unsigned GetNumberOfAnimation(uint8_t a_u8Type) const override;
    unsigned GetNumberOfSound(uint8_t a_u8Type) const override;
    unsigned GetNumberOfHotSpots(uint8_t a_u8Type) const override;
    unsigned GetNumberOfBoundings(uint8_t a_u8Type) const override;
    unsigned GetNumberOfBoundingsProj(uint8_t a_u8Type) const override;
    unsigned GetNumberOfObjects(uint8_t a_u8Type) const override;
    unsigned GetNumberOfGrounds(uint8_t a_u8Type) const override;
    unsigned GetNumberOfParticles(uint8_t a_u8Type) const override;
    unsigned GetNumberOfTrails(uint8_t a_u8Type) const override;
    unsigned GetNumberOfFogBox(uint8_t a_u8Type) const override;
    unsigned GetNumberOfBVType() const override { return 4; }
    unsigned GetNumberOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const override;
    unsigned GetIndexOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const override;
    unsigned GetNumberOfBehavior() const override { return 3; }
    unsigned GetNumberOfRespawnFlag() const override { return 4; }
    unsigned GetNbBitForRespawnFlag() const override { return 2; }

    // The spawned enemies, ended by null; null while the group has no list.
    IKHkEnemy* const* GetEnemiesList() const { return m_ppSpawned; }
    float GetUnitOfTime() const { return m_fTimeUnit; }
    SR5EnemyHitProperties const& GetWeaponBlow(EBlow a_eBlow) const { return m_aBlows[a_eBlow]; }
    // The configuration of the active fight zone of the current sector (or
    // of the first sector); the default with a null zone when there is none;
    // a_rOut untouched when the zone has no configuration.
    void ComputeCurrentBonusTipsConfig(SFZBonusTipsConfig& a_rOut) const override;

    float m_fTimeUnit = 0.0f;
    SR5EnemyHitProperties m_aBlows[c_uBlowCount] = {};
    SFZBonusTipsConfig m_DefaultTips;
    SFZBonusTipsConfig* m_pZoneTips = nullptr;  // owned (malloc)
    uint32_t m_u32ZoneTipsAllocated = 1;
    uint32_t m_u32ZoneTipsUsed = 0;
    CParticlesNodeFx* m_pTipsFx = nullptr;

private:
    void FreeZoneTips();
};
