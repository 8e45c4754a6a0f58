/*
 * Checks both sides of frame lists: the order in which a hierarchy is flattened, and the type-14
 * chunk that is written from a list and read back into new frames. The tests start from a small
 * tree held by the fixture, or build hierarchies and chunks of their own, and pass them through
 * memory streams with WriteList and ReadList. A list owns its array but not its frames, so the
 * hierarchies are destroyed separately, and a root still needed must be fetched before the list is
 * deinitialised, which clears the array. Expected orders depend on children being linked newest
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

using Bytes = std::vector<LwUInt8>;

Bytes WriteList(const lwFrameList *pList) {
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    EXPECT_NE(_lwFrameListStreamWrite(pList, s), nullptr);
    LwMemory mem = {nullptr, 0};
    // Closing a memory stream opened for writing hands its buffer over through mem. The bytes are
    // copied out and the buffer is released with LwFree, or it would stay allocated after the
    // test.
    LwStreamClose(s, &mem);
    Bytes b(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return b;
}

// Reads a whole frame-list chunk; null on failure.
lwFrameList *ReadList(Bytes bytes, lwFrameList *pList) {
    // The stream reads straight from bytes, which is a by-value copy that lives until this
    // function returns. Nothing in the list read points into it: the reader copies the records
    // into frames of its own.
    LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    lwFrameList *pResult = nullptr;
    if (LwStreamFindChunk(s, lwID_FRAMELIST, nullptr, nullptr)) {
        pResult = _lwFrameListStreamRead(s, pList);
    }
    LwStreamClose(s, nullptr);
    return pResult;
}

// Frames tagged by their position's x.
LwFrame *Tagged(float fTag) {
    // The local matrix passes through a record unchanged, so pos.x still names the frame after a
    // trip, when its address no longer can. A new frame has no parent, so the caller must attach
    // it or destroy it.
    LwFrame *f = LwFrameCreate();
    LwV3d t = {fTag, 0, 0};
    LwFrameTranslate(f, &t, lwCOMBINEREPLACE);
    return f;
}

std::vector<float> Tags(const lwFrameList &list) {
    std::vector<float> tags;
    for (LwInt32 i = 0; i < list.frameCount; ++i) {
        tags.push_back(list.frames[i]->localMatrix.pos.x);
    }
    return tags;
}

// Holds the tree R(P(P1, P3), Q(Q1)), tagged 0, 1, 11, 13, 2 and 21 in that order, inside a
// running engine.
class LwFrameListTest : public ::testing::Test {
protected:
    LwTestEngine m_engine;
    LwFrame *R, *P, *Q, *P1, *P3, *Q1;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        R = Tagged(0), P = Tagged(1), Q = Tagged(2), P1 = Tagged(11), P3 = Tagged(13), Q1 = Tagged(21);
        // A child is linked in front of its older siblings, so the pairs are added backwards: Q
        // before P leaves P as R's firstChild.
        LwFrameAddChild(R, Q);
        LwFrameAddChild(R, P);  // R: P then Q
        LwFrameAddChild(P, P3);
        LwFrameAddChild(P, P1);  // P: P1 then P3
        LwFrameAddChild(Q, Q1);
        // Brings the world matrices up to date, so the changes made while building the tree are
        // not still pending when a test body starts.
        _lwFrameSyncDirty();
    }
    // Runs before m_engine is destroyed, so the frames are released while the engine is still up.
    // The auto-update setting is a global that a test changes; it goes back to 1 here even when
    // that test stops at a failed assertion.
    void TearDown() override {
        if (R) {
            LwFrameDestroyHierarchy(R);
        }
        _lwFrameListDirtyListUpdate = 1;
        _lwFrameSyncDirty();
    }
};

TEST_F(LwFrameListTest, ListsEveryFrameAfterItsParent) {
    lwFrameList list;
    ASSERT_NE(_lwFrameListInitialize(&list, R), nullptr);
    // Siblings are listed before children: after R and P comes P's sibling Q, then Q's child 21,
    // and only then P's children 11 and 13, which waited on the stack in the array's tail.
    EXPECT_EQ(Tags(list), (std::vector<float>{0, 1, 2, 21, 11, 13}));
    LwInt32 index = -1;
    EXPECT_TRUE(_lwFrameListFindFrame(&list, Q1, &index));
    EXPECT_EQ(index, 3);
    _lwFrameListDeinitialize(&list);
}

TEST_F(LwFrameListTest, TripsReverseSiblingsAndASecondTripRestoresThem) {
    lwFrameList list;
    _lwFrameListInitialize(&list, R);
    Bytes w1 = WriteList(&list);
    // The size function counts what follows the chunk's own header, so the 12 bytes of that header
    // are added to match the whole chunk.
    EXPECT_EQ(_lwFrameListStreamGetSize(&list) + 12, w1.size());
    _lwFrameListDeinitialize(&list);

    std::vector<Bytes> writes = {w1};
    std::vector<std::vector<float>> orders;
    for (int trip = 0; trip < 3; ++trip) {
        lwFrameList read;
        ASSERT_NE(ReadList(writes.back(), &read), nullptr) << trip;
        LwFrame *root = read.frames[0];
        EXPECT_EQ(read.frames[4]->localMatrix.flags, 0x3u);  // never the fresh frame's 0x20003
        // Frees only the array. The frames stay alive under root, which was fetched beforehand,
        // and are listed afresh from the links the reader made.
        _lwFrameListDeinitialize(&read);
        _lwFrameListInitialize(&list, root);
        orders.push_back(Tags(list));
        writes.push_back(WriteList(&list));
        _lwFrameListDeinitialize(&list);
        LwFrameDestroyHierarchy(root);
    }
    // The reader attaches frames in record order and each goes to the front, so 1 then 2 under the
    // root become 2 then 1, and 11 then 13 become 13 then 11. The next trip turns them round
    // again.
    EXPECT_EQ(orders[0], (std::vector<float>{0, 2, 1, 13, 11, 21}));
    EXPECT_EQ(orders[1], (std::vector<float>{0, 1, 2, 21, 11, 13}));
    EXPECT_NE(writes[1], writes[2]);
    // writes[1] and writes[3] are both made after an odd number of trips and so share the reversed
    // order, while writes[2] has the first order back.
    EXPECT_EQ(writes[1], writes[3]);
}

TEST_F(LwFrameListTest, DirtyUpdateSettingDecidesWhatIsListed) {
    LwFrame *S = Tagged(99);
    // A list assembled by hand, which the writer accepts as long as parents come before their
    // children. It gives records with parents -1, 0 and -1: a root with one child, and a second
    // root with none.
    LwFrame *frames[] = {R, P, S};
    lwFrameList list = {frames, 3};
    Bytes bytes = WriteList(&list);
    LwFrameDestroy(S);
    struct Row {
        LwInt32 setting;
        bool rootDirty, secondRootDirty;
    };
    // Setting 1 attaches with LwFrameAddChild and then updates each root, so both are dirty.
    // Setting 0 attaches without an update and skips the roots. Setting 2 is nonzero but not 1:
    // the attachment still dirties the first root, while the childless second root is never
    // touched.
    for (Row row : {Row{1, true, true}, Row{0, false, false}, Row{2, true, false}}) {
        SCOPED_TRACE(row.setting);
        LwFrameListSetAutoUpdate(row.setting);
        lwFrameList read;
        ASSERT_NE(ReadList(bytes, &read), nullptr);
        EXPECT_EQ(LwFrameDirty(read.frames[0]) != 0, row.rootDirty);
        EXPECT_EQ(LwFrameDirty(read.frames[2]) != 0, row.secondRootDirty);
        EXPECT_EQ(read.frames[2]->object.parent, nullptr);
        EXPECT_EQ(read.frames[1]->object.parent, read.frames[0]);
        // Both roots have to be destroyed, and through the array, before it is released;
        // destroying the first also takes frames[1] with it.
        LwFrameDestroyHierarchy(read.frames[0]);
        LwFrameDestroyHierarchy(read.frames[2]);
        _lwFrameListDeinitialize(&read);
        _lwFrameSyncDirty();
    }
}

TEST_F(LwFrameListTest, RecordFlagsAreMeasuredNotRead) {
    LwV3d s = {2, 1, 1};
    // Stretches Q's right axis to length 2, so its axes are no longer of unit length and the
    // reader has to clear the matrix type.
    LwFrameScale(Q, &s, lwCOMBINEPOSTCONCAT);
    P->localMatrix.flags = 0xFFFFFFFF;  // a lie in the record
    lwFrameList list;
    _lwFrameListInitialize(&list, R);
    Bytes bytes = WriteList(&list);
    _lwFrameListDeinitialize(&list);
    lwFrameList read;
    ASSERT_NE(ReadList(bytes, &read), nullptr);
    // Index 1 is P, whose axes are still those of a fresh frame, so it measures as 0x3 in spite of
    // the stored value. Index 2 is the stretched Q, which comes back as 0.
    EXPECT_EQ(read.frames[1]->localMatrix.flags, 0x3u);
    EXPECT_EQ(read.frames[2]->localMatrix.flags, 0u);
    LwFrameDestroyHierarchy(read.frames[0]);
    _lwFrameListDeinitialize(&read);
}

// Record words: the count at 24, record i at 28 + 56 i, its parent index 48 further on.
TEST_F(LwFrameListTest, BadCountsAndParentsAreRefusedAndNothingLeaks) {
    lwFrameList list;
    _lwFrameListInitialize(&list, R);
    Bytes good = WriteList(&list);
    _lwFrameListDeinitialize(&list);
    auto with = [&](size_t at, LwInt32 value) {
        Bytes b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Row {
        const char *what;
        Bytes bytes;
    };
    // The good chunk has 6 records in a structure of 4 + 56 * 6 = 340 bytes, so a count of 7 is
    // the smallest that does not fit. The bad parents fail after some frames have been made, 3 of
    // them for record 3, and the cut extensions fail after all 6, so the cleanup is exercised at
    // several stages.
    const Row rows[] = {
        {"negative count", with(24, -1)},
        {"count past the structure", with(24, 7)},
        {"huge count", with(24, 0x7FFFFFFF)},
        {"parent index below -1", with(28 + 56 * 3 + 48, -2)},
        {"parent index naming itself", with(28 + 56 * 3 + 48, 3)},
        {"parent index naming a later record", with(28 + 56 * 1 + 48, 5)},
        {"truncated extensions", Bytes(good.begin(), good.end() - 4)},
    };
    size_t live = LwTestMemory::s_Live.size();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Must start out empty: when the count is refused the reader returns before it writes to
        // the list, and the checks below then see these values.
        lwFrameList read = {nullptr, 0};
        EXPECT_EQ(ReadList(row.bytes, &read), nullptr);
        EXPECT_EQ(read.frames, nullptr);
        EXPECT_EQ(read.frameCount, 0);
        LwError error;
        LwErrorGet(&error);
        EXPECT_NE(error.m_iErrorCode, E_LW_NOERROR);
        _lwFrameSyncDirty();
        EXPECT_EQ(LwTestMemory::s_Live.size(), live);
    }
}

// A structure longer than its records (a newer writer's fields): the rest is
// skipped, and the extensions after it read as they would without it.
TEST_F(LwFrameListTest, StructureLongerThanItsRecordsSkipsTheRest) {
    lwFrameList list;
    _lwFrameListInitialize(&list, R);
    Bytes good = WriteList(&list);
    _lwFrameListDeinitialize(&list);
    for (LwUInt32 uExtra : {4u, 9u}) {
        SCOPED_TRACE(uExtra);
        Bytes longer = good;
        // The two 12-byte headers, the count and six records end at 24 + 4 + 336 = 364, where the
        // first extension starts. The filler goes in there, and 9 bytes show that the rest need
        // not be a whole number of words.
        const size_t uStructEnd = 24 + 4 + 56 * 6;
        longer.insert(longer.begin() + long(uStructEnd), uExtra, 0xEE);
        for (size_t at : {size_t(4), size_t(16)}) {  // the frame list's size, the structure's
            LwUInt32 u;
            std::memcpy(&u, longer.data() + at, 4);
            u += uExtra;
            std::memcpy(longer.data() + at, &u, 4);
        }
        lwFrameList read;
        ASSERT_NE(ReadList(longer, &read), nullptr);
        // The array keeps the record order even though the sibling links are reversed, so writing
        // it without listing the tree again must give the original bytes.
        EXPECT_EQ(WriteList(&read), good);
        LwFrameDestroyHierarchy(read.frames[0]);
        _lwFrameListDeinitialize(&read);
    }
}

// Hierarchies a stream can make, 200,000 frames below one root: every walk
// (count, listing, sync, clone, destroy) must take them without a stack that
// grows with them.
TEST_F(LwFrameListTest, HugeFansAndChainsListSyncCloneAndDestroy) {
    constexpr LwInt32 N = 200000;
    for (bool bChain : {false, true}) {
        SCOPED_TRACE(bChain ? "chain" : "fan");
        LwFrame *pRoot = Tagged(1);
        LwFrame *pLast = pRoot;
        for (LwInt32 i = 0; i < N; ++i) {
            LwFrame *f = Tagged(1);
            ASSERT_NE(LwFrameAddChild(bChain ? pLast : pRoot, f), nullptr);
            pLast = f;
        }
        EXPECT_EQ(LwFrameCount(pRoot), N + 1);
        lwFrameList list;
        ASSERT_NE(_lwFrameListInitialize(&list, pRoot), nullptr);
        ASSERT_EQ(list.frameCount, N + 1);
        // Maps each frame to its place in the list: a failed emplace means a frame listed twice,
        // and a parent that is missing or not earlier breaks the rule the reader depends on.
        std::unordered_map<const LwFrame *, LwInt32> index;
        for (LwInt32 i = 0; i < list.frameCount; ++i) {
            ASSERT_TRUE(index.emplace(list.frames[i], i).second) << i;
            if (i > 0) {
                auto parent = index.find(static_cast<const LwFrame *>(list.frames[i]->object.parent));
                ASSERT_TRUE(parent != index.end() && parent->second < i) << i;
            }
        }
        EXPECT_EQ(list.frames[1], pRoot->firstChild);
        _lwFrameListDeinitialize(&list);
        _lwFrameSyncDirty();
        // Each frame moves x by 1. The last frame of the chain lies below N others, giving N + 1 =
        // 200001, which a float holds exactly; a child in the fan adds only the root's step,
        // giving 2.
        EXPECT_EQ(pLast->worldMatrix.pos.x, bChain ? float(N + 1) : 2.0f);
        LwFrame *pCopy = LwFrameCloneHierarchy(pRoot);
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(LwFrameCount(pCopy), N + 1);
        // Cloning must leave the source as it was, including the root pointers of its frames.
        EXPECT_EQ(pLast->root, pRoot);
        _lwFrameSyncDirty();
        LwFrame *pCopyLeaf = pCopy;
        // Goes down N links in the chain but one in the fan, where all children share the same
        // position, so it does not matter which one the copy has first.
        while (pCopyLeaf->firstChild) {
            pCopyLeaf = pCopyLeaf->firstChild;
        }
        EXPECT_EQ(pCopyLeaf->worldMatrix.pos.x, bChain ? float(N + 1) : 2.0f);
        LwFrameDestroyHierarchy(pCopy);
        LwFrameDestroyHierarchy(pRoot);
        _lwFrameSyncDirty();
    }
}

// The same chain from a stream: each record names the one before it.
TEST_F(LwFrameListTest, ReadsAChainAsDeepAsItsRecords) {
    constexpr LwInt32 N = 200000;
    Bytes bytes;
    {
        LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        const LwUInt32 uStruct = 4 + 56 * LwUInt32(N);
        // The length covers the structure's header, the structure, and one empty 12-byte extension
        // chunk for each frame.
        _lwStreamWriteChunkHeader(s, lwID_FRAMELIST, 12 + uStruct + 12 * LwUInt32(N));
        _lwStreamWriteChunkHeader(s, lwID_STRUCT, uStruct);
        LwInt32 n = N;
        LwStreamWriteInt32(s, &n, 4);
        for (LwInt32 i = 0; i < N; ++i) {
            const LwReal aAxes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
            // Record 0 gets parent -1 and becomes the root; record i names i - 1, the latest
            // parent the reader accepts.
            const LwInt32 aTail[2] = {i - 1, 0};
            LwStreamWriteReal(s, aAxes, sizeof aAxes);
            LwStreamWriteInt32(s, aTail, sizeof aTail);
        }
        for (LwInt32 i = 0; i < N; ++i) {
            _lwStreamWriteChunkHeader(s, lwID_EXTENSION, 0);
        }
        LwMemory mem = {nullptr, 0};
        LwStreamClose(s, &mem);
        bytes.assign(mem.start, mem.start + mem.length);
        LwFree(mem.start);
    }
    lwFrameList read;
    ASSERT_NE(ReadList(bytes, &read), nullptr);
    ASSERT_EQ(read.frameCount, N);
    EXPECT_EQ(read.frames[N - 1]->root, read.frames[0]);
    // N frames with a step of 1 each add up to N. No sync is called first, so LwFrameGetLTM has to
    // bring the stale matrices up to date itself.
    EXPECT_EQ(LwFrameGetLTM(read.frames[N - 1])->pos.x, float(N));
    LwFrame *pRoot = read.frames[0];
    _lwFrameListDeinitialize(&read);
    LwFrameDestroyHierarchy(pRoot);
    _lwFrameSyncDirty();
}

// A chunk written by hand, every field of each record a different value, so a
// reader that takes the axes, the position or the parent index from the wrong
// place fails here even where it agrees with its own writer.
TEST_F(LwFrameListTest, HandWrittenRecordsLandFieldByField) {
    // The length 152 is 12 for the structure's header, 4 for the count, 2 * 56 for the records and
    // 2 * 12 for the empty extensions.
    std::vector<LwUInt32> words = {14, 152, 0x1C020065, 1, 4 + 2 * 56, 0x1C020065, 2};
    auto Real = [&](float f) {
        LwUInt32 u;
        std::memcpy(&u, &f, 4);
        words.push_back(u);
    };
    for (float f : {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f}) {
        Real(f);
    }
    words.insert(words.end(), {0xFFFFFFFFu, 0xFFFFu});  // a root; its stored flags are ignored
    // A quarter turn about z: unit axes at right angles with determinant 1, so this frame measures
    // as 0x3 although its stored flags are 0.
    for (float f : {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 21.0f, 22.0f, 23.0f}) {
        Real(f);
    }
    words.insert(words.end(), {0u, 0u});
    for (int i = 0; i < 2; ++i) {
        words.insert(words.end(), {3u, 0u, 0x1C020065u});
    }
    Bytes bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    lwFrameList read;
    ASSERT_NE(ReadList(bytes, &read), nullptr);
    ASSERT_EQ(read.frameCount, 2);
    const LwMatrixTag &m0 = read.frames[0]->localMatrix;
    const float aFirst[12] = {m0.right.x, m0.right.y, m0.right.z, m0.up.x, m0.up.y, m0.up.z,
                              m0.at.x,    m0.at.y,    m0.at.z,    m0.pos.x, m0.pos.y, m0.pos.z};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(aFirst[i], float(i + 2)) << i;
    }
    // Axes such as (2, 3, 4) are far from unit length, so the type is cleared whatever the record
    // claimed.
    EXPECT_EQ(m0.flags, 0u);
    EXPECT_EQ(LwFrameGetParent(read.frames[0]), nullptr);
    const LwMatrixTag &m1 = read.frames[1]->localMatrix;
    EXPECT_EQ(m1.right.y, 1.0f);
    EXPECT_EQ(m1.up.x, -1.0f);
    EXPECT_EQ(m1.at.z, 1.0f);
    EXPECT_EQ(m1.pos.x, 21.0f);
    EXPECT_EQ(m1.pos.y, 22.0f);
    EXPECT_EQ(m1.pos.z, 23.0f);
    EXPECT_EQ(m1.flags, 0x3u);
    EXPECT_EQ(LwFrameGetParent(read.frames[1]), read.frames[0]);
    EXPECT_EQ(LwFrameGetRoot(read.frames[1]), read.frames[0]);
    LwFrameDestroyHierarchy(read.frames[0]);
    _lwFrameListDeinitialize(&read);
}

}  // namespace
