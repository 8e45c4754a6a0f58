// The store wrapper on both backends: the null store (nobody logs in) and the
// local-file store of a temporary folder chosen by "-localstore=".
#include "Common/Steam/qSteamApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qMemory.h"
#include "Platform/Store/PfStore.h"
#include "Platform/Store/PfStore_testutil.h"

namespace
{
using namespace PfStoreTest;

// The parameter of the fixture below. Each TEST_P body runs once per value with the same steps,
// and the expected answers switch on Local(), so one body covers the wrapper with and without a
// store.
enum class eBackend { Null, Local };

// Records the wrapper's callables.
struct qSSteamRecorder
{
    void DataReceived() { ++m_uDataReceived; }
    void PersonaChanged(uint64_t a_u64User, uint32_t a_uFlags)
    {
        m_u64User = a_u64User;
        m_uFlags = a_uFlags;
    }
    // Reports a size of 2 x 2 even when it gives no buffer, so a wrapper that went by the size
    // instead of the pointer would be caught.
    void Screenshot(unsigned char*& a_rpPixels, unsigned int& a_ruWidth, unsigned int& a_ruHeight)
    {
        ++m_uScreenshots;
        a_ruWidth = 2;
        a_ruHeight = 2;
        if (m_bNoImage)
            return;
        // 2 x 2 pixels of 3 bytes make 12. The buffer comes from qCBasicAllocator because the
        // wrapper frees it. The bytes run 0, 20, 40 up to 220, all different, so a lost or swapped
        // byte shows in the written picture.
        a_rpPixels = static_cast<unsigned char*>(qCBasicAllocator::Allocate(12, 1));
        for (unsigned int u = 0; u < 12; ++u)
            a_rpPixels[u] = static_cast<unsigned char>(u * 20);
    }
    unsigned int m_uDataReceived = 0, m_uScreenshots = 0;
    bool m_bNoImage = false;   // the provider leaves the buffer null
    uint64_t m_u64User = 0;
    uint32_t m_uFlags = 0;
};

// The wrapper is a singleton that outlives each test, so whatever a test changes in it has to be
// undone in TearDown. Tests that loop over rows also shut down and restart it themselves.
class qSteamApiTest : public testing::TestWithParam<eBackend>
{
protected:
    void SetUp() override
    {
        // Api() dereferences this pointer unchecked; a fatal failure here keeps the test body from
        // running.
        ASSERT_NE(nullptr, qCSteamApi::Get());
        Pf::SetStore(nullptr);
        // Written before any Start, since it is Init that picks and opens the store of this
        // folder.
        WriteText(m_oFolder.Path() / "store.ini", StoreIni());
    }
    void TearDown() override
    {
        Api().ShutDown();
        // The callables point at recorders that are locals of the test bodies and are gone by now.
        // Left in place, the next test's Update could call into a dead object.
        Api().m_oDataReceivedCallback = {};
        Api().m_oPersonaChangedCallback = {};
        Api().m_oScreenshotProvider = {};
        // StoreCallbacksReachTheGame leaves this true on the local store, and that same test
        // expects false before its first update.
        Api().m_bOverlayVisible = false;
        Pf::SetStore(nullptr);
    }
    bool Local() const { return GetParam() == eBackend::Local; }
    static qCSteamApi& Api() { return *qCSteamApi::Get(); }

    // Starts the wrapper as the program does, with the local store's switch
    // on the command line for the local backend.
    void Start()
    {
        const std::string sSwitch = "-localstore=" + m_oFolder.Path().string();
        char const* const aszArguments[] = { "game", sSwitch.c_str() };
        // With a count of 1 the switch is in the array but not part of the command line, which
        // gives the null store. The object lives only until Start returns, so Init has to be
        // called while it is in scope.
        qCCommandLine oCommandLine(Local() ? 2 : 1, aszArguments);
        Api().Init();
    }
    // DownloadData only asks for the list; the answer comes as a callback inside Update, so both
    // calls are needed in this order. The result is ignored because it is rightly false on the
    // null store.
    void StartWithList()
    {
        Start();
        Api().DownloadData();
        Api().Update();
    }
    // The cast fails on the null store, which then counts as 0 calls; hence the "Local() ? n : 0u"
    // form of the expectations. The counts belong to the current store, so read them before
    // SetStore(nullptr).
    unsigned int Calls(char const* a_szOperation) const
    {
        Pf::LocalStore* pStore = dynamic_cast<Pf::LocalStore*>(&Pf::Store());
        return pStore ? pStore->GetCallCount(a_szOperation) : 0;
    }
    // Does nothing on the null store, so a test can queue unconditionally and then expect no
    // effect there. The callback is delivered by the next Update, not here.
    void Queue(Pf::StoreCallback const& a_roCallback)
    {
        if (Pf::LocalStore* pStore = dynamic_cast<Pf::LocalStore*>(&Pf::Store()))
            pStore->QueueCallback(a_roCallback);
    }

    TempFolder m_oFolder;
};

// Becomes the last part of the test's name in place of an index. GoogleTest accepts only letters,
// digits and underscores here, and the names must differ.
std::string BackendName(testing::TestParamInfo<eBackend> const& a_roInfo)
{
    return a_roInfo.param == eBackend::Local ? "LocalStore" : "NullStore";
}

INSTANTIATE_TEST_SUITE_P(Backends, qSteamApiTest, testing::Values(eBackend::Null, eBackend::Local), BackendName);

TEST_P(qSteamApiTest, InitLogsInOnlyOnTheLocalStore)
{
    Start();
    EXPECT_EQ(Local(), Api().IsLogged());
    EXPECT_STREQ(Local() ? "Tester" : "", qCTString<char>(Api().GetPlayerName()).m_sz);
    // "french" is the store's name of French.
    EXPECT_EQ(Local() ? qSLanguage::FR : qSLanguage::None, Api().GetGameLanguageEnum());
    EXPECT_STREQ(Local() ? "french" : nullptr, Api().GetGameLanguage());
    // The country code "CA" counts as America, so the question covers more than the United States.
    EXPECT_EQ(Local(), Api().IsAmericaIpCountryCode());   // "CA"
    EXPECT_EQ(Local(), Api().IsLoggedAndConnectedToNetwork());
    if (Local())
    {
        EXPECT_EQ(3, static_cast<Pf::LocalStore&>(Pf::Store()).GetNotificationPosition());
    }
    // Friends, rich presence and overlay answer nothing on either backend.
    EXPECT_EQ(0, Api().GetImmediateFriendsCount());
    EXPECT_FALSE(Api().SetStatusRichPresence("playing"));
    EXPECT_STREQ("", Api().GetFriendStatusRichPresence(77).m_sz);

    // Shutting down must also drop what Init read: the name becomes empty and the language falls
    // back to None, as if nobody had logged in.
    Api().ShutDown();
    EXPECT_FALSE(Api().IsLogged());
    EXPECT_STREQ("", Api().m_sPlayerName.m_sz);
    EXPECT_EQ(qSLanguage::None, Api().GetGameLanguageEnum());
}

// The match is exact and case-sensitive: "french" gives FR while "French" gives None. Each row
// rewrites the file before Start, because the language is looked up on a freshly started store.
TEST_P(qSteamApiTest, LanguagesByTheStoresName)
{
    struct Row { char const* szName; qSLanguage::EType eLanguage; };
    // An empty name and an unknown one give no language; the root state then
    // falls back on its own.
    for (Row const& r : { Row { "french", qSLanguage::FR }, Row { "german", qSLanguage::DE },
                          Row { "French", qSLanguage::None }, Row { "klingon", qSLanguage::None },
                          Row { "", qSLanguage::None } })
    {
        std::string sIni = StoreIni();
        // 17 is the length of "language = french" (11 up to the name, 6 for it), so the "german"
        // row leaves "language = german". If StoreIni ever loses that text, find answers npos and
        // replace throws.
        sIni.replace(sIni.find("language = french"), 17, std::string("language = ") + r.szName);
        WriteText(m_oFolder.Path() / "store.ini", sIni);
        Start();
        EXPECT_EQ(Local() ? r.eLanguage : qSLanguage::None, Api().GetGameLanguageEnum()) << r.szName;
        Api().ShutDown();
    }
}

TEST_P(qSteamApiTest, TheListArrivesWithTheNextUpdate)
{
    qSSteamRecorder oRecorder;
    Api().m_oDataReceivedCallback = qCTCall0<>(&oRecorder, &qSSteamRecorder::DataReceived);
    // Has to be on disk before Start so that the store loads it; it is what makes the second
    // achievement arrive as already achieved.
    WriteText(m_oFolder.Path() / "state.ini", StateIni());
    Start();
    EXPECT_EQ(Local(), Api().DownloadData());
    EXPECT_FALSE(Api().IsDataAvailable());
    Api().Update();
    EXPECT_EQ(Local(), Api().IsDataAvailable());
    EXPECT_EQ(Local() ? 1u : 0u, oRecorder.m_uDataReceived);
    // Once the list is known no further request is made.
    EXPECT_EQ(Local(), Api().DownloadData());
    // Still 1 after two DownloadData calls: the second one answers true from the list it already
    // has.
    EXPECT_EQ(Local() ? 1u : 0u, Calls("RequestCurrentStats"));
    if (!Local())
        return;
    // Fatal, because the lines below index elements 0 to 2.
    ASSERT_EQ(3u, Api().m_vAchievements.GetLength());
    qCSteamAchievement const& rHunter = Api().m_vAchievements[1];
    EXPECT_STREQ("KILL_STAT_ONE", rHunter.m_sApiName.m_sz);
    EXPECT_STREQ("Hunter", rHunter.m_sDisplayName.m_sz);
    EXPECT_STREQ("Defeat twelve", rHunter.m_sDescription.m_sz);
    EXPECT_TRUE(rHunter.m_bHidden);
    EXPECT_TRUE(rHunter.m_bAchieved);
    EXPECT_FALSE(Api().m_vAchievements[0].m_bHidden);
    EXPECT_FALSE(Api().m_vAchievements[0].m_bAchieved);
    // The answer is the address of the list's own element, not a copy, so a change made through it
    // is a change to the list.
    EXPECT_EQ(&Api().m_vAchievements[2], Api().TryFindAchievement("BROKEN"));
    EXPECT_EQ(nullptr, Api().TryFindAchievement("NOPE"));
}

TEST_P(qSteamApiTest, AnIconIsTheStoresImageOrNothing)
{
    // 2 x 2, every byte different, so a swapped row or channel shows.
    std::vector<uint8_t> vRgba(16);
    // Runs 10, 25, 40 up to 10 + 15 * 15 = 235, so no value wraps in a byte.
    for (unsigned int u = 0; u < 16; ++u)
        vRgba[u] = uint8_t(10 + u * 15);
    struct Row
    {
        char const* szName;
        bool bGive;
        uint32_t uWidth, uHeight;
        std::vector<uint8_t> vPixels;
        bool bIcon;
    };
    // Only the first row may give a texture. The fifth claims 2 x 2, which needs 16 bytes, but
    // holds 12. The last has all its pixels, 4 bytes for each, so it can be refused only for its
    // width.
    Row const aRows[] = {
        { "an icon", true, 2, 2, vRgba, true },
        { "no icon", false, 0, 0, {}, false },
        { "an icon of size 0", true, 0, 0, {}, false },
        { "a width of 0", true, 0, 2, {}, false },
        { "pixels the store cannot give", true, 2, 2, std::vector<uint8_t>(vRgba.begin(), vRgba.begin() + 12), false },
        { "wider than a texture may be", true, qCTexture::c_uMaxSide + 1, 1,
          std::vector<uint8_t>((qCTexture::c_uMaxSide + 1) * 4, 7), false },
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        Start();
        // The icon goes in after Start, which creates the store, and before DownloadData, which
        // asks for the list that carries it.
        if (Pf::LocalStore* pStore = dynamic_cast<Pf::LocalStore*>(&Pf::Store()); pStore && r.bGive)
            pStore->SetAchievementIcon("ENTER_VENICE", r.uWidth, r.uHeight, r.vPixels);
        Api().DownloadData();
        Api().Update();
        qCSteamAchievement const* pVenice = Api().TryFindAchievement("ENTER_VENICE");
        ASSERT_EQ(Local(), pVenice != nullptr);
        if (!pVenice)
            continue;
        EXPECT_EQ(nullptr, Api().TryFindAchievement("KILL_STAT_ONE")->m_pIcon.Get()) << "only the one given";
        qCTexture const* pIcon = pVenice->m_pIcon.Get();
        ASSERT_EQ(r.bIcon, pIcon != nullptr);
        if (pIcon)
        {
            EXPECT_EQ(2u, pIcon->GetWidth());
            EXPECT_EQ(2u, pIcon->GetHeight());
            EXPECT_EQ(qSTexturePixelFormat::RGBA8, pIcon->m_uPixelFormat);
            ASSERT_EQ(16u, pIcon->GetRawPixelsSize());
            uint8_t const* pPixels = static_cast<uint8_t const*>(pIcon->GetRawPixels());
            EXPECT_EQ(vRgba, std::vector<uint8_t>(pPixels, pPixels + 16));
        }
        Api().ShutDown();
        // Drops the store together with the icon given to it; otherwise the "no icon" row would
        // still find the one from the row before.
        Pf::SetStore(nullptr);
    }
}

TEST_P(qSteamApiTest, AListForAnotherGameOrAFailedResultStaysEmpty)
{
    StartWithList();
    struct Row { uint64_t u64GameId; int iResult; };
    // In the first and third rows only the game id is wrong, in the second only the result. Each
    // must empty a list that was already good, not merely fail to fill one.
    for (Row const& r : { Row { c_uAppId + 1, 1 }, Row { c_uAppId, 2 }, Row { 0, 1 } })
    {
        Pf::StoreCallback oCallback;
        oCallback.m_eKind = Pf::StoreCallbackKind::StatsReceived;
        oCallback.m_u64GameId = r.u64GameId;
        oCallback.m_iResult = r.iResult;
        Queue(oCallback);
        Api().Update();
        EXPECT_FALSE(Api().IsDataAvailable()) << r.u64GameId << " " << r.iResult;
        // Makes a new request only because the bad callback left the list empty; with a list
        // present it would answer without asking the store.
        Api().DownloadData();   // the good list again, for the next row
        Api().Update();
        EXPECT_EQ(Local(), Api().IsDataAvailable());
    }
}

TEST_P(qSteamApiTest, AchievementOperations)
{
    struct Row
    {
        char const* szName;
        std::function<bool(qCSteamApi&)> fOperation;
        bool bLocalAnswer;
        unsigned int uSet, uProgress, uStat, uStore;   // store calls the operation makes
        char const* szAchievedAfter;                   // "" when the row completes nothing
    };
    // In the first row the first call makes one SetAchievement and one StoreStats, and the second
    // finds the achievement done and answers true without a call. The BROKEN rows reach the store
    // once, are refused, and must not go on to StoreStats.
    Row const aRows[] = {
        { "complete twice calls the store once",
          [](qCSteamApi& r) { return r.TrySetAchievementComplete("ENTER_VENICE") && r.TrySetAchievementComplete("ENTER_VENICE"); },
          true, 1, 0, 0, 1, "ENTER_VENICE" },
        { "complete an achieved one", [](qCSteamApi& r) { return r.TrySetAchievementComplete("KILL_STAT_ONE"); },
          true, 0, 0, 0, 0, "" },
        { "progress on an achieved one", [](qCSteamApi& r) { return r.TrySetAchievementProgress("KILL_STAT_ONE", 3, 12); },
          true, 0, 0, 0, 0, "" },
        { "silent progress on an achieved one",
          [](qCSteamApi& r) { return r.TrySetAchievementProgressUnnotify("KILL_STAT_ONE", "KILL_STAT", 3, 12); },
          true, 0, 0, 0, 0, "" },
        { "progress", [](qCSteamApi& r) { return r.TrySetAchievementProgress("ENTER_VENICE", 1, 2); },
          true, 0, 1, 0, 1, "" },
        { "unknown name, complete", [](qCSteamApi& r) { return r.TrySetAchievementComplete("NOPE"); }, false, 0, 0, 0, 0, "" },
        { "unknown name, progress", [](qCSteamApi& r) { return r.TrySetAchievementProgress("NOPE", 1, 2); }, false, 0, 0, 0, 0, "" },
        { "unknown name, silent progress",
          [](qCSteamApi& r) { return r.TrySetAchievementProgressUnnotify("NOPE", "KILL_STAT", 1, 2); }, false, 0, 0, 0, 0, "" },
        { "refused completion", [](qCSteamApi& r) { return r.TrySetAchievementComplete("BROKEN"); }, false, 1, 0, 0, 0, "" },
        { "refused progress", [](qCSteamApi& r) { return r.TrySetAchievementProgress("BROKEN", 1, 3); }, false, 0, 1, 0, 0, "" },
        { "refused silent progress",
          [](qCSteamApi& r) { return r.TrySetAchievementProgressUnnotify("BROKEN", "BROKEN_STAT", 3, 3); }, false, 0, 0, 1, 0, "" },
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        // Rewritten for each row because completions are saved: the first row stores
        // ENTER_VENICE=1, and the later "progress" row would then find it achieved and make no
        // call.
        WriteText(m_oFolder.Path() / "state.ini", "[achieved]\nKILL_STAT_ONE=1\n");
        StartWithList();
        EXPECT_EQ(Local() && r.bLocalAnswer, r.fOperation(Api()));
        EXPECT_EQ(Local() ? r.uSet : 0u, Calls("SetAchievement"));
        EXPECT_EQ(Local() ? r.uProgress : 0u, Calls("IndicateAchievementProgress"));
        EXPECT_EQ(Local() ? r.uStat : 0u, Calls("SetStat"));
        EXPECT_EQ(Local() ? r.uStore : 0u, Calls("StoreStats"));
        if (Local())
        {
            EXPECT_FALSE(Api().TryFindAchievement("BROKEN")->m_bAchieved);
            if (*r.szAchievedAfter)
            {
                EXPECT_TRUE(Api().TryFindAchievement(r.szAchievedAfter)->m_bAchieved);
                // The completion must be in the file as well as in the list, which shows that
                // StoreStats really saved it.
                EXPECT_NE(std::string::npos, ReadText(m_oFolder.Path() / "state.ini").find(std::string(r.szAchievedAfter) + "=1\n"));
            }
        }
        Api().ShutDown();
        Pf::SetStore(nullptr);
    }
}

TEST_P(qSteamApiTest, SilentProgressLetsTheStoreCompleteFromTheStatistic)
{
    StartWithList();
    // No state file was written, so the achievement starts open. The wrapper hands over only the
    // statistic, 12 of 12, and the achievement line in the file below is the store's own doing.
    EXPECT_EQ(Local(), Api().TrySetAchievementProgressUnnotify("KILL_STAT_ONE", "KILL_STAT", 12, 12));
    if (!Local())
        return;
    EXPECT_EQ("[achieved]\nKILL_STAT_ONE=1\n[stats]\nKILL_STAT=12\n", ReadText(m_oFolder.Path() / "state.ini"));
}

TEST_P(qSteamApiTest, TheAchievementsManagerAsksTheStore)
{
    qIAchievementsManager* pManager = qIAchievementsManager::Get();
    ASSERT_NE(nullptr, dynamic_cast<qCSteamAchievementsManager*>(pManager));
    EXPECT_TRUE(pManager->CanResetProfile());
    qCAchievement oVenice("ENTER_VENICE"), oUnknown("NOPE");
    bool bDone = false;
    // Not logged: every question and completion answers false.
    EXPECT_FALSE(pManager->_IsAchievementCompleted(oVenice, bDone));
    EXPECT_FALSE(pManager->_CompleteAchievement(oVenice));
    EXPECT_FALSE(pManager->ResetProfile());

    StartWithList();
    // Starts as true so that the store's "not completed" is visible as a change to false, while on
    // the null store the untouched value stays true.
    bDone = true;
    EXPECT_EQ(Local(), pManager->_IsAchievementCompleted(oVenice, bDone));
    EXPECT_EQ(!Local(), bDone);   // the store's answer, or left alone
    EXPECT_FALSE(pManager->_IsAchievementCompleted(oUnknown, bDone));
    EXPECT_FALSE(pManager->_CompleteAchievement(oUnknown));
    EXPECT_EQ(Local(), pManager->_CompleteAchievement(oVenice));
    EXPECT_EQ(Local(), pManager->_CompleteAchievement(oVenice));
    // Both completions above answer true, but the second is answered from the list, so the store
    // is asked once.
    EXPECT_EQ(Local() ? 1u : 0u, Calls("SetAchievement"));
    bDone = false;
    EXPECT_EQ(Local(), pManager->_IsAchievementCompleted(oVenice, bDone));
    EXPECT_EQ(Local(), bDone);
    EXPECT_EQ(Local(), pManager->ResetProfile());
    if (Local())
    {
        EXPECT_EQ("[achieved]\n[stats]\n", ReadText(m_oFolder.Path() / "state.ini"));
    }
}

TEST_P(qSteamApiTest, StoreCallbacksReachTheGame)
{
    qSSteamRecorder oRecorder;
    Api().m_oPersonaChangedCallback = qCTCall2<uint64_t, uint32_t>(&oRecorder, &qSSteamRecorder::PersonaChanged);
    Start();
    Api().OverrideScreenshotRequest(qCSteamApi::tScreenshotProvider(&oRecorder, &qSSteamRecorder::Screenshot));
    Pf::StoreCallback oOverlay, oPersona;
    oOverlay.m_eKind = Pf::StoreCallbackKind::OverlayActivated;
    oOverlay.m_bActive = true;
    oPersona.m_eKind = Pf::StoreCallbackKind::PersonaChanged;
    oPersona.m_u64UserId = 91;
    oPersona.m_uChangeFlags = 0x40;
    Queue(oOverlay);
    Queue(oPersona);
    if (Local())
        static_cast<Pf::LocalStore&>(Pf::Store()).PressScreenshotKey();
    // Queued callbacks wait for Update, so the game sees its state change only at that point of
    // the frame.
    EXPECT_FALSE(Api().IsOverlayVisible());   // nothing before the update
    Api().Update();
    EXPECT_EQ(Local(), Api().IsOverlayVisible());
    EXPECT_EQ(Local() ? 91u : 0u, oRecorder.m_u64User);
    EXPECT_EQ(Local() ? 0x40u : 0u, oRecorder.m_uFlags);
    EXPECT_EQ(Local() ? 1u : 0u, oRecorder.m_uScreenshots);
    if (!Local())
        return;
    Pf::LocalStore& rStore = static_cast<Pf::LocalStore&>(Pf::Store());
    ASSERT_EQ(1u, rStore.GetScreenshots().size());
    // The header of a binary PPM picture: 2 wide, 2 high, largest value 255. The provider's 12 RGB
    // bytes follow unchanged.
    std::string sExpected = "P6\n2 2\n255\n";
    for (unsigned int u = 0; u < 12; ++u)
        sExpected += char(u * 20);
    EXPECT_EQ(sExpected, ReadText(rStore.GetScreenshots()[0]));
}

// Separates being asked from writing: without a provider nothing is asked, with a null buffer the
// provider is asked once but nothing is written, and only a real image reaches the store.
TEST_P(qSteamApiTest, AScreenshotIsWrittenOnlyWhenTheProviderGaveABufferWhichIsThenFreed)
{
    struct Row
    {
        char const* szName;
        bool bProvider, bNoImage;
        unsigned int uAsked;
        bool bWritten;
    };
    for (Row const& r : { Row { "no provider", false, false, 0, false }, Row { "a null buffer", true, true, 1, false },
                          Row { "an image", true, false, 1, true } })
    {
        SCOPED_TRACE(r.szName);
        qSSteamRecorder oRecorder;
        oRecorder.m_bNoImage = r.bNoImage;
        Start();
        if (r.bProvider)
            Api().OverrideScreenshotRequest(qCSteamApi::tScreenshotProvider(&oRecorder, &qSSteamRecorder::Screenshot));
        Pf::LocalStore* pStore = dynamic_cast<Pf::LocalStore*>(&Pf::Store());
        if (pStore)
            pStore->PressScreenshotKey();
        // Taken after Start and the key press so that only Update lies between the two readings.
        // An equal difference afterwards means the provider's 12 bytes were freed again.
        uint64_t const uOutstanding = g_sTotalAlloc.load() - g_sTotalDealloc.load();
        Api().Update();
        EXPECT_EQ(uOutstanding, g_sTotalAlloc.load() - g_sTotalDealloc.load());
        EXPECT_EQ(Local() ? r.uAsked : 0u, oRecorder.m_uScreenshots);
        EXPECT_EQ(Local() && r.bWritten ? 1u : 0u, Calls("WriteScreenshot"));
        EXPECT_EQ(Local() && r.bWritten ? 1u : 0u, pStore ? pStore->GetScreenshots().size() : 0u);
        Api().ShutDown();
        // The recorder dies at the end of this row, so its callable must go first.
        Api().m_oScreenshotProvider = {};
        Pf::SetStore(nullptr);
    }
}

// A plain TEST, since the driver needs neither the wrapper nor a store.
TEST(qSteamInputPadDriverTest, LabelsAndNoDriver)
{
    qCSteamInputPadDriver oDriver;
    char const* const aszLabels[] = {
        "A", "B", "X", "Y", "Left bumper", "Right bumper", "Left trigger", "Right trigger", "Menu", "Escape",
        "Left pad click", "Right pad click", "-", "-", "-", "-", "Left pad up", "Left pad down", "Left pad left",
        "Left pad right", "Right pad up", "Right pad down", "Right pad left", "Right pad right",
    };
    // Ties the table to the button count: a button added without a label here stops the build
    // instead of reading past the array.
    static_assert(sizeof(aszLabels) / sizeof(aszLabels[0]) == qCSteamInputPadDriver::c_uButtonCount);
    for (unsigned int u = 0; u < qCSteamInputPadDriver::c_uButtonCount; ++u)
        EXPECT_STREQ(aszLabels[u], oDriver.GetButtonLabel(u).m_sz) << u;
    // 24 is the first index past the labelled buttons 0 to 23; it gets a numbered name instead of
    // an empty one.
    EXPECT_STREQ("Button 24", oDriver.GetButtonLabel(24).m_sz);
    EXPECT_STREQ("Steam", oDriver.m_sName.m_sz);
    EXPECT_STREQ("PAD_STEAM", oDriver.m_sModelId.m_sz);
    EXPECT_STREQ("Steam controller", oDriver.m_sModelLabel.m_sz);
    EXPECT_EQ(qCSteamInputPadDriver::c_uDriverId, oDriver.m_uKind);
    qCInputPadState oState;
    EXPECT_FALSE(oDriver.UpdateState(oState));
    EXPECT_EQ(nullptr, qCSteamInputPadDriver::CreateSteamPadDriver(nullptr, 0));
}
}
