// The error record (one pending error per thread, first error wins), the error
// codes with their texts, the diagnostic buffers and the debug handler.
// Nothing here allocates: errors must be recordable when memory is gone.
#pragma once

#include <cstdarg>

#include "SceneLib/src/plcore/LwTypes.h"

struct LwError {
    LwInt32 m_iPluginID;  // 0 for common codes, 0x1B7 for core codes
    LwInt32 m_iErrorCode;  // 0x80000000 when empty
};

constexpr LwInt32 lwCOREPLUGINID = 0x1B7;
constexpr LwInt32 lwERRORCOMMON = LwInt32(0x80000000u);

// Common codes: bit 31 set, plug-in id 0; the low bits index the common table.
constexpr LwInt32 E_LW_NOERROR = LwInt32(0x80000000u + 0);
constexpr LwInt32 E_LW_BADENGINESTATE = LwInt32(0x80000000u + 1);
constexpr LwInt32 E_LW_BADOPEN = LwInt32(0x80000000u + 2);            // (const char* name)
constexpr LwInt32 E_LW_BADPARAM = LwInt32(0x80000000u + 3);           // (const char* what)
constexpr LwInt32 E_LW_BADVERSION = LwInt32(0x80000000u + 4);
constexpr LwInt32 E_LW_DEBUGSTACK = LwInt32(0x80000000u + 5);
constexpr LwInt32 E_LW_DEFAULTPIPELINECREATION = LwInt32(0x80000000u + 6);  // (const char*)
constexpr LwInt32 E_LW_FRAMENOMATRIX = LwInt32(0x80000000u + 7);
constexpr LwInt32 E_LW_INVIMAGEDEPTH = LwInt32(0x80000000u + 8);
constexpr LwInt32 E_LW_INVIMAGEFORMAT = LwInt32(0x80000000u + 9);
constexpr LwInt32 E_LW_INVIMAGEMASK = LwInt32(0x80000000u + 10);
constexpr LwInt32 E_LW_INVIMAGESIZE = LwInt32(0x80000000u + 11);
constexpr LwInt32 E_LW_INVRASTERDEPTH = LwInt32(0x80000000u + 12);
constexpr LwInt32 E_LW_INVRASTERFORMAT = LwInt32(0x80000000u + 13);
constexpr LwInt32 E_LW_INVRASTERLOCKREQ = LwInt32(0x80000000u + 14);
constexpr LwInt32 E_LW_INVRASTERMIPLEVEL = LwInt32(0x80000000u + 15);
constexpr LwInt32 E_LW_INVRASTERSIZE = LwInt32(0x80000000u + 16);
constexpr LwInt32 E_LW_INVRASTERUNLOCKREQ = LwInt32(0x80000000u + 17);
constexpr LwInt32 E_LW_NOFRAME = LwInt32(0x80000000u + 18);
constexpr LwInt32 E_LW_NOMEM = LwInt32(0x80000000u + 19);             // (int bytes)
constexpr LwInt32 E_LW_NOMIPMAPGENERATIONCALLBACK = LwInt32(0x80000000u + 20);
constexpr LwInt32 E_LW_NOTSSEENABLEDCPU = LwInt32(0x80000000u + 21);
constexpr LwInt32 E_LW_NULLP = LwInt32(0x80000000u + 22);
constexpr LwInt32 E_LW_PLUGININIT = LwInt32(0x80000000u + 23);
constexpr LwInt32 E_LW_PLUGINNOTINIT = LwInt32(0x80000000u + 24);
constexpr LwInt32 E_LW_RANGE = LwInt32(0x80000000u + 25);
constexpr LwInt32 E_LW_READ = LwInt32(0x80000000u + 26);
constexpr LwInt32 E_LW_REDUNDANT_FUNCTION = LwInt32(0x80000000u + 27);
constexpr LwInt32 E_LW_WRITE = LwInt32(0x80000000u + 28);
constexpr LwInt32 E_LX_MESHES_RANGES_OVERLAP = LwInt32(0x80000000u + 29);  // (void* stream, const char* type)
constexpr LwInt32 E_LW_STRING_TRUNCATION = LwInt32(0x80000000u + 30);      // (const char*, int, int, int)
constexpr LwInt32 lwERRORCOMMONCOUNT = 31;

// Core codes: bit 31 clear, recorded with plug-in id 0x1B7.
enum LwCoreError : LwInt32 {
    E_LW_BADWINDOW, E_LW_CHUNKTYPEGET, E_LW_DEVICEERROR, E_LW_DEVICEOPEN, E_LW_DEVICESTART,
    E_LW_ENDOFSTREAM, E_LW_FRAMEDESTROYSTATIC, E_LW_FRAMEBUFFERMISMATCH, E_LW_FREELISTFREED,
    E_LW_FREELISTINVADDRESS, E_LW_FREELISTINVMEMBOUND, E_LW_FREELISTTRASH,
    E_LW_INSUFFICIENTRESOURCES,  // (int bytes)
    E_LW_INVSTREAMACCESSTYPE, E_LW_INVSTREAMTYPE, E_LW_NEGCLIPPLANE, E_LW_NOCAMERA,
    E_LW_NOFRAMEBUFFER, E_LW_NOPARENT, E_LW_RASTERRECT, E_LW_RASTERSTACK, E_LW_RASTERSTACKEMPTY,
    E_LW_READTEXMASK,            // (const char* texture, const char* mask)
    E_LW_STREAMOPEN,
    E_LW_SYSTEMREQUEST,          // (int request)
    E_LW_ZEROLENGTH, E_LX_CANNOT_TRANSFER_BETWEEN_NODES, E_LX_CANNOT_TRANSFER_FROM_NODE_TO_PIPELINE,
    E_LX_CYCLICPIPELINE, E_LX_DEP_DEPENDENCIESMISMATCH, E_LX_DEP_DUPLICATECLUSTERDEFS,
    E_LX_DEP_NULLCLUSTERDEF, E_LX_DEP_OUTOFMEMORY, E_LX_EMPTYPIPELINE, E_LX_FRAGMENTEDPIPELINE,
    E_LX_IM3DNOTACTIVE, E_LX_INVALIDENTRYPOINT, E_LX_INVALIDPRIMTYPE, E_LX_INVALIDRESUMEPIPELINE,
    E_LX_LOCKEDPIPE, E_LX_NODETOOMANYCLUSTERSOFINTEREST, E_LX_NODETOOMANYOUTPUTS,
    E_LX_PIPELINETOOMANYNODES, E_LX_NODE_EXECUTION_FAILED, E_LX_NOVERTS, E_LX_PACKETPTRINVALID,
    E_LX_PACKETSCOPYFAILED, E_LX_RUNFROMNOTVALID, E_LX_RUNTOANDRUNFROM, E_LX_RUNTONOTVALID,
    E_LX_TOOMANYVERTS, E_LX_UNFINISHEDPIPELINE, E_LX_UNLOCKEDPIPE, E_LX_UNPROCESSED_PACKETS,
    E_LX_UNSATISFIED_REQUIREMENTS,
    lwERRORCORECOUNT
};

// ---- Error record -------------------------------------------------------
// The record is per thread: the loading thread's failures never overwrite or
// hide the main thread's, and neither sees the other's pending error.

LwError *LwErrorSet(LwError *pError);  // stores only while empty; negative code -> plug-in id 0
LwError *LwErrorGet(LwError *pError);  // copies the pending record out and empties it
LwInt32 _lwerror(LwInt32 iCode);       // the code unchanged

// How every module records a failure: common codes (bit 31) with plug-in id
// 0, core codes with 0x1B7; the first pending error wins and the diagnostic
// text is formatted either way. The arguments are those of the code's
// message (see the comments at the codes above).
void _lwErrorRecord(LwInt32 iCode, ...);
// A plug-in's own code: stores (iPluginID, iCode) while the record is empty.
void _lwErrorRecordPlugin(LwInt32 iPluginID, LwInt32 iCode);

// Diagnostic texts: "<NAME> : <message>" in a 512-byte per-thread buffer,
// cut at its end. Unknown codes give "Unknown error".
const LwChar *_lwdberrcommon(LwInt32 iCode, ...);
const LwChar *_lwdb_errcore(LwInt32 iCode, ...);
const LwChar *_lwdb_ZeduvedizAnim(LwInt32 iCode, ...);
const LwChar *_lwdbverrcommon(LwInt32 iCode, va_list args);
const LwChar *_lwdbverrcore(LwInt32 iCode, va_list args);

// Formats into the per-thread diagnostic buffer (512 bytes, cut) and returns it.
const LwChar *_lwdbsprintf(const LwChar *pFormat, ...) LW_PRINTF_FORMAT(1, 2);
// The last text _lwdbsprintf or the common formatter left on this thread.
const LwChar *_lwdbGetDiagnostic();

// Error module (plug-in 0x40F of the engine, see LwEngineModules.h).
void *_lwErrorOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwErrorClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
extern LwInt32 errorModule;  // offset of the module's globals in the engine record

// ---- Debug messages -----------------------------------------------------

enum LwDebugType : LwInt32 {
    lwNADEBUGTYPE = 0,
    lwDEBUGASSERT = 1,
    lwDEBUGERROR = 2,
    lwDEBUGMESSAGE = 3,
    lwDEBUGTRACE = 4,
};

typedef void (*LwDebugHandler)(LwInt32 iType, const LwChar *pText);

LwDebugHandler LwDebugSetHandler(LwDebugHandler pHandler);  // returns the previous one; greets a new one
void LwDebugSetTraceState(LwInt32 iState);
LwBool _lwDebugOpen();
LwBool _lwDebugClose();
void _lwDebugSendMessage(LwInt32 iType, const LwChar *pFile, LwInt32 iLine, const LwChar *pFunction,
                         const LwChar *pMessage);
void _qLwDebugSendMessage();  // empty hook
