// The colour control: its swatch, the picker it opens, and the link to it
// that either side's destruction breaks.
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Shows a colour as a swatch and lets a left or right press open one modal picker that edits it.
// Control and picker are tied by m_pPicker and two callbacks: results arrive in OnColorPicked, go
// into m_cDisplayed and on to the owner as a value event. Whichever side dies first cuts the link,
// so that neither is left pointing at the other.
qIMPLEMENT_CLASS(qCUIColorCtrl);

qCUIColorCtrl::qCUIColorCtrl()
{
    m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    m_Margin = qCUIMargin(1, 1, 1, 1);
    qCFont const* const pFont = GetFont();
    SetMinInternalClientSize(qCInt2(0, pFont ? static_cast<int>(pFont->GetLineHeight()) : 0));
    SetFlag(c_uFlagClip, false);
}

qCUIColorCtrl::~qCUIColorCtrl()
{
    // The local copy is needed because _DetachPickWindow clears m_pPicker. Detaching first keeps
    // the picker's destruction from calling back into this half-destroyed control.
    if (qCColorPickWindow* const pPicker = m_pPicker)
    {
        _DetachPickWindow();
        pPicker->DestroyAndDelayDelete();
    }
}

void qCUIColorCtrl::SetDisplayedColorAndNotify(qCColor const& a_roColor, bool a_bValidated)
{
    // A repeated colour is dropped while editing goes on, but a validated one is passed on even
    // when equal: "Ok" after a drag brings the last colour again.
    if (!a_bValidated && a_roColor == m_cDisplayed)
        return;
    m_cDisplayed = a_roColor;
    qCUIValueEvent oEvent(*this, a_bValidated);
    OnValueChanged(oEvent);
}

void qCUIColorCtrl::AttachPickWindow(qCColorPickWindow& a_roPicker)
{
    a_roPicker.SetInitialColor(m_cDisplayed);
    a_roPicker.m_OnResult = qCTCall1<qCUIValueEvent&>(this, &qCUIColorCtrl::OnColorPicked);
    a_roPicker.m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCUIColorCtrl::OnPickWindowDestroyed);
    a_roPicker.m_pTag = m_pPickerTag;
    m_pPicker = &a_roPicker;
}

void qCUIColorCtrl::DetachPickWindow()
{
    if (m_pPicker)
        _DetachPickWindow();
}

// Needs an attached picker; DetachPickWindow is the variant that checks for one.
void qCUIColorCtrl::_DetachPickWindow()
{
    m_pPicker->m_OnResult = qCTCall1<qCUIValueEvent&>();
    m_pPicker->m_OnDestroying = qCTCall1<qCUIEvent&>();
    m_pPicker = nullptr;
}

void qCUIColorCtrl::SetPickWindowTag(void const* a_pTag)
{
    m_pPickerTag = a_pTag;
    if (m_pPicker)
        m_pPicker->m_pTag = a_pTag;
}

void qCUIColorCtrl::OnColorPicked(qCUIValueEvent& a_roEvent)
{
    SetDisplayedColorAndNotify(static_cast<qCColorPickWindow*>(a_roEvent.m_pWindow)->GetFinalCurrentColor(),
                               a_roEvent.m_bValidated);
}

void qCUIColorCtrl::OnPickWindowDestroyed(qCUIEvent&)
{
    m_pPicker = nullptr;
}

void qCUIColorCtrl::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIWindow::OnMouseEvent(a_roEvent);
    qCUIMouseBtnStatus const& roStatus = a_roEvent.m_MouseBtnStatus;
    if (!m_bOpensOnClick || !(roStatus.m_Left.m_bPressed || roStatus.m_Right.m_bPressed) || !IsEnabledRecursive() ||
        m_pPicker || !m_pDesktop)
        return;
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr)
        return;
    qCColorPickWindow* const pPicker = new qCColorPickWindow();
    // Attached before it is shown, so it opens on the displayed colour with its callbacks in
    // place.
    AttachPickWindow(*pPicker);
    pMgr->_ShowModalWindow(*pPicker, false, true, *m_pDesktop);
}

void qCUIColorCtrl::Draw(qCUiDrawer& a_roDrawer)
{
    qDrawColorSwatch(a_roDrawer, *this, m_cDisplayed);
}
