// Process entry through the application object, the shell's life cycle, the
// event pump entry, the three callbacks and the user folders.
#include "Common/Kernel/qMac.h"

#include <cstdio>
#include <new>
#include <string>

#include "Common/Kernel/qApplication.h"
#include "Common/Kernel/qMacShell.h"
#include "Common/Kernel/qPlatform.h"
#include "Platform/Shell/PfShell.h"
#include "Platform/System/PfSystem.h"

// Connects the process entry and the render window to the single application object and the
// platform layer. PreMain creates the application and its delegate, Main drives the engine's own
// application interface through its run, and PreReturn undoes PreMain, with the callbacks removed
// first and the window system stopped last. The three callback pointers are the shared state: the
// delegate and the event pump call through them, and a null pointer makes the call a refusal or a
// no-op.
int g_iMacDefaultFbo = 0;

namespace
{
qMac::tShutDownPf s_pfShutDown = nullptr;
qMac::tSetAppActivePf s_pfSetAppActive = nullptr;
qMac::tHandleInputEventPf s_pfHandleInputEvent = nullptr;
} // namespace

void qMac::PreMain()
{
    // Without any video driver the program still runs: it has no window and
    // the pump only sees records pushed by the program itself.
    if (!Pf::ShellInit())
        std::fprintf(stderr, "shell: running without a window system\n");
    // _Create returns the existing object if there is one, so a repeated PreMain keeps the
    // delegate already installed.
    qCMacApplication* const pApplication = qCMacApplication::_Create();
    if (!pApplication->GetDelegate())
    {
        // Built by placement new in an allocator block, so PreReturn has to call the destructor
        // itself and free with this same size and alignment.
        void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCMacAppDelegate), alignof(qCMacAppDelegate));
        pApplication->SetDelegate(new (pBlock) qCMacAppDelegate());
    }
    pApplication->WillFinishLaunching();
}

int qMac::Main(int a_iArgc, char** a_pszArgv)
{
    // _GrabPointer gives the address of the singleton's pointer, hence the dereference. This is
    // the qIApplication object, looked up separately from the qCMacApplication that PreMain
    // creates.
    qIApplication* const pApplication = *qCTSingleton<qIApplication>::_GrabPointer();
    if (!pApplication)
        return 0;
    pApplication->GrabCommandLine().Build(a_iArgc, a_pszArgv);
    pApplication->Initialize();
    pApplication->RunUntilMustTerminate();
    pApplication->Terminate();
    return 0;
}

void qMac::PreMainLoop()
{
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->DidFinishLaunching();
}

void qMac::PreReturn()
{
    // From here on ShutDown answers false, so nothing during the teardown calls back into the
    // render window.
    SetShutDownPf(nullptr);
    SetSetAppActivePf(nullptr);
    SetHandleInputEventPf(nullptr);
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
    {
        qCMacAppDelegate* const pDelegate = pApplication->GetDelegate();
        // Detached before it is destroyed, so the application never holds a pointer to a dead
        // delegate.
        pApplication->SetDelegate(nullptr);
        pApplication->Stop();
        if (pDelegate)
        {
            pDelegate->~qCMacAppDelegate();
            qCBasicAllocator::Deallocate(pDelegate, sizeof(qCMacAppDelegate), alignof(qCMacAppDelegate));
        }
        qCMacApplication::_Destroy();
    }
    Pf::ShellQuit();
}

void qMac::DrainAutoreleasePool()
{
}

void qMac::PeekTranslateDispatchMessage()
{
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->PeekTranslateDispatchMessage();
}

void qMac::SetShutDownPf(tShutDownPf a_pfShutDown)
{
    s_pfShutDown = a_pfShutDown;
}

bool qMac::ShutDown()
{
    // The delegate passes this answer to qCMacApplication::Terminate, which returns without
    // exiting on false.
    return s_pfShutDown ? s_pfShutDown() : false;
}

void qMac::SetSetAppActivePf(tSetAppActivePf a_pfSetAppActive)
{
    s_pfSetAppActive = a_pfSetAppActive;
}

void qMac::SetAppActive(bool a_bActive)
{
    if (s_pfSetAppActive)
        s_pfSetAppActive(a_bActive);
}

void qMac::SetHandleInputEventPf(tHandleInputEventPf a_pfHandleInputEvent)
{
    s_pfHandleInputEvent = a_pfHandleInputEvent;
}

void qMac::HandleInputEvent(void* a_pEvent)
{
    if (s_pfHandleInputEvent)
        s_pfHandleInputEvent(a_pEvent);
}

unsigned int qMac::PressedMouseButtons()
{
    return Pf::PressedMouseButtons();
}

int qMac::GetDefaultFbo()
{
    return g_iMacDefaultFbo;
}

qCTString<char> qMac::GetCurrentUserDirectory()
{
    qCTString<char> sDirectory;
    std::string const sData = Pf::UserDataDirectory();
    if (sData.empty())
        return sDirectory;
    // The view borrows the characters of sData, so they are appended while sData is still alive.
    sDirectory._AddStr(qCTStr<char>(sData.c_str(), static_cast<unsigned int>(sData.size())));
    return sDirectory;
}

void qMac::GetAppStoreUserDataDirectory(qCTString<char>& a_rsOut)
{
    a_rsOut = GetCurrentUserDirectory();
}

void qMac::GetAppStoreResourcePath(qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    qPlatform::GetExecutableDirectory(a_rsOut);
}
