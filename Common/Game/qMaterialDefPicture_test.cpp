// What a person sees of a definition's edit, on the software rasteriser: a
// quad in the top-left quarter drawn with a material whose shader colours it
// by "u_Tint" (a graph input, white by default). Setting the tint to red
// through the definition shows red at the next draw, with no reload; the rest
// of the frame keeps the clear colour.
#include <gtest/gtest.h>

#include <string>

#include "Common/Game/qMaterialDef.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qTextSaver.h"

namespace
{
// With identity matrices in the context and the primitive, modelViewProj leaves positions
// unchanged, so the quad's coordinates are already clip space.
constexpr char c_szMdpTintVertex[] =
    "in vec3 position;\n"
    "uniform mat4 modelViewProj;\n"
    "void main() { gl_Position = modelViewProj * vec4(position, 1.0); }\n";
// Writes the uniform straight to the output, so the pixel read back is the tint itself, with no
// lighting or texture in between.
constexpr char c_szMdpTintFragment[] =
    "uniform vec4 u_Tint;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = u_Tint; }\n";
} // namespace

// Sets up a real module, a small shader archive and the quad. SetUp returns early without a
// context and can stop at a failed assertion, so TearDown checks how far it came before undoing
// anything.
class qCMaterialDefPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Tint.gl.vx", c_szMdpTintVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Tint.gl.px", c_szMdpTintFragment);
        {
            // The graph file is what the definition reads to learn that "u_Tint" is a colour
            // input; the two GLSL sources written above are what gets drawn. The name must be the
            // same in both.
            qCPixelShaderFxGraph oGraph;
            oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugColor>(), "u_Tint"_qs);
            qCTextSaver oSaver;
            ASSERT_TRUE(oSaver.Open((m_oFolder / "@shaders/Tint.px.ot").c_str())
                        && oSaver.ProcessObjectAndPointers(oGraph, "ShaderGraph") && oSaver.Close());
        }
        // Written before the managers start, because ScanArchives is handed this path.
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        // The library manager takes a pointer to the archive manager, so it starts after it and
        // TearDown shuts it down first.
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
        m_oStates.Init();
        // A global pointing at a fixture member; TearDown clears it before the fixture goes away.
        g_pCurrentGlStates = &m_oStates;
        // The top-left quarter of the view in clip space.
        m_oQuad.Lock();
        qSTriangleMesh& rMesh = *m_oQuad.GrabSingle();
        qCTVector<qSVertex>& rv = rMesh.SetVertexCount(4);
        // Bit 0 of i picks x and bit 1 picks y, giving (-1, 1), (0, 1), (-1, 0) and (0, 0) for
        // vertices 0 to 3.
        for (unsigned int i = 0; i < 4; ++i)
            rv[i].m_v3Position = qCVec3((i & 1) != 0 ? 0.0f : -1.0f, (i & 2) != 0 ? 0.0f : 1.0f, 0.0f);
        qCTVector<qSTriangle>& rt = rMesh.SetTriangleCount(2);
        // The two triangles share the edge between vertices 1 and 2 and wind the same way.
        rt[0].Set(0, 2, 1);
        rt[1].Set(1, 2, 3);
        m_oQuad.InvalidateAllLockFlags();
        m_oQuad.Unlock();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(m_oQuad));
    }
    void TearDown() override
    {
        if (m_pModule)
        {
            if (g_pCurrentGlStates == &m_oStates)
                g_pCurrentGlStates = nullptr;
            m_pModule->UninstallMeshBuffer(m_oQuad);
            // The definition's hold on the material is dropped before the libraries flush, while
            // the managers and the module still exist to release it.
            m_oDefinition.m_pDisplayedMaterial._Set(nullptr);
            g_oMaterialLibrary.FlushPendingResources();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            if (m_bScanned)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    // Draws one frame with the material the definition shows at this moment and reads it back. If
    // no variant is found or the effect does not bind, the frame keeps the clear colour and the
    // caller's colour checks fail.
    qSTestImage Draw()
    {
        qCMaterial& rMaterial = *m_oDefinition.GetDisplayedMaterial();
        qCRenderContext oContext(qCMatrix4::Identity, qCMatrix4::Identity);
        g_oGl.Viewport(0, 0, c_iWidth, c_iHeight);
        g_oGl.ClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        static qCBox3 const s_oEverywhere(qCVec3(-100.0f), qCVec3(100.0f));
        qCDrawPrimitiveEx o;
        o.m_pMeshData = &m_oQuad;
        o.m_pMaterial = &rMaterial;
        o.m_pWorldMatrix = &qCMatrix4::Identity;
        o.m_pWorldBox = &s_oEverywhere;
        o.m_bUnlit = true;
        // Must come before the effect is set up, which takes its variant from the primitive.
        o.SelectShaderVariant(oContext);
        EXPECT_NE(o.m_pShaderVariant, nullptr);
        qCRenderEffect oEffect;
        oEffect.m_pVariant = o.m_pShaderVariant;
        if (o.m_pShaderVariant && oEffect.Bind())
        {
            m_pModule->ApplyMaterial(rMaterial, oEffect);
            m_pModule->ApplyPrimitiveParams(rMaterial, o, oContext, oEffect);
            m_pModule->DrawPrimitive(o, &oContext, &oEffect);
            m_pModule->UnApplyMaterial(rMaterial);
            oEffect.Unbind();
        }
        return ReadFrame();
    }

    qCGlStates m_oStates;
    qCMeshBuffer m_oQuad;
    qCMaterialDef m_oDefinition;
    bool m_bScanned = false;
};

TEST_F(qCMaterialDefPictureTest, ATintSetThroughTheDefinitionShowsAtTheNextDraw)
{
    qCTResourcePtr<qCMaterial> const p = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
        qCRscRequest::DefaultMaterial);
    p->SetShaderRef(qCTResourceRef<qCShader>("shaders"_qs, "Tint.px.ot"_qs));
    // Without culling the quad shows whichever way its triangles face.
    p->SetFaceCulling(qCMaterial::NoCulling);
    // Binding builds the parameter list from the shader's graph, so the shader has to be set
    // before this call for "u_Tint" to be found.
    m_oDefinition.SetDisplayedMaterial(p);
    auto* const pTint = dynamic_cast<qCMaterialDefParamColor*>(m_oDefinition.m_oParams._FindParamDef("u_Tint"_qs));
    ASSERT_NE(pTint, nullptr);

    // Probes inside the quarter and in each other quarter.
    int const aiInside[2] = {c_iWidth / 4, c_iHeight / 4};
    int const aaiOutside[3][2] = {{c_iWidth * 3 / 4, c_iHeight / 4}, {c_iWidth / 4, c_iHeight * 3 / 4},
                                  {c_iWidth * 3 / 4, c_iHeight * 3 / 4}};
    // Inside, three channels are compared; outside, red is enough, since white and red tints both
    // have 255 there. The clear colour gives 0.25 * 255 = 63.75, hence 64, and the margin of 2
    // absorbs rounding.
    auto fnCheck = [&](qSTestImage const& a_oFrame, int a_iR, int a_iG, int a_iB)
    {
        uint8_t const* const pIn = a_oFrame.At(aiInside[0], aiInside[1]);
        EXPECT_NEAR(pIn[0], a_iR, 2);
        EXPECT_NEAR(pIn[1], a_iG, 2);
        EXPECT_NEAR(pIn[2], a_iB, 2);
        for (auto const& r : aaiOutside)
            EXPECT_NEAR(a_oFrame.At(r[0], r[1])[0], 64, 2) << r[0] << ", " << r[1];
    };
    fnCheck(Draw(), 255, 255, 255);             // the graph's white
    // The editor setter tells the list, the list tells the definition, and the definition writes
    // the value into the material already shown. The plain SetValue would leave the next frame
    // white.
    pTint->UiSetValue(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_oDefinition.GetDisplayedMaterial().Get(), p.Get()) << "the same material, no reload";
    fnCheck(Draw(), 255, 0, 0);
}
