// The window manager: desktops, the modal stack, focus, delayed deletion,
// the per-frame updates and the injection of mouse, characters and keys.
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Math/qImRenderModule.h"

#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"

// Keeps the state that the window tree shares, such as focus, the modal stack, the tooltip and the
// mouse stealer, valid while windows come and go. DelayDeleteWindow queues a window and
// CallWindowUpdates frees it later, so a handler may ask for the deletion of the window it runs
// in. OnWindowDestroyed and _ForgetDelayDelete clear the raw pointers held here, and the key and
// deletion loops count on that to survive handlers that destroy windows. Mouse input goes to the
// stealer or down from a desktop, while key input starts at the focus and climbs through the
// parents.
qIMPLEMENT_CLASS(qCUIDesktop);

// The first matching test wins: an enabled, unfocused, selected item is red, because selection is
// looked at last.
qCColor qCUISkiningInfo::GetTextColor(bool a_bEnabled, bool a_bFocused, bool a_bSelected)
{
    if (!a_bEnabled)
        return qColors::Gray;
    if (!a_bFocused)
        return qColors::Red;
    return a_bSelected ? qColors::Black : qColors::DarkGray;
}

qCUIDesktop::qCUIDesktop()
{
    m_InnerMargin = qCUIMargin();
    m_pLayouter = &qIUILayouter::Null;
    SetFlag(c_uFlagClip, false);
    SetFlag(c_uFlagReceiveMouse, false);
    // A desktop is the root of its own tree, so it names itself as its desktop.
    m_pDesktop = this;
}

void qCUIDesktop::OnSizeChanged(qCIntRect const& a_roPrevious)
{
    qCUIWindow::OnSizeChanged(a_roPrevious);
    LayoutChildren(true);
    // Both casts come before the division, since integers would truncate: 1920 by 1080 gives about
    // 1.78, not 1.
    m_fAspectRatio = static_cast<float>(GetWidth()) / static_cast<float>(GetHeight());
}

void qCUIDesktop::_DrawWatermarksOverlay(qCUiDrawer& a_roDrawer)
{
    // The subscribers draw first, so the watermark lands on top of them.
    m_OverlaySignal.Call(a_roDrawer);
    if (qCImRenderModule* const pImRender = *qCImRenderModule::_GrabPointer())
        pImRender->Draw2dWatermark(a_roDrawer);
}

// The skin exists from construction on, but its font and texture stay empty until _LoadFonts.
qCUIWindowMgr::qCUIWindowMgr() : qCTSingleton<qCUIWindowMgr>(this), m_pSkin(new qCUISkiningInfo())
{
}

qCUIWindowMgr::~qCUIWindowMgr()
{
    if (m_pSharedToolTipWnd)
        m_pSharedToolTipWnd->DestroyAndDelete();
    // Desktops still registered are freed without Destroy: their trees go with them.
    for (unsigned int i = 0; i < m_vpDesktops.GetLength(); ++i)
    {
        m_vpDesktops[i]->Destroy();
        delete m_vpDesktops[i];
    }
    for (unsigned int i = 0; i < m_vpDelayDeleteWindows.GetLength(); ++i)
    {
        if (!m_vpDelayDeleteWindows[i]->m_bDestroyed)
            m_vpDelayDeleteWindows[i]->Destroy();
        delete m_vpDelayDeleteWindows[i];
    }
    // The skin goes after the windows, so tear-down code that asks for it still finds it.
    delete m_pSkin;
}

// The manager owns the desktop and _RemoveDesktop queues it for deletion. The first one added
// becomes index 0, which takes the shared tooltip and the message boxes.
qCUIDesktop* qCUIWindowMgr::_AddDesktop(qIRenderWindow* a_pRenderWindow)
{
    qCUIDesktop* const pDesktop = new qCUIDesktop();
    pDesktop->m_pRenderWindow = a_pRenderWindow;
    m_vpDesktops.AddParam(pDesktop);
    return pDesktop;
}

void qCUIWindowMgr::_RemoveDesktop(qCUIDesktop& a_roDesktop)
{
    // Taken off the list first, so that index 0 below is a desktop that stays.
    m_vpDesktops.FindAndRemove(&a_roDesktop);
    for (unsigned int i = 0; i < m_vpModalWindows.GetLength();)
    {
        if (m_vpModalWindows[i]->m_pDesktop == &a_roDesktop)
        {
            HideModalWindow(*m_vpModalWindows[i]);
            // HideModalWindow shortens the stack while it is being walked, so the search starts
            // over.
            i = 0;
        }
        else
            ++i;
    }
    // The shared tooltip must outlive this desktop, so it moves to the first remaining one. With
    // no desktop left it stays where it is.
    if (m_vpDesktops.GetLength() && m_pSharedToolTipWnd && m_pSharedToolTipWnd->m_pParent == &a_roDesktop)
    {
        a_roDesktop.RemoveChild(*m_pSharedToolTipWnd);
        m_vpDesktops[0]->AddChild(*m_pSharedToolTipWnd);
    }
    DelayDeleteWindow(a_roDesktop);
}

void qCUIWindowMgr::FreeModuleResources()
{
    m_pSkin->Clear();
    // Each entry leaves the queue before it is destroyed, and index 0 is read afresh every time.
    // Tear-down may therefore add or remove queued windows without upsetting the loop.
    while (m_vpDelayDeleteWindows.GetLength())
    {
        qCUIWindow* const pWindow = m_vpDelayDeleteWindows[0];
        m_vpDelayDeleteWindows.Remove(0);
        if (!pWindow->m_bDestroyed)
            pWindow->Destroy();
        delete pWindow;
    }
    m_vpDelayDeleteWindows.Clear();
}

qCUIDesktop* qCUIWindowMgr::GetDesktop(unsigned int a_uIndex) const
{
    return a_uIndex < m_vpDesktops.GetLength() ? m_vpDesktops[a_uIndex] : nullptr;
}

// Asking has a side effect: the one shared tooltip is moved to the given desktop if it has another
// parent.
qCUIWindow* qCUIWindowMgr::GetToolTipWnd(qCUIDesktop& a_roDesktop)
{
    if (m_pSharedToolTipWnd && m_pSharedToolTipWnd->m_pParent != &a_roDesktop)
    {
        if (m_pSharedToolTipWnd->m_pParent)
            m_pSharedToolTipWnd->m_pParent->RemoveChild(*m_pSharedToolTipWnd);
        a_roDesktop.AddChild(*m_pSharedToolTipWnd);
    }
    return m_pSharedToolTipWnd;
}

bool qCUIWindowMgr::IsDelayDeleteWindow(qCUIWindow& a_roWindow) const
{
    return m_vpDelayDeleteWindows.Find(&a_roWindow, nullptr);
}

bool qCUIWindowMgr::_IsScriptCreatedWindow(qCUIWindow& a_roWindow) const
{
    return m_vpScriptCreatedWindows.Find(&a_roWindow, nullptr);
}

void qCUIWindowMgr::SetFocus(qCUIWindow* a_pWindow)
{
    if (m_pFocus == a_pWindow)
        return;
    qCUIWindow* const pPrevious = m_pFocus;
    // The new focus is stored before the old window is told, so OnFocusLost already sees it in
    // GetFocus.
    m_pFocus = a_pWindow;
    if (pPrevious)
        pPrevious->OnFocusLost(a_pWindow);
    // The member is tested, not the parameter, because OnFocusLost may have moved or cleared the
    // focus.
    if (m_pFocus)
        m_pFocus->OnFocus();
}

// Only queues the window; it stays alive until CallWindowUpdates, FreeModuleResources or the
// destructor frees it.
void qCUIWindowMgr::DelayDeleteWindow(qCUIWindow& a_roWindow)
{
    // Queued twice, it would be deleted twice.
    m_vpDelayDeleteWindows.AddCopyIfNotFound(&a_roWindow);
}

void qCUIWindowMgr::_ForgetDelayDelete(qCUIWindow& a_roWindow)
{
    m_vpDelayDeleteWindows.FindAndRemove(&a_roWindow);
    // The slot is set to null and not removed, which keeps the index of the loop in
    // CallWindowUpdates valid.
    if (m_pDeletePass)
        for (unsigned int i = 0; i < m_pDeletePass->GetLength(); ++i)
            if ((*m_pDeletePass)[i] == &a_roWindow)
                (*m_pDeletePass)[i] = nullptr;
}

// Works on a copy of the list and only queues. The entries leave the list itself in
// OnWindowDestroyed.
void qCUIWindowMgr::DeleteScriptCreatedWindows()
{
    qCTVector<qCUIWindow*, qCBasicAllocator, 0> const vpWindows = m_vpScriptCreatedWindows;
    for (unsigned int i = 0; i < vpWindows.GetLength(); ++i)
        DelayDeleteWindow(*vpWindows[i]);
}

// Must run for a window before its memory goes, as it drops the manager's raw pointers to it. A
// tooltip parented to the window is first moved to desktop 0, unless the window is that desktop.
void qCUIWindowMgr::OnWindowDestroyed(qCUIWindow& a_roWindow)
{
    if (m_vpDesktops.GetLength() && m_pSharedToolTipWnd && m_pSharedToolTipWnd->m_pParent == &a_roWindow &&
        &a_roWindow != m_vpDesktops[0])
    {
        a_roWindow.RemoveChild(*m_pSharedToolTipWnd);
        m_vpDesktops[0]->AddChild(*m_pSharedToolTipWnd);
    }
    if (m_pFocus == &a_roWindow)
        m_pFocus = nullptr;
    if (&a_roWindow == m_pSharedToolTipWnd)
        m_pToolTipOwner = m_pSharedToolTipWnd = nullptr;
    else if (&a_roWindow == m_pToolTipOwner)
    {
        m_pToolTipOwner = nullptr;
        if (m_pSharedToolTipWnd)
            m_pSharedToolTipWnd->_SetVisible(false, true);
    }
    if (m_pMouseStealer == &a_roWindow)
        m_pMouseStealer = nullptr;
    // This null is the signal by which _BubbleKeyEvent learns that a handler destroyed its target.
    if (m_pKeyEventTarget == &a_roWindow)
        m_pKeyEventTarget = nullptr;
    if (m_pDragSource == &a_roWindow)
        m_pDragSource = nullptr;
    if (m_pMouseOverThisFrame == &a_roWindow)
        m_pMouseOverThisFrame = nullptr;
    if (m_pFocusThisFrame == &a_roWindow)
        m_pFocusThisFrame = nullptr;
    m_vpScriptCreatedWindows.FindAndRemove(&a_roWindow);
    if (a_roWindow.m_bIsModal)
        HideModalWindow(a_roWindow);
}

// Puts the window on top of the modal stack and makes it the only enabled child of the desktop.
// Centring wins if both placement flags are set; with neither, the window keeps its position.
void qCUIWindowMgr::_ShowModalWindow(qCUIWindow& a_roWindow, bool a_bCenter, bool a_bAtMouse,
                                     qCUIDesktop& a_roDesktop)
{
    m_pToolTipOwner = nullptr;
    if (m_pSharedToolTipWnd)
        m_pSharedToolTipWnd->_SetVisible(false, true);
    m_vpModalWindows.AddParam(&a_roWindow);
    // This also disables modal windows already open on this desktop; HideModalWindow enables the
    // next one again when the top goes.
    for (qCUIWindow* p = a_roDesktop.GetFirstChild(); p; p = p->GetNextSibling())
        p->m_bModalDisabled = true;
    // Has to follow the loop, which disables this window too if it is already a child of the
    // desktop.
    a_roWindow.m_bModalDisabled = false;
    a_roWindow.m_bIsModal = true;
    if (a_roWindow.m_pParent != &a_roDesktop)
    {
        if (a_roWindow.m_pParent)
            a_roWindow.m_pParent->RemoveChild(a_roWindow);
        a_roDesktop.AddChild(a_roWindow);
    }
    a_roWindow._SetVisible(true, false);
    if (a_bCenter)
        a_roWindow.MoveToCenter();
    else if (a_bAtMouse)
    {
        a_roWindow._SetPosition(qCInt2(a_roDesktop.m_MousePosState.m_vPosition));
        // Near an edge the mouse position could leave part of the window outside, so the fit is
        // checked after the move.
        a_roWindow.EnsureFitsInParent(false);
    }
    SetFocus(&a_roWindow);
}

// Takes the window off the stack and off its desktop without deleting it. With A below B, hiding B
// enables only A; hiding A as well enables all children of the desktop.
void qCUIWindowMgr::HideModalWindow(qCUIWindow& a_roWindow)
{
    a_roWindow._SetVisible(false, false);
    a_roWindow.m_bIsModal = false;
    // Read before RemoveChild, since the desktop is still needed below to enable its children.
    qCUIDesktop* const pDesktop = a_roWindow.m_pDesktop;
    if (pDesktop && a_roWindow.m_pParent == pDesktop)
        pDesktop->RemoveChild(a_roWindow);
    m_vpModalWindows.FindAndRemove(&a_roWindow);
    if (HasTopModal())
        GetTopModal()->m_bModalDisabled = false;
    else if (pDesktop)
        for (qCUIWindow* p = pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            p->m_bModalDisabled = false;
}

void qCUIWindowMgr::_LoadFonts()
{
    m_pSkin->m_pUiTexture =
        qCTexture::Request(qCResourceRef("ui"_qs, "UI.png"_qs, qCTRegisterClass<qCTexture>::MetaClass()), qCTexture::RqUi);
    m_pSkin->SetFont(qCFont::Request(qCResourceRef(g_DefaultArchiveId, g_DefaultResourceId,
                                                   qCTRegisterClass<qCFont>::MetaClass()),
                                     g_oFontLibrary.GetDefaultRscRequest()));
    // The tooltip lives on a desktop: without one there is nothing to show it on.
    if (m_vpDesktops.GetLength() == 0 || m_pSharedToolTipWnd)
        return;
    qCUILabel* const pToolTip = m_vpDesktops[0]->AddLabel(qCTStr<char>(), true);
    pToolTip->m_fFadeDuration = 0.1f;
    pToolTip->SetAlphaWhenVisible(1.0f);
    pToolTip->HideRightNow();
    // Without this the label could take the mouse from the window it describes.
    pToolTip->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    pToolTip->m_Margin.Set(10);
    m_pSharedToolTipWnd = pToolTip;
    m_pToolTipOwner = nullptr;
    m_bFontsLoaded = true;
}

void qCUIWindowMgr::ShowMessageBox(qCTStr<char> const& a_rsText)
{
    if (m_vpDesktops.GetLength() == 0)
        return;
    // The box belongs to no parent until _ShowModalWindow adds it to the desktop.
    qCUIWindow* const pBox = new qCUIWindow();
    pBox->m_fFadeDuration = 0.25f;
    pBox->m_pLayouter = &qIUILayouter::VertMini;
    qCUILabel* const pLabel = pBox->AddLabel(a_rsText, false);
    pLabel->m_Margin.Set(10);
    qCUIButton* const pOk = pBox->AddButton("Ok"_qs);
    pOk->m_Margin.Set(10);
    pOk->m_OnClick = qCTCall1<qCUIEvent&>(this, &qCUIWindowMgr::DoDestroyModalWindowOnClick);
    _ShowModalWindow(*pBox, true, false, *m_vpDesktops[0]);
}

// Acts on the top of the stack, not on the window that holds the button. Deletion is delayed
// because the click handler of a button inside that window is still running.
void qCUIWindowMgr::DoDestroyModalWindowOnClick(qCUIEvent&)
{
    if (qCUIWindow* const pTop = GetTopModal())
        DelayDeleteWindow(*pTop);
}

// The window survives but has lost its desktop as parent, so whoever holds it must show it again
// or delete it.
void qCUIWindowMgr::DoHideModalWindowOnClick(qCUIEvent&)
{
    if (qCUIWindow* const pTop = GetTopModal())
        HideModalWindow(*pTop);
}

void qCUIWindowMgr::CallWindowUpdates(qSTime const& a_roTime)
{
    m_tLastUpdate = a_roTime;
    // Windows queued while the pass runs wait for the next pass; a window
    // queued with one of its ancestors goes with the ancestor's subtree.
    // Any queued window deleted meanwhile (a descendant of an earlier one, or
    // one a tear-down handler deleted) is forgotten by the pass too.
    qCTVector<qCUIWindow*, qCBasicAllocator, 0> vpPass;
    // The pass owns this snapshot and the queue is emptied at once. With A and its child B queued,
    // deleting A turns B's slot to null through _ForgetDelayDelete, and the loop skips it.
    vpPass.CopyFrom(m_vpDelayDeleteWindows.GetData(), m_vpDelayDeleteWindows.GetLength());
    m_vpDelayDeleteWindows.SetLength(0, false);
    m_pDeletePass = &vpPass;
    for (unsigned int i = 0; i < vpPass.GetLength(); ++i)
    {
        qCUIWindow* const pWindow = vpPass[i];
        if (!pWindow)
            continue;
        // Hiding comes before Destroy, so the windows below are enabled again while this one is
        // still intact.
        if (m_vpModalWindows.Find(pWindow, nullptr))
            HideModalWindow(*pWindow);
        if (!pWindow->m_bDestroyed)
            pWindow->Destroy();
        // A handler run by Destroy may have queued the window again, which would leave a dangling
        // pointer for the next pass.
        m_vpDelayDeleteWindows.FindAndRemove(pWindow);
        vpPass[i] = nullptr;
        delete pWindow;
    }
    m_pDeletePass = nullptr;
    // The order matters: the modal window is raised first and a visible tooltip after it, so the
    // tooltip ends up in front.
    if (qCUIWindow* const pTop = GetTopModal())
        pTop->_BringToFrontNow();
    if (m_pSharedToolTipWnd && m_pSharedToolTipWnd->m_fAlpha > 0.0f)
        m_pSharedToolTipWnd->_BringToFrontNow();
    unsigned int const uCount = m_vpDesktops.GetLength();
    // Subscribers may add or remove desktops. The loop then stops, and the remaining desktops get
    // their signal at the next update.
    for (unsigned int i = 0; i < uCount && m_vpDesktops.GetLength() == uCount; ++i)
        m_vpDesktops[i]->m_TimeSignal.Call(a_roTime);
}

void qCUIWindowMgr::_InjectMouseInformation(qCUIDesktop& a_roDesktop, qCInt2 const& a_roPos,
                                            qCUIMouseBtnStatus const& a_roStatus)
{
    m_bInjectingMouse = true;
    a_roDesktop.m_MousePosState._UpdateNewPosition(qCVec2(a_roPos), qCVec2(a_roDesktop.GetSize()), false);
    // Cleared before the dispatch, so no result of an earlier injection carries over.
    m_pFocusThisFrame = nullptr;
    m_pMouseOverThisFrame = nullptr;
    // Remembered now because the data may be reset below. In the frame of the release the desktop
    // therefore still gets no OnMouseOver.
    bool const bDragging = m_DragData.HasItems();
    if (bDragging)
    {
        m_bDropAccepted = false;
        a_roDesktop.OnDragOver(a_roPos, a_roStatus, m_DragData);
        // The reset follows OnDragOver, so the windows still see the data in the call that reports
        // the button's release.
        if (!a_roStatus.m_Left.m_bDown)
            m_DragData.Reset();
    }
    if (m_pToolTipOwner && !m_pToolTipOwner->IsVisibleRecursive() && m_pSharedToolTipWnd)
        m_pSharedToolTipWnd->_SetVisible(false, true);
    if (m_pMouseStealer)
    {
        qCUIWindow& roStealer = *m_pMouseStealer;
        qCInt2 const i2Screen = roStealer.ComputeScreenPosition();
        // Converts to the stealer's client area: mouse x 100, window x 30 and left margin 5 give
        // 65. The result may be negative, as the stealer gets the mouse outside its bounds too.
        roStealer.OnMouseOver(qCInt2(a_roPos.m_iX - i2Screen.m_iX - roStealer.m_InnerMargin.m_iLeft,
                                     a_roPos.m_iY - i2Screen.m_iY - roStealer.m_InnerMargin.m_iTop),
                              a_roStatus);
    }
    else if (!bDragging)
        a_roDesktop.OnMouseOver(a_roPos, a_roStatus);
    m_bInjectingMouse = false;
}

void qCUIWindowMgr::_InjectKeyEvent(qSInputKey::EType a_eKey, bool a_bUp)
{
    _BubbleKeyEvent(a_eKey, a_bUp, 0, 0);
}

// From the focus up: the handler, the window's own handler, the unhandled
// handler, then the parent, with a fresh event each step. The target is read
// again after each call, since a handler may destroy its window.
void qCUIWindowMgr::_BubbleKeyEvent(qSInputKey::EType a_eKey, bool a_bUp, char a_c, unsigned int a_uCodepoint)
{
    for (qCUIWindow* pTarget = m_pFocus; pTarget;)
    {
        // Published so that OnWindowDestroyed can clear it; each handler call below is followed by
        // a fresh read.
        m_pKeyEventTarget = pTarget;
        qCUIKeyEvent oEvent(*pTarget);
        oEvent.m_eKey = a_eKey;
        oEvent.m_bKeyUp = a_bUp;
        oEvent.m_cChar = a_c;
        oEvent.m_uCodepoint = a_uCodepoint;
        if (pTarget->m_OnKeyEvent)
            pTarget->m_OnKeyEvent(oEvent);
        if (!(pTarget = m_pKeyEventTarget))
            break;
        // A handled event skips only the remaining handlers of this window. The parent still gets
        // its own event unless m_bStop is set.
        if (!oEvent.m_bHandled)
        {
            pTarget->OnKeyEvent(oEvent);
            if (!(pTarget = m_pKeyEventTarget))
                break;
            if (!oEvent.m_bHandled && pTarget->m_OnUnhandledKeyEvent)
            {
                pTarget->m_OnUnhandledKeyEvent(oEvent);
                if (!(pTarget = m_pKeyEventTarget))
                    break;
            }
        }
        if (oEvent.m_bStop)
            break;
        // The parent is read after the handlers, so a window they moved passes the key on to its
        // new parent.
        pTarget = pTarget->m_pParent;
    }
    m_pKeyEventTarget = nullptr;
}

// Characters take the same path as keys, with key and code point left at 0. InjectTypedCodepoint
// fills the code point and leaves the character at 0.
void qCUIWindowMgr::InjectCharPress(char a_c)
{
    _BubbleKeyEvent(static_cast<qSInputKey::EType>(0), false, a_c, 0);
}

void qCUIWindowMgr::InjectTypedCodepoint(unsigned int a_uCodepoint)
{
    _BubbleKeyEvent(static_cast<qSInputKey::EType>(0), false, 0, a_uCodepoint);
}
