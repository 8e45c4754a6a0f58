// Malformed-stream harness: every reader of LwMalformedStream.h's table gets
// its seeds and deterministic mutations of them (every strict prefix, word
// values, size fields, byte flips) in a memory stream, with the engine
// started as the game starts it (free lists off, so each object is its own
// allocation). A reader must fail through the error path without leaking,
// or succeed with a result that writes back stably.
#include "SceneLib/LwMalformedStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lwmalformed;

// Aborts the run when one input takes more than a second: a hang is a fault.
class Watchdog {
public:
    Watchdog() : m_thread([this] { Run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Begin(const std::string &what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_what = what;
        m_start = std::chrono::steady_clock::now();
        m_bBusy = true;
    }
    void End() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bBusy = false;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bStop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
            if (m_bBusy && std::chrono::steady_clock::now() - m_start > std::chrono::seconds(1)) {
                std::fprintf(stderr, "input ran for more than 1 s: %s\n", m_what.c_str());
                std::abort();
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_what;
    std::chrono::steady_clock::time_point m_start;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::thread m_thread;
};

struct LwMalformedStreamTest : ::testing::TestWithParam<size_t> {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        RegisterObjectPlugins();
        ASSERT_TRUE(m_engine.Open());
        ASSERT_TRUE(m_engine.Start());
    }
};

TEST_P(LwMalformedStreamTest, FailsCleanlyOrReadsStably) {
    const LwMalformedEntry &entry = kEntries[GetParam()];
    Watchdog watchdog;
    LwUInt32 seedNumber = 0;
    for (const Bytes &seed : entry.m_fpSeeds()) {
        SCOPED_TRACE(std::string(entry.m_pName) + ", seed " + std::to_string(seedNumber));
        Outcome first = RunReader(entry, seed);
        ASSERT_TRUE(first.m_bRead);
        EXPECT_EQ(first.m_iError, LwInt32(E_LW_NOERROR));
        if (entry.m_bSeedsRewriteExactly) {
            EXPECT_EQ(first.m_written, seed);
        } else {
            EXPECT_TRUE(entry.m_fpSame(first.m_written, seed) || entry.m_fpSame(RunReader(entry, first.m_written).m_written,
                                                                                first.m_written));
        }
        size_t accepted = 0;
        for (const auto &[what, input] : Mutations(seed, 0x5EED0000u + seedNumber)) {
            watchdog.Begin(std::string(entry.m_pName) + ": " + what);
            size_t live = LwTestMemory::s_Live.size();
            Outcome outcome = RunReader(entry, input);
            watchdog.End();
            EXPECT_EQ(LwTestMemory::s_Live.size(), live) << what << ": the reader leaked";
            bool isPrefix = what.rfind("prefix", 0) == 0;
            if (isPrefix) {
                EXPECT_FALSE(outcome.m_bRead) << what;
            }
            if (!outcome.m_bRead) {
                EXPECT_TRUE(IsReadError(outcome.m_iError)) << what << ": error 0x" << std::hex << outcome.m_iError;
                continue;
            }
            ++accepted;
            // What was accepted writes back to bytes that read and write back to themselves.
            Outcome again = RunReader(entry, outcome.m_written);
            EXPECT_TRUE(again.m_bRead) << what;
            EXPECT_TRUE(entry.m_fpSame(again.m_written, outcome.m_written)) << what;
        }
        EXPECT_GT(accepted, 0u);   // some mutations (payload bytes) must still read
        ++seedNumber;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, LwMalformedStreamTest,
                         ::testing::Range<size_t>(0, sizeof kEntries / sizeof kEntries[0]),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             std::string name = kEntries[info.param].m_pName;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
