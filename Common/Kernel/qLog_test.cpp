#include "Common/Kernel/qLog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string const c_sWhite = "\033[37m";
std::string const c_sRed = "\033[31m";

// Prints and returns what reached the standard output.
template <class F>
std::string Captured(F a_fPrint)
{
    testing::internal::CaptureStdout();
    a_fPrint();
    return testing::internal::GetCapturedStdout();
}

// Brings the console to a known state: plain stacks, white applied.
void Settle()
{
    while (qConsole::GetForegroundColorCount() > 1)
        qConsole::PopForegroundColor();
    while (qConsole::GetBackgroundColorCount() > 1)
        qConsole::PopBackgroundColor();
    Captured([] { qConsole::Print(""); });
}
} // namespace

TEST(qSLogLevel, Tables)
{
    struct
    {
        char const* m_szLabel;
        char const* m_szPrefix;
        qCColor m_cColor;
    } const aCases[] = {
        {"Trace", "TRACE   ", qColors::White}, {"Debug", "DEBUG   ", qColors::Cyan}, {"Info", "INFO    ", qColors::Green},
        {"Warn", "WARN *  ", qColors::Yellow},  {"Error", "ERROR **", qColors::Red}, {"Fatal", "FATAL *!", qColors::Red},
    };
    ASSERT_EQ(qSLogLevel::GetValuesCount(), 6u);
    for (unsigned int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(qSLogLevel::GetLabel(i).Equals(aCases[i].m_szLabel)) << i;
        EXPECT_TRUE(qSLogLevel::GetPrefix(i).Equals(aCases[i].m_szPrefix)) << i;
        EXPECT_EQ(qSLogLevel::GetPrefix(i).GetLength(), 8u);
        EXPECT_EQ(qSLogLevel::GetColor(i), aCases[i].m_cColor) << i;
    }
    char const* const aszEol[] = {"", "\r", "\r\n", "\n"};
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_TRUE(qSLogEndOfLine::GetText(i).Equals(aszEol[i])) << i;
}

TEST(qSLogLevelDeathTest, ValueOutOfRangeIsFatal)
{
    EXPECT_EXIT(qSLogLevel::GetPrefix(6), testing::ExitedWithCode(1000 & 0xFF), "A fatal error occurred");
}

TEST(qConsole, EscapeSequencesOnlyForExactColours)
{
    struct
    {
        qCColor m_cColor;
        char const* m_szSequence;
    } const aCases[] = {
        {{0, 0, 0, 1}, "\033[30m"},   {qColors::Red, "\033[31m"},   {qColors::Green, "\033[32m"},
        {qColors::Yellow, "\033[33m"}, {{0, 0, 1, 1}, "\033[34m"},  {{1, 0, 1, 1}, "\033[35m"},
        {qColors::Cyan, "\033[36m"},   {qColors::White, "\033[37m"}, {{0.75f, 0.75f, 0.75f, 1}, ""},
        {{1, 0, 0, 0.5f}, ""},         {{0, 0, 0, 0}, ""},
    };
    for (auto const& c : aCases)
        EXPECT_STREQ(qConsole::GetAnsiEscapeSequence(c.m_cColor), c.m_szSequence);
}

TEST(qConsole, SequencesAreWrittenOnlyWhenTheColoursChange)
{
    Settle();
    EXPECT_EQ(Captured([] { EXPECT_EQ(qConsole::Print("one"), 3u); }), "one");

    // In red, then back to white for the next plain print; the stack is as before.
    EXPECT_EQ(Captured([] { qConsole::Print(qColors::Red, "alarm"); }), c_sRed + "alarm");
    EXPECT_EQ(qConsole::GetForegroundColorCount(), 1u);
    EXPECT_EQ(Captured([] { qConsole::Print("two"); }), c_sWhite + "two");

    // A colour without a sequence writes nothing, but is applied: white is
    // written again afterwards.
    qConsole::PushForegroundColor({0.75f, 0.75f, 0.75f, 1});
    EXPECT_EQ(Captured([] { qConsole::Print("grey"); }), "grey");
    qConsole::PopForegroundColor();
    EXPECT_EQ(Captured([] { qConsole::Print("back"); }), c_sWhite + "back");

    // A change of background alone writes nothing.
    qConsole::PushBackgroundColor(qColors::Red);
    EXPECT_EQ(Captured([] { qConsole::Print("bg"); }), "bg");
    qConsole::PopBackgroundColor();

    // Pushing, popping and setting print nothing by themselves.
    EXPECT_EQ(Captured([] {
                  qConsole::PushColors(qColors::Green, qColors::Cyan);
                  qConsole::SetForegroundColor(qColors::Yellow);
                  qConsole::PopColors();
              }),
              "");
}

TEST(qConsole, StacksHoldTwentyColoursAndKeepTheBottomOne)
{
    Settle();
    for (int i = 0; i < 25; ++i)
        qConsole::PushForegroundColor(i < 19 ? qColors::Green : qColors::Red);
    EXPECT_EQ(qConsole::GetForegroundColorCount(), qConsole::c_uColorStackSize);
    // The pushes past 20 were ignored: the top is still the 19th push.
    EXPECT_EQ(Captured([] { qConsole::Print("x"); }), "\033[32mx");
    // A print in a colour on a full stack leaves the stack alone.
    EXPECT_EQ(Captured([] { qConsole::Print(qColors::Cyan, "y"); }), "y");
    EXPECT_EQ(qConsole::GetForegroundColorCount(), qConsole::c_uColorStackSize);

    for (int i = 0; i < 30; ++i)
        qConsole::PopForegroundColor();
    EXPECT_EQ(qConsole::GetForegroundColorCount(), 1u);
    EXPECT_EQ(Captured([] { qConsole::Print("z"); }), c_sWhite + "z");
    for (int i = 0; i < 3; ++i)
        qConsole::PopBackgroundColor();
    EXPECT_EQ(qConsole::GetBackgroundColorCount(), 1u);
}
