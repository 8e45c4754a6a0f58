// The achievement table, and the profile's achievement progress against the
// local store of a temporary folder listing the game's 30 achievements:
// completions sent once, progress reported as notice, statistic or
// completion by the counter's value, counting while nobody is logged, enemy
// kinds, and the stored form at every minor version.
#include "bridge/qCZ4AchievementProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Steam/qSteamApi.h"
#include "Platform/Store/PfStore.h"
#include "Platform/Store/PfStore_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

namespace
{
using namespace PfStoreTest;

// Indexed by type minus 21, so the order must follow the progressive types: type 25 reads entry 4,
// 2500. Both the store list below and the table test use it.
constexpr unsigned int c_auThresholds[qSZ4Achievement::c_uProgressiveCount] = {12, 24, 30, 23, 2500, 100, 100, 17, 18};

// The game's achievements as the store lists them, progressive ones with
// their statistic and threshold.
std::string GameStoreIni()
{
    std::string s = "[store]\nuser = Tester\nappid = 4242\nlanguage = english\ncountry = FR\n";
    for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
    {
        std::string const sId = qSZ4Achievement::GetSteamId(u).m_sz;
        s += "[achievement]\napi = " + sId + "\nname = " + qSZ4Achievement::GetLabel(u).m_sz + "\ndesc = -\nhidden = 0\n";
        // The name must be what GetSteamStatId gives for the type, which the table test pins as
        // the id plus "_STAT"; types under 21 get neither line.
        if (u >= 21)
            s += "stat = " + sId + "_STAT\nthreshold = " + std::to_string(c_auThresholds[u - 21]) + "\n";
    }
    return s;
}

class qCZ4AchievementProgressTest : public testing::Test
{
protected:
    // Leaves the test logged out but with the achievements registered. store.ini has to be written
    // before Login points the store at the folder, and a test that wants reports to reach the
    // store calls Login itself.
    void SetUp() override
    {
        ASSERT_NE(nullptr, qCSteamApi::Get());
        ASSERT_NE(nullptr, dynamic_cast<qCSteamAchievementsManager*>(qIAchievementsManager::Get()));
        Pf::SetStore(nullptr);
        WriteText(m_oFolder.Path() / "store.ini", GameStoreIni());
        m_oProgress.Initialize(m_oGame);
    }
    // The API object is shared by the whole process, so its achievement list is emptied by hand;
    // otherwise the next test could start with this one's entries. The store is dropped here,
    // before the fixture's folder is destroyed.
    void TearDown() override
    {
        m_oProgress.Terminate();
        Api().ShutDown();
        Api().m_vAchievements.Clear();
        Pf::SetStore(nullptr);
    }
    static qCSteamApi& Api() { return *qCSteamApi::Get(); }

    // Starts the store wrapper on the local store and receives the list.
    void Login()
    {
        // Kept in a named string because the argument array holds only its c_str pointer.
        std::string const sSwitch = "-localstore=" + m_oFolder.Path().string();
        char const* const aszArguments[] = {"game", sSwitch.c_str()};
        // No call below takes this object, yet it carries the -localstore switch, so it is built
        // before Init and lives until the list has arrived.
        qCCommandLine oCommandLine(2, aszArguments);
        Api().Init();
        // A fatal failure here leaves Login only; the calling test runs on.
        ASSERT_TRUE(Api().IsLogged());
        Api().DownloadData();
        // The length is checked only after this Update, which follows the download request.
        Api().Update();
        ASSERT_EQ(Api().m_vAchievements.GetLength(), unsigned(qSZ4Achievement::Count));
    }
    // The counts are running totals, so a test that wants the share of one step subtracts the
    // count taken before it. Gives 0 when the current store is not the local one.
    static unsigned int Calls(char const* a_szOperation)
    {
        Pf::LocalStore* const pStore = dynamic_cast<Pf::LocalStore*>(&Pf::Store());
        return pStore ? pStore->GetCallCount(a_szOperation) : 0;
    }
    // Reads the file afresh at each call, so a check sees what the store has written by then.
    std::string State() const { return ReadText(m_oFolder.Path() / "state.ini"); }
    // Maps types 21-29 to slots 0-8, type 25 to slot 4. A smaller type would wrap round to a huge
    // index. The reference lets a test preset a counter without reporting anything.
    uint32_t& Counter(unsigned int a_uType) { return m_oProgress.m_auCurrentProgression[a_uType - 21]; }

    // Declared first so that it is destroyed last, after the game and the progress object.
    TempFolder m_oFolder;
    qCZ4Game m_oGame;
    qCZ4AchievementProgress m_oProgress;
};
} // namespace

TEST(qSZ4Achievement, TheTableOfThirtyAndItsProgressiveColumns)
{
    struct
    {
        unsigned int m_uType;
        char const* m_szLabel;
        char const* m_szSteamId;
    } const aRows[] = {
        {0, "Get into Dunmarch", "ENTER_DUNMARCH"},
        {4, "Discover who is Varnal", "WHO_IS_QUILM"},
        {10, "Beat malvus's invasion plan", "FINISH_GAME"},
        {16, "Stun 10 soldiers simultaneity", "STUN_MASTER"},
        {19, "Beat 30 soldiers in fury mode", "UNSTOPPABLE_FURY"},
        {20, "100% Completion", "TOTAL_COMPLETION"},
        {25, "Beat 2500 soldiers", "BEAT_SOLDIERS"},
        {29, "Buy all upgrades and fighting skill", "BUY_ALL_UPGRADE"},
    };
    for (auto const& r : aRows)
    {
        EXPECT_STREQ(qSZ4Achievement::GetLabel(r.m_uType).m_sz, r.m_szLabel);
        EXPECT_STREQ(qSZ4Achievement::GetSteamId(r.m_uType).m_sz, r.m_szSteamId);
    }
    // Every store id is told apart, and only types 21-29 are progressive,
    // each with the statistic "<id>_STAT" and its threshold.
    for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
    {
        // The round trip proves the ids distinct: if two types shared one, the lookup could give
        // back only one of them and the other would fail.
        EXPECT_EQ(qSZ4Achievement::GetEnumTypeFromSteamId(qSZ4Achievement::GetSteamId(u)), u);
        EXPECT_EQ(qSZ4Achievement::IsProgressive(u), u >= 21) << u;
    }
    for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
    {
        // The statistic and threshold columns take an index from 0, not a type: index 4 belongs to
        // type 25, BEAT_SOLDIERS.
        EXPECT_EQ(std::string(qSZ4Achievement::GetSteamStatId(u).m_sz),
                  std::string(qSZ4Achievement::GetSteamId(21 + u).m_sz) + "_STAT");
        EXPECT_EQ(qSZ4Achievement::GetCompletionThreshold(u), c_auThresholds[u]) << u;
    }
    // A statistic's name is no achievement id, and neither is the empty string. Below, 30 and 9
    // are the first indices past the end of the two tables; they give an empty string or a
    // threshold of 0.
    EXPECT_EQ(qSZ4Achievement::GetEnumTypeFromSteamId("BEAT_SOLDIERS_STAT"_qs), qSZ4Achievement::c_uNone);
    EXPECT_EQ(qSZ4Achievement::GetEnumTypeFromSteamId(""_qs), qSZ4Achievement::c_uNone);
    EXPECT_STREQ(qSZ4Achievement::GetSteamId(30).m_sz, "");
    EXPECT_STREQ(qSZ4Achievement::GetSteamStatId(9).m_sz, "");
    EXPECT_EQ(qSZ4Achievement::GetCompletionThreshold(9), 0u);
}

TEST_F(qCZ4AchievementProgressTest, InitializeRegistersTheThirtyByStoreIdTerminateRemovesThem)
{
    qIAchievementsManager& rManager = *qIAchievementsManager::Get();
    for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
        EXPECT_EQ(rManager.FindAchievementByName(qSZ4Achievement::GetSteamId(u)), m_oProgress.m_apAchievements[u]) << u;
    // TearDown calls Terminate again, so it must bear a second call. Both the manager's entry and
    // the object's own pointer have to go.
    m_oProgress.Terminate();
    EXPECT_EQ(rManager.FindAchievementByName("ENTER_VENICE"_qs), nullptr);
    EXPECT_EQ(m_oProgress.m_apAchievements[1], nullptr);
}

// What a person sees: the store's state file holds the achievement after the
// first call; the second sends nothing.
TEST_F(qCZ4AchievementProgressTest, CompletingTwiceMarksTheStoreOnce)
{
    Login();
    m_oProgress.SetAchievementComplete(qSZ4Achievement::EnterVenice);
    m_oProgress.SetAchievementComplete(qSZ4Achievement::EnterVenice);
    // Counted at the store, so the second call has to be stopped before it gets there.
    EXPECT_EQ(Calls("SetAchievement"), 1u);
    // The section heading is part of the search, which makes this the first entry under it.
    EXPECT_NE(State().find("[achieved]\nENTER_VENICE=1\n"), std::string::npos) << State();
    // Out of the table: nothing.
    m_oProgress.SetAchievementComplete(qSZ4Achievement::Count);
    // Count is the first value past the last type.
    EXPECT_EQ(Calls("SetAchievement"), 1u);
}

// One step of a counter from the value before: a progress notice, the
// statistic alone, or the completion.
TEST_F(qCZ4AchievementProgressTest, EachStepIsReportedByItsValue)
{
    enum eReport { Notice, Statistic, Completion };
    struct
    {
        unsigned int m_uType, m_uValue;   // the value reached
        eReport m_eReport;
    } const aRows[] = {
        {25, 500, Notice},    {25, 1000, Notice},   {25, 1499, Statistic}, {25, 2000, Notice},
        {25, 2499, Statistic}, {25, 2500, Completion},
        {23, 6, Notice},      {23, 7, Statistic},   {26, 20, Notice},      {26, 21, Statistic},
        {27, 99, Statistic},  {27, 100, Completion},
        {21, 1, Notice},      {22, 23, Notice},     {24, 3, Notice},        {28, 1, Notice},
        {28, 16, Notice},     {29, 17, Notice},     {29, 18, Completion},
    };
    Login();
    for (auto const& r : aRows)
    {
        SCOPED_TRACE("type " + std::to_string(r.m_uType) + " at " + std::to_string(r.m_uValue));
        unsigned int const uNotices = Calls("IndicateAchievementProgress"), uStats = Calls("SetStat"),
                           uCompletions = Calls("SetAchievement");
        // Presetting the counter to one below makes each row independent of the row before: for
        // 500 it is set to 499 and the call takes the step.
        Counter(r.m_uType) = r.m_uValue - 1;
        m_oProgress.IncreaseProgressiveAchievement(r.m_uType);
        EXPECT_EQ(Counter(r.m_uType), r.m_uValue);
        // The three checks together also prove that a step sends exactly one kind of report:
        // reaching 2500 sends neither the notice nor the statistic.
        EXPECT_EQ(Calls("IndicateAchievementProgress") - uNotices, r.m_eReport == Notice ? 1u : 0u);
        EXPECT_EQ(Calls("SetStat") - uStats, r.m_eReport == Statistic ? 1u : 0u);
        EXPECT_EQ(Calls("SetAchievement") - uCompletions, r.m_eReport == Completion ? 1u : 0u);
    }
    // Still 99 although the counter went on to 100, because the completing step sends no
    // statistic.
    EXPECT_NE(State().find("BEAT_SOLDIERS_POTION_STAT=99\n"), std::string::npos) << State();
    EXPECT_NE(State().find("BEAT_SOLDIERS=1\n"), std::string::npos) << State();
    // Others than 21-29 count nothing.
    unsigned int const uReports = Calls("IndicateAchievementProgress") + Calls("SetStat");
    // The two neighbours of the progressive range, 20 below it and 30 above it.
    m_oProgress.IncreaseProgressiveAchievement(20);
    m_oProgress.IncreaseProgressiveAchievement(30);
    EXPECT_EQ(Calls("IndicateAchievementProgress") + Calls("SetStat"), uReports);
}

TEST_F(qCZ4AchievementProgressTest, NothingIsSentWhileLoggedOutTheNextChangeReportsTheCount)
{
    for (unsigned int u = 0; u < 3; ++u)
        m_oProgress.IncSoldierBeated("Enemies/Archer"_qs, 0);
    // Made while logged out, so the zero sum after Login shows that logging in does not send it by
    // itself.
    m_oProgress.SetAchievementComplete(qSZ4Achievement::StunMaster);
    EXPECT_EQ(Counter(25), 3u);
    // Three archers are one kind.
    EXPECT_EQ(Counter(28), 1u);
    Login();
    EXPECT_EQ(Calls("SetStat") + Calls("IndicateAchievementProgress") + Calls("SetAchievement"), 0u);
    m_oProgress.IncSoldierBeated("Enemies/Archer"_qs, 0);
    // The fourth archer is reported with the whole count, 4, including the three beaten before the
    // login. It is the only statistic, as the kind is already known and its counter does not move.
    EXPECT_EQ(Calls("SetStat"), 1u);
    EXPECT_NE(State().find("BEAT_SOLDIERS_STAT=4\n"), std::string::npos) << State();
    m_oProgress.SetProgressiveAchievement(qSZ4Achievement::BeatEachSoldier, 2);
    EXPECT_EQ(Calls("IndicateAchievementProgress"), 1u);
}

TEST_F(qCZ4AchievementProgressTest, SettingACounterTakesOnlyValuesAboveZero)
{
    Login();
    Counter(22) = 7;
    // The value is signed: 0 and -3 are ignored and the counter keeps its 7.
    for (int i : {0, -3})
        m_oProgress.SetProgressiveAchievement(qSZ4Achievement::AllPostcards, i);
    m_oProgress.SetProgressiveAchievement(qSZ4Achievement::Rich, 5);   // not progressive
    EXPECT_EQ(Counter(22), 7u);
    EXPECT_EQ(Calls("IndicateAchievementProgress"), 0u);
    m_oProgress.SetProgressiveAchievement(qSZ4Achievement::AllPostcards, 5);
    // A set replaces the count even when it lowers it, here from 7 to 5.
    EXPECT_EQ(Counter(22), 5u);
    EXPECT_EQ(Calls("IndicateAchievementProgress"), 1u);
    EXPECT_EQ(Calls("SetAchievement"), 0u);
    m_oProgress.SetProgressiveAchievement(qSZ4Achievement::AllPostcards, 24);
    // Unlike an increment, a set that reaches the threshold, 24 here, still goes out as a notice,
    // and the state file then holds the achievement.
    EXPECT_EQ(Calls("IndicateAchievementProgress"), 2u);
    EXPECT_NE(State().find("ALL_POSTCARDS=1\n"), std::string::npos) << State();
}

// A kind is the name's last part in lower case, counted once; a potion's
// effect and the fury punch level count on their own.
TEST_F(qCZ4AchievementProgressTest, BeatenEnemiesCountByKindPotionAndFury)
{
    qCZ4RecordingFrontEndHost oHost;
    struct
    {
        char const* m_szName;
        unsigned int m_uPunchLevel;
        bool m_bPotion;
        unsigned int m_uKinds;
    } const aRows[] = {
        {"a/B", 0, false, 1}, {"b", 1, true, 1},         {"Enemies/Soldier", 2, false, 2},
        {"SOLDIER", 3, true, 2}, {"", 2, false, 2},      {"x/", 0, false, 3},
    };
    for (auto const& r : aRows)
    {
        // The potion state comes from the host, not from an argument of the call, so it is set
        // before each one.
        oHost.m_bUnderPotion = r.m_bPotion;
        m_oProgress.IncSoldierBeated(qCTStr<char>(r.m_szName), r.m_uPunchLevel);
        EXPECT_EQ(m_oProgress.m_vsBeatenEnemyKinds.GetLength(), r.m_uKinds) << r.m_szName;
    }
    EXPECT_STREQ(m_oProgress.m_vsBeatenEnemyKinds[0].m_sz, "b");
    EXPECT_STREQ(m_oProgress.m_vsBeatenEnemyKinds[1].m_sz, "soldier");
    // All six calls count as soldiers, even the one with an empty name. Two were under potion, and
    // the punch levels 2, 3 and 2 count as fury while 0 and 1 do not.
    EXPECT_EQ(Counter(25), 6u);
    EXPECT_EQ(Counter(27), 2u);
    EXPECT_EQ(Counter(28), 3u);
    EXPECT_EQ(m_oProgress.m_uNumberOfSoldierBeatWithFury, 3u);
    m_oProgress.IncSoldierLaunched();
    EXPECT_EQ(Counter(26), 1u);

    // The thirtieth in fury completes its achievement.
    Login();
    // From 28 the next one makes 29, which leaves the state file without the achievement, and the
    // one after makes 30.
    m_oProgress.m_uNumberOfSoldierBeatWithFury = 28;
    m_oProgress.IncSoldierBeated("b"_qs, 2);
    EXPECT_EQ(State().find("UNSTOPPABLE_FURY"), std::string::npos);
    m_oProgress.IncSoldierBeated("b"_qs, 2);
    EXPECT_NE(State().find("UNSTOPPABLE_FURY=1\n"), std::string::npos) << State();
}

TEST_F(qCZ4AchievementProgressTest, HelmetsAndTotalProgressionComplete)
{
    Login();
    // 9999 is the lowest number that completes; one less leaves the state file without it.
    m_oProgress.CheckHelmets(9998);
    EXPECT_EQ(State().find("RICH"), std::string::npos);
    m_oProgress.CheckHelmets(9999);
    EXPECT_NE(State().find("RICH=1\n"), std::string::npos);

    // (postcards owned, postcards, modules done, modules, helmets found, helmets)
    struct
    {
        unsigned int m_au[6];
        float m_fPercent;
    } const aRows[] = {
        {{12, 24, 5, 10, 15, 30}, 50.0f},
        {{24, 24, 9, 10, 30, 30}, 95.0f},
        {{0, 0, 10, 10, 30, 30}, -1.0f},   // no postcards: not a number
        {{24, 24, 0, 0, 30, 30}, -1.0f},
        {{24, 24, 10, 10, 0, 0}, -1.0f},
    };
    for (auto const& r : aRows)
    {
        float const f = m_oProgress.ComputeTotalProgression(r.m_au[0], r.m_au[1], r.m_au[2], r.m_au[3], r.m_au[4], r.m_au[5]);
        // A negative percent marks a row with a zero total, whose result is not compared: a
        // not-a-number value equals nothing, itself included. Such a row must still not count as
        // complete.
        if (r.m_fPercent >= 0.0f)
        {
            EXPECT_EQ(f, r.m_fPercent);
        }
        EXPECT_EQ(State().find("TOTAL_COMPLETION"), std::string::npos) << r.m_au[1] << r.m_au[3] << r.m_au[5];
    }
    // Single precision: 50 + 25 * 5 / 7 gives 67.8571472, where double
    // precision rounded once at the end gives 67.8571396.
    EXPECT_EQ(m_oProgress.ComputeTotalProgression(0, 1, 1, 1, 5, 7), 67.8571472f);
    // Computing the figure has a side effect: at 100 it completes the achievement, which 95 did
    // not.
    EXPECT_EQ(m_oProgress.ComputeTotalProgression(24, 24, 10, 10, 30, 30), 100.0f);
    EXPECT_NE(State().find("TOTAL_COMPLETION=1\n"), std::string::npos);
}

TEST_F(qCZ4AchievementProgressTest, ClearingLocallyAndResettingTheStore)
{
    Login();
    m_oProgress.SetAchievementComplete(qSZ4Achievement::MamaMia);
    Counter(25) = 40;
    m_oProgress.SetAllAchievementUncompleteLocal();
    EXPECT_EQ(Counter(25), 0u);
    // Both the counters and the completed flags are cleared, so a completion could be sent anew.
    EXPECT_FALSE(m_oProgress.m_abCompleted[qSZ4Achievement::MamaMia]);
    m_oProgress.ResetAchievementData();
    // One reset for the two calls together.
    EXPECT_EQ(Calls("ResetAllStats"), 1u);
    EXPECT_EQ(m_oProgress.m_apAchievements[qSZ4Achievement::MamaMia]->m_oState, qCTriBool());
}

namespace
{
template <class T>
T* _New()
{
    // The word template is needed because the metaclass's type depends on T.
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Also makes the helmets, for which a_bCounts stays false: they enter the total without it. The
// pointer is returned so that a test can list the same module again or change its state later.
qCZ4Module* _AddModule(qCTVector<qCZ4Module*>& a_rvp, bool a_bDone, bool a_bCounts = false)
{
    qCZ4Module* const p = _New<qCZ4Module>();
    p->m_bState = a_bDone;
    p->m_bCountForProgress = a_bCounts;
    a_rvp.AddParam(p);
    return p;
}
} // namespace

// Over every stage: modules that count (done or not), the postcards owned
// by global index, the diamond helmets found.
TEST(qCZ4AchievementProgress, TotalProgressionOverTheProfilesStages)
{
    qCZ4Profile oProfile;
    for (char const* sz : {"Niv_Capitale", "Niv_Venice"})
    {
        qCZ4GameStage* const pStage = _New<qCZ4GameStage>();
        pStage->m_sName = qCTStr<char>(sz);
        oProfile.m_vpGameStages.AddParam(pStage);
    }
    qCZ4GameStage& r0 = *oProfile.m_vpGameStages[0];
    qCZ4GameStage& r1 = *oProfile.m_vpGameStages[1];
    _AddModule(r0.m_vpGameModules, true, true);
    // Done on purpose: if it were counted, the modules would stand at 2 of 3 instead of 1 of 2.
    _AddModule(r0.m_vpGameModules, true);          // does not count
    qCZ4Module* const pLast = _AddModule(r1.m_vpGameModules, false, true);
    r0.m_vpPostCards.AddParam(r0.m_vpGameModules[1]);
    r1.m_vpPostCards.AddParam(pLast);
    // The same module twice still makes two postcards, so the stages hold 1 and 2.
    r1.m_vpPostCards.AddParam(pLast);
    // One flag per postcard across the stages: index 0 is the first stage's, 1 and 2 the second's.
    // One of three is owned.
    for (bool b : {false, true, false})
        oProfile.m_vbPostCards.AddParam(b);
    // Helmets stand at 1 of 1 and 1 of 3, together 2 of 4.
    _AddModule(r0.m_vpDiamondHelmets, true);
    _AddModule(r1.m_vpDiamondHelmets, false);
    _AddModule(r1.m_vpDiamondHelmets, false);
    _AddModule(r1.m_vpDiamondHelmets, true);

    // Not initialized: no achievement is registered, and the completed flag is set all the same.
    qCZ4AchievementProgress oProgress;
    // 25 * 1/3 + 50 * 1/2 + 25 * 2/4
    EXPECT_EQ(oProgress.ComputeTotalProgression(oProfile), 25.0f * 1 / 3 + 25.0f + 12.5f);
    EXPECT_FALSE(oProgress.m_abCompleted[qSZ4Achievement::TotalCompletion]);
    pLast->m_bState = true;
    for (unsigned int u = 0; u < 3; ++u)
        oProfile.m_vbPostCards[u] = true;
    for (qCZ4Module* p : r1.m_vpDiamondHelmets)
        p->m_bState = true;
    EXPECT_EQ(oProgress.ComputeTotalProgression(oProfile), 100.0f);
    EXPECT_TRUE(oProgress.m_abCompleted[qSZ4Achievement::TotalCompletion]);
}

// The fury count, the counters from minor 2 and the kinds from minor 3; the
// words minors 0 and 1 hold before them are read and dropped.
TEST(qCZ4AchievementProgress, StoredFormAtEveryMinor)
{
    qCZ4AchievementProgress oSaved;
    oSaved.m_uNumberOfSoldierBeatWithFury = 31;
    // Each slot gets its own value, so a shifted or swapped counter shows: slot 8 must come back
    // as 108.
    for (unsigned int u = 0; u < 9; ++u)
        oSaved.m_auCurrentProgression[u] = 100 + u;
    oSaved.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("archer"));
    oSaved.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("soldier"));
    std::string const sFull = qTestSaveText(oSaved);
    ASSERT_NE(sFull.find("[266256664](1.3)"), std::string::npos) << sFull;
    std::string sCounters;
    for (unsigned int u = 0; u < 9; ++u)
        sCounters += "u|=" + std::to_string(100 + u) + "\n";
    std::string const sKinds = "// typeof(_qCVector)\nu|Vector.Length=2\ns|Vector[0]=archer\ns|Vector[1]=soldier\n";
    std::string const sTail = "u|=31\n" + sCounters + sKinds;
    // Makes sure that the replacement below finds its text; without a match, every round would
    // load the full form.
    ASSERT_NE(sFull.find(sTail), std::string::npos) << sFull;

    for (unsigned int uMinor = 0; uMinor <= 3; ++uMinor)
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor));
        // Minor 0 holds five words before the fury count and minor 1 four. Their 9 differs from
        // 31, so dropping one too few would show in the fury count.
        std::string sOld = uMinor == 0 ? "u|=9\n" : "";
        if (uMinor <= 1)
            sOld += "u|=9\nu|=9\nu|=9\nu|=9\n";
        sOld += "u|=31\n";
        if (uMinor >= 2)
            sOld += sCounters;
        if (uMinor >= 3)
            sOld += sKinds;
        std::string s = qTestReplace(sFull, "[266256664](1.3)", "[266256664](1." + std::to_string(uMinor) + ")");
        s = qTestReplace(s, sTail, sOld);
        // A new object each round, so parts that a minor lacks are checked against their defaults,
        // 0 and an empty list.
        qCZ4AchievementProgress o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(o.m_uNumberOfSoldierBeatWithFury, 31u);
        EXPECT_EQ(o.m_auCurrentProgression[8], uMinor >= 2 ? 108u : 0u);
        EXPECT_EQ(o.m_vsBeatenEnemyKinds.GetLength(), uMinor >= 3 ? 2u : 0u);
    }
    qCZ4AchievementProgress oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(oBinary.m_auCurrentProgression[4], 104u);
    ASSERT_EQ(oBinary.m_vsBeatenEnemyKinds.GetLength(), 2u);
    EXPECT_STREQ(oBinary.m_vsBeatenEnemyKinds[1].m_sz, "soldier");
    std::vector<unsigned char> vCut = qTestSaveBinary(oSaved);
    // Data that ends six bytes early must make the load fail, not pass as a shorter list.
    vCut.resize(vCut.size() - 6);
    qCZ4AchievementProgress oCut;
    EXPECT_FALSE(qTestLoadBinary(vCut, oCut));
}
