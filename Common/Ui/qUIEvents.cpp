// The drag payload's reset and the pressable helper's click rule.
#include "Common/Ui/qUIEvents.h"

// Empties a drag payload and turns per-frame button states into clicks. A press over the owner
// arms the helper, and a release reports a click only while it is also pressed. Quitting drops the
// pressed state but keeps the armed one, from which the next held pass restores it.
void qCUiDragData::Reset()
{
    m_vItems.Clear();
    m_pPicture = nullptr;
    m_sText = qCTStr<char>();
    m_uMode = 2;
}

bool qCUIPressableHelper::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    bool const bLeft = m_bListenLeft, bRight = m_bListenRight;
    qCUISingleMouseBtnStatus const& roL = a_roStatus.m_Left;
    qCUISingleMouseBtnStatus const& roR = a_roStatus.m_Right;
    bool const bActive = (bLeft && (roL.m_bDown || roL.m_bReleased)) || (bRight && (roR.m_bDown || roR.m_bReleased));
    // Held and released buttons must get past this test, or a click without movement would never
    // complete.
    if (!bActive && a_roPos == m_i2LastMousePos)
        return false;
    m_i2LastMousePos = a_roPos;
    m_bMouseOver = true;
    if ((bLeft && roL.m_bPressed) || (bRight && roR.m_bPressed))
        m_bArmed = m_bPressed = true;
    if (((bLeft && roL.m_bDown) || (bRight && roR.m_bDown)) && m_bArmed)
        m_bPressed = true;
    if ((bLeft && roL.m_bReleased) || (bRight && roR.m_bReleased))
    {
        m_bArmed = false;
        if (m_bPressed)
        {
            m_bPressed = false;
            return true;
        }
    }
    return false;
}

void qCUIPressableHelper::OnMouseQuit()
{
    m_bPressed = false;
    m_bMouseOver = false;
}
