// The device-independent part of the 2D module: the quad queue, text laid
// out by its font, the outline rectangle, line strips and arrows as lines, and
// the transform it hands on; the rest is the back end's.
#include "Common/Render/q2dRenderModule.h"

#include <cstring>

#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"

qIMPLEMENT_CLASS(qI2dRenderModule);

qI2dRenderModule::qI2dRenderModule() : qCTSingleton<qI2dRenderModule>(this)
{
}

qI2dRenderModule::~qI2dRenderModule() = default;

void qI2dRenderModule::InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int, bool)
{
}

void qI2dRenderModule::Draw2DLine(qCVec2 const&, qCVec2 const&, float, qCColor const&)
{
}

void qI2dRenderModule::Enable2dClipping(qCGfxView const*, qCInt2 const&, qCInt2 const&)
{
}

void qI2dRenderModule::Disable2dClipping()
{
}

void qI2dRenderModule::SetMatrix(qCMatrix2 const& a_roMatrix)
{
    m_m2Current = a_roMatrix;
}

void qI2dRenderModule::Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor)
{
    qIRenderModule const* const pRender = qIRenderModule::Get();
    if (!pRender)
        return;
    qC2dUvRect oRect;
    oRect.m_fLeft = a_vPos.m_fX;
    oRect.m_fTop = a_vPos.m_fY;
    oRect.m_fRight = a_vPos.m_fX + a_vSize.m_fX;
    oRect.m_fBottom = a_vPos.m_fY + a_vSize.m_fY;
    oRect.m_cColor = a_roColor;
    Draw2DTexures(pRender->m_apBuiltInTextures[qIRenderModule::White].Get(), &oRect, 1, true);
}

void qI2dRenderModule::Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth,
                                      qCColor const& a_roColor)
{
    qCVec2 const vTopRight(a_vPos.m_fX + a_vSize.m_fX, a_vPos.m_fY);
    qCVec2 const vBottomRight = a_vPos + a_vSize;
    qCVec2 const vBottomLeft(a_vPos.m_fX, a_vPos.m_fY + a_vSize.m_fY);
    Draw2DLine(a_vPos, vTopRight, a_fWidth, a_roColor);
    Draw2DLine(vTopRight, vBottomRight, a_fWidth, a_roColor);
    Draw2DLine(vBottomRight, vBottomLeft, a_fWidth, a_roColor);
    Draw2DLine(vBottomLeft, a_vPos, a_fWidth, a_roColor);
}

void qI2dRenderModule::Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                       qCColor const& a_roColor)
{
    for (unsigned int u = 1; u < a_uCount; ++u)
        Draw2DLine(a_pvPoints[u - 1], a_pvPoints[u], a_fWidth, a_roColor);
}

void qI2dRenderModule::Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                                   qCColor const& a_roColor)
{
    qCVec2 vD = a_vTo - a_vFrom;
    float const fLength = vD.GetNorm();
    if (fLength > 0.0001f)
        vD = vD * (2.0f * a_fHeadSize / fLength);
    qCVec2 const vSide(0.5f * vD.m_fY, -0.5f * vD.m_fX);
    Draw2DLine(a_vFrom, a_vTo, a_fWidth, a_roColor);
    Draw2DLine(a_vTo, a_vTo - vD + vSide, a_fWidth, a_roColor);
    Draw2DLine(a_vTo, a_vTo - vD - vSide, a_fWidth, a_roColor);
}

void qI2dRenderModule::Draw2DSplitStretchBitmap(qCTexture const*, qCInt2 const&, qCInt2 const&, qCInt2 const&,
                                                qCInt2 const&, qCInt2 const&, qCInt2 const&, qCColor const&)
{
}

void qI2dRenderModule::Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                     bool a_bBlend)
{
    if (a_uCount > c_uMaxPendingRects)
    {
        // Drawn whole, but after what was queued before it, not over it.
        Flush2DTextureBuffer();
        InternalDraw2DTextures(a_pTexture, a_pRects, a_uCount, a_bBlend);
        return;
    }
    if (a_pTexture != m_rPendingTexture.Get() || a_bBlend != m_bPendingBlend
        || m_uPendingCount + a_uCount > c_uMaxPendingRects)
    {
        Flush2DTextureBuffer();
        m_rPendingTexture._Set(const_cast<qCTexture*>(a_pTexture));
        m_bPendingBlend = a_bBlend;
    }
    std::memcpy(static_cast<void*>(m_aPendingRects + m_uPendingCount), a_pRects, sizeof(qC2dUvRect) * a_uCount);
    m_uPendingCount += a_uCount;
}

void qI2dRenderModule::Flush2DTextureBuffer()
{
    if (m_uPendingCount == 0)
        return;
    InternalDraw2DTextures(m_rPendingTexture.Get(), m_aPendingRects, m_uPendingCount, m_bPendingBlend);
    m_uPendingCount = 0;
    m_rPendingTexture._Set(nullptr);
}

void qI2dRenderModule::ClearCache()
{
    m_vRectCache.Clear();
}

void qI2dRenderModule::_EnsureRectCacheLength(unsigned int a_uLength)
{
    if (m_vRectCache.GetLength() < a_uLength)
        m_vRectCache.SetLength(a_uLength, false);
}

qCFont const* qI2dRenderModule::GetDefaultFont() const
{
    if (m_pDefaultFont)
        return m_pDefaultFont;
    qIRenderModule const* const pRender = qIRenderModule::Get();
    return pRender ? pRender->m_pDefaultFont.Get() : nullptr;
}

template <class T>
void qI2dRenderModule::_DrawTxt(qCTStr<T> const& a_rsText, qCVec2 const& a_vStart, qCFont const& a_roFont,
                                qCFontDrawSettings const& a_roSettings)
{
    _EnsureRectCacheLength(a_rsText.GetLength());
    unsigned int uCount = 0;
    a_roFont.BuildRects(m_vRectCache, uCount, a_rsText, a_vStart.m_fX, a_vStart.m_fY, a_roSettings);
    if (uCount != 0)
        Draw2DTexures(a_roFont.m_rPageTexture.Get(), m_vRectCache.m_ptData, uCount, true);
}

void qI2dRenderModule::Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                                  qCFont const* a_pFont, float a_fScale, qITextDrawRectModifier* a_pModifier)
{
    if (a_rsText.GetLength() == 0)
        return;
    qCFont const* const pFont = a_pFont ? a_pFont : GetDefaultFont();
    if (!pFont)
        return;
    qCFontDrawSettings const oSettings(a_roColor, a_fScale, qCFontDrawSettings::c_fNoWrap,
                                       qSFontCharacterFallback::Degrade, a_pModifier);
    _DrawTxt(a_rsText, a_vPos, *pFont, oSettings);
}

template <class T>
void qI2dRenderModule::_DrawTxtInRect(qCTStr<T> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                      qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                      qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                      qITextDrawRectModifier* a_pModifier)
{
    if (a_rsText.GetLength() == 0)
        return;
    qCFont const* const pFont = a_pFont ? a_pFont : GetDefaultFont();
    if (!pFont)
        return;
    qCFontDrawSettings const oSettings(a_roColor, a_fScale, a_bWrap ? a_vSize.m_fX : qCFontDrawSettings::c_fNoWrap,
                                       qSFontCharacterFallback::Degrade, a_pModifier);
    qCFont::qSTextDisplay oStart;
    pFont->ComputeTextDisplaySettings(a_rsText, a_vPos.m_fX, a_vPos.m_fY, a_vPos.m_fX + a_vSize.m_fX,
                                      a_vPos.m_fY + a_vSize.m_fY, a_eHAlign, a_eVAlign, oSettings, oStart);
    _DrawTxt(a_rsText, qCVec2(oStart.x, oStart.y), *pFont, oSettings);
}

void qI2dRenderModule::Draw2DTextInRect(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                        qITextDrawRectModifier* a_pModifier)
{
    _DrawTxtInRect(a_rsText, a_vPos, a_vSize, a_eHAlign, a_eVAlign, a_roColor, a_pFont, a_fScale, a_bWrap,
                   a_pModifier);
}

void qI2dRenderModule::Draw2DTextInRect(qCTStr<wchar_t> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                        qITextDrawRectModifier* a_pModifier)
{
    _DrawTxtInRect(a_rsText, a_vPos, a_vSize, a_eHAlign, a_eVAlign, a_roColor, a_pFont, a_fScale, a_bWrap,
                   a_pModifier);
}
