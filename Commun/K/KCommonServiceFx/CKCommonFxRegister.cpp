// The factory rows of the common effects, kept together: the effect-data
// classes and the screen effects' nodes.
#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"
#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Commun/K/KCommonServiceFx/CKWaterFx.h"
#include "K/KCore/CKCoreFactory.h"

// Gives the core factory one row for each of the common effects' data classes and nodes, so that
// they can be created by class type and id. Each row uses type 12, so the class's own c_uClassID
// is what tells one row from another.
K_REGISTER_CLASS(CKDistortionFxData, 12, CKDistortionFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKWaterSplashFxData, 12, CKWaterSplashFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKWaterWaveFxData, 12, CKWaterWaveFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKPowerBallFxData, 12, CKPowerBallFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKBlurFxData, 12, CKBlurFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKBlurNodeFx, 12, CKBlurNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKScreenColorFxData, 12, CKScreenColorFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKScreenColorNodeFx, 12, CKScreenColorNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKDistortionNodeFx, 12, CKDistortionNodeFx::c_uClassID, 1);
