/*
 * Checks the 2D movie player end to end, from its binary stream format to its playback by time
 * steps, messages and locking. The fixture builds the hand-made movie, writes it to bytes and
 * reads it back, so a test that uses the fixture's Maestro plays a movie that has passed through
 * both writer and reader. Playback tests advance time, then compare frame indices, node flags,
 * visibility and the messages that a recording handler left in a vector shared by the tests.
 * Refusal tests damage a built movie or its bytes, read the result, and expect null together with
 * an exact diagnostic text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/tool/2danim/Lt2dMaestroTestHost.h"

namespace {

// What the recording handler saw: type and first parameter of each message.
std::vector<std::pair<LwInt32, LwInt32>> s_maestroTestSeen;

// Records first and then hands the message on to the default handler, so messages such as stop
// still take effect while the test watches them. The first parameter is enough to tell the movie's
// host events apart: 100, 1, 2, 3 and 400.
Lt2dMessage *MaestroTestRecord(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    s_maestroTestSeen.push_back({pMessage->type, pMessage->param0});
    return Lt2dMessageHandlerDefaultCallBack(pMaestro, pMessage);
}

// The host must be open before a movie is read, which SetUp asserts. TearDown runs before the
// members are destroyed, so the Maestro goes while the host still exists.
struct Lt2dMaestroTest : ::testing::Test {
    Lt2dAnimTestHost m_host;
    Lt2dMaestro *m_pMaestro = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_host.m_bOpen);
        m_pMaestro = Lt2dTestReadMaestro(Lt2dTestMaestroBytes());
        ASSERT_NE(m_pMaestro, nullptr) << _lwdbGetDiagnostic();
        Lt2dMaestroSetMessageHandler(m_pMaestro, MaestroTestRecord);
        // The vector outlives a single test, so entries left by an earlier one would otherwise be
        // counted here.
        s_maestroTestSeen.clear();
    }
    void TearDown() override { Lt2dMaestroDestroy(m_pMaestro); }
    // The accessors look their object up again on every call instead of keeping a pointer, so they
    // stay valid for tests in which locking and unlocking move the children.
    Lt2dObject *Root() { return Lt2dMaestroGetScene(m_pMaestro); }
    Lt2dObject *Nested() { return Lt2dSceneGetChildByIndex(Root(), 0); }
    Lt2dObject *ButtonChild(LwInt32 k) { return Lt2dSceneGetChildByIndex(Lt2dSceneGetChildByIndex(Root(), 1), k); }
    Lt2dAnim *Anim(LwInt32 i) { return Lt2dMaestroGetAnimationsByIndex(m_pMaestro, i); }
    Lt2dAnimNode *Node(LwInt32 i) { return _lt2dMaestroGetAnimNodeByIndex(m_pMaestro, i); }
};

TEST_F(Lt2dMaestroTest, ReadingAppliesFrameZeroHidesNestedScenesAndResetsButtons) {
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(0)), 0);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(1)), 0);
    EXPECT_EQ(Lt2dObjectIsVisible(Nested()), 0);
    EXPECT_NE(Lt2dObjectIsVisible(Root()), 0);
    // Resetting the button leaves its up shape (child 1) showing and hides over (2) and down (3).
    EXPECT_NE(Lt2dObjectIsVisible(ButtonChild(1)), 0);
    EXPECT_EQ(Lt2dObjectIsVisible(ButtonChild(2)), 0);
    EXPECT_EQ(Lt2dObjectIsVisible(ButtonChild(3)), 0);
    EXPECT_NE(Lt2dObjectIsVisible(ButtonChild(0)), 0) << "child 0 is never touched";
    EXPECT_EQ(m_pMaestro->currentAnimation, -1);
    EXPECT_EQ(Lt2dMaestroGetBBox(m_pMaestro)->w, 640);
    // Reading leaves the nested scene hidden although frame 0 is already current; the show and
    // depth changes of that frame reach the objects only with this call.
    ASSERT_NE(Lt2dMaestroUpdateAnimations(m_pMaestro), nullptr);
    EXPECT_NE(Lt2dObjectIsVisible(Nested()), 0) << "frame 0 of the root shows it";
    EXPECT_EQ(Nested()->depth, 5);
    EXPECT_EQ(Root()->scene.depthDirty, 1);
    ASSERT_NE(Lt2dMaestroRender(m_pMaestro), nullptr);
}

TEST_F(Lt2dMaestroTest, WrittenReadWrittenIsByteIdentical) {
    const auto bytes = Lt2dTestMaestroBytes();
    const auto again = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(m_pMaestro, s); });
    EXPECT_EQ(again, bytes);
    // The length field sits at byte 4 of the chunk and counts only what follows the 12-byte
    // header, hence the total size minus 12.
    LwUInt32 uLength;
    std::memcpy(&uLength, bytes.data() + 4, 4);
    EXPECT_EQ(uLength, bytes.size() - 12);
}

TEST_F(Lt2dMaestroTest, TinyStepsChangeNothingAndAWholeFrameCrossesOnce) {
    Lt2dMaestroUpdateAnimations(m_pMaestro);
    // A step this small is dropped: time stays at 0 and the enter-frame flag stays set, so frame
    // 0's list is still waiting to be posted.
    Lt2dMaestroAddDeltaTime(m_pMaestro, 0.00005f);
    EXPECT_EQ(Lt2dAnimGetCurrentTime(Anim(0)), 0);
    EXPECT_TRUE(s_maestroTestSeen.empty());
    EXPECT_NE(Node(0)->flags & lt2dAnimNodeEnterFrame, 0);
    Lt2dMaestroAddDeltaTime(m_pMaestro, lt2dTESTFRAME);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(0)), 1);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(1)), 1);
    // Shows that the earlier tiny step was not saved up: 0.0625 + 0.00005 = 0.06255 would be far
    // outside the few units in the last place that this comparison allows.
    EXPECT_FLOAT_EQ(Lt2dAnimGetCurrentTime(Anim(0)), lt2dTESTFRAME);
    // Frame 0's list once at its enter step; frame 1's three, posted when the
    // root reached it, at the nested node's enter step of the same pass.
    const std::vector<std::pair<LwInt32, LwInt32>> seen = {
        {lt2dMessageHostEvent, 100}, {lt2dMessageHostEvent, 1}, {lt2dMessageHostEvent, 2}, {lt2dMessageHostEvent, 3}};
    EXPECT_EQ(s_maestroTestSeen, seen);
    // An empty queue shows that the messages were posted and handled within the same time step,
    // with none left for the next.
    EXPECT_EQ(m_pMaestro->messageQueue->count, 0);
    // One boundary more reaches the end: the loop re-enters frame 0 and posts its list again.
    Lt2dMaestroAddDeltaTime(m_pMaestro, lt2dTESTFRAME / 2 + lt2dTESTFRAME);
    // From 1/16 the step of 1.5 frames leads to 2.5/16, past the end at 2/16. The half frame left
    // over is too short to cross into frame 1, so exactly one message joins the earlier four. The
    // size is asserted because back() needs a non-empty vector.
    ASSERT_EQ(s_maestroTestSeen.size(), 5u);
    EXPECT_EQ(s_maestroTestSeen.back(), (std::pair<LwInt32, LwInt32>{lt2dMessageHostEvent, 100}));
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(0)), 0);
}

TEST_F(Lt2dMaestroTest, LockingAndUnlockingKeepsTheMovieWhole) {
    const auto bytes = Lt2dTestMaestroBytes();
    ASSERT_NE(Lt2dMaestroLock(m_pMaestro), nullptr);
    EXPECT_NE(m_pMaestro->flags & lt2dMaestroLocked, 0);
    EXPECT_NE(Root()->flags & lt2dObjectLocked, 0);
    EXPECT_EQ(Lt2dAnimGetKeyFrameListByIndex(Anim(0), 1)->locked, 1);
    // Locked, the nested node's scene is reached through the root's pointer list.
    EXPECT_EQ(Lt2dMaestroGetAnimSceneByIndex(m_pMaestro, 1), Nested());
    // The same props index must name the same scene both locked and unlocked, although the way to
    // reach the object differs between the two states.
    EXPECT_EQ(_lt2dAnimPropsGet2dObjectByIndex(Lt2dMaestroGetAnimPropsByIndex(m_pMaestro, 0), 0), Nested());
    ASSERT_NE(Lt2dMaestroUnlock(m_pMaestro), nullptr);
    EXPECT_EQ(m_pMaestro->flags & lt2dMaestroLocked, 0);
    EXPECT_EQ(_lt2dAnimPropsGet2dObjectByIndex(Lt2dMaestroGetAnimPropsByIndex(m_pMaestro, 0), 0), Nested());
    // Equal bytes show that a lock and unlock round trip leaves no trace in anything the writer
    // stores.
    EXPECT_EQ(Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(m_pMaestro, s); }), bytes);
    // The new props start with no recorded changes: replaying frame 0 reaches the moved children.
    Lt2dAnimReset(Anim(0), Lt2dMaestroGetAnimPropsByIndex(m_pMaestro, 0));
    Lt2dMaestroUpdateAnimations(m_pMaestro);
    EXPECT_EQ(Nested()->depth, 5);
}

TEST_F(Lt2dMaestroTest, StoppedNodesIgnoreTime) {
    // Order matters: each stop acts on the target named just before it, node 0 first and then node
    // 1. Posting only queues the four messages; the nodes stop when the queue is processed.
    const Lt2dMessage stopBoth[] = {Lt2dTestMessage(lt2dMessageTellTarget, -1, -1, 0),
                                    Lt2dTestMessage(lt2dMessageStop, -1, 0),
                                    Lt2dTestMessage(lt2dMessageTellTarget, -1, -1, 1),
                                    Lt2dTestMessage(lt2dMessageStop, -1, 0)};
    ASSERT_NE(Lt2dMaestroPostMessages(m_pMaestro, stopBoth, 4), nullptr);
    ASSERT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    EXPECT_NE(Node(0)->flags & lt2dAnimNodeStopped, 0);
    EXPECT_NE(Node(1)->flags & lt2dAnimNodeStopped, 0);
    Lt2dMaestroAddDeltaTime(m_pMaestro, 1.0f);
    EXPECT_EQ(Lt2dAnimGetCurrentTime(Anim(0)), 0);
    EXPECT_EQ(Lt2dAnimGetCurrentTime(Anim(1)), 0);
}

TEST_F(Lt2dMaestroTest, ReachingTheFinalTimeLoopsToFrameZeroAndRewindsNestedAnimations) {
    Lt2dMaestroUpdateAnimations(m_pMaestro);
    Lt2dMaestroAddDeltaTime(m_pMaestro, lt2dTESTFRAME);
    ASSERT_NE(Lt2dObjectIsVisible(Nested()), 0);
    ASSERT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(1)), 1);
    // Cleared by hand so that the check at the end proves the loop set the flag again, rather than
    // finding it left over from before.
    Node(0)->flags &= ~lt2dAnimNodeEnterFrame;
    // Time goes from 1/16 to exactly 2/16, the final key time. Reaching it is enough to loop, so
    // frame 0 becomes current and the last key never shows as a current frame. The nested
    // animation goes back from frame 1 to 0 and its scene is hidden until the next update.
    Lt2dMaestroAddDeltaTime(m_pMaestro, lt2dTESTFRAME);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(0)), 0);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Anim(1)), 0);
    EXPECT_EQ(Lt2dObjectIsVisible(Nested()), 0);
    EXPECT_NE(Node(0)->flags & lt2dAnimNodeEnterFrame, 0);
    EXPECT_NE(Node(1)->flags & lt2dAnimNodeEnterFrame, 0);
}

TEST_F(Lt2dMaestroTest, LabelsAreFoundByTypeAndName) {
    LwInt32 iIndex = -1;
    // The name exists, but with type 1, so a search for type 2 must miss: both type and name have
    // to match.
    EXPECT_EQ(Lt2dMaestroFindStringLabel(m_pMaestro, 2, "x", &iIndex), nullptr);
    Lt2dStringLabel *pLabel = Lt2dMaestroFindStringLabel(m_pMaestro, 1, "x", &iIndex);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(iIndex, 1);
    EXPECT_STREQ(Lt2dMaestroGetStringLabelName(m_pMaestro, pLabel), "x");
    EXPECT_EQ(Lt2dCelCreate(m_pMaestro, "x", 0, -1), nullptr) << "cels name labels of type 2";
    // The movie has two labels, 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(Lt2dMaestroGetStringLabelByIndex(m_pMaestro, 2), nullptr);
}

TEST_F(Lt2dMaestroTest, PendingEnterFrameWithoutACurrentFramePostsNothing) {
    Lt2dMaestro *pMaestro = Lt2dTestBuildMaestro();   // as built: no frame is current yet
    Lt2dMaestroSetMessageHandler(pMaestro, MaestroTestRecord);
    // Stopping node 0 keeps time from giving it a current frame, so it meets its enter-frame step
    // with frame index -1 and its flag still set.
    _lt2dMaestroGetAnimNodeByIndex(pMaestro, 0)->flags |= lt2dAnimNodeStopped;
    ASSERT_EQ(Lt2dAnimGetPrevFrameIndex(Lt2dMaestroGetAnimationsByIndex(pMaestro, 0)), -1);
    ASSERT_NE(_lt2dMaestroGetAnimNodeByIndex(pMaestro, 0)->flags & lt2dAnimNodeEnterFrame, 0);
    // Node 1 runs as the reference from its frame 0; node 0 only takes its enter-frame step.
    Lt2dAnimNode *pRunning = _lt2dMaestroGetAnimNodeByIndex(pMaestro, 1);
    Lt2dAnimReset(pRunning->anim, pRunning->props);
    Lt2dAnimAddDeltaFrameIndex(pRunning->anim, pRunning->props, 1);
    // 0.01 is well below the frame length of 0.0625, so node 1 crosses no boundary and cannot post
    // a list of its own.
    Lt2dMaestroAddDeltaTime(pMaestro, 0.01f);
    // The flag is used up even though there was no frame whose list could be posted.
    EXPECT_EQ(_lt2dMaestroGetAnimNodeByIndex(pMaestro, 0)->flags & lt2dAnimNodeEnterFrame, 0);
    EXPECT_TRUE(s_maestroTestSeen.empty());
    EXPECT_EQ(pMaestro->messageQueue->count, 0);
    // This Maestro belongs to the test; TearDown destroys only the fixture's own.
    Lt2dMaestroDestroy(pMaestro);
}

TEST_F(Lt2dMaestroTest, ReadingWithoutTheAnimationPoolsFailsWithItsMessage) {
    // The bytes are made while the library is open, so that the read is the only step that meets
    // closed pools.
    const auto bytes = Lt2dTestMaestroBytes();
    Lt2dAnimClose();
    EXPECT_EQ(Lt2dTestReadMaestro(bytes), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Call Lt2dAnimOpen first");
    // Must run before TearDown destroys the fixture's movie. The checks above are EXPECTs, not
    // ASSERTs, so a failure there cannot skip this call.
    Lt2dAnimOpen();
}

// Each row breaks one index of the movie's chunk: the read is refused and
// the Maestro it made is destroyed (the leak check of the run sees it).
TEST_F(Lt2dMaestroTest, ReadRefusesIndicesThatNameNothing) {
    // A row's spoil function changes the built movie in memory before it is written. The writer
    // passes the bad value on, and it is the reader that has to refuse it.
    struct Case {
        const char *what;
        std::function<void(Lt2dMaestro *)> spoil;
        const char *message;
    };
    // Most bad values sit just past the valid range: node 1 names itself as parent, where only
    // node 0 is earlier; the movie has one button, so 1 is too high; three message lists make 3
    // too high, and two labels make 2 too high. Child 2 does exist in the root, but it is a shape
    // and not a scene.
    const Case cases[] = {
        {"parent", [](Lt2dMaestro *m) { _lt2dMaestroGetAnimNodeByIndex(m, 1)->parentIndex = 1; },
         "Lt2dMaestro refused: animation parent is not an earlier node"},
        {"child", [](Lt2dMaestro *m) { _lt2dMaestroGetAnimNodeByIndex(m, 1)->childIndex = 2; },
         "Lt2dMaestro refused: animation has no scene"},
        {"cel button", [](Lt2dMaestro *m) {
             *static_cast<LwInt32 *>(_lwSListGetEntry(
                 _lt2dCelListGetCel(_lt2dMaestroGetAnimNodeByIndex(m, 0)->celList, 0)->buttonIndices, 0)) = 1;
         },
         "Lt2dMaestro refused: cel button outside the buttons"},
        {"cel list", [](Lt2dMaestro *m) { _lt2dCelListGetCel(_lt2dMaestroGetAnimNodeByIndex(m, 0)->celList, 2)->messageListIndex = 3; },
         "Lt2dMaestro refused: cel message list outside the lists"},
        {"cel label", [](Lt2dMaestro *m) { _lt2dCelListGetCel(_lt2dMaestroGetAnimNodeByIndex(m, 0)->celList, 2)->labelIndex = 2; },
         "Lt2dMaestro refused: cel label outside the labels"},
        {"transition", [](Lt2dMaestro *m) { _lt2dMaestroGetButtonByIndex(m, 0)->transitions[5] = 3; },
         "Lt2dMaestro refused: button transition names no message list"},
        {"list start", [](Lt2dMaestro *m) { *static_cast<LwInt32 *>(_lwSListGetEntry(m->messageLists, 1)) = 99; },
         "Lt2dMaestro refused: message list outside the store"},
        {"list end", [](Lt2dMaestro *m) {
             // The last entry of the store is what ends the last list, so giving it another type
             // leaves that list running off the store.
             _lt2dMessageStoreGetMessageByIndex(m->messageStore, _lwSListGetNumEntries(m->messageStore) - 1)->type = 7;
         },
         "Lt2dMaestro refused: message list without its end"},
    };
    for (const Case &c : cases) {
        Lt2dMaestro *pBuilt = Lt2dTestBuildMaestro();
        c.spoil(pBuilt);
        const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pBuilt, s); });
        Lt2dMaestroDestroy(pBuilt);
        EXPECT_EQ(Lt2dTestReadMaestro(bytes), nullptr) << c.what;
        // Comparing the text, and not just the null result, shows that the intended check refused
        // the movie and not some other one.
        EXPECT_STREQ(_lwdbGetDiagnostic(), c.message) << c.what;
    }
}

TEST_F(Lt2dMaestroTest, TransitionsOverThirtyTwoAreRefused) {
    // The count is patched in the bytes because the builder fills a fixed array of transitions and
    // cannot produce 33. The scan starts behind the 12-byte header and moves one byte at a time,
    // as it assumes no alignment. If the pattern were not found, the bytes would stay valid and
    // the null check below would fail.
    auto bytes = Lt2dTestMaestroBytes();
    // The buttons part follows the labels and the scene: find its (count, 4, 32).
    for (size_t at = 12; at + 12 <= bytes.size(); ++at) {
        LwInt32 w[3];
        std::memcpy(w, bytes.data() + at, 12);
        if (w[0] == 1 && w[1] == 4 && w[2] == 32) {
            w[2] = 33;
            std::memcpy(bytes.data() + at, w, 12);
            break;
        }
    }
    EXPECT_EQ(Lt2dTestReadMaestro(bytes), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dMaestro refused: button transitions do not fit a button");
}

// Reading into a Maestro that already plays the movie: the stream's nodes
// follow its own, each on its own index, and its own nodes move to the new
// scene. Cut inside the last node's animation, the read is refused with the
// whole node kept and the cut one taken out; a scene that lacks the nodes'
// scenes is refused, the Maestro keeping its own scene and nodes (and the
// box, read before the scene, from the stream). Every node keeps an
// animation with props for a live scene, so the movie still plays.
TEST_F(Lt2dMaestroTest, ReadingIntoAGivenMaestroKeepsEveryNodeWhole) {
    // A scene with a single shape and no nested scene, so the child indices of the movie's nodes
    // find nothing to animate in it.
    Lt2dObject *pFilled = Lt2dSceneCreate();
    Lt2dTestRectShape(pFilled, 40);
    Lt2dTestUnlockTree(pFilled);
    Lt2dMaestro *pStill = Lt2dMaestroSetScene(Lt2dMaestroCreate(), pFilled);
    const auto still = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pStill, s); });
    Lt2dMaestroDestroy(pStill);
    const auto movie = Lt2dTestMaestroBytes();
    struct Case {
        const char *what;
        std::vector<LwUInt8> bytes;
        bool bRead;
        LwInt32 iNodes;
        const char *message;
    };
    // The node counts start from the Maestro's own two: a whole read adds two and gives 4, the cut
    // one keeps only the first of the stream's nodes and gives 3, and the refused scene adds none.
    const Case cases[] = {
        {"whole", movie, true, 4, nullptr},
        {"cut in the last animation", {movie.begin(), movie.end() - 40}, false, 3, nullptr},
        {"scene without the nodes' scenes", still, false, 2, "Lt2dMaestro refused: scene lacks the scenes of the animations"},
    };
    for (const Case &c : cases) {
        // Each row needs a fresh movie, since even a refused read changes the Maestro it was
        // given.
        Lt2dMaestro *pMaestro = Lt2dTestReadMaestro(movie);
        ASSERT_NE(pMaestro, nullptr) << c.what;
        Lt2dObject *pOwnScene = Lt2dMaestroGetScene(pMaestro);
        Lt2dAnim *pOwn[2] = {Lt2dMaestroGetAnimationsByIndex(pMaestro, 0), Lt2dMaestroGetAnimationsByIndex(pMaestro, 1)};
        Lt2dMaestro *pGot =
            Lt2dTestRead(c.bytes, lt2dID_MAESTRO, [&](LwStream *s) { return Lt2dMaestroStreamRead(pMaestro, s); });
        // A failed read returns null but leaves the given Maestro alive, so the test goes on using
        // it and destroys it itself.
        EXPECT_EQ(pGot != nullptr, c.bRead) << c.what;
        if (c.message) {
            EXPECT_STREQ(_lwdbGetDiagnostic(), c.message) << c.what;
            EXPECT_EQ(Lt2dMaestroGetScene(pMaestro), pOwnScene) << c.what;
            // The still scene's Maestro was written without setting a box, so 0 here instead of
            // the movie's 640 shows that the stream's box had already been taken over.
            EXPECT_EQ(Lt2dMaestroGetBBox(pMaestro)->w, 0) << c.what << ": the box was read before the scene";
        }
        // Asserted because the loops below rely on this many nodes being there.
        ASSERT_EQ(_lt2dMaestroGetAnimNodeCount(pMaestro), c.iNodes) << c.what;
        EXPECT_EQ(Lt2dMaestroGetAnimationsByIndex(pMaestro, 0), pOwn[0]) << c.what;
        EXPECT_EQ(Lt2dMaestroGetAnimationsByIndex(pMaestro, 1), pOwn[1]) << c.what;
        for (LwInt32 n = 0; n < c.iNodes; ++n)
            EXPECT_NE(Lt2dMaestroGetAnimationsByIndex(pMaestro, n), nullptr) << c.what << ", node " << n;
        // Six half frames make three frames, 0.1875 against a movie length of 0.125, so playback
        // passes the loop point with the added nodes in place.
        for (int i = 0; i < 6; ++i) {
            Lt2dMaestroAddDeltaTime(pMaestro, lt2dTESTFRAME / 2);
            Lt2dMaestroUpdateAnimations(pMaestro);
            Lt2dMaestroRender(pMaestro);
        }
        EXPECT_EQ(Lt2dMaestroUnlock(Lt2dMaestroLock(pMaestro)), pMaestro) << c.what;
        Lt2dMaestroDestroy(pMaestro);
    }
}

}  // namespace

