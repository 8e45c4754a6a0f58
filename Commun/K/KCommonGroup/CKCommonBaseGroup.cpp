// The common base group's factory row.
#include "Commun/K/KCommonGroup/CKCommonBaseGroup.h"

#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKCommonBaseGroup, CKCommonBaseGroup::c_uClassType, CKCommonBaseGroup::c_uClassID, 1);
