// Level 0's pushed things, in a yard of their own beyond the machines, out
// of the level camera's view: a heavy block on a short path ending on a
// pressure plate, which the block presses when it arrives; the plate's
// trigger fills a tank through the level's event logic; and a bomb lying
// free. Names, places and values shared by the builder and the tests that
// read what it wrote, and the level's objects the world's level writer takes in.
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

namespace qContentPushed
{
// The yard: a flat slab at the floor's height beyond the machines' strip,
// its ground in sector 1 (x and z bounds).
inline constexpr float c_afYardMin[2] = {-9.0f, 16.0f};
inline constexpr float c_afYardMax[2] = {-2.0f, 24.0f};

// The block: a metre cube sliding 3 m along +z; its two places to push
// from on its back and front faces, the pusher half a place's hold-off
// behind; its push cone, delay, speeds and link reach.
inline constexpr float c_afBlocStart[3] = {-7.5f, 0.0f, 17.5f};
inline constexpr float c_fBlocPath = 3.0f;
inline constexpr float c_fBlocHalf = 0.5f;
inline constexpr float c_fHoldOff = 0.3f;
inline constexpr float c_fPushAngle = 90.0f;  // degrees, the whole cone
inline constexpr float c_fStartDelay = 0.3f;
inline constexpr float c_fLinkDistance = 1.5f;
inline constexpr float c_fBlocMaxSpeed = 2.0f;
inline constexpr float c_fBlocAcceleration = 4.0f;
inline constexpr float c_fLinkTimeOut = 1.0f;
// The heroes' holding and pushing clips (still, of these lengths).
inline constexpr float c_afPushClips[2] = {1.0f, 0.8f};

// The pressure plate at the block's path end, pressed by machines alone:
// its plate sinks by the depth, and its ground is a square of this half side.
inline constexpr float c_afPlatePos[3] = {c_afBlocStart[0], 0.0f, c_afBlocStart[2] + c_fBlocPath};
inline constexpr float c_fPlateHalf = 0.6f;
inline constexpr float c_fPlateDepth = -0.04f;
inline constexpr float c_fPlateSpeed = 0.2f;

// The tank: walls round a 3 m by 4 m floor at the yard's height, its water
// rising from just over the floor to near the walls' top; two surfaces side
// by side along z, each showing the level's 3 m by 2 m water model; their
// alpha from the bottom's to the top's as the water rises.
inline constexpr float c_afTankPos[3] = {-4.5f, 0.0f, 21.5f};
inline constexpr float c_afTankHalf[2] = {1.5f, 2.0f};  // x, z, inside
inline constexpr float c_fTankWall = 1.0f;              // the walls' height
inline constexpr float c_fWaterLow = 0.05f;
inline constexpr float c_fWaterHigh = 0.8f;
inline constexpr float c_fWaterSpeed = 0.5f;
inline constexpr float c_afWaterAlphas[2] = {60.0f, 200.0f};  // bottom, top
inline constexpr float c_afSurfaceZ[2] = {-1.0f, 1.0f};        // from the tank's centre

// The bomb, lying in the yard's corner away from the block.
inline constexpr float c_afBombPos[3] = {-4.0f, 0.0f, 17.5f};
inline constexpr float c_fBombRadius = 0.3f;

// The yard's, block's, plate's, tank's, bomb's and steering arrow's models,
// drawn by the general engine under their nodes; the surfaces show the
// level's water model.
inline char const* const c_szYardModel = "Decor/Level0/Level0_Yard.fbx";
inline char const* const c_szBlocModel = "Decor/Level0/Level0_PushBlock.fbx";
inline char const* const c_szPlateModel = "Decor/Level0/Level0_PressurePlate.fbx";
inline char const* const c_szTankModel = "Decor/Level0/Level0_Tank.fbx";
inline char const* const c_szBombModel = "Decor/Level0/Level0_PushBomb.fbx";
inline char const* const c_szArrowModel = "Decor/Level0/Level0_BombArrow.fbx";

// The yard with its block, plate, tank and bomb: their hooks (of the
// mechanism group, one after another), components, nodes under the common
// sector's root, grounds, paths, hot spots and the event logic's domain.
// The objects live as long as this, so the level writer can write them.
class CLevelPushed
{
public:
    // a_pCommonRoot: the common sector's root its nodes hang under;
    // a_pNextNode: the sibling after them there; a_pNextHook: the machine
    // after the last of its own in the mechanism group and awake.
    CLevelPushed(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                 qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelPushed();
    CLevelPushed(CLevelPushed const&) = delete;
    CLevelPushed& operator=(CLevelPushed const&) = delete;

    IKSerializable* FirstNode() const;  // the yard's node
    IKSerializable* Hook() const;       // the block, the plate, the tank and the bomb after it
    // The event logic's domain for the plate's trigger, a sub-domain of the
    // level's root domain, with the actions and handles it takes.
    IKSerializable* Domain() const;
    static constexpr uint32_t c_u32DomainActions = 1;
    static constexpr uint32_t c_u32DomainHandles = 1;
    // The grounds for sector 1's mesh kluster (a_pSector) to list, the
    // plate's and the tank's before the yard's: a point over them finds them first.
    std::vector<IKSerializable*> Grounds(IKSerializable* a_pSector);
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentPushed
