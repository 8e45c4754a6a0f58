// The edit field's keys, mouse, undo stack and drawing, and the big editor a
// right click opens on it.
#include "Common/Ui/qUIEdit.h"

#include <cmath>

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Edits one title string through a selection object that points straight at it. Keys and mouse
// change the text or the caret; a text change goes through _ContentModifiedUnvalidated, which
// records an undo step and raises an unvalidated event. Losing the focus while modified turns that
// into a validated event and empties the undo stack. A right click can open a qCUIEditWnd, a modal
// window with a larger multi-line edit, whose Ok button copies its text back. The edit and that
// window hold pointers to each other, and whichever goes first clears the other's.
qIMPLEMENT_CLASS(qCUIEdit);

// Static, so it belongs to the class and not to one edit. A negative time means there has been no
// press yet.
float qCUIEdit::s_fLastLeftPressTime = -1.0f;

namespace qUIEditKeys
{
bool IsHeld(qSInputKey::EType a_eKey)
{
    return qCInputModule::GetKeyState(a_eKey).IsHeld();
}
} // namespace qUIEditKeys

qCUIEdit::qCUIEdit()
{
    m_InnerMargin = qCUIMargin(2, 2, 2, 2);
    SetFlag(c_uFlagClip, true);
    SetFlag(c_uFlagTabStop, true);
    // The selection works on m_sTitle itself, so its insertions and deletions change the title
    // without passing through SetTitle.
    m_Selection.m_psText = &m_sTitle;
}

qCUIEdit::~qCUIEdit()
{
    // Covers an edit deleted without OnDestroying; after OnDestroying the pointer is already null
    // and this does nothing.
    if (m_pEditWnd)
        m_pEditWnd->_OnSourceDestroyed();
}

void qCUIEdit::OnDestroying()
{
    if (m_pEditWnd)
    {
        m_pEditWnd->_OnSourceDestroyed();
        m_pEditWnd = nullptr;
    }
    qCUIWindow::OnDestroying();
}

// Replaces the whole text, so the old caret offset may lie past the new end; the caret goes to the
// end without extending a selection. No value event is raised: callers that need one raise it
// themselves.
void qCUIEdit::SetTitle(qCTStr<char> const& a_rsTitle)
{
    qCUIWindow::SetTitle(a_rsTitle);
    m_Selection.MoveCaretEnd(false);
}

void qCUIEdit::RecalcMinClientSize()
{
    qCFont const* const pFont = GetFont();
    if (!pFont)
        return SetMinInternalClientSize(qCInt2());
    // An empty title still reserves the height of a line, with no width. Without a font the
    // minimum is zero in both directions.
    if (m_sTitle.GetLength())
        SetMinInternalClientSize(qCInt2(pFont->GetTextDimensions(m_sTitle, 1.0f, 0xFFFFFFFFu)));
    else
        SetMinInternalClientSize(qCInt2(0, static_cast<int>(pFont->GetLineHeight())));
}

void qCUIEdit::OnFocus()
{
    qCUIWindow::OnFocus();
    if (m_bSelectAllOnFocus)
        SelectAll();
    // Undo covers one stay in the field: the stack restarts with the title as it is now, which
    // becomes the oldest state to return to.
    _ClearUndoStack();
    _AddToUndoStack();
    m_bModified = false;
}

void qCUIEdit::OnFocusLost(qCUIWindow* a_pNewFocus)
{
    qCUIWindow::OnFocusLost(a_pNewFocus);
    // Leaving the field is what validates typed text. An unmodified or disabled edit stays silent.
    if (m_bModified && IsEnabledRecursive())
        _ContentModifiedValidated();
}

// Called after the title has changed, so the undo stack receives the new text, not the one it
// replaced.
void qCUIEdit::_ContentModifiedUnvalidated(bool a_bSkipUndo)
{
    if (!a_bSkipUndo)
        _AddToUndoStack();
    m_bModified = true;
    qCUIValueEvent oEvent(*this, false);
    OnValueChanged(oEvent);
}

void qCUIEdit::_ContentModifiedValidated()
{
    // Cleared before the event, so a handler that moves the focus away does not cause a second
    // validation through OnFocusLost.
    m_bModified = false;
    qCUIValueEvent oEvent(*this, true);
    OnValueChanged(oEvent);
    _ClearUndoStack();
}

void qCUIEdit::_AddToUndoStack()
{
    unsigned int const uCount = m_vsUndo.GetLength();
    // Equal neighbours would make an undo step with no visible effect.
    if (uCount && m_vsUndo[uCount - 1].Equals(m_sTitle))
        return;
    m_vsUndo.AddParam(m_sTitle);
    // Drops the oldest states first once the limit is passed.
    while (m_vsUndo.GetLength() > c_uMaxUndo)
        m_vsUndo.Remove(0);
}

// The top of the stack is normally the current title, so such copies are removed before stepping
// back. With "", "a", "ab" stacked and "ab" shown, the first undo drops "ab", shows "a" and leaves
// "" for the next. The event is raised directly, because _ContentModifiedUnvalidated would push
// the restored text again.
void qCUIEdit::_Undo()
{
    while (m_vsUndo.GetLength() && m_vsUndo[m_vsUndo.GetLength() - 1].Equals(m_sTitle))
        m_vsUndo.Remove(m_vsUndo.GetLength() - 1);
    if (!m_vsUndo.GetLength())
        return;
    qCTString<char> const sPrevious = m_vsUndo[m_vsUndo.GetLength() - 1];
    SetTitle(sPrevious);
    m_bModified = true;
    qCUIValueEvent oEvent(*this, false);
    OnValueChanged(oEvent);
    m_vsUndo.Remove(m_vsUndo.GetLength() - 1);
}

void qCUIEdit::OnKeyEvent(qCUIKeyEvent& a_roEvent)
{
    _HandleEditKeyEvent(a_roEvent);
}

void qCUIEdit::_HandleEditKeyEvent(qCUIKeyEvent& a_roEvent)
{
    if (a_roEvent.m_bHandled)
        return;
    bool const bEnabled = IsEnabledRecursive();
    bool const bShift = qUIEditKeys::IsHeld(qSInputKey::KEY_Shift);
    bool const bCtrl = qUIEditKeys::IsHeld(qSInputKey::KEY_Ctrl);
    // A key press arrives without a character or codepoint; typed text carries one and is handled
    // in the last branches. Key releases count as neither.
    bool const bPlainKey = !a_roEvent.m_bKeyUp && a_roEvent.m_cChar == 0 && a_roEvent.m_uCodepoint == 0;
    // With Ctrl held, Z and A are acted on and other plain keys are swallowed, so Ctrl with an
    // arrow does not move the caret. Select all works in a disabled edit too, since it changes
    // nothing.
    if (bPlainKey && bCtrl)
    {
        if (a_roEvent.m_eKey == qSInputKey::KEY_Z && bEnabled)
            _Undo();
        else if (a_roEvent.m_eKey == qSInputKey::KEY_A)
            SelectAll();
    }
    else if (bPlainKey)
    {
        switch (a_roEvent.m_eKey)
        {
        // Shift extends the selection while the caret moves. Caret keys work in a disabled edit as
        // well.
        case qSInputKey::KEY_Left: m_Selection.MoveCaretLeft(bShift); break;
        case qSInputKey::KEY_Right: m_Selection.MoveCaretRight(bShift); break;
        case qSInputKey::KEY_Begin: m_Selection.MoveCaretBegin(bShift); break;
        case qSInputKey::KEY_End: m_Selection.MoveCaretEnd(bShift); break;
        case qSInputKey::KEY_Delete:
            // Delete reports whether anything was removed; at the end of the text there is no
            // event and no undo step.
            if (bEnabled && !bShift && m_Selection.Delete())
                _ContentModifiedUnvalidated(false);
            break;
        case qSInputKey::KEY_Return:
            if (!bEnabled)
                break;
            // In a multi-line edit Return inserts a line feed. Otherwise it gives the focus to the
            // parent, and an edit without one validates directly.
            if (m_bMultiLine)
            {
                m_Selection.ReplaceSelection('\n');
                _ContentModifiedUnvalidated(false);
            }
            else if (m_pParent)
                m_pParent->SetFocus();                     // validates through the focus loss
            else if (m_bModified)
                _ContentModifiedValidated();
            break;
        case qSInputKey::KEY_Backspace:
            if (bEnabled && m_Selection.BackDelete())
                _ContentModifiedUnvalidated(false);
            break;
        case qSInputKey::KEY_Esc:
            // Leaves by the same focus loss as Return, so modified text is validated and not
            // restored.
            if (m_pParent)
                m_pParent->SetFocus();
            break;
        default: break;
        }
    }
    else if (a_roEvent.m_cChar == '\t')
    {
        // The parent decides where the focus goes next; Shift reverses the direction.
        if (bEnabled && m_pParent)
            m_pParent->HandleTabRequest(*this, bShift);
    }
    else if (bEnabled && a_roEvent.m_uCodepoint && qSUnicode::IsLatinPrintableCodepoint(a_roEvent.m_uCodepoint))
    {
        qCTString<char> sBytes;
        // Text is stored as UTF-8, so one typed character may add several bytes: U+00E9 adds two.
        // Typing replaces the selected text, if there is any.
        qSUnicode::EncodeToUtf8(sBytes, a_roEvent.m_uCodepoint);
        m_Selection.ReplaceSelection(sBytes);
        _ContentModifiedUnvalidated(false);
    }
    // Set even for keys that did nothing here, so they do not act on another window as well.
    a_roEvent.m_bStop = true;
}

void qCUIEdit::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIWindow::OnMouseEvent(a_roEvent);
    _HandleEditMouseEvent(a_roEvent);
}

void qCUIEdit::_HandleEditMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    float const fTime = pMgr ? pMgr->m_tLastUpdate.m_fTime : 0.0f;
    bool const bEnabled = IsEnabledRecursive();
    qCUIMouseBtnStatus const& roStatus = a_roEvent.m_MouseBtnStatus;
    if (roStatus.m_Left.m_bPressed)
    {
        // A press soon after the last one selects the whole text; any other press places the
        // caret. The test for a non-negative time keeps the very first press from counting as a
        // second.
        if (s_fLastLeftPressTime >= 0.0f && fTime - s_fLastLeftPressTime < c_fSelectAllDelay)
            SelectAll();
        else
        {
            // All ones stands for "no character there" and is also the result without a font. The
            // limit below turns it into the end of the text: for a title of 5 bytes the caret goes
            // to 5.
            unsigned int uChar = 0xFFFFFFFFu;
            if (qCFont const* const pFont = GetFont())
                uChar = m_bMultiLine
                            ? pFont->FindCharAtMultilinePosition(a_roEvent.m_i2MousePos, m_sTitle, 0xFFFFFFFFu, 1.0f)
                            : pFont->FindCharAtLinePosition(a_roEvent.m_i2MousePos, m_sTitle, 0xFFFFFFFFu, 1.0f);
            unsigned int const uLength = m_sTitle.GetLength();
            m_Selection.SetSelectionPosExtent(static_cast<int>(uChar < uLength ? uChar : uLength), 0);
        }
        s_fLastLeftPressTime = fTime;
    }
    if (roStatus.m_Left.m_bReleased && bEnabled && m_bClearButton && m_sTitle.GetLength())
    {
        int const iIconWidth = m_rClearIcon.Get() ? static_cast<int>(m_rClearIcon->GetWidth()) : 0;
        // The clear icon occupies the right end of the client area: with a width of 120, side
        // margins of 2 and a 16 pixel icon, positions past 100 hit it.
        if (a_roEvent.m_i2MousePos.m_iX > GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight - iIconWidth)
        {
            // SetTitle is silent, so the validated event is raised explicitly. It also resets
            // m_bModified, so handing the focus to the parent does not report the change again.
            SetTitle(qCTStr<char>());
            _ContentModifiedValidated();
            if (m_pParent)
                m_pParent->SetFocus();
            return;
        }
    }
    // m_pEditWnd allows one big editor per edit at a time.
    if (roStatus.m_Right.m_bReleased && bEnabled && m_bEditWindowOnRightClick && m_pDesktop && !m_pEditWnd)
    {
        // The window is not deleted here: OkClick hands it to the manager for deletion.
        qCUIEditWnd* const pWindow = new qCUIEditWnd();
        pWindow->SetFont(GetFont());
        pWindow->Build(*this);
    }
}

void qCUIEdit::Draw(qCUiDrawer& a_roDrawer)
{
    _DrawEditControl(a_roDrawer, true);
}

void qCUIEdit::_DrawEditControl(qCUiDrawer& a_roDrawer, bool a_bWithSkin)
{
    // Loaded when first drawn, so edits without a clear button do not request the texture.
    if (m_bClearButton && !m_rClearIcon.Get())
        m_rClearIcon = qCTexture::RequestFromFilePath(qIcons::UiClear, qCRscRequest::UiIcon);
    bool const bFocused = GetHasFocus();
    if (a_bWithSkin)
        SkinDraw(a_roDrawer, bFocused ? c_uSkinRowFocused : c_uSkinRowNormal, 0.0f);
    float const fAlpha = GetAlphaRecursive();
    qCInt2 const i2TextTop = a_roDrawer.m_i2ClientOrigin;
    int const iClientWidth = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    qCInt2 i2Area(iClientWidth, GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom);
    qCTexture const* const pIcon = m_rClearIcon.Get();
    if (m_bClearButton && pIcon && m_sTitle.GetLength())
    {
        qCInt2 const i2Icon(static_cast<int>(pIcon->GetWidth()), static_cast<int>(pIcon->GetHeight()));
        qCInt2 const i2At(i2TextTop.m_iX + i2Area.m_iX - i2Icon.m_iX, i2TextTop.m_iY + (i2Area.m_iY - i2Icon.m_iY) / 2);
        qCColor oWhite = qColors::White;
        oWhite.m_fA = fAlpha;
        a_roDrawer.Draw2DTexure(pIcon, i2At, qCInt2(i2At.m_iX + i2Icon.m_iX, i2At.m_iY + i2Icon.m_iY), oWhite, true);
        // Keeps the text rectangle clear of the icon.
        i2Area.m_iX -= i2Icon.m_iX;
    }
    qCFont const* const pFont = GetFont();
    if (!pFont)
        return;
    // While the edit is not focused, a display text replaces the title, whether or not the title
    // is empty. Focusing brings back the real text for editing.
    if (!bFocused && !(m_sDisplayText.GetLength() == 0))
    {
        qCColor oColor = m_cDisplayTextColor;
        oColor.m_fA = fAlpha;
        a_roDrawer.Draw2DTextInRect(m_sDisplayText, qCVec2(i2TextTop), qCVec2(i2Area), qEGfxAlign::Left,
                                    qEGfxAlign::Left, oColor, pFont, 1.0f, false, nullptr);
        return;
    }
    qCTStr<char> const sText = pFont->ComputeWrappedText(m_sTitle, m_sWrapped, iClientWidth, 1.0f);
    // Drawn before the text, so the selection rectangle lies behind the letters.
    if (bFocused)
        _DrawSelectionAndCaret(a_roDrawer, *pFont, sText);
    qCColor oColor = m_cTextColor;
    oColor.m_fA = fAlpha;
    a_roDrawer.Draw2DTextInRect(sText, qCVec2(i2TextTop), qCVec2(i2Area), qEGfxAlign::Left, qEGfxAlign::Left, oColor,
                                pFont, 1.0f, m_bMultiLine, nullptr);
}

// Wrapping only turns spaces into line feeds, so offsets into the title are
// offsets into the wrapped text as well.
void qCUIEdit::_DrawSelectionAndCaret(qCUiDrawer& a_roDrawer, qCFont const& a_roFont, qCTStr<char> const& a_rsText)
{
    qCInt2 const i2TextTop = a_roDrawer.m_i2ClientOrigin;
    int const iLine = static_cast<int>(a_roFont.GetLineHeight());
    int iCaretHeight = iLine;
    if (!m_bMultiLine)
    {
        // Keeps the caret within a low single-line field: at height 18 with margins of 2 the limit
        // is 18 - 2 - 4 - 1 = 11, so a 16 pixel line gets an 11 pixel caret.
        int const iLimit = GetHeight() - m_InnerMargin.m_iBottom - 2 * m_InnerMargin.m_iTop - 1;
        iCaretHeight = iCaretHeight < iLimit ? iCaretHeight : iLimit;
    }
    unsigned int const uLength = a_rsText.GetLength();
    // Offsets are signed and may lie outside the text being drawn. Limiting them to 0 and the
    // length keeps the substring below within the buffer.
    auto const Clamp = [uLength](int a_i) {
        return a_i < 0 ? 0u : (static_cast<unsigned int>(a_i) > uLength ? uLength : static_cast<unsigned int>(a_i));
    };
    if (m_Selection.GetSelectionExtent() != 0)
    {
        unsigned int const uFirst = Clamp(m_Selection.GetSelectionFirst());
        unsigned int const uLast = Clamp(m_Selection.GetSelectionLast());
        qCInt2 const i2Start(a_roFont.GetTextCaretPosition(a_rsText, 1.0f, uFirst));
        qCTString<char> const sSelected(qCTStr<char>(a_rsText.m_sz + uFirst, uLast - uFirst));
        qCVec2 const vPos(static_cast<float>(i2TextTop.m_iX + i2Start.m_iX - 1),
                          static_cast<float>(i2TextTop.m_iY - 1 + i2Start.m_iY - iLine));
        qCVec2 const vSize(static_cast<float>(a_roFont.GetStringWidth(sSelected, 1.0f)), static_cast<float>(iCaretHeight));
        a_roDrawer.Draw2DRect(vPos, vSize, qColors::UISelection);
        a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Select);
    }
    qCUIWindowMgr* const pMgr = GetMgr();
    float const fTime = pMgr ? pMgr->m_tLastUpdate.m_fTime : 0.0f;
    // Blinks once a second: hidden for the first 0.4 of it and shown for the rest, so 12.3 draws
    // nothing and 12.7 draws the caret. Without a manager the time is 0 and no caret appears.
    if (fTime - std::floor(fTime) <= 0.4f)
        return;
    qCInt2 const i2Caret(a_roFont.GetTextCaretPosition(a_rsText, 1.0f, Clamp(m_Selection.GetSelectionPos())));
    float const fX = static_cast<float>(i2TextTop.m_iX + i2Caret.m_iX - 1);
    float const fBottom = static_cast<float>(i2TextTop.m_iY + i2Caret.m_iY);
    a_roDrawer.Draw2DLine(qCVec2(fX, fBottom - static_cast<float>(iCaretHeight)), qCVec2(fX, fBottom), 1.0f,
                          qColors::Select);
}

qCUIEditWnd::~qCUIEditWnd()
{
    // Releases the source edit, which would otherwise keep a dangling pointer and refuse to open
    // another editor.
    if (m_pSourceEdit)
        m_pSourceEdit->_SetEditWindow(nullptr);
}

void qCUIEditWnd::Build(qCUIEdit& a_roSource)
{
    // Both directions are linked before anything else, so either side can tell the other when it
    // goes.
    m_pSourceEdit = &a_roSource;
    a_roSource._SetEditWindow(this);
    m_pLayouter = &qIUILayouter::VertMini;
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->_ShowModalWindow(*this, false, false, *a_roSource.m_pDesktop);
    m_pBigEdit = new qCUIEdit();
    m_pBigEdit->m_bMultiLine = true;
    AddChild(*m_pBigEdit);
    // Fixed here and announced by hand, so that the layout knows the size before the window is
    // centred.
    m_pBigEdit->m_i2MinSize = qCInt2(400, 200);
    m_pBigEdit->OnMinSizeChanged();
    qCUIButton* const pOk = AddButton("Ok"_qs);
    pOk->m_OnClick = qCTCall1<qCUIEvent&>(this, &qCUIEditWnd::OkClick);
    MoveToCenter();
    // Comes after the modal window is up and laid out; the focus then goes to the big edit with
    // its caret at the end of the copied text.
    m_pBigEdit->SetTitle(a_roSource.m_sTitle);
    m_pBigEdit->SetFocus();
}

void qCUIEditWnd::OkClick(qCUIEvent&)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    if (pMgr)
        pMgr->HideModalWindow(*this);
    if (qCUIEdit* const pSource = m_pSourceEdit)
    {
        pSource->SetTitle(m_pBigEdit->m_sTitle);
        // Reported as validated at once, since Ok confirms the text. The focus that follows
        // restarts the source's undo stack from the new title.
        qCUIValueEvent oEvent(*pSource, true);
        pSource->OnValueChanged(oEvent);
        pSource->SetFocus();
        // Both links are cut before the deletion, so the destructor leaves the source alone and
        // the source may open a new editor.
        pSource->_SetEditWindow(nullptr);
        m_pSourceEdit = nullptr;
    }
    if (pMgr)
        pMgr->DelayDeleteWindow(*this);
}

// Creates the edit as a child of this window. The title is set after the edit has joined its
// parent, and an empty one is skipped because a new edit starts empty.
qCUIEdit* qCUIWindow::AddEdit(qCTStr<char> const& a_rsTitle)
{
    qCUIEdit* const pEdit = new qCUIEdit();
    AddChild(*pEdit);
    if (a_rsTitle.GetLength())
        pEdit->SetTitle(a_rsTitle);
    return pEdit;
}
