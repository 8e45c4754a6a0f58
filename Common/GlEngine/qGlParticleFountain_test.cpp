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
#include "Common/GlEngine/qGlParticleScene_testutil.h"
#include "Common/Render/qRenderSettings.h"

class qCGlParticleFountainTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        qCGlParticleSceneTest::SetUp();
        if (!HasContext() || HasFatalFailure())
            return;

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
        LoadSettings(oMade);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(m_oSettings.m_oRenderSettings.GetCount(), 1u);
        qI3dBillboardParticleRendererSettings const& rLoaded =
            static_cast<qI3dBillboardParticleRendererSettings const&>(m_oSettings.m_oRenderSettings.Get(0));
        ASSERT_NE(rLoaded.m_pMaterial.Get(), nullptr);
        ASSERT_EQ(rLoaded.m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
    }
};

TEST_F(qCGlParticleFountainTest, ARisingSprayAtFrames10And30)
{
    if (IsSkipped())
        GTEST_SKIP();
    std::vector<qCParticleTankSprite> vFirstRun;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        _qResetParticleEmitterGenerators();
        qSGlParticleScene oScene;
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
    qSGlParticleScene oScene;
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
