// The standard free-camera manipulation: orbit, look, pan, dolly and zoom
// from the mouse or the first pad, position and target gliding to their goals.
#include "Common/Engine/qGame.h"

#include <algorithm>
#include <cmath>

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"
#include "Common/Math/qSpherical.h"
#include "Common/Render/qRenderWindow.h"

namespace qGameFreeCam
{
using S = qSStandardMouseManipulation;
// About 0.01 radians short of a quarter turn. At the pole itself the longitude would lose its
// meaning.
constexpr float c_fPoleLimit = 1.5607964f;
constexpr float c_fTwoPi = 6.28318531f;

uint8_t Status(uint32_t a_uKey) { return qCInputModule::GetKeyState(a_uKey).m_uStatus; }
bool Held(uint32_t a_uKey) { return (Status(a_uKey) & 4) != 0; }
// Bit 8 must be set and bit 1 clear: a status of 8 or 12 passes, 9 does not.
bool JustPressed(uint32_t a_uKey) { return (Status(a_uKey) & 9) == 8; }

float PadAxis(uint32_t a_uAxis)
{
    float const f = qCInputModule::GetFirstPadState().GetAxis(a_uAxis).GetValue();
    // Values under 0.2 count as no input. From there the result climbs from 0, so a stick leaving
    // the dead zone causes no jump.
    return f >= 0.2f ? qNormalizeDeadZone(f, 0.2f) : 0.0f;
}

qCVec3 Normalized(qCVec3 const& a_v)
{
    float const f = a_v.GetSquareNorm();
    // A null vector comes back unchanged, which avoids dividing by zero. Callers then add a null
    // movement.
    return f > 0.0f ? a_v * (1.0f / std::sqrt(f)) : a_v;
}

// Turns v by the yaw and pitch inputs, never over a pole. A null v has no
// direction to turn.
bool Rotate(qCVec3& a_rv, float a_fYaw, float a_fPitch)
{
    // The limit is on the squared length, so offsets shorter than about 0.0017 are refused. The
    // vector is left untouched and false tells the caller to keep its goal.
    if (a_rv.GetSquareNorm() <= 3e-6f)
        return false;
    qCSpherical o;
    o.Set(a_rv);
    // One large mouse move can amount to many turns. The remainder keeps the angle under one turn,
    // with its sign.
    o.m_fLongitude = std::fmod(o.m_fLongitude - a_fYaw, c_fTwoPi);
    o.m_fLatitude = std::clamp(o.m_fLatitude + a_fPitch, -c_fPoleLimit, c_fPoleLimit);
    a_rv.Set(o);
    return true;
}

// Moves a smoothed value toward its goal: the gap shrinks faster when large.
bool Smooth(qCVec3& a_rvSmooth, qCVec3 const& a_vGoal, float a_fMax, float a_fMin, float a_fDelta)
{
    // Besides reporting that nothing moved, this early return keeps a zero gap out of the division
    // below.
    if (a_rvSmooth == a_vGoal)
        return false;
    float const fGap = std::sqrt((a_rvSmooth - a_vGoal).GetSquareNorm());
    // The speed is sqrt(gap) * max + min. With gap 4, speeds 100 and 25 and 1/60 s the gap becomes
    // 4 - 225/60 = 0.25. The min term lets the last bit close in finite time instead of creeping
    // forever.
    float const fNew = fGap - (std::sqrt(fGap) * a_fMax + a_fMin) * a_fDelta;
    // Scaling the offset from the goal keeps the path straight. A gap that would turn negative
    // lands on the goal, so nothing overshoots.
    a_rvSmooth = fNew <= 0.0f ? a_vGoal : a_vGoal + (a_rvSmooth - a_vGoal) * (fNew / fGap);
    return true;
}
}   // namespace qGameFreeCam

void qIGame::EnableFreeCam(bool a_bEnable, bool a_bCopyGameCamera)
{
    m_bFreeCam = a_bEnable;
    // The copy happens only on enabling. Otherwise the free camera keeps its last placement.
    if (a_bEnable && a_bCopyGameCamera)
        m_oFreeCamera = m_oCamera;
}

void qIGame::ForceStandardMouseManipulationPosition(qCCamera const& a_roCamera, bool a_bKeepSmoothed)
{
    using S = qSStandardMouseManipulation;
    S::s_vGoalPos = a_roCamera.m_vPos;
    S::s_vGoalTarget = a_roCamera.m_vTarget;
    // Keeping the smoothed pair lets the view glide to the new goals, but only while the camera
    // given to ApplyStandardMouseManipulation still equals that pair. If it differs, that method
    // takes the goals back from the camera.
    if (!a_bKeepSmoothed)
    {
        S::s_vSmoothPos = a_roCamera.m_vPos;
        S::s_vSmoothTarget = a_roCamera.m_vTarget;
    }
}

// Runs one frame: it first brings the shared static state in line with the camera, then reads
// mouse and pad, moves the goals (orbit, look, pan, dolly, wheel), and last glides the smoothed
// pair toward them and writes it to the camera. Since the state is static, handing in a different
// camera makes it jump to that one.
void qIGame::ApplyStandardMouseManipulation(qCCamera& a_roCamera, qSTime const& a_rt, qIRenderWindow* a_pWindow)
{
    using namespace qGameFreeCam;
    // A fresh press drops what is left of an earlier glide, so the manipulation starts from what
    // the camera shows.
    if (JustPressed(qSInputKey::KEY_Alt) || JustPressed(qSInputKey::KEY_Ctrl))
        ForceStandardMouseManipulationPosition(a_roCamera, false);
    qCVec2 const vMouse = a_pWindow ? qCVec2(a_pWindow->m_oMouseDelta) : g_oInputMousePosState.m_vDelta;
    // Another system moved the camera: follow it.
    if (!(a_roCamera.m_vTarget == S::s_vSmoothTarget))
        S::s_vGoalTarget = S::s_vSmoothTarget = a_roCamera.m_vTarget;
    // The exact comparison works because the previous call ended by writing the smoothed values
    // into the camera.
    if (!(a_roCamera.m_vPos == S::s_vSmoothPos))
        S::s_vGoalPos = S::s_vSmoothPos = a_roCamera.m_vPos;
    // The floor of 1 keeps mouse panning from dying out when position and target nearly meet. It
    // is measured before this frame's orbit or look moves a goal.
    float const fDistance = std::max(1.0f, std::sqrt((S::s_vGoalPos - S::s_vGoalTarget).GetSquareNorm()));

    bool bActive = false;
    if (Held(qSInputKey::KEY_Alt) || Held(89))
    {
        S::s_fSpeedMax = 100.0f;
        S::s_fSpeedMin = 25.0f;
        bActive = true;
    }
    // Local copies, so pad speeds apply only while a stick or trigger is in use. Once released,
    // the rest of the glide runs at the static speeds.
    float fSpeedMax = S::s_fSpeedMax, fSpeedMin = S::s_fSpeedMin;
    float fYaw = vMouse.m_fX, fPitch = vMouse.m_fY;
    bool bPadLook = false, bPadPan = false, bPadDolly = false;
    float fPanH = 0.0f, fPanV = 0.0f, fPadDolly = 0.0f;
    if (m_bFreeCamUsesPad)
    {
        // The chain handles one adjustment per frame. If several keys are struck together, the
        // first in this order wins.
        if (JustPressed(98))
        {
            S::s_fPadSpeedMax *= 1.5f;
            S::s_fPadSpeedMin *= 1.5f;
        }
        else if (JustPressed(99))
        {
            S::s_fPadSpeedMax /= 1.5f;
            S::s_fPadSpeedMin /= 1.5f;
        }
        else if (JustPressed(102))
            S::s_bPadFlatMove = !S::s_bPadFlatMove;
        else if (JustPressed(97))
            S::s_fPadMultiplier *= 1.2f;
        else if (JustPressed(94))
            S::s_fPadMultiplier /= 1.2f;
        float const fMul = S::s_fPadMultiplier;
        float const fRUp = PadAxis(4), fRDown = PadAxis(5), fRLeft = PadAxis(6), fRRight = PadAxis(7);
        float const fLUp = PadAxis(0), fLDown = PadAxis(1), fLLeft = PadAxis(2), fLRight = PadAxis(3);
        float const fLT = PadAxis(8), fRT = PadAxis(9);
        if (fRUp > 0.0f || fRDown > 0.0f || fRLeft > 0.0f || fRRight > 0.0f)
        {
            bPadLook = true;
            // The stick replaces the mouse values, also for an orbit in the same frame. It is not
            // scaled by the frame time: with a multiplier of 3, full deflection turns 5 * 3 *
            // 0.005 = 0.075 radians per call.
            fYaw = (fRRight - fRLeft) * 5.0f * fMul;
            fPitch = (fRUp - fRDown) * 5.0f * fMul;
        }
        if (fLLeft > 0.0f || fLRight > 0.0f || fLT > 0.0f || fRT > 0.0f)
        {
            bPadPan = true;
            fPanH = (fLLeft - fLRight) * fMul;
            fPanV = (fRT - fLT) * fMul;
        }
        if (fLUp > 0.0f || fLDown > 0.0f)
        {
            bPadDolly = true;
            fPadDolly = (fLDown - fLUp) * fMul;
        }
        if (bPadLook || bPadPan || bPadDolly)
        {
            bActive = true;
            fSpeedMax = S::s_fPadSpeedMax;
            fSpeedMin = S::s_fPadSpeedMin;
        }
    }
    fYaw *= 0.005f;
    fPitch *= 0.005f;

    bool bChanged = false;
    if (Held(85) && !a_roCamera.m_bOrthographic && bActive)
    {
        // The offset runs from target to position, so orbiting moves the position. The look below
        // uses the opposite offset and moves the target around the position.
        qCVec3 v = S::s_vGoalPos - S::s_vGoalTarget;
        if (Rotate(v, fYaw, fPitch))
        {
            S::s_vGoalPos = S::s_vGoalTarget + v;
            bChanged = true;
        }
    }
    if (bPadLook)
    {
        qCVec3 v = S::s_vGoalTarget - S::s_vGoalPos;
        if (Rotate(v, fYaw, fPitch))
        {
            S::s_vGoalTarget = S::s_vGoalPos + v;
            bChanged = true;
        }
    }
    bool const bMousePan = Held(89);
    // No test of bActive is needed, as both conditions have already set it above.
    if (bMousePan || bPadPan)
    {
        qCMatrix4 mWorld;
        a_roCamera.ComputeInvertedViewMatrix(mWorld);
        bool const bFlat = bPadPan && !bMousePan && S::s_bPadFlatMove;
        qCVec3 vLeft = -mWorld.GetRow(0);
        qCVec3 vUp = mWorld.GetRow(1);
        if (bFlat)
        {
            // Dropping the height shortens the vector, so it is normalised again to keep the
            // sideways speed.
            vLeft = Normalized(qCVec3(vLeft.m_fX, 0.0f, vLeft.m_fZ));
            vUp = qCVec3(0.0f, 1.0f, 0.0f);
        }
        float const fV = bMousePan ? vMouse.m_fY : fPanV, fH = bMousePan ? vMouse.m_fX : fPanH;
        // Mouse panning grows with distance: 10 units of movement at distance 10 shift by 10 *
        // 0.005 * 10 = 0.5. An orthographic view has no such depth and scales by its height
        // instead.
        float fScale = bMousePan ? fDistance : 1.0f;
        if (a_roCamera.m_bOrthographic)
            fScale = a_roCamera.m_fOrthographicHeight;
        qCVec3 const vDelta = (vUp * fV + vLeft * fH) * ((bMousePan ? 0.005f : 0.1f) * fScale);
        // Moving both goals by the same amount keeps the view direction and the distance.
        S::s_vGoalPos += vDelta;
        S::s_vGoalTarget += vDelta;
        bChanged = true;
    }
    qCVec3 vForward = Normalized(a_roCamera.m_vTarget - a_roCamera.m_vPos);
    if ((Held(86) || bPadDolly) && bActive)
    {
        // Positive values back away. Pushing the stick up gives a negative value, and subtracting
        // it moves forward.
        float const fIn = (bPadDolly ? fPadDolly : vMouse.m_fY) * 0.1f;
        if (a_roCamera.m_bOrthographic)
            a_roCamera.m_fOrthographicHeight = std::max(1.0f, a_roCamera.m_fOrthographicHeight + fIn);
        else if (bPadDolly)
        {
            qCVec3 const vDir = S::s_bPadFlatMove ? Normalized(qCVec3(vForward.m_fX, 0.0f, vForward.m_fZ)) : vForward;
            S::s_vGoalPos -= vDir * fIn;
            S::s_vGoalTarget -= vDir * fIn;
        }
        else
        {
            float w = fIn;
            // Stops the step 0.1 short of the target: at distance 10, -20 becomes -9.9. Closer
            // than 1, the floored distance counts: at a real 0.5, -0.95 becomes -0.9, which passes
            // the target, so the target is pushed on by 0.9 as well.
            if (fDistance + fIn < 0.1f)
                w = 0.1f - fDistance;
            float const fReal = std::sqrt((S::s_vGoalPos - S::s_vGoalTarget).GetSquareNorm());
            S::s_vGoalPos -= vForward * w;
            if (w < 0.0f && -w >= fReal)   // past the target: it moves along
                S::s_vGoalTarget -= vForward * w;
        }
        bChanged = true;
    }
    if (bActive && (Held(92) || Held(93)))
    {
        // The distance counts as at least 4 before the factor applies, so repeated steps in settle
        // at 4 * 0.75 = 3 and never reach the target.
        float const fFactor = Held(92) ? 0.75f : 1.25f;
        if (a_roCamera.m_bOrthographic)
            a_roCamera.m_fOrthographicHeight = std::max(1.0f, a_roCamera.m_fOrthographicHeight * fFactor);
        else
            S::s_vGoalPos = S::s_vGoalTarget - vForward * (std::max(fDistance, 4.0f) * fFactor);
        bChanged = true;
    }
    if (Smooth(S::s_vSmoothTarget, S::s_vGoalTarget, fSpeedMax, fSpeedMin, a_rt.m_fDelta))
        bChanged = true;
    a_roCamera.SetLookAt(S::s_vSmoothTarget, false);
    if (Smooth(S::s_vSmoothPos, S::s_vGoalPos, fSpeedMax, fSpeedMin, a_rt.m_fDelta))
        bChanged = true;
    qCVec3 const vGap = S::s_vSmoothPos - S::s_vSmoothTarget;
    bool const bOnTarget = std::fabs(vGap.m_fX) < 0.1f && std::fabs(vGap.m_fY) < 0.1f && std::fabs(vGap.m_fZ) < 0.1f &&
                           vGap.GetSquareNorm() < 0.01f;
    // A position on the target would leave no view direction, so within 0.1 the camera keeps its
    // old one. The next call then sees the mismatch and takes goal and smoothed position back from
    // the camera.
    if (!bOnTarget)
        a_roCamera.SetPos(S::s_vSmoothPos);
    // An idle frame leaves the required up vector as it was set elsewhere.
    if (bChanged)
        a_roCamera.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));
}
