// Path nodes, their two storage states, construction with miter normals,
// flattening into the scratch path, boxes, morphs and the point-in-path test.
// Chains are walked in loops, never by recursion: a path read from a stream
// may hold any number of nodes.

#include "SceneLib/tool/2d/Lt2dPath.h"

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"

// Keeps 2D paths as a chain of nodes, one sub-path per node, whose segments sit in a growable list
// while locked or in a plain array while unlocked. Construction calls append to the node held in
// the head's current field, and points can be added only while that node is locked. Each append
// also works out normals and a running length, so later stages read them ready made. Curves stay
// as control points until flattening replaces them with lines, by way of a single scratch path
// shared through lt2dGlobals. Nodes come from one free list, so _lt2dPathOpen has to run before a
// path is created.
LwInt32 _lt2dPathFreeListBlockSize = 32;
// Read only when _lt2dPathOpen builds the free list, so a later change has no effect until the
// next open.
void Lt2dPathSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dPathFreeListBlockSize = iEntriesPerBlock; }

namespace {

LwFreeList s_pathFreeList;
constexpr LwUInt32 lt2dPATHHINT = 0x301A1;
// 0.5522848 and 1 - 0.5522848, the control-point distances of a quarter circle.
constexpr LwReal lt2dKAPPA = 0.5522848f;
constexpr LwReal lt2dONEMINUSKAPPA = 0.4477152f;

LwSList *PathList(const Lt2dPath *pNode) { return static_cast<LwSList *>(pNode->segments); }

// Leaves the node unlocked and empty whichever state it was in, so it must be locked again before
// points can be appended.
void PathFreeStorage(Lt2dPath *pNode) {
    if (_lt2dSubPathIsLocked(pNode))
        _lwSListDestroy(PathList(pNode));
    else
        LwFree(pNode->segments);
    pNode->segments = nullptr;
    pNode->segmentCount = 0;
}

// Appends one segment to a locked node; null when the list cannot grow.
Lt2dPathSegment *PathAppend(Lt2dPath *pNode, const Lt2dPathSegment &segment) {
    if (!_lt2dSubPathIsLocked(pNode))
        return nullptr;
    auto *pNew = static_cast<Lt2dPathSegment *>(_lwSListGetNewEntry(PathList(pNode), lt2dPATHHINT));
    if (pNew)
        *pNew = segment;
    return pNew;
}

// The miter vector of a joint between unit normals a and b.
void PathMiter(LwReal *pX, LwReal *pY, LwReal ax, LwReal ay, LwReal bx, LwReal by) {
    // The divisor is a·(a+b), which makes the result project to exactly 1 on both normals: moving
    // a joint by it shifts both edges by one unit. For a = (1, 0) and b = (0, 1), the sum is (1,
    // 1) and d is 1, giving (1, 1).
    const LwReal sx = ax + bx, sy = ay + by, d = ax * sx + ay * sy;
    *pX = sx / d;
    *pY = sy / d;
}

// A point after the last one, with the chord's normal and length; bJoint
// also turns the previous normal into the joint's miter.
void PathAppendPoint(Lt2dPath *pNode, LwInt32 iType, LwReal x, LwReal y, bool bJoint) {
    const LwInt32 n = _lt2dSubPathGetCount(pNode);
    if (n < 1 || !_lt2dSubPathIsLocked(pNode))
        return;   // lines and curves need a current point
    // Taken by value, and the predecessor is looked up again after the append, because growing the
    // list may move its array.
    const Lt2dPathSegment last = _lt2dSubPathGetSegments(pNode)[n - 1];
    const LwReal dx = x - last.x, dy = y - last.y, q = dx * dx + dy * dy;
    const LwReal inv = _lwInvSqrt(q);
    // The normal is the chord turned a quarter and scaled to unit length. From (0, 0) to (3, 4), q
    // is 25 and inv 0.2, so the normal is (0.8, -0.6) and the length grows by 5.
    const Lt2dPathSegment segment = {iType, x, y, dy * inv, -dx * inv, last.length + _lwSqrt(q)};
    if (!PathAppend(pNode, segment) || !bJoint)
        return;
    Lt2dPathSegment *pPrevious = _lt2dSubPathGetSegments(pNode) + n - 1;
    // The move point carries a zero normal, so there is nothing to combine yet; it takes the first
    // chord's normal as it is.
    if (n < 2) {
        pPrevious->nx = segment.nx;
        pPrevious->ny = segment.ny;
    } else {
        PathMiter(&pPrevious->nx, &pPrevious->ny, pPrevious->nx, pPrevious->ny, segment.nx, segment.ny);
    }
}

// Adds a closing line if needed, then gives the first and last point one common miter. The node
// keeps its start point twice, at both ends of the array.
void PathCloseNode(Lt2dPath *pNode) {
    const LwInt32 n = _lt2dSubPathGetCount(pNode);
    if (n < 1)
        return;
    const Lt2dPathSegment first = _lt2dSubPathGetSegments(pNode)[0], last = _lt2dSubPathGetSegments(pNode)[n - 1];
    // The comparison is exact: an end point that is off by a rounding error still gets its own
    // short closing line.
    if (!(last.x == first.x) || !(last.y == first.y)) {
        const LwV2d p = {first.x, first.y};
        SubPathLineto2d(pNode, &p);
    }
    // Fetched only now, since the closing line may have moved the array and changed the count.
    Lt2dPathSegment *pSegments = _lt2dSubPathGetSegments(pNode);
    Lt2dPathSegment &end = pSegments[_lt2dSubPathGetCount(pNode) - 1];
    // At this point the first entry holds the first chord's normal and the last entry the final
    // chord's. For a 10 by 10 rectangle begun at (0, 0) these are (0, -1) and (-1, 0), and the
    // shared miter is (-1, -1), pointing out of the corner.
    PathMiter(&end.nx, &end.ny, pSegments[0].nx, pSegments[0].ny, end.nx, end.ny);
    pSegments[0].nx = end.nx;
    pSegments[0].ny = end.ny;
    pNode->closed = 1;
}

// Returns false on an empty current node and leaves *pPoint unset, so callers must test the result
// first.
bool PathLastPoint(const Lt2dPath *pPath, LwV2d *pPoint) {
    const Lt2dPath *pNode = pPath->current;
    const LwInt32 n = _lt2dSubPathGetCount(pNode);
    if (n < 1)
        return false;
    const Lt2dPathSegment &last = _lt2dSubPathGetSegments(pNode)[n - 1];
    *pPoint = {last.x, last.y};
    return true;
}

}  // namespace

LwInt32 _lt2dSubPathGetCount(const Lt2dPath *pNode) {
    return _lt2dSubPathIsLocked(pNode) ? _lwSListGetNumEntries(PathList(pNode)) : pNode->segmentCount;
}

// The pointer is good only until the node next grows, changes its storage state or is emptied.
Lt2dPathSegment *_lt2dSubPathGetSegments(const Lt2dPath *pNode) {
    return static_cast<Lt2dPathSegment *>(_lt2dSubPathIsLocked(pNode) ? _lwSListGetArray(PathList(pNode))
                                                                      : pNode->segments);
}

// ---- Life and storage ---------------------------------------------------------------

LwBool _lt2dPathOpen() {
    LwFreeListCreateAndPreallocateSpace(sizeof(Lt2dPath), _lt2dPathFreeListBlockSize, 4, 0, &s_pathFreeList, 0x30190);
    // Must follow the free list, from which this node is allocated.
    lt2dGlobals.scratchPath = Lt2dPathCreate();
    return 1;
}

void _lt2dPathClose() {
    // The scratch path goes back to the free list before that list is destroyed.
    Lt2dPathDestroy(lt2dGlobals.scratchPath);
    lt2dGlobals.scratchPath = nullptr;
    LwFreeListDestroy(&s_pathFreeList);
}

// Empties the path on each call, so an earlier flattening result is gone once this is called
// again. Emptying keeps the node locked, ready for appends.
Lt2dPath *_lt2dScratchPath() { return Lt2dPathEmpty(lt2dGlobals.scratchPath); }

// A new path is a single node that is locked, flat, open and its own current node. If its list
// cannot be made, the node is returned to the free list and the result is null.
Lt2dPath *Lt2dPathCreate() {
    auto *pPath = static_cast<Lt2dPath *>(LwFreeListAlloc(&s_pathFreeList, 0x30190));
    if (!pPath) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Lt2dPath)));
        return nullptr;
    }
    *pPath = {nullptr, 0, 0, 1, 0, nullptr, pPath};
    if (!Lt2dPathLock(pPath)) {
        LwFreeListFree(&s_pathFreeList, pPath);
        return nullptr;
    }
    return pPath;
}

// Hands back the successor so that callers can walk on after the node is gone. It does not repair
// a predecessor's next or the head's current; that is the caller's part.
Lt2dPath *SubPathDestroy2d(Lt2dPath *pNode) {
    Lt2dPath *pNext = pNode->next;
    PathFreeStorage(pNode);
    LwFreeListFree(&s_pathFreeList, pNode);
    return pNext;
}

LwBool Lt2dPathDestroy(Lt2dPath *pPath) {
    if (!pPath)
        return 0;
    while (pPath)
        pPath = SubPathDestroy2d(pPath);
    return 1;
}

// Releases the rest of the chain and the head's segments but keeps the head node itself, which
// ends up unlocked and empty.
void lt2dPathDestruct(Lt2dPath *pPath) {
    Lt2dPath *pNext = pPath->next;
    while (pNext)
        pNext = SubPathDestroy2d(pNext);
    PathFreeStorage(pPath);
    pPath->next = nullptr;
    pPath->current = pPath;
}

// Converts node by node and skips those already locked. On failure it returns null with the
// failing node's array untouched, while nodes before it stay locked.
Lt2dPath *Lt2dPathLock(Lt2dPath *pPath) {
    if (!pPath)
        return nullptr;
    for (Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        if (_lt2dSubPathIsLocked(pNode))
            continue;
        LwSList *pList = _lwSListCreateZQB(sizeof(Lt2dPathSegment), 0, lt2dPATHHINT);
        if (!pList)
            return nullptr;
        if (pNode->segmentCount > 0) {
            void *pEntries = _lwSListGetNewEntries(pList, pNode->segmentCount, lt2dPATHHINT);
            if (!pEntries) {
                _lwSListDestroy(pList);
                return nullptr;
            }
            std::memcpy(pEntries, pNode->segments, sizeof(Lt2dPathSegment) * size_t(pNode->segmentCount));
        }
        // The old array is released only after its contents are in the list, so a failed
        // allocation above loses no segments.
        LwFree(pNode->segments);
        pNode->segments = pList;
        pNode->segmentCount = -1;
    }
    return pPath;
}

Lt2dPath *Lt2dPathUnlock(Lt2dPath *pPath) {
    for (Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        if (!_lt2dSubPathIsLocked(pNode))
            continue;
        // The count is read while segments still refers to the list; the next line replaces it
        // with the array.
        const LwInt32 n = _lwSListGetNumEntries(PathList(pNode));
        pNode->segments = _lwSListToArray(PathList(pNode));
        pNode->segmentCount = n;
    }
    return pPath;
}

// Cuts the chain back to its head and keeps the head's storage state: a locked head stays locked
// with an empty list. The inset is left as it was.
Lt2dPath *Lt2dPathEmpty(Lt2dPath *pPath) {
    Lt2dPath *pNext = pPath->next;
    while (pNext)
        pNext = SubPathDestroy2d(pNext);
    pPath->next = nullptr;
    if (_lt2dSubPathIsLocked(pPath))
        _lwSListEmpty(PathList(pPath));
    else
        PathFreeStorage(pPath);
    pPath->closed = 0;
    pPath->flat = 1;
    pPath->current = pPath;
    return pPath;
}

// The destination keeps its own storage state, whatever the source's is. If memory runs out it is
// left without segments. The inset is not copied.
void SubPathCopy2d(Lt2dPath *pDestination, const Lt2dPath *pSource) {
    const LwInt32 n = _lt2dSubPathGetCount(pSource);
    const size_t uBytes = sizeof(Lt2dPathSegment) * size_t(n > 0 ? n : 0);
    if (_lt2dSubPathIsLocked(pDestination)) {
        _lwSListEmpty(PathList(pDestination));
        void *pEntries = n > 0 ? _lwSListGetNewEntries(PathList(pDestination), n, lt2dPATHHINT) : nullptr;
        if (pEntries)
            std::memcpy(pEntries, _lt2dSubPathGetSegments(pSource), uBytes);
    } else {
        PathFreeStorage(pDestination);
        if (n > 0 && (pDestination->segments = LwMalloc(uBytes, lt2dPATHHINT)) != nullptr) {
            std::memcpy(pDestination->segments, _lt2dSubPathGetSegments(pSource), uBytes);
            pDestination->segmentCount = n;
        }
    }
    // Only ever sets the flag: copying an open source does not reopen a closed destination.
    if (pSource->closed)
        pDestination->closed = 1;
    pDestination->flat = pSource->flat;
}

// The destination is emptied before the source is read, so the two must be different paths. When a
// node cannot be created the copy ends there, as a shorter but well-formed chain.
Lt2dPath *Lt2dPathCopy(Lt2dPath *pDestination, const Lt2dPath *pSource) {
    Lt2dPathEmpty(pDestination);
    SubPathCopy2d(pDestination, pSource);
    Lt2dPath *pLast = pDestination;
    for (const Lt2dPath *pNode = pSource->next; pNode; pNode = pNode->next) {
        Lt2dPath *pNew = Lt2dPathCreate();
        if (!pNew)
            break;
        SubPathCopy2d(pNew, pNode);
        pLast->next = pNew;
        pLast = pNew;
    }
    // Construction calls made on the copy carry on after its last node.
    pDestination->current = pLast;
    return pDestination;
}

// ---- Construction ----------------------------------------------------------------------

Lt2dPath *Lt2dPathMoveto(Lt2dPath *pPath, LwReal x, LwReal y) {
    // An empty current node is reused; otherwise a new node is linked in behind it and becomes
    // current. Two moves in a row therefore leave a one-segment node, the kind _lt2dPathOptimize
    // removes.
    Lt2dPath *pNode = pPath->current;
    if (_lt2dSubPathGetCount(pNode) > 0) {
        Lt2dPath *pNew = Lt2dPathCreate();
        if (!pNew)
            return nullptr;
        pNew->next = pNode->next;
        pNode->next = pNew;
        pPath->current = pNode = pNew;
    }
    return PathAppend(pNode, {lt2dSegmentMove, x, y, 0, 0, 0}) ? pPath : nullptr;
}

void SubPathLineto2d(Lt2dPath *pNode, const LwV2d *pPoint) {
    PathAppendPoint(pNode, lt2dSegmentLine, pPoint->x, pPoint->y, true);
}

// Returns the path even when nothing was added, as happens when the current node is empty or
// unlocked.
Lt2dPath *Lt2dPathLineto(Lt2dPath *pPath, LwReal x, LwReal y) {
    const LwV2d p = {x, y};
    SubPathLineto2d(pPath->current, &p);
    return pPath;
}

Lt2dPath *Lt2dPathRLineto(Lt2dPath *pPath, LwReal dx, LwReal dy) {
    LwV2d p;
    if (!PathLastPoint(pPath, &p))
        return pPath;
    return Lt2dPathLineto(pPath, p.x + dx, p.y + dy);
}

// A curve is stored as three consecutive curve segments, two control points and the end point.
// Without a current point the call does nothing.
Lt2dPath *Lt2dPathCurveto(Lt2dPath *pPath, LwReal x1, LwReal y1, LwReal x2, LwReal y2, LwReal x3, LwReal y3) {
    Lt2dPath *pNode = pPath->current;
    if (_lt2dSubPathGetCount(pNode) < 1)
        return pPath;
    // Only the first control point makes a joint, so the start point gets a miter against the
    // curve's starting direction. The end point keeps the normal of the last control leg, ready
    // for the next segment to join. Lengths run along the control points, not the curve.
    PathAppendPoint(pNode, lt2dSegmentCurve, x1, y1, true);
    PathAppendPoint(pNode, lt2dSegmentCurve, x2, y2, false);
    PathAppendPoint(pNode, lt2dSegmentCurve, x3, y3, false);
    pNode->flat = 0;
    return pPath;
}

// The three offsets all count from the same current point, not from one another.
Lt2dPath *Lt2dPathRCurveto(Lt2dPath *pPath, LwReal dx1, LwReal dy1, LwReal dx2, LwReal dy2, LwReal dx3,
                           LwReal dy3) {
    LwV2d p;
    if (!PathLastPoint(pPath, &p))
        return pPath;
    return Lt2dPathCurveto(pPath, p.x + dx1, p.y + dy1, p.x + dx2, p.y + dy2, p.x + dx3, p.y + dy3);
}

Lt2dPath *Lt2dPathClose(Lt2dPath *pPath) {
    PathCloseNode(pPath->current);
    return pPath;
}

Lt2dPath *Lt2dPathRect(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h) {
    Lt2dPathMoveto(pPath, x, y);
    Lt2dPathLineto(pPath, x + w, y);
    Lt2dPathLineto(pPath, x + w, y + h);
    Lt2dPathLineto(pPath, x, y + h);
    // Closing supplies the fourth edge, back to the start point.
    return Lt2dPathClose(pPath);
}

Lt2dPath *Lt2dPathRoundRect(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h, LwReal r) {
    // Written as a negation so that a NaN radius also ends up as a plain rectangle.
    if (!(r > 0))
        return Lt2dPathRect(pPath, x, y, w, h);
    // Distance from a corner to its control points: with r = 10, k is about 4.48, which puts each
    // control point about 5.52 from where the arc begins or ends.
    const LwReal k = lt2dONEMINUSKAPPA * r;
    Lt2dPathMoveto(pPath, x + r, y);
    // With w equal to 2r the corners meet, and a line here would have zero length and no direction
    // for its normal.
    if (w > 2 * r)
        Lt2dPathLineto(pPath, x + w - r, y);
    Lt2dPathCurveto(pPath, x + w - k, y, x + w, y + k, x + w, y + r);
    if (h > 2 * r)
        Lt2dPathLineto(pPath, x + w, y + h - r);
    Lt2dPathCurveto(pPath, x + w, y + h - k, x + w - k, y + h, x + w - r, y + h);
    if (w > 2 * r)
        Lt2dPathLineto(pPath, x + r, y + h);
    Lt2dPathCurveto(pPath, x + k, y + h, x, y + h - k, x, y + h - r);
    if (h > 2 * r)
        Lt2dPathLineto(pPath, x, y + r);
    Lt2dPathCurveto(pPath, x, y + k, x + k, y, x + r, y);
    // The last curve already ends on the start point, so closing adds no line and only joins the
    // normals.
    return Lt2dPathClose(pPath);
}

Lt2dPath *Lt2dPathOval(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h) {
    const LwReal cx = x + w / 2, cy = y + h / 2, kx = (w / 2) * lt2dKAPPA, ky = (h / 2) * lt2dKAPPA;
    Lt2dPathMoveto(pPath, cx, y);
    Lt2dPathCurveto(pPath, cx + kx, y, x + w, cy - ky, x + w, cy);
    Lt2dPathCurveto(pPath, x + w, cy + ky, cx + kx, y + h, cx, y + h);
    Lt2dPathCurveto(pPath, cx - kx, y + h, x, cy + ky, x, cy);
    Lt2dPathCurveto(pPath, x, cy - ky, cx - kx, y, cx, y);
    return Lt2dPathClose(pPath);
}

// ---- Flattening, boxes, morphs ------------------------------------------------------------

void Flatten2d(Lt2dPath *pDestination, const LwV2d *p0, const LwV2d *p1, const LwV2d *p2, const LwV2d *p3,
               LwInt32 iDepth) {
    if (iDepth > 0) {
        const LwReal t = lt2dGlobals.tolerance;
        const LwReal dx = p3->x - p0->x, dy = p3->y - p0->y, dd = dx * dx + dy * dy;
        const LwReal ax = p1->x - p0->x, ay = p1->y - p0->y, bx = p2->x - p0->x, by = p2->y - p0->y;
        const LwReal ad = ax * dx + ay * dy, bd = bx * dx + by * dy;
        // Each control point passes if its squared distance from the chord's line is below t. For
        // a chord (0, 0) to (10, 0) and t = 0.25, the point (3, 1) gives 900 > 975 and fails; (3,
        // 0.4) gives 900 > 891 and passes. When p0 equals p3 both sides are 0, so a loop is split
        // rather than collapsed.
        const bool bFlat = ad * ad > (ax * ax + ay * ay - t) * dd && bd * bd > (bx * bx + by * by - t) * dd;
        if (!bFlat) {
            const LwV2d p01 = {(p0->x + p1->x) / 2, (p0->y + p1->y) / 2}, p12 = {(p1->x + p2->x) / 2, (p1->y + p2->y) / 2},
                        p23 = {(p2->x + p3->x) / 2, (p2->y + p3->y) / 2};
            const LwV2d p012 = {(p01.x + p12.x) / 2, (p01.y + p12.y) / 2},
                        p123 = {(p12.x + p23.x) / 2, (p12.y + p23.y) / 2};
            const LwV2d m = {(p012.x + p123.x) / 2, (p012.y + p123.y) / 2};
            // The first half must go first: it leaves m as the last point, from which the second
            // half continues.
            Flatten2d(pDestination, p0, &p01, &p012, &m, iDepth - 1);
            Flatten2d(pDestination, &m, &p123, &p23, p3, iDepth - 1);
            return;
        }
    }
    SubPathLineto2d(pDestination, p3);
}

// Appends to the destination, which must be locked and distinct from the source. Normals and
// lengths are worked out afresh for the lines.
Lt2dPath *_lt2dSubPathFlatten(Lt2dPath *pDestination, const Lt2dPath *pSource) {
    _lt2dGetTolerance();
    const LwInt32 n = _lt2dSubPathGetCount(pSource);
    const Lt2dPathSegment *pSegments = _lt2dSubPathGetSegments(pSource);
    for (LwInt32 i = 0; i < n; ++i) {
        const Lt2dPathSegment &s = pSegments[i];
        const LwV2d p = {s.x, s.y};
        // A curve needs the point before it and two after it; an incomplete one falls through and
        // becomes plain lines.
        if (s.type == lt2dSegmentCurve && i >= 1 && i + 2 < n) {
            const LwV2d p0 = {pSegments[i - 1].x, pSegments[i - 1].y}, p2 = {pSegments[i + 1].x, pSegments[i + 1].y},
                        p3 = {pSegments[i + 2].x, pSegments[i + 2].y};
            Flatten2d(pDestination, &p0, &p, &p2, &p3, lt2dGlobals.maxFlattenDepth);
            // Together with the loop's own step this passes the whole curve: from i = 1 it uses
            // entries 0 to 3 and goes on at 4.
            i += 2;
        } else if (s.type == lt2dSegmentLine || s.type == lt2dSegmentCurve) {
            SubPathLineto2d(pDestination, &p);
        } else {
            PathAppend(pDestination, s);
        }
    }
    // Comes after all points, because the closing miter depends on the new first and last lines.
    if (pSource->closed)
        PathCloseNode(pDestination);
    return pDestination;
}

// Rewrites curved nodes in place, so segment pointers taken earlier no longer hold. The copy back
// keeps each node locked or unlocked as it was.
Lt2dPath *Lt2dPathFlatten(Lt2dPath *pPath) {
    for (Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        if (pNode->flat)
            continue;
        Lt2dPath *pScratch = _lt2dScratchPath();
        _lt2dSubPathFlatten(pScratch, pNode);
        SubPathCopy2d(pNode, pScratch);
        pNode->flat = 1;
    }
    return pPath;
}

Lt2dPath *Lt2dPathInset(Lt2dPath *pPath, LwReal fInset) {
    for (Lt2dPath *pNode = pPath; pNode; pNode = pNode->next)
        pNode->inset = fInset;
    return pPath;
}

// The box is min x, min y, max x, max y and must come in with min no greater than max, usually a
// single point. That is why else-if suffices: a value below the minimum cannot also exceed the
// maximum.
LwReal *_lt2dFlatSubPathExtendBBox(const Lt2dPath *pNode, LwReal *pBox) {
    const LwInt32 n = _lt2dSubPathGetCount(pNode);
    const Lt2dPathSegment *pSegments = _lt2dSubPathGetSegments(pNode);
    for (LwInt32 i = 0; i < n; ++i) {
        const LwReal x = pSegments[i].x, y = pSegments[i].y;
        if (x < pBox[0])
            pBox[0] = x;
        else if (x > pBox[2])
            pBox[2] = x;
        if (y < pBox[1])
            pBox[1] = y;
        else if (y > pBox[3])
            pBox[3] = y;
    }
    return pBox;
}

// Gives x, y, width and height. An empty first node yields the zero box, since its first point
// seeds the search.
Lt2dPath *Lt2dPathGetBBox(Lt2dPath *pPath, Lt2dBBox *pBox) {
    *pBox = {0, 0, 0, 0};
    if (_lt2dSubPathGetCount(pPath) < 1)
        return pPath;
    const Lt2dPathSegment &first = _lt2dSubPathGetSegments(pPath)[0];
    LwReal box[4] = {first.x, first.y, first.x, first.y};
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        if (pNode->flat) {
            _lt2dFlatSubPathExtendBBox(pNode, box);
        } else {
            // Curves are measured on a flattened scratch copy, so control points off the curve do
            // not widen the box and the path keeps its curves.
            Lt2dPath *pScratch = _lt2dScratchPath();
            _lt2dFlatSubPathExtendBBox(_lt2dSubPathFlatten(pScratch, pNode), box);
        }
    }
    *pBox = {box[0], box[1], box[2] - box[0], box[3] - box[1]};
    return pPath;
}

Lt2dPath *Lt2dPathCreateMorphResultPath(Lt2dPath *pPath) {
    if (!pPath)
        return nullptr;
    Lt2dPath *pResult = Lt2dPathCreate();
    if (!pResult)
        return nullptr;
    // Unlocked because Lt2dPathMorph overwrites segments in place and never adds any.
    return Lt2dPathUnlock(Lt2dPathCopy(pResult, pPath));
}

// Stops at the shortest of the three chains and leaves the result's counts and flags alone, so the
// result should be built beforehand with the shape of its sources.
Lt2dPath *Lt2dPathMorph(Lt2dPath *pResult, const Lt2dPath *pA, const Lt2dPath *pB, LwReal t) {
    const Lt2dPath *a = pA, *b = pB;
    for (Lt2dPath *r = pResult; r && a && b; r = r->next, a = a->next, b = b->next) {
        LwInt32 n = _lt2dSubPathGetCount(r);
        // Paths of different shapes morph over the segments all three have.
        n = n < _lt2dSubPathGetCount(a) ? n : _lt2dSubPathGetCount(a);
        n = n < _lt2dSubPathGetCount(b) ? n : _lt2dSubPathGetCount(b);
        Lt2dPathSegment *pR = _lt2dSubPathGetSegments(r);
        const Lt2dPathSegment *pSa = _lt2dSubPathGetSegments(a), *pSb = _lt2dSubPathGetSegments(b);
        if (n <= 0)
            continue;
        // The exact ends copy whole segments, type included; the blend below leaves the result's
        // types as they are.
        if (t == 1.0f || t == 0.0f) {
            std::memcpy(pR, t == 1.0f ? pSb : pSa, sizeof(Lt2dPathSegment) * size_t(n));
            continue;
        }
        for (LwInt32 i = 0; i < n; ++i) {
            const Lt2dPathSegment &sa = pSa[i], &sb = pSb[i];
            // With 10 in a, 20 in b and t = 0.25 this gives 12.5. Normals and lengths are blended
            // the same way rather than derived from the new points.
            pR[i].x = sa.x + (sb.x - sa.x) * t;
            pR[i].y = sa.y + (sb.y - sa.y) * t;
            pR[i].nx = sa.nx + (sb.nx - sa.nx) * t;
            pR[i].ny = sa.ny + (sb.ny - sa.ny) * t;
            pR[i].length = sa.length + (sb.length - sa.length) * t;
        }
    }
    return pResult;
}

// Counts the edges that a ray towards larger x crosses; an odd count means inside. Only the given
// node is tested, its segments are taken as straight lines, and no closing edge is assumed.
LwBool LwV2dIsInPath(const LwV2d *pPoint, const Lt2dPath *pPath) {
    const LwInt32 n = _lt2dSubPathGetCount(pPath);
    const Lt2dPathSegment *s = _lt2dSubPathGetSegments(pPath);
    const LwReal px = pPoint->x, py = pPoint->y;
    LwInt32 iCrossings = 0;
    for (LwInt32 i = 0; i + 1 < n; ++i) {
        const LwReal x0 = s[i].x, y0 = s[i].y, x1 = s[i + 1].x, y1 = s[i + 1].y;
        const LwReal yMin = y0 < y1 ? y0 : y1, yMax = y0 < y1 ? y1 : y0, xMax = x0 < x1 ? x1 : x0;
        // The y range excludes its lower end, so a vertex between two rising edges counts once: at
        // py = 5, an edge from 0 to 5 counts and one from 5 to 10 does not. The xMax test skips
        // the division for edges wholly to the left.
        if (yMin < py && py <= yMax && y0 != y1 && px <= xMax &&
            (x0 == x1 || px <= x0 + (x1 - x0) * (py - y0) / (y1 - y0)))
            ++iCrossings;
    }
    return iCrossings & 1;
}

// Destroys nodes holding exactly one segment and relinks the rest in order. The head itself may
// go, so callers must continue with the returned pointer, which is null if no node remains.
Lt2dPath *_lt2dPathOptimize(Lt2dPath *pPath) {
    Lt2dPath *pFirst = nullptr, *pLast = nullptr;
    for (Lt2dPath *pNode = pPath; pNode;) {
        Lt2dPath *pNext = pNode->next;
        if (_lt2dSubPathGetCount(pNode) == 1) {
            pNode->next = nullptr;
            SubPathDestroy2d(pNode);
        } else {
            pNode->next = nullptr;
            (pLast ? pLast->next : pFirst) = pNode;
            pLast = pNode;
        }
        pNode = pNext;
    }
    // The first kept node may not have been the head before, and the old current node may be gone,
    // so current is set anew.
    if (pFirst)
        pFirst->current = pLast;
    return pFirst;
}
