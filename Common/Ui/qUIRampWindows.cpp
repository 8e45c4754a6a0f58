// The three ramp windows: the float curve with its range and labels, the
// 2D-vector curves, the colour bands, and each one's value editor.
#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIRamp.h"
#include "Common/Ui/qUISpinner.h"
#include "Common/Ui/qUIWindowMgr.h"

// Draws the three kinds of ramp and opens the editor for the selected key's value. The float and
// vector windows keep a value range, recomputed through EditedValueChanged after each change, and
// Draw scales the curves by it. Their spinners carry the value as title text, which is parsed back
// on every change and written to the ramp at the selected x. The colour window keeps no range; it
// draws alpha and colour as two bands and edits through a colour picker that it tracks and
// detaches itself.
qIMPLEMENT_CLASS(qCUIFloatRamp);
qIMPLEMENT_CLASS(qCUIVec2Ramp);
qIMPLEMENT_CLASS(qCUIColorRamp);

namespace qUIRampWindows
{
// Serves both the labels and the spinner titles. ReadNumber parses the latter back, so the format
// for float must stay readable by qStrToFloat.
template <class V>
qCTString<char> Text(V const& a_tValue)
{
    qCTString<char> s;
    qSTStringFormat<V>::Format(a_tValue, s, qCTTextTypeFormatParam<char>::GetEmpty());
    return s;
}

// For a vector, the part after "y=" is the formatted text of the whole value, not of one
// component.
template <class V>
qCTString<char> Selection(float a_fX, V const& a_tValue)
{
    qCTString<char> s("x=");
    s += Text(a_fX).m_sz;
    s += " y=";
    s += Text(a_tValue).m_sz;
    return s;
}

// A range that collapsed to one value would divide by zero: it counts as 1.
float Span(float a_fMin, float a_fMax)
{
    float const f = a_fMax - a_fMin;
    // A difference that is NaN or overflows also counts as 1: from -3e38 to 3e38 is 6e38, more
    // than a float can hold.
    return f == 0.0f || !std::isfinite(f) ? 1.0f : f;
}

// b - trunc((value - min) * height / span), clamped as the key columns are.
float Row(int a_iBase, float a_fValue, float a_fMin, float a_fSpan, int a_iHeight)
{
    // With H = 100 and origin 0 the callers pass base 89 and height 79. In a range of 0 to 1,
    // value 0 lies on row 89, value 1 on row 10, and 0.5 gives 39.5, cut to 39, so row 50.
    return static_cast<float>(a_iBase) -
           static_cast<float>(qTruncFloatToIntSaturated((a_fValue - a_fMin) * static_cast<float>(a_iHeight) / a_fSpan));
}

// A missing window, a missing title and text that does not parse all give 0, so a caller cannot
// tell them from a typed 0.
float ReadNumber(qCUIWindow const* a_pWindow)
{
    bool bOk = false;
    float const f = a_pWindow && a_pWindow->m_sTitle.m_sz ? qStrToFloat(a_pWindow->m_sTitle.m_sz, bOk) : 0.0f;
    return bOk ? f : 0.0f;
}

// The title is set before the caller connects its callbacks, so filling in the first text does not
// come back as an edit. The size of 100 x 20 is what the vector holder's width and the second
// spinner's offset count on.
qCUISpinner* AddSpinner(qCUIWindow& a_roParent, qCTStr<char> const& a_rsText, int a_iX)
{
    qCUISpinner* const p = new qCUISpinner();
    a_roParent.AddChild(*p);
    p->_SetPosition(qCInt2(a_iX, 0));
    p->SetSize(100, 20, true);
    p->SetTitle(a_rsText);
    return p;
}
} // namespace qUIRampWindows

// ----------------------------------------------------------------- float

void qCUIFloatRamp::EditedValueChanged()
{
    // Without keys the maximum stays at -FLT_MAX; Draw returns before using it.
    auto const& rvKeys = m_oDisplayed.GetData();
    m_fValueMin = 0.0f;
    m_fValueMax = -FLT_MAX;
    if (rvKeys.GetLength() == 0)
        return;
    m_fValueMin = m_fValueMax = rvKeys[0].m_Value;
    for (unsigned int u = 1; u < rvKeys.GetLength(); ++u)
    {
        // fmin and fmax pass over a NaN when the other operand is a number, so one bad key does
        // not spoil the range.
        m_fValueMin = std::fmin(m_fValueMin, rvKeys[u].m_Value);
        m_fValueMax = std::fmax(m_fValueMax, rvKeys[u].m_Value);
    }
    // Zero is pulled in only from below: keys 2 and 5 give the range 0 to 5, while keys -5 and -2
    // keep -5 to -2.
    if (m_fValueMin > 0.0f)
        m_fValueMin = 0.0f;
}

void qCUIFloatRamp::Draw(qCUiDrawer& a_roDrawer)
{
    using namespace qUIRampWindows;
    DrawBg(a_roDrawer, false);
    auto const& rvKeys = m_oDisplayed.GetData();
    if (rvKeys.GetLength() == 0)
        return;
    DrawKeyMarkers(a_roDrawer, false);
    int const iCx = a_roDrawer.m_i2ClientOrigin.m_iX, iCy = a_roDrawer.m_i2ClientOrigin.m_iY;
    int const iW = GetClientWidth(), iH = GetClientHeight(), iB = iCy + iH - 11;
    float const fSpan = Span(m_fValueMin, m_fValueMax);
    // Joins neighbours in stored order. A single key gives no segment, so only its marker and the
    // labels appear.
    for (unsigned int u = 0; u + 1 < rvKeys.GetLength(); ++u)
    {
        float const fX0 = qUIRamp::KeyColumn(iCx, rvKeys[u].m_Key, iW);
        float const fX1 = qUIRamp::KeyColumn(iCx, rvKeys[u + 1].m_Key, iW);
        float const fY0 = Row(iB, rvKeys[u].m_Value, m_fValueMin, fSpan, iH - 21);
        float const fY1 = Row(iB, rvKeys[u + 1].m_Value, m_fValueMin, fSpan, iH - 21);
        a_roDrawer.Draw2DLine(qCVec2(fX0, fY0), qCVec2(fX1, fY1), 1.0f, qColors::DarkBlue);
        a_roDrawer.Draw2DRect(qCVec2(fX0 - 2.0f, fY0 - 2.0f), qCVec2(4.0f, 4.0f), qColors::Black);
    }
    qCFont const* const pFont = GetFont();
    float const fLine = pFont ? pFont->GetLineHeightF() : 0.0f;
    float const fCx = static_cast<float>(iCx), fTop = static_cast<float>(iCy + 10);
    a_roDrawer.Draw2DText(Text(m_fValueMax), qCVec2(fCx, fTop), qColors::Black, pFont, 1.0f);
    // Raised by one line height so that the text ends at the base row instead of starting there.
    a_roDrawer.Draw2DText(Text(m_fValueMin), qCVec2(fCx, static_cast<float>(iB) - fLine), qColors::Black, pFont, 1.0f);
    if (HasSelectedVal())
    {
        // Placed by its own width so that it ends at the right edge. Without a font the width
        // counts as 0.
        qCTString<char> const s = Selection(m_fSelectedVal, m_oDisplayed.EvalAt(m_fSelectedVal));
        float const fWidth = pFont ? pFont->GetStringWidthF(s, 1.0f) : 0.0f;
        a_roDrawer.Draw2DText(s, qCVec2(fCx + static_cast<float>(iW) - fWidth, fTop), qColors::Black, pFont, 1.0f);
    }
}

// Reached by a double click or a middle press in the key strip. The spinner is a child of the
// desktop, not of this window, which is why it has to be detached when this window goes.
void qCUIFloatRamp::EditCurrent()
{
    if (!m_pDesktop || !HasSelectedVal())
        return;
    qCUISpinner* const pSpinner =
        qUIRampWindows::AddSpinner(*m_pDesktop, qUIRampWindows::Text(m_oDisplayed.EvalAt(m_fSelectedVal)), 0);
    _ConnectSpinner(*pSpinner);
    _ShowEditor(*pSpinner);
}

void qCUIFloatRamp::OnEditedValueChanged(qCUIValueEvent& a_roEvent)
{
    // Without this test a late change would insert a key at FLT_MAX, the value that marks no
    // selection.
    if (!HasSelectedVal())
        return;
    m_oDisplayed.SetOrInsertAt(m_fSelectedVal, qUIRampWindows::ReadNumber(a_roEvent.m_pWindow));
    // Passes the spinner's validated flag on, so the owner can tell a finished edit from one in
    // progress.
    NotifyChange(a_roEvent.m_bValidated);
}

// -------------------------------------------------------------- 2D vector

void qCUIVec2Ramp::EditedValueChanged()
{
    auto const& rvKeys = m_oDisplayed.GetData();
    m_v2ValueMin = qCVec2(0.0f, 0.0f);
    m_v2ValueMax = qCVec2(-FLT_MAX, -FLT_MAX);
    if (rvKeys.GetLength() == 0)
        return;
    // Each component gets its own range: keys (1, -2) and (3, 4) give a minimum of (0, -2) after
    // the pull to zero below, and a maximum of (3, 4).
    m_v2ValueMin = m_v2ValueMax = rvKeys[0].m_Value;
    for (unsigned int u = 1; u < rvKeys.GetLength(); ++u)
    {
        qCVec2 const& v = rvKeys[u].m_Value;
        m_v2ValueMin = qCVec2(std::fmin(m_v2ValueMin.m_fX, v.m_fX), std::fmin(m_v2ValueMin.m_fY, v.m_fY));
        m_v2ValueMax = qCVec2(std::fmax(m_v2ValueMax.m_fX, v.m_fX), std::fmax(m_v2ValueMax.m_fY, v.m_fY));
    }
    if (m_v2ValueMin.m_fX > 0.0f)
        m_v2ValueMin.m_fX = 0.0f;
    if (m_v2ValueMin.m_fY > 0.0f)
        m_v2ValueMin.m_fY = 0.0f;
}

void qCUIVec2Ramp::Draw(qCUiDrawer& a_roDrawer)
{
    using namespace qUIRampWindows;
    DrawBg(a_roDrawer, false);
    auto const& rvKeys = m_oDisplayed.GetData();
    if (rvKeys.GetLength() == 0)
        return;
    DrawKeyMarkers(a_roDrawer, false);
    int const iCx = a_roDrawer.m_i2ClientOrigin.m_iX, iCy = a_roDrawer.m_i2ClientOrigin.m_iY;
    int const iW = GetClientWidth(), iH = GetClientHeight(), iB = iCy + iH - 11;
    float const afMin[2] = {m_v2ValueMin.m_fX, m_v2ValueMin.m_fY};
    // Each curve is scaled by its own span and so fills the full height. With a range of 0 to 10
    // for one and 0 to 1 for the other, the values 10 and 1 land on the same row, so heights
    // cannot be compared between the curves.
    float const afSpan[2] = {Span(m_v2ValueMin.m_fX, m_v2ValueMax.m_fX), Span(m_v2ValueMin.m_fY, m_v2ValueMax.m_fY)};
    qCColor const acColors[2] = {qColors::DarkBlue, qColors::DarkGreen};
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int u = 0; u + 1 < rvKeys.GetLength(); ++u)
        {
            float const fV0 = c == 0 ? rvKeys[u].m_Value.m_fX : rvKeys[u].m_Value.m_fY;
            float const fV1 = c == 0 ? rvKeys[u + 1].m_Value.m_fX : rvKeys[u + 1].m_Value.m_fY;
            float const fX0 = qUIRamp::KeyColumn(iCx, rvKeys[u].m_Key, iW);
            float const fX1 = qUIRamp::KeyColumn(iCx, rvKeys[u + 1].m_Key, iW);
            float const fY0 = Row(iB, fV0, afMin[c], afSpan[c], iH - 21);
            float const fY1 = Row(iB, fV1, afMin[c], afSpan[c], iH - 21);
            a_roDrawer.Draw2DLine(qCVec2(fX0, fY0), qCVec2(fX1, fY1), 1.0f, acColors[c]);
            a_roDrawer.Draw2DRect(qCVec2(fX0 - 2.0f, fY0 - 2.0f), qCVec2(4.0f, 4.0f), qColors::Black);
        }
    qCFont const* const pFont = GetFont();
    float const fLine = pFont ? pFont->GetLineHeightF() : 0.0f;
    float const fCx = static_cast<float>(iCx), fTop = static_cast<float>(iCy + 10);
    a_roDrawer.Draw2DText(Text(m_v2ValueMax), qCVec2(fCx, fTop), qColors::Black, pFont, 1.0f);
    a_roDrawer.Draw2DText(Text(m_v2ValueMin), qCVec2(fCx, static_cast<float>(iB) - fLine), qColors::Black, pFont,
                          1.0f);
    if (HasSelectedVal())
    {
        qCTString<char> const s = Selection(m_fSelectedVal, m_oDisplayed.EvalAt(m_fSelectedVal));
        float const fWidth = pFont ? pFont->GetStringWidthF(s, 1.0f) : 0.0f;
        a_roDrawer.Draw2DText(s, qCVec2(fCx + static_cast<float>(iW) - fWidth, fTop), qColors::Black, pFont, 1.0f);
    }
}

void qCUIVec2Ramp::EditCurrent()
{
    if (!m_pDesktop || !HasSelectedVal())
        return;
    qCVec2 const v = m_oDisplayed.EvalAt(m_fSelectedVal);
    // The holder makes the two spinners one editor: _ShowEditor tracks and deletes it as a whole,
    // and _DetachEditor reaches the spinners as its children. With no margins, the two widths of
    // 100 fill its 200 exactly.
    qCUIWindow* const pHolder = m_pDesktop->AddWindow();
    pHolder->m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    pHolder->SetSize(200, 20, true);
    qCUISpinner* const pX = qUIRampWindows::AddSpinner(*pHolder, qUIRampWindows::Text(v.m_fX), 0);
    // The identifiers are how OnEditedValueChanged finds the spinners again; they must match the
    // strings used there.
    pX->SetIdentifier("X");
    qCUISpinner* const pY = qUIRampWindows::AddSpinner(*pHolder, qUIRampWindows::Text(v.m_fY), 100);
    pY->SetIdentifier("Y");
    _ConnectSpinner(*pX);
    _ConnectSpinner(*pY);
    _ShowEditor(*pHolder);
}

void qCUIVec2Ramp::OnEditedValueChanged(qCUIValueEvent& a_roEvent)
{
    // The event must come from one of the two spinners, whose parent is the holder. The ramp
    // stores the vector as a whole, so both are read even when one changed, and the other
    // component is taken from its text.
    qCUIWindow const* const pHolder = a_roEvent.m_pWindow->m_pParent;
    if (!HasSelectedVal() || !pHolder)
        return;
    qCVec2 const v(qUIRampWindows::ReadNumber(pHolder->FindChildByIdentifier("X"_qs)),
                   qUIRampWindows::ReadNumber(pHolder->FindChildByIdentifier("Y"_qs)));
    m_oDisplayed.SetOrInsertAt(m_fSelectedVal, v);
    NotifyChange(a_roEvent.m_bValidated);
}

// ----------------------------------------------------------------- colour

namespace qUIRampWindows
{
// Alpha is dropped because the band above the colour shows it separately.
qCColor Opaque(qCColor const& a_ro)
{
    return qCColor(a_ro.m_fR, a_ro.m_fG, a_ro.m_fB, 1.0f);
}

// The scale that NormalizeTo hands back is not used, so the colour band does not show it.
qCColor NormalOpaque(qCColor const& a_ro)
{
    qCColor o;
    float fScale = 1.0f;
    a_ro.NormalizeTo(o, fScale);
    return Opaque(o);
}

// Shows an alpha as brightness: 0 is black and 1 is white.
qCColor Grey(float a_f)
{
    return qCColor(a_f, a_f, a_f, 1.0f);
}

// The corners run round the rectangle, so entries 0 and 3 are the left side and 1 and 2 the right;
// the colour then changes along x only.
void Shade(qCUiDrawer& a_roDrawer, float a_fX0, float a_fX1, float a_fY, float a_fH, qCColor const& a_roLeft,
           qCColor const& a_roRight)
{
    qCColor const ac[4] = {a_roLeft, a_roRight, a_roRight, a_roLeft};
    a_roDrawer.Draw2DGradientRect(qCVec2(a_fX0, a_fY), qCVec2(a_fX1 - a_fX0, a_fH), ac);
}
} // namespace qUIRampWindows

void qCUIColorRamp::Draw(qCUiDrawer& a_roDrawer)
{
    using namespace qUIRampWindows;
    DrawBg(a_roDrawer, true);
    auto const& rvKeys = m_oDisplayed.GetData();
    if (rvKeys.GetLength() == 0)
        return;
    DrawKeyMarkers(a_roDrawer, true);
    int const iCx = a_roDrawer.m_i2ClientOrigin.m_iX, iCy = a_roDrawer.m_i2ClientOrigin.m_iY;
    // With H = 40 and origin 0, iA is 20 and iT is 6: alpha fills rows 9 to 15 and colour the
    // remaining rows from 15 to 29. The colour height is taken as a difference, so it absorbs the
    // remainder of the division.
    int const iW = GetClientWidth(), iA = GetClientHeight() - 20, iT = iA / 3;
    float const fY1 = static_cast<float>(iCy + 9), fYA = static_cast<float>(iCy + 9 + iT);
    float const fYB = static_cast<float>(iCy + 9 + iA), fT = static_cast<float>(iT);
    float const fCx = static_cast<float>(iCx), fW = static_cast<float>(iW);
    // One key has no neighbour to blend with, so its value fills the whole width.
    if (rvKeys.GetLength() == 1)
    {
        a_roDrawer.Draw2DRect(qCVec2(fCx, fYA), qCVec2(fW, fYB - fYA), Opaque(rvKeys[0].m_Value));
        a_roDrawer.Draw2DRect(qCVec2(fCx, fY1), qCVec2(fW, fT), Grey(rvKeys[0].m_Value.m_fA));
        return;
    }
    auto const Column = [&](float a_fX) { return qUIRamp::KeyColumn(iCx, a_fX, iW); };
    // Nothing is drawn left of the first key, so the background shows there when that key is not
    // at 0.
    for (unsigned int u = 0; u + 1 < rvKeys.GetLength(); ++u)
    {
        float const fX0 = Column(rvKeys[u].m_Key), fX1 = Column(rvKeys[u + 1].m_Key);
        Shade(a_roDrawer, fX0, fX1, fYA, fYB - fYA, NormalOpaque(rvKeys[u].m_Value),
              NormalOpaque(rvKeys[u + 1].m_Value));
        Shade(a_roDrawer, fX0, fX1, fY1, fT, Grey(rvKeys[u].m_Value.m_fA), Grey(rvKeys[u + 1].m_Value.m_fA));
    }
    qCColor const& roLast = rvKeys[rvKeys.GetLength() - 1].m_Value;
    float const fLastX = rvKeys[rvKeys.GetLength() - 1].m_Key;
    // Past the last key its value is held up to the right edge. With W = 200, origin 0 and a last
    // key at 0.75, this fills 50 pixels from column 150.
    if (fLastX != 1.0f)
    {
        float const fX0 = Column(fLastX);
        a_roDrawer.Draw2DRect(qCVec2(fX0, fYA), qCVec2(fCx + fW - fX0, fYB - fYA), NormalOpaque(roLast));
        a_roDrawer.Draw2DRect(qCVec2(fX0, fY1), qCVec2(fCx + fW - fX0, fT), Grey(roLast.m_fA));
    }
}

// An open picker is kept and the call ignored, unlike the spinners, where a new editor replaces
// the old one. The pointer is set before the picker is shown and reset by OnColorPickerDestroying.
void qCUIColorRamp::EditCurrent()
{
    if (!m_pDesktop || !HasSelectedVal() || m_pColorPicker)
        return;
    qCColorPickWindow* const pPicker = new qCColorPickWindow();
    pPicker->SetInitialColor(m_oDisplayed.EvalAt(m_fSelectedVal));
    pPicker->m_OnResult = qCTCall1<qCUIValueEvent&>(this, &qCUIColorRamp::OnColorPicked);
    pPicker->m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCUIColorRamp::OnColorPickerDestroying);
    m_pColorPicker = pPicker;
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->_ShowModalWindow(*pPicker, false, true, *m_pDesktop);
}

// The cast relies on EditCurrent connecting this handler to a qCColorPickWindow only. Results not
// yet validated are written to the ramp as well, so the display follows the picking; only a
// validated one brings the focus back here.
void qCUIColorRamp::OnColorPicked(qCUIValueEvent& a_roEvent)
{
    if (!HasSelectedVal())
        return;
    m_oDisplayed.SetOrInsertAt(m_fSelectedVal,
                               static_cast<qCColorPickWindow*>(a_roEvent.m_pWindow)->GetFinalCurrentColor());
    NotifyChange(a_roEvent.m_bValidated);
    if (a_roEvent.m_bValidated)
        SetFocus();
}

void qCUIColorRamp::OnColorPickerDestroying(qCUIEvent&)
{
    m_pColorPicker = nullptr;
}

// The base class knows only m_pEditor and m_pMenu, so the picker is handled here. Its callbacks
// are cleared before the deletion is queued, because the picker is destroyed later and would call
// into a window that is gone.
void qCUIColorRamp::OnDestroying()
{
    qCTUiRamp<qCColorRamp>::OnDestroying();
    if (qCColorPickWindow* const pPicker = m_pColorPicker)
    {
        pPicker->m_OnResult = qCTCall1<qCUIValueEvent&>();
        pPicker->m_OnDestroying = qCTCall1<qCUIEvent&>();
        if (qCUIWindowMgr* const pMgr = GetMgr())
            pMgr->DelayDeleteWindow(*pPicker);
        m_pColorPicker = nullptr;
    }
}
