// The ear-cutting triangulator: a polygon is a circle of vertices indexing a
// shared point array; a convex corner is cut off as an ear, or split along a
// diagonal to the point inside it farthest from its base. Parts wait on an
// explicit stack, in the order a depth-first cut would take them, so a long
// outline cannot exhaust the call stack. Left turns are convex.

#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

LwInt32 _lt2dTriVertFreeListBlockSize = 32;
LwInt32 _lt2dTriPolyFreeListBlockSize = 32;
void Lt2dTriVertSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dTriVertFreeListBlockSize = iEntriesPerBlock; }
void Lt2dTriPolySetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dTriPolyFreeListBlockSize = iEntriesPerBlock; }

namespace {

LwFreeList s_triVertFreeList;
LwFreeList s_triPolyFreeList;

_lt2dTriVert *TriNewVert(LwInt32 iIndex) {
    auto *pVert = static_cast<_lt2dTriVert *>(LwFreeListAlloc(&s_triVertFreeList, 0x30190));
    if (pVert)
        *pVert = {nullptr, iIndex};
    return pVert;
}

_lt2dTriPoly *TriNewPoly() {
    auto *pPoly = static_cast<_lt2dTriPoly *>(LwFreeListAlloc(&s_triPolyFreeList, 0x30190));
    if (pPoly)
        *pPoly = {0, nullptr, nullptr, 0, nullptr};
    return pPoly;
}

void TriEmit(Lt2dTriangulationOutput *pOut, LwInt32 a, LwInt32 b, LwInt32 c) {
    if (pOut->count + 3 > pOut->capacity)
        return;
    pOut->entries[pOut->count++] = a;
    pOut->entries[pOut->count++] = b;
    pOut->entries[pOut->count++] = c;
}

_lt2dTriVert *TriPredecessor(_lt2dTriVert *pFrom, const _lt2dTriVert *pOf) {
    _lt2dTriVert *p = pFrom;
    while (p->next != pOf)
        p = p->next;
    return p;
}

// One step on a polygon: its ear or diagonal split, the part split off
// returned; null when the polygon is done (a triangle, or no convex corner).
_lt2dTriPoly *TriCutOnce(_lt2dTriPoly *pPoly) {
    if (pPoly->count < 3)
        return nullptr;
    if (pPoly->count == 3) {
        const _lt2dTriVert *f = pPoly->first;
        TriEmit(pPoly->output, f->index, f->next->index, f->next->next->index);
        return nullptr;
    }
    _lt2dTriVert *p = pPoly->first;
    LwInt32 i = 0;
    for (; i < pPoly->count; ++i, p = p->next)
        if (lt2dPointLineDist(pPoly, p->next->next, p, p->next) > 0)
            break;
    if (i == pPoly->count)
        return nullptr;
    _lt2dTriVert *q = p->next, *r = q->next;
    pPoly->first = p;
    _lt2dTriVert *pBest = nullptr;
    LwReal fBest = 0;
    for (_lt2dTriVert *x = r->next; x != p; x = x->next) {
        auto Class = [](LwReal d) { return d > 0 ? 1 : d < 0 ? 2 : 4; };
        const LwReal d = lt2dPointLineDist(pPoly, x, r, p);
        // A vertex on the ear's base blocks the ear as one inside it does:
        // cutting past it would leave an outline touching itself.
        if ((Class(lt2dPointLineDist(pPoly, x, p, q)) & Class(lt2dPointLineDist(pPoly, x, q, r)) & (d < 0 ? 2 : 1)) != 1)
            continue;
        if (!pBest || d > fBest) {
            pBest = x;
            fBest = d;
        }
    }
    return pBest ? lt2dTriPolySplit(pPoly, q, pBest) : lt2dTriPolySplit(pPoly, p, r);
}

}  // namespace

LwBool _lt2dTriangulateOpen() {
    LwFreeListCreateAndPreallocateSpace(sizeof(_lt2dTriVert), _lt2dTriVertFreeListBlockSize, 4, 0, &s_triVertFreeList,
                                        0x30190);
    LwFreeListCreateAndPreallocateSpace(sizeof(_lt2dTriPoly), _lt2dTriPolyFreeListBlockSize, 4, 0, &s_triPolyFreeList,
                                        0x30190);
    return 1;
}

LwBool _lt2dTriangulateClose() {
    LwFreeListDestroy(&s_triVertFreeList);
    LwFreeListDestroy(&s_triPolyFreeList);
    return 0;
}

LwReal lt2dPointLineDist(const _lt2dTriPoly *pPoly, const _lt2dTriVert *pPoint, const _lt2dTriVert *pA,
                         const _lt2dTriVert *pB) {
    const LwV2d &a = pPoly->points[pA->index], &b = pPoly->points[pB->index], &p = pPoly->points[pPoint->index];
    const LwReal nx = b.y - a.y, ny = a.x - b.x, inv = _lwInvSqrt(nx * nx + ny * ny);
    return nx * inv * (a.x - p.x) + ny * inv * (a.y - p.y);
}

_lt2dTriPoly *lt2dTriPolySplit(_lt2dTriPoly *pPoly, _lt2dTriVert *pA, _lt2dTriVert *pB) {
    _lt2dTriPoly *pNew = TriNewPoly();
    _lt2dTriVert *pA2 = TriNewVert(pA->index), *pB2 = TriNewVert(pB->index);
    if (!pNew || !pA2 || !pB2) {
        if (pNew)
            LwFreeListFree(&s_triPolyFreeList, pNew);
        if (pA2)
            LwFreeListFree(&s_triVertFreeList, pA2);
        if (pB2)
            LwFreeListFree(&s_triVertFreeList, pB2);
        return nullptr;
    }
    LwInt32 iKept = 0;
    for (const _lt2dTriVert *v = pA; v != pB; v = v->next)
        ++iKept;
    _lt2dTriVert *pBeforeB = TriPredecessor(pA, pB), *pBeforeA = TriPredecessor(pB, pA);
    pBeforeB->next = pB2;
    pB2->next = pA;
    pBeforeA->next = pA2;
    pA2->next = pB;
    *pNew = {0, pA2, pPoly->output, pPoly->count - iKept + 1, pPoly->points};
    pPoly->first = pB2;
    pPoly->count = iKept + 1;
    return pNew;
}

void lt2dTriPolyDestroy(_lt2dTriPoly *pPoly) {
    _lt2dTriVert *v = pPoly->first;
    for (LwInt32 i = 0; i < pPoly->count && v; ++i) {
        _lt2dTriVert *pNext = v->next;
        LwFreeListFree(&s_triVertFreeList, v);
        v = pNext;
    }
    LwFree(pPoly->points);
    LwFreeListFree(&s_triPolyFreeList, pPoly);
}

void lt2dTriPolyTriangulate(_lt2dTriPoly *pTop) {
    // Each waiting entry is finished before the one under it, as the nested
    // cut would: the part split off first, then the polygon it came from.
    LwInt32 iCapacity = 16, iDepth = 0;
    auto **ppStack = static_cast<_lt2dTriPoly **>(LwMalloc(sizeof(_lt2dTriPoly *) * size_t(iCapacity), 0x30190));
    if (!ppStack)
        return;
    ppStack[iDepth++] = pTop;
    while (iDepth > 0) {
        _lt2dTriPoly *pPoly = ppStack[iDepth - 1];
        _lt2dTriPoly *pPart = TriCutOnce(pPoly);
        if (!pPart) {
            --iDepth;
            if (pPoly != pTop) {
                pPoly->points = nullptr;
                lt2dTriPolyDestroy(pPoly);
            }
            continue;
        }
        if (iDepth == iCapacity) {
            auto **ppGrown =
                static_cast<_lt2dTriPoly **>(LwRealloc(ppStack, sizeof(_lt2dTriPoly *) * size_t(iCapacity) * 2, 0x30190));
            if (!ppGrown) {
                pPart->points = nullptr;
                lt2dTriPolyDestroy(pPart);
                break;
            }
            ppStack = ppGrown;
            iCapacity *= 2;
        }
        ppStack[iDepth++] = pPart;
    }
    // What a failed growth left waiting is given back unfinished.
    for (LwInt32 i = iDepth - 1; i >= 0; --i)
        if (ppStack[i] != pTop) {
            ppStack[i]->points = nullptr;
            lt2dTriPolyDestroy(ppStack[i]);
        }
    LwFree(ppStack);
}

Lt2dPath *_lt2dPathTriangulate(Lt2dPath *pSubPath, LwInt32 *piTriangles, LwInt32 *pIndices) {
    *piTriangles = 0;
    const LwInt32 m = _lt2dSubPathGetCount(pSubPath);
    if (m < 4)
        return pSubPath;
    _lt2dTriPoly *pPoly = TriNewPoly();
    if (!pPoly)
        return pSubPath;
    pPoly->points = static_cast<LwV2d *>(LwMalloc(sizeof(LwV2d) * size_t(m - 1), 0x30190));
    if (!pPoly->points) {
        lt2dTriPolyDestroy(pPoly);
        return pSubPath;
    }
    const Lt2dPathSegment *s = _lt2dSubPathGetSegments(pSubPath);
    _lt2dTriVert *pFirst = nullptr, *pLast = nullptr;
    for (LwInt32 i = 0; i < m - 1; ++i) {
        pPoly->points[i] = {s[i].x, s[i].y};
        _lt2dTriVert *v = TriNewVert(i);
        if (!v)
            break;
        (pLast ? pLast->next : pFirst) = v;
        pLast = v;
        ++pPoly->count;
    }
    if (!pLast) {
        lt2dTriPolyDestroy(pPoly);
        return pSubPath;
    }
    pLast->next = pFirst;
    pPoly->first = pLast;
    Lt2dTriangulationOutput &out = lt2dGlobals.triangulationOutput;
    out = {pIndices, 0, 3 * (m - 3)};
    pPoly->output = &out;
    if (pPoly->count == m - 1)
        lt2dTriPolyTriangulate(pPoly);
    *piTriangles = out.count / 3;
    lt2dTriPolyDestroy(pPoly);
    return pSubPath;
}
