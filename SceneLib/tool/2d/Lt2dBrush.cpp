// Brush records, their corner arithmetic and shading, and the brush chunk
// (418): 112 bytes of shades, flags and width, then a texture chunk when the
// brush has one.

#include "SceneLib/tool/2d/Lt2dBrush.h"

#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/world/LpMaterial.h"

LwInt32 _lt2dBrushFreeListBlockSize = 8;
void Lt2dBrushSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dBrushFreeListBlockSize = iEntriesPerBlock; }

namespace {

LwFreeList s_brushFreeList;
constexpr LwInt32 lt2dBRUSHVERSION = 1;
constexpr LwUInt32 lt2dTEXTURECHUNK = 6;

// The shades as the chunk's 24 reals.
LwReal *BrushShadeReals(Lt2dBrush *pBrush) { return &pBrush->top.color.red; }
// BrushShadeReals walks from top.color.red to bottomDelta.v as one array of 24 reals, so the four
// shades must stay first, adjacent and without padding. A field put between them would shift
// everything the chunk reads and writes.
static_assert(offsetof(Lt2dBrush, bottomDelta) + sizeof(Lt2dBrushShade) == 96, "four shades of six reals");

Lt2dBrushShade BrushDifference(const Lt2dBrushShade &a, const Lt2dBrushShade &b) {
    return {{a.color.red - b.color.red, a.color.green - b.color.green, a.color.blue - b.color.blue,
             a.color.alpha - b.color.alpha},
            a.u - b.u,
            a.v - b.v};
}

Lt2dBrushShade BrushFromRGBA(const LwRGBA *p) {
    return {{LwReal(p->red), LwReal(p->green), LwReal(p->blue), LwReal(p->alpha)}, 0, 0};
}

// Clearing the lowest set bit leaves nothing when only one was set: 8 & 7 is 0, while 12 & 11 is
// 8. Zero and negative sizes are refused by the first test.
bool BrushIsPowerOfTwo(LwInt32 i) { return i > 0 && (i & (i - 1)) == 0; }

LwReal BrushClamp255(LwReal v) { return v <= 0 ? 0.0f : v > 255 ? 255.0f : v; }

}  // namespace

// Nothing is clamped here: a channel of 256 wraps to 0. Callers that want saturation clamp first,
// as the colour transform does.
LwRGBA _lt2dColorBytes(const LwRGBAReal *pColor) {
    return {_lt2dColorByte(pColor->red), _lt2dColorByte(pColor->green), _lt2dColorByte(pColor->blue),
            _lt2dColorByte(pColor->alpha)};
}

// Start plus t times delta, so t = 0 gives the start corner and t = 1 the corner the delta was
// measured to. t is not limited to that range.
Lt2dBrushShade _lt2dBrushRowShade(const Lt2dBrushShade *pStart, const Lt2dBrushShade *pDelta, LwReal t) {
    return {{pStart->color.red + t * pDelta->color.red, pStart->color.green + t * pDelta->color.green,
             pStart->color.blue + t * pDelta->color.blue, pStart->color.alpha + t * pDelta->color.alpha},
            pStart->u + t * pDelta->u,
            pStart->v + t * pDelta->v};
}

// Bilinear: both edges are shaded at u, then the result runs from the bottom edge to the top one
// by v. With reds 0, 100, 200, 100 for corners 0 to 3, the point (0.5, 0.5) has 50 below and 150
// above, which gives 100.
Lt2dBrushShade _lt2dBrushAreaShade(const Lt2dBrush *pBrush, LwReal u, LwReal v) {
    const Lt2dBrushShade bottom = _lt2dBrushRowShade(&pBrush->bottom, &pBrush->bottomDelta, u);
    const Lt2dBrushShade top = _lt2dBrushRowShade(&pBrush->top, &pBrush->topDelta, u);
    const Lt2dBrushShade up = BrushDifference(top, bottom);
    return _lt2dBrushRowShade(&bottom, &up, v);
}

LwBool _lt2dBrushOpen() {
    // One vertex buffer shared by the toolkit through lt2dGlobals; _lt2dBrushClose frees it.
    lt2dGlobals.scratchVertices =
        static_cast<LwIm3DVertex *>(LwMalloc(sizeof(LwIm3DVertex) * lt2dSCRATCHVERTICES, 0x40190));
    // The block size is read only here, so Lt2dBrushSetFreeListCreateParams has to be called
    // before the toolkit opens to have an effect.
    LwFreeListCreateAndPreallocateSpace(sizeof(Lt2dBrush), _lt2dBrushFreeListBlockSize, 16, 0, &s_brushFreeList,
                                        0x30190);
    return 1;
}

void _lt2dBrushClose() {
    // Lt2dBrushDestroy gives its memory back to this list, so brushes must be destroyed before the
    // list is.
    LwFreeListDestroy(&s_brushFreeList);
    LwFree(lt2dGlobals.scratchVertices);
    lt2dGlobals.scratchVertices = nullptr;
}

Lt2dBrush *Lt2dBrushCreate() {
    auto *pBrush = static_cast<Lt2dBrush *>(LwFreeListAlloc(&s_brushFreeList, 0x30190));
    if (!pBrush) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Lt2dBrush)));
        return nullptr;
    }
    *pBrush = {};
    // White on the 0-255 scale. The deltas stay zero from the clearing above, so all four corners
    // are equal and the gradient flag is rightly clear.
    const Lt2dBrushShade white = {{255, 255, 255, 255}, 0, 0};
    pBrush->top = pBrush->bottom = white;
    pBrush->flatColor = {255, 255, 255, 255};
    pBrush->halfWidth = 0.5f;
    pBrush->referenceCount = 1;
    return pBrush;
}

// Returns 0 both for null and while other holders remain; 1 means the pointer is no longer valid.
LwBool Lt2dBrushDestroy(Lt2dBrush *pBrush) {
    if (!pBrush)
        return 0;
    // The count is compared before it drops: 2 becomes 1 and the brush lives on, while 1 falls
    // through to the release below.
    if (pBrush->referenceCount-- > 1)
        return 0;
    if (pBrush->texture)
        LwTextureDestroy(pBrush->texture);
    if (pBrush->material)
        LpMaterialDestroy(pBrush->material);
    LwFreeListFree(&s_brushFreeList, pBrush);
    return 1;
}

// Takes the corners in the header's order, but stores each edge as its left corner and a
// left-to-right delta. Only the colours are copied, so texture coordinates set earlier survive.
Lt2dBrush *Lt2dBrushSetRGBA(Lt2dBrush *pBrush, const LwRGBA *pC0, const LwRGBA *pC1, const LwRGBA *pC2,
                            const LwRGBA *pC3) {
    const Lt2dBrushShade c[4] = {BrushFromRGBA(pC0), BrushFromRGBA(pC1), BrushFromRGBA(pC2), BrushFromRGBA(pC3)};
    pBrush->bottom.color = c[0].color;
    pBrush->bottomDelta.color = BrushDifference(c[1], c[0]).color;
    pBrush->top.color = c[3].color;
    // The top edge starts at corner 3, hence c[2] - c[3] and not the reverse.
    pBrush->topDelta.color = BrushDifference(c[2], c[3]).color;
    pBrush->flatColor = *pC3;
    // Must follow the four colour writes, because the flag is worked out from the stored shades.
    _lt2dBrushCheckFlatRGBA(pBrush);
    return pBrush;
}

Lt2dBrush *Lt2dBrushSetUV(Lt2dBrush *pBrush, const LwV2d *pUV0, const LwV2d *pUV1, const LwV2d *pUV2,
                          const LwV2d *pUV3) {
    pBrush->bottom.u = pUV0->x;
    pBrush->bottom.v = pUV0->y;
    pBrush->bottomDelta.u = pUV1->x - pUV0->x;
    pBrush->bottomDelta.v = pUV1->y - pUV0->y;
    pBrush->top.u = pUV3->x;
    pBrush->top.v = pUV3->y;
    pBrush->topDelta.u = pUV2->x - pUV3->x;
    pBrush->topDelta.v = pUV2->y - pUV3->y;
    const LwReal d[4] = {pBrush->bottomDelta.u, pBrush->bottomDelta.v, pBrush->topDelta.u, pBrush->topDelta.v};
    bool bVaries = false;
    // Texture coordinates that change along either edge turn the textured flag on, and four zero
    // deltas turn it off, whether or not a texture is set. Of this call and Lt2dBrushSetTexture,
    // the later one decides the flag.
    for (LwReal v : d)
        bVaries = bVaries || !(v == 0);
    pBrush->brushFlags = bVaries ? pBrush->brushFlags | lt2dBrushTextured : pBrush->brushFlags & ~lt2dBrushTextured;
    return pBrush;
}

Lt2dBrush *Lt2dBrushSetTexture(Lt2dBrush *pBrush, LwTexture *pTexture) {
    if (pTexture) {
        // The new reference is taken before the old texture is released, so setting the texture
        // the brush already holds cannot destroy it in between. The caller keeps its own
        // reference.
        LwTextureAddRef(pTexture);
        pBrush->brushFlags |= lt2dBrushTextured;
    } else {
        pBrush->brushFlags &= ~lt2dBrushTextured;
    }
    if (pBrush->texture)
        LwTextureDestroy(pBrush->texture);
    pBrush->texture = pTexture;
    return pBrush;
}

Lt2dBrush *Lt2dBrushSetWidth(Lt2dBrush *pBrush, LwReal fWidth) {
    pBrush->halfWidth = fWidth * 0.5f;
    return pBrush;
}

LwReal Lt2dBrushGetWidth(const Lt2dBrush *pBrush) { return pBrush->halfWidth * 2; }

// Flat means both edges have zero colour deltas and start from the same colour, which makes all
// four corners equal. The comparison is exact, and the other flag bits are kept.
void _lt2dBrushCheckFlatRGBA(Lt2dBrush *pBrush) {
    const LwReal *top = &pBrush->top.color.red, *bottom = &pBrush->bottom.color.red;
    const LwReal *topDelta = &pBrush->topDelta.color.red, *bottomDelta = &pBrush->bottomDelta.color.red;
    bool bFlat = true;
    for (int c = 0; c < 4; ++c)
        bFlat = bFlat && topDelta[c] == 0 && bottomDelta[c] == 0 && top[c] == bottom[c];
    pBrush->brushFlags = bFlat ? pBrush->brushFlags & ~lt2dBrushGradient : pBrush->brushFlags | lt2dBrushGradient;
}

// Clamping is not linear, so the corners are transformed and the deltas taken again from the
// results. For a left red of 200 with delta -100, multiplier 2 and offset -50, the corners become
// 350, clamped to 255, and 150, so the new delta is -105.
void _lt2dBrushTransformRGBARealDirect(Lt2dBrush *pBrush, const LwRGBAReal *pMultiplier, const LwRGBAReal *pOffset) {
    const LwReal *m = &pMultiplier->red, *o = &pOffset->red;
    LwReal *top = &pBrush->top.color.red, *bottom = &pBrush->bottom.color.red;
    LwReal *topDelta = &pBrush->topDelta.color.red, *bottomDelta = &pBrush->bottomDelta.color.red;
    for (int c = 0; c < 4; ++c) {
        const LwReal c0 = BrushClamp255(o[c] + m[c] * bottom[c]), c1 = BrushClamp255(o[c] + m[c] * (bottom[c] + bottomDelta[c]));
        const LwReal c3 = BrushClamp255(o[c] + m[c] * top[c]), c2 = BrushClamp255(o[c] + m[c] * (top[c] + topDelta[c]));
        // Stored only after all four corners are computed, since c1 and c2 still need the old
        // starts and deltas.
        bottom[c] = c0;
        bottomDelta[c] = c1 - c0;
        top[c] = c3;
        topDelta[c] = c2 - c3;
    }
    pBrush->flatColor = _lt2dColorBytes(&pBrush->top.color);
}

// ---- Chunk ----------------------------------------------------------------------------

LwUInt32 Lt2dBrushStreamGetSize(const Lt2dBrush *pBrush) {
    // The size leaves out the brush's own chunk header but counts the one in front of the nested
    // texture.
    return lt2dBRUSHPAYLOAD + (pBrush->texture ? lwCHUNKHEADERSIZE + LwTextureStreamGetSize(pBrush->texture) : 0);
}

Lt2dBrush *Lt2dBrushStreamWrite(Lt2dBrush *pBrush, LwStream *pStream) {
    if (!pBrush || !pStream)
        return nullptr;
    const LwInt32 version = lt2dBRUSHVERSION, hasTexture = pBrush->texture ? 1 : 0;
    // The fields make 4 + 96 + 4 + 4 + 4 = 112 bytes and must keep the order
    // _lt2dBrushStreamReadTo expects. The chain stops at the first failed write, which can leave a
    // partial chunk in the stream. flatColor is not written, as the reader derives it from the top
    // shade.
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_BRUSH, Lt2dBrushStreamGetSize(pBrush)) ||
        !LwStreamWriteInt32(pStream, &version, 4) || !LwStreamWriteReal(pStream, BrushShadeReals(pBrush), 96) ||
        !LwStreamWriteInt32(pStream, &pBrush->brushFlags, 4) || !LwStreamWriteReal(pStream, &pBrush->halfWidth, 4) ||
        !LwStreamWriteInt32(pStream, &hasTexture, 4))
        return nullptr;
    if (pBrush->texture && !LwTextureStreamWrite(pBrush->texture, pStream))
        return nullptr;
    return pBrush;
}

Lt2dBrush *Lt2dBrushStreamRead(LwStream *pStream) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    if (!pBrush)
        return nullptr;
    if (!_lt2dBrushStreamReadTo(pBrush, pStream)) {
        // Also drops whatever the half-read brush already holds.
        Lt2dBrushDestroy(pBrush);
        return nullptr;
    }
    return pBrush;
}

Lt2dBrush *_lt2dBrushStreamReadTo(Lt2dBrush *pBrush, LwStream *pStream) {
    LwInt32 version;
    // The payload goes into locals first, so a stream that ends inside it leaves the brush as it
    // was.
    LwReal shades[24];
    LwInt32 flags, hasTexture;
    LwReal halfWidth;
    if (!LwStreamReadInt32(pStream, &version, 4))
        return nullptr;
    if (version != lt2dBRUSHVERSION) {
        _lwErrorRecord(E_LW_BADVERSION);
        _lwdbsprintf("Lt2dBrush Unsupported Version %d\n", version);
        return nullptr;
    }
    if (!LwStreamReadReal(pStream, shades, sizeof shades) || !LwStreamReadInt32(pStream, &flags, 4) ||
        !LwStreamReadReal(pStream, &halfWidth, 4) || !LwStreamReadInt32(pStream, &hasTexture, 4))
        return nullptr;
    LwReal *pShades = BrushShadeReals(pBrush);
    for (int i = 0; i < 24; ++i)
        pShades[i] = shades[i];
    pBrush->flatColor = _lt2dColorBytes(&pBrush->top.color);
    pBrush->brushFlags = flags;
    // Runs after the stored flags are in place, so the gradient bit follows the shades actually
    // read and not the one in the stream.
    _lt2dBrushCheckFlatRGBA(pBrush);
    pBrush->halfWidth = halfWidth;
    if (hasTexture) {
        if (!LwStreamFindChunk(pStream, lt2dTEXTURECHUNK, nullptr, nullptr))
            return nullptr;
        // A texture whose image cannot be found leaves the brush untextured
        // but read; a malformed texture chunk fails it.
        LwBool bMissed = 0;
        LwTexture *pTexture = _lwTextureStreamReadOrMiss(pStream, &bMissed);
        if (!pTexture && !bMissed)
            return nullptr;
        LwRaster *pRaster = pTexture ? LwTextureGetRaster(pTexture) : nullptr;
        // Addressing mode 3 is forced when either side is not a power of two; a 3 by 4 raster gets
        // it because of its width. A texture without a raster is left alone.
        if (pRaster && (!BrushIsPowerOfTwo(LwRasterGetWidth(pRaster)) || !BrushIsPowerOfTwo(LwRasterGetHeight(pRaster))))
            LwTextureSetAddressing(pTexture, 3);
        if (pBrush->texture)
            LwTextureDestroy(pBrush->texture);
        pBrush->texture = pTexture;
        // Set even when the texture was missed and the pointer is null, so the flag alone does not
        // prove there is a texture.
        pBrush->brushFlags |= lt2dBrushTextured;
    }
    return pBrush;
}
