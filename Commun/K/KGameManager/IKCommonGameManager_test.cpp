// The common game manager and the player record: registration, the start's
// input configurations, usable-object offers, the save message, the leader
// queries and the game file's priority list.
#include "Commun/K/KGameManager/IKCommonGameManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

using namespace khero;

namespace
{
// Checks the common game manager against real heroes, a hero group and a small graphic world.
// SManager wires these together so that the manager finds its group among the level objects, and
// recorder classes stand in for services and usable objects to log the calls they get. Most tests
// go through tables of cases and build a new fixture for each case, so no offer, list or
// registration carries over. Many objects live on the stack and are linked by raw pointers, so the
// tests undo such links before the objects go.
class CTestGameManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
};

// The services' input configurations, in the order they are set.
template <class TService>
class CConfigRecorder : public TService
{
public:
    // Keeps a reference to the log and the bare name pointer, so both must outlive the recorder.
    // Several recorders share one log, which is how the order between services shows.
    CConfigRecorder(std::vector<std::string>& a_rLog, char const* a_szName) : m_rLog(a_rLog), m_szName(a_szName) {}
    void SetInputConfig(uint8_t a_u8Config) override
    {
        // Gives entries such as "camera 0", which the start test compares as a whole list.
        m_rLog.push_back(std::string(m_szName) + " " + std::to_string(a_u8Config));
    }
    // The overrides from here on do nothing or give fixed answers, so the log holds nothing but
    // input configuration calls.
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 900; }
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
    std::vector<std::string>& m_rLog;
    char const* m_szName;
};
class CCinematicRecorder : public CConfigRecorder<CKSrvCinematic>
{
public:
    using CConfigRecorder::CConfigRecorder;
    void StartCinematic(IKSerializable*) override {}
};
class CCameraRecorder : public CConfigRecorder<CKSrvCamera>
{
public:
    using CConfigRecorder::CConfigRecorder;
    // No target and no reaction to one: the camera recorder is here for its configuration call
    // alone.
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
};

// The id is the template argument because ExtAddUsableObject compares class ids, not addresses:
// two objects of CUsable<300> count as the same offer.
template <unsigned TId>
using CUsable = TKTestClass<12, TId, IKSerializable>;

// A manager whose hero group holds a leader (hero 0) and a follower.
struct SManager
{
    SManager()
    {
        // The table entries and the hero indices must agree: entry 0 is the leader with its
        // default index, entry 1 the follower with index 1.
        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        for (CTestHero* pHero : {&m_Leader, &m_Follower})
        {
            // The hero needs its group before its data is initialized, and both heroes are ready
            // before the group builds its lists below.
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
        }
        m_Group.FirstTimeInitializeDatas();
        // Fills the leaders list that GetFirstLeader and ExtAddUsableObject read. A test that
        // changes a leader index has to call it again.
        m_Group.UpdateLeadersAndTrackersLists();
        // Slot 1 is where GetHeroGroup looks; without it the manager behaves as if there were no
        // heroes.
        m_Manager.m_apLevelObjects[1] = &m_Group;
    }
    ~SManager()
    {
        // Tests put a leaf of their own here, declared after the fixture and therefore already
        // destroyed by now. The reference is dropped before Destroy so the hero cannot reach it.
        m_Leader.m_apRefs[1] = nullptr;
        m_Leader.Destroy();
        m_Follower.Destroy();
    }
    // The order of the members matters: the world is built first and destroyed last, and the
    // manager goes before the group and heroes it points to.
    kgl::CGraphicWorld m_Graphic;
    CTestHeroGroup m_Group;
    CTestHero m_Leader;
    CTestHero m_Follower;
    CTestGameManager m_Manager;
};

TEST(IKCommonGameManagerTest, RegistrationIdentsAndKinds)
{
    CKTestWorld world;
    CTestGameManager manager;
    EXPECT_EQ(IKCommonGameManager::c_uIdent, 15116u);
    // The manager's own identity, 236 * 64 + 12 = 15116, then those it answers to through its base
    // classes.
    for (unsigned uIdent : {15116u, 3020u, 1022u, 12u})
    {
        EXPECT_TRUE(manager.IsKindOfClass(uIdent)) << uIdent;
    }
    // Goes through the factory rather than a constructor, so it fails if the registration of class
    // (12, 235) is not linked in.
    IKBaseClass* pObject = world.m_Factory.CreateClass(12, 235);
    ASSERT_NE(pObject, nullptr);
    auto* pPlayer = dynamic_cast<CKPlayer*>(pObject);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(CKPlayer::c_uIdent, 15052u);
    for (unsigned uIdent : {15052u, 6156u, 12u})
    {
        EXPECT_TRUE(pPlayer->IsKindOfClass(uIdent)) << uIdent;
    }
    // 3020 is one of the manager's kinds above; the player shares the class type 12 but not that
    // base.
    EXPECT_FALSE(pPlayer->IsKindOfClass(3020u));
    EXPECT_EQ(pPlayer->GetSerializationFlags(), 0u);
    EXPECT_EQ(pPlayer->PostLoad(eSerializationLevel), 1);
    world.m_Factory.DeleteClass(pObject);
}

TEST(IKCommonGameManagerTest, StartSetsTheServicesInputConfigurationsInOrder)
{
    std::vector<std::string> log;
    CCameraRecorder camera(log, "camera");
    CConfigRecorder<CKSrvSekensor> sequences(log, "sequences");
    CCinematicRecorder cinematics(log, "cinematics");
    // Declared outside the loop so that it outlives each manager that points to it.
    CUsable<300> offered;
    struct SCase
    {
        bool m_bCamera, m_bSequences, m_bCinematics;
        std::vector<std::string> m_Expected;
    };
    // All services, one alone, then none: a missing service must be skipped without stopping those
    // after it. The middle case shows that the sequences are still reached without a camera.
    for (SCase const& k : {SCase{true, true, true, {"camera 0", "sequences 0", "cinematics 0"}},
                           SCase{false, true, false, {"sequences 0"}}, SCase{false, false, false, {}}})
    {
        SManager m;
        CKYellowPages* pPages = m.m_Graphic.m_World.m_pPages;
        pPages->SetServiceCamera(k.m_bCamera ? &camera : nullptr);
        pPages->SetServiceSekensor(k.m_bSequences ? &sequences : nullptr);
        pPages->SetServiceCinematic(k.m_bCinematics ? &cinematics : nullptr);
        log.clear();
        // Set directly, without going through the offer rules, to show that Start forgets an offer
        // left from before.
        m.m_Manager.m_pUsableObject = &offered;
        m.m_Manager.Start();
        EXPECT_EQ(log, k.m_Expected);
        EXPECT_EQ(m.m_Manager.m_pUsableObject, nullptr);
        // The pages let go of the recorders before this pass's fixture is torn down.
        pPages->SetServiceCamera(nullptr);
        pPages->SetServiceSekensor(nullptr);
        pPages->SetServiceCinematic(nullptr);
    }
}

TEST(IKCommonGameManagerTest, StartSetsTheInputMappingAndTheFlashInterfacesConfiguration)
{
    SManager m;
    // An input module whose only dictionary set is "Flash Manager", in two configurations.
    CKInput input;
    input.m_u8DicoCount = 1;
    input.m_u8ConfigCount = 2;
    // The set is found by the id of its name, so the string must match the one the Flash manager
    // asks for.
    input.m_pDicoNameIds = new uint32_t[1]{GetIdFromString("Flash Manager")};
    // Indexed by set, then by configuration: m_ppDicos[0][1] is the only set in configuration 1.
    input.m_ppDicos = new CKInputDico*[1]{new CKInputDico[2]};
    for (int c = 0; c < 2; ++c)
    {
        input.m_ppDicos[0][c].m_pInput = &input;
    }
    // Any value but 0 would do; it makes the check below fail if Start does not activate mapping
    // 0.
    input.m_u32ActiveMappingConfig = 3;
    CKYellowPages* pPages = m.m_Graphic.m_World.m_pPages;
    pPages->SetInputModule(&input);
    CKFlashManager flash;
    m.m_Manager.Start();
    EXPECT_EQ(input.m_u32ActiveMappingConfig, 0u);
    // Start gives the Flash manager configuration 1, hence the second dictionary and not the
    // first.
    EXPECT_EQ(flash.GetInputDico(), &input.m_ppDicos[0][1]);
    pPages->SetInputModule(nullptr);
}

TEST(IKCommonGameManagerTest, UsableObjectOffersAsTheTable)
{
    // Two objects with one class id: a2 must be refused while a is the offer, even at priority 9.
    CUsable<300> a, a2;
    CUsable<301> b;
    CUsable<302> c;
    CUsable<303> d;
    struct SOffer
    {
        IKSerializable* m_pObject;
        uint8_t m_u8Priority;
        uint8_t m_u8Leader;
        bool m_bAccepted;
    };
    struct SCase
    {
        char const* m_szName;
        std::vector<uint32_t> m_Priorities;
        IKSerializable* m_pController;  // of the leader
        std::vector<SOffer> m_Offers;
        IKSerializable* m_pOffered;
    };
    // Each case lists its offers in order with the answer expected for each, and then the object
    // left as the offer. In "ranked higher", 300 is taken first, 301 replaces it, and 300 is
    // refused when it comes back.
    std::vector<SCase> const cases = {
        {"same class id, whatever the priority", {}, nullptr, {{&a, 1, 0, true}, {&a2, 9, 0, false}}, &a},
        {"ranked higher", {301, 300}, nullptr, {{&a, 1, 0, true}, {&b, 1, 0, true}, {&a, 9, 0, false}}, &b},
        {"ranked lower", {301, 300}, nullptr, {{&b, 1, 0, true}, {&a, 9, 0, false}}, &b},
        {"neither listed: the later wins", {301, 300}, nullptr, {{&c, 1, 0, true}, {&d, 1, 0, true}}, &d},
        {"empty list", {}, nullptr, {{&b, 1, 0, true}, {&a, 1, 0, true}, {&c, 1, 0, true}}, &c},
        {"a held hero takes only its controller", {}, &c, {{&a, 1, 0, false}, {&c, 1, 0, true}}, &c},
        {"leader past the number of leaders", {}, nullptr, {{&a, 1, 1, false}, {&a, 1, 255, false}}, nullptr},
        {"no object", {}, nullptr, {{nullptr, 1, 0, false}}, nullptr},
    };
    for (SCase const& k : cases)
    {
        SCOPED_TRACE(k.m_szName);
        SManager m;
        std::vector<uint32_t> priorities = k.m_Priorities;
        // Borrows the vector's memory, while the manager's destructor frees this pointer with
        // delete[]. It must be set back to null before the fixture goes, as is done after the
        // checks.
        m.m_Manager.m_pu32PriorityList = priorities.data();
        m.m_Manager.m_u32PriorityCount = uint32_t(priorities.size());
        // A controller is given together with the held flag, so the hero is in the state of one
        // already taken over.
        m.m_Leader.m_pController = k.m_pController;
        if (k.m_pController)
        {
            m.m_Leader.m_u32ControlFlags |= IKHkHero::eCtrlHeld;
        }
        for (SOffer const& offer : k.m_Offers)
        {
            EXPECT_EQ(m.m_Manager.ExtAddUsableObject(offer.m_pObject, EHeroTakeControlPriority(offer.m_u8Priority),
                                                     offer.m_u8Leader),
                      offer.m_bAccepted)
                << offer.m_pObject;
        }
        EXPECT_EQ(m.m_Manager.m_pUsableObject, k.m_pOffered);
        m.m_Manager.m_pu32PriorityList = nullptr;
        // The next update forgets the offer.
        m.m_Manager.InternResetHeroControlInfos();
        EXPECT_EQ(m.m_Manager.m_pUsableObject, nullptr);
    }
    // The derived hero's veto.
    SManager m;
    // The slot is empty and the hero has no controller, so the refusal can come only from the
    // hero's own answer to the priority.
    m.m_Leader.m_bCanTakeControl = false;
    EXPECT_FALSE(m.m_Manager.ExtAddUsableObject(&a, EHeroTakeControlPriority(1), 0));
    // Without a hero group nothing is offered.
    CTestGameManager alone;
    EXPECT_FALSE(alone.ExtAddUsableObject(&a, EHeroTakeControlPriority(1), 0));
}

TEST(IKCommonGameManagerTest, SaveMessageSetsTheSpawnPointAndEveryMessageAnswersOne)
{
    SManager m;
    CKDefaultGameStructure structure;
    CKGameState initial;
    CKGameSpawnPoint spawn, fallback;
    initial.m_pSpawnPoint = &fallback;
    structure.m_pInitialGameState = &initial;
    m.m_Manager.m_pGameStructure = &structure;
    // The message carries the address of this pointer, which is why &pSpawn is sent and not
    // &spawn.
    CKGameSpawnPoint* pSpawn = &spawn;
    EXPECT_EQ(m.m_Manager.MessageProc(0x2604, &pSpawn), 1u);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &spawn);
    EXPECT_EQ(m.m_Manager.m_pSpawnPointToSave, &spawn);
    EXPECT_TRUE(m.m_Manager.m_u32RequestFlags & IKGameManager::c_u32RequestSaveGame);
    // A null spawn point is a valid request and falls back to the initial state's; null data,
    // further down, is no request at all.
    CKGameSpawnPoint* pNone = nullptr;
    EXPECT_EQ(m.m_Manager.MessageProc(0x2604, &pNone), 1u);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &fallback);
    EXPECT_EQ(m.m_Manager.m_pSpawnPointToSave, &fallback);
    EXPECT_EQ(m.m_Manager.MessageProc(0x2604, nullptr), 1u);  // no data: nothing to read
    // The same data under another id must change nothing, which the check on the current spawn
    // point confirms after these calls.
    EXPECT_EQ(m.m_Manager.MessageProc(0x2605, &pSpawn), 1u);
    EXPECT_EQ(m.m_Manager.MessageProc(0x0C00, nullptr), 1u);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &fallback);
    // The spawn points, the state and the structure were declared after the fixture and are
    // destroyed before it, so the links between them are cut first.
    structure.m_pInitialGameState = nullptr;
    structure.m_pCurrentSpawnPoint = nullptr;
    initial.m_pSpawnPoint = nullptr;
    m.m_Manager.m_pGameStructure = nullptr;
}

TEST(IKCommonGameManagerTest, LeaderQueriesReadTheFirstLeader)
{
    SManager m;
    CSGBranch leaf;
    LwMatrix& matrix = leaf.WorldMatrix();
    matrix.pos = CVector3(1.0f, 2.0f, 3.0f);
    matrix.at = CVector3(0.0f, 0.0f, -1.0f);
    // This reference is the leader's scene leaf, from which the position and direction queries
    // read the world matrix. The ground position and wanted direction come from the hero's own
    // fields, so the values differ to tell the sources apart.
    m.m_Leader.m_apRefs[1] = &leaf;
    m.m_Leader.m_vPositionOnGround = CVector3(1.0f, 0.5f, 3.0f);
    m.m_Leader.m_vWantedDirection = CVector3(1.0f, 0.0f, 0.0f);
    // Called through the base class, as the engine does, so the overrides themselves are tested.
    IKGameManager& manager = m.m_Manager;
    EXPECT_EQ(manager.GetLeaderLeaf(), &leaf);
    EXPECT_EQ(manager.GetLeaderPosition(), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(manager.GetLeaderDirection(), CVector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(manager.GetLeaderPositionOnGround(), CVector3(1.0f, 0.5f, 3.0f));
    EXPECT_EQ(manager.GetLeaderTargetedDirection(), CVector3(1.0f, 0.0f, 0.0f));
    // No leader, then no hero group: the null vector.
    m.m_Leader.m_u8LeaderIndex = 1;
    m.m_Group.UpdateLeadersAndTrackersLists();
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        SCOPED_TRACE(iPass == 0 ? "no leader" : "no group");
        EXPECT_EQ(manager.GetLeaderLeaf(), nullptr);
        EXPECT_EQ(manager.GetLeaderPosition(), g_nullVector);
        EXPECT_EQ(manager.GetLeaderDirection(), g_nullVector);
        EXPECT_EQ(manager.GetLeaderPositionOnGround(), g_nullVector);
        EXPECT_EQ(manager.GetLeaderTargetedDirection(), g_nullVector);
        // Takes the group away for the second pass, so the same checks cover the missing group
        // too.
        m.m_Manager.m_apLevelObjects[1] = nullptr;
    }
}

TEST(IKCommonGameManagerTest, HeroesReportThePlayerToTheLivingManager)
{
    {
        CTestGameManager manager;
        EXPECT_EQ(KGetHeroPlayerReports(), &manager);
        EXPECT_EQ(KGetHeroUsableOffers(), &manager);
        EXPECT_EQ(KGetHeroInitialStates(), &manager);
    }
    EXPECT_EQ(KGetHeroPlayerReports(), nullptr);
    EXPECT_EQ(KGetHeroUsableOffers(), nullptr);
    EXPECT_EQ(KGetHeroInitialStates(), nullptr);
}

TEST(IKCommonGameManagerTest, TheLeaderWalkingThroughAnAirlockChangesTheLevelsSector)
{
    SManager m;
    CSGBranch leaf;
    m.m_Leader.m_apRefs[1] = &leaf;
    CKYellowPages* pPages = m.m_Graphic.m_World.m_pPages;
    IKGameManager* pBefore = pPages->GetKGameManager();
    // The level asks the manager in the pages for the leader's place, so the test's manager stands
    // there until the end.
    pPages->SetKGameManager(&m.m_Manager);
    // Sectors 0 (common), 1 and 2; sector 1's airlock leads to 2 from x = 10 on.
    CKSas sas;
    sas.m_i32FirstSector = 1;
    sas.m_i32SecondSector = 2;
    // The first box covers x from -100 to 9 and the second x from 10 to 12, leaving a gap between
    // 9 and 10 that belongs to neither.
    sas.m_aBoxes[0].m_vMin = CVector3(-100.0f, -10.0f, -10.0f);
    sas.m_aBoxes[0].m_vMax = CVector3(9.0f, 10.0f, 10.0f);
    sas.m_aBoxes[1].m_vMin = CVector3(10.0f, -10.0f, -10.0f);
    sas.m_aBoxes[1].m_vMax = CVector3(12.0f, 10.0f, 10.0f);
    CKSector aSectors[3];
    aSectors[1].m_ppSas = static_cast<CKSas**>(std::calloc(1, sizeof(CKSas*)));
    aSectors[1].m_ppSas[0] = &sas;
    aSectors[1].m_ui32NbSas = 1;
    CKLevel level;
    level.m_vpSectors = static_cast<CKSector**>(std::calloc(3, sizeof(CKSector*)));
    for (int i = 0; i < 3; ++i)
    {
        level.m_vpSectors[i] = &aSectors[i];
    }
    level.m_ui32NbSectors = 3;
    level.m_i32CurrentSector = 1;
    // No load is under way, so a sector wanted after an update comes from the airlock.
    level.m_i32LoadingSector = CKLevel::c_i32NoSector;
    // 0 and 5 lie in the first box and 9.5 in the gap; none of them may ask for a sector.
    for (float fX : {0.0f, 5.0f, 9.5f})
    {
        leaf.WorldMatrix().pos = CVector3(fX, 0.0f, 0.0f);
        level.Update(nullptr);
        EXPECT_EQ(level.m_i32WantedSector, CKLevel::c_i32NoSector) << fX;
    }
    // 11 lies in the second box, on the side of sector 2, so the level must want 2 and leave
    // sector 1.
    leaf.WorldMatrix().pos = CVector3(11.0f, 0.0f, 0.0f);
    level.Update(nullptr);
    EXPECT_EQ(level.m_i32WantedSector, 2);
    EXPECT_NE(level.m_i32CurrentSector, 1);
    // The former manager goes back before the fixture's own is destroyed, and the leader lets go
    // of the leaf.
    pPages->SetKGameManager(pBefore);
    m.m_Leader.m_apRefs[1] = nullptr;
}

TEST(IKCommonGameManagerTest, TheLeaderTakesTheOfferOfTheFrameWhenItPressesTheAction)
{
    // A usable object that records who asks it to take control.
    class CUsableRecorder : public CUsable<310>
    {
    public:
        unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
        {
            // Keeps the message id with its data, so the check sees both what was asked and which
            // hero asked.
            m_Asks.push_back({a_u16Id, a_pData});
            return 0;
        }
        std::vector<std::pair<unsigned short, void*>> m_Asks;
    };
    struct SCase
    {
        char const* m_szName;
        bool m_bOffered, m_bPressed, m_bFollower;
        bool m_bAsked;
    };
    for (SCase const& k : {SCase{"offered and pressed", true, true, false, true},
                           SCase{"not pressed", true, false, false, false},
                           SCase{"nothing offered", false, true, false, false},
                           SCase{"a follower", true, true, true, false}})
    {
        SCOPED_TRACE(k.m_szName);
        SManager m;
        CUsableRecorder object;
        if (k.m_bOffered)
        {
            // The offer is made to leader 0 in each case, the follower's included; there it is the
            // follower who presses, and the object must not be asked.
            ASSERT_TRUE(m.m_Manager.ExtAddUsableObject(&object, EHeroTakeControlPriority(2), 0));
        }
        CTestHero& hero = k.m_bFollower ? m.m_Follower : m.m_Leader;
        hero.m_bLog = false;
        if (k.m_bPressed)
        {
            // Sets the pressed state straight in the control flags, so no input device is needed.
            hero.m_u32ControlFlags |= IKHkHero::eCtrlStickAction;
        }
        kgl::CFxClock time(IKTime::eRunning, 0.05f, 0.05f, 0.05f);
        // The hero finds the offer through the registration made by the manager's constructor, not
        // through a pointer given here.
        hero.Update(&time);
        using FAsks = std::vector<std::pair<unsigned short, void*>>;
        // One message, 0x093F, with the hero as its data; comparing the whole list also catches a
        // second ask.
        FAsks const expected = k.m_bAsked ? FAsks{{0x093F, &hero}} : FAsks{};
        EXPECT_EQ(object.m_Asks, expected);
        // The hero forgets it by the end of its frame, and the manager at its next update.
        EXPECT_EQ(hero.m_pUsableObject, nullptr);
    }
}

TEST(IKCommonGameManagerTest, PriorityListFromTheGameFile)
{
    struct SCase
    {
        char const* m_szName;
        std::vector<uint32_t> m_Words;  // after the game manager's own
        int m_iResult;
        uint32_t m_u32Count, m_u32Capacity;
    };
    // The count 0xFFFFFFFF is followed by 8 bytes and the short case claims 12 bytes with 8 left,
    // so both fail the size check. "none" succeeds with capacity 1, and "no count" ends before the
    // count itself.
    for (SCase const& k : {SCase{"two", {2, 301, 300}, 1, 2, 2}, SCase{"none", {0}, 1, 0, 1},
                           SCase{"0xFFFFFFFF", {0xFFFFFFFFu, 1, 2}, 0, 0, 0}, SCase{"short", {3, 1, 2}, 0, 0, 0},
                           SCase{"no count", {}, 0, 0, 0}})
    {
        SCOPED_TRACE(k.m_szName);
        CKTestWorld world;
        CTestGameManager manager;
        // The base class's load reads these four bytes first; without them it would take the count
        // for its own data.
        std::vector<unsigned char> bytes(4, 0);  // the next level
        for (uint32_t u : k.m_Words)
        {
            // Words are copied in the machine's own byte order, the same way Load reads them back.
            unsigned char const* p = reinterpret_cast<unsigned char const*>(&u);
            bytes.insert(bytes.end(), p, p + 4);
        }
        CKTestMemFile file(bytes);
        EXPECT_EQ(manager.Load(&file, eSerializationGame), k.m_iResult);
        // After a failed load the count and capacity are still the 0 of a new manager, since Load
        // stores them last.
        EXPECT_EQ(manager.m_u32PriorityCount, k.m_u32Count);
        EXPECT_EQ(manager.m_u32PriorityCapacity, k.m_u32Capacity);
        if (k.m_iResult == 1 && k.m_u32Count == 2)
        {
            EXPECT_EQ(manager.m_pu32PriorityList[0], 301u);
            EXPECT_EQ(manager.m_pu32PriorityList[1], 300u);
        }
        // Also run after the failed loads, where there is no list to free.
        manager.DestroyGame();
        EXPECT_EQ(manager.m_pu32PriorityList, nullptr);
        EXPECT_EQ(manager.m_u32PriorityCount, 0u);
    }
}
}  // namespace
