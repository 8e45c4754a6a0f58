// The polygon-graph builder's output: every marked strip written from one of
// its ends, strips joined by repeated indices, and the builder that runs a
// search per material run and packs the results into one mesh header. Each
// polygon is written by the shortest of a few index patterns that a strip
// decoder turns into exactly that triangle (its winding kept unless the data
// frees it) and nothing but degenerate triangles before it.
#include <cstddef>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpTriStrip.h"
#include "SceneLib/world/LpTriStripGraph.h"

namespace {

struct TriOutWriter {
    LwUInt16 *m_pOut;
    LwUInt32 m_n;
    bool m_bWinding;

    // The triangle a decoder forms at position i from the three indices ending there.
    static void Formed(LwUInt32 i, LwUInt16 a, LwUInt16 b, LwUInt16 c, LwUInt16 *t) {
        t[0] = (i & 1) ? b : a;
        t[1] = (i & 1) ? a : b;
        t[2] = c;
    }
    static bool Degenerate(const LwUInt16 *t) { return t[0] == t[1] || t[1] == t[2] || t[0] == t[2]; }
    static bool SameWinding(const LwUInt16 *t, const LwUInt16 *w) {
        for (LwInt32 k = 0; k < 3; ++k) {
            if (t[0] == w[k] && t[1] == w[(k + 1) % 3] && t[2] == w[(k + 2) % 3]) {
                return true;
            }
        }
        return false;
    }
    static bool SameSet(const LwUInt16 *t, const LwUInt16 *w) {
        return SameWinding(t, w) || (t[0] == w[0] && t[1] == w[2] && t[2] == w[1]) ||
               (t[0] == w[2] && t[1] == w[1] && t[2] == w[0]) || (t[0] == w[1] && t[1] == w[0] && t[2] == w[2]);
    }
    // Whether appending these indices forms only degenerate triangles, then the wanted one.
    bool Fits(const LwUInt16 *pIn, LwUInt32 uLength, const LwUInt16 *pWant) const {
        LwUInt16 aTail[2] = {m_n >= 2 ? m_pOut[m_n - 2] : LwUInt16(0), m_n >= 1 ? m_pOut[m_n - 1] : LwUInt16(0)};
        for (LwUInt32 j = 0; j < uLength; ++j) {
            const LwUInt32 i = m_n + j;
            const bool bLast = j + 1 == uLength;
            if (i >= 2) {
                LwUInt16 t[3];
                Formed(i, aTail[0], aTail[1], pIn[j], t);
                if (!bLast && !Degenerate(t)) {
                    return false;
                }
                if (bLast && (Degenerate(t) || !(m_bWinding ? SameWinding(t, pWant) : SameSet(t, pWant)))) {
                    return false;
                }
            } else if (bLast) {
                return false;
            }
            aTail[0] = aTail[1];
            aTail[1] = pIn[j];
        }
        return true;
    }
    // The shortest pattern writing triangle pWant so that it ends on (x, y) or (y, x), r its third vertex.
    LwUInt32 Best(LwUInt16 r, LwUInt16 x, LwUInt16 y, const LwUInt16 *pWant, LwUInt16 *pBest) const {
        const LwUInt16 b = m_n ? m_pOut[m_n - 1] : r;
        LwUInt32 uBest = 0;
        for (LwInt32 iOrder = 0; iOrder < 2; ++iOrder) {
            const LwUInt16 u = iOrder ? y : x, v = iOrder ? x : y;
            const LwUInt16 aPatterns[7][6] = {{v}, {u, v}, {r, u, v}, {r, r, u, v}, {b, r, r, u, v},
                                              {b, b, r, r, u, v}, {b, r, r, r, u, v}};
            const LwUInt32 aLength[7] = {1, 2, 3, 4, 5, 6, 6};
            for (LwInt32 k = 0; k < 7; ++k) {
                if ((uBest == 0 || aLength[k] < uBest) && Fits(aPatterns[k], aLength[k], pWant)) {
                    uBest = aLength[k];
                    std::memcpy(pBest, aPatterns[k], sizeof(LwUInt16) * aLength[k]);
                }
            }
        }
        return uBest;
    }
    // Writes a polygon leaving by edge pExit (any of its edges when null).
    void Polygon(const LpTriStripPolygon *p, const LpTriStripEdge *pExit) {
        LwUInt16 aBest[6], aTry[6];
        LwUInt32 uBest = 0;
        for (LwInt32 j = 1; j <= 3; ++j) {  // from edge 1: a lone polygon comes out in its own order
            const LwInt32 k = j % 3;
            const LwUInt16 x = p->vertices[k], y = p->vertices[(k + 1) % 3], r = p->vertices[(k + 2) % 3];
            if (pExit && !((pExit->vertices[0] == x && pExit->vertices[1] == y) ||
                           (pExit->vertices[0] == y && pExit->vertices[1] == x))) {
                continue;
            }
            const LwUInt32 n = Best(r, x, y, p->vertices, aTry);
            if (n && (uBest == 0 || n < uBest)) {
                uBest = n;
                std::memcpy(aBest, aTry, sizeof(LwUInt16) * n);
            }
        }
        std::memcpy(m_pOut + m_n, aBest, sizeof(LwUInt16) * uBest);
        m_n += uBest;
    }
};

LpTriStripPolygon *TriOutOther(const LpTriStripEdge *e, const LpTriStripPolygon *p) {
    return e->polygons[0] == p ? e->polygons[1] : e->polygons[0];
}

// Writes the strip from p along its strip edges, stopping at a polygon already written.
void TriOutStrip(TriOutWriter &w, LpTriStripPolygon *p, LpTriStripPolygon *pBase, LwUInt8 *pDone) {
    LpTriStripPolygon *pPrev = nullptr;
    while (p && !pDone[p - pBase]) {
        pDone[p - pBase] = 1;
        const LpTriStripEdge *pExit = nullptr;
        LpTriStripPolygon *pNext = nullptr;
        for (LwUInt32 k = 0; k < p->edgeCount && !pNext; ++k) {
            LpTriStripEdge *e = p->edges[k];
            LpTriStripPolygon *q = e && e->strip ? TriOutOther(e, p) : nullptr;
            if (q && q != pPrev && !pDone[q - pBase]) {
                pExit = e;
                pNext = q;
            }
        }
        w.Polygon(p, pExit);
        pPrev = p;
        p = pNext;
    }
}

void TriGraphUnlinkEnd(LpTriStripPolygon *p) {
    if (p->endLink.m_pNext) {
        _lwLinkListRemove(&p->endLink);
        p->endLink.m_pNext = p->endLink.m_pPrev = nullptr;
    }
}

}  // namespace

LpTriStripPolygon *_lpTriStripGetStrip(LpTriStripPolygon *pEnd, LpTriStripPolygon **pp, LwUInt16 *pIndices) {
    pp[0] = pEnd;
    pp[1] = LpTriStripPolygonFollowStrip(pEnd, nullptr);
    pp[2] = pp[1] ? LpTriStripPolygonFollowStrip(pp[1], pEnd) : nullptr;
    std::memcpy(pIndices, pEnd->vertices, 3 * sizeof(LwUInt16));
    if (!pp[1]) {
        return pEnd;
    }
    auto has = [](const LpTriStripPolygon *p, LwUInt16 v) {
        return p->vertices[0] == v || p->vertices[1] == v || p->vertices[2] == v;
    };
    LwInt32 iPivot = -1;
    for (LwInt32 k = 0; k < 3 && iPivot < 0; ++k) {
        const LwUInt16 v = pEnd->vertices[k];
        if (has(pp[1], v) && (!pp[2] || has(pp[2], v))) {
            iPivot = k;
        }
    }
    iPivot = iPivot < 0 ? 0 : iPivot;
    const LwUInt16 uPivot = pEnd->vertices[iPivot];
    LwUInt16 uSecond = uPivot, uFirst = uPivot;
    for (LwUInt16 v : pEnd->vertices) {
        if (v != uPivot && has(pp[1], v)) {
            uSecond = v;
        }
    }
    for (LwUInt16 v : pEnd->vertices) {
        if (v != uPivot && v != uSecond) {
            uFirst = v;
        }
    }
    pIndices[0] = uFirst;
    pIndices[1] = uSecond;
    pIndices[2] = uPivot;
    return pEnd;
}

LwBool _lpTriStripMeshCreateOutput(LpTriStripMesh *m, LpMesh *pOut, const LpTriStripData *d) {
    auto *pBase = reinterpret_cast<LpTriStripPolygon *>(m + 1);
    const size_t uEnd = offsetof(LpTriStripPolygon, endLink), uMesh = offsetof(LpTriStripPolygon, meshLink);
    auto polygonOf = [](LwLLLink *l, size_t uOffset) {
        return reinterpret_cast<LpTriStripPolygon *>(reinterpret_cast<LwUInt8 *>(l) - uOffset);
    };
    // The ends in list order, each with the strip's first index, chained per
    // first index: finding the strip that starts on the index just written
    // does not scan every end again for every strip.
    LwUInt32 uEnds = 0, uVertices = 0;
    for (LwLLLink *l = m->endList.m_pNext; l != &m->endList; l = l->m_pNext) {
        ++uEnds;
    }
    for (LwUInt32 i = 0; i < m->polygonCount; ++i) {
        for (LwUInt16 v : pBase[i].vertices) {
            uVertices = v + 1u > uVertices ? v + 1u : uVertices;
        }
    }
    auto *pDone = static_cast<LwUInt8 *>(LwCalloc(m->polygonCount ? m->polygonCount : 1, 1, 0x30502));
    auto *ppEnds = static_cast<LpTriStripPolygon **>(LwMalloc(sizeof(void *) * (uEnds ? uEnds : 1), 0x30502));
    auto *pNextSame = static_cast<LwInt32 *>(LwMalloc(sizeof(LwInt32) * (uEnds ? uEnds : 1), 0x30502));
    auto *pFirstOf = static_cast<LwInt32 *>(LwMalloc(sizeof(LwInt32) * (uVertices ? uVertices : 1), 0x30502));
    if (!pDone || !ppEnds || !pNextSame || !pFirstOf) {
        _lwErrorRecord(E_LW_NOMEM, int(m->polygonCount));
        LwFree(pDone);
        LwFree(ppEnds);
        LwFree(pNextSame);
        LwFree(pFirstOf);
        return 0;
    }
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        pFirstOf[v] = -1;
    }
    {
        LwUInt32 i = uEnds;
        // Chained from the back, so each chain keeps list order.
        LwLLLink *l = m->endList.m_pPrev;
        for (; l != &m->endList; l = l->m_pPrev) {
            LpTriStripPolygon *p = polygonOf(l, uEnd);
            LpTriStripPolygon *aThree[3];
            LwUInt16 aFirst[3];
            _lpTriStripGetStrip(p, aThree, aFirst);
            ppEnds[--i] = p;
            pNextSame[i] = pFirstOf[aFirst[0]];
            pFirstOf[aFirst[0]] = LwInt32(i);
        }
    }
    TriOutWriter w{pOut->indices, 0, !(d && d->windingFree)};
    LwUInt32 uCursor = 0;  // ends before it are written: done never clears
    for (;;) {
        // Preferably a strip starting on the index just written, else the first end left.
        LpTriStripPolygon *pTake = nullptr;
        if (w.m_n > 0) {
            LwInt32 &rHead = pFirstOf[w.m_pOut[w.m_n - 1]];
            while (rHead >= 0 && pDone[ppEnds[rHead] - pBase]) {
                rHead = pNextSame[rHead];
            }
            pTake = rHead >= 0 ? ppEnds[rHead] : nullptr;
        }
        while (!pTake && uCursor < uEnds) {
            LpTriStripPolygon *p = ppEnds[uCursor];
            pTake = pDone[p - pBase] ? nullptr : p;
            uCursor += pTake ? 0 : 1;
        }
        if (!pTake) {
            break;
        }
        TriGraphUnlinkEnd(pTake);  // an end is used once
        TriOutStrip(w, pTake, pBase, pDone);
    }
    // Whatever no end leads to (a strip closed on itself by a search) still comes out.
    for (LwLLLink *l = m->polygonList.m_pNext; l != &m->polygonList; l = l->m_pNext) {
        TriOutStrip(w, polygonOf(l, uMesh), pBase, pDone);
    }
    // The other ends of the strips written wait for nothing either.
    for (LwLLLink *l = m->endList.m_pNext; l != &m->endList;) {
        LwLLLink *pNext = l->m_pNext;
        l->m_pNext = l->m_pPrev = nullptr;
        l = pNext;
    }
    _lwLinkListInitialize(&m->endList);
    LwFree(pDone);
    LwFree(ppEnds);
    LwFree(pNextSame);
    LwFree(pFirstOf);
    pOut->indexCount = w.m_n;
    return 1;
}

// ---- Builder -----------------------------------------------------------------------------------

LpMeshHeader *LpBuildMeshGenerateTriStrip(LpBuildMesh *pBuildMesh, void *pData) {
    static const LpTriStripData c_kDefault = {0, LpTriStripMeshQuick, nullptr};
    const LpTriStripData *d = pData ? static_cast<const LpTriStripData *>(pData) : &c_kDefault;
    const LwUInt32 uAll = pBuildMesh->triangleCount;
    auto **ppSorted = static_cast<const LpBuildMeshTriangle **>(
        LwMalloc(sizeof(void *) * (uAll ? uAll : 1), 0x30502));
    if (!ppSorted) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(void *) * uAll));
        return nullptr;
    }
    _lpBuildMeshSortTriangles(pBuildMesh, ppSorted);
    LwUInt32 n = 0;
    for (LwUInt32 i = 0; i < uAll; ++i) {
        const LwUInt16 *v = ppSorted[i]->vertexIndex;
        if (v[0] != v[1] && v[1] != v[2] && v[0] != v[2]) {
            ppSorted[n++] = ppSorted[i];
        }
    }
    if (n == 0) {
        // Nothing but degenerate triangles: what the default builder makes of no triangles.
        LwFree(ppSorted);
        LpBuildMesh empty = {0, 0, nullptr};
        return LpBuildMeshGenerateDefaultTriStrip(&empty, nullptr);
    }
    LwUInt32 uRuns = 1;
    for (LwUInt32 i = 1; i < n; ++i) {
        uRuns += ppSorted[i]->material != ppSorted[i - 1]->material ? 1 : 0;
    }
    const size_t uBytes = sizeof(LpMeshHeader) + sizeof(LpMesh) * uRuns + 12 * size_t(n);
    auto *h = static_cast<LpMeshHeader *>(LwMalloc(uBytes, 0x30502));
    if (!h) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        LwFree(ppSorted);
        return nullptr;
    }
    *h = LpMeshHeader{MeshTriStrip, LwUInt16(uRuns), 0, 0, 0};
    LpMesh *pRecords = LpMeshHeaderMeshes(h);
    auto *pIndex = reinterpret_cast<LwUInt16 *>(pRecords + uRuns);
    bool bOk = true;
    for (LwUInt32 r = 0, uFirst = 0; bOk && r < uRuns; ++r) {
        LwUInt32 uEnd = uFirst + 1;
        while (uEnd < n && ppSorted[uEnd]->material == ppSorted[uFirst]->material) {
            ++uEnd;
        }
        LpTriStripMesh *m = _lpTriStripMeshCreate(ppSorted + uFirst, uEnd - uFirst);
        bOk = m != nullptr;
        if (bOk && d->meshCallBack) {
            bOk = d->meshCallBack(m, d->meshCallBackData) != nullptr;
        }
        pRecords[r] = LpMesh{pIndex + h->totalIndexCount, 0, ppSorted[uFirst]->material};
        bOk = bOk && _lpTriStripMeshCreateOutput(m, &pRecords[r], d);
        h->totalIndexCount += pRecords[r].indexCount;
        if (m) {
            _lpTriStripMeshDestroy(m);
        }
        uFirst = uEnd;
    }
    LwFree(ppSorted);
    if (!bOk) {
        LwFree(h);
        return nullptr;
    }
    const size_t uUsed = sizeof(LpMeshHeader) + sizeof(LpMesh) * uRuns + 2 * size_t(h->totalIndexCount);
    if (auto *pSmall = static_cast<LpMeshHeader *>(LwRealloc(h, uUsed, 0x30502))) {
        h = pSmall;  // a refused shrink keeps the larger block, as valid
    }
    pRecords = LpMeshHeaderMeshes(h);
    pIndex = reinterpret_cast<LwUInt16 *>(pRecords + uRuns);
    for (LwUInt32 r = 0; r < uRuns; ++r) {
        pRecords[r].indices = pIndex;
        pIndex += pRecords[r].indexCount;
    }
    return h;
}
