// The game flow's entry points: the first state of a level, start, restart
// and stop, the loading and demo videos, the menu and chapter loads, a
// cinematic with black bands, the level registration, the accessors and
// the release of the level's data.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KCore/CKSrvCinematic.h"

namespace
{
// A clock that never moves on its own: a test writes the totals it needs straight into m_afTotals.
// The constructor sets the running state because a paused clock suppresses the contextual action,
// which would hide the effect of the black bands.
class CR5FlowClock : public IKTime
{
public:
    CR5FlowClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// Replaces the stage's own test for the current level with a flag, so a test picks the current
// stage without loading a level.
class CR5FlowStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return m_bCurrent; }
    bool m_bCurrent = false;
};

// Counts the registrations forwarded to it.
class CR5FlowRegistered : public TKTestClass<12, 1558, IKSerializable>
{
public:
    int RecursiveRegistration(ESerializationType a_eType) override
    {
        // Keeps the type itself rather than a tally, so a test can tell which kind of registration
        // came through as well as how many.
        m_Types.push_back(a_eType);
        return 1;
    }
    std::vector<int> m_Types;
};

// The usable object of the black-band test.
class CR5FlowUsable : public TKTestClass<12, 1559, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        // Adds 1 when the comparison holds and 0 otherwise, so other messages reaching the object
        // leave the count alone.
        m_iAsked += a_u16Id == CKR5GameManager::c_u16MsgContextualAction;
        return 0;
    }
    int m_iAsked = 0;
};

// The world, an initialised manager and two stages that a test makes current through their flags.
// Member order matters: the world is built before the manager and destroyed after it. The stages
// come after the manager and so die before it, which is why the destructor detaches them first.
struct SR5Flow
{
    SR5Flow()
    {
        EXPECT_EQ(m_Manager.InitializeManager(), 1);
        m_pStructure = m_Manager.GetR5GameStructure();
        m_pStructure->m_aStages.Add(&m_Menu);
        m_pStructure->m_aStages.Add(&m_Level);
        m_Menu.m_i32Level = 0;
        m_Level.m_i32Level = 3;
        // The table index and the level number are different things: entry 4 holds the stage whose
        // level number is 3. Code that took the number for the index would look in entry 3 and
        // miss it.
        m_Manager.m_apLevelStages[0] = &m_Menu;
        m_Manager.m_apLevelStages[4] = &m_Level;
    }
    ~SR5Flow()
    {
        // The stages are members of this fixture, so the structure is made to forget them before
        // DestroyManager runs. Cutting the count is enough to take them out of the array's reach.
        m_pStructure->m_aStages.m_u32Count = 0;
        m_pStructure->SetCurrentSpawnPoint(nullptr);
        m_Manager.DestroyManager();
    }
    CKTestWorld m_World;
    CKR5GameManager m_Manager;
    CKR5GameStructure* m_pStructure = nullptr;
    CR5FlowStage m_Menu;
    CR5FlowStage m_Level;
};

// The first state depends on which stage is current and, in the menu level, on the opening state.
// The title opening starts idle, the game and souvenir openings start in the opening state, and a
// game level goes straight to play.
TEST(CKR5GameManagerFlow, TheFirstStateOfALevel)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bMenu;
        EMenuOutGameOpeningState m_eOpening;
        uint8_t m_u8Expected;
    };
    SCase const aCases[] = {
        {"menu at boot", true, eMenuOpeningTitle, eR5GMIdle},
        {"menu after a game", true, eMenuOpeningGame, eR5GMOpening},
        {"menu after a shop", true, eMenuOpeningSouvenirs, eR5GMOpening},
        {"a game level", false, eMenuOpeningTitle, eR5GMInGame},
    };
    for (SCase const& c : aCases)
    {
        // A new fixture for each case keeps the state and flags left by one Start from reaching
        // the next. The stage flags and the opening state are set before Start because Start
        // decides from them.
        SR5Flow f;
        f.m_Menu.m_bCurrent = c.m_bMenu;
        f.m_Level.m_bCurrent = !c.m_bMenu;
        f.m_Manager.m_eMenuOutGameOpeningState = c.m_eOpening;
        f.m_Manager.Start();
        EXPECT_EQ(f.m_Manager.GetCurrentState(), c.m_u8Expected) << c.m_szWhat;
        EXPECT_EQ(f.m_Manager.IsMenuLevel(), c.m_bMenu) << c.m_szWhat;
    }
}

TEST(CKR5GameManagerFlow, StartClearsTheRequestsAndTheMultiplier)
{
    SR5Flow f;
    f.m_Level.m_bCurrent = true;
    f.m_pStructure->m_u16Multiplier = 9;
    // Seeds the requests that Start has to drop together with one bit, the chosen language, that
    // it has to keep. Without that last bit, a Start that simply zeroed the whole word would pass
    // as well.
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32TheEndRequested | R5GMFlag::c_u32HelpRequested |
                                     R5GMFlag::c_u32SuppressedNow | R5GMFlag::c_u32SuppressedLast |
                                     IKGameManager::c_u32RequestLoadGame | IKGameManager::c_u32RequestSaveOptions |
                                     R5GMFlag::c_u32LanguageChosen;
    f.m_Manager.m_fContextualActionTime = 7.0f;
    f.m_Manager.Start();
    EXPECT_EQ(f.m_pStructure->m_u16Multiplier, 0);
    // The whole word is compared, not single bits, so a request bit that survived or a new bit set
    // by Start would fail here too.
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags, R5GMFlag::c_u32LanguageChosen) << "only the bits it does not own stay";
    EXPECT_EQ(f.m_Manager.m_fContextualActionTime, 0.0f);
    EXPECT_EQ(f.m_Manager.m_pInputDico, nullptr) << "no input module";
}

TEST(CKR5GameManagerFlow, RestartResetsHealthAndPlaysOnStopIdles)
{
    SR5Flow f;
    f.m_Level.m_bCurrent = true;
    // Begins dead, with no health, a multiplier and a pending end request, so each value checked
    // after Restart differs from what it was before. A pending end request that survived would
    // still be waiting for the next update.
    f.m_Manager.ChangeState(eR5GMDead);
    f.m_pStructure->m_uPlayerHealth = 0;
    f.m_pStructure->m_u16Multiplier = 6;
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32TheEndRequested;
    f.m_Manager.Restart();
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMInGame);
    EXPECT_EQ(f.m_pStructure->m_uPlayerHealth, 16u) << "difficulty 1 without a host";
    EXPECT_EQ(f.m_pStructure->m_u16Multiplier, 0);
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32TheEndRequested, 0u);
    f.m_Manager.Stop();
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMIdle);
}

// Two table entries, 4 and 9, hold stages with level number 3, each with its own video. The search
// runs from the end of the table, so entry 9 answers for level 3 and the video of entry 4 is never
// reached.
TEST(CKR5GameManagerFlow, LoadingVideosSearchTheStagesFromTheLast)
{
    SR5Flow f;
    WIN32_CKVideo boot, menu, level, repeated;
    f.m_Manager.m_pBootLoadingVideo = &boot;
    f.m_Manager.m_apLoadingVideos[0] = &menu;
    f.m_Manager.m_apLoadingVideos[4] = &level;
    CR5FlowStage again;
    again.m_i32Level = 3;
    f.m_Manager.m_apLevelStages[9] = &again;
    f.m_Manager.m_apLoadingVideos[9] = &repeated;
    f.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningTitle;
    // With the title opening, level 0 gets the boot video instead of the one in its table entry.
    // Once the opening state changes to the game, the same question gives entry 0's video.
    EXPECT_EQ(f.m_Manager.GetLoadingLevelVideo(0), &boot) << "the menu at boot";
    EXPECT_EQ(f.m_Manager.GetLoadingLevelVideo(3), &repeated) << "from entry 10 down";
    // No stage in the table has level number 8, so the search ends without a match and the answer
    // is null.
    EXPECT_EQ(f.m_Manager.GetLoadingLevelVideo(8), nullptr);
    f.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningGame;
    EXPECT_EQ(f.m_Manager.GetLoadingLevelVideo(0), &menu);
}

TEST(CKR5GameManagerFlow, DemoVideosPlayInTurn)
{
    SR5Flow f;
    // An empty list answers null, and asking must not advance the turn: the first call after the
    // two videos are added still has to give the first one.
    EXPECT_EQ(f.m_Manager.GetNextDemoVideo(), nullptr);
    WIN32_CKVideo a, b;
    f.m_Manager.m_vDemoVideos.Add(&a);
    f.m_Manager.m_vDemoVideos.Add(&b);
    // Four calls on a list of two show the wrap: after b the turn goes back to a.
    IKSerializable* apExpected[] = {&a, &b, &a, &b};
    for (IKSerializable* p : apExpected)
    {
        EXPECT_EQ(f.m_Manager.GetNextDemoVideo(), p);
    }
}

TEST(CKR5GameManagerFlow, MenuAndChapterLoads)
{
    SR5Flow f;
    CKR5GameState menuState;
    CKR5SpawnPoint spawn;
    // The load follows a chain: the menu's game state gives the spawn point, the spawn point gives
    // the stage and the sector, and the stage gives the level number. Here that ends in level 3,
    // sector 4.
    spawn.m_pStage = &f.m_Level;
    spawn.m_i32Sector = 4;
    menuState.m_pSpawnPoint = &spawn;
    f.m_Manager.m_pMenuOutGameState = &menuState;
    f.m_Manager.LoadMenuOutGameLevel(eMenuOpeningSouvenirs);
    EXPECT_EQ(f.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningSouvenirs);
    EXPECT_EQ(f.m_Manager.m_i32NumNextLevel, 3);
    EXPECT_EQ(f.m_Manager.m_i32InitialSector, 4);
    // Without a stage nothing is asked to load.
    f.m_Manager.m_i32NumNextLevel = -1;
    spawn.m_pStage = nullptr;
    f.m_Manager.LoadMenuOutGameLevel(eMenuOpeningGame);
    EXPECT_EQ(f.m_Manager.m_i32NumNextLevel, -1);
    // A chapter without a state still starts the current level.
    f.m_Manager.ChangeState(eR5GMOpening);
    f.m_Manager.LoadAndStartChapter(3);
    EXPECT_EQ(f.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningGame);
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMIdle);
    // The manager is already idle, so this call has to leave the state as it is, even for a
    // chapter number as large as 200.
    f.m_Manager.LoadAndStartChapter(200);
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMIdle);
}

TEST(CKR5GameManagerFlow, ABlackBandCinematicSuppressesTheContextualAction)
{
    SR5Flow f;
    CKSrvCinematic cinematics;
    CKCinematicScene scene;
    cinematics.m_ppScenes = new CKCinematicScene*[1]{&scene};
    cinematics.m_u32SceneCount = 1;
    CR5FlowClock clock;
    CR5FlowUsable usable;
    f.m_Manager.ChangeState(eR5GMInGame);
    struct SStep
    {
        char const* m_szWhat;
        bool m_bPlaying;
        bool m_bBands;
        float m_fClock;
        int m_iAsked;
    };
    // Suppression needs a scene that is both playing and showing its bands, as at 3.0. At 4.0 the
    // scene has ended, but the action waits another 0.06 s, until 4.06, so it is still not asked
    // for. At 4.1 the wait is over. The steps share one manager and must run in this order.
    SStep const aSteps[] = {
        {"no scene runs", false, true, 1.0f, 1},
        {"a scene without bands", true, false, 2.0f, 1},
        {"a scene with bands", true, true, 3.0f, 0},
        {"it ended: the delay", false, true, 4.0f, 0},
        {"after the delay", false, true, 4.1f, 1},
    };
    for (SStep const& s : aSteps)
    {
        scene.m_u16State = s.m_bPlaying ? CKCinematicScene::ePlaying : 0;
        scene.m_u8BandFlags = s.m_bBands ? CKCinematicScene::eBandsOn : 0;
        clock.m_afTotals[IKTime::ePlay] = s.m_fClock;
        // The count starts again at zero for each step, and the usable object is handed over again
        // because Update clears the manager's pointer at the end of its frame.
        usable.m_iAsked = 0;
        f.m_Manager.m_pUsableObject = &usable;
        f.m_Manager.Update(&clock);
        EXPECT_EQ(usable.m_iAsked, s.m_iAsked) << s.m_szWhat;
    }
    // The scene's start message is handled whatever its bands.
    EXPECT_EQ(f.m_Manager.MessageProc(0x0500, &scene), 0u);
    EXPECT_EQ(f.m_Manager.MessageProc(0x0500, nullptr), 0u);
}

// A level without a registered object still answers 1, since having none is normal. With one set,
// the level registration is passed on and the game registration is answered without reaching it.
TEST(CKR5GameManagerFlow, TheLevelRegistrationReachesTheRegisteredObjectWhenThereIsOne)
{
    SR5Flow f;
    EXPECT_EQ(f.m_Manager.RecursiveRegistration(eSerializationLevel), 1) << "a level without one";
    CR5FlowRegistered registered;
    f.m_Manager.m_pLevelRegisteredObject = &registered;
    EXPECT_EQ(f.m_Manager.RecursiveRegistration(eSerializationLevel), 1);
    EXPECT_EQ(f.m_Manager.RecursiveRegistration(eSerializationGame), 1);
    EXPECT_EQ(registered.m_Types, std::vector<int>{eSerializationLevel}) << "level registrations only";
}

// Ids 200 and 201 are answered with 0 and a filled accessor pointer. The next id, 202, is answered
// with 1 and its pointer stays null, so a caller can tell an unknown id by either sign.
TEST(CKR5GameManagerFlow, TheEventLogicsTwoAccessors)
{
    SR5Flow f;
    for (uint32_t u32Id : {200u, 201u})
    {
        CKAccessorPointerInfoData info(u32Id);
        EXPECT_EQ(f.m_Manager.GetInfo(&info, eGetInfoAccessor), 0) << u32Id;
        EXPECT_NE(info.m_pfAccessor, nullptr) << u32Id;
    }
    CKAccessorPointerInfoData other(202);
    EXPECT_EQ(f.m_Manager.GetInfo(&other, eGetInfoAccessor), 1);
    EXPECT_EQ(other.m_pfAccessor, nullptr);
}

TEST(CKR5GameManagerFlow, DestroyReleasesTheLevelsDataAndTheInterfaces)
{
    SR5Flow f;
    TKTestClass<12, 1558, IKSerializable> object;
    CKR5FlashMenuOutGame menu;
    CKR5FlashInGameBoss boss;
    WIN32_CKVideo video;
    // One object serves four pointers, and like the menu, boss and video it lives on the stack.
    // Destroy therefore has to let go of the pointers without deleting what they point to.
    f.m_Manager.m_pBossGroup = &object;
    f.m_Manager.m_pLevelPotionGroup = &object;
    f.m_Manager.m_pDeathHook = &object;
    f.m_Manager.m_pWeatherCenter = &object;
    f.m_Manager.m_pFlashMenuOutGame = &menu;
    f.m_Manager.m_pFlashInGameBoss = &boss;
    f.m_Manager.m_aFUIMessageIds[7] = 9;
    f.m_Manager.m_vDemoVideos.Add(&video);
    f.m_Manager.m_pNewGameState = nullptr;
    // The stage table belongs to the game and not to the level, so this entry has to come through
    // Destroy unchanged while the level's pointers, the message ids and the demo list are emptied.
    f.m_Manager.m_apLevelStages[1] = &f.m_Level;
    f.m_Manager.Destroy();
    EXPECT_EQ(f.m_Manager.m_pBossGroup, nullptr);
    EXPECT_EQ(f.m_Manager.m_pLevelPotionGroup, nullptr);
    EXPECT_EQ(f.m_Manager.m_pDeathHook, nullptr);
    EXPECT_EQ(f.m_Manager.m_pWeatherCenter, nullptr);
    EXPECT_EQ(f.m_Manager.m_pFlashMenuOutGame, nullptr);
    EXPECT_EQ(f.m_Manager.m_pFlashInGameBoss, nullptr);
    EXPECT_EQ(f.m_Manager.m_aFUIMessageIds[7], 0u);
    EXPECT_EQ(f.m_Manager.m_vDemoVideos.m_u32Count, 0u);
    EXPECT_EQ(f.m_Manager.m_apLevelStages[1], &f.m_Level) << "the game's data stays";
}
// A camera service with three sector modes, doing nothing else.
class CR5FlowCamera : public CKSrvCamera
{
public:
    // Only the count is set here, with no mode objects put behind it. The destructor returns it to
    // zero, and as a derived destructor runs before its base's, the base finds no modes to deal
    // with.
    CR5FlowCamera() { m_u32NbModes = 3; }
    ~CR5FlowCamera() override { m_u32NbModes = 0; }
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 1561; }
    void Destroy() override {}
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool) override {}
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    CSGLeaf* GetTarget() override { return m_pTarget; }
    // Takes the new leaf at once and ignores the other two arguments, so GetTarget gives it back
    // straight after the call.
    void SetTarget(CSGLeaf* a_pLeaf, float, bool) override
    {
        m_pTarget = a_pLeaf;
        ++m_iSet;
    }
    void SetInputConfig(uint8_t) override {}
    CSGLeaf* m_pTarget = nullptr;
    int m_iSet = 0;
};

TEST(CKR5GameManagerFlow, ASectorModeIsMadeCurrentOnlyWhenTheCameraHasIt)
{
    SR5Flow f;
    f.m_Manager.ExtActivateCameraSectorMode(1);  // no camera service: nothing
    CR5FlowCamera camera;
    f.m_World.m_pPages->SetServiceCamera(&camera);
    struct SCase
    {
        uint8_t m_u8Mode;
        uint32_t m_u32Current;
    };
    // With three modes the valid numbers are 0 to 2. Mode 2 is taken; 3 equals the count and is
    // refused, so 2 stays; 0 is taken; 255 is refused, so 0 stays; 1 is taken. A refused number
    // leaves the current mode alone and is not clamped.
    SCase const aCases[] = {{2, 2}, {3, 2}, {0, 0}, {255, 0}, {1, 1}};
    for (SCase const& c : aCases)
    {
        f.m_Manager.ExtActivateCameraSectorMode(c.m_u8Mode);
        EXPECT_EQ(camera.m_u32CurrentMode, c.m_u32Current) << int(c.m_u8Mode);
    }
    // The menu level's first state sets mode 0.
    f.m_Menu.m_bCurrent = true;
    // The last case above left mode 1 current, so finding 0 afterwards shows that InitializeState
    // set it.
    f.m_Manager.InitializeState();
    EXPECT_EQ(camera.m_u32CurrentMode, 0u);
    // The camera is declared after the fixture and is destroyed before it, so it is taken out of
    // the yellow pages while it still exists.
    f.m_World.m_pPages->SetServiceCamera(nullptr);
}

TEST(CKR5GameManagerFlow, TheSlotSelectorWaitsForASlotOrACancel)
{
    SR5Flow f;
    f.m_Manager.m_i32SlotSelection = 3;
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32SelectionCancelled;
    // An old choice and an old cancel are both planted before the start. If either survived, the
    // first update would end the selection before the player had done anything.
    f.m_Manager.StartSlotSelector(true);
    EXPECT_EQ(f.m_Manager.m_i32SlotSelection, -1);
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32SelectionCancelled, 0u);
    uint32_t u32Slot = 99;
    EXPECT_TRUE(f.m_Manager.UpdateSlotSelector(true, &u32Slot)) << "nothing chosen yet";
    // UpdateSlotSelector answers true while it is still waiting, yet it writes the slot each time
    // here: the -1 of no selection reads as 0xFFFFFFFF in an unsigned variable. The slot means
    // something only once the answer is false.
    EXPECT_EQ(u32Slot, 0xFFFFFFFFu);
    f.m_Manager.m_i32SlotSelection = 2;
    EXPECT_FALSE(f.m_Manager.UpdateSlotSelector(true, &u32Slot));
    EXPECT_EQ(u32Slot, 2u);
    // The slot goes back to -1 so that the cancel bit alone can end the wait. Reading the cancel
    // clears it, which is why the following update waits again.
    f.m_Manager.m_i32SlotSelection = -1;
    f.m_Manager.m_u32RequestFlags |= R5GMFlag::c_u32SelectionCancelled;
    EXPECT_FALSE(f.m_Manager.UpdateSlotSelector(false, &u32Slot)) << "cancelled";
    EXPECT_EQ(f.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32SelectionCancelled, 0u);
    EXPECT_TRUE(f.m_Manager.UpdateSlotSelector(false, &u32Slot)) << "the cancel is taken once";
    // A loaded game opens the game menu; a failed load leaves it.
    f.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningTitle;
    f.m_Manager.PostLoadGameFromMemcard(eMCNoSave);
    EXPECT_EQ(f.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningTitle);
    f.m_Manager.PostLoadGameFromMemcard(eMCDone);
    EXPECT_EQ(f.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningGame);
}

// StartGame enters the boot state when the menu stage is current. In a game level it leaves the
// manager in no state.
TEST(CKR5GameManagerFlow, StartGameEntersOnBootInTheMenuLevelOnly)
{
    for (bool bMenu : {true, false})
    {
        SR5Flow f;
        f.m_Menu.m_bCurrent = bMenu;
        f.m_Level.m_bCurrent = !bMenu;
        f.m_Manager.StartGame();
        EXPECT_EQ(f.m_Manager.GetCurrentState(), bMenu ? eR5GMOnBoot : eR5GMNoState) << bMenu;
    }
}
TEST(CKR5GameManagerFlow, TheCameraIsPutBackOnTheLeaderUnlessItFollowsItsController)
{
    SR5Flow f;
    CR5FlowCamera camera;
    f.m_World.m_pPages->SetServiceCamera(&camera);
    EXPECT_TRUE(f.m_Manager.CheckAndRepairServiceCameraTargetedLeaf()) << "no hero group";
    khero::CTestHeroGroup group;
    khero::CTestHero leader;
    khero::CTestHero controller;  // a hook that takes the leader over
    group.m_apTable[0] = &leader;
    leader.m_pHeroGroup = &group;
    leader.FirstTimeInitializeDatas();
    leader.InitializeDatas(true);
    group.FirstTimeInitializeDatas();
    // The leader is in the table and initialised before the group builds its leader lists, so the
    // lists are made from complete data.
    group.UpdateLeadersAndTrackersLists();
    f.m_Manager.m_apLevelObjects[1] = &group;
    EXPECT_TRUE(f.m_Manager.CheckAndRepairServiceCameraTargetedLeaf()) << "a leader without a leaf";
    CSGBranch leaderLeaf, controllerLeaf, elsewhere;
    leader.m_apRefs[1] = &leaderLeaf;
    controller.m_apRefs[1] = &controllerLeaf;
    struct SCase
    {
        char const* m_szWhat;
        CSGLeaf* m_pTarget;
        bool m_bControlled;
        bool m_bAnswer;
        CSGLeaf* m_pAfter;
    };
    // The answer is true when the camera was already right: on the leader's leaf, or on the
    // controller's leaf while that controller holds the leader. Otherwise the answer is false and
    // the camera is moved. It goes to the leader's leaf even when a controller is active, as the
    // fourth case shows.
    SCase const aCases[] = {
        {"on something else", &elsewhere, false, false, &leaderLeaf},
        {"already on the leader", &leaderLeaf, false, true, &leaderLeaf},
        {"on the controlling hook", &controllerLeaf, true, true, &controllerLeaf},
        {"controlled, the camera elsewhere", &elsewhere, true, false, &leaderLeaf},
        {"on a hook that no longer controls", &controllerLeaf, false, false, &leaderLeaf},
    };
    for (SCase const& c : aCases)
    {
        camera.m_pTarget = c.m_pTarget;
        leader.m_pController = c.m_bControlled ? &controller : nullptr;
        EXPECT_EQ(f.m_Manager.CheckAndRepairServiceCameraTargetedLeaf(), c.m_bAnswer) << c.m_szWhat;
        EXPECT_EQ(camera.m_pTarget, c.m_pAfter) << c.m_szWhat;
    }
    // The leaves, the heroes and the group are all locals. The links between them are cut before
    // the heroes are destroyed, and the manager's entry is cleared because the manager outlives
    // the group.
    leader.m_pController = nullptr;
    leader.m_apRefs[1] = nullptr;
    controller.m_apRefs[1] = nullptr;
    f.m_Manager.m_apLevelObjects[1] = nullptr;
    leader.Destroy();
    controller.Destroy();
    f.m_World.m_pPages->SetServiceCamera(nullptr);
}
TEST(CKR5GameManagerFlow, StartingTheCurrentLevelSendsTheGameToTheCurrentSpawnPoint)
{
    SR5Flow f;
    CKR5SpawnPoint spawn;
    f.m_Level.m_pStructure = f.m_pStructure;
    spawn.m_pStage = &f.m_Level;
    spawn.m_i32Sector = 5;
    f.m_pStructure->SetCurrentSpawnPoint(&spawn);
    // The level and sector start at values other than the expected 3 and 5, and the state starts
    // at opening, so each check below can only pass through what StartCurrentLevel does.
    f.m_Manager.m_i32NumNextLevel = -1;
    f.m_Manager.m_i32InitialSector = -2;
    f.m_Manager.ChangeState(eR5GMOpening);
    f.m_Manager.StartCurrentLevel();
    EXPECT_EQ(f.m_Manager.GetCurrentState(), eR5GMIdle);
    EXPECT_EQ(f.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningGame);
    EXPECT_EQ(f.m_Manager.m_i32NumNextLevel, 3) << "the spawn point's stage's level";
    EXPECT_EQ(f.m_Manager.m_i32InitialSector, 5);
    EXPECT_EQ(f.m_pStructure->GetCurrentSpawnPoint(), &spawn);
    // The spawn point is declared after the fixture and dies before it, so the structure must let
    // go of it here; by the time the fixture's destructor runs, the pointer would lead to a dead
    // object.
    f.m_pStructure->SetCurrentSpawnPoint(nullptr);
}
}  // namespace
