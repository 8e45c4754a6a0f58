// Greedy triangle-strip builders on adjacency bins: the default builder, its
// preprocess variant (three trial orientations), the exhaustive builder (every
// candidate seed), their ignore-winding forms, and the joiner that makes one
// strip per material run. The working arrays of a call live in one block that
// the mesh module keeps between calls (made small at its open, grown when a
// call needs more); everything else but the returned header lives for one
// call. Any allocation failure answers null with E_LW_NOMEM and frees it all.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpTriStrip.h"

namespace {

struct Entry;

struct Edge {
    LwUInt16 from, to;  // in the creating triangle's winding
    Entry *triangles[2];  // the creator, and the neighbour with opposite winding
    Edge *nextOpen;  // the next older edge from the same vertex still without a neighbour
};

struct Entry {
    LwUInt32 index;
    Edge *edges[3];  // 0: vertices 0-1, 1: 1-2, 2: 2-0
    Entry *next, *prev;
    LwUInt32 used;
    LwUInt32 trialUsed;
    LwUInt8 adjacency;
};

struct Strip {
    LwUInt16 *indices;
    LwUInt32 count;
    LwUInt32 capacity;
    Strip *next;
};

constexpr LwInt32 kCommit = 4;  // marks 1 to 3 are trials

// One material run's working state, in the call's working block. The edges
// still without a neighbour are listed by their first vertex, newest first:
// the reverse of an edge is then found among the few edges of one vertex, the
// same edge a newest-first search of one list of all edges would find.
struct Run {
    const LpBuildMeshTriangle *const *triangles;
    LwUInt32 size;
    Entry *entries;
    Edge *edges;
    LwUInt32 edgeCount;
    Edge **openFrom;  // by vertex
    Entry *bins[4];
    Strip *strips;  // newest first
    Strip *stripPool;
    LwUInt32 stripsUsed;
    LwUInt16 *indexPool;
    LwUInt32 indexUsed, indexCapacity;
    Strip a, b;  // the forward and the backward working strips
    bool keepWinding;
};

const LwUInt16 *Vertices(const Run &run, const Entry *e) { return run.triangles[e->index]->vertexIndex; }

bool Available(const Entry *e, LwInt32 iMark) { return e && (iMark <= 3 ? !e->trialUsed : !e->used); }
bool FreeNeighbour(const Edge *edge, LwInt32 iMark) {
    return Available(edge->triangles[0], iMark) || Available(edge->triangles[1], iMark);
}

void BinRemove(Run &run, Entry *e) {
    if (e->prev) {
        e->prev->next = e->next;
    } else if (run.bins[e->adjacency] == e) {
        run.bins[e->adjacency] = e->next;
    }
    if (e->next) {
        e->next->prev = e->prev;
    }
    e->next = e->prev = nullptr;
}

void BinPush(Run &run, Entry *e) {
    e->prev = nullptr;
    e->next = run.bins[e->adjacency];
    if (e->next) {
        e->next->prev = e;
    }
    run.bins[e->adjacency] = e;
}

// TriStripAddEdge: the newest edge b-a without a neighbour takes the triangle; else a new edge.
Edge *AddEdge(Run &run, LwUInt16 a, LwUInt16 b, Entry *pEntry) {
    for (Edge **ppOpen = &run.openFrom[b]; *ppOpen; ppOpen = &(*ppOpen)->nextOpen) {
        Edge *edge = *ppOpen;
        if (edge->to == a) {
            *ppOpen = edge->nextOpen;
            edge->triangles[1] = pEntry;
            ++pEntry->adjacency;
            ++edge->triangles[0]->adjacency;
            return edge;
        }
    }
    Edge *edge = &run.edges[run.edgeCount++];
    *edge = Edge{a, b, {pEntry, nullptr}, run.openFrom[a]};
    run.openFrom[a] = edge;
    return edge;
}

// TriStripMarkTriUsed.
void Mark(Run &run, Entry *e, LwInt32 iMark) {
    e->trialUsed = 1;
    if (iMark <= 3) {
        return;
    }
    e->used = 1;
    BinRemove(run, e);
    for (Edge *edge : e->edges) {
        Entry *pOther = edge->triangles[0] == e ? edge->triangles[1] : edge->triangles[0];
        if (pOther && pOther != e && !pOther->used) {
            BinRemove(run, pOther);
            --pOther->adjacency;
            BinPush(run, pOther);
        }
    }
}

LwInt32 EdgeIndex(const Entry *e, const Edge *edge) {
    for (LwInt32 k = 0; k < 3; ++k) {
        if (e->edges[k] == edge) {
            return k;
        }
    }
    return 0;
}

// TriStripFollow: grows the strip across E; answers the triangles added.
LwUInt32 Follow(Run &run, Strip &strip, Edge *edge, LwInt32 iMark) {
    LwUInt32 uAdded = 0;
    for (;;) {
        Entry *t = Available(edge->triangles[0], iMark) ? edge->triangles[0]
                   : Available(edge->triangles[1], iMark) ? edge->triangles[1]
                                                          : nullptr;
        if (!t) {
            return uAdded;
        }
        Mark(run, t, iMark);
        const LwUInt16 *v = Vertices(run, t);
        const LwInt32 k = EdgeIndex(t, edge);
        const LwUInt16 n = v[(k + 2) % 3];
        const LwUInt16 uLast = strip.indices[strip.count - 1];
        Edge *x = nullptr, *y = nullptr;
        for (LwInt32 j = 0; j < 3; ++j) {
            if (t->edges[j] == edge) {
                continue;
            }
            const LwUInt16 p = v[j], q = v[(j + 1) % 3];
            if (!x && ((p == uLast && q == n) || (p == n && q == uLast))) {
                x = t->edges[j];
            } else {
                y = t->edges[j];
            }
        }
        ++uAdded;
        if (x && FreeNeighbour(x, iMark)) {
            strip.indices[strip.count++] = n;
            edge = x;
            continue;
        }
        if (!y || !FreeNeighbour(y, iMark) || (strip.count & 1)) {
            strip.indices[strip.count++] = n;
            return uAdded;
        }
        strip.indices[strip.count] = strip.indices[strip.count - 2];
        strip.indices[strip.count + 1] = n;
        strip.count += 2;
        edge = y;
    }
}

void ResetTrials(Run &run) {
    for (LwUInt32 i = 0; i < run.size; ++i) {
        run.entries[i].trialUsed = run.entries[i].used;
    }
}

Strip *NewStrip(Run &run, LwUInt32 uCount) {
    Strip *s = &run.stripPool[run.stripsUsed++];
    *s = Strip{run.indexPool + run.indexUsed, 0, uCount, run.strips};
    run.indexUsed += uCount;
    run.strips = s;
    return s;
}

// Walks from H in orientation o with the mark: the triangles taken. A commit pushes the strip.
LwUInt32 Walk(Run &run, Entry *h, LwInt32 o, LwInt32 iMark) {
    const LwUInt16 *v = Vertices(run, h);
    run.a.count = 3;
    for (LwInt32 i = 0; i < 3; ++i) {
        run.a.indices[i] = v[(o + i) % 3];
    }
    Mark(run, h, iMark);
    LwUInt32 uTaken = 1 + Follow(run, run.a, h->edges[(o + 1) % 3], iMark);
    Edge *pBack = h->edges[o];
    const bool bBack = FreeNeighbour(pBack, iMark);
    if (bBack) {
        run.b.count = 2;
        run.b.indices[0] = run.a.indices[1];
        run.b.indices[1] = run.a.indices[0];
        uTaken += Follow(run, run.b, pBack, iMark);
    }
    if (iMark < kCommit) {
        return uTaken;
    }
    if (bBack && (run.b.count & 1)) {
        run.b.indices[run.b.count] = run.b.indices[run.b.count - 2];
        ++run.b.count;
    }
    const LwUInt32 uBack = bBack ? run.b.count - 2 : 0;
    Strip *s = NewStrip(run, uBack + run.a.count);
    for (LwUInt32 i = 0; i < uBack; ++i) {
        s->indices[s->count++] = run.b.indices[run.b.count - 1 - i];
    }
    std::memcpy(s->indices + s->count, run.a.indices, 2 * run.a.count);
    s->count += run.a.count;
    return uTaken;
}

LwUInt32 Use(const Entry *e) { return e && !e->used ? 1 : 0; }

// The start orientation G of the default builder.
LwInt32 StartOrientation(const Entry *h) {
    LwUInt32 u[3];
    for (LwInt32 e = 0; e < 3; ++e) {
        u[e] = Use(h->edges[e]->triangles[0]) + Use(h->edges[e]->triangles[1]);
    }
    if (u[2] >= 2 && u[1] >= 2) {
        return 1;
    }
    if (u[0] >= 2 && u[2] >= 2) {
        return 2;
    }
    if (u[1] >= 2 && u[0] >= 2) {
        return 0;
    }
    if (u[0] > u[1]) {
        return u[2] < u[0] ? 2 : 1;
    }
    return u[1] <= u[2] ? 1 : 0;
}

bool TakeLoneTriangle(Run &run) {
    Entry *h = run.bins[0];
    if (!h) {
        return false;
    }
    Strip *s = NewStrip(run, 3);
    std::memcpy(s->indices, Vertices(run, h), 6);
    s->count = 3;
    Mark(run, h, kCommit);
    return true;
}

Entry *LowestBinHead(const Run &run) {
    for (LwInt32 i = 1; i < 4; ++i) {
        if (run.bins[i]) {
            return run.bins[i];
        }
    }
    return nullptr;
}

void DefaultStrips(Run &run, bool bPreprocess) {
    for (;;) {
        if (TakeLoneTriangle(run)) {
            continue;
        }
        Entry *h = LowestBinHead(run);
        if (!h) {
            return;
        }
        LwInt32 g = StartOrientation(h);
        if (bPreprocess) {
            LwUInt32 uBest = 0;
            LwInt32 iBest = g;
            for (LwInt32 i = 0; i < 3; ++i) {
                ResetTrials(run);
                const LwUInt32 uTaken = Walk(run, h, (g + i) % 3, 1 + i);
                if (uTaken > uBest) {
                    uBest = uTaken;
                    iBest = (g + i) % 3;
                }
            }
            g = iBest;
        }
        if (bPreprocess) {
            ResetTrials(run);  // without trials every trial mark already equals its commit mark
        }
        Walk(run, h, g, kCommit);
    }
}

void ExhaustiveStrips(Run &run) {
    for (;;) {
        if (TakeLoneTriangle(run)) {
            continue;
        }
        if (!LowestBinHead(run)) {
            return;
        }
        Entry *pBest = nullptr;
        LwInt32 iBestOrientation = 0;
        long lBest = -0x7FFFFFFFL;
        for (LwInt32 bin = 1; bin < 4; ++bin) {
            for (Entry *e = run.bins[bin]; e; e = e->next) {
                for (LwInt32 k = 0; k < 3; ++k) {
                    if (!FreeNeighbour(e->edges[(k + 1) % 3], 1)) {
                        continue;
                    }
                    ResetTrials(run);
                    const LwUInt16 *v = Vertices(run, e);
                    run.a.count = 3;
                    for (LwInt32 i = 0; i < 3; ++i) {
                        run.a.indices[i] = v[(k + i) % 3];
                    }
                    Mark(run, e, 1);
                    const LwUInt32 uAdded = Follow(run, run.a, e->edges[(k + 1) % 3], 1);
                    const long lScore = 2L * long(uAdded) - long(run.a.count) + 2;
                    if (lScore > lBest) {
                        lBest = lScore;
                        pBest = e;
                        iBestOrientation = k;
                    }
                }
            }
        }
        if (!pBest) {
            pBest = LowestBinHead(run);  // no seed grows: the head starts as the default builder would
            iBestOrientation = StartOrientation(pBest);
        }
        ResetTrials(run);
        Walk(run, pBest, iBestOrientation, kCommit);
    }
}

// TriStripJoin: the run's strips in list order into one.
bool Join(Run &run, Strip *pOut) {
    LwUInt32 uCapacity = 0;
    for (Strip *s = run.strips; s; s = s->next) {
        uCapacity += s->count + 6;
    }
    pOut->indices = static_cast<LwUInt16 *>(LwMalloc(2 * size_t(uCapacity), 0x10502));
    if (!pOut->indices) {
        _lwErrorRecord(E_LW_NOMEM, int(2 * uCapacity));
        return false;
    }
    pOut->capacity = uCapacity;
    pOut->count = 0;
    auto Append = [&](LwUInt16 u) { pOut->indices[pOut->count++] = u; };
    auto AppendStrip = [&](const Strip *s) {
        std::memcpy(pOut->indices + pOut->count, s->indices, 2 * s->count);
        pOut->count += s->count;
    };
    Strip *pHead = run.strips;
    AppendStrip(pHead);
    Strip *pRest = pHead->next;
    while (pRest) {
        const LwUInt16 uL = pOut->indices[pOut->count - 1], uP = pOut->indices[pOut->count - 2];
        Strip **ppFound = nullptr;
        int iCase = 2;
        for (Strip **pp = &pRest; *pp; pp = &(*pp)->next) {
            if ((*pp)->indices[0] == uL) {
                ppFound = pp;
                iCase = 0;
                break;
            }
        }
        for (Strip **pp = &pRest; !ppFound && *pp; pp = &(*pp)->next) {
            if ((*pp)->indices[0] == uP) {
                ppFound = pp;
                iCase = 1;
            }
        }
        if (!ppFound) {
            ppFound = &pRest;
        }
        Strip *s = *ppFound;
        *ppFound = s->next;
        if (iCase == 0) {
            if (run.keepWinding && (pOut->count & 1)) {
                Append(uL);
            }
        } else if (iCase == 1) {
            const bool bEven = !(pOut->count & 1);
            Append(uP);
            if (run.keepWinding && bEven) {
                Append(s->indices[0]);
            }
        } else {
            const bool bOdd = pOut->count & 1;
            Append(uL);
            Append(s->indices[0]);
            if (run.keepWinding && bOdd) {
                Append(s->indices[0]);
            }
        }
        AppendStrip(s);
    }
    return true;
}

// ---- Working memory -------------------------------------------------------------------

constexpr size_t kStripAlign = 8;
size_t StripAligned(size_t uBytes) { return (uBytes + kStripAlign - 1) & ~(kStripAlign - 1); }

// A run's working arrays: entries, edges, strip records, the index pool (every
// strip's 3 indices for its first triangle, at most 2 for each further one, 1
// for parity, and the two working strips of 2n + 2) and the open-edge heads.
LwUInt32 IndexCapacity(LwUInt32 n) { return 6 * n + 8 + 2 * (2 * n + 2); }
size_t RunBytes(LwUInt32 n, LwUInt32 uVertices) {
    return StripAligned(sizeof(Entry) * size_t(n)) + StripAligned(sizeof(Edge) * 3 * size_t(n)) +
           StripAligned(sizeof(Strip) * size_t(n)) + StripAligned(2 * size_t(IndexCapacity(n))) +
           StripAligned(sizeof(Edge *) * size_t(uVertices));
}

// The kept block: its size, then its bytes.
struct Workspace {
    size_t bytes;
};
LwUInt8 *Bytes(Workspace *pSpace) { return reinterpret_cast<LwUInt8 *>(pSpace) + StripAligned(sizeof(Workspace)); }

std::atomic_ref<void *> KeptSlot() {
    return std::atomic_ref<void *>(static_cast<LpMeshModuleGlobals *>(_lwEngineGlobals(meshModule))->stripFreeList);
}

// Takes the kept block (or none, when another call holds it) and grows it to
// hold uBytes, keeping its contents; null with E_LW_NOMEM when it cannot.
Workspace *GrowStripSpace(Workspace *pSpace, size_t uBytes) {
    if (pSpace && pSpace->bytes >= uBytes) {
        return pSpace;
    }
    const size_t uTotal = StripAligned(sizeof(Workspace)) + uBytes;
    auto *pGrown = static_cast<Workspace *>(pSpace ? LwRealloc(pSpace, uTotal, 0x1030502) : LwMalloc(uTotal, 0x30502));
    if (!pGrown) {
        _lwErrorRecord(E_LW_NOMEM, int(uTotal));
        return nullptr;
    }
    pGrown->bytes = uBytes;
    return pGrown;
}

// Gives the block back to the module, or frees it when the module kept
// another meanwhile.
void GiveBackStripSpace(Workspace *pSpace) {
    void *pExpected = nullptr;
    if (pSpace && !KeptSlot().compare_exchange_strong(pExpected, pSpace)) {
        LwFree(pSpace);
    }
}

// Strips of one material run, joined into *pOut; the run's arrays are carved
// from pArea, RunBytes(run.size, uVertices) bytes.
bool BuildRun(Run &run, LwUInt8 *pArea, LwUInt32 uVertices, bool bExhaustive, bool bPreprocess, Strip *pOut) {
    const LwUInt32 n = run.size;
    auto Carve = [&pArea](size_t uBytes) {
        LwUInt8 *p = pArea;
        pArea += StripAligned(uBytes);
        return p;
    };
    run.entries = reinterpret_cast<Entry *>(Carve(sizeof(Entry) * n));
    run.edges = reinterpret_cast<Edge *>(Carve(sizeof(Edge) * 3 * n));
    run.stripPool = reinterpret_cast<Strip *>(Carve(sizeof(Strip) * n));
    run.indexCapacity = IndexCapacity(n);
    run.indexPool = reinterpret_cast<LwUInt16 *>(Carve(2 * size_t(run.indexCapacity)));
    run.openFrom = reinterpret_cast<Edge **>(Carve(sizeof(Edge *) * uVertices));
    std::memset(run.openFrom, 0, sizeof(Edge *) * uVertices);
    run.a = Strip{run.indexPool, 0, 2 * n + 2, nullptr};
    run.b = Strip{run.indexPool + 2 * n + 2, 0, 2 * n + 2, nullptr};
    run.indexUsed = 2 * (2 * n + 2);
    for (LwUInt32 i = 0; i < n; ++i) {
        Entry *e = &run.entries[i];
        *e = Entry{i, {}, nullptr, nullptr, 0, 0, 0};
        const LwUInt16 *v = Vertices(run, e);
        // A triangle with a repeated vertex gets no neighbours: a walk across
        // it loses track of the strip's parity, and the proper triangle after
        // it came out with its winding turned. Alone it is a strip of its own.
        const bool bDegenerate = v[0] == v[1] || v[1] == v[2] || v[0] == v[2];
        for (LwInt32 k = 0; k < 3; ++k) {
            if (bDegenerate) {
                Edge *edge = &run.edges[run.edgeCount++];
                *edge = Edge{v[k], v[(k + 1) % 3], {e, nullptr}, nullptr};
                e->edges[k] = edge;
            } else {
                e->edges[k] = AddEdge(run, v[k], v[(k + 1) % 3], e);
            }
        }
    }
    for (LwUInt32 i = 0; i < n; ++i) {
        BinPush(run, &run.entries[i]);
    }
    if (bExhaustive) {
        ExhaustiveStrips(run);
    } else {
        DefaultStrips(run, bPreprocess);
    }
    return Join(run, pOut);
}

LpMeshHeader *Generate(LpBuildMesh *pBuildMesh, bool bExhaustive, bool bPreprocess, bool bKeepWinding) {
    const LwUInt32 uTriangles = pBuildMesh->triangleCount;
    const size_t uSortedBytes = StripAligned(size_t(uTriangles) * sizeof(void *));
    auto *pTaken = static_cast<Workspace *>(KeptSlot().exchange(nullptr));
    Workspace *pSpace = GrowStripSpace(pTaken, uSortedBytes);
    if (!pSpace) {
        GiveBackStripSpace(pTaken);
        return nullptr;
    }
    auto **ppSorted = reinterpret_cast<const LpBuildMeshTriangle **>(Bytes(pSpace));
    _lpBuildMeshSortTriangles(pBuildMesh, ppSorted);
    // The runs, the largest, and the vertices the runs name: the working arrays' sizes.
    LwUInt32 uRuns = uTriangles ? 1 : 0, uLargestRun = 0, uVertices = 0;
    for (LwUInt32 i = 0, uRunStart = 0; i < uTriangles; ++i) {
        if (i > 0 && ppSorted[i]->material != ppSorted[i - 1]->material) {
            ++uRuns;
            uRunStart = i;
        }
        uLargestRun = i + 1 - uRunStart > uLargestRun ? i + 1 - uRunStart : uLargestRun;
        for (LwUInt16 v : ppSorted[i]->vertexIndex) {
            uVertices = v + 1u > uVertices ? v + 1u : uVertices;
        }
    }
    Workspace *pGrown = GrowStripSpace(pSpace, uSortedBytes + RunBytes(uLargestRun, uVertices));
    if (!pGrown) {
        GiveBackStripSpace(pSpace);
        return nullptr;
    }
    pSpace = pGrown;
    ppSorted = reinterpret_cast<const LpBuildMeshTriangle **>(Bytes(pSpace));
    struct RunMesh {
        Strip strip;
        LpMaterial *material;
    };
    auto *pMeshes = static_cast<RunMesh *>(LwCalloc(uRuns + 1, sizeof(RunMesh), 0x1010502));
    bool bOk = pMeshes != nullptr;
    if (!bOk) {
        _lwErrorRecord(E_LW_NOMEM, int(uRuns * sizeof(RunMesh)));
    }
    LwUInt32 uTotal = 0;
    for (LwUInt32 r = 0, uFirst = 0; bOk && r < uRuns; ++r) {
        LwUInt32 uEnd = uFirst + 1;
        while (uEnd < uTriangles && ppSorted[uEnd]->material == ppSorted[uFirst]->material) {
            ++uEnd;
        }
        Run run{};
        run.triangles = ppSorted + uFirst;
        run.size = uEnd - uFirst;
        run.keepWinding = bKeepWinding;
        pMeshes[r].material = ppSorted[uFirst]->material;
        bOk = BuildRun(run, Bytes(pSpace) + uSortedBytes, uVertices, bExhaustive, bPreprocess, &pMeshes[r].strip);
        uTotal += pMeshes[r].strip.count;
        uFirst = uEnd;
    }
    LpMeshHeader *pHeader = nullptr;
    if (bOk) {
        const LwUInt32 uBytes = LwUInt32(sizeof(LpMeshHeader) + sizeof(LpMesh) * uRuns + 2 * size_t(uTotal));
        pHeader = _lpMeshHeaderCreate(uBytes);
        if (!pHeader) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        } else {
            *pHeader = LpMeshHeader{MeshTriStrip, LwUInt16(uRuns), _lpMeshGetNextSerialNumber(), uTotal, 0};
            LpMesh *pRecords = LpMeshHeaderMeshes(pHeader);
            auto *pIndex = reinterpret_cast<LwUInt16 *>(pRecords + uRuns);
            for (LwUInt32 r = 0; r < uRuns; ++r) {
                const Strip &strip = pMeshes[r].strip;
                pRecords[r] = LpMesh{pIndex, strip.count, pMeshes[r].material};
                std::memcpy(pIndex, strip.indices, 2 * size_t(strip.count));
                pIndex += strip.count;
            }
        }
    }
    for (LwUInt32 r = 0; pMeshes && r < uRuns; ++r) {
        if (pMeshes[r].strip.indices) {
            LwFree(pMeshes[r].strip.indices);
        }
    }
    if (pMeshes) {
        LwFree(pMeshes);
    }
    GiveBackStripSpace(pSpace);
    return pHeader;
}

}  // namespace

void *_lpTriStripWorkspaceCreate() { return GrowStripSpace(nullptr, 4096); }

void _lpTriStripWorkspaceDestroy(void *pSpace) {
    if (pSpace) {
        LwFree(pSpace);
    }
}

LpMeshHeader *LpBuildMeshGenerateDefaultTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, false, false, true);
}
LpMeshHeader *LpBuildMeshGenerateDefaultIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, false, false, false);
}
LpMeshHeader *LpBuildMeshGeneratePreprocessTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, false, true, true);
}
LpMeshHeader *LpBuildMeshGeneratePreprocessIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, false, true, false);
}
LpMeshHeader *LpBuildMeshGenerateExhaustiveTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, true, false, true);
}
LpMeshHeader *LpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *) {
    return Generate(pBuildMesh, true, false, false);
}
