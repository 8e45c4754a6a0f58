// qCUIButton and qCUILabel: the simplest widgets. A button is a skinned push
// button with an optional square icon and a title; it reports clicks to its
// callback and then as a validated value change. A label draws text with
// alignment, zoom, wrapping and justification; it takes no input of its own.
#pragma once

#include "Common/Math/qGfxAlign.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qITextDrawRectModifier;

class qCUIButton : public qCUIWindow
{
    qDECLARE_CLASS(qCUIButton, qCUIWindow, 5759)

public:
    qCUIButton();                                          // inner margins 4, 2, 4, 2; tabbable
    unsigned int GetClassId() const override { return c_uClassId; }
    void RecalcMinClientSize() override;
    void SetTitle(qCTStr<char> const& a_rsTitle) override; // then the minimum size
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnMouseQuit() override;
    void Draw(qCUiDrawer& a_roDrawer) override;

    void SetIcon(qCTResourcePtr<qCTexture> const& a_roIcon);   // then the minimum size
    void SetTextAlign(qEGfxAlign::Type a_eH, qEGfxAlign::Type a_eV)
    {
        m_eTextHAlign = a_eH;
        m_eTextVAlign = a_eV;
    }
    void SetTextHAlign(qEGfxAlign::Type a_e) { m_eTextHAlign = a_e; }
    void SetTextVAlign(qEGfxAlign::Type a_e) { m_eTextVAlign = a_e; }
    qEGfxAlign::Type GetTextHAlign() const { return m_eTextHAlign; }
    qEGfxAlign::Type GetTextVAlign() const { return m_eTextVAlign; }

    qCUIPressableHelper m_oPressable;
    qCTCall1<qCUIEvent&> m_OnClick;                        // called before the value event
    qCTResourcePtr<qCTexture> m_pIcon;
    qCColor m_cIconColor = qColors::White;
    qEGfxAlign::Type m_eTextHAlign = qEGfxAlign::Center;
    qEGfxAlign::Type m_eTextVAlign = qEGfxAlign::Center;
};

// Draws over a label's text once the text is drawn, with the modifier that
// saw its characters; called only when the label has both.
class qITextPostDrawer
{
public:
    virtual ~qITextPostDrawer() = default;
    virtual void PostDraw(qCUiDrawer& a_roDrawer, qITextDrawRectModifier& a_roModifier) = 0;
};

class qCUILabel : public qCUIWindow
{
    qDECLARE_CLASS(qCUILabel, qCUIWindow, 5765)

public:
    static constexpr float c_fMinZoom = 0.001f, c_fMaxZoom = 1000.0f;

    qCUILabel();                                           // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void RecalcMinClientSize() override;                   // unwrapped, at the zoom
    void SetTitle(qCTStr<char> const& a_rsTitle) override; // then the minimum size
    void Draw(qCUiDrawer& a_roDrawer) override;

    void SetTextZoom(float a_fZoom);                       // clamped to [0.001, 1000]; sizes kept
    float GetTextZoom() const { return m_fTextZoom; }
    void SetTextJustify(bool a_b) { m_bJustify = a_b; }
    void SetTextAutoLineFeed(bool a_b);                    // then the minimum size
    void SetTextAlign(qEGfxAlign::Type a_eH, qEGfxAlign::Type a_eV)
    {
        m_eTextHAlign = a_eH;
        m_eTextVAlign = a_eV;
    }
    void SetTextHAlign(qEGfxAlign::Type a_e) { m_eTextHAlign = a_e; }
    void SetTextVAlign(qEGfxAlign::Type a_e) { m_eTextVAlign = a_e; }
    qEGfxAlign::Type GetTextHAlign() const { return m_eTextHAlign; }
    qEGfxAlign::Type GetTextVAlign() const { return m_eTextVAlign; }
    // The title's height as drawn: wrapped when the line feed is on, at the zoom.
    int ComputeHeightFromWrappedText() const;
    // The title wrapped to the client width when the line feed is on, else as is.
    qCTStr<char> _ComputeWrappedTextFromTitle(qCTString<char>& a_rsStorage) const;

    qCTString<wchar_t> m_wsText;                           // drawn instead of the title when not empty
    float m_fTextZoom = 1.0f;
    bool m_bJustify = false;
    bool m_bAutoLineFeed = true;
    bool m_bDrawBackground = false;
    qEGfxAlign::Type m_eTextHAlign = qEGfxAlign::Left;
    qEGfxAlign::Type m_eTextVAlign = qEGfxAlign::Center;
    qITextDrawRectModifier* m_pTextModifier = nullptr;
    qITextPostDrawer* m_pTextPostDrawer = nullptr;

private:
    int _GetClientWidth() const { return GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight; }
    qCTString<char> m_sWrapped;                            // kept between frames: no allocation per draw
    qCTString<wchar_t> m_wsWrapped;
};
