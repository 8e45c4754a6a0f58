// The engine: the one global record every module reaches through
// LwEngineInstance, the init/open/start and stop/close/term lifecycle, and the
// engine's plug-in registry on which the core modules and engine plug-ins
// keep their globals.
#pragma once

#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/src/plcore/LwString.h"

struct LwCamera;
struct LpWorld;

enum LwEngineStatus : LwInt32 {
    lwENGINESTATUSIDLE = 0,
    lwENGINESTATUSINITED = 1,
    lwENGINESTATUSOPENED = 2,
    lwENGINESTATUSSTARTED = 3,
};

constexpr LwUInt32 lwENGINEFLAG_FREELISTSOFF = 0x1;

// The fixed head of the engine record; module and plug-in globals follow it
// at the offsets engineTKList handed out (reach them with _lwEngineGlobals).
struct LwGlobals {
    LwDebugHandler m_fpDebugFunction;
    LwInt32 m_iTraceState;
    LwCamera *m_pCurCamera;
    LpWorld *m_pCurWorld;
    LwUInt16 m_uRenderFrame;
    LwUInt16 m_uLightFrame;
    LwDevice m_dDevice;
    LwStandardFunc m_aStdFunc[lwSTANDARDNUMOFSTANDARD];
    LwLLLink m_lDirtyFrameList;
    LwStringFunctions m_sStringFuncs;
    LwMemoryFunctions m_sMemoryFuncs;
    void *(*m_fpFreeListAlloc)(LwFreeList *pList, LwUInt32 uHint);
    LwFreeList *(*m_fpFreeListFree)(LwFreeList *pList, void *pEntry);
    void *m_pMetrics;
    LwInt32 m_iEngineStatus;
    LwUInt32 m_uResArenaInitSize;
};

extern LwGlobals *LwEngineInstance;  // the static head until open, the instance block until close
extern LwGlobals staticGlobals;
extern LwPluginRegistry engineTKList;

// The current head: the static one before the first init.
inline LwGlobals *_lwEngineHead() { return LwEngineInstance ? LwEngineInstance : &staticGlobals; }

// Module or engine plug-in globals at iOffset in the current engine record
// (8-aligned, as every registry block is).
inline void *_lwEngineGlobals(LwInt32 iOffset) { return reinterpret_cast<LwUInt8 *>(LwEngineInstance) + iOffset; }

// Calls the device's standard function of the slot through the engine record.
inline LwBool _lwStandardCall(LwInt32 iSlot, void *pTarget, void *pSource, LwInt32 iParam) {
    return LwEngineInstance->m_aStdFunc[iSlot](pTarget, pSource, iParam);
}

struct LwEngineOpenParams {
    void *m_pDisplayID;  // handed unchanged to the device
};

LwBool LwEngineInit(const LwMemoryFunctions *pMemFuncs, LwUInt32 uFlags, LwUInt32 uResArenaSize);
LwBool LwEngineOpen(LwEngineOpenParams *pParams);
LwBool LwEngineStart();
void LwEngineStop();
LwBool LwEngineClose();
LwBool LwEngineTerm();

// Between init and open only; -1 when refused.
LwInt32 LwEngineRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpInit,
                               LwPluginObjectDestructor fpTerm);
LwInt32 LwEngineGetPluginOffset(LwUInt32 uPluginID);

LwInt32 LwEngineGetVersion();
LwInt32 _lwGetNumEngineInstances();

LwInt32 LwEngineGetNumSubSystems();
LwSubSystemInfo *LwEngineGetSubSystemInfo(LwSubSystemInfo *pInfo, LwInt32 iIndex);
LwInt32 LwEngineGetCurrentSubSystem();
LwBool LwEngineSetSubSystem(LwInt32 iIndex);
LwInt32 LwEngineGetNumVideoModes();  // -1 on failure
LwVideoMode *LwEngineGetVideoModeInfo(LwVideoMode *pMode, LwInt32 iIndex);
LwInt32 LwEngineGetCurrentVideoMode();  // -1 on failure
LwBool LwEngineSetVideoMode(LwInt32 iIndex);
LwBool LwEngineSetFocus(LwBool bFocus);
LwInt32 LwEngineGetTextureMemorySize();  // -1 on failure
LwInt32 LwEngineGetMaxTextureSize();     // -1 on failure
void *LwEngineGetMetrics();
