// qCUiInputPadTestWindow: a diagnostic panel drawing the live state of one
// game pad (driver name and ids, 24 button lamps, both sticks, the triggers
// and the directional pad). It reads the state it is given every frame, keeps
// no history and takes no mouse.
#pragma once

#include "Common/Input/qInputPad.h"
#include "Common/Ui/qUIWindow.h"

class qCUiInputPadTestWindow : public qCUILayoutWindow
{
public:
    qCUiInputPadTestWindow();
    void Draw(qCUiDrawer& a_roDrawer) override;             // the background only without a pad state

    void _DrawPadButton(qCUiDrawer& a_roDrawer, uint32_t a_uButton, qCVec2 const& a_vPos);
    // A ring, the dead zone, the position as an arrow, and its two axis boxes.
    void _DrawPad(qCUiDrawer& a_roDrawer, qCInputPadStickState const& a_roStick, qCVec2 const& a_vCentre);
    // A frame along the direction, and an arrow for a value (a bar across at 0).
    void _DrawAxis(qCUiDrawer& a_roDrawer, float a_fValue, qCVec2 const& a_vCentre, qCVec2 const& a_vDirection,
                   qCVec2 const& a_vAcross);
    void _DrawKey(qCUiDrawer& a_roDrawer, uint32_t a_uKey, qCVec2 const& a_vPos);   // a box and its label

    qCInputPadState const* m_pPadState = nullptr;           // not owned
    float m_fAxisBoxHalfWidth = 5.0f;
    float m_fNormalLineWidth = 2.0f, m_fActiveLineWidth = 3.0f;
    qCColor m_cNormalColor = qColors::Blue, m_cActiveColor = qColors::Cyan;
    qCColor m_cBackgroundColor{0.0f, 0.0f, 0.0f, 0.9f};
    bool m_bShowLabels = false;

private:
    // Left-aligned and vertically centred in the 7 x 7 square at the position.
    void _DrawLabel(qCUiDrawer& a_roDrawer, char const* a_szLabel, qCVec2 const& a_vPos, qCColor const& a_roColor);
};
