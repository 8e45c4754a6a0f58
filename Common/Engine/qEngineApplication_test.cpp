#include "Common/Engine/qEngineApplication.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Common/Engine/qEngineMain.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qCommandLine.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"

TEST(qCEngineApplication, KindsOfTheWholeChain)
{
    qCEngineApplication oApplication(nullptr, 1, 2, "Zorb"_qs, "ZorbResources/"_qs);
    struct Case
    {
        unsigned int m_uKind;
        bool m_bIs;
    } const aCases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (Case const& c : aCases)
        EXPECT_EQ(oApplication.IsKind(c.m_uKind), c.m_bIs) << c.m_uKind;
    EXPECT_TRUE(oApplication.GetResourceFolder().Equals("ZorbResources/"));
}

namespace
{
std::string g_sLog;
void Record(bool a_bInit)
{
    g_sLog += a_bInit ? "init " : "term ";
}
} // namespace

// With no engine there is nothing to run: the run initialises, stops at once
// and terminates, and Main answers 0.
TEST(qCEngineApplicationDeathTest, ARunWithNothingToRunStopsCleanly)
{
    auto const pfRun = [] {
        qCGlobalFunction oFunction(&Record, 0xF0000000u);
        qCEngineApplication oApplication(nullptr, 0, 0, "Zorb"_qs, "ZorbResources/"_qs);
        char szProgram[] = "Zorb";
        char* aszArgs[] = {szProgram, nullptr};
        int const iResult = qMac::Main(1, aszArgs);
        std::fprintf(stderr, "[%sresult %d initialised %d]\n", g_sLog.c_str(), iResult,
                     static_cast<int>(oApplication.IsInitialized()));
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(0), "\\[init term result 0 initialised 0\\]");
}

// The libraries are linked whole: registrations nothing names survive the link.
TEST(qCEngineApplication, StaticRegistrationsOfTheLinkedLibrariesArePresent)
{
    qCGlobalFunction::List* pList = qCGlobalFunction::GetGlobalList();
    ASSERT_NE(pList, nullptr);
    unsigned int uReflection = 0, uUtilities = 0;
    for (qCGlobalFunction* p = pList->GetFirst(); !qCGlobalFunction::List::IsEnd(p); p = p->GetNext())
    {
        uReflection += p->GetPriority() == qSGlobalFunctionPriority::ReflectionClasses;
        uUtilities += p->GetPriority() == qSGlobalFunctionPriority::Utilities;
    }
    EXPECT_GE(uReflection, 1u);  // the class list's start-up
    EXPECT_GE(uUtilities, 1u);   // the kernel's context-stack feed among others
}

namespace
{
qSEngineCallLog g_oRunLog;

// A game the application creates from its class id; it logs its life.
class qCLoggedGame : public qIGame
{
    qDECLARE_CLASS(qCLoggedGame, qIGame, 0x7E57A010u)

public:
    qCLoggedGame()
    {
        // The configuration file was named (9500) before the game is made (1751).
        qCTString<char> sConfig;
        qPlatform::GetConfigFileName(sConfig);
        std::string sPath;
        for (unsigned int i = 0; i < sConfig.GetLength(); ++i)
            sPath += sConfig[i];
        g_oRunLog.Add(sPath.ends_with("/EngineSettings.ini") ? "9500" : "no-9500");
        g_oRunLog.Add("G.Created");
    }
    ~qCLoggedGame() override { g_oRunLog.Add("G.Destroyed"); }
    void Start(qSTime const& a_rt) override
    {
        g_oRunLog.Add("G.Start");
        qIGame::Start(a_rt);
    }
    void Stopping() override
    {
        g_oRunLog.Add("G.Stopping");
        qIGame::Stopping();
    }
    void ExitGame(qSTime const& a_rt) override
    {
        g_oRunLog.Add("G.ExitGame");
        qIGame::ExitGame(a_rt);
    }
    void Stop(qSTime const& a_rt) override
    {
        g_oRunLog.Add("G.Stop");
        qIGame::Stop(a_rt);
    }
    void PostUpdate(qSTime const&) override { g_oRunLog.Add("G.PostUpdate"); }
};
qIMPLEMENT_CLASS(qCLoggedGame);

void _LogResourceRoot(bool a_bInit)
{
    if (a_bInit)
        g_oRunLog.Add("9501");
}

// Keeps the game's and the states' calls, the start of the modules' shut-down
// and the init markers; drops the modules' own traffic.
std::string _GameAndStateCalls(std::string const& a_sLog)
{
    std::istringstream oWords(a_sLog);
    std::string sWord, sOut;
    while (oWords >> sWord)
        if (sWord.starts_with("G.") || sWord.starts_with("R.") || sWord == "Engine.OnPreShutDown" ||
            sWord == "Engine.RegisterPlatformSpecificModules" || std::isdigit(static_cast<unsigned char>(sWord[0])) ||
            sWord.starts_with("no-"))
            sOut += sWord + " ";
    return sOut;
}

std::string _ExpectedRun(unsigned int a_uFrames)
{
    std::string s = "9501 9500 G.Created Engine.RegisterPlatformSpecificModules G.Start R.OnEnter R.OnGainFocus ";
    for (unsigned int i = 1; i < a_uFrames; ++i)
        s += "R.PreUpdate R.PostUpdate G.PostUpdate ";
    s += "R.PreUpdate R.PostUpdate R.OnLooseFocus R.OnExit R.Destroyed G.Stopping G.ExitGame G.Stop "
         "Engine.OnPreShutDown G.Destroyed ";
    return s;
}

enum class ERunDriver
{
    MacMain,              // the platform's entry
    RunThenTerminate,     // the application's Initialize, Run N times, Terminate
    EngineMainInKernel,   // the plain driver as the kernel's body
};

// One whole run in this (child) process; prints "[same result R]" when the
// game's and states' calls are the expected ones, else the calls.
[[noreturn]] void _RunAndReport(ERunDriver a_eDriver, unsigned int a_uFrames)
{
    qCEngineSettingsFolder oFolder;
    qCGlobalFunction oRoot(&_LogResourceRoot, 9501);
    qCRecordingState::s_pLog = &g_oRunLog;
    qCRecordingState::s_szName = "R";
    qCRecordingState::s_uPopAtPreUpdate = a_uFrames;
    qCTestEngine oEngine(g_oRunLog);
    char szProgram[] = "Zorb";
    char* aszArgs[] = {szProgram, nullptr};
    int iResult = -1;
    bool bGameGone = false;
    if (a_eDriver == ERunDriver::EngineMainInKernel)
    {
        qCCommandLine oLine(1, aszArgs);
        qCEngineMain oMain(oEngine, qCLoggedGame::c_uClassId, qCRecordingState::c_uClassId, "Zorb"_qs,
                           oFolder.Path().c_str());
        iResult = qKernelMain(1, aszArgs, qCTCall0<int>(&oMain, &qCEngineMain::Call));
        bGameGone = !oMain.m_pGame;
    }
    else
    {
        qCEngineApplication oApplication(&oEngine, qCLoggedGame::c_uClassId, qCRecordingState::c_uClassId,
                                         "Zorb"_qs, "ZorbResources/"_qs);
        if (a_eDriver == ERunDriver::MacMain)
            iResult = qMac::Main(1, aszArgs);
        else
        {
            oApplication.GrabCommandLine().Build(1, aszArgs);
            oApplication.Initialize();
            for (unsigned int i = 0; i < a_uFrames; ++i)
                oApplication.Run();
            bool const bStops = oApplication.MustTerminate();
            oApplication.Terminate();
            iResult = bStops ? 0 : 1;
        }
        bGameGone = !oApplication.GetGame();
    }
    std::string const sCalls = _GameAndStateCalls(g_oRunLog.m_s);
    bool const bSame = sCalls == _ExpectedRun(a_uFrames) && iResult == 0 && bGameGone;
    std::fprintf(stderr, "[%s result %d]\n", bSame ? "same" : sCalls.c_str(), iResult);
    std::fflush(stderr);
    _exit(0);
}
} // namespace

// The whole run: the init functions in priority order, the game made, started
// and given its first state, N frames until the state pops itself in its N-th
// update, the game stopped once, the modules shut down before the game is
// destroyed, and 0 answered; through the platform's entry, through the
// application's own calls, and through the plain driver under the kernel.
TEST(qCEngineApplicationDeathTest, TheRunGoesFromStartUpToTheLastStateAndStopsTheGameOnce)
{
    for (ERunDriver eDriver : {ERunDriver::MacMain, ERunDriver::RunThenTerminate, ERunDriver::EngineMainInKernel})
        EXPECT_EXIT(_RunAndReport(eDriver, 3), ::testing::ExitedWithCode(0), "\\[same result 0\\]")
            << static_cast<int>(eDriver);
}

namespace
{
bool _PrintFailure(qCAssertParam const& a_roParam)
{
    std::fprintf(stderr, "%s: %s\n", a_roParam.m_szText1, a_roParam.m_szText2);
    return false;
}
} // namespace

TEST(qCEngineApplicationDeathTest, AnUnknownGameClassIdIsAFatalErrorNamingIt)
{
    qAssertion::tFailurePf const pfOld = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&_PrintFailure);
    qCEngineApplication oApplication(nullptr, 123456789u, 0, "Zorb"_qs, "ZorbResources/"_qs);
    EXPECT_EXIT(oApplication._CreateGame(), ::testing::ExitedWithCode(1000 & 0xFF), "no game class has the id 123456789");
    qCEngineApplication oStates(nullptr, qCLoggedGame::c_uClassId, qCLoggedGame::c_uClassId, "Zorb"_qs, "ZorbResources/"_qs);
    qCTestEngine oEngine(g_oRunLog);
    oStates.m_pEngine = &oEngine;
    oStates._CreateGame();
    EXPECT_EXIT(oStates._Init(), ::testing::ExitedWithCode(1000 & 0xFF), "no game state class has the id");
    oStates._DestroyGame();
    qAssertion::SetFailureFunction(pfOld);
}
