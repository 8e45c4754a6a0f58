// The null device's record and system function, the core's one way to ask
// the device anything, and the CPU queries (nothing to report on it).

#include "SceneLib/src/LwDevice.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwNullDevice.h"
#include "SceneLib/src/plcore/LwError.h"

namespace {

// Set by the register request and handed out by _lwNullDeviceGetMemoryFunctions; null before that.
// It borrows the caller's table, which for LwEngineOpen lies inside the instance block, so the
// pointer is good only as long as that block.
const LwMemoryFunctions *s_pNullDeviceMemory = nullptr;

// What pOut, pIn and iParam mean depends on iRequest, and the casts trust the caller to match
// them. A 0 answer means "not handled here", which lets _lwDeviceSystemRequest step in with its
// defaults.
LwBool NullDeviceSystem(LwInt32 iRequest, void *pOut, void *pIn, LwInt32 iParam) {
    switch (iRequest) {
        case lwDEVICESYSTEMOPEN:
        case lwDEVICESYSTEMCLOSE:
        case lwDEVICESYSTEMSTART:
        case lwDEVICESYSTEMSTOP:
        case lwDEVICESYSTEMINITPIPELINE:
            return 1;
        // Copying the whole record also copies m_fpSystem, so later requests made on the caller's
        // record come back to this function.
        case lwDEVICESYSTEMREGISTER:
            *static_cast<LwDevice *>(pOut) = dGNullDevice;
            s_pNullDeviceMemory = static_cast<const LwMemoryFunctions *>(pIn);
            return 1;
        case lwDEVICESYSTEMSTANDARDS:
            // The placeholders the engine put in stay where the null device has nothing.
            _lwNullDeviceFillStandards(static_cast<LwStandardFunc *>(pOut), iParam);
            return 1;
        // Succeeds with a null pipe, so callers have to test the pointer as well as the result.
        case lwDEVICESYSTEMRXPIPELINEREQUESTPIPE:
            *static_cast<void **>(pOut) = nullptr;
            return 1;
        case lwDEVICESYSTEMGETID:
            *static_cast<LwUInt16 *>(pOut) = 4;
            return 1;
        // Requests 5 to 8, 10, 12 and 13 to 19 end here; of these, 13 to 18 still get a default
        // answer from _lwDeviceSystemRequest.
        default:
            return 0;
    }
}

// Render states and 2D immediate mode: accepted, nothing drawn.
LwBool NullSetRenderState(LwInt32, void *) { return 1; }
// The value behind the pointer is left untouched, so a caller sees whatever it stored there
// beforehand.
LwBool NullGetRenderState(LwInt32, void *) { return 1; }
LwBool NullIm2DRenderLine(_LwNull2DVertex *, LwInt32, LwInt32, LwInt32) { return 1; }
LwBool NullIm2DRenderTriangle(_LwNull2DVertex *, LwInt32, LwInt32, LwInt32, LwInt32) { return 1; }
LwBool NullIm2DRenderPrimitive(LwInt32, _LwNull2DVertex *, LwInt32) { return 1; }
LwBool NullIm2DRenderIndexedPrimitive(LwInt32, _LwNull2DVertex *, LwInt32, LwUInt16 *, LwInt32) { return 1; }

}  // namespace

// The initialisers follow the field order of LwDevice: gamma, system function, z-buffer near and
// far, then the callbacks. Near is the larger z value here. The empty braces null the reserved
// pointers.
LwDevice dGNullDevice = {
    1.0f, NullDeviceSystem, 65535.0f, 0.0f, NullSetRenderState, NullGetRenderState, NullIm2DRenderLine,
    NullIm2DRenderTriangle, NullIm2DRenderPrimitive, NullIm2DRenderIndexedPrimitive, {},
};

const LwMemoryFunctions *_lwNullDeviceGetMemoryFunctions() { return s_pNullDeviceMemory; }

LwDevice *_lwDeviceGetHandle() { return &dGNullDevice; }

LwBool _lwDeviceRegisterPlugin() { return 1; }

// LwEngineOpen puts this in every slot before the device fills the table, so a call through an
// unfilled slot answers 0 instead of jumping through null.
LwBool _lwStandardFuncPlaceholder(void *, void *, LwInt32) { return 0; }

// The device is asked first, and any nonzero answer is final. A 0 falls through to the defaults,
// so a device cannot veto requests 13 to 18 by answering 0: set-subsystem with index 0 still
// succeeds.
LwBool _lwDeviceSystemRequest(LwDevice *pDevice, LwInt32 iRequest, void *pOut, void *pIn, LwInt32 iParam) {
    // A record that no device filled yet (before the first open) refuses everything.
    if (pDevice->m_fpSystem) {
        if (LwBool bResult = pDevice->m_fpSystem(iRequest, pOut, pIn, iParam)) {
            return bResult;
        }
    }
    switch (iRequest) {
        case lwDEVICESYSTEMGETNUMSUBSYSTEMS:
            *static_cast<LwInt32 *>(pOut) = 1;
            return 1;
        case lwDEVICESYSTEMGETSUBSYSTEMINFO:
            // With one subsystem reported, index 0 is the sole valid one; others are refused
            // without recording an error.
            if (iParam != 0) {
                return 0;
            }
            // The copy goes through the engine's string table, so init must have run. The text
            // takes 26 bytes with its terminator and fits the 80-byte name.
            LwStringGetFunctions()->m_fpStrcpy(static_cast<LwSubSystemInfo *>(pOut)->m_aName,
                                               "Only rendering sub system");
            return 1;
        case lwDEVICESYSTEMGETCURRENTSUBSYSTEM:
            *static_cast<LwInt32 *>(pOut) = 0;
            return 1;
        case lwDEVICESYSTEMSETSUBSYSTEM:
            return iParam == 0 ? 1 : 0;
        case lwDEVICESYSTEMFINALIZESTART:
        case lwDEVICESYSTEMINITIATESTOP:
            return 1;
        default:
            // For example, asking the null device for its mode count records request 5 and answers
            // 0, which LwEngineGetNumVideoModes turns into -1.
            _lwErrorRecord(E_LW_SYSTEMREQUEST, int(iRequest));
            return 0;
    }
}

// Gives an empty name; the buffer needs room for at least the terminator.
void _lwCPUGetCPUName(LwChar *pBuffer) { pBuffer[0] = '\0'; }
// This and the three queries below are fixed answers; the processor is not probed.
LwBool _lwCPUHaveMMX() { return 0; }
LwBool _lwCPUHaveSSE() { return 0; }
LwBool _lwCPUHaveSSE2() { return 0; }
LwBool _lwCPUHave3DNow() { return 0; }
