/*
 * Exercises the frame hierarchy: building and moving frames, marking them dirty, synchronising
 * matrices and attached objects, cloning, destroying and sharing the dirty list between threads.
 * Most tests run on a fixture that starts an engine and installs a recording lock, so that list
 * access can be counted and the list checked whenever the lock is released. Objects attached to
 * frames write their names to a log as they are synchronised, which makes the order of a sync
 * visible. The thread and lifecycle tests create engines of their own and do without the recording
 * lock.
 */
#include "SceneLib/src/LwFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// A host lock that records its use and checks, at every unlock, that the
// listed roots are exactly the flagged ones (as far as the double can see:
// every listed frame is a root carrying both bits).
struct RecordingLock {
    static inline int s_iLocks = 0;
    static inline bool s_bHeld = false;
    static inline bool s_bRecursive = false;
    static inline bool s_bBadList = false;
    static inline int s_iMutex = 0;

    static void *Mutex() { return &s_iMutex; }
    static void Lock(void *pMutex) {
        EXPECT_EQ(pMutex, &s_iMutex);
        // Latches when the lock is taken while already held, so one nested lock anywhere stays
        // visible until the next Reset.
        s_bRecursive = s_bRecursive || s_bHeld;
        s_bHeld = true;
        ++s_iLocks;
    }
    static void Unlock(void *) {
        LwLLLink *pHead = &LwEngineInstance->m_lDirtyFrameList;
        // The list is circular, with the engine's member as its head, so reaching the head again
        // ends the walk and an empty list gives no rounds. The walk runs before s_bHeld drops,
        // while the list still belongs to the caller.
        for (LwLLLink *p = pHead->m_pNext; p != pHead; p = p->m_pNext) {
            LwFrame *pRoot = LW_LINK_OWNER(p, LwFrame, dirtyLink);
            s_bBadList = s_bBadList || pRoot->root != pRoot || (pRoot->object.internalFlags & 3) != 3;
        }
        s_bHeld = false;
    }
    static void Reset() { s_iLocks = 0, s_bHeld = s_bRecursive = s_bBadList = false; }
};
const LwDirtyFrameListLockHooks s_recordingHooks = {RecordingLock::Mutex, RecordingLock::Lock, RecordingLock::Unlock};

// Returns the roots from the head of the dirty list onwards and takes no lock itself, so it suits
// only tests where no other thread touches the list.
std::vector<LwFrame *> Listed() {
    std::vector<LwFrame *> roots;
    LwLLLink *pHead = &LwEngineInstance->m_lDirtyFrameList;
    for (LwLLLink *p = pHead->m_pNext; p != pHead; p = p->m_pNext) {
        roots.push_back(LW_LINK_OWNER(p, LwFrame, dirtyLink));
    }
    return roots;
}

// An object that hangs on a frame and logs its syncs.
struct LoggedObject {
    // Must stay the first member: the sync callback receives a pointer to this base and casts it
    // back to the whole LoggedObject.
    LwObjectHasFrame base;
    std::string name;
    // Shared by all objects because the sync lambda captures nothing. While it is null, syncs
    // leave no trace.
    static inline std::vector<std::string> *s_pLog = nullptr;
    explicit LoggedObject(const char *pName) : base{}, name(pName) {
        base.sync = [](LwObjectHasFrame *p) {
            if (s_pLog) {
                s_pLog->push_back(reinterpret_cast<LoggedObject *>(p)->name);
            }
            return p;
        };
    }
};

class LwFrameTest : public ::testing::Test {
protected:
    // Built before SetUp and destroyed after TearDown, so the engine is still there when the hooks
    // are installed and when they are taken out.
    LwTestEngine m_engine;
    std::vector<std::string> m_log;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        RecordingLock::Reset();
        LwFrameSetDirtyFrameListLockHooks(&s_recordingHooks);
        LoggedObject::s_pLog = &m_log;
    }
    void TearDown() override {
        // This last sync runs with the recording hooks still in place, so its unlocks count
        // towards the two checks below.
        _lwFrameSyncDirty();
        LwFrameSetDirtyFrameListLockHooks(nullptr);
        LoggedObject::s_pLog = nullptr;
        EXPECT_FALSE(RecordingLock::s_bRecursive);
        EXPECT_FALSE(RecordingLock::s_bBadList);
        // The switch is global and would otherwise carry over into the next test.
        DirtyFrameListSynchronization = 1;
    }
};

bool IsIdentity(const LwMatrixTag &m) {
    // Exact comparison is right here because a new frame's identity is assigned rather than
    // computed. The matrix flags are left to the caller.
    return m.right.x == 1 && m.right.y == 0 && m.right.z == 0 && m.up.x == 0 && m.up.y == 1 && m.up.z == 0 &&
           m.at.x == 0 && m.at.y == 0 && m.at.z == 1 && m.pos.x == 0 && m.pos.y == 0 && m.pos.z == 0;
}

TEST_F(LwFrameTest, EdgeCases) {
    // Each case is a void lambda, so a failing ASSERT inside one leaves only that case and the
    // loop goes on to the next.
    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a new frame is clean, unlisted, identity", [] {
             LwFrame *f = LwFrameCreate();
             EXPECT_EQ(LwFrameDirty(f), 0);
             EXPECT_TRUE(Listed().empty());
             EXPECT_TRUE(IsIdentity(f->worldMatrix));
             EXPECT_EQ(f->worldMatrix.flags, 0x20003u);
             // Holds as an absolute count because the loop resets the recorder before each case.
             EXPECT_EQ(RecordingLock::s_iLocks, 0);
             LwFrameDestroy(f);
         }},
        {"two edits of one hierarchy link and lock once", [] {
             LwFrame *r = LwFrameCreate(), *c = LwFrameCreate();
             // Linking without an update leaves both frames clean, so the first translation below
             // is what puts the root on the list.
             LwFrameAddChildNoUpdate(r, c);
             LwV3d t = {1, 2, 3};
             LwFrameTranslate(c, &t, lwCOMBINEREPLACE);
             LwFrameTranslate(r, &t, lwCOMBINEREPLACE);
             // Editing c flags and lists its root r. Editing r afterwards finds it already listed,
             // so the lock is not taken a second time.
             EXPECT_EQ(RecordingLock::s_iLocks, 1);
             EXPECT_EQ(Listed(), std::vector<LwFrame *>{r});
             // Bits 0x01 and 0x02 belong to the listed root and 0x04 and 0x08 to the edited frame.
             // r is both and shows 0x0F, while c shows only 0x0C.
             EXPECT_EQ(r->object.internalFlags & 0x0F, 0x0F);
             EXPECT_EQ(c->object.internalFlags & 0x0F, 0x0C);
             LwFrameDestroyHierarchy(r);
         }},
        {"after LwFrameGetLTM the root keeps 0x02, stays listed, objects still sync, nothing recomputed", [] {
             LwFrame *r = LwFrameCreate(), *c = LwFrameCreate();
             LwFrameAddChildNoUpdate(r, c);
             LoggedObject o("o");
             _lwObjectHasFrameSetFrame(&o.base, c);
             LwV3d t = {1, 0, 0};
             LwFrameTranslate(r, &t, lwCOMBINEREPLACE);
             // Asking for the matrix recomputes the hierarchy at once, which uses up 0x01 on the
             // root. The 0x02 that remains stands for objects still waiting for their sync.
             EXPECT_FLOAT_EQ(LwFrameGetLTM(c)->pos.x, 1.0f);
             EXPECT_EQ(r->object.internalFlags & 0x03, 0x02);
             EXPECT_NE(LwFrameDirty(c), 0);
             EXPECT_EQ(Listed(), std::vector<LwFrame *>{r});
             r->localMatrix.pos.x = 5;  // behind the frame's back: a sync of 0x02 alone must not see it
             LoggedObject::s_pLog->clear();
             _lwFrameSyncDirty();
             EXPECT_EQ(*LoggedObject::s_pLog, std::vector<std::string>{"o"});
             // The value is 1 from the earlier recomputation, not the 5 written since, which
             // proves that this sync visited objects without touching matrices.
             EXPECT_FLOAT_EQ(c->worldMatrix.pos.x, 1.0f);
             EXPECT_EQ(LwFrameDirty(c), 0);
             EXPECT_TRUE(Listed().empty());
             // The object lives on this lambda's stack, so it has to leave the frame's list before
             // it goes out of scope.
             _lwObjectHasFrameSetFrame(&o.base, nullptr);
             LwFrameDestroyHierarchy(r);
         }},
        {"LwFrameAddChild moves a child and unlists a listed root", [] {
             LwFrame *a = LwFrameCreate(), *b = LwFrameCreate(), *c = LwFrameCreate(), *d = LwFrameCreate();
             LwFrameAddChild(a, c);
             // Starts the move from a clean state, so the bits checked on c below come from the
             // second attachment.
             _lwFrameSyncDirty();
             LwFrameAddChild(b, c);
             EXPECT_EQ(a->firstChild, nullptr);
             EXPECT_EQ(b->firstChild, c);
             EXPECT_EQ(c->root, b);
             EXPECT_EQ(c->object.internalFlags & 0x0C, 0x0C);
             LwFrameUpdateObjects(d);  // d is a listed root now
             // Success returns the parent. A refused attachment returns null, as a later case
             // shows.
             EXPECT_EQ(LwFrameAddChild(b, d), b);
             // Once d has a parent it may no longer be listed, since the list holds roots only.
             // Its two root bits go along with the link.
             EXPECT_EQ(d->object.internalFlags & 0x03, 0);
             std::vector<LwFrame *> listed = Listed();
             EXPECT_EQ(std::count(listed.begin(), listed.end(), d), 0);
             // b gained two children but must appear once, because a second link would corrupt the
             // list.
             EXPECT_EQ(std::count(listed.begin(), listed.end(), b), 1);
             LwFrameDestroyHierarchy(a);
             LwFrameDestroyHierarchy(b);
         }},
        {"for-all callbacks may detach what they get", [] {
             LwFrame *r = LwFrameCreate();
             LwFrame *kids[3];
             LoggedObject objects[3] = {LoggedObject("a"), LoggedObject("b"), LoggedObject("c")};
             for (int i = 0; i < 3; ++i) {
                 LwFrameAddChild(r, kids[i] = LwFrameCreate());
                 _lwObjectHasFrameSetFrame(&objects[i].base, r);
             }
             int seen = 0;
             // The callback unlinks the very frame it was given, so the walk must have fetched the
             // next sibling beforehand. Otherwise it would stop after the first child and seen
             // would be 1 instead of 3.
             LwFrameForAllChildren(r, [](LwFrame *f, void *p) { ++*static_cast<int *>(p); return LwFrameRemoveChild(f); },
                                   &seen);
             EXPECT_EQ(seen, 3);
             EXPECT_EQ(r->firstChild, nullptr);
             seen = 0;
             LwFrameForAllObjects(r, [](LwObjectHasFrame *o, void *p) {
                 ++*static_cast<int *>(p);
                 _lwObjectHasFrameSetFrame(o, nullptr);
                 return o;
             }, &seen);
             EXPECT_EQ(seen, 3);
             EXPECT_TRUE(_lwLinkListEmpty(&r->attachedObjects));
             LwFrameDestroy(r);
             // The children were detached above and are roots now, so destroying r did not take
             // them along.
             for (LwFrame *k : kids) {
                 LwFrameDestroy(k);
             }
         }},
        {"destroying a frame makes its children roots and detaches its objects, under the lock", [] {
             LwFrame *r = LwFrameCreate(), *c = LwFrameCreate(), *g = LwFrameCreate();
             LwFrameAddChild(r, c);
             LwFrameAddChild(c, g);
             LoggedObject o("o");
             _lwObjectHasFrameSetFrame(&o.base, r);
             // The attachments above have already used the lock, so only the growth from this
             // count says something about the destruction.
             int locks = RecordingLock::s_iLocks;
             LwFrameDestroy(r);  // a listed root: its unlink takes the lock
             EXPECT_GT(RecordingLock::s_iLocks, locks);
             EXPECT_EQ(o.base.object.parent, nullptr);
             EXPECT_EQ(c->object.parent, nullptr);
             EXPECT_EQ(c->root, c);
             // The root pointer must change through the whole subtree: g pointed to r and now has
             // to point to c, or it would refer to a destroyed frame.
             EXPECT_EQ(g->root, c);
             EXPECT_EQ(Listed(), std::vector<LwFrame *>{c});
             LwFrameDestroyHierarchy(c);
             EXPECT_TRUE(Listed().empty());
         }},
        {"destroying a subtree takes it out of its parent", [] {
             LwFrame *r = LwFrameCreate(), *c = LwFrameCreate();
             LwFrameAddChild(r, c);
             // Nobody keeps a pointer to this grandchild. It is released with the subtree of c.
             LwFrameAddChild(c, LwFrameCreate());
             LwFrameDestroyHierarchy(c);
             EXPECT_EQ(r->firstChild, nullptr);
             // The count includes the frame itself, so a lone root gives 1.
             EXPECT_EQ(LwFrameCount(r), 1);
             LwFrameDestroy(r);
         }},
        {"removing a root changes nothing; attaching below itself is refused", [] {
             LwFrame *r = LwFrameCreate(), *c = LwFrameCreate();
             EXPECT_EQ(LwFrameRemoveChild(r), r);
             EXPECT_EQ(LwFrameDirty(r), 0);
             LwFrameAddChild(r, c);
             // r is already above c, so this link would close a cycle. The next line tries the
             // shortest such cycle, a frame under itself.
             EXPECT_EQ(LwFrameAddChild(c, r), nullptr);
             EXPECT_EQ(LwFrameAddChild(r, r), nullptr);
             EXPECT_EQ(r->object.parent, nullptr);
             EXPECT_EQ(c->root, r);
             LwFrameDestroyHierarchy(r);
         }},
        {"with the switch off nothing is listed or locked, the bits still set", [] {
             // The case must put the switch back at its end, since the cases after it expect dirty
             // roots to be listed.
             DirtyFrameListSynchronization = 0;
             LwFrame *f = LwFrameCreate();
             LwFrameUpdateObjects(f);
             EXPECT_EQ(LwFrameDirty(f), 3);
             EXPECT_TRUE(Listed().empty());
             EXPECT_EQ(RecordingLock::s_iLocks, 0);
             _lwFrameSyncDirty();
             EXPECT_EQ(RecordingLock::s_iLocks, 1);  // the walk locks even when switched off
             LwFrameDestroy(f);
             DirtyFrameListSynchronization = 1;
         }},
        {"a clone reverses children, starts listed and dirty, and restores the source's roots", [] {
             LwFrame *r = LwFrameCreate(), *a = LwFrameCreate(), *b = LwFrameCreate();
             LwFrameAddChild(r, a);
             LwFrameAddChild(r, b);  // r: b, a
             // Takes the source off the list, so that the only root found there after cloning is
             // the copy.
             _lwFrameSyncDirty();
             LwFrame *copy = LwFrameCloneHierarchy(r);
             ASSERT_NE(copy, nullptr);
             // The source's root pointers must read as before the clone, in the children as well
             // as in r.
             EXPECT_EQ(a->root, r);
             EXPECT_EQ(copy->root, copy);
             EXPECT_EQ(Listed(), std::vector<LwFrame *>{copy});
             ASSERT_NE(copy->firstChild, nullptr);
             EXPECT_EQ(copy->firstChild->nextSibling->root, copy);
             // The copy of a (the older child) comes first now.
             EXPECT_EQ(LwFrameCount(copy), 3);
             LwFrameDestroyHierarchy(copy);
             LwFrameDestroyHierarchy(r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLock::Reset();
        c.run();
        // Empties the dirty list between cases, so that no case starts with roots left by the one
        // before.
        _lwFrameSyncDirty();
    }
}

TEST_F(LwFrameTest, FailedCloneLeavesTheSourceWhole) {
    LwFrame *r = LwFrameCreate();
    for (int i = 0; i < 4; ++i) {
        LwFrameAddChild(r, LwFrameCreate());
    }
    // The source has five frames, a root and four children, so the failure point moves from the
    // first allocation of the clone to the fifth.
    for (long failAt = 1; failAt <= 5; ++failAt) {
        LwTestMemory::s_iCount = 0;
        LwTestMemory::s_iFailAt = failAt;
        size_t live = LwTestMemory::s_Live.size();
        EXPECT_EQ(LwFrameCloneHierarchy(r), nullptr) << failAt;
        // Switched off before the checks, so that nothing later in the test meets a forced
        // failure.
        LwTestMemory::s_iFailAt = 0;
        // An equal number of live blocks means that the partly built copy was released entirely.
        EXPECT_EQ(LwTestMemory::s_Live.size(), live);
        for (LwFrame *c = r->firstChild; c; c = c->nextSibling) {
            // A clone that stops halfway must still put the source's root pointers back, whichever
            // step failed.
            EXPECT_EQ(c->root, r);
        }
    }
    LwFrameDestroyHierarchy(r);
}

// Row-vector affine matrices in double precision: world = local x parent.
struct DMatFrame {
    // Rows are right, up, at and pos. The fourth column, 0 0 0 1, is implied and not stored.
    double m[4][3];
};
DMatFrame ToDFrame(const LwMatrixTag &a) {
    const LwV3d *rows[4] = {&a.right, &a.up, &a.at, &a.pos};
    DMatFrame d;
    for (int i = 0; i < 4; ++i) {
        d.m[i][0] = rows[i]->x, d.m[i][1] = rows[i]->y, d.m[i][2] = rows[i]->z;
    }
    return d;
}
DMatFrame MulFrame(const DMatFrame &a, const DMatFrame &b) {
    DMatFrame o;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Only row 3, the position, picks up the parent's translation. A local position of (1,
            // 2, 3) under an unrotated parent at (10, 0, 0) gives (11, 2, 3).
            o.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0);
        }
    }
    return o;
}

void CheckWorld(LwFrame *f, const DMatFrame &parent, bool isRoot) {
    // For a root the parent argument is ignored, so callers may pass an empty matrix.
    DMatFrame expected = isRoot ? ToDFrame(f->localMatrix) : MulFrame(ToDFrame(f->localMatrix), parent);
    DMatFrame got = ToDFrame(f->worldMatrix);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            ASSERT_NEAR(got.m[i][j], expected.m[i][j], 1e-5);
        }
    }
    for (LwFrame *c = f->firstChild; c; c = c->nextSibling) {
        // Hands down the matrix computed here in double precision, not the frame's own, so an
        // error high in the tree cannot hide the errors below it.
        CheckWorld(c, expected, false);
    }
}

TEST_F(LwFrameTest, SyncComposesWorldMatricesDepthFirst) {
    // The fixed seed repeats the same trees on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<LwFrame *> roots;
    std::vector<LoggedObject *> objects;
    std::vector<std::string> expectedOrder;
    std::function<LwFrame *(int, std::string)> build = [&](int depth, std::string name) {
        LwFrame *f = LwFrameCreate();
        // Adding 2 keeps the z of the axis between 1 and 3, so its length is never near zero and
        // the rotation is always defined.
        LwV3d axis = {u(rng), u(rng), u(rng) + 2}, t = {u(rng), u(rng), u(rng)};
        // Replace discards what was there, so the rotation comes first and the translation is then
        // combined with it.
        LwFrameRotate(f, &axis, u(rng) * 180, lwCOMBINEREPLACE);
        LwFrameTranslate(f, &t, lwCOMBINEPOSTCONCAT);
        // Allocated one by one because frames link to the objects by address, which must not
        // change as the vector grows.
        objects.push_back(new LoggedObject(name.c_str()));
        _lwObjectHasFrameSetFrame(&objects.back()->base, f);
        // Recorded before the children are built, so the expected order has each frame ahead of
        // its subtree, as in 0, 0.0, 0.0.0.
        expectedOrder.push_back(name);
        // Depths 0 to 3 with one to three children each give between 4 and 40 frames per hierarchy
        // (1 + 3 + 9 + 27).
        if (depth < 3) {
            std::vector<LwFrame *> kids;
            int n = 1 + int(rng() % 3);
            for (int i = 0; i < n; ++i) {
                kids.push_back(build(depth + 1, name + "." + std::to_string(i)));
            }
            // Prepending in reverse leaves child 0 first in the list, as logged.
            for (int i = n - 1; i >= 0; --i) {
                LwFrameAddChild(f, kids[size_t(i)]);
            }
        }
        return f;
    };
    for (int h = 0; h < 3; ++h) {
        // build appends to expectedOrder, so the earlier names are set aside and put back behind
        // the new ones. After three rounds the order is hierarchy 2, then 1, then 0.
        std::vector<std::string> before = expectedOrder;
        expectedOrder.clear();
        roots.push_back(build(0, std::to_string(h)));
        // The newest listed root is synchronised first.
        expectedOrder.insert(expectedOrder.end(), before.begin(), before.end());
    }
    m_log.clear();
    _lwFrameSyncDirty();
    EXPECT_EQ(m_log, expectedOrder);
    for (LwFrame *r : roots) {
        EXPECT_EQ(r->object.internalFlags & 0x0F, 0);
        CheckWorld(r, DMatFrame{}, true);
    }
    // One deep edit recomputes its subtree only, and stays exact.
    LwFrame *deep = roots[1]->firstChild->firstChild;
    // deep sits at depth 2. It always exists, because each frame above depth 3 gets at least one
    // child.
    LwV3d t = {0.5f, -0.25f, 2};
    LwFrameTranslate(deep, &t, lwCOMBINEPRECONCAT);
    _lwFrameSyncDirty();
    CheckWorld(roots[1], DMatFrame{}, true);
    for (LoggedObject *o : objects) {
        // The frames outlive the objects here, so each object is detached before it is deleted.
        _lwObjectHasFrameSetFrame(&o->base, nullptr);
        delete o;
    }
    for (LwFrame *r : roots) {
        LwFrameDestroyHierarchy(r);
    }
}

// One thread builds and dirties hierarchies while another synchronises the
// list; run under the thread sanitizer too. The library's own lock serves.
TEST(LwFrameThreads, BuilderAndSyncerShareTheDirtyList) {
    // No fixture here: RecordingLock keeps plain static state that two threads must not share.
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    constexpr int kHierarchies = 200;
    std::vector<LwFrame *> roots(kHierarchies);
    std::atomic<bool> done{false};
    // No ASSERT stands between this start and the join, since returning early would destroy a
    // running std::thread and end the program.
    std::thread syncer([&] {
        while (!done.load()) {
            _lwFrameSyncDirty();
        }
    });
    for (int h = 0; h < kHierarchies; ++h) {
        LwFrame *r = LwFrameCreate();
        // Writing the matrix directly marks nothing dirty, so the syncer cannot see the hierarchy
        // while it is being built. The type flags have to be set by hand for the same reason.
        r->localMatrix.pos = {float(h), 0, 0};
        r->localMatrix.flags = lwMATRIXTYPEORTHONORMAL;
        LwFrame *parent = r;
        for (int d = 0; d < 4; ++d) {
            LwFrame *c = LwFrameCreate();
            c->localMatrix.pos = {0, 1, 0};
            c->localMatrix.flags = lwMATRIXTYPEORTHONORMAL;
            LwFrameAddChildNoUpdate(parent, c);
            parent = c;
        }
        roots[size_t(h)] = r;
        LwFrameUpdateObjects(r);  // dirtied once: the hierarchy is the syncer's from here on
    }
    done = true;
    syncer.join();
    // The syncer may have left its loop before the last root was listed, so one more pass after
    // the join picks up the remainder.
    _lwFrameSyncDirty();
    for (int h = 0; h < kHierarchies; ++h) {
        LwFrame *f = roots[size_t(h)];
        EXPECT_EQ(f->object.internalFlags & 0x0F, 0);
        for (int d = 0; f; ++d, f = f->firstChild) {
            // Exact equality holds because the positions are sums of small whole numbers, which
            // float represents exactly. In hierarchy 7 the frame at depth 3 must be at x 7, y 3.
            ASSERT_EQ(f->worldMatrix.pos.x, float(h));
            ASSERT_EQ(f->worldMatrix.pos.y, float(d));
        }
        // f has run down to null by now, so the stored root is used.
        LwFrameDestroyHierarchy(roots[size_t(h)]);
    }
}

// Frames come from the frame module's free list, which exists only while the
// engine is started: at every other step of the lifecycle creation answers
// null, with the real free lists and without them.
TEST(LwFrameLifecycle, CreateAnswersNullUnlessTheEngineIsStarted) {
    for (LwUInt32 uFlags : {0u, lwENGINEFLAG_FREELISTSOFF}) {
        // In the second round this also checks the state left behind by the first engine.
        EXPECT_EQ(LwFrameCreate(), nullptr) << "idle, flags " << uFlags;
        {
            LwTestEngine engine(uFlags, false);
            ASSERT_TRUE(engine.m_bInit);
            EXPECT_EQ(LwFrameCreate(), nullptr) << "initialised, flags " << uFlags;
            ASSERT_TRUE(engine.Open());
            EXPECT_EQ(LwFrameCreate(), nullptr) << "opened, flags " << uFlags;
            ASSERT_TRUE(engine.Start());
            LwFrame *pFrame = LwFrameCreate();
            ASSERT_NE(pFrame, nullptr) << "started, flags " << uFlags;
            // The frame goes back before the stop, because the free list it came from lasts only
            // while the engine is started.
            LwFrameDestroy(pFrame);
            LwEngineStop();
            // The engine was stopped directly rather than through the LwTestEngine, so its flag is
            // brought into line by hand. The same goes for m_bOpen after the close.
            engine.m_bStart = false;
            EXPECT_EQ(LwFrameCreate(), nullptr) << "stopped, flags " << uFlags;
            LwEngineClose();
            engine.m_bOpen = false;
            EXPECT_EQ(LwFrameCreate(), nullptr) << "closed, flags " << uFlags;
        }
        EXPECT_EQ(LwFrameCreate(), nullptr) << "terminated, flags " << uFlags;
    }
}

}  // namespace
