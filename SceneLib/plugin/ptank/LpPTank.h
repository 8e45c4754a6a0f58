// Particle tanks: atomics that carry per-particle data (positions, colours,
// sizes, matrices, normals, rotations, vertex colours, texture coordinates)
// in an atomic extension (plug-in 0x12F), filled through a lock protocol and
// turned into quads in the atomic's own geometry when it renders. The generic
// instancing that every tank here uses lives in LpPTankGEN.cpp.
#pragma once

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/src/plcore/LwVector.h"
#include "SceneLib/world/LpClump.h"

struct LwTexture;

constexpr LwUInt32 lwID_PTANKPLUGIN = 0x12F;

// Data flags: the low nine bits are the per-particle kinds, each constant
// kind twelve bits above its per-particle one.
enum LpPTankDataFlag : LwUInt32 {
    lpPTANKDFLAGPOSITION = 0x00000001,
    lpPTANKDFLAGPRTCOLOR = 0x00000002,
    lpPTANKDFLAGSIZE = 0x00000004,
    lpPTANKDFLAGMATRIX = 0x00000008,
    lpPTANKDFLAGPRTNORMAL = 0x00000010,
    lpPTANKDFLAG2DROTATE = 0x00000020,
    lpPTANKDFLAGVTXCOLOR = 0x00000040,
    lpPTANKDFLAGVTX2TEXCOORDS = 0x00000080,
    lpPTANKDFLAGVTX4TEXCOORDS = 0x00000100,
    lpPTANKDFLAGCNSPRTCOLOR = 0x00002000,
    lpPTANKDFLAGCNSSIZE = 0x00004000,
    lpPTANKDFLAGCNSMATRIX = 0x00008000,
    lpPTANKDFLAGCNS2DROTATE = 0x00020000,
    lpPTANKDFLAGCNSVTXCOLOR = 0x00040000,
    lpPTANKDFLAGCNSVTX2TEXCOORDS = 0x00080000,
    lpPTANKDFLAGCNSVTX4TEXCOORDS = 0x00100000,
    lpPTANKDFLAGCNSCENTER = 0x01000000,
    lpPTANKDFLAGSEPARATE = 0x10000000,
    lpPTANKDFLAGINTERLEAVED = 0x20000000,
};
constexpr LwUInt32 lpPTANKDFLAGLAYOUT = 0x30000000;

// Instance flags: the data-flag bits mean "this kind changed", plus these.
constexpr LwUInt32 lpPTANKIFLAGACTIVECOUNT = 0x00800000;
constexpr LwUInt32 lpPTANKIFLAGBLENDMODES = 0x10000000;
constexpr LwUInt32 lpPTANKLOCKFORWRITE = 0x40000000;

// Vertex indices are 16-bit: four vertices per particle within 65535.
constexpr LwInt32 lpPTANKGENMAXCOUNT = 16383;

struct LpPTankPiece {
    void *data;      // null when the tank lacks the kind
    LwInt32 stride;  // bytes from one particle's entry to the next
};

struct LpPTankDataFormat {
    LwInt32 numPieces;
    LwInt32 stride;  // the interleaved record size, 0 for separate arrays
    LwUInt32 contentFlags;
};

// The game engine writes the constants directly: order and widths are fixed.
struct LpPTankData {
    LpPTankPiece position;
    LpPTankPiece matrix;
    LpPTankPiece normal;
    LpPTankPiece size;
    LpPTankPiece color;
    LpPTankPiece vtxColor;
    LpPTankPiece rotation;
    LpPTankPiece vtx2TexCoords;
    LpPTankPiece vtx4TexCoords;
    LpPTankDataFormat format;
    LwInt32 sourceBlend;
    LwInt32 destinationBlend;
    LwInt32 vertexAlphaOn;
    LwV2d constantCenter;
    LwV2d constantSize;
    float constantRotate;
    LwRGBA constantColor;
    LwRGBA constantVtxColor[4];
    LwTexCoords constantTexCoords[4];  // the first two double as the two-pair constant
    LwMatrix constantMatrix;
};

// Tank callbacks; the data argument is always the tank's LpPTankData.
struct LpPTankCallBackTable {
    void *(*alloc)(LpPTankData *pData, LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32 uPlatformFlags);
    LwInt32 (*create)(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iMaxCount, LwUInt32 uDataFlags,
                      LwUInt32 uPlatformFlags);  // anything but 1 fails the creation
    LwInt32 (*instance)(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount, LwUInt32 uInstanceFlags);
    LwInt32 (*render)(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount);  // 1: the saved callback runs
};

// What one generic instancing pass writes, filled by its setup step: the
// four switches (positions, texture coordinates, colours, normals), their
// destinations in the geometry (null when off or absent) and the quad axes.
struct lpPTankGENInsWork {
    LwInt32 writePositions;
    LwInt32 writeTexCoords;
    LwInt32 writeColors;
    LwInt32 writeNormals;
    LpPTankPiece positions;
    LpPTankPiece texCoords;
    LpPTankPiece colors;
    LpPTankPiece normals;
    LwV3d right;
    LwV3d up;
};

typedef void (*lpPTankGENInsSetupCallBack)(lpPTankGENInsWork *pWork, LpAtomic *pAtomic, LpPTankData *pData,
                                           LwInt32 iCount, LwUInt32 uInstanceFlags);
typedef void (*lpPTankGENInsPosCallBack)(LpPTankPiece *pDst, const LwV3d *pRight, const LwV3d *pUp, LwInt32 iCount,
                                         const LpPTankData *pData);
typedef void (*lpPTankGENInsStepCallBack)(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);

struct lpPTankGENInsCallBacks {
    lpPTankGENInsSetupCallBack setup;
    lpPTankGENInsPosCallBack position;
    lpPTankGENInsStepCallBack texCoords;
    lpPTankGENInsStepCallBack color;
    lpPTankGENInsStepCallBack normals;
    lpPTankGENInsSetupCallBack ending;
};

struct LpPTankAtomicData {
    LwInt32 maxCount;
    LwInt32 activeCount;
    void *particleBlock;  // the raw allocation; the pieces start at its first 16-byte boundary
    LpAtomicCallBackRender savedRenderCallBack;
    LpPTankCallBackTable callBacks;
    lpPTankGENInsCallBacks genIns;
    LwUInt32 lockFlags;
    LwUInt32 instanceFlags;
    LwUInt32 platformFlags;
    LpPTankData data;
};

extern LwInt32 _lpPTankGlobalsOffset;
extern LwInt32 _lpPTankAtomicDataOffset;

LwBool LpPTankPluginAttach();
LpPTankAtomicData *_lpPTankAtomicRecord(const LpAtomic *pAtomic);  // null for an atomic without a tank

LpAtomic *LpPTankAtomicCreate(LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32 uPlatformFlags);
LpAtomic *_lpPTankAtomicCreateCustom(LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32 uPlatformFlags,
                                     const LpPTankCallBackTable *pCallBacks);
void LpPTankAtomicDestroy(LpAtomic *pAtomic);
LwBool LpAtomicIsPTank(const LpAtomic *pAtomic);
LpPTankDataFormat *LpPTankAtomicGetDataFormat(LpAtomic *pAtomic);
LwInt32 LpPTankAtomicGetActiveParticlesCount(const LpAtomic *pAtomic);
LwInt32 LpPTankAtomicGetMaximumParticlesCount(const LpAtomic *pAtomic);
void LpPTankAtomicSetActiveParticlesCount(LpAtomic *pAtomic, LwInt32 iCount);  // held within 0..maxCount
LpMaterial *LpPTankAtomicGetMaterial(const LpAtomic *pAtomic);
LwTexture *LpPTankAtomicGetTexture(const LpAtomic *pAtomic);
void LpPTankAtomicSetTexture(LpAtomic *pAtomic, LwTexture *pTexture);
LpAtomic *LpPTankAtomicSetMaterial(LpAtomic *pAtomic, LpMaterial *pMaterial);
LwBool LpPTankAtomicLock(LpAtomic *pAtomic, LpPTankPiece *pPiece, LwUInt32 uKind, LwUInt32 uLockFlags);
LpAtomic *LpPTankAtomicUnlock(LpAtomic *pAtomic);

void LpPTankAtomicSetBlendModes(LpAtomic *pAtomic, LwInt32 iSource, LwInt32 iDestination);
void LpPTankAtomicGetBlendModes(const LpAtomic *pAtomic, LwInt32 *piSource, LwInt32 *piDestination);
void LpPTankAtomicSetVertexAlpha(LpAtomic *pAtomic, LwInt32 iOn);
LwInt32 LpPTankAtomicGetVertexAlpha(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantCenter(LpAtomic *pAtomic, const LwV2d *pCenter);
const LwV2d *LpPTankAtomicGetConstantCenter(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantSize(LpAtomic *pAtomic, const LwV2d *pSize);
const LwV2d *LpPTankAtomicGetConstantSize(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantRotate(LpAtomic *pAtomic, LwReal fAngle);
LwReal LpPTankAtomicGetConstantRotate(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantMatrix(LpAtomic *pAtomic, const LwMatrix *pMatrix);
const LwMatrix *LpPTankAtomicGetConstantMatrix(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantColor(LpAtomic *pAtomic, const LwRGBA *pColor);
const LwRGBA *LpPTankAtomicGetConstantColor(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantVtxColor(LpAtomic *pAtomic, const LwRGBA *pColors);  // four
const LwRGBA *LpPTankAtomicGetConstantVtxColor(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantVtx2TexCoords(LpAtomic *pAtomic, const LwTexCoords *pPairs);  // two
const LwTexCoords *LpPTankAtomicGetConstantVtx2TexCoords(const LpAtomic *pAtomic);
void LpPTankAtomicSetConstantVtx4TexCoords(LpAtomic *pAtomic, const LwTexCoords *pPairs);  // four
const LwTexCoords *LpPTankAtomicGetConstantVtx4TexCoords(const LpAtomic *pAtomic);

// The tank's render callback; on an atomic without tank data (a clone) it is
// the default one.
LpAtomic *lpPTankAtomicRenderCB(LpAtomic *pAtomic);

// ---- Generic instancing ------------------------------------------------------------------

extern const LpPTankCallBackTable lpPTankGENCallBacks;  // no alloc, lpGENCreate, lpGENInstance, the GEN render

LwInt32 lpGENCreate(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iMaxCount, LwUInt32 uDataFlags,
                    LwUInt32 uPlatformFlags);  // 0 when the geometry cannot be built
LwInt32 lpGENInstance(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount, LwUInt32 uInstanceFlags);
LwInt32 _lpPTankGENRenderCallBack(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount);
LwBool _lpPTankGenCreate(LpAtomic *pAtomic, LwInt32 iMaxCount, LwUInt32 uDataFlags);
void _lpPTankGENInstanceSelectCB(LpAtomic *pAtomic);
void _lpPTankGENInstance(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount, LwUInt32 uInstanceFlags);
void _lpPTankGENKill(LpAtomic *pAtomic, LwInt32 iFrom, LwInt32 iTo);

void lpPTankGENInsSetup(lpPTankGENInsWork *pWork, LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iCount,
                        LwUInt32 uInstanceFlags);
void lpPTankGENInsEnding(lpPTankGENInsWork *pWork, LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iCount,
                         LwUInt32 uInstanceFlags);
// Positions: NC without and CC with the constant centre offset; PM per-particle
// matrix, CS/PS constant/particle size, NR/PR without/with particle rotation.
void lpPTankGENInsPosNCPM(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosCCPM(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosNCCSNR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosCCCSNR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosNCPSNR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosCCPSNR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosNCCSPR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosCCCSPR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosNCPSPR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsPosCCPSPR(LpPTankPiece *, const LwV3d *, const LwV3d *, LwInt32, const LpPTankData *);
void lpPTankGENInsUV2(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsUV2C(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsUV4(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsUV4C(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsColorPP(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsColorPV(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsColorPVC(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsColorPPC(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
void lpPTankGENInsNormals(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *pData);
