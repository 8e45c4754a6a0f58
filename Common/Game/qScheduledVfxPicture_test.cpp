// A scheduled effect as a person sees it: a looping 2 s timeline that runs a
// particle fountain (pulled down by a constant force, yellow turning blue)
// for its first second and starts a splash sound with it, stored, loaded back
// and played from a pool on a node of a stepped graph, drawn with the sample
// particle material on the software rasteriser at a quarter and three
// quarters of its loop; the sound starts recorded by the audio module at each
// pass; a run without the loop ends with one finished signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/GlEngine/qGlParticleScene_testutil.h"

namespace
{
// Counts the finished signals it hears.
struct qSSchedVfxPicListener
{
    void OnFinished(qCScheduledVfx&) { ++m_uCalls; }
    unsigned int m_uCalls = 0;
};

template <class T>
T& SchedVfxPicAdd(qCVisualEffectSettings& a_roGroup, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_sName = qCTStr<char>(a_szName);
    a_roGroup.AddSetting(*p);
    return *p;
}

void SchedVfxPicControl(qCScheduledVfxSettings& a_ro, char const* a_szEffect, float a_fStart, float a_fDuration)
{
    qCVfxControlCineBloc* const p = qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
    p->m_sEffectName = qCTStr<char>(a_szEffect);
    p->m_fStartTime = a_fStart;
    p->m_fDuration = a_fDuration;
    a_ro.m_oCine.AddBloc(*p);
}
} // namespace

class qCSchedVfxPictureTest : public qCGlParticleSceneTest
{
protected:
    void SetUp() override
    {
        // The splash's source and cooked entries go into the tree before it is scanned.
        for (char const* sz : {"snd/fx/splash.wav", "_Cooking/snd/fx/splash.wav.Sound.gen"})
        {
            std::filesystem::create_directories(std::filesystem::path(m_oFolder / sz).parent_path());
            qCTestFolder::Write(m_oFolder / sz, "x");
        }
        qCGlParticleSceneTest::SetUp();
    }
    void TearDown() override
    {
        if (m_ptrSettings)
            m_ptrSettings->GameUnregister();
        m_ptrSettings.reset();
        qCGlParticleSceneTest::TearDown();
    }

    // The settings made, through the object-file writer and back; looping or not.
    void MakeSettings(bool a_bLoop)
    {
        qCScheduledVfxSettings oMade;
        qCVisualEffectParticleSetting& rFountain = SchedVfxPicAdd<qCVisualEffectParticleSetting>(oMade.m_oSetting, "fountain");
        qC3dParticleEffectSetting& rFx = rFountain.m_oEffectSetting;
        qC3dParticleEmitterPointSettings* const pPoint =
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
        pPoint->m_fEmissionRate = 45.0f;
        pPoint->m_vSpeedMean = qCVec3(0.0f, 4.0f, 0.0f);
        pPoint->m_vSpeedBias = qCVec3(1.2f, 0.4f, 0.5f);
        pPoint->m_oLife = qCFloatInterval{1.2f, 1.6f};
        pPoint->m_oSize = qCFloatInterval{0.15f, 0.25f};
        rFx.m_oEmitSettings.AddSetting(*pPoint);
        qC3dParticleEffectorForceFieldSettings* const pGravity = qCTRegisterClass<qC3dParticleEffectorForceFieldSettings>::MetaClass()
                                                                     ->CreateObjectPtrT<qC3dParticleEffectorForceFieldSettings>();
        pGravity->m_v3Force = qCVec3(0.0f, -4.0f, 0.0f);
        rFx.m_oEffectorSettings.AddSetting(*pGravity);
        qC3dParticleEffectorColorRampSettings* const pColors = qCTRegisterClass<qC3dParticleEffectorColorRampSettings>::MetaClass()
                                                                   ->CreateObjectPtrT<qC3dParticleEffectorColorRampSettings>();
        pColors->m_oColorOverTime.SetOrInsertAt(0.0f, qCColor(0.9f, 0.7f, 0.1f, 0.8f));
        pColors->m_oColorOverTime.SetOrInsertAt(1.0f, qCColor(0.1f, 0.3f, 0.9f, 0.6f));
        rFx.m_oEffectorSettings.AddSetting(*pColors);
        qI3dBillboardParticleRendererSettings* const pBillboard = qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()
                                                                      ->CreateObjectPtrT<qI3dBillboardParticleRendererSettings>();
        pBillboard->m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
        rFx.m_oRenderSettings.AddSetting(*pBillboard);
        rFx.m_uSeed = 11;
        qCVisualEffectSoundSetting& rSplash = SchedVfxPicAdd<qCVisualEffectSoundSetting>(oMade.m_oSetting, "splash");
        rSplash.m_oSoundDesc.m_rrSound.Set("snd"_qs, "fx/splash.wav"_qs);
        rSplash.m_oSoundDesc.m_fGaspDuration = 0.0f;
        rSplash.m_oSoundDesc.m_fPitch = 1.25f;
        SchedVfxPicControl(oMade, "fountain", 0.0f, 1.0f);
        SchedVfxPicControl(oMade, "splash", 0.0f, 0.2f);
        oMade.m_oCine.m_fDuration = 2.0f;
        oMade.m_bLoop = a_bLoop;
        std::string const s = SaveBinary(oMade);
        m_ptrSettings = std::make_unique<qCScheduledVfxSettings>();
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *m_ptrSettings));
        ASSERT_EQ(m_ptrSettings->m_oSetting.GetCount(), 2u);
        auto const& rLoaded = static_cast<qCVisualEffectParticleSetting const&>(m_ptrSettings->m_oSetting.Get(0));
        ASSERT_EQ(rLoaded.m_oEffectSetting.m_oRenderSettings.GetCount(), 1u);
        auto const& rRenderer = static_cast<qI3dBillboardParticleRendererSettings const&>(rLoaded.m_oEffectSetting.m_oRenderSettings.Get(0));
        ASSERT_NE(rRenderer.m_pMaterial.Get(), nullptr);
        ASSERT_FALSE(rRenderer.m_pMaterial->m_bDefaultLoaded);
        m_ptrSettings->GameRegister();
    }

    // A node of the scene's graph at (-1, 0, 0).
    static qCMatrix3dGraphNode& AddNode(qSGlParticleScene& a_roScene)
    {
        qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(-1.0f, 0.0f, 0.0f));
        pNode->SetLocalTransform(m);
        pNode->ComputeWorldTransform();
        a_roScene.m_oGraph.GrabRootNode().AttachChild(*pNode);
        return *pNode;
    }
    // The effect half a metre above its node.
    static qCMatrix4 Placement()
    {
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(0.0f, 0.5f, 0.0f));
        return m;
    }

    qCRecordingAudioModule m_oAudio;        // before the tree: the splash loads through it
    std::unique_ptr<qCScheduledVfxSettings> m_ptrSettings;
    qCGameScene m_oGameScene;
};

TEST_F(qCSchedVfxPictureTest, AFountainWithASplashAtAQuarterAndThreeQuartersOfItsLoop)
{
    if (IsSkipped())
        GTEST_SKIP();
    MakeSettings(true);
    ASSERT_FALSE(HasFatalFailure());
    qSGlParticleScene oScene;
    qCMatrix3dGraphNode& rNode = AddNode(oScene);
    qCScheduledVfxPool oPool;               // after the scene: its effects leave the nodes first
    oPool.Setup(*m_ptrSettings, rNode, nullptr, &m_oGameScene);
    m_oAudio.TakePlays();
    qCScheduledVfx* const pVfx = oPool.StartNew(Placement(), oScene.m_oTime, nullptr, nullptr);
    ASSERT_NE(pVfx, nullptr);

    // The splash starts with the timeline: 3D at the effect's place, at its pitch.
    oScene.Step(1);
    EXPECT_EQ(m_oAudio.TakePlays(),
              std::vector<std::string>{"3d fx/splash.wav vol 0.5 pitch 1.25 loop 0 fade -1 -1 dist 25 100 pos -1 0.5 0 vel 0 0 0"});

    // A quarter: the spray still fed, lit from the nozzle up.
    oScene.Step(14);
    qSTestImage const oQuarter = Draw(oScene);
    EXPECT_EQ(m_uTaken, 1u);
    EXPECT_TRUE(qMatchesReferencePng(oQuarter, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SchedVfxFountainQuarter.png",
                                     "SchedVfxFountainQuarter"));
    // The nozzle is at (-1, 0.5); after 0.5 s nothing is higher than 0.5 + 2 - 0.5 + 0.3.
    EXPECT_GT(LitIn(oQuarter, Column(-1.4f), Column(-0.6f), Row(1.0f), Row(0.4f)), 5u);
    EXPECT_EQ(LitIn(oQuarter, 0, c_iWidth - 1, 0, Row(2.6f)), 0u);

    // Three quarters: fed for one second only, the spray has left the nozzle
    // and falls on both sides of it.
    oScene.Step(30);
    EXPECT_TRUE(pVfx->IsStarted());
    qSTestImage const oThreeQuarters = Draw(oScene);
    EXPECT_TRUE(qMatchesReferencePng(oThreeQuarters, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SchedVfxFountainThreeQuarters.png",
                                     "SchedVfxFountainThreeQuarters"));
    EXPECT_EQ(LitIn(oThreeQuarters, Column(-1.3f), Column(-0.7f), Row(1.0f), Row(0.4f)), 0u);
    EXPECT_GT(LitIn(oThreeQuarters, Column(-2.5f), Column(0.5f), Row(3.0f), Row(1.2f)), 20u);
    EXPECT_TRUE(m_oAudio.TakePlays().empty());

    // The loop's next pass starts the splash again.
    oScene.Step(20);
    EXPECT_TRUE(pVfx->IsStarted());
    EXPECT_EQ(m_oAudio.TakePlays().size(), 1u);
}

TEST_F(qCSchedVfxPictureTest, ARunWithoutTheLoopEndsWithOneFinishedSignal)
{
    if (IsSkipped())
        GTEST_SKIP();
    MakeSettings(false);
    ASSERT_FALSE(HasFatalFailure());
    qSGlParticleScene oScene;
    qCMatrix3dGraphNode& rNode = AddNode(oScene);
    qCScheduledVfxPool oPool;
    oPool.Setup(*m_ptrSettings, rNode, nullptr, &m_oGameScene);
    qCScheduledVfx* const pVfx = oPool.StartNew(Placement(), oScene.m_oTime, nullptr, nullptr);
    ASSERT_NE(pVfx, nullptr);
    qSSchedVfxPicListener oListener;
    pVfx->m_oFinishedSignal.Add(&oListener, &qSSchedVfxPicListener::OnFinished);
    oScene.Step(45);
    EXPECT_TRUE(pVfx->IsStarted());
    EXPECT_EQ(oListener.m_uCalls, 0u);
    oScene.Step(30);
    EXPECT_FALSE(pVfx->IsStarted());
    EXPECT_EQ(oListener.m_uCalls, 1u);
    oScene.Step(60);
    EXPECT_EQ(oListener.m_uCalls, 1u);
    EXPECT_EQ(m_oAudio.TakePlays().size(), 1u);   // one pass, one splash
}
