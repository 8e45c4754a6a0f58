// The program's entry and its one application object, built during static
// initialisation before main runs. Its first state is the game's root.
#include <cstdlib>
#include <cstring>

#include "Common/Engine/qEngineApplication.h"
#include "Common/Engine/qGameState.h"
#include "Common/GlEngine/qGlEngine.h"
#include "Common/Kernel/qMac.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4RootGs.h"

qCTEngineApplication<qGlEngine> g_qEngineApplication(qCZ4Game::c_uClassId, qCZ4RootGs::c_uClassId, "Zorb"_qs,
                                                     "ZorbResources/"_qs);

namespace
{
// The program test's switches: "-fixedframetime=<seconds>" makes every
// frame advance the game by that time (a positive number up to 0.1), and
// "-tracestates" writes each state push and pop on standard error.
void ZorbReadTestSwitches(int a_iArgc, char** a_pszArgv)
{
    static constexpr char c_szFixed[] = "-fixedframetime=";
    for (int i = 1; i < a_iArgc; ++i)
    {
        if (std::strncmp(a_pszArgv[i], c_szFixed, sizeof c_szFixed - 1) == 0)
        {
            char* pEnd = nullptr;
            double const d = std::strtod(a_pszArgv[i] + sizeof c_szFixed - 1, &pEnd);
            if (pEnd && *pEnd == '\0' && d > 0.0 && d <= 0.1)
                g_qEngineApplication.GrabEngine().m_uFixedFrameDelta = static_cast<uint32_t>(d * 1e6 + 0.5);
        }
        else if (std::strcmp(a_pszArgv[i], "-tracestates") == 0)
            qCGameStateStack::s_bTrace = true;
    }
}
} // namespace

int main(int a_iArgc, char** a_pszArgv)
{
    ZorbReadTestSwitches(a_iArgc, a_pszArgv);
    qMac::PreMain();
    int const iResult = qMac::Main(a_iArgc, a_pszArgv);
    // Without its window the program did not do its job, whatever the shell answers.
    bool const bWindowFailed = g_qEngineApplication.GrabEngine().MainWindowFailed();
    qMac::PreReturn();
    return bWindowFailed ? 1 : iResult;
}
