// Fade anims on the pre-modules update step: the ramps, and their end.
#include <gtest/gtest.h>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Audio/qSoundAnim.h"
#include "Common/Kernel/qScheduler.h"

namespace
{
// A handle playing on the recording module, and the frames of the step.
class qCFadeSoundAnimTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any anim is made, because attaching copies the channel and module.
        m_oHandle.m_pChannel = m_oModule.m_pNextChannel;
        m_oHandle.m_pModule = &m_oModule;
        m_oInstance.m_fVolume = 0.8f;
        // With every _Start at time 10, the sound ends at 15.
        m_oModule.m_fDuration = 5.0f;
        m_ptrSound._Set(&m_oSound);
        // The fade-out start needs a sound on the instance; without one the duration counts as 0.
        m_oInstance.m_ptrSound = m_ptrSound;
        // Without the step an anim would register nothing and _Run would dereference null.
        ASSERT_NE(g_oMainScheduler.GrabPreModulesUpdateStep(), nullptr);
    }
    void TearDown() override { m_ptrSound._Set(nullptr); }

    // The volumes the step set at each time, with a frame counter called after the anim.
    std::vector<float> _Run(std::initializer_list<float> a_lfTimes)
    {
        qCSignalScheduleStep& rStep = *g_oMainScheduler.GrabPreModulesUpdateStep();
        rStep.m_oSignal.Add(this, &qCFadeSoundAnimTest::_Count);
        // Drops volumes from earlier runs, so the result holds this run's only.
        m_oModule.m_vfVolumes.clear();
        for (float f : a_lfTimes)
        {
            qSTime oTime;
            oTime.m_fTime = f;
            rStep.StepRun(oTime);
        }
        rStep.m_oSignal.Remove(qCTCall1<qSTime const&, void>(this, &qCFadeSoundAnimTest::_Count));
        return m_oModule.m_vfVolumes;
    }
    void _Count(qSTime const&) { ++m_iFrames; }
    void _Start(float a_fFadeIn, float a_fFadeOut)
    {
        m_oInstance.SetFade(qCSoundFade{a_fFadeIn, a_fFadeOut});
        qSTime oTime;
        oTime.m_fTime = 10.0f;
        // No delete here: the attached anim goes when it finishes, or when its handle stops or
        // dies.
        new qCFadeSoundAnim(m_oHandle, m_oInstance, oTime);
        m_iFrames = 0;
    }
    static void _ExpectVolumes(std::vector<float> const& a_vfGot, std::vector<float> const& a_vfWant)
    {
        // Ends this helper on a mismatch, which keeps the loop below from reading past the shorter
        // vector.
        ASSERT_EQ(a_vfGot.size(), a_vfWant.size());
        for (size_t i = 0; i < a_vfGot.size(); ++i)
            EXPECT_NEAR(a_vfGot[i], a_vfWant[i], 1e-5f) << i;
    }

    // Declared first and so destroyed last, after the handle and instance that use it.
    qCRecordingAudioModule m_oModule;
    qCSoundHandle m_oHandle;
    qCSound m_oSound;
    qCTResourcePtr<qCSound> m_ptrSound;
    qCSoundInstance m_oInstance;
    int m_iFrames = 0;
};
} // namespace

TEST_F(qCFadeSoundAnimTest, FadeInRampsLinearlyToTheTargetAndEnds)
{
    _Start(2.0f, -1.0f);
    // The anim deletes itself during _Run, so this reference may be used only before that.
    qCFadeSoundAnim const& rAnim = static_cast<qCFadeSoundAnim const&>(*m_oHandle.m_lAnims.GetFirst());
    EXPECT_EQ(rAnim.m_fFadeInEnd, 12.0f);
    EXPECT_EQ(rAnim.m_fFadeOutStart, std::numeric_limits<float>::max());
    // Counted with the anim registered, hence one less at the end.
    unsigned int const uCalls = g_oMainScheduler.GrabPreModulesUpdateStep()->m_oSignal.GetCount();
    // Four frames but three volumes: 12.5 is past the end at 12, so it sets the full 0.8 and ends
    // the anim, and 13 finds none.
    _ExpectVolumes(_Run({10.5f, 11.0f, 12.5f, 13.0f}), {0.2f, 0.4f, 0.8f});
    // Gone after its last frame, without costing the next callable that frame.
    EXPECT_TRUE(m_oHandle.m_lAnims.IsEmpty());
    EXPECT_EQ(m_iFrames, 4);
    EXPECT_EQ(g_oMainScheduler.GrabPreModulesUpdateStep()->m_oSignal.GetCount(), uCalls - 1);
}

TEST_F(qCFadeSoundAnimTest, FadeOutEndsWithTheSound)
{
    _Start(-1.0f, 2.0f);                            // the sound ends at 15
    // The ramp runs from 13 to 15. Frames 12 and 13 set nothing, 14 is halfway, 15 reaches 0 and
    // ends the anim, and 16 finds none.
    _ExpectVolumes(_Run({12.0f, 13.0f, 14.0f, 15.0f, 16.0f}), {0.4f, 0.0f});
    EXPECT_TRUE(m_oHandle.m_lAnims.IsEmpty());
}

TEST_F(qCFadeSoundAnimTest, DistinctRampsInThenOut)
{
    _Start(1.0f, 2.0f);                             // in until 11, out from 13 to 15
    // One frame for each phase: half of the fade-in, the level stretch between the ramps, half of
    // the fade-out, and its end.
    _ExpectVolumes(_Run({10.5f, 12.0f, 14.0f, 15.0f}), {0.4f, 0.8f, 0.4f, 0.0f});
    EXPECT_TRUE(m_oHandle.m_lAnims.IsEmpty());
}

TEST_F(qCFadeSoundAnimTest, OverlapTakesTheSmallerRamp)
{
    _Start(4.0f, 4.0f);                             // in until 14, out from 11 to 15
    // At 13.5 the fade-in gives 0.8 * 0.875 = 0.7 and the fade-out 0.8 * 0.375 = 0.3, so the
    // smaller 0.3 is set.
    _ExpectVolumes(_Run({12.0f, 13.5f, 15.0f}), {0.4f, 0.3f, 0.0f});
    EXPECT_TRUE(m_oHandle.m_lAnims.IsEmpty());
}

TEST_F(qCFadeSoundAnimTest, AStoppedOrDeadHandleTakesItsAnimOffTheStep)
{
    // Taken before the anim exists, so an equal count later proves its callable was removed.
    unsigned int const uCalls = g_oMainScheduler.GrabPreModulesUpdateStep()->m_oSignal.GetCount();
    _Start(2.0f, -1.0f);
    m_oModule.StopSound(m_oHandle);
    EXPECT_TRUE(m_oHandle.m_lAnims.IsEmpty());
    EXPECT_EQ(g_oMainScheduler.GrabPreModulesUpdateStep()->m_oSignal.GetCount(), uCalls);
    {
        // The inner scope destroys the handle while its anim is still registered.
        qCSoundHandle oHandle;
        oHandle.m_pModule = &m_oModule;
        new qCFadeSoundAnim(oHandle, m_oInstance, qSTime());
    }
    EXPECT_EQ(g_oMainScheduler.GrabPreModulesUpdateStep()->m_oSignal.GetCount(), uCalls);
    // A leftover anim would still set a volume on this frame.
    EXPECT_TRUE(_Run({1.0f}).empty());
}
