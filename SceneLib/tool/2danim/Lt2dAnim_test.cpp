/*
 * Tests for keyframe animations played on a small scene. The fixture builds a scene of three
 * rectangles and the props that tie an animation's records to those children; the tests then build
 * keyframe lists, move the animation by time or by index, and apply the result with
 * Lt2dAnimTimeUpdate. What they check is read from the children themselves, from the previous and
 * next frame indices, or from the bytes of a written chunk. The end-reached callback is shared by
 * the whole program, so its results go through a file-wide vector that is cleared before the call
 * under test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/tool/2danim/Lt2dAnimTestHost.h"

namespace {

// Owns the scene and its props for one test. Animations and keyframe lists made in a test body are
// not tracked here, so the body destroys them itself, while the props they were built with still
// exist.
struct Lt2dAnimTest : ::testing::Test {
    Lt2dAnimTestHost m_host;
    Lt2dObject *m_pScene = nullptr;
    Lt2dAnimProps *m_pProps = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_host.m_bOpen);
        m_pScene = Lt2dSceneCreate();
        // Child i is given depth i, so the three children have distinct depths 0, 1 and 2, and a
        // test can tell a changed depth from a kept one.
        for (LwInt32 i = 0; i < 3; ++i)
            Lt2dObjectSetDepth(Lt2dTestRectShape(m_pScene, i), i);
        Lt2dSceneUnlock(m_pScene);
        // The props are made after the unlock because they refer to the scene's children, which
        // unlocking can move.
        m_pProps = Lt2dAnimPropsCreate(m_pScene);
    }
    void TearDown() override {
        Lt2dAnimPropsDestroy(m_pProps);
        Lt2dSceneDestroy(m_pScene);
        // The callback is global and would outlive this test, so it is removed for the next one.
        Lt2dAnimSetOnEndReachedCallBack(nullptr);
    }
    Lt2dObject *Child(LwInt32 i) { return Lt2dSceneGetChildByIndex(m_pScene, i); }
    // Lists at 0, 1 and 2 s moving child 0 to x = 0, 8 and 16.
    Lt2dAnim *ThreeMoves() {
        return Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(0, 0)}})},
                             {1.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(8, 0)}})},
                             {2.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(16, 0)}})}});
    }
};

// The callback carries no user pointer, so the excess values are gathered here in the order of the
// calls.
std::vector<LwReal> s_animTestExcess;
Lt2dAnim *AnimTestRecordExcess(Lt2dAnim *pAnim, Lt2dAnimProps *, LwReal fExcess) {
    s_animTestExcess.push_back(fExcess);
    return pAnim;
}

TEST_F(Lt2dAnimTest, GoingToATimeClampsToTheEndsAndReportsTheExcess) {
    struct Case {
        LwReal scale, target;
        LwReal expectedTime;
        std::vector<LwReal> excess;
        // The previous frame index expected afterwards; -1 means that no list has been reached
        // yet.
        LwInt32 previous;
    };
    const Case cases[] = {
        {1, 0, 0, {}, -1},          // the current time: nothing at all
        {1, -0.5f, 0, {-0.5f}, 0},  // replays back to the first list
        {1, 3, 2, {1}, 2},
        {2, 3, 2, {0.5f}, 2},       // the excess is in unscaled seconds
        {1, 1.5f, 1.5f, {}, 1},
    };
    Lt2dAnimSetOnEndReachedCallBack(AnimTestRecordExcess);
    for (const Case &c : cases) {
        Lt2dAnim *pAnim = ThreeMoves();
        Lt2dAnimSetDeltaTimeScale(pAnim, c.scale);
        // A fresh animation has no earlier list to return to, so it is first taken to 1 s. The
        // jump to -0.5 then has something to go back over and ends at time 0 with list 0 as the
        // previous one.
        if (c.target < 0) {
            Lt2dAnimGotoKeyFrameListByTime(pAnim, m_pProps, 1.0f);
            Lt2dAnimSetOnEndReachedCallBack(AnimTestRecordExcess);
        }
        // Clearing comes after the preparing jump, so just the jump under test is counted.
        s_animTestExcess.clear();
        Lt2dAnimGotoKeyFrameListByTime(pAnim, m_pProps, c.target);
        EXPECT_EQ(Lt2dAnimGetCurrentTime(pAnim), c.expectedTime) << c.target;
        // For scale 2 and target 3 the animation stops at its last list, 2 s, which leaves 1 s of
        // animation time; divided by the scale that is 0.5. The values have exact binary forms, so
        // comparing with equality holds.
        EXPECT_EQ(s_animTestExcess, c.excess) << c.target;
        EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(pAnim), c.previous) << c.target;
        Lt2dAnimDestroy(pAnim);
    }
}

// From the start, a time below zero has nothing to step back to: the walk
// stops at once (a step that moves nothing would repeat for ever).
TEST_F(Lt2dAnimTest, BelowZeroFromTheStartStopsAtTheFirstList) {
    Lt2dAnimSetOnEndReachedCallBack(AnimTestRecordExcess);
    for (LwReal fScale : {1.0f, -1.0f}) {
        Lt2dAnim *pAnim = ThreeMoves();
        Lt2dAnimSetDeltaTimeScale(pAnim, fScale);
        s_animTestExcess.clear();
        // The delta is multiplied by the scale, so both rounds aim at time -1: -1 times 1, and 1
        // times -1. The excess is handed back in unscaled seconds, hence -1 in the first round and
        // +1 in the second.
        Lt2dAnimAddDeltaTime(pAnim, m_pProps, -fScale);
        EXPECT_EQ(Lt2dAnimGetCurrentTime(pAnim), 0) << fScale;
        EXPECT_EQ(s_animTestExcess, std::vector<LwReal>{-1 / fScale}) << fScale;
        // Nothing was reached, so the animation still stands before list 0, with that list as the
        // next one.
        EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(pAnim), -1) << fScale;
        EXPECT_EQ(Lt2dAnimGetNextFrameIndex(pAnim), 0) << fScale;
        Lt2dAnimDestroy(pAnim);
    }
}

TEST_F(Lt2dAnimTest, InterpolationMovesOnceAQuarterWayAndKeepsTheAtAxis) {
    LwMatrixTag turned;
    LwMatrixSetIdentity(&turned);
    // A quarter turn about the z axis. The at axis is given length 5 so that it differs from the
    // child's own 1 and shows whether it was blended.
    turned.right = {0, 1, 0};
    turned.up = {-1, 0, 0};
    turned.at = {0, 0, 5};
    turned.pos = {8, 4, 0};
    turned.flags = lwMATRIXTYPEORTHONORMAL;
    Lt2dAnim *pAnim = Lt2dTestAnim(
        {{0.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(0, 0)}})},
         {1.0f, Lt2dTestKeyFrameList(m_pProps, {{0, [&](Lt2dAnimObjectUpdate *u) {
                                                     Lt2dAnimObjectUpdateSetTransform(u, &turned);
                                                 }}})}});
    Lt2dAnimSetInterpolate(pAnim, 1);
    Lt2dAnimReset(pAnim, m_pProps);
    // Steps onto list 0, so that the time added next lies between list 0 and list 1 and there is a
    // pair to blend.
    Lt2dAnimAddDeltaFrameIndex(pAnim, m_pProps, 1);
    Lt2dAnimAddDeltaTime(pAnim, m_pProps, 0.25f);
    ASSERT_NE(Lt2dAnimTimeUpdate(pAnim, m_pProps), nullptr);
    const LwMatrixTag &m = Child(0)->MTM;
    // A quarter of the way from (0, 0) to (8, 4) is (2, 1). The axes blend in the same straight
    // line: right.x goes from 1 towards 0 and gives 0.75, right.y from 0 towards 1 and gives 0.25.
    EXPECT_FLOAT_EQ(m.pos.x, 2);
    EXPECT_FLOAT_EQ(m.pos.y, 1);
    EXPECT_FLOAT_EQ(m.right.x, 0.75f);
    EXPECT_FLOAT_EQ(m.right.y, 0.25f);
    EXPECT_FLOAT_EQ(m.up.x, -0.25f);
    EXPECT_FLOAT_EQ(m.at.z, 1) << "the at axis is not interpolated";
    // A blended right axis of (0.75, 0.25) is no longer of unit length, so the matrix must drop
    // the orthonormal type it was given.
    EXPECT_EQ(m.flags & lwMATRIXTYPEMASK, 0u);
    EXPECT_NE(Child(0)->flags & lt2dObjectDirtyLTM, 0);
    // The time is now 0.5, where a second blend would put x at 4. It stays at 2, because the move
    // towards list 1 has already been made.
    Lt2dAnimAddDeltaTime(pAnim, m_pProps, 0.25f);
    Lt2dAnimTimeUpdate(pAnim, m_pProps);
    EXPECT_FLOAT_EQ(Child(0)->MTM.pos.x, 2) << "a property moves once per keyframe list";
    // This brings the time to exactly 1, so list 1 itself is applied: the full position and the at
    // axis that the blend left alone.
    Lt2dAnimAddDeltaTime(pAnim, m_pProps, 0.5f);
    Lt2dAnimTimeUpdate(pAnim, m_pProps);
    EXPECT_FLOAT_EQ(Child(0)->MTM.pos.x, 8);
    EXPECT_FLOAT_EQ(Child(0)->MTM.at.z, 5);
    Lt2dAnimDestroy(pAnim);
}

TEST_F(Lt2dAnimTest, ShowChangesDepthVisibilityAndColours) {
    Lt2dAnim *pAnim = Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(m_pProps, {{1, Lt2dTestShow(0, 1)},
                                                                           {2, Lt2dTestShow(1, 7)},
                                                                           {0, Lt2dTestColours({2, 1, 1, 0.5f},
                                                                                               {0.5f, 0, 0, 0})}})}});
    Lt2dAnimReset(pAnim, m_pProps);
    Lt2dAnimAddDeltaFrameIndex(pAnim, m_pProps, 1);
    // Building the scene may have left the mark set, so it is cleared to see what this update
    // alone does.
    m_pScene->scene.depthDirty = 0;
    ASSERT_NE(Lt2dAnimTimeUpdate(pAnim, m_pProps), nullptr);
    EXPECT_EQ(Lt2dObjectIsVisible(Child(1)), 0);
    EXPECT_NE(Lt2dObjectIsVisible(Child(2)), 0);
    // The child began at depth 2, so this is a real change of depth and the scene must be marked
    // for sorting.
    EXPECT_EQ(Child(2)->depth, 7);
    EXPECT_EQ(m_pScene->scene.depthDirty, 1);
    EXPECT_EQ(Child(0)->colorMult.red, 2);
    // Offsets are given as fractions and stored on the object in units of 255: 0.5 times 255 is
    // 127.5. The multiplier is stored as given, even above 1.
    EXPECT_EQ(Child(0)->colorOffs.red, 127.5f);
    // Child 1 keeps its depth: hiding alone does not mark the scene.
    Lt2dAnim *pHide = Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(m_pProps, {{1, Lt2dTestShow(0, 1)}})}});
    Lt2dAnimReset(pHide, m_pProps);
    m_pScene->scene.depthDirty = 0;
    Lt2dAnimTimeUpdate(pHide, m_pProps);
    EXPECT_EQ(m_pScene->scene.depthDirty, 0);
    Lt2dAnimDestroy(pHide);
    Lt2dAnimDestroy(pAnim);
}

TEST_F(Lt2dAnimTest, GoingToAnEarlierIndexReplaysFromTheFirstList) {
    Lt2dAnim *pAnim =
        Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(1, 0)}, {1, Lt2dTestMoveTo(0, 3)}})},
                      {1.0f, Lt2dTestKeyFrameList(m_pProps, {{2, Lt2dTestMoveTo(4, 0)}})},
                      {2.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(5, 0)}, {1, Lt2dTestMoveTo(0, 6)}})}});
    Lt2dAnimReset(pAnim, m_pProps);
    Lt2dAnimAddDeltaFrameIndex(pAnim, m_pProps, 1);
    ASSERT_NE(Lt2dAnimGotoKeyFrameListByIndex(pAnim, m_pProps, 2), nullptr);
    Lt2dAnimTimeUpdate(pAnim, m_pProps);
    EXPECT_EQ(Child(0)->MTM.pos.x, 5);
    EXPECT_EQ(Child(1)->MTM.pos.y, 6);
    // List 1 has a record for child 2 alone. Children 0 and 1 can get back to 1 and 3 just by
    // replaying list 0, since list 2 has overwritten them with 5 and 6.
    ASSERT_NE(Lt2dAnimGotoKeyFrameListByIndex(pAnim, m_pProps, 1), nullptr);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(pAnim), 1);
    EXPECT_EQ(Lt2dAnimGetCurrentTime(pAnim), 1);
    Lt2dAnimTimeUpdate(pAnim, m_pProps);
    EXPECT_EQ(Child(0)->MTM.pos.x, 1) << "list 0 replayed";
    EXPECT_EQ(Child(1)->MTM.pos.y, 3);
    EXPECT_EQ(Child(2)->MTM.pos.x, 4);
    // Three lists have the indices 0 to 2, so the first index past the end and a negative one are
    // both refused with null.
    EXPECT_EQ(Lt2dAnimGotoKeyFrameListByIndex(pAnim, m_pProps, 3), nullptr);
    EXPECT_EQ(Lt2dAnimGotoKeyFrameListByIndex(pAnim, m_pProps, -1), nullptr);
    Lt2dAnimDestroy(pAnim);
}

TEST_F(Lt2dAnimTest, NothingToApplyAndDoubleLocksGiveNull) {
    Lt2dAnim *pEmpty = Lt2dAnimCreate();
    EXPECT_EQ(Lt2dAnimTimeUpdate(pEmpty, m_pProps), nullptr);
    EXPECT_EQ(Lt2dAnimGetNextFrameIndex(pEmpty), 0);
    Lt2dAnimDestroy(pEmpty);
    Lt2dKeyFrameList *pList = Lt2dKeyFrameListCreate(m_pProps);
    // A new keyframe list starts out locked, so locking it again gives null; one unlock works and
    // a second gives null as well.
    EXPECT_EQ(Lt2dKeyFrameListLock(pList, m_pProps), nullptr);
    ASSERT_NE(Lt2dKeyFrameListUnlock(pList, m_pProps), nullptr);
    EXPECT_EQ(Lt2dKeyFrameListUnlock(pList, m_pProps), nullptr);
    Lt2dKeyFrameListDestroy(pList);
}

TEST_F(Lt2dAnimTest, LockingDividesTheColourOffsetAndUnlockingRestoresTheBytes) {
    Lt2dAnim *pAnim = Lt2dTestAnim(
        {{0.0f, Lt2dTestKeyFrameList(m_pProps, {{1, Lt2dTestColours({1, 1, 1, 1}, {0.5f, 0.25f, 0, 1})},
                                               {2, [](Lt2dAnimObjectUpdate *u) {
                                                    const Lt2dKeyFrameMorph morph = {nullptr, nullptr, 0.5f};
                                                    Lt2dAnimObjectUpdateSetMorph(u, &morph);
                                                }}})},
         {0.5f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(2, 2)}, {2, Lt2dTestShow(1, 4)}})}});
    const auto before = Lt2dTestWritten([&](LwStream *s) { Lt2dAnimStreamWrite(pAnim, s, m_pProps); });
    Lt2dAnimLock(pAnim, m_pProps);
    Lt2dKeyFrameList *pFirst = Lt2dAnimGetKeyFrameListByIndex(pAnim, 0);
    ASSERT_EQ(pFirst->locked, 1);
    // While the list is locked its updates are read as a plain array. Index 1 is the update of
    // child 1, though that record was the first one given.
    const auto *pUpdates = static_cast<Lt2dAnimObjectUpdate *>(_lwSListGetArray(static_cast<LwSList *>(pFirst->rep)));
    // Locking turns the offset into a fraction of 255 and replaces the child's number with a
    // pointer to the object, so that applying the list needs no lookup.
    EXPECT_FLOAT_EQ(pUpdates[1].colorOffs.r, 0.5f / 255);
    EXPECT_EQ(pUpdates[1].object, Child(1));
    Lt2dAnimUnlock(pAnim, m_pProps);
    const auto after = Lt2dTestWritten([&](LwStream *s) { Lt2dAnimStreamWrite(pAnim, s, m_pProps); });
    EXPECT_EQ(after.size(), before.size());
    // Only the colour offset went through the division and back.
    size_t iDifferent = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        iDifferent += before[i] != after[i];
    EXPECT_LE(iDifferent, 8u);
    Lt2dAnimDestroy(pAnim);
}

TEST_F(Lt2dAnimTest, ChunksRewriteIdenticallyAndRefuseObjectsTheSceneLacks) {
    Lt2dAnim *pAnim = Lt2dTestAnim(
        {{0.0f, Lt2dTestKeyFrameList(m_pProps, {{0, Lt2dTestMoveTo(1, 2)}, {2, Lt2dTestShow(1, 3)}})},
         {0.25f, Lt2dTestKeyFrameList(m_pProps, {{1, Lt2dTestColours({1, 0.5f, 1, 1}, {0, 0, 0.25f, 0})}})},
         {0.125f, Lt2dTestKeyFrameList(m_pProps, {})}});
    // The lists are given out of time order, 0, 0.25 and 0.125, and the last one is empty. The
    // final time checked below is therefore the greatest time and not that of the last list given.
    auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dAnimStreamWrite(pAnim, s, m_pProps); });
    // Reading takes the props because records name children by index and are matched against a
    // scene as they are read.
    Lt2dAnim *pRead = Lt2dTestRead(bytes, lt2dID_ANIM, [&](LwStream *s) { return Lt2dAnimStreamRead(s, m_pProps); });
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Lt2dAnimGetFinalKeyFrameListTime(pRead), 0.25f);
    EXPECT_EQ(Lt2dAnimGetNumberOfKeyFrames(pRead), 3);
    // Writing the result again and comparing bytes covers fields that no getter shows.
    EXPECT_EQ(Lt2dTestWritten([&](LwStream *s) { Lt2dAnimStreamWrite(pRead, s, m_pProps); }), bytes);
    Lt2dAnim *pCopy = Lt2dAnimCopy(pAnim, m_pProps);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(Lt2dTestWritten([&](LwStream *s) { Lt2dAnimStreamWrite(pCopy, s, m_pProps); }), bytes);
    // A scene of two children cannot take a record for child 2.
    Lt2dObject *pSmall = Lt2dSceneCreate();
    Lt2dTestRectShape(pSmall, 1);
    Lt2dTestRectShape(pSmall, 2);
    Lt2dSceneUnlock(pSmall);
    Lt2dAnimProps *pSmallProps = Lt2dAnimPropsCreate(pSmall);
    EXPECT_EQ(Lt2dTestRead(bytes, lt2dID_ANIM, [&](LwStream *s) { return Lt2dAnimStreamRead(s, pSmallProps); }), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dAnim refused: keyframe record names an object the scene does not have");
    // A cut chunk is refused whole rather than read in part.
    bytes.resize(bytes.size() - 6);
    EXPECT_EQ(Lt2dTestRead(bytes, lt2dID_ANIM, [&](LwStream *s) { return Lt2dAnimStreamRead(s, m_pProps); }), nullptr);
    Lt2dAnimPropsDestroy(pSmallProps);
    Lt2dSceneDestroy(pSmall);
    Lt2dAnimDestroy(pCopy);
    Lt2dAnimDestroy(pRead);
    Lt2dAnimDestroy(pAnim);
}

TEST_F(Lt2dAnimTest, RecordsWithoutPoolsFailWithTheirMessage) {
    Lt2dAnimClose();
    // With the pools closed, creation must return null and leave a message that names the call to
    // make.
    EXPECT_EQ(Lt2dAnimCreate(), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Call Lt2dAnimOpen first");
    Lt2dAnimOpen();
}

}  // namespace
