// The condition and the delegate call on the test scene: answers fire one
// signal each trigger, no test fires nothing, the stored form and its minor
// 0; the delegate call's invocation, late targets and checks; the road of
// one event through a scene update; and the registration of every class,
// member and method of the game calls, tests, probes and delegates.
#include "Common/Game/qConditionGo.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qGameCallKinds.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qGoDelegateCall.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// A condition that resolves names from the test table, as a scene would.
class qCConditionTestGo : public qCConditionGo
{
    qDECLARE_CLASS(qCConditionTestGo, qCConditionGo, 920670)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Only the first argument counts, and the table is keyed by the bare name: a target written
    // "level:Target" is found under "Target". An unknown name gives null, which the tests use for
    // a missing target.
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        auto const it = g_mGameCallTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mGameCallTestObjects.end() ? nullptr : it->second;
    }
    void Register(qCGameScene& a_roScene)
    {
        // The scene has to be set first: the condition's OnGameRegister registers its two signals
        // only when GetScene returns one.
        SetScene(&a_roScene);
        OnGameRegister();
        OnPostGameRegister();
    }
};
qIMPLEMENT_CLASS(qCConditionTestGo);

namespace
{
// The reflection phases of start-up, once for this program.
class qCGameReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Runs before the first test, because the tests create their calls and game tests through
        // the registered meta classes. TearDown runs the same range, 3700 to 7000, with false.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// Google Test takes ownership of the environment, so it is not deleted here. Doing this in a
// static initialiser registers it before the tests are run.
testing::Environment* const s_pGameStartUp = testing::AddGlobalTestEnvironment(new qCGameReflectionStartUp);

template <class T>
T& ConditionCreateCall(qCGameCallSignal& a_roSignal)
{
    // The cast is unchecked; it holds because the class asked for is T's own meta class. The
    // signal keeps the new call in its list, so callers get a reference and must not delete it.
    return *static_cast<T*>(a_roSignal.CreateCall(*qCTRegisterClass<T>::ms_pMetaClass));
}

// A bool test on the target's Sc_GetBool, owned by the probe.
void ConditionSetBoolTest(qCGameProbe& a_roProbe, char const* a_szTarget)
{
    qCBoolGoDelegateGameTest* const p = qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>();
    p->m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    p->m_oDelegate.m_uMethodId = 920701;
    a_roProbe.SetTest(p);
}

struct ConditionFixture : ::testing::Test
{
    ConditionFixture()
    {
        g_vGameCallTestLog.clear();
        m_oCondition.SetGoName("Cond"_qs);
        // Entered by name so that another object's delegate can target the condition, as the
        // sender in TheRoadOfOneEvent does.
        g_mGameCallTestObjects["Cond"] = &m_oCondition;
        // One recording call per signal, with different tags: the log then shows which signal
        // fired, how often and in which order.
        ConditionCreateCall<qCRecordingGameCall>(m_oCondition.m_oCallTrue).m_sTag = "True"_qs;
        ConditionCreateCall<qCRecordingGameCall>(m_oCondition.m_oCallFalse).m_sTag = "False"_qs;
    }
    ~ConditionFixture() override
    {
        // A test may end with the condition registered or not, also when an assertion stops it
        // half way, so the state is asked instead of assumed.
        if (m_oCondition.IsGameRegistered())
            m_oCondition.OnGameUnregister();
        // The table is global and outlives the fixture; a leftover entry would point at a
        // destroyed condition in the next test.
        g_mGameCallTestObjects.erase("Cond");
        g_vGameCallTestLog.clear();
    }
    void Trigger()
    {
        // The trigger comes from a logic step inside a scene update, as in a running game, not
        // from a direct call. Tests can read the log as soon as Update returns.
        m_oScene.m_oLogic.m_fRun = [this]()
        {
            m_oCondition.Sc_TriggerIn();
            // Cleared within the step, so that one Trigger is one Sc_TriggerIn however many logic
            // steps the update or a later one runs.
            m_oScene.m_oLogic.m_fRun = nullptr;
        };
        m_oScene.Update(0.25f);
    }

    // Declared first and so destroyed last: the condition, which is given a pointer to the scene,
    // goes before it.
    qCGameCallTestScene m_oScene;
    qCGameCallTestGo m_oTarget{"Target"};
    qCConditionTestGo m_oCondition;
};
} // namespace

TEST_F(ConditionFixture, FiresTheSignalOfTheAnswerAskedAnewEachTime)
{
    m_oCondition.Register(m_oScene);
    Trigger();
    EXPECT_TRUE(g_vGameCallTestLog.empty()) << "no test: nothing fires";
    // The test is set between an unregister and a new register, so the probe already holds it when
    // the registration steps reach the probe.
    m_oCondition.OnGameUnregister();

    ConditionSetBoolTest(m_oCondition.m_oProbe, "level:Target");
    m_oCondition.Register(m_oScene);
    Trigger();
    // The value changes with no new registration in between. The log can only become True, False,
    // True if the target is read at each trigger instead of an answer being kept.
    m_oTarget.m_bValue = false;
    Trigger();
    m_oTarget.m_bValue = true;
    Trigger();
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"True", "False", "True"}));
    // A target that left answers nothing.
    g_mGameCallTestObjects.erase("Target");
    // Registering again makes the delegate look its target up anew. The name is gone from the
    // table, so the probe has no answer and the log stays at three entries.
    m_oCondition.OnGameUnregister();
    m_oCondition.Register(m_oScene);
    Trigger();
    EXPECT_EQ(g_vGameCallTestLog.size(), 3u);
    g_mGameCallTestObjects["Target"] = &m_oTarget;
}

TEST_F(ConditionFixture, StoredFormAndMinorZero)
{
    ConditionSetBoolTest(m_oCondition.m_oProbe, "level:Target");
    std::string const sText = qTestSaveText(m_oCondition);
    {
        qCConditionTestGo oLoaded;
        ASSERT_TRUE(qTestLoadText(sText, oLoaded));
        EXPECT_EQ(oLoaded.m_oCallTrue.GetCallList().GetLength(), 1u);
        EXPECT_EQ(oLoaded.m_oCallFalse.GetCallList().GetLength(), 1u);
        EXPECT_NE(oLoaded.m_oProbe.GetTest(), nullptr);
        // Saving the loaded object must give the same text again, which also catches a field that
        // the counts above do not look at.
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
    }
    // Minor 0: no false signal; the probe follows the true one.
    std::string sMinor0 = qTestReplace(sText, "qCConditionGo[8240](1.1)", "qCConditionGo[8240](1.0)");
    // The search starts at the first entry of the true signal's call list and takes the next
    // "b|=0" line as the end of that signal. The 5 is the length of that line with its newline, so
    // the position is just behind it. The following line of this kind ends the false signal, and
    // the text between the two positions is what goes.
    size_t const uTrueEnd = sMinor0.find("b|=0\n", sMinor0.find("Vector[0]=&")) + 5;
    size_t const uFalseEnd = sMinor0.find("b|=0\n", uTrueEnd) + 5;
    sMinor0.erase(uTrueEnd, uFalseEnd - uTrueEnd);
    qCConditionTestGo oOld;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.m_oCallTrue.GetCallList().GetLength(), 1u);
    EXPECT_EQ(oOld.m_oCallFalse.GetCallList().GetLength(), 0u);
    EXPECT_NE(oOld.m_oProbe.GetTest(), nullptr);
    // Cut anywhere, the load fails and frees what it read.
    for (size_t u = 40; u + 2 < sText.size(); u += 19)
    {
        qCConditionTestGo oCut;
        EXPECT_FALSE(qTestLoadText(sText.substr(0, u), oCut)) << u;
    }
}

// Written by hand after the game-object part: the true signal holds one
// call, the false signal two, then the probe with a negated test, so the two
// signals swapped, or the probe read before them, fail here.
TEST(ConditionGo, AHandWrittenRecordFillsEachField)
{
    // A real save supplies the parts that are not under test: the class table, the game-object
    // part and the body of a bool test. Only the signals and the probe are put together by hand.
    qCConditionGo oFresh;
    ConditionCreateCall<qCRecordingGameCall>(oFresh.m_oCallTrue).m_sTag = "T"_qs;
    ConditionSetBoolTest(oFresh.m_oProbe, "level:Target");
    std::string const sFresh = qTestSaveText(oFresh);
    // The class number the fresh save gave a class, as "C<n>".
    auto const ClassRef = [&sFresh](char const* a_szName)
    {
        // Finds "=Name[" in the class table and goes back to the "*Class" before it; the text
        // between is the number. From "*Class0=qCGoDelegateCall[8236]" it would return "C0".
        // Taking the number from the save keeps the test independent of the order of the table.
        size_t const uName = sFresh.find(std::string("=") + a_szName + "[");
        size_t const uNumber = sFresh.rfind("*Class", uName) + 6;
        return "C" + sFresh.substr(uNumber, uName - uNumber);
    };
    size_t const uTestBody = sFresh.find("{\nb|Negate=0\n");
    size_t const uObject = sFresh.find("Object=C0\n");
    size_t const uSignals = sFresh.find("u|Version=1\n// typeof(_qCVector)");
    // Checked before use, because substr would throw or cut in the wrong place on a position that
    // was not found.
    ASSERT_TRUE(uTestBody != std::string::npos && uSignals != std::string::npos) << sFresh;
    std::string const sTestClass = ClassRef("qCBoolGoDelegateGameTest");
    std::string sText = qLogicTestCallsHead(sFresh, {"True", "FalseA", "FalseB"});
    // The three calls are objects 0 to 2. The negated test is added as object 3, so the object
    // count and the list of object classes both have to grow by one.
    sText = qTestReplace(sText, "*Objects=3\n", "*Objects=4\n");
    sText = qTestReplace(sText, "*SingleObject2=C8\n", "*SingleObject2=C8\n*SingleObject3=" + sTestClass + "\n");
    sText += "SingleObject3=" + sTestClass + "\n{\nb|Negate=1\n";
    // The 13 skips "{", "b|Negate=0" and their newlines, which the line above has replaced with
    // Negate=1. The copy runs up to and including the closing brace and its newline.
    sText += sFresh.substr(uTestBody + 13, sFresh.find("}\n", uTestBody) + 2 - uTestBody - 13);
    // The numbers refer to the calls in the head: object 0 for the true signal, objects 1 and 2
    // for the false one.
    sText += sFresh.substr(uObject, uSignals - uObject) + qLogicTestSignalText({0}) + qLogicTestSignalText({1, 2});
    // The probe refers to object 3, the negated test. The two braces close the probe and then the
    // condition.
    sText += "=" + ClassRef("qCGameProbe") + "\n{\nTest=&3\n}\n}\n";
    qCConditionGo o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    std::vector<std::string> vTrue, vFalse;
    // Walks each signal's list in order and collects the tags, so the order of the calls is
    // compared as well as their number.
    for (auto const& [pSignal, pTags] : {std::pair{&o.m_oCallTrue, &vTrue}, std::pair{&o.m_oCallFalse, &vFalse}})
        for (qIGameCall const* p = pSignal->GetCallList().GetFirst(); !pSignal->GetCallList().IsEnd(p); p = p->GetNext())
        {
            qCRecordingGameCall const* const pCall = dynamic_cast<qCRecordingGameCall const*>(p);
            ASSERT_NE(pCall, nullptr);
            pTags->push_back(pCall->m_sTag.m_sz);
        }
    EXPECT_EQ(vTrue, std::vector<std::string>{"True"});
    EXPECT_EQ(vFalse, (std::vector<std::string>{"FalseA", "FalseB"}));
    ASSERT_NE(o.m_oProbe.GetTest(), nullptr);
    EXPECT_TRUE(o.m_oProbe.GetTest()->m_bNegate);
}

TEST_F(ConditionFixture, ChecksGoToTheSignalsAndTheProbe)
{
    qCGoDelegateCall& roCall = ConditionCreateCall<qCGoDelegateCall>(m_oCondition.m_oCallTrue);
    roCall.m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    ConditionSetBoolTest(m_oCondition.m_oProbe, "level:Target");
    // Method id 0 means that no method is set, which is what the check reports. The delegate call
    // above was never given a method either.
    static_cast<qCBoolGoDelegateGameTest*>(m_oCondition.m_oProbe.GetTest())->m_oDelegate.m_uMethodId = 0;
    // The condition is not registered in this test, so the game test is told its probe by hand.
    m_oCondition.m_oProbe.GetTest()->SetProbe(m_oCondition.m_oProbe);
    qCGameReport oReport;
    m_oCondition.GameCheck(qSGameCheck::PreStart, oReport);
    // Two entries, in the order GameCheck passes the check on: first the true signal's delegate
    // call, then the probe's test. The recording calls in the signals add none.
    ASSERT_EQ(oReport.GetEntryCount(), 2u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, " Target method not set");
    EXPECT_EQ(oReport.GetEntry(0).m_pAtom, &m_oCondition) << "the call's atom is its signal's holder";
    EXPECT_STREQ(oReport.GetEntry(1).m_sMessage.m_sz, "Bool Game Test Target method not set");
    EXPECT_EQ(oReport.GetEntry(1).m_pAtom, &m_oCondition);
    oReport.Clear();
    // The method is still missing, but the call reports it only at PreStart, not a second time at
    // PostStart.
    roCall.GameCheck(qSGameCheck::PostStart, oReport, nullptr);
    EXPECT_EQ(oReport.GetEntryCount(), 0u);
}

TEST_F(ConditionFixture, ADelegateCallFindsATargetRegisteredAfterItAtPostRegister)
{
    qCGoDelegateCall& roCall = ConditionCreateCall<qCGoDelegateCall>(m_oCondition.m_oCallTrue);
    roCall.m_oDelegate.m_oTarget.SetTargetName("level:Late"_qs);
    roCall.m_oDelegate.m_uMethodId = 920705;
    qCTString<char> s;
    roCall.BuildShortName(s);
    // The target is not in the table yet. The short name marks that and shows the target without
    // its "level:" part.
    EXPECT_STREQ(s.m_sz, "<not found>Late");
    // The steps are made one by one instead of through Register, so that the target can appear
    // between the two registration steps.
    m_oCondition.SetScene(&m_oScene);
    m_oCondition.OnGameRegister();
    EXPECT_FALSE(roCall.m_oDelegate.CanInvoke());
    qCGameCallTestGo oLate("Late");
    m_oCondition.OnPostGameRegister();
    EXPECT_TRUE(roCall.m_oDelegate.CanInvoke());
    roCall.Call();
    EXPECT_EQ(oLate.m_uPokes, 1u);
    // The target is still resolved here, so it is the missing method alone that makes the call do
    // nothing.
    roCall.m_oDelegate.m_uMethodId = 0;
    roCall.Call();
    EXPECT_EQ(oLate.m_uPokes, 1u) << "no method: nothing";
    // Unregistering drops the resolved state, and it happens while oLate still exists: oLate ends
    // with this test body, the condition only with the fixture.
    m_oCondition.OnGameUnregister();
    EXPECT_FALSE(roCall.m_oDelegate.m_bResolved);
}

TEST_F(ConditionFixture, TheRoadOfOneEvent)
{
    // A logic step fires the sender's signal; its delegate call triggers the
    // condition, whose int test reads the target; the true signal's call runs
    // before the update ends.
    qCGameCallTestGo oSender("Sender");
    qCGoDelegateCall& roCall = ConditionCreateCall<qCGoDelegateCall>(oSender.m_oSignal);
    roCall.m_oDelegate.m_oTarget.SetTargetName("level:Cond"_qs);
    roCall.m_oDelegate.m_uMethodId = 8243;          // Sc_TriggerIn
    qCIntGoDelegateGameTest* const pTest = qCTRegisterClass<qCIntGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCIntGoDelegateGameTest>();
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    pTest->m_oDelegate.m_uMethodId = 920703;
    m_oCondition.m_oProbe.SetTest(pTest);
    m_oTarget.m_iValue = 1;
    oSender.Register(m_oScene);
    m_oCondition.Register(m_oScene);
    // The sender's post step is held back until the condition is registered too.
    oSender.OnPostGameRegister();
    m_oScene.m_oLogic.m_fRun = [&]()
    {
        oSender.m_oSignal.Call(qCGameCallSignalInfo(oSender));
        m_oScene.m_oLogic.m_fRun = nullptr;
    };
    m_oScene.Update(0.25f);
    EXPECT_EQ(g_vGameCallTestLog, std::vector<std::string>{"True"});
    // No call is left waiting for a later update: the whole chain ran inside this one.
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
    // The sender is local to the test while the scene belongs to the fixture, so it must leave the
    // scene before it is destroyed.
    oSender.Unregister();
}

// Written by hand: the call part (disabled, delay 2.5), then the delegate
// (method, sub-object id 7, target name), so the two parts swapped in
// Serialize fail here.
TEST(GoDelegateCall, AHandWrittenRecordFillsEachField)
{
    // The class table names each class's super class by id after the "<": 8236 derives from 8235,
    // that from 8230, and that from 1941868. There are no further objects, so the count is 0 and
    // the record is the call itself.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                              "*Class0=qCGoDelegateCall[8236](1.0)<[8235]\n*Class1=qIGameCall[8235](1.1)<[8230]\n"
                              "*Class2=qISerializableCall0[8230](1.1)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                              "*Objects=0\nObject=C0\n{\nb|Enable=0\nf|Delay=2.5\nu|=3\nu|=920705\ni|=7\ni|=2\n"
                              "s|=level:Late\nb|=0\n}\n";
    qCGoDelegateCall* const p = qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass->CreateObjectPtrT<qCGoDelegateCall>();
    ASSERT_TRUE(qTestLoadText(sText, *p));
    EXPECT_FALSE(p->m_bEnable);
    EXPECT_EQ(p->m_fDelay, 2.5f);
    EXPECT_EQ(p->m_oDelegate.m_uMethodId, 920705u);
    EXPECT_EQ(p->m_oDelegate.m_iSubObjectId, 7);
    EXPECT_STREQ(p->m_oDelegate.m_oTarget.GetTargetName().m_sz, "level:Late");
    // Created by its meta class, so it is given back to it instead of being deleted.
    p->GetMetaClass()->DestroyObject(p);
}

TEST(qGameRegistration, EveryClassMemberAndMethodId)
{
    qCMetaClassLister const& ro = qCMetaClassLister::GrabInstance();
    // Ids are part of saved records, as in "qCGoDelegateCall[8236](1.0)<[8235]", so a changed id
    // or super class would no longer match stored data. A super of 0 means none; an empty label
    // means the label is not compared.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uSuper;
        char const* m_szLabel;
    } const aClasses[] = {
        {8230, "qISerializableCall0", 1941868, ""},
        {8231, "qCSerializableCallSignal0", 0, ""},
        {8235, "qIGameCall", 8230, ""},
        {8032, "qCLogGameCall", 8235, "Log"},
        {8932, "qCConditionalGameCall", 8235, "Conditional"},
        {8035, "qCRandomGameCall", 8235, "Random signals"},
        {8036, "qCRandomGameCallEntry", 1941868, "Entry"},
        {8210, "qCGameCallSignal", 8231, "Game signal"},
        {8238, "qIGameTest", 1941868, ""},
        {8217, "qCCombinerGameTest", 8238, "Combine"},
        {8216, "qCBoolGoDelegateGameTest", 8238, "Invoke GO boolean method"},
        {7014, "qCIntGoDelegateGameTest", 8238, "Invoke GO Int method"},
        {8218, "qCFloatGoDelegateGameTest", 8238, "Invoke GO float method"},
        {8317, "qCInputTesterGameTest", 8238, "Test Input"},
        {8219, "qCGameProbe", 1941868, "Game probe"},
        {8331, "qCGoDelegate", 0, "Method"},
        {8129, "qCGoDelegateArgument", 0, ""},
        {8240, "qCConditionGo", 5488623, "Condition"},
        {8236, "qCGoDelegateCall", 8235, "Invoke GO method"},
    };
    for (auto const& r : aClasses)
    {
        qIMetaClass const* const p = ro.FindMetaClass(r.m_uId);
        // Stops the whole test on a missing class, since the lines below and the field table use
        // the meta class without a further check.
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
        EXPECT_EQ(p->GetSuperClass() ? p->GetSuperClass()->GetId() : 0u, r.m_uSuper) << r.m_szName;
        if (r.m_szLabel[0])
        {
            EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel) << r.m_szName;
        }
    }
    EXPECT_EQ(ro.FindMetaClass(8235)->GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_EQ(ro.FindMetaClass(8238)->GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_EQ(ro.FindMetaClass(8219)->GetVersion(), qMakeClassVersion(1, 1));
    // Minor 1 is what qCConditionGo::Serialize asks for before it reads the false signal, so this
    // number and that test belong together.
    EXPECT_EQ(ro.FindMetaClass(8240)->GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_EQ(ro.FindMetaClass(8236)->GetVersion(), qMakeClassVersion(1, 0));
    // Fields are looked up by class and member id, not by name: m_oDelegate occurs in four classes
    // with four different ids.
    struct
    {
        unsigned int m_uClass;
        unsigned int m_uMember;
        char const* m_szName;
    } const aFields[] = {
        {8230, 5234, "m_bEnable"},       {8235, 5235, "m_fDelay"},      {8032, 8233, "m_sMsg"},
        {8032, 8234, "m_eLevel"},        {8932, 8933, "m_oProbe"},      {8932, 8934, "m_oSignalSuccess"},
        {8932, 8935, "m_oSignalFailure"}, {8036, 18036, "m_oSignal"},   {8036, 18037, "m_fProbability"},
        {8238, 8208, "m_bNegate"},       {8216, 239195491, "m_oDelegate"}, {7014, 7015, "m_oDelegate"},
        {7014, 7016, "m_bUseMin"},       {7014, 7017, "m_iMin"},        {7014, 7018, "m_bUseMax"},
        {7014, 7019, "m_iMax"},          {8218, 239195492, "m_oDelegate"}, {8218, 8019, "m_bUseMin"},
        {8218, 8020, "m_fMin"},          {8218, 8021, "m_bUseMax"},     {8218, 8022, "m_fMax"},
        {8240, 8241, "m_oCallTrue"},     {8240, 8244, "m_oCallFalse"},  {8240, 8242, "m_oProbe"},
        {8236, 8262, "m_oDelegate"},
    };
    for (auto const& r : aFields)
    {
        // No null check on the class is needed: the classes named in this table are also in
        // aClasses, and the loop above has found them.
        qIMetaField const* const p = ro.FindMetaClass(r.m_uClass)->FindField(r.m_uMember, true);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
    }
    EXPECT_STREQ(ro.FindMetaClass(8240)->FindField(8244, true)->GetLabel().m_sz, "Signal if false");
    ASSERT_NE(ro.FindMetaClass(8240)->FindMethod(8243, true), nullptr);
    EXPECT_STREQ(ro.FindMetaClass(8240)->FindMethod(8243, true)->GetName().m_sz, "Sc_TriggerIn");
    // The cast does not check the type. A class that was not found stays null and is caught by the
    // next line.
    qCEnumMetaClass const* const pLevels = static_cast<qCEnumMetaClass const*>(ro.FindMetaClass(2000));
    ASSERT_NE(pLevels, nullptr);
    EXPECT_STREQ(pLevels->GetName().m_sz, "qSLogLevel::EType");
    // The count is asserted first, because the loop and the label check index the values directly.
    ASSERT_EQ(pLevels->GetEnumValuesCount(), 6u);
    // The ids run without a gap from 2001 to 2006, so index 3, compared by label below, is id
    // 2004.
    for (unsigned int u = 0; u < 6; ++u)
        EXPECT_EQ(pLevels->GetEnumValue(u).GetId(), 2001 + u);
    EXPECT_STREQ(pLevels->GetEnumValue(3).GetLabel().m_sz, "Warn");
}
