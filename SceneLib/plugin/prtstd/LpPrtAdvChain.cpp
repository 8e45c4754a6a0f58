// Particle chains: every particle fills a run of consecutive tank entries,
// its head and the places the head had in the updates before, so the tank
// draws a ribbon behind it. The chain callbacks stand in for the standard
// emission, timing and particle update; tank entries move with their
// particle through compaction, and nothing is read or written past the tank.
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"

namespace {

// Emits, times and updates particles whose records say how many tank entries they own, and keeps
// those entries in the same order as the particles. Begin-update stores the frame matrix and adds
// the time step, emission acts once the time has passed nextEmitTime, and end-update sets the next
// such time, so it has to run after emission. Random draws form one sequence: a callback copies
// the emitter's seed into this drawer and stores it back when done. The update reads the tank
// through the base pointers and writes through the current ones, which fall behind as particles
// die.
struct PrtAdvChainDraw {
    LwUInt32 m_uSeed;
    LwReal Signed() { return _lpPrtStdRandSigned(m_uSeed = _lpPrtStdRandNext(m_uSeed)); }
};

// Keeps the low eight bits and does not cap: 300 is stored as 44.
LwUInt8 PrtAdvChainByte(LwReal f) { return LwUInt8(_lwRealToInt32(f) & 0xFF); }

// One of the three pieces a chain writes, as a walk over its entries.
struct PrtAdvChainPiece {
    LwUInt8 *m_pRead = nullptr;
    LwUInt8 *m_pWrite = nullptr;
    LwInt32 m_iStride = 0;
    // -1, together with null pointers and a stride of 0, means that the tank lacks this piece.
    LwInt32 m_iSlot = -1;
    size_t m_uEntry = 0;
    // With the stride of 0 that an absent piece has, the pointer stays null whatever k is, so the
    // update can step all three pieces without asking which exist.
    LwUInt8 *Entry(LwUInt8 *p, LwInt32 k) const { return p + k * m_iStride; }
};

// Position, colour and two texture-coordinate pairs, in slot order.
constexpr LwUInt32 c_aPrtAdvChainFlags[3] = {lpPTANKDFLAGPOSITION, lpPTANKDFLAGPRTCOLOR, lpPTANKDFLAGVTX2TEXCOORDS};
constexpr size_t c_aPrtAdvChainEntry[3] = {sizeof(LwV3d), sizeof(LwRGBA), 4 * sizeof(LwReal)};

// The chain pieces the tank has, from the current (emission) or base and current (update) pointers.
void PrtAdvChainPieces(LpPrtStdEmitterPTank *t, PrtAdvChainPiece *aPiece) {
    if (!t || !t->currentPieces || !t->basePieces) {
        return;
    }
    for (LwInt32 i = 0; i < 3; ++i) {
        if (t->pieces & c_aPrtAdvChainFlags[i]) {
            PrtAdvChainPiece &pc = aPiece[i];
            // The piece arrays hold only the pieces present, in flag order, so the slot is the
            // number of lower flags set: for pieces 0b1011 and flag 0b1000, 0b1011 & 0b0111 leaves
            // two bits, slot 2. This needs single-bit flags.
            pc.m_iSlot = __builtin_popcount(t->pieces & (c_aPrtAdvChainFlags[i] - 1));
            pc.m_pRead = t->basePieces[pc.m_iSlot];
            pc.m_pWrite = t->currentPieces[pc.m_iSlot];
            pc.m_iStride = t->strides[pc.m_iSlot];
            pc.m_uEntry = c_aPrtAdvChainEntry[i];
        }
    }
}

// How many tank entries lie from a piece's pointer to the tank's end.
LwInt32 PrtAdvChainLeft(const LpPrtStdEmitterPTank *t, const PrtAdvChainPiece &pc, const LwUInt8 *p, LwUInt32 uFlag) {
    const LpPTankData &d = _lpPTankAtomicRecord(t->atomic)->data;
    const LpPTankPiece &base = uFlag == lpPTANKDFLAGPOSITION ? d.position
                               : uFlag == lpPTANKDFLAGPRTCOLOR ? d.color
                                                               : d.vtx2TexCoords;
    // Avoids a division by zero; with no room reported, emission adds nothing.
    if (pc.m_iStride <= 0) {
        return 0;
    }
    // The pointer's distance from the piece's start gives its entry index: 640 bytes in at a
    // stride of 32 is entry 20, which leaves 80 of 100.
    return t->maxCount - LwInt32((p - static_cast<const LwUInt8 *>(base.data)) / pc.m_iStride);
}

// Entries 1 to t - 1 take the ones before them, entry 0 the new head. The
// write run never starts after the read run but may overlap it: the copy
// runs the way that reads every entry before it is overwritten.
void PrtAdvChainShift(const PrtAdvChainPiece &pc, LwInt32 t, const void *pHead) {
    // In place, entry k - 1 is both source and a later target, so the copy runs down from the
    // tail. When the write run starts earlier, it runs up: entry k then lands at or before the
    // entry being read, so nothing unread is lost. Running down with a gap of two entries would
    // overwrite read entry k - 2 before entry k - 1 had taken it. pHead must not point into the
    // run, as the head is written last.
    if (pc.m_pWrite == pc.m_pRead) {
        for (LwInt32 k = t - 1; k >= 1; --k) {
            std::memmove(pc.Entry(pc.m_pWrite, k), pc.Entry(pc.m_pRead, k - 1), pc.m_uEntry);
        }
    } else {
        for (LwInt32 k = 1; k < t; ++k) {
            std::memmove(pc.Entry(pc.m_pWrite, k), pc.Entry(pc.m_pRead, k - 1), pc.m_uEntry);
        }
    }
    std::memmove(pc.m_pWrite, pHead, pc.m_uEntry);
}

// Fills t entries with one value and steps past them.
void PrtAdvChainFill(PrtAdvChainPiece &pc, LwInt32 t, const void *pValue) {
    // A new chain has no past places, so its links all start on the head and spread out over the
    // following updates.
    for (LwInt32 k = 0; k < t; ++k) {
        std::memcpy(pc.Entry(pc.m_pWrite, k), pValue, pc.m_uEntry);
    }
    pc.m_pWrite = pc.Entry(pc.m_pWrite, t);
}

}  // namespace

LpPrtStdPropertyTable *_lpPrtAdvEmitterChainPropTabCreate() {
    const LwInt32 iCode = PropEmitterBasics, iSize = 192;
    return LpPrtStdPropTabCreate(1, &iCode, &iSize);
}

LpPrtStdPropertyTable *_lpPrtAdvParticleChainPropTabCreate() {
    const LwInt32 iCode = PropParticleHeader, iSize = 16;
    return LpPrtStdPropTabCreate(1, &iCode, &iSize);
}

LpPrtStdEmitter *LpPrtAdvEmitterChainCreateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    e->flags |= 0x07;
    // Asks the table directly and leaves the shared offset cache as it is.
    const LwInt32 iAt = LpPrtStdPropTabGetPropOffset(e->eClass->table, PropEmitterBasics);
    if (auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, iAt)) {
        s->randomSeed = 1;
        s->maxParticles = 0;
        s->particleSize = {1.0f, 1.0f};
        s->particleColour = {255, 255, 255, 255};
        const LwReal aUv[8] = {0, 0, 1, 1, 0, 0, 0, 0};
        std::memcpy(s->texCoords, aUv, sizeof(aUv));
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmitterChainBeginUpdateCB(LpAtomic *a, LpPrtStdEmitter *e, void *pData) {
    _lpPrtAdvEmitterGetPropOffset(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtAdvGlobals.emitterOffsets[0]);
    if (s) {
        LwFrame *f = a ? LpAtomicGetFrame(a) : nullptr;
        // Fetched at each update so that emission uses the frame's present place. Without a frame
        // the matrix is null, and emission leaves directions and positions untransformed.
        s->frameMatrix = f ? LwFrameGetLTM(f) : nullptr;
        s->time += *static_cast<const LwReal *>(pData);
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmitterChainEndUpdateCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtAdvEmitterGetPropOffset(e);
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, lpPrtAdvGlobals.emitterOffsets[0]);
    // The same strict test as in the emission, so both act in the same update. The next time
    // counts from the present time, not from the one that was due: at time 1.05 with 1.0 due and
    // an interval of 0.5 without variation, it becomes 1.55. A long step therefore causes one
    // emission, not several.
    if (s && s->time > s->nextEmitTime) {
        s->lastEmitTime = s->time;
        PrtAdvChainDraw r{s->randomSeed};
        const LwReal fRs = r.Signed();
        s->nextEmitTime = (s->time + s->emitInterval) + s->emitIntervalVariation * fRs;
        s->randomSeed = r.m_uSeed;
    }
    return e;
}

LpPrtStdEmitter *LpPrtAdvEmitterChainEmitCB(LpAtomic *, LpPrtStdEmitter *e, void *) {
    _lpPrtAdvEmitterGetPropOffset(e);
    const LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, g.emitterOffsets[0]);
    const auto *ch = _lpPrtStdBlock<LpPrtAdvChain>(e, g.emitterOffsets[5]);
    const LwInt32 iHeader = g.particleOffsets[1], iChain = g.particleOffsets[6];
    if (!s || !ch || iHeader < 0 || iChain < 0 || s->time <= s->nextEmitTime) {
        return e;
    }
    LpPrtStdParticleBatch *b = LpPrtStdEmitterNewParticleBatch(e);
    if (!b) {
        return nullptr;
    }
    PrtAdvChainDraw r{s->randomSeed};
    int64_t iWant = _lpPrtStdEmitCount(s->emitCount, s->emitCountVariation, r.Signed());
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, g.emitterOffsets[4]);
    // A particle takes at least one tank entry, so there can be no more particles than entries.
    // The result may be negative, which the next step turns into 0.
    if (t && e->numParticles + iWant > t->maxCount) {
        iWant = int64_t(t->maxCount) - e->numParticles;
    }
    const LwInt32 n = iWant > b->maxParticles ? b->maxParticles : iWant < 0 ? 0 : LwInt32(iWant);
    if (n <= 0) {
        // The count has already used a draw, so the seed is stored even though nothing is emitted.
        s->randomSeed = r.m_uSeed;
        return e;
    }
    PrtAdvChainPiece aPiece[3];
    PrtAdvChainPieces(t, aPiece);
    PrtAdvChainPiece &rPos = aPiece[0], &rCol = aPiece[1], &rUv = aPiece[2];
    const auto *col = _lpPrtStdBlock<LpPrtStdEmitterPrtColor>(e, g.emitterOffsets[1]);
    const auto *uv = _lpPrtStdBlock<LpPrtStdEmitterPrtUv>(e, g.emitterOffsets[2]);
    // The tank counts entries: a particle whose links do not fit is not emitted, nor any after it.
    LwInt32 iRoom = t ? t->maxCount - t->count : 0x7FFFFFFF;
    for (LwInt32 i = 0; i < 3; ++i) {
        if (aPiece[i].m_iSlot >= 0) {
            const LwInt32 k = PrtAdvChainLeft(t, aPiece[i], aPiece[i].m_pWrite, c_aPrtAdvChainFlags[i]);
            iRoom = k < iRoom ? k : iRoom;
        }
    }
    LwInt32 iLinks = 0, j = 0;
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    for (; j < n; ++j) {
        LwUInt8 *p = pFirst + j * b->pClass->blockSize;
        // The varied part is cut towards zero: 8 links with a variation of 3 and a draw of -0.5
        // give 8 + (-1) = 7.
        LwInt32 iT = ch->linkCount + LwInt32(LwReal(ch->linkCountVariation) * r.Signed());
        iT = iT < 1 ? 1 : iT;  // a particle owns at least its head
        if (iT > iRoom) {
            break;
        }
        iRoom -= iT;
        reinterpret_cast<LpPrtAdvParticleChain *>(p + iChain)->links = iT;
        auto *h = reinterpret_cast<LpPrtStdParticleStandard *>(p + iHeader);
        h->age = 0.0f;
        h->life = s->life + s->lifeVariation * r.Signed();
        // A life of 0 would divide by zero; such a particle is dropped at its first update, since
        // its life is not above its age.
        h->invLife = h->life != 0.0f ? 1.0f / h->life : 0.0f;
        LwV3d d;
        d.x = s->direction.x + s->directionVariation.x * r.Signed();
        d.y = s->direction.y + s->directionVariation.y * r.Signed();
        d.z = s->direction.z + s->directionVariation.z * r.Signed();
        // Normalised after the variation, so that the variation turns the heading and the speed
        // below sets the length.
        LwV3dNormalize(&d, &d);
        if (s->frameMatrix) {
            LwV3dTransformVector(&d, &d, s->frameMatrix);
        }
        const LwReal fSpeed = s->speed + s->speedVariation * r.Signed();
        if (auto *v = _lpPrtStdBlock<LwV3d>(p, g.particleOffsets[5])) {
            *v = {d.x * fSpeed, d.y * fSpeed, d.z * fSpeed};
        }
        LwV3d at;
        at.x = s->centre.x + s->extent.x * r.Signed();
        at.y = s->centre.y + s->extent.y * r.Signed();
        at.z = s->centre.z + s->extent.z * r.Signed();
        if (s->frameMatrix) {
            LwV3dTransformPoint(&at, &at, s->frameMatrix);
        }
        if (auto *pos = _lpPrtStdBlock<LwV3d>(p, g.particleOffsets[0])) {
            *pos = at;
        }
        if (rPos.m_pWrite) {
            PrtAdvChainFill(rPos, iT, &at);
        }
        // The particle's colour block is filled only when the tank has a colour piece; the update
        // reads it under the same condition.
        if (rCol.m_pWrite) {
            LwRGBA c = s->particleColour;
            if (col) {
                // Values with variations (A + B × rs per channel), not two colours to blend.
                LwRGBAReal c0, c1;
                c0.red = col->startColourA.red + col->startColourB.red * r.Signed();
                c0.green = col->startColourA.green + col->startColourB.green * r.Signed();
                c0.blue = col->startColourA.blue + col->startColourB.blue * r.Signed();
                c0.alpha = col->startColourA.alpha + col->startColourB.alpha * r.Signed();
                c = {PrtAdvChainByte(c0.red), PrtAdvChainByte(c0.green), PrtAdvChainByte(c0.blue),
                     PrtAdvChainByte(c0.alpha)};
                c1.red = col->endColourA.red + col->endColourB.red * r.Signed();
                c1.green = col->endColourA.green + col->endColourB.green * r.Signed();
                c1.blue = col->endColourA.blue + col->endColourB.blue * r.Signed();
                c1.alpha = col->endColourA.alpha + col->endColourB.alpha * r.Signed();
                if (auto *pc = _lpPrtStdBlock<LpPrtStdParticleColor>(p, g.particleOffsets[2])) {
                    pc->colourStart = c0;
                    // The update adds this difference times age over life: red from 255 to 55
                    // stores -200, and at half the life gives 255 - 100 = 155.
                    pc->colourDelta = {c1.red - c0.red, c1.green - c0.green, c1.blue - c0.blue, c1.alpha - c0.alpha};
                }
            }
            PrtAdvChainFill(rCol, iT, &c);
        }
        if (rUv.m_pWrite) {
            LwReal a0[4] = {s->texCoords[0], s->texCoords[1], s->texCoords[2], s->texCoords[3]};
            if (uv) {
                a0[0] = uv->uv0Start.x + uv->uv0StartVariation.x * r.Signed();
                a0[1] = uv->uv0Start.y + uv->uv0StartVariation.y * r.Signed();
                a0[2] = uv->uv1Start.x + uv->uv1StartVariation.x * r.Signed();
                a0[3] = uv->uv1Start.y + uv->uv1StartVariation.y * r.Signed();
                LwReal a1[4];
                a1[0] = uv->uv0End.x + uv->uv0EndVariation.x * r.Signed();
                a1[1] = uv->uv0End.y + uv->uv0EndVariation.y * r.Signed();
                a1[2] = uv->uv1End.x + uv->uv1EndVariation.x * r.Signed();
                a1[3] = uv->uv1End.y + uv->uv1EndVariation.y * r.Signed();
                if (auto *pu = _lpPrtStdBlock<LpPrtStdParticleUv>(p, g.particleOffsets[3])) {
                    for (LwInt32 i = 0; i < 4; ++i) {
                        pu->uvStart[i] = a0[i];
                        pu->uvDelta[i] = a1[i] - a0[i];
                    }
                }
            }
            PrtAdvChainFill(rUv, iT, a0);
        }
        iLinks += iT;
    }
    if (t) {
        // The tank counts links, not particles: three particles of 4 links add 12. The write
        // pointers are stored as well, so the next chains follow these.
        t->count += iLinks;
        for (const PrtAdvChainPiece &pc : aPiece) {
            if (pc.m_iSlot >= 0) {
                t->currentPieces[pc.m_iSlot] = pc.m_pWrite;
            }
        }
    }
    // j is less than n when the tank ran out of room, so only the particles whose links were
    // written count.
    b->numParticles = j;
    e->numParticles += j;
    s->randomSeed = r.m_uSeed;
    return e;
}

// Ages and moves the particles in one pass that also closes the gaps left by dead ones, both in
// the batch and in the tank. pData points to the time step. The links must lie in the tank in
// batch order, as each particle's run is found only by stepping over those before it.
LpPrtStdParticleBatch *LpPrtAdvParticleChainUpdateCB(LpPrtStdEmitter *e, LpPrtStdParticleBatch *b, void *pData) {
    _lpPrtAdvEmitterGetPropOffset(e);
    const LpPrtAdvGlobals &g = lpPrtAdvGlobals;
    const LwReal dt = *static_cast<const LwReal *>(pData);
    const LwInt32 iHeader = g.particleOffsets[1], iChain = g.particleOffsets[6];
    if (iHeader < 0 || iChain < 0 || !b->pClass) {
        return b;
    }
    const auto *s = _lpPrtStdBlock<LpPrtStdEmitterStandard>(e, g.emitterOffsets[0]);
    const LwV3d vForce = s ? s->force : LwV3d{0, 0, 0};
    auto *t = _lpPrtStdBlock<LpPrtStdEmitterPTank>(e, g.emitterOffsets[4]);
    PrtAdvChainPiece aPiece[3];
    PrtAdvChainPieces(t, aPiece);
    PrtAdvChainPiece &rPos = aPiece[0], &rCol = aPiece[1], &rUv = aPiece[2];
    // Entries left to read from here to the tank's end, the least over the pieces.
    LwInt32 iLeft = 0x7FFFFFFF;
    for (LwInt32 i = 0; i < 3; ++i) {
        if (aPiece[i].m_iSlot >= 0) {
            const LwInt32 k = PrtAdvChainLeft(t, aPiece[i], aPiece[i].m_pRead, c_aPrtAdvChainFlags[i]);
            iLeft = k < iLeft ? k : iLeft;
        }
    }
    const LwInt32 iBlock = b->pClass->blockSize;
    LwUInt8 *pFirst = reinterpret_cast<LwUInt8 *>(b) + b->dataOffset;
    LwInt32 w = 0, iSurviving = 0;
    for (LwInt32 rd = 0; rd < b->numParticles; ++rd) {
        LwUInt8 *pr = pFirst + rd * iBlock;
        const auto *hr = reinterpret_cast<const LpPrtStdParticleStandard *>(pr + iHeader);
        LwInt32 iT = reinterpret_cast<const LpPrtAdvParticleChain *>(pr + iChain)->links;
        iT = iT < 0 ? 0 : (iT > iLeft ? iLeft : iT);  // never past the tank's entries
        iLeft -= iT;
        // A dropped particle moves the read pointers past its links but not the write pointers.
        // With chains of 4, 3 and 5 links and the second one dead, the third is read from entry 7
        // and written from entry 4.
        if (hr->life <= hr->age || iT == 0) {
            for (PrtAdvChainPiece &pc : aPiece) {
                pc.m_pRead = pc.Entry(pc.m_pRead, iT);
            }
            continue;
        }
        LwUInt8 *pw = pFirst + w * iBlock;
        if (pw != pr) {
            std::memmove(pw, pr, size_t(iBlock));
        }
        // Stores the limited count, so that the record matches the entries the particle really has
        // from now on.
        reinterpret_cast<LpPrtAdvParticleChain *>(pw + iChain)->links = iT;
        auto *h = reinterpret_cast<LpPrtStdParticleStandard *>(pw + iHeader);
        // Death was tested with the age before this step, so a particle gets one update in which
        // it may pass its life: age 0.9 of 1 and a step of 0.2 give 1.1, and u below is 1.1 too.
        h->age += dt;
        LwV3d v = {0, 0, 0};
        if (auto *pv = _lpPrtStdBlock<LwV3d>(pw, g.particleOffsets[5])) {
            pv->x += vForce.x * dt;
            pv->y += vForce.y * dt;
            pv->z += vForce.z * dt;
            v = *pv;
        }
        if (auto *pos = _lpPrtStdBlock<LwV3d>(pw, g.particleOffsets[0])) {
            pos->x += v.x * dt;
            pos->y += v.y * dt;
            pos->z += v.z * dt;
        }
        const LwReal u = h->age * h->invLife;  // not capped
        if (rPos.m_pWrite) {
            // The new head starts from the tank's own entry, so chains move even without a
            // position block in the particle. It is worked out before the shift, which may
            // overwrite that entry.
            const auto *p0 = reinterpret_cast<const LwV3d *>(rPos.m_pRead);
            const LwV3d vHead = {p0->x + v.x * dt, p0->y + v.y * dt, p0->z + v.z * dt};
            PrtAdvChainShift(rPos, iT, &vHead);
        }
        if (rCol.m_pWrite) {
            LwRGBA c;
            // Without a colour block the old head colour carries on. With one, only the head takes
            // the colour for the present age, and the links behind keep the colours they were
            // given earlier.
            std::memcpy(&c, rCol.m_pRead, sizeof(c));
            if (const auto *pc = _lpPrtStdBlock<LpPrtStdParticleColor>(pw, g.particleOffsets[2])) {
                const LwRGBAReal &c0 = pc->colourStart, &cd = pc->colourDelta;
                c = {PrtAdvChainByte(c0.red + cd.red * u), PrtAdvChainByte(c0.green + cd.green * u),
                     PrtAdvChainByte(c0.blue + cd.blue * u), PrtAdvChainByte(c0.alpha + cd.alpha * u)};
            }
            PrtAdvChainShift(rCol, iT, &c);
        }
        if (rUv.m_pWrite) {
            LwReal a[4];
            std::memcpy(a, rUv.m_pRead, sizeof(a));
            if (const auto *pu = _lpPrtStdBlock<LpPrtStdParticleUv>(pw, g.particleOffsets[3])) {
                for (LwInt32 i = 0; i < 4; ++i) {
                    a[i] = pu->uvStart[i] + pu->uvDelta[i] * u;
                }
            }
            PrtAdvChainShift(rUv, iT, a);
        }
        for (PrtAdvChainPiece &pc : aPiece) {
            pc.m_pRead = pc.Entry(pc.m_pRead, iT);
            pc.m_pWrite = pc.Entry(pc.m_pWrite, iT);
        }
        ++w;
        iSurviving += iT;
    }
    b->numParticles = w;
    if (t && t->currentPieces) {
        // Both sets of pointers are stored, so that a further batch reads on after this one's
        // entries, dead ones included, and writes on directly after its survivors.
        t->count += iSurviving;
        for (const PrtAdvChainPiece &pc : aPiece) {
            if (pc.m_iSlot >= 0) {
                t->basePieces[pc.m_iSlot] = pc.m_pRead;
                t->currentPieces[pc.m_iSlot] = pc.m_pWrite;
            }
        }
    }
    return b;
}
