// Scene "swirl": a point emitter (seed 7) whose particles orbit a gravity
// point, turning from yellow to faint blue with a colour ramp, growing with a
// size ramp and spinning with self rotation, drawn by a billboard renderer
// with the sample particle material (additive, white texture) from a
// temporary resource tree, stepped at a fixed 1/30 s on the software
// rasteriser. Reference at frame 45; the arc bends round the point, the
// newest particles are yellow and the oldest blue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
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
constexpr float c_fSwirlHalfX = 8.0f, c_fSwirlHalfY = 4.5f, c_fSwirlCentreY = 4.0f, c_fSwirlHalfZ = 5.0f;
constexpr float c_fSwirlDt = 1.0f / 30.0f;

constexpr char c_szSwirlVertex[] =
    "in vec3 position;\n"
    "in vec4 inColor;\n"
    "in vec2 inUVs;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec4 v_color;\n"
    "out vec2 v_uv;\n"
    "void main() { v_color = inColor; v_uv = inUVs; gl_Position = modelViewProj * vec4(position, 1.0); }\n";
constexpr char c_szSwirlFragment[] =
    "uniform sampler2D u_texture;\n"
    "in vec4 v_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = textureLod(u_texture, v_uv, 0.0) * v_color; }\n";   // the sample has no stored mips

// Clears to a dark slate, then draws its passes with its own camera.
class qCSwirlLayer : public qCGlTestViewLayer
{
public:
    qCSwirlLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, -c_fSwirlCentreY, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fSwirlHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fSwirlHalfY, 0.0f));
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 1.0f / c_fSwirlHalfZ));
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
struct qSSwirlScene
{
    qSSwirlScene() { m_oGraph.SetEditorMode(); }
    ~qSSwirlScene()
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
            m_oTime.Increment(c_fSwirlDt);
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

class qCGlParticleSwirlTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.vx", c_szSwirlVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.px", c_szSwirlFragment);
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

        // The settings go through the object-file writer and back: a point
        // emitter at (3, 4) sending particles up at 3 m/s round a gravity
        // point at (0, 4) (about a circular orbit: 3^2 / 3 = 27 x 0.11),
        // yellow turning to faint blue, growing, spinning.
        qC3dParticleEffectSetting oMade;
        qC3dParticleEmitterPointSettings* const pPoint = static_cast<qC3dParticleEmitterPointSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
        pPoint->m_fEmissionRate = 15.0f;
        pPoint->m_vLocalOffset = qCVec3(3.0f, 4.0f, 0.0f);
        pPoint->m_fRandomRadius = 0.05f;
        pPoint->m_vSpeedMean = qCVec3(0.0f, 3.0f, 0.0f);
        pPoint->m_vSpeedBias = qCVec3(0.1f, 0.1f, 0.0f);
        pPoint->m_oLife = qCFloatInterval{2.0f, 2.0f};
        pPoint->m_oSize = qCFloatInterval{0.2f, 0.2f};
        oMade.m_oEmitSettings.AddSetting(*pPoint);
        qC3dParticleEffectorGravityPointSettings* const pGravity = static_cast<qC3dParticleEffectorGravityPointSettings*>(
            qCTRegisterClass<qC3dParticleEffectorGravityPointSettings>::MetaClass()->CreateObject());
        pGravity->m_v3PointPosition = qCVec3(0.0f, 4.0f, 0.0f);
        pGravity->m_fForce = 0.11f;
        oMade.m_oEffectorSettings.AddSetting(*pGravity);
        qC3dParticleEffectorColorRampSettings* const pColors = static_cast<qC3dParticleEffectorColorRampSettings*>(
            qCTRegisterClass<qC3dParticleEffectorColorRampSettings>::MetaClass()->CreateObject());
        pColors->m_oColorOverTime.SetOrInsertAt(0.0f, qCColor(0.8f, 0.6f, 0.05f, 0.8f));
        pColors->m_oColorOverTime.SetOrInsertAt(1.0f, qCColor(0.05f, 0.2f, 0.8f, 0.6f));
        oMade.m_oEffectorSettings.AddSetting(*pColors);
        qC3dParticleEffectorSizeRampSettings* const pSizes = static_cast<qC3dParticleEffectorSizeRampSettings*>(
            qCTRegisterClass<qC3dParticleEffectorSizeRampSettings>::MetaClass()->CreateObject());
        pSizes->m_oSizeOverTime.SetOrInsertAt(0.0f, 0.1f);
        pSizes->m_oSizeOverTime.SetOrInsertAt(1.0f, 0.4f);
        oMade.m_oEffectorSettings.AddSetting(*pSizes);
        oMade.m_oEffectorSettings.AddSetting(*static_cast<qC3dParticleEffectorSelfRotateSettings*>(
            qCTRegisterClass<qC3dParticleEffectorSelfRotateSettings>::MetaClass()->CreateObject()));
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
            m_oSettings.m_oEffectorSettings.Clear();
            m_oSettings.m_oEffectorSettings.m_vpSettings.Clear();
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
    qSTestImage Draw(qSSwirlScene& a_roScene)
    {
        qCRenderPipeline oPipeline;
        qCSwirlLayer* const pLayer = new qCSwirlLayer;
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
    static int Column(float a_fX) { return int((a_fX / c_fSwirlHalfX + 1.0f) * 0.5f * float(c_iWidth)); }
    static int Row(float a_fY) { return int((1.0f - (a_fY - c_fSwirlCentreY) / c_fSwirlHalfY) * 0.5f * float(c_iHeight)); }

    // Pixels brighter than the clear colour in the rectangle, ends included.
    static unsigned int LitIn(qSTestImage const& a_roFrame, int a_iLeft, int a_iRight, int a_iTop, int a_iBottom)
    {
        unsigned int u = 0;
        for (int y = a_iTop; y <= a_iBottom; ++y)
            for (int x = a_iLeft; x <= a_iRight; ++x)
                u += a_roFrame.At(x, y)[0] > 60 || a_roFrame.At(x, y)[2] > 100;
        return u;
    }

    // Red and blue summed over the lit pixels of the rectangle.
    static void Tint(qSTestImage const& a_roFrame, int a_iLeft, int a_iRight, int a_iTop, int a_iBottom, int& a_riRed,
                     int& a_riBlue)
    {
        a_riRed = a_riBlue = 0;
        for (int y = a_iTop; y <= a_iBottom; ++y)
            for (int x = a_iLeft; x <= a_iRight; ++x)
            {
                uint8_t const* const p = a_roFrame.At(x, y);
                if (p[0] > 60 || p[2] > 100)
                {
                    a_riRed += p[0];
                    a_riBlue += p[2];
                }
            }
    }

    qCGlStates m_oStates;
    bool m_bScanned = false;
    qC3dParticleEffectSetting m_oSettings;
    unsigned int m_uTaken = 0;
};

TEST_F(qCGlParticleSwirlTest, AnArcRoundTheGravityPointAtFrame45)
{
    if (IsSkipped())
        GTEST_SKIP();
    ASSERT_EQ(m_oSettings.m_oEffectorSettings.GetCount(), 4u);
    _qResetParticleEmitterGenerators();
    qSSwirlScene oScene;
    qCParticlesEmitter3dObject& rEmitter = oScene.Add(m_oSettings, 0.0f);
    oScene.Step(45);
    qCParticleTank const& rTank = *rEmitter.m_pTank;
    ASSERT_GT(rTank.m_uLivingCount, 20u);   // 15 a second for 1.5 s, none old enough to die
    // Every particle stays near its orbit of radius 3 about (0, 4).
    for (unsigned int u = 0; u < rTank.m_uLivingCount; ++u)
    {
        qCVec3 const d = rTank.m_vSprites[u].m_v3Pos - qCVec3(0.0f, 4.0f, 0.0f);
        EXPECT_NEAR(d.GetNorm(), 3.0f, 0.5f) << u;
    }
    qSTestImage const oFrame = Draw(oScene);
    EXPECT_EQ(m_uTaken, 1u);
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ParticleSwirl45.png",
                                     "ParticleSwirl45"));
    // After 1.5 s the arc has turned about 86 degrees from (3, 4) towards
    // (0, 7): light at its top, none in the lower left half of the orbit.
    EXPECT_GT(LitIn(oFrame, Column(-0.6f), Column(0.6f), Row(7.6f), Row(6.4f)), 5u);
    EXPECT_EQ(LitIn(oFrame, Column(-3.6f), Column(-0.6f), Row(3.5f), Row(0.3f)), 0u);
    EXPECT_EQ(LitIn(oFrame, Column(2.5f), Column(3.6f), Row(8.4f), Row(7.6f)), 0u);   // straight up would be here
    // The newest particles, at the emitter, are yellow; the oldest, at the top, bluer.
    int iNewRed = 0, iNewBlue = 0, iOldRed = 0, iOldBlue = 0;
    Tint(oFrame, Column(2.6f), Column(3.4f), Row(4.6f), Row(3.8f), iNewRed, iNewBlue);
    Tint(oFrame, Column(-0.6f), Column(0.6f), Row(7.6f), Row(6.4f), iOldRed, iOldBlue);
    EXPECT_GT(iNewRed, iNewBlue * 3 / 2);
    EXPECT_GT(iOldBlue, iOldRed * 3 / 2);
}
