// The check box's children, its skin cells and its click.
#include "Common/Ui/qUICheckBox.h"

#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"

qIMPLEMENT_CLASS(qCUICheckBox);

qCUICheckBox::qCUICheckBox()
{
    m_pLayouter = &qIUILayouter::HorzMini;
    m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    SetFlag(c_uFlagReceiveMouse, false);
    qCUISkiningInfo const* const pSkin = GetSkin();
    m_pBox = AddPicture(pSkin ? pSkin->GetUiTexture() : qCTResourcePtr<qCTexture>());
    int const iSize = qCUISkiningInfo::CheckBoxSize();
    m_pBox->m_i2MinSize = qCInt2(iSize, iSize);
    m_pBox->SetSize(iSize, iSize, true);
    m_pBox->SetFlag(c_uFlagReceiveMouse, false);
    m_pLabel = AddLabel(qCTStr<char>(), false);
    m_pLabel->SetTextVAlign(qEGfxAlign::Center);
    m_pLabel->SetFlag(c_uFlagReceiveMouse, false);
    // Comes last because it writes to m_pBox, which must exist by then.
    UpdCheckStatus();
}

// True and false each have a cell in the skin texture; any other state shows the render module's
// default texture, or none without a module.
void qCUICheckBox::UpdCheckStatus()
{
    if (m_oValue.m_eState == qCTriBool::True || m_oValue.m_eState == qCTriBool::False)
    {
        qCUISkiningInfo const* const pSkin = GetSkin();
        qCTexture* const pTexture = pSkin ? pSkin->GetUiTexture().Get() : nullptr;
        m_pBox->SetTexture(pTexture);
        int const iLeft = m_oValue.m_eState == qCTriBool::True ? c_iCheckedLeft : c_iUncheckedLeft;
        // The cell is given in pixels, so it is applied only when the texture's dimensions are
        // known.
        if (pTexture && pTexture->HasSize())
            m_pBox->SetPixelUVs(qCIntRect(iLeft, c_iCellTop, c_iCellSize, c_iCellSize), *pTexture);
        return;
    }
    qIRenderModule* const pRender = qIRenderModule::Get();
    m_pBox->SetTexture(pRender ? pRender->m_pDefaultTexture.Get() : nullptr);
}

void qCUICheckBox::SetTitle(qCTStr<char> const& a_rsTitle)
{
    m_pLabel->SetTitle(a_rsTitle);
    // A new title can change the label's size, so the windows above are laid out again.
    LayoutAllParents();
}

void qCUICheckBox::SetTextColor(qCColor const& a_roColor)
{
    m_cTextColor = a_roColor;
    m_pLabel->SetTextColor(a_roColor);
}

void qCUICheckBox::SetCheckColor(qCColor const& a_roColor)
{
    m_pBox->m_cTint = a_roColor;
}

void qCUICheckBox::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUILayoutWindow::OnMouseEvent(a_roEvent);
    if (!a_roEvent.m_MouseBtnStatus.m_Left.m_bReleased || !IsEnabledRecursive())
        return;
    if (m_bToggleOnClick)
    {
        // Any state other than true becomes true, so a click on an undetermined box checks it.
        m_oValue = m_oValue.m_eState == qCTriBool::True ? qCTriBool::False : qCTriBool::True;
        UpdCheckStatus();
    }
    // The state has changed by now, so listeners read the new one. With m_bToggleOnClick off it
    // stays as it was, yet both events are still sent. The callback must leave the box alive for
    // the value event.
    if (m_OnChange)
    {
        qCUIEvent oEvent(*this);
        oEvent.m_i2MousePos = a_roEvent.m_i2MousePos;
        oEvent.m_MouseBtnStatus = a_roEvent.m_MouseBtnStatus;
        m_OnChange(oEvent);
    }
    qCUIValueEvent oValue(*this, true);
    OnValueChanged(oValue);
}

qCUICheckBox* qCUIWindow::AddCheckBox(qCTStr<char> const& a_rsTitle, bool a_bChecked)
{
    qCUICheckBox* const p = new qCUICheckBox();
    // Added before the title is set, so that the layout pass in SetTitle has a parent to reach.
    AddChild(*p);
    if (a_rsTitle.GetLength())
        p->SetTitle(a_rsTitle);
    p->SetChecked(a_bChecked);
    return p;
}
