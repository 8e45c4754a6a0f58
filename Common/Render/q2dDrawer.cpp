// The drawer's transforms in front of the 2D module.
#include "Common/Render/q2dDrawer.h"

#include "Common/Render/q2dRenderModule.h"

#include <array>
#include <cmath>
#include <numbers>

qC2dDrawer::qC2dDrawer() : m_p2dRenderModule(*qCTSingleton<qI2dRenderModule>::_GrabPointer())
{
}

void qC2dDrawer::DrawDebug2dText(qCTStr<char> const& a_rsText, qCInt2 const& a_roPos, qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DText(a_rsText, _TransformFloatPoint(qCVec2(a_roPos)), a_roColor, GetFont(), m_fScale,
                                  nullptr);
}

void qC2dDrawer::Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DRect(_TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_roColor);
}

void qC2dDrawer::Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth, qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DLineRect(_TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_fWidth * m_fScale,
                                      a_roColor);
}

void qC2dDrawer::Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DLine(_TransformFloatPoint(a_vFrom), _TransformFloatPoint(a_vTo), a_fWidth, a_roColor);
}

void qC2dDrawer::Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                             qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DArrow(_TransformFloatPoint(a_vFrom), _TransformFloatPoint(a_vTo), a_fHeadSize * m_fScale,
                                   a_fWidth * m_fScale, a_roColor);
}

void qC2dDrawer::Draw2DCircle(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth, qCColor const& a_roColor)
{
    // The unit circle's twelve points, worked out once rather than per circle.
    static std::array<qCVec2, 12> const s_avUnit = []
    {
        std::array<qCVec2, 12> av;
        for (unsigned int i = 0; i < 12; ++i)
        {
            float const fAngle = static_cast<float>(i) * std::numbers::pi_v<float> / 6.0f;
            av[i] = qCVec2(std::cos(fAngle), std::sin(fAngle));
        }
        return av;
    }();
    qCVec2 av[13];
    for (unsigned int i = 0; i < 12; ++i)
        av[i] = qCVec2(a_vCentre.m_fX + a_fRadius * s_avUnit[i].m_fX, a_vCentre.m_fY + a_fRadius * s_avUnit[i].m_fY);
    av[12] = av[0];
    m_p2dRenderModule->Draw2DLineStrip(av, 13, a_fWidth, a_roColor);
}

void qC2dDrawer::Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                          qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DSplitStretchBitmap(a_pTexture, a_a, a_b, a_c, a_d, _TransformIntPoint(a_e),
                                                _TransformIntPoint(a_f), a_roColor);
}

void qC2dDrawer::Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                            qCFont const* a_pFont, float a_fScale, qITextDrawRectModifier* a_pModifier)
{
    m_p2dRenderModule->Draw2DText(a_rsText, _TransformFloatPoint(a_vPos), a_roColor, a_pFont, a_fScale * m_fScale,
                                  a_pModifier);
}

void qC2dDrawer::Draw2DTextInRect(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                  qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                                  qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                  qITextDrawRectModifier* a_pModifier)
{
    m_p2dRenderModule->Draw2DTextInRect(a_rsText, _TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_eHAlign,
                                        a_eVAlign, a_roColor, a_pFont, a_fScale * m_fScale, a_bWrap, a_pModifier);
}

void qC2dDrawer::Draw2DTextInRect(qCTStr<wchar_t> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                  qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, qCColor const& a_roColor,
                                  qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                  qITextDrawRectModifier* a_pModifier)
{
    m_p2dRenderModule->Draw2DTextInRect(a_rsText, _TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_eHAlign,
                                        a_eVAlign, a_roColor, a_pFont, a_fScale * m_fScale, a_bWrap, a_pModifier);
}

void qC2dDrawer::Enable2dClipping(qCGfxView const* a_pView, qCIntRect const& a_roRect)
{
    if (a_roRect == m_oClipRect)
        return;
    m_oClipRect = a_roRect;
    m_p2dRenderModule->Enable2dClipping(a_pView, a_roRect.m_i2TopLeft, a_roRect.m_i2Size);
}

void qC2dDrawer::Disable2dClipping()
{
    if (m_oClipRect.m_i2Size.m_iX < 0 || m_oClipRect.m_i2Size.m_iY < 0)
        return;
    m_p2dRenderModule->Disable2dClipping();
    m_oClipRect = qCIntRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
}

qCFont const* qC2dDrawer::GetFont() const
{
    return m_p2dRenderModule->GetDefaultFont();
}
