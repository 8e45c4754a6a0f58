// The device interface: the device record, the standard function table the
// device fills, and the one way the core asks the device anything. The only
// device is the null device: it draws nothing.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct _LwNull2DVertex;

// Device requests (the system function's first argument).
enum LwDeviceSystemRequest : LwInt32 {
    lwDEVICESYSTEMOPEN = 0,
    lwDEVICESYSTEMCLOSE = 1,
    lwDEVICESYSTEMSTART = 2,
    lwDEVICESYSTEMSTOP = 3,
    lwDEVICESYSTEMREGISTER = 4,  // out: LwDevice; in: LwMemoryFunctions*
    lwDEVICESYSTEMGETNUMMODES = 5,
    lwDEVICESYSTEMGETMODEINFO = 6,
    lwDEVICESYSTEMUSEMODE = 7,
    lwDEVICESYSTEMFOCUS = 8,
    lwDEVICESYSTEMINITPIPELINE = 9,
    lwDEVICESYSTEMGETMODE = 10,
    lwDEVICESYSTEMSTANDARDS = 11,  // out: LwStandardFunc[]; parameter: slot count
    lwDEVICESYSTEMGETTEXMEMSIZE = 12,
    lwDEVICESYSTEMGETNUMSUBSYSTEMS = 13,
    lwDEVICESYSTEMGETSUBSYSTEMINFO = 14,
    lwDEVICESYSTEMGETCURRENTSUBSYSTEM = 15,
    lwDEVICESYSTEMSETSUBSYSTEM = 16,
    lwDEVICESYSTEMFINALIZESTART = 17,
    lwDEVICESYSTEMINITIATESTOP = 18,
    lwDEVICESYSTEMGETMAXTEXTURESIZE = 19,
    lwDEVICESYSTEMRXPIPELINEREQUESTPIPE = 20,
    lwDEVICESYSTEMGETID = 22,  // out: LwUInt16
};

typedef LwBool (*LwSystemFunc)(LwInt32 iRequest, void *pOut, void *pIn, LwInt32 iParam);
typedef LwBool (*LwStandardFunc)(void *pTarget, void *pSource, LwInt32 iParam);
typedef LwBool (*LwRenderStateSetFunction)(LwInt32 iState, void *pValue);
typedef LwBool (*LwRenderStateGetFunction)(LwInt32 iState, void *pValue);
typedef LwBool (*LwIm2DRenderLineFunction)(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1,
                                           LwInt32 iVert2);
typedef LwBool (*LwIm2DRenderTriangleFunction)(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1,
                                               LwInt32 iVert2, LwInt32 iVert3);
typedef LwBool (*LwIm2DRenderPrimitiveFunction)(LwInt32 iPrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices);
typedef LwBool (*LwIm2DRenderIndexedPrimitiveFunction)(LwInt32 iPrimType, _LwNull2DVertex *pVertices,
                                                       LwInt32 iNumVertices, LwUInt16 *pIndices, LwInt32 iNumIndices);

struct LwDevice {
    LwReal m_fGammaCorrection;
    LwSystemFunc m_fpSystem;
    LwReal m_fZBufferNear;
    LwReal m_fZBufferFar;
    LwRenderStateSetFunction m_fpRenderStateSet;
    LwRenderStateGetFunction m_fpRenderStateGet;
    LwIm2DRenderLineFunction m_fpIm2DRenderLine;
    LwIm2DRenderTriangleFunction m_fpIm2DRenderTriangle;
    LwIm2DRenderPrimitiveFunction m_fpIm2DRenderPrimitive;
    LwIm2DRenderIndexedPrimitiveFunction m_fpIm2DRenderIndexedPrimitive;
    void *m_apReserved[4];  // empty on the null device, called by nothing
};

// Standard function slots (the engine record's table, filled by the device at open).
enum LwStandardFunction : LwInt32 {
    lwSTANDARDNASTANDARD = 0,
    lwSTANDARDCAMERABEGINUPDATE = 1,
    lwSTANDARDRGBTOPIXEL = 2,
    lwSTANDARDPIXELTORGB = 3,
    lwSTANDARDRASTERCREATE = 4,
    lwSTANDARDRASTERDESTROY = 5,
    lwSTANDARDIMAGEGETRASTER = 6,
    lwSTANDARDRASTERSETIMAGE = 7,
    lwSTANDARDTEXTURESETRASTER = 8,
    lwSTANDARDIMAGEFINDRASTERFORMAT = 9,
    lwSTANDARDCAMERAENDUPDATE = 10,
    lwSTANDARDSETRASTERCONTEXT = 11,
    lwSTANDARDRASTERSUBRASTER = 12,
    lwSTANDARDRASTERCLEARRECT = 13,
    lwSTANDARDRASTERCLEAR = 14,
    lwSTANDARDRASTERLOCK = 15,
    lwSTANDARDRASTERUNLOCK = 16,
    lwSTANDARDRASTERRENDER = 17,
    lwSTANDARDRASTERRENDERSCALED = 18,
    lwSTANDARDRASTERRENDERFAST = 19,
    lwSTANDARDRASTERSHOWRASTER = 20,
    lwSTANDARDCAMERACLEAR = 21,
    lwSTANDARDHINTRENDERF2B = 22,
    lwSTANDARDRASTERLOCKPALETTE = 23,
    lwSTANDARDRASTERUNLOCKPALETTE = 24,
    lwSTANDARDNATIVETEXTUREGETSIZE = 25,
    lwSTANDARDNATIVETEXTUREREAD = 26,
    lwSTANDARDNATIVETEXTUREWRITE = 27,
    lwSTANDARDRASTERGETMIPLEVELS = 28,
    lwSTANDARDNUMOFSTANDARD = 29,
};

struct LwVideoMode {
    LwInt32 m_iWidth;
    LwInt32 m_iHeight;
    LwInt32 m_iDepth;
    LwInt32 m_iFlags;
};

struct LwSubSystemInfo {
    LwChar m_aName[80];
};

// The device's system function; refusals get the defaults of requests 13-18,
// every other refusal records E_LW_SYSTEMREQUEST(request) and answers 0.
LwBool _lwDeviceSystemRequest(LwDevice *pDevice, LwInt32 iRequest, void *pOut, void *pIn, LwInt32 iParam);
LwDevice *_lwDeviceGetHandle();  // the null device's static record
LwBool _lwDeviceRegisterPlugin();
LwBool _lwStandardFuncPlaceholder(void *pTarget, void *pSource, LwInt32 iParam);  // answers 0

// The null device: its static record and the memory table it kept at open.
extern LwDevice dGNullDevice;
struct LwMemoryFunctions;
const LwMemoryFunctions *_lwNullDeviceGetMemoryFunctions();

void _lwCPUGetCPUName(LwChar *pBuffer);
LwBool _lwCPUHaveMMX();
LwBool _lwCPUHaveSSE();
LwBool _lwCPUHaveSSE2();
LwBool _lwCPUHave3DNow();
