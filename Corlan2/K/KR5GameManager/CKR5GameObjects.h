// The game's collectables and the stage module: a diamond helmet, a video
// that can be unlocked, a shopping area (each a game object of the stages'
// lists) and the game's module, kept in the base's module lists. Each keeps
// its progress in the game object's state bit (collected, unlocked,
// visited, done); the stages and game states read and restore it.
#pragma once

#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKGameObject.h"

class CKR5GameStage;
class IKVideo;

// The accessor's four bytes as one value; all bits set names no beacon.
inline uint32_t KBeaconAccessorId(CKBeaconAccessor const& a_Accessor)
{
    uint8_t const* au8 = a_Accessor.m_au8Indices;
    return uint32_t(au8[0]) | uint32_t(au8[1]) << 8 | uint32_t(au8[2]) << 16 | uint32_t(au8[3]) << 24;
}

class CKR5DiamondHelmet : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 232;
    static constexpr unsigned c_uIdent = R5Ident::c_uDiamondHelmet;
    static constexpr uint32_t c_u32NoBeacon = 0xFFFFFFFF;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, then the catch trigger
    // Game data (types 1 and 7): the common block, the name text id, the
    // owner stage (another class reads as none). Level: the game data when
    // the object is not resident, then the beacon and the catch trigger.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }  // offers nothing
    bool GetMatchesThisLevel() override;                               // the owner stage's; false without one
    void InitializeGameData() override;   // not collected, no name text
    void InitializeLevelData() override;  // no beacon
    void DestroyLevelData() override;     // no beacon

    void ExtCatched();  // collected, then the catch trigger; on every catch
    // Writes the collected bit into the beacon's state bit. An accessor that
    // names no loaded beacon, or a bit outside the sector's bits, changes nothing.
    void ApplyGameStateToLevel();
    uint32_t GetBeaconId() const { return KBeaconAccessorId(m_BeaconAccessor); }
    bool IsCollected() const { return GetStateBit(); }

    CKR5GameStage* m_pOwnerStage = nullptr;
    uint32_t m_uNameTextId = 0xFFFFFFFF;
    CKBeaconAccessor m_BeaconAccessor{{0xFF, 0xFF, 0xFF, 0xFF}};
    CTriggerStarter m_CatchTrigger;
};

class CKR5Video : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 231;
    static constexpr unsigned c_uIdent = R5Ident::c_uVideo;
    static constexpr unsigned short c_u16MsgPlayAndUnlock = 0x2601;
    static constexpr unsigned short c_u16MsgUnlock = 0x2602;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x2601 plays and unlocks, 0x2602 only unlocks: both answer 0; others 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    // Game data (types 1 and 7): the common block, the video, the level
    // owner (another class reads as none), the title text id.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    bool GetMatchesThisLevel() override;  // the owner's; false without one
    void InitializeGameData() override;   // no video, no title, locked

    void PlayAndUnLockVideo();  // only with a video: unlocked, then played once
    void ApplyGameStateToLevel() {}
    bool IsUnlocked() const { return GetStateBit(); }

    IKGameObject* m_pLevelOwner = nullptr;
    IKVideo* m_pVideo = nullptr;
    uint32_t m_uTitleTextId = 0xFFFFFFFF;
};

class CKR5ShoppingArea : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 38;
    static constexpr unsigned c_uIdent = R5Ident::c_uShoppingArea;
    static constexpr uint32_t c_u32SouvenirSeen = 0x4;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    // Game data (types 1 and 7): the common block, the level owner (another class reads as none).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    bool GetMatchesThisLevel() override;  // the owner's; false without one
    void InitializeGameData() override;   // neither visited nor seen

    void ApplyGameStateToLevel() {}
    bool IsVisited() const { return GetStateBit(); }
    bool IsSouvenirSeen() const { return (m_u32Flags & c_u32SouvenirSeen) != 0; }

    IKGameObject* m_pLevelOwner = nullptr;
};

class CKR5GameModule : public CKGameModule
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 228;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameModule;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGameModule::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // The module's record; game data (types 1 and 7) then the progress byte.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint8_t m_bProgressModule = 0;  // non-zero: counts in the progress statistics
};

class CKGameSpawnPoint;

// What the game manager asks of a shopping area's level hook when the
// player uses it: the spawn point the game returns to after shopping.
class IKR5ShoppingSpot
{
public:
    virtual ~IKR5ShoppingSpot() = default;
    virtual CKGameSpawnPoint* GetShoppingSpawnPoint() const = 0;
};

// The caption shown for a caught helmet: the caption text, then the
// helmet's name text in double quotation marks ("NO_TEXT" for a text the
// localisation lacks), cut to a_uSize units with its terminator.
void KR5DiamondHelmetText(uint32_t a_uCaptionTextId, uint32_t a_uNameTextId, uint16_t* a_pOut, unsigned a_uSize);
