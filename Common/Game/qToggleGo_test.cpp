// The toggle and the multi-toggle on the test scene: each script method as
// one table row with its call log, scripted random draws, old stored forms and
// restored values.
#include "Common/Game/qToggleGo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
std::vector<int> s_vToggleDraws;
unsigned int s_uToggleDrawCount = 0;
int ToggleScriptedRand()
{
    int const i = s_vToggleDraws.empty() ? 0 : s_vToggleDraws[s_uToggleDrawCount % s_vToggleDraws.size()];
    ++s_uToggleDrawCount;
    return i;
}

struct ToggleFixture : ::testing::Test
{
    ToggleFixture()
    {
        g_vGameCallTestLog.clear();
        m_oScene.Record(m_oToggle.m_oCallToggle, "Toggle");
        m_oScene.Record(m_oToggle.m_oCallTrue, "True");
        m_oScene.Record(m_oToggle.m_oCallFalse, "False");
        m_oScene.Record(m_oMulti.m_oCallToggle, "Toggle");
        m_oScene.Record(m_oMulti.m_oCall0, "0");
        m_oScene.Record(m_oMulti.m_oCall1, "1");
        m_oScene.Record(m_oMulti.m_oCall2, "2");
        m_oScene.Record(m_oMulti.m_oCall3, "3");
        m_oScene.Add(m_oToggle);
        m_oScene.Add(m_oMulti);
        g_pfGameCallRand = &ToggleScriptedRand;
        s_uToggleDrawCount = 0;
    }
    ~ToggleFixture() override
    {
        m_oScene.Remove(m_oToggle);
        m_oScene.Remove(m_oMulti);
        g_pfGameCallRand = &std::rand;
        g_vGameCallTestLog.clear();
    }
    // Runs the method inside a scene update and answers the signals in the
    // order they were fired: calls due at one time run the later-fired signal
    // first, so that is the run log reversed.
    std::vector<std::string> Run(std::function<void()> a_f)
    {
        g_vGameCallTestLog.clear();
        m_oScene.m_oLogic.m_fRun = [&a_f]() { a_f(); };
        m_oScene.Update(0.25f);
        m_oScene.m_oLogic.m_fRun = nullptr;
        std::vector<std::string> v = qLogicTestTakeLog();
        for (std::string& s : v)
            s = s.substr(0, s.find('@'));
        return std::vector<std::string>(v.rbegin(), v.rend());
    }

    qCLogicTestScene m_oScene;
    qCToggleGo m_oToggle;
    qCMultiToggleGo m_oMulti;
};
} // namespace

TEST_F(ToggleFixture, ToggleMethodsFireTheChangeThenTheValueSignal)
{
    using Log = std::vector<std::string>;
    struct Row { bool bStart; void (qCToggleGo::*pf)(); bool bEnd; Log vLog; } const aRows[] = {
        {false, &qCToggleGo::Sc_ToggleValue, true, {"Toggle", "True"}},
        {true, &qCToggleGo::Sc_ToggleValue, false, {"Toggle", "False"}},
        {true, &qCToggleGo::Sc_SetValueOn, true, {}},
        {false, &qCToggleGo::Sc_SetValueOn, true, {"Toggle", "True"}},
        {false, &qCToggleGo::Sc_SetValueOff, false, {}},
        {true, &qCToggleGo::Sc_SetValueOff, false, {"Toggle", "False"}},
    };
    for (Row const& r : aRows)
    {
        m_oToggle.m_bInitValue = r.bStart;
        m_oToggle.GameStart();
        EXPECT_EQ(Run([&]() { (m_oToggle.*r.pf)(); }), r.vLog) << r.bStart;
        EXPECT_EQ(m_oToggle.Sc_GetValueIsOn(), r.bEnd);
        EXPECT_EQ(m_oToggle.Sc_GetValueIsOff(), !r.bEnd);
    }
    m_oToggle.GameStart();
    EXPECT_EQ(Run([&]() { m_oToggle.Sc_SetValue(true); }), (Log{}));
    EXPECT_EQ(Run([&]() { m_oToggle.Sc_SetValue(false); }), (Log{"Toggle", "False"}));
    m_oToggle.GameStop();
    EXPECT_FALSE(m_oToggle.Sc_GetValueIsOn()) << "a stop keeps the value";
}

TEST_F(ToggleFixture, MultiToggleMethodsAsATable)
{
    using Log = std::vector<std::string>;
    struct Row { unsigned int uMax, uStart; void (qCMultiToggleGo::*pf)(); unsigned int uEnd; Log vLog; } const aRows[] = {
        {3, 3, &qCMultiToggleGo::Sc_IncreaseValue, 3, {}},
        {3, 2, &qCMultiToggleGo::Sc_IncreaseValue, 3, {"Toggle", "3"}},
        {3, 0, &qCMultiToggleGo::Sc_DecreaseValue, 0, {}},
        {3, 1, &qCMultiToggleGo::Sc_DecreaseValue, 0, {"Toggle", "0"}},
        {3, 3, &qCMultiToggleGo::Sc_IncreaseValueLoop, 0, {"Toggle", "0"}},
        {3, 0, &qCMultiToggleGo::Sc_DecreaseValueLoop, 3, {"Toggle", "3"}},
        {2, 1, &qCMultiToggleGo::Sc_DecreaseValueLoop, 0, {"Toggle", "0"}},
        {0, 0, &qCMultiToggleGo::Sc_IncreaseValueLoop, 0, {}},
        {0, 0, &qCMultiToggleGo::Sc_DecreaseValueLoop, 0, {}},
        {0, 0, &qCMultiToggleGo::Sc_RandomValueForceChange, 0, {}},
        {0, 0, &qCMultiToggleGo::Sc_RandomValue, 0, {}},
        {2, 1, &qCMultiToggleGo::Sc_SetValue3, 1, {}},
        {2, 1, &qCMultiToggleGo::Sc_SetValueMax, 2, {"Toggle", "2"}},
        {3, 1, &qCMultiToggleGo::Sc_SetValue1, 1, {}},
        {3, 1, &qCMultiToggleGo::Sc_SetValue2, 2, {"Toggle", "2"}},
    };
    s_vToggleDraws = {7};
    for (Row const& r : aRows)
    {
        m_oMulti.m_uMaxValue = r.uMax;
        m_oMulti.m_uInitValue = r.uStart;
        m_oMulti.GameStart();
        ASSERT_EQ(m_oMulti.Sc_GetValue(), r.uStart);
        EXPECT_EQ(Run([&]() { (m_oMulti.*r.pf)(); }), r.vLog) << r.uMax << " " << r.uStart << " -> " << r.uEnd;
        EXPECT_EQ(m_oMulti.Sc_GetValue(), r.uEnd);
        EXPECT_EQ(m_oMulti.Sc_GetValueInt(), static_cast<int>(r.uEnd));
    }
    m_oMulti.m_uMaxValue = 3;
    m_oMulti.Sc_SetValue2();
    EXPECT_TRUE(m_oMulti.Sc_IsValue2());
    EXPECT_FALSE(m_oMulti.Sc_IsValue0() || m_oMulti.Sc_IsValue1() || m_oMulti.Sc_IsValue3());
    EXPECT_EQ(&m_oMulti.GetValueSignal(9), &m_oMulti.m_oCall0);
}

TEST_F(ToggleFixture, ScriptedDraws)
{
    m_oMulti.m_uMaxValue = 3;
    m_oMulti.m_uInitValue = 2;
    m_oMulti.GameStart();
    s_vToggleDraws = {6};          // 6 mod 4 = 2: the current value
    EXPECT_TRUE(Run([&]() { m_oMulti.Sc_RandomValue(); }).empty());
    EXPECT_EQ(s_uToggleDrawCount, 1u);
    s_vToggleDraws = {2, 2, 1};
    s_uToggleDrawCount = 0;
    EXPECT_EQ(Run([&]() { m_oMulti.Sc_RandomValueForceChange(); }), (std::vector<std::string>{"Toggle", "1"}));
    EXPECT_EQ(s_uToggleDrawCount, 3u);
    EXPECT_EQ(m_oMulti.Sc_GetValue(), 1u);
}

TEST_F(ToggleFixture, RestoredValuesFireNothingAndAreLoweredToTheMaximum)
{
    m_oMulti.m_uMaxValue = 1;
    m_oMulti.GameStart();
    qCMultiToggleGoState oState;
    oState.m_uCurrentValue = 3;
    EXPECT_TRUE(Run([&]() { m_oMulti.LoadGoState(oState); }).empty());
    EXPECT_EQ(m_oMulti.Sc_GetValue(), 1u);
    qCMultiToggleGoState oSaved;
    m_oMulti.SaveGoState(oSaved);
    EXPECT_EQ(oSaved.m_uCurrentValue, 1u);
    qCToggleGoState oToggleState;
    oToggleState.m_bCurrentValue = true;
    EXPECT_TRUE(Run([&]() { m_oToggle.LoadGoState(oToggleState); }).empty());
    EXPECT_TRUE(m_oToggle.Sc_GetValueIsOn());
    EXPECT_EQ(m_oToggle.GetGoStateType(), qCTRegisterClass<qCToggleGoState>::ms_pMetaClass);
    EXPECT_EQ(m_oMulti.GetGoStateType(), qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass);
}

TEST(ToggleGo, StoredFormsAndOldData)
{
    qCLogicTestScene oScene;
    qCToggleGo oToggle;
    oToggle.m_bInitValue = true;
    oScene.Record(oToggle.m_oCallToggle, "Toggle");
    oScene.Record(oToggle.m_oCallFalse, "False");
    std::string const sText = qTestSaveText(oToggle);
    qCToggleGo oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_TRUE(oText.m_bInitValue);
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oToggle);
    qCToggleGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Minor 0 has no change signal: reading goes on with the true signal.
    std::string sOld = qTestReplace(sText, "qCToggleGo[6110](1.1)", "qCToggleGo[6110](1.0)");
    size_t const uToggleStart = sOld.find("u|Version=1\n// typeof(_qCVector)");
    size_t const uToggleEnd = sOld.find("b|=0\n", uToggleStart) + 5;
    ASSERT_NE(uToggleStart, std::string::npos) << sOld;
    sOld.erase(uToggleStart, uToggleEnd - uToggleStart);
    qCToggleGo oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    EXPECT_EQ(oOld.m_oCallToggle.GetCallList().GetLength(), 0u);
    EXPECT_EQ(oOld.m_oCallTrue.GetCallList().GetLength(), 0u);
    EXPECT_EQ(oOld.m_oCallFalse.GetCallList().GetLength(), 1u);
    EXPECT_TRUE(oOld.m_bInitValue);

    qCMultiToggleGo oMulti;
    oMulti.m_uMaxValue = 7;
    oMulti.m_uInitValue = 5;
    oScene.Record(oMulti.m_oCall2, "2");
    std::vector<unsigned char> const vMulti = qTestSaveBinary(oMulti);
    qCMultiToggleGo oLoaded;
    ASSERT_TRUE(qTestLoadBinary(vMulti, oLoaded));
    EXPECT_EQ(oLoaded.m_uMaxValue, 3u);
    EXPECT_EQ(oLoaded.m_uInitValue, 3u);
    EXPECT_EQ(oLoaded.m_oCall2.GetCallList().GetLength(), 1u);
    oLoaded.GameStart();
    EXPECT_EQ(oLoaded.Sc_GetValue(), 3u);
    oMulti.m_uMaxValue = 2;
    qCMultiToggleGo oClamped;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oMulti), oClamped));
    EXPECT_EQ(oClamped.m_uInitValue, 2u) << "the initial value follows a lower maximum";
    for (size_t u = 8; u < vMulti.size(); u += 7)
    {
        qCMultiToggleGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vMulti.begin(), vMulti.begin() + u), oCut)) << u;
    }
}

TEST(ToggleGo, RegistrationAndSetterClamps)
{
    qCMetaClass const& roToggle = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCToggleGo>::ms_pMetaClass);
    EXPECT_STREQ(roToggle.GetLabel().m_sz, "Toggle");
    EXPECT_EQ(roToggle.GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_STREQ(roToggle.FindMember(6114, false)->GetName().m_sz, "Sc_ToggleValue");
    EXPECT_STREQ(roToggle.FindMember(6117, false)->GetName().m_sz, "m_oCallToggle");
    qCMetaClass const& roMulti = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCMultiToggleGo>::ms_pMetaClass);
    EXPECT_STREQ(roMulti.GetLabel().m_sz, "Multi Toggle");
    EXPECT_STREQ(roMulti.FindMember(137596939, false)->GetName().m_sz, "Sc_GetValueInt");
    EXPECT_STREQ(roMulti.FindMember(137596939, false)->GetLabel().m_sz, "Get value");
    EXPECT_STREQ(qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass->GetLabel().m_sz, "MultiToggle state");
    qCMultiToggleGo o;
    o.SetMaxValue(9);
    o.SetInitValue(4);
    EXPECT_EQ(o.m_uMaxValue, 3u);
    EXPECT_EQ(o.m_uInitValue, 3u);
}

// Edited values are held to 3: a maximum of 2^32 - 1 would make the loop and
// random methods divide by zero (max + 1 wraps to 0).
TEST_F(ToggleFixture, EditedValuesAreHeldToThree)
{
    qCMetaClass const& roMulti = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCMultiToggleGo>::ms_pMetaClass);
    struct
    {
        unsigned int m_uField;
        unsigned int m_uEdited;
        unsigned int m_uStored;
    } const aCases[] = {
        {137597679, 0xFFFFFFFFu, 3}, {137597679, 4, 3}, {137597679, 2, 2},
        {137597558, 0xFFFFFFFFu, 3}, {137597558, 1, 1},
    };
    for (auto const& r : aCases)
    {
        qIMetaField const* const pField = roMulti.FindField(r.m_uField, false);
        ASSERT_NE(pField, nullptr);
        unsigned int u = r.m_uEdited;
        qCVariant oValue;
        oValue.Construct(&u, *qTGetNativeMetaClass<unsigned int>(), false);
        EXPECT_TRUE(pField->SetValue(&m_oMulti, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(r.m_uField == 137597679 ? m_oMulti.m_uMaxValue : m_oMulti.m_uInitValue, r.m_uStored) << r.m_uEdited;
    }
    qIMetaField const* const pMax = roMulti.FindField(137597679, false);
    unsigned int uHuge = 0xFFFFFFFFu;
    qCVariant oHuge;
    oHuge.Construct(&uHuge, *qTGetNativeMetaClass<unsigned int>(), false);
    pMax->SetValue(&m_oMulti, oHuge, 0xFFFFFFFFu, 0);
    m_oMulti.GameStart();
    s_vToggleDraws = {1, 2};
    Run([&]() {
        m_oMulti.Sc_IncreaseValueLoop();
        m_oMulti.Sc_DecreaseValueLoop();
        m_oMulti.Sc_RandomValue();
        m_oMulti.Sc_RandomValueForceChange();
    });
    EXPECT_LE(m_oMulti.Sc_GetValue(), 3u);
}

// Written by hand after the game-object part: each of the five signals holds
// one call of its own tag, then the initial value 1 and the maximum 2, so two
// signals or the two values swapped in Serialize fail here.
TEST(ToggleGo, AHandWrittenMultiToggleFillsEachField)
{
    qCLogicTestScene oScene;
    qCMultiToggleGo oFresh;
    oScene.Record(oFresh.m_oCallToggle, "T");
    std::string const sFresh = qTestSaveText(oFresh);
    static char const* const c_aszTags[] = {"change", "zero", "one", "two", "three"};
    std::string sText = qLogicTestRecordStart(sFresh, {c_aszTags, c_aszTags + 5}, "u|Version=1\n// typeof(_qCVector)");
    ASSERT_FALSE(sText.empty()) << sFresh;
    for (int i = 0; i < 5; ++i)
        sText += qLogicTestSignalText({i});
    sText += "u|=1\nu|=2\n}\n";
    qCMultiToggleGo o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    qCGameCallSignal const* const apSignals[] = {&o.m_oCallToggle, &o.m_oCall0, &o.m_oCall1, &o.m_oCall2, &o.m_oCall3};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(apSignals[i]->GetCallList().GetLength(), 1u) << i;
        qCRecordingGameCall const* const pCall =
            dynamic_cast<qCRecordingGameCall const*>(apSignals[i]->GetCallList().GetFirst());
        ASSERT_NE(pCall, nullptr) << i;
        EXPECT_STREQ(pCall->m_sTag.m_sz, c_aszTags[i]);
    }
    EXPECT_EQ(o.m_uInitValue, 1u);
    EXPECT_EQ(o.m_uMaxValue, 2u);
}
