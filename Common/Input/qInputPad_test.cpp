// Sticks, axes, pad states, the virtual stick and axis actions.
#include "Common/Input/qInput_testutil.h"

#include <cmath>

namespace
{
// Allows for rounding in values that went through a length computation or a scaling.
constexpr float c_fTol = 1e-4f;

void ExpectVec(qCVec2 const& a_v, float a_fX, float a_fY)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, c_fTol);
    EXPECT_NEAR(a_v.m_fY, a_fY, c_fTol);
}

TEST(qCInputPadStickState, DeadZoneAndUnitCircle)
{
    qCInputPadStickState oStick;
    // The length is about 0.22, inside the default dead zone, so both components read zero.
    oStick.SetPosition(qCVec2(0.2f, 0.1f));
    ExpectVec(oStick.GetPosition(), 0.f, 0.f);
    // The length is about 1.27, so the vector is scaled back to the unit circle: 0.9 / 1.27 is
    // about 0.707. The direction is kept.
    oStick.SetPosition(qCVec2(0.9f, 0.9f));
    ExpectVec(oStick.GetPosition(), 0.70710678f, 0.70710678f);
    oStick.SetPosition(qCVec2(0.3f, 0.f));
    // A dead zone passed as argument replaces the stick's own. At 0.5 the 0.3 is swallowed; at 0.2
    // it comes through as 0.3, not stretched to start from zero at the edge.
    ExpectVec(oStick.GetPosition(0.5f), 0.f, 0.f);
    ExpectVec(oStick.GetPosition(0.2f), 0.3f, 0.f);

    qCInputPadState a, b;
    a.m_oLeftStick.SetPosition(qCVec2(0.5f, -0.3f));
    b.m_oLeftStick.SetPosition(qCVec2(-0.8f, 0.1f));
    a.m_uButtons = 1;
    b.m_uButtons = 4;
    b.SetTriggersAxis(0.f, 0.7f);
    // Merging works per component and keeps the larger magnitude with its sign: X takes -0.8 over
    // 0.5, Y keeps -0.3 over 0.1. The axes follow the merged stick, and the button masks are
    // combined: 1 | 4 = 5.
    a.MergeWith(b);
    ExpectVec(a.m_oLeftStick.GetPosition(), -0.8f, -0.3f);
    EXPECT_NEAR(a.m_aAxes[qSInputPadAxis::LeftStickLeft].m_fValue, 0.8f, c_fTol);
    EXPECT_NEAR(a.m_aAxes[qSInputPadAxis::RightTrigger].m_fValue, 0.7f, c_fTol);
    EXPECT_EQ(a.m_uButtons, 5u);
}

TEST(qCInputAxisState, SmallValuesAreZero)
{
    qCInputAxisState oAxis;
    // Tiny magnitudes snap to exactly zero, while -0.02 is kept with its sign; the limit lies
    // between the two.
    oAxis.SetValue(0.005f);
    EXPECT_EQ(oAxis.m_fValue, 0.f);
    oAxis.SetValue(-0.02f);
    EXPECT_FLOAT_EQ(oAxis.m_fValue, -0.02f);
}

TEST(qCInputPadState, HatTriggersAndStickButtons)
{
    struct SHat
    {
        uint32_t uIndex, uMask;   // bits 12..15 as up, down, left, right
    };
    // Positions 1 to 8 run clockwise from up, and 0 or anything above 8 is neutral. Position 2 is
    // up and right, so its mask is 1 | 8 = 9.
    SHat const aHats[] = { { 0, 0 }, { 1, 1 }, { 2, 1 | 8 }, { 3, 8 }, { 4, 8 | 2 }, { 5, 2 }, { 6, 2 | 4 }, { 7, 4 },
                           { 8, 4 | 1 }, { 9, 0 }, { 0xFFFFFFFF, 0 } };
    for (SHat const& h : aHats)
    {
        qCInputPadState oPad;
        // All four direction bits start set, so the call has to clear the old directions as well
        // as set the new ones.
        oPad.m_uButtons = 0xF000;
        oPad.SetDirectionalButtonsFromClockwise(h.uIndex);
        EXPECT_EQ(oPad.m_uButtons >> 12, h.uMask) << h.uIndex;
    }
    qCInputPadState oPad;
    oPad.SetTriggersAxisAndButtons(true, false);
    ExpectVec(oPad.m_oTriggersStick.GetPosition(), -1.f, 0.f);
    EXPECT_TRUE(oPad.GetButton(6));
    // The single value form carries both triggers in one number, negative for the left: -0.6 gives
    // 0.6 on axis 8 and presses button 6, not 7.
    oPad.SetTriggersAxisAndButtons(-0.6f);
    EXPECT_NEAR(oPad.m_aAxes[8].m_fValue, 0.6f, c_fTol);
    EXPECT_TRUE(oPad.GetButton(6));
    EXPECT_FALSE(oPad.GetButton(7));
    oPad.m_oLeftStick.SetPosition(qCVec2(0.f, -0.9f));
    oPad.m_oRightStick.SetPosition(qCVec2(0.9f, 0.f));
    oPad.SetStickButtonsFromStickStates();
    oPad.SetDirectionalButtonsFromLeftStickState();
    // Left stick up sets bit 16, right stick right sets bit 23, and the directional button for up
    // sets bit 12. Shifted down by 12 these are 4, 11 and 0; the shift also drops trigger button
    // 6.
    EXPECT_EQ((oPad.m_uButtons >> 12) & 0xFFF, (1u << 0) | (1u << 4) | (1u << 11));
    oPad.SetVibration(0.5f);
    // Any non-null address will do, as the test just compares the pointer with null. SetZeroValues
    // clears the inputs but keeps motors and source, while Reset drops the source too.
    oPad.m_pSource = reinterpret_cast<qIInputPadDriver*>(&oPad);
    oPad.SetZeroValues();
    EXPECT_EQ(oPad.m_uButtons, 0u);
    EXPECT_FLOAT_EQ(oPad.m_oLeftMotor.m_fValue, 0.5f);
    EXPECT_NE(oPad.m_pSource, nullptr);
    oPad.Reset();
    EXPECT_EQ(oPad.m_pSource, nullptr);
}

TEST(qSInputPadButton, LabelsAndIcons)
{
    EXPECT_STREQ(qSInputPadButton::GetLabel(0), "ButtonQuadDown");
    EXPECT_STREQ(qSInputPadButton::GetLabel(23), "RightStickRight");
    EXPECT_STREQ(qSInputPadButton::GetLabelForDs4(9), "Options");
    EXPECT_STREQ(qSInputPadButton::GetLabelForSwitch(0), "B");
    EXPECT_STREQ(qSInputPadButton::GetLabelForTfdt(12), "D-pad up");
    // Buttons end at 23, so 24 must give an empty string rather than read past the labels.
    EXPECT_STREQ(qSInputPadButton::GetLabelForGc(24), "");
    EXPECT_EQ(qSInputPadIcon::GetCodepointForDs3(13), 0x25Du);
    EXPECT_EQ(qSInputPadIcon::GetCodepointForX360(14), 0u);
}

TEST_F(qCInputTest, VirtualStickKeysStickAndStrikes)
{
    qCInputVirtualStickState oStick(true, false);
    // The key state is rebuilt from scratch, so passing false makes the key idle at once, without
    // a just-released phase.
    auto Hold = [](uint32_t k, bool b) { g_aInputKeyStates[k] = qCInputKeyState(); if (b) g_aInputKeyStates[k].Strike(0.f); };
    Hold(qSInputKey::KEY_Up, true);
    Hold(qSInputKey::KEY_Down, true);
    // Opposite keys cancel out.
    ExpectVec(oStick.GetPosition(), 0.f, 0.f);
    Hold(qSInputKey::KEY_Down, false);
    Hold(qSInputKey::KEY_Left, true);
    // Up and left add up to (-1, -1), which is brought back to length 1 like a real stick.
    ExpectVec(oStick.GetPosition(), -0.70710678f, -0.70710678f);
    EXPECT_EQ(oStick.ComputeStrikeDirection(), qCVec2(0.f, -1.f));   // Up comes first
    Hold(qSInputKey::KEY_Up, false);
    Hold(qSInputKey::KEY_Left, false);
    oStick.m_auKeys[qCInputVirtualStickState::Right][1] = 0x7FFFFFFF;   // from a save: never held
    g_oInputFirstPadState.m_oLeftStick.SetPosition(qCVec2(0.5f, 0.f));
    ExpectVec(oStick.GetPosition(), 0.5f, 0.f);

    // Strike with hysteresis: 0.7 strikes, 0.3 and back does not, 0.1 and back does.
    float const afSteps[] = { 0.7f, 0.7f, 0.3f, 0.7f, 0.1f, 0.7f };
    bool const abStrikes[] = { true, false, false, false, false, true };
    for (unsigned int i = 0; i < 6; ++i)
    {
        // With the dead zone off, the raw 0.1 and 0.3 reach the strike test. The re-arm level lies
        // between them: 0.3 keeps the strike spent, 0.1 frees it for the last step.
        g_oInputFirstPadState.m_oLeftStick.m_fDeadZone = 0.f;
        g_oInputFirstPadState.m_oLeftStick.SetPosition(qCVec2(0.f, afSteps[i]));
        qCVec2 const v = oStick.ComputeStrikeDirection();
        EXPECT_EQ(v == qCVec2(0.f, 1.f), abStrikes[i]) << i;
    }
    // A forced position wins over the pad stick, which still stands at (0, 0.7).
    oStick.m_bForced = true;
    oStick.m_vForcedPosition = qCVec2(0.25f, 0.5f);
    ExpectVec(oStick.GetPosition(), 0.25f, 0.5f);
    // The pad state is global, so the changed dead zone and position would leak into later tests.
    g_oInputFirstPadState = qCInputPadState();
}

TEST_F(qCInputTest, AxisActionsFollowTheirAxis)
{
    qCInputAxisAction aActions[2];
    aActions[0].m_uAxis = qSInputPadAxis::LeftTrigger;
    aActions[1].m_uAxis = 42;   // no axis: left alone
    aActions[1].m_fValue = 0.25f;
    // The module works on the caller's array: the values show up in aActions after a frame.
    g_oInputsModule.SetAxisActions(aActions, 2);
    g_oInputFirstPadState.SetTriggersAxis(0.6f, 0.f);
    Frame();   // actions first, then the pad (reset without a driver)
    EXPECT_FLOAT_EQ(aActions[0].m_fValue, 0.6f);
    EXPECT_FLOAT_EQ(aActions[1].m_fValue, 0.25f);
    Frame();
    EXPECT_FLOAT_EQ(aActions[0].m_fValue, 0.f);
    EXPECT_EQ(g_oInputsModule.GetAxisAction(2), nullptr);
    // The inner call turns an index into a state and the outer one turns that state back into its
    // index.
    EXPECT_EQ(g_oInputsModule.GetAxisState(g_oInputsModule.GetAxisState(9)), 9u);
}
} // namespace
