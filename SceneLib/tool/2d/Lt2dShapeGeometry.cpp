// Shape representations (nodes of path, brush and fill flag, shared and
// counted) and the indexed geometry built from them once: strokes as quad
// strips along each subpath, fills by the triangulator over each closed one.

#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

// Builds one indexed geometry from all the nodes of a shape representation and manages the
// representation's lifetime. The build first turns each node into a list of flat subpaths and
// counts their vertices and triangles, then creates the geometry at exactly that size, and only
// then lets the fill and stroke writers add their parts. Both writers move the same running vertex
// and triangle bases forward, so what they write must match what was counted. Brushes supply the
// materials, and the result replaces the geometry the representation held before.
constexpr LwUInt32 lt2dSHAPEGEOMETRYFORMAT = 0x4F;   // positions, prelit colours, one texture-coordinate set
constexpr LwRGBA lt2dOPAQUEWHITE = {255, 255, 255, 255};

_lt2dShapeNode *ShapeNodes(const _lt2dShapeRep *pRep, LwInt32 *piCount) {
    *piCount = _lwSListGetNumEntries(pRep->nodes);
    return static_cast<_lt2dShapeNode *>(_lwSListGetArray(pRep->nodes));
}

// The flat subpaths a node paints: its closed ones for a fill, all for a
// stroke, each a node of its own (curved ones flattened) keeping its inset.
Lt2dPath *ShapeMakeRing(const _lt2dShapeNode &node) {
    // Works on copies, so the node's own path keeps its curves. The caller destroys the returned
    // list; it is null when no subpath qualifies, for instance a fill with only open ones.
    Lt2dPath *pFirst = nullptr, *pLast = nullptr;
    const bool bFill = (node.nodeFlags & lt2dShapeNodeFill) != 0;
    for (const Lt2dPath *pSub = node.path; pSub; pSub = pSub->next) {
        if (bFill && !pSub->closed)
            continue;
        Lt2dPath *pRing = Lt2dPathCreate();
        if (!pRing)
            break;
        if (pSub->flat)
            SubPathCopy2d(pRing, pSub);
        else
            _lt2dSubPathFlatten(pRing, pSub);
        // The vertex writers read the inset from the copy, not from the original subpath.
        pRing->inset = pSub->inset;
        (pLast ? pLast->next : pFirst) = pRing;
        pLast = pRing;
    }
    return pFirst;
}

// The brush's material, one reference for the caller; the brush keeps its own.
LpMaterial *ShapeBrushMaterial(Lt2dBrush *pBrush) {
    // While the brush has a material it is handed out as it is, without reading the brush's colour
    // or texture again.
    if (pBrush->material)
        return LpMaterialAddRef(pBrush->material);
    LpMaterial *pMaterial = LpMaterialCreate();
    if (!pMaterial)
        return nullptr;
    LpMaterialSetTexture(pMaterial, pBrush->texture);
    // The colour is carried in one place only: a gradient puts it in the vertices under a white
    // material, a flat brush puts it in the material under white vertices.
    const LwRGBA colour = (pBrush->brushFlags & lt2dBrushGradient) ? lt2dOPAQUEWHITE : pBrush->flatColor;
    LpMaterialSetColor(pMaterial, &colour);
    // The creation reference goes to the caller and this added one stays with the brush, so the
    // caller's release does not end the material.
    pBrush->material = LpMaterialAddRef(pMaterial);
    return pMaterial;
}

void ShapeSetTriangle(LpGeometry *pGeometry, LwInt32 iTriangle, LwInt32 a, LwInt32 b, LwInt32 c, LpMaterial *pMaterial) {
    LpGeometryTriangle *pTriangle = LpGeometryGetTriangles(pGeometry) + iTriangle;
    // The cast to 16 bits loses nothing because the builder refuses more than 65536 vertices,
    // which makes 65535 the highest index.
    LpGeometryTriangleSetVertexIndices(pGeometry, pTriangle, LwUInt16(a), LwUInt16(b), LwUInt16(c));
    LpGeometryTriangleSetMaterial(pGeometry, pTriangle, pMaterial);
}

void ShapeSetGeometryVertex(LpGeometry *pGeometry, LwInt32 iVertex, LwReal x, LwReal y, LwRGBA colour, LwReal u, LwReal v) {
    // The layer depth is fixed into the vertex when it is built; a later change of the global does
    // not move existing geometry.
    LpGeometryGetMorphTarget(pGeometry, 0)->vertexPositions[iVertex] = {x, y, lt2dGlobals.layerDepth};
    LpGeometryGetPreLightColors(pGeometry)[iVertex] = colour;
    LpGeometryGetVertexTexCoords(pGeometry, 1)[iVertex] = {u, v};
}

}  // namespace

// ---- Representations ------------------------------------------------------------------

_lt2dShapeRep *_lt2dShapeRepCreate(LwInt32 iNodeCount) {
    auto *pRep = static_cast<_lt2dShapeRep *>(LwMalloc(sizeof(_lt2dShapeRep), 0x301A4));
    if (!pRep) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(_lt2dShapeRep)));
        return nullptr;
    }
    *pRep = {_lwSListCreate(sizeof(_lt2dShapeNode), 0x301A4), 1, nullptr};
    _lt2dShapeNode *pNodes = nullptr;
    if (pRep->nodes && iNodeCount > 0)
        pNodes = static_cast<_lt2dShapeNode *>(_lwSListGetNewEntries(pRep->nodes, iNodeCount, 0x301A4));
    // Covers a missing list as well as missing entries, and undoes whatever part was made, so the
    // caller gets a whole representation or null.
    if (!pRep->nodes || (iNodeCount > 0 && !pNodes)) {
        if (pRep->nodes)
            _lwSListDestroy(pRep->nodes);
        LwFree(pRep);
        return nullptr;
    }
    // Blank nodes have neither path nor brush, and both drawing and building skip them until they
    // are filled in.
    for (LwInt32 i = 0; i < iNodeCount; ++i)
        pNodes[i] = {0, nullptr, nullptr};
    return pRep;
}

LwInt32 _lt2dShapeRepAddRef(_lt2dShapeRep *pRep) { return ++pRep->referenceCount; }

LwBool _lt2dShapeRepDestroy(_lt2dShapeRep *pRep) {
    // Returns 0 while other holders remain and 1 when this call freed it. The caller must drop its
    // pointer in both cases.
    if (--pRep->referenceCount > 0)
        return 0;
    LwInt32 n;
    _lt2dShapeNode *pNodes = ShapeNodes(pRep, &n);
    for (LwInt32 i = 0; i < n; ++i) {
        Lt2dPathDestroy(pNodes[i].path);
        Lt2dBrushDestroy(pNodes[i].brush);
    }
    _lwSListDestroy(pRep->nodes);
    if (pRep->geometry)
        LpGeometryDestroy(pRep->geometry);
    LwFree(pRep);
    return 1;
}

// ---- Geometry ------------------------------------------------------------------------------

Lt2dPath *_lt2dPathFillCreateGeometry(Lt2dPath *pRing, Lt2dBrush *pBrush, LpGeometry *pGeometry, LwInt32 *piVertexBase,
                                      LwInt32 *piTriangleBase) {
    // Writes one vertex per subpath point and m - 3 triangles for m points, so 5 points make 2
    // triangles and 3 or fewer make none. The index buffer is shared through the globals and
    // reused between fills.
    Lt2dGlobals &g = lt2dGlobals;
    LwInt32 iMost = 0;
    for (const Lt2dPath *pSub = pRing; pSub; pSub = pSub->next) {
        const LwInt32 t = _lt2dSubPathGetCount(pSub) - 3;
        iMost = t > iMost ? t : iMost;
    }
    // Sized for the largest subpath, three indices a triangle, as subpaths are handled one at a
    // time. The capacity is set to 0 before allocating, so a failure does not leave a size without
    // a buffer.
    if (g.fillIndexCapacity < 3 * iMost) {
        LwFree(g.fillIndices);
        g.fillIndexCapacity = 0;
        g.fillIndices = static_cast<LwInt32 *>(LwMalloc(sizeof(LwInt32) * 3 * size_t(iMost), 0x30190));
        if (!g.fillIndices)
            return nullptr;
        g.fillIndexCapacity = 3 * iMost;
    }
    LpMaterial *pMaterial = ShapeBrushMaterial(pBrush);
    const bool bGradient = (pBrush->brushFlags & lt2dBrushGradient) != 0;
    for (Lt2dPath *pSub = pRing; pSub; pSub = pSub->next) {
        const LwInt32 m = _lt2dSubPathGetCount(pSub), f = *piVertexBase;
        const Lt2dPathSegment *p = _lt2dSubPathGetSegments(pSub);
        Lt2dFillShading shading;
        _lt2dFillShadingInit(&shading, pSub);
        for (LwInt32 k = 0; k < m; ++k) {
            LwReal x, y;
            // Yields the shade and also the position to use, with the subpath's inset passed in,
            // so x and y are not simply the segment's own.
            const Lt2dBrushShade shade = _lt2dFillShadingAt(&shading, pBrush, &p[k], pSub->inset, &x, &y);
            ShapeSetGeometryVertex(pGeometry, f + k, x, y, bGradient ? _lt2dColorBytes(&shade.color) : lt2dOPAQUEWHITE,
                              pBrush->texture ? shade.u : 0.0f, pBrush->texture ? shade.v : 0.0f);
        }
        const LwInt32 iTriangles = m > 3 ? m - 3 : 0;
        // The triangle count is already fixed in the geometry. If the triangulator makes fewer,
        // the zeros left over become triangles with all three corners on one vertex, which cover
        // no area.
        for (LwInt32 i = 0; i < 3 * iTriangles; ++i)
            g.fillIndices[i] = 0;
        LwInt32 iMade = 0;
        _lt2dPathTriangulate(pSub, &iMade, g.fillIndices);
        // The triangulator numbers points from 0 within the subpath, so f shifts them to this
        // subpath's vertices: with f at 5, index 2 becomes vertex 7.
        for (LwInt32 t = 0; t < iTriangles; ++t)
            ShapeSetTriangle(pGeometry, *piTriangleBase + t, f + g.fillIndices[3 * t], f + g.fillIndices[3 * t + 1],
                        f + g.fillIndices[3 * t + 2], pMaterial);
        *piVertexBase += m;
        *piTriangleBase += iTriangles;
    }
    // Drops only the reference taken for this call; the brush still has its own.
    if (pMaterial)
        LpMaterialDestroy(pMaterial);
    return pRing;
}

// Writes two vertices per point, one on each side of the line, and two triangles per step between
// points: 3 points give 6 vertices and 4 triangles.
Lt2dPath *_lt2dPathStrokeCreateGeometry(Lt2dPath *pRing, Lt2dBrush *pBrush, LpGeometry *pGeometry,
                                        LwInt32 *piVertexBase, LwInt32 *piTriangleBase) {
    LpMaterial *pMaterial = ShapeBrushMaterial(pBrush);
    const bool bGradient = (pBrush->brushFlags & lt2dBrushGradient) != 0;
    const bool bTextured = (pBrush->brushFlags & lt2dBrushTextured) != 0;
    const LwReal h = pBrush->halfWidth;
    for (Lt2dPath *pSub = pRing; pSub; pSub = pSub->next) {
        const LwInt32 m = _lt2dSubPathGetCount(pSub), f = *piVertexBase;
        // An empty subpath was counted as no vertices and no triangles, so skipping it keeps the
        // bases in step. It also guards the read of the last segment below.
        if (m < 1)
            continue;
        const Lt2dPathSegment *p = _lt2dSubPathGetSegments(pSub);
        const LwReal total = p[m - 1].length, inset = pSub->inset;
        for (LwInt32 k = 0; k < m; ++k) {
            // The share of the subpath's length covered so far places the point in the brush's
            // gradient. A subpath of zero length uses the start shade throughout.
            const LwReal t = total != 0 ? p[k].length / total : 0.0f;
            const Lt2dBrushShade left = _lt2dBrushRowShade(&pBrush->top, &pBrush->topDelta, t);
            const Lt2dBrushShade right = _lt2dBrushRowShade(&pBrush->bottom, &pBrush->bottomDelta, t);
            // The inset shifts both edges the same way and leaves the width at 2h. With h 2 and
            // inset 0.5, the edges lie 2.5 against the normal and 1.5 along it, which is 4 across.
            ShapeSetGeometryVertex(pGeometry, f + 2 * k, p[k].x - (h + inset) * p[k].nx, p[k].y - (h + inset) * p[k].ny,
                              bGradient ? _lt2dColorBytes(&left.color) : lt2dOPAQUEWHITE, bTextured ? left.u : 0.0f,
                              bTextured ? left.v : 0.0f);
            ShapeSetGeometryVertex(pGeometry, f + 2 * k + 1, p[k].x + (h - inset) * p[k].nx, p[k].y + (h - inset) * p[k].ny,
                              bGradient ? _lt2dColorBytes(&right.color) : lt2dOPAQUEWHITE, bTextured ? right.u : 0.0f,
                              bTextured ? right.v : 0.0f);
        }
        for (LwInt32 k = 0; k + 1 < m; ++k) {
            // Even vertices lie on one edge and odd ones on the other. From vertex 0 the step
            // makes (0, 1, 2) and (1, 3, 2), an order that gives both triangles the same winding.
            ShapeSetTriangle(pGeometry, *piTriangleBase + 2 * k, f + 2 * k, f + 2 * k + 1, f + 2 * k + 2, pMaterial);
            ShapeSetTriangle(pGeometry, *piTriangleBase + 2 * k + 1, f + 2 * k + 1, f + 2 * k + 3, f + 2 * k + 2, pMaterial);
        }
        *piVertexBase += 2 * m;
        *piTriangleBase += 2 * (m - 1);
    }
    if (pMaterial)
        LpMaterialDestroy(pMaterial);
    return pRing;
}

LpGeometry *ShapeRepCreateGeometry(_lt2dShapeRep *pRep) {
    LwInt32 n;
    _lt2dShapeNode *pNodes = ShapeNodes(pRep, &n);
    // Asks for at least one entry, so null can only mean a failed allocation, also for a shape
    // without nodes. The zeroed entries mark nodes that get no ring.
    auto **ppRings = static_cast<Lt2dPath **>(LwCalloc(size_t(n > 0 ? n : 1), sizeof(Lt2dPath *), 0x30190));
    if (!ppRings)
        return nullptr;
    // Summed in 64 bits so that many large nodes cannot wrap the totals before they are compared
    // with the limit.
    int64_t iVertices = 0, iTriangles = 0;
    for (LwInt32 i = 0; i < n; ++i) {
        if (!pNodes[i].path || !pNodes[i].brush)
            continue;
        ppRings[i] = ShapeMakeRing(pNodes[i]);
        const bool bFill = (pNodes[i].nodeFlags & lt2dShapeNodeFill) != 0;
        for (const Lt2dPath *pSub = ppRings[i]; pSub; pSub = pSub->next) {
            const LwInt32 m = _lt2dSubPathGetCount(pSub);
            // Must follow the same formulas as the two writers: a fill of 5 points adds 5 vertices
            // and 2 triangles, a stroke of 3 points adds 6 and 4.
            iVertices += bFill ? m : 2 * m;
            iTriangles += bFill ? (m > 3 ? m - 3 : 0) : (m >= 1 ? 2 * (m - 1) : 0);
        }
    }
    // Triangles index vertices in 16 bits: a larger shape gets no geometry.
    LpGeometry *pGeometry = iVertices <= 0x10000 ? LpGeometryCreate(LwInt32(iVertices), LwInt32(iTriangles),
                                                                     lt2dSHAPEGEOMETRYFORMAT)
                                                 : nullptr;
    if (pGeometry) {
        // The bases run on across the nodes, so each node's vertices and triangles follow those of
        // the one before, in node order.
        LwInt32 iVertexBase = 0, iTriangleBase = 0;
        for (LwInt32 i = 0; i < n; ++i) {
            if (!ppRings[i])
                continue;
            if (pNodes[i].nodeFlags & lt2dShapeNodeFill)
                _lt2dPathFillCreateGeometry(ppRings[i], pNodes[i].brush, pGeometry, &iVertexBase, &iTriangleBase);
            else
                _lt2dPathStrokeCreateGeometry(ppRings[i], pNodes[i].brush, pGeometry, &iVertexBase, &iTriangleBase);
        }
        // The sphere is computed from the vertex positions, so this has to come after the writers
        // have filled them in.
        LpMorphTarget *pTarget = LpGeometryGetMorphTarget(pGeometry, 0);
        LwSphere sphere;
        LpMorphTargetCalcBoundingSphere(pTarget, &sphere);
        LpMorphTargetSetBoundingSphere(pTarget, &sphere);
        if (!LpGeometryUnlock(pGeometry)) {
            LpGeometryDestroy(pGeometry);
            pGeometry = nullptr;
        }
    }
    for (LwInt32 i = 0; i < n; ++i)
        Lt2dPathDestroy(ppRings[i]);
    LwFree(ppRings);
    // The old geometry is released even when the new build gave none, so after such a build the
    // representation holds null and not an outdated version. Only the early return for a failed
    // ring array leaves the old one in place.
    if (pRep->geometry)
        LpGeometryDestroy(pRep->geometry);
    pRep->geometry = pGeometry;
    return pGeometry;
}
