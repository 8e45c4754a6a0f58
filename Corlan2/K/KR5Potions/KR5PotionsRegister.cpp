// The class factory's row of the level potion group.
#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKGrpR5LevelPotion, CKGrpR5LevelPotion::c_uClassType, CKGrpR5LevelPotion::c_uClassID, 1);
