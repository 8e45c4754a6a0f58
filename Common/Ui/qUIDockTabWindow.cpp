// The dock window: tabs, the strip's clicks and drags, floating docks and
// their render-window notifications, the per-draw upkeep and the drawing.
#include "Common/Ui/qUIDockTabWindow.h"

#include "Common/Reflection/qEditorAccess.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUISplitterWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

// Shows child windows as tabs, one visible at a time, under a strip drawn in the top margin. A
// tab's place in the strip is its place in the child list, so drawing and hit testing walk the
// children in the same order. Clicks select, close or detach a tab, and drags move it to another
// dock; a detached tab lives in a new dock inside its own render window, whose signals come back
// here. Drawing ends in _Update, which settles visibility, the container and the render window, so
// the other methods may leave those unsettled.
qIMPLEMENT_CLASS(qCUIDockTabWindow);

namespace qDockTabWindow
{
constexpr qCColor c_rUiTitleBgColor{0.75f, 0.75f, 0.75f, 1.0f};   // light grey
constexpr qCColor c_rLightGray{0.75f, 0.75f, 0.75f, 1.0f};

unsigned int CountTabs(qCUIWindow const& a_roDock)
{
    unsigned int u = 0;
    for (qCUIWindow* p = a_roDock.GetFirstChild(); p; p = p->GetNextSibling())
        ++u;
    return u;
}
} // namespace qDockTabWindow

qCUIDockTabWindow::qCUIDockTabWindow()
{
    m_pLayouter = &qIUILayouter::Null;
    // The top margin keeps the strip out of the client area, so mouse positions over the strip
    // have a negative y, which OnMouseEvent and OnDragEvent test for.
    m_InnerMargin = qCUIMargin(0, c_iStripHeight, 0, 0);
    if (qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get())
        pMgr->Register(*this);
}

qCUIDockTabWindow::~qCUIDockTabWindow()
{
    _DisconnectRenderWindow();
    if (qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get())
        pMgr->Unregister(*this);
    m_vpFixedTabs.Clear();
}

void qCUIDockTabWindow::_DisconnectRenderWindow()
{
    m_oFocusProxy.Disconnect();
    m_oClosedProxy.Disconnect();
    m_oClosingProxy.Disconnect();
}

void qCUIDockTabWindow::AddTab(qCUIWindow& a_roWindow, bool a_bShow)
{
    // The window must be a child before it can be fitted to this dock. Without a_bShow its
    // visibility is left as it was, and the next _Update settles which tab shows.
    AddChild(a_roWindow);
    a_roWindow.FitToParent(true, 0);
    if (a_bShow)
        HideAllBut(a_roWindow);
}

void qCUIDockTabWindow::HideAllBut(qCUIWindow& a_roWindow)
{
    // Also shows the given tab. A window that is not a child here would leave no tab visible until
    // _Update picks the first.
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        p->_SetVisible(p == &a_roWindow, false);
}

bool qCUIDockTabWindow::IsFixedTab(qCUIWindow const& a_roWindow) const
{
    for (unsigned int u = 0; u < m_vpFixedTabs.GetLength(); ++u)
        if (m_vpFixedTabs[u] == &a_roWindow)
            return true;
    return false;
}

qCUIWindow* qCUIDockTabWindow::GetTabAt(int a_iX) const
{
    // Integer division rounds toward zero, so without this test a small negative x would land on
    // the first tab.
    if (a_iX < 0)
        return nullptr;
    // With tabs 120 wide, x = 250 gives index 2, the third child; an x past the last tab runs off
    // the list and gives null.
    int iIndex = a_iX / c_iTabWidth;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling(), --iIndex)
        if (iIndex == 0)
            return p;
    return nullptr;
}

bool qCUIDockTabWindow::CanHoldTab(qCUIWindow const& a_roWindow) const
{
    // Starts at the dock itself and climbs its parents: taking in a window that contains the dock
    // would make a cycle in the window tree.
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        if (p == &a_roWindow)
            return false;
    return true;
}

namespace qDockTabWindow
{
// The window seen through its own class's default aspect.
qCSubject MakeSubject(qCUIWindow& a_roWindow)
{
    return qCSubject(qCVariant(qCTypedPtr(&a_roWindow, a_roWindow.GetMetaClass())), nullptr, 0);
}
} // namespace qDockTabWindow

bool qCUIDockTabWindow::ConfirmTabClose(qCUIWindow& a_roWindow) const
{
    qCSubject const oSubject = qDockTabWindow::MakeSubject(a_roWindow);
    // A window class without this access has no say, so its tab closes unasked.
    void* const pApi = oSubject.FindApi(*qCTRegisterClass<qIConfirmDestroyAccess>::MetaClass(), true);
    if (!pApi)
        return true;
    return static_cast<qIConfirmDestroyAccess*>(pApi)->ConfirmDestroy(qCRecSubject(oSubject, nullptr, 0xFFFFFFFFu));
}

void qCUIDockTabWindow::HandleChildTabClosed(qCUIWindow& a_roWindow)
{
    qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get();
    qCUIDockTabWindowMgr::qSWndTypeInfo const* const pType = pMgr ? pMgr->FindTypeFromWindow(a_roWindow) : nullptr;
    // A window with no registered type or no home dock is destroyed; otherwise it is sent home. A
    // non-null pType implies a non-null pMgr, which the code below relies on.
    if (!pType || pType->m_sHomeDockId.GetLength() == 0)
    {
        a_roWindow.DestroyAndDelete();
        return;
    }
    qCUIDockTabWindow* const pHome = pMgr->FindDockById(pType->m_sHomeDockId);
    // A home that names no dock leaves the tab where it is rather than lose it,
    // and so does one inside the tab itself.
    if (!pHome || pHome == this || !pHome->CanHoldTab(a_roWindow))
        return;
    RemoveChild(a_roWindow);
    pHome->AddTab(a_roWindow, true);
}

void qCUIDockTabWindow::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUILayoutWindow::OnMouseEvent(a_roEvent);
    qCInt2 const& i2Pos = a_roEvent.m_i2MousePos;
    if (i2Pos.m_iY >= 0)
        return;
    qCUIWindow* const pTab = GetTabAt(i2Pos.m_iX);
    if (!pTab)
        return;
    qCUIMouseBtnStatus const& roStatus = a_roEvent.m_MouseBtnStatus;
    if (roStatus.m_Middle.m_bPressed)
    {
        if (IsFixedTab(*pTab) || !ConfirmTabClose(*pTab))
            return;
        qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get();
        qCUIDockTabWindowMgr::qSWndTypeInfo const* const pType = pMgr ? pMgr->FindTypeFromWindow(*pTab) : nullptr;
        // A tab already in its home dock stays. This is tested before any visibility changes,
        // since HandleChildTabClosed would leave such a tab in place, but hidden.
        if (pType && pType->m_sHomeDockId.GetLength() != 0 && pType->m_sHomeDockId == m_sIdentifier)
            return;
        // The successor is chosen while pTab is still linked to its siblings. Closing the last tab
        // in the list hides them all, and _Update then shows the first that remains.
        if (qCUIWindow* const pNext = pTab->GetNextSibling())
            HideAllBut(*pNext);
        else
            for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
                p->_SetVisible(false, false);
        HandleChildTabClosed(*pTab);
        // pTab may have been destroyed by now, so nothing below may use it.
        return;
    }
    if (roStatus.m_Left.m_bPressed)
    {
        HideAllBut(*pTab);
        return;
    }
    if (roStatus.m_Right.m_bPressed)
    {
        if (IsFloating() || m_bFloating || IsFixedTab(*pTab))
            return;
        CreateFloatingDockFor(*pTab, qCUInt2(800, 600));
    }
}

void qCUIDockTabWindow::OnDragEvent(qCUIDragEvent& a_roEvent)
{
    qCUILayoutWindow::OnDragEvent(a_roEvent);
    qCUiDragData& roData = a_roEvent.m_rDragData;
    if (a_roEvent.m_bBegin)
    {
        if (a_roEvent.m_i2Pos.m_iY >= 0)
            return;
        // The drag takes the visible tab, wherever on the strip it starts; a left press on a tab
        // makes that one visible through OnMouseEvent.
        qCUIWindow* pActive = GetFirstChild();
        while (pActive && !pActive->IsVisible())
            pActive = pActive->GetNextSibling();
        if (!pActive || IsFixedTab(*pActive))
            return;
        a_roEvent.m_bAccept = true;
        a_roEvent.m_sText.Clear();
        roData.m_sText = pActive->m_sTitle;
        // The metaclass stored is qCUIWindow, matching the pointer's static type, because the
        // receiving dock casts the object back to qCUIWindow.
        roData.m_vItems.AddParam(qCTypedPtr(pActive, qCTRegisterClass<qCUIWindow>::MetaClass()));
        qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get();
        qCUIDockTabWindowMgr::qSWndTypeInfo const* const pType = pMgr ? pMgr->FindTypeFromWindow(*pActive) : nullptr;
        if (pType && pType->m_oIcon.Get())
            m_oDragPicture = pType->m_oIcon;
        else
            m_oDragPicture = qCTexture::RequestFromFilePath(qIcons::Document, qCRscRequest::Default);
        // The drag data gets a raw pointer, while the member m_oDragPicture keeps hold of the
        // texture after this call returns.
        roData.m_pPicture = m_oDragPicture.Get();
        return;
    }
    if (roData.m_vItems.GetLength() != 1)
        return;
    qCTypedPtr const& roItem = roData.m_vItems[0];
    if (!roItem.m_pObject || !roItem.m_pMetaClass ||
        !roItem.m_pMetaClass->IsKindOf(*qCTRegisterClass<qCUIWindow>::MetaClass()))
        return;
    qCUIWindow& roWindow = *static_cast<qCUIWindow*>(roItem.m_pObject);
    if (roWindow.m_pParent == this || !CanHoldTab(roWindow))
        return;
    a_roEvent.m_bAccept = true;
    a_roEvent.m_sText.Clear();
    if (!a_roEvent.m_bDrop)
        return;
    if (roWindow.m_pParent)
        roWindow.m_pParent->RemoveChild(roWindow);
    AddTab(roWindow, true);
}

qCUIDockTabWindow* qCUIDockTabWindow::CreateFloatingDock(qCUIWindowMgr& a_roMgr, qCUInt2 const& a_roSize)
{
    qIRenderWindowMgr* const pRenderMgr = GrabSingleRenderWindowMgr();
    if (!pRenderMgr)
        return nullptr;
    qIRenderWindow* const pWindow = pRenderMgr->AddRenderWindow(a_roMgr, a_roSize, false, ""_qs, true, true);
    if (!pWindow)
        return nullptr;
    qCUIDesktop* const pDesktop = pWindow->GetDesktop();
    // Without a desktop the dock has no place to live, so the new render window is taken back
    // rather than left open and empty.
    if (!pDesktop)
    {
        pRenderMgr->RemoveRenderWindow(*pWindow);
        return nullptr;
    }
    pDesktop->m_cBackground = qColors::Black;
    qCUIDockTabWindow* const pDock = new qCUIDockTabWindow();
    pDesktop->AddChild(*pDock);
    // These two fields mark the dock as floating for OnMouseEvent and let _Update keep the
    // window's title and remove the window once the dock is empty.
    pDock->m_bFloating = true;
    pDock->m_pRenderWindow = pWindow;
    qCUniqueId oId;
    oId.Generate();
    qCTString<char> sId(c_sFloattingDockPrefix);
    qCTString<char> sUid;
    oId.Format(sUid, true);
    sId += sUid.m_sz;
    pDock->SetIdentifier(sId);
    // The calls are bound to the raw dock pointer, so _DisconnectRenderWindow must break them
    // before the dock dies.
    pDock->m_oFocusProxy.Connect(pWindow->m_oFocusGainedSignal,
                                 qCTCall1<qIRenderWindow&>(pDock, &qCUIDockTabWindow::OutRenderWnd_Focus));
    pDock->m_oClosedProxy.Connect(pWindow->m_oClosedSignal,
                                  qCTCall1<qIRenderWindow&>(pDock, &qCUIDockTabWindow::OutRenderWnd_Closed));
    pDock->m_oClosingProxy.Connect(pWindow->m_oClosingSignal,
                                   qCTCall1<qCRenderWindowClosing&>(pDock, &qCUIDockTabWindow::OutRenderWnd_Closing));
    pDock->FitToParent(true, 0);
    return pDock;
}

qCUIDockTabWindow* qCUIDockTabWindow::CreateFloatingDockFor(qCUIWindow& a_roWindow, qCUInt2 const& a_roSize)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    qCUIDockTabWindow* const pDock = pMgr ? CreateFloatingDock(*pMgr, a_roSize) : nullptr;
    if (!pDock)
    {
        // Without a render window a detached window has no home: it goes.
        if (!a_roWindow.m_pParent)
            a_roWindow.DestroyAndDelete();
        return nullptr;
    }
    pDock->AddChild(a_roWindow);                           // out of its old parent
    a_roWindow.FitToParent(true, 0);
    return pDock;
}

void qCUIDockTabWindow::OutRenderWnd_Focus(qIRenderWindow& a_roWindow)
{
    a_roWindow.BringToFront();
}

void qCUIDockTabWindow::OutRenderWnd_Closing(qCRenderWindowClosing& a_roClosing)
{
    // The first refusal cancels the close, and later tabs are not asked. No tab is closed here;
    // that waits for OutRenderWnd_Closed.
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (!ConfirmTabClose(*p))
        {
            a_roClosing.m_bCancel = true;
            return;
        }
}

void qCUIDockTabWindow::OutRenderWnd_Closed(qIRenderWindow& a_roWindow)
{
    // The dock is looked up as the first child of the window's desktop, falling back to this one
    // when that child is missing or of another class.
    qCUIDesktop* const pDesktop = a_roWindow.GetDesktop();
    qCUIWindow* const pFirst = pDesktop ? pDesktop->GetFirstChild() : nullptr;
    qCUIDockTabWindow* const pDock = pFirst && pFirst->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIDockTabWindow>::MetaClass())
                                         ? static_cast<qCUIDockTabWindow*>(pFirst)
                                         : this;
    // The link to the window is dropped before the tabs are handled, so no later _Update touches a
    // window that has closed.
    pDock->_DisconnectRenderWindow();
    pDock->m_pRenderWindow = nullptr;
    // Tabs leave the dock while they are handled: walk a copy of the list.
    qCTVector<qCUIWindow*> vpTabs;
    for (qCUIWindow* p = pDock->GetFirstChild(); p; p = p->GetNextSibling())
        vpTabs.AddParam(p);
    for (unsigned int u = 0; u < vpTabs.GetLength(); ++u)
        pDock->HandleChildTabClosed(*vpTabs[u]);
}

// The sizeable window holding the dock, or the splitter whose kept pane
// holds it, is collapsed while the dock is empty and opened when tabs return.
void qCUIDockTabWindow::_UpdateContainer(bool a_bHasTabs)
{
    // Two layouts are recognised: the dock directly inside a sizeable window, or the dock's parent
    // being the kept pane of a splitter. In other layouts nothing is collapsed.
    qCUISizeableWindow* pSizeable = nullptr;
    qCUISplitterWindow* pSplitter = nullptr;
    if (m_pParent && m_pParent->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUISizeableWindow>::MetaClass()))
        pSizeable = static_cast<qCUISizeableWindow*>(m_pParent);
    else if (m_pParent && m_pParent->m_pParent &&
             m_pParent->m_pParent->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUISplitterWindow>::MetaClass()) &&
             static_cast<qCUISplitterWindow*>(m_pParent->m_pParent)->GetKeptPane() == m_pParent)
        pSplitter = static_cast<qCUISplitterWindow*>(m_pParent->m_pParent);
    if (!pSizeable && !pSplitter)
        return;
    bool const bCollapsed = pSizeable ? pSizeable->IsCollapsed() : pSplitter->IsCollapsed();
    // A splitter's toggle opens only a pane at 0: one a drag left at 1 to 8
    // pixels counts as collapsed, but the toggle would close it.
    qCUIWindow const* const pKept = pSplitter ? pSplitter->GetKeptPane() : nullptr;
    // A kept pane 5 pixels wide can report collapsed, yet this is false for it, so returning tabs
    // leave its size alone.
    bool const bToggleOpens =
        pSizeable ? bCollapsed : (pSplitter->IsVertical() ? pKept->GetWidth() : pKept->GetHeight()) <= 0;
    // Toggles happen on the change between empty and filled, remembered in m_bCollapsedContainer.
    // A container collapsed by other means while tabs are present is therefore left alone.
    if (m_bCollapsedContainer && a_bHasTabs)
    {
        if (bToggleOpens)
            pSizeable ? pSizeable->ToggleCollapse() : pSplitter->ToggleCollapse();
        m_bCollapsedContainer = false;
    }
    else if (!m_bCollapsedContainer && !a_bHasTabs)
    {
        if (!bCollapsed)
            pSizeable ? pSizeable->ToggleCollapse() : pSplitter->ToggleCollapse();
        // Set even if the container was collapsed already, so a returning tab still tries to open
        // it.
        m_bCollapsedContainer = true;
    }
}

// A dock in a collapsed pane has no area and is not drawn, so its upkeep
// would never see the tab arrive: the container is opened at once.
void qCUIDockTabWindow::OnChildAdded(qCUIWindow& a_roChild)
{
    qCUILayoutWindow::OnChildAdded(a_roChild);
    if (m_bCollapsedContainer)
        _UpdateContainer(true);
}

void qCUIDockTabWindow::_Update()
{
    unsigned int const uTabs = qDockTabWindow::CountTabs(*this);
    // 1. The container follows whether the dock has tabs.
    _UpdateContainer(uTabs != 0);
    // 2. Exactly one visible tab.
    qCUIWindow* pVisible = nullptr;
    // The first visible child wins: with A hidden and B and C visible, B stays and C is hidden.
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        if (!pVisible)
            pVisible = p;
        else
            p->_SetVisible(false, false);
    }
    if (!pVisible && GetFirstChild())
    {
        pVisible = GetFirstChild();
        pVisible->_SetVisible(true, false);
    }
    // 3. The floating dock's render window.
    if (m_pRenderWindow)
    {
        if (pVisible && !(m_pRenderWindow->GetTitle() == pVisible->m_sTitle))
            m_pRenderWindow->SetTitle(pVisible->m_sTitle);
        // The removal is asynchronous because _Update is called from this dock's own drawing,
        // inside the window being removed.
        if (uTabs == 0)
            if (qIRenderWindowMgr* const pRenderMgr = GrabSingleRenderWindowMgr())
                pRenderMgr->AsyncRemoveRenderWindow(*m_pRenderWindow);
    }
}

void qCUIDockTabWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    // The origin is copied now because the strip is drawn after the children, whose drawing may
    // move the drawer's.
    int const iOx = a_roDrawer.m_i2WindowOrigin.m_iX, iOy = a_roDrawer.m_i2WindowOrigin.m_iY;
    int const iW = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    if (!GetFirstChild())
    {
        a_roDrawer.Disable2dClipping();
        a_roDrawer.Draw2DRect(qCVec2(a_roDrawer.m_i2WindowOrigin), qCVec2(GetSize()), qColors::Gray);
    }
    qCUILayoutWindow::DrawWithChildren(a_roDrawer);

    // Intersecting with the drawer's own clip keeps the strip of a partly hidden dock from
    // spilling outside the visible area.
    qCIntRect oStrip;
    oStrip.ComputeIntersection(qCIntRect(iOx, iOy, iW, c_iStripHeight), a_roDrawer.m_oUiClip);
    a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, oStrip);
    a_roDrawer.Draw2DRect(qCVec2(qCInt2(iOx, iOy)), qCVec2(qCInt2(iW, c_iStripHeight)), qColors::DarkGray);
    float const fOx = static_cast<float>(iOx), fOy = static_cast<float>(iOy);
    a_roDrawer.Draw2DLine(qCVec2(fOx, fOy + 20.0f), qCVec2(fOx + static_cast<float>(iW), fOy + 20.0f), 1.0f,
                          qColors::White);
    qCUIDockTabWindowMgr* const pMgr = qCUIDockTabWindowMgr::Get();
    int iTx = iOx;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling(), iTx += c_iTabWidth)
    {
        bool const bActive = p->IsVisible();
        float const fTx = static_cast<float>(iTx);
        if (bActive)
            a_roDrawer.Draw2DRect(qCVec2(fTx, fOy + 2.0f), qCVec2(119.0f, 18.0f), qDockTabWindow::c_rUiTitleBgColor);
        qCUIDockTabWindowMgr::qSWndTypeInfo const* const pType = pMgr ? pMgr->FindTypeFromWindow(*p) : nullptr;
        int iR = 0;
        if (pType && pType->m_oIcon.Get())
        {
            a_roDrawer.Draw2DTexure(pType->m_oIcon.Get(), qCInt2(iTx + 2, iOy + 3), qCInt2(iTx + 18, iOy + 19),
                                    qColors::White, true);
            // The 16-pixel icon sits 2 pixels in, and 20 pixels are kept for it before the title.
            iR = 20;
        }
        qCIntRect oLabel;
        // For the second tab of a dock at x = 100, with 120-pixel tabs and an icon, the title's
        // clip starts at 100 + 120 + 20 = 240 and is 100 wide, before it is cut to the strip.
        oLabel.ComputeIntersection(qCIntRect(iTx + iR, iOy, c_iTabWidth - iR, c_iStripHeight), oStrip);
        a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, oLabel);
        float const fR = static_cast<float>(iR);
        a_roDrawer.Draw2DTextInRect(p->m_sTitle, qCVec2(fTx + fR, fOy + 2.0f),
                                    qCVec2(119.0f - fR, bActive ? 18.0f : 20.0f), qEGfxAlign::Center,
                                    qEGfxAlign::Center, bActive ? qColors::Black : qDockTabWindow::c_rLightGray,
                                    a_roDrawer.GetFont(), 1.0f, false);
        // Back to the strip's clip, or the outline and the next tab's icon would be cut to this
        // title's area.
        a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, oStrip);
        qCColor const& roOutline = bActive ? qColors::White : qColors::Black;
        a_roDrawer.Draw2DLine(qCVec2(fTx, fOy + 2.0f), qCVec2(fTx + 120.0f, fOy + 2.0f), 1.0f, roOutline);
        a_roDrawer.Draw2DLine(qCVec2(fTx + 119.0f, fOy + 2.0f), qCVec2(fTx + 119.0f, fOy + 20.0f), 1.0f, roOutline);
        a_roDrawer.Draw2DLine(qCVec2(fTx, fOy + 2.0f), qCVec2(fTx, fOy + 20.0f), 1.0f, roOutline);
        if (!bActive)
            a_roDrawer.Draw2DLine(qCVec2(fTx, fOy + 20.0f), qCVec2(fTx + 120.0f, fOy + 20.0f), 1.0f, qColors::White);
    }
    // Runs last, after the walk over the children, so a visibility change made here shows from the
    // next draw.
    _Update();
}
