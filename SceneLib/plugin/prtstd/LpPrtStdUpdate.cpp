// The particle update (ageing, moving, compacting a batch while rewriting
// its tank entries), the emitter passes that run the callback sets around
// it, and the atomic operations over an atomic's emitter ring.
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpGeometry.h"

namespace {

// Keeps the low eight bits instead of clamping, so 256 would give 0. Colours therefore need both
// their start and their start plus delta within 0 to 255.
LwUInt8 PrtStdUpdateByte(LwReal f) { return LwUInt8(_lwRealToInt32(f) & 0xFF); }

// Counts the locked pieces with lower bits, which is the slot _lpPrtStdPTankGetDataPtr gave this
// one. With pieces 1011 and flag 1000 in binary, the mask 0111 leaves 0011, so the slot is 2. The
// flag must be a single bit.
LwInt32 PrtStdUpdateSlot(LwUInt32 uPieces, LwUInt32 uFlag) { return __builtin_popcount(uPieces & (uFlag - 1)); }

// One tank piece as the update walks it.
struct PrtStdUpdatePiece {
    // Moves on for every particle examined, dead or alive, while m_pWrite moves only for
    // survivors.
    LwUInt8 *m_pRead = nullptr;
    LwUInt8 *m_pWrite = nullptr;
    // Zero for a piece that is not rewritten, so its pointers stay where they are through the
    // whole batch.
    LwInt32 m_iStride = 0;
    bool m_bWrite = false;  // in pieces and rewritePieces
};

}  // namespace

// Handles one batch. Particles and tank entries are walked in step, survivors of both are packed
// towards the front, and the slot pointers are stored back so that the next batch continues from
// there.
LpPrtStdParticleBatch *LpPrtStdParticleStdUpdateCB(LpPrtStdEmitter *e, LpPrtStdParticleBatch *b, void *pData) {
    _lpPrtStdEmitterGetPropOffset(e);
    const LpPrtStdGlobals &g = lpPrtStdGlobals;
    const LwInt32 *off = g.emitterOffsets;
    const LwInt32 *poff = g.particleOffsets;
    // The caller's pData must point to the time step as an LwReal; it is read without a null
    // check.
    const LwReal dt = *static_cast<const LwReal *>(pData);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, off[PrtStdEOffBasics]);
    const auto *mat = _lpPrtStdBlock<LpPrtStdEmitterPrtMatrix>(e, off[PrtStdEOffMatrix]);
    const LwMatrix *pM = mat && mat->matrixActive ? &mat->matrix : nullptr;
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, off[PrtStdEOffTank]);
    const LwV3d vForce = s ? s->force : LwV3d{0, 0, 0};

    // Pieces in slot order: position, colour, size, matrix, rotation, two UV pairs.
    static constexpr LwUInt32 c_aFlags[6] = {lpPTANKDFLAGPOSITION, lpPTANKDFLAGPRTCOLOR, lpPTANKDFLAGSIZE,
                                             lpPTANKDFLAGMATRIX, lpPTANKDFLAG2DROTATE, lpPTANKDFLAGVTX2TEXCOORDS};
    PrtStdUpdatePiece aPiece[6];
    // Zero when there is no tank or no slot arrays; the pieces then keep m_bWrite false and only
    // the particle data is updated.
    const LwInt32 iLocked = t && t->basePieces ? __builtin_popcount(t->pieces) : 0;
    if (iLocked) {
        for (LwInt32 i = 0; i < 6; ++i) {
            if (t->pieces & c_aFlags[i]) {
                const LwInt32 k = PrtStdUpdateSlot(t->pieces, c_aFlags[i]);
                aPiece[i].m_pRead = t->basePieces[k];
                aPiece[i].m_pWrite = t->currentPieces[k];
                aPiece[i].m_bWrite = (t->rewritePieces & c_aFlags[i]) != 0;
                aPiece[i].m_iStride = aPiece[i].m_bWrite ? t->strides[k] : 0;
            }
        }
    }
    PrtStdUpdatePiece &rPos = aPiece[0], &rCol = aPiece[1], &rSize = aPiece[2], &rMat = aPiece[3],
                      &rRot = aPiece[4], &rUv = aPiece[5];

    const LwV3d vRef = s && s->frameMatrix ? s->frameMatrix->pos : LwV3d{0, 0, 0};
    LwReal fMaxD = 0.0f;
    // Compares squared distances from the frame position; PrtStdUpdateRadius takes the root once
    // at the end.
    auto reach = [&](const LwV3d &p) {
        const LwReal x = p.x - vRef.x, y = p.y - vRef.y, z = p.z - vRef.z;
        const LwReal d = x * x + y * y + z * z;
        if (d > fMaxD) {
            fMaxD = d;
        }
    };

    const LwInt32 iBlock = b->pClass->blockSize;
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    LwInt32 w = 0;
    for (LwInt32 rd = 0; rd < b->numParticles; ++rd) {
        LwUInt8 *p = pFirst + rd * iBlock;
        auto *h = _lpPrtStdBlock<LpPrtStdParticleStandard>(p, poff[PrtStdPOffHeader]);
        // The test uses the age before this step, so a particle that expires now is still written
        // once in its final state. With life 1.0, age 0.95 and a step of 0.1 the age becomes 1.05
        // and the particle stays; the next update drops it.
        if (h && h->life > h->age) {
            h->age += dt;
            const LwReal tt = h->age * h->invLife;
            auto *vel = _lpPrtStdBlock<LwV3d>(p, poff[PrtStdPOffVelocity]);
            // Velocity changes before position, so the move already includes this step's force.
            if (vel) {
                vel->x += vForce.x * dt;
                vel->y += vForce.y * dt;
                vel->z += vForce.z * dt;
                if (auto *pos = _lpPrtStdBlock<LwV3d>(p, poff[PrtStdPOffPosition])) {
                    pos->x += vel->x * dt;
                    pos->y += vel->y * dt;
                    pos->z += vel->z * dt;
                }
            }
            // Holds the last write of an expiring particle at its end values instead of running
            // past them.
            const LwReal tc = tt < 1.0f ? tt : 1.0f;
            auto *ps = _lpPrtStdBlock<LpPrtStdParticleSize>(p, poff[PrtStdPOffSize]);
            // The previous size is kept because matrix entries already contain it and can only be
            // rescaled by the ratio of new to old.
            LwV2d vOld = {0, 0};
            if (ps) {
                vOld = ps->sizeCurrent;
                ps->sizeCurrent.x = ps->sizeStart.x + ps->sizeDelta.x * tc;
                ps->sizeCurrent.y = ps->sizeStart.y + ps->sizeDelta.y * tc;
            }
            // Closes the gap left by dead particles. Since w is below rd, source and target blocks
            // do not overlap, and the pointers used below are looked up again in the new slot.
            if (rd != w) {
                std::memcpy(pFirst + w * iBlock, p, size_t(iBlock));
                p = pFirst + w * iBlock;
                vel = _lpPrtStdBlock<LwV3d>(p, poff[PrtStdPOffVelocity]);
                ps = _lpPrtStdBlock<LpPrtStdParticleSize>(p, poff[PrtStdPOffSize]);
            }
            // The same displacement the particle's position received, since vel was already
            // updated above. Tank entries advance by it from their own previous value.
            const LwV3d vStep = vel ? LwV3d{vel->x * dt, vel->y * dt, vel->z * dt} : LwV3d{0, 0, 0};
            if (rPos.m_bWrite) {
                const auto *pr = reinterpret_cast<const LwV3d *>(rPos.m_pRead);
                auto *pw = reinterpret_cast<LwV3d *>(rPos.m_pWrite);
                // Reads from the old entry and writes to the packed one. Until a particle has died
                // the two are the same address.
                if (vel) {
                    *pw = {pr->x + vStep.x, pr->y + vStep.y, pr->z + vStep.z};
                    reach(*pw);
                } else if (pw != pr) {
                    *pw = *pr;  // compaction keeps the entry with its particle
                }
                rPos.m_pWrite += rPos.m_iStride;
            }
            if (rMat.m_bWrite) {
                const auto *mr = reinterpret_cast<const LwMatrix *>(rMat.m_pRead);
                auto *mw = reinterpret_cast<LwMatrix *>(rMat.m_pWrite);
                LwReal sx = 1.0f, sy = 1.0f;
                if (ps) {
                    // Growing from 2 to 3 scales the axis by 1.5. An old size of zero would divide
                    // by zero, so that axis keeps its scale.
                    sx = vOld.x != 0.0f ? ps->sizeCurrent.x / vOld.x : 1.0f;
                    sy = vOld.y != 0.0f ? ps->sizeCurrent.y / vOld.y : 1.0f;
                }
                const auto *pm = _lpPrtStdBlock<LwMatrix>(p, poff[PrtStdPOffMatrix]);
                // A matrix of the particle's own takes precedence over the emitter's active one.
                const LwMatrix *pBy = pm ? pm : pM;
                const LwV3d vPos = {mr->pos.x + vStep.x, mr->pos.y + vStep.y, mr->pos.z + vStep.z};
                if (!pBy) {
                    LwMatrix m = *mr;
                    m.right = {mr->right.x * sx, mr->right.y * sx, mr->right.z * sx};
                    m.up = {mr->up.x * sy, mr->up.y * sy, mr->up.z * sy};
                    m.pos = vPos;
                    *mw = m;
                } else {
                    // Works on a copy, because mr and mw may be the same entry. The position is
                    // zeroed so that the multiplication turns only the axes; the moved position is
                    // added afterwards, on top of any translation pBy brings.
                    LwMatrix m = *mr, out;
                    m.pos = {0, 0, 0};
                    m.right = {mr->right.x * sx, mr->right.y * sx, mr->right.z * sx};
                    m.up = {mr->up.x * sy, mr->up.y * sy, mr->up.z * sy};
                    LwMatrixMultiply(&out, &m, pBy);
                    out.pos = {out.pos.x + vPos.x, out.pos.y + vPos.y, out.pos.z + vPos.z};
                    *mw = out;
                }
                reach(mw->pos);
                rMat.m_pWrite += rMat.m_iStride;
            }
            if (rSize.m_bWrite) {
                auto *pw = reinterpret_cast<LwV2d *>(rSize.m_pWrite);
                if (ps) {
                    *pw = {ps->sizeStart.x + ps->sizeDelta.x * tc, ps->sizeStart.y + ps->sizeDelta.y * tc};
                } else {
                    // Without size data the entry just follows its particle. Source and target can
                    // coincide, which memmove allows.
                    std::memmove(pw, rSize.m_pRead, sizeof(LwV2d));
                }
                rSize.m_pWrite += rSize.m_iStride;
            }
            if (rCol.m_bWrite) {
                auto *pw = reinterpret_cast<LwRGBA *>(rCol.m_pWrite);
                // Computed from start and delta each time rather than from the previous entry, so
                // rounding to bytes does not build up.
                if (const auto *pc = _lpPrtStdBlock<LpPrtStdParticleColor>(p, poff[PrtStdPOffColour])) {
                    const LwRGBAReal &c0 = pc->colourStart, &cd = pc->colourDelta;
                    *pw = {PrtStdUpdateByte(c0.red + cd.red * tc), PrtStdUpdateByte(c0.green + cd.green * tc),
                           PrtStdUpdateByte(c0.blue + cd.blue * tc), PrtStdUpdateByte(c0.alpha + cd.alpha * tc)};
                } else {
                    std::memmove(pw, rCol.m_pRead, sizeof(LwRGBA));
                }
                rCol.m_pWrite += rCol.m_iStride;
            }
            if (rUv.m_bWrite) {
                auto *pw = reinterpret_cast<LwReal *>(rUv.m_pWrite);
                if (const auto *pu = _lpPrtStdBlock<LpPrtStdParticleUv>(p, poff[PrtStdPOffUv])) {
                    // Two UV pairs, four reals, move together between their start and end values.
                    for (LwInt32 i = 0; i < 4; ++i) {
                        pw[i] = pu->uvStart[i] + pu->uvDelta[i] * tc;
                    }
                } else {
                    std::memmove(pw, rUv.m_pRead, 4 * sizeof(LwReal));
                }
                rUv.m_pWrite += rUv.m_iStride;
            }
            if (rRot.m_bWrite) {
                auto *pw = reinterpret_cast<LwReal *>(rRot.m_pWrite);
                if (const auto *pr = _lpPrtStdBlock<LpPrtStdParticle2DRotate>(p, poff[PrtStdPOffSpin])) {
                    *pw = pr->angleStart + pr->angleDelta * tc;
                } else {
                    std::memmove(pw, rRot.m_pRead, sizeof(LwReal));
                }
                rRot.m_pWrite += rRot.m_iStride;
            }
            ++w;
        }
        // Runs for dead particles too, which keeps reading aligned with rd. If the middle one of
        // three dies, reading ends three strides on and writing two.
        for (PrtStdUpdatePiece &piece : aPiece) {
            piece.m_pRead += piece.m_iStride;
        }
    }
    // May become zero; the batch then stays in the live ring until the next particle pass moves it
    // to the spares.
    b->numParticles = w;
    if (iLocked) {
        // Adds up over the batches of one pass; PrtStdUpdateParticles sets it to zero before the
        // first.
        t->count += w;
        for (LwInt32 i = 0; i < 6; ++i) {
            if (t->pieces & c_aFlags[i]) {
                const LwInt32 k = PrtStdUpdateSlot(t->pieces, c_aFlags[i]);
                // The next batch has to read after this batch's old entries but write straight
                // after its survivors, so both positions are kept.
                t->basePieces[k] = aPiece[i].m_pRead;
                t->currentPieces[k] = aPiece[i].m_pWrite;
            }
        }
    }
    // Still a squared distance here, and the largest over all batches, because the emitter pass
    // zeroes it beforehand.
    if (fMaxD > e->boundRadius) {
        e->boundRadius = fMaxD;
    }
    return b;
}

// ---- Emitter passes ----------------------------------------------------------------------------

namespace {

// Runs one emitter slot of every set of the emitter's class; false at the first failure.
bool PrtStdUpdateRunE(LpPrtStdEmitterCallBack LpPrtStdEClassCallBackSet::*pSlot, LpAtomic *a, LpPrtStdEmitter *e,
                      void *pData) {
    const LpPrtStdEClass *c = e->eClass;
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        LpPrtStdEmitterCallBack fp = c->callBackSets[i].*pSlot;
        // A callback signals success by returning the emitter it was given; anything else, null
        // included, ends the run. Empty slots are skipped.
        if (fp && fp(a, e, pData) != e) {
            return false;
        }
    }
    return true;
}

// As PrtStdUpdateRunE, but with the sets of the batch's own particle class and the batch as the
// success value.
bool PrtStdUpdateRunP(LpPrtStdParticleCallBack LpPrtStdPClassCallBackSet::*pSlot, LpPrtStdEmitter *e,
                      LpPrtStdParticleBatch *b, void *pData) {
    const LpPrtStdPClass *c = b->pClass;
    for (LwInt32 i = 0; i < c->callBackSetCount; ++i) {
        LpPrtStdParticleCallBack fp = c->callBackSets[i].*pSlot;
        if (fp && fp(e, b, pData) != b) {
            return false;
        }
    }
    return true;
}

LpPrtStdEmitterPTank *PrtStdUpdateTank(LpPrtStdEmitter *e) {
    return _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, lpPrtStdGlobals.emitterOffsets[PrtStdEOffTank]);
}

// Has to come before the radius is compared or changed, since a pending interpolation would
// otherwise overwrite the result. A null atomic is accepted.
void PrtStdUpdateResync(LpAtomic *a) {
    if (a && (a->interpolator.flags & InterpolatorDirtySphere)) {
        _lpAtomicResyncInterpolatedSphere(a);
    }
}

// Steps 1 and 2: live, cache, tank. False: stop with null; bSkip: return the emitter.
bool PrtStdUpdateStart(LpPrtStdEmitter *e, bool &bSkip) {
    // An emitter that is not live counts as success, so it does not fail the rest of the ring.
    bSkip = !(e->flags & EmitterFlagLive);
    if (bSkip) {
        return true;
    }
    _lpPrtStdEmitterGetPropOffset(e);
    if (e->flags & EmitterFlagTank) {
        LpPrtStdEmitterPTank *t = PrtStdUpdateTank(e);
        if (!t || !t->atomic) {
            // The tank is made on the first update that finds none, not when the emitter is
            // created.
            if (!LpPrtStdEmitterCreatePTank(e)) {
                return false;
            }
            _lpPrtStdEmitterGetPropOffset(e);
        }
    }
    return true;
}

// Step 7: locks the tank's pieces with the write pointers after the
// particles it already holds.
void PrtStdUpdateLockAfterCount(LpPrtStdEmitterPTank *t) {
    _lpPrtStdPTankGetDataPtr(t);
    const LwInt32 n = __builtin_popcount(t->pieces);
    for (LwInt32 k = 0; k < n && t->basePieces; ++k) {
        // Locking returns pointers to the first entry. With 10 particles and a stride of 16 they
        // move on 160 bytes, to the first free entry.
        t->basePieces[k] += t->count * t->strides[k];
        t->currentPieces[k] += t->count * t->strides[k];
    }
}

// An emission alone writes where the preceding pass left the tank locked;
// with no such pass the piece pointers are those of an earlier lock (or were
// never set), so it locks them first as that pass would.
void PrtStdUpdateLockForEmission(LpPrtStdEmitter *e) {
    LpPrtStdEmitterPTank *t = PrtStdUpdateTank(e);
    // No lock flags means PrtStdUpdateUnlock has run or nothing was locked yet. After a
    // no-emission pass they are still set, and locking again would lose the positions that pass
    // reached.
    if (t && t->atomic && _lpPTankAtomicRecord(t->atomic)->lockFlags == 0) {
        PrtStdUpdateLockAfterCount(t);
    }
}

// Steps 5 to 7: the particle pass and the lock. Answers whether the tank is locked.
bool PrtStdUpdateParticles(LpPrtStdEmitter *e, void *pData, bool &bFailed) {
    bFailed = false;
    LpPrtStdEmitterPTank *t = PrtStdUpdateTank(e);
    const bool bTank = t && t->atomic;
    bool bLocked = false;
    // When particles move, the tank is rewritten from its first entry, so the pointers are not
    // advanced and the count starts over.
    if (e->liveBatches && (e->flags & EmitterFlagMovesParticles)) {
        if (bTank) {
            _lpPrtStdPTankGetDataPtr(t);
            t->count = 0;
            bLocked = true;
        }
        // The ring pointer names the last batch and its next the first. The ring is taken off the
        // emitter and each batch appended again to the live or spare ring, in the same order.
        LpPrtStdParticleBatch *pRing = e->liveBatches;
        e->liveBatches = nullptr;
        LwInt32 iTotal = 0;
        LpPrtStdParticleBatch *b = pRing->next;
        for (;;) {
            // The successor and the end test are taken before b->next is changed; relinking b to
            // itself makes it a ring of one that can be appended.
            LpPrtStdParticleBatch *pNext = b->next;
            const bool bLast = b == pRing;
            b->next = b;
            b->firstNew = -1;
            if (bFailed) {
                _lpPrtStdRingAppend(e->liveBatches, b);  // keep the rest for the emitter to free
            } else if (b->numParticles <= 0) {
                bFailed = !PrtStdUpdateRunP(&LpPrtStdPClassCallBackSet::onDestroy, e, b, pData);
                _lpPrtStdRingAppend(e->spareBatches, b);
            } else {
                bFailed = !PrtStdUpdateRunP(&LpPrtStdPClassCallBackSet::onUpdate, e, b, pData);
                _lpPrtStdRingAppend(e->liveBatches, b);
                // Counted after the callback, so particles that died in this pass are left out.
                iTotal += b->numParticles;
            }
            if (bLast) {
                break;
            }
            b = pNext;
        }
        // Callbacks may have loaded the offsets of another emitter, so they are set again for this
        // one.
        _lpPrtStdEmitterGetPropOffset(e);
        e->numParticles = iTotal;
        if (bFailed) {
            return bLocked;
        }
    }
    // No particle pass ran, so the existing entries stay and emission continues after them.
    if (bTank && !bLocked) {
        PrtStdUpdateLockAfterCount(t);
        bLocked = true;
    }
    return bLocked;
}

// Publishes the final count and marks the locked pieces in instanceFlags. Clearing lockFlags tells
// a later emission-only pass to lock again.
void PrtStdUpdateUnlock(LpPrtStdEmitter *e) {
    LpPrtStdEmitterPTank *t = PrtStdUpdateTank(e);
    if (t && t->atomic) {
        LpPTankAtomicData *r = _lpPTankAtomicRecord(t->atomic);
        r->activeCount = t->count;
        r->instanceFlags |= r->lockFlags | lpPTANKIFLAGACTIVECOUNT;
        r->lockFlags = 0;
    }
}

// With bRoot the stored square becomes a distance: 25 turns into 5. A second root would shrink it
// to about 2.24, so a pass that does not measure afresh passes false. The atomic's radius only
// grows here, to cover all its emitters.
void PrtStdUpdateRadius(LpAtomic *a, LpPrtStdEmitter *e, bool bRoot) {
    if (e->boundRadius > 0.0f) {
        if (bRoot) {
            e->boundRadius = _lwSqrt(e->boundRadius);
        }
        if (a && e->boundRadius > a->boundingSphere.radius) {
            a->boundingSphere.radius = e->boundRadius;
        }
    }
}

// A full update can be split into a no-emission pass followed by an emission-only one. The first
// leaves the tank locked and skips the end callbacks; the second emits, unlocks and runs them.
enum PrtStdUpdateMode { PrtStdUpdateAll, PrtStdUpdateNoEmit, PrtStdUpdateOnlyEmit };

// The order is begin callbacks, particles, emission, unlock, end callbacks, radius. Null reports a
// failure at any step; an emitter that is not live is returned untouched.
LpPrtStdEmitter *PrtStdUpdateEmitter(LpAtomic *a, LpPrtStdEmitter *e, void *pData, PrtStdUpdateMode eMode) {
    bool bSkip = false;
    if (!PrtStdUpdateStart(e, bSkip)) {
        return nullptr;
    }
    if (bSkip) {
        return e;
    }
    if (eMode != PrtStdUpdateOnlyEmit) {
        if ((e->flags & EmitterFlagUpdates) && !PrtStdUpdateRunE(&LpPrtStdEClassCallBackSet::onBeginUpdate, a, e,
                                                                 pData)) {
            return nullptr;
        }
    }
    PrtStdUpdateResync(a);
    if (eMode != PrtStdUpdateOnlyEmit) {
        e->boundRadius = 0.0f;
        bool bFailed = false;
        PrtStdUpdateParticles(e, pData, bFailed);
        if (bFailed) {
            return nullptr;
        }
        // Returns without unlocking, so that the emission-only pass can write directly after the
        // surviving particles.
        if (eMode == PrtStdUpdateNoEmit) {
            PrtStdUpdateRadius(a, e, true);
            return e;
        }
    }
    if (eMode == PrtStdUpdateOnlyEmit) {
        PrtStdUpdateLockForEmission(e);
    }
    if ((e->flags & EmitterFlagEmits) && !PrtStdUpdateRunE(&LpPrtStdEClassCallBackSet::onEmit, a, e, pData)) {
        return nullptr;
    }
    _lpPrtStdEmitterGetPropOffset(e);
    // Comes after emission, so that the count includes new particles, and before the end
    // callbacks, which then see the tank unlocked.
    PrtStdUpdateUnlock(e);
    if ((e->flags & EmitterFlagUpdates) && !PrtStdUpdateRunE(&LpPrtStdEClassCallBackSet::onEndUpdate, a, e, pData)) {
        return nullptr;
    }
    PrtStdUpdateRadius(a, e, eMode == PrtStdUpdateAll);
    return e;
}

}  // namespace

LpPrtStdEmitter *_lpPrtStdEmitterUpdate(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    return PrtStdUpdateEmitter(a, e, pData, PrtStdUpdateAll);
}
LpPrtStdEmitter *_lpPrtStdEmitterUpdateNoEmission(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    return PrtStdUpdateEmitter(a, e, pData, PrtStdUpdateNoEmit);
}
LpPrtStdEmitter *_lpPrtStdEmitterUpdateOnlyEmission(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    return PrtStdUpdateEmitter(a, e, pData, PrtStdUpdateOnlyEmit);
}

// Emitter callbacks enclose the particle ones: onRender first, then each live batch, then
// onAfterRender. A failure returns null and skips the later stages.
LpPrtStdEmitter *_lpPrtStdEmitterRender(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    if (!(e->flags & EmitterFlagLive)) {
        return e;
    }
    _lpPrtStdEmitterGetPropOffset(e);
    if ((e->flags & EmitterFlagDraws) && !PrtStdUpdateRunE(&LpPrtStdEClassCallBackSet::onRender, a, e, pData)) {
        return nullptr;
    }
    if (e->liveBatches && (e->flags & EmitterFlagDrawsParticles)) {
        const bool bAll = _lpPrtStdRingForAll(e->liveBatches, [&](LpPrtStdParticleBatch *b) {
            return PrtStdUpdateRunP(&LpPrtStdPClassCallBackSet::onRender, e, b, pData);
        });
        if (!bAll) {
            return nullptr;
        }
    }
    if ((e->flags & EmitterFlagDraws) && !PrtStdUpdateRunE(&LpPrtStdEClassCallBackSet::onAfterRender, a, e, pData)) {
        return nullptr;
    }
    return e;
}

// ---- Atomics -----------------------------------------------------------------------------------

namespace {

// Gives the first morph target the sphere the emitters have grown, so geometry and atomic agree on
// the bounds.
void PrtStdUpdateFinish(LpAtomic *a) {
    if (a->geometry && a->geometry->morphTargetCount > 0 && a->geometry->morphTargets) {
        a->geometry->morphTargets[0].boundingSphere = a->boundingSphere;
    }
    a->object.object.internalFlags |= 0x01;
}

// With bReset the radius starts at zero and each emitter enlarges it. An emission-only pass keeps
// the radius of the pass before it. The sphere is passed on even when an emitter fails.
LpAtomic *PrtStdUpdateAtomic(LpAtomic *a, void *pData, LpPrtStdEmitterCallBack fpPass, bool bReset) {
    if (!a || !LpPrtStdAtomicGetEmitter(a)) {
        return nullptr;
    }
    if (bReset) {
        PrtStdUpdateResync(a);
        a->boundingSphere.radius = 0.0f;
    }
    const bool bOk = _lpPrtStdRingForAll(LpPrtStdAtomicGetEmitter(a), [&](LpPrtStdEmitter *e) {
        return fpPass(a, e, pData) == e;
    });
    if (!bReset) {
        PrtStdUpdateResync(a);
    }
    PrtStdUpdateFinish(a);
    return bOk ? a : nullptr;
}

}  // namespace

LpAtomic *LpPrtStdAtomicUpdate(LpAtomic *a, void *pData) {
    return PrtStdUpdateAtomic(a, pData, _lpPrtStdEmitterUpdate, true);
}
LpAtomic *LpPrtStdAtomicUpdateNoEmission(LpAtomic *a, void *pData) {
    return PrtStdUpdateAtomic(a, pData, _lpPrtStdEmitterUpdateNoEmission, true);
}
LpAtomic *LpPrtStdAtomicUpdateOnlyEmission(LpAtomic *a, void *pData) {
    return PrtStdUpdateAtomic(a, pData, _lpPrtStdEmitterUpdateOnlyEmission, false);
}

// Expects an atomic that has an emitter, as LpPrtStdAtomicCreate sets up. Render callbacks receive
// null as their data.
LpAtomic *_lpPrtStdAtomicRender(LpAtomic *a) {
    const bool bOk = _lpPrtStdRingForAll(LpPrtStdAtomicGetEmitter(a), [&](LpPrtStdEmitter *e) {
        return _lpPrtStdEmitterRender(a, e, nullptr) == e;
    });
    return bOk ? a : nullptr;
}

LpAtomic *LpPrtStdAtomicCreate(LpPrtStdEClass *pClass, void *pData) {
    LpPrtStdEmitter *e = LpPrtStdEmitterCreate(pClass, pData);
    if (!e) {
        return nullptr;
    }
    LpGeometry *pGeometry = LpGeometryCreateSpace(0.0f);
    LpAtomic *a = pGeometry ? LpAtomicCreate() : nullptr;
    if (!a) {
        if (pGeometry) {
            LpGeometryDestroy(pGeometry);
        }
        // If the regular destruction refuses, the emitter's memory is still released directly.
        if (!LpPrtStdEmitterDestroy(e)) {
            LwFree(e);
        }
        return nullptr;
    }
    LpPrtStdAtomicSetEmitter(a, e);
    LpAtomicSetRenderCallBack(a, _lpPrtStdAtomicRender);
    LpAtomicSetGeometry(a, pGeometry, 0);
    // The atomic holds its own reference by now, so this gives up only the one from creation.
    LpGeometryDestroy(pGeometry);
    return a;
}
