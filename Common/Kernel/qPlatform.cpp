// Platform services: identity and modes, locations, environment, the
// system's name, dynamic libraries, focus, progress, the platform enumerations
// and the fixed answers. Message boxes, cursors, display sleep and web pages
// are in qPlatformShell.cpp.
#include "Common/Kernel/qPlatform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Platform/System/PfSystem.h"

namespace
{
// One byte is for the terminator, so a copied name keeps at most 71 bytes.
constexpr unsigned int c_uNameBufferSize = 72;

char s_acApplicationName[c_uNameBufferSize];
char s_acApplicationBuildId[c_uNameBufferSize];
// Until a setter runs, the views point at literals and the buffers above are not used.
qCTStr<char> s_sApplicationName = "QEngine"_qs;
qCTStr<char> s_sApplicationBuildId = "Dev"_qs;
unsigned int s_uApplicationBuildNumber = 0;
qPlatform::ELaunchMode::Type s_eLaunchMode = static_cast<qPlatform::ELaunchMode::Type>(1);
bool s_bCommandLineMode = false;

// A local static is built on first use, so the name can be set or read even while static objects
// of other files are still being constructed.
qCTString<char>& _qConfigFileName()
{
    static qCTString<char> s_sConfigFileName;
    return s_sConfigFileName;
}

qPlatform::tHasFocusPf s_pfHasFocus = nullptr;

// Stands in when no callback is set. It keeps s_pfNotifyProcess from being null, which is why the
// Notify functions call it unchecked.
qPlatform::EProcessReturnMsg::Type _qDefaultNotifyProcess(qPlatform::EProcessMsg::Type, qSNotifyProcessParam const&)
{
    return static_cast<qPlatform::EProcessReturnMsg::Type>(0);
}
qPlatform::tNotifyProcessPf s_pfNotifyProcess = &_qDefaultNotifyProcess;
float s_fNotifyTotal = 1.0f;
float s_fNotifyCurrent = 0.0f;

// Copies the text into the buffer, cut so that no UTF-8 sequence is split,
// and points the view there (the shared empty text when nothing is left).
void _qCopyIntoBuffer(qCTStr<char> const& a_rsText, char* a_pcBuffer, unsigned int a_uSize, qCTStr<char>& a_rsView)
{
    // Constant text is not copied or cut: the view refers to the caller's characters directly, so
    // they must last as long as the setting.
    if (a_rsText.IsConst())
    {
        a_rsView = qCTStr<char>(a_rsText.m_sz, a_rsText.GetLength(), true, true);
        return;
    }
    unsigned int uLength = a_rsText.GetLength();
    if (uLength > a_uSize - 1)
    {
        // Suppose a three-byte character fills bytes 70 to 72. The cut at 71 lands on a
        // continuation byte, the loop steps back to 70, finds the lead byte there and stops, and
        // 70 whole bytes remain.
        uLength = a_uSize - 1;
        // Back off over continuation bytes to the start of the cut character.
        while (uLength > 0 && (static_cast<unsigned char>(a_rsText.m_sz[uLength]) & 0xC0) == 0x80)
            --uLength;
    }
    // The text may already lie in this buffer, for instance when a getter's result is passed back
    // to the setter, so the copy must allow overlap. The view is changed last because a_rsText may
    // be the same object.
    std::memmove(a_pcBuffer, a_rsText.m_sz, uLength);
    a_pcBuffer[uLength] = 0;
    a_rsView = qCTStr<char>(a_pcBuffer, uLength, false, true);
}

void _qAddStd(qCTString<char>& a_rsOut, std::string const& a_rs)
{
    a_rsOut._AddStr(qCTStr<char>(a_rs.c_str(), static_cast<unsigned int>(a_rs.size())));
}
} // namespace

// Identity and modes ---------------------------------------------------------

void qPlatform::SetApplicationName(qCTStr<char> const& a_rsName)
{
    _qCopyIntoBuffer(a_rsName, s_acApplicationName, c_uNameBufferSize, s_sApplicationName);
}

// The reference is to the stored view itself, so it shows the new name after a later
// SetApplicationName.
qCTStr<char> const& qPlatform::GetApplicationName()
{
    return s_sApplicationName;
}

void qPlatform::SetApplicationBuildId(qCTStr<char> const& a_rsBuildId)
{
    _qCopyIntoBuffer(a_rsBuildId, s_acApplicationBuildId, c_uNameBufferSize, s_sApplicationBuildId);
}

qCTStr<char> const& qPlatform::GetApplicationBuildId()
{
    return s_sApplicationBuildId;
}

void qPlatform::SetApplicationBuildNumber(unsigned int a_uNumber)
{
    s_uApplicationBuildNumber = a_uNumber;
}

unsigned int qPlatform::GetApplicationBuildNumber()
{
    return s_uApplicationBuildNumber;
}

void qPlatform::SetLaunchMode(ELaunchMode::Type a_eMode)
{
    s_eLaunchMode = a_eMode;
}

qPlatform::ELaunchMode::Type qPlatform::GetLaunchMode()
{
    return s_eLaunchMode;
}

void qPlatform::SetCommandLineMode(bool a_bOn)
{
    s_bCommandLineMode = a_bOn;
}

bool qPlatform::IsCommandLineMode()
{
    return s_bCommandLineMode;
}

void qPlatform::ExitProcess(int a_iCode)
{
    // Runs the atexit handlers and the destructors of static objects, but not those of locals on
    // the calling stack.
    std::exit(a_iCode);
}

// Locations ------------------------------------------------------------------

void qPlatform::GetExecutableFileName(qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    _qAddStd(a_rsOut, Pf::ExecutableDirectory());
}

// Keeps everything up to and including the last slash, so "/opt/app/game" gives "/opt/app/".
// Without a slash nothing is added. The output is not cleared here; callers that need a fresh text
// clear it first.
void qPlatform::GetExecutableDirectory(qCTString<char>& a_rsOut)
{
    qCTString<char> sName;
    GetExecutableFileName(sName);
    unsigned int uEnd = sName.GetLength();
    while (uEnd > 0 && sName[uEnd - 1] != '/')
        --uEnd;
    a_rsOut.AddRange(sName, 0, uEnd);
}

void qPlatform::GetCurrentDirectory(qCTString<char>& a_rsOut)
{
    std::string const sDirectory = Pf::CurrentDirectory();
    // An empty result means the directory could not be found out, and the folder of the executable
    // serves instead. That one already ends in a slash, so only the normal path below adds one.
    if (sDirectory.empty())
    {
        a_rsOut.Clear();
        GetExecutableDirectory(a_rsOut);
        return;
    }
    a_rsOut.Clear();
    _qAddStd(a_rsOut, sDirectory);
    a_rsOut._AddChar('/');
}

// Builds a folder name beside the executable: "/opt/app/game" with an empty name gives
// "/opt/app/game.Out/". The folder is only named, not created.
void qPlatform::GetOutputDirectory(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsName)
{
    GetExecutableFileName(a_rsOut);
    a_rsOut._AddChar('.');
    a_rsOut._AddStr(a_rsName.GetLength() ? a_rsName : "Out"_qs);
    a_rsOut._AddChar('/');
}

void qPlatform::SetConfigFileName(qCTStr<char> const& a_rsName)
{
    // Copied: the caller's text may not outlive the setting.
    _qConfigFileName() = qCTStr<char>(a_rsName.m_sz, a_rsName.GetLength());
}

// An empty name stands for no setting, so setting an empty one brings the default back.
bool qPlatform::IsDefaultConfigFileName()
{
    return _qConfigFileName().GetLength() == 0;
}

// Unlike GetExecutableFileName, this does not clear the output first. A name that was set is used
// as given, with no extension cut.
void qPlatform::GetConfigFileName(qCTString<char>& a_rsOut)
{
    if (!IsDefaultConfigFileName())
    {
        a_rsOut._AddStr(_qConfigFileName());
        return;
    }
    qCTString<char> sName;
    GetExecutableFileName(sName);
    // Only an extension of the last path element is cut: a dot in a folder
    // name is not an extension.
    unsigned int uEnd = sName.GetLength();
    // Searches backwards and stops at the first dot or slash. "/opt/v1.2/game" stays whole because
    // the slash comes first, and "/opt/game.x.bin" loses only ".bin".
    for (unsigned int i = sName.GetLength(); i > 0 && sName[i - 1] != '/'; --i)
        if (sName[i - 1] == '.')
        {
            uEnd = i - 1;
            break;
        }
    a_rsOut.AddRange(sName, 0, uEnd);
}

// Environment and operating system ----------------------------------------------

bool qPlatform::GetEnvVariable(char const* a_szName, qCTString<char>& a_rsValue)
{
    // A null name counts as a variable that is not set, since getenv must not be given null. An
    // empty value still counts as found.
    char const* const szValue = a_szName ? std::getenv(a_szName) : nullptr;
    if (!szValue)
        return false;
    // The value is appended to what the text already holds; when the variable is missing the text
    // stays as it was.
    a_rsValue += szValue;
    return true;
}

// Setting is not offered: both arguments are ignored and the caller is told so by false.
bool qPlatform::SetEnvVariable(char const*, char const*)
{
    return false;
}

void qPlatform::GetOsName(qCTString<char>& a_rsOut)
{
    std::string sName, sVersion;
    Pf::OsRelease(sName, sVersion);
    a_rsOut.Clear();
    _qAddStd(a_rsOut, sName);
    a_rsOut._AddChar(' ');
    _qAddStd(a_rsOut, sVersion);
}

// The version tests ask about the one system the engine was first written
// for; everything they guard is available here.
bool qPlatform::GetOsGreaterOrEqualTo_10_6()
{
    return true;
}

bool qPlatform::GetOsGreaterOrEqualTo_10_7()
{
    return true;
}

bool qPlatform::GetOsSupportsFullscreen()
{
    return true;
}

// The output is left untouched, so a caller sees whatever it put there before.
void qPlatform::GetOsUserName(qCTString<char>&)
{
}

void qPlatform::GetOsHostName(qCTString<char>&)
{
}

void* qPlatform::GetDefaultWindowHandle()
{
    return nullptr;
}

// Dynamic libraries --------------------------------------------------------------

bool qPlatform::LoadDynamicModule(char const* a_szPath)
{
    // The handle is dropped here, so use the other overload for a library that is to be unloaded
    // later.
    void* pHandle = nullptr;
    return LoadDynamicModule(a_szPath, pHandle);
}

bool qPlatform::LoadDynamicModule(char const* a_szPath, void*& a_rpHandle)
{
    void* const pHandle = Pf::LoadLibrary(a_szPath);
    // On failure the caller's handle keeps its old value; test the return value, not the handle.
    if (!pHandle)
        return false;
    a_rpHandle = pHandle;
    return true;
}

char const* qPlatform::UnloadDynamicModule(void* a_pHandle)
{
    return Pf::UnloadLibrary(a_pHandle);
}

bool qPlatform::AddDynamicModuleSearchPath(char const*)
{
    return true;
}

// Focus and progress --------------------------------------------------------------

void qPlatform::SetHasFocusFunction(tHasFocusPf a_pfHasFocus)
{
    s_pfHasFocus = a_pfHasFocus;
}

bool qPlatform::HasFocus()
{
    // Without a function the application counts as focused, so nothing that depends on focus is
    // held back.
    return s_pfHasFocus ? s_pfHasFocus() : true;
}

void qPlatform::SetNotifyProcessFunction(tNotifyProcessPf a_pfNotify)
{
    // Null restores the default instead of being stored, which keeps the pointer callable at all
    // times.
    s_pfNotifyProcess = a_pfNotify ? a_pfNotify : &_qDefaultNotifyProcess;
}

qPlatform::tNotifyProcessPf qPlatform::GetNotifyProcessFunction()
{
    return s_pfNotifyProcess;
}

void qPlatform::NotifyProcessBegin(float a_fTotal)
{
    // Both values are stored before the callback runs, so a callback that asks for the progress
    // already sees the new run.
    s_fNotifyCurrent = 0.0f;
    s_fNotifyTotal = a_fTotal;
    s_pfNotifyProcess(EProcessMsg::Begin, qSNotifyProcessParam{a_fTotal, 0.0f, 0.0f});
}

qPlatform::EProcessReturnMsg::Type qPlatform::NotifyProcessUpdate(float a_fStep)
{
    // Progress wraps at the total: with a total of 10, a current value of 8 and a step of 5, the
    // sum 13 becomes 3. Reaching the total exactly gives 0, not 10. With a zero or negative total
    // the sum just goes on growing.
    float const fSum = s_fNotifyCurrent + a_fStep;
    // A total of (about) zero would make fmod divide by zero.
    s_fNotifyCurrent = s_fNotifyTotal > 1e-7f ? std::fmod(fSum, s_fNotifyTotal) : fSum;
    return s_pfNotifyProcess(EProcessMsg::Update, qSNotifyProcessParam{s_fNotifyTotal, a_fStep, s_fNotifyCurrent});
}

void qPlatform::NotifyProcessEnd()
{
    // Nothing is reset, so the last values stay readable until the next NotifyProcessBegin.
    s_pfNotifyProcess(EProcessMsg::End, qSNotifyProcessParam{s_fNotifyTotal, 0.0f, s_fNotifyCurrent});
}

float qPlatform::GetNotifyProgressCurrentModulo()
{
    return s_fNotifyCurrent;
}

float qPlatform::GetNotifyProgressTotal()
{
    return s_fNotifyTotal;
}

// Platform profile ----------------------------------------------------------------

qCTCallSignal1<qSPlatformProfile::EType>& qPlatform::GrabPlatformChangeCall()
{
    // Built on first use, so listeners can connect during static initialisation in any order of
    // files.
    static qCTCallSignal1<qSPlatformProfile::EType> s_oSignal;
    return s_oSignal;
}

void qPlatform::OnPlatformProfileChange(qSPlatformProfile::EType a_eProfile)
{
    // The profile is only passed on to the listeners and not stored here.
    GrabPlatformChangeCall().Call(a_eProfile);
}

// Enumerations and the process-argument record ----------------------------------------

qCTStr<char> const c_asPlatformLabels[8] = {"Windows"_qs, "Mac"_qs,    "Linux"_qs,   "Ps4"_qs,
                                           "XOne"_qs,    "Switch"_qs, "Android"_qs, "Ios"_qs};

// The order is that of the profile values, as GetLabel uses them as indexes. The " - " entries
// fill up the places from 10 to 15, so every value below 16 has a text.
qCTStr<char> const c_asPlatformProfileName[16] = {
    "PC Low"_qs,           "PC Medium"_qs,       "PC High"_qs,         "PC Custom"_qs,
    "Ps4 Classic"_qs,      "Ps4 Pro"_qs,         "XBox One Classic"_qs, "XBox One Scorpio"_qs,
    "Switch Handheld"_qs,  "Switch Docked"_qs,   " - "_qs,             " - "_qs,
    " - "_qs,              " - "_qs,             " - "_qs,             " - "_qs};

qCTStr<char> const& qSPlatform::GetLabel(unsigned int a_uValue)
{
    // The limit has to match the length of the label array. The value is unsigned, so a negative
    // number converted on the way in is caught here too.
    if (a_uValue >= 8)
        qAssertion::_Fatal("qSPlatform::GetLabel", "value out of range", __LINE__);
    return c_asPlatformLabels[a_uValue];
}

bool qSPlatform::ContainsPcLabel(qCTStr<char> const& a_rsText)
{
    // A label counts wherever it stands in the text, not only as the whole of it. 0xFFFFFFFF is
    // the answer for not found. "Pc" is accepted here although the label table does not have it.
    for (qCTStr<char> const& rsLabel : {"Windows"_qs, "Mac"_qs, "Linux"_qs, "Pc"_qs})
        if (a_rsText.FindFirstIndex(rsLabel) != 0xFFFFFFFFu)
            return true;
    return false;
}

qCTStr<char> const& qSPlatformProfile::GetLabel(unsigned int a_uValue)
{
    if (a_uValue >= 16)
        qAssertion::_Fatal("qSPlatformProfile::GetLabel", "value out of range", __LINE__);
    return c_asPlatformProfileName[a_uValue];
}

qCAsyncProcessArg::qCAsyncProcessArg(qCTStr<char> const& a_rsCommandLine, qCTStr<char> const& a_rsWorkingFolder,
                                     bool a_bUseDefaultHandles)
    : m_sCommandLine(a_rsCommandLine), m_sWorkingFolder(a_rsWorkingFolder), m_bUseDefaultHandles(a_bUseDefaultHandles)
{
}

// The entry is passed on as it is, so it should already have the form name=value that the overload
// below puts together.
void qCAsyncProcessArg::AddEnvironmentVariable(qCTStr<char> const& a_rsEntry)
{
    m_vEnvironment.AddParam(a_rsEntry);
}

void qCAsyncProcessArg::AddEnvironmentVariable(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    // The new entry is extended in place through the returned reference: "LANG" and "C" become
    // "LANG=C".
    qCTString<char>& rsEntry = m_vEnvironment.AddParam(a_rsName);
    rsEntry._AddChar('=');
    rsEntry._AddStr(a_rsValue);
}

void qCAsyncProcessArg::ForceStdHandles(void* a_pIn, void* a_pOut, void* a_pErr)
{
    m_pStdIn = a_pIn;
    m_pStdOut = a_pOut;
    m_pStdErr = a_pErr;
    // Cleared together with the three handles, so that they are used in place of the default ones.
    m_bUseDefaultHandles = false;
}

// Fixed answers ------------------------------------------------------------------

void* qPlatform::StartAsynchronousProcess(qCTStr<char> const&, qCTStr<char> const&)
{
    return nullptr;
}

bool qPlatform::StartAsynchronousProcess(qCAsyncProcessArg const&, void*&)
{
    return true;
}

bool qPlatform::TryWaitForAsynchronousProcessEnd(void*, unsigned int, bool&, int&)
{
    return true;
}

bool qPlatform::WaitForAsynchronousProcessEnd(void*, int&)
{
    return true;
}

bool qPlatform::TerminateAsynchronousProcess(void*)
{
    return true;
}

int qPlatform::RunSynchronousProcess(qCTStr<char> const&, qCTStr<char> const&, unsigned int)
{
    return 0;
}

bool qPlatform::ExecuteProcess(qCTStr<char> const&, qCTStr<char> const&, bool, qCTString<char>&, qCTString<char>&, int&)
{
    return false;
}

bool qPlatform::SetClipboard(qCTStr<char> const&)
{
    return false;
}

bool qPlatform::GetClipboard(qCTString<char>&)
{
    return false;
}

qCTString<char> qPlatform::FileChooserDialog(bool, qCTStr<char> const&, qCTStr<char> const&, qCTStr<char> const&,
                                             qCTStr<char> const&)
{
    return qCTString<char>();
}

qPlatform::qSCallStackDump* qPlatform::GetCallStackDump(unsigned int, char const*)
{
    // Memory and object are made in two steps, so the result must go back through
    // FreeCallStackDump; a plain delete would not match this allocator.
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qSCallStackDump), alignof(qSCallStackDump));
    return new (pBlock) qSCallStackDump();
}

void qPlatform::FreeCallStackDump(qSCallStackDump* a_pDump)
{
    if (!a_pDump)
        return;
    // The destructor has to run while the memory is still there. Size and alignment repeat those
    // of GetCallStackDump.
    a_pDump->~qSCallStackDump();
    qCBasicAllocator::Deallocate(a_pDump, sizeof(qSCallStackDump), alignof(qSCallStackDump));
}

void qPlatform::DecodeCallStackDump(qSCallStackDump const* a_pDump, qCTString<char>& a_rsOut)
{
    // Without a dump the output keeps its old text, while GetDecodedCallStackDump below clears it.
    if (a_pDump)
        a_rsOut = a_pDump->m_sText;
}

void qPlatform::GetDecodedCallStackDump(qCTString<char>& a_rsOut, unsigned int)
{
    a_rsOut.Clear();
}

// Init/term functions ------------------------------------------------------------

// Computes what the platform report would show, so that a broken system query
// shows up at start-up; the texts are not kept.
static void _qLogPlatformInfo(bool a_bInit)
{
    // The function is called for both start and end; the queries are only of use at the start.
    if (!a_bInit)
        return;
    qCTString<char> sOsName, sFileName, sDirectory;
    qPlatform::GetOsName(sOsName);
    qPlatform::GetExecutableFileName(sFileName);
    qPlatform::GetExecutableDirectory(sDirectory);
}
static qCGlobalFunction _qLogPlatformInfo_GlobFunc(&_qLogPlatformInfo, 10001);

static void _qRegisterCallstackWalker(bool)
{
}
static qCGlobalFunction _qRegisterCallstackWalker_GlobFunc(&_qRegisterCallstackWalker, 9999);

static void _qRegisterPlatformInfoFeed(bool)
{
}
static qCGlobalFunction _qRegisterPlatformInfoFeed_GlobFunc(&_qRegisterPlatformInfoFeed, 9999);
