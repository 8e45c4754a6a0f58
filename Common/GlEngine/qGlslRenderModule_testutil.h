// Test support for the GLSL module (never in the program): a context, a
// GLSL module on it, a resource root in a fresh folder and shaders whose
// sources the test writes there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Basis/qCamera.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

// A full-screen triangle from the vertex index alone, with its UVs.
inline constexpr char c_szFullScreenVertex[] =
    "out vec2 v_uv;\n"
    "void main()\n"
    "{\n"
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    v_uv = p * 0.5 + 0.5;\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// The top-left quarter of the viewport, a strip of four vertices from the
// vertex index alone.
inline constexpr char c_szTopLeftQuadVertex[] =
    "void main()\n"
    "{\n"
    "    gl_Position = vec4((gl_VertexID & 1) == 1 ? 0.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : 0.0, 0.0, 1.0);\n"
    "}\n";
inline constexpr char c_szColorFragment[] =
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = u_color; }\n";

// Draws vertices without attributes with whatever program is bound.
inline void qGlDrawVertices(GLenum a_eMode, GLsizei a_iCount)
{
    GLuint uVao = 0;
    g_oGl.GenVertexArrays(1, &uVao);
    g_oGl.BindVertexArray(uVao);
    g_oGl.DrawArrays(a_eMode, 0, a_iCount);
    g_oGl.BindVertexArray(0);
    g_oGl.DeleteVertexArrays(1, &uVao);
}
// The full-screen triangle (c_szFullScreenVertex) with whatever program is bound.
inline void qGlDrawFullScreenTriangle() { qGlDrawVertices(GL_TRIANGLES, 3); }

// A shader resource of the "@shaders" tree and one variant of it.
class qCGlslTestShader
{
public:
    qCGlslTestShader(std::string const& a_sStreamId, unsigned long long a_uKey)
    {
        m_oEntry.m_oName.SetName(qCTStr<char>(a_sStreamId.c_str()));
        m_oShader.m_pArchiveEntry = &m_oEntry;
        m_oVariant.m_pShader = &m_oShader;
        m_oVariant.m_oKey.SetFromProgramUid(a_uKey);
    }
    qCArchiveEntry m_oEntry;
    qCShader m_oShader;
    qCShaderVariant m_oVariant;
};

class qCGlslModuleTest : public qCGlContextTest
{
protected:
    void SetUp() override
    {
        qCGlContextTest::SetUp();
        if (!HasContext())
            return;
        ASSERT_FALSE(m_oFolder.Path().empty());
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_oFolder.Path().c_str());
        std::filesystem::create_directories(m_oFolder / "@shaders");
        m_bOldCooked = qCRenderSettings::Get().m_bCookedVariants;
        qCRenderSettings::Grab().m_bCookedVariants = false;
        g_oGl.Viewport(0, 0, m_iFrameWidth, m_iFrameHeight);
    }
    void TearDown() override
    {
        for (auto& rpShader : m_vpShaders)
            if (m_pModule)
                m_pModule->UninstallShaderVariant(rpShader->m_oVariant);
        m_vpShaders.clear();
        // What the test released is destroyed while its module lives: the
        // module's objects behind those resources must not outlive it. So is
        // what nobody holds in the file lists, the libraries' default
        // resources among them (the module's own resources ask for the
        // default texture and font): left installed, one would carry this
        // context's record into the next test's module, and lose it when
        // destroyed without one.
        if (m_pModule)
        {
            qILibrary* const apLibraries[] = {&g_oMaterialLibrary, &g_oShaderLibrary, &g_oShaderVariantLibrary,
                                              &g_oFontLibrary, &g_oTextureLibrary, &g_oMeshBufferLibrary};
            for (bool bFlushed = true; bFlushed;)
            {
                bFlushed = false;
                for (qILibrary* p : apLibraries)
                    bFlushed = p->FlushPendingResources() + p->FlushFileResources() != 0 || bFlushed;
            }
            for (qILibrary* p : apLibraries)
                EXPECT_TRUE(!p->m_pDefaultResource || p->m_pDefaultResource->m_uInstallState == 0)
                    << "the default " << p->GetResourceMetaClass()->GetName().m_sz
                    << " stays installed on a module that goes";
        }
        m_pModule.reset();
        if (HasContext())
        {
            g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
            qCRenderSettings::Grab().m_bCookedVariants = m_bOldCooked;
        }
        qCGlContextTest::TearDown();
    }

    // The test folder as the resource tree, without the resource cache; and
    // its end, which a test's TearDown calls after releasing its resources.
    void ScanFolder()
    {
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
    }
    void ShutDownFolder()
    {
        if (!m_bScanned)
            return;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_bScanned = false;
    }

    // The module, initialised on the context, with the settings text as its
    // configuration file ("" for none).
    qCGlslRenderModule& Module(std::string const& a_sSettings = "")
    {
        m_pModule = std::make_unique<qCGlslRenderModule>();
        if (!a_sSettings.empty())
        {
            qCTestFolder::Write(m_oFolder / "EngineSettings.ini", a_sSettings);
            m_oConfig.Open(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
            m_pModule->m_pConfigFile = &m_oConfig;
        }
        m_pModule->InitializeModule();
        return *m_pModule;
    }
    // Sources beside "@shaders/<name>.px.ot": name.gl.vx (unless null) and name.gl.px.
    qCShaderVariant& Shader(std::string const& a_sName, char const* a_szVertex, char const* a_szFragment,
                            unsigned long long a_uKey = 0)
    {
        if (a_szVertex)
            qCTestFolder::Write(m_oFolder / ("@shaders/" + a_sName + ".gl.vx"), a_szVertex);
        if (a_szFragment)
            qCTestFolder::Write(m_oFolder / ("@shaders/" + a_sName + ".gl.px"), a_szFragment);
        m_vpShaders.push_back(std::make_unique<qCGlslTestShader>(a_sName + ".px.ot", a_uKey));
        return m_vpShaders.back()->m_oVariant;
    }
    // The shaders the program ships, beside the test's own in "@shaders".
    void CopyShippedShaders()
    {
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), std::filesystem::path(m_oFolder / "@shaders") / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The frame, top row first.
    qSTestImage ReadFrame()
    {
        g_oGl.ReadBuffer(GL_BACK);          // the module starts with no read buffer
        return qReadFramebuffer(m_iFrameWidth, m_iFrameHeight);
    }
    // The archive's entry for the stream (listed first when missing).
    static qCArchiveEntry const* Entry(qCResourceRef const& a_roRef)
    {
        qCArchive* const pArchive = g_oArchiveManager.FindArchive(a_roRef.m_sArchiveId, false);
        if (!pArchive)
            return nullptr;
        if (!pArchive->FindEntry(a_roRef.m_sStreamId))
            pArchive->AddEntry(qCTStr<char>(), a_roRef.m_sStreamId);
        return g_oArchiveManager.FindArchiveEntry(a_roRef);
    }
    // A scene graph through one "scene" layer (opaque, transparent and, when
    // asked, additive passes) from the camera over a view cleared to the
    // colour, read back.
    qSTestImage DrawScenePicture(qCSceneGraph& a_roGraph, qCCamera& a_roCamera, int a_iWidth, int a_iHeight,
                                 qCColor const& a_cClear, bool a_bAdditive = false)
    {
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        if (a_bAdditive)
            pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&a_roCamera);
        pLayer->m_bNoColorClear = true;
        pLayer->m_bNoDepthClear = true;
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(&a_roGraph);
        qCGfxView oView;
        oView.SetSize(qCUInt2(unsigned(a_iWidth), unsigned(a_iHeight)));
        m_pModule->BeginRenderingOnView(oView);
        m_pModule->Clear(a_cClear, true, true, false);
        m_pModule->EndRenderingOnView(oView);
        oPipeline.Render(oView);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(a_iWidth, a_iHeight);
        oPipeline.SetDefaultSceneGraph(nullptr);
        return o;
    }
    void DrawFullScreenTriangle() { qGlDrawFullScreenTriangle(); }
    void DrawTopLeftQuad() { qGlDrawVertices(GL_TRIANGLE_STRIP, 4); }     // with c_szTopLeftQuadVertex
    // u_color of the bound variant.
    void SetColor(qCShaderVariant& a_roVariant, qCVec4 const& a_vColor)
    {
        qCShaderParamSet oParams;
        oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(a_vColor);
        m_pModule->ApplyParamsToShaderVariant(a_roVariant, oParams, qIRenderModule::qCParamApplyHint());
    }

    qCTestFolder m_oFolder;
    qCConfigFile m_oConfig;
    std::unique_ptr<qCGlslRenderModule> m_pModule;
    std::vector<std::unique_ptr<qCGlslTestShader>> m_vpShaders;
    qCTString<char> m_sOldRoot;
    bool m_bOldCooked = false;
    bool m_bScanned = false;
};
