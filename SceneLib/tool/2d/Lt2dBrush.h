// Brushes (four corner shades spread over a fill's box or a stroke's length,
// an optional texture, a stroke width; chunk 418), the immediate fill and
// stroke that paint paths with them, the ear-cutting triangulator and the
// geometry of shape representations. Colour reals are on the 0-255 scale.
#pragma once

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/src/plcore/LwVector.h"

struct LwStream;
struct LwTexture;
struct LwSList;
struct LpMaterial;
struct LpGeometry;
struct Lt2dPath;
struct Lt2dPathSegment;
struct Lt2dTriangulationOutput;

struct Lt2dBrushShade {
    LwRGBAReal color;
    LwReal u, v;
};

enum Lt2dBrushFlag : LwInt32 {
    lt2dBrushGradient = 0x1,
    lt2dBrushTextured = 0x2,
};

// Corners: 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left (y up).
struct Lt2dBrush {
    Lt2dBrushShade top;          // corner 3
    Lt2dBrushShade topDelta;     // corner 2 - corner 3
    Lt2dBrushShade bottom;       // corner 0
    Lt2dBrushShade bottomDelta;  // corner 1 - corner 0
    LwRGBA flatColor;            // top's colour as bytes
    LwInt32 brushFlags;
    LwTexture *texture;          // one reference, or null
    LpMaterial *material;        // one reference, made by shape geometry, or null
    LwReal halfWidth;
    LwInt32 referenceCount;
};

constexpr LwUInt32 lt2dID_BRUSH = 418;
constexpr LwUInt32 lt2dBRUSHPAYLOAD = 112;

extern LwInt32 _lt2dBrushFreeListBlockSize;
void Lt2dBrushSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

Lt2dBrush *Lt2dBrushCreate();
LwBool Lt2dBrushDestroy(Lt2dBrush *pBrush);   // 1 when this dropped the last reference
Lt2dBrush *Lt2dBrushSetRGBA(Lt2dBrush *pBrush, const LwRGBA *pC0, const LwRGBA *pC1, const LwRGBA *pC2,
                            const LwRGBA *pC3);
Lt2dBrush *Lt2dBrushSetUV(Lt2dBrush *pBrush, const LwV2d *pUV0, const LwV2d *pUV1, const LwV2d *pUV2,
                          const LwV2d *pUV3);
Lt2dBrush *Lt2dBrushSetTexture(Lt2dBrush *pBrush, LwTexture *pTexture);
Lt2dBrush *Lt2dBrushSetWidth(Lt2dBrush *pBrush, LwReal fWidth);
LwReal Lt2dBrushGetWidth(const Lt2dBrush *pBrush);
void _lt2dBrushCheckFlatRGBA(Lt2dBrush *pBrush);
void _lt2dBrushTransformRGBARealDirect(Lt2dBrush *pBrush, const LwRGBAReal *pMultiplier, const LwRGBAReal *pOffset);
LwUInt32 Lt2dBrushStreamGetSize(const Lt2dBrush *pBrush);
Lt2dBrush *Lt2dBrushStreamWrite(Lt2dBrush *pBrush, LwStream *pStream);
Lt2dBrush *Lt2dBrushStreamRead(LwStream *pStream);   // after the header of a 418 chunk
Lt2dBrush *_lt2dBrushStreamReadTo(Lt2dBrush *pBrush, LwStream *pStream);
LwBool _lt2dBrushOpen();
void _lt2dBrushClose();

// A colour real to its byte: truncation toward zero, low 8 bits (NaN gives 0).
inline LwUInt8 _lt2dColorByte(LwReal v) { return LwUInt8(_lwRealToInt32(v) & 0xFF); }
LwRGBA _lt2dColorBytes(const LwRGBAReal *pColor);

// Shading: the area shade at (u, v) in the unit square, the length shade of
// one side of a stroke at t.
Lt2dBrushShade _lt2dBrushAreaShade(const Lt2dBrush *pBrush, LwReal u, LwReal v);
Lt2dBrushShade _lt2dBrushRowShade(const Lt2dBrushShade *pStart, const Lt2dBrushShade *pDelta, LwReal t);

// ---- Fill and stroke ------------------------------------------------------------

// The area shading of a flat subpath's fill: the box of its points as they
// are (the inset does not move it), and per point its place moved by the
// inset with the shade there. A box without width or height shades that axis at 0.
struct Lt2dFillShading {
    LwReal box[4];   // min x, min y, max x, max y
    LwReal w, h;
};
void _lt2dFillShadingInit(Lt2dFillShading *pShading, const Lt2dPath *pFlat);
Lt2dBrushShade _lt2dFillShadingAt(const Lt2dFillShading *pShading, const Lt2dBrush *pBrush, const Lt2dPathSegment *pPoint,
                                  LwReal fInset, LwReal *pX, LwReal *pY);

Lt2dPath *Lt2dPathFill(Lt2dPath *pPath, Lt2dBrush *pBrush);
Lt2dPath *Lt2dPathStroke(Lt2dPath *pPath, Lt2dBrush *pBrush);
Lt2dPath *DefaultPathFill2d(Lt2dPath *pPath, Lt2dBrush *pBrush);
Lt2dPath *DefaultPathStroke2d(Lt2dPath *pPath, Lt2dBrush *pBrush);

// ---- Shape representations and their geometry -------------------------------------

enum : LwInt32 { lt2dShapeNodeFill = 0x1 };

struct _lt2dShapeNode {
    LwInt32 nodeFlags;
    Lt2dPath *path;     // owned
    Lt2dBrush *brush;   // one reference
};

struct _lt2dShapeRep {
    LwSList *nodes;     // of _lt2dShapeNode
    LwInt32 referenceCount;
    LpGeometry *geometry;
};

_lt2dShapeRep *_lt2dShapeRepCreate(LwInt32 iNodeCount);   // that many zeroed nodes
LwInt32 _lt2dShapeRepAddRef(_lt2dShapeRep *pRep);
LwBool _lt2dShapeRepDestroy(_lt2dShapeRep *pRep);
LpGeometry *ShapeRepCreateGeometry(_lt2dShapeRep *pRep);
Lt2dPath *_lt2dPathFillCreateGeometry(Lt2dPath *pRing, Lt2dBrush *pBrush, LpGeometry *pGeometry, LwInt32 *piVertexBase,
                                      LwInt32 *piTriangleBase);
Lt2dPath *_lt2dPathStrokeCreateGeometry(Lt2dPath *pRing, Lt2dBrush *pBrush, LpGeometry *pGeometry,
                                        LwInt32 *piVertexBase, LwInt32 *piTriangleBase);

// ---- Triangulation ----------------------------------------------------------------

struct _lt2dTriVert {
    _lt2dTriVert *next;
    LwInt32 index;
};

struct _lt2dTriPoly {
    LwInt32 reserved;
    _lt2dTriVert *first;
    Lt2dTriangulationOutput *output;
    LwInt32 count;
    LwV2d *points;   // owned by the top polygon, shared by the parts split from it
};

Lt2dPath *_lt2dPathTriangulate(Lt2dPath *pSubPath, LwInt32 *piTriangles, LwInt32 *pIndices);
void lt2dTriPolyTriangulate(_lt2dTriPoly *pPoly);
_lt2dTriPoly *lt2dTriPolySplit(_lt2dTriPoly *pPoly, _lt2dTriVert *pA, _lt2dTriVert *pB);
void lt2dTriPolyDestroy(_lt2dTriPoly *pPoly);
LwReal lt2dPointLineDist(const _lt2dTriPoly *pPoly, const _lt2dTriVert *pPoint, const _lt2dTriVert *pA,
                         const _lt2dTriVert *pB);
LwBool _lt2dTriangulateOpen();
LwBool _lt2dTriangulateClose();
