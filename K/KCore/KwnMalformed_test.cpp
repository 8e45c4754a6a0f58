// The ".KWN" malformed-input harness: every row's seeds read, and every
// mutation of them loads or fails soundly (KTestKwnMalformed.h). Sharded: each
// row reads thousands of files.
#include "K/KCore/KTestKwnMalformed.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{
using namespace kwnmalformed;

// Aborts the run when one input takes more than 30 s: a hang is a fault, and
// the bound is far above a normal input's time, so a loaded machine never trips it.
class CWatchdog
{
public:
    CWatchdog() : m_Thread([this] { Run(); }) {}
    ~CWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    void Begin(std::string const& a_sWhat)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_sWhat = a_sWhat;
        m_Start = std::chrono::steady_clock::now();
        m_bBusy = true;
    }
    void End()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bBusy = false;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_bStop)
        {
            m_Wake.wait_for(lock, std::chrono::milliseconds(50));
            if (m_bBusy && std::chrono::steady_clock::now() - m_Start > std::chrono::seconds(30))
            {
                std::fprintf(stderr, "input ran for more than 30 s: %s\n", m_sWhat.c_str());
                std::abort();
            }
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::string m_sWhat;
    std::chrono::steady_clock::time_point m_Start;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::thread m_Thread;
};

struct KwnMalformedTest : ::testing::TestWithParam<size_t>
{
};

TEST_P(KwnMalformedTest, LoadsOrFailsLeavingNothing)
{
    SAllocations::Install();
    SKwnRow const& row = Rows()[GetParam()];
    CKwnWorld world;
    CWatchdog watchdog;
    size_t uAccepted = 0;
    uint32_t u32Seed = 0;
    std::vector<Bytes> const seeds = row.m_fpSeeds(world);
    ASSERT_FALSE(seeds.empty());
    for (Bytes const& seed : seeds)
    {
        std::string const sWhere = std::string(row.m_pName) + ", seed " + std::to_string(u32Seed) + ": ";
        bool bRead = false;
        for (std::string const& f : Findings(world, row, seed, &bRead))
        {
            ADD_FAILURE() << sWhere << "the seed: " << f;
        }
        EXPECT_TRUE(bRead) << sWhere << "the seed does not read";
        int iFound = 0;
        for (auto const& [sWhat, input] : Mutations(seed, 0x5EED0000u + u32Seed))
        {
            watchdog.Begin(sWhere + sWhat);
            bool bAccepted = false;
            std::vector<std::string> findings = Findings(world, row, input, &bAccepted);
            watchdog.End();
            uAccepted += bAccepted ? 1 : 0;
            if (bAccepted && sWhat.rfind("prefix", 0) == 0)
            {
                findings.push_back("read an incomplete input");
            }
            for (std::string const& f : findings)
            {
                if (iFound++ < 8)
                {
                    ADD_FAILURE() << sWhere << sWhat << ": " << f;
                }
            }
        }
        ++u32Seed;
    }
    EXPECT_GT(uAccepted, 0u) << "some mutations (payload bytes) must still read";
}

INSTANTIATE_TEST_SUITE_P(Readers, KwnMalformedTest, ::testing::Range<size_t>(0, Rows().size()),
                         [](::testing::TestParamInfo<size_t> const& a_Info) {
                             std::string sName = Rows()[a_Info.param].m_pName;
                             for (char& c : sName)
                             {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return sName;
                         });

// The harness must see a reader's faults: a row whose reader leaves a GUID
// registered, and one that asks for what a field says.
TEST(KwnMalformedHarness, NoticesWhatAReaderLeavesAndWhatItTrusts)
{
    SAllocations::Install();
    CKwnWorld world;
    SKwnRow const leaking = {"leaking", nullptr, [](CKwnWorld& a_W, Bytes const&) {
                                 static kwn::CItem s_Kept;
                                 s_Kept.m_Guid = CGuid{{1, 1, 1, 1}};
                                 a_W.m_World.m_Core.RegisterGuidObject(&s_Kept);
                                 return 1;
                             }};
    std::vector<std::string> findings = Findings(world, leaking, Bytes(8, 0));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find("GUID"), std::string::npos);
    world.m_World.m_Core.UnregisterGuidObject(world.m_World.m_Core.GetGuidObject(CGuid{{1, 1, 1, 1}}));
    if (!SAllocations::Install())
    {
        GTEST_SKIP() << "no allocation hooks in this build";
    }
    SKwnRow const trusting = {"trusting", nullptr, [](CKwnWorld&, Bytes const& a_Input) {
                                  std::vector<uint8_t> block(size_t(FieldAt<uint32_t>(a_Input, 0)));
                                  return block.empty() ? 0x20002 : 1;
                              }};
    findings = Findings(world, trusting, WithField(Bytes(8, 0), 0, uint32_t(1) << 20));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find("asked for"), std::string::npos);
}

// A data file the disk cuts short (here: a file size limit of nothing, as a
// full disk does) is the harness's trouble, not the reader's: the finding
// names the file instead of blaming the row's level.
TEST(KwnMalformedHarness, TellsAFileTheDiskDidNotTakeFromAReadersFault)
{
    CKwnWorld world;
    SKwnRow const* pRow = FindRow("game save");
    ASSERT_NE(pRow, nullptr);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    auto const fpBefore = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    std::vector<std::string> const findings = Findings(world, *pRow, Bytes());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, fpBefore);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find("did not take GAME.KWN"), std::string::npos) << findings[0];
    // With the disk back, the same world reads the row's input soundly.
    EXPECT_TRUE(Findings(world, *pRow, Bytes()).empty());
}
}  // namespace
