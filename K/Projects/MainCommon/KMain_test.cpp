// Start-up: the core objects exist before main, are made once, and come back
// with every registration after a tear-down; the command line fills the
// parameter record and the data path.
#include "K/Projects/MainCommon/KMain.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"

namespace
{
// Tests start-up through the process-wide objects themselves. CTestService is registered during
// static initialisation, and s_SeenBeforeMain then notes which pages and factory that left behind.
// The first test compares the live objects with that note, so it has to run before the second,
// which destroys and remakes them. The second must leave the objects in place, since the
// command-line tests go on to use the file manager.
class CTestService : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 14; }
};

// Seen from this file's own static initialisation, after its registration ran.
struct SSeenBeforeMain
{
    // The guarded factory read turns missing pages into a null that the first test reports, where
    // a plain call could crash before main.
    CKYellowPages* m_pPages = g_pYellowPages;
    CKCoreFactory* m_pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
};
}  // namespace

K_REGISTER_CLASS(CTestService, 1, 14, 1);

namespace
{
// Must stay below the registration: within one source, globals with dynamic initialisation are set
// up in the order they are defined.
SSeenBeforeMain const s_SeenBeforeMain;

// Being constexpr, it lets the defaults be checked at compile time, untouched by what a run writes
// to g_Params.
constexpr CKParams c_Defaults;
static_assert(c_Defaults.m_u32Width == 800 && c_Defaults.m_u32Height == 600 && c_Defaults.m_u32Depth == 0);
static_assert(c_Defaults.m_pDisplayHandle == nullptr && c_Defaults.m_u8VideoModeSet == 0 && c_Defaults.m_u8Reserved == 1);
static_assert(c_Defaults.m_u64Reserved == 0 && c_Defaults.m_i32GameState == -1 && !c_Defaults.m_bPerformanceAnalysis);
static_assert(c_Defaults.m_BackgroundColor == CColor{0, 0, 0, 0});
static_assert(std::string_view(c_Defaults.m_szAppName) == "Corlan & Grummet Zorb");
static_assert(std::string_view(c_Defaults.m_szAbrvAppName) == "CGZORB");
static_assert(std::string_view(c_Defaults.m_szAppCode) == "CGZORB-O");

void ExpectCoreObjects()
{
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(g_pYellowPages, nullptr);
    EXPECT_EQ(g_pYellowPages->GetKParams(), &g_Params);
    EXPECT_EQ(Common_GetKParam(), &g_Params);
    EXPECT_NE(g_pYellowPages->GetCoreFactory(), nullptr);
    EXPECT_NE(g_pYellowPages->GetCoreManager(), nullptr);
    EXPECT_NE(g_pYellowPages->GetFileIOManager(), nullptr);
    // This file's class and the core manager's, registered from two sources.
    EXPECT_STREQ(KGetClassName(1, 14), "Type '1', Id '14'");
    EXPECT_STREQ(KGetClassName(12, 9), "Type '12', Id '9'");
}

TEST(KMain, CoreObjectsExistBeforeMainAndAreMadeOnce)
{
    EXPECT_NE(s_SeenBeforeMain.m_pPages, nullptr);
    EXPECT_NE(s_SeenBeforeMain.m_pFactory, nullptr);
    ExpectCoreObjects();
    CKYellowPages* pPages = g_pYellowPages;
    CKCoreFactory* pFactory = pPages->GetCoreFactory();
    CFileIOManager* pFiles = pPages->GetFileIOManager();
    EXPECT_EQ(pPages, s_SeenBeforeMain.m_pPages);
    EXPECT_EQ(pFactory, s_SeenBeforeMain.m_pFactory);

    Common_PreMain();
    PreMain();
    EXPECT_EQ(g_pYellowPages, pPages);
    EXPECT_EQ(pPages->GetCoreFactory(), pFactory);
    EXPECT_EQ(pPages->GetFileIOManager(), pFiles);
}

TEST(KMain, ASecondStartRebuildsAndRefillsTheFactory)
{
    // From here the pointers in s_SeenBeforeMain are stale. With the pages gone, the name lookup
    // and the creation by type and id answer null.
    PostMain();
    EXPECT_EQ(g_pYellowPages, nullptr);
    EXPECT_EQ(KGetClassName(1, 14), nullptr);
    EXPECT_EQ(InternKCreateClassTI(1, 14), nullptr);

    // K_REGISTER_CLASS does not run again; the class comes back because InitModules replays the
    // registrations into the new factory.
    Common_PreMain();
    ExpectCoreObjects();
    IKBaseClass* pService = InternKCreateClassTI(1, 14);
    ASSERT_NE(pService, nullptr);
    KDeleteClass(pService);
}

std::string DataPath()
{
    return g_pYellowPages->GetFileIOManager()->GetDataPath();
}

TEST(KMain, CommandLineTable)
{
    std::string const sLong(1100, 'p');
    // 1022 characters with the added '\' and the terminator take 1024 bytes, the longest path
    // accepted here; one more falls back to "./".
    std::string const s1022(1022, 'q');
    std::string const s1023(1023, 'q');
    struct Case
    {
        std::string m_sLine;
        std::string m_sPath;
        int32_t m_i32GameState;
        bool m_bPerformance;
    };
    // A '\' is added to paths such as "a", while "./", the empty path and one already ending in
    // '\' stay as they are. A quoted empty path counts as set, so it does not become "./".
    const Case cases[] = {
        {"-Path \"C:\\Zorb\\K\\\" -GameState 3 ", "C:\\Zorb\\K\\", 3, false},
        {"-Path \"/res/K\" ", "/res/K\\", -1, false},
        {"-Path /res/K/ -GameState 12", "./", 12, false},          // unquoted
        {"", "./", -1, false},
        {"-Path \"\" -GameState", "", 0, false},                  // last word: atoi("-GameState")
        {"-Path \"a\" -xx-PerformanceAnalysisYY", "a\\", -1, true},
        {"-Path \"a\" -PerformanceAnalysis", "a\\", -1, true},
        {"-Path \"open", "open\\", -1, false},                     // to the end without a closing quote
        {"-Path \"" + sLong + "\"", "./", -1, false},              // longer than the data path
        {"-Path \"" + s1023 + "\"", "./", -1, false},              // no room left for its '\'
        {"-Path \"" + s1022 + "\"", s1022 + "\\", -1, false},
        {"-GameState 99999999999", "./", INT32_MAX, false},
        {"-GameState -4", "./", -4, false},
    };
    for (Case const& c : cases)
    {
        // Spoils values that an earlier case has already set, so a field the call fails to write
        // is noticed.
        g_Params.m_szAppName[0] = '\0';
        g_Params.m_u8Reserved = 0;
        g_Params.m_BackgroundColor = CColor{1, 2, 3, 4};
        EXPECT_EQ(Common_ReadKParam(c.m_sLine.c_str()), 1);
        EXPECT_EQ(DataPath(), c.m_sPath) << c.m_sLine.substr(0, 40);
        EXPECT_EQ(g_Params.m_i32GameState, c.m_i32GameState) << c.m_sLine.substr(0, 40);
        EXPECT_EQ(g_Params.m_bPerformanceAnalysis, c.m_bPerformance) << c.m_sLine.substr(0, 40);
        EXPECT_STREQ(g_Params.m_szAppName, "Corlan & Grummet Zorb");
        EXPECT_STREQ(g_Params.m_szAppCode, "CGZORB-O");
        EXPECT_EQ(g_Params.m_u8Reserved, 1);
        EXPECT_EQ(g_Params.m_BackgroundColor, (CColor{0, 0, 0, 0}));
    }
}

TEST(KMain, ParamPositionAndArgumentJoin)
{
    char const* szText = "a -GameState 5";
    EXPECT_STREQ(GetParamFromArgs(szText, "-GameState"), "5");
    EXPECT_STREQ(GetParamFromArgs("x -GameState", "-GameState"), "-GameState");
    EXPECT_EQ(GetParamFromArgs("x", "-GameState"), nullptr);

    std::string sLong(5000, 'l');
    // Joined, "z" and s4000 make 4002 characters. The 20 of "-PerformanceAnalysis" with a blank
    // bring that to 4023; with 90 more and their blank first, it would be 4114, past the limit of
    // 4095.
    std::string s4000(4000, 'a');
    struct Case
    {
        std::vector<std::string> m_Args;
        int32_t m_i32GameState;
        bool m_bPerformance;
    };
    const Case cases[] = {
        {{"zorb", "-GameState", "7"}, 7, false},
        {{}, -1, false},
        {{"zorb", sLong, "-GameState", "2"}, -1, false},        // nothing after an argument that does not fit
        {{"z", s4000, "-PerformanceAnalysis"}, -1, true},       // 4023 characters: whole
        {{"z", s4000, std::string(90, 'b'), "-PerformanceAnalysis"}, -1, false},
    };
    for (Case const& c : cases)
    {
        std::vector<char*> args;
        for (std::string const& s : c.m_Args)
        {
            args.push_back(const_cast<char*>(s.c_str()));
        }
        // With no arguments data() may be null; a count of 0 means it is not read, and the joined
        // line is empty.
        EXPECT_EQ(Common_ReadKParam(static_cast<int>(args.size()), args.data()), 1);
        EXPECT_EQ(g_Params.m_i32GameState, c.m_i32GameState) << c.m_Args.size();
        EXPECT_EQ(g_Params.m_bPerformanceAnalysis, c.m_bPerformance) << c.m_Args.size();
    }
}
}  // namespace
