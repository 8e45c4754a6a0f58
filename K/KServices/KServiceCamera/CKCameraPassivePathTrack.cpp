// The passive path track: where it starts on the path, the spring along it,
// the height offset within its bound and the sideways look-at shift.
#include "K/KServices/KServiceCamera/CKCameraPassivePathTrack.h"

#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Moves a camera along a spline through one number, m_fParameter, the length travelled on the
// path. Start picks that number by mode and clears the spring state; Update then moves it, either
// straight to a lead point or through SpringStep, whose speed KeepDistance and EndMove may cancel.
// Both build the view in the same order: path point, height offset, optional side shift, then
// m_vPosition and m_vTarget. KeepDistance measures from the position stored by the call before, so
// Start has to run first. Without a path or a camera service both return and change nothing.
K_REGISTER_CLASS(CKCameraPassivePathTrack, CKCameraPassivePathTrack::c_uClassType, CKCameraPassivePathTrack::c_uClassID,
                 12);

namespace
{
// Sizes the arrays in Save and Load alike. A list in Save with fewer values would still compile
// and write zeros for the rest.
constexpr unsigned c_uPassivePathFloats = 11;

float PassivePathClamp(float a_fValue, float a_fLow, float a_fHigh)
{
    return std::fmin(std::fmax(a_fValue, a_fLow), a_fHigh);  // a non-number ends at the low bound
}

float PassivePathSign(float a_fValue)
{
    // Zero counts as forward, so a direction is 1 or -1 and never cancels a move.
    return a_fValue < 0.0f ? -1.0f : 1.0f;
}

CKSrvCamera* PassivePathService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}
}  // namespace

int CKCameraPassivePathTrack::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKCamera::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    // A track without a path still succeeds.
    return m_pPath ? m_pPath->RecursiveRegistration(a_eType) : 1;
}

int CKCameraPassivePathTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    // Other serialization types carry only the base class data and succeed here; Load makes the
    // same choice.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order is the file layout: Load picks these values out by index, so both lists must
    // change together.
    float const afFields[c_uPassivePathFloats] = {m_fLookAtHeight,     m_fHeightBound,      m_fMaxDistance2,
                                                  m_fMinDistance2,     m_fStiffness,        m_fDamping,
                                                  m_fMaxPathSpeed,     m_fCameraHeightOffset, m_fSideOffsetFactor,
                                                  m_fSideOffsetSpeed,  m_fRollAngle};
    return KWriteReference(a_pFile, m_pPath) && WriteFloats(a_pFile, afFields, c_uPassivePathFloats) &&
                   a_pFile->Write(&m_u8Flags, 1) == 1
               ? 1
               : 0;
}

int CKCameraPassivePathTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals and checked first, so a failed read leaves this class's own
    // members as they were.
    CKSpline4L* pPath = nullptr;
    float afFields[c_uPassivePathFloats];
    uint8_t u8Flags = 0;
    if (!KReadTypedReference<CKSpline4L>(a_pFile, pPath, CKSpline4L::c_uIdent) ||
        !ReadFiniteFloats(a_pFile, afFields, c_uPassivePathFloats) || !KFileReadExact(a_pFile, &u8Flags, 1))
    {
        return 0;
    }
    // Squared distances and speeds below 0 have no meaning: a root or a clamp
    // of them would make the parameter a non-number or run away.
    if (afFields[2] < 0.0f || afFields[3] < 0.0f || afFields[6] < 0.0f || afFields[9] < 0.0f)
    {
        return 0;
    }
    m_pPath = pPath;
    m_fLookAtHeight = afFields[0];
    m_fHeightBound = afFields[1];
    m_fMaxDistance2 = afFields[2];
    m_fMinDistance2 = afFields[3];
    m_fStiffness = afFields[4];
    m_fDamping = afFields[5];
    m_fMaxPathSpeed = afFields[6];
    m_fCameraHeightOffset = afFields[7];
    m_fSideOffsetFactor = afFields[8];
    m_fSideOffsetSpeed = afFields[9];
    m_fRollAngle = afFields[10];
    m_u8Flags = u8Flags;
    return 1;
}

CVector3 CKCameraPassivePathTrack::PathPoint(float a_fParameter, CVector3* a_pTangent) const
{
    // Needs a path: Start and Update test m_pPath before anything reaches this.
    CVector3 v;
    m_pPath->ComputePositionOnPath(&v, a_fParameter, a_pTangent);
    return v;
}

float CKCameraPassivePathTrack::LeadParameter(CVector3 const& a_vPoint) const
{
    float const fLead = std::sqrt(m_fMaxDistance2);
    // With a squared distance of 25 the lead is 5: a projection of 12 gives 17 ahead or 7 behind.
    // On an open path the result is not held to the ends, so a projection of 3 gives -2 behind.
    float const p = m_pPath->ComputeProjectionOnPath(a_vPoint) + ((m_u8Flags & eFlagLeadAhead) ? fLead : -fLead);
    return IsLooped() ? KCam::WrapOnLoop(p, m_pPath->GetTotalLenght()) : p;
}

void CKCameraPassivePathTrack::Start(CVector3 const*)
{
    CKSrvCamera* pService = PassivePathService();
    if (!m_pPath || !pService)
    {
        return;
    }
    CVector3 const vTargeted = pService->m_vTargetedPosition;
    CVector3 vLookAt = vTargeted;
    vLookAt.y += m_fLookAtHeight;
    bool const bPrevious = pService->m_pPreviousCamera != nullptr;
    float const fLength = m_pPath->GetTotalLenght();
    unsigned const uMode = Mode();
    switch (uMode)
    {
    case 0:
    {
        float const fAtStart = KCam::LengthXZ(KCam::Sub(PathPoint(0.0f), vLookAt));
        float const fAtEnd = KCam::LengthXZ(KCam::Sub(PathPoint(fLength), vLookAt));
        // The end nearer to the target on the ground plane wins; a tie takes the start of the
        // path.
        m_fParameter = fAtEnd < fAtStart ? fLength : 0.0f;
        break;
    }
    case 1:
        m_fParameter = m_pPath->ComputeProjectionOnPath(vLookAt);
        break;
    case 2:
        // Starts beside the current camera position when there was a camera before, which keeps
        // the switch short.
        m_fParameter = m_pPath->ComputeProjectionOnPath(bPrevious ? pService->m_vCurrentPosition : vLookAt);
        break;
    case 3:
    case 4:
    {
        // Coming from a camera further along the path, the track leads the target.
        float const p = m_pPath->ComputeProjectionOnPath(vLookAt);
        if (bPrevious && m_pPath->ComputeProjectionOnPath(pService->m_vCurrentPosition) > p)
        {
            m_u8Flags |= eFlagLeadAhead;
        }
        else
        {
            m_u8Flags &= uint8_t(~eFlagLeadAhead);
        }
        m_fParameter = LeadParameter(vLookAt);
        break;
    }
    default:
        break;
    }
    // Modes 3 and 4 were already wrapped by LeadParameter.
    if (uMode <= 2 && IsLooped())
    {
        m_fParameter = KCam::WrapOnLoop(m_fParameter, fLength);
    }
    m_fRestGap = 0.0f;
    m_fGap = 0.0f;
    m_fSpeed = 0.0f;
    m_fLastDirection = 1.0f;
    m_fSideOffset = 0.0f;
    if (uMode > 4)
    {
        m_vTarget = vLookAt;  // the camera stays where it is
        return;
    }
    CVector3 vCamera = PathPoint(m_fParameter);
    // The height bound is measured from the targeted position itself, without the look-at height.
    ApplyCameraOffsetBoundedByHeightFromPath(vCamera, vTargeted);
    if (m_u8Flags & eFlagSideOffset)
    {
        // The step is 1000 times the side speed, so from the offset of 0 set above the goal is
        // reached in one call unless that speed is tiny.
        ApplySideOffset(1000.0f, vCamera, vLookAt);  // at once
    }
    m_vPosition = vCamera;
    m_vTarget = vLookAt;
}

float CKCameraPassivePathTrack::SpringStep(float a_fGap, float a_fDirection, float a_fDt, bool* a_pbLimited)
{
    if (a_pbLimited)
    {
        *a_pbLimited = false;
    }
    float const g = std::isfinite(a_fGap) ? a_fGap : 0.0f;  // a target that is not finite gives no pull
    if (m_fRestGap - g == 0.0f && m_fSpeed == 0.0f)
    {
        m_fGap = g;
        return 0.0f;
    }
    // Speed is the rate of change of the gap, not of the parameter: negative closes it, whichever
    // way the camera runs. With gap 2, stiffness 4, no damping, 0.1 s and a speed limit above 0.8,
    // it goes from 0 to -0.8, the gap becomes 1.92 and the parameter moves 0.08.
    m_fSpeed = PassivePathClamp(m_fSpeed + (m_fStiffness * (m_fRestGap - g) - m_fDamping * m_fSpeed) * a_fDt,
                                -m_fMaxPathSpeed, m_fMaxPathSpeed);
    // The low bound of 0 stops the camera from passing the wanted point within a step. A gap
    // beyond c_fGapLimit is cut to it, so the excess is covered at once.
    float fNext = PassivePathClamp(g + m_fSpeed * a_fDt, 0.0f, c_fGapLimit);
    if (m_fSpeed == 0.0f && fNext - m_fRestGap == 0.0f)
    {
        fNext = m_fRestGap;
    }
    m_fGap = fNext;
    float const fBefore = m_fParameter;
    m_fParameter += a_fDirection * (g - fNext);
    float const fLength = m_pPath->GetTotalLenght();
    if (IsLooped())
    {
        m_fParameter = KCam::WrapOnLoop(m_fParameter, fLength);
        // Answers the change of gap because the parameter may have wrapped: going from 99 to 1 on
        // a loop of 100 is a move of 2, not 98.
        return std::fabs(g - fNext);
    }
    // Only the distance-keeping modes stop at the ends of an open path; the speed is dropped there
    // so that it does not keep pushing outward.
    if (Mode() <= 2)
    {
        bool const bLimited = m_fParameter < 0.0f || m_fParameter > fLength;
        if (bLimited)
        {
            m_fParameter = m_fParameter < 0.0f ? 0.0f : fLength;
            m_fSpeed = 0.0f;
        }
        if (a_pbLimited)
        {
            *a_pbLimited = bLimited;
        }
    }
    return std::fabs(m_fParameter - fBefore);
}

void CKCameraPassivePathTrack::EndMove(float a_fMoved, float a_fDirection)
{
    // Speed is relative to the gap, so after a reversal the old speed would drive the camera the
    // new way at full rate. Start sets the last direction to 1, so a first move backward also
    // counts as a reversal.
    if (a_fMoved <= c_fStillMove || a_fDirection == -m_fLastDirection)
    {
        m_fSpeed = 0.0f;
    }
    m_fLastDirection = a_fDirection;
}

void CKCameraPassivePathTrack::KeepDistance(CVector3 const& a_vLookAt, float a_fDt)
{
    CVector3 const v = KCam::Sub(a_vLookAt, m_vPosition);
    float d2 = v.x * v.x + v.z * v.z;
    if (m_u8Flags & eFlagHeightInDistance)
    {
        d2 += v.y * v.y;
    }
    CVector3 vTangent;
    (void)PathPoint(m_fParameter, &vTangent);
    // The move along the path that brings the distance to the root of a_fBound2.
    auto wanted = [&](float a_fBound2) {
        // For a distance of 10 and a bound of 8 the factor is 0.2, a move of 2 toward the target;
        // for a distance of 5 and a bound of 6 it is -0.2, a move of 1 away. The tangent then
        // keeps the part that lies along the path.
        return d2 > 0.0f ? KCam::Dot(KCam::Scale(v, 1.0f - std::sqrt(a_fBound2 / d2)), vTangent) : 0.0f;
    };
    float const fBound2 = d2 > m_fMaxDistance2 ? m_fMaxDistance2 : m_fMinDistance2;
    // A distance of 0 gives no direction to back away in, so it is left to the branch below.
    if (d2 > m_fMaxDistance2 || (d2 > 0.0f && d2 < m_fMinDistance2))
    {
        float const a = wanted(fBound2);
        float const fDirection = PassivePathSign(a);
        EndMove(SpringStep(std::fabs(a), fDirection, a_fDt), fDirection);
        return;
    }
    // Inside the band: what speed is left carries the camera on to a stop.
    if (m_fSpeed == 0.0f)
    {
        return;
    }
    float const fDirection = PassivePathSign(wanted(m_fMinDistance2));
    bool bLimited = false;
    // Reuses the gap left by the last step, since inside the band there is no new one to close.
    float const fMoved = SpringStep(m_fGap, fDirection, a_fDt, &bLimited);
    if (!bLimited && std::fabs(m_fSpeed) < c_fLoopSettleSpeed)
    {
        m_fSpeed = 0.0f;
    }
    if (fMoved <= c_fStillMove)
    {
        m_fSpeed = 0.0f;
    }
}

void CKCameraPassivePathTrack::Update(float a_fDt)
{
    CKSrvCamera* pService = PassivePathService();
    if (!m_pPath || !pService)
    {
        return;
    }
    CVector3 const vTargeted = pService->m_vTargetedPosition;
    CVector3 vLookAt = vTargeted;
    vLookAt.y += m_fLookAtHeight;
    unsigned const uMode = Mode();
    float const fLength = m_pPath->GetTotalLenght();
    if (uMode > 4)
    {
        m_vTarget = vLookAt;  // the camera stays where it is
        return;
    }
    if (uMode == 4)
    {
        float const p = LeadParameter(vLookAt);
        float fGap = 0.0f, fDirection = 1.0f;
        if (IsLooped())
        {
            // Takes the shorter way round, forward on a tie. On a loop of 100, from 95 to 5 is 10
            // forward against 90 backward.
            float const fForward = KCam::WrapOnLoop(p - m_fParameter, fLength);
            float const fBackward = KCam::WrapOnLoop(m_fParameter - p, fLength);
            fGap = fForward <= fBackward ? fForward : fBackward;
            fDirection = fForward <= fBackward ? 1.0f : -1.0f;
        }
        else
        {
            fGap = std::fabs(p - m_fParameter);
            fDirection = PassivePathSign(p - m_fParameter);
        }
        EndMove(SpringStep(fGap, fDirection, a_fDt), fDirection);
    }
    else if (uMode == 3)
    {
        m_fParameter = LeadParameter(vLookAt);
        m_fSpeed = 0.0f;
    }
    else
    {
        KeepDistance(vLookAt, a_fDt);
    }
    CVector3 vCamera = PathPoint(m_fParameter);
    ApplyCameraOffsetBoundedByHeightFromPath(vCamera, vTargeted);
    if (m_u8Flags & eFlagSideOffset)
    {
        ApplySideOffset(a_fDt, vCamera, vLookAt);
    }
    m_vPosition = vCamera;
    m_vTarget = vLookAt;
}

void CKCameraPassivePathTrack::ApplyCameraOffsetBoundedByHeightFromPath(CVector3& a_rvCamera,
                                                                       CVector3 const& a_vTargeted) const
{
    float const o = m_fCameraHeightOffset;
    float const b = a_vTargeted.y + m_fHeightBound;
    if (o >= 0.0f)
    {
        // With offset 5 and bound 6, a camera at 2 rises to 6, not 7; one already at or above the
        // bound is left alone.
        if (a_rvCamera.y < b)
        {
            a_rvCamera.y = std::fmin(a_rvCamera.y + o, b);
        }
    }
    else if (a_rvCamera.y + o >= b)
    {
        a_rvCamera.y += o;
    }
    else
    {
        // Lowering stops at the bound but never lifts: with offset -3 and bound 6, a camera at 10
        // goes to 7, one at 8 to 6, and one at 4 stays.
        a_rvCamera.y = std::fmin(a_rvCamera.y, b);
    }
}

void CKCameraPassivePathTrack::ModifyTargetPositionWithCurrentTargetOffsetLR(float a_fDt, CVector3 const& a_vCamera,
                                                                             CVector3& a_rvLookAt)
{
    CMatrix34 m;
    m.right = g_unitXVector;
    m.up = g_unitYVector;
    m.at = g_unitZVector;
    m.pos = a_vCamera;
    UpdateCameraAxis(a_rvLookAt, g_unitYVector, m);
    CVector3 const vRight = m.right;
    float fGoal = 0.0f;
    CKSrvCamera const* pService = PassivePathService();
    IKGameManager* pGame = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (pService && pGame && pService->m_pTargetLeaf && pGame->GetLeaderLeaf() == pService->m_pTargetLeaf)
    {
        // Motion straight across the view gives the full factor, signed by side; motion along the
        // view gives 0. For a target other than the leader the goal stays 0, so the offset eases
        // back.
        fGoal = KCam::Dot(KCam::NormalizedXZ(pGame->GetLeaderTargetedDirection()), vRight) * m_fSideOffsetFactor;
    }
    float const fStep = m_fSideOffsetSpeed * a_fDt;
    if (m_fSideOffset < fGoal)
    {
        // The goal caps the step, so the offset does not swing around it: from 0.1 toward 0.3 by
        // steps of 0.15 it goes to 0.25, then 0.3.
        m_fSideOffset = std::fmin(m_fSideOffset + fStep, fGoal);
    }
    else if (m_fSideOffset > fGoal)
    {
        m_fSideOffset = std::fmax(m_fSideOffset - fStep, fGoal);
    }
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    ComputeFrustrum(KCam::Length(KCam::Sub(a_rvLookAt, a_vCamera)), fHalfWidth, fHalfHeight);
    // The offset is a fraction of the full view width at the target's distance: 0.25 with a half
    // width of 4 shifts by 2.
    a_rvLookAt = KCam::AddScaled(a_rvLookAt, vRight, 2.0f * m_fSideOffset * fHalfWidth);
}

void CKCameraPassivePathTrack::ApplySideOffset(float a_fDt, CVector3& a_rvCamera, CVector3& a_rvLookAt)
{
    CVector3 const vBefore = a_rvLookAt;
    ModifyTargetPositionWithCurrentTargetOffsetLR(a_fDt, a_rvCamera, a_rvLookAt);
    // Moving the camera by the same vector keeps the viewing direction before it is pulled back to
    // the path.
    a_rvCamera = KCam::Add(a_rvCamera, KCam::Sub(a_rvLookAt, vBefore));
    CVector3 const vOnPath = PathPoint(m_pPath->ComputeProjectionOnPath(a_rvCamera));
    // Height is not taken from the path, which would undo the height offset applied earlier.
    // m_fParameter is also left alone, so the shift does not add up from frame to frame.
    a_rvCamera.x = vOnPath.x;
    a_rvCamera.z = vOnPath.z;
}
