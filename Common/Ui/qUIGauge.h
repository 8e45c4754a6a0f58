// Value widgets: qCUIGauge, a bar showing a primary and an optional secondary
// fraction; qCUICircularGauge, a ring filled by angle in a colour from a ramp;
// qCUISlider, an editor slider dragged with the left button. Gauges take no
// input and only read their fields when drawing.
#pragma once

#include "Common/Math/qRamp.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

struct qEUIGaugeDirection
{
    enum Type : uint32_t { LeftToRight = 0, RightToLeft = 1, UpToDown = 2, DownToUp = 3, Count = 4 };
    static char const* GetLabel(unsigned int a_uIndex);    // null past the end
};

struct qEUIGaugeTexture
{
    enum Type : uint32_t { Back = 0, Primary = 1, Secondary = 2, Count = 3 };
    static char const* GetLabel(unsigned int a_uIndex);
};

struct qEUICircularGaugeTexture
{
    enum Type : uint32_t { HalfEmptyCircle = 0, HalfFullCircle = 1, Count = 2 };
    static char const* GetLabel(unsigned int a_uIndex);
};

class qCUIGauge : public qCUIWindow
{
    qDECLARE_CLASS(qCUIGauge, qCUIWindow, 208256677)

public:
    qCUIGauge();                                           // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;

    // The filled part of a fraction over the client area (origin, size), as
    // position and size: stretched, and the clipping rectangle. Direction 2
    // fills as direction 0.
    static qCIntRect ComputePosSize(qEUIGaugeDirection::Type a_eDir, qCInt2 const& a_roOrigin, qCInt2 const& a_roSize,
                                    float a_fFraction);
    static qCIntRect CreateClippedRect(qEUIGaugeDirection::Type a_eDir, qCInt2 const& a_roOrigin,
                                       qCInt2 const& a_roSize, float a_fFraction);

    float m_fPrimary = 1.0f;
    float m_fSecondary = 0.0f;
    qCTResourcePtr<qCTexture> m_apTextures[qEUIGaugeTexture::Count];
    qCColor m_acColors[qEUIGaugeTexture::Count] = {qColors::White, qColors::White, qColors::White};   // rgb only
    qEUIGaugeDirection::Type m_eDirection = qEUIGaugeDirection::LeftToRight;
    bool m_bClipped = false;                               // cut full-size textures instead of stretching
};

class qCUICircularGauge : public qCUIWindow
{
    qDECLARE_CLASS(qCUICircularGauge, qCUIWindow, 216662165)

public:
    qCUICircularGauge();                                   // inner margins 0, a white ramp
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;
    void SetColor(qCColor const& a_roColor);               // keys 0 and 1, nothing else
    void SetColorRamp(qCColorRamp const& a_roRamp) { m_oRamp = a_roRamp; }

    bool m_bReversed = true;
    float m_fValue = 1.0f;
    qCTRamp<qCColor> m_oRamp;
    qCTResourcePtr<qCTexture> m_apTextures[qEUICircularGaugeTexture::Count];   // each one half of the ring
};

class qCUISlider : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUISlider, qCUIWindow, 5763)

public:
    qCUISlider();                                          // bound children, inner margins 0, its texture asked for
    unsigned int GetClassId() const override { return c_uClassId; }
    void RecalcMinClientSize() override;                   // 50 by 20
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnSizeChanged(qCIntRect const& a_roPrevious) override { qCUIWindow::OnSizeChanged(a_roPrevious); }
    void Draw(qCUiDrawer& a_roDrawer) override;

    qCTResourcePtr<qCTexture> m_pTexture;
    qCTCall1<float&> m_OnSnap;                             // may adjust the value while Shift is held
    float m_fValue = 0.0f;
    float m_fMax = 100.0f;
};
