// The game's player record (12, 235): the engine's player with a class
// identity of its own and nothing more.
#pragma once

#include "K/KCore/IKPlayer.h"

class CKPlayer : public IKPlayer
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 235;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15052

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPlayer::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int PostLoad(ESerializationType) override { return 1; }
    void CopyPlayerGameData(IKPlayer* a_pOther) override { BasicCopyPlayerGameData(a_pOther); }
    void InitializeNewGame() override { BasicInitializeNewGame(); }
};
