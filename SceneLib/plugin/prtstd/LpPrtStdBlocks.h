// The standard property blocks of emitters and particles, the tank link, the
// emitter and atomic passes (emission, update, render) and the plug-in's
// streams. Particle colours are reals on the 0-255 scale of the tank's bytes.
#pragma once

#include <cstdint>

#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/src/plcore/LwVector.h"

struct LwTexture;

// Blocks follow one another at multiples of 4 (a matrix block of 116 bytes
// may come first), so the blocks that hold pointers are laid out for 4.
#pragma pack(push, 4)

// Emitter code 1, 192 bytes; the streams and the game read it by offset.
struct LpPrtStdEmitterStandard {
    LwUInt32 randomSeed;
    LwInt32 maxParticles;
    LwReal time;
    LwInt32 reserved0;
    LwV3d force;
    LwInt32 reserved1;
    LwV3d centre;
    LwV3d extent;
    LwReal emitInterval;
    LwReal emitIntervalVariation;
    LwReal lastEmitTime;
    LwReal nextEmitTime;
    LwInt32 emitCount;
    LwInt32 emitCountVariation;
    LwReal speed;
    LwReal speedVariation;
    LwReal life;
    LwReal lifeVariation;
    LwV3d direction;
    LwV3d directionVariation;
    LwV2d particleSize;
    LwRGBA particleColour;
    LwReal spinSpeed;
    LwReal texCoords[8];
    LwTexture *texture;
    LwMatrix *frameMatrix;  // the atomic frame's world matrix, or null
    LwInt32 emitSpread;
    LwInt32 reserved2;
};
static_assert(sizeof(void *) != 8 || sizeof(LpPrtStdEmitterStandard) == 192, "code 1 is 192 bytes");

struct LpPrtStdEmitterPrtColor {  // code 2
    LwRGBAReal startColourA, startColourB, endColourA, endColourB;
};
struct LpPrtStdEmitterPrtUv {  // code 3: u, v pairs
    LwV2d uv0Start, uv0StartVariation, uv0End, uv0EndVariation;
    LwV2d uv1Start, uv1StartVariation, uv1End, uv1EndVariation;
};
struct LpPrtStdEmitterPrt2DRotate {  // code 4
    LwReal angle, angleVariation, endAngle, endAngleVariation;
};
struct LpPrtStdEmitterPrtSize {  // code 5
    LwV2d size, sizeVariation, endSize, endSizeVariation;
};
struct LpPrtStdEmitterPrtMatrix {  // code 8
    LwMatrix matrix;
    LwV3d at, atVariation, up, upVariation;
    LwInt32 matrixActive;
};
static_assert(sizeof(LpPrtStdEmitterPrtMatrix) == 116, "code 8 is 116 bytes");

// Emitter code 6, 72 bytes: the link to the tank the emitter fills.
struct LpPrtStdEmitterPTank {
    LwUInt32 pieces;
    LwUInt32 platformFlags;
    LwInt32 count;
    LwInt32 maxCount;
    LwUInt32 rewritePieces;
    LwUInt32 emitPieces;
    LpAtomic *atomic;
    LwUInt8 **basePieces;     // one per locked piece, in flag order
    LwUInt8 **currentPieces;
    LwInt32 *strides;
    LwInt32 sourceBlend;
    LwInt32 destinationBlend;
    LwInt32 vertexAlphaOn;
    LwInt32 reserved;
};
static_assert(sizeof(void *) != 8 || sizeof(LpPrtStdEmitterPTank) == 72, "code 6 is 72 bytes");

#pragma pack(pop)

// Particle blocks.
struct LpPrtStdParticleStandard {  // code 0
    LwInt32 reserved;
    LwReal age;
    LwReal life;
    LwReal invLife;
};
struct LpPrtStdParticleColor {  // code 2
    LwRGBAReal colourStart, colourDelta;
};
struct LpPrtStdParticleUv {  // code 3: u, v of the first pair, then the second
    LwReal uvStart[4], uvDelta[4];
};
struct LpPrtStdParticle2DRotate {  // code 4
    LwReal angleStart, angleDelta;
};
struct LpPrtStdParticleSize {  // code 5
    LwV2d sizeStart, sizeDelta, sizeCurrent, reserved;
};

// Indices into the offset caches of lpPrtStdGlobals.
enum LpPrtStdEmitterCacheSlot { PrtStdEOffBasics, PrtStdEOffColour, PrtStdEOffUv, PrtStdEOffSize, PrtStdEOffTank,
                                PrtStdEOffMatrix, PrtStdEOffSpin };
enum LpPrtStdParticleCacheSlot { PrtStdPOffPosition, PrtStdPOffHeader, PrtStdPOffColour, PrtStdPOffUv, PrtStdPOffSize,
                                 PrtStdPOffVelocity, PrtStdPOffMatrix, PrtStdPOffSpin };

// The generator every emission draws from.
constexpr LwUInt32 c_uPrtStdRandMul = 196314165u;
constexpr LwUInt32 c_uPrtStdRandAdd = 907633515u;
inline LwUInt32 _lpPrtStdRandNext(LwUInt32 uSeed) { return uSeed * c_uPrtStdRandMul + c_uPrtStdRandAdd; }
inline LwReal _lpPrtStdRandSigned(LwUInt32 uSeed) { return LwReal(uSeed) * 2.3283064e-10f * 2.0f - 1.0f; }
inline LwReal _lpPrtStdRandUnsigned(LwUInt32 uSeed) { return LwReal(uSeed) * 2.3283064e-10f; }
inline LwReal _lpPrtStdRandHalf(LwUInt32 uSeed) { return LwReal(LwInt32(uSeed)) * 2.3283064e-10f + 0.5f; }

// The particles one emission asks for: the count plus the truncated
// variation drawn with rs. In 64 bits, so that no pair of counts wraps
// before the tank and the batch cut it down.
inline int64_t _lpPrtStdEmitCount(LwInt32 iCount, LwInt32 iVariation, LwReal fRs) {
    return int64_t(iCount) + int64_t(LwReal(iVariation) * fRs);
}
// Whether count +- variation stays within 32 bits; a stream whose pair does
// not holds no count an emitter could have had.
inline bool _lpPrtStdEmitCountsFit(LwInt32 iCount, LwInt32 iVariation) {
    const int64_t iSpread = iVariation < 0 ? -int64_t(iVariation) : int64_t(iVariation);
    return int64_t(iCount) + iSpread <= INT32_MAX && int64_t(iCount) - iSpread >= INT32_MIN;
}

// ---- Standard callbacks ------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtStdEmitterStdEmitCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdBeginUpdateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdEndUpdateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdRenderCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdCreateCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdDestroyCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdStreamReadCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdStreamWriteCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdStreamGetSizeCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *LpPrtStdEmitterStdCloneCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdParticleBatch *LpPrtStdParticleStdUpdateCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch,
                                                   void *pData);

// ---- Passes ------------------------------------------------------------------------------------

LpPrtStdEmitter *_lpPrtStdEmitterGetPropOffset(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *_lpPrtStdEmitterUpdate(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *_lpPrtStdEmitterUpdateNoEmission(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *_lpPrtStdEmitterUpdateOnlyEmission(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *_lpPrtStdEmitterRender(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);

LpAtomic *LpPrtStdAtomicCreate(LpPrtStdEClass *pClass, void *pData);
LpAtomic *LpPrtStdAtomicUpdate(LpAtomic *pAtomic, void *pData);
LpAtomic *LpPrtStdAtomicUpdateNoEmission(LpAtomic *pAtomic, void *pData);
LpAtomic *LpPrtStdAtomicUpdateOnlyEmission(LpAtomic *pAtomic, void *pData);
LpAtomic *_lpPrtStdAtomicRender(LpAtomic *pAtomic);

// ---- Tank link ---------------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtStdEmitterCreatePTank(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *LpPrtStdEmitterLinkPTank(LpPrtStdEmitter *pEmitter, LpAtomic *pTank);
LpPrtStdEmitter *_lpPrtStdEmitterDestroyPTank(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitterPTank *_lpPrtStdPTankCtor(LpPrtStdEmitterPTank *pBlock);
LpPrtStdEmitterPTank *_lpPrtStdPTankDtor(LpPrtStdEmitterPTank *pBlock);
LpPrtStdEmitterPTank *_lpPrtStdPTankClone(LpPrtStdEmitterPTank *pDst, const LpPrtStdEmitterPTank *pSrc);
LpPrtStdEmitterPTank *_lpPrtStdPTankCreateDataPtr(LpPrtStdEmitterPTank *pBlock);
LpPrtStdEmitterPTank *_lpPrtStdPTankGetDataPtr(LpPrtStdEmitterPTank *pBlock);
LwStream *_lpPrtStdPTankStreamRead(LwStream *pStream, LpPrtStdEmitterPTank *pBlock);
LwStream *_lpPrtStdPTankStreamWrite(LwStream *pStream, const LpPrtStdEmitterPTank *pBlock);
LwInt32 _lpPrtStdPTankStreamGetSize();  // 20

// The block of a code in an emitter or particle, from a cached offset; null when absent.
template <typename T>
inline T *_lpPrtStdBlock(void *pBase, LwInt32 iOffset) {
    return iOffset < 0 ? nullptr : reinterpret_cast<T *>(static_cast<LwUInt8 *>(pBase) + iOffset);
}

// ---- Streams -----------------------------------------------------------------------------------

LwInt32 _lpPrtStdStreamGetVersion();
LpPrtStdPropertyTable *LpPrtStdPropTabStreamRead(LwStream *pStream);  // after the type-37 header
LpPrtStdPropertyTable *LpPrtStdPropTabStreamWrite(LpPrtStdPropertyTable *pTable, LwStream *pStream);
LwInt32 LpPrtStdPropTabStreamGetSize(LpPrtStdPropertyTable *pTable);
LpPrtStdEClass *LpPrtStdEClassStreamRead(LwStream *pStream);
LpPrtStdEClass *LpPrtStdEClassStreamWrite(LpPrtStdEClass *pClass, LwStream *pStream);
LwInt32 LpPrtStdEClassStreamGetSize();
LpPrtStdPClass *LpPrtStdPClassStreamRead(LwStream *pStream);
LpPrtStdPClass *LpPrtStdPClassStreamWrite(LpPrtStdPClass *pClass, LwStream *pStream);
LwInt32 LpPrtStdPClassStreamGetSize();
LpPrtStdEmitter *_lpPrtStdEmitterStreamRead(LpAtomic *pAtomic, LwStream *pStream);
LpPrtStdEmitter *_lpPrtStdEmitterStreamWrite(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, LwStream *pStream);
LpPrtStdEmitter *_lpPrtStdEmitterStreamGetSize(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, LwInt32 *piTotal);
LwStream *PrtStdAtomicReadChunk(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *PrtStdAtomicWriteChunk(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                                 LwInt32 iSize);
LwInt32 PrtStdAtomicGetChunkSize(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *LpPrtStdGlobalDataStreamRead(LwStream *pStream);  // after the type-37 header
LwStream *LpPrtStdGlobalDataStreamWrite(LwStream *pStream);
LwInt32 LpPrtStdGlobalDataStreamGetSize();
