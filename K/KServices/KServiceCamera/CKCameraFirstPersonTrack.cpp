// The first-person track: eye height, stick turn about y, limited tilt.
#include "K/KServices/KServiceCamera/CKCameraFirstPersonTrack.h"

#include <algorithm>
#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Keeps a camera at eye height over the service's found target position and steers a run-time view
// direction with the camera stick. Start seeds that direction; Update then re-reads the position,
// turns about y, tilts about the horizontal axis of the new heading and sets the target one view
// direction ahead of the camera. Save and Load carry the three tuning floats but not the
// direction, so Start has to run before Update for a heading taken from the scene. Without a
// service both leave everything as it was.
K_REGISTER_CLASS(CKCameraFirstPersonTrack, CKCameraFirstPersonTrack::c_uClassType,
                 CKCameraFirstPersonTrack::c_uClassID, 1);

namespace
{
CKSrvCamera* FirstPersonService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

CVector3 FirstPersonTurned(CVector3 const& a_vAxis, float a_fDegrees, CVector3 const& a_v)
{
    CMatrix34 turn;
    turn.SetRotationFromAxisAngle(a_vAxis, a_fDegrees);
    CVector3 vOut;
    turn.TransformVectors(&vOut, &a_v, 1);
    return vOut;
}
}  // namespace

int CKCameraFirstPersonTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    float const afFields[3] = {m_fEyeHeight, m_fTurnSpeed, m_fTiltSpeed};
    return a_eType != eSerializationLevel || WriteFloats(a_pFile, afFields, 3) ? 1 : 0;
}

int CKCameraFirstPersonTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into a local array first, so a cut or non-finite record leaves the three fields as they
    // were.
    float afFields[3];
    if (!ReadFiniteFloats(a_pFile, afFields, 3))
    {
        return 0;
    }
    m_fEyeHeight = afFields[0];
    m_fTurnSpeed = afFields[1];
    m_fTiltSpeed = afFields[2];
    return 1;
}

void CKCameraFirstPersonTrack::Start(CVector3 const* a_pStartPosition)
{
    CKSrvCamera const* pService = FirstPersonService();
    if (!pService)
    {
        return;
    }
    m_vPosition = pService->m_vTargetedPositionFound;
    m_vPosition.y += m_fEyeHeight;
    CVector3 const vLook = a_pStartPosition ? KCam::Sub(pService->m_vTargetedPositionFound, *a_pStartPosition)
                                            : KCam::Sub(pService->m_vFinalTarget, pService->m_vCurrentPosition);
    CVector3 const vFlat{vLook.x, 0.0f, vLook.z};
    // A look straight up or down has no heading on the ground; the direction held so far then
    // stays.
    if (KCam::LengthXZ(vFlat) > 0.0f)
    {
        m_vViewDirection = KCam::NormalizedXZ(vFlat);
    }
    m_vTarget = KCam::Add(m_vPosition, m_vViewDirection);
}

void CKCameraFirstPersonTrack::Update(float a_fDt)
{
    CKSrvCamera const* pService = FirstPersonService();
    if (!pService)
    {
        return;
    }
    m_vPosition = pService->m_vTargetedPositionFound;
    m_vPosition.y += m_fEyeHeight;
    CVector2 const stick = KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick);
    Turn(stick.x, a_fDt);
    Tilt(stick.y, a_fDt);
    m_vTarget = KCam::Add(m_vPosition, m_vViewDirection);
}

void CKCameraFirstPersonTrack::Turn(float a_fStickX, float a_fDt)
{
    if (m_fTurnSpeed == 0.0f || a_fStickX == 0.0f)
    {
        return;
    }
    // fmod keeps the sign, so a negative rest is lifted by one turn: full stick at 90 degrees per
    // second over 0.1 s gives -9, turned as 351.
    float fAngle = std::fmod(-(a_fStickX * m_fTurnSpeed * a_fDt), 360.0f);
    if (fAngle < 0.0f)
    {
        fAngle += 360.0f;
    }
    if (!(fAngle < 360.0f))  // a rounding up to 360, or not finite
    {
        fAngle = 0.0f;
    }
    m_vViewDirection = FirstPersonTurned(g_unitYVector, fAngle, m_vViewDirection);
}

void CKCameraFirstPersonTrack::Tilt(float a_fStickY, float a_fDt)
{
    if (m_fTiltSpeed == 0.0f || a_fStickY == 0.0f)
    {
        return;
    }
    IKGameManager* pGame = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    float const fPush = pGame && pGame->ExtIsPadUpDownInverted() ? -a_fStickY : a_fStickY;
    float fTilt = fPush * m_fTiltSpeed * a_fDt;
    CVector3 const vFlat = KCam::NormalizedXZ(m_vViewDirection);
    if (KCam::LengthXZ(vFlat) == 0.0f)
    {
        return;  // no horizontal heading to tilt from
    }
    // acos gives the size of the angle without its side; here down counts as positive, so a view
    // above the horizontal is negated. The clamp keeps a dot product rounded past 1 from giving
    // NaN.
    float fElevation = std::acos(std::clamp(KCam::Dot(vFlat, m_vViewDirection), -1.0f, 1.0f)) * KCam::c_fRadToDeg;
    if (m_vViewDirection.y > 0.0f)
    {
        fElevation = -fElevation;
    }
    // The step is cut to the room left: at 80 degrees down a push of 10 becomes 85 - 80 = 5, while
    // a push of -10 has 165 to go and passes whole.
    fTilt = fTilt > 0.0f ? std::min(fTilt, c_fTiltLimit - fElevation) : std::max(fTilt, -(c_fTiltLimit + fElevation));
    CMatrix34 frame;
    frame.right = g_unitXVector;
    frame.up = g_unitYVector;
    frame.at = g_unitZVector;
    frame.SetLocalUpWithRespectToAt(g_unitYVector, vFlat);
    m_vViewDirection = FirstPersonTurned(CVector3(frame.right), fTilt, m_vViewDirection);
}
