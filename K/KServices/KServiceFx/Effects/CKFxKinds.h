// The effect kinds whose own fields and behaviour come with their effects:
// electric arc, lightning object, hedge-hop trail and textured quad. Registered so that levels naming them load; their
// records hold the common header (data) and the node reference (effect)
// until then, and their effects only start and stop.
#pragma once

#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CKElectricArcFxData : public TKFxData<93, KMakeIdent(12, 89)> {};
class CKQuadFxData : public TKFxData<95, KMakeIdent(12, 94)> {};
class CKLightningObjectFxData : public TKFxData<102, KMakeIdent(12, 101)> {};
class CKHedgeHopTrailFxData : public TKFxData<181, KMakeIdent(12, 177)> {};

class CKElectricArcNodeFx : public TKFx<IKNodeFx, 89, CKElectricArcFxData> {};
class CKQuadNodeFx : public TKFx<IKNodeFx, 94, CKQuadFxData> {};
class CKLightningObjectNodeFx : public TKFx<IKNodeFx, 101, CKLightningObjectFxData> {};
class CKHedgeHopTrailNodeFx : public TKFx<IKNodeFx, 177, CKHedgeHopTrailFxData> {};
