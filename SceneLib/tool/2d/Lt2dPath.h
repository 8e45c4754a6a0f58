// 2D paths: chains of subpath nodes of moves, lines and cubic curves, each
// point with its miter normal and distance along the subpath; construction,
// flattening, boxes, morphs, the point-in-path test and the path chunk (417).
// A path is locked (growable lists) while built and unlocked (plain arrays)
// when stored; readers never trust a count they read.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/src/plcore/LwVector.h"

struct LwStream;
struct LwSList;

enum Lt2dSegmentType : LwInt32 {
    lt2dSegmentMove = 0,
    lt2dSegmentLine = 1,
    lt2dSegmentCurve = 2,  // one of three consecutive control points
};

// 24 bytes, also the layout in the path chunk.
struct Lt2dPathSegment {
    LwInt32 type;
    LwReal x, y;
    LwReal nx, ny;   // vertex normal: the miter vector of the joint
    LwReal length;   // distance from the subpath's start along the points
};
static_assert(sizeof(Lt2dPathSegment) == 24, "a path segment is 24 bytes");

struct Lt2dPath {
    void *segments;          // locked: LwSList of segments; unlocked: array or null
    LwInt32 segmentCount;    // -1 while locked
    LwInt32 closed;
    LwInt32 flat;            // no curve segment
    LwReal inset;
    Lt2dPath *next;
    Lt2dPath *current;       // first node only: the node receiving segments
};

struct Lt2dBBox {
    LwReal x, y, w, h;
};

constexpr LwUInt32 lt2dID_PATH = 417;

extern LwInt32 _lt2dPathFreeListBlockSize;
void Lt2dPathSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

Lt2dPath *Lt2dPathCreate();
LwBool Lt2dPathDestroy(Lt2dPath *pPath);
Lt2dPath *Lt2dPathLock(Lt2dPath *pPath);
Lt2dPath *Lt2dPathUnlock(Lt2dPath *pPath);
Lt2dPath *Lt2dPathEmpty(Lt2dPath *pPath);
Lt2dPath *Lt2dPathCopy(Lt2dPath *pDestination, const Lt2dPath *pSource);

Lt2dPath *Lt2dPathMoveto(Lt2dPath *pPath, LwReal x, LwReal y);
Lt2dPath *Lt2dPathLineto(Lt2dPath *pPath, LwReal x, LwReal y);
Lt2dPath *Lt2dPathRLineto(Lt2dPath *pPath, LwReal dx, LwReal dy);
Lt2dPath *Lt2dPathCurveto(Lt2dPath *pPath, LwReal x1, LwReal y1, LwReal x2, LwReal y2, LwReal x3, LwReal y3);
Lt2dPath *Lt2dPathRCurveto(Lt2dPath *pPath, LwReal dx1, LwReal dy1, LwReal dx2, LwReal dy2, LwReal dx3,
                           LwReal dy3);
Lt2dPath *Lt2dPathClose(Lt2dPath *pPath);
Lt2dPath *Lt2dPathRect(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h);
Lt2dPath *Lt2dPathRoundRect(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h, LwReal radius);
Lt2dPath *Lt2dPathOval(Lt2dPath *pPath, LwReal x, LwReal y, LwReal w, LwReal h);

Lt2dPath *Lt2dPathFlatten(Lt2dPath *pPath);
Lt2dPath *Lt2dPathInset(Lt2dPath *pPath, LwReal fInset);
Lt2dPath *Lt2dPathGetBBox(Lt2dPath *pPath, Lt2dBBox *pBox);   // an empty path: a zero box at the origin
Lt2dPath *Lt2dPathCreateMorphResultPath(Lt2dPath *pPath);
Lt2dPath *Lt2dPathMorph(Lt2dPath *pResult, const Lt2dPath *pA, const Lt2dPath *pB, LwReal t);
LwBool LwV2dIsInPath(const LwV2d *pPoint, const Lt2dPath *pPath);

LwUInt32 Lt2dPathStreamGetSize(const Lt2dPath *pPath);
Lt2dPath *Lt2dPathStreamWrite(Lt2dPath *pPath, LwStream *pStream);
Lt2dPath *Lt2dPathStreamRead(LwStream *pStream);   // after the header of a 417 chunk
Lt2dPath *_lt2dPathStreamReadTo(Lt2dPath *pPath, LwStream *pStream);

// Storage of one node, whichever state it is in.
LwInt32 _lt2dSubPathGetCount(const Lt2dPath *pNode);
Lt2dPathSegment *_lt2dSubPathGetSegments(const Lt2dPath *pNode);
inline bool _lt2dSubPathIsLocked(const Lt2dPath *pNode) { return pNode->segmentCount < 0; }

LwBool _lt2dPathOpen();
void _lt2dPathClose();
Lt2dPath *_lt2dScratchPath();   // the toolkit's one scratch path, emptied
void SubPathLineto2d(Lt2dPath *pNode, const LwV2d *pPoint);
void SubPathCopy2d(Lt2dPath *pDestination, const Lt2dPath *pSource);
Lt2dPath *SubPathDestroy2d(Lt2dPath *pNode);
void lt2dPathDestruct(Lt2dPath *pPath);
Lt2dPath *_lt2dSubPathFlatten(Lt2dPath *pDestination, const Lt2dPath *pSource);
void Flatten2d(Lt2dPath *pDestination, const LwV2d *p0, const LwV2d *p1, const LwV2d *p2, const LwV2d *p3,
               LwInt32 iDepth);
LwReal *_lt2dFlatSubPathExtendBBox(const Lt2dPath *pNode, LwReal *pBox);
Lt2dPath *_lt2dPathOptimize(Lt2dPath *pPath);
