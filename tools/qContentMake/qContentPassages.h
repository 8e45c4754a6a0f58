// Level 0's passages: a foldaway bridge of three planks that unfolds on its
// open message, and a cable car that carries Corlan along a 20 m cable. Names, places and values shared by the builder and the tests
// that read what it wrote, and the level's objects the world's level writer
// takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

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

// The bridge with its plank and railing nodes under its own, then the car
// with its cabin, hot spots and cable. The objects live
// as long as this, so the level writer can write them.
class CLevelPassages
{
public:
    // a_pCommonRoot: the common sector's root its node hangs under;
    // a_pNextNode: the sibling after it there; a_pNextHook: the machine after
    // it in the mechanism group.
    CLevelPassages(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode, IKSerializable* a_pNextHook);
    ~CLevelPassages();
    CLevelPassages(CLevelPassages const&) = delete;
    CLevelPassages& operator=(CLevelPassages const&) = delete;

    IKSerializable* FirstNode() const;  // the bridge's node
    IKSerializable* Hook() const;       // the bridge, a hook of the mechanism group, the car after it
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentPassages
