// The sample death and Twister of level 0: names and values shared by the
// death builder and the tests that read what it wrote, and the level's
// objects that the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentDeath
{
// The whirlwind's two funnels and its ring, converted into KModels, and the
// names their nodes' geometries give them in the level.
inline char const* const c_szConeModel = "Objets/Combos/Twister_Cone01.fbx";
inline char const* const c_szInnerConeModel = "Objets/Combos/Twister_Cone02.fbx";
inline char const* const c_szRingModel = "Objets/Combos/Twister_Ring01.fbx";
inline char const* const c_aszGeometryNames[3] = {
    "X:\\Work\\datazorb\\Objets\\Combos\\Twister_Cone01.KIF",
    "X:\\Work\\datazorb\\Objets\\Combos\\Twister_Cone02.KIF",
    "X:\\Work\\datazorb\\Objets\\Combos\\Twister_Ring01.KIF",
};

// The death: arcs every 0.25 s until 1.5 s, black by 2 s, over at 3 s, the
// game at a third of its speed meanwhile, the weather's storm preset.
inline constexpr float c_fArcInterval = 0.25f;
inline constexpr float c_fFadeStartTime = 1.5f;
inline constexpr float c_fFadeEndTime = 2.0f;
inline constexpr float c_fDeathDuration = 3.0f;
inline constexpr float c_fDeathTimeScale = 0.35f;
inline constexpr uint8_t c_u8DeathPreset = 2;
// The Twister: three levels, 8 s, its meshes 0.6 from the whirlwind's centre.
inline constexpr uint32_t c_u32TwisterLevels = 3;
inline constexpr float c_fTwisterDuration = 8.0f;
inline constexpr float c_fTwisterOrbit = 0.6f;

// Level 0's death and Twister: the level manager group (the game manager's
// fifth level object) holding the death hook, asleep until the player dies,
// with the group's bundle for the life service; the death camera and the
// wake effect's description; the Twister's data that the hero group names,
// with its two funnel nodes and its ring, hidden under the common sector's
// root until a whirlwind starts. The objects live as long as this, so the
// level writer can write them.
class CLevelDeath
{
public:
    // a_pCommonRoot: the common sector's root, which the nodes hang under;
    // a_pNextNode: the sibling after the last of them.
    CLevelDeath(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode);
    ~CLevelDeath();
    CLevelDeath(CLevelDeath const&) = delete;
    CLevelDeath& operator=(CLevelDeath const&) = delete;

    IKSerializable* FirstNode() const;  // the first funnel's node
    IKSerializable* Group() const;      // the level manager group
    IKSerializable* Hook() const;       // the death hook
    IKSerializable* Twister() const;    // the Twister's data
    IKSerializable* Bundle() const;     // the group's bundle, for the life service's list
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after it
    // Adds the nodes and geometries to the level's node (11, 3) and geometry
    // (10, 2) classes, and the group, hook, bundle, camera, effect and
    // Twister classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentDeath
