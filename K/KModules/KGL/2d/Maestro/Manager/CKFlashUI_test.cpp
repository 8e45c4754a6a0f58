// The Flash manager and interface on the null device: set-up, binding after
// loading, the state machine, input and the incoming queue, fitting to the
// screen, and the routing of the Maestro's messages.
#include <gtest/gtest.h>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"

namespace
{
using kgl::CFlashWorld;

// An input module whose only dictionary set is "Flash Manager" (two
// configurations of 16 actions, action i at state i).
struct SFlashInput
{
    // Fills the input module's tables by hand and registers it. With false the module is still
    // registered but holds no set, which gives the tests a lookup that finds nothing.
    SFlashInput(bool a_bSet = true)
    {
        // The trailing parentheses zero the 16 bytes, so no action reads as pressed until a test
        // sets a state.
        m_Input.m_pStates = new uint8_t[16]();
        if (a_bSet)
        {
            m_Input.m_u8DicoCount = 1;
            m_Input.m_u8ConfigCount = 2;
            m_Input.m_pDicoNameIds = new uint32_t[1]{GetIdFromString("Flash Manager")};
            // Indexed by set, then by configuration: m_ppDicos[0][1] is configuration 1 of the
            // only set.
            m_Input.m_ppDicos = new CKInputDico*[1]{new CKInputDico[2]};
            for (int c = 0; c < 2; ++c)
            {
                CKInputDico& r = m_Input.m_ppDicos[0][c];
                r.m_pInput = &m_Input;
                r.m_u8ActionCount = 16;
                r.m_pIndexes = new uint8_t[16];
                for (uint8_t i = 0; i < 16; ++i)
                {
                    r.m_pIndexes[i] = i;
                }
            }
        }
        // The yellow pages get the address of a member, so the fixture has to outlive the lookups
        // of the input module.
        g_pYellowPages->SetInputModule(&m_Input);
    }
    // A destructor's body runs before its members go, so the entry is cleared while m_Input still
    // exists.
    ~SFlashInput() { g_pYellowPages->SetInputModule(nullptr); }
    CKInput m_Input;
};

// The four numbers expected of a queued button message, in the order type, node, label, 128, for
// comparison with an entry of the world's Queue.
std::vector<int> Button(int a_iNode, int a_iLabel)
{
    return {lt2dMessageButtonTransition, a_iNode, a_iLabel, 128};
}

TEST(CKFlashManager, InitializeOpensTheToolkitAndRegistersOnTheYellowPages)
{
    CFlashWorld w;
    ASSERT_TRUE(w.m_2d.Ready());
    CKFlashManager* pManager = w.Manager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager, g_pRenderer->m_pFlashManager) << "the renderer's manager is the real one";
    EXPECT_FALSE(pManager->m_bMessageBoxLock);
    EXPECT_TRUE(_lt2dAnimPoolsOpen());
    EXPECT_EQ(lwDefaultMessageQueueSize, 256);
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_UI.m_pMaestro->messageQueue->capacity, 256) << "a Maestro read afterwards";
    {
        // A second manager takes over the yellow pages entry as soon as it is built, and its end
        // empties the entry instead of handing it back.
        CKFlashManager other;
        EXPECT_EQ(g_pYellowPages->GetFlashManager(), &other);
    }
    EXPECT_EQ(g_pYellowPages->GetFlashManager(), nullptr) << "destroying a manager registers none";
    // Puts the world's own manager back, since the inner one replaced the entry and then emptied
    // it.
    g_pYellowPages->SetFlashManager(pManager);
}

TEST(CKFlashManager, SetInputConfigTakesTheFlashManagerSetsEntry)
{
    CFlashWorld w;
    CKFlashManager* pManager = w.Manager();
    {
        SFlashInput input;
        pManager->SetInputConfig(1);
        EXPECT_EQ(pManager->GetInputDico(), &input.m_Input.m_ppDicos[0][1]);
        // Only configurations 0 and 1 exist, so 5 has to clear the dictionary chosen a moment ago,
        // not keep it.
        pManager->SetInputConfig(5);
        EXPECT_EQ(pManager->GetInputDico(), nullptr) << "past the configurations";
    }
    // The block above has ended, so the first fixture's destructor has already run and cannot
    // clear this one's entry.
    SFlashInput none(false);
    pManager->SetInputConfig(0);
    EXPECT_EQ(pManager->GetInputDico(), nullptr) << "without the set";
}

TEST(CKFlashManager, SkipsNotManagedInterfacesAndStopsRunningOnes)
{
    for (bool bNotManaged : {false, true})
    {
        CFlashWorld w;
        ASSERT_EQ(w.Load(), 1);
        w.m_UI.StartInterface(true);
        w.m_UI.m_u32Flags |= bNotManaged ? 0x8u : 0u;
        // Queued directly on the interface, so what is left after the manager's update tells
        // whether the manager visited it: 1 queued and 0 delivered with flag 0x8, 0 queued and 1
        // delivered without.
        w.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA);
        w.Manager()->PreUpdate(nullptr);
        EXPECT_EQ(w.m_UI.m_u32QueueLength, bNotManaged ? 1u : 0u);
        EXPECT_EQ(w.m_Listener.m_Log.size(), bNotManaged ? 0u : 1u);
        // Starting sets 0x40 and a visit by the update clears it, so it survives only on the
        // skipped interface.
        EXPECT_EQ(w.m_UI.m_u32Flags & 0x40u, bNotManaged ? 0x40u : 0u);
        // Flag 0x8 holds off the update but not the stop: both rounds expect state 0 and a hidden
        // scene.
        w.Manager()->Stop();
        EXPECT_EQ(w.m_UI.GetState(), 0u);
        EXPECT_FALSE(w.m_UI.IsInterfaceVisible()) << "stopped with hide";
    }
}

TEST(CKFlashManager, HandleMaestroEventRoutesHostEventsToTheOwner)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    // The label picks the incoming message: PressA + 1 belongs to m_aIn[1], the entry expected in
    // the queue.
    Lt2dMessage message{lt2dMessageHostEvent, -1, kgl::c_iFlashLabelPressA + 1, 0};
    EXPECT_EQ(CKFlashManager::HandleMaestroEvent(w.m_UI.m_pMaestro, &message), &message) << "the default handler's answer";
    ASSERT_EQ(w.m_UI.m_u32QueueLength, 1u);
    EXPECT_EQ(w.m_UI.m_apQueue[0], &w.m_aIn[1]);
    // No interface loaded this Maestro, so the handler finds no owner, queues nothing and still
    // returns the message.
    Lt2dMaestro* pStranger = kgl::FlashTestMaestro();
    EXPECT_EQ(CKFlashManager::HandleMaestroEvent(pStranger, &message), &message);
    // Label PressA would match m_aIn[0], so only the message type can keep the queue at length 1.
    Lt2dMessage play{lt2dMessagePlay, -1, kgl::c_iFlashLabelPressA, 0};
    CKFlashManager::HandleMaestroEvent(w.m_UI.m_pMaestro, &play);
    EXPECT_EQ(w.m_UI.m_u32QueueLength, 1u) << "a Maestro nobody owns, and other types, queue nothing";
    Lt2dMaestroDestroy(pStranger);
    EXPECT_EQ(w.m_UI.m_pMaestro->messageHandler, &CKFlashManager::HandleMaestroEvent);
}

TEST(CKFlashUI, PostLoadBindsTheObjectsToTheScene)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.m_Gauge.m_u32Count, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Gauge instance i is bound to animation i + 1: instance 0 to index 1 and instance 1 to
        // index 2, with the properties taken at the same index.
        CKFlashAnimation::SFlashAnimInstanceProp const& r = w.m_Gauge.m_pInstances[i];
        EXPECT_EQ(r.m_i32LabelIndex, int32_t(i));
        EXPECT_EQ(r.m_pAnim, Lt2dMaestroGetAnimationsByIndex(w.m_UI.m_pMaestro, LwInt32(i + 1)));
        EXPECT_EQ(r.m_pProps, Lt2dMaestroGetAnimPropsByIndex(w.m_UI.m_pMaestro, LwInt32(i + 1)));
        EXPECT_TRUE(Lt2dAnimIsInterpolated(r.m_pAnim));
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(w.m_aIn[i].m_i32LabelIndex, kgl::c_iFlashLabelPressA + i);
    }
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(w.m_aOut[i].m_i32LabelIndex, kgl::c_iFlashLabelLayout0 + i);
    }
    // The name is matched without regard to case and below the top level: children 0 and 1, then
    // child 1 of child 3, in that order. The third match is what forces the list to grow.
    ASSERT_EQ(w.m_Text.m_u32Count, 3u) << "score, SCORE and the nested Score";
    EXPECT_EQ(w.m_Text.m_u32Capacity, 4u) << "grown by 2 from 2";
    EXPECT_EQ(w.m_Text.m_ppObjects[0], w.Child(0));
    EXPECT_EQ(w.m_Text.m_ppObjects[1], w.Child(1));
    EXPECT_EQ(w.m_Text.m_ppObjects[2], Lt2dSceneGetChildByIndex(w.Child(3), 1));
    EXPECT_EQ(w.m_UI.GetState(), 0u);
    // A width of -1 marks the clip box as not computed yet.
    EXPECT_EQ(w.m_UI.m_ClipBox.w, -1.0f);

    // The same lookup on its own: the properties follow the instance's animation.
    CKFlashAnimation::SFlashAnimInstanceProp instance;
    w.m_UI.SetAnimationProps(&instance);
    EXPECT_EQ(instance.m_pProps, nullptr) << "no animation: nothing to look up";
    instance.m_pAnim = Lt2dMaestroGetAnimationsByIndex(w.m_UI.m_pMaestro, 2);
    w.m_UI.SetAnimationProps(&instance);
    EXPECT_EQ(instance.m_pProps, Lt2dMaestroGetAnimPropsByIndex(w.m_UI.m_pMaestro, 2));
}

TEST(CKFlashUI, LoadClearsNotDrawnAndEmptyListsStayNull)
{
    CFlashWorld w;
    // Bit 0x20 is dropped by the load and 0x10 is kept, so 0x30 comes out as 0x10.
    w.m_Data.m_u32Flags = 0x20 | 0x10;
    w.m_Data.m_Listeners.clear();
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_UI.m_u32Flags, 0x10u);
    EXPECT_EQ(w.m_UI.m_ppListeners, nullptr);
    EXPECT_EQ(w.m_UI.m_ppHotSpots, nullptr);
    CFlashWorld none;
    ASSERT_EQ(none.Load(false), 1);
    EXPECT_EQ(none.m_UI.m_pMaestro, nullptr) << "no chunk: no Maestro";
    // Without a Maestro there is no scene to show or hide, so both calls have to get by without
    // one.
    none.m_UI.StartInterface(true);
    none.m_UI.StopInterface(true);
    EXPECT_FALSE(none.m_UI.IsInterfaceVisible());
}

TEST(CKFlashUI, StateMachine)
{
    // One row per case: the calls to make on a freshly loaded interface, then the expected state
    // (0 stopped, 1 paused, 2 running), the visibility, whether the stop label was posted and
    // whether flag 0x40 is set.
    struct SCase
    {
        char const* m_szName;
        void (*m_Act)(CKFlashUI&);
        uint32_t m_u32State;
        bool m_bVisible;
        bool m_bStopPosted;
        bool m_bFlag40;
    };
    // Two rows clear 0x40 by hand so that the last call alone decides it. A second start of a
    // running interface leaves it clear and does not hide the scene, while a restart sets it
    // again, posts the stop label and keeps a paused interface at state 1.
    SCase const aCases[] = {
        {"start running", [](CKFlashUI& r) { r.StartInterface(true); r.m_u32Flags &= ~0x40u; r.StartInterface(false); }, 2, true, false, false},
        {"start hidden", [](CKFlashUI& r) { r.StartInterface(false); }, 2, false, false, true},
        {"pause", [](CKFlashUI& r) { r.StartInterface(true); r.PauseInterface(); }, 1, true, false, true},
        {"restart", [](CKFlashUI& r) { r.StartInterface(true); r.PauseInterface(); r.m_u32Flags &= ~0x40u; r.RestartInterface(); }, 1, true, true, true},
        {"stop hide", [](CKFlashUI& r) { r.StartInterface(true); r.StopInterface(true); }, 0, false, true, true},
        // A hidden scene has no visible animation to post the stop label to.
        {"stop show", [](CKFlashUI& r) { r.StartInterface(false); r.StopInterface(false); }, 0, true, false, true},
    };
    for (SCase const& c : aCases)
    {
        // A new world per row, so neither flags nor the reserved mark carry over.
        CFlashWorld w;
        ASSERT_EQ(w.Load(), 1);
        std::vector<int> posted;
        // The stop label reaches the default handler as it is processed.
        w.m_UI.m_pMaestro->messageHandler = [](Lt2dMaestro* m, Lt2dMessage* p) {
            if (p->type == lt2dMessageButtonTransition && p->param0 == kgl::c_iFlashLabelStop)
            {
                // A lambda used as a plain function pointer cannot capture the test's locals, so
                // the Maestro's reserved field carries the result out.
                m->reserved = 1;
            }
            return Lt2dMessageHandlerDefaultCallBack(m, p);
        };
        c.m_Act(w.m_UI);
        EXPECT_EQ(w.m_UI.GetState(), c.m_u32State) << c.m_szName;
        EXPECT_EQ(w.m_UI.IsInterfaceVisible(), c.m_bVisible) << c.m_szName;
        EXPECT_EQ(w.m_UI.m_pMaestro->reserved == 1, c.m_bStopPosted) << c.m_szName;
        EXPECT_EQ((w.m_UI.m_u32Flags & 0x40) != 0, c.m_bFlag40) << c.m_szName;
    }
}

TEST(CKFlashUI, InputAndQueue)
{
    CFlashWorld w;
    SFlashInput input;
    // Set in the data before the load, since the loaded interface takes its action labels from
    // there. Action 3 reads state 3 through the fixture's identity indexes, so pressing it is
    // expected to post label Layout0 + 2.
    w.m_Data.m_ai32Actions[3] = kgl::c_iFlashLabelLayout0 + 2;
    ASSERT_EQ(w.Load(), 1);
    w.Manager()->SetInputConfig(0);
    input.m_Input.m_pStates[3] = 1;
    w.m_UI.StartInterface(true);
    // Drops whatever the start has queued, so that later reads see input messages only.
    w.m_UI.m_pMaestro->messageQueue->count = w.m_UI.m_pMaestro->messageQueue->readIndex = 0;

    // Paused: no input read, queue kept.
    w.m_UI.PauseInterface();
    w.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA);
    w.m_UI.PreUpdate(nullptr);
    EXPECT_TRUE(w.Queue().empty());
    EXPECT_EQ(w.m_UI.m_u32QueueLength, 1u);
    // Removes the message kept while paused, which would otherwise be delivered along with the
    // three below.
    w.m_UI.ClearMessageInQueue();

    // Running: labels 5, 6, 7 queued are delivered 5, 7, 6; the button goes
    // once to each visible animation.
    w.m_UI.ResumeInterface();
    for (int i = 0; i < 3; ++i)
    {
        w.m_UI.TranslateMessageIn(uint32_t(kgl::c_iFlashLabelPressA + i));
    }
    // No incoming message has label 999, so it must not take a slot: three deliveries are
    // expected, not four.
    w.m_UI.TranslateMessageIn(999);
    w.m_UI.PreUpdate(nullptr);
    ASSERT_EQ(w.m_Listener.m_Log.size(), 3u);
    // This is the order obtained by delivering the first entry and moving the last into its place:
    // 5 6 7 delivers 5 and leaves 7 6, then 7, then 6.
    EXPECT_EQ(w.m_Listener.m_Log[0], std::make_pair((unsigned short)0x2300, (void*)&w.m_aIn[0]));
    EXPECT_EQ(w.m_Listener.m_Log[1].second, &w.m_aIn[2]);
    EXPECT_EQ(w.m_Listener.m_Log[2].second, &w.m_aIn[1]);
    // Index -1 is each visible animation's own: the queue holds its node.
    std::vector<std::vector<int>> const posted = w.Queue();
    ASSERT_EQ(posted.size(), 1u) << "only the root node is flagged visible before the Maestro has played";
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(posted[i], Button(int(i), kgl::c_iFlashLabelLayout0 + 2));
    }

    // Under the box lock only 0x8 or 0x10 interfaces read input; all process.
    for (uint32_t u32Flag : {0u, 0x8u, 0x10u})
    {
        // Emptied each round, because a button message left from the round before would pass for
        // new input.
        w.m_UI.m_pMaestro->messageQueue->count = w.m_UI.m_pMaestro->messageQueue->readIndex = 0;
        // Clears both bits first, so that a round carries its own flag and not the previous one as
        // well.
        w.m_UI.m_u32Flags = (w.m_UI.m_u32Flags & ~0x18u) | u32Flag;
        w.Manager()->m_bMessageBoxLock = true;
        w.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA);
        w.m_Listener.m_Log.clear();
        w.m_UI.PreUpdate(nullptr);
        EXPECT_EQ(w.Queue().empty(), u32Flag == 0) << u32Flag;
        EXPECT_EQ(w.m_Listener.m_Log.size(), 1u) << u32Flag;
    }
}

TEST(CKFlashUI, AFullQueueDropsWhatArrives)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    for (uint32_t i = 0; i < CKFlashUI::c_u32QueueSize; ++i)
    {
        w.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA);
    }
    // A label different from the queued ones, so that an overwritten entry would show in the loop
    // below.
    w.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA + 1);
    EXPECT_EQ(w.m_UI.m_u32QueueLength, CKFlashUI::c_u32QueueSize);
    for (CKFlashMessageIn* p : w.m_UI.m_apQueue)
    {
        EXPECT_EQ(p, &w.m_aIn[0]);
    }
}

TEST(CKFlashUI, RefreshFitsTheBoxToTheScreenAndForgetsTheClip)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    LwV2d vX{}, vY{}, vO{};
    ASSERT_TRUE(Lt2dDeviceGetStep(&vX, &vY, &vO));
    LwMatrixTag const& m = *Lt2dObjectGetMTM(w.Scene());
    // The 16 by 9 box is stretched over 1280 by 720, so one box unit is 80 device steps on each
    // axis, and the origin sits at the box height of 9.
    EXPECT_FLOAT_EQ(m.right.x, 1280.0f * vX.x / 16.0f);
    EXPECT_FLOAT_EQ(m.up.y, 720.0f * vY.y / 9.0f);
    EXPECT_FLOAT_EQ(m.pos.x, 0.0f);
    EXPECT_FLOAT_EQ(m.pos.y, 9.0f);
    float fH = 0, fV = 0;
    Lt2dBBox clip{};
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    EXPECT_FLOAT_EQ(fH, 1280.0f * vX.x / 16.0f);
    EXPECT_FLOAT_EQ(fV, 720.0f * vY.y / 9.0f);
    EXPECT_NE(clip.w, -1.0f);
    // A planted value that the computation does not give, so getting it back proves the second
    // call did not compute.
    w.m_UI.m_fHorizontalScale = 123.0f;
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    EXPECT_EQ(fH, 123.0f) << "cached";
    w.m_UI.Refresh();
    EXPECT_EQ(w.m_UI.m_ClipBox.w, -1.0f);
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    EXPECT_FLOAT_EQ(fH, 1280.0f * vX.x / 16.0f) << "recomputed";
}

TEST(CKFlashUI, AnEmptyBoxKeepsScaleOneAndAnswersZero)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(true, Lt2dBBox{0.0f, 0.0f, 0.0f, 9.0f}), 1);
    LwMatrixTag const& m = *Lt2dObjectGetMTM(w.Scene());
    EXPECT_EQ(m.right.x, 1.0f);
    // Starting from 5 shows that the query writes the 0 itself.
    float fH = 5, fV = 5;
    Lt2dBBox clip{};
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    EXPECT_EQ(fH, 0.0f);
    w.m_Text.m_ppObjects[0]->string.boxWidth = 7.0f;
    w.m_Text.m_fBoxWidth = 0.5f;
    w.m_Text.ApplyTextAlignment();
    EXPECT_EQ(w.m_Text.m_ppObjects[0]->string.boxWidth, 7.0f) << "a zero scale leaves the width";
    EXPECT_EQ(w.m_Text.GetTransformedWidth(), 0.0f);
}
}  // namespace
