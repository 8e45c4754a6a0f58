// Generic tank instancing: the quad geometry every tank draws through, the
// per-tank choice of one specialised step for positions, texture
// coordinates, colours and normals, the instancing pass and the blend
// states around the draw. Steps are picked once, so the loops test no flags.
#include <cmath>

#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwIm3D.h"

// The create entry builds the geometry and picks the steps, the instance entry refreshes the
// vertex arrays from the particle data, and the render entry wraps the draw in the tank's blend
// states. The initialiser is positional, so the order here has to follow the fields of the table;
// the first slot holds no function.
const LpPTankCallBackTable lpPTankGENCallBacks = {nullptr, lpGENCreate, lpGENInstance, _lpPTankGENRenderCallBack};

namespace {

// Kinds whose change rewrites every particle, not only the active ones.
constexpr LwUInt32 c_uGENAllParticles = 0x001E8000;
// A parked particle has all its corner coordinates set to this value, so its two triangles shrink
// to a point without area. That lets the vertex and triangle counts of the geometry stay fixed
// whatever the active count is.
constexpr float c_fGENKilled = -666.0f;

// The stride is in bytes, so the same call walks packed and interleaved pieces. An index counts
// strides: source pieces advance by particle and take i, destination pieces advance by vertex and
// take 4 * i.
template <typename T>
T *GENAt(const LpPTankPiece &piece, LwInt32 i) {
    return reinterpret_cast<T *>(static_cast<LwUInt8 *>(piece.data) + ptrdiff_t(i) * piece.stride);
}

LwV3d GENAdd(const LwV3d &a, const LwV3d &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
LwV3d GENSub(const LwV3d &a, const LwV3d &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LwV3d GENScale(const LwV3d &a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The two orders a quad's corners come in: per-particle matrices wind from
// +h, the others from -h.
void GENQuadFromMinus(LwV3d *v, LwInt32 iStride, const LwV3d &c, const LwV3d &h, const LwV3d &k) {
    // Writes c - k - h, c - k + h, c + k + h, c + k - h, which walks round the outline as the
    // triangle indices of _lpPTankGenCreate expect. With c = (0, 0, 0), h = (1, 0, 0) and k = (0,
    // 2, 0) the corners are (-1, -2, 0), (1, -2, 0), (1, 2, 0), (-1, 2, 0). iStride is in bytes.
    auto *p = reinterpret_cast<LwUInt8 *>(v);
    const LwV3d cmk = GENSub(c, k), cpk = GENAdd(c, k);
    *reinterpret_cast<LwV3d *>(p) = GENSub(cmk, h);
    *reinterpret_cast<LwV3d *>(p + iStride) = GENAdd(cmk, h);
    *reinterpret_cast<LwV3d *>(p + 2 * iStride) = GENAdd(cpk, h);
    *reinterpret_cast<LwV3d *>(p + 3 * iStride) = GENSub(cpk, h);
}

// Positions of the billboard variants. Size: constant or per particle;
// rotation: the particle's angle turns the axes; centre: the constant offset
// along the (turned, unscaled) axes.
template <bool bCentre, bool bParticleSize, bool bRotate>
void GENBillboards(LpPTankPiece *pDst, const LwV3d *pRight, const LwV3d *pUp, LwInt32 iCount, const LpPTankData *d) {
    const LwV3d R = *pRight, U = *pUp;
    // Half extents, because the corners are reached from the middle of the quad.
    const float hx = 0.5f * d->constantSize.x, hy = 0.5f * d->constantSize.y;
    const float cx = d->constantCenter.x, cy = d->constantCenter.y;
    // The per-tank terms of the plainest variant, computed once.
    const LwV3d h0 = GENScale(R, hx), k0 = GENScale(U, hy);
    // The centre offset ignores the size: with R = (-1, 0, 0), U = (0, 1, 0) and a constant centre
    // of (1, 0.5) it is (-1, 0.5, 0) for a quad of any size.
    const LwV3d o0 = GENAdd(GENScale(R, cx), GENScale(U, cy));
    for (LwInt32 i = 0; i < iCount; ++i) {
        LwV3d X = R, Y = U;
        if constexpr (bRotate) {
            float s, c;
            sincosf(*GENAt<const float>(d->rotation, i), &s, &c);
            // The angle is in radians. A quarter turn of R = (-1, 0, 0) and U = (0, 1, 0) gives X
            // = -U = (0, -1, 0) and Y = R = (-1, 0, 0). Both lines read R and U, not X and Y, so
            // the second is not spoilt by the first.
            X = GENSub(GENScale(R, c), GENScale(U, s));
            Y = GENAdd(GENScale(R, s), GENScale(U, c));
        }
        LwV3d h = h0, k = k0;
        // Without rotation X and Y are still R and U, so this branch serves the turned and the
        // unturned variants alike. Constant size with rotation needs its own branch, since h0 and
        // k0 were built from the unturned axes.
        if constexpr (bParticleSize) {
            const LwV2d &size = *GENAt<const LwV2d>(d->size, i);
            h = GENScale(X, 0.5f * size.x);
            k = GENScale(Y, 0.5f * size.y);
        } else if constexpr (bRotate) {
            h = GENScale(X, hx);
            k = GENScale(Y, hy);
        }
        LwV3d c = *GENAt<const LwV3d>(d->position, i);
        if constexpr (bCentre) {
            // o0 lies along the unturned axes, so it only fits the variants without rotation; a
            // turned particle needs its offset computed again along X and Y.
            c = GENAdd(c, bRotate ? GENAdd(GENScale(X, cx), GENScale(Y, cy)) : o0);
        }
        GENQuadFromMinus(GENAt<LwV3d>(*pDst, 4 * i), pDst->stride, c, h, k);
    }
}

// Each matrix supplies the axes, the size and the place of its quad, so neither the tank's axes
// nor its constant size take part. A right axis of length 2 and an up axis of length 4 give a quad
// 2 wide and 4 high.
template <bool bCentre>
void GENMatrices(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankData *d) {
    const float cx = d->constantCenter.x, cy = d->constantCenter.y;
    for (LwInt32 i = 0; i < iCount; ++i) {
        const LwMatrix &m = *GENAt<const LwMatrix>(d->matrix, i);
        const LwV3d h = GENScale(m.right, 0.5f), k = GENScale(m.up, 0.5f);
        LwV3d c = m.pos;
        if constexpr (bCentre) {
            // The offset uses the full axes, so unlike in the billboards it grows with the matrix:
            // right (2, 0, 0), up (0, 4, 0) and centre (0.5, 0.25) move the quad by (1, 1, 0).
            c = GENAdd(c, GENAdd(GENScale(m.right, cx), GENScale(m.up, cy)));
        }
        // c + h - k, c - h - k, c - h + k, c + h + k: the other quad order with h negated.
        GENQuadFromMinus(GENAt<LwV3d>(*pDst, 4 * i), pDst->stride, c, GENScale(h, -1.0f), k);
    }
}

// Spreads one source value per particle over its four vertices; particle 2 fills vertices 8 to 11.
template <typename T>
void GENSame4(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankPiece &src) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        const T value = *GENAt<const T>(src, i);
        for (LwInt32 v = 0; v < 4; ++v) {
            *GENAt<T>(*pDst, 4 * i + v) = value;
        }
    }
}

// The source holds four consecutive values per particle, one for each vertex, and its stride spans
// from one such block to the next. A null pSrc selects pConstant, whose four values are then
// repeated for every particle.
template <typename T>
void GENFour(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankPiece *pSrc, const T *pConstant) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        const T *pValues = pSrc ? GENAt<const T>(*pSrc, i) : pConstant;
        for (LwInt32 v = 0; v < 4; ++v) {
            *GENAt<T>(*pDst, 4 * i + v) = pValues[v];
        }
    }
}

// Two pairs (ua, va), (ub, vb) give (ua, vb), (ub, vb), (ub, va), (ua, va).
void GENTwoPairs(LpPTankPiece *pDst, LwInt32 iCount, const LpPTankPiece *pSrc, const LwTexCoords *pConstant) {
    // The two pairs are opposite corners of a rectangle in texture space, and the mixed corners
    // are put together from them. As in GENFour, a null pSrc means that every particle shares the
    // constant pairs.
    for (LwInt32 i = 0; i < iCount; ++i) {
        const LwTexCoords *p = pSrc ? GENAt<const LwTexCoords>(*pSrc, i) : pConstant;
        const LwTexCoords a = p[0], b = p[1];
        *GENAt<LwTexCoords>(*pDst, 4 * i) = {a.u, b.v};
        *GENAt<LwTexCoords>(*pDst, 4 * i + 1) = {b.u, b.v};
        *GENAt<LwTexCoords>(*pDst, 4 * i + 2) = {b.u, a.v};
        *GENAt<LwTexCoords>(*pDst, 4 * i + 3) = {a.u, a.v};
    }
}

// Texture corners in vertex order. They are written at creation and stay in place when the tank's
// flags select no texture-coordinate step.
constexpr LwTexCoords c_aGENCorners[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------

void lpPTankGENInsPosNCPM(LpPTankPiece *p, const LwV3d *, const LwV3d *, LwInt32 n, const LpPTankData *d) {
    // The axis arguments are ignored here, but the signature has to match the billboard steps
    // because one pointer, genIns.position, holds either kind.
    GENMatrices<false>(p, n, d);
}
void lpPTankGENInsPosCCPM(LpPTankPiece *p, const LwV3d *, const LwV3d *, LwInt32 n, const LpPTankData *d) {
    GENMatrices<true>(p, n, d);
}
void lpPTankGENInsPosNCCSNR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    // The template arguments read centre, particle size, rotation. A new variant has to be wired
    // into _lpPTankGENInstanceSelectCB as well, which is what picks among these functions.
    GENBillboards<false, false, false>(p, r, u, n, d);
}
void lpPTankGENInsPosCCCSNR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<true, false, false>(p, r, u, n, d);
}
void lpPTankGENInsPosNCPSNR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<false, true, false>(p, r, u, n, d);
}
void lpPTankGENInsPosCCPSNR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<true, true, false>(p, r, u, n, d);
}
void lpPTankGENInsPosNCCSPR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<false, false, true>(p, r, u, n, d);
}
void lpPTankGENInsPosCCCSPR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<true, false, true>(p, r, u, n, d);
}
void lpPTankGENInsPosNCPSPR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<false, true, true>(p, r, u, n, d);
}
void lpPTankGENInsPosCCPSPR(LpPTankPiece *p, const LwV3d *r, const LwV3d *u, LwInt32 n, const LpPTankData *d) {
    GENBillboards<true, true, true>(p, r, u, n, d);
}

void lpPTankGENInsUV2(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) { GENTwoPairs(p, n, &d->vtx2TexCoords, nullptr); }
void lpPTankGENInsUV2C(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    GENTwoPairs(p, n, nullptr, d->constantTexCoords);
}
void lpPTankGENInsUV4(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    GENFour<LwTexCoords>(p, n, &d->vtx4TexCoords, nullptr);
}
void lpPTankGENInsUV4C(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    GENFour<LwTexCoords>(p, n, nullptr, d->constantTexCoords);
}
void lpPTankGENInsColorPP(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) { GENSame4<LwRGBA>(p, n, d->color); }
void lpPTankGENInsColorPV(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    GENFour<LwRGBA>(p, n, &d->vtxColor, nullptr);
}
void lpPTankGENInsColorPVC(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    GENFour<LwRGBA>(p, n, nullptr, d->constantVtxColor);
}
void lpPTankGENInsColorPPC(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) {
    // Repeating the single colour four times lets GENFour serve this case too. The array only has
    // to outlive the call.
    const LwRGBA aColors[4] = {d->constantColor, d->constantColor, d->constantColor, d->constantColor};
    GENFour<LwRGBA>(p, n, nullptr, aColors);
}
void lpPTankGENInsNormals(LpPTankPiece *p, LwInt32 n, const LpPTankData *d) { GENSame4<LwV3d>(p, n, d->normal); }

// ---- Create --------------------------------------------------------------------------------

LwInt32 lpGENCreate(LpAtomic *pAtomic, LpPTankData *, LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32) {
    // A tank without its geometry would fail at its first render: the creation fails instead.
    return _lpPTankGenCreate(pAtomic, iMaxCount, uDataFlags) ? 1 : 0;
}

LwBool _lpPTankGenCreate(LpAtomic *pAtomic, LwInt32 iMaxCount, LwUInt32 uDataFlags) {
    // Vertex indices are 16 bits wide and a particle takes four of them, which bounds the count:
    // 16383 particles use 65532 vertices, and the highest index, 65531, still fits.
    if (iMaxCount < 0 || iMaxCount > lpPTANKGENMAXCOUNT) {
        return 0;
    }
    LwUInt32 uFormat = GeometryPositions | GeometryTextured | GeometryPrelit;
    if (uDataFlags & lpPTANKDFLAGPRTNORMAL) {
        // With normals the geometry is lit and tinted by its material, so vertex colours are added
        // only if the tank has its own per-particle or per-vertex colours. A single constant
        // colour does not count, and such a geometry has no prelit array.
        uFormat = GeometryPositions | GeometryTextured | GeometryNormals | GeometryLight | GeometryTintByMaterial;
        if (uDataFlags & (lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTXCOLOR | lpPTANKDFLAGCNSVTXCOLOR)) {
            uFormat |= GeometryPrelit;
        }
    }
    LpGeometry *pGeometry = LpGeometryCreate(4 * iMaxCount, 2 * iMaxCount, uFormat);
    if (!pGeometry) {
        return 0;
    }
    LpMaterial *pMaterial = LpMaterialCreate();
    bool bOk = pMaterial != nullptr;
    if (bOk) {
        const LpSurfaceProperties surface = {0.3f, 1.0f, 1.0f};
        LpMaterialSetSurfaceProperties(pMaterial, &surface);
        for (LwInt32 i = 0; bOk && i < iMaxCount; ++i) {
            // Both triangles share the diagonal from v to v + 2. Particle 1 has v = 4 and gets (6,
            // 5, 4) and (7, 6, 4). The indices are never rewritten afterwards; instancing changes
            // only vertex data.
            const auto v = LwUInt16(4 * i);
            LpGeometryTriangle *t = &pGeometry->triangles[2 * i];
            LpGeometryTriangleSetVertexIndices(pGeometry, t, LwUInt16(v + 2), LwUInt16(v + 1), v);
            LpGeometryTriangleSetVertexIndices(pGeometry, t + 1, LwUInt16(v + 3), LwUInt16(v + 2), v);
            bOk = LpGeometryTriangleSetMaterial(pGeometry, t, pMaterial) &&
                  LpGeometryTriangleSetMaterial(pGeometry, t + 1, pMaterial);
        }
    }
    LpMorphTarget *pTarget = &pGeometry->morphTargets[0];
    // The vertex arrays get defined contents before the unlock, though the real data arrives with
    // the first instancing. Colours and normals are optional in the format, hence the null tests.
    for (LwInt32 i = 0; bOk && i < 4 * iMaxCount; ++i) {
        pTarget->vertexPositions[i] = {0.0f, 0.0f, 0.0f};
        pGeometry->texCoords[0][i] = c_aGENCorners[i & 3];
        if (pGeometry->preLitColors) {
            pGeometry->preLitColors[i] = {0, 0, 0, 255};
        }
        if (pTarget->normals) {
            pTarget->normals[i] = {1.0f, 0.0f, 0.0f};
        }
    }
    if (bOk) {
        LwSphere sphere;
        LpMorphTargetCalcBoundingSphere(pTarget, &sphere);
        // All vertices lie at the origin at this point, so the computed sphere has no useful
        // extent; the radius is set by hand.
        sphere.radius = 1.0f;
        LpMorphTargetSetBoundingSphere(pTarget, &sphere);
        bOk = LpGeometryUnlock(pGeometry) != nullptr;
    }
    if (bOk) {
        LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    }
    // The atomic holds its own reference after LpAtomicSetGeometry, so this drops only the
    // creator's. On failure the geometry was not attached, and the same call disposes of it.
    LpGeometryDestroy(pGeometry);
    if (pMaterial) {
        LpMaterialDestroy(pMaterial);
    }
    if (bOk) {
        // Selection reads contentFlags from the tank's record, so the record must carry the tank's
        // format before creation gets here.
        _lpPTankGENInstanceSelectCB(pAtomic);
    }
    return bOk;
}

// The first matching flag wins: matrix, then constant matrix, then rotation, then size. A constant
// rotation has no branch because lpPTankGENInsSetup turns the axes once for the whole tank, and a
// constant matrix can use the plain billboard steps because setup hands over its axes. The colour
// step always exists, while texture coordinates and normals may be null, which _lpPTankGENInstance
// tests for.
void _lpPTankGENInstanceSelectCB(LpAtomic *pAtomic) {
    LpPTankAtomicData *pTank = _lpPTankAtomicRecord(pAtomic);
    const LwUInt32 f = pTank->data.format.contentFlags;
    const bool bCC = (f & lpPTANKDFLAGCNSCENTER) != 0;
    lpPTankGENInsCallBacks &g = pTank->genIns;
    g.setup = lpPTankGENInsSetup;
    g.ending = lpPTankGENInsEnding;
    if (f & lpPTANKDFLAGMATRIX) {
        g.position = bCC ? lpPTankGENInsPosCCPM : lpPTankGENInsPosNCPM;
    } else if (f & lpPTANKDFLAGCNSMATRIX) {
        g.position = bCC ? lpPTankGENInsPosCCCSNR : lpPTankGENInsPosNCCSNR;
    } else if (f & lpPTANKDFLAG2DROTATE) {
        if (f & lpPTANKDFLAGSIZE) {
            g.position = bCC ? lpPTankGENInsPosCCPSPR : lpPTankGENInsPosNCPSPR;
        } else {
            g.position = bCC ? lpPTankGENInsPosCCCSPR : lpPTankGENInsPosNCCSPR;
        }
    } else if (f & lpPTANKDFLAGSIZE) {
        g.position = bCC ? lpPTankGENInsPosCCPSNR : lpPTankGENInsPosNCPSNR;
    } else {
        g.position = bCC ? lpPTankGENInsPosCCCSNR : lpPTankGENInsPosNCCSNR;
    }
    g.texCoords = (f & lpPTANKDFLAGVTX2TEXCOORDS)      ? lpPTankGENInsUV2
                  : (f & lpPTANKDFLAGVTX4TEXCOORDS)    ? lpPTankGENInsUV4
                  : (f & lpPTANKDFLAGCNSVTX2TEXCOORDS) ? lpPTankGENInsUV2C
                  : (f & lpPTANKDFLAGCNSVTX4TEXCOORDS) ? lpPTankGENInsUV4C
                                                       : nullptr;
    g.color = (f & lpPTANKDFLAGPRTCOLOR)      ? lpPTankGENInsColorPP
              : (f & lpPTANKDFLAGVTXCOLOR)    ? lpPTankGENInsColorPV
              : (f & lpPTANKDFLAGCNSVTXCOLOR) ? lpPTankGENInsColorPVC
                                              : lpPTankGENInsColorPPC;
    g.normals = (f & lpPTANKDFLAGPRTNORMAL) ? lpPTankGENInsNormals : nullptr;
}

// ---- Instance ------------------------------------------------------------------------------

void _lpPTankGENKill(LpAtomic *pAtomic, LwInt32 iFrom, LwInt32 iTo) {
    // Parks particles iFrom up to but not including iTo. The range is clamped to the tank, and an
    // empty or reversed one writes nothing. The geometry is left locked, so the caller has to see
    // to the unlock.
    LpGeometry *pGeometry = pAtomic->geometry;
    const LwInt32 iMax = _lpPTankAtomicRecord(pAtomic)->maxCount;
    iFrom = iFrom < 0 ? 0 : iFrom;
    iTo = iTo > iMax ? iMax : iTo;
    LpGeometryLock(pGeometry, GeometryLockVertices);
    LwV3d *pPositions = pGeometry->morphTargets[0].vertexPositions;
    for (LwInt32 v = 4 * iFrom; v < 4 * iTo; ++v) {
        pPositions[v] = {c_fGENKilled, c_fGENKilled, c_fGENKilled};
    }
}

void lpPTankGENInsSetup(lpPTankGENInsWork *w, LpAtomic *pAtomic, LpPTankData *d, LwInt32 iCount, LwUInt32 uFlags) {
    // iCount is the tank's maximum when _lpPTankGENInstance widened the pass, and the range is
    // then empty; lpGENInstance has already parked from the true active count.
    if (uFlags & lpPTANKIFLAGACTIVECOUNT) {
        _lpPTankGENKill(pAtomic, iCount, _lpPTankAtomicRecord(pAtomic)->maxCount);
    }
    if (d->format.contentFlags & lpPTANKDFLAGCNSMATRIX) {
        w->right = d->constantMatrix.right;
        w->up = d->constantMatrix.up;
    } else {
        // Outside a camera update there is no camera to face: identity axes.
        LwCamera *pCamera = LwCameraGetCurrentCamera();
        LwFrame *pFrame = pCamera ? LwCameraGetFrame(pCamera) : nullptr;
        LwMatrix identity;
        LwMatrixSetIdentity(&identity);
        const LwMatrix *pView = pFrame ? LwFrameGetLTM(pFrame) : &identity;
        // The negated right axis makes the billboards, which start at -h, begin on the same side
        // as the matrix quads, which start at +h.
        w->right = GENScale(pView->right, -1.0f);
        w->up = pView->up;
        if (d->format.contentFlags & lpPTANKDFLAGCNS2DROTATE) {
            float s, c;
            sincosf(d->constantRotate, &s, &c);
            // Both results need both old axes, so they are saved before w->right is overwritten.
            const LwV3d r = w->right, u = w->up;
            w->right = GENSub(GENScale(r, c), GENScale(u, s));
            w->up = GENAdd(GENScale(r, s), GENScale(u, c));
        }
    }
    w->writePositions = 1;
    w->writeColors = (uFlags & (0x2 | 0x40 | 0x2000 | 0x40000)) != 0;
    w->writeTexCoords = (uFlags & (0x80 | 0x100 | 0x80000 | 0x100000)) != 0;
    w->writeNormals = (uFlags & 0x10) != 0;
    LpGeometry *g = pAtomic->geometry;
    LpMorphTarget *pTarget = &g->morphTargets[0];
    // The strides are the byte sizes of tightly packed vertices: three floats, four colour bytes,
    // two floats.
    w->positions = {pTarget->vertexPositions, 12};
    if (w->writeColors) {
        w->colors = {g->preLitColors, 4};
    }
    if (w->writeTexCoords) {
        w->texCoords = {g->texCoords[0], 8};
    }
    if (w->writeNormals) {
        w->normals = {pTarget->normals, 12};
    }
    LpGeometryLock(g, GeometryLockVertices | (w->writeColors ? GeometryLockPrelight : 0) |
                          (w->writeTexCoords ? GeometryLockTexCoords : 0) |
                          (w->writeNormals ? GeometryLockNormals : 0));
}

void lpPTankGENInsEnding(lpPTankGENInsWork *, LpAtomic *pAtomic, LpPTankData *, LwInt32, LwUInt32) {
    LpGeometryUnlock(pAtomic->geometry);
}

void _lpPTankGENInstance(LpAtomic *pAtomic, LpPTankData *d, LwInt32 iActive, LwUInt32 uFlags) {
    LpPTankAtomicData *pTank = _lpPTankAtomicRecord(pAtomic);
    const lpPTankGENInsCallBacks &g = pTank->genIns;
    // Widening covers colours, texture coordinates and normals only. Positions keep to iActive, as
    // writing more would bring parked particles back into view.
    const LwInt32 n = (uFlags & c_uGENAllParticles) ? pTank->maxCount : iActive;
    // Zeroed first, so a piece that setup leaves out has null data and its step is skipped. The
    // data test also covers a colour step on a geometry without a prelit array.
    lpPTankGENInsWork work = {};
    g.setup(&work, pAtomic, d, n, uFlags);
    if (g.position && work.positions.data) {
        g.position(&work.positions, &work.right, &work.up, iActive, d);
    }
    if (g.texCoords && work.texCoords.data) {
        g.texCoords(&work.texCoords, n, d);
    }
    if (g.color && work.colors.data) {
        g.color(&work.colors, n, d);
    }
    if (g.normals && work.normals.data) {
        g.normals(&work.normals, n, d);
    }
    g.ending(&work, pAtomic, d, n, uFlags);
}

LwInt32 lpGENInstance(LpAtomic *pAtomic, LpPTankData *pData, LwInt32 iActiveCount, LwUInt32 uInstanceFlags) {
    if (uInstanceFlags & lpPTANKIFLAGACTIVECOUNT) {
        _lpPTankGENKill(pAtomic, iActiveCount, _lpPTankAtomicRecord(pAtomic)->maxCount);
    }
    _lpPTankGENInstance(pAtomic, pData, iActiveCount, uInstanceFlags);
    LpGeometryUnlock(pAtomic->geometry);
    return 1;
}

// ---- Render --------------------------------------------------------------------------------

LwInt32 _lpPTankGENRenderCallBack(LpAtomic *pAtomic, LpPTankData *d, LwInt32) {
    LwInt32 iDestination = 0, iSource = 0;
    LwRenderStateGet(lwRENDERSTATEDESTBLEND, &iDestination);
    LwRenderStateGet(lwRENDERSTATESRCBLEND, &iSource);
    // Nothing has been set yet, so leaving here needs no restore. Returning 1 leaves the draw to
    // the caller, while 0 at the end reports that it was done here.
    if (!d->vertexAlphaOn) {
        return 1;
    }
    LwRenderStateSet(lwRENDERSTATEDESTBLEND, reinterpret_cast<void *>(intptr_t(d->destinationBlend)));
    LwRenderStateSet(lwRENDERSTATESRCBLEND, reinterpret_cast<void *>(intptr_t(d->sourceBlend)));
    // Per-particle matrices already put the vertices in world space: the
    // frame's world matrix is identity for the draw only.
    LwFrame *pFrame = (d->format.contentFlags & lpPTANKDFLAGMATRIX) ? LpAtomicGetFrame(pAtomic) : nullptr;
    if (pFrame) {
        LwMatrixSetIdentity(LwFrameGetLTM(pFrame));
        pFrame->root->object.internalFlags = LwUInt8(pFrame->object.internalFlags & ~frameHierarchyWorldDirty);
    }
    // The draw has to run between the two pairs of state changes, which is why it is called from
    // here.
    _lpPTankAtomicRecord(pAtomic)->savedRenderCallBack(pAtomic);
    if (pFrame) {
        // The identity was written over the frame's own matrix, so the frame is marked as changed
        // and its world matrix rebuilt before other code reads it.
        LwFrameUpdateObjects(pFrame);
        LwFrameGetLTM(pFrame);
    }
    LwRenderStateSet(lwRENDERSTATEDESTBLEND, reinterpret_cast<void *>(intptr_t(iDestination)));
    LwRenderStateSet(lwRENDERSTATESRCBLEND, reinterpret_cast<void *>(intptr_t(iSource)));
    return 0;
}
