// Level 0's breakable things: crate stacks on crate beacons served by two
// crate hooks and a small pool of crate leaves, a wall that cracks under
// hits and breaks at the third, and food baskets on beacons that knock out
// helmets when hit. Names, places and values shared by the builder and the
// tests that read what it wrote, and the level's objects the world's level
// writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "tools/qContentMake/qContentPushed.h"

class IKSerializable;

namespace qContentAnimations
{
class CLevelAnimations;
}

namespace qContentBonus
{
class CLevelBonuses;
}

namespace qContentBreakables
{
// The crates: their beacon kind and its slot in sector 1's klusters, a
// crate's height, their fall, and the bonus kind (helmets) their stacks hold.
inline constexpr uint8_t c_u8CrateBeaconKind = 20;
inline constexpr uint8_t c_u8CrateSlot = 2;
inline constexpr float c_fCrateHeight = 0.6f;
inline constexpr float c_fCrateGravity = 9.0f;
inline constexpr float c_fCrateLandingSpeed = 0.0f;
inline constexpr int32_t c_i32CrateBonusKind = 2;
inline constexpr unsigned c_uCrateHooks = 2;
inline constexpr unsigned c_uCrateLeaves = 6;

// A crate beacon: where (tenths of a unit), its crates, bonuses and layout.
struct SCrateBeacon
{
    int16_t m_ai16At[3];
    uint8_t m_u8Crates;
    uint8_t m_u8Bonuses;
    uint8_t m_u8Layout;
};
// Two sets left of the way, each a kluster of its own: a stack of three
// with two helmets beside a stack of two with one, and farther on a lone
// crate with two. Three stacks for two hooks: the third waits for a hook.
inline constexpr unsigned c_uCrateSets = 2;
inline constexpr unsigned c_auCrateSetSizes[c_uCrateSets] = {2, 1};
inline constexpr SCrateBeacon c_aCrateBeacons[3] = {
    {{-35, 0, 50}, 3, 2, 0},
    {{-23, 0, 54}, 2, 1, 1},
    {{-40, 0, 72}, 1, 2, 0},
};
// Layout 0 stands straight with a small turn each crate; layout 1 leans
// back and forth.
inline constexpr float c_aaafCrateLayouts[2][3][2] = {{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
                                                      {{0.0f, 0.0f}, {0.08f, -0.05f}, {0.0f, 0.0f}}};
inline constexpr float c_aafCrateAngles[2][3] = {{0.0f, 0.3f, -0.2f}, {0.5f, 0.9f, 0.0f}};

// The wall: across the way at the floor's far edge, before the bomb that
// lies in the yard of pushed things beyond; three cracking hits of a hero
// break it.
inline constexpr float c_afWallPos[3] = {qContentPushed::c_afBombPos[0], 0.0f, 9.4f};
inline constexpr float c_afWallHalf[3] = {1.0f, 0.8f, 0.15f};  // the intact wall's box, on its node
inline constexpr uint8_t c_u8WallStructure = 3;
inline constexpr float c_fWallShakeAmplitude = 0.12f;
inline constexpr float c_fWallShakeDuration = 0.4f;
inline constexpr float c_fWallShakeSpeed = 2.0f;
inline constexpr float c_afWallVolume[3] = {0.0f, 0.8f, 0.0f};  // the hit volume's centre, on the wall's node
inline constexpr float c_fWallVolumeRadius = 1.0f;

// The food baskets: their beacons (kind 42, the food baskets' group's, in
// slot 3), yaw and helmets each; two holder hooks serve the three.
inline constexpr uint8_t c_u8BasketSlot = 3;
inline constexpr unsigned c_uBasketHooks = 2;
struct SBasketBeacon
{
    int16_t m_ai16At[3];
    int8_t m_i8Yaw;  // value x pi / 128
    uint8_t m_u8Content;
};
inline constexpr SBasketBeacon c_aBasketBeacons[3] = {
    {{10, 0, 80}, 0, 5},
    {{18, 0, 84}, 32, 2},
    {{26, 0, 80}, -32, 1},
};
inline constexpr float c_fBasketRadius = 0.35f;
inline constexpr float c_fBasketBonusUpSpeed = 3.0f;
inline constexpr float c_fBasketBonusSpeed = 1.5f;
inline constexpr float c_fBasketFan = 90.0f;  // degrees
inline constexpr int32_t c_i32BasketBonusKind = 2;
inline constexpr float c_afBasketVolume[3] = {0.0f, 0.25f, 0.0f};

// The models, drawn by the general engine under their nodes.
inline char const* const c_szCrateModel = "Decor/Level0/Level0_SmallCrate.fbx";
inline char const* const c_szWallModel = "Decor/Level0/Level0_CrumblyWall.fbx";
inline char const* const c_szRubbleModel = "Decor/Level0/Level0_Rubble.fbx";
inline char const* const c_szBasketModel = "Decor/Level0/Level0_FoodBasket.fbx";
inline char const* const c_szCrateGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_SmallCrate.KIF";
inline char const* const c_szWallGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_CrumblyWall.KIF";
inline char const* const c_szRubbleGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Rubble.KIF";
inline char const* const c_szBasketGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_FoodBasket.KIF";

// The baskets' clips: idle, hit, stood on.
std::vector<kgl::STestClip> const& BasketClips();

// The crate group with its component, hooks, nodes and pool of leaves; the
// wall, a hook of the mechanism group; the food baskets' group with its
// component and holder hooks; the two groups' bundles; the crate and basket
// beacons' klusters, given to the beacon service's data. The objects live
// as long as this, so the level writer can write them.
class CLevelBreakables
{
public:
    // a_pCommonRoot: the common sector's root its nodes hang under;
    // a_pNextNode: the sibling after them there; a_pNextHook: the machine
    // after the wall in the mechanism group; a_rBonuses: the level's beacon
    // service data, which takes the two beacon kinds.
    CLevelBreakables(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                     qContentAnimations::CLevelAnimations& a_rAnimations, qContentBonus::CLevelBonuses& a_rBonuses);
    ~CLevelBreakables();
    CLevelBreakables(CLevelBreakables const&) = delete;
    CLevelBreakables& operator=(CLevelBreakables const&) = delete;

    IKSerializable* FirstNode() const;  // the wall's node, to be a child of the common root
    IKSerializable* Hook() const;       // the wall, a hook of the mechanism group
    IKSerializable* Bundle() const;     // the crate group's bundle, the baskets' after it
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after the baskets'
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentBreakables
