// The script component on a test owner in a real scene with a temporary
// script archive and a recording context hook: what loads, what is published
// and when parameters go, the update step and its calls, parameter listing,
// and the stored form at every minor version.
#include "Common/ScriptGame/qScriptGoCpt.h"

#include <gtest/gtest.h>

#include <limits>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/ScriptGame/qScriptGameTest_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Resource/qTextStream.h"

namespace
{
// Runs the component through registration, start, updates and stop, and compares the logged
// context calls with expected lists. The fixture joins a real scene, a test owner, a temporary
// archive and the recording hook; the component is added to the owner, so most tests drive the
// owner and the scene and let the calls reach it. The hook's m_bRunOnLoad and m_bAnswer decide
// whether the context counts as running and what the script answers. The two tests at the end need
// no fixture and check the stored form on free-standing components.
struct ScriptGoCptFixture : ::testing::Test
{
    ScriptGoCptFixture() : m_oOwner("ScriptOwner"), m_oBox("Box")
    {
        m_oOwner.AddExistingComponent(m_oCpt, qCTStr<char>());
        m_oOwner.SetScene(&m_oScene);
    }
    ~ScriptGoCptFixture() override
    {
        // A test may end early on a failed ASSERT, so the owner is stopped and unregistered here
        // if needed. This has to come before the component is removed and the scene taken away, as
        // leaving the step goes through the scene.
        if (m_oOwner.IsGameStarted())
            m_oOwner.GameStop();
        if (m_oOwner.IsGameRegistered())
            m_oOwner.OnGameUnregister();
        m_oOwner.RemoveComponent(m_oCpt);
        m_oOwner.SetScene(nullptr);
    }
    void UseScript(char const* a_szFile)
    {
        m_oCpt.m_rrScript = qCResourceRef("Scripts"_qs, qCTStr<char>(a_szFile), qCTRegisterClass<qCTextStream>::MetaClass());
    }
    template <class T>
    T& AddParam(char const* a_szName, bool a_bOverride)
    {
        // The component's list takes ownership and destroys the object in ClearParams; the
        // returned reference is for filling in the value.
        T* const p = qNewScriptParameter<T>();
        p->m_sName = qCTStr<char>(a_szName);
        p->m_bOverride = a_bOverride;
        m_oCpt.m_vpParams.AddParam(p);
        return *p;
    }
    qCScheduler& Scheduler() { return m_oScene.GrabScheduler(); }
    // Looks for the step by the same priority and id under which the component registers.
    bool InStep() { return Scheduler().FindSingleStepByPriorityAndId(55, 22016539) != nullptr; }

    // Members are destroyed in reverse order: the component goes first, while scene, hook and
    // archive still exist.
    qCScriptTestArchive m_oArchive;
    qCScriptTestHook m_oHook;
    qCGameCallTestScene m_oScene;
    qCGameCallTestGo m_oOwner;
    qCGameCallTestGo m_oBox;
    qCScriptGoCpt m_oCpt;
};
} // namespace

// The failure table: which scripts load, what is published, and which calls follow.
TEST_F(ScriptGoCptFixture, LoadingPublishingAndParameters)
{
    // vAtRegister lists what OnGameRegister should log, vAtStart what GameStart should log after
    // it.
    struct Case
    {
        char const* szScript;
        bool bSceneStarted;
        bool bHookRuns;
        std::vector<std::string> vAtRegister;
        std::vector<std::string> vAtStart;
    };
    // The order is that of InitScript. Game and level are null without a class, as this owner has
    // neither, hence the "?".
    std::vector<std::string> const vPublished = {"SetMemberVar game=null ?", "SetMemberVar scene=qCGameScene",
                                                 "SetMemberVar level=null ?", "SetMemberVar go=qCGameCallTestGo"};
    auto const With = [](std::vector<std::string> v, std::vector<std::string> const& a_vMore) {
        v.insert(v.end(), a_vMore.begin(), a_vMore.end());
        return v;
    };
    // Follows the parameter order built in the loop below. "unset" does not appear because it has
    // no override, and "nobody" shows the typed null of an unresolved target.
    std::vector<std::string> const vParams = {"SetMemberVar speed=2.500000", "SetMemberVar title=hi",
                                              "SetMemberVar box=qCGameCallTestGo", "SetMemberVar nobody=null qCGameObject",
                                              "SetMemberVar lives=3"};
    // empty.gm loads, so its members are published; a started scene adds the parameters at
    // registration. With a running context and a scene not yet started they come at GameStart,
    // ahead of the call. one.gm is handed to the context but refused, which leaves a lone
    // Terminate, and the last two never reach the context.
    Case const aCases[] = {
        {"empty.gm", false, false, vPublished, {}},
        {"empty.gm", true, false, With(vPublished, vParams), {}},
        {"empty.gm", false, true, vPublished, With(vParams, {"ExecuteMemberFunction GameStart=0"})},
        {"one.gm", false, false, {"Terminate "}, {}},
        {"missing.gm", false, false, {}, {}},
        {"", false, false, {}, {}},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szScript) + (c.bSceneStarted ? " scene started" : "") + (c.bHookRuns ? " running" : ""));
        // The component is reused for each case, so the list is built afresh.
        m_oCpt.ClearParams();
        AddParam<qCScriptParameterFloat>("speed", true).m_fValue = 2.5f;
        AddParam<qCScriptParameterString>("title", true).m_sValue = "hi"_qs;
        AddParam<qCScriptParameterGoPtr>("box", true).m_pValue.SetTargetName("level:Box"_qs);
        AddParam<qCScriptParameterGoPtr>("nobody", true).m_pValue.SetTargetName("level:Nobody"_qs);
        AddParam<qCScriptParameterInt>("lives", true).m_iValue = 3;
        AddParam<qCScriptParameterInt>("unset", false).m_iValue = 9;
        // An empty name stands for no reference at all, which differs from a reference to a file
        // that does not exist.
        if (*c.szScript)
            UseScript(c.szScript);
        else
            m_oCpt.m_rrScript.Clear();
        m_oScene.m_bStarted = c.bSceneStarted;
        m_oHook.m_bRunOnLoad = c.bHookRuns;
        m_oHook.m_bAnswer = true;
        m_oHook.m_vLog.clear();
        m_oOwner.OnGameRegister();
        EXPECT_TRUE(m_oCpt.IsStarted()) << "started even when nothing loaded";
        // missing.gm also has a resource, the default one; only the cleared reference leaves the
        // pointer null.
        EXPECT_EQ(m_oCpt.GetScriptResource() != nullptr, *c.szScript != 0);
        // Collected by kind, the SetMemberVar entries first, so the comparison does not check the
        // order between the two kinds.
        std::vector<std::string> vRegister = m_oHook.Calls("SetMemberVar");
        for (std::string const& s : m_oHook.Calls("Terminate"))
            vRegister.push_back(s);
        EXPECT_EQ(vRegister, c.vAtRegister);
        // one.gm counts as well: the load is tried once, though it fails. For missing.gm the
        // default resource stops InitScript before the call.
        EXPECT_EQ(m_oHook.Calls("LoadScriptFile").size(), (*c.szScript && std::string(c.szScript) != "missing.gm") ? 1u : 0u);
        m_oHook.m_vLog.clear();
        m_oOwner.GameStart();
        // The step is entered in each case, even where no script was loaded.
        EXPECT_TRUE(InStep());
        // Set calls are gathered before function calls here too. That parameters precede GameStart
        // in time rests on the order in the component, not on this check.
        std::vector<std::string> vStart = m_oHook.Calls("SetMemberVar");
        for (std::string const& s : m_oHook.Calls("ExecuteMemberFunction"))
            vStart.push_back(s);
        EXPECT_EQ(vStart, c.vAtStart);
        m_oOwner.GameStop();
        EXPECT_FALSE(InStep());
        m_oOwner.OnGameUnregister();
        EXPECT_FALSE(m_oCpt.IsStarted());
        EXPECT_EQ(m_oCpt.GetScriptResource(), nullptr) << "released";
    }
}

TEST_F(ScriptGoCptFixture, EnablingLoadsOnceAndDisablingAStoppedOneDoesNothing)
{
    UseScript("empty.gm");
    m_oCpt.m_bInitiallyEnabled = false;
    m_oOwner.OnGameRegister();
    EXPECT_FALSE(m_oCpt.IsStarted());
    EXPECT_EQ(m_oCpt.GetScriptResource(), nullptr);
    // Nothing was started, so disabling must not even reach the context.
    m_oCpt.SetEnabled(false);
    EXPECT_TRUE(m_oHook.m_vLog.empty());
    // The second call finds the component started and must not load again.
    m_oCpt.SetEnabled(true);
    m_oCpt.SetEnabled(true);
    EXPECT_EQ(m_oHook.Calls("LoadScriptFile").size(), 1u);
    EXPECT_NE(m_oCpt.GetScriptResource(), nullptr);
    m_oCpt.SetEnabled(false);
    EXPECT_EQ(m_oCpt.GetScriptResource(), nullptr);
}

TEST_F(ScriptGoCptFixture, UpdatesFeedTheTimeAndAFalseAnswerStopsThemUntilTheNextStart)
{
    UseScript("empty.gm");
    m_oHook.m_bRunOnLoad = true;
    m_oHook.m_bAnswer = true;
    m_oOwner.OnGameRegister();
    // The scene starts after the owner was registered, so that its Update runs the scheduler with
    // the component's step in it.
    m_oScene.GameStart();
    m_oOwner.GameStart();
    m_oHook.m_vLog.clear();
    // The first update after the start, so delta and total time are both 0.5. The "=0" behind
    // GameUpdate is the flag passed with the call, not its answer.
    m_oScene.Update(0.5f);
    EXPECT_EQ(m_oHook.m_vLog, (std::vector<std::string>{"SetMemberVar time_dt=0.500000", "SetMemberVar time_current=0.500000",
                                                        "ExecuteMemberFunction GameUpdate=0"}));
    // The next update still makes its call and receives the false answer; only the one after it,
    // with the log cleared in between, must stay silent.
    m_oHook.m_bAnswer = false;
    m_oScene.Update(0.25f);
    m_oHook.m_vLog.clear();
    m_oScene.Update(0.25f);
    EXPECT_TRUE(m_oHook.m_vLog.empty()) << "stopped after a false answer";
    // The hook still answers false. One call is expected all the same, because GameStart allows
    // updates again before any answer is known.
    m_oOwner.GameStop();
    m_oOwner.GameStart();
    m_oHook.m_vLog.clear();
    m_oScene.Update(0.25f);
    EXPECT_EQ(m_oHook.Calls("ExecuteMemberFunction"), std::vector<std::string>{"ExecuteMemberFunction GameUpdate=0"});

    // Events and the script method reach the context only while it runs.
    m_oHook.m_vLog.clear();
    // The true flag shows up as "=1". The empty method name is passed on unchanged and logs as
    // "ExecuteMemberFunction =0".
    m_oCpt.NotifyEvent("Open"_qs, true);
    m_oCpt.Sc_ExecuteMethod(qCTString<char>());
    // With the error flag set, NotifyEvent drops "Shut" before it reaches the context.
    m_oCpt.GrabContext().m_bError = true;
    m_oCpt.NotifyEvent("Shut"_qs, true);
    EXPECT_EQ(m_oHook.m_vLog, (std::vector<std::string>{"ExecuteMemberFunction EventOpen=1", "ExecuteMemberFunction =0"}));
    // Cleared again, since GameStop would otherwise skip the script's function.
    m_oCpt.GrabContext().m_bError = false;
    m_oHook.m_vLog.clear();
    m_oOwner.GameStop();
    m_oOwner.OnGameUnregister();
    // Two entries speak of Terminate: the first is the script's function of that name, the second
    // the context's own shut-down, logged with an empty name.
    EXPECT_EQ(m_oHook.m_vLog, (std::vector<std::string>{"ExecuteMemberFunction GameStop=0", "ExecuteMemberFunction Terminate=0",
                                                        "Terminate "}));
    m_oScene.GameStop();
}

TEST_F(ScriptGoCptFixture, ParameterListingOnlyWithTheScenesFlagAndARunningScript)
{
    UseScript("empty.gm");
    m_oHook.AddMember("lives", qCScriptTestHook::Value(4));
    m_oOwner.OnGameRegister();
    m_oOwner.OnPostGameRegister();
    EXPECT_EQ(m_oCpt.m_vpParams.GetLength(), 0u) << "in play the flag is never set";
    // With the flag set, the running check alone still keeps the list empty.
    m_oScene.m_bListScriptParams = true;
    m_oOwner.OnPostGameRegister();
    EXPECT_EQ(m_oCpt.m_vpParams.GetLength(), 0u) << "the context is not running";
    // The hook sets the running flag during a load, so the script has to be unloaded and
    // registered again for the new setting to count.
    m_oOwner.OnGameUnregister();
    m_oHook.m_bRunOnLoad = true;
    m_oOwner.OnGameRegister();
    m_oOwner.OnPostGameRegister();
    ASSERT_EQ(m_oCpt.m_vpParams.GetLength(), 1u);
    EXPECT_EQ(dynamic_cast<qCScriptParameterInt&>(*m_oCpt.m_vpParams[0]).m_iValue, 4);
}

// The replace and delete rules of the listing, then the members' answers.
TEST_F(ScriptGoCptFixture, CreateScripParamReplacesDeletesAndAppends)
{
    UseScript("empty.gm");
    m_oHook.m_bRunOnLoad = true;
    m_oOwner.OnGameRegister();
    // Each parameter below meets one rule: two numeric conversions, a text whose member is now an
    // int, a kept pointer, an int whose member is now a pointer, one without a member, and a kept
    // override.
    AddParam<qCScriptParameterFloat>("toInt", true).m_fValue = -2.75f;
    AddParam<qCScriptParameterInt>("toFloat", true).m_iValue = 5;
    AddParam<qCScriptParameterString>("textGone", false);
    AddParam<qCScriptParameterGoPtr>("door", true).m_pValue.SetTargetName("level:Door"_qs);
    AddParam<qCScriptParameterInt>("wasGo", false);
    AddParam<qCScriptParameterInt>("noMember", false);
    AddParam<qCScriptParameterInt>("keptOverride", true).m_iValue = 11;
    // The order matters, since new parameters are appended in member order. "game" is a reserved
    // name and must not turn into a parameter.
    m_oHook.AddMember("toInt", qCScriptTestHook::Value(1));
    m_oHook.AddMember("toFloat", qCScriptTestHook::Value(1.0f));
    m_oHook.AddMember("textGone", qCScriptTestHook::Value(3));
    m_oHook.AddMember("door", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:Other")));
    m_oHook.AddMember("wasGo", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:Box")));
    m_oHook.AddMember("keptOverride", qCScriptTestHook::Value(12));
    m_oHook.AddMember("game", qCScriptTestHook::Value(1));
    m_oHook.AddMember("title", qCScriptTestHook::Value(qCTString<char>("Hello")));
    EXPECT_TRUE(m_oCpt.CreateScripParam());
    struct Row
    {
        char const* szName;
        unsigned int uClass;
        bool bOverride;
    };
    // The first four survived the first pass in their old order, the numeric ones converted in
    // place. textGone and wasGo were deleted and created anew with another class, so they stand at
    // the end before title.
    Row const aRows[] = {{"toInt", 67898246, false},   {"toFloat", 67898263, false}, {"door", 67902416, true},
                         {"keptOverride", 67898246, true}, {"textGone", 67898246, false}, {"wasGo", 67902416, false},
                         {"title", 67899993, false}};
    ASSERT_EQ(m_oCpt.m_vpParams.GetLength(), std::size(aRows));
    for (unsigned int u = 0; u < std::size(aRows); ++u)
    {
        qIScriptParameter const& ro = *m_oCpt.m_vpParams[u];
        EXPECT_STREQ(ro.GetName().m_sz, aRows[u].szName) << u;
        EXPECT_EQ(ro.GetClassId(), aRows[u].uClass) << aRows[u].szName;
        EXPECT_EQ(ro.m_bOverride, aRows[u].bOverride) << aRows[u].szName;
    }
    // The conversion first gave -2 from -2.75, and since the override was lost, the second pass
    // wrote the member's 1.
    EXPECT_EQ(dynamic_cast<qCScriptParameterInt&>(*m_oCpt.m_vpParams[0]).m_iValue, 1) << "member value copied over -2";
    EXPECT_EQ(dynamic_cast<qCScriptParameterFloat&>(*m_oCpt.m_vpParams[1]).m_fValue, 1.0f);
    EXPECT_STREQ(dynamic_cast<qCScriptParameterGoPtr&>(*m_oCpt.m_vpParams[2]).m_pValue.GetTargetName().m_sz, "level:Door")
        << "an overridden target stays";
    // The override keeps 11 although the member says 12.
    EXPECT_EQ(dynamic_cast<qCScriptParameterInt&>(*m_oCpt.m_vpParams[3]).m_iValue, 11);
    EXPECT_STREQ(dynamic_cast<qCScriptParameterGoPtr&>(*m_oCpt.m_vpParams[5]).m_pValue.GetTargetName().m_sz, "Box");
    EXPECT_EQ(dynamic_cast<qCScriptParameterGoPtr&>(*m_oCpt.m_vpParams[5]).m_pOwnerObject, &m_oOwner);
    EXPECT_STREQ(dynamic_cast<qCScriptParameterString&>(*m_oCpt.m_vpParams[6]).m_sValue.m_sz, "Hello");
}

TEST_F(ScriptGoCptFixture, CreateParamIfNeededAnswers)
{
    // One row is one call on a list that holds at most one parameter, named like the member.
    struct Case
    {
        char const* szWhy;
        qCVariant oMember;
        int iExisting;                  // 0 none, 1 int, 2 text, 3 go-pointer
        bool bOverride;
        bool bAnswer;
        char const* szTarget;           // go-pointer results only
    };
    // An override blocks the copy for int and text. A pointer mark replaces a text even if
    // overridden, and a bool member creates nothing and answers false.
    Case const aCases[] = {
        {"int, overridden", qCScriptTestHook::Value(2), 1, true, false, nullptr},
        {"int, copied", qCScriptTestHook::Value(2), 1, false, true, nullptr},
        {"int, appended", qCScriptTestHook::Value(2), 0, false, true, nullptr},
        {"text, overridden", qCScriptTestHook::Value(qCTString<char>("a")), 2, true, false, nullptr},
        {"text, appended", qCScriptTestHook::Value(qCTString<char>("a")), 0, false, true, nullptr},
        {"go, bare prefix", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:")), 0, false, true, ""},
        {"go, named", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:Box")), 0, false, true, "Box"},
        {"go, no colon", qCScriptTestHook::Value(qCTString<char>("<GOPTR>Box")), 3, false, true, ""},
        {"go, overridden keeps", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:Box")), 3, true, false, "level:Old"},
        {"go replaces a text, overridden", qCScriptTestHook::Value(qCTString<char>("<GOPTR>:Box")), 2, true, true, "Box"},
        {"another type", qCScriptTestHook::Value(true), 0, false, false, nullptr},
    };
    for (Case const& c : aCases)
    {
        // Leaves no parameter from the previous row, so iExisting alone decides what the call
        // finds.
        m_oCpt.ClearParams();
        if (c.iExisting == 1)
            AddParam<qCScriptParameterInt>("m", c.bOverride);
        else if (c.iExisting == 2)
            AddParam<qCScriptParameterString>("m", c.bOverride);
        else if (c.iExisting == 3)
            AddParam<qCScriptParameterGoPtr>("m", c.bOverride).m_pValue.SetTargetName("level:Old"_qs);
        qCScriptVar oMember;
        oMember.m_sName = "m"_qs;
        oMember.m_oValue = c.oMember;
        EXPECT_EQ(m_oCpt.CreateParamIfNeeded(oMember), c.bAnswer) << c.szWhy;
        // A null szTarget marks rows whose result is not a pointer; for those only the answer is
        // checked.
        if (c.szTarget)
        {
            auto* const pGo = dynamic_cast<qCScriptParameterGoPtr*>(m_oCpt.FindParam("m"_qs));
            ASSERT_NE(pGo, nullptr) << c.szWhy;
            EXPECT_STREQ(pGo->m_pValue.GetTargetName().m_sz, c.szTarget) << c.szWhy;
            // A length of one proves that a replaced text is gone and not merely joined by the
            // pointer.
            EXPECT_EQ(m_oCpt.m_vpParams.GetLength(), 1u) << c.szWhy;
        }
    }
}

// A float member copied into an int parameter truncates toward zero and
// keeps to the int range.
TEST_F(ScriptGoCptFixture, AFloatMemberIntoAnIntParameterStaysInRange)
{
    // Floats just below 2^31 are 128 apart, so the limit is 2147483648 - 128 = 2147483520. Larger
    // values and infinity stop there, the negative side mirrors it, and NaN gives 0.
    struct Case
    {
        float fMember;
        int iExpected;
    } const aCases[] = {{2.75f, 2},
                        {-2.75f, -2},
                        {3e9f, 2147483520},                 // the largest float below 2^31
                        {-3e9f, -2147483520},
                        {std::numeric_limits<float>::infinity(), 2147483520},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (Case const& c : aCases)
    {
        m_oCpt.ClearParams();
        // Starts from 9, which no row expects, so an untouched value fails, the NaN row included.
        AddParam<qCScriptParameterInt>("m", false).m_iValue = 9;
        qCScriptVar oMember;
        oMember.m_sName = "m"_qs;
        oMember.m_oValue = qCScriptTestHook::Value(c.fMember);
        EXPECT_TRUE(m_oCpt.CreateParamIfNeeded(oMember)) << c.fMember;
        EXPECT_EQ(dynamic_cast<qCScriptParameterInt&>(*m_oCpt.m_vpParams[0]).m_iValue, c.iExpected) << c.fMember;
    }
}

TEST(qCScriptGoCpt, StoredFormAtEachMinorVersion)
{
    qCScriptGoCpt oSource;
    oSource.m_rrScript = qCResourceRef("Scripts"_qs, "one.gm"_qs, qCTRegisterClass<qCTextStream>::MetaClass());
    // Both flags are set against their defaults, so that a field which was not read shows up after
    // loading.
    oSource.m_bInitiallyEnabled = false;
    oSource.m_bContextFlag = true;
    auto* const pInt = qNewScriptParameter<qCScriptParameterInt>();
    pInt->m_sName = "lives"_qs;
    pInt->m_iValue = 3;
    oSource.m_vpParams.AddParam(pInt);
    auto* const pGo = qNewScriptParameter<qCScriptParameterGoPtr>();
    pGo->m_sName = "door"_qs;
    pGo->m_pValue.SetTargetName("level:Door"_qs);
    oSource.m_vpParams.AddParam(pGo);
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    // The same checks run on the text form and then on the binary form.
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCScriptGoCpt oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_TRUE(oLoaded.m_rrScript == oSource.m_rrScript);
        EXPECT_FALSE(oLoaded.m_bInitiallyEnabled);
        EXPECT_TRUE(oLoaded.m_bContextFlag);
        ASSERT_EQ(oLoaded.m_vpParams.GetLength(), 2u);
        EXPECT_EQ(dynamic_cast<qCScriptParameterInt&>(*oLoaded.m_vpParams[0]).m_iValue, 3);
        EXPECT_STREQ(dynamic_cast<qCScriptParameterGoPtr&>(*oLoaded.m_vpParams[1]).m_pValue.GetTargetName().m_sz,
                     "level:Door");
    }
    // Older minors keep the defaults of what they lack; the old class name loads as this class.
    std::string const sEnd = sText.substr(sText.find("u|Vector.Length"));
    // Makes sure that the context flag is the last field before the closing brace, because the
    // minor 2 text is made by cutting exactly that.
    ASSERT_NE(sEnd.find("b|=1\n}"), std::string::npos) << sText;
    // Changes the version and removes the flag together; the reader must then stop after the
    // parameters and keep the default false.
    std::string sMinor2 = qTestReplace(qTestReplace(sText, "(1.3)", "(1.2)"), "b|=1\n}", "}");
    qCScriptGoCpt oMinor2;
    ASSERT_TRUE(qTestLoadText(sMinor2, oMinor2)) << sMinor2;
    EXPECT_FALSE(oMinor2.m_bContextFlag);
    EXPECT_EQ(oMinor2.m_vpParams.GetLength(), 2u);
    // The head ends where the parameter vector begins, so its last "b|=0" is the enabled flag.
    // Cutting there and closing the brace leaves what minor 0 holds: component part and reference.
    std::string const sHead = sText.substr(0, sText.find("// typeof(_qCVector)"));
    std::string sMinor0 = qTestReplace(sHead, "(1.3)", "(1.0)");
    sMinor0 = sMinor0.substr(0, sMinor0.rfind("b|=0\n")) + "}\n";
    // Also puts in the old class name, so this load passes through OnLoadingChangedClassHierarchy.
    sMinor0 = qTestReplace(sMinor0, "qCScriptGoCpt[", "qCGoCptScript[");
    qCScriptGoCpt oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    // True is the default; the source had false, so nothing was read for this field.
    EXPECT_TRUE(oMinor0.m_bInitiallyEnabled);
    EXPECT_EQ(oMinor0.m_vpParams.GetLength(), 0u);
    EXPECT_TRUE(oMinor0.m_rrScript == oSource.m_rrScript);

    // A vector element of another kind than a parameter is refused, never used as one.
    std::string const sForeign = qTestReplace(sText, "qCScriptParameterInt[67898246]", "qCScriptContext[5905]");
    qCScriptGoCpt oForeign;
    EXPECT_FALSE(qTestLoadText(sForeign, oForeign));
}

// A file this code did not write: each field a different value, so two
// fields swapped in a reader fail here.
TEST(qCScriptGoCpt, AHandWrittenFileLoadsFieldByField)
{
    // After the base's SyncAllowed the fields come in Serialize's order: reference, enabled 0, two
    // parameters, context flag 1. The elements refer to object 1 before object 0, so title has to
    // come out ahead of lives, which shows that the list follows the references and not the object
    // table.
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=8\n"
                              "*Class0=qCScriptGoCpt[22016539](1.3)<[3845428]\n*Class1=qCGoComponent[3845428](1.3)<[45428]\n"
                              "*Class2=qIGameAtom[45428](1.1)<[836570]\n*Class3=qISynchronizable[836570](1.1)<[1941868]\n"
                              "*Class4=qISerializable[1941868](1.0)\n*Class5=qCScriptParameterInt[67898246](1.0)<[67898052]\n"
                              "*Class6=qIScriptParameter[67898052](1.0)<[1941868]\n"
                              "*Class7=qCScriptParameterString[67899993](1.0)<[67898052]\n"
                              "*Objects=2\n*SingleObject0=C5\n*SingleObject1=C7\n"
                              "SingleObject0=C5\n{\ns|=lives\nb|=1\ni|=-8\n}\n"
                              "SingleObject1=C7\n{\ns|=title\nb|=0\ns|=Hello\n}\n"
                              "Object=C0\n{\nb|SyncAllowed=0\ns|=Scripts\ns|=two.gm\nb|=0\nu|=2\n=&1\n=&0\nb|=1\n}\n";
    qCScriptGoCpt oLoaded;
    ASSERT_TRUE(qTestLoadText(sFile, oLoaded)) << sFile;
    EXPECT_STREQ(oLoaded.m_rrScript.m_sStreamId.m_sz, "two.gm");
    // The two flags differ from each other, so reading them in the wrong order would fail on both.
    EXPECT_FALSE(oLoaded.m_bInitiallyEnabled);
    EXPECT_TRUE(oLoaded.m_bContextFlag);
    ASSERT_EQ(oLoaded.m_vpParams.GetLength(), 2u);
    auto* const pTitle = dynamic_cast<qCScriptParameterString*>(oLoaded.m_vpParams[0]);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_STREQ(pTitle->GetName().m_sz, "title");
    EXPECT_FALSE(pTitle->m_bOverride);
    EXPECT_STREQ(pTitle->m_sValue.m_sz, "Hello");
    auto* const pLives = dynamic_cast<qCScriptParameterInt*>(oLoaded.m_vpParams[1]);
    ASSERT_NE(pLives, nullptr);
    EXPECT_STREQ(pLives->GetName().m_sz, "lives");
    // The override flags of the two parameters differ as well, and -8 checks that the sign
    // survives.
    EXPECT_TRUE(pLives->m_bOverride);
    EXPECT_EQ(pLives->m_iValue, -8);
}
