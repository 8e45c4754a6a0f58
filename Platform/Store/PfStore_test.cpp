/*
 * Exercises the local store on real files in a temporary folder, and checks the null store's
 * answers and the INI reader separately. A typical test has "store.ini" written first, builds a
 * LocalStore on the folder, calls Init, makes its changes and then looks at the answers, the
 * delivered callbacks or the files left behind. The texts come from PfStoreTest, so the expected
 * names, indices and numbers must follow StoreIni. Two tests go through the process-wide
 * Pf::Store, which must be the null store again when they end.
 */
#include "Platform/Store/PfStore.h"
#include "Platform/Store/PfStore_testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace PfStoreTest;

// Each test gets a new fixture and so a new folder: a "state.ini" left by one cannot reach
// another. The folder is a member, so it outlives the stores a test body creates as locals.
class PfLocalStoreTest : public testing::Test
{
protected:
    // Writes no "state.ini", so stores start with nothing achieved; a test that needs earlier
    // progress writes that file before Init.
    void SetUp() override { WriteText(m_oFolder.Path() / "store.ini", StoreIni()); }
    // Delivers what is queued at this moment and returns copies in delivery order, so a test can
    // examine them after the run.
    std::vector<Pf::StoreCallback> Run(Pf::LocalStore& a_roStore)
    {
        std::vector<Pf::StoreCallback> v;
        a_roStore.RunCallbacks([&v](const Pf::StoreCallback& r) { v.push_back(r); });
        return v;
    }
    TempFolder m_oFolder;
};

// Holds only while no other test leaves a backend installed, since Pf::Store() is shared by the
// whole process.
TEST(PfStoreTest, NullStoreNeverLogsInAndAnswersNothing)
{
    Pf::IStore& rStore = Pf::Store();
    EXPECT_FALSE(rStore.Init());
    EXPECT_FALSE(rStore.LoggedOn());
    EXPECT_FALSE(rStore.RequestCurrentStats());
    EXPECT_EQ(0u, rStore.GetNumAchievements());
    EXPECT_FALSE(rStore.SetAchievement("ENTER_VENICE"));
    EXPECT_FALSE(rStore.StoreStats());
    EXPECT_EQ(nullptr, rStore.GetCurrentGameLanguage());
    int iCalls = 0;
    rStore.RunCallbacks([&iCalls](const Pf::StoreCallback&) { ++iCalls; });
    EXPECT_EQ(0, iCalls);
}

TEST(PfStoreTest, SetStoreInstallsAndRestoresTheNullStore)
{
    TempFolder oFolder;
    WriteText(oFolder.Path() / "store.ini", StoreIni());
    Pf::SetStore(std::make_unique<Pf::LocalStore>(oFolder.Path().string()));
    EXPECT_TRUE(Pf::Store().Init());
    EXPECT_EQ(c_uAppId, Pf::Store().GetAppId());
    // Discarding the returned pointer destroys the local store while its folder still exists. The
    // failing Init below shows that the null store is back, which later tests rely on.
    Pf::SetStore(nullptr);
    EXPECT_FALSE(Pf::Store().Init());
}

TEST_F(PfLocalStoreTest, InitReadsTheAccountAndTheList)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init()) << oStore.GetLastError();
    oStore.SetOverlayNotificationPosition(3);
    EXPECT_EQ(3, oStore.GetNotificationPosition());
    EXPECT_EQ("Tester", oStore.GetPersonaName(oStore.GetUserId()));
    // The configured id is 77, so 78 is a stranger, and a stranger's name is empty.
    EXPECT_EQ("", oStore.GetPersonaName(78));
    EXPECT_EQ(c_uAppId, oStore.GetAppId());
    EXPECT_STREQ("french", oStore.GetCurrentGameLanguage());
    EXPECT_STREQ("CA", oStore.GetIpCountry());
    ASSERT_EQ(3u, oStore.GetNumAchievements());
    EXPECT_STREQ("KILL_STAT_ONE", oStore.GetAchievementName(1));
    // Valid indices are 0 to 2; the count itself is already out of range.
    EXPECT_EQ(nullptr, oStore.GetAchievementName(3));
    EXPECT_STREQ("Hunter", oStore.GetAchievementDisplayAttribute("KILL_STAT_ONE", "name"));
    EXPECT_STREQ("Defeat twelve", oStore.GetAchievementDisplayAttribute("KILL_STAT_ONE", "desc"));
    EXPECT_STREQ("1", oStore.GetAchievementDisplayAttribute("KILL_STAT_ONE", "hidden"));
    EXPECT_STREQ("", oStore.GetAchievementDisplayAttribute("NOPE", "name"));
    // Starts as true, so the false below proves that the call wrote the answer.
    bool bAchieved = true;
    EXPECT_TRUE(oStore.GetAchievement("ENTER_VENICE", bAchieved));
    EXPECT_FALSE(bAchieved);
    EXPECT_FALSE(oStore.GetAchievement("NOPE", bAchieved));
    // Friends, rich presence and overlay answer nothing.
    EXPECT_EQ(0, oStore.GetFriendCount(4));
    EXPECT_FALSE(oStore.SetRichPresence("status", "x"));
    EXPECT_STREQ("", oStore.GetFriendRichPresence(1, "status"));
}

TEST_F(PfLocalStoreTest, MissingOrMalformedFilesLeaveTheUserLoggedOut)
{
    // Uses a new store for each variant, so neither an error text nor a login carries over. No
    // "state.ini" exists yet, so the refusal comes from "store.ini" alone.
    for (const auto& [rsName, rsText] : MalformedStoreInis())
    {
        WriteText(m_oFolder.Path() / "store.ini", rsText);
        Pf::LocalStore oStore(m_oFolder.Path().string());
        EXPECT_FALSE(oStore.Init()) << rsName;
        EXPECT_FALSE(oStore.LoggedOn()) << rsName;
        EXPECT_FALSE(oStore.GetLastError().empty()) << rsName;
    }
    for (const auto& [rsName, rsText] : MalformedStateInis())
    {
        // The loop above left a malformed "store.ini"; a good one is needed for Init to get as far
        // as the state file.
        WriteText(m_oFolder.Path() / "store.ini", StoreIni());
        WriteText(m_oFolder.Path() / "state.ini", rsText);
        Pf::LocalStore oStore(m_oFolder.Path().string());
        EXPECT_FALSE(oStore.Init()) << rsName;
        // The list in "store.ini" is well formed here, yet none of it may show once the state file
        // is refused.
        EXPECT_EQ(0u, oStore.GetNumAchievements()) << rsName;
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // message begin with the file's name.
        EXPECT_EQ(0, oStore.GetLastError().rfind("state.ini", 0)) << rsName << ": " << oStore.GetLastError();
    }
    Pf::LocalStore oMissing((m_oFolder.Path() / "nowhere").string());
    EXPECT_FALSE(oMissing.Init());
    EXPECT_EQ("store.ini: missing", oMissing.GetLastError());
}

TEST_F(PfLocalStoreTest, CallbacksWaitForTheNextRun)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    EXPECT_TRUE(oStore.RequestCurrentStats());
    oStore.PressScreenshotKey();   // not hooked: nothing queued
    std::vector<Pf::StoreCallback> v = Run(oStore);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(Pf::StoreCallbackKind::StatsReceived, v[0].m_eKind);
    EXPECT_EQ(c_uAppId, v[0].m_u64GameId);
    EXPECT_EQ(1, v[0].m_iResult);
    // A request made inside a run is answered at the following one.
    int iRuns = 0;
    oStore.RequestCurrentStats();
    // Were callbacks queued by the handler delivered in the same run, this handler would keep
    // feeding itself and the run would never end. The second request is picked up by the next Run,
    // and the one after finds nothing.
    oStore.RunCallbacks([&](const Pf::StoreCallback&) {
        ++iRuns;
        oStore.RequestCurrentStats();
    });
    EXPECT_EQ(1, iRuns);
    EXPECT_EQ(1u, Run(oStore).size());
    EXPECT_TRUE(Run(oStore).empty());
}

TEST_F(PfLocalStoreTest, StoreStatsWritesTheStateThatTheNextInitReads)
{
    {
        // The inner scope ends this store before the next one is built, so progress can pass
        // between them only through the file.
        Pf::LocalStore oStore(m_oFolder.Path().string());
        ASSERT_TRUE(oStore.Init());
        EXPECT_TRUE(oStore.SetAchievement("ENTER_VENICE"));
        EXPECT_TRUE(oStore.SetStat("KILL_STAT", 5));
        EXPECT_FALSE(std::filesystem::exists(m_oFolder.Path() / "state.ini"));   // only on StoreStats
        EXPECT_TRUE(oStore.StoreStats());
    }
    // The text is compared whole: 5 is below the threshold of 12, so KILL_STAT_ONE is not listed,
    // and BROKEN_STAT, never set, has no line.
    EXPECT_EQ("[achieved]\nENTER_VENICE=1\n[stats]\nKILL_STAT=5\n", ReadText(m_oFolder.Path() / "state.ini"));
    EXPECT_FALSE(std::filesystem::exists(m_oFolder.Path() / "state.ini.tmp"));
    Pf::LocalStore oAgain(m_oFolder.Path().string());
    ASSERT_TRUE(oAgain.Init()) << oAgain.GetLastError();
    bool bAchieved = false;
    EXPECT_TRUE(oAgain.GetAchievement("ENTER_VENICE", bAchieved));
    EXPECT_TRUE(bAchieved);
    EXPECT_TRUE(oAgain.GetAchievement("KILL_STAT_ONE", bAchieved));
    EXPECT_FALSE(bAchieved);
}

TEST_F(PfLocalStoreTest, AFailedWriteKeepsThePreviousState)
{
    WriteText(m_oFolder.Path() / "state.ini", StateIni());
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    // Makes the state in memory differ from the file, so the unchanged text at the end shows that
    // the failed write did not touch it.
    ASSERT_TRUE(oStore.SetAchievement("ENTER_VENICE"));
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(m_oFolder.Path() / "state.ini.tmp");
    EXPECT_FALSE(oStore.StoreStats());
    EXPECT_NE(std::string::npos, oStore.GetLastError().find("state.ini"));
    EXPECT_EQ(StateIni(), ReadText(m_oFolder.Path() / "state.ini"));
}

TEST_F(PfLocalStoreTest, AStatisticAtItsThresholdCompletesItsAchievement)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    struct Row { int32_t iValue; bool bAchieved; };
    // The order matters: an achievement stays achieved once completed, so 11, just below the
    // threshold of 12, must come before 12.
    for (const Row& r : { Row { 11, false }, Row { 12, true } })
    {
        EXPECT_TRUE(oStore.SetStat("KILL_STAT", r.iValue));
        // Starts as the opposite of the expected answer, so a call that leaves it alone fails the
        // check.
        bool bAchieved = !r.bAchieved;
        oStore.GetAchievement("KILL_STAT_ONE", bAchieved);
        EXPECT_EQ(r.bAchieved, bAchieved) << r.iValue;
    }
    EXPECT_TRUE(oStore.SetStat("KILL_STAT", 2.9f));   // kept truncated; achieved stays
    bool bAchieved = false;
    oStore.GetAchievement("KILL_STAT_ONE", bAchieved);
    EXPECT_TRUE(bAchieved);
    EXPECT_FALSE(oStore.SetStat("NO_STAT", 1));
    // 1e20 is far beyond the largest 32-bit statistic, 2147483647, and is refused rather than
    // clamped.
    EXPECT_FALSE(oStore.SetStat("KILL_STAT", 1e20f));
}

TEST_F(PfLocalStoreTest, FailureInjectionRefusesEveryChange)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    // BROKEN carries fail = 1 in StoreIni. Changes to it or to its statistic are refused, while
    // reading it still works, and the refused call is counted all the same.
    EXPECT_FALSE(oStore.SetAchievement("BROKEN"));
    EXPECT_FALSE(oStore.IndicateAchievementProgress("BROKEN", 1, 3));
    EXPECT_FALSE(oStore.SetStat("BROKEN_STAT", 3));
    bool bAchieved = true;
    EXPECT_TRUE(oStore.GetAchievement("BROKEN", bAchieved));
    EXPECT_FALSE(bAchieved);
    EXPECT_EQ(1u, oStore.GetCallCount("SetAchievement"));
    EXPECT_TRUE(oStore.IndicateAchievementProgress("ENTER_VENICE", 1, 3));
}

TEST_F(PfLocalStoreTest, ResetClearsStatisticsAndAchievements)
{
    WriteText(m_oFolder.Path() / "state.ini", StateIni());
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    EXPECT_TRUE(oStore.ResetAllStats(true));
    // No StoreStats call comes before this: the reset itself has written the file, and both
    // section headers stay although they are empty.
    EXPECT_EQ("[achieved]\n[stats]\n", ReadText(m_oFolder.Path() / "state.ini"));
}

TEST_F(PfLocalStoreTest, TheHookedScreenshotKeyAsksForAnImageWrittenAsPpm)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    ASSERT_TRUE(oStore.Init());
    oStore.HookScreenshots(true);
    oStore.PressScreenshotKey();
    std::vector<Pf::StoreCallback> v = Run(oStore);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(Pf::StoreCallbackKind::ScreenshotRequested, v[0].m_eKind);
    const uint8_t au8Rgb[2 * 1 * 3] = { 255, 0, 0, 1, 2, 3 };
    EXPECT_FALSE(oStore.WriteScreenshot(au8Rgb, 5, 2, 1));   // size not width x height x 3
    // The product -2 x -1 x 3 is 6 and matches the size, so only a check of the signs can refuse
    // this one.
    EXPECT_FALSE(oStore.WriteScreenshot(au8Rgb, 6, -2, -1));
    ASSERT_TRUE(oStore.WriteScreenshot(au8Rgb, 6, 2, 1));
    ASSERT_EQ(1u, oStore.GetScreenshots().size());
    // The length is given because the pixels contain zero bytes, which would otherwise end the
    // string early.
    EXPECT_EQ(std::string("P6\n2 1\n255\n") + std::string(reinterpret_cast<const char*>(au8Rgb), 6),
              ReadText(oStore.GetScreenshots()[0]));
}

TEST_F(PfLocalStoreTest, IconsByHandleWithTheirSizeAndExactPixels)
{
    Pf::LocalStore oStore(m_oFolder.Path().string());
    const std::vector<uint8_t> vRgba = { 1, 2, 3, 4, 5, 6, 7, 8 };   // 2 x 1
    // Icons may be given before Init; they are kept, but answered only after login.
    oStore.SetAchievementIcon("ENTER_VENICE", 2, 1, vRgba);
    oStore.SetAchievementIcon("NOPE", 2, 1, vRgba);                  // not in the list
    EXPECT_EQ(0, oStore.GetAchievementIcon("ENTER_VENICE")) << "nothing before logging in";
    ASSERT_TRUE(oStore.Init());
    EXPECT_EQ(0, Pf::IStore().GetAchievementIcon("ENTER_VENICE")) << "the null store has no icons";
    EXPECT_EQ(0, oStore.GetAchievementIcon("KILL_STAT_ONE"));
    EXPECT_EQ(0, oStore.GetAchievementIcon("NOPE"));
    EXPECT_EQ(0, oStore.GetAchievementIcon(nullptr));
    const int iImage = oStore.GetAchievementIcon("ENTER_VENICE");
    ASSERT_NE(0, iImage);
    uint32_t uWidth = 9, uHeight = 9;
    ASSERT_TRUE(oStore.GetImageSize(iImage, uWidth, uHeight));
    EXPECT_EQ(2u, uWidth);
    EXPECT_EQ(1u, uHeight);
    struct Row { const char* szName; int iImage; uint32_t uSize; bool bOk; };
    // The icon is 2 x 1 x 4 = 8 bytes, and only a request for exactly 8 under its own handle
    // succeeds.
    for (const Row& r : { Row { "exact size", iImage, 8, true }, Row { "one byte short", iImage, 7, false },
                          Row { "one byte more", iImage, 9, false }, Row { "handle 0", 0, 8, false },
                          Row { "unknown handle", iImage + 5, 8, false }, Row { "negative handle", -1, 8, false } })
    {
        // The ninth byte catches a write past the image, and the zeros show that a refused call
        // leaves the buffer untouched.
        uint8_t au8Out[9] = {};
        EXPECT_EQ(r.bOk, oStore.GetImageRGBA(r.iImage, au8Out, r.uSize)) << r.szName;
        EXPECT_EQ(r.bOk ? vRgba : std::vector<uint8_t>(8, 0), std::vector<uint8_t>(au8Out, au8Out + 8)) << r.szName;
        EXPECT_EQ(0, au8Out[8]) << r.szName;
    }
    uWidth = uHeight = 9;
    EXPECT_FALSE(oStore.GetImageSize(0, uWidth, uHeight));
    EXPECT_EQ(0u, uWidth + uHeight);
    // Pixels fewer than the size says, or an empty image, are never fetched.
    uint8_t au8Out[8] = {};
    // Replacing the icon keeps its handle. The size asked for, 2 x 2 x 4 = 16, is right for the
    // new dimensions, so the refusal comes from the 8 bytes kept.
    oStore.SetAchievementIcon("ENTER_VENICE", 2, 2, vRgba);
    EXPECT_FALSE(oStore.GetImageRGBA(iImage, au8Out, 16));
    oStore.SetAchievementIcon("ENTER_VENICE", 0, 0, {});
    // Here 0 x 0 x 4 equals the size of 0, so the size matches and the empty image is refused for
    // being empty.
    EXPECT_FALSE(oStore.GetImageRGBA(iImage, au8Out, 0));
    oStore.Shutdown();
    EXPECT_FALSE(oStore.GetImageSize(iImage, uWidth, uHeight));
}

TEST(PfIniTest, SectionsKeysAndComments)
{
    std::vector<Pf::IniSection> v;
    std::string sError;
    // Covers a carriage return before the line end, a space kept inside a value, an empty value, a
    // last line with no newline, and [achievement], the section that may repeat.
    ASSERT_TRUE(Pf::ParseIni("# c\n[a]\n k = v w \r\n;x\n[achievement]\nq=\n[achievement]\nq=2", v, sError)) << sError;
    ASSERT_EQ(3u, v.size());
    ASSERT_NE(nullptr, v[0].Find("k"));
    EXPECT_EQ("v w", *v[0].Find("k"));
    EXPECT_EQ("", *v[1].Find("q"));
    EXPECT_EQ("2", *v[2].Find("q"));
    EXPECT_FALSE(Pf::ParseIni("[a]\n[b]\nbad line\n", v, sError));
    EXPECT_EQ("line 3: neither a section nor key=value", sError);
    // The list still held three sections from the first parse; a failure leaves neither those nor
    // the two read before the bad line.
    EXPECT_TRUE(v.empty());
}
}
