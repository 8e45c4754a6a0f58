// The ballistic track: offsets in the target leaf's frame.
#include "K/KServices/KServiceCamera/CKCameraBalistTrack.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Holds the camera at fixed offsets along the target leaf's own axes, so it turns and tilts with
// the leaf. Place derives the look-at point first and the position from that point, and Update
// follows it with the ground contact alone, with no occlusion repair.
K_REGISTER_CLASS(CKCameraBalistTrack, CKCameraBalistTrack::c_uClassType, CKCameraBalistTrack::c_uClassID, 2);

int CKCameraBalistTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    float const afFields[4] = {m_fSideOffset, m_fUpOffset, m_fForwardDistance, m_fAboveGroundHeight};
    // The conditional applies to the whole "or": outside the level pass nothing is written and the
    // result is 1.
    return a_eType != eSerializationLevel || WriteFloats(a_pFile, afFields, 4) ? 1 : 0;
}

int CKCameraBalistTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afFields[4];
    if (!ReadFiniteFloats(a_pFile, afFields, 4))
    {
        return 0;
    }
    m_fSideOffset = afFields[0];
    m_fUpOffset = afFields[1];
    m_fForwardDistance = afFields[2];
    m_fAboveGroundHeight = afFields[3];
    return 1;
}

void CKCameraBalistTrack::Place()
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CSGLeaf const* pLeaf = pService ? pService->m_pTargetLeaf : nullptr;
    // Without a leaf the last target and position stand, and Update still runs the ground contact
    // on them.
    if (!pLeaf)
    {
        return;
    }
    // The service's rule for the targeted position: a leaf placed through an
    // accumulator of kind 2 is where its own matrix says.
    LwMatrix const& m = CKSrvCamera::LeafUsesLocalPosition(pLeaf) ? pLeaf->LocalMatrix() : pLeaf->WorldMatrix();
    CVector3 const vRight(m.right);
    CVector3 const vUp(m.up);
    CVector3 const vAt(m.at);
    // For an unrotated leaf at the origin, side 1, up 2 and forward -5 give the target (1, 2, 0)
    // and the position (1, 2, -5).
    m_vTarget = KCam::AddScaled(KCam::AddScaled(CVector3(m.pos), vRight, m_fSideOffset), vUp, m_fUpOffset);
    m_vPosition = KCam::AddScaled(m_vTarget, vAt, m_fForwardDistance);
}

void CKCameraBalistTrack::Update(float)
{
    Place();
    FindGroundContact(m_vTarget, m_vPosition);
}
