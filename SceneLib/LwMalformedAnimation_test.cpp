// Malformed-stream rows of the frame-list and animation readers: the
// harness's mutations of writer-made (or hand-made) seeds, with the engine
// started as the game starts it and the animation plug-ins attached between
// init and open. A reader fails through the error path without leaking, or
// reads something that writes back stably.
#include "SceneLib/LwMalformedAnimation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lwmalformed;

const LwMalformedEntry kAnimationEntries[] = {
    {"frame list", FrameListSeeds, ReadFrameList, false},
    {"animation, standard keys", StandardAnimationSeeds, ReadAnimation, true},
    {"animation, compressed keys", CompressedAnimationSeeds, ReadAnimation, true},
    {"animation, version 0x100", OldAnimationSeeds, ReadAnimation, false},
};

struct LwMalformedAnimationTest : ::testing::TestWithParam<size_t> {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(AttachAnimationPlugins());
        ASSERT_TRUE(m_engine.Open());
        ASSERT_TRUE(m_engine.Start());
    }
    void TearDown() override { _lwFrameSyncDirty(); }
};

// Reads twice over: what a trip writes must come back from a second trip unchanged.
bool StableTrip(const LwMalformedEntry &entry, const Bytes &written) {
    Outcome again = RunReader(entry, written);
    return again.m_bRead && entry.m_fpSame(again.m_written, written);
}

TEST_P(LwMalformedAnimationTest, FailsCleanlyOrReadsStably) {
    const LwMalformedEntry &entry = kAnimationEntries[GetParam()];
    std::vector<Bytes> seeds = entry.m_fpSeeds();
    for (LwUInt32 seedNumber = 0; seedNumber < seeds.size(); ++seedNumber) {
        const Bytes &seed = seeds[seedNumber];
        SCOPED_TRACE(std::string(entry.m_pName) + ", seed " + std::to_string(seedNumber));
        Outcome first = RunReader(entry, seed);
        ASSERT_TRUE(first.m_bRead && first.m_iError == LwInt32(E_LW_NOERROR));
        EXPECT_TRUE(entry.m_bSeedsRewriteExactly ? first.m_written == seed : StableTrip(entry, first.m_written));
        size_t accepted = 0;
        for (const auto &[what, input] : Mutations(seed, 0xA817u + seedNumber)) {
            size_t live = LwTestMemory::s_Live.size();
            Outcome outcome = RunReader(entry, input);
            _lwFrameSyncDirty();
            EXPECT_EQ(LwTestMemory::s_Live.size(), live) << what << ": the reader leaked";
            if (what.rfind("prefix", 0) == 0) {
                EXPECT_FALSE(outcome.m_bRead) << what;
            }
            if (outcome.m_bRead) {
                ++accepted;
                EXPECT_TRUE(StableTrip(entry, outcome.m_written)) << what;
            } else {
                EXPECT_TRUE(IsReadError(outcome.m_iError)) << what << ": error 0x" << std::hex << outcome.m_iError;
            }
        }
        EXPECT_GT(accepted, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, LwMalformedAnimationTest,
                         ::testing::Range<size_t>(0, sizeof kAnimationEntries / sizeof kAnimationEntries[0]));

}  // namespace
