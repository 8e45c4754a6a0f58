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

    // Becomes the return value of _Call, so false plays a test that has no answer. It is
    // independent of the raw answer below, which is written in both cases.
    bool m_bAnswers = true;
    bool m_bAnswer = true;
    // Mutable because _Call is const. The combiner test reads this count to see whether a sub-test
    // was asked or skipped.
    mutable unsigned int m_uAsked = 0;

protected:
    // Writes the raw answer even when it reports none, so Call has a defined value to XOR with the
    // negate flag.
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
    // Objects come from the metaclass rather than from new, matching DestroyObject on the
    // metaclass at the other end of their life. The template keyword is needed because the type of
    // ms_pMetaClass depends on T.
    return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
}

// The first flag says whether the test answers, the second what it answers. The caller must hand
// the result to an owner, either a probe through SetTest or a combiner through TryUse.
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
    // The return type makes a std::string copy of the characters, so the name outlives the local
    // s.
    return s.m_sz;
}
} // namespace

TEST(qIGameTest, ANegatedTestWithoutAnswerReturnsFalseAndWritesTrue)
{
    qCGameCallTestGo oHolder("Holder");
    qCCountingGameTest* const pTest = GameTestCounting(false, false);
    pTest->m_bNegate = true;
    // The probe owns the test from here on. pTest stays usable as a plain pointer only while the
    // probe keeps it.
    oHolder.m_oProbe.SetTest(pTest);
    bool bOut = false;
    EXPECT_FALSE(pTest->Call(bOut));
    // Raw false XOR negate true gives true, though Call returned false. A caller must therefore
    // check the result before using the value.
    EXPECT_TRUE(bOut);
    bOut = false;
    EXPECT_FALSE(oHolder.m_oProbe.Call(bOut));
    EXPECT_FALSE(oHolder.m_oProbe.Ask(false)) << "no answer is not the answer false";
    EXPECT_FALSE(oHolder.m_oProbe.Ask(true));
    // The test now answers: raw false XOR negate true is true, so Ask(true) holds. Without the
    // negation the same raw false makes Ask(false) hold.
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
    // Starts as the opposite of the expected answer, so the false below must have been written by
    // the call. It then serves the empty AND the same way, which has to turn it back to true.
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
    // The order of adoption is the order of asking, which the counts below rely on: pFirst is
    // asked before pSecond.
    pOr->TryUse(*pFirst);
    pOr->TryUse(*pSecond);
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_TRUE(bOut);
    EXPECT_EQ(pSecond->m_uAsked, 0u) << "the first true decides";
    // Under AND the true of pFirst decides nothing, so pSecond is asked for the first time, its
    // count goes from 0 to 1, and its false becomes the answer.
    pOr->m_bAnd = true;
    EXPECT_TRUE(pOr->Call(bOut));
    EXPECT_FALSE(bOut);
    EXPECT_EQ(pSecond->m_uAsked, 1u);
    pFirst->m_bAnswers = false;
    EXPECT_FALSE(pOr->Call(bOut)) << "a sub-test without answer";
    // The count stays at 1: a sub-test without answer ends the evaluation, and the combiner itself
    // then has no answer.
    EXPECT_EQ(pSecond->m_uAsked, 1u);

    pOr->m_bNegate = true;
    EXPECT_EQ(GameTestShortName(*pOr), "NOT(Counting AND Counting)");
    // Registration reaches sub-tests, and those used later join at once.
    oHolder.m_oProbe.OnGameRegister();
    EXPECT_EQ(pSecond->GetProbe(), &oHolder.m_oProbe);
    qCIntGoDelegateGameTest* const pLate = GameTestCreate<qCIntGoDelegateGameTest>();
    // The holder serves as its own target, found by name. No method is chosen, since only the
    // resolving of the target matters here.
    pLate->m_oDelegate.m_oTarget.SetTargetName("level:Holder"_qs);
    pOr->TryUse(*pLate);
    EXPECT_TRUE(pLate->m_oDelegate.m_bResolved);
    EXPECT_EQ(pLate->m_oDelegate.m_oTarget.Get(), &oHolder);
    // The combiner passes the unregistration on to its sub-tests, including one adopted after
    // registration.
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
    // The test must be in the probe before OnGameRegister, which gives it the probe to resolve
    // through and resolves the delegate's target.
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
        // Preset to the wrong answer, so a call that writes nothing fails the comparison.
        bool bOut = !r.m_bExpected;
        EXPECT_TRUE(pInt->Call(bOut));
        EXPECT_EQ(bOut, r.m_bExpected) << r.m_iValue;
    }
    // Other result types read as numbers: unsigned short 3, bool true; a text gives no answer.
    struct
    {
        unsigned int m_uMethod;
        bool m_bAnswers;
        // With the default range 0 to 1, the unsigned short 3 is read but lies above the maximum,
        // so it answers false. The bool true reads as 1 and passes. The text cannot be read as a
        // number, so Call returns false.
        bool m_bExpected;
    } const aKinds[] = {{920700, true, false}, {920701, true, true}, {920702, false, false}};
    for (auto const& r : aKinds)
    {
        // The method id is changed while the test stays registered, with no new resolve of the
        // target in between.
        pInt->m_oDelegate.m_uMethodId = r.m_uMethod;
        bool bOut = false;
        EXPECT_EQ(pInt->Call(bOut), r.m_bAnswers) << r.m_uMethod;
        EXPECT_EQ(bOut, r.m_bExpected) << r.m_uMethod;
    }
    pInt->m_oDelegate.m_uMethodId = 920700;
    // Equal bounds accept exactly one value. This also shows that the false for this method above
    // came from the range and not from reading the number.
    pInt->m_tMin = 3;
    pInt->m_tMax = 3;
    bool bOut = false;
    EXPECT_TRUE(pInt->Call(bOut));
    EXPECT_TRUE(bOut) << "unsigned short 3 as 3";

    qCFloatGoDelegateGameTest* const pFloat = GameTestCreate<qCFloatGoDelegateGameTest>();
    pFloat->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pFloat->m_oDelegate.m_uMethodId = 920704;
    // With the maximum off, its default of 1 no longer counts, so 7.5 passes. The minimum of 0
    // still applies and rejects -0.5.
    pFloat->m_bUseMax = false;
    // The old test is unregistered before it is replaced, and the new one is set before
    // registering, so that each test sees a matching pair of calls.
    oHolder.m_oProbe.OnGameUnregister();
    oHolder.m_oProbe.SetTest(pFloat);
    oHolder.m_oProbe.OnGameRegister();
    oTarget.m_fValue = 7.5f;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(true));
    oTarget.m_fValue = -0.5f;
    EXPECT_TRUE(oHolder.m_oProbe.Ask(false));
    // Unregistering drops the resolved pointer while the target still lives; oTarget is destroyed
    // before oHolder at the end of the scope.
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
    // The test keeps its probe pointer after unregistration, which is why the names below can
    // still find the target.
    oHolder.m_oProbe.OnGameUnregister();
    EXPECT_EQ(GameTestShortName(oHolder.m_oProbe), "Target.GetInt");
    pInt->m_bNegate = true;
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt between 0 and 1");
    pInt->m_bUseMax = false;
    // Negation turns the lone minimum around: not (value >= 0) reads as lower than 0.
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt lower than 0");
    pInt->m_bUseMin = false;
    EXPECT_EQ(GameTestShortName(*pInt), "Target.GetInt not tested");

    qCGameReport oReport;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Min and max are both disabled");
    // Entries accumulate in the report. Without clearing, entry 0 would still be the message of
    // the previous check.
    oReport.Clear();
    pInt->m_bUseMin = pInt->m_bUseMax = true;
    // The maximum still has its default of 1, so the range 5 to 1 is inverted.
    pInt->m_tMin = 5;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Min (5) is greater than max (1)");
    oReport.Clear();
    // The bounds are still inverted, yet only one entry is expected: a SaveGame check reports the
    // unsaved target and leaves the range alone.
    oHolder.m_oProbe.GameCheck(qSGameCheck::SaveGame, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Int Game Test : level:Target is tested but not saved");
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    oReport.Clear();
    // A method id of 0 counts as not set.
    pInt->m_oDelegate.m_uMethodId = 0;
    oHolder.m_oProbe.GameCheck(qSGameCheck::PreStart, oReport, &oHolder);
    // At least one rather than exactly one, because the inverted range may add an entry of its
    // own. The method message has to come first.
    ASSERT_GE(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Int Game Test Target method not set");

    qCBoolGoDelegateGameTest* const pBool = GameTestCreate<qCBoolGoDelegateGameTest>();
    pBool->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pBool->m_oDelegate.m_uMethodId = 920701;
    pBool->m_bNegate = true;
    oHolder.m_oProbe.SetTest(pBool);
    // Sets by hand what registration would otherwise provide. Without a probe the name would start
    // with "<not found>" as in the unbound case above.
    pBool->SetProbe(oHolder.m_oProbe);
    EXPECT_EQ(GameTestShortName(*pBool), "NOT(Target.GetBool)");
    oReport.Clear();
    oHolder.m_oProbe.GameCheck(qSGameCheck::SaveGame, oReport, &oHolder);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Bool Game Test : level:Target is tested but not saved");
}

TEST(qCInputTesterGameTest, AnswersOnTheFrameTheKeyGoesDown)
{
    // No probe owns this test, so it is destroyed by hand at the end. Input needs no owner or
    // registration, since it reads the global key states.
    qCInputTesterGameTest* const pTest = GameTestCreate<qCInputTesterGameTest>();
    EXPECT_EQ(GameTestShortName(*pTest), "SpcJust stroke");
    qSTime oTime;
    oTime.Increment(0.016f);
    qCInputKeyState& roSpace = g_aInputKeyStates[qSInputKey::KEY_Space];
    // The key table is global, so the state is copied here and put back at the end to keep later
    // tests unaffected.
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
    // The key is still down from the last update, so the same state that gave no stroke does count
    // as pressed.
    pTest->m_uEventKind = qSInputKeyEventKind::Pressed;
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_TRUE(bOut);
    // A kind past Pressed and a key past the table are no event.
    pTest->m_uEventKind = 3;
    EXPECT_TRUE(pTest->Call(bOut));
    EXPECT_FALSE(bOut);
    pTest->m_uEventKind = qSInputKeyEventKind::Pressed;
    pTest->m_uKey = 500;
    // The space bar is still held, so the second key gives raw true although the first is out of
    // the table, and true XOR negate is false.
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
    // A probe without a test does not write the output, unlike a test without answer, which writes
    // its negate flag.
    EXPECT_FALSE(oHolder.m_oProbe.Call(bOut));
    EXPECT_TRUE(bOut) << "left untouched";
    // With no test at all Ask(false) holds, whereas a test that gives no answer fails both
    // Ask(false) and Ask(true).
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
    // Saving the loaded holder must give the same text again, which catches a field that is lost
    // or altered on the way, not just the negate flag.
    EXPECT_EQ(qTestSaveText(oLoaded), sText);
    qCGameProbe oClone(oHolder);
    oClone.Clone(oLoaded.m_oProbe);
    ASSERT_NE(oClone.GetTest(), nullptr);
    // The clone needs a test of its own: each probe owns its test, so a shared pointer would have
    // two owners.
    EXPECT_NE(oClone.GetTest(), oLoaded.m_oProbe.GetTest());

    // Minor 0 held a delegate in place of the test: read, dropped, no test.
    std::string sMinor0 = qTestReplace(sText, "qCGameProbe[8219](1.1)", "qCGameProbe[8219](1.0)");
    size_t const uTest = sMinor0.find("Test=&");
    // Checked first because replace throws when its start position is npos.
    ASSERT_NE(uTest, std::string::npos);
    // Swaps the reference to the test for the delegate's values, up to but not including the line
    // end. Among them are the method id 920703, the sub-object id -1 and the target name. They
    // must all be consumed for the rest of the text to load.
    sMinor0.replace(uTest, sMinor0.find('\n', uTest) - uTest, "u|=3\nu|=920703\ni|=-1\nu|=2\ns|=level:Target\nb|=0");
    qCGameCallTestGo oOld;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.m_oProbe.GetTest(), nullptr);
    // A test of minor 0 has no negate flag.
    std::string sTest0 = qTestReplace(sText, "qIGameTest[8238](1.1)", "qIGameTest[8238](1.0)");
    // The version and the data have to change together: a reader of minor 0 does not expect the
    // flag, so a leftover line would be taken for the next value.
    sTest0 = qTestReplace(sTest0, "b|Negate=1\n", "");
    qCGameCallTestGo oTest0;
    ASSERT_TRUE(qTestLoadText(sTest0, oTest0));
    ASSERT_NE(oTest0.m_oProbe.GetTest(), nullptr);
    // The flag was true when saved, so false shows that the member kept its default.
    EXPECT_FALSE(oTest0.m_oProbe.GetTest()->m_bNegate);
}

// Written by hand, a different value in each field: the probe's test, a
// combiner (negate, sub-tests, AND mode) over an int and a float test (negate,
// delegate, minimum, maximum, use-min, use-max) and an input tester (negate,
// key, second key, event kind).
TEST(qCGameProbe, AHandWrittenFileFillsEachTestsFields)
{
    // The class table gives each class an index, id, version and base. A single object names its
    // class as C plus the index, and &n refers to single object n, so Test=&0 is the combiner and
    // its &1 to &3 are the int, float and input tests. Values carry a type letter but no name, so
    // their order decides which field they fill. For the int test, -4, 9, 0, 1 are minimum,
    // maximum, use-min and use-max.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=7\n"
                              "*Class0=qCGameProbe[8219](1.1)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                              "*Class2=qCCombinerGameTest[8217](1.0)<[8238]\n*Class3=qIGameTest[8238](1.1)<[1941868]\n"
                              "*Class4=qCIntGoDelegateGameTest[7014](1.0)<[8238]\n"
                              "*Class5=qCFloatGoDelegateGameTest[8218](1.0)<[8238]\n"
                              "*Class6=qCInputTesterGameTest[8317](1.0)<[8238]\n"
                              "*Objects=4\n*SingleObject0=C2\n*SingleObject1=C4\n*SingleObject2=C5\n*SingleObject3=C6\n"
                              "SingleObject0=C2\n{\nb|=0\nu|=3\nVector[0]=&1\nVector[1]=&2\nVector[2]=&3\nb|=1\n}\n"
                              "SingleObject1=C4\n{\nb|=1\nu|=3\nu|=920703\ni|=7\ni|=2\ns|=level:Target\nb|=0\n"
                              "i|=-4\ni|=9\nb|=0\nb|=1\n}\n"
                              "SingleObject2=C5\n{\nb|=0\nu|=3\nu|=920704\ni|=-1\ni|=2\ns|=scene:Other\nb|=0\n"
                              "f|=0.25\nf|=0.75\nb|=1\nb|=0\n}\n"
                              "SingleObject3=C6\n{\nb|=1\nu|=30\nu|=31\nu|=2\n}\n"
                              "Object=C0\n{\nTest=&0\n}\n";
    qCGameCallTestGo oHolder("Holder");
    qCGameProbe oProbe(oHolder);
    ASSERT_TRUE(qTestLoadText(sText, oProbe));
    // GetTest returns the base type, so the cast also checks that the right class was created; a
    // wrong one gives null and stops the test.
    qCCombinerGameTest const* const pCombiner = dynamic_cast<qCCombinerGameTest const*>(oProbe.GetTest());
    ASSERT_NE(pCombiner, nullptr);
    EXPECT_FALSE(pCombiner->m_bNegate);
    EXPECT_TRUE(pCombiner->m_bAnd);
    // Must stop the test on failure, since the elements 0 to 2 are indexed next.
    ASSERT_EQ(pCombiner->m_vpTests.GetLength(), 3u);
    qCIntGoDelegateGameTest const* const pInt = dynamic_cast<qCIntGoDelegateGameTest const*>(pCombiner->m_vpTests[0]);
    qCFloatGoDelegateGameTest const* const pFloat = dynamic_cast<qCFloatGoDelegateGameTest const*>(pCombiner->m_vpTests[1]);
    qCInputTesterGameTest const* const pInput = dynamic_cast<qCInputTesterGameTest const*>(pCombiner->m_vpTests[2]);
    ASSERT_TRUE(pInt && pFloat && pInput);
    EXPECT_TRUE(pInt->m_bNegate);
    EXPECT_EQ(pInt->m_oDelegate.m_uMethodId, 920703u);
    EXPECT_EQ(pInt->m_oDelegate.m_iSubObjectId, 7);
    EXPECT_STREQ(pInt->m_oDelegate.m_oTarget.GetTargetName().m_sz, "level:Target");
    EXPECT_EQ(pInt->m_tMin, -4);
    EXPECT_EQ(pInt->m_tMax, 9);
    // The int test has use-min off and use-max on, the float test the reverse, so reading the two
    // flags in the wrong order would show up.
    EXPECT_FALSE(pInt->m_bUseMin);
    EXPECT_TRUE(pInt->m_bUseMax);
    EXPECT_FALSE(pFloat->m_bNegate);
    EXPECT_EQ(pFloat->m_oDelegate.m_uMethodId, 920704u);
    EXPECT_EQ(pFloat->m_oDelegate.m_iSubObjectId, -1);
    // No object of this name exists here. Loading only stores the name; nothing is resolved.
    EXPECT_STREQ(pFloat->m_oDelegate.m_oTarget.GetTargetName().m_sz, "scene:Other");
    // 0.25 and 0.75 are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(pFloat->m_tMin, 0.25f);
    EXPECT_EQ(pFloat->m_tMax, 0.75f);
    EXPECT_TRUE(pFloat->m_bUseMin);
    EXPECT_FALSE(pFloat->m_bUseMax);
    EXPECT_TRUE(pInput->m_bNegate);
    EXPECT_EQ(pInput->m_uKey, 30u);
    EXPECT_EQ(pInput->m_uSecondKey, 31u);
    EXPECT_EQ(pInput->m_uEventKind, 2u);
}

// Editors offer a delegate test the methods without argument that return
// exactly its kind's native type.
TEST(qIGameTest, MethodFiltersTakeNoArgumentAndTheKindsResult)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCGameCallTestGo>::MetaClass();
    struct
    {
        unsigned int m_uMethod;
        bool m_bBool, m_bInt, m_bFloat;
    } const aCases[] = {
        {920701, true, false, false},                   // bool
        {920703, false, true, false},                   // int
        {920704, false, false, true},                   // float
        {920700, false, false, false},                  // unsigned short
        {920702, false, false, false},                  // text
        {920705, false, false, false},                  // void
        {920706, false, false, false},                  // takes an int
    };
    for (auto const& r : aCases)
    {
        qIMetaMethod const* const pMethod = roClass.FindMethod(r.m_uMethod, false);
        ASSERT_NE(pMethod, nullptr) << r.m_uMethod;
        EXPECT_EQ(_qGameTestBoolMethodSelector(*pMethod), r.m_bBool) << r.m_uMethod;
        EXPECT_EQ(_qGameTestIntMethodSelector(*pMethod), r.m_bInt) << r.m_uMethod;
        EXPECT_EQ(_qGameTestFloatMethodSelector(*pMethod), r.m_bFloat) << r.m_uMethod;
        qIMetaType const* const pResult = pMethod->m_oReturn.m_pType;
        // A void method has no return type object, so there is nothing to pass to the type
        // filters.
        if (!pResult)
            continue;
        // These filters see only the type, not the arguments, so the expectation comes from the
        // type id: 9 for bool, 8 for int, 15 for float.
        EXPECT_EQ(_qIsValidBoolGameTestReturnType(*pResult), pResult->GetId() == 9) << r.m_uMethod;
        EXPECT_EQ(_qIsValidIntGameTestReturnType(*pResult), pResult->GetId() == 8) << r.m_uMethod;
        EXPECT_EQ(_qIsValidFloatGameTestReturnType(*pResult), pResult->GetId() == 15) << r.m_uMethod;
    }
}
