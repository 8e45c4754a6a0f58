// The stream half of the plug-in registries: the extension chunk (type 3)
// of an object, one sub-chunk per plug-in that writes data, and the rights
// callbacks. Sub-chunk sizes are checked against the extension's payload and
// the stream is re-synchronised to each sub-chunk's end whatever its reader
// consumed, so one plug-in cannot derail the rest of the object.
#include "SceneLib/src/plcore/LwPluginStream.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

static thread_local LwPluginRights t_rights = {};

LwPluginRights *_lwPluginRegistryRights()
{
    return &t_rights;
}

static void ValidatePluginStream(const LwPluginRegistry *pReg, const void *pObject, const LwChar *pMessage)
{
    if (!_lwPluginRegistryValidateObject(pReg, pObject))
        _lwdbsprintf("%s", pMessage);
}

LwInt32 _lwPluginRegistryGetSize(const LwPluginRegistry *pReg, const void *pObject)
{
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt before calculating binary size");
    LwInt32 iSize = 0;
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext)
    {
        // Only what the writer below really writes: an entry without a write
        // callback writes no sub-chunk.
        if (!pEntry->m_fpGetSizeCB || !pEntry->m_fpWriteCB)
            continue;
        LwInt32 iChunk = pEntry->m_fpGetSizeCB(pObject, pEntry->m_iOffset, pEntry->m_iSize);
        if (iChunk > 0)
            iSize += static_cast<LwInt32>(lwCHUNKHEADERSIZE) + iChunk;
    }
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt after calculating binary size");
    return iSize;
}

const LwPluginRegistry *_lwPluginRegistryWriteDataChunks(const LwPluginRegistry *pReg, LwStream *pStream,
                                                         const void *pObject)
{
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt before writing binary data");
    LwInt32 iSize = _lwPluginRegistryGetSize(pReg, pObject);
    if (!_lwStreamWriteChunkHeader(pStream, lwID_EXTENSION, static_cast<LwUInt32>(iSize)))
        return nullptr;
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext)
    {
        if (!pEntry->m_fpGetSizeCB || !pEntry->m_fpWriteCB)
            continue;
        LwInt32 iChunk = pEntry->m_fpGetSizeCB(pObject, pEntry->m_iOffset, pEntry->m_iSize);
        if (iChunk <= 0)
            continue;
        if (!_lwStreamWriteChunkHeader(pStream, pEntry->m_uPluginID, static_cast<LwUInt32>(iChunk)) ||
            !pEntry->m_fpWriteCB(pStream, iChunk, pObject, pEntry->m_iOffset, pEntry->m_iSize))
            return nullptr;
    }
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt after writing binary data");
    return pReg;
}

// Where a stream stands, for the streams that can tell (memory and files).
static bool StreamOffset(const LwStream *pStream, int64_t *pOffset)
{
    switch (pStream->type)
    {
    case lwSTREAMMEMORY:
        *pOffset = pStream->Type.memory.position;
        return true;
    case lwSTREAMFILE:
    case lwSTREAMFILENAME:
        *pOffset = pStream->Type.file->m_iPosition;
        return true;
    default:
        return false;
    }
}

// Runs one plug-in's reader on a sub-chunk of uSize bytes and leaves the
// stream at the sub-chunk's end: bytes it left unread are skipped, bytes it
// took beyond the sub-chunk fail the read.
static bool ReadSubChunk(const LwPluginRegEntry *pEntry, LwStream *pStream, LwUInt32 uSize, void *pObject)
{
    int64_t iStart = 0;
    bool bTracked = StreamOffset(pStream, &iStart);
    if (!pEntry->m_fpReadCB(pStream, static_cast<LwInt32>(uSize), pObject, pEntry->m_iOffset, pEntry->m_iSize))
        return false;
    int64_t iEnd = 0;
    if (!bTracked || !StreamOffset(pStream, &iEnd))
        return true;
    int64_t iConsumed = iEnd - iStart;
    if (iConsumed > static_cast<int64_t>(uSize) || iConsumed < 0)
    {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Plugin [Vendor ID 0x%x, Object ID 0x%x] read %lld bytes of a %u-byte chunk",
                     pEntry->m_uPluginID >> 8, pEntry->m_uPluginID & 0xFF, static_cast<long long>(iConsumed), uSize);
        return false;
    }
    LwUInt32 uLeft = uSize - static_cast<LwUInt32>(iConsumed);
    return uLeft == 0 || LwStreamSkip(pStream, uLeft) != nullptr;
}

// The sub-chunks of an extension payload of uRemaining bytes, which the
// stream is known to hold.
static bool ReadSubChunks(const LwPluginRegistry *pReg, LwStream *pStream, LwUInt32 uRemaining, void *pObject)
{
    while (uRemaining > 0)
    {
        LwUInt32 uID, uSize;
        if (uRemaining < lwCHUNKHEADERSIZE || !_lwStreamReadChunkHeader(pStream, &uID, &uSize, nullptr, nullptr))
        {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        uRemaining -= lwCHUNKHEADERSIZE;
        if (uSize > uRemaining || uSize > 0x7FFFFFFFu)
        {
            _lwErrorRecord(E_LW_READ);
            _lwdbsprintf("Plugin [Vendor ID 0x%x, Object ID 0x%x] chunk of %u bytes overruns its extension (%u left)",
                         uID >> 8, uID & 0xFF, uSize, uRemaining);
            return false;
        }
        const LwPluginRegEntry *pEntry = _lwPluginRegistryFindEntry(pReg, uID);
        if (pEntry && pEntry->m_fpReadCB)
        {
            if (!ReadSubChunk(pEntry, pStream, uSize, pObject))
                return false;
        }
        else
        {
            _lwdbsprintf("Plugin [Vendor ID 0x%x, Object ID 0x%x] data found but not attached. Data will be skipped "
                         "and not read. ",
                         uID >> 8, uID & 0xFF);
            if (!LwStreamSkip(pStream, uSize))
                return false;
        }
        uRemaining -= uSize;
    }
    return true;
}

const LwPluginRegistry *_lwPluginRegistryReadDataChunks(const LwPluginRegistry *pReg, LwStream *pStream,
                                                        void *pObject)
{
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt before reading binary data");
    LwUInt32 uRemaining, uVersion;
    if (!LwStreamFindChunk(pStream, lwID_EXTENSION, &uRemaining, &uVersion))
        return nullptr;
    if (!_lwStreamVersionInWindow(uVersion))
    {
        _lwErrorRecord(E_LW_BADVERSION);
        return nullptr;
    }
    // Sizes are checked before any callback sees them: a plug-in sizes its
    // allocations by its sub-chunk, which must lie inside the stream. A stream
    // that cannot tell its length gives the payload to a memory stream first,
    // read in pieces, so that holds there too.
    LwUInt32 uLeft = _lwStreamBytesLeft(pStream);
    if (uLeft == 0xFFFFFFFFu)
    {
        void *pPayload = _lwStreamReadAllocated(pStream, uRemaining, 0x10404);
        if (!pPayload)
            return nullptr;
        LwMemory memory = {static_cast<LwUInt8 *>(pPayload), uRemaining};
        LwStream payload;
        bool bRead = _lwStreamInitialize(&payload, 0, lwSTREAMMEMORY, lwSTREAMREAD, &memory) &&
                     ReadSubChunks(pReg, &payload, uRemaining, pObject);
        LwFree(pPayload);
        if (!bRead)
            return nullptr;
    }
    else if (uRemaining > uLeft)
    {
        _lwErrorRecord(E_LW_ENDOFSTREAM);
        return nullptr;
    }
    else if (!ReadSubChunks(pReg, pStream, uRemaining, pObject))
    {
        return nullptr;
    }
    ValidatePluginStream(pReg, pObject, "Object plugin memory is corrupt after reading binary data");
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext)
    {
        if (pEntry->m_fpAlwaysCB && !pEntry->m_fpAlwaysCB(pObject, pEntry->m_iOffset, pEntry->m_iSize))
            return nullptr;
    }
    return pReg;
}

const LwPluginRegistry *_lwPluginRegistrySkipDataChunks(const LwPluginRegistry *pReg, LwStream *pStream)
{
    LwUInt32 uSize;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_EXTENSION, &uSize, nullptr) || !LwStreamSkip(pStream, uSize))
        return nullptr;
    return pReg;
}

const LwPluginRegistry *_lwPluginRegistryInvokeRights(const LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                                      void *pObject, LwUInt32 uExtraData)
{
    const LwPluginRegEntry *pEntry = _lwPluginRegistryFindEntry(pReg, uPluginID);
    if (!pEntry || !pEntry->m_fpRightsCB)
        return nullptr;
    return pEntry->m_fpRightsCB(pObject, pEntry->m_iOffset, pEntry->m_iSize, uExtraData) ? pReg : nullptr;
}
