// The section's construction, state memory, header clicks and drawing.
#include "Common/Ui/qUIOpenCloseWindow.h"

#include "Common/Containers/qMap.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUiDrawer.h"

// Builds a section from a header and a content panel, and folds it by hiding the panel. Clicks,
// recursive changes and remembered states go through SetOpen, which updates the flag, the panel's
// visibility and the memo entry before it calls m_OnOpenChanged. The memo is one static map from
// identifier to state, so a section given an identifier already in use starts in the state last
// recorded there. Layout decides whether an auto-hidden header shows, and while it is hidden the
// section neither reacts to header clicks nor draws its bar.
qIMPLEMENT_CLASS(qCUIOpenCloseWindowPanel);
qIMPLEMENT_CLASS(qCUIOpenCloseWindow);

// Each header's m_pLayouter points at this one object, not at a copy, so it has to outlive the
// sections.
qCUILayouterHorzMini const qCUIOpenCloseWindow::c_oOpenCloseHeaderLayouter(1, 2147483647);

namespace qUIOpenCloseMemo
{
qCTMap<qCTString<char>, bool>& Map()
{
    static qCTMap<qCTString<char>, bool> s_m;
    return s_m;
}
void CleanAtTermination(bool a_bInit)
{
    // Only the call with false empties the map; the call with true leaves it alone.
    if (!a_bInit)
        Map().m_oPairs.Clear();
}
qCGlobalFunction const s_oCleanGlobFunc(&CleanAtTermination, 3000);

void SetOpenBelow(qCUIWindow& a_roWindow, bool a_bOpen)
{
    // Walks every descendant, not just direct sections, because nested sections sit inside panels.
    // A handler run by SetOpen must not delete p, whose children and next sibling are read
    // afterwards.
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        // The identifiers must be equal, so a subclass that returns its own class id is passed
        // over, though its children are still visited.
        if (p->GetClassId() == qCUIOpenCloseWindow::c_uClassId)
            static_cast<qCUIOpenCloseWindow*>(p)->SetOpen(a_bOpen);
        SetOpenBelow(*p, a_bOpen);
    }
}
} // namespace qUIOpenCloseMemo

void qCUIOpenCloseWindowPanel::OnChildAdded(qCUIWindow& a_roChild)
{
    qCUILayoutWindow::OnChildAdded(a_roChild);
    // A new child can change the content height, which the owner's layout compares with
    // c_iAutoHideMinHeight.
    if (m_pOwner)
        m_pOwner->LayoutChildren(true);
}

qCResourceRef const& qCUIOpenCloseWindow::GetOpenResourceRef()
{
    static qCResourceRef const s_o("Editor"_qs, "Icon/open-close-open.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    return s_o;
}

qCResourceRef const& qCUIOpenCloseWindow::GetCloseResourceRef()
{
    static qCResourceRef const s_o("Editor"_qs, "Icon/open-close-close.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    return s_o;
}

void qCUIOpenCloseWindow::_ClearOpenStatusMap()
{
    qUIOpenCloseMemo::Map().m_oPairs.Clear();
}

bool qCUIOpenCloseWindow::_FindOpenStatus(qCTStr<char> const& a_rsId, bool& a_rbOpen)
{
    auto* const p = qUIOpenCloseMemo::Map()._Find(qCTString<char>(a_rsId));
    // For an unknown identifier a_rbOpen keeps the caller's value, which is how SetOpenCloseMemoId
    // gets its default through.
    if (p)
        a_rbOpen = p->m_Value;
    return p != nullptr;
}

qCUIOpenCloseWindow::qCUIOpenCloseWindow(qIMetaClass const* a_pLabelClass)
{
    m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    m_pLayouter = &qIUILayouter::VertMini;
    m_pHeaderWnd = static_cast<qCUILayoutWindow*>(AddLayoutWindow(c_oOpenCloseHeaderLayouter));
    if (m_bAutoHideHeader)
        m_pHeaderWnd->HideRightNow();
    // A class that is no window, or cannot be built, gives the plain label.
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(a_pLabelClass);
    // The cast yields null for a null argument too, so no class, a class without a default
    // constructor and one that is no window all end at the label below.
    if (pClass && pClass->m_pfDefaultConstruct && pClass->IsKindOf(*qCTRegisterClass<qCUIWindow>::MetaClass()))
        m_pTitleLabel = pClass->CreateObjectPtrT<qCUIWindow>();
    if (!m_pTitleLabel)
        m_pTitleLabel = new qCUILabel();
    m_pHeaderWnd->AddChild(*m_pTitleLabel);
    m_pPanel = new qCUIOpenCloseWindowPanel(*this);
    m_pPanel->m_pLayouter = &qIUILayouter::VertMini;
    m_pPanel->m_InnerMargin.m_iLeft = static_cast<int>(m_uMarginBarSize);
    m_pPanel->m_InnerMargin.m_iTop = m_pPanel->m_InnerMargin.m_iBottom = 0;
    AddChild(*m_pPanel);
    m_rOpenIcon = qCTexture::Request(GetOpenResourceRef(), qCTexture::RqUi);
    m_rCloseIcon = qCTexture::Request(GetCloseResourceRef(), qCTexture::RqUi);
    // Has to come last: it reads the label's height and the open icon's width, sets the header's
    // margin and lays out the children.
    SetLeftIcon(qCTResourcePtr<qCTexture>());
}

void qCUIOpenCloseWindow::SetOpen(bool a_bOpen)
{
    if (m_bTitleOnly)
        return;
    m_bOpen = a_bOpen;
    m_pPanel->_SetVisible(a_bOpen, false);
    // Recorded before the handler runs, so a handler that calls _FindOpenStatus already sees the
    // new state. There is no test for a change: setting the same state again also calls the
    // handler.
    if (m_sOpenCloseMemoId.GetLength())
        qUIOpenCloseMemo::Map().AddOrSet(m_sOpenCloseMemoId, a_bOpen);
    if (m_OnOpenChanged)
    {
        qCUIEvent oEvent(*this);
        oEvent.m_bOpen = a_bOpen;
        m_OnOpenChanged(oEvent);
    }
}

void qCUIOpenCloseWindow::SetOpenRec(bool a_bOpen)
{
    SetOpen(a_bOpen);
    // A title-only section ignores SetOpen, but the sections nested in it are still reached.
    qUIOpenCloseMemo::SetOpenBelow(*this, a_bOpen);
}

void qCUIOpenCloseWindow::SetOpenCloseMemoId(qCTStr<char> const& a_rsId, bool a_bDefault)
{
    // Stored before SetOpen, which then records the result under the new identifier. An unknown
    // identifier with default false is therefore in the map as false afterwards.
    m_sOpenCloseMemoId = a_rsId;
    bool bOpen = a_bDefault;
    _FindOpenStatus(a_rsId, bOpen);
    SetOpen(bOpen);
}

void qCUIOpenCloseWindow::SetTitleOnly(bool a_b)
{
    // Opening must precede the flag, since SetOpen does nothing once m_bTitleOnly is set and a
    // closed panel would stay hidden.
    if (a_b)
        SetOpen(true);
    m_bTitleOnly = a_b;
}

void qCUIOpenCloseWindow::SetTitle(qCTStr<char> const& a_rsTitle)
{
    qCUIWindow::SetTitle(a_rsTitle);
    m_pTitleLabel->SetTitle(a_rsTitle);
    m_pPanel->SetToolTip(a_rsTitle);
    RecalcMinClientSize();
}

void qCUIOpenCloseWindow::SetTitleTextZoom(float a_fZoom)
{
    // The title may be any window class passed to the constructor, so the cast is made only for a
    // label or a class derived from it.
    if (m_pTitleLabel->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUILabel>::MetaClass()))
        static_cast<qCUILabel*>(m_pTitleLabel)->SetTextZoom(a_fZoom);
    RecalcMinClientSize();
}

void qCUIOpenCloseWindow::SetLeftIcon(qCTResourcePtr<qCTexture> const& a_roIcon)
{
    m_rLeftIcon = a_roIcon;
    int const iLabel = m_pTitleLabel->GetHeight();
    // Leaves room for the state icon and, if set, the left icon. With a label 16 high the margin
    // is 20, or 38 with a left icon; title-only gives 2 and 20.
    int iLeft = m_bTitleOnly ? 2 : iLabel + 4;
    if (m_rLeftIcon.Get())
        iLeft += iLabel + 2;
    qCTexture const* const pOpen = m_rOpenIcon.Get();
    int const iOpenWidth = pOpen && pOpen->HasSize() ? static_cast<int>(pOpen->GetWidth()) : 0;
    m_pHeaderWnd->m_Margin = qCUIMargin(iLeft, 0, iOpenWidth + 2, 0);
    LayoutChildren(true);
}

void qCUIOpenCloseWindow::SetLeftIcon(qCResourceRef const& a_roRef)
{
    SetLeftIcon(qCTexture::Request(a_roRef, qCRscRequest::UiIcon));
}

void qCUIOpenCloseWindow::SetMarginBarSize(unsigned int a_uSize)
{
    m_uMarginBarSize = a_uSize;
    m_pPanel->m_InnerMargin.m_iLeft = m_pPanel->m_InnerMargin.m_iRight = static_cast<int>(a_uSize);
}

qCUILayoutWindow* qCUIOpenCloseWindow::GetHeaderIconWnd()
{
    // Created on first use, so a section without header icons has no such window; later calls
    // return the same one.
    if (!m_pHeaderIconWnd)
    {
        m_pHeaderIconWnd = static_cast<qCUILayoutWindow*>(m_pHeaderWnd->AddLineLayoutWindow());
        m_pHeaderIconWnd->m_Margin = qCUIMargin(5, 0, 0, 0);
    }
    return m_pHeaderIconWnd;
}

void qCUIOpenCloseWindow::RecalcMinClientSize()
{
    m_pHeaderWnd->RecalcMinClientSize();
    // Takes the larger value per axis, then adds the inner margin: a minimum of 80 x 16 and an
    // internal one of 60 x 20 give 80 x 20 plus margins. The header is recalculated first so that
    // both values are current.
    qCInt2 const& a = m_pHeaderWnd->m_i2MinSize;
    qCInt2 const& b = m_pHeaderWnd->m_i2MinInternalClientSize;
    qCUIMargin const& m = m_pHeaderWnd->m_InnerMargin;
    SetMinInternalClientSize(qCInt2((a.m_iX > b.m_iX ? a.m_iX : b.m_iX) + m.m_iLeft + m.m_iRight,
                                    (a.m_iY > b.m_iY ? a.m_iY : b.m_iY) + m.m_iTop + m.m_iBottom));
}

void qCUIOpenCloseWindow::OnLayouChildren()
{
    if (!m_bAutoHideHeader)
        return;
    qCIntRect oBounds(0, 0, 0, 0);
    m_pPanel->CalcCurrentChildrenBounds(oBounds, false);
    // The comparison is strict: content 5 high hides the header, 6 shows it.
    m_pHeaderWnd->_SetVisible(oBounds.m_i2Size.m_iY > c_iAutoHideMinHeight, false);
}

void qCUIOpenCloseWindow::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIWindow::OnMouseEvent(a_roEvent);
    // With a header at 0 and 18 high, y 17 counts and y 18 does not.
    if (!m_pHeaderWnd->IsVisible() ||
        a_roEvent.m_i2MousePos.m_iY >= m_pHeaderWnd->GetPos().m_iY + m_pHeaderWnd->GetHeight())
        return;
    qCUIWindow const* const pHit = GetHigherWindowAt(a_roEvent.m_i2MousePos, true);
    // A hit on another child, such as a header icon, must not fold the section.
    if ((pHit != m_pHeaderWnd && pHit != m_pTitleLabel && pHit != this) || m_bTitleOnly)
        return;
    qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(1));
    qCUIMouseBtnStatus const& roStatus = a_roEvent.m_MouseBtnStatus;
    if (roStatus.m_Left.m_bPressed)
        SetOpen(!m_bOpen);
    if (roStatus.m_Middle.m_bPressed)
    {
        // SetOpenRec gets one value, so nested sections all take this section's new state instead
        // of each flipping its own. The lock spans the whole change, and no path may leave before
        // UnlockLayoutUpdate releases it.
        m_bLayoutLocked = true;
        SetOpenRec(!m_bOpen);
        SetFocus();
        UnlockLayoutUpdate();
    }
}

void qCUIOpenCloseWindow::Draw(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::Draw(a_roDrawer);
    if (!m_pHeaderWnd->IsVisible())
        return;
    float const x = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iX);
    float const y = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iY);
    float const C = static_cast<float>(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight);
    float const H = static_cast<float>(m_pHeaderWnd->GetHeight());
    qCTexture const* const pClose = m_rCloseIcon.Get();
    // The close icon's size is used for both state icons, so the picture keeps its size when the
    // section toggles.
    qCVec2 const vIcon = pClose && pClose->HasSize()
                             ? qCVec2(static_cast<float>(pClose->GetWidth()), static_cast<float>(pClose->GetHeight()))
                             : qCVec2(0.0f, 0.0f);
    if (m_bTitleOnly)
        a_roDrawer.Draw2DRect(qCVec2(x + 1.0f, y + 1.0f), qCVec2(C - 1.0f, H - 1.0f), m_cBarFront);
    else
    {
        qCColor const& roBar = m_bOpen ? m_cBarOpen : m_cBarClosed;
        a_roDrawer.Draw2DRect(qCVec2(x + 1.0f, y + 1.0f), qCVec2(C - 2.0f, H - 2.0f), roBar);
        a_roDrawer.Draw2DLine(qCVec2(x + 1.0f, y + 1.0f), qCVec2(x + C - 1.0f, y), 1.0f, m_cBarFront);
        // Continues the bar down beside the panel. With margin size 8, a section 100 high and a
        // header of 18, it is 6 wide and 82 high, starting at 17.
        if (m_bOpen && m_uMarginBarSize)
            a_roDrawer.Draw2DRect(qCVec2(x + 1.0f, y + H - 1.0f),
                                  qCVec2(static_cast<float>(m_uMarginBarSize) - 2.0f,
                                         static_cast<float>(GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom) - H),
                                  roBar);
        qCTexture const* const pState = m_bOpen ? pClose : m_rOpenIcon.Get();
        a_roDrawer.Draw2DTexure(pState, qCVec2(x + 2.0f, y), qCVec2(x + 2.0f + vIcon.m_fX, y + vIcon.m_fY), roBar, true);
    }
    if (qCTexture const* const pLeft = m_rLeftIcon.Get())
    {
        // Starts past the state icon, at 16 for an icon 12 wide, or at the left edge in title-only
        // mode, where no state icon is drawn.
        qCVec2 const vAt(m_bTitleOnly ? x : x + vIcon.m_fX + 4.0f, y);
        a_roDrawer.Draw2DTexure(pLeft, vAt, qCVec2(vAt.m_fX + H - 2.0f, vAt.m_fY + H - 2.0f), qColors::White, true);
    }
}

qCUIOpenCloseWindow* qCUIWindow::AddOpenClose(qCTStr<char> const& a_rsTitle, qIMetaClass const* a_pLabelClass)
{
    qCUIOpenCloseWindow* const p = new qCUIOpenCloseWindow(a_pLabelClass);
    // Set before AddChild, so the minimum size already includes the title when the parent receives
    // the section.
    if (a_rsTitle.GetLength())
        p->SetTitle(a_rsTitle);
    AddChild(*p);
    return p;
}
