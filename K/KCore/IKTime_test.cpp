// Game time: clamping, scaling, the four states, holds and the frame rate.
#include "K/KCore/IKTime.h"
#include "K/KCore/Q_CKTime.h"

#include <gtest/gtest.h>

namespace
{
// A time whose clock the test moves.
class CDrivenTime : public IKTime
{
public:
    double KGetExactTime() const override { return m_f64Now; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    double m_f64Now = 100.0;
};

class CTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pTime = new CDrivenTime;
        // The manager's destructor deletes this object, so the fixture's own pointer is only for
        // moving the clock and must not be deleted.
        m_manager.m_pTime = m_pTime;  // the manager owns it
        // The counters are static and outlive each manager; without the reset, updates from an
        // earlier test would shift the 101-update cycle.
        CTimeManager::s_ui32NumFrame = 0;
        CTimeManager::s_fAccumTime = 0.0f;
    }
    // Moves the clock first, so the update measures exactly this gap.
    void Step(double a_f64Seconds)
    {
        m_pTime->m_f64Now += a_f64Seconds;
        m_manager.Update(nullptr);
    }
    // Its constructor makes it g_pTimeManager, which is how IKTime::Update finds the scale and the
    // hold set by the tests.
    CTimeManager m_manager;
    CDrivenTime* m_pTime = nullptr;
};

TEST_F(CTimeTest, DeltasAndTotalsFollowTheState)
{
    struct Case
    {
        char const* m_szName;
        void (*m_pfEnter)(CTimeManager&);
        float m_fScale;
        double m_f64Gap;
        float m_afDeltas[3];
        bool m_abTotalsMove[3];
    };
    // Deltas are in the order game, play, real. With scale 3 and a 0.5 s gap, play is clamped to
    // 0.1, game becomes 0.1 * 3 = 0.3 and real stays 0.5. The clamp comes before the scale, so a
    // game delta may exceed 0.1.
    const Case cases[] = {
        {"running, 0.5 s gap", [](CTimeManager& m) { m.Resume(); }, 1.0f, 0.5, {0.1f, 0.1f, 0.5f}, {true, true, true}},
        {"running, scale 3", [](CTimeManager& m) { m.Resume(); }, 3.0f, 0.5, {0.3f, 0.1f, 0.5f}, {true, true, true}},
        {"running, scale 5, 0.02 s", [](CTimeManager& m) { m.Resume(); }, 5.0f, 0.02, {0.1f, 0.02f, 0.02f}, {true, true, true}},
        {"paused: raw deltas, only real moves", [](CTimeManager& m) { m.Pause(); }, 2.0f, 0.3, {0.6f, 0.3f, 0.3f}, {false, false, true}},
        {"stopped", [](CTimeManager& m) { m.Stop(); }, 2.0f, 0.3, {0.0f, 0.0f, 0.3f}, {false, false, true}},
        {"held: unscaled, nothing moves", [](CTimeManager& m) { m.Resume(); m.SystemPause(); }, 2.0f, 0.3, {0.0f, 0.0f, 0.3f}, {false, false, false}},
    };
    m_manager.Start();
    for (Case const& c : cases)
    {
        // The cases share one time object, so the state left by the case before is cleared before
        // the next one is entered.
        m_pTime->m_i32State = IKTime::eRunning;
        c.m_pfEnter(m_manager);
        m_manager.m_fTimeScale = c.m_fScale;
        float afBefore[3] = {m_pTime->m_afTotals[0], m_pTime->m_afTotals[1], m_pTime->m_afTotals[2]};
        Step(c.m_f64Gap);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(m_pTime->m_afDeltas[i], c.m_afDeltas[i], 1e-5f) << c.m_szName << " slot " << i;
            // The previous totals are copied even during a hold, so this holds in all six cases.
            EXPECT_EQ(m_pTime->m_afPreviousTotals[i], afBefore[i]) << c.m_szName;
            EXPECT_EQ(m_pTime->m_afTotals[i] != afBefore[i], c.m_abTotalsMove[i]) << c.m_szName << " slot " << i;
        }
    }
}

TEST_F(CTimeTest, BeforeStartOnlyRealTimeAdvancesAndStartResetsGameAndPlay)
{
    // No Start has run, so the last time is still below 0 and this update only sets the starting
    // point.
    Step(0.0);  // first measure
    Step(0.25);
    EXPECT_EQ(m_pTime->GetState(), IKTime::eStopped);
    EXPECT_EQ(m_pTime->GetDelta(IKTime::eGame), 0.0f);
    EXPECT_EQ(m_pTime->GetTotal(IKTime::ePlay), 0.0f);
    EXPECT_NEAR(m_pTime->GetTotal(IKTime::eReal), 0.25f, 1e-6f);
    m_manager.Start();
    Step(0.05);
    Step(0.05);
    EXPECT_NEAR(m_pTime->GetTotal(IKTime::eGame), 0.1f, 1e-6f);
    m_manager.Start();
    EXPECT_EQ(m_pTime->GetTotal(IKTime::eGame), 0.0f);
    // 0.25 from before the first Start plus two steps of 0.05: Start leaves the real total alone.
    EXPECT_NEAR(m_pTime->GetTotal(IKTime::eReal), 0.35f, 1e-6f);
}

TEST_F(CTimeTest, HoldsNestAndReturnToTheStateBefore)
{
    m_manager.Pause();
    EXPECT_EQ(m_manager.SystemPause(), IKTime::ePaused);
    // The second hold answers eHeld and keeps the saved ePaused, so a single resume is enough to
    // leave both.
    EXPECT_EQ(m_manager.SystemPause(), IKTime::eHeld);
    m_manager.SystemResume();
    EXPECT_EQ(m_pTime->GetState(), IKTime::ePaused);
    m_manager.SystemResume();  // not held: nothing
    EXPECT_EQ(m_pTime->GetState(), IKTime::ePaused);
}

TEST_F(CTimeTest, AnotherTimeFreezesWhenTheManagersTimeIsHeld)
{
    CDrivenTime other;
    other.Start();
    m_manager.Start();
    m_manager.SystemPause();
    other.m_f64Now += 0.05;
    other.Update();
    // The other object is itself running; the manager's hold alone keeps its real total at 0.
    EXPECT_EQ(other.GetTotal(IKTime::eReal), 0.0f);
    EXPECT_NEAR(other.GetDelta(IKTime::eGame), 0.05f, 1e-6f);  // stored unscaled
    m_manager.SystemResume();
    other.Pause();
    other.m_f64Now += 0.05;
    other.Update();
    EXPECT_EQ(other.GetTotal(IKTime::eGame), 0.0f);  // its own state decides the totals
    // Only the second 0.05 s counts: the gap during the hold was measured and dropped.
    EXPECT_NEAR(other.GetTotal(IKTime::eReal), 0.05f, 1e-6f);
}

TEST_F(CTimeTest, RateRefreshesEvery101Updates)
{
    m_manager.Start();
    for (int i = 0; i < 100; ++i)
    {
        Step(0.02);
    }
    // 100 updates have only been summed so far; the rate is still its initial 0.
    EXPECT_EQ(m_manager.m_u16FrameRate, 0);
    Step(0.02);
    EXPECT_EQ(m_manager.m_u16FrameRate, 50);  // 100 frames in 2 s
    EXPECT_EQ(CTimeManager::s_ui32NumFrame, 0u);
    // A clock that does not move gives no rate rather than a division by zero.
    for (int i = 0; i < 101; ++i)
    {
        Step(0.0);
    }
    EXPECT_EQ(m_manager.m_u16FrameRate, 0);
}

TEST(CKTime, MeasuresTheKernelClockFromItsStart)
{
    CTimeManager manager;
    ASSERT_EQ(manager.Initialize(), 1);
    EXPECT_EQ(g_pTimeManager, &manager);
    manager.Start();
    // Below one second, so the clock counts from the object's start and not from the machine's.
    EXPECT_LT(manager.GetTime()->KGetExactTime(), 1.0);
    EXPECT_GE(manager.GetTime()->KGetExactTime(), 0.0);
    manager.Update(nullptr);
    EXPECT_GE(manager.GetTime()->GetDelta(IKTime::eReal), 0.0f);
    manager.Destroy();
    EXPECT_EQ(manager.GetTime(), nullptr);
}
}  // namespace
