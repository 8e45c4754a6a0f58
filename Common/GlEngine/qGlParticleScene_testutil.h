// What the particle pictures share: a side view of x in [-8, 8], y in
// [-0.5, 8.5] (twenty pixels a metre at 320x180) and z in [-5, 5]; emitters on
// nodes of one graph stepped at a fixed 1/30 s; and a temporary resource tree
// holding the sample particle material (additive, white texture) over a
// "Particle" shader that multiplies the texture by the vertex colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qParticleSample_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

constexpr float c_fGlParticleHalfX = 8.0f, c_fGlParticleHalfY = 4.5f, c_fGlParticleCentreY = 4.0f,
                c_fGlParticleHalfZ = 5.0f;
constexpr float c_fGlParticleDt = 1.0f / 30.0f;

inline constexpr char c_szGlParticleVertex[] =
    "in vec3 position;\n"
    "in vec4 inColor;\n"
    "in vec2 inUVs;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec4 v_color;\n"
    "out vec2 v_uv;\n"
    "void main() { v_color = inColor; v_uv = inUVs; gl_Position = modelViewProj * vec4(position, 1.0); }\n";
inline constexpr char c_szGlParticleFragment[] =
    "uniform sampler2D u_texture;\n"
    "in vec4 v_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = textureLod(u_texture, v_uv, 0.0) * v_color; }\n";   // the sample has no stored mips

// Clears, then draws its one pass (additive or opaque) with the side view.
class qCGlParticleViewLayer : public qCGlTestViewLayer
{
public:
    explicit qCGlParticleViewLayer(bool a_bAdditive = true, qCColor const& a_rcClear = qCColor(0.15f, 0.15f, 0.25f, 1.0f))
        : m_cClear(a_rcClear)
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, -c_fGlParticleCentreY, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fGlParticleHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fGlParticleHalfY, 0.0f));
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 1.0f / c_fGlParticleHalfZ));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -2.0f));
        if (a_bAdditive)
            AddDefaultAdditivePass();
        else
            AddDefaultOpaquePass();
        SetEnabled(true);
        SetContexts();
    }
    void Render(qCRenderPipeline&, qCGfxView const& a_roView) override
    {
        qIRenderModule& r = *qIRenderModule::Get();
        r.PrepareRender(*this, a_roView);
        r.Clear(m_cClear, true, true, false);
        r.SetProjection(m_oProjection);
        r.SetModelView(m_oView);
        for (unsigned int u = 0; u < GetPassCount(); ++u)
            GetPass(u)->_Render();
        r.EndRender(*this, a_roView);
    }

private:
    qCColor m_cClear;
};

// What a view hands its handler from a graph: its emitters through their own
// insert function, then, when asked, the merged billboard batches.
inline void qInsertParticleGraph(qCSceneGraph& a_roGraph, qIDrawPrimitiveHandler& a_roHandler, bool a_bMerged = true)
{
    qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(3);
    qCSceneGraphRenderCache::SetInsertFunction(3, &qCParticlesEmitter3dObject::_InsertFromRenderCache);
    if (a_bMerged)
        a_roGraph.ClearParticlesMerger();
    a_roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(a_roHandler);
    if (a_bMerged)
        a_roGraph.GetParticlesMerger()->InsertPrimitives(a_roHandler);
    qCSceneGraphRenderCache::SetInsertFunction(3, pfKept);
}

// Emitters on nodes of one graph with its own scheduler.
struct qSGlParticleScene
{
    qSGlParticleScene() { m_oGraph.SetEditorMode(); }
    ~qSGlParticleScene()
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
            m_oTime.Increment(c_fGlParticleDt);
            m_oGraph.StepRun(m_oTime);      // its scheduler, then the queued renderability changes
        }
    }
    void Insert(qIDrawPrimitiveHandler& a_roHandler) { qInsertParticleGraph(m_oGraph, a_roHandler); }

    qCSceneGraph m_oGraph;
    std::vector<qCParticlesEmitter3dObject*> m_vpEmitters;
    qSTime m_oTime;
};

// A GLSL module over a temporary resource tree, the particle settings under
// test in m_oSettings, and the side view's draw and pixel helpers.
class qCGlParticleSceneTest : public qCGlslModuleTest
{
protected:
    // The module, the sample particle material with its "Particle" shader, the GL states.
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.vx", c_szGlParticleVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.gl.px", c_szGlParticleFragment);
        qCTestFolder::Write(m_oFolder / "@shaders/Particle.px.ot", "");
        qAddParticleSampleSources(std::filesystem::path(m_oFolder.Path()));
        MountTree();
        ASSERT_TRUE(qWriteParticleSample());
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
            g_oMeshBufferLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // Scans the test folder as the resource tree, installs the GL states and
    // restarts the emitter generators.
    void MountTree()
    {
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        _qResetParticleEmitterGenerators();
    }

    // The settings go through the object-file writer and back into m_oSettings.
    void LoadSettings(qC3dParticleEffectSetting& a_roMade)
    {
        std::string const s = SaveBinary(a_roMade);
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), m_oSettings));
    }

    // One frame of the side view over what the scene inserts; m_uTaken counts the primitives drawn.
    template <class tScene>
    qSTestImage Draw(tScene& a_roScene, bool a_bAdditive = true, qCColor const& a_rcClear = qCColor(0.15f, 0.15f, 0.25f, 1.0f))
    {
        qCRenderPipeline oPipeline;
        qCGlParticleViewLayer* const pLayer = new qCGlParticleViewLayer(a_bAdditive, a_rcClear);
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

    // The pixel column and row of a world point, exact and truncated.
    static float ColumnAt(float a_fX) { return (a_fX / c_fGlParticleHalfX + 1.0f) * 0.5f * float(c_iWidth); }
    static float RowAt(float a_fY) { return (1.0f - (a_fY - c_fGlParticleCentreY) / c_fGlParticleHalfY) * 0.5f * float(c_iHeight); }
    static int Column(float a_fX) { return int(ColumnAt(a_fX)); }
    static int Row(float a_fY) { return int(RowAt(a_fY)); }

    // Pixels brighter than the clear colour in the rectangle, ends included:
    // red above 60, or blue above a_iBlue when given.
    static unsigned int LitIn(qSTestImage const& a_roFrame, int a_iLeft, int a_iRight, int a_iTop, int a_iBottom,
                              int a_iBlue = 256)
    {
        unsigned int u = 0;
        for (int y = a_iTop; y <= a_iBottom; ++y)
            for (int x = a_iLeft; x <= a_iRight; ++x)
                u += a_roFrame.At(x, y)[0] > 60 || a_roFrame.At(x, y)[2] > a_iBlue;
        return u;
    }

    qCGlStates m_oStates;
    qC3dParticleEffectSetting m_oSettings;
    unsigned int m_uTaken = 0;
};
