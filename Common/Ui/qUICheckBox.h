// qCUICheckBox: the tool-window check box, a box cut from the skin texture
// beside a label, holding a three-state value a left click toggles. Clicks on
// a disabled box do nothing at all.
#pragma once

#include "Common/Math/qTriBool.h"
#include "Common/Ui/qUIWindow.h"

class qCUIPicture;

class qCUICheckBox : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUICheckBox, qCUILayoutWindow, 5764)

public:
    // The box cells of the skin texture, in pixels.
    static constexpr int c_iCellTop = 301, c_iCheckedLeft = 25, c_iUncheckedLeft = 0, c_iCellSize = 25;

    qCUICheckBox();                                        // HorzMini, no margins; the children take no mouse
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;
    void SetTitle(qCTStr<char> const& a_rsTitle) override; // the label's text, then the parents' layout
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override
    {
        qCUILayoutWindow::OnMouseOver(a_roPos, a_roStatus);
    }
    void SetTextColor(qCColor const& a_roColor) override;

    void SetChecked(bool a_b) { SetChecked(a_b ? qCTriBool::True : qCTriBool::False); }
    void SetChecked(qCTriBool::EType a_e)
    {
        m_oValue = a_e;
        UpdCheckStatus();
    }
    qCTriBool GetValue() const { return m_oValue; }
    void UpdCheckStatus();
    void SetCheckColor(qCColor const& a_roColor);

    qCTCall1<qCUIEvent&, void> m_OnChange;                 // after a click
    qCTriBool m_oValue = qCTriBool::False;
    bool m_bToggleOnClick = true;
    qCUIPicture* m_pBox = nullptr;
    qCUILabel* m_pLabel = nullptr;
};
