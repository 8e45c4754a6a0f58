// The input bridge: the hero's controls bound from the local settings' keys
// (pad keys fixed), the potion combos recognised on an injected clock, the
// controls' life in the input module, and the game engine's readings through
// its sticks interface.
#include "bridge/qCZ4InputBridge.h"

#include <string>
#include <vector>

#include "Common/Input/qInput_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/IKVirtualSticks.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"

namespace
{
using qSKey = qSInputKey;
using qSCtl = qSZ4KeyboardControl;
using qIKS = IKVirtualSticks;

// Frames of 0.05 s on the game clock; keys struck on a frame are released on the next.
class qCZ4InputBridgeTest : public qCInputTest
{
protected:
    void SetUp() override
    {
        qCInputTest::SetUp();
        // The bridge is a singleton, so one left over from elsewhere would clash with the one made
        // next.
        ASSERT_EQ(*qCZ4InputBridge::_GrabPointer(), nullptr) << "another input bridge is alive";
        m_pBridge = new qCZ4InputBridge;
        // Listed in the order of the control enumeration: the four move directions, punch, kick,
        // grab, jump, switch, dog attack, then the four camera directions.
        qSKey::EType const aeKeys[qSCtl::Count] = {
            qSKey::KEY_W, qSKey::KEY_S, qSKey::KEY_A, qSKey::KEY_D, qSKey::KEY_P, qSKey::KEY_K, qSKey::KEY_G,
            qSKey::KEY_J, qSKey::KEY_T, qSKey::KEY_Y, qSKey::KEY_Up, qSKey::KEY_Down, qSKey::KEY_Left, qSKey::KEY_Right,
        };
        // The settings are filled before InitializeInputs because that call copies the keys; a
        // later change would not be seen without a notification or another call.
        for (unsigned int u = 0; u < qSCtl::Count; ++u)
            m_oGame.GrabLocalSettings().m_aeKeyboardControls[u] = aeKeys[u];
        m_pBridge->InitializeInputs(m_oGame);
        m_pBridge->StartInputs();
    }
    void TearDown() override
    {
        // The destructor takes the controls out of the input module, so it has to run before the
        // base class tears the input down.
        delete m_pBridge;
        qCInputTest::TearDown();
    }

    // Letters come by the module's event bytes, the other keys by the window
    // system's key records.
    static void SetKey(uint32_t a_uKey, bool a_bDown)
    {
        // The platform code decides the route. A key with no platform code matches neither branch
        // and is skipped, which lets a test pass in the whole key range.
        uint32_t const uCode = qSKey::ToMac(a_uKey);
        if (uCode == qSKey::c_uEventPlatformCode)
            a_bDown ? g_oInputsModule._SetKeyDown(a_uKey) : g_oInputsModule._SetKeyUp(a_uKey);
        else if (uCode != qSKey::c_uNoPlatformCode)
            Pf::PushEvent(Key(a_bDown ? Pf::EEventKind::KeyDown : Pf::EEventKind::KeyUp, uint16_t(uCode), ""));
    }
    // One frame at m_uFrame * 0.05 s with these keys down (the previous frame's released).
    void Frame(std::vector<uint32_t> const& a_vuKeys = {})
    {
        // Releases go before the new strikes, so a key named in two successive frames ends the
        // second one down.
        for (uint32_t u : m_vuDown)
            SetKey(u, false);
        m_vuDown = a_vuKeys;
        Hold(m_vuDown);
        // The listeners run after the module's update inside Hold, so they see this frame's
        // strokes: a combo completes on the very frame of its last key.
        m_pBridge->UpdateInputs(m_oTime);
    }
    // Presses keys and updates the module, but neither records the keys in m_vuDown nor runs the
    // combo listeners. Keys given straight to Hold therefore stay down through later frames unless
    // Frame has them on its own list.
    void Hold(std::vector<uint32_t> const& a_vuKeys)
    {
        for (uint32_t u : a_vuKeys)
            SetKey(u, true);
        // The pushed key records must be dispatched before the module's update, or that update
        // would miss them.
        qMac::PeekTranslateDispatchMessage();
        // Time comes from the frame counter and not from a real clock: frame 9 is 0.45 s, and each
        // call moves on by 0.05 s.
        m_oTime.SetCurrent(0.05f * float(m_uFrame++));
        g_oInputsModule._UpdateModule(m_oTime);
    }
    // The actions just struck, by their names.
    std::string Struck() const
    {
        // The names follow the action indices, so the text comes out in index order: one press of
        // the punch key reads "punch punch2".
        static char const* const c_aszNames[qIKS::eKeyActionCount] = {"punch", "kick", "grab", "jump", "punch2",
                                                                       "switch", "dog", "fps", "skip"};
        std::string s;
        for (unsigned int u = 0; u < qIKS::eKeyActionCount; ++u)
            if (m_pBridge->GetJustStroke(u))
                s += std::string(s.empty() ? "" : " ") + c_aszNames[u];
        return s;
    }

    // Frames 1 to a_uFrames with the script's strikes (frame, key); answers
    // the frames at which a combo showed complete, as "twister@26".
    std::string RunCombos(std::vector<std::pair<unsigned int, uint32_t>> const& a_vScript, unsigned int a_uFrames)
    {
        static char const* const c_aszNames[qIKS::eComboCount] = {"twister", "monolith", "lightning"};
        std::string s;
        // The labels count from this local frame number, while the clock runs on m_uFrame. The two
        // agree when the caller has set m_uFrame to 1; otherwise the gaps between strikes are
        // still the same.
        for (unsigned int uFrame = 1; uFrame <= a_uFrames; ++uFrame)
        {
            std::vector<uint32_t> vuKeys;
            // The whole script is searched on each frame, so several keys may share a frame and
            // the entries need no order.
            for (auto const& r : a_vScript)
                if (r.first == uFrame)
                    vuKeys.push_back(r.second);
            Frame(vuKeys);
            // A combo is listed for each frame on which it shows complete, so a single
            // "twister@25" also proves that the flag is gone by frame 26.
            for (unsigned int u = 0; u < qIKS::eComboCount; ++u)
                if (m_pBridge->GetComboComplete(u))
                    s += std::string(s.empty() ? "" : " ") + c_aszNames[u] + "@" + std::to_string(uFrame);
        }
        return s;
    }

    qCZ4Game m_oGame;
    qCZ4InputBridge* m_pBridge = nullptr;
    std::vector<uint32_t> m_vuDown;
    unsigned int m_uFrame = 1;
};
} // namespace

TEST_F(qCZ4InputBridgeTest, EachBindingStrikesItsActionsAndFeedsTheSticks)
{
    // The movement and camera keys are expected to strike no action, which shows that the sticks
    // and the actions do not share keys in this set-up.
    struct
    {
        uint32_t m_uKey;
        char const* m_szStruck;
    } const aRows[] = {
        {qSKey::KEY_P, "punch punch2"}, {qSKey::KEY_K, "kick"},   {qSKey::KEY_G, "grab"},
        {qSKey::KEY_J, "jump"},         {qSKey::KEY_T, "switch"}, {qSKey::KEY_Y, "dog"},
        {qSKey::KEY_Space, "skip"},     {qSKey::KEY_W, ""},       {qSKey::KEY_Up, ""},
    };
    for (auto const& r : aRows)
    {
        Frame({r.m_uKey});
        EXPECT_EQ(Struck(), r.m_szStruck) << qSKey::GetLabel(r.m_uKey);
        // An empty frame releases the key, so the next row starts with nothing down.
        Frame();
    }
    // The pad's keys (no pad here to press them) come first, no third key.
    uint32_t const auPad[qIKS::eKeyActionCount] = {96, 95, 97, 94, 96, 99, 98, qSKey::KEY_Count, 96};
    // The expected numbers count up from the first pad button, 94: down 94, right 95, left 96, up
    // 97, then the shoulders 98 and 99. Punch, punch2 and skip all sit on 96, and the first-person
    // camera has KEY_Count instead of a pad key.
    for (unsigned int u = 0; u < qIKS::eKeyActionCount; ++u)
    {
        EXPECT_EQ(m_pBridge->GrabKeyAction(u).GetValue(0).m_uKey, auPad[u]) << u;
        EXPECT_EQ(m_pBridge->GrabKeyAction(u).GetValue(2).m_uKey, uint32_t(qSKey::KEY_Count)) << u;
    }

    // Up is negative on the y axis and left is negative on the x axis, for both sticks.
    struct
    {
        uint32_t m_uKey;
        unsigned int m_uStick;
        float m_fX, m_fY;
    } const aSticks[] = {
        {qSKey::KEY_W, qIKS::c_uHeroStick, 0.0f, -1.0f},     {qSKey::KEY_S, qIKS::c_uHeroStick, 0.0f, 1.0f},
        {qSKey::KEY_A, qIKS::c_uHeroStick, -1.0f, 0.0f},     {qSKey::KEY_D, qIKS::c_uHeroStick, 1.0f, 0.0f},
        {qSKey::KEY_Up, qIKS::c_uCameraStick, 0.0f, -1.0f},  {qSKey::KEY_Down, qIKS::c_uCameraStick, 0.0f, 1.0f},
        {qSKey::KEY_Left, qIKS::c_uCameraStick, -1.0f, 0.0f}, {qSKey::KEY_Right, qIKS::c_uCameraStick, 1.0f, 0.0f},
    };
    for (auto const& r : aSticks)
    {
        Frame({r.m_uKey});
        CVector2 const v = m_pBridge->GetStickPosition(r.m_uStick);
        // The sticks are numbered 0 and 1, so 1 minus the index is the other stick, which must
        // stay centred.
        CVector2 const vOther = m_pBridge->GetStickPosition(1 - r.m_uStick);
        // Exact comparison works here because a single key pushes its axis to a whole 1 or -1.
        EXPECT_EQ(v.x, r.m_fX) << qSKey::GetLabel(r.m_uKey);
        EXPECT_EQ(v.y, r.m_fY) << qSKey::GetLabel(r.m_uKey);
        EXPECT_EQ(vOther.x, 0.0f) << qSKey::GetLabel(r.m_uKey);
        EXPECT_EQ(vOther.y, 0.0f) << qSKey::GetLabel(r.m_uKey);
        Frame();
    }
    EXPECT_TRUE(m_pBridge->m_oMoveStick.m_bUsesLeftStick);
    EXPECT_FALSE(m_pBridge->m_oCameraStick.m_bUsesLeftStick);
}

TEST_F(qCZ4InputBridgeTest, TheFirstPersonCameraActionNeverFires)
{
    // Every key but the modifiers, which would silence the actions without them.
    std::vector<uint32_t> vuAll;
    for (uint32_t u = 1; u < qSKey::KEY_Count; ++u)
        if (u != qSKey::KEY_Shift && u != qSKey::KEY_Ctrl && u != qSKey::KEY_Alt)
            vuAll.push_back(u);
    Frame(vuAll);
    // Pressing the same keys again without a release gives the module a second update with
    // everything still down.
    Hold(vuAll);
    EXPECT_FALSE(m_pBridge->GetJustStroke(qIKS::eKeyFirstPersonCamera));
    EXPECT_FALSE(m_pBridge->GetPressed(qIKS::eKeyFirstPersonCamera));
    // The control case: without it the two checks above would also pass if no key had reached the
    // module.
    EXPECT_TRUE(m_pBridge->GetPressed(qIKS::eKeyJump)) << "the keys were down";
}

TEST_F(qCZ4InputBridgeTest, ABindingOutsideTheKeyTableLeavesTheActionItsPadKeyOnly)
{
    // 500 lies outside the key table. The two bindings take different paths: the action falls back
    // to KEY_Count, the stick direction to KEY_None.
    m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::Kick] = qSKey::EType(500);
    m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::MoveUp] = qSKey::EType(500);
    m_pBridge->InitializeInputs(m_oGame);
    // K and W are the keys bound by SetUp, so silence from both shows that the second
    // InitializeInputs replaced the old bindings and did not just add to them.
    Frame({qSKey::KEY_K, qSKey::KEY_W});
    EXPECT_EQ(Struck(), "");
    EXPECT_EQ(m_pBridge->GrabKeyAction(qIKS::eKeyKick).GetValue(0).m_uKey, 95u);
    EXPECT_EQ(m_pBridge->GrabKeyAction(qIKS::eKeyKick).GetValue(1).m_uKey, uint32_t(qSKey::KEY_Count));
    EXPECT_EQ(m_pBridge->GetStickPosition(qIKS::c_uHeroStick).y, 0.0f);
}

TEST_F(qCZ4InputBridgeTest, StartAndStopBringAndTakeTheActionsListenersAndBindingNotification)
{
    // Taken with the bridge's nine actions already in the module, so the count after a stop is
    // expected to be this number less 9, whatever else is registered.
    unsigned int const uStarted = qCInputModule::GetKeyActions().GetLength();
    EXPECT_EQ(m_pBridge->m_oActiveListeners.GetLength(), 3u);
    m_pBridge->StartInputs();   // already started: nothing more
    EXPECT_EQ(qCInputModule::GetKeyActions().GetLength(), uStarted);

    qCZ4Bridge::OnLevelUnloaded();   // the level's end takes the controls away
    EXPECT_FALSE(m_pBridge->AreInputsStarted());
    EXPECT_EQ(qCInputModule::GetKeyActions().GetLength(), uStarted - 9);
    EXPECT_TRUE(m_pBridge->m_oActiveListeners.IsEmpty());
    for (unsigned int u = 0; u < qIKS::eComboCount; ++u)
        EXPECT_FALSE(m_pBridge->GrabComboListener(u).IsInModule());
    // The key is pressed and the module updated as usual; the action stays quiet because it is no
    // longer in the module.
    Frame({qSKey::KEY_J});
    EXPECT_EQ(Struck(), "") << "out of the module";

    // Loading, unloading and loading again must end with the same counts as one start, with
    // nothing doubled or left behind.
    qCZ4Bridge::OnLevelLoaded(1);    // a loaded level brings them back
    qCZ4Bridge::OnLevelUnloaded();
    qCZ4Bridge::OnLevelLoaded(1);
    EXPECT_TRUE(m_pBridge->AreInputsStarted());
    EXPECT_EQ(qCInputModule::GetKeyActions().GetLength(), uStarted);
    EXPECT_EQ(m_pBridge->m_oActiveListeners.GetLength(), 3u);
    // The listeners are back in index order, twister first and lightning last.
    EXPECT_EQ(m_pBridge->m_oActiveListeners.GetFirst(), &m_pBridge->GrabComboListener(qIKS::eComboTwister));
    EXPECT_EQ(m_pBridge->m_oActiveListeners.GetLast(), &m_pBridge->GrabComboListener(qIKS::eComboLightning));
    EXPECT_FALSE(m_pBridge->Debug_GetEnableInfiniteJump());
    EXPECT_EQ(m_pBridge->Debug_GetHeroSpeedMultiplier(), 1.0f);
    EXPECT_FALSE(m_pBridge->Debug_GetPotionComboAlwaysActive());
    // Leaves the inputs stopped, so the destructor's own StopInputs finds nothing to do.
    qCZ4Bridge::OnLevelUnloaded();
}

// Rebinding goes through the game of the game scene: the bridge's set-up binds
// the controls, and a binding change re-binds both punch actions at once.
TEST_F(qCZ4InputBridgeTest, TheGameScenesSetUpBindsAndABindingChangeRebindsBothPunches)
{
    qCTestResourceTree oTree;
    // The archives come up before the libraries, and the end of the test shuts them down in the
    // opposite order.
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path()));
    qStartLibrariesOnTree(oTree);
    qCZ4GameScene oScene;
    // The scene is lent the fixture's game, so a binding change can find the settings by way of
    // the bridge's game scene.
    oScene._SetGame(&m_oGame);
    // SetUp has already bound jump to J. A stroke from U can therefore only come from the binding
    // done by SetupGameScene.
    m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::Jump] = qSKey::KEY_U;
    qCZ4Bridge::SetupGameScene(oScene);
    Frame({qSKey::KEY_U});
    EXPECT_EQ(Struck(), "jump") << "bound at the set-up";

    // The setting is changed before the notification because the callback reads the settings and
    // does not look at the array it is handed.
    m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::Punch] = qSKey::KEY_X;
    qSKey::EType aeChanged[1] = {qSKey::KEY_X};
    g_oInputsModule.NotifyKeyBindingModified(aeChanged);
    Frame({qSKey::KEY_X});
    EXPECT_EQ(Struck(), "punch punch2");
    // The former punch key must have gone dead: rebinding replaces the keyboard key and leaves no
    // second one.
    Frame({qSKey::KEY_P});
    EXPECT_EQ(Struck(), "");

    // Stopped inputs hear no change.
    m_pBridge->StopInputs();
    // The setting goes back to P, but with the inputs stopped the notification finds no callback,
    // so the action still holds X.
    m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::Punch] = qSKey::KEY_P;
    g_oInputsModule.NotifyKeyBindingModified(aeChanged);
    EXPECT_TRUE(m_pBridge->GrabKeyAction(qIKS::eKeyPunch).UsesKey(qSKey::KEY_X));

    qCZ4Bridge::UnSetupGameScene();
    // The game belongs to the fixture and outlives the scene, so the scene is parted from it
    // before going out of scope.
    oScene._ClearGame();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

// Frames of 0.05 s: 8 frames are 0.4 s.
TEST_F(qCZ4InputBridgeTest, CombosCompleteInOrderInTimeAndUnbroken)
{
    uint32_t const J = qSKey::KEY_J, P = qSKey::KEY_P, G = qSKey::KEY_G, K = qSKey::KEY_K;
    // The spans are in frames. The gap row waits 22 frames (1.1 s) before G but lasts 38 (1.9 s),
    // so the gap alone breaks it. The two overall rows keep each gap at 14 or 13 frames, 0.7 s or
    // less, and differ in total: 42 frames are 2.1 s and fail, 39 are 1.95 s and pass.
    struct
    {
        char const* m_szWhat;
        std::vector<std::pair<unsigned int, uint32_t>> m_vScript;
        unsigned int m_uFrames;
        char const* m_szComplete;
    } const aRows[] = {
        {"twister 0.4 s apart", {{1, J}, {9, P}, {17, G}, {25, K}}, 40, "twister@25"},
        {"a 1.1 s gap", {{1, J}, {9, P}, {31, G}, {39, K}}, 45, ""},
        {"an unrelated key in between", {{1, J}, {9, P}, {13, qSKey::KEY_B}, {17, G}, {25, K}}, 30, ""},
        {"2.0 s overall exceeded", {{1, J}, {15, P}, {29, G}, {43, K}}, 50, ""},
        {"2.0 s overall kept", {{1, J}, {14, P}, {27, G}, {40, K}}, 50, "twister@40"},
        {"monolith rain", {{1, J}, {5, G}, {9, J}, {13, G}}, 20, "monolith@13"},
        {"lightning", {{1, J}, {5, P}, {9, K}, {13, J}}, 20, "lightning@13"},
        {"twister again after a completion", {{1, J}, {3, P}, {5, G}, {7, K}, {9, J}, {11, P}, {13, G}, {15, K}}, 20,
         "twister@7 twister@15"},
    };
    for (auto const& r : aRows)
    {
        // Each row starts its clock afresh, and the reset below drops any progress the previous
        // row's keys left in a listener, which could otherwise complete a combo early.
        m_uFrame = 1;
        for (unsigned int u = 0; u < qIKS::eComboCount; ++u)
            m_pBridge->GrabComboListener(u).ResetCombo();
        EXPECT_EQ(RunCombos(r.m_vScript, r.m_uFrames), r.m_szComplete) << r.m_szWhat;
    }
}

TEST_F(qCZ4InputBridgeTest, ProgressResetsOnAGapAndOnAnotherKey)
{
    qCZ4InputComboListener& roTwister = m_pBridge->GrabComboListener(qIKS::eComboTwister);
    Frame({qSKey::KEY_J});
    // With this empty frame the strokes fall on frames 1 and 3, and the waiting time below is
    // counted from frame 3.
    Frame();
    Frame({qSKey::KEY_P});
    EXPECT_EQ(roTwister.GetProgress(), 2u);
    EXPECT_EQ(m_pBridge->GetComboProgress(qIKS::eComboTwister), 2u);
    for (int i = 0; i < 19; ++i)   // 0.95 s after the last input
        Frame();
    EXPECT_EQ(roTwister.GetProgress(), 2u);
    // The first of these two frames falls on 1.0 s and is not checked. The limit is thus pinned
    // between 0.95 s, where the progress holds, and 1.05 s, where it is gone.
    Frame();
    Frame();   // 1.05 s
    EXPECT_EQ(roTwister.GetProgress(), 0u);

    Frame({qSKey::KEY_J});
    EXPECT_EQ(roTwister.GetProgress(), 1u);
    Frame({qSKey::KEY_J});   // the expected action's own keys do not break it
    EXPECT_EQ(roTwister.GetProgress(), 1u);
    // B is bound to no action, yet it still breaks the sequence: the listener reacts to other
    // keys, not just to other actions.
    Frame({qSKey::KEY_B});
    EXPECT_EQ(roTwister.GetProgress(), 0u);
}

TEST_F(qCZ4InputBridgeTest, TheCallbackRunsOnceOnCompletion)
{
    struct SCounter
    {
        std::vector<qCZ4InputComboListener*> m_vp;
        // Keeps the address of each listener that reports, so one vector shows both how often the
        // callback ran and for whom.
        void On(qCZ4InputComboListener& a_ro) { m_vp.push_back(&a_ro); }
    } oCounter;
    qCZ4InputComboListener& roLightning = m_pBridge->GrabComboListener(qIKS::eComboLightning);
    // The callback points at the local oCounter, which stays alive for all the frames run below.
    roLightning.m_oOnComplete = qCZ4InputComboListener::tCallback(&oCounter, &SCounter::On);
    // The run goes on for five frames after the completion at frame 7, so a callback repeated on
    // later frames would add entries to the vector.
    EXPECT_EQ(RunCombos({{1, qSKey::KEY_J}, {3, qSKey::KEY_P}, {5, qSKey::KEY_K}, {7, qSKey::KEY_J}}, 12), "lightning@7");
    EXPECT_EQ(oCounter.m_vp, std::vector<qCZ4InputComboListener*>{&roLightning});
}

// A sequence shortened under a combo in progress, or emptied, is read only
// within its length: the combo starts over, and an empty one never completes.
TEST_F(qCZ4InputBridgeTest, AShortenedOrEmptySequenceIsNeverReadPastItsEnd)
{
    qCZ4InputComboListener& roTwister = m_pBridge->GrabComboListener(qIKS::eComboTwister);
    Frame({qSKey::KEY_J});
    Frame({qSKey::KEY_P});
    Frame({qSKey::KEY_G});
    ASSERT_EQ(roTwister.GetProgress(), 3u);
    // Removed from the back, so the indices still fit: taking 3 drops kick and taking 2 then drops
    // grab, leaving jump and punch.
    roTwister.RemoveInputAt(3);
    roTwister.RemoveInputAt(2);
    roTwister.RemoveInputAt(7);   // past the end: nothing
    EXPECT_EQ(roTwister.GetInputCount(), 2u);
    // The progress of 3 now exceeds the two inputs left. The listener must start over here and not
    // look for a fourth input.
    Frame({qSKey::KEY_K});
    EXPECT_EQ(roTwister.GetProgress(), 0u);
    EXPECT_FALSE(roTwister.IsComplete());
    Frame({qSKey::KEY_J});
    Frame({qSKey::KEY_P});
    EXPECT_TRUE(roTwister.IsComplete()) << "the shortened combo";

    // Empties the sequence altogether. The flags below give one character per frame, "C" complete,
    // "p" in progress, "-" neither, and five dashes mean that no key moved the empty combo.
    roTwister.ClearInputs();
    std::string sFlags;
    for (uint32_t u : {qSKey::KEY_J, qSKey::KEY_P, qSKey::KEY_G, qSKey::KEY_K, qSKey::KEY_A})
    {
        Frame({u});
        sFlags += roTwister.IsComplete() ? "C" : (roTwister.GetProgress() ? "p" : "-");
    }
    EXPECT_EQ(sFlags, "-----");

    // Inserting places an action before the given index; past the end appends.
    roTwister.AddInputAt(m_pBridge->GrabKeyAction(qIKS::eKeyKick), 0);
    // Kick went in first at index 0, so grab at 0 pushes it back, and jump at 9 goes to the end.
    // The sequence is now grab, kick, jump, as the run below plays it.
    roTwister.AddInputAt(m_pBridge->GrabKeyAction(qIKS::eKeyGrab), 0);
    roTwister.AddInputAt(m_pBridge->GrabKeyAction(qIKS::eKeyJump), 9);
    EXPECT_EQ(RunCombos({{1, qSKey::KEY_G}, {3, qSKey::KEY_K}, {5, qSKey::KEY_J}}, 6), "twister@5");
}

// The game engine's side: the init function makes the bridge and installs it
// as the engine's sticks, its term takes both away.
class qCZ4InputBridgeInitTest : public qCZ4InputBridgeTest
{
protected:
    void SetUp() override
    {
        // Calls the base of the parent fixture and skips the parent's own SetUp, which would
        // create a second bridge beside the one the init function makes.
        qCInputTest::SetUp();
        ASSERT_EQ(*qCZ4InputBridge::_GrabPointer(), nullptr);
        ASSERT_EQ(IKVirtualSticks::Get(), nullptr);
        qCGlobalFunction::Sort();
        // Both bounds are Game, so only functions of that priority run, the bridge's among them.
        qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
        // The init function owns the bridge in a static pointer; the fixture just borrows it
        // through the singleton slot.
        m_pBridge = *qCZ4InputBridge::_GrabPointer();
        ASSERT_NE(m_pBridge, nullptr);
        // Starts from the settings' own defaults and then sets just the keys this test presses, so
        // the remaining bindings are whatever the reset gives.
        m_oGame.GrabLocalSettings().ResetControlOptions();
        m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::CameraLeft] = qSKey::KEY_Left;
        m_oGame.GrabLocalSettings().m_aeKeyboardControls[qSCtl::MoveLeft] = qSKey::KEY_A;
        for (qSCtl::EType e : {qSCtl::Jump, qSCtl::Punch, qSCtl::Kick})
            m_oGame.GrabLocalSettings().m_aeKeyboardControls[e] = e == qSCtl::Jump ? qSKey::KEY_J : (e == qSCtl::Punch ? qSKey::KEY_P : qSKey::KEY_K);
        m_pBridge->InitializeInputs(m_oGame);
        m_pBridge->StartInputs();
    }
    // The parent's TearDown is skipped because it would delete a bridge that the init function
    // owns. The term call deletes it instead, and is left out when the test has already made it.
    void TearDown() override
    {
        if (m_pBridge)
            qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
        m_pBridge = nullptr;
        qCInputTest::TearDown();
    }
};

TEST_F(qCZ4InputBridgeInitTest, TheGameEngineReadsTheBridgeThroughItsInstalledSticks)
{
    IKVirtualSticks* const pSticks = IKVirtualSticks::Get();
    // The bridge has two bases, so the cast compares the installed pointer with its
    // IKVirtualSticks part.
    EXPECT_EQ(pSticks, static_cast<IKVirtualSticks*>(m_pBridge));
    // Left is pressed through Hold and so stays down for the rest of the test, which the last
    // check depends on.
    Hold({qSKey::KEY_Left});
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x, -1.0f);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uHeroStick).x, 0.0f);
    Frame({qSKey::KEY_J});
    EXPECT_TRUE(pSticks->GetJustStroke(IKVirtualSticks::eKeyJump));
    EXPECT_TRUE(pSticks->GetPressed(IKVirtualSticks::eKeyJump));
    EXPECT_FALSE(pSticks->GetJustStroke(IKVirtualSticks::eKeyPunch));
    // Jump opens the lightning combo, so one stroke already counts as progress 1.
    EXPECT_EQ(pSticks->GetComboProgress(IKVirtualSticks::eComboLightning), 1u);
    std::string sComplete;
    // Punch, kick and jump finish the combo on the third frame; the fourth, with Space, shows that
    // the complete flag lasts one frame.
    for (uint32_t u : {qSKey::KEY_P, qSKey::KEY_K, qSKey::KEY_J, qSKey::KEY_Space})
    {
        Frame({u});
        sComplete += pSticks->GetComboComplete(IKVirtualSticks::eComboLightning) ? "C" : "-";
    }
    EXPECT_EQ(sComplete, "--C-");
    EXPECT_FALSE(pSticks->Debug_GetEnableInfiniteJump());
    EXPECT_EQ(pSticks->Debug_GetHeroSpeedMultiplier(), 1.0f);
    EXPECT_FALSE(pSticks->Debug_GetPotionComboAlwaysActive());
    // The count is one past the last action, the first index the range test turns away.
    EXPECT_FALSE(pSticks->GetJustStroke(IKVirtualSticks::eKeyActionCount)) << "past the table";
    EXPECT_EQ(pSticks->GetComboProgress(IKVirtualSticks::eComboCount), 0u);

    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    // The term has deleted the bridge, so the borrowed pointer is cleared, which also tells
    // TearDown not to run the term again.
    m_pBridge = nullptr;
    EXPECT_EQ(IKVirtualSticks::Get(), nullptr);
    EXPECT_EQ(*qCZ4InputBridge::_GrabPointer(), nullptr);
    // Left is still held, so a zero here comes from having no sticks installed and not from a
    // released key.
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x, 0.0f) << "the keys are still down";
}
