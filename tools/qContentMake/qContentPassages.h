// Level 0's passages: a foldaway bridge of three planks that unfolds on its
// open message. Names, places and values shared by the builder and the tests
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

// The bridge with its plank and railing nodes under its own. The objects live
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
    IKSerializable* Hook() const;       // the bridge, a hook of the mechanism group
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentPassages
