// Standard particles: the attach and its globals, property tables (ids,
// sharing, append, offsets), the standard classes and the tables they
// refuse, emitters with their callback sets, batches and spares, the atomic
// emitter ring, clones, and the release of everything at engine close.
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "SceneLib/plugin/skin2/LpTestSkin.h"

namespace {

// GoogleTest builds a new fixture for each test, so each body starts on its own engine and may
// leave globals changed. The fatal assertion in SetUp keeps a body from running when the engine
// did not come up.
struct LpPrtStdTest : ::testing::Test {
    LpSkinTestEngine m_engine;
    void SetUp() override { ASSERT_TRUE(m_engine.Ready()); }
};

// Copies a raw array so that one comparison covers length and contents and prints both sides on
// failure. Nothing bounds n here, so it must not exceed what the table holds.
std::vector<LwInt32> PrtStdTestArray(const LwInt32 *p, LwInt32 n) { return std::vector<LwInt32>(p, p + n); }

TEST_F(LpPrtStdTest, AttachSetsTheGlobalsAndOpenTheScratchArrays) {
    const LpPrtStdGlobals &g = lpPrtStdGlobals;
    EXPECT_GE(g.engineExtOffset, 0);
    EXPECT_GE(g.atomicExtOffset, 0);
    EXPECT_GE(g.atomicStreamExtOffset, 0);
    EXPECT_EQ(g.readVersion, 0);
    EXPECT_EQ(g.embedClassesInStream, 1);
    EXPECT_EQ(LpPrtStdGlobalDataGetStreamEmbedded(), 1);
    // The advanced plug-in, attached after this one as the game attaches it,
    // takes the setup hooks, and its engine open the table hooks.
    EXPECT_EQ(g.eClassSetupHook, LpPrtAdvEClassStdSetupCB);
    EXPECT_EQ(g.pClassSetupHook, LpPrtAdvPClassStdSetupCB);
    EXPECT_EQ(g.propTabAfterReadHook, lpPrtAdvPropTabPostReadCBack);
    EXPECT_EQ(g.propTabBeforeFreeHook, lpPrtAdvPropTabDtorCBack);
    // No table is cached yet, and the sampled offsets hold -1, the lookups' answer for an absent
    // code. Zero would not do, since it is the offset of a first block.
    EXPECT_EQ(g.cachedEmitterPropTab, nullptr);
    EXPECT_EQ(g.emitterOffsets[6], -1);
    EXPECT_EQ(g.particleOffsets[7], -1);
    EXPECT_EQ(g.createScratchSize, 128);
    EXPECT_EQ(g.readScratchSize, 128);
    // The count is asserted before the entry is read, because indexing a map would quietly add a
    // default entry for a block that is not there.
    ASSERT_EQ(LwTestMemory::s_Live.count(g.createScratch), 1u);
    EXPECT_EQ(LwTestMemory::s_Live[g.createScratch].m_uHint, 0x1040130u);
    EXPECT_EQ(LpAtomicGetPluginOffset(lwID_PRTSTDPLUGIN), g.atomicExtOffset);
    LpPrtStdGlobalDataSetStreamEmbedded(0);
    EXPECT_EQ(LpPrtStdGlobalDataGetStreamEmbedded(), 0);
    // Registration is refused once the engine is open: the attach says so.
    EXPECT_FALSE(LpPrtStdPluginAttach());
}

TEST_F(LpPrtStdTest, TablesAreIdentifiedSharedAndAppended) {
    const LwInt32 aCodes[] = {0, 1}, aSizes[] = {72, 192};
    LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(2, aCodes, aSizes);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 0x430);
    EXPECT_EQ(t->referenceCount, 1);
    // Offsets are running sums with one entry more than there are codes: 0, then 72, then 72 + 192
    // = 264, the total size.
    EXPECT_EQ(PrtStdTestArray(t->offsets, 3), (std::vector<LwInt32>{0, 72, 264}));
    EXPECT_EQ(LwTestMemory::s_Live[t->storage].m_uHint, 0x30130u);
    EXPECT_EQ(LpPrtStdPropTabGetPropOffset(t, 1), 72);
    EXPECT_EQ(LpPrtStdPropTabGetPropOffset(t, 5), -1);
    EXPECT_EQ(LpPrtStdPropTabGetPropIndex(t, 1), 1);
    // No table holds no code: the lookups answer absent rather than read through null.
    EXPECT_EQ(LpPrtStdPropTabGetPropIndex(nullptr, 1), -1);
    EXPECT_EQ(LpPrtStdPropTabGetPropOffset(nullptr, 1), -1);
    EXPECT_EQ(LpPrtStdPropTabGet(0x430), t);
    // The same properties in another order are the same table.
    const LwInt32 aSwapped[] = {1, 0}, aSwappedSizes[] = {192, 72};
    EXPECT_EQ(LpPrtStdPropTabCreate(2, aSwapped, aSwappedSizes), t);
    // The count is 2 from the two creations alone: the lookup by id in between added no reference.
    // A creation that finds an existing table does add one, so it needs its own release.
    EXPECT_EQ(t->referenceCount, 2);

    // A size that is not a multiple of 4 never matches: two tables.
    const LwInt32 aOdd[] = {3}, aOddSize[] = {6};
    LpPrtStdPropertyTable *a = LpPrtStdPropTabCreate(1, aOdd, aOddSize);
    LpPrtStdPropertyTable *b = LpPrtStdPropTabCreate(1, aOdd, aOddSize);
    EXPECT_NE(a, b);
    // The table keeps both sizes: 6 is rounded up to 8 for the layout, and the size asked for
    // stays beside it.
    EXPECT_EQ(a->paddedSizes[0], 8);
    EXPECT_EQ(a->givenSizes[0], 6);
    // The newest of equal ids is found first.
    EXPECT_EQ(LpPrtStdPropTabGet(a->id), b);

    // Duplicates: a message per code, null, the table unchanged.
    const LwInt32 aMore[] = {1, 5}, aMoreSizes[] = {4, 32};
    // Puts other text in the diagnostic first, so that a message left from earlier cannot satisfy
    // the check below.
    _lwdbsprintf("-");
    // Code 5 is new and only code 1 clashes, yet the whole append is refused: no table is made
    // from the part that would fit.
    EXPECT_EQ(LpPrtStdPropTabAppend(t, 2, aMore, aMoreSizes), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Duplicate property [1] found.");
    EXPECT_EQ(t->propertyCount, 2);
    EXPECT_EQ(t->referenceCount, 2);
    const LwInt32 aNew[] = {5}, aNewSizes[] = {30};
    // An append that succeeds builds a separate table and leaves t with its two properties. The
    // size 30 is padded to 32, so the last offset is 264 + 32 = 296.
    LpPrtStdPropertyTable *c = LpPrtStdPropTabAppend(t, 1, aNew, aNewSizes);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PrtStdTestArray(c->codes, 3), (std::vector<LwInt32>{0, 1, 5}));
    EXPECT_EQ(PrtStdTestArray(c->offsets, 4), (std::vector<LwInt32>{0, 72, 264, 296}));
    EXPECT_EQ(t->propertyCount, 2);

    // The id in 32 bits with an arithmetic shift.
    const LwInt32 aNegative[] = {INT32_MIN}, aFour[] = {4};
    // The code has its sign bit set, so an arithmetic shift fills the top of the id with ones, as
    // expected here. A logical shift would leave those bits clear and give another id.
    LpPrtStdPropertyTable *n = LpPrtStdPropTabCreate(1, aNegative, aFour);
    EXPECT_EQ(LwUInt32(n->id), 0xFFE00020u);

    LwInt32 iCount = 0;
    LwInt32 *pCodes = nullptr, *pOffsets = nullptr, *pSizes = nullptr;
    EXPECT_EQ(LpPrtStdPropTabGetProperties(c, &iCount, &pCodes, &pOffsets, &pSizes), c);
    EXPECT_EQ(iCount, 3);
    // The sizes handed out are the padded ones: 32, not the 30 given to the append.
    EXPECT_EQ(pSizes[2], 32);
    EXPECT_EQ(LpPrtStdPropTabGetProperties(c, nullptr, nullptr, nullptr, nullptr), c);

    // Releases: the ring keeps the others; the last reference frees.
    EXPECT_EQ(LpPrtStdPropTabDestroy(nullptr), 0);
    // t is listed twice because two creations returned it, the second with its codes swapped. An
    // empty ring afterwards proves that the refused append and the lookups left no reference
    // behind.
    for (LpPrtStdPropertyTable *p : {t, t, a, b, c, n}) {
        EXPECT_EQ(LpPrtStdPropTabDestroy(p), 1);
    }
    EXPECT_EQ(lpPrtStdGlobals.propTabRing, nullptr);
}

TEST_F(LpPrtStdTest, StandardClassesLayTheirBlocksOutInTheirOrder) {
    LpPrtStdEClass *e = LpPrtStdEClassStdCreate(0x21);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(PrtStdTestArray(e->table->codes, 3), (std::vector<LwInt32>{0, 1, 6}));
    EXPECT_EQ(PrtStdTestArray(e->table->offsets, 3), (std::vector<LwInt32>{0, 72, 264}));
    // The block size is the last offset plus the last block: 264 + 72 = 336.
    EXPECT_EQ(e->blockSize, 336);
    EXPECT_EQ(e->id, 0x21);
    EXPECT_EQ(e->table->referenceCount, 1);  // the class's only
    EXPECT_EQ(e->callBackSetCount, 1);
    // Asking for the same flags again shares the class instead of building a second one, and adds
    // a reference that the loop at the end gives back.
    EXPECT_EQ(LpPrtStdEClassStdCreate(0x21), e);
    EXPECT_EQ(e->referenceCount, 2);
    // None of these three calls leaves a reference: e is released just twice below, once per
    // direct creation, and the ring is then empty.
    EXPECT_EQ(LpPrtStdEClassGet(0x21), e);
    EXPECT_EQ(LpPrtStdEClassGetByPropTab(e->table), e);
    EXPECT_EQ(LpPrtStdEClassStdCreateID(0x21), 0x21);

    // Every flag: header, then 1, 2, 3, 6, 8, 5, 4.
    LpPrtStdEClass *all = LpPrtStdEClassStdCreate(0x7F);
    EXPECT_EQ(PrtStdTestArray(all->table->codes, 8), (std::vector<LwInt32>{0, 1, 2, 3, 6, 8, 5, 4}));
    EXPECT_EQ(all->blockSize, 72 + 192 + 64 + 64 + 72 + 116 + 32 + 16);

    LpPrtStdPClass *p = LpPrtStdPClassStdCreate(0x46);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PrtStdTestArray(p->table->codes, 4), (std::vector<LwInt32>{0, 6, 1, 2}));
    // Particle codes are numbered apart from emitter codes: code 1 takes 12 bytes here, from 28 to
    // 40, against 192 in an emitter. The last block takes 32, which makes the 72 below.
    EXPECT_EQ(PrtStdTestArray(p->table->offsets, 4), (std::vector<LwInt32>{0, 16, 28, 40}));
    EXPECT_EQ(p->blockSize, 72);
    LpPrtStdPClass *pAll = LpPrtStdPClassStdCreate(0xFE);
    EXPECT_EQ(PrtStdTestArray(pAll->table->codes, 8), (std::vector<LwInt32>{0, 6, 1, 2, 3, 7, 5, 4}));

    for (LpPrtStdEClass *c : {e, e, all}) {
        EXPECT_EQ(LpPrtStdEClassDestroy(c), 1);
    }
    LpPrtStdPClassDestroy(p);
    LpPrtStdPClassDestroy(pAll);
    EXPECT_EQ(lpPrtStdGlobals.eClassRing, nullptr);
    EXPECT_EQ(lpPrtStdGlobals.propTabRing, nullptr);
}

TEST_F(LpPrtStdTest, TheStandardSetupRefusesTablesItsBlocksWouldOverflow) {
    // One table, given to both an emitter class and a particle class, with the answer expected
    // from each setup. Since the two sides read the same codes differently, one may accept what
    // the other refuses.
    struct Case {
        std::vector<LwInt32> m_Codes, m_Sizes;
        bool m_bEmitterOk, m_bParticleOk;
    };
    // In the second row code 1 has 128 bytes, short of an emitter's 192 but ample for a particle's
    // 12. In the fourth a header of 16 suits a particle, while an emitter needs 72. In the sixth
    // the emitter accepts code 7 because it has no standard block of that number.
    const Case aCases[] = {
        {{0, 1}, {72, 192}, true, true},
        {{0, 1}, {72, 128}, false, true},            // basics too small for an emitter
        {{1, 0}, {192, 72}, false, false},           // header not first
        {{0}, {16}, false, true},                    // a particle header only
        {{0, 0x1000001}, {72, 4}, true, true},       // another plug-in's code: its own business
        {{0, 7}, {72, 16}, true, false},             // particle matrix cut short
        {{}, {}, false, false},
    };
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.m_Codes.size() ? c.m_Codes.back() : -1);
        // The last row passes a count of zero, for which the vectors' data pointers may be null.
        LpPrtStdPropertyTable *t = LpPrtStdPropTabCreate(LwInt32(c.m_Codes.size()), c.m_Codes.data(),
                                                         c.m_Sizes.data());
        LpPrtStdEClass *e = LpPrtStdEClassSetPropTab(LpPrtStdEClassCreate(), t);
        LpPrtStdPClass *p = LpPrtStdPClassSetPropTab(LpPrtStdPClassCreate(), t);
        EXPECT_EQ(LpPrtStdEClassStdSetupCB(e) != nullptr, c.m_bEmitterOk);
        EXPECT_EQ(LpPrtStdPClassStdSetupCB(p) != nullptr, c.m_bParticleOk);
        // A refused setup must also leave the class without callbacks, so the count is checked as
        // well as the result.
        EXPECT_EQ(e->callBackSetCount, c.m_bEmitterOk ? 1 : 0);
        LpPrtStdEClassDestroy(e);
        LpPrtStdPClassDestroy(p);
        LpPrtStdPropTabDestroy(t);
    }
    // No table at all.
    LpPrtStdEClass *bare = LpPrtStdEClassCreate();
    // A null table is refused with a null result, so the call cannot be nested as in the loop
    // above; bare is kept in a variable to be released.
    EXPECT_EQ(LpPrtStdEClassSetPropTab(bare, nullptr), nullptr);
    EXPECT_EQ(LpPrtStdEClassStdSetupCB(bare), nullptr);
    LpPrtStdEClassDestroy(bare);
}

// Callback sets that log what ran; a set can be told to fail.
struct PrtStdLog {
    // Static because the logging callbacks are lambdas without captures, which is what lets them
    // become plain function pointers. The log outlives each test, so a test clears it before the
    // calls it wants to check.
    static inline std::vector<std::string> s_Calls;
    // The label whose callback is to fail. It stays in force until cleared, so a test must clear
    // it before it releases what it made.
    static inline std::string s_FailAt;
    // The call is recorded before the failure is decided, so a failing callback still appears in
    // the log.
    static LpPrtStdEmitter *Log(const char *pWhat, LpPrtStdEmitter *e) {
        s_Calls.push_back(pWhat);
        return s_FailAt == pWhat ? nullptr : e;
    }
    static LpPrtStdParticleBatch *LogBatch(const char *pWhat, LpPrtStdParticleBatch *b) {
        s_Calls.push_back(pWhat);
        return s_FailAt == pWhat ? nullptr : b;
    }
};

// Returns an emitter class with two callback sets, so that tests can see the order between sets
// and what happens when the second fails. The caller owns one reference.
LpPrtStdEClass *PrtStdLoggingClass() {
    LpPrtStdEClass *c = LpPrtStdEClassStdCreate(0x01);
    LpPrtStdEClassCallBackSet aSets[2] = {};
    aSets[0].onCreate = [](LpAtomic *, LpPrtStdEmitter *e, void *) { return PrtStdLog::Log("create 0", e); };
    aSets[0].onDestroy = [](LpAtomic *, LpPrtStdEmitter *e, void *) { return PrtStdLog::Log("destroy 0", e); };
    // The clone arrives as the data pointer and is what success returns; the emitter argument is
    // the one copied from.
    aSets[0].onClone = [](LpAtomic *, LpPrtStdEmitter *, void *pNew) {
        return PrtStdLog::Log("clone 0", static_cast<LpPrtStdEmitter *>(pNew));
    };
    aSets[1].onCreate = [](LpAtomic *, LpPrtStdEmitter *e, void *) { return PrtStdLog::Log("create 1", e); };
    aSets[1].onDestroy = [](LpAtomic *, LpPrtStdEmitter *e, void *) { return PrtStdLog::Log("destroy 1", e); };
    // The array ends with this function while the callbacks run later, so this relies on the class
    // keeping its own copy of the sets.
    LpPrtStdEClassSetCallBack(c, 2, aSets);
    return c;
}

// The particle counterpart, with one set. Its log entries tell when a batch starts and stops being
// live, which is not the same as when its memory is taken and freed.
LpPrtStdPClass *PrtStdLoggingParticles() {
    LpPrtStdPClass *c = LpPrtStdPClassStdCreate(0x02);
    LpPrtStdPClassCallBackSet set = {};
    set.onCreate = [](LpPrtStdEmitter *, LpPrtStdParticleBatch *b, void *) { return PrtStdLog::LogBatch("batch+", b); };
    set.onDestroy = [](LpPrtStdEmitter *, LpPrtStdParticleBatch *b, void *) { return PrtStdLog::LogBatch("batch-", b); };
    LpPrtStdPClassSetCallBack(c, 1, &set);
    return c;
}

TEST_F(LpPrtStdTest, EmittersRunTheirSetsAndAFailedCreationLeavesNothing) {
    LpPrtStdEClass *c = PrtStdLoggingClass();
    // Counted after the class exists, so that only blocks left over from the emitter would show as
    // a difference.
    const size_t uLive = LwTestMemory::s_Live.size();
    PrtStdLog::s_Calls.clear();
    PrtStdLog::s_FailAt = "create 1";
    EXPECT_EQ(LpPrtStdEmitterCreate(c, nullptr), nullptr);
    // Set 1 failed, so it is not asked to destroy; only set 0, which had succeeded, is undone.
    EXPECT_EQ(PrtStdLog::s_Calls, (std::vector<std::string>{"create 0", "create 1", "destroy 0"}));
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    EXPECT_EQ(c->referenceCount, 1);

    PrtStdLog::s_FailAt.clear();
    PrtStdLog::s_Calls.clear();
    LpPrtStdEmitter *e = LpPrtStdEmitterCreate(c, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->eClass, c);
    EXPECT_EQ(c->referenceCount, 2);
    EXPECT_EQ(e->next, e);
    EXPECT_EQ(LwTestMemory::s_Live[e].m_uSize, size_t(c->blockSize) + 72);
    // The properties after the header start cleared.
    const auto *pBasics = reinterpret_cast<const LwUInt8 *>(e) + LpPrtStdPropTabGetPropOffset(c->table, 1);
    EXPECT_EQ(std::vector<LwUInt8>(pBasics, pBasics + 192), std::vector<LwUInt8>(192, 0));
    // A destroy callback that fails keeps the emitter.
    PrtStdLog::s_FailAt = "destroy 1";
    // Set 0 has already run its destroy callback by the time set 1 fails. The next attempt starts
    // again from set 0, as the log below shows, so a destroy callback may run twice for one
    // emitter.
    EXPECT_EQ(LpPrtStdEmitterDestroy(e), 0);
    PrtStdLog::s_FailAt.clear();
    PrtStdLog::s_Calls.clear();
    EXPECT_EQ(LpPrtStdEmitterDestroy(e), 1);
    EXPECT_EQ(PrtStdLog::s_Calls, (std::vector<std::string>{"destroy 0", "destroy 1"}));
    EXPECT_EQ(c->referenceCount, 1);
    LpPrtStdEClassDestroy(c);
}

TEST_F(LpPrtStdTest, BatchesComeFromTheSparesBeforeNewOnesAreMade) {
    LpPrtStdEClass *c = PrtStdLoggingClass();
    LpPrtStdPClass *p = PrtStdLoggingParticles();
    LpPrtStdEmitter *e = LpPrtStdEmitterCreate(c, nullptr);
    EXPECT_EQ(LpPrtStdEmitterSetPClass(e, nullptr, 4), nullptr);
    ASSERT_EQ(LpPrtStdEmitterSetPClass(e, p, 4), e);
    EXPECT_EQ(p->referenceCount, 2);

    PrtStdLog::s_Calls.clear();
    LpPrtStdParticleBatch *a = LpPrtStdEmitterNewParticleBatch(e);
    LpPrtStdParticleBatch *b = LpPrtStdEmitterNewParticleBatch(e);
    ASSERT_TRUE(a && b);
    // A batch is one allocation: 32 bytes of header, then room for four particles of the class's
    // block size, which is why the data offset below is 32.
    EXPECT_EQ(LwTestMemory::s_Live[a].m_uSize, size_t(p->blockSize) * 4 + 32);
    EXPECT_EQ(a->dataOffset, 32);
    EXPECT_EQ(a->maxParticles, 4);
    EXPECT_EQ(a->pClass, p);
    EXPECT_EQ(e->liveBatches, b);  // the last; its next is the first
    EXPECT_EQ(b->next, a);

    // Retire a as an update would: out of the live ring, destroy callbacks run, into the spares.
    a->numParticles = 3;
    a->firstNew = -1;
    // Closing b on itself takes a out only because the ring has exactly two members.
    b->next = b;
    e->liveBatches = b;
    // Runs the destroy callbacks but keeps the memory, since a goes on to be used as a spare.
    _lpPrtStdParticleBatchDtor(a);
    a->next = a;
    e->spareBatches = a;
    PrtStdLog::s_Calls.clear();
    LpPrtStdParticleBatch *again = LpPrtStdEmitterNewParticleBatch(e);
    EXPECT_EQ(again, a);
    EXPECT_EQ(e->spareBatches, nullptr);
    EXPECT_EQ(a->numParticles, 0);
    EXPECT_EQ(a->firstNew, 0);
    // A reused batch gets its create callbacks again, to match the destroy callbacks run at
    // retirement, and goes to the end of the live ring like a new one.
    EXPECT_EQ(PrtStdLog::s_Calls, (std::vector<std::string>{"batch+"}));
    EXPECT_EQ(e->liveBatches, a);

    LwInt32 iVisited = 0;
    LpPrtStdEmitterForAllParticleBatch(
        e,
        [](LpPrtStdEmitter *, LpPrtStdParticleBatch *pBatch, void *pData) {
            ++*static_cast<LwInt32 *>(pData);
            return pBatch;
        },
        &iVisited);
    EXPECT_EQ(iVisited, 2);

    // Changing the particle class frees the batches; the live ones run their destroy callbacks.
    LpPrtStdParticleBatch *spare = LpPrtStdParticleBatchCreate(p, 2);
    spare->next = spare;
    e->spareBatches = spare;
    PrtStdLog::s_Calls.clear();
    LpPrtStdPClass *q = LpPrtStdPClassStdCreate(0x04);
    LpPrtStdEmitterSetPClass(e, q, 8);
    // Three batches are freed but two entries appear: a and b were live, while the spare goes
    // without a callback.
    EXPECT_EQ(PrtStdLog::s_Calls, (std::vector<std::string>{"batch-", "batch-"}));
    EXPECT_EQ(e->liveBatches, nullptr);
    EXPECT_EQ(e->spareBatches, nullptr);
    // The emitter gave up its reference to p when it took q, which leaves the test's own.
    EXPECT_EQ(p->referenceCount, 1);
    EXPECT_EQ(LpPrtStdParticleBatchDestroy(nullptr), 0);
    LpPrtStdEmitterDestroy(e);
    LpPrtStdPClassDestroy(q);
    LpPrtStdPClassDestroy(p);
    LpPrtStdEClassDestroy(c);
}

TEST_F(LpPrtStdTest, AtomicsKeepARingOfEmittersThatGoesWithThem) {
    LpPrtStdEClass *c = PrtStdLoggingClass();
    LpPrtStdPClass *p = PrtStdLoggingParticles();
    // Both classes already exist here, so the count can be compared again below before they are
    // released.
    const size_t uLive = LwTestMemory::s_Live.size();
    LpAtomic *pAtomic = LpAtomicCreate();
    EXPECT_FALSE(LpAtomicIsParticleEmitter(pAtomic));
    LpPrtStdEmitter *first = LpPrtStdEmitterCreate(c, nullptr);
    LpPrtStdEmitter *second = LpPrtStdEmitterCreate(c, nullptr);
    LpPrtStdEmitterSetPClass(second, p, 3);
    // Only the second emitter has a particle class and a live batch, so the clones and the release
    // cover an emitter with particles and one without.
    LpPrtStdEmitterNewParticleBatch(second);
    second->flags = 0x42;
    LpPrtStdAtomicAddEmitter(pAtomic, first);
    LpPrtStdAtomicAddEmitter(pAtomic, second);
    EXPECT_TRUE(LpAtomicIsParticleEmitter(pAtomic));
    // The atomic points at the emitter added last, whose next is the first, so adding at the end
    // needs no walk. Visits start from that next and thus follow the order of adding.
    EXPECT_EQ(LpPrtStdAtomicGetEmitter(pAtomic), second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->atomic, pAtomic);

    std::vector<LpPrtStdEmitter *> visited;
    EXPECT_EQ(LpPrtStdAtomicForAllEmitter(
                  pAtomic,
                  [](LpAtomic *, LpPrtStdEmitter *pEmitter, void *pData) {
                      static_cast<std::vector<LpPrtStdEmitter *> *>(pData)->push_back(pEmitter);
                      return pEmitter;
                  },
                  &visited),
              pAtomic);
    EXPECT_EQ(visited, (std::vector<LpPrtStdEmitter *>{first, second}));
    // A callback that returns null makes the whole visit answer null instead of the atomic.
    EXPECT_EQ(LpPrtStdAtomicForAllEmitter(
                  pAtomic, [](LpAtomic *, LpPrtStdEmitter *, void *) -> LpPrtStdEmitter * { return nullptr; }, nullptr),
              nullptr);

    // A copied atomic gets clones of every emitter, without particles.
    PrtStdLog::s_Calls.clear();
    LpAtomic *pCopy = LpAtomicClone(pAtomic);
    ASSERT_NE(pCopy, nullptr);
    LpPrtStdEmitter *last = LpPrtStdAtomicGetEmitter(pCopy);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last, second);
    EXPECT_EQ(last->atomic, pCopy);
    EXPECT_EQ(last->flags, 0x42u);
    EXPECT_EQ(last->pClass, p);
    EXPECT_EQ(last->maxParticlesPerBatch, 3);
    EXPECT_EQ(last->liveBatches, nullptr);
    EXPECT_EQ(last->next->atomic, pCopy);
    EXPECT_NE(last->next, last);
    // Counted rather than compared as a list, so the check does not depend on what else cloning
    // logs or in what order.
    EXPECT_EQ(std::count(PrtStdLog::s_Calls.begin(), PrtStdLog::s_Calls.end(), "clone 0"), 2);

    // Destroying an atomic destroys its emitters and their batches.
    PrtStdLog::s_Calls.clear();
    LpAtomicDestroy(pAtomic);
    // Two destroy entries for each emitter, and a single batch entry for the one live batch, which
    // the second emitter held.
    EXPECT_EQ(PrtStdLog::s_Calls,
              (std::vector<std::string>{"destroy 0", "destroy 1", "batch-", "destroy 0", "destroy 1"}));
    LpAtomicDestroy(pCopy);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LpPrtStdPClassDestroy(p);
    LpPrtStdEClassDestroy(c);
}

// Uses no fixture, because the engine has to close inside the body: the inner scope ends it, and
// the checks after it look at what is left.
TEST(LpPrtStdEngine, CloseReleasesEveryClassAndTableStillHeld) {
    {
        LpSkinTestEngine engine;
        ASSERT_TRUE(engine.Ready());
        // The references taken in this scope are left unreleased on purpose, the class with two of
        // them, so closing must free things whatever their counts.
        LpPrtStdEClass *e = LpPrtStdEClassStdCreate(0x21);
        LpPrtStdEClassStdCreate(0x21);
        LpPrtStdPClassStdCreate(0x46);
        const LwInt32 aCodes[] = {9}, aSizes[] = {4};
        LpPrtStdPropTabCreate(1, aCodes, aSizes);
        // The size is a multiple of 4, so this finds the table just made and leaves it with two
        // references.
        LpPrtStdPropTabCreate(1, aCodes, aSizes);
        // A larger request grows the scratch array.
        std::vector<LwInt32> codes(100), sizes(100, 4);
        for (LwInt32 i = 0; i < 100; ++i) {
            codes[size_t(i)] = i;
        }
        EXPECT_NE(LpPrtStdPropTabCreate(100, codes.data(), sizes.data()), nullptr);
        // A hundred codes of 4 bytes each need 400 bytes, more than the 128 the array starts with.
        EXPECT_EQ(lpPrtStdGlobals.createScratchSize, 400);
        EXPECT_NE(e, nullptr);
    }
    // Stricter than the counts compared in the tests above: after closing, no tracked block at all
    // may remain.
    EXPECT_TRUE(LwTestMemory::s_Live.empty());
    EXPECT_EQ(lpPrtStdGlobals.eClassRing, nullptr);
    EXPECT_EQ(lpPrtStdGlobals.propTabRing, nullptr);
    EXPECT_EQ(lpPrtStdGlobals.createScratch, nullptr);
}

}  // namespace
