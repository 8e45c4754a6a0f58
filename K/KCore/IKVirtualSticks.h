// The virtual sticks of the input bridge as the game engine reads them: the
// bridge installs them in the yellow pages at its start and removes them at
// its end, since the engine cannot reach the bridge itself.
#pragma once

#include "K/KBasic/CVector3.h"

class IKVirtualSticks
{
public:
    static constexpr unsigned c_uHeroStick = 0;
    static constexpr unsigned c_uCameraStick = 1;

    virtual ~IKVirtualSticks() = default;
    // x and y each in -1..1.
    virtual CVector2 GetStickPosition(unsigned a_uStick) const = 0;
};

// The stick of the installed sticks; (0, 0) when none is installed.
CVector2 KGetVirtualStickPosition(unsigned a_uStick);
