// Process entry through the application object.
#include "Common/Kernel/qMac.h"

#include "Common/Kernel/qApplication.h"

void qMac::PreMain()
{
}

int qMac::Main(int a_iArgc, char** a_pszArgv)
{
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
}

void qMac::PreReturn()
{
}
