// Level 0's last level objects: a slot machine with its wheel, a shopping
// marker near the spawn (the game file's shopping area), a small box creature
// roaming a zone, a spinning decor object, a firework the toll's paid trigger
// launches and a particle sequence. Names, places and values shared by the
// builder and the tests that read what it wrote, and the level's objects the
// world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "tools/qContentMake/qContentAnimations.h"

class IKSerializable;

namespace qContentLevelObjects
{
// The slot machine: its body and wheel models, where it stands (facing +z,
// towards the spawn) and where its wheel turns on its front; one game costs
// 5 helmets and always wins 3 helmets (the level's helmet pool).
inline char const* const c_szSlotModel = "Decor/Level0/Level0_SlotMachine.fbx";
inline char const* const c_szSlotGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_SlotMachine.KIF";
inline char const* const c_szWheelModel = "Decor/Level0/Level0_SlotWheel.fbx";
inline char const* const c_szWheelGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_SlotWheel.KIF";
inline constexpr float c_afSlotPos[3] = {-4.0f, 0.0f, -5.0f};
inline constexpr float c_afWheelOffset[3] = {0.0f, 1.2f, 0.45f};
inline constexpr uint32_t c_u32SlotPrice = 5;
inline constexpr uint32_t c_u32SlotHelmets = 3;
inline constexpr uint8_t c_u8WheelSectors = 6;

// The shopping marker: beside the spawn, reached within 1 m.
inline char const* const c_szShopModel = "Decor/Level0/Level0_ShopMarker.fbx";
inline char const* const c_szShopGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_ShopMarker.KIF";
inline constexpr float c_afShopPos[3] = {2.0f, 0.0f, -1.5f};
inline constexpr float c_fShopRadius = 1.0f;
inline constexpr float c_fShopSpin = 1.5f;  // radians per second

// The creature: a walker roaming the zone box [2, 6] x [4, 7] on the floor.
inline char const* const c_szCreatureModel = "Decor/Level0/Level0_Creature.fbx";
inline char const* const c_szCreatureGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Creature.KIF";
inline constexpr float c_afCreatureStart[3] = {4.0f, 0.0f, 5.5f};
inline constexpr float c_afZoneCentre[3] = {4.0f, 0.5f, 5.5f};
inline constexpr float c_afZoneHalf[3] = {2.0f, 0.5f, 1.5f};
inline constexpr float c_fCreatureSpeed = 1.0f;

// The spinning decor: a windmill's sails turning about their axis.
inline char const* const c_szDecorModel = "Decor/Level0/Level0_Windmill.fbx";
inline char const* const c_szDecorGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Windmill.KIF";
inline constexpr float c_afDecorPos[3] = {-8.0f, 2.0f, 0.0f};
inline constexpr float c_fDecorSpin = 45.0f;  // degrees per second

// The firework at the far edge of the floor, and the particle sequence of 2 s.
inline constexpr float c_afFireWorkPos[3] = {0.0f, 0.0f, -9.5f};
inline constexpr uint32_t c_u32FireWorkSparks = 12;
inline constexpr float c_fSequenceDuration = 2.0f;

// The game file's shopping area (by its GUID's second word).
inline constexpr uint32_t c_uShoppingAreaGuidWord = 8;

// The wheel's clips and the machine's: idle, lever pulled, lever action.
std::vector<kgl::STestClip> const& SlotClips();

class CLevelObjects
{
public:
    // a_pCommonRoot: the common sector's root their nodes hang under;
    // a_pNextNode: the sibling after their last node there; a_pNextHook:
    // the machine after their last hook in the mechanism group.
    CLevelObjects(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                  qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelObjects();
    CLevelObjects(CLevelObjects const&) = delete;
    CLevelObjects& operator=(CLevelObjects const&) = delete;

    IKSerializable* FirstNode() const;  // the slot machine's node
    IKSerializable* Hook() const;       // the slot machine, the first of the six hooks
    IKSerializable* FireWork() const;   // what the toll's paid trigger launches
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentLevelObjects
