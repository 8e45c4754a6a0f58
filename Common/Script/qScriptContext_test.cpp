// The script context's fixed answers: which files load, what never runs, and
// the hook that watches it.
#include "Common/Script/qScriptContext.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
// The reflection phases of start-up, once for this program.
class qCScriptReflectionStartUp : public testing::Environment
{
public:
    // GoogleTest calls this once, before the first test of the program. The functions are sorted
    // before the range is invoked.
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    // The same range as in SetUp, with the flag turned to false, once all the tests are done.
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// GoogleTest takes ownership and deletes the environment, so nothing here may. The variable is
// there to make the registration happen during static initialisation, before the tests are run.
testing::Environment* const s_pScriptStartUp = testing::AddGlobalTestEnvironment(new qCScriptReflectionStartUp);
} // namespace

TEST(qCScriptContext, LoadScriptFileAcceptsOnlyAnExistingEmptyFile)
{
    qCTestFolder oFolder;
    oFolder.Write(oFolder / "empty.gm", "");
    oFolder.Write(oFolder / "one.gm", "x = 1;\n");
    // A path that exists but is no file has to be refused as well.
    std::filesystem::create_directories(oFolder / "folder.gm");
    struct Case
    {
        char const* szFile;
        bool bLoads;
    };
    Case const aCases[] = {{"empty.gm", true}, {"one.gm", false}, {"missing.gm", false}, {"folder.gm", false}};
    for (Case const& c : aCases)
    {
        qCScriptContext oContext;
        // Set by hand so that the HasError check below proves something: a new context starts
        // without an error and would pass even if loading never reset the flag.
        oContext.m_bError = true;
        std::string const sPath = oFolder / c.szFile;
        EXPECT_EQ(oContext.LoadScriptFile(qCTStr<char>(sPath.c_str()), qCTStr<char>()), c.bLoads) << c.szFile;
        // A prefix changes no answer; in particular it does not turn the empty file into source
        // that would need compiling.
        EXPECT_EQ(oContext.LoadScriptFile(qCTStr<char>(sPath.c_str()), "prefix;"_qs), c.bLoads) << c.szFile;
        EXPECT_FALSE(oContext.IsRunning()) << c.szFile << ": nothing runs";
        EXPECT_FALSE(oContext.HasError()) << c.szFile;
    }
}

TEST(qCScriptContext, EveryOtherOperationGivesItsFixedAnswer)
{
    qCScriptContext oContext;
    EXPECT_FALSE(oContext.m_bRunning || oContext.m_bError || oContext.m_bOption);
    oContext.Initialize();
    oContext.m_bError = true;
    EXPECT_FALSE(oContext.LoadScriptText("a"_qs, "b = 2;"_qs));
    EXPECT_FALSE(oContext.HasError());
    oContext.SetMemberVar("i"_qs, 5);
    oContext.SetGlobalVar("f"_qs, 2.0f);
    // The 5 given above is not kept, so the read still gives 0.
    EXPECT_EQ(oContext.GetIntMemberVar("i"_qs), 0);
    EXPECT_FALSE(oContext.ExecuteMemberFunction("GameStart"_qs, false));
    qCTVector<qCScriptVar> vMembers, vGlobals;
    oContext.ListMembers(vMembers);
    oContext.ListGlobals(vGlobals);
    EXPECT_EQ(vMembers.GetLength() + vGlobals.GetLength(), 0u);
    // Set by hand, as no operation of the context turns it on; otherwise the check after Terminate
    // would show nothing.
    oContext.m_bRunning = true;
    oContext.Terminate();
    EXPECT_FALSE(oContext.IsRunning());
    for (char const* sz : {"game", "scene", "level", "go"})
        EXPECT_TRUE(qCScriptContext::IsReservedMemberName(qCTStr<char>(sz))) << sz;
    EXPECT_FALSE(qCScriptContext::IsReservedMemberName("games"_qs));
}

namespace
{
// Writes each call down as one text: the operation, a space, the name and, for int values alone,
// "=" and the number. A bool or a float is left out of the text.
struct ScriptContextTestHook : qIScriptContextHook
{
    void OnCall(qCScriptContext&, char const* a_szOperation, qCTStr<char> const& a_rsName, qCVariant const& a_roValue) override
    {
        std::string s = std::string(a_szOperation) + " " + std::string(a_rsName.m_sz, a_rsName.GetLength());
        // The empty variant is ruled out first, and GetValue<int> is reached only when the type
        // matches.
        if (!a_roValue.IsEmpty() && a_roValue.GetType() == qTGetMetaType<int>())
            s += "=" + std::to_string(a_roValue.GetValue<int>());
        m_v.push_back(s);
    }
    bool ExecuteMemberFunction(qCTStr<char> const&, bool) override { return true; }
    std::vector<std::string> m_v;
};
} // namespace

TEST(qCScriptContext, AHookSeesTheCallsAndMayAnswerThem)
{
    ScriptContextTestHook oHook;
    qSetScriptContextHook(&oHook);
    qCScriptContext oContext;
    oContext.SetMemberVar("lives"_qs, 3);
    EXPECT_TRUE(oContext.ExecuteMemberFunction("Go"_qs, false));
    EXPECT_EQ(oContext.GetIntMemberVar("lives"_qs), 0) << "int reads stay fixed";
    // Taken out before oHook goes out of scope, as the slot holds a bare pointer. The checks above
    // are EXPECT and not ASSERT, so a failed one does not skip this line.
    qSetScriptContextHook(nullptr);
    EXPECT_FALSE(oContext.ExecuteMemberFunction("Go"_qs, false));
    // Four calls were made but three are recorded, as the last came after the hook was removed.
    // The function call shows no "=" because its value is a bool.
    EXPECT_EQ(oHook.m_v, (std::vector<std::string>{"SetMemberVar lives=3", "ExecuteMemberFunction Go", "GetIntMemberVar lives"}));
}
