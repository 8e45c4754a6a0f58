// Textures (a raster with a name, a mask name, sampling modes and a
// reference count) and texture dictionaries, one of them current. Lookup by
// name goes through replaceable find and read callbacks; the default reader
// builds a raster and its mip levels from image files.
#pragma once

#include "SceneLib/src/LwObject.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwRaster;
struct LwImage;
struct LwStream;
struct LwTexDictionary;

constexpr LwInt32 lwTEXTURENAMELENGTH = 32;

struct LwTexture {
    LwRaster *raster;  // first: the device stores it here
    LwTexDictionary *dictionary;
    LwLLLink dictionaryLink;
    LwChar name[lwTEXTURENAMELENGTH];
    LwChar maskName[lwTEXTURENAMELENGTH];
    LwUInt32 samplingModes;  // bits 0-7 filter, 8-11 U addressing, 12-15 V addressing
    LwInt32 referenceCount;
};

struct LwTexDictionary {
    ObjectHeader object;   // objectType 6
    LwLLLink textureList;  // newest first
    LwLLLink dictionaryLink;
};

constexpr LwUInt8 lwTEXDICTIONARY = 6;

typedef LwTexture *(*LwTextureCallBackRead)(const LwChar *pName, const LwChar *pMaskName);
typedef LwTexture *(*LwTextureCallBackFind)(const LwChar *pName);
typedef LwTexture *(*LwTextureCallBack)(LwTexture *pTexture, void *pData);
typedef LwTexDictionary *(*LwTexDictionaryCallBack)(LwTexDictionary *pDict, void *pData);
typedef LwRaster *(*LwTextureCallBackMipmapGeneration)(LwRaster *pRaster, LwImage *pImage);
typedef LwBool (*LwTextureCallBackMipmapName)(LwChar *pName, LwChar *pMaskName, LwUInt8 uMipLevel,
                                              LwInt32 iFormat);

extern LwPluginRegistry textureTKList;
extern LwPluginRegistry texDictTKList;
extern LwInt32 textureModule;

LwTexture *LwTextureCreate(LwRaster *pRaster);
LwBool LwTextureDestroy(LwTexture *pTexture);  // the last reference frees it and its raster
LwTexture *LwTextureAddRef(LwTexture *pTexture);
LwTexture *LwTextureSetName(LwTexture *pTexture, const LwChar *pName);  // keeps 31 characters
LwTexture *LwTextureSetMaskName(LwTexture *pTexture, const LwChar *pMaskName);
LwChar *LwTextureGetName(LwTexture *pTexture);
LwChar *LwTextureGetMaskName(LwTexture *pTexture);
LwRaster *LwTextureGetRaster(const LwTexture *pTexture);
LwTexDictionary *LwTextureGetDictionary(const LwTexture *pTexture);
LwTexture *LwTextureSetRaster(LwTexture *pTexture, LwRaster *pRaster);  // the old raster is not destroyed
LwTexture *LwTextureSetFilterMode(LwTexture *pTexture, LwInt32 iFilter);
LwInt32 LwTextureGetFilterMode(const LwTexture *pTexture);
LwTexture *LwTextureSetAddressingU(LwTexture *pTexture, LwInt32 iAddressing);
LwTexture *LwTextureSetAddressingV(LwTexture *pTexture, LwInt32 iAddressing);
LwTexture *LwTextureSetAddressing(LwTexture *pTexture, LwInt32 iAddressing);
LwInt32 LwTextureGetAddressingU(const LwTexture *pTexture);
LwInt32 LwTextureGetAddressingV(const LwTexture *pTexture);
LwInt32 LwTextureGetAddressing(const LwTexture *pTexture);  // 0 when U and V differ

LwTexture *LwTextureRead(const LwChar *pName, const LwChar *pMaskName);
LwBool LwTextureSetFindCallBack(LwTextureCallBackFind fpCallBack);
LwTextureCallBackFind LwTextureGetFindCallBack();
LwBool LwTextureSetReadCallBack(LwTextureCallBackRead fpCallBack);
LwTextureCallBackRead LwTextureGetReadCallBack();
LwBool LwTextureSetMipmapping(LwBool bEnable);
LwBool LwTextureGetMipmapping();
LwBool LwTextureSetAutoMipmapping(LwBool bEnable);
LwBool LwTextureGetAutoMipmapping();
LwBool _lwTextureSetAutoMipMapState(LwInt32 iState);
LwInt32 _lwTextureGetAutoMipMapState();
LwBool LwTextureSetMipmapGenerationCallBack(LwTextureCallBackMipmapGeneration fpCallBack);
LwTextureCallBackMipmapGeneration LwTextureGetMipmapGenerationCallBack();
LwBool LwTextureSetMipmapNameCallBack(LwTextureCallBackMipmapName fpCallBack);
LwTextureCallBackMipmapName LwTextureGetMipmapNameCallBack();
LwBool LwTextureRasterGenerateMipmaps(LwRaster *pRaster, LwImage *pImage);
LwBool LwTextureGenerateMipmapName(LwChar *pName, LwChar *pMaskName, LwUInt8 uMipLevel, LwInt32 iFormat);

LwTexDictionary *LwTexDictionaryCreate();
LwBool LwTexDictionaryDestroy(LwTexDictionary *pDict);  // members it does not free are detached
LwTexture *LwTexDictionaryAddTexture(LwTexDictionary *pDict, LwTexture *pTexture);
LwTexture *LwTexDictionaryRemoveTexture(LwTexture *pTexture);
LwTexture *LwTexDictionaryFindNamedTexture(LwTexDictionary *pDict, const LwChar *pName);  // a-z folded
LwTexDictionary *LwTexDictionaryForAllTextures(LwTexDictionary *pDict, LwTextureCallBack fpCallBack, void *pData);
LwBool LwTexDictionaryForAllTexDictionaries(LwTexDictionaryCallBack fpCallBack, void *pData);
LwTexDictionary *LwTexDictionaryGetCurrent();
LwTexDictionary *LwTexDictionarySetCurrent(LwTexDictionary *pDict);

LwUInt32 LwTextureStreamGetSize(const LwTexture *pTexture);
const LwTexture *LwTextureStreamWrite(const LwTexture *pTexture, LwStream *pStream);
LwTexture *LwTextureStreamRead(LwStream *pStream);  // after the type-6 header
// The same read; when it gives null, *pbMissed says whether the chunk was
// whole and only its texture missing (no dictionary or reader supplied it),
// as opposed to malformed. The answer does not rest on the error record,
// which keeps an earlier caller's error rather than the miss.
LwTexture *_lwTextureStreamReadOrMiss(LwStream *pStream, LwBool *pbMissed);
struct LwTextureChunkInfo {
    LwInt32 filtering, addressingU, addressingV;
};
LwStream *_lwTextureChunkInfoRead(LwStream *pStream, LwTextureChunkInfo *pInfo, LwInt32 *piBytesRead);
LwUInt32 LwTexDictionaryStreamGetSize(const LwTexDictionary *pDict);
const LwTexDictionary *LwTexDictionaryStreamWrite(const LwTexDictionary *pDict, LwStream *pStream);
LwTexDictionary *LwTexDictionaryStreamRead(LwStream *pStream);  // after the type-22 header

LwInt32 LwTextureRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwTextureRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                      LwPluginDataChunkWriteCallBack fpWrite,
                                      LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LwTextureSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LwTextureGetPluginOffset(LwUInt32 uPluginID);
LwBool LwTextureValidatePlugins(const LwTexture *pTexture);
LwInt32 LwTexDictionaryRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                      LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwTexDictionaryRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                            LwPluginDataChunkWriteCallBack fpWrite,
                                            LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LwTexDictionarySetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LwTexDictionaryGetPluginOffset(LwUInt32 uPluginID);
LwBool LwTexDictionaryValidatePlugins(const LwTexDictionary *pDict);
LwBool LwTextureSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwBool LwTexDictionarySetFreeListCreateParams(LwInt32 iEntriesPerBlock);

void *_lwTextureOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwTextureClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// The defaults the module installs.
LwTexture *TextureDefaultFind(const LwChar *pName);
LwTexture *TextureDefaultRead(const LwChar *pName, const LwChar *pMaskName);
LwRaster *TextureRasterDefaultBuildMipmaps(LwRaster *pRaster, LwImage *pImage);
LwBool TextureDefaultMipmapName(LwChar *pName, LwChar *pMaskName, LwUInt8 uMipLevel, LwInt32 iFormat);
