// The spine of the process: the application object that owns the command line
// and drives the run (Initialize, RunUntilMustTerminate, Terminate), and the
// kernel's entry functions. Exactly one application object exists, a static
// object built during static initialisation. Main thread only.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"

class qIApplication : public qCTSingleton<qIApplication>
{
public:
    // Without a name, or with an empty one: "QEngine application". The name
    // refers to the caller's text, which must outlive the application.
    qIApplication();
    explicit qIApplication(qCTStr<char> const& a_rsName);
    virtual ~qIApplication();
    qIApplication(qIApplication const&) = delete;
    qIApplication& operator=(qIApplication const&) = delete;

    virtual bool IsKind(unsigned int a_uKind) const;  // kind 0 only
    // Runs every init function, then lets the shell finish launching. Calling
    // it on an initialised application stops the program.
    virtual void Initialize();
    // Runs every term function of what was initialised. Calling it on an
    // application that is not initialised stops the program.
    virtual void Terminate();
    virtual void Run() {}                              // one turn of the run; nothing by default
    virtual bool MustTerminate() const { return true; }  // nothing to run by default
    virtual void OnLowMemory() {}

    // Asks MustTerminate before every Run, the first one included.
    void RunUntilMustTerminate();

    qCTStr<char> const& GetName() const { return m_sName; }
    qCCommandLine& GrabCommandLine() { return m_oCommandLine; }
    bool IsInitialized() const { return m_bInitialized; }

    qCTStr<char> m_sName;
    qCCommandLine m_oCommandLine;
    bool m_bInitialized;
};

// Records the main thread, sets the launch mode ("-dev" 0, else 1) and the
// command-line mode ("-cmdline"), sorts the init/term functions and calls each
// once with true; "-crash" then stops the program on purpose.
void qKernelMainInit();
// Every term function whose init ran, lowest priority first.
void qKernelMainTerminate();
// For runs without an application object: init, the body when it is set (its
// result, else 0), terminate. The command line must already hold the arguments.
int qKernelMain(int a_iArgc, char const* const* a_pszArgv, qCTCall0<int> const& a_roBody);

// Ends the process on a signal of arithmetic error, to exercise crash handling.
[[noreturn]] void qCrashNow();
