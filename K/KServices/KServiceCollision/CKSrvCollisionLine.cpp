// The collision service's line and wall queries over the loaded sectors (the
// current streamed one first, then sector 0) and their mesh klusters. A mesh
// can be listed in several klusters: the ray id stamps the meshes a query
// has already looked at.
#include <cmath>
#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// Sectors and klusters keep their boxes as six floats, max corner first.
inline CBBox BoxOf(float const* a_pfBox)
{
    CBBox box;
    box.m_vMax = CVector3(a_pfBox[0], a_pfBox[1], a_pfBox[2]);
    box.m_vMin = CVector3(a_pfBox[3], a_pfBox[4], a_pfBox[5]);
    return box;
}

inline bool Contains(float const* a_pfBox, CVector3 const& a_vP, float a_fMargin = 0.0f)
{
    // The limits themselves count as inside. The margin is added on both sides of each axis, so
    // bounds of 0 and 10 with a margin of 0.5 take in -0.5 to 10.5.
    return a_pfBox[3] - a_fMargin <= a_vP.x && a_vP.x <= a_pfBox[0] + a_fMargin && a_pfBox[4] - a_fMargin <= a_vP.y &&
           a_vP.y <= a_pfBox[1] + a_fMargin && a_pfBox[5] - a_fMargin <= a_vP.z && a_vP.z <= a_pfBox[2] + a_fMargin;
}

inline bool Contains(CBBox const& a_Box, CVector3 const& a_vP, float a_fMargin)
{
    float const afBox[6] = {a_Box.m_vMax.x, a_Box.m_vMax.y, a_Box.m_vMax.z,
                            a_Box.m_vMin.x, a_Box.m_vMin.y, a_Box.m_vMin.z};
    return Contains(afBox, a_vP, a_fMargin);
}

inline bool PassesMasks(uint32_t a_u32Flags, CMasksOfGrdTypeForTests const* a_pMasks)
{
    // No masks means that all flags pass. With masks, one shared include bit is enough and one
    // shared exclude bit is too many, so an include mask of 0 passes nothing.
    return !a_pMasks || ((a_u32Flags & a_pMasks->m_ui32Include) && !(a_u32Flags & a_pMasks->m_ui32Exclude));
}

// Tests the kluster's chosen meshes not yet stamped, stamping each; true when one improved the result.
bool TestKluster(CKMeshKluster const& a_Kluster, CLine const& a_Line, CLineCollisionDatas& a_rResult,
                 uint32_t a_u32MeshToTest, bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks, uint16_t a_u16Ray)
{
    bool bHit = false;
    if (a_u32MeshToTest & eLineCollisionGrounds)
    {
        for (uint16_t i = 0; i < a_Kluster.m_ui16NbActiveGrounds; ++i)
        {
            CGround* pGround = a_Kluster.m_ppActiveGrounds[i];
            if (pGround->m_ui16RayId == a_u16Ray || !(pGround->m_ui16Flags & ICollisionMesh::c_ui16FlagActive) ||
                !PassesMasks(pGround->m_ui16Flags, a_pMasks))
            {
                continue;
            }
            // The call stands left of the || so that it runs even after an earlier hit. The other
            // way round the remaining meshes would be skipped, and one of them may be hit nearer
            // to the origin.
            bHit = pGround->FindLineIntersection(a_Line, a_rResult, a_bOneSided) || bHit;
            // Stamped whether hit or not, so the mesh is not tested again from another kluster it
            // is listed in.
            pGround->m_ui16RayId = a_u16Ray;
        }
    }
    if (a_u32MeshToTest & eLineCollisionWalls)
    {
        // The masks are not applied to walls, nor to the other meshes below; they choose among
        // grounds only.
        for (uint16_t i = 0; i < a_Kluster.m_ui16NbWalls; ++i)
        {
            CWall* pWall = a_Kluster.m_ppWalls[i];
            if (pWall->m_ui16RayId != a_u16Ray)
            {
                bHit = pWall->FindLineIntersection(a_Line, a_rResult, a_bOneSided) || bHit;
                pWall->m_ui16RayId = a_u16Ray;
            }
        }
    }
    if (a_u32MeshToTest & eLineCollisionMeshes)
    {
        for (uint16_t i = 0; i < a_Kluster.m_ui16NbOthers; ++i)
        {
            IKSerializable* pOther = a_Kluster.m_ppOthers[i];
            // This list may hold objects that are not collision meshes, so the class has to be
            // checked before the cast below.
            if (!pOther || !pOther->IsKindOfClass(ICollisionMesh::c_uIdent))
            {
                continue;
            }
            auto* pMesh = static_cast<ICollisionMesh*>(pOther);
            if (pMesh->m_ui16RayId != a_u16Ray)
            {
                bHit = pMesh->FindLineIntersection(a_Line, a_rResult, a_bOneSided) || bHit;
                pMesh->m_ui16RayId = a_u16Ray;
            }
        }
    }
    return bHit;
}

inline void ClearWallRecord(CWallContactDatasInOut& a_rRecord)
{
    a_rRecord.m_pMesh = nullptr;
    a_rRecord.m_pFace = nullptr;
    // State 3 marks an empty record. The distance is left as it was, since Outranks reads it only
    // for states 0 and 1.
    a_rRecord.m_i32State = 3;
    a_rRecord.m_i32Flip = 0;
}

// The candidate outranks the record.
inline bool Outranks(CWallContactDatasInOut const& a_Candidate, CWallContactDatasInOut const& a_Record)
{
    // A record in state 1 gives way only to a state 1 with a larger distance, an empty one to
    // anything, and one in state 0 to any state 1 or to a state 0 that is nearer. So a state 0 at
    // 0.3 loses to a state 0 at 0.2, and both lose to a state 1 at 0.1.
    int32_t const c = a_Candidate.m_i32State, r = a_Record.m_i32State;
    if (r == 1)
    {
        return c == 1 && a_Candidate.m_fDistance > a_Record.m_fDistance;
    }
    return r == 3 || c == 1 || (r == 0 && c == 0 && a_Candidate.m_fDistance < a_Record.m_fDistance);
}

// The side found for the candidate, seen against a crossing of the wall.
void SetFlip(CWallContactDatasIn const& a_In, bool a_bCrossed, CWallContactDatasInOut& a_rCandidate,
             CWallContactDatasInOut& a_rBest)
{
    if (!a_In.m_ui8CrossingFlag)
    {
        a_rBest.m_i32Flip = 0;
        return;
    }
    // With the crossing flag set, a candidate in state 0 or 1 leaves here with 1 if the line
    // crossed the wall and 0 if not. Where the wall's own answer was the other one, the state is
    // swapped and the flip set to 1, which the next FindWallContact call uses to swap the retested
    // state.
    int32_t const i32Reversed = a_bCrossed ? 0 : 1;  // the state that keeps its side
    if (a_rCandidate.m_i32State == i32Reversed)
    {
        a_rCandidate.m_i32State = 1 - i32Reversed;
        a_rCandidate.m_i32Flip = 1;
    }
    else
    {
        a_rCandidate.m_i32Flip = 0;
    }
}

void RecordCrossing(CWallContactDatasIn const& a_In, CWall& a_rWall, CLineCollisionDatas const& a_Hit,
                    CWallContactDatasInOut& a_rBest)
{
    CLine const& line = a_In.m_Line;
    float const t = a_Hit.m_fFraction;
    a_rBest.m_i32State = 2;
    a_rBest.m_pMesh = &a_rWall;
    // An index outside the wall's faces leaves the face null, and the normal further down then
    // stays zero.
    a_rBest.m_pFace = a_Hit.m_i32FaceIndex >= 0 && a_Hit.m_i32FaceIndex < int32_t(a_rWall.m_ui16NbFaces)
                          ? &a_rWall.m_pFaces[a_Hit.m_i32FaceIndex]
                          : nullptr;
    a_rBest.m_fDistance = 0.0f;
    a_rBest.m_fFraction = t;
    // The direction carries the line's full length, so the fraction scales it directly: from x 0
    // with direction 4, a fraction of 0.25 crosses at x 1.
    CVector3 const vCross(line.m_vOrigin.x + t * line.m_vDirection.x, line.m_vOrigin.y + t * line.m_vDirection.y,
                          line.m_vOrigin.z + t * line.m_vDirection.z);
    CMatrix34 const* pInverted = a_rWall.GetInvertedWorldMatrix();
    a_rBest.m_v3Projection = vCross;
    // Projection and normal are kept in the wall's own space. With no inverse matrix the vertices
    // are already in world space, and the crossing point is stored as it is.
    if (pInverted)
    {
        pInverted->TransformPoints(&a_rBest.m_v3Projection, &vCross, 1);
    }
    a_rBest.m_v3Normal = CVector3();
    if (SCollisionFace const* pFace = a_rBest.m_pFace)
    {
        CVector3 const& a = a_rWall.m_pVertices[pFace->m_aui16Vertices[0]];
        CVector3 const& b = a_rWall.m_pVertices[pFace->m_aui16Vertices[1]];
        CVector3 const& c = a_rWall.m_pVertices[pFace->m_aui16Vertices[2]];
        a_rBest.m_v3Normal.NormalizedCrossProduct(CVector3(b.x - a.x, b.y - a.y, b.z - a.z),
                                                  CVector3(c.x - a.x, c.y - a.y, c.z - a.z));
    }
    a_rBest.m_i32Flip = 0;
    if (a_In.m_ui8CrossingFlag)
    {
        CVector3 vWorldNormal = a_rBest.m_v3Normal;
        if (CMatrix34 const* pWorld = a_rWall.GetWorldMatrix())
        {
            pWorld->TransformVectors(&vWorldNormal, &a_rBest.m_v3Normal, 1);
        }
        // The sign tells whether the line runs with the normal or against it. A product of 0
        // counts as with it, and that is also what the zero normal of a missing face gives.
        CVector3 const& d = line.m_vDirection;
        // Through the face's back.
        a_rBest.m_i32Flip = vWorldNormal.x * d.x + vWorldNormal.y * d.y + vWorldNormal.z * d.z >= 0.0f ? 1 : 0;
    }
}
}  // namespace

bool CKSrvCollision::FindLineCollision(CLine const& a_Line, CLineCollisionDatas& a_rResult, uint32_t a_u32MeshToTest,
                                       bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks)
{
    AdvanceRayID();
    a_rResult = CLineCollisionDatas();
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    if (!pLevel)
    {
        return false;
    }
    CKSector* pStartSector = nullptr;
    CKMeshKluster* pStart = nullptr;
    // Finds the first kluster that holds the line's origin, in sector order and then list order.
    // An origin outside all of them ends the query with no hit, even if the line enters a kluster
    // further on.
    for (CKSector* pSector = pLevel->GetNextLoadedSectorReverse(nullptr); pSector && !pStart;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        if (!Contains(pSector->m_afBox, a_Line.m_vOrigin))
        {
            continue;
        }
        for (CKMeshKluster* pKluster = pSector->m_pMeshKlusters; pKluster && !pStart; pKluster = pKluster->m_pNext)
        {
            if (Contains(pKluster->m_oBox, a_Line.m_vOrigin))
            {
                pStart = pKluster;
                pStartSector = pSector;
            }
        }
    }
    if (!pStart)
    {
        return false;
    }
    uint16_t const u16Ray = m_ui16CurrentRayId;
    // A hit among the start kluster's meshes ends the query, and the remaining klusters are not
    // compared with it.
    if (TestKluster(*pStart, a_Line, a_rResult, a_u32MeshToTest, a_bOneSided, a_pMasks, u16Ray))
    {
        a_rResult.m_ui8Sector = static_cast<uint8_t>(pStartSector->m_ui16Number);
        return true;
    }
    bool bHit = false;
    for (CKSector* pSector = pLevel->GetNextLoadedSectorReverse(nullptr); pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        if (!BoxOf(pSector->m_afBox).GetLineIntersection(a_Line))
        {
            continue;
        }
        bool bSectorHit = false;
        for (CKMeshKluster* pKluster = pSector->m_pMeshKlusters; pKluster; pKluster = pKluster->m_pNext)
        {
            // The start kluster has already been tested. Its tested meshes still carry this ray's
            // stamp, so they are skipped where other klusters list them too.
            if (pKluster != pStart && BoxOf(pKluster->m_oBox).GetLineIntersection(a_Line))
            {
                bSectorHit = TestKluster(*pKluster, a_Line, a_rResult, a_u32MeshToTest, a_bOneSided, a_pMasks, u16Ray) ||
                             bSectorHit;
            }
        }
        if (bSectorHit)
        {
            a_rResult.m_ui8Sector = static_cast<uint8_t>(pSector->m_ui16Number);
            bHit = true;
        }
    }
    return bHit;
}

// ---- Wall contact ---------------------------------------------------------------------

void CKSrvCollision::ChangeWallDatasIfNecessary(CWallContactDatasInOut const& a_Candidate,
                                                CWallContactDatasInOut& a_rBest, CWallContactDatasInOut& a_rSecond)
{
    // The displaced best moves down to second place and the old second is dropped. With state 0
    // throughout, candidates at 0.3, 0.2 and 0.25 leave 0.2 as best and 0.25 as second.
    if (Outranks(a_Candidate, a_rBest))
    {
        a_rSecond = a_rBest;
        a_rBest = a_Candidate;
    }
    else if (Outranks(a_Candidate, a_rSecond))
    {
        a_rSecond = a_Candidate;
    }
}

void CKSrvCollision::FindWallContactOnKlusterList(CKMeshKluster* a_pFirst, CWallContactDatasIn const& a_In,
                                                  CWallContactDatasInOut& a_rBest, CWallContactDatasInOut& a_rSecond)
{
    CLine const& line = a_In.m_Line;
    float const fTolerance = a_In.m_fTolerance;
    CVector3 const vEnd(line.m_vOrigin.x + line.m_vDirection.x, line.m_vOrigin.y + line.m_vDirection.y,
                        line.m_vOrigin.z + line.m_vDirection.z);
    uint16_t const u16Ray = m_ui16CurrentRayId;
    CWallContactDatasInOut candidate;
    for (CKMeshKluster* pKluster = a_pFirst; pKluster; pKluster = pKluster->m_pNext)
    {
        if (!pKluster->m_ui16NbWalls || !BoxOf(pKluster->m_oBox).GetLineIntersection(line, fTolerance))
        {
            continue;
        }
        for (uint16_t i = 0; i < pKluster->m_ui16NbWalls; ++i)
        {
            CWall* pWall = pKluster->m_ppWalls[i];
            if (pWall->m_ui16RayId == u16Ray)
            {
                continue;
            }
            // Stamped before the box test, so a wall rejected by its box is not looked at again in
            // another kluster.
            pWall->m_ui16RayId = u16Ray;
            if (!pWall->m_oBBox.GetLineIntersection(line, fTolerance))
            {
                continue;
            }
            CLineCollisionDatas hit;
            if (!pWall->FindLineIntersection(line, hit, false))
            {
                // Once a crossing is recorded, walls that are merely close to the end point no
                // longer count.
                if (a_rBest.m_i32State != 2 && pWall->GetWallContact(candidate, vEnd, fTolerance))
                {
                    SetFlip(a_In, false, candidate, a_rBest);
                    ChangeWallDatasIfNecessary(candidate, a_rBest, a_rSecond);
                }
            }
            else if (a_rBest.m_i32State == 2)
            {
                if (hit.m_fFraction < a_rBest.m_fFraction)
                {
                    RecordCrossing(a_In, *pWall, hit, a_rBest);
                }
            }
            else if (pWall->GetWallContact(candidate, vEnd, fTolerance))
            {
                // The line crossed the wall but ends within the tolerance of it, so this ranks as
                // a contact rather than a crossing.
                SetFlip(a_In, true, candidate, a_rBest);
                ChangeWallDatasIfNecessary(candidate, a_rBest, a_rSecond);
            }
            else
            {
                // The line passed through and ended out of the wall's reach. This overwrites the
                // best record whatever it held, without moving it to second place.
                RecordCrossing(a_In, *pWall, hit, a_rBest);
            }
        }
    }
}

void CKSrvCollision::FindWallContact(CWallContactDatasIn const* a_pIn, CWallContactDatasInOut* a_pBest,
                                     CWallContactDatasInOut* a_pSecond, uint32_t a_u32Count)
{
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        CWallContactDatasIn const& in = a_pIn[i];
        CWallContactDatasInOut& rBest = a_pBest[i];
        CWallContactDatasInOut& rSecond = a_pSecond[i];
        AdvanceRayID();
        CLine const& line = in.m_Line;
        CVector3 const vEnd(line.m_vOrigin.x + line.m_vDirection.x, line.m_vOrigin.y + line.m_vDirection.y,
                            line.m_vOrigin.z + line.m_vDirection.z);
        CWall* pWall = rBest.m_i32State == 3 ? nullptr : rBest.m_pMesh;
        // Cheapest test first: the box, then the recorded face, then the whole wall. Success makes
        // this wall the best record that the search below has to beat.
        if (pWall && Contains(pWall->m_oBBox, vEnd, in.m_fTolerance) &&
            (pWall->GetWallContactOnFace(rBest, vEnd, in.m_fTolerance) ||
             pWall->GetWallContact(rBest, vEnd, in.m_fTolerance)))
        {
            // A flip of 1 says that an earlier call had swapped this wall's side, so the retested
            // state is swapped here too: 1 becomes 0, anything else 1.
            if (rBest.m_i32Flip == 1)
            {
                rBest.m_i32State = rBest.m_i32State == 1 ? 0 : 1;
            }
            ClearWallRecord(rSecond);
            // Without the stamp the search below would test this wall again and could enter it as
            // second to itself.
            pWall->m_ui16RayId = m_ui16CurrentRayId;
        }
        else
        {
            ClearWallRecord(rBest);
            ClearWallRecord(rSecond);
        }
        // Without a level nothing is searched, and a cached contact confirmed above stands.
        for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr; pSector;
             pSector = pLevel->GetNextLoadedSectorReverse(pSector))
        {
            if (BoxOf(pSector->m_afBox).GetLineIntersection(line, in.m_fTolerance))
            {
                FindWallContactOnKlusterList(pSector->m_pMeshKlusters, in, rBest, rSecond);
            }
        }
    }
}
