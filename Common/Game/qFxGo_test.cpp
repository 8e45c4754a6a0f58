// The composite effect object in a scene driven in fixed frames, its sounds
// played through the recording audio module: immediate and delayed starts,
// Stop and StopImmediate, the randomized sound draw, the facing of
// PlayAtToward, the saved state, the schedule step, the signal, the editing
// of its lists, the stored form at each minor and the delayed-task pool.
#include "Common/Game/qFxGo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
std::string qSoundAt(char const* a_szFile, qCVec3 const& a_v)
{
    char sz[160];
    std::snprintf(sz, sizeof(sz), "3d %s vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 pos %g %g %g vel 0 0 0", a_szFile,
                  double(a_v.m_fX), double(a_v.m_fY), double(a_v.m_fZ));
    return sz;
}

class FxOnScene : public testing::Test
{
protected:
    FxOnScene() : m_oRig{"a.wav", "b.wav", "c.wav"} {}
    void TearDown() override
    {
        if (m_oFx.IsGameRegistered())
            m_oScene.Remove(m_oFx);
    }
    qCGoCptSoundDelay& AddSound(char const* a_szFile, float a_fDelay)
    {
        qCGoCptSoundDelay& ro = *m_oFx.AddSound();
        ro.m_oSound.m_rrSound.Set("snd"_qs, qCTStr<char>(a_szFile));
        ro.m_fDelay = a_fDelay;
        return ro;
    }
    std::vector<std::string> Plays() { return m_oRig.m_oModule.TakePlays(); }

    qCSoundDescRig m_oRig;
    qCLogicTestScene m_oScene;
    qCFxGo m_oFx;
};
}   // namespace

// Delay 0: at Play. Delay 0.5 with frames of 0.25: in the second frame, at
// the place given to Play even when the object has moved since.
TEST_F(FxOnScene, DelayedSoundsStartOnTheFrameTheirDelayRunsOut)
{
    AddSound("a.wav", 0.0f);
    AddSound("b.wav", 0.5f);
    m_oFx.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    m_oScene.Start(m_oFx);
    Plays();
    m_oFx.Play();
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("a.wav", qCVec3(1.0f, 2.0f, 3.0f))});
    EXPECT_TRUE(m_oFx.IsPlaying());
    m_oFx.SetPos(qCVec3(9.0f, 9.0f, 9.0f));
    m_oScene.Frame(0.25f);
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 1u);
    m_oScene.Frame(0.25f);
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("b.wav", qCVec3(1.0f, 2.0f, 3.0f))});
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 0u);
    m_oScene.Frame(0.25f);
    EXPECT_TRUE(Plays().empty());
}

// The object is in its step exactly while tasks wait: not after a Play
// without delays, from a delayed Play until the last task fires, and out of
// it at game stop.
TEST_F(FxOnScene, InItsStepExactlyWhileTasksWait)
{
    AddSound("a.wav", 0.0f);
    qCGoCptSoundDelay& roLate = AddSound("b.wav", 0.0f);
    m_oScene.Start(m_oFx);
    auto const InStep = [this] { return m_oScene.HasStep(50, 5413160); };
    EXPECT_FALSE(InStep());
    m_oFx.Play();
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_oFx.IsInStep());
    roLate.m_fDelay = 0.3f;
    m_oFx.Play();
    EXPECT_TRUE(InStep());
    EXPECT_TRUE(m_oFx.IsInStep());
    m_oScene.Frame(0.25f);
    EXPECT_TRUE(InStep());
    m_oScene.Frame(0.25f);
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_oFx.IsInStep());
    m_oFx.Play();
    EXPECT_TRUE(InStep());
    m_oFx.GameStop();
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_oFx.IsInStep());
    m_oFx.GameStart();
}

// Stop drops the waiting tasks (freed, never run) and ends playing; sounds
// already started play on (no stop reaches the module).
TEST_F(FxOnScene, StopCancelsWhatWaits)
{
    AddSound("a.wav", 0.0f);
    AddSound("b.wav", 0.5f);
    m_oScene.Start(m_oFx);
    m_oFx.Play();
    m_oRig.m_oModule.Take();
    Plays();
    m_oFx.Stop();
    EXPECT_FALSE(m_oFx.IsPlaying());
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 0u);
    for (int i = 0; i < 4; ++i)
        m_oScene.Frame(0.25f);
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(m_oRig.m_oModule.Take(), std::vector<std::string>{});
}

// StopImmediate drops the waiting tasks too, but the playing flag stays, and
// the sounds Play started (without an instance) run on.
TEST_F(FxOnScene, StopImmediateKeepsThePlayingFlag)
{
    AddSound("a.wav", 0.0f);
    AddSound("b.wav", 0.5f);
    m_oScene.Start(m_oFx);
    m_oFx.Play();
    m_oRig.m_oModule.Take();
    m_oFx.StopImmediate();
    EXPECT_TRUE(m_oFx.IsPlaying());
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 0u);
    EXPECT_EQ(m_oRig.m_oModule.Take(), std::vector<std::string>{});
    qCFxGoState oState;
    m_oFx.SaveGoState(oState);
    EXPECT_TRUE(oState.m_bIsPlaying);
}

// Randomized: one sound per Play, the one at GetInt(n - 1) of the shared
// generator; every index comes up.
TEST_F(FxOnScene, RandomizedSoundsPlayOneEachFromTheSharedDraw)
{
    char const* const aszFiles[] = {"a.wav", "b.wav", "c.wav"};
    for (char const* sz : aszFiles)
        AddSound(sz, 0.0f);
    m_oFx.m_bRandomizeSounds = true;
    m_oScene.Start(m_oFx);
    Plays();
    qCFxGo::g_oFxGoSoundRandom.m_uSeed = 1;
    qCRandom oExpected;
    oExpected.m_uSeed = 1;
    std::set<int> oSeen;
    for (int i = 0; i < 12; ++i)
    {
        m_oFx.Play();
        int const iIndex = oExpected.GetInt(2);
        oSeen.insert(iIndex);
        EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt(aszFiles[iIndex], qCVec3())}) << i;
    }
    EXPECT_EQ(oSeen.size(), 3u);
    // One sound: always that one, and no draw.
    m_oFx.RemoveSound();
    m_oFx.RemoveSound();
    uint32_t const uSeed = qCFxGo::g_oFxGoSoundRandom.m_uSeed;
    m_oFx.Play();
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("a.wav", qCVec3())});
    EXPECT_EQ(qCFxGo::g_oFxGoSoundRandom.m_uSeed, uSeed);
}

// The facing PlayAtToward gives the delayed sub-effects: along the
// horizontal direction from one target to the other, or the fixed frame
// when the targets stand on one vertical line; nothing without a position.
TEST_F(FxOnScene, PlayAtTowardFacesTheSecondTarget)
{
    AddSound("a.wav", 1.0f);
    m_oScene.Start(m_oFx);
    qCVec3 vAt(1.0f, 0.0f, 1.0f), vAbove(1.0f, 5.0f, 1.0f), vAhead(1.0f, 0.0f, 4.0f);
    qCTypedPtr const oAt(&vAt, qCTRegisterClass<qCVec3>::ms_pMetaClass);
    struct qSCase
    {
        qCVec3* pToward;
        qCVec3 vX, vY, vZ;                      // the rows of the played rotation
        bool bFixed;
    };
    qCMatrix4 mAhead;
    mAhead.SetRotationFromAtBestUp(vAhead - vAt, qCVec3(0.0f, 1.0f, 0.0f));
    for (unsigned int u = 0; u < 3; ++u)
        mAhead.SetRow(u, mAhead.GetRow(u) / mAhead.GetRow(u).GetNorm());
    for (qSCase const c : {qSCase{&vAbove, qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, -1.0f), qCVec3(0.0f, 1.0f, 0.0f), true},
                           qSCase{&vAhead, mAhead.GetRow(0), mAhead.GetRow(1), mAhead.GetRow(2), false}})
    {
        m_oFx.Sc_PlayAtToward(oAt, qCTypedPtr(c.pToward, qCTRegisterClass<qCVec3>::ms_pMetaClass));
        ASSERT_NE(m_oFx.GetTaskPool().m_pFirst, nullptr);
        qIDelayedTask const& ro = *m_oFx.GetTaskPool().m_pFirst;
        EXPECT_EQ(ro.m_vPosition, vAt);
        qCMatrix4 m;
        m.SetOrientation(ro.m_qRotation);
        for (unsigned int uRow = 0; uRow < 3; ++uRow)
        {
            qCVec3 const vExpected = uRow == 0 ? c.vX : (uRow == 1 ? c.vY : c.vZ);
            qCVec3 const vGot = m.GetRow(uRow);
            EXPECT_NEAR(vGot.m_fX, vExpected.m_fX, 1e-6f) << uRow << (c.bFixed ? " fixed" : " ahead");
            EXPECT_NEAR(vGot.m_fY, vExpected.m_fY, 1e-6f) << uRow << (c.bFixed ? " fixed" : " ahead");
            EXPECT_NEAR(vGot.m_fZ, vExpected.m_fZ, 1e-6f) << uRow << (c.bFixed ? " fixed" : " ahead");
        }
    }
    unsigned int const uTasks = m_oFx.GetTaskPool().m_uLength;
    m_oFx.Sc_PlayAtToward(oAt, qCTypedPtr());
    m_oFx.Sc_PlayAt(qCTypedPtr());
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, uTasks);
    m_oFx.Sc_PlayAt(oAt);
    EXPECT_EQ(m_oFx.GetTaskPool().m_pFirst->m_qRotation, qCQuaternion());
    EXPECT_EQ(m_oFx.GetTaskPool().m_pFirst->m_vPosition, vAt);
}

// Playing raises the signal with the object and the place played at.
TEST_F(FxOnScene, PlayRaisesTheSignalAtThePlace)
{
    qCVec3 vSeen(-1.0f, -1.0f, -1.0f);
    qCRecordingGameCall& roCall = m_oScene.Record(m_oFx.m_oSignal, "fx");
    roCall.m_fOnCall = [&](qCRecordingGameCall& a_ro) {
        qCGameCallSignalInfo const* p = a_ro.GetCurrentInfo();
        vSeen = p ? p->GetPosition() : qCVec3();
    };
    m_oScene.Start(m_oFx);
    qLogicTestTakeLog();
    qCVec3 vTarget(4.0f, 5.0f, 6.0f);
    m_oFx.Sc_PlayAt(qCTypedPtr(&vTarget, qCTRegisterClass<qCVec3>::ms_pMetaClass));
    m_oScene.Frame(0.1f);
    EXPECT_EQ(qLogicTestTakeLog(), std::vector<std::string>{"fx"});
    EXPECT_EQ(vSeen, vTarget);
}

// The state records the playing flag; a restored playing state plays at the
// current place.
TEST_F(FxOnScene, StateSavesThePlayingFlagAndARestoredOnePlays)
{
    AddSound("a.wav", 0.0f);
    m_oFx.SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));
    m_oScene.Start(m_oFx);
    EXPECT_EQ(m_oFx.GetGoStateType(), qCTRegisterClass<qCFxGoState>::ms_pMetaClass);
    qCFxGoState oState;
    oState.m_bIsPlaying = true;
    m_oFx.SaveGoState(oState);
    EXPECT_FALSE(oState.m_bIsPlaying);
    m_oFx.LoadGoState(oState);
    EXPECT_TRUE(Plays().empty());
    m_oFx.SetPos(qCVec3(2.0f, 0.0f, 0.0f));
    oState.m_bIsPlaying = true;
    m_oFx.LoadGoState(oState);
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("a.wav", qCVec3(2.0f, 0.0f, 0.0f))});
    EXPECT_TRUE(m_oFx.IsPlaying());
    qCFxGoState oBack;
    ASSERT_TRUE(qTestLoadText(SaveText(oState), oBack));
    EXPECT_TRUE(oBack.m_bIsPlaying);
}

TEST_F(FxOnScene, PlayOnStartAndHiddenObjectsShowThemselves)
{
    AddSound("a.wav", 0.0f);
    m_oFx.m_bPlayOnStart = true;
    m_oFx.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    m_oScene.Start(m_oFx);
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("a.wav", qCVec3(0.0f, 1.0f, 0.0f))});
    m_oFx.Sc_HideFx();
    EXPECT_FALSE(m_oFx.IsVisible());
    m_oFx.Sc_Play();
    EXPECT_TRUE(m_oFx.IsVisible());
}

// Unregistered, a new sub-effect is a component named after its list and
// count at once; registered, it arrives through a re-registration. Removing
// takes the last; on an empty list it does nothing.
TEST_F(FxOnScene, EditingTheListsNamesAndRemovesComponents)
{
    struct qSCase
    {
        qCGoComponent* (*pfAdd)(qCFxGo&);
        void (*pfRemove)(qCFxGo&);
        char const* szFirst;
        char const* szSecond;
    };
    qSCase const aCases[] = {
        {[](qCFxGo& o) -> qCGoComponent* { return o.AddSound(); }, [](qCFxGo& o) { o.RemoveSound(); }, "Sounds 1", "Sounds 2"},
        {[](qCFxGo& o) -> qCGoComponent* { return o.AddParticle(); }, [](qCFxGo& o) { o.RemoveParticle(); }, "Particles 1",
         "Particles 2"},
        {[](qCFxGo& o) -> qCGoComponent* { return o.AddParticleEffect(); }, [](qCFxGo& o) { o.RemoveParticleEffect(); },
         "ParticleEffects 1", "ParticleEffects 2"},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.szFirst);
        qCFxGo o;
        c.pfRemove(o);                                          // empty: nothing
        EXPECT_EQ(o.GetComponents().GetLength(), 0u);
        qCGoComponent* const pFirst = c.pfAdd(o);
        qCGoComponent* const pSecond = c.pfAdd(o);
        ASSERT_EQ(o.GetComponents().GetLength(), 2u);
        EXPECT_STREQ(pFirst->GetComponentName().m_sz, c.szFirst);
        EXPECT_STREQ(pSecond->GetComponentName().m_sz, c.szSecond);
        // Registration keeps the two as they are: no component twice.
        m_oScene.Start(o);
        EXPECT_EQ(o.GetComponents().GetLength(), 2u);
        EXPECT_TRUE(pFirst->IsGameRegistered());
        qCGoComponent* const pThird = c.pfAdd(o);
        EXPECT_EQ(o.GetComponents().GetLength(), 3u);
        EXPECT_TRUE(pThird->IsGameRegistered());
        c.pfRemove(o);
        EXPECT_EQ(o.GetComponents().GetLength(), 2u);
        EXPECT_TRUE(o.IsGameRegistered());
        m_oScene.Remove(o);
        EXPECT_EQ(o.GetComponents().GetLength(), 0u);
        c.pfRemove(o);
        c.pfRemove(o);
        c.pfRemove(o);
        EXPECT_EQ(o.GetComponents().GetLength(), 0u);
    }
}

// The stored form at minor 3, and older data that stops early: minor 0
// reads the three lists only, the flags and the signal keeping their defaults.
TEST(qCFxGo, StoredFormAtEachMinor)
{
    qCFxGo o;
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCGoCptSoundDelay& roSound = *o.AddSound();
    roSound.m_fDelay = 0.5f;
    roSound.m_sUiName = "Boom"_qs;
    o.AddParticle()->m_fDelay = 0.25f;
    o.AddParticleEffect()->m_sUiName = "Smoke"_qs;
    o.m_bRandomizeSounds = true;
    o.m_bPlayOnStart = true;
    std::string const sText = SaveText(o);
    qCFxGo oBack;
    ASSERT_TRUE(qTestLoadText(sText, oBack)) << sText;
    EXPECT_EQ(oBack.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(oBack.m_vpSounds.GetLength(), 1u);
    ASSERT_EQ(oBack.m_vpParticles.GetLength(), 1u);
    ASSERT_EQ(oBack.m_vpParticleEffects.GetLength(), 1u);
    EXPECT_EQ(oBack.m_vpSounds[0]->m_fDelay, 0.5f);
    EXPECT_STREQ(oBack.m_vpSounds[0]->m_sUiName.m_sz, "Boom");
    EXPECT_EQ(oBack.m_vpParticles[0]->m_fDelay, 0.25f);
    EXPECT_STREQ(oBack.m_vpParticleEffects[0]->m_sUiName.m_sz, "Smoke");
    EXPECT_TRUE(oBack.m_bRandomizeSounds);
    EXPECT_TRUE(oBack.m_bPlayOnStart);
    // Reading appends: the lists are not emptied first.
    ASSERT_TRUE(qTestLoadText(sText, oBack));
    EXPECT_EQ(oBack.m_vpSounds.GetLength(), 2u);
    EXPECT_EQ(oBack.m_vpParticleEffects.GetLength(), 2u);

    // The object's own tail: "b|=1" (randomize), the signal, "b|=1" (play on start).
    size_t const uTail = sText.rfind("b|=1\n", sText.rfind("b|=1\n") - 1);
    ASSERT_NE(uTail, std::string::npos);
    std::string const sHead = sText.substr(0, uTail);
    std::string const sEnd = sText.substr(sText.rfind("b|=1\n") + 5);
    struct qSCase
    {
        unsigned int uMinor;
        std::string sTail;
        bool bRandomize, bPlayOnStart;
    };
    std::string const sSignal = sText.substr(uTail + 5, sText.rfind("b|=1\n") - uTail - 5);
    for (qSCase const& c : {qSCase{0, "", false, false}, qSCase{1, "b|=1\n", true, false},
                            qSCase{2, "b|=1\n" + sSignal, true, false}})
    {
        std::string const s = qTestReplace(sHead + c.sTail + sEnd, "qCFxGo[5413160](1.3)",
                                           "qCFxGo[5413160](1." + std::to_string(c.uMinor) + ")");
        qCFxGo oOld;
        ASSERT_TRUE(qTestLoadText(s, oOld)) << c.uMinor << "\n" << s;
        EXPECT_EQ(oOld.m_vpSounds.GetLength(), 1u);
        EXPECT_EQ(oOld.m_vpParticles.GetLength(), 1u);
        EXPECT_EQ(oOld.m_vpParticleEffects.GetLength(), 1u);
        EXPECT_EQ(oOld.m_bRandomizeSounds, c.bRandomize) << c.uMinor;
        EXPECT_EQ(oOld.m_bPlayOnStart, c.bPlayOnStart) << c.uMinor;
    }
}

// A count above 1,000,000 or above what is left of the input fails the read
// before any element is made; a bad element fails it, the part read freed.
TEST(qCFxGo, CountsAreBoundedAndABadElementFailsTheRead)
{
    qCFxGo o;
    o.AddSound();
    std::string const sText = SaveText(o);
    size_t const uCount = sText.find("u|=1\n");
    ASSERT_NE(uCount, std::string::npos);
    for (char const* sz : {"1000001", "4294967295", "5000"})
    {
        std::string s = sText;
        s.replace(uCount, 5, std::string("u|=") + sz + "\n");
        qCFxGo oBad;
        EXPECT_FALSE(qTestLoadText(s, oBad)) << sz;
        EXPECT_EQ(oBad.m_vpSounds.GetLength(), 0u) << sz;
    }
    std::string s = sText;
    s.replace(uCount, 5, "u|=2\n");
    qCFxGo oShort;
    EXPECT_FALSE(qTestLoadText(s, oShort));
}

namespace
{
unsigned int qLivingOf(qCGoCptParticle const& a_ro)
{
    return a_ro.GetEmitter() ? a_ro.GetEmitter()->GetLivingParticleCount() : 0u;
}
}   // namespace

// Particle and particle-effect sub-effects: delay 0 starts with Play; delay
// 0.5 with frames of 0.25 starts in the second frame, at the place given to
// Play although the object moved since.
TEST_F(FxOnScene, ParticleSubEffectsStartAtPlayOrWhenTheirDelayRunsOut)
{
    qCGoCptParticleDelay& roNow = *m_oFx.AddParticle();
    qCGoCptParticleDelay& roLater = *m_oFx.AddParticle();
    roLater.m_fDelay = 0.5f;
    qCGoCptParticleEffectDelay& roEffectNow = *m_oFx.AddParticleEffect();
    qCGoCptParticleEffectDelay& roEffectLater = *m_oFx.AddParticleEffect();
    roEffectLater.m_fDelay = 0.5f;
    m_oFx.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    m_oScene.Start(m_oFx);
    EXPECT_EQ(roEffectLater.GetTransform().GetRow(3), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(roLater.m_vTranslation, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(roNow.IsEmitting());
    // One frame first: Play emits with the scene's time, whose delta makes the particles.
    m_oScene.Frame(0.25f);

    qCVec3 const vPlace(4.0f, 5.0f, 6.0f);
    m_oFx.Play(vPlace, qCQuaternion(), nullptr);
    EXPECT_TRUE(roNow.IsEmitting());
    EXPECT_GT(qLivingOf(roNow), 0u);
    EXPECT_TRUE(roEffectNow.GetEmitter()->GetAllowAutoEmit());
    EXPECT_EQ(roEffectNow.GetTransform().GetRow(3), vPlace);
    EXPECT_FALSE(roLater.IsEmitting());
    EXPECT_EQ(qLivingOf(roLater), 0u);
    EXPECT_FALSE(roEffectLater.GetEmitter()->GetAllowAutoEmit());

    m_oFx.SetPos(qCVec3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(roEffectLater.GetTransform().GetRow(3), qCVec3(9.0f, 9.0f, 9.0f));
    m_oScene.Frame(0.25f);
    EXPECT_FALSE(roLater.IsEmitting());
    EXPECT_FALSE(roEffectLater.GetEmitter()->GetAllowAutoEmit());
    m_oScene.Frame(0.25f);
    EXPECT_TRUE(roLater.IsEmitting());
    EXPECT_GT(qLivingOf(roLater), 0u);
    EXPECT_TRUE(roEffectLater.GetEmitter()->GetAllowAutoEmit());
    EXPECT_EQ(roEffectLater.GetTransform().GetRow(3), vPlace);
    EXPECT_FALSE(m_oFx.IsInStep());
}

// StopImmediate clears every particle sub-effect's particles at once while
// the sounds Play started play on; Stop lets them die out.
TEST_F(FxOnScene, StopImmediateClearsParticlesAndLeavesSoundsPlaying)
{
    AddSound("a.wav", 0.0f);
    qCGoCptParticleDelay& ro = *m_oFx.AddParticle();
    m_oScene.Start(m_oFx);
    m_oFx.Play();
    m_oScene.Frame(0.1f);
    ASSERT_GT(qLivingOf(ro), 0u);
    m_oFx.Stop();
    EXPECT_FALSE(ro.IsEmitting());
    EXPECT_GT(qLivingOf(ro), 0u);                           // dying out
    m_oFx.Play();
    m_oRig.m_oModule.Take();
    m_oFx.StopImmediate();
    EXPECT_EQ(qLivingOf(ro), 0u);
    EXPECT_FALSE(ro.IsEmitting());
    EXPECT_TRUE(m_oFx.IsPlaying());
    EXPECT_EQ(m_oRig.m_oModule.Take(), std::vector<std::string>{});
}

// Hiding reaches the particle effects, not the simple particles; attaching
// moves both kinds' nodes; the box holds the initial place.
TEST_F(FxOnScene, VisibilityAttachmentAndBox)
{
    qCGoCptParticleDelay& roParticle = *m_oFx.AddParticle();
    qCGoCptParticleEffectDelay& roEffect = *m_oFx.AddParticleEffect();
    m_oFx.SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
    m_oScene.Start(m_oFx);
    ASSERT_NE(roParticle.GetHolderNode(), nullptr);
    ASSERT_NE(roEffect.GetNode(), nullptr);
    m_oFx.SetVisible(false);
    EXPECT_FALSE(m_oFx.IsVisible());
    EXPECT_FALSE(roEffect.GetNode()->IsVisible());
    EXPECT_TRUE(roParticle.GetHolderNode()->IsVisible());
    m_oFx.Sc_ShowFx();
    EXPECT_TRUE(roEffect.GetNode()->IsVisible());

    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode();
    m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*pNode);
    m_oFx.AttachToNode(pNode);
    EXPECT_EQ(m_oFx.GetAttachNode(), pNode);
    EXPECT_EQ(roParticle.GetHolderNode()->GetParent(), pNode);
    EXPECT_EQ(roEffect.GetNode()->GetParent(), pNode);

    qCOBox3 oBox;
    m_oFx.GetWorldOBox(oBox);
    EXPECT_TRUE(oBox.m_m4Transform.IsRotationIdentity());
    EXPECT_LE(oBox.m_b3Box.m_v3Min.m_fX, 9.5f);
    EXPECT_GE(oBox.m_b3Box.m_v3Max.m_fX, 10.5f);
    m_oScene.Remove(m_oFx);
    EXPECT_EQ(m_oFx.GetAttachNode(), nullptr);
    pNode->DetachFromParent();
    delete pNode;
}

namespace
{
// A stored composite effect written by hand: two sounds (delays 0.75 and 0,
// the first named "Bang"), one particle (delay 0.25, "Spark"), one particle
// effect (delay 1.5, "Smoke"), randomize on, an empty signal, play on start off.
std::string qFxFileByHand()
{
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=22\n"
                    "*Class0=qCFxGo[5413160](1.3)<[5488622]\n*Class1=qCPosRotGo[5488622](1.1)<[6034]\n"
                    "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
                    "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
                    "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
                    "*Class8=qCGoCptSoundDelay[96756479](1.1)<[3842226]\n*Class9=qCGoCptSound[3842226](1.9)<[3845428]\n"
                    "*Class10=qCGoComponent[3845428](1.3)<[45428]\n*Class11=qCSoundDesc[151943977](1.8)<[1941868]\n"
                    "*Class12=qCGoCptParticleDelay[96756664](1.1)<[4062192]\n"
                    "*Class13=qCGoCptParticle[4062192](1.12)<[3845428]\n"
                    "*Class14=qC3dParticleEffectSetting[81621757](1.4)<[79609644]\n"
                    "*Class15=qIRsSettings[79609644](1.0)<[1941868]\n"
                    "*Class16=qCParticleModifiersSettings[79443520](1.0)<[79610629]\n"
                    "*Class17=qIRsSettingsGroup[79610629](1.0)<[1941868]\n"
                    "*Class18=qCParticleEmittersSettings[79479851](1.0)<[79610629]\n"
                    "*Class19=qCParticleRenderersSettings[79644586](1.0)<[79610629]\n"
                    "*Class20=qCGoCptParticleEffectDelay[97599989](1.1)<[97598990]\n"
                    "*Class21=qCGoCptParticleEffect[97598990](1.1)<[3845428]\n*Objects=0\n";
    auto const Sound = [](char const* a_szDelay, char const* a_szName) {
        return std::string("=C8\n{\nb|SyncAllowed=0\n=C11\n{\ns|=\ns|=\nf|=0.25\nf|=0.5\nf|=25\nf|=100\nf|=1\nf|=0\n"
                           "f|=-1\nf|=-1\nb|=0\nb|=0\n}\nf|=") +
               a_szDelay + "\ns|=" + a_szName + "\n}\n";
    };
    std::string const sSettings = "=C14\n{\n=C16\n{\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n=C18\n{\n"
                                  "// typeof(_qCVector)\nu|Vector.Length=0\n}\n=C19\n{\n// typeof(_qCVector)\n"
                                  "u|Vector.Length=0\n}\nb|=0\nu|=0\nb|=1\n}\n";
    s += "Object=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
         "f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n";
    s += "u|=2\n" + Sound("0.75", "Bang") + Sound("0", "");
    // The particle part as its component stores it by default.
    s += "u|=1\n=C12\n{\nb|SyncAllowed=0\ns|=\ns|=\nf|r=1\nf|g=1\nf|b=1\nf|a=1\nf|=0.200000003\nf|=0\nf|=1\nf|=0\n"
         "f|=0\nf|=5\nf|=0\nf|=0\nf|=0\nf|=0\nb|=0\nb|=0\nf|=1\nf|=1\nf|=1\nf|=1\nf|=0\nf|=0\nf|=0\nf|=0\nf|=0\n"
         "f|=0\nf|=0\nf|=0\nf|=0\nu|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\n// typeof(_qCVector)\n"
         "u|Vector.Length=2\nf|=0\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=0\nf|=10\nu|=4\nu|=1\nu|=0\n"
         "f|=-3.40282347e+38\nf|=3.40282347e+38\n// typeof(_qCVector)\nu|Vector.Length=2\nf|=0\nf|=1\nf|=1\n"
         "f|=1\nf|=0\nf|=0\nb|=0\nf|=1\n" +
         sSettings + "u|=0\nf|=0.25\ns|=Spark\n}\n";
    s += "u|=1\n=C20\n{\nb|SyncAllowed=0\n" + sSettings + "f|=1.5\ns|=Smoke\n}\n";
    s += "b|=1\nu|Version=1\n// typeof(_qCVector)\nu|Vector.Length=0\nu|=1\nb|=0\n";
    return s + "b|=0\n}\n";
}
}   // namespace

// A file the code did not write: each list lands in its own place with its
// count, each sub-effect's delay before its name, randomize before play on start.
TEST(qCFxGo, StoredFormWrittenByHand)
{
    qCFxGo o;
    ASSERT_TRUE(qTestLoadText(qFxFileByHand(), o));
    EXPECT_EQ(o.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(o.m_vpSounds.GetLength(), 2u);
    ASSERT_EQ(o.m_vpParticles.GetLength(), 1u);
    ASSERT_EQ(o.m_vpParticleEffects.GetLength(), 1u);
    EXPECT_EQ(o.m_vpSounds[0]->m_fDelay, 0.75f);
    EXPECT_STREQ(o.m_vpSounds[0]->m_sUiName.m_sz, "Bang");
    EXPECT_EQ(o.m_vpSounds[1]->m_fDelay, 0.0f);
    EXPECT_EQ(o.m_vpParticles[0]->m_fDelay, 0.25f);
    EXPECT_STREQ(o.m_vpParticles[0]->m_sUiName.m_sz, "Spark");
    EXPECT_EQ(o.m_vpParticleEffects[0]->m_fDelay, 1.5f);
    EXPECT_STREQ(o.m_vpParticleEffects[0]->m_sUiName.m_sz, "Smoke");
    EXPECT_TRUE(o.m_bRandomizeSounds);
    EXPECT_FALSE(o.m_bPlayOnStart);
}

// Played while unregistered, a delayed sub-effect waits in the pool with no
// step to fire it; removing that sub-effect drops the task, which a later
// registration's step would otherwise run on the destroyed sub-effect.
TEST_F(FxOnScene, RemovingASubEffectDropsTheTasksThatWouldStartIt)
{
    m_oFx.AddParticle()->m_fDelay = 0.5f;
    AddSound("a.wav", 0.25f);
    m_oFx.Play();
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 2u);
    EXPECT_FALSE(m_oFx.IsInStep());
    m_oFx.RemoveParticle();
    EXPECT_EQ(m_oFx.GetTaskPool().m_uLength, 0u);
    m_oScene.Start(m_oFx);
    Plays();
    m_oFx.Play();
    for (int i = 0; i < 3; ++i)
        m_oScene.Frame(0.25f);
    EXPECT_EQ(Plays(), std::vector<std::string>{qSoundAt("a.wav", qCVec3())});
}
