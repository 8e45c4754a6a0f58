// The basic signal on the test scene: on-demand triggers and the enabled
// flag, firing at start, at the first update and on every update, restored
// states, and the stored forms of every minor version.
#include "Common/Game/qBasicSignalGo.h"

#include <gtest/gtest.h>

#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Runs one signal object in a test scene whose recorder writes each call to a shared log as tag,
// time and frame number. The tests start the object, advance frames of 0.5 and compare the whole
// log, so an extra call fails as surely as a missing one. HasStep is checked beside the log to
// tell whether the object is still scheduled. The later tests leave the fixture aside and check
// the stored text and binary forms, including records cut back to older minor versions. The log is
// global, so the fixture empties it before and after each test.
struct BasicSignalFixture : ::testing::Test
{
    BasicSignalFixture()
    {
        g_vGameCallTestLog.clear();
        m_oScene.Record(m_oSignal.m_oSignal, "S");
    }
    ~BasicSignalFixture() override
    {
        // A test that never started the object, or already removed it, has nothing to take out of
        // the scene.
        if (m_oSignal.IsGameRegistered())
            m_oScene.Remove(m_oSignal);
        g_vGameCallTestLog.clear();
    }
    void Trigger()
    {
        // Sc_Trigger runs inside the frame through the logic hook, so the call gets that frame's
        // time and number. The hook is cleared afterwards so that later frames do not trigger
        // again.
        m_oScene.m_oLogic.m_fRun = [this]() { m_oSignal.Sc_Trigger(); };
        m_oScene.Frame(0.5f);
        m_oScene.m_oLogic.m_fRun = nullptr;
    }
    // The pair must match the priority and id in the object's Step alias, 0 and 8100.
    bool InStep() { return m_oScene.HasStep(0, 8100); }

    qCLogicTestScene m_oScene;
    qCBasicSignalGo m_oSignal;
};
} // namespace

TEST_F(BasicSignalFixture, DefaultsFireOnlyThroughTriggerWhileEnabled)
{
    m_oScene.Start(m_oSignal);
    EXPECT_FALSE(InStep());
    Trigger();
    m_oSignal.Sc_Disable();
    Trigger();
    m_oSignal.Sc_SetEnabled(true);
    Trigger();
    m_oSignal.Sc_SetEnabled(false);
    Trigger();
    m_oSignal.Sc_Enable();
    Trigger();
    // Five frames ran, ending at 0.5, 1.0, 1.5, 2.0 and 2.5. The object was disabled in the second
    // and fourth, which leaves frames 1, 3 and 5 in the log.
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"S@0.5#1", "S@1.5#3", "S@2.5#5"}));
}

TEST_F(BasicSignalFixture, StartAndFirstUpdateEachFireOnceEvenWhenInactive)
{
    m_oSignal.m_bActiveOnStart = false;
    m_oSignal.m_bTriggerSignalOnStart = true;
    m_oSignal.m_bTriggerOnFirstUpdate = true;
    m_oScene.Start(m_oSignal);
    EXPECT_FALSE(m_oSignal.IsEnabled());
    EXPECT_TRUE(InStep());
    for (int i = 0; i < 3; ++i)
        m_oScene.Frame(0.5f);
    // The start's call falls due at time 0 and runs in the first update, as does the first update's own.
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"S@0.5#1", "S@0.5#1"}));
    // The first update left the step, which is why the second and third frames added nothing to
    // the log.
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_oSignal.IsInStep());
}

TEST_F(BasicSignalFixture, EveryFrameIgnoresDisableAndARestoredFalseStopsItUntilTheNextStart)
{
    m_oSignal.m_bTriggerEveryFrame = true;
    m_oScene.Start(m_oSignal);
    // Disabling blocks Sc_Trigger but not the step, so both following frames still log a call.
    m_oSignal.Sc_Disable();
    m_oScene.Frame(0.5f);
    m_oScene.Frame(0.5f);
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"S@0.5#1", "S@1#2"}));
    qCGoStateBasicSignalGo oState;
    m_oSignal.SaveGoState(oState);
    EXPECT_FALSE(oState.m_bActive);
    // Loading the false that was just saved is what takes the object out of the step; Sc_Disable
    // alone left it there.
    m_oSignal.LoadGoState(oState);
    EXPECT_FALSE(InStep());
    oState.m_bActive = true;
    m_oSignal.LoadGoState(oState);
    EXPECT_TRUE(m_oSignal.IsEnabled());
    EXPECT_FALSE(InStep()) << "a restored true does not join the step";
    m_oScene.Frame(0.5f);
    EXPECT_TRUE(qLogicTestTakeLog().empty());
    // The silent third frame ended at 1.5, so after this restart the next call is due in frame 4
    // at time 2.
    m_oSignal.GameStop();
    m_oSignal.GameStart();
    // Without the m_bInStep guard this second start would register the object again and frame 4
    // could log twice.
    m_oSignal.GameStart();
    m_oScene.Frame(0.5f);
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"S@2#4"})) << "a second start joins the step once";
    m_oSignal.GameStop();
    EXPECT_FALSE(InStep());
}

TEST(BasicSignalGo, StoredFormsOfEveryMinor)
{
    qCLogicTestScene oScene;
    qCBasicSignalGo oSignal;
    oSignal.m_bActiveOnStart = false;
    oSignal.m_bTriggerSignalOnStart = true;
    oSignal.m_bTriggerEveryFrame = true;
    oSignal.m_bTriggerOnFirstUpdate = true;
    oScene.Record(oSignal.m_oSignal, "S", 2.0f);
    std::string const sText = qTestSaveText(oSignal);
    qCBasicSignalGo oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_FALSE(oText.m_bActiveOnStart);
    EXPECT_TRUE(oText.m_bTriggerSignalOnStart && oText.m_bTriggerEveryFrame && oText.m_bTriggerOnFirstUpdate);
    EXPECT_EQ(oText.m_oSignal.GetCallList().GetLength(), 1u);
    // Saving the loaded object must reproduce the text exactly, which also catches fields not
    // checked one by one.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSignal);
    qCBasicSignalGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // The last two bools are the every-frame and first-update flags.
    size_t const uLast = sText.rfind("b|=1\n");
    size_t const uBeforeLast = sText.rfind("b|=1\n", uLast - 1);
    std::string sMinor1 = qTestReplace(sText, "qCBasicSignalGo[8100](1.2)", "qCBasicSignalGo[8100](1.1)");
    // The five characters are one stored true, b|=1 and its line break. Removing the last one
    // drops the first-update flag, which a 1.1 record does not have.
    sMinor1.erase(sMinor1.rfind("b|=1\n"), 5);
    qCBasicSignalGo oMinor1;
    ASSERT_TRUE(qTestLoadText(sMinor1, oMinor1)) << sMinor1;
    EXPECT_TRUE(oMinor1.m_bTriggerEveryFrame);
    EXPECT_FALSE(oMinor1.m_bTriggerOnFirstUpdate);
    std::string sMinor0 = qTestReplace(sText, "qCBasicSignalGo[8100](1.2)", "qCBasicSignalGo[8100](1.0)");
    ASSERT_NE(uBeforeLast, std::string::npos);
    // Two removals take off the first-update flag and then the every-frame flag, leaving the
    // record to end after the signal as in 1.0.
    sMinor0.erase(sMinor0.rfind("b|=1\n"), 5);
    sMinor0.erase(sMinor0.rfind("b|=1\n"), 5);
    qCBasicSignalGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_FALSE(oMinor0.m_bTriggerEveryFrame);
    EXPECT_FALSE(oMinor0.m_bTriggerOnFirstUpdate);
    EXPECT_EQ(oMinor0.m_oSignal.GetCallList().GetLength(), 1u);
    // Each length tried is shorter than the full record, so every load must report failure instead
    // of accepting a partly filled object.
    for (size_t u = 8; u < vBinary.size(); u += 5)
    {
        qCBasicSignalGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    qCMetaClass const& ro = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCBasicSignalGo>::ms_pMetaClass);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Basic signal");
    EXPECT_STREQ(ro.FindMember(8106, false)->GetName().m_sz, "Sc_Trigger");
    EXPECT_FALSE(oSignal.IsGameUpdatable());
    EXPECT_EQ(oSignal.GetGoStateType(), qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass);
}

// Written by hand after the game-object part: not active on start, trigger
// on start, the signal's call, not every frame, first update; so any two of
// the four flags swapped in Serialize fail here. The state record after it.
TEST(BasicSignalGo, AHandWrittenRecordFillsEachField)
{
    qCLogicTestScene oScene;
    qCBasicSignalGo oFresh;
    oScene.Record(oFresh.m_oSignal, "T");
    std::string const sFresh = qTestSaveText(oFresh);
    std::string const sStart = qLogicTestRecordStart(sFresh, {"Fired"}, "b|=1\nb|=0\nu|Version=1\n// typeof(_qCVector)");
    ASSERT_FALSE(sStart.empty()) << sFresh;
    std::string const sText = sStart + "b|=0\nb|=1\n" + qLogicTestSignalText({0}) + "b|=0\nb|=1\n}\n";
    qCBasicSignalGo o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    EXPECT_FALSE(o.m_bActiveOnStart);
    EXPECT_TRUE(o.m_bTriggerSignalOnStart);
    EXPECT_FALSE(o.m_bTriggerEveryFrame);
    EXPECT_TRUE(o.m_bTriggerOnFirstUpdate);
    ASSERT_EQ(o.m_oSignal.GetCallList().GetLength(), 1u);
    EXPECT_STREQ(static_cast<qCRecordingGameCall const*>(o.m_oSignal.GetCallList().GetFirst())->m_sTag.m_sz, "Fired");

    qCGoStateBasicSignalGo oState;
    oState.m_bActive = true;
    std::string const sState = qTestSaveText(oState);
    for (char const* szValue : {"b|=0\n", "b|=1\n"})
    {
        qCGoStateBasicSignalGo oLoaded;
        // Starts from the opposite of the stored value, so a load that left the field untouched
        // would fail. Index 3 is the digit: for b|=0 the field starts true and must become false.
        oLoaded.m_bActive = szValue[3] == '0';
        ASSERT_TRUE(qTestLoadText(qTestReplace(sState, "b|=1\n", szValue), oLoaded)) << sState;
        EXPECT_EQ(oLoaded.m_bActive, szValue[3] == '1');
    }
}
