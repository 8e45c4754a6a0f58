// The class factory's row of the dynamic object.
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkDynamicObject, CKHkDynamicObject::c_uClassType, CKHkDynamicObject::c_uClassID, 1);
