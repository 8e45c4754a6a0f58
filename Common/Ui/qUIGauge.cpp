// Gauge geometry and drawing, the circular gauge's ring, and the slider's
// drag and look.
#include "Common/Ui/qUIGauge.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qMath.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"

#include <cmath>

// Draws fractions as bars, rings and a slider track, and turns a drag into a slider value. The bar
// gauge computes a rectangle from direction and fraction, then either stretches a texture into it
// or clips a full-size texture to it. The ring is built from half-circle textures laid over each
// other, so its drawing order matters. The slider takes the mouse on a press, stores a new value
// on held frames and then notifies its handler. Drawing reads the stored fields and leaves them
// unchanged.
qIMPLEMENT_CLASS(qCUIGauge);
qIMPLEMENT_CLASS(qCUICircularGauge);
qIMPLEMENT_CLASS(qCUISlider);

namespace qUIGaugeMath
{
// trunc(a × f) toward zero, saturated: a clipped gauge's fraction is not
// limited to 1 and a stored value may be huge, which a plain conversion
// would turn into undefined behaviour.
int TruncScaled(int a_iExtent, float a_fFraction)
{
    return qTruncFloatToIntSaturated(static_cast<float>(a_iExtent) * a_fFraction);
}

// The alpha of the passed colour is dropped, so a gauge fades only with its window.
qCColor RgbWithAlpha(qCColor const& a_roColor, float a_fAlpha)
{
    return qCColor(a_roColor.m_fR, a_roColor.m_fG, a_roColor.m_fB, a_fAlpha);
}
} // namespace qUIGaugeMath

char const* qEUIGaugeDirection::GetLabel(unsigned int a_uIndex)
{
    static char const* const s_aszLabels[Count] = {"Horizontal (Left to Right)", "Horizontal (Right to Left)",
                                                   "Vertical (Up to Down)", "Vertical (Down to Up)"};
    return a_uIndex < Count ? s_aszLabels[a_uIndex] : nullptr;
}

char const* qEUIGaugeTexture::GetLabel(unsigned int a_uIndex)
{
    static char const* const s_aszLabels[Count] = {"Back", "Primary", "Secondary"};
    return a_uIndex < Count ? s_aszLabels[a_uIndex] : nullptr;
}

char const* qEUICircularGaugeTexture::GetLabel(unsigned int a_uIndex)
{
    static char const* const s_aszLabels[Count] = {"Half Empty Circle", "Half Full Circle"};
    return a_uIndex < Count ? s_aszLabels[a_uIndex] : nullptr;
}

qCUIGauge::qCUIGauge()
{
    // Without margins the client area is the whole window, so a gauge sized 100 by 10 fills
    // exactly that.
    m_InnerMargin.Set(0);
}

// The fill is truncated once and then subtracted from the far edge, so bars growing from the right
// or the bottom stay attached to that edge. With a width of 100 and a fraction of 0.25, right to
// left gives x 75 and width 25.
qCIntRect qCUIGauge::ComputePosSize(qEUIGaugeDirection::Type a_eDir, qCInt2 const& a_roOrigin, qCInt2 const& a_roSize,
                                    float a_fFraction)
{
    using qUIGaugeMath::TruncScaled;
    int const x = a_roOrigin.m_iX, y = a_roOrigin.m_iY, w = a_roSize.m_iX, h = a_roSize.m_iY;
    if (a_eDir == qEUIGaugeDirection::RightToLeft)
    {
        int const iFill = TruncScaled(w, a_fFraction);
        return qCIntRect(x + w - iFill, y, iFill, h);
    }
    if (a_eDir == qEUIGaugeDirection::DownToUp)
    {
        int const iFill = TruncScaled(h, a_fFraction);
        return qCIntRect(x, y + h - iFill, w, iFill);
    }
    return qCIntRect(x, y, TruncScaled(w, a_fFraction), h);
}

// The fraction may exceed 1 here. Right to left with width 100 and fraction 1.5 gives an offset of
// -50 and a width of 150, so the right edge is still at 100.
qCIntRect qCUIGauge::CreateClippedRect(qEUIGaugeDirection::Type a_eDir, qCInt2 const& a_roOrigin,
                                       qCInt2 const& a_roSize, float a_fFraction)
{
    using qUIGaugeMath::TruncScaled;
    int const x = a_roOrigin.m_iX, y = a_roOrigin.m_iY, w = a_roSize.m_iX, h = a_roSize.m_iY;
    if (a_eDir == qEUIGaugeDirection::RightToLeft)
        return qCIntRect(x + TruncScaled(w, 1.0f - a_fFraction), y, TruncScaled(w, a_fFraction), h);
    if (a_eDir == qEUIGaugeDirection::DownToUp)
        return qCIntRect(x, y + TruncScaled(h, 1.0f - a_fFraction), w, TruncScaled(h, a_fFraction));
    return qCIntRect(x, y, TruncScaled(w, a_fFraction), h);
}

void qCUIGauge::Draw(qCUiDrawer& a_roDrawer)
{
    using namespace qUIGaugeMath;
    float const fAlpha = GetAlphaRecursive();
    qCInt2 const i2Origin = a_roDrawer.m_i2ClientOrigin;
    // Not const, because the stretched secondary bar narrows it for the primary further down.
    qCInt2 i2Size(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                  GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom);
    // The rectangles hold a position and a size while the draw call takes two corners, so the
    // second corner is computed here.
    auto const DrawInto = [&](unsigned int a_uTexture, qCIntRect const& a_roRect) {
        qCInt2 const& i2TopLeft = a_roRect.m_i2TopLeft;
        a_roDrawer.Draw2DTexure(m_apTextures[a_uTexture].Get(), i2TopLeft,
                                qCInt2(i2TopLeft.m_iX + a_roRect.m_i2Size.m_iX, i2TopLeft.m_iY + a_roRect.m_i2Size.m_iY),
                                RgbWithAlpha(m_acColors[a_uTexture], fAlpha), true);
    };
    // Taken before i2Size can be narrowed: the back and the clipped textures cover the full client
    // area.
    qCIntRect const oClient(i2Origin.m_iX, i2Origin.m_iY, i2Size.m_iX, i2Size.m_iY);
    if (m_apTextures[qEUIGaugeTexture::Back].Get())
        DrawInto(qEUIGaugeTexture::Back, oClient);

    float const S = m_fSecondary, P = m_fPrimary;
    // A secondary that does not exceed the primary is skipped altogether, and the primary then
    // keeps the full width as its base.
    if (S > 0.0f && S > P)
    {
        if (m_bClipped)
        {
            qCIntRect const oClip = CreateClippedRect(m_eDirection, i2Origin, i2Size, S);
            // A fraction too small to fill one pixel sets no clipping and draws nothing.
            if (oClip.m_i2Size.m_iX >= 1 && oClip.m_i2Size.m_iY >= 1)
            {
                a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, oClip);
                if (m_apTextures[qEUIGaugeTexture::Secondary].Get())
                    DrawInto(qEUIGaugeTexture::Secondary, oClient);
            }
        }
        else
        {
            // A stretched bar is limited to the client area, since no clipping rectangle cuts off
            // the excess here.
            float const s = S < 1.0f ? S : 1.0f;
            if (m_apTextures[qEUIGaugeTexture::Secondary].Get())
            {
                // Must be computed before the width is narrowed below, or the secondary would be
                // scaled by its own fraction twice.
                qCIntRect const o = ComputePosSize(m_eDirection, i2Origin, i2Size, s);
                DrawInto(qEUIGaugeTexture::Secondary, o);
            }
            // The primary is then a share of the secondary bar, rounded as layouts round.
            float const fScaled = static_cast<float>(i2Size.m_iX) * s;
            int const iWidth = static_cast<int>(fScaled);
            // Only a remainder above one half rounds up: width 101 at 0.75 is 75.75 and becomes
            // 76, while 50.5 stays 50.
            i2Size.m_iX = iWidth + (fScaled - static_cast<float>(iWidth) > 0.5f ? 1 : 0);
        }
    }
    // The primary comes last so that it lies on top of the secondary.
    if (P > 0.0f)
    {
        if (m_bClipped)
        {
            qCIntRect const oClip = CreateClippedRect(m_eDirection, i2Origin, i2Size, P);
            if (oClip.m_i2Size.m_iX > 0 && oClip.m_i2Size.m_iY > 0)
            {
                a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, oClip);
                if (m_apTextures[qEUIGaugeTexture::Primary].Get())
                    DrawInto(qEUIGaugeTexture::Primary, oClient);
            }
        }
        else if (m_apTextures[qEUIGaugeTexture::Primary].Get())
        {
            qCIntRect const o = ComputePosSize(m_eDirection, i2Origin, i2Size, P < 1.0f ? P : 1.0f);
            DrawInto(qEUIGaugeTexture::Primary, o);
        }
    }
}

qCUICircularGauge::qCUICircularGauge()
{
    m_InnerMargin.Set(0);
    SetColor(qColors::White);
}

// Keys left from an earlier ramp must go first, or they would still tint the values between the
// two ends.
void qCUICircularGauge::SetColor(qCColor const& a_roColor)
{
    m_oRamp.Clear();
    m_oRamp.SetOrInsertAt(0.0f, a_roColor);
    m_oRamp.SetOrInsertAt(1.0f, a_roColor);
}

void qCUICircularGauge::Draw(qCUiDrawer& a_roDrawer)
{
    float const A = GetAlphaRecursive();
    float const v = m_fValue;
    // Limits only the ramp lookup to 0..1. The angle below uses the value as it is stored.
    float const fRampAt = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    qCColor const oRamp = m_oRamp.EvalAt(fRampAt);
    qCColor const C(oRamp.m_fR * A, oRamp.m_fG * A, oRamp.m_fB * A, A);
    qCColor const W(1.0f, 1.0f, 1.0f, A);
    qCInt2 const T = a_roDrawer.m_i2ClientOrigin;
    // T and B are opposite corners of the client area. Swapping them in a draw call turns the half
    // circle to the other side.
    qCInt2 const B(T.m_iX + GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                   T.m_iY + GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom);
    qCTexture const* const pEmpty = m_apTextures[qEUICircularGaugeTexture::HalfEmptyCircle].Get();
    qCTexture const* const pFull = m_apTextures[qEUICircularGaugeTexture::HalfFullCircle].Get();
    a_roDrawer.Draw2DTexure(pEmpty, T, B, W, true);
    a_roDrawer.Draw2DTexure(pEmpty, B, T, W, true);        // the other half, mirrored both ways
    // Written as a negation so that a NaN also stops here, with just the empty ring drawn.
    if (!(v > 0.0f))
        return;
    // The value is a share of a full turn in radians: 0.25 gives about 1.57 and 0.75 about 4.71.
    // Reversed, 0.75 becomes about -1.57.
    float fAngle = v * 6.2831855f;
    if (m_bReversed)
        fAngle = 3.1415927f - fAngle;
    a_roDrawer.Draw2DTexureSizeRot(pFull, 1.0f, fAngle, T, B, C, true);
    // The turned half alone cannot show every value. Above one half, a second, unturned full half
    // completes the filled side. Up to one half, an empty half hides the part of the turned one
    // that reaches beyond the value. Both must be drawn after the turned half, and reversing swaps
    // the side they cover.
    if (v > 0.5f)
        a_roDrawer.Draw2DTexure(pFull, m_bReversed ? T : B, m_bReversed ? B : T, C, true);
    else
        a_roDrawer.Draw2DTexure(pEmpty, m_bReversed ? B : T, m_bReversed ? T : B, W, true);
}

qCUISlider::qCUISlider()
{
    m_pLayouter = &qIUILayouter::BoundChildren;
    m_InnerMargin.Set(0);
    m_pTexture = qCTexture::RequestFromFilePath("Editor/Ui/SliderBg.png"_qs, qCRscRequest::Default);
}

void qCUISlider::RecalcMinClientSize()
{
    SetMinInternalClientSize(qCInt2(50, 20));
}

void qCUISlider::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    // Capturing the mouse keeps the passes coming when the pointer leaves the slider during a
    // drag.
    if (a_roStatus.m_Left.m_bPressed)
        StealMouse();
    int const iClientWidth = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    // A slider with no width has no position to turn into a value.
    if (a_roStatus.m_Left.m_bDown && iClientWidth > 0)
    {
        // With a width of 200 and a maximum of 100, a client x of 101 gives 100 * 100 / 200 = 50.
        float v = static_cast<float>(a_roPos.m_iX - 1) * m_fMax / static_cast<float>(iClientWidth);
        // The snap runs before the limits are applied, so a value it pushes out of range is still
        // brought back.
        if (m_OnSnap && qCInputModule::GetKeyState(qSInputKey::KEY_Shift).IsHeld())
            m_OnSnap(v);
        v = v > m_fMax ? m_fMax : (v > 0.0f ? v : 0.0f);
        // Stored before the event goes out, because handlers read the value from the window. The
        // event is sent on each held frame, even if the value did not change.
        m_fValue = v;
        qCUIValueEvent oEvent(*this, true);
        OnValueChanged(oEvent);
    }
    // The button is no longer down in this frame, so the release position sets no value and the
    // last held one stays.
    if (a_roStatus.m_Left.m_bReleased)
        UnStealMouse();
}

void qCUISlider::Draw(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::Draw(a_roDrawer);
    qCInt2 const i2Origin = a_roDrawer.m_i2ClientOrigin;
    int const iWidth = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    int const iBottom = i2Origin.m_iY + GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    qCTexture const* const pTexture = m_pTexture.Get();
    // Both patches share the left, top and bottom edges; only the right edge and the colour
    // differ.
    auto const Patch = [&](int a_iRight, qCColor const& a_roColor) {
        a_roDrawer.Draw2DSplitStretchBitmap(pTexture, qCInt2(0, 0), qCInt2(3, 3), qCInt2(12, 12), qCInt2(16, 16),
                                            i2Origin, qCInt2(a_iRight, iBottom), a_roColor);
    };
    Patch(i2Origin.m_iX + iWidth, qColors::White);
    // A maximum of zero gives an empty share instead of a division by zero. The green patch is
    // drawn over the white track.
    float const fShare = m_fMax != 0.0f ? m_fValue / m_fMax : 0.0f;
    Patch(i2Origin.m_iX + qUIGaugeMath::TruncScaled(iWidth, fShare), qColors::Green);
}
