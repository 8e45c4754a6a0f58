// The 2D render module: every 2D drawing of the engine (rectangles, lines,
// nine-part bitmaps, text) passes through it on its way to a back end. It
// turns requests into textured quads and queues those sharing one texture
// and one blend flag (up to 1024), handing each batch to the back end.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Resource/qResource.h"

class qCTexture;
class qCFont;
class qCGfxView;
class qCFontDrawSettings;
class qITextDrawRectModifier;

// One textured quad: texture corners top-left, top-right, bottom-right,
// bottom-left; the screen rectangle; the colour multiplying the texture.
class qC2dUvRect
{
public:
    qCVec2 m_av2Uvs[4] = {qCVec2(0.0f, 0.0f), qCVec2(1.0f, 0.0f), qCVec2(1.0f, 1.0f), qCVec2(0.0f, 1.0f)};
    float m_fLeft = 0.0f, m_fTop = 0.0f, m_fRight = 0.0f, m_fBottom = 0.0f;
    qCColor m_cColor;                        // white

    // Texture u0..u1 by v0..v1 over the screen rectangle, in one colour.
    void Set(float a_fU0, float a_fV0, float a_fU1, float a_fV1, float a_fLeft, float a_fTop, float a_fRight,
             float a_fBottom, qCColor const& a_roColor);
};

class qI2dRenderModule : public qIEngineModule, public qCTSingleton<qI2dRenderModule>
{
    qDECLARE_VIRTUAL_CLASS(qI2dRenderModule, qCNullClass, 27251343)

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    qI2dRenderModule();                      // becomes the 2D singleton
    ~qI2dRenderModule() override;            // leaves it, when it still is

    static constexpr unsigned int c_uMaxPendingRects = 1024;

    virtual void HardwareContextLost() {}
    virtual void HardwareContextRestored() {}
    // The back end draws a batch; nothing here.
    virtual void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                        bool a_bBlend);
    virtual void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor);
    // Four colours in the quad's corner order. A queued quad has one colour:
    // equal corners make one quad, different ones up to 32 x 32 cells of
    // their blend; a back end that colours corners overrides this.
    virtual void Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors);
    // Each flushes the pending quads first.
    virtual void Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize);
    virtual void Disable2dClipping();
    virtual void SetMatrix(qCMatrix2 const& a_roMatrix);
    // The gradient rectangle in one colour: the white texture, blend on.
    virtual void Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor);
    // Four lines: top, right, bottom, left, each drawn from its first corner clockwise.
    virtual void Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor);
    // A line from each point to the next; fewer than two points draw nothing.
    virtual void Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                 qCColor const& a_roColor);
    // Each point at point x scale + offset (the width as given); scale 1 and
    // no offset is the plain strip.
    virtual void Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                 qCColor const& a_roColor, float a_fScale, qCVec2 const& a_vOffset);
    virtual void Draw2DTriangleFan(qCVec2 const*, unsigned int, float, qCColor const&) {}   // no fill here
    // The line, then two head strokes back from its end, each 2 x head size long.
    virtual void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                             qCColor const& a_roColor);
    // Nine parts, edges and centre tiled. Texture corners a..d in texture
    // pixels (outer top-left, inner top-left, inner bottom-right, outer
    // bottom-right); g and h the outer screen corners, e and f the inner ones
    // as offsets from g. A zero tile count is worked out from the sizes.
    virtual void Draw2DSplitBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c,
                                   qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f, qCInt2 const& a_g,
                                   qCInt2 const& a_h, qCUInt2 const& a_roRepeat, qCColor const& a_roColor);
    // The same, one tile each way.
    virtual void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                          qCInt2 const& a_g, qCInt2 const& a_h, qCColor const& a_roColor);
    // Texture corners a..d as above; e and f the outer screen corners. The
    // corners keep their texel size on screen.
    virtual void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e,
                                          qCInt2 const& a_f, qCColor const& a_roColor);
    // An empty text draws nothing; a null font is the default font.
    virtual void Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                            qCFont const* a_pFont, float a_fScale, qITextDrawRectModifier* a_pModifier);
    // Placed in position to position + size by the font; wrapped at size.x when asked.
    void Draw2DTextInRect(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                          qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                          qCFont const* a_pFont, float a_fScale, bool a_bWrap, qITextDrawRectModifier* a_pModifier);
    void Draw2DTextInRect(qCTStr<wchar_t> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                          qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                          qCFont const* a_pFont, float a_fScale, bool a_bWrap, qITextDrawRectModifier* a_pModifier);
    void ClearCache();                       // frees the text quad cache
    void _EnsureRectCacheLength(unsigned int a_uLength);
    // The font a null font stands for: the one set here, else the render module's.
    qCFont const* GetDefaultFont() const;

    // Queues the quads (one batch per texture and blend flag); more than 1024
    // at once go to the back end on their own, after the pending ones.
    void Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool a_bBlend);
    void Draw2DTexure(qCTexture const* a_pTexture, qC2dUvRect const& a_roRect, bool a_bBlend)
    {
        Draw2DTexures(a_pTexture, &a_roRect, 1, a_bBlend);
    }
    // Texture corners in texture pixels (top-left, top-right, bottom-right,
    // bottom-left), screen rectangle top-left to bottom-right.
    void Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUv0, qCVec2 const& a_vUv1, qCVec2 const& a_vUv2,
                      qCVec2 const& a_vUv3, qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                      qCColor const& a_roColor, bool a_bBlend);
    void Flush2DTextureBuffer();             // the pending batch to the back end
    unsigned int GetPendingCount() const { return m_uPendingCount; }
    qCTexture const* GetPendingTexture() const;

    qCMatrix2 const& GetMatrix() const { return m_m2Current; }

    static qI2dRenderModule* Get() { return *_GrabPointer(); }   // null while there is no module

    qCFont const* m_pDefaultFont = nullptr;  // when set, stands for the render module's default font
    qCMatrix2 m_m2Current;                   // the transform of the following draws
    qCTVector<qC2dUvRect> m_vRectCache;      // text quads; grows, never shrinks until ClearCache

private:
    // The quads of a split bitmap are queued together, blend on.
    void _QueueSplitRects(qCTexture const* a_pTexture, unsigned int a_uCount);
    template <class T>
    void _DrawTxtInRect(qCTStr<T> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                        qCFont const* a_pFont, float a_fScale, bool a_bWrap, qITextDrawRectModifier* a_pModifier);
    template <class T>
    void _DrawTxt(qCTStr<T> const& a_rsText, qCVec2 const& a_vStart, qCFont const& a_roFont,
                  qCFontDrawSettings const& a_roSettings);

    qC2dUvRect m_aPendingRects[c_uMaxPendingRects];
    unsigned int m_uPendingCount = 0;
    qCTResourcePtr<qCTexture> m_rPendingTexture;   // null while nothing is queued
    bool m_bPendingBlend = true;
};
