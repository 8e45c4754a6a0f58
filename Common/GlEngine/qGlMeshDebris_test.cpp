// Scene "debris": a point emitter (seed 7) throwing cubes of the sample
// geometry drawn by a mesh particle renderer that turns each cube along its
// speed and scales it by its size, stepped at a fixed 1/30 s on the software
// rasteriser. Every cube goes in one instanced draw; the reference at frame
// 30 is described in testdata/MeshDebris30.txt.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qI3dMeshParticleRenderer.h"
#include "Common/GlEngine/qGlParticleScene_testutil.h"
#include "Common/Render/qSampleCube_testutil.h"

namespace
{
// Each instance placed by its own matrix and tinted by its colour; faces
// shaded by a fixed direction so that a cube's turn shows.
constexpr char c_szDebrisVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "in mat4 world;\n"
    "in vec4 instColor;\n"
    "uniform mat4 viewProj;\n"
    "out vec4 v_color;\n"
    "void main()\n"
    "{\n"
    "    vec3 n = normalize(mat3(world) * normal + vec3(1e-6));\n"
    "    float shade = 0.35 + 0.65 * abs(dot(n, normalize(vec3(0.3, 0.8, 0.5))));\n"
    "    v_color = vec4(instColor.rgb * shade, 1.0);\n"
    "    gl_Position = viewProj * (world * vec4(position, 1.0));\n"
    "}\n";
constexpr char c_szDebrisFragment[] =
    "uniform vec4 u_color;\n"
    "in vec4 v_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = vec4(u_color.rgb * v_color.rgb, 1.0); }\n";
} // namespace

class qCGlMeshDebrisTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        // Not the particle sample's tree: the sample cube and a shader of its own.
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/u_EmissiveColor.gl.vx", c_szDebrisVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/u_EmissiveColor.gl.px", c_szDebrisFragment);
        qCTestFolder::Write(m_oFolder / "@shaders/u_EmissiveColor.px.ot", "");
        ASSERT_TRUE(qAddSampleCubeArchive(std::filesystem::path(m_oFolder.Path())));
        MountTree();
        ASSERT_TRUE(qWriteSampleCube());

        qC3dParticleEmitterPointSettings* const pPoint = static_cast<qC3dParticleEmitterPointSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
        pPoint->m_fEmissionRate = 15.0f;
        pPoint->m_vSpeedMean = qCVec3(1.0f, 4.0f, 0.0f);
        pPoint->m_vSpeedBias = qCVec3(3.0f, 1.0f, 1.5f);
        pPoint->m_oLife = qCFloatInterval{1.5f, 2.5f};
        pPoint->m_oSize = qCFloatInterval{0.4f, 0.7f};
        pPoint->m_cInitialColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        m_oSettings.m_oEmitSettings.AddSetting(*pPoint);
        m_pMesh = static_cast<qI3dMeshParticleRendererSettings*>(
            qCTRegisterClass<qI3dMeshParticleRendererSettings>::MetaClass()->CreateObject());
        m_pMesh->m_bOrientWithSpeed = true;
        m_pMesh->m_bScaleWithSize = true;
        m_pMesh->UiSetGeoRef(qCResourceRef(qCTStr<char>(c_szSampleCubeArchive), qCTStr<char>(c_szSampleCubeStream),
                                           qCTRegisterClass<qCGeometry>::MetaClass(), false));
        ASSERT_NE(m_pMesh->m_pGeometry.Get(), nullptr);
        ASSERT_EQ(m_pMesh->m_pGeometry->GetMeshCount(), 1u);
        m_oSettings.m_oRenderSettings.AddSetting(*m_pMesh);
        m_oSettings.m_uSeed = 7;
    }
    qI3dMeshParticleRendererSettings* m_pMesh = nullptr;
};

TEST_F(qCGlMeshDebrisTest, CubesTurnedAlongTheirSpeedInOneInstancedDraw)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCSceneGraph oGraph;
    oGraph.SetEditorMode();
    qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
    pNode->ComputeWorldTransform();
    oGraph.GrabRootNode().AttachChild(*pNode);
    qCParticlesEmitter3dObject oEmitter;
    pNode->AttachObject(oEmitter);
    m_oSettings.SynchronizeRuntimePool(oEmitter.m_oEffect);
    qSTime oTime;
    oEmitter.SetAllowAutoEmit(true);
    oEmitter.StartEmit(oTime);
    for (unsigned int u = 0; u < 30; ++u)
    {
        oTime.Increment(c_fGlParticleDt);
        oGraph.StepRun(oTime);
    }
    unsigned int const uLiving = oEmitter.m_pTank->m_uLivingCount;
    ASSERT_GT(uLiving, 10u);

    // The debris is one instanced primitive of every living cube.
    struct qSDebrisGraph
    {
        void Insert(qIDrawPrimitiveHandler& a_roHandler) { qInsertParticleGraph(m_roGraph, a_roHandler, false); }
        qCSceneGraph& m_roGraph;
    } oScene{oGraph};
    qCTestPrimitiveHandler oRecording;
    oScene.Insert(oRecording);
    ASSERT_EQ(oRecording.m_vPrimitives.size(), 1u);
    EXPECT_EQ(oRecording.m_vPrimitives[0].m_uInstanceCount, uLiving);
    EXPECT_EQ(oRecording.m_vPrimitives[0].m_pMeshData, m_pMesh->m_pGeometry->m_vpMeshes[0]->m_pMeshBuffer.Get());

    qSTestImage const oFrame = Draw(oScene, false, qCColor(0.1f, 0.12f, 0.2f, 1.0f));
    EXPECT_EQ(m_uTaken, 1u);
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/MeshDebris30.png", "MeshDebris30"));
    // Every cube shows: lit pixels spread over about as many places as cubes live.
    unsigned int uLit = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
            uLit += oFrame.At(x, y)[0] > 80;
    EXPECT_GT(uLit, 20u * uLiving);
    oEmitter.m_oEffect.Stop(true);
    pNode->DetachAllObject();
}
