// qC2dDrawer: how the user interface and other 2D clients draw. It puts a
// uniform scale and an offset in front of the 2D module and remembers the clip
// rectangle last sent, so an unchanged clip request costs nothing. Clients
// clip and unclip only through the drawer, or its memory and the module's part.
#pragma once

#include <cstdint>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStr.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qRect.h"

class qI2dRenderModule;
class qCTexture;
class qCFont;
class qCGfxView;
class qITextDrawRectModifier;

class qI2dDrawer
{
public:
    virtual ~qI2dDrawer() = default;
    virtual void DrawDebug2dText(qCTStr<char> const& a_rsText, qCInt2 const& a_roPos, qCColor const& a_roColor) = 0;
    virtual qCInt2 DrawDebug2dGetDesktopSize() { return qCInt2(); }   // no desktop, no size
};

class qC2dDrawer : public qI2dDrawer
{
public:
    qC2dDrawer();                            // takes the 2D module singleton, or null

    void DrawDebug2dText(qCTStr<char> const& a_rsText, qCInt2 const& a_roPos, qCColor const& a_roColor) override;

    void Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor);
    void Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor);
    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor);
    // Ends transformed, head size and width scaled.
    void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                     qCColor const& a_roColor);
    // Twelve sides, closed: 13 points to the module's strip, not transformed.
    void Draw2DCircle(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth, qCColor const& a_roColor);
    // Texture corners unchanged, outer screen corners e and f transformed.
    void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c,
                                  qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f, qCColor const& a_roColor);
    void Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                    qCFont const* a_pFont, float a_fScale, qITextDrawRectModifier* a_pModifier = nullptr);
    // Position transformed, size scaled, text scale times the drawer's.
    void Draw2DTextInRect(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                          qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                          qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                          qITextDrawRectModifier* a_pModifier = nullptr);
    void Draw2DTextInRect(qCTStr<wchar_t> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                          qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                          qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                          qITextDrawRectModifier* a_pModifier = nullptr);
    // In view pixels, not transformed; the same rectangle twice reaches the module once.
    void Enable2dClipping(qCGfxView const* a_pView, qCIntRect const& a_roRect);
    void Disable2dClipping();                // nothing when no clip is set
    qCFont const* GetFont() const;           // the module's default font

    qI2dRenderModule* Get2dRenderModule() const { return m_p2dRenderModule; }

    qI2dRenderModule* m_p2dRenderModule = nullptr;
    float m_fScale = 1.0f;
    qCVec2 m_v2Offset;
    // "None": a position and a size no clip request can equal.
    qCIntRect m_oClipRect = qCIntRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);

    qCVec2 _TransformFloatPoint(qCVec2 const& a_v) const { return a_v * m_fScale + m_v2Offset; }
    qCInt2 _TransformIntPoint(qCInt2 const& a_i) const { return qCInt2(_TransformFloatPoint(qCVec2(a_i))); }
    qCVec2 _InvTransformFloatPoint(qCVec2 const& a_v) const { return (a_v - m_v2Offset) * (1.0f / m_fScale); }
};
