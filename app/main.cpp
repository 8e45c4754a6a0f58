// The program's entry and its one application object, built during static
// initialisation before main runs.
#include "Common/Engine/qEngineApplication.h"
#include "Common/GlEngine/qGlEngine.h"
#include "Common/Kernel/qMac.h"
#include "app/qZorbStandIn.h"
#include "bridge/qCZ4Game.h"

qCTEngineApplication<qGlEngine> g_qEngineApplication(qCZ4Game::c_uClassId, c_uZorbStandInRootGsClassId,
                                                     "Zorb"_qs, "ZorbResources/"_qs);

int main(int a_iArgc, char** a_pszArgv)
{
    qMac::PreMain();
    int const iResult = qMac::Main(a_iArgc, a_pszArgv);
    // Without its window the program did not do its job, whatever the shell answers.
    bool const bWindowFailed = g_qEngineApplication.GrabEngine().MainWindowFailed();
    qMac::PreReturn();
    return bWindowFailed ? 1 : iResult;
}
