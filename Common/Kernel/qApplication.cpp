// The application object and the kernel's start-up and shut-down.
#include "Common/Kernel/qApplication.h"

#include <csignal>
#include <cstdlib>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qThread.h"

namespace
{
qCTStr<char> const c_sDefaultApplicationName = "QEngine application"_qs;
} // namespace

qIApplication::qIApplication() : qIApplication(c_sDefaultApplicationName)
{
}

qIApplication::qIApplication(qCTStr<char> const& a_rsName)
    : qCTSingleton<qIApplication>(this),
      m_sName(a_rsName.GetFirst() ? a_rsName : c_sDefaultApplicationName),
      m_oCommandLine(),
      m_bInitialized(false)
{
    // Passes the member rather than the argument, so the platform also gets the default when the
    // given name was empty.
    qPlatform::SetApplicationName(m_sName);
}

qIApplication::~qIApplication()
{
    // The platform must not keep a name whose text may go away with the application.
    qPlatform::SetApplicationName(qCTStr<char>());
}

bool qIApplication::IsKind(unsigned int a_uKind) const
{
    return a_uKind == 0;
}

void qIApplication::Initialize()
{
    if (m_bInitialized)
        qAssertion::_Fatal("qIApplication::Initialize", "the application is already initialised", __LINE__);
    // The flag is set only after both calls, so init functions still see IsInitialized() as false.
    // Terminate mirrors this: term functions still see true.
    qKernelMainInit();
    qMac::PreMainLoop();
    m_bInitialized = true;
}

void qIApplication::Terminate()
{
    if (!m_bInitialized)
        qAssertion::_Fatal("qIApplication::Terminate", "the application is not initialised", __LINE__);
    qKernelMainTerminate();
    m_bInitialized = false;
}

void qIApplication::RunUntilMustTerminate()
{
    while (!MustTerminate())
        Run();
}

void qKernelMainInit()
{
    // Comes first so that init functions can already ask whether they are on the main thread.
    qThread::SetMainId(qThread::GetLocalId());

    // The slot holds null when no command line object exists; both modes then stay as they were.
    qCCommandLine const* const pCommandLine = *qCTSingleton<qCCommandLine>::_GrabPointer();
    if (pCommandLine)
    {
        // "-dev" wins when both switches are given. With neither, the launch mode is left
        // unchanged.
        if (pCommandLine->Has("-dev"_qs))
            qPlatform::SetLaunchMode(static_cast<qPlatform::ELaunchMode::Type>(0));
        else if (pCommandLine->Has("-demo"_qs))
            qPlatform::SetLaunchMode(static_cast<qPlatform::ELaunchMode::Type>(1));
        qPlatform::SetCommandLineMode(pCommandLine->Has("-cmdline"_qs));
    }

    // InvokeAll follows the sorted order, so sorting must come first.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);

    if (pCommandLine && pCommandLine->Has("-crash"_qs))
        qCrashNow();
}

void qKernelMainTerminate()
{
    qCGlobalFunction::InvokeAll(false);
}

int qKernelMain(int, char const* const*, qCTCall0<int> const& a_roBody)
{
    qKernelMainInit();
    int const iResult = a_roBody.IsSet() ? a_roBody.Call() : 0;
    qKernelMainTerminate();
    return iResult;
}

void qCrashNow()
{
    // The arithmetic error itself, raised by the system rather than by a
    // division by zero, whose outcome the language leaves undefined.
    std::raise(SIGFPE);
    // Reached when the signal is ignored or its handler returns; the function must not return to
    // its caller.
    std::abort();
}
