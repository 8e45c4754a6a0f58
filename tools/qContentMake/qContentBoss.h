// Level 0's boss arena: a 4 × 4 grid of walkable cells beside the spawn, on
// a floor and a ground of its own, one sequence that walks and punches, a
// ground patch that shows no mark, and the boss group holding the boss, a
// box figure that walks its arena toward the leader and punches him. Names,
// places and values shared by the builder and the tests that read what it
// wrote, and the level's objects the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"

class IKSerializable;

namespace qContentAnimations
{
class CLevelAnimations;
}

namespace qContentBoss
{
// Its box model, converted into KModels, and the name its node's geometry
// gives it; the arena's floor, likewise.
inline char const* const c_szBossModel = "Decor/Level0/Level0_Boss.fbx";
inline char const* const c_szBossGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Boss.KIF";
inline char const* const c_szArenaModel = "Decor/Level0/Level0_Arena.fbx";
inline char const* const c_szArenaGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Arena.KIF";

// The arena: 4 columns along x and 4 rows along z of the grid's 10 m cells
// from its minimum corner, right of the floor, its row 0 level with the
// heroes' start, in sector 1. The boss starts at the centre of the cell of
// c_au8Start, facing +z.
inline constexpr uint8_t c_u8Columns = 4;
inline constexpr uint8_t c_u8Rows = 4;
inline constexpr float c_fCell = 10.0f;
inline constexpr float c_afOrigin[3] = {10.0f, 0.0f, -5.0f};
inline constexpr float c_afFar[2] = {c_afOrigin[0] + c_u8Columns * c_fCell, c_afOrigin[2] + c_u8Rows * c_fCell};  // x, z
inline constexpr uint8_t c_au8Start[2] = {0, 1};  // column, row
inline constexpr float c_afStart[3] = {15.0f, 0.0f, 10.0f};
inline constexpr int32_t c_i32Sector = 1;
inline constexpr float c_fWalkSpeed = 4.0f;
inline constexpr uint8_t c_u8LifePoints = 3;
inline constexpr float c_fAttackWait = 1.0f;  // the sequence's, after a punch
// Where its fist lands (body volume 13 on its node, ahead of it) and when:
// timing 0 after the recovery starts. The punch's quake: its base amplitude
// (quake 1) at full strength within the quake distance, lasting its last key.
inline constexpr float c_afFist[3] = {0.0f, 0.5f, 2.5f};
inline constexpr float c_fPunchImpact = 0.2f;
inline constexpr float c_fPunchQuake = 0.6f;
inline constexpr float c_fQuakeDistance = 20.0f;
inline constexpr float c_fQuakeSeconds = 0.5f;

// Its clips: idle, walk, strike, recovery; its dictionary's numbers 2 to 6
// (start and stop walking, the three turns) repeat the walk.
enum EBossClip : unsigned
{
    eClipIdle,
    eClipWalk,
    eClipStrike,
    eClipRecover,
    eClipCount
};
std::vector<kgl::STestClip> const& BossClips();  // by EBossClip
EBossClip BossClipOf(unsigned a_uNumber);        // of the dictionary's numbers 0 to 8
inline constexpr unsigned c_uBossAnimations = 9;

// The ground patch over the arena's middle: its node, hidden, shows a
// particle geometry whose record the program reads as empty (its particle
// switch is off), so the patch is data the fight may mark, shown by no tank.
inline constexpr float c_afPatch[3] = {30.0f, 0.02f, 15.0f};
inline constexpr uint32_t c_u32PatchColour = 0xC0203040;  // 64, 48, 32, alpha 192
inline constexpr float c_afPatchSizes[2] = {3.0f, 2.0f};  // length, width
inline constexpr float c_afPatchTimes[2] = {6.0f, 2.0f};  // lifetime, fade

// The boss group, the boss (awake in its bundle), its animated node with its
// fist, the grid, its 16 cells, the sequence, the arena's floor node and
// ground and the ground patch. The objects live as long as this, so the
// level writer can write them.
class CLevelBoss
{
public:
    // a_pCommonRoot: the common sector's root its node hangs under;
    // a_pNextNode: the sibling after it there; its clips go to a_rAnimations.
    CLevelBoss(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
               qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelBoss();
    CLevelBoss(CLevelBoss const&) = delete;
    CLevelBoss& operator=(CLevelBoss const&) = delete;

    IKSerializable* FirstNode() const;  // the boss's node
    // The arena's ground, for sector 1's mesh kluster (a_pSector) to list.
    IKSerializable* ArenaGround(IKSerializable* a_pSector);
    IKSerializable* Bundle() const;     // its group's bundle, for the life service's list
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after it
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentBoss
