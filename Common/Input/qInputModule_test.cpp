// The input module through real frames: records pushed through the pump, the
// step in the main scheduler, polled keys and buttons, focus loss, typed text.
#include "Common/Input/qInput_testutil.h"

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{
using qSKey = qSInputKey;

// Feeds shell records and direct calls to the static module and checks the resulting key states,
// text, activation and lifetime. The input step runs before the pump, so a pushed record needs two
// calls to Frame: the first delivers it and the second turns it into a key state. Bits shows a
// state as held, struck and released. Tests that look only at the translation pump without
// stepping, which leaves the event bytes unread. The environment runs the global functions from
// 3700 to 7000 around the whole test run.
class qCInputReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// Initialising this variable registers the environment before the tests start. Google Test takes
// ownership of the object, so nothing here deletes it.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCInputReflectionStartUp);

TEST_F(qCInputTest, AKeyDownAndUpInOnePumpIsHeldOneFrameThenReleased)
{
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x00, "a"));
    Pf::PushEvent(Key(Pf::EEventKind::KeyUp, 0x00, "a"));
    Frame();  // the pump sees both
    // Both records are now in the event byte as 1 + 4 = 5, but the step had already run in this
    // frame, so the state has not changed yet.
    EXPECT_EQ(Bits(qSKey::KEY_A), "---");
    Frame();
    // The step reads 5 as down and clears the byte, so the next frame finds nothing and releases
    // the key.
    EXPECT_EQ(Bits(qSKey::KEY_A), "HS-");
    // The mask keeps bit 0 as well as bit 3, so the check passes only when bit 3 is set and bit 0
    // is clear. The release check below does the same with bit 4.
    EXPECT_EQ(State(qSKey::KEY_A).m_uStatus & 9, 8);   // the engine's own test for a stroke
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_A), "--R");
    EXPECT_EQ(State(qSKey::KEY_A).m_uStatus & 17, 16);
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_A), "---");
}

TEST_F(qCInputTest, AHeldKeyStrikesOnceAndItsDurationGrows)
{
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x00, "a"));
    Frame();
    Frame(0.25f);
    EXPECT_EQ(Bits(qSKey::KEY_A), "HS-");
    // The duration counts from the frame of the stroke, so the 0.25 s of that frame is not
    // included; the two following frames give 0.5.
    EXPECT_FLOAT_EQ(State(qSKey::KEY_A).m_fHeldDuration, 0.f);
    EXPECT_FLOAT_EQ(State(qSKey::KEY_A).m_fStrokeTime, m_oTime.m_fTime);
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(Bits(qSKey::KEY_A), "H--");
    EXPECT_FLOAT_EQ(State(qSKey::KEY_A).m_fHeldDuration, 0.5f);
}

TEST_F(qCInputTest, MouseBackButtonIsPolledLikeAnyKey)
{
    Pf::PushEvent(Button(Pf::EEventKind::MouseDown, Pf::c_uButtonBack));
    Frame();
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonBack), "HS-");
    // No new record arrives before this frame: the button stays held and only its stroke ends.
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonBack), "H--");
    EXPECT_GT(State(qSKey::KEY_MouseButtonBack).m_fHeldDuration, 0.f);
    Pf::PushEvent(Button(Pf::EEventKind::MouseUp, Pf::c_uButtonBack));
    Frame();
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonBack), "--R");
}

TEST_F(qCInputTest, OneWheelRecordHoldsWheelUpForExactlyOneUpdate)
{
    Pf::Event oWheel;
    oWheel.kind = Pf::EEventKind::Wheel;
    oWheel.uWindowId = Pf::GetWindowId(m_pWindow->_GetPfWindow());
    oWheel.fWheelY = 1.f;
    Pf::PushEvent(oWheel);
    Frame();
    // The direction is still waiting here, because this frame's step ran before the pump delivered
    // the record.
    EXPECT_EQ(g_oInputsModule.m_iWheelDirection, 1);
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseWheelUp), "HS-");
    // The step that pressed the key has also reset the direction, so the next frame releases it
    // without any record for the wheel stopping.
    EXPECT_EQ(g_oInputsModule.m_iWheelDirection, 0);
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseWheelUp), "--R");
    EXPECT_EQ(Bits(qSKey::KEY_MouseWheelDown), "---");
}

TEST_F(qCInputTest, PolledShiftSetsTheShiftModifier)
{
    Pf::PushEvent(Modifiers(0x38, Pf::c_uModShift));
    Frame();
    Frame();
    EXPECT_TRUE(State(qSKey::KEY_Shift).IsHeld());
    // The modifier is built in the same step that presses Shift, so it needs no further frame.
    EXPECT_EQ(qCInputModule::GetCurrentKeyModifier(), qCInputKeyModifierFlags(qCInputKeyModifierFlags::Shift));
    Pf::PushEvent(Modifiers(0x38, 0));
    Frame();
    Frame();
    EXPECT_EQ(qCInputModule::GetCurrentKeyModifier(), qCInputKeyModifierFlags());
}

// Shows that the key and the typed text are found separately. Code 18 gives KEY_N1 for both "&"
// and "1", while "1" from code 0x53 gives KEY_Numpad1; the text is the record's own character each
// time.
TEST_F(qCInputTest, TranslationOfRecords)
{
    struct SCase
    {
        Pf::Event oEvent;
        // 0 means that the record must not press any key.
        uint32_t uKey;
        char const* szTyped;
    };
    std::vector<SCase> aCases = {
        { Key(Pf::EEventKind::KeyDown, 18, "&"), qSKey::KEY_N1, "&" },             // AZERTY top row
        { Key(Pf::EEventKind::KeyDown, 18, "1"), qSKey::KEY_N1, "1" },
        { Key(Pf::EEventKind::KeyDown, 0x53, "1"), qSKey::KEY_Numpad1, "1" },
        { Key(Pf::EEventKind::KeyDown, 0x45, "+"), qSKey::KEY_Plus, "+" },
        { Key(Pf::EEventKind::KeyDown, 0x0C, "A"), qSKey::KEY_A, "A" },   // the character decides
        { Key(Pf::EEventKind::KeyDown, 0x18, "+"), 0, "+" },                        // '+' off the keypad: no key
        { Button(Pf::EEventKind::MouseDown, Pf::c_uButtonLeft), qSKey::KEY_MouseButtonLeft, "" },
        { Button(Pf::EEventKind::MouseDown, Pf::c_uButtonRight), qSKey::KEY_MouseButtonRight, "" },
        { Button(Pf::EEventKind::MouseDown, Pf::c_uButtonForward), qSKey::KEY_MouseButtonMiddle, "" },
    };
    for (SCase const& c : aCases)
    {
        ResetInput();
        Pf::PushEvent(c.oEvent);
        // Pumps without Frame, since a step would turn the fresh byte 1 into 2 before it could be
        // checked.
        qMac::PeekTranslateDispatchMessage();
        // Checks the whole table, so a record that marks a second key fails too. The test for k !=
        // 0 makes a case without a key expect 0 everywhere, key 0 included.
        for (uint32_t k = 0; k < qSKey::KEY_Count; ++k)
            EXPECT_EQ(g_oInputsModule.GetKeyEventByte(k), k == c.uKey && k != 0 ? 1 : 0) << "key " << k << " for " << c.uKey;
        qCTString<char> sTyped;
        g_oInputsModule.GetCharactersPressed(sTyped);
        EXPECT_STREQ(sTyped.m_sz, c.szTyped);
        // Sent after the checks because a release sets another bit in the event byte. It goes out
        // for the keyboard cases as well, with whatever button their record holds.
        Pf::PushEvent(Button(Pf::EEventKind::MouseUp, c.oEvent.uButton));  // the shell's button state
        qMac::PeekTranslateDispatchMessage();
    }
}

TEST_F(qCInputTest, RepeatsAreDroppedAndKeyUpsTypeNothing)
{
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x00, "a", true));
    Pf::PushEvent(Key(Pf::EEventKind::KeyUp, 0x00, "a"));
    qMac::PeekTranslateDispatchMessage();
    // Only the release bit is set; had the repeat counted as a press, the byte would be 5.
    EXPECT_EQ(g_oInputsModule.GetKeyEventByte(qSKey::KEY_A), 4);
    EXPECT_FALSE(g_oInputsModule.HasCharactersPressed());
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), 0u);
}

TEST_F(qCInputTest, TypedTextKeepsTheCodePointOfTheFirstCharacter)
{
    // The two UTF-8 bytes make one code point: the low bits 0x03 of the first, shifted by 6, give
    // 0xC0, and 0x29 from the second makes 0xE9.
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x0E, "\xC3\xA9"));  // é
    qMac::PeekTranslateDispatchMessage();
    ASSERT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), 1u);
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints()[0], 0xE9u);
    EXPECT_TRUE(g_oInputsModule.HasCharactersPressed());
    g_oInputsModule.ClearCharactersPressed();
    EXPECT_FALSE(g_oInputsModule.HasCharactersPressed());
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), 1u);  // not the module's to clear
}

TEST_F(qCInputTest, LosingTheFocusReleasesKeysAndLeavesEventsAndText)
{
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x00, "a"));
    Frame();
    Frame();
    ASSERT_TRUE(State(qSKey::KEY_A).IsHeld());
    // Without a pad driver this key is inactive, so it reaches the release only through the rule
    // that covers the pad keys by number.
    g_aInputKeyStates[qSKey::KEY_PadButton0 + 2].Strike(0.f);   // an inactive pad key held
    g_bInputTestFocus = false;
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_A), "--R");
    EXPECT_EQ(Bits(qSKey::KEY_PadButton0 + 2), "--R");
    // The byte went from 1 to 2 in the second frame. The unfocused update does not read it, so it
    // stays 2 although the key state is released.
    EXPECT_EQ(g_oInputsModule.GetKeyEventByte(qSKey::KEY_A), 2);  // down by events, frozen
    EXPECT_TRUE(g_oInputsModule.HasCharactersPressed());
}

TEST_F(qCInputTest, ActivationFollowsThePadDriver)
{
    auto Active = [](uint32_t k) { return qCInputModule::GetKeyState(k).IsActive(); };
    // Repeats the activation rule in the test, so a changed range in the module has to be changed
    // here on purpose.
    auto Check = [&](bool a_bPad) {
        for (uint32_t k = 0; k < qSKey::KEY_Count; ++k)
        {
            bool const bExpected = qSKey::ToMac(k) != 0xFFFF || k == 85 || k == 86 || (k >= 89 && k <= 93) ||
                                   (a_bPad && ((k >= 94 && k <= 105) || (k >= 110 && k <= 117)));
            EXPECT_EQ(Active(k), bExpected) << k;
        }
        // Fixed samples that do not depend on the rule above, mainly at the gaps and edges of its
        // ranges. They must stay inactive with and without a pad.
        for (uint32_t k : { 0u, 67u, 82u, 83u, 87u, 88u, 106u, 109u, 118u, 142u })
            EXPECT_FALSE(Active(k)) << k;
    };
    Check(false);
    EXPECT_FALSE(g_oInputsModule.HasAnyPadButtonPressed(false));
    qInput_DeviceMatching(1, 0x045E, 654);
    // No frame runs in between: activation has to change together with the driver, not at the next
    // update.
    Check(true);
    qInput_DeviceRemoval(1);
    Check(false);
}

TEST_F(qCInputTest, KeysOutsideTheTableReadNeutralAndWritersIgnoreThem)
{
    // uint32_t(-1) is the largest index possible, as a negative number would become. The writers
    // run first, so the reads that follow would show anything they had left behind.
    for (uint32_t uKey : { uint32_t(-1), 143u, 255u, 0x7FFFFFFFu })
    {
        g_oInputsModule._SetKeyDown(uKey);
        g_oInputsModule._SetKeyUp(uKey);
        qCInputModule::SetKeyStateEatenThisFrame(uKey);
        qCInputKeyState const& roState = qCInputModule::GetKeyState(uKey);
        EXPECT_EQ(roState.m_uStatus, 0) << uKey;
        EXPECT_EQ(g_oInputsModule.GetKeyEventByte(uKey), 0);
        EXPECT_STREQ(qSKey::GetLabel(uKey), "---");
        EXPECT_STREQ(qSKey::GetShortLabel(uKey), "---");
        EXPECT_STREQ(qSKey::GetId(uKey), "");
        EXPECT_EQ(qSKey::ToMac(uKey), 0xFFFFu);
    }
}

TEST_F(qCInputTest, FixedMouseMeasuresFromTheFixedPointAndAZeroWindowGivesZero)
{
    // The position is a global that outlives a single test, and the deltas below depend on it.
    g_oInputMousePosState = qCInputMousePosState();
    EXPECT_FALSE(g_oInputsModule.SetFixMousePosition(true));
    EXPECT_TRUE(g_oInputsModule.GetFixMousePosition());
    g_oInputFixMousePosition = qCVec2(100.f, 100.f);
    g_oInputsModule._UpdateMousePosState(qCVec2(110.f, 90.f), qCVec2(200.f, 100.f));
    EXPECT_EQ(g_oInputMousePosState.m_vDelta, qCVec2(10.f, -10.f));
    // Each axis is divided by its own window size: 10 / 200 = 0.05 and -10 / 100 = -0.1.
    EXPECT_EQ(g_oInputMousePosState.m_vRelativeDelta, qCVec2(0.05f, -0.1f));
    EXPECT_FLOAT_EQ(g_oInputsModule.m_fIdleTime, 0.f);
    EXPECT_TRUE(g_oInputsModule.SetFixMousePosition(false));
    // With the fixed point off, movement counts from the last position (110, 90), so the delta is
    // (10, 0). A window of size zero must give relative values of 0 instead of a division by zero.
    g_oInputsModule._UpdateMousePosState(qCVec2(120.f, 90.f), qCVec2(0.f, 0.f));  // minimised
    EXPECT_EQ(g_oInputMousePosState.m_vRelativePosition, qCVec2(0.f, 0.f));
    EXPECT_EQ(g_oInputMousePosState.m_vRelativeDelta, qCVec2(0.f, 0.f));
    EXPECT_EQ(g_oInputMousePosState.m_vDelta, qCVec2(10.f, 0.f));
}

TEST_F(qCInputTest, DoubleClickEventsPressTheirKeysAndNodesAreRecycled)
{
    g_oInputsModule.AddEvent(qCInputEvent::RightDoubleClick);
    // One frame is enough here: the event is put straight into the module, so it is already
    // pending when the step runs.
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonDoubleRight), "HS-");
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonDoubleLeft), "---");
    EXPECT_TRUE(g_oInputsModule.GetPendingEvents().IsEmpty());
    EXPECT_EQ(g_oInputsModule.m_lRecycledEvents.GetLength(), 1u);
    g_oInputsModule.AddEvent(qCInputEvent::LeftDoubleClick);
    // The reused node last held a right double click, so the check after the next frame also
    // proves that its type was rewritten.
    EXPECT_EQ(g_oInputsModule.m_lRecycledEvents.GetLength(), 0u);   // the node came back
    Frame();
    EXPECT_EQ(Bits(qSKey::KEY_MouseButtonDoubleLeft), "HS-");
}

TEST_F(qCInputTest, TheModuleIsAStepAt200UntilTerminated)
{
    EXPECT_STREQ(g_oInputsModule.GetName(), "Input module");
    EXPECT_EQ(g_oInputsModule.GetClassId(), 21855424u);
    qIMetaClass* const pMetaClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(21855424);
    ASSERT_NE(pMetaClass, nullptr);
    EXPECT_EQ(pMetaClass, g_oInputsModule.GetMetaClass());
    EXPECT_STREQ(static_cast<qCMetaClass*>(pMetaClass)->GetName().m_sz, "qCInputModule");
    EXPECT_STREQ(static_cast<qCMetaClass*>(pMetaClass)->GetLabel().m_sz, "Input module");
    EXPECT_EQ(g_oInputsModule.GetPriority(), 200);
    EXPECT_TRUE(g_oInputsModule.qIScheduleStep::IsLinked());
    g_oInputsModule.AddEvent(qCInputEvent::LeftDoubleClick);
    // The update moves the event to the recycled list, which gives TerminateModule a node to free.
    Frame();
    g_oInputsModule.TerminateModule();
    EXPECT_FALSE(g_oInputsModule.qIScheduleStep::IsLinked());
    EXPECT_EQ(g_oInputsModule.m_lRecycledEvents.GetLength(), 0u);
    EXPECT_EQ(g_oInputsModule.m_lPendingEvents.GetLength(), 0u);
}

TEST_F(qCInputTest, ModulesMadeByReflectionGiveTheSingletonBackToTheStaticOne)
{
    // The engine, the UI and the game find the module through the singleton:
    // a fresh module (an editor's, a copy) holds it while it lives, and its
    // end must hand it back rather than leave none.
    auto* const pClass = static_cast<qCMetaClass*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(21855424));
    ASSERT_NE(pClass, nullptr);
    ASSERT_NE(pClass->m_pfDefaultConstruct, nullptr);
    ASSERT_NE(pClass->m_pfCopyConstruct, nullptr);
    // Raw storage, because the reflection functions construct in place. Each buffer therefore
    // needs its own m_pfDestruct call.
    alignas(qCInputModule) unsigned char acFresh[sizeof(qCInputModule)];
    alignas(qCInputModule) unsigned char acCopy[sizeof(qCInputModule)];
    pClass->m_pfDefaultConstruct(acFresh);
    // The copy constructor delegates to the default one, so the copy also takes the singleton,
    // this time from the fresh module.
    pClass->m_pfCopyConstruct(acCopy, &g_oInputsModule);
    pClass->m_pfDestruct(acCopy);
    // The copy held the singleton, and its destructor returns it to the static module, not to the
    // fresh one that held it before.
    EXPECT_EQ(*qCInputModule::_GrabPointer(), &g_oInputsModule);
    // The fresh module no longer holds the singleton, so its destructor must leave the pointer as
    // it is.
    pClass->m_pfDestruct(acFresh);
    EXPECT_EQ(*qCInputModule::_GrabPointer(), &g_oInputsModule);
}
} // namespace
