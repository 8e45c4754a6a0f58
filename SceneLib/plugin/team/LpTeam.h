// Teams: many similar characters (players) drawn from one shared dictionary
// of body parts (elements, up to five levels of detail and two shadow
// versions each). From the active players a team builds, per element, the
// (matrix, player) lists to draw it with; team materials give a material
// per-team and per-player textures and colours; teams and their
// dictionaries stream. Nothing is drawn here: the render hooks are empty on
// the null device, and LpTeamRender only updates levels and render flags.
#pragma once

#include <cstdint>

#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LpAtomic;
struct LpMaterial;
struct LpSkin;
struct LwCamera;
struct LwFrame;
struct LwStream;
struct LwTexture;
struct LxPipeline;

constexpr LwUInt32 lwID_TEAMPLUGIN = 0x124;
constexpr LwUInt32 lwID_TEAMCHUNK = 0x1C;
constexpr LwUInt32 lwID_TEAMDICTIONARYCHUNK = 0x22;
constexpr LwInt32 lpTEAMELEMENTLEVELS = 7;  // 0-4 levels of detail, 5-6 shadow versions
constexpr LwInt32 lpTEAMMAXSHADOWCASTERS = 4;

enum LpTeamElementType : LwInt32 {
    lpTEAMELEMENTSTATIC = 0x1,   // attached to one bone
    lpTEAMELEMENTSKINNED = 0x2,  // skinned to the whole hierarchy
    lpTEAMELEMENTTHIRD = 0x4,    // no render group of its own
};

enum LpTeamPlayerFlag : LwInt32 {
    lpTEAMPLAYERACTIVE = 0x1,
    lpTEAMPLAYERRENDERED = 0x2,
    lpTEAMPLAYERSHADOWS = 0x4,
    lpTEAMPLAYERCLIP = 0x10,  // set by the host; read by LpTeamRender
};

struct TeamElementRecord {
    LpAtomic *levelAtomics[lpTEAMELEMENTLEVELS];
    LwInt32 type;
    LwInt32 userCount;  // players whose slot holds it, active or not
};

struct LpTeamDictionary {
    LwUInt32 elementCount;
    TeamElementRecord *elements;
    LwInt32 *groupIndex;  // render-group number of each element
};

struct LpTeamPlayerRecord;
typedef LpTeamPlayerRecord LpTeamPlayer;
struct LpTeam;

struct TeamRenderItem {
    const LwMatrix *matrix;
    LpTeamPlayer *player;
};
struct TeamRenderGroup {
    LwUInt32 capacity;
    LwUInt32 count;
    TeamElementRecord *element;
    TeamRenderItem *items;
};

// The caller's shadow record: what the shadow calculation reads, then two
// words of the caller's own.
struct LpTeamShadows {
    LwFrame *casterFrames[lpTEAMMAXSHADOWCASTERS];
    LwReal casterValues[lpTEAMMAXSHADOWCASTERS];
    LwFrame *lightFrame;
    LwInt32 casterCount;
    LwInt32 userData[2];  // never read here
};

struct LpTeamShadowRenderData {
    LwV3d lightDirection;  // in the player's space
    LwV3d lightPosition;
    LwV3d casterOffsets[lpTEAMMAXSHADOWCASTERS];
    LwV3d lightWorldUp;
    LwV3d lightWorldPosition;
    LwReal projections[lpTEAMMAXSHADOWCASTERS][3];
    LwReal casterValues[lpTEAMMAXSHADOWCASTERS];
    LwInt32 casterCount;
    LwInt32 clipMask;
};

typedef LwInt32 (*LpTeamPlayerRenderCallBack)(void *pContext, LwInt32 iPlayer, LpAtomic *pAtomic, void *pData);

struct LpTeamPlayerRecord {
    LpTeamShadowRenderData shadowData;
    LwInt32 clip;  // 0 culled, 1 visible, 3 visible and clipped
    const LpTeamShadows *shadows;
    LwSphere playerSphere;  // in the hierarchy frame's space
    LwInt32 flags;          // LpTeamPlayerFlag
    LwInt32 elementTypes;
    LwInt32 lodIndex;
    LwInt32 lodEachRender;
    LpTeam *team;
    LwInt32 *elements;  // elementCount dictionary indices, -1 empty
    LwFrame *hierarchyFrame;
    struct {
        void *raw;
        LwMatrix *matrices;  // 16-aligned inside raw
        LwInt32 count;
    } matrixCache;
    LpTeamPlayerRenderCallBack beforeRenderCallBack;
    LpTeamPlayerRenderCallBack afterRenderCallBack;
    void *renderCallBackData;
    uint64_t hostWord;  // never read or written here
};

typedef LwInt32 (*LpTeamLODCallBack)(LpTeam *pTeam, LwInt32 iPlayer, void *pData);
typedef LwInt32 (*LpTeamCameraTestSphere)(void *pA, void *pB, LwCamera *pCamera, const LwSphere *pSphere);

struct LpTeam {
    LwLLLink link;
    LwInt32 lockFlags;
    LwUInt32 elementCount;
    LwUInt32 playerCount;
    LwInt32 optimized;
    LwInt32 staticValid;
    LwUInt32 staticGroupCount;
    TeamRenderGroup *staticGroups;
    LwInt32 skinnedValid;
    LwUInt32 skinnedGroupCount;
    TeamRenderGroup *skinnedGroups;
    LpSkin *firstSkin;
    LwInt32 thirdValid;
    LwCamera *lodCamera;
    LwReal lodFarRange;
    LwReal lodScale;
    LpTeamLODCallBack lodCallBack;
    void *lodCallBackData;
    LpTeamDictionary *dictionary;  // not owned
    void *workBlock;               // owned
    LpTeamPlayer *players;
    const LpTeamShadows *shadows;
    LpTeamCameraTestSphere testSphereCallBack;
    void *testSphereData;
    void *persistentLights;
    void *persistentLightsAux;
    LwInt32 persistentLightsCount;
};

// Teams.
LwBool LpTeamPluginAttach();
LpTeam *LpTeamCreate(LwUInt32 uPlayers, LwUInt32 uElements);
LwBool LpTeamDestroy(LpTeam *pTeam);  // the dictionary stays
LpTeam *LpTeamSetDictionary(LpTeam *pTeam, LpTeamDictionary *pDict);
LpTeamDictionary *LpTeamGetDictionary(const LpTeam *pTeam);
LwUInt32 LpTeamGetNumberOfPlayers(const LpTeam *pTeam);
LwUInt32 LpTeamGetNumberOfElements(const LpTeam *pTeam);
LpTeamPlayer *LpTeamGetPlayer(const LpTeam *pTeam, LwUInt32 uPlayer);  // null beyond the team
LpTeam *LpTeamLock(LpTeam *pTeam, LwInt32 iFlags);
LpTeam *LpTeamUnlock(LpTeam *pTeam);  // the team when it had 0x10 or rebuilt, else null
LpTeam *LpTeamRender(LpTeam *pTeam, LwInt32 iFlags);
LpTeam *LpTeamSetLODCamera(LpTeam *pTeam, LwCamera *pCamera);
LwCamera *LpTeamGetLODCamera(const LpTeam *pTeam);
LpTeam *LpTeamSetLODFarRange(LpTeam *pTeam, LwReal fFarRange);
LwReal LpTeamGetLODFarRange(const LpTeam *pTeam);
LpTeam *LpTeamSetLODCallBack(LpTeam *pTeam, LpTeamLODCallBack fpCallBack, void *pData);
const LpTeam *LpTeamGetLODCallBack(const LpTeam *pTeam, LpTeamLODCallBack *pfpCallBack, void **ppData);
LpTeam *LpTeamSetCameraTestSphereCallBack(LpTeam *pTeam, LpTeamCameraTestSphere fpCallBack, void *pData);
const LpTeam *LpTeamGetCameraTestSphereCallBack(const LpTeam *pTeam, LpTeamCameraTestSphere *pfpCallBack,
                                                void **ppData);
LpTeam *LpTeamSetPersistentLights(LpTeam *pTeam, void *pLights, void *pAux);
const LpTeam *LpTeamGetPersistentLights(const LpTeam *pTeam, void **ppLights, void **ppAux);
LpTeam *LpTeamSetShadows(LpTeam *pTeam, const LpTeamShadows *pShadows);
const LpTeamShadows *LpTeamGetShadows(const LpTeam *pTeam);

// Players. Indices beyond the team or dictionary are refused (null, or -1 from GetElement).
LpTeamPlayer *LpTeamPlayerSetElement(LpTeamPlayer *pPlayer, LwUInt32 uSlot, LwInt32 iElement);
LwInt32 LpTeamPlayerGetElement(const LpTeamPlayer *pPlayer, LwUInt32 uSlot);
LpTeamPlayer *LpTeamPlayerSetHierarchyFrame(LpTeamPlayer *pPlayer, LwFrame *pFrame);
LwFrame *LpTeamPlayerGetHierarchyFrame(const LpTeamPlayer *pPlayer);
LpTeamPlayer *LpTeamPlayerSetActivity(LpTeamPlayer *pPlayer, LwInt32 iActive);
LwInt32 LpTeamPlayerGetActivity(const LpTeamPlayer *pPlayer);
LpTeamPlayer *LpTeamPlayerSetRenderCallBack(LpTeamPlayer *pPlayer, LpTeamPlayerRenderCallBack fpBefore,
                                            LpTeamPlayerRenderCallBack fpAfter, void *pData);
const LpTeamPlayer *LpTeamPlayerGetRenderCallBack(const LpTeamPlayer *pPlayer, LpTeamPlayerRenderCallBack *pfpBefore,
                                                  LpTeamPlayerRenderCallBack *pfpAfter, void **ppData);
LwSphere *LpTeamPlayerGetBoundingSphere(LpTeamPlayer *pPlayer);
LpTeamPlayer *LpTeamPlayerSetShadows(LpTeamPlayer *pPlayer, LwInt32 iOn);
LwInt32 LpTeamPlayerGetShadows(const LpTeamPlayer *pPlayer);
LpTeamPlayer *LpTeamPlayerSetCurrentLOD(LpTeamPlayer *pPlayer, LwInt32 iLOD);
LwInt32 LpTeamPlayerGetCurrentLOD(const LpTeamPlayer *pPlayer);
LpTeamPlayer *LpTeamPlayerSetSyncLODPerFrame(LpTeamPlayer *pPlayer, LwInt32 iSync);
LwInt32 LpTeamPlayerGetSyncLODPerFrame(const LpTeamPlayer *pPlayer);

// Dictionaries.
LpTeamDictionary *LpTeamDictionaryCreate(LwUInt32 uElements);
LwBool LpTeamDictionaryDestroy(LpTeamDictionary *pDict);
LpTeamDictionary *LpTeamDictionarySetElement(LpTeamDictionary *pDict, LpAtomic *pAtomic, LwInt32 iType,
                                             LwUInt32 uElement);
LpTeamDictionary *LpTeamDictionarySetLODElement(LpTeamDictionary *pDict, LpAtomic *pAtomic, LwInt32 iType,
                                                LwUInt32 uLevel, LwUInt32 uElement);
LpAtomic *LpTeamDictionaryGetElement(const LpTeamDictionary *pDict, LwUInt32 uElement);
LpAtomic *LpTeamDictionaryGetLODElement(const LpTeamDictionary *pDict, LwUInt32 uElement, LwUInt32 uLevel);
LwUInt32 LpTeamDictionaryGetNumOfElements(const LpTeamDictionary *pDict);
LpTeamDictionary *LpTeamDictionaryInstance(LpTeamDictionary *pDict);

// Internal, exposed for the stream code and the tests.
LpTeamPlayer *_lpTeamDictionarySetElement(LpTeamPlayer *pPlayer, LwUInt32 uSlot, LwInt32 iElement);
LpTeam *_lpTeamOptimizeCreate(LpTeam *pTeam, LwInt32 iFlags);
LpTeam *_lpTeamOptimizeDestroy(LpTeam *pTeam, LwInt32 iFlags);
LpTeam *_lpTeamSetElementTypeOptimized(LpTeam *pTeam, LwInt32 iFlags, LwInt32 iIgnored, LwInt32 iValue);
LwInt32 _lpTeamLODNumOf(const LpTeamDictionary *pDict, LwUInt32 uElement);
LwBool _lpTeamMatFXEffectsEnabled(const LpAtomic *pAtomic);
LwInt32 _lpTeamPlayerLODDefaultSelectLODCallBack(LpTeam *pTeam, LwInt32 iPlayer, void *pData);
LwInt32 _lpTeamCameraCustomTestSphere(void *pA, void *pB, LwCamera *pCamera, const LwSphere *pSphere);
LwUInt32 _lpTeamGetNumberOfTeams();

// Team materials: per team a team texture, per player a
// texture, a dual texture and a colour.
LpMaterial *LpTeamMaterialSetTeamTexture(LpMaterial *pMaterial, const LpTeam *pTeam, LwTexture *pTexture);
LwTexture *LpTeamMaterialGetTeamTexture(const LpMaterial *pMaterial, const LpTeam *pTeam);
LpMaterial *LpTeamMaterialSetPlayerTexture(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer, LwTexture *pTexture);
LwTexture *LpTeamMaterialGetPlayerTexture(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer);
LpMaterial *LpTeamMaterialSetPlayerDualTexture(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer,
                                               LwTexture *pTexture);
LwTexture *LpTeamMaterialGetPlayerDualTexture(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer);
LpMaterial *LpTeamMaterialSetPlayerColor(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer, const LwRGBA *pColor);
const LwRGBA *LpTeamMaterialGetPlayerColor(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer);

struct TeamMaterialTeamExt {
    const LpTeam *team;
    LwTexture *teamTexture;  // counted (a read one has no other owner)
    LwUInt32 textureCount;   // players, doubled for a dual-texture material
    LwTexture **playerTextures;  // player i at i, its dual texture at textureCount - 1 - i
    LwRGBA *playerColors;        // in the same block as playerTextures
};
struct TeamMaterialExt {
    LwUInt32 teamCount;
    TeamMaterialTeamExt *teams;
};
extern LwInt32 TeamMaterialDataOffset;
TeamMaterialTeamExt *TeamMaterialSetupMaterial(LpMaterial *pMaterial, const LpTeam *pTeam);
TeamMaterialExt *_lpTeamMaterialGetExt(const LpMaterial *pMaterial);
void _lpTeamMaterialForgetTeam(const LpTeam *pTeam);  // drops the team's entries from every material
void *_lpTeamMaterialConstructor(void *pMaterial, LwInt32 iOffset, LwInt32 iSize);
void *_lpTeamMaterialDestructor(void *pMaterial, LwInt32 iOffset, LwInt32 iSize);
void *_lpTeamMaterialCopy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);

// Render side, with no caller in this program.
typedef LwBool (*LpTeamPipeOpenCallBack)();
typedef LwBool (*LpTeamPipeCloseCallBack)();
struct PipeData {
    LxPipeline *pipeline;
    LpTeamPipeOpenCallBack open;
    LpTeamPipeCloseCallBack close;
};
constexpr LwInt32 lpTEAMPIPEDEFINITIONS = 10;
extern PipeData _lpTeamPipeDefinitions[lpTEAMPIPEDEFINITIONS];
LwInt32 _lpTeamPipeAddPipeDefinition(LxPipeline *pPipeline, LpTeamPipeOpenCallBack fpOpen,
                                     LpTeamPipeCloseCallBack fpClose);
LwBool _lpTeamPipeRemovePipeDefinition(LwInt32 iIndex);
// The atomic's pipeline field carries the pipe definition it draws with.
LpAtomic *_lpTeamPlayerRenderAtomic(LpAtomic *pAtomic, void *pContext, LpTeamPlayer *pPlayer);
LpAtomic *_lpTeamShadowRenderAtomic(LpAtomic *pAtomic, void *pShadowData);
LpAtomic *_lpTeamAtomicSetFrame(LpAtomic *pAtomic, LwFrame *pFrame);
LwInt32 _lpTeamShadowCalcRenderData(LpTeamPlayer *pPlayer);
void _lpTeamPipeResetLastDefinition();

// Streams.
LpTeamDictionary *LpTeamDictionaryStreamRead(LwStream *pStream);
const LpTeamDictionary *LpTeamDictionaryStreamWrite(const LpTeamDictionary *pDict, LwStream *pStream);
LwUInt32 LpTeamDictionaryStreamGetSize(const LpTeamDictionary *pDict);
LpTeam *LpTeamStreamRead(LwStream *pStream, LpTeamDictionary *pDict);
const LpTeam *LpTeamStreamWrite(const LpTeam *pTeam, LwStream *pStream);
LwUInt32 LpTeamStreamGetSize(const LpTeam *pTeam);
