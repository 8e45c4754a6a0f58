// The class factory's row of the death effect hook.
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkR5DeathFx, CKHkR5DeathFx::c_uClassType, CKHkR5DeathFx::c_uClassID, 1);
