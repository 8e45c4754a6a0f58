// The drop-down list: entries, selection, the menu it opens, free edition
// through an embedded edit field, and its drawing.
#include "Common/Ui/qUIDropDown.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Common/Reflection/qIcons.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Holds a vector of entries and the index of the selected one, and lets the user pick another from
// a menu that DropDown builds anew at each opening. A left press reaches DropDown through
// OnMouseOver; a choice comes back through OnOptionPressed, and OnMenuClosed ends the dropped
// state. Adding, clearing and sorting bump a generation counter that is compared when a choice
// arrives, so a menu built over older entries cannot select by a stale index. With free edition
// on, a child edit shares the title: SetTitle pushes text into it, OnEmbedEditValueChanged pulls
// text out.
qIMPLEMENT_CLASS(qCUIDropDown);

// ---------------------------------------------------------------- qSUiDropDownEntry

qSUiDropDownEntry::qSUiDropDownEntry(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText)
    : m_sLabel(a_rsLabel), m_sSecondText(a_rsSecondText), m_iValue(a_iValue)
{
}

qSUiDropDownEntry::qSUiDropDownEntry(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText,
                                     qCTResourcePtr<qCTexture> const& a_roIcon)
    : m_sLabel(a_rsLabel), m_sSecondText(a_rsSecondText), m_pIcon(a_roIcon), m_iValue(a_iValue)
{
}

// Forwards an empty icon pointer, so an icon set earlier is dropped rather than kept.
void qSUiDropDownEntry::Set(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText)
{
    Set(a_iValue, a_rsLabel, a_rsSecondText, qCTResourcePtr<qCTexture>());
}

// Resets the text colour and indent as well, but leaves m_cIconColor and m_bEnabled alone: a
// disabled entry that is reused stays disabled.
void qSUiDropDownEntry::Set(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText,
                            qCTResourcePtr<qCTexture> const& a_roIcon)
{
    m_iValue = a_iValue;
    m_sLabel = a_rsLabel;
    m_sSecondText = a_rsSecondText;
    m_pIcon = a_roIcon;
    m_cTextColor = qColors::Black;
    m_uIndent = 0;
}

// Overwrites every field, the icon colour and enabled flag included, so nothing of the entry's
// earlier state survives.
void qSUiDropDownEntry::Set(int a_iValue, qSDropDownValuesUiHandlerEntry const& a_roEntry)
{
    m_iValue = a_iValue;
    m_sLabel = a_roEntry.m_sLabel;
    m_cTextColor = a_roEntry.m_cTextColor;
    m_sSecondText = a_roEntry.m_sSecondText;
    m_pIcon = a_roEntry.m_pIcon;
    m_cIconColor = a_roEntry.m_cIconColor;
    m_uIndent = a_roEntry.m_uIndent;
    m_bEnabled = a_roEntry.m_bEnabled;
}

// ---------------------------------------------------------------- qCUIDropDown

qCUIDropDown::qCUIDropDown()
{
    m_InnerMargin.Set(1);
    m_Margin.Set(1);
    m_pArrowIcon = qCTexture::RequestFromFilePath(qIcons::UiArrowDown, qCTexture::RqUi);
}

qCUIDropDown::~qCUIDropDown() = default;

unsigned int qCUIDropDown::AddEntry(int a_iValue, qCTResourcePtr<qCTexture> const& a_roIcon, unsigned int a_uIndent,
                                    qCTStr<char> const& a_rsSecondText)
{
    // The longest int, "-2147483648", takes 11 characters and a terminator, so 16 bytes cannot
    // truncate it.
    char ac[16];
    std::snprintf(ac, sizeof(ac), "%d", a_iValue);
    return AddEntry(qCTStr<char>(ac), a_iValue, a_roIcon, a_uIndent, a_rsSecondText);
}

unsigned int qCUIDropDown::AddEntry(qCTStr<char> const& a_rsLabel, int a_iValue,
                                    qCTResourcePtr<qCTexture> const& a_roIcon, unsigned int a_uIndent,
                                    qCTStr<char> const& a_rsSecondText)
{
    qSUiDropDownEntry oEntry(a_iValue, a_rsLabel, a_rsSecondText, a_roIcon);
    // The constructors take no indent, so it is set separately before the entry is copied into the
    // list.
    oEntry.m_uIndent = a_uIndent;
    return AddEntry(oEntry);
}

// The other AddEntry overloads end here. The selection is untouched, but the generation moves on,
// so an already open menu no longer selects.
unsigned int qCUIDropDown::AddEntry(qSUiDropDownEntry const& a_roEntry)
{
    m_vEntries.AddParam(a_roEntry);
    _EntriesChanged();
    return m_vEntries.GetLength() - 1;
}

unsigned int qCUIDropDown::AddEntry(int a_iValue, qSDropDownValuesUiHandlerEntry const& a_roEntry)
{
    qSUiDropDownEntry oEntry;
    oEntry.Set(a_iValue, a_roEntry);
    return AddEntry(oEntry);
}

unsigned int qCUIDropDown::AddEntries(qCTBuffer<qSUiDropDownEntry> const& a_roEntries)
{
    // The first new entry lands at the old length. For an empty buffer the returned index
    // therefore names no entry yet.
    unsigned int const uFirst = m_vEntries.GetLength();
    for (unsigned int u = 0; u < a_roEntries.GetLength(); ++u)
        m_vEntries.AddParam(a_roEntries[u]);
    _EntriesChanged();
    return uFirst;
}

void qCUIDropDown::ClearEntries()
{
    m_vEntries.Clear();
    // The old index would otherwise become valid again, for a different entry, as soon as new ones
    // were added.
    m_uSelected = c_uNoSelection;
    _EntriesChanged();
}

void qCUIDropDown::SortItemsByLabel()
{
    // The selected entry is remembered by value because sorting moves indices. If several entries
    // share that value, the first of them in the new order becomes the selected one.
    bool const bHadSelection = m_uSelected < m_vEntries.GetLength();
    int const iValue = bHadSelection ? m_vEntries[m_uSelected].m_iValue : 0;
    // Compares bytes, so "Zoo" sorts before "apple". A null string counts as empty, since strcmp
    // must not be given null, and equal labels keep their relative order.
    std::stable_sort(m_vEntries.begin(), m_vEntries.end(), [](qSUiDropDownEntry const& a_rA, qSUiDropDownEntry const& a_rB) {
        return std::strcmp(a_rA.m_sLabel.m_sz ? a_rA.m_sLabel.m_sz : "", a_rB.m_sLabel.m_sz ? a_rB.m_sLabel.m_sz : "") < 0;
    });
    _EntriesChanged();
    if (bHadSelection)
        SetSelectedValue(iValue);
}

// Selects from code: title and tooltip follow, but OnValueChanged is not raised; that is left to a
// choice in the menu. The bounds check also turns away c_uNoSelection and c_uNotFound.
void qCUIDropDown::SetSelectedIndex(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vEntries.GetLength())
        return;
    m_uSelected = a_uIndex;
    qSUiDropDownEntry const& r = m_vEntries[a_uIndex];
    SetTitle(r.m_sLabel);
    SetToolTip(r.m_sSecondText.GetLength() ? qCTStr<char>(r.m_sSecondText) : qCTStr<char>(r.m_sLabel));
}

void qCUIDropDown::SetSelectedValue(int a_iValue)
{
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_iValue == a_iValue)
        {
            SetSelectedIndex(u);
            return;
        }
}

// Without a match the current selection stays, as it does in SetSelectedValue.
void qCUIDropDown::SetSelectedLabel(qCTStr<char> const& a_rsLabel)
{
    unsigned int const u = FindLabelIndex(a_rsLabel);
    if (u != c_uNotFound)
        SetSelectedIndex(u);
}

void qCUIDropDown::ClearSelectedValue()
{
    // c_uNoSelection lies past the end of the entries, so the "m_uSelected < length" tests
    // elsewhere need no separate check for it.
    m_uSelected = c_uNoSelection;
    SetTitle(qCTStr<char>());
}

unsigned int qCUIDropDown::FindLabelIndex(qCTStr<char> const& a_rsLabel) const
{
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_sLabel.Equals(a_rsLabel))
            return u;
    return c_uNotFound;
}

void qCUIDropDown::SetTitle(qCTStr<char> const& a_rsTitle)
{
    qCUIWindow::SetTitle(a_rsTitle);
    // The edit's own SetTitle raises no value event, so this does not loop back into
    // OnEmbedEditValueChanged.
    if (m_pEdit)
        m_pEdit->SetTitle(a_rsTitle);
}

void qCUIDropDown::SetAllowFreeEdition(bool a_bAllow)
{
    // Without this check a repeated true would add a second edit, and a repeated false would go on
    // to destroy a null one.
    if (a_bAllow == m_bAllowFreeEdition)
        return;
    m_bAllowFreeEdition = a_bAllow;
    if (a_bAllow)
    {
        m_pEdit = new qCUIEdit();
        AddChild(*m_pEdit);
        m_pEdit->m_Margin.Set(0);
        m_pEdit->m_InnerMargin.Set(0);
        m_pEdit->FitToParent(true, 0);
        // Both callbacks are bound to this list, which is also the edit's parent.
        m_pEdit->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCUIDropDown::OnEmbedEditValueChanged);
        m_pEdit->m_OnPaint = qCTCall1<qCUIPaintEvent&>(this, &qCUIDropDown::OnEmbedEditPaint);
        return;
    }
    // The member is cleared before the edit is destroyed, so a value or paint callback arriving
    // during the teardown finds null and does nothing.
    qCUIEdit* const pEdit = m_pEdit;
    m_pEdit = nullptr;
    pEdit->DestroyAndDelete();
    if (m_bDroppedFromEdit)
        m_bDropped = m_bDroppedFromEdit = false;
}

void qCUIDropDown::OnEmbedEditValueChanged(qCUIValueEvent&)
{
    // Calls the base SetTitle, not the override: the override would write the text back into the
    // edit and throw its caret to the end while the user types.
    if (m_pEdit)
        qCUIWindow::SetTitle(m_pEdit->m_sTitle);
}

void qCUIDropDown::OnEmbedEditPaint(qCUIPaintEvent& a_roEvent)
{
    // The edit draws itself, skin included, while it has the focus or the menu is open. At other
    // times this handler draws nothing.
    if (m_pEdit && (m_pEdit->GetHasFocus() || m_bDropped))
        m_pEdit->_DrawEditControl(a_roEvent.m_rDrawer, true);
}

// Wide enough for the widest label plus one line height, and another for entries with an icon, but
// at least 20. With a line height of 16, a 32 pixel label and an icon give 16 + 32 + 16 = 64.
// Without a font the result is 20 by 0.
void qCUIDropDown::RecalcMinClientSize()
{
    qCFont const* const pFont = GetFont();
    int const L = pFont ? static_cast<int>(pFont->GetLineHeight()) : 0;
    int iWidth = 20;
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
    {
        qSUiDropDownEntry const& r = m_vEntries[u];
        int const w = L + (pFont ? pFont->GetStringWidth(r.m_sLabel, 1.0f) : 0) + (r.m_pIcon.Get() ? L : 0);
        iWidth = std::max(iWidth, w);
    }
    m_i2MinSize = qCInt2(iWidth, L);
}

void qCUIDropDown::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    // An ancestor that is disabled blocks the press too. A list that is already dropped does not
    // open a second menu.
    if (a_roStatus.m_Left.m_bPressed && IsEnabledRecursive() && !m_bDropped)
        DropDown();
}

void qCUIDropDown::DropDown()
{
    if (m_bDropped)
        return;
    // Runs before the entries are counted, so the callback may fill an empty list just in time for
    // the menu.
    if (m_OnBeforeDrop)
    {
        qCUIEvent oEvent(*this);
        m_OnBeforeDrop(oEvent);
    }
    if (m_vEntries.GetLength() == 0 || !m_pDesktop)
        return;
    qCUIMenu* const pMenu = new qCUIMenu();
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
    {
        qSUiDropDownEntry const& r = m_vEntries[u];
        qCUIMenuItem* const pItem = pMenu->AddItem(r.m_sLabel);
        pItem->m_sSecondText = r.m_sSecondText.GetLength() ? qCTStr<char>(r.m_sSecondText) : qCTStr<char>(r.m_sLabel);
        pItem->m_pIcon = r.m_pIcon;
        pItem->m_cIconColor = r.m_cIconColor;
        pItem->m_cTextColor = r.m_cTextColor;
        pItem->m_iIndent = static_cast<int>(r.m_uIndent);
        // The tag carries the entry index back to OnOptionPressed, which relies on it rather than
        // on the label.
        pItem->m_uTag = u;
        pItem->m_OnSelected = qCTCall1<qCUIMenuEvent&>(this, &qCUIDropDown::OnOptionPressed);
        pItem->m_bGreyed = !r.m_bEnabled;
    }
    pMenu->m_OnMenuClosed = qCTCall1<qCUIEvent&>(this, &qCUIDropDown::OnMenuClosed);
    if (m_pEdit)
        m_pEdit->SetFocus();
    // Taken after m_OnBeforeDrop, so entries added by that callback do not make the new menu
    // stale.
    m_uDropGeneration = m_uEntriesGeneration;
    m_bDroppedFromEdit = m_pEdit != nullptr;
    // The opener is the edit when there is one, which ties the menu to the edit's lifetime rather
    // than directly to the list's.
    pMenu->ShowAtMousePosition(*m_pDesktop, m_pEdit ? static_cast<qCUIWindow&>(*m_pEdit) : *this);
    if (m_uSelected < m_vEntries.GetLength())
        pMenu->SetPreselectedIndex(static_cast<int>(m_uSelected));
    // Replaces the mouse position with one at the list's left and bottom edge: a list at (100, 50)
    // of height 18 puts the menu at (100, 68). The fit to the parent comes last because it may
    // have to correct that position.
    qCInt2 const i2Pos = ComputeScreenPosition();
    pMenu->_SetPosition(qCInt2(i2Pos.m_iX, i2Pos.m_iY + GetHeight()));
    pMenu->EnsureFitsInParent(true);
    m_bDropped = true;
}

void qCUIDropDown::OnOptionPressed(qCUIMenuEvent& a_roEvent)
{
    // Must come before the tag is used: after a sort the index would still be in range but name
    // another entry.
    if (!a_roEvent.m_pItem || m_uDropGeneration != m_uEntriesGeneration)
        return;
    uint64_t const uIndex = a_roEvent.m_pItem->m_uTag;
    if (uIndex >= m_vEntries.GetLength() || !m_vEntries[static_cast<unsigned int>(uIndex)].m_bEnabled)
        return;
    // Sets the index directly instead of calling SetSelectedIndex, so the tooltip stays as it was.
    m_uSelected = static_cast<unsigned int>(uIndex);
    SetTitle(m_vEntries[m_uSelected].m_sLabel);
    // A menu choice is final, hence the event is marked validated.
    qCUIValueEvent oEvent(*this, true);
    OnValueChanged(oEvent);
}

void qCUIDropDown::OnMenuClosed(qCUIEvent&)
{
    m_bDropped = m_bDroppedFromEdit = false;
}

void qCUIDropDown::Draw(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::Draw(a_roDrawer);
    qCInt2 const o = a_roDrawer.m_i2ClientOrigin;
    int const x = o.m_iX, y = o.m_iY;
    // Client size without the inner margins: a 120 by 18 list with margins of 1 has w = 118 and h
    // = 16. The height also serves as the side of the squares for the icon and the arrow.
    int const w = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    int const h = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    float const fIconAlpha = IsEnabled() && !m_bModalDisabled ? 1.0f : 0.5f;
    int iOffset = 2;
    if (m_uSelected < m_vEntries.GetLength() && m_vEntries[m_uSelected].m_pIcon.Get())
    {
        qSUiDropDownEntry const& r = m_vEntries[m_uSelected];
        qCColor c = r.m_cIconColor;
        c.m_fA = fIconAlpha;
        a_roDrawer.Draw2DTexure(r.m_pIcon.Get(), qCInt2(x + 1, y + 1), qCInt2(x + h - 1, y + h - 1), c, true);
        // The title starts after the icon's square: with h = 16 it moves from 2 to 18.
        iOffset = h + 2;
    }
    qCFont const* const pFont = GetFont();
    if (m_sTitle.GetLength() && pFont)
    {
        qCColor c = m_cTextColor;
        c.m_fA = m_cTextColor.m_fA * GetAlphaRecursive() * (m_bDropped ? 0.5f : 1.0f);
        // The arrow is hidden while dropped, so the title gets its square too. With w = 118, h =
        // 16 and an icon, that is 84 pixels closed and 100 dropped; max keeps a tiny list from
        // turning negative into a huge unsigned width.
        int const iWidth = m_bDropped ? w - iOffset : w - iOffset - h;
        qCTString<char> const sShown = pFont->Shorten(m_sTitle, static_cast<unsigned int>(std::max(iWidth, 0)),
                                                      static_cast<qSFontShorteningPlace::EType>(0),
                                                      qCFont::mc_sDefaultShortening);
        a_roDrawer.Draw2DTextInRect(sShown, qCVec2(static_cast<float>(x + iOffset), static_cast<float>(y)),
                                    qCVec2(static_cast<float>(iWidth), static_cast<float>(h)), qEGfxAlign::Left,
                                    qEGfxAlign::Center, c, pFont, 1.0f, false, nullptr);
    }
    if (!m_bDropped)
    {
        qCColor c = qColors::White;
        c.m_fA = fIconAlpha;
        a_roDrawer.Draw2DTexure(m_pArrowIcon.Get(), qCInt2(x + w - h + 1, y + 1), qCInt2(x + w + 1, y + h + 1), c, true);
    }
}
