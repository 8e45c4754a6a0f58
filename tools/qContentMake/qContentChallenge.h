// Level 0's first challenge and its inputs: a board that needs two thrown
// enemies, its 3D counter showing how many are still needed over a pool of
// numeral models drawn by code, a pressure stone, a lever struck on, and a
// checkpoint beside the spawn point saving at it. Names, places and values
// shared by the builder and the tests that read what it wrote, and the
// level's objects the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "tools/qContentMake/qContentAnimations.h"

class IKSerializable;

namespace qContentChallenge
{
// The board on the floor's left, its axle a metre up, facing +z, needing
// two enemies, one turn a hit; its zone a box around it, which the leader
// enters walking towards it from the floor's middle. Its counter floats
// 1.5 m over its axle and a metre before it (its front node's forward axis),
// the numerals fading in over the last 1.5 m of the 5 m they show within.
inline constexpr float c_afBoardPos[3] = {-8.5f, 1.0f, 4.5f};
inline constexpr uint8_t c_u8EnemiesNeeded = 2;
inline constexpr uint8_t c_u8TurnsPerHit = 1;
inline constexpr float c_fSpinSpeed = 12.0f;  // radians a second
inline constexpr float c_fLockAngle = 90.0f;
inline constexpr float c_afZoneMax[3] = {-5.0f, 3.0f, 8.0f};
inline constexpr float c_afZoneMin[3] = {-10.0f, -1.0f, 1.0f};
inline constexpr float c_fShowDistance = 5.0f;
inline constexpr float c_fFadeDistance = 1.5f;
inline constexpr float c_fDigitSize = 0.6f;
inline constexpr unsigned c_uDigitModels = 10;  // one model of each numeral: values up to 9 show

// The pressure stone beside the board's zone, pressed by any hero and rising
// again; its ground 5 cm over the floor, its plate sinking 4 cm.
inline constexpr float c_afStonePos[3] = {-6.0f, 0.0f, -1.5f};
inline constexpr float c_fStoneHalf = 0.45f;  // its ground's half side
inline constexpr float c_fStoneTop = 0.05f;
inline constexpr float c_fStoneDepth = -0.04f;
inline constexpr float c_fStoneSpeed = 0.4f;  // metres a second, down and up

// The lever, momentary: struck on, it plays its clip forward, fires its
// trigger, and plays it back; offered to a leader within 1.5 m facing it.
inline constexpr float c_afLeverPos[3] = {-8.5f, 0.0f, -2.0f};
inline constexpr float c_fLeverVolume = 0.5f;  // its hit volume's radius, round its handle
inline constexpr uint32_t c_u32LeverAction = 2;

// The checkpoint beside the spawn point, behind the heroes as they start:
// offered to a leader within its distance facing it, it saves at the spawn point.
inline constexpr float c_afCheckPointPos[3] = {-0.5f, 0.0f, -1.5f};
inline constexpr float c_fCheckPointUseDistance = 1.5f;
inline constexpr uint32_t c_u32CheckPointAction = 3;

// The models, drawn by the general engine under their nodes.
inline char const* const c_szBoardModel = "Decor/Level0/Level0_Board.fbx";
inline char const* const c_szStandModel = "Decor/Level0/Level0_BoardStand.fbx";
inline char const* const c_szStoneModel = "Decor/Level0/Level0_Stone.fbx";
inline char const* const c_szPlateModel = "Decor/Level0/Level0_StonePlate.fbx";
inline char const* const c_szLeverModel = "Decor/Level0/Level0_Lever.fbx";
inline char const* const c_szCheckPointModel = "Decor/Level0/Level0_CheckPoint.fbx";
// The numeral d's model is "Decor/Level0/Level0_Digit<d>.fbx".
std::vector<char const*> const& DigitModels();

// The lever's clip: its handle swinging over.
std::vector<kgl::STestClip> const& LeverClips();

// The board with its stand, counter, anchor and digit pool, the stone, the
// lever and the checkpoint, each a hook of the mechanism group. The objects
// live as long as this, so the level writer can write them.
class CLevelChallenge
{
public:
    // a_pCommonRoot: the common sector's root their nodes hang under;
    // a_pNextNode: the sibling after their last node there; a_pNextHook: the
    // machine after their last hook in the mechanism group; a_pLeaderSeen:
    // the detected movable following the leader, which the board's zone
    // watches; a_pSpawnPoint: the game file's spawn point.
    CLevelChallenge(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                    IKSerializable* a_pLeaderSeen, IKSerializable* a_pSpawnPoint,
                    qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelChallenge();
    CLevelChallenge(CLevelChallenge const&) = delete;
    CLevelChallenge& operator=(CLevelChallenge const&) = delete;

    IKSerializable* FirstNode() const;  // the board's node
    IKSerializable* Hook() const;       // the board, the first of the five hooks
    // The stone's ground, in the sector's mesh kluster; a_pSector: the sector it belongs to.
    IKSerializable* StoneGround(IKSerializable* a_pSector);
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentChallenge
