// The drawer's transforms in front of the 2D module.
#include "Common/Render/q2dDrawer.h"

#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qRenderModule.h"

#include <array>
#include <cmath>
#include <numbers>

// Apart from Draw2DTexuresIn3d, the drawing calls use this module without a null test, so the
// singleton must exist before anything is drawn.
qC2dDrawer::qC2dDrawer() : m_p2dRenderModule(*qCTSingleton<qI2dRenderModule>::_GrabPointer())
{
}

void qC2dDrawer::DrawDebug2dText(qCTStr<char> const& a_rsText, qCInt2 const& a_roPos, qCColor const& a_roColor)
{
    // The position becomes float before it is transformed. With no scale of its own, the text
    // takes the drawer's scale as it is, along with the default font.
    m_p2dRenderModule->Draw2DText(a_rsText, _TransformFloatPoint(qCVec2(a_roPos)), a_roColor, GetFont(), m_fScale,
                                  nullptr);
}

void qC2dDrawer::Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor)
{
    // The size is a distance and not a place, so it is only scaled: at a scale of 2, 10 by 4
    // becomes 20 by 8. Sending it through the point transform as well would treat it as a
    // position.
    m_p2dRenderModule->Draw2DRect(_TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_roColor);
}

void qC2dDrawer::Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors)
{
    m_p2dRenderModule->Draw2DGradientRect(_TransformFloatPoint(a_vPos), a_vSize * m_fScale, a_pColors);
}

void qC2dDrawer::Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                 qCColor const& a_roColor)
{
    // The points go out as the caller gave them, with scale and offset passed beside them; the
    // width is already scaled. Transforming the points here as well would count scale and offset
    // twice if the module applies them.
    m_p2dRenderModule->Draw2DLineStrip(a_pvPoints, a_uCount, a_fWidth * m_fScale, a_roColor, m_fScale, m_v2Offset);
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
    // Both ends are points and are transformed; head size and width are lengths and are only
    // scaled.
    m_p2dRenderModule->Draw2DArrow(_TransformFloatPoint(a_vFrom), _TransformFloatPoint(a_vTo), a_fHeadSize * m_fScale,
                                   a_fWidth * m_fScale, a_roColor);
}

// The circle's twelve points, from its angle 0, and the first again.
static void _q2dDrawerCirclePoints(qCVec2 const& a_vCentre, float a_fRadius, qCVec2* a_pvOut)
{
    // The unit circle's twelve points, worked out once rather than per circle.
    static std::array<qCVec2, 12> const s_avUnit = []
    {
        std::array<qCVec2, 12> av;
        for (unsigned int i = 0; i < 12; ++i)
        {
            // Steps of pi/6, or 30 degrees: i = 0 gives (1, 0), and i = 3 gives pi/2, which is
            // about (0, 1).
            float const fAngle = static_cast<float>(i) * std::numbers::pi_v<float> / 6.0f;
            av[i] = qCVec2(std::cos(fAngle), std::sin(fAngle));
        }
        return av;
    }();
    for (unsigned int i = 0; i < 12; ++i)
        a_pvOut[i] = qCVec2(a_vCentre.m_fX + a_fRadius * s_avUnit[i].m_fX, a_vCentre.m_fY + a_fRadius * s_avUnit[i].m_fY);
    // The closing point is copied and not worked out again, so the ring meets itself exactly. The
    // caller must therefore provide room for 13 points.
    a_pvOut[12] = a_pvOut[0];
}

void qC2dDrawer::Draw2DCircle(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth, qCColor const& a_roColor)
{
    // Twelve points and the first one again, so that the strip closes.
    qCVec2 av[13];
    _q2dDrawerCirclePoints(a_vCentre, a_fRadius, av);
    m_p2dRenderModule->Draw2DLineStrip(av, 13, a_fWidth, a_roColor);
}

void qC2dDrawer::Draw2DCircleFilled(qCVec2 const& a_vCentre, float a_fRadius, float a_fWidth,
                                    qCColor const& a_roColor)
{
    // The centre comes first and the 13 ring points follow from av + 1. A fan over these 14 points
    // makes 12 triangles, the last of them closed by the repeated point.
    qCVec2 av[14];
    av[0] = a_vCentre;
    _q2dDrawerCirclePoints(a_vCentre, a_fRadius, av + 1);
    m_p2dRenderModule->Draw2DTriangleFan(av, 14, a_fWidth, a_roColor);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUv0, qCVec2 const& a_vUv1,
                              qCVec2 const& a_vUv2, qCVec2 const& a_vUv3, qCInt2 const& a_roTopLeft,
                              qCInt2 const& a_roBottomRight, qCColor const& a_roColor, bool a_bBlend)
{
    // The overloads with integer corners end here, and this is where their corners are
    // transformed, so those that forward must pass them untouched. The corners are transformed as
    // integers and only then turned into floats.
    m_p2dRenderModule->Draw2DTexure(a_pTexture, a_vUv0, a_vUv1, a_vUv2, a_vUv3,
                                    qCVec2(_TransformIntPoint(a_roTopLeft)), qCVec2(_TransformIntPoint(a_roBottomRight)),
                                    a_roColor, a_bBlend);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roUv0, qCInt2 const& a_roUv1,
                              qCInt2 const& a_roUv2, qCInt2 const& a_roUv3, qCInt2 const& a_roTopLeft,
                              qCInt2 const& a_roBottomRight, qCColor const& a_roColor, bool a_bBlend)
{
    Draw2DTexure(a_pTexture, qCVec2(a_roUv0), qCVec2(a_roUv1), qCVec2(a_roUv2), qCVec2(a_roUv3), a_roTopLeft,
                 a_roBottomRight, a_roColor, a_bBlend);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roUvTopLeft,
                              qCInt2 const& a_roUvBottomRight, qCInt2 const& a_roTopLeft,
                              qCInt2 const& a_roBottomRight, qCColor const& a_roColor, bool a_bBlend)
{
    Draw2DTexure(a_pTexture, qCVec2(a_roUvTopLeft), qCVec2(a_roUvBottomRight), a_roTopLeft, a_roBottomRight,
                 a_roColor, a_bBlend);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUvTopLeft, qCVec2 const& a_vUvBottomRight,
                              qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight, qCColor const& a_roColor,
                              bool a_bBlend)
{
    // Builds the four texture corners from two, in the order top left, top right, bottom right,
    // bottom left. From (0, 0) and (64, 32) come (0, 0), (64, 0), (64, 32) and (0, 32).
    Draw2DTexure(a_pTexture, a_vUvTopLeft, qCVec2(a_vUvBottomRight.m_fX, a_vUvTopLeft.m_fY), a_vUvBottomRight,
                 qCVec2(a_vUvTopLeft.m_fX, a_vUvBottomRight.m_fY), a_roTopLeft, a_roBottomRight, a_roColor, a_bBlend);
}

// The texture's size in pixels; none without a texture.
static qCVec2 _q2dDrawerTextureSize(qCTexture const* a_pTexture)
{
    // The size serves as texture coordinates below, so these count in pixels and not from 0 to 1.
    // Without a texture, the whole-texture calls send (0, 0) for all four corners.
    return a_pTexture ? qCVec2(static_cast<float>(a_pTexture->GetWidth()), static_cast<float>(a_pTexture->GetHeight()))
                      : qCVec2(0.0f, 0.0f);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                              qCColor const& a_roColor, bool a_bBlend)
{
    // Covers the whole texture: from (0, 0) to its width and height.
    Draw2DTexure(a_pTexture, qCVec2(0.0f, 0.0f), _q2dDrawerTextureSize(a_pTexture), a_roTopLeft, a_roBottomRight,
                 a_roColor, a_bBlend);
}

void qC2dDrawer::Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                              qCColor const& a_roColor, bool a_bBlend)
{
    qCVec2 const vSize = _q2dDrawerTextureSize(a_pTexture);
    // Goes straight to the module, because the other overloads take integer corners and would lose
    // the fractions of these. The four texture corners keep the same order as in the overloads
    // that take two.
    m_p2dRenderModule->Draw2DTexure(a_pTexture, qCVec2(0.0f, 0.0f), qCVec2(vSize.m_fX, 0.0f), vSize,
                                    qCVec2(0.0f, vSize.m_fY), _TransformFloatPoint(a_vTopLeft),
                                    _TransformFloatPoint(a_vBottomRight), a_roColor, a_bBlend);
}

// Turns and scales the picture by moving the texture corners round the texture's centre, while the
// rectangle on screen stays upright. A larger a_fSize shrinks the sampled area, so the picture
// looks larger: at 2, half the width is spread over the same rectangle.
void qC2dDrawer::Draw2DTexureSizeRot(qCTexture const* a_pTexture, float a_fSize, float a_fAngle,
                                     qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                                     qCColor const& a_roColor, bool a_bBlend)
{
    qCVec2 const vCentre = _q2dDrawerTextureSize(a_pTexture) * 0.5f;
    // Half the diagonal is the distance from centre to corner. a_fSize divides it and so must not
    // be zero.
    float const fRadius = vCentre.GetNorm() / a_fSize;
    qCVec2 av[4];
    for (unsigned int k = 0; k < 4; ++k)
    {
        // Starts at -135 degrees, towards the top left, and goes on in quarter turns. For a 64 by
        // 64 texture with size 1 and angle 0 the radius is about 45.25, and the points come to (0,
        // 0), (64, 0), (64, 64) and (0, 64), the corner order that the overload below expects.
        float const fAngle = a_fAngle - 0.75f * std::numbers::pi_v<float> + static_cast<float>(k) * 0.5f *
                                                                                 std::numbers::pi_v<float>;
        av[k] = qCVec2(vCentre.m_fX + fRadius * std::cos(fAngle), vCentre.m_fY + fRadius * std::sin(fAngle));
    }
    Draw2DTexure(a_pTexture, av[0], av[1], av[2], av[3], a_roTopLeft, a_roBottomRight, a_roColor, a_bBlend);
}

void qC2dDrawer::Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                               bool a_bBlend)
{
    // The rectangles go out as they came; the drawer's scale is not applied to them here.
    m_p2dRenderModule->Draw2DTexures(a_pTexture, a_pRects, a_uCount, a_bBlend);
}

void qC2dDrawer::Draw2DTexuresIn3d(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                   qCMaterial& a_roMaterial)
{
    // This one needs the render module and not the 2D module. It is fetched on each call, and
    // without it nothing is drawn.
    if (qIRenderModule* const pRender = qIRenderModule::Get())
        pRender->Draw2DTexuresIn3d(a_pTexture, a_pRects, a_uCount, a_roMaterial);
}

void qC2dDrawer::Draw2DSplitBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                   qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                   qCInt2 const& a_g, qCInt2 const& a_h, qCUInt2 const& a_roRepeat,
                                   qCColor const& a_roColor)
{
    // Only the last two points go through the transform; the first six are passed on unchanged.
    m_p2dRenderModule->Draw2DSplitBitmap(a_pTexture, a_a, a_b, a_c, a_d, a_e, a_f, _TransformIntPoint(a_g),
                                         _TransformIntPoint(a_h), a_roRepeat, a_roColor);
}

void qC2dDrawer::Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                          qCInt2 const& a_g, qCInt2 const& a_h, qCColor const& a_roColor)
{
    m_p2dRenderModule->Draw2DSplitStretchBitmap(a_pTexture, a_a, a_b, a_c, a_d, a_e, a_f, _TransformIntPoint(a_g),
                                                _TransformIntPoint(a_h), a_roColor);
}

void qC2dDrawer::Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                          qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                          qCColor const& a_roColor)
{
    // With two points fewer than the overload above, a_e and a_f are now the last two and are
    // transformed, whereas there they pass unchanged.
    m_p2dRenderModule->Draw2DSplitStretchBitmap(a_pTexture, a_a, a_b, a_c, a_d, _TransformIntPoint(a_e),
                                                _TransformIntPoint(a_f), a_roColor);
}

void qC2dDrawer::Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                            qCFont const* a_pFont, float a_fScale, void const* a_pModifier)
{
    // The caller's scale is multiplied by the drawer's: 0.5 under a drawer scale of 2 gives 1. The
    // font is passed on as given, with no fallback to GetFont.
    m_p2dRenderModule->Draw2DText(a_rsText, _TransformFloatPoint(a_vPos), a_roColor, a_pFont, a_fScale * m_fScale,
                                  a_pModifier);
}

void qC2dDrawer::Enable2dClipping(qCGfxView const* a_pView, qCIntRect const& a_roRect)
{
    // Setting the rectangle already in force again costs no call to the module, so m_oClipRect
    // must match what was last sent there.
    if (a_roRect == m_oClipRect)
        return;
    m_oClipRect = a_roRect;
    m_p2dRenderModule->Enable2dClipping(a_pView, a_roRect.m_i2TopLeft, a_roRect.m_i2Size);
}

void qC2dDrawer::Disable2dClipping()
{
    // A negative stored size means there is no clipping to end, so the module is not called.
    if (m_oClipRect.m_i2Size.m_iX < 0 || m_oClipRect.m_i2Size.m_iY < 0)
        return;
    m_p2dRenderModule->Disable2dClipping();
    // Forgets the last rectangle. Were it kept, enabling that same rectangle again would count as
    // unchanged and leave clipping off.
    m_oClipRect = qCIntRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
}

qCFont const* qC2dDrawer::GetFont() const
{
    // The font belongs to the module and is read anew on each call, so a changed default takes
    // effect at once.
    return m_p2dRenderModule->m_pDefaultFont;
}
