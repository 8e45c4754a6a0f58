// Advanced particles: classes and their sets, unsupported shapes, the
// version-2 table conversion, the point-list, circle and sphere emissions,
// and the shapes' payloads and clones.
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"

namespace {

// Copies the table's codes into a vector, so that one comparison checks their number, order and
// values together and a failure prints the whole list.
std::vector<LwInt32> AdvTestCodes(const LpPrtStdPropertyTable *t) { return {t->codes, t->codes + t->propertyCount}; }
// Reads the padded sizes, not the given ones. These are the bytes each block takes up in the
// table, and what the offsets add up from.
std::vector<LwInt32> AdvTestSizes(const LpPrtStdPropertyTable *t) {
    return {t->paddedSizes, t->paddedSizes + t->propertyCount};
}

// An atomic with one emitter of an advanced class (basics and a shape) and particles of iPFlags.
struct AdvRig {
    // These point into the atomic's emitter and its basics block and own nothing. Only the atomic
    // is destroyed, so none may be used once the rig has gone out of scope.
    LpAtomic *a = nullptr;
    LpPrtStdEmitter *e = nullptr;
    LpPrtStdEmitterStandard *s = nullptr;
    // Builds both classes, hands them to the emitter and then drops the rig's own references. The
    // classes live on through the emitter, which is why the tests can still read r.e->eClass and
    // r.e->pClass. The destroys must come after the hand-over, since until then the rig's
    // reference is what keeps each class alive.
    AdvRig(LwInt32 iEFlags, LwInt32 iPFlags, LpPrtAdvClassCreateParams p = {}) {
        LpPrtStdEClass *ec = LpPrtAdvEClassStdCreate(iEFlags, &p);
        LpPrtStdPClass *pc = LpPrtAdvPClassStdCreate(iPFlags, &p);
        a = LpPrtStdAtomicCreate(ec, nullptr);
        e = LpPrtStdAtomicGetEmitter(a);
        LpPrtStdEmitterSetPClass(e, pc, 16);
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
        s = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(e, PropEmitterBasics);
        s->life = 1.0f;
        s->speed = 2.0f;
        s->direction = {0.0f, 0.0f, 1.0f};
        e->flags = EmitterFlagLive | EmitterFlagEmits;  // emission alone: nothing ages or moves
    }
    ~AdvRig() { LpPrtStdTestDestroy(a); }
    // Runs one update with a time step of zero, so the emitter's time stays where a test put it
    // and the positions read afterwards are the ones given at birth. A failed ASSERT in here
    // returns from Emit alone; the calling test goes on.
    void Emit(LwInt32 n) {
        s->emitCount = n;
        float dt = 0.0f;
        ASSERT_EQ(LpPrtStdAtomicUpdate(a, &dt), a);
    }
    // Finds particle i by stepping blockSize bytes at a time from the batch's dataOffset. It looks
    // in the first live batch only, so i must be below that batch's particle count. The tests emit
    // at most 8 at once in a rig set up with 16.
    LwUInt8 *Particle(LwInt32 i) {
        LpPrtStdParticleBatch *b = e->liveBatches;
        return reinterpret_cast<LwUInt8 *>(b) + b->dataOffset + i * e->pClass->blockSize;
    }
    LwV3d At(LwInt32 i) { return *LpPrtStdTestParticle<LwV3d>(e->pClass, Particle(i), PropParticlePosition); }
    // Valid only when the particle flags ask for a velocity, as 0x42 does; a rig made with 0x02
    // must keep to At.
    LwV3d Velocity(LwInt32 i) { return *LpPrtStdTestParticle<LwV3d>(e->pClass, Particle(i), PropParticleVelocity); }
};

// Checks the table, the callback sets and the sharing of one class. Table order and set order
// differ: the colour keys come before the point list among the codes, while the point list's
// callbacks come before the keys' among the sets.
TEST_F(LpPrtStdEmitTest, AdvancedClassesAreSharedByTableAndCarryTheirShapeSet) {
    LpPrtAdvClassCreateParams p = {4, 0, 2, 0, 0};
    LpPrtStdEClass *c = LpPrtAdvEClassStdCreate(0x10221, &p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 0x10221);
    EXPECT_EQ(AdvTestCodes(c->table), (std::vector<LwInt32>{0, 1, 6, PropAdvColourKeys, PropAdvPointList}));
    // The last size is the point list's 32-byte head plus four points of 12 bytes: 32 + 48 = 80.
    // The same sum gives 152 for ten points in the layout test below.
    EXPECT_EQ(AdvTestSizes(c->table), (std::vector<LwInt32>{72, 192, 72, 112, 80}));
    // Slot by slot: the standard callback, then the shape's, then the keys'.
    ASSERT_EQ(c->callBackSetCount, 3);
    EXPECT_EQ(c->callBackSets[0].onEmit, LpPrtStdEmitterStdEmitCB);
    EXPECT_EQ(c->callBackSets[0].onAfterRender, nullptr);
    EXPECT_EQ(c->callBackSets[1].onEmit, LpPrtAdvEmtPtListEmitCB);
    EXPECT_EQ(c->callBackSets[1].onCreate, LpPrtAdvEmtPtListCreateCB);
    EXPECT_EQ(c->callBackSets[1].onBeginUpdate, nullptr);
    EXPECT_EQ(c->callBackSets[2].onEmit, LpPrtAdvEmtMultiPropEmitCB);
    EXPECT_EQ(c->callBackSets[2].onStreamRead, LpPrtAdvEmtMultiPropStreamReadCB);
    EXPECT_EQ(c->callBackSets[2].onRender, nullptr);
    // The same flags and counts give back the same class with one more reference, not a copy. Each
    // create therefore needs its own destroy, which is why c stands twice in the loop below.
    EXPECT_EQ(LpPrtAdvEClassStdCreate(0x10221, &p), c);
    EXPECT_EQ(c->referenceCount, 2);
    // One more point makes the point list's block larger and so the table a different one, and a
    // class is shared only when its table matches.
    p.pointCount = 5;
    LpPrtStdEClass *pOther = LpPrtAdvEClassStdCreate(0x10221, &p);
    EXPECT_NE(pOther, c);
    for (LpPrtStdEClass *x : {c, c, pOther}) {
        LpPrtStdEClassDestroy(x);
    }

    // Overwrites the last diagnostic first, so that the text checked below can only come from the
    // create call that follows.
    _lwdbsprintf("%s", "");
    // An unknown shape does not fail the call. The class comes back with the two basic properties
    // and the standard callbacks alone, so a caller learns of the dropped shape from the
    // diagnostic, not from the return value.
    LpPrtStdEClass *pOdd = LpPrtAdvEClassStdCreate(0x40001, &p);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unsupported Emitter Type");
    EXPECT_EQ(AdvTestCodes(pOdd->table), (std::vector<LwInt32>{0, 1}));
    EXPECT_EQ(pOdd->callBackSetCount, 1);
    LpPrtStdEClassDestroy(pOdd);

    _lwdbsprintf("%s", "");
    // Particle classes take no shape, so 0x10000, the point list for an emitter, is unsupported
    // here. The remaining flags still give a class with the standard update.
    LpPrtStdPClass *pc = LpPrtAdvPClassStdCreate(0x10042, &p);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unsupported Particle Type");
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->callBackSetCount, 1);
    EXPECT_EQ(pc->callBackSets[0].onUpdate, LpPrtStdParticleStdUpdateCB);
    LpPrtStdPClassDestroy(pc);
    // Registration once the engine is open is refused, and said so.
    EXPECT_FALSE(LpPrtAdvPluginAttach());
}

TEST_F(LpPrtStdEmitTest, VersionTwoTablesTakeTheAdvancedSizes) {
    // Writes a property table chunk by hand and reads it back as if from a stream of the given
    // version. The version is a global that the reader consults, so it is set just before the read
    // and put back to 0 afterwards; left set, it would change how later reads treat their tables.
    auto read = [](LwInt32 iVersion, std::vector<LwInt32> codes, std::vector<LwInt32> sizes) {
        const std::vector<LwUInt8> b = LpTestSkinWritten([&](LwStream *s) {
            const LwInt32 a[2] = {0x4242, LwInt32(codes.size())};
            // The length covers the two leading integers and then a code and a size of four bytes
            // for each property: 8 + 8 * 2 = 24 for the tables used here.
            _lwStreamWriteChunkHeader(s, 37, LwUInt32(8 + 8 * codes.size()));
            LwStreamWriteInt32(s, a, 8);
            LwStreamWriteInt32(s, codes.data(), LwUInt32(4 * codes.size()));
            LwStreamWriteInt32(s, sizes.data(), LwUInt32(4 * sizes.size()));
        });
        lpPrtStdGlobals.readVersion = iVersion;
        LpPrtStdPropertyTable *t = LpPrtStdTestRead(b, [](LwStream *s) {
            return LwStreamFindChunk(s, 37, nullptr, nullptr) ? LpPrtStdPropTabStreamRead(s) : nullptr;
        });
        lpPrtStdGlobals.readVersion = 0;
        return t;
    };
    // A version 2 table has its key block sizes replaced, and the result may be smaller or larger
    // than the streamed one: 80 becomes 36, 56 becomes 80. The last row streams the same 56 as
    // version 3 and keeps it, so the conversion must depend on the version as well as on the code.
    const struct {
        LwInt32 iVersion;
        std::vector<LwInt32> codes, sizes;
        LwInt32 iGiven, iPadded;
    } aCases[] = {
        {2, {0, PropAdvColourKeys}, {16, 60}, 32, 32},
        {2, {0, PropAdvUvKeys}, {16, 80}, 36, 36},
        {2, {0, PropAdvUvKeys}, {72, 56}, 80, 80},
        {2, {0, PropAdvSizeKeys}, {72, 56}, 72, 72},
        {3, {0, PropAdvUvKeys}, {72, 56}, 56, 56},
    };
    for (const auto &c : aCases) {
        LpPrtStdPropertyTable *t = read(c.iVersion, c.codes, c.sizes);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->givenSizes[1], c.iGiven) << c.codes[1];
        EXPECT_EQ(t->paddedSizes[1], c.iPadded) << c.codes[1];
        // The offset after the last property is the total size, so it has to be worked out from
        // the converted sizes. For the third row that is 72 + 80 = 152, where the streamed sizes
        // would give 128.
        EXPECT_EQ(t->offsets[2], c.sizes[0] + c.iPadded);
        LpPrtStdPropTabDestroy(t);
    }
}

// A created point list shares its room between points and directions even when the class asked for
// no directions. Ten vectors become five points and five directions, the second array starting 5 *
// 12 = 60 bytes after the first.
TEST_F(LpPrtStdEmitTest, PointListsLayOutTheirBlockAndEmitInTurn) {
    {
        LpPrtAdvClassCreateParams p = {10, 0, 0, 0, 0};
        AdvRig r(0x10001, 0x42, p);
        auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList);
        EXPECT_EQ(LpPrtStdPropTabGetPropIndex(r.e->eClass->table, PropAdvPointList), 2);
        EXPECT_EQ(r.e->eClass->table->paddedSizes[2], 152);
        EXPECT_EQ(l->pointCount, 5);
        EXPECT_EQ(reinterpret_cast<LwUInt8 *>(l->directions) - reinterpret_cast<LwUInt8 *>(l->points), 60);
    }
    LpPrtAdvClassCreateParams p = {3, 0, 0, 0, 0};
    AdvRig r(0x10001, 0x42, p);
    auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList);
    // The created layout would keep part of the room for directions, so the count is set by hand
    // to use all three vectors as points. Three is the most this block can hold.
    l->pointCount = 3;
    for (LwInt32 i = 0; i < 3; ++i) {
        l->points[i] = {float(i + 1), 0.0f, 0.0f};
    }
    r.Emit(5);
    // Five particles from three points take the indices 0, 1, 2, 0, 1, which leaves 2 as the next.
    // The index is kept in the block, so a later emission would go on from there.
    const float aWant[] = {1, 2, 3, 1, 2};
    for (LwInt32 i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(r.At(i).x, aWant[i]) << i;
    }
    EXPECT_EQ(l->nextIndex, 2);
    // The count, then per particle the standard 8 and the shape's index and 3.
    LwUInt32 uSeed = 1;
    // That makes 1 + 5 * 12 = 61 draws from a seed of 1. The index draw counts although the points
    // are taken in turn. Adding or leaving out a draw would shift every random value after it, so
    // the number is part of the behaviour.
    for (LwInt32 i = 0; i < 1 + 5 * (8 + 4); ++i) {
        uSeed = _lpPrtStdRandNext(uSeed);
    }
    EXPECT_EQ(r.s->randomSeed, uSeed);
}

TEST_F(LpPrtStdEmitTest, PointListsSpreadALateEmissionAlongTheVelocities) {
    const struct {
        float fInterval, fGap, fUnit;
    } aCases[] = {{0.25f, 0.75f, 0.25f}, {0.0f, 0.0025f, 0.001f}};
    // A gap of 0.75 at an interval of 0.25 is three intervals, so eight particles go out in pairs
    // pushed by 0, 1, 2 and 3 intervals of travel. With speed 2 along z that is 0, 0.5, 1 and 1.5.
    // An interval of zero cannot be divided by; steps of 0.001 are used instead, and a gap of
    // 0.0025, two and a half steps, still pushes the last pair by 3.
    for (const auto &c : aCases) {
        LpPrtAdvClassCreateParams p = {1, 0, 0, 0, 0};
        AdvRig r(0x10001, 0x42, p);
        auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList);
        l->pointCount = 1;
        l->points[0] = {0.0f, 0.0f, 0.0f};
        r.s->emitSpread = 1;
        r.s->emitInterval = c.fInterval;
        r.s->time = 1.0f;
        // The gap is measured from the last emission to the current time, and the zero step in
        // Emit leaves that time at 1, so the gap is exactly the case's value.
        r.s->lastEmitTime = 1.0f - c.fGap;
        r.Emit(8);
        const float aPush[] = {0, 0, 1, 1, 2, 2, 3, 3};
        for (LwInt32 i = 0; i < 8; ++i) {
            EXPECT_NEAR(r.At(i).z, r.Velocity(i).z * aPush[i] * c.fUnit, 1e-5f) << c.fInterval << " " << i;
        }
    }
}

TEST_F(LpPrtStdEmitTest, CirclesAndSpheresPlaceAndSendTheirParticles) {
    {
        AdvRig r(0x20001, 0x42);
        auto *c = LpPrtStdTestBlock<LpPrtAdvCircle>(r.e, PropAdvCircle);
        *c = {2.0f, 0.0f, 0.0f, 1, 0.0f};
        // Points along x on purpose: if the circle did not replace it, the particles would leave
        // with v.x = 2 and not v.z = 2. The speed is still the emitter's.
        r.s->direction = {1.0f, 0.0f, 0.0f};  // replaced by the circle's
        r.Emit(6);
        for (LwInt32 i = 0; i < 6; ++i) {
            const LwV3d p = r.At(i), v = r.Velocity(i);
            // Only the distance from the axis is checked, since the place around the circle is not
            // something the test fixes.
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-5f) << i;
            EXPECT_NEAR(v.x, 0.0f, 1e-5f) << i;
            EXPECT_NEAR(v.y, 0.0f, 1e-5f) << i;
            EXPECT_NEAR(v.z, 2.0f, 1e-4f) << i;
        }
    }
    {
        AdvRig r(0x30001, 0x42);
        *LpPrtStdTestBlock<LpPrtAdvSphere>(r.e, PropAdvSphere) = {3.0f, 0.0f, 1};
        r.Emit(6);
        for (LwInt32 i = 0; i < 6; ++i) {
            const LwV3d p = r.At(i), v = r.Velocity(i);
            // With a speed of 2 the dot product reaches length times 2, about 6 here, only when
            // the velocity is parallel to the position. Particles sent inwards would give about
            // -6.
            const float fDot = p.x * v.x + p.y * v.y + p.z * v.z;
            const float fLen = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            EXPECT_NEAR(fLen, 3.0f, 0.05f) << i;
            EXPECT_NEAR(fDot, fLen * 2.0f, 0.05f) << i;  // along the position, outwards
        }
    }
    {
        // Particles without a velocity still take the shape's point.
        AdvRig r(0x20001, 0x02);
        *LpPrtStdTestBlock<LpPrtAdvCircle>(r.e, PropAdvCircle) = {1.5f, 0.0f, 0.0f, 1, 0.0f};
        r.Emit(3);
        for (LwInt32 i = 0; i < 3; ++i) {
            const LwV3d p = r.At(i);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.5f, 1e-5f) << i;
        }
    }
}

// Checks each shape's payload size, a trip through the stream and a clone. The shape is a number
// in the upper bits, not a flag for each shape: 0x30001 is a sphere, not a point list together
// with a circle.
TEST_F(LpPrtStdEmitTest, ShapePayloadsRoundTripAndClonesRestartTheirPoints) {
    LpPrtAdvClassCreateParams p = {4, 1, 0, 0, 0};
    const struct {
        LwInt32 iFlags, iPayload;
    } aCases[] = {{0x10001, 20 + 48 + 48}, {0x20001, 20}, {0x30001, 12}};
    // The point list's 20 bytes are four integers before the points and one before the directions;
    // each array then adds 4 * 12 = 48. The circle has five fields of four bytes, the sphere
    // three.
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iFlags);
        AdvRig r(c.iFlags, 0x42, p);
        if (auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList)) {
            l->withDirections = 1;
            l->randomOrder = 1;
            l->nextIndex = 2;
            for (LwInt32 i = 0; i < 4; ++i) {
                l->points[i] = {float(i), 1.0f, 2.0f};
                l->directions[i] = {0.0f, float(i), 1.0f};
            }
        }
        if (auto *ci = LpPrtStdTestBlock<LpPrtAdvCircle>(r.e, PropAdvCircle)) {
            *ci = {1.0f, 0.5f, 0.25f, 7, 0.125f};  // a switch of 7 streams as 0
        }
        if (auto *sp = LpPrtStdTestBlock<LpPrtAdvSphere>(r.e, PropAdvSphere)) {
            *sp = {2.0f, 0.5f, 1};
        }
        LwInt32 iSize = 0;
        r.e->eClass->callBackSets[1].onStreamSize(r.a, r.e, &iSize);
        EXPECT_EQ(iSize, c.iPayload);
        const auto first = LpPrtStdTestAtomicBytes(r.a);
        LpAtomic *b = LpPrtStdTestReadAtomic(first);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(LpPrtStdTestCount(b), 1);
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(b);
        if (auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(e, PropAdvPointList)) {
            EXPECT_EQ(l->pointCount, 4);
            EXPECT_EQ(l->randomOrder, 1);
            EXPECT_EQ(l->points[3].x, 3.0f);
            EXPECT_EQ(l->directions[2].y, 2.0f);
        }
        if (auto *ci = LpPrtStdTestBlock<LpPrtAdvCircle>(e, PropAdvCircle)) {
            EXPECT_EQ(ci->withDirection, 0);
            EXPECT_EQ(ci->elevation, 0.125f);
        }
        if (auto *sp = LpPrtStdTestBlock<LpPrtAdvSphere>(e, PropAdvSphere)) {
            EXPECT_EQ(sp->withDirection, 1);
            EXPECT_EQ(sp->radiusVariation, 0.5f);
        }
        // The list holds pointers into its own block, so a plain copy of the block would leave the
        // clone reading the source's points, and dangling once the source is gone. The contents
        // are copied, the pointers are set anew, and the index starts again at 0 although the
        // source stands at 2.
        LpPrtStdEmitter *pClone = LpPrtStdEmitterClone(r.e);
        ASSERT_NE(pClone, nullptr);
        if (auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(pClone, PropAdvPointList)) {
            EXPECT_EQ(l->nextIndex, 0);
            EXPECT_EQ(l->points, reinterpret_cast<LwV3d *>(l + 1));  // its own block's
            EXPECT_EQ(l->points[2].x, 2.0f);
            EXPECT_EQ(l->directions[3].y, 3.0f);
        }
        LpPrtStdEmitterDestroy(pClone);
        LpPrtStdTestDestroy(b);
    }
}

TEST_F(LpPrtStdEmitTest, APointCountPastTheBlockIsRefused) {
    LpPrtAdvClassCreateParams p = {2, 0, 0, 0, 0};
    AdvRig r(0x10001, 0x42, p);
    // The block has room for two vectors, 24 bytes. Three points is the smallest count that would
    // run past it, needing 36, and -1 checks the lower end. The count comes from the stream, so it
    // has to be tested before any point is stored.
    for (const LwInt32 iCount : {3, 100, -1}) {
        const auto payload = LpTestSkinWritten([&](LwStream *s) {
            const LwInt32 aHead[4] = {iCount, 0, 0, 1};
            LwStreamWriteInt32(s, aHead, 16);
            // The negative count is caught before the conversion to size_t, which would otherwise
            // turn it into an enormous vector size.
            const std::vector<float> pts(size_t(iCount > 0 ? 3 * iCount : 0), 1.0f);
            if (!pts.empty()) {
                LwStreamWriteReal(s, pts.data(), LwUInt32(4 * pts.size()));
            }
            const LwInt32 iNone = 0;
            LwStreamWriteInt32(s, &iNone, 4);
        });
        LpPrtStdEmitter *pRead = LpPrtStdTestRead(payload, [&](LwStream *s) {
            return LpPrtAdvEmtPtListStreamReadCB(r.a, r.e, s);
        });
        EXPECT_EQ(pRead, iCount == 2 ? r.e : nullptr) << iCount;
    }
    // The two points the block holds without directions read back.
    const auto fits = LpTestSkinWritten([&](LwStream *s) {
        const LwInt32 aHead[4] = {2, 0, 0, 1};
        LwStreamWriteInt32(s, aHead, 16);
        const float aPts[6] = {1, 2, 3, 4, 5, 6};
        LwStreamWriteReal(s, aPts, 24);
        const LwInt32 iNone = 0;
        LwStreamWriteInt32(s, &iNone, 4);
    });
    EXPECT_EQ(LpPrtStdTestRead(fits, [&](LwStream *s) { return LpPrtAdvEmtPtListStreamReadCB(r.a, r.e, s); }), r.e);
    EXPECT_EQ(LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList)->points[1].z, 6.0f);
}

// Runs the setup on hand-made tables. The callbacks write through fixed structures, so a block
// shorter than its structure would let them write into its neighbour; setup has to refuse such a
// table by returning null.
TEST_F(LpPrtStdEmitTest, SetupsRefuseTablesTheirCallbacksWouldOverflow) {
    const struct {
        const char *m_pWhat;
        std::vector<LwInt32> codes, sizes;
        bool bOk;
    } aCases[] = {
        {"the standard layout", {0, 1, 6}, {72, 192, 72}, true},
        {"a standard block too small", {0, 1}, {72, 100}, false},
        {"no header first", {1, 0}, {192, 72}, false},
        {"a negative block", {0, 1, 0x7000}, {72, 192, -8}, false},
        {"a point list smaller than its head", {0, 1, PropAdvPointList}, {72, 192, 16}, false},
        {"a circle of its size", {0, 1, PropAdvCircle}, {72, 192, 20}, true},
    };
    for (const auto &c : aCases) {
        LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(LwInt32(c.codes.size()), c.codes.data(), c.sizes.data());
        ASSERT_NE(t, nullptr);
        LpPrtStdEClass *pc = LpPrtStdEClassCreate();
        LpPrtStdEClassSetPropTab(pc, t);
        // All rows carry the circle's number, yet the row with a short point list must be refused
        // too, and the first row passes without a circle block. The size checks thus follow the
        // codes in the table and not the id alone.
        pc->id = 0x20001;
        EXPECT_EQ(LpPrtAdvEClassStdSetupCB(pc) != nullptr, c.bOk) << c.m_pWhat;
        // A refused setup leaves the class with its caller, so it is destroyed the same way in
        // both outcomes. The second destroy gives up the test's own hold on the table.
        LpPrtStdEClassDestroy(pc);
        LpPrtStdPropTabDestroy(t);
    }
}

// The particle in the batch is on the circle in both runs. What differs is the tank's copy: with
// all bits of emitPieces set the shape must write its new position there as well, and with none
// set it must leave the entry alone.
TEST_F(LpPrtStdEmitTest, ShapesRewriteOnlyTheTankEntriesTheEmissionWrote) {
    for (const LwUInt32 uEmitPieces : {0xFFFFFFFFu, 0u}) {
        AdvRig r(0x20021, 0x42);
        *LpPrtStdTestBlock<LpPrtAdvCircle>(r.e, PropAdvCircle) = {2.0f, 0.0f, 0.0f, 0, 0.0f};
        r.s->maxParticles = 8;
        auto *t = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(r.e, PropEmitterTankLink);
        t->emitPieces = uEmitPieces;
        r.e->flags |= EmitterFlagTank;
        r.Emit(3);
        const LpPTankData &d = _lpPTankAtomicRecord(t->atomic)->data;
        for (LwInt32 i = 0; i < 3; ++i) {
            // Reads the tank's positions as a packed array, with entry i belonging to particle i
            // of the batch. This holds here because the tank starts out empty and one emission
            // fills it.
            const LwV3d got = static_cast<const LwV3d *>(d.position.data)[i];
            if (uEmitPieces) {
                EXPECT_EQ(got.x, r.At(i).x) << i;
                EXPECT_EQ(got.y, r.At(i).y) << i;
            } else {
                // Untouched by the shape: not on its circle.
                EXPECT_GT(std::fabs(std::sqrt(got.x * got.x + got.y * got.y) - 2.0f), 1e-3f) << i;
            }
        }
    }
}


// A round trip alone would pass if reader and writer swapped the same two fields. Starting from
// fixed bytes with distinct field values ties each field to its place in the payload.
TEST_F(LpPrtStdEmitTest, ShapePayloadsReadFromHandWrittenBytesFieldByField) {
    // Every field a different value, in payload order; each payload then
    // writes back to the same bytes.
    auto bytesOf = [](const std::vector<LwInt32> &words) {  // little-endian, as the streams
        // Shifts an unsigned copy and appends the low byte first, so the result does not depend on
        // the byte order of the machine: 2 becomes 02 00 00 00.
        std::vector<LwUInt8> b;
        for (const LwInt32 w : words) {
            for (LwInt32 k = 0; k < 4; ++k) {
                b.push_back(LwUInt8(LwUInt32(w) >> (8 * k)));
            }
        }
        return b;
    };
    // Copies the float's bytes instead of casting a pointer, which would break the language's
    // aliasing rules. The value's bit pattern can then stand among the integers of the payload.
    auto bits = [](float f) {
        LwInt32 i;
        std::memcpy(&i, &f, 4);
        return i;
    };
    const struct {
        LwInt32 iFlags;
        std::vector<LwInt32> payload;
    } aCases[] = {
        // count 2, with directions, random order, points, 2 points, directions, 2 directions
        {0x10001, {2, 1, 1, 1, bits(1), bits(2), bits(3), bits(4), bits(5), bits(6), 1, bits(-1), bits(-2), bits(-3),
                   bits(-4), bits(-5), bits(-6)}},
        // radius, variation, height, with direction, elevation
        {0x20001, {bits(1.5f), bits(0.25f), bits(3.0f), 1, bits(0.75f)}},
        // radius, variation, with direction
        {0x30001, {bits(2.5f), bits(0.5f), 1}},
    };
    // Two points with directions give the block room for four vectors, just what the first payload
    // fills.
    LpPrtAdvClassCreateParams p = {2, 1, 0, 0, 0};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iFlags);
        AdvRig r(c.iFlags, 0x42, p);
        auto *l = LpPrtStdTestBlock<LpPrtAdvPointList>(r.e, PropAdvPointList);
        if (l) {
            l->nextIndex = 1;  // not streamed: kept by a read
        }
        const std::vector<LwUInt8> bytes = bytesOf(c.payload);
        const LpPrtStdEClassCallBackSet &shape = r.e->eClass->callBackSets[1];
        ASSERT_EQ(LpPrtStdTestRead(bytes, [&](LwStream *s) { return shape.onStreamRead(r.a, r.e, s); }), r.e);
        if (l) {
            EXPECT_EQ(l->pointCount, 2);
            EXPECT_EQ(l->withDirections, 1);
            EXPECT_EQ(l->randomOrder, 1);
            EXPECT_EQ(l->nextIndex, 1);
            ASSERT_NE(l->points, nullptr);
            ASSERT_NE(l->directions, nullptr);
            // Flattened so that one index covers both arrays: the points run from 1 to 6 and the
            // directions from -1 to -6. The opposite signs show at once if one array was read into
            // the other.
            const float aPoints[] = {l->points[0].x, l->points[0].y, l->points[0].z,
                                     l->points[1].x, l->points[1].y, l->points[1].z};
            const float aDirections[] = {l->directions[0].x, l->directions[0].y, l->directions[0].z,
                                         l->directions[1].x, l->directions[1].y, l->directions[1].z};
            for (LwInt32 i = 0; i < 6; ++i) {
                EXPECT_EQ(aPoints[i], float(i + 1)) << i;
                EXPECT_EQ(aDirections[i], -float(i + 1)) << i;
            }
        }
        if (const auto *ci = LpPrtStdTestBlock<LpPrtAdvCircle>(r.e, PropAdvCircle)) {
            EXPECT_EQ(ci->radius, 1.5f);
            EXPECT_EQ(ci->radiusVariation, 0.25f);
            EXPECT_EQ(ci->height, 3.0f);
            EXPECT_EQ(ci->withDirection, 1);
            EXPECT_EQ(ci->elevation, 0.75f);
        }
        if (const auto *sp = LpPrtStdTestBlock<LpPrtAdvSphere>(r.e, PropAdvSphere)) {
            EXPECT_EQ(sp->radius, 2.5f);
            EXPECT_EQ(sp->radiusVariation, 0.5f);
            EXPECT_EQ(sp->withDirection, 1);
        }
        LwInt32 iSize = 0;
        // The announced size must match what the write callback then puts out; for the point list
        // that is 17 words, 68 bytes.
        shape.onStreamSize(r.a, r.e, &iSize);
        EXPECT_EQ(iSize, LwInt32(bytes.size()));
        EXPECT_EQ(LpTestSkinWritten([&](LwStream *s) { shape.onStreamWrite(r.a, r.e, s); }), bytes);
    }
}

// Sizes are 32-bit, and a count this large times its entry size does not fit: 0x7FFFFFFF points of
// 12 bytes need over 25 billion bytes. A wrapped product could look like a small valid block, so
// creation has to return null.
TEST_F(LpPrtStdEmitTest, ClassCountsPastThirtyTwoBitsMakeNoClass) {
    const LpPrtAdvClassCreateParams aParams[] = {
        {0x7FFFFFFF, 1, 0, 0, 0}, {0, 0, 0x7FFFFFFF, 0, 0}, {0, 0, 0, 0x10000000, 0}, {0, 0, 0, 0, 100000000}};
    for (const LpPrtAdvClassCreateParams &p : aParams) {
        // Each row has a single count that is not zero, so the sum identifies the row and cannot
        // itself overflow.
        SCOPED_TRACE(p.pointCount + p.colourKeyCount + p.sizeKeyCount + p.uvKeyCount);
        EXPECT_EQ(LpPrtAdvEClassStdCreate(0x11E01, &p), nullptr);
        if (p.pointCount == 0) {  // particles have no point list
            EXPECT_EQ(LpPrtAdvPClassStdCreate(0x1E42, &p), nullptr);
        }
    }
}

TEST_F(LpPrtStdEmitTest, ATableInBothOffsetCachesIsForgottenByBoth) {
    // A stream may name one table for an emitter class and a particle class.
    const LwInt32 aCodes[] = {0, 1}, aSizes[] = {72, 192};
    LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(2, aCodes, aSizes);
    ASSERT_NE(t, nullptr);
    LpPrtStdEClass *ec = LpPrtStdEClassCreate();
    LpPrtStdPClass *pc = LpPrtStdPClassCreate();
    LpPrtStdEClassSetPropTab(ec, t);
    LpPrtStdPClassSetPropTab(pc, t);
    // Gives up the test's own reference; the two classes now hold the table between them.
    LpPrtStdPropTabDestroy(t);
    // A bare emitter on the stack with only its classes filled in, which is enough for the offset
    // lookup. It is never registered or destroyed.
    LpPrtStdEmitter e = {};
    e.eClass = ec;
    e.pClass = pc;
    // One lookup fills both caches, and with a shared table both hold the same address.
    _lpPrtAdvEmitterGetPropOffset(&e);
    ASSERT_EQ(lpPrtAdvGlobals.cachedEmitterPropTab, t);
    ASSERT_EQ(lpPrtAdvGlobals.cachedParticlePropTab, t);
    LpPrtStdEClassDestroy(ec);
    LpPrtStdPClassDestroy(pc);  // the last reference: the table goes
    // The caches keep the address without a reference. Clearing only the first match would leave
    // the other pointing at freed memory, and a new table at that address could then be mistaken
    // for the cached one.
    EXPECT_EQ(lpPrtAdvGlobals.cachedEmitterPropTab, nullptr);
    EXPECT_EQ(lpPrtAdvGlobals.cachedParticlePropTab, nullptr);
}

}  // namespace
