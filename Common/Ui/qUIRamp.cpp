// What the three ramp windows share: key picking and dragging in the key
// strip, adding and deleting keys, the context menu, the background and the
// key markers, and the pop-up spinner editor's life.
#include "Common/Ui/qUIRamp.h"

#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUIWindowMgr.h"

// Turns mouse and key input over the client area into edits of a working copy of a ramp, and looks
// after the pop-ups opened on the way. The shared state is m_fSelectedVal, the exact x of the
// selected key: dragging, deleting, the red marker and the value editors all go by it. An edit
// changes the copy first and then calls NotifyChange, which tells the owner and lets the derived
// window refresh what it derives from the keys. Pop-ups hold callbacks into this window, so these
// are cleared when the window goes or replaces a pop-up.
template <class T>
qCTUiRamp<T>::qCTUiRamp()
{
    SetMinInternalClientSize(qCInt2(100, 40));
}

// Raises no value notification, so an owner may call it from its own change handler without
// looping. The selection is left as it was.
template <class T>
void qCTUiRamp<T>::SetDisplayed(T const& a_rtRamp)
{
    m_oDisplayed = a_rtRamp;
    EditedValueChanged();
}

// The first test is written so that NaN also ends at 0, as for column -1 in a window of width 0.
// With W = 200, column 49 gives 50 / 200 = 0.25 and column 199 gives exactly 1.
template <class T>
float qCTUiRamp<T>::ColumnToX(int a_iColumn) const
{
    float const f = static_cast<float>(a_iColumn + 1) / static_cast<float>(GetClientWidth());
    if (!(f > 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// The owner hears first and the range is recomputed after, so keys altered by a handler are still
// counted.
template <class T>
void qCTUiRamp<T>::NotifyChange(bool a_bValidated)
{
    qCUIValueEvent oEvent(*this, a_bValidated);
    OnValueChanged(oEvent);
    EditedValueChanged();
}

template <class T>
void qCTUiRamp<T>::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    int const iW = GetClientWidth(), iH = GetClientHeight();
    if (a_roPos.m_iY < iH - 10)
    {
        if (a_roStatus.m_Right.m_bPressed && m_pDesktop)
        {
            // m_pMenu can follow one menu only, so an earlier one is cut off before the pointer is
            // overwritten.
            _DetachMenu();
            qCUIMenu* const pMenu = new qCUIMenu();
            m_pMenu = pMenu;
            pMenu->m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCTUiRamp::_OnMenuDestroying);
            qCUIMenuItem* const pCopy = pMenu->AddItem("Copy values"_qs);
            pCopy->SetIcon(qIcons::UiCopy);
            pCopy->m_OnSelected = qCTCall1<qCUIMenuEvent&>(this, &qCTUiRamp::MenuCopyValues);
            qCUIMenuItem* const pPaste = pMenu->AddItem("Paste values"_qs);
            pPaste->SetIcon(qIcons::UiPaste);
            pPaste->m_OnSelected = qCTCall1<qCUIMenuEvent&>(this, &qCTUiRamp::MenuPasteValues);
            pMenu->ShowAtMousePosition(*m_pDesktop, *this);
        }
        return;
    }
    float const fTolerance = GetPickTolerance();
    float const fT = ColumnToX(a_roPos.m_iX);
    float fNearest = 0.0f;
    bool const bNear = m_oDisplayed.FindNearestKey(fT, fTolerance, &fNearest);
    qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(bNear ? 1 : 0));
    qCUISingleMouseBtnStatus const& roLeft = a_roStatus.m_Left;
    if (roLeft.m_bDoubleClick)
    {
        // A double click picks nothing itself; it relies on the selection left by an earlier
        // press.
        if (HasSelectedVal())
            EditCurrent();
        return;
    }
    if (roLeft.m_bPressed)
    {
        // Takes the key's stored x, not the mouse position, because later lookups and the marker
        // colour compare it exactly. A press away from the keys clears the selection.
        m_fSelectedVal = bNear ? fNearest : c_fNoSelection;
        m_oLastMousePos = a_roPos;
        SetFocus();
        return;
    }
    if (roLeft.m_bDown)
    {
        // End keys never move; a key moves by more than the tolerance, and
        // never onto or past an end or another key.
        if (a_roPos.m_iX == m_oLastMousePos.m_iX || !HasSelectedVal() || m_fSelectedVal == 0.0f ||
            m_fSelectedVal == 1.0f)
            return;
        // The step counts from the last accepted position, so refused small moves add up. With W =
        // 200 the tolerance is 0.01: one pixel (0.005) still finds the dragged key itself and is
        // refused, while three pixels (0.015) take a key from 0.5 to 0.515.
        float const fNew =
            m_fSelectedVal + static_cast<float>(a_roPos.m_iX - m_oLastMousePos.m_iX) / static_cast<float>(iW);
        if (!(fNew > 0.0f && fNew < 1.0f) || m_oDisplayed.FindNearestKey(fNew, fTolerance, nullptr))
            return;
        // The value must be read before the key is removed. The selection follows before
        // NotifyChange, so handlers find the key at its new place.
        auto const tValue = m_oDisplayed.GetValueAtKey(m_fSelectedVal);
        m_oDisplayed.RemoveAt(m_fSelectedVal);
        m_oDisplayed.SetOrInsertAt(fNew, tValue);
        m_oLastMousePos = a_roPos;
        m_fSelectedVal = fNew;
        NotifyChange(true);
        return;
    }
    if (roLeft.m_bReleased)
        return;
    if (a_roStatus.m_Right.m_bPressed)
    {
        // The new key takes the ramp's own value at that x, so adding it leaves the value there as
        // it was.
        if (!bNear)
        {
            auto const tValue = m_oDisplayed.EvalAt(fT);
            m_oDisplayed.SetOrInsertAt(fT, tValue);
            m_fSelectedVal = fT;
            NotifyChange(true);
        }
        return;
    }
    if (a_roStatus.m_Middle.m_bPressed && HasSelectedVal())
        EditCurrent();
}

// The 0..1 test also turns away c_fNoSelection. For the end keys at 0 and 1 the event is stopped
// but the key stays.
template <class T>
void qCTUiRamp<T>::OnKeyEvent(qCUIKeyEvent& a_roEvent)
{
    if (a_roEvent.m_bKeyUp || a_roEvent.m_eKey != qSInputKey::KEY_Delete || a_roEvent.m_cChar != 0 ||
        a_roEvent.m_uCodepoint != 0)
        return;
    if (!(m_fSelectedVal >= 0.0f && m_fSelectedVal <= 1.0f))
        return;
    a_roEvent.m_bStop = true;
    if (m_fSelectedVal > 0.0f && m_fSelectedVal < 1.0f)
    {
        m_oDisplayed.RemoveAt(m_fSelectedVal);
        NotifyChange(true);
        m_fSelectedVal = c_fNoSelection;
    }
}

// Leaves 10 pixels free above and the key strip below. In thirds with H = 40, iA is 20 and iT is
// 6, so the bands start at 10, 16 and 10 + 40 / 3 = 23.
template <class T>
void qCTUiRamp<T>::DrawBg(qCUiDrawer& a_roDrawer, bool a_bThirds) const
{
    float const fCx = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iX);
    float const fCy = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iY);
    int const iW = GetClientWidth(), iH = GetClientHeight(), iA = iH - 20, iT = iA / 3;
    float const fW = static_cast<float>(iW);
    if (!a_bThirds)
        a_roDrawer.Draw2DRect(qCVec2(fCx, fCy + 10.0f), qCVec2(fW, static_cast<float>(iA)), qColors::White);
    else
    {
        qCVec2 const vBand(fW, static_cast<float>(iT));
        a_roDrawer.Draw2DRect(qCVec2(fCx, fCy + 10.0f), vBand, qColors::White);
        a_roDrawer.Draw2DRect(qCVec2(fCx, fCy + 10.0f + static_cast<float>(iT)), vBand, qColors::Black);
        a_roDrawer.Draw2DRect(qCVec2(fCx, fCy + 10.0f + static_cast<float>(2 * iA / 3)), vBand, qColors::White);
    }
    a_roDrawer.Draw2DLineRect(qCVec2(fCx, fCy + 9.0f), qCVec2(fW + 1.0f, static_cast<float>(iH - 19)), 1.0f,
                              qColors::Black);
}

// The origin is added after the truncation: cx = 10, x = 0.333 and W = 200 give 10 + 66 = 76.
float qUIRamp::KeyColumn(int a_iCx, float a_fX, int a_iW)
{
    return static_cast<float>(a_iCx) + static_cast<float>(qTruncFloatToIntSaturated(a_fX * static_cast<float>(a_iW)));
}

namespace qUIRamp
{
// The overloads let DrawKeyMarkers compile for all three value types. A colour loses its alpha
// here, so a transparent key still shows its colour in the marker.
inline qCColor MarkerInside(float) { return qColors::White; }
inline qCColor MarkerInside(qCVec2 const&) { return qColors::White; }
inline qCColor MarkerInside(qCColor const& a_ro) { return qCColor(a_ro.m_fR, a_ro.m_fG, a_ro.m_fB, 1.0f); }
} // namespace qUIRamp

// With H = 40 and origin 0, iB is 29: the outline starts at row 31 and the inside at 32, both
// within the strip that begins at 30.
template <class T>
void qCTUiRamp<T>::DrawKeyMarkers(qCUiDrawer& a_roDrawer, bool a_bKeyColor) const
{
    int const iCx = a_roDrawer.m_i2ClientOrigin.m_iX, iW = GetClientWidth();
    int const iB = a_roDrawer.m_i2ClientOrigin.m_iY + GetClientHeight() - 11;
    auto const& rvKeys = m_oDisplayed.GetData();
    for (unsigned int u = 0; u < rvKeys.GetLength(); ++u)
    {
        float const fX = qUIRamp::KeyColumn(iCx, rvKeys[u].m_Key, iW);
        a_roDrawer.Draw2DRect(qCVec2(fX - 2.0f, static_cast<float>(iB + 2)), qCVec2(4.0f, 6.0f),
                              rvKeys[u].m_Key == m_fSelectedVal ? qColors::Red : qColors::Black);
        a_roDrawer.Draw2DRect(qCVec2(fX - 1.0f, static_cast<float>(iB + 3)), qCVec2(2.0f, 4.0f),
                              a_bKeyColor ? qUIRamp::MarkerInside(rvKeys[u].m_Value) : qColors::White);
    }
}

// ------------------------------------------------------------- the pop-up

template <class T>
void qCTUiRamp<T>::_ConnectSpinner(qCUIWindow& a_roSpinner)
{
    // _DetachEditor clears these same three callbacks; one added here must be added there too.
    a_roSpinner.m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCTUiRamp::_OnEditedValueChanged);
    a_roSpinner.m_OnFocusChanged = qCTCall1<qCUIFocusEvent&>(this, &qCTUiRamp::_OnEditedFocusChanged);
    a_roSpinner.m_OnKeyEvent = qCTCall1<qCUIKeyEvent&>(this, &qCTUiRamp::_OnEditedKey);
}

// Needs m_pDesktop, which the callers check. The old editor is detached before m_pEditor is set,
// or the new one would be thrown away instead.
template <class T>
void qCTUiRamp<T>::_ShowEditor(qCUIWindow& a_roEditor)
{
    _DetachEditor();
    m_pEditor = &a_roEditor;
    a_roEditor.m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCTUiRamp::_OnEditorDestroying);
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->_ShowModalWindow(a_roEditor, false, true, *m_pDesktop);
}

// Losing the focus is what closes the editor. The deletion is queued because the notifying spinner
// belongs to the window being deleted; m_pEditor stays set until _OnEditorDestroying.
template <class T>
void qCTUiRamp<T>::_OnEditedFocusChanged(qCUIFocusEvent& a_roEvent)
{
    if (a_roEvent.m_bGained || !m_pEditor)
        return;
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->DelayDeleteWindow(*m_pEditor);
}

template <class T>
void qCTUiRamp<T>::_OnEditedKey(qCUIKeyEvent& a_roEvent)
{
    if (a_roEvent.m_eKey != qSInputKey::KEY_Esc && a_roEvent.m_eKey != qSInputKey::KEY_Return)
        return;
    // The edit field would hand the focus to its own parent after this.
    a_roEvent.m_bHandled = true;
    SetFocus();
}

template <class T>
void qCTUiRamp<T>::_DetachEditor()
{
    qCUIWindow* const pEditor = m_pEditor;
    if (!pEditor)
        return;
    m_pEditor = nullptr;
    pEditor->m_OnDestroying = qCTCall1<qCUIEvent&>();
    // Visits the editor and then its direct children, which covers both a lone spinner and a
    // holder with two. The editor's own siblings are skipped, since they are other windows on the
    // desktop.
    for (qCUIWindow* p = pEditor; p; p = p == pEditor ? pEditor->GetFirstChild() : p->GetNextSibling())
    {
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>();
        p->m_OnFocusChanged = qCTCall1<qCUIFocusEvent&>();
        p->m_OnKeyEvent = qCTCall1<qCUIKeyEvent&>();
    }
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->DelayDeleteWindow(*pEditor);
}

// The menu may outlive this window (it closes by fading and is deleted later):
// none of its entries may still call back here.
template <class T>
void qCTUiRamp<T>::_DetachMenu()
{
    qCUIMenu* const pMenu = m_pMenu;
    if (!pMenu)
        return;
    m_pMenu = nullptr;
    pMenu->m_OnDestroying = qCTCall1<qCUIEvent&>();
    for (unsigned int u = 0; u < pMenu->GetItemCount(); ++u)
        pMenu->GetItem(u)->m_OnSelected = qCTCall1<qCUIMenuEvent&>();
    // A menu already queued for deletion is on its way out and is not closed a second time.
    if (!pMenu->m_bDeleteQueued)
        pMenu->CloseMenu(false);
}

// The window goes: a spinner or a menu left open must not call back into it.
template <class T>
void qCTUiRamp<T>::OnDestroying()
{
    qCUIWindow::OnDestroying();
    _DetachEditor();
    _DetachMenu();
}

// The member bodies live in this source file, so a further ramp type needs an instantiation here
// and a matching extern line in the header.
template class qCTUiRamp<qCFloatRamp>;
template class qCTUiRamp<qCVec2Ramp>;
template class qCTUiRamp<qCColorRamp>;
