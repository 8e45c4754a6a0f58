// Level 0's passages: a foldaway bridge of three planks that unfolds on its
// open message, a cable car that carries Corlan along a 20 m cable, and a
// toll before a sliding door with one detector pair, whose paid trigger
// opens the door and unfolds the bridge through the level's event logic.
// Names, places and values shared by the builder and the tests that read
// what it wrote, and the level's objects the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "tools/qContentMake/qContentAnimations.h"

class IKSerializable;

namespace qContentPassages
{
// The bridge's foot, on the floor beside the catapult, and its planks.
inline constexpr float c_afBridgePos[3] = {-6.0f, 0.0f, 9.0f};
inline constexpr uint8_t c_u8BridgeSegments = 3;
inline constexpr float c_fPlankLength = 1.0f;
inline constexpr float c_fRailingHeight = 0.8f;
inline constexpr float c_fLastPlankRise = 0.3f;

// The cable car: a straight 20 m cable 3 m above the floor, its first flag
// 2 m along it; the entry point on the floor under the station, where the
// cabin hangs 1 m under the car's node; the rider jumps out 1 m beyond the
// cable's end, onto the floor.
inline constexpr float c_afCableStart[3] = {-8.0f, 3.0f, -8.0f};
inline constexpr float c_afCableEnd[3] = {8.0f, 3.0f, 4.0f};
inline constexpr float c_fCableFirstFlag = 2.0f;
inline constexpr float c_afCabinOffset[3] = {0.0f, -1.0f, 0.0f};
inline constexpr float c_afEntryOffset[3] = {0.0f, -3.0f, 0.0f};  // from the car's node, straight down
inline constexpr float c_afCarJumpTarget[3] = {8.8f, 0.0f, 4.6f};
inline constexpr uint8_t c_u8CarRider = 0;  // Corlan

// The toll's booth beside the way along +x at z -7.5, its front (+z, its
// node's forward axis) towards the way; the leader uses it standing a metre
// in front of it facing it, and pays the price in helmets.
inline constexpr float c_afTollPos[3] = {5.0f, 0.0f, -8.5f};
inline constexpr float c_afTollUsePlace[3] = {5.0f, 0.0f, -7.5f};
inline constexpr float c_afTollVolume[3] = {0.0f, 0.5f, 0.6f};  // on the booth's front
inline constexpr uint32_t c_u32TollPrice = 10;
inline constexpr float c_fTollUseDistance = 1.5f;
inline constexpr float c_fTollFrontThreshold = 0.5f;
inline constexpr float c_fTollSpeakDuration = 2.0f;

// The door across the way just after the toll: one leaf sliding 2 m along
// its node's forward axis (+z), with its detector pair's zones before (A)
// and after (B) it. Crossing from A into B, or leaving B, closes the door
// once it lies behind the camera; nothing else moves it but messages.
inline constexpr float c_afDoorPos[3] = {6.5f, 0.0f, -7.5f};
inline constexpr float c_fDoorOpening = 2.0f;
inline constexpr float c_fDoorSpeed = 2.0f;
inline constexpr float c_afDoorZoneAMax[3] = {6.4f, 3.0f, -6.5f};
inline constexpr float c_afDoorZoneAMin[3] = {5.5f, -1.0f, -8.5f};
inline constexpr float c_afDoorZoneBMax[3] = {7.5f, 3.0f, -6.5f};
inline constexpr float c_afDoorZoneBMin[3] = {6.6f, -1.0f, -8.5f};

// The passages' models, drawn by the general engine under their nodes.
inline char const* const c_szPlankModel = "Decor/Level0/Level0_Plank.fbx";
inline char const* const c_szRailingModel = "Decor/Level0/Level0_Railing.fbx";
inline char const* const c_szCabinModel = "Decor/Level0/Level0_Cabin.fbx";
inline char const* const c_szBoothModel = "Decor/Level0/Level0_Booth.fbx";
inline char const* const c_szDoorModel = "Decor/Level0/Level0_Door.fbx";
inline char const* const c_szPlankGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Plank.KIF";
inline char const* const c_szRailingGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Railing.KIF";
inline char const* const c_szCabinGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Cabin.KIF";
inline char const* const c_szBoothGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Booth.KIF";
inline char const* const c_szDoorGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Door.KIF";

// The booth's clips: idle, window opening, window open, speech, window closing.
std::vector<kgl::STestClip> const& TollClips();

// The bridge with its plank and railing nodes under its own, then the car
// with its cabin, hot spots and cable. The objects live
// as long as this, so the level writer can write them.
class CLevelPassages
{
public:
    // a_pCommonRoot: the common sector's root its node hangs under;
    // a_pNextNode: the sibling after it there; a_pNextHook: the machine after
    // it in the mechanism group; a_pLeaderMovable: the hero group's leaf
    // that follows the leader, which the door's detectors see.
    CLevelPassages(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook,
                   IKSerializable* a_pLeaderMovable, qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelPassages();
    CLevelPassages(CLevelPassages const&) = delete;
    CLevelPassages& operator=(CLevelPassages const&) = delete;

    IKSerializable* FirstNode() const;  // the bridge's node
    IKSerializable* Hook() const;       // the bridge, a hook of the mechanism group, the car, toll and door after it
    IKSerializable* TriggerService() const;  // the level's event logic: the toll's trigger
    IKSerializable* DetectService() const;   // the movable the door's detectors see
    void LaunchOnPaid(IKSerializable* a_pFireWork);  // the paid trigger also launches it (its message 0x996)
    // Another builder's trigger domain under the event logic's root, with
    // the actions and trigger-starter handles its objects take from the pools.
    void AddDomain(IKSerializable* a_pDomain, uint32_t a_u32Actions, uint32_t a_u32Handles);
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentPassages
