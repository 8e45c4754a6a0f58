// Level 0's mechanism base and sky: the mechanism groups, the weather centre
// with its clouds and presets, and the level potion. Names and values shared
// by the builder and the tests that read what it wrote, and the level's
// objects that the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentMeca
{
// The weather centre's presets: the day it starts with and the one the
// potion asks for while it runs. Both have clouds, so the potion's change
// cross-fades; the sky colours are red, green, blue, alpha.
inline constexpr uint8_t c_u8DayPreset = 0;
inline constexpr uint8_t c_u8PotionPreset = 1;
inline constexpr uint8_t c_aau8SkyColours[2][4] = {{120, 170, 230, 255}, {200, 60, 20, 255}};
inline constexpr uint32_t c_au32Clusters[2] = {6, 12};

// The level potion: how long it runs, the delay before the next, and the
// knock-backs its shock sphere hands to enemies.
inline constexpr float c_fPotionDuration = 12.0f;
inline constexpr float c_fPotionReuseDelay = 4.0f;
inline constexpr float c_afPotionKnockBacks[2] = {3.0f, 5.0f};

// The ping-pong platform: its box model, converted into KModels, the name
// its node's geometry gives it, and the line it travels (start, then the
// way to the other end) over the water patch laid beyond the floor's near
// edge, out of the level camera's view; the speed and the pause at each end.
inline char const* const c_szPlatformModel = "Decor/Level0/Level0_Platform.fbx";
inline char const* const c_szPlatformGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Platform.KIF";
inline char const* const c_szWaterGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Water.KIF";
inline constexpr float c_afPlatformStart[3] = {-1.0f, 0.5f, 14.0f};
inline constexpr float c_afPlatformWay[3] = {2.0f, 0.0f, 0.0f};
inline constexpr float c_afWaterPos[3] = {0.0f, 0.0f, 14.0f};
// The water under the platform: a ground of the water kind at the pool's
// bottom, its surface (the water patch's, where the platform floats) in its
// value, across the patch; the platform's line runs above the surface.
inline constexpr float c_fWaterSurface = 0.0f;
inline constexpr float c_fWaterBottom = -0.4f;
inline constexpr float c_afWaterGroundMin[2] = {-1.5f, 13.0f};  // x, z
inline constexpr float c_afWaterGroundMax[2] = {1.5f, 15.0f};
inline constexpr float c_fPlatformSpeed = 1.5f;
inline constexpr float c_fPlatformPause = 0.5f;

// The barrel launcher: its barrel's box model and geometry name, the slope
// its barrels roll down (beside the water patch, also out of the level
// camera's view), how many it pools, its period and fire time, the barrels'
// radius and their start and top speeds.
inline char const* const c_szBarrelModel = "Decor/Level0/Level0_Barrel.fbx";
inline char const* const c_szBarrelGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Barrel.KIF";
inline constexpr float c_aafBarrelSlope[2][3] = {{3.0f, 2.0f, 14.0f}, {7.0f, 0.3f, 14.0f}};
inline constexpr uint8_t c_u8Barrels = 2;
inline constexpr float c_fBarrelPeriod = 2.5f;
inline constexpr float c_fBarrelFireTime = 0.5f;
inline constexpr float c_fBarrelRadius = 0.3f;
inline constexpr float c_afBarrelSpeeds[2] = {1.0f, 4.0f};

// The bumper: its membrane's box model and geometry name, where it stands
// (beside the slope, out of the level camera's view) and the line it throws
// a hero along; it starts deflated and inflates over its curve's two keys.
inline char const* const c_szBumperModel = "Decor/Level0/Level0_Bumper.fbx";
inline char const* const c_szBumperGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Bumper.KIF";
inline constexpr float c_afBumperPos[3] = {-5.0f, 0.0f, 14.0f};
inline constexpr float c_aafBumperThrow[2][3] = {{-5.0f, 1.0f, 14.0f}, {-8.0f, 0.0f, 11.0f}};
inline constexpr float c_fBumperInflateTime = 2.0f;

// The mechanism group's priority keys, read back by GetMecaPriority.
inline constexpr uint32_t c_au32PriorityKeys[2] = {7, 3};

// Level 0's mechanism base: the mechanism group (the game manager's third
// level object) with its platform, barrel launcher and bumper, and the data-less
// last group as its child, which holds the weather centre; the potion
// group; the centre's two presets and working preset; the clouds node, the
// platform's, water patch's, barrels' and bumper's nodes under the common sector's
// root; and the bundles the life service updates them through. The objects
// live as long as this, so the level writer can write them.
class CLevelMecas
{
public:
    // a_pCommonRoot: the common sector's root the clouds hang under;
    // a_pNextNode: the sibling after its last node there.
    CLevelMecas(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode);
    ~CLevelMecas();
    CLevelMecas(CLevelMecas const&) = delete;
    CLevelMecas& operator=(CLevelMecas const&) = delete;

    IKSerializable* FirstNode() const;      // the clouds node, to be the common root's first child
    IKSerializable* Platform() const;       // the mechanism group's platform
    IKSerializable* Launcher() const;       // the mechanism group's barrel launcher
    IKSerializable* Bumper() const;         // the mechanism group's bumper
    IKSerializable* MecaGroup() const;      // the game manager's third level object
    IKSerializable* PotionGroup() const;    // the game manager's potion group
    IKSerializable* WeatherCenter() const;  // the game manager's weather centre
    IKSerializable* Bundle() const;         // the first of its bundles, for the life service's list
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after its last
    void ChainHook(IKSerializable* a_pNextHook);      // a machine of another builder after the bumper, in the group and awake
    // The water's ground, for sector 1's mesh kluster (a_pSector) to list.
    IKSerializable* WaterGround(IKSerializable* a_pSector);
    // Adds the groups, hooks, presets, the clouds node and the bundles to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentMeca
