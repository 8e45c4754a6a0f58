// The game's crumbly zone: the boss's hits and their permissions.
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

K_REGISTER_CLASS(CKHkR5CrumblyZone, CKHkR5CrumblyZone::c_uClassType, CKHkR5CrumblyZone::c_uClassID, 1);

unsigned CKHkR5CrumblyZone::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    if (a_usMessage != 0x99F && a_usMessage != 0x9A0)
    {
        return CKHkCrumblyZone::MessageProc(a_usMessage, a_pData);
    }
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    uint32_t const uBit = a_usMessage == 0x99F ? c_u32BossBreaks : c_u32BossCracks;
    bool const bOn = a_pData && *static_cast<uint8_t const*>(a_pData) != 0;
    m_uZoneFlags = bOn ? m_uZoneFlags | uBit : m_uZoneFlags & ~uBit;
    return 0;
}

void CKHkR5CrumblyZone::Start()
{
    CKHkCrumblyZone::Start();
    m_uZoneFlags = (m_uZoneFlags & eZoneBit29) ? m_uZoneFlags | c_u32BossBreaks : m_uZoneFlags & ~c_u32BossBreaks;
    m_uZoneFlags = (m_uZoneFlags & eZoneBit30) ? m_uZoneFlags | c_u32BossCracks : m_uZoneFlags & ~c_u32BossCracks;
}

void CKHkR5CrumblyZone::ComputeCollision(IKBoundingVolume const* a_pVolume)
{
    bool const bBoss = a_pVolume && a_pVolume->m_pOwner && a_pVolume->m_ui8BVType == 2 &&
                       a_pVolume->m_pOwner->IsKindOfClass(c_uBossIdent);
    if (!bBoss)
    {
        CKHkCrumblyZone::ComputeCollision(a_pVolume);
        return;
    }
    // The common decision with the boss's permissions: a crack that only
    // shakes keeps the structure, which is the impact of the structure unchanged.
    if (!(m_u32Flags & eLifeLatchCurrent))
    {
        DecideHit(a_pVolume, (m_uZoneFlags & c_u32BossBreaks) != 0, (m_uZoneFlags & c_u32BossCracks) != 0);
    }
}
