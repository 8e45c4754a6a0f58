// The Flash message box on the null device: its layouts and results, the
// modal prompt and the timed box run through the game loop's real modal
// frames over the graphics module, with the box's interface run by the Flash
// manager (no flag 0x8) or by the box itself (0x8).
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"

#include <gtest/gtest.h>

#include <functional>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/KTestFlash.h"

namespace
{
using kgl::CFlashWorld;

// A module whose pre-update runs the test's step (the input and sound
// modules of the modal frames).
class CBoxModule : public IKModule
{
public:
    unsigned GetClassType() const override { return 0; }
    unsigned GetClassID() const override { return 0; }
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override
    {
        // Only some tests give the sound module a step, and calling an empty std::function throws,
        // so an unset one is skipped.
        if (m_Step)
        {
            m_Step();
        }
    }
    void PostUpdate(IKTime*) override {}
    std::function<void()> m_Step;
};

// Builds everything a prompt needs around one box: the Flash world, three button texts, the
// message text, a hand-driven clock and a game loop whose input module drives the test. A test
// sets m_iPressFrame, m_iPressIndex and m_f64Step, calls the box, then reads back the frame count,
// the first layout and the listener's log. The global yellow pages point at members of this object
// while it lives, so only one world should exist at a time.
struct SBoxWorld
{
    // a_bOwnInterface picks who runs the interface, through flag 0x8. With a_bBox false the box
    // keeps a null m_pInterface, which is the case of a prompt that has nothing to show.
    explicit SBoxWorld(bool a_bOwnInterface, bool a_bBox = true)
    {
        // The flags and listeners are part of the data the world loads, so they are filled in
        // before Load.
        m_W.m_Data.m_u32Flags = a_bOwnInterface ? 0x8 : 0;
        // The box reacts to the interface's messages while the second listener logs them, which
        // lets Presses count what was really sent.
        m_W.m_Data.m_Listeners = {&m_Box, &m_W.m_Listener};
        m_W.m_Objects.push_back(&m_Box);
        // A constructor cannot use the fatal ASSERT macros, so the result is kept for the tests to
        // assert.
        m_iLoaded = m_W.Load();
        // Button i gets text i and incoming message i, so the index of a pressed label is also the
        // index the box reports.
        for (int i = 0; i < 3; ++i)
        {
            m_aButtons[i].m_pInterface = &m_W.m_UI;
            m_aButtons[i].m_i32FontId = 0;
            m_Box.m_apButtonText[i] = &m_aButtons[i];
            m_Box.m_apButtonMessage[i] = &m_W.m_aIn[i];
        }
        if (a_bBox)
        {
            m_Box.m_pInterface = &m_W.m_UI;
        }
        m_Box.m_apBackground[0] = m_Box.m_apBackground[1] = &m_W.m_Gauge;
        for (int i = 0; i < 7; ++i)
        {
            m_Box.m_apLayout[i] = &m_W.m_aOut[i];
        }
        m_Text.m_pLocManager = &m_W.m_2d.m_Loc;
        m_Text.m_pBrush = Lt2dBrushCreate();
        m_Box.m_pText = &m_Text;
        // The references were assigned by hand instead of being read by the box's Load, so
        // PostLoad has to come after all of them.
        m_Box.PostLoad(eSerializationLevel);

        // The loop gets the hand-driven clock and this world's modules; the input and sound
        // modules share one class and differ only in the step they run.
        m_Times.m_pTime = &m_Clock;
        m_Loop.m_pTimeManager = &m_Times;
        m_Loop.m_pInputModule = &m_Input;
        m_Loop.m_pSoundModule = &m_Sound;
        m_Loop.m_pGraphicModule = &m_W.m_2d.m_W.m_Graphic;
        m_Loop.m_bModulesReady = true;
        // As a game does once its managers are made: the 2D manager runs in the frame.
        m_W.m_2d.m_W.m_pRenderer->AddManagerIntoRenderableList();
        g_pYellowPages->SetGameLoop(&m_Loop);
        g_pYellowPages->SetTimeManager(&m_Times);
        // Runs once in each modal frame, from the input module's pre-update. The count goes up
        // first, so frames are numbered from 1 and the default press frame of -1 never matches.
        m_Input.m_Step = [this] {
            ++m_iFrames;
            m_Clock.m_f64Now += m_f64Step;
            if (m_iFrames == m_iPressFrame)
            {
                // The press is handed to the Flash manager's event handler as a host event of the
                // movie, so it takes the route through the interface to its listeners instead of
                // setting m_i32Pressed directly.
                Lt2dMessage message{lt2dMessageHostEvent, -1, kgl::c_iFlashLabelPressA + m_iPressIndex, 0};
                CKFlashManager::HandleMaestroEvent(m_W.m_UI.m_pMaestro, &message);
            }
            // Later posts overwrite m_pLastMessage, so the layout the prompt opened with is caught
            // in the first frame.
            if (m_iFrames == 1)
            {
                m_pFirstLayout = m_Box.m_pLastMessage;
            }
        };
    }
    // The loop, time manager and clock are members about to be destroyed, so the yellow pages and
    // the time manager let go of them first.
    ~SBoxWorld()
    {
        g_pYellowPages->SetGameLoop(nullptr);
        g_pYellowPages->SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
    }
    // Counts the logged 0x2300 messages, the number the box accepts as a button press. The log is
    // never emptied here, so the count grows over the life of the world.
    int Presses() const
    {
        int n = 0;
        for (auto const& r : m_W.m_Listener.m_Log)
        {
            n += r.first == 0x2300;
        }
        return n;
    }

    CFlashWorld m_W;
    CFlashMessageBox2d m_Box;
    CKFlashText m_aButtons[3];
    CText2d m_Text;
    kgl::CFlashClock m_Clock;
    CTimeManager m_Times;
    CKGameLoop m_Loop;
    CBoxModule m_Input;
    CBoxModule m_Sound;
    int m_iLoaded = 0;
    int m_iFrames = 0;
    int m_iPressFrame = -1;
    int m_iPressIndex = 0;
    double m_f64Step = 0.0;
    CKFlashMessageOut* m_pFirstLayout = nullptr;
};

// Views a char16_t literal as the 16-bit text the box takes. Nothing is copied; the literal's
// static storage keeps the pointer valid.
uint16_t const* W(char16_t const* a_p)
{
    return reinterpret_cast<uint16_t const*>(a_p);
}

using EC = CFlashMessageBox2d::EMsgBoxCombineType;
using EB = CFlashMessageBox2d::EMsgBoxButton;

// The level record: eighteen references in their stored order, each naming a
// different object, so that two exchanged in the reader fail; other types read
// nothing.
TEST(CFlashMessageBox2d, LoadsItsReferencesInOrder)
{
    CKFlashUI ui;
    CScene2d second;
    CKFlashAnimation aBackground[2];
    CKFlashMessageOut aLayout[7];
    CKFlashText aText[3];
    CKFlashMessageIn aIn[3];
    CText2d message;
    // The position in this list is the index stored in the record: 0 the interface, 1 the second
    // reference, 2 and 3 the backgrounds, 4 to 10 the layouts, 11 to 16 the buttons, 17 the
    // message text.
    std::vector<IKSerializable*> objects = {&ui, &second, &aBackground[0], &aBackground[1]};
    for (CKFlashMessageOut& r : aLayout)
    {
        objects.push_back(&r);
    }
    // Buttons are stored as pairs, text then message: button 1 has its text at index 13 and its
    // message at 14. Reading three texts and then three messages would fail.
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(&aText[i]);
        objects.push_back(&aIn[i]);
    }
    objects.push_back(&message);
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    std::vector<unsigned char> bytes;
    // Each reference is a four-byte index, low byte first. One byte is enough to vary because the
    // indices stop at 17.
    for (uint32_t u = 0; u < 18; ++u)
    {
        bytes.insert(bytes.end(), {static_cast<unsigned char>(u), 0, 0, 0});
    }
    CKTestMemFile file(bytes, &loading);
    CFlashMessageBox2d box;
    ASSERT_EQ(box.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(box.m_pInterface, &ui);
    EXPECT_EQ(box.m_pSecond, &second);
    EXPECT_EQ(box.m_apBackground[0], &aBackground[0]);
    EXPECT_EQ(box.m_apBackground[1], &aBackground[1]);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(box.m_apLayout[i], &aLayout[i]) << i;
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(box.m_apButtonText[i], &aText[i]) << i;
        EXPECT_EQ(box.m_apButtonMessage[i], &aIn[i]) << i;
    }
    EXPECT_EQ(box.m_pText, &message);
    // The same bytes offered as a game record must leave the file position at 0 and the references
    // null, yet still report success.
    CKTestMemFile game(bytes, &loading);
    CFlashMessageBox2d other;
    EXPECT_EQ(other.Load(&game, eSerializationGame), 1);
    EXPECT_EQ(game.m_uPosition, 0u);
    EXPECT_EQ(other.m_pInterface, nullptr);
}

// Checks each combination with its possible starting buttons: the texts set, the layout posted and
// the result for each pressed index.
TEST(CFlashMessageBox2d, CombinationTable)
{
    struct SCase
    {
        int m_iCombine;
        int m_iButton;
        std::vector<int32_t> m_TextIds;  // of buttons 0, 1, 2
        int m_iLayout;                   // -1: none posted
        int m_aiResults[3];
    };
    int32_t const n = -1;
    // In the rows, button value v has text 0x40000000 + (v + 2) % 7: value 5 gives 0x40000000 and
    // value 3 gives 0x40000005. One button uses layout 1, two use 2 and 3, three use 4 to 6, and
    // the starting button picks within the group. Combination 5 started on value 1, its third
    // button, therefore posts layout 6. An index past the last button gives the last button's
    // result, as in {0, 1, 1}.
    SCase const aCases[] = {
        {0, 0, {0x40000002, n, n}, 1, {8, 8, 8}},
        {1, 0, {0x40000002, n, n}, 1, {0, 0, 0}},
        {2, 0, {0x40000002, 0x40000003, n}, 2, {0, 1, 1}},
        {2, 1, {0x40000002, 0x40000003, n}, 3, {0, 1, 1}},
        {3, 5, {0x40000000, 0x40000001, n}, 2, {5, 6, 6}},
        {3, 6, {0x40000000, 0x40000001, n}, 3, {5, 6, 6}},
        {4, 3, {0x40000005, 0x40000003, n}, 2, {3, 1, 1}},
        {4, 1, {0x40000005, 0x40000003, n}, 3, {3, 1, 1}},
        {5, 5, {0x40000000, 0x40000001, 0x40000003}, 4, {5, 6, 1}},
        {5, 6, {0x40000000, 0x40000001, 0x40000003}, 5, {5, 6, 1}},
        {5, 1, {0x40000000, 0x40000001, 0x40000003}, 6, {5, 6, 1}},
        {6, 2, {0x40000004, 0x40000005, 0x40000006}, 4, {2, 3, 4}},
        {6, 3, {0x40000004, 0x40000005, 0x40000006}, 5, {2, 3, 4}},
        {6, 4, {0x40000004, 0x40000005, 0x40000006}, 6, {2, 3, 4}},
        {7, 0, {n, n, n}, -1, {8, 8, 8}},
        {8, 0, {n, n, n}, -1, {8, 8, 8}},
    };
    SBoxWorld s(false);
    ASSERT_EQ(s.m_iLoaded, 1);
    for (SCase const& c : aCases)
    {
        // Cleared for each row, so that a button the combination leaves alone reads -1 and not the
        // text of the row before.
        for (CKFlashText& r : s.m_aButtons)
        {
            r.m_i32TextId = -1;
        }
        // A layout equal to the last one is not posted again, and rows without a layout expect
        // null, so the memory of the previous row has to go.
        s.m_Box.m_pLastMessage = nullptr;
        s.m_Box.PostMessageGoToButton(EC(c.m_iCombine), EB(c.m_iButton));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(s.m_aButtons[i].m_i32TextId, c.m_TextIds[size_t(i)]) << c.m_iCombine << "/" << c.m_iButton;
            EXPECT_EQ(CFlashMessageBox2d::Result(c.m_iCombine, i), c.m_aiResults[i]) << c.m_iCombine << "/" << i;
        }
        EXPECT_EQ(s.m_Box.m_pLastMessage, c.m_iLayout < 0 ? nullptr : &s.m_W.m_aOut[c.m_iLayout]) << c.m_iCombine;
    }
}

TEST(CFlashMessageBox2d, PostLoadLayoutTextAndMessages)
{
    SBoxWorld s(false);
    ASSERT_EQ(s.m_iLoaded, 1);
    EXPECT_FALSE(s.m_W.m_UI.IsInterfaceVisible());
    EXPECT_TRUE(s.m_W.m_UI.m_u32Flags & CKFlashUI::eFlagNotDrawn);
    EXPECT_FLOAT_EQ(s.m_aButtons[2].m_fBoxWidth, 0.63475f);
    EXPECT_FALSE(s.m_Box.IsMessageBoxShown());

    // 1.8 / 0.84375 is about 2.13, which rounds to 2 lines; with the extra one that makes 3 lines
    // of 0.1.
    EXPECT_FLOAT_EQ(CFlashMessageBox2d::GetTextBoxHeight(1.8f, 0.1f), 0.3f);
    // Narrower than the box, so a single line without the extra one.
    EXPECT_FLOAT_EQ(CFlashMessageBox2d::GetTextBoxHeight(0.5f, 0.1f), 0.1f);
    // The ratio is exactly 1.5 and becomes 2, plus one; truncation would give 0.2 instead.
    EXPECT_FLOAT_EQ(CFlashMessageBox2d::GetTextBoxHeight(0.84375f * 1.5f, 0.1f), 0.3f) << "a half rounds away from zero";
    EXPECT_EQ(s.m_Box.GetFrameBillboardIndex(0.03f), 0u);
    EXPECT_EQ(s.m_Box.GetFrameBillboardIndex(0.05f), 1u);
    EXPECT_EQ(s.m_Box.GetFrameBillboardIndex(5.0f), 2u) << "the last of three frames";

    // The message text's box follows its measured size.
    s.m_Box.ComputeTextPos(W(u"A message long enough to take several lines of the box"));
    // A copy, because the AutoSize call below works on the same text object and may change its
    // box.
    CVector2 const vBox = s.m_Text.m_vBoxSize;
    EXPECT_FALSE(s.m_Text.m_bAutoSize);
    CVector2 vSize;
    s.m_Text.AutoSize();
    s.m_Text.GetTextSize(vSize);
    EXPECT_FLOAT_EQ(vBox.x, 0.84375f);
    EXPECT_FLOAT_EQ(vBox.y, CFlashMessageBox2d::GetTextBoxHeight(vSize.x, vSize.y));
    EXPECT_EQ(s.m_Text.m_Color, (CColor{255, 255, 255, 255}));

    // The same layout twice is posted once.
    s.m_W.m_UI.StartInterface(true);
    // Empties the queue of whatever starting the interface put there, so the size checked below
    // counts only the two posts.
    s.m_W.m_UI.m_pMaestro->messageQueue->count = s.m_W.m_UI.m_pMaestro->messageQueue->readIndex = 0;
    s.m_Box.m_pLastMessage = nullptr;
    s.m_Box.PostMessageGoToButton(EC(3), EB(6));
    s.m_Box.PostMessageGoToButton(EC(3), EB(6));
    EXPECT_EQ(s.m_W.Queue().size(), 1u);

    // Button messages are taken only while shown.
    EXPECT_EQ(s.m_Box.MessageProc(0x2300, &s.m_W.m_aIn[1]), 1u);
    s.m_Box.ShowMessageBox();
    EXPECT_TRUE(s.m_W.Manager()->m_bMessageBoxLock);
    // While shown, the box still refuses a sender that is not one of its button messages, and then
    // a button message with another number.
    EXPECT_EQ(s.m_Box.MessageProc(0x2300, &s.m_W.m_aOut[1]), 1u);
    EXPECT_EQ(s.m_Box.MessageProc(0x2301, &s.m_W.m_aIn[1]), 1u);
    EXPECT_EQ(s.m_Box.MessageProc(0x2300, &s.m_W.m_aIn[1]), 0u);
    EXPECT_EQ(s.m_Box.m_i32Pressed, 1);
    s.m_Box.HideMessageBox();
    EXPECT_FALSE(s.m_W.Manager()->m_bMessageBoxLock);
}

// The prompt's test is a plain function pointer without a context argument, so Safety and
// StopAtOnce find their world here. Set it before passing either of them.
SBoxWorld* g_pBoxWorld = nullptr;

// Ends a prompt that would otherwise never return.
bool Safety()
{
    // The prompts here end within 6 frames. If a press got lost, the prompt would end with 7 and
    // fail the test instead of hanging it.
    return g_pBoxWorld->m_iFrames > 40;
}

struct SPromptCase
{
    char const* m_szName;
    int m_iCombine;
    int m_iButton;
    int m_iPressIndex;
    int m_iResult;
    int32_t m_ai32Texts[2];
    int m_iFirstLayout;
};

TEST(CFlashMessageBox2d, PromptsReturnThePressedButtonWhoeverRunsTheInterface)
{
    SPromptCase const aCases[] = {
        {"3 with 6, first pressed", 3, 6, 0, 5, {0x40000000, 0x40000001}, 3},
        {"5, third pressed", 5, 1, 2, 1, {0x40000000, 0x40000001}, 6},
    };
    // Both owners of the interface must give the same results and the same frame counts.
    for (bool bOwn : {false, true})
    {
        for (SPromptCase const& c : aCases)
        {
            SBoxWorld s(bOwn);
            ASSERT_EQ(s.m_iLoaded, 1);
            // Frames 1 and 2 are the first round. The press comes in frame 3, the prompt notices
            // it after frame 4, and stopping takes frames 5 and 6.
            s.m_iPressFrame = 3;
            s.m_iPressIndex = c.m_iPressIndex;
            g_pBoxWorld = &s;
            int const iResult = s.m_Box.ModalPromptMessage(W(u"Save?"), EC(c.m_iCombine), EB(c.m_iButton), Safety);
            EXPECT_EQ(iResult, c.m_iResult) << c.m_szName << " own " << bOwn;
            EXPECT_EQ(s.m_aButtons[0].m_i32TextId, c.m_ai32Texts[0]) << c.m_szName;
            EXPECT_EQ(s.m_aButtons[1].m_i32TextId, c.m_ai32Texts[1]) << c.m_szName;
            EXPECT_EQ(s.m_pFirstLayout, &s.m_W.m_aOut[c.m_iFirstLayout]) << c.m_szName;
            EXPECT_EQ(s.m_iFrames, 6) << "two frames of each round, pressed in the second, two to stop";
            // If the manager and the box both ran the interface in a frame, the press could be
            // heard twice.
            EXPECT_EQ(s.Presses(), 1) << "heard once: " << c.m_szName << " own " << bOwn;
            EXPECT_FALSE(s.m_Box.IsMessageBoxShown());
            EXPECT_FALSE(s.m_W.Manager()->m_bMessageBoxLock);
        }
    }
}

int g_iAsked = 0;
int g_iFramesWhenAsked = 0;

// Ends the prompt at its first question and records how many frames had run by then.
bool StopAtOnce()
{
    ++g_iAsked;
    g_iFramesWhenAsked = g_pBoxWorld->m_iFrames;
    return true;
}

TEST(CFlashMessageBox2d, ATestFunctionEndsThePromptWithSeven)
{
    for (bool bOwn : {false, true})
    {
        SBoxWorld s(bOwn);
        ASSERT_EQ(s.m_iLoaded, 1);
        g_pBoxWorld = &s;
        g_iAsked = 0;
        // The result 7 is eResultStopped. It is not a button's result, so a caller can tell an
        // ended wait from a press.
        EXPECT_EQ(s.m_Box.ModalPromptMessage(W(u"Wait"), EC(1), EB(0), StopAtOnce), 7);
        EXPECT_EQ(g_iAsked, 1);
        // The test function is asked after a full round of two frames, not before the first.
        EXPECT_EQ(g_iFramesWhenAsked, 2);
        EXPECT_EQ(s.m_iFrames, 4) << "the stop runs two more";
        EXPECT_FALSE(s.m_Box.IsMessageBoxShown());
        EXPECT_FALSE(s.m_W.Manager()->m_bMessageBoxLock);
        g_pBoxWorld = nullptr;
    }
}

TEST(CFlashMessageBox2d, WithoutAnInterfaceAPromptCannotWaitForAButton)
{
    SBoxWorld s(false, false);
    // With neither an interface to press on nor a test function, nothing could end the wait, so
    // the prompt returns 8 at once.
    EXPECT_EQ(s.m_Box.ModalPromptMessage(W(u"Lost"), EC(3), EB(5), nullptr), 8);
    EXPECT_EQ(s.m_iFrames, 0) << "no modal frame";
    g_pBoxWorld = &s;
    g_iAsked = 0;
    // With a test function the prompt can still end, so it asks and returns 7.
    EXPECT_EQ(s.m_Box.ModalPromptMessage(W(u"Lost"), EC(3), EB(5), StopAtOnce), 7);
    EXPECT_EQ(g_iAsked, 1);
    EXPECT_FALSE(s.m_Box.IsMessageBoxShown());
    EXPECT_FALSE(s.m_Box.Render(nullptr));
    g_pBoxWorld = nullptr;
}

TEST(CFlashMessageBox2d, ATimedBoxStaysUpOneSecond)
{
    SBoxWorld s(true);
    ASSERT_EQ(s.m_iLoaded, 1);
    // Each modal frame moves the clock by 0.1 s, which makes the one-second minimum countable in
    // frames.
    s.m_f64Step = 0.1;
    s.m_Box.TrcModalBox(0x40000007, false);
    EXPECT_TRUE(s.m_Box.IsMessageBoxShown());
    EXPECT_TRUE(s.m_W.m_UI.IsRunning());
    EXPECT_EQ(s.m_Box.m_pLastMessage, &s.m_W.m_aOut[0]);
    // With a_bTwoFrames false the call only puts the box up; it runs no modal frame itself.
    EXPECT_EQ(s.m_iFrames, 0);
    double const f64Start = s.m_Clock.m_f64Now;
    s.m_Clock.m_f64Now += 0.3;
    s.m_Box.WaitAndDisable(nullptr);
    // 0.3 s, then rounds of two 0.1 s frames until 1 s has passed, then the stop's two.
    EXPECT_EQ(s.m_iFrames, 10);
    // Three rounds would reach only 0.9 s, so a fourth takes the clock to 1.1 s, and the two stop
    // frames end it at 1.3 s.
    EXPECT_NEAR(s.m_Clock.m_f64Now - f64Start, 0.3 + 1.0, 1e-6);
    EXPECT_FALSE(s.m_Box.IsMessageBoxShown());
    s.m_Box.WaitAndDisable(nullptr);
    EXPECT_EQ(s.m_iFrames, 10) << "hidden: nothing";
}

TEST(CFlashMessageBox2d, TheGraphicsModuleReachesTheBox)
{
    for (bool bOwn : {false, true})
    {
        SBoxWorld s(bOwn);
        ASSERT_EQ(s.m_iLoaded, 1);
        CMenuManager menus;
        // The graphics module reaches the box through the 2D manager and its menu manager, so this
        // link is all the prompts below need.
        menus.m_pMessageBox = &s.m_Box;
        s.m_W.m_2d.m_pManager->m_pMenuManager = &menus;
        CKGraphic& rGraphic = s.m_W.m_2d.m_W.m_Graphic;

        // The game manager's prompt.
        s.m_iPressFrame = 3;
        s.m_iPressIndex = 1;
        // Combination 3 with index 1 pressed gives 6, the same mapping as in the combination
        // table.
        EXPECT_EQ(rGraphic.ModalPromptMessage(0, 3, 5, nullptr, 1.0f), 6) << bOwn;
        EXPECT_EQ(s.Presses(), 1);
        // The same with a text of the caller's own.
        s.m_iPressFrame = s.m_iFrames + 3;
        s.m_iPressIndex = 1;
        EXPECT_EQ(rGraphic.ModalPromptText(W(u"Quit?"), 3, 5, nullptr, 1.0f), 6) << bOwn;
        // The log and the frame count carry on from the first prompt, which is why the total is 2
        // and the second press frame was set relative to m_iFrames.
        EXPECT_EQ(s.Presses(), 2);

        // A requirement message declared: the modal frame shows the box and hides it after.
        CKTrcManager trc;
        g_pYellowPages->SetTrcManager(&trc);
        trc.SignalTrc(7, 1, nullptr, nullptr, nullptr);
        trc.EnableEvents();
        // Cleared so that the values checked after the frame can only come from this requirement
        // message.
        s.m_Box.m_fTimedStart = 0.0f;
        s.m_Box.m_pLastMessage = nullptr;
        bool bShownDuring = false;
        // The sound module's pre-update samples the box in the middle of the frame. The step holds
        // a reference to a local, so no modal frame may run once this pass of the loop is over.
        s.m_Sound.m_Step = [&] { bShownDuring = s.m_Box.IsMessageBoxShown(); };
        s.m_Loop.ModalLoop();
        EXPECT_NE(s.m_Box.m_fTimedStart, 0.0f);
        EXPECT_EQ(s.m_Box.m_pLastMessage, &s.m_W.m_aOut[0]);
        EXPECT_FALSE(bShownDuring) << "shown by the requirement step only";
        EXPECT_FALSE(s.m_Box.IsMessageBoxShown()) << "hidden after the frame";
        // The manager is a local of this pass, so the global pointer to it is dropped before it is
        // destroyed.
        g_pYellowPages->SetTrcManager(nullptr);
        trc.TrcResolvedExternaly(7);

        // RenderMsgBox draws the box: its interface's queue is run.
        s.m_Box.ShowMessageBox();
        // Puts one message in the interface's queue; finding the queue empty after RenderMsgBox
        // proves that drawing the box also ran its interface.
        s.m_W.m_UI.TranslateMessageIn(kgl::c_iFlashLabelPressA);
        EXPECT_TRUE(s.m_W.m_2d.m_pManager->RenderMsgBox(nullptr));
        EXPECT_EQ(s.m_W.m_UI.m_u32QueueLength, 0u);
        // The menu manager was declared after the world and is destroyed before it, so the 2D
        // manager must not keep the pointer.
        s.m_W.m_2d.m_pManager->m_pMenuManager = nullptr;
    }
}
}  // namespace
