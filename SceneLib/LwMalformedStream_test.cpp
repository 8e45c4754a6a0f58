// Malformed-stream harness: every row declared with LW_MALFORMED_ROW gets its
// seeds and their mutations (LwMalformedMutations.h) on every road, with the
// engine started as the game starts it. The harness itself is checked too:
// readers with the faults it exists to find must not pass it.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwMatrix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lwmalformed;

// Aborts the run when one input takes more than 30 s: a hang is a fault. The
// bound is far above a normal input's time so a loaded machine never trips it.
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
            if (m_bBusy && std::chrono::steady_clock::now() - m_start > std::chrono::seconds(30)) {
                std::fprintf(stderr, "input ran for more than 30 s: %s\n", m_what.c_str());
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
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
    void TearDown() override { StopEngine(); }
};

// Runs every mutation of every seed of a row, or those of one of uParts parts
// (the seeds' own checks in part 0); answers the findings, at most a few per
// seed, and counts the mutations the reader accepted.
std::vector<std::string> RunRow(const LwMalformedRow &row, size_t *pAccepted = nullptr, size_t uPart = 0,
                                size_t uParts = 1) {
    Watchdog watchdog;
    std::vector<std::string> all;
    LwUInt32 seedNumber = 0;
    for (const Bytes &seed : row.m_fpSeeds()) {
        std::string where = std::string(row.m_pName) + ", seed " + std::to_string(seedNumber) + ": ";
        if (uPart == 0) {
            bool read = false;
            for (const std::string &f : Findings(row, seed, false, &read))
                all.push_back(where + "the seed: " + f);
            Outcome first = RunReader(row, seed);
            if (!read)
                all.push_back(where + "the seed does not read");
            else if (row.m_bSeedsRewriteExactly
                         ? first.m_written != seed
                         : !row.m_fpSame(first.m_written, seed) &&
                               !row.m_fpSame(RunReader(row, first.m_written).m_written, first.m_written))
                all.push_back(where + "the seed does not write back");
        }
        size_t found = 0;
        for (const auto &[what, input] : Mutations(seed, 0x5EED0000u + seedNumber, uPart, uParts)) {
            watchdog.Begin(where + what);
            bool accepted = false;
            std::vector<std::string> findings = Findings(row, input, what.rfind("prefix", 0) == 0, &accepted);
            watchdog.End();
            if (accepted && pAccepted)
                ++*pAccepted;
            for (const std::string &f : findings)
                if (found++ < 8)
                    all.push_back(where + what + ": " + f);
        }
        ++seedNumber;
    }
    return all;
}

// Each row runs as c_uRowParts tests, as many as the suite's ctest shards
// (SceneLib/CMakeLists.txt): gtest gives shard k the tests numbered k modulo
// their count, so each shard runs part k of every row and none carries a
// large row alone near the test timeout.
constexpr size_t c_uRowParts = 16;

TEST_P(LwMalformedStreamTest, FailsCleanlyOrReadsStably) {
    const LwMalformedRow &row = *Rows()[GetParam() / c_uRowParts];
    size_t accepted = 0;
    for (const std::string &finding : RunRow(row, &accepted, GetParam() % c_uRowParts, c_uRowParts))
        ADD_FAILURE() << finding;
    EXPECT_GT(accepted, 0u);   // some mutations (payload bytes) must still read
}

INSTANTIATE_TEST_SUITE_P(Readers, LwMalformedStreamTest, ::testing::Range<size_t>(0, Rows().size() * c_uRowParts),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             std::string name = Rows()[info.param / c_uRowParts]->m_pName;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + "_part" + std::to_string(info.param % c_uRowParts);
                         });

// ---- Faults the harness must find ------------------------------------------------
// Each reader below has a fault later readers are likely to have; it notes
// the fault instead of committing it, so the run can tell it was reached.

bool g_bFaultReached = false;

// A length-prefixed name inside a structure chunk, bounded by the chunk but
// copied into 32 bytes without a bound.
bool ReadNameUnbounded(LwStream *in, LwStream *out) {
    LwUInt32 length = 0;
    LwInt32 count = 0;
    if (!LwStreamFindChunk(in, lwID_STRUCT, &length, nullptr) || !LwStreamReadInt32(in, &count, 4))
        return false;
    if (count < 0 || LwUInt32(count) > length - 4) {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    LwChar name[32 + 4096];
    if (LwStreamRead(in, name, LwUInt32(count)) != LwUInt32(count))
        return false;
    g_bFaultReached = g_bFaultReached || count > 32;
    if (count > 32)
        count = 32;
    _lwStreamWriteChunkHeader(out, lwID_STRUCT, LwUInt32(count) + 4);
    LwStreamWriteInt32(out, &count, 4);
    LwStreamWrite(out, name, LwUInt32(count));
    return true;
}

Bytes NameSeed() {
    return Written([](LwStream *s) {
        LwInt32 count = 5;
        _lwStreamWriteChunkHeader(s, lwID_STRUCT, 9);
        LwStreamWriteInt32(s, &count, 4);
        LwStreamWrite(s, "hello", 5);
    });
}

// Allocates what a count field announces before reading anything.
bool ReadTrustingCount(LwStream *in, LwStream *out) {
    LwInt32 count = 0;
    if (!LwStreamFindChunk(in, lwID_STRUCT, nullptr, nullptr) || !LwStreamReadInt32(in, &count, 4))
        return false;
    void *data = LwMalloc(LwUInt32(count) * size_t(4), 0x30001);
    if (!data) {
        _lwErrorRecord(E_LW_NOMEM, count);
        return false;
    }
    bool ok = LwStreamReadInt32(in, static_cast<LwInt32 *>(data), LwUInt32(count) * 4) != nullptr;
    if (ok) {
        _lwStreamWriteChunkHeader(out, lwID_STRUCT, LwUInt32(count) * 4 + 4);
        LwStreamWriteInt32(out, &count, 4);
        LwStreamWriteInt32(out, static_cast<LwInt32 *>(data), LwUInt32(count) * 4);
    }
    LwFree(data);
    return ok;
}

TEST_F(LwMalformedStreamTest, FindsAnUnboundedNameCopyOnlyByGrowing) {
    g_bFaultReached = false;
    LwMalformedRow row = {.m_pName = "unbounded name", .m_fpSeeds = [] { return std::vector<Bytes>{NameSeed()}; },
                          .m_fpRead = ReadNameUnbounded};
    RunRow(row);
    EXPECT_TRUE(g_bFaultReached);
}

TEST_F(LwMalformedStreamTest, ReportsAnAllocationAFieldAnnounced) {
    LwMalformedRow row = {.m_pName = "trusting count",
                          .m_fpSeeds = [] {
                              return std::vector<Bytes>{Written([](LwStream *s) {
                                  LwInt32 words[3] = {2, 7, 9};
                                  _lwStreamWriteChunkHeader(s, lwID_STRUCT, 12);
                                  LwStreamWriteInt32(s, words, 12);
                              })};
                          },
                          .m_fpRead = ReadTrustingCount};
    std::vector<std::string> findings = RunRow(row);
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [](const std::string &f) { return f.find("asked for") != std::string::npos; }));
}

TEST_F(LwMalformedStreamTest, WalksTheChunkTreeAtAnyOffsetAndGrowsItWhole) {
    // A structure chunk holding a 3-byte field then a string chunk, then an extension chunk.
    Bytes seed = Written([](LwStream *s) {
        _lwStreamWriteChunkHeader(s, lwID_STRUCT, 3 + 12 + 4);
        LwStreamWrite(s, "abc", 3);
        _lwStringStreamWrite("xyz", s);
        _lwStreamWriteChunkHeader(s, lwID_EXTENSION, 0);
    });
    std::vector<ChunkAt> chunks = Chunks(seed);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].m_uAt, 0u);
    EXPECT_EQ(chunks[1].m_uAt, 15u);   // behind the odd field
    EXPECT_EQ(chunks[1].m_enclosing, std::vector<size_t>{0});
    EXPECT_EQ(chunks[2].m_uAt, 31u);
    EXPECT_TRUE(chunks[2].m_enclosing.empty());

    Bytes grown = Grown(seed, chunks, 15 + 12 + 4, 5, 'A');   // at the end of the string's payload
    ASSERT_EQ(grown.size(), seed.size() + 5);
    EXPECT_EQ(Word(grown, 4), 19u + 5);   // the structure chunk holds it too
    EXPECT_EQ(Word(grown, 19), 4u + 5);
    EXPECT_EQ(Word(grown, 36 + 4), 0u);   // the sibling after it only moved
    EXPECT_EQ(Chunks(grown).size(), 3u);
}

// Write-backs of matrix chunks may differ only by orthonormalisation's drift:
// the nine axis reals within 1e-3, all else bit for bit.
TEST_F(LwMalformedStreamTest, MatrixDriftIsAllowedOnlyInTheAxes) {
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    m.right = {0.6f, 0.8f, 0.0f};
    m.pos = {1.5f, -2.0f, 3.0f};
    m.flags = 0;
    const float fAfter = 0.6f;
    const Bytes base = Written([&](LwStream *s) {
        const LwInt32 iBefore = 7;
        LwStreamWriteInt32(s, &iBefore, 4);
        LwMatrixStreamWrite(&m, s);
        LwStreamWriteReal(s, &fAfter, 4);
    });
    const size_t uRight = 4 + 24, uPos = uRight + 36, uFlags = uPos + 12, uAfter = uFlags + 4;
    ASSERT_EQ(base.size(), uAfter + 4);
    ASSERT_EQ(Word(base, 4), 13u);
    auto withReal = [](Bytes b, size_t at, float f) {
        std::memcpy(b.data() + at, &f, 4);
        return b;
    };
    const float fInf = std::numeric_limits<float>::infinity(), fNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *m_szCase;
        Bytes m_a, m_b;
        bool m_bSame;
    } aCases[] = {
        {"unchanged", base, base, true},
        {"an axis moved by 1e-4", base, withReal(base, uRight, 0.60006f), true},
        {"the last axis real moved by 1e-4", base, withReal(base, uPos - 4, 1.0001f), true},
        {"an axis moved by 1e-2", base, withReal(base, uRight, 0.606f), false},
        {"the position moved by one ulp", base, withReal(base, uPos, std::nextafter(1.5f, 2.0f)), false},
        {"the flags", base, WithWord(base, uFlags, 3), false},
        {"a word before the chunk", base, WithWord(base, 0, 8), false},
        {"a real after the chunk moved by 1e-4", base, withReal(base, uAfter, 0.60006f), false},
        {"one byte longer", base, [&] { Bytes b = base; b.push_back(0); return b; }(), false},
        {"overflowing axes on both sides", withReal(base, uRight, fInf), withReal(base, uRight + 4, fNaN), true},
        {"overflowing axes, the position moved",
         withReal(withReal(base, uRight, fInf), uPos, 2.5f), withReal(base, uRight, fInf), false},
    };
    for (const auto &c : aCases)
        EXPECT_EQ(SameAllowingMatrixDrift(c.m_a, c.m_b), c.m_bSame) << c.m_szCase;
}

TEST_F(LwMalformedStreamTest, FileRoadNoticesAPositionLeftBehind) {
    // A layer that moves the file without telling its record.
    LwMalformedRow row = {.m_pName = "stale position",
                          .m_fpSeeds = [] { return std::vector<Bytes>{NameSeed()}; },
                          .m_fpRead = [](LwStream *in, LwStream *) -> bool {
                              if (in->type == lwSTREAMFILENAME)
                                  in->Type.file->m_iPosition += 1;
                              LwUInt8 byte;
                              return LwStreamRead(in, &byte, 1) == 1;
                          }};
    std::vector<std::string> findings = Findings(row, NameSeed(), false);
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [](const std::string &f) { return f.find("out of date") != std::string::npos; }));
}

} // namespace
