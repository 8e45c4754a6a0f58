// The picture button's clicks, forced presses and look, and its window factories.
#include "Common/Ui/qUIPictureButton.h"

#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Turns mouse input into press and value events and draws a picture with a title on top.
// OnMouseOver feeds m_oPressable, and when that reports a completed click it calls m_OnPress and
// then OnValueChanged. ForcePress makes the press call alone. Draw asks IsHovered afresh each
// time, so a change of flag or focus needs no further bookkeeping.
qIMPLEMENT_CLASS(qCUIPictureButton);

qCUIPictureButton::qCUIPictureButton()
{
    m_InnerMargin.Set(0);
    SetFlag(c_uFlagTabStop, true);
}

void qCUIPictureButton::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    qCUIWindowMgr const* const pMgr = GetMgr();
    // A disabled button, or one that is not the window under the mouse this frame, gets no cursor,
    // focus or press, and its last mouse position stays as it was.
    if (!IsEnabledRecursive() || !HasFlag(c_uFlagReceiveMouse) || !pMgr || pMgr->MouseIsOverWindowThisFrame() != this)
        return;
    if (m_bShowHandCursor)
    {
        qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(1));
        // Focus is taken only when the pointer has moved, so a resting mouse does not pull it back
        // after it has gone to another window.
        if (m_bHoverFollowsFocus && a_roPos != m_i2LastMousePos)
            SetFocus();
    }
    if (m_oPressable.OnMouseOver(a_roPos, a_roStatus))
    {
        // The press call is optional, but the value event follows either way. A handler must leave
        // the button alive, because this function goes on using it.
        if (m_OnPress.IsSet())
        {
            qCUIEvent oEvent(*this);
            oEvent.m_i2MousePos = a_roPos;
            oEvent.m_MouseBtnStatus = a_roStatus;
            m_OnPress(oEvent);
        }
        qCUIValueEvent oValue(*this, true);
        OnValueChanged(oValue);
    }
    m_i2LastMousePos = a_roPos;
}

void qCUIPictureButton::OnMouseQuit()
{
    qCUIWindow::OnMouseQuit();
    m_oPressable.OnMouseQuit();
}

void qCUIPictureButton::ForcePress()
{
    if (!m_OnPress.IsSet())
        return;
    qCUIEvent oEvent(*this);
    // Integer division: a 33 x 33 button reports (16, 16).
    oEvent.m_i2MousePos = qCInt2(GetWidth() / 2, GetHeight() / 2);
    m_OnPress(oEvent);
}

bool qCUIPictureButton::IsHovered() const
{
    return m_bHoverFollowsFocus ? GetHasFocus() : HasFlag(c_uFlagMouseOver);
}

void qCUIPictureButton::Draw(qCUiDrawer& a_roDrawer)
{
    bool const bHovered = IsHovered();
    float const fAlpha = GetAlphaRecursive();
    // Texture and coordinates are chosen together, so the hover coordinates are never applied to
    // the normal picture. The hover colour depends on hovering alone.
    bool const bHoverPicture = bHovered && m_pHoverPicture.Get();
    qCTexture const* const pTexture = bHoverPicture ? m_pHoverPicture.Get() : m_pPicture.Get();
    qCFloatRect const& rUvs = bHoverPicture ? m_rHoverPictureUvs : m_rPictureUvs;
    qCInt2 const& i2Origin = a_roDrawer.m_i2ClientOrigin;
    qCVec2 const vOrigin(i2Origin);
    qCVec2 const vSize(qCInt2(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                              GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom));
    if (pTexture && pTexture->GetResourceState() == qIResource::Loaded && pTexture->m_uInstallState == 1)
    {
        // Textures here are cut to their used part, so their UV scale is 1.
        qC2dUvRect oQuad;
        // The rectangle holds a corner and a size, while Set wants two corners: top left (0.5, 0)
        // with size (0.5, 1) gives a far corner of (1, 1).
        qCVec2 const vFar = rUvs.m_v2TopLeft + rUvs.m_v2Size;
        oQuad.Set(rUvs.m_v2TopLeft.m_fX, rUvs.m_v2TopLeft.m_fY, vFar.m_fX, vFar.m_fY, vOrigin.m_fX, vOrigin.m_fY,
                  vOrigin.m_fX + vSize.m_fX, vOrigin.m_fY + vSize.m_fY, bHovered ? m_cHoverPictureColor : m_cPictureColor);
        oQuad.m_cColor.m_fA *= fAlpha;
        a_roDrawer.Draw2DTexures(pTexture, &oQuad, 1, true);
    }
    // Reached even when no picture was drawn, so a title shows while the texture is loading.
    if (m_sTitle.GetLength() == 0)
        return;
    qCColor oText = bHovered ? m_cHoverTextColor : m_cTextColor;
    // Replaces the text colour's own alpha, unlike the picture above, where the two are
    // multiplied.
    oText.m_fA = fAlpha;
    a_roDrawer.Draw2DTextInRect(m_sTitle, vOrigin, vSize, qEGfxAlign::Center, qEGfxAlign::Center, oText, GetFont(),
                                m_fTextScale, false, nullptr);
}

qCUIPictureButton* qCUIWindow::AddPictureButton(qCTResourcePtr<qCTexture> const& a_roTexture)
{
    qCUIPictureButton* const p = new qCUIPictureButton();
    p->m_pPicture = a_roTexture;
    AddChild(*p);
    p->_SizeToTexture(a_roTexture.Get());
    return p;
}

// A refused reference still yields a button that is added to the window, only without a picture or
// a size taken from one.
qCUIPictureButton* qCUIWindow::AddPictureButton(qCResourceRef const& a_roRef)
{
    // A reference that would leave the resource tree is refused like an empty one.
    if (a_roRef.IsEmpty() || !a_roRef.HasSafePath())
        return AddPictureButton(qCTResourcePtr<qCTexture>());
    return AddPictureButton(qCTexture::Request(a_roRef, qCTexture::RqUi));
}
