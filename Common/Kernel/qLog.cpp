// Log levels, end-of-line texts, the console printer, and the init/term hooks
// of the log, status, crash-report, COM and no-step-into services, which have
// no work on this platform but keep their places in the start-up order.
#include "Common/Kernel/qLog.h"

#include <cstdio>
#include <cstring>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qThread.h"

// Same order as the labels, prefixes and colours below, which are indexed by the level's number.
qSLogLevel::EType const qSLogLevel::m_aeValues[6] = {Trace, Debug, Info, Warn, Error, Fatal};

qCTStr<char> const c_asLogLevelLabels[6] = {"Trace"_qs, "Debug"_qs, "Info"_qs, "Warn"_qs, "Error"_qs, "Fatal"_qs};
// Each prefix is padded to eight characters so that the messages after them line up.
qCTStr<char> const c_asLogLevelPrefixes[6] = {"TRACE   "_qs, "DEBUG   "_qs, "INFO    "_qs,
                                             "WARN *  "_qs, "ERROR **"_qs, "FATAL *!"_qs};
// The position is the value taken by qSLogEndOfLine::GetText: 0 nothing, 1 CR, 2 CRLF, 3 LF.
qCTStr<char> const c_asLogEolValues[4] = {""_qs, "\r"_qs, "\r\n"_qs, "\n"_qs};

namespace
{
// Built on the first call rather than with the file's other globals. The return type keeps the
// array's size; Error and Fatal share red.
qCColor const (&_qLogConsoleForegroundColors())[6]
{
    static qCColor const c_acLogConsoleForgroundColors[6] = {qColors::White, qColors::Cyan, qColors::Green,
                                                             qColors::Yellow, qColors::Red, qColors::Red};
    return c_acLogConsoleForgroundColors;
}

// Returns the value so that the check can sit inside an index expression: with a count of 6, 5
// passes and 6 is fatal. The line reported is the one in this helper, so a_szWhere is what
// identifies the caller.
unsigned int _qCheckedValue(unsigned int a_uValue, unsigned int a_uCount, char const* a_szWhere)
{
    if (a_uValue >= a_uCount)
        qAssertion::_Fatal(a_szWhere, "value out of range", __LINE__);
    return a_uValue;
}

// Fixed-size stack whose count stays between 1 and c_uColorStackSize, so Top always has an entry
// to return. The bottom colour can be replaced by Set but not popped.
struct qSColorStack
{
    unsigned int m_uCount = 1;
    qCColor m_acColors[qConsole::c_uColorStackSize];   // free slots hold white

    explicit qSColorStack(qCColor const& a_rBottom) { m_acColors[0] = a_rBottom; }
    qCColor const& Top() const { return m_acColors[m_uCount - 1]; }
    void Push(qCColor const& a_rColor)
    {
        // A push on a full stack is dropped without notice, so a caller that pops regardless would
        // remove an earlier colour.
        if (m_uCount < qConsole::c_uColorStackSize)
            m_acColors[m_uCount++] = a_rColor;
    }
    void Pop()
    {
        // The count drops first, so the slot reset to white is the old top: with 3 entries, slot 2
        // is cleared and slot 1 becomes the top.
        if (m_uCount > 1)
            m_acColors[--m_uCount] = qColors::White;
    }
    void Set(qCColor const& a_rColor) { m_acColors[m_uCount - 1] = a_rColor; }
};

struct qSConsoleState
{
    qSColorStack m_oForeground{qColors::White};
    qSColorStack m_oBackground{qCColor(0.0f, 0.0f, 0.0f, 0.0f)};
    // Starts different from the white at the bottom of the stack, so the first print writes its
    // colour sequence instead of assuming the terminal's colour.
    qCColor m_cLastForeground{0.0f, 0.0f, 0.0f, 0.0f};
    qCColor m_cLastBackground{0.0f, 0.0f, 0.0f, 0.0f};
};

// Created on first use, so printing also works from the static initialisers of other files.
qSConsoleState& _qConsole()
{
    static qSConsoleState s_oState;
    return s_oState;
}

// Brings the terminal in line with the top of the stacks just before text is printed. Pushing,
// popping or setting a colour writes nothing by itself; changes that cancel out between two prints
// cost no output.
void _qConsoleTextColor()
{
    qSConsoleState& roState = _qConsole();
    qCColor const& rForeground = roState.m_oForeground.Top();
    qCColor const& rBackground = roState.m_oBackground.Top();
    if (rForeground == roState.m_cLastForeground && rBackground == roState.m_cLastBackground)
        return;
    // The background is never written, so a change of it alone writes nothing.
    char const* const szSequence = qConsole::GetAnsiEscapeSequence(rForeground);
    // A colour without a sequence leaves the terminal as it was: after red, an unlisted colour
    // still prints in red.
    if (*szSequence && !(rForeground == roState.m_cLastForeground))
        std::fputs(szSequence, stdout);
    // Recorded even when nothing was written, so the same pair returns early next time. After an
    // unlisted colour, going back to red writes red again, which is harmless.
    roState.m_cLastForeground = rForeground;
    roState.m_cLastBackground = rBackground;
}
} // namespace

qCTStr<char> const& qSLogLevel::GetLabel(unsigned int a_uValue)
{
    return c_asLogLevelLabels[_qCheckedValue(a_uValue, 6, "qSLogLevel::GetLabel")];
}

qCTStr<char> const& qSLogLevel::GetPrefix(unsigned int a_uValue)
{
    return c_asLogLevelPrefixes[_qCheckedValue(a_uValue, 6, "qSLogLevel::GetPrefix")];
}

qCColor const& qSLogLevel::GetColor(unsigned int a_uValue)
{
    return _qLogConsoleForegroundColors()[_qCheckedValue(a_uValue, 6, "qSLogLevel::GetColor")];
}

qCTStr<char> const& qSLogEndOfLine::GetText(unsigned int a_uValue)
{
    return c_asLogEolValues[_qCheckedValue(a_uValue, 4, "qSLogEndOfLine::GetText")];
}

// Returns the bytes of text written, without the colour sequence. Null text still applies a
// pending colour and flushes, and returns 0.
unsigned int qConsole::Print(char const* a_szText)
{
    _qConsoleTextColor();
    unsigned int uWritten = 0;
    if (a_szText)
        uWritten = static_cast<unsigned int>(std::fwrite(a_szText, 1, std::strlen(a_szText), stdout));
    // Makes text without a line end show at once.
    std::fflush(stdout);
    return uWritten;
}

// Prints in one colour and then restores the stack. The pop writes nothing, so the terminal keeps
// a_rColor until the next print picks up the restored top.
unsigned int qConsole::Print(qCColor const& a_rColor, char const* a_szText)
{
    qSColorStack& roStack = _qConsole().m_oForeground;
    // Taken before the push; an unchanged count afterwards is the sign that the push was dropped.
    unsigned int const uCount = roStack.m_uCount;
    PushForegroundColor(a_rColor);
    unsigned int const uWritten = Print(a_szText);
    // A full stack ignored the push: leave its top alone too.
    if (roStack.m_uCount != uCount)
        PopForegroundColor();
    return uWritten;
}

void qConsole::PushForegroundColor(qCColor const& a_rColor)
{
    _qConsole().m_oForeground.Push(a_rColor);
}

void qConsole::PopForegroundColor()
{
    _qConsole().m_oForeground.Pop();
}

void qConsole::SetForegroundColor(qCColor const& a_rColor)
{
    _qConsole().m_oForeground.Set(a_rColor);
}

void qConsole::PushBackgroundColor(qCColor const& a_rColor)
{
    _qConsole().m_oBackground.Push(a_rColor);
}

void qConsole::PopBackgroundColor()
{
    _qConsole().m_oBackground.Pop();
}

void qConsole::SetBackgroundColor(qCColor const& a_rColor)
{
    _qConsole().m_oBackground.Set(a_rColor);
}

// The two stacks fill independently, so one push can be dropped while the other is kept.
void qConsole::PushColors(qCColor const& a_rForeground, qCColor const& a_rBackground)
{
    PushForegroundColor(a_rForeground);
    PushBackgroundColor(a_rBackground);
}

void qConsole::PopColors()
{
    PopForegroundColor();
    PopBackgroundColor();
}

// Includes the bottom entry, so the count is 1 when nothing has been pushed.
unsigned int qConsole::GetForegroundColorCount()
{
    return _qConsole().m_oForeground.m_uCount;
}

unsigned int qConsole::GetBackgroundColorCount()
{
    return _qConsole().m_oBackground.m_uCount;
}

// Maps a colour to its ANSI foreground code, 30 to 37. The result is a literal that must not be
// freed, and is an empty string, not null, for unlisted colours; _qConsoleTextColor reads its
// first character without a null check.
char const* qConsole::GetAnsiEscapeSequence(qCColor const& a_rColor)
{
    static struct
    {
        qCColor m_cColor;
        char const* m_szSequence;
    } const c_aSequences[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, "\033[30m"}, {qColors::Red, "\033[31m"},
        {qColors::Green, "\033[32m"},           {qColors::Yellow, "\033[33m"},
        {{0.0f, 0.0f, 1.0f, 1.0f}, "\033[34m"}, {{1.0f, 0.0f, 1.0f, 1.0f}, "\033[35m"},
        {qColors::Cyan, "\033[36m"},            {qColors::White, "\033[37m"},
    };
    for (auto const& roEntry : c_aSequences)
        if (roEntry.m_cColor == a_rColor)
            return roEntry.m_szSequence;
    return "";
}

// Returns at once without waiting for input. The cursor, erase and buffer calls below likewise
// have no effect.
void qConsole::Pause()
{
}

void qConsole::CursorUpward(unsigned int)
{
}

void qConsole::CursorBackward(unsigned int)
{
}

void qConsole::CursorForeward(unsigned int)
{
}

void qConsole::EraseLine()
{
}

void qConsole::SetBufferSize(unsigned int, unsigned int)
{
}

// Reports success although no icon is set, so callers need no special case here.
bool qConsole::SetWindowIcon(qCTStr<char> const&)
{
    return true;
}

// Services with nothing to start or stop here; their registrations hold their
// places in the start-up order.
static void _qInitTermCom(bool)
{
}
// Registration happens when this static object is constructed; nothing in this file calls the hook
// directly.
static qCGlobalFunction _qInitTermCom_GlobFunc(&_qInitTermCom, 0xFFFFFFFEu);

static void _qCrashReportInstallation(bool)
{
}
static qCGlobalFunction _qCrashReportInstallation_GlobFunc(&_qCrashReportInstallation, 20000);

static void _qRegisterCrashRptInfoFeed(bool)
{
}
// This and the next two registrations share 9999, so the number alone does not order them among
// themselves.
static qCGlobalFunction _qRegisterCrashRptInfoFeed_GlobFunc(&_qRegisterCrashRptInfoFeed, 9999);

static void _qInitTermStatusMainThread(bool)
{
}
static qCGlobalFunction _qInitTermStatusMainThread_GlobFunc(&_qInitTermStatusMainThread, 9999);

static void _qInitTermLogOutputters(bool)
{
}
static qCGlobalFunction _qInitTermLogOutputters_GlobFunc(&_qInitTermLogOutputters, 9999);

static void _qInitTermLogPrefixContextStackInfoFeed(bool)
{
}
// Shares its value with the no-step-into hook below.
static qCGlobalFunction _qInitTermLogPrefixContextStackInfoFeed_GlobFunc(&_qInitTermLogPrefixContextStackInfoFeed, 3000);

static void _qInitTermNoStepInto(bool)
{
}
static qCGlobalFunction _qInitTermNoStepInto_GlobFunc(&_qInitTermNoStepInto, 3000);

static void _qInitTermStatusThread(bool)
{
}
// Thread hooks are registered through qCThreadFunction and take no order value.
static qCThreadFunction _qInitTermStatusThread_ThreadFunc(&_qInitTermStatusThread);

static void _qInitTermLogThread(bool)
{
}
static qCThreadFunction _qInitTermLogThread_ThreadFunc(&_qInitTermLogThread);
