// The player profile: its stored form through the saves manager and as
// hand-written files of every older minor, failed loads, the restart values,
// purchases, derived hero numbers, postcards, spawn points, the change flags,
// a new game, and the forced spawn point with the two saves it writes.
#include "bridge/qCZ4Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Platform/System/PfSystem.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4ProfileSave_fuzz.h"
#include "bridge/qZ4String_testutil.h"

namespace
{
// Builds a module and appends it to the list the caller names, so the same helper serves a stage's
// game modules and its diamond helmets. The pointer returned is the one in the list, which lets a
// test compare identity later, as the zone settings test does with pCardA.
qCZ4Module* AddModule(qCTVector<qCZ4Module*>& a_rvp, char const* a_szName, bool a_bState, bool a_bCount = false)
{
    qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
    p->m_sShortName = a_szName;
    p->m_bState = a_bState;
    p->m_bCountForProgress = a_bCount;
    a_rvp.AddParam(p);
    return p;
}

// The spawn point goes to the end of the stage's list with m_bCountForProgress left at its
// default. It does not become the current one: a test that needs that assigns the returned pointer
// to m_pCurrentSpawnPoint, as Fill does with "Temple".
qCZ4ModuleSpawnpoint* AddSpawnPoint(qCZ4GameStage& a_roStage, char const* a_szName, bool a_bDiscovered, bool a_bUnlock)
{
    qCZ4ModuleSpawnpoint* const p = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
    p->m_sShortName = a_szName;
    p->m_bState = a_bDiscovered;
    p->m_bIsUnlock = a_bUnlock;
    a_roStage.m_vpSpawnPoints.AddParam(p);
    return p;
}

// The list holds pointers, so the reference returned stays good while further stages are added.
// That is why Fill can go on using roVenice and roLouxor side by side.
qCZ4GameStage& AddStage(qCZ4Profile& a_roProfile, char const* a_szName, bool a_bState = false)
{
    qCZ4GameStage* const p = qZ4NewProfileObject<qCZ4GameStage>();
    p->m_sName = a_szName;
    p->m_bState = a_bState;
    a_roProfile.m_vpGameStages.AddParam(p);
    return *p;
}

// N comes from the array itself, so the text is as long as the table: thirteen techniques give
// thirteen digits. A table that grows or shrinks therefore breaks the literal strings the tests
// compare with.
template <unsigned int N>
std::string Bits(bool const (&a_ab)[N])
{
    std::string s;
    for (bool b : a_ab)
        s += b ? '1' : '0';
    return s;
}

// Writes the name, "+" or "-" for the state, "c" when the module counts for progress, then a
// space. The last entry has the space too, so expected texts end in one: "Gate+c Bridge-c ".
std::string Modules(qCTVector<qCZ4Module*> const& a_rvp)
{
    std::string s;
    for (qCZ4Module const* p : a_rvp)
        s += S(p->m_sShortName) + (p->m_bState ? "+" : "-") + (p->m_bCountForProgress ? "c" : "") + " ";
    return s;
}

// Every stored field of the profile, with where the current spawn point sits
// among the stages' spawn points ("?" when it is in none of them).
std::string Describe(qCZ4Profile const& a_ro)
{
    std::string s = "health " + std::to_string(a_ro.m_uHealth) + " shield " + std::to_string(a_ro.m_uShield)
                    + " helmets " + std::to_string(a_ro.m_uHelmets) + "\n";
    // The pointer is only tested and compared here, not followed, so a current spawn point outside
    // the stages shows as "?" without being read. When a stage holds it, the name and the stage's
    // position replace the mark: Fill's profile gives "Temple@1".
    std::string sCurrent = a_ro.m_pCurrentSpawnPoint ? "?" : "none";
    for (unsigned int u = 0; u < a_ro.m_vpGameStages.GetLength(); ++u)
    {
        qCZ4GameStage const& ro = *a_ro.m_vpGameStages[u];
        s += "stage " + S(ro.m_sName) + (ro.m_bState ? "+" : "-") + " modules " + Modules(ro.m_vpGameModules)
             + "helmets " + Modules(ro.m_vpDiamondHelmets) + "spawns ";
        for (unsigned int v = 0; v < ro.m_vpSpawnPoints.GetLength(); ++v)
        {
            qCZ4ModuleSpawnpoint const* p = ro.m_vpSpawnPoints[v];
            s += S(p->m_sShortName) + (p->m_bState ? "+" : "-") + (p->m_bIsUnlock ? "u" : "l") + (p->m_bCountForProgress ? "c" : "") + " ";
            if (p == a_ro.m_pCurrentSpawnPoint)
                sCurrent = S(p->m_sShortName) + "@" + std::to_string(u);
        }
        s += "\n";
    }
    // The text stops at the stored fields. Restart values, hero numbers derived from the
    // purchases, change flags and completed achievements are left out, so two equal descriptions
    // say nothing about those and the tests check them separately.
    s += "current " + sCurrent + "\ntechnic " + Bits(a_ro.m_abTechnicItems) + " upgrade " + Bits(a_ro.m_abUpgradeItems)
         + " figurine " + Bits(a_ro.m_abFigurineItems) + "\npostcards ";
    for (bool b : a_ro.m_vbPostCards)
        s += b ? '1' : '0';
    qCZ4AchievementProgress const& roProgress = a_ro.m_oAchievementProgress;
    s += "\nprogress fury " + std::to_string(roProgress.m_uNumberOfSoldierBeatWithFury) + " counters";
    for (uint32_t u : roProgress.m_auCurrentProgression)
        s += " " + std::to_string(u);
    s += " kinds";
    for (qCTString<char> const& rs : roProgress.m_vsBeatenEnemyKinds)
        s += " " + S(rs);
    s += std::string("\nnew model ") + (a_ro.m_bHeroesUseNewModel ? "1" : "0") + " all unlocked "
         + (a_ro.m_bAllSpawnPointsUnlocked ? "1" : "0") + "\n";
    return s;
}

// The order is helmets, health, shield, the same as in Values, so the two texts can be compared
// directly. After Fill and a save it is "250/13/8".
std::string Restart(qCZ4Profile const& a_ro)
{
    return std::to_string(a_ro.m_uRestartHelmets) + "/" + std::to_string(a_ro.m_uRestartHealth) + "/"
           + std::to_string(a_ro.m_uRestartShield);
}

// The live counterpart of Restart. The reload test reads both after a load to see which of the two
// sets won.
std::string Values(qCZ4Profile const& a_ro)
{
    return std::to_string(a_ro.m_uHelmets) + "/" + std::to_string(a_ro.m_uHealth) + "/" + std::to_string(a_ro.m_uShield);
}

// A profile with something in every stored field.
void Fill(qCZ4Profile& a_ro)
{
    // The three numbers differ from one another, so a load that swapped two of these fields would
    // change the text Describe makes.
    a_ro.m_uHealth = 13;
    a_ro.m_uShield = 8;
    a_ro.m_uHelmets = 250;
    qCZ4GameStage& roVenice = AddStage(a_ro, "Niv_Venice", true);
    AddModule(roVenice.m_vpGameModules, "Gate", true, true);
    AddModule(roVenice.m_vpGameModules, "Bridge", false, true);
    AddModule(roVenice.m_vpDiamondHelmets, "Helmet_1", true);
    AddSpawnPoint(roVenice, "Square", true, true);
    qCZ4GameStage& roLouxor = AddStage(a_ro, "Niv_Louxor");
    AddModule(roLouxor.m_vpGameModules, "Obelisk", false);
    AddSpawnPoint(roLouxor, "Dock", false, true);
    // The current spawn point has to be an object one of the stages holds, because a load drops a
    // stored pointer to anything else. It sits in the second stage, so finding it again needs more
    // than the first stage's list.
    a_ro.m_pCurrentSpawnPoint = AddSpawnPoint(roLouxor, "Temple", true, false);
    // With thirteen techniques this sets 0, 3, 6, 9 and 12, which gives "1001001001001". The gaps
    // make a shift by one element visible.
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; u += 3)
        a_ro.m_abTechnicItems[u] = true;
    // These two give the derived numbers the save test expects: Vie2 adds one life container to
    // the basic four, making 5, and Furie2 puts the highest punch level at 2.
    a_ro.m_abUpgradeItems[qSZ4UpgradeItems::Vie2] = a_ro.m_abUpgradeItems[qSZ4UpgradeItems::Furie2] = true;
    // The first and the last of the 23 figurines, so that both ends of the stored array are
    // covered.
    a_ro.m_abFigurineItems[0] = a_ro.m_abFigurineItems[22] = true;
    for (bool b : {true, false, true})
        a_ro.m_vbPostCards.AddParam(b);
    qCZ4AchievementProgress& roProgress = a_ro.m_oAchievementProgress;
    roProgress.m_uNumberOfSoldierBeatWithFury = 7;
    // Gives 1, 4, 7 and so on up to 25 for the nine counters. The reset test spells out the same
    // row, so a change of this formula must be made there as well.
    for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
        roProgress.m_auCurrentProgression[u] = 3 * u + 1;
    roProgress.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("soldier"));
    roProgress.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("archer"));
    a_ro.m_bHeroesUseNewModel = true;
    a_ro.m_bAllSpawnPointsUnlocked = true;
}

// Receives the loading signal. The call is recorded apart from its value, because a signal that
// was not raised would otherwise look the same as a load that answered false.
struct qSLoadResult
{
    bool m_bCalled = false;
    bool m_bResult = false;
    void On(bool a_b)
    {
        m_bCalled = true;
        m_bResult = a_b;
    }
};

// The saves manager on a temporary root and a game whose profile is initialised.
class qCZ4ProfileSaveTest : public testing::Test
{
protected:
    qCZ4ProfileSaveTest()
    {
        g_oSavesMgr.Initialize(qCTStr<char>(m_oRoot.Path().c_str()));
        P().Initialize(m_oGame);
    }
    ~qCZ4ProfileSaveTest() override
    {
        // Some tests terminate the profile themselves before this runs, so Terminate has to bear a
        // second call. The profile goes before the saves manager, which must report itself
        // available again by then: a test that leaves a save or a load waiting fails here.
        P().Terminate();
        EXPECT_TRUE(g_oSavesMgr.IsAvailable());
        g_oSavesMgr.Terminate();
    }
    qCZ4Profile& P() { return m_oGame.GrabProfile(); }
    std::string FilePath(qCSaveHelper const& a_roSlot) const
    {
        qCTString<char> s;
        g_oSavesMgr.GetFullPath(a_roSlot, s);
        return S(s);
    }
    // With a delay of 0.0f the file is on disk when the call returns; the tests look for it or
    // read it straight away, without updating the manager. A save forced by the game itself waits
    // instead, as the forced spawn point test shows.
    void Save(qCZ4Profile& a_ro) { g_oSavesMgr.StartSaving(a_ro.GrabSaveHelper(), 0.0f); }
    // The load's result as the profile's callbacks saw it.
    bool Load(qCZ4Profile& a_ro)
    {
        // The result lives on the stack, so the load must finish inside StartLoading. The check of
        // m_bCalled below fails if the signal comes later or not at all.
        qSLoadResult oResult;
        a_ro.GrabSaveHelper().m_oLoadingCompletedSignal.Add(&oResult, &qSLoadResult::On);
        g_oSavesMgr.StartLoading(a_ro.GrabSaveHelper());
        // The callback must go before the function returns: the signal would otherwise keep the
        // address of a dead local, and the next load of the same profile would write through it.
        a_ro.GrabSaveHelper().m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oResult, &qSLoadResult::On));
        EXPECT_TRUE(oResult.m_bCalled);
        return oResult.m_bResult;
    }

    qCTestFolder m_oRoot;
    qCZ4RecordingFrontEndHost m_oHost;
    qCZ4Game m_oGame;
};
} // namespace

// ---- Stored form -----------------------------------------------------------------

TEST_F(qCZ4ProfileSaveTest, EveryStoredFieldComesBackThroughTheSavesManager)
{
    Fill(P());
    std::string const sSaved = Describe(P());
    Save(P());
    ASSERT_TRUE(qCTestFolder::Exists(FilePath(P().GrabSaveHelper())));
    EXPECT_EQ(Restart(P()), "250/13/8");   // a save takes the restart values
    // The first profile is terminated before the second is initialised, so just one of them is set
    // up for the shared saves manager during the load.
    P().Terminate();

    // Another game's profile reads it: nothing comes from the first one's memory.
    qCZ4Game oOther;
    qCZ4Profile& roLoaded = oOther.GrabProfile();
    roLoaded.Initialize(oOther);
    ASSERT_TRUE(Load(roLoaded));
    EXPECT_EQ(Describe(roLoaded), sSaved);
    // The second profile had no restart health before the load, so the file's numbers become its
    // restart values. The reload test shows the other branch of this rule.
    EXPECT_EQ(Restart(roLoaded), "250/13/8");
    // The derived numbers are recomputed after the load: one life upgrade, the second fury.
    EXPECT_EQ(roLoaded.m_uLifeContainers, 5u);
    EXPECT_EQ(roLoaded.m_uMaxPunchLevel, 2u);
    EXPECT_TRUE(qCZ4Bridge::GetHeroesUseNewModel());   // the choice loaded goes to the bridge
    // The choice sits in the bridge, outside both profiles, and outlives this test. Setting it
    // back to false keeps later tests from starting with the new model.
    qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
    roLoaded.Terminate();
}

TEST_F(qCZ4ProfileSaveTest, AFailedLoadLeavesEveryFieldTheStagesAndTheCurrentSpawnPointAsTheyWere)
{
    Fill(P());
    Save(P());
    std::string const sFile = qCTestFolder::Read(FilePath(P().GrabSaveHelper()));
    // Guards the cuts made below: with a file of only a few bytes they would not reach the stages
    // and the later fields.
    ASSERT_GT(sFile.size(), 100u);

    // The content to keep: another profile's, with restart values of its own.
    P().Reset();
    qCZ4GameStage& roKept = AddStage(P(), "Niv_Capitale", true);
    P().m_pCurrentSpawnPoint = AddSpawnPoint(roKept, "Start", true, true);
    // Helmets are 3 while the restart value is 4, so a failed load that still applied the restart
    // rule would change 3 to 4 and show in Describe. The restart shield stays 0 after the Reset,
    // hence "4/9/0" below.
    P().m_uHelmets = 3;
    P().m_uRestartHelmets = 4;
    P().m_uRestartHealth = 9;
    P().m_abFigurineItems[5] = true;
    P().m_vbPostCards.AddParam(true);
    std::string const sBefore = Describe(P());
    // The address is kept as well as the description, since a load that rebuilt an equal stage and
    // spawn point would pass a comparison of texts alone.
    qCZ4ModuleSpawnpoint* const pSpawnPoint = P().m_pCurrentSpawnPoint;

    // An empty file reads as nothing to load, which changes nothing either.
    std::vector<std::pair<std::string, std::string>> vCases = {
        {"empty file", ""},
        {"another kind of file", "not an object file at all, only words"},
    };
    // Every cut of the file, through the class table, the stages and the fields after them.
    for (size_t u = 1; u < sFile.size(); u += 1 + u / 16)
        vCases.emplace_back("cut at " + std::to_string(u), sFile.substr(0, u));
    // The cut positions lie close together at the start and spread out later, as the step is 1 + u
    // / 16: 1 to 16 one by one, then 18, 20 and so on to 32, then 35. The number of loads so grows
    // far slower than the file.
    for (auto const& [sWhat, sBytes] : vCases)
    {
        SCOPED_TRACE(sWhat);
        qCTestFolder::Write(FilePath(P().GrabSaveHelper()), sBytes);
        // Load answers true just for the empty content, where there is nothing to read, and false
        // for the rest of the list. In both cases the profile has to stay as it was.
        EXPECT_EQ(Load(P()), sBytes.empty());
        EXPECT_EQ(Describe(P()), sBefore);
        EXPECT_EQ(Restart(P()), "4/9/0");
        // The length is asserted, not merely expected, because the next line indexes the list.
        // Comparing with the address of roKept proves that the old stage was kept and not replaced
        // by a copy.
        ASSERT_EQ(P().m_vpGameStages.GetLength(), 1u);
        EXPECT_EQ(P().m_vpGameStages[0], &roKept);
        EXPECT_EQ(P().m_pCurrentSpawnPoint, pSpawnPoint);
    }
    // A missing file differs from an empty one: here the load answers false. The content is
    // untouched all the same.
    std::remove(FilePath(P().GrabSaveHelper()).c_str());
    EXPECT_FALSE(Load(P()));
    EXPECT_EQ(Describe(P()), sBefore);
}

TEST_F(qCZ4ProfileSaveTest, TheRestartValuesDecideWhatAReloadKeeps)
{
    // The file holds helmets 100, health 12, shield 8.
    P().m_uHelmets = 100;
    P().m_uHealth = 12;
    P().m_uShield = 8;
    Save(P());
    struct qSCase
    {
        char const* m_szWhat;
        unsigned int m_auRestart[3];    // helmets, health, shield before the load
        unsigned int m_auValues[3];
        char const* m_szValues;         // after it
        char const* m_szRestart;
    };
    // Restart health is the value that decides. In the second row it is 16, so 50/16/4 replaces
    // both the file's 100/12/8 and the live 70/4/0. In the third row it is 0, so the file's
    // numbers win and become the restart values, although restart helmets 50 and shield 4 were
    // set.
    qSCase const aCases[] = {
        {"first load: the file's values, taken as restart values", {0, 0, 0}, {0, 0, 0}, "100/12/8", "100/12/8"},
        {"reload during a run: the last load or save's", {50, 16, 4}, {70, 4, 0}, "50/16/4", "50/16/4"},
        {"no restart health: the file's", {50, 0, 4}, {70, 4, 0}, "100/12/8", "100/12/8"},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The save above already took 100/12/8 as restart values, and a load can change them too.
        // Each case therefore writes its own three values over them before it loads.
        P().m_uRestartHelmets = c.m_auRestart[0];
        P().m_uRestartHealth = c.m_auRestart[1];
        P().m_uRestartShield = c.m_auRestart[2];
        P().m_uHelmets = c.m_auValues[0];
        P().m_uHealth = c.m_auValues[1];
        P().m_uShield = c.m_auValues[2];
        ASSERT_TRUE(Load(P()));
        EXPECT_EQ(Values(P()), c.m_szValues);
        EXPECT_EQ(Restart(P()), c.m_szRestart);
    }

    // A restart puts the helmets back and stops the challenge.
    P().m_uHelmets = 400;
    P().StartChallenge();
    P().OnRestart();
    // The 100 comes from the last case, which left 100/12/8 as restart values. OnRestart puts
    // those helmets over the 400 set just before.
    EXPECT_EQ(P().m_uHelmets, 100u);
    EXPECT_EQ(P().GetChallenge(), nullptr);
}

namespace
{
// A hand-written profile file of a minor: one stage "Niv_Venice" with a
// game module, a diamond helmet and two spawn points, the second current;
// health 12 and shield 4 (minor 1 on), helmets 77; the purchases (minor 1
// on), as stored arrays of the given lengths with every third element set;
// postcards 1, 0, 1 (minor 3 on); the achievement progress (minor 6 on);
// the new model flag (7) and all spawn points unlocked (8). The arrays later
// versions dropped hold ones, so that reading them as anything else shows.
std::string ProfileFile(unsigned int a_uMinor, unsigned int a_uTechnics = 13, unsigned int a_uUpgrades = 8,
                        unsigned int a_uFigurines = 23)
{
    // Writes one stored array: a comment line with the type, the length, then one line for each
    // element. With a_bEveryThird the elements 0, 3, 6 and so on are 1, otherwise each element is
    // 1.
    auto const Bools = [](char const* a_szName, unsigned int a_uCount, bool a_bEveryThird) {
        std::string s = "// typeof(bool[])\nu|Array.Length=" + std::to_string(a_uCount) + "\n";
        for (unsigned int u = 0; u < a_uCount; ++u)
            s += std::string("b|") + a_szName + "[" + std::to_string(u) + "]=" + (!a_bEveryThird || u % 3 == 0 ? "1" : "0") + "\n";
        return s;
    };
    // From minor 6 on the progress is an object of a class of its own. The class count, the class
    // table and the object's body further down must change together, so one flag drives the three
    // places.
    bool const bProgress = a_uMinor >= 6;
    // The number in the last brackets of a class line repeats the bracketed number of its base
    // class: the spawn point line names qCZ4Module's, the other derived classes name
    // qISerializable's. The minor asked for goes into the profile's version alone; the other
    // classes keep theirs.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::string(bProgress ? "6" : "5") + "\n"
                    "*Class0=qCZ4Profile[257243318](1." + std::to_string(a_uMinor) + ")<[1941868]\n"
                    "*Class1=qISerializable[1941868](1.0)\n"
                    "*Class2=qCZ4GameStage[257345463](1.0)<[1941868]\n"
                    "*Class3=qCZ4Module[257351450](1.0)<[1941868]\n"
                    "*Class4=qCZ4ModuleSpawnpoint[263309097](1.0)<[257351450]\n";
    if (bProgress)
        s += "*Class5=qCZ4AchievementProgress[266256664](1.3)<[1941868]\n";
    // The single objects are numbered from 0: the stage, "Gate", "Helmet_1", "Square", "Temple". A
    // value such as &3 refers to that number. The stage's three vectors have no names of their own
    // and follow in the order game modules, diamond helmets, spawn points. Later tests edit this
    // text by replacing exact pieces of it, so a change of wording or numbering here has to be
    // carried over to their tables.
    s += "*Objects=5\n*SingleObject0=C2\n*SingleObject1=C3\n*SingleObject2=C3\n*SingleObject3=C4\n*SingleObject4=C4\n"
         "SingleObject0=C2\n{\ns|Name=Niv_Venice\nb|State=1\n"
         "u|Vector.Length=1\nVector[0]=&1\nu|Vector.Length=1\nVector[0]=&2\nu|Vector.Length=2\nVector[0]=&3\nVector[1]=&4\n}\n"
         "SingleObject1=C3\n{\ns|ShortName=Gate\nb|State=1\nb|CountForProgress=1\n}\n"
         "SingleObject2=C3\n{\ns|ShortName=Helmet_1\nb|State=1\nb|CountForProgress=0\n}\n"
         "SingleObject3=C4\n{\ns|ShortName=Square\nb|State=1\nb|CountForProgress=0\nb|IsUnlock=1\n}\n"
         "SingleObject4=C4\n{\ns|ShortName=Temple\nb|State=0\nb|CountForProgress=0\nb|IsUnlock=0\n}\n"
         "Object=C0\n{\n";
    // From here on the order of the pieces is the stored order. Health and shield come before the
    // helmets and are absent in minor 0, whose object starts with the helmets line.
    if (a_uMinor >= 1)
        s += "u|Health=12\nu|Shield=4\n";
    s += "u|Helmets=77\nu|Vector.Length=1\nVector[0]=&0\n";
    // Minor 1 holds two of the dropped arrays, this one before the current spawn point and Unused1
    // after it. Minor 0 has only this one, minors 2 to 4 only the second of the pair.
    if (a_uMinor <= 1)
        s += Bools("Unused0", 6, false);
    // Object 4 is "Temple", the second spawn point of the stage, neither discovered nor unlocked.
    // Being the current one does not depend on those two flags.
    s += "CurrentSpawnPoint=&4\n";
    if (a_uMinor >= 1 && a_uMinor <= 4)
        s += Bools("Unused1", 6, false);
    if (a_uMinor >= 1)
        s += Bools("TechnicItems", a_uTechnics, true) + Bools("UpgradeItems", a_uUpgrades, true)
             + Bools("FigurineItems", a_uFigurines, true);
    // This array exists in minor 2 alone, between the figurines and the place where the postcards
    // come from minor 3 on. It is as long as the figurine array, so a reader that stopped one
    // array early would find a fitting length but the wrong bits.
    if (a_uMinor == 2)
        s += Bools("Unused2", 23, false);
    if (a_uMinor >= 3)
        s += "u|Vector.Length=3\nb|Vector[0]=1\nb|Vector[1]=0\nb|Vector[2]=1\n";
    if (bProgress)
    {
        // The progress holds the fury count 5, then the counters 10, 11 and so on, then a list
        // with one enemy kind. The last of the nine counters is 10 + 8 = 18, which the test below
        // looks for.
        s += "AchievementProgress=C5\n{\nu|=5\n";
        for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
            s += "u|=" + std::to_string(10 + u) + "\n";
        s += "u|Vector.Length=1\ns|Vector[0]=pirate\n}\n";
    }
    if (a_uMinor >= 7)
        s += "b|HeroesUseNewModel=1\n";
    if (a_uMinor >= 8)
        s += "b|AllSpawnPointsUnlocked=1\n";
    return s + "}\n";
}
} // namespace

TEST(qCZ4Profile, HandWrittenFilesOfEveryMinorReadWhatTheyHoldAndKeepTheRest)
{
    // Bits of every third element, as the file's arrays hold them.
    auto const EveryThird = [](unsigned int a_uCount, unsigned int a_uStored) {
        // The first argument is the length of the table in memory, the second the stored length.
        // For 23 figurines stored as 20, element 18 is the last one set, and 21, though a multiple
        // of three, stays 0. Thirteen techniques stored as 15 give the same text as thirteen
        // stored.
        std::string s;
        for (unsigned int u = 0; u < a_uCount; ++u)
            s += u < a_uStored && u % 3 == 0 ? '1' : '0';
        return s;
    };
    struct qSCase
    {
        unsigned int m_uMinor;
        unsigned int m_auStored[3];     // stored lengths of the three purchase arrays
    };
    qSCase const aCases[] = {
        {0, {13, 8, 23}}, {1, {13, 8, 23}}, {2, {13, 8, 23}}, {3, {13, 8, 23}},
        {4, {15, 8, 20}},               // longer: the rest skipped; shorter: the missing ones false
        {5, {13, 8, 23}}, {6, {13, 8, 23}}, {7, {13, 8, 23}}, {8, {13, 8, 23}},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE("minor " + std::to_string(c.m_uMinor));
        // Content a file of an older minor does not hold keeps this.
        qCZ4Profile o;
        o.m_uHealth = 5;
        o.m_uShield = 3;
        // Element 1 is not a multiple of three, so the file holds 0 there. From minor 1 on the
        // load must clear these bits; with minor 0, which has no purchase arrays, they must
        // survive.
        for (bool* pb : {&o.m_abTechnicItems[1], &o.m_abUpgradeItems[1], &o.m_abFigurineItems[1]})
            *pb = true;
        // One postcard before the load against three in the file, so the length alone tells
        // whether the list was read.
        o.m_vbPostCards.AddParam(false);
        o.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury = 2;
        std::string const sFile = ProfileFile(c.m_uMinor, c.m_auStored[0], c.m_auStored[1], c.m_auStored[2]);
        ASSERT_TRUE(qTestLoadText(sFile, o)) << sFile;

        unsigned int const uMinor = c.m_uMinor;
        EXPECT_EQ(o.m_uHealth, uMinor >= 1 ? 12u : 5u);
        EXPECT_EQ(o.m_uShield, uMinor >= 1 ? 4u : 3u);
        EXPECT_EQ(o.m_uHelmets, 77u);
        // The restart rule ran: no restart health before, so the values read are taken.
        EXPECT_EQ(Restart(o), uMinor >= 1 ? "77/12/4" : "77/5/3");
        ASSERT_EQ(o.m_vpGameStages.GetLength(), 1u);
        qCZ4GameStage const& roStage = *o.m_vpGameStages[0];
        EXPECT_EQ(Modules(roStage.m_vpGameModules), "Gate+c ");
        EXPECT_EQ(Modules(roStage.m_vpDiamondHelmets), "Helmet_1+ ");
        ASSERT_EQ(roStage.m_vpSpawnPoints.GetLength(), 2u);
        // Compared by address: the pointer must lead to the very object in the stage's list. The
        // second position is "Temple", whose unlock flag is 0 in the file.
        EXPECT_EQ(o.m_pCurrentSpawnPoint, roStage.m_vpSpawnPoints[1]);
        EXPECT_FALSE(o.m_pCurrentSpawnPoint->m_bIsUnlock);
        if (uMinor >= 1)
        {
            EXPECT_EQ(Bits(o.m_abTechnicItems), EveryThird(13, c.m_auStored[0]));
            EXPECT_EQ(Bits(o.m_abUpgradeItems), EveryThird(8, c.m_auStored[1]));
            EXPECT_EQ(Bits(o.m_abFigurineItems), EveryThird(23, c.m_auStored[2]));
        }
        else
        {
            EXPECT_EQ(Bits(o.m_abTechnicItems), "0100000000000");
            EXPECT_EQ(Bits(o.m_abFigurineItems), "01000000000000000000000");
        }
        EXPECT_EQ(o.m_vbPostCards.GetLength(), uMinor >= 3 ? 3u : 1u);
        EXPECT_EQ(o.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury, uMinor >= 6 ? 5u : 2u);
        EXPECT_EQ(o.m_oAchievementProgress.m_auCurrentProgression[8], uMinor >= 6 ? 18u : 0u);
        EXPECT_EQ(o.m_oAchievementProgress.m_vsBeatenEnemyKinds.GetLength(), uMinor >= 6 ? 1u : 0u);
        EXPECT_EQ(o.m_bHeroesUseNewModel, uMinor >= 7);
        EXPECT_EQ(o.m_bAllSpawnPointsUnlocked, uMinor >= 8);
    }
}

TEST(qCZ4Profile, TheWritersFileIsTheHandWrittenOne)
{
    // What the writer makes of the content of the minor-8 file reads the same.
    qCZ4Profile oHand;
    // The hand-written file serves only to fill oHand. What is compared afterwards are two
    // profiles, not two texts, so the writer is free in its layout as long as its own output reads
    // back equal, in the text form and in the binary one.
    ASSERT_TRUE(qTestLoadText(ProfileFile(8), oHand));
    qCZ4Profile oWritten;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oHand), oWritten));
    EXPECT_EQ(Describe(oWritten), Describe(oHand));
    qCZ4Profile oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oHand), oBinary));
    EXPECT_EQ(Describe(oBinary), Describe(oHand));
}

TEST(qCZ4Profile, TheStoredCurrentSpawnPointIsKeptOnlyWhenItIsASpawnPointOfAStageRead)
{
    std::string const sFile = ProfileFile(8);
    struct qSCase
    {
        char const* m_szWhat;
        char const* m_szPointer;
        bool m_bKept;
    };
    qSCase const aCases[] = {
        {"a spawn point of the stage", "CurrentSpawnPoint=&4", true},
        {"a game module", "CurrentSpawnPoint=&1", false},
        {"the stage itself", "CurrentSpawnPoint=&0", false},
        {"the profile", "CurrentSpawnPoint=MAIN", false},
        {"none", "CurrentSpawnPoint=NULL", false},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCZ4Profile o;
        // The load succeeds in each of these cases. A pointer of the wrong kind costs the profile
        // its current spawn point, not the rest of its content.
        ASSERT_TRUE(qTestLoadText(qTestReplace(sFile, "CurrentSpawnPoint=&4", c.m_szPointer), o));
        ASSERT_EQ(o.m_vpGameStages.GetLength(), 1u);
        EXPECT_EQ(o.m_pCurrentSpawnPoint, c.m_bKept ? o.m_vpGameStages[0]->m_vpSpawnPoints[1] : nullptr);
        // In the second case the refused pointer named this very module. It still belongs to its
        // stage, so dropping the pointer must not remove it from the list.
        EXPECT_EQ(o.m_vpGameStages[0]->m_vpGameModules.GetLength(), 1u);
    }

    // A spawn point that no stage holds: dropped, and freed (the leak checker would tell).
    std::string sStray = qTestReplace(sFile, "*Objects=5", "*Objects=6");
    // A further object needs three matching edits: the count raised from 5 to 6, its entry in the
    // list of objects, and its body ahead of the main object. Only then can the current spawn
    // point refer to it as &5.
    sStray = qTestReplace(sStray, "*SingleObject4=C4\n", "*SingleObject4=C4\n*SingleObject5=C4\n");
    sStray = qTestReplace(sStray, "Object=C0\n{", "SingleObject5=C4\n{\ns|ShortName=Elsewhere\nb|State=1\nb|CountForProgress=0\nb|IsUnlock=1\n}\nObject=C0\n{");
    sStray = qTestReplace(sStray, "CurrentSpawnPoint=&4", "CurrentSpawnPoint=&5");
    qCZ4Profile o;
    ASSERT_TRUE(qTestLoadText(sStray, o)) << sStray;
    EXPECT_EQ(o.m_pCurrentSpawnPoint, nullptr);
    // The dropped object was not put into a stage either, so a search over the stages does not
    // find it.
    EXPECT_EQ(o.FindSpawnPoint("Elsewhere"_qs), nullptr);
}

TEST(qCZ4Profile, BadStoredFormsAreRefused)
{
    std::string const sFile = ProfileFile(8);
    struct qSCase
    {
        char const* m_szWhat;
        char const* m_szFrom;
        char const* m_szTo;
    };
    // The longer patterns begin with the helmets line because the stage has vectors of length 1
    // too; the extra line picks out the profile's own stage list. In the row held twice, "Square"
    // stands in the helmet list as well as in the spawn point list. A spawn point's class derives
    // from the module's, so its class alone would fit there. The last row closes the object where
    // figurine 20 of 23 is due.
    qSCase const aCases[] = {
        {"a count past the lines left", "u|Helmets=77\nu|Vector.Length=1", "u|Helmets=77\nu|Vector.Length=4000000"},
        {"a module in the stage list", "u|Helmets=77\nu|Vector.Length=1\nVector[0]=&0", "u|Helmets=77\nu|Vector.Length=1\nVector[0]=&1"},
        {"a null stage", "u|Helmets=77\nu|Vector.Length=1\nVector[0]=&0", "u|Helmets=77\nu|Vector.Length=1\nVector[0]=NULL"},
        {"a stage in the module list", "u|Vector.Length=1\nVector[0]=&1", "u|Vector.Length=1\nVector[0]=&0"},
        {"a module in the spawn point list", "Vector[1]=&4", "Vector[1]=&2"},
        {"a spawn point held twice", "Vector[0]=&2", "Vector[0]=&3"},
        {"the file cut in the figurines", "b|FigurineItems[20]", "}\n//"},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCZ4Profile o;
        EXPECT_FALSE(qTestLoadText(qTestReplace(sFile, c.m_szFrom, c.m_szTo), o));
    }
}

// ---- Purchases and derived numbers ------------------------------------------------

TEST_F(qCZ4ProfileSaveTest, PurchasesPayChangeTheirNumbersAndTellTheGameManagerOrChangeNothing)
{
    // The values serve as indices into apbArrays below, so the order here and there must stay the
    // same.
    enum EKind { Object, Technic, Upgrade, Figurine };
    struct qSCase
    {
        char const* m_szWhat;
        EKind m_eKind;
        unsigned int m_uItem;
        unsigned int m_uPrice;
        unsigned int m_uHealth;         // before; helmets 100, shield as given
        unsigned int m_uShield;
        bool m_bOwned;                  // bought before
        bool m_bBought;
        // After: helmets/health/shield, containers, max punch, whip, hit limits, game manager calls.
        char const* m_szValues;
        unsigned int m_auNumbers[4];
        std::vector<std::string> m_vCalls;
    };
    std::string const sPay = "ExtPlayerDeacreaseHelmet 30";
    // A container is worth 4 health, so four containers allow 16. Item 0 takes 9 to 13, but 15 to
    // 16 and not 19. Item 1 gives four times 4, so 2 ends at 16. Upgrade 2 brings a fifth
    // container and 4 health: 10 becomes 14, with room up to 20. Shield also grows by 4 and stops
    // at 12. A purchase with nothing to give is refused before the price is taken. The upgrade
    // past the table costs 0, so its refusal cannot come from the price.
    qSCase const aCases[] = {
        {"item 0: one container", Object, 0, 30, 9, 0, false, true, "70/13/0", {4, 1, 3, 3}, {sPay, "ExtPlayerTakeHealth"}},
        {"item 0 at full health: free failure", Object, 0, 30, 16, 0, false, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"item 0 near full health: up to the maximum", Object, 0, 30, 15, 0, false, true, "70/16/0", {4, 1, 3, 3}, {sPay, "ExtPlayerTakeHealth"}},
        {"item 1: every container", Object, 1, 30, 2, 0, false, true, "70/16/0", {4, 1, 3, 3},
         {sPay, "ExtPlayerTakeHealth", "ExtPlayerTakeHealth", "ExtPlayerTakeHealth", "ExtPlayerTakeHealth"}},
        {"item 2: shield", Object, 2, 30, 16, 4, false, true, "70/16/8", {4, 1, 3, 3}, {sPay, "ExtPlayerTakeShield"}},
        {"item 2 near a full shield: up to 12", Object, 2, 30, 16, 10, false, true, "70/16/12", {4, 1, 3, 3}, {sPay, "ExtPlayerTakeShield"}},
        {"item 2 with shield 12 refused", Object, 2, 30, 16, 12, false, false, "100/16/12", {4, 1, 3, 3}, {}},
        {"item 3 only costs", Object, 3, 30, 16, 12, false, true, "70/16/12", {4, 1, 3, 3}, {sPay}},
        {"too dear", Object, 3, 101, 16, 0, false, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"all the helmets", Object, 3, 100, 16, 0, false, true, "0/16/0", {4, 1, 3, 3}, {"ExtPlayerDeacreaseHelmet 100"}},
        {"technique 8: hit limit", Technic, 8, 30, 16, 0, false, true, "70/16/0", {4, 1, 3, 6}, {sPay}},
        {"technique 9: whip limit", Technic, 9, 30, 16, 0, false, true, "70/16/0", {4, 1, 5, 3}, {sPay}},
        {"technique twice fails", Technic, 4, 30, 16, 0, true, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"technique past the table", Technic, 13, 30, 16, 0, false, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"upgrade 0: a container", Upgrade, 0, 30, 16, 0, false, true, "70/20/0", {5, 1, 3, 3}, {sPay, "ExtPlayerTakeHealth"}},
        {"upgrade 2: a container", Upgrade, 2, 30, 10, 0, false, true, "70/14/0", {5, 1, 3, 3}, {sPay, "ExtPlayerTakeHealth"}},
        {"upgrade 3: fury 1", Upgrade, 3, 30, 16, 0, false, true, "70/16/0", {4, 1, 3, 3}, {sPay}},
        {"upgrade 4: fury 2", Upgrade, 4, 30, 16, 0, false, true, "70/16/0", {4, 2, 3, 3}, {sPay}},
        {"upgrade 5: fury 3", Upgrade, 5, 30, 16, 0, false, true, "70/16/0", {4, 3, 3, 3}, {sPay}},
        {"upgrade 6 only costs", Upgrade, 6, 30, 16, 0, false, true, "70/16/0", {4, 1, 3, 3}, {sPay}},
        {"upgrade twice fails", Upgrade, 1, 30, 16, 0, true, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"upgrade past the table", Upgrade, 8, 0, 16, 0, false, false, "100/16/0", {4, 1, 3, 3}, {}},
        {"figurine", Figurine, 22, 30, 16, 0, false, true, "70/16/0", {4, 1, 3, 3}, {sPay}},
        {"figurine twice fails", Figurine, 7, 30, 16, 0, true, false, "100/16/0", {4, 1, 3, 3}, {}},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The flags are forced first because Reset leaves helmets and health alone on an unchanged
        // profile without stages. A Reset that does empty the profile sets the change flags, so
        // they are cleared after it; the checks below then see just what the purchase did.
        P().ForceSetDirty();
        P().Reset();
        P().CleanDirty();
        // Reset keeps the achievements, so those completed by an earlier row have to be cleared
        // separately.
        P().m_oAchievementProgress.SetAllAchievementUncompleteLocal();
        P().m_uHelmets = 100;
        P().m_uHealth = c.m_uHealth;
        P().m_uShield = c.m_uShield;
        // Objects have no owned flags, hence the null in the first place. No object row sets
        // m_bOwned, and the later uses of this table test the kind first.
        bool* const apbArrays[] = {nullptr, P().m_abTechnicItems, P().m_abUpgradeItems, P().m_abFigurineItems};
        if (c.m_bOwned)
            apbArrays[c.m_eKind][c.m_uItem] = true;
        // The range is tested before the element is read, since the rows past the table carry
        // index 13 for techniques and 8 for upgrades.
        bool const bOwnedBefore = c.m_eKind != Object && c.m_uItem < (c.m_eKind == Technic ? 13u : c.m_eKind == Upgrade ? 8u : 23u)
                                  && apbArrays[c.m_eKind][c.m_uItem];
        // Cleared after the Reset, which can itself tell the game manager that helmets were taken
        // away. Such a call would otherwise stand in front of the purchase's own.
        m_oHost.m_vCalls.clear();
        qCZ4ObjectItemDesc oDesc;
        oDesc.m_uPrice = c.m_uPrice;
        bool const bBought = c.m_eKind == Object    ? P().BuyShopObjectItem(oDesc, c.m_uItem)
                             : c.m_eKind == Technic ? P().BuyShopTechnicItem(oDesc, c.m_uItem)
                             : c.m_eKind == Upgrade ? P().BuyShopUpgradeItem(oDesc, c.m_uItem)
                                                    : P().BuyShopFigurineItem(oDesc, c.m_uItem);
        EXPECT_EQ(bBought, c.m_bBought);
        EXPECT_EQ(Values(P()), c.m_szValues);
        EXPECT_EQ(P().m_uLifeContainers, c.m_auNumbers[0]);
        EXPECT_EQ(P().m_uMaxPunchLevel, c.m_auNumbers[1]);
        EXPECT_EQ(P().m_uWhipLimit, c.m_auNumbers[2]);
        EXPECT_EQ(P().m_uHitLimit, c.m_auNumbers[3]);
        EXPECT_EQ(P().m_uFightFactor, 1u);
        EXPECT_EQ(m_oHost.m_vCalls, c.m_vCalls);
        // Every change flag with a purchase, none without.
        EXPECT_EQ(P().m_bModulesDirty && P().m_bSpawnPointDirty && P().m_bHelmetsDirty && P().m_bDiamondHelmetsDirty
                      && P().m_bForcedDirty,
                  c.m_bBought);
        // The check above compares the five flags joined, which comes out false as soon as one of
        // them is unset. For a refused purchase this line says more: what is set, if anything,
        // must not count as a change.
        EXPECT_EQ(P().IsDirty(), c.m_bBought);
        if (c.m_eKind != Object && (bOwnedBefore || c.m_bBought))
        {
            EXPECT_TRUE(apbArrays[c.m_eKind][c.m_uItem]);
        }
        // Techniques and upgrades: achievement 12 and statistic 29 (owned of both);
        // figurines: achievement 15 and statistic 24.
        bool const bSkill = c.m_bBought && (c.m_eKind == Technic || c.m_eKind == Upgrade);
        bool const bFigurine = c.m_bBought && c.m_eKind == Figurine;
        qCZ4AchievementProgress const& roProgress = P().m_oAchievementProgress;
        EXPECT_EQ(roProgress.m_abCompleted[qSZ4Achievement::BuyUpgrade], bSkill);
        EXPECT_EQ(roProgress.m_abCompleted[qSZ4Achievement::OneFigurine], bFigurine);
        if (bSkill)
        {
            // The counters cover just the progressive achievements, so the index is the
            // achievement's number less the first progressive one. The value is 1 because the
            // row's own item is the sole one owned.
            EXPECT_EQ(roProgress.m_auCurrentProgression[qSZ4Achievement::BuyAllUpgrade - qSZ4Achievement::c_uFirstProgressive], 1u);
        }
        if (bFigurine)
        {
            EXPECT_EQ(roProgress.m_auCurrentProgression[qSZ4Achievement::AllFigurines - qSZ4Achievement::c_uFirstProgressive], 1u);
        }
    }

    // Statistic 29 counts techniques and upgrades together.
    P().Reset();
    P().m_uHelmets = 100;
    qCZ4ObjectItemDesc oFree;
    // Two techniques and one upgrade make 3. The chain stops at the first refused purchase, and
    // the assertion then ends the test before the count is read.
    ASSERT_TRUE(P().BuyShopTechnicItem(oFree, 0) && P().BuyShopUpgradeItem(oFree, 7) && P().BuyShopTechnicItem(oFree, 12));
    EXPECT_EQ(P().m_oAchievementProgress.m_auCurrentProgression[qSZ4Achievement::BuyAllUpgrade - qSZ4Achievement::c_uFirstProgressive], 3u);
}

TEST(qCZ4Profile, TheDerivedNumbersFollowThePurchasesOwned)
{
    struct qSCase
    {
        std::vector<unsigned int> m_vUpgrades;
        std::vector<unsigned int> m_vTechnics;
        unsigned int m_auNumbers[4];    // containers, max punch, whip, hit
    };
    // Upgrades 0 to 2 add a container apiece, 4 + 3 = 7. Upgrades 3 to 5 set the punch level to 1,
    // 2 or 3 and do not add up. The order inside a row has no effect, because it merely sets
    // flags. Technique 8 raises the hit limit to 6 and technique 9 the whip limit to 5; upgrades 6
    // and 7 and technique 11 change none of the four numbers.
    qSCase const aCases[] = {
        {{}, {}, {4, 1, 3, 3}},
        {{0, 1, 2}, {}, {7, 1, 3, 3}},
        {{1}, {}, {5, 1, 3, 3}},
        {{4}, {}, {4, 2, 3, 3}},
        {{3, 5}, {}, {4, 3, 3, 3}},           // the last owned wins
        {{5, 3}, {}, {4, 3, 3, 3}},
        {{6, 7}, {8}, {4, 1, 3, 6}},
        {{}, {9, 11}, {4, 1, 5, 3}},
    };
    for (qSCase const& c : aCases)
    {
        qCZ4Profile o;
        for (unsigned int u : c.m_vUpgrades)
            o.m_abUpgradeItems[u] = true;
        for (unsigned int u : c.m_vTechnics)
            o.m_abTechnicItems[u] = true;
        // The numbers are worked out from the owned flags at this call. Setting a flag by hand, as
        // above, has no effect on them until then.
        o.UpgradeSkillsFromProgression();
        EXPECT_EQ(o.m_uLifeContainers, c.m_auNumbers[0]);
        EXPECT_EQ(o.m_uMaxPunchLevel, c.m_auNumbers[1]);
        EXPECT_EQ(o.m_uWhipLimit, c.m_auNumbers[2]);
        EXPECT_EQ(o.m_uHitLimit, c.m_auNumbers[3]);
        EXPECT_EQ(o.m_uFightFactor, 1u);
        EXPECT_FLOAT_EQ(o.m_fDiveShockScale, 1.3f);
    }
}

// ---- Postcards ------------------------------------------------------------------

TEST(qCZ4Profile, PostcardsUnlockOnceByGlobalIndexAndZonesOutsideTheStagesOwnNone)
{
    qCZ4Profile o;
    // Stage 0 with two postcards, stage 1 with three: global indices 0-1 and 2-4.
    for (unsigned int s = 0; s < 2; ++s)
    {
        qCZ4GameStage& ro = AddStage(o, s ? "Niv_Venice" : "Niv_Capitale");
        // The first stage gets two cards, the second three. The same module stands in the game
        // module list and in the postcard list. The names "Card0" and "Card1" occur in both
        // stages, so the checks here go by position and not by name.
        for (unsigned int u = 0; u < 2 + s; ++u)
            ro.m_vpPostCards.AddParam(AddModule(ro.m_vpGameModules, ("Card" + std::to_string(u)).c_str(), false));
    }
    // One flag for each of the five global indices, set to false one by one. A card's global index
    // is the number of cards in the stages before it plus its own position: zone 1, card 2 gives 2
    // + 2 = 4.
    o.m_vbPostCards.SetLength(5, true);
    for (unsigned int u = 0; u < 5; ++u)
        o.m_vbPostCards[u] = false;
    EXPECT_EQ(o.FindPostCardId(0, 1), 1u);
    EXPECT_EQ(o.FindPostCardId(1, 2), 4u);
    // The zone is a position of the stage list; past it, no postcard.
    EXPECT_EQ(o.FindPostCardId(2, 0), qCZ4Profile::c_uNotFound);
    EXPECT_EQ(o.FindPostCardId(qSZ4GameStages::Count, 0), qCZ4Profile::c_uNotFound);
    EXPECT_EQ(o.FindPostCardId(0xFFFFFFFFu, 0), qCZ4Profile::c_uNotFound);
    EXPECT_FALSE(o.IsPostcardItemOwned(7, 0));

    struct qSStep
    {
        unsigned int m_uZone;
        unsigned int m_uIndex;
        unsigned int m_uAnswer;
        char const* m_szOwned;
        unsigned int m_uStatistic;
    };
    // The fourth step asks for global index 2 + 5 = 7, past the five flags. The not-found value is
    // the answer for a card newly unlocked and also for one that does not exist, so a caller
    // cannot tell these two apart by it; a card already owned answers its global index.
    qSStep const aSteps[] = {
        {1, 0, qCZ4Profile::c_uNotFound, "00100", 1},     // new: 0xFFFFFFFF
        {1, 0, 2, "00100", 1},                           // owned: its index
        {0, 1, qCZ4Profile::c_uNotFound, "01100", 2},
        {1, 5, qCZ4Profile::c_uNotFound, "01100", 2},     // outside the table
        {9, 0, qCZ4Profile::c_uNotFound, "01100", 2},     // no such stage position
    };
    for (qSStep const& r : aSteps)
    {
        // Cleared before each step, so that the forced flag checked below is this step's own. It
        // goes with the not-found answer: a card already owned leaves the flag down.
        o.CleanDirty();
        EXPECT_EQ(o.UnlockPostCard(r.m_uZone, r.m_uIndex), r.m_uAnswer);
        std::string sOwned;
        for (bool b : o.m_vbPostCards)
            sOwned += b ? '1' : '0';
        EXPECT_EQ(sOwned, r.m_szOwned);
        EXPECT_EQ(o.m_bForcedDirty, r.m_uAnswer == qCZ4Profile::c_uNotFound);
        EXPECT_EQ(o.m_oAchievementProgress.m_auCurrentProgression[qSZ4Achievement::AllPostcards - qSZ4Achievement::c_uFirstProgressive],
                  r.m_uStatistic);
    }
    EXPECT_TRUE(o.IsPostcardItemOwned(1, 0));
    EXPECT_FALSE(o.IsPostcardItemOwned(1, 1));
    EXPECT_EQ(o.m_vpGameStages[1]->GetPostCardAccomplishedCount(o), 1u);
    EXPECT_EQ(o.GetOwnedPostCardCount(), 2u);
}

TEST(qCZ4Profile, ZoneSettingsGiveTheStagesChallengeRowsPostcardsAndDiamondHelmetCounts)
{
    qCZ4GameZoneSettingGo oVenice;
    oVenice.m_uZoneId = qSZ4GameStages::Venice;
    // "Card_Missing" has no module in the stage below. The stage's list follows the order of the
    // descriptions and leaves that one out, so it becomes Card_B, Card_A.
    for (char const* sz : {"Card_B", "Card_Missing", "Card_A"})
    {
        oVenice._AddPostCard();
        oVenice.m_vpPostCards[oVenice.m_vpPostCards.GetLength() - 1]->m_sModuleShortName = sz;
    }
    oVenice._AddChalenge();
    qCZ4ChalengeDesc& roChallenge = *oVenice.m_vpChalenges[0];
    // The three names stand in the order of the grades. Unlike a postcard, a challenge keeps its
    // row when a module is missing: the slot for "Ch_None" stays null and the gold module keeps
    // its position.
    roChallenge.m_asModuleShortNames[0] = "Ch_Bronze";
    roChallenge.m_asModuleShortNames[1] = "Ch_None";
    roChallenge.m_asModuleShortNames[2] = "Ch_Gold";
    // "Helmet_1" is described twice and "Helmet_9" has no module in the stage. With the stage's
    // "Helmet_3", which has no description, these are the ways in which the two lists can disagree
    // when helmets are counted.
    for (char const* sz : {"Helmet_1", "Helmet_2", "Helmet_1", "Helmet_9"})
    {
        oVenice._AddDiamondHelmet();
        oVenice.m_vpDiamondHelmets[oVenice.m_vpDiamondHelmets.GetLength() - 1]->m_sDiamondHelmetShortName = sz;
    }
    // The registry is static and gets the address of a local object. The settings must be
    // registered before the two Compute calls, which take no argument for them, and taken out
    // again at the end of the test before oVenice is destroyed.
    qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&oVenice, qSZ4GameStages::Venice);

    qCZ4Profile o;
    AddStage(o, "Not a zone");
    qCZ4GameStage& ro = AddStage(o, "Niv_Venice");
    qCZ4Module* const pCardA = AddModule(ro.m_vpGameModules, "Card_A", false);
    qCZ4Module* const pCardB = AddModule(ro.m_vpGameModules, "Card_B", false);
    qCZ4Module* const pBronze = AddModule(ro.m_vpGameModules, "Ch_Bronze", false);
    qCZ4Module* const pGold = AddModule(ro.m_vpGameModules, "Ch_Gold", false);
    AddModule(ro.m_vpDiamondHelmets, "Helmet_1", true);
    AddModule(ro.m_vpDiamondHelmets, "Helmet_2", false);
    AddModule(ro.m_vpDiamondHelmets, "Helmet_3", true);     // in no description
    for (qCZ4GameStage* p : o.m_vpGameStages)
    {
        p->ComputeChalengeListFromModules();
        p->ComputePostCardListFromModules();
    }
    EXPECT_EQ(o.m_vpGameStages[0]->m_vChallengeRows.GetLength(), 0u);
    EXPECT_EQ(o.m_vpGameStages[0]->m_vpPostCards.GetLength(), 0u);
    ASSERT_EQ(ro.m_vpPostCards.GetLength(), 2u);
    EXPECT_EQ(ro.m_vpPostCards[0], pCardB);
    EXPECT_EQ(ro.m_vpPostCards[1], pCardA);
    ASSERT_EQ(ro.m_vChallengeRows.GetLength(), 1u);
    EXPECT_EQ(ro.m_vChallengeRows[0].m_apModules[0], pBronze);
    EXPECT_EQ(ro.m_vChallengeRows[0].m_apModules[1], nullptr);
    EXPECT_EQ(ro.m_vChallengeRows[0].m_apModules[2], pGold);
    // Name and grade have to match together: the gold module is not found as bronze, and grade 3,
    // past the three grades, gives null instead of reading beyond the row.
    EXPECT_EQ(o.FindChallengeModule("Ch_Gold"_qs, qSZ4Grades::Gold), pGold);
    EXPECT_EQ(o.FindChallengeModule("Ch_Gold"_qs, qSZ4Grades::Bronze), nullptr);
    EXPECT_EQ(o.FindChallengeModule("Ch_Gold"_qs, 3), nullptr);
    EXPECT_EQ(o.FindPostCard("Card_A"_qs), pCardA);
    EXPECT_EQ(o.FindPostCard("Ch_Gold"_qs), nullptr);
    // Of the accomplished helmets "Helmet_3" has no description and "Helmet_1" has two, yet the
    // count is 1. "Helmet_2" is described but not accomplished.
    EXPECT_EQ(ro.GetDiamondHelmetAccomplishedCount(), 1u);    // Helmet_1, counted once
    // The description's place among the registered zones' postcards.
    EXPECT_EQ(o.FindPostCardId(oVenice.m_vpPostCards[2]), 2u);
    // Unlike the module lists, the position of a description counts "Card_Missing" too: Card_A is
    // 2 there but 1 among the stage's modules. This description belongs to no registered zone and
    // so has no position.
    qCZ4PostCardDesc oElsewhere;
    EXPECT_EQ(o.FindPostCardId(&oElsewhere), qCZ4Profile::c_uNotFound);
    qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&oVenice, qSZ4GameStages::Venice);
}

// ---- Change flags, new game ---------------------------------------------------------

TEST(qCZ4Profile, IsDirtyNeedsSpawnPointAndHelmetsTogetherOrAnyOtherFlag)
{
    struct qSRow
    {
        bool m_abFlags[5];      // modules, spawn point, helmets, diamond helmets, forced
        bool m_bDirty;
    };
    // Modules, diamond helmets and the forced flag are enough on their own. Spawn point or helmets
    // alone is not; the fifth row sets both and the profile counts as changed.
    qSRow const aRows[] = {
        {{0, 0, 0, 0, 0}, false}, {{1, 0, 0, 0, 0}, true},  {{0, 1, 0, 0, 0}, false}, {{0, 0, 1, 0, 0}, false},
        {{0, 1, 1, 0, 0}, true},  {{0, 0, 0, 1, 0}, true},  {{0, 0, 0, 0, 1}, true},  {{1, 1, 0, 0, 0}, true},
        {{0, 0, 1, 1, 0}, true},  {{0, 1, 0, 0, 1}, true},  {{1, 1, 1, 1, 1}, true},
    };
    for (qSRow const& r : aRows)
    {
        qCZ4Profile o;
        o.m_bModulesDirty = r.m_abFlags[0];
        o.m_bSpawnPointDirty = r.m_abFlags[1];
        o.m_bHelmetsDirty = r.m_abFlags[2];
        o.m_bDiamondHelmetsDirty = r.m_abFlags[3];
        o.m_bForcedDirty = r.m_abFlags[4];
        EXPECT_EQ(o.IsDirty(), r.m_bDirty) << r.m_abFlags[0] << r.m_abFlags[1] << r.m_abFlags[2] << r.m_abFlags[3]
                                           << r.m_abFlags[4];
        o.CleanDirty();
        EXPECT_FALSE(o.IsDirty());
        o.ForceSetDirty();
        EXPECT_TRUE(o.m_bModulesDirty && o.m_bSpawnPointDirty && o.m_bHelmetsDirty && o.m_bDiamondHelmetsDirty && o.m_bForcedDirty);
    }
}

TEST(qCZ4Profile, ResetEmptiesTheProgressForANewGameButKeepsAchievementsAndTheTwoChoices)
{
    // The host is not handed to the profile, yet calls to the game manager arrive in its list
    // while it exists. It is made before the profile so that it outlives it.
    qCZ4RecordingFrontEndHost oHost;
    qCZ4Profile o;
    Fill(o);
    // Values that differ from those Reset restores are set in the fields outside Describe as well,
    // so that a field Reset skipped would show below.
    o.m_uRestartHealth = o.m_uRestartHelmets = o.m_uRestartShield = 9;
    o.m_uPunchLevel = 2;
    o.m_fDiveShockScale = 2.0f;
    o.m_uLifeContainers = 7;
    o.m_uMaxPunchLevel = o.m_uWhipLimit = o.m_uHitLimit = 6;
    o.StartChallenge();
    o.Reset();
    // The helmets go in a single call with the full amount, the 250 that Fill gave.
    EXPECT_EQ(oHost.m_vCalls, std::vector<std::string>{"ExtPlayerDeacreaseHelmet 250"});
    // There is no stage line, and the purchases and postcards are empty. The fury count, the
    // counters, the beaten kinds and the two flags in the last line are still those of Fill.
    EXPECT_EQ(Describe(o), "health 0 shield 0 helmets 0\ncurrent none\ntechnic 0000000000000 upgrade 00000000 figurine "
                           "00000000000000000000000\npostcards \nprogress fury 7 counters 1 4 7 10 13 16 19 22 25 kinds "
                           "soldier archer\nnew model 1 all unlocked 1\n");
    EXPECT_EQ(Restart(o), "0/0/0");
    EXPECT_EQ(o.m_uPunchLevel, 0u);
    EXPECT_FLOAT_EQ(o.m_fDiveShockScale, 1.3f);
    EXPECT_EQ(o.m_uLifeContainers, 4u);
    EXPECT_EQ(o.m_uMaxPunchLevel, 1u);
    EXPECT_EQ(o.m_uWhipLimit, 3u);
    EXPECT_EQ(o.m_uHitLimit, 3u);
    EXPECT_EQ(o.GetChallenge(), nullptr);
    EXPECT_TRUE(o.m_bForcedDirty && o.m_bModulesDirty && o.m_bSpawnPointDirty && o.m_bHelmetsDirty && o.m_bDiamondHelmetsDirty);

    // Unchanged and without stages: only the hero numbers and the challenge.
    oHost.m_vCalls.clear();
    o.CleanDirty();
    // Written directly, so no change flag goes up. With the stages gone as well, Reset finds
    // nothing to empty: 5 and 8 stay, while the hit limit still falls back from 6 to 3.
    o.m_uHelmets = 5;
    o.m_uHealth = 8;
    o.m_uHitLimit = 6;
    o.Reset();
    EXPECT_TRUE(oHost.m_vCalls.empty());
    EXPECT_EQ(Values(o), "5/8/0");
    EXPECT_EQ(o.m_uHitLimit, 3u);
    EXPECT_FALSE(o.IsDirty());
}

// ---- Spawn points -----------------------------------------------------------------

TEST(qCZ4Profile, SpawnPointOperationsChangeTheFirstMatchOfTheZonesAndAnswerWhetherOneWasFound)
{
    qCZ4Profile o;
    qCZ4GameStage& roOther = AddStage(o, "Niv_Nowhere");         // not a zone: never searched
    AddSpawnPoint(roOther, "Gate", false, false);
    // Louxor stands before Venice in the list, but the steps below expect the Venice gate to
    // change. The operations so go by zone number and not by the order of the list;
    // FindSpawnPoint, checked at the end, goes by the list.
    qCZ4GameStage& roLouxor = AddStage(o, "Niv_Louxor");
    qCZ4ModuleSpawnpoint* const pGate = AddSpawnPoint(roLouxor, "Gate", false, false);
    qCZ4GameStage& roVenice = AddStage(o, "Niv_Venice");
    qCZ4ModuleSpawnpoint* const pVeniceGate = AddSpawnPoint(roVenice, "Gate", false, false);   // zone 1: first
    qCZ4ModuleSpawnpoint* const pDock = AddSpawnPoint(roVenice, "Dock", false, true);
    EXPECT_FALSE(o.IsThereASpawnPointAvailable());

    struct qSStep
    {
        char const* m_szWhat;
        bool (qCZ4Profile::*m_pfOperation)(qCTStr<char> const&, bool);
        char const* m_szName;
        bool m_bEngineName;
        bool m_bFound;
        char const* m_szStates;         // Venice gate, Louxor gate, dock: discovered, unlocked
    };
    // "SpawnPoint_01" is 13 characters long, so "SpawnPoint_01Gate" leaves "Gate". "Dock" given as
    // an engine name is shorter than that and matches nothing, although a spawn point of that name
    // exists. The steps build on one another: the states of a row include the changes of the rows
    // before it.
    qSStep const aSteps[] = {
        {"show", &qCZ4Profile::ShowSpawnPoint, "Gate", false, true, "+l -l -u"},
        {"engine name: 13 characters dropped", &qCZ4Profile::UnlockSpawnPoint, "SpawnPoint_01Gate", true, true, "+u -l -u"},
        {"short engine name: nothing left to match", &qCZ4Profile::ShowSpawnPoint, "Dock", true, false, "+u -l -u"},
        {"show dock", &qCZ4Profile::ShowSpawnPoint, "Dock", false, true, "+u -l +u"},
        {"hide", &qCZ4Profile::HideSpawnPoint, "Gate", false, true, "-u -l +u"},
        {"lock", &qCZ4Profile::LockSpawnPoint, "Dock", false, true, "-u -l +l"},
        {"unknown", &qCZ4Profile::UnlockSpawnPoint, "Nowhere", false, false, "-u -l +l"},
    };
    auto const States = [&] {
        std::string s;
        for (qCZ4ModuleSpawnpoint const* p : {pVeniceGate, pGate, pDock})
            s += std::string(p->m_bState ? "+" : "-") + (p->m_bIsUnlock ? "u" : "l") + " ";
        s.pop_back();
        return s;
    };
    for (qSStep const& r : aSteps)
    {
        SCOPED_TRACE(r.m_szWhat);
        EXPECT_EQ((o.*r.m_pfOperation)(qCTStr<char>(r.m_szName), r.m_bEngineName), r.m_bFound);
        EXPECT_EQ(States(), r.m_szStates);
        // Showing, hiding, locking and unlocking do not make the profile count as changed. Code
        // that wants the new states saved cannot rely on IsDirty for it.
        EXPECT_FALSE(o.IsDirty());
    }
    EXPECT_TRUE(o.IsSpawnPointDiscovered("Dock"_qs));
    EXPECT_FALSE(o.IsSpawnPointUnlock("Dock"_qs));
    EXPECT_FALSE(o.IsSpawnPointDiscovered("Nowhere"_qs));
    EXPECT_FALSE(o.IsThereASpawnPointAvailable());          // the dock is locked, the gate hidden
    EXPECT_TRUE(o.UnlockSpawnPoint("Dock"_qs, false));
    EXPECT_TRUE(o.IsThereASpawnPointAvailable());

    o.UnlockEverySpawnPoints();
    EXPECT_EQ(States(), "+u +u +u");
    EXPECT_FALSE(roOther.m_vpSpawnPoints[0]->m_bState);     // not a zone's
    EXPECT_TRUE(o.m_bAllSpawnPointsUnlocked);
    // Once all spawn points are unlocked, locking one is refused and answers false, although
    // "Dock" exists.
    EXPECT_FALSE(o.LockSpawnPoint("Dock"_qs, false));
    EXPECT_EQ(States(), "+u +u +u");
    // The flag is cleared by hand because LockSpawnPoint now refuses. The two checks after it show
    // that the profile's own flag is asked first, even for a name that no stage holds.
    pDock->m_bIsUnlock = false;
    EXPECT_TRUE(o.IsSpawnPointUnlock("Dock"_qs));           // every one counts as unlocked
    EXPECT_TRUE(o.IsSpawnPointUnlock("Nowhere"_qs));
    EXPECT_EQ(o.FindSpawnPoint("Gate"_qs), roOther.m_vpSpawnPoints[0]);   // over the stages in order
}

namespace
{
// A game structure with stages of spawn points, reachable through the
// yellow pages' game manager.
struct qSKStructure
{
    explicit qSKStructure(std::vector<std::pair<char const*, std::vector<char const*>>> const& a_rvStages)
    {
        // Manager and structure point to each other, and the pages give access to the manager. The
        // stages are added afterwards, in the order of the argument.
        m_oManager.m_pGameStructure = &m_oStructure;
        m_oStructure.m_pGameManager = &m_oManager;
        m_oPages.SetKGameManager(&m_oManager);
        for (auto const& [szStage, vSpawnPoints] : a_rvStages)
        {
            CKGameStage& roStage = m_lStages.emplace_back();
            Name(roStage, szStage);
            roStage.m_pStructure = &m_oStructure;
            // The size is read after the stage was added, so levels start at 1: the second stage
            // has level 2, the number the forced spawn point test expects as the next level.
            roStage.m_i32Level = static_cast<int32_t>(m_lStages.size());
            m_oStructure.m_aStages.Add(&roStage);
            for (char const* sz : vSpawnPoints)
            {
                CKGameSpawnPoint& roSpawnPoint = m_lSpawnPoints.emplace_back();
                Name(roSpawnPoint, sz);
                roSpawnPoint.m_pStage = &roStage;
                roSpawnPoint.m_i32Sector = 4;
                roStage.m_aSpawnPoints.Add(&roSpawnPoint);
            }
        }
    }
    // The manager is taken out of the pages while it still exists, since the members are destroyed
    // after this body has run.
    ~qSKStructure() { m_oPages.SetKGameManager(nullptr); }
    // A name has to fit into c_iMaxName characters: the length is taken from the source text, not
    // from what was copied.
    static void Name(IKGameObject& a_ro, char const* a_sz)
    {
        std::strncpy(a_ro.m_szName, a_sz, IKGameObject::c_iMaxName);
        a_ro.m_i16NameLength = static_cast<int16_t>(std::strlen(a_sz));
    }
    CKTestYellowPages m_oPages;
    CDefaultGameManager m_oManager;
    CKDefaultGameStructure m_oStructure;
    // Lists, not vectors: the structure keeps the addresses of these objects, and elements of a
    // list stay where they are when more are added.
    std::list<CKGameStage> m_lStages;
    std::list<CKGameSpawnPoint> m_lSpawnPoints;
};
} // namespace

TEST(qCZ4Profile, TheCurrentZoneIsTheLinkedSpawnPointsStage)
{
    // The stage's name in the structure is the profile's with "STG_" in front, and the spawn
    // points carry the 13 characters the profile's names lack. The second stage has no zone, which
    // the last link below makes use of.
    qSKStructure oK({{"STG_Niv_Louxor", {"SpawnPoint_01Dock"}}, {"STG_Nowhere", {"SpawnPoint_01Far"}}});
    qCZ4Profile o;
    qCZ4ModuleSpawnpoint* const pDock = AddSpawnPoint(AddStage(o, "Niv_Louxor"), "Dock", true, true);
    EXPECT_EQ(o.GetCurrentGameZoneId(), qCZ4Profile::c_uZoneCount);   // none
    // Being current is not enough to give a zone. Until the spawn point is linked to an object of
    // the game structure, the answer stays the zone count, which stands for none.
    o.m_pCurrentSpawnPoint = pDock;
    EXPECT_EQ(o.GetCurrentGameZoneId(), qCZ4Profile::c_uZoneCount);   // not linked
    pDock->LinkToKGObject(oK.m_lSpawnPoints.front());
    EXPECT_EQ(o.GetCurrentGameZoneId(), static_cast<unsigned int>(qSZ4GameStages::Louxor));
    // Linking again replaces the first link, so the zone is that of the object linked last. The
    // stage that holds "Dock" in the profile has no say in it.
    pDock->LinkToKGObject(oK.m_lSpawnPoints.back());
    EXPECT_EQ(o.GetCurrentGameZoneId(), qCZ4Profile::c_uZoneCount);   // a stage of no zone
    EXPECT_EQ(o.GetGameStage(qSZ4GameStages::Louxor), o.m_vpGameStages[0]);
    EXPECT_EQ(o.GetGameStage(qSZ4GameStages::Venice), nullptr);
    EXPECT_EQ(o.GetGameStage(qSZ4GameStages::Count), nullptr);
}

TEST_F(qCZ4ProfileSaveTest, AForcedSpawnPointStartsLoadingThereAndWritesLocalSettingsThenTheProfile)
{
    // The saves beside the executable, as the game has them.
    qCTestFolder oExe;
    // The directory has to be set before the root is asked for, since the save directory is worked
    // out from it. The saves manager of the fixture is then started again on that root, and the
    // profile initialised anew after it.
    Pf::SetExecutableDirectoryOverride(oExe.Path().c_str());
    qCTString<char> sRoot;
    qZ4GetRootSaveDirectory(sRoot);
    g_oSavesMgr.Terminate();
    g_oSavesMgr.Initialize(sRoot);
    P().Terminate();
    P().Initialize(m_oGame);
    m_oGame.GrabLocalSettings().Initialize();

    // "Square", "Dock" and "Temple" match the spawn points Fill creates. "Gate" is a game module
    // there and no spawn point here, so forcing it must change nothing.
    qSKStructure oK({{"STG_Niv_Venice", {"SpawnPoint_01Square"}}, {"STG_Niv_Louxor", {"SpawnPoint_01Dock", "SpawnPoint_01Temple"}}});
    Fill(P());
    qCZ4ModuleSpawnpoint* const pTemple = P().FindSpawnPoint("Temple"_qs);
    qCZ4ModuleSpawnpoint* const pDock = P().FindSpawnPoint("Dock"_qs);
    ASSERT_TRUE(pTemple && pDock);
    m_oGame.GrabLocalSettings().m_uDifficulty = 2;

    // No such spawn point in the game structure: nothing at all.
    P().ForceCurSpawnPoint("Gate"_qs);
    EXPECT_EQ(P().m_pCurrentSpawnPoint, pTemple);
    EXPECT_TRUE(g_oSavesMgr.IsAvailable());

    std::vector<std::string> vOrder;
    // Notes the short file name of each slot when its saving starts. One object listens to both
    // slots, so the list shows their order.
    struct qSOrder
    {
        std::vector<std::string>* m_pv;
        void On(qCSaveHelper const& a_ro)
        {
            qCTString<char> s;
            a_ro.GetShortFileName(s);
            m_pv->push_back(S(s));
        }
    } oOrder{&vOrder};
    m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Add(&oOrder, &qSOrder::On);
    P().GrabSaveHelper().m_oSavingStartSignal.Add(&oOrder, &qSOrder::On);
    P().ForceCurSpawnPoint("Dock"_qs);
    EXPECT_EQ(P().m_pCurrentSpawnPoint, pDock);
    // "Dock" is the first spawn point of the second stage. That gives the next level 2, and the
    // sector 4 comes from the value qSKStructure puts into its spawn points.
    CKGameSpawnPoint* const pKDock = oK.m_oStructure.m_aStages[1]->m_aSpawnPoints[0];
    EXPECT_EQ(oK.m_oStructure.GetCurrentSpawnPoint(), pKDock);
    EXPECT_EQ(oK.m_oManager.m_i32NumNextLevel, 2);
    EXPECT_EQ(oK.m_oManager.m_i32InitialSector, 4);
    EXPECT_EQ(vOrder, (std::vector<std::string>{"Local Settings", "Profile"}));

    // Written after the saves manager's delay.
    std::string const sProfile = oExe.Path() + "_Save/Profile.ob";
    std::string const sLocal = oExe.Path() + "_Save/Local Settings.ob";
    EXPECT_FALSE(qCTestFolder::Exists(sProfile));
    // Six updates with a step of 0.25 add up to 1.5, enough for the delay to pass and for both
    // files to be written. Before them the profile's file must not exist, which shows that forcing
    // the spawn point only starts the save.
    qSTime oFrame;
    oFrame.Increment(0.25f);
    for (int i = 0; i < 6; ++i)
        g_oSavesMgr.Update(oFrame);
    EXPECT_TRUE(g_oSavesMgr.IsAvailable());
    ASSERT_TRUE(qCTestFolder::Exists(sProfile));
    ASSERT_TRUE(qCTestFolder::Exists(sLocal));

    // They read back equal, in another game.
    std::string const sSaved = Describe(P());
    // The first game's profile and settings are terminated before those of the second are
    // initialised, so the load that follows concerns one pair alone.
    P().Terminate();
    m_oGame.GrabLocalSettings().Terminate();
    qCZ4Game oOther;
    oOther.GrabProfile().Initialize(oOther);
    oOther.GrabLocalSettings().Initialize();
    qCSavesManager::tSlots vpSlots;
    // Both slots go into one load, settings first, in the same order as they were saved.
    vpSlots.AddParam(&oOther.GrabLocalSettings().GrabSaveHelper());
    vpSlots.AddParam(&oOther.GrabProfile().GrabSaveHelper());
    g_oSavesMgr.StartLoading(vpSlots);
    EXPECT_EQ(Describe(oOther.GrabProfile()), sSaved);
    EXPECT_EQ(S(oOther.GrabProfile().m_pCurrentSpawnPoint ? oOther.GrabProfile().m_pCurrentSpawnPoint->m_sShortName.Str() : ""_qs), "Dock");
    EXPECT_EQ(oOther.GrabLocalSettings().m_uDifficulty, 2u);
    oOther.GrabLocalSettings().Terminate();
    oOther.GrabProfile().Terminate();
    // The override holds for the whole process and names a temporary folder of this test, so it
    // must be gone before the next test asks for the executable's directory.
    Pf::SetExecutableDirectoryOverride(nullptr);
}

TEST_F(qCZ4ProfileSaveTest, WriterMadeSavesOfEveryMinorLoadThroughTheSavesManager)
{
    qCZ4Profile oSaved;
    qZ4SaveFileFillProfile(oSaved, 1);
    for (unsigned int uMinor = 0; uMinor <= qCZ4Profile::c_uCurrentMinor; ++uMinor)
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor));
        // The same content is written once per minor, from 0 to the current one, so raising
        // c_uCurrentMinor extends the loop by itself. An empty result means the file could not be
        // made.
        std::string const sFile = qZ4SaveFileProfileAtMinor(m_oRoot.Path(), oSaved, uMinor);
        ASSERT_FALSE(sFile.empty());
        qZ4SaveFileWrite(FilePath(P().GrabSaveHelper()), sFile);
        qCZ4Profile oLoaded;
        ASSERT_TRUE(qZ4SaveFileLoad(oLoaded, qCZ4Profile::c_sProfileFileName));
        // A field the minor does not hold must keep the value of an untouched profile. The
        // references below choose the expected side: for minor 2, health and purchases come from
        // oSaved, postcards and progress from oDefault.
        qCZ4Profile const oDefault;
        qCZ4Profile const& roHealth = uMinor >= 1 ? oSaved : oDefault;
        qCZ4Profile const& roPurchases = uMinor >= 1 ? oSaved : oDefault;
        qCZ4Profile const& roPostCards = uMinor >= 3 ? oSaved : oDefault;
        qCZ4Profile const& roProgress = uMinor >= 6 ? oSaved : oDefault;
        EXPECT_EQ(oLoaded.m_uHelmets, oSaved.m_uHelmets);
        EXPECT_EQ(oLoaded.m_uHealth, roHealth.m_uHealth);
        EXPECT_EQ(oLoaded.m_uShield, roHealth.m_uShield);
        EXPECT_EQ(Bits(oLoaded.m_abTechnicItems), Bits(roPurchases.m_abTechnicItems));
        EXPECT_EQ(Bits(oLoaded.m_abFigurineItems), Bits(roPurchases.m_abFigurineItems));
        EXPECT_EQ(oLoaded.GetOwnedPostCardCount(), roPostCards.GetOwnedPostCardCount());
        EXPECT_EQ(oLoaded.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury,
                  roProgress.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury);
        EXPECT_EQ(oLoaded.m_bHeroesUseNewModel, uMinor >= 7 && oSaved.m_bHeroesUseNewModel);
        EXPECT_EQ(oLoaded.m_bAllSpawnPointsUnlocked, uMinor >= 8 && oSaved.m_bAllSpawnPointsUnlocked);
        // Everything a file of any minor holds.
        std::string const sStages = Describe(oSaved);
        std::string const sLoaded = Describe(oLoaded);
        // Cuts out the part from the first stage to the purchases, which includes the line with
        // the current spawn point. The health line before it is left out because minor 0 does not
        // hold health. The saved profile needs at least one stage, or "stage" would not be found
        // and substr would throw.
        EXPECT_EQ(sLoaded.substr(sLoaded.find("stage"), sLoaded.find("technic") - sLoaded.find("stage")),
                  sStages.substr(sStages.find("stage"), sStages.find("technic") - sStages.find("stage")));
    }
}

TEST(qCZ4Profile, TheHeroModelBeatenEnemiesAndTheChallengeGoWhereTheyBelong)
{
    qCZ4RecordingFrontEndHost oHost;
    qCZ4Profile o;
    // The call sets the profile's flag and the bridge's together. The second call leaves the
    // bridge at false, so nothing carries over to other tests.
    o.SetHeroesUseNewModel(true);
    EXPECT_TRUE(o.m_bHeroesUseNewModel);
    EXPECT_TRUE(qCZ4Bridge::GetHeroesUseNewModel());
    o.SetHeroesUseNewModel(false);
    EXPECT_FALSE(qCZ4Bridge::GetHeroesUseNewModel());

    // A beaten enemy counts at the profile's punch level.
    o.m_uPunchLevel = 2;
    // Both enemies count as beaten, which gives 2. Only the one beaten at punch level 2 adds to
    // the fury count, the one at level 0 does not, so that count is 1.
    o.Achievement_BeatOneSoldier("Enemies/Soldier"_qs);
    o.m_uPunchLevel = 0;
    o.Achievement_BeatOneSoldier("Enemies/Soldier"_qs);
    qCZ4AchievementProgress const& roProgress = o.m_oAchievementProgress;
    EXPECT_EQ(roProgress.m_auCurrentProgression[qSZ4Achievement::BeatSoldiers - qSZ4Achievement::c_uFirstProgressive], 2u);
    EXPECT_EQ(roProgress.m_uNumberOfSoldierBeatWithFury, 1u);

    // The description goes to the running challenge only.
    qCZ4ChalengeDesc oDesc;
    oDesc.m_asModuleShortNames[qSZ4Grades::Silver] = "Ch_Silver";
    qCZ4GameStage& roStage = AddStage(o, "Niv_Venice");
    qCZ4Module* const pSilver = AddModule(roStage.m_vpGameModules, "Ch_Silver", true);
    // The row is filled by hand because no zone settings are registered here. The challenge can
    // then match the name "Ch_Silver" to this stage's module.
    qCZ4GameStage::SChallengeRow oRow;
    oRow.m_apModules[qSZ4Grades::Silver] = pSilver;
    roStage.m_vChallengeRows.AddParam(oRow);
    // Without a running challenge the description is dropped, and the call does not start one. It
    // has to be given again after StartChallenge.
    o.SetCurrentChallengeDesc(&oDesc);
    EXPECT_EQ(o.GetChallenge(), nullptr);
    o.StartChallenge();
    ASSERT_NE(o.GetChallenge(), nullptr);
    o.SetCurrentChallengeDesc(&oDesc);
    EXPECT_EQ(o.GetChallenge()->m_pDesc, &oDesc);
    EXPECT_EQ(o.GetChallenge()->m_apGradeModules[qSZ4Grades::Silver], pSilver);
    // After the stop GetChallenge answers null again. Nothing done in this test, from the model
    // choice to the beaten enemies, counts as a change of the profile.
    o.StopChallenge();
    EXPECT_EQ(o.GetChallenge(), nullptr);
    EXPECT_FALSE(o.IsDirty());
}
