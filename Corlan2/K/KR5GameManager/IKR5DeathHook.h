// The death hook as the game manager sees it: a hook of the death effect's
// class, asked one thing, whether its effect still runs. The effect's own
// class fills the query; the Dead state lasts exactly as long as it answers
// true.
#pragma once

#include "K/KCore/IKHook.h"

class IKR5DeathHook : public IKHook
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(2, 266);

    virtual bool IsDeathFxActive() const = 0;
};
