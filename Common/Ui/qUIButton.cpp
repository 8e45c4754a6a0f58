// The button's sizing, clicks and skinned look; the label's sizing, wrapping
// and drawing; the item's icon requests.
#include "Common/Ui/qUIButton.h"

#include "Common/Render/qFont.h"
#include "Common/Ui/qUIItem.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

qIMPLEMENT_CLASS(qCUIButton);
qIMPLEMENT_CLASS(qCUILabel);

namespace qUIButtonSkin
{
// The button's cell of the skin texture: 196 by 43 texels, 6-texel borders.
constexpr int c_iWidth = 196, c_iHeight = 43, c_iBorder = 6;
// The two cells lie one above the other at column 0: 129 + 43 = 172, so the hovered one ends where
// the normal one starts.
constexpr int c_iRowHovered = 129, c_iRowNormal = 172;
// The icon's room: 2 pixels in from the client left, 4 pixels before the text.
constexpr int c_iIconInset = 2, c_iIconGap = 4;
} // namespace qUIButtonSkin

qCUIButton::qCUIButton()
{
    m_InnerMargin = qCUIMargin(4, 2, 4, 2);
    SetFlag(c_uFlagTabStop, true);
}

// Measures the client area without the inner margins. An empty title still claims the height of
// one line, and without a font the text counts as 0 by 0.
void qCUIButton::RecalcMinClientSize()
{
    qCFont const* const pFont = GetFont();
    qCInt2 i2Size;
    if (m_sTitle.GetLength())
        i2Size = pFont ? qCInt2(pFont->GetTextDimensions(m_sTitle, 1.0f, 0xFFFFFFFFu)) : qCInt2();
    else
        i2Size = qCInt2(0, pFont ? static_cast<int>(pFont->GetLineHeight()) : 0);
    // The icon's room is a square as high as the text, whatever the texture's own size: "Ok" at 16
    // by 16 grows to 16 + 16 + 4 = 36 wide, and a two-line title reserves twice the icon width.
    if (m_pIcon.Get())
        i2Size.m_iX += i2Size.m_iY + qUIButtonSkin::c_iIconGap;
    SetMinInternalClientSize(i2Size);
}

void qCUIButton::SetTitle(qCTStr<char> const& a_rsTitle)
{
    qCUIWindow::SetTitle(a_rsTitle);
    RecalcMinClientSize();
}

void qCUIButton::SetIcon(qCTResourcePtr<qCTexture> const& a_roIcon)
{
    m_pIcon = a_roIcon;
    RecalcMinClientSize();
}

void qCUIButton::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    // The base class has already been told of the pointer, so hovering still works on a disabled
    // button; m_oPressable does not get the button states, so no click can come of them.
    if (!IsEnabledRecursive())
        return;
    if (!m_oPressable.OnMouseOver(a_roPos, a_roStatus))
        return;
    if (m_OnClick)
    {
        qCUIEvent oEvent(*this);
        oEvent.m_i2MousePos = a_roPos;
        oEvent.m_MouseBtnStatus = a_roStatus;
        m_OnClick(oEvent);
    }
    // The click callback must leave the button alive, since this event refers to it and
    // OnValueChanged runs on it afterwards.
    qCUIValueEvent oValue(*this, true);
    OnValueChanged(oValue);
}

void qCUIButton::OnMouseQuit()
{
    qCUIWindow::OnMouseQuit();
    m_oPressable.OnMouseQuit();
}

void qCUIButton::Draw(qCUiDrawer& a_roDrawer)
{
    using namespace qUIButtonSkin;
    float const fAlpha = GetAlphaRecursive();
    qCUISkiningInfo const* const pSkin = GetSkin();
    int const v = HasFlag(c_uFlagMouseOver) ? c_iRowHovered : c_iRowNormal;
    qCInt2 const& i2Window = a_roDrawer.m_i2WindowOrigin;
    qCColor oWhite = qColors::White;
    oWhite.m_fA = fAlpha;
    // The four points cut the cell into three columns and three rows, for the hovered one at x 0,
    // 6, 190, 196 and y 129, 135, 166, 172. The target is the whole window, inner margins
    // included; without a skin the texture is null.
    a_roDrawer.Draw2DSplitStretchBitmap(pSkin ? pSkin->GetUiTexture().Get() : nullptr, qCInt2(0, v),
                                        qCInt2(c_iBorder, v + c_iBorder),
                                        qCInt2(c_iWidth - c_iBorder, v + c_iHeight - c_iBorder),
                                        qCInt2(c_iWidth, v + c_iHeight), i2Window,
                                        qCInt2(i2Window.m_iX + GetWidth(), i2Window.m_iY + GetHeight()), oWhite);

    qCInt2 i2Text = a_roDrawer.m_i2ClientOrigin;
    qCInt2 i2TextSize(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                      GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom);
    if (m_pIcon.Get())
    {
        // The drawn icon is a square of the client height, not of the text height used for the
        // minimum. In an 80 by 24 button the client area is 72 by 20: the icon covers x 2 to 22,
        // and the text starts at 24 with 48 pixels left.
        int const c = i2TextSize.m_iY;
        qCColor oIcon = m_cIconColor;
        oIcon.m_fA *= fAlpha;
        qCInt2 const i2Icon(i2Text.m_iX + c_iIconInset, i2Text.m_iY);
        a_roDrawer.Draw2DTexure(m_pIcon.Get(), i2Icon, qCInt2(i2Icon.m_iX + c, i2Icon.m_iY + c), oIcon, true);
        i2Text.m_iX += c + c_iIconGap;
        i2TextSize.m_iX -= c + c_iIconGap;
    }
    qCColor oText = m_cTextColor;
    // The cumulative alpha replaces the text colour's own here, while the icon colour above keeps
    // its alpha as a factor.
    oText.m_fA = fAlpha;
    a_roDrawer.Draw2DTextInRect(m_sTitle, qCVec2(i2Text), qCVec2(i2TextSize), m_eTextHAlign, m_eTextVAlign, oText,
                                GetFont(), 1.0f, false, nullptr);
}

qCUILabel::qCUILabel()
{
    m_InnerMargin.Set(0);
}

// Only m_sTitle is measured, even while m_wsText is what Draw shows; without a font the minimum is
// 0 by 0.
void qCUILabel::RecalcMinClientSize()
{
    qCFont const* const pFont = GetFont();
    qCInt2 i2Size;
    if (m_sTitle.GetLength())
        i2Size = pFont ? qCInt2(pFont->GetTextDimensions(m_sTitle, m_fTextZoom, 0xFFFFFFFFu)) : qCInt2();
    else if (pFont)
        i2Size.m_iY = static_cast<int>(pFont->GetLineHeightF() * m_fTextZoom);
    SetMinInternalClientSize(i2Size);
}

void qCUILabel::SetTitle(qCTStr<char> const& a_rsTitle)
{
    qCUIWindow::SetTitle(a_rsTitle);
    RecalcMinClientSize();
}

void qCUILabel::SetTextZoom(float a_fZoom)
{
    // Written so that NaN lands on the lower bound rather than slipping through.
    m_fTextZoom = a_fZoom > c_fMaxZoom ? c_fMaxZoom : (a_fZoom >= c_fMinZoom ? a_fZoom : c_fMinZoom);
}

void qCUILabel::SetTextAutoLineFeed(bool a_b)
{
    m_bAutoLineFeed = a_b;
    RecalcMinClientSize();
}

// The result may refer to a_rsStorage, so the caller keeps that string alive and unchanged while
// it uses the text: Draw passes a member, ComputeHeightFromWrappedText a local.
qCTStr<char> qCUILabel::_ComputeWrappedTextFromTitle(qCTString<char>& a_rsStorage) const
{
    qCFont const* const pFont = GetFont();
    if (!m_bAutoLineFeed || !pFont)
        return m_sTitle;
    return pFont->ComputeWrappedText(m_sTitle, a_rsStorage, _GetClientWidth(), m_fTextZoom);
}

int qCUILabel::ComputeHeightFromWrappedText() const
{
    qCFont const* const pFont = GetFont();
    if (!pFont)
        return 0;
    qCTString<char> sStorage;
    return static_cast<int>(
        pFont->GetTextDimensionsF(_ComputeWrappedTextFromTitle(sStorage), m_fTextZoom, 0xFFFFFFFFu).m_fY);
}

void qCUILabel::Draw(qCUiDrawer& a_roDrawer)
{
    if (m_bDrawBackground)
        qCUIWindow::Draw(a_roDrawer);
    qCColor oColor = m_cTextColor;
    oColor.m_fA *= GetAlphaRecursive();
    qCFont const* const pFont = GetFont();
    qCVec2 const vPos(a_roDrawer.m_i2ClientOrigin);
    qCVec2 const vSize(static_cast<float>(_GetClientWidth()),
                       static_cast<float>(GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom));
    if (m_wsText.GetLength())
    {
        qCTStr<wchar_t> wsText = m_wsText;
        // Wide text is wrapped for justification as well, whereas a justified title goes to the
        // drawer unwrapped.
        if ((m_bJustify || m_bAutoLineFeed) && pFont)
            wsText = pFont->ComputeWrappedText(m_wsText, m_wsWrapped, _GetClientWidth(), m_fTextZoom);
        a_roDrawer.Draw2DTextInRect(wsText, vPos, vSize, m_eTextHAlign, m_eTextVAlign, oColor, pFont, m_fTextZoom,
                                    m_bJustify, m_pTextModifier);
    }
    else if (m_bJustify)
        a_roDrawer.Draw2DTextInRect(m_sTitle, vPos, vSize, m_eTextHAlign, m_eTextVAlign, oColor, pFont, m_fTextZoom,
                                    true, m_pTextModifier);
    else
        a_roDrawer.Draw2DTextInRect(_ComputeWrappedTextFromTitle(m_sWrapped), vPos, vSize, m_eTextHAlign,
                                    m_eTextVAlign, oColor, pFont, m_fTextZoom, false, m_pTextModifier);
    if (m_pTextPostDrawer && m_pTextModifier)
        m_pTextPostDrawer->PostDraw(a_roDrawer, *m_pTextModifier);
}

// Both overloads take an empty argument to mean no icon: the pointer is cleared and no texture is
// requested.
void qCUIItem::SetIcon(qCTStr<char> const& a_rsPath)
{
    if (a_rsPath.GetLength())
        m_pIcon = qCTexture::RequestFromFilePath(a_rsPath, qCRscRequest::UiIcon);
    else
        m_pIcon._Set(nullptr);
}

void qCUIItem::SetIcon(qCResourceRef const& a_roRef)
{
    if (a_roRef.IsEmpty())
        m_pIcon._Set(nullptr);
    else
        m_pIcon = qCTexture::Request(a_roRef, qCRscRequest::UiIcon);
}
