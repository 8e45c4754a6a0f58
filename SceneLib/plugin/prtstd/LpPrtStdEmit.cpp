// The standard emitter callbacks: creation defaults, texture release, the
// timing of begin- and end-update, the emission of new particles into the
// last batch and the tank, rendering through the tank, and cloning. Every
// draw comes from the block's generator in a fixed order, so a seeded
// emitter always emits the same particles.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTexture.h"

namespace {

// Angles are folded by one full turn when they leave the range from -pi to pi: 3.5 becomes about
// -2.783. A single fold is enough only for values less than a turn outside it.
constexpr LwReal c_fPrtStdPi = 3.1415927f;
constexpr LwReal c_fPrtStdTwoPi = 6.2831855f;

// One generator state, advanced once per draw.
struct PrtStdDraw {
    // A working copy: whoever starts from a block's seed must write this back, or the next user
    // repeats the same draws.
    LwUInt32 m_uSeed;
    LwReal Signed() { return _lpPrtStdRandSigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
    LwReal Unsigned() { return _lpPrtStdRandUnsigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
};

LwV3d PrtStdEmitCross(const LwV3d &a, const LwV3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Takes three draws in the order x, y, z. A variation of zero still uses up its draw, so changing
// a variation does not shift the numbers that follow.
LwV3d PrtStdEmitVary(PrtStdDraw &r, const LwV3d &v, const LwV3d &var) {
    LwV3d o;
    o.x = v.x + var.x * r.Signed();
    o.y = v.y + var.y * r.Signed();
    o.z = v.z + var.z * r.Signed();
    return o;
}

// A tank colour byte: truncation towards zero, low byte kept.
LwUInt8 PrtStdEmitByte(LwReal f) { return LwUInt8(_lwRealToInt32(f) & 0xFF); }

// The slot of a piece among the locked ones: its rank in flag order.
LwInt32 PrtStdEmitSlot(LwUInt32 uPieces, LwUInt32 uFlag) { return __builtin_popcount(uPieces & (uFlag - 1)); }

}  // namespace

// Fills the global offset tables for this emitter's two classes, and looks the offsets up again
// only when a table differs from the last one seen. The callbacks that read these offsets call
// this first, since another emitter may have left its own layout there. A missing class or table
// gives -1 throughout.
LpPrtStdEmitter *_lpPrtStdEmitterGetPropOffset(LpPrtStdEmitter *e) {
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    LpPrtStdPropertyTable *t = e->eClass ? e->eClass->table : nullptr;
    if (t != g.cachedEmitterPropTab) {
        g.cachedEmitterPropTab = t;
        // The order has to match the indices used to read emitterOffsets, not the numeric order of
        // the codes.
        static constexpr LwInt32 c_aCodes[7] = {1, 2, 3, 5, 6, 8, 4};
        for (LwInt32 i = 0; i < 7; ++i) {
            g.emitterOffsets[i] = t ? LpPrtStdPropTabGetPropOffset(t, c_aCodes[i]) : -1;
        }
    }
    LpPrtStdPropertyTable *p = e->pClass ? e->pClass->table : nullptr;
    if (p != g.cachedParticlePropTab) {
        g.cachedParticlePropTab = p;
        // Code 0, the particle header, sits in the second slot; this order too must match the
        // indices.
        static constexpr LwInt32 c_aCodes[8] = {1, 0, 2, 3, 5, 6, 7, 4};
        for (LwInt32 i = 0; i < 8; ++i) {
            g.particleOffsets[i] = p ? LpPrtStdPropTabGetPropOffset(p, c_aCodes[i]) : -1;
        }
    }
    return e;
}

// Sets only the fields named here and does nothing for an emitter without a basics block.
LpPrtStdEmitter *LpPrtStdEmitterStdCreateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtStdEmitterGetPropOffset(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffBasics]);
    if (s) {
        e->flags |= 0x7F;
        // Emitters left at this default all start the same sequence; one that should differ needs
        // another seed.
        s->randomSeed = 1;
        s->maxParticles = 0;
        s->particleSize = {1.0f, 1.0f};
        s->particleColour = {255, 255, 255, 255};
        s->spinSpeed = 0.0f;
        // Emission reads the first four values as two corners, here (0, 0) and (1, 1), which cover
        // the whole texture.
        const LwReal aUv[8] = {0, 0, 1, 1, 0, 0, 0, 0};
        std::memcpy(s->texCoords, aUv, sizeof(aUv));
        s->texture = nullptr;
    }
    return e;
}

// Releases the texture only for an emitter marked as read from a stream, the same condition under
// which cloning adds a reference. The pointer is cleared so that a second call releases nothing.
LpPrtStdEmitter *LpPrtStdEmitterStdDestroyCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtStdEmitterGetPropOffset(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffBasics]);
    if (s && (e->flags & EmitterFlagFromStream) && s->texture) {
        LwTextureDestroy(s->texture);
        s->texture = nullptr;
    }
    return e;
}

// Runs before emission, which relies on the clock and the frame matrix set here. pData points to
// the time step and must not be null when the emitter has a basics block.
LpPrtStdEmitter *LpPrtStdEmitterStdBeginUpdateCB(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LwInt32 *off = lpPrtStdGlobals.emitterOffsets;
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics]);
    if (!s) {
        return e;
    }
    const LwReal dt = *static_cast<const LwReal *>(pData);
    // Without an atomic or a parent frame the matrix stays null, and emission then leaves
    // positions and directions untransformed.
    auto *f = a ? static_cast<LwFrame *>(a->object.object.parent) : nullptr;
    // Only the pointer is kept, so the frame has to outlive its use by emission.
    s->frameMatrix = f ? LwFrameGetLTM(f) : nullptr;
    s->time += dt;
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, off[PrtStdEOffTank]);
    if (t && (t->rewritePieces & lpPTANKDFLAGCNS2DROTATE) && t->atomic) {
        LpPTankAtomicData *r = _lpPTankAtomicRecord(t->atomic);
        // The rotation belongs to the whole tank, not to single particles. From 3.1 a step of 0.1
        // gives 3.2, which folds to about -3.083.
        LwReal fAngle = r->data.constantRotate + dt * s->spinSpeed;
        if (fAngle > c_fPrtStdPi) {
            fAngle -= c_fPrtStdTwoPi;
        } else if (fAngle < -c_fPrtStdPi) {
            fAngle += c_fPrtStdTwoPi;
        }
        r->data.constantRotate = fAngle;
        // Marks the piece as changed in the tank's own record, along with the new value.
        r->instanceFlags |= lpPTANKDFLAGCNS2DROTATE;
    }
    return e;
}

// Sets the next emission time here rather than in the emit callback, whose test is the same: moved
// ahead of emission, it would make that test fail.
LpPrtStdEmitter *LpPrtStdEmitterStdEndUpdateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtStdEmitterGetPropOffset(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffBasics]);
    if (s && s->time >= s->nextEmitTime) {
        s->lastEmitTime = s->time;
        PrtStdDraw r{s->randomSeed};
        const LwReal fRs = r.Signed();
        // Counted from the current time, so missed intervals are not made up. At time 2.0 with
        // interval 0.5, variation 0.1 and a draw of -1, the next emission is due at 2.4.
        s->nextEmitTime = (s->time + s->emitInterval) + s->emitIntervalVariation * fRs;
        s->randomSeed = r.m_uSeed;
    }
    return e;
}

// Fixes the number of particles, finds a batch with room, then fills each particle's block and the
// matching tank entries in one pass. Optional emitter blocks replace the constants of the basics
// block. Null is returned only when no batch can be had; having nothing to emit is a success.
LpPrtStdEmitter *LpPrtStdEmitterStdEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LpPrtStdGlobals &g = lpPrtStdGlobals;
    const LwInt32 *off = g.emitterOffsets;
    const LwInt32 *poff = g.particleOffsets;
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics]);
    if (!s || s->time < s->nextEmitTime) {
        return e;
    }
    // Works on a copy that is stored back only at the end, so the early returns below leave the
    // emitter's seed as it was.
    PrtStdDraw r{s->randomSeed};
    int64_t iWant = _lpPrtStdEmitCount(s->emitCount, s->emitCountVariation, r.Signed());
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, off[PrtStdEOffTank]);
    // With room for 100 and 95 alive, a request for 10 is cut to 5. The 64-bit count keeps the sum
    // from overflowing.
    if (t && e->numParticles + iWant > t->maxCount) {
        iWant = int64_t(t->maxCount) - e->numParticles;
    }
    // The writes go after the tank's count entries: never past its end.
    if (t && t->count + iWant > t->maxCount) {
        // The tank's count is a separate counter from the emitter's, so it needs its own limit. A
        // negative result is caught by the next test.
        iWant = int64_t(t->maxCount) - t->count;
    }
    if (iWant <= 0) {
        return e;
    }
    // Beyond 32 bits every request is cut to a batch's capacity alike.
    LwInt32 n = iWant < INT32_MAX ? LwInt32(iWant) : INT32_MAX;
    LpPrtStdParticleBatch *b = e->liveBatches;
    // A request is not split over two batches: with 45 of 50 slots used, 10 particles go to a new
    // batch and the 5 free slots are left behind.
    if (!b || b->maxParticles - b->numParticles < n) {
        b = LpPrtStdEmitterNewParticleBatch(e);
        if (!b) {
            return nullptr;
        }
        b->firstNew = 0;
        b->numParticles = 0;
        // The part that exceeds one batch is dropped, not put off until later.
        if (n > b->maxParticles) {
            n = b->maxParticles;
        }
        if (n < 1) {
            return e;
        }
    }
    const auto *col = _lpPrtStdBlock<LpPrtStdEmitterPrtColor>(e, off[PrtStdEOffColour]);
    const auto *uv = _lpPrtStdBlock<LpPrtStdEmitterPrtUv>(e, off[PrtStdEOffUv]);
    const auto *siz = _lpPrtStdBlock<LpPrtStdEmitterPrtSize>(e, off[PrtStdEOffSize]);
    const auto *rot = _lpPrtStdBlock<LpPrtStdEmitterPrt2DRotate>(e, off[PrtStdEOffSpin]);
    const auto *mat = _lpPrtStdBlock<LpPrtStdEmitterPrtMatrix>(e, off[PrtStdEOffMatrix]);

    // Tank destinations, each null when the tank or the emission skips it.
    LwUInt8 *pPos = nullptr, *pMat = nullptr, *pSize = nullptr, *pCol = nullptr, *pUv = nullptr, *pRot = nullptr;
    LwInt32 sPos = 0, sMat = 0, sSize = 0, sCol = 0, sUv = 0, sRot = 0;
    // Zero when there is no tank block or no piece pointers, which turns off all tank writes while
    // the particle blocks are still filled.
    const LwUInt32 uWrite = t && t->currentPieces ? t->pieces & t->emitPieces : 0;
    auto piece = [&](LwUInt32 uFlag, LwUInt8 *&p, LwInt32 &st) {
        if (uWrite & uFlag) {
            // The rank counts all of the tank's pieces, not only those written now, because the
            // pointer array has an entry for each. With pieces 1011 in binary, flag 1000 has two
            // lower bits set and so uses slot 2.
            const LwInt32 k = PrtStdEmitSlot(t->pieces, uFlag);
            p = t->currentPieces[k];
            st = t->strides[k];
        }
    };
    piece(lpPTANKDFLAGPOSITION, pPos, sPos);
    piece(lpPTANKDFLAGMATRIX, pMat, sMat);
    piece(lpPTANKDFLAGSIZE, pSize, sSize);
    piece(lpPTANKDFLAGPRTCOLOR, pCol, sCol);
    piece(lpPTANKDFLAGVTX2TEXCOORDS, pUv, sUv);
    piece(lpPTANKDFLAG2DROTATE, pRot, sRot);

    const LwInt32 iBlock = b->pClass->blockSize;
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    const LwMatrix *fm = s->frameMatrix;
    for (LwInt32 j = 0; j < n; ++j) {
        // The batch count is not raised until the loop is over, so it serves as a fixed base and
        // new particles land behind the existing ones.
        LwUInt8 *p = pFirst + LwInt32(b->numParticles + j) * iBlock;
        // Drawn even when the particle has no header, which keeps the later draws in step.
        const LwReal fLifeDraw = r.Signed();
        if (auto *h = _lpPrtStdBlock<LpPrtStdParticleStandard>(p, poff[PrtStdPOffHeader])) {
            h->age = 0.0f;
            // A life of 2 with variation 0.5 and a draw of -1 gives 1.5, and an inverse of about
            // 0.667.
            h->life = s->life + s->lifeVariation * fLifeDraw;
            // A life of zero or less dies at the next update instead of dividing by it.
            h->invLife = h->life > 0.0f ? 1.0f / h->life : 0.0f;
        }
        auto *vel = _lpPrtStdBlock<LwV3d>(p, poff[PrtStdPOffVelocity]);
        auto *pos = _lpPrtStdBlock<LwV3d>(p, poff[PrtStdPOffPosition]);
        LwV3d at = s->centre;
        if (vel) {
            LwV3d d = PrtStdEmitVary(r, s->direction, s->directionVariation);
            // Normalised after the variation, so the variation turns the direction and leaves the
            // speed to the factor below.
            LwV3dNormalize(&d, &d);
            if (fm) {
                LwV3dTransformVector(&d, &d, fm);
            }
            const LwReal fSpeed = s->speed + s->speedVariation * r.Signed();
            *vel = {d.x * fSpeed, d.y * fSpeed, d.z * fSpeed};
        }
        // A position without a velocity still gets its emission point.
        if (vel || pos) {
            // Also run for a velocity alone, so its three draws are taken although no position is
            // stored in the block. With neither, the point stays at the centre.
            at = PrtStdEmitVary(r, s->centre, s->extent);
        }
        // Both the particle block and the tank get the transformed point.
        if (fm) {
            LwV3dTransformPoint(&at, &at, fm);
        }
        if (pos) {
            *pos = at;
        }
        // The particle's own matrix starts as identity; the emission orientation goes only to the
        // tank's matrix further down.
        if (auto *m = _lpPrtStdBlock<LwMatrix>(p, poff[PrtStdPOffMatrix])) {
            LwMatrixSetIdentity(m);
            m->flags |= 0x20003;
        }
        LwV2d wh = s->particleSize;
        if (siz) {
            wh.x = siz->size.x + siz->sizeVariation.x * r.Signed();
            wh.y = siz->size.y + siz->sizeVariation.y * r.Signed();
            // The end size is drawn only if the particle can store it, so the particle layout also
            // affects the sequence.
            if (auto *ps = _lpPrtStdBlock<LpPrtStdParticleSize>(p, poff[PrtStdPOffSize])) {
                ps->sizeStart = ps->sizeCurrent = wh;
                // The delta is end minus start: from 1 to 3 it is 2.
                ps->sizeDelta.x = siz->endSize.x + siz->endSizeVariation.x * r.Signed() - wh.x;
                ps->sizeDelta.y = siz->endSize.y + siz->endSizeVariation.y * r.Signed() - wh.y;
            }
        }
        LwRGBAReal c = {LwReal(s->particleColour.red), LwReal(s->particleColour.green),
                        LwReal(s->particleColour.blue), LwReal(s->particleColour.alpha)};
        if (col) {
            // One weight mixes all four channels. It reads the state left by the previous draw, so
            // adding or removing a draw ahead of this point changes the start colour.
            const LwReal fR = _lpPrtStdRandSigned(r.m_uSeed);  // the current state, not advanced
            const LwReal fR1 = 1.0f - fR;
            c.red = col->startColourA.red * fR + col->startColourB.red * fR1;
            c.green = col->startColourA.green * fR + col->startColourB.green * fR1;
            c.blue = col->startColourA.blue * fR + col->startColourB.blue * fR1;
            c.alpha = col->startColourA.alpha * fR + col->startColourB.alpha * fR1;
            if (auto *pc = _lpPrtStdBlock<LpPrtStdParticleColor>(p, poff[PrtStdPOffColour])) {
                pc->colourStart = c;
                // The end colour takes a fresh draw: 0.25 means a quarter of A and three quarters
                // of B. The start is then subtracted, as the block holds a difference.
                const LwReal fU = r.Unsigned(), fU1 = 1.0f - fU;
                pc->colourDelta.red = col->endColourA.red * fU + col->endColourB.red * fU1 - c.red;
                pc->colourDelta.green = col->endColourA.green * fU + col->endColourB.green * fU1 - c.green;
                pc->colourDelta.blue = col->endColourA.blue * fU + col->endColourB.blue * fU1 - c.blue;
                pc->colourDelta.alpha = col->endColourA.alpha * fU + col->endColourB.alpha * fU1 - c.alpha;
            }
        }
        LwReal fAngle = 0.0f;
        if (rot) {
            fAngle = rot->angle + rot->angleVariation * r.Signed();
            if (fAngle > c_fPrtStdPi) {
                fAngle -= c_fPrtStdTwoPi;
            }
            if (fAngle < -c_fPrtStdPi) {
                fAngle += c_fPrtStdTwoPi;
            }
            if (auto *pr = _lpPrtStdBlock<LpPrtStdParticle2DRotate>(p, poff[PrtStdPOffSpin])) {
                pr->angleStart = fAngle;
                // Measured from the folded start angle; the difference itself is not folded.
                pr->angleDelta = rot->endAngle + rot->endAngleVariation * r.Signed() - fAngle;
            }
        }
        // Without a range block each particle gets the emitter's fixed corners.
        LwReal aUv[4] = {s->texCoords[0], s->texCoords[1], s->texCoords[2], s->texCoords[3]};
        if (uv) {
            aUv[0] = uv->uv0Start.x + uv->uv0StartVariation.x * r.Signed();
            aUv[1] = uv->uv0Start.y + uv->uv0StartVariation.y * r.Signed();
            aUv[2] = uv->uv1Start.x + uv->uv1StartVariation.x * r.Signed();
            aUv[3] = uv->uv1Start.y + uv->uv1StartVariation.y * r.Signed();
            // Four more draws, taken only when the particle has a block to keep the differences
            // in.
            if (auto *pu = _lpPrtStdBlock<LpPrtStdParticleUv>(p, poff[PrtStdPOffUv])) {
                std::memcpy(pu->uvStart, aUv, sizeof(aUv));
                pu->uvDelta[0] = uv->uv0End.x + uv->uv0EndVariation.x * r.Signed() - aUv[0];
                pu->uvDelta[1] = uv->uv0End.y + uv->uv0EndVariation.y * r.Signed() - aUv[1];
                pu->uvDelta[2] = uv->uv1End.x + uv->uv1EndVariation.x * r.Signed() - aUv[2];
                pu->uvDelta[3] = uv->uv1End.y + uv->uv1EndVariation.y * r.Signed() - aUv[3];
            }
        }
        if (pPos) {
            *reinterpret_cast<LwV3d *>(pPos) = at;
            // Each cursor moves by its own stride, since the pieces may be interleaved or stored
            // apart.
            pPos += sPos;
        }
        if (pMat) {
            // The default axes are z for at and y for up. The orientation draws happen only inside
            // this branch, so an emission that skips the matrix piece does not use them.
            LwV3d vAt = {0, 0, 1}, vUp = {0, 1, 0};
            if (mat) {
                vAt = PrtStdEmitVary(r, mat->at, mat->atVariation);
                vUp = PrtStdEmitVary(r, mat->up, mat->upVariation);
            }
            LwV3dNormalize(&vAt, &vAt);
            LwV3dNormalize(&vUp, &vUp);
            const LwV3d r0 = PrtStdEmitCross(vAt, vUp);
            // Up is rebuilt from right and at, which makes it perpendicular to both even if the
            // varied up was not. The default axes give right (-1, 0, 0) and up (0, 1, 0).
            const LwV3d u0 = PrtStdEmitCross(r0, vAt);
            auto *m = reinterpret_cast<LwMatrix *>(pMat);
            // Width and height are built into the right and up axes, so the matrix carries the
            // particle's size; at keeps unit length.
            m->right = {r0.x * wh.x, r0.y * wh.x, r0.z * wh.x};
            m->up = {u0.x * wh.y, u0.y * wh.y, u0.z * wh.y};
            m->at = vAt;
            // The two vectors are perpendicular by construction, so rounding alone decides whether
            // this exact comparison holds.
            m->flags = (vAt.x * r0.x + vAt.y * r0.y + vAt.z * r0.z) == 0.0f ? 2u : 0u;
            m->pos = at;
            pMat += sMat;
        }
        if (pSize) {
            *reinterpret_cast<LwV2d *>(pSize) = wh;
            pSize += sSize;
        }
        if (pCol) {
            // Values are not clamped: 300.7 truncates to 300 and is stored as 44.
            auto *pc = reinterpret_cast<LwRGBA *>(pCol);
            *pc = {PrtStdEmitByte(c.red), PrtStdEmitByte(c.green), PrtStdEmitByte(c.blue), PrtStdEmitByte(c.alpha)};
            pCol += sCol;
        }
        if (pUv) {
            // Copies both corners, four floats in all, to the tank entry.
            std::memcpy(pUv, aUv, sizeof(aUv));
            pUv += sUv;
        }
        if (pRot) {
            *reinterpret_cast<LwReal *>(pRot) = fAngle;
            pRot += sRot;
        }
    }
    if (uWrite) {
        // Puts the moved cursors back in the tank so that the next emission writes behind these
        // entries. Pieces that were not written keep their pointers.
        auto store = [&](LwUInt32 uFlag, LwUInt8 *p) {
            if (uWrite & uFlag) {
                t->currentPieces[PrtStdEmitSlot(t->pieces, uFlag)] = p;
            }
        };
        store(lpPTANKDFLAGPOSITION, pPos);
        store(lpPTANKDFLAGMATRIX, pMat);
        store(lpPTANKDFLAGSIZE, pSize);
        store(lpPTANKDFLAGPRTCOLOR, pCol);
        store(lpPTANKDFLAGVTX2TEXCOORDS, pUv);
        store(lpPTANKDFLAG2DROTATE, pRot);
    }
    if (t) {
        // Grows even if no piece was written, as the limit near the top counts entries and not
        // writes.
        t->count += n;
    }
    // Must come before the count is raised: the new particles then run from firstNew up to
    // numParticles.
    b->firstNew = b->numParticles;
    b->numParticles += n;
    e->numParticles += n;
    // Stored only now, after all draws, so the next use carries on from the last one.
    s->randomSeed = r.m_uSeed;
    return e;
}

// An emitter without particles succeeds before its blocks are looked at. One that has particles
// but no tank block reports failure, since the tank is the only way this callback draws.
LpPrtStdEmitter *LpPrtStdEmitterStdRenderCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    if (e->numParticles <= 0) {
        return e;
    }
    _lpPrtStdEmitterGetPropOffset(e);
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffTank]);
    if (!t) {
        return nullptr;
    }
    if (t->count == 0 || !t->atomic) {
        return e;
    }
    // The tank's atomic draws itself. An atomic with no render callback counts as success; a null
    // result from the callback is passed on as failure.
    LpAtomicCallBackRender fp = t->atomic->renderCallBack;
    return (fp && !fp(t->atomic)) ? nullptr : e;
}

// pData is the clone, already made and with its class set. Blocks are copied only where both
// emitters have them, so the two classes may differ.
LpPrtStdEmitter *LpPrtStdEmitterStdCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    const LpPrtStdPropertyTable *ts = pSource->eClass->table, *tn = n->eClass->table;
    auto both = [&](LwInt32 iCode, void *&pFrom, void *&pTo) {
        // Offsets are asked of each table directly, because the global cache holds one emitter
        // layout at a time and two are needed here.
        const LwInt32 a = LpPrtStdPropTabGetPropOffset(ts, iCode), b = LpPrtStdPropTabGetPropOffset(tn, iCode);
        pFrom = a < 0 ? nullptr : reinterpret_cast<LwUInt8 *>(pSource) + a;
        pTo = b < 0 ? nullptr : reinterpret_cast<LwUInt8 *>(n) + b;
        return pFrom && pTo;
    };
    void *pFrom, *pTo;
    if (both(PropEmitterBasics, pFrom, pTo)) {
        // Takes over the clock and the seed as well, so the clone goes on from the same point in
        // the sequence as its source.
        std::memcpy(pTo, pFrom, sizeof(LpPrtStdEmitterStandard));
        auto *s = static_cast<LpPrtStdEmitterStandard *>(pTo);
        // The source's frame is not the clone's: its next begin-update takes its own.
        s->frameMatrix = nullptr;
        // A reference only where the clone's destruction releases it: a made
        // emitter holds its texture without owning it.
        if (s->texture && (n->flags & EmitterFlagFromStream)) {
            LwTextureAddRef(s->texture);
        }
    }
    const struct {
        LwInt32 iCode;
        size_t uSize;
    } aCopies[] = {{PropEmitterColourRange, sizeof(LpPrtStdEmitterPrtColor)},
                   {PropEmitterUvRange, sizeof(LpPrtStdEmitterPrtUv)},
                   {PropEmitterSpinRange, sizeof(LpPrtStdEmitterPrt2DRotate)},
                   {PropEmitterSizeRange, sizeof(LpPrtStdEmitterPrtSize)},
                   {PropEmitterOrientation, sizeof(LpPrtStdEmitterPrtMatrix)}};
    // These blocks are copied byte for byte, each at its structure's size and not at the padded
    // size in the table.
    for (const auto &c : aCopies) {
        if (both(c.iCode, pFrom, pTo)) {
            std::memcpy(pTo, pFrom, c.uSize);
        }
    }
    // The tank block points to an atomic and to its pieces; a plain copy would leave both emitters
    // sharing them, so it has its own routine.
    if (both(PropEmitterTankLink, pFrom, pTo)) {
        _lpPrtStdPTankClone(static_cast<LpPrtStdEmitterPTank *>(pTo), static_cast<const LpPrtStdEmitterPTank *>(pFrom));
    }
    return n;
}
