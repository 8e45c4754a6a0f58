// The classic follow camera: input, placement, repairs and pose corrections,
// the swings behind the target and the first-person view.
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Follows a target with a camera steered by stick and actions. Update turns input into a sideways
// move and three smoothed offsets from the default pose, Place turns these into a look-at point
// and a position, and occlusion, ground contact and distance limits then correct the position.
// With a pose flag set, the corrected distance is written back into the offsets, so the next frame
// goes on from where the camera really stands. While the first-person flag is set a separate
// update replaces this whole path. The camera service supplies the targeted position, the leaf and
// the occlusion state.
K_REGISTER_CLASS(CKCameraClassicTrack, CKCameraClassicTrack::c_uClassType, CKCameraClassicTrack::c_uClassID, 12);

using namespace KCam;

namespace
{
// Without a target leaf the target faces -x, so "behind" it is +x.
constexpr CVector3 c_vNoLeafForward{-1.0f, 0.0f, 0.0f};

// Null when there are no yellow pages, so callers test the result before using it.
CKSrvCamera* ClassicTrackService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

// up x d with up the world's y: a sideways vector as long as d's horizontal part.
CVector3 SideOf(CVector3 const& a_vD)
{
    // For d = (0, 0, 1) this gives (1, 0, 0); the height of d has no effect.
    return {a_vD.z, 0.0f, -a_vD.x};
}

void SetSmoother(CSmoothedFloat32Linear& a_rValue, float a_fSpeed, float a_fTarget)
{
    a_rValue.m_fSpeed = a_fSpeed;
    a_rValue.m_fTarget = a_fTarget;
}
}  // namespace

// ---- Level data ---------------------------------------------------------------------------

void CKCameraClassicTrack::ReadFields(float const* f)
{
    // The first slot carries the flag word's raw bits, so it is copied as bytes; a float
    // conversion would change them.
    std::memcpy(&m_u32TrackFlags, f, 4);
    m_FarPose = {f[1], f[2], f[3]};
    m_NearPose = {f[4], f[5], f[6]};
    m_DefaultPose = {f[7], f[8], f[9]};
    m_fTurnSpeed = f[10];
    m_fOffsetSmoothingSpeed = f[11];
    CSmoothedFloat32Linear* apSmoothed[4] = {&m_TurnSmoother, &m_LookAtHeightOffset, &m_CameraHeightOffset,
                                             &m_DistanceOffset};
    // Each smoother takes three slots from 12 on, as target, speed and current value. The third
    // one starts at 12 + 3 * 2 = 18, and the last ends at 23, just before the look-at shift.
    for (int i = 0; i < 4; ++i)
    {
        *apSmoothed[i] = {f[12 + 3 * i], f[13 + 3 * i], f[14 + 3 * i]};
    }
    m_fLookAtShift = f[24];
    m_vAlignStiffness = {f[25], f[26], f[27]};
    m_vAlignFriction = {f[28], f[29], f[30]};
    m_fFirstPersonYawSpeed = f[31];
    m_fFirstPersonPitchSpeed = f[32];
    m_fFirstPersonEyeHeight = f[33];
    m_fMinSlideDistance = f[34];
    m_fSlideHeightLimit = f[35];
    m_fAboveGroundHeight = f[36];
}

// Mirrors ReadFields slot for slot. A change to one needs the same change in the other, or saved
// data comes back in the wrong fields.
void CKCameraClassicTrack::WriteFields(float* f) const
{
    std::memcpy(f, &m_u32TrackFlags, 4);
    SPose const* apPoses[3] = {&m_FarPose, &m_NearPose, &m_DefaultPose};
    // The poses fill slots 1 to 9 in the order far, near, default, which is the order ReadFields
    // expects.
    for (int i = 0; i < 3; ++i)
    {
        f[1 + 3 * i] = apPoses[i]->m_fLookAtHeight;
        f[2 + 3 * i] = apPoses[i]->m_fCameraHeight;
        f[3 + 3 * i] = apPoses[i]->m_fDistance;
    }
    f[10] = m_fTurnSpeed;
    f[11] = m_fOffsetSmoothingSpeed;
    CSmoothedFloat32Linear const* apSmoothed[4] = {&m_TurnSmoother, &m_LookAtHeightOffset, &m_CameraHeightOffset,
                                                   &m_DistanceOffset};
    for (int i = 0; i < 4; ++i)
    {
        f[12 + 3 * i] = apSmoothed[i]->m_fTarget;
        f[13 + 3 * i] = apSmoothed[i]->m_fSpeed;
        f[14 + 3 * i] = apSmoothed[i]->m_fCurrent;
    }
    f[24] = m_fLookAtShift;
    f[25] = m_vAlignStiffness.x;
    f[26] = m_vAlignStiffness.y;
    f[27] = m_vAlignStiffness.z;
    f[28] = m_vAlignFriction.x;
    f[29] = m_vAlignFriction.y;
    f[30] = m_vAlignFriction.z;
    f[31] = m_fFirstPersonYawSpeed;
    f[32] = m_fFirstPersonPitchSpeed;
    f[33] = m_fFirstPersonEyeHeight;
    f[34] = m_fMinSlideDistance;
    f[35] = m_fSlideHeightLimit;
    f[36] = m_fAboveGroundHeight;
}

int CKCameraClassicTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afFields[c_uFieldCount];
    WriteFields(afFields);
    return a_pFile->Write(afFields, sizeof afFields) == sizeof afFields ? 1 : 0;
}

int CKCameraClassicTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afFields[c_uFieldCount];
    // The finite test starts at slot 1 because slot 0 holds flags, whose bits may happen to form
    // an infinity or a NaN. Members are set only after the test passes.
    if (!KFileReadExact(a_pFile, afFields, sizeof afFields) ||
        !std::all_of(afFields + 1, afFields + c_uFieldCount, [](float a_f) { return std::isfinite(a_f); }))
    {
        return 0;
    }
    ReadFields(afFields);
    return 1;
}

// ---- Helpers ------------------------------------------------------------------------------

CSGLeaf* CKCameraClassicTrack::TargetLeaf() const
{
    CKSrvCamera const* pService = ClassicTrackService();
    return pService ? pService->m_pTargetLeaf : nullptr;
}

// A missing service or input dictionary counts as the action not being held.
bool CKCameraClassicTrack::ActionHeld(uint8_t a_u8Action) const
{
    CKSrvCamera const* pService = ClassicTrackService();
    return pService && pService->m_pInputDico && pService->m_pInputDico->GetAction(a_u8Action) != 0;
}

float CKCameraClassicTrack::AlignmentTimeStep() const
{
    CKSrvCamera const* pService = ClassicTrackService();
    // After an occlusion slide a fixed step replaces the clock. Otherwise the game delta is scaled
    // by the service's reset factor, and with no clock the step is 0, so an alignment makes no
    // progress.
    if (pService && (pService->m_u8OcclusionState & CKSrvCamera::eOcclusionSlid))
    {
        return c_fSlidingTimeStep;
    }
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    float const fStep = pTime ? pTime->GetDelta(IKTime::eGame) : 0.0f;
    return fStep * (pService ? pService->m_fResetFactor : 1.0f);
}

void CKCameraClassicTrack::AdvanceOffsets(float a_fDt)
{
    m_LookAtHeightOffset.UpdateCurrentValue(a_fDt);
    m_CameraHeightOffset.UpdateCurrentValue(a_fDt);
    m_DistanceOffset.UpdateCurrentValue(a_fDt);
}

// ---- Start and update ---------------------------------------------------------------------

void CKCameraClassicTrack::Start(CVector3 const*)
{
    // Zero offsets mean the default pose. The speeds come from m_fOffsetSmoothingSpeed, replacing
    // those loaded for these three smoothers.
    for (CSmoothedFloat32Linear* p : {&m_LookAtHeightOffset, &m_CameraHeightOffset, &m_DistanceOffset})
    {
        *p = {0.0f, m_fOffsetSmoothingSpeed, 0.0f};
    }
    if (CKSrvCamera const* pService = ClassicTrackService())
    {
        CVector3 const& p = pService->m_vTargetedPosition;
        // When neither case below applies, the stored target and position are kept.
        if ((pService->m_u32Flags & CKSrvCamera::eFlagSwitchTransition) && pService->m_fTransitionDuration == 0.0f)
        {
            // A switch without a blend: start right behind the target, so the first frames place the camera from there.
            m_vTarget = {p.x, p.y + m_DefaultPose.m_fLookAtHeight, p.z};
            CSGLeaf* pLeaf = pService->m_pTargetLeaf;
            CVector3 const vForward = pLeaf ? CVector3(pLeaf->WorldMatrix().at) : c_vNoLeafForward;
            // The small gap keeps the camera off the look-at point, so the vector between them
            // still has a direction.
            m_vPosition = AddScaled(m_vTarget, vForward, -0.01f);
        }
        else if ((m_u32TrackFlags & eTrackKeepOffset) && pService->m_pPreviousCamera)
        {
            m_vTarget = p;
            // Carries over the view's present offset: a current position of (2, 3, 9) with a final
            // target of (2, 1, 4) puts the camera (0, 2, 5) away from the new target.
            m_vPosition = Add(p, Sub(pService->m_vCurrentPosition, pService->m_vFinalTarget));
        }
    }
    m_u32Flags &= ~eCameraPlayerMoved;
    m_u32TrackFlags &= ~eTrackBackAligning;
    // If the view was on, this also brings back the flags saved on entering it.
    SetFirstPersonCamera(false);
    // Without this, speed left in the alignment spring would push the camera at its next use.
    m_vAlignVelocity = g_nullVector;
}

void CKCameraClassicTrack::Update(float a_fDt)
{
    CKSrvCamera* pService = ClassicTrackService();
    if (!pService)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    // First-person frames skip placement, occlusion repair, ground contact and distance limits.
    if (GetFirstPersonCamera())
    {
        Update1stPersonCamera(s, a_fDt);
        return;
    }
    // This flag lasts one frame: input sets it again below, and Place and
    // CheckAndAdaptCameraPosition read it.
    m_u32Flags &= ~eCameraPlayerMoved;
    float const fDtPrime = (s.m_u8OcclusionState & CKSrvCamera::eOcclusionSlid) ? c_fSlidingTimeStep : a_fDt;
    if (s.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove)
    {
        // Offsets still glide to their last targets while the player is barred from moving, but
        // the turn speed is dropped so that no old turn resumes afterwards.
        AdvanceOffsets(a_fDt);
        m_TurnSmoother.m_fCurrent = 0.0f;
    }
    else
    {
        UpdateInput(s, a_fDt, fDtPrime);
    }
    // The order matters: Place gives the wanted position, the next two calls may change it, and
    // the last one measures the result to update the offsets.
    Place(s);
    FindAndRepairOcclusion(a_fDt, s.m_vTargetedPosition, m_vPosition);
    FindGroundContact(m_vTarget, m_vPosition);
    CheckAndAdaptCameraPosition(m_vPosition);
}

void CKCameraClassicTrack::UpdateInput(CKSrvCamera& a_rService, float, float a_fDtPrime)
{
    // Alignment runs before the stick is read, so a stick turn in the same frame can cancel a
    // gradual swing. If both actions are held, the gradual one wins.
    if (m_u32Flags & eCameraBackAlign)
    {
        if (ActionHeld(eActionBackAlignGradual))
        {
            BackAlignCameraFrameByFrame();
            m_u32Flags |= eCameraPlayerMoved;
        }
        else if (ActionHeld(eActionBackAlign))
        {
            BackAlignCamera();
            m_u32Flags |= eCameraPlayerMoved;
            // The instant alignment ends any swing still under way.
            m_u32TrackFlags &= ~eTrackBackAligning;
        }
    }
    CVector2 const stick = KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick);
    bool bTurned = false;
    if (m_u32Flags & eCameraStickTurns)
    {
        float const fTurn = stick.x * m_fTurnSpeed;
        // The target is set even for a centred stick. A stick of 0.5 and a turn speed of 2 give
        // -1.
        m_TurnSmoother.m_fTarget = -fTurn;
        if (fTurn != 0.0f)
        {
            m_u32Flags |= eCameraPlayerMoved;
            bTurned = true;
            // The swing and the stick share one smoother, so the swing's speed is cleared before
            // the stick's turn builds up its own.
            if (m_u32TrackFlags & eTrackBackAligning)
            {
                m_u32TrackFlags &= ~eTrackBackAligning;
                m_TurnSmoother.m_fCurrent = 0.0f;
            }
            m_TurnSmoother.UpdateCurrentValue(a_fDtPrime);
            CVector3 const vSide = SideOf(Sub(m_vTarget, m_vPosition));
            // vSide is as long as the horizontal distance to the target. With a smoother value of
            // 0.5, a default distance of 4 and a step of 0.02, the camera moves by about 0.044 of
            // that length. The move is straight, but in the normal mode Place keeps only its
            // direction from the target and restores the distance, so the camera circles.
            m_vPosition = AddScaled(m_vPosition, vSide,
                                    std::tan(m_TurnSmoother.m_fCurrent) * m_DefaultPose.m_fDistance * a_fDtPrime);
        }
        else if (!(m_u32TrackFlags & eTrackBackAligning))
        {
            // With the stick centred the turn stops at once. A running swing is spared, as its
            // speed has to build up over several frames.
            m_TurnSmoother.m_fCurrent = 0.0f;
        }
    }

    CSmoothedFloat32Linear* const apOffsets[3] = {&m_DistanceOffset, &m_LookAtHeightOffset, &m_CameraHeightOffset};
    auto HoldOffsets = [&apOffsets]() {
        for (CSmoothedFloat32Linear* p : apOffsets)
        {
            // Making the target equal to the current value leaves the smoother nowhere to go, so
            // the pose stays as it is.
            p->m_fTarget = p->m_fCurrent;
        }
    };
    auto ToDefault = [this, &apOffsets]() {
        for (CSmoothedFloat32Linear* p : apOffsets)
        {
            SetSmoother(*p, m_fOffsetSmoothingSpeed, 0.0f);
        }
    };
    // Targets towards a pose, as offsets from the default pose scaled by a_fScale.
    auto TowardsPose = [this](SPose const& a_Pose, float a_fScale) {
        // With a default distance of 4, a far distance of 7 and a scale of 0.5 the target offset
        // is 1.5, which Place turns into a distance of 5.5.
        m_DistanceOffset.m_fTarget = (a_Pose.m_fDistance - m_DefaultPose.m_fDistance) * a_fScale;
        m_LookAtHeightOffset.m_fTarget = (a_Pose.m_fLookAtHeight - m_DefaultPose.m_fLookAtHeight) * a_fScale;
        m_CameraHeightOffset.m_fTarget = (a_Pose.m_fCameraHeight - m_DefaultPose.m_fCameraHeight) * a_fScale;
    };
    if (m_u32Flags & eCameraPoseByActions)
    {
        if (ActionHeld(eActionNearPose))
        {
            for (CSmoothedFloat32Linear* p : apOffsets)
            {
                // In this mode the action leads back to the default pose; m_NearPose serves the
                // stick mode only. The stick sets the speed, and max keeps it from going negative
                // when pushed the other way.
                SetSmoother(*p, m_fOffsetSmoothingSpeed * std::max(-stick.y, 0.0f), 0.0f);
            }
            m_u32Flags |= eCameraPlayerMoved;
        }
        else if (ActionHeld(eActionFarPose))
        {
            for (CSmoothedFloat32Linear* p : apOffsets)
            {
                // The opposite half of the stick drives this direction, again as a speed and not
                // as a distance.
                p->m_fSpeed = m_fOffsetSmoothingSpeed * std::max(stick.y, 0.0f);
            }
            TowardsPose(m_FarPose, 1.0f);
            m_u32Flags |= eCameraPlayerMoved;
        }
        else
        {
            HoldOffsets();
        }
    }
    else if (m_u32Flags & eCameraPoseByStick)
    {
        // Here the deflection sets how far to go, not how fast: 0.5 aims halfway between the
        // default and the near pose.
        if (stick.y > 0.0f)
        {
            TowardsPose(m_NearPose, stick.y);
            m_u32Flags |= eCameraPlayerMoved;
        }
        else if (stick.y < 0.0f)
        {
            TowardsPose(m_FarPose, -stick.y);
            m_u32Flags |= eCameraPlayerMoved;
        }
        else
        {
            // ToDefault overwrites this hold unless the case below applies.
            HoldOffsets();
            // Turning into an obstacle keeps the pose where the slide left it.
            if (!(bTurned && (a_rService.m_u8OcclusionState & CKSrvCamera::eOcclusionSlid)))
            {
                ToDefault();
            }
        }
    }
    else
    {
        ToDefault();
    }
    // The offsets advance once, after their targets are settled, so this frame's input already
    // counts in Place.
    AdvanceOffsets(a_fDtPrime);
}

void CKCameraClassicTrack::Place(CKSrvCamera& a_rService)
{
    CVector3 const& p = a_rService.m_vTargetedPosition;
    // The offsets are relative, so adding the default pose gives the values actually used this
    // frame.
    float const fH = m_DefaultPose.m_fLookAtHeight + m_LookAtHeightOffset.m_fCurrent;
    float const fD = m_DefaultPose.m_fDistance + m_DistanceOffset.m_fCurrent;
    float const fY = m_DefaultPose.m_fCameraHeight + m_CameraHeightOffset.m_fCurrent;
    float const s = m_fLookAtShift;
    CSGLeaf* pLeaf = a_rService.m_pTargetLeaf;
    // Copied before m_vTarget is replaced below; trailing needs to know where the look-at point
    // was in the last frame.
    CVector3 const vPreviousLookAt = m_vTarget;
    CVector3 l = p;
    CVector3 vOffset;
    bool bPlaced = false;

    if (m_u32TrackFlags & eTrackSquareToUp)
    {
        CVector3 d{m_vPosition.x - p.x, 0.0f, m_vPosition.z - p.z};
        // A camera right above or below the target has no horizontal direction to normalise, so
        // the z axis stands in.
        if (std::fabs(d.x) + std::fabs(d.z) < 0.001f)
        {
            d = g_unitZVector;
        }
        d = Normalized(d);
        CVector3 const n = Normalized(SideOf(d));
        CVector3 const vUpAxis = pLeaf ? CVector3(pLeaf->WorldMatrix().up) : g_unitYVector;
        // Removes the sideways part of the up axis, leaving the part in the vertical plane that
        // contains d.
        CVector3 const vP = AddScaled(vUpAxis, n, -Dot(n, vUpAxis));
        // The double product is d with its part along vP taken out, so the camera leans with the
        // target. An upright target leaves d as it is. An up axis of (0, 0.8, 0.6) with d = (0, 0,
        // 1) gives (0, -0.48, 0.64), which scales to the direction (0, -0.6, 0.8).
        CVector3 const r = Cross(Cross(vP, d), vP);
        float const fR = Length(r);
        // The target's up axis along the view leaves no plane to stand in: this frame places as without a mode.
        if (fR >= 1e-6f)
        {
            l = AddScaled(p, d, s);
            l.y = p.y + fH;
            vOffset = Scale(r, fD / fR);
            bPlaced = true;
        }
    }
    else if (m_u32TrackFlags & (eTrackBehindFacing | eTrackTrailing))
    {
        l.y = p.y + fH;
        if (s != 0.0f)
        {
            // A positive shift moves the look-at point towards the camera, so the camera ends up
            // at the shift plus the distance from the target. The alignment methods use the same
            // sum.
            l = AddScaled(l, NormalizedXZ(Sub(m_vPosition, l)), s);
        }
        if (m_u32TrackFlags & eTrackBehindFacing)
        {
            CVector3 const vForward = pLeaf ? CVector3(pLeaf->WorldMatrix().at) : c_vNoLeafForward;
            // The facing is not flattened, so a leaf that pitches also raises or lowers the
            // camera.
            vOffset = Scale(vForward, -fD);
        }
        else
        {
            // Points from the new look-at point to the old one, against the target's motion. A
            // target going from x 0 to x 1 gives (-1, 0, 0), and the camera trails behind it.
            CVector3 d = Sub(vPreviousLookAt, l);
            float const fLength = Length(d);
            if (fLength != 0.0f)
            {
                d = Scale(d, 1.0f / fLength);
                m_vLastTrailingDirection = d;
            }
            else
            {
                // A target that stands still gives no direction, so the last one is used again and
                // the camera does not jump.
                d = m_vLastTrailingDirection;
            }
            vOffset = Scale(d, fD);
        }
        bPlaced = true;
    }
    if (!bPlaced)
    {
        // After player input m_vPosition holds the turned or aligned position and must be the
        // reference, or that move would be lost. Otherwise the direction comes from the service's
        // current position.
        CVector3 const& vReference = (m_u32Flags & eCameraPlayerMoved) ? m_vPosition : a_rService.m_vCurrentPosition;
        CVector3 const d = NormalizedXZ(Sub(vReference, p));
        l = AddScaled(p, d, s);
        l.y = p.y + fH;
        vOffset = Scale(d, fD);
    }
    m_vTarget = l;
    // A frozen camera keeps its position, yet its look-at point still follows the target.
    if (!(m_u32Flags & eCameraFrozen))
    {
        // The camera height counts from the look-at point: a target at y 0 with look-at height
        // 1.5, camera height 1 and a level offset puts the camera at y 2.5.
        m_vPosition = {l.x + vOffset.x, l.y + vOffset.y + fY, l.z + vOffset.z};
    }
}

void CKCameraClassicTrack::FindAndRepairOcclusion(float, CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition)
{
    RepairOcclusion(a_vTargetedPosition, a_rvPosition, true);
}

bool CKCameraClassicTrack::CheckAndRepairCameraPositionIfTooFarFromTarget(CVector3 const& a_vLookAt,
                                                                          CVector3& a_rvPosition) const
{
    CVector3 const v = Sub(a_rvPosition, a_vLookAt);
    float const fHorizontal = LengthXZ(v);
    float const fFar = m_FarPose.m_fDistance;
    // Half as much again as the far distance is tolerated before anything changes. With a far
    // distance of 6, 9 is still accepted.
    if (fHorizontal <= 1.5f * fFar)
    {
        return false;
    }
    // The whole vector is scaled, height included: at a horizontal distance of 12 and a far
    // distance of 6, both the distance and the height difference are halved.
    a_rvPosition = AddScaled(a_vLookAt, v, fFar / fHorizontal);
    return true;
}

void CKCameraClassicTrack::CheckAndAdaptCameraPosition(CVector3& a_rvPosition)
{
    CheckAndRepairCameraPositionIfTooFarFromTarget(m_vTarget, a_rvPosition);
    // Without a pose flag the offsets stay as the smoothers left them.
    if (!(m_u32Flags & (eCameraPoseByActions | eCameraPoseByStick)))
    {
        return;
    }
    CKSrvCamera const* pService = ClassicTrackService();
    bool const bSlid = pService && (pService->m_u8OcclusionState & CKSrvCamera::eOcclusionSlid);
    float const d = LengthXZ(Sub(a_rvPosition, m_vTarget));
    // Measured after all corrections: a default distance of 4 and a camera left at 3 give -1.
    float const v = d - m_DefaultPose.m_fDistance;
    bool const bClose = d < m_fMinSlideDistance && a_rvPosition.y - m_vTarget.y < m_fSlideHeightLimit;
    // Lets the offset reach down to the minimum slide distance only when the player moved the
    // camera this frame, the occlusion repair slid it, and it is not both near and low.
    bool const bHeld = (m_u32Flags & eCameraPlayerMoved) && !bClose && bSlid;
    float const fMin = m_fMinSlideDistance - m_DefaultPose.m_fDistance;
    float const fFar = m_FarPose.m_fDistance - m_DefaultPose.m_fDistance;
    if (m_u32Flags & eCameraPoseByActions)
    {
        // With a default of 4, a minimum slide distance of 2 and a far distance of 7, the limits
        // are -2 to 3 when held and 0 to 3 otherwise. An offset of -1 is therefore kept in the
        // first case and becomes 0 in the second.
        m_DistanceOffset.m_fCurrent = std::min(std::max(v, bHeld ? fMin : 0.0f), fFar);
        float const fHeightFar = m_FarPose.m_fCameraHeight - m_DefaultPose.m_fCameraHeight;
        // Guards the division by fHeightFar below. With equal heights in both poses the two height
        // offsets are left alone.
        if (fHeightFar != 0.0f)
        {
            float const fDistance = m_DistanceOffset.m_fCurrent;
            // The lower height limit rises as the camera is pushed in. An offset of -1 with fMin
            // of -2 and a minimum slide distance of 2 gives 1, so the camera climbs while it gets
            // closer.
            float const fLow = fDistance < 0.0f && fMin != 0.0f ? fDistance / fMin * m_fMinSlideDistance : 0.0f;
            m_CameraHeightOffset.m_fCurrent = std::min(std::max(fLow, m_CameraHeightOffset.m_fCurrent), fHeightFar);
            // At or inside the default distance the look-at height goes back to the default.
            // Farther out it may reach only the share of its far value that the camera height has
            // reached: 1 of 2 for the camera caps a look-at offset of 0.5 at 0.25.
            m_LookAtHeightOffset.m_fCurrent =
                fDistance <= 0.0f ? 0.0f
                                  : std::min(m_LookAtHeightOffset.m_fCurrent,
                                             (m_FarPose.m_fLookAtHeight - m_DefaultPose.m_fLookAtHeight) *
                                                 m_CameraHeightOffset.m_fCurrent / fHeightFar);
        }
    }
    else
    {
        float const fNear = m_NearPose.m_fDistance - m_DefaultPose.m_fDistance;
        // In stick mode the near pose is the lower limit unless held, and the heights are not
        // touched.
        m_DistanceOffset.m_fCurrent = std::min(std::max(v, bHeld ? fMin : fNear), fFar);
    }
}

// ---- Alignment ----------------------------------------------------------------------------

void CKCameraClassicTrack::BackAlignCamera()
{
    if (m_u32Flags & eCameraFrozen)
    {
        return;
    }
    CSGLeaf* pLeaf = TargetLeaf();
    AlignCameraOnVector(pLeaf ? CVector3(pLeaf->LocalMatrix().at) : c_vNoLeafForward);
    // Clears the turn speed so that an earlier turn or swing does not carry on past the new
    // position.
    m_TurnSmoother.m_fCurrent = 0.0f;
}

void CKCameraClassicTrack::BackAlignCameraFrameByFrame()
{
    CKSrvCamera const* pService = ClassicTrackService();
    if ((m_u32Flags & eCameraFrozen) || !pService)
    {
        return;
    }
    // While this is set, UpdateInput leaves the turn smoother running between frames. Arrival, a
    // stick turn, an instant alignment or Start clears it.
    m_u32TrackFlags |= eTrackBackAligning;
    CSGLeaf* pLeaf = pService->m_pTargetLeaf;
    CVector3 const f = NormalizedXZ(pLeaf ? CVector3(pLeaf->WorldMatrix().at) : c_vNoLeafForward);
    CVector3 const& p = pService->m_vTargetedPosition;
    float const fBack = m_fLookAtShift + m_DefaultPose.m_fDistance + m_DistanceOffset.m_fCurrent;
    // The goal lies behind the target at the camera's own height. For a target at the origin
    // facing +z, a shift of 0.5 and a distance of 4, it is at z -4.5.
    CVector3 const vGoal{p.x - f.x * fBack, m_vPosition.y, p.z - f.z * fBack};
    CVector3 const vSide = SideOf(Sub(m_vTarget, m_vPosition));
    // The sign of the dot product tells on which side the goal lies, so the swing turns towards
    // it. A product of zero takes the positive side.
    m_TurnSmoother.m_fTarget = m_fTurnSpeed * (Dot(Sub(vGoal, m_vPosition), vSide) < 0.0f ? -1.0f : 1.0f);
    float const fStep = AlignmentTimeStep();
    m_TurnSmoother.UpdateCurrentValue(fStep);
    CVector3 const vStep = Scale(vSide, std::tan(m_TurnSmoother.m_fCurrent) * m_DefaultPose.m_fDistance * fStep);
    // A step that would reach or pass the goal ends the swing exactly on it; otherwise the camera
    // would overshoot and swing back.
    if (LengthXZ(vStep) >= LengthXZ(Sub(vGoal, m_vPosition)))
    {
        m_vPosition.x = vGoal.x;
        m_vPosition.z = vGoal.z;
        m_u32TrackFlags &= ~eTrackBackAligning;
        m_TurnSmoother.m_fCurrent = 0.0f;
    }
    else
    {
        m_vPosition = Add(m_vPosition, vStep);
    }
}

// Only the current values are cleared. The smoothers keep their targets and speeds, which apply
// again at the next advance.
void CKCameraClassicTrack::ReleaseToNormalPosition()
{
    m_DistanceOffset.m_fCurrent = 0.0f;
    m_LookAtHeightOffset.m_fCurrent = 0.0f;
    m_CameraHeightOffset.m_fCurrent = 0.0f;
}

void CKCameraClassicTrack::AlignCameraOnVector(CVector3 const& a_vDirection)
{
    CKSrvCamera const* pService = ClassicTrackService();
    if ((m_u32Flags & eCameraFrozen) || !pService)
    {
        return;
    }
    // Without the spring flag the camera jumps into line at once. With it, one call covers one
    // time step, so the caller has to repeat it until the camera arrives.
    if (!(m_u32Flags & eCameraAlignBySpring))
    {
        InternAlignCameraOnVector(a_vDirection);
        return;
    }
    CVector3 const d = NormalizedXZ(a_vDirection);
    CVector3 const& p = pService->m_vTargetedPosition;
    float const fBack = m_fLookAtShift + m_DefaultPose.m_fDistance + m_DistanceOffset.m_fCurrent;
    // The goal uses the camera's present height, so the spring pulls only horizontally.
    ApplyBackAlignSmoothToPosition({p.x - d.x * fBack, m_vPosition.y, p.z - d.z * fBack}, AlignmentTimeStep());
}

void CKCameraClassicTrack::InternAlignCameraOnVector(CVector3 const& a_vDirection)
{
    CKSrvCamera const* pService = ClassicTrackService();
    if (!pService)
    {
        return;
    }
    CVector3 const d = NormalizedXZ(a_vDirection);
    CVector3 const& p = pService->m_vTargetedPosition;
    float const fBack = m_fLookAtShift + m_DefaultPose.m_fDistance + m_DistanceOffset.m_fCurrent;
    // Only x and z are set here; the height is left to Place.
    m_vPosition.x = p.x - d.x * fBack;
    m_vPosition.z = p.z - d.z * fBack;
}

void CKCameraClassicTrack::ApplyBackAlignSmoothToPosition(CVector3 const& a_vGoal, float a_fTime)
{
    float* const apfPosition[3] = {&m_vPosition.x, &m_vPosition.y, &m_vPosition.z};
    float* const apfVelocity[3] = {&m_vAlignVelocity.x, &m_vAlignVelocity.y, &m_vAlignVelocity.z};
    float const afGoal[3] = {a_vGoal.x, a_vGoal.y, a_vGoal.z};
    float const afK[3] = {m_vAlignStiffness.x, m_vAlignStiffness.y, m_vAlignStiffness.z};
    float const afC[3] = {m_vAlignFriction.x, m_vAlignFriction.y, m_vAlignFriction.z};
    // Long frames are cut into slices of at most 0.02, so 0.05 runs as 0.02, 0.02 and 0.01. One
    // large step could make a stiff spring overshoot and grow. A time of zero or less changes
    // nothing.
    for (float fLeft = a_fTime; fLeft > 0.0f; fLeft -= 0.02f)
    {
        float const fStep = std::min(fLeft, 0.02f);
        // The velocity is updated first and the new value moves the position. From rest, a gap of
        // 1, a stiffness of 10 and a slice of 0.02 give a velocity of 0.2 and a move of 0.004.
        for (int i = 0; i < 3; ++i)
        {
            *apfVelocity[i] += ((afGoal[i] - *apfPosition[i]) * afK[i] - *apfVelocity[i] * afC[i]) * fStep;
            *apfPosition[i] += *apfVelocity[i] * fStep;
        }
    }
}

// ---- First-person view --------------------------------------------------------------------

void CKCameraClassicTrack::SetFirstPersonCamera(bool a_bOn)
{
    if (!(m_u32TrackFlags & eTrackFirstPersonAllowed))
    {
        return;
    }
    // The setup and the restore run only on a real change. Entering twice would otherwise save the
    // view's own flags over those to be restored.
    bool const bWasOn = GetFirstPersonCamera();
    if (a_bOn && !bWasOn)
    {
        SetCameraParamsFor1stPersonCamera();
    }
    else if (!a_bOn && bWasOn)
    {
        RestoreCameraParamsAfter1stPersonCamera();
    }
    m_u32TrackFlags = a_bOn ? (m_u32TrackFlags | eTrackFirstPerson) : (m_u32TrackFlags & ~eTrackFirstPerson);
}

void CKCameraClassicTrack::SetCameraParamsFor1stPersonCamera()
{
    // These copies must be taken before the values are replaced below, as leaving the view depends
    // on them.
    m_u32SavedFlags = m_u32Flags;
    m_u8SavedSmoothCameraSet = m_u8SmoothCameraSet;
    m_u8SavedSmoothTargetSet = m_u8SmoothTargetSet;
    m_u8SavedSecuritizeSet = m_u8SecuritizeSet;
    m_u32Flags = 0x1E0;  // smoothing of both, securing, nothing else
    m_u8SmoothCameraSet = 2;
    m_u8SmoothTargetSet = 2;
    m_u8SecuritizeSet = 0;
    CKSrvCamera const* pService = ClassicTrackService();
    CVector3 const p = pService ? pService->m_vTargetedPositionFound : m_vTarget;
    // The look direction has to be taken before m_vPosition is overwritten. It is flattened, so
    // the view starts level.
    CVector3 const vLook = NormalizedXZ(Sub(m_vTarget, m_vPosition));
    m_vPosition = {p.x, p.y + m_DefaultPose.m_fLookAtHeight, p.z};
    m_vTarget = Add(m_vPosition, vLook);
}

void CKCameraClassicTrack::RestoreCameraParamsAfter1stPersonCamera()
{
    // The whole word is replaced, so flag changes made during the view do not outlast it.
    m_u32Flags = m_u32SavedFlags;
    m_u8SmoothCameraSet = m_u8SavedSmoothCameraSet;
    m_u8SmoothTargetSet = m_u8SavedSmoothTargetSet;
    m_u8SecuritizeSet = m_u8SavedSecuritizeSet;
    CKSrvCamera const* pService = ClassicTrackService();
    CVector3 const p = pService ? pService->m_vTargetedPositionFound : m_vTarget;
    // Taken while both points still describe the view, so the camera comes out behind the
    // direction the player was looking in.
    CVector3 const vBack = NormalizedXZ(Sub(m_vPosition, m_vTarget));
    m_vTarget = {p.x, p.y + m_DefaultPose.m_fLookAtHeight, p.z};
    m_vPosition = AddScaled(m_vTarget, vBack, 0.01f);
    // Fixed values after the view: the loaded ones are not brought back.
    m_fTurnSpeed = 1.0471976f;
    m_fOffsetSmoothingSpeed = 10.0f;
    m_TurnSmoother.m_fSpeed = 3.1415927f;
    for (CSmoothedFloat32Linear* p : {&m_LookAtHeightOffset, &m_CameraHeightOffset, &m_DistanceOffset})
    {
        *p = {0.0f, 10.0f, 0.0f};
    }
}

void CKCameraClassicTrack::Update1stPersonCamera(CKSrvCamera& a_rService, float a_fDt)
{
    CVector2 const stick = KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick);
    CVector3 l = m_vTarget;
    if (ActionHeld(eActionLookA) || ActionHeld(eActionLookB))
    {
        // Sideways looking needs one of the two actions held, while pitch below follows the stick
        // alone. The shifted point is normalised later, so only its direction matters.
        l = AddScaled(l, SideOf(Sub(l, m_vPosition)), -(stick.x * m_fFirstPersonYawSpeed * a_fDt));
    }
    // Kept so that a rejected pitch still leaves this frame's yaw in place.
    CVector3 const vBeforePitch = l;
    float const fPitch = m_fFirstPersonPitchSpeed * stick.y;
    if (fPitch != 0.0f)
    {
        l.y -= fPitch * a_fDt;
    }
    CVector3 vDirection = Normalized(Sub(l, m_vPosition));
    // A vertical part of 0.9 is about 64 degrees up or down. Stopping there keeps a horizontal
    // part in the direction, which the yaw step needs.
    if (std::fabs(vDirection.y) > 0.9f)
    {
        vDirection = Normalized(Sub(vBeforePitch, m_vPosition));  // too steep: this frame's pitch is dropped
    }
    CVector3 const& p = a_rService.m_vTargetedPositionFound;
    // The direction was worked out from the old eye position and is applied again from the new
    // one, so a moving target carries the view along without turning it.
    m_vPosition = {p.x, p.y + m_fFirstPersonEyeHeight, p.z};
    m_vTarget = Add(m_vPosition, vDirection);
}
