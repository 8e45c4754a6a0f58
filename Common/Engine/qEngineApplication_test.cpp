#include "Common/Engine/qEngineApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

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
