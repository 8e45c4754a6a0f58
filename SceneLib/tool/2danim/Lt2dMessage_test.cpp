/*
 * Exercises the message queue, message lists, tell-target redirection and the default handler on a
 * maestro read from test bytes. Fixture tests post messages and run the queue, or call one
 * function directly, then check the queue's counters, the maestro's state or the messages recorded
 * by a handler. The record is kept at file scope because a handler receives only the maestro and
 * the message, so it has to be cleared before each phase that counts entries. The slot calculation
 * needs no maestro and is tested without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/tool/2danim/Lt2dMaestroTestHost.h"

namespace {

std::vector<Lt2dMessage> s_messageTestSeen;
// Kept for comparing addresses only. It points to a local copy inside the processing loop and must
// not be dereferenced after the run.
Lt2dMessage *s_pMessageTestHandedIn = nullptr;

// Records before handling, so a message that makes the default handler stop the run still shows up
// in the list.
Lt2dMessage *MessageTestRecord(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    s_messageTestSeen.push_back(*pMessage);
    return Lt2dMessageHandlerDefaultCallBack(pMaestro, pMessage);
}

// Host event 1 posts message list 1 (host events 1, 2, 3) while it is handled.
Lt2dMessage *MessageTestPostWhileHandling(Lt2dMaestro *pMaestro, Lt2dMessage *pMessage) {
    s_messageTestSeen.push_back(*pMessage);
    s_pMessageTestHandedIn = pMessage;
    // Only the value 9 triggers the post. The listed events carry other values, so the list does
    // not post itself again.
    if (pMessage->type == lt2dMessageHostEvent && pMessage->param0 == 9)
        _lt2dMaestroMessageListPostByIndex(pMaestro, 1);
    return pMessage;
}

struct Lt2dMessageTest : ::testing::Test {
    // Constructed before SetUp and destroyed after TearDown, so the host outlives the maestro.
    Lt2dAnimTestHost m_host;
    Lt2dMaestro *m_pMaestro = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_host.m_bOpen);
        m_pMaestro = Lt2dTestReadMaestro(Lt2dTestMaestroBytes());
        ASSERT_NE(m_pMaestro, nullptr);
        Lt2dMaestroSetMessageHandler(m_pMaestro, MessageTestRecord);
        s_messageTestSeen.clear();
    }
    void TearDown() override {
        Lt2dMaestroDestroy(m_pMaestro);
        // The default size is global. Putting it back keeps a test that changes it from affecting
        // the ones that follow.
        Lt2dMessageQueueSetDefaultSize(64);
    }
    Lt2dMessageQueue *Queue() { return m_pMaestro->messageQueue; }
    // Walks the same path as the handler: the button's object is child 1 of the maestro's scene,
    // and its children 1 to 3 are the looks switched by flags 0x2, 0x4 and 0x8.
    Lt2dObject *ButtonChild(LwInt32 k) {
        return Lt2dSceneGetChildByIndex(Lt2dSceneGetChildByIndex(Lt2dMaestroGetScene(m_pMaestro), 1), k);
    }
    // The vector may be a temporary because posting copies the messages into the queue.
    Lt2dMaestro *Post(std::vector<Lt2dMessage> messages) {
        return Lt2dMaestroPostMessages(m_pMaestro, messages.data(), LwInt32(messages.size()));
    }
};

TEST_F(Lt2dMessageTest, CapacityCountsEverythingWrittenSinceTheQueueWasLastEmpty) {
    ASSERT_EQ(Queue()->capacity, 64);
    std::vector<Lt2dMessage> sixty(60, Lt2dTestMessage(lt2dMessageHostEvent, -1, 0));
    sixty[10] = Lt2dTestMessage(lt2dMessageTellTarget, -1, -1, 0);   // not queued, but counted
    ASSERT_NE(Post(sixty), nullptr);
    // Sixty were posted, less the tell target.
    ASSERT_EQ(Queue()->count, 59);
    ASSERT_NE(Post({Lt2dTestMessage(lt2dMessageHostEvent, -1, 0)}), nullptr);
    for (int i = 0; i < 30; ++i)
        _lt2dMessageQueueGetMessage(Queue());
    EXPECT_EQ(Queue()->count, 60) << "taken messages still count until the queue runs empty";
    // 60 + 5 exceeds 64, although only 30 messages are still unread. The refused post must leave
    // the count alone, and the four posted next fill the queue exactly.
    EXPECT_EQ(Post(std::vector<Lt2dMessage>(5, Lt2dTestMessage(lt2dMessageHostEvent, -1, 0))), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(),
                 "Lt2dMaestro message queue full at size 64. Use Lt2dMessageQueueSetDefaultSize.");
    EXPECT_EQ(Queue()->count, 60);
    EXPECT_NE(Post(std::vector<Lt2dMessage>(4, Lt2dTestMessage(lt2dMessageHostEvent, -1, 0))), nullptr);
    EXPECT_EQ(Queue()->count, 64);
    while (_lt2dMessageQueueGetMessage(Queue())) {
    }
    EXPECT_EQ(Queue()->count, 0);
    EXPECT_EQ(Queue()->readIndex, 0);
}

TEST_F(Lt2dMessageTest, AListPostedWhileTheLastMessageIsHandledRunsInTheSamePass) {
    // The queue holds one message, so taking it resets the counters before the handler runs. The
    // list then lands in slot 0 onwards and the same loop goes on with it: one event plus three
    // makes four.
    Lt2dMaestroSetMessageHandler(m_pMaestro, MessageTestPostWhileHandling);
    ASSERT_NE(Post({Lt2dTestMessage(lt2dMessageHostEvent, -1, 9)}), nullptr);
    ASSERT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    ASSERT_EQ(s_messageTestSeen.size(), 4u);
    EXPECT_EQ(s_messageTestSeen[0].param0, 9);
    EXPECT_EQ(s_messageTestSeen[3].param0, 3);
    // The handler's message is a copy: the posts reused the queue slot it came from.
    EXPECT_NE(s_pMessageTestHandedIn, Queue()->buffer);
    EXPECT_EQ(Queue()->count, 0);
}

// A list that posts itself, directly or through another, never lets the
// queue run empty: the run stops after a bounded number of messages and
// drops the rest, and the next run starts from an empty queue.
TEST_F(Lt2dMessageTest, ListsThatPostThemselvesEndTheRun) {
    // The default handler replaces the recording one, which would otherwise store thousands of
    // messages.
    Lt2dMaestroSetMessageHandler(m_pMaestro, Lt2dMessageHandlerDefaultCallBack);
    for (LwInt32 iCycle : {1, 2}) {
        SCOPED_TRACE(iCycle);
        const LwInt32 iBase = LwInt32(_lwSListGetNumEntries(m_pMaestro->messageLists));
        for (LwInt32 k = 0; k < iCycle; ++k) {
            // With a cycle of 1 the list names itself. With 2, the list at iBase names iBase + 1
            // and that one names iBase again.
            const Lt2dMessage next = Lt2dTestMessage(lt2dMessagePostList, -1, iBase + (k + 1) % iCycle);
            ASSERT_NE(Lt2dMaestroAddMessageList(m_pMaestro, &next, 1, nullptr), nullptr);
        }
        ASSERT_NE(Post({Lt2dTestMessage(lt2dMessagePostList, -1, iBase)}), nullptr);
        // The capacity of 64 allows 64 * 64 = 4096 messages before the run gives up.
        EXPECT_EQ(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
        EXPECT_EQ(Queue()->count, 0);
        EXPECT_EQ(m_pMaestro->flags & lt2dMaestroProcessing, 0);
        // Succeeds only because the stopped run left an empty queue and cleared its processing
        // flag.
        EXPECT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    }
}

TEST_F(Lt2dMessageTest, ListsPostUpToTheirTerminator) {
    // The first message already has the terminating type, so the list is empty whatever its
    // parameter says.
    const Lt2dMessage empty[] = {Lt2dTestMessage(lt2dMessageNone, -1, 5)};
    LwInt32 iEmpty;
    ASSERT_NE(Lt2dMaestroAddMessageList(m_pMaestro, empty, 1, &iEmpty), nullptr);
    // The test maestro brings lists 0 to 2 with it.
    EXPECT_EQ(iEmpty, 3);
    ASSERT_NE(_lt2dMaestroMessageListPostByIndex(m_pMaestro, iEmpty), nullptr);
    EXPECT_EQ(Queue()->count, 0);
    ASSERT_NE(_lt2dMaestroMessageListPostByIndex(m_pMaestro, 1), nullptr);
    EXPECT_EQ(Queue()->count, 3);
    // List 1 holds three messages, so its terminator sits at offset 3.
    const Lt2dMessage *pTerminator = _lt2dMaestroMessageListGetByIndex(m_pMaestro, 1) + 3;
    EXPECT_EQ(pTerminator->type, 0);
    EXPECT_EQ(pTerminator->param0, -1);
    EXPECT_EQ(_lt2dMaestroMessageListPostByIndex(m_pMaestro, 42), m_pMaestro) << "a list that is not there posts nothing";
    EXPECT_EQ(Queue()->count, 3);
}

TEST_F(Lt2dMessageTest, TellTargetRedirectsTheRestOfItsPost) {
    // The new label gets index 2, which the fourth message below uses. Its pointer argument
    // carries the plain number 7, read back as a node index.
    Lt2dMaestroAddStringLabel(m_pMaestro, 3, "panel", reinterpret_cast<void *>(uintptr_t(7)), nullptr);
    m_pMaestro->currentAnimation = 1;
    // Five messages go in and four are queued. The tell target switches the target from context 1
    // to node 5 for the next message, while the two with a label index ignore it.
    ASSERT_NE(Post({Lt2dTestMessage(lt2dMessageHostEvent, -1, 0), Lt2dTestMessage(lt2dMessageTellTarget, -1, -1, 5),
                    Lt2dTestMessage(lt2dMessageHostEvent, -1, 1), Lt2dTestMessage(lt2dMessageHostEvent, 2, 2),
                    Lt2dTestMessage(lt2dMessageHostEvent, 9, 3)}),
              nullptr);
    ASSERT_EQ(Queue()->count, 4);
    EXPECT_EQ(Queue()->buffer[0].index, 1) << "before the tell target: the context";
    EXPECT_EQ(Queue()->buffer[1].index, 5);
    EXPECT_EQ(Queue()->buffer[2].index, 7) << "label-indexed messages go to their label's node";
    EXPECT_EQ(Queue()->buffer[3].index, -1) << "a label that is not there names no node";
    for (const Lt2dMessage &m : {Queue()->buffer[0], Queue()->buffer[1]})
        EXPECT_NE(m.type, lt2dMessageTellTarget);
}

TEST_F(Lt2dMessageTest, TellTargetForms) {
    struct Case {
        Lt2dMessage message;
        LwInt32 context;
        LwInt32 expected;
    };
    const Case cases[] = {
        {Lt2dTestMessage(lt2dMessageTellTarget, -1, -1, 4), 1, 4},   // absolute
        {Lt2dTestMessage(lt2dMessageTellTarget, -1, 0, 2), 1, 3},    // relative
        {Lt2dTestMessage(lt2dMessageTellTarget, -1, 1, 0), 1, 0},    // up to node 1's parent
        {Lt2dTestMessage(lt2dMessageTellTarget, -1, 2, 0), 1, -1},   // past the root: no node
        {Lt2dTestMessage(lt2dMessageTellTarget, -1, -2, 9), 1, 1},   // the context
        {Lt2dTestMessage(lt2dMessageTellTarget, 0, -1, 1), 0, 1},    // label 1's node
    };
    // Calling the function directly lets each case choose its own context. The relative case, for
    // instance, is 1 + 2 = 3.
    for (const Case &c : cases) {
        // No case expects -99, so a target that was never written fails the comparison.
        LwInt32 iTarget = -99;
        _lt2dMessageSpecialMessageTellTarget(m_pMaestro, &c.message, c.context, &iTarget);
        EXPECT_EQ(iTarget, c.expected) << c.message.param0 << " " << c.message.param1;
    }
}

TEST_F(Lt2dMessageTest, PointerPositionIsInUserUnitsThroughTheFrameBufferAndViewWindow) {
    // The figures fit a 640 by 480 raster and a 4:3 window: 320 / 640 * 4 / 3 = 0.6667 and 1 - 240
    // / 480 = 0.5.
    ASSERT_NE(Post({Lt2dTestMessage(lt2dMessagePointerPosition, -1, 320, 240)}), nullptr);
    ASSERT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    EXPECT_NEAR(m_pMaestro->mouseX, 0.6667f, 1e-4f);
    EXPECT_NEAR(m_pMaestro->mouseY, 0.5f, 1e-6f);
    // The right end of the top row gives the largest values: x equals the aspect and y equals 1.
    Post({Lt2dTestMessage(lt2dMessagePointerPosition, -1, 640, 0)});
    Lt2dMaestroProcessMessages(m_pMaestro);
    EXPECT_NEAR(m_pMaestro->mouseX, 4.0f / 3.0f, 1e-5f);
    EXPECT_EQ(m_pMaestro->mouseY, 1.0f);
}

TEST_F(Lt2dMessageTest, ReleasingAButtonShowsItsFirstChildAndFiresOnlyWhatItAnswers) {
    // The second pass uses flags 0xF, which enable the button and its three looks but contain no
    // transition bit. The display must change as before while no event is sent.
    for (bool bAnswers : {true, false}) {
        Lt2dMaestroDestroy(m_pMaestro);
        m_pMaestro = Lt2dTestReadMaestro(Lt2dTestMaestroBytes(bAnswers ? lt2dTESTBUTTONFLAGS : 0xF));
        Lt2dMaestroSetMessageHandler(m_pMaestro, MessageTestRecord);
        s_messageTestSeen.clear();
        // The press comes first so that the release starts from the pressed state. The pointer is
        // not over the button, which makes the change state 1 to state 0 with bit 0x400.
        Post({Lt2dTestMessage(lt2dMessagePointerButtons, -1, 1)});
        Lt2dMaestroProcessMessages(m_pMaestro);
        Lt2dButton *pButton = _lt2dMaestroGetButtonByIndex(m_pMaestro, 0);
        EXPECT_NE(pButton->pointerState & lt2dButtonPointerDown, 0);
        EXPECT_EQ(m_pMaestro->mouseButtons, 1);
        // Each child is set to the opposite of what the release should produce, so the checks pass
        // only if the handler really switches them.
        Lt2dObjectSetVisible(ButtonChild(1), 0);
        Lt2dObjectSetVisible(ButtonChild(2), 1);
        Lt2dObjectSetVisible(ButtonChild(3), 1);
        // Drops what the press recorded, leaving the events of the release alone.
        s_messageTestSeen.clear();
        Post({Lt2dTestMessage(lt2dMessagePointerButtons, -1, 0)});
        ASSERT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
        EXPECT_NE(Lt2dObjectIsVisible(ButtonChild(1)), 0);
        EXPECT_EQ(Lt2dObjectIsVisible(ButtonChild(2)), 0);
        EXPECT_EQ(Lt2dObjectIsVisible(ButtonChild(3)), 0);
        EXPECT_EQ(pButton->pointerState & lt2dButtonPointerDown, 0);
        std::vector<LwInt32> events;
        for (const Lt2dMessage &m : s_messageTestSeen)
            if (m.type == lt2dMessageHostEvent)
                events.push_back(m.param0);
        // The button's list is posted and handled within the same run, so its event 400 is already
        // in the record.
        EXPECT_EQ(events, bAnswers ? std::vector<LwInt32>{400} : std::vector<LwInt32>{}) << bAnswers;
    }
}

TEST_F(Lt2dMessageTest, ButtonMessagesStopOnlyForANegativeDisplayVersion) {
    // Absent display version 8: nothing; version 7 with 0x400: its list; -1: processing stops.
    m_pMaestro->currentAnimation = 0;   // the messages go to the root's node
    ASSERT_NE(Post({Lt2dTestMessage(lt2dMessageButtonTransition, -1, 8, 0x400),
                    Lt2dTestMessage(lt2dMessageButtonTransition, -1, 7, 0x400),
                    Lt2dTestMessage(lt2dMessageButtonTransition, -1, -1, 0x400),
                    Lt2dTestMessage(lt2dMessageHostEvent, -1, 55)}),
              nullptr);
    // The targets were fixed when the messages were posted, so resetting the context now does not
    // affect them.
    m_pMaestro->currentAnimation = -1;
    EXPECT_EQ(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    std::vector<LwInt32> types;
    for (const Lt2dMessage &m : s_messageTestSeen)
        types.push_back(m.type);
    // All three button messages were recorded, the last one being the negative version that ended
    // the run. The host event behind it was not reached.
    EXPECT_EQ(types, (std::vector<LwInt32>{13, 13, 13}));
    EXPECT_EQ(m_pMaestro->flags & lt2dMaestroProcessing, 0);
    // The rest waits: the host event and the list the button posted.
    s_messageTestSeen.clear();
    // The list fired by version 7 was appended behind the waiting host event, hence 55 first and
    // then 400.
    ASSERT_NE(Lt2dMaestroProcessMessages(m_pMaestro), nullptr);
    ASSERT_EQ(s_messageTestSeen.size(), 2u);
    EXPECT_EQ(s_messageTestSeen[0].param0, 55);
    EXPECT_EQ(s_messageTestSeen[1].param0, 400);
}

TEST_F(Lt2dMessageTest, MessagesWithoutEffectOrTargetAreHandledSafely) {
    struct Case {
        Lt2dMessage message;
        bool handled;
    };
    // handled is true where the default handler returns the message and false where it returns
    // null. A target that does not exist still counts as handled.
    const Case cases[] = {
        {Lt2dTestMessage(14, 0, 0), false},
        {Lt2dTestMessage(16, 0, 0), false},
        {Lt2dTestMessage(lt2dMessageNone, 0, 0), false},
        {Lt2dTestMessage(lt2dMessageGotoFrame, 0, 99), true},
        {Lt2dTestMessage(lt2dMessageGotoFrame, 0, -3), true},
        {Lt2dTestMessage(lt2dMessageGotoLabel, 0, 42), true},
        {Lt2dTestMessage(lt2dMessagePlay, 42, 0), true},
        {Lt2dTestMessage(lt2dMessagePostList, 0, 17), true},
        {Lt2dTestMessage(lt2dMessageButtonTransition, 42, 7, 0x400), true},
    };
    for (const Case &c : cases) {
        Lt2dMessage m = c.message;
        EXPECT_EQ(Lt2dMessageHandlerDefaultCallBack(m_pMaestro, &m) == &m, c.handled) << m.type;
    }
    // None of the ignored jumps may have moved the animation, and the missing list 17 must have
    // queued nothing.
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Lt2dMaestroGetAnimationsByIndex(m_pMaestro, 0)), 0);
    EXPECT_EQ(Queue()->count, 0);
    Lt2dMessage gotoLabel = Lt2dTestMessage(lt2dMessageGotoLabel, 0, 0);   // "intro": frame 1
    Lt2dMessageHandlerDefaultCallBack(m_pMaestro, &gotoLabel);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(Lt2dMaestroGetAnimationsByIndex(m_pMaestro, 0)), 1);
    EXPECT_NE(_lt2dMaestroGetAnimNodeByIndex(m_pMaestro, 0)->flags & lt2dAnimNodeEnterFrame, 0);
}

TEST_F(Lt2dMessageTest, DefaultQueueSizeReachesOnlyLaterMaestros) {
    const auto bytes = Lt2dTestMaestroBytes();
    Lt2dMessageQueueSetDefaultSize(256);
    // The queue from SetUp keeps the capacity it was created with. Reading and creating a maestro
    // are both tried, since each has to pick up the new default.
    EXPECT_EQ(Queue()->capacity, 64);
    Lt2dMaestro *pRead = Lt2dTestReadMaestro(bytes);
    Lt2dMaestro *pCreated = Lt2dMaestroCreate();
    ASSERT_TRUE(pRead && pCreated);
    EXPECT_EQ(pRead->messageQueue->capacity, 256);
    EXPECT_EQ(pCreated->messageQueue->capacity, 256);
    Lt2dMaestroDestroy(pCreated);
    Lt2dMaestroDestroy(pRead);
}

TEST(Lt2dMessageSlot, TransitionSlotCountsTheButtonsBitsUpToTheMasksLength) {
    struct Case {
        LwInt32 mask, flags, slot;
    };
    // Mask 0x80 reaches up to bit 11, beyond its own top bit, so 0x400 is counted and gives slot
    // 2, while without it the slot is 1. In the last case the window is cut off at bit 31: 28 bits
    // are set from bit 4 on, giving slot 27.
    const Case cases[] = {
        {0x80, 0x10 | 0x80 | 0x400, 2},   // bits 4 to 11 hold 0x10, 0x80 and 0x400
        {0x80, 0x10 | 0x80, 1},
        {0x400, 0xF | 0x400, 0},
        {0x10, 0x10, 0},
        {0x1, 0x1, -1},                   // meets only the display bits: no slot
        {0x1100, 0x100 | 0x1000, 1},
        {LwInt32(0x80000000), LwInt32(0xFFFFFFF0), 27},
    };
    for (const Case &c : cases)
        EXPECT_EQ(_lt2dButtonTransitionSlot(c.mask, c.flags), c.slot) << std::hex << c.mask << " " << c.flags;
}

}  // namespace
