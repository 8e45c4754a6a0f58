// The engine, game and root state the program runs on until the real ones
// exist, and the search for the resource root until the archive manager does it.
#include "app/qZorbStandIn.h"

#include "Common/Kernel/qApplication.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Platform/Shell/PfShell.h"

qIMPLEMENT_CLASS(qCZorbStandInGame);
qIMPLEMENT_CLASS(qCZorbStandInRootGs);

namespace
{
// The shell's termination request (window close, Command+Q, a quit or a
// signal): the engine shuts down at its next loop test; the shell's own
// termination is refused.
bool _ShutDown()
{
    if (qIEngine* const pEngine = *qIEngine::_GrabPointer())
        pEngine->ForceShutDownOnBruteExit(false);
    return false;
}
} // namespace

void qCZorbStandInWindow::OnResize(unsigned int a_uWidth, unsigned int a_uHeight)
{
    if (a_uWidth == 0 || a_uHeight == 0)
        return;
    m_uWidth = a_uWidth;
    m_uHeight = a_uHeight;
}

void qCZorbStandInWindow::DoMiniaturize()
{
    if (m_pWindow)
        m_pWindow->Miniaturize();
}

void qCZorbStandInWindow::SetMousePos(int a_iX, int a_iY)
{
    m_iMouseX = a_iX;
    m_iMouseY = a_iY;
}

bool qCZorbStandInWindow::Create(qCTStr<char> const& a_rsTitle)
{
    m_pWindow = new qCMacWindow(m_uWidth, m_uHeight, 1 | 2 | 4 | 8);
    if (!m_pWindow->IsValid())
    {
        Close();
        return false;
    }
    m_pWindow->SetTitle(a_rsTitle);
    m_pView = new qCMacGlView(*m_pWindow);
    m_pWindow->SetContentView(m_pView);
    m_pView->MakeCurrentContext();
    m_pView->SetSizeable(true);
    m_pView->SetPGlRenderWindow(this);
    int iWidth = 0, iHeight = 0;
    Pf::GetDrawableSize(m_pWindow->_GetPfWindow(), iWidth, iHeight);
    OnResize(static_cast<unsigned int>(iWidth), static_cast<unsigned int>(iHeight));
    return true;
}

void qCZorbStandInWindow::Close()
{
    delete m_pView;
    m_pView = nullptr;
    delete m_pWindow;
    m_pWindow = nullptr;
}

void qCZorbStandInEngine::OnInitializeGraphics()
{
    m_bWindowFailed = !m_oWindow.Create(qPlatform::GetApplicationName());
    if (m_bWindowFailed)
    {
        qPlatform::MessageBoxOk("The window could not be opened.", "Zorb", "");
        ForceShutDownOnBruteExit(false);
        return;
    }
    qMac::SetShutDownPf(&_ShutDown);
}

void qCZorbStandInEngine::OnShutDownGraphics()
{
    qMac::SetShutDownPf(nullptr);
    m_oWindow.Close();
}

bool qCZorbStandInEngine::MainStepImplementation(qSTime const& a_rt)
{
    qMac::PeekTranslateDispatchMessage();
    if (IsShuttingDown())
        return false;
    return qIEngine::MainStepImplementation(a_rt);
}
