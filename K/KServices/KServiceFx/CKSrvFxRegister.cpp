// The effect data classes (the HDR data registers with its effect; each effect class registers in its own file).
#include "K/KCore/CKCoreFactory.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

// Makes nine effect data classes known to the class factory under category 12 and their own class
// ids, so that a call such as InternKCreateClassTI(12, id) can build one from the two numbers
// alone. An id used here has to differ from those of the effect classes too, because data and
// effects are created from the same category.
K_REGISTER_CLASS(CKFlashFxData, 12, CKFlashFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKElectricArcFxData, 12, CKElectricArcFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKQuadFxData, 12, CKQuadFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKLightningObjectFxData, 12, CKLightningObjectFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKFilterFxData, 12, CKFilterFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKExplosionFxData, 12, CKExplosionFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKHedgeHopTrailFxData, 12, CKHedgeHopTrailFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKShockWaveFxData, 12, CKShockWaveFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKFireBallFxData, 12, CKFireBallFxData::c_uClassID, 1);
