// The colour control: its swatch, the picker it opens, and the link to it
// that either side's destruction breaks.
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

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
    if (qCColorPickWindow* const pPicker = m_pPicker)
    {
        _DetachPickWindow();
        pPicker->DestroyAndDelayDelete();
    }
}

void qCUIColorCtrl::SetDisplayedColorAndNotify(qCColor const& a_roColor, bool a_bValidated)
{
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
    AttachPickWindow(*pPicker);
    pMgr->_ShowModalWindow(*pPicker, false, true, *m_pDesktop);
}

void qCUIColorCtrl::Draw(qCUiDrawer& a_roDrawer)
{
    qCVec2 const vPos(a_roDrawer.m_i2ClientOrigin);
    qCVec2 const vSize(qCInt2(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                              GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom));
    qCColor oShown;
    float fScale = 1.0f;
    m_cDisplayed.NormalizeTo(oShown, fScale);
    if (oShown.m_fA < 1.0f)
    {
        qCVec2 const vHalf(vSize.m_fX * 0.5f, vSize.m_fY * 0.5f);
        a_roDrawer.Draw2DRect(vPos, vSize, qColors::White);
        a_roDrawer.Draw2DRect(vPos, vHalf, qColors::Black);
        a_roDrawer.Draw2DRect(qCVec2(vPos.m_fX + vHalf.m_fX, vPos.m_fY + vHalf.m_fY), vHalf, qColors::Black);
    }
    a_roDrawer.Draw2DRect(vPos, vSize, oShown);
    qCVec2 const vInnerPos(vPos.m_fX + 1.0f, vPos.m_fY + 1.0f), vInnerSize(vSize.m_fX - 2.0f, vSize.m_fY - 2.0f);
    if (IsEnabled() && !m_bModalDisabled)
    {
        a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Black);
        if (fScale > 1.0f)
            a_roDrawer.Draw2DLineRect(vInnerPos, vInnerSize, 1.0f, qColors::White);
        return;
    }
    a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Gray);
    a_roDrawer.Draw2DLineRect(vInnerPos, vInnerSize, 1.0f, qColors::Gray);
}
