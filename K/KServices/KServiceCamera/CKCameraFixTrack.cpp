// The fix track: a placed camera looking at the raised target.
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"

// Aims a camera that stays put at the service's targeted position, raised by a height. Start and
// Update both go through Aim, which works the target out anew and leaves the position alone, so
// neither depends on an earlier call. Without a service the last target stays.
K_REGISTER_CLASS(CKCameraFixTrack, CKCameraFixTrack::c_uClassType, CKCameraFixTrack::c_uClassID, 4);

int CKCameraFixTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    float const afFields[2] = {m_fTargetHeight, m_fRollAngle};
    return a_eType != eSerializationLevel || WriteFloats(a_pFile, afFields, 2) ? 1 : 0;
}

int CKCameraFixTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Both fields are set after the whole read succeeds, so a failed one leaves them unchanged.
    float afFields[2];
    if (!ReadFiniteFloats(a_pFile, afFields, 2))
    {
        return 0;
    }
    m_fTargetHeight = afFields[0];
    m_fRollAngle = afFields[1];
    return 1;
}

void CKCameraFixTrack::Aim()
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pService)
    {
        return;
    }
    m_vTarget = pService->m_vTargetedPosition;
    m_vTarget.y += m_fTargetHeight;
}
