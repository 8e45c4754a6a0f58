// The group root's registration for saving.
#include "K/KCore/CKGroupRoot.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"

// Registers the group root's class and, on registration for saving, hands the root to the saving
// interface before the base class does its part.
K_REGISTER_CLASS(CKGroupRoot, CKGroupRoot::c_uClassType, CKGroupRoot::c_uClassID, 1);

int CKGroupRoot::RecursiveRegistration(ESerializationType a_eType)
{
    // Without yellow pages or a saving interface the root is skipped, but the base still runs.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return IKBaseGroup::RecursiveRegistration(a_eType);
}
