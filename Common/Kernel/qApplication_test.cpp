// The start-up spine: the application object, the kernel's start-up and
// shut-down through qMac::Main, and the modes read from the command line.
// Whole runs go through a child process: they call every init/term function
// registered in this program and change process-wide modes.
#include "Common/Kernel/qApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qThread.h"
#include "Common/Kernel/qPlatform.h"

namespace
{
// Shared by the application's turns and the init/term functions, so one string shows how they
// interleave.
std::string g_sLog;

// Runs a fixed number of turns.
class qCTestApplication : public qIApplication
{
public:
    int m_iTurns;
    // Mutable because MustTerminate is const yet counts how often it is asked.
    mutable int m_iAsked = 0;

    explicit qCTestApplication(int a_iTurns, qCTStr<char> const& a_rsName = "Test application"_qs)
        : qIApplication(a_rsName), m_iTurns(a_iTurns)
    {
    }
    void Run() override
    {
        g_sLog += "run ";
        --m_iTurns;
    }
    bool MustTerminate() const override
    {
        ++m_iAsked;
        return m_iTurns <= 0;
    }
};

// Far above every real registration of the program, so these run first and stop last.
constexpr unsigned int c_uBand = 0xF0000000u;

// The letter is a template argument, so each one yields a separate plain function that can be
// registered by pointer. Record<'A'> logs "A+ " on init and "A- " on term.
template <char Name>
void Record(bool a_bInit)
{
    g_sLog += Name;
    g_sLog += a_bInit ? "+ " : "- ";
}

// Writes the line for the parent to match, and ends the child.
[[noreturn]] void Report(std::string const& a_s)
{
    // The brackets let the parent's pattern cover the whole log, so an extra entry at either end
    // fails the match.
    std::fprintf(stderr, "[%s]\n", a_s.c_str());
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers, so nothing is added after the reported
    // line.
    _exit(0);
}
} // namespace

TEST(qIApplication, NameKindAndDefaults)
{
    struct Case
    {
        qCTStr<char> m_sGiven;
        char const* m_szExpected;
    } const aCases[] = {
        {"Zorb"_qs, "Zorb"},
        {qCTStr<char>(), "QEngine application"},
    };
    for (Case const& c : aCases)
    {
        // Lives for one turn of the loop, because the singleton slot can hold only one application
        // at a time.
        qCTestApplication oApplication(0, c.m_sGiven);
        EXPECT_TRUE(oApplication.GetName().Equals(c.m_szExpected));
        EXPECT_TRUE(qPlatform::GetApplicationName().Equals(c.m_szExpected));
        EXPECT_EQ(*qCTSingleton<qIApplication>::_GrabPointer(), &oApplication);
        EXPECT_EQ(*qCTSingleton<qCCommandLine>::_GrabPointer(), &oApplication.GrabCommandLine());
        EXPECT_FALSE(oApplication.IsInitialized());
        EXPECT_TRUE(oApplication.IsKind(0));
        EXPECT_FALSE(oApplication.IsKind(1));
    }
    // Destroying the last application must empty both singleton slots and the platform's name.
    EXPECT_EQ(*qCTSingleton<qIApplication>::_GrabPointer(), nullptr);
    EXPECT_EQ(*qCTSingleton<qCCommandLine>::_GrabPointer(), nullptr);
    EXPECT_EQ(qPlatform::GetApplicationName().GetLength(), 0u);

    // Overrides nothing, so it goes through the constructor without a name and the base
    // MustTerminate.
    class qCPlain : public qIApplication
    {
    };
    qCPlain oPlain;
    EXPECT_TRUE(oPlain.GetName().Equals("QEngine application"));
    EXPECT_TRUE(oPlain.MustTerminate());
}

TEST(qIApplication, MustTerminateIsAskedBeforeEveryRun)
{
    for (int iTurns : {0, 3})
    {
        g_sLog.clear();
        qCTestApplication oApplication(iTurns);
        oApplication.RunUntilMustTerminate();
        // One question comes before each run and one more ends the loop: 3 turns give 4 questions
        // and "run run run ", which is 12 characters. With 0 turns it is asked once and nothing
        // runs.
        EXPECT_EQ(oApplication.m_iAsked, iTurns + 1);
        EXPECT_EQ(g_sLog.size(), 4u * static_cast<unsigned int>(iTurns));
    }
}

TEST(qMac, MainWithoutApplicationDoesNothing)
{
    // No application object exists here, so Main has nothing to drive and returns 0.
    char szProgram[] = "prog";
    char* aszArgs[] = {szProgram, nullptr};
    EXPECT_EQ(qMac::Main(1, aszArgs), 0);
}

TEST(qMacDeathTest, MainRunsTheInitFunctionsThenTheLoopThenTheTermFunctionsInReverse)
{
    auto const pfRun = [] {
        // Registered first but with the lowest of the three priorities, so C must start last and
        // stop first. A and B share a priority, so they start in registration order and stop in
        // reverse.
        qCGlobalFunction oLow(&Record<'C'>, c_uBand + 1);
        qCGlobalFunction oHighA(&Record<'A'>, c_uBand + 9);
        qCGlobalFunction oHighB(&Record<'B'>, c_uBand + 9);
        qCTestApplication oApplication(2);
        char szProgram[] = "prog", szDev[] = "-dev", szCmd[] = "-cmdline";
        char* aszArgs[] = {szProgram, szDev, szCmd, nullptr};
        qMac::PreMain();
        int const iResult = qMac::Main(3, aszArgs);
        qMac::PreReturn();
        // The state is read after Main has returned, so "initialised 0" shows that Terminate ran,
        // while the modes set at start-up remain.
        Report(g_sLog + "| launch " + std::to_string(qPlatform::GetLaunchMode()) + " cmdline " +
               std::to_string(qPlatform::IsCommandLineMode()) + " initialised " +
               std::to_string(oApplication.IsInitialized()) + " result " + std::to_string(iResult) + " main " +
               std::to_string(qThread::IsMain()));
    };
    // The body runs in a child process, so the modes and the log it changes do not reach this
    // program's other tests.
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(0),
                "\\[A\\+ B\\+ C\\+ run run C- B- A- \\| launch 0 cmdline 1 initialised 0 result 0 main 1\\]");
}

TEST(qMacDeathTest, LaunchAndCommandLineModes)
{
    auto const pfRun = [] {
        struct Case
        {
            std::vector<char const*> m_v;
        } const aCases[] = {
            {{"prog"}},                    // 1 0
            {{"prog", "-dev", "-demo"}},   // 0 0
            {{"prog", "-demo"}},           // 1 0
            {{"prog", "-dev=1"}},          // 0 0
            {{"prog", "-devx", "-cmdline"}},  // 1 1
            {{"-dev"}},                    // 0 0: argument 0 takes part
        };
        std::string s;
        for (Case const& c : aCases)
        {
            // Registers itself as the command line that qKernelMainInit looks up, and gives the
            // slot back at the end of the turn.
            qCCommandLine oLine(static_cast<int>(c.m_v.size()), c.m_v.data());
            // Start-up leaves the launch mode alone without a switch, so the 0 from an earlier
            // "-dev" case would otherwise carry over.
            qPlatform::SetLaunchMode(static_cast<qPlatform::ELaunchMode::Type>(1));
            qKernelMainInit();
            s += std::to_string(qPlatform::GetLaunchMode()) + std::to_string(qPlatform::IsCommandLineMode()) + " ";
            qKernelMainTerminate();
        }
        Report(s);
    };
    // One pair per case, launch mode then command-line mode. "-dev=1" counts as "-dev", while
    // "-devx" does not.
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(0), "\\[10 00 10 00 11 00 \\]");
}

TEST(qMacDeathTest, KernelMainRunsTheBodyBetweenInitAndTerm)
{
    struct qCBody
    {
        int Answer()
        {
            g_sLog += "body ";
            return 7;
        }
    };
    auto const pfRun = [] {
        qCGlobalFunction oA(&Record<'A'>, c_uBand + 5);
        qCBody oBody;
        // The log reads "A+ body A- " after this call, and the body's 7 comes back although the
        // term functions ran after it.
        int const iSet = qKernelMain(0, nullptr, qCTCall0<int>(&oBody, &qCBody::Answer));
        // An unset body is skipped, but init and term still run, adding "A+ A- " and giving 0.
        int const iUnset = qKernelMain(0, nullptr, qCTCall0<int>());
        Report(g_sLog + std::to_string(iSet) + " " + std::to_string(iUnset));
    };
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(0), "\\[A\\+ body A- A\\+ A- 7 0\\]");
}

TEST(qIApplicationDeathTest, InitialisingTwiceOrTerminatingUninitialisedStopsTheProgram)
{
    // An exit status keeps only the low eight bits, so 1000 arrives as 1000 - 3 * 256 = 232.
    EXPECT_EXIT(
        {
            qCTestApplication oApplication(0);
            oApplication.Initialize();
            oApplication.Initialize();
        },
        ::testing::ExitedWithCode(1000 & 0xFF), "");
    EXPECT_EXIT(
        {
            qCTestApplication oApplication(0);
            oApplication.Terminate();
        },
        ::testing::ExitedWithCode(1000 & 0xFF), "");
}

TEST(qIApplicationDeathTest, CrashSwitchStopsTheProgramAfterTheInitFunctions)
{
    auto const pfRun = [] {
        // Writes straight to stderr, because a process killed by the signal never gets to report a
        // log.
        qCGlobalFunction oA([](bool a_bInit) { std::fprintf(stderr, a_bInit ? "initialised\n" : "terminated\n"); },
                            c_uBand + 5);
        char const* aszArgs[] = {"prog", "-crash"};
        qCCommandLine oLine(2, aszArgs);
        qKernelMainInit();
        // Reached only if the switch did nothing; the exit with 0 then fails the check on the
        // status.
        std::fprintf(stderr, "survived\n");
        _exit(0);
    };
    // Killed by the arithmetic-error signal (a sanitizer that catches it exits non-zero instead).
    auto const pfCrashed = [](int a_iStatus) {
        return (WIFSIGNALED(a_iStatus) && WTERMSIG(a_iStatus) == SIGFPE) ||
               (WIFEXITED(a_iStatus) && WEXITSTATUS(a_iStatus) != 0);
    };
    // The matched text shows that the init functions had run before the signal.
    EXPECT_EXIT(pfRun(), pfCrashed, "initialised");
}
