// The 2D render module: every 2D drawing of the engine (rectangles, lines,
// nine-part bitmaps, text) passes through it on its way to a back end, as
// textured quads queued by texture and blend flag and handed to the back end
// a batch at a time. Main thread only.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/q2dUvRect.h"
#include "Common/Resource/qResource.h"

class qCTexture;
class qCFont;
class qCGfxView;
class qCFontDrawSettings;
class qITextDrawRectModifier;

class qI2dRenderModule : public qIEngineModule, public qCTSingleton<qI2dRenderModule>
{
    qDECLARE_VIRTUAL_CLASS(qI2dRenderModule, qCNullClass, 27251343)

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    qI2dRenderModule();                      // becomes the 2D singleton
    ~qI2dRenderModule() override;            // leaves it, when it still is

    static constexpr unsigned int c_uMaxPendingRects = 1024;

    // The back end draws a batch; nothing here.
    virtual void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                        bool a_bBlend);
    virtual void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor);
    virtual void Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize);
    virtual void Disable2dClipping();
    virtual void SetMatrix(qCMatrix2 const& a_roMatrix);
    virtual void Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor);
    // Four lines: top, right, bottom, left, each drawn from its first corner clockwise.
    virtual void Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor);
    // A line from each point to the next; fewer than two points draw nothing.
    virtual void Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                 qCColor const& a_roColor);
    // The line, then two head strokes back from its end, each 2 x head size long.
    virtual void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                             qCColor const& a_roColor);
    // Texture corners a..d in texture pixels (outer top-left, inner top-left,
    // inner bottom-right, outer bottom-right); e and f the outer screen corners.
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

    // Queues the quads; a batch of more than 1024 goes to the back end whole,
    // past the queue. Another texture or blend flag, or a full queue, flushes first.
    void Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool a_bBlend);
    void Flush2DTextureBuffer();
    void ClearCache();                       // frees the text quad cache
    void _EnsureRectCacheLength(unsigned int a_uLength);
    // The font a null font stands for: the one set here, else the render module's.
    qCFont const* GetDefaultFont() const;

    qCMatrix2 const& GetMatrix() const { return m_m2Current; }

    static qI2dRenderModule* Get() { return *_GrabPointer(); }   // null while there is no module

    qCFont const* m_pDefaultFont = nullptr;  // when set, stands for the render module's default font
    qCMatrix2 m_m2Current;                   // the transform of the following draws

    qCTVector<qC2dUvRect> m_vRectCache;      // text quads; grows, never shrinks until ClearCache
    qC2dUvRect m_aPendingRects[c_uMaxPendingRects];
    unsigned int m_uPendingCount = 0;
    qCTResourcePtr<qCTexture> m_rPendingTexture;
    bool m_bPendingBlend = true;

private:
    template <class T>
    void _DrawTxtInRect(qCTStr<T> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                        qCFont const* a_pFont, float a_fScale, bool a_bWrap, qITextDrawRectModifier* a_pModifier);
    template <class T>
    void _DrawTxt(qCTStr<T> const& a_rsText, qCVec2 const& a_vStart, qCFont const& a_roFont,
                  qCFontDrawSettings const& a_roSettings);
};
