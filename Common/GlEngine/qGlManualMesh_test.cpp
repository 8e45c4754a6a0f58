// Manual meshes on the software rasteriser, seen from above: a ring shading
// from its inner to its outer colour, an arc framed by its two borders, an
// arrow and a vision fan, half transparent, against a reviewed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qManualMesh.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderStates.h"

namespace
{
// The vertex colour goes straight through to the pixel, so the picture shows the colours and alpha
// that the mesh builders wrote into the vertices.
constexpr char c_szManualMeshVertex[] =
    "in vec3 position;\n"
    "in vec4 inColor;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec4 v_color;\n"
    "void main() { v_color = inColor; gl_Position = modelViewProj * vec4(position, 1.0); }\n";
constexpr char c_szManualMeshFragment[] =
    "in vec4 v_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = v_color; }\n";
} // namespace

// SetUp builds one shader and one blended material that all four meshes share, _Draw sends a
// single mesh through the module, and TearDown takes everything apart in dependency order. The
// meshes must be built before _Draw, which dereferences their buffer.
class qCGlManualMeshTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // Without a context the shader and material stay unset, which is why TearDown does its own
        // clean-up only behind a check of m_pModule.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/VxColor.gl.vx", c_szManualMeshVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/VxColor.gl.px", c_szManualMeshFragment);
        m_pShader = qCShader::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()), qCRscRequest::Default);
        m_oEntry.m_oName.SetName("VxColor.px.ot"_qs);
        // The shader holds a plain pointer to this fixture member, so TearDown has to clear it
        // before the entry goes away.
        m_pShader->m_pArchiveEntry = &m_oEntry;
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
            qCRscRequest::Default);
        m_pMaterial->m_pShader = m_pShader;
        m_pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Blend;
        // With culling off, the winding of the triangles cannot hide a mesh from the camera above.
        m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        m_oStates.Init();
        // The global now points into the fixture and must not outlive it.
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (m_pModule)
        {
            for (qCManualMesh* p : {&m_oRing, &m_oArc, &m_oArrow, &m_oFan})
            {
                // A mesh that was never built has no buffer to uninstall. Uninstalling comes
                // before Destroy because the buffer is reached through the mesh.
                if (p->m_pMeshBuffer.Get())
                    m_pModule->UninstallMeshBuffer(*p->m_pMeshBuffer);
                p->Destroy();
            }
            if (g_pCurrentGlStates == &m_oStates)
                g_pCurrentGlStates = nullptr;
            // The material refers to the shader, so it is let go first. The libraries are flushed
            // only after both references are gone, and the module's resources are freed last.
            m_pMaterial._Set(nullptr);
            m_pShader->ClearAllVariants();
            m_pShader->m_pArchiveEntry = nullptr;
            m_pShader._Set(nullptr);
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    void _Draw(qCManualMesh& a_ro, qCVec3 const& a_vAt, qCRenderContext& a_roContext)
    {
        qCMeshBuffer& rBuffer = *a_ro.m_pMeshBuffer;
        // A failed ASSERT leaves only _Draw; the test carries on with the next mesh and the
        // picture comparison.
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(rBuffer));
        qCMatrix4 mWorld;
        // Row 3 carries the translation, so a mesh built around the origin lands at a_vAt.
        mWorld.SetRow(3, a_vAt);
        static qCBox3 const s_oEverywhere(qCVec3(-100.0f), qCVec3(100.0f));
        qCDrawPrimitiveEx o;
        o.m_pMeshData = &rBuffer;
        o.m_pMaterial = m_pMaterial.Get();
        o.m_pWorldMatrix = &mWorld;
        o.m_pWorldBox = &s_oEverywhere;
        o.m_bUnlit = true;
        // Needs the material set above, and fills in the variant that the effect takes over before
        // Bind.
        o.SelectShaderVariant(a_roContext);
        qCRenderEffect oEffect;
        oEffect.m_pVariant = o.m_pShaderVariant;
        ASSERT_TRUE(oEffect.Bind());
        m_pModule->ApplyMaterial(*m_pMaterial, oEffect);
        m_pModule->ApplyPrimitiveParams(*m_pMaterial, o, a_roContext, oEffect);
        m_pModule->DrawPrimitive(o, &a_roContext, &oEffect);
        m_pModule->UnApplyMaterial(*m_pMaterial);
        oEffect.Unbind();
    }

    qCGlStates m_oStates;
    qCArchiveEntry m_oEntry;
    qCTResourcePtr<qCShader> m_pShader;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    // Declared before the meshes, so it is destroyed after them; each gets it as parent in Init.
    qCBasic3dGraphNode m_oParent;
    qCManualMesh m_oRing, m_oArc, m_oArrow, m_oFan;
};

TEST_F(qCGlManualMeshTest, RingBorderedArcArrowAndFanSeenFromAbove)
{
    // The material reference stays empty here because _Draw puts the shared material on the
    // primitive itself.
    for (qCManualMesh* p : {&m_oRing, &m_oArc, &m_oArrow, &m_oFan})
        p->Init(m_oParent, qCTResourceRef<qCMaterial>(), "Test"_qs, nullptr);
    m_oRing.BuildFlatCircleMesh(qCVec3(0, 0, 0), 1.0f, 0.5f, 24, 0.0f, 1.0f, false, 0.0f, qCColor(1, 0, 0, 1),
                                qCColor(1, 1, 0, 0.5f));
    m_oArc.BuildArcMeshWithBorder(qCVec3(0, 0, 0), 0.3f, 1.3f, 0.3f, 2.2f, 0.3f, 0.25f, 0.2f, 0.25f, 32,
                                  qCColor(0, 1, 1, 0.8f));
    m_oArrow.BuildFlatArrowMesh(qCVec3(0, 0, 0), qCVec3(2.5f, 0, 1.0f), 0.6f, qCColor(0, 1, 0, 0.7f));
    qCTVector<qCVec2> vPoints;
    // Each point lies at angle f, measured from the second axis towards the first, at a distance
    // of 1 + 0.3 f. The outline therefore widens from 0.82 at -0.6 to 1.6 at 2.0, which makes a
    // mirrored or reversed fan visible.
    for (float f : {-0.6f, 0.0f, 0.5f, 1.3f, 2.0f})
        vPoints.AddParam(qCVec2(std::sin(f), std::cos(f)) * (1.0f + 0.3f * f));
    m_oFan.BuildLosMesh(vPoints, 1.5f, qCColor(1, 0.5f, 1, 0.6f));

    // From above, z up the screen (world x then runs to the left).
    qCCamera oCamera;
    oCamera.SetPos(qCVec3(0, 12, 0));
    // The camera looks straight down the y axis, so up has to be another axis; y would be parallel
    // to the view.
    oCamera.SetRequiredUp(qCVec3(0, 0, 1));
    oCamera.SetLookAt(qCVec3(0, 0, 0), true);
    // From a height of 12, 40 degrees cover 2 * 12 * tan(20°), about 8.7 units of z at ground
    // level, or roughly 4.4 either side of the centre.
    oCamera.SetHeightFovInDegree(40.0f);
    qCMatrix4 mView, mProjection;
    oCamera.ComputeViewMatrix(mView);
    oCamera.ComputeProjectionMatrix(qCUInt2(c_iWidth, c_iHeight), mProjection, false, false);
    qCRenderContext oContext(mView, mProjection);
    g_oGl.Viewport(0, 0, c_iWidth, c_iHeight);
    g_oGl.ClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qCRenderStates oStates;
    oStates.m_uBlendMode = 1;
    m_pModule->ApplyRenderStates(oStates);
    // Each mesh gets its own quarter of the picture. As x runs to the left, the ring at x -3.5, z
    // 1.3 appears upper right and the fan at x 3.0, z -1.6 lower left.
    _Draw(m_oRing, qCVec3(-3.5f, 0, 1.3f), oContext);
    _Draw(m_oArc, qCVec3(2.5f, 0, 1.0f), oContext);
    _Draw(m_oArrow, qCVec3(-4.5f, 0, -2.2f), oContext);
    _Draw(m_oFan, qCVec3(3.0f, 0, -1.6f), oContext);
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ManualMeshes.png", "ManualMeshes"));
}
