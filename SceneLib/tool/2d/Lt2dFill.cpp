// Immediate fill and stroke: vertex batches built in the scratch vertices,
// shaded by the brush and handed to the immediate-mode transform with the
// result matrix. Nothing is drawn without a camera that has a raster.

#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

namespace {

// Even on purpose: the fill carries two vertices into the next batch and the stroke adds them in
// pairs, so both reach the limit exactly.
constexpr LwInt32 lt2dBATCHLIMIT = 254;   // hand over at this many pending

void FillSetTextureState(const Lt2dBrush *pBrush) {
    if (pBrush->texture) {
        LwTexture *pTexture = pBrush->texture;
        LwRenderStateSet(lwRENDERSTATETEXTURERASTER, LwTextureGetRaster(pTexture));
        LwRenderStateSet(lwRENDERSTATETEXTUREFILTER,
                         reinterpret_cast<void *>(static_cast<intptr_t>(LwTextureGetFilterMode(pTexture))));
        // One address state covers both axes, so the texture's mode is passed on when U and V
        // agree, and 0 when they differ.
        const LwInt32 iU = LwTextureGetAddressingU(pTexture), iV = LwTextureGetAddressingV(pTexture);
        LwRenderStateSet(lwRENDERSTATETEXTUREADDRESS, reinterpret_cast<void *>(static_cast<intptr_t>(iU == iV ? iU : 0)));
    } else {
        // Clears the raster a previous textured brush may have left set.
        LwRenderStateSet(lwRENDERSTATETEXTURERASTER, nullptr);
    }
}

// An empty batch is skipped. Bit 0 of the flags marks a textured brush and is merged with the
// pipeline flags.
void FillHandOver(LwInt32 iCount, const Lt2dBrush *pBrush) {
    if (iCount > 0)
        _lt2dIm3DTransform(lt2dGlobals.scratchVertices, LwUInt32(iCount), &lt2dGlobals.ctmResult,
                           LwUInt32((pBrush->texture ? 1 : 0) | lt2dGlobals.pipelineFlags));
}

// A curved subpath is flattened into the shared scratch path, so the result must be used up before
// the next flattening. Callers read the inset from the original node.
const Lt2dPath *FillFlatForm(const Lt2dPath *pNode) {
    return pNode->flat ? pNode : _lt2dSubPathFlatten(_lt2dScratchPath(), pNode);
}

// Walks the outline from both ends towards the middle, which turns it into one strip. With n = 5
// the points come out as 4, 0, 3, 1, 2.
void FillSubPath(const Lt2dPath *pNode, const Lt2dBrush *pBrush) {
    const LwReal z = lt2dGlobals.layerDepth, inset = pNode->inset;
    const Lt2dPath *pFlat = FillFlatForm(pNode);
    const LwInt32 n = _lt2dSubPathGetCount(pFlat);
    const Lt2dPathSegment *p = _lt2dSubPathGetSegments(pFlat);
    Lt2dFillShading shading;
    _lt2dFillShadingInit(&shading, pFlat);
    FillSetTextureState(pBrush);
    if (n < 2)
        return;
    LwIm3DVertex *pVertices = lt2dGlobals.scratchVertices;
    LwInt32 iPending = 0;
    for (LwInt32 k = 0; k < n; ++k) {
        // Splitting on even k alone keeps the alternation of the strip the same in every batch.
        if ((k & 1) == 0 && iPending >= lt2dBATCHLIMIT) {
            FillHandOver(iPending, pBrush);
            // The strip goes on from its last two vertices; without them the triangles that span
            // the split would be missing.
            pVertices[0] = pVertices[iPending - 2];
            pVertices[1] = pVertices[iPending - 1];
            iPending = 2;
        }
        LwReal x, y;
        const Lt2dBrushShade shade = _lt2dFillShadingAt(&shading, pBrush, &p[(k & 1) ? k / 2 : n - 1 - k / 2], inset, &x, &y);
        LwIm3DVertex *v = pVertices + iPending++;
        _lt2dSetVertex(v, x, y, z,
                  (pBrush->brushFlags & lt2dBrushGradient) ? _lt2dColorBytes(&shade.color) : pBrush->flatColor);
        v->u = shade.u;
        v->v = shade.v;
    }
    FillHandOver(iPending, pBrush);
}

// Emits a left and right vertex per point, at -(h + inset) and +(h - inset) along the normal. With
// h = 0.5 and inset = 0.25 that is -0.75 and +0.25: still one unit wide, but shifted by the inset.
void StrokeSubPath(const Lt2dPath *pNode, const Lt2dBrush *pBrush) {
    const LwReal z = lt2dGlobals.layerDepth, h = pBrush->halfWidth, inset = pNode->inset;
    const Lt2dPath *pFlat = FillFlatForm(pNode);
    FillSetTextureState(pBrush);
    const LwInt32 n = _lt2dSubPathGetCount(pFlat);
    if (n < 1)
        return;
    const Lt2dPathSegment *p = _lt2dSubPathGetSegments(pFlat);
    // Segment lengths are running totals, so the last one is the length of the whole subpath.
    const LwReal total = p[n - 1].length;
    const bool bGradient = (pBrush->brushFlags & lt2dBrushGradient) != 0;
    const bool bTextured = (pBrush->brushFlags & lt2dBrushTextured) != 0;
    LwIm3DVertex *pVertices = lt2dGlobals.scratchVertices;
    LwInt32 iPending = 0;
    for (LwInt32 k = 0; k < n; ++k) {
        // At k = 127 the batch holds points 0 to 126. Stepping back makes this same pass emit
        // point 126 again, so the two batches join without a gap.
        if (iPending >= lt2dBATCHLIMIT) {
            FillHandOver(iPending, pBrush);
            iPending = 0;
            --k;   // the next batch begins with the previous point's pair
        }
        const Lt2dPathSegment &s = p[k];
        // The fraction of the way along the stroke; a subpath of zero length shades at its start
        // instead of dividing by zero.
        const LwReal t = total != 0 ? s.length / total : 0.0f;
        const Lt2dBrushShade left = _lt2dBrushRowShade(&pBrush->top, &pBrush->topDelta, t);
        const Lt2dBrushShade right = _lt2dBrushRowShade(&pBrush->bottom, &pBrush->bottomDelta, t);
        LwIm3DVertex *v = pVertices + iPending;
        _lt2dSetVertex(v, s.x - (h + inset) * s.nx, s.y - (h + inset) * s.ny, z,
                  bGradient ? _lt2dColorBytes(&left.color) : pBrush->flatColor);
        _lt2dSetVertex(v + 1, s.x + (h - inset) * s.nx, s.y + (h - inset) * s.ny, z,
                  bGradient ? _lt2dColorBytes(&right.color) : pBrush->flatColor);
        if (bTextured) {
            v[0].u = left.u;
            v[0].v = left.v;
            v[1].u = right.u;
            v[1].v = right.v;
        }
        iPending += 2;
    }
    FillHandOver(iPending, pBrush);
}

}  // namespace

// Seeds the box with the first point, so that the origin is not drawn into it. A path without
// points gets an all-zero box and zero extents.
void _lt2dFillShadingInit(Lt2dFillShading *pShading, const Lt2dPath *pFlat) {
    LwReal *box = pShading->box;
    box[0] = box[1] = box[2] = box[3] = 0;
    if (_lt2dSubPathGetCount(pFlat) > 0) {
        const Lt2dPathSegment &first = _lt2dSubPathGetSegments(pFlat)[0];
        box[0] = box[2] = first.x;
        box[1] = box[3] = first.y;
        _lt2dFlatSubPathExtendBBox(pFlat, box);
    }
    pShading->w = box[2] - box[0];
    pShading->h = box[3] - box[1];
}

// The box is that of the outline before the inset, while u and v come from the moved point. A 4 by
// 4 square inset by 1 therefore has its first corner at (1, 1) shaded at u = v = 0.25.
Lt2dBrushShade _lt2dFillShadingAt(const Lt2dFillShading *pShading, const Lt2dBrush *pBrush, const Lt2dPathSegment *pPoint,
                                  LwReal fInset, LwReal *pX, LwReal *pY) {
    // Without an inset the point stays put even where a reversal left its normal undefined.
    *pX = fInset != 0 ? pPoint->x - fInset * pPoint->nx : pPoint->x;
    *pY = fInset != 0 ? pPoint->y - fInset * pPoint->ny : pPoint->y;
    const LwReal u = pShading->w != 0 ? (*pX - pShading->box[0]) / pShading->w : 0.0f;
    const LwReal v = pShading->h != 0 ? (*pY - pShading->box[1]) / pShading->h : 0.0f;
    return _lt2dBrushAreaShade(pBrush, u, v);
}

Lt2dPath *DefaultPathFill2d(Lt2dPath *pPath, Lt2dBrush *pBrush) {
    if (!pPath || !pBrush || !_lt2dDeviceReady())
        return pPath;
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        // Open subpaths have no interior and are passed over; the stroke below takes them too.
        if (!pNode->closed)
            continue;
        // Called for its effect, before FillHandOver passes on lt2dGlobals.ctmResult.
        _lt2dCTMGet();
        FillSubPath(pNode, pBrush);
    }
    return pPath;
}

Lt2dPath *DefaultPathStroke2d(Lt2dPath *pPath, Lt2dBrush *pBrush) {
    if (!pPath)
        return nullptr;
    if (!pBrush || !_lt2dDeviceReady())
        return pPath;
    for (const Lt2dPath *pNode = pPath; pNode; pNode = pNode->next) {
        _lt2dCTMGet();
        StrokeSubPath(pNode, pBrush);
    }
    return pPath;
}

Lt2dPath *Lt2dPathFill(Lt2dPath *pPath, Lt2dBrush *pBrush) { return DefaultPathFill2d(pPath, pBrush); }
Lt2dPath *Lt2dPathStroke(Lt2dPath *pPath, Lt2dBrush *pBrush) { return DefaultPathStroke2d(pPath, pBrush); }
