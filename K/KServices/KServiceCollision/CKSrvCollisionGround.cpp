// The collision service's ground query: sectors, klusters and grounds in the
// level's order, with a kluster's and a ground's box open upwards so that a
// ground any distance below the point is found.
#include <cstdint>

#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// Inside in x and z, and no lower than the bottom less the reach.
inline bool UnderOrAbove(float a_fMinX, float a_fMaxX, float a_fMinY, float a_fMinZ, float a_fMaxZ,
                         CVector3 const& a_vP, float a_fReach)
{
    // The maximum y is not a parameter because height above the box does not matter. With a bottom
    // at 5 and a reach of 1 the limit is 4, so a point at y 4.2 passes and one at 3 fails.
    return a_fMinX <= a_vP.x && a_vP.x <= a_fMaxX && a_fMinZ <= a_vP.z && a_vP.z <= a_fMaxZ &&
           a_vP.y >= a_fMinY - a_fReach;
}

// A sector's box, max corner first, inclusive on every axis.
inline bool InSectorBox(float const* a_pfBox, CVector3 const& a_vP)
{
    return a_pfBox[3] <= a_vP.x && a_vP.x <= a_pfBox[0] && a_pfBox[4] <= a_vP.y && a_vP.y <= a_pfBox[1] &&
           a_pfBox[5] <= a_vP.z && a_vP.z <= a_pfBox[2];
}

inline void ResetRecord(CGroundContactDatasInOut& a_rInOut)
{
    // Distance, normal and projection keep their old values, so the state has to be read before
    // them.
    a_rInOut.m_pMesh = nullptr;
    a_rInOut.m_i32FaceIndex = -1;
    a_rInOut.m_i32State = CGroundContactDatasInOut::eStateNoGround;
    a_rInOut.m_ui8Sector = 0;
}
}  // namespace

// Returns at the first ground that accepts the point, so list order decides between overlapping
// grounds and no distances are compared. An empty list gives false.
bool CKSrvCollision::GetGroundContactOnKlusterList(CKMeshKluster* a_pFirst, CGroundContactDatasIn const& a_In,
                                                   CGroundContactDatasInOut& a_rInOut, CVector3 const& a_vPoint)
{
    float const fReach = a_In.m_fSecondDepthTolerance;
    for (CKMeshKluster* pKluster = a_pFirst; pKluster; pKluster = pKluster->m_pNext)
    {
        float const* b = pKluster->m_oBox;
        if (!pKluster->m_ui16NbActiveGrounds || !UnderOrAbove(b[3], b[0], b[4], b[5], b[2], a_vPoint, fReach))
        {
            continue;
        }
        for (uint16_t i = 0; i < pKluster->m_ui16NbActiveGrounds; ++i)
        {
            CGround* pGround = pKluster->m_ppActiveGrounds[i];
            CBBox const& box = pGround->m_oBBox;
            uint32_t const u32Flags = pGround->m_ui16Flags;
            // A ground needs the active bit, at least one include bit and no exclude bit, so an
            // include mask of 0 rejects them all.
            if (!(u32Flags & ICollisionMesh::c_ui16FlagActive) || !(u32Flags & a_In.m_ui32IncludeMask) ||
                (u32Flags & a_In.m_ui32ExcludeMask) ||
                !UnderOrAbove(box.m_vMin.x, box.m_vMax.x, box.m_vMin.y, box.m_vMin.z, box.m_vMax.z, a_vPoint, fReach))
            {
                continue;
            }
            // The recorded face is tried only when the loop reaches its ground, so a ground
            // earlier in the list still wins. If the face no longer fits, the whole mesh is
            // searched just below.
            if (pGround == a_rInOut.m_pMesh && pGround->GetGroundContactOnFace(a_In, a_rInOut, a_vPoint))
            {
                return true;
            }
            if (pGround->GetGroundContact(a_In, a_rInOut, a_vPoint))
            {
                return true;
            }
        }
    }
    return false;
}

void CKSrvCollision::GetGroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pInOut,
                                      CVector3 const* a_pPoints, uint32_t a_u32Count)
{
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        CGroundContactDatasInOut& rInOut = a_pInOut[i];
        CVector3 const& vPoint = a_pPoints[i];
        CKSector const* pRecorded = pLevel ? pLevel->GetSector(rInOut.m_ui8Sector) : nullptr;
        if (!pRecorded || !pRecorded->IsLoadedAccessor(0))
        {
            ResetRecord(rInOut);  // its cached mesh may have gone with the sector
        }
        bool bFound = false;
        // Without a level the loop does not run, and the record, already reset above, ends as no
        // ground. Where sector boxes overlap, the first sector with a hit ends the walk.
        for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr;
             pSector && !bFound; pSector = pLevel->GetNextLoadedSectorReverse(pSector))
        {
            if (InSectorBox(pSector->m_afBox, vPoint) &&
                GetGroundContactOnKlusterList(pSector->m_pMeshKlusters, a_In, rInOut, vPoint))
            {
                // The next call looks this number up to decide whether the cached mesh may still
                // be used.
                rInOut.m_ui8Sector = static_cast<uint8_t>(pSector->m_ui16Number);
                bFound = true;
            }
        }
        if (!bFound)
        {
            // Mesh and face stay as they are, so a point that comes back can start from the same
            // face.
            rInOut.m_i32State = CGroundContactDatasInOut::eStateNoGround;
        }
    }
}
