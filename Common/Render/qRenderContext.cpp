// Building a render context from a view and a projection.
#include "Common/Render/qRenderContext.h"

qCRenderContext::qCRenderContext(qCMatrix4 const& a_roView, qCMatrix4 const& a_roProjection)
    : m_oRefEyeView(a_roView), m_oView(a_roView), m_oProjection(a_roProjection), m_bLighting(true),
      m_bApplyPrimitiveParams(true), m_bColorPass(true)
{
    m_oViewProj.Mul(a_roProjection, a_roView);
    m_oFrustum.ComputePlanesFromMatrix(m_oViewProj);
    m_oInvView.Invert(a_roView);
    m_oInvRefEyeView = m_oInvView;
}

void qCRenderContext::SetOriginalEyeView(qCMatrix4 const&)
{
    // The shadow layer calls this after building the context from the light's
    // view; the reference eye view is kept as it is.
    m_oInvRefEyeView.Invert(m_oRefEyeView);
}
