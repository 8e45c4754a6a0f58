// The particle effect component: the stored minors, silence until Play in a
// running scene, stop and immediate stop, the instant emission's placement
// that does not touch the stored transform, and the boxes.
#include "Common/Game/qGoCptParticleEffect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Game/qGoCptParticle_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// The component is checked first by itself, through saved text, binary data and calls made before
// registration, then inside a started scene advanced in frames of 0.1 s. The helper here gives a
// setting one point emitter whose particles live exactly 1 s, which the frame counts further down
// rely on. Placement is read from the first emitter in the running effect, so those checks cover
// the whole way from the component down to the emitter.
qC3dParticleEmitterPointSettings& AddPointEmitter(qC3dParticleEffectSetting& a_ro)
{
    qC3dParticleEmitterPointSettings* const p =
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
    p->m_oLife = qCFloatInterval{1.0f, 1.0f};
    a_ro.m_oEmitSettings.AddSetting(*p);
    return *p;
}
} // namespace

TEST(qCGoCptParticleEffect, MinorZeroSkipsABoolAndAFloatBeforeTheSetting)
{
    qCGoCptParticleEffect o;
    AddPointEmitter(o.m_oParticleSetting);
    o.m_oParticleSetting.m_uSeed = 7;
    std::string const s = qTestSaveText(o);
    size_t const uSetting = s.find("=C");
    size_t const uBrace = s.find("Object=C0\n{\n");
    ASSERT_NE(uBrace, std::string::npos) << s;
    // The search starts at the object's brace so that it finds the component's own line and not an
    // earlier match.
    size_t const uAfterPart = s.find("b|SyncAllowed=0\n", uBrace);   // the component's part
    ASSERT_NE(uAfterPart, std::string::npos) << s;
    ASSERT_NE(uSetting, std::string::npos);
    std::string sMinor0 = qTestReplace(s, "[97598990](1.1)", "[97598990](1.0)");
    // 16 is the length of the matched line with its line break, so the two old values land right
    // behind the base part. The offset was found in s but still fits, because swapping 1.1 for 1.0
    // keeps the length.
    sMinor0.insert(uAfterPart + 16, "b|=1\nf|=2.5\n");
    for (std::string const& r : {s, sMinor0})
    {
        qCGoCptParticleEffect b;
        ASSERT_TRUE(qTestLoadText(r, b));
        EXPECT_EQ(b.m_oParticleSetting.m_uSeed, 7u);
        EXPECT_EQ(b.m_oParticleSetting.m_oEmitSettings.GetCount(), 1u);
    }
    // Minor 1 data read as minor 0 runs out of items and fails.
    qCGoCptParticleEffect b;
    EXPECT_FALSE(qTestLoadText(qTestReplace(s, "[97598990](1.1)", "[97598990](1.0)"), b));
    std::vector<unsigned char> const v = qTestSaveBinary(o);
    // The same object is loaded again after the refused load, which shows that a failure does not
    // spoil it for a later one.
    EXPECT_TRUE(qTestLoadBinary(v, b));
    EXPECT_EQ(b.m_oParticleSetting.m_uSeed, 7u);
}

TEST(qCGoCptParticleEffect, UnregisteredItOnlyStoresItsTransformAndItsBoxIsEmpty)
{
    qCGoCptParticleEffect o;
    qCMatrix4 m;
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    o.SetTransform(m);
    // None of these calls has an emitter to work on; they must return without touching the null
    // pointer.
    o.Play(qSTime());
    o.Stop();
    o.StopImmediate();
    o.EmitInstantAt(qCVec3(0.0f, 0.0f, 0.0f), qSTime());
    EXPECT_EQ(o.GetEmitter(), nullptr);
    EXPECT_EQ(o.GetTransform().GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    qCBox3 oBox;
    o.GetWorldBox(oBox);
    EXPECT_EQ(oBox.m_v3Min, qCVec3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(oBox.m_v3Max, qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

namespace
{
// Holds one game object with the component in a level of a running scene. Living and EmitterPlace
// dereference the emitter, so they need a registered component.
class EffectInScene : public testing::Test
{
protected:
    void SetUp() override
    {
        _qResetParticleEmitterGenerators();
        m_pGo = q2dGraphCreate<qCParticleCptTestGo>();
        m_pGo->SetGoName("Fx"_qs);
        m_pGo->SetInitialPos(qCVec3(2.0f, 0.0f, 0.0f));
        // The emitter is added before the level joins the scene, because registration copies the
        // setting into the effect. A later addition would need UiOnParticleSettingsChanged to
        // show.
        AddPointEmitter(Cpt().m_oParticleSetting);
        m_oLevel.AddGameObject(*m_pGo);
        m_oScene.AddLevel(m_oLevel, true);
        m_oScene.GameStart();
    }
    void TearDown() override
    {
        m_oScene.GameStop();
        // The level is declared after the scene and so destroyed first; it has to leave the scene
        // before that happens.
        m_oScene.RemoveLevel(m_oLevel);
    }
    void Frames(unsigned int a_uCount)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = 0.1f;
            m_oScene.GameUpdate(t);
        }
    }
    qCGoCptParticleEffect& Cpt() { return m_pGo->m_oEffect; }
    unsigned int Living() { return Cpt().GetEmitter()->GetLivingParticleCount(); }
    qCMatrix4 const& EmitterPlace() { return Cpt().GetEmitter()->m_oEffect.m_oEmitters.Get(0).m_mTransform; }

    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    qCParticleCptTestGo* m_pGo = nullptr;
};
} // namespace

TEST_F(EffectInScene, SilentUntilPlayThenStopsAndClears)
{
    ASSERT_NE(Cpt().GetEmitter(), nullptr);
    EXPECT_EQ(Cpt().GetEmitter()->m_pGameScene, &m_oScene);
    EXPECT_EQ(Cpt().GetNode()->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    Frames(5);
    // Half a second has passed in a started scene, so zero here means the emitter was held back
    // and not merely short of time.
    EXPECT_EQ(Living(), 0u);
    Cpt().Play(m_oScene.GetTime());
    EXPECT_TRUE(Cpt().GetEmitter()->GetAllowAutoEmit());
    Frames(5);
    unsigned int const uPlaying = Living();
    EXPECT_GT(uPlaying, 2u);
    Cpt().Stop();
    Frames(2);
    // At most 0.7 s have gone by since Play, less than the 1 s life, so particles must still be
    // there.
    EXPECT_GT(Living(), 0u);                // dying out
    EXPECT_LE(Living(), uPlaying);
    // Playing again makes sure there is something for the immediate stop to remove.
    Cpt().Play(m_oScene.GetTime());
    Frames(2);
    Cpt().StopImmediate();
    // No frame runs in between: the clearing takes effect within the call itself.
    EXPECT_EQ(Living(), 0u);
    EXPECT_FALSE(Cpt().GetEmitter()->GetAllowAutoEmit());
}

TEST_F(EffectInScene, EmitInstantMovesTheEffectButNotTheStoredTransform)
{
    qCMatrix4 mStored;
    mStored.SetRow(3, qCVec3(0.0f, 1.0f, 0.0f));
    Cpt().SetTransform(mStored);
    EXPECT_EQ(EmitterPlace().GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));
    Cpt().EmitInstantAt(qCVec3(5.0f, 0.0f, 0.0f), m_oScene.GetTime());
    EXPECT_EQ(EmitterPlace().GetTranslation(), qCVec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(Cpt().GetTransform().GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));
    // The instant emission set the emitter's update going although Play was never called.
    EXPECT_TRUE(Cpt().GetEmitter()->IsUpdateRegistered());
    // A settings change puts the stored place back.
    Cpt().UiOnParticleSettingsChanged(Cpt().m_oParticleSetting.m_oEmitSettings);
    EXPECT_EQ(EmitterPlace().GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));
    // The editor button emits at the owner's initial place.
    Cpt().UiTestEmitOneFrame();
    // The x of 2 is the initial position given in SetUp; the stored transform still holds (0, 1,
    // 0).
    EXPECT_EQ(EmitterPlace().GetTranslation(), qCVec3(2.0f, 0.0f, 0.0f));
    // The value equals the one already stored, yet the effect moves back, because SetTransform
    // passes it on without comparing.
    Cpt().SetTransform(mStored);
    EXPECT_EQ(EmitterPlace().GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));
}
