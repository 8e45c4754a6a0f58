// The game's front-end host, installed, with the game's own game manager
// registered in the game engine, with another kind of manager and with none:
// each of the game manager's entries reaches the manager's player values or
// is skipped and answers as without a host.
#include "bridge/qCZ4FrontEndHost.h"

#include <gtest/gtest.h>

#include <string>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// Runs the front end's calls through an installed host against three set-ups: the game's own
// manager, a manager of another kind, and none. qSZ4FehWorld builds a set-up and undoes it when it
// goes out of scope. The game's manager and its structure exist in all three, registered or not,
// so a call that wrongly gets through shows up as a changed value. The enumerators index the
// manager array in that struct, so their order has to match it.
enum qEZ4FehManager
{
    qEZ4FehGame,    // the game's own, initialised
    qEZ4FehOther,   // a manager of another kind
    qEZ4FehNone,
};

// A world with the chosen manager registered and the game's host installed.
struct qSZ4FehWorld
{
    // The previous host is noted in the initialiser list, before the body installs another one
    // over it.
    explicit qSZ4FehWorld(qEZ4FehManager a_eManager) : m_pPrevious(qIZ4FrontEndHost::Get())
    {
        // The outcome goes into a flag because a gtest ASSERT cannot be used in a constructor;
        // each test asserts the flag first.
        m_bReady = m_Game.InitializeManager() == 1 && m_Game.GetR5GameStructure();
        // Indexed by the enumerator: 0 is the game's manager, 1 the other kind, 2 none.
        IKGameManager* const apManagers[] = {&m_Game, &m_Other, nullptr};
        m_World.m_pPages->SetKGameManager(apManagers[a_eManager]);
        qIZ4FrontEndHost::Install(&m_Host);
    }
    ~qSZ4FehWorld()
    {
        // The old host goes back first, so no call can reach this world any more. The manager is
        // then unregistered before it is destroyed, so the pages do not point at a dead one.
        qIZ4FrontEndHost::Install(m_pPrevious);
        m_World.m_pPages->SetKGameManager(nullptr);
        m_Game.DestroyManager();
    }
    // The pages and the installed host point at members of this very object, and a copy's
    // destructor would undo the registration a second time.
    qSZ4FehWorld(qSZ4FehWorld const&) = delete;
    qSZ4FehWorld& operator=(qSZ4FehWorld const&) = delete;
    CKR5GameStructure& Structure() { return *m_Game.GetR5GameStructure(); }

    CKTestWorld m_World;
    CKTestLevelHost m_KHost;  // the profile: 4 hearts, difficulty 1
    CKR5GameManager m_Game;
    CDefaultGameManager m_Other;
    // A separate object, not the process's own host. It is built without a game, so these tests
    // keep to the entries that need the manager and no play state.
    qCZ4FrontEndHost m_Host;
    qIZ4FrontEndHost* m_pPrevious;
    bool m_bReady = false;
};

// The player's values as the structure holds them.
std::string qZ4FehValues(CKR5GameStructure const& a_roStructure)
{
    // Health, shield, helmets: the expected strings in the table below use the same order.
    return std::to_string(a_roStructure.m_uPlayerHealth) + " " + std::to_string(a_roStructure.m_uPlayerShield) + " " +
           std::to_string(a_roStructure.m_uHelmets);
}

TEST(qCZ4FrontEndHost, PlayerEntriesReachOnlyTheGamesOwnManager)
{
    struct SRow
    {
        char const* m_szEntry;
        // Lambdas without captures convert to plain function pointers, so the table can name a
        // call now and run it later, once a world exists.
        void (*m_pCall)();
        std::string m_sWithGame;  // health shield helmets after the call, from 8 2 100
    };
    // Every row starts from 8 2 100. Taking health or shield adds 4, 100 - 30 leaves 70 helmets,
    // and the last helmet row ends at the upper limit. Setting 40 health ends at 16, the most that
    // the profile's 4 hearts allow.
    SRow const aRows[] = {
        {"ExtPlayerTakeHealth", [] { qZ4FrontEnd::ExtPlayerTakeHealth(); }, "12 2 100"},
        {"ExtPlayerTakeShield", [] { qZ4FrontEnd::ExtPlayerTakeShield(); }, "8 6 100"},
        {"ExtPlayerDeacreaseHelmet", [] { qZ4FrontEnd::ExtPlayerDeacreaseHelmet(30); }, "8 2 70"},
        {"ExtPlayerTakeHelmet", [] { qZ4FrontEnd::ExtPlayerTakeHelmet(5); }, "8 2 105"},
        {"SetHelmetCount", [] { qZ4FrontEnd::SetHelmetCount(4000000); }, "8 2 999999"},
        {"ExtSetPlayerHealth", [] { qZ4FrontEnd::ExtSetPlayerHealth(40); }, "16 2 100"},
        {"ExtSetPlayerShield", [] { qZ4FrontEnd::ExtSetPlayerShield(5); }, "8 5 100"},
    };
    for (qEZ4FehManager eManager : {qEZ4FehGame, qEZ4FehOther, qEZ4FehNone})
    {
        for (SRow const& r : aRows)
        {
            // A new world for each row, so that no call sees what an earlier one changed.
            qSZ4FehWorld w(eManager);
            ASSERT_TRUE(w.m_bReady);
            w.Structure().m_uPlayerHealth = 8;
            w.Structure().m_uPlayerShield = 2;
            w.Structure().m_uHelmets = 100;
            r.m_pCall();
            // Reads the structure directly: asked through the host, the values would come back as
            // 0 without the game's manager and a stray change would stay hidden.
            EXPECT_EQ(qZ4FehValues(w.Structure()), eManager == qEZ4FehGame ? r.m_sWithGame : "8 2 100")
                << r.m_szEntry << " manager " << eManager;
        }
    }
}

// A stage of the game that counts the times the saved state reaches it.
class qCZ4FehCountingStage : public CKR5GameStage
{
public:
    // The base still does its work, so counting does not alter what the call does.
    void ApplyGameStateToLevel() override
    {
        CKR5GameStage::ApplyGameStateToLevel();
        ++m_uApplied;
    }
    unsigned int m_uApplied = 0;
};

TEST(qCZ4FrontEndHost, TheSavedStateReachesTheLevelOnlyThroughTheGamesOwnManager)
{
    for (qEZ4FehManager eManager : {qEZ4FehGame, qEZ4FehOther, qEZ4FehNone})
    {
        qSZ4FehWorld w(eManager);
        ASSERT_TRUE(w.m_bReady);
        qCZ4FehCountingStage stage;
        CKGameSpawnPoint spawnPoint;
        // The saved state gets to the stage by way of the structure's current spawn point, so both
        // links are needed for the count to move.
        spawnPoint.m_pStage = &stage;
        w.Structure().SetCurrentSpawnPoint(&spawnPoint);
        // The other manager holds the same structure: only the kind decides.
        w.m_Other.m_pGameStructure = &w.Structure();
        qZ4FrontEnd::ApplyGameStateToLevel();
        EXPECT_EQ(stage.m_uApplied, eManager == qEZ4FehGame ? 1u : 0u) << "manager " << eManager;
        // The stage and spawn point are destroyed before w, and the structure belongs to the
        // game's manager, so these links are cut while everything they point at still exists.
        w.m_Other.m_pGameStructure = nullptr;
        w.Structure().SetCurrentSpawnPoint(nullptr);
    }
}

TEST(qCZ4FrontEndHost, QuestionsAnswerFromTheGamesOwnManagerElseAsWithoutAHost)
{
    for (qEZ4FehManager eManager : {qEZ4FehGame, qEZ4FehOther, qEZ4FehNone})
    {
        qSZ4FehWorld w(eManager);
        ASSERT_TRUE(w.m_bReady);
        bool const bGame = eManager == qEZ4FehGame;
        CKR5GameStructure& s = w.Structure();
        s.m_uPlayerHealth = 9;
        s.m_uPlayerShield = 3;
        s.m_u16Multiplier = 6;
        s.m_uHelmets = 1234;
        // Each slot gets its own value, so a wrong index shows: slot 17 has to answer 517.
        for (unsigned u = 0; u < CKR5GameManager::c_uTextIdCount; ++u)
        {
            w.m_Game.m_auTextIds[u] = 500 + u;
        }
        CKR5GameStage stage;
        stage.InitializeGameData();
        CKR5DiamondHelmet aHelmets[2];
        // Only the second helmet gets its state bit, so the flag word of 2 expected below tells it
        // from the first.
        aHelmets[1].SetStateBit(true);
        stage.m_vDiamondHelmets.Add(&aHelmets[0]);
        stage.m_vDiamondHelmets.Add(&aHelmets[1]);
        // A stage of the base class has no helmet list and must be turned away by its class, even
        // with the game's manager registered.
        CKGameStage plainStage;
        CKR5GameModule module;
        module.m_bProgressModule = 3;
        CKGameModule plainModule;

        struct SRow
        {
            char const* m_szEntry;
            long long m_llAnswer;
            long long m_llWithGame;
            long long m_llWithout;
        };
        // The questions are asked while this array is being filled, so the world has to be ready
        // by now and the hero group not yet registered. The answers are kept as long long so that
        // -1 and 0xFFFFFFFF stay different values.
        SRow const aRows[] = {
            {"GetPlayerHealth", qZ4FrontEnd::GetPlayerHealth(), 9, 0},
            {"GetPlayerShield", qZ4FrontEnd::GetPlayerShield(), 3, 0},
            {"GetComboMultiplier", qZ4FrontEnd::GetComboMultiplier(), 6, 0},
            {"GetHelmetCount", qZ4FrontEnd::GetHelmetCount(), 1234, 0},
            {"GetLocVarId 0", qZ4FrontEnd::GetLocVarId(0), 500, 0xFFFFFFFF},
            {"GetLocVarId 17", qZ4FrontEnd::GetLocVarId(17), 517, 0xFFFFFFFF},
            {"GetLocVarId 18", qZ4FrontEnd::GetLocVarId(18), 0xFFFFFFFF, 0xFFFFFFFF},
            {"GetDiamondHelmetCount", qZ4FrontEnd::GetDiamondHelmetCount(stage), 2, 0},
            {"GetDiamondHelmetCount of a plain stage", qZ4FrontEnd::GetDiamondHelmetCount(plainStage), 0, 0},
            {"GetDiamondHelmet 1 found", qZ4FrontEnd::GetDiamondHelmet(stage, 1) == &aHelmets[1], 1, 0},
            {"its flag word", qZ4FrontEnd::GetDiamondHelmet(stage, 1) ? qZ4FrontEnd::GetDiamondHelmet(stage, 1)->m_u32Flags : 0, 2, 0},
            {"GetDiamondHelmet 2", qZ4FrontEnd::GetDiamondHelmet(stage, 2) != nullptr, 0, 0},
            {"GetHeroLeader without a group", qZ4FrontEnd::GetHeroLeader(), -1, -1},
            {"GetCountForProgress", qZ4FrontEnd::GetCountForProgress(module), 3, 0},
            {"GetCountForProgress of a plain module", qZ4FrontEnd::GetCountForProgress(plainModule), 0, 0},
        };
        for (SRow const& r : aRows)
        {
            EXPECT_EQ(r.m_llAnswer, bGame ? r.m_llWithGame : r.m_llWithout) << r.m_szEntry << " manager " << eManager;
        }

        // The hero group's first leader.
        khero::CTestHeroGroup group;
        khero::CTestHero leader;
        group.m_apTable[0] = &leader;
        leader.m_pHeroGroup = &group;
        leader.FirstTimeInitializeDatas();
        leader.InitializeDatas(true);
        group.FirstTimeInitializeDatas();
        // Run after both the hero and the group are initialised and linked, as it builds the
        // leader list that the question reads. The hero sits in table slot 0, hence the expected
        // index 0.
        group.UpdateLeadersAndTrackersLists();
        w.m_Game.m_apLevelObjects[1] = &group;
        EXPECT_EQ(qZ4FrontEnd::GetHeroLeader(), bGame ? 0 : -1) << "manager " << eManager;
        // The group is a local that dies before w, so the manager must let go of it here.
        w.m_Game.m_apLevelObjects[1] = nullptr;
        leader.Destroy();
    }
}

TEST(qCZ4FrontEndHost, TravelTargetReachesOnlyTheGamesOwnManager)
{
    for (qEZ4FehManager eManager : {qEZ4FehGame, qEZ4FehOther, qEZ4FehNone})
    {
        qSZ4FehWorld w(eManager);
        ASSERT_TRUE(w.m_bReady);
        qZ4FrontEnd::SetTravelTarget(3, 7);
        bool const bGame = eManager == qEZ4FehGame;
        // Stage and spawn have different values both when set (3 and 7) and when untouched (-1 and
        // -2), so swapped arguments would be noticed.
        EXPECT_EQ(w.m_Game.m_i32TravelStage, bGame ? 3 : -1) << "manager " << eManager;
        EXPECT_EQ(w.m_Game.m_i32TravelSpawn, bGame ? 7 : -2) << "manager " << eManager;
    }
}

}  // namespace
