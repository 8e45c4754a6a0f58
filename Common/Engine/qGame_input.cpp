// The game's input functions: movement from arrows and stick, mouse moves,
// the point under the mouse, key tests by label, the message box.
#include "Common/Engine/qGame.h"

#include <cmath>

#include "Common/Engine/qEngine.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/qRenderWindow.h"

namespace qGameInput
{
// Arrow keys plus the left stick, along the given forward and left axes.
qCVec3 Direction(qCVec3 const& a_vForward, qCVec3 const& a_vLeft)
{
    qCVec3 d;
    unsigned int uHeld = 0;
    struct
    {
        uint32_t m_uKey;
        float m_fForward, m_fLeft;
    } const aKeys[] = {{qSInputKey::KEY_Up, 1, 0}, {qSInputKey::KEY_Down, -1, 0}, {qSInputKey::KEY_Left, 0, 1},
                       {qSInputKey::KEY_Right, 0, -1}};
    // Opposite keys cancel out but both still count as held.
    for (auto const& k : aKeys)
        if (qCInputModule::GetKeyState(k.m_uKey).IsHeld())
        {
            d += a_vForward * k.m_fForward + a_vLeft * k.m_fLeft;
            ++uHeld;
        }
    // Two keys at right angles would give a length of 1.41: up and left become (0.707, 0, 0.707).
    // Up and down together sum to null, and the length test keeps that from being divided by zero.
    if (uHeld >= 2 && d.GetSquareNorm() > 3e-6f)
        d = d * (1.0f / std::sqrt(d.GetSquareNorm()));
    qCInputPadState const& roPad = qCInputModule::GetFirstPadState();
    float af[4];
    for (uint32_t u = 0; u < 4; ++u)
    {
        float const f = roPad.GetAxis(u).GetValue();
        // Beyond the threshold the raw value passes unscaled: 0.5 stays 0.5.
        af[u] = f < 0.1f ? 0.0f : f;
    }
    // The stick is added after normalising, so keys and stick together can exceed length 1.
    // Callers must not rely on a unit vector.
    return d + a_vLeft * (af[qSInputPadAxis::LeftStickLeft] - af[qSInputPadAxis::LeftStickRight]) +
           a_vForward * (af[qSInputPadAxis::LeftStickUp] - af[qSInputPadAxis::LeftStickDown]);
}

uint8_t KeyStatus(char const* a_szLabel)
{
    if (!a_szLabel)
        return 0;
    uint32_t const uKey = qSInputKey::FindFromLabel(qCTStr<char>(a_szLabel));
    // A null or unknown label yields status 0, which makes the down, stroke and release tests all
    // answer false.
    return uKey ? qCInputModule::GetKeyState(uKey).m_uStatus : 0;
}

qIRenderWindow* MainWindow()
{
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    return pEngine ? pEngine->GetMainRenderWindow() : nullptr;
}
}   // namespace qGameInput

float qNormalizeDeadZone(float a_fValue, float a_fDeadZone)
{
    // Tested before the dead zone itself, so with a zone of 1 an input of 0.5 gives 0 and only
    // inputs at the edge or above give 1.
    if (a_fValue < a_fDeadZone)
        return 0.0f;
    // A dead zone covering the whole range leaves no ramp: full at its edge.
    if (a_fDeadZone >= 1.0f)
        return 1.0f;
    // For 0.6 with a zone of 0.2, t is 0.4 / 0.8 = 0.5 and the result 1 - cos(45 degrees) = 0.29,
    // so small deflections act gently.
    float const t = (a_fValue - a_fDeadZone) / (1.0f - a_fDeadZone);
    float const f = 1.0f - std::cos(t * 3.14159265f * 0.5f);
    // Inputs above 1 push the curve past 1: 1.4 with a zone of 0.2 gives 1.71, cut to 1.
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

qCVec3 const& qIGame::Sc_GetInputsDirection()
{
    // The returned reference points to this static, so the next call overwrites it. Copy the value
    // to keep it.
    static qCVec3 s_v;
    s_v = qGameInput::Direction(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f));
    return s_v;
}

qCVec3 const& qIGame::Sc_GetInputsCameraDirection()
{
    static qCVec3 s_v;
    s_v = qGameInput::Direction(m_oCamera.GetAtDirFlat(), m_oCamera.GetLeftDirFlat());
    return s_v;
}

qCVec3 const& qIGame::Sc_GetMouseLastMove()
{
    static qCVec3 s_v;
    s_v = qCVec3(g_oInputMousePosState.m_vDelta.m_fX, g_oInputMousePosState.m_vDelta.m_fY, 0.0f);
    return s_v;
}

qCUIDesktop* qIGame::Sc_GetDesktop() const
{
    qIRenderWindow* const pWindow = qGameInput::MainWindow();
    return pWindow ? pWindow->GetDesktop() : nullptr;
}

qCVec3 const& qIGame::Sc_GetMousePosOnPlane(float a_fHeight)
{
    static qCVec3 s_v;
    // Null is the answer when there is no window, no ray or no intersection. A caller cannot tell
    // it from a real hit at the origin.
    s_v = qCVec3::Null;
    qIRenderWindow* const pWindow = qGameInput::MainWindow();
    qCVec3 vNear, vFar;
    if (!pWindow || !pWindow->GetRayFromScreenCoordinates(m_oCamera, qCVec2(pWindow->GetMousePos()), vNear, vFar))
        return s_v;
    qCVec3 vHit;
    if (qCPlane(qCVec3(0.0f, 1.0f, 0.0f), a_fHeight).GetIntersectionWithLine(vNear, vFar, vHit))
        s_v = vHit;
    return s_v;
}

bool qIGame::Sc_IsKeyDown(char const* a_szLabel) const
{
    return (qGameInput::KeyStatus(a_szLabel) & qCInputKeyState::Held) != 0;
}

bool qIGame::Sc_IsKeyJustStroke(char const* a_szLabel) const
{
    // Bit 8 set and bit 1 clear, so a stroke marked as eaten does not count.
    return (qGameInput::KeyStatus(a_szLabel) & 9) == 8;
}

bool qIGame::Sc_IsKeyJustReleased(char const* a_szLabel) const
{
    // The same rule for releases: bit 16 set, bit 1 clear.
    return (qGameInput::KeyStatus(a_szLabel) & 17) == 16;
}

void qIGame::Sc_MessageBox(char const* a_szText) const
{
    qPlatform::MessageBoxOk(a_szText ? a_szText : "", "Message", nullptr);
}
