// Platform services that go through the window system: message boxes,
// cursors, display-sleep prevention and web pages.
#include "Common/Kernel/qPlatform.h"

#include <cstdio>

#include "Common/Containers/qMap.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qGlobalFunction.h"

#include "Common/Kernel/qAssertion.h"
#include "Platform/Shell/PfShell.h"

namespace
{
qPlatform::qCursor::EType s_eCursorType = qPlatform::qCursor::None;
qPlatform::qCustomCursor* s_pCustomCursor = nullptr;
qPlatform::qCursorVisibilityMode::EType s_eCursorVisibilityMode = static_cast<qPlatform::qCursorVisibilityMode::EType>(0);
bool s_bCursorVisible = true;

// Answers of message boxes the user asked not to show again; nothing fills
// it on this platform.
qCTMap<qCTString<char>, bool>& _qMsgBoxDontAskAgainAnswers()
{
    static qCTMap<qCTString<char>, bool> s_oAnswers;
    return s_oAnswers;
}

bool s_bInteractiveMode = false;
uint32_t s_uInteractiveAssertionId = 0;
unsigned int s_uInteractiveResult = qPlatform::c_uInteractiveModeNoAssertion;

// Only web addresses reach the desktop's opener: any other scheme ("file:",
// "javascript:", a store's or a program's own) would hand it a local file or
// another program. The scheme's case does not matter.
bool _qIsWebAddress(qCTStr<char> const& a_rsAddress)
{
    for (qCTStr<char> const& rsScheme : {"http://"_qs, "https://"_qs})
    {
        unsigned int const uLength = rsScheme.GetLength();
        if (a_rsAddress.GetLength() < uLength)
            continue;
        unsigned int i = 0;
        for (; i < uLength; ++i)
        {
            char const c = a_rsAddress[i];
            if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != rsScheme[i])
                break;
        }
        if (i == uLength)
            return true;
    }
    return false;
}
} // namespace

// Message boxes -------------------------------------------------------------------

void qPlatform::MessageBoxOk(char const* a_szMessage, char const* a_szTitle, char const*)
{
    if (IsCommandLineMode())
    {
        std::fprintf(stderr, "%s: %s\n", a_szTitle ? a_szTitle : "", a_szMessage ? a_szMessage : "");
        std::fflush(stderr);
        return;
    }
    Pf::ShowMessageBox(a_szTitle, a_szMessage);
}

static void _qCleanupMsgBoxDontAskAgainAnswer(bool a_bInit)
{
    if (!a_bInit)
        _qMsgBoxDontAskAgainAnswers().m_oPairs.Clear();
}
static qCGlobalFunction _qCleanupMsgBoxDontAskAgainAnswer_GlobFunc(&_qCleanupMsgBoxDontAskAgainAnswer, 1500);

bool qPlatform::MessageBoxYesNo(char const*, char const*, char const*, char const*, char const*)
{
    return IsCommandLineMode();
}

bool qPlatform::MessageBoxOkCancel(char const*, char const*, char const*, char const*, char const*)
{
    return IsCommandLineMode();
}

// Cursors ----------------------------------------------------------------------------

void qPlatform::SetCursorType(qCursor::EType a_eType)
{
    if (s_pCustomCursor || a_eType == qCursor::None)
        return;
    s_eCursorType = a_eType;
}

qPlatform::qCursor::EType qPlatform::GetCursorType()
{
    return s_eCursorType;
}

void qPlatform::SetCustomCursorType(qCustomCursor* a_pCursor)
{
    if (a_pCursor == s_pCustomCursor)
        return;
    s_pCustomCursor = a_pCursor;
    if (!a_pCursor)
        s_eCursorType = static_cast<qCursor::EType>(0);
}

qPlatform::qCustomCursor* qPlatform::GetCustomCursorType()
{
    return s_pCustomCursor;
}

qPlatform::qCustomCursor* qPlatform::AddCustomCursorType(qCTStr<char> const&)
{
    // Making a cursor from an image file needs an image decoder the program
    // does not have, and nothing asks for one.
    return nullptr;
}

void qPlatform::RemoveCustomCursorType(qCustomCursor* a_pCursor)
{
    if (!a_pCursor)
        return;
    if (a_pCursor == s_pCustomCursor)
        SetCustomCursorType(nullptr);
    // No cursor was ever made here, so there is nothing to release.
}

void qPlatform::SetCursorVisible(bool a_bVisible)
{
    if (a_bVisible == s_bCursorVisible)
        return;
    Pf::ShowCursor(a_bVisible);
    s_bCursorVisible = a_bVisible;
}

bool qPlatform::IsCursorVisible()
{
    return s_bCursorVisible;
}

void qPlatform::SetCursorVisibilityMode(qCursorVisibilityMode::EType a_eMode)
{
    s_eCursorVisibilityMode = a_eMode;
}

qPlatform::qCursorVisibilityMode::EType qPlatform::GetCursorVisibilityMode()
{
    return s_eCursorVisibilityMode;
}

void qPlatform::EnableCursorClip(int, int, int, int)
{
}

void qPlatform::DisableCursorClip()
{
}

// Display sleep ----------------------------------------------------------------------

void qPlatform::StartInteractiveMode()
{
    if (s_bInteractiveMode)
        return;
    s_bInteractiveMode = true;
    uint32_t uId = 0;
    s_uInteractiveResult = Pf::PreventDisplaySleep(uId) ? 0u : c_uInteractiveModeNoAssertion;
    s_uInteractiveAssertionId = uId;
}

void qPlatform::StopInteractiveMode()
{
    if (!s_bInteractiveMode)
        return;
    s_bInteractiveMode = false;
    if (s_uInteractiveResult != 0)
        return;  // a failed prevention has nothing to release
    Pf::ReleaseDisplaySleep(s_uInteractiveAssertionId);
    s_uInteractiveResult = c_uInteractiveModeNoAssertion;
    s_uInteractiveAssertionId = 0;
}

bool qPlatform::IsInInteractiveMode()
{
    return s_bInteractiveMode;
}

unsigned int qPlatform::_GetInteractiveModeResult()
{
    return s_uInteractiveResult;
}

unsigned int qPlatform::_GetInteractiveModeAssertionId()
{
    return s_uInteractiveAssertionId;
}

bool qPlatform::IsScreenSaverRunning()
{
    return false;
}

// Web page ----------------------------------------------------------------------------

void qPlatform::_BuildWebAddress(qCTStr<char> const& a_rsAddress, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    if (!_qIsWebAddress(a_rsAddress))
        a_rsOut._AddStr("http://"_qs);
    a_rsOut._AddStr(a_rsAddress);
}

void qPlatform::OpenWebPage(qCTStr<char> const& a_rsAddress)
{
    // With a scheme in front, the address can never be taken for an option
    // of the desktop's opener.
    qCTString<char> sAddress;
    _BuildWebAddress(a_rsAddress, sAddress);
    Pf::OpenUrl(sAddress.m_sz);
}

void qPlatform::OpenTextEditor(qCTStr<char> const& a_rsText)
{
    // Created exclusively, so no other process can slip a file in between
    // choosing the name and writing it.
    qCTString<char> sPath;
    if (!qFilePath::CreateTemporaryFile(".txt"_qs, sPath) || !qWriteTextFile(sPath, a_rsText))
        return;
    StartAsynchronousProcess(sPath, qCTStr<char>());
}

// The assertion handler's fatal message goes through the platform's message
// box from the start of the process, so it never blocks a headless run.
namespace
{
void _qPlatformFatalMessageBox(char const* a_szMessage, char const* a_szTitle)
{
    qPlatform::MessageBoxOk(a_szMessage, a_szTitle, "");
}
[[maybe_unused]] bool const s_bFatalMessageBoxInstalled =
    (qAssertion::_SetMessageBoxPf(&_qPlatformFatalMessageBox), true);
} // namespace
