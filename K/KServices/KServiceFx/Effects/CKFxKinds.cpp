// Registration of the effect classes declared in CKFxKinds.h.
#include "K/KServices/KServiceFx/Effects/CKFxKinds.h"

#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKQuadNodeFx, 12, CKQuadNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKHedgeHopTrailNodeFx, 12, CKHedgeHopTrailNodeFx::c_uClassID, 1);
