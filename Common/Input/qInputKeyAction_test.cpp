// The key table and key actions: labels, ids and codes as one table, text
// forms, and actions driven through scripted frames of key states.
#include "Common/Input/qInput_testutil.h"

#include "Common/Kernel/qDocWriter.h"

#include <string>
#include <vector>

namespace
{
using qSKey = qSInputKey;
using qCFlags = qCInputKeyModifierFlags;

// The rows sample the first and last keys of several numbered runs, so an entry lost or added in a
// run shifts a later row and fails. Offsets give the number: numpad digit 9 is 37 + 9 = 46, F12 is
// 46 + 12 = 58, pad button 15 is 94 + 15 = 109. Key 143 lies just past phone back, 142, and must
// still return placeholder labels and an empty id.
TEST(qSInputKey, LabelsShortLabelsAndIds)
{
    struct SRow
    {
        uint32_t uKey;
        char const *szLabel, *szShort, *szId;
    };
    SRow const aRows[] = {
        { 0, "None", "", "KEY_None" }, { 1, "A", "A", "KEY_A" }, { 26, "Z", "Z", "KEY_Z" },
        { 27, "0", "0", "KEY_N0" }, { 36, "9", "9", "KEY_N9" }, { 37, "Numpad 0", "N0", "KEY_Numpad0" },
        { 46, "Numpad 9", "N9", "KEY_Numpad9" }, { 47, "F1", "F1", "KEY_F1" }, { 58, "F12", "F12", "KEY_F12" },
        { 60, "Down", "Do", "KEY_Down" }, { 63, "+", "+", "KEY_+" }, { 69, "Page up", "PUp", "KEY_PageUp" },
        { 73, "Escape", "Esc", "KEY_Esc" }, { 80, "Caps lock", "Caps", "KEY_CapsLock" },
        { 84, "Double Quote", "DbQu", "KEY_QuoteDbl" }, { 88, "Mouse right button double", "MsDbRt", "KEY_MouseButtonDoubleRight" },
        { 93, "Mouse wheel down", "MsWhDn", "KEY_MouseWheelDown" },
        { 94, "Pad button 0 QuadDown", "Bt0", "KEY_PadButton0" },
        { 109, "Pad button 15 DirRight", "Bt15", "KEY_PadButton15" },
        { 110, "Pad left stick up", "LtStUp", "KEY_PadButton16" },
        { 114, "Pad right stick up", "LtStUp", "KEY_PadButton20" },
        { 117, "Pad right stick right", "LtStRt", "KEY_PadButton23" },
        { 118, "Tool Pad button 0 QuadDown", "TlBt0", "KEY_ToolPadButton0" },
        { 141, "Tool Pad right stick right", "TlLtStRt", "KEY_ToolPadButton23" },
        { 142, "Phone button back", "Back", "KEY_PhoneBack" }, { 143, "---", "---", "" },
    };
    for (SRow const& r : aRows)
    {
        EXPECT_STREQ(qSKey::GetLabel(r.uKey), r.szLabel) << r.uKey;
        EXPECT_STREQ(qSKey::GetShortLabel(r.uKey), r.szShort) << r.uKey;
        EXPECT_STREQ(qSKey::GetId(r.uKey), r.szId) << r.uKey;
    }
}

// The two arrays pair up by index and the loop takes its length from the keys alone, so a key
// added needs its code at the same position. Key 47, F1, pairs with 0x7A and key 84 with 0x27.
TEST(qSInputKey, PlatformCodes)
{
    uint32_t const auKeys[] = { 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 68, 69, 70, 71, 72,
                                73, 74, 75, 76, 77, 78, 79, 80, 81, 84 };
    uint32_t const auCodes[] = { 0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F, 0x7E, 0x7D,
                                 0x7B, 0x7C, 0x75, 0x74, 0x79, 0x73, 0x77, 0x35, 0x24, 0x38, 0x3B, 0x3A, 0x31, 0x30,
                                 0x39, 0x33, 0x27 };
    for (unsigned int i = 0; i < sizeof(auKeys) / sizeof(auKeys[0]); ++i)
        EXPECT_EQ(qSKey::ToMac(auKeys[i]), auCodes[i]) << auKeys[i];
    // Keys without an entry above fall into two groups that must stay distinct, one returning
    // 0x10000 and the other 0xFFFF.
    for (uint32_t k : { 1u, 26u, 27u, 36u, 37u, 46u, 63u, 66u, 85u, 86u, 89u })
        EXPECT_EQ(qSKey::ToMac(k), 0x10000u) << k;
    for (uint32_t k : { 0u, 67u, 82u, 83u, 87u, 88u, 90u, 94u, 142u })
        EXPECT_EQ(qSKey::ToMac(k), 0xFFFFu) << k;
}

// The whole label has to match: one extra letter gives 0. That is also the number of the None key,
// so a caller can't tell a failed search from None by the result.
TEST(qSInputKey, FindFromLabelIgnoresCase)
{
    EXPECT_EQ(qSKey::FindFromLabel("page UP"_qs), qSKey::KEY_PageUp);
    EXPECT_EQ(qSKey::FindFromLabel(qCTStr<char>(qSKey::GetLabel(94))), 94u);
    EXPECT_EQ(qSKey::FindFromLabel("Page upp"_qs), 0u);
    EXPECT_EQ(qSKey::FindFromLabel("nothing"_qs), 0u);
}

TEST(qSInputKey, TextForms)
{
    qCInputKeyAction oAction;
    oAction.GrabValue(0).Set(qSKey::KEY_A, qCFlags::Ctrl);
    oAction.GrabValue(1).Set(qSKey::KEY_Return, qCFlags::None);
    oAction.GrabValue(2).Set(200, qCFlags::None);          // from a save: outside the table
    qCTString<char> sText;
    oAction.AddFormat(sText);
    // The invalid third slot must leave neither text nor a trailing slash.
    EXPECT_STREQ(sText.m_sz, "Ctrl+A/Return");

    // A modifier key gains its own flag even when no modifiers are passed. Holding Shift makes
    // Shift a current modifier, so a binding without the flag would never match exactly. The text
    // still names it once, as "Shift" and not "Shift+Shift".
    qSInputKeyActionValue oShift(qSKey::KEY_Shift, false, false, false);
    EXPECT_EQ(oShift.m_oFlags, qCFlags(qCFlags::Shift));
    qCTString<char> sShift;
    oShift.AddFormat(sShift);
    EXPECT_STREQ(sShift.m_sz, "Shift");

    qCTString<char> sAll;
    qSKey::AddFormat(sAll, qSKey::KEY_A, qCFlags(qCFlags::Any));
    EXPECT_STREQ(sAll.m_sz, "Ctrl+Alt+Shift+A");
    // Key 0, key 143 and the repeated B must each add nothing, separator included.
    qCTString<char> sSkip;
    qSKey::AddFormat(sSkip, 0, 143, qSKey::KEY_B, qSKey::KEY_B);
    EXPECT_STREQ(sSkip.m_sz, "B");
}

TEST(qSInputKeyModifier, FlagsTableReachesEverySingleModifier)
{
    // The table is a permutation: 4 and 5 trade places and the rest map to themselves, so each
    // value from 0 to 7 is reached once.
    unsigned int const auExpected[8] = { 0, 1, 2, 3, 5, 4, 6, 7 };
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(qSInputKeyModifier::GetFlags(i).GetValue(), auExpected[i]);
    qSInputKeyActionValue oValue(qSKey::KEY_A, qCFlags::Alt);
    // 5 is a position in that table, not the flag value: entry 5 holds 4, which is Alt.
    EXPECT_TRUE(oValue.Equals(qSKey::KEY_A, 5));
    qCInputKeyAction oKeys;
    oKeys.SetKeys(qSKey::KEY_Ctrl, qSKey::KEY_B, qSKey::KEY_Alt);
    EXPECT_EQ(oKeys.GetValue(0).m_oFlags.GetValue(), 2u);
    EXPECT_EQ(oKeys.GetValue(1).m_oFlags.GetValue(), 0u);
    EXPECT_EQ(oKeys.GetValue(2).m_oFlags.GetValue(), 4u);
}

// Key states written directly, then the module's update as one frame.
class qCKeyActionTest : public qCInputTest
{
protected:
    // Actions poll their keys during an update, so calls made before one Step all count as the
    // same frame.
    void Hold(uint32_t a_uKey, bool a_bDown)
    {
        // The event byte path: down stays down until an up arrives.
        if (a_bDown)
            g_oInputsModule._SetKeyDown(a_uKey);
        else
            g_oInputsModule._SetKeyUp(a_uKey);
    }
    void Step(float a_fDelta = 0.1f)
    {
        m_oTime.Increment(a_fDelta);
        g_oInputsModule._UpdateModule(m_oTime);
    }
    // Reads through the getters, so an eaten or silenced action gives "---" whatever its keys do.
    // "PS-" is the frame of a stroke, "P--" a plain hold and "PSR" a restrike.
    static std::string Get(qCInputKeyAction const& a)
    {
        return std::string(a.GetPressed() ? "P" : "-") + (a.GetJustStroke() ? "S" : "-") + (a.GetJustReleased() ? "R" : "-");
    }
};

TEST_F(qCKeyActionTest, ModifiersMustMatchUnlessAny)
{
    qCInputKeyAction oPlain(qSKey::KEY_A, qCFlags::None), oAny(qSKey::KEY_A, qCFlags::Any);
    oPlain.AddToModule(0);
    oAny.AddToModule(0);
    // Shift is polled from the shell's key state.
    Pf::PushEvent(Modifiers(0x38, Pf::c_uModShift));
    // The pushed event must be pumped before Step, or the modifier poll would still see Shift up.
    qMac::PeekTranslateDispatchMessage();
    Hold(qSKey::KEY_A, true);
    Step();
    EXPECT_EQ(Get(oPlain), "---");
    EXPECT_EQ(Get(oAny), "PS-");
    // Lets Shift go again so the polled state is not left down after the test.
    Pf::PushEvent(Modifiers(0x38, 0));
    qMac::PeekTranslateDispatchMessage();
}

TEST_F(qCKeyActionTest, RestrikeDelays)
{
    qCInputKeyAction oZero(qSKey::KEY_A, qCFlags::None), oHalf(qSKey::KEY_A, qCFlags::None);
    // A delay of 0 is met on each held frame, unlike the default of -1, which turns restrikes off.
    oZero.SetAutoRestrikeDelay(0.f);
    oHalf.SetAutoRestrikeDelay(0.5f);
    oZero.AddToModule(0);
    oHalf.AddToModule(0);
    Hold(qSKey::KEY_A, true);
    Step(0.2f);   // t 0.2: stroke
    EXPECT_EQ(Get(oZero), "PS-");
    EXPECT_EQ(Get(oHalf), "PS-");
    std::string sZero, sHalf;
    for (int i = 0; i < 8; ++i)   // t 0.4 .. 1.8
    {
        Step(0.2f);
        sZero += Get(oZero) + " ";
        sHalf += Get(oHalf) + " ";
    }
    EXPECT_EQ(sZero, "PSR PSR PSR PSR PSR PSR PSR PSR ");
    // 0.5 s after the stroke at 0.2 is 0.7: the first update at or past it is 0.8,
    // then 1.4 (0.6 after 0.8 is the first at or past 1.3).
    EXPECT_EQ(sHalf, "P-- P-- PSR P-- P-- PSR P-- P-- ");
}

TEST_F(qCKeyActionTest, PriorityDisablingIsUndoneOnRemovalAndBySetPriority)
{
    qCInputKeyAction oLow(qSKey::KEY_A, qCFlags::None), oHigh(qSKey::KEY_A, qCFlags::None), oOther(qSKey::KEY_B, qCFlags::None);
    int iLowCalls = 0;
    struct SCounter
    {
        int* p;
        void On(qCInputKeyAction const&) { ++*p; }
    } oCounter{ &iLowCalls };
    oLow.m_oOnPressed = qCInputKeyAction::tCallback(&oCounter, &SCounter::On);
    oLow.AddToModule(1);
    oOther.AddToModule(1);
    oHigh.SetDisableLowerPriorities(true);
    oHigh.AddToModule(5);
    // The priority flag changes at once, while the getters follow at the next Step, which copies
    // it into m_bDisabled.
    EXPECT_TRUE(oLow.m_bDisabledByPriority);
    EXPECT_FALSE(oOther.m_bDisabledByPriority);
    Hold(qSKey::KEY_A, true);
    Step();
    EXPECT_EQ(Get(oLow), "---");
    EXPECT_EQ(Get(oHigh), "PS-");
    EXPECT_EQ(iLowCalls, 0);

    oHigh.SetPriority(0);   // below the other: re-enables it, silences nothing
    EXPECT_FALSE(oLow.m_bDisabledByPriority);
    Step();
    // No S here: the low action kept tracking the held key while silenced, so it resumes in
    // mid-hold.
    EXPECT_EQ(Get(oLow), "P--");
    EXPECT_EQ(iLowCalls, 1);

    oHigh.SetPriority(5);
    EXPECT_TRUE(oLow.m_bDisabledByPriority);
    oHigh.SetDisableLowerPriorities(false);
    EXPECT_FALSE(oLow.m_bDisabledByPriority);
    oHigh.SetDisableLowerPriorities(true);
    EXPECT_TRUE(oLow.m_bDisabledByPriority);
    oHigh.RemoveFromModule();
    EXPECT_FALSE(oLow.m_bDisabledByPriority);
    // Both remaining actions have priority 1; the removed 5 no longer counts.
    EXPECT_EQ(qCInputModule::GetKeyActionHighestPriority(), 1u);
}

TEST_F(qCKeyActionTest, EatingOneActionEatsEverySharerForTheFrame)
{
    qCInputKeyAction oA(qSKey::KEY_A, qCFlags::None), oShared(qSKey::KEY_A, qCFlags::Ctrl), oB(qSKey::KEY_B, qCFlags::None);
    // The first slot asks for Ctrl+A and the second for plain B, so oShared overlaps both other
    // actions by key.
    oShared.GrabValue(1).Set(qSKey::KEY_B, qCFlags::None);
    oA.AddToModule(0);
    oShared.AddToModule(0);
    oB.AddToModule(0);
    Hold(qSKey::KEY_A, true);
    Hold(qSKey::KEY_B, true);
    Step();
    // The argument is evaluated before anything is eaten, so the call still returns true while the
    // getters read false straight after it.
    EXPECT_TRUE(oA._GetAndEat(oA.GetJustStroke()));
    EXPECT_EQ(Get(oA), "---");
    EXPECT_TRUE(oShared.m_bEaten);      // whatever its modifiers
    // Eating covers the keys of oA only; B, the other key of oShared, stays available.
    EXPECT_FALSE(oB.m_bEaten);
    EXPECT_EQ(Get(oB), "PS-");
    Step();
    EXPECT_EQ(Get(oA), "P--");          // until the next update
    qCInputModule::SetKeyStateEatenThisFrame(qSKey::KEY_B);
    Step();
    EXPECT_FALSE(oB.m_bEaten);          // the key's update clears its eaten flag first
}

TEST_F(qCKeyActionTest, AnActionAddedWhileItsKeyIsHeldDoesNotStrike)
{
    Hold(qSKey::KEY_A, true);
    Step();
    // Added after the key's stroke frame, so the first state it sees is an ongoing hold.
    qCInputKeyAction oLate(qSKey::KEY_A, qCFlags::None);
    oLate.AddToModule(0);
    EXPECT_EQ(Get(oLate), "P--");
    Step();
    EXPECT_EQ(Get(oLate), "P--");
    qCTString<char> sNarrow, sBoolean;
    qCTString<wchar_t> sWide;
    qCTTextTypeFormatParam<char> oParam;
    qCTTextTypeFormatParam<wchar_t> oWideParam;
    qSTStringFormat<qCInputKeyAction>::Format(oLate, sNarrow, oParam);
    qSTStringFormat<qCInputKeyAction>::Format(oLate, sWide, oWideParam);
    // The expected text is built from the boolean formatter's own output, so the test holds
    // whatever words that uses.
    qSTStringFormat<bool>::Format(true, sBoolean, oParam);
    qCTTextTypeFormatParam<char> oFalseParam;
    qCTString<char> sFalse;
    qSTStringFormat<bool>::Format(false, sFalse, oFalseParam);
    std::string const sExpected = std::string("[P:") + sBoolean.m_sz + "|JS:" + sFalse.m_sz + "|JR:" + sFalse.m_sz + "]";
    EXPECT_EQ(std::string(sNarrow.m_sz), sExpected);
    EXPECT_EQ(std::wstring(sWide.m_sz), std::wstring(sExpected.begin(), sExpected.end()));
}

TEST_F(qCKeyActionTest, CallbacksRunStrokePressedReleasedNewestFirst)
{
    std::vector<std::string> vLog;
    struct SLogger
    {
        std::vector<std::string>* p;
        char const* sz;
        void Stroke(qCInputKeyAction const&) { p->push_back(std::string(sz) + " stroke"); }
        void Pressed(qCInputKeyAction const&) { p->push_back(std::string(sz) + " pressed"); }
        void Released(qCInputKeyAction const&) { p->push_back(std::string(sz) + " released"); }
    } oFirst{ &vLog, "first" }, oSecond{ &vLog, "second" };
    qCInputKeyAction a1(qSKey::KEY_A, qCFlags::None), a2(qSKey::KEY_A, qCFlags::None);
    for (auto [pAction, pLogger] : { std::pair{ &a1, &oFirst }, std::pair{ &a2, &oSecond } })
    {
        pAction->m_oOnJustStroke = qCInputKeyAction::tCallback(pLogger, &SLogger::Stroke);
        pAction->m_oOnPressed = qCInputKeyAction::tCallback(pLogger, &SLogger::Pressed);
        pAction->m_oOnJustReleased = qCInputKeyAction::tCallback(pLogger, &SLogger::Released);
    }
    a1.AddToModule(0);
    a2.AddToModule(0);
    Hold(qSKey::KEY_A, true);
    Step();
    a1.SetEatenThisFrame();   // callbacks run even when eaten
    Hold(qSKey::KEY_A, false);
    Step();
    // Newest first applies to whole actions: the callbacks of a2 run before those of a1. In the
    // release frame the pressed callback is absent, because the key is already up.
    EXPECT_EQ(vLog, (std::vector<std::string>{ "second stroke", "second pressed", "first stroke", "first pressed",
                                               "second released", "first released" }));
}

TEST_F(qCKeyActionTest, AddToModuleTakesHighestPlusOneAndListsOnce)
{
    qCInputKeyAction a(qSKey::KEY_A, 0), b(qSKey::KEY_B, 0), c(qSKey::KEY_C, 0);
    a.AddToModule(7);
    b.AddToModule(0xFFFFFFFFu);
    EXPECT_EQ(b.GetPriority(), 8u);
    EXPECT_EQ(qCInputModule::GetKeyActionHighestPriority(), 8u);
    g_oInputsModule.AddKeyAction(b);      // already listed: ignored
    g_oInputsModule.RemoveKeyAction(c);   // never listed: ignored
    // Length 2 shows that neither the repeated add nor the removal of c touched the list.
    EXPECT_EQ(qCInputModule::GetKeyActions().GetLength(), 2u);
    b.RemoveFromModule();
    // The highest priority is that of the actions still listed, falling to 0 once none is left.
    EXPECT_EQ(qCInputModule::GetKeyActionHighestPriority(), 7u);
    a.RemoveFromModule();
    EXPECT_EQ(qCInputModule::GetKeyActionHighestPriority(), 0u);
}

TEST_F(qCKeyActionTest, HelpListsCategoriesInListOrder)
{
    // The empty category of oNone is expected under the heading Others.
    qCInputKeyAction oGame("Jump"_qs, "Game"_qs), oNone("Look"_qs, ""_qs), oEngine("Quit"_qs, "Engine"_qs);
    oGame.GrabValue(0).Set(qSKey::KEY_Space, 0u);
    oNone.GrabValue(0).Set(qSKey::KEY_L, qCFlags::Ctrl);
    oEngine.GrabValue(0).Set(qSKey::KEY_Esc, 0u);
    oEngine.AddToModule(0);
    oNone.AddToModule(0);
    oGame.AddToModule(0);   // newest first: Game, Others, Engine
    qCTString<char> sOut;
    qCHtmlDocWriter oWriter(sOut);
    g_oInputsModule.BuildAllKeyActionsHelp(oWriter);
    std::string const s = sOut.m_sz;
    size_t const uGame = s.find("Game"), uOthers = s.find("Others"), uEngine = s.find("Engine");
    // These must stop the test: npos is the largest size_t, so a missing Engine heading would pass
    // the order checks below.
    ASSERT_NE(uGame, std::string::npos);
    ASSERT_NE(uOthers, std::string::npos);
    ASSERT_NE(uEngine, std::string::npos);
    EXPECT_LT(uGame, uOthers);
    EXPECT_LT(uOthers, uEngine);
    EXPECT_NE(s.find("Ctrl+L"), std::string::npos);
    EXPECT_NE(s.find("Action"), std::string::npos);
}
} // namespace
