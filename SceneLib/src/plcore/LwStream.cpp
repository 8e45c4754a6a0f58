// Stream records and their primitive transfers: open, close, read, write,
// skip and the typed little-endian reads and writes, plus the stream module
// that pools the records.
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

#include <bit>
#include <cstring>

// Opens, reads, writes, skips and closes byte streams over four kinds of backing: an open file, a
// file opened by name, a memory block and a set of caller callbacks. LwStreamOpen takes a record
// from the pool that the module's open handler created, _lwStreamInitialize fills in the union
// member matching the type, and later calls switch on that type to reach the backing. The module
// must therefore be open before LwStreamOpen is called, and stay open until pooled records are
// closed. Memory streams carry a position, a size and an ownership mark, which the write path
// updates and LwStreamClose uses to decide who gets the block. The typed transfers sit on top of
// the plain ones and swap bytes only on big-endian hosts.
LwInt32 streamModule = 0;
static LwInt32 s_streamInstances = 0;
// Read only when the module opens, so a change made after that does not affect the pool already in
// use.
static LwInt32 _lwStreamFreeListBlockSize = 16;
static LwFreeList s_streamFreeList;

// Valid only once _lwStreamModuleOpen has stored the offset in streamModule, since the lookup into
// the engine record depends on it.
static LwStreamGlobals *StreamGlobals()
{
    return static_cast<LwStreamGlobals *>(_lwEngineGlobals(streamModule));
}

static void *_lwStreamModuleOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/)
{
    // Has to come before StreamGlobals() is used below, which finds the globals through this
    // offset.
    streamModule = iOffset;
    // The list header lives in static storage, s_streamFreeList, while the globals keep the
    // pointer that the rest of the code goes through. The alignment passed is that of LwStream,
    // but never below 4.
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace(sizeof(LwStream), _lwStreamFreeListBlockSize,
                                                            alignof(LwStream) > 4 ? alignof(LwStream) : 4, 0,
                                                            &s_streamFreeList, 0x40404);
    // A null return reports the failure to the engine; the globals and the instance count are left
    // untouched.
    if (!pList)
        return nullptr;
    StreamGlobals()->m_pStreamFreeList = pList;
    ++s_streamInstances;
    return pInstance;
}

static void *_lwStreamModuleClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/)
{
    LwStreamGlobals *pGlobals = StreamGlobals();
    if (pGlobals->m_pStreamFreeList)
    {
        LwFreeListDestroy(pGlobals->m_pStreamFreeList);
        // Cleared so that a second close finds null and does not destroy the list twice.
        pGlobals->m_pStreamFreeList = nullptr;
    }
    --s_streamInstances;
    return pInstance;
}

// Built during static initialization, which hands the engine the size of the globals and the two
// handlers without an explicit call from elsewhere.
static LwEngineModuleProvider s_streamModule(
    {lwID_STREAMMODULE, static_cast<LwInt32>(sizeof(LwStreamGlobals)), _lwStreamModuleOpen, _lwStreamModuleClose});

// Call this before the module opens; _lwStreamModuleOpen is the one place that reads the value.
void LwStreamSetFreeListCreateParams(LwInt32 iEntriesPerBlock)
{
    _lwStreamFreeListBlockSize = iEntriesPerBlock;
}

// Fills a record supplied by the caller and returns it, or null when the backing cannot be used.
// It never frees the record itself: LwStreamOpen returns a failed one to the pool. What pData
// points to depends on iType: an LtFile, a name, an LwMemory or an LwStreamCustom.
LwStream *_lwStreamInitialize(LwStream *pStream, LwInt32 iOwned, LwInt32 iType, LwInt32 iAccess, const void *pData)
{
    // Zeroing the whole union also sets blockOwned to 0, so a caller's block counts as the
    // caller's until MemoryWrite replaces it.
    std::memset(&pStream->Type, 0, sizeof pStream->Type);
    pStream->type = iType;
    pStream->accessType = iAccess;
    // LwStreamClose returns the record to the pool only when this is nonzero, so a record the
    // caller placed elsewhere must be initialized with 0.
    pStream->lwOwned = iOwned;
    switch (iType)
    {
    case lwSTREAMFILE:
    {
        auto *pFile = static_cast<LtFile *>(const_cast<void *>(pData));
        // Asking for the position doubles as a test that the file is usable; -1 is the failure
        // answer. The file stays the caller's, and LwStreamClose does not close it.
        if (!pFile || LwFtell(pFile) == -1)
            return nullptr;
        pStream->Type.file = pFile;
        return pStream;
    }
    case lwSTREAMFILENAME:
    {
        const LwChar *pMode = iAccess == lwSTREAMREAD ? "rb" : iAccess == lwSTREAMWRITE ? "wb"
                            : iAccess == lwSTREAMAPPEND ? "ab" : nullptr;
        if (!pMode)
        {
            _lwErrorRecord(E_LW_INVSTREAMACCESSTYPE);
            return nullptr;
        }
        const auto *pName = static_cast<const LwChar *>(pData);
        pStream->Type.file = pName ? LwFopen(pName, pMode) : nullptr;
        if (!pStream->Type.file)
        {
            _lwErrorRecord(E_LW_BADOPEN, pName ? pName : "");
            return nullptr;
        }
        return pStream;
    }
    case lwSTREAMMEMORY:
    {
        const auto *pMemory = static_cast<const LwMemory *>(pData);
        LwStreamMemory &mem = pStream->Type.memory;
        switch (iAccess)
        {
        case lwSTREAMREAD:
        case lwSTREAMAPPEND:
            // Bytes without a block could only be read from, or appended
            // after, nothing.
            if (!pMemory || (!pMemory->start && pMemory->length))
            {
                _lwErrorRecord(E_LW_NULLP);
                return nullptr;
            }
            mem.memBlock = pMemory->start;
            mem.nSize = pMemory->length;
            // Appending starts at the end with no spare room, so the first nonempty write grows
            // the block. With 100 bytes held and 10 appended, MemoryWrite reallocates to 612 and
            // marks the block as the stream's.
            mem.position = iAccess == lwSTREAMREAD ? 0 : pMemory->length;
            return pStream;
        case lwSTREAMWRITE:
            // pData is not looked at for writing: the block is allocated by the first write, and
            // the caller collects it through the pData of LwStreamClose.
            mem.memBlock = nullptr;
            mem.nSize = 0;
            mem.position = 0;
            return pStream;
        default:
            _lwErrorRecord(E_LW_INVSTREAMACCESSTYPE);
            return nullptr;
        }
    }
    case lwSTREAMCUSTOM:
        if (!pData)
        {
            _lwErrorRecord(E_LW_NULLP);
            return nullptr;
        }
        // The callback table is copied, so the caller's struct need not outlive this call, but
        // whatever its data pointer refers to must stay valid until the stream is closed.
        pStream->Type.custom = *static_cast<const LwStreamCustom *>(pData);
        return pStream;
    default:
        _lwErrorRecord(E_LW_INVSTREAMTYPE);
        return nullptr;
    }
}

LwStream *LwStreamOpen(LwInt32 iType, LwInt32 iAccess, const void *pData)
{
    LwFreeList *pList = StreamGlobals()->m_pStreamFreeList;
    auto *pStream = static_cast<LwStream *>(LwFreeListAlloc(pList, 0x30404));
    if (!pStream)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(sizeof(LwStream)));
        return nullptr;
    }
    if (!_lwStreamInitialize(pStream, 1, iType, iAccess, pData))
    {
        // The record was taken from the pool before the backing was checked, so a refused open has
        // to give it back here.
        LwFreeListFree(pList, pStream);
        return nullptr;
    }
    return pStream;
}

// Releases the backing first and the record last, because the type and the block pointer are read
// from the record. pData matters only for memory streams opened for write or append.
LwBool LwStreamClose(LwStream *pStream, void *pData)
{
    switch (pStream->type)
    {
    case lwSTREAMFILE:
        break;
    case lwSTREAMFILENAME:
        LwFclose(pStream->Type.file);
        break;
    case lwSTREAMMEMORY:
        if (pStream->accessType != lwSTREAMREAD)
        {
            if (pData)
            {
                auto *pMemory = static_cast<LwMemory *>(pData);
                pMemory->start = pStream->Type.memory.memBlock;
                // The length handed over is the bytes written, not the size of the block, which
                // usually has spare room: after 10 bytes into a fresh stream it is 10, though 512
                // were allocated.
                pMemory->length = pStream->Type.memory.position;
            }
            else if (pStream->Type.memory.blockOwned)
            {
                // Nobody takes the stream's own block: free it rather than lose it.
                LwFree(pStream->Type.memory.memBlock);
            }
        }
        break;
    case lwSTREAMCUSTOM:
        if (pStream->Type.custom.sfnclose)
            pStream->Type.custom.sfnclose(pStream->Type.custom.data);
        break;
    default:
        _lwErrorRecord(E_LW_INVSTREAMTYPE);
        return 0;
    }
    if (pStream->lwOwned)
        LwFreeListFree(StreamGlobals()->m_pStreamFreeList, pStream);
    return 1;
}

LwUInt32 _lwStreamBytesLeft(const LwStream *pStream)
{
    switch (pStream->type)
    {
    case lwSTREAMMEMORY:
        return pStream->Type.memory.nSize - pStream->Type.memory.position;
    case lwSTREAMFILE:
    case lwSTREAMFILENAME:
    {
        const LtFile *pFile = pStream->Type.file;
        int64_t iLeft = pFile->m_iLength - pFile->m_iPosition;
        // A position at or past the end, or a negative one, counts as nothing left, so the
        // subtraction never turns into a huge unsigned size.
        if (iLeft <= 0 || pFile->m_iPosition < 0)
            return 0;
        // More than 32 bits' worth is capped to the same value that means the stream cannot tell.
        // _lwStreamReadAllocated then reads such a file in pieces, which still gives the right
        // bytes.
        return iLeft > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<LwUInt32>(iLeft);
    }
    default:
        return 0xFFFFFFFFu;
    }
}

void *_lwStreamReadAllocated(LwStream *pStream, LwUInt32 uSize, LwUInt32 uHint)
{
    LwUInt32 uLeft = _lwStreamBytesLeft(pStream);
    if (uLeft != 0xFFFFFFFFu && uSize > uLeft)
    {
        _lwErrorRecord(E_LW_ENDOFSTREAM);
        return nullptr;
    }
    const LwUInt32 uFirstPiece = 1024;
    // When the remaining size is known, the check above has proved the bytes exist and the block
    // is allocated whole. Otherwise it starts at 1024 at most and grows only after that much has
    // really arrived.
    LwUInt32 uCapacity = uLeft != 0xFFFFFFFFu || uSize <= uFirstPiece ? uSize : uFirstPiece;
    // A size of 0 still allocates one byte, so null from this function always means failure and
    // the caller has a block to free in either case.
    auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(uCapacity ? uCapacity : 1, uHint));
    if (!pBlock)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uCapacity));
        return nullptr;
    }
    LwUInt32 uDone = 0;
    while (uDone < uSize)
    {
        if (uDone == uCapacity)
        {
            // Doubles until more than half the size is reached, then goes straight to it: for 5000
            // bytes the capacities are 1024, 2048, 4096, 5000. Comparing with half the size also
            // keeps the doubling from overflowing 32 bits.
            LwUInt32 uGrown = uCapacity > uSize / 2 ? uSize : uCapacity * 2;
            auto *pGrown = static_cast<LwUInt8 *>(LwRealloc(pBlock, uGrown, uHint | 0x1000000));
            if (!pGrown)
            {
                _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uGrown));
                LwFree(pBlock);
                return nullptr;
            }
            pBlock = pGrown;
            uCapacity = uGrown;
        }
        LwUInt32 uRead = LwStreamRead(pStream, pBlock + uDone, uCapacity - uDone);
        uDone += uRead;
        // A short read is not the end here, since the loop asks again for the rest; only a read
        // that brings nothing stops it, which also prevents an endless loop.
        if (uRead == 0 && uDone < uSize)
        {
            _lwErrorRecord(E_LW_READ);
            LwFree(pBlock);
            return nullptr;
        }
    }
    return pBlock;
}

// Reached from LwStreamRead when the window does not cover the request. Returns the number of
// bytes delivered; a shortfall is recorded as an error, yet the bytes that did arrive stay in
// pBuffer and the position has moved past them.
LwUInt32 _lwStreamReadGeneral(LwStream *pStream, void *pBuffer, LwUInt32 uLength)
{
    switch (pStream->type)
    {
    case lwSTREAMFILE:
    case lwSTREAMFILENAME:
    {
        // Straight to the file system: chunk readers ask for a few bytes at a time.
        LtFile *pFile = pStream->Type.file;
        LwUInt32 uRead = pFile->m_pOwner->m_fpRead(pFile, pBuffer, uLength);
        if (uRead != uLength)
        {
            LtFileSystem *pFS = pFile->m_pOwner;
            bool bEnd = pFS && pFS->m_fpIsEOF && pFS->m_fpIsEOF(pFile);
            _lwErrorRecord(bEnd ? E_LW_ENDOFSTREAM : E_LW_READ);
        }
        return uRead;
    }
    case lwSTREAMMEMORY:
    {
        LwStreamMemory &mem = pStream->Type.memory;
        LwUInt32 uLeft = mem.nSize - mem.position;
        if (uLeft < uLength)
        {
            _lwErrorRecord(E_LW_ENDOFSTREAM);
            // A request for 16 bytes with 10 left copies 10, returns 10 and leaves the position at
            // the end.
            uLength = uLeft;
        }
        // An empty stream may have a null block, which memcpy must not be given even for zero
        // bytes.
        if (uLength)
            std::memcpy(pBuffer, mem.memBlock + mem.position, uLength);
        mem.position += uLength;
        return uLength;
    }
    case lwSTREAMCUSTOM:
    {
        // The callback cannot tell why it came short; the record says it did.
        LwUInt32 uRead = pStream->Type.custom.sfnread
                             ? pStream->Type.custom.sfnread(pStream->Type.custom.data, pBuffer, uLength)
                             : 0;
        if (uRead < uLength)
            _lwErrorRecord(E_LW_READ);
        // A callback that claims more than was asked is cut to uLength, so callers adding up the
        // result, such as _lwStreamReadAllocated, cannot run past their buffer.
        return uRead < uLength ? uRead : uLength;
    }
    default:
        _lwErrorRecord(E_LW_INVSTREAMTYPE);
        return 0;
    }
}

// Makes room first and copies second, so a failed allocation leaves the position and the bytes
// already written as they were. Pointers into the block taken before a write may be stale after
// it, because growth can move it.
static LwStream *MemoryWrite(LwStream *pStream, const void *pBuffer, LwUInt32 uLength)
{
    LwStreamMemory &mem = pStream->Type.memory;
    if (!mem.memBlock)
    {
        mem.memBlock = static_cast<LwUInt8 *>(LwMalloc(512, 0x30404));
        if (!mem.memBlock)
        {
            _lwErrorRecord(E_LW_NOMEM, 512);
            return nullptr;
        }
        mem.nSize = 512;
        mem.blockOwned = 1;
    }
    // The position never exceeds nSize, so this subtraction cannot wrap, whereas adding uLength to
    // the position could.
    if (mem.nSize - mem.position < uLength)
    {
        // At least the bytes asked for and 512, and as much again as the block
        // holds, so a long write costs a few copies rather than one per 512 bytes.
        LwUInt32 uGrow = uLength > 512 ? uLength : 512;
        // Doubling is used only if the doubled size fits in 32 bits; otherwise the smaller growth
        // is tried. A full 512-byte block taking 100 bytes grows to 1024, and taking 2000 bytes it
        // grows to 2512.
        if (mem.nSize > uGrow && mem.nSize <= 0xFFFFFFFFu - mem.nSize)
            uGrow = mem.nSize;
        if (uGrow > 0xFFFFFFFFu - mem.nSize)
        {
            _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uGrow));
            return nullptr;
        }
        auto *pBlock = static_cast<LwUInt8 *>(LwRealloc(mem.memBlock, mem.nSize + uGrow, 0x1030404));
        if (!pBlock)
        {
            _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uGrow));
            return nullptr;
        }
        mem.memBlock = pBlock;
        mem.nSize += uGrow;
        // The caller's old pointer may no longer be valid after the reallocation, so from here
        // LwStreamClose either hands the block over or frees it.
        mem.blockOwned = 1;
    }
    if (uLength)
        std::memcpy(mem.memBlock + mem.position, pBuffer, uLength);
    mem.position += uLength;
    return pStream;
}

LwStream *LwStreamWrite(LwStream *pStream, const void *pBuffer, LwUInt32 uLength)
{
    switch (pStream->type)
    {
    case lwSTREAMFILE:
    case lwSTREAMFILENAME:
        // With an element size of 1 the result counts bytes, so a partial write shows up as a
        // mismatch and is reported as a failure.
        if (LwFwrite(pBuffer, 1, uLength, pStream->Type.file) != uLength)
        {
            _lwErrorRecord(E_LW_WRITE);
            return nullptr;
        }
        return pStream;
    case lwSTREAMMEMORY:
        // A read stream's block is the caller's: never written over or reallocated.
        if (pStream->accessType == lwSTREAMREAD)
        {
            _lwErrorRecord(E_LW_WRITE);
            return nullptr;
        }
        return MemoryWrite(pStream, pBuffer, uLength);
    case lwSTREAMCUSTOM:
        if (!pStream->Type.custom.sfnwrite || !pStream->Type.custom.sfnwrite(pStream->Type.custom.data, pBuffer, uLength))
            return nullptr;
        return pStream;
    default:
        _lwErrorRecord(E_LW_INVSTREAMTYPE);
        return nullptr;
    }
}

LwStream *_lwStreamSkipGeneral(LwStream *pStream, LwUInt32 uOffset)
{
    // Skipping nothing succeeds for any stream, including a custom one that has no skip callback.
    if (uOffset == 0)
        return pStream;
    switch (pStream->type)
    {
    case lwSTREAMFILE:
    case lwSTREAMFILENAME:
    {
        // A read stream ends where its file does, as a memory stream does: a
        // chunk claiming more than the file holds fails here, not later.
        LtFile *pFile = pStream->Type.file;
        if (pStream->accessType == lwSTREAMREAD && uOffset > _lwStreamBytesLeft(pStream))
        {
            // Moves to the end before failing, matching the memory case below, so later reads find
            // no bytes instead of resuming inside the chunk.
            LwFseek(pFile, 0, 2);
            _lwErrorRecord(E_LW_ENDOFSTREAM);
            return nullptr;
        }
        // Offsets beyond int32 are skipped in steps the file systems can take.
        while (uOffset)
        {
            // LwFseek is given a signed 32-bit offset. A skip of 3000000000 becomes 2147483647 and
            // then 852516353, both relative to the current position.
            LwUInt32 uStep = uOffset > 0x7FFFFFFFu ? 0x7FFFFFFFu : uOffset;
            if (LwFseek(pFile, static_cast<LwInt32>(uStep), 1) != 0)
            {
                _lwErrorRecord(E_LW_READ);
                return nullptr;
            }
            uOffset -= uStep;
        }
        return pStream;
    }
    case lwSTREAMMEMORY:
    {
        LwStreamMemory &mem = pStream->Type.memory;
        if (uOffset > mem.nSize - mem.position)
        {
            mem.position = mem.nSize;
            _lwErrorRecord(E_LW_ENDOFSTREAM);
            return nullptr;
        }
        mem.position += uOffset;
        return pStream;
    }
    case lwSTREAMCUSTOM:
        if (!pStream->Type.custom.sfnskip || !pStream->Type.custom.sfnskip(pStream->Type.custom.data, uOffset))
        {
            _lwErrorRecord(E_LW_READ);
            return nullptr;
        }
        return pStream;
    default:
        _lwErrorRecord(E_LW_INVSTREAMTYPE);
        return nullptr;
    }
}

// ---- Byte order -------------------------------------------------------------

[[maybe_unused]] static void Swap16(void *pBuffer, LwUInt32 uBytes)
{
    auto *p = static_cast<LwUInt8 *>(pBuffer);
    // Only whole pairs are swapped; an odd byte at the end stays as it is.
    for (LwUInt32 i = 0; i + 1 < uBytes; i += 2)
    {
        LwUInt8 t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

[[maybe_unused]] static void Swap32(void *pBuffer, LwUInt32 uBytes)
{
    auto *p = static_cast<LwUInt8 *>(pBuffer);
    for (LwUInt32 i = 0; i + 3 < uBytes; i += 4)
    {
        // The first two bytes are saved because they are overwritten before they are needed: 12 34
        // 56 78 becomes 78 56 34 12.
        LwUInt8 a = p[i], b = p[i + 1];
        p[i] = p[i + 3];
        p[i + 1] = p[i + 2];
        p[i + 2] = b;
        p[i + 3] = a;
    }
}

constexpr bool kBigEndianHost = std::endian::native == std::endian::big;

void *LwMemNative16(void *pBuffer, LwUInt32 uBytes)
{
    if constexpr (kBigEndianHost)
        Swap16(pBuffer, uBytes);
    return pBuffer;
}

void *LwMemNative32(void *pBuffer, LwUInt32 uBytes)
{
    if constexpr (kBigEndianHost)
        Swap32(pBuffer, uBytes);
    return pBuffer;
}

// Swapping is its own inverse, so the conversion to little-endian is the same operation as the one
// from it.
void *LwMemLittleEndian16(void *pBuffer, LwUInt32 uBytes)
{
    return LwMemNative16(pBuffer, uBytes);
}

void *LwMemLittleEndian32(void *pBuffer, LwUInt32 uBytes)
{
    return LwMemNative32(pBuffer, uBytes);
}

// ---- Typed transfers -------------------------------------------------------

LwStream *_lwStreamReadTyped(LwStream *pStream, void *pBuffer, LwUInt32 uBytes, LwInt32 iUnit)
{
    LwUInt32 uRead = LwStreamRead(pStream, pBuffer, uBytes);
    if (uRead != uBytes)
    {
        // A short read is a failure too: the caller's values past uRead are garbage.
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    if (iUnit == 2)
        LwMemNative16(pBuffer, uBytes);
    else
        LwMemNative32(pBuffer, uBytes);
    return pStream;
}

// Converts through a small scratch buffer on big-endian hosts; on
// little-endian hosts the bytes already have the stream's order.
static LwStream *WriteTyped(LwStream *pStream, const void *pBuffer, LwUInt32 uBytes,
                            void *(*fpLittle)(void *, LwUInt32))
{
    if constexpr (!kBigEndianHost)
    {
        (void)fpLittle;
        return LwStreamWrite(pStream, pBuffer, uBytes);
    }
    else
    {
        // The caller's data is const, so the swap is done on a copy. 256 is a multiple of both 2
        // and 4, so no value is split between pieces: 600 bytes go out as 256, 256 and 88. If a
        // piece fails, the earlier ones have already been written.
        LwUInt8 aScratch[256];
        const auto *pSource = static_cast<const LwUInt8 *>(pBuffer);
        while (uBytes)
        {
            LwUInt32 uPiece = uBytes < sizeof aScratch ? uBytes : static_cast<LwUInt32>(sizeof aScratch);
            std::memcpy(aScratch, pSource, uPiece);
            fpLittle(aScratch, uPiece);
            if (!LwStreamWrite(pStream, aScratch, uPiece))
                return nullptr;
            pSource += uPiece;
            uBytes -= uPiece;
        }
        return pStream;
    }
}

// The count is in bytes, not values: three LwInt16 need 6. The same holds for the two writers
// below.
LwStream *LwStreamWriteInt16(LwStream *pStream, const LwInt16 *pBuffer, LwUInt32 uBytes)
{
    return WriteTyped(pStream, pBuffer, uBytes, LwMemLittleEndian16);
}

LwStream *LwStreamWriteInt32(LwStream *pStream, const LwInt32 *pBuffer, LwUInt32 uBytes)
{
    return WriteTyped(pStream, pBuffer, uBytes, LwMemLittleEndian32);
}

LwStream *LwStreamWriteReal(LwStream *pStream, const LwReal *pBuffer, LwUInt32 uBytes)
{
    // Reals are swapped as 4-byte units, the same as LwInt32, so their bit patterns pass through
    // unchanged apart from the byte order.
    return WriteTyped(pStream, pBuffer, uBytes, LwMemLittleEndian32);
}
