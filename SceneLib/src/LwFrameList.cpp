// Frame lists: a hierarchy flattened so that every frame follows its parent,
// and the frame-list chunk (type 14) that carries it with each frame's
// extension data. The reader trusts no count or index it reads and leaves
// nothing behind when it fails.
#include <cstring>

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

constexpr LwUInt32 lwFRAMERECORDSIZE = 56;

// One record, little-endian in the stream.
struct FrameRecord {
    LwV3d right, up, at, pos;
    LwInt32 parentIndex;
    LwUInt32 flags;
};
static_assert(sizeof(FrameRecord) == lwFRAMERECORDSIZE, "a frame record is 56 bytes");

// Lists below the root: emit(f) appends f, then emit(f's next sibling), then
// emit(f's first child). The frames still to emit are kept on a stack in the
// array's own tail: each is a distinct frame not yet listed, so the listed
// ones and the pending ones never need more than the n slots together.
void Emit(LwFrame *pRoot, LwFrame **ppFrames, LwInt32 n) {
    LwInt32 iListed = 0, iTop = n;  // the stack is ppFrames[iTop, n)
    ppFrames[iListed++] = pRoot;
    if (pRoot->firstChild && iTop > iListed) {
        ppFrames[--iTop] = pRoot->firstChild;
    }
    while (iTop < n) {
        LwFrame *pFrame = ppFrames[iTop++];
        ppFrames[iListed++] = pFrame;
        if (pFrame->firstChild && iTop > iListed) {
            ppFrames[--iTop] = pFrame->firstChild;
        }
        if (pFrame->nextSibling && iTop > iListed) {
            ppFrames[--iTop] = pFrame->nextSibling;
        }
    }
}

void DestroyRead(lwFrameList *pList, LwInt32 iMade) {
    // Frames only attach to earlier ones, so every frame read lies below one
    // of the roots among them.
    for (LwInt32 i = iMade - 1; i >= 0; --i) {
        if (!pList->frames[i]->object.parent) {
            LwFrameDestroyHierarchy(pList->frames[i]);
        }
    }
    LwFree(pList->frames);
    pList->frames = nullptr;
    pList->frameCount = 0;
}

}  // namespace

void LwFrameListSetAutoUpdate(LwInt32 iFlag) { _lwFrameListDirtyListUpdate = iFlag; }

lwFrameList *_lwFrameListInitialize(lwFrameList *pList, LwFrame *pRoot) {
    LwInt32 n = LwFrameCount(pRoot);
    size_t uBytes = sizeof(LwFrame *) * size_t(n);
    auto **ppFrames = static_cast<LwFrame **>(LwMalloc(uBytes, 0x4000E));
    if (!ppFrames) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    Emit(pRoot, ppFrames, n);
    pList->frames = ppFrames;
    pList->frameCount = n;
    return pList;
}

lwFrameList *_lwFrameListDeinitialize(lwFrameList *pList) {
    if (pList->frameCount != 0) {
        LwFree(pList->frames);
    }
    pList->frames = nullptr;
    pList->frameCount = 0;
    return pList;
}

LwBool _lwFrameListFindFrame(const lwFrameList *pList, const LwFrame *pFrame, LwInt32 *pIndex) {
    for (LwInt32 i = 0; i < pList->frameCount; ++i) {
        if (pList->frames[i] == pFrame) {
            *pIndex = i;
            return 1;
        }
    }
    return 0;
}

LwUInt32 _lwFrameListStreamGetSize(const lwFrameList *pList) {
    LwUInt32 uSize = lwCHUNKHEADERSIZE + 4 + lwFRAMERECORDSIZE * LwUInt32(pList->frameCount);
    for (LwInt32 i = 0; i < pList->frameCount; ++i) {
        uSize += lwCHUNKHEADERSIZE + LwUInt32(_lwPluginRegistryGetSize(&frameTKList, pList->frames[i]));
    }
    return uSize;
}

const lwFrameList *_lwFrameListStreamWrite(const lwFrameList *pList, LwStream *pStream) {
    LwInt32 n = pList->frameCount;
    if (!_lwStreamWriteChunkHeader(pStream, lwID_FRAMELIST, _lwFrameListStreamGetSize(pList)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4 + lwFRAMERECORDSIZE * LwUInt32(n)) ||
        !LwStreamWriteInt32(pStream, &n, 4)) {
        return nullptr;
    }
    for (LwInt32 i = 0; i < n; ++i) {
        const LwFrame *pFrame = pList->frames[i];
        FrameRecord record;
        record.right = pFrame->localMatrix.right;
        record.up = pFrame->localMatrix.up;
        record.at = pFrame->localMatrix.at;
        record.pos = pFrame->localMatrix.pos;
        record.parentIndex = -1;
        if (pFrame->object.parent) {
            _lwFrameListFindFrame(pList, static_cast<const LwFrame *>(pFrame->object.parent), &record.parentIndex);
        }
        record.flags = pFrame->localMatrix.flags;
        LwMemLittleEndian32(&record, sizeof record);
        if (!LwStreamWrite(pStream, &record, sizeof record)) {
            return nullptr;
        }
    }
    for (LwInt32 i = 0; i < n; ++i) {
        if (!_lwPluginRegistryWriteDataChunks(&frameTKList, pStream, pList->frames[i])) {
            return nullptr;
        }
    }
    return pList;
}

lwFrameList *_lwFrameListStreamRead(LwStream *pStream, lwFrameList *pList) {
    LwUInt32 uLength;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    LwInt32 n;
    if (uLength < 4 || !LwStreamReadInt32(pStream, &n, 4)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    if (n < 0 || LwUInt32(n) > (uLength - 4) / lwFRAMERECORDSIZE) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Frame list of %d frames in a %u-byte structure", n, uLength);
        return nullptr;
    }
    pList->frames = nullptr;
    pList->frameCount = 0;
    // A structure longer than its records: the rest is not the extensions'.
    const LwUInt32 uRecordBytes = lwFRAMERECORDSIZE * LwUInt32(n);
    const LwUInt32 uRest = uLength - 4 - uRecordBytes;
    if (n == 0) {
        return !uRest || LwStreamSkip(pStream, uRest) ? pList : nullptr;
    }
    // The records are read before anything is sized by their count, so a
    // count the stream cannot back never becomes an allocation.
    auto *pRecords = static_cast<FrameRecord *>(_lwStreamReadAllocated(pStream, uRecordBytes, 0x1000E));
    if (!pRecords) {
        return nullptr;
    }
    LwMemNative32(pRecords, uRecordBytes);
    size_t uBytes = sizeof(LwFrame *) * size_t(n);
    pList->frames = static_cast<LwFrame **>(LwMalloc(uBytes, 0x3000E));
    if (!pList->frames) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        LwFree(pRecords);
        return nullptr;
    }
    pList->frameCount = n;
    for (LwInt32 i = 0; i < n; ++i) {
        const FrameRecord &record = pRecords[i];
        if (record.parentIndex < -1 || record.parentIndex >= i) {
            _lwErrorRecord(E_LW_READ);
            _lwdbsprintf("Frame %d names parent %d", i, record.parentIndex);
            DestroyRead(pList, i);
            LwFree(pRecords);
            return nullptr;
        }
        LwFrame *pFrame = LwFrameCreate();
        if (!pFrame) {
            DestroyRead(pList, i);
            LwFree(pRecords);
            return nullptr;
        }
        pList->frames[i] = pFrame;
        LwMatrixTag *m = &pFrame->localMatrix;
        m->right = record.right;
        m->up = record.up;
        m->at = record.at;
        m->pos = record.pos;
        // The stored flags are not trusted: the matrix type is measured.
        if (_lwMatrixNormalError(m) <= 0.01f && _lwMatrixOrthogonalError(m) <= 0.01f &&
            _lwMatrixDeterminant(m) >= 0.99f) {
            m->flags &= ~lwMATRIXINTERNALIDENTITY;
        } else {
            m->flags &= ~lwMATRIXTYPEMASK;
        }
        if (record.parentIndex >= 0) {
            if (_lwFrameListDirtyListUpdate) {
                LwFrameAddChild(pList->frames[record.parentIndex], pFrame);
            } else {
                LwFrameAddChildNoUpdate(pList->frames[record.parentIndex], pFrame);
            }
        }
    }
    LwFree(pRecords);
    if (uRest && !LwStreamSkip(pStream, uRest)) {
        _lwErrorRecord(E_LW_READ);
        DestroyRead(pList, n);
        return nullptr;
    }
    for (LwInt32 j = 0; j < n; ++j) {
        if (!_lwPluginRegistryReadDataChunks(&frameTKList, pStream, pList->frames[j])) {
            _lwErrorRecord(E_LW_READ);
            DestroyRead(pList, n);
            return nullptr;
        }
        if (!pList->frames[j]->object.parent && _lwFrameListDirtyListUpdate == 1) {
            LwFrameUpdateObjects(pList->frames[j]);
        }
    }
    return pList;
}
