// The game's progression: the structure with the player's running values,
// the stages with their collectables, and the game states that snapshot
// both. The player's values change only through the game manager.
#pragma once

#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/IKGameStructure.h"

struct CKBeaconAccessor;
class IKVideo;

class CKR5GameStructure : public IKGameStructure
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 221;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameStructure;
    static constexpr unsigned c_uComboCount = 3;
    static constexpr unsigned c_uPostCardCount = 24;
    static constexpr uint32_t c_uMaxShield = 12;
    static constexpr uint32_t c_uMaxHelmets = 999999;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameStructure::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    void ResetHealth();
    void ExtSetPlayerHealth(unsigned int a_uHealth);  // at most hearts x 4
    void ExtSetPlayerShield(unsigned int a_uShield);  // at most 12
    void SetComboAcquired(int a_iCombo, bool a_bAcquired);  // an index past the combos is ignored
    void SetPostCardBought(int a_iCard, bool a_bBought);
    void SetVideoUnlocked(IKVideo* a_pVideo);
    uint32_t GetCountForProgressModuleTotalNb();
    uint32_t GetCountForProgressModuleCurrentNb();
    uint32_t ExtGetDiamondHelmetCurrentNb();
    uint32_t ExtGetDiamondHelmetTotalNb();
    uint32_t GetNbDiamondHelmet(bool const* a_pbPresent);
    uint32_t GetNbVideo(bool const* a_pbPresent);
    uint32_t GetNbShoppingArea(bool const* a_pbPresent);

    uint32_t m_uPlayerHealth = 0;  // quarter hearts
    uint32_t m_uPlayerShield = 0;
    uint16_t m_u16Multiplier = 0;  // 0, 3, 6 or 9
    uint32_t m_uHelmets = 0;       // the game's money
    uint32_t m_uEnemiesKilled = 0;
    float m_fPlayTime = 0.0f;      // seconds in play and death
    uint8_t m_abCombosAcquired[c_uComboCount] = {};
    uint8_t m_abPostCardsBought[c_uPostCardCount] = {};
};

class CKR5GameStage : public CKGameStage
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 223;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameStage;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGameStage::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // After the base's record: the game data's three lists (replaced, the
    // name text id after them) and the level's (appended). 0 at the first
    // short read or a bad reference.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    void InitializeGameData() override;
    void InitializeLevelData() override;
    void DestroyLevelData() override;
    void DestroyGameData() override;
    void ApplyGameStateToLevel() override;  // the base's, then each helmet, video and area, last first

    // The helmet, from the last, whose beacon is the accessor's; null when
    // none is (a helmet without a beacon is never found).
    CKR5DiamondHelmet* GetDiamondHelmet(CKBeaconAccessor& a_rAccessor);
    bool SetVideoUnlocked(IKVideo* a_pVideo);  // the last entry wrapping the video; whether one did
    uint32_t GetCountForProgressModuleTotalNb();
    uint32_t GetCountForProgressModuleCurrentNb();
    uint32_t ExtGetDiamondHelmetTotalNb();
    uint32_t ExtGetDiamondHelmetCurrentNb();
    uint32_t GetNbDiamondHelmet(bool const* a_pbPresent);
    uint32_t GetNbVideo(bool const* a_pbPresent);
    uint32_t GetNbShoppingArea(bool const* a_pbPresent);

    TKGameArray<CKR5DiamondHelmet*> m_vDiamondHelmets;
    TKGameArray<CKR5Video*> m_vVideos;
    TKGameArray<CKR5ShoppingArea*> m_vShoppingAreas;
    uint32_t m_uNameTextId = 0xFFFFFFFF;
    uint32_t m_uNbGameDiamondHelmets = 0;
    uint32_t m_uNbGameVideos = 0;
    uint32_t m_uNbGameShoppingAreas = 0;
    uint32_t m_uNbLevelDiamondHelmets = 0;
    uint32_t m_uNbLevelVideos = 0;
    uint32_t m_uNbLevelShoppingAreas = 0;
};

class CKR5GameState : public CKGameState
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 222;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameState;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGameState::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    ~CKR5GameState() override { FreeR5Lists(); }
    // After the base's record: the game data's entries with their flags and
    // running values, the level's entries (known ones skipped by their end
    // position), or the memory-card values and flags. 0 at the first short
    // read; a memory-card read that fails leaves the state as it was.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 5
    int PostLoad(ESerializationType a_eType) override;
    void InitializeGameData() override;
    void DestroyLevelData() override;
    void DestroyGameData() override;
    void ApplyToStructure() override;
    void CopyFromStructure() override;
    void CopyFromState(CKGameState const* a_pOther) override;
    void RemoveGameStage(uint32_t a_u32Index) override;

    uint32_t AddDiamondHelmet(CKR5DiamondHelmet* a_pHelmet);
    uint32_t AddVideo(CKR5Video* a_pVideo);
    uint32_t AddShoppingArea(CKR5ShoppingArea* a_pArea);
    uint32_t ExtGetCountForProgressModuleTotalNb();
    uint32_t ExtGetCountForProgressModuleCurrentNb();
    uint32_t ExtGetDiamondHelmetTotalNb();
    uint32_t ExtGetDiamondHelmetCurrentNb();

    TKGameArray<CKR5DiamondHelmet*> m_vDiamondHelmets;
    TKGameArray<uint8_t> m_vDiamondHelmetDone;
    TKGameArray<CKR5Video*> m_vVideos;
    TKGameArray<uint8_t> m_vVideoUnlocked;
    TKGameArray<CKR5ShoppingArea*> m_vShoppingAreas;
    TKGameArray<uint8_t> m_vShoppingAreaVisited;
    TKGameArray<uint8_t> m_vShoppingAreaSeen;
    uint32_t m_uHelmets = 0;
    uint32_t m_uEnemiesKilled = 0;
    float m_fPlayTime = 0.0f;
    uint8_t m_abCombosAcquired[CKR5GameStructure::c_uComboCount] = {};
    uint8_t m_abPostCardsBought[CKR5GameStructure::c_uPostCardCount] = {};

private:
    void FreeR5Lists();
    bool ReadR5GameBlock(IKFile* a_pFile);
    bool ReadR5LevelPart(IKFile* a_pFile);
    bool ReadR5SaveSlot(IKFile* a_pFile);
};
