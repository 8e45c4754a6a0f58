// Materials (colour, surface coefficients, an optional texture and pipeline,
// plug-in data; reference counted and shared) and material lists (arrays of
// counted material references that triangles index), with their chunks: a
// list writes each shared material once. The material module is engine
// plug-in 0x501.
#pragma once

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwTexture;
struct LwStream;
struct LxPipeline;

struct LpSurfaceProperties {
    float ambient;
    float specular;
    float diffuse;
};

struct LpMaterial {
    LwTexture *texture;  // one counted reference, or null
    LwRGBA color;
    LxPipeline *pipeline;  // null: the default material pipeline
    LpSurfaceProperties surfaceProperties;
    LwInt16 referenceCount;
    // plug-in extension data follows (materialTKList)
};

struct LpMaterialList {
    LpMaterial **materials;  // null while there is no storage
    LwInt32 count;
    LwInt32 capacity;
};

// The material chunk's struct payload (28 bytes).
struct LpMaterialChunkInfo {
    LwInt32 flags;
    LwRGBA color;
    LwInt32 reserved;
    LwInt32 textured;
    LpSurfaceProperties surfaceProps;
};
static_assert(sizeof(LpMaterialChunkInfo) == 28, "the material struct payload is 28 bytes");

constexpr LwUInt32 lpID_MATERIAL = 7;
constexpr LwUInt32 lpID_MATLIST = 8;
constexpr LwUInt32 lpID_MATERIALMODULE = 0x501;
constexpr LwUInt32 lpID_RIGHTTORENDER = 0x1F;
constexpr LwInt32 lpMATERIALLISTGROWTH = 20;

extern LwPluginRegistry materialTKList;
extern LwInt32 materialModule;
extern LwInt32 _lpMaterialFreeListBlockSize;

LpMaterial *LpMaterialCreate();  // null when the entry or a plug-in constructor fails
LwBool LpMaterialDestroy(LpMaterial *pMaterial);  // drops one reference; 1
LpMaterial *LpMaterialAddRef(LpMaterial *pMaterial);
LpMaterial *LpMaterialClone(LpMaterial *pMaterial);
LpMaterial *LpMaterialSetTexture(LpMaterial *pMaterial, LwTexture *pTexture);  // references the new one first
LwTexture *LpMaterialGetTexture(const LpMaterial *pMaterial);
LpMaterial *LpMaterialSetColor(LpMaterial *pMaterial, const LwRGBA *pColor);
const LwRGBA *LpMaterialGetColor(const LpMaterial *pMaterial);
LpMaterial *LpMaterialSetSurfaceProperties(LpMaterial *pMaterial, const LpSurfaceProperties *pProperties);
const LpSurfaceProperties *LpMaterialGetSurfaceProperties(const LpMaterial *pMaterial);
LpMaterial *LpMaterialSetPipeline(LpMaterial *pMaterial, LxPipeline *pPipeline);
LpMaterial *LpMaterialGetPipeline(LpMaterial *pMaterial, LxPipeline **ppPipeline);
LxPipeline *LpMaterialSetDefaultPipeline(LxPipeline *pPipeline);  // null: the platform one
LxPipeline *LpMaterialGetDefaultPipeline();
LwPluginRegistry *LpMaterialGetRegistry();
void LpMaterialSetFreeListCreateParams(LwInt32 iEntriesPerBlock);  // at the next open
void _lpMaterialSetDefaultSurfaceProperties(const LpSurfaceProperties *pProperties);  // null: (1, 1, 1)

LwUInt32 LpMaterialStreamGetSize(const LpMaterial *pMaterial);
const LpMaterial *LpMaterialStreamWrite(const LpMaterial *pMaterial, LwStream *pStream);
LpMaterial *LpMaterialStreamRead(LwStream *pStream);  // after the type-7 header
LpMaterialChunkInfo *_lpMaterialChunkInfoRead(LwStream *pStream, LpMaterialChunkInfo *pInfo, LwInt32 *piBytesRead);

// The right-to-render sub-chunk (0x1F) of a material's extension.
LwStream *_lpReadMaterialRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpWriteMaterialRights(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                                 LwInt32 iSize);
LwInt32 _lpSizeMaterialRights(const void *pObject, LwInt32 iOffset, LwInt32 iSize);

LwInt32 LpMaterialRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                 LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpMaterialRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                       LwPluginDataChunkWriteCallBack fpWrite,
                                       LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpMaterialSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpMaterialSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights);
LwInt32 LpMaterialGetPluginOffset(LwUInt32 uPluginID);
LwBool LpMaterialValidatePlugins(const LpMaterial *pMaterial);

void *_lpMaterialOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpMaterialClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// Material lists (for geometries and worlds).
LpMaterialList *_lpMaterialListInitialize(LpMaterialList *pList);
LpMaterialList *_lpMaterialListDeinitialize(LpMaterialList *pList);
LpMaterialList *_lpMaterialListSetSize(LpMaterialList *pList, LwInt32 iSize);  // grows to exactly iSize, never shrinks
LwInt32 _lpMaterialListAppendMaterial(LpMaterialList *pList, LpMaterial *pMaterial);  // index, -1 on failure
LwInt32 _lpMaterialListFindMaterialIndex(const LpMaterialList *pList, const LpMaterial *pMaterial);  // the last, or -1
LpMaterial *_lpMaterialListGetMaterial(const LpMaterialList *pList, LwInt32 iIndex);  // no range check
LpMaterialList *_lpMaterialListCopy(LpMaterialList *pDestination, const LpMaterialList *pSource);
LpMaterial **_lpMaterialListAlloc(LwInt32 iCount);
LwUInt32 _lpMaterialListStreamGetSize(const LpMaterialList *pList);
const LpMaterialList *_lpMaterialListStreamWrite(const LpMaterialList *pList, LwStream *pStream);
// After the type-8 header. On failure every material read so far is dropped and the list left empty.
LpMaterialList *_lpMaterialListStreamRead(LwStream *pStream, LpMaterialList *pList);
