// The pad test panel's drawing: where each lamp, stick and axis box sits.
#include "Common/Ui/qUiInputPadTestWindow.h"

#include "Common/Input/qInputKey.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUiDrawer.h"

namespace
{
// Sizes in pixels. The pad radius is the radius of a stick's ring, the length of an arrow for a
// value of 1 and half the length of an axis box, so these three change together. The offsets below
// and in Draw are plain numbers that do not follow it: the lamps around a stick sit 42 from its
// centre, 35 + 7, just touching the ring.
constexpr float c_fPadRadius = 35.0f, c_fHeadSize = 5.0f, c_fLampRadius = 7.0f, c_fLabelBox = 7.0f;

// Lamp offsets from the client origin, by button.
constexpr float c_aafButtonPos[qSInputPadButton::Count][2] = {
    {597, 316}, {638, 279}, {556, 286}, {597, 253}, {305, 180}, {585, 180}, {305, 150}, {585, 150},
    {390, 280}, {500, 280}, {300, 300}, {520, 370}, {365, 330}, {365, 410}, {325, 370}, {405, 370},
    {300, 258}, {300, 342}, {258, 300}, {342, 300}, {520, 328}, {520, 412}, {478, 370}, {562, 370},
};

// -1 or +1 for one of the two buttons alone, 0 for neither or both.
float _Direction(qCInputPadState const& a_roPad, uint32_t a_uNegative, uint32_t a_uPositive)
{
    // Equal states cover both neither and both held, so opposite directions cancel instead of one
    // winning.
    bool const bNegative = a_roPad.GetButton(a_uNegative), bPositive = a_roPad.GetButton(a_uPositive);
    return bNegative == bPositive ? 0.0f : (bNegative ? -1.0f : 1.0f);
}
} // namespace

qCUiInputPadTestWindow::qCUiInputPadTestWindow()
{
    SetFlag(c_uFlagReceiveMouse, false);
}

// Works in desktop coordinates taken from the drawer's two origins, which must already be those of
// this window. The background goes first because everything later is painted over it.
void qCUiInputPadTestWindow::Draw(qCUiDrawer& a_roDrawer)
{
    a_roDrawer.Draw2DRect(qCVec2(a_roDrawer.m_i2WindowOrigin), qCVec2(GetSize()), m_cBackgroundColor);
    // _DrawPadButton checks the pointer itself, but the header, sticks and triggers below read
    // through it unchecked, so this return has to stay ahead of them.
    if (!m_pPadState)
        return;
    qCInputPadState const& roPad = *m_pPadState;
    qCVec2 const o(a_roDrawer.m_i2ClientOrigin);

    qCTString<char> sHeader;
    if (qIInputPadDriver const* const pDriver = roPad.m_pSource)
        sHeader.Print("%s | Vendor ID : %04X | Product ID : %04X", pDriver->m_sName.m_sz,
                      static_cast<unsigned int>(pDriver->m_uVendorId), static_cast<unsigned int>(pDriver->m_uProductId));
    else
        sHeader = "<no pad driver>";
    a_roDrawer.Draw2DText(sHeader, qCVec2(o.m_fX + 10.0f, o.m_fY), qColors::Red, a_roDrawer.GetFont(), 2.0f);

    // The button number indexes the offset table too, so the table must keep the order of the
    // button constants.
    for (uint32_t u = 0; u < qSInputPadButton::Count; ++u)
        _DrawPadButton(a_roDrawer, u, qCVec2(o.m_fX + c_aafButtonPos[u][0], o.m_fY + c_aafButtonPos[u][1]));
    _DrawPad(a_roDrawer, roPad.m_oLeftStick, qCVec2(o.m_fX + 300.0f, o.m_fY + 300.0f));
    _DrawPad(a_roDrawer, roPad.m_oRightStick, qCVec2(o.m_fX + 520.0f, o.m_fY + 370.0f));

    // Y grows downwards on screen, hence up is -1. A trigger at 0.5 gets an arrow 17.5 pixels
    // long, pointing up from the middle of its box.
    qCVec2 const vUp(0.0f, -1.0f), vRight(1.0f, 0.0f), vDown(0.0f, 1.0f);
    _DrawAxis(a_roDrawer, roPad.GetAxis(qSInputPadAxis::LeftTrigger).GetValue(), qCVec2(o.m_fX + 305.0f, o.m_fY + 100.0f),
              vUp, vRight);
    _DrawAxis(a_roDrawer, roPad.GetAxis(qSInputPadAxis::RightTrigger).GetValue(),
              qCVec2(o.m_fX + 585.0f, o.m_fY + 100.0f), vUp, vRight);
    _DrawAxis(a_roDrawer, roPad.m_oTriggersStick.GetPosition().m_fX, qCVec2(o.m_fX + 445.0f, o.m_fY + 100.0f), vRight,
              vDown);

    // A temporary stick state turns the four direction buttons into a position, so _DrawPad can
    // show them like a stick. Up maps to negative Y to match the screen.
    qCInputPadStickState oDirectional;
    oDirectional.SetPosition(qCVec2(_Direction(roPad, qSInputPadButton::DirLeft, qSInputPadButton::DirRight),
                                    _Direction(roPad, qSInputPadButton::DirUp, qSInputPadButton::DirDown)));
    _DrawPad(a_roDrawer, oDirectional, qCVec2(o.m_fX + 365.0f, o.m_fY + 370.0f));
}

void qCUiInputPadTestWindow::_DrawPadButton(qCUiDrawer& a_roDrawer, uint32_t a_uButton, qCVec2 const& a_vPos)
{
    bool const bPressed = m_pPadState && m_pPadState->GetButton(a_uButton);
    qCColor const& roColor = bPressed ? m_cActiveColor : m_cNormalColor;
    a_roDrawer.Draw2DCircle(a_vPos, c_fLampRadius, bPressed ? m_fActiveLineWidth : m_fNormalLineWidth, roColor);
    if (m_bShowLabels)
        _DrawLabel(a_roDrawer, qSInputPadButton::GetLabel(a_uButton), a_vPos, roColor);
}

// Takes the centre in desktop coordinates and reads only the stick it is given, which is why Draw
// can pass it a state that belongs to no real stick.
void qCUiInputPadTestWindow::_DrawPad(qCUiDrawer& a_roDrawer, qCInputPadStickState const& a_roStick,
                                      qCVec2 const& a_vCentre)
{
    a_roDrawer.Draw2DCircle(a_vCentre, c_fPadRadius, m_fNormalLineWidth, m_cNormalColor);
    a_roDrawer.Draw2DCircle(a_vCentre, a_roStick.m_fDeadZone, m_fNormalLineWidth, m_cNormalColor);
    qCVec2 const vPos = a_roStick.GetPosition();
    // Exactly zero on both axes means at rest, where an arrow would have no direction to point in.
    // Otherwise the tip lies at the position times 35: (0.6, -0.8) ends 21 right of the centre and
    // 28 above it.
    if (vPos.m_fX != 0.0f || vPos.m_fY != 0.0f)
        a_roDrawer.Draw2DArrow(a_vCentre, a_vCentre + vPos * c_fPadRadius, c_fHeadSize, m_fActiveLineWidth,
                               m_cActiveColor);
    else
        a_roDrawer.Draw2DCircle(a_vCentre, a_roStick.m_fDeadZone * 0.5f, m_fNormalLineWidth, m_cNormalColor);
    // 5 + 35 = 40 puts the near edge of each box against the ring: the Y box to the left, the X
    // box above.
    float const fGap = m_fAxisBoxHalfWidth + c_fPadRadius;
    _DrawAxis(a_roDrawer, vPos.m_fY, qCVec2(a_vCentre.m_fX - fGap, a_vCentre.m_fY), qCVec2(0.0f, 1.0f),
              qCVec2(1.0f, 0.0f));
    _DrawAxis(a_roDrawer, vPos.m_fX, qCVec2(a_vCentre.m_fX, a_vCentre.m_fY - fGap), qCVec2(1.0f, 0.0f),
              qCVec2(0.0f, 1.0f));
}

// Expects unit vectors along the screen axes, at right angles to each other. The value is not
// clamped here: within -1 to 1 the arrow stays inside the frame, and a negative one points against
// the direction.
void qCUiInputPadTestWindow::_DrawAxis(qCUiDrawer& a_roDrawer, float a_fValue, qCVec2 const& a_vCentre,
                                       qCVec2 const& a_vDirection, qCVec2 const& a_vAcross)
{
    qCVec2 const vAcross = a_vAcross * m_fAxisBoxHalfWidth;
    qCVec2 vHalf = vAcross + a_vDirection * c_fPadRadius;
    // An upward direction gives (5, -35), which would make a rectangle of negative height. The
    // absolute values give (5, 35), a 10 x 70 frame around the centre.
    vHalf = qCVec2(vHalf.m_fX < 0.0f ? -vHalf.m_fX : vHalf.m_fX, vHalf.m_fY < 0.0f ? -vHalf.m_fY : vHalf.m_fY);
    a_roDrawer.Draw2DLineRect(a_vCentre - vHalf, vHalf * 2.0f, m_fNormalLineWidth, m_cNormalColor);
    if (a_fValue != 0.0f)
        a_roDrawer.Draw2DArrow(a_vCentre, a_vCentre + a_vDirection * (c_fPadRadius * a_fValue), c_fHeadSize,
                               m_fActiveLineWidth, m_cActiveColor);
    else
        a_roDrawer.Draw2DLine(a_vCentre - vAcross, a_vCentre + vAcross, m_fActiveLineWidth, m_cActiveColor);
}

void qCUiInputPadTestWindow::_DrawKey(qCUiDrawer& a_roDrawer, uint32_t a_uKey, qCVec2 const& a_vPos)
{
    a_roDrawer.Draw2DLineRect(a_vPos, qCVec2(c_fLabelBox, c_fLabelBox), m_fNormalLineWidth, m_cNormalColor);
    _DrawLabel(a_roDrawer, qSInputKey::GetLabel(a_uKey), a_vPos, m_cNormalColor);
}

void qCUiInputPadTestWindow::_DrawLabel(qCUiDrawer& a_roDrawer, char const* a_szLabel, qCVec2 const& a_vPos,
                                        qCColor const& a_roColor)
{
    qCFont const* const pFont = GetFont();
    // A line taller than the box gives a negative offset, so the text starts above the position: a
    // 16-pixel line gives (7 - 16) / 2 = -4.5. Without a font the text starts at the position
    // itself.
    float const fTop = pFont ? (c_fLabelBox - pFont->GetLineHeightF()) * 0.5f : 0.0f;
    a_roDrawer.Draw2DText(qCTStr<char>(a_szLabel), qCVec2(a_vPos.m_fX, a_vPos.m_fY + fTop), a_roColor, pFont, 1.0f);
}
