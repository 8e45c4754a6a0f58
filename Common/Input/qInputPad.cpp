// Sticks, axes, pad states, axis actions, the virtual stick and the mouse position.
#include "Common/Input/qInputPad.h"

#include "Common/Input/qInputModule.h"
#include "Common/Serialization/qSerializer.h"

#include <algorithm>

// Turns raw stick, trigger, hat and key readings into pad positions, axis values and button bits
// that agree with each other. Sticks are stored first, through the dead zone and unit-circle limit
// here; the direction buttons and axes 0 to 7 are then derived from those stored positions, so the
// derivation methods must run after the sticks are set. Two states merge by repeating the same
// steps on the combined sticks. Axis actions and virtual sticks read the shared first pad state,
// and in a virtual stick a held key outranks the physical stick.
void qCInputPadStickState::SetPosition(qCVec2 const& a_vPosition)
{
    float const fSquare = a_vPosition.GetSquareNorm();
    // Squared lengths avoid a root for small input. With the 0.24 dead zone the limit is 0.0576:
    // (0.1, 0.2) has square 0.05 and becomes (0, 0), while (0.2, 0.2) has 0.08 and is stored
    // unscaled. Output thus jumps from 0 to the dead zone's edge rather than growing from 0.
    if (m_fDeadZone * m_fDeadZone > fSquare)
        m_vPosition = qCVec2();
    else if (fSquare > 1.f)
        m_vPosition = a_vPosition * (1.f / std::sqrt(fSquare));
    else
        m_vPosition = a_vPosition;
}

qCVec2 qCInputPadStickState::GetPosition(float a_fDeadZone) const
{
    // Filters the returned copy and leaves the stored position alone. SetPosition has already
    // applied m_fDeadZone, so an argument below that one removes nothing more.
    return a_fDeadZone * a_fDeadZone > m_vPosition.GetSquareNorm() ? qCVec2() : m_vPosition;
}

void qCInputPadStickState::MergeWith(qCInputPadStickState const& a_roOther)
{
    // a refers to the member that SetPosition overwrites; this works because the merged vector is
    // complete before the call.
    qCVec2 const& a = m_vPosition;
    qCVec2 const& b = a_roOther.m_vPosition;
    // Equal magnitudes keep this stick's component. SetPosition is needed again because the mix
    // can leave the unit circle: (1, 0) with (0, -1) gives (1, -1), stored as about (0.707,
    // -0.707). The dead zone used is this stick's, not the other's.
    SetPosition(qCVec2(std::fabs(b.m_fX) > std::fabs(a.m_fX) ? b.m_fX : a.m_fX,
                       std::fabs(b.m_fY) > std::fabs(a.m_fY) ? b.m_fY : a.m_fY));
}

namespace
{
    // The parameter is a reference to an array of exactly 10, so a family table of another
    // declared size does not compile.
    char const* _qPadLabel(char const* const (&a_aszFirst)[10], uint32_t a_uButton)
    {
        static char const* const c_aszCommon[14] = {
            "Left stick thumb", "Right stick thumb", "D-pad up", "D-pad down", "D-pad left", "D-pad right",
            "Left stick up", "Left stick down", "Left stick left", "Left stick right",
            "Right stick up", "Right stick down", "Right stick left", "Right stick right",
        };
        if (a_uButton < 10)
            return a_aszFirst[a_uButton];
        // Common entries start at button 10: button 12 reads index 2, "D-pad up". The index is
        // unsigned, so a converted -1 is a huge number and gets the empty text.
        return a_uButton < 24 ? c_aszCommon[a_uButton - 10] : "";
    }
}

char const* qSInputPadButton::GetLabel(uint32_t a_uButton)
{
    // Order must follow qSInputPadButton::EType, since the button number is the index.
    static char const* const c_asz[24] = {
        "ButtonQuadDown", "ButtonQuadRight", "ButtonQuadLeft", "ButtonQuadUp", "ShoulderLeft", "ShoulderRight",
        "TriggerLeft", "TriggerRight", "Back", "Start", "LeftStickThumb", "RightStickThumb", "DirectionalUp",
        "DirectionalDown", "DirectionalLeft", "DirectionalRight", "LeftStickUp", "LeftStickDown", "LeftStickLeft",
        "LeftStickRight", "RightStickUp", "RightStickDown", "RightStickLeft", "RightStickRight",
    };
    return a_uButton < 24 ? c_asz[a_uButton] : "";
}

namespace
{
    // Entries 0 to 9 of each family; the rest are common.
    char const* const c_aszX360[10] = { "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "Back", "Start" };
    char const* const c_aszXOne[10] = { "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "View", "Menu" };
    char const* const c_aszDs3[10] = { "Cross", "Circle", "Square", "Triangle", "L1", "R1", "L2", "R2", "Select", "Start" };
    char const* const c_aszDs4[10] = { "Cross", "Circle", "Square", "Triangle", "L1", "R1", "L2", "R2", "Share", "Options" };
    char const* const c_aszTfdt[10] = { "Cross 1", "Circle 3", "Square 2", "Triangle 4", "L1 5", "R1 7", "L2 6", "R2 8", "Select 9", "Start 10" };
    // Entries go by place on the pad, not by letter: button 0, QuadDown, reads "B" here and "A" in
    // c_aszX360.
    char const* const c_aszSwitch[10] = { "B", "A", "Y", "X", "L", "R", "ZL", "ZR", "Minus", "Plus" };
    char const* const c_aszGc[10] = { "A", "B", "X", "Y", "L1", "R1", "L2", "R2", "Pause", "<unknown>" };
    char const* const c_aszAndroid[10] = { "A", "B", "X", "Y", "L1", "R1", "L2", "R2", "Start", "Back" };
}

char const* qSInputPadButton::GetLabelForX360(uint32_t a_uButton) { return _qPadLabel(c_aszX360, a_uButton); }
char const* qSInputPadButton::GetLabelForXOne(uint32_t a_uButton) { return _qPadLabel(c_aszXOne, a_uButton); }
char const* qSInputPadButton::GetLabelForDs3(uint32_t a_uButton) { return _qPadLabel(c_aszDs3, a_uButton); }
char const* qSInputPadButton::GetLabelForDs4(uint32_t a_uButton) { return _qPadLabel(c_aszDs4, a_uButton); }
char const* qSInputPadButton::GetLabelForTfdt(uint32_t a_uButton) { return _qPadLabel(c_aszTfdt, a_uButton); }
char const* qSInputPadButton::GetLabelForSwitch(uint32_t a_uButton) { return _qPadLabel(c_aszSwitch, a_uButton); }
char const* qSInputPadButton::GetLabelForGc(uint32_t a_uButton) { return _qPadLabel(c_aszGc, a_uButton); }
char const* qSInputPadButton::GetLabelForAndroid(uint32_t a_uButton) { return _qPadLabel(c_aszAndroid, a_uButton); }

void qCInputPadState::SetButton(uint32_t a_uButton, bool a_bOn)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such buttons are ignored.
    if (a_uButton >= 32)
        return;
    m_uButtons = a_bOn ? (m_uButtons | (1u << a_uButton)) : (m_uButtons & ~(1u << a_uButton));
}

void qCInputPadState::SetZeroValues()
{
    // Written through the setters, so the dead zones of sticks and axes keep their values.
    m_oLeftStick.SetPosition(qCVec2());
    m_oRightStick.SetPosition(qCVec2());
    m_oTriggersStick.SetPosition(qCVec2());
    for (qCInputAxisState& roAxis : m_aAxes)
        roAxis.SetValue(0.f);
    m_uButtons = 0;
}

namespace
{
    void _qSetDirections(qCInputPadState& a_roState, uint32_t a_uFirst, qCVec2 const& a_v)
    {
        // Expects four consecutive buttons in the order up, down, left, right. Each is switched
        // off as well as on, so a released direction clears itself. Diagonals set two: (0.6, -0.6)
        // turns on up and right; exactly 0.5 turns on neither.
        a_roState.SetButton(a_uFirst + 0, -a_v.m_fY > 0.5f);
        a_roState.SetButton(a_uFirst + 1, a_v.m_fY > 0.5f);
        a_roState.SetButton(a_uFirst + 2, -a_v.m_fX > 0.5f);
        a_roState.SetButton(a_uFirst + 3, a_v.m_fX > 0.5f);
    }
}

void qCInputPadState::SetStickButtonsFromStickStates()
{
    _qSetDirections(*this, 16, m_oLeftStick.GetPosition());
    _qSetDirections(*this, 20, m_oRightStick.GetPosition());
}

void qCInputPadState::SetDirectionalButtonsFromLeftStickState()
{
    // Writes the same four buttons as SetDirectionalButtonsFromClockwise, so whichever runs last
    // decides them.
    _qSetDirections(*this, 12, m_oLeftStick.GetPosition());
}

void qCInputPadState::SetDirectionalButtonsFromClockwise(uint32_t a_uIndex)
{
    // up, right, down, left per hat position; past 8 the hat reads centred.
    static uint8_t const c_auMasks[9] = { 0, 1, 1 | 2, 2, 2 | 4, 4, 4 | 8, 8, 8 | 1 };
    // Bits 1, 2, 4 and 8 are up, right, down and left. Index 2 gives 1 | 2, so buttons 12 and 15
    // go on; index 0 or 9 gives 0 and clears all four.
    uint8_t const uMask = a_uIndex < 9 ? c_auMasks[a_uIndex] : 0;
    SetButton(12, uMask & 1);
    // The mask runs clockwise but the buttons run up, down, left, right, hence 15 before 13 and
    // 14.
    SetButton(15, uMask & 2);
    SetButton(13, uMask & 4);
    SetButton(14, uMask & 8);
}

void qCInputPadState::SetStickAxisStatesFromStickStates()
{
    qCVec2 const aSticks[2] = { m_oLeftStick.GetPosition(), m_oRightStick.GetPosition() };
    for (unsigned int s = 0; s < 2; ++s)
    {
        // Each signed component is split into two axes that are not negative, and the opposite one
        // is reset to 0. A left stick at (0.6, -0.8) gives axis 0 = 0.8, axis 3 = 0.6 and 0 on
        // axes 1 and 2.
        m_aAxes[s * 4 + 0].SetValue(std::max(0.f, -aSticks[s].m_fY));
        m_aAxes[s * 4 + 1].SetValue(std::max(0.f, aSticks[s].m_fY));
        m_aAxes[s * 4 + 2].SetValue(std::max(0.f, -aSticks[s].m_fX));
        m_aAxes[s * 4 + 3].SetValue(std::max(0.f, aSticks[s].m_fX));
    }
}

void qCInputPadState::SetTriggersAxis(float a_fLeft, float a_fRight)
{
    m_aAxes[qSInputPadAxis::LeftTrigger].SetValue(a_fLeft);
    m_aAxes[qSInputPadAxis::RightTrigger].SetValue(a_fRight);
    // The stick holds the difference, so two fully pulled triggers cancel to 0 while both axes
    // read 1. Its dead zone also applies: 0.5 and 0.7 differ by 0.2, which is stored as 0.
    m_oTriggersStick.SetPosition(qCVec2(a_fRight - a_fLeft, 0.f));
}

void qCInputPadState::SetTriggersAxis(float a_fValue)
{
    // One signed value can show just one trigger at a time: -0.7 gives left 0.7 and right 0.
    m_aAxes[qSInputPadAxis::LeftTrigger].SetValue(std::max(0.f, -a_fValue));
    m_aAxes[qSInputPadAxis::RightTrigger].SetValue(std::max(0.f, a_fValue));
    m_oTriggersStick.SetPosition(qCVec2(a_fValue, 0.f));
}

void qCInputPadState::SetTriggersAxisAndButtons(bool a_bLeft, bool a_bRight)
{
    // Both or neither pressed centres the stick; the axes and buttons below still tell the two
    // cases apart.
    m_oTriggersStick.SetPosition(qCVec2(a_bLeft && !a_bRight ? -1.f : (a_bRight && !a_bLeft ? 1.f : 0.f), 0.f));
    m_aAxes[qSInputPadAxis::LeftTrigger].SetValue(a_bLeft ? 1.f : 0.f);
    m_aAxes[qSInputPadAxis::RightTrigger].SetValue(a_bRight ? 1.f : 0.f);
    SetButton(qSInputPadButton::TriggerLeft, a_bLeft);
    SetButton(qSInputPadButton::TriggerRight, a_bRight);
}

void qCInputPadState::SetTriggersAxisAndButtons(float a_fLeft, float a_fRight)
{
    SetTriggersAxis(a_fLeft, a_fRight);
    // The test uses the raw argument, and exactly 0.5 counts as released.
    SetButton(qSInputPadButton::TriggerLeft, a_fLeft > 0.5f);
    SetButton(qSInputPadButton::TriggerRight, a_fRight > 0.5f);
}

void qCInputPadState::SetTriggersAxisAndButtons(float a_fValue)
{
    SetTriggersAxis(a_fValue);
    SetButton(qSInputPadButton::TriggerLeft, a_fValue < -0.5f);
    SetButton(qSInputPadButton::TriggerRight, a_fValue > 0.5f);
}

void qCInputPadState::MergeWith(qCInputPadState const& a_roOther)
{
    m_oLeftStick.MergeWith(a_roOther.m_oLeftStick);
    m_oRightStick.MergeWith(a_roOther.m_oRightStick);
    // Must follow the stick merges, as axes 0 to 7 are rebuilt from the merged sticks.
    SetStickAxisStatesFromStickStates();
    // Axes 8 and 9 are the left and right trigger. Taking each maximum first lets the trigger
    // stick be recomputed from the merged pair.
    SetTriggersAxis(std::max(m_aAxes[8].m_fValue, a_roOther.m_aAxes[8].m_fValue),
                    std::max(m_aAxes[9].m_fValue, a_roOther.m_aAxes[9].m_fValue));
    // The mask keeps buttons 0 to 23. Direction bits are joined, not derived again: one pad pushed
    // left and the other right leaves both bits on, though the merged stick points one way.
    m_uButtons = (m_uButtons | a_roOther.m_uButtons) & 0xFFFFFFu;
}

void qCInputAxisAction::Update(float)
{
    // Count means no axis; the test also keeps the index inside m_aAxes. Without an axis m_fValue
    // stays as it was.
    if (m_uAxis < qSInputPadAxis::Count)
        m_fValue = g_oInputFirstPadState.m_aAxes[m_uAxis].m_fValue;
}

qCInputVirtualStickState::qCInputVirtualStickState(bool a_bUsesLeftStick, bool a_bSecondFlag)
{
    SetLeftStick(a_bUsesLeftStick, a_bSecondFlag);
}

void qCInputVirtualStickState::SetLeftStick(bool a_bUsesLeftStick, bool a_bSecondFlag)
{
    m_bUsesLeftStick = a_bUsesLeftStick;
    m_bSecondFlag = a_bSecondFlag;
    // Replaces a pointer given through SetInputPadStick. It points into the shared state, so later
    // pad updates show without another call.
    m_pStick = a_bUsesLeftStick ? &g_oInputFirstPadState.m_oLeftStick : &g_oInputFirstPadState.m_oRightStick;
}

bool qCInputVirtualStickState::Serialize(qISerializer& a_roSerializer, char const*)
{
    static char const* const c_aszNames[2][DirectionCount] = { { "Up", "Down", "Left", "Right" },
                                                              { "Up2", "Down2", "Left2", "Right2" } };
    bool const bSaving = a_roSerializer.IsSaving();
    // Read into copies: a file cut short leaves the stick as it was.
    bool bUsesLeftStick = bSaving ? m_bUsesLeftStick : true;
    int aiKeys[2][DirectionCount];
    // Members are indexed direction first, but the stream holds all first bindings before the
    // second ones, so the copy swaps the indices.
    for (unsigned int b = 0; b < 2; ++b)
        for (unsigned int d = 0; d < DirectionCount; ++d)
            aiKeys[b][d] = static_cast<int>(m_auKeys[d][b]);
    if (!qSTSerialize<bool>::Serialize(a_roSerializer, bUsesLeftStick, "UsesLeftStick"))
        return false;
    for (unsigned int b = 0; b < 2; ++b)
        for (unsigned int d = 0; d < DirectionCount; ++d)
            if (!qSTSerialize<int>::Serialize(a_roSerializer, aiKeys[b][d], c_aszNames[b][d]))
                return false;
    if (bSaving)
        return true;
    // Bindings outside the key table are kept: they read as never held.
    for (unsigned int b = 0; b < 2; ++b)
        for (unsigned int d = 0; d < DirectionCount; ++d)
            m_auKeys[d][b] = static_cast<uint32_t>(aiKeys[b][d]);
    // The second flag is not in the stream, so a load sets it to true. The call also points
    // m_pStick back at the first pad state.
    SetLeftStick(bUsesLeftStick, true);
    return true;
}

bool qCInputVirtualStickState::_IsPressed(EDirection a_eDirection) const
{
    // Either binding is enough, and key 0 marks an unused slot.
    for (uint32_t uKey : m_auKeys[a_eDirection])
        if (uKey != 0 && qCInputModule::GetKeyState(uKey).IsHeld())
            return true;
    return false;
}

qCVec2 qCInputVirtualStickState::GetPosition() const
{
    // A forced position is returned as it is, without length limit, ahead of keys and stick.
    if (m_bForced)
        return m_vForcedPosition;
    bool const bUp = _IsPressed(Up), bDown = _IsPressed(Down), bLeft = _IsPressed(Left), bRight = _IsPressed(Right);
    // The stick counts only while no direction key is held. Up and down held together give (0, 0),
    // not the stick's position.
    if (!bUp && !bDown && !bLeft && !bRight)
        return m_pStick ? m_pStick->GetPosition() : qCVec2();
    qCVec2 v(bLeft && !bRight ? -1.f : (bRight && !bLeft ? 1.f : 0.f), bUp && !bDown ? -1.f : (bDown && !bUp ? 1.f : 0.f));
    float const fSquare = v.GetSquareNorm();
    // Keeps diagonals at length 1: up and right give (1, -1), square 2, scaled to about (0.707,
    // -0.707).
    if (fSquare > 1.f)
        v *= 1.f / std::sqrt(fSquare);
    return v;
}

qCVec2 qCInputVirtualStickState::ComputeStrikeDirection()
{
    static qCVec2 const c_avDirections[DirectionCount] = { { 0.f, -1.f }, { 0.f, 1.f }, { -1.f, 0.f }, { 1.f, 0.f } };
    for (unsigned int d = 0; d < DirectionCount; ++d)
        for (uint32_t uKey : m_auKeys[d])
        {
            qCInputKeyState const& roState = qCInputModule::GetKeyState(uKey);
            // The first match in the order up, down, left, right wins, so up and right struck
            // together answer up. Strokes already eaten are passed over, and m_bStrikeArmed is not
            // touched.
            if (uKey != 0 && roState.IsJustStroke() && !roState.IsEaten())
                return c_avDirections[d];
        }
    if (!m_pStick)
        return qCVec2();
    qCVec2 const v = m_pStick->GetPosition();
    float const fSquare = v.GetSquareNorm();
    // True means the current push has been reported. Two limits stop a trembling stick from
    // repeating: it fires above length 0.6 and is released below 0.2. Lengths 0.7, 0.5, 0.7 in
    // turn give one strike; the stick must come back near the centre before the next. The call
    // that sees the return still answers (0, 0).
    if (m_bStrikeArmed)
    {
        if (fSquare < 0.04f)
            m_bStrikeArmed = false;
        return qCVec2();
    }
    if (fSquare > 0.36f)
    {
        m_bStrikeArmed = true;
        return v * (1.f / std::sqrt(fSquare));
    }
    return qCVec2();
}

bool qCInputMousePosState::_UpdateNewPosition(qCVec2 const& a_vPosition, qCVec2 const& a_vWindowSize,
                                               bool a_bKeepPosition)
{
    m_vWindowSize = a_vWindowSize;
    bool bMoved = false;
    if (a_vPosition == m_vPosition)
        m_vDelta = qCVec2();
    else
    {
        m_vDelta = a_vPosition - m_vPosition;
        bMoved = true;
        // When the position is kept, later deltas are measured from the same old point: kept at x
        // 100, a pointer resting at 110 reports 10 on each call.
        if (!a_bKeepPosition)
            m_vPosition = a_vPosition;
    }
    // A minimised window reports a zero size: relative values are 0 then.
    auto fDivide = [](float a_fValue, float a_fSize) { return a_fSize != 0.f ? a_fValue / a_fSize : 0.f; };
    // Uses the stored position, which is the old one when it is kept. At x 960 in a window 1920
    // wide the result is 0.5.
    m_vRelativePosition = qCVec2(fDivide(m_vPosition.m_fX, a_vWindowSize.m_fX), fDivide(m_vPosition.m_fY, a_vWindowSize.m_fY));
    m_vRelativeDelta = qCVec2(fDivide(m_vDelta.m_fX, a_vWindowSize.m_fX), fDivide(m_vDelta.m_fY, a_vWindowSize.m_fY));
    return bMoved;
}
