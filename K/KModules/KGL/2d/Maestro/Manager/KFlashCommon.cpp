// Registration with the saving interface for the Flash classes.
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"

namespace kflash
{
int RegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
    return 1;
}
}  // namespace kflash
