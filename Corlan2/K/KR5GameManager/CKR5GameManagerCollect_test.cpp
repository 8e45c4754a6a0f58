// The game manager's answers to the collectables: a caught bonus beacon
// collects the current stage's helmet (each catch fires its trigger), the
// helmet's caption text, and a shopping visit that the player accepts or
// declines in the message box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// A stage that answers for the level as told.
class CR5coStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return m_bMatches; }
    // Settable so that a test picks the current stage without loading a level.
    bool m_bMatches = false;
};

// A manager after its initialisation, with two stages of which the second
// is the loaded level's.
struct SR5coManager
{
    SR5coManager()
    {
        m_bReady = m_Manager.InitializeManager() == 1 && m_Manager.GetR5GameStructure();
        if (m_bReady)
        {
            m_aStages[1].m_bMatches = true;
            m_bReady = Structure().m_aStages.Add(&m_aStages[0]) && Structure().m_aStages.Add(&m_aStages[1]);
        }
        Structure().m_uPlayerHealth = 16;
    }
    ~SR5coManager()
    {
        // The stages are members of this struct, so the list is emptied before DestroyManager can
        // come across pointers to them.
        Structure().m_aStages.m_u32Count = 0;
        m_Manager.DestroyManager();
    }
    CKR5GameStructure& Structure() { return *m_Manager.GetR5GameStructure(); }

    // Declared ahead of the manager, so the world is built before it and outlives it.
    CKTestWorld m_World;
    CKR5GameManager m_Manager;
    CR5coStage m_aStages[2];
    bool m_bReady = false;
};

// Makes a catch observable by hooking one event into the helmet's catch trigger. The helmet then
// points at this object's own members, so it must outlive the trigger object, and a copy would not
// be the one the helmet refers to. The destructor unhooks both pointer and count.
struct SR5coCatchTrigger
{
    explicit SR5coCatchTrigger(CKR5DiamondHelmet& a_rHelmet) : m_rHelmet(a_rHelmet)
    {
        m_pEvent = &m_Event;
        a_rHelmet.m_CatchTrigger.m_ppEvents = &m_pEvent;
        a_rHelmet.m_CatchTrigger.m_ui32Count = 1;
    }
    ~SR5coCatchTrigger()
    {
        m_rHelmet.m_CatchTrigger.m_ppEvents = nullptr;
        m_rHelmet.m_CatchTrigger.m_ui32Count = 0;
    }
    CKR5DiamondHelmet& m_rHelmet;
    CKComparedData m_Event;
    CKComparedData* m_pEvent = nullptr;
};

// The cases share the two helmets and run in order, so state carries over: the second case catches
// a helmet that is already collected and still expects the trigger to fire. The other stage's
// helmet is watched in every case, to show that the search stays within the current stage.
TEST(CKR5GameManagerCollect, ACaughtBeaconCollectsTheCurrentStagesHelmet)
{
    SR5coManager m;
    ASSERT_TRUE(m.m_bReady);
    CKR5DiamondHelmet current, elsewhere;
    current.m_BeaconAccessor = CKBeaconAccessor{{0, 1, 2, 3}};
    // Differs from the first helmet's accessor only in the last number, so a match has to compare
    // that one too.
    elsewhere.m_BeaconAccessor = CKBeaconAccessor{{0, 1, 2, 4}};
    ASSERT_TRUE(m.m_aStages[1].m_vDiamondHelmets.Add(&current));
    ASSERT_TRUE(m.m_aStages[0].m_vDiamondHelmets.Add(&elsewhere));
    SR5coCatchTrigger currentTrigger(current);
    SR5coCatchTrigger elsewhereTrigger(elsewhere);

    struct SCase
    {
        char const* m_szWhat;
        CKBeaconAccessor m_Accessor;
        uint32_t m_uHealth;
        bool m_bCurrentFired;
    };
    SCase const aCases[] = {
        {"the current stage's helmet", {{0, 1, 2, 3}}, 16, true},
        {"caught again: fired again", {{0, 1, 2, 3}}, 16, true},
        {"another stage's helmet is not looked at", {{0, 1, 2, 4}}, 16, false},
        {"no helmet on that beacon", {{0, 1, 2, 5}}, 16, false},
        {"dead: nothing", {{0, 1, 2, 3}}, 0, false},
    };
    for (SCase const& c : aCases)
    {
        m.Structure().m_uPlayerHealth = c.m_uHealth;
        // The method takes a non-const reference, while the case table is const.
        CKBeaconAccessor accessor = c.m_Accessor;
        m.m_Manager.ExtPlayerTakeDiamondHelmet(accessor);
        // Taking the event must also clear it: the third case expects false straight after the
        // second one fired.
        EXPECT_EQ(currentTrigger.m_Event.TakeEvent(), c.m_bCurrentFired) << c.m_szWhat;
        EXPECT_FALSE(elsewhereTrigger.m_Event.TakeEvent()) << c.m_szWhat;
    }
    EXPECT_TRUE(current.IsCollected());
    EXPECT_FALSE(elsewhere.IsCollected());
    EXPECT_EQ(m.Structure().ExtGetDiamondHelmetCurrentNb(), 0u) << "neither is present game data";

    // A dead player collects nothing.
    current.InitializeGameData();
    m.Structure().m_uPlayerHealth = 0;
    CKBeaconAccessor accessor{{0, 1, 2, 3}};
    m.m_Manager.ExtPlayerTakeDiamondHelmet(accessor);
    EXPECT_FALSE(current.IsCollected());
    // The helmets are locals declared after m and die before it, so the stages drop their pointers
    // to them here.
    m.m_aStages[0].m_vDiamondHelmets.Free();
    m.m_aStages[1].m_vDiamondHelmets.Free();
}

// A beacon service whose sector 0 has one kluster with one set (slot 0) of
// four beacons, one state bit each from bit 0.
struct SR5coBeacons
{
    // Wires the service by hand from members of this struct: service to sector, sector to kluster,
    // kluster to set, set to beacon bytes. The state bits all live in m_u8Bits, so a test can read
    // them directly: beacon 1 is 0x02 and beacon 3 is 0x08.
    SR5coBeacons()
    {
        m_Set.m_pBeacons = m_au8Beacons;
        m_Set.m_u32NbBeacons = 4;
        m_Set.m_u8BeaconSize = 8;
        m_Set.m_u8BitsPerBeacon = 1;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16NbSetSlots = 1;
        m_Kluster.m_ui16SetParam = 1;
        m_apKlusters[0] = &m_Kluster;
        m_Sector.m_ppKlusters = m_apKlusters;
        m_Sector.m_u32NbKlusters = 1;
        m_Sector.m_pLiveBits = &m_u8Bits;
        m_Sector.m_u32NbLiveBits = 8;
        m_Service.m_pSectors = &m_Sector;
        m_Service.m_u32NbSectors = 1;
    }
    // Unhooks the borrowed members, so that neither the kluster nor the service still points at
    // them when its own destructor runs.
    ~SR5coBeacons()
    {
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    // A copy would keep pointers into the members of the object it was copied from.
    SR5coBeacons(SR5coBeacons const&) = delete;
    SR5coBeacons& operator=(SR5coBeacons const&) = delete;

    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconSector m_Sector;
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_apKlusters[1] = {nullptr};
    CKBeaconSet m_Set;
    char m_acIndex[1] = {0};
    // Room for four beacons of 8 bytes, in step with the count and size set in the constructor.
    uint8_t m_au8Beacons[4 * 8] = {};
    uint8_t m_u8Bits = 0;
};

// Both helmets are on the current stage, one on beacon 1 and one on beacon 3. The test starts from
// a bit that contradicts the helmets and checks that applying the state both sets and clears bits,
// then swaps the collected helmet and applies again.
TEST(CKR5GameManagerCollect, ApplyingTheGameStateMarksTheCaughtHelmetsBeaconsTakenAndClearsTheOthers)
{
    SR5coManager m;
    ASSERT_TRUE(m.m_bReady);
    SR5coBeacons b;
    CKR5SpawnPoint spawn;
    spawn.m_pStage = &m.m_aStages[1];
    // Makes the stage that holds both helmets the one the current spawn point belongs to.
    m.Structure().SetCurrentSpawnPoint(&spawn);
    CKR5DiamondHelmet aHelmets[2];
    aHelmets[0].m_BeaconAccessor = CKBeaconAccessor{{0, 0, 0, 1}};
    aHelmets[1].m_BeaconAccessor = CKBeaconAccessor{{0, 0, 0, 3}};
    ASSERT_TRUE(m.m_aStages[1].m_vDiamondHelmets.Add(&aHelmets[0]));
    ASSERT_TRUE(m.m_aStages[1].m_vDiamondHelmets.Add(&aHelmets[1]));
    b.m_u8Bits = 0x08;  // helmet 1's beacon read as taken, helmet 1 not collected
    CKBeaconAccessor caught{{0, 0, 0, 1}};
    m.m_Manager.ExtPlayerTakeDiamondHelmet(caught);
    EXPECT_EQ(b.m_u8Bits, 0x08) << "catching alone writes no state bit";
    m.m_Manager.ApplyGameStateToLevel();
    // From 0x08 to 0x02: bit 3 is cleared because helmet 1 was not collected, and bit 1 is set for
    // the caught helmet 0.
    EXPECT_EQ(b.m_u8Bits, 0x02);
    // Swaps the roles: helmet 0 goes back to not collected and helmet 1 is caught, so the byte has
    // to return to 0x08.
    aHelmets[0].InitializeGameData();
    aHelmets[1].ExtCatched();
    m.m_Manager.ApplyGameStateToLevel();
    EXPECT_EQ(b.m_u8Bits, 0x08);
    // The spawn point and the helmets are locals that die before the manager, so both references
    // are dropped first.
    m.Structure().SetCurrentSpawnPoint(nullptr);
    m.m_aStages[1].m_vDiamondHelmets.Free();
}

TEST(CKR5GameManagerCollect, TheHelmetsCaptionQuotesItsName)
{
    CKTestWorld world;
    uint16_t awFound[] = {'F', 'o', 'u', 'n', 'd', ' ', 0};
    uint16_t awName[] = {'R', 'u', 'b', 'y', 0};
    // Entry 2 is null on purpose, to give an id that is within the table but has no text.
    uint16_t* apTexts[3] = {awFound, awName, nullptr};
    CLocManager loc;
    loc.m_vpwTexts = apTexts;
    loc.m_ui32NbTexts = 3;
    loc.m_bLoaded = true;
    world.m_pPages->SetLocManager(&loc);
    struct SCase
    {
        uint32_t m_uCaption;
        uint32_t m_uName;
        unsigned m_uSize;
        char const* m_szText;
    };
    // The third case takes its caption from the null entry and its name from an id far beyond the
    // three texts; both become NO_TEXT. With size 9, the six characters of the caption, the quote
    // and the R fill eight places and the terminator takes the ninth. With size 1 only the
    // terminator fits.
    SCase const aCases[] = {
        {0, 1, 64, "Found \"Ruby\""},
        {0, 2, 64, "Found \"NO_TEXT\""},
        {2, 0xFFFFFFFF, 64, "NO_TEXT\"NO_TEXT\""},
        {0, 1, 9, "Found \"R"},
        {0, 1, 1, ""},
    };
    for (SCase const& c : aCases)
    {
        // One element more than the size passed on, filled with 0xFFFF, so that a write past the
        // end shows up as a changed guard value.
        std::vector<uint16_t> out(c.m_uSize + 1, 0xFFFF);
        KR5DiamondHelmetText(c.m_uCaption, c.m_uName, out.data(), c.m_uSize);
        std::string s;
        for (unsigned u = 0; u < c.m_uSize && out[u]; ++u)
        {
            s += char(out[u]);
        }
        EXPECT_EQ(s, c.m_szText) << c.m_uName << " " << c.m_uSize;
        EXPECT_EQ(out[c.m_uSize], 0xFFFF) << "nothing written past the buffer";
    }
    // loc is destroyed before world, so the pages must let go of it first. Its table is a local
    // array, and is detached before loc's destructor runs.
    world.m_pPages->SetLocManager(nullptr);
    loc.m_vpwTexts = nullptr;
    loc.m_ui32NbTexts = 0;
    loc.m_bLoaded = false;
}

// The loop's services: the box answers what the test scripts.
class CR5coBox : public TKTestClass<0, 1593, IKModule>, public IKGraphicLoopServices
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    IKSerializable* CreateRender(CKParams*) override { return nullptr; }
    uint32_t* GetRendererFlags() override { return nullptr; }
    void UpdateAllWorldMatrices() override {}
    void InitializeVideoModule() override {}
    void TrcModalBox(uint32_t, bool, float) override {}
    void HideMessageBox() override {}
    void SyncAllFileSystems() override {}
    void CloseLwFileSystem() override {}
    void PurgeAllFreeList() override {}
    bool AttachSectorRoot(IKSerializable*) override { return false; }
    void DetachSectorRoot(IKSerializable*) override {}
    void RecursiveNodeReach(unsigned char, void*) override {}
    // Notes combination and default as one string, such as "3/5", and returns the scripted answer
    // at once, so no test waits for input.
    int ModalPromptText(uint16_t const*, int a_iCombine, int a_iDefault, bool (*)(), float) override
    {
        m_Asked.push_back(std::to_string(a_iCombine) + "/" + std::to_string(a_iDefault));
        return m_iAnswer;
    }
    // 5 is the answer the manager takes as yes; the declined case sets 6.
    int m_iAnswer = 5;
    std::vector<std::string> m_Asked;
};

// A shopping area's level hook: the spawn point it sends the game back to.
class CR5coSpot : public TKTestClass<0, 1594, IKSerializable>, public IKR5ShoppingSpot
{
public:
    CKGameSpawnPoint* GetShoppingSpawnPoint() const override { return m_pSpawnPoint; }
    CKGameSpawnPoint* m_pSpawnPoint = nullptr;
};

// Checks that a yes moves the current spawn point to the shop's and heads for the menu level, and
// that a no changes nothing. The level and sector to load come from the menu state's spawn point,
// level 0 and sector 4, not from the shop's.
TEST(CKR5GameManagerCollect, AnAcceptedShoppingVisitReturnsThroughTheMenuLevel)
{
    SR5coManager m;
    ASSERT_TRUE(m.m_bReady);
    CR5coBox box;
    m.m_World.m_pPages->SetGraphicModule(&box);
    CKR5GameStage menuStage;
    menuStage.m_i32Level = 0;
    CKR5SpawnPoint menuSpawn, shopSpawn, earlier;
    menuSpawn.m_pStage = &menuStage;
    menuSpawn.m_i32Sector = 4;
    CKR5GameState menuState;
    menuState.m_pSpawnPoint = &menuSpawn;
    m.m_Manager.m_pMenuOutGameState = &menuState;
    CR5coSpot spot;
    spot.m_pSpawnPoint = &shopSpawn;

    struct SCase
    {
        char const* m_szWhat;
        int m_iAnswer;
        IKSerializable* m_pArea;
        // The last case expects the earlier spawn point even though the visit was accepted.
        CKGameSpawnPoint* m_pCurrent;  // afterwards
        int32_t m_i32NextLevel;
    };
    SCase const aCases[] = {
        {"declined", 6, &spot, &earlier, -1},
        {"accepted", 5, &spot, &shopSpawn, 0},
        {"accepted, an area without a spot", 5, &box, &earlier, 0},
    };
    for (SCase const& c : aCases)
    {
        // Every case starts from the same values. -1 and -2 differ from the 0 and 4 an accepted
        // visit writes, so an untouched field can be told from a written one.
        m.Structure().SetCurrentSpawnPoint(&earlier);
        m.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningTitle;
        m.m_Manager.m_i32NumNextLevel = -1;
        m.m_Manager.m_i32InitialSector = -2;
        box.m_Asked.clear();
        box.m_iAnswer = c.m_iAnswer;
        m.m_Manager.ExtShoppingAreaVisit(c.m_pArea);
        // Comparing the whole list also proves that the player is asked exactly once per visit.
        EXPECT_EQ(box.m_Asked, std::vector<std::string>{"3/5"}) << c.m_szWhat << ": a yes/no box, yes by default";
        EXPECT_EQ(m.Structure().GetCurrentSpawnPoint(), c.m_pCurrent) << c.m_szWhat;
        bool const bYes = c.m_iAnswer == 5;
        EXPECT_EQ(m.m_Manager.m_eMenuOutGameOpeningState, bYes ? eMenuOpeningSouvenirs : eMenuOpeningTitle)
            << c.m_szWhat;
        EXPECT_EQ(m.m_Manager.m_i32NumNextLevel, c.m_i32NextLevel) << c.m_szWhat;
        EXPECT_EQ(m.m_Manager.m_i32InitialSector, bYes ? 4 : -2) << c.m_szWhat;
    }
    // The menu state, spawn points and box are locals that die before the manager and its world,
    // so each pointer to them is cleared while they still exist.
    m.m_Manager.m_pMenuOutGameState = nullptr;
    menuState.m_pSpawnPoint = nullptr;
    m.Structure().SetCurrentSpawnPoint(nullptr);
    m.m_World.m_pPages->SetGraphicModule(nullptr);
}
}  // namespace
