// The vocabulary of log output (levels with labels, 8-character prefixes and
// console colours; end-of-line kinds) and the console printer, which writes to
// the standard output with ANSI colour sequences taken from two colour stacks.
// The system writes no log file. Main thread only; the console has no lock.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStr.h"

struct qSLogLevel
{
    enum EType : unsigned int
    {
        Trace,
        Debug,
        Info,
        Warn,
        Error,
        Fatal,
    };
    static EType const m_aeValues[6];
    static unsigned int GetValuesCount() { return 6; }
    // The value must be below 6.
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);
    static qCTStr<char> const& GetPrefix(unsigned int a_uValue);   // 8 characters
    static qCColor const& GetColor(unsigned int a_uValue);
};
extern qCTStr<char> const c_asLogLevelLabels[6];
extern qCTStr<char> const c_asLogLevelPrefixes[6];

struct qSLogEndOfLine
{
    enum EType : unsigned int
    {
        None,       // ""
        Cr,         // "\r"
        CrLf,       // "\r\n"
        Lf,         // "\n"
    };
    static unsigned int GetValuesCount() { return 4; }
    static qCTStr<char> const& GetText(unsigned int a_uValue);     // the value must be below 4
};
extern qCTStr<char> const c_asLogEolValues[4];

// Colours are applied at the next print, and only when a top of stack differs
// from what was applied last; only exact basic colours have a sequence and the
// background is never written. Each stack holds 20 colours and keeps its bottom
// one: a push past 20 and a pop of the bottom colour are ignored.
namespace qConsole
{
constexpr unsigned int c_uColorStackSize = 20;

unsigned int Print(char const* a_szText);                          // bytes of the text written
unsigned int Print(qCColor const& a_rColor, char const* a_szText); // in that foreground colour, stack unchanged

void PushForegroundColor(qCColor const& a_rColor);
void PopForegroundColor();
void SetForegroundColor(qCColor const& a_rColor);                  // replaces the top
void PushBackgroundColor(qCColor const& a_rColor);
void PopBackgroundColor();
void SetBackgroundColor(qCColor const& a_rColor);
void PushColors(qCColor const& a_rForeground, qCColor const& a_rBackground);
void PopColors();
unsigned int GetForegroundColorCount();
unsigned int GetBackgroundColorCount();

// ESC "[30m" to "[37m" for exact black, red, green, yellow, blue, purple,
// cyan and white; the empty text for any other colour.
char const* GetAnsiEscapeSequence(qCColor const& a_rColor);

// Nothing to do on this platform.
void Pause();
void CursorUpward(unsigned int a_uCount);
void CursorBackward(unsigned int a_uCount);
void CursorForeward(unsigned int a_uCount);
void EraseLine();
void SetBufferSize(unsigned int a_uWidth, unsigned int a_uHeight);
bool SetWindowIcon(qCTStr<char> const& a_rsPath);                  // true
} // namespace qConsole
