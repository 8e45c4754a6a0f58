// The game manager's registration and life: its idents and the game's
// classes it names, the objects its initialisation makes, the state table,
// and the leader power seam offered between initialisation and destruction.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// No world is set up and InitializeManager is not called here, so each answer has to come from the
// constructed object alone.
TEST(CKR5GameManager, AnswersItsIdentsAndTheGamesClasses)
{
    CKR5GameManager manager;
    // The ident packs the class ID and the class type: 167 x 64 + 12 = 10700. A change to either
    // constant changes the ident, so the three are checked together.
    EXPECT_EQ(CKR5GameManager::c_uIdent, 10700u);
    EXPECT_EQ(manager.GetClassType(), 12u);
    EXPECT_EQ(manager.GetClassID(), 167u);
    // The manager must answer its own ident and those it inherits, which holds only while its
    // IsKindOfClass passes unknown idents on to its bases.
    for (unsigned uIdent : {10700u, 15116u, KMakeIdent(12, 47), unsigned(eIdentIKUpdatable),
                            unsigned(eIdentIKSerializable)})
    {
        EXPECT_TRUE(manager.IsKindOfClass(uIdent)) << uIdent;
    }
    // An unrelated ident must fall through the whole chain and come out false; an override that
    // simply answered true would pass the loop above.
    EXPECT_FALSE(manager.IsKindOfClass(KMakeIdent(12, 49)));
    struct SIdent
    {
        unsigned m_uAnswer;
        unsigned m_uExpected;
    };
    // The factory test below creates objects from these same six idents, so a changed ident has to
    // be changed in both tables.
    SIdent const aIdents[] = {
        {manager.GetPlayerClassIndent(), 10636},        {manager.GetGameStructureClassIdent(), 14156},
        {manager.GetGameStageClassIdent(), 14284},       {manager.GetGameStateClassIdent(), 14220},
        {manager.GetGameSpawnPointClassIdent(), 12748},  {manager.GetGameModuleClassIdent(), 14604},
    };
    for (SIdent const& r : aIdents)
    {
        EXPECT_EQ(r.m_uAnswer, r.m_uExpected);
    }
    EXPECT_EQ(manager.GetPathFindingFixedCellSize(), 2.0f);
    // The state table is still empty at this point. InitializeManager fills it, and even then no
    // state is entered.
    EXPECT_EQ(manager.GetCurrentState(), eR5GMNoState);
    EXPECT_EQ(manager.GetStateCount(), 0);
}

// Each ident is split into type and ID for the factory, and the object that comes back is asked
// for both again, so the round trip shows that the registration and the class constants agree.
TEST(CKR5GameManager, TheFactoryMakesTheGamesClassesFromTheirIdents)
{
    CKTestWorld world;
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        unsigned m_uKindOf;  // a base ident it must also answer
    };
    SRow const aRows[] = {
        {10700, "CKR5GameManager", 15116},
        {10636, "CKR5Player", IKPlayer::c_uIdent},
        {14156, "CKR5GameStructure", IKGameStructure::c_uIdent},
        {14284, "CKR5GameStage", CKGameStage::c_uIdent},
        {14220, "CKR5GameState", CKGameState::c_uIdent},
        {12748, "CKR5SpawnPoint", CKGameSpawnPoint::c_uIdent},
        {14604, "CKR5GameModule", 13132},
        {14860, "CKR5DiamondHelmet", 13068},
        {14796, "CKR5Video", 13068},
        {2444, "CKR5ShoppingArea", 13068},
    };
    for (SRow const& r : aRows)
    {
        // For 14860 the split gives type 12 and ID 232, since 232 x 64 + 12 = 14860.
        IKBaseClass* pObject = world.m_Factory.CreateClass(KIdentType(r.m_uIdent), KIdentId(r.m_uIdent));
        // A missing registration stops the test here, because the next lines call through the
        // pointer.
        ASSERT_NE(pObject, nullptr) << r.m_szName;
        EXPECT_TRUE(pObject->IsKindOfClass(r.m_uIdent)) << r.m_szName;
        EXPECT_TRUE(pObject->IsKindOfClass(r.m_uKindOf)) << r.m_szName;
        // The two virtual getters are joined again. A class that forgot to override one of them
        // would answer its base's value and fail here, even though its IsKindOfClass is right.
        EXPECT_EQ(KMakeIdent(pObject->GetClassType(), pObject->GetClassID()), r.m_uIdent) << r.m_szName;
        // The factory made the object, so it goes back to the factory rather than through a plain
        // delete.
        world.m_Factory.DeleteClass(pObject);
    }
    // The module is a module of the base's lists: a game object's kind too.
    CKR5GameModule module;
    // 13068 is the kind the helmet, video and shopping area rows answer to; the module row was
    // only checked against 13132, one of its bases.
    EXPECT_TRUE(module.IsKindOfClass(13068));
    EXPECT_TRUE(module.IsKindOfClass(eIdentIKSerializable));
}

// The test follows one manager through its life: what InitializeManager builds must be reachable
// through the getters, and DestroyManager must bring the manager back to no states, no current
// state and no players.
TEST(CKR5GameManager, InitializeManagerMakesSixPlayersAStructureAndThirteenStates)
{
    CKTestWorld world;
    CKR5GameManager manager;
    ASSERT_EQ(manager.InitializeManager(), 1);
    for (unsigned u = 0; u < IKGameManager::c_uPlayerCount; ++u)
    {
        IKPlayer* pPlayer = manager.GetPlayer(u);
        ASSERT_NE(pPlayer, nullptr) << u;
        EXPECT_TRUE(pPlayer->IsKindOfClass(CKR5Player::c_uIdent)) << u;
    }
    // The first index past the six slots answers null instead of reading beyond them.
    EXPECT_EQ(manager.GetPlayer(6), nullptr);
    ASSERT_NE(manager.GetR5GameStructure(), nullptr);
    // The structure must point back at the manager that made it.
    EXPECT_EQ(manager.GetR5GameStructure()->GetGameManager(), &manager);
    EXPECT_EQ(manager.GetStateCount(), 13);
    // Filling the table enters no state; the first state comes with a ChangeState call.
    EXPECT_EQ(manager.GetCurrentState(), eR5GMNoState);
    EXPECT_EQ(manager.m_u8VideoReturnState, eR5GMIdle);
    EXPECT_EQ(manager.m_eMenuOutGameOpeningState, eMenuOpeningTitle);
    manager.DestroyManager();
    EXPECT_EQ(manager.GetStateCount(), 0);
    EXPECT_EQ(manager.GetCurrentState(), eR5GMNoState);
    EXPECT_EQ(manager.GetPlayer(0), nullptr);
}

// The rows, in table order Opening ... Idle, each entered by its own index.
class CRowProbeManager : public CKR5GameManager
{
public:
    // Only the enter event is recorded, so update and exit calls cannot overwrite the row. The
    // state passed in is handed back unchanged, so the probe itself names no other state. The
    // field starts at 255, which is no row.
    uint8_t Probe(uint8_t a_u8Row, STATE_EVENT a_eEvent, uint8_t a_u8State)
    {
        if (a_eEvent == eStateEnter)
        {
            m_u8Entered = a_u8Row;
        }
        return a_u8State;
    }
// The overrides differ only in name and index. Because of the override keyword, a renamed or
// retyped update function in the base stops the build instead of silently leaving its row
// unprobed.
#define R5_ROW_PROBE(Name, Index) \
    uint8_t Name(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State) override { return Probe(Index, a_eEvent, a_u8State); }
    R5_ROW_PROBE(UpdateStateOpening, 0)
    R5_ROW_PROBE(UpdateStateVideo, 1)
    R5_ROW_PROBE(UpdateStateLogos, 2)
    R5_ROW_PROBE(UpdateStateOnBoot, 3)
    R5_ROW_PROBE(UpdateStateLanguageUI, 4)
    R5_ROW_PROBE(UpdateStateVideoSouvenir, 5)
    R5_ROW_PROBE(UpdateStatePostCardSouvenir, 6)
    R5_ROW_PROBE(UpdateStatePause, 7)
    R5_ROW_PROBE(UpdateStateInGame, 8)
    R5_ROW_PROBE(UpdateStateDead, 9)
    R5_ROW_PROBE(UpdateStateTheEnd, 10)
    R5_ROW_PROBE(UpdateStateTipsBonusHelp, 11)
    R5_ROW_PROBE(UpdateStateIdle, 12)
#undef R5_ROW_PROBE
    uint8_t m_u8Entered = 255;
};

// A swap of two rows in the manager's table would leave the count at thirteen; only entering each
// row and seeing which function runs reveals it.
TEST(CKR5GameManager, TheTableHoldsTheThirteenRowsInOrder)
{
    CKTestWorld world;
    CRowProbeManager manager;
    ASSERT_EQ(manager.InitializeManager(), 1);
    for (uint8_t u = 0; u < eR5GMStateCount; ++u)
    {
        // The recorded row is not reset between rounds. At u = 5 it still holds 4, so a
        // ChangeState that ran no enter event would fail the next check.
        manager.ChangeState(u);
        EXPECT_EQ(manager.m_u8Entered, u);
        EXPECT_EQ(manager.GetCurrentState(), u);
    }
    manager.DestroyManager();
}

// A leader whose combo the test turns on and off.
class CComboLeader : public khero::CTestHero
{
public:
    bool ExtIsUnderCombo() const override { return m_bCombo; }
    bool m_bCombo = false;
};

TEST(CKR5GameManager, TheLeaderPowerSeamLivesBetweenInitialisationAndDestruction)
{
    CKTestWorld world;
    CKR5GameManager manager;
    // The manager is a local, so its registration with the yellow pages is taken back at the end
    // of the test, before it goes out of scope.
    world.m_pPages->SetKGameManager(&manager);
    EXPECT_EQ(IKLeaderPowerState::Get(), nullptr) << "not before the initialisation";
    ASSERT_EQ(manager.InitializeManager(), 1);
    // The cast gives the address of the manager's IKLeaderPowerState part, which may differ from
    // the address of the manager itself.
    EXPECT_EQ(IKLeaderPowerState::Get(), static_cast<IKLeaderPowerState*>(&manager));

    khero::CTestHeroGroup group;
    CComboLeader leader;
    // The links are needed both ways, the group's table to the hero and the hero to its group.
    // Both are in place before the leader and tracker lists are built, and the manager's first
    // leader is found once those lists exist.
    group.m_apTable[0] = &leader;
    leader.m_pHeroGroup = &group;
    leader.FirstTimeInitializeDatas();
    leader.InitializeDatas(true);
    group.FirstTimeInitializeDatas();
    group.UpdateLeadersAndTrackersLists();
    EXPECT_FALSE(IKLeaderPowerState::LeaderUnderCombo()) << "no hero group yet";
    // Slot 1 of the level objects is where the manager looks for the hero group. Until it is set,
    // the combo question has to answer false without a leader to ask.
    manager.m_apLevelObjects[1] = &group;
    ASSERT_EQ(manager.GetFirstLeader(), &leader);
    // Still false, but for another reason: there is now a leader, and its combo is off.
    EXPECT_FALSE(IKLeaderPowerState::LeaderUnderCombo());
    leader.m_bCombo = true;
    // The static question and the manager's own method must agree, since both end at the same
    // leader.
    EXPECT_TRUE(IKLeaderPowerState::LeaderUnderCombo());
    EXPECT_TRUE(manager.ExtPlayerIsUnderCombo());
    leader.m_bCombo = false;
    EXPECT_FALSE(IKLeaderPowerState::LeaderUnderCombo());
    // No potion power and no fight flags before their classes come.
    EXPECT_FALSE(IKLeaderPowerState::PotionPowerOn());
    // An object in the potion group's place does not switch the power on. The leader is used
    // merely because it is an object at hand.
    manager.m_pLevelPotionGroup = &leader;
    EXPECT_FALSE(IKLeaderPowerState::PotionPowerOn());
    manager.m_pLevelPotionGroup = nullptr;
    // The pointers to the leader and the group are cleared before the leader is destroyed, so
    // DestroyManager runs without a pointer to either.
    manager.m_apLevelObjects[1] = nullptr;
    leader.Destroy();

    manager.DestroyManager();
    EXPECT_EQ(IKLeaderPowerState::Get(), nullptr) << "gone after the destruction";
    world.m_pPages->SetKGameManager(nullptr);
}

// The event logic's two hero questions: the first leader on valid ground
// (not airborne, not sliding, on no edge or steep slope, not falling onto
// deadly ground), and Corlan leading.
TEST(CKR5GameManager, TheHeroQuestionsLookAtTheFirstLeaderAndAtCorlan)
{
    CKTestWorld world;
    CKR5GameManager manager;
    khero::CTestHeroGroup group;
    khero::CTestHero corlan, grummet;
    // Index 1 makes this hero someone other than Corlan, who keeps the index a test hero starts
    // with.
    grummet.m_u8HeroIndex = 1;
    group.m_apTable[0] = &corlan;
    group.m_apTable[1] = &grummet;
    for (khero::CTestHero* pHero : {&corlan, &grummet})
    {
        pHero->m_pHeroGroup = &group;
        pHero->FirstTimeInitializeDatas();
        pHero->InitializeDatas(true);
    }
    group.FirstTimeInitializeDatas();
    // Both questions must cope with an empty hero group slot and answer false.
    EXPECT_FALSE(manager.ExtPlayerIsOnValidGround(0)) << "no hero group";
    EXPECT_FALSE(manager.ExtPlayerIsCorlanLeader(0)) << "no hero group";
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Leader;  // of both heroes
        uint32_t m_u32Dynamic, m_u32Control;
        bool m_bValidGround, m_bCorlanLeads;
    };
    // The first two rows change only the leader. Each later row sets a single flag with Corlan
    // leading, so a false ground answer can be traced to that flag. Air, edge and slope are
    // dynamic flags; sliding and deadly ground are control flags.
    SCase const aCases[] = {
        {"Corlan on the ground", 0, 0, 0, true, true},
        {"Grummet on the ground", 1, 0, 0, true, false},
        {"airborne", 0, IKHkHero::eDynInAir, 0, false, true},
        {"sliding", 0, 0, IKHkHero::eCtrlSliding, false, true},
        {"on an edge", 0, IKHkHero::eDynSlidOnEdge, 0, false, true},
        {"on a steep slope", 0, IKHkHero::eDynSteepSlope, 0, false, true},
        {"falling onto deadly ground", 0, 0, IKHkHero::eCtrlDeadlyGround, false, true},
    };
    manager.m_apLevelObjects[1] = &group;
    for (SCase const& c : aCases)
    {
        for (khero::CTestHero* pHero : {&corlan, &grummet})
        {
            // Both heroes get the same leader index and flags, so the case applies whichever of
            // them leads.
            pHero->m_u8LeaderIndex = c.m_u8Leader;
            pHero->m_u32DynamicFlags = c.m_u32Dynamic;
            pHero->m_u32ControlFlags = c.m_u32Control;
        }
        // The lists are rebuilt after the leader index is written and before the questions are
        // asked, so that the switch to hero 1 in the second row, and back in the third, reaches
        // them.
        group.UpdateLeadersAndTrackersLists();
        EXPECT_EQ(manager.ExtPlayerIsOnValidGround(0), c.m_bValidGround) << c.m_szWhat;
        // Who leads does not depend on the ground: the five rows with bad ground still expect
        // Corlan to lead.
        EXPECT_EQ(manager.ExtPlayerIsCorlanLeader(0), c.m_bCorlanLeads) << c.m_szWhat;
    }
    manager.m_apLevelObjects[1] = nullptr;
    corlan.Destroy();
    grummet.Destroy();
}
}  // namespace
