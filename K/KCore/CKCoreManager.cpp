// The core manager's registration.
#include "K/KCore/CKCoreManager.h"

#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKCoreManager, CKCoreManager::c_uClassType, CKCoreManager::c_uClassID, 1);
