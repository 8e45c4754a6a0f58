// The spy track: follows with braking, slides and zooms on the player's actions.
#include "K/KServices/KServiceCamera/CKCameraSpyTrack.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Moves a camera that holds its place until its target leaf moves, then glides after it and slows
// near the goal. The service calls Start once when the track becomes active, then Update each
// frame, and copies m_vPosition and m_vTarget afterwards. Update tries the player's actions in a
// fixed order, heights, slides, follow, and each of these returns early, so the smoothed follow
// runs only when no action is held. Heights and slides stop both smoothers by setting their speed
// to 0.
K_REGISTER_CLASS(CKCameraSpyTrack, CKCameraSpyTrack::c_uClassType, CKCameraSpyTrack::c_uClassID, 1);

namespace
{
CKSrvCamera* SpyTrackService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

// A level without the "Camera" dictionary reads every action as released.
unsigned SpyAction(CKSrvCamera const* a_pService, uint8_t a_u8Action)
{
    return a_pService->m_pInputDico ? a_pService->m_pInputDico->GetAction(a_u8Action) : 0u;
}

CVector3 SpyLeafPosition(CKSrvCamera const* a_pService, CVector3 const& a_vWithout)
{
    return a_pService->m_pTargetLeaf ? CVector3(a_pService->m_pTargetLeaf->WorldMatrix().pos) : a_vWithout;
}
}  // namespace

int CKCameraSpyTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    float const afFields[6] = {m_fFirstHeight, m_fSecondHeight,     m_fTargetFollowSpeed,
                               m_fCameraSpeed, m_fBrakingPercentage, m_fElevation};
    // The test groups as (not level, or written) ? 1 : 0, so other serialization types succeed
    // without writing. The field order must match Load.
    return a_eType != eSerializationLevel || WriteFloats(a_pFile, afFields, 6) ? 1 : 0;
}

int CKCameraSpyTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afFields[6];
    // Reads into a local array first, so a short or non-finite record leaves the six fields as
    // they were.
    if (!ReadFiniteFloats(a_pFile, afFields, 6))
    {
        return 0;
    }
    m_fFirstHeight = afFields[0];
    m_fSecondHeight = afFields[1];
    m_fTargetFollowSpeed = afFields[2];
    m_fCameraSpeed = afFields[3];
    m_fBrakingPercentage = afFields[4];
    m_fElevation = afFields[5];
    return 1;
}

CVector3 CKCameraSpyTrack::Elevated(CVector3 const& a_vTarget, float a_fHeight) const
{
    // With elevation 30, height 4 and target (0, 0, 10): y = 0.5 * 10 + 4 * 0.866 = 8.46, then z =
    // 0.866 * 10 - 0.5 * 8.46 = 4.43. With elevation 0 the camera is simply the height above the
    // target.
    float const a = m_fElevation * KCam::c_fDegToRad;
    float const fSin = std::sin(a);
    float const fCos = std::cos(a);
    float const y = fSin * a_vTarget.z + (a_vTarget.y + a_fHeight) * fCos;
    float const z = fCos * a_vTarget.z - fSin * y;  // from the new y
    return {a_vTarget.x, y, z};
}

void CKCameraSpyTrack::Start(CVector3 const*)
{
    CKSrvCamera const* pService = SpyTrackService();
    if (!pService)
    {
        return;
    }
    m_Height = {m_fFirstHeight, 0.0f, m_fFirstHeight};
    m_vTarget = pService->m_vFinalTarget;
    m_vPosition = Elevated(m_vTarget, m_Height.m_fCurrent);
    m_SmoothedTarget.m_vTarget = m_SmoothedTarget.m_vCurrent = m_vTarget;
    m_SmoothedTarget.m_fSpeed = m_fTargetFollowSpeed;
    m_SmoothedPosition.m_vTarget = m_SmoothedPosition.m_vCurrent = m_vPosition;
    m_SmoothedPosition.m_fSpeed = m_fCameraSpeed;
    // Records where the leaf is now, so Update sets new goals only once the leaf leaves this spot.
    m_vLastLeafPosition = SpyLeafPosition(pService, m_vTarget);
    m_vLastPositionGoal = m_vPosition;
}

bool CKCameraSpyTrack::StepSmoother(CSmoothedCVector3AcceleratedLinear& a_rSmoother, CVector3 const& a_vGoal,
                                    float a_fBraking, float a_fSpeed, float a_fDt)
{
    float const d = KCam::Length(KCam::Sub(a_rSmoother.m_vCurrent, a_vGoal));
    if (a_rSmoother.m_fSpeed == 0.0f || d == 0.0f)
    {
        return false;
    }
    // The distance is above 0 here, so passing this test means the braking distance is too, and
    // the division is defined. With speed 4, braking distance 2 and 1 unit left, the acceleration
    // is -1 * 4 / 2 = -2.
    if (d < a_fBraking)
    {
        a_rSmoother.m_fAcceleration = -d * a_fSpeed / a_fBraking;
    }
    a_rSmoother.UpdateCurrentVector(a_fDt);
    return true;
}

void CKCameraSpyTrack::Update(float a_fDt)
{
    CKSrvCamera const* pService = SpyTrackService();
    if (!pService)
    {
        return;
    }
    // Starts from the position the service last output, which replaces the one Start computed. If
    // nothing below moves the camera, it stays there.
    m_vPosition = pService->m_vCurrentPosition;
    unsigned const uSecond = SpyAction(pService, eActionSecondHeight);
    if (uSecond || SpyAction(pService, eActionFirstHeight))
    {
        m_SmoothedTarget.m_fSpeed = 0.0f;
        m_SmoothedPosition.m_fSpeed = 0.0f;
        // The second height wins when both actions are held.
        m_Height.m_fTarget = uSecond ? m_fSecondHeight : m_fFirstHeight;
        m_Height.m_fSpeed = m_fCameraSpeed;
        m_Height.UpdateCurrentValue(a_fDt);
        m_vPosition = Elevated(m_vTarget, m_Height.m_fCurrent);
        return;
    }
    unsigned const auSlides[4] = {SpyAction(pService, eActionBack), SpyAction(pService, eActionForward),
                                  SpyAction(pService, eActionLeft), SpyAction(pService, eActionRight)};
    if (auSlides[0] || auSlides[1] || auSlides[2] || auSlides[3])
    {
        m_SmoothedTarget.m_fSpeed = 0.0f;
        m_SmoothedPosition.m_fSpeed = 0.0f;
        // An action value of 255 moves at full camera speed: speed 10 over 0.02 s gives 0.2 units.
        // Back wins over forward, and right over left.
        float const fScale = m_fCameraSpeed / 255.0f * a_fDt;
        CVector3 vMove;
        vMove.z = auSlides[0] ? -float(auSlides[0]) * fScale : float(auSlides[1]) * fScale;
        vMove.x = auSlides[3] ? float(auSlides[3]) * fScale : -float(auSlides[2]) * fScale;
        m_vTarget = KCam::Add(m_vTarget, vMove);
        m_vPosition = KCam::Add(m_vPosition, vMove);
        return;
    }
    if (SpyAction(pService, eActionFollow))
    {
        m_SmoothedTarget.m_fSpeed = m_fTargetFollowSpeed;
        m_SmoothedPosition.m_fSpeed = m_fCameraSpeed;
        return;
    }
    CVector3 const vLeaf = SpyLeafPosition(pService, m_vLastLeafPosition);
    // Any change of the leaf's position sets new goals and gives both smoothers their speed back,
    // even after a slide without the follow action. Without a leaf the last position is returned,
    // so nothing changes here.
    if (vLeaf != m_vLastLeafPosition)
    {
        CVector3 const vGoal = Elevated(vLeaf, m_Height.m_fCurrent);
        m_SmoothedTarget = {vLeaf, m_vTarget, 0.0f, m_fTargetFollowSpeed, 0.0f};
        m_SmoothedPosition = {vGoal, m_vPosition, 0.0f, m_fCameraSpeed, 0.0f};
        // The braking distance is a share of the whole way: 8 units to go at 25 percent brakes
        // over the last 2.
        m_fTargetBraking = KCam::Length(KCam::Sub(m_vTarget, vLeaf)) * m_fBrakingPercentage / 100.0f;
        m_fPositionBraking = KCam::Length(KCam::Sub(m_vPosition, vGoal)) * m_fBrakingPercentage / 100.0f;
        m_vLastLeafPosition = vLeaf;
        m_vLastPositionGoal = vGoal;
    }
    // A stopped smoother (after a slide, until action 4) leaves the camera where the player put it.
    if (StepSmoother(m_SmoothedTarget, m_vLastLeafPosition, m_fTargetBraking, m_fTargetFollowSpeed, a_fDt))
    {
        m_vTarget = m_SmoothedTarget.m_vCurrent;
    }
    if (StepSmoother(m_SmoothedPosition, m_vLastPositionGoal, m_fPositionBraking, m_fCameraSpeed, a_fDt))
    {
        m_vPosition = m_SmoothedPosition.m_vCurrent;
    }
}
