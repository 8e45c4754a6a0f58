// The camera track base: its level record, the look-at and frustum, and the
// occlusion and ground repairs that tracks run on their raw position. The
// repairs read and write the camera service's frame state.
#include "K/KServices/KServiceCamera/IKCamera.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

using namespace KCam;

namespace
{
// flags, three sets, far clip, field of view, position, target
constexpr unsigned c_uRecordHead = 4 + 3 + 4 + 4 + 12 + 12;

// The slides, the final sight test and the searches of FindGroundContact for a way back use this
// pair; the two-line sight test uses the other.
constexpr CMasksOfGrdTypeForTests c_OcclusionGroundMasks{1, 0x80};
constexpr CMasksOfGrdTypeForTests c_SightMasks{8, 0x80};


// The direction keeps its length, so a hit's fraction times the direction, added to the origin,
// gives the hit point, with 1 at the line's far end.
CLine CameraLine(CVector3 const& a_vOrigin, CVector3 const& a_vDirection)
{
    CLine line;
    line.m_vOrigin = a_vOrigin;
    line.m_vDirection = a_vDirection;
    return line;
}


// The unit normal of a mesh's face from its corners; false when the face is
// not one of the mesh's.
bool HitFaceNormal(ICollisionMesh const* a_pMesh, int32_t a_i32Face, CVector3& a_rvNormal)
{
    ICollisionMesh const* pMesh = a_pMesh;
    // The index comes straight from a collision hit, so it is checked against the mesh before the
    // face table is read.
    if (!pMesh || a_i32Face < 0 || a_i32Face >= pMesh->m_ui16NbFaces)
    {
        return false;
    }
    SCollisionFace const& face = pMesh->m_pFaces[a_i32Face];
    CVector3 const& a = pMesh->m_pVertices[face.m_aui16Vertices[0]];
    CVector3 const& b = pMesh->m_pVertices[face.m_aui16Vertices[1]];
    CVector3 const& c = pMesh->m_pVertices[face.m_aui16Vertices[2]];
    // The corner order decides which way the normal points. FindGroundContact relies on that side,
    // both to push the camera off a face and to tell whether the target looks at its front.
    a_rvNormal = Normalized(Cross(Sub(b, a), Sub(c, a)));
    return true;
}
// The screen's height-to-width ratio, as the service's output gives it.
float KCameraScreenRatio()
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    // Without a service the ratio is that of a 4:3 screen.
    return pService ? pService->GetHeightToWidthRatio() : 0.75f;
}
}  // namespace

float IKCamera::MeshFloorHeight(CGround const* a_pMesh)
{
    // The word holds the bits of a float, so it is reinterpreted, not converted: 0x3F800000 gives
    // 1.0, where a conversion would give 1065353216.0.
    return std::bit_cast<float>(a_pMesh->m_ui32Value);
}

int IKCamera::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots || a_eType == eSerializationOptions)
    {
        return 1;
    }
    // With no saving interface nothing is registered and the call still reports success.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int IKCamera::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Fields are copied to fixed byte offsets, so the record has no padding: flags at 0, the sets
    // at 4 to 6, far clip at 7, field of view at 11, position at 15, target at 27, ending at 39.
    // Load must use the same offsets.
    unsigned char au8Record[c_uRecordHead];
    std::memcpy(au8Record, &m_u32Flags, 4);
    au8Record[4] = m_u8SmoothCameraSet;
    au8Record[5] = m_u8SmoothTargetSet;
    au8Record[6] = m_u8SecuritizeSet;
    std::memcpy(au8Record + 7, &m_fFarClip, 4);
    std::memcpy(au8Record + 11, &m_fFieldOfView, 4);
    std::memcpy(au8Record + 15, &m_vPosition, 12);
    std::memcpy(au8Record + 27, &m_vTarget, 12);
    // The reference and the collision set follow the head in this order. A failure stops the chain
    // and returns 0, with whatever was written before it left in the file.
    if (a_pFile->Write(au8Record, sizeof au8Record) != sizeof au8Record || !KWriteReference(a_pFile, m_pNext) ||
        a_pFile->Write(&m_u8CollisionSet, 1) != 1)
    {
        return 0;
    }
    return 1;
}

int IKCamera::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    unsigned char au8Record[c_uRecordHead];
    if (!KFileReadExact(a_pFile, au8Record, sizeof au8Record))
    {
        return 0;
    }
    // The rest of the record is read into locals as well, so a load that fails at any check leaves
    // the track's members as they were.
    IKCamera* pNext = nullptr;
    uint8_t u8CollisionSet = 0;
    if (!KReadTypedReference<IKCamera>(a_pFile, pNext, c_uIdent) || !KFileReadExact(a_pFile, &u8CollisionSet, 1))
    {
        return 0;
    }
    // The eight floats are the 32 bytes from offset 7 to the end of the head: far clip, field of
    // view, then three each for position and target. Copying the bytes avoids an unaligned float
    // read.
    float afValues[8];
    std::memcpy(afValues, au8Record + 7, sizeof afValues);
    // The sets index the service's tables as they are: one past them would read another table.
    if (au8Record[4] >= c_uSmoothSets || au8Record[5] >= c_uSmoothSets || au8Record[6] >= c_uSecuritizeSets ||
        u8CollisionSet >= c_uCollisionSets ||
        !std::all_of(afValues, afValues + 8, [](float a_f) { return std::isfinite(a_f); }))
    {
        return 0;
    }
    // All checks have passed; from here on nothing can fail, so the members change together.
    std::memcpy(&m_u32Flags, au8Record, 4);
    m_u8SmoothCameraSet = au8Record[4];
    m_u8SmoothTargetSet = au8Record[5];
    m_u8SecuritizeSet = au8Record[6];
    m_fFarClip = afValues[0];
    m_fFieldOfView = afValues[1];
    m_vPosition = {afValues[2], afValues[3], afValues[4]};
    m_vTarget = {afValues[5], afValues[6], afValues[7]};
    m_pNext = pNext;
    m_u8CollisionSet = u8CollisionSet;
    return 1;
}

bool IKCamera::ReadFiniteFloats(IKFile* a_pFile, float* a_pfOut, unsigned a_uCount)
{
    // The values land in the caller's array before they are tested, so after a false return the
    // array may hold a NaN or an infinity.
    if (!KFileReadExact(a_pFile, a_pfOut, a_uCount * 4))
    {
        return false;
    }
    return std::all_of(a_pfOut, a_pfOut + a_uCount, [](float a_f) { return std::isfinite(a_f); });
}

bool IKCamera::WriteFloats(IKFile* a_pFile, float const* a_pfValues, unsigned a_uCount)
{
    // Values are not tested here: a non-finite one is written and then refused by ReadFiniteFloats
    // when the record is loaded.
    return a_pFile->Write(a_pfValues, a_uCount * 4) == a_uCount * 4;
}

void IKCamera::GetFreezeYSpringStiffnessAndFriction(float& a_rfStiffness, float& a_rfFriction) const
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    a_rfStiffness = pService ? pService->m_fFreezeStiffness : 0.0f;
    a_rfFriction = pService ? pService->m_fFreezeFriction : 0.0f;
}

void IKCamera::ComputeFrustrum(float a_fDistance, float& a_rfHalfWidth, float& a_rfHalfHeight) const
{
    // The field of view is the full horizontal angle, hence the half. With 90 degrees, a ratio of
    // 0.5 and a distance of 4, the tangent is 1 and the halves are 4 and 2.
    float const t = std::tan(m_fFieldOfView * c_fDegToRad * 0.5f);
    a_rfHalfWidth = t * a_fDistance;
    a_rfHalfHeight = t * a_fDistance * KCameraScreenRatio();
}

void IKCamera::UpdateCameraAxis(CVector3 const& a_vTarget, CVector3 const& a_vUp, CMatrix34& a_rMatrix)
{
    // The old axes go into the look-at as well as out of it: when the view is close to vertical,
    // the previous right axis guides the new basis.
    CVector3 x = a_rMatrix.right, y = a_rMatrix.up, z = a_rMatrix.at;
    CVector3 const pos = a_rMatrix.pos;
    // The look-at's own test: a distance that rounds to 0 leaves the matrix, flags included, as it was.
    if (Length(Sub(a_vTarget, pos)) == 0.0f)
    {
        return;
    }
    LookAt(pos, a_vTarget, a_vUp, x, y, z);
    a_rMatrix.right = x;
    a_rMatrix.up = y;
    a_rMatrix.at = z;
    // The type bits are dropped because the axes were just rewritten; a matrix marked orthonormal
    // before no longer claims it.
    a_rMatrix.flags &= ~static_cast<uint32_t>(lwMATRIXTYPEMASK);
}

void IKCamera::FindAndRepairOcclusion(float, CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition)
{
    RepairOcclusion(a_vTargetedPosition, a_rvPosition, false);
}

// Works on the position in place, in stages: corrections from state kept in the service, a slide
// from the track position, a sight test that may lower the camera, and a last slide from the
// target. Later stages start from what earlier ones left, so their order matters. The bits set
// here are read again by the next call and by FindGroundContact.
void IKCamera::RepairOcclusion(CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition, bool a_bClassicRules)
{
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision<CKSrvCollision>() : nullptr;
    if (!pService)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    if (!(m_u32Flags & eFlagOcclusionRepair) || !pCollision)
    {
        // A track that does not repair must not leave bits from an earlier one behind, since later
        // calls act on them. The position is not touched.
        s.m_u8OcclusionState &= ~(CKSrvCamera::eOcclusionHeightLimited | CKSrvCamera::eOcclusionRepaired |
                                  CKSrvCamera::eOcclusionSlid);
        s.m_u32Flags &= ~(CKSrvCamera::eFlagPushes | CKSrvCamera::eFlagPushesLast);
        return;
    }
    // The row of tuning values for this track; Load has checked the index. r[1] is the slides'
    // radius, r[2] lifts the target, r[3] goes to the final slide, r[4] is its tolerance and r[5]
    // is a margin added to the half height of the view.
    float const* r = s.m_aafCollisionSets[m_u8CollisionSet];
    bool const bNoFinalMove = (m_u32Flags & eFlagNoFinalMove) != 0;
    CVector3& c = a_rvPosition;
    CVector3 const& vTrack = s.m_vTrackPosition;
    CVector3 t = a_vTargetedPosition;
    t.y += r[2];
    s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionRepaired;

    if ((s.m_u32Flags & CKSrvCamera::eFlagGroundRepairedUp) &&
        s.m_TrackGroundInOut.m_i32State == CGroundContactDatasInOut::eStateDeepBelow)
    {
        // The last ground contact was deep below a mesh and raised the camera, so the repair
        // starts again from the track's raw position.
        c = vTrack;
    }
    if (s.m_u8OcclusionState & CKSrvCamera::eOcclusionHeightLimited)
    {
        // Keep the distance to the target but come back to the track's height.
        float const fLength = Length(Sub(c, t));
        // With the lifted target at (0, 1, 0), the camera at (3, 5, 0) and the track at height 1,
        // the length is 5 and the direction (1, 0, 0), so the camera goes to (5, 1, 0).
        CVector3 const d = Normalized(CVector3{c.x - t.x, vTrack.y - t.y, c.z - t.z});
        if (!(d == g_nullVector))
        {
            c = AddScaled(t, d, fLength);
        }
    }
    if (s.m_u32Flags & CKSrvCamera::eFlagPushes)
    {
        // Movement against the push is removed first, then the push is added less half the
        // volume's radius. For a push of (0, 0, 2), a radius of 1 and a camera at (3, 0, -1) from
        // the track, the -1 is cancelled and 1.5 added, giving (3, 0, 1.5) from the track.
        CVector3 const n = Normalized(s.m_vPush);
        CVector3 rel = Sub(c, vTrack);
        float const fInto = Dot(rel, n);
        if (fInto < 0.0f)
        {
            rel = AddScaled(rel, n, -fInto);
        }
        c = Add(vTrack, rel);
        float const fSize = s.m_pRawPositionVolume ? s.m_pRawPositionVolume->m_fRadius : 0.0f;
        float const e = Length(s.m_vPush) - 0.5f * fSize;
        if (e > 0.0f)
        {
            c = AddScaled(c, n, e);
        }
    }

    // The view direction and the horizontal distance dh are taken before the slide moves the
    // camera; the sight test below still uses these earlier values.
    CVector3 const v = Normalized(Sub(t, c));
    float const h = std::tan(m_fFieldOfView * c_fDegToRad * 0.5f) * KCameraScreenRatio();
    float const dh = LengthXZ(Sub(c, t));

    // First slide: the camera's body from the track position to here, along the ground edges.
    {
        // The path is lowered by fLow and given twice that height, which centres it on the line
        // from track to camera. FindGroundContact keeps h + 0.1 + r[5] of clearance, 0.19 more
        // than this, so ground at exactly that clearance lies below the slide's base.
        float const fLow = r[5] + h - 0.09f;
        CVector3 vBase = vTrack;
        vBase.y -= fLow;
        CSlideGroundEdgeDatasOut out, second;
        int const iResult = pCollision->SlideOnGroundEdges(CameraLine(vBase, Sub(c, vTrack)), r[1], 2.0f * fLow, out,
                                                           a_bClassicRules ? &second : nullptr, &c_OcclusionGroundMasks, true);
        if (iResult == 2 || iResult == 3)
        {
            CVector3 vCorrection = out.m_vCorrection;
            if (a_bClassicRules && !(m_u32Flags & eFlagNoFinalMove))
            {
                // Slide only when it keeps the camera near the target; else stop at the edge.
                CVector3 const vStopped = Add(c, second.m_vCorrection);
                // The stopped position is what gets measured, in x and z: 5 from the target means
                // stop there, 1.5 means take the slide.
                if (LengthXZ(Sub(vStopped, t)) > 2.0f)
                {
                    vCorrection = second.m_vCorrection;
                }
            }
            c = Add(c, vCorrection);
            s.m_u8OcclusionState |= CKSrvCamera::eOcclusionSlid;
        }
        else if (iResult == 1)
        {
            // Only the horizontal move is given up; the height reached so far is kept.
            c.x = vTrack.x;
            c.z = vTrack.z;
            s.m_u8OcclusionState |= CKSrvCamera::eOcclusionSlid;
        }
        else if (iResult == 0)
        {
            s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionSlid;
        }
    }

    // Sight test along both sides of the view: an edge that hides one side only limits the height.
    {
        CVector3 const w = Sub(t, c);
        CVector3 const sdir = Normalized(w);
        // The cross product points up, not sideways: a view along (1, 0, 0) with the right axis at
        // (0, 0, -1) gives (0, 1, 0). So line1 runs above the view and line2 below it.
        CVector3 const u = Cross(v, s.m_InternalCamera.m_vAxisX);
        CVector3 const vSide = Scale(u, h + r[5]);
        // Both lines start half of r[1] behind the camera and are longer by the same amount, so
        // they still end level with the target.
        CVector3 const vBack = Scale(sdir, r[1] * 0.5f);
        CVector3 const vDirection = Add(w, vBack);
        CLine const line1 = CameraLine(Sub(Add(c, vSide), vBack), vDirection);
        CLine const line2 = CameraLine(Sub(Sub(c, vSide), vBack), vDirection);
        CVector3 const vEnd2 = Add(line2.m_vOrigin, vDirection);
        // One search along the diagonal, from the start of the upper line to the end of the lower,
        // gathers edges for the strip between them ahead of the two tests.
        pCollision->FindAllPotentialGroundEdgesForIntersection(CameraLine(line1.m_vOrigin, Sub(vEnd2, line1.m_vOrigin)),
                                                               0.0f, false, &c_SightMasks, nullptr);
        CGroundEdgeDatasOut hit1, hit2;
        bool const b1 =
            pCollision->FindBestIntersectionWithGroundEdges(line1, 0.0f, hit1, false, &c_SightMasks, false);
        bool const b2 =
            pCollision->FindBestIntersectionWithGroundEdges(line2, 0.0f, hit2, false, &c_SightMasks, false);
        // Upper line blocked and lower one free means something hangs into the view from above,
        // which a lower camera can see under. Any other result leaves the height alone and clears
        // the bit.
        if (b1 && !b2)
        {
            CVector3 const vCross = AddScaled(line1.m_vOrigin, vDirection, hit1.m_fT);
            float const d = LengthXZ(Sub(vCross, t));
            if (d != 0.0f)
            {
                // Similar triangles: the sight line from the target through a point below the edge
                // is extended to the camera's distance. With t.y 1, dh 6, d 3, the crossing at
                // height 3 and 1 taken off it, the limit is 1 + 2 * 1 = 3. A zero d is excluded
                // above because it divides.
                float const fLimit = t.y + (dh / d) * std::fabs(vCross.y - (h + r[5] + hit1.m_fBaseGap - 0.02f) - t.y);
                c.y = std::min(c.y, fLimit);
            }
            // The limit never takes the camera below the lifted target.
            c.y = std::max(c.y, t.y);
            s.m_u8OcclusionState |= CKSrvCamera::eOcclusionHeightLimited;
        }
        else
        {
            s.m_u8OcclusionState &= ~CKSrvCamera::eOcclusionHeightLimited;
        }
    }

    // Final sight test, from the target to the camera.
    CSlideGroundEdgeDatasOut out, second;
    float const fRadius = a_bClassicRules ? r[1] - 0.001f : r[1];
    int const iResult =
        pCollision->SlideOnGroundEdges(CameraLine(t, Sub(c, t)), fRadius, r[3], out, &second, &c_OcclusionGroundMasks, true);
    if (iResult == 2 || iResult == 3)
    {
        if ((second.m_ui8Flags & CSlideGroundEdgeDatasOut::c_u8FlagWall) && second.m_fTopGap <= r[2] + r[4] &&
            second.m_fBaseGap <= r[4])
        {
            return;  // an edge within tolerance: the view is not blocked
        }
        // With eFlagNoFinalMove the base rules leave the camera in place, while the classic rules
        // still apply the second correction. The repaired bit is set in both cases.
        if (!bNoFinalMove)
        {
            c = Add(c, out.m_vCorrection);
        }
        else if (a_bClassicRules)
        {
            c = Add(c, second.m_vCorrection);
        }
        s.m_u8OcclusionState |= CKSrvCamera::eOcclusionRepaired;
    }
    else if (iResult == 1)
    {
        if (!bNoFinalMove)
        {
            c = vTrack;
        }
        s.m_u8OcclusionState |= CKSrvCamera::eOcclusionRepaired;
    }
}

// Queries the ground around the move from the track position, then places the camera above or
// below the mesh found, by the mesh's flags and the contact state. The service's repair bits
// record the outcome; without the track's flag or a service, they and the position stay unchanged.
void IKCamera::FindGroundContact(CVector3 a_vTarget, CVector3& a_rvPosition)
{
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision<CKSrvCollision>() : nullptr;
    if (!(m_u32Flags & eFlagGroundContact) || !pService || !pCollision)
    {
        return;
    }
    CKSrvCamera& s = *pService;
    // Both bits together mean the camera was raised or had no ground; eFlagGroundRepaired without
    // the other marks one put below a mesh. RepairOcclusion tests the raised bit.
    constexpr uint32_t c_u32Repaired = CKSrvCamera::eFlagGroundRepaired | CKSrvCamera::eFlagGroundRepairedUp;
    float const* r = s.m_aafCollisionSets[m_u8CollisionSet];
    CVector3& c = a_rvPosition;
    CVector3 const& vTrack = s.m_vTrackPosition;

    // m is the clearance the view needs: its half height at distance 1 plus 0.1. A 90 degree view
    // with ratio 0.75 gives 0.85, and a repairing track adds its margin r[5].
    float m = std::tan(m_fFieldOfView * c_fDegToRad * 0.5f) * KCameraScreenRatio() + 0.1f;
    if (m_u32Flags & eFlagOcclusionRepair)
    {
        m += r[5];
    }
    float h = std::max(m, GetAboveGroundHeight());
    float const dy = c.y - vTrack.y;
    bool const bRising = dy >= -0.01f;
    CVector3 vQuery = c;
    CGroundContactDatasIn& in = s.m_TrackGroundIn;
    // In both cases the query height plus the second tolerance ends m above the higher of the
    // track and the camera. With m 0.85, a rise of 1 queries from the track with 1.85; a drop of 1
    // queries from the camera, also with 1.85.
    if (bRising)
    {
        vQuery.y = vTrack.y;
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
        // No ground under the camera: back along the way from the track position to the first edge or face met.
        CLine const line = CameraLine(vTrack, Sub(vQuery, vTrack));
        CGroundEdgeDatasOut edge;
        CLineCollisionDatas hit;
        CVector3 vNormal;
        // Edges are tried before faces. An edge puts the camera 0.1 off along its normal, a face h
        // off along its own; if neither is met the position stays, yet the repair bits are still
        // set.
        if (pCollision->FindBestIntersectionWithGroundEdges(line, 0.0f, edge, false, &c_OcclusionGroundMasks, true))
        {
            c = AddScaled(AddScaled(vTrack, line.m_vDirection, edge.m_fT), edge.m_vEdgeNormal, 0.1f);
        }
        else if (pCollision->FindLineCollision(line, hit, eLineCollisionGrounds, false, &c_OcclusionGroundMasks) &&
                 HitFaceNormal(hit.m_pMesh, hit.m_i32FaceIndex, vNormal))
        {
            c = AddScaled(AddScaled(vTrack, line.m_vDirection, hit.m_fFraction), vNormal, h);
        }
        s.m_u32Flags |= c_u32Repaired;
        s.SetPlayerCanMoveCamera(!(m_u32Flags & eFlagOcclusionRepair));
        return;
    }
    s.SetPlayerCanMoveCamera(true);

    CGround const* pMesh = contact.m_pMesh;
    bool const bMoving = pMesh->GetClassID() == 19 && pMesh->GetWorldMatrix();
    CVector3 const vUp = bMoving ? CVector3(pMesh->GetWorldMatrix()->up) : g_unitYVector;
    CVector3 p;
    contact.ComputeWorldProjectionOnGround(p);
    // On a mesh with its own matrix the whole position is rebuilt from the contact along the
    // mesh's up axis, so x and z can change too. Elsewhere just the height is replaced.
    auto PutAbove = [&](CVector3 const& a_vContact, float a_fHeight) {
        if (bMoving)
        {
            c = AddScaled(a_vContact, vUp, a_fHeight);
        }
        else
        {
            c.y = a_vContact.y + a_fHeight;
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
    // Raised to the contact when below it; a camera already higher is left alone and the repair bits cleared.
    auto RaiseTo = [&](float a_fY) {
        if (a_fY < c.y)
        {
            s.m_u32Flags &= ~c_u32Repaired;
            return;
        }
        c.y = a_fY;
        s.m_u32Flags |= c_u32Repaired;
    };
    int32_t const iKind = contact.m_i32State;

    if (pMesh->m_ui16Flags & c_u16MeshCeiling)
    {
        bool bClear;
        if (iKind == CGroundContactDatasInOut::eStateAbove)
        {
            // Clear when the target is no further away in height than the ceiling, so the ceiling
            // is not between them: with the ceiling 3 away, a target 2 lower passes and one 4
            // lower does not.
            bClear = std::fabs(c.y - a_vTarget.y) <= contact.m_fDistance;
        }
        else
        {
            // A rising camera is put below in any case; a falling one is left alone if the gap
            // exceeds twice the clearance, 1.7 for m 0.85.
            bClear = !bRising && 2.0f * m < contact.m_fDistance;
        }
        if (bClear)
        {
            s.m_u32Flags &= ~c_u32Repaired;
            return;
        }
        PutBelow(p);
        s.m_u32Flags = (s.m_u32Flags | CKSrvCamera::eFlagGroundRepaired) & ~CKSrvCamera::eFlagGroundRepairedUp;
        return;
    }
    if (pMesh->m_ui16Flags & c_u16MeshFloorHeight)
    {
        // The stored height can only raise the floor: a contact at 0 with a stored height of 2 and
        // h 0.95 gives 2.95.
        RaiseTo(std::max(p.y, MeshFloorHeight(pMesh)) + h);
        return;
    }
    if (iKind == CGroundContactDatasInOut::eStateAbove || iKind == CGroundContactDatasInOut::eStateBelow)
    {
        if (s.m_u8OcclusionState & CKSrvCamera::eOcclusionHeightLimited)
        {
            // The sight test has lowered the camera to see under an edge; the full clearance could
            // lift it back into that edge.
            h = 0.01f;
        }
        RaiseTo(p.y + h);
        return;
    }
    if (iKind != CGroundContactDatasInOut::eStateDeepBelow)
    {
        return;
    }
    // Deep below a floor: above it when the target stands higher, else it may be a ceiling's underside.
    if (!(s.m_u32Flags & CKSrvCamera::eFlagTargetFrozen) && p.y < a_vTarget.y)
    {
        PutAbove(p, h);
        s.m_u32Flags |= c_u32Repaired;
        return;
    }
    // Kept from the first contact, before the camera is tried just below the mesh and the ground
    // is queried again from there.
    float const fFirstRoom = contact.m_fDistance;
    PutBelow(p);
    in.m_fFirstDepthTolerance = 0.1f * m;
    in.m_fSecondDepthTolerance = m;
    // The second result stays local, so m_TrackGroundInOut still describes the first contact when
    // RepairOcclusion reads it. The shared input, however, keeps the new tolerances.
    CGroundContactDatasInOut second;
    CKSrvCollision::GetGroundContact(in, &second, &c, 1);
    if (second.m_i32State == CGroundContactDatasInOut::eStateNoGround || !second.m_pMesh)
    {
        // Nothing was found from the position below the mesh, so the camera goes above it after
        // all.
        PutAbove(p, h);
        s.m_u32Flags |= c_u32Repaired;
        return;
    }
    bool const bSecondCeiling = (second.m_pMesh->m_ui16Flags & c_u16MeshCeiling) != 0;
    if (!bSecondCeiling ||
        (second.m_i32State == CGroundContactDatasInOut::eStateAbove && std::fabs(c.y - a_vTarget.y) <= second.m_fDistance))
    {
        if (!bRising && m < fFirstRoom)
        {
            s.m_u32Flags |= CKSrvCamera::eFlagGroundRepaired;
            return;
        }
        // Stay below only when the target still sees the camera through the first mesh.
        CLine const line = CameraLine(a_vTarget, Sub(c, a_vTarget));
        CLineCollisionDatas hit;
        CVector3 vNormal;
        // A negative product means the target looks at the front of the face, so the mesh stands
        // between it and the camera, which then goes above. A miss or a face seen from behind lets
        // the camera stay below.
        if (pMesh->FindLineIntersection(line, hit, false) && HitFaceNormal(pMesh, hit.m_i32FaceIndex, vNormal) &&
            Dot(vNormal, line.m_vDirection) < 0.0f)
        {
            PutAbove(p, h);
            s.m_u32Flags |= c_u32Repaired;
            return;
        }
        s.m_u32Flags = (s.m_u32Flags | CKSrvCamera::eFlagGroundRepaired) & ~CKSrvCamera::eFlagGroundRepairedUp;
        return;
    }
    CVector3 p2;
    second.ComputeWorldProjectionOnGround(p2);
    // The second mesh is a ceiling too, so the camera drops to m + 0.01 under that one, keeping
    // its x and z.
    c.y = p2.y - m - 0.01f;
    s.m_u32Flags = (s.m_u32Flags | CKSrvCamera::eFlagGroundRepaired) & ~CKSrvCamera::eFlagGroundRepairedUp;
}
