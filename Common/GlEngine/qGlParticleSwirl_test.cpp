// Scene "swirl": a point emitter (seed 7) whose particles orbit a gravity
// point, turning from yellow to faint blue with a colour ramp, growing with a
// size ramp and spinning with self rotation, drawn by a billboard renderer
// with the sample particle material (additive, white texture) from a
// temporary resource tree, stepped at a fixed 1/30 s on the software
// rasteriser. Reference at frame 45; the arc bends round the point, the
// newest particles are yellow and the oldest blue.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/GlEngine/qGlParticleScene_testutil.h"

class qCGlParticleSwirlTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        qCGlParticleSceneTest::SetUp();
        if (!HasContext() || HasFatalFailure())
            return;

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
        LoadSettings(oMade);
        ASSERT_EQ(m_oSettings.m_oRenderSettings.GetCount(), 1u);
        qI3dBillboardParticleRendererSettings const& rLoaded =
            static_cast<qI3dBillboardParticleRendererSettings const&>(m_oSettings.m_oRenderSettings.Get(0));
        ASSERT_NE(rLoaded.m_pMaterial.Get(), nullptr);
        ASSERT_EQ(rLoaded.m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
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
};

TEST_F(qCGlParticleSwirlTest, AnArcRoundTheGravityPointAtFrame45)
{
    if (IsSkipped())
        GTEST_SKIP();
    ASSERT_EQ(m_oSettings.m_oEffectorSettings.GetCount(), 4u);
    _qResetParticleEmitterGenerators();
    qSGlParticleScene oScene;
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
    EXPECT_GT(LitIn(oFrame, Column(-0.6f), Column(0.6f), Row(7.6f), Row(6.4f), 100), 5u);
    EXPECT_EQ(LitIn(oFrame, Column(-3.6f), Column(-0.6f), Row(3.5f), Row(0.3f), 100), 0u);
    EXPECT_EQ(LitIn(oFrame, Column(2.5f), Column(3.6f), Row(8.4f), Row(7.6f), 100), 0u);   // straight up would be here
    // The newest particles, at the emitter, are yellow; the oldest, at the top, bluer.
    int iNewRed = 0, iNewBlue = 0, iOldRed = 0, iOldBlue = 0;
    Tint(oFrame, Column(2.6f), Column(3.4f), Row(4.6f), Row(3.8f), iNewRed, iNewBlue);
    Tint(oFrame, Column(-0.6f), Column(0.6f), Row(7.6f), Row(6.4f), iOldRed, iOldBlue);
    EXPECT_GT(iNewRed, iNewBlue * 3 / 2);
    EXPECT_GT(iOldBlue, iOldRed * 3 / 2);
}
