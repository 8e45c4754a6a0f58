// The spinner's drag.
#include "Common/Ui/qUISpinner.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qStringUtil.h"

#include <algorithm>
#include <cmath>

// Turns horizontal mouse movement into changes of the number written in the edit field's title. A
// press records the position and takes the mouse, later events with the button down apply the
// distance moved since the last one, and the release gives the mouse back. No separate value is
// kept, so each change parses the title and writes it anew.
qIMPLEMENT_CLASS(qCUISpinner);

void qCUISpinner::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIEdit::OnMouseEvent(a_roEvent);
    qCUISingleMouseBtnStatus const& roLeft = a_roEvent.m_MouseBtnStatus.m_Left;
    if (roLeft.m_bPressed)
    {
        m_i2LastDragPos = a_roEvent.m_i2MousePos;
        m_bDragging = true;
        StealMouse();
    }
    if (!m_bDragging)
        return;
    if (roLeft.m_bReleased)
    {
        m_bDragging = m_bDragChanged = false;
        UnStealMouse();
        return;
    }
    if (!roLeft.m_bDown)
        return;
    int const iDx = a_roEvent.m_i2MousePos.m_iX - m_i2LastDragPos.m_iX;
    if (iDx != 0 && IsEnabled() && !m_bModalDisabled)
    {
        m_bDragChanged = true;
        bool bNumber = false;
        float fValue = qStrToFloat(m_sTitle.m_sz, bNumber);
        if (!bNumber)
            fValue = 0.0f;
        float fStep = c_fStep;
        if (qCInputModule::GetKeyState(qSInputKey::KEY_Ctrl).IsHeld() || m_bUnitStep)
            fStep = c_fUnitStep;
        else if (qCInputModule::GetKeyState(qSInputKey::KEY_Shift).IsHeld())
            fStep = c_fFineStep;
        qCTString<char> sText;
        if (m_bIntegerMode)
        {
            // Held in float first: a typed value beyond any int (or NaN) has no int.
            float const fHeld = std::isnan(fValue) ? 0.0f : std::clamp(fValue, 0.0f, 255.0f);
            // A pixel counts 1 here whatever the modifiers: a typed 300 is held to 255, and 10
            // pixels left give 245.
            int const iValue = static_cast<int>(fHeld) + iDx;
            sText.AddPrint("%d", iValue < 0 ? 0 : iValue > 255 ? 255 : iValue);
        }
        else
            qSTStringFormat<float>::Format(fValue + fStep * static_cast<float>(iDx), sText,
                                           qCTTextTypeFormatParam<char>::GetEmpty());
        // Set before the event, so that a handler can read the new text.
        SetTitle(sText);
        qCUIValueEvent oEvent(*this, true);
        OnValueChanged(oEvent);
    }
    // Also updated while the spinner is disabled, so that distance is not added once it is
    // enabled.
    m_i2LastDragPos = a_roEvent.m_i2MousePos;
}
