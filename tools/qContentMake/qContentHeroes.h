// The sample heroes of level 0: names and places shared by the hero builder
// and the tests that read what it wrote, and the level's hero objects that
// the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "tools/qContentMake/qContentWorld.h"

class IKSerializable;

namespace qContentHeroes
{
// Snibbet's box model, converted into KModels (Corlan and Grummet stand on
// the world's hero figures).
inline char const* const c_szSnibbetModel = "Personnages/Heros/Snibbet/Her_Snibbet01.fbx";

// Each hero's geometry name, in hero order (Corlan, Grummet, Snibbet):
// Corlan on the stand-in model of the world.
inline char const* const c_aszGeometryNames[3] = {
    qContentWorld::c_szHeroGeometryName,
    "X:\\Work\\datazorb\\Personnages\\Heros\\Grummet\\Her_Grummet01.KIF",
    "X:\\Work\\datazorb\\Personnages\\Heros\\Snibbet\\Her_Snibbet01.KIF",
};

// Where each hero starts, facing +z: Corlan where the stand-in stood,
// Grummet and Snibbet on either side of him.
inline constexpr float c_aafStart[3][3] = {{-0.5f, 0.0f, 0.0f}, {-1.7f, 0.0f, 0.4f}, {0.6f, 0.0f, 0.5f}};
// Their speeds on the ground, metres a second: standing, walking, running,
// and the fastest run, allowed by the game's dynamics only (the potion).
inline constexpr float c_afSpeeds[4] = {0.0f, 2.0f, 5.0f, 7.5f};
inline constexpr int32_t c_i32Sector = 1;

// Level 0's heroes: the game's hero group with Corlan, Grummet and Snibbet
// (each hero's record through the hero's own writers), the group's bundle
// for the life service, and a node per hero in sector 1's stream showing its
// model. The objects live as long as this, so the level writer can write them.
class CLevelHeroes
{
public:
    // a_pSectorRoot: sector 1's root, which the nodes hang under; a_pNextNode:
    // the sibling after the last hero node.
    CLevelHeroes(IKSerializable* a_pSectorRoot, IKSerializable* a_pNextNode);
    ~CLevelHeroes();
    CLevelHeroes(CLevelHeroes const&) = delete;
    CLevelHeroes& operator=(CLevelHeroes const&) = delete;

    IKSerializable* FirstNode() const;  // Corlan's node, the first of the three under sector 1's root
    IKSerializable* Group() const;      // the hero group, the game manager's second level object
    IKSerializable* Bundle() const;     // the group's bundle, for the life service's list
    IKSerializable* LeaderMovable() const;  // the group's leaf that follows the leader (detectors see it)
    IKSerializable* SpawnPoint() const;     // the game file's spawn point, named by its GUID
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after it
    void SetComboTwister(IKSerializable* a_pData);    // the Twister's data the group's record names
    // The Monolith rain's and the Lightning's data the group's record names.
    void SetCombos(IKSerializable* a_pMonolithRain, IKSerializable* a_pLightning);
    void SetAnimations(IKSerializable* a_pDictionary);  // the heroes' animation dictionary
    // Adds the spawn point's level record (its beacon per hero, the
    // bonuses' c_au8HeroBeaconSet), the nodes and geometries to the level's animated node (11, 21) and geometry
    // (10, 2) classes and the hero, group and bundle classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentHeroes
