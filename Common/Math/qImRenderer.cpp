// The derived drawing operations of the immediate-mode renderer.
#include "Common/Math/qImRenderer.h"

constinit qCImDrawOpt const qCImDrawOpt::DefaultValues;

void qCImRenderer::DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    qCMatrix4 mFrame;
    mFrame.SetRow(3, a_vCenter);
    DrawSphere(mFrame, a_fRadius, a_roOptions);
}

void qCImRenderer::Draw2dLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float, qCImDrawOpt const& a_roOptions) const
{
    DrawLine(qCVec3(a_vFrom.m_fX, a_vFrom.m_fY, 0.0f), qCVec3(a_vTo.m_fX, a_vTo.m_fY, 0.0f), a_roOptions);
}

void qCImRenderer::Draw2dLineRect(qCVec2 const& a_vA, qCVec2 const& a_vB, float a_fWidth,
                                  qCImDrawOpt const& a_roOptions) const
{
    qCVec2 const vAB(a_vB.m_fX, a_vA.m_fY), vBA(a_vA.m_fX, a_vB.m_fY);
    Draw2dLine(a_vA, vAB, a_fWidth, a_roOptions);
    Draw2dLine(vAB, a_vB, a_fWidth, a_roOptions);
    Draw2dLine(a_vB, vBA, a_fWidth, a_roOptions);
    Draw2dLine(vBA, a_vA, a_fWidth, a_roOptions);
}
