// Game tests and the probe: negation without an answer, the int test's
// default range, combiners (short-circuit, empty), the input tester on the
// frame a key goes down, numeric results of other types, short names and
// checks; the probe's answers, its minor-0 data and its owned test.
#include "Common/Engine/qGameTest.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Answers what it is told (or nothing) and counts the questions.
class qCCountingGameTest : public qIGameTest
{
    qDECLARE_CLASS(qCCountingGameTest, qIGameTest, 920663)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Counting"_qs); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool m_bAnswers = true;
    bool m_bAnswer = true;
    mutable unsigned int m_uAsked = 0;

protected:
    bool _Call(bool& a_rbOut) const override
    {
        ++m_uAsked;
        a_rbOut = m_bAnswer;
        return m_bAnswers;
    }
};
qIMPLEMENT_CLASS(qCCountingGameTest);

namespace
{
template <class T>
T* GameTestCreate()
{
    return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
}

qCCountingGameTest* GameTestCounting(bool a_bAnswers, bool a_bAnswer)
{
    qCCountingGameTest* const p = GameTestCreate<qCCountingGameTest>();
    p->m_bAnswers = a_bAnswers;
    p->m_bAnswer = a_bAnswer;
    return p;
}

std::string GameTestShortName(qISerializable const& a_ro)
{
    qCTString<char> s;
    a_ro.BuildShortName(s);
    return s.m_sz;
}
} // namespace

TEST(qIGameTest, ANegatedTestWithoutAnswerReturnsFalseAndWritesTrue)
{
    qCGameCallTestGo oHolder("Holder");
    qCCountingGameTest* const pTest = GameTestCounting(false, false);
    pTest->m_bNegate = true;
    oHolder.m_oProbe.SetTest(pTest);
    bool bOut = false;
    EXPECT_FALSE(pTest->Call(bOut));
    EXPECT_TRUE(bOut);
    bOut = false;
    EXPECT_FALSE(oHolder.m_oProbe.Call(bOut));
    EXPECT_FALSE(oHolder.m_oProbe.Ask(false)) << "no answer is not the answer false";
    EXPECT_FALSE(oHolder.m_oProbe.Ask(true));
    pTest->m_bAnswers = true;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(true)) << "false negated";
    pTest->m_bNegate = false;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(false));
}

TEST(qCCombinerGameTest, ShortCircuitsEmptyAnswersAndNames)
{
    qCGameCallTestGo oHolder("Holder");
    qCCombinerGameTest* const pOr = GameTestCreate<qCCombinerGameTest>();
    oHolder.m_oProbe.SetTest(pOr);
    bool bOut = true;
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_FALSE(bOut) << "an empty OR";
    pOr->m_bAnd = true;
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_TRUE(bOut) << "an empty AND";
    EXPECT_EQ(GameTestShortName(*pOr), "");

    pOr->m_bAnd = false;
    qCCountingGameTest* const pFirst = GameTestCounting(true, true);
    qCCountingGameTest* const pSecond = GameTestCounting(true, false);
    pOr->TryUse(*pFirst);
    pOr->TryUse(*pSecond);
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_TRUE(bOut);
    EXPECT_EQ(pSecond->m_uAsked, 0u) << "the first true decides";
    pOr->m_bAnd = true;
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_FALSE(bOut);
    EXPECT_EQ(pSecond->m_uAsked, 1u);
    pFirst->m_bAnswers = false;
    EXPECT_FALSE(pOr->Call(bOut)) << "a sub-test without answer";
    EXPECT_EQ(pSecond->m_uAsked, 1u);

    pOr->m_bNegate = true;
    EXPECT_EQ(GameTestShortName(*pOr), "NOT(Counting AND Counting)");
    // Registration reaches sub-tests, and those used later join at once.
    oHolder.m_oProbe.OnGameRegister();
    EXPECT_EQ(pSecond->GetProbe(), &oHolder.m_oProbe);
    qCIntGoDelegateGameTest* const pLate = GameTestCreate<qCIntGoDelegateGameTest>();
    pLate->m_oDelegate.m_oTarget.SetTargetName("level:Holder"_qs);
    pOr->TryUse(*pLate);
    EXPECT_TRUE(pLate->m_oDelegate.m_bResolved);
    EXPECT_EQ(pLate->m_oDelegate.m_oTarget.Get(), &oHolder);
    oHolder.m_oProbe.OnGameUnregister();
    EXPECT_FALSE(pLate->m_oDelegate.m_bResolved);
}

TEST(qCIntGoDelegateGameTest, RangesAndResultsOfEveryNumericKind)
{
    qCGameCallTestGo oHolder("Holder");
    qCGameCallTestGo oTarget("Target");
    qCIntGoDelegateGameTest* const pInt = GameTestCreate<qCIntGoDelegateGameTest>();
    pInt->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pInt->m_oDelegate.m_uMethodId = 920703;         // Sc_GetInt
    oHolder.m_oProbe.SetTest(pInt);
    oHolder.m_oProbe.OnGameRegister();
    struct
    {
        int m_iValue;
        bool m_bExpected;
    } const aDefault[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (auto const& r : aDefault)
    {
        oTarget.m_iValue = r.m_iValue;
        bool bOut = !r.m_bExpected;
        EXPECT_TRUE(pInt->Call(bOut));
        EXPECT_EQ(bOut, r.m_bExpected) << r.m_iValue;
    }
    // Other result types read as numbers: unsigned short 3, bool true; a text gives no answer.
    struct
    {
        unsigned int m_uMethod;
        bool m_bAnswers;
        bool m_bExpected;
    } const aKinds[] = {{920700, true, false}, {920701, true, true}, {920702, false, false}};
    for (auto const& r : aKinds)
    {
        pInt->m_oDelegate.m_uMethodId = r.m_uMethod;
        bool bOut = false;
        EXPECT_EQ(pInt->Call(bOut), r.m_bAnswers) << r.m_uMethod;
        EXPECT_EQ(bOut, r.m_bExpected) << r.m_uMethod;
    }
    pInt->m_oDelegate.m_uMethodId = 920700;
    pInt->m_tMin = 3;
    pInt->m_tMax = 3;
    bool bOut = false;
    EXPECT_TRUE(pInt->Call(bOut));
    EXPECT_TRUE(bOut) << "unsigned short 3 as 3";

    qCFloatGoDelegateGameTest* const pFloat = GameTestCreate<qCFloatGoDelegateGameTest>();
    pFloat->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pFloat->m_oDelegate.m_uMethodId = 920704;
    pFloat->m_bUseMax = false;
    oHolder.m_oProbe.OnGameUnregister();
    oHolder.m_oProbe.SetTest(pFloat);
    oHolder.m_oProbe.OnGameRegister();
    oTarget.m_fValue = 7.5f;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(true));
    oTarget.m_fValue = -0.5f;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(false));
    oHolder.m_oProbe.OnGameUnregister();
}

TEST(qCIntGoDelegateGameTest, ShortNamesAndChecks)
{
    qCGameCallTestGo oHolder("Holder");
    qCGameCallTestGo oTarget("Target");
    qCIntGoDelegateGameTest* const pInt = GameTestCreate<qCIntGoDelegateGameTest>();
    pInt->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pInt->m_oDelegate.m_uMethodId = 920703;
    oHolder.m_oProbe.SetTest(pInt);
    qCTString<char> sUnbound;
    pInt->BuildShortName(sUnbound);
    EXPECT_STREQ(sUnbound.m_sz, "<not found>Target") << "no probe yet: nothing to resolve through";
    oHolder.m_oProbe.OnGameRegister();              // the test learns its probe
    oHolder.m_oProbe.OnGameUnregister();
    EXPECT_EQ(GameTestShortName(oHolder.m_oProbe), "Target.GetInt");
    pInt->m_bNegate = true;
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt between 0 and 1");
    pInt->m_bUseMax = false;
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt lower than 0");
    pInt->m_bUseMin = false;
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt not tested");

    qCGameReport oReport;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Min and max are both disabled");
    oReport.Clear();
    pInt->m_bUseMin = pInt->m_bUseMax = true;
    pInt->m_tMin = 5;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Min (5) is greater than max (1)");
    oReport.Clear();
    oHolder.m_oProbe.GameCheck(qSGameCheck::SaveGame, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Int Game Test : level:Target is tested but not saved");
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    oReport.Clear();
    pInt->m_oDelegate.m_uMethodId = 0;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    ASSERT_GE(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Int Game Test Target method not set");

    qCBoolGoDelegateGameTest* const pBool = GameTestCreate<qCBoolGoDelegateGameTest>();
    pBool->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pBool->m_oDelegate.m_uMethodId = 920701;
    pBool->m_bNegate = true;
    oHolder.m_oProbe.SetTest(pBool);
    pBool->SetProbe(oHolder.m_oProbe);
    EXPECT_EQ(GameTestShortName(*pBool), "NOT(Target.GetBool)");
    oReport.Clear();
    oHolder.m_oProbe.GameCheck(qSGameCheck::SaveGame, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Bool Game Test : level:Target is tested but not saved");
}

TEST(qCInputTesterGameTest, AnswersOnTheFrameTheKeyGoesDown)
{
    qCInputTesterGameTest* const pTest = GameTestCreate<qCInputTesterGameTest>();
    EXPECT_EQ(GameTestShortName(*pTest), "SpcJust stroke");
    qSTime oTime;
    oTime.Increment(0.016f);
    qCInputKeyState& roSpace = g_aInputKeyStates[qSInputKey::KEY_Space];
    qCInputKeyState const oSaved = roSpace;
    bool bOut = true;
    roSpace.Update(oTime, false);
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_FALSE(bOut);
    roSpace.Update(oTime, true);
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_TRUE(bOut) << "the frame it goes down";
    roSpace.Update(oTime, true);
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_FALSE(bOut) << "held, no longer struck";
    pTest->m_uEventKind = qSInputKeyEventKind::Pressed;
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_TRUE(bOut);
    // A kind past Pressed and a key past the table are no event.
    pTest->m_uEventKind = 3;
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_FALSE(bOut);
    pTest->m_uEventKind = qSInputKeyEventKind::Pressed;
    pTest->m_uKey = 500;
    pTest->m_uSecondKey = qSInputKey::KEY_Space;
    pTest->m_bNegate = true;
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_FALSE(bOut) << "the second key answers; negated";
    roSpace = oSaved;
    pTest->GetMetaClass()->DestroyObject(pTest);
}

TEST(qCGameProbe, NoTestMinorZeroDataAndTheStoredTest)
{
    qCGameCallTestGo oHolder("Holder");
    bool bOut = true;
    EXPECT_FALSE(oHolder.m_oProbe.Call(bOut));
    EXPECT_TRUE(bOut) << "left untouched";
    EXPECT_TRUE(oHolder.m_oProbe.Ask(false));
    EXPECT_EQ(GameTestShortName(oHolder.m_oProbe), "None");

    qCIntGoDelegateGameTest* const pInt = GameTestCreate<qCIntGoDelegateGameTest>();
    pInt->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pInt->m_oDelegate.m_uMethodId = 920703;
    pInt->m_bNegate = true;
    oHolder.m_oProbe.SetTest(pInt);
    std::string const sText = qTestSaveText(oHolder);
    qCGameCallTestGo oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    ASSERT_NE(oLoaded.m_oProbe.GetTest(), nullptr);
    EXPECT_TRUE(oLoaded.m_oProbe.GetTest()->m_bNegate);
    EXPECT_EQ(qTestSaveText(oLoaded), sText);
    qCGameProbe oClone(oHolder);
    oClone.Clone(oLoaded.m_oProbe);
    ASSERT_NE(oClone.GetTest(), nullptr);
    EXPECT_NE(oClone.GetTest(), oLoaded.m_oProbe.GetTest());

    // Minor 0 held a delegate in place of the test: read, dropped, no test.
    std::string sMinor0 = qTestReplace(sText, "qCGameProbe[8219](1.1)", "qCGameProbe[8219](1.0)");
    size_t const uTest = sMinor0.find("Test=&");
    ASSERT_NE(uTest, std::string::npos);
    sMinor0.replace(uTest, sMinor0.find('\n', uTest) - uTest, "u|=3\nu|=920703\ni|=-1\nu|=2\ns|=level:Target\nb|=0");
    qCGameCallTestGo oOld;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.m_oProbe.GetTest(), nullptr);
    // A test of minor 0 has no negate flag.
    std::string sTest0 = qTestReplace(sText, "qIGameTest[8238](1.1)", "qIGameTest[8238](1.0)");
    sTest0 = qTestReplace(sTest0, "b|Negate=1\n", "");
    qCGameCallTestGo oTest0;
    ASSERT_TRUE(qTestLoadText(sTest0, oTest0));
    ASSERT_NE(oTest0.m_oProbe.GetTest(), nullptr);
    EXPECT_FALSE(oTest0.m_oProbe.GetTest()->m_bNegate);
}
