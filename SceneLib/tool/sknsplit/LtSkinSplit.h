// Skin splitting: divides each material's triangles of a skinned atomic into
// groups whose triangles together use at most a bone limit, gives every group
// its own mesh, and records in the skin's split data how each mesh's bones
// map to local matrix slots. Until the meshes are rebuilt the geometry is
// never touched, and every refusal leaves it as it was.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LpAtomic;

// The atomic (unchanged for a limit of at least the skin's bones), or null with a debug message.
LpAtomic *LtSkinSplitAtomicSplitGeometry(LpAtomic *pAtomic, LwUInt32 uBoneLimit);

// The number of set bits of each 4-bit value.
extern const LwUInt8 _ltSkinSplitBitTable[16];
