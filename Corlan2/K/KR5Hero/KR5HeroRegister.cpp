// The class factory's rows of the game's heroes and their group.
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "K/KCore/CKCoreFactory.h"

// Hands the factory five classes, each row taking its type and ID from the class's own constants,
// so the numbers are not repeated here and cannot drift from them.
K_REGISTER_CLASS(CKHkR5Hero, CKHkR5Hero::c_uClassType, CKHkR5Hero::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpR5Hero, CKGrpR5Hero::c_uClassType, CKGrpR5Hero::c_uClassID, 1);
K_REGISTER_CLASS(CKR5ComboTwisterData, CKR5ComboTwisterData::c_uClassType, CKR5ComboTwisterData::c_uClassID, 1);
// A row names its class three times; when copying one, change all three, or a class is registered
// under another's identity.
K_REGISTER_CLASS(CKR5ComboMonolithRainData, CKR5ComboMonolithRainData::c_uClassType,
                 CKR5ComboMonolithRainData::c_uClassID, 1);
K_REGISTER_CLASS(CKR5ComboLightningData, CKR5ComboLightningData::c_uClassType, CKR5ComboLightningData::c_uClassID,
                 1);
