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
LwStream *readWorldSectorNative(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *writeWorldSectorNative(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                                 LwInt32 iSize);
LwInt32 sizeWorldSectorNative(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
