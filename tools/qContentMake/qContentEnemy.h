// The sample enemies of level 0: the values shared by the enemy builder and
// the tests that read what it wrote, and the level's enemy objects that the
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
namespace qContentSounds
{
class CLevelSounds;
}

namespace qContentEnemy
{
// The soldier's tuning, one that shows its idle: half its idles vary, and
// the third completed loop plays the special idle.
inline constexpr uint8_t c_u8HitPoints = 3;
inline constexpr float c_fHeight = 1.8f;
inline constexpr float c_fVariationProbability = 0.5f;
inline constexpr uint8_t c_u8IdleLoopCount = 3;
inline constexpr float c_fTimeUnit = 0.125f;  // the group's attack timing, seconds a unit
// He guards in active mode: a leader within the guard radius of his place is
// chased; the heroes start beyond it. Within reach and once charged he
// strikes (attack 0: an anticipation and a recovery of two units each), and
// waits a second before the next. A blow holds him back for the recovery;
// dead, he is ejected and his two bonuses burst out.
inline constexpr float c_fGuardRadius = 4.0f;
inline constexpr float c_fAttackRange = 1.5f;
inline constexpr float c_fAttackCharge = 0.3f;
inline constexpr uint8_t c_u8AttackPhase = 2;  // units
inline constexpr float c_fDelayAfterAttack = 1.0f;
inline constexpr float c_fHitRecovery = 0.4f;
inline constexpr float c_fEjectSpeed = 6.0f;
inline constexpr float c_fEjectGravity = 20.0f;

// The soldier stands in sector 1, right of the heroes and facing them.
inline constexpr float c_afSoldier[3] = {5.0f, 0.0f, 1.0f};
inline constexpr int32_t c_i32Sector = 1;
inline constexpr float c_fKeySeconds = 100.0f;  // its squad's one choreography key lasts
// Its fight zone's area and activation box, a centre and half-extents: the
// floor and the heroes standing on it, so the zone wakes with the heroes.
inline constexpr float c_afZoneBox[6] = {0.0f, 2.0f, 0.0f, 10.0f, 3.0f, 10.0f};
inline char const* const c_szSoldierGeometry = "X:\\Work\\datazorb\\Personnages\\Ennemis\\Soldat\\Enn_Soldat01.KIF";

// The soldier's own clips, and the one each of his type's 48 animation
// numbers plays: the hits, the stoned loop, the idle and its variation, the
// walks, runs and strikes; every other number repeats the idle.
enum ESoldierClip : unsigned
{
    eClipIdle,
    eClipVariation,
    eClipWalk,
    eClipRun,
    eClipStrike,
    eClipHit,
    eClipStoned,
    eClipCount
};
inline constexpr unsigned c_uSoldierAnimations = 48;
std::vector<kgl::STestClip> const& SoldierClips();  // by ESoldierClip
ESoldierClip SoldierClipOf(unsigned a_uNumber);

// His hot spots on his node, in his type's numbered slots: head, stomach,
// off hand, weapon, shield, and the burn trail's two ends.
inline constexpr unsigned c_uSoldierHotSpots = 7;
inline constexpr float c_aafSoldierHotSpots[c_uSoldierHotSpots][3] = {
    {0.0f, 1.8f, 0.0f}, {0.0f, 1.0f, 0.0f},  {-0.4f, 1.0f, 0.0f}, {0.45f, 1.2f, 0.3f},
    {-0.45f, 1.1f, 0.3f}, {0.0f, 0.3f, 0.0f}, {0.0f, 1.9f, 0.0f},
};
// His volumes, spheres on his node (centre, radius), in list order; by
// volume type: 0 the body, 1 and 2 the main and secondary volumes that
// receive blows, 3 the body that keeps others apart, 4 his attack.
inline constexpr unsigned c_uSoldierVolumes = 5;
inline constexpr float c_aafSoldierVolumes[c_uSoldierVolumes][4] = {
    {0.0f, 0.9f, 0.0f, 0.4f}, {0.0f, 1.1f, 0.0f, 0.5f}, {0.0f, 1.7f, 0.0f, 0.25f},
    {0.0f, 0.9f, 0.0f, 0.45f}, {0.0f, 1.1f, 0.7f, 0.35f},
};

// His point-list effects in his type's 11 numbered slots, by the names the
// effects' settings would take (none yet: they show nothing), and his three
// trails (move, burn, thrown), each a pool of two ribbons between two fixed
// points that he sets. They hang at the origin of sector 1's root.
inline constexpr unsigned c_uSoldierEffects = 11;
inline char const* const c_aszSoldierEffects[c_uSoldierEffects] = {
    "Fx\\Soldier\\Dust",    "Fx\\Soldier\\Hit",     "Fx\\Soldier\\HitSpark", "Fx\\Soldier\\Windup1",
    "Fx\\Soldier\\Windup2", "Fx\\Soldier\\Windup3", "Fx\\Soldier\\Windup4",  "Fx\\Soldier\\Burn",
    "Fx\\Soldier\\Landing", "Fx\\Soldier\\Block",   "Fx\\Soldier\\StoneHit",
};
inline constexpr unsigned c_uSoldierTrails = 3;
inline constexpr unsigned c_uSoldierTrailPool = 2;
inline constexpr uint32_t c_u32SoldierTrailPoints = 8;  // control points a side

// His sounds, in his type's 19 numbered slots, over three waves of the
// sample sounds: the hit for the voices, blocks and blows, the step for the
// landing and the offensive move, the pickup for the cries, fire and stone.
inline constexpr unsigned c_uSoldierSounds = 19;
inline char const* const c_aszSoldierWaves[3] = {"Sons/Hit.wav", "Sons/Step.wav", "Sons/Pickup.wav"};
inline constexpr float c_afSoldierWaveSeconds[3] = {0.25f, 0.12f, 0.3f};
inline constexpr uint8_t c_au8SoldierSoundWave[c_uSoldierSounds] = {
    0, 0, 0,  // hit voices
    0, 0,     // blocks
    2,        // unused slot 5
    2, 2,     // thrown or dying cries
    0, 0,     // attack voices
    2,        // held by a hero
    2, 2,     // catching fire, the burning loop
    2,        // stoned
    1,        // landing
    0, 0, 0,  // blows dealt as a weapon
    1,        // the offensive move's loop
};

// Two of the group's variants share the soldier's zone and squad, each at
// its own place, beyond the heroes' start and beside the soldier's walk-in:
// a jet pack (type 18) hovering over its place at its hover height, laid out
// as the soldier is (his volumes, hot spots, effects, trails and clips, his
// sounds and its engine's loop), and a turtle formation (type 19), a block
// of shields that charges a leader within its attack distance and bursts
// into bonuses at the third of the heroes' punches (level 0's deal 3). Both
// show box models of their own.
inline constexpr uint8_t c_u8JetPackType = 18;
inline constexpr uint8_t c_u8TurtleType = 19;
inline constexpr float c_afJetPack[3] = {-6.0f, 0.0f, 4.5f};  // facing +x, toward the heroes
inline constexpr float c_afTurtle[3] = {8.0f, 0.0f, -2.5f};   // facing -x
inline constexpr float c_fHoverHeight = 2.0f;
inline constexpr float c_fHoverSpread = 0.3f;  // each flight draws its height within this of the hover height
inline constexpr uint8_t c_u8TurtleHitPoints = 9;
inline constexpr float c_fTurtleAttackDistance = 2.5f;
inline char const* const c_szJetPackModel = "Personnages/Ennemis/JetPack/Enn_JetPack01.fbx";
inline char const* const c_szJetPackGeometry = "X:\\Work\\datazorb\\Personnages\\Ennemis\\JetPack\\Enn_JetPack01.KIF";
inline char const* const c_szTurtleModel = "Personnages/Ennemis/Tortue/Enn_Tortue01.fbx";
inline char const* const c_szTurtleGeometry = "X:\\Work\\datazorb\\Personnages\\Ennemis\\Tortue\\Enn_Tortue01.KIF";
// Each member has as many animations, sounds, hot spots, volumes, effects
// and trails as the group's table gives its type. The jet pack's animations
// past the soldier's play the idle, its sounds past his (the engine's loop)
// the step's wave. The turtle's five animations (standing, the two walks,
// the charge's anticipation, the blow taken) play the soldier's idle, walk,
// strike and hit; its sounds the soldier's first, its effects his first
// names. Its volumes by type: 0 the block, 2 the shields that take blows, 3
// the spears' reach in front; its hot spots its roof and its front.
inline constexpr ESoldierClip c_aeTurtleClips[] = {eClipIdle, eClipWalk, eClipWalk, eClipStrike, eClipHit};
inline constexpr unsigned c_uTurtleVolumes = 3;
inline constexpr float c_aafTurtleVolumes[c_uTurtleVolumes][4] = {
    {0.0f, 0.7f, 0.0f, 1.3f}, {0.0f, 0.8f, 0.3f, 1.2f}, {0.0f, 0.8f, 1.6f, 0.6f},
};
inline constexpr unsigned c_uTurtleHotSpots = 2;
inline constexpr float c_aafTurtleHotSpots[c_uTurtleHotSpots][3] = {{0.0f, 1.5f, 0.0f}, {0.0f, 0.8f, 1.1f}};

// The squad's members, in its entries' order (entry n draws on pool n).
enum EMember : unsigned
{
    eMemberSoldier,
    eMemberJetPack,
    eMemberTurtle,
    eMemberCount
};

// Level 0's enemy objects: the game's enemy group, which the game manager
// names as its first level object, over the fight-zone roots of sectors 0
// and 1; sector 1's zone, which wakes with the heroes inside it and holds a
// squad of the soldier, the jet pack and the turtle with its choreography;
// the squad's three pools, each holding one member with its component, on a
// hidden animated node of sector 1 (a pooled enemy shows once spawned); and
// the bundles the life service updates the root, zone, squad and pools
// through. Each is written through its own record writer. The objects live
// as long as this, so the level writer can write them.
class CLevelEnemies
{
public:
    // a_pSectorRoot: sector 1's root, which the node hangs under; a_pNextNode:
    // the sibling after it.
    CLevelEnemies(IKSerializable* a_pSectorRoot, IKSerializable* a_pNextNode);
    ~CLevelEnemies();
    CLevelEnemies(CLevelEnemies const&) = delete;
    CLevelEnemies& operator=(CLevelEnemies const&) = delete;

    IKSerializable* Group() const;      // the enemy group, the game manager's first level object
    IKSerializable* FirstNode() const;  // the soldier's node under sector 1's root, the first of the members' nodes
    IKSerializable* Bundle() const;     // the first of its bundles, for the life service's list
    // The soldier's clips and waves, with each member's dictionary and sound
    // dictionary over them, added to the level's.
    void AddMedia(qContentAnimations::CLevelAnimations& a_rAnimations, qContentSounds::CLevelSounds& a_rSounds);
    void ChainBundle(IKSerializable* a_pNextBundle);  // the bundle the life service walks after its last
    // Adds the members' nodes and geometries to the level's animated node
    // (11, 21) and geometry (10, 2) classes and the other classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    // Adds member a_uMember's pool, hook, node, volumes, effects, trails, hot spots and geometry.
    void AddMember(std::vector<kwn::SLevelClass>& a_rClasses, unsigned a_uMember) const;

    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentEnemy
