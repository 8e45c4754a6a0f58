// The game engine's clock taken over by a level test, so that what it checks
// does not depend on how fast the machine ran the frames: the clock runs on
// the wall clock or by the test's own steps, and its scaled game slot can be
// held. A time scale of 0 does not hold it: the leader hero sets the scale
// back to 1 every frame. Or a step clock in the engine's own place from the
// engine's start, for the tests that must see every loop step stepped.
#pragma once

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "bridge/qCZ4PlayGs.h"

namespace qContentClock
{
// In the time manager's place for its life, with the totals and the state the
// game's own clock had; that clock comes back at the end, carrying them on.
class CTestGameTime final : public IKTime
{
public:
    enum EClock
    {
        eWallClock,  // the game's own clock's exact time
        eStepped,    // only Step moves it
    };

    explicit CTestGameTime(EClock a_eClock = eWallClock)
        : m_eClock(a_eClock), m_pManager(g_pTimeManager), m_pOwn(g_pTimeManager ? g_pTimeManager->m_pTime : nullptr)
    {
        if (!m_pOwn)
        {
            return;
        }
        Carry(*m_pOwn, *this);
        if (m_eClock == eStepped)
        {
            m_f64LastExactTime = m_f64Now;
        }
        m_pManager->m_pTime = this;
    }
    ~CTestGameTime() override
    {
        if (m_pOwn && m_pManager->m_pTime == this)
        {
            double const f64Last = m_pOwn->m_f64LastExactTime;
            Carry(*this, *m_pOwn);
            // The own clock measures its next frame from its own exact time.
            m_pOwn->m_f64LastExactTime = m_eClock == eStepped ? f64Last : m_f64LastExactTime;
            m_pManager->m_pTime = m_pOwn;
        }
    }
    CTestGameTime(CTestGameTime const&) = delete;
    CTestGameTime& operator=(CTestGameTime const&) = delete;

    bool Installed() const { return m_pOwn != nullptr; }
    void Step(double a_f64Seconds) { m_f64Now += a_f64Seconds; }  // the stepped clock's next frame
    void HoldGame(bool a_bHold) { m_bHoldGame = a_bHold; }        // the game slot stands still

    double KGetExactTime() const override
    {
        return m_eClock == eStepped ? m_f64Now : m_pOwn ? m_pOwn->KGetExactTime() : 0.0;
    }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Update() override
    {
        float const fGame = m_afTotals[eGame];
        IKTime::Update();
        if (m_bHoldGame)
        {
            m_afTotals[eGame] = fGame;
            m_afPreviousTotals[eGame] = fGame;
            m_afDeltas[eGame] = 0.0f;
        }
    }

private:
    static void Carry(IKTime const& a_rFrom, IKTime& a_rTo)
    {
        for (int i = 0; i < 3; ++i)
        {
            a_rTo.m_afTotals[i] = a_rFrom.m_afTotals[i];
            a_rTo.m_afPreviousTotals[i] = a_rFrom.m_afPreviousTotals[i];
            a_rTo.m_afDeltas[i] = a_rFrom.m_afDeltas[i];
        }
        a_rTo.m_f64LastExactTime = a_rFrom.m_f64LastExactTime;
        a_rTo.m_i32State = a_rFrom.m_i32State;
        a_rTo.m_i32SavedState = a_rFrom.m_i32SavedState;
    }

    EClock m_eClock;
    CTimeManager* m_pManager;
    IKTime* m_pOwn;
    double m_f64Now = 0.0;
    bool m_bHoldGame = false;
};
// The play state's calls for their life, a step clock put in place of the
// game engine's own as soon as the engine is made, a sixtieth of a second
// further at each step of the game loop, whatever the wall clock does.
// Starting the game loads the level and starts its clock, and its first loop
// steps already update what the level holds: a clock taken over any later
// has given those steps the wall clock's time (on a loaded machine more than
// a sixtieth a step), and what they did differs from run to run.
class CSteppedCalls final : public qIZ4PlayGsCalls
{
public:
    static constexpr double c_f64Step = 1.0 / 60.0;

    CSteppedCalls() { qIZ4PlayGsCalls::Install(this); }
    ~CSteppedCalls() override { qIZ4PlayGsCalls::Install(nullptr); }
    CSteppedCalls(CSteppedCalls const&) = delete;
    CSteppedCalls& operator=(CSteppedCalls const&) = delete;

    void ZorbInit(char const* a_szCommandLine) override
    {
        qIZ4PlayGsCalls::ZorbInit(a_szCommandLine);
        CTimeManager* const pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
        if (!pTimes || !pTimes->m_pTime)
        {
            return;
        }
        // Owned by the time manager from now on, as its own clock was; the
        // state and totals are kept, and its first measure starts here.
        auto* const pClock = new CStepClock;
        IKTime const* const pOwn = pTimes->m_pTime;
        for (int i = 0; i < 3; ++i)
        {
            pClock->m_afTotals[i] = pOwn->m_afTotals[i];
            pClock->m_afPreviousTotals[i] = pOwn->m_afPreviousTotals[i];
            pClock->m_afDeltas[i] = pOwn->m_afDeltas[i];
        }
        pClock->m_i32State = pOwn->m_i32State;
        pClock->m_i32SavedState = pOwn->m_i32SavedState;
        pClock->m_f64LastExactTime = pClock->m_f64Now;
        delete pTimes->m_pTime;
        pTimes->m_pTime = pClock;
        m_pClock = pClock;
    }
    bool ZorbLoopStep() override
    {
        CTimeManager const* const pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
        if (m_pClock && pTimes && pTimes->m_pTime == m_pClock)
        {
            m_pClock->m_f64Now += c_f64Step;
            ++m_uSteps;
        }
        else
        {
            ++m_uWallClockSteps;
        }
        return qIZ4PlayGsCalls::ZorbLoopStep();
    }
    IKTime const* Clock() const { return m_pClock; }  // null until the engine is made

    unsigned m_uSteps = 0;           // loop steps run on the step clock
    unsigned m_uWallClockSteps = 0;  // loop steps run on another clock

private:
    class CStepClock final : public IKTime
    {
    public:
        double KGetExactTime() const override { return m_f64Now; }
        int Initialize() override { return 1; }
        void Destroy() override {}
        double m_f64Now = 0.0;
    };

    CStepClock* m_pClock = nullptr;  // the time manager's while the engine lives
};
}  // namespace qContentClock
