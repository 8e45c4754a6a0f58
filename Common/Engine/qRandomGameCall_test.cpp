// The random game call with a scripted draw: weighted picks by remainder,
// uniform picks for weights summing to zero, no draw for one entry, nothing
// for none; entry names, cloning and the picked signal's run.
#include "Common/Engine/qRandomGameCall.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Returned by every draw until a test changes it. The fixture does not reset it, so a test that
// draws sets it first.
int s_iRandomCallNext = 0;
unsigned int s_uRandomCallDraws = 0;
// Stands in for rand and counts its calls, which lets tests prove that a pick made no draw at all.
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
    // Done in the destructor so the real rand comes back even when a test ends early on a failed
    // assertion.
    ~RandomGameCall() override { g_pfGameCallRand = &std::rand; }

    // Adds one more random call to the owner's signal each time, so a test that calls it twice has
    // both in the same signal. An empty list gives a random call without entries.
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
        // At 250 the exact target is 1, the whole first weight, so the sign after the subtraction
        // hangs on how 0.001f rounds. The same holds at 500 with the first two weights.
        if (r == 250 || r == 500)
            continue;                               // the boundaries follow float rounding
        // For r = 8 the draw is 1008, whose remainder by 1000 is 8 again.
        s_iRandomCallNext = r + 1000 * (r % 7);     // only the remainder counts
        // The weights sum to 4, so each step of r adds 0.004 to the target. 249 gives 0.996,
        // within the first weight; 251 gives 1.004, which passes it and ends in the second.
        unsigned int const uExpected = r < 250 ? 0 : r < 500 ? 1 : 2;
        EXPECT_EQ(ro._GetRandomEntryIndex(), uExpected) << r;
    }
}

// A remainder of 0 takes the first entry even at weight 0; what no earlier
// entry takes falls to the last one.
TEST_F(RandomGameCall, TheFirstTakesARemainderOfZeroAndTheLastTakesWhatRemains)
{
    // With weights 0 and 1, draw 0 gives target 0, which the first entry already meets, while draw
    // 1 gives 0.001, which a zero weight can't use up. In the last case 1.998 minus 2 falls below
    // zero, so the first entry is taken.
    struct
    {
        std::initializer_list<float> m_lWeights;
        int m_iDraw;
        unsigned int m_uExpected;
    } const aCases[] = {
        {{0.0f, 1.0f}, 0, 0},
        {{0.0f, 1.0f}, 1, 1},
        {{0.0f, 0.0f, 3.0f}, 500, 2},
        {{2.0f, 0.0f, 0.0f}, 999, 0},
    };
    for (auto const& r : aCases)
    {
        qCRandomGameCall& ro = AddRandom(r.m_lWeights);
        s_iRandomCallNext = r.m_iDraw;
        EXPECT_EQ(ro._GetRandomEntryIndex(), r.m_uExpected) << r.m_iDraw;
    }
}

TEST_F(RandomGameCall, ZeroWeightsPickUniformlyAndOneEntryDrawsNothing)
{
    qCRandomGameCall& roZero = AddRandom({0.0f, 0.0f});
    // The sum is zero, so the index is the draw modulo the count: 7 % 2 is 1 and 8 % 2 is 0.
    s_iRandomCallNext = 7;
    EXPECT_EQ(roZero._GetRandomEntryIndex(), 1u);
    s_iRandomCallNext = 8;
    EXPECT_EQ(roZero._GetRandomEntryIndex(), 0u);
    qCRandomGameCall& roOne = AddRandom({0.0f});
    // Clears the two draws made above, so the check below counts the single-entry pick alone.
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
    // Copies the entry of weight 3 to index 2, making the weights 1, 3, 3 with a sum of 7.
    ASSERT_TRUE(ro.CloneEntry(1));
    EXPECT_EQ(ro.GetEntriesCount(), 3u);
    EXPECT_FLOAT_EQ(ro.GetEntry(2)->ComputeAbsoluteProbability(), 3.0f / 7.0f);
    ro.RemoveEntry(0);
    // Never added to a random call, so it has no m_pOwner: its name falls back to the class label
    // and its owner lookup gives null.
    qCRandomGameCallEntry oLoose;
    oLoose.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Entry");
    EXPECT_EQ(ro.GetEntry(0)->GetActualOwner(), &m_oOwner);
    EXPECT_EQ(oLoose.GetActualOwner(), nullptr);
}

TEST_F(RandomGameCall, ThePickedEntrysSignalRunsAndNoEntryDoesNothing)
{
    qCGameCallTestScene oScene;
    // Sits in the same signal as the filled random call, so the one Call below reaches both, and
    // the draw count shows that this one returned before drawing.
    AddRandom({});
    qCRandomGameCall& ro = AddRandom({1.0f, 1.0f});
    static_cast<qCRecordingGameCall*>(ro.GetEntry(0)->m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "First"_qs;
    static_cast<qCRecordingGameCall*>(ro.GetEntry(1)->m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Second"_qs;
    m_oOwner.Register(oScene);
    EXPECT_TRUE(ro.GetEntry(1)->m_oSignal.IsRegistered());
    // The target is 2 * 0.999 = 1.998; taking off the first weight leaves 0.998, so the second
    // entry is picked.
    s_iRandomCallNext = 999;
    m_oOwner.m_oSignal.Call(qCGameCallSignalInfo(m_oOwner));
    oScene.Update(0.25f);
    EXPECT_EQ(g_vGameCallTestLog, std::vector<std::string>{"Second"});
    EXPECT_EQ(s_uRandomCallDraws, 1u) << "the empty random call draws nothing";
    // An entry added while registered joins at once.
    ro.AddEntry();
    EXPECT_TRUE(ro.GetEntry(2)->m_oSignal.IsRegistered());
    // Only the owner is unregistered here; the entries' signals must follow through
    // OnGameUnregister.
    m_oOwner.Unregister();
    EXPECT_FALSE(ro.GetEntry(0)->m_oSignal.IsRegistered());
}

// Written by hand, a different value in each field: the call part (enable,
// delay), then the entries, each its signal, then its weight.
TEST(qCRandomGameCall, AHandWrittenFileFillsEachField)
{
    // The random call refers to its entries as &0 and &1, and the first entry's signal refers to
    // the log call as &2. Both weights, 3 and 0.25, differ from the default of 1, so a weight that
    // was not read would show.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n"
                              "*Class0=qCRandomGameCall[8035](1.0)<[8235]\n*Class1=qIGameCall[8235](1.1)<[8230]\n"
                              "*Class2=qISerializableCall0[8230](1.1)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                              "*Class4=qCRandomGameCallEntry[8036](1.0)<[1941868]\n*Class5=qCLogGameCall[8032](1.0)<[8235]\n"
                              "*Objects=3\n*SingleObject0=C4\n*SingleObject1=C4\n*SingleObject2=C5\n"
                              "SingleObject0=C4\n{\nu|=1\nu|=1\nVector[0]=&2\nu|=1\nb|=0\nf|=3\n}\n"
                              "SingleObject1=C4\n{\nu|=1\nu|=0\nu|=1\nb|=0\nf|=0.25\n}\n"
                              "SingleObject2=C5\n{\nb|=1\nf|=0\ns|=picked\ni|=2\n}\n"
                              "Object=C0\n{\nb|=0\nf|=0.5\nu|=2\nVector[0]=&0\nVector[1]=&1\n}\n";
    qCRandomGameCall o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    EXPECT_FALSE(o.m_bEnable);
    EXPECT_EQ(o.m_fDelay, 0.5f);
    ASSERT_EQ(o.GetEntriesCount(), 2u);
    EXPECT_EQ(o.GetEntry(0)->m_fProbability, 3.0f);
    EXPECT_EQ(o.GetEntry(1)->m_fProbability, 0.25f);
    // The back pointer is not in the text; Serialize sets it once the entries are read.
    EXPECT_EQ(o.GetEntry(0)->m_pOwner, &o);
    EXPECT_EQ(o.GetEntry(1)->m_pOwner, &o);
    ASSERT_EQ(o.GetEntry(0)->m_oSignal.GetCallList().GetLength(), 1u);
    EXPECT_EQ(o.GetEntry(1)->m_oSignal.GetCallList().GetLength(), 0u);
    EXPECT_STREQ(static_cast<qCLogGameCall const*>(o.GetEntry(0)->m_oSignal.GetCallList().GetFirst())->m_sMsg.m_sz, "picked");
}
