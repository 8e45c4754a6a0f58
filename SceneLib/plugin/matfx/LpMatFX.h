// Material effects: up to two effect records per material (bump map,
// environment map, dual texture, texture-coordinate transform), the
// atomic and world-sector flag saying their geometry uses them, and the
// bumped texture a bump map derives. Nothing here draws: the effect
// pipelines are empty hooks on the null device; the plug-in keeps, streams
// and copies the data for its readers.
#pragma once

#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LpAtomic;
struct LpMaterial;
struct LpWorldSector;
struct LwFrame;
struct LwStream;
struct LwTexture;

constexpr LwUInt32 lwID_MATERIALEFFECTSPLUGIN = 0x120;

// Effect combinations (a material's `effects`).
enum LpMatFXMaterialFlags : LwInt32 {
    MatFXComboNone = 0,
    MatFXComboBumpMap = 1,
    MatFXComboEnvMap = 2,
    MatFXComboBumpEnvMap = 3,
    MatFXComboDualTexture = 4,
    MatFXComboUVTransform = 5,
    MatFXComboDualUVTransform = 6,
};

// Slot types; 3 never occurs.
enum MatFXEffectType : LwInt32 {
    MatFXEffectNull = 0,
    MatFXEffectBumpMap = 1,
    MatFXEffectEnvMap = 2,
    MatFXEffectDual = 4,
    MatFXEffectUVTransform = 5,
};

struct MatFXBumpMapData {
    LwFrame *frame;               // the light frame, not owned
    LwTexture *combinedTexture;   // the base with the bump map's mask as alpha; owned reference
    LwTexture *bumpMapTexture;    // owned reference
    LwReal coefficient;           // stored negated
    LwReal reciprocalWidth;       // 1 / width of the bumped (or base) raster, 0 when unknown
};
struct MatFXEnvMapData {
    LwFrame *frame;  // the view frame, not owned
    LwTexture *texture;
    LwReal coefficient;
    LwInt32 frameBufferAlphaOn;
};
struct MatFXDualData {
    LwTexture *texture;
    LwInt32 sourceBlend;
    LwInt32 destinationBlend;
};
struct MatFXUVAnimData {
    LwMatrix *baseUVMatrix;  // not owned
    LwMatrix *dualUVMatrix;
};

struct MatFXEffectSlot {
    union {
        MatFXBumpMapData bumpMap;
        MatFXEnvMapData envMap;
        MatFXDualData dual;
        MatFXUVAnimData uvAnim;
    } data;
    LwInt32 type;  // MatFXEffectType
};

struct lpMatFXMaterialData {
    MatFXEffectSlot data[2];
    LwInt32 effects;  // LpMatFXMaterialFlags
};

extern LwInt32 MatFXMaterialDataOffset;
extern LwInt32 MatFXAtomicDataOffset;
extern LwInt32 MatFXWorldSectorDataOffset;
extern LwInt32 _lpMatFXMaterialDataFreeListBlockSize;

LwBool LpMatFXPluginAttach();  // then the multi-texture platforms
void LpMatFXMaterialDataSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

LpMaterial *LpMatFXMaterialSetEffects(LpMaterial *pMaterial, LwInt32 iEffects);
LwInt32 LpMatFXMaterialGetEffects(const LpMaterial *pMaterial);  // 0 without a record
lpMatFXMaterialData *_lpMatFXMaterialGetData(const LpMaterial *pMaterial);
// The slot of the effect type: slot 0 first, then slot 1; null when neither has it.
MatFXEffectSlot *_lpMatFXMaterialFindSlot(const LpMaterial *pMaterial, LwInt32 iType);

LpAtomic *LpMatFXAtomicEnableEffects(LpAtomic *pAtomic);
LwBool LpMatFXAtomicQueryEffects(const LpAtomic *pAtomic);
LpWorldSector *LpMatFXWorldSectorEnableEffects(LpWorldSector *pSector);
LwBool LpMatFXWorldSectorQueryEffects(const LpWorldSector *pSector);

// Per-effect setters and getters: a material without the effect's slot is
// refused (null, or 0 from the getters).
LpMaterial *LpMatFXMaterialSetupBumpMap(LpMaterial *pMaterial, LwTexture *pTexture, LwFrame *pFrame, LwReal fCoef);
LpMaterial *LpMatFXMaterialSetBumpMapTexture(LpMaterial *pMaterial, LwTexture *pBumpTexture);
LpMaterial *LpMatFXMaterialSetBumpMapFrame(LpMaterial *pMaterial, LwFrame *pFrame);
LpMaterial *LpMatFXMaterialSetBumpMapCoefficient(LpMaterial *pMaterial, LwReal fCoef);
LwFrame *LpMatFXMaterialGetBumpMapFrame(const LpMaterial *pMaterial);
LwReal LpMatFXMaterialGetBumpMapCoefficient(const LpMaterial *pMaterial);
LwTexture *LpMatFXMaterialGetBumpMapTexture(const LpMaterial *pMaterial);
LwTexture *LpMatFXMaterialGetBumpMapBumpedTexture(const LpMaterial *pMaterial);

LpMaterial *LpMatFXMaterialSetEnvMapTexture(LpMaterial *pMaterial, LwTexture *pTexture);  // not null
LpMaterial *LpMatFXMaterialSetEnvMapFrame(LpMaterial *pMaterial, LwFrame *pFrame);
LpMaterial *LpMatFXMaterialSetEnvMapFrameBufferAlpha(LpMaterial *pMaterial, LwInt32 iOn);
LpMaterial *LpMatFXMaterialSetEnvMapCoefficient(LpMaterial *pMaterial, LwReal fCoef);
LwTexture *LpMatFXMaterialGetEnvMapTexture(const LpMaterial *pMaterial);
LwFrame *LpMatFXMaterialGetEnvMapFrame(const LpMaterial *pMaterial);
LwInt32 LpMatFXMaterialGetEnvMapFrameBufferAlpha(const LpMaterial *pMaterial);
LwReal LpMatFXMaterialGetEnvMapCoefficient(const LpMaterial *pMaterial);

LpMaterial *LpMatFXMaterialSetDualTexture(LpMaterial *pMaterial, LwTexture *pTexture);  // not null
LpMaterial *LpMatFXMaterialSetupDualTexture(LpMaterial *pMaterial, LwTexture *pTexture, LwInt32 iSrcBlend,
                                            LwInt32 iDstBlend);
LpMaterial *LpMatFXMaterialSetDualBlendModes(LpMaterial *pMaterial, LwInt32 iSrcBlend, LwInt32 iDstBlend);
LwTexture *LpMatFXMaterialGetDualTexture(const LpMaterial *pMaterial);
const LpMaterial *LpMatFXMaterialGetDualBlendModes(const LpMaterial *pMaterial, LwInt32 *piSrcBlend,
                                                   LwInt32 *piDstBlend);

LpMaterial *LpMatFXMaterialSetUVTransformMatrices(LpMaterial *pMaterial, LwMatrix *pBase, LwMatrix *pDual);
const LpMaterial *LpMatFXMaterialGetUVTransformMatrices(const LpMaterial *pMaterial, LwMatrix **ppBase,
                                                        LwMatrix **ppDual);

LwReal _lpMatFXReciprocalWidth(const LwTexture *pTexture);  // 0 for a missing texture, raster or width

// Bumped textures. The name buffer holds 32 bytes; the result has at most 30 characters.
void GenBumpedTextureName(LwChar *pOut, const LwTexture *pBase, const LwTexture *pBump);
LwTexture *_lpMatFXTextureMaskCreate(LwTexture *pBase, LwTexture *pBump);
LwTexture *_lpMatFXSetupBumpMapTexture(LwTexture *pBase, LwTexture *pBump);

// Texture records of the plug-in payloads: an int32 presence flag, then the
// texture's chunk. A texture no dictionary or reader supplies reads as none
// (*ppTexture null, result 1); a malformed record gives 0.
LwBool _lpMatFXStreamReadTexture(LwStream *pStream, LwTexture **ppTexture);
LwBool _lpMatFXStreamWriteTexture(LwStream *pStream, const LwTexture *pTexture);
LwUInt32 _lpMatFXStreamSizeTexture(const LwTexture *pTexture);

// Empty hooks of the renderer.
LwBool _lpMatFXPipelinesCreate();
LwBool _lpMatFXPipelinesDestroy();
LpAtomic *_lpMatFXPipelineAtomicSetup(LpAtomic *pAtomic);
LpWorldSector *_lpMatFXPipelineWorldSectorSetup(LpWorldSector *pSector);
LwBool _lpMatFXSetupDualRenderState(MatFXDualData *pDual, LwInt32 iState);
