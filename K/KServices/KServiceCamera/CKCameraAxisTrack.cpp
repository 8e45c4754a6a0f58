// The axis track: on the line from the secondary point through the target.
#include "K/KServices/KServiceCamera/CKCameraAxisTrack.h"

#include <cmath>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"

// Stands the camera beyond the target as seen from a second point, which is a scene leaf's world
// position or a marker beacon's. One pointer holds the second object and a flag tells its kind;
// the setters, the file record and the getters keep the two in step. Update places the camera
// afresh, then repairs occlusion, then finds the ground contact, because both corrections work on
// the position just placed.
K_REGISTER_CLASS(CKCameraAxisTrack, CKCameraAxisTrack::c_uClassType, CKCameraAxisTrack::c_uClassID, 3);

namespace
{
CKSrvCamera* AxisTrackService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}
}  // namespace

void CKCameraAxisTrack::SetSecondaryTargetedLeaf(IKSerializable* a_pLeaf)
{
    m_pSecondaryTarget = a_pLeaf;
    m_bSecondaryIsLeaf = true;
}

void CKCameraAxisTrack::SetSecondaryTargetedMarkerBeacon(IKSerializable* a_pBeacon)
{
    m_pSecondaryTarget = a_pBeacon;
    m_bSecondaryIsLeaf = false;
}

int CKCameraAxisTrack::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKCamera::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    // Having no secondary target counts as success; otherwise the target's own result is returned.
    return m_pSecondaryTarget ? m_pSecondaryTarget->RecursiveRegistration(a_eType) : 1;
}

int CKCameraAxisTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afFields[4] = {m_fTargetHeight, m_fCameraHeight, m_fDistance, m_fAboveGroundHeight};
    uint8_t const u8IsLeaf = m_bSecondaryIsLeaf ? 1 : 0;
    // Load reads in this same order: four floats, the reference, then the kind byte.
    return WriteFloats(a_pFile, afFields, 4) && KWriteReference(a_pFile, m_pSecondaryTarget) &&
                   a_pFile->Write(&u8IsLeaf, 1) == 1
               ? 1
               : 0;
}

int CKCameraAxisTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // All values are read into locals and checked before the first assignment, so a failure in
    // this part leaves this class's own fields as they were.
    float afFields[4];
    IKSerializable* pSecondary = nullptr;
    uint8_t u8IsLeaf = 0;
    if (!ReadFiniteFloats(a_pFile, afFields, 4) || !KReadReference(a_pFile, pSecondary) ||
        !KFileReadExact(a_pFile, &u8IsLeaf, 1) || u8IsLeaf > 1)
    {
        return 0;
    }
    // The byte says how the position is read: an object of another kind would be misread.
    if (pSecondary && !pSecondary->IsKindOfClass(u8IsLeaf ? CSGLeaf::c_uIdent : CKMarkerBeacon::c_uIdent))
    {
        return 0;
    }
    m_fTargetHeight = afFields[0];
    m_fCameraHeight = afFields[1];
    m_fDistance = afFields[2];
    m_fAboveGroundHeight = afFields[3];
    m_pSecondaryTarget = pSecondary;
    m_bSecondaryIsLeaf = u8IsLeaf != 0;
    return 1;
}

bool CKCameraAxisTrack::Place()
{
    CKSrvCamera const* pService = AxisTrackService();
    CVector3 vSecondary;
    // The flag lets only one of the two getters return the object; the other gives null.
    if (CSGLeaf* pLeaf = KReferenceOfKind<CSGLeaf>(GetSecondaryTargetedLeaf(), CSGLeaf::c_uIdent))
    {
        vSecondary = CVector3(pLeaf->WorldMatrix().pos);
    }
    else if (CKMarkerBeacon* pBeacon =
                 KReferenceOfKind<CKMarkerBeacon>(GetSecondaryTargetedMarkerBeacon(), CKMarkerBeacon::c_uIdent))
    {
        vSecondary = pBeacon->m_vPosition;
    }
    else
    {
        return false;
    }
    if (!pService)
    {
        return false;
    }
    m_vTarget = pService->m_vTargetedPosition;
    m_vTarget.y += m_fTargetHeight;
    float const fVx = m_vTarget.x - vSecondary.x;
    float const fVz = m_vTarget.z - vSecondary.z;
    float fLength = std::sqrt(fVx * fVx + fVz * fVz);
    // A target straight above or below the second point gives length 0. Dividing by 1 instead
    // leaves the camera on the target's vertical.
    if (fLength == 0.0f)
    {
        fLength = 1.0f;
    }
    // With the second point at x 0, z 0, the target at x 3, z 4 and a distance of 10, the length
    // is 5 and the offset (6, 8), so the camera stands at x 9, z 12. The camera height counts from
    // the already raised look-at point, so both heights add up.
    m_vPosition = {m_vTarget.x + fVx * m_fDistance / fLength, m_vTarget.y + m_fCameraHeight,
                   m_vTarget.z + fVz * m_fDistance / fLength};
    return true;
}

void CKCameraAxisTrack::Update(float a_fDt)
{
    if (!Place())
    {
        return;
    }
    // The service needs no test here, since Place returns true only when there is one.
    FindAndRepairOcclusion(a_fDt, AxisTrackService()->m_vTargetedPosition, m_vPosition);
    FindGroundContact(m_vTarget, m_vPosition);
}
