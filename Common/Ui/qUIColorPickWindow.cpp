// The colour picker: its layout, HSL conversion, the field and slider
// textures, the mouse on field, sliders and palette, the text fields, and
// "Ok" and "Cancel".
#include "Common/Ui/qUIColorPickWindow.h"

#include <cmath>

#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUISpinner.h"
#include "Common/Ui/qUIWindowMgr.h"

// Edits one colour, held in m_cCurrent apart from its intensity in m_fMultiplier. Mouse, palette
// and text handlers work out a new colour and pass it to SetCurrentColor, which refreshes hue,
// saturation, lightness, swatch and fields and then reports through m_OnResult; the multiplier
// field reports directly. GetFinalCurrentColor joins colour and intensity again for the owner. The
// field texture is both picture and lookup table: a new main slider value redraws it, and a drag
// on it reads the colour from its pixels. "Ok" and "Cancel" send a validated report and then
// close.
qIMPLEMENT_CLASS(qCColorPickWindow);

namespace qColorPick
{
// Field and slider textures are filled on the CPU and kept for reading back.
qCRscRequest const c_oDynamicRequest(5u);

// Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut
// to 255.
unsigned char ToByte(float a_f)
{
    float const f = a_f < 0.0f ? 0.0f : a_f > 1.0f ? 1.0f : a_f;
    return static_cast<unsigned char>(f * 255.0f + 0.5f);
}

void Store(unsigned char* a_p, qCColor const& a_ro)
{
    a_p[0] = ToByte(a_ro.m_fR);
    a_p[1] = ToByte(a_ro.m_fG);
    a_p[2] = ToByte(a_ro.m_fB);
    a_p[3] = ToByte(a_ro.m_fA);
}

int Clamp255(int a_i)
{
    return a_i < 0 ? 0 : a_i > 255 ? 255 : a_i;
}

// The colour of a hue, saturation and lightness, held in [0, 1]: the
// conversion's rounding gives 1.0000001 for some hues (cyan's green), which
// would read as brighter than white.
qCColor FromHSL(float a_fHue, float a_fSaturation, float a_fLightness, float a_fAlpha)
{
    qCColor o(0.0f, 0.0f, 0.0f, a_fAlpha);
    o.SetFromHSL(a_fHue, a_fSaturation, a_fLightness);
    o.Clamp01();
    return o;
}

// The hue at full saturation and lightness 0.5, opaque.
qCColor Hue(float a_fHue)
{
    return FromHSL(a_fHue, 1.0f, 0.5f, 1.0f);
}

qCUIPicture* AddPictureAt(qCUIWindow& a_roParent, qCTResourcePtr<qCTexture> const& a_roTexture, int a_iX, int a_iY,
                        int a_iW, int a_iH)
{
    qCUIPicture* const p = a_roParent.AddPicture(a_roTexture);
    p->m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    p->_SetPosition(qCInt2(a_iX, a_iY));
    p->SetSize(a_iW, a_iH, true);
    return p;
}

void Place(qCUIWindow& a_ro, int a_iX, int a_iY, int a_iW, int a_iH)
{
    a_ro._SetPosition(qCInt2(a_iX, a_iY));
    a_ro.SetSize(a_iW, a_iH, true);
}

float ReadFloat(qCUIWindow const& a_roWindow, bool& a_rbOk)
{
    a_rbOk = false;
    return a_roWindow.m_sTitle.m_sz ? qStrToFloat(a_roWindow.m_sTitle.m_sz, a_rbOk) : 0.0f;
}
} // namespace qColorPick

void qCColorPickWindow::ComputeHSL(qCColor const& a_roColor, float& a_rfHue, float& a_rfSaturation,
                                   float& a_rfLightness)
{
    float const fR = a_roColor.m_fR, fG = a_roColor.m_fG, fB = a_roColor.m_fB;
    float const fMax = std::fmax(fR, std::fmax(fG, fB)), fMin = std::fmin(fR, std::fmin(fG, fB));
    a_rfLightness = (fMax + fMin) * 0.5f;
    // Greys have no hue, and the divisions by fDelta below would be by zero, so hue and saturation
    // are set to 0 here.
    if (fMax == fMin)
    {
        a_rfHue = a_rfSaturation = 0.0f;
        a_rfLightness = fMax;
        return;
    }
    float const fDelta = fMax - fMin;
    // The divisor is the largest spread possible at this lightness, so saturation stays within [0,
    // 1] for channels in that range. For (0.5, 0, 0) lightness is 0.25, and 0.5 / 0.5 gives 1.
    a_rfSaturation = a_rfLightness < 0.5f ? fDelta / (fMax + fMin) : fDelta / (2.0f - fMax - fMin);
    // Each term is the channel's distance below the maximum, in sixths of the hue circle, plus
    // 0.5, which cancels in the differences below. Cyan (0, 1, 1) gives 0.667, 0.5 and 0.5; green
    // is tested before blue, so its hue is 0.333 + 0.667 - 0.5 = 0.5.
    float const fDr = (fMax - fR) / (6.0f * fDelta) + 0.5f;
    float const fDg = (fMax - fG) / (6.0f * fDelta) + 0.5f;
    float const fDb = (fMax - fB) / (6.0f * fDelta) + 0.5f;
    float fHue;
    if (fR == fMax)
        fHue = fDb - fDg;
    else if (fG == fMax)
        fHue = 1.0f / 3.0f + fDr - fDb;
    else
        fHue = 2.0f / 3.0f + fDg - fDr;
    // With red highest and blue above green the hue comes out negative: (1, 0, 1) gives 0.5 -
    // 0.667 = -0.167, which wraps to 0.833.
    if (fHue < 0.0f)
        fHue += 1.0f;
    if (fHue > 1.0f)
        fHue -= 1.0f;
    a_rfHue = fHue;
}

qCColorPickWindow::qCColorPickWindow()
{
    using namespace qColorPick;
    SetSize(m_InnerMargin.m_iLeft + m_InnerMargin.m_iRight + c_iWidth,
            m_InnerMargin.m_iTop + m_InnerMargin.m_iBottom + c_iHeight, true);
    SetFlag(c_uFlagClip, false);
    // Children sit in the client area, which starts at the margins.
    int const iX0 = 0, iY0 = 0;

    m_pCursorTexture = qCTexture::RequestEmpty(qCUInt2(1, 1), c_oDynamicRequest);
    m_pFieldTexture = qCTexture::RequestEmpty(qCUInt2(256, 256), c_oDynamicRequest);
    m_pMainSliderTexture = qCTexture::RequestEmpty(qCUInt2(1, 256), c_oDynamicRequest);
    m_pAlphaSliderTexture = qCTexture::RequestEmpty(qCUInt2(1, 256), c_oDynamicRequest);
    if (qCTexture* const pCursor = m_pCursorTexture.Get())
    {
        pCursor->Lock();
        if (unsigned char* const p = static_cast<unsigned char*>(pCursor->GetOrAllocPixelsRaw(4, 4)))
            Store(p, qColors::Black);
        pCursor->Unlock();
    }
    _FillSliders();

    m_pField = qColorPick::AddPictureAt(*this, m_pFieldTexture, iX0, iY0, 256, 256);
    m_pField->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnMouseOnColorGradient);
    m_pMainSlider = qColorPick::AddPictureAt(*this, m_pMainSliderTexture, iX0 + 256, iY0, 16, 256);
    m_pMainSlider->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnMouseOnMainSlider);
    m_pAlphaSlider = qColorPick::AddPictureAt(*this, m_pAlphaSliderTexture, iX0 + 272, iY0, 16, 256);
    m_pAlphaSlider->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnMouseOnAlphaSlider);
    // In the order of ECursor, by which the cursors are indexed later: a line across the field, a
    // line down it, and a tick on either slider.
    int const aiCursorSizes[4][2] = {{256, 1}, {1, 256}, {16, 1}, {16, 1}};
    for (unsigned int u = 0; u < 4; ++u)
    {
        m_apCursors[u] = qColorPick::AddPictureAt(*this, m_pCursorTexture, iX0, iY0, aiCursorSizes[u][0], aiCursorSizes[u][1]);
        // Cursors lie over the field and the sliders; if they took the mouse, a press on one would
        // not reach the picture below.
        m_apCursors[u]->SetFlag(c_uFlagReceiveMouse, false);
    }

    m_pWhiteSwatch = new qCUIColorZoneWindow();
    AddChild(*m_pWhiteSwatch);
    Place(*m_pWhiteSwatch, iX0, iY0 + 260, 32, 16);
    m_pCurrentSwatch = new qCUIColorZoneWindow();
    AddChild(*m_pCurrentSwatch);
    Place(*m_pCurrentSwatch, iX0 + 32, iY0 + 260, 32, 16);

    m_pHexEdit = AddEdit(qCTStr<char>());
    Place(*m_pHexEdit, iX0 + 68, iY0 + 256, 84, 24);
    m_pHexEdit->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCColorPickWindow::OnEditValueChanged);
    qCUILabel* const pMultiplierLabel = AddLabel("Multiplier"_qs, false);
    pMultiplierLabel->_SetPosition(qCInt2(iX0 + 68 + 84 + 4, iY0 + 256));
    m_pMultiplierSpinner = new qCUISpinner();
    AddChild(*m_pMultiplierSpinner);
    Place(*m_pMultiplierSpinner, pMultiplierLabel->GetPos().m_iX + pMultiplierLabel->GetWidth() + 4, iY0 + 256, 40,
          24);
    m_pMultiplierSpinner->m_OnValueChanged =
        qCTCall1<qCUIValueEvent&>(this, &qCColorPickWindow::OnEditMultiplierValueChanged);

    char const* const aszChannels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (unsigned int u = 0; u < 4; ++u)
    {
        int const iY = iY0 + 280 + 24 * static_cast<int>(u);
        for (unsigned int uScale = 0; uScale < 2; ++uScale)
        {
            qCUISpinner* const pSpinner = new qCUISpinner();
            AddChild(*pSpinner);
            Place(*pSpinner, iX0 + 68 + 44 * static_cast<int>(uScale), iY, 40, 24);
            pSpinner->m_bIntegerMode = uScale == 1;
            // SetCurrentColor finds the eight spinners by this identifier and their channel by the
            // tag, 0 for red to 3 for alpha. OnSpinnerValueChanged uses the same tag to choose the
            // channel to write.
            pSpinner->SetIdentifier("ColorSpinner");
            pSpinner->m_pTag = reinterpret_cast<void const*>(static_cast<uintptr_t>(u));
            pSpinner->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCColorPickWindow::OnSpinnerValueChanged);
        }
        AddLabel(qCTStr<char>(aszChannels[u]), false)->_SetPosition(qCInt2(20, iY));
    }

    // Greys need 17 steps to run from 0 / 16 to 16 / 16. The hue rows stop at 15 / 16, since hue 1
    // is the same red as hue 0. The third row is the second at half brightness.
    for (unsigned int uRow = 0; uRow < 3; ++uRow)
        for (unsigned int k = 0; k < (uRow == 0 ? 17u : 16u); ++k)
        {
            qCColor oColor;
            if (uRow == 0)
                oColor = qCColor(k / 16.0f, k / 16.0f, k / 16.0f, 1.0f);
            else
            {
                oColor = Hue(k / 16.0f);
                if (uRow == 2)
                    oColor = qCColor(oColor.m_fR * 0.5f, oColor.m_fG * 0.5f, oColor.m_fB * 0.5f, 1.0f);
            }
            qCUIColorZoneWindow* const pSwatch = new qCUIColorZoneWindow();
            AddChild(*pSwatch);
            Place(*pSwatch, iX0 + 16 * static_cast<int>(k), iY0 + 396 + 16 * static_cast<int>(uRow), 14, 14);
            pSwatch->m_cColor = oColor;
            pSwatch->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnMouseOnColorPalette);
        }

    qCUIButton* const pOk = AddButton("Ok"_qs);
    Place(*pOk, iX0 + 64, iY0 + 444, 104, 24);
    pOk->m_OnClick = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnOk);
    qCUIButton* const pCancel = AddButton("Cancel"_qs);
    Place(*pCancel, iX0 + 168, iY0 + 444, 104, 24);
    pCancel->m_OnClick = qCTCall1<qCUIEvent&>(this, &qCColorPickWindow::OnCancel);
    // Comes last, as it moves the cursors without a null check and fills the spinners it finds
    // among the children, so all of them must exist.
    SetCurrentColor(m_cCurrent, true, false);
}

void qCColorPickWindow::_FillSliders()
{
    using namespace qColorPick;
    if (qCTexture* const pMain = m_pMainSliderTexture.Get())
    {
        pMain->Lock();
        if (unsigned char* const p = static_cast<unsigned char*>(pMain->GetOrAllocPixelsRaw(4, 4)))
            for (int i = 0; i < 256; ++i)
            {
                float const f = static_cast<float>(i) / 255.0f;
                Store(p + 4 * i, m_bHueMode ? Hue(f) : qCColor(f, f, f, 1.0f));
            }
        pMain->Unlock();
    }
    if (qCTexture* const pAlpha = m_pAlphaSliderTexture.Get())
    {
        pAlpha->Lock();
        if (unsigned char* const p = static_cast<unsigned char*>(pAlpha->GetOrAllocPixelsRaw(4, 4)))
            for (int i = 0; i < 256; ++i)
            {
                float const f = static_cast<float>(i) / 255.0f;
                Store(p + 4 * i, qCColor(f, f, f, 1.0f));
            }
        pAlpha->Unlock();
    }
}

void qCColorPickWindow::SetInitialColor(qCColor const& a_roColor)
{
    // Kept as given, not normalised, so that "Cancel" can hand the owner back the very colour it
    // came with.
    m_cInitial = a_roColor;
    qCColor oNormalized;
    float fScale = 1.0f;
    a_roColor.NormalizeTo(oNormalized, fScale);
    // A scale of 1 or less counts as 1. The multiplier is set ahead of SetCurrentColor, which
    // writes it into its field.
    m_fMultiplier = fScale > 1.0f ? fScale : 1.0f;
    SetCurrentColor(oNormalized, true, false);
}

qCColor qCColorPickWindow::GetFinalCurrentColor() const
{
    // Only the three colour channels are scaled: 0.5 with a multiplier of 4 gives 2, while alpha
    // stays as it is.
    return qCColor(m_cCurrent.m_fR * m_fMultiplier, m_cCurrent.m_fG * m_fMultiplier, m_cCurrent.m_fB * m_fMultiplier,
                   m_cCurrent.m_fA);
}

void qCColorPickWindow::_Report(bool a_bValidated)
{
    if (!m_OnResult)
        return;
    qCUIValueEvent oEvent(*this, a_bValidated);
    m_OnResult(oEvent);
}

// Brings the fields and the current swatch in line with a_roColor. Drags pass false for
// a_bMoveCursors because they put their cursor at the mouse themselves; true also redraws the
// field through ReplaceCursors.
void qCColorPickWindow::SetCurrentColor(qCColor const& a_roColor, bool a_bMoveCursors, bool a_bNotify)
{
    m_cCurrent = a_roColor;
    if (a_bMoveCursors)
        ReplaceCursors(a_roColor);
    qCTString<char> sText;
    qSTStringFormat<float>::Format(m_fMultiplier, sText, qCTTextTypeFormatParam<char>::GetEmpty());
    if (m_pMultiplierSpinner)
        m_pMultiplierSpinner->SetTitle(sText);
    ComputeHSL(a_roColor, m_fHue, m_fSaturation, m_fLightness);
    if (m_pCurrentSwatch)
        m_pCurrentSwatch->m_cColor = a_roColor;
    sText.Clear();
    a_roColor.ToHexa(sText);
    if (m_pHexEdit)
        m_pHexEdit->SetTitle(sText);
    float const afChannels[4] = {a_roColor.m_fR, a_roColor.m_fG, a_roColor.m_fB, a_roColor.m_fA};
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!(p->m_sIdentifier == "ColorSpinner"))
            continue;
        uintptr_t const uChannel = reinterpret_cast<uintptr_t>(p->m_pTag) & 3u;
        sText.Clear();
        // Whole-number fields cut off rather than round: 0.5 gives 127, beside "0.50" in the field
        // for fractions.
        if (static_cast<qCUISpinner*>(p)->m_bIntegerMode)
            sText.AddPrint("%d", qTruncFloatToIntSaturated(afChannels[uChannel] * 255.0f));
        else
            sText.AddPrint("%0.2f", static_cast<double>(afChannels[uChannel]));
        p->SetTitle(sText);
    }
    if (a_bNotify)
        _Report(false);
}

void qCColorPickWindow::ReplaceCursors(qCColor const& a_roColor)
{
    float fH = 0.0f, fS = 0.0f, fL = 0.0f;
    ComputeHSL(a_roColor, fH, fS, fL);
    // With m_bHueMode set, the field runs saturation across and lightness down, and the main
    // slider holds hue. Pure red has hue 0, saturation 1 and lightness 0.5, so the column goes to
    // 255, the line to 127 and the tick to 0.
    float const fAcross = m_bHueMode ? fS : fH, fDown = m_bHueMode ? fL : fS, fMain = m_bHueMode ? fH : fL;
    // An owner's colour may hold NaN or values far out of range.
    m_apCursors[FieldLine]->_SetPosition(qCInt2(0, qTruncFloatToIntSaturated(fDown * 255.0f)));
    m_apCursors[FieldColumn]->_SetPosition(qCInt2(qTruncFloatToIntSaturated(fAcross * 255.0f), 0));
    m_apCursors[MainTick]->_SetPosition(qCInt2(256, qTruncFloatToIntSaturated(fMain * 255.0f)));
    m_apCursors[AlphaTick]->_SetPosition(qCInt2(272, qTruncFloatToIntSaturated(a_roColor.m_fA * 255.0f)));
    RecomputeColorPalette(fMain);
}

// Converts 65536 colours on the CPU, so it runs when the main slider's value may have changed, not
// for a drag on the field or on alpha.
void qCColorPickWindow::RecomputeColorPalette(float a_fValue)
{
    qCTexture* const pField = m_pFieldTexture.Get();
    if (!pField)
        return;
    pField->Lock();
    if (unsigned char* const p = static_cast<unsigned char*>(pField->GetOrAllocPixelsRaw(4, 4)))
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
            {
                qCColor oColor(0.0f, 0.0f, 0.0f, 1.0f);
                float const fC = static_cast<float>(c) / 255.0f, fR = static_cast<float>(r) / 255.0f;
                if (m_bHueMode)
                    oColor.SetFromHSL(a_fValue, fC, fR);
                else
                    oColor.SetFromHSL(fC, fR, a_fValue);
                qColorPick::Store(p + 4 * (r * 256 + c), oColor);
            }
    pField->Unlock();
}

// A press takes the mouse and starts the drag; the release ends it.
bool qCColorPickWindow::_DragStep(qCUIEvent& a_roEvent, bool& a_rbFlag)
{
    qCUISingleMouseBtnStatus const& roLeft = a_roEvent.m_MouseBtnStatus.m_Left;
    if (roLeft.m_bPressed)
    {
        // Stealing keeps the events coming once the mouse leaves the picture, which is why the
        // handlers clamp positions to 0 to 255.
        a_roEvent.m_pWindow->StealMouse();
        a_rbFlag = true;
    }
    else if (roLeft.m_bReleased)
    {
        UnStealMouse();
        a_rbFlag = false;
        return false;
    }
    // Without an owner's callback a drag changes nothing, though the press still takes the mouse
    // and sets the flag.
    return a_rbFlag && roLeft.m_bDown && m_OnResult;
}

void qCColorPickWindow::OnMouseOnColorGradient(qCUIEvent& a_roEvent)
{
    if (!_DragStep(a_roEvent, m_bFieldDrag))
        return;
    int const iX = qColorPick::Clamp255(a_roEvent.m_i2MousePos.m_iX);
    int const iY = qColorPick::Clamp255(a_roEvent.m_i2MousePos.m_iY);
    qCColor oColor(0.0f, 0.0f, 0.0f, m_cCurrent.m_fA);
    qCTexture const* const pField = m_pFieldTexture.Get();
    unsigned char const* const p = pField ? static_cast<unsigned char const*>(pField->GetRawPixels()) : nullptr;
    if (p && pField->GetRawPixelsSize() >= 256u * 256u * 4u)
    {
        // Position (255, 127) reads from byte 4 * (127 * 256 + 255) = 131068. The picked channels
        // therefore move in steps of 1 / 255.
        unsigned char const* const pPixel = p + 4 * (iY * 256 + iX);
        oColor = qCColor(pPixel[0] / 255.0f, pPixel[1] / 255.0f, pPixel[2] / 255.0f, m_cCurrent.m_fA);
    }
    SetCurrentColor(oColor, false, true);
    // Placed from the mouse, as the colour cannot give the position back: in hue mode the bottom
    // row is white at any saturation, and a cursor worked out from white would jump to column 0.
    m_apCursors[FieldLine]->_SetPosition(qCInt2(0, iY));
    m_apCursors[FieldColumn]->_SetPosition(qCInt2(iX, 0));
}

void qCColorPickWindow::OnMouseOnMainSlider(qCUIEvent& a_roEvent)
{
    if (!_DragStep(a_roEvent, m_bMainDrag))
        return;
    int const iY = qColorPick::Clamp255(a_roEvent.m_i2MousePos.m_iY);
    float const fValue = static_cast<float>(iY) / 255.0f;
    if (m_bHueMode)
        m_fHue = fValue;
    else
        m_fLightness = fValue;
    // The field takes the slider's value directly: for white or a grey, SetCurrentColor computes
    // hue 0 again, and a field drawn from that would fall back to red. The tick below is set from
    // the mouse for the same reason.
    RecomputeColorPalette(fValue);
    SetCurrentColor(qColorPick::FromHSL(m_fHue, m_fSaturation, m_fLightness, m_cCurrent.m_fA), false, true);
    m_apCursors[MainTick]->_SetPosition(qCInt2(256, iY));
}

void qCColorPickWindow::OnMouseOnAlphaSlider(qCUIEvent& a_roEvent)
{
    if (!_DragStep(a_roEvent, m_bAlphaDrag))
        return;
    int const iY = qColorPick::Clamp255(a_roEvent.m_i2MousePos.m_iY);
    qCColor oColor = m_cCurrent;
    oColor.m_fA = static_cast<float>(iY) / 255.0f;
    SetCurrentColor(oColor, false, true);
    m_apCursors[AlphaTick]->_SetPosition(qCInt2(272, iY));
}

void qCColorPickWindow::OnMouseOnColorPalette(qCUIEvent& a_roEvent)
{
    // Palette colours are opaque, so a pick also puts alpha back to 1. The cursors must be moved
    // here, since the mouse is on a swatch and not on the field.
    if (a_roEvent.m_MouseBtnStatus.m_Left.m_bPressed)
        SetCurrentColor(static_cast<qCUIColorZoneWindow*>(a_roEvent.m_pWindow)->m_cColor, true, true);
}

void qCColorPickWindow::OnEditValueChanged(qCUIValueEvent& a_roEvent)
{
    if (!a_roEvent.m_bValidated)
        return;
    qCColor oColor(1.0f, 1.0f, 1.0f, 1.0f);
    oColor.FromHexa(m_pHexEdit->m_sTitle.m_sz ? m_pHexEdit->m_sTitle.m_sz : "");
    SetCurrentColor(oColor, true, true);
}

void qCColorPickWindow::OnSpinnerValueChanged(qCUIValueEvent& a_roEvent)
{
    if (!a_roEvent.m_bValidated)
        return;
    qCUISpinner const& roSpinner = *static_cast<qCUISpinner*>(a_roEvent.m_pWindow);
    bool bOk = false;
    float fValue = qColorPick::ReadFloat(roSpinner, bOk);
    // "nan" reads as a float but has no place in [0, 1]: it counts as unread.
    if (bOk && fValue == fValue)
    {
        // Both kinds of spinner end in [0, 1]: a whole 51 becomes 0.2, and 300 becomes 1.18 and is
        // held at 1.
        if (roSpinner.m_bIntegerMode)
            fValue /= 255.0f;
        fValue = fValue < 0.0f ? 0.0f : fValue > 1.0f ? 1.0f : fValue;
    }
    else
        fValue = 0.0f;
    qCColor oColor = m_cCurrent;
    float* const apf[4] = {&oColor.m_fR, &oColor.m_fG, &oColor.m_fB, &oColor.m_fA};
    *apf[reinterpret_cast<uintptr_t>(roSpinner.m_pTag) & 3u] = fValue;
    SetCurrentColor(oColor, false, true);
}

void qCColorPickWindow::OnEditMultiplierValueChanged(qCUIValueEvent& a_roEvent)
{
    if (!a_roEvent.m_bValidated)
        return;
    bool bOk = false;
    float const fValue = qColorPick::ReadFloat(*m_pMultiplierSpinner, bOk);
    // An unreadable number or NaN keeps the old multiplier, where a channel field falls back to 0.
    // NaN would otherwise spread to red, green and blue in GetFinalCurrentColor.
    if (!bOk || !(fValue == fValue))
        return;
    m_fMultiplier = fValue;
    _Report(false);
}

void qCColorPickWindow::OnOk(qCUIEvent& a_roEvent)
{
    _Report(true);
    _Close(a_roEvent);
}

void qCColorPickWindow::OnCancel(qCUIEvent& a_roEvent)
{
    // The initial colour still holds its full intensity, so the multiplier goes back to 1 or it
    // would count twice: an initial red of 4 is reported as 4. The owner gets it as a validated
    // value, just as with "Ok".
    m_cCurrent = m_cInitial;
    m_fMultiplier = 1.0f;
    _Report(true);
    _Close(a_roEvent);
}

void qCColorPickWindow::_Close(qCUIEvent& a_roEvent)
{
    // The final report may have closed this picker already (an owner that
    // rebuilds on the change takes its control, and the control its picker,
    // along): the top modal window is then another one, not ours to close.
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr || m_bDestroying || m_bDestroyed)
        return;
    // A picker that is not the top modal window removes itself, and its deletion is delayed
    // because the click handler of its own button is still running.
    if (pMgr->GetTopModal() == this)
        pMgr->DoDestroyModalWindowOnClick(a_roEvent);
    else
        DestroyAndDelayDelete();
}
