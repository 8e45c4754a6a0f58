// The profile kept in step with a game structure made of the game engine's
// own stages, modules and spawn points, with a recording front-end host for
// what only the game's structure adds (diamond helmets, health, helmets,
// combo multiplier) and for the play state's HUDs.
#include "bridge/qCZ4Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Common/Kernel/qCommandLine.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

namespace
{
// The helmet notice as the play state's message-box HUD receives it.
class qCZ4NoticeRecorder : public qCZ4MessageBoxHud
{
public:
    // Text and show go into one list, so a test can check that the text was set before the box
    // appeared.
    void ChangeCasque(qCTStr<char> const& a_rsText) override
    {
        m_vNotices.push_back("text " + std::string(a_rsText.m_sz, a_rsText.GetLength()));
    }
    void ShowCasque() override { m_vNotices.push_back("show"); }
    std::vector<std::string> m_vNotices;
};

// Counts direct calls on the structure. The cases expect 0, because the profile has to go through
// the front-end host, which records its own ApplyGameStateToLevel.
class qCZ4CountingStructure : public CKDefaultGameStructure
{
public:
    void ApplyGameStateToLevel() override { ++m_uApplied; }
    unsigned int m_uApplied = 0;
};

struct qSKObjectDesc
{
    char const* m_szName;
    bool m_bState;
};

// One stage as a test writes it, with bare names; AddStage puts the engine's prefixes in front,
// which the profile then has to strip again.
struct qSKStageDesc
{
    char const* m_szName;               // without "STG_"
    std::vector<qSKObjectDesc> m_vModules;
    std::vector<qSKObjectDesc> m_vHelmets;
    std::vector<char const*> m_vSpawnPoints;
};

// A game structure reached through the yellow pages' game manager; diamond
// helmets reach the profile through the recording host.
class qCZ4SyncWorld
{
public:
    // The structure, manager and yellow pages are joined before the stages are added, so the
    // profile can reach the finished world through g_pYellowPages as it does in play.
    explicit qCZ4SyncWorld(std::vector<qSKStageDesc> const& a_rvStages)
    {
        m_oManager.m_pGameStructure = &m_oStructure;
        m_oStructure.m_pGameManager = &m_oManager;
        m_oPages.SetKGameManager(&m_oManager);
        m_oHost.m_pPlayMessageBoxHud = &m_oNotices;
        for (qSKStageDesc const& r : a_rvStages)
            AddStage(r);
    }
    // The manager is declared after the pages and is therefore destroyed before them, so the pages
    // must let go of it first.
    ~qCZ4SyncWorld() { m_oPages.SetKGameManager(nullptr); }

    CKGameStage& AddStage(qSKStageDesc const& a_r)
    {
        // The stages, modules and spawn points live in std::list because the engine arrays and the
        // host's map keep their addresses, and a list does not move its elements when it grows.
        CKGameStage& roStage = m_lStages.emplace_back();
        Name(roStage, "STG_", a_r.m_szName);
        roStage.m_pStructure = &m_oStructure;
        m_oStructure.m_aStages.Add(&roStage);
        for (qSKObjectDesc const& m : a_r.m_vModules)
            AddModule(roStage, m.m_szName, m.m_bState);
        for (qSKObjectDesc const& h : a_r.m_vHelmets)
        {
            // A helmet is built from a module object but goes only into the host's map, not into
            // the stage's module array. The profile must therefore find it through the front end.
            CKGameModule& roHelmet = m_lObjects.emplace_back();
            Name(roHelmet, "DiamondHe_", h.m_szName);
            roHelmet.SetStateBit(h.m_bState);
            m_oHost.m_mDiamondHelmets[&roStage].push_back(&roHelmet);
        }
        for (char const* sz : a_r.m_vSpawnPoints)
        {
            CKGameSpawnPoint& roSpawnPoint = m_lSpawnPoints.emplace_back();
            Name(roSpawnPoint, "SpawnPoint_01", sz);
            roSpawnPoint.m_pStage = &roStage;
            roStage.m_aSpawnPoints.Add(&roSpawnPoint);
        }
        return roStage;
    }
    CKGameModule& AddModule(CKGameStage& a_roStage, char const* a_szName, bool a_bState)
    {
        CKGameModule& roModule = m_lObjects.emplace_back();
        Name(roModule, "GameModule__", a_szName);
        roModule.SetStateBit(a_bState);
        roModule.m_pStage = &a_roStage;
        a_roStage.m_aModules.Add(&roModule);
        return roModule;
    }
    // Fills in the name and its length the way the engine's objects carry them. The full name with
    // its prefix has to stay shorter than c_iMaxName, since the stored length is that of the uncut
    // text.
    static void Name(IKGameObject& a_ro, char const* a_szPrefix, char const* a_szName)
    {
        std::string const s = std::string(a_szPrefix) + a_szName;
        std::strncpy(a_ro.m_szName, s.c_str(), IKGameObject::c_iMaxName);
        a_ro.m_i16NameLength = static_cast<int16_t>(s.size());
    }
    CKGameStage& Stage(unsigned int a_u) { return *m_oStructure.m_aStages[a_u]; }
    // Both indices must exist; the map would create an empty list for a stage that has no helmets.
    IKGameObject& Helmet(unsigned int a_uStage, unsigned int a_u) { return *m_oHost.m_mDiamondHelmets[&Stage(a_uStage)][a_u]; }
    CKGameSpawnPoint* SpawnPoint(char const* a_szShortName)
    {
        // 13 is the length of the prefix SpawnPoint_01 that AddStage puts before the name. A name
        // that is not found gives null.
        for (CKGameSpawnPoint& r : m_lSpawnPoints)
            if (std::string(r.m_szName + 13) == a_szShortName)
                return &r;
        return nullptr;
    }

    CKTestYellowPages m_oPages;
    CDefaultGameManager m_oManager;
    qCZ4CountingStructure m_oStructure;
    std::list<CKGameStage> m_lStages;
    std::list<CKGameModule> m_lObjects;
    std::list<CKGameSpawnPoint> m_lSpawnPoints;
    qCZ4NoticeRecorder m_oNotices;
    qCZ4RecordingFrontEndHost m_oHost;
};

// Puts a stored entry into a module or helmet list, as if a profile had been loaded. It is created
// with qZ4NewProfileObject, as the rebuild creates its own, because the rebuild may destroy it.
qCZ4Module* AddProfileModule(qCTVector<qCZ4Module*>& a_rvp, char const* a_szName, bool a_bState)
{
    qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
    p->m_sShortName = a_szName;
    p->m_bState = a_bState;
    a_rvp.AddParam(p);
    return p;
}

qCZ4GameStage& AddProfileStage(qCZ4Profile& a_ro, char const* a_szName)
{
    qCZ4GameStage* const p = qZ4NewProfileObject<qCZ4GameStage>();
    p->m_sName = a_szName;
    a_ro.m_vpGameStages.AddParam(p);
    return *p;
}

// Writes the whole profile as one line in list order, so a single comparison covers names, order
// and states. A plus means set and a minus not set; modules, helmets and spawn points are parted
// by bars, as in "Nowhere-[ C- | H3- | Far-u ] ".
std::string Names(qCZ4Profile const& a_ro)
{
    std::string s;
    for (qCZ4GameStage const* pStage : a_ro.m_vpGameStages)
    {
        s += std::string(pStage->m_sName.m_sz) + (pStage->m_bState ? "+" : "-") + "[";
        for (qCZ4Module const* p : pStage->m_vpGameModules)
            s += std::string(" ") + p->m_sShortName.m_sz + (p->m_bState ? "+" : "-");
        s += " |";
        for (qCZ4Module const* p : pStage->m_vpDiamondHelmets)
            s += std::string(" ") + p->m_sShortName.m_sz + (p->m_bState ? "+" : "-");
        s += " |";
        // Spawn points carry a second mark, u for unlocked and l for locked.
        for (qCZ4ModuleSpawnpoint const* p : pStage->m_vpSpawnPoints)
            s += std::string(" ") + p->m_sShortName.m_sz + (p->m_bState ? "+" : "-") + (p->m_bIsUnlock ? "u" : "l");
        s += " ] ";
    }
    return s;
}

bool Completed(qCZ4Profile const& a_ro, unsigned int a_uType)
{
    return a_ro.m_oAchievementProgress.m_abCompleted[a_uType];
}

// The progressive achievements have their own array, so the type is shifted by the first of them.
// A lower type would wrap around and must not be passed.
unsigned int Statistic(qCZ4Profile const& a_ro, unsigned int a_uType)
{
    return a_ro.m_oAchievementProgress.m_auCurrentProgression[a_uType - qSZ4Achievement::c_uFirstProgressive];
}

// Covers the four flags that CopyFromKR5Structure can raise.
bool AnyDirty(qCZ4Profile const& a_ro)
{
    return a_ro.m_bModulesDirty || a_ro.m_bSpawnPointDirty || a_ro.m_bHelmetsDirty || a_ro.m_bDiamondHelmetsDirty;
}

// Venice's settings: a challenge of three modules and two described helmets.
class qCZ4VeniceSettings
{
public:
    // Registers itself for Venice on construction and withdraws in the destructor, so a case has
    // these settings only while its object lives. The place in the array is the grade: Ch_G at
    // index 2 is the gold module.
    qCZ4VeniceSettings()
    {
        m_o.m_uZoneId = qSZ4GameStages::Venice;
        m_o._AddChalenge();
        m_o.m_vpChalenges[0]->m_asModuleShortNames[0] = "Ch_B";
        m_o.m_vpChalenges[0]->m_asModuleShortNames[1] = "Ch_S";
        m_o.m_vpChalenges[0]->m_asModuleShortNames[2] = "Ch_G";
        // H2 is described twice on purpose, to show that each description brings its own notice.
        // The titles stay unset, hence the empty quotes in the expected text.
        for (char const* sz : {"H2", "H2"})
        {
            m_o._AddDiamondHelmet();
            m_o.m_vpDiamondHelmets[m_o.m_vpDiamondHelmets.GetLength() - 1]->m_sDiamondHelmetShortName = sz;
        }
        qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&m_o, qSZ4GameStages::Venice);
    }
    ~qCZ4VeniceSettings() { qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&m_o, qSZ4GameStages::Venice); }
    qCZ4GameZoneSettingGo m_o;
};

// Venice with a challenge, two helmets and two spawn points; a stage of no zone after it.
std::vector<qSKStageDesc> const c_vWorld = {
    {"Niv_Venice",
     {{"A", true}, {"B", false}, {"Ch_B", false}, {"Ch_S", false}, {"Ch_G", false}, {"my_postcard_1", false},
      {"Louxor_Boss_telepherique", false}, {"ACH_MAMA_MIA", false}, {"ACH_NOPE", false}},
     {{"H1", true}, {"H2", false}},
     {"Dock", "Gate"}},
    {"Nowhere", {{"C", false}}, {{"H3", false}}, {"Far"}},
};

// The index fits both the engine's array and the profile's list, since AddStage keeps the order
// and the rebuild follows it. Callers use the result directly as an index, so the name must be one
// of the first stage's modules.
unsigned int ModuleIndex(char const* a_sz)
{
    for (unsigned int u = 0; u < c_vWorld[0].m_vModules.size(); ++u)
        if (std::string(c_vWorld[0].m_vModules[u].m_szName) == a_sz)
            return u;
    return 0xFFFFFFFFu;
}
} // namespace

// Runs a table of cases, each on a world and a profile of its own, so no state carries over from
// one to the next.
TEST(qCZ4ProfileSync, EdgeCases)
{
    struct qSCase
    {
        char const* m_szWhat;
        std::function<void(qCZ4SyncWorld&, qCZ4Profile&)> m_fCase;
    };
    // Changes one engine module of the first stage and then plays one frame, which is how the
    // profile learns of a change.
    auto const Flip = [](qCZ4SyncWorld& w, qCZ4Profile& o, char const* sz, bool b)
    {
        w.Stage(0).m_aModules[ModuleIndex(sz)]->SetStateBit(b);
        o.CopyFromKR5Structure();
    };
    qSCase const aCases[] = {
        {"a first start takes the engine's states, then writes them back",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             qCZ4VeniceSettings oSettings;
             // The profile starts without a spawn point, so the rebuild has to take this one from
             // the structure.
             w.m_oStructure.SetCurrentSpawnPoint(w.SpawnPoint("Gate"));
             w.Stage(0).SetStateBit(true);
             o.InitFromKR5Structure();
             o.ApplyToKR5Structure();
             // A and H1 are set because the engine had them set. The spawn points show -u, as new
             // ones start with their state off and unlocked.
             EXPECT_EQ(Names(o),
                       "Niv_Venice+[ A+ B- Ch_B- Ch_S- Ch_G- my_postcard_1- Louxor_Boss_telepherique- ACH_MAMA_MIA- "
                       "ACH_NOPE- | H1+ H2- | Dock-u Gate-u ] Nowhere-[ C- | H3- | Far-u ] ");
             ASSERT_NE(o.m_pCurrentSpawnPoint, nullptr);
             EXPECT_EQ(std::string(o.m_pCurrentSpawnPoint->m_sShortName.m_sz), "Gate");
             // Entries must be linked to the engine object at the same position, checked here for
             // one module, one helmet and one spawn point.
             EXPECT_EQ(o.m_vpGameStages[0]->m_vpGameModules[1]->GetLinkedKObject(), w.Stage(0).m_aModules[1]);
             EXPECT_EQ(o.m_vpGameStages[0]->m_vpDiamondHelmets[1]->GetLinkedKObject(), &w.Helmet(0, 1));
             EXPECT_EQ(o.m_vpGameStages[1]->m_vpSpawnPoints[0]->GetLinkedKObject(), w.SpawnPoint("Far"));
             EXPECT_TRUE(w.Stage(0).m_aModules[0]->GetStateBit());
             EXPECT_FALSE(w.Stage(0).m_aModules[1]->GetStateBit());
             EXPECT_TRUE(w.Helmet(0, 0).GetStateBit());
             EXPECT_EQ(w.m_oStructure.GetCurrentSpawnPoint(), w.SpawnPoint("Gate"));
             // Restart health 0; the level takes the state through the game's own manager, never directly.
             EXPECT_EQ(w.m_oHost.m_vCalls, (std::vector<std::string>{"SetHelmetCount 0", "ApplyGameStateToLevel"}));
             EXPECT_EQ(w.m_oStructure.m_uApplied, 0u);
             EXPECT_EQ(o.m_vpGameStages[0]->m_vChallengeRows.GetLength(), 1u);
             // The call belongs only to modules in a challenge row: the gold module has it and A,
             // which is in no row, does not.
             EXPECT_TRUE(o.m_vpGameStages[0]->m_vChallengeRows[0].m_apModules[2]->m_oStateChangedCall.IsSet());
             EXPECT_FALSE(o.m_vpGameStages[0]->m_vpGameModules[0]->m_oStateChangedCall.IsSet());
         }},
        {"a loaded profile wins at the rebuild, by stage name, and is written back",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             // Old has no counterpart and must vanish. The other two are stored in the opposite
             // order to the engine's, so matching by position would mix them up.
             AddProfileStage(o, "Old");
             qCZ4GameStage& roNowhere = AddProfileStage(o, "Nowhere");
             roNowhere.m_bState = true;
             AddProfileModule(roNowhere.m_vpGameModules, "C", true);
             qCZ4GameStage& roVenice = AddProfileStage(o, "Niv_Venice");
             // Gone exists only in the profile and is dropped, while A is stored as not set
             // although the engine has it set; the profile's value must win.
             AddProfileModule(roVenice.m_vpGameModules, "Gone", true);
             AddProfileModule(roVenice.m_vpGameModules, "A", false);
             AddProfileModule(roVenice.m_vpDiamondHelmets, "H1", false);
             // State set and locked are both the opposite of what a new spawn point gets, so
             // Dock+l in the result proves that the stored object was kept.
             qCZ4ModuleSpawnpoint* const pDock = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
             pDock->m_sShortName = "Dock";
             pDock->m_bState = true;
             pDock->m_bIsUnlock = false;
             roVenice.m_vpSpawnPoints.AddParam(pDock);
             o.m_pCurrentSpawnPoint = pDock;
             // A restart health other than 0 makes the rebuild send both health and shield to the
             // player, which gives the first two recorded calls.
             o.m_uRestartHealth = 8;
             o.m_uRestartShield = 2;
             o.m_uHelmets = 42;
             w.m_oStructure.SetCurrentSpawnPoint(w.SpawnPoint("Gate"));
             o.InitFromKR5Structure();
             o.ApplyToKR5Structure();
             // The order is now the engine's, and Old and Gone are missing. B, H2, Gate and the
             // others that were not stored come in with the values of new entries.
             EXPECT_EQ(Names(o),
                       "Niv_Venice-[ A- B- Ch_B- Ch_S- Ch_G- my_postcard_1- Louxor_Boss_telepherique- ACH_MAMA_MIA- "
                       "ACH_NOPE- | H1- H2- | Dock+l Gate-u ] Nowhere+[ C+ | H3- | Far-u ] ");
             // The pointer itself is compared: the spawn point is the same object, and it beat the
             // engine's Gate.
             EXPECT_EQ(o.m_pCurrentSpawnPoint, pDock);
             EXPECT_FALSE(w.Stage(0).m_aModules[0]->GetStateBit());
             EXPECT_TRUE(w.Stage(1).m_aModules[0]->GetStateBit());
             EXPECT_TRUE(w.Stage(1).GetStateBit());
             EXPECT_FALSE(w.Helmet(0, 0).GetStateBit());
             EXPECT_EQ(w.m_oStructure.GetCurrentSpawnPoint(), w.SpawnPoint("Dock"));
             EXPECT_EQ(o.m_uHealth, 8u);
             EXPECT_EQ(w.m_oHost.m_vCalls,
                       (std::vector<std::string>{"ExtSetPlayerHealth 8", "ExtSetPlayerShield 2", "SetHelmetCount 42",
                                                 "ApplyGameStateToLevel"}));
         }},
        {"a restart writes the profile back with the restored helmets and rebuilds nothing",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             o.InitFromKR5Structure();
             qCZ4GameStage const* const pVenice = o.m_vpGameStages[0];
             o.m_uRestartHelmets = 5;
             // 9 stands for helmets gathered since the last save point; the restart must go back
             // to 5, which the recorded SetHelmetCount shows.
             o.m_uHelmets = 9;
             w.Stage(0).m_aModules[0]->SetStateBit(false);   // the profile holds it done
             o.OnRestart();
             // The same stage object is still there, so the restart did not go through a rebuild.
             EXPECT_EQ(o.m_vpGameStages[0], pVenice);
             EXPECT_TRUE(w.Stage(0).m_aModules[0]->GetStateBit());
             EXPECT_EQ(w.m_oHost.m_vCalls, (std::vector<std::string>{"SetHelmetCount 5", "ApplyGameStateToLevel"}));
             EXPECT_EQ(w.m_oStructure.m_uApplied, 0u);
         }},
        {"postcards and the cable car boss change state without a flag; other modules set one",
         [Flip](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             o.InitFromKR5Structure();
             Flip(w, o, "my_postcard_1", true);
             Flip(w, o, "Louxor_Boss_telepherique", true);
             EXPECT_TRUE(o.m_vpGameStages[0]->m_vpGameModules[ModuleIndex("my_postcard_1")]->m_bState);
             EXPECT_TRUE(o.m_vpGameStages[0]->m_vpGameModules[ModuleIndex("Louxor_Boss_telepherique")]->m_bState);
             // The two states above did change, so clear flags here mean the modules were ignored
             // and not overlooked.
             EXPECT_FALSE(AnyDirty(o));
             Flip(w, o, "B", true);
             EXPECT_TRUE(o.m_bModulesDirty);
         }},
        {"ACH_ and a store id completes it when done; an unknown id or undone nothing",
         [Flip](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             // Set before the rebuild, so that the profile starts with it set and the next line
             // but one is a real change to not set.
             w.Stage(0).m_aModules[ModuleIndex("ACH_MAMA_MIA")]->SetStateBit(true);
             o.InitFromKR5Structure();
             Flip(w, o, "ACH_MAMA_MIA", false);
             EXPECT_FALSE(Completed(o, qSZ4Achievement::MamaMia));
             // The prefix matches but the id is not known, so the module is taken over and no
             // achievement may complete.
             Flip(w, o, "ACH_NOPE", true);
             for (unsigned int t = 0; t < qSZ4Achievement::Count; ++t)
                 EXPECT_FALSE(Completed(o, t)) << t;
             Flip(w, o, "ACH_MAMA_MIA", true);
             EXPECT_TRUE(Completed(o, qSZ4Achievement::MamaMia));
         }},
        {"a combo multiplier of 6 completes achievement 11, 5 does not",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             o.InitFromKR5Structure();
             // One below the threshold of 6.
             w.m_oHost.m_u16ComboMultiplier = 5;
             o.CopyFromKR5Structure();
             EXPECT_EQ(o.m_uComboMultiplier, 5u);
             EXPECT_FALSE(Completed(o, qSZ4Achievement::MaxiMulti));
             w.m_oHost.m_u16ComboMultiplier = 6;
             o.CopyFromKR5Structure();
             EXPECT_TRUE(Completed(o, qSZ4Achievement::MaxiMulti));
         }},
        {"an unknown -spawnpoint= with an unknown current spawn point leaves none",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             // This spawn point belongs to no stage, so the profile has no entry for it and its
             // name cannot be found.
             CKGameSpawnPoint& roElsewhere = w.m_lSpawnPoints.emplace_back();
             qCZ4SyncWorld::Name(roElsewhere, "SpawnPoint_01", "Elsewhere");
             w.m_oStructure.SetCurrentSpawnPoint(&roElsewhere);
             // The command line is reached through a global pointer. It is saved here and put back
             // below, because the line used by this case is a local object that ends with it.
             qCCommandLine* const pOldLine = *qCCommandLine::_GrabPointer();
             qCCommandLine oLine;
             char const* const aszArgs[] = {"zorb", "-spawnpoint=Nowhere"};
             // The count passed to Build includes the program name, so one option makes 2.
             oLine.Build(2, aszArgs);
             *qCCommandLine::_GrabPointer() = &oLine;
             // The debug name is tried first and the structure's spawn point second; neither is
             // known, so the profile ends up with none.
             o.InitFromKR5Structure();
             EXPECT_EQ(o.m_pCurrentSpawnPoint, nullptr);
             char const* const aszKnown[] = {"zorb", "-spawnpoint=Far"};
             oLine.Build(2, aszKnown);
             // The same rebuild with a known name: the debug spawn point is used although the
             // structure still points at Elsewhere.
             o.InitFromKR5Structure();
             EXPECT_EQ(o.m_pCurrentSpawnPoint, o.FindSpawnPoint("Far"_qs));
             *qCCommandLine::_GrabPointer() = pOldLine;
             // Afterwards, each frame follows the structure's current spawn point by short name.
             w.m_oStructure.SetCurrentSpawnPoint(w.SpawnPoint("Dock"));
             o.CopyFromKR5Structure();
             EXPECT_EQ(o.m_pCurrentSpawnPoint, o.FindSpawnPoint("Dock"_qs));
             EXPECT_TRUE(o.m_bSpawnPointDirty);
         }},
        {"the last helmet of a stage completes 14, raises statistic 23 and shows the notice",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             qCZ4VeniceSettings oSettings;
             // Added before the rebuild so that a stage with 0 of 0 helmets takes part in the
             // count.
             w.AddStage({"Empty", {}, {}, {}});       // no helmets: never complete
             // The world starts with H1 set. Clearing it makes Venice begin with 0 of 2 helmets,
             // so each step below adds one.
             w.Helmet(0, 0).SetStateBit(false);
             // Puts the player in Venice, whose settings describe H2.
             w.m_oStructure.SetCurrentSpawnPoint(w.SpawnPoint("Dock"));
             o.InitFromKR5Structure();
             // A frame in which no helmet changed must not raise the flag.
             o.CopyFromKR5Structure();
             EXPECT_FALSE(o.m_bDiamondHelmetsDirty);
             w.Helmet(0, 1).SetStateBit(true);           // in Venice, described twice
             o.CopyFromKR5Structure();
             EXPECT_TRUE(o.m_bDiamondHelmetsDirty);
             EXPECT_FALSE(Completed(o, qSZ4Achievement::AllHelmetsOneLevel));
             // One helmet over all stages, with Venice at 1 of 2, so the stage achievement has to
             // wait.
             EXPECT_EQ(Statistic(o, qSZ4Achievement::AllHelmets), 1u);
             std::string const sText = "text " + std::string(qCZ4Bridge::GetStringFromTextId(22).m_sz) + " \"\"";
             // Two descriptions of H2 give two pairs of text and show, each in that order.
             EXPECT_EQ(w.m_oNotices.m_vNotices, (std::vector<std::string>{sText, "show", sText, "show"}));
             w.m_oNotices.m_vNotices.clear();
             w.Helmet(0, 0).SetStateBit(true);           // Venice's last, described nowhere
             o.CopyFromKR5Structure();
             EXPECT_TRUE(Completed(o, qSZ4Achievement::AllHelmetsOneLevel));
             // H1 and H2 are counted; H3 in the other stage is still missing, yet the achievement
             // for one complete stage is reached.
             EXPECT_EQ(Statistic(o, qSZ4Achievement::AllHelmets), 2u);
             // H1 has no description in the settings, so it counts as found without a notice.
             EXPECT_TRUE(w.m_oNotices.m_vNotices.empty());
         }},
        {"a helmet changes without a notice where the zone is 10",
         [](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             qCZ4VeniceSettings oSettings;
             // Far lies in the second stage, so the player is not in Venice although the helmet
             // that changes is. The Venice settings are registered but must not be used.
             w.m_oStructure.SetCurrentSpawnPoint(w.SpawnPoint("Far"));
             o.InitFromKR5Structure();
             w.Helmet(0, 1).SetStateBit(true);
             o.CopyFromKR5Structure();
             EXPECT_TRUE(o.m_vpGameStages[0]->m_vpDiamondHelmets[1]->m_bState);
             EXPECT_TRUE(w.m_oNotices.m_vNotices.empty());
             EXPECT_TRUE(o.m_bDiamondHelmetsDirty);
         }},
        {"a validated gold module completes 13, sets statistic 21 and shows the grade on a running challenge",
         [Flip](qCZ4SyncWorld& w, qCZ4Profile& o)
         {
             qCZ4VeniceSettings oSettings;
             o.InitFromKR5Structure();
             Flip(w, o, "Ch_S", true);
             // The silver module did make its state-changed call, but with no active challenge
             // there is no grade to show.
             EXPECT_TRUE(w.m_oHost.m_vCalls.empty());    // no challenge on the HUD
             EXPECT_FALSE(Completed(o, qSZ4Achievement::OneGoldChallenge));
             w.m_oHost.m_bActiveChallenge = true;
             Flip(w, o, "Ch_G", true);
             EXPECT_TRUE(Completed(o, qSZ4Achievement::OneGoldChallenge));
             EXPECT_EQ(Statistic(o, qSZ4Achievement::AllGoldChallenge), 1u);
             // Grade 2 is the place of Ch_G in its row, and 3.0 is the display time the profile
             // passes along.
             EXPECT_EQ(w.m_oHost.m_vCalls, std::vector<std::string>{"DisplayChallengeNewGrade 2 3.0"});
         }},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        qCZ4SyncWorld oWorld(c_vWorld);
        qCZ4Profile oProfile;
        r.m_fCase(oWorld, oProfile);
    }
}

// Checks both directions of unequal counts: first the structure holds more than the profile, then
// the profile more than the structure.
TEST(qCZ4ProfileSync, PairsByPositionOverTheSmallerCountWhenTheStructureGrows)
{
    qCZ4SyncWorld w(c_vWorld);
    qCZ4Profile o;
    o.InitFromKR5Structure();
    // The level's stage and a module appended after the rebuild; the profile holds fewer.
    CKGameModule& roExtra = w.AddModule(w.Stage(0), "Extra", true);
    w.AddStage({"Level", {{"L", true}}, {{"LH", true}}, {"Here"}});
    // The same extra module also serves as a third helmet of the first stage, where the profile
    // holds two.
    w.m_oHost.m_mDiamondHelmets[&w.Stage(0)].push_back(&roExtra);
    // A is set in the engine, so its change to not set shows that the paired entries are still
    // written while the extra ones keep their state.
    o.m_vpGameStages[0]->m_vpGameModules[0]->m_bState = false;
    o.ApplyToKR5Structure();
    EXPECT_FALSE(w.Stage(0).m_aModules[0]->GetStateBit());
    EXPECT_TRUE(roExtra.GetStateBit());
    EXPECT_TRUE(w.Stage(2).m_aModules[0]->GetStateBit());
    o.CopyFromKR5Structure();
    // Copying back does not extend the profile: the new stage, module and helmet stay out until
    // the next rebuild.
    EXPECT_EQ(o.m_vpGameStages.GetLength(), 2u);
    EXPECT_EQ(o.m_vpGameStages[0]->m_vpGameModules.GetLength(), c_vWorld[0].m_vModules.size());
    EXPECT_EQ(o.m_vpGameStages[0]->m_vpDiamondHelmets.GetLength(), 2u);
    // And the profile holding more than the structure.
    AddProfileModule(o.m_vpGameStages[1]->m_vpGameModules, "Stored", true);
    AddProfileStage(o, "Stored");
    AddProfileStage(o, "Stored too");
    // Lowering the count hides the second stage from the loops, so the profile's second to fourth
    // stages have no partner.
    w.m_oStructure.m_aStages.m_u32Count = 1;
    o.ApplyToKR5Structure();
    o.CopyFromKR5Structure();
    // The stored entry lies beyond the shared range and must come through writing and copying
    // unchanged.
    EXPECT_TRUE(o.m_vpGameStages[1]->m_vpGameModules[1]->m_bState);
}

// Runs the same steps twice. Ch_B exists in the engine and is kept, so the challenge goes on;
// Ch_Old does not, so the rebuild drops the module and has to stop the challenge that points at
// it.
TEST(qCZ4ProfileSync, ARebuildThatDropsTheRunningChallengesModulesStopsIt)
{
    for (bool const bDropped : {false, true})
    {
        SCOPED_TRACE(bDropped ? "dropped" : "kept");
        qCZ4VeniceSettings oSettings;
        qCZ4SyncWorld w(c_vWorld);
        qCZ4Profile o;
        qCZ4GameStage& roVenice = AddProfileStage(o, "Niv_Venice");
        qCZ4Module* const pBronze = AddProfileModule(roVenice.m_vpGameModules, bDropped ? "Ch_Old" : "Ch_B", true);
        o.StartChallenge();
        // The stored module is placed in the challenge by hand, so the challenge refers to the
        // very object that the rebuild keeps or destroys.
        o.GetChallenge()->m_apGradeModules[0] = pBronze;
        o.InitFromKR5Structure();
        EXPECT_EQ(o.GetChallenge() == nullptr, bDropped);
    }
}
