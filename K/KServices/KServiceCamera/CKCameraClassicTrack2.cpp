// The second follow camera: level data, start, the explore state (input,
// framing, placement, vertical limit, side offset), the occlusion repair with
// its recovery spring and sight lines, and its variant of the ground contact.
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"

#include <algorithm>
#include <cmath>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

// Each update places the camera from three current offsets (look-at height, distance, camera
// height) and the horizontal direction of its matrix. Stick input, the target's own movement and a
// requested pose change the offsets. The occlusion repair and then the ground contact move the
// placed point, and the offsets are read back from the result, so the next update starts from
// where the camera really stands. Repair flags, the recovery spring and the last ground contact
// live in the camera service and carry over between frames. PostLoad has to create the matrix
// before Start, and Start has to select the state before Update does anything.
K_REGISTER_CLASS(CKCameraClassicTrack2, CKCameraClassicTrack2::c_uClassType, CKCameraClassicTrack2::c_uClassID, 12);

using namespace KCam;

namespace
{
constexpr CMasksOfGrdTypeForTests c_Track2GroundMasks{1, 0x80};
// Used by the two sight lines of RepairSight; the slides and the line tests of the ground contact
// pass c_Track2GroundMasks instead.
constexpr CMasksOfGrdTypeForTests c_Track2SightMasks{8, 0x80};
// Both bits together mean the camera was put above the ground or that no ground was found. A
// camera put under a ceiling gets eFlagGroundRepaired alone, and the next occlusion repair tells
// the cases apart by the second bit.
constexpr uint32_t c_u32Track2Repaired = CKSrvCamera::eFlagGroundRepaired | CKSrvCamera::eFlagGroundRepairedUp;

CKSrvCamera* Track2Service()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

CKSrvCollision* Track2Collision()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision<CKSrvCollision>() : nullptr;
}

IKGameManager* Track2Game()
{
    return g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
}

CLine Track2Line(CVector3 const& a_vOrigin, CVector3 const& a_vDirection)
{
    CLine line;
    line.m_vOrigin = a_vOrigin;
    // The direction is stored unnormalised, so a hit fraction times this direction, added to the
    // origin, is the hit point. Callers depend on that when they pass the whole way from start to
    // end.
    line.m_vDirection = a_vDirection;
    return line;
}

CVector3 Track2Raised(CVector3 a_v, float a_fHeight)
{
    a_v.y += a_fHeight;
    return a_v;
}

// The unit normal of a mesh's face from its corners; false when the face is not one of the mesh's.
bool Track2FaceNormal(ICollisionMesh const* a_pMesh, int32_t a_i32Face, CVector3& a_rvNormal)
{
    if (!a_pMesh || a_i32Face < 0 || a_i32Face >= a_pMesh->m_ui16NbFaces)
    {
        return false;
    }
    SCollisionFace const& face = a_pMesh->m_pFaces[a_i32Face];
    CVector3 const& a = a_pMesh->m_pVertices[face.m_aui16Vertices[0]];
    CVector3 const& b = a_pMesh->m_pVertices[face.m_aui16Vertices[1]];
    CVector3 const& c = a_pMesh->m_pVertices[face.m_aui16Vertices[2]];
    // The corner order decides which side the normal points to: corners (0,0,0), (0,0,1), (1,0,0)
    // give (0,1,0).
    a_rvNormal = Normalized(Cross(Sub(b, a), Sub(c, a)));
    return true;
}

// a_fValue moved towards a_fGoal by a_fStep (not negative) without passing it.
float Track2Approach(float a_fValue, float a_fGoal, float a_fStep)
{
    if (a_fValue < a_fGoal)
    {
        return std::min(a_fValue + a_fStep, a_fGoal);
    }
    // Equal values come through here too and return the goal. From 2 towards 5 with a step of 4
    // the branch above gives min(6, 5) = 5.
    return std::max(a_fValue - a_fStep, a_fGoal);
}

float Track2Limit(float a_fValue, float a_fLimit)
{
    // The sign of the limit is dropped, so a negative speed in the level data still gives a proper
    // range: 7 limited by -5 becomes 5.
    float const fLimit = std::fabs(a_fLimit);
    return std::max(-fLimit, std::min(a_fValue, fLimit));
}
}  // namespace

CKCameraClassicTrack2::StateFunc const CKCameraClassicTrack2::m_sapUpdateFunc[1] = {
    &CKCameraClassicTrack2::ExploreState};

// ---- Level data ---------------------------------------------------------------------------

void CKCameraClassicTrack2::ReadFields(float const* f)
{
    m_fMaxZoomSpeed = f[0];
    m_fZoomAcceleration = f[1];
    m_fMaxTurnSpeed = f[2];
    m_fTurnAcceleration = f[3];
    // Four target heights fill f[4] to f[7], then four pairs of distance and camera height fill
    // f[8] to f[15]; position 3 reads f[7], f[14] and f[15]. The layout has no room for a fifth
    // position, whose target height would fall on the first distance.
    for (int i = 0; i < eCT2PositionCount; ++i)
    {
        m_afTargetHeight[i] = f[4 + i];
        m_afDistance[i] = f[8 + 2 * i];
        m_afCameraHeight[i] = f[9 + 2 * i];
    }
    m_fSideOffsetFactor = f[16];
    m_fSideOffsetSpeed = f[17];
    m_fMaxVerticalSpeed = f[18];
    m_fAboveGroundHeight = f[19];
    m_fZoomDelay = f[20];
}

// The mirror image of ReadFields. An index changed in one has to change in the other, or a saved
// level loads its values into the wrong fields.
void CKCameraClassicTrack2::WriteFields(float* f) const
{
    f[0] = m_fMaxZoomSpeed;
    f[1] = m_fZoomAcceleration;
    f[2] = m_fMaxTurnSpeed;
    f[3] = m_fTurnAcceleration;
    for (int i = 0; i < eCT2PositionCount; ++i)
    {
        f[4 + i] = m_afTargetHeight[i];
        f[8 + 2 * i] = m_afDistance[i];
        f[9 + 2 * i] = m_afCameraHeight[i];
    }
    f[16] = m_fSideOffsetFactor;
    f[17] = m_fSideOffsetSpeed;
    f[18] = m_fMaxVerticalSpeed;
    f[19] = m_fAboveGroundHeight;
    f[20] = m_fZoomDelay;
}

// Writes the track's fields after the base's, in the order Load reads them, so a saved level reads back.
int CKCameraClassicTrack2::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    // Other serialization types carry only the base's record. Load makes the same choice, which
    // keeps both sides at the same place in the file.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afFields[c_uFieldCount];
    WriteFields(afFields);
    return WriteFloats(a_pFile, afFields, c_uFieldCount) ? 1 : 0;
}

int CKCameraClassicTrack2::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The values go through a local array first, so a failed read leaves the track's own fields as
    // they were, although the base's record has been read by then.
    float afFields[c_uFieldCount];
    if (!ReadFiniteFloats(a_pFile, afFields, c_uFieldCount))
    {
        return 0;
    }
    ReadFields(afFields);
    return 1;
}

int CKCameraClassicTrack2::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // An existing matrix is kept, so a second call does not lose the first one. Start, Update
        // and ExploreUpdate all return early while there is none.
        if (!m_pMatrix)
        {
            m_pMatrix = CMatrix34::CreateMatrix();
        }
        m_pStates = m_sapUpdateFunc;
        m_u8StateCount = 1;
    }
    return 1;
}

void CKCameraClassicTrack2::Destroy()
{
    if (m_pMatrix)
    {
        CMatrix34::DestroyMatrix(m_pMatrix);
        // Clearing the pointer turns later Start and Update calls into no-ops and lets PostLoad
        // create a new matrix.
        m_pMatrix = nullptr;
    }
    m_u8State = c_u8NoState;
    IKCamera::Destroy();
}

// ---- Service values -----------------------------------------------------------------------

CSGLeaf* CKCameraClassicTrack2::GetTargetedLeaf() const
{
    CKSrvCamera const* pService = Track2Service();
    return pService ? pService->m_pTargetLeaf : nullptr;
}

CVector3 CKCameraClassicTrack2::GetTargetedPositionReferenceForTarget() const
{
    CKSrvCamera const* pService = Track2Service();
    // Without a service the target counts as the origin, so callers get a usable vector and need
    // no check of their own.
    return pService ? pService->m_vTargetedPosition : g_nullVector;
}

CVector3 CKCameraClassicTrack2::GetTargetedPositionReferenceForCamera() const
{
    // Camera and look-at point share one reference here, so the heights and the distance of a pose
    // are all measured from the same point.
    return GetTargetedPositionReferenceForTarget();
}

void CKCameraClassicTrack2::ForceCurrentCameraOffsetYFromPosition(E_CT2_CAMERA_POSITION a_ePosition)
{
    if (a_ePosition < eCT2PositionCount)
    {
        // Only the offset changes here. The next ExploreUpdate sees that the target's height plus
        // this offset no longer equals the matrix height and places the camera again, even with a
        // still target.
        m_fCurrentCameraHeight = m_afCameraHeight[a_ePosition];
    }
}

void CKCameraClassicTrack2::ForceCurrentTargetOffsetYFromPosition(E_CT2_CAMERA_POSITION a_ePosition)
{
    if (a_ePosition < eCT2PositionCount)
    {
        // The next ExploreUpdate raises its look-at point by this height; a position out of range
        // leaves it unchanged.
        m_fCurrentTargetHeight = m_afTargetHeight[a_ePosition];
    }
}

void CKCameraClassicTrack2::ComputeTargetFromOffsets()
{
    m_vTarget = Track2Raised(GetTargetedPositionReferenceForTarget(), m_fCurrentTargetHeight);
}

float CKCameraClassicTrack2::ClampCameraHeight(float a_fHeight) const
{
    // The level data may give the near or the far position the greater height, and std::clamp
    // needs its low bound first. With near 3 and far 1 the range is 1 to 3, and a height of 5
    // becomes 3.
    float const fLow = std::min(m_afCameraHeight[eCT2PositionNear], m_afCameraHeight[eCT2PositionFar]);
    float const fHigh = std::max(m_afCameraHeight[eCT2PositionNear], m_afCameraHeight[eCT2PositionFar]);
    return std::clamp(a_fHeight, fLow, fHigh);
}

// ---- Start and the state machine ----------------------------------------------------------

void CKCameraClassicTrack2::Start(CVector3 const* a_pStartPosition)
{
    CKSrvCamera* pService = Track2Service();
    if (!pService || !m_pMatrix)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    // These default values only seed the first placement; ForceCurrentOffsetsFromPosition replaces
    // them below with what the repaired position gives.
    m_fCurrentTargetHeight = m_afTargetHeight[eCT2PositionDefault];
    m_fCurrentDistance = m_afDistance[eCT2PositionDefault];
    m_fCurrentCameraHeight = m_afCameraHeight[eCT2PositionDefault];
    m_fTurnSpeed = m_fZoomSpeed = m_fSideOffset = m_fZoomDelayTimer = 0.0f;
    m_u8Mode = c_u8NoMode;

    CVector3 const t = s.m_vTargetedPosition;
    m_vLastTargetedPosition = t;
    CVector3 const vLookAt = Track2Raised(t, m_fCurrentTargetHeight);
    CVector3 d;
    if (a_pStartPosition)
    {
        // The ground contact reads m_vPosition as the previous position, so it has to be the start
        // point before the repairs run. It also fixes the side the camera stands on, since d
        // points from there to the target.
        m_vPosition = *a_pStartPosition;
        d = NormalizedXZ(Sub(t, *a_pStartPosition));
    }
    else
    {
        d = NormalizedXZ(s.m_vCurrentAt);
    }
    // The camera stands behind the target against d: with target (10, 0, 10), d (0, 0, 1),
    // distance 5 and height 2 it comes to (10, 2, 5).
    CVector3 c{t.x - d.x * m_fCurrentDistance, t.y + m_fCurrentCameraHeight, t.z - d.z * m_fCurrentDistance};
    // The ground contact runs second because the slide may have moved the camera over other
    // ground. ExploreUpdate keeps the same order.
    FindAndRepairOcclusionOnStart(s.m_vTargetedPositionFound, c);
    FindGroundContact(s.m_vTargetedPositionFound, c);

    CMatrix34& m = *m_pMatrix;
    // The axes begin as the service's current view and are then aimed from the repaired position
    // at the look-at point.
    m.right = s.m_vCurrentRight;
    m.up = s.m_vCurrentUp;
    m.at = s.m_vCurrentAt;
    m.pos = c;
    UpdateCameraAxis(vLookAt, g_unitYVector, m);
    // The repairs may have moved c away from the default pose. Without this the first update,
    // which places from the offsets, would put the camera back where it was before the repair.
    ForceCurrentOffsetsFromPosition(vLookAt, c);
    m_vPosition = c;
    m_vTarget = vLookAt;
    // The first update sees the target as moved, so it re-aims.
    m_vLastTargetedPosition.y -= 0.00001f;

    if (!m_pStates)
    {
        m_pStates = m_sapUpdateFunc;
        m_u8StateCount = 1;
    }
    // A restart while a state is active sends it the leave event first, then enters explore again,
    // both with a time step of 0.
    if (m_u8State < m_u8StateCount)
    {
        (this->*m_pStates[m_u8State])(eStateLeave, c_u8StateExplore, 0.0f);
    }
    uint8_t const u8Previous = m_u8State;
    m_u8State = c_u8StateExplore;
    (this->*m_pStates[m_u8State])(eStateEnter, u8Previous, 0.0f);
}

void CKCameraClassicTrack2::Update(float a_fDt)
{
    if (!m_pStates || m_u8State >= m_u8StateCount || !m_pMatrix || !Track2Service())
    {
        return;
    }
    // The state answers with the state to run next. Its own index means stay, and an index beyond
    // the table is ignored, so m_pStates is not read out of range.
    uint8_t const u8Next = (this->*m_pStates[m_u8State])(eStateUpdate, m_u8State, a_fDt);
    if (u8Next != m_u8State && u8Next < m_u8StateCount)
    {
        (this->*m_pStates[m_u8State])(eStateLeave, u8Next, a_fDt);
        uint8_t const u8Previous = m_u8State;
        m_u8State = u8Next;
        (this->*m_pStates[m_u8State])(eStateEnter, u8Previous, a_fDt);
    }
}

uint8_t CKCameraClassicTrack2::ExploreState(uint8_t a_u8Event, uint8_t a_u8Other, float a_fDt)
{
    switch (a_u8Event)
    {
    case eStateUpdate:
        ExploreUpdate(a_fDt);
        return c_u8StateExplore;
    case eStateEnter:
        if (m_pMatrix)
        {
            // The huge time step lets the side offset reach its goal at once instead of sliding in
            // over the first frames: at a speed of 0.5 the allowed step is 500.
            ModifyTargetPositionWithCurrentTargetOffsetLR(1000.0f, *m_pMatrix, m_vTarget);
        }
        return c_u8StateExplore;
    default:
        return a_u8Other;
    }
}

// ---- Explore ------------------------------------------------------------------------------

void CKCameraClassicTrack2::SetMode(uint8_t a_u8Mode, float a_fFactor)
{
    // A valid position starts an automatic move that ExploreUpdate continues each frame; other
    // values stop it. The factor scales m_fMaxZoomSpeed. Zoom input cancels the move, and so does
    // reaching the pose.
    m_u8Mode = a_u8Mode < eCT2PositionCount ? a_u8Mode : c_u8NoMode;
    m_fModeFactor = a_fFactor;
}

void CKCameraClassicTrack2::ExploreUpdate(float a_fDt)
{
    CKSrvCamera* pService = Track2Service();
    if (!pService || !m_pMatrix)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    CMatrix34& m = *m_pMatrix;
    CVector3 const t = s.m_vTargetedPosition;

    bool bChanged = !(t == m_vLastTargetedPosition);
    if (bChanged)
    {
        // Aiming the old camera position at the moved target gives the new view direction, and the
        // placement then draws the camera along behind it. From (0, -5) in x and z, a target
        // moving from (0, 0) to (5, 0) turns the direction to (0.71, 0.71), so at distance 5 the
        // camera goes to about (1.46, -3.54).
        UpdateCameraAxis(t, m.up, m);
    }
    uint32_t const u32Input = ExploreComputeOffsetsAndRotationFromInputs(a_fDt, m);
    bChanged = bChanged || u32Input != 0;
    bool bStopZoom = false;
    if (u32Input & eInputZoomed)
    {
        // Each frame with zoom input restarts the delay, during which the target's movement does
        // not pull the pose back to the default.
        m_fZoomDelayTimer = m_fZoomDelay;
        m_u8Mode = c_u8NoMode;
    }
    else
    {
        if (m_fZoomDelayTimer > 0.0f)
        {
            m_fZoomDelayTimer -= a_fDt;
        }
        // AdaptTargetAndCameraCurrentOffset returns false once no gap is left, and that ends the
        // requested move. Only then may the target's movement change the offsets, so the two do
        // not pull against each other in one frame.
        if (m_u8Mode < eCT2PositionCount &&
            AdaptTargetAndCameraCurrentOffset(m_fModeFactor * m_fMaxZoomSpeed * a_fDt,
                                              E_CT2_CAMERA_POSITION(m_u8Mode), eOffsetAll))
        {
            bChanged = true;
        }
        else
        {
            m_u8Mode = c_u8NoMode;  // none asked, or there
            if (ExploreComputeOffsetsFromTargetedPositionMove(m))
            {
                bChanged = true;
            }
        }
        bStopZoom = true;
    }

    CVector3 vLookAt = Track2Raised(t, m_fCurrentTargetHeight);
    // The height test catches offsets that no longer match the matrix although nothing moved, such
    // as a forced height or one that ClampCameraHeight cut after a repair.
    if (bChanged || t.y + m_fCurrentCameraHeight != m.pos.y)
    {
        ComputeCameraFromOffsets(vLookAt, m);
    }
    CVector3 c = m.pos;
    FindAndRepairOcclusion(a_fDt, s.m_vTargetedPositionFound, c);
    FindGroundContact(s.m_vTargetedPositionFound, c);
    // The height may change only by the speed limit per frame, measured from the last final
    // position: a limit of 4 over 0.05 allows 0.2. A ground repair is exempt, as slowing it would
    // leave the camera at the wrong side of the ground for some frames.
    if (!(s.m_u32Flags & (CKSrvCamera::eFlagGroundRepaired | CKSrvCamera::eFlagNoFinalGround)))
    {
        float const fStep = std::fabs(m_fMaxVerticalSpeed * a_fDt);
        c.y = std::clamp(c.y, m_vPosition.y - fStep, m_vPosition.y + fStep);
    }
    // A repair or the vertical limit moved the camera, so the offsets are taken again from where
    // it stands; otherwise the next placement would undo the move.
    if (!(c == CVector3(m.pos)))
    {
        float const fPreviousY = m.pos.y;
        m.pos = c;
        if (c.y < fPreviousY && vLookAt.y < m_vTarget.y - 0.001f)
        {
            // Falling with the target: keep the framing the camera had before the drop.
            ForceCurrentOffsetsFromPosition(vLookAt, {c.x, fPreviousY, c.z});
        }
        else
        {
            ForceCurrentOffsetsFromPosition(vLookAt, c);
        }
        UpdateCameraAxis(vLookAt, m.up, m);
    }
    // This comes after the last aiming and shifts only the look-at point that goes into m_vTarget.
    // The matrix is passed as const and stays as placed.
    ModifyTargetPositionWithCurrentTargetOffsetLR(a_fDt, m, vLookAt);
    // The stored position, target and targeted position must change last, because the steps above
    // read them as the values of the previous update.
    m_vPosition = m.pos;
    m_vTarget = vLookAt;
    m_vLastTargetedPosition = t;
    if (bStopZoom)
    {
        m_fZoomSpeed = 0.0f;
    }
}

uint32_t CKCameraClassicTrack2::ExploreComputeOffsetsAndRotationFromInputs(float a_fDt, CMatrix34& a_rMatrix)
{
    CKSrvCamera const* pService = Track2Service();
    uint32_t u32Answer = 0;
    if (pService && !(pService->m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove))
    {
        CVector2 const stick = KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick);
        IKGameManager* pGame = Track2Game();
        // The sign is chosen once here, so the reversal test and the acceleration below work the
        // same for both pad settings. Without a game manager the axis is negated.
        float const x = pGame && pGame->ExtIsPadLeftRightInverted() ? stick.x : -stick.x;
        if (x != 0.0f)
        {
            if ((x > 0.0f && m_fTurnSpeed < 0.0f) || (x < 0.0f && m_fTurnSpeed > 0.0f))
            {
                m_fTurnSpeed = 0.0f;  // a reversal starts again from rest
            }
            m_fTurnSpeed = Track2Limit(m_fTurnSpeed + x * m_fTurnAcceleration * a_fDt, m_fMaxTurnSpeed);
            // The angle is in degrees and brought into 0 to 360: a speed of -90 over 0.1 gives -9,
            // which becomes 351.
            float fAngle = std::fmod(m_fTurnSpeed * a_fDt, 360.0f);
            if (fAngle < 0.0f)
            {
                fAngle += 360.0f;
            }
            // A tiny negative angle plus 360 can round to exactly 360 in float, which would fall
            // outside the range. The negated test also turns a NaN into 0.
            if (!(fAngle < 360.0f))
            {
                fAngle = 0.0f;
            }
            if (fAngle != 0.0f)
            {
                // The pivot is the look-at point stored by the last update. Only the direction has
                // to survive from this turn, because the placement recomputes the position from
                // it.
                a_rMatrix.RotateAround(m_vTarget, g_unitYVector, fAngle);
            }
            u32Answer |= eInputTurned;
        }
        else
        {
            m_fTurnSpeed = 0.0f;
        }

        float const y = stick.y;
        if (y != 0.0f)
        {
            if ((y > 0.0f && m_fZoomSpeed < 0.0f) || (y < 0.0f && m_fZoomSpeed > 0.0f))
            {
                m_fZoomSpeed = 0.0f;
            }
            m_fZoomSpeed = Track2Limit(m_fZoomSpeed + m_fZoomAcceleration * y * a_fDt, m_fMaxZoomSpeed);
            // The amount is unsigned, since the chosen pose already gives the direction of travel;
            // the sign of the speed serves only to detect a reversal.
            float const fAmount = std::fabs(m_fZoomSpeed * a_fDt);
            uint8_t u8Mask = eOffsetTargetHeight | eOffsetCameraHeight;
            if (y < 0.0f)
            {
                // Zooming normally changes the two heights alone. The distance joins in only when
                // it is shorter than the near one, to bring it back out: with a near distance of
                // 4, a camera at 3 moves outwards while one at 6 keeps its distance.
                if (m_fCurrentDistance < m_afDistance[eCT2PositionNear])
                {
                    u8Mask |= eOffsetDistance;
                }
                AdaptTargetAndCameraCurrentOffset(fAmount, eCT2PositionNear, u8Mask);
            }
            else
            {
                // The counterpart for the far pose: the distance changes only when the camera is
                // beyond the far distance.
                if (m_fCurrentDistance > m_afDistance[eCT2PositionFar])
                {
                    u8Mask |= eOffsetDistance;
                }
                AdaptTargetAndCameraCurrentOffset(fAmount, eCT2PositionFar, u8Mask);
            }
            u32Answer |= eInputZoomed;
        }
    }
    // The bit describes this frame only. It keeps the target's movement from altering the offsets,
    // and in the occlusion repair it turns off the sight lines and lets a running spring be
    // started anew.
    m_u32Flags = u32Answer ? (m_u32Flags | eCameraPlayerMoved) : (m_u32Flags & ~eCameraPlayerMoved);
    return u32Answer;
}

bool CKCameraClassicTrack2::ExploreComputeOffsetsFromTargetedPositionMove(CMatrix34 const& a_Matrix)
{
    CKSrvCamera const* pService = Track2Service();
    if (!pService || (m_u32Flags & eCameraPlayerMoved))
    {
        return false;
    }
    CVector3 const f = NormalizedXZ(a_Matrix.at);
    // The target's step since the last update along the horizontal view: positive when it moves
    // away from the camera, negative when it comes closer. Sideways movement counts as nothing.
    float const fMove = Dot(Sub(pService->m_vTargetedPosition, m_vLastTargetedPosition), f);
    if (m_fZoomDelayTimer <= 0.0f)
    {
        // Moving away pulls the pose towards the default one by as much as the target moved. Steps
        // within 0.001 are ignored, so a nearly still target leaves the pose alone.
        if (fMove > 0.001f)
        {
            return AdaptTargetAndCameraCurrentOffset(fMove, eCT2PositionDefault, eOffsetAll);
        }
        float const fLow = std::min(m_afDistance[eCT2PositionClose], m_afDistance[eCT2PositionDefault]);
        float const fHigh = std::max(m_afDistance[eCT2PositionClose], m_afDistance[eCT2PositionDefault]);
        // Coming closer leads to the close pose, but only from a distance between close and
        // default. A camera the player has taken farther out keeps its pose.
        if (fMove < -0.001f && m_fCurrentDistance >= fLow && m_fCurrentDistance <= fHigh)
        {
            return AdaptTargetAndCameraCurrentOffset(-fMove, eCT2PositionClose, eOffsetAll);
        }
        return false;
    }
    // While the zoom delay runs, the player's pose is kept, except that a camera nearer than the
    // near distance is let out towards the near pose as the target moves off.
    if (fMove > 0.001f && m_fCurrentDistance < m_afDistance[eCT2PositionNear])
    {
        return AdaptTargetAndCameraCurrentOffset(fMove, eCT2PositionNear, eOffsetAll);
    }
    return false;
}

bool CKCameraClassicTrack2::AdaptTargetAndCameraCurrentOffset(float a_fAmount, E_CT2_CAMERA_POSITION a_ePosition,
                                                              uint8_t a_u8Mask)
{
    if (a_ePosition >= eCT2PositionCount)
    {
        return false;
    }
    if (a_ePosition == eCT2PositionClose)
    {
        // The close pose changes only the look-at height and the distance; the camera stays at the
        // height it has.
        a_u8Mask &= ~eOffsetCameraHeight;
    }
    // Bit i of the mask selects entry i, so the order of both arrays has to match the eOffset
    // bits.
    float* const apfCurrent[3] = {&m_fCurrentTargetHeight, &m_fCurrentDistance, &m_fCurrentCameraHeight};
    float const afGoal[3] = {m_afTargetHeight[a_ePosition], m_afDistance[a_ePosition], m_afCameraHeight[a_ePosition]};
    float fLargest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (a_u8Mask & (1u << i))
        {
            fLargest = std::max(fLargest, std::fabs(afGoal[i] - *apfCurrent[i]));
        }
    }
    if (!(fLargest > 0.0f))
    {
        return false;
    }
    // The largest gap moves by the full amount and the others in proportion, so all arrive
    // together. Gaps of 2, 4 and 1 with an amount of 1 give a ratio of 0.25 and moves of 0.5, 1
    // and 0.25. A ratio above 1 simply ends at the goals.
    float const fRatio = std::fabs(a_fAmount) / fLargest;
    for (int i = 0; i < 3; ++i)
    {
        if (a_u8Mask & (1u << i))
        {
            float const fGap = afGoal[i] - *apfCurrent[i];
            *apfCurrent[i] = Track2Approach(*apfCurrent[i], afGoal[i], std::fabs(fGap) * fRatio);
        }
    }
    return true;
}

void CKCameraClassicTrack2::ComputeCameraFromOffsets(CVector3 const& a_vLookAt, CMatrix34& a_rMatrix)
{
    CKSrvCamera const* pService = Track2Service();
    if (!pService)
    {
        return;
    }
    CVector3 const& t = pService->m_vTargetedPosition;
    CVector3 const f = NormalizedXZ(a_rMatrix.at);
    // When a frozen target drops below its freeze height, the offset grows so the camera stays at
    // its last height, as far as the clamp allows. With the camera at 5, the target at 1 and a
    // range of 1 to 3, the offset 4 becomes 3 and the camera goes to 4.
    if ((pService->m_u32Flags & CKSrvCamera::eFlagTargetFrozen) && t.y < pService->m_vFreezeBase.y)
    {
        m_fCurrentCameraHeight = ClampCameraHeight(m_vPosition.y - t.y);
    }
    a_rMatrix.pos = {t.x - f.x * m_fCurrentDistance, t.y + m_fCurrentCameraHeight, t.z - f.z * m_fCurrentDistance};
    UpdateCameraAxis(a_vLookAt, a_rMatrix.up, a_rMatrix);
}

void CKCameraClassicTrack2::ForceCurrentOffsetsFromPosition(CVector3 const& a_vLookAt, CVector3 const& a_vCamera)
{
    CVector3 const t = GetTargetedPositionReferenceForCamera();
    // Height and distance are brought into the range of the poses, so a camera that a repair
    // pushed beyond it is drawn back by later placements. The look-at height is taken as it is.
    m_fCurrentCameraHeight = ClampCameraHeight(a_vCamera.y - t.y);
    float const fLength = LengthXZ(Sub(a_vCamera, t));
    m_fCurrentDistance = fLength == 0.0f ? 0.0f : std::min(fLength, m_afDistance[eCT2PositionFar]);
    m_fCurrentTargetHeight = a_vLookAt.y - t.y;
}

void CKCameraClassicTrack2::ModifyTargetPositionWithCurrentTargetOffsetLR(float a_fDt, CMatrix34 const& a_Matrix,
                                                                          CVector3& a_rvLookAt)
{
    CKSrvCamera const* pService = Track2Service();
    IKGameManager* pGame = Track2Game();
    float fGoal = 0.0f;
    // The shift applies only when the camera follows the leader from about the near distance or
    // farther. Otherwise the goal stays 0 and an existing shift slides back to the middle.
    if (pService && pGame && pService->m_pTargetLeaf && pService->m_pTargetLeaf == pGame->GetLeaderLeaf() &&
        m_fCurrentDistance >= m_afDistance[eCT2PositionNear] - 0.1f)
    {
        // A leader heading along the camera's right axis gives the whole factor, one heading
        // straight away gives 0 and one heading left the negative, so the view leads in the
        // direction of travel.
        fGoal = Dot(NormalizedXZ(pGame->GetLeaderTargetedDirection()), CVector3(a_Matrix.right)) * m_fSideOffsetFactor;
    }
    m_fSideOffset = Track2Approach(m_fSideOffset, fGoal, std::fabs(m_fSideOffsetSpeed * a_fDt));
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    ComputeFrustrum(Length(Sub(a_rvLookAt, CVector3(a_Matrix.pos))), fHalfWidth, fHalfHeight);
    // The offset is a share of the view's width at the look-at distance: 0.1 with a half width of
    // 5 moves the point by 1, a tenth of the 10 that are visible.
    a_rvLookAt = AddScaled(a_rvLookAt, CVector3(a_Matrix.right), 2.0f * m_fSideOffset * fHalfWidth);
}

// ---- Occlusion ----------------------------------------------------------------------------

void CKCameraClassicTrack2::FindAndRepairOcclusionOnStart(CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition)
{
    CKSrvCamera const* pService = Track2Service();
    CKSrvCollision* pCollision = Track2Collision();
    if (!(m_u32Flags & eFlagOcclusionRepair) || !pService || !pCollision)
    {
        return;
    }
    float const* r = pService->m_aafCollisionSets[m_u8CollisionSet];
    CVector3 const vFrom = Track2Raised(a_vTargetedPosition, r[2]);
    CSlideGroundEdgeDatasOut out;
    int const iResult = pCollision->SlideOnGroundEdges(Track2Line(vFrom, Sub(a_rvPosition, vFrom)), r[1], r[3], out,
                                                       nullptr, &c_Track2GroundMasks, true);
    // Only answers 2 and 3 apply a correction; with others the start position stays as computed.
    if (iResult == 2 || iResult == 3)
    {
        a_rvPosition = Add(a_rvPosition, out.m_vCorrection);
    }
}

void CKCameraClassicTrack2::FindAndRepairOcclusion(float a_fDt, CVector3 const& a_vTargetedPosition,
                                                   CVector3& a_rvPosition)
{
    CKSrvCamera* pService = Track2Service();
    CKSrvCollision* pCollision = Track2Collision();
    if (!pService)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    if (!(m_u32Flags & eFlagOcclusionRepair) || !pCollision)
    {
        IKCamera::FindAndRepairOcclusion(a_fDt, a_vTargetedPosition, a_rvPosition);
        return;
    }
    float const* r = s.m_aafCollisionSets[m_u8CollisionSet];
    CVector3 const& t = a_vTargetedPosition;
    CVector3 const vRaised = Track2Raised(t, r[2]);
    CVector3 const& p = s.m_vTrackPosition;
    CVector3& c = a_rvPosition;
    float fHalfWidth = 0.0f, h = 0.0f;
    ComputeFrustrum(1.0f, fHalfWidth, h);

    // The ground contact runs after this method, so the flag and the contact state come from an
    // earlier call. After being lifted out from deep below, the camera starts again from the track
    // position rather than from its newly placed point.
    if ((s.m_u32Flags & CKSrvCamera::eFlagGroundRepairedUp) &&
        s.m_TrackGroundInOut.m_i32State == CGroundContactDatasInOut::eStateDeepBelow)
    {
        c = p;
    }
    // RepairSight set this bit earlier. Holding the height here keeps the camera from rising back
    // into the hidden view before the sight lines are tested again.
    if (s.m_u8OcclusionState & CKSrvCamera::eOcclusionHeightLimited)
    {
        c.y = p.y;
    }
    if (s.m_u32Flags & CKSrvCamera::eFlagPushes)
    {
        CVector3 const n = Normalized(s.m_vPush);
        CVector3 rel = Sub(c, p);
        // The part of the camera's move that goes against the push is removed, while movement
        // along the obstacle stays.
        float const fInto = Dot(rel, n);
        if (fInto < 0.0f)
        {
            rel = AddScaled(rel, n, -fInto);
        }
        c = Add(p, rel);
        float const fSize = s.m_pRawPositionVolume ? s.m_pRawPositionVolume->m_fRadius : 0.0f;
        // The push counts only beyond half the volume's radius: a push of length 1.5 with radius 1
        // shifts the camera by 1.
        float const e = Length(s.m_vPush) - 0.5f * fSize;
        if (e > 0.0f)
        {
            c = AddScaled(c, n, e);
        }
    }

    // Measured from the last final camera position. Beyond 1.2 far distances the first slide is
    // skipped, no new spring starts and the speed of a running one is not limited, so the camera
    // can catch up.
    float const dh = LengthXZ(Sub(m_vPosition, t));
    float const fMaxDistance = 1.2f * m_afDistance[eCT2PositionFar];
    bool const bPlayerMoved = (m_u32Flags & eCameraPlayerMoved) != 0;

    // The recovery spring carries the camera towards the free point the last final test found.
    bool bSnapped = false;
    if ((s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired) &&
        (m_vPosition.y - vRaised.y > 1.2f * m_afCameraHeight[eCT2PositionFar] || dh > fMaxDistance || !bPlayerMoved))
    {
        CVector3& q = s.m_vTrack2SpringPoint;
        CVector3 const& i = s.m_vTrack2IdealPoint;
        CKSrvCamera::SSpring& spring = s.m_Track2Spring;
        CVector3 const vGap{i.x - q.x, 0.0f, i.z - q.z};
        float const fLength = LengthXZ(vGap);
        if (fLength != 0.0f || spring.m_fVelocity != 0.0f)
        {
            float const c0 = r[0];
            // A critically damped spring drives the remaining gap to 0 with stiffness r[0]. For
            // stiffness 4, gap 3, no speed and a step of 0.1 the speed becomes -1.2 and the gap
            // 2.88.
            float fSpeed = spring.m_fVelocity + (c0 * (0.0f - fLength) - 2.0f * std::sqrt(std::max(c0, 0.0f)) *
                                                                              spring.m_fVelocity) * a_fDt;
            if (dh <= fMaxDistance)
            {
                // The vertical speed limit serves here as the limit for horizontal recovery too.
                fSpeed = Track2Limit(fSpeed, m_fMaxVerticalSpeed);
            }
            // The gap cannot go below 0, so the point stops at its goal instead of passing it.
            float fNew = std::clamp(fLength + fSpeed * a_fDt, 0.0f, 10000.0f);
            if (fSpeed == 0.0f && fNew == 0.0f)
            {
                fSpeed = 0.0f;
                fNew = 0.0f;
            }
            spring.m_fVelocity = fSpeed;
            spring.m_fValue = fNew;
            if (fLength > 0.0f)
            {
                // The share of the gap closed this frame, applied to x and z alike; 3 down to 2.88
                // moves the point by 0.04 of the gap.
                float const fMove = (fLength - fNew) / fLength;
                q.x += vGap.x * fMove;
                q.z += vGap.z * fMove;
            }
        }
        float const dx = i.x - q.x, dz = i.z - q.z;
        // Close enough counts as arrived. The point is set exactly on the goal, and the first
        // slide is skipped for this frame.
        if (std::fabs(dx) <= c_fSnapDistance && std::fabs(dz) <= c_fSnapDistance &&
            dx * dx + dz * dz <= c_fSnapDistance * c_fSnapDistance)
        {
            q.x = i.x;
            q.z = i.z;
            bSnapped = true;
        }
        c.x = q.x;
        c.z = q.z;
    }

    // First slide: the camera's body from the track position to here, along the ground edges.
    if (dh <= fMaxDistance && !bSnapped)
    {
        float const fLow = r[5] + h - 0.09f;
        CSlideGroundEdgeDatasOut out;
        int const iResult = pCollision->SlideOnGroundEdges(Track2Line(Track2Raised(p, -fLow), Sub(c, p)), r[1], fLow + r[3],
                                                           out, nullptr, &c_Track2GroundMasks, true);
        if (iResult == 2 || iResult == 3)
        {
            c = Add(c, out.m_vCorrection);
            s.m_u8OcclusionState |= CKSrvCamera::eOcclusionSlid;
        }
        else if (iResult == 1)
        {
            c.x = p.x;
            c.z = p.z;
            s.m_u8OcclusionState |= CKSrvCamera::eOcclusionSlid;
        }
        else if (iResult == 0)
        {
            s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionSlid;
        }
    }

    // The old height limit has been used above and must go before RepairSight decides again. While
    // the player moves the camera it stays off.
    s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionHeightLimited;
    if (!bPlayerMoved)
    {
        RepairSight(s, t, vRaised, h + r[5], c);
    }

    // Final sight test: a slide starts the spring towards a free point; the camera stays this frame.
    CSlideGroundEdgeDatasOut out, second;
    int const iResult = pCollision->SlideOnGroundEdges(Track2Line(vRaised, Sub(c, vRaised)), r[1], r[3], out, &second,
                                                       &c_Track2GroundMasks, true);
    // The line from the target is free or gives no slide, so the recovery is over and the offsets
    // alone place the camera from the next frame on.
    if (iResult == 0 || iResult == 1)
    {
        s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionRepaired;
        return;
    }
    if (iResult != 2 && iResult != 3)
    {
        return;
    }
    bool const bRunning = (s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired) != 0;
    // A spring already under way is left to finish; starting it every frame would reset its speed
    // to 0 each time. Player input does restart it, as the goal has then moved.
    if (dh <= fMaxDistance && (!bRunning || bPlayerMoved))
    {
        StartSpring(s, t, vRaised, c, out.m_vCorrection);
    }
    s.m_u8OcclusionState |= CKSrvCamera::eOcclusionRepaired;
}

void CKCameraClassicTrack2::StartSpring(CKSrvCamera& a_rService, CVector3 const& a_vTargetedPosition,
                                        CVector3 const& a_vRaised, CVector3 const& a_vPosition,
                                        CVector3 const& a_vCorrection) const
{
    CKSrvCamera& s = a_rService;
    CKSrvCollision* pCollision = Track2Collision();
    float const* r = s.m_aafCollisionSets[m_u8CollisionSet];
    // The spring works in x and z only, so the height is dropped from both of its points.
    s.m_vTrack2SpringPoint = {a_vPosition.x, 0.0f, a_vPosition.z};
    s.m_fTrack2SpringDistance = std::min(m_fCurrentDistance, m_afDistance[eCT2PositionFar]);
    s.m_Track2Spring.Zero();
    CVector3 vIdeal{a_vPosition.x + a_vCorrection.x, 0.0f, a_vPosition.z + a_vCorrection.z};
    // This first goal, the corrected position itself, remains in force when there is no collision
    // service or the second slide gives neither a free line nor a correction.
    s.m_vTrack2IdealPoint = vIdeal;
    if (!pCollision)
    {
        return;
    }
    // At the spring distance from the target, then swept again from the target to it.
    CVector3 const d = NormalizedXZ(Sub(vIdeal, a_vTargetedPosition));
    // The goal is moved along its direction to the spring distance: target (0, 0), corrected point
    // (3, 4) and distance 10 give (6, 8). The camera thus recovers to its normal distance instead
    // of staying close to the obstacle.
    CVector3 const vPoint{a_vTargetedPosition.x + d.x * s.m_fTrack2SpringDistance, a_vPosition.y,
                          a_vTargetedPosition.z + d.z * s.m_fTrack2SpringDistance};
    CSlideGroundEdgeDatasOut out, second;
    int const iResult = pCollision->SlideOnGroundEdges(Track2Line(a_vRaised, Sub(vPoint, a_vRaised)), r[1], r[3], out,
                                                       &second, &c_Track2GroundMasks, true);
    if (iResult == 2 || iResult == 3)
    {
        // The correction comes from the second output of the slide, not from the first one that
        // the other calls here use.
        vIdeal = {vPoint.x + second.m_vCorrection.x, 0.0f, vPoint.z + second.m_vCorrection.z};
    }
    else if (iResult == 0)
    {
        vIdeal = {vPoint.x, 0.0f, vPoint.z};
    }
    s.m_vTrack2IdealPoint = vIdeal;
}

// Two sight lines from the eye above the target: an edge that hides the camera lowers it under the edge's top.
void CKCameraClassicTrack2::RepairSight(CKSrvCamera& a_rService, CVector3 const& a_vTargetedPosition,
                                        CVector3 const& a_vRaised, float a_fEye, CVector3& a_rvPosition) const
{
    CKSrvCollision* pCollision = Track2Collision();
    if (!pCollision)
    {
        return;
    }
    CVector3 const& t = a_vTargetedPosition;
    CVector3& c = a_rvPosition;
    CVector3 const vEye = Track2Raised(a_vRaised, a_fEye);
    float const fDistance = LengthXZ(Sub(c, t));
    bool bLowered = false;
    // The candidate under the crossing's edge top, or c when the edge's height range leaves it at or below the target.
    auto Candidate = [&](CLine const& a_Line, CGroundEdgeDatasOut const& a_Hit) {
        CVector3 const vCross = AddScaled(a_Line.m_vOrigin, a_Line.m_vDirection, a_Hit.m_fT);
        float const fTop = vCross.y - a_Hit.m_fBaseGap + 0.02f;
        CVector3 const g = Normalized(Sub(CVector3{vCross.x, fTop, vCross.z}, vEye));
        float const fFlat = LengthXZ(g);
        // Stretches the unit direction so that the candidate keeps the camera's horizontal
        // distance from the target: for g (0.8, -0.6, 0) and distance 4 the factor is 5, which
        // lowers by 3. A vertical direction gets 0, which avoids a division by zero.
        float const fScale = fFlat > 0.0f ? fDistance / fFlat : 0.0f;
        CVector3 vCandidate = AddScaled(a_vRaised, g, fScale);
        // The height is the larger of the edge top less the eye height and the height along the
        // direction, but not above the present camera, so this repair cannot raise it.
        vCandidate.y = std::min(std::max(fTop - a_fEye, a_vRaised.y + g.y * fScale), c.y);
        if ((a_Hit.m_ui8Flags & CGroundEdgeDatasOut::c_u8FlagWall) && vCandidate.y <= t.y)
        {
            return c;
        }
        bLowered = true;
        return vCandidate;
    };
    // The line runs parallel to the way from the raised target to the camera, a_fEye higher, and
    // ends above the camera.
    CLine const lineA = Track2Line(vEye, Sub(c, a_vRaised));
    CGroundEdgeDatasOut hitA;
    if (!pCollision->FindBestIntersectionWithGroundEdges(lineA, 0.0f, hitA, false, &c_Track2SightMasks, true))
    {
        return;
    }
    CVector3 const vA = Candidate(lineA, hitA);
    // The second line goes back from above the first candidate to the eye and finds an edge that
    // the lowered view would meet.
    CLine const lineB = Track2Line(Track2Raised(vA, a_fEye), Sub(a_vRaised, vA));
    CGroundEdgeDatasOut hitB;
    CVector3 vB = c;
    if (pCollision->FindBestIntersectionWithGroundEdges(lineB, 0.0f, hitB, false, &c_Track2SightMasks, true))
    {
        vB = Candidate(lineB, hitB);
    }
    // The lower candidate clears both edges. Without a second hit vB is c, which is not below vA,
    // so vA is taken.
    c = vB.y < vA.y ? vB : vA;
    if (bLowered)
    {
        a_rService.m_u8OcclusionState |= CKSrvCamera::eOcclusionHeightLimited;
    }
}

// ---- Ground contact -----------------------------------------------------------------------

void CKCameraClassicTrack2::FindGroundContact(CVector3 a_vTarget, CVector3& a_rvPosition)
{
    CKSrvCamera* pService = Track2Service();
    CKSrvCollision* pCollision = Track2Collision();
    if (!(m_u32Flags & eFlagGroundContact) || !pService || !pCollision)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    float const* r = s.m_aafCollisionSets[m_u8CollisionSet];
    CVector3& c = a_rvPosition;
    float const fPreviousY = m_vPosition.y;

    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    ComputeFrustrum(1.0f, fHalfWidth, fHalfHeight);
    // The room the camera needs to the ground: half the view height at distance 1 plus a margin.
    // With a half height of 0.4 and r[5] of 0.3 this is 0.8, and h is at least as much.
    float m = fHalfHeight + 0.1f;
    if (m_u32Flags & eFlagOcclusionRepair)
    {
        m += r[5];
    }
    float h = std::max(m, GetAboveGroundHeight());
    float const dy = c.y - fPreviousY;
    bool const bRising = dy >= -0.01f;
    CVector3 vQuery = c;
    CGroundContactDatasIn& in = s.m_TrackGroundIn;
    // A rising camera is queried at its old height with a second tolerance that covers the climb,
    // so ground between the old and new heights is noticed. For m 0.8, a rise of 0.5 gives
    // tolerances 0 and 1.3; a drop of 0.5 gives 0.3 and 1.3. Drops within 0.01 count as rising.
    if (bRising)
    {
        vQuery.y = fPreviousY;
        in.m_fFirstDepthTolerance = 0.0f;
        in.m_fSecondDepthTolerance = dy + m;
    }
    else
    {
        in.m_fFirstDepthTolerance = std::max(0.0f, dy + m);
        in.m_fSecondDepthTolerance = m - dy;
    }
    CGroundContactDatasInOut& contact = s.m_TrackGroundInOut;
    CKSrvCollision::GetGroundContact(in, &contact, &vQuery, 1);
    h += 0.1f;

    if (contact.m_i32State == CGroundContactDatasInOut::eStateNoGround || !contact.m_pMesh)
    {
        // No ground: first the sight from the look-at point to the camera against the meshes.
        CVector3 const vLookAt = Track2Raised(s.m_vTargetedPosition, m_fCurrentTargetHeight);
        CLineCollisionDatas hit;
        CVector3 vNormal;
        CLine const sight = Track2Line(vLookAt, Sub(c, vLookAt));
        if (pCollision->FindLineCollision(sight, hit, eLineCollisionGrounds, false, &c_Track2GroundMasks) &&
            Track2FaceNormal(hit.m_pMesh, hit.m_i32FaceIndex, vNormal))
        {
            // The camera comes to the point where the view meets the ground mesh, moved off the
            // face by h.
            c = AddScaled(AddScaled(vLookAt, sight.m_vDirection, hit.m_fFraction), vNormal, h);
        }
        else
        {
            // With a clear view, the camera's own path from its last position is tested: first for
            // ground edges, then for meshes. If that is free too, the position stays as it is.
            CLine const line = Track2Line(m_vPosition, Sub(vQuery, m_vPosition));
            CGroundEdgeDatasOut edge;
            CLineCollisionDatas back;
            if (pCollision->FindBestIntersectionWithGroundEdges(line, 0.0f, edge, false, &c_Track2GroundMasks, true))
            {
                c = AddScaled(AddScaled(m_vPosition, line.m_vDirection, edge.m_fT), edge.m_vEdgeNormal, 0.1f);
            }
            else if (pCollision->FindLineCollision(line, back, eLineCollisionGrounds, false, &c_Track2GroundMasks) &&
                     Track2FaceNormal(back.m_pMesh, back.m_i32FaceIndex, vNormal))
            {
                c = AddScaled(AddScaled(m_vPosition, line.m_vDirection, back.m_fFraction), vNormal, h);
            }
        }
        // Set even when nothing was hit, so ExploreUpdate does not apply its vertical limit to a
        // camera without ground under it.
        s.m_u32Flags |= c_u32Track2Repaired;
        s.SetPlayerCanMoveCamera(!(m_u32Flags & eFlagOcclusionRepair));
        return;
    }
    // Finding ground again gives back the control that the branch above may have taken away.
    s.SetPlayerCanMoveCamera(true);

    CGround const* pMesh = contact.m_pMesh;
    bool const bMoving = pMesh->GetClassID() == 19 && pMesh->GetWorldMatrix();
    CVector3 const vUp = bMoving ? CVector3(pMesh->GetWorldMatrix()->up) : g_unitYVector;
    bool const bFloorHeight = (pMesh->m_ui16Flags & c_u16MeshFloorHeight) != 0;
    float const fFloor = bFloorHeight ? MeshFloorHeight(pMesh) : 0.0f;
    CVector3 p;
    contact.ComputeWorldProjectionOnGround(p);
    // Above the contact, or above the floor height when the mesh has one.
    auto PutAbove = [&]() {
        // A floor height in the mesh outranks a lower contact: contact 1, floor 1.5 and h 0.9 put
        // the camera at 2.4. On a moving mesh the offset follows the mesh's own up axis, so x and
        // z change as well.
        float const fBase = bFloorHeight ? std::max(p.y, fFloor) : p.y;
        if (bMoving)
        {
            c = AddScaled({p.x, fBase, p.z}, vUp, h);
        }
        else
        {
            c.y = fBase + h;
        }
    };
    auto PutBelow = [&](CVector3 const& a_vContact) {
        if (bMoving)
        {
            c = AddScaled(a_vContact, vUp, -(m + 0.01f));
        }
        else
        {
            c.y = a_vContact.y - m - 0.01f;
        }
    };
    int32_t const iKind = contact.m_i32State;

    if (pMesh->m_ui16Flags & c_u16MeshCeiling)
    {
        // Over the ceiling mesh, the camera is clear while its height differs from the target's by
        // no more than the contact distance. In other states it must be falling and have more than
        // twice its own room.
        bool const bClear = iKind == CGroundContactDatasInOut::eStateAbove
                                ? std::fabs(c.y - a_vTarget.y) <= contact.m_fDistance
                                : !bRising && 2.0f * m < contact.m_fDistance;
        if (bClear)
        {
            s.m_u32Flags &= ~c_u32Track2Repaired;
            return;
        }
        PutBelow(p);
        // The up bit is cleared so that the next occlusion repair does not take this for a camera
        // lifted out of the ground.
        s.m_u32Flags = (s.m_u32Flags | CKSrvCamera::eFlagGroundRepaired) & ~CKSrvCamera::eFlagGroundRepairedUp;
        return;
    }
    if (iKind == CGroundContactDatasInOut::eStateAbove || iKind == CGroundContactDatasInOut::eStateBelow)
    {
        if (s.m_u8OcclusionState & CKSrvCamera::eOcclusionHeightLimited)
        {
            // RepairSight lowered the camera to see past an edge; the full clearance would lift it
            // again and undo that.
            h = 0.01f;
        }
        float g = p.y + h;
        if (bFloorHeight)
        {
            g = std::max(g, fFloor + h);
        }
        // The camera is only ever raised here: with p.y 1 and h 0.9 one at 2.5 stays and one at
        // 1.5 goes to 1.9.
        if (g < c.y)
        {
            s.m_u32Flags &= ~c_u32Track2Repaired;
            return;
        }
        c.y = g;
        s.m_u32Flags |= c_u32Track2Repaired;
        return;
    }
    if (iKind != CGroundContactDatasInOut::eStateDeepBelow)
    {
        return;
    }
    // Ground no higher than the target is a floor the camera sank into, so it goes back on top.
    // Ground above the target, or a frozen target, leads to the attempt to stay underneath.
    if (!(s.m_u32Flags & CKSrvCamera::eFlagTargetFrozen) && p.y <= a_vTarget.y)
    {
        PutAbove();
        s.m_u32Flags |= c_u32Track2Repaired;
        return;
    }
    PutBelow(p);
    in.m_fFirstDepthTolerance = 0.1f * m;
    in.m_fSecondDepthTolerance = m;
    // A separate contact keeps the first one intact, since p and the fallback above the ground
    // still belong to it.
    CGroundContactDatasInOut second;
    CKSrvCollision::GetGroundContact(in, &second, &c, 1);
    // Without a ceiling over the point below, the ground does not enclose that space from above,
    // and the camera returns to the top.
    if (second.m_i32State == CGroundContactDatasInOut::eStateNoGround || !second.m_pMesh ||
        !(second.m_pMesh->m_ui16Flags & c_u16MeshCeiling))
    {
        PutAbove();
        s.m_u32Flags |= c_u32Track2Repaired;
        return;
    }
    CVector3 p2;
    second.ComputeWorldProjectionOnGround(p2);
    c.y = p2.y - m - 0.01f;
    // Staying below is considered when the camera is not over the ceiling mesh, or when it is at
    // least as high as the target; the line test then has to be free.
    if (second.m_i32State != CGroundContactDatasInOut::eStateAbove || a_vTarget.y <= c.y)
    {
        CLineCollisionDatas hit;
        if (!pCollision->FindLineCollision(Track2Line(a_vTarget, Sub(c, a_vTarget)), hit, eLineCollisionGrounds, false,
                                           &c_Track2GroundMasks))
        {
            // The target sees the camera under the ceiling: it stays there.
            contact = second;
            s.m_u32Flags = (s.m_u32Flags | CKSrvCamera::eFlagGroundRepaired) & ~CKSrvCamera::eFlagGroundRepairedUp;
            return;
        }
    }
    // Reached when the camera could not stay under the ceiling in view of the target. PutAbove
    // sets its height from the first contact, replacing the one tried below.
    PutAbove();
    s.m_u32Flags |= c_u32Track2Repaired;
}
