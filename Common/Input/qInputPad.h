// What a game pad delivers and what the game asks of it: sticks with their
// radial dead zone, analogue axes, the pad state, axis actions, the virtual
// stick that merges a stick with four direction keys, and the mouse position.
// x grows rightward and y downward: "up" is negative y. Main thread only.
#pragma once

#include "Common/Math/qVec2.h"

#include <cmath>

#include <cstdint>

class qIInputPadDriver;
class qISerializer;

class qCInputPadStickState
{
public:
    // Inside the dead zone (0, 0); beyond the unit circle, normalised.
    void SetPosition(qCVec2 const& a_vPosition);
    qCVec2 GetPosition() const { return m_vPosition; }
    qCVec2 GetPosition(float a_fDeadZone) const;   // a second dead zone applied on reading
    void MergeWith(qCInputPadStickState const& a_roOther);  // larger magnitude per component

    qCVec2 m_vPosition;
    float m_fDeadZone = 0.24f;
};

class qCInputAxisState
{
public:
    void SetValue(float a_fValue) { m_fValue = m_fDeadZone > std::fabs(a_fValue) ? 0.f : a_fValue; }
    float GetValue() const { return m_fValue; }

    float m_fValue = 0.f;
    float m_fDeadZone = 0.01f;
};

class qCInputVibrationState
{
public:
    void Clear() { m_fValue = 0.f; }
    void Copy(qCInputVibrationState const& a_ro) { m_fValue = a_ro.m_fValue; }
    void SetValue(float a_f) { m_fValue = a_f; }

    float m_fValue = 0.f;
};

struct qCInputAccelerometerState
{
    float m_fX = 0.f, m_fY = 0.f, m_fZ = 0.f;
};

struct qSInputPadAxis
{
    enum EType : uint32_t
    {
        LeftStickUp, LeftStickDown, LeftStickLeft, LeftStickRight,
        RightStickUp, RightStickDown, RightStickLeft, RightStickRight,
        LeftTrigger, RightTrigger, Count,   // Count: no axis
    };
};

struct qSInputPadButton
{
    enum EType : uint32_t
    {
        QuadDown, QuadRight, QuadLeft, QuadUp, ShoulderLeft, ShoulderRight, TriggerLeft, TriggerRight,
        Back, Start, LeftStickThumb, RightStickThumb, DirUp, DirDown, DirLeft, DirRight,
        LeftStickUp, LeftStickDown, LeftStickLeft, LeftStickRight,
        RightStickUp, RightStickDown, RightStickLeft, RightStickRight, Count,
    };
    // Every table answers the empty text past button 23.
    static char const* GetLabel(uint32_t a_uButton);
    static char const* GetLabelForX360(uint32_t a_uButton);
    static char const* GetLabelForXOne(uint32_t a_uButton);
    static char const* GetLabelForDs3(uint32_t a_uButton);
    static char const* GetLabelForDs4(uint32_t a_uButton);
    static char const* GetLabelForTfdt(uint32_t a_uButton);
    static char const* GetLabelForSwitch(uint32_t a_uButton);
    static char const* GetLabelForGc(uint32_t a_uButton);
    static char const* GetLabelForAndroid(uint32_t a_uButton);
};

// Private glyphs of the user-interface font: 0x250 + button for 0..13, 0 past.
struct qSInputPadIcon
{
    static uint32_t GetCodepointForGeneric(uint32_t a_uButton) { return a_uButton <= 13 ? 0x250 + a_uButton : 0; }
    static uint32_t GetCodepointForX360(uint32_t a_uButton) { return GetCodepointForGeneric(a_uButton); }
    static uint32_t GetCodepointForXOne(uint32_t a_uButton) { return GetCodepointForGeneric(a_uButton); }
    static uint32_t GetCodepointForDs3(uint32_t a_uButton) { return GetCodepointForGeneric(a_uButton); }
    static uint32_t GetCodepointForDs4(uint32_t a_uButton) { return GetCodepointForGeneric(a_uButton); }
};

class qCInputPadState
{
public:
    bool GetButton(uint32_t a_uButton) const { return a_uButton < 32 && (m_uButtons >> a_uButton & 1u) != 0; }
    void SetButton(uint32_t a_uButton, bool a_bOn);
    qCInputAxisState const& GetAxis(uint32_t a_uAxis) const { return m_aAxes[a_uAxis < 10 ? a_uAxis : 0]; }

    void SetZeroValues();                               // vibration and source kept
    void Reset() { SetZeroValues(); m_pSource = nullptr; }
    void SetStickButtonsFromStickStates();              // 16..23 from the two sticks (> 0.5)
    void SetDirectionalButtonsFromLeftStickState();     // 12..15 from the left stick
    void SetDirectionalButtonsFromClockwise(uint32_t a_uIndex);  // hat: 0 centre, 1 up, clockwise; above 8 centre
    void SetStickAxisStatesFromStickStates();           // axes 0..7
    void SetTriggersAxis(float a_fLeft, float a_fRight);
    void SetTriggersAxis(float a_fValue);                // one combined axis, right positive
    void SetTriggersAxisAndButtons(bool a_bLeft, bool a_bRight);
    void SetTriggersAxisAndButtons(float a_fLeft, float a_fRight);
    void SetTriggersAxisAndButtons(float a_fValue);
    void SetVibration(float a_fValue) { m_oLeftMotor.SetValue(a_fValue); m_oRightMotor.SetValue(a_fValue); }
    void MergeWith(qCInputPadState const& a_roOther);

    qCInputPadStickState m_oLeftStick, m_oRightStick, m_oTriggersStick;
    qCInputAxisState m_aAxes[qSInputPadAxis::Count];
    qCInputVibrationState m_oLeftMotor, m_oRightMotor;
    uint32_t m_uButtons = 0;
    qIInputPadDriver* m_pSource = nullptr;      // not owned
};

class qCInputAxisAction
{
public:
    void Start(float) { m_fValue = 0.f; }
    void Stop(float) { m_fValue = 0.f; }
    void Update(float a_fTime);                 // copies its axis of the first pad state

    uint32_t m_uAxis = qSInputPadAxis::Count;
    float m_fValue = 0.f;
};

class qCInputVirtualStickState
{
public:
    qCInputVirtualStickState() : qCInputVirtualStickState(true, true) {}
    qCInputVirtualStickState(bool a_bUsesLeftStick, bool a_bSecondFlag);

    void SetLeftStick(bool a_bUsesLeftStick, bool a_bSecondFlag);
    void SetInputPadStick(qCInputPadStickState const* a_pStick) { m_pStick = a_pStick; }
    qCVec2 GetPosition() const;
    qCVec2 ComputeStrikeDirection();
    // The flag, then the four first bindings and the four second ones (up, down,
    // left, right). A load changes nothing unless every value was read.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    enum EDirection { Up, Down, Left, Right, DirectionCount };

    qCInputPadStickState const* m_pStick = nullptr;   // not owned
    // Bindings come from saved settings: a key outside the table reads as never held.
    uint32_t m_auKeys[DirectionCount][2] = { { 59, 0 }, { 60, 0 }, { 61, 0 }, { 62, 0 } };
    bool m_bForced = false;
    qCVec2 m_vForcedPosition;
    bool m_bUsesLeftStick = true;
    bool m_bSecondFlag = true;
    bool m_bStrikeArmed = false;

private:
    bool _IsPressed(EDirection a_eDirection) const;
};

class qCInputMousePosState
{
public:
    // Answers whether the position moved. A zero window size component gives
    // relative values of 0 on that axis (a minimised window).
    bool _UpdateNewPosition(qCVec2 const& a_vPosition, qCVec2 const& a_vWindowSize, bool a_bKeepPosition);

    qCVec2 m_vPosition, m_vDelta, m_vRelativePosition, m_vRelativeDelta, m_vWindowSize;
};
