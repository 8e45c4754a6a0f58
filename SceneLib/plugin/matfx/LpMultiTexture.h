// Multi-texturing: per platform, a material's record of up to eight
// textures with their texture-coordinate sets and an optional named effect;
// effects are counted, kept in effect dictionaries (one current), found by
// name and loaded on demand from files named after them. Platforms 5 and 6
// register the null effect, which keeps its platform block opaque and
// writes it back unchanged.
#pragma once

#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LpMaterial;
struct LwStream;
struct LwTexture;
struct LpMTEffect;

constexpr LwUInt32 lwID_MULTITEXPLUGIN = 0x12C;
constexpr LwUInt32 lwID_MTEFFECTCHUNK = 0x20;
constexpr LwUInt32 lwID_MTEFFECTDICTCHUNK = 0x21;
constexpr LwInt32 lpMULTITEXTUREMAXTEXTURES = 8;
constexpr LwInt32 lpMTEFFECTMAXPLATFORMS = 10;
constexpr LwInt32 lpMTEFFECTNAMELENGTH = 32;

typedef LwBool (*LpMTEffectDestroyCallBack)(LpMTEffect *pEffect);
typedef LpMTEffect *(*LpMTEffectReadCallBack)(LwStream *pStream, LwInt32 iPlatform, LwUInt32 uVersion,
                                               LwUInt32 uLength);
typedef const LpMTEffect *(*LpMTEffectWriteCallBack)(const LpMTEffect *pEffect, LwStream *pStream);
typedef LwUInt32 (*LpMTEffectGetSizeCallBack)(const LpMTEffect *pEffect);

struct lpMultiTextureRegEntry {
    LwInt32 platform;
    LwInt32 materialPluginId;  // 0: not registered
    LwInt32 materialOffset;    // of the LpMultiTexture pointer in a material
    LwInt32 extraSize;         // platform bytes after each record
};

struct lpMTEffectPlatformEntry {
    LwInt32 platform;
    LpMTEffectDestroyCallBack destroy;
    LpMTEffectReadCallBack read;
    LpMTEffectWriteCallBack write;
    LpMTEffectGetSizeCallBack getSize;
};

struct LpMultiTexture {
    const lpMultiTextureRegEntry *platformEntry;
    LwUInt32 textureCount;
    LwTexture *textures[lpMULTITEXTUREMAXTEXTURES];
    LwUInt8 coords[lpMULTITEXTUREMAXTEXTURES];
    LpMTEffect *effect;
    void *platformData;  // extraSize bytes after the record, null when none
};

struct LpMTEffect {
    LwInt32 platform;  // 0: a dummy
    LwInt32 referenceCount;
    LwChar name[lpMTEFFECTNAMELENGTH];
    LwLLLink dictLink;  // null links: in no dictionary
};

// The null effect: its platform block as read, with the chunk's version.
struct LpMTNullEffect {
    LpMTEffect base;
    LwInt32 dataSize;
    LwInt32 version;
    // dataSize bytes follow
};

struct LpMTEffectDictionary {
    LwLLLink effectList;  // newest first
    LwLLLink dictLink;
};

extern lpMultiTextureRegEntry RegEntries[lpMTEFFECTMAXPLATFORMS];
extern lpMTEffectPlatformEntry EffectRegEntries[lpMTEFFECTMAXPLATFORMS];
struct LpMultiTextureModuleRecord {
    LwInt32 globalsOffset;
    LwInt32 numInstances;  // opens
};
extern LpMultiTextureModuleRecord _lpMultiTextureModule;

LwBool _lpMultiTexturePlatformPluginsAttach();
LwBool _lpMultiTexturePluginAttach();
LwBool _lpMTEffectSystemInit();
LwBool _lpMaterialRegisterMultiTexturePlugin(LwInt32 iPlatform, LwUInt32 uPluginID, LwInt32 iExtraSize);
LwBool _lpMTEffectRegisterPlatform(LwInt32 iPlatform, LpMTEffectReadCallBack fpRead, LpMTEffectWriteCallBack fpWrite,
                                   LpMTEffectGetSizeCallBack fpGetSize, LpMTEffectDestroyCallBack fpDestroy);

LwBool LpMaterialQueryMultiTexturePlatform(LwInt32 iPlatform);
LpMaterial *LpMaterialCreateMultiTexture(LpMaterial *pMaterial, LwInt32 iPlatform, LwUInt32 uTextures);
LpMaterial *LpMaterialDestroyMultiTexture(LpMaterial *pMaterial, LwInt32 iPlatform);
LpMultiTexture *LpMaterialGetMultiTexture(const LpMaterial *pMaterial, LwInt32 iPlatform);
LwUInt32 LpMultiTextureGetNumTextures(const LpMultiTexture *pMT);
LpMultiTexture *LpMultiTextureSetTexture(LpMultiTexture *pMT, LwUInt32 uIndex, LwTexture *pTexture);
LwTexture *LpMultiTextureGetTexture(const LpMultiTexture *pMT, LwUInt32 uIndex);
LpMultiTexture *LpMultiTextureSetCoords(LpMultiTexture *pMT, LwUInt32 uIndex, LwUInt8 uCoords);
LwUInt8 LpMultiTextureGetCoords(const LpMultiTexture *pMT, LwUInt32 uIndex);
LpMultiTexture *LpMultiTextureSetEffect(LpMultiTexture *pMT, LpMTEffect *pEffect);  // not null
LpMTEffect *LpMultiTextureGetEffect(const LpMultiTexture *pMT);

LpMTEffect *LpMTEffectCreateDummy();
LpMTEffect *_lpMTEffectInit(LpMTEffect *pEffect, LwInt32 iPlatform);
LpMTEffect *LpMTEffectAddRef(LpMTEffect *pEffect);
LwBool LpMTEffectDestroy(LpMTEffect *pEffect);
LpMTEffect *LpMTEffectSetName(LpMTEffect *pEffect, const LwChar *pName);
const LwChar *LpMTEffectGetName(const LpMTEffect *pEffect);
const LwChar *LpMTEffectSetPath(const LwChar *pPath);
const LwChar *LpMTEffectGetPath();
LpMTEffect *LpMTEffectFind(const LwChar *pName);  // a reference the caller releases
LpMTEffect *LpMTEffectWrite(LpMTEffect *pEffect);
LpMTEffect *LpMTEffectStreamRead(LwStream *pStream);
const LpMTEffect *LpMTEffectStreamWrite(const LpMTEffect *pEffect, LwStream *pStream);
LwUInt32 LpMTEffectStreamGetSize(const LpMTEffect *pEffect);

typedef LpMTEffect *(*LpMTEffectCallBack)(LpMTEffect *pEffect, void *pData);
typedef LpMTEffectDictionary *(*LpMTEffectDictCallBack)(LpMTEffectDictionary *pDict, void *pData);

LpMTEffectDictionary *LpMTEffectDictCreate();
LwBool LpMTEffectDictDestroy(LpMTEffectDictionary *pDict);
LpMTEffectDictionary *LpMTEffectDictAddEffect(LpMTEffectDictionary *pDict, LpMTEffect *pEffect);
LpMTEffect *LpMTEffectDictRemoveEffect(LpMTEffect *pEffect);
LpMTEffect *LpMTEffectDictFindNamedEffect(const LpMTEffectDictionary *pDict, const LwChar *pName);
LpMTEffectDictionary *LpMTEffectDictForAllEffects(LpMTEffectDictionary *pDict, LpMTEffectCallBack fpCallBack,
                                                  void *pData);
LwBool LpMTEffectDictForAllDictionaries(LpMTEffectDictCallBack fpCallBack, void *pData);
LpMTEffectDictionary *LpMTEffectDictSetCurrent(LpMTEffectDictionary *pDict);
LpMTEffectDictionary *LpMTEffectDictGetCurrent();
LpMTEffectDictionary *LpMTEffectDictStreamRead(LwStream *pStream);
const LpMTEffectDictionary *LpMTEffectDictStreamWrite(const LpMTEffectDictionary *pDict, LwStream *pStream);
LwUInt32 LpMTEffectDictStreamGetSize(const LpMTEffectDictionary *pDict);

LpMTEffect *NullEffectRead(LwStream *pStream, LwInt32 iPlatform, LwUInt32 uVersion, LwUInt32 uLength);
const LpMTEffect *NullEffectWrite(const LpMTEffect *pEffect, LwStream *pStream);
LwUInt32 NullEffectGetSize(const LpMTEffect *pEffect);
