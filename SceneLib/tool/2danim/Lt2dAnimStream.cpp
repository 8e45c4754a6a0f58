// The animation chunk (0x1A9: entry count, then per entry a time and a
// keyframe-list chunk) and the keyframe-list chunk (0x1B0: version, reserved,
// record count, records with a matrix chunk per transform), copying through
// a memory stream, and the props streamed as their scene. Readers gather
// records as the stream delivers them, refuse object indices the props do not
// have and times that are not finite, and free everything on failure.

#include "SceneLib/tool/2danim/Lt2dAnim.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

// Converts packed keyframe records between their padded memory layout and their stream layout, and
// builds animation streaming, copying and props streaming on top. Sizing, counting and writing
// share one record walker, so the three agree on which records exist; the reader rebuilds the
// padded layout and adds the end record at which the walker stops. An animation runs the list
// functions once per entry, and a copy is a write followed by a read. Writers emit their own chunk
// header, while the list and animation readers expect the caller to have consumed it. Lists must
// be unlocked before they are written.
constexpr LwInt32 lt2dKEYFRAMELISTVERSION = 1;
constexpr LwUInt32 lt2dANIMSTREAMHINT = 0x101A9;

// Returns null as an animation pointer so that the animation reader can refuse in one statement;
// the list reader calls it for the error record and message and returns its own null.
Lt2dAnim *RefuseAnim(const LwChar *pWhy) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Lt2dAnim refused: %s", pWhy);
    return nullptr;
}

// Size of a record in memory, head included. Flags 0x9 (transform and show) give 16 + 64 + 16 = 96
// bytes. The walker steps by this value and the reader reserves it, so a change to a block's size
// must be made here too.
LwInt32 AnimStreamBlockBytes(LwInt32 iFlags) {
    return 16 + ((iFlags & lt2dUpdateTransform) ? 64 : 0) + ((iFlags & lt2dUpdateColorOffs) ? 16 : 0) +
           ((iFlags & lt2dUpdateColorMult) ? 16 : 0) + ((iFlags & lt2dUpdateShow) ? 16 : 0) +
           ((iFlags & lt2dUpdateMorph) ? 24 : 0);
}

// Walks the records of a packed list: head, then the blocks in flag order.
template <typename Visit>
void AnimStreamForRecords(const Lt2dKeyFrameList *pList, Visit &&visit) {
    // A locked list keeps an LwSList in rep, not records, so it is treated as having none.
    if (pList->locked || !pList->rep)
        return;
    auto *p = static_cast<const LwUInt8 *>(pList->rep);
    const LwUInt8 *pEnd = p + pList->repSize;
    // Two bounds guard the walk: a whole head must fit before its flags are read, and the whole
    // record must fit before it is visited. A buffer without an end record therefore still ends
    // the walk.
    while (p + 16 <= pEnd) {
        const auto *pHead = reinterpret_cast<const Lt2dKeyFrameRecordHead *>(p);
        if (pHead->updateFlags & lt2dUpdateEnd)
            return;
        const LwInt32 iSize = AnimStreamBlockBytes(pHead->updateFlags);
        if (p + iSize > pEnd)
            return;
        visit(pHead, p + 16);
        p += iSize;
    }
}

// Size of a record on the stream, which differs from memory: the head shrinks from 16 to 8 bytes
// and show from 16 to 8, while the matrix gains a chunk header. It must match what the writer
// emits per flag, because the chunk length is computed from it before any record is written.
LwUInt32 AnimStreamRecordBytes(LwInt32 iFlags) {
    return 8 + ((iFlags & lt2dUpdateTransform) ? lwCHUNKHEADERSIZE + LwMatrixStreamGetSize() : 0) +
           ((iFlags & lt2dUpdateColorOffs) ? 16 : 0) + ((iFlags & lt2dUpdateColorMult) ? 16 : 0) +
           ((iFlags & lt2dUpdateShow) ? 8 : 0) + ((iFlags & lt2dUpdateMorph) ? 24 : 0);
}

}  // namespace

// ---- Keyframe lists ------------------------------------------------------------------

LwUInt32 Lt2dKeyFrameListStreamGetSize(const Lt2dKeyFrameList *pList) {
    // Three words precede the records: version, reserved and record count. An empty list is 12
    // bytes.
    LwUInt32 uSize = 12;
    AnimStreamForRecords(pList, [&](const Lt2dKeyFrameRecordHead *h, const LwUInt8 *) {
        uSize += AnimStreamRecordBytes(h->updateFlags);
    });
    return uSize;
}

Lt2dKeyFrameList *Lt2dKeyFrameListStreamWrite(Lt2dKeyFrameList *pList, LwStream *pStream) {
    if (pList->locked)
        return nullptr;
    // The count goes ahead of the records, so the list is walked once to count and again to write.
    LwInt32 iCount = 0;
    AnimStreamForRecords(pList, [&](const Lt2dKeyFrameRecordHead *, const LwUInt8 *) { ++iCount; });
    const LwInt32 head[3] = {lt2dKEYFRAMELISTVERSION, pList->reserved, iCount};
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_KEYFRAMELIST, Lt2dKeyFrameListStreamGetSize(pList)) ||
        !LwStreamWriteInt32(pStream, head, sizeof head))
        return nullptr;
    // The walker cannot be stopped from inside a visit; after a failure the remaining visits
    // return at once and write nothing more.
    bool bOk = true;
    AnimStreamForRecords(pList, [&](const Lt2dKeyFrameRecordHead *h, const LwUInt8 *p) {
        if (!bOk)
            return;
        // The two unused words of the head stay behind; the reader fills them with zeros.
        const LwInt32 f = h->updateFlags, index[2] = {f, h->objectIndex};
        bOk = LwStreamWriteInt32(pStream, index, sizeof index) != nullptr;
        if (bOk && (f & lt2dUpdateTransform)) {
            bOk = LwMatrixStreamWrite(reinterpret_cast<const LwMatrixTag *>(p), pStream) != nullptr;
            p += 64;
        }
        // p has to move past each block present, in flag order, since a block's position depends
        // on the ones before it. With flags 0x5 the multiplier lies at 64, straight after the
        // matrix; with 0x4 it lies at 0.
        for (LwInt32 bit : {lt2dUpdateColorOffs, lt2dUpdateColorMult})
            if (bOk && (f & bit)) {
                bOk = LwStreamWriteReal(pStream, reinterpret_cast<const LwReal *>(p), 16) != nullptr;
                p += 16;
            }
        if (bOk && (f & lt2dUpdateShow)) {
            const auto *pShow = reinterpret_cast<const Lt2dKeyFrameShow *>(p);
            // Any nonzero visible is written as 1, so a list that held another value reads back
            // normalised.
            const LwInt32 show[2] = {pShow->visible ? 1 : 0, pShow->depth};
            bOk = LwStreamWriteInt32(pStream, show, sizeof show) != nullptr;
            p += 16;
        }
        if (bOk && (f & lt2dUpdateMorph)) {
            const auto *pMorph = reinterpret_cast<const Lt2dKeyFramePackedMorph *>(p);
            // The morph goes out as six 32-bit words: two for each 64-bit index, then alpha's bit
            // pattern and the unused word.
            LwInt32 words[6];
            std::memcpy(words, pMorph, sizeof words);
            bOk = LwStreamWriteInt32(pStream, words, sizeof words) != nullptr;
        }
    });
    return bOk ? pList : nullptr;
}

Lt2dKeyFrameList *Lt2dKeyFrameListStreamRead(LwStream *pStream) { return _lt2dKeyFrameListStreamRead(pStream, -1); }

// Returns an unlocked list that owns its buffer, or null with everything gathered so far released.
Lt2dKeyFrameList *_lt2dKeyFrameListStreamRead(LwStream *pStream, LwInt32 iObjectCount) {
    LwInt32 head[3];
    if (!LwStreamReadInt32(pStream, head, sizeof head))
        return nullptr;
    if (head[2] < 0) {
        RefuseAnim("negative record count");
        return nullptr;
    }
    // The records, packed as they come; the end record is added last.
    LwSList *pBytes = _lwSListCreate(1, lt2dANIMSTREAMHINT);
    if (!pBytes)
        return nullptr;
    bool bOk = true;
    for (LwInt32 i = 0; bOk && i < head[2]; ++i) {
        LwInt32 index[2];
        if (!LwStreamReadInt32(pStream, index, sizeof index)) {
            bOk = false;
            break;
        }
        // Keeps the five block flags only: 0x29 becomes 0x9. A stored end flag would make every
        // later walk stop at this record and lose those after it.
        const LwInt32 f = index[0] & lt2dUpdateAll;
        if (iObjectCount >= 0 && (index[1] < 0 || index[1] >= iObjectCount)) {
            RefuseAnim("keyframe record names an object the scene does not have");
            bOk = false;
            break;
        }
        auto *p = static_cast<LwUInt8 *>(_lwSListGetNewEntries(pBytes, AnimStreamBlockBytes(f), lt2dANIMSTREAMHINT));
        if (!p) {
            bOk = false;
            break;
        }
        std::memset(p, 0, size_t(AnimStreamBlockBytes(f)));
        const Lt2dKeyFrameRecordHead recordHead = {f, index[1], {0, 0}};
        std::memcpy(p, &recordHead, sizeof recordHead);
        p += 16;
        if (f & lt2dUpdateTransform) {
            LwMatrixTag m;
            // The matrix is a chunk of its own, so its header has to be found before the body is
            // read.
            bOk = LwStreamFindChunk(pStream, 13, nullptr, nullptr) && LwMatrixStreamRead(pStream, &m);
            if (bOk)
                std::memcpy(p, &m, 64);
            p += 64;
        }
        for (LwInt32 bit : {lt2dUpdateColorOffs, lt2dUpdateColorMult})
            if (bOk && (f & bit)) {
                LwReal c[4];
                bOk = LwStreamReadReal(pStream, c, sizeof c) != nullptr;
                std::memcpy(p, c, 16);
                p += 16;
            }
        if (bOk && (f & lt2dUpdateShow)) {
            LwInt32 show[2];
            bOk = LwStreamReadInt32(pStream, show, sizeof show) != nullptr;
            // Widens the two stream words to the 16-byte block that the walker expects.
            const Lt2dKeyFrameShow s = {show[0], show[1], {0, 0}};
            std::memcpy(p, &s, sizeof s);
            p += 16;
        }
        if (bOk && (f & lt2dUpdateMorph)) {
            LwInt32 words[6];
            bOk = LwStreamReadInt32(pStream, words, sizeof words) != nullptr;
            std::memcpy(p, words, sizeof words);
        }
    }
    // The end record is requested only if every record was read, so the null test on pList below
    // covers a failed read, a failed append and an empty pool alike.
    auto *pEnd = bOk ? static_cast<LwUInt8 *>(_lwSListGetNewEntries(pBytes, 16, lt2dANIMSTREAMHINT)) : nullptr;
    auto *pList = pEnd ? static_cast<Lt2dKeyFrameList *>(_lt2dAnimPoolAlloc(lt2dPoolKeyFrameList, 0x301B0)) : nullptr;
    if (!pList) {
        _lwSListDestroy(pBytes);
        return nullptr;
    }
    std::memset(pEnd, 0, 16);
    const LwInt32 iEndFlags = lt2dUpdateEnd;
    std::memcpy(pEnd, &iEndFlags, 4);
    // Includes the end record: a list without records is 16 bytes, one with a single transform 16
    // + 64 + 16 = 96.
    const LwInt32 iSize = _lwSListGetNumEntries(pBytes);
    // The list gets a buffer of exactly this size, separate from the growing byte list, which is
    // destroyed once copied.
    auto *pBuffer = static_cast<LwUInt8 *>(LwMalloc(size_t(iSize), 0x301A9));
    if (!pBuffer) {
        _lwSListDestroy(pBytes);
        _lt2dAnimPoolFree(lt2dPoolKeyFrameList, pList);
        return nullptr;
    }
    std::memcpy(pBuffer, _lwSListGetArray(pBytes), size_t(iSize));
    _lwSListDestroy(pBytes);
    *pList = {head[1], 0, pBuffer, iSize};
    return pList;
}

// ---- Animations ----------------------------------------------------------------------

LwUInt32 Lt2dAnimStreamGetSize(Lt2dAnim *pAnim, Lt2dAnimProps *) {
    // Four bytes for the entry count, then for each entry four for the time and a complete
    // keyframe-list chunk, header included.
    LwUInt32 uSize = 4;
    const auto *e = static_cast<const Lt2dAnimEntry *>(_lwSListGetArray(pAnim->keyFrameLists));
    for (LwInt32 i = 0; i < Lt2dAnimGetNumberOfKeyFrames(pAnim); ++i)
        uSize += 4 + lwCHUNKHEADERSIZE + Lt2dKeyFrameListStreamGetSize(e[i].keyFrameList);
    return uSize;
}

// The header and count go out first, so a null return, for instance on a locked list, can leave
// part of the chunk in the stream.
Lt2dAnim *Lt2dAnimStreamWrite(Lt2dAnim *pAnim, LwStream *pStream, Lt2dAnimProps *pProps) {
    const LwInt32 n = Lt2dAnimGetNumberOfKeyFrames(pAnim);
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_ANIM, Lt2dAnimStreamGetSize(pAnim, pProps)) ||
        !LwStreamWriteInt32(pStream, &n, 4))
        return nullptr;
    const auto *e = static_cast<const Lt2dAnimEntry *>(_lwSListGetArray(pAnim->keyFrameLists));
    for (LwInt32 i = 0; i < n; ++i)
        if (!LwStreamWriteReal(pStream, &e[i].time, 4) || !Lt2dKeyFrameListStreamWrite(e[i].keyFrameList, pStream))
            return nullptr;
    return pAnim;
}

// A failed read returns null and frees the animation: a partial one would
// pass a cut chunk off as read.
Lt2dAnim *Lt2dAnimStreamRead(LwStream *pStream, Lt2dAnimProps *pProps) {
    LwInt32 iCount;
    if (!LwStreamReadInt32(pStream, &iCount, 4))
        return nullptr;
    if (iCount < 0)
        return RefuseAnim("negative entry count");
    Lt2dAnim *pAnim = Lt2dAnimCreate();
    if (!pAnim)
        return nullptr;
    // Without props there is no child count to compare with, and -1 turns the object index check
    // off.
    const LwInt32 iObjects = pProps ? _lt2dAnimPropsGetObjectCount(pProps) : -1;
    for (LwInt32 i = 0; i < iCount; ++i) {
        // Starts finite so that a time read which fails without storing anything is not reported
        // below as a time that is not finite.
        LwReal fTime = 0;
        Lt2dKeyFrameList *pList = nullptr;
        // The order follows the stream: time, chunk header, list. The list is handed to the
        // animation last, so on failure the current one is still held here and is destroyed
        // separately.
        if (!LwStreamReadReal(pStream, &fTime, 4) || !std::isfinite(fTime) ||
            !LwStreamFindChunk(pStream, lt2dID_KEYFRAMELIST, nullptr, nullptr) ||
            !(pList = _lt2dKeyFrameListStreamRead(pStream, iObjects)) || !Lt2dAnimAddKeyFrameList(pAnim, pList, fTime)) {
            if (std::isnan(fTime) || std::isinf(fTime))
                RefuseAnim("keyframe time is not finite");
            Lt2dKeyFrameListDestroy(pList);
            Lt2dAnimDestroy(pAnim);
            return nullptr;
        }
    }
    return pAnim;
}

// The copy takes entries, scale and flags, but not the source's playing position. Object indices
// are checked against pProps as in any read, and a source with a locked list gives null.
Lt2dAnim *Lt2dAnimCopy(Lt2dAnim *pSource, Lt2dAnimProps *pProps) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    if (!pOut)
        return nullptr;
    const bool bWritten = Lt2dAnimStreamWrite(pSource, pOut, pProps) != nullptr;
    LwMemory mem = {nullptr, 0};
    // Closing hands the written block over in mem, so it is done even after a failed write. The
    // block has to outlive the reading stream and is freed after that one is closed.
    LwStreamClose(pOut, &mem);
    Lt2dAnim *pCopy = nullptr;
    if (bWritten)
        if (LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem)) {
            if (LwStreamFindChunk(pIn, lt2dID_ANIM, nullptr, nullptr))
                pCopy = Lt2dAnimStreamRead(pIn, pProps);
            LwStreamClose(pIn, nullptr);
        }
    LwFree(mem.start);
    if (pCopy) {
        // The chunk holds only times and lists, so these two fields are carried over by hand.
        pCopy->deltaTimeScale = pSource->deltaTimeScale;
        pCopy->flags = pSource->flags;
    }
    return pCopy;
}

// ---- Props ---------------------------------------------------------------------------

LwUInt32 _lt2dAnimPropsStreamGetSize(Lt2dAnimProps *pProps) { return Lt2dSceneStreamGetSize(pProps->scene); }

Lt2dAnimProps *_lt2dAnimPropsStreamWrite(Lt2dAnimProps *pProps, LwStream *pStream) {
    return Lt2dSceneStreamWrite(pProps->scene, pStream) ? pProps : nullptr;
}

// Finds the scene chunk itself, unlike the animation and list readers, which start after their
// header.
Lt2dAnimProps *_lt2dAnimPropsStreamRead(LwStream *pStream) {
    if (!LwStreamFindChunk(pStream, lt2dID_SCENE, nullptr, nullptr))
        return nullptr;
    Lt2dObject *pScene = Lt2dSceneStreamRead(pStream);
    if (!pScene)
        return nullptr;
    Lt2dAnimProps *pProps = Lt2dAnimPropsCreate(pScene);
    // Without props nobody else would hold the new scene, so it is destroyed here. On success it
    // is reached through the props' scene field.
    if (!pProps)
        Lt2dSceneDestroy(pScene);
    return pProps;
}
