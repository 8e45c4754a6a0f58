// The game's 30 store achievements and the part of the player profile that
// counts towards them: the progressive counters, the enemies beaten in fury
// and the enemy kinds beaten, turned into completions and progress for the
// platform store. Nothing reaches the store while nobody is logged in; the
// counters count all the same. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Engine/qAchievement.h"
#include "Common/Kernel/qString.h"
#include "Common/Serialization/qSerializable.h"

class qCZ4Game;
class qCZ4Profile;

// The table of the store's achievements, indexed by EType. Types 21 to 29
// are progressive: a counter towards a threshold with a statistic of its own.
struct qSZ4Achievement
{
    enum EType : int
    {
        EnterDunmarch, EnterVenice, EnterLouxor, EnterFakeVillage, WhoIsQuilm, EnterPirate, ReleaseBrossimar,
        ReleaseTallowen, ReleaseVellidorf, BeatMalvuses, FinishGame, MaxiMulti, BuyUpgrade, OneGoldChallenge,
        AllHelmetsOneLevel, OneFigurine, StunMaster, MamaMia, Rich, UnstoppableFury, TotalCompletion,
        AllGoldChallenge, AllPostcards, AllHelmets, AllFigurines, BeatSoldiers, ThrowSoldiers, BeatSoldiersPotion,
        BeatEachSoldier, BuyAllUpgrade, Count
    };
    static constexpr unsigned int c_uFirstProgressive = AllGoldChallenge;
    static constexpr unsigned int c_uProgressiveCount = Count - c_uFirstProgressive;
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    static bool IsProgressive(unsigned int a_uType) { return a_uType >= c_uFirstProgressive && a_uType < Count; }
    // Past the table: the empty text, threshold 0.
    static qCTStr<char> GetLabel(unsigned int a_uType);
    static qCTStr<char> GetSteamId(unsigned int a_uType);
    static qCTStr<char> GetSteamStatId(unsigned int a_uProgressive);         // indexed by type - 21
    static unsigned int GetCompletionThreshold(unsigned int a_uProgressive); // indexed by type - 21
    static unsigned int GetEnumTypeFromSteamId(qCTStr<char> const& a_rsSteamId);   // c_uNone when none
};

class qCZ4AchievementProgress : public qISerializable
{
    qDECLARE_CLASS(qCZ4AchievementProgress, qISerializable, 266256664)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Achievement progress" 1.3
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr unsigned int c_uCurrentMinor = 3;
    static constexpr unsigned int c_uFuryPunchLevel = 2;
    static constexpr unsigned int c_uFuryBeatsToComplete = 30;

    qCZ4AchievementProgress() = default;
    qCZ4AchievementProgress(qCZ4AchievementProgress const&) = delete;
    qCZ4AchievementProgress& operator=(qCZ4AchievementProgress const&) = delete;
    ~qCZ4AchievementProgress() override;        // terminates

    // The base; minor 0 one dropped u32, minors 0-1 four more; the fury
    // count; from minor 2 the nine counters; from minor 3 the enemy kinds.
    bool Serialize(qISerializer& a_roSerializer) override;

    // One achievement per type, named by its store id, registered with the
    // achievements manager; Terminate unregisters and destroys them.
    void Initialize(qCZ4Game& a_roGame);
    void Terminate();

    void SetAchievementComplete(unsigned int a_uType);           // once per run and type
    void IncreaseProgressiveAchievement(unsigned int a_uType);   // types 21-29 only
    void SetProgressiveAchievement(unsigned int a_uType, int a_iValue);   // values above 0 only
    // One enemy beaten, at the profile's punch level; a potion's effect is
    // asked of the front-end host.
    void IncSoldierBeated(qCTStr<char> const& a_rsEnemyName, unsigned int a_uPunchLevel);
    void IncSoldierLaunched() { IncreaseProgressiveAchievement(qSZ4Achievement::ThrowSoldiers); }
    void CheckHelmets(unsigned int a_uHelmets);                  // above 9998 completes "RICH"
    // 25 p/P + 50 a/A + 25 h/H over the profile's stages, single precision;
    // 100 or more completes "TOTAL_COMPLETION" unless a category is empty.
    float ComputeTotalProgression(qCZ4Profile const& a_roProfile);
    float ComputeTotalProgression(unsigned int a_uPostcardsOwned, unsigned int a_uPostcards,
                                  unsigned int a_uModulesDone, unsigned int a_uModules, unsigned int a_uHelmetsFound,
                                  unsigned int a_uHelmets);
    void SetAllAchievementUncompleteLocal();    // flags and counters
    void ResetAchievementData();                // the store's profile and every achievement object

    qCZ4Game* m_pGame = nullptr;
    bool m_abCompleted[qSZ4Achievement::Count] = {};     // this run only: the store keeps the truth
    qCAchievement* m_apAchievements[qSZ4Achievement::Count] = {};   // owned, while initialised
    uint32_t m_auCurrentProgression[qSZ4Achievement::c_uProgressiveCount] = {};
    uint32_t m_uNumberOfSoldierBeatWithFury = 0;
    qCTVector<qCTString<char>> m_vsBeatenEnemyKinds;      // lower case, each once
};
