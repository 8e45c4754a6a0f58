// Sector airlocks.
#include "K/KCore/CKSas.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Links two sectors through a pair of boxes. Load fills the sector numbers and boxes from the
// file, and IsStillValid picks the box to test from the sector the caller names.
// RecursiveRegistration hands the object to the saving interface in the level pass and does
// nothing in the others.
K_REGISTER_CLASS(CKSas, CKSas::c_uClassType, CKSas::c_uClassID, 1);

int CKSas::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKSas::Load(IKFile* a_pFile, ESerializationType)
{
    uint32_t au32Sectors[2] = {0, 0};
    CBBox aBoxes[2];
    // Both reads go into locals, so a short file or a refused sector leaves the members untouched.
    if (!KFileReadExact(a_pFile, au32Sectors, sizeof au32Sectors) || !KFileReadExact(a_pFile, aBoxes, sizeof aBoxes))
    {
        return 0;
    }
    // A sector the level does not have would be asked for by every frame spent in the box.
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    // Without a current level any number is accepted. With 3 sectors, 2 passes and 3 fails.
    if (pLevel && (au32Sectors[0] >= pLevel->m_ui32NbSectors || au32Sectors[1] >= pLevel->m_ui32NbSectors))
    {
        return 0;
    }
    m_i32FirstSector = static_cast<int32_t>(au32Sectors[0]);
    m_i32SecondSector = static_cast<int32_t>(au32Sectors[1]);
    m_aBoxes[0] = aBoxes[0];
    m_aBoxes[1] = aBoxes[1];
    return 1;
}

bool CKSas::IsInBox(CBBox const& a_Box, CVector3 const& a_vPosition)
{
    return a_Box.m_vMin.x <= a_vPosition.x && a_vPosition.x <= a_Box.m_vMax.x && a_Box.m_vMin.z <= a_vPosition.z &&
           a_vPosition.z <= a_Box.m_vMax.z && a_Box.m_vMin.y <= a_vPosition.y && a_vPosition.y <= a_Box.m_vMax.y;
}

bool CKSas::IsStillValid(CVector3 const& a_vPosition, int a_iSector) const
{
    // For sectors 4 and 7, sector 4 tests box 1, while 7 or any other number tests box 0.
    return IsInBox(m_aBoxes[a_iSector == m_i32FirstSector ? 1 : 0], a_vPosition);
}
