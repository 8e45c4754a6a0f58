// The scroll panel: its three child windows, sizes, wheel, row visibility and
// the smooth move that brings layer and bar to their targets together.
#include "Common/Ui/qUIScrollPanel.h"

#include "Common/Kernel/qMath.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

qIMPLEMENT_CLASS(qCUIScrollPanel);

qCUIScrollPanel::qCUIScrollPanel()
{
    // UpdateScrollPanelSize places the children by the panel's full width and height, which fits
    // only while there are no margins.
    m_InnerMargin.Set(0);
    m_pLayouter = &qIUILayouter::Null;
}

qCUIScrollPanel::~qCUIScrollPanel()
{
    // The signal calls back into this object, so the registration must be gone before the members
    // are.
    m_oUpdateProxy.Disconnect();
}

// Builds the tree: bar and mask are children of the panel, the scrolling layer is a child of the
// mask. Call it once, before the other Init methods, as each call creates three new windows.
// Nothing is sized here; UpdateScrollPanelSize and, once the layer is filled, ComputeScrollSize do
// that.
void qCUIScrollPanel::InitScrollPanel(unsigned int a_uOrientation, float a_fSpeed, bool a_bAnchoredToEnd,
                                      bool a_bBarHidden)
{
    // A panel that is already visible on a desktop may get no further visibility change, so it
    // joins the time signal here.
    OnVisibilityChanged();
    m_fScrollSpeed = a_fSpeed;
    m_uOrientation = a_uOrientation;
    m_bAnchoredToEnd = a_bAnchoredToEnd;
    m_bBarHidden = a_bBarHidden;

    m_pScrollBar = new qCUIScrollBar();
    AddChild(*m_pScrollBar);
    m_pScrollBar->SetTitle("ScrollBarScrollLayer"_qs);
    // A thumb ratio of 1 keeps the bar undrawn until ComputeScrollSize knows the real one.
    m_pScrollBar->InitScrollBar(a_uOrientation, 1.0f, a_bAnchoredToEnd ? 1.0f : 0.0f);
    m_pScrollBar->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCUIScrollPanel::OnScrollValueChanged);
    if (a_bBarHidden)
        m_pScrollBar->HideRightNow();

    m_pMaskLayer = new qCUILayoutWindow();
    AddChild(*m_pMaskLayer);
    m_pMaskLayer->SetTitle("ScrollPanelMaskLayer"_qs);
    m_pMaskLayer->m_pLayouter = &qIUILayouter::Null;       // the scrolling layer is placed by hand
    m_pMaskLayer->SetFlag(c_uFlagClip, true);

    m_pScrollingLayer = new qCUILayoutWindow();
    m_pMaskLayer->AddChild(*m_pScrollingLayer);
    m_pScrollingLayer->SetTitle("ScrollPanelScrollingLayer"_qs);
}

// The mode reaches an existing bar at once, but the size is only stored and takes effect at the
// next ComputeScrollSize.
void qCUIScrollPanel::InitCursorSettings(bool a_bFixedSize, bool a_bSizeInPixels, float a_fSize)
{
    m_bFixedCursorSize = a_bFixedSize;
    m_bCursorSizeInPixels = a_bSizeInPixels;
    m_fCursorSize = a_fSize;
    if (m_pScrollBar)
        m_pScrollBar->m_bFixedSize = a_bFixedSize;
}

void qCUIScrollPanel::InitScrollBarTexture(bool a_bSplit, unsigned int a_uIndex,
                                           qCTResourcePtr<qCTexture> const& a_roTexture, qCInt2 const& a_roSplit1,
                                           qCInt2 const& a_roSplit2, qCInt2 const& a_roCorner, qCUInt2 a_u2Repeat,
                                           qCColor const& a_roColor)
{
    if (!m_pScrollBar)
        return;
    m_pScrollBar->SetScrollTexture(a_uIndex, a_roTexture, a_roSplit1, a_roSplit2, a_roCorner, a_u2Repeat, a_roColor);
    // The flag belongs to the whole bar, so the last call decides for all its pictures.
    m_pScrollBar->m_bSplit = a_bSplit;
}

// Splits the panel into a bar strip and the mask. A vertical panel of 200 by 100 with thickness 10
// gets its bar at (190, 0), sized 10 by 100, and a mask of 190 by 100. The strip is taken off even
// when the bar is hidden.
void qCUIScrollPanel::UpdateScrollPanelSize()
{
    int const W = GetWidth(), H = GetHeight(), t = static_cast<int>(m_uBarThickness);
    bool const bVertical = m_uOrientation != 0;
    qCInt2 const i2Layer = bVertical ? qCInt2(W - t, H) : qCInt2(W, H - t);
    if (m_pScrollBar)
    {
        m_pScrollBar->_SetPosition(bVertical ? qCInt2(W - t, 0) : qCInt2(0, H - t));
        m_pScrollBar->SetSize(bVertical ? t : W, bVertical ? H : t, true);
    }
    if (m_pMaskLayer)
    {
        m_pMaskLayer->SetSize(i2Layer.m_iX, i2Layer.m_iY, true);
        m_pMaskLayer->_SetPosition(qCInt2(0, 0));
    }
    if (m_pScrollingLayer)
    {
        // The layer returns to the origin at the mask's size while the bar keeps its position, so
        // UpdateScrollingLayerPos has to follow to bring the two together again.
        m_pScrollingLayer->SetSize(i2Layer.m_iX, i2Layer.m_iY, false);
        m_pScrollingLayer->_SetPosition(qCInt2(0, 0));
    }
}

int qCUIScrollPanel::_LayerExtent() const
{
    if (!m_pScrollingLayer)
        return 0;
    return m_uOrientation != 0 ? m_pScrollingLayer->GetHeight() : m_pScrollingLayer->GetWidth();
}

// Derives ratios and speeds from the mask's length m and the layer's length L, so it must run
// again whenever either changes. With m 100 and L 400 the visible share is 0.25.
void qCUIScrollPanel::ComputeScrollSize()
{
    if (!m_pScrollBar || !m_pMaskLayer || !m_pScrollingLayer)
        return;
    bool const bVertical = m_uOrientation != 0;
    float const m = static_cast<float>(bVertical ? m_pMaskLayer->GetHeight() : m_pMaskLayer->GetWidth());
    float const L = static_cast<float>(_LayerExtent());
    m_oBarFollower.m_fSpeed = m_fScrollSpeed;
    // The bar moves in fractions and the layer in pixels, so the layer's speed is scaled by its
    // length: 0.5 on 400 pixels is 200 pixels a second.
    m_oLayerFollower.m_fSpeed = L * m_fScrollSpeed;
    // An empty layer is all visible rather than a division by zero.
    float fVisible = L > 0.0f ? m / L : 1.0f;
    fVisible = fVisible < 1.0f ? fVisible : 1.0f;
    float fFixed = 0.5f;
    if (m_bFixedCursorSize)
    {
        fFixed = m_bCursorSizeInPixels ? (m > 0.0f ? m_fCursorSize / m : 1.0f) : m_fCursorSize * m / 100.0f;
        fFixed = fFixed < 1.0f ? fFixed : 1.0f;
    }
    m_pScrollBar->m_fThumbRatio = fVisible;
    m_pScrollBar->SetScrollCursorFixSizeRatio(fFixed);
    // From here on only a panel anchored to its end moves its layer. One that overflows follows
    // the bar; one that fits is pushed to the far edge, so a layer of 40 in a mask of 100 lies at
    // 60.
    if (!m_bAnchoredToEnd)
        return;
    if (fVisible < 1.0f)
        UpdateScrollingLayerPos();
    else if (bVertical)
        m_pScrollingLayer->_SetPosition(qCInt2(0, m_pMaskLayer->GetHeight() - m_pScrollingLayer->GetHeight()));
    else
        m_pScrollingLayer->_SetPosition(qCInt2(m_pMaskLayer->GetWidth() - m_pScrollingLayer->GetWidth(), 0));
}

void qCUIScrollPanel::UpdateScrollingLayerPos()
{
    if (!m_pScrollBar || !m_pScrollingLayer)
        return;
    float const p = m_pScrollBar->GetScrollPos(), r = m_pScrollBar->m_fThumbRatio;
    int const d = qTruncFloatToIntSaturated(p * ((1.0f - r) * static_cast<float>(_LayerExtent())));
    m_pScrollingLayer->_SetPosition(m_uOrientation != 0 ? qCInt2(0, -d) : qCInt2(-d, 0));
}

float qCUIScrollPanel::ComputeScrollStepRatio() const
{
    int const iExtent = _LayerExtent();
    return iExtent > 0 ? static_cast<float>(m_uWheelStep) / static_cast<float>(iExtent) : 0.0f;
}

void qCUIScrollPanel::OnMouseEvent(qCUIEvent& a_roEvent)
{
    // The base class gets the event first, whether or not the wheel is used below.
    qCUIWindow::OnMouseEvent(a_roEvent);
    if (!m_pScrollBar || !m_pScrollingLayer)
        return;
    int const iWheel = a_roEvent.m_MouseBtnStatus.m_iWheel;
    if (iWheel != 1 && iWheel != -1)
        return;
    int iExtent = 1;
    if (m_uOrientation == 1)
        iExtent = m_pScrollingLayer->GetHeight();
    else if (m_uOrientation == 0)
        iExtent = m_pScrollingLayer->GetWidth();
    if (iExtent <= 0)
        return;                                            // nothing to scroll through
    // 10 pixels on a layer of 400 move the bar by 0.025.
    float const fStep = static_cast<float>(m_uWheelStep) / static_cast<float>(iExtent);
    float fPos = m_pScrollBar->GetScrollPos() + (iWheel == 1 ? -fStep : fStep);
    // SetScrollPos does not clamp, so the range is held here.
    fPos = fPos > 0.0f ? (fPos < 1.0f ? fPos : 1.0f) : 0.0f;
    m_pScrollBar->SetScrollPos(fPos);
    // SetScrollPos sends no event either, so the layer has to be moved by hand.
    UpdateScrollingLayerPos();
}

// Moves the layer just far enough to show the row, and not at all if it is already in view. The
// visible part runs from -y to h - y. With y -100 and h 100 that is 100 to 200: a row from 220 to
// 240 gives 100 - 240 = -140, a row from 50 to 70 gives -50. The top is tested first.
void qCUIScrollPanel::ViewScrollTopBottom(int a_iTop, int a_iBottom)
{
    if (!m_pScrollBar || !m_pMaskLayer || !m_pScrollingLayer)
        return;
    int const y = m_pScrollingLayer->GetPos().m_iY, h = m_pMaskLayer->GetHeight(), L = m_pScrollingLayer->GetHeight();
    // In 64 bits: a row at the far end of the int range is placed as near as an int goes.
    auto const Held = [](int64_t a_i) { return static_cast<int>(std::clamp<int64_t>(a_i, INT_MIN, INT_MAX)); };
    int iNewY = y;
    if (int64_t(a_iTop) < -int64_t(y))
        iNewY = Held(-int64_t(a_iTop));
    else if (int64_t(a_iBottom) > int64_t(h) - y)
        iNewY = Held(int64_t(h) - a_iBottom);
    bool const bChanged = iNewY != y;
    // A speed of 0 means there is no smooth move, so the position is set at once.
    if (m_oLayerFollower.m_fSpeed == 0.0f)
        m_pScrollingLayer->_SetPosition(qCInt2(m_pScrollingLayer->GetPos().m_iX, iNewY));
    else if (bChanged)
    {
        m_oLayerFollower.m_fCurrent = static_cast<float>(y);   // the layer may have moved by the bar since
        m_oLayerFollower.m_fTarget = static_cast<float>(iNewY);
    }
    // A layer as tall as its mask cannot scroll: the bar stays at the start.
    float fBar = L != h ? -static_cast<float>(iNewY) / (static_cast<float>(L) - static_cast<float>(h)) : 0.0f;
    fBar = fBar < 1.0f ? fBar : 1.0f;
    if (m_oBarFollower.m_fSpeed == 0.0f)
        m_pScrollBar->SetScrollPos(fBar);
    else if (bChanged)
    {
        // The bar may have been dragged or wheeled since the last move, so the follower starts
        // from where it is now.
        m_oBarFollower.m_fCurrent = m_pScrollBar->GetScrollPos();
        m_oBarFollower.m_fTarget = fBar;
        m_bSmoothMove = true;
    }
}

void qCUIScrollPanel::_DesktopUpdate(qSTime const& a_roTime)
{
    if (!m_bSmoothMove || !m_pScrollBar || !m_pScrollingLayer)
        return;
    float const dt = a_roTime.m_fDelta;
    // Distance left and signed step are taken before the follower advances, as that changes
    // m_fCurrent. Both have the same sign, so s / D below is a positive share.
    float const D = m_oLayerFollower.m_fTarget - m_oLayerFollower.m_fCurrent;
    float const s = D >= 0.0f ? m_oLayerFollower.m_fSpeed * dt : -m_oLayerFollower.m_fSpeed * dt;
    m_oLayerFollower.UpdateCurrentValue(dt);
    m_pScrollingLayer->_SetPosition(
        qCInt2(m_pScrollingLayer->GetPos().m_iX, qTruncFloatToIntSaturated(m_oLayerFollower.m_fCurrent)));
    // The bar covers the same share of what it has left as the layer did, so
    // both arrive together; a layer already there takes the bar there too.
    bool const bArrived = std::fabs(s) >= std::fabs(D);
    // The follower moves by speed times the time it is given, so the time is chosen to cover the
    // layer's share. If the layer does 10 of 40 pixels and the bar has 0.2 left at speed 0.5, it
    // gets 0.1 seconds and moves 0.05. A distance of 0 counts as arrived, which keeps s / D from
    // dividing by zero.
    if (bArrived || m_oBarFollower.m_fSpeed == 0.0f)
        m_oBarFollower.m_fCurrent = m_oBarFollower.m_fTarget;
    else
        m_oBarFollower.UpdateCurrentValue(std::fabs(m_oBarFollower.m_fTarget - m_oBarFollower.m_fCurrent) * (s / D) /
                                          m_oBarFollower.m_fSpeed);
    // This sends no value event, so the layer is not placed a second time from the bar.
    m_pScrollBar->SetScrollPos(m_oBarFollower.m_fCurrent);
    if (bArrived)
        m_bSmoothMove = false;
}

void qCUIScrollPanel::SetScrollBarVisible(bool a_bVisible)
{
    // Before InitScrollPanel only this flag changes, and that call overwrites it with its own
    // argument.
    m_bBarHidden = !a_bVisible;
    if (m_pScrollBar)
        a_bVisible ? m_pScrollBar->Show() : m_pScrollBar->Hide();
}

// The bar has stored its new position by now, so the event's contents are not needed.
void qCUIScrollPanel::OnScrollValueChanged(qCUIValueEvent&)
{
    UpdateScrollingLayerPos();
}

// Connects or disconnects only when the state differs, so it can be called at any time. A smooth
// move cut short by hiding keeps its targets and goes on once the panel is visible again.
void qCUIScrollPanel::OnVisibilityChanged()
{
    bool const bVisible = IsVisibleRecursive();
    if (bVisible && !m_oUpdateProxy.IsConnected() && m_pDesktop)
        m_oUpdateProxy.Connect(m_pDesktop->m_TimeSignal,
                               qCTCall1<qSTime const&>(this, &qCUIScrollPanel::_DesktopUpdate));
    else if (!bVisible && m_oUpdateProxy.IsConnected())
        m_oUpdateProxy.Disconnect();
}

// A registration never outlives the desktop it was made in.
void qCUIScrollPanel::OnDesktopChanged(qCUIDesktop* a_pPrevious)
{
    qCUIWindow::OnDesktopChanged(a_pPrevious);
    // Must come before the visibility check, which would otherwise find the old desktop's
    // registration and make no new one.
    m_oUpdateProxy.Disconnect();
    OnVisibilityChanged();
}
