// The sample enemies of level 0: the values shared by the enemy builder and
// the tests that read what it wrote, and the level's enemy objects that the
// world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentEnemy
{
// The soldier's tuning, one that shows its idle: half its idles vary, and
// the third completed loop plays the special idle.
inline constexpr uint8_t c_u8HitPoints = 3;
inline constexpr float c_fHeight = 1.8f;
inline constexpr float c_fVariationProbability = 0.5f;
inline constexpr uint8_t c_u8IdleLoopCount = 3;
inline constexpr float c_fTimeUnit = 0.125f;  // the group's attack timing, seconds a unit

// Level 0's enemy objects: the game's enemy group, which the game manager
// names as its first level object, and the type-0 soldier's component, each
// written through its own record writer. The objects live as long as this,
// so the level writer can write them.
class CLevelEnemies
{
public:
    CLevelEnemies();
    ~CLevelEnemies();
    CLevelEnemies(CLevelEnemies const&) = delete;
    CLevelEnemies& operator=(CLevelEnemies const&) = delete;

    IKSerializable* Group() const;  // the enemy group, the game manager's first level object
    // Adds the group's and the component's classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentEnemy
