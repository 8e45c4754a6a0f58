// The game's input functions with key, stick and mouse states set in the
// input module's tables, and a test engine's main window for the rays.
#include "Common/Engine/qGame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"

namespace
{
// Feeds the game's input functions by writing key, stick and mouse state into the global input
// tables and compares the vectors or flags that come back. Table-driven tests clear the input or
// overwrite the key's status for each row, and the destructor clears the tables for whatever runs
// next. Only the ray test also needs an engine with a main window, which it builds locally.
class qCGameInputTest : public testing::Test
{
protected:
    ~qCGameInputTest() override { Reset(); }
    static void Reset()
    {
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        for (qCInputAxisState& ro : g_oInputFirstPadState.m_aAxes)
            ro.m_fValue = 0.0f;
        g_oInputMousePosState = qCInputMousePosState();
    }
    // Replaces the whole status, so the label test can pass in exact bit combinations through the
    // second argument.
    static void Hold(uint32_t a_uKey, uint8_t a_uStatus = qCInputKeyState::Held | qCInputKeyState::Active)
    {
        g_aInputKeyStates[a_uKey].m_uStatus = a_uStatus;
    }
    struct qCPlainGame : qIGame
    {
    } m_oGame;
};

void qGameInputExpectVec(qCVec3 const& a_vExpected, qCVec3 const& a_v)
{
    // The tolerance absorbs the rounding of normalised directions such as 0.7071068.
    EXPECT_NEAR(a_vExpected.m_fX, a_v.m_fX, 1e-6f);
    EXPECT_NEAR(a_vExpected.m_fY, a_v.m_fY, 1e-6f);
    EXPECT_NEAR(a_vExpected.m_fZ, a_v.m_fZ, 1e-6f);
}
}   // namespace

TEST_F(qCGameInputTest, ArrowsAndTheLeftStickMakeTheDirection)
{
    struct
    {
        std::vector<uint32_t> m_vKeys;
        // Indexed like the pad's first four axes: in the rows below, index 0 pushes forward, 2
        // left and 3 right.
        float m_afAxes[4];
        // X grows to the left and Z forward, so the right arrow gives -1 in X. The last row shows
        // key and stick simply added, without normalising.
        qCVec3 m_vExpected;
    } const aCases[] = {
        {{qSInputKey::KEY_Up, qSInputKey::KEY_Left}, {}, {0.7071068f, 0.0f, 0.7071068f}},
        {{qSInputKey::KEY_Up, qSInputKey::KEY_Down}, {}, {0.0f, 0.0f, 0.0f}},
        {{qSInputKey::KEY_Right}, {}, {-1.0f, 0.0f, 0.0f}},   // one key: never normalised
        {{}, {0.05f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{}, {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}},
        {{}, {0.0f, 0.0f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.0f}},
        {{qSInputKey::KEY_Down}, {0.0f, 0.0f, 0.5f, 0.0f}, {0.5f, 0.0f, -1.0f}},
    };
    for (auto const& c : aCases)
    {
        // Keys of the previous row would otherwise add to this one.
        Reset();
        for (uint32_t u : c.m_vKeys)
            Hold(u);
        for (uint32_t u = 0; u < 4; ++u)
            g_oInputFirstPadState.m_aAxes[u].m_fValue = c.m_afAxes[u];
        qGameInputExpectVec(c.m_vExpected, m_oGame.Sc_GetInputsDirection());
    }
}

TEST_F(qCGameInputTest, TheCameraFormUsesTheCamerasFlatAxes)
{
    m_oGame.m_oCamera.SetPos(qCVec3(0.0f, 5.0f, 0.0f));
    // The steep view matters: the direction must come from the flattened axes and not lose length
    // to the downward part.
    m_oGame.m_oCamera.SetLookAt(qCVec3(10.0f, 0.0f, 0.0f), true);   // looking down toward +X
    Hold(qSInputKey::KEY_Up);
    qGameInputExpectVec(m_oGame.m_oCamera.GetAtDirFlat(), m_oGame.Sc_GetInputsCameraDirection());
    Reset();
    Hold(qSInputKey::KEY_Left);
    qGameInputExpectVec(m_oGame.m_oCamera.GetLeftDirFlat(), m_oGame.Sc_GetInputsCameraDirection());
    // The flat axis still has full length, although the view itself points partly down.
    EXPECT_NEAR(1.0f, m_oGame.m_oCamera.GetAtDirFlat().m_fX, 1e-6f);
}

TEST_F(qCGameInputTest, KeysAreFoundByLabelInAnyCase)
{
    Hold(qSInputKey::KEY_Space);
    EXPECT_TRUE(m_oGame.Sc_IsKeyDown("space"));
    EXPECT_TRUE(m_oGame.Sc_IsKeyDown("SPACE"));
    EXPECT_FALSE(m_oGame.Sc_IsKeyDown("NoSuchKey"));
    EXPECT_FALSE(m_oGame.Sc_IsKeyDown(nullptr));
    struct
    {
        uint8_t m_uStatus;
        bool m_bDown, m_bStroke, m_bReleased;
    } const aCases[] = {
        {qCInputKeyState::JustStroke | qCInputKeyState::Held, true, true, false},
        {qCInputKeyState::JustStroke | qCInputKeyState::Eaten, false, false, false},
        {qCInputKeyState::JustReleased, false, false, true},
        {qCInputKeyState::JustReleased | qCInputKeyState::Eaten, false, false, false},
    };
    for (auto const& c : aCases)
    {
        Hold(qSInputKey::KEY_Space, c.m_uStatus);
        EXPECT_EQ(c.m_bDown, m_oGame.Sc_IsKeyDown("Space")) << int(c.m_uStatus);
        EXPECT_EQ(c.m_bStroke, m_oGame.Sc_IsKeyJustStroke("Space")) << int(c.m_uStatus);
        EXPECT_EQ(c.m_bReleased, m_oGame.Sc_IsKeyJustReleased("Space")) << int(c.m_uStatus);
    }
}

TEST(qNormalizeDeadZone, AnEaseInFromTheDeadZoneEdge)
{
    // Halfway between edge and full the curve gives 1 - cos(45 degrees), well below the 0.5 of a
    // straight ramp.
    EXPECT_NEAR(0.29289f, qNormalizeDeadZone(0.6f, 0.2f), 1e-5f);
    EXPECT_EQ(0.0f, qNormalizeDeadZone(0.1f, 0.2f));
    EXPECT_NEAR(1.0f, qNormalizeDeadZone(1.0f, 0.2f), 1e-6f);
    EXPECT_EQ(0.0f, qNormalizeDeadZone(0.5f, 1.0f));   // a dead zone of 1 or more never divides by zero
    EXPECT_EQ(1.0f, qNormalizeDeadZone(1.0f, 1.0f));
    // 3 lies beyond the zone of 2, so it takes the full-value branch and never reaches the
    // division by 1 - 2.
    EXPECT_EQ(1.0f, qNormalizeDeadZone(3.0f, 2.0f));
}

TEST_F(qCGameInputTest, TheMouseMoveAndThePointUnderTheMouse)
{
    g_oInputMousePosState.m_vDelta = qCVec2(3.0f, -2.0f);
    qGameInputExpectVec(qCVec3(3.0f, -2.0f, 0.0f), m_oGame.Sc_GetMouseLastMove());

    qSEngineCallLog oLog;
    // Sc_GetMousePosOnPlane finds its window through the global engine pointer, so a test engine
    // has to exist. The subclass only adds a way to set the main window.
    struct qCEngine : qCTestEngine
    {
        using qCTestEngine::qCTestEngine;
        void SetMain(qIRenderWindow* a_p) { m_pMainRenderWindow = a_p; }
    } oEngine(oLog);
    qCTestRenderWindow oWindow(oLog, "main");
    qCTestRenderWindow* const pWindow = &oWindow;
    oEngine.SetMain(pWindow);
    // The expected hit at the look-at point means that this mouse position lies on the camera's
    // view axis.
    pWindow->_SetMousePos(qCInt2(640, 360));
    m_oGame.m_oCamera.SetPos(qCVec3(0.0f, 10.0f, -10.0f));
    m_oGame.m_oCamera.SetLookAt(qCVec3(), true);
    qCVec3 const v = m_oGame.Sc_GetMousePosOnPlane(0.0f);
    EXPECT_NEAR(0.0f, v.m_fX, 1e-3f);
    EXPECT_NEAR(0.0f, v.m_fY, 1e-3f);
    EXPECT_NEAR(0.0f, v.m_fZ, 1e-3f);
    // Raising the plane moves the hit up along the same ray, so its height must equal the
    // requested 2.
    EXPECT_NEAR(2.0f, m_oGame.Sc_GetMousePosOnPlane(2.0f).m_fY, 1e-3f);

    // Looking straight along the horizon: the ray never meets the plane.
    m_oGame.m_oCamera.SetPos(qCVec3(0.0f, 0.0f, -10.0f));
    m_oGame.m_oCamera.SetLookAt(qCVec3(), true);
    EXPECT_EQ(qCVec3::Null, m_oGame.Sc_GetMousePosOnPlane(5.0f));
    // The window is declared after the engine and is destroyed first, so the engine must let go of
    // the pointer before then.
    oEngine.SetMain(nullptr);
}
