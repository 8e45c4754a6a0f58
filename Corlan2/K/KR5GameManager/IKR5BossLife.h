// The boss as the game manager's InGame state sees it: its life points
// left. The boss hook, whose class lives above the game manager, implements
// it; the manager finds it as the first hook of its boss group.
#pragma once

#include <cstdint>

class IKR5BossLife
{
public:
    virtual ~IKR5BossLife() = default;
    virtual uint32_t GetCurrentLifePoint(unsigned a_uIndex) const = 0;
};
