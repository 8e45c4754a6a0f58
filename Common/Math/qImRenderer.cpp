// The derived drawing operations of the immediate-mode renderer.
#include "Common/Math/qImRenderer.h"

constinit qCImDrawOpt const qCImDrawOpt::DefaultValues;

void qCImRenderer::DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    qCMatrix4 mFrame;
    mFrame.SetRow(3, a_vCenter);
    DrawSphere(mFrame, a_fRadius, a_roOptions);
}
