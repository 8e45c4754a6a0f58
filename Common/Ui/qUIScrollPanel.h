// qCUIScrollPanel: a scrolling layer of content seen through a clipping mask,
// with a skinned scroll bar beside it. Content goes into the scrolling layer;
// the owner calls ComputeScrollSize after filling it. Smooth moves run from
// the desktop's time signal, registered exactly while the panel is visible.
#pragma once

#include "Common/Math/qTimeCurve.h"
#include "Common/Ui/qUIScrollBar.h"

class qCUIScrollPanel : public qCUIWindow
{
    qDECLARE_CLASS(qCUIScrollPanel, qCUIWindow, 10848747)

public:
    qCUIScrollPanel();                                     // no margins, children kept where placed
    ~qCUIScrollPanel() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;      // the wheel
    void OnVisibilityChanged() override;                   // joins or leaves the time signal
    void OnDesktopChanged(qCUIDesktop* a_pPrevious) override;
    void Draw(qCUiDrawer&) override {}

    void InitScrollPanel(unsigned int a_uOrientation, float a_fSpeed, bool a_bAnchoredToEnd, bool a_bBarHidden);
    void InitCursorSettings(bool a_bFixedSize, bool a_bSizeInPixels, float a_fSize);
    void InitScrollBarTexture(bool a_bSplit, unsigned int a_uIndex, qCTResourcePtr<qCTexture> const& a_roTexture,
                              qCInt2 const& a_roSplit1, qCInt2 const& a_roSplit2, qCInt2 const& a_roCorner,
                              qCUInt2 a_u2Repeat, qCColor const& a_roColor);
    void UpdateScrollPanelSize();
    void ComputeScrollSize();
    void UpdateScrollingLayerPos();
    void ViewScrollTopBottom(int a_iTop, int a_iBottom);   // vertical layer coordinates whatever the orientation
    void SetScrollBarVisible(bool a_bVisible);
    float ComputeScrollStepRatio() const;                  // 0 for an empty layer
    void OnScrollValueChanged(qCUIValueEvent& a_roEvent);

    qCUIScrollBar* GetScrollBar() const { return m_pScrollBar; }
    qCUILayoutWindow* GetMaskLayer() const { return m_pMaskLayer; }
    qCUILayoutWindow* GetScrollingLayer() const { return m_pScrollingLayer; }

    bool m_bBarHidden = false;
    unsigned int m_uOrientation = 1;
    unsigned int m_uBarThickness = 10;
    unsigned int m_uWheelStep = 10;
    bool m_bFixedCursorSize = false;
    bool m_bCursorSizeInPixels = false;
    float m_fCursorSize = 0.0f;
    bool m_bAnchoredToEnd = false;
    qCUIScrollBar* m_pScrollBar = nullptr;
    qCUILayoutWindow* m_pMaskLayer = nullptr;
    qCUILayoutWindow* m_pScrollingLayer = nullptr;
    bool m_bSmoothMove = false;
    qCTCallSafeSignal1Proxy<qSTime const&> m_oUpdateProxy;
    float m_fScrollSpeed = 0.0f;
    qCSmoothFloat m_oBarFollower{0.0f, 0.0f, 1.0f};
    qCSmoothFloat m_oLayerFollower{0.0f, 0.0f, 1.0f};

private:
    void _DesktopUpdate(qSTime const& a_roTime);
    int _LayerExtent() const;                              // along the orientation, 2 and up counting as vertical
};
