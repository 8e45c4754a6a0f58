// The player interface on a manager with its structure (and without one),
// the spawn point's record, the heroes' placement from beacons of a beacon
// service fixture, and the spawn point's arrival in the menu level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
// Four hearts put the health cap at 16, which the health rows below rely on. The default
// difficulty of 1 leaves damage unscaled.
class CR5plHost : public CKTestLevelHost
{
public:
    unsigned GetCurrentDifficultyLvl() override { return m_uDifficulty; }
    unsigned GetHeartCount() override { return 4; }
    unsigned m_uDifficulty = 1;
};

// A manager after its initialisation (its structure, players and states).
struct SR5plManager
{
    // A constructor cannot use the fatal assertions, so the outcome is kept in m_bReady and each
    // test asserts it before touching the structure.
    SR5plManager() { m_bReady = m_Manager.InitializeManager() == 1 && m_Manager.GetR5GameStructure(); }
    // The manager is destroyed explicitly while the world and the host still exist. They are
    // declared before it, so they also outlive its destructor.
    ~SR5plManager() { m_Manager.DestroyManager(); }
    // Valid only once m_bReady is true, since it dereferences the structure.
    CKR5GameStructure& Structure() { return *m_Manager.GetR5GameStructure(); }
    CKTestWorld m_World;
    CR5plHost m_Host;
    CKR5GameManager m_Manager;
    bool m_bReady = false;
};

// Each value stands for one call on the manager, chosen by the switch in the test, so that a table
// row can name its operation.
enum ER5plOp
{
    eR5plDamage,
    eR5plDamageFull,
    eR5plKill,
    eR5plHealth,
    eR5plShield,
    eR5plHelmet,
    eR5plHelmets,
    eR5plMegaHelmet,
    eR5plDecrease,
    eR5plWithdraw,
    eR5plMultiplier,
    eR5plMegaMultiplier,
    eR5plResetMultiplier,
    eR5plEnemyKilled,
};

// The order of the fields is the order of the numbers in the rows: health, shield, multiplier,
// helmets, kills.
struct SR5plValues
{
    uint32_t m_uHealth, m_uShield;
    uint16_t m_u16Multiplier;
    uint32_t m_uHelmets, m_uKills;
};

TEST(CKR5GameManagerPlayer, EachOperationChangesTheStructuresValues)
{
    struct SRow
    {
        char const* m_szWhat;
        unsigned m_uDifficulty;
        ER5plOp m_eOp;
        unsigned m_uArgument;
        SR5plValues m_Before;
        SR5plValues m_After;
        bool m_bDead;  // the manager switched to the Dead state
    };
    // Some rows depend on more than one rule. In "difficulty 0 kill" the 255 points shrink to 1,
    // the shield takes that point and goes from 2 to 1, and the player lives. In "difficulty 2
    // keeps 8 bits" 255 becomes 383, kept as 127, and 200 health falls to 73.
    SRow const aRows[] = {
        {"shield first", 1, eR5plDamage, 5, {8, 3, 0, 0, 0}, {6, 0, 0, 0, 0}, false},
        {"difficulty 2 scales", 2, eR5plDamage, 4, {16, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, false},
        {"difficulty 2 keeps 8 bits", 2, eR5plDamage, 255, {200, 0, 0, 0, 0}, {73, 0, 0, 0, 0}, false},
        {"difficulty 0 a quarter heart", 0, eR5plDamage, 200, {16, 0, 0, 0, 0}, {15, 0, 0, 0, 0}, false},
        {"difficulty 0 kept full", 0, eR5plDamageFull, 6, {16, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, false},
        {"difficulty 0 kill", 0, eR5plKill, 0, {16, 2, 0, 0, 0}, {16, 1, 0, 0, 0}, false},
        {"kill", 1, eR5plKill, 0, {16, 4, 0, 0, 0}, {0, 0, 0, 0, 0}, true},
        {"dead takes no damage", 1, eR5plDamage, 3, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, false},
        {"no damage", 1, eR5plDamage, 0, {5, 1, 0, 0, 0}, {5, 1, 0, 0, 0}, false},
        {"health", 1, eR5plHealth, 0, {10, 0, 0, 0, 0}, {14, 0, 0, 0, 0}, false},
        {"health capped by hearts", 1, eR5plHealth, 0, {15, 0, 0, 0, 0}, {16, 0, 0, 0, 0}, false},
        {"health while dead", 1, eR5plHealth, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, false},
        {"shield capped at 12", 1, eR5plShield, 0, {1, 10, 0, 0, 0}, {1, 12, 0, 0, 0}, false},
        {"shield", 1, eR5plShield, 0, {1, 3, 0, 0, 0}, {1, 7, 0, 0, 0}, false},
        {"helmet by multiplier", 1, eR5plHelmet, 0, {1, 0, 6, 10, 0}, {1, 0, 6, 16, 0}, false},
        {"helmet without multiplier", 1, eR5plHelmet, 0, {1, 0, 0, 10, 0}, {1, 0, 0, 11, 0}, false},
        {"helmet capped", 1, eR5plHelmet, 0, {1, 0, 9, 999995, 0}, {1, 0, 9, 999999, 0}, false},
        {"helmet while dead", 1, eR5plHelmet, 0, {0, 0, 3, 10, 0}, {0, 0, 3, 10, 0}, false},
        {"helmets given", 1, eR5plHelmets, 250, {1, 0, 6, 10, 0}, {1, 0, 6, 260, 0}, false},
        {"helmets given capped", 1, eR5plHelmets, 0xFFFFFFFF, {1, 0, 0, 10, 0}, {1, 0, 0, 999999, 0}, false},
        {"mega helmet by multiplier", 1, eR5plMegaHelmet, 0, {1, 0, 6, 10, 0}, {1, 0, 6, 70, 0}, false},
        {"mega helmet without multiplier", 1, eR5plMegaHelmet, 0, {1, 0, 0, 10, 0}, {1, 0, 0, 20, 0}, false},
        {"mega helmet capped", 1, eR5plMegaHelmet, 0, {1, 0, 9, 999950, 0}, {1, 0, 9, 999999, 0}, false},
        {"decrease", 1, eR5plDecrease, 2, {1, 0, 0, 3, 0}, {1, 0, 0, 1, 0}, false},
        {"decrease beyond the helmets", 1, eR5plDecrease, 5, {1, 0, 0, 3, 0}, {1, 0, 0, 0, 0}, false},
        {"withdraw", 1, eR5plWithdraw, 30, {1, 0, 0, 100, 0}, {1, 0, 0, 70, 0}, false},
        {"withdraw beyond the helmets", 1, eR5plWithdraw, 500, {1, 0, 0, 100, 0}, {1, 0, 0, 0, 0}, false},
        {"withdraw at the tilt", 1, eR5plWithdraw, 500, {1, 0, 0, 999999, 0}, {1, 0, 0, 999999, 0}, false},
        {"multiplier 0", 1, eR5plMultiplier, 0, {1, 0, 0, 0, 0}, {1, 0, 3, 0, 0}, false},
        {"multiplier 3", 1, eR5plMultiplier, 0, {1, 0, 3, 0, 0}, {1, 0, 6, 0, 0}, false},
        {"multiplier 6", 1, eR5plMultiplier, 0, {1, 0, 6, 0, 0}, {1, 0, 9, 0, 0}, false},
        {"multiplier 9", 1, eR5plMultiplier, 0, {1, 0, 9, 0, 0}, {1, 0, 9, 0, 0}, false},
        {"multiplier while dead", 1, eR5plMultiplier, 0, {0, 0, 3, 0, 0}, {0, 0, 3, 0, 0}, false},
        {"mega multiplier", 1, eR5plMegaMultiplier, 0, {1, 0, 3, 0, 0}, {1, 0, 9, 0, 0}, false},
        {"reset multiplier", 1, eR5plResetMultiplier, 0, {1, 0, 6, 0, 0}, {1, 0, 0, 0, 0}, false},
        {"enemy killed", 1, eR5plEnemyKilled, 20, {1, 0, 0, 0, 4}, {1, 0, 0, 0, 5}, false},
        {"enemy kind past the table", 1, eR5plEnemyKilled, 21, {1, 0, 0, 0, 4}, {1, 0, 0, 0, 4}, false},
    };
    for (SRow const& r : aRows)
    {
        // Each row gets a new manager, so a Dead state or a count left by one row cannot affect
        // the next.
        SR5plManager m;
        ASSERT_TRUE(m.m_bReady);
        // The host is asked for the difficulty when damage is taken, so setting it after the
        // initialisation is early enough.
        m.m_Host.m_uDifficulty = r.m_uDifficulty;
        CKR5GameStructure& s = m.Structure();
        // The fields are written directly, without the pickup methods, so a row can start from
        // values such as health 200 that pickups would cap.
        s.m_uPlayerHealth = r.m_Before.m_uHealth;
        s.m_uPlayerShield = r.m_Before.m_uShield;
        s.m_u16Multiplier = r.m_Before.m_u16Multiplier;
        s.m_uHelmets = r.m_Before.m_uHelmets;
        s.m_uEnemiesKilled = r.m_Before.m_uKills;
        CKR5GameManager& g = m.m_Manager;
        switch (r.m_eOp)
        {
        case eR5plDamage: g.ExtPlayerTakeDamage(static_cast<unsigned char>(r.m_uArgument)); break;
        case eR5plDamageFull: g.ExtPlayerTakeDamage(static_cast<unsigned char>(r.m_uArgument), true); break;
        case eR5plKill: g.ExtPlayerKillPlayer(); break;
        case eR5plHealth: g.ExtPlayerTakeHealth(); break;
        case eR5plShield: g.ExtPlayerTakeShield(); break;
        case eR5plHelmet: g.ExtPlayerTakeHelmet(); break;
        case eR5plHelmets: g.ExtPlayerTakeHelmet(r.m_uArgument); break;
        case eR5plMegaHelmet: g.ExtPlayerTakeMegaHelmet(); break;
        case eR5plDecrease: g.ExtPlayerDeacreaseHelmet(r.m_uArgument); break;
        case eR5plWithdraw: g.ExtPlayerWithdrawMoney(r.m_uArgument); break;
        case eR5plMultiplier: g.ExtPlayerTakeMultiplier(); break;
        case eR5plMegaMultiplier: g.ExtPlayerTakeMegaMultiplier(); break;
        case eR5plResetMultiplier: g.ExtPlayerResetMultiplier(); break;
        case eR5plEnemyKilled: g.ExtAnEnemyHasBeenKilled(static_cast<unsigned char>(r.m_uArgument)); break;
        }
        EXPECT_EQ(s.m_uPlayerHealth, r.m_After.m_uHealth) << r.m_szWhat;
        EXPECT_EQ(s.m_uPlayerShield, r.m_After.m_uShield) << r.m_szWhat;
        EXPECT_EQ(s.m_u16Multiplier, r.m_After.m_u16Multiplier) << r.m_szWhat;
        EXPECT_EQ(s.m_uHelmets, r.m_After.m_uHelmets) << r.m_szWhat;
        EXPECT_EQ(s.m_uEnemiesKilled, r.m_After.m_uKills) << r.m_szWhat;
        // The state tells a death that happened in this call from one that was already there. The
        // row starting with 0 health and 0 shield stays in no state, because the damage returns
        // before any state change.
        EXPECT_EQ(g.GetCurrentState(), r.m_bDead ? eR5GMDead : eR5GMNoState) << r.m_szWhat;
        EXPECT_EQ(g.ExtPlayerGetMoney(), r.m_After.m_uHelmets) << r.m_szWhat;
        EXPECT_EQ(g.ExtPlayerGetMultipliers(), r.m_After.m_u16Multiplier) << r.m_szWhat;
        // 999999 is the helmet maximum, and only that exact count reports the tilt.
        EXPECT_EQ(g.ExtPlayerHelmetTiltReached(), r.m_After.m_uHelmets == 999999) << r.m_szWhat;
    }
}

// The common base's slots answer from health + shield once a structure exists.
TEST(CKR5GameManagerPlayer, DeathAndTotalHealthFollowHealthAndShield)
{
    struct SRow
    {
        uint32_t m_uHealth, m_uShield;
        bool m_bDead;
        unsigned char m_u8Total;
    };
    // The rows cover both zero, each one alone, a plain sum of 16 + 12 = 28, and 400 + 12 = 412,
    // which saturates at 255.
    SRow const aRows[] = {{0, 0, true, 0}, {0, 3, false, 3}, {5, 0, false, 5}, {16, 12, false, 28}, {400, 12, false, 255}};
    SR5plManager m;
    ASSERT_TRUE(m.m_bReady);
    // The calls go through a reference to the common base, so they also check that the manager's
    // versions override the base's.
    IKCommonGameManager& base = m.m_Manager;
    for (SRow const& r : aRows)
    {
        m.Structure().m_uPlayerHealth = r.m_uHealth;
        m.Structure().m_uPlayerShield = r.m_uShield;
        EXPECT_EQ(base.ExtPlayerIsDead(), r.m_bDead) << r.m_uHealth << "+" << r.m_uShield;
        EXPECT_EQ(base.ExtPlayerGetTotalHealth(), r.m_u8Total) << r.m_uHealth << "+" << r.m_uShield;
    }
    // Only combo 1 is marked, so the other two queries have to answer false.
    m.Structure().m_abCombosAcquired[1] = 1;
    EXPECT_FALSE(m.m_Manager.ExtIsComboAcquired(0));
    EXPECT_TRUE(m.m_Manager.ExtIsComboAcquired(1));
    EXPECT_FALSE(m.m_Manager.ExtIsComboAcquired(3));
}

TEST(CKR5GameManagerPlayer, WithoutAStructureNothingChangesAndTheBasesAnswersStand)
{
    CKTestWorld world;
    // InitializeManager is left out on purpose of the test: every call below has to cope with a
    // null structure.
    CKR5GameManager manager;  // not initialised: no structure
    IKCommonGameManager& base = manager;
    manager.ExtPlayerTakeDamage(5);
    manager.ExtPlayerKillPlayer();
    manager.ExtPlayerTakeHelmet();
    manager.ExtPlayerTakeMultiplier();
    manager.ExtAnEnemyHasBeenKilled(1);
    EXPECT_FALSE(base.ExtPlayerIsDead());
    // 255 and "not dead" are the common base's own answers, which stand while there is no
    // structure.
    EXPECT_EQ(base.ExtPlayerGetTotalHealth(), 255);
    EXPECT_TRUE(manager.ExtIsComboAcquired(0));
    // Index 7 is acquired here as well, because the missing structure is tested before the index
    // range.
    EXPECT_TRUE(manager.ExtIsComboAcquired(7));
    EXPECT_EQ(manager.ExtPlayerGetMoney(), 0u);
    EXPECT_EQ(manager.ExtPlayerGetMultipliers(), 0u);
    EXPECT_FALSE(manager.ExtPlayerHelmetTiltReached());
    EXPECT_EQ(manager.ExtGetHeroInitialState(0), nullptr);
    EXPECT_EQ(manager.GetCurrentState(), eR5GMNoState);
}

// The host's HUD hears of the punch level only while the in-game interface runs.
TEST(CKR5GameManagerPlayer, PunchLevelReachesTheHudOnlyWithTheInGameInterface)
{
    // Records the calls in order with both arguments, so the test can compare the whole sequence
    // at once.
    class CHud : public qIZ4HudCallback
    {
    public:
        void OnKNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio) override
        {
            m_Calls.push_back({a_uLevel, a_fRatio});
        }
        std::vector<std::pair<unsigned, float>> m_Calls;
    };
    CKTestWorld world;
    CHud hud;
    // The callback is set through a static function and points to a local object, so it has to be
    // taken back before the test ends.
    qCZ4HudBridge::SetHudCallback(&hud);
    CKR5GameManager manager;
    manager.ExtNotifyPunchLevel(2, 0.5f);
    manager.ExtPlayerBurstIntoFlame();  // nothing to show it on
    // Neither call may reach the HUD while the manager has no in-game interface.
    EXPECT_TRUE(hud.m_Calls.empty());
    CKR5FlashInGame inGame;
    manager.m_pFlashInGame = &inGame;
    manager.ExtNotifyPunchLevel(2, 0.5f);
    // Level 0 with ratio 0 must also arrive: the relay passes zero values on and does not filter
    // them.
    manager.ExtNotifyPunchLevel(0, 0.0f);
    EXPECT_EQ(hud.m_Calls, (std::vector<std::pair<unsigned, float>>{{2, 0.5f}, {0, 0.0f}}));
    // The interface is a local declared after the manager and is destroyed first, so the manager's
    // pointer is cleared before that.
    manager.m_pFlashInGame = nullptr;
    qCZ4HudBridge::SetHudCallback(nullptr);
}

// A spawn point's level record after the base's (no camera beacon, no
// effect, no triggers): the beacons, n pairs, the preset reference.
std::vector<unsigned char> R5plSpawnRecord(uint8_t a_u8Pairs, IKSerializable* a_pPreset)
{
    CKTestMemFile w;
    // All bits set stands for the absence of a beacon, here for the camera and below for hero 1.
    uint32_t const u32NoBeacon = 0xFFFFFFFF;
    uint32_t const u32NoTriggers = 0;
    w.Write(&u32NoBeacon, 4);
    KWriteReference(&w, nullptr);
    w.Write(&u32NoTriggers, 4);
    // Three addresses of 4 bytes, one for each hero, with the beacon number in the last byte. Hero
    // 0 gets beacon 1, hero 1 has none, and hero 2 gets the all-zero address.
    uint8_t const au8Beacons[12] = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    w.Write(au8Beacons, 12);
    w.Write(&a_u8Pairs, 1);
    for (uint8_t u = 0; u < a_u8Pairs; ++u)
    {
        // Read first: hero n - 1, whose pair is (10 + hero, 20 + hero).
        uint8_t const u8Hero = static_cast<uint8_t>(a_u8Pairs - 1 - u);
        // With 3 pairs the bytes written are (12, 22), (11, 21), (10, 20), for heroes 2, 1 and 0.
        // The leader values differ by hero, so a pair stored in the wrong place shows up.
        uint8_t const au8Pair[2] = {static_cast<uint8_t>(10 + u8Hero), static_cast<uint8_t>(20 + u8Hero)};
        w.Write(au8Pair, 2);
    }
    KWriteReference(&w, a_pPreset);
    return w.m_Bytes;
}

TEST(CKR5SpawnPoint, RecordPairsTheLastHeroFirstAndDropsHeroesPastTheThree)
{
    CKTestWorld world;
    CKR5GameModule preset;  // any object: the preset's class checks itself
    struct SRow
    {
        uint8_t m_u8Pairs;
        uint8_t m_au8Leaders[3];
    };
    // With 5 pairs the first two read belong to heroes 4 and 3 and are dropped, and the remaining
    // three fill heroes 2 to 0. With 1 pair only hero 0 is set, and the others keep 0.
    SRow const aRows[] = {{0, {0, 0, 0}}, {1, {10, 0, 0}}, {3, {10, 11, 12}}, {5, {10, 11, 12}}};
    for (SRow const& r : aRows)
    {
        CKR5SpawnPoint spawn;
        spawn.m_u32Flags = c_u32GameObjectResident;  // a level reads only its level part
        CKTestMemFile f(R5plSpawnRecord(r.m_u8Pairs, &preset));
        ASSERT_EQ(spawn.Load(&f, eSerializationLevel), 1) << int(r.m_u8Pairs);
        // The whole record must be consumed, dropped pairs included. If they were not read, the
        // preset reference after them would be taken from the wrong position.
        EXPECT_EQ(f.Tell(), int(f.m_Bytes.size())) << int(r.m_u8Pairs);
        EXPECT_EQ(spawn.m_pWeatherPreset, &preset);
        EXPECT_EQ(spawn.m_auHeroBeacons[0][3], 1);
        EXPECT_EQ(spawn.m_auHeroBeacons[1][0], 0xFF);
        for (unsigned u = 0; u < 3; ++u)
        {
            EXPECT_EQ(spawn.m_aHeroInitialStates[u].m_u8LeaderIndex, r.m_au8Leaders[u]) << int(r.m_u8Pairs) << " " << u;
            // The player value was written 10 above the leader value, so leader 11 goes with
            // player 21. A leader of 0 marks a hero without a pair, whose player index is 0 too.
            EXPECT_EQ(spawn.m_aHeroInitialStates[u].m_u8PlayerIndex, r.m_au8Leaders[u] ? r.m_au8Leaders[u] + 10 : 0)
                << int(r.m_u8Pairs) << " " << u;
        }
        spawn.DestroyLevelData();
        EXPECT_EQ(spawn.m_pWeatherPreset, nullptr);
    }
    // Cut anywhere: 0, and the spawn point's own fields as they were.
    std::vector<unsigned char> const vFull = R5plSpawnRecord(3, &preset);
    // Tries every length from nothing up to one byte short of the full record, so the end of the
    // file falls once inside or before each field.
    for (size_t uCut = 0; uCut < vFull.size(); ++uCut)
    {
        CKR5SpawnPoint spawn;
        spawn.m_u32Flags = c_u32GameObjectResident;
        CKTestMemFile f(std::vector<unsigned char>(vFull.begin(), vFull.begin() + long(uCut)));
        EXPECT_EQ(spawn.Load(&f, eSerializationLevel), 0) << uCut;
        // The full record holds 1 in this byte, and 0xFF is the value before loading. A load that
        // stored the beacons and failed later would be caught here.
        EXPECT_EQ(spawn.m_auHeroBeacons[0][3], 0xFF) << uCut;
        // Hero 2 has the first pair in the record, so it is the first state that an early write
        // would change.
        EXPECT_EQ(spawn.m_aHeroInitialStates[2].m_u8LeaderIndex, 0) << uCut;
        EXPECT_EQ(spawn.m_pWeatherPreset, nullptr) << uCut;
    }
}

// One beacon set (slot 0) in sector 0, kluster 0 of a beacon service, with
// 8-byte beacons: position in tenths, then the heading byte.
struct SR5plBeacons
{
    // Each inner vector must hold four numbers: x, y and z in tenths, then the heading, which has
    // to fit a signed byte.
    explicit SR5plBeacons(std::vector<std::vector<int16_t>> const& a_Beacons)
    {
        m_Bytes.assign(a_Beacons.size() * 8, 0);
        for (size_t i = 0; i < a_Beacons.size(); ++i)
        {
            // Six bytes are the three 16-bit coordinates. The heading follows at byte 6, and byte
            // 7 stays 0.
            std::memcpy(&m_Bytes[i * 8], a_Beacons[i].data(), 6);
            // Going through the signed byte first keeps negative headings: -128 is stored as 0x80.
            m_Bytes[i * 8 + 6] = static_cast<uint8_t>(static_cast<int8_t>(a_Beacons[i][3]));
        }
        // The set points into the vector's storage, so m_Bytes must not be resized after this.
        m_Set.m_pBeacons = m_Bytes.data();
        m_Set.m_u32NbBeacons = uint32_t(a_Beacons.size());
        m_Set.m_u8BeaconSize = 8;
        m_Set.m_u8BitsPerBeacon = 1;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16NbSetSlots = 1;
        m_Kluster.m_ui16SetParam = 1;
        m_apKlusters[0] = &m_Kluster;
        m_aSectors[0].m_ppKlusters = m_apKlusters;
        m_aSectors[0].m_u32NbKlusters = 1;
        m_aSectors[0].m_pLiveBits = m_au8Bits;
        m_aSectors[0].m_u32NbLiveBits = 64;
        m_Service.m_pSectors = m_aSectors;
        m_Service.m_u32NbSectors = 1;
    }
    // The sets, the index and the sectors are members of this fixture and not allocations of the
    // service, so the pointers are cleared before the service and the kluster are destroyed.
    ~SR5plBeacons()
    {
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    // A copy would still point into the members of the object it was made from, so copying is
    // ruled out.
    SR5plBeacons(SR5plBeacons const&) = delete;
    SR5plBeacons& operator=(SR5plBeacons const&) = delete;

    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconSector m_aSectors[1];
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_apKlusters[1] = {nullptr};
    CKBeaconSet m_Set;
    // Slot 0 leads to set 0, the only set there is.
    char m_acIndex[1] = {0};
    std::vector<uint8_t> m_Bytes;
    uint8_t m_au8Bits[8] = {};
};

TEST(CKR5SpawnPoint, HeroesArePlacedFromTheirResolvedBeacons)
{
    SR5plManager m;
    ASSERT_TRUE(m.m_bReady);
    CKR5SpawnPoint spawn;
    auto SetBeacon = [&spawn](unsigned a_uHero, uint8_t a_u8Beacon) {
        // The three zeros choose the fixture's only sector, kluster and slot, and the last byte is
        // the beacon within the set.
        uint8_t const au8Address[4] = {0, 0, 0, a_u8Beacon};
        std::memcpy(spawn.m_auHeroBeacons[a_uHero], au8Address, 4);
    };
    SetBeacon(0, 1);
    SetBeacon(1, 9);  // no such beacon
    spawn.m_aHeroInitialStates[0].m_u8LeaderIndex = 2;
    spawn.m_aHeroInitialStates[0].m_u8PlayerIndex = 1;
    // Without a beacon service nothing resolves.
    EXPECT_EQ(spawn.ExtGetHeroInitialState(0), nullptr);
    {
        // Beacon 1 lies at (15, -20, 305) in tenths, which is (1.5, -2.0, 30.5), with heading 64.
        // The braces limit the service's life, so the last check of the test runs without one
        // again.
        SR5plBeacons beacons({{0, 0, 0, 0}, {15, -20, 305, 64}, {0, 0, 0, -128}});
        struct SRow
        {
            uint8_t m_u8Hero;
            bool m_bFound;
        };
        // Hero 1 asks for beacon 9 of a set of three. Hero 2 has not been given an address yet. 3
        // and 255 lie past the three heroes and must be refused before any array is read.
        SRow const aRows[] = {{0, true}, {1, false}, {2, false}, {3, false}, {255, false}};
        for (SRow const& r : aRows)
        {
            SHeroInitialState const* pState = spawn.ExtGetHeroInitialState(r.m_u8Hero);
            EXPECT_EQ(pState != nullptr, r.m_bFound) << int(r.m_u8Hero);
        }
        SHeroInitialState const* pState = spawn.ExtGetHeroInitialState(0);
        ASSERT_NE(pState, nullptr);
        // The answer points into the spawn point itself. Position and direction are filled in
        // there, while the leader and player indices set earlier must survive.
        EXPECT_EQ(pState, &spawn.m_aHeroInitialStates[0]);
        EXPECT_FLOAT_EQ(pState->m_vPosition.x, 1.5f);
        EXPECT_FLOAT_EQ(pState->m_vPosition.y, -2.0f);
        EXPECT_FLOAT_EQ(pState->m_vPosition.z, 30.5f);
        // 64 steps of pi / 128: a quarter turn, facing +x.
        EXPECT_NEAR(pState->m_vDirection.x, 1.0f, 1e-6f);
        // Compared exactly: the heading turns about the vertical axis, so the direction has no y
        // part, not even a rounding error.
        EXPECT_EQ(pState->m_vDirection.y, 0.0f);
        EXPECT_NEAR(pState->m_vDirection.z, 0.0f, 1e-6f);
        EXPECT_EQ(pState->m_u8LeaderIndex, 2);
        EXPECT_EQ(pState->m_u8PlayerIndex, 1);
        // Hero 2 on the beacon with heading -128: facing -z.
        SetBeacon(2, 2);
        pState = spawn.ExtGetHeroInitialState(2);
        ASSERT_NE(pState, nullptr);
        EXPECT_NEAR(pState->m_vDirection.x, 0.0f, 1e-6f);
        // The heading -128 times pi / 128 is -pi, half a turn, which gives sine 0 for x and cosine
        // -1 for z.
        EXPECT_NEAR(pState->m_vDirection.z, -1.0f, 1e-6f);

        // Through the manager: the current spawn point's answer.
        EXPECT_EQ(m.m_Manager.ExtGetHeroInitialState(0), nullptr);
        m.Structure().SetCurrentSpawnPoint(&spawn);
        EXPECT_EQ(m.m_Manager.ExtGetHeroInitialState(0), &spawn.m_aHeroInitialStates[0]);
        EXPECT_EQ(m.m_Manager.ExtGetHeroInitialState(1), nullptr);
        CKGameSpawnPoint plain;  // a spawn point of another class places nobody
        m.Structure().SetCurrentSpawnPoint(&plain);
        EXPECT_EQ(m.m_Manager.ExtGetHeroInitialState(0), nullptr);
        // Both spawn points are locals that are destroyed before the manager, so the structure
        // must not keep a pointer to either.
        m.Structure().SetCurrentSpawnPoint(nullptr);
    }
    // The beacon service went with the block, and hero 0, which resolved inside it, is not found
    // any more.
    EXPECT_EQ(spawn.ExtGetHeroInitialState(0), nullptr);
}

// A stage that stands for the loaded level.
class CR5plCurrentStage : public CKR5GameStage
{
public:
    // Answering true makes this stage the one that belongs to the loaded level, whatever that
    // level is.
    bool GetMatchesThisLevel() override { return true; }
};

TEST(CKR5SpawnPoint, ArrivalDoesNothingInTheMenuLevel)
{
    SR5plManager m;
    ASSERT_TRUE(m.m_bReady);
    // A level whose sector 0 is flagged: the base's arrival answers true there.
    CKLevel level;
    CKSector sector;
    sector.m_ui16Flags = 1;
    // Allocated with calloc to go with the free at the end of the test. The sector itself is a
    // local and only its pointer is stored.
    level.m_vpSectors = static_cast<CKSector**>(std::calloc(1, sizeof(CKSector*)));
    level.m_vpSectors[0] = &sector;
    level.m_ui32NbSectors = 1;
    m.m_World.m_pPages->SetCurrentLevel(&level);
    CR5plCurrentStage stage;
    stage.InitializeGameData();
    stage.m_pStructure = &m.Structure();
    m.Structure().m_aStages.Add(&stage);
    CKR5SpawnPoint spawn;
    spawn.m_pStage = &stage;
    spawn.m_i32Sector = 0;
    // Takes the menu's place in some rows: a menu stage that is not the spawn point's stage lets
    // the arrival proceed.
    CKR5GameStage other;
    // The level's weather centre: its default preset becomes the spawn
    // point's (the last place holding it), except in the menu level.
    CKWeatherPreset day, night, working, unlisted;
    // The night preset is listed at 1 and 2, so an expected default of 2 proves that the last
    // place is the one taken.
    CKWeatherPreset* apPresets[3] = {&day, &night, &night};
    CKHkWeatherCenter center;
    center.m_ppPresets = apPresets;
    center.m_u8PresetCount = 3;
    center.m_pWorkingPreset = &working;
    center.SetDefaultState(false);
    m.m_Manager.m_pWeatherCenter = &center;
    spawn.m_pWeatherPreset = &night;
    struct SRow
    {
        CKR5GameStage* m_pMenuStage;
        bool m_bAnswer;
        uint8_t m_u8Default;
    };
    // When the spawn point's stage is the menu stage, the arrival answers false and the default
    // stays 0. With another menu stage, or none, it answers true and the default becomes 2.
    SRow const aRows[] = {{&stage, false, 0}, {&other, true, 2}, {nullptr, true, 2}};
    for (SRow const& r : aRows)
    {
        // The default goes back to its start for each row, so the 2 from one row cannot pass for
        // the result of the next.
        center.SetDefaultState(false);
        m.m_Manager.m_apLevelStages[0] = r.m_pMenuStage;
        EXPECT_EQ(spawn.ApplyToLevel(), r.m_bAnswer) << (r.m_pMenuStage == &stage);
        EXPECT_EQ(center.BottomPreset(), r.m_u8Default) << (r.m_pMenuStage == &stage);
        EXPECT_EQ(center.m_u8CurrentPreset, r.m_u8Default) << "the bottom request is shown";
    }
    // A preset the centre does not list falls back to 0; a preset reference of
    // another class, or a centre that is none, changes nothing.
    spawn.m_pWeatherPreset = &unlisted;
    // The default was 2 after the last row, so reading 0 shows that the unlisted preset really was
    // applied as index 0.
    EXPECT_TRUE(spawn.ApplyToLevel());
    EXPECT_EQ(center.BottomPreset(), 0);
    spawn.m_pWeatherPreset = &other;
    uint8_t u8One = 1;
    // Moves the bottom preset to 1. Neither the fallback (0) nor the night preset (2) gives that
    // value, so an unwanted change in the two cases below is visible.
    center.MessageProc(115, &u8One);
    uint8_t const u8Before = center.BottomPreset();
    EXPECT_EQ(u8Before, 1);
    EXPECT_TRUE(spawn.ApplyToLevel());
    EXPECT_EQ(center.BottomPreset(), u8Before);
    spawn.m_pWeatherPreset = &night;
    // The manager's weather centre is now an object of another class, while the spawn point's
    // preset is a listed one again, so only the centre's class can stop the change.
    m.m_Manager.m_pWeatherCenter = &other;
    EXPECT_TRUE(spawn.ApplyToLevel());
    EXPECT_EQ(center.BottomPreset(), u8Before);
    m.m_Manager.m_pWeatherCenter = nullptr;
    spawn.m_pWeatherPreset = nullptr;
    // The preset table is a local array, so the centre lets go of it and of its count before it is
    // destroyed.
    center.m_ppPresets = nullptr;
    center.m_u8PresetCount = 0;
    m.m_Manager.m_apLevelStages[0] = nullptr;
    // The stage is a local too, and it goes before the manager. Emptying the list keeps the
    // structure from reaching it during DestroyManager.
    m.Structure().m_aStages.m_u32Count = 0;
    m.m_World.m_pPages->SetCurrentLevel(nullptr);
    // The level leaves the yellow pages first, then its sector table is freed and the pointer and
    // count are cleared, so nothing refers to the freed table.
    std::free(level.m_vpSectors);
    level.m_vpSectors = nullptr;
    level.m_ui32NbSectors = 0;
}

// The camera starts on the scene leaf of the first hero whose initial state
// names that hero itself as leader (the test group holds heroes 0 and 1).
TEST(CKR5SpawnPoint, TheCameraTargetIsTheFirstHeroLeadingItself)
{
    SR5plManager m;
    ASSERT_TRUE(m.m_bReady);
    khero::CTestHeroGroup group;
    khero::CTestHero aHeroes[2];
    CSGLeaf aLeaves[2];
    for (uint8_t u = 0; u < 2; ++u)
    {
        aHeroes[u].m_u8HeroIndex = u;
        // Reference 1 of a hero is its scene leaf, the object the camera target is compared with.
        aHeroes[u].m_apRefs[1] = &aLeaves[u];
        group.m_apTable[u] = &aHeroes[u];
    }
    CKR5GameStage stage;
    stage.m_pStructure = &m.Structure();
    CKR5SpawnPoint spawn;
    spawn.m_pStage = &stage;
    // The group is not registered yet, and the search has to end in null without one.
    EXPECT_EQ(spawn.GetCameraTarget(), nullptr) << "no hero group";
    // Place 1 of the manager's level objects is where it finds the hero group.
    m.m_Manager.m_apLevelObjects[1] = &group;
    struct SRow
    {
        uint8_t m_au8Leaders[3];
        int m_iTarget;  // the hero whose leaf is the target; -1 none
    };
    // In {1, 0, 0} heroes 0 and 1 name each other and hero 2 names hero 0, so nobody leads itself.
    // In {1, 0, 2} hero 2 does, but the group has no such hero and the target is none. In {0, 1,
    // 2} each one qualifies and the first wins.
    SRow const aRows[] = {
        {{0, 0, 0}, 0}, {{1, 1, 1}, 1}, {{1, 0, 0}, -1}, {{1, 0, 2}, -1}, {{0, 1, 2}, 0},
    };
    for (SRow const& r : aRows)
    {
        for (unsigned u = 0; u < 3; ++u)
        {
            spawn.m_aHeroInitialStates[u].m_u8LeaderIndex = r.m_au8Leaders[u];
        }
        EXPECT_EQ(spawn.GetCameraTarget(), r.m_iTarget < 0 ? nullptr : static_cast<IKSerializable*>(&aLeaves[r.m_iTarget]))
            << int(r.m_au8Leaders[0]) << int(r.m_au8Leaders[1]) << int(r.m_au8Leaders[2]);
    }
    m.m_Manager.m_apLevelObjects[1] = nullptr;
    for (khero::CTestHero& rHero : aHeroes)
    {
        // The leaves are declared after the heroes and are destroyed first, so the heroes drop
        // their references before that.
        rHero.m_apRefs[1] = nullptr;
    }
}
}  // namespace
