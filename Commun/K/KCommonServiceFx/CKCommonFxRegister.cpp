// The factory rows of the common effects' data classes.
#include "Commun/K/KCommonServiceFx/CKWaterFx.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKWaterSplashFxData, 12, CKWaterSplashFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKWaterWaveFxData, 12, CKWaterWaveFxData::c_uClassID, 1);
