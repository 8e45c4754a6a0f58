// Level 0's boss arena: a 4 × 4 grid of walkable cells beside the spawn, one
// walking sequence, and the boss group holding the boss, a box figure that
// stands in its arena playing its idle. Names, places and values shared by
// the builder and the tests that read what it wrote, and the level's objects
// the world's level writer takes in.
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
// Its box model, converted into KModels, and the name its node's geometry gives it.
inline char const* const c_szBossModel = "Decor/Level0/Level0_Boss.fbx";
inline char const* const c_szBossGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Boss.KIF";

// The arena: 4 columns along x and 4 rows along z of 10 m cells from its
// minimum corner, on the floor's right edge and behind the level camera, in
// sector 1. The boss starts at the centre of the cell of c_au8Start.
inline constexpr uint8_t c_u8Columns = 4;
inline constexpr uint8_t c_u8Rows = 4;
inline constexpr float c_afOrigin[3] = {10.0f, 0.0f, 0.0f};
inline constexpr uint8_t c_au8Start[2] = {0, 1};  // column, row
inline constexpr float c_afStart[3] = {15.0f, 0.0f, 15.0f};
inline constexpr int32_t c_i32Sector = 1;
inline constexpr float c_fWalkSpeed = 2.0f;
inline constexpr uint8_t c_u8LifePoints = 3;

// The clips, in the order of its dictionary: idle, walk.
std::vector<kgl::STestClip> const& BossClips();

// The boss group, the boss (asleep in its bundle: the fight is not built
// yet), its animated node, the grid, its 16 cells and the sequence. The
// objects live as long as this, so the level writer can write them.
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
    IKSerializable* Bundle() const;     // its group's bundle, for the life service's list
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after it
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentBoss
