// qCColorPickWindow: the modal editor of one colour with alpha and an
// intensity multiplier: a saturation/lightness field with a hue slider, an
// alpha slider, channel and hexadecimal fields, a palette, "Ok" and "Cancel".
// It reports every change to one result callback. qCUIColorCtrl: the swatch
// of property panels that opens a picker on a click.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qCUIColorZoneWindow;
class qCUIPicture;
class qCUIEdit;
class qCUISpinner;

class qCColorPickWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCColorPickWindow, qCUIWindow, 5729)

public:
    static constexpr int c_iWidth = 288, c_iHeight = 468;  // the client area
    enum ECursor { FieldLine = 0, FieldColumn = 1, MainTick = 2, AlphaTick = 3 };

    qCColorPickWindow();                                   // the whole layout, no clipping
    unsigned int GetClassId() const override { return c_uClassId; }

    void SetInitialColor(qCColor const& a_roColor);        // normalised; the excess becomes the multiplier
    void SetCurrentColor(qCColor const& a_roColor, bool a_bMoveCursors, bool a_bNotify);
    qCColor GetFinalCurrentColor() const;
    void RecomputeColorPalette(float a_fValue);
    void ReplaceCursors(qCColor const& a_roColor);
    // Hue, saturation and lightness of red, green and blue, each in [0, 1].
    static void ComputeHSL(qCColor const& a_roColor, float& a_rfHue, float& a_rfSaturation, float& a_rfLightness);

    void OnMouseOnColorGradient(qCUIEvent& a_roEvent);
    void OnMouseOnMainSlider(qCUIEvent& a_roEvent);
    void OnMouseOnAlphaSlider(qCUIEvent& a_roEvent);
    void OnMouseOnColorPalette(qCUIEvent& a_roEvent);
    void OnEditValueChanged(qCUIValueEvent& a_roEvent);
    void OnEditMultiplierValueChanged(qCUIValueEvent& a_roEvent);
    void OnSpinnerValueChanged(qCUIValueEvent& a_roEvent);
    void OnOk(qCUIEvent& a_roEvent);
    void OnCancel(qCUIEvent& a_roEvent);
    void OnWinPick(qCUIEvent&) {}

    float m_fHue = 0.0f, m_fSaturation = 0.0f, m_fLightness = 1.0f;
    qCTCall1<qCUIValueEvent&> m_OnResult;
    qCColor m_cInitial{1.0f, 1.0f, 1.0f, 1.0f};
    qCColor m_cCurrent{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fMultiplier = 1.0f;
    qCUIColorZoneWindow* m_pWhiteSwatch = nullptr;
    qCUIColorZoneWindow* m_pCurrentSwatch = nullptr;
    qCTResourcePtr<qCTexture> m_pCursorTexture;
    qCTResourcePtr<qCTexture> m_pFieldTexture;
    qCTResourcePtr<qCTexture> m_pMainSliderTexture;
    qCTResourcePtr<qCTexture> m_pAlphaSliderTexture;
    qCUIPicture* m_pField = nullptr;
    qCUIPicture* m_pMainSlider = nullptr;
    qCUIPicture* m_pAlphaSlider = nullptr;
    qCUIPicture* m_apCursors[4] = {nullptr, nullptr, nullptr, nullptr};
    qCUIEdit* m_pHexEdit = nullptr;
    qCUISpinner* m_pMultiplierSpinner = nullptr;
    bool m_bAlphaDrag = false, m_bMainDrag = false, m_bFieldDrag = false;
    bool m_bHueMode = true;

private:
    void _Report(bool a_bValidated);
    void _Close(qCUIEvent& a_roEvent);                     // this picker only, once
    bool _DragStep(qCUIEvent& a_roEvent, bool& a_rbFlag);  // true when the position is to be used
    void _FillSliders();
};

class qCUIColorCtrl : public qCUIWindow
{
    qDECLARE_CLASS(qCUIColorCtrl, qCUIWindow, 77729228)

public:
    qCUIColorCtrl();                                       // no inner margins, 1 outside, one line high
    ~qCUIColorCtrl() override;                             // an open picker is detached and deleted later
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;      // a left or right press opens one picker
    void Draw(qCUiDrawer& a_roDrawer) override;

    void SetDisplayedColor(qCColor const& a_roColor) { m_cDisplayed = a_roColor; }
    qCColor const& GetDisplayedColor() const { return m_cDisplayed; }
    void SetDisplayedColorAndNotify(qCColor const& a_roColor, bool a_bValidated);
    void AttachPickWindow(qCColorPickWindow& a_roPicker);
    void _AttachPickWindow(qCColorPickWindow& a_roPicker) { AttachPickWindow(a_roPicker); }
    void DetachPickWindow();
    void _DetachPickWindow();
    void SetPickWindowTag(void const* a_pTag);
    void OnColorPicked(qCUIValueEvent& a_roEvent);
    void OnPickWindowDestroyed(qCUIEvent& a_roEvent);

    qCColorPickWindow* m_pPicker = nullptr;
    void const* m_pPickerTag = nullptr;
    qCColor m_cDisplayed = qColors::Red;
    bool m_bOpensOnClick = true;
};
