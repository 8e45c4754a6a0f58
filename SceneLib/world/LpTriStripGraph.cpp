// The polygon-graph strip builder: graph construction, the greedy quick
// search, strip costs and tunnelling over alternating paths, and the output
// that writes every marked strip as one index sequence. The output checks
// each piece it writes against what a strip decoder makes of it, so every
// triangle comes out once, with its winding unless asked otherwise, and every
// join is made of repeated indices only.
#include "SceneLib/world/LpTriStripGraph.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// For an edge with only one polygon the answer is null when p is that polygon, so callers test the
// result before they use it.
LpTriStripPolygon *TriGraphOther(const LpTriStripEdge *e, const LpTriStripPolygon *p) {
    return e->polygons[0] == p ? e->polygons[1] : e->polygons[0];
}
// List membership is read from the link itself: a null next pointer means "in no list". That holds
// because polygons start zeroed and TriGraphUnlink clears both pointers after a removal.
bool TriGraphInBin(const LpTriStripPolygon *p) { return p->workLink.m_pNext != nullptr; }
bool TriGraphInEnds(const LpTriStripPolygon *p) { return p->endLink.m_pNext != nullptr; }
void TriGraphUnlink(LwLLLink &l) {
    if (l.m_pNext) {
        _lwLinkListRemove(&l);
        l.m_pNext = l.m_pPrev = nullptr;
    }
}
bool TriGraphHas(const LpTriStripEdge *e, LwUInt16 v) { return e->vertices[0] == v || e->vertices[1] == v; }
bool TriGraphPolyHas(const LpTriStripPolygon *p, LwUInt16 v) {
    return p->vertices[0] == v || p->vertices[1] == v || p->vertices[2] == v;
}
// In a strip an inner polygon has two marked edges, an end has one and a polygon on its own has
// none; the tunnelling reads the result this way.
LwUInt32 TriGraphStripEdges(const LpTriStripPolygon *p) {
    LwUInt32 n = 0;
    for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
        n += p->edges[k] && p->edges[k]->strip ? 1 : 0;
    }
    return n;
}
// Steps back from a link to the polygon that contains it. The offset must be that of the link the
// list was threaded through, since a polygon carries three of them.
LpTriStripPolygon *TriGraphPolygonOf(LwLLLink *l, size_t uOffset) {
    return reinterpret_cast<LpTriStripPolygon *>(reinterpret_cast<LwUInt8 *>(l) - uOffset);
}

// The vertex two edges share.
LwUInt16 TriGraphShared(const LpTriStripEdge *a, const LpTriStripEdge *b) {
    // Needs edges that do share a vertex, as two edges of one triangle do: when the first vertex
    // fails the test, the second is returned untested.
    return TriGraphHas(b, a->vertices[0]) ? a->vertices[0] : a->vertices[1];
}

// A count of zero still asks for one byte, so a null result means failure and not an empty array.
// The error is recorded here; the caller frees the memory.
template <typename T>
T *TriGraphAlloc(size_t uCount) {
    const size_t uBytes = uCount * sizeof(T);
    auto *p = static_cast<T *>(LwMalloc(uBytes ? uBytes : 1, 0x30502));
    if (!p) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
    }
    return p;
}

LwUInt32 &TriGraphTunnelFrame() {
    static LwUInt32 s_uFrame = 1;  // process-wide: stamps of one evaluation never meet another's
    return s_uFrame;
}

}  // namespace

// ---- Graph -------------------------------------------------------------------------------------

LpTriStripMesh *_lpTriStripMeshCreate(const LpBuildMeshTriangle *const *ppTriangles, LwUInt32 uCount) {
    // One more than the highest vertex index in use. The sum is done in 32 bits, so index 65535
    // gives 65536 instead of wrapping to 0.
    LwUInt32 uVertices = 0;
    for (LwUInt32 i = 0; i < uCount; ++i) {
        for (LwUInt16 v : ppTriangles[i]->vertexIndex) {
            uVertices = v + 1u > uVertices ? v + 1u : uVertices;
        }
    }
    // One block holds the mesh, then the polygons, then room for three edges per triangle, the
    // most there can be when none is shared. Links and edges point into the block, so it must not
    // be moved, and one free releases it all.
    const size_t uBytes = sizeof(LpTriStripMesh) + uCount * (sizeof(LpTriStripPolygon) + 3 * sizeof(LpTriStripEdge));
    auto *m = static_cast<LpTriStripMesh *>(LwMalloc(uBytes, 0x30502));
    auto *pHeads = TriGraphAlloc<LwInt32>(uVertices);  // per lower vertex: the first edge of its list
    // Runs parallel to the edge array: entry j is the next older edge with the same lower vertex,
    // or -1.
    auto *pNext = TriGraphAlloc<LwInt32>(3 * size_t(uCount));
    if (!m || !pHeads || !pNext) {
        // The two index arrays have recorded their own failure in TriGraphAlloc; only the mesh
        // block still needs its error recorded.
        if (!m) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        }
        LwFree(m);
        LwFree(pHeads);
        LwFree(pNext);
        return nullptr;
    }
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        pHeads[v] = -1;
    }
    m->polygonCount = uCount;
    _lwLinkListInitialize(&m->endList);
    _lwLinkListInitialize(&m->polygonList);
    _lwLinkListInitialize(&m->edgeList);
    auto *pPolygons = reinterpret_cast<LpTriStripPolygon *>(m + 1);
    auto *pEdges = reinterpret_cast<LpTriStripEdge *>(pPolygons + uCount);
    LwInt32 nEdges = 0;
    for (LwUInt32 i = 0; i < uCount; ++i) {
        LpTriStripPolygon *p = &pPolygons[i];
        // The zeroes carry meaning: null links say "in no list", and stamp 0 differs from every
        // frame number handed out later.
        std::memset(static_cast<void *>(p), 0, sizeof(*p));
        // No edge is marked yet, so each polygon is a strip of its own and therefore an end.
        _lwLinkListAddFront(&m->endList, &p->endLink);
        _lwLinkListAddFront(&m->polygonList, &p->meshLink);
        std::memcpy(p->vertices, ppTriangles[i]->vertexIndex, sizeof(p->vertices));
        p->edgeCount = 3;
        for (LwInt32 k = 0; k < 3; ++k) {
            const LwUInt16 a = p->vertices[k], b = p->vertices[(k + 1) % 3];
            // The lower vertex comes first, so both directions of an edge get the same key: 7 to 3
            // and 3 to 7 are both stored as 3, 7 and listed under 3.
            const LwUInt16 l = a < b ? a : b, h = a < b ? b : a;
            LpTriStripEdge *pFound = nullptr;
            for (LwInt32 j = pHeads[l]; j >= 0 && !pFound; j = pNext[j]) {
                LpTriStripEdge *e = &pEdges[j];
                // An edge that already has two polygons is passed over, so a third triangle on the
                // same two vertices opens an edge of its own.
                if (e->vertices[1] != h || e->polygons[1]) {
                    continue;
                }
                // Exactly two shared vertices: a duplicate triangle is no neighbour.
                LwInt32 nShared = 0;
                // The count goes by vertex slots. Triangle 2 1 3 against 0 1 2 gives 2 and becomes
                // a neighbour. Triangle 1 1 2 meets its own edge 1-2 again on its third side,
                // counts 3, and so is not paired with itself.
                for (LwUInt16 v : p->vertices) {
                    nShared += TriGraphPolyHas(e->polygons[0], v) ? 1 : 0;
                }
                if (nShared == 2) {
                    pFound = e;
                }
            }
            if (pFound) {
                pFound->polygons[1] = p;
            } else {
                pFound = &pEdges[nEdges];
                *pFound = LpTriStripEdge{{nullptr, nullptr}, {p, nullptr}, {l, h}, 0};
                _lwLinkListAddFront(&m->edgeList, &pFound->meshLink);
                pNext[nEdges] = pHeads[l];
                pHeads[l] = nEdges++;
            }
            p->edges[k] = pFound;
        }
    }
    LwFree(pHeads);
    LwFree(pNext);
    return m;
}

void _lpTriStripMeshDestroy(LpTriStripMesh *pMesh) { LwFree(pMesh); }

// With no previous polygon the walk leaves by the first marked edge, so from the middle of a strip
// it goes one way only. Passing the polygon just left keeps the walk from turning back; null means
// the end is reached.
LpTriStripPolygon *LpTriStripPolygonFollowStrip(LpTriStripPolygon *p, LpTriStripPolygon *pPrevious) {
    for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
        LpTriStripEdge *e = p->edges[k];
        if (e && e->strip) {
            LpTriStripPolygon *q = TriGraphOther(e, p);
            if (q && q != pPrevious) {
                return q;
            }
        }
    }
    return nullptr;
}

// w is the vertex shared by the last two edges crossed. The first pass refuses edges through w,
// which keeps the strip alternating; the second accepts them at the price of a swap. After
// crossing 1-2 and 2-3 into triangle 2 3 4, w is 2: edge 3-4 is preferred, and 2-4 would go on
// turning around vertex 2. Only polygons still in a bin and without the stamp uFrame qualify.
LpTriStripEdge *_lpTriStripEdgeFindNext(LpTriStripEdge *pEdge, LpTriStripPolygon *p, LwUInt16 w, LwUInt32 uFrame) {
    for (int iPass = 0; iPass < 2; ++iPass) {
        for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
            LpTriStripEdge *e = p->edges[k];
            if (!e || e == pEdge || (iPass == 0 && TriGraphHas(e, w))) {
                continue;
            }
            const LpTriStripPolygon *q = TriGraphOther(e, p);
            if (q && q->testFrame != uFrame && TriGraphInBin(q)) {
                return e;
            }
        }
    }
    return nullptr;
}

// Counts only neighbours not yet placed in a strip, since placing a polygon takes it out of its
// bin.
LwUInt32 _lpTriStripPolygonAdjCount(const LpTriStripPolygon *p) {
    LwUInt32 n = 0;
    for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
        const LpTriStripPolygon *q = p->edges[k] ? TriGraphOther(p->edges[k], p) : nullptr;
        n += q && TriGraphInBin(q) ? 1 : 0;
    }
    return n;
}

// ---- Quick search ------------------------------------------------------------------------------

LpTriStripMesh *LpTriStripMeshQuick(LpTriStripMesh *m, void *) {
    const size_t uWork = offsetof(LpTriStripPolygon, workLink), uMesh = offsetof(LpTriStripPolygon, meshLink);
    // The bin heads live on the stack while polygons link to them. The main loop ends only when
    // all four bins are empty, so no polygon keeps a link into this frame.
    LwLLLink aBins[4];
    for (LwLLLink &b : aBins) {
        _lwLinkListInitialize(&b);
    }
    // The first count goes by the edges' second polygon, because the bins are still being filled
    // and a test for bin membership would miss neighbours not yet added.
    auto neighbours = [](const LpTriStripPolygon *p) {
        LwUInt32 n = 0;
        for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
            n += p->edges[k] && p->edges[k]->polygons[1] ? 1 : 0;
        }
        return n > 3 ? 3u : n;
    };
    for (LwLLLink *l = m->polygonList.m_pNext; l != &m->polygonList; l = l->m_pNext) {
        LpTriStripPolygon *p = TriGraphPolygonOf(l, uMesh);
        _lwLinkListAddFront(&aBins[neighbours(p)], &p->workLink);
    }
    LwUInt32 uFrame = 0;
    for (;;) {
        LwLLLink *pHead = nullptr;
        // The lowest filled bin goes first: polygons with the fewest free neighbours are the
        // likeliest to be left alone if they wait.
        for (LwLLLink &b : aBins) {
            if (!_lwLinkListEmpty(&b)) {
                pHead = b.m_pNext;
                break;
            }
        }
        if (!pHead) {
            break;
        }
        LpTriStripPolygon *r = TriGraphPolygonOf(pHead, uWork);
        LwInt32 iBest = -1;
        // The seed alone has length 1, so a trial must reach a second polygon to count. Otherwise
        // iBest stays -1 and the seed becomes a strip by itself.
        LwUInt32 uBestLength = 1;
        // Six trials: each of the three edges with either of its vertices as the first w. Trial 4,
        // for example, crosses edge 1 and starts with that edge's second vertex.
        for (LwInt32 s = 0; s < 6; ++s) {
            LpTriStripEdge *e = r->edges[s % 3];
            LpTriStripPolygon *q = e ? TriGraphOther(e, r) : nullptr;
            if (!q || !TriGraphInBin(q)) {
                continue;
            }
            // A new number per trial makes older stamps void without clearing them. Zero is
            // skipped on wrap-around because it marks placed polygons.
            uFrame = uFrame + 1 == 0 ? 1 : uFrame + 1;
            r->testFrame = uFrame;
            LwUInt16 w = s < 3 ? e->vertices[0] : e->vertices[1];
            LwUInt32 uLength = 1;
            while (q->testFrame != uFrame) {
                q->testFrame = uFrame;
                ++uLength;
                LpTriStripEdge *pNext = _lpTriStripEdgeFindNext(e, q, w, uFrame);
                if (!pNext) {
                    break;
                }
                // The shared vertex must be taken while e is still the edge crossed before; only
                // then may e and q move on.
                w = TriGraphShared(e, pNext);
                e = pNext;
                q = TriGraphOther(e, q);
            }
            if (uLength > uBestLength) {
                uBestLength = uLength;
                iBest = s;
            }
        }
        TriGraphUnlink(r->workLink);
        r->testFrame = 0;
        LpTriStripPolygon *pLast = r;
        if (iBest >= 0) {
            LpTriStripEdge *e = r->edges[iBest % 3];
            LpTriStripPolygon *q = TriGraphOther(e, r);
            LwUInt16 w = iBest < 3 ? e->vertices[0] : e->vertices[1];
            LpTriStripPolygon *pFrom = r;
            // Walks the best trial again, this time marking edges. Polygons of that trial have
            // nonzero stamps, and placing one sets its stamp to 0, so a search with frame 0
            // refuses just what the trial had already visited and takes the same path.
            while (q->testFrame != 0) {
                e->strip = 1;
                q->testFrame = 0;
                TriGraphUnlink(q->workLink);
                if (pFrom != r) {
                    TriGraphUnlink(pFrom->endLink);  // left again: no longer an end
                }
                pLast = q;
                LpTriStripEdge *pNext = _lpTriStripEdgeFindNext(e, q, w, 0);
                if (!pNext) {
                    break;
                }
                w = TriGraphShared(e, pNext);
                e = pNext;
                pFrom = q;
                q = TriGraphOther(e, q);
            }
            if (pFrom != r && pFrom != pLast) {
                TriGraphUnlink(pFrom->endLink);
            }
        }
        // Neighbours of the new strip still waiting lose the placed polygons from their counts.
        for (LpTriStripPolygon *p = r, *pPrev = nullptr; p;) {
            for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
                LpTriStripPolygon *q = p->edges[k] ? TriGraphOther(p->edges[k], p) : nullptr;
                if (q && TriGraphInBin(q)) {
                    TriGraphUnlink(q->workLink);
                    // The count follows the bins as they are now: a polygon that had three free
                    // neighbours and lost one moves to the front of bin 2, ahead of those that
                    // waited there.
                    const LwUInt32 n = _lpTriStripPolygonAdjCount(q);
                    _lwLinkListAddFront(&aBins[n > 3 ? 3 : n], &q->workLink);
                }
            }
            LpTriStripPolygon *pNext = p == pLast ? nullptr : LpTriStripPolygonFollowStrip(p, pPrev);
            pPrev = p;
            p = pNext;
        }
    }
    return m;
}

// ---- Costs and tunnelling ----------------------------------------------------------------------

LwUInt32 LpTriStripDefaultCost(LpTriStripPolygon *pEnd, LwUInt32 uFrame, void *) {
    // The strip's polygons from this end, stamped; at most four kept as a window.
    const LpTriStripPolygon *aWindow[4] = {};
    // uFirst and uLast measure, in windows, how far the first and the last swap lie from their
    // ends of the strip. With six polygons there are three windows; a swap in the second only
    // gives uFirst 2 and uLast 2, so the cost is 40000 + 10000 + 2 = 50002. One strip more thus
    // weighs as much as four swaps, and a swap near an end is slightly cheaper.
    LwUInt32 n = 0, uSwaps = 0, uFirst = 1, uLast = 0;
    bool bSwapSeen = false;
    for (LpTriStripPolygon *p = pEnd, *pPrev = nullptr; p && p->testFrame != uFrame;) {
        p->testFrame = uFrame;
        if (n < 4) {
            aWindow[n] = p;
        } else {
            aWindow[0] = aWindow[1];
            aWindow[1] = aWindow[2];
            aWindow[2] = aWindow[3];
            aWindow[3] = p;
        }
        ++n;
        if (n >= 4) {
            bool bSwap = false;
            // A vertex common to four polygons in a row means the strip turns around it and needs
            // a swap. Triangles 012, 023, 034 and 045 share 0; the alternating 012, 123, 234 and
            // 345 share none. Three in a row would not tell, as 012, 123 and 234 already share 2.
            for (LwUInt16 v : aWindow[0]->vertices) {
                bSwap = bSwap || (TriGraphPolyHas(aWindow[1], v) && TriGraphPolyHas(aWindow[2], v) &&
                                  TriGraphPolyHas(aWindow[3], v));
            }
            if (bSwap) {
                ++uSwaps;
                bSwapSeen = true;
                uLast = 1;
            } else if (!bSwapSeen) {
                ++uFirst;
            } else {
                ++uLast;
            }
        }
        LpTriStripPolygon *pNext = LpTriStripPolygonFollowStrip(p, pPrev);
        pPrev = p;
        p = pNext;
    }
    // Fewer than four polygons fill no window, so only the base cost of a strip applies.
    if (n < 4) {
        return 40000;
    }
    return 40000 + 10000 * uSwaps + (uSwaps ? (uFirst < uLast ? uFirst : uLast) : 0);
}

namespace {

// An end of the strip holding p (p itself when it is one).
LpTriStripPolygon *TriGraphStripEnd(LpTriStripPolygon *p, LwUInt32 uLimit) {
    // Walks one way until no marked edge leads on; a polygon without marked edges is returned at
    // once. Which end is found does not matter to the default cost, which is the same from both.
    // The limit bounds the walk should the marked edges form a ring.
    LpTriStripPolygon *pPrev = nullptr;
    for (LwUInt32 i = 0; i <= uLimit; ++i) {
        LpTriStripPolygon *pNext = LpTriStripPolygonFollowStrip(p, pPrev);
        if (!pNext) {
            return p;
        }
        pPrev = p;
        p = pNext;
    }
    return p;
}

}  // namespace

// Adds up the cost of each strip that the tunnel's polygons belong to. The callback has to stamp
// the polygons it walks with the frame it is given: that is how a strip touched by several tunnel
// polygons is charged once.
LwUInt32 _lpTriStripTunnelCost(LpTriStripTunnel *t, const LpTriStripTunnelData *d) {
    LwUInt32 &rFrame = TriGraphTunnelFrame();
    LwUInt32 uCost = 0;
    for (LwUInt32 i = 0; i <= t->length; ++i) {
        LpTriStripPolygon *p = t->polygons[i];
        if (p->testFrame != rFrame) {
            uCost += d->costCallBack(TriGraphStripEnd(p, 0xFFFFFFu), rFrame, d->costCallBackData);
        }
    }
    // Moves on so that the next evaluation finds no polygon stamped. Zero is left out because
    // untouched polygons carry it and would pass for already counted.
    rFrame = rFrame + 1 == 0 ? 1 : rFrame + 1;
    return uCost;
}

namespace {

// One step still to be tried: the edge to cross, the polygon behind it, and the tunnel's length in
// edges once it is taken.
struct TriGraphStackEntry {
    LpTriStripEdge *edge;
    LpTriStripPolygon *polygon;
    LwUInt32 depth;
};

// A second flip restores the marks exactly, which is how TriGraphTry takes back a refused tunnel.
void TriGraphFlip(LpTriStripTunnel &t) {
    for (LwUInt32 i = 0; i < t.length; ++i) {
        t.edges[i]->strip ^= 1u;
    }
}

// Whether a flipped pair's strip comes back to the pair's first polygon.
bool TriGraphLoops(LpTriStripTunnel &t, LwUInt32 uLimit) {
    // Tunnels start on an unmarked edge and alternate, so after the flip the edges at even
    // positions are the newly marked ones, and only these can close a ring. From the far side of
    // each, the strip is followed away from the edge; meeting the near polygon again proves a
    // ring.
    for (LwUInt32 k = 0; k + 1 <= t.length; k += 2) {
        LpTriStripPolygon *pStart = t.polygons[k], *pPrev = pStart, *p = t.polygons[k + 1];
        for (LwUInt32 i = 0; p && i <= uLimit; ++i) {
            if (p == pStart) {
                return true;
            }
            LpTriStripPolygon *pNext = LpTriStripPolygonFollowStrip(p, pPrev);
            pPrev = p;
            p = pNext;
        }
    }
    return false;
}

// Flips the tunnel when it makes the strips cheaper (or joins two ends); false leaves it as it was.
bool TriGraphTry(LpTriStripTunnel &t, const LpTriStripTunnelData *d, LwUInt32 uLimit) {
    // The old cost has to be taken before the flip. A tunnel of one edge skips the costs: it joins
    // two strip ends, and only a ring can rule it out.
    const LwUInt32 uBefore = t.length > 1 ? _lpTriStripTunnelCost(&t, d) : 0;
    TriGraphFlip(t);
    bool bAccept = !TriGraphLoops(t, uLimit);
    // The ring test comes first because the cost needs strips with an end. The comparison is
    // strict, so a change that gains nothing is undone.
    if (bAccept && t.length > 1) {
        bAccept = _lpTriStripTunnelCost(&t, d) < uBefore;
    }
    if (!bAccept) {
        TriGraphFlip(t);
    }
    return bAccept;
}

}  // namespace

LpTriStripMesh *LpTriStripMeshTunnel(LpTriStripMesh *m, void *pData) {
    const auto *d = static_cast<const LpTriStripTunnelData *>(pData);
    if (!d || d->maxTunnelLength == 0 || !d->costCallBack) {
        return m;
    }
    const LwUInt32 L = d->maxTunnelLength;
    // A tunnel of L edges passes through L + 1 polygons, counting both ends.
    LpTriStripTunnel t = {0, 1, TriGraphAlloc<LpTriStripEdge *>(L), TriGraphAlloc<LpTriStripPolygon *>(size_t(L) + 1)};
    // A start pushes at most three steps and every deeper polygon at most two, as it is not left
    // by the edge it was entered through; 3 * L entries cover that.
    auto *pStack = TriGraphAlloc<TriGraphStackEntry>(3 * size_t(L));
    if (!t.edges || !t.polygons || !pStack) {
        LwFree(t.edges);
        LwFree(t.polygons);
        LwFree(pStack);
        // The mesh is not freed here: it stays with the caller, its strips unchanged.
        return nullptr;
    }
    const size_t uEnd = offsetof(LpTriStripPolygon, endLink);
    // The exponent sets how little progress ends the search: 1 gives a threshold of 0.001, 2 gives
    // 0.000001.
    const double fThreshold = std::pow(0.001, double(d->stopExponent));
    double fMeasure = 0.0;
    const LwUInt32 uLimit = m->polygonCount;
    for (;;) {
        LwUInt32 uImprovements = 0;
        LwLLLink *l = m->endList.m_pNext;
        while (l != &m->endList) {
            LpTriStripPolygon *p = TriGraphPolygonOf(l, uEnd);
            t.polygons[0] = p;
            LwUInt32 sp = 0;
            for (LwUInt32 k = 0; k < p->edgeCount; ++k) {
                LpTriStripEdge *e = p->edges[k];
                LpTriStripPolygon *q = e ? TriGraphOther(e, p) : nullptr;
                // The first edge must be unmarked: the flip then gives this end the marked edge it
                // lacks.
                if (q && !e->strip && sp < 3 * L) {
                    pStack[sp++] = {e, q, 1};
                }
            }
            bool bAccepted = false;
            while (sp > 0) {
                const TriGraphStackEntry top = pStack[--sp];
                const LwUInt32 dd = top.depth;
                t.length = dd;
                // The search goes depth first, so the entries below dd - 1 are still the path that
                // led to this step; only the tail is overwritten.
                t.edges[dd - 1] = top.edge;
                t.polygons[dd] = top.polygon;
                // At an even length the last edge is a marked one and the flip removes it, which
                // any polygon can bear. At an odd length the last polygon gains a marked edge, so
                // it may have one at most: with two it would get a third and no longer fit in a
                // strip.
                const bool bEvaluate = (dd % 2 == 0) || TriGraphStripEdges(top.polygon) <= 1;
                if (bEvaluate && TriGraphTry(t, d, uLimit)) {
                    bAccepted = true;
                    break;
                }
                if (t.length < t.maxLength) {
                    LpTriStripPolygon *q = top.polygon;
                    for (LwUInt32 k = 0; k < q->edgeCount; ++k) {
                        LpTriStripEdge *e = q->edges[k];
                        LpTriStripPolygon *o = e ? TriGraphOther(e, q) : nullptr;
                        // Keeps the tunnel alternating: after one edge the next must be marked,
                        // after two it must be unmarked, and so on. The marks read here are the
                        // original ones, since a refused try has been flipped back.
                        if (!o || e == top.edge || e->strip != (dd % 2) || sp >= 3 * L) {
                            continue;
                        }
                        // A polygon may occur once only. Each inner polygon then loses one marked
                        // edge and gains one, so its count stays the same.
                        bool bInTunnel = false;
                        for (LwUInt32 i = 0; i <= dd && !bInTunnel; ++i) {
                            bInTunnel = t.polygons[i] == o;
                        }
                        if (!bInTunnel) {
                            pStack[sp++] = {e, o, dd + 1};
                        }
                    }
                }
            }
            if (!bAccepted) {
                l = l->m_pNext;
                continue;
            }
            // Brings the end list in line with the new marks: two marked edges take a polygon out,
            // fewer put it in unless it is there already.
            for (LwUInt32 i = 0; i <= t.length; ++i) {
                LpTriStripPolygon *q = t.polygons[i];
                const LwUInt32 n = TriGraphStripEdges(q);
                if (n >= 2) {
                    TriGraphUnlink(q->endLink);
                } else if (!TriGraphInEnds(q)) {
                    _lwLinkListAddFront(&m->endList, &q->endLink);
                }
            }
            ++uImprovements;
            // Starts over from the head, because the polygon l stood for may just have left the
            // list, and its link would then lead nowhere.
            l = m->endList.m_pNext;
        }
        // Improvements per polygon, plus half of the earlier measure, so one poor round does not
        // end the search by itself. With 100 polygons, ten improvements give 0.1, and a round
        // without any then gives 0.05.
        fMeasure = double(uImprovements) / double(m->polygonCount ? m->polygonCount : 1) + 0.5 * fMeasure;
        // Each round allows tunnels one edge longer than the last, so the cheap short ones are
        // used up first.
        ++t.maxLength;
        if (fThreshold > fMeasure || t.maxLength >= L) {
            break;
        }
    }
    LwFree(t.edges);
    LwFree(t.polygons);
    LwFree(pStack);
    return m;
}
