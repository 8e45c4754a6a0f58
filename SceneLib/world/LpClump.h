// Atomics (a geometry placed on a frame, with its spheres, morph-target
// interpolator, render callback and pipeline), lights (typed, coloured,
// on a frame) and clumps (atomics, lights and cameras under one root frame),
// with their chunks (20, 18, 16). The clump module (engine plug-in 0x504)
// pools atomics and clumps, the light module (0x505) lights; cameras and
// lights carry the clump extension (0x10).
#pragma once

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/world/LpGeometry.h"

struct LpClump;
struct LwCamera;
struct LwResEntry;
struct LwStream;
struct LxPipeline;

// ---- Interpolators and atomics -----------------------------------------------------------

enum LpInterpolatorFlag : LwInt32 {
    InterpolatorDirtyInstance = 0x01,
    InterpolatorDirtySphere = 0x02,
    InterpolatorNoFrameDirty = 0x04,
};

struct LpInterpolator {
    LwInt32 flags;
    LwInt16 fromMorphTarget;
    LwInt16 toMorphTarget;
    float time;          // the blend's duration
    float inverseTime;
    float position;      // the blend factor is position * inverseTime
};

struct LpAtomic;
typedef LpAtomic *(*LpAtomicCallBackRender)(LpAtomic *pAtomic);

// The game engine reads these fields: their order is fixed.
struct LpAtomic {
    LwObjectHasFrame object;  // objectType 1
    LwResEntry *instanceEntry;
    LpGeometry *geometry;     // one counted reference, or null
    LwSphere boundingSphere;  // in the frame's space
    LwSphere worldSphere;
    LpClump *clump;
    LwLLLink clumpLink;
    LpAtomicCallBackRender renderCallBack;
    LpInterpolator interpolator;
    LwUInt16 lastRenderFrame;
    LwLLLink sectorTies;
    LxPipeline *pipeline;  // null: the default atomic pipeline
    // plug-in extension data follows (atomicTKList)
};

enum LpAtomicFlag : LwUInt8 {
    AtomicFlag01 = 0x01,
    AtomicRender = 0x04,
};
constexpr LwUInt8 AtomicWorldSphereDirty = 0x01;     // internalFlags
constexpr LwUInt32 AtomicKeepBoundingSphere = 0x01;  // LpAtomicSetGeometry

// ---- Lights ---------------------------------------------------------------------------------

struct LpLight {
    LwObjectHasFrame object;  // objectType 3, objectSubType the light type
    float radius;
    LwRGBAReal color;
    float negatedConeCosine;
    LwLLLink sectorTies;
    LwLLLink worldLink;
    LwUInt16 lightFrame;
    // plug-in extension data follows (lightTKList)
};
constexpr LwUInt8 LightNoChroma = 0x01;  // internalFlags: red, green and blue are equal
constexpr LwInt32 lpLIGHTLOCAL = 0x80;   // a type with this bit has a position and a radius

// ---- Clumps ---------------------------------------------------------------------------------

typedef LpClump *(*LpClumpCallBack)(LpClump *pClump, void *pData);

struct LpClump {
    ObjectHeader object;  // objectType 2; parent: the root frame
    LwLLLink clumpAtomics;
    LwLLLink clumpLights;
    LwLLLink clumpCameras;
    LwLLLink worldLink;
    LpClumpCallBack callBack;
    // plug-in extension data follows (clumpTKList)
};

// The clump extension of cameras and lights.
struct LpClumpExtension {
    LpClump *clump;
    LwLLLink clumpLink;
};
static_assert(sizeof(void *) != 8 || sizeof(LpClumpExtension) == 24, "the clump extension is 24 bytes");

// The shared geometries of a clump while it is streamed.
struct lpGeometryList {
    LpGeometry **geometries;  // each holds one reference
    LwInt32 geometryCount;
};

constexpr LwUInt32 lpID_ATOMIC = 20;
constexpr LwUInt32 lpID_LIGHT = 18;
constexpr LwUInt32 lpID_CLUMP = 16;
constexpr LwUInt32 lpID_GEOMETRYLIST = 26;
constexpr LwUInt32 lpID_CLUMPMODULE = 0x504;
constexpr LwUInt32 lpID_LIGHTMODULE = 0x505;
constexpr LwUInt32 lpID_CLUMPEXTENSION = 0x10;
constexpr LwUInt32 lpID_WORLDOBJECTEXTENSION = 0x509;

extern LwPluginRegistry atomicTKList;
extern LwPluginRegistry clumpTKList;
extern LwPluginRegistry lightTKList;
extern LwInt32 clumpModule;
extern LwInt32 lightModule;
extern LwInt32 _lpAtomicFreeListBlockSize;
extern LwInt32 _lpClumpFreeListBlockSize;
extern LwInt32 _lpLightFreeListBlockSize;
extern LwInt32 _lpClumpCameraExtOffset;
extern LwInt32 _lpClumpLightExtOffset;

typedef LpAtomic *(*LpAtomicCallBack)(LpAtomic *pAtomic, void *pData);
typedef LpLight *(*LpLightCallBack)(LpLight *pLight, void *pData);
typedef LwCamera *(*LwCameraCallBack)(LwCamera *pCamera, void *pData);

// Atomics.
LpAtomic *LpAtomicCreate();
LwBool LpAtomicDestroy(LpAtomic *pAtomic);  // leaves its clump first
LpAtomic *LpAtomicClone(LpAtomic *pAtomic);
LpAtomic *LpAtomicSetGeometry(LpAtomic *pAtomic, LpGeometry *pGeometry, LwUInt32 uFlags);
LpGeometry *LpAtomicGetGeometry(const LpAtomic *pAtomic);
LpClump *LpAtomicGetClump(const LpAtomic *pAtomic);
LwFrame *LpAtomicGetFrame(const LpAtomic *pAtomic);
LpAtomic *LpAtomicSetFrame(LpAtomic *pAtomic, LwFrame *pFrame);
LpAtomic *LpAtomicSetFlags(LpAtomic *pAtomic, LwInt32 iFlags);
LwInt32 LpAtomicGetFlags(const LpAtomic *pAtomic);
LpAtomic *LpAtomicSetRenderCallBack(LpAtomic *pAtomic, LpAtomicCallBackRender fpCallBack);  // null: the default
LpAtomicCallBackRender LpAtomicGetRenderCallBack(const LpAtomic *pAtomic);
LpAtomic *AtomicDefaultRenderCallBack(LpAtomic *pAtomic);  // draws nothing on the null device: null
LpAtomic *LpAtomicRender(LpAtomic *pAtomic);
LpInterpolator *LpAtomicGetInterpolator(LpAtomic *pAtomic);
const LwSphere *LpAtomicGetBoundingSphere(LpAtomic *pAtomic);
const LwSphere *LpAtomicGetWorldBoundingSphere(LpAtomic *pAtomic);  // the atomic has a frame
LpAtomic *_lpAtomicResyncInterpolatedSphere(LpAtomic *pAtomic);
LwBool LpAtomicInstance(LpAtomic *pAtomic);
LpAtomic *LpAtomicSetPipeline(LpAtomic *pAtomic, LxPipeline *pPipeline);
const LpAtomic *LpAtomicGetPipeline(const LpAtomic *pAtomic, LxPipeline **ppPipeline);
LxPipeline *LpAtomicSetDefaultPipeline(LxPipeline *pPipeline);  // null: the platform one
LxPipeline *LpAtomicGetDefaultPipeline();
void LpAtomicSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwUInt32 LpAtomicStreamGetSize(const LpAtomic *pAtomic);
const LpAtomic *LpAtomicStreamWrite(const LpAtomic *pAtomic, LwStream *pStream);  // stand-alone, with its geometry
LpAtomic *LpAtomicStreamRead(LwStream *pStream);  // after the type-20 header
LwStream *_lpReadAtomicRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpWriteAtomicRights(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                               LwInt32 iSize);
LwInt32 _lpSizeAtomicRights(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwInt32 LpAtomicRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpAtomicRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                     LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpAtomicSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpAtomicSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights);
LwInt32 LpAtomicGetPluginOffset(LwUInt32 uPluginID);
LwBool LpAtomicValidatePlugins(const LpAtomic *pAtomic);

// Interpolators. Negative morph-target indices are refused (null, unchanged).
LwInt32 LpInterpolatorGetStartMorphTarget(const LpInterpolator *pInterpolator);
LwInt32 LpInterpolatorGetEndMorphTarget(const LpInterpolator *pInterpolator);
LwReal LpInterpolatorGetValue(const LpInterpolator *pInterpolator);
LwReal LpInterpolatorGetScale(const LpInterpolator *pInterpolator);
LpInterpolator *LpInterpolatorSetStartMorphTarget(LpInterpolator *pInterpolator, LwInt32 iIndex, LpAtomic *pAtomic);
LpInterpolator *LpInterpolatorSetEndMorphTarget(LpInterpolator *pInterpolator, LwInt32 iIndex, LpAtomic *pAtomic);
LpInterpolator *LpInterpolatorSetValue(LpInterpolator *pInterpolator, LwReal fValue, LpAtomic *pAtomic);
LpInterpolator *LpInterpolatorSetScale(LpInterpolator *pInterpolator, LwReal fScale, LpAtomic *pAtomic);

// Lights.
LpLight *LpLightCreate(LwInt32 iType);
LwBool LpLightDestroy(LpLight *pLight);  // leaves its clump first
LpLight *LpLightSetFrame(LpLight *pLight, LwFrame *pFrame);
LwFrame *LpLightGetFrame(const LpLight *pLight);
LpLight *LpLightSetRadius(LpLight *pLight, LwReal fRadius);
LwReal LpLightGetRadius(const LpLight *pLight);
LpLight *LpLightSetColor(LpLight *pLight, const LwRGBAReal *pColor);
const LwRGBAReal *LpLightGetColor(const LpLight *pLight);
LpLight *LpLightSetConeAngle(LpLight *pLight, LwReal fAngle);  // radians, 0 to 3.1415927
LwReal LpLightGetConeAngle(const LpLight *pLight);
LwInt32 LpLightGetType(const LpLight *pLight);
LpLight *LpLightSetFlags(LpLight *pLight, LwInt32 iFlags);
LwInt32 LpLightGetFlags(const LpLight *pLight);
LpClump *LpLightGetClump(const LpLight *pLight);
void LpLightSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwUInt32 LpLightStreamGetSize(const LpLight *pLight);
const LpLight *LpLightStreamWrite(const LpLight *pLight, LwStream *pStream);
LpLight *LpLightStreamRead(LwStream *pStream);  // after the type-18 header
struct LpLightChunkInfo {
    LwReal radius;
    LwReal red;
    LwReal green;
    LwReal blue;
    LwReal minusCosAngle;
    LwUInt32 typeAndFlags;  // (type << 16) | flags
};
static_assert(sizeof(LpLightChunkInfo) == 24, "the light struct payload is 24 bytes");
LpLightChunkInfo *_lpLightChunkInfoRead(LwStream *pStream, LpLightChunkInfo *pInfo, LwInt32 *piBytesRead);
LwInt32 LpLightRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpLightRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpLightSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpLightGetPluginOffset(LwUInt32 uPluginID);
LwBool LpLightValidatePlugins(const LpLight *pLight);

// Clumps.
LpClump *LpClumpCreate();
LwBool LpClumpDestroy(LpClump *pClump);
LpClump *LpClumpClone(LpClump *pClump);
LpClump *LpClumpCreateSpace(const LwV3d *pPosition, LwReal fRadius);
LpClump *LpClumpAddAtomic(LpClump *pClump, LpAtomic *pAtomic);
LpClump *LpClumpRemoveAtomic(LpClump *pClump, LpAtomic *pAtomic);
LpClump *LpClumpAddLight(LpClump *pClump, LpLight *pLight);
LpClump *LpClumpRemoveLight(LpClump *pClump, LpLight *pLight);
LpClump *LpClumpAddCamera(LpClump *pClump, LwCamera *pCamera);
LpClump *LpClumpRemoveCamera(LpClump *pClump, LwCamera *pCamera);
LwInt32 LpClumpGetNumAtomics(const LpClump *pClump);
LwInt32 LpClumpGetNumLights(const LpClump *pClump);
LwInt32 LpClumpGetNumCameras(const LpClump *pClump);
LpClump *LpClumpForAllAtomics(LpClump *pClump, LpAtomicCallBack fpCallBack, void *pData);
LpClump *LpClumpForAllLights(LpClump *pClump, LpLightCallBack fpCallBack, void *pData);
LpClump *LpClumpForAllCameras(LpClump *pClump, LwCameraCallBack fpCallBack, void *pData);
LpClump *LpClumpSetFrame(LpClump *pClump, LwFrame *pFrame);
LwFrame *LpClumpGetFrame(const LpClump *pClump);
LpClump *LpClumpSetCallBack(LpClump *pClump, LpClumpCallBack fpCallBack);  // null: the default
LpClumpCallBack LpClumpGetCallBack(const LpClump *pClump);  // null while the default is set
LpClump *ClumpCallBack(LpClump *pClump, void *pData);
LpClump *LpClumpRender(LpClump *pClump);
void LpClumpSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwUInt32 LpClumpStreamGetSize(LpClump *pClump);  // 0 when its lists cannot be built
const LpClump *LpClumpStreamWrite(LpClump *pClump, LwStream *pStream);
LpClump *LpClumpStreamRead(LwStream *pStream);  // after the type-16 header
struct LpClumpChunkInfo {
    LwInt32 numAtomics;
    LwInt32 numLights;
    LwInt32 numCameras;
};
LpClumpChunkInfo *_lpClumpChunkInfoRead(LwStream *pStream, LpClumpChunkInfo *pInfo, LwInt32 *piBytesRead);
LwInt32 LpClumpRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpClumpRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpClumpSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpClumpGetPluginOffset(LwUInt32 uPluginID);
LwBool LpClumpValidatePlugins(const LpClump *pClump);

// The geometry list of a clump being written (and the atomic chunk's writer and reader with lists).
lpGeometryList *GeometryListInitialize(lpGeometryList *pList, const LpClump *pClump);
lpGeometryList *GeometryListDeinitialize(lpGeometryList *pList);
struct LpAtomicStreamContext {
    LwStream *stream;
    const lwFrameList *frameList;
    const lpGeometryList *geometryList;
    LwBool status;  // 0 after a failure
};
LpAtomic *ClumpAtomicStreamWrite(LpAtomic *pAtomic, void *pContext);
LpAtomic *ClumpAtomicStreamRead(LwStream *pStream, const lwFrameList *pFrameList, const lpGeometryList *pGeometryList);

void *_lpClumpOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpClumpClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpLightOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpLightClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
LwBool _lpClumpRegisterExtensions();
