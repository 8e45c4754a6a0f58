// The boss as the game manager sees it: its life points left, and the hurt
// state the host's cheat forces. The boss hook, whose class lives above the game manager, implements
// it; the manager finds it as the first hook of its boss group.
#pragma once

#include <cstdint>

class IKR5BossLife
{
public:
    virtual ~IKR5BossLife() = default;
    virtual uint32_t GetCurrentLifePoint(unsigned a_uIndex) const = 0;
    virtual void ForceStateToHurt() = 0;
};
