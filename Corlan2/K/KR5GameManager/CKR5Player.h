// The game's player record (12, 166): the engine's player under the game's
// ident; the manager's initialisation makes six of them.
#pragma once

#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/IKPlayer.h"

class CKR5Player : public IKPlayer
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 166;
    static constexpr unsigned c_uIdent = R5Ident::c_uPlayer;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPlayer::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void CopyPlayerGameData(IKPlayer* a_pOther) override { BasicCopyPlayerGameData(a_pOther); }
    void InitializeNewGame() override { BasicInitializeNewGame(); }
};
