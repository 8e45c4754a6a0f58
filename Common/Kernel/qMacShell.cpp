// The application, its delegate, the window and the OpenGL view on the
// platform layer's windows and event records.
#include "Common/Kernel/qMacShell.h"

#include <cctype>
#include <new>

#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Platform/Shell/PfShell.h"

namespace
{
// Set by _Create and cleared by _Destroy. Null means there is no application, and the event pump
// compares it with its own object to notice that a handler destroyed it.
qCMacApplication* s_pSharedApplication = nullptr;
// Borrowed from the caller of SetInputWheelStep and shared by all views; while it is null, wheel
// events are dropped.
int* s_piInputWheelStep = nullptr;
// One choice for all views, recorded by the latest ForceUpdateCursor call; null when that call
// found no system cursor object.
qPlatform::qCustomCursor* s_pCurrentCursor = nullptr;

// Full screen with hidden menu bar and hidden dock.
constexpr unsigned int c_uFullScreenPresentationOptions = 1024 + 8 + 2;

// Selects what the pump shows to the input callback before dispatch. Moves, wheel steps and window
// events skip the callback and go only to SendEvent.
bool _qIsInputEvent(Pf::EEventKind a_eKind)
{
    switch (a_eKind)
    {
    case Pf::EEventKind::KeyDown:
    case Pf::EEventKind::KeyUp:
    case Pf::EEventKind::FlagsChanged:
    case Pf::EEventKind::MouseDown:
    case Pf::EEventKind::MouseUp:
        return true;
    default:
        return false;
    }
}

// The characters of the key, ignoring case, are exactly the one letter.
bool _qIsKeyLetter(Pf::Event const& a_rEvent, char a_cLetter)
{
    // Only the event's character is lowered, so a_cLetter must be lower case: 'H' in the event
    // matches 'h'. The zero test on the second character rejects longer text, and empty text
    // cannot match a letter. The unsigned cast is needed because tolower is undefined for negative
    // character values.
    return a_rEvent.szChars[1] == 0 &&
           std::tolower(static_cast<unsigned char>(a_rEvent.szChars[0])) == static_cast<unsigned char>(a_cLetter);
}
} // namespace

qPlatform::qCustomCursor* _qMacGetCurrentCursor()
{
    return s_pCurrentCursor;
}

// Delegate ------------------------------------------------------------------------

void qCMacAppDelegate::ApplicationDidBecomeActive()
{
    qMac::SetAppActive(true);
}

void qCMacAppDelegate::ApplicationWillResignActive()
{
    qMac::SetAppActive(false);
}

bool qCMacAppDelegate::ApplicationShouldTerminate()
{
    // Both termination questions go to the same callback, so closing the last window can ask it
    // twice, first in _RemoveWindow and then in Terminate.
    return qMac::ShutDown();
}

bool qCMacAppDelegate::ApplicationShouldTerminateAfterLastWindowClosed()
{
    return qMac::ShutDown();
}

// Application ----------------------------------------------------------------------

qCMacApplication* qCMacApplication::SharedApplication()
{
    return s_pSharedApplication;
}

qCMacApplication* qCMacApplication::_Create()
{
    if (!s_pSharedApplication)
    {
        // Placement new in an allocator block; _Destroy has to release it with the same size and
        // alignment.
        void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCMacApplication), alignof(qCMacApplication));
        s_pSharedApplication = new (pBlock) qCMacApplication();
    }
    return s_pSharedApplication;
}

void qCMacApplication::_Destroy()
{
    qCMacApplication* const pApplication = s_pSharedApplication;
    if (!pApplication)
        return;
    // Cleared before the destructor runs, so code reached from the destructor finds no application
    // instead of a half-destroyed one.
    s_pSharedApplication = nullptr;
    pApplication->~qCMacApplication();
    qCBasicAllocator::Deallocate(pApplication, sizeof(qCMacApplication), alignof(qCMacApplication));
}

void qCMacApplication::DidFinishLaunching()
{
    // Set before the windows are notified, so a window that closes itself while showing already
    // counts in the last-window check of _RemoveWindow.
    m_bFinishedLaunching = true;
    // A window may close itself while showing: walk a copy.
    qCTVector<qCMacWindow*, qCBasicAllocator, 0> const vpWindows(m_vpWindows);
    for (unsigned int i = 0; i < vpWindows.GetLength(); ++i)
        vpWindows[i]->ApplicationDidFinishLaunchingNotification();
    // With no window manager nothing else activates the application: the
    // first (main) window takes the focus.
    if (m_vpWindows.GetLength())
    {
        // Taken from the live list, because the walk above may have removed windows that the copy
        // still names.
        m_pKeyWindow = m_vpWindows[0];
        Pf::FocusWindow(m_vpWindows[0]->_GetPfWindow());
    }
}

void qCMacApplication::PeekTranslateDispatchMessage()
{
    // When not running it returns before polling, so this call takes no events from the platform's
    // queue.
    if (!m_bRunning)
        return;
    Pf::Event oEvent;
    while (Pf::PollEvent(oEvent))
    {
        // The callback gets the address of the loop's own record, which the next poll overwrites,
        // so it must copy whatever it wants to keep.
        if (_qIsInputEvent(oEvent.kind))
            qMac::HandleInputEvent(&oEvent);
        SendEvent(oEvent);
        // A handler may have ended the application (PreReturn from a callback
        // is a caller error, but the pump must not touch a destroyed object).
        if (s_pSharedApplication != this)
            return;
    }
}

// A non-zero id must match exactly and gives null for an unknown window, with no fallback. Id 0
// means no particular window and goes to the key window, then to the first one, then to null.
qCMacWindow* qCMacApplication::_TargetWindow(Pf::Event const& a_rEvent) const
{
    if (a_rEvent.uWindowId)
        return FindWindow(a_rEvent.uWindowId);
    return m_pKeyWindow ? m_pKeyWindow : (m_vpWindows.GetLength() ? m_vpWindows[0] : nullptr);
}

// Works in two stages: focus and quit events concern the application and are handled even without
// a window or view, while everything after them needs the target window's content view and is
// dropped without one.
void qCMacApplication::SendEvent(Pf::Event const& a_rEvent)
{
    qCMacWindow* const pWindow = _TargetWindow(a_rEvent);
    // An event for a window that is not ours (a closed one, another
    // program's) belongs to no window here.
    if (a_rEvent.uWindowId && !pWindow)
        return;
    qCMacGlView* const pView = pWindow ? pWindow->GetContentView() : nullptr;
    switch (a_rEvent.kind)
    {
    // The key window changes only when a target was found, but the delegate learns of the
    // activation in either case.
    case Pf::EEventKind::FocusGained:
        if (pWindow)
            m_pKeyWindow = pWindow;
        if (m_pDelegate)
            m_pDelegate->ApplicationDidBecomeActive();
        return;
    case Pf::EEventKind::FocusLost:
        if (m_pDelegate)
            m_pDelegate->ApplicationWillResignActive();
        return;
    case Pf::EEventKind::Quit:
        Terminate();
        return;
    default:
        break;
    }
    if (!pView)
        return;
    switch (a_rEvent.kind)
    {
    case Pf::EEventKind::KeyDown:
        // A Command combination is offered as a shortcut first, and only one that was not consumed
        // goes on to KeyDown. Command+H in full screen, for example, is declined and arrives as an
        // ordinary key. The matching key up is dispatched regardless.
        if ((a_rEvent.uModifiers & Pf::c_uModCommand) && pView->PerformKeyEquivalent(a_rEvent))
            return;
        pView->KeyDown(a_rEvent);
        return;
    case Pf::EEventKind::KeyUp:
        pView->KeyUp(a_rEvent);
        return;
    case Pf::EEventKind::FlagsChanged:
        pView->FlagsChanged(a_rEvent);
        return;
    case Pf::EEventKind::MouseDown:
        if (a_rEvent.uButton == Pf::c_uButtonLeft)
            pView->MouseDown(a_rEvent);
        else if (a_rEvent.uButton == Pf::c_uButtonRight)
            pView->RightMouseDown(a_rEvent);
        else
            pView->OtherMouseDown(a_rEvent);
        return;
    case Pf::EEventKind::MouseUp:
        if (a_rEvent.uButton == Pf::c_uButtonLeft)
            pView->MouseUp(a_rEvent);
        else if (a_rEvent.uButton == Pf::c_uButtonRight)
            pView->RightMouseUp(a_rEvent);
        else
            pView->OtherMouseUp(a_rEvent);
        return;
    case Pf::EEventKind::MouseMove:
    {
        // The buttons are asked from the platform, and one handler is chosen with left before
        // right before the rest. With left and right both held the mask is 3 and MouseDragged is
        // called; with only the middle button it is 4 and OtherMouseDragged is called.
        unsigned int const uButtons = Pf::PressedMouseButtons();
        if (uButtons & (1u << Pf::c_uButtonLeft))
            pView->MouseDragged(a_rEvent);
        else if (uButtons & (1u << Pf::c_uButtonRight))
            pView->RightMouseDragged(a_rEvent);
        else if (uButtons)
            pView->OtherMouseDragged(a_rEvent);
        else
            pView->MouseMoved(a_rEvent);
        return;
    }
    case Pf::EEventKind::Wheel:
        pView->ScrollWheel(a_rEvent);
        return;
    case Pf::EEventKind::WindowResized:
        pView->WindowDidResize(a_rEvent);
        return;
    case Pf::EEventKind::WindowMinimized:
        // pWindow cannot be null here, since pView came from it. The flag makes repeated minimise
        // events notify the view once, until a restore clears it.
        if (!pWindow->IsMiniaturized())
        {
            pWindow->_SetMiniaturized(true);
            pView->WindowWillMiniaturize();
        }
        return;
    case Pf::EEventKind::WindowRestored:
        // Restored from a maximised state is not a deminiaturisation.
        if (pWindow->IsMiniaturized())
        {
            pWindow->_SetMiniaturized(false);
            pView->WindowDidDeminiaturize();
        }
        return;
    case Pf::EEventKind::WindowClose:
        // The returned false is not used: a close request destroys no window here and only asks
        // the application to terminate.
        pView->WindowShouldClose();
        return;
    default:
        return;
    }
}

void qCMacApplication::Terminate()
{
    // A refusal simply returns, so callers must be ready to continue. Without a delegate nobody
    // can refuse and the exit follows at once.
    if (m_pDelegate && !m_pDelegate->ApplicationShouldTerminate())
        return;
    qPlatform::ExitProcess(0);
}

void qCMacApplication::Hide()
{
    // Minimises the windows instead of hiding them. Their miniaturized state is updated by
    // SendEvent when the minimise event arrives.
    for (unsigned int i = 0; i < m_vpWindows.GetLength(); ++i)
        m_vpWindows[i]->Miniaturize();
}

qCMacWindow* qCMacApplication::FindWindow(uint32_t a_uWindowNumber) const
{
    for (unsigned int i = 0; i < m_vpWindows.GetLength(); ++i)
        if (m_vpWindows[i]->GetWindowNumber() == a_uWindowNumber)
            return m_vpWindows[i];
    return nullptr;
}

void qCMacApplication::_AddWindow(qCMacWindow& a_rWindow)
{
    // The list only borrows the window; the window's destructor takes it out again through
    // _RemoveWindow.
    m_vpWindows.AddParam(&a_rWindow);
}

void qCMacApplication::_RemoveWindow(qCMacWindow& a_rWindow)
{
    // A window that was never registered, such as one created before the application, stops here
    // and cannot trigger the last-window check.
    if (!m_vpWindows.FindAndRemove(&a_rWindow))
        return;
    // Keeps the key window from pointing at a destroyed object, as events without a window id are
    // sent to it.
    if (m_pKeyWindow == &a_rWindow)
        m_pKeyWindow = m_vpWindows.GetLength() ? m_vpWindows[0] : nullptr;
    // Before launching has finished, closing the only window does not end the program, so start-up
    // may create and discard windows. The callback behind the question is asked again inside
    // Terminate and has to agree both times.
    if (m_vpWindows.GetLength() == 0 && m_bFinishedLaunching && m_pDelegate &&
        m_pDelegate->ApplicationShouldTerminateAfterLastWindowClosed())
        Terminate();
}

// Window ---------------------------------------------------------------------------

qCMacWindow::qCMacWindow(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uStyleMask)
{
    // The false marks the position as unset, so the two zeros are placeholders and not a request
    // for the top left corner.
    _Create(0, 0, false, a_uWidth, a_uHeight, a_uStyleMask, 0, 32);
}

qCMacWindow::qCMacWindow(int a_iX, int a_iY, unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uStyleMask,
                         unsigned int a_uColorBits, unsigned int a_uDepthBits)
{
    _Create(a_iX, a_iY, true, a_uWidth, a_uHeight, a_uStyleMask, a_uColorBits, a_uDepthBits);
}

void qCMacWindow::_Create(int a_iX, int a_iY, bool a_bPositioned, unsigned int a_uWidth, unsigned int a_uHeight,
                          unsigned int a_uStyleMask, unsigned int a_uColorBits, unsigned int a_uDepthBits)
{
    Pf::WindowDesc oDesc;
    oDesc.szTitle = "";
    oDesc.iWidth = static_cast<int>(a_uWidth);
    oDesc.iHeight = static_cast<int>(a_uHeight);
    // Bit value 8 makes the window resizable, and a clear bit value 1 makes it borderless. A mask
    // of 9 gives a resizable window with a frame, a mask of 0 a fixed one without.
    oDesc.bResizable = (a_uStyleMask & 8) != 0;
    oDesc.bBorderless = (a_uStyleMask & 1) == 0;
    oDesc.bPositioned = a_bPositioned;
    oDesc.iX = a_iX;
    oDesc.iY = a_iY;
    oDesc.iColorBits = static_cast<int>(a_uColorBits);
    oDesc.iDepthBits = static_cast<int>(a_uDepthBits);
    m_pWindow = Pf::CreateGlWindow(oDesc);
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->_AddWindow(*this);
}

qCMacWindow::~qCMacWindow()
{
    // The view is not deleted here. It loses its render window first, so view handlers that test
    // for one do nothing from now on.
    if (m_pView)
        m_pView->SetPGlRenderWindow(nullptr);
    Pf::Window* const pWindow = m_pWindow;
    // Cleared before the platform window goes, so this object never exposes a handle that is being
    // destroyed.
    m_pWindow = nullptr;
    Pf::DestroyWindow(pWindow);
    // Comes last because removing the final window may go on to terminate the application.
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->_RemoveWindow(*this);
}

void qCMacWindow::DoShow()
{
    Pf::ShowWindow(m_pWindow);
    Pf::FocusWindow(m_pWindow);
    // Makes this the key window at once, without waiting for the focus event, so events without a
    // window id already reach it. OrderFront shows the window without taking the focus or this
    // role.
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->_SetKeyWindow(this);
}

void qCMacWindow::OrderFront()
{
    Pf::ShowWindow(m_pWindow);
}

void qCMacWindow::OrderOut()
{
    Pf::HideWindow(m_pWindow);
}

void qCMacWindow::Miniaturize()
{
    Pf::MinimizeWindow(m_pWindow);
}

void qCMacWindow::SetFrameTopLeftPoint(int a_iX, int a_iY)
{
    Pf::SetWindowPosition(m_pWindow, a_iX, a_iY);
}

void qCMacWindow::SetHidesOnDeactivate(bool a_bHides)
{
    // Hiding on deactivation is done here by minimising the window when it loses the focus.
    Pf::SetMinimizeOnFocusLoss(m_pWindow, a_bHides);
}

void qCMacWindow::SetTitle(qCTStr<char> const& a_rsTitle)
{
    // The view may not be terminated at its length: copy it.
    qCTString<char> const sTitle(qCTStr<char>(a_rsTitle.m_sz, a_rsTitle.GetLength()));
    Pf::SetWindowTitle(m_pWindow, sTitle.m_sz);
}

uint32_t qCMacWindow::GetWindowNumber() const
{
    return Pf::GetWindowId(m_pWindow);
}

// View -----------------------------------------------------------------------------

qCMacGlView::qCMacGlView(qCMacWindow& a_rWindow) : m_pWindow(&a_rWindow)
{
}

qCMacGlView::~qCMacGlView()
{
    // Detaches only if this view is still the current one, so destroying a replaced view leaves
    // its successor in place. The window is dereferenced here and must outlive the view.
    if (m_pWindow->GetContentView() == this)
        m_pWindow->SetContentView(nullptr);
}

bool qCMacGlView::MakeCurrentContext()
{
    return Pf::MakeCurrent(m_pWindow->_GetPfWindow());
}

void qCMacGlView::FlushBuffer()
{
    Pf::SwapBuffers(m_pWindow->_GetPfWindow());
}

void qCMacGlView::SetVSync(int a_iSwap)
{
    // Remembers the last interval so that a repeated request does not reach the platform.
    if (a_iSwap == m_iSwap)
        return;
    m_iSwap = a_iSwap;
    Pf::SetSwapInterval(a_iSwap);
}

bool qCMacGlView::IsInFullScreenMode() const
{
    return Pf::IsFullscreen(m_pWindow->_GetPfWindow());
}

bool qCMacGlView::EnterFullScreenMode()
{
    return Pf::SetFullscreen(m_pWindow->_GetPfWindow(), true);
}

bool qCMacGlView::ExitFullScreenMode()
{
    return Pf::SetFullscreen(m_pWindow->_GetPfWindow(), false);
}

void qCMacGlView::ForceUpdateCursor(bool a_bInside)
{
    if (a_bInside && m_pDefaultCustomCursor)
    {
        // No custom cursor can be made on this platform, so there is no image
        // to hand to the window system; the choice is still recorded.
        if (s_pCurrentCursor != m_pDefaultCustomCursor)
            s_pCurrentCursor = m_pDefaultCustomCursor;
        return;
    }
    // Reached when the pointer is outside or there is no default custom cursor. The platform arrow
    // is requested only if no system cursor object is set; otherwise the choice is just recorded.
    s_pCurrentCursor = m_pSystemCursor;
    if (!m_pSystemCursor)
        Pf::SetSystemCursor(Pf::ESystemCursor::Arrow);
}

void qCMacGlView::WindowDidResize(Pf::Event const& a_rEvent)
{
    if (!m_pGlRenderWindow || !m_bSizeable)
        return;
    // Negative sizes become 0, because a plain conversion to unsigned would turn -1 into
    // 4294967295.
    unsigned int const uWidth = a_rEvent.iWidth > 0 ? static_cast<unsigned int>(a_rEvent.iWidth) : 0u;
    unsigned int const uHeight = a_rEvent.iHeight > 0 ? static_cast<unsigned int>(a_rEvent.iHeight) : 0u;
    // The new size is stored before the redraw is requested, so the redraw is asked for at the new
    // size.
    m_pGlRenderWindow->OnResize(uWidth, uHeight);
    m_pGlRenderWindow->Invalidate();
}

void qCMacGlView::WindowDidDeminiaturize()
{
    if (m_pGlRenderWindow)
        m_pGlRenderWindow->DidDeminiaturize();
}

void qCMacGlView::WindowWillMiniaturize()
{
    if (m_pGlRenderWindow)
        m_pGlRenderWindow->WillMiniaturize();
}

bool qCMacGlView::WindowShouldClose()
{
    if (qCMacApplication* const pApplication = qCMacApplication::SharedApplication())
        pApplication->Terminate();
    // The answer is false even when termination was refused, so a caller never closes the window
    // on its own; the outcome is decided in Terminate.
    return false;
}

unsigned int qCMacGlView::WindowWillUseFullScreenPresentationOptions(unsigned int a_uProposed) const
{
    // In full screen the proposal is replaced entirely, not combined with the fixed options.
    return m_bFullscreen ? c_uFullScreenPresentationOptions : a_uProposed;
}

// True means the key was consumed and SendEvent skips KeyDown; false lets it through as normal
// input. The letters are h to hide, q to quit and m to minimise.
bool qCMacGlView::PerformKeyEquivalent(Pf::Event const& a_rEvent)
{
    // SendEvent has already tested the modifier; this repeats the condition for direct callers.
    if (!(a_rEvent.uModifiers & Pf::c_uModCommand))
        return false;
    qCMacApplication* const pApplication = qCMacApplication::SharedApplication();
    if (_qIsKeyLetter(a_rEvent, 'h'))
    {
        // Hiding a full-screen game would leave the display captured.
        if (!m_pGlRenderWindow || m_pGlRenderWindow->IsFullscreen() || !pApplication)
            return false;
        pApplication->Hide();
        return true;
    }
    if (_qIsKeyLetter(a_rEvent, 'q'))
    {
        if (pApplication)
            pApplication->Terminate();
        // Consumed even if termination was refused or there is no application, so the letter does
        // not reach the game as input.
        return true;
    }
    if (_qIsKeyLetter(a_rEvent, 'm'))
    {
        if (!m_pGlRenderWindow || m_pGlRenderWindow->IsFullscreen())
            return false;
        m_pGlRenderWindow->DoMiniaturize();
        return true;
    }
    return false;
}

void qCMacGlView::ScrollWheel(Pf::Event const& a_rEvent)
{
    // A purely horizontal scroll leaves the stored step as it was. Otherwise only the direction is
    // kept and it overwrites the last one: 0.2 and 3.5 both store 1, and two events in a row do
    // not add up.
    if (a_rEvent.fWheelY == 0.0f || !s_piInputWheelStep)
        return;
    *s_piInputWheelStep = a_rEvent.fWheelY > 0.0f ? 1 : -1;
}

// Scales the event position from window points to the render window's size, passes it on and then
// picks the cursor by whether the position lies inside.
void qCMacGlView::_SetMousePos(Pf::Event const& a_rEvent)
{
    if (!m_pGlRenderWindow)
    {
        ForceUpdateCursor(false);
        return;
    }
    // Event positions are in window points, y down like the render window's.
    int iBoundsWidth = 0, iBoundsHeight = 0;
    Pf::GetWindowSize(m_pWindow->_GetPfWindow(), iBoundsWidth, iBoundsHeight);
    float const fWidth = static_cast<float>(m_pGlRenderWindow->GetWidth());
    float const fHeight = static_cast<float>(m_pGlRenderWindow->GetHeight());
    // With a window 800 points wide and a render width of 1600, an event at 200 becomes 200 * 1600
    // / 800 = 400. If the window reports no width the raw value is used, which avoids dividing by
    // zero.
    float const fX = iBoundsWidth > 0 ? a_rEvent.fX * fWidth / static_cast<float>(iBoundsWidth) : a_rEvent.fX;
    float const fY = iBoundsHeight > 0 ? a_rEvent.fY * fHeight / static_cast<float>(iBoundsHeight) : a_rEvent.fY;
    bool const bInside = fX >= 0.0f && fX <= fWidth && fY >= 0.0f && fY <= fHeight;
    // The position is passed on even when it is outside; only the cursor depends on bInside. The
    // casts cut towards zero, so 12.9 becomes 12.
    m_pGlRenderWindow->SetMousePos(static_cast<int>(fX), static_cast<int>(fY));
    ForceUpdateCursor(bInside);
}

void qCMacGlView::SetInputWheelStep(int* a_piWheelStep)
{
    // The pointer is kept, not the value, so the caller's integer must stay alive until another
    // pointer or null replaces it.
    s_piInputWheelStep = a_piWheelStep;
}
