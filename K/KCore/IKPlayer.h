// A player: one copy of the game's progression (a game state) and a little
// player data. The game manager keeps six in one array: the active player,
// whose state follows the game structure, and five save slots.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKGameState;

class IKPlayer : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 96);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    int RecursiveRegistration(ESerializationType a_eType) override;  // types 4-6: itself; 5: its state too
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 5
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 1: the state; 5: value, in use, state
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 0; }

    virtual void CopyPlayerGameData(IKPlayer* a_pOther) = 0;
    virtual void InitializeNewGame() = 0;
    virtual void CopyGameStructure();  // the state from the structure

    void BasicCopyPlayerGameData(IKPlayer* a_pOther);  // value and state, not the in-use mark
    void BasicInitializeNewGame();

    uint32_t m_u32PlayerValue = 0;
    uint8_t m_u8InUse = 0;
    CKGameState* m_pGameState = nullptr;
};

class CKDefaultPlayer : public IKPlayer
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 97);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPlayer::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 97; }
    void CopyPlayerGameData(IKPlayer* a_pOther) override { BasicCopyPlayerGameData(a_pOther); }
    void InitializeNewGame() override { BasicInitializeNewGame(); }
};
