// The sample bonuses of level 0: names shared by the bonus builder and the
// tests that read what it wrote, and the level's bonus objects that the
// world's level writer takes in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKFile;
class IKSerializable;

namespace qContentBonus
{
// The gem the bonus pools show, converted into KModels, and the name a bonus
// node's geometry gives it in the level.
inline char const* const c_szGemModel = "Objets/Bonus/Bonus_Gem01.fbx";
inline char const* const c_szGemGeometryName = "X:\\Work\\datazorb\\Objets\\Bonus\\Bonus_Gem01.KIF";

// The game's pools: their bonus kinds (the gems, helmets, the potion the
// stone puts out, multipliers and health, the last two what a tip rewards),
// the beacon kind the first shows its gems on and how many bonuses each has.
inline constexpr unsigned c_uPools = 5;
inline constexpr uint32_t c_au32PoolTypes[c_uPools] = {0, 2, 1, 5, 7};
inline constexpr uint8_t c_u8GemBeaconKind = 7;
inline constexpr unsigned c_auBonusesPerPool[c_uPools] = {8, 8, 2, 2, 2};
inline constexpr unsigned c_uBonusesPerPool = 8;  // the gems' and the helmets' pools'
inline constexpr unsigned c_uBonusCount = 22;     // in all the pools

// The row of beacons in sector 1 (tenths of a unit), in the level's order:
// two klusters of four in front of the crate and the pillar, the first
// nearer the level's origin.
inline constexpr int16_t c_aai16Beacons[8][3] = {{-27, 0, -10}, {-21, 0, -10}, {-15, 0, -10}, {-9, 0, -10},
                                                  {18, 0, -10},  {24, 0, -10},  {30, 0, -10},  {36, 0, -10}};
inline constexpr unsigned c_uBeaconsPerKluster = 4;
// The beacon the stage's first diamond helmet stands on: sector 1, the
// second kluster, kind slot 0, its third beacon (row entry 6).
inline constexpr uint8_t c_au8HelmetBeacon[4] = {1, 1, 0, 2};
inline constexpr unsigned c_uHelmetRowEntry = 6;
// The heroes' start beacons: their kind, and where they are (sector 1, the
// third kluster, kind slot 1, a beacon per hero).
inline constexpr uint8_t c_u8HeroBeaconKind = 10;
inline constexpr uint8_t c_au8HeroBeaconSet[3] = {1, 2, 1};

// A kluster of sector 1's stream holding one beacon set: the next kluster,
// the sphere the camera's view is tested against (centre, radius), the set's
// slot (the kluster has the slots up to it, only that one filled), its bits
// a beacon and first live bit, the owner that reads its 8-byte records.
struct SBeaconKluster
{
    IKSerializable* m_pNext = nullptr;
    float m_afSphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_u8Slot = 0;
    uint8_t m_u8BitsPerBeacon = 0;
    uint16_t m_u16FirstBit = 0;
    IKSerializable* m_pOwner = nullptr;
    std::vector<std::array<int16_t, 4>> m_vRecords;
};
bool WriteBeaconKluster(IKFile* a_pFile, SBeaconKluster const& a_K);

// A beacon kind of another builder: its bundle in the beacon service (its
// kind, the kluster slot its sets take, whether its bits are kept when the
// sector unloads and in saves, the owner that reads its sets' records and
// hears the service's messages) and what its sets take of sector 1.
struct SBeaconKind
{
    uint8_t m_u8Kind = 0;
    uint8_t m_u8Slot = 0;
    bool m_bPersistent = false;
    IKSerializable* m_pOwner = nullptr;
    std::vector<IKSerializable*> m_vKlusters;  // sector 1's klusters holding its sets
    uint32_t m_u32Sets = 0;                    // beacon sets in those klusters
    uint32_t m_u32RecordBytes = 0;             // the sets' beacon records
    uint32_t m_u32SlotBytes = 0;               // the klusters' slot counts, summed
    std::vector<uint8_t> m_vBits;              // its live bits as the level starts, 0 or 1 each
};

// Level 0's bonuses: the bonus group the game manager names (its level
// object 3), its game pools with their components and bonuses (each bonus a
// hidden node of the common sector showing the gem), the life service's
// bundle that updates the group, and the beacon service's data with the
// row's two klusters in sector 1's stream. The objects live as long as this,
// so the level writer can write them.
class CLevelBonuses
{
public:
    explicit CLevelBonuses(IKSerializable* a_pCommonRoot);
    ~CLevelBonuses();
    CLevelBonuses(CLevelBonuses const&) = delete;
    CLevelBonuses& operator=(CLevelBonuses const&) = delete;

    IKSerializable* FirstNode() const;     // the common sector root's first child
    IKSerializable* FirstKluster() const;  // sector 1's first beacon kluster
    // Other level objects sharing the life and service lists written here:
    // a bundle the life service walks after the bonus group's, and services
    // run after the life and beacon services.
    void ChainBundle(IKSerializable* a_pNextBundle);
    void AddService(IKSerializable* a_pService);
    // The hero group the game manager names as its second level object.
    void SetHeroGroup(IKSerializable* a_pGroup);
    // The enemy group the game manager names as its first level object.
    void SetEnemyGroup(IKSerializable* a_pGroup);
    // The mechanism group (its third level object), the potion group and
    // the weather centre the game manager names.
    void SetMecas(IKSerializable* a_pMecaGroup, IKSerializable* a_pPotionGroup, IKSerializable* a_pWeatherCenter);
    // The group holding the death hook (its fifth level object) and the hook.
    void SetDeath(IKSerializable* a_pGroup, IKSerializable* a_pHook);
    // The in-game HUD the game manager's interface half names.
    void SetInGameHud(IKSerializable* a_pHud);
    // The heroes' start beacons: a third kluster of sector 1 whose kind slot
    // 1 (the spawn kind) holds one beacon per start (x, y, z), facing +z.
    void SetHeroBeacons(std::vector<std::array<float, 3>> const& a_vStarts);
    // Another beacon kind with sets in sector 1, after the level's own: the
    // first of its live bits there. Its klusters follow the level's own in
    // sector 1's kluster chain, the kinds in the order added (their writers
    // chain each kind's last kluster to the next kind's first).
    uint32_t AddBeaconKind(SBeaconKind const& a_Kind);
    // Adds the nodes and geometries to the level's node (11, 3) and geometry
    // (10, 2) classes and the bonus, life and beacon classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentBonus
