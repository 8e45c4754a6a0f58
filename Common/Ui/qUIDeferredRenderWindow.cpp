// The deferred drawing layer: its list, its hit test and its pass.
#include "Common/Ui/qUIDeferredRenderWindow.h"

#include "Common/Ui/qUiDrawer.h"

// Implements a layer that draws registered windows wherever they sit in the window tree. Draw goes
// through that list, points the drawer at the window's screen position, and finally puts the
// drawer's state back. Hits come from the layer's own children, not from the list. Both teardown
// paths go through _ReleaseWindows, which breaks the links from the windows back to the layer.
qIMPLEMENT_CLASS(qCUIDeferredRenderWindow);

qCUIDeferredRenderWindow::qCUIDeferredRenderWindow()
{
    m_InnerMargin = qCUIMargin();
}

qCUIDeferredRenderWindow::~qCUIDeferredRenderWindow()
{
    _ReleaseWindows();
}

bool qCUIDeferredRenderWindow::HitTest(qCInt2 const& a_roPos) const
{
    if (!qCUIWindow::HitTest(a_roPos))
        return false;
    // Child positions are subtracted without any margin, which holds because the constructor sets
    // the layer's margins to zero: (15, 15) becomes (5, 5) for a child at (10, 10).
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->IsVisible() && p->HitTest(qCInt2(a_roPos.m_iX - p->GetPos().m_iX, a_roPos.m_iY - p->GetPos().m_iY)))
            return true;
    return false;
}

void qCUIDeferredRenderWindow::Draw(qCUiDrawer& a_roDrawer)
{
    // The walk of this window's children reads the origins after Draw.
    qCInt2 const i2SavedWindow = a_roDrawer.m_i2WindowOrigin, i2SavedClient = a_roDrawer.m_i2ClientOrigin;
    qCUIDeferredRenderWindow* const pSavedTarget = a_roDrawer.m_pDeferredTarget;
    for (unsigned int u = 0; u < m_vpDeferredWindows.GetLength(); ++u)
    {
        qCUIWindow& roWindow = *m_vpDeferredWindows[u];
        if (!(roWindow.m_fAlpha > 0.0f))
            continue;
        qCInt2 const i2Screen = roWindow.ComputeScreenPosition();
        a_roDrawer.m_i2WindowOrigin = i2Screen;
        a_roDrawer.m_i2ClientOrigin = qCInt2(i2Screen.m_iX + roWindow.m_InnerMargin.m_iLeft,
                                             i2Screen.m_iY + roWindow.m_InnerMargin.m_iTop);
        a_roDrawer.m_pDeferredTarget = this;
        roWindow.DrawWithChildren(a_roDrawer);
        a_roDrawer.m_pDeferredTarget = nullptr;
    }
    a_roDrawer.m_i2WindowOrigin = i2SavedWindow;
    a_roDrawer.m_i2ClientOrigin = i2SavedClient;
    a_roDrawer.m_pDeferredTarget = pSavedTarget;
}

void qCUIDeferredRenderWindow::OnDestroying()
{
    _ReleaseWindows();
    qCUIWindow::OnDestroying();
}

void qCUIDeferredRenderWindow::_ReleaseWindows()
{
    // The links are cleared before the list, since the list is the way to reach them; a second
    // call from the destructor finds it empty.
    for (unsigned int u = 0; u < m_vpDeferredWindows.GetLength(); ++u)
        m_vpDeferredWindows[u]->m_pDeferredRenderWindow = nullptr;
    m_vpDeferredWindows.Clear();
}

void qCUIDeferredRenderWindow::AddDeferredRenderedWindow(qCUIWindow& a_roWindow)
{
    m_vpDeferredWindows.AddParam(&a_roWindow);
}

void qCUIDeferredRenderWindow::RemoveDeferredRenderedWindow(qCUIWindow& a_roWindow)
{
    m_vpDeferredWindows.FindAndRemove(&a_roWindow);
}
