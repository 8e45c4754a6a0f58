// Platform services: the free functions through which the system reaches the
// operating system (identity and modes, folders, environment, system name,
// dynamic libraries, focus, progress, message boxes, cursors, display sleep,
// web pages, exit), the platform enumerations and the process-argument record.
// Operations other platforms need answer fixed values here. Main thread only;
// the state has no lock.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"

struct qSNotifyProcessParam
{
    float m_fTotal = 0.0f;
    float m_fStep = 0.0f;
    float m_fCurrent = 0.0f;
};

struct qSPlatform
{
    enum EType : unsigned int
    {
        Windows,
        Mac,
        Linux,
        Ps4,
        XOne,
        Switch,
        Android,
        Ios,
    };
    static unsigned int GetValuesCount() { return 8; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);     // the value must be below 8
    static bool IsPc(unsigned int a_uValue) { return a_uValue < 3; }
    // Whether the text contains "Windows", "Mac", "Linux" or "Pc" (case-sensitive).
    static bool ContainsPcLabel(qCTStr<char> const& a_rsText);
};
extern qCTStr<char> const c_asPlatformLabels[8];

struct qSPlatformProfile
{
    enum EType : unsigned int
    {
        PcLow,
        PcMedium,
        PcHigh,
        PcCustom,
        Ps4Classic,
        Ps4Pro,
        XBoxOneClassic,
        XBoxOneScorpio,
        SwitchHandheld,
        SwitchDocked,
    };
    static unsigned int GetValuesCount() { return 16; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);     // the value must be below 16
};
extern qCTStr<char> const c_asPlatformProfileName[16];

// Arguments of a process start (kept for callers; nothing starts processes here).
class qCAsyncProcessArg
{
public:
    qCTString<char> m_sCommandLine;
    qCTString<char> m_sWorkingFolder;
    qCTVector<qCTString<char>, qCBasicAllocator, 0> m_vEnvironment;
    unsigned int m_uConsoleMode = 0;        // below 3
    unsigned int m_uWindowMode = 0;         // below 3
    bool m_bUseDefaultHandles = true;
    void* m_pStdIn = nullptr;
    void* m_pStdOut = nullptr;
    void* m_pStdErr = nullptr;

    qCAsyncProcessArg() = default;
    qCAsyncProcessArg(qCTStr<char> const& a_rsCommandLine, qCTStr<char> const& a_rsWorkingFolder, bool a_bUseDefaultHandles);
    void SetConsole(unsigned int a_uMode) { m_uConsoleMode = a_uMode; }
    void SetWindowMode(unsigned int a_uMode) { m_uWindowMode = a_uMode; }
    void AddEnvironmentVariable(qCTStr<char> const& a_rsEntry);     // "name=value" as given
    void AddEnvironmentVariable(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue);
    void ForceStdHandles(void* a_pIn, void* a_pOut, void* a_pErr);  // clears the default-handles flag
};

namespace qPlatform
{
struct ELaunchMode
{
    enum Type : unsigned int
    {
    };  // 0 is the ordinary (developer) launch; 1 the initial value
};
struct EProcessMsg
{
    enum Type : unsigned int
    {
        Begin,
        Update,
        End,
    };
};
struct EProcessReturnMsg
{
    enum Type : unsigned int
    {
    };  // 0 carries on (the default function's answer); loaders stop on 2
};
struct qCursor
{
    enum EType : unsigned int
    {
        None = 8,                           // ignored by SetCursorType; the initial type
    };
};
struct qCursorVisibilityMode
{
    enum EType : unsigned int
    {
    };  // 0 initially; the input module passes its fixed-mouse flag
};
struct qCustomCursor;                       // no custom cursor can be made here
struct qSCallStackDump
{
    qCTString<char> m_sText;
};

using tHasFocusPf = bool (*)();
using tNotifyProcessPf = EProcessReturnMsg::Type (*)(EProcessMsg::Type, qSNotifyProcessParam const&);

// Identity and modes. A constant text is kept by reference; any other is
// copied into a 72-byte buffer (at most 71 bytes, cut at a UTF-8 boundary).
void SetApplicationName(qCTStr<char> const& a_rsName);
qCTStr<char> const& GetApplicationName();    // initially "QEngine"
void SetApplicationBuildId(qCTStr<char> const& a_rsBuildId);
qCTStr<char> const& GetApplicationBuildId(); // initially "Dev"
void SetApplicationBuildNumber(unsigned int a_uNumber);
unsigned int GetApplicationBuildNumber();
void SetLaunchMode(ELaunchMode::Type a_eMode);
ELaunchMode::Type GetLaunchMode();
void SetCommandLineMode(bool a_bOn);         // while on, message boxes go to standard error
bool IsCommandLineMode();
[[noreturn]] void ExitProcess(int a_iCode);  // the C library's exit: static destructors run

// Locations. The "executable file name" is the folder that holds the program,
// ending in "/".
void GetExecutableFileName(qCTString<char>& a_rsOut);
void GetExecutableDirectory(qCTString<char>& a_rsOut);      // appends
void GetCurrentDirectory(qCTString<char>& a_rsOut);         // ends in "/"; the executable's folder when unknown
void GetOutputDirectory(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsName);  // <exe>.<name or "Out">/
void SetConfigFileName(qCTStr<char> const& a_rsName);
bool IsDefaultConfigFileName();
void GetConfigFileName(qCTString<char>& a_rsOut);           // appends

// Environment and operating system.
bool GetEnvVariable(char const* a_szName, qCTString<char>& a_rsValue);  // appends
bool SetEnvVariable(char const* a_szName, char const* a_szValue);        // false
void GetOsName(qCTString<char>& a_rsOut);                   // "<name> <version>"
bool GetOsGreaterOrEqualTo_10_6();
bool GetOsGreaterOrEqualTo_10_7();
bool GetOsSupportsFullscreen();
void GetOsUserName(qCTString<char>& a_rsOut);               // unchanged
void GetOsHostName(qCTString<char>& a_rsOut);               // unchanged
void* GetDefaultWindowHandle();                              // null

// Dynamic libraries: immediate binding, global symbols; a relative path is
// taken from the executable's folder. A failure leaves no pending loader error.
bool LoadDynamicModule(char const* a_szPath);
bool LoadDynamicModule(char const* a_szPath, void*& a_rpHandle);
char const* UnloadDynamicModule(void* a_pHandle);            // 0 on success, else the loader's error
bool AddDynamicModuleSearchPath(char const* a_szPath);       // true, does nothing

// Focus: the installed function's answer, true when none.
void SetHasFocusFunction(tHasFocusPf a_pfHasFocus);
bool HasFocus();

// Progress notification of loaders.
void SetNotifyProcessFunction(tNotifyProcessPf a_pfNotify);  // null restores the default
tNotifyProcessPf GetNotifyProcessFunction();
void NotifyProcessBegin(float a_fTotal);
EProcessReturnMsg::Type NotifyProcessUpdate(float a_fStep);  // wraps with fmod when the total is above 1e-7
void NotifyProcessEnd();
float GetNotifyProgressCurrentModulo();
float GetNotifyProgressTotal();

// Message boxes never block a run without a screen: in command-line mode,
// without a display and in test runs the message goes to standard error.
void MessageBoxOk(char const* a_szMessage, char const* a_szTitle, char const* a_szUnused);
bool MessageBoxYesNo(char const*, char const*, char const*, char const*, char const*);     // command-line mode
bool MessageBoxOkCancel(char const*, char const*, char const*, char const*, char const*);  // command-line mode

// Cursors.
void SetCursorType(qCursor::EType a_eType);                  // ignored for 8 and while a custom cursor is set
qCursor::EType GetCursorType();
void SetCustomCursorType(qCustomCursor* a_pCursor);          // null also resets the type to 0
qCustomCursor* GetCustomCursorType();
qCustomCursor* AddCustomCursorType(qCTStr<char> const& a_rsPath);  // null: no image decoder here
void RemoveCustomCursorType(qCustomCursor* a_pCursor);
void SetCursorVisible(bool a_bVisible);                      // acts only on a change
bool IsCursorVisible();
void SetCursorVisibilityMode(qCursorVisibilityMode::EType a_eMode);
qCursorVisibilityMode::EType GetCursorVisibilityMode();
void EnableCursorClip(int, int, int, int);                   // nothing
void DisableCursorClip();                                    // nothing

// Display sleep is prevented while the interactive mode is on.
constexpr unsigned int c_uInteractiveModeNoAssertion = 0xE00002BCu;  // the generic error result
void StartInteractiveMode();
void StopInteractiveMode();
bool IsInInteractiveMode();
unsigned int _GetInteractiveModeResult();    // 0 while an assertion is held
unsigned int _GetInteractiveModeAssertionId();
bool IsScreenSaverRunning();                 // false

// Web page and text editor. An address without a scheme gets "http://".
void OpenWebPage(qCTStr<char> const& a_rsAddress);
void _BuildWebAddress(qCTStr<char> const& a_rsAddress, qCTString<char>& a_rsOut);
void OpenTextEditor(qCTStr<char> const& a_rsText);

// Platform profile.
qCTCallSignal1<qSPlatformProfile::EType>& GrabPlatformChangeCall();
void OnPlatformProfileChange(qSPlatformProfile::EType a_eProfile);

// Fixed answers on this platform.
void* StartAsynchronousProcess(qCTStr<char> const& a_rsCommand, qCTStr<char> const& a_rsFolder);   // null
bool StartAsynchronousProcess(qCAsyncProcessArg const& a_rArg, void*& a_rpHandle);               // true, untouched
bool TryWaitForAsynchronousProcessEnd(void* a_pHandle, unsigned int a_uTimeOut, bool& a_rbEnded, int& a_riExitCode);
bool WaitForAsynchronousProcessEnd(void* a_pHandle, int& a_riExitCode);
bool TerminateAsynchronousProcess(void* a_pHandle);
int RunSynchronousProcess(qCTStr<char> const& a_rsCommand, qCTStr<char> const& a_rsFolder, unsigned int a_uTimeOut);  // 0
bool ExecuteProcess(qCTStr<char> const& a_rsCommand, qCTStr<char> const& a_rsFolder, bool a_bFlag,
                    qCTString<char>& a_rsOutput, qCTString<char>& a_rsError, int& a_riExitCode);  // false
bool SetClipboard(qCTStr<char> const& a_rsText);             // false
bool GetClipboard(qCTString<char>& a_rsText);                // false
qCTString<char> FileChooserDialog(bool a_bSave, qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsFolder,
                                  qCTStr<char> const& a_rsFilter, qCTStr<char> const& a_rsFileName);  // empty
qSCallStackDump* GetCallStackDump(unsigned int a_uDepth, char const* a_szText);   // an empty dump
void FreeCallStackDump(qSCallStackDump* a_pDump);
void DecodeCallStackDump(qSCallStackDump const* a_pDump, qCTString<char>& a_rsOut);
void GetDecodedCallStackDump(qCTString<char>& a_rsOut, unsigned int a_uDepth);     // empties it
} // namespace qPlatform
