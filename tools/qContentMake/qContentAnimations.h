// Level 0's game-engine animations: the clips our content models play, kept
// in the level's animation manager (13, 8) in the order they are added, and
// the animation dictionaries (9, 1) naming them by index for a hook or a
// node. Builders add their clips and dictionaries; the world's level writer
// takes both in. Clips are small key-frame animations made by our own code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"

class IKSerializable;

namespace qContentAnimations
{
class CLevelAnimations
{
public:
    CLevelAnimations();
    ~CLevelAnimations();
    CLevelAnimations(CLevelAnimations const&) = delete;
    CLevelAnimations& operator=(CLevelAnimations const&) = delete;

    // Appends the clips to the manager's table; answers the first one's index.
    uint32_t AddClips(std::vector<kgl::STestClip> const& a_vClips);
    uint32_t ClipCount() const;
    // A dictionary of these manager indices (0xFFFFFFFF: no animation), living as long as this.
    IKSerializable* AddDictionary(std::vector<uint32_t> const& a_vIndices);
    // The manager's block (the graphics module's own manager, by name) and the dictionaries.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentAnimations
