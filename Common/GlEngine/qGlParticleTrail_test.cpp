// Scene "trail": one long-lived particle swept by hand on a circle (as a
// swirl would) and drawn by a trail renderer with the sample particle
// material (additive, white texture) from a temporary resource tree, its
// settings saved and loaded back, stepped at a fixed 1/30 s on the software
// rasteriser: a ribbon that runs behind the particle, its colour changing
// along its length, fading out over 1.5 s. The ribbon's texture coordinate
// is 1 at its head; light falls only near the circle, behind the head.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qC3dTrailParticleRenderer.h"
#include "Common/GlEngine/qGlParticleScene_testutil.h"

namespace
{
// The node sits at (1, 0, 0); the particle circles (0, 4, 0) of its space at
// 3 m, a quarter turn a second, counter-clockwise from the right.
constexpr float c_fTrailNodeX = 1.0f, c_fTrailCentreY = 4.0f, c_fTrailRadius = 3.0f, c_fTrailTurn = 1.5707963f;
constexpr unsigned int c_uTrailFrames = 60;

// The angle of the particle at a time.
float _qTrailAngle(float a_fTime) { return c_fTrailTurn * a_fTime; }
} // namespace

class qCGlParticleTrailTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        qCGlParticleSceneTest::SetUp();
        if (!HasContext() || HasFatalFailure())
            return;

        // The settings go through the object-file writer and back.
        qC3dParticleEffectSetting oMade;
        qC3dTrailParticleRendererSettings* const pTrail = static_cast<qC3dTrailParticleRendererSettings*>(
            qCTRegisterClass<qC3dTrailParticleRendererSettings>::MetaClass()->CreateObject());
        pTrail->m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
        pTrail->m_fSegmentLengthMax = 0.5f;
        pTrail->m_v3TrailFront = qCVec3(0.0f, 0.0f, 1.0f);   // the ribbon faces the camera
        pTrail->m_fPersistence = 1.5f;
        pTrail->m_fSizeFactor = 1.0f;
        oMade.m_oRenderSettings.AddSetting(*pTrail);
        oMade.m_bUseLocalTransform = true;
        oMade.m_uSeed = 7;
        LoadSettings(oMade);
        ASSERT_EQ(m_oSettings.m_oRenderSettings.GetCount(), 1u);
        qC3dTrailParticleRendererSettings const& rLoaded =
            static_cast<qC3dTrailParticleRendererSettings const&>(m_oSettings.m_oRenderSettings.Get(0));
        ASSERT_NE(rLoaded.m_pMaterial.Get(), nullptr);
        ASSERT_EQ(rLoaded.m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
        ASSERT_EQ(rLoaded.m_fPersistence, 1.5f);
    }
    // The emitter object on its node, its one particle placed on the circle
    // at each frame's time with the circle's tangent speed and a colour going
    // from orange to cyan, the graph stepped and the trails drawn once per frame.
    struct qSTrailScene
    {
        explicit qSTrailScene(qC3dParticleEffectSetting const& a_roSettings)
        {
            m_oGraph.SetEditorMode();
            qCMatrix4 m = qCMatrix4::Identity;
            m.SetRow(3, qCVec3(c_fTrailNodeX, 0.0f, 0.0f));
            m_oNode.SetLocalTransform(m);
            m_oNode.ComputeWorldTransform();
            m_oGraph.GrabRootNode().AttachChild(m_oNode);
            m_oNode.AttachObject(m_oObject);
            a_roSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
            m_oObject.m_bLocalSpace = a_roSettings.m_bUseLocalTransform;
            m_oObject.m_pTank->SetMaxParticleSize(0.5f);
            unsigned int const u = m_oObject.m_pTank->RequestParticle(qCVec3(c_fTrailRadius, c_fTrailCentreY, 0.0f), 0.25f);
            m_oObject.m_pTank->m_vSprites[u].m_fLife = 100.0f;
            m_oObject.RegisterUpdate();
        }
        ~qSTrailScene()
        {
            m_oNode.DetachAllObject();
            m_oGraph.GrabRootNode().DetachChild(m_oNode);
        }
        void Step(unsigned int a_uFrames)
        {
            for (unsigned int u = 0; u < a_uFrames; ++u)
            {
                m_oTime.Increment(c_fGlParticleDt);
                // Placed where it is due at the end of this step: the tank moves it by its speed first.
                float const a = _qTrailAngle(m_oTime.m_fTime - c_fGlParticleDt);
                qCParticleTankSprite& r = m_oObject.m_pTank->m_vSprites[0];
                r.m_v3Pos = qCVec3(std::cos(a) * c_fTrailRadius, c_fTrailCentreY + std::sin(a) * c_fTrailRadius, 0.0f);
                r.m_v3Speed = qCVec3(-std::sin(a), std::cos(a), 0.0f) * (c_fTrailRadius * c_fTrailTurn);
                float const f = m_oTime.m_fTime / (float(c_uTrailFrames) * c_fGlParticleDt);
                r.m_cColor = qCColor(1.0f - 0.8f * f, 0.5f + 0.3f * f, 0.2f + 0.8f * f, 0.8f);
                m_oGraph.StepRun(m_oTime);
                m_oRecorded.m_vPrimitives.clear();
                Insert(m_oRecorded);
            }
        }
        void Insert(qIDrawPrimitiveHandler& a_roHandler) { qInsertParticleGraph(m_oGraph, a_roHandler, false); }
        qC3dTrailParticleRenderer& Renderer()
        {
            return static_cast<qC3dTrailParticleRenderer&>(m_oObject.m_oEffect.m_oRenderers.Get(0));
        }

        qCSceneGraph m_oGraph;
        qCMatrix3dGraphNode m_oNode;
        qCParticlesEmitter3dObject m_oObject;
        qSTime m_oTime;
        qCTestPrimitiveHandler m_oRecorded;
    };
};

TEST_F(qCGlParticleTrailTest, ARibbonBehindAParticleOnACircle)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTrailScene oScene(m_oSettings);
    oScene.Step(c_uTrailFrames);
    ASSERT_EQ(oScene.m_oRecorded.m_vPrimitives.size(), 1u);
    qCDrawPrimitive const& rPrimitive = oScene.m_oRecorded.m_vPrimitives[0];
    EXPECT_EQ(rPrimitive.m_pWorldMatrix, &oScene.m_oNode.GetWorldTransform()) << "local space: under the emitter's node";
    EXPECT_TRUE(rPrimitive.m_bUnlit);

    // The ribbon: one strip, texture coordinate 1 at its head and falling
    // towards its tail, the head pair at the particle, a side a metre wide.
    qC3dTrailParticleRenderer& rRenderer = oScene.Renderer();
    ASSERT_EQ(rRenderer.m_oTrailObject.m_oTank.GetTrailCount(), 1u);
    qSTriangleMesh const& rMesh = *rRenderer.m_oTrailObject.m_pMeshBuffer->m_oInstances.GetSingle();
    unsigned int const n = rMesh.GetNbVertices();
    ASSERT_GE(n, 8u);
    ASSERT_EQ(rMesh.GetNbTriangles(), 2 * (n - 2));
    qSVertex const* const v = rMesh.m_vVertices.GetData();
    EXPECT_NEAR(v[n - 2].m_v2TexCoord.m_fX, 1.0f, 1e-6f);
    EXPECT_EQ(v[n - 2].m_v2TexCoord.m_fY, 1.0f);
    EXPECT_EQ(v[n - 1].m_v2TexCoord.m_fY, 0.0f);
    for (unsigned int u = 2; u + 1 < n; u += 2)
        EXPECT_LE(v[u - 2].m_v2TexCoord.m_fX, v[u].m_v2TexCoord.m_fX) << u;
    EXPECT_LT(v[0].m_v2TexCoord.m_fX, 0.2f) << "the tail has nearly faded";
    qCVec3 const vHead = (v[n - 2].m_v3Position + v[n - 1].m_v3Position) * 0.5f;
    qCTrail const& rTrail = rRenderer.m_oTrailObject.m_oTank.GrabTrail(0);
    EXPECT_EQ(vHead, rTrail.m_vPoints[rTrail.m_vPoints.GetLength() - 1].m_v3Pos);
    // The mesh is built at the update, from the place the last draw gave: one frame's travel behind.
    qCVec3 const vParticle = rRenderer.m_vpEmitPoints[0]->m_v3Pos;
    EXPECT_NEAR((vHead - vParticle).GetNorm(), c_fTrailRadius * c_fTrailTurn * c_fGlParticleDt, 1e-3f);
    EXPECT_NEAR((v[n - 2].m_v3Position - v[n - 1].m_v3Position).GetNorm(), 1.0f, 1e-4f);

    qSTestImage const oFrame = Draw(oScene);
    EXPECT_EQ(m_uTaken, 1u);
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ParticleTrail.png",
                                     "ParticleTrail"));
    // Light only within the ribbon's half width (and a pixel) of the circle,
    // and only on the arc the last 1.5 s swept; some at the head.
    float const fHeadAngle = _qTrailAngle(oScene.m_oTime.m_fTime);
    unsigned int uOnArc = 0, uElsewhere = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            bool const bLit = oFrame.At(x, y)[0] > 60 || oFrame.At(x, y)[2] > 90;
            float const fX = (float(x) + 0.5f) / float(c_iWidth) * 2.0f * c_fGlParticleHalfX - c_fGlParticleHalfX - c_fTrailNodeX;
            float const fY = c_fGlParticleCentreY + (1.0f - (float(y) + 0.5f) / float(c_iHeight) * 2.0f) * c_fGlParticleHalfY
                             - c_fTrailCentreY;
            float const fDistance = std::fabs(std::sqrt(fX * fX + fY * fY) - c_fTrailRadius);
            float fBehind = fHeadAngle - std::atan2(fY, fX);
            fBehind = std::fmod(std::fmod(fBehind, 6.2831853f) + 6.2831853f, 6.2831853f);
            bool const bOnArc = fDistance < 0.6f && fBehind < c_fTrailTurn * 1.5f + 0.1f;
            (bOnArc ? uOnArc : uElsewhere) += bLit;
        }
    EXPECT_GT(uOnArc, 1000u);
    EXPECT_EQ(uElsewhere, 0u);
    float const fHeadX = c_fTrailNodeX + std::cos(fHeadAngle) * c_fTrailRadius;
    float const fHeadY = c_fTrailCentreY + std::sin(fHeadAngle) * c_fTrailRadius;
    uint8_t const* const pHead = oFrame.At(Column(fHeadX), Row(fHeadY));
    EXPECT_GT(int(pHead[2]), int(pHead[0])) << "the head is the newest colour, cyan";
}
