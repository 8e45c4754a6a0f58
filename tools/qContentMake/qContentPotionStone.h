// Level 0's potion stone: names and values shared by the stone's builder and
// the tests that read what it wrote, and the level's stone objects that the
// world's level writer takes in.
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

namespace qContentPotionStone
{
// The stone's block and the glow that rises from it while it appears,
// converted into KModels, and the names their nodes' geometries give them.
inline char const* const c_szStoneModel = "Decor/Level0/Level0_PotionStone.fbx";
inline char const* const c_szGlowModel = "Decor/Level0/Level0_PotionGlow.fbx";
inline char const* const c_szStoneGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_PotionStone.KIF";
inline char const* const c_szGlowGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_PotionGlow.KIF";

// Where it stands: on the floor behind the level camera, out of its view,
// between the bridge and the catapult. Corlan within the radius makes it
// appear; the potion comes out half-way through its appearing clip.
inline constexpr float c_afPos[3] = {-2.0f, 0.0f, 9.0f};
inline constexpr float c_fRadius = 3.0f;
inline constexpr float c_fSpawnRatio = 0.5f;
// Its two arc places: start, end (relative to nothing: world points by the
// stone), the spread of an arc's end and the pause between arcs; about one
// arc in four crackles.
inline constexpr float c_aafArcs[2][8] = {
    {-2.3f, 0.4f, 9.0f, 0.3f, 0.8f, -2.0f, 1.4f, 9.0f},
    {-1.7f, 0.4f, 9.0f, 0.3f, 1.1f, -2.0f, 1.4f, 9.0f},
};
inline constexpr uint8_t c_u8ArcSoundOdds = 4;

// The stone's two clips: at rest, and appearing (the glow rising and turning).
std::vector<kgl::STestClip> const& StoneClips();

// The stone hook (a hook of the mechanism group), its component, its block
// node and the glow's animated node under the common sector's root, and its
// dictionary. The objects live as long as this, so the level writer can
// write them.
class CLevelPotionStone
{
public:
    // a_pCommonRoot: the common sector's root its nodes hang under;
    // a_pNextNode: the sibling after them there; a_pNextHook: the mechanism
    // group's hook after it; its clips go to a_rAnimations.
    CLevelPotionStone(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                      qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelPotionStone();
    CLevelPotionStone(CLevelPotionStone const&) = delete;
    CLevelPotionStone& operator=(CLevelPotionStone const&) = delete;

    IKSerializable* FirstNode() const;  // the block's node
    IKSerializable* Hook() const;       // the stone
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentPotionStone
