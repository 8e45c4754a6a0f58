// qCUIColorZoneWindow: one colour shown as a swatch over the client area,
// translucent colours over a 2 x 2 checkerboard, high-range colours shown
// normalised with a white inner frame. It draws no skin and no children.
#pragma once

#include "Common/Ui/qUIWindow.h"

class qCUIColorZoneWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIColorZoneWindow, qCUIWindow, 5467)

public:
    qCUIColorZoneWindow();                                 // no margins, no clipping
    unsigned int GetClassId() const override { return c_uClassId; }
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;   // the swatch only

    qCColor m_cColor = qColors::White;
};

// The swatch of a window's client area (the colour control draws the same):
// black frame when usable, grey frames when not.
void qDrawColorSwatch(qCUiDrawer& a_roDrawer, qCUIWindow const& a_roWindow, qCColor const& a_roColor);
