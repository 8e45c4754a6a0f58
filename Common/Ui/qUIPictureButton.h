// qCUIPictureButton: a picture (and an optional hover picture) stretched over
// the client area with a centred title, that turns completed clicks into its
// press call and a validated value change. Its hover look is read from the
// mouse-over flag or, when asked, from the focus at each draw; it keeps no
// look state of its own.
#pragma once

#include "Common/Math/qRect.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qCUIPictureButton : public qCUIWindow
{
    qDECLARE_CLASS(qCUIPictureButton, qCUIWindow, 5755)

public:
    qCUIPictureButton();                                   // inner margins 0, tabbable
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnMouseQuit() override;                           // a press in progress is dropped
    void Draw(qCUiDrawer& a_roDrawer) override;

    // The press call as for a click in the centre (integer halves of the
    // size); nothing without a press call.
    void ForcePress();
    bool IsHovered() const;                                // the focus when hover follows it, else the mouse

    qCInt2 m_i2LastMousePos;
    qCTCall1<qCUIEvent&, void> m_OnPress;                  // a completed click, before the value event
    qCUIPressableHelper m_oPressable;
    qCTResourcePtr<qCTexture> m_pPicture;
    qCTResourcePtr<qCTexture> m_pHoverPicture;             // null: the picture stands in, in the hover colour
    qCFloatRect m_rPictureUvs{0.0f, 0.0f, 1.0f, 1.0f};
    qCFloatRect m_rHoverPictureUvs{0.0f, 0.0f, 1.0f, 1.0f};
    bool m_bShowHandCursor = true;
    bool m_bHoverFollowsFocus = false;                     // and a mouse move over it takes the focus
    qCColor m_cPictureColor = qColors::White;
    qCColor m_cHoverPictureColor = qColors::White;
    qCColor m_cHoverTextColor = qColors::White;            // the normal one is the window's text colour
    float m_fTextScale = 1.0f;
};
