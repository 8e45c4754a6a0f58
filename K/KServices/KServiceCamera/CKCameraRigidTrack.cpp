// The rigid track: offsets from the target, then the base repairs.
#include "K/KServices/KServiceCamera/CKCameraRigidTrack.h"

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Places a camera at fixed offsets from the service's target, with the mode from the flags
// deciding when. Start places modes 1 to 3, Update places mode 1 again and mode 0 from the target
// leaf's matrix, and modes 2 and 3 stay where Start left them. Each Update that finds a service
// ends with the occlusion and ground steps of the base class. Save and Load put seven floats after
// the base record.
K_REGISTER_CLASS(CKCameraRigidTrack, CKCameraRigidTrack::c_uClassType, CKCameraRigidTrack::c_uClassID, 4);

namespace
{
CKSrvCamera* RigidTrackService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}
}  // namespace

int CKCameraRigidTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // This order is the file layout, and Load unpacks by the same indices, so both must change
    // together.
    float const afFields[7] = {m_vOffsetPosition.x, m_vOffsetPosition.y, m_vOffsetPosition.z, m_vOffsetTarget.x,
                               m_vOffsetTarget.y,   m_vOffsetTarget.z,   m_fAboveGroundHeight};
    return WriteFloats(a_pFile, afFields, 7) ? 1 : 0;
}

int CKCameraRigidTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into a local array, so a short or non-finite record leaves this class's fields alone,
    // though the base part has been loaded by then.
    float afFields[7];
    if (!ReadFiniteFloats(a_pFile, afFields, 7))
    {
        return 0;
    }
    m_vOffsetPosition = {afFields[0], afFields[1], afFields[2]};
    m_vOffsetTarget = {afFields[3], afFields[4], afFields[5]};
    m_fAboveGroundHeight = afFields[6];
    return 1;
}

void CKCameraRigidTrack::Start(CVector3 const*)
{
    CKSrvCamera const* pService = RigidTrackService();
    // Mode 0 needs the leaf's matrix, so its first placement waits for Update.
    if (!pService || GetMode() == 0)
    {
        return;
    }
    m_vTarget = KCam::Add(pService->m_vTargetedPosition, m_vOffsetTarget);
    m_vPosition = KCam::Add(m_vTarget, m_vOffsetPosition);
}

void CKCameraRigidTrack::Update(float a_fDt)
{
    CKSrvCamera const* pService = RigidTrackService();
    if (!pService)
    {
        return;
    }
    unsigned const uMode = GetMode();
    if (uMode == 1)
    {
        m_vTarget = KCam::Add(pService->m_vTargetedPosition, m_vOffsetTarget);
        // The position offset counts from the offset target, so both offsets add up: target (5, 2,
        // 3) with offsets (1, 0.5, 0) and (0, 1, 4) gives (6, 3.5, 7).
        m_vPosition = KCam::Add(m_vTarget, m_vOffsetPosition);
    }
    else if (uMode == 0 && pService->m_pTargetLeaf)
    {
        CMatrix34 const& world = static_cast<CMatrix34 const&>(pService->m_pTargetLeaf->WorldMatrix());
        CVector3 const vLeaf(world.pos);
        CVector3 vTurned;
        world.TransformVectors(&vTurned, &m_vOffsetPosition, 1);
        // The target offset stays in world axes: only the camera swings with the leaf.
        m_vTarget = KCam::Add(vLeaf, m_vOffsetTarget);
        // Unlike in mode 1, the target offset is not part of the position here.
        m_vPosition = KCam::Add(vLeaf, vTurned);
    }
    // Outside the mode branches, so frozen modes and mode 0 without a leaf are repaired too.
    FindAndRepairOcclusion(a_fDt, pService->m_vTargetedPosition, m_vPosition);
    FindGroundContact(m_vTarget, m_vPosition);
}
