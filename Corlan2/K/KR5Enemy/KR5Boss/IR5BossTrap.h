// What the boss asks of the trap hanging over one of its cells: its state
// (0 waiting, 1 armed and ready to drop), where it stands, and its impact
// once its volume has struck the boss. The trap installs itself by deriving
// from this; the boss sends it message 0x0997 to drop it.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class IR5BossTrap
{
public:
    static constexpr unsigned short c_u16MsgDrop = 0x0997;
    virtual uint8_t GetBossTrapState() const = 0;
    virtual CVector3 GetBossTrapPosition() const = 0;
    virtual void Impact() = 0;  // the boss ran into it: explosion, sound, a wobble when it was coming down

protected:
    ~IR5BossTrap() = default;
};
