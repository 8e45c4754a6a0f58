/*
 * Checks animated node matrices against a double-precision reference computed here, and probes
 * edge cases such as bad node flags, malformed extension chunks and hierarchies moved between
 * frames. The fixture builds a small skeleton, writes it to a memory stream, destroys it and reads
 * it back, so its tests run on a skeleton that has been through the stream. The bare tests each
 * start an engine before anything else, so that it outlives whatever they create. Two of them also
 * compare the number of live allocations, to show that each object was freed exactly as its owner
 * went.
 */
#include "SceneLib/plugin/hanim/LpHAnim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// Double-precision reference of one node's local matrix: slerp, lerp, and
// the unit quaternion's rotation.
struct DMat {
    // Rows are right, up, at and position; the fourth column is left out, being 0, 0, 0, 1 by
    // convention.
    double m[4][3];
};

// Follows the same steps as the scheme's interpolation but with the standard library's
// trigonometry, so the two share no arithmetic. The key times must differ, as nothing here guards
// the division.
DMat Reference(const TestKey &a, const TestKey &b, double time) {
    double u = (time - a.time) / (b.time - a.time);
    double qa[4] = {a.q.imaginaryPart.x, a.q.imaginaryPart.y, a.q.imaginaryPart.z, a.q.realPart};
    double qb[4] = {b.q.imaginaryPart.x, b.q.imaginaryPart.y, b.q.imaginaryPart.z, b.q.realPart};
    double c = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    if (c < 0) {
        for (double &v : qb) {
            v = -v;
        }
        c = -c;
    }
    double wa = 1 - u, wb = u;
    // The limit has to match the one in _lpHAnimSlerp, or the two sides would weigh nearly equal
    // rotations differently.
    if (c < 0.999) {
        double th = std::acos(c);
        wa = std::sin((1 - u) * th) / std::sin(th);
        wb = std::sin(u * th) / std::sin(th);
    }
    double x = wa * qa[0] + wb * qb[0], y = wa * qa[1] + wb * qb[1], z = wa * qa[2] + wb * qb[2],
           w = wa * qa[3] + wb * qb[3];
    // Written for row vectors: a quarter turn about z has z = w = 0.7071, so the first row becomes
    // (0, 1, 0) and the x axis goes to y.
    DMat r = {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
               {2 * (x * y - w * z), 1 - 2 * (z * z + x * x), 2 * (y * z + w * x)},
               {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (y * y + x * x)},
               {a.t.x + (b.t.x - a.t.x) * u, a.t.y + (b.t.y - a.t.y) * u, a.t.z + (b.t.z - a.t.z) * u}}};
    return r;
}

DMat ToD(const LwMatrixTag &a) {
    return {{{a.right.x, a.right.y, a.right.z}, {a.up.x, a.up.y, a.up.z}, {a.at.x, a.at.y, a.at.z},
             {a.pos.x, a.pos.y, a.pos.z}}};
}

// With row vectors a applies first and b second, so a node's local matrix goes on the left and its
// parent's on the right. Only the position row adds b's position: moving by (1, 0, 0) and then by
// (0, 2, 0) gives (1, 2, 0).
DMat Mul(const DMat &a, const DMat &b) {
    DMat o;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            o.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0);
        }
    }
    return o;
}

// The tolerance is absolute and leaves room for single-precision rounding and the table square
// root.
void ExpectNear(const LwMatrixTag &got, const DMat &want, const std::string &what) {
    DMat g = ToD(got);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(g.m[i][j], want.m[i][j], 1e-5) << what << " [" << i << "][" << j << "]";
        }
    }
}

Bytes WriteFrames(LwFrame *pRoot) {
    lwFrameList list;
    _lwFrameListInitialize(&list, pRoot);
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    _lwFrameListStreamWrite(&list, s);
    _lwFrameListDeinitialize(&list);
    // Closing the stream hands its buffer over through mem; it is copied and then has to be freed
    // here.
    LwMemory mem = {nullptr, 0};
    LwStreamClose(s, &mem);
    Bytes b(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return b;
}

// The bytes are taken by value because LwMemory wants a writable pointer, and they must stay alive
// until the stream is closed. On success the caller keeps the filled list and has to deinitialize
// it.
LwFrame *ReadFrames(Bytes b, lwFrameList *pList) {
    LwMemory mem = {b.data(), LwUInt32(b.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    bool ok = LwStreamFindChunk(s, lwID_FRAMELIST, nullptr, nullptr) && _lwFrameListStreamRead(s, pList);
    LwStreamClose(s, nullptr);
    return ok ? pList->frames[0] : nullptr;
}

constexpr LwInt32 kIds[3] = {10, 20, 30};
// Node 1 saves node 0 as the parent and its own pop brings it back, so node 2 hangs from node 0 as
// well instead of from node 1.
constexpr LwInt32 kFlags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};  // a root with two leaves

// P (the base frame's parent) -> R (base, node 10) -> A (20), B (30).
class LpHAnimTest : public ::testing::Test {
protected:
    LtAnimTestEngine m_engine;
    // The keys as they were generated. Playing can negate rotations inside the animation, so the
    // reference works from this copy.
    std::vector<TestKey> m_keys;
    LtAnimAnimation *m_pAnim = nullptr;
    lwFrameList m_list = {nullptr, 0};
    LwFrame *P = nullptr, *R = nullptr, *A = nullptr, *B = nullptr;
    LpHAnimHierarchy *H = nullptr;

    void SetUp() override {
        ASSERT_TRUE(m_engine.Ready());
        // The fixed seed gives the same keys on each run, so a failure can be repeated.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int step = 0; step < 3; ++step) {
            for (int n = 0; n < 3; ++n) {
                // Adding 1.5 keeps the z part of the axis at 0.5 or more, so the axis can't have
                // zero length.
                LtQuat q = AxisAngle(u(rng), u(rng), u(rng) + 1.5f, u(rng) * 170.0f);
                if (step == 2 && n == 1) {
                    // Key 7 becomes the negative of key 4, the same node's key one step earlier.
                    // Their dot product is -1, which forces the sign flip when time passes 1.
                    LtQuatNegate(&q, &m_keys[size_t(3 + n)].q);  // the same rotation, the opposite sign
                }
                // Keys are ordered by time and then by node, each naming the same node's previous
                // key: step 2 of node 1 names (2 - 1) * 3 + 1 = 4, and the first step names none.
                m_keys.push_back({step == 0 ? -1 : (step - 1) * 3 + n, float(step), q, {u(rng), u(rng), u(rng)}});
            }
        }
        m_pAnim = StandardAnimation(m_keys, 2.0f);

        LwFrame *p = LwFrameCreate(), *r = LwFrameCreate(), *a = LwFrameCreate(), *b = LwFrameCreate();
        LwV3d axis = {0, 0, 1}, t = {0.5f, -0.25f, 0.125f};
        LwFrameRotate(p, &axis, 30, lwCOMBINEREPLACE);
        LwFrameTranslate(p, &t, lwCOMBINEPOSTCONCAT);
        LwFrameAddChild(p, r);
        // The order in which the leaves are added decides which is the first child after the read,
        // and A and B are picked by that position below; the id check on A catches a mix-up.
        LwFrameAddChild(r, b);
        LwFrameAddChild(r, a);
        LpHAnimFrameSetID(r, 10);
        LpHAnimFrameSetID(a, 20);
        LpHAnimFrameSetID(b, 30);
        LpHAnimFrameSetHierarchy(r, LpHAnimHierarchyCreate(3, kFlags, kIds, 0, 36));
        Bytes bytes = WriteFrames(p);
        // The original skeleton goes before the copy is read, so no test can pass by way of the
        // old frames.
        LwFrameDestroyHierarchy(p);
        _lwFrameSyncDirty();

        ASSERT_NE(P = ReadFrames(bytes, &m_list), nullptr);
        R = m_list.frames[1];
        A = R->firstChild->nextSibling;  // reading reverses siblings
        B = R->firstChild;
        ASSERT_EQ(LpHAnimFrameGetID(A), 20);
        H = LpHAnimFrameGetHierarchy(R);
        ASSERT_NE(H, nullptr);
        // The stream carries node ids but no frame links; attaching fills them in, which the tests
        // of updated frames rely on.
        LpHAnimHierarchyAttach(H);
        ASSERT_TRUE(LpHAnimHierarchySetCurrentAnim(H, m_pAnim));
    }
    void TearDown() override {
        // P is still null when SetUp stopped early. The frames go before the animation because the
        // hierarchy, whose interpolator plays it, is destroyed along with its base frame.
        if (P) {
            LwFrameDestroyHierarchy(P);
        }
        _lwFrameListDeinitialize(&m_list);
        _lwFrameSyncDirty();
        LtAnimAnimationDestroy(m_pAnim);
    }
    DMat Local(int node, double time) const {
        // Picks the two keys around a time from 0 to 2: node 2 at 1.25 uses keys 3 + 2 = 5 and 8.
        int step = time < 1 ? 0 : 1;
        return Reference(m_keys[size_t(step * 3 + node)], m_keys[size_t(step * 3 + 3 + node)], time);
    }
};

TEST_F(LpHAnimTest, StreamedSkeletonAnimatesLikeTheReference) {
    EXPECT_EQ(H->nodeCount, 3);
    EXPECT_EQ(H->interpolator->maxInterpolatedSize, 48);  // stored as 36
    EXPECT_EQ(H->nodes[2].flags, hAnimNodePop);
    EXPECT_EQ(H->nodes[1].frame, A);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(H->matrices) % 16, 0u);
    double time = 0;
    // The running times are 0.3, 0.75, 1.25 and 1.9: two samples in each key interval, with the
    // third step crossing the key at time 1.
    for (float step : {0.3f, 0.45f, 0.5f, 0.65f}) {
        time += step;
        LpHAnimHierarchyAddAnimTime(H, step);
        ASSERT_TRUE(LpHAnimHierarchyUpdateMatrices(H));
        // The parent's hierarchy is dirty after the read: W is P's local matrix.
        DMat w = ToD(P->localMatrix);
        DMat m0 = Mul(Local(0, time), w);
        ExpectNear(H->matrices[0], m0, "node 0 at " + std::to_string(time));
        ExpectNear(H->matrices[1], Mul(Local(1, time), m0), "node 1 at " + std::to_string(time));
        ExpectNear(H->matrices[2], Mul(Local(2, time), m0), "node 2 at " + std::to_string(time));
    }
    // Node 1's third key had the opposite sign: it was negated in place.
    const LtQuat &now = static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(m_pAnim, 7))->rotation, &was = m_keys[7].q;
    // For unit quaternions a dot product near -1 means that the stored key is now the negative of
    // the generated one.
    EXPECT_LT(now.imaginaryPart.x * was.imaginaryPart.x + now.imaginaryPart.y * was.imaginaryPart.y +
                  now.imaginaryPart.z * was.imaginaryPart.z + now.realPart * was.realPart,
              -0.99f);
}

TEST_F(LpHAnimTest, LinkedFramesGetMatricesAsTheFlagsSay) {
    LpHAnimHierarchyAddAnimTime(H, 0.5f);
    for (LwInt32 flags : {LwInt32(hAnimHierarchyUpdateLocal), LwInt32(hAnimHierarchyUpdateWorld),
                          hAnimHierarchyUpdateWorld | hAnimHierarchyLocalSpace}) {
        SCOPED_TRACE(flags);
        // Starts each round with the dirty frames synchronised, so the frame flags checked below
        // come from this round's update.
        _lwFrameSyncDirty();
        LpHAnimHierarchySetFlags(H, flags);
        DMat w = ToD(*LwFrameGetLTM(P));
        ASSERT_TRUE(LpHAnimHierarchyUpdateMatrices(H));
        bool local = flags & hAnimHierarchyLocalSpace;
        // In local space node 0 leaves out the transform of the base frame's parent, so the node
        // matrices are relative to P.
        DMat m0 = local ? Local(0, 0.5) : Mul(Local(0, 0.5), w);
        ExpectNear(H->matrices[0], m0, "node 0");
        if (flags == hAnimHierarchyUpdateLocal) {
            ExpectNear(A->localMatrix, Local(1, 0.5), "A local");
            EXPECT_EQ(A->object.internalFlags & 0x0C, 0x0C);
            EXPECT_EQ(LwFrameDirty(P), 3);
        } else {
            DMat a = Mul(Local(1, 0.5), m0);
            // The linked frame gets a true world matrix in both world modes; in local space the
            // parent's transform, absent from the node matrices, has to be multiplied in.
            ExpectNear(A->worldMatrix, local ? Mul(a, w) : a, "A world");
            // Bit 0x04, which the local mode sets on A, stays clear when the update has written
            // the world matrix itself.
            EXPECT_EQ(A->object.internalFlags & 0x0C, 0x08);
            EXPECT_EQ(P->object.internalFlags & 0x03, 0x02);  // listed for its objects only
        }
    }
}

TEST_F(LpHAnimTest, SubHierarchies) {
    LpHAnimHierarchyAddAnimTime(H, 0.5f);
    LpHAnimHierarchyUpdateMatrices(H);
    // Copied by value, because the matrix itself is zeroed further down.
    LwMatrixTag before = H->matrices[2];
    struct Row {
        LwInt32 first, count, rootParent;
    };
    // Starting at the root takes all three nodes and has no parent in the main; starting at either
    // leaf takes that leaf alone, with the main's node 0 as its parent.
    for (Row row : {Row{0, 3, -1}, Row{1, 1, 0}, Row{2, 1, 0}}) {
        SCOPED_TRACE(row.first);
        LpHAnimHierarchy *sub = LpHAnimHierarchyCreateSubHierarchy(H, row.first, 0, -1);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->nodeCount, row.count);
        EXPECT_EQ(sub->rootParentIndex, row.rootParent);
        // The sub-hierarchy points into the main's matrix array instead of having its own, so the
        // main must outlive it.
        EXPECT_EQ(sub->matrices, H->matrices + row.first);
        EXPECT_EQ(sub->flags & hAnimHierarchySubHierarchy, hAnimHierarchySubHierarchy);
        LpHAnimHierarchyDestroy(sub);
    }
    EXPECT_EQ(LpHAnimFrameGetHierarchy(R), H);  // a sub-hierarchy on the base frame leaves it alone
    // A sub-hierarchy playing the main's keys rebuilds node 2 on the main's node 0.
    LpHAnimHierarchy *sub = LpHAnimHierarchyCreateSubHierarchy(H, 2, 0, -1);
    // No animation is set on this sub-hierarchy, so it gets its scheme and its interpolated
    // keyframe by hand. The main's node 2 is its node 0.
    LtAnimInterpolatorSetKeyFrameCallBacks(sub->interpolator, 1);
    std::memcpy(_ltAnimInterpolatorFrame(sub->interpolator, 0), _ltAnimInterpolatorFrame(H->interpolator, 2), 48);
    // Zeroed so that the right matrix afterwards can only come from the sub-hierarchy's update,
    // which takes its parent from the main's matrix 0.
    std::memset(&H->matrices[2], 0, sizeof(LwMatrixTag));
    LpHAnimHierarchyUpdateMatrices(sub);
    ExpectNear(H->matrices[2], ToD(before), "node 2 through the sub-hierarchy");
    LpHAnimHierarchyDestroy(sub);
}

TEST_F(LpHAnimTest, ClonedFramesGetHierarchiesOfTheirOwn) {
    LwFrame *copy = LwFrameCloneHierarchy(P);
    ASSERT_NE(copy, nullptr);
    LwFrame *copyR = copy->firstChild;
    LpHAnimHierarchy *h = LpHAnimFrameGetHierarchy(copyR);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, H);
    EXPECT_EQ(h->baseFrame, copyR);
    EXPECT_EQ(h->nodeCount, 3);
    EXPECT_EQ(h->interpolator->maxInterpolatedSize, 48);
    EXPECT_EQ(h->nodes[1].id, 20);
    // A cloned hierarchy starts without frame links; it has to be attached before it can update
    // the cloned frames.
    EXPECT_EQ(h->nodes[1].frame, nullptr);
    EXPECT_EQ(LpHAnimFrameGetID(copyR->firstChild), 20);  // children come out reversed
    LwFrameDestroyHierarchy(copy);  // takes its hierarchy along; the source keeps its own
    EXPECT_EQ(LpHAnimFrameGetHierarchy(R), H);
}

TEST(LpHAnimBare, UnplayedAndMalformedHierarchies) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    // No base frame, no animation: zeroed keys give identity, the world base is identity.
    LpHAnimHierarchy *h = LpHAnimHierarchyCreate(2, nullptr, nullptr, 0, 48);
    LpHAnimHierarchyUpdateMatrices(h);
    ExpectNear(h->matrices[1], DMat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}, "unplayed");
    LpHAnimHierarchyDestroy(h);
    // Too many pushes, then more pops than pushes: reported, nothing read outside the stack.
    struct Row {
        const char *what;
        std::vector<LwInt32> flags;
    };
    // The stack has room for 31 pushes beyond its base entry, so 40 overrun it, while the five
    // pops have no push to match.
    const Row rows[] = {{"40 pushes", std::vector<LwInt32>(40, hAnimNodePush)},
                        {"a pop first", std::vector<LwInt32>(5, hAnimNodePop)}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each bad list is walked both with and without a matrix array, as both updates have to
        // stay inside the stack.
        for (LwInt32 f : {0, LwInt32(hAnimHierarchyNoMatrices)}) {
            h = LpHAnimHierarchyCreate(LwInt32(row.flags.size()), row.flags.data(), nullptr, f, 48);
            // Overwrites the last diagnostic, so the message checked below can't be left over from
            // an earlier round.
            _lwdbsprintf("-");
            // Bad flags are reported through the diagnostic only; the update still returns true.
            EXPECT_TRUE(LpHAnimHierarchyUpdateMatrices(h));
            EXPECT_STREQ(_lwdbGetDiagnostic(), "Invalid hierarchy node flags.");
            LpHAnimHierarchyDestroy(h);
        }
    }
    // An animation the interpolator cannot hold is refused through the wrapper.
    h = LpHAnimHierarchyCreate(3, nullptr, nullptr, 0, 48);
    LtQuat id = {{0, 0, 0}, 1};
    // The two keys form a single chain, the second naming the first, while the hierarchy has three
    // nodes.
    LtAnimAnimation *a = StandardAnimation({{-1, 0, id, {0, 0, 0}}, {0, 1, id, {1, 0, 0}}}, 1.0f);
    EXPECT_FALSE(LpHAnimHierarchySetCurrentAnim(h, a));
    // A refused animation still belongs to the caller.
    LtAnimAnimationDestroy(a);
    LpHAnimHierarchyDestroy(h);
}

const DMat kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// A hierarchy given to a second frame has that frame as its only base: the
// first no longer names it, so however the two frames and the hierarchy go,
// none is reached after it was freed.
TEST(LpHAnimBare, AHierarchyMovedToAnotherFrameLeavesTheFirst) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    struct Row {
        const char *what;
        bool destroyHierarchyFirst, newFrameFirst;
    };
    for (const Row &row : {Row{"the new frame first", false, true}, Row{"the old frame first", false, false},
                           Row{"the hierarchy first", true, false}}) {
        SCOPED_TRACE(row.what);
        // Taken after the engine has started, so that only what this round allocates is counted.
        size_t live = LwTestMemory::s_Live.size();
        LwFrame *first = LwFrameCreate(), *second = LwFrameCreate();
        LpHAnimHierarchy *h = LpHAnimHierarchyCreate(2, nullptr, nullptr, 0, 48);
        ASSERT_TRUE(LpHAnimFrameSetHierarchy(first, h));
        ASSERT_TRUE(LpHAnimFrameSetHierarchy(second, h));
        EXPECT_EQ(LpHAnimFrameGetHierarchy(first), nullptr);
        EXPECT_EQ(LpHAnimFrameGetHierarchy(second), h);
        EXPECT_EQ(h->baseFrame, second);
        // Destroying the hierarchy must also clear the link in its base frame, or destroying that
        // frame below would free it a second time.
        if (row.destroyHierarchyFirst) {
            LpHAnimHierarchyDestroy(h);
            EXPECT_EQ(LpHAnimFrameGetHierarchy(second), nullptr);
        }
        LwFrameDestroy(row.newFrameFirst ? second : first);
        LwFrameDestroy(row.newFrameFirst ? first : second);  // the hierarchy goes with its base frame
        EXPECT_EQ(LwTestMemory::s_Live.size(), live);
    }
}

TEST(LpHAnimBare, UpdatedAtTheStoredKeyframeSizeBeforeAnyAnimation) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    // Stored files carry 36; the update reads whole 48-byte keyframes.
    LpHAnimHierarchy *h = LpHAnimHierarchyCreate(1, nullptr, nullptr, 0, 36);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->interpolator->maxInterpolatedSize, 48);
    EXPECT_TRUE(LpHAnimHierarchyUpdateMatrices(h));
    ExpectNear(h->matrices[0], kIdentity, "unplayed");
    LpHAnimHierarchyDestroy(h);
}

TEST(LpHAnimBare, DetachingANodeThatDoesNotExistChangesNothing) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LpHAnimHierarchy *h = LpHAnimHierarchyCreate(3, kFlags, kIds, 0, 48);
    LwFrame *f = LwFrameCreate();
    // All nodes get the same frame, so a link cleared by mistake shows up at whichever index it
    // happens.
    for (LwInt32 i = 0; i < 3; ++i) {
        h->nodes[i].frame = f;
    }
    // One below the range, the first index past the end, and one far beyond it.
    for (LwInt32 i : {-1, 3, 1000}) {
        EXPECT_EQ(LpHAnimHierarchyDetachFrameIndex(h, i), h);
    }
    EXPECT_TRUE(h->nodes[0].frame == f && h->nodes[1].frame == f && h->nodes[2].frame == f);
    LpHAnimHierarchyDetachFrameIndex(h, 1);
    EXPECT_TRUE(h->nodes[0].frame == f && h->nodes[1].frame == nullptr && h->nodes[2].frame == f);
    // The frame is only linked to nodes and is not the hierarchy's base, so it has to be destroyed
    // separately.
    LpHAnimHierarchyDestroy(h);
    LwFrameDestroy(f);
}

TEST(LpHAnimBare, ACopyFromFewerNodesIsRefused) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LpHAnimHierarchy *big = LpHAnimHierarchyCreate(3, nullptr, nullptr, 0, 48);
    LpHAnimHierarchy *small = LpHAnimHierarchyCreate(2, nullptr, nullptr, 0, 48);
    auto *pBig = static_cast<LwUInt8 *>(_ltAnimInterpolatorFrame(big->interpolator, 0));
    auto *pSmall = static_cast<LwUInt8 *>(_ltAnimInterpolatorFrame(small->interpolator, 0));
    for (size_t i = 0; i < 3 * 48; ++i) {
        // The 144 bytes run from 1 to 144 without repeating, so a shifted or partial copy can't
        // compare equal.
        pBig[i] = LwUInt8(i + 1);
    }
    EXPECT_FALSE(LpHAnimHierarchyCopy(big, small));
    EXPECT_EQ(pBig[0], 1) << "the destination is untouched";
    // The other way the destination takes the source's first nodes.
    EXPECT_TRUE(LpHAnimHierarchyCopy(small, big));
    EXPECT_EQ(std::memcmp(pSmall, pBig, 2 * 48), 0);
    LpHAnimHierarchyDestroy(small);
    LpHAnimHierarchyDestroy(big);
}

TEST(LpHAnimBare, WithoutMatricesOnlyFramesAreUpdated) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    // Sub-hierarchies have no matrices to share; they update their frames.
    LpHAnimHierarchy *bare = LpHAnimHierarchyCreate(3, kFlags, kIds, hAnimHierarchyNoMatrices, 48);
    LwFrame *f = LwFrameCreate();
    bare->nodes[1].frame = f;
    // Starting at node 0 takes the whole skeleton and starting at node 1 takes that leaf alone;
    // both include the one linked node.
    for (LwInt32 first : {0, 1}) {
        SCOPED_TRACE(first);
        LpHAnimHierarchy *sub = LpHAnimHierarchyCreateSubHierarchy(bare, first, hAnimHierarchyUpdateLocal, -1);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(LpHAnimHierarchyGetMatrixArray(sub), nullptr);
        EXPECT_EQ(sub->flags & hAnimHierarchyNoMatrices, hAnimHierarchyNoMatrices);
        // Spoils the matrix first, so that finding identity afterwards proves the update wrote it.
        // The keys are still zero, and zeroed keys give identity.
        f->localMatrix.right.x = 2.0f;
        EXPECT_TRUE(LpHAnimHierarchyUpdateMatrices(sub));
        ExpectNear(f->localMatrix, kIdentity, "the linked frame's local matrix");
        LpHAnimHierarchyDestroy(sub);
    }
    // So does the hierarchy when its flags are changed to claim matrices.
    LpHAnimHierarchySetFlags(bare, hAnimHierarchyUpdateLocal);
    f->localMatrix.right.x = 2.0f;
    EXPECT_TRUE(LpHAnimHierarchyUpdateMatrices(bare));
    ExpectNear(f->localMatrix, kIdentity, "through the main hierarchy");
    LpHAnimHierarchyDestroy(bare);
    LwFrameDestroy(f);
}

// The extension chunk of one frame: header, then the 0x11E sub-chunk.
Bytes Extension(const std::vector<LwInt32> &payload) {
    Bytes b;
    auto word = [&](LwUInt32 w) {
        // Words are appended in the host's byte order.
        b.insert(b.end(), reinterpret_cast<LwUInt8 *>(&w), reinterpret_cast<LwUInt8 *>(&w) + 4);
    };
    LwUInt32 n = LwUInt32(payload.size() * 4);
    // The outer size counts the inner chunk's header of three words as well: a payload of 11 words
    // is 44 bytes, so the extension says 56.
    word(lwID_EXTENSION), word(n + 12), word(lwLIBRARYSTAMP);
    word(lwID_HANIMPLUGIN), word(n), word(lwLIBRARYSTAMP);
    for (LwInt32 v : payload) {
        word(LwUInt32(v));
    }
    return b;
}

TEST(LpHAnimBare, ExtensionStream) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LwFrame *f = LwFrameCreate();
    EXPECT_EQ(_lwPluginRegistryGetSize(&frameTKList, f), 0);  // id -1, no hierarchy: no chunk
    LpHAnimFrameSetID(f, 7);
    // The inner chunk's header takes 12 bytes and its payload another 12: version, frame id and a
    // node count of zero.
    EXPECT_EQ(_lwPluginRegistryGetSize(&frameTKList, f), 12 + 12);
    LwFrameDestroy(f);
    struct Row {
        const char *what;
        std::vector<LwInt32> payload;
        bool ok;
        LwInt32 flags;
    };
    // A payload holds version, frame id and node count, then for a hierarchy its flags and
    // interpolated size, then id, index and flags for each node. Two nodes need 3 + 2 + 2 * 3 = 11
    // words, so the row claiming three nodes with 11 words falls three short; 4096 is over the
    // limit of 1024.
    const Row rows[] = {
        {"two nodes", {0x100, 5, 2, 0x3001, 36, 1, 0, 0, 2, 1, 1}, true, 0x3000},
        {"no hierarchy", {0x100, 5, 0}, true, 0},
        {"version 0x101", {0x101, 5, 0}, false, 0},
        {"more nodes than the chunk holds", {0x100, 5, 3, 0, 48, 1, 0, 0, 2, 1, 1}, false, 0},
        {"negative node count", {0x100, 5, -1, 0, 48}, false, 0},
        {"a huge interpolated size", {0x100, 5, 1, 0, 4096, 1, 0, 0}, false, 0},
        {"a short head", {0x100, 5}, false, 0},
    };
    size_t live = LwTestMemory::s_Live.size();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Bytes bytes = Extension(row.payload);
        LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
        LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        f = LwFrameCreate();
        bool ok = _lwPluginRegistryReadDataChunks(&frameTKList, s, f) != nullptr;
        LwStreamClose(s, nullptr);
        EXPECT_EQ(ok, row.ok);
        LwError error;
        LwErrorGet(&error);
        EXPECT_EQ(error.m_iErrorCode, row.ok ? E_LW_NOERROR : E_LW_READ);
        if (LpHAnimHierarchy *h = LpHAnimFrameGetHierarchy(f)) {
            EXPECT_EQ(h->flags, row.flags);  // a streamed sub-hierarchy bit is dropped
            EXPECT_EQ(h->interpolator->maxInterpolatedSize, 48);
            EXPECT_EQ(h->baseFrame, f);
        }
        LwFrameDestroy(f);
        // Checked after each row, so a read that fails halfway must not leave a partly built
        // hierarchy behind.
        EXPECT_EQ(LwTestMemory::s_Live.size(), live);
    }
}

}  // namespace

namespace {

// The frame extension written by hand, every field a value of its own: a
// reader or writer that swaps two fields of the head or of a node fails.
TEST(LpHAnimBare, HandWrittenExtensionLandsFieldByField) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    // The size of 64 is above the minimum of 48 and the flags lack the sub-hierarchy bit, so
    // neither is altered by the read and the bytes written back can match the input.
    const Bytes bytes = Extension({0x100, 5, 2, 0x3000, 64, 11, 3, 2, 22, 4, 1});
    LwMemory mem = {const_cast<LwUInt8 *>(bytes.data()), LwUInt32(bytes.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwFrame *f = LwFrameCreate();
    ASSERT_NE(_lwPluginRegistryReadDataChunks(&frameTKList, s, f), nullptr);
    LwStreamClose(s, nullptr);
    EXPECT_EQ(LpHAnimFrameGetID(f), 5);
    LpHAnimHierarchy *h = LpHAnimFrameGetHierarchy(f);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nodeCount, 2);
    EXPECT_EQ(h->flags, 0x3000);
    EXPECT_EQ(h->interpolator->maxInterpolatedSize, 64);
    const LwInt32 want[2][3] = {{11, 3, 2}, {22, 4, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h->nodes[i].id, want[i][0]);
        EXPECT_EQ(h->nodes[i].index, want[i][1]);
        EXPECT_EQ(h->nodes[i].flags, want[i][2]);
        EXPECT_EQ(h->nodes[i].frame, nullptr);
    }
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    // Writing the frame out again checks the writer against the same hand-made bytes, so a swap
    // made in both reader and writer can't cancel out.
    ASSERT_NE(_lwPluginRegistryWriteDataChunks(&frameTKList, out, f), nullptr);
    LwMemory written = {nullptr, 0};
    LwStreamClose(out, &written);
    EXPECT_EQ(Bytes(written.start, written.start + written.length), bytes);
    LwFree(written.start);
    LwFrameDestroy(f);
}

}  // namespace

namespace {

// A dot product of exactly 0.999 is interpolated linearly, one just below it
// spherically (halfway, the spherical weights are 1 / (2 cos(theta / 2)) each).
TEST(LpHAnimBare, LinearFromADotProductOf0999) {
    LtAnimTestEngine engine;  // the arc cosine takes its square roots from the engine's tables
    ASSERT_TRUE(engine.Ready());
    for (float c : {0.999f, 0.9989f}) {
        SCOPED_TRACE(c);
        // Key a is the identity rotation, so the dot product is exactly b's real part and the
        // limit is hit without rounding. Time 1 between keys at 0 and 2 gives a weight of 0.5.
        LpHAnimKeyFrame a = {nullptr, 0.0f, {{0, 0, 0}, 1}, {0, 0, 0}};
        LpHAnimKeyFrame b = {&a, 2.0f, {{std::sqrt(1.0f - c * c), 0, 0}, c}, {4, 0, 0}};
        LpHAnimInterpKeyFrame out = {};
        LpHAnimKeyFrameInterpolate(&out, &a, &b, 1.0f, nullptr);
        // At 0.9989 the spherical weight is about 0.50014 against the linear 0.5. That moves the
        // real part by nearly 0.0003, far more than the tolerance, so taking the wrong branch
        // fails.
        double weight = c >= 0.999f ? 0.5 : 1.0 / (2.0 * std::cos(std::acos(double(c)) / 2.0));
        EXPECT_NEAR(out.rotation.realPart, weight * (1.0 + c), 2e-6);
        EXPECT_NEAR(out.rotation.imaginaryPart.x, weight * b.rotation.imaginaryPart.x, 2e-6);
        EXPECT_FLOAT_EQ(out.translation.x, 2.0f);
        EXPECT_EQ(out.fromKeyFrame, nullptr);  // the header is not touched
    }
}

}  // namespace
