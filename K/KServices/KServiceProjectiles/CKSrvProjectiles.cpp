// The projectiles service: the level's type list and the per-frame drive.
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

K_REGISTER_CLASS(CKSrvProjectiles, CKSrvProjectiles::c_uClassType, CKSrvProjectiles::c_uClassID, 1);

CKSrvProjectiles::CKSrvProjectiles()
{
    m_i32Priority = c_i32Priority;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceProjectiles(this);
    }
}

// The page is cleared only while it still names this service; another instance may have registered
// itself since.
CKSrvProjectiles::~CKSrvProjectiles()
{
    Destroy();
    if (g_pYellowPages && g_pYellowPages->GetServiceProjectiles() == this)
    {
        g_pYellowPages->SetServiceProjectiles(nullptr);
    }
}

// Frees the list alone, not the types it points to, which the service only references. With the
// count at 0, Update and Stop find nothing to do.
void CKSrvProjectiles::Destroy()
{
    std::free(m_ppTypes);
    m_ppTypes = nullptr;
    m_ui8TypeCount = 0;
}

int CKSrvProjectiles::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The old list goes before anything is read, so a load that fails leaves the service empty and
    // not with types of the previous level.
    Destroy();
    uint8_t u8Count = 0;
    if (!KFileReadExact(a_pFile, &u8Count, 1) || !KReferencesFit(a_pFile, u8Count))
    {
        return 0;
    }
    // An empty list is a success with a null pointer. It is handled before calloc, which may
    // return null for a size of 0 and would then look like a failure.
    if (u8Count == 0)
    {
        return 1;
    }
    m_ppTypes = static_cast<IKProjectileType**>(std::calloc(u8Count, sizeof(IKProjectileType*)));
    if (!m_ppTypes)
    {
        return 0;
    }
    IKSerializable* apRead[255] = {};
    bool bSound = KReadReferences(a_pFile, apRead, u8Count);
    for (unsigned i = 0; bSound && i < u8Count; ++i)
    {
        // A type is driven every frame: a missing one or another kind fails the load.
        m_ppTypes[i] = KReferenceOfKind<IKProjectileType>(apRead[i], IKProjectileType::c_uIdent);
        bSound = m_ppTypes[i] != nullptr;
    }
    if (!bSound)
    {
        Destroy();
        return 0;
    }
    // Set last, once every entry has proved to be a projectile type, so the loops below never meet
    // a null entry.
    m_ui8TypeCount = u8Count;
    return 1;
}

void CKSrvProjectiles::Update(IKTime* a_pTime)
{
    if (a_pTime)
    {
        UpdateAllProjectiles(a_pTime->GetDelta(IKTime::eGame));
    }
}

void CKSrvProjectiles::UpdateAllProjectiles(float a_fDeltaTime)
{
    for (unsigned t = 0; t < m_ui8TypeCount; ++t)
    {
        IKProjectileType* pType = m_ppTypes[t];
        // The step is left to the body, because a kill refills the current number. With 10, 11, 12
        // active and 10 killed, 12 moves to number 0 and is visited next, then 11.
        for (unsigned j = 0; j < pType->m_ui8ActiveCount;)
        {
            uint8_t const u8Index = uint8_t(j);
            pType->UpdateProjectilePosition(u8Index, a_fDeltaTime);
            pType->ComputeBoundingCollision(u8Index);
            pType->UpdateProjectileCollision(u8Index, a_fDeltaTime);
            pType->ApplyTransform(u8Index);
            uint8_t const u8Before = pType->m_ui8ActiveCount;
            if (pType->IsProjectileNeedToBeKilled(u8Index))
            {
                pType->KillProjectile(u8Index);
                // The last active projectile now holds this number: visited again,
                // unless the kill freed nothing (the walk must still end).
                if (pType->m_ui8ActiveCount < u8Before)
                {
                    continue;
                }
            }
            ++j;
        }
    }
}

void CKSrvProjectiles::Stop()
{
    for (unsigned t = 0; t < m_ui8TypeCount; ++t)
    {
        IKProjectileType* pType = m_ppTypes[t];
        while (pType->m_ui8ActiveCount > 0)
        {
            uint8_t const u8Before = pType->m_ui8ActiveCount;
            // Number 0 is valid as long as anything is active, and each kill moves the last
            // projectile there. Projectiles 10, 11, 12 thus go in the order 10, 12, 11.
            pType->KillProjectile(0);
            if (pType->m_ui8ActiveCount >= u8Before)
            {
                break;  // a type that frees nothing would hold the loop for ever
            }
        }
    }
}
