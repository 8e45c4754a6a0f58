// The engine lifecycle: init (memory, registry, core modules), open (the
// instance block and the device), start (every module's open), and back.
// Only open checks the state it starts from; the host keeps the order.

#include "SceneLib/src/LwEngine.h"

#include <cstring>

#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/LwImage.h"

// Moves one engine record through the states idle, inited, opened and started (0 to 3) and back
// down again. Init fills this static head and registers the core modules, which sizes the record.
// Open allocates a block of that size, copies the head into it and points LwEngineInstance at it;
// close copies the head back and frees the block. Start and stop run the registered constructors
// and destructors on the block, between the device's own start and stop requests. The queries at
// the end go to the device through whichever head is current.
LwGlobals staticGlobals;
// Stays null until the first init or open; _lwEngineHead covers that gap by falling back to the
// static head.
LwGlobals *LwEngineInstance = nullptr;
// Starting at the size of the head places plug-in globals behind it. The running total in
// m_iSizeOfStruct is what LwEngineOpen allocates.
LwPluginRegistry engineTKList = LwPluginRegistryMake(sizeof(LwGlobals));

namespace {

// Counts successfully opened blocks; LwEngineTerm refuses while it is not zero.
LwInt32 s_iNumInstances = 0;

// Dereferences LwEngineInstance unchecked, so callers must have set it first, as open does and
// InState verifies.
LwDevice *Device() { return &LwEngineInstance->m_dDevice; }

// Start, stop and close work on the instance block in a given state: on the
// static head they would reach module globals past its end or free it, and
// out of order they would close modules never opened or leave opened ones
// behind.
bool InState(LwInt32 iStatus) {
    // The null test has to come first, since the status is read through the pointer. A second
    // LwEngineStart, for example, finds status 3 where it wants 2 and is refused with an error.
    if (LwEngineInstance && LwEngineInstance != &staticGlobals && LwEngineInstance->m_iEngineStatus == iStatus) {
        return true;
    }
    _lwErrorRecord(E_LW_BADENGINESTATE);
    return false;
}

}  // namespace

// The status is raised as the last step, so a failure on the way leaves the engine idle and init
// can be called again. Each failure path closes what was already opened, in reverse order.
LwBool LwEngineInit(const LwMemoryFunctions *pMemFuncs, LwUInt32 uFlags, LwUInt32 uResArenaSize) {
    // A repeated init is refused without recording an error and leaves the running engine
    // untouched.
    if (_lwEngineHead()->m_iEngineStatus != lwENGINESTATUSIDLE) {
        return 0;
    }
    LwEngineInstance = &staticGlobals;
    // The flag swaps both free list functions together, because an entry must be released by the
    // counterpart of the function that allocated it.
    if (uFlags & lwENGINEFLAG_FREELISTSOFF) {
        staticGlobals.m_fpFreeListAlloc = MallocWrapper;
        staticGlobals.m_fpFreeListFree = FreeWrapper;
    } else {
        staticGlobals.m_fpFreeListAlloc = _lwFreeListAllocReal;
        staticGlobals.m_fpFreeListFree = _lwFreeListFreeReal;
    }
    staticGlobals.m_uResArenaInitSize = uResArenaSize;
    _lwStringFillTable(&staticGlobals.m_sStringFuncs);
    _lwDebugOpen();

    if (!_lwMemoryOpen(pMemFuncs)) {
        return 0;
    }
    if (!_lwPluginRegistryOpen()) {
        _lwMemoryClose();
        return 0;
    }
    for (LwInt32 i = 0; i < lwNUMCOREMODULES; ++i) {
        const LwEngineModule *pModule = _lwEngineModuleGet(i);
        // A negative result means the registry refused the module. Closing the registry then drops
        // the modules added before it too.
        if (_lwPluginRegistryAddPlugin(&engineTKList, pModule->m_iGlobalsSize, pModule->m_uPluginID,
                                       pModule->m_fpOpen, pModule->m_fpClose, nullptr) < 0) {
            _lwPluginRegistryClose();
            _lwMemoryClose();
            return 0;
        }
    }
    staticGlobals.m_iEngineStatus = lwENGINESTATUSINITED;
    return 1;
}

LwBool LwEngineOpen(LwEngineOpenParams *pParams) {
    // Without any init the static head is still idle, so the status test below rejects the call
    // instead of reading through null.
    if (!LwEngineInstance) {
        LwEngineInstance = &staticGlobals;
    }
    if (LwEngineInstance->m_iEngineStatus != lwENGINESTATUSINITED) {
        _lwErrorRecord(E_LW_BADENGINESTATE);
        return 0;
    }
    if (!pParams) {
        _lwErrorRecord(E_LW_NULLP);
        return 0;
    }
    // The size covers the head plus the globals of every plug-in registered so far. A plug-in
    // added after this point would have no room in the block.
    LwInt32 iSize = engineTKList.m_iSizeOfStruct;
    auto *pBlock = static_cast<LwGlobals *>(LwMalloc(size_t(iSize), lwMEMHINTDUR_GLOBAL));
    if (!pBlock) {
        LwEngineInstance = &staticGlobals;
        _lwErrorRecord(E_LW_NOMEM, int(iSize));
        return 0;
    }
    // Has to precede the requests below, because Device() reads the record through
    // LwEngineInstance.
    LwEngineInstance = pBlock;
    // Fills the head alone. The module globals behind it stay as allocated until LwEngineStart
    // runs their constructors.
    memcpy(pBlock, &staticGlobals, sizeof(LwGlobals));

    // Goes to the device's static record because the block's own device record may not have a
    // system function yet; this request fills it in.
    _lwDeviceSystemRequest(_lwDeviceGetHandle(), lwDEVICESYSTEMREGISTER, &pBlock->m_dDevice, &pBlock->m_sMemoryFuncs,
                           0);
    if (!_lwDeviceSystemRequest(Device(), lwDEVICESYSTEMOPEN, nullptr, pParams, 0)) {
        // The head is saved before the block goes, and the free function is taken from the static
        // copy, not from the memory being released. The status is still inited, so open can be
        // tried again.
        LwEngineInstance = &staticGlobals;
        memcpy(&staticGlobals, pBlock, sizeof(LwGlobals));
        staticGlobals.m_sMemoryFuncs.m_fpFree(pBlock);
        return 0;
    }
    // Placeholders go in before the standards request, so the device overwrites the slots it
    // supports and the rest answer 0.
    for (LwStandardFunc &fpSlot : pBlock->m_aStdFunc) {
        fpSlot = _lwStandardFuncPlaceholder;
    }
    _lwDeviceSystemRequest(Device(), lwDEVICESYSTEMSTANDARDS, pBlock->m_aStdFunc, nullptr, lwSTANDARDNUMOFSTANDARD);
    ++s_iNumInstances;
    pBlock->m_iEngineStatus = lwENGINESTATUSOPENED;
    return 1;
}

// Starts the device before the modules are constructed. On failure the status stays opened, so the
// engine can be started again or closed.
LwBool LwEngineStart() {
    if (!InState(lwENGINESTATUSOPENED)) {
        return 0;
    }
    if (!_lwDeviceSystemRequest(Device(), lwDEVICESYSTEMSTART, nullptr, nullptr, 0)) {
        return 0;
    }
    if (!_lwPluginRegistryInitObject(&engineTKList, LwEngineInstance)) {
        // The device is already running at this point, so it is stopped to match the opened status
        // that remains.
        _lwDeviceSystemRequest(Device(), lwDEVICESYSTEMSTOP, nullptr, nullptr, 0);
        return 0;
    }
    LwImageSetGamma(Device()->m_fGammaCorrection);
    // Called directly, past the defaults of _lwDeviceSystemRequest: the null device answers 0
    // here, which is ignored and records no error.
    Device()->m_fpSystem(lwDEVICESYSTEMFINALIZESTART, nullptr, nullptr, 0);
    LwEngineInstance->m_iEngineStatus = lwENGINESTATUSSTARTED;
    return 1;
}

// Mirrors LwEngineStart: the device hears that a stop is coming, the modules are torn down while
// it still runs, and then it stops.
void LwEngineStop() {
    if (!InState(lwENGINESTATUSSTARTED)) {
        return;
    }
    Device()->m_fpSystem(lwDEVICESYSTEMINITIATESTOP, nullptr, nullptr, 0);
    _lwPluginRegistryDeInitObject(&engineTKList, LwEngineInstance);
    // The status drops to opened only if the device accepts the stop, which the null device does.
    if (_lwDeviceSystemRequest(Device(), lwDEVICESYSTEMSTOP, nullptr, nullptr, 0)) {
        LwEngineInstance->m_iEngineStatus = lwENGINESTATUSOPENED;
    }
}

LwBool LwEngineClose() {
    if (!InState(lwENGINESTATUSOPENED)) {
        return 0;
    }
    // A refusal leaves the block in place and the engine opened.
    if (!_lwDeviceSystemRequest(Device(), lwDEVICESYSTEMCLOSE, nullptr, nullptr, 0)) {
        return 0;
    }
    LwGlobals *pBlock = LwEngineInstance;
    // The pointer leaves the block before it is freed, and the head is copied back so that
    // settings and the device record survive for a later open.
    LwEngineInstance = &staticGlobals;
    memcpy(&staticGlobals, pBlock, sizeof(LwGlobals));
    staticGlobals.m_sMemoryFuncs.m_fpFree(pBlock);
    --s_iNumInstances;
    // Must follow the copy, which brought the opened status over from the block.
    staticGlobals.m_iEngineStatus = lwENGINESTATUSINITED;
    return 1;
}

// Needs every opened instance closed first; otherwise it refuses without recording an error.
// Modules and memory close in the reverse of their order in init.
LwBool LwEngineTerm() {
    if (s_iNumInstances != 0) {
        return 0;
    }
    _lwPluginRegistryClose();
    _lwMemoryClose();
    staticGlobals.m_iEngineStatus = lwENGINESTATUSIDLE;
    return 1;
}

// Registration grows the record size, so it has to happen before LwEngineOpen allocates the block.
// The result is the offset to pass to _lwEngineGlobals.
LwInt32 LwEngineRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpInit,
                               LwPluginObjectDestructor fpTerm) {
    return _lwPluginRegistryAddPlugin(&engineTKList, iSize, uPluginID, fpInit, fpTerm, nullptr);
}

LwInt32 LwEngineGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&engineTKList, uPluginID);
}

LwInt32 LwEngineGetVersion() { return LwInt32(lwLIBRARYCURRENTVERSION); }

LwInt32 _lwGetNumEngineInstances() { return s_iNumInstances; }

// Asks the system function directly, so a missing function or a refusal gives 1 without passing
// through _lwDeviceSystemRequest.
LwInt32 LwEngineGetNumSubSystems() {
    LwInt32 iCount = 0;
    LwSystemFunc fpSystem = _lwEngineHead()->m_dDevice.m_fpSystem;
    return fpSystem && fpSystem(lwDEVICESYSTEMGETNUMSUBSYSTEMS, &iCount, nullptr, 0) ? iCount : 1;
}

LwSubSystemInfo *LwEngineGetSubSystemInfo(LwSubSystemInfo *pInfo, LwInt32 iIndex) {
    // The default answer copies through the string table, filled by init.
    if (_lwEngineHead()->m_iEngineStatus == lwENGINESTATUSIDLE) {
        _lwErrorRecord(E_LW_BADENGINESTATE);
        return nullptr;
    }
    // Returns the caller's own buffer on success. With the null device, index 0 fills in the
    // default name and any other index gives null.
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETSUBSYSTEMINFO, pInfo, nullptr,
                                  iIndex)
               ? pInfo
               : nullptr;
}

// Falls back to index 0, matching the single subsystem reported above.
LwInt32 LwEngineGetCurrentSubSystem() {
    LwInt32 iIndex = 0;
    LwSystemFunc fpSystem = _lwEngineHead()->m_dDevice.m_fpSystem;
    return fpSystem && fpSystem(lwDEVICESYSTEMGETCURRENTSUBSYSTEM, &iIndex, nullptr, 0) ? iIndex : 0;
}

// Works before open too: with no system function in the head, the default accepts index 0 and
// refuses the rest.
LwBool LwEngineSetSubSystem(LwInt32 iIndex) {
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMSETSUBSYSTEM, nullptr, nullptr, iIndex);
}

// The -1 keeps a refused request apart from a device that reports zero modes.
LwInt32 LwEngineGetNumVideoModes() {
    LwInt32 iCount = 0;
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETNUMMODES, &iCount, nullptr, 0)
               ? iCount
               : -1;
}

// On null the contents of pMode are not to be relied on; the null device refuses this request for
// every index.
LwVideoMode *LwEngineGetVideoModeInfo(LwVideoMode *pMode, LwInt32 iIndex) {
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETMODEINFO, pMode, nullptr, iIndex)
               ? pMode
               : nullptr;
}

LwInt32 LwEngineGetCurrentVideoMode() {
    LwInt32 iMode = 0;
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETMODE, &iMode, nullptr, 0) ? iMode
                                                                                                           : -1;
}

LwBool LwEngineSetVideoMode(LwInt32 iIndex) {
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMUSEMODE, nullptr, nullptr, iIndex);
}

// The flag travels in the integer parameter; the null device does not handle this request, so it
// records an error and answers 0.
LwBool LwEngineSetFocus(LwBool bFocus) {
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMFOCUS, nullptr, nullptr, bFocus);
}

LwInt32 LwEngineGetTextureMemorySize() {
    LwInt32 iSize = 0;
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETTEXMEMSIZE, &iSize, nullptr, 0)
               ? iSize
               : -1;
}

LwInt32 LwEngineGetMaxTextureSize() {
    LwInt32 iSize = 0;
    return _lwDeviceSystemRequest(&_lwEngineHead()->m_dDevice, lwDEVICESYSTEMGETMAXTEXTURESIZE, &iSize, nullptr, 0)
               ? iSize
               : -1;
}

void *LwEngineGetMetrics() { return _lwEngineHead()->m_pMetrics; }
