// The program's window and run until the engine's own exist.
#include "app/qZorbStandIn.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qThread.h"
#include "Platform/Shell/PfShell.h"

namespace
{
qCZorbStandInWindow g_oStandInWindow;
bool g_bMustTerminate = false;
bool g_bWindowFailed = false;

// The shell's termination request (window close, Command+Q, a quit or a
// signal): the program stops itself and refuses the shell's own termination.
bool _ShutDown()
{
    g_bMustTerminate = true;
    return false;
}

constexpr unsigned int c_uFrameMicroseconds = 16000;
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
    qMac::SetShutDownPf(&_ShutDown);
    return true;
}

void qCZorbStandInWindow::Close()
{
    qMac::SetShutDownPf(nullptr);
    delete m_pView;
    m_pView = nullptr;
    delete m_pWindow;
    m_pWindow = nullptr;
}

void qCZorbApplication::Run()
{
    qMac::PeekTranslateDispatchMessage();
    if (!g_bMustTerminate)
        qThread::LocalSleep(c_uFrameMicroseconds);
}

bool qCZorbApplication::MustTerminate() const
{
    return g_bMustTerminate || !g_oStandInWindow.m_pWindow;
}

bool qCZorbApplication::WindowFailed() const
{
    return g_bWindowFailed;
}

// In the engine's place in the start-up order: the window exists before the
// shell finishes launching, which shows it.
static void _qZorbStandInWindow(bool a_bInit)
{
    if (!a_bInit)
    {
        g_oStandInWindow.Close();
        return;
    }
    g_bMustTerminate = false;
    g_bWindowFailed = !g_oStandInWindow.Create(qPlatform::GetApplicationName());
    if (g_bWindowFailed)
        qPlatform::MessageBoxOk("The window could not be opened.", "Zorb", "");
}
static qCGlobalFunction _qZorbStandInWindow_GlobFunc(&_qZorbStandInWindow, qSGlobalFunctionPriority::Engine);
