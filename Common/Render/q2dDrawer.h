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
class qC2dUvRect;
class qCMaterial;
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
    // Four colours in the quad's corner order.
    void Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors);
    // The module transforms the points; the width is scaled here.
    void Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth, qCColor const& a_roColor);
    void Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor);
    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor);
    // Ends transformed, head size and width scaled.
    void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                     qCColor const& a_roColor);
    // Twelve sides, closed: 13 points to the module's strip, not transformed.
    void Draw2DCircle(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth, qCColor const& a_roColor);
    // The centre, the circle's twelve points and the first again: 14 points to
    // the module's fan, not transformed.
    void Draw2DCircleFilled(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth, qCColor const& a_roColor);
    // Texture corners in texture pixels (top-left, top-right, bottom-right,
    // bottom-left), screen corners through the transform, truncated.
    void Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUv0, qCVec2 const& a_vUv1, qCVec2 const& a_vUv2,
                      qCVec2 const& a_vUv3, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                      qCColor const& a_roColor, bool a_bBlend);
    void Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roUv0, qCInt2 const& a_roUv1, qCInt2 const& a_roUv2,
                      qCInt2 const& a_roUv3, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                      qCColor const& a_roColor, bool a_bBlend);
    // A texture rectangle (its top-left and bottom-right texture pixels).
    void Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roUvTopLeft, qCInt2 const& a_roUvBottomRight,
                      qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight, qCColor const& a_roColor,
                      bool a_bBlend);
    void Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUvTopLeft, qCVec2 const& a_vUvBottomRight,
                      qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight, qCColor const& a_roColor,
                      bool a_bBlend);
    // The whole texture; float corners are transformed without truncation.
    void Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                      qCColor const& a_roColor, bool a_bBlend);
    void Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                      qCColor const& a_roColor, bool a_bBlend);
    // The texture turned by the angle and zoomed by the size about its centre:
    // its corners on the circle through the texture's corners, over size.
    void Draw2DTexureSizeRot(qCTexture const* a_pTexture, float a_fSize, float a_fAngle, qCInt2 const& a_roTopLeft,
                             qCInt2 const& a_roBottomRight, qCColor const& a_roColor, bool a_bBlend);
    // Passed on untransformed.
    void Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool a_bBlend);
    // The render module's 3D quad (the first rectangle, in its own coordinates).
    void Draw2DTexuresIn3d(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                           qCMaterial& a_roMaterial);
    // Outer screen corners g and h transformed; the rest unchanged.
    void Draw2DSplitBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c,
                           qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f, qCInt2 const& a_g, qCInt2 const& a_h,
                           qCUInt2 const& a_roRepeat, qCColor const& a_roColor);
    void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c,
                                  qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f, qCInt2 const& a_g,
                                  qCInt2 const& a_h, qCColor const& a_roColor);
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
    void Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize)
    {
        Enable2dClipping(a_pView, qCIntRect(a_roPos.m_iX, a_roPos.m_iY, a_roSize.m_iX, a_roSize.m_iY));
    }
    void Disable2dClipping();                // nothing when no clip is set
    qCFont const* GetFont() const;           // the module's default font

    qI2dRenderModule* Get2dRenderModule() const { return m_p2dRenderModule; }

    qI2dRenderModule* m_p2dRenderModule = nullptr;
    float m_fScale = 1.0f;
    qCVec2 m_v2Offset;
    // "None": a position and a size no clip request can equal.
    qCIntRect m_oClipRect = qCIntRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);

    qCVec2 _TransformFloatPoint(qCVec2 const& a_v) const { return a_v * m_fScale + m_v2Offset; }
    // Truncated; a point the scale carries past the 32-bit range stops at its
    // end, rather than wrapping to the other side of the screen.
    qCInt2 _TransformIntPoint(qCInt2 const& a_i) const
    {
        qCVec2 const v = _TransformFloatPoint(qCVec2(a_i));
        return qCInt2(_TruncateToInt(v.m_fX), _TruncateToInt(v.m_fY));
    }
    static int32_t _TruncateToInt(float a_f)
    {
        if (a_f >= 2147483648.0f)
            return INT32_MAX;
        if (a_f < -2147483648.0f)
            return INT32_MIN;
        return a_f == a_f ? static_cast<int32_t>(a_f) : 0;
    }
    qCVec2 _InvTransformFloatPoint(qCVec2 const& a_v) const { return (a_v - m_v2Offset) * (1.0f / m_fScale); }
};
