// The class factory's rows of the weather centre and its presets.
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkWeatherCenter, CKHkWeatherCenter::c_uClassType, CKHkWeatherCenter::c_uClassID, 1);
K_REGISTER_CLASS(CKWeatherPreset, CKWeatherPreset::c_uClassType, CKWeatherPreset::c_uClassID, 1);
