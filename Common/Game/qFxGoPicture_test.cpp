// A composite effect object as a person sees it: stored with the object-file
// writer, loaded back and registered in a game scene where it plays on
// start: a simple particle sub-effect at once (orange from its colour ramp,
// leaning left, the sample white texture), a seeded particle-effect sub-effect after 0.45 s
// (the sample particle material, leaning right) and a sound. Drawn from the
// side on the software rasteriser with the "Particle" shader, the emitter
// generators reset and fixed frames of 0.1 s, at 0.3 s and 1.0 s. The second
// emitter starts in the 0.5 s frame; the sound start is recorded once, at the
// object's place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Game/qFxGo.h"
#include "Common/GlEngine/qGlParticleScene_testutil.h"

namespace
{
// The game scene's graph as the side view draws it, the holder list through
// the legacy emitters' insert function (the test program runs no start-up
// function that installs it).
struct qSFxPictureScene
{
    void Insert(qIDrawPrimitiveHandler& a_roHandler)
    {
        qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(4);
        qCSceneGraphRenderCache::SetInsertFunction(4, &qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache);
        qInsertParticleGraph(m_oScene.GrabSceneGraph(), a_roHandler);
        qCSceneGraphRenderCache::SetInsertFunction(4, pfKept);
    }
    qCGameCallTestScene m_oScene;
};
}   // namespace

class qCFxGoPictureTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        for (char const* sz : {"snd/fx/boom.wav", "_Cooking/snd/fx/boom.wav.Sound.gen"})
        {
            std::filesystem::create_directories(std::filesystem::path(m_oFolder / sz).parent_path());
            qCTestFolder::Write(m_oFolder / sz, "x");
        }
        qCGlParticleSceneTest::SetUp();
    }
    void TearDown() override
    {
        if (m_pFx)
        {
            if (m_pFx->IsGameRegistered())
            {
                m_pFx->GameStop();
                m_pFx->OnGameUnregister();
            }
            m_pFx->SetScene(nullptr);
            m_pFx.reset();
        }
        m_pScene.reset();
        qCGlParticleSceneTest::TearDown();
    }

    // The object made, written and read back.
    void MakeFx()
    {
        qCFxGo oMade;
        oMade.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
        oMade.m_bPlayOnStart = true;
        qCGoCptSoundDelay& rSound = *oMade.AddSound();
        rSound.m_oSound.m_rrSound.Set("snd"_qs, "fx/boom.wav"_qs);
        qCGoCptParticleDelay& rSparks = *oMade.AddParticle();
        rSparks.UISetTextureRef(qCResourceRef("samples"_qs, qCTStr<char>(c_szParticleSampleTexture),
                                              qCTRegisterClass<qCTexture>::MetaClass(), false));
        // The ramp paints the sparks at every update, over the emitted colour.
        rSparks.SetColor(qCColor(1.0f, 0.45f, 0.1f, 0.3f));
        rSparks.m_oColorRamp.SetOrInsertAt(0.0f, qCColor(1.0f, 0.45f, 0.1f, 1.0f));
        rSparks.m_oColorRamp.SetOrInsertAt(1.0f, qCColor(1.0f, 0.45f, 0.1f, 0.0f));
        rSparks.SetParticlePerSecond(12.0f);
        rSparks.SetSpeedMean(qCVec3(-2.0f, 3.5f, 0.0f));
        rSparks.SetSpeedBias(qCVec3(0.6f, 0.6f, 0.0f));
        rSparks.SetPosBias(qCVec3(0.2f, 0.2f, 0.0f));
        rSparks.SetSizeMean(0.25f);
        rSparks.SetLifeMean(1.5f);
        rSparks.SetTotalDuration(0.0f);
        // The component's setting names what draws its particles: the sample material's billboards.
        rSparks.m_oParticleSetting.m_oRenderSettings.AddSetting(SampleBillboards());
        qCGoCptParticleEffectDelay& rBurst = *oMade.AddParticleEffect();
        rBurst.m_fDelay = 0.45f;
        qC3dParticleEffectSetting& rFx = rBurst.m_oParticleSetting;
        qC3dParticleEmitterPointSettings* const pPoint =
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
        pPoint->m_fEmissionRate = 40.0f;
        pPoint->m_vSpeedMean = qCVec3(2.5f, 3.0f, 0.0f);
        pPoint->m_vSpeedBias = qCVec3(0.8f, 0.8f, 0.0f);
        pPoint->m_oLife = qCFloatInterval{1.0f, 1.4f};
        pPoint->m_oSize = qCFloatInterval{0.15f, 0.3f};
        rFx.m_oEmitSettings.AddSetting(*pPoint);
        rFx.m_oRenderSettings.AddSetting(SampleBillboards());
        rFx.m_uSeed = 7;
        std::string const s = SaveBinary(oMade);
        m_pFx = std::make_unique<qCFxGo>();
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *m_pFx));
        ASSERT_EQ(m_pFx->m_vpSounds.GetLength(), 1u);
        ASSERT_EQ(m_pFx->m_vpParticles.GetLength(), 1u);
        ASSERT_EQ(m_pFx->m_vpParticleEffects.GetLength(), 1u);
    }

    static qI3dBillboardParticleRendererSettings& SampleBillboards()
    {
        qI3dBillboardParticleRendererSettings* const p = qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()
                                                             ->CreateObjectPtrT<qI3dBillboardParticleRendererSettings>();
        p->m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
        return *p;
    }

    qCRecordingAudioModule m_oAudio;        // before the tree: the sound loads through it
    std::unique_ptr<qSFxPictureScene> m_pScene;
    std::unique_ptr<qCFxGo> m_pFx;
};

TEST_F(qCFxGoPictureTest, SparksAtOnceABurstAfterItsDelayAndOneSound)
{
    if (IsSkipped())
        GTEST_SKIP();
    MakeFx();
    ASSERT_FALSE(HasFatalFailure());
    m_pScene = std::make_unique<qSFxPictureScene>();
    qCGameScene& rScene = m_pScene->m_oScene;
    m_oAudio.TakePlays();
    m_pFx->SetScene(&rScene);
    m_pFx->OnGameRegister();
    m_pFx->OnPostGameRegister();
    m_pFx->GameStart();
    EXPECT_TRUE(m_pFx->IsPlaying());
    EXPECT_EQ(m_oAudio.TakePlays(),
              std::vector<std::string>{"3d fx/boom.wav vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 pos 0 1 0 vel 0 0 0"});
    qCGoCptParticleEffectDelay const& rBurst = *m_pFx->m_vpParticleEffects[0];
    ASSERT_NE(rBurst.GetEmitter(), nullptr);

    // The burst waits through the 0.4 s frame and starts in the 0.5 s one.
    auto const Frame = [&] { m_pScene->m_oScene.Update(0.1f); };
    for (int i = 1; i <= 3; ++i)
        Frame();
    qSTestImage const oEarly = Draw(*m_pScene);
    EXPECT_TRUE(qMatchesReferencePng(oEarly, std::string(Q_TEST_SOURCE_DIR) + "/testdata/FxGoEarly.png", "FxGoEarly"));
    // Only the sparks: lit left of the object, nothing right of it yet.
    EXPECT_GT(LitIn(oEarly, Column(-2.0f), Column(-0.2f), Row(3.0f), Row(0.8f)), 10u);
    EXPECT_EQ(LitIn(oEarly, Column(0.8f), Column(4.0f), Row(4.0f), Row(0.5f)), 0u);
    Frame();
    EXPECT_FALSE(rBurst.GetEmitter()->GetAllowAutoEmit());
    EXPECT_TRUE(m_pFx->IsInStep());
    Frame();
    EXPECT_TRUE(rBurst.GetEmitter()->GetAllowAutoEmit());
    EXPECT_FALSE(m_pFx->IsInStep());
    for (int i = 6; i <= 10; ++i)
        Frame();
    qSTestImage const oLate = Draw(*m_pScene);
    EXPECT_TRUE(qMatchesReferencePng(oLate, std::string(Q_TEST_SOURCE_DIR) + "/testdata/FxGoLate.png", "FxGoLate"));
    EXPECT_GT(LitIn(oLate, Column(0.8f), Column(4.0f), Row(4.0f), Row(0.5f)), 10u);
    EXPECT_TRUE(m_oAudio.TakePlays().empty());
}
