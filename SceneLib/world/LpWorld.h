// Worlds, their BSP of plane sectors and world sectors, and the world plug-in's
// modules: the sector and world-stream modules, which only count their
// instances, the world module, which keeps the registered-world list and the
// platform pipelines of atomics, sectors and materials, and the attach that
// registers the whole plug-in before the engine opens.
#pragma once

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwObject.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

struct LpMeshHeader;
struct LwResEntry;

// World-sector triangles: vertex indices, then the index into the sector's
// window of the world's material list.
using LpWorldSectorTriangle = LpGeometryTriangle;

struct LpWorldSector {
    LwInt32 type;  // -1
    LpWorldSectorTriangle *triangles;
    LwV3d *vertices;
    LwUInt32 *normals;  // packed, kept as read
    LwTexCoords *texCoords[lpMAXTEXCOORDSETS];
    LwRGBA *preLitColors;
    LwResEntry *instanceEntry;
    LwLLLink atomicTies;
    LwLLLink lightTies;
    LwBBox boundingBox;       // the region the tree gives the sector
    LwBBox tightBoundingBox;  // as stored
    LpMeshHeader *meshHeader;
    LxPipeline *pipeline;
    LwUInt16 materialIndexBase;
    LwUInt16 vertexCount;
    LwUInt16 triangleCount;
    // plug-in extension data follows (_sectorTKList)
};

// A plane sector splits along one axis, named by the component's byte offset in an LwV3d.
struct LpPlaneSector {
    LwInt32 type;  // 0, 4 or 8
    LwReal value;
    void *leftChild;   // LpPlaneSector or LpWorldSector, told apart by the sign of type
    void *rightChild;
    LwReal leftBound;   // upper bound of the low side
    LwReal rightBound;  // lower bound of the high side
};

constexpr LwInt32 lpWORLDSECTOR_TYPE = -1;
constexpr LwInt32 lpSECTOR_OWNSNOTHING = -2;  // skipped by the walks that release sectors

struct LpWorld;
struct LpClump;
struct LpLight;
typedef LpWorldSector *(*LpWorldSectorCallBackRender)(LpWorldSector *pSector);

struct LpWorld {
    ObjectHeader object;  // objectType 7
    LwInt32 flags;        // the geometry format bits, plus WorldSectorsOverlap; the mesh code reads it after the head
    LwInt32 renderOrder;  // 1 front to back, 2 back to front
    LpMaterialList materialList;
    void *topSector;
    LwInt32 texCoordSetCount;
    LwInt32 clumpCount;
    LwLLLink *currentClumpLink;
    LwLLLink worldClumps;
    LwLLLink localLights;
    LwLLLink globalLights;
    LwV3d origin;
    LwBBox boundingBox;
    LpWorldSectorCallBackRender sectorRenderCallBack;
    LxPipeline *pipeline;
    // plug-in extension data follows (_worldTKList)
};

constexpr LwUInt8 lpWORLD_OBJECTTYPE = 7;
constexpr LwUInt8 WorldSingleBlock = 0x01;  // internalFlags: world, sectors and arrays in one allocation
constexpr LwInt32 WorldSectorsOverlap = 0x40000000;
constexpr LwInt32 lpWORLD_RENDERORDER_FRONTTOBACK = 1;
constexpr LwInt32 lpWORLD_RENDERORDER_BACKTOFRONT = 2;
constexpr LwInt32 lpWORLD_MAXBSPDEPTH = 64;  // the walks' stack of pending right subtrees

extern LwPluginRegistry _worldTKList;
extern LwPluginRegistry _sectorTKList;

constexpr LwUInt32 lpID_WORLDMODULE = 0x507;
constexpr LwUInt32 lpID_SECTORMODULE = 0x50A;
constexpr LwUInt32 lpID_BINWORLDMODULE = 0x50B;

// The pipelines the world plug-in makes for the null device carry this owner.
constexpr LwUInt32 lpWORLD_PLATFORM_PIPELINE_OWNER = 2;

// One registered world: sectors find their world through these records.
struct LpWorldListEntry {
    LpWorld *world;
    LwInt32 blockSize;
    LwLLLink link;
};

// The world module's 24 bytes in the engine record.
struct LpWorldGlobals {
    LwFreeList *worldListFreeList;
    LwLLLink worldList;  // of LpWorldListEntry, newest first
};
static_assert(sizeof(void *) != 8 || sizeof(LpWorldGlobals) == 24, "the world module's 24 bytes");

struct LpWorldModule {
    LwInt32 globalsOffset;
    LwInt32 numInstances;
};
extern LpWorldModule worldModule;
extern LwInt32 sectorModule;     // open count only
extern LwInt32 binWorldModule;   // open count only

inline LpWorldGlobals *_lpWorldGlobals() {
    return static_cast<LpWorldGlobals *>(_lwEngineGlobals(worldModule.globalsOffset));
}

void *_lpSectorOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpSectorClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpBinaryWorldOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpBinaryWorldClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpWorldOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);   // null when the pipelines or the list fail
void *_lpWorldClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// The platform pipelines: empty, owned by lpWORLD_PLATFORM_PIPELINE_OWNER, and
// the defaults until a caller sets its own.
LwBool _lpWorldPipelineOpen();  // all three or none
void _lpWorldPipelineClose();
LwBool _lpCreatePlatformMaterialPipelines();
LwBool _lpCreatePlatformAtomicPipelines();
LwBool _lpCreatePlatformWorldSectorPipelines();
void _lpDestroyPlatformMaterialPipelines();
void _lpDestroyPlatformAtomicPipelines();
void _lpDestroyPlatformWorldSectorPipelines();

LxPipeline *LpWorldSetDefaultSectorPipeline(LxPipeline *pPipeline);  // null restores the platform one
LxPipeline *LpWorldGetDefaultSectorPipeline();

LwBool LpWorldPluginAttach();  // before the engine opens; 0 when a registration failed

// ---- World-object extension (0x509) -------------------------------------------------------

struct LpAtomic;
struct LpLight;

// A tie sits in two lists at once: the sector's and its object's.
struct LpTie {
    LwLLLink sectorLink;
    LpAtomic *atomic;
    LwLLLink atomicLink;
    LpWorldSector *sector;
};

struct LpLightTie {
    LwLLLink sectorLink;
    LpLight *light;
    LwLLLink lightLink;
    LpWorldSector *sector;
};

struct LpWorldObjectGlobals {
    LwFreeList *tieFreeList;
    LwFreeList *lightTieFreeList;
    LwInt32 queryCounter;  // the number of the last frustum query
};
static_assert(sizeof(void *) != 8 || sizeof(LpWorldObjectGlobals) == 24, "the world-object module's 24 bytes");

struct LpCameraWorldExt {
    LpWorldSector **frustumSectors;
    LwInt32 frustumSectorCapacity;
    LwInt32 frustumSectorCount;
    LpWorld *world;
    LwCameraBeginUpdateFunc savedBeginUpdate;
    LwCameraEndUpdateFunc savedEndUpdate;
    LwObjectHasFrameSyncFunction savedSync;
};
struct LpAtomicWorldExt {
    LpWorld *world;
    LwObjectHasFrameSyncFunction savedSync;
};
struct LpClumpWorldExt {
    LpWorld *world;
    LwInt32 queryMark;  // queryCounter when a frustum query last reported the clump
};
struct LpLightWorldExt {
    LpWorld *world;
    LwObjectHasFrameSyncFunction savedSync;
};
static_assert(sizeof(void *) != 8 || (sizeof(LpCameraWorldExt) == 48 && sizeof(LpAtomicWorldExt) == 16 &&
                                      sizeof(LpClumpWorldExt) == 16 && sizeof(LpLightWorldExt) == 16),
              "the world-object extension's sizes");

extern LwInt32 worldObjModule;
extern LwInt32 cameraExtOffset;
extern LwInt32 atomicExtOffset;
extern LwInt32 clumpExtOffset;
extern LwInt32 lightExtOffset;
extern LwInt32 _lpTieFreeListBlockSize;       // 256
extern LwInt32 _lpLightTieFreeListBlockSize;  // 32

inline LpWorldObjectGlobals *_lpWorldObjectGlobals() {
    return static_cast<LpWorldObjectGlobals *>(_lwEngineGlobals(worldObjModule));
}

LwBool _lpWorldObjRegisterExtensions();

// ---- Registered worlds --------------------------------------------------------------------

LwBool _lpWorldRegisterWorld(LpWorld *pWorld, LwInt32 iBlockSize);
void _lpWorldUnregisterWorld(LpWorld *pWorld);
LpWorld *LpWorldSectorGetWorld(const LpWorldSector *pSector);  // null when no registered world holds it

// Calls fpCallBack for every world sector, left subtrees first, until it answers null.
typedef LpWorldSector *(*LpWorldSectorCallBack)(LpWorldSector *pSector, void *pData);
LpWorld *LpWorldForAllWorldSectors(LpWorld *pWorld, LpWorldSectorCallBack fpCallBack, void *pData);

// ---- Worlds and their sectors --------------------------------------------------------------

constexpr LwUInt32 lpID_WORLD = 11;
constexpr LwUInt32 lpID_WORLDSECTOR = 9;
constexpr LwUInt32 lpID_PLANESECTOR = 10;
constexpr LwUInt32 lpWORLD_LEGACYTRIANGLEVERSION = 0x36001;  // sector triangles stored material first up to here

// The structures of the three chunks as they are stored.
struct LpWorldChunkInfo {
    LwInt32 rootIsWorldSector;
    LwV3d invWorldOrigin;  // the origin, negated
    LwInt32 numTriangles;
    LwInt32 numVertices;
    LwInt32 numPlaneSectors;
    LwInt32 numWorldSectors;
    LwInt32 colSectorSize;  // written 0; collision data is refused
    LwInt32 format;
    LwBBox boundingBox;  // sup, then inf
};
struct LpWorldSectorChunkInfo {
    LwInt32 matListWindowBase;
    LwInt32 numTriangles;
    LwInt32 numVertices;
    LwV3d inf;  // inf first here, unlike the world's box
    LwV3d sup;
    LwInt32 collSectorPresent;  // ignored on read
    LwInt32 unused;
};
struct LpPlaneSectorChunkInfo {
    LwInt32 type;
    LwReal value;
    LwInt32 leftIsWorldSector;
    LwInt32 rightIsWorldSector;
    LwReal leftBound;
    LwReal rightBound;
};
static_assert(sizeof(LpWorldChunkInfo) == 64 && sizeof(LpWorldSectorChunkInfo) == 44 &&
                  sizeof(LpPlaneSectorChunkInfo) == 24,
              "the stored structures are 64, 24 and 44 bytes");

LpWorld *LpWorldCreate(const LwBBox *pBox);  // one empty sector covering the box, unlocked
LwBool LpWorldDestroy(LpWorld *pWorld);       // takes its lights and clumps out first
LpWorld *LpWorldLock(LpWorld *pWorld);        // null without a root; every sector loses its meshes
LpWorld *LpWorldUnlock(LpWorld *pWorld);      // null when a sector's meshes cannot be built
LwBool LpWorldInstance(LpWorld *pWorld);      // makes the world native
LwInt32 LpWorldGetFlags(const LpWorld *pWorld);
LpWorld *LpWorldSetFlags(LpWorld *pWorld, LwInt32 iFlags);
LwInt32 LpWorldGetRenderOrder(const LpWorld *pWorld);
LpWorld *LpWorldSetRenderOrder(LpWorld *pWorld, LwInt32 iOrder);
LpWorldSectorCallBackRender LpWorldGetSectorRenderCallBack(const LpWorld *pWorld);
LpWorld *LpWorldSetSectorRenderCallBack(LpWorld *pWorld, LpWorldSectorCallBackRender fpCallBack);  // null: default
LwBBox *LpWorldGetBBox(LpWorld *pWorld);
LwV3d *_lpWorldGetOrigin(LpWorld *pWorld);
LwInt32 LpWorldGetNumMaterials(const LpWorld *pWorld);
LpMaterial *LpWorldGetMaterial(const LpWorld *pWorld, LwInt32 iIndex);  // no range check
LwInt32 LpWorldGetNumClumps(const LpWorld *pWorld);
typedef LpMaterial *(*LpWorldMaterialCallBack)(LpMaterial *pMaterial, void *pData);
typedef LpClump *(*LpWorldClumpCallBack)(LpClump *pClump, void *pData);
typedef LpLight *(*LpWorldLightCallBack)(LpLight *pLight, void *pData);
LpWorld *LpWorldForAllMaterials(LpWorld *pWorld, LpWorldMaterialCallBack fpCallBack, void *pData);
LpWorld *LpWorldForAllClumps(LpWorld *pWorld, LpWorldClumpCallBack fpCallBack, void *pData);
LpWorld *LpWorldForAllLights(LpWorld *pWorld, LpWorldLightCallBack fpCallBack, void *pData);  // global, then local
LwBool _lpWorldForAllGlobalLights(LpWorldLightCallBack fpCallBack, void *pData);  // of the current world
LpWorldSector *_lpWorldSectorForAllLocalLights(LpWorldSector *pSector, LpWorldLightCallBack fpCallBack, void *pData);
LpWorld *LpWorldSetSectorPipeline(LpWorld *pWorld, LxPipeline *pPipeline);
LpWorld *LpWorldGetSectorPipeline(LpWorld *pWorld, LxPipeline **ppPipeline);

LwBBox *LpWorldSectorGetBBox(LpWorldSector *pSector);
LwBBox *LpWorldSectorGetTightBBox(LpWorldSector *pSector);
LwInt32 LpWorldSectorGetNumTriangles(const LpWorldSector *pSector);
LwInt32 LpWorldSectorGetNumVertices(const LpWorldSector *pSector);
LwV3d *LpWorldSectorGetVertices(const LpWorldSector *pSector);
LpWorldSectorTriangle *LpWorldSectorGetTriangles(const LpWorldSector *pSector);
LpWorldSector *LpWorldSectorForAllMeshes(LpWorldSector *pSector, LpMeshCallBack fpCallBack, void *pData);
LpWorld *LpWorldRender(LpWorld *pWorld);  // the current camera's frustum sectors the callback lets through
LpWorldSector *LpWorldSectorRender(LpWorldSector *pSector);  // the current world's callback's answer
LpWorldSector *LpWorldSectorSetPipeline(LpWorldSector *pSector, LxPipeline *pPipeline);
LpWorldSector *LpWorldSectorGetPipeline(LpWorldSector *pSector, LxPipeline **ppPipeline);
LpWorldSector *_lpSectorDefaultRenderCallBack(LpWorldSector *pSector);  // the sector when it has no triangles

LpWorld *_lpWorldSetupSectorBoundingBoxes(LpWorld *pWorld);  // null on a tree deeper than the walks' stack
LwBool _lpWorldFindBBox(LpWorld *pWorld, LwBBox *pBox);
void _lpWorldSectorDeinstanceAll(void *pSector);   // releases what the sectors hold, not their memory
void _lpWorldSectorDestroyRecurse(void *pSector);  // and frees every sector and array
LwBool _lpWorldPipeAttach();
LwBool _lxWorldDevicePluginAttach();

// Ties and lights leave their sectors and worlds through these.
LwBool _lpTieDestroy(LpTie *pTie);
LwBool _lpLightTieDestroy(LpLightTie *pTie);
void LightDestroyTies(LpLight *pLight);
LpLight *WorldRemoveLight(LpLight *pLight, void *pData);  // what LpWorldRemoveLight does, as a callback

LwUInt32 LpWorldStreamGetSize(const LpWorld *pWorld);
const LpWorld *LpWorldStreamWrite(const LpWorld *pWorld, LwStream *pStream);
LpWorld *LpWorldStreamRead(LwStream *pStream);  // after the type-11 header
LpWorldChunkInfo *_lpWorldChunkInfoRead(LwStream *pStream, LpWorldChunkInfo *pInfo, LwInt32 *piBytesRead);
LpWorldSectorChunkInfo *_lpWorldSectorChunkInfoRead(LwStream *pStream, LpWorldSectorChunkInfo *pInfo,
                                                    LwInt32 *piBytesRead);
LpPlaneSectorChunkInfo *_lpPlaneSectorChunkInfoRead(LwStream *pStream, LpPlaneSectorChunkInfo *pInfo,
                                                    LwInt32 *piBytesRead);

// ---- Plug-ins -----------------------------------------------------------------------------

LwInt32 LpWorldRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpWorldRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpWorldSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpWorldSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights);
LwInt32 LpWorldGetPluginOffset(LwUInt32 uPluginID);
LwBool LpWorldValidatePlugins(const LpWorld *pWorld);

LwInt32 LpWorldSectorRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                    LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpWorldSectorRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                          LwPluginDataChunkWriteCallBack fpWrite,
                                          LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpWorldSectorSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpWorldSectorSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights);
LwInt32 LpWorldSectorGetPluginOffset(LwUInt32 uPluginID);
LwBool LpWorldSectorValidatePlugins(const LpWorldSector *pSector);

// The extension sub-chunks the attach registers on worlds and sectors.
LwStream *_lpReadWorldRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpWriteWorldRights(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwInt32 _lpSizeWorldRights(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpReadSectRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpWriteSectRights(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwInt32 _lpSizeSectRights(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *readSectorMesh(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *writeSectorMesh(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwInt32 sizeSectorMesh(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LpWorldSector *_lpWorldSectorNativeRead(LwStream *pStream, LpWorldSector *pSector);
LwStream *_lpWorldSectorNativeWrite(LwStream *pStream, const LpWorldSector *pSector);
LwInt32 _lpWorldSectorNativeSize(const LpWorldSector *pSector);
LwStream *readWorldSectorNative(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *writeWorldSectorNative(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                                 LwInt32 iSize);
LwInt32 sizeWorldSectorNative(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
