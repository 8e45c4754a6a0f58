// Binary streams (file, file by name, memory, custom), their little-endian
// primitive reads and writes, chunk headers with the library stamp, the chunk
// search and string chunks. A reader never trusts a size it read: every
// length is checked against what the stream and the caller's buffer hold.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

#include <bit>
#include <cstring>

enum LwStreamType : LwInt32
{
    lwNASTREAM = 0,
    lwSTREAMFILE = 1,       // an already open LtFile
    lwSTREAMFILENAME = 2,   // a file opened by name
    lwSTREAMMEMORY = 3,
    lwSTREAMCUSTOM = 4,
};

enum LwStreamAccessType : LwInt32
{
    lwNASTREAMACCESS = 0,
    lwSTREAMREAD = 1,
    lwSTREAMWRITE = 2,
    lwSTREAMAPPEND = 3,
};

// The data of a memory stream: a block and its length.
struct LwMemory
{
    LwUInt8 *start;
    LwUInt32 length;
};

typedef LwBool (*LwStreamCustomClose)(void *pData);
typedef LwUInt32 (*LwStreamCustomRead)(void *pData, void *pBuffer, LwUInt32 uLength);
typedef LwBool (*LwStreamCustomWrite)(void *pData, const void *pBuffer, LwUInt32 uLength);
typedef LwBool (*LwStreamCustomSkip)(void *pData, LwUInt32 uOffset);

// The data of a custom stream.
struct LwStreamCustom
{
    LwStreamCustomClose sfnclose;
    LwStreamCustomRead sfnread;
    LwStreamCustomWrite sfnwrite;
    LwStreamCustomSkip sfnskip;
    void *data;
};

struct LwStreamMemory
{
    LwUInt32 position;
    LwUInt32 nSize;
    LwUInt8 *memBlock;
    LwInt32 blockOwned;   // 1 once the block is the stream's: it allocated it, or grew the caller's
};

union LwStreamUnion
{
    LwStreamMemory memory;
    LtFile *file;
    LwStreamCustom custom;
};

struct LwStream
{
    LwInt32 type;         // LwStreamType
    LwInt32 accessType;   // LwStreamAccessType
    LwStreamUnion Type;
    LwInt32 lwOwned;      // 1 when the record came from the stream free list
};

struct LwChunkHeaderInfo
{
    LwUInt32 type;
    LwUInt32 length;
    LwUInt32 version;
    LwUInt32 buildNum;
    LwInt32 isComplex;
};

// Generic chunk types.
enum : LwUInt32
{
    lwID_STRUCT = 1,
    lwID_STRING = 2,
    lwID_EXTENSION = 3,
    lwID_MATRIX = 13,
    lwID_UNICODESTRING = 19,
    lwID_CHUNKGROUPSTART = 41,
    lwID_CHUNKGROUPEND = 42,
};

constexpr LwUInt32 lwCHUNKHEADERSIZE = 12;
constexpr LwUInt32 lwLIBRARYBASEVERSION = 0x35000;
constexpr LwUInt32 lwLIBRARYCURRENTVERSION = 0x37002;
constexpr LwUInt32 lwLIBRARYSTAMP = 0x1C020065;   // version 0x37002, build 0x65

// Stream module globals, kept in the engine record at `streamModule`.
struct LwFreeList;
struct LwStreamGlobals
{
    LwFreeList *m_pStreamFreeList;
};
extern LwInt32 streamModule;

LwStream *LwStreamOpen(LwInt32 iType, LwInt32 iAccess, const void *pData);
// pData: an LwMemory* that receives a written block (and the bytes written),
// which then belongs to the caller. Without one, a write or append stream
// frees only a block it owns: one it allocated, or a caller's block that it
// grew by reallocation (the caller's pointer went stale with that growth, so
// the block became the stream's). A caller's block never grown stays the caller's.
LwBool LwStreamClose(LwStream *pStream, void *pData);
LwStream *LwStreamWrite(LwStream *pStream, const void *pBuffer, LwUInt32 uLength);

// Every kind of stream; LwStreamRead and LwStreamSkip below answer the common
// cases in line (a memory stream's bytes, a file's read buffer) and call these
// for everything else.
LwUInt32 _lwStreamReadGeneral(LwStream *pStream, void *pBuffer, LwUInt32 uLength);
LwStream *_lwStreamSkipGeneral(LwStream *pStream, LwUInt32 uOffset);

// The bytes a stream holds in memory at its position, readable without a
// call: a memory stream's block, or the read buffer of a file read
// synchronously. Null (and 0) when there are none.
inline const LwUInt8 *_lwStreamWindow(const LwStream *pStream, LwUInt32 *puAvailable)
{
    if (pStream->type == lwSTREAMMEMORY)
    {
        const LwStreamMemory &mem = pStream->Type.memory;
        *puAvailable = mem.nSize - mem.position;
        return mem.memBlock ? mem.memBlock + mem.position : nullptr;
    }
    if ((pStream->type == lwSTREAMFILE || pStream->type == lwSTREAMFILENAME) && pStream->accessType == lwSTREAMREAD)
    {
        const LtFile *pFile = pStream->Type.file;
        int64_t iAt = pFile->m_iPosition - pFile->m_iBufferStart;
        if (!pFile->m_iAsync && pFile->m_pBuffer && iAt >= 0 && iAt <= int64_t(pFile->m_uBufferFill))
        {
            *puAvailable = pFile->m_uBufferFill - LwUInt32(iAt);
            return pFile->m_pBuffer + iAt;
        }
    }
    *puAvailable = 0;
    return nullptr;
}

// Moves past uLength bytes of the window (no more than it holds).
inline void _lwStreamConsume(LwStream *pStream, LwUInt32 uLength)
{
    if (pStream->type == lwSTREAMMEMORY)
        pStream->Type.memory.position += uLength;
    else
        pStream->Type.file->m_iPosition += uLength;
}

// Chunk readers ask for a few bytes at a time: taken where they lie without a call.
inline LwUInt32 LwStreamRead(LwStream *pStream, void *pBuffer, LwUInt32 uLength)
{
    LwUInt32 uAvailable;
    const LwUInt8 *pAt = _lwStreamWindow(pStream, &uAvailable);
    if (pAt && uLength && uAvailable >= uLength)
    {
        std::memcpy(pBuffer, pAt, uLength);
        _lwStreamConsume(pStream, uLength);
        return uLength;
    }
    return _lwStreamReadGeneral(pStream, pBuffer, uLength);
}

inline LwStream *LwStreamSkip(LwStream *pStream, LwUInt32 uOffset)
{
    LwUInt32 uAvailable;
    if (_lwStreamWindow(pStream, &uAvailable) && uOffset <= uAvailable)
    {
        _lwStreamConsume(pStream, uOffset);
        return pStream;
    }
    return _lwStreamSkipGeneral(pStream, uOffset);
}
LwStream *_lwStreamInitialize(LwStream *pStream, LwInt32 iOwned, LwInt32 iType, LwInt32 iAccess, const void *pData);
void LwStreamSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

// Bytes a reader can still expect: exact for memory and file streams,
// 0xFFFFFFFF when a custom stream cannot tell. Readers bound sizes they read by it.
LwUInt32 _lwStreamBytesLeft(const LwStream *pStream);

// Reads uSize bytes into a new block (uHint) that belongs to the caller, or
// answers null with the error recorded. A stream that holds fewer bytes is
// refused before anything is allocated; one that cannot tell is read in
// pieces into a block grown as they arrive, so a size read from the stream
// never becomes an allocation the stream cannot fill.
void *_lwStreamReadAllocated(LwStream *pStream, LwUInt32 uSize, LwUInt32 uHint);

// Typed transfers of uBytes bytes, little-endian in the stream. Null when
// fewer bytes move than asked (the error is recorded). Reads of bytes in the
// stream's window on a little-endian host are a copy, made in line; the rest
// go through _lwStreamReadTyped (iUnit: 2 or 4, the size converted).
LwStream *_lwStreamReadTyped(LwStream *pStream, void *pBuffer, LwUInt32 uBytes, LwInt32 iUnit);
inline LwStream *_lwStreamReadTypedInline(LwStream *pStream, void *pBuffer, LwUInt32 uBytes, LwInt32 iUnit)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        LwUInt32 uAvailable;
        const LwUInt8 *pAt = _lwStreamWindow(pStream, &uAvailable);
        if (pAt && uBytes && uAvailable >= uBytes)
        {
            std::memcpy(pBuffer, pAt, uBytes);
            _lwStreamConsume(pStream, uBytes);
            return pStream;
        }
    }
    return _lwStreamReadTyped(pStream, pBuffer, uBytes, iUnit);
}
inline LwStream *LwStreamReadInt16(LwStream *pStream, LwInt16 *pBuffer, LwUInt32 uBytes)
{
    return _lwStreamReadTypedInline(pStream, pBuffer, uBytes, 2);
}
inline LwStream *LwStreamReadInt32(LwStream *pStream, LwInt32 *pBuffer, LwUInt32 uBytes)
{
    return _lwStreamReadTypedInline(pStream, pBuffer, uBytes, 4);
}
inline LwStream *LwStreamReadReal(LwStream *pStream, LwReal *pBuffer, LwUInt32 uBytes)
{
    return _lwStreamReadTypedInline(pStream, pBuffer, uBytes, 4);
}
LwStream *LwStreamWriteInt16(LwStream *pStream, const LwInt16 *pBuffer, LwUInt32 uBytes);
LwStream *LwStreamWriteInt32(LwStream *pStream, const LwInt32 *pBuffer, LwUInt32 uBytes);
LwStream *LwStreamWriteReal(LwStream *pStream, const LwReal *pBuffer, LwUInt32 uBytes);

// In-place conversion between little-endian and host order.
void *LwMemNative16(void *pBuffer, LwUInt32 uBytes);
void *LwMemNative32(void *pBuffer, LwUInt32 uBytes);
void *LwMemLittleEndian16(void *pBuffer, LwUInt32 uBytes);
void *LwMemLittleEndian32(void *pBuffer, LwUInt32 uBytes);

// ---- Chunks ---------------------------------------------------------------

LwUInt32 _lwStreamMakeStamp(LwUInt32 uVersion, LwUInt32 uBuild);
inline LwUInt32 _lwStreamStampVersion(LwUInt32 uStamp)
{
    return uStamp > 0xFFFF ? ((uStamp >> 14) & 0x3FF00) + 0x30000 + ((uStamp >> 16) & 0x3F) : uStamp << 8;
}
inline void _lwStreamDecodeStamp(LwUInt32 uStamp, LwUInt32 *pVersion, LwUInt32 *pBuild)
{
    if (pVersion)
        *pVersion = _lwStreamStampVersion(uStamp);
    if (pBuild)
        *pBuild = uStamp > 0xFFFF ? uStamp & 0xFFFF : 0;
}
LwBool _lwStreamVersionInWindow(LwUInt32 uVersion);   // 0x35000 to 0x37002

// Reads a chunk header's three words from the window, or answers false
// without moving when the window holds fewer.
inline bool _lwStreamTakeHeaderWords(LwStream *pStream, LwUInt32 (&aWords)[3])
{
    LwUInt32 uAvailable;
    const LwUInt8 *pAt = _lwStreamWindow(pStream, &uAvailable);
    if (!pAt || uAvailable < lwCHUNKHEADERSIZE)
        return false;
    std::memcpy(aWords, pAt, lwCHUNKHEADERSIZE);
    if constexpr (std::endian::native == std::endian::big)
        for (LwUInt32 &w : aWords)
            w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
    _lwStreamConsume(pStream, lwCHUNKHEADERSIZE);
    return true;
}

LwBool _lwStreamReadChunkHeaderGeneral(LwStream *pStream, LwUInt32 *pType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                       LwUInt32 *pBuild);
inline LwBool _lwStreamReadChunkHeader(LwStream *pStream, LwUInt32 *pType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                       LwUInt32 *pBuild)   // outputs may be null
{
    LwUInt32 aWords[3];
    if (!_lwStreamTakeHeaderWords(pStream, aWords))
        return _lwStreamReadChunkHeaderGeneral(pStream, pType, pLength, pVersion, pBuild);
    if (pType)
        *pType = aWords[0];
    if (pLength)
        *pLength = aWords[1];
    _lwStreamDecodeStamp(aWords[2], pVersion, pBuild);
    return 1;
}
LwStream *LwStreamReadChunkHeaderInfo(LwStream *pStream, LwChunkHeaderInfo *pInfo);

// Skips whole chunks until one of uType; the stream then stands at its payload.
// The walk runs in line while the headers and the skipped payloads lie in the
// window and the chunk found needs no diagnostic; the rest of the way, and
// every refusal, is _lwStreamFindChunkGeneral's.
LwBool _lwStreamFindChunkGeneral(LwStream *pStream, LwUInt32 uType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                 bool bCheckVersion);
inline LwBool _lwStreamFindChunkInline(LwStream *pStream, LwUInt32 uType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                       bool bCheckVersion)
{
    for (;;)
    {
        LwUInt32 uAvailable;
        const LwUInt8 *pAt = _lwStreamWindow(pStream, &uAvailable);
        if (!pAt || uAvailable < lwCHUNKHEADERSIZE)
            break;
        LwUInt32 aWords[3];
        std::memcpy(aWords, pAt, lwCHUNKHEADERSIZE);
        if constexpr (std::endian::native == std::endian::big)
            break;   // the general walk converts
        const LwUInt32 uVersion = _lwStreamStampVersion(aWords[2]);
        if (aWords[0] == uType)
        {
            // Versions that are refused or earn the old-data diagnostic take the general way.
            if (bCheckVersion && (uVersion <= 0x35FFF || uVersion > lwLIBRARYCURRENTVERSION))
                break;
            _lwStreamConsume(pStream, lwCHUNKHEADERSIZE);
            if (pLength)
                *pLength = aWords[1];
            if (pVersion)
                *pVersion = uVersion;
            return 1;
        }
        if (aWords[1] > uAvailable - lwCHUNKHEADERSIZE)
            break;
        _lwStreamConsume(pStream, lwCHUNKHEADERSIZE + aWords[1]);
    }
    return _lwStreamFindChunkGeneral(pStream, uType, pLength, pVersion, bCheckVersion);
}
inline LwBool LwStreamFindChunk(LwStream *pStream, LwUInt32 uType, LwUInt32 *pLength, LwUInt32 *pVersion)
{
    return _lwStreamFindChunkInline(pStream, uType, pLength, pVersion, true);
}
// The same walk without the version check, for the readers that take any version.
inline LwBool _lwStreamFindChunkAnyVersion(LwStream *pStream, LwUInt32 uType, LwUInt32 *pLength, LwUInt32 *pVersion)
{
    return _lwStreamFindChunkInline(pStream, uType, pLength, pVersion, false);
}
LwStream *_lwStreamWriteVersionedChunkHeader(LwStream *pStream, LwInt32 iType, LwInt32 iLength, LwUInt32 uVersion,
                                             LwUInt32 uBuild);
LwStream *_lwStreamWriteChunkHeader(LwStream *pStream, LwUInt32 uType, LwUInt32 uLength);   // library stamp

// ---- Strings --------------------------------------------------------------

LwUInt32 _lwStringStreamGetSize(const LwChar *pString);   // payload: (length + 4) & ~3
const LwChar *_lwStringStreamWrite(const LwChar *pString, LwStream *pStream);
// Finds the next string chunk (type 2 or 19) and reads it. With pBuffer it
// holds uCapacity bytes: a longer string is refused (null, E_LW_READ); the
// result is always terminated. With a null pBuffer the string is allocated
// and belongs to the caller (_lwStringDestroy).
LwChar *_lwStringStreamFindAndRead(LwChar *pBuffer, LwUInt32 uCapacity, LwStream *pStream);
