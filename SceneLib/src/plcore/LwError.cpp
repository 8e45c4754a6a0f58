// The per-thread error record and the texts of the error codes. Recording
// never allocates; texts are cut at the end of their 512-byte buffers.

#include "SceneLib/src/plcore/LwError.h"

#include <cstdio>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"

namespace {

// Records failures per thread and turns their codes into texts. _lwErrorRecord chooses the common
// or the core table by the sign of the code, stores the code only if no error is pending, and
// formats the text in either case. LwErrorGet hands out the pending error and empties the record,
// which lets the next one in. Since texts are replaced each time while the record is not, a buffer
// may describe a later failure than the pending one.
constexpr size_t lwDIAGNOSTICSIZE = 512;

// The message serves as a printf format, so the arguments passed along with a code must match its
// conversions in type and order.
struct LwErrorText {
    const LwChar *m_pName;
    const LwChar *m_pMessage;
};

// Indexed by the low bits of the code, so the rows must keep the order of the constants in the
// header; a row inserted in the middle would shift the text of each later code.
const LwErrorText s_aCommonErrors[lwERRORCOMMONCOUNT] = {
    {"E_LW_NOERROR", "No Error"},
    {"E_LW_BADENGINESTATE", "Engine in incorrect state for this operation"},
    {"E_LW_BADOPEN", "Error opening the file %s"},
    {"E_LW_BADPARAM", "Invalid Parameter passed. %s"},
    {"E_LW_BADVERSION", "The binary file format version is incompatible with this library"},
    {"E_LW_DEBUGSTACK", "Debug Library has Stack Depth mismatch"},
    {"E_LW_DEFAULTPIPELINECREATION", "Creation of a default pipeline (%s) failed"},
    {"E_LW_FRAMENOMATRIX", "The frame does not have an associated matrix"},
    {"E_LW_INVIMAGEDEPTH", "Invalid Image Depth"},
    {"E_LW_INVIMAGEFORMAT", "Image has no pixel memory allocated"},
    {"E_LW_INVIMAGEMASK", "The mask and image are not the same size"},
    {"E_LW_INVIMAGESIZE", "Destination and source images are of differing sizes"},
    {"E_LW_INVRASTERDEPTH", "Invalid Raster depth"},
    {"E_LW_INVRASTERFORMAT", "Unrecognized raster format"},
    {"E_LW_INVRASTERLOCKREQ", "Invalid Raster lock request"},
    {"E_LW_INVRASTERMIPLEVEL", "Invalid Raster mipmap level"},
    {"E_LW_INVRASTERSIZE", "Invalid Raster size"},
    {"E_LW_INVRASTERUNLOCKREQ", "Invalid Raster unlock request"},
    {"E_LW_NOFRAME", "Unable to find Frame"},
    {"E_LW_NOMEM", "Unable to allocate %d bytes of memory"},
    {"E_LW_NOMIPMAPGENERATIONCALLBACK", "No Mipmap generation callback set - use LtMipmapUseDefaultMipmapGenerationCallback"},
    {"E_LW_NOTSSEENABLEDCPU", "Not SSE enabled CPU"},
    {"E_LW_NULLP", "NULL pointer passed to library routine"},
    {"E_LW_PLUGININIT", "Plugin has already been initialized"},
    {"E_LW_PLUGINNOTINIT", "Plugin not initialized"},
    {"E_LW_RANGE", "A supplied parameter was outside the expected range"},
    {"E_LW_READ", "Read error on stream"},
    {"E_LW_REDUNDANT_FUNCTION", "Call to redundant function - scheduled to be dropped from future releases"},
    {"E_LW_WRITE", "Write error on stream"},
    {"E_LX_MESHES_RANGES_OVERLAP",
     "\n    Geometry is in an invalid format for LxPipeline rendering."
     "\n    There may be visible artifacts and/or decreased performance."
     "\n    Use LpGeometrySortByMaterial."
     "\n    [stream %p type %s]"},
    {"E_LW_STRING_TRUNCATION", "strlen(%s) >= %d; truncating at character #%d  == %c"},
};

// Core codes the library records have texts; the others only their names.
const LwErrorText s_aCoreErrors[lwERRORCORECOUNT] = {
    {"E_LW_BADWINDOW", ""},
    {"E_LW_CHUNKTYPEGET", ""},
    {"E_LW_DEVICEERROR", "Device specific error: %s"},
    {"E_LW_DEVICEOPEN", ""},
    {"E_LW_DEVICESTART", ""},
    {"E_LW_ENDOFSTREAM", "At the end of the stream."},
    {"E_LW_FRAMEDESTROYSTATIC", ""},
    {"E_LW_FRAMEBUFFERMISMATCH", ""},
    {"E_LW_FREELISTFREED", ""},
    {"E_LW_FREELISTINVADDRESS", ""},
    {"E_LW_FREELISTINVMEMBOUND", ""},
    {"E_LW_FREELISTTRASH", ""},
    {"E_LW_INSUFFICIENTRESOURCES", "Insufficient resources to satisfy the allocation of %d bytes."},
    {"E_LW_INVSTREAMACCESSTYPE", "Invalid stream access type."},
    {"E_LW_INVSTREAMTYPE", "Invalid stream type."},
    {"E_LW_NEGCLIPPLANE", ""},
    {"E_LW_NOCAMERA", ""},
    {"E_LW_NOFRAMEBUFFER", ""},
    {"E_LW_NOPARENT", ""},
    {"E_LW_RASTERRECT", ""},
    {"E_LW_RASTERSTACK", ""},
    {"E_LW_RASTERSTACKEMPTY", "No Raster Currently on Stack"},
    {"E_LW_READTEXMASK", "Unable to read Texture %s / Mask %s"},
    {"E_LW_STREAMOPEN", ""},
    {"E_LW_SYSTEMREQUEST", "A system request call has failed, request code : 0x%x"},
    {"E_LW_ZEROLENGTH", "A Vector of Zero Length was passed for normalizing"},
    {"E_LX_CANNOT_TRANSFER_BETWEEN_NODES", ""},
    {"E_LX_CANNOT_TRANSFER_FROM_NODE_TO_PIPELINE", ""},
    {"E_LX_CYCLICPIPELINE", "Pipeline contains cycles; illegal"},
    {"E_LX_DEP_DEPENDENCIESMISMATCH",
     "\n*** dependencies cannot be satisfied."
     "\n*** lxCLREQ_REQUIRED on cluster %s, originating"
     "\n*** with node %s, not serviced by a lxCLVALID_VALID -"
     "\n*** blocked at node %s, output #%ld \"%s\"."},
    {"E_LX_DEP_DUPLICATECLUSTERDEFS",
     "\n*** Node %s specifies LxClusterDefinition for cluster %s more than once in"
     "\n*** clusters of interest array. Distinct clusters within a pipeline must reference"
     "\n*** distinct LxClusterDefinitions, even if the clusters contain the same data type"
     "\n"},
    {"E_LX_DEP_NULLCLUSTERDEF", "Node %s specified with LxClusterDefinition pointer NULL for cluster of interest %d\n"},
    {"E_LX_DEP_OUTOFMEMORY", "Dependency chasing; memory alloc failed"},
    {"E_LX_EMPTYPIPELINE", ""},
    {"E_LX_FRAGMENTEDPIPELINE", "Pipeline forms two or more unconnected graphs; illegal"},
    {"E_LX_IM3DNOTACTIVE", "Cannot render Im3D primitives outside of a LwIm3dTransform()/LwIm3dEnd() pair"},
    {"E_LX_INVALIDENTRYPOINT", "Pipeline has an invalid entry point"},
    {"E_LX_INVALIDPRIMTYPE", "Unknown primitive type %d"},
    {"E_LX_INVALIDRESUMEPIPELINE", ""},
    {"E_LX_LOCKEDPIPE", ""},
    {"E_LX_NODETOOMANYCLUSTERSOFINTEREST", "Node contains more than LXNODEMAXCLUSTERSOFINTEREST clusters of interest; illegal"},
    {"E_LX_NODETOOMANYOUTPUTS", "Node contains more than LXNODEMAXOUTPUTS outputs; illegal"},
    {"E_LX_PIPELINETOOMANYNODES",
     "Maximum nodes per pipeline exceeded! You may increase the limit by changing the value of "
     "_lxPipelineMaxNodes BEFORE starting the scene library"},
    {"E_LX_NODE_EXECUTION_FAILED", ""},
    {"E_LX_NOVERTS", ""},
    {"E_LX_PACKETPTRINVALID", ""},
    {"E_LX_PACKETSCOPYFAILED", ""},
    {"E_LX_RUNFROMNOTVALID", ""},
    {"E_LX_RUNTOANDRUNFROM", ""},
    {"E_LX_RUNTONOTVALID", ""},
    {"E_LX_TOOMANYVERTS", "More than 65536 vertices passed to LwIm3DTransform; illegal"},
    {"E_LX_UNFINISHEDPIPELINE", ""},
    {"E_LX_UNLOCKEDPIPE", "Illegal operation on an unlocked pipeline"},
    {"E_LX_UNPROCESSED_PACKETS", ""},
    {"E_LX_UNSATISFIED_REQUIREMENTS", ""},
};

const LwErrorText s_AnimError = {"E_LW_LAST", "Last Error"};

// Per thread: the loading thread and the main thread each keep their own
// pending error and texts, so neither overwrites what the other formats.
thread_local LwError t_Error = {0, E_LW_NOERROR};
thread_local LwChar t_aDiagnostic[lwDIAGNOSTICSIZE];  // _lwdbsprintf and the common formatter
// Kept apart from the common buffer, so a core text does not replace what _lwdbGetDiagnostic
// returns.
thread_local LwChar t_aCoreDiagnostic[lwDIAGNOSTICSIZE];
thread_local LwChar t_aAnimDiagnostic[lwDIAGNOSTICSIZE];

LwInt32 s_iErrorModuleInstances = 0;

const LwChar *FormatError(LwChar *pBuffer, const LwErrorText *pText, va_list args) {
    // A null row is how CommonText and CoreText report a code outside their tables; the arguments
    // are then left unread.
    if (!pText) {
        snprintf(pBuffer, lwDIAGNOSTICSIZE, "%s", "Unknown error");
        return pBuffer;
    }
    // snprintf returns the length it wanted, which may exceed the buffer, so it is checked before
    // it serves as an offset. For E_LW_NOMEM the prefix takes 13 characters and leaves 499 bytes
    // for the message and its terminator.
    int iLength = snprintf(pBuffer, lwDIAGNOSTICSIZE, "%s : ", pText->m_pName);
    if (iLength >= 0 && size_t(iLength) < lwDIAGNOSTICSIZE) {
        vsnprintf(pBuffer + iLength, lwDIAGNOSTICSIZE - size_t(iLength), pText->m_pMessage, args);
    }
    return pBuffer;
}

const LwErrorText *CommonText(LwInt32 iCode) {
    // Clearing bit 31 leaves the table index: 0x80000013, E_LW_NOMEM, gives 19. An index of 31 or
    // more yields null.
    LwUInt32 uIndex = LwUInt32(iCode) & ~0x80000000u;
    return (iCode < 0 && uIndex < LwUInt32(lwERRORCOMMONCOUNT)) ? &s_aCommonErrors[uIndex] : nullptr;
}

const LwErrorText *CoreText(LwInt32 iCode) {
    // Core codes are the index itself and start at 0, so 0 is the real error E_LW_BADWINDOW and
    // does not mean success.
    return (iCode >= 0 && iCode < lwERRORCORECOUNT) ? &s_aCoreErrors[iCode] : nullptr;
}

// Keeps the first error, so failures that follow from it while callers unwind do not hide the
// cause. Storing E_LW_NOERROR leaves the record open for the next error.
void StoreIfEmpty(LwInt32 iPluginID, LwInt32 iCode) {
    if (t_Error.m_iErrorCode == E_LW_NOERROR) {
        t_Error.m_iPluginID = iPluginID;
        t_Error.m_iErrorCode = iCode;
    }
}

}  // namespace

LwInt32 errorModule = 0;

LwError *LwErrorSet(LwError *pError) {
    // A negative code is a common one and gets plug-in id 0 whatever the caller supplied; other
    // codes keep the caller's id. The return value does not tell whether the error was stored or
    // dropped.
    StoreIfEmpty(pError->m_iErrorCode < 0 ? 0 : pError->m_iPluginID, pError->m_iErrorCode);
    return pError;
}

// Reading consumes the error: a second call with no failure in between gives E_LW_NOERROR. Callers
// should compare with that constant and not with 0, which is a core code.
LwError *LwErrorGet(LwError *pError) {
    *pError = t_Error;
    t_Error.m_iPluginID = 0;
    t_Error.m_iErrorCode = E_LW_NOERROR;
    return pError;
}

LwInt32 _lwerror(LwInt32 iCode) { return iCode; }

void _lwErrorRecord(LwInt32 iCode, ...) {
    va_list args;
    va_start(args, iCode);
    // Bit 31 is the sign bit, so this one test separates common codes from core codes. The
    // returned texts are ignored here because they remain in the thread's buffers.
    if (iCode < 0) {
        StoreIfEmpty(0, iCode);
        _lwdbverrcommon(iCode, args);
    } else {
        StoreIfEmpty(lwCOREPLUGINID, iCode);
        _lwdbverrcore(iCode, args);
    }
    va_end(args);
}

// Formats no text, so the diagnostic buffers keep their earlier content. Unlike LwErrorSet, it
// stores the plug-in id as given even with a negative code.
void _lwErrorRecordPlugin(LwInt32 iPluginID, LwInt32 iCode) { StoreIfEmpty(iPluginID, iCode); }

// Consumes args but leaves va_end to the caller, who must not read further arguments from the list
// afterwards.
const LwChar *_lwdbverrcommon(LwInt32 iCode, va_list args) {
    return FormatError(t_aDiagnostic, CommonText(iCode), args);
}

const LwChar *_lwdbverrcore(LwInt32 iCode, va_list args) {
    return FormatError(t_aCoreDiagnostic, CoreText(iCode), args);
}

// Only builds the text and leaves the pending error alone. The result holds until the next common
// text or _lwdbsprintf call on this thread.
const LwChar *_lwdberrcommon(LwInt32 iCode, ...) {
    va_list args;
    va_start(args, iCode);
    const LwChar *pText = _lwdbverrcommon(iCode, args);
    va_end(args);
    return pText;
}

const LwChar *_lwdb_errcore(LwInt32 iCode, ...) {
    va_list args;
    va_start(args, iCode);
    const LwChar *pText = _lwdbverrcore(iCode, args);
    va_end(args);
    return pText;
}

const LwChar *_lwdb_ZeduvedizAnim(LwInt32 iCode, ...) {
    va_list args;
    va_start(args, iCode);
    // The code selects nothing here: whatever is passed, the text is "E_LW_LAST : Last Error".
    const LwChar *pText = FormatError(t_aAnimDiagnostic, &s_AnimError, args);
    va_end(args);
    return pText;
}

const LwChar *_lwdbsprintf(const LwChar *pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    // Writes to the same buffer as the common formatter. An argument pointing into an earlier
    // result would overlap the output, which vsnprintf does not allow.
    vsnprintf(t_aDiagnostic, lwDIAGNOSTICSIZE, pFormat, args);
    va_end(args);
    return t_aDiagnostic;
}

// Core and animation texts have their own buffers and do not show up here. On a thread that has
// formatted nothing yet, this is an empty string.
const LwChar *_lwdbGetDiagnostic() { return t_aDiagnostic; }

void *_lwErrorOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    errorModule = iOffset;
    ++s_iErrorModuleInstances;
    // Clears the record of the opening thread only; an error pending on another thread stays
    // there.
    t_Error.m_iPluginID = 0;
    t_Error.m_iErrorCode = E_LW_NOERROR;
    return pInstance;
}

// Leaves the pending error in place, so a failure can still be fetched after the module has
// closed.
void *_lwErrorClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    --s_iErrorModuleInstances;
    return pInstance;
}

// The record itself is per thread, so the module keeps no globals in the engine record.
static LwEngineModuleProvider s_ErrorModule({lwID_ERRORMODULE, 0, _lwErrorOpen, _lwErrorClose});
