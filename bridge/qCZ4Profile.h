// The player's saved progress, written as "Profile" under the saves
// manager's root: health, shield and helmets, the stages with their modules,
// diamond helmets and spawn points, the current spawn point, the shop
// purchases, the postcards, the achievement progress and the hero model
// choice; and the hero numbers derived from the purchases, which the game
// engine's heroes read directly. It lives inside the game object for the
// whole run. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qString.h"
#include "Common/Serialization/qSerializable.h"
#include "bridge/qCZ4AchievementProgress.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qZ4Common.h"

class qCZ4ChalengeDesc;
class qCZ4Challenge;
class qCZ4Game;
class qCZ4PostCardDesc;
class qIZ4ShopItemDesc;

class qCZ4Profile : public qISerializable
{
    qDECLARE_CLASS(qCZ4Profile, qISerializable, 257243318)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb Profile" 1.8
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr qCTStr<char> c_sProfileFileName = "Profile"_qs;
    static constexpr unsigned int c_uCurrentMinor = 8;
    static constexpr unsigned int c_uMaxShield = 12;
    static constexpr unsigned int c_uHealthPerContainer = 4;
    static constexpr unsigned int c_uBaseLifeContainers = 4;
    static constexpr unsigned int c_uNotFound = 0xFFFFFFFFu;
    static constexpr unsigned int c_uZoneCount = qSZ4GameStages::Count;   // also "no zone"

    qCZ4Profile() = default;
    qCZ4Profile(qCZ4Profile const&) = delete;
    qCZ4Profile& operator=(qCZ4Profile const&) = delete;
    ~qCZ4Profile() override;                            // Terminate, then the stages and the challenge go

    bool Serialize(qISerializer& a_roSerializer) override;
    // The minor a save writes (its class row is the class's all the same):
    // the seed writer and the tests make saves of older minors with it.
    static void _SetWriteMinor(unsigned int a_uMinor);

    // ---- Lifecycle and saving ----
    // Keeps the game, sets the save object on this file with an empty folder
    // and its callbacks, clears the purchases and the challenge and
    // initialises the achievement progress.
    void Initialize(qCZ4Game& a_roGame);
    void Terminate();
    qCZ4Game* GetGame() const { return m_pGame; }
    qCSaveHelper& GrabSaveHelper() { return m_oSaveHelper; }

    // Modules, or spawn point and helmets together, or diamond helmets, or forced.
    bool IsDirty() const
    {
        return m_bModulesDirty || (m_bSpawnPointDirty && m_bHelmetsDirty) || m_bDiamondHelmetsDirty || m_bForcedDirty;
    }
    void CleanDirty();
    void ForceSetDirty();
    void Reset();                                       // a new game
    void FlushHeroStats() {}
    void OnRestart();                                   // the challenge stops, the helmets go back, all into the structure

    // ---- Queries ----
    qCZ4GameStage* GetGameStage(unsigned int a_uZone) const;        // null when none
    unsigned int GetCurrentGameZoneId() const;                      // c_uZoneCount when unknown
    qCZ4ModuleSpawnpoint* FindSpawnPoint(qCTStr<char> const& a_rsShortName) const;
    qCZ4Module* FindPostCard(qCTStr<char> const& a_rsShortName) const;
    qCZ4Module* FindChallengeModule(qCTStr<char> const& a_rsShortName, unsigned int a_uGrade) const;
    bool IsSpawnPointDiscovered(qCTStr<char> const& a_rsShortName) const;
    bool IsSpawnPointUnlock(qCTStr<char> const& a_rsShortName) const;
    bool IsThereASpawnPointAvailable() const;
    bool IsShopObjectCanBeBought(unsigned int a_uItem) const;
    // The global postcard index; c_uNotFound when the zone is not a position of the stage list.
    unsigned int FindPostCardId(unsigned int a_uZone, unsigned int a_uIndex) const;
    unsigned int FindPostCardId(qCZ4PostCardDesc const* a_pDesc) const;   // c_uNotFound when none
    bool IsPostcardItemOwned(unsigned int a_uZone, unsigned int a_uIndex) const;
    unsigned int GetPostCardCount() const;              // of every stage
    unsigned int GetOwnedPostCardCount() const;

    // ---- Changes ----
    // By short name (a game-engine name with its 13 first characters dropped
    // when a_bFromEngineName), the first match over zones 0 to 9; false when
    // none. They do not mark the profile changed.
    bool ShowSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName);
    bool HideSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName);
    bool UnlockSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName);
    bool LockSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName);   // false once all are unlocked
    void UnlockEverySpawnPoints();
    // The game structure's first spawn point of that short name becomes
    // current and starts loading; the profile's of that name becomes
    // current; the local settings then the profile are saved. Nothing when
    // the game structure has none of that name.
    void ForceCurSpawnPoint(qCTStr<char> const& a_rsShortName);
    // c_uNotFound for a new postcard (or one outside the table), the global index for an owned one.
    unsigned int UnlockPostCard(unsigned int a_uZone, unsigned int a_uIndex);
    bool BuyShopObjectItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem);
    bool BuyShopTechnicItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem);
    bool BuyShopUpgradeItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem);
    bool BuyShopFigurineItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem);
    void UpdateFigurineAchievements();
    void UpgradeSkillsFromProgression();
    void Achievement_BeatOneSoldier(qCTStr<char> const& a_rsEnemyName);
    void SetHeroesUseNewModel(bool a_bNew);
    void StartChallenge();                              // the caller stops a running one first
    void StopChallenge();
    void SetCurrentChallengeDesc(qCZ4ChalengeDesc const* a_pDesc);
    qCZ4Challenge* GetChallenge() const { return m_pChallenge; }

    // ---- Synchronisation with the game engine's game structure ----
    // After the structure's game data loaded: the stages rebuilt from it,
    // keeping the stored state of every entry whose short name is held, then
    // InitializeAfterKR5. Stages and modules the structure no longer has go;
    // a running challenge that pointed to one stops.
    void InitFromKR5Structure();
    void InitializeAfterKR5();
    // The profile's states into the structure, stage by stage by position.
    void ApplyToKR5Structure();
    // Every frame of play: the structure's states into the profile, with the
    // change flags, achievements, statistics, helmet notice and progression.
    void CopyFromKR5Structure();
    void _OnChallengeValidate(qCZ4Module& a_roModule);

    qCZ4Game* m_pGame = nullptr;
    qCSaveHelper m_oSaveHelper;
    unsigned int m_uLifeContainers = c_uBaseLifeContainers;
    unsigned int m_uHealth = 0;                         // quarter containers
    unsigned int m_uShield = 0;
    unsigned int m_uHelmets = 0;
    qCTVector<qCZ4GameStage*> m_vpGameStages;           // owned, in the game engine's order
    qCZ4ModuleSpawnpoint* m_pCurrentSpawnPoint = nullptr;   // one of the stages' spawn points
    bool m_abTechnicItems[qSZ4TechniqueItems::Count] = {};
    bool m_abUpgradeItems[qSZ4UpgradeItems::Count] = {};
    bool m_abFigurineItems[qSZ4FigurineItems::Count] = {};
    qCTVector<bool> m_vbPostCards;                      // by global postcard index
    unsigned int m_uMaxPunchLevel = 1;
    unsigned int m_uFightFactor = 1;
    unsigned int m_uPunchLevel = 0;
    unsigned int m_uComboMultiplier = 1;
    unsigned int m_uWhipLimit = 3;
    unsigned int m_uHitLimit = 3;
    float m_fDiveShockScale = 1.3f;
    bool m_bModulesDirty = false;
    bool m_bSpawnPointDirty = false;
    bool m_bHelmetsDirty = false;
    bool m_bDiamondHelmetsDirty = false;
    bool m_bForcedDirty = false;
    unsigned int m_uRestartHelmets = 0;                 // as at the last load or save
    unsigned int m_uRestartHealth = 0;
    unsigned int m_uRestartShield = 0;
    qCZ4Challenge* m_pChallenge = nullptr;              // owned
    qCZ4AchievementProgress m_oAchievementProgress;
    bool m_bHeroesUseNewModel = false;
    bool m_bAllSpawnPointsUnlocked = false;

private:
    void _OnLoadingStart(qCSaveHelper const& a_roHelper);
    void _OnLoadingComplete(bool a_bSuccess);
    void _OnSavingComplete(bool) {}
    void _DestroyStages(qCTVector<qCZ4GameStage*>& a_rvpStages);
    qCZ4ModuleSpawnpoint* _FindZoneSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName) const;
    bool _Buy(unsigned int a_uPrice);                   // false when it cannot be paid
    void _OnItemBought();                               // achievement 12, statistic 29
    void _RecomputeProgression();
    void _OnDiamondHelmetsChanged();                    // achievement 14, statistic 23, progression
};

// Modules whose changes do not make the profile be saved: the cable car
// boss's and any short name holding "postcard".
bool qZ4IgnoreModuleForAutoSave(qCTStr<char> const& a_rsShortName);
