// The free-camera manipulation, one frame at a time, with key, button, wheel
// and pad states set in the input module's tables.
#include "Common/Engine/qGame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"
#include "Common/Math/qSpherical.h"

namespace
{
using S = qSStandardMouseManipulation;

// Drives the manipulation by writing key, pad and mouse state straight into the global input
// tables, calling Frame for a step of 1/60 s, and reading the goals and smoothed values from the
// static state S. Both S and the tables outlive a test, so the constructor sets known speeds and
// places the camera at distance 10 from the origin, while the destructor clears the input again.
class qCFreeCamTest : public testing::Test
{
protected:
    qCFreeCamTest()
    {
        Reset();
        S::s_fSpeedMax = 100.0f;
        S::s_fSpeedMin = 25.0f;
        S::s_fPadSpeedMax = 4.0f;
        S::s_fPadSpeedMin = 0.2f;
        S::s_fPadMultiplier = 3.0f;
        S::s_bPadFlatMove = true;
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
        m_oCamera.SetLookAt(qCVec3(), true);
        // Must follow the camera setup: goals and smoothed values then equal the camera, and the
        // first frame has no glide left over from an earlier test.
        qIGame::ForceStandardMouseManipulationPosition(m_oCamera, false);
        // Advanced only once, so each Frame call sees the same time step.
        m_oTime.Increment(1.0f / 60.0f);
    }
    ~qCFreeCamTest() override { Reset(); }
    // Clears input only. Speeds, goals and the flat-move switch in S survive, which lets a test
    // release its keys halfway and go on.
    static void Reset()
    {
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        for (qCInputAxisState& ro : g_oInputFirstPadState.m_aAxes)
            ro.m_fValue = 0.0f;
        g_oInputMousePosState = qCInputMousePosState();
    }
    // Overwrites the whole status, so a key set by Press before loses its just-struck bit and
    // becomes an ordinary held key.
    static void Hold(uint32_t a_uKey) { g_aInputKeyStates[a_uKey].m_uStatus = qCInputKeyState::Held; }
    static void Press(uint32_t a_uKey)
    {
        g_aInputKeyStates[a_uKey].m_uStatus = qCInputKeyState::Held | qCInputKeyState::JustStroke;
    }
    void Frame() { m_oGame.ApplyStandardMouseManipulation(m_oCamera, m_oTime, nullptr); }
    static float Elevation(qCVec3 const& a_v)
    {
        qCSpherical o;
        o.Set(a_v);
        return o.m_fLatitude;
    }

    struct qCPlainGame : qIGame
    {
    } m_oGame;
    qCCamera m_oCamera;
    qSTime m_oTime;
};
}   // namespace

TEST_F(qCFreeCamTest, OrbitingStopsAtThePoles)
{
    for (float fMove : {100000.0f, -100000.0f})
    {
        Hold(qSInputKey::KEY_Alt);
        Hold(85);
        // 100000 * 0.005 is 500 radians of pitch, far past either limit, so only the clamp decides
        // the result.
        g_oInputMousePosState.m_vDelta = qCVec2(0.0f, fMove);
        Frame();
        float const fElevation = Elevation(S::s_vGoalPos - S::s_vGoalTarget);
        EXPECT_NEAR(fMove > 0 ? 1.5607964f : -1.5607964f, fElevation, 1e-5f) << fMove;
        // The orbit turns the offset without changing its length of 10.
        EXPECT_NEAR(10.0f, std::sqrt((S::s_vGoalPos - S::s_vGoalTarget).GetSquareNorm()), 1e-3f);
        EXPECT_EQ(qCVec3(0.0f, 1.0f, 0.0f), m_oCamera.m_vRequiredUp);
    }
}

TEST_F(qCFreeCamTest, OrbitingAroundItsOwnTargetDoesNothing)
{
    qIGame::ForceStandardMouseManipulationPosition(m_oCamera, false);
    // Only the goal is moved. The camera still matches the smoothed pair, so the frame does not
    // mistake this for an outside camera move and undo it.
    S::s_vGoalPos = S::s_vGoalTarget;
    Hold(qSInputKey::KEY_Alt);
    Hold(85);
    g_oInputMousePosState.m_vDelta = qCVec2(30.0f, 40.0f);
    Frame();
    EXPECT_EQ(S::s_vGoalTarget, S::s_vGoalPos);
    // The position still glides toward the target here, so its smoothing runs with a real gap
    // while the orbit is refused.
    EXPECT_FALSE(std::isnan(S::s_vSmoothPos.m_fX));
}

TEST_F(qCFreeCamTest, SmoothingShrinksAGapOfFourByThreePointSevenFive)
{
    S::s_vGoalTarget = qCVec3(4.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_NEAR(0.25f, S::s_vGoalTarget.m_fX - S::s_vSmoothTarget.m_fX, 1e-4f);
    EXPECT_EQ(S::s_vSmoothTarget, m_oCamera.m_vTarget);
    // The remaining 0.25 would shrink by (0.5 * 100 + 25) / 60 = 1.25, more than is left, so the
    // value is set to the goal exactly.
    Frame();
    EXPECT_EQ(S::s_vGoalTarget, S::s_vSmoothTarget) << "a gap closing past zero lands on the goal";
}

TEST_F(qCFreeCamTest, TheWheelScalesTheDistanceOfAtLeastFour)
{
    struct
    {
        float m_fDistance;
        uint32_t m_uWheel;
        // The rows at distance 2 are computed from 4: 4 * 0.75 = 3 and 4 * 1.25 = 5.
        float m_fExpected;
    } const aCases[] = {{10.0f, 92, 7.5f}, {10.0f, 93, 12.5f}, {2.0f, 92, 3.0f}, {2.0f, 93, 5.0f}};
    for (auto const& c : aCases)
    {
        Reset();
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, c.m_fDistance));
        qIGame::ForceStandardMouseManipulationPosition(m_oCamera, false);
        Hold(qSInputKey::KEY_Alt);
        Hold(c.m_uWheel);
        Frame();
        EXPECT_NEAR(c.m_fExpected, S::s_vGoalPos.m_fZ, 1e-4f) << c.m_fDistance << " " << c.m_uWheel;
    }
    Reset();
    Hold(92);   // not active without Alt or the middle button
    m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
    qIGame::ForceStandardMouseManipulationPosition(m_oCamera, false);
    Frame();
    EXPECT_EQ(10.0f, S::s_vGoalPos.m_fZ);
}

TEST_F(qCFreeCamTest, PadShouldersScaleThePadSpeedsAndBackTogglesFlatMove)
{
    m_oGame.m_bFreeCamUsesPad = true;
    Press(98);
    Frame();
    EXPECT_FLOAT_EQ(6.0f, S::s_fPadSpeedMax);
    EXPECT_FLOAT_EQ(0.3f, S::s_fPadSpeedMin);
    // Key 98 has to be released first, as it is tested before 99 and would win again.
    Reset();
    Press(99);
    Frame();
    // Depends on the step before: 6 / 1.5 brings the speed back to 4, because Reset does not touch
    // it.
    EXPECT_FLOAT_EQ(4.0f, S::s_fPadSpeedMax);
    Reset();
    Press(102);
    Frame();
    EXPECT_FALSE(S::s_bPadFlatMove);
    // The frame must not toggle again, or the switch would be back at true.
    Hold(102);   // held, no longer just pressed
    Frame();
    EXPECT_FALSE(S::s_bPadFlatMove);

    m_oGame.m_bFreeCamUsesPad = false;   // ignored without the flag
    Reset();
    Press(98);
    Frame();
    EXPECT_FLOAT_EQ(4.0f, S::s_fPadSpeedMax);
}

TEST_F(qCFreeCamTest, AltJustPressedSnapsAllFourToTheCamera)
{
    // All four start away from the camera. After the snap every gap is zero, so the smoothing in
    // the same frame changes nothing and exact comparison holds.
    S::s_vGoalPos = qCVec3(1, 2, 3);
    S::s_vGoalTarget = qCVec3(4, 5, 6);
    S::s_vSmoothPos = qCVec3(7, 8, 9);
    S::s_vSmoothTarget = qCVec3(1, 1, 1);
    m_oCamera.SetPos(qCVec3(0.0f, 3.0f, 10.0f));
    m_oCamera.SetLookAt(qCVec3(0.0f, 1.0f, 0.0f), false);
    // Press and not Hold, since the snap needs the just-struck bit.
    Press(qSInputKey::KEY_Alt);
    Frame();
    EXPECT_EQ(qCVec3(0.0f, 3.0f, 10.0f), S::s_vGoalPos);
    EXPECT_EQ(qCVec3(0.0f, 3.0f, 10.0f), S::s_vSmoothPos);
    EXPECT_EQ(qCVec3(0.0f, 1.0f, 0.0f), S::s_vGoalTarget);
    EXPECT_EQ(qCVec3(0.0f, 1.0f, 0.0f), S::s_vSmoothTarget);
}

TEST_F(qCFreeCamTest, EnablingWithACopyTakesTheGameCamera)
{
    m_oGame.m_oCamera.SetPos(qCVec3(5, 6, 7));
    m_oGame.EnableFreeCam(true, true);
    EXPECT_TRUE(m_oGame.m_bFreeCam);
    EXPECT_EQ(qCVec3(5, 6, 7), m_oGame.m_oFreeCamera.m_vPos);
    m_oGame.EnableFreeCam(false, true);
    EXPECT_FALSE(m_oGame.m_bFreeCam);
}
