// The enemy group (4, 39), abstract: the base of the game's single enemy
// group. It keeps the hit properties that enemies and their projectiles hand
// to a hero they hit, the list of enemies spawned now and the fight zones'
// sector roots, locked with it; the per-type tables are the game's, asked
// through the pure queries.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKGameObject.h"

class IKHkEnemy;

class IKGrpEnemy : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 39;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2500
    static constexpr uint32_t c_u32UpdatePriority = 0x80000013;
    // The spawned list ends at its first null: one slot stays null.
    static constexpr unsigned c_uSpawnedSlots = 50;
    static constexpr uint32_t c_u32DefaultHitCapacity = 5;
    // Beacon-set messages of the level loader.
    static constexpr uint16_t c_u16WriteBeacons = 0x1000;
    static constexpr uint16_t c_u16ReadBeacons = 0x1001;

    IKGrpEnemy();
    ~IKGrpEnemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the group's, then the loaded arrays and the list
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // The beacon-set messages 0x1000 and 0x1001 (0); any other answers 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    // Level pass: hit properties, the group reference, the sector roots. 0,
    // arrays empty, when the file ends first or a root is not a group.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the spawned list
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    void Lock() override;    // the life's, then each sector root through the core manager
    void Unlock() override;
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    // The game's per-type tables (the type is the enemy type byte).
    virtual unsigned GetNumberOfPool() const = 0;
    virtual unsigned GetEnemyClassIdent(uint8_t a_u8Type) const = 0;
    virtual unsigned GetEnemyCpntClassIdent(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfAnimation(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfSound(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfHotSpots(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfBoundings(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfBoundingsProj(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfObjects(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfGrounds(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfParticles(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfTrails(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfFogBox(uint8_t a_u8Type) const = 0;
    virtual unsigned GetNumberOfBVType() const = 0;
    virtual unsigned GetNumberOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const = 0;
    virtual unsigned GetIndexOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const = 0;
    virtual unsigned GetNumberOfBehavior() const = 0;
    virtual unsigned GetNumberOfRespawnFlag() const = 0;
    virtual unsigned GetNbBitForRespawnFlag() const = 0;

    // Once; false when the list is full (49 enemies): the enemy works unlisted.
    bool AddEnemyToList(IKHkEnemy* a_pEnemy);
    void RemoveEnemyToList(IKHkEnemy* a_pEnemy);  // an enemy not listed changes nothing
    // True when a loaded sector root among the children holds an awake zone
    // with the leader in its area and a squad that follows the leader and
    // has members; children in list order.
    bool EnemyTargetHero();
    // The record at the index; out of range only the three values (12, 6,
    // 30) and the two bytes (1, 0), the rest of a_rOut left as it was.
    void GetHitProperties(int a_iIndex, SHeroHitProperties& a_rOut) const;
    void Initialize(bool);  // a fresh, empty spawned list

    IKSerializable* m_pGroupReference = nullptr;
    TKGameArray<IKBaseGroup*> m_SectorRoots;
    TKGameArray<SHeroHitProperties> m_HitProperties;
    IKHkEnemy** m_ppSpawned = nullptr;

private:
    void FreeMemory();
    bool AllocateSpawnedList();
};
