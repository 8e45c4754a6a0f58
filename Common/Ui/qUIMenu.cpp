// The pop-up menu: items, filter, highlight, sub-menus, closing and drawing.
#include "Common/Ui/qUIMenu.h"

#include <algorithm>
#include <cstring>

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qSz.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Runs a modal pop-up list whose rows are the items passing the typed filter, and carries a choice
// from key or mouse to the item's handler. Key and mouse events move m_iPreselected, an index into
// the whole item list; a choice goes through OnSelected first and CloseTopMenu second, so the
// handler runs while the items still exist. Sub-menus are linked both ways, by m_pOpenSubMenu and
// m_pParentMenu, and closing, focus loss and destruction all have to keep that pair consistent.
// Layout, hit testing and drawing share GetLineHeight and ItemFilterPass, so a change to either
// moves all three together.
qIMPLEMENT_CLASS(qCUIMenu);

// ---------------------------------------------------------------- qCUIMenuItem

namespace qUIMenuImpl
{
// A sub-menu belongs to its item: closing it must never queue it for deletion.
void DeleteSubMenu(qCUIMenu*& a_rpMenu)
{
    // The caller's pointer is cleared before anything is destroyed, so code reached from Destroy
    // finds no sub-menu on the item.
    qCUIMenu* const p = a_rpMenu;
    a_rpMenu = nullptr;
    if (!p)
        return;
    // With the parent link cut first, the sub-menu's OnDestroying has no parent whose item list it
    // would walk. That matters because the parent may itself be in the middle of deleting its
    // items.
    p->m_pParentMenu = nullptr;
    // A menu that has already gone through Destroy, for instance with its desktop, must not do so
    // twice; only its memory remains to be released.
    if (!p->m_bDestroyed)
        p->Destroy();
    qCUIWindow::_ForgetAndDelete(*p);
}
} // namespace qUIMenuImpl

qCUIMenuItem::~qCUIMenuItem()
{
    qUIMenuImpl::DeleteSubMenu(m_pSubMenu);
}

qCUIMenu* qCUIMenuItem::CreateSubMenu()
{
    // The new menu goes through SetSubMenu so that both ways of attaching one apply the same
    // ownership rule: the old sub-menu is deleted and the new one loses its delete-on-close flag.
    qCUIMenu* const p = new qCUIMenu();
    SetSubMenu(*p);
    return p;
}

void qCUIMenuItem::SetSubMenu(qCUIMenu& a_roMenu)
{
    // Setting the same menu again must be a no-op, as the next step would otherwise delete the
    // very menu that is being attached.
    if (m_pSubMenu == &a_roMenu)
        return;
    qUIMenuImpl::DeleteSubMenu(m_pSubMenu);
    m_pSubMenu = &a_roMenu;
    // CloseMenu queues a menu for deletion only while this flag is set. Cleared here, the sub-menu
    // survives each closing and can be opened again until its item deletes it.
    a_roMenu.m_bDeleteOnClose = false;
}

// ---------------------------------------------------------------- qCUIMenu

qCUIMenu::qCUIMenu()
{
    HideRightNow();
    m_fFadeDuration = c_fFadeDuration;
    m_InnerMargin.m_iRight += qCUiScrollHelper::GetScrollThickness();
    // The scroll proxy works on this window through a plain pointer; Draw later supplies the
    // content height it scrolls over.
    m_ScrollProxy.m_pWindow = this;
}

qCUIMenu::~qCUIMenu()
{
    // An opener that outlives the menu would otherwise keep a call bound to a deleted object.
    _UnhookOpener();
    // Deleting an item also deletes its sub-menu, which can call back into window code. The member
    // list is emptied first and a copy is walked, so nothing reached that way can see a pointer to
    // a deleted item.
    qCTVector<qCUIMenuItem*> const vpItems = m_vpItems;
    m_vpItems.Clear();
    for (unsigned int u = 0; u < vpItems.GetLength(); ++u)
        delete vpItems[u];
}

// Without a font the height is 0 and all rows collapse onto one y. Code dividing by the line
// height has to test for that, as the wheel code in OnMouseOver does.
int qCUIMenu::GetLineHeight() const
{
    qCFont const* const pFont = GetFont();
    return pFont ? static_cast<int>(pFont->GetLineHeight()) : 0;
}

void qCUIMenu::AddItem(qCUIMenuItem& a_roItem)
{
    m_vpItems.AddParam(&a_roItem);
}

// The returned item is already owned by the menu; callers may fill it in but must not delete it.
qCUIMenuItem* qCUIMenu::AddItem(qCTStr<char> const& a_rsName)
{
    qCUIMenuItem* const p = new qCUIMenuItem();
    p->m_sLabel = a_rsName;
    AddItem(*p);
    return p;
}

// Consumes one path segment per call and recurses into the sub-menu for the rest. For "a/x/d" this
// finds or creates "a" here, "x" in its sub-menu and "d" one level deeper, and returns "d". Only
// segments before a slash are shared: the last one goes to AddItem, so adding "a/b" twice gives a
// single "a" holding two items named "b".
qCUIMenuItem* qCUIMenu::AddSmartItem(qCTStr<char> const& a_rsPath)
{
    char const* const sz = a_rsPath.m_sz ? a_rsPath.m_sz : "";
    char const* const pSlash = std::strchr(sz, '/');
    if (!pSlash)
        return AddItem(a_rsPath);
    qCTString<char> const sFirst(qCTStr<char>(sz, static_cast<unsigned int>(pSlash - sz)));
    qCUIMenuItem* pItem = nullptr;
    // The first item with an equal label wins, and the search ends there because pItem is part of
    // the loop condition.
    for (unsigned int u = 0; u < m_vpItems.GetLength() && !pItem; ++u)
        if (m_vpItems[u]->m_sLabel.Equals(sFirst))
            pItem = m_vpItems[u];
    qCTStr<char> const sRest(pSlash + 1);
    if (!pItem)
    {
        pItem = AddItem(sFirst);
        // A new name with a trailing slash, such as "c/", ends as the plain item "c" with no
        // sub-menu.
        if (sRest.GetLength() == 0)
            return pItem;
    }
    // A sub-menu made on the way inherits this menu's m_pTag, so the tag reaches every level the
    // path creates. An existing sub-menu keeps its own.
    if (!pItem->m_pSubMenu)
        pItem->CreateSubMenu()->m_pTag = m_pTag;
    return pItem->m_pSubMenu->AddSmartItem(sRest);
}

void qCUIMenu::SortItemsByName()
{
    // The sort is stable, so items with equal labels keep the order they were added in. Comparison
    // is by byte, which puts "Zoo" before "apple", and a null label counts as an empty one and
    // comes first. Categories are sorted like other items and do not stay above a group.
    std::stable_sort(m_vpItems.begin(), m_vpItems.end(), [](qCUIMenuItem const* a_pA, qCUIMenuItem const* a_pB) {
        return std::strcmp(a_pA->m_sLabel.m_sz ? a_pA->m_sLabel.m_sz : "", a_pB->m_sLabel.m_sz ? a_pB->m_sLabel.m_sz : "") < 0;
    });
}

void qCUIMenu::Clear()
{
    // The choice, the highlight and the open sub-menu all refer to items that are about to go, so
    // they are reset before the first delete. The filter text is left as it is.
    m_pSelectedItem = nullptr;
    m_iPreselected = -1;
    m_fPreselectTime = 0.0f;
    m_pOpenSubMenu = nullptr;
    qCTVector<qCUIMenuItem*> const vpItems = m_vpItems;
    m_vpItems.Clear();
    for (unsigned int u = 0; u < vpItems.GetLength(); ++u)
        delete vpItems[u];
}

// Decides which items count as rows. Categories pass whatever is typed, so headings stay in place
// while the items around them disappear. Sizing, hit testing, drawing and keyboard movement all
// ask here, which keeps their row counts equal.
bool qCUIMenu::ItemFilterPass(qCUIMenuItem const& a_roItem) const
{
    if (m_sFilter.GetLength() == 0 || a_roItem.m_bCategory)
        return true;
    qCTSz<char> const sName(a_roItem.m_sLabel.m_sz ? a_roItem.m_sLabel.m_sz : "");
    return sName.MatchesRequestString(m_sFilter.m_sz);
}

int qCUIMenu::GetSearchBarHeight() const
{
    return m_sFilter.GetLength() ? GetLineHeight() : 0;
}

// Counts the passing rows above the item and starts below the filter bar. With 16-pixel lines, the
// filter "apr" and the items Fruit (category), apple, banana, apricot, the result for apricot is
// 16 for the bar plus 16 for Fruit, so 32. Scrolling is not included; a caller that needs it adds
// m_i2ClientOffset.
int qCUIMenu::GetItemPositionY(qCUIMenuItem const& a_roItem) const
{
    if (!ItemFilterPass(a_roItem))
        return -1;
    int const L = GetLineHeight();
    int y = GetSearchBarHeight();
    for (unsigned int u = 0; u < m_vpItems.GetLength() && m_vpItems[u] != &a_roItem; ++u)
        if (ItemFilterPass(*m_vpItems[u]))
            y += L;
    return y;
}

// Any int may be passed, including the -1 that stands for no highlight, so callers can hand over
// m_iPreselected unchecked.
bool qCUIMenu::_IsSelectable(int a_iIndex) const
{
    if (a_iIndex < 0 || static_cast<unsigned int>(a_iIndex) >= m_vpItems.GetLength())
        return false;
    qCUIMenuItem const& r = *m_vpItems[static_cast<unsigned int>(a_iIndex)];
    return !r.m_bCategory && !r.m_bGreyed;
}

// Arrow keys pass over categories and greyed items: stopping at one would
// leave every item behind it out of the keyboard's reach.
bool qCUIMenu::_IsSelectableAndListed(int a_iIndex) const
{
    return _IsSelectable(a_iIndex) && ItemFilterPass(*m_vpItems[static_cast<unsigned int>(a_iIndex)]);
}

void qCUIMenu::_HideOpenSubMenu()
{
    if (!m_pOpenSubMenu)
        return;
    qCUIMenu* const pSub = m_pOpenSubMenu;
    // Cleared before the hide, so that focus or closing code reached from HideModalWindow no
    // longer sees this sub-menu as open.
    m_pOpenSubMenu = nullptr;
    if (pSub->m_pDesktop)
        if (qCUIWindowMgr* const pMgr = GetMgr())
            pMgr->HideModalWindow(*pSub);
    // The keyboard goes back to this menu; the arrow keys would otherwise have no target once the
    // sub-menu is gone.
    SetFocus();
}

void qCUIMenu::SetPreselectedIndex(int a_iIndex)
{
    // Repeating the current index must do nothing: a resting mouse would otherwise restart the
    // hover delay, and the sub-menu would not open.
    if (a_iIndex == m_iPreselected)
        return;
    // Indices outside the list and greyed items both mean no highlight, so -1 and 99 end the same
    // way in a five-item menu.
    if (a_iIndex < 0 || static_cast<unsigned int>(a_iIndex) >= m_vpItems.GetLength() ||
        m_vpItems[static_cast<unsigned int>(a_iIndex)]->m_bGreyed)
    {
        a_iIndex = -1;
        m_fPreselectTime = 0.0f;
    }
    // The tooltip is updated before the category test below, so pointing at a category shows its
    // help although the highlight stays where it was. A filtered-out item has y -1 and gets the
    // empty text, as does having no item at all.
    if (m_pParent)
    {
        // The help text beside the item's row, right of the client area.
        qCUIMenuItem const* const pItem = a_iIndex >= 0 ? m_vpItems[static_cast<unsigned int>(a_iIndex)] : nullptr;
        int const iY = pItem ? GetItemPositionY(*pItem) : -1;
        if (iY < 0)
            ShowTextTooltip(qCInt2(0, 0), qCTStr<char>());
        else
            ShowTextTooltip(qCInt2(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight + 15 + m_i2ClientOffset.m_iX,
                                   iY + 15 + m_i2ClientOffset.m_iY),
                            pItem->m_sSecondText);
    }
    if (a_iIndex >= 0 && !_IsSelectable(a_iIndex))
        return;                                            // a category keeps the old highlight
    m_iPreselected = a_iIndex;
    qCUIWindowMgr* const pMgr = GetMgr();
    // Starts the wait for opening by hover. OnMouseOver compares this stamp with the manager's
    // time, and 0 means that nothing is waiting.
    m_fPreselectTime = pMgr ? pMgr->m_tLastUpdate.m_fTime : 0.0f;
    // A sub-menu belongs to the row that was highlighted when it opened, so it goes away as soon
    // as the highlight moves.
    if (m_pOpenSubMenu && m_pOpenSubMenu->m_pDesktop)
        _HideOpenSubMenu();
}

// Measures passing rows only, so the menu's minimum shrinks as the filter narrows. Five rows of 16
// pixels need 80; with "ap" typed, three rows and the bar need 64. Each row's width includes one
// extra line height, the side of the square in which Draw puts an icon or arrow.
void qCUIMenu::ComputeMinSize()
{
    qCFont const* const pFont = GetFont();
    int const L = GetLineHeight();
    int iWidth = 0, iCount = 0;
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
    {
        qCUIMenuItem const& r = *m_vpItems[u];
        if (!ItemFilterPass(r))
            continue;
        ++iCount;
        int const w = L + (pFont ? pFont->GetStringWidth(r.m_sLabel, 1.0f) : 0) + r.m_iIndent;
        iWidth = std::max(iWidth, w);
    }
    int const iHeight = L * iCount + (m_sFilter.GetLength() ? L : 0);
    SetMinInternalClientSize(qCInt2(iWidth + qCUiScrollHelper::GetScrollThickness(), iHeight));
}

void qCUIMenu::ShowAtMousePosition(qCUIDesktop& a_roDesktop, qCUIWindow& a_roOpener)
{
    // The menu becomes a child of the desktop first, because the fitting and modal steps below
    // work on a window that has its parent.
    a_roDesktop.AddChild(*this);
    // A menu shown again may still be hooked to an earlier opener, which must let go before the
    // new one is recorded.
    _UnhookOpener();
    a_roOpener.m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCUIMenu::OnOpenerDestroying);
    m_pOpener = &a_roOpener;
    _SetPosition(qCInt2(a_roDesktop.m_MousePosState.m_vPosition));
    // A highlight set by the caller before showing is respected. Otherwise the first row is tried,
    // which leaves -1 if that row is a category or greyed.
    if (m_vpItems.GetLength() && m_iPreselected < 0)
        SetPreselectedIndex(0);
    // The size has to be known before EnsureFitsInParent can decide whether the menu sticks out of
    // the desktop.
    ComputeMinSize();
    EnsureFitsInParent(true);
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->_ShowModalWindow(*this, false, true, a_roDesktop);
}

// Called from closing, destruction and reopening, so it has to accept a menu that has no opener.
// It empties the opener's handler and forgets the opener together, as one without the other would
// leave a dangling pointer on one side.
void qCUIMenu::_UnhookOpener()
{
    if (!m_pOpener)
        return;
    m_pOpener->m_OnDestroying = qCTCall1<qCUIEvent&>();
    m_pOpener = nullptr;
}

void qCUIMenu::OnOpenerDestroying(qCUIEvent&)
{
    CloseMenu(false);
}

// Closes this menu, then its ancestors one by one through the recursion at the end. Sub-menus
// further down are only taken out of modal state. The steps run in this order: unhook, leave modal
// state, hide, notify, queue for deletion, go on to the parent.
void qCUIMenu::CloseMenu(bool a_bNotify)
{
    _UnhookOpener();
    qCUIWindowMgr* const pMgr = GetMgr();
    if (m_pParentMenu && pMgr && m_bIsModal)
        pMgr->HideModalWindow(*this);
    // A chain closed from its root must not leave an open sub-menu modal.
    if (qCUIMenu* const pSub = m_pOpenSubMenu)
    {
        m_pOpenSubMenu = nullptr;
        if (pMgr && pSub->m_bIsModal)
            pMgr->HideModalWindow(*pSub);
    }
    Hide();
    if (a_bNotify)
    {
        // Both callbacks run before the highlight is reset and before the menu is queued, so a
        // handler can still read m_iPreselected and the items.
        qCUIEvent oEvent(*this);
        if (m_OnMenuClosed)
            m_OnMenuClosed(oEvent);
        if (m_OnMenuClosedAfter)
            m_OnMenuClosedAfter(oEvent);
    }
    m_iPreselected = -1;
    // Closing can happen more than once before the queue is emptied, and m_bDeleteQueued keeps the
    // menu from being queued twice. Without a manager nothing is queued and the flag stays false.
    if (m_bDeleteOnClose && !m_bDeleteQueued && pMgr)
    {
        m_bDeleteQueued = true;
        pMgr->DelayDeleteWindow(*this);
    }
    if (m_pParentMenu)
    {
        qCUIMenu* const pParent = m_pParentMenu;
        // The parent forgets this menu before it closes, so its own CloseMenu does not try to hide
        // it a second time.
        if (pParent->m_pOpenSubMenu == this)
            pParent->m_pOpenSubMenu = nullptr;
        pParent->CloseMenu(a_bNotify);
    }
}

void qCUIMenu::CloseTopMenu()
{
    // Starting at the root means the closing events come from the root menu, whichever level took
    // the key or click.
    qCUIMenu* p = this;
    while (p->m_pParentMenu)
        p = p->m_pParentMenu;
    p->CloseMenu(true);
}

void qCUIMenu::OnSelected()
{
    if (!m_pSelectedItem)
        return;
    int const L = GetLineHeight();
    int iBefore = 0;
    for (unsigned int u = 0; u < m_vpItems.GetLength() && m_vpItems[u] != m_pSelectedItem; ++u)
        if (ItemFilterPass(*m_vpItems[u]))
            ++iBefore;
    if (m_pDesktop)
        m_pDesktop->HighLight(*this, qCInt2(0, L * iBefore), qCInt2(GetWidth(), L));
    qCUIMenuEvent oEvent(*this, m_pSelectedItem);
    if (m_pSelectedItem->m_OnSelected)
        m_pSelectedItem->m_OnSelected(oEvent);
}

// Runs after each filter change. A highlight that still passes is kept; otherwise the first
// selectable passing item takes it, or -1 if there is none. The index is written directly rather
// than through SetPreselectedIndex, so the tooltip stays hidden and the hover delay is not
// restarted.
void qCUIMenu::FilterItemVisibility()
{
    ComputeMinSize();
    _HideTooltip();
    if (m_iPreselected >= 0 && static_cast<unsigned int>(m_iPreselected) < m_vpItems.GetLength() &&
        (m_sFilter.GetLength() == 0 || ItemFilterPass(*m_vpItems[static_cast<unsigned int>(m_iPreselected)])))
        return;
    m_iPreselected = -1;
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        if (_IsSelectable(static_cast<int>(u)) && ItemFilterPass(*m_vpItems[u]))
        {
            m_iPreselected = static_cast<int>(u);
            break;
        }
}

// Handles two separate kinds of event: typed characters extend the filter, and released keys steer
// the menu. m_bStop is set where a key was used, even if an arrow found no further row to go to.
void qCUIMenu::OnKeyEvent(qCUIKeyEvent& a_roEvent)
{
    if (a_roEvent.m_bHandled)
        return;
    bool bFilterChanged = false;
    // Typed text arrives as code points; the font must be able to draw it.
    if (a_roEvent.m_uCodepoint != 0)
    {
        qCFont const* const pFont = GetFont();
        unsigned int const c = a_roEvent.m_uCodepoint;
        // Only printable ASCII, 0x20 to 0x7E, gets into the filter, and only if the font has the
        // glyph, so the bar shows everything that is being matched.
        if (c >= 0x20 && c <= 0x7E && pFont && pFont->m_oBmFont.HasChar(c))
        {
            char const ac[2] = {static_cast<char>(c), 0};
            m_sFilter += ac;
            bFilterChanged = true;
        }
    }
    else if (a_roEvent.m_bKeyUp && a_roEvent.m_eKey != qSInputKey::KEY_None)
    {
        int const iCount = static_cast<int>(m_vpItems.GetLength());
        switch (a_roEvent.m_eKey)
        {
        case qSInputKey::KEY_Up:
            if (m_iPreselected > 0)
            {
                int i = m_iPreselected - 1;
                // Runs past categories, greyed and filtered-out items. If i falls off the end of
                // the list, the highlight stays where it is instead of wrapping round.
                while (i >= 0 && !_IsSelectableAndListed(i))
                    --i;
                if (i >= 0)
                    SetPreselectedIndex(i);
                a_roEvent.m_bStop = true;
            }
            break;
        case qSInputKey::KEY_Down:
            if (m_iPreselected < iCount - 1)
            {
                int i = m_iPreselected + 1;
                while (i < iCount && !_IsSelectableAndListed(i))
                    ++i;
                if (i < iCount)
                    SetPreselectedIndex(i);
                a_roEvent.m_bStop = true;
            }
            break;
        case qSInputKey::KEY_Return:
            if (m_iPreselected >= 0 && m_iPreselected < iCount)
            {
                a_roEvent.m_bStop = true;
                // Return chooses the highlighted item even if it owns a sub-menu, whereas a click
                // would open that sub-menu. On a category it only clears the choice and the menu
                // stays open.
                if (_IsSelectable(m_iPreselected))
                {
                    m_pSelectedItem = m_vpItems[static_cast<unsigned int>(m_iPreselected)];
                    OnSelected();
                    CloseTopMenu();
                }
                else
                    m_pSelectedItem = nullptr;
            }
            break;
        case qSInputKey::KEY_Esc:
            a_roEvent.m_bStop = true;
            CloseTopMenu();
            break;
        case qSInputKey::KEY_Backspace:
            if (m_sFilter.GetLength())
            {
                m_sFilter = qCTStr<char>();
                bFilterChanged = true;
            }
            break;
        default:
            break;
        }
    }
    if (bFilterChanged)
    {
        // The old scroll position belonged to a list of another length and could leave the
        // remaining rows out of view.
        m_i2ClientOffset = qCInt2(0, 0);
        FilterItemVisibility();
    }
}

void qCUIMenu::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    if (m_ScrollProxy.HandleMouseOver(a_roPos, a_roStatus))
        return;
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    int const L = GetLineHeight();
    int iVisible = 0;
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        iVisible += ItemFilterPass(*m_vpItems[u]) ? 1 : 0;
    bool const bWheelDown = g_aInputKeyStates[qSInputKey::KEY_MouseWheelDown].IsHeld();
    bool const bWheelUp = !bWheelDown && g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].IsHeld();
    if ((bWheelDown || bWheelUp) && L > 0)
    {
        // The height left over in the client area, negative when rows are hidden. The step grows
        // with a quarter of the hidden height in whole lines, from 1 up to 12: with L = 16, d =
        // -240 gives q = -3 and a step of 48 pixels, while d = -1200 gives q = -18 and the cap,
        // 192 pixels.
        int const d = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom - L * iVisible;
        int const q = d / 4 / L;
        int const t = q < -12 ? 12 : -q;
        int const iStep = L * std::max(1, t);
        if (bWheelDown)
        {
            // With nothing hidden d is positive: the list must not move down.
            m_i2ClientOffset.m_iY = std::max(m_i2ClientOffset.m_iY - iStep, std::min(d, 0));
            m_i2LastMousePos.m_iY -= L;
        }
        else
        {
            m_i2ClientOffset.m_iY = std::min(m_i2ClientOffset.m_iY + iStep, 0);
            m_i2LastMousePos.m_iY += L;
        }
    }
    // The highlight follows the mouse only when its position differs from the stored one, so a
    // resting mouse does not undo what the arrow keys chose.
    if (a_roPos.m_iX != m_i2LastMousePos.m_iX || a_roPos.m_iY != m_i2LastMousePos.m_iY)
    {
        m_i2LastMousePos = a_roPos;
        int iBottom = GetSearchBarHeight();
        for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        {
            if (!ItemFilterPass(*m_vpItems[u]))
                continue;
            iBottom += L;
            // iBottom is the lower edge of the current row, so the first edge beyond the mouse
            // marks the row under it. Without a filter and with 16-pixel rows, y = 40 passes 16
            // and 32 and stops at 48, the third row. Below the last row the highlight is left
            // alone.
            if (iBottom > a_roPos.m_iY)
            {
                SetPreselectedIndex(static_cast<int>(u));
                break;
            }
        }
    }
    // The press is remembered across frames, and a release counts only after one. The release of a
    // button that went down before this menu received the mouse therefore chooses nothing.
    if (a_roStatus.m_Left.m_bPressed)
        m_bMousePressed = true;
    if ((m_bMousePressed || a_roStatus.m_Left.m_bPressed) && a_roStatus.m_Left.m_bReleased)
    {
        m_bMousePressed = false;
        if (_IsSelectable(m_iPreselected))
        {
            qCUIMenuItem* const pItem = m_vpItems[static_cast<unsigned int>(m_iPreselected)];
            if (pItem->m_pSubMenu)
            {
                // A click opens the sub-menu at once and ends there, leaving the chain open.
                // Clearing the time stops the hover branch from acting on the same row again.
                OpenPreselectedItemMenu(false);
                m_fPreselectTime = 0.0f;
                return;
            }
            m_pSelectedItem = pItem;
            OnSelected();
        }
        CloseTopMenu();
        return;
    }
    qCUIWindowMgr* const pMgr = GetMgr();
    if (m_fPreselectTime != 0.0f && pMgr && pMgr->m_tLastUpdate.m_fTime - m_fPreselectTime > c_fHoverOpenDelay &&
        _IsSelectable(m_iPreselected) && m_vpItems[static_cast<unsigned int>(m_iPreselected)]->m_pSubMenu)
    {
        OpenPreselectedItemMenu(true);
        m_fPreselectTime = 0.0f;
    }
}

void qCUIMenu::OpenPreselectedItemMenu(bool a_bFade)
{
    if (m_iPreselected < 0 || static_cast<unsigned int>(m_iPreselected) >= m_vpItems.GetLength())
        return;
    qCUIMenuItem& rItem = *m_vpItems[static_cast<unsigned int>(m_iPreselected)];
    qCUIMenu* const pSub = rItem.m_pSubMenu;
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pSub)
    {
        _HideOpenSubMenu();
        return;
    }
    if (pSub == m_pOpenSubMenu || !ItemFilterPass(rItem) || !m_pDesktop || !pMgr)
        return;
    // The previous sub-menu has to be hidden while m_pOpenSubMenu still names it; after the next
    // line nothing would remember it.
    _HideOpenSubMenu();
    m_pOpenSubMenu = pSub;
    pSub->m_pParentMenu = this;
    if (pSub->m_pParent)
        pMgr->HideModalWindow(*pSub);
    m_pDesktop->AddChild(*pSub);
    qCInt2 const i2Pos = ComputeScreenPosition();
    pSub->_SetPosition(qCInt2(i2Pos.m_iX + GetWidth() - m_InnerMargin.m_iRight,
                              i2Pos.m_iY + GetItemPositionY(rItem) + m_InnerMargin.m_iTop));
    pSub->ComputeMinSize();
    // The rectangle is this menu shrunk by 10 pixels on each side, the area the sub-menu should
    // not cover. The slight overlap at the edges is thus allowed.
    pSub->EnsureFitsInParent(qCIntRect(i2Pos.m_iX + 10, i2Pos.m_iY + 10, GetWidth() - 20, GetHeight() - 20), true);
    pMgr->_ShowModalWindow(*pSub, false, false, *m_pDesktop);
    if (!a_bFade)
        pSub->_SetVisible(true, true);
    pSub->m_bModalDisabled = false;
    m_bModalDisabled = false;
    pSub->BringToFront();
}

// Decides whether lost focus means the user has left the menus. Focus moving to a sub-menu of this
// one, or from a sub-menu back to its parent, keeps everything open; focus going elsewhere closes
// the chain with notification.
void qCUIMenu::OnFocusLost(qCUIWindow* a_pNewFocus)
{
    qCUIWindow::OnFocusLost(a_pNewFocus);
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        if (a_pNewFocus && m_vpItems[u]->m_pSubMenu == a_pNewFocus)
            return;                                        // into one of its own sub-menus
    // Hiding a menu can itself take the focus away, so one that is already hidden must not start
    // closing again.
    if (!IsVisible())
        return;
    if (!m_pParentMenu)
    {
        CloseMenu(true);
        return;
    }
    if (a_pNewFocus == m_pParentMenu)
        return;
    Hide();
    m_pParentMenu->CloseMenu(true);
}

void qCUIMenu::OnVisibilityChanged()
{
    ComputeMinSize();
    // A choice left from an earlier showing must not look like one made in this showing.
    if (IsVisible())
        m_pSelectedItem = nullptr;
}

void qCUIMenu::OnParentChanged()
{
    qCUIWindow::OnParentChanged();
    if (m_pParent && m_pParent->m_pDesktop)
        AttachToDesktop(*m_pParent->m_pDesktop);
}

// Hands the desktop down to sub-menus that have no parent window yet, level by level, so they know
// their desktop before they are first opened.
void qCUIMenu::AttachToDesktop(qCUIDesktop& a_roDesktop)
{
    if (m_pDesktop != &a_roDesktop && !m_pParent)
        _SetDesktop(&a_roDesktop);
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
        if (qCUIMenu* const pSub = m_vpItems[u]->m_pSubMenu)
            if (!pSub->m_pParent)
                pSub->AttachToDesktop(a_roDesktop);
}

void qCUIMenu::OnDestroying()
{
    qCUIWindow::OnDestroying();
    _UnhookOpener();
    // Destroyed with the desktop while open: its item must not delete it again.
    if (qCUIMenu* const pParent = m_pParentMenu)
    {
        m_pParentMenu = nullptr;
        if (pParent->m_pOpenSubMenu == this)
            pParent->m_pOpenSubMenu = nullptr;
        // The parent's item gives up its pointer, as its destructor would otherwise delete this
        // menu again. DeleteSubMenu has already cleared m_pParentMenu on its own path, so this
        // loop is skipped there.
        for (unsigned int u = 0; u < pParent->m_vpItems.GetLength(); ++u)
            if (pParent->m_vpItems[u]->m_pSubMenu == this)
                pParent->m_vpItems[u]->m_pSubMenu = nullptr;
    }
}

void qCUIMenu::Draw(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::Draw(a_roDrawer);
    qCFont const* const pFont = GetFont();
    int const L = GetLineHeight();
    int const iInnerWidth = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    qCInt2 const o = a_roDrawer.m_i2ClientOrigin;
    float const fAlpha = GetAlphaRecursive();
    // Rows begin below the filter bar and move with the scroll offset, while the bar itself is
    // drawn at the fixed origin further down.
    int y = GetSearchBarHeight() + m_i2ClientOffset.m_iY;
    int iVisible = 0;
    for (unsigned int u = 0; u < m_vpItems.GetLength(); ++u)
    {
        qCUIMenuItem const& r = *m_vpItems[u];
        if (!ItemFilterPass(r))
            continue;
        ++iVisible;
        qCVec2 const vRow(static_cast<float>(o.m_iX + r.m_iIndent), static_cast<float>(o.m_iY + y));
        qCVec2 const vRowSize(static_cast<float>(iInnerWidth - r.m_iIndent), static_cast<float>(L));
        if (r.m_bCategory)
            a_roDrawer.Draw2DRect(vRow, vRowSize, qColors::UICategoryBg);
        // Drawn after the category background and before icon and text, so the highlight covers
        // the one and stays behind the others.
        if (static_cast<int>(u) == m_iPreselected)
            a_roDrawer.Draw2DRect(vRow, vRowSize, qColors::UISelection);
        if (r.m_pSubMenu)
        {
            if (!m_pSubMenuArrow.Get())
                m_pSubMenuArrow = qCTexture::RequestFromFilePath(qIcons::UiArrowRight, qCRscRequest::UiIcon);
            qCInt2 const a(o.m_iX + iInnerWidth - L, o.m_iY + y);
            a_roDrawer.Draw2DTexure(m_pSubMenuArrow.Get(), a, qCInt2(a.m_iX + L, a.m_iY + L), qColors::White, true);
        }
        int iText = o.m_iX + m_i2ClientOffset.m_iX + r.m_iIndent;
        if (r.m_pIcon.Get())
        {
            qCInt2 const a(o.m_iX + r.m_iIndent, o.m_iY + y);
            a_roDrawer.Draw2DTexure(r.m_pIcon.Get(), a, qCInt2(a.m_iX + L, a.m_iY + L), r.m_cIconColor, true);
            // Text makes room for the icon square and a gap of 2 pixels: with 16-pixel lines it
            // starts 18 pixels further right.
            iText += L + 2;
        }
        qCColor c = r.m_bGreyed ? qColors::DarkGray : r.GetTextColor(m_cTextColor);
        c.m_fA = fAlpha;
        a_roDrawer.Draw2DText(r.m_sLabel, qCVec2(static_cast<float>(iText), static_cast<float>(o.m_iY + y)), c, pFont,
                              1.0f, nullptr);
        y += L;
    }
    // The bar comes last so that it covers rows which have been scrolled up beneath it.
    if (m_sFilter.GetLength())
    {
        qCVec2 const vBar(static_cast<float>(o.m_iX), static_cast<float>(o.m_iY));
        a_roDrawer.Draw2DRect(vBar, qCVec2(static_cast<float>(iInnerWidth), static_cast<float>(L)), qColors::UIFilter);
        a_roDrawer.Draw2DLineRect(vBar, qCVec2(static_cast<float>(iInnerWidth - 1), static_cast<float>(L)), 1.0f,
                                  qColors::Black);
        qCTString<char> sText("Filter:"_qs);
        sText += m_sFilter.m_sz;
        a_roDrawer.Draw2DText(sText, vBar, qColors::Blue, pFont, 1.0f, nullptr);
    }
    // The full height of the listed rows, which DrawWithChildren compares with the client height
    // to decide whether a scroll bar is needed.
    m_ScrollProxy.m_i2ContentSize = qCInt2(iInnerWidth, L * iVisible);
}

void qCUIMenu::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::DrawWithChildren(a_roDrawer);
    int const iClientHeight = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    // Content that fits exactly needs no bar: five 16-pixel rows fill a client height of 80 and
    // draw none, a sixth makes it 96 and brings the bar.
    if (m_ScrollProxy.m_i2ContentSize.m_iY <= iClientHeight)
        return;
    qCUiScrollHelper::qCUiScrollInfo oInfo;
    if (qCUiScrollHelper::ComputeScrollInfo(m_ScrollProxy.m_i2ContentSize.m_iY, iClientHeight, m_i2ClientOffset.m_iY,
                                            oInfo))
        qCUiScrollHelper::DrawVerticalScroll(a_roDrawer, oInfo, a_roDrawer.m_i2WindowOrigin, GetSize());
}

// ---------------------------------------------------------------- class menus

namespace qUIMenuImpl
{
struct qSClassFilter
{
    // Below 64 in the low byte means that bits 0x40 and 0x80 are both clear. 0x20 alone is 32 and
    // passes, 0x40 is 64 and fails, and bits above the low byte play no part.
    bool AcceptsNoAbstractNoObsolete(qIMetaClass const& a_roClass) const { return (a_roClass.GetFlags() & 0xFFu) < 64u; }
};
} // namespace qUIMenuImpl

qCTCall1<qIMetaClass const&, bool> const& qCUIMenu::GetNoAbstractNoObsolete()
{
    // Both objects are static because the call refers to the filter by address and callers receive
    // a reference to the call itself. The filter is declared first, as the call is built from it.
    static qUIMenuImpl::qSClassFilter const s_oFilter;
    static qCTCall1<qIMetaClass const&, bool> const s_oCall(&s_oFilter, &qUIMenuImpl::qSClassFilter::AcceptsNoAbstractNoObsolete);
    return s_oCall;
}

// Rows follow the order of the given classes, with null entries skipped. The caller owns the
// returned menu until it is shown; a menu that is never shown has to be deleted by hand.
qCUIMenu* qCUIMenu::BuildClassesMenu(qCTBuffer<qIMetaClass const*> const& a_roClasses,
                                     qCTCall1<qCUIMenuEvent&> const& a_roHandler)
{
    qCUIMenu* const pMenu = new qCUIMenu();
    for (unsigned int u = 0; u < a_roClasses.GetLength(); ++u)
    {
        qIMetaClass const* const pClass = a_roClasses[u];
        if (!pClass)
            continue;
        qCUIMenuItem* const pItem = pMenu->AddItem(pClass->GetLabel());
        pItem->m_OnSelected = a_roHandler;
        // One handler serves all rows, and it learns which class was chosen from the event's item
        // through this pointer.
        pItem->m_pUser = pClass;
        qCTStr<char> const sIcon = pClass->GetIconRec();
        if (sIcon.GetLength())
            pItem->SetIcon(sIcon);
        pItem->m_sSecondText = pClass->GetHelp();
    }
    return pMenu;
}

qCUIMenu* qCUIMenu::BuildAllInheritedClassesMenu(qIMetaClass const& a_roBase, qCTCall1<qCUIMenuEvent&> const& a_roHandler,
                                                 qCTCall1<qIMetaClass const&, bool> const& a_roFilter)
{
    qCMetaClassLister::tConstMetaClasses vpClasses;
    qCMetaClassLister::GrabInstance().ComputeAllInheritedClasses(a_roBase, vpClasses);
    vpClasses.AddParam(&a_roBase);
    qCTVector<qIMetaClass const*> vpKept;
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
    {
        qIMetaClass const& r = *vpClasses[u];
        // The 0x40 flag excludes a class whatever the filter says, and the base class goes through
        // the same test, so it can be missing from its own menu.
        if (r.HasFlag(0x40u) || (a_roFilter && !a_roFilter(r)))
            continue;
        vpKept.AddParam(&r);
    }
    return BuildClassesMenu(qCTBuffer<qIMetaClass const*>(vpKept.GetData(), vpKept.GetLength()), a_roHandler);
}
