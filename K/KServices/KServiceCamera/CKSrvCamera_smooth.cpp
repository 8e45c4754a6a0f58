// The service's steps that turn a track's raw camera into a steady and safe
// one: the freeze of the target height, the spring smoothing of target and
// position in the camera's own axes, the ground contact of the smoothed
// position, the turn that keeps the target inside the screen margins and
// the limit on how fast the view may twist when looking steeply up or down.
#include <algorithm>
#include <cmath>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

using namespace KCam;

namespace
{
constexpr float c_fSubStep = 0.02f;
constexpr float c_fDeadBand = 0.001f;
constexpr float c_fFreezeSpringMax = 100000.0f;
constexpr float c_fSecuringStiffness = 25.0f;
constexpr float c_fSecuringFriction = 5.0f;
constexpr float c_fSecuringMax = 0.1f;
constexpr CMasksOfGrdTypeForTests c_FinalGroundMasks{1, 0x80};

// Springs along the camera's axes Z, Y, X, integrated in sub-steps of at most
// 0.02 s; errors under the dead band only let the velocity decay.
void SmoothAlongAxes(CVector3 const* a_pAxes, CVector3 const& a_vD, CVector3 const& a_vK, CVector3 const& a_vF,
                     CVector3& a_rvVelocity, float* a_pfOffsets, float a_fDt)
{
    // Reordered to Z, Y, X so that one index serves all arrays. Callers must pass a_pAxes and
    // a_pfOffsets in that order too. The velocity is held along the camera's axes, not the
    // world's: its x is the speed along axis X.
    float const afK[3] = {a_vK.z, a_vK.y, a_vK.x};
    float const afF[3] = {a_vF.z, a_vF.y, a_vF.x};
    float* const apfV[3] = {&a_rvVelocity.z, &a_rvVelocity.y, &a_rvVelocity.x};
    float afD[3];
    for (int a = 0; a < 3; ++a)
    {
        // The goal is projected once. It and the axes stay fixed through the sub-steps; only
        // offsets and velocities change.
        afD[a] = Dot(a_vD, a_pAxes[a]);
    }
    for (float fLeft = a_fDt; fLeft > 0.0f;)
    {
        // A frame of 0.05 s runs as 0.02, 0.02 and 0.01. One long step would multiply stiffness
        // and friction by the whole time and could overshoot the goal.
        float const fStep = fLeft > c_fSubStep ? c_fSubStep : fLeft;
        fLeft -= fStep;
        for (int a = 0; a < 3; ++a)
        {
            float e = afD[a] - a_pfOffsets[a];
            if (std::fabs(e) < c_fDeadBand)
            {
                e = 0.0f;
            }
            *apfV[a] += (e * afK[a] - afF[a] * *apfV[a]) * fStep;
            // Uses the velocity just updated, which keeps the spring steadier than the old one
            // would. With error 1, stiffness 40, friction 9 and no speed, a 0.02 s step gives
            // speed 0.8 and moves the offset by 0.016.
            a_pfOffsets[a] += *apfV[a] * fStep;
        }
    }
}

// The angle between two unit vectors from their cross length and dot: asin
// where it is precise (|dot| >= 0.707), acos elsewhere.
float AngleBetween(float a_fCrossLength, float a_fDot)
{
    // Near 0 and 180 degrees the cosine is flat and acos loses precision. Asin cannot tell an
    // angle from its supplement, so a negative dot takes pi minus it: cross 0.6 with dot -0.8
    // gives 2.498, not 0.644. The limits keep rounding past 1 from producing NaN.
    if (std::fabs(a_fDot) >= 0.707f)
    {
        float const fAsin = std::asin(std::min(a_fCrossLength, 1.0f));
        return a_fDot < 0.0f ? 3.1415927f - fAsin : fAsin;
    }
    return std::acos(std::clamp(a_fDot, -1.0f, 1.0f));
}

// Turns the axes (rows of the matrix) so that the current direction goes to the goal.
void TurnAxes(CMatrix34& a_rAxes, CVector3 const& a_vCurrent, CVector3 const& a_vGoal)
{
    // Both directions must be unit vectors, as the cross length serves as the sine. The operand
    // order sets the sense of the turn; swapping them would turn away from the goal.
    CVector3 const vCross = Cross(a_vGoal, a_vCurrent);
    float const fLength = Length(vCross);
    float const fAngle = AngleBetween(fLength, Dot(a_vGoal, a_vCurrent));
    // Aligned directions have a zero cross product, which gives no axis to normalise.
    if (fAngle == 0.0f)
    {
        return;
    }
    a_rAxes.Rotate(Normalized(vCross), fAngle * c_fRadToDeg);
}
}  // namespace

// Runs while the target height is frozen and, after release, until the spring has closed the gap.
// It changes the target position in place. The freeze direction must have unit length for the
// projections to hold.
void CKSrvCamera::ApplyTargetObjectifConstraint(float a_fDt, CVector3& a_rTargetedPosition)
{
    if (!(m_u32Flags & (eFlagTargetFrozen | eFlagFreezeSpring)) || !m_pTargetLeaf)
    {
        return;
    }
    CVector3& p = a_rTargetedPosition;
    CVector3 const& n = m_vFreezeDirection;
    // The base follows the target across the freeze plane and keeps its height along n.
    CVector3 const d = Sub(p, m_vFreezeBase);
    // With n = (0, 1, 0), a base at height 2 and a target at (5, 3, 0), h is 1 and the base
    // becomes (5, 2, 0). The reference makes the same sideways move and keeps its own height.
    float const h = Dot(d, n);
    m_vFreezeBase = AddScaled(p, n, -h);
    m_vFreezeReference = Add(m_vFreezeReference, AddScaled(d, n, -h));
    // A frozen height ignores a rising target but follows one that drops more than 0.01 below the
    // base. Once released, the reference is the target itself.
    if (!(m_u32Flags & eFlagTargetFrozen) || h < -0.01f)
    {
        m_vFreezeReference = p;
    }
    IKGameManager* pGame = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (pGame && pGame->GetLeaderLeaf() && pGame->GetLeaderLeaf() == m_pTargetLeaf)
    {
        CVector3 const vGround = pGame->GetLeaderPositionOnGround();
        // When the target is the leader, ground higher than the reference lifts it, so the view
        // rises when the leader stands on a higher place.
        if (vGround.y > m_vFreezeReference.y)
        {
            m_vFreezeReference = vGround;
        }
    }
    float const e = Dot(Sub(m_vFreezeReference, m_vFreezeBase), n);
    float fStiffness = m_fFreezeStiffness, fFriction = m_fFreezeFriction;
    if (m_pActiveCamera)
    {
        // The service's own values go in by reference, so the active camera can replace them.
        m_pActiveCamera->GetFreezeYSpringStiffnessAndFriction(fStiffness, fFriction);
    }
    // The spring works on the size of the gap, and the sign is put back below. A gap of 0.5 with a
    // spring value of 0.2 moves the base by 0.3 and leaves 0.2; a gap of -0.5 moves it by -0.3.
    float const fValue = m_FreezeSpring.Step(std::fabs(e), fStiffness, fFriction, a_fDt, c_fFreezeSpringMax);
    float const s = e >= 0.0f ? e - fValue : e + fValue;
    m_vFreezeBase = AddScaled(m_vFreezeBase, n, s);
    p = m_vFreezeBase;
    // After release the last 0.01 is skipped: the spring is cleared for the next freeze and the
    // target lands on the reference.
    if (!(m_u32Flags & eFlagTargetFrozen) && fValue <= 0.01f)
    {
        m_u32Flags &= ~eFlagFreezeSpring;
        m_FreezeSpring.Zero();
        p = m_vFreezeReference;
    }
}

// Springs the target from where the internal camera had it towards the calculation camera's
// target. An unknown set leaves the view as it is.
void CKSrvCamera::SmoothTarget(unsigned a_uSet, float a_fDt)
{
    if (a_uSet >= c_uNbSmoothSets)
    {
        return;
    }
    SCameraView const& i = m_InternalCamera;
    CVector3 const aAxes[3] = {i.m_vAxisZ, i.m_vAxisY, i.m_vAxisX};
    // Measured from the internal position, the old target lies straight ahead on axis Z, so only
    // the depth starts above zero. With no elapsed time these offsets simply give the old target
    // back.
    float afOffsets[3] = {Length(Sub(i.m_vTarget, i.m_vPosition)), 0.0f, 0.0f};  // z, y, x
    if (a_fDt > 0.0f)
    {
        SmoothAlongAxes(aAxes, Sub(m_CalculationCamera.m_vTarget, i.m_vPosition), m_avSmoothStiffness[a_uSet],
                        m_avSmoothFriction[a_uSet], m_vSmoothTargetVelocity, afOffsets, a_fDt);
    }
    m_CalculationCamera.m_vTarget = AddScaled(
        AddScaled(AddScaled(i.m_vPosition, i.m_vAxisX, afOffsets[2]), i.m_vAxisY, afOffsets[1]), i.m_vAxisZ,
        afOffsets[0]);
    // The target has moved, so the axes must be rebuilt before later steps such as
    // SecuritizeTarget read them.
    ComputeCalculationCameraAxis(g_unitYVector);
}

void CKSrvCamera::SmoothCamera(unsigned a_uSet, float a_fDt)
{
    if (a_uSet >= c_uNbSmoothSets)
    {
        return;
    }
    SCameraView const& i = m_InternalCamera;
    CVector3 const aAxes[3] = {i.m_vAxisZ, i.m_vAxisY, i.m_vAxisX};
    // Offsets are measured from the internal position itself, so they start at zero. The position
    // has its own velocity, apart from the target's, so the two springs do not disturb each other.
    float afOffsets[3] = {0.0f, 0.0f, 0.0f};
    if (a_fDt > 0.0f)
    {
        SmoothAlongAxes(aAxes, Sub(m_CalculationCamera.m_vPosition, i.m_vPosition), m_avSmoothStiffness[a_uSet],
                        m_avSmoothFriction[a_uSet], m_vSmoothCameraVelocity, afOffsets, a_fDt);
    }
    m_CalculationCamera.m_vPosition = AddScaled(
        AddScaled(AddScaled(i.m_vPosition, i.m_vAxisX, afOffsets[2]), i.m_vAxisY, afOffsets[1]), i.m_vAxisZ,
        afOffsets[0]);
    ComputeCalculationCameraAxis(g_unitYVector);
}

// Corrects the smoothed position against the ground, for tracks that ask for it. A ceiling pushes
// the camera down, a floor lifts it, and without ground the track's own position is used.
void CKSrvCamera::FindGroundContactOnFinalCamPos(CVector3& a_rPosition, CVector3 const& a_vInternalPosition,
                                                 CVector3 const& a_vTrackPosition,
                                                 CVector3 const& a_vTargetedPosition, float)
{
    IKCamera const* pTrack = m_pActiveCamera;
    if (!pTrack || !(pTrack->m_u32Flags & IKCamera::eFlagGroundContact))
    {
        return;
    }
    CVector3& c = a_rPosition;
    CVector3 const& t = a_vTargetedPosition;
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    pTrack->ComputeFrustrum(1.0f, fHalfWidth, fHalfHeight);
    // The clearance m is used below ceilings and in the queries. The height h above a floor is
    // never less than m.
    float m = fHalfHeight + 0.1f;
    if (pTrack->m_u32Flags & IKCamera::eFlagOcclusionRepair)
    {
        m += m_aafCollisionSets[pTrack->m_u8CollisionSet][5];
    }
    float h = std::max(m, pTrack->GetAboveGroundHeight());
    float const dy = c.y - a_vInternalPosition.y;
    bool const bRising = dy >= -0.01f;
    CVector3 vQuery = c;
    if (bRising)
    {
        // A rising camera is tested from its old height, with a reach that covers the track's
        // rise. With the old height at 2, the track at 2.4 and m = 0.5, the second tolerance is
        // 0.9.
        vQuery.y = a_vInternalPosition.y;
        m_FinalGroundIn.m_fFirstDepthTolerance = 0.0f;
        m_FinalGroundIn.m_fSecondDepthTolerance = std::max(0.0f, a_vTrackPosition.y - a_vInternalPosition.y) + m;
    }
    else
    {
        // A falling camera is tested at its new height, and the second tolerance grows by the drop
        // so that a floor it has passed through is still found. With m = 0.5 and dy = -0.3 the
        // tolerances are 0.2 and 0.8.
        m_FinalGroundIn.m_fFirstDepthTolerance = std::max(0.0f, dy + m);
        m_FinalGroundIn.m_fSecondDepthTolerance = m - dy;
    }
    CGroundContactDatasInOut& contact = m_FinalGroundInOut;
    CKSrvCollision::GetGroundContact(m_FinalGroundIn, &contact, &vQuery, 1);
    if (contact.m_i32State == CGroundContactDatasInOut::eStateNoGround || !contact.m_pMesh)
    {
        if (pTrack->m_u32Flags & IKCamera::eFlagOcclusionRepair)
        {
            m_u32Flags |= eFlagPlayerCannotMove | eFlagNoFinalGround;
        }
        c = a_vTrackPosition;
        return;
    }
    m_u32Flags &= ~eFlagNoFinalGround;

    CGround const* pMesh = contact.m_pMesh;
    // Only a mesh of this class supplies a matrix; its up direction then replaces the world's, so
    // clearance is measured along the mesh's tilt.
    CMatrix34 const* pMatrix = pMesh->GetClassID() == 19 ? pMesh->GetWorldMatrix() : nullptr;
    CVector3 const vUp = pMatrix ? CVector3(pMatrix->up) : g_unitYVector;
    CVector3 pc;
    contact.ComputeWorldProjectionOnGround(pc);
    int32_t const iKind = contact.m_i32State;

    // This branch always returns, so the floor code below never sees a ceiling as its first
    // contact.
    if (pMesh->m_ui16Flags & IKCamera::c_u16MeshCeiling)
    {
        bool bBelow;
        if (iKind == CGroundContactDatasInOut::eStateAbove)
        {
            bBelow = std::fabs(pTrack->m_vPosition.y - t.y) > contact.m_fDistance;
        }
        else
        {
            bBelow = bRising || contact.m_fDistance <= 2.0f * m;
        }
        if (bBelow)
        {
            // With the underside at 5 and m = 0.5 the camera goes to 4.49. When it does not count
            // as below, its position is left alone.
            c.y = pc.y - m - 0.01f;
        }
        return;
    }
    h += 0.1f;
    bool const bFloorHeight = (pMesh->m_ui16Flags & IKCamera::c_u16MeshFloorHeight) != 0;
    float const fFloor = bFloorHeight ? IKCamera::MeshFloorHeight(pMesh) : 0.0f;
    // On a mesh with a matrix the camera moves to the projected point plus h along the tilt, so x
    // and z change too; otherwise only y does. The mesh's floor height is a lower bound in both
    // cases.
    auto PutAbove = [&]() {
        if (pMatrix)
        {
            c = AddScaled(pc, vUp, h);
        }
        else
        {
            c.y = pc.y + h;
        }
        if (bFloorHeight)
        {
            c.y = std::max(c.y, fFloor + h);
        }
    };
    bool const bTrackCeiling =
        m_TrackGroundInOut.m_pMesh && (m_TrackGroundInOut.m_pMesh->m_ui16Flags & IKCamera::c_u16MeshCeiling);

    if (iKind == CGroundContactDatasInOut::eStateDeepBelow)
    {
        // A target at or above the surface means the camera belongs on that side too, unless the
        // target height is frozen.
        if (!(m_u32Flags & eFlagTargetFrozen) && t.y >= pc.y)
        {
            PutAbove();
            return;
        }
        // Deep below a floor: stay under it only when a ceiling's underside is there and the target sees it.
        CVector3 const vLowered = AddScaled(pc, vUp, -(m + 0.01f));
        m_FinalGroundIn.m_fFirstDepthTolerance = 0.1f * m;
        m_FinalGroundIn.m_fSecondDepthTolerance = m;
        CGroundContactDatasInOut second;
        CKSrvCollision::GetGroundContact(m_FinalGroundIn, &second, &vLowered, 1);
        if (second.m_i32State == CGroundContactDatasInOut::eStateNoGround || !second.m_pMesh ||
            !(second.m_pMesh->m_ui16Flags & IKCamera::c_u16MeshCeiling))
        {
            PutAbove();
            return;
        }
        CVector3 p2;
        second.ComputeWorldProjectionOnGround(p2);
        // The height just under the ceiling found by the second query. If the contact is from
        // above and this height lies below the target, the camera goes above the floor instead.
        float const c2 = p2.y - (m + 0.01f);
        if (second.m_i32State == CGroundContactDatasInOut::eStateAbove && c2 < t.y)
        {
            PutAbove();
            return;
        }
        CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision<CKSrvCollision>() : nullptr;
        CLine line;
        line.m_vOrigin = t;
        line.m_vDirection = Sub(CVector3{c.x, c2, c.z}, t);
        CLineCollisionDatas hit;
        // A ground between the target and the lowered place would hide the target, so the camera
        // goes above. Without a collision service the lowered place is taken untested.
        if (pCollision && pCollision->FindLineCollision(line, hit, eLineCollisionGrounds, false, &c_FinalGroundMasks))
        {
            PutAbove();
        }
        else
        {
            c.y = c2;
        }
        return;
    }
    bool const bNearSurface = iKind == CGroundContactDatasInOut::eStateBelow ||
                              (iKind == CGroundContactDatasInOut::eStateAbove && !bTrackCeiling);
    if (!bNearSurface)
    {
        return;
    }
    if ((m_u8OcclusionState & eOcclusionHeightLimited) || bTrackCeiling)
    {
        // Little headroom: a full clearance could push the camera into what is overhead.
        h = 0.01f;
    }
    float fY = pc.y + h;
    if (bFloorHeight)
    {
        fY = std::max(fY, fFloor + h);
    }
    // Only ever lifts: a camera already higher than needed keeps its height.
    c.y = std::max(c.y, fY);
}

// Turns the calculation camera about its fixed position until the target lies inside the margins,
// first vertically, then horizontally, and eases the resulting jump of the view with a spring.
void CKSrvCamera::SecuritizeTarget(unsigned a_uSet, CVector3 const& a_vTarget, CVector3 const& a_vMotion, float a_fDt)
{
    if (a_uSet >= c_uNbSecuritizeSets)
    {
        return;
    }
    SCameraView& calc = m_CalculationCamera;
    CMatrix34 axes;
    axes.right = calc.m_vAxisX;
    axes.up = calc.m_vAxisY;
    axes.at = calc.m_vAxisZ;
    axes.pos = calc.m_vPosition;
    // These read the matrix at each call, so after a turn they give the new axes.
    auto X = [&axes]() { return CVector3(axes.right); };
    auto Y = [&axes]() { return CVector3(axes.up); };
    auto Z = [&axes]() { return CVector3(axes.at); };
    CVector3 const vPp = calc.m_vPosition;
    CVector3 const d = Sub(a_vTarget, vPp);
    float z = Dot(d, Z()), x = Dot(d, X());
    float const y = Dot(d, Y());
    float const t = std::tan(calc.m_fFieldOfView * c_fDegToRad * 0.5f);
    bool bTurned = false;

    // Vertical: back inside the top and bottom margins; a target behind always turns.
    float const fHalfY = t * std::fabs(z) * GetHeightToWidthRatio();
    // Half the view's height at the target's depth, less the margin. A margin larger than that
    // gives 0, which brings the target to the centre line instead of crossing the limits over.
    float const fUp = std::max(0.0f, fHalfY - m_afMarginUp[a_uSet]);
    float const fDown = -std::max(0.0f, fHalfY - m_afMarginDown[a_uSet]);
    if (z < 0.0f || y > fUp || y < fDown)
    {
        // A target behind the camera is sent to the top or bottom limit on its own side, and the
        // goal below uses the positive depth to swing the view round to it.
        float const fGoalY = z >= 0.0f ? std::clamp(y, fDown, fUp) : (y < 0.0f ? fDown : fUp);
        CVector3 const vCurrent = Normalized(AddScaled(Scale(Z(), z), Y(), y));
        CVector3 const vGoal = Normalized(AddScaled(Scale(Z(), std::fabs(z)), Y(), fGoalY));
        TurnAxes(axes, vCurrent, vGoal);
        bTurned = true;
        // The vertical turn changed the axes, so the horizontal test needs depth and side offset
        // measured again.
        z = Dot(d, Z());
        x = Dot(d, X());
    }
    // Horizontal: inside the side margins.
    float const fHalfX = t * std::fabs(z);
    // With a 60 degree field of view, depth 10 and margin 0.2, the half width is 5.77 and the
    // target may lie up to 5.57 to the side.
    float const fRight = std::max(0.0f, fHalfX - m_afMarginRight[a_uSet]);
    float const fLeft = -std::max(0.0f, fHalfX - m_afMarginLeft[a_uSet]);
    if (x > fRight || x < fLeft)
    {
        float const fGoalX = std::clamp(x, fLeft, fRight);
        CVector3 const vCurrent = Normalized(AddScaled(Scale(X(), x), Z(), std::fabs(z)));
        CVector3 const vGoal = Normalized(AddScaled(Scale(X(), fGoalX), Z(), z));
        TurnAxes(axes, vCurrent, vGoal);
        bTurned = true;
    }
    // A turn past the vertical leaves the view upside down. Half a turn about the view axis rights
    // it without changing where it looks.
    if (axes.up.y < 0.0f)
    {
        axes.Rotate(Z(), 180.0f);
    }

    // The filter moves along with the given motion first, so that motion is not taken for a jump
    // to ease.
    m_vSecuringFilterTarget = Add(m_vSecuringFilterTarget, a_vMotion);
    CVector3 const vNewTarget = AddScaled(vPp, Z(), std::fabs(Dot(d, Z())));
    calc.m_vTarget = vNewTarget;
    // The spring keeps running after the last turn until it is at rest; stopping it with the turn
    // would make the view jump.
    if (bTurned || m_SecuringSpring.m_fValue != 0.0f)
    {
        // The turn is eased by the securing spring on the distance from where the filter last was.
        CVector3 const e = Sub(vNewTarget, m_vSecuringFilterTarget);
        float const fValue =
            m_SecuringSpring.Step(Length(e), c_fSecuringStiffness, c_fSecuringFriction, a_fDt, c_fSecuringMax);
        // Stops short of the new target by the spring's value: with 0.5 to go and a value of 0.1,
        // the view target ends 0.1 before it.
        calc.m_vTarget = AddScaled(vNewTarget, Normalized(e), -fValue);
        if (fValue < 0.01f && !bTurned)
        {
            m_SecuringSpring.m_fValue = m_SecuringSpring.m_fRest;
            m_SecuringSpring.m_fVelocity = 0.0f;
        }
    }
    // Where this frame ended is where the next frame's easing starts.
    m_vSecuringFilterTarget = calc.m_vTarget;
    ComputeCalculationCameraAxis(g_unitYVector);
}

// Limits how far the right axis may turn from the one last shown in m_vCurrentRight. A switch
// between cameras or a track that opts out releases the limit.
void CKSrvCamera::ApplyAntiTwistSystemOnCalculationCamera(float a_fDt)
{
    if ((m_u32Flags & eFlagSwitchTransition) || !m_pActiveCamera ||
        !m_pActiveCamera->GetUseAntiTwistSystemOfService())
    {
        m_u32Flags &= ~eFlagAntiTwist;
        return;
    }
    SCameraView& calc = m_CalculationCamera;
    float const c = std::clamp(Dot(calc.m_vAxisX, m_vCurrentRight), -1.0f, 1.0f);
    float const fLimit = a_fDt * m_fAntiTwistSpeed;
    if (!(m_u32Flags & eFlagAntiTwist))
    {
        // Only a steep view whose right axis turned past the limit engages it.
        if (!(std::cos(fLimit) > c && std::fabs(calc.m_vAxisZ.y) > 0.866f))
        {
            return;
        }
        // Once engaged, the flag stays until the turn fits the limit, even if the view becomes
        // less steep. The 0.866 is the sine of 60 degrees, so only views steeper than that engage
        // it.
        m_u32Flags |= eFlagAntiTwist;
    }
    if (c >= 1.0f)
    {
        m_u32Flags &= ~eFlagAntiTwist;
        return;
    }
    float const fDistance = Length(Sub(calc.m_vPosition, calc.m_vTarget));
    CVector3 const vCross = Cross(m_vCurrentRight, calc.m_vAxisX);
    float const s = std::clamp(Length(vCross), -1.0f, 1.0f);
    // Without a cross product there is no axis to turn about, as when the right axis has reversed.
    // The last final target is then used for this frame and the limit stays engaged.
    if (s == 0.0f)
    {
        calc.m_vTarget = m_vFinalTarget;
        ComputeCalculationCameraAxis(g_unitYVector);
        return;
    }
    // Asin is more precise for small angles; past about 45 degrees acos takes over.
    float const fAngle = c > 0.707f ? std::asin(s) : std::acos(c);
    float const fExcess = fAngle - fLimit;
    if (fExcess <= 0.0f)
    {
        m_u32Flags &= ~eFlagAntiTwist;
        return;
    }
    CMatrix34 axes;
    axes.right = calc.m_vAxisX;
    axes.up = calc.m_vAxisY;
    axes.at = calc.m_vAxisZ;
    // Turns back by the excess only: an angle of 0.2 with a limit of 0.06 is undone by 0.14,
    // leaving 0.06 for this frame.
    axes.Rotate(Normalized(vCross), -fExcess * c_fRadToDeg);
    calc.m_vAxisX = axes.right;
    calc.m_vAxisY = axes.up;
    calc.m_vAxisZ = axes.at;
    // The target is put back on the turned view axis at its old distance, so that it agrees with
    // the axes. The camera position does not move.
    calc.m_vTarget = AddScaled(calc.m_vPosition, calc.m_vAxisZ, fDistance);
}
