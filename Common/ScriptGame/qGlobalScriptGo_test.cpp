// Global script objects, delegates and calls: the script methods on the
// embedded component, what a call answers with and without a target, and a
// saved call that keeps its target and function through relinking.
#include "Common/ScriptGame/qGlobalScriptGo.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Resource/qTextStream.h"
#include "Common/ScriptGame/qScriptGameTest_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Puts one global script object, registered in a scene with a script set, within reach of the
// target name "level:Global", and gives the tests a holder whose signal owns the calls they
// create. The hook's log shows what reached the script.
struct GlobalScriptFixture : ::testing::Test
{
    GlobalScriptFixture() : m_oHolder("Holder")
    {
        m_oGlobal.SetGoName("Global"_qs);
        // The map keeps a raw pointer to a member of this fixture, so the destructor has to erase
        // the entry again or later lookups would find a dead object.
        g_mGameCallTestObjects["Global"] = &m_oGlobal;
        // The script must be in place before OnGameRegister below: the first test expects a
        // started component with a script resource right after registration.
        m_oGlobal.m_oScript.m_rrScript =
            qCResourceRef("Scripts"_qs, "empty.gm"_qs, qCTRegisterClass<qCTextStream>::MetaClass());
        m_oGlobal.SetScene(&m_oScene);
        m_oGlobal.OnGameRegister();
    }
    ~GlobalScriptFixture() override
    {
        m_oGlobal.OnGameUnregister();
        m_oGlobal.SetScene(nullptr);
        g_mGameCallTestObjects.erase("Global");
    }
    qCGlobalScriptCall& AddCall(char const* a_szTarget, char const* a_szFunction)
    {
        // The cast holds because CreateCall is given exactly this class's meta class. The signal
        // owns the new call, so the reference is good only until DestroyCall or the holder's end.
        // The target is just a name here; nothing is resolved yet.
        auto& ro = *static_cast<qCGlobalScriptCall*>(
            m_oHolder.m_oSignal.CreateCall(*qCTRegisterClass<qCGlobalScriptCall>::ms_pMetaClass));
        ro.m_oDelegate.m_pGo.SetTargetName(qCTStr<char>(a_szTarget));
        ro.m_oDelegate.m_sFunction = qCTStr<char>(a_szFunction);
        return ro;
    }

    // Declaration order counts: archive, hook and scene are built before the two game objects and
    // destroyed after them, so the objects never outlive what they use.
    qCScriptTestArchive m_oArchive;
    qCScriptTestHook m_oHook;
    qCGameCallTestScene m_oScene;
    qCGlobalScriptGo m_oGlobal;
    qCGameCallTestGo m_oHolder;
};
} // namespace

TEST_F(GlobalScriptFixture, ScriptMethodsReachTheEmbeddedComponent)
{
    EXPECT_TRUE(m_oGlobal.Sc_IsScriptEnabled()) << "initially enabled: started at registration";
    EXPECT_NE(m_oGlobal.m_oScript.GetScriptResource(), nullptr);
    m_oGlobal.Sc_EnableScript(false);
    EXPECT_FALSE(m_oGlobal.Sc_IsScriptEnabled());
    m_oGlobal.Sc_EnableScript(true);
    EXPECT_TRUE(m_oGlobal.Sc_IsScriptEnabled());
    // Drops what registration and the two switches may have logged, since the log is compared as a
    // whole below.
    m_oHook.m_vLog.clear();
    m_oGlobal.Sc_SetIntScriptValue("lives"_qs, 5);
    // The 5 is not read back: the answer under the hook is 0, and the log line by line proves that
    // both accesses arrived with the right name and value.
    EXPECT_EQ(m_oGlobal.Sc_GetIntScriptValue("lives"_qs), 0);
    EXPECT_EQ(m_oHook.m_vLog, (std::vector<std::string>{"SetMemberVar lives=5", "GetIntMemberVar lives"}));
    qCTString<char> s;
    m_oGlobal.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "empty.gm");
}

TEST_F(GlobalScriptFixture, CallsAnswerTrueOnlyWithATargetAndAFunction)
{
    struct Case
    {
        char const* szTarget;
        char const* szFunction;
        bool bCalls;
    };
    // One row that can call, then one failing condition at a time: a target name that finds no
    // object, and an empty function name with a good target.
    Case const aCases[] = {{"level:Global", "Go", true}, {"level:Nobody", "Go", false}, {"level:Global", "", false}};
    for (Case const& c : aCases)
    {
        qCGlobalScriptCall& roCall = AddCall(c.szTarget, c.szFunction);
        roCall.OnGameRegister();
        m_oHook.m_vLog.clear();
        // TryInvoke reports whether a call was made, not the script's answer, so the first row
        // expects true although the script itself answers false.
        EXPECT_EQ(roCall.m_oDelegate.TryInvoke(), c.bCalls) << c.szTarget << " " << c.szFunction << ": the script answers false";
        roCall.Call();
        // The log was cleared after registration, so a working row shows two entries, one from
        // TryInvoke and one from Call; the other rows must not reach the script at all.
        EXPECT_EQ(m_oHook.Calls("ExecuteMemberFunction").size(), c.bCalls ? 2u : 0u);
        roCall.OnGameUnregister();
        EXPECT_FALSE(roCall.m_oDelegate.Invoke()) << "without a resolved target";
        // Index 0 is right because each pass removes its call before the next one adds another.
        // roCall dangles from here on.
        m_oHolder.m_oSignal.DestroyCall(0);
    }
}

TEST_F(GlobalScriptFixture, ASavedCallKeepsItsTargetAndFunctionThroughRelinking)
{
    AddCall("level:Global", "Go");
    std::string const sText = qTestSaveText(m_oHolder);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(m_oHolder);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGameCallTestGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        oLoaded.m_oSignal.PostLoad();
        ASSERT_EQ(oLoaded.m_oSignal.GetCallsCount(), 1u);
        auto* const pCall = dynamic_cast<qCGlobalScriptCall*>(oLoaded.m_oSignal.GetCall(0));
        ASSERT_NE(pCall, nullptr);
        qCTString<char> s;
        pCall->BuildShortName(s);
        EXPECT_STREQ(s.m_sz, "level:Global->Go");
        // The loaded holder is never registered, so the pointer is resolved by hand, and released
        // again before oLoaded goes out of scope.
        EXPECT_EQ(pCall->m_oDelegate.Resolve(), &m_oGlobal);
        pCall->m_oDelegate.Unresolve();
    }
    // A delegate bound with no target name takes the default one; unbinding forgets the name.
    qCGlobalScriptCall& roBare = AddCall("", "F");
    roBare.m_oDelegate.Initialize(m_oHolder);
    EXPECT_STREQ(roBare.m_oDelegate.m_pGo.GetTargetName().m_sz,
                 qIGoPtr::GetDefaultTargetName(qSGoPtrContext::Default).m_sz);
}

TEST_F(GlobalScriptFixture, TheObjectRoundTripsWithItsComponent)
{
    // The first test shows that a new object starts enabled, so only a value really read from the
    // file can make the loaded flag false.
    m_oGlobal.m_oScript.m_bInitiallyEnabled = false;
    std::string const sText = qTestSaveText(m_oGlobal);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(m_oGlobal);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGlobalScriptGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_FALSE(oLoaded.m_oScript.m_bInitiallyEnabled);
        EXPECT_TRUE(oLoaded.m_oScript.m_rrScript == m_oGlobal.m_oScript.m_rrScript);
    }
}

// A file this code did not write: each field a different value, so the
// function and the target swapped in the reader fail here.
TEST(qCGlobalScriptCall, AHandWrittenFileLoadsFieldByField)
{
    // Values are read strictly in order: b and f are the call's enable flag and delay, the first s
    // is the function, and the i with the second s belongs to the target pointer.
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                              "*Class0=qCGlobalScriptCall[8237](1.0)<[8235]\n*Class1=qIGameCall[8235](1.1)<[8230]\n"
                              "*Class2=qISerializableCall0[8230](1.1)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                              "*Objects=0\nObject=C0\n{\nb|=0\nf|=1.5\ns|=Open\ni|=2\ns|=level:Gate\n}\n";
    qCGlobalScriptCall oLoaded;
    ASSERT_TRUE(qTestLoadText(sFile, oLoaded)) << sFile;
    EXPECT_FALSE(oLoaded.m_bEnable);
    EXPECT_EQ(oLoaded.m_fDelay, 1.5f);
    EXPECT_STREQ(oLoaded.m_oDelegate.m_sFunction.m_sz, "Open");
    EXPECT_STREQ(oLoaded.m_oDelegate.m_pGo.GetTargetName().m_sz, "level:Gate");
}
