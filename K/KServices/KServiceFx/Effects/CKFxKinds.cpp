// Registration of the effect classes declared in CKFxKinds.h.
#include "K/KServices/KServiceFx/Effects/CKFxKinds.h"

#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKExplosionNodeFx, 12, CKExplosionNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKShockWaveNodeFx, 12, CKShockWaveNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKFireBallNodeFx, 12, CKFireBallNodeFx::c_uClassID, 1);
