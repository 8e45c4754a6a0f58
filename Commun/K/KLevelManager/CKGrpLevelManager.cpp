// The level manager group: registration, destruction and the weather centre.
#include "Commun/K/KLevelManager/CKGrpLevelManager.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Registers the level manager group with the class factory, and passes it to the saving interface
// before the base class registers its own part. The weather centre isn't cached: each request
// walks the hook list, so the answer follows the list as it stands.
K_REGISTER_CLASS(CKGrpLevelManager, CKGrpLevelManager::c_uClassType, CKGrpLevelManager::c_uClassID, 1);

void CKGrpLevelManager::Destroy()
{
    IKGrpLevelManager::Destroy();  // the hook list and the children emptied, nothing destroyed
}

int CKGrpLevelManager::RecursiveRegistration(ESerializationType a_eType)
{
    // With no yellow pages or no saving interface this step is skipped, and the base registration
    // still runs and gives the result.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return IKGrpLevelManager::RecursiveRegistration(a_eType);
}

IKHook* CKGrpLevelManager::GetHookWeatherCenter() const
{
    for (IKHook* pHook = m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        if (KMakeIdent(pHook->GetClassType(), pHook->GetClassID()) == c_uWeatherCenterIdent)
        {
            return pHook;
        }
    }
    return nullptr;
}
