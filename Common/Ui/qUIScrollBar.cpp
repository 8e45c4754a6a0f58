// The skinned scroll bar, the built-in bar helpers, the proxy's mouse
// handling and the scroll window that uses them.
#include "Common/Ui/qUIScrollBar.h"

#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUiDrawer.h"

#include <cstdint>

// Turns scroll positions into thumb rectangles and mouse movement back into scroll positions, in
// two separate ways. The skinned bar keeps a position from 0 to 1, draws its thumb from textures
// and reports changes through OnValueChanged. The scroll window instead keeps a pixel offset of 0
// or less in m_i2ClientOffset, which its proxy changes on wheel and drag and then clamps.
// DrawWithChildren measures the children each frame and stores the content size in the proxy, so
// mouse handling works with the size last measured. The drawing helpers turn content size, visible
// size and offset into fractions for the plain built-in bar.
qIMPLEMENT_CLASS(qCUIScrollBar);
qIMPLEMENT_CLASS(qCUIScrollWindow);

namespace qUIScrollBarMath
{
// A stored ratio or position out of range never turns into undefined behaviour.
int TruncScaled(float a_f) { return qTruncFloatToIntSaturated(a_f); }

// The size left inside the inner margins. Nothing stops it from being zero or negative when the
// margins exceed the window, so callers that divide by a length from it check first.
qCInt2 ClientSize(qCUIWindow const& a_ro)
{
    return qCInt2(a_ro.GetWidth() - a_ro.m_InnerMargin.m_iLeft - a_ro.m_InnerMargin.m_iRight,
                  a_ro.GetHeight() - a_ro.m_InnerMargin.m_iTop - a_ro.m_InnerMargin.m_iBottom);
}

// The order of the comparisons matters for NaN: it is not greater than 0 and so becomes 0, which
// keeps it out of the stored scroll position.
float Clamp01(float a_f)
{
    return a_f > 0.0f ? (a_f < 1.0f ? a_f : 1.0f) : 0.0f;
}
} // namespace qUIScrollBarMath

// Returns null past the last label, so a caller can walk the labels until null. The strings are
// static and must not be freed.
char const* qSScrollDir::GetLabel(unsigned int a_uIndex)
{
    static char const* const s_aszLabels[Count] = {"Horizontal", "Vertical"};
    return a_uIndex < Count ? s_aszLabels[a_uIndex] : nullptr;
}

char const* qSScrollBarTexture::GetLabel(unsigned int a_uIndex)
{
    static char const* const s_aszLabels[Count] = {"Scroll Bkg", "Scroll Cursor", "Scroll Cursor Over"};
    return a_uIndex < Count ? s_aszLabels[a_uIndex] : nullptr;
}

// ---------------------------------------------------------------- qCUIScrollBar

qCUIScrollBar::qCUIScrollBar()
{
    // Without margins the client area is the whole window, so the thumb can travel from edge to
    // edge.
    m_InnerMargin.Set(0);
}

// Stores the values as given, without clamping and without a value event. Out-of-range values are
// dealt with later, when the thumb is computed and drawn.
void qCUIScrollBar::InitScrollBar(uint32_t a_uDirection, float a_fThumbRatio, float a_fPos)
{
    m_uDirection = a_uDirection;
    m_fThumbRatio = a_fThumbRatio;
    m_fScrollPos = a_fPos;
}

// Moves by a fraction of the whole range, not by pixels: 0.95 plus 0.1 ends at 1. The event is
// raised even when the position was already at its end and did not change.
void qCUIScrollBar::ManualScroll(float a_fDelta)
{
    m_fScrollPos = qUIScrollBarMath::Clamp01(a_fDelta + m_fScrollPos);
    qCUIValueEvent oEvent(*this, true);
    OnValueChanged(oEvent);
}

void qCUIScrollBar::SetScrollCursorFixSizeRatio(float a_fRatio)
{
    m_fFixedThumbRatio = a_fRatio;
    // The ratio given counts here only if m_bFixedSize is already set, so set that flag before
    // this call. ComputeThumbRect reads the flag itself each time and does not use
    // m_fEffectiveRatio.
    m_fEffectiveRatio = m_bFixedSize ? a_fRatio : m_fThumbRatio;
}

void qCUIScrollBar::SetScrollTexture(unsigned int a_uIndex, qCTResourcePtr<qCTexture> const& a_roTexture,
                                     qCInt2 const& a_roSplit1, qCInt2 const& a_roSplit2, qCInt2 const& a_roCorner,
                                     qCUInt2 const& a_roRepeat, qCColor const& a_roColor)
{
    if (a_uIndex >= qSScrollBarTexture::Count)
        return;
    m_apTextures[a_uIndex] = a_roTexture;
    m_ai2Split1[a_uIndex] = a_roSplit1;
    m_ai2Split2[a_uIndex] = a_roSplit2;
    m_ai2Corner[a_uIndex] = a_roCorner;
    m_au2Repeat[a_uIndex] = a_roRepeat;
    m_acColors[a_uIndex] = a_roColor;
}

// Returns the thumb in client coordinates. The position scales the free travel, not the full
// length: with a height of 200, a ratio of 0.25 and a position of 0.5, the thumb is 50 high and
// starts at (200 - 50) * 0.5 = 75. At position 1 it ends exactly at the client edge.
qCIntRect qCUIScrollBar::ComputeThumbRect() const
{
    using qUIScrollBarMath::TruncScaled;
    qCInt2 const c = qUIScrollBarMath::ClientSize(*this);
    float const r = m_bFixedSize ? m_fFixedThumbRatio : m_fThumbRatio, p = m_fScrollPos;
    if (m_uDirection == qSScrollDir::Vertical)
    {
        int const iThumb = TruncScaled(r * static_cast<float>(c.m_iY));
        return qCIntRect(0, TruncScaled(static_cast<float>(c.m_iY - iThumb) * p), c.m_iX, iThumb);
    }
    int const iThumb = TruncScaled(r * static_cast<float>(c.m_iX));
    return qCIntRect(TruncScaled(static_cast<float>(c.m_iX - iThumb) * p), 0, iThumb, c.m_iY);
}

// Handles one mouse frame in a fixed order: hover and press, then release, then dragging. The
// release is looked at outside the hover test, so letting go beside the thumb ends the drag too.
void qCUIScrollBar::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    qCIntRect const t = ComputeThumbRect();
    int const x = t.m_i2TopLeft.m_iX, y = t.m_i2TopLeft.m_iY, w = t.m_i2Size.m_iX, h = t.m_i2Size.m_iY;
    // The left and top edges are excluded and the right and bottom ones included: a thumb at x 0
    // with a width of 10 is hit at 1 to 10.
    if (x < a_roPos.m_iX && a_roPos.m_iX <= x + w && y < a_roPos.m_iY && a_roPos.m_iY <= y + h)
    {
        m_bMouseOverThumb = true;
        if (a_roStatus.m_Left.m_bPressed)
        {
            // A drag is measured from the mouse place and scroll position at the press, not from
            // frame to frame, so rounding does not add up. Stealing the mouse keeps the events
            // coming when it leaves the bar.
            m_i2DragStartMouse = a_roPos;
            m_fDragStartPos = m_fScrollPos;
            m_bDragging = true;
            StealMouse();
        }
    }
    else
        m_bMouseOverThumb = false;
    if (a_roStatus.m_Left.m_bReleased)
    {
        m_bDragging = false;
        UnStealMouse();
    }
    if (!a_roStatus.m_Left.m_bDown || !m_bDragging)
        return;
    bool const bVertical = m_uDirection == qSScrollDir::Vertical;
    qCInt2 const c = qUIScrollBarMath::ClientSize(*this);
    int const m = bVertical ? a_roPos.m_iY : a_roPos.m_iX;
    int const m0 = bVertical ? m_i2DragStartMouse.m_iY : m_i2DragStartMouse.m_iX;
    int const L = bVertical ? c.m_iY : c.m_iX, iThumb = bVertical ? h : w;
    // A thumb as long as the bar has no travel, and L - iThumb below would be zero or negative as
    // a divisor.
    if (m == m0 || iThumb >= L)
        return;
    // Pixels are divided by the free travel. With a length of 200, a thumb of 50 and a start
    // position of 0.2, moving 30 pixels gives 30 / 150 + 0.2 = 0.4.
    m_fScrollPos = qUIScrollBarMath::Clamp01(static_cast<float>(m - m0) / static_cast<float>(L - iThumb) + m_fDragStartPos);
    qCUIValueEvent oEvent(*this, true);
    OnValueChanged(oEvent);
}

void qCUIScrollBar::OnMouseQuit()
{
    qCUIWindow::OnMouseQuit();
    // Only the hover state ends here. m_bDragging stays, so a drag goes on outside the bar and the
    // thumb keeps its highlighted picture.
    m_bMouseOverThumb = false;
}

void qCUIScrollBar::_DrawSplit(qCUiDrawer& a_roDrawer, unsigned int a_uIndex, qCInt2 const& a_roTopLeft,
                               qCInt2 const& a_roSize, float a_fAlpha)
{
    qCTexture const* const pTexture = m_apTextures[a_uIndex].Get();
    if (!pTexture)
        return;
    qCColor oColor = m_acColors[a_uIndex];
    // The window's alpha multiplies the alpha of the stored colour, so a half-transparent skin
    // also fades along with its parents.
    oColor.m_fA *= a_fAlpha;
    qCInt2 const& c = m_ai2Corner[a_uIndex];
    qCInt2 const& s1 = m_ai2Split1[a_uIndex];
    qCInt2 const& s2 = m_ai2Split2[a_uIndex];
    // Stored repeat counts are bounded as the split picture bounds them.
    qCUInt2 const u2Repeat(qUISplitPictureRepeat(m_au2Repeat[a_uIndex].m_uX, c.m_iX, a_roSize.m_iX, s1.m_iX, s2.m_iX),
                           qUISplitPictureRepeat(m_au2Repeat[a_uIndex].m_uY, c.m_iY, a_roSize.m_iY, s1.m_iY, s2.m_iY));
    // The two splits cut the texture in texels, while the corner sets the cuts on screen. For a
    // size of 100 x 20 and a corner of 4 x 4, the middle runs from (4, 4) to (96, 16), so only the
    // parts between the corners stretch.
    a_roDrawer.Draw2DSplitBitmap(pTexture, qCInt2(0, 0), s1, s2,
                                 qCInt2(static_cast<int>(pTexture->GetWidth()), static_cast<int>(pTexture->GetHeight())),
                                 c, qCInt2(a_roSize.m_iX - c.m_iX, a_roSize.m_iY - c.m_iY), a_roTopLeft,
                                 qCInt2(a_roTopLeft.m_iX + a_roSize.m_iX, a_roTopLeft.m_iY + a_roSize.m_iY), u2Repeat,
                                 oColor);
}

void qCUIScrollBar::Draw(qCUiDrawer& a_roDrawer)
{
    // A ratio of 1 or more means that everything is in view and no bar is needed. Written as a
    // negated comparison, the test also rejects NaN. With a fixed thumb size both ratios must be
    // below 1.
    if (!(m_fThumbRatio < 1.0f) || (m_bFixedSize && !(m_fFixedThumbRatio < 1.0f)))
        return;
    unsigned int const uThumb = (m_bMouseOverThumb || m_bDragging) ? qSScrollBarTexture::ScrollCursorOver
                                                                    : qSScrollBarTexture::ScrollCursor;
    qCTexture const* const pBack = m_apTextures[qSScrollBarTexture::ScrollBkg].Get();
    qCTexture const* const pThumb = m_apTextures[uThumb].Get();
    if (!pBack && !pThumb)
        return;
    float const A = GetAlphaRecursive();
    qCIntRect const t = ComputeThumbRect();
    qCInt2 const& o = a_roDrawer.m_i2ClientOrigin;
    qCInt2 const i2ThumbPos(o.m_iX + t.m_i2TopLeft.m_iX, o.m_iY + t.m_i2TopLeft.m_iY);
    if (m_bSplit)
    {
        // The split background covers the whole window from its own origin, while the thumb is
        // placed relative to the client origin. The background has to come first, or it would
        // cover the thumb.
        _DrawSplit(a_roDrawer, qSScrollBarTexture::ScrollBkg, a_roDrawer.m_i2WindowOrigin, GetSize(), A);
        _DrawSplit(a_roDrawer, uThumb, i2ThumbPos, t.m_i2Size, A);
        return;
    }
    qCInt2 const c = qUIScrollBarMath::ClientSize(*this);
    qCInt2 const i2ClientEnd(o.m_iX + c.m_iX, o.m_iY + c.m_iY);
    qCInt2 const i2ThumbEnd(i2ThumbPos.m_iX + t.m_i2Size.m_iX, i2ThumbPos.m_iY + t.m_i2Size.m_iY);
    qCColor const W(1.0f, 1.0f, 1.0f, A);
    if (m_uDirection == qSScrollDir::Vertical)
    {
        if (pBack)
            a_roDrawer.Draw2DTexure(pBack, o, i2ClientEnd, W, true);
        if (pThumb)
            a_roDrawer.Draw2DTexure(pThumb, i2ThumbPos, i2ThumbEnd, W, true);
        return;
    }
    // One vertical set of pictures serves both directions: turned a quarter.
    if (pBack)
        a_roDrawer.Draw2DTexureSizeRot(pBack, 1.0f, 1.5707964f, o, i2ClientEnd, W, true);
    if (pThumb)
        a_roDrawer.Draw2DTexureSizeRot(pThumb, 1.0f, 1.5707964f, i2ThumbPos, i2ThumbEnd, W, true);
}

// ---------------------------------------------------------------- qCUiScrollHelper

bool qCUiScrollHelper::ComputeScrollInfo(int a_iContent, int a_iVisible, int a_iOffset, qCUiScrollInfo& a_roInfo)
{
    // Nothing visible has no bar either: the thumb would divide by it.
    if (a_iVisible >= a_iContent || a_iVisible <= 0)
        return false;
    float const v = static_cast<float>(a_iVisible), c = static_cast<float>(a_iContent);
    // Reduces to c / (2c - v), which always lies between 0.5 and 1, so the thumb never shrinks
    // below half the bar. For 100 visible of 400 it is 400 / 700, about 0.57.
    float const s = (v * c) / (2.0f * c - v) / v;
    int const k = qUIScrollBarMath::TruncScaled(s * v);
    // Example with 100 visible of 400 and an offset of -150: the thumb k is 57 pixels, 43 * -150 /
    // -300 = 21 and the position is 0.21. At the bottom, -300, it is 0.43, and the thumb ends at
    // the end of the bar. The product is 64 bits wide because two large ints could overflow.
    int64_t const iNum = static_cast<int64_t>(a_iVisible - k) * a_iOffset;
    int64_t const iDen = static_cast<int64_t>(a_iVisible) - a_iContent;   // negative here
    a_roInfo.m_fThumbSize = s;
    a_roInfo.m_fThumbPos = static_cast<float>(iNum / iDen) / v;             // C++ divides toward zero
    return true;
}

void qCUiScrollHelper::DrawVerticalScroll(qC2dDrawer& a_roDrawer, qCUiScrollInfo const& a_roInfo,
                                          qCInt2 const& a_roOrigin, qCInt2 const& a_roSize)
{
    using qUIScrollBarMath::TruncScaled;
    int const ox = a_roOrigin.m_iX, oy = a_roOrigin.m_iY, w = a_roSize.m_iX, h = a_roSize.m_iY;
    qCVec2 const vPos(static_cast<float>(ox + w - 10), static_cast<float>(oy));
    qCVec2 const vSize(10.0f, static_cast<float>(h));
    a_roDrawer.Draw2DRect(vPos, vSize, qColors::White);
    a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Gray);
    float const fH = static_cast<float>(h);
    // The thumb is inset within the outline. With a height of 200, a position of 0.25 and a size
    // of 0.5, it starts at 50 + 2 and is 100 - 2 high, so it ends at 150.
    a_roDrawer.Draw2DRect(qCVec2(static_cast<float>(ox + w - 9), static_cast<float>(oy + TruncScaled(fH * a_roInfo.m_fThumbPos) + 2)),
                          qCVec2(7.0f, static_cast<float>(TruncScaled(a_roInfo.m_fThumbSize * fH) - 2)), qColors::Gray);
}

void qCUiScrollHelper::DrawHorizontalScroll(qC2dDrawer& a_roDrawer, qCUiScrollInfo const& a_roInfo,
                                            qCInt2 const& a_roOrigin, qCInt2 const& a_roSize)
{
    using qUIScrollBarMath::TruncScaled;
    int const ox = a_roOrigin.m_iX, oy = a_roOrigin.m_iY, w = a_roSize.m_iX, h = a_roSize.m_iY;
    qCVec2 const vPos(static_cast<float>(ox), static_cast<float>(oy + h - 10));
    qCVec2 const vSize(static_cast<float>(w), 10.0f);
    a_roDrawer.Draw2DRect(vPos, vSize, qColors::White);
    a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Gray);
    float const fW = static_cast<float>(w);
    // Uses its own insets along the bottom edge: 2 at the start and 3 off the length. With a width
    // of 200, a position of 0.25 and a size of 0.5, the thumb runs from 52 for 97 pixels.
    a_roDrawer.Draw2DRect(qCVec2(static_cast<float>(ox + TruncScaled(fW * a_roInfo.m_fThumbPos) + 2), static_cast<float>(oy + h - 8)),
                          qCVec2(static_cast<float>(TruncScaled(a_roInfo.m_fThumbSize * fW) - 3), 8.0f), qColors::Gray);
}

// ---------------------------------------------------------------- qCUiScrollProxy

bool qCUiScrollProxy::HandleMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow* const pW = m_pWindow;
    if (!pW)
        return false;
    qCInt2 const c = qUIScrollBarMath::ClientSize(*pW);
    int const cw = c.m_iX, ch = c.m_iY, H = pW->GetHeight(), CH = m_i2ContentSize.m_iY;
    // A reference, so the wheel and drag code below changes the window's offset directly. The
    // value may leave its range until ClampScroll is called.
    int& sy = pW->m_i2ClientOffset.m_iY;
    int dy = 0;
    if (pW->m_pDesktop)
        dy = qUIScrollBarMath::TruncScaled(pW->m_pDesktop->m_MousePosState.m_vDelta.m_fY);
    if (CH > H && (a_roPos.m_iX > cw || m_bVerticalDrag))
        qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(1));
    if (a_roStatus.m_Left.m_bPressed && !m_bVerticalDrag)
    {
        if (a_roPos.m_iX > cw)
        {
            // Taking the focus here also lets the wheel work afterwards, since the wheel is
            // ignored unless the window or one of its children has the focus.
            pW->SetFocus();
            m_bVerticalDrag = true;
            pW->StealMouse();
        }
    }
    else if (a_roStatus.m_iWheel != 0 && (pW->GetHasFocus() || pW->GetChildHasFocus()))
        sy += (H / 10) * a_roStatus.m_iWheel;
    if (m_bVerticalDrag && ch < CH)
    {
        float const fch = static_cast<float>(ch), fCH = static_cast<float>(CH);
        // The same thumb size formula as in ComputeScrollInfo. Change both together, or the
        // content will no longer keep pace with the drawn thumb.
        float const s = (fch * fCH) / (2.0f * fCH - fch) / fch;
        int const iDivisor = qUIScrollBarMath::TruncScaled((1.0f - s) * static_cast<float>(H));
        // A window too small for its thumb to travel keeps its offset this frame.
        if (iDivisor != 0)
            sy -= static_cast<int>((static_cast<int64_t>(CH - ch) * dy) / iDivisor);
    }
    ClampScroll();
    if (!m_bVerticalDrag && !m_bHorizontalDrag)
        return false;
    if (a_roStatus.m_Left.m_bReleased)
    {
        qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(0));
        m_bVerticalDrag = m_bHorizontalDrag = false;
        qCUIWindow::UnStealMouse();
    }
    return true;
}

void qCUiScrollProxy::ClampScroll()
{
    if (!m_pWindow)
        return;
    qCInt2 const c = qUIScrollBarMath::ClientSize(*m_pWindow);
    qCInt2& o = m_pWindow->m_i2ClientOffset;
    auto const Clamp = [](int a_iValue, int a_iClient, int a_iContent) {
        // The lowest offset puts the content's end at the client's end: a client of 90 and a
        // content of 400 allow -310 to 0. Content that fits allows only 0, so it snaps back to the
        // start.
        int const iMin = a_iClient - a_iContent < 0 ? a_iClient - a_iContent : 0;
        return a_iValue < iMin ? iMin : (a_iValue > 0 ? 0 : a_iValue);
    };
    o.m_iX = Clamp(o.m_iX, c.m_iX, m_i2ContentSize.m_iX);
    o.m_iY = Clamp(o.m_iY, c.m_iY, m_i2ContentSize.m_iY);
}

// ---------------------------------------------------------------- qCUIScrollWindow

qCUIScrollWindow::qCUIScrollWindow()
{
    // The two margins of 10 pixels match the 10-pixel thickness of the built-in bars, so children
    // are kept clear of them. Change the two together.
    m_InnerMargin = qCUIMargin(0, 0, 10, 10);
    m_pLayouter = &qIUILayouter::Null;
    // The proxy does nothing without its window, so this link must be set before any mouse or draw
    // call.
    m_oProxy.m_pWindow = this;
}

void qCUIScrollWindow::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    if (!m_oProxy.HandleMouseOver(a_roPos, a_roStatus))
        qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
}

// Returns the right and bottom edges of the area covered by the direct children, not its width and
// height, so the space before the first child counts too. A single child at (20, 30) with a size
// of 100 x 50 gives (120, 80).
qCInt2 qCUIScrollWindow::ComputeChildrenSize() const
{
    qCIntRect oUnion;
    bool bAny = false;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        qCIntRect const& r = p->m_Rect;
        if (r.m_i2Size.m_iX <= 0 || r.m_i2Size.m_iY <= 0)
            continue;                                      // an empty rectangle adds nothing to a union
        if (!bAny)
        {
            // The union starts from the first child that is not empty, not from a rectangle at 0,
            // so children lying wholly at negative places give negative edges.
            oUnion = r;
            bAny = true;
            continue;
        }
        int const iLeft = oUnion.m_i2TopLeft.m_iX < r.m_i2TopLeft.m_iX ? oUnion.m_i2TopLeft.m_iX : r.m_i2TopLeft.m_iX;
        int const iTop = oUnion.m_i2TopLeft.m_iY < r.m_i2TopLeft.m_iY ? oUnion.m_i2TopLeft.m_iY : r.m_i2TopLeft.m_iY;
        int const iR0 = oUnion.m_i2TopLeft.m_iX + oUnion.m_i2Size.m_iX, iR1 = r.m_i2TopLeft.m_iX + r.m_i2Size.m_iX;
        int const iB0 = oUnion.m_i2TopLeft.m_iY + oUnion.m_i2Size.m_iY, iB1 = r.m_i2TopLeft.m_iY + r.m_i2Size.m_iY;
        int const iRight = iR0 > iR1 ? iR0 : iR1, iBottom = iB0 > iB1 ? iB0 : iB1;
        oUnion = qCIntRect(iLeft, iTop, iRight - iLeft, iBottom - iTop);
    }
    if (!bAny)
        return qCInt2(0, 0);
    return qCInt2(oUnion.m_i2TopLeft.m_iX + oUnion.m_i2Size.m_iX, oUnion.m_i2TopLeft.m_iY + oUnion.m_i2Size.m_iY);
}

void qCUIScrollWindow::ScrollToBottom()
{
    // Measured anew because children may have been added or resized since the last frame. The
    // offset is then set too low on purpose and ClampScroll pulls it back: with a content of 400
    // and a client of 90 it goes from -400 to -310.
    m_oProxy.m_i2ContentSize = ComputeChildrenSize();
    m_i2ClientOffset.m_iY = -m_oProxy.m_i2ContentSize.m_iY;
    m_oProxy.ClampScroll();
}

void qCUIScrollWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::DrawWithChildren(a_roDrawer);
    // The children have already been drawn with the old offset, so a correction made by the clamp
    // shows in the next frame. The bar comes after them and so lies on top.
    m_oProxy.m_i2ContentSize = ComputeChildrenSize();
    m_oProxy.ClampScroll();
    // Set before the early return below, so the drawer leaves with this clip whether or not a bar
    // is drawn.
    a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, a_roDrawer.m_oUiClip);
    int const iClientHeight = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    if (m_oProxy.m_i2ContentSize.m_iY <= iClientHeight)
        return;
    qCUiScrollHelper::qCUiScrollInfo oInfo;
    // The fractions come from the client height, but the bar is drawn over the full window height.
    // ComputeScrollInfo still refuses a client height of 0 or less, and then no bar appears even
    // though the content is larger.
    if (qCUiScrollHelper::ComputeScrollInfo(m_oProxy.m_i2ContentSize.m_iY, iClientHeight, m_i2ClientOffset.m_iY, oInfo))
        qCUiScrollHelper::DrawVerticalScroll(a_roDrawer, oInfo, a_roDrawer.m_i2WindowOrigin, GetSize());
}
