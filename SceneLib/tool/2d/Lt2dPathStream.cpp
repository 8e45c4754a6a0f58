// The path chunk (417): one chunk per node, each node's header length
// covering every node after it. Chained nodes are read in a loop; the
// segments are checked before use (curves come in triples after a point).

#include "SceneLib/tool/2d/Lt2dPath.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

constexpr LwInt32 lt2dPATHVERSION = 1;
constexpr LwUInt32 lt2dPATHNODEHEAD = 16;

LwUInt32 NodePayload(const Lt2dPath *pNode) {
    return lt2dPATHNODEHEAD + LwUInt32(sizeof(Lt2dPathSegment)) * LwUInt32(_lt2dSubPathGetCount(pNode));
}

Lt2dPath *RefusePath(const LwChar *pWhy) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Lt2dPath refused: %s", pWhy);
    return nullptr;
}

// Every curve segment is one of a triple that follows a point.
bool CurvesInTriples(const Lt2dPathSegment *pSegments, LwInt32 n) {
    for (LwInt32 i = 0; i < n; ++i) {
        if (pSegments[i].type != lt2dSegmentCurve)
            continue;
        if (i < 1 || i + 2 >= n || pSegments[i + 1].type != lt2dSegmentCurve ||
            pSegments[i + 2].type != lt2dSegmentCurve)
            return false;
        i += 2;
    }
    return true;
}

// Past the rest of a node of another version: its segments and, when one
// follows, the next node's chunk, whose length covers the rest of the chain.
bool SkipUnknownNode(LwStream *pStream, LwInt32 iCount, LwInt32 iFlags) {
    if (iCount > 0 && !LwStreamSkip(pStream, LwUInt32(iCount) * LwUInt32(sizeof(Lt2dPathSegment))))
        return false;
    LwUInt32 uLength = 0;
    if ((iFlags & 4) && (!LwStreamFindChunk(pStream, lt2dID_PATH, &uLength, nullptr) || !LwStreamSkip(pStream, uLength)))
        return false;
    return true;
}

}  // namespace

LwUInt32 Lt2dPathStreamGetSize(const Lt2dPath *pPath) {
    LwUInt32 uSize = 0;
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next)
        uSize += NodePayload(pNode) + (pNode == pPath ? 0 : lwCHUNKHEADERSIZE);
    return uSize;
}

Lt2dPath *Lt2dPathStreamWrite(Lt2dPath *pPath, LwStream *pStream) {
    if (!pPath || !pStream)
        return nullptr;
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        const LwInt32 n = _lt2dSubPathGetCount(pNode);
        const LwInt32 head[3] = {lt2dPATHVERSION, n,
                                 (pNode->closed ? 1 : 0) | (pNode->flat ? 2 : 0) | (pNode->next ? 4 : 0)};
        if (!_lwStreamWriteChunkHeader(pStream, lt2dID_PATH, Lt2dPathStreamGetSize(pNode)) ||
            !LwStreamWriteInt32(pStream, head, sizeof head) || !LwStreamWriteReal(pStream, &pNode->inset, 4))
            return nullptr;
        // Each segment is six 4-byte words: the type and five reals, converted alike.
        if (n > 0 && !LwStreamWriteInt32(pStream, reinterpret_cast<const LwInt32 *>(_lt2dSubPathGetSegments(pNode)),
                                         LwUInt32(n) * LwUInt32(sizeof(Lt2dPathSegment))))
            return nullptr;
    }
    return pPath;
}

Lt2dPath *Lt2dPathStreamRead(LwStream *pStream) {
    Lt2dPath *pPath = Lt2dPathCreate();
    if (!pPath)
        return nullptr;
    if (!_lt2dPathStreamReadTo(pPath, pStream)) {
        Lt2dPathDestroy(pPath);
        return nullptr;
    }
    return pPath;
}

Lt2dPath *_lt2dPathStreamReadTo(Lt2dPath *pPath, LwStream *pStream) {
    for (Lt2dPath *pNode = pPath;;) {
        LwInt32 head[3];
        LwReal fInset;
        if (!LwStreamReadInt32(pStream, head, sizeof head) || !LwStreamReadReal(pStream, &fInset, 4))
            return nullptr;
        if (head[0] != lt2dPATHVERSION) {
            _lwdbsprintf("Lt2dPath Unsupported Version %d\n", head[0]);
            // The node stays empty; the stream moves past the rest of the chunk.
            return SkipUnknownNode(pStream, head[1], head[2]) ? pPath : nullptr;
        }
        const LwInt32 n = head[1];
        if (n < 0 || LwUInt32(n) > 0xFFFFFFFFu / sizeof(Lt2dPathSegment))
            return RefusePath("segment count out of range");
        lt2dPathDestruct(pNode);
        pNode->closed = head[2] & 1;
        pNode->flat = (head[2] >> 1) & 1;
        pNode->inset = fInset;
        if (n > 0) {
            const LwUInt32 uBytes = LwUInt32(n) * LwUInt32(sizeof(Lt2dPathSegment));
            void *pArray = _lwStreamReadAllocated(pStream, uBytes, 0x301A1);
            if (!pArray)
                return nullptr;
            LwMemNative32(pArray, uBytes);
            pNode->segments = pArray;
            pNode->segmentCount = n;
            if (!CurvesInTriples(static_cast<Lt2dPathSegment *>(pArray), n))
                return RefusePath("curve segments not in triples");
        }
        if (!(head[2] & 4))
            return pPath;
        if (!LwStreamFindChunk(pStream, lt2dID_PATH, nullptr, nullptr))
            return nullptr;
        Lt2dPath *pNext = Lt2dPathCreate();
        if (!pNext)
            return nullptr;
        pNode->next = pNext;
        pPath->current = pNode = pNext;
    }
}
