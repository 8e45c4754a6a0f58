// The particle bloc played by a player in a scene: an emitter of its own under
// the scene graph's root while the bloc is active, filled from the bloc's
// settings; a fresh one at each entering, none left after an exit, none
// without a scene.
#include <gtest/gtest.h>

#include "Common/CinematicGame/qCineBlocParticle.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"

namespace
{
// A looping 1.5 s timeline in a scene with one particle bloc from 0.25 to 0.75
// whose one point emitter bursts three long-lived particles.
struct qSCineParticleFixture
{
    qSCineParticleFixture()
    {
        m_oCinematic.m_fDuration = 1.5f;
        m_oCinematic.m_oContext.m_pScene = &m_oScene;
        m_pBloc = qCineTestNew<qCCineBlocParticle>();
        m_pBloc->m_fStartTime = 0.25f;
        m_pBloc->m_fDuration = 0.5f;
        qC3dParticleEmitterPointSettings* const pEmitter =
            qCineTestNew<qC3dParticleEmitterPointSettings>();
        pEmitter->m_oLife = qCFloatInterval{100.0f, 100.0f};
        pEmitter->m_uEmissionBurst = 3;
        m_pBloc->m_oParticleSetting.m_oEmitSettings.AddSetting(*pEmitter);
        m_oCinematic.AddBloc(*m_pBloc);
    }
    ~qSCineParticleFixture()
    {
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.UnloadBlocsData();
    }
    void Start()
    {
        m_oCinematic.LoadBlocsData();
        m_oCinematic.m_oPlayer.Restart(true, 0.0f, true);
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
            m_oCinematic.m_oPlayer.Update(qSTime{0.1f, 0.0f});
    }
    qCTNodeList<qI3dObject, 0> const& RootObjects() { return m_oScene.GrabSceneGraph().GrabRootNode().m_oObjects; }

    qCGameScene m_oScene;
    qCCinematic m_oCinematic;
    qCCineBlocParticle* m_pBloc;
};
} // namespace

TEST(qCCineBlocParticle, AFreshEmitterAtEachEnteringAndNoneAfterAnExit)
{
    qSCineParticleFixture o;
    qCCineBlocParticle& r = *o.m_pBloc;
    o.Start();
    EXPECT_EQ(r.m_pEmitter, nullptr);
    EXPECT_TRUE(o.RootObjects().IsEmpty());
    for (int iPass = 0; iPass < 3; ++iPass)
    {
        SCOPED_TRACE(iPass);
        o.Frames(iPass == 0 ? 4 : 10);                  // 0.4 s into the pass
        ASSERT_TRUE(r.m_bActive);
        ASSERT_NE(r.m_pEmitter, nullptr);
        qCParticlesEmitter3dObject& rEmitter = *r.m_pEmitter;
        EXPECT_EQ(o.RootObjects().GetLength(), 1u);
        EXPECT_EQ(o.RootObjects().GetFirst(), &rEmitter);
        EXPECT_EQ(rEmitter.GetNode(), &o.m_oScene.GrabSceneGraph().GrabRootNode());
        EXPECT_EQ(rEmitter.m_oEffect.GetEffectSettings(), &r.m_oParticleSetting);
        EXPECT_EQ(rEmitter.m_oEffect.m_oEmitters.m_vpRuntimes.GetLength(), 1u);
        // Nothing of the last pass's particles: the emitter is new.
        EXPECT_EQ(rEmitter.GetLivingParticleCount(), 0u);
        rEmitter.StartEmit(qSTime{0.1f, 1.0f});
        EXPECT_EQ(rEmitter.GetLivingParticleCount(), 3u);
        o.Frames(5);                                    // past 0.75
        EXPECT_FALSE(r.m_bActive);
        EXPECT_EQ(r.m_pEmitter, nullptr);
        EXPECT_TRUE(o.RootObjects().IsEmpty());
    }
}

TEST(qCCineBlocParticle, WithoutASceneNoEmitter)
{
    qSCineParticleFixture o;
    o.m_oCinematic.m_oContext.m_pScene = nullptr;
    o.Start();
    o.Frames(4);
    EXPECT_TRUE(o.m_pBloc->m_bActive);
    EXPECT_EQ(o.m_pBloc->m_pEmitter, nullptr);
    o.Frames(5);
    EXPECT_FALSE(o.m_pBloc->m_bActive);
    EXPECT_TRUE(o.RootObjects().IsEmpty());
}

// A cinematic unloaded while the bloc is inside (its owner left the game
// without an exit) takes the emitter away: left under the scene's root, it
// would go on running on settings that die with the bloc.
TEST(qCCineBlocParticle, UnloadedWhileInsideLeavesNoEmitter)
{
    qSCineParticleFixture o;
    o.Start();
    o.Frames(4);
    ASSERT_NE(o.m_pBloc->m_pEmitter, nullptr);
    o.m_oCinematic.UnloadBlocsData();
    EXPECT_EQ(o.m_pBloc->m_pEmitter, nullptr);
    EXPECT_TRUE(o.RootObjects().IsEmpty());
}
