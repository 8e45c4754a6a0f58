// The basic sequence on the test scene: each case a script of additions at
// fixed frames of 0.25 s and the logged signals with their scene times; the
// mended maximum of 0, the editor's element list, the stored form saved
// and reloaded and as written by hand.
#include "Common/Game/qBasicSequenceGo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Plays small scripts of element additions on a test scene and compares the signals that were
// logged, then checks the element list, the stored form and a file written by hand. The fixture
// hangs a recording call with a tag on each signal and sets up two sequences, "12" and "21". Play
// starts the sequence, runs fixed frames with the actions given for them and returns the log,
// whose entries read tag@time#frame. Add turns a string into such an action.
struct SequenceFixture : ::testing::Test
{
    SequenceFixture()
    {
        // The log is global and shared by the tests, so it is emptied here and again in the
        // destructor.
        g_vGameCallTestLog.clear();
        m_oScene.Record(m_oSequence.m_oStart, "Start");
        m_oScene.Record(m_oSequence.m_oMatch, "Match");
        m_oScene.Record(m_oSequence.m_oAbort, "Abort");
        char const* const aszTags[4] = {"E1", "E2", "E3", "E4"};
        for (int i = 0; i < 4; ++i)
            m_oScene.Record(m_oSequence.m_aoElement[i], aszTags[i]);
        // The order of the two additions decides the indices below: element 0 becomes "12",
        // element 1 "21".
        m_oScene.Record(m_oSequence.Ui_AddEntry().m_oSequenceValid, "Is12");
        m_oScene.Record(m_oSequence.Ui_AddEntry().m_oSequenceValid, "Is21");
        m_oSequence.m_vpElements[0]->m_sSequence = "12"_qs;
        m_oSequence.m_vpElements[1]->m_sSequence = "21"_qs;
    }
    ~SequenceFixture() override
    {
        // m_oSequence is destroyed before m_oScene, so it has to leave the scene while both are
        // still alive.
        if (m_oSequence.IsGameRegistered())
            m_oScene.Remove(m_oSequence);
        g_vGameCallTestLog.clear();
    }
    // Frames 1..a_uFrames of 0.25 s; the action of a frame runs in its logic step.
    std::vector<std::string> Play(unsigned int a_uFrames, std::map<unsigned int, std::function<void()>> a_mActions)
    {
        // A second Play in one test only restarts the game on the registered object. Scene time
        // and frame numbers run on: after four frames, the next action is logged at 1.25#5.
        if (m_oSequence.IsGameRegistered())
            m_oSequence.GameStart();
        else
            m_oScene.Start(m_oSequence);
        for (unsigned int u = 1; u <= a_uFrames; ++u)
        {
            auto const it = a_mActions.find(u);
            // Set anew for each frame, empty if the frame has no action, so an action does not
            // repeat in the following frame.
            m_oScene.m_oLogic.m_fRun = it == a_mActions.end() ? std::function<void()>() : it->second;
            m_oScene.Frame(0.25f);
        }
        m_oScene.m_oLogic.m_fRun = nullptr;
        return qLogicTestTakeLog();
    }
    std::function<void()> Add(char const* a_sz)
    {
        // Captures the pointer and not the characters, so the text has to outlive the action; the
        // string literals used here do.
        return [this, a_sz]()
        {
            for (char const* p = a_sz; *p; ++p)
                m_oSequence.AddElement(*p);
        };
    }

    qCLogicTestScene m_oScene;
    qCBasicSequenceGo m_oSequence;
};
} // namespace

// Within one update, calls due together run the later-fired signal first.
TEST_F(SequenceFixture, DefaultsCheckWhenTheWindowRunsOut)
{
    // The '2' at 0.75 refills the window to 1, and frames 4 to 7 take 0.25 each, so "12" is
    // checked at 1.75. E1 is logged before Start although AddElement fires Start first, because of
    // the reversed order.
    EXPECT_EQ(Play(12, {{1, Add("1")}, {3, Add("2")}}),
              (std::vector<std::string>{"E1@0.25#1", "Start@0.25#1", "E2@0.75#3", "Is12@1.75#7", "Match@1.75#7"}));
    EXPECT_FALSE(m_oSequence.Sc_IsSequenceStarted());
    EXPECT_EQ(m_oSequence.GetEnteredText().GetLength(), 0u);
}

TEST_F(SequenceFixture, CheckOnEveryElementMatchesAtOnce)
{
    m_oSequence.m_bCheckOnEveryElement = true;
    // "21" is complete on the second element and matches at 0.5 without waiting. E1, Match and
    // Is21 are fired in that order and logged in reverse.
    EXPECT_EQ(Play(8, {{1, Add("2")}, {2, Add("1")}}),
              (std::vector<std::string>{"E2@0.25#1", "Start@0.25#1", "Is21@0.5#2", "Match@0.5#2", "E1@0.5#2"}));
    EXPECT_FALSE(m_oSequence.Sc_IsSequenceStarted());
}

TEST_F(SequenceFixture, FourElementsMatchingNothingAbortAtOnce)
{
    // "1334" reaches the default maximum of 4 on the fourth element and matches nothing, so the
    // abort comes at 1.0 and not when the window would end at 2.0.
    EXPECT_EQ(Play(8, {{1, Add("1")}, {2, Add("3")}, {3, Add("3")}, {4, Add("4")}}),
              (std::vector<std::string>{"E1@0.25#1", "Start@0.25#1", "E3@0.5#2", "E3@0.75#3", "Abort@1#4", "E4@1#4"}));
    EXPECT_EQ(m_oSequence.GetEnteredText().GetLength(), 0u);
}

TEST_F(SequenceFixture, WithoutAutoStartAnElementOnAStoppedSequenceOnlyFiresItsSignal)
{
    m_oSequence.m_bAutoStart = false;
    // The element's signal fires before the started check, so E3 is logged, but there is no start
    // and nothing enters the text.
    EXPECT_EQ(Play(8, {{1, Add("3")}}), (std::vector<std::string>{"E3@0.25#1"}));
    EXPECT_EQ(m_oSequence.GetEnteredText().GetLength(), 0u);
    EXPECT_FALSE(m_oSequence.Sc_IsSequenceStarted());
}

// Only '1' to '4' are elements: any other character neither starts a
// sequence nor fires a signal nor enters the text.
TEST_F(SequenceFixture, AnythingButTheFourElementsChangesNothing)
{
    // The stopped case comes first; the second turn reuses the same sequence, which Play restarts.
    for (bool bRunning : {false, true})
    {
        SCOPED_TRACE(bRunning);
        // '0' and '5' are the direct neighbours of the valid range, and the last character is
        // negative where char is signed.
        std::map<unsigned int, std::function<void()>> mActions = {{2, Add("05a\x7f\xff")}};
        if (bRunning)
            mActions[1] = [this]() { m_oSequence.Sc_StartSequence(); };
        std::vector<std::string> const vLog = Play(2, mActions);
        ASSERT_EQ(vLog.size(), bRunning ? 1u : 0u);
        if (bRunning)
        {
            // Searching backwards from position 0 can only find the text at the very beginning, so
            // this tests for a prefix.
            EXPECT_EQ(vLog[0].rfind("Start@", 0), 0u) << vLog[0];
        }
        EXPECT_EQ(m_oSequence.GetEnteredText().GetLength(), 0u);
        // Started in frame 1, the sequence has lost 0.25 by the end of frame 2 and still has 0.75
        // left, so it must count as running.
        EXPECT_EQ(m_oSequence.Sc_IsSequenceStarted(), bRunning);
    }
}

TEST_F(SequenceFixture, AWindowNotRestartedEndsOneWindowAfterTheStart)
{
    m_oSequence.m_bRestartWindowOnEveryElement = false;
    // Raised so that the fourth element does not abort by length; the window has to end this
    // sequence.
    m_oSequence.m_uMaxLength = 10;
    // Started at 0.25 and never refilled, the window of 1 ends at 1.25, although the last element
    // came only a frame earlier.
    EXPECT_EQ(Play(8, {{1, Add("1")}, {2, Add("3")}, {3, Add("3")}, {4, Add("4")}}),
              (std::vector<std::string>{"E1@0.25#1", "Start@0.25#1", "E3@0.5#2", "E3@0.75#3", "E4@1#4", "Abort@1.25#5"}));
}

TEST_F(SequenceFixture, CheckOnEveryElementKeepsTheTextPastTheWindowForTheNextSequence)
{
    m_oSequence.m_bCheckOnEveryElement = true;
    // The first window ends silently at 1.25 and leaves "1" in the text. The explicit start at 3.0
    // keeps it, so the '2' one frame later completes "12".
    EXPECT_EQ(Play(16, {{1, Add("1")}, {12, [this]() { m_oSequence.Sc_StartSequence(); }}, {13, Add("2")}}),
              (std::vector<std::string>{"E1@0.25#1", "Start@0.25#1", "Start@3#12", "Is12@3.25#13", "Match@3.25#13",
                                        "E2@3.25#13"}));
}

TEST_F(SequenceFixture, AMaximumOfZeroChecksEveryElementInsteadOfGrowingTheText)
{
    m_oSequence.m_uMaxLength = 0;
    // Long enough that the window cannot run out during the test, so each abort comes from the
    // length check.
    m_oSequence.m_fWindow = 100.0f;
    std::vector<std::string> const vLog = Play(4, {{1, Add("1212")}});
    // Four elements with three signals each make 12. No single character matches "12" or "21", so
    // each element is aborted and the next one starts anew.
    EXPECT_EQ(vLog.size(), 12u) << "each element: a start, its signal and an abort";
    EXPECT_EQ(m_oSequence.GetEnteredText().GetLength(), 0u);
    // A maximum above 0 behaves as before: the length reaches it exactly.
    m_oSequence.m_uMaxLength = 2;
    // The log shows the last fired signal first. The '1' of "21" fires E1, Match and Is21, so Is21
    // stands in front.
    EXPECT_EQ(Play(4, {{1, Add("21")}}).front(), "Is21@1.25#5");
}

TEST_F(SequenceFixture, StartKeepsTheTextAndRemovingTheLastElementChecksAgain)
{
    m_oSequence.m_bCheckOnEveryElement = true;
    // The calls below run directly, without frames between them. Their signals are logged only by
    // the one Frame at the end, all at 0.25#1.
    m_oScene.Start(m_oSequence);
    m_oSequence.Sc_StartSequence();
    m_oSequence.AddElement('1');
    m_oSequence.AddElement('3');
    m_oSequence.Sc_StartSequence();
    // The second start refilled the window but did not clear the text.
    EXPECT_STREQ(m_oSequence.GetEnteredText().m_sz, "13");
    // Leaves "1", which matches nothing, so the '2' that follows completes "12".
    m_oSequence.RemoveLastElement();
    m_oSequence.AddElement('2');
    EXPECT_FALSE(m_oSequence.Sc_IsSequenceStarted()) << "12 matched";
    m_oSequence.Sc_StartSequence();
    m_oSequence.AddElement('4');
    // "4" matches nothing, so this takes the abort path; it is the single abort counted below.
    m_oSequence.CheckOrAbort();
    EXPECT_FALSE(m_oSequence.Sc_IsSequenceStarted());
    m_oScene.Frame(0.25f);
    std::vector<std::string> const vLog = qLogicTestTakeLog();
    EXPECT_EQ(std::count(vLog.begin(), vLog.end(), "Abort@0.25#1"), 1);
    EXPECT_EQ(std::count(vLog.begin(), vLog.end(), "Is12@0.25#1"), 1);
}

TEST_F(SequenceFixture, EditorListAndStoredForm)
{
    // Started first, so that the clone is added to a registered sequence and must have its signal
    // registered at once.
    m_oScene.Start(m_oSequence);
    ASSERT_TRUE(m_oSequence.Ui_CloneIndexedEntry(1));
    ASSERT_EQ(m_oSequence.m_vpElements.GetLength(), 3u);
    EXPECT_STREQ(m_oSequence.m_vpElements[2]->m_sSequence.m_sz, "21");
    EXPECT_TRUE(m_oSequence.m_vpElements[2]->m_oSequenceValid.IsRegistered());
    EXPECT_EQ(m_oSequence.m_vpElements[2]->GetActualOwner(), &m_oSequence);
    qCTString<char> sShort;
    m_oSequence.m_vpElements[2]->BuildShortName(sShort);
    EXPECT_STREQ(sShort.m_sz, "21");
    m_oSequence.Ui_RemoveIndexedEntry(2);
    // Indices 5 and 7 lie past the end: the clone is refused and the removal does nothing, so two
    // elements remain.
    EXPECT_FALSE(m_oSequence.Ui_CloneIndexedEntry(5));
    m_oSequence.Ui_RemoveIndexedEntry(7);
    EXPECT_EQ(m_oSequence.m_vpElements.GetLength(), 2u);

    // These three values differ from the defaults of true, 1 and 4, so a field that was not loaded
    // would be noticed.
    m_oSequence.m_bAutoStart = false;
    m_oSequence.m_fWindow = 2.5f;
    m_oSequence.m_uMaxLength = 6;
    std::string const sText = qTestSaveText(m_oSequence);
    qCBasicSequenceGo oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    ASSERT_EQ(oText.m_vpElements.GetLength(), 2u);
    EXPECT_STREQ(oText.m_vpElements[1]->m_sSequence.m_sz, "21");
    EXPECT_EQ(oText.m_vpElements[1]->GetActualOwner(), &oText);
    // The recording call hung on the signal is stored with it and comes back as its one call.
    EXPECT_EQ(oText.m_vpElements[1]->m_oSequenceValid.GetCallList().GetLength(), 1u);
    EXPECT_FALSE(oText.m_bAutoStart);
    EXPECT_EQ(oText.m_fWindow, 2.5f);
    EXPECT_EQ(oText.m_uMaxLength, 6u);
    EXPECT_EQ(oText.m_oStart.GetCallList().GetLength(), 1u);
    // Saving the loaded object again must give the same text, which also covers fields not
    // compared one by one.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(m_oSequence);
    qCBasicSequenceGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Tries a cut at every ninth byte from 8 onwards; each shortened file has to be refused and
    // not loaded in part.
    for (size_t u = 8; u < vBinary.size(); u += 9)
    {
        qCBasicSequenceGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    // The element vector refuses another kind and an absurd count.
    size_t const uVector = sText.rfind("u|Vector.Length=2");
    ASSERT_NE(uVector, std::string::npos);
    qCBasicSequenceGo oHuge;
    // The count promises two million entries while two follow. Loading must fail and leave no
    // elements.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "u|Vector.Length=2\nVector[0]=&", "u|Vector.Length=2000000\nVector[0]=&"), oHuge));
    EXPECT_EQ(oHuge.m_vpElements.GetLength(), 0u);
    // The second element pointing at an object of another kind (the start signal's recording call).
    size_t const uFirst = sText.find("Vector[0]=&", uVector);
    std::string const sFirst = sText.substr(uFirst, sText.find('\n', uFirst) + 1 - uFirst);
    // The first vector in the text is the call list of the start signal, which is stored first.
    // Its line is taken at the length of the element's line, so both references need equally many
    // digits.
    std::string const sStartCall = sText.substr(sText.find("Vector[0]=&"), sFirst.size());
    std::string sWrong = sText;
    // Dropping the first 10 characters removes "Vector[0]=" and leaves the reference, which is
    // then put in as entry 1.
    sWrong.replace(sWrong.find("Vector[1]=&", uVector), sFirst.size(), "Vector[1]=" + sStartCall.substr(10));
    qCBasicSequenceGo oWrong;
    EXPECT_FALSE(qTestLoadText(sWrong, oWrong)) << sWrong;
    // The first element was valid, yet it must go as well: a failed load keeps none.
    EXPECT_EQ(oWrong.m_vpElements.GetLength(), 0u);
    qCMetaClass const& ro = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCBasicSequenceGo>::ms_pMetaClass);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Basic sequence");
    EXPECT_STREQ(ro.FindMember(42706005, false)->GetName().m_sz, "Sc_StartSequence");
}

namespace
{
// A stored sequence written by hand, in the stored order: start, match,
// element 1 to 4 and abort signals, each with a call of its own tag; the
// three switches, window 2.5, maximum 6 and one element "1324".
std::string SequenceFile(char const* a_szSwitches)
{
    // Twelve classes, each naming its base by id. The objects further down refer to them by index:
    // C0 is the sequence, C8 the recording call and C11 the element.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=12\n"
                    "*Class0=qCBasicSequenceGo[454668710](1.0)<[5488623]\n*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n"
                    "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
                    "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
                    "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
                    "*Class8=qCRecordingGameCall[920660](1.0)<[8235]\n*Class9=qIGameCall[8235](1.1)<[8230]\n"
                    "*Class10=qISerializableCall0[8230](1.1)<[1941868]\n"
                    "*Class11=qCBasicSequenceElement[454668711](1.0)<[1941868]\n*Objects=9\n";
    // The position of a tag is also the number of its object. Tags 0 to 6 follow the stored order
    // of the sequence's signals, and 7 belongs to the element.
    char const* const aszTags[8] = {"Start", "Match", "E1", "E2", "E3", "E4", "Abort", "Valid"};
    // Objects 0 to 7 are recording calls and object 8 is the element, which makes the nine
    // announced above.
    for (int i = 0; i < 9; ++i)
        s += "*SingleObject" + std::to_string(i) + (i == 8 ? "=C11\n" : "=C8\n");
    // Writes a signal whose call list holds one reference, to the object with the given number.
    auto const Signal = [](int a_iCall)
    { return "u|Version=1\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&" + std::to_string(a_iCall) + "\nu|=1\nb|=0\n"; };
    for (int i = 0; i < 8; ++i)
        s += "SingleObject" + std::to_string(i) + "=C8\n{\nb|Enable=1\nf|Delay=0\ns|Tag=" + aszTags[i] + "\n}\n";
    // The element in its own stored order: the text "1324", then its signal with call 7.
    s += "SingleObject8=C11\n{\ns|=1324\n" + Signal(7) + "}\n";
    s += "Object=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\n";
    // Signal i refers to call i, so if the loader read two signals in the wrong order, their tags
    // would be swapped.
    for (int i = 0; i < 7; ++i)
        s += Signal(i);
    s += a_szSwitches;
    // Window, maximum and the element list close the object; the list's one entry refers to object
    // 8.
    return s + "f|=2.5\nu|=6\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&8\n}\n";
}

std::string SequenceTag(qCGameCallSignal const& a_roSignal)
{
    qCTNodeList<qIGameCall, 0> const& ro = a_roSignal.GetCallList();
    // Returns the count instead of a tag unless there is exactly one call, so a failing comparison
    // shows what was found. This also keeps GetFirst away from an empty list.
    if (ro.GetLength() != 1)
        return "calls: " + std::to_string(ro.GetLength());
    // The cast relies on the call being a recording one, which holds for the files made by
    // SequenceFile.
    qCTString<char> const& rs = static_cast<qCRecordingGameCall const*>(ro.GetFirst())->m_sTag;
    return std::string(rs.m_sz, rs.GetLength());
}
} // namespace

// Each switch set alone tells the three apart; each signal's call its place.
TEST(qCBasicSequenceGo, AHandWrittenFileGivesEachFieldItsValue)
{
    // The defaults are true, false and true, so no case equals them, and each case sets a
    // different switch.
    struct
    {
        char const* m_szSwitches;
        bool m_bAutoStart, m_bCheckOnEveryElement, m_bRestartWindow;
    } const aCases[] = {
        {"b|=1\nb|=0\nb|=0\n", true, false, false},
        {"b|=0\nb|=1\nb|=0\n", false, true, false},
        {"b|=0\nb|=0\nb|=1\n", false, false, true},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szSwitches);
        qCBasicSequenceGo o;
        ASSERT_TRUE(qTestLoadText(SequenceFile(c.m_szSwitches), o));
        EXPECT_EQ(SequenceTag(o.m_oStart), "Start");
        EXPECT_EQ(SequenceTag(o.m_oMatch), "Match");
        // Array index i belongs to element i + 1, so entry 0 must carry the tag "E1".
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(SequenceTag(o.m_aoElement[i]), "E" + std::to_string(i + 1));
        EXPECT_EQ(SequenceTag(o.m_oAbort), "Abort");
        EXPECT_EQ(o.m_bAutoStart, c.m_bAutoStart);
        EXPECT_EQ(o.m_bCheckOnEveryElement, c.m_bCheckOnEveryElement);
        EXPECT_EQ(o.m_bRestartWindowOnEveryElement, c.m_bRestartWindow);
        EXPECT_EQ(o.m_fWindow, 2.5f);
        EXPECT_EQ(o.m_uMaxLength, 6u);
        ASSERT_EQ(o.m_vpElements.GetLength(), 1u);
        EXPECT_STREQ(o.m_vpElements[0]->m_sSequence.m_sz, "1324");
        EXPECT_EQ(SequenceTag(o.m_vpElements[0]->m_oSequenceValid), "Valid");
        // The file holds no owner, so this one was set by the loading itself.
        EXPECT_EQ(o.m_vpElements[0]->GetActualOwner(), &o);
    }
}
