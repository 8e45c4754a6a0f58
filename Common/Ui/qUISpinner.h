// qCUISpinner: an edit field holding a number that a horizontal drag with the
// left button changes; the field keeps the mouse while the button is held and
// reports every moved frame as a validated change.
#pragma once

#include "Common/Ui/qUIEdit.h"

class qCUISpinner : public qCUIEdit
{
    qDECLARE_CLASS(qCUISpinner, qCUIEdit, 5770)

public:
    // Value change per pixel: Ctrl or unit step, else Shift, else the plain drag.
    static constexpr float c_fUnitStep = 1.0f, c_fFineStep = 0.01f, c_fStep = 0.05f;

    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;

    qCInt2 m_i2LastDragPos;
    bool m_bDragging = false;
    bool m_bDragChanged = false;
    bool m_bUnitStep = false;
    bool m_bIntegerMode = false;                           // whole numbers 0 to 255, one per pixel
};
