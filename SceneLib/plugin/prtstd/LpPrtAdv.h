// Advanced particles (plug-in 0x132): property codes from 0x1000000 up on
// top of the standard particles, class creation from one flags word and a
// small parameter record, class setups that give each class the callback
// sets its id asks for, the table hooks that convert old streams, and the
// point-list, circle and sphere emission shapes that rework the particles
// the standard emission has just made. It never changes the standard
// structures; its payloads travel inside the standard emitter records.
#pragma once

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"

constexpr LwUInt32 lwID_PRTADVPLUGIN = 0x132;

enum LpPrtAdvPropertyCode : LwInt32 {
    PropAdvChain = 0x1000000,
    PropAdvSubEmission = 0x1000001,
    PropAdvColourKeys = 0x1000002,
    PropAdvUvKeys = 0x1000003,
    PropAdvUvSteps = 0x1000004,
    PropAdvSizeKeys = 0x1000005,
    PropAdvPointList = 0x1000006,
    PropAdvCircle = 0x1000007,
    PropAdvSphere = 0x1000008,
};

struct LpPrtAdvClassCreateParams {
    LwInt32 pointCount;
    LwInt32 pointsHaveDirections;  // 1: a direction per point
    LwInt32 colourKeyCount;
    LwInt32 sizeKeyCount;
    LwInt32 uvKeyCount;  // texture-coordinate keys and steps alike
};

// Emitter code 0x1000006: 32 bytes, then the points, then the directions.
// Laid out for 4, as every block may start at any multiple of 4.
#pragma pack(push, 4)
struct LpPrtAdvPointList {
    LwInt32 pointCount;
    LwInt32 nextIndex;
    LwInt32 withDirections;
    LwInt32 randomOrder;
    LwV3d *points;      // into this block, or null
    LwV3d *directions;  // into this block, or null
};
#pragma pack(pop)
static_assert(sizeof(void *) != 8 || sizeof(LpPrtAdvPointList) == 32, "the point-list head is 32 bytes");

struct LpPrtAdvCircle {  // code 0x1000007
    LwReal radius;
    LwReal radiusVariation;
    LwReal height;
    LwInt32 withDirection;
    LwReal elevation;  // radians from the circle's axis
};
struct LpPrtAdvSphere {  // code 0x1000008
    LwReal radius;
    LwReal radiusVariation;
    LwInt32 withDirection;
};

// Sub-emission (code 0x1000001): each particle makes another emitter of the
// same atomic emit once at drawn ages, from its own place and heading.
#pragma pack(push, 4)
struct LpPrtAdvSubEmission {  // emitter block, 24 bytes
    LwReal firstEmitDelay, firstEmitDelayVariation;
    LwReal repeatInterval, repeatIntervalVariation;
    LpPrtStdEmitter *subEmitter;  // not streamed; null binds the ring's next emitter at the first update
};
#pragma pack(pop)
struct LpPrtAdvParticleSubEmission {  // particle block, 8 bytes
    LwReal nextSubEmitAge, subEmitInterval;
};

// Chains (code 0x1000000): a particle fills `links` consecutive tank entries,
// its head and the places the head had in the updates before.
struct LpPrtAdvChain {  // emitter block, 8 bytes
    LwInt32 linkCount, linkCountVariation;
};
struct LpPrtAdvParticleChain {  // particle block, 4 bytes
    LwInt32 links;
};

// Keyed properties (codes 0x1000002 to 0x1000005): the emitter block is a
// header, then its keys; the header also places the particle block's arrays
// (byte offsets inside the particle block, for keyCount keys).
struct LpPrtAdvColourKey {  // 40 bytes
    LwReal time, timeVariation;
    LwRGBAReal colourA, colourB;  // 0-255 scale
};
struct LpPrtAdvUvKey {  // 40 bytes; the steps' keys too
    LwReal time, timeVariation;
    LwV2d uv0, uv0Variation, uv1, uv1Variation;
};
struct LpPrtAdvSizeKey {  // 24 bytes
    LwReal time, timeVariation;
    LwV2d size, sizeVariation;
};
#pragma pack(push, 4)
struct LpPrtAdvColourKeys {  // 32-byte header
    LwInt32 keyCount;
    LpPrtAdvColourKey *keys;  // the block's byte 32
    LwInt32 startAgesOffset, interceptsOffset, slopesOffset;
};
struct LpPrtAdvUvKeys {  // 40-byte header
    LwInt32 keyCount;
    LpPrtAdvUvKey *keys;  // the block's byte 40
    LwInt32 startAgesOffset, uv0InterceptsOffset, uv0SlopesOffset, uv1InterceptsOffset, uv1SlopesOffset;
};
struct LpPrtAdvSizeKeys {  // 32-byte header
    LwInt32 keyCount;
    LpPrtAdvSizeKey *keys;  // the block's byte 32
    LwInt32 startAgesOffset, interceptsOffset, slopesOffset;
};
struct LpPrtAdvUvSteps {  // 40-byte header
    LwInt32 keyCount;
    LpPrtAdvUvKey *keys;  // the block's byte 40
    LwInt32 startAgesOffset, uv0Offset, zero0, uv1Offset, zero1;
};
#pragma pack(pop)
static_assert(sizeof(LpPrtAdvColourKey) == 40 && sizeof(LpPrtAdvUvKey) == 40 && sizeof(LpPrtAdvSizeKey) == 24,
              "key sizes are fixed by the streams");
static_assert(sizeof(LpPrtAdvColourKeys) <= 32 && sizeof(LpPrtAdvUvKeys) <= 40 && sizeof(LpPrtAdvSizeKeys) <= 32 &&
                  sizeof(LpPrtAdvUvSteps) <= 40,
              "the keys follow the headers");

struct LpPrtAdvGlobals {
    LwInt32 engineExtOffset = -1;
    LpPrtStdPropertyTable *cachedEmitterPropTab = nullptr;
    LpPrtStdPropertyTable *cachedParticlePropTab = nullptr;
    LpPrtStdPropertyTable *subEmitterPropTab = nullptr;
    LwInt32 emitterOffsets[7] = {-1, -1, -1, -1, -1, -1, -1};  // codes 1, 2, 3, 5, 6, 0x1000000, 0x1000001
    LwInt32 subEmitterBasicsOffset = -1;
    LwInt32 emitterKeyOffsets[4] = {-1, -1, -1, -1};  // codes 0x1000002 to 0x1000005
    LwInt32 particleOffsets[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // 1, 0, 2, 3, 5, 6, 0x1000000..5
    LwInt32 emitterShapeOffsets[3] = {-1, -1, -1};  // codes 0x1000006, 0x1000007, 0x1000008
};
extern LpPrtAdvGlobals lpPrtAdvGlobals;

LwBool LpPrtAdvPluginAttach();  // FALSE when the engine refuses the registration
void *lpPrtAdvEngineOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *lpPrtAdvEngineClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

LpPrtStdEClass *LpPrtAdvEClassStdCreate(LwInt32 iFlags, const LpPrtAdvClassCreateParams *pParams);
LpPrtStdPClass *LpPrtAdvPClassStdCreate(LwInt32 iFlags, const LpPrtAdvClassCreateParams *pParams);
LwInt32 LpPrtAdvEClassStdCreateID(LwInt32 iFlags);
LwInt32 LpPrtAdvPClassStdCreateID(LwInt32 iFlags);
LpPrtStdEClass *LpPrtAdvEClassStdSetupCB(LpPrtStdEClass *pClass);  // null for a table its callbacks overflow
LpPrtStdPClass *LpPrtAdvPClassStdSetupCB(LpPrtStdPClass *pClass);
LpPrtStdEmitter *_lpPrtAdvEmitterGetPropOffset(LpPrtStdEmitter *pEmitter);
LpPrtStdPropertyTable *lpPrtAdvPropTabPostReadCBack(LpPrtStdPropertyTable *pTable);
LpPrtStdPropertyTable *lpPrtAdvPropTabDtorCBack(LpPrtStdPropertyTable *pTable);

// Shape callbacks.
LpPrtStdEmitter *LpPrtAdvEmtPtListEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPtListCreateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPtListStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPtListStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPtListStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPtListCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtCircleEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtCircleStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtCircleStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtCircleStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtCircleCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtSphereEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtSphereCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);

// Sub-emission.
LpPrtStdEmitter *LpPrtAdvEmtPrtEmtEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPrtEmtStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtPrtEmtCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdParticleBatch *LpPrtAdvPrtEmtUpdateCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch, void *pData);

// Chains: no class setup installs these; a creator builds its classes with them.
LpPrtStdEmitter *LpPrtAdvEmitterChainEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmitterChainBeginUpdateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmitterChainEndUpdateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmitterChainCreateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdParticleBatch *LpPrtAdvParticleChainUpdateCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch,
                                                     void *pData);
LpPrtStdPropertyTable *_lpPrtAdvEmitterChainPropTabCreate();   // code 1 alone, 192 bytes
LpPrtStdPropertyTable *_lpPrtAdvParticleChainPropTabCreate();  // code 0 alone, 16 bytes

// Keyed colour, texture-coordinate and size curves, and texture steps.
LpPrtStdEmitter *LpPrtAdvEmtMultiPropEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtMultiPropCreateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtMultiPropStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtMultiPropCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepCreateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtAdvEmtTexStepCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdParticleBatch *LpPrtAdvPrtMultiPropUpdateCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch,
                                                    void *pData);
LpPrtStdParticleBatch *LpPrtAdvPrtTexStepUpdateCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch,
                                                  void *pData);

// The property sizes of the advanced codes for these parameters; -1 for other codes.
LwInt32 _lpPrtAdvEmitterPropSize(LwInt32 iCode, const LpPrtAdvClassCreateParams *pParams);
LwInt32 _lpPrtAdvParticlePropSize(LwInt32 iCode, const LpPrtAdvClassCreateParams *pParams);
