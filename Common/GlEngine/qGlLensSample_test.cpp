// The sample lens flare of the resource tree: the material "Lens1.mat.ot" and
// the texture "Flare.png" of the archive "samples", with the "Lens" shader,
// found by name as the program finds them, and a halo drawn with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

// Copies the shipped shaders and the cooked samples into the test's own folder, scans it, and has
// a halo's settings load their material and texture from there. The fixture puts the files and the
// current GL state record in place before the test body; afterwards it flushes the resource
// libraries before it shuts the folder down and frees the module's resources. The test draws one
// frame of a single halo over a grey clear and compares a few pixels with sums worked out from the
// halo's colour.
class qCGlLensSampleTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        namespace fs = std::filesystem;
        std::string const sRoot = Q_RESOURCE_ROOT;
        CopyShippedShaders();
        // The recursive copy makes only the last folder of its target path, so the parent has to
        // exist first.
        fs::create_directories(m_oFolder / "_Cooking/samples");
        fs::copy(sRoot + "_Cooking/samples", m_oFolder / "_Cooking/samples", fs::copy_options::recursive);
        // Scanned only after both copies, so that the scan meets the shaders and the samples.
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            g_oMeshBufferLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    qCGlStates m_oStates;
};

TEST_F(qCGlLensSampleTest, TheSampleMaterialAndFlareLoadByNameAndDrawAHalo)
{
    qCRenderPipeline oPipeline;
    qCLensRenderLayer* const pLayer = new qCLensRenderLayer;
    oPipeline.AddLayer(*pLayer);
    {
        qCHaloLensFlareSettings oSettings;   // the sample material by default
        // Only a name so far: the pointers checked below are read after _LoadResources.
        oSettings.m_rrTexture = qCTResourceRef<qCTexture>("samples"_qs, "Flare.png"_qs);
        oSettings.m_oColor = qCColor(1.0f, 0.5f, 0.25f, 1.0f);
        oSettings._LoadResources();
        ASSERT_NE(oSettings.m_pMaterial.Get(), nullptr);
        ASSERT_NE(oSettings.m_pTexture.Get(), nullptr);
        EXPECT_EQ(oSettings.m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
        ASSERT_NE(oSettings.m_pMaterial->m_pShader.Get(), nullptr);
        EXPECT_EQ(oSettings.m_pTexture->GetWidth(), 64u);

        qCCamera oCamera;
        oCamera.SetPos(qCVec3(0, 0, 0));
        oCamera.SetLookAt(qCVec3(0, 0, 1), true);
        oCamera.SetHeightFovInDegree(60.0f);
        pLayer->m_pCamera = &oCamera;
        qCLensFlareRuntimePool oPool;
        auto* const pRuntime = static_cast<qCHaloLensFlareRuntime*>(oSettings.CreateRuntimeInstance());
        oPool.Add(*pRuntime);
        qSLensFlareEmissionParam oLight;
        oLight.m_vPosition = qCVec3(0, 0, 4);
        oLight.m_vDirection = qCVec3(0, 0, -1);
        struct qSLight
        {
            qSLensFlareEmissionParam* p;
            void Fill(qSLensFlareEmissionParam& a_ro) { a_ro = *p; }
        } oFill{&oLight};
        // The call keeps the address of oFill, which in turn points at oLight, so both must
        // outlive the render.
        oPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>(&oFill, &qSLight::Fill);
        oPool.AddToLayer(*pLayer, false);

        // 0.2 x 255 = 51 is the grey level that the sums below start from.
        g_oGl.ClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iWidth, c_iHeight));
        pLayer->Render(oPipeline, oView);
        qSTestImage const oFrame = ReadFrame();
        // Full at the centre (white flare times the colour, added), nothing
        // added past the disc's rim, and the rim soft.
        uint8_t const* const pCentre = oFrame.At(c_iWidth / 2, c_iHeight / 2);
        // Red saturates, 51 + 255 being cut to 255, so green and blue are the channels that show
        // the colour's scale.
        EXPECT_NEAR(pCentre[0], 255, 4);
        // Half of 255 added to the grey, about 178.
        EXPECT_NEAR(pCentre[1], 51 + 126, 6);
        EXPECT_NEAR(pCentre[2], 51 + 63, 6);
        EXPECT_NEAR(oFrame.At(5, 5)[0], 51, 2);
        uint8_t const* const pHalf = oFrame.At(c_iWidth / 2 + 10, c_iHeight / 2);
        EXPECT_GT(pHalf[0], 60);
        // Compared in green, since red may still be saturated this near the centre.
        EXPECT_LT(pHalf[1], pCentre[1]);
        // The pool leaves the layer here because it ends with this block, while the layer lives
        // on.
        oPool.RemoveFromLayer();
        oPool.Clear();
    }
    // Taken out before the delete, so the pipeline is not left with a dangling layer.
    oPipeline.RemoveLayer(*pLayer);
    delete pLayer;
}
