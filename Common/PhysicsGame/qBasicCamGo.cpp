// The basic follow camera: stored form, its modifier's life in the scene's
// camera context, and the per-frame placement (free look, manual
// orientation and its fade, ground clearance, collision pitch, smoothing,
// visible weight, audio listener).
#include <algorithm>
#include <cmath>

#include "Common/Audio/qAudioModule.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Physics/qPhysicWorld.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Moves a camera modifier after a target object, once per scene update. GameStart puts the object
// in the scene's schedule and starts the modifier in the camera context; GameStop and the
// destructor take both back. _GameUpdate derives a wanted position and look-at point from the
// target, turns them by free look and collision pitch, then smooths towards them from the values
// the modifier held last frame. The modifier is thus both the output and the memory of the
// smoothing.
qIMPLEMENT_CLASS(qCBasicCamGo);

namespace qBasicCamLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCBasicCamGo, &qCBasicCamGo::_GameUpdate, qCBasicCamGo::c_iStepPriority,
                                          qCBasicCamGo::c_uClassId, false>;

constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fHalfPi = 1.5707964f;
constexpr float c_fElevationLimit = 1.4707963f;   // a tenth of a radian off each pole

bool IsFinite(qCVec3 const& a_v)
{
    return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ);
}

// Turns the offset from the centre by the given azimuth and elevation changes.
qCVec3 Orbit(qCVec3 const& a_vCentre, qCVec3 const& a_vPoint, float a_fAzimuth, float a_fElevation)
{
    qCSpherical s;
    // Works on the offset in spherical form, so the turn keeps the distance from the centre.
    s.Set(a_vPoint - a_vCentre);
    // std::fmod keeps the sign, so the angle stays between minus and plus one turn: -7 becomes
    // about -0.717.
    s.m_fLongitude = std::fmod(s.m_fLongitude + a_fAzimuth, c_fTwoPi);
    // The limit stops short of the poles, where the azimuth loses its meaning: 1.4 plus 0.2 gives
    // 1.4707963, not 1.6.
    s.m_fLatitude = std::clamp(std::clamp(s.m_fLatitude + a_fElevation, -c_fElevationLimit, c_fElevationLimit),
                               -c_fHalfPi, c_fHalfPi);
    qCVec3 v;
    v.Set(s);
    return a_vCentre + v;
}

// True when the two points are more than the distance apart on an axis or in all.
bool FartherThan(qCVec3 const& a_v0, qCVec3 const& a_v1, float a_fDistance)
{
    qCVec3 const d = a_v1 - a_v0;
    // A point exactly at the distance does not count as farther. Squares are compared to save the
    // root.
    return std::fabs(d.m_fX) > a_fDistance || std::fabs(d.m_fY) > a_fDistance || std::fabs(d.m_fZ) > a_fDistance ||
           d.GetSquareNorm() > a_fDistance * a_fDistance;
}

qCVec3 SmoothVec(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fRate, float a_fDelta)
{
    return qCVec3(qSmoothTimeLerp(a_vFrom.m_fX, a_vTo.m_fX, a_fRate, a_fDelta, 0.001f),
                  qSmoothTimeLerp(a_vFrom.m_fY, a_vTo.m_fY, a_fRate, a_fDelta, 0.001f),
                  qSmoothTimeLerp(a_vFrom.m_fZ, a_vTo.m_fZ, a_fRate, a_fDelta, 0.001f));
}

qCVec2 SmoothFreeLook(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fRate, float a_fDelta)
{
    return qCVec2(qSmoothTimeLerp(a_vFrom.m_fX, a_vTo.m_fX, a_fRate, a_fDelta, 0.01f),
                  qSmoothTimeLerp(a_vFrom.m_fY, a_vTo.m_fY, a_fRate, a_fDelta, 0.01f));
}
} // namespace qBasicCamLocal

void qCBasicCamGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic cam"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Camera.png"_qs);
    // Serialize reads this minor number back when loading; a new stored field needs a higher
    // c_uMinor and a branch of its own there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    // A sample object, used only to work out the members' offsets.
    qCBasicCamGo const o;
    // T follows from the member, so the attribute's type cannot drift from the field's. A null
    // unit leaves the attribute without one.
    auto const Add = [&]<class T>(char const* a_szName, T const& a_rMember, qCUnit const* a_pUnit) {
        qCTMetaAttribute<T>& r = qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                        qCTStr<char>(a_szName), qPhysicsGameOffset(o, a_rMember));
        if (a_pUnit)
            r.SetUnit(*a_pUnit);
    };
    Add("m_pTarget", o.m_pTarget, nullptr);
    Add("m_fTargetRadius", o.m_fTargetRadius, &qCUnit::M);
    Add("m_v3CamPosOffset", o.m_v3CamPosOffset, &qCUnit::M);
    Add("m_v3CamTgtOffset", o.m_v3CamTgtOffset, &qCUnit::M);
    Add("m_fCamPosSmooth", o.m_fCamPosSmooth, &qCUnit::_S);
    Add("m_fCamTgtSmooth", o.m_fCamTgtSmooth, &qCUnit::_S);
    Add("m_fSmoothIntensity", o.m_fSmoothIntensity, &qCUnit::_S);
    Add("m_fCamHeightFov", o.m_fCamHeightFov, &qCUnit::Deg);
    Add("m_fFreeLookSmooth", o.m_fFreeLookSmooth, &qCUnit::_S);
    Add("m_v2FreeLookTgtAmplitude", o.m_v2FreeLookTgtAmplitude, &qCUnit::Rad);
    Add("m_v2FreeLookPosAmplitude", o.m_v2FreeLookPosAmplitude, &qCUnit::Rad);
    Add("m_bEnableManualOrientation", o.m_bEnableManualOrientation, nullptr);
    Add("m_fManualOrientationFadeOutTime", o.m_fManualOrientationFadeOutTime, &qCUnit::S);
    Add("m_bMoveWithLeftPad", o.m_bMoveWithLeftPad, nullptr);
    Add("m_bAssignAudioListener", o.m_bAssignAudioListener, nullptr);
    Add("m_bUsePhysicCollision", o.m_bUsePhysicCollision, nullptr);
}

qCBasicCamGo::qCBasicCamGo() : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

qCBasicCamGo::~qCBasicCamGo()
{
    // Covers an object destroyed without GameStop. After a GameStop both steps find nothing to do,
    // since the flag and the context are already cleared.
    _LeaveStep();
    if (m_pContext)
        m_pContext->GrabRootModifier().RemoveModifier(m_oModifier);
    m_pTarget._Terminate();
}

bool qCBasicCamGo::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving writes the newest form; loading follows the minor number stored with the data.
    unsigned int const uMinor = bSaving ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // These fields are read whatever the minor number is. Their order is the stored form, so
    // fields must not be moved.
    if (!qCPosRotGo::Serialize(s) || !m_v3CamPosOffset.Serialize(s, "") || !m_v3CamTgtOffset.Serialize(s, "") ||
        !s.Serialize(m_fCamPosSmooth, "") || !s.Serialize(m_fCamTgtSmooth, "") || !s.Serialize(m_fFreeLookSmooth, "") ||
        !m_v2FreeLookTgtAmplitude.Serialize(s, "") || !m_v2FreeLookPosAmplitude.Serialize(s, "") ||
        !m_pTarget.Serialize(s, ""))
        return false;
    // Each step adds the fields of one minor number. Data of minor 3 fills the height angle and
    // the two flags up to manual orientation, and leaves the later fields at their present values.
    if (uMinor >= 1 && !s.Serialize(m_fCamHeightFov, ""))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bMoveWithLeftPad, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bEnableManualOrientation, ""))
        return false;
    if (uMinor >= 4 && (!s.Serialize(m_fManualOrientationFadeOutTime, "") || !s.Serialize(m_bUsePhysicCollision, "") ||
                        !s.Serialize(m_fTargetRadius, "")))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_fSmoothIntensity, ""))
        return false;
    if (uMinor >= 6 && !s.Serialize(m_bAssignAudioListener, ""))
        return false;
    if (bSaving)
        return true;
    // Every value below drives the camera each frame: a non-finite one is refused.
    using qBasicCamLocal::IsFinite;
    // The members already hold the loaded values at this point, so after a false return the object
    // should not be used as loaded.
    for (float f : {m_fCamPosSmooth, m_fCamTgtSmooth, m_fFreeLookSmooth, m_v2FreeLookTgtAmplitude.m_fX,
                    m_v2FreeLookTgtAmplitude.m_fY, m_v2FreeLookPosAmplitude.m_fX, m_v2FreeLookPosAmplitude.m_fY,
                    m_fCamHeightFov, m_fManualOrientationFadeOutTime, m_fTargetRadius, m_fSmoothIntensity})
        if (!std::isfinite(f))
            return false;
    return IsFinite(m_v3CamPosOffset) && IsFinite(m_v3CamTgtOffset);
}

void qCBasicCamGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCBasicCamGo::OnGameUnregister()
{
    qCPosRotGo::OnGameUnregister();
    m_pTarget.Unresolve();
}

void qCBasicCamGo::GameStart()
{
    using qBasicCamLocal::Step;
    qCPosRotGo::GameStart();
    m_vPos = GetInitialPos();
    m_qRot = GetInitialRot();
    // The flag keeps a second GameStart from registering twice; without a scene the camera is not
    // scheduled at all.
    if (qCGameScene* const pScene = GetScene(); pScene && !m_bInStep)
    {
        Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                                   Step::c_bParallel);
        m_bInStep = true;
    }
    m_bManual = false;
    m_fFadeTimer = 0.0f;
    m_fCollisionPitch = 0.0f;
    // Without a camera context there is nothing to blend into: the camera
    // still runs, its modifier reaching no view.
    m_pContext = qCCameraSceneContext::FindInScene(GetScene());
    if (m_pContext)
        m_oModifier.Start(m_pContext->GrabRootModifier(), true);
    // The modifier has no influence until the first update has placed it and given it a weight.
    m_oModifier.m_fWeight = 0.0f;
}

void qCBasicCamGo::_LeaveStep()
{
    using qBasicCamLocal::Step;
    // May be called repeatedly: GameStop and the destructor both use it, and only the first call
    // after registration acts.
    if (!m_bInStep)
        return;
    m_bInStep = false;
    // The arguments must match those of the registration in GameStart.
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}

void qCBasicCamGo::GameStop()
{
    // Leaves the schedule first, so no update can write to the modifier once it has been removed.
    _LeaveStep();
    m_oModifier.StopAndRemove(true);
    if (m_pContext)
        m_pContext->GrabRootModifier().RemoveModifier(m_oModifier);
    // Cleared so that the destructor does not remove the modifier a second time.
    m_pContext = nullptr;
    qCPosRotGo::GameStop();
}

void qCBasicCamGo::SetVisible(bool a_b)
{
    qCPosRotGo::SetVisible(a_b);
    if (!a_b && IsGameStarted())
        m_oModifier.m_fWeight = 0.0f;
}

void qCBasicCamGo::_GameUpdate(qSTime const& a_rTime)
{
    using namespace qBasicCamLocal;
    // Without a target the modifier keeps its last placement and weight, and the timers stand
    // still.
    qCGameObject const* const pTarget = m_pTarget.Get();
    if (!pTarget)
        return;
    float const dt = a_rTime.m_fDelta;
    qCVec3 const p = pTarget->GetPos();
    qCQuaternion const q = pTarget->GetRot();
    qCVec3 const vFwd = q.ComputeAt();
    qCVec3 const vRight = q.ComputeRight();
    // x runs along the target's right and z along its forward axis, but y is world up, so a tilted
    // target does not tilt the height. For a level target, (0 2 -5) is 2 above and 5 behind.
    auto const Place = [&](qCVec3 const& a_vOffset)
    { return p + vRight * a_vOffset.m_fX + qCVec3(0.0f, a_vOffset.m_fY, 0.0f) + vFwd * a_vOffset.m_fZ; };
    qCVec3 P = Place(m_v3CamPosOffset);
    qCVec3 T = Place(m_v3CamTgtOffset);

    qCInputPadState const& roPad = qCInputModule::GetFirstPadState();
    qCVec2 const s = (m_bMoveWithLeftPad ? roPad.m_oLeftStick : roPad.m_oRightStick).GetPosition();
    bool const bStick = s.m_fX != 0.0f || s.m_fY != 0.0f;
    // Here the free look follows the stick's position and returns to the middle on release. In
    // manual mode below the stick acts as a speed instead.
    if (!m_bEnableManualOrientation)
        m_vFreeLook = SmoothFreeLook(m_vFreeLook, s, m_fFreeLookSmooth, dt);
    else
    {
        // Manual orientation ends once the target has moved or turned far enough from where it was
        // at the last stick input. The test runs before the stick branch renews that reference.
        if (m_bManual && (FartherThan(m_vManualTargetPos, p, 0.2f) || q.ComputeAngleWith(m_qManualTargetRot) > 0.3926991f))
        {
            m_bManual = false;
            m_fFadeTimer = m_fManualOrientationFadeOutTime;
        }
        if (bStick)
        {
            // Adds up over time: a full deflection held for half a second adds 0.5. The horizontal
            // part has no limit, while the vertical one is held within the position amplitude.
            m_vFreeLook.m_fX += s.m_fX * dt;
            m_vFreeLook.m_fY = std::clamp(m_vFreeLook.m_fY + s.m_fY * dt, -m_v2FreeLookPosAmplitude.m_fY,
                                          m_v2FreeLookPosAmplitude.m_fY);
            // While this holds, releasing the stick leaves the free look where it is instead of
            // letting it return.
            m_bManual = true;
            m_vManualTargetPos = p;
            m_qManualTargetRot = q;
        }
        else if (!m_bManual)
            m_vFreeLook = SmoothFreeLook(m_vFreeLook, qCVec2(), m_fFreeLookSmooth, dt);
    }
    // May end slightly below zero; the clamp in L absorbs that.
    if (m_fFadeTimer > 0.0f)
        m_fFadeTimer -= dt;

    // Null when collision is off or the scene has no physics world, which skips both ray casts
    // below.
    qIPhysicWorld* const pWorld = m_bUsePhysicCollision ? qGetPhysicWorld(GetScene()) : nullptr;
    if (pWorld)
    {
        qCVec3 vHit;
        // Looks for ground from 10 above the wanted position to 10 below and keeps the camera at
        // least 1 above it. With ground at 1.5 a height of 2 becomes 2.5; with ground at 0 it
        // stays 2.
        if (pWorld->RayCast(qCPhysicFilter::All, P + qCVec3(0.0f, 10.0f, 0.0f), P - qCVec3(0.0f, 10.0f, 0.0f), &vHit,
                            nullptr, nullptr))
            P.m_fY = std::max(P.m_fY, vHit.m_fY + 1.0f);
    }

    // With no turn to apply, the points skip the trip through spherical form and stay exactly as
    // placed.
    bool const bFreeLook = m_vFreeLook.m_fX != 0.0f || m_vFreeLook.m_fY != 0.0f;
    auto const Orbits = [&](qCVec2 const& a_vAmplitude)
    { return (bFreeLook && (a_vAmplitude.m_fX != 0.0f || a_vAmplitude.m_fY != 0.0f)) || m_fCollisionPitch != 0.0f; };
    // The look-at point turns against the position for free look, but the collision pitch has the
    // same sign in both: a pitch of -0.5 with amplitude 1 raises both elevations by 0.5.
    if (Orbits(m_v2FreeLookTgtAmplitude))
        T = Orbit(p, T, -m_vFreeLook.m_fX * m_v2FreeLookTgtAmplitude.m_fX,
                  -(m_vFreeLook.m_fY + m_fCollisionPitch) * m_v2FreeLookTgtAmplitude.m_fY);
    if (Orbits(m_v2FreeLookPosAmplitude))
        P = Orbit(p, P, m_vFreeLook.m_fX * m_v2FreeLookPosAmplitude.m_fX,
                  (m_vFreeLook.m_fY - m_fCollisionPitch) * m_v2FreeLookPosAmplitude.m_fY);

    if (pWorld)
    {
        qCVec3 vHit;
        // A hit within the target radius counts as the target itself. Anything farther out blocks
        // the view and lowers the pitch by 0.25 a second, which lifts the camera from the next
        // frame on; a clear view eases the pitch back to 0.
        if (pWorld->RayCast(qCPhysicFilter::All, P, p, &vHit, nullptr, nullptr) && FartherThan(p, vHit, m_fTargetRadius))
            m_fCollisionPitch -= 0.25f * dt;
        else
            m_fCollisionPitch = qSmoothTimeLerp(m_fCollisionPitch, 0.0f, 1.0f, dt, 0.001f);
    }

    // After a manual orientation the rates ramp back from 0 over the fade time.
    float const L = m_fManualOrientationFadeOutTime > 0.0f
                        ? std::clamp(1.0f - m_fFadeTimer / m_fManualOrientationFadeOutTime, 0.0f, 1.0f)
                        : 1.0f;
    // L scales both rates: with a fade time of 2 and 1.5 left on the timer it is 0.25, so the
    // camera leaves its manual place gently. Smoothing starts from last frame's result, not from
    // the target.
    T = SmoothVec(m_oModifier.m_vTarget, T, m_fCamTgtSmooth * L, dt);
    P = SmoothVec(m_oModifier.m_vPos, P, m_fCamPosSmooth * L, dt);

    // An intensity of 0 switches the weight at once. Otherwise it moves in a straight line: at 2 a
    // second, a frame of 0.1 changes it by 0.2, and a full fade takes half a second.
    if (m_fSmoothIntensity == 0.0f)
        m_fWeight = IsVisible() ? 1.0f : 0.0f;
    else
        m_fWeight = std::clamp(m_fWeight + (IsVisible() ? 1.0f : -1.0f) * m_fSmoothIntensity * dt, 0.0f, 1.0f);
    m_oModifier.m_fWeight = m_fWeight;
    // Stores the smoothed values, which the next frame starts from.
    m_oModifier.m_vPos = P;
    m_oModifier.m_vTarget = T;
    m_oModifier.m_vUp = qCVec3(0.0f, 1.0f, 0.0f);
    m_oModifier.m_fFovY = m_fCamHeightFov;

    if (m_bAssignAudioListener)
        if (qIAudioModule* const pAudio = qGetAudioModule())
        {
            qCVec3 vForward = T - P;
            // When position and look-at point coincide there is no direction to normalize, so the
            // listener faces along z.
            vForward.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
            pAudio->Set3dListenner(P, vForward, qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
        }
}
