// The render window on the shell's window, view and context. Displays and
// modes come from the screen devices (so tests see a fixed display list);
// fades, display capture and the surface backing size have no counterpart on
// this platform and are left out.
#include "Common/GlEngine/qGlRenderWindow.h"

#include "Common/Engine/qEngine.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/qScreenDevice.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Platform/Shell/PfDisplay.h"
#include "Platform/Shell/PfShell.h"

qCTStr<char> const qCGlRenderWindow::c_sRenderWindowDefaultTitle("QEngine");
// Moves together with g_pCurrentGlStates: SetCurrent sets both and CloseOpenGLWindow clears both,
// so the cache in use belongs to the current window.
qCGlRenderWindow* qCGlRenderWindow::s_pCurrentGlRenderWindow = nullptr;
unsigned int qCGlRenderWindow::s_uShellCallbackHolders = 0;
bool g_glContextIsInitialized = false;

namespace
{
// These are bit masks to be or-ed: a resizable window with a title bar gets 7 | 8 = 15.
constexpr unsigned int c_uStyleBorderless = 0;
constexpr unsigned int c_uStyleWindowed = 7;    // titled, closable, miniaturisable
constexpr unsigned int c_uStyleResizable = 8;

// The first display named a_rsName, or with an empty name the main one.
qCScreenDevice const* _qFindDisplay(qCTVector<qCScreenDevice> const& a_rvDevices, qCTStr<char> const& a_rsName)
{
    // A name that matches nothing gives null; there is no fallback to the main display, so callers
    // have to handle a missing one.
    for (unsigned int i = 0; i < a_rvDevices.GetLength(); ++i)
    {
        qCScreenDevice const& roDevice = a_rvDevices[i];
        if (a_rsName.GetLength() ? roDevice.m_sName == a_rsName : roDevice.m_bMain)
            return &roDevice;
    }
    return nullptr;
}

// Half the room a window of a_uSize leaves on a display of a_uDisplay; negative
// when the window is the larger (unsigned halves would wrap far off the desk).
int _qHalfFreeSpace(unsigned int a_uDisplay, unsigned int a_uSize)
{
    // A 1280 wide window on a 1920 wide display leaves 320 on each side; a 2560 wide one gives
    // -320 and hangs over both edges equally.
    return int((int64_t(a_uDisplay) - int64_t(a_uSize)) / 2);
}

qIEngine* _qEngine()
{
    return *qIEngine::_GrabPointer();
}

bool _qIsShuttingDown()
{
    // Without an engine the answer is false, so flushing and swapping still work before one
    // exists.
    qIEngine const* const pEngine = _qEngine();
    return pEngine && pEngine->IsShuttingDown();
}
} // namespace

qCGlRenderWindow::~qCGlRenderWindow()
{
    Close();
    // A window that failed half-way may still hold its modes.
    Pf::ReleaseDisplayMode(m_pDesktopMode);
    Pf::ReleaseDisplayMode(m_pTargetMode);
}

bool qCGlRenderWindow::Create(qCUIWindowMgr& a_roUIWindowMgr, qCUInt2 const& a_roSize, bool a_bFullScreen,
                              qCTStr<char> const& a_rsDisplayName, bool a_bResizable, bool)
{
    // Create settles size and position first, then makes the window, and only then adds the
    // desktop, the state cache and the graphics view, which all need a working window or its final
    // size.
    qCTVector<qCScreenDevice> vDevices;
    qCScreenDevice::Enum(vDevices, false);
    qCScreenDevice const* const pDisplay = _qFindDisplay(vDevices, a_rsDisplayName);
    qCUInt2 u2Size = a_roSize;
    qCInt2 i2Position;
    if (pDisplay && a_bFullScreen)
    {
        // A zero in either dimension asks for the display's full size.
        if (u2Size.m_uX == 0 || u2Size.m_uY == 0)
            u2Size = pDisplay->m_u2Size;
        i2Position = pDisplay->m_oBounds.m_i2TopLeft;
    }
    else if (pDisplay)
    {
        // Multiplying before dividing keeps the integer result exact enough: 1920 by 1080 gives
        // 1728 by 972, centred 96 and 54 from the display's origin.
        if (u2Size.m_uX == 0 || u2Size.m_uY == 0)
            u2Size = qCUInt2(pDisplay->m_u2Size.m_uX * 90u / 100u, pDisplay->m_u2Size.m_uY * 90u / 100u);
        qCInt2 const& ri2Origin = pDisplay->m_oBounds.m_i2TopLeft;
        i2Position = qCInt2(ri2Origin.m_iX + _qHalfFreeSpace(pDisplay->m_u2Size.m_uX, u2Size.m_uX),
                            ri2Origin.m_iY + _qHalfFreeSpace(pDisplay->m_u2Size.m_uY, u2Size.m_uY));
    }

    m_pUIWindowMgr = &a_roUIWindowMgr;
    m_oPixelSize = CreateAndShowOpenGLWindow(c_sRenderWindowDefaultTitle, i2Position.m_iX, i2Position.m_iY, u2Size.m_uX,
                                             u2Size.m_uY, GL_RGBA, false, a_bFullScreen, a_bResizable, a_rsDisplayName);
    // A failure shows as a null window, because _Fail has already reported it and
    // CloseOpenGLWindow has deleted whatever was built.
    if (!m_pMacWindow)
        return false;

    m_pDesktop = a_roUIWindowMgr._AddDesktop(this);
    if (m_pDesktop)
        m_pDesktop->SetSize(int(m_oPixelSize.m_uX), int(m_oPixelSize.m_uY), true);

    // The new window must be current while its state cache is initialised. A window that was
    // current before gets its place back at the end; the first window stays current.
    qCGlRenderWindow* const pPrevious = s_pCurrentGlRenderWindow;
    SetCurrent();
    m_oStates.Init();

    m_pGfxView = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
    if (m_pGfxView.Get())
        m_pGfxView->SetSize(m_oPixelSize);
    OnResize(m_oPixelSize.m_uX, m_oPixelSize.m_uY);

    if (pPrevious)
        pPrevious->SetCurrent();
    return true;
}

void qCGlRenderWindow::FindDisplayModes(qCInt2& a_ri2Position, qCUInt2& a_ru2Size, qCTStr<char> const& a_rsDisplayName,
                                        bool& a_rbFullScreen)
{
    qCTVector<qCScreenDevice> vDevices;
    qCScreenDevice::Enum(vDevices, false);
    // The windowed case takes no display modes, so both mode pointers stay null and closing later
    // skips the full-screen exit. An empty name picks the first display listed here, not the main
    // one.
    if (!a_rbFullScreen)
    {
        qCScreenDevice const* pDisplay = nullptr;
        for (unsigned int i = 0; i < vDevices.GetLength() && !pDisplay; ++i)
            if (a_rsDisplayName.GetLength() == 0 || vDevices[i].m_sName == a_rsDisplayName)
                pDisplay = &vDevices[i];
        if (pDisplay)
        {
            if (a_ru2Size.m_uX == 0 || a_ru2Size.m_uY == 0)
                a_ru2Size = pDisplay->m_u2Size;
            a_ri2Position.m_iX += _qHalfFreeSpace(pDisplay->m_u2Size.m_uX, a_ru2Size.m_uX);
            a_ri2Position.m_iY += _qHalfFreeSpace(pDisplay->m_u2Size.m_uY, a_ru2Size.m_uY);
            m_bHasDisplay = true;
            m_uDisplayId = pDisplay->m_uDisplayId;
        }
        return;
    }

    qCScreenDevice const* const pDisplay = _qFindDisplay(vDevices, a_rsDisplayName);
    bool bCurrentFits = false;
    unsigned int uFrequencyLimit = 0xFFFFFFFFu;
    if (pDisplay)
    {
        if (a_ru2Size.m_uX == 0 || a_ru2Size.m_uY == 0)
            a_ru2Size = pDisplay->m_u2Size;
        // When the display already runs at the wanted size in 32 bits, no mode search is needed.
        bCurrentFits = pDisplay->m_u2Size == a_ru2Size && pDisplay->m_uDepth == 32;
        // The limit starts unbounded and drops to the display's present rate when that is known; a
        // rate of 0 means unknown. The configuration can then replace it.
        if (pDisplay->m_uRefreshRate != 0)
            uFrequencyLimit = pDisplay->m_uRefreshRate;
    }
    if (qIEngine* const pEngine = _qEngine())
        pEngine->GrabEngineConfigFile().ReadUInt("Render", "MaxScreenFrequency", uFrequencyLimit);

    bool bQualified = bCurrentFits;
    if (pDisplay)
    {
        m_bHasDisplay = true;
        m_uDisplayId = pDisplay->m_uDisplayId;
        // Drops references from an earlier call before taking new ones. On the first call both
        // pointers are still null.
        Pf::ReleaseDisplayMode(m_pDesktopMode);
        Pf::ReleaseDisplayMode(m_pTargetMode);
        m_pDesktopMode = Pf::CopyCurrentDisplayMode(m_uDisplayId);
        // Retained separately, so each pointer owns one reference and can be released without
        // regard to the other. Unless a better mode is found, full screen runs in the desktop's
        // own mode.
        m_pTargetMode = Pf::RetainDisplayMode(m_pDesktopMode);
        if (!bCurrentFits)
        {
            qCTVector<qCScreenResolution> vModes;
            pDisplay->EnumAvailableResolutions(vModes, false, 32, qCUInt2(0, 0));
            qCScreenResolution const* pBest = nullptr;
            for (unsigned int i = 0; i < vModes.GetLength(); ++i)
            {
                // Wants the exact size and the highest rate within the limit: of 60, 75 and 120
                // with a limit of 75 it takes 75. Equal rates keep the first one listed.
                qCScreenResolution const& roMode = vModes[i];
                if (roMode.m_u2Size == a_ru2Size && roMode.m_uRefreshRate <= uFrequencyLimit &&
                    (!pBest || roMode.m_uRefreshRate > pBest->m_uRefreshRate))
                    pBest = &roMode;
            }
            if (pBest)
            {
                bQualified = true;
                // A match without a mode handle still qualifies, and the target then stays the
                // desktop mode.
                if (pBest->m_pMode)
                {
                    Pf::ReleaseDisplayMode(m_pTargetMode);
                    m_pTargetMode = Pf::RetainDisplayMode(pBest->m_pMode);
                }
            }
        }
    }
    if (!pDisplay || !bQualified)
    {
        // Without a display or a fitting mode the request turns into a window as large as the main
        // display. Modes taken above are kept, so a non-null mode does not prove full screen.
        a_rbFullScreen = false;
        for (unsigned int i = 0; i < vDevices.GetLength(); ++i)
            if (vDevices[i].m_bMain)
            {
                a_ru2Size = vDevices[i].m_u2Size;
                break;
            }
    }
}

qCUInt2 qCGlRenderWindow::CreateAndShowOpenGLWindow(qCTStr<char> const& a_rsTitle, int a_iX, int a_iY,
                                                    unsigned int a_uWidth, unsigned int a_uHeight, unsigned int,
                                                    bool, bool a_bFullScreen, bool a_bResizable,
                                                    qCTStr<char> const& a_rsDisplayName)
{
    // Works on copies, since FindDisplayModes may change the position, the size and even the
    // full-screen choice, while the arguments keep what was asked for. They are compared below,
    // and the asked size is what gets returned.
    bool bFullScreen = a_bFullScreen;
    qCInt2 i2Position(a_iX, a_iY);
    qCUInt2 u2Size(a_uWidth, a_uHeight);
    FindDisplayModes(i2Position, u2Size, a_rsDisplayName, bFullScreen);

    // Asked for full screen at a size the display did not give: the surface
    // keeps the asked size, so the window must keep its size too.
    bool bResizable = a_bResizable;
    if (a_bFullScreen && (u2Size.m_uX != a_uWidth || u2Size.m_uY != a_uHeight))
        bResizable = false;

    // The style follows the outcome, not the request, so a full-screen request that fell back gets
    // a title bar.
    m_uStyleMask = bFullScreen ? c_uStyleBorderless : c_uStyleWindowed;
    m_i2Position = i2Position;
    // Colour 32, depth 32, GL 3.2 core; the window system's resizing follows the view's.
    m_pMacWindow = new qCMacWindow(i2Position.m_iX, i2Position.m_iY, u2Size.m_uX, u2Size.m_uY,
                                   m_uStyleMask | (bResizable ? c_uStyleResizable : 0u), 32, 32);
    // Checked before the view is made, because the view is built on this window.
    if (!m_pMacWindow->IsValid())
    {
        _Fail("the window system refused the window or its OpenGL 3.2 context");
        return qCUInt2();
    }
    m_pView = new qCMacGlView(*m_pMacWindow);
    m_pMacWindow->SetContentView(m_pView);


    // Loading the GL functions and reading the framebuffer binding below both need a current
    // context.
    if (!m_pView->MakeCurrentContext())
    {
        _Fail("its OpenGL context cannot be made current");
        return qCUInt2();
    }
    // A filled GetError entry marks the function table as loaded, so later windows skip this step.
    if (!g_oGl.GetError)
    {
        char const* szMissing = nullptr;
        if (!qGlLoadDispatch(&szMissing))
        {
            qCTString<char> sWhy("the OpenGL driver lacks ");
            sWhy += szMissing;
            _Fail(sWhy.m_sz);
            return qCUInt2();
        }
    }
    g_glContextIsInitialized = true;
    // The shell's callbacks are process-wide: they stay while any window holds them.
    if (!m_bHoldsShellCallbacks)
    {
        // The flag lets a window count once only, and closing lowers the count only for a window
        // that raised it. A window that failed before this point never holds the callbacks.
        m_bHoldsShellCallbacks = true;
        ++s_uShellCallbackHolders;
        qMac::SetShutDownPf(&_ShutDown);
        qMac::SetSetAppActivePf(&_SetAppActive);
        qMac::SetHandleInputEventPf(&qInput_HandleInputEvent);
    }

    m_bFullscreen = bFullScreen;
    m_iSurfaceWidth = int(a_uWidth);
    m_iSurfaceHeight = int(a_uHeight);

    m_pView->SetFullscreen(bFullScreen);
    m_pView->SetSizeable(bResizable);

    if (!bFullScreen)
    {
        // The window system's centring, on the display the window was placed on.
        qCTVector<qCScreenDevice> vDevices;
        // Sets the final position outright from the display's origin and the window's actual size,
        // replacing the one the window was created with. Without a chosen display the main one is
        // used.
        qCScreenDevice::Enum(vDevices, false);
        for (unsigned int i = 0; i < vDevices.GetLength(); ++i)
            if (m_bHasDisplay ? vDevices[i].m_uDisplayId == m_uDisplayId : vDevices[i].m_bMain)
            {
                qCScreenDevice const& roDisplay = vDevices[i];
                qCInt2 const& ri2Origin = roDisplay.m_oBounds.m_i2TopLeft;
                m_i2Position = qCInt2(ri2Origin.m_iX + _qHalfFreeSpace(roDisplay.m_u2Size.m_uX, u2Size.m_uX),
                                      ri2Origin.m_iY + _qHalfFreeSpace(roDisplay.m_u2Size.m_uY, u2Size.m_uY));
                m_pMacWindow->SetFrameTopLeftPoint(m_i2Position.m_iX, m_i2Position.m_iY);
                break;
            }
    }
    m_pMacWindow->SetHidesOnDeactivate(bFullScreen);
    m_pMacWindow->SetTitle(a_rsTitle);
    m_pView->SetPGlRenderWindow(this);

    GLint iFramebuffer = 0;
    // The window's framebuffer need not be 0, so its name is read now, while it is still bound and
    // before any render target has replaced it.
    g_oGl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &iFramebuffer);
    g_iMacDefaultFbo = iFramebuffer;

    if (bFullScreen)
    {
        EnterFullscreen();
        if (m_bHasDisplay)
        {
            // The cursor starts in the middle of the window as the shell measures it, for example
            // at 960, 540 in 1920 by 1080.
            int iWidth = 0, iHeight = 0;
            Pf::GetWindowSize(m_pMacWindow->_GetPfWindow(), iWidth, iHeight);
            m_i2CursorStart = qCInt2(iWidth / 2, iHeight / 2);
            Pf::WarpMouseInWindow(m_pMacWindow->_GetPfWindow(), m_i2CursorStart.m_iX, m_i2CursorStart.m_iY);
        }
    }
    return qCUInt2(a_uWidth, a_uHeight);
}

bool qCGlRenderWindow::_Fail(char const* a_szWhy)
{
    // Usable at any stage of creation, since CloseOpenGLWindow checks for a missing view or
    // window. Callers return an empty size and leave it to Create to notice the null window.
    qCTString<char> sMessage("Cannot create the render window: ");
    sMessage += a_szWhy;
    sMessage += ".";
    qPlatform::MessageBoxOk(sMessage.m_sz, "Graphics error", nullptr);
    CloseOpenGLWindow();
    return false;
}

void qCGlRenderWindow::Close()
{
    // Listeners are told while the window and its context still exist. A second call, or one after
    // a failed creation, sends no signal and only clears the desktop.
    if (m_pMacWindow)
    {
        m_oClosedSignal.Call(*this);
        ClearCurrentContext();
        CloseOpenGLWindow();
    }
    _ClearDesktop();
}

void qCGlRenderWindow::_ClearDesktop()
{
    // Both pointers are dropped afterwards, so repeated calls do nothing more. GetGfxView
    // dereferences the view and must not be used from here on.
    if (m_pDesktop && m_pUIWindowMgr)
        m_pUIWindowMgr->_RemoveDesktop(*m_pDesktop);
    m_pDesktop = nullptr;
    m_pGfxView = qCTResourcePtr<qCGfxView>();
}

void qCGlRenderWindow::CloseOpenGLWindow()
{
    if (m_bHoldsShellCallbacks)
    {
        m_bHoldsShellCallbacks = false;
        // With two windows open, closing the first takes the count from 2 to 1 and keeps the
        // callbacks; the last one removes them.
        if (--s_uShellCallbackHolders == 0)
        {
            qMac::SetShutDownPf(nullptr);
            qMac::SetSetAppActivePf(nullptr);
            qMac::SetHandleInputEventPf(nullptr);
        }
    }
    if (m_pMacWindow)
        m_pMacWindow->OrderOut();
    // The desktop mode is released only after leaving full screen, because ExitFullscreen hands it
    // back to the window, and that in turn needs the view, which is deleted further down.
    if (m_pDesktopMode)
    {
        ExitFullscreen();
        Pf::ReleaseDisplayMode(m_pDesktopMode);
        m_pDesktopMode = nullptr;
    }
    Pf::ReleaseDisplayMode(m_pTargetMode);
    m_pTargetMode = nullptr;
    m_bHasDisplay = false;
    m_uDisplayId = 0;
    if (m_pMacWindow)
    {
        // The view loses its pointer to this object and the window its pointer to the view before
        // either is deleted, so neither can reach something already gone.
        if (m_pView)
            m_pView->SetPGlRenderWindow(nullptr);
        ClearCurrentContext();
        m_pMacWindow->SetContentView(nullptr);
        delete m_pView;
        delete m_pMacWindow;
        m_pView = nullptr;
        m_pMacWindow = nullptr;
    }
    // Nothing may draw through a closed window's context or cache.
    if (s_pCurrentGlRenderWindow == this)
    {
        s_pCurrentGlRenderWindow = nullptr;
        g_pCurrentGlStates = nullptr;
    }
}

bool qCGlRenderWindow::IsActive() const
{
    // m_bAppActive starts false, so a new window is inactive until SetAppActive says otherwise. A
    // window on the desktop must also be the key window, while a full-screen one must have really
    // entered full screen.
    if (!m_bAppActive || m_bMiniaturized)
        return false;
    if (!m_bFullscreen && !IsKeyWindow())
        return false;
    return m_bFullscreen ? m_bFullscreenActive : true;
}

bool qCGlRenderWindow::IsKeyWindow() const
{
    if (m_bFullscreen)
        return true;
    qCMacApplication const* const pApplication = qCMacApplication::SharedApplication();
    return m_pMacWindow && pApplication && pApplication->GetKeyWindow() == m_pMacWindow;
}

void qCGlRenderWindow::OrderFront()
{
    if (m_pMacWindow)
        m_pMacWindow->OrderFront();
}

void qCGlRenderWindow::DoHide()
{
    if (m_pMacWindow)
        m_pMacWindow->OrderOut();
}

void qCGlRenderWindow::SetTitle(qCTStr<char> const& a_rsTitle)
{
    // Before creation the title reaches just the base and the state cache; the native window is
    // later created with the default title.
    qIRenderWindow::SetTitle(a_rsTitle);
    if (m_pMacWindow)
        m_pMacWindow->SetTitle(a_rsTitle);
    m_oStates.SetTitle(a_rsTitle);
}

void qCGlRenderWindow::Flush()
{
    if (m_bPresenting && !_qIsShuttingDown() && m_pMacWindow)
        g_oGl.Flush();
}

void qCGlRenderWindow::SwapBuffer()
{
    if (m_bPresenting && !_qIsShuttingDown() && m_pView)
        m_pView->FlushBuffer();
}

void qCGlRenderWindow::SetCurrent()
{
    // Returns without touching the context when this window already counts as current.
    // ClearCurrentContext does not reset that mark, so after it the context comes back through
    // MakeCurrentContext, not through here.
    if (s_pCurrentGlRenderWindow == this)
        return;
    s_pCurrentGlRenderWindow = this;
    g_pCurrentGlStates = &m_oStates;
    MakeCurrentContext();
}

void qCGlRenderWindow::MakeCurrentContext()
{
    if (m_pView)
        m_pView->MakeCurrentContext();
}

void qCGlRenderWindow::ClearCurrentContext()
{
    Pf::ClearCurrentContext();
}

void qCGlRenderWindow::OnResize(unsigned int a_uWidth, unsigned int a_uHeight)
{
    qCUInt2 const u2Size(a_uWidth, a_uHeight);
    // An empty size keeps the last usable one, and an unchanged size is not passed on to the view
    // and the desktop again.
    if (a_uWidth == 0 || a_uHeight == 0 || u2Size == m_oPixelSize)
        return;
    m_oPixelSize = u2Size;
    if (m_pGfxView.Get())
        m_pGfxView->SetSize(u2Size);
    if (m_pDesktop)
        m_pDesktop->SetSize(int(a_uWidth), int(a_uHeight), true);
}

void qCGlRenderWindow::SetVSync(int a_iSwap)
{
    if (m_pView)
        m_pView->SetVSync(a_iSwap);
}

void qCGlRenderWindow::DoMiniaturize()
{
    // Full screen is left first, but m_bFullscreen stays set, which is how DidDeminiaturize knows
    // to enter it again.
    if (m_pDesktopMode)
        ExitFullscreen();
    if (m_pMacWindow)
        m_pMacWindow->Miniaturize();
}

void qCGlRenderWindow::DidDeminiaturize()
{
    // A full-screen request that fell back to a window keeps its modes, but
    // stays a window.
    if (m_bFullscreen && m_pTargetMode)
        EnterFullscreen();
    m_bMiniaturized = false;
}

void qCGlRenderWindow::SetAppActive(bool a_bActive)
{
    // Set before the focus calls, so that anything asking IsActive during them gets the new
    // answer.
    m_bAppActive = a_bActive;
    if (a_bActive)
        _GainFocus();
    else
        _LooseFocus();
}

void qCGlRenderWindow::EnterFullscreen()
{
    if (!m_pView || m_pView->IsInFullScreenMode())
        return;
    // The mode is handed over before the view switches, so the window goes full screen in the
    // target mode. Calling this again while in full screen does nothing.
    _SetVideoMode(m_pTargetMode, true);
    m_pView->EnterFullScreenMode();
    m_bFullscreenActive = true;
}

void qCGlRenderWindow::ExitFullscreen()
{
    if (!m_pView || !m_pView->IsInFullScreenMode())
        return;
    // Cleared before the switch, so IsActive already answers false while the display changes back.
    m_bFullscreenActive = false;
    _SetVideoMode(m_pDesktopMode, false);
    m_pView->ExitFullScreenMode();
}

void qCGlRenderWindow::_SetVideoMode(Pf::DisplayMode* a_pMode, bool)
{
    // The window system switches the display when the window goes full
    // screen on this mode, and back when it leaves; nothing is captured.
    if (m_pMacWindow)
        Pf::SetWindowDisplayMode(m_pMacWindow->_GetPfWindow(), a_pMode);
}

bool qCGlRenderWindow::_ShutDown()
{
    // Reaches the engine through its global pointer because the callback carries no window.
    // Without an engine nothing is shut down, and the answer is false in both cases.
    if (qIEngine* const pEngine = _qEngine())
        pEngine->ForceShutDownOnBruteExit(false);
    return false;
}

void qCGlRenderWindow::_SetAppActive(bool a_bActive)
{
    qIRenderWindowMgr* const pManager = GrabSingleRenderWindowMgr();
    // Only the first render window hears about activation. A missing manager, a missing window or
    // a window of another type all end in a null cast and are ignored.
    qIRenderWindow* const pMain = pManager ? pManager->GetFirstRenderWindow() : nullptr;
    if (qCGlRenderWindow* const pWindow = dynamic_cast<qCGlRenderWindow*>(pMain))
        pWindow->SetAppActive(a_bActive);
}
