// The emission shapes: point list, circle and sphere. Each reworks the
// particles the standard emission has just put at the end of the last batch,
// moving them (and their tank entries) onto the shape and, when asked,
// sending them off along the shape's direction. Points live in the emitter's
// own block, so every count is checked against the room the block has.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/ptank/LpPTank.h"

namespace {

constexpr LwReal c_fPrtAdvPi = 3.1415925f;  // one step below the float nearest pi

// One running random seed, stepped before each draw so that no value is used twice. It is a plain
// value, so a copy would repeat the same draws: the helpers that draw take PrtAdvEmission by
// reference, and the callbacks store the seed back in the emitter when they finish.
struct PrtAdvDraw {
    LwUInt32 m_uSeed;
    LwReal Signed() { return _lpPrtStdRandSigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
    LwReal Half() { return _lpPrtStdRandHalf(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
};

// What one shape emission works on, gathered once.
struct PrtAdvEmission {
    LpPrtStdEmitterStandard *s = nullptr;
    LpPrtStdParticleBatch *b = nullptr;
    // The index of the first new particle in the batch, and how many new ones follow it.
    LwInt32 iFirst = 0, k = 0;
    // Null means that this tank piece is not to be written; PrtAdvPlace tests for it.
    LwUInt8 *pPos = nullptr, *pMat = nullptr;  // tank entries of the first new particle
    LwInt32 sPos = 0, sMat = 0;
    PrtAdvDraw r{0};
};

// Fills m and finds the shape's own block. False means there is nothing to rework, and the callers
// then return the emitter with the standard emission's result as it stands. The random seed is
// copied here but not written back, which is left to the caller.
bool PrtAdvBegin(LpPrtStdEmitter *e, LwInt32 iShape, PrtAdvEmission &m, void *&pBlock) {
    // This comes before the offsets are read: they sit in one shared global, and PrtAdvPlace and
    // the emission loops go on using its particle offsets after this returns.
    _lpPrtAdvEmitterGetPropOffset(e);
    const LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    pBlock = _lpPrtStdBlock<void>(e, g.emitterShapeOffsets[iShape]);
    m.s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, g.emitterOffsets[0]);
    m.b = e->liveBatches;
    // A negative firstNew counts as no new particles, and pClass is needed later for the particle
    // size.
    if (!pBlock || !m.s || !m.b || m.b->firstNew < 0 || !e->pClass) {
        return false;
    }
    m.iFirst = m.b->firstNew;
    m.k = m.b->numParticles - m.iFirst;
    if (m.k <= 0) {
        return false;
    }
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, g.emitterOffsets[4]);
    if (t && t->currentPieces) {
        // Only entries the standard emission has just written and stepped
        // over: stepping back over any other piece would land before them.
        const LwUInt32 uWrite = t->pieces & t->rewritePieces & t->emitPieces;
        auto piece = [&](LwUInt32 uFlag, LwUInt8 *&p, LwInt32 &st) {
            if (uWrite & uFlag) {
                // Pieces are packed in flag order, so a piece's slot is the number of lower flags
                // that are set. With pieces 0b1011 and flag 0b1000, the two lower bits that are
                // set give slot 2.
                const LwInt32 iSlot = __builtin_popcount(t->pieces & (uFlag - 1));
                st = t->strides[iSlot];
                // The current pointer stands just past the new entries, so going back k strides
                // reaches the first of them: 5 particles of stride 64 make 320 bytes.
                p = t->currentPieces[iSlot] - m.k * st;
            }
        };
        piece(lpPTANKDFLAGPOSITION, m.pPos, m.sPos);
        piece(lpPTANKDFLAGMATRIX, m.pMat, m.sMat);
    }
    m.r.m_uSeed = m.s->randomSeed;
    return true;
}

// Counts j from the first new particle, not from the batch's start. With iFirst 10, j 2 and
// 96-byte particles, the result lies 12 * 96 = 1152 bytes into the batch's data.
LwUInt8 *PrtAdvParticle(const PrtAdvEmission &m, LwInt32 j) {
    return reinterpret_cast<LwUInt8 *>(m.b) + m.b->dataOffset + (m.iFirst + j) * m.b->pClass->blockSize;
}

// A new direction, normalised and carried into the world, times a drawn speed.
void PrtAdvVelocity(PrtAdvEmission &m, LwV3d d, LwV3d *pVel) {
    // Normalised first, so that the length of the direction passed in has no effect on the speed.
    // Nothing normalises again after the transform, so a scale in the matrix carries into the
    // velocity.
    LwV3dNormalize(&d, &d);
    if (m.s->frameMatrix) {
        LwV3dTransformVector(&d, &d, m.s->frameMatrix);
    }
    // Drawn even when the particle has no velocity to store, so the random sequence does not
    // depend on that.
    const LwReal fSpeed = m.s->speed + m.s->speedVariation * m.r.Signed();
    if (pVel) {
        *pVel = {d.x * fSpeed, d.y * fSpeed, d.z * fSpeed};
    }
}

LwV3d PrtAdvWorld(const PrtAdvEmission &m, LwV3d p) {
    // Without a frame matrix the point is kept as it is, in the emitter's own space.
    if (m.s->frameMatrix) {
        LwV3dTransformPoint(&p, &p, m.s->frameMatrix);
    }
    return p;
}

// The particle and its tank entries take the emission position.
void PrtAdvPlace(PrtAdvEmission &m, LwUInt8 *p, const LwV3d &at) {
    // The particle may be without a position of its own; the tank entries below are then still
    // written.
    if (auto *pos = _lpPrtStdBlock<LwV3d>(p, lpPrtAdvGlobals.particleOffsets[0])) {
        *pos = at;
    }
    if (m.pPos) {
        *reinterpret_cast<LwV3d *>(m.pPos) = at;
        // The cursor moves one entry per call, so this must be called once for each new particle,
        // in batch order. A skipped particle would shift all the later positions onto the wrong
        // entries.
        m.pPos += m.sPos;
    }
    if (m.pMat) {
        // Just the translation is replaced; the rest of the matrix stays as the standard emission
        // wrote it.
        reinterpret_cast<LwMatrix *>(m.pMat)->pos = at;
        m.pMat += m.sMat;
    }
}

// Whether n points fit the point-list block: points from the start of its
// data; with directions, as many as fit before and after where the creation
// put the directions.
bool PrtAdvPointsFit(const LpPrtStdEmitter *e, LwInt32 n, bool bDirections) {
    const LpPrtStdPropertyTable *t = e->eClass->table;
    const LwInt32 i = LpPrtStdPropTabGetPropIndex(t, PropAdvPointList);
    // A class without the point-list property has no room at all.
    if (i < 0 || n < 0) {
        return false;
    }
    // Worked out in 64 bits, because 12 * n overflows 32 bits for a large count read from a
    // stream: 200 million points would need 2.4 billion bytes.
    const int64_t iData = int64_t(t->paddedSizes[i]) - int64_t(sizeof(LpPrtAdvPointList));
    // A point and its direction take 24 bytes together. With 100 bytes of data the capacity is 4,
    // so 4 points fit with directions, while 8 fit without them (96 bytes), the points then
    // running on into the directions' half.
    const int64_t iCapacity = iData / 24;
    if (bDirections) {
        return n <= iCapacity;
    }
    return int64_t(n) * 12 <= iData;
}

LpPrtAdvPointList *PrtAdvPointList(LpPrtStdEmitter *e) {
    const LwInt32 i = LpPrtStdPropTabGetPropOffset(e->eClass->table, PropAdvPointList);
    return _lpPrtStdBlock<LpPrtAdvPointList>(e, i);
}

// The creation's layout: points at the data's start, directions half-way.
void PrtAdvPointLayout(LpPrtStdEmitter *e, LpPrtAdvPointList *l) {
    const LpPrtStdPropertyTable *t = e->eClass->table;
    // Taken from the block's size, not from pointCount, so the directions stay in the same place
    // whatever the count. A 272-byte block gives 240 / 24 = 10, and the directions start 120 bytes
    // after the points. The 32 must agree with sizeof(LpPrtAdvPointList), which PrtAdvPointsFit
    // subtracts and l + 1 steps over. The caller must already have found the block, as the
    // property index is not checked here.
    const LwInt32 iCapacity = (t->paddedSizes[LpPrtStdPropTabGetPropIndex(t, PropAdvPointList)] - 32) / 24;
    l->points = reinterpret_cast<LwV3d *>(l + 1);
    l->directions = reinterpret_cast<LwV3d *>(reinterpret_cast<LwUInt8 *>(l->points) + 12 * iCapacity);
}

}  // namespace

// ---- Point list --------------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtAdvEmtPtListCreateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    if (LpPrtAdvPointList *l = PrtAdvPointList(e)) {
        const LpPrtStdPropertyTable *t = e->eClass->table;
        // The count starts at the full capacity, the same number PrtAdvPointLayout places the
        // directions by.
        l->pointCount = (t->paddedSizes[LpPrtStdPropTabGetPropIndex(t, PropAdvPointList)] - 32) / 24;
        PrtAdvPointLayout(e, l);
        l->nextIndex = l->withDirections = l->randomOrder = 0;
    }
    return e;
}

// Gives each new particle a point from the list, in turn or at random, jittered by the emitter's
// extent. With directions on, it also replaces the velocity the standard emission gave.
LpPrtStdEmitter *LpPrtAdvEmtPtListEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    PrtAdvEmission m;
    void *pBlock = nullptr;
    if (!PrtAdvBegin(e, 0, m, pBlock)) {
        return e;
    }
    auto *l = static_cast<LpPrtAdvPointList *>(pBlock);
    const bool bDirections = l->withDirections == 1 && l->directions;
    // A count the block cannot hold, or no points, leaves the standard emission as it is.
    if (l->pointCount <= 0 || !l->points || !PrtAdvPointsFit(e, l->pointCount, bDirections)) {
        return e;
    }
    // Kept at 0.001 or more, since it is the divisor on the next line and an interval of zero
    // would break the division.
    const LwReal fM = m.s->emitInterval > 0.001f ? m.s->emitInterval : 0.001f;
    // The number of emission steps this update covers, which splits the new particles into groups.
    // With 0.25 elapsed, an interval of 0.1 and 9 particles, o is 3 and iEvery is 3. With fewer
    // particles than steps iEvery is 1, which also keeps the modulo below from dividing by zero.
    const LwInt32 o = LwInt32((m.s->time - m.s->lastEmitTime) / fM) + 1;
    const LwInt32 iEvery = (m.k >= o && o > 0) ? m.k / o : 1;
    LwReal fSpread = 0.0f;
    const LwInt32 iVel = lpPrtAdvGlobals.particleOffsets[5];
    for (LwInt32 j = 1; j <= m.k; ++j) {
        LwUInt8 *p = PrtAdvParticle(m, j - 1);
        auto *pVel = _lpPrtStdBlock<LwV3d>(p, iVel);
        // Drawn in both orders, so switching randomOrder does not shift the draws that follow.
        const LwReal fD = m.r.Half();
        LwInt32 i = 0;
        if (l->randomOrder) {
            i = LwInt32(LwReal(l->pointCount) * fD);
            // The clamp keeps the index inside the list at the ends of the draw's range. With 4
            // points a draw of 0.6 picks point 2, and a draw of 1.0 would give 4, which becomes 3.
            i = i < 0 ? 0 : (i > l->pointCount - 1 ? l->pointCount - 1 : i);
        } else {
            // The index survives from one emission to the next, while a stream read may shrink the
            // list without resetting it, so one out of range starts again at 0.
            i = l->nextIndex >= 0 && l->nextIndex < l->pointCount ? l->nextIndex : 0;
            l->nextIndex = i + 1 >= l->pointCount ? 0 : i + 1;
        }
        const LwV3d &pt = l->points[i];
        LwV3d at;
        at.x = pt.x + m.s->extent.x * m.r.Signed();
        at.y = pt.y + m.s->extent.y * m.r.Signed();
        at.z = pt.z + m.s->extent.z * m.r.Signed();
        at = PrtAdvWorld(m, at);
        if (pVel) {
            // Moves the particle along its velocity by fSpread intervals, so that groups emitted
            // in one update do not pile up on the points. This uses the velocity held before
            // PrtAdvVelocity replaces it below.
            at.x += pVel->x * fSpread * fM;
            at.y += pVel->y * fSpread * fM;
            at.z += pVel->z * fSpread * fM;
        }
        if (bDirections) {
            const LwV3d &dir = l->directions[i];
            LwV3d d;
            d.x = dir.x + m.s->directionVariation.x * m.r.Signed();
            d.y = dir.y + m.s->directionVariation.y * m.r.Signed();
            d.z = dir.z + m.s->directionVariation.z * m.r.Signed();
            PrtAdvVelocity(m, d, pVel);
        }
        PrtAdvPlace(m, p, at);
        // In the example of 9 particles in groups of 3, particles 1 to 3 are not shifted, 4 to 6
        // move by one interval and 7 to 9 by two.
        if (m.s->emitSpread != 0 && j % iEvery == 0) {
            fSpread += 1.0f;
        }
    }
    // Without this the next emission would draw the same numbers again.
    m.s->randomSeed = m.r.m_uSeed;
    return e;
}

// Must agree with what the write callback puts out: 16 bytes of head, 4 for the directions flag,
// and 12 per point or direction. Three points with both arrays make 20 + 36 + 36 = 92. An emitter
// without the block reports 0 and writes nothing.
LpPrtStdEmitter *LpPrtAdvEmtPtListStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    LwInt32 iSize = 0;
    if (const LpPrtAdvPointList *l = PrtAdvPointList(e)) {
        const LwInt32 n = l->pointCount > 0 ? l->pointCount : 0;
        iSize = 20 + (l->points ? 12 * n : 0) + (l->directions ? 12 * n : 0);
    }
    *static_cast<LwInt32 *>(pData) = iSize;
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtPtListStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    const LpPrtAdvPointList *l = PrtAdvPointList(e);
    if (!l) {
        return e;
    }
    auto *s = static_cast<LwStream *>(pData);
    const LwInt32 n = l->pointCount > 0 ? l->pointCount : 0;
    // Checked before the first write, so a refused list leaves no partial data in the stream.
    if ((l->points && !PrtAdvPointsFit(e, n, false)) || (l->directions && !PrtAdvPointsFit(e, n, true))) {
        return nullptr;  // a count past the block's room: nothing to write it from
    }
    const LwInt32 aHead[4] = {l->pointCount, l->withDirections == 1, l->randomOrder == 1, l->points != nullptr};
    const LwInt32 iDirections = l->directions != nullptr;
    // The order is head, points, directions flag, directions, and the short-circuit stops at the
    // first failure. The read callback depends on this order.
    if (!LwStreamWriteInt32(s, aHead, 16) || (l->points && n && !LwStreamWriteReal(s, &l->points->x, LwUInt32(12 * n))) ||
        !LwStreamWriteInt32(s, &iDirections, 4) ||
        (l->directions && n && !LwStreamWriteReal(s, &l->directions->x, LwUInt32(12 * n)))) {
        return nullptr;
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtPtListStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    LpPrtAdvPointList *l = PrtAdvPointList(e);
    if (!l) {
        return e;
    }
    auto *s = static_cast<LwStream *>(pData);
    LwInt32 aHead[4];
    if (!LwStreamReadInt32(s, aHead, 16)) {
        return nullptr;
    }
    const LwInt32 n = aHead[0];
    // Points past the block's room are refused rather than written over what follows.
    if (n < 0 || (aHead[3] == 1 && !PrtAdvPointsFit(e, n, false))) {
        return nullptr;
    }
    l->pointCount = n;
    l->withDirections = aHead[1] == 1;
    l->randomOrder = aHead[2] == 1;
    // Points both arrays back into the block before reading, as either pointer may have been
    // cleared earlier; the flags read below then clear the ones that are absent.
    PrtAdvPointLayout(e, l);
    if (aHead[3] != 1) {
        l->points = nullptr;
    } else if (n && !LwStreamReadReal(s, &l->points->x, LwUInt32(12 * n))) {
        return nullptr;
    }
    LwInt32 iDirections = 0;
    if (!LwStreamReadInt32(s, &iDirections, 4)) {
        return nullptr;
    }
    // The earlier check allowed for points alone. A count of 8 in a block with a capacity of 4
    // passes there but is refused here once directions come with it.
    if (iDirections != 1) {
        l->directions = nullptr;
    } else if (!PrtAdvPointsFit(e, n, true) ||
               (n && !LwStreamReadReal(s, &l->directions->x, LwUInt32(12 * n)))) {
        return nullptr;
    }
    return e;
}

// The clone arrives in pData and is measured against its own block, not the source's. A list that
// does not fit returns null before anything in the clone is changed.
LpPrtStdEmitter *LpPrtAdvEmtPtListCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    LpPrtAdvPointList *ls = PrtAdvPointList(pSource), *ln = PrtAdvPointList(n);
    if (!ls || !ln) {
        return n;
    }
    const bool bDirections = ls->withDirections == 1 && ls->directions;
    if (ls->pointCount < 0 || !PrtAdvPointsFit(n, ls->pointCount, bDirections)) {
        return nullptr;
    }
    ln->pointCount = ls->pointCount;
    ln->withDirections = ls->withDirections;
    ln->randomOrder = ls->randomOrder;
    // The clone starts at its first point rather than where the source has got to.
    ln->nextIndex = 0;
    // The clone's pointers must lead into its own block; taking over the source's would tie it to
    // the source's memory.
    PrtAdvPointLayout(n, ln);
    if (ls->points && ls->pointCount) {
        std::memcpy(ln->points, ls->points, size_t(12 * ls->pointCount));
    } else if (!ls->points) {
        ln->points = nullptr;
    }
    if (bDirections && ls->pointCount) {
        std::memcpy(ln->directions, ls->directions, size_t(12 * ls->pointCount));
    } else if (!ls->directions) {
        ln->directions = nullptr;
    }
    return n;
}

// ---- Circle and sphere -------------------------------------------------------------------------

LpPrtStdEmitter *LpPrtAdvEmtCircleEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    PrtAdvEmission m;
    void *pBlock = nullptr;
    if (!PrtAdvBegin(e, 1, m, pBlock)) {
        return e;
    }
    const auto *c = static_cast<const LpPrtAdvCircle *>(pBlock);
    for (LwInt32 j = 0; j < m.k; ++j) {
        LwUInt8 *p = PrtAdvParticle(m, j);
        // Turns the signed draw into an angle on either side of zero, covering the full circle.
        const LwReal fTheta = m.r.Signed() * c_fPrtAdvPi;
        const LwReal fR = c->radius + c->radiusVariation * m.r.Half();
        const LwReal fSin = std::sin(fTheta), fCos = std::cos(fTheta);
        // The circle lies in the local xy plane, with angle 0 on the y axis. Height spreads it to
        // both sides of that plane: height 4 with a draw of -0.5 gives z = -2.
        const LwV3d at = {fR * fSin, fR * fCos, c->height * m.r.Signed()};
        if (c->withDirection == 1) {
            // Elevation is measured from the z axis: 0 sends particles straight along z, and a
            // quarter turn sends them outwards from the centre.
            const LwReal fPhiSin = std::sin(c->elevation), fPhiCos = std::cos(c->elevation);
            LwV3d d;
            d.x = fSin * fPhiSin + m.s->directionVariation.x * m.r.Signed();
            d.y = fCos * fPhiSin + m.s->directionVariation.y * m.r.Signed();
            d.z = fPhiCos + m.s->directionVariation.z * m.r.Signed();
            PrtAdvVelocity(m, d, _lpPrtStdBlock<LwV3d>(p, lpPrtAdvGlobals.particleOffsets[5]));
        }
        PrtAdvPlace(m, p, PrtAdvWorld(m, at));
    }
    m.s->randomSeed = m.r.m_uSeed;
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmtSphereEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    PrtAdvEmission m;
    void *pBlock = nullptr;
    if (!PrtAdvBegin(e, 2, m, pBlock)) {
        return e;
    }
    const auto *sp = static_cast<const LpPrtAdvSphere *>(pBlock);
    for (LwInt32 j = 0; j < m.k; ++j) {
        LwUInt8 *p = PrtAdvParticle(m, j);
        const LwReal fTheta = m.r.Signed() * c_fPrtAdvPi;
        const LwReal u = m.r.Signed();
        // Drawing the height u evenly and taking the ring's radius from it spreads points evenly
        // over the surface; drawing two angles would crowd them at the poles. With u = 0.6, fS is
        // 0.8, so a radius of 10 gives a ring of radius 8 at z = 6.
        const LwReal fS = _lwSqrt(1.0f - u * u);
        const LwReal fR = sp->radius + sp->radiusVariation * m.r.Half();
        const LwV3d at = {std::cos(fTheta) * fS * fR, std::sin(fTheta) * fS * fR, u * fR};
        if (sp->withDirection == 1) {
            // The local position serves as the outward direction. It is passed by value, so the
            // normalising inside leaves the position used below untouched. Unlike the circle, no
            // direction variation is added.
            PrtAdvVelocity(m, at, _lpPrtStdBlock<LwV3d>(p, lpPrtAdvGlobals.particleOffsets[5]));
        }
        PrtAdvPlace(m, p, PrtAdvWorld(m, at));
    }
    m.s->randomSeed = m.r.m_uSeed;
    return e;
}

namespace {

template <typename T>
T *PrtAdvFixedBlock(LpPrtStdEmitter *e, LwInt32 iCode) {
    // Looked up in the emitter's own class table, not in the shared offsets, so source and clone
    // in a copy each get the offset that belongs to them.
    return _lpPrtStdBlock<T>(e, LpPrtStdPropTabGetPropOffset(e->eClass->table, iCode));
}

// The circle's and the sphere's payloads: reals, and the direction switch as 1 or 0.
template <typename T>
LpPrtStdEmitter *PrtAdvFixedRead(LpPrtStdEmitter *e, LwInt32 iCode, void *pData, LwInt32 T::*pSwitch) {
    T *b = PrtAdvFixedBlock<T>(e, iCode);
    if (!b) {
        return e;
    }
    T in;
    // Read into a local first, so a failed read leaves the emitter's block as it was. The whole
    // struct goes through as 32-bit integers, reals included, so T must hold nothing but 4-byte
    // fields.
    if (!LwStreamReadInt32(static_cast<LwStream *>(pData), reinterpret_cast<LwInt32 *>(&in), sizeof(T))) {
        return nullptr;
    }
    in.*pSwitch = in.*pSwitch == 1;
    *b = in;
    return e;
}

template <typename T>
LpPrtStdEmitter *PrtAdvFixedWrite(LpPrtStdEmitter *e, LwInt32 iCode, void *pData, LwInt32 T::*pSwitch) {
    const T *b = PrtAdvFixedBlock<T>(e, iCode);
    if (!b) {
        return e;
    }
    // The switch is brought to 1 or 0 in a copy, so that saving does not alter the emitter.
    T out = *b;
    out.*pSwitch = out.*pSwitch == 1;
    return LwStreamWriteInt32(static_cast<LwStream *>(pData), reinterpret_cast<const LwInt32 *>(&out), sizeof(T))
               ? e
               : nullptr;
}

template <typename T>
LpPrtStdEmitter *PrtAdvFixedSize(LpPrtStdEmitter *e, LwInt32 iCode, void *pData) {
    *static_cast<LwInt32 *>(pData) = PrtAdvFixedBlock<T>(e, iCode) ? LwInt32(sizeof(T)) : 0;
    return e;
}

template <typename T>
LpPrtStdEmitter *PrtAdvFixedClone(LpPrtStdEmitter *pSource, LwInt32 iCode, void *pData) {
    auto *n = static_cast<LpPrtStdEmitter *>(pData);
    const T *s = PrtAdvFixedBlock<T>(pSource, iCode);
    T *d = PrtAdvFixedBlock<T>(n, iCode);
    // A block missing on either side is no failure: the clone is returned with nothing copied.
    // Plain assignment is enough because these payloads hold no pointers into their block.
    if (s && d) {
        *d = *s;
    }
    return n;
}

}  // namespace

LpPrtStdEmitter *LpPrtAdvEmtCircleStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    // The member pointer both names the switch to normalise and lets the compiler deduce the
    // payload type.
    return PrtAdvFixedRead(e, PropAdvCircle, pData, &LpPrtAdvCircle::withDirection);
}
LpPrtStdEmitter *LpPrtAdvEmtCircleStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    return PrtAdvFixedWrite(e, PropAdvCircle, pData, &LpPrtAdvCircle::withDirection);
}
LpPrtStdEmitter *LpPrtAdvEmtCircleStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    // No argument carries the payload type here, so it has to be spelled out.
    return PrtAdvFixedSize<LpPrtAdvCircle>(e, PropAdvCircle, pData);
}
LpPrtStdEmitter *LpPrtAdvEmtCircleCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    return PrtAdvFixedClone<LpPrtAdvCircle>(pSource, PropAdvCircle, pData);
}
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamReadCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    // The sphere goes through the same templates as the circle, so a change to them alters the
    // stream layout of both shapes.
    return PrtAdvFixedRead(e, PropAdvSphere, pData, &LpPrtAdvSphere::withDirection);
}
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamWriteCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    return PrtAdvFixedWrite(e, PropAdvSphere, pData, &LpPrtAdvSphere::withDirection);
}
LpPrtStdEmitter *LpPrtAdvEmtSphereStreamGetSizeCB(LpAtomic *, LpPrtStdEmitter *e, void *pData) {
    return PrtAdvFixedSize<LpPrtAdvSphere>(e, PropAdvSphere, pData);
}
LpPrtStdEmitter *LpPrtAdvEmtSphereCloneCB(LpAtomic *, LpPrtStdEmitter *pSource, void *pData) {
    return PrtAdvFixedClone<LpPrtAdvSphere>(pSource, PropAdvSphere, pData);
}
