// The device-independent part of the 2D module: the outline rectangle, line
// strips and arrows as lines, and the transform it hands on; the rest is the
// back end's.
#include "Common/Render/q2dRenderModule.h"

qIMPLEMENT_CLASS(qI2dRenderModule);

qI2dRenderModule::qI2dRenderModule() : qCTSingleton<qI2dRenderModule>(this)
{
}

qI2dRenderModule::~qI2dRenderModule() = default;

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

void qI2dRenderModule::Draw2DRect(qCVec2 const&, qCVec2 const&, qCColor const&)
{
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

void qI2dRenderModule::Draw2DText(qCTStr<char> const&, qCVec2 const&, qCColor const&, qCFont const*, float,
                                  void const*)
{
}
