// The random game call with a scripted draw: weighted picks by remainder,
// uniform picks for weights summing to zero, no draw for one entry, nothing
// for none; entry names, cloning and the picked signal's run.
#include "Common/Engine/qRandomGameCall.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"

namespace
{
int s_iRandomCallNext = 0;
unsigned int s_uRandomCallDraws = 0;
int RandomCallScripted()
{
    ++s_uRandomCallDraws;
    return s_iRandomCallNext;
}

// The seam scripted for one test, restored after it.
struct RandomGameCall : ::testing::Test
{
    RandomGameCall()
    {
        g_pfGameCallRand = &RandomCallScripted;
        s_uRandomCallDraws = 0;
        g_vGameCallTestLog.clear();
    }
    ~RandomGameCall() override { g_pfGameCallRand = &std::rand; }

    qCRandomGameCall& AddRandom(std::initializer_list<float> a_lWeights)
    {
        qCRandomGameCall& ro = *static_cast<qCRandomGameCall*>(
            m_oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCRandomGameCall>::ms_pMetaClass));
        for (float f : a_lWeights)
            ro.AddEntry().m_fProbability = f;
        return ro;
    }

    qCGameCallTestGo m_oOwner{"Owner"};
};
} // namespace

TEST_F(RandomGameCall, WeightsPickByTheDrawsRemainder)
{
    qCRandomGameCall& ro = AddRandom({1.0f, 1.0f, 2.0f});
    for (int r = 0; r < 1000; ++r)
    {
        if (r == 250 || r == 500)
            continue;                               // the boundaries follow float rounding
        s_iRandomCallNext = r + 1000 * (r % 7);     // only the remainder counts
        unsigned int const uExpected = r < 250 ? 0 : r < 500 ? 1 : 2;
        EXPECT_EQ(ro._GetRandomEntryIndex(), uExpected) << r;
    }
}

TEST_F(RandomGameCall, ZeroWeightsPickUniformlyAndOneEntryDrawsNothing)
{
    qCRandomGameCall& roZero = AddRandom({0.0f, 0.0f});
    s_iRandomCallNext = 7;
    EXPECT_EQ(roZero._GetRandomEntryIndex(), 1u);
    s_iRandomCallNext = 8;
    EXPECT_EQ(roZero._GetRandomEntryIndex(), 0u);
    qCRandomGameCall& roOne = AddRandom({0.0f});
    s_uRandomCallDraws = 0;
    EXPECT_EQ(roOne._GetRandomEntryIndex(), 0u);
    EXPECT_EQ(s_uRandomCallDraws, 0u);
}

TEST_F(RandomGameCall, EntryNamesAndProbabilities)
{
    qCRandomGameCall& ro = AddRandom({1.0f, 3.0f});
    qCTString<char> s;
    ro.GetEntry(0)->BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Signal 0 ( 25%)");
    ro.GetEntry(1)->BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Signal 1 ( 75%)");
    ASSERT_TRUE(ro.CloneEntry(1));
    EXPECT_EQ(ro.GetEntriesCount(), 3u);
    EXPECT_FLOAT_EQ(ro.GetEntry(2)->ComputeAbsoluteProbability(), 3.0f / 7.0f);
    ro.RemoveEntry(0);
    qCRandomGameCallEntry oLoose;
    oLoose.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Entry");
    EXPECT_EQ(ro.GetEntry(0)->GetActualOwner(), &m_oOwner);
    EXPECT_EQ(oLoose.GetActualOwner(), nullptr);
}

TEST_F(RandomGameCall, ThePickedEntrysSignalRunsAndNoEntryDoesNothing)
{
    qCGameCallTestScene oScene;
    AddRandom({});
    qCRandomGameCall& ro = AddRandom({1.0f, 1.0f});
    static_cast<qCRecordingGameCall*>(ro.GetEntry(0)->m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "First"_qs;
    static_cast<qCRecordingGameCall*>(ro.GetEntry(1)->m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Second"_qs;
    m_oOwner.Register(oScene);
    EXPECT_TRUE(ro.GetEntry(1)->m_oSignal.IsRegistered());
    s_iRandomCallNext = 999;
    m_oOwner.m_oSignal.Call(qCGameCallSignalInfo(m_oOwner));
    oScene.Update(0.25f);
    EXPECT_EQ(g_vGameCallTestLog, std::vector<std::string>{"Second"});
    EXPECT_EQ(s_uRandomCallDraws, 1u) << "the empty random call draws nothing";
    // An entry added while registered joins at once.
    ro.AddEntry();
    EXPECT_TRUE(ro.GetEntry(2)->m_oSignal.IsRegistered());
    m_oOwner.Unregister();
    EXPECT_FALSE(ro.GetEntry(0)->m_oSignal.IsRegistered());
}
