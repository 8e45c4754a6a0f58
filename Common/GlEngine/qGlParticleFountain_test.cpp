// Scene "fountain": a point emitter (seed 7, 60 a second, up at 3 m/s, lives
// of 1 to 2 s) drawn by a billboard renderer with the sample particle
// material (additive, white texture) from a temporary resource tree, its
// effect settings saved and loaded back, stepped at a fixed 1/30 s on the
// software rasteriser. References at frames 10 and 30; the records repeat
// from run to run; light falls only where the speeds and lives allow; three
// small fountains draw as one merged primitive and as they do unmerged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qParticleSample_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// The view: x in [-8, 8], y in [-0.5, 8.5] (twenty pixels a metre), z in [-5, 5].
constexpr float c_fFountainHalfX = 8.0f, c_fFountainHalfY = 4.5f, c_fFountainCentreY = 4.0f, c_fFountainHalfZ = 5.0f;
constexpr float c_fFountainDt = 1.0f / 30.0f;

constexpr char c_szFountainVertex[] =
    "in vec3 position;\n"
    "in vec4 inColor;\n"
    "in vec2 inUVs;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec4 v_color;\n"
    "out vec2 v_uv;\n"
    "void main() { v_color = inColor; v_uv = inUVs; gl_Position = modelViewProj * vec4(position, 1.0); }\n";
constexpr char c_szFountainFragment[] =
    "uniform sampler2D u_texture;\n"
    "in vec4 v_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = textureLod(u_texture, v_uv, 0.0) * v_color; }\n";   // the sample has no stored mips

// Clears to a dark slate, then draws its passes with its own camera.
class qCFountainLayer : public qCGlTestViewLayer
{
public:
    qCFountainLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, -c_fFountainCentreY, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fFountainHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fFountainHalfY, 0.0f));
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 1.0f / c_fFountainHalfZ));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -2.0f));
        AddDefaultAdditivePass();
        SetEnabled(true);
        SetContexts();
    }
    void Render(qCRenderPipeline&, qCGfxView const& a_roView) override
    {
        qIRenderModule& r = *qIRenderModule::Get();
        r.PrepareRender(*this, a_roView);
        r.Clear(qCColor(0.15f, 0.15f, 0.25f, 1.0f), true, true, false);
        r.SetProjection(m_oProjection);
        r.SetModelView(m_oView);
        for (unsigned int u = 0; u < GetPassCount(); ++u)
            GetPass(u)->_Render();
        r.EndRender(*this, a_roView);
    }
};

// Emitters on nodes of one graph with its own scheduler.
struct qSFountainScene
{
    qSFountainScene() { m_oGraph.SetEditorMode(); }
    ~qSFountainScene()
    {
        for (qCParticlesEmitter3dObject* p : m_vpEmitters)
        {
            p->GetNode()->DetachAllObject();
            delete p;
        }
    }
    qCParticlesEmitter3dObject& Add(qC3dParticleEffectSetting const& a_roSettings, float a_fX)
    {
        qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(a_fX, 0.0f, 0.0f));
        pNode->SetLocalTransform(m);
        pNode->ComputeWorldTransform();
        m_oGraph.GrabRootNode().AttachChild(*pNode);
        qCParticlesEmitter3dObject* const p = new qCParticlesEmitter3dObject();
        pNode->AttachObject(*p);
        a_roSettings.SynchronizeRuntimePool(p->m_oEffect);
        p->SetAllowAutoEmit(true);
        p->StartEmit(m_oTime);
        m_vpEmitters.push_back(p);
        return *p;
    }
    void Step(unsigned int a_uFrames)
    {
        for (unsigned int u = 0; u < a_uFrames; ++u)
        {
            m_oTime.Increment(c_fFountainDt);
            m_oGraph.StepRun(m_oTime);      // its scheduler, then the queued renderability changes
        }
    }
    // What a view hands its handler: the graph's emitters, then the merged batches.
    void Insert(qIDrawPrimitiveHandler& a_roHandler)
    {
        qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(3);
        qCSceneGraphRenderCache::SetInsertFunction(3, &qCParticlesEmitter3dObject::_InsertFromRenderCache);
        m_oGraph.ClearParticlesMerger();
        m_oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(a_roHandler);
        m_oGraph.GetParticlesMerger()->InsertPrimitives(a_roHandler);
        qCSceneGraphRenderCache::SetInsertFunction(3, pfKept);
    }

    qCSceneGraph m_oGraph;
    std::vector<qCParticlesEmitter3dObject*> m_vpEmitters;
    qSTime m_oTime;
};
} // namespace

class qCGlParticleFountainTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.vx", c_szFountainVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.px", c_szFountainFragment);
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.px.ot", "");
        qAddParticleSampleSources(std::filesystem::path(m_oFolder.Path()));
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
        ASSERT_TRUE(qWriteParticleSample());
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        _qResetParticleEmitterGenerators();

        // The settings go through the object-file writer and back.
        qC3dParticleEffectSetting oMade;
        qC3dParticleEmitterPointSettings* const pPoint = static_cast<qC3dParticleEmitterPointSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
        pPoint->m_fEmissionRate = 60.0f;
        pPoint->m_vSpeedMean = qCVec3(0.0f, 3.0f, 0.0f);
        pPoint->m_vSpeedBias = qCVec3(1.0f, 0.5f, 1.0f);
        pPoint->m_oLife = qCFloatInterval{1.0f, 2.0f};
        pPoint->m_oSize = qCFloatInterval{0.1f, 0.2f};
        pPoint->m_cInitialColor = qCColor(0.9f, 0.5f, 0.2f, 0.6f);
        oMade.m_oEmitSettings.AddSetting(*pPoint);
        qI3dBillboardParticleRendererSettings* const pBillboard = static_cast<qI3dBillboardParticleRendererSettings*>(
            qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObject());
        pBillboard->m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
        oMade.m_oRenderSettings.AddSetting(*pBillboard);
        oMade.m_uSeed = 7;
        std::string const s = SaveBinary(oMade);
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), m_oSettings));
        ASSERT_EQ(m_oSettings.m_oRenderSettings.GetCount(), 1u);
        qI3dBillboardParticleRendererSettings const& rLoaded =
            static_cast<qI3dBillboardParticleRendererSettings const&>(m_oSettings.m_oRenderSettings.Get(0));
        ASSERT_NE(rLoaded.m_pMaterial.Get(), nullptr);
        ASSERT_EQ(rLoaded.m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_oSettings.m_oEmitSettings.Clear();
            m_oSettings.m_oEmitSettings.m_vpSettings.Clear();
            m_oSettings.m_oRenderSettings.Clear();
            m_oSettings.m_oRenderSettings.m_vpSettings.Clear();
            g_oParticleTankLibrary.FlushPendingResources();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            if (m_bScanned)
            {
                g_oLibraryManager.ShutDown();
                g_oArchiveManager.ShutDown();
            }
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    qSTestImage Draw(qSFountainScene& a_roScene)
    {
        qCRenderPipeline oPipeline;
        qCFountainLayer* const pLayer = new qCFountainLayer;
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        qCGlTestPassHandler oHandler(*pLayer);
        a_roScene.Insert(oHandler);
        m_uTaken = oHandler.m_uTaken;
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iWidth, c_iHeight));
        oPipeline.Render(oView);
        qSTestImage oFrame = ReadFrame();
        oPipeline.RemoveLayer(*pLayer);
        delete pLayer;
        return oFrame;
    }
    // The pixel column and row of a world point.
    static int Column(float a_fX) { return int((a_fX / c_fFountainHalfX + 1.0f) * 0.5f * float(c_iWidth)); }
    static int Row(float a_fY) { return int((1.0f - (a_fY - c_fFountainCentreY) / c_fFountainHalfY) * 0.5f * float(c_iHeight)); }

    // Pixels brighter than the clear colour in the rectangle, ends included.
    static unsigned int LitIn(qSTestImage const& a_roFrame, int a_iLeft, int a_iRight, int a_iTop, int a_iBottom)
    {
        unsigned int u = 0;
        for (int y = a_iTop; y <= a_iBottom; ++y)
            for (int x = a_iLeft; x <= a_iRight; ++x)
                u += a_roFrame.At(x, y)[0] > 60;
        return u;
    }

    qCGlStates m_oStates;
    bool m_bScanned = false;
    qC3dParticleEffectSetting m_oSettings;
    unsigned int m_uTaken = 0;
};

TEST_F(qCGlParticleFountainTest, ARisingSprayAtFrames10And30)
{
    if (IsSkipped())
        GTEST_SKIP();
    std::vector<qCParticleTankSprite> vFirstRun;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        _qResetParticleEmitterGenerators();
        qSFountainScene oScene;
        qCParticlesEmitter3dObject& rEmitter = oScene.Add(m_oSettings, 0.0f);
        oScene.Step(10);
        EXPECT_EQ(rEmitter.m_pTank->m_uLivingCount, 20u);   // two a frame, none old enough to die
        if (iRun == 0)
        {
            qSTestImage const oFrame = Draw(oScene);
            EXPECT_EQ(m_uTaken, 1u);
            EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ParticleFountain10.png",
                                             "ParticleFountain10"));
        }
        oScene.Step(20);
        qCParticleTank const& rTank = *rEmitter.m_pTank;
        if (iRun == 1)
        {
            ASSERT_EQ(rTank.m_uLivingCount, vFirstRun.size());
            EXPECT_EQ(std::memcmp(&rTank.m_vSprites[0], vFirstRun.data(), vFirstRun.size() * sizeof(qCParticleTankSprite)), 0);
            continue;
        }
        vFirstRun.assign(&rTank.m_vSprites[0], &rTank.m_vSprites[0] + rTank.m_uLivingCount);
        EXPECT_GT(rTank.m_uLivingCount, 40u);
        qSTestImage const oFrame = Draw(oScene);
        EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ParticleFountain30.png",
                                         "ParticleFountain30"));
        // Light only where a particle can be after 1 s: |x| up to 1 m/s for 1 s,
        // y from 2.5 m/s to 3.5 m/s for at most 1 s, plus half a size.
        int const iLeft = Column(-1.1f) - 1, iRight = Column(1.1f) + 1;
        int const iTop = Row(3.6f) - 1, iBottom = Row(-0.1f) + 1;
        unsigned int uInside = 0, uOutside = 0;
        for (int y = 0; y < c_iHeight; ++y)
            for (int x = 0; x < c_iWidth; ++x)
            {
                uint8_t const* const p = oFrame.At(x, y);
                bool const bLit = p[0] > 60;
                bool const bBand = x >= iLeft && x <= iRight && y >= iTop && y <= iBottom;
                (bBand ? uInside : uOutside) += bLit;
            }
        EXPECT_GT(uInside, 50u);
        EXPECT_EQ(uOutside, 0u);
        // The newest particles crowd the nozzle.
        EXPECT_GT(LitIn(oFrame, Column(-0.3f), Column(0.3f), Row(0.5f), Row(0.0f)), 3u);
    }
}

TEST_F(qCGlParticleFountainTest, ThreeSmallFountainsMergeIntoOnePrimitive)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSFountainScene oScene;
    for (float fX : {-4.0f, 0.0f, 4.0f})
        oScene.Add(m_oSettings, fX);
    oScene.Step(10);
    for (qCParticlesEmitter3dObject* p : oScene.m_vpEmitters)
        ASSERT_EQ(p->m_pTank->m_uLivingCount, 20u);
    qCTestPrimitiveHandler oRecording;
    oScene.Insert(oRecording);
    ASSERT_EQ(oRecording.m_vPrimitives.size(), 1u);
    EXPECT_EQ(static_cast<qCParticleRenderData const*>(oRecording.m_vPrimitives[0].m_pParticleData)->m_pTank->m_uLivingCount,
              60u);
    qSTestImage const oMerged = Draw(oScene);
    EXPECT_EQ(m_uTaken, 1u);
    qCRenderSettings::Grab().m_bBillboardParticleMerging = false;
    oRecording.m_vPrimitives.clear();
    oScene.Insert(oRecording);
    EXPECT_EQ(oRecording.m_vPrimitives.size(), 3u);
    qSTestImage const oApart = Draw(oScene);
    qCRenderSettings::Grab().m_bBillboardParticleMerging = true;
    EXPECT_EQ(m_uTaken, 3u);
    EXPECT_TRUE(qMatchesReference(oMerged, oApart, "ParticleFountainsMerged"));
    // Each fountain shows at its own place.
    for (float fX : {-4.0f, 0.0f, 4.0f})
        EXPECT_GT(LitIn(oMerged, Column(fX - 0.5f), Column(fX + 0.5f), Row(1.2f), Row(0.0f)), 5u) << fX;
}
