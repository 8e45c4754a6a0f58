// The music service (1, 20) as the sound module sees it: told when the
// suspended streams come back, so that its play list finds its slot again.
// Its play lists come with the music service.
#pragma once

#include "K/KCore/IKModule.h"

class CKSrvMusic : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 20;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // The current play list's sequence looks its stream slot up again.
    virtual void RefreshMusicIndex() {}
};
