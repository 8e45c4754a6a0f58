// The class factory's row of the firework.
#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkFireWork, CKHkFireWork::c_uClassType, CKHkFireWork::c_uClassID, 1);
