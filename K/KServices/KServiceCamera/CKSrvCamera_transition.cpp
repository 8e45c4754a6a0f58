// The late steps of the camera frame: the blend after a switch or a change
// of target, the quake, and the six view planes of the final camera.
#include <cmath>
#include <initializer_list>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

namespace
{
constexpr float c_fPi = 3.14159265f;
constexpr float c_fGroundSpringStiffness = 25.0f;
constexpr float c_fGroundSpringFriction = 5.0f;
constexpr float c_fGroundSpringMax = 1e6f;

float Lerp(float a_fFrom, float a_fTo, float a_fT)
{
    return a_fFrom + (a_fTo - a_fFrom) * a_fT;
}

// r in [0, 1] from the low 16 bits of a draw.
float RandomUnit()
{
    return float(KRand() & 0xFFFFu) / 65535.0f;
}

float RandomSign()
{
    // Bit 15 of the draw picks the sign, so both directions are equally likely if the bits are
    // uniform.
    return (KRand() & 0x8000u) ? 1.0f : -1.0f;
}
}  // namespace

// Maps the elapsed share of a blend to its weight. Each kind sends 0 to 0 and 1 to 1, so a blend
// starts on the stored view and lands on the track's own. At 0.25 kind 1 gives about 0.146, kind 2
// gives 0.0625, kind 3 gives 0.5 and any other value stays linear at 0.25.
float CKSrvCamera::EaseTransition(uint8_t a_u8Kind, float a_fT)
{
    switch (a_u8Kind)
    {
    case 1:
        return (std::cos((1.0f - a_fT) * c_fPi) + 1.0f) * 0.5f;
    case 2:
        return a_fT * a_fT;
    case 3:
        return std::sqrt(a_fT);
    default:
        return a_fT;
    }
}

// Starts a quake, or replaces the running one; null is ignored and leaves a running quake alone.
// Only the pointer is kept, so the data must live until ApplyQuakeIfNecessary has let go of it.
// The zero elapsed time makes that method draw fresh signs and limits.
void CKSrvCamera::Quake(CKCameraQuakeDatas const* a_pDatas)
{
    if (!a_pDatas)
    {
        return;
    }
    m_u32Flags |= eFlagQuake;
    m_pQuakeDatas = a_pDatas;
    m_fQuakeElapsed = 0.0f;
}

// Does not clear the flag: the elapsed time jumps to the end, so ApplyQuakeIfNecessary takes its
// fading branch and slides the offsets back to zero instead of snapping the view.
void CKSrvCamera::StopQuake()
{
    if ((m_u32Flags & eFlagQuake) && m_pQuakeDatas)
    {
        m_fQuakeElapsed = m_pQuakeDatas->GetDuration();
    }
}

namespace
{
// The calculation camera turned from the origin orientation towards its
// own by t; the target keeps its distance along the new forward axis.
void BlendOrientation(CKSrvCamera::SCameraView& a_rCamera, CQuaternion const& a_qOrigin, float a_fT)
{
    CQuaternion const qTo =
        CKSrvCamera::AxesOrientation(a_rCamera.m_vAxisX, a_rCamera.m_vAxisY, a_rCamera.m_vAxisZ);
    CQuaternion q;
    q.Slerp(a_qOrigin, qTo, a_fT);
    float const fModulus = q.Modulus();
    // The matrix conversion expects a unit quaternion; a zero modulus skips the division.
    if (fModulus > 0.0f)
    {
        q = CQuaternion(q.imaginaryPart.x / fModulus, q.imaginaryPart.y / fModulus, q.imaginaryPart.z / fModulus,
                        q.realPart / fModulus);
    }
    CMatrix34 matrix;
    q.ConvertToMatrixUnit(matrix);
    CVector3 const vForward(matrix.at);
    // Measured before the target is overwritten. In a switch the position is already blended here,
    // so this is the distance from the blended position to the track's unblended target.
    float const fDistance = KCam::Length(KCam::Sub(a_rCamera.m_vTarget, a_rCamera.m_vPosition));
    a_rCamera.m_vAxisX = matrix.right;
    a_rCamera.m_vAxisY = matrix.up;
    a_rCamera.m_vAxisZ = vForward;
    a_rCamera.m_vTarget = KCam::AddScaled(a_rCamera.m_vPosition, vForward, fDistance);
}
}  // namespace

// A switch blends position, orientation, field of view, far clip and roll from the stored view; a
// change of target blends the orientation alone, and linearly. Both share the elapsed time and
// duration, and the switch wins if both flags are set. Afterwards the blended position is tested
// against the ground.
void CKSrvCamera::ApplyTransitionIfNecessary(float a_fDt)
{
    CVector3 const vUnitY(0.0f, 1.0f, 0.0f);
    SCameraView& rCalc = m_CalculationCamera;
    // The track's own view, kept so that EndNow can drop the blend.
    CVector3 const vPrePosition = rCalc.m_vPosition;
    CVector3 const vPreTarget = rCalc.m_vTarget;
    bool const bSwitch = (m_u32Flags & eFlagSwitchTransition) != 0;
    // Sampled before EndSwitch can clear the flag, so the ground is still tested on the frame that
    // finishes the blend.
    bool const bBlending = bSwitch && m_fTransitionDuration != 0.0f;
    if (bSwitch && m_fTransitionDuration == 0.0f)
    {
        m_u32Flags &= ~uint32_t(eFlagGroundSpring);
        m_GroundSpring.Zero();
    }
    // The player stays locked after the switch as long as eFlagNoFinalGround is set.
    auto EndSwitch = [this]() {
        m_u32Flags &= ~uint32_t(eFlagSwitchTransition | eFlagKeepTransition | eFlagTargetTransition);
        if (!(m_u32Flags & eFlagNoFinalGround))
        {
            m_u32Flags &= ~uint32_t(eFlagPlayerCannotMove);
        }
    };
    if (bSwitch)
    {
        // A zero duration always ends here, which keeps the division below from seeing it.
        if (m_fTransitionElapsed >= m_fTransitionDuration)
        {
            EndSwitch();
        }
        else
        {
            m_fTransitionElapsed += a_fDt;
            // The last step is clamped but still blended: with a duration of 0.3, 0.29 + 0.02
            // becomes 0.3 and the weight is 1, exactly the track's view.
            if (m_fTransitionElapsed >= m_fTransitionDuration)
            {
                m_fTransitionElapsed = m_fTransitionDuration;
                EndSwitch();
            }
            float const fT = EaseTransition(m_u8TransitionKind, m_fTransitionElapsed / m_fTransitionDuration);
            rCalc.m_vPosition = KCam::AddScaled(m_vTransitionPosition,
                                                KCam::Sub(rCalc.m_vPosition, m_vTransitionPosition), fT);
            BlendOrientation(rCalc, m_qTransitionOrientation, fT);
            rCalc.m_fFieldOfView = Lerp(m_fTransitionFieldOfView, rCalc.m_fFieldOfView, fT);
            rCalc.m_fFarClip = Lerp(m_fTransitionFarClip, rCalc.m_fFarClip, fT);
            m_fCalculationRoll = Lerp(m_fTransitionRoll, m_fCalculationRoll, fT);
            ComputeCalculationCameraAxis(vUnitY);
        }
    }
    else if (m_u32Flags & eFlagTargetTransition)
    {
        if (m_fTransitionElapsed < m_fTransitionDuration)
        {
            m_fTransitionElapsed += a_fDt;
            if (m_fTransitionElapsed >= m_fTransitionDuration)
            {
                m_fTransitionElapsed = m_fTransitionDuration;
                m_u32Flags &= ~uint32_t(eFlagTargetTransition);
            }
            BlendOrientation(rCalc, m_qTransitionOrientation, m_fTransitionElapsed / m_fTransitionDuration);
            ComputeCalculationCameraAxis(vUnitY);
        }
        else
        {
            m_u32Flags &= ~uint32_t(eFlagTargetTransition);
        }
    }

    // The ground while blending from the previous track's camera.
    bool const bSpringRunning = (m_u32Flags & eFlagGroundSpring) != 0;
    // Goes on only if a spring was already running or a timed switch is blending with sectors on,
    // and only if both cameras exist and accept the ground test.
    if (!(bSpringRunning || (bBlending && !(m_u32Flags & eFlagSectorsOff))) || !m_pPreviousCamera ||
        !m_pActiveCamera || !m_pPreviousCamera->GetCameraPositionAlwaysValidForGroundTest() ||
        !m_pActiveCamera->GetCameraPositionAlwaysValidForGroundTest())
    {
        return;
    }
    // Gives up the blend: position and target return to the track's own, and the full elapsed time
    // makes the next frame end a pending switch without blending.
    auto EndNow = [&]() {
        m_fTransitionElapsed = m_fTransitionDuration;
        rCalc.m_vPosition = vPrePosition;
        rCalc.m_vTarget = vPreTarget;
        m_u32Flags &= ~uint32_t(eFlagGroundSpring);
        m_GroundSpring.Zero();
    };
    float const fY0 = rCalc.m_vPosition.y;
    FindGroundContactOnFinalCamPos(rCalc.m_vPosition, m_vCurrentPosition, vPrePosition, m_vTargetedPositionFound,
                                   a_fDt);
    float const fY1 = rCalc.m_vPosition.y;
    float const fFinalY = m_vCurrentPosition.y;
    if (m_u32Flags & eFlagNoFinalGround)
    {
        EndNow();
    }
    else if (fY1 != fY0)
    {
        // The corrected height must lie on the way from the blended height to the final one. From
        // 2 corrected to 2.5 with a final height of 3, the spring takes over; with a final height
        // of 2.2 the blend is dropped.
        bool const bBetween = (fY1 >= fY0 && fY1 <= fFinalY) || (fY1 <= fY0 && fY1 >= fFinalY);
        if (bBetween)
        {
            m_u32Flags |= eFlagGroundSpring;  // springs from the next frame on
        }
        else
        {
            EndNow();
        }
    }
    // Both tests are needed: the first holds back a spring set in this frame, the second one that
    // EndNow has just stopped.
    if (bSpringRunning && (m_u32Flags & eFlagGroundSpring))
    {
        float const fValue = m_GroundSpring.Step(std::fabs(fY1 - fFinalY), c_fGroundSpringStiffness,
                                                 c_fGroundSpringFriction, a_fDt, c_fGroundSpringMax);
        // The spring's value is applied from the corrected height towards the final one: 2 with a
        // final height of 3 and a value of 0.4 gives 2.4.
        float const fY = fY1 > fFinalY ? fY1 - fValue : fY1 + fValue;
        rCalc.m_vPosition.y = fY;
        // The spring outlives the switch until its height is within 0.01 of the height before the
        // ground test, so letting go causes no visible jump.
        if (!(m_u32Flags & eFlagSwitchTransition) && std::fabs(fY0 - fY) <= 0.01f)
        {
            m_u32Flags &= ~uint32_t(eFlagGroundSpring);
            m_GroundSpring.Zero();
        }
    }
    ComputeCalculationCameraAxis(vUnitY);
}

void CKSrvCamera::ApplyQuakeIfNecessary(float a_fDt)
{
    if (!(m_u32Flags & eFlagQuake))
    {
        return;
    }
    float const fDuration = m_pQuakeDatas ? m_pQuakeDatas->GetDuration() : 0.0f;
    // Missing data counts as a duration of 0, so the pointer is not used in this branch when null.
    if (m_fQuakeElapsed < fDuration)
    {
        // First step after Quake: each axis gets its own direction and a limit factor between 0.6
        // and 1, so the two fall out of step.
        if (m_fQuakeElapsed == 0.0f)
        {
            m_fQuakeSignX = RandomSign();
            m_fQuakeSignY = RandomSign();
            m_fQuakeOffsetX = 0.0f;
            m_fQuakeOffsetY = 0.0f;
            m_fQuakeSpeed = 0.0f;
            m_fQuakeRandomX = 1.0f - 0.4f * RandomUnit();
            m_fQuakeRandomY = 1.0f - 0.4f * RandomUnit();
        }
        m_fQuakeElapsed = std::fmin(fDuration, m_fQuakeElapsed + a_fDt);
        float const fFactor = QuakeFrameFactor(a_fDt);
        float const fAmplitude = 2.0f * m_pQuakeDatas->ComputeAmplitudeAtTime(m_fQuakeElapsed);
        // One swing out to both limits and back covers four amplitudes, hence the 4. With
        // fAmplitude 1, frequency 2 and a frame of 0.02 s the speed is 8 and the step 0.16.
        m_fQuakeSpeed = m_pQuakeDatas->ComputeFrequencyAtTime(m_fQuakeElapsed) * fFactor * 4.0f * fAmplitude;
        float const fStep = m_fQuakeSpeed * a_fDt;
        auto Bounce = [fAmplitude, fStep](float& a_rfOffset, float& a_rfSign, float& a_rfRandom) {
            a_rfOffset += fStep * a_rfSign;
            float const fLimit = a_rfRandom * fAmplitude;
            // At its limit an offset is clamped, turns round and draws a new limit for the way
            // back.
            if ((a_rfSign > 0.0f && a_rfOffset > fLimit) || (a_rfSign < 0.0f && a_rfOffset < -fLimit))
            {
                a_rfOffset = fLimit * a_rfSign;
                a_rfSign = -a_rfSign;
                a_rfRandom = 1.0f - 0.4f * RandomUnit();
            }
        };
        Bounce(m_fQuakeOffsetX, m_fQuakeSignX, m_fQuakeRandomX);
        Bounce(m_fQuakeOffsetY, m_fQuakeSignY, m_fQuakeRandomY);
    }
    else
    {
        // Read before the fade, so the flag is cleared one frame after both offsets reach zero.
        bool const bAtRest = m_fQuakeOffsetX == 0.0f && m_fQuakeOffsetY == 0.0f;
        // The minimum speed lets the fade finish even if the shake ended at speed 0.
        m_fQuakeSpeed = std::fmax(m_fQuakeSpeed, 0.25f);
        float const fStep = m_fQuakeSpeed * a_fDt;
        for (float* pOffset : {&m_fQuakeOffsetX, &m_fQuakeOffsetY})
        {
            *pOffset = *pOffset > 0.0f ? std::fmax(0.0f, *pOffset - fStep) : std::fmin(0.0f, *pOffset + fStep);
        }
        if (bAtRest)
        {
            m_u32Flags &= ~uint32_t(eFlagQuake);
            m_pQuakeDatas = nullptr;
        }
    }
    SCameraView& rCalc = m_CalculationCamera;
    // Scaling by the view's half-angle tangent keeps the shake's size on screen similar when
    // zoomed in; the final field of view must be set before this.
    float const fScale = std::tan(m_fFinalFieldOfView * KCam::c_fDegToRad * 0.5f) * GetHeightToWidthRatio();
    float const fDistance = KCam::Length(KCam::Sub(rCalc.m_vPosition, rCalc.m_vTarget));
    float const fX = m_fQuakeOffsetX * fScale;
    float const fY = m_fQuakeOffsetY * fScale;
    // The target moves by the offset times its distance, the position by the offset alone, so the
    // shake mostly turns the camera: at distance 5 an offset of 0.01 moves them 0.05 and 0.01.
    rCalc.m_vTarget = KCam::AddScaled(KCam::AddScaled(rCalc.m_vTarget, rCalc.m_vAxisX, fX * fDistance),
                                      rCalc.m_vAxisY, fY * fDistance);
    rCalc.m_vPosition = KCam::AddScaled(KCam::AddScaled(rCalc.m_vPosition, rCalc.m_vAxisX, fX), rCalc.m_vAxisY, fY);
    ComputeCalculationCameraAxis(CVector3(0.0f, 1.0f, 0.0f));
}

// Multiplied by the frame time this gives a constant 0.02 until the 0.7 floor applies, so short
// frames shake by equal steps. 0.01 s gives 2, 0.02 s gives 1, and 0.04 s gives 0.7 rather than
// 0.5.
float CKSrvCamera::QuakeFrameFactor(float a_fDt)
{
    return a_fDt == 0.0f ? 1.0f : std::fmax(0.7f, 0.02f / a_fDt);
}

// Builds near, far, +X, -X, +Y and -Y planes with normals pointing out of the view, so a point
// inside has a negative dot(normal, point) + m_fW for each plane. Final position, axes, field of
// view and far clip must be set first.
void CKSrvCamera::UpdateClipPlanes()
{
    CVector3 const& vP = m_vCurrentPosition;
    CVector3 const& vX = m_vCurrentRight;
    CVector3 const& vZ = m_vCurrentAt;
    CVector3 const& vYi = m_InternalCamera.m_vAxisY;
    float const fFar = m_fFinalFarClip;
    float const fTan = std::tan(m_fFinalFieldOfView * KCam::c_fDegToRad * 0.5f);
    // The near distance follows the far clip: 200 gives 0.2. It cancels out of the four side
    // planes, which depend only on the angles.
    float const fNear = 0.001f * fFar;
    float const fHalfWidth = fTan * fNear;
    // The field of view is the horizontal one; the height follows from the screen ratio.
    float const fHalfHeight = fTan * fNear * GetHeightToWidthRatio();
    CVector3 const vAhead = KCam::Scale(vZ, fNear);
    auto Set = [this](unsigned a_uPlane, CVector3 const& a_vNormal, CVector3 const& a_vPoint) {
        m_aViewPlanes[a_uPlane].m_vNormal = a_vNormal;
        m_aViewPlanes[a_uPlane].m_fW = -KCam::Dot(a_vNormal, a_vPoint);
    };
    Set(0, KCam::Scale(vZ, -1.0f), KCam::Add(vP, vAhead));
    Set(1, vZ, KCam::AddScaled(vP, vZ, fFar));
    // Each side plane passes through the camera position and holds one edge direction and one
    // axis; the order of the cross product turns its normal outwards.
    Set(2, KCam::Normalized(KCam::Cross(vYi, KCam::AddScaled(vAhead, vX, fHalfWidth))), vP);
    Set(3, KCam::Normalized(KCam::Cross(KCam::AddScaled(vAhead, vX, -fHalfWidth), vYi)), vP);
    Set(4, KCam::Normalized(KCam::Cross(KCam::AddScaled(vAhead, vYi, fHalfHeight), vX)), vP);
    Set(5, KCam::Normalized(KCam::Cross(vX, KCam::AddScaled(vAhead, vYi, -fHalfHeight))), vP);
}
