// Tests only: a view layer that clears to grey, sets its own camera and draws
// its passes, and the vertex shader that places a position by the camera.
// The scene tests derive it and set m_oView and m_oProjection.
#pragma once

#include "Common/Math/qMatrix4.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qViewRenderLayer.h"

constexpr char c_szGlTestPositionVertex[] =
    "in vec3 position;\n"
    "uniform mat4 modelViewProj;\n"
    "void main() { gl_Position = modelViewProj * vec4(position, 1.0); }\n";

class qCGlTestViewLayer : public qCViewRenderLayer
{
public:
    void SetContexts()
    {
        qCRenderContext const oContext(m_oView, m_oProjection);
        for (unsigned int u = 0; u < GetPassCount(); ++u)
            GetPass(u)->m_oContext = oContext;
    }
    void Render(qCRenderPipeline&, qCGfxView const& a_roView) override
    {
        qIRenderModule& r = *qIRenderModule::Get();
        r.PrepareRender(*this, a_roView);
        r.Clear(qCColor(0.5f, 0.5f, 0.5f, 1.0f), true, true, false);
        r.SetProjection(m_oProjection);
        r.SetModelView(m_oView);
        for (unsigned int u = 0; u < GetPassCount(); ++u)
            GetPass(u)->_Render();
        r.EndRender(*this, a_roView);
    }
    qCMatrix4 m_oView, m_oProjection;
};
