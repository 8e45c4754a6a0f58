// The effect kinds whose own fields and behaviour come with their effects:
// electric arc, lightning object, fire ball, explosion, shock wave, hedge-hop
// trail and textured quad. Registered so that levels naming them load; their
// records hold the common header (data) and the node reference (effect)
// until then, and their effects only start and stop.
#pragma once

#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CKExplosionFxData : public TKFxData<106, KMakeIdent(12, 105)> {};
class CKShockWaveFxData : public TKFxData<196, KMakeIdent(12, 195)> {};
class CKFireBallFxData : public TKFxData<206, KMakeIdent(12, 207)> {};

class CKExplosionNodeFx : public TKFx<IKNodeFx, 105, CKExplosionFxData> {};
class CKShockWaveNodeFx : public TKFx<IKNodeFx, 195, CKShockWaveFxData> {};
class CKFireBallNodeFx : public TKFx<IKNodeFx, 207, CKFireBallFxData> {};
