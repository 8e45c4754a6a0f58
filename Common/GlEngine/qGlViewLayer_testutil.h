// Tests only: a view layer that clears to grey, sets its own camera and draws
// its passes, the vertex shader that places a position by the camera, a
// primitive handler filling the layer's passes, and a square mesh. The scene tests derive the
// layer and set m_oView and m_oProjection.
#pragma once

#include "Common/Math/qMatrix4.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderCuller.h"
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

// Hands every primitive to the first automatic pass of the layer that takes
// it, once the culler, when there is one, keeps its world box.
class qCGlTestPassHandler : public qIDrawPrimitiveHandler
{
public:
    explicit qCGlTestPassHandler(qCViewRenderLayer& a_roLayer, qIRenderCuller const* a_pCuller = nullptr)
        : m_roLayer(a_roLayer), m_pCuller(a_pCuller)
    {
    }
    bool _InsertPrimitive(qCDrawPrimitive const& a_ro) override
    {
        if (m_pCuller && a_ro.m_pWorldBox && m_pCuller->IsBoxCulled(*a_ro.m_pWorldBox))
            return false;
        for (unsigned int u = 0; u < m_roLayer.m_vpAutoPasses.GetLength(); ++u)
            if (m_roLayer.m_vpAutoPasses[u]->CanAddObject(a_ro))
            {
                m_roLayer.m_vpAutoPasses[u]->AddObject(a_ro, nullptr);
                ++m_uTaken;
                return true;
            }
        return false;
    }
    qCRenderLightConfig const* GetLightConfig() const override { return nullptr; }
    qCMaterial* GetErrorMaterial() const override { return nullptr; }
    qCCamera const* GetCamera() const override { return nullptr; }
    qIRenderCuller const* GetCuller() const override { return m_pCuller; }

    qCViewRenderLayer& m_roLayer;
    qIRenderCuller const* m_pCuller;
    unsigned int m_uTaken = 0;
};

// Two triangles from (0, 0, z) to (1, 1, z); the box is the caller's to compute.
inline void qGlTestQuad(qCMeshBuffer& a_ro, float a_fZ = 0.0f)
{
    qSTriangleMesh& rMesh = *a_ro.GrabSingle();
    rMesh.m_vVertices.SetLength(4, false);
    float const afCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (unsigned int u = 0; u < 4; ++u)
    {
        rMesh.m_vVertices[u] = qSVertex();
        rMesh.m_vVertices[u].m_v3Position = qCVec3(afCorners[u][0], afCorners[u][1], a_fZ);
    }
    qSTriangle oA, oB;
    oA.Set(0, 1, 2);
    oB.Set(0, 2, 3);
    rMesh.m_vTriangles.AddParam(oA);
    rMesh.m_vTriangles.AddParam(oB);
}
