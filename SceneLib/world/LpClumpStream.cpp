// The clump chunk (type 16): the counts, the frame list of the hierarchy
// under the root frame, the geometry list (26), the atomics with their frame
// and geometry indices, each light and camera after the index of its frame,
// and the extension. The reader links at the head of each list, so what it
// reads lists in the reverse of the written order.

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpClumpModule.h"

namespace {

// The link is embedded in its atomic, so stepping back by the offset of clumpLink gives the
// atomic. The list head sits in the clump, not in an atomic, so callers must stop before passing
// it here.
LpAtomic *AtomicOfClumpStream(LwLLLink *pLink) {
    return reinterpret_cast<LpAtomic *>(reinterpret_cast<LwUInt8 *>(pLink) - offsetof(LpAtomic, clumpLink));
}

// Every object of the list in order, or stops at the first null answer.
template <typename Object>
bool ForEach(LpClump *pClump, LpClump *(*fpForAll)(LpClump *, Object *(*)(Object *, void *), void *),
             bool (*fpEach)(Object *, void *), void *pData) {
    // The for-all functions take a plain function pointer and one data pointer, so the lambda
    // below cannot capture; this record carries the callback, its data and the result through that
    // pointer.
    struct Walk {
        bool (*m_fpEach)(Object *, void *);
        void *m_pData;
        bool m_bOk = true;
    } walk{fpEach, pData};
    fpForAll(
        pClump,
        [](Object *pObject, void *p) -> Object * {
            auto *pWalk = static_cast<Walk *>(p);
            pWalk->m_bOk = pWalk->m_fpEach(pObject, pWalk->m_pData);
            return pWalk->m_bOk ? pObject : nullptr;
        },
        &walk);
    // The for-all call's own return value is ignored; an empty list leaves m_bOk true, so having
    // no lights or cameras counts as success.
    return walk.m_bOk;
}

// Owns the frame and geometry lists that give the written indices their meaning. The size and the
// write functions each build their own, and the destructor releases what was built on every return
// path.
struct Lists {
    lwFrameList m_frames = {nullptr, 0};
    lpGeometryList m_geometries = {nullptr, 0};
    bool m_bFrames = false, m_bGeometries = false;
    bool Build(LpClump *pClump) {
        // The clump's parent is its root frame. Without one there is no hierarchy to index, so
        // Build fails, the size becomes 0 and the writer refuses the clump.
        auto *pRoot = static_cast<LwFrame *>(pClump->object.parent);
        m_bFrames = pRoot && _lwFrameListInitialize(&m_frames, pRoot);
        m_bGeometries = m_bFrames && GeometryListInitialize(&m_geometries, pClump);
        return m_bGeometries;
    }
    ~Lists() {
        // The flags tell which initialisations succeeded: when the geometry list fails after the
        // frame list was built, only the frame list is released.
        if (m_bGeometries) {
            GeometryListDeinitialize(&m_geometries);
        }
        if (m_bFrames) {
            _lwFrameListDeinitialize(&m_frames);
        }
    }
};

// The payload without its own chunk header: 16 is a structure header of 12 plus the 4-byte count,
// and each geometry adds a 12-byte header. One geometry of 100 bytes gives 16 + 112 = 128.
LwUInt32 GeometryListPayload(const lpGeometryList *pList) {
    LwUInt32 uSize = 16;
    for (LwInt32 i = 0; i < pList->geometryCount; ++i) {
        uSize += LpGeometryStreamGetSize(pList->geometries[i]) + 12;
    }
    return uSize;
}

// Writes the index of the object's frame, then the object.
template <typename Object>
bool WriteFramed(LwStream *pStream, const lwFrameList *pFrames, const LwFrame *pFrame, const Object *pObject,
                 const Object *(*fpWrite)(const Object *, LwStream *)) {
    // An object with no frame, or with a frame outside the list, fails here before its index
    // structure is written, because the reader could not attach it again.
    LwInt32 iIndex = 0;
    return pFrame && _lwFrameListFindFrame(pFrames, pFrame, &iIndex) &&
           _lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) && LwStreamWriteInt32(pStream, &iIndex, 4) &&
           fpWrite(pObject, pStream);
}

// The frame index before a light or camera chunk, checked against the list read before.
bool ReadFrameIndex(LwStream *pStream, const lwFrameList *pFrames, LwInt32 *piIndex) {
    // A structure shorter than 4 bytes is filled up with zeros, so an empty one reads as index 0.
    // With an empty frame list every index is refused, 0 included.
    LwUInt32 uLength = 0;
    LwInt32 aRecord[1];
    return LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr) &&
           _lpReadStructRecord(pStream, aRecord, sizeof aRecord, uLength) &&
           (*piIndex = aRecord[0]) >= 0 && aRecord[0] < pFrames->frameCount;
}

// A frame list read for a clump must be one hierarchy under frame 0: any
// other root would be owned by no one.
bool OneHierarchy(const lwFrameList *pFrames) {
    // Starts at 1 because frame 0 is the expected root; an empty list passes.
    for (LwInt32 i = 1; i < pFrames->frameCount; ++i) {
        if (!pFrames->frames[i]->object.parent) {
            return false;
        }
    }
    return true;
}

// Every root is found before any is destroyed: a destroyed hierarchy takes list entries with it.
void DestroyRoots(lwFrameList *pFrames) {
    // The roots are gathered at the front of the same array. iRoots never exceeds i, so no unread
    // entry is overwritten: roots at 0 and 3 end up at 0 and 1.
    LwInt32 iRoots = 0;
    for (LwInt32 i = 0; i < pFrames->frameCount; ++i) {
        if (!pFrames->frames[i]->object.parent) {
            pFrames->frames[iRoots++] = pFrames->frames[i];
        }
    }
    for (LwInt32 i = 0; i < iRoots; ++i) {
        LwFrameDestroyHierarchy(pFrames->frames[i]);
    }
}

// The geometry list chunk's geometries; the array grows as they arrive, so a
// count the stream cannot back never becomes an allocation.
bool ReadGeometryList(LwStream *pStream, lpGeometryList *pList, LpHeldError *pHeld) {
    // On failure the geometries read so far stay in pList with a matching geometryCount, so the
    // caller's GeometryListDeinitialize can release them.
    LwUInt32 uLength = 0;
    LwInt32 aCount[1];
    if (!LwStreamFindChunk(pStream, lpID_GEOMETRYLIST, nullptr, nullptr) ||
        !LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr) ||
        !_lpReadStructRecord(pStream, aCount, sizeof aCount, uLength)) {
        return false;
    }
    // Capacity goes 0, 4, 8, 16: a count of 5 allocates for the first geometry and again for the
    // fifth. A zero or negative count reads nothing and succeeds.
    LwInt32 iCapacity = 0;
    for (LwInt32 i = 0; i < aCount[0]; ++i) {
        LpGeometry *pGeometry = nullptr;
        if (!LwStreamFindChunk(pStream, lpID_GEOMETRY, nullptr, nullptr) ||
            !(pGeometry = LpGeometryStreamRead(pStream))) {
            return false;
        }
        pHeld->Hold();
        if (pList->geometryCount == iCapacity) {
            const LwInt32 iGrown = iCapacity ? 2 * iCapacity : 4;
            auto **ppGrown = static_cast<LpGeometry **>(
                LwRealloc(pList->geometries, sizeof(LpGeometry *) * size_t(iGrown), 0x3000F));
            // A failed reallocation leaves the old array in place and still owned by pList. The
            // new geometry is not in the list yet, so it has to be destroyed here or it would
            // leak.
            if (!ppGrown) {
                _lwErrorRecord(E_LW_NOMEM, int(sizeof(LpGeometry *) * size_t(iGrown)));
                LpGeometryDestroy(pGeometry);
                return false;
            }
            pList->geometries = ppGrown;
            iCapacity = iGrown;
        }
        pList->geometries[pList->geometryCount++] = pGeometry;
    }
    return true;
}

}  // namespace

// Returns the payload without the clump's own 12-byte header. The fixed parts make a real size at
// least 48, so 0 can stand for a clump that cannot be written.
LwUInt32 LpClumpStreamGetSize(LpClump *pClump) {
    Lists lists;
    if (!lists.Build(pClump)) {
        return 0;
    }
    // 48 is the count structure (12 + 12) plus the headers of the frame list and the geometry
    // list, 12 each.
    LwUInt32 uSize = _lwFrameListStreamGetSize(&lists.m_frames) + GeometryListPayload(&lists.m_geometries) + 48;
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext; p != &pClump->clumpAtomics; p = p->m_pNext) {
        // 52 is the atomic's chunk header (12), its structure (12 + 16) and its extension header
        // (12). The geometry is not added, since the atomic only names its index in the list.
        uSize += LwUInt32(_lwPluginRegistryGetSize(&atomicTKList, AtomicOfClumpStream(p))) + 52;
    }
    // 28 is the frame index structure (12 + 4) that WriteFramed puts in front, plus the light's
    // own chunk header. Cameras below add up the same way.
    ForEach<LpLight>(pClump, LpClumpForAllLights, [](LpLight *pLight, void *p) {
        *static_cast<LwUInt32 *>(p) += LpLightStreamGetSize(pLight) + 28;
        return true;
    }, &uSize);
    ForEach<LwCamera>(pClump, LpClumpForAllCameras, [](LwCamera *pCamera, void *p) {
        *static_cast<LwUInt32 *>(p) += LwCameraStreamGetSize(pCamera) + 28;
        return true;
    }, &uSize);
    return uSize + LwUInt32(_lwPluginRegistryGetSize(&clumpTKList, pClump)) + 12;
}

// The header carries the length, so the size is computed first, and a clump whose lists cannot be
// built is refused before a byte is written. A failure further on returns null with part of the
// chunk already in the stream.
const LpClump *LpClumpStreamWrite(LpClump *pClump, LwStream *pStream) {
    const LwUInt32 uSize = LpClumpStreamGetSize(pClump);
    Lists lists;
    if (!uSize || !lists.Build(pClump)) {
        return nullptr;
    }
    // The reader takes these by position: atomics, lights, cameras. The order must match its three
    // loops.
    const LwInt32 aCounts[3] = {LpClumpGetNumAtomics(pClump), LpClumpGetNumLights(pClump),
                                LpClumpGetNumCameras(pClump)};
    const LwInt32 iGeometries = lists.m_geometries.geometryCount;
    if (!_lwStreamWriteChunkHeader(pStream, lpID_CLUMP, uSize) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof aCounts) ||
        !LwStreamWriteInt32(pStream, aCounts, sizeof aCounts) || !_lwFrameListStreamWrite(&lists.m_frames, pStream) ||
        !_lwStreamWriteChunkHeader(pStream, lpID_GEOMETRYLIST, GeometryListPayload(&lists.m_geometries)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) || !LwStreamWriteInt32(pStream, &iGeometries, 4)) {
        return nullptr;
    }
    // Geometries go out in list order, because an atomic's geometry index is a position in this
    // list.
    for (LwInt32 i = 0; i < iGeometries; ++i) {
        if (!LpGeometryStreamWrite(lists.m_geometries.geometries[i], pStream)) {
            return nullptr;
        }
    }
    LpAtomicStreamContext context = {pStream, &lists.m_frames, &lists.m_geometries, 1};
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext; p != &pClump->clumpAtomics; p = p->m_pNext) {
        if (!ClumpAtomicStreamWrite(AtomicOfClumpStream(p), &context)) {
            return nullptr;
        }
    }
    struct Framed {
        LwStream *m_pStream;
        const lwFrameList *m_pFrames;
    } framed{pStream, &lists.m_frames};
    // Lights are written before cameras, as the reader expects, and the first object that cannot
    // be written ends the chain.
    if (!ForEach<LpLight>(pClump, LpClumpForAllLights, [](LpLight *pLight, void *p) {
            auto *pFramed = static_cast<Framed *>(p);
            return WriteFramed<LpLight>(pFramed->m_pStream, pFramed->m_pFrames, LpLightGetFrame(pLight), pLight,
                                        LpLightStreamWrite);
        }, &framed) ||
        !ForEach<LwCamera>(pClump, LpClumpForAllCameras, [](LwCamera *pCamera, void *p) {
            auto *pFramed = static_cast<Framed *>(p);
            return WriteFramed<LwCamera>(pFramed->m_pStream, pFramed->m_pFrames, LwCameraGetFrame(pCamera), pCamera,
                                         LwCameraStreamWrite);
        }, &framed) ||
        !_lwPluginRegistryWriteDataChunks(&clumpTKList, pStream, pClump)) {
        return nullptr;
    }
    return pClump;
}

// Expects the clump's chunk header to be consumed already. Frames come first, since atomics,
// lights and cameras refer to them by index, then geometries, which atomics refer to as well.
LpClump *LpClumpStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    LwInt32 aCounts[3];
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    // The record reader would accept a short structure and leave the missing counts zero; the
    // length test refuses it instead, so all three counts must be present.
    if (!_lpReadStructRecord(pStream, aCounts, sizeof aCounts, uLength) || uLength < sizeof aCounts) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpClump *pClump = LpClumpCreate();
    if (!pClump) {
        return nullptr;
    }
    // Both lists start empty because the release further down runs however early the reading
    // stopped.
    lwFrameList frames = {nullptr, 0};
    lpGeometryList geometries = {nullptr, 0};
    LpHeldError held;
    bool bOk = LwStreamFindChunk(pStream, lwID_FRAMELIST, nullptr, nullptr) &&
               _lwFrameListStreamRead(pStream, &frames) != nullptr;
    if (bOk && !OneHierarchy(&frames)) {
        DestroyRoots(&frames);
        _lwFrameListDeinitialize(&frames);
        bOk = false;
    }
    // From here the hierarchy hangs on the clump, so a later failure releases the frames through
    // LpClumpDestroy and not through the list.
    if (bOk && frames.frameCount > 0) {
        LpClumpSetFrame(pClump, frames.frames[0]);
    }
    bOk = bOk && ReadGeometryList(pStream, &geometries, &held);
    // Each loop stops as soon as bOk is false, and a negative count runs no turn. An atomic joins
    // the clump right after it is read, so destroying the clump on failure covers it.
    for (LwInt32 i = 0; bOk && i < aCounts[0]; ++i) {
        LpAtomic *pAtomic = nullptr;
        bOk = LwStreamFindChunk(pStream, lpID_ATOMIC, nullptr, nullptr) &&
              (pAtomic = ClumpAtomicStreamRead(pStream, &frames, &geometries)) != nullptr;
        if (bOk) {
            held.Hold();
            LpClumpAddAtomic(pClump, pAtomic);
        }
    }
    for (LwInt32 i = 0; bOk && i < aCounts[1]; ++i) {
        LwInt32 iFrame = 0;
        LpLight *pLight = nullptr;
        bOk = ReadFrameIndex(pStream, &frames, &iFrame) && LwStreamFindChunk(pStream, lpID_LIGHT, nullptr, nullptr) &&
              (pLight = LpLightStreamRead(pStream)) != nullptr;
        if (bOk) {
            held.Hold();
            // ReadFrameIndex has already checked iFrame against frameCount, so the array access
            // needs no test of its own.
            LpLightSetFrame(pLight, frames.frames[iFrame]);
            LpClumpAddLight(pClump, pLight);
        }
    }
    for (LwInt32 i = 0; bOk && i < aCounts[2]; ++i) {
        LwInt32 iFrame = 0;
        LwCamera *pCamera = nullptr;
        bOk = ReadFrameIndex(pStream, &frames, &iFrame) && LwStreamFindChunk(pStream, 5, nullptr, nullptr) &&
              (pCamera = LwCameraStreamRead(pStream)) != nullptr;
        if (bOk) {
            held.Hold();
            LwCameraSetFrame(pCamera, frames.frames[iFrame]);
            LpClumpAddCamera(pClump, pCamera);
        }
    }
    GeometryListDeinitialize(&geometries);  // the atomics hold their own references
    _lwFrameListDeinitialize(&frames);      // the frames belong to the hierarchy
    // The extension is read last, when the clump already has its frame, atomics, lights and
    // cameras.
    if (!bOk || !_lwPluginRegistryReadDataChunks(&clumpTKList, pStream, pClump)) {
        LpClumpDestroy(pClump);
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    held.Restore();
    return pClump;
}

// Reads just the counts, accepting any version, and builds no clump. The byte count covers the
// structure and its header, 12 + 12 = 24 for a plain one, and is left untouched on failure.
LpClumpChunkInfo *_lpClumpChunkInfoRead(LwStream *pStream, LpClumpChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uLength, nullptr) || uLength < sizeof *pInfo ||
        !_lpReadStructRecord(pStream, pInfo, sizeof *pInfo, uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}
