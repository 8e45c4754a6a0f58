// The effect kinds whose own fields and behaviour come with their effects:
// electric arc, lightning object, hedge-hop trail and textured quad. Registered so that levels naming them load; their
// records hold the common header (data) and the node reference (effect)
// until then, and their effects only start and stop.
#pragma once

#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CKQuadFxData : public TKFxData<95, KMakeIdent(12, 94)> {};
class CKHedgeHopTrailFxData : public TKFxData<181, KMakeIdent(12, 177)> {};

class CKQuadNodeFx : public TKFx<IKNodeFx, 94, CKQuadFxData> {};
class CKHedgeHopTrailNodeFx : public TKFx<IKNodeFx, 177, CKHedgeHopTrailFxData> {};
