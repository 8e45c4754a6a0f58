// The window tree: construction, attaching and detaching children, tear-down,
// order among siblings, ancestry, recursive state and lookups.
#include "Common/Kernel/qMemory.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUIDeferredRenderWindow.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUIWindowUpdater.h"

qIMPLEMENT_CLASS(qCUIWindow);
qIMPLEMENT_CLASS(qCUILayoutWindow);

// Derived windows allocate through here too, hence the size from the caller and an alignment that
// suits any standard type. Such blocks must go back through the matching delete below.
void* qCUIWindow::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, alignof(std::max_align_t));
}

void qCUIWindow::operator delete(void* a_pBlock)
{
    qCBasicAllocator::Deallocate(a_pBlock);
}

// With this layouter the children stay where they were put; AddLayoutWindow picks another one.
qCUIWindow::qCUIWindow() : m_pLayouter(&qIUILayouter::BoundChildren)
{
}

qCUIWindow::~qCUIWindow()
{
    m_UpdateProxy.Disconnect();
    // The animation manager must not keep a user that no longer exists.
    if (m_bAnimUser)
        qC2dElementAnimMgr::GrabAnimManager()._RemoveUser(*this);
}

qCUILayoutWindow::qCUILayoutWindow()
{
    // Drops the plain window's margins, so children start right at the edge.
    m_InnerMargin = qCUIMargin();
}

// A layout window that doesn't receive the mouse itself lets it through the gaps: it is hit only
// where a visible child is. The position is made relative to each child, so 30,10 is tested as
// 10,10 in a child at 20,0.
bool qCUILayoutWindow::HitTest(qCInt2 const& a_roPos) const
{
    if (!qCUIWindow::HitTest(a_roPos))
        return false;
    if (HasFlag(c_uFlagReceiveMouse))
        return true;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->IsVisible() && p->HitTest(qCInt2(a_roPos.m_iX - p->GetPos().m_iX, a_roPos.m_iY - p->GetPos().m_iY)))
            return true;
    return false;
}

qCUIWindowMgr* qCUIWindow::GetMgr()
{
    return qCUIWindowMgr::Get();
}

qCUISkiningInfo* qCUIWindow::GetSkin() const
{
    qCUIWindowMgr* const pMgr = GetMgr();
    return pMgr ? pMgr->GetSkin() : nullptr;
}

// The nearest font wins, beginning with the window itself, then the skin's. Null if there is no
// skin either.
qCFont const* qCUIWindow::GetFont() const
{
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        if (p->m_rFont)
            return p->m_rFont;
    qCUISkiningInfo const* const pSkin = GetSkin();
    return pSkin ? pSkin->GetFont() : nullptr;
}

// Takes the child out of its former parent, links it at the end of the list and lays out. The
// child belongs to this window from then on and is deleted with it.
void qCUIWindow::AddChild(qCUIWindow& a_roChild)
{
    // A window in another list would corrupt both lists: it leaves it first.
    if (a_roChild.m_pParent)
        a_roChild.m_pParent->RemoveChild(a_roChild);
    // The edges referred to the former parent, so a caller has to attach after adding, not before.
    a_roChild.m_uAttach = 0;
    a_roChild._SetDesktop(m_pDesktop);
    m_Children.AddLast(a_roChild);
    a_roChild.m_pParent = this;
    // Has to follow the linking, because an inherited font is found through m_pParent.
    a_roChild.RecalcMinClientSize();
    qCUIWindowMgr* const pMgr = GetMgr();
    // While a modal window is up, a new non-modal window on the desktop is disabled, and the modal
    // one is moved behind it in the list, which keeps it in front.
    if (m_pDesktop == this && pMgr && pMgr->HasTopModal() && !a_roChild.m_bIsModal)
    {
        a_roChild.m_bModalDisabled = true;
        qCUIWindow* const pTop = pMgr->GetTopModal();
        if (pTop->m_pParent)
            pTop->m_pParent->m_Children.MoveLast(*pTop);
    }
    OnChildAdded(a_roChild);
    a_roChild.OnParentChanged();
}

// a_roChild must be in this window's list. It is only detached: the caller has to delete it or add
// it elsewhere. OnParentChanged sees no parent but still the old desktop, which is cleared after
// it.
void qCUIWindow::RemoveChild(qCUIWindow& a_roChild)
{
    m_Children.Remove(a_roChild);
    a_roChild.m_pParent = nullptr;
    a_roChild.OnParentChanged();
    a_roChild._SetDesktop(nullptr);
    if (IsVisible() && a_roChild.IsVisible() && m_pLayouter != &qIUILayouter::Null)
        LayoutAllParents();
}

void qCUIWindow::DeleteAllChildren()
{
    bool bVisibleGone = false;
    while (!m_Children.IsEmpty())
    {
        qCUIWindow* const pChild = m_Children.RemoveFirst();
        // With the parent already null, Destroy doesn't call RemoveChild, so there is one layout
        // at the end and not one for each child.
        pChild->m_pParent = nullptr;
        // Has to be read before the child is deleted.
        bVisibleGone |= pChild->IsVisible();
        pChild->Destroy();
        _ForgetAndDelete(*pChild);
    }
    if (bVisibleGone && m_pLayouter != &qIUILayouter::Null)
        LayoutAllParents();
}

// Takes the window out of everything that knows it but doesn't free it; DestroyAndDelete and
// DestroyAndDelayDelete do that. OnDestroying runs first, while children and updaters are still
// there, and leaving the parent comes last.
void qCUIWindow::Destroy()
{
    // Keeps LayoutChildren from placing children of a window that is being taken apart.
    m_bDestroying = true;
    OnDestroying();
    _SetDeferredRenderWindow(nullptr);
    for (unsigned int u = 0; u < m_vpOwnedObjects.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpOwnedObjects[u]);
    m_vpOwnedObjects.Clear();
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->OnWindowDestroyed(*this);
    if (m_pToolTipWnd)
    {
        // The member is cleared first, so nothing that runs during the tooltip's destruction finds
        // it through this window.
        qCUIWindow* const pToolTip = m_pToolTipWnd;
        m_pToolTipWnd = nullptr;
        pToolTip->DestroyAndDelete();
    }
    DeleteAllChildren();
    // Relies on _Unregister taking the updater out of the list; otherwise this loop wouldn't end.
    while (!m_Updaters.IsEmpty())
    {
        qIUIWindowUpdater* const pUpdater =
            static_cast<qIUIWindowUpdater*>(static_cast<qCTTinyNode<qIUIWindowUpdater, 0>*>(m_Updaters.m_pFirst));
        pUpdater->_Unregister();
    }
    if (m_pParent)
        m_pParent->RemoveChild(*this);
    m_bDestroying = false;
    m_bDestroyed = true;
}

void qCUIWindow::DestroyAndDelete()
{
    Destroy();
    _ForgetAndDelete(*this);
}

// A window deleted now must not stay queued for a later deletion.
void qCUIWindow::_ForgetAndDelete(qCUIWindow& a_roWindow)
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->_ForgetDelayDelete(a_roWindow);
    delete &a_roWindow;
}

// With a manager the object outlives the call and is freed later. Without one it is gone on
// return, so callers shouldn't use it afterwards.
void qCUIWindow::DestroyAndDelayDelete()
{
    Destroy();
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->DelayDeleteWindow(*this);
    else
        delete this;
}

void qCUIWindow::_BringToFrontNow()
{
    if (m_pParent)
        m_pParent->m_Children.MoveLast(*this);
}

void qCUIWindow::_SendToBackNow()
{
    if (m_pParent && m_pParent->m_Children.GetFirst() != this)
        m_pParent->m_Children.MoveFirst(*this);
}

// A window is in one deferred list at most: it leaves the old one before it joins the new one.
// Null only leaves.
void qCUIWindow::_SetDeferredRenderWindow(qCUIDeferredRenderWindow* a_pWindow)
{
    if (m_pDeferredRenderWindow == a_pWindow)
        return;
    if (m_pDeferredRenderWindow)
        m_pDeferredRenderWindow->RemoveDeferredRenderedWindow(*this);
    m_pDeferredRenderWindow = a_pWindow;
    if (a_pWindow)
        a_pWindow->AddDeferredRenderedWindow(*this);
}

// Passes the new desktop down the subtree, updaters before the window's own hook and parents
// before children. A window that already has this desktop ends the descent, so a subtree must
// always share one desktop.
void qCUIWindow::_SetDesktop(qCUIDesktop* a_pDesktop)
{
    if (m_pDesktop == a_pDesktop)
        return;
    qCUIDesktop* const pPrevious = m_pDesktop;
    m_pDesktop = a_pDesktop;
    // The next link is read after the call, so an updater must not leave the list from within
    // _ChangeDesktop.
    for (qCTinyNodeBase* p = m_Updaters.m_pFirst; p; p = p->m_pNext)
        static_cast<qIUIWindowUpdater*>(static_cast<qCTTinyNode<qIUIWindowUpdater, 0>*>(p))
            ->_ChangeDesktop(pPrevious, a_pDesktop);
    OnDesktopChanged(pPrevious);
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        p->_SetDesktop(a_pDesktop);
}

// Visits parents before their children, leaving out this window itself. GoOn descends,
// SkipChildren passes over the subtree, and any other answer ends the whole walk with true. The
// callback must not remove the window it is given, since the next sibling is read from it.
bool qCUIWindow::_IterateAllChildren(qCTCall1<qCUIWindow&, qRecursiveIteration::EType> const& a_roCall)
{
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        qRecursiveIteration::EType const eAnswer = a_roCall(*p);
        if (eAnswer == qRecursiveIteration::GoOn)
        {
            if (p->_IterateAllChildren(a_roCall))
                return true;
        }
        else if (eAnswer != qRecursiveIteration::SkipChildren)
            return true;
    }
    return false;
}

// A window doesn't count as its own parent.
bool qCUIWindow::FindParent(qCUIWindow const& a_roWindow) const
{
    for (qCUIWindow const* p = m_pParent; p; p = p->m_pParent)
        if (p == &a_roWindow)
            return true;
    return false;
}

qCUIWindow* qCUIWindow::FindParentRec(qIMetaClass const& a_roKind) const
{
    for (qCUIWindow* p = m_pParent; p; p = p->m_pParent)
        if (p->GetMetaClass()->IsKindOf(a_roKind))
            return p;
    return nullptr;
}

// Null for a window without a parent; it doesn't answer itself.
qCUIWindow* qCUIWindow::GetTopParent() const
{
    qCUIWindow* pTop = m_pParent;
    while (pTop && pTop->m_pParent)
        pTop = pTop->m_pParent;
    return pTop;
}

bool qCUIWindow::IsAncestorOf(qCUIWindow const& a_roWindow) const
{
    return a_roWindow.FindParent(*this);
}

bool qCUIWindow::IsVisibleRecursive() const
{
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        if (!p->IsVisible())
            return false;
    return true;
}

bool qCUIWindow::IsEnabledRecursive() const
{
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        if (!p->IsEnabled())
            return false;
    return true;
}

// One disabled or modal-disabled window on the way up is enough to disable all below it.
bool qCUIWindow::IsModalEnabledRecursive() const
{
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        if (!p->IsEnabled() || p->m_bModalDisabled)
            return false;
    return true;
}

// Alphas multiply: 0.5 inside a parent of 0.5 gives 0.25.
float qCUIWindow::GetAlphaRecursive() const
{
    float fAlpha = 1.0f;
    for (qCUIWindow const* p = this; p; p = p->m_pParent)
        fAlpha *= p->m_fAlpha;
    return fAlpha;
}

qCUIWindow* qCUIWindow::FindChildByIdentifier(qCTStr<char> const& a_rsId) const
{
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->m_sIdentifier.Equals(a_rsId))
            return p;
    return nullptr;
}

// Direct children come first, then each child's whole subtree in turn. A deep match under the
// first child therefore wins over a nearer one under the second.
qCUIWindow* qCUIWindow::FindChildByIdentifierRec(qCTStr<char> const& a_rsId) const
{
    if (qCUIWindow* const pDirect = FindChildByIdentifier(a_rsId))
        return pDirect;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (qCUIWindow* const pHit = p->FindChildByIdentifierRec(a_rsId))
            return pHit;
    return nullptr;
}

// For "menu:ok" it finds menu anywhere below, then ok anywhere below that. Only the first menu is
// tried: if ok isn't under it, the answer is null even if another menu has one.
qCUIWindow* qCUIWindow::FindChildByFullIdentifier(qCTStr<char> const& a_rsPath) const
{
    unsigned int const uColon = a_rsPath.FindFirstIndex(':');
    if (uColon >= a_rsPath.GetLength())
        return FindChildByIdentifierRec(a_rsPath);
    qCTString<char> const sHead = qCTString<char>(a_rsPath).SubStr(0, uColon);
    qCUIWindow* const pHead = FindChildByIdentifierRec(sHead);
    // Goes on after the colon: in "menu:ok" it is at 4, so the rest starts at 5.
    return pHead ? pHead->FindChildByFullIdentifier(a_rsPath + (uColon + 1)) : nullptr;
}

// The tag tells apart siblings with the same identifier. It is compared as a pointer and never
// followed, and only direct children are searched.
qCUIWindow* qCUIWindow::FindChildByIdentifierAndTag(qCTStr<char> const& a_rsId, void const* a_pTag) const
{
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->m_sIdentifier.Equals(a_rsId) && p->m_pTag == a_pTag)
            return p;
    return nullptr;
}

qCUIWindow* qCUIWindow::AddWindow()
{
    qCUIWindow* const pWindow = new qCUIWindow();
    AddChild(*pWindow);
    return pWindow;
}

qCUIWindow* qCUIWindow::AddLayoutWindow(qIUILayouter const& a_roLayouter)
{
    qCUILayoutWindow* const pWindow = new qCUILayoutWindow();
    // Set before AddChild, whose layout may already measure the new window. The window keeps only
    // the address, so the layouter has to outlive it.
    pWindow->m_pLayouter = &a_roLayouter;
    AddChild(*pWindow);
    return pWindow;
}

qCUIWindow* qCUIWindow::AddLayoutWindow()
{
    return AddLayoutWindow(qIUILayouter::VertMini);
}

qCUIWindow* qCUIWindow::AddLineLayoutWindow()
{
    return AddLayoutWindow(qIUILayouter::HorzMini);
}
