/*
 * Tests the window-system layer by feeding it hand-made SDL events and reading back what comes
 * out. Fixture tests start the shell on the off-screen driver, push raw events into SDL's queue,
 * then take them one at a time through PollEvent and compare the engine's record with the expected
 * one. The held-key and held-button state moves on as events are polled, not as they are pushed,
 * so state checks follow the poll they depend on. Two tests do without the fixture, because key
 * code lookup and message boxes routed to standard error are expected to work with no ShellInit.
 */
#include "Platform/Shell/PfShell.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
    // Every test runs on the off-screen driver: no screen, no waiting.
    class PfShellTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // SDL reads this variable when video starts, so it has to be set before ShellInit. The
            // last argument overwrites a driver already chosen in the environment.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(Pf::ShellInit());
            Pf::Event Drain;
            // Starting up may queue events of its own. They are emptied here so that the first
            // PollEvent of a test returns the event that test pushed.
            while (Pf::PollEvent(Drain))
            {
            }
        }
        void TearDown() override { Pf::ShellQuit(); }

        // Builds the key event in full, since nothing passes through a real keyboard: the
        // modifiers travel in the event itself, and SDL's own modifier state isn't touched.
        // Clearing the struct first leaves the window id at 0. An ASSERT in a helper returns from
        // the helper only, so after a failed push the test goes on and fails at its next poll.
        static void PushKey(Uint32 a_uType, SDL_Scancode a_eScancode, SDL_Keycode a_Sym, Uint16 a_uMod, bool a_bRepeat = false)
        {
            SDL_Event Sdl;
            std::memset(&Sdl, 0, sizeof(Sdl));
            Sdl.type = a_uType;
            Sdl.key.keysym.scancode = a_eScancode;
            Sdl.key.keysym.sym = a_Sym;
            Sdl.key.keysym.mod = a_uMod;
            Sdl.key.repeat = a_bRepeat ? 1 : 0;
            Sdl.key.state = a_uType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            ASSERT_EQ(SDL_PushEvent(&Sdl), 1);
        }

        // The position is given in window coordinates with y growing downwards, as SDL reports it.
        // The state has to agree with the event type, as it would in a real press or release.
        static void PushButton(Uint32 a_uType, Uint8 a_uButton, int a_iX, int a_iY)
        {
            SDL_Event Sdl;
            std::memset(&Sdl, 0, sizeof(Sdl));
            Sdl.type = a_uType;
            Sdl.button.button = a_uButton;
            Sdl.button.state = a_uType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            Sdl.button.clicks = 1;
            Sdl.button.x = a_iX;
            Sdl.button.y = a_iY;
            ASSERT_EQ(SDL_PushEvent(&Sdl), 1);
        }
    };
}

TEST(PfKeyCodes, PhysicalKeysGiveTheEngineCodes)
{
    struct Case { int iScancode; uint16_t uCode; };
    // The codes follow no arithmetic: 5 gives 23 but 6 gives 22, so a lookup by offset would fail.
    // Code 0 is the A key, so callers must compare with c_uNoKeyCode instead of testing for zero.
    // The last three rows are a real key without an engine code, then numbers below and above
    // SDL's scancode range, which must not index outside a table.
    const Case c_aCases[] = {
        { SDL_SCANCODE_A, 0 },       { SDL_SCANCODE_Q, 12 },        { SDL_SCANCODE_1, 18 },
        { SDL_SCANCODE_5, 23 },      { SDL_SCANCODE_6, 22 },        { SDL_SCANCODE_0, 29 },
        { SDL_SCANCODE_KP_PERIOD, 65 }, { SDL_SCANCODE_KP_0, 82 },  { SDL_SCANCODE_KP_7, 89 },
        { SDL_SCANCODE_KP_8, 91 },   { SDL_SCANCODE_KP_9, 92 },     { SDL_SCANCODE_ESCAPE, 53 },
        { SDL_SCANCODE_SPACE, 49 },  { SDL_SCANCODE_LEFT, 123 },    { SDL_SCANCODE_UP, 126 },
        { SDL_SCANCODE_LGUI, 55 },   { SDL_SCANCODE_F1, 122 },
        { SDL_SCANCODE_APPLICATION, Pf::c_uNoKeyCode }, { -1, Pf::c_uNoKeyCode }, { 100000, Pf::c_uNoKeyCode },
    };
    for (const Case& c : c_aCases)
        EXPECT_EQ(Pf::KeyCodeFromScancode(c.iScancode), c.uCode) << "scancode " << c.iScancode;
}

TEST_F(PfShellTest, KeysBecomeRecordsAndKeepTheKeyState)
{
    // All four events are queued before the first poll. Q still reads as down after that poll
    // although its release is already waiting, which shows that the state follows the pump.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_LGUI | KMOD_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_LGUI, true);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q, 0);

    Pf::Event Event;
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::KeyDown);
    EXPECT_EQ(Event.uKeyCode, 12);
    EXPECT_STREQ(Event.szChars, "q");  // unmodified characters, shift or not
    EXPECT_FALSE(Event.bRepeat);
    // Left and right variants fold into one bit per modifier, and the exact comparison also rules
    // out stray bits.
    EXPECT_EQ(Event.uModifiers, Pf::c_uModCommand | Pf::c_uModShift);
    EXPECT_TRUE(Pf::IsKeyDown(12));

    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_TRUE(Event.bRepeat);

    ASSERT_TRUE(Pf::PollEvent(Event));
    // A modifier key arrives as FlagsChanged instead of KeyDown, yet it still enters the key state
    // under its own code.
    EXPECT_EQ(Event.kind, Pf::EEventKind::FlagsChanged);
    EXPECT_EQ(Event.uKeyCode, 0x38);
    EXPECT_TRUE(Pf::IsKeyDown(0x38));

    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::KeyUp);
    EXPECT_FALSE(Pf::IsKeyDown(12));
    EXPECT_FALSE(Pf::PollEvent(Event));
}

TEST_F(PfShellTest, KeysCarryTheirShiftedCharactersAndTextComesWhole)
{
    struct Case { SDL_Scancode eScancode; SDL_Keycode Sym; Uint16 uMod; const char* szChars; const char* szCharacters; };
    // Shift and Caps Lock cancel out on letters, so A with both gives "a". Caps Lock leaves digits
    // alone: 1 stays "1", while Shift makes it "!". A key that types nothing, such as an arrow,
    // gives two empty strings.
    const Case c_aCases[] = {
        { SDL_SCANCODE_A, SDLK_a, 0, "a", "a" },
        { SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "a", "A" },
        { SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, "a", "A" },
        { SDL_SCANCODE_A, SDLK_a, KMOD_RSHIFT | KMOD_CAPS, "a", "a" },
        { SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, "1", "!" },
        { SDL_SCANCODE_1, SDLK_1, KMOD_CAPS, "1", "1" },
        { SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, "/", "?" },
        { SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_RSHIFT, "'", "\"" },
        { SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT, "", "" },
    };
    for (const Case& c : c_aCases)
    {
        PushKey(SDL_KEYDOWN, c.eScancode, c.Sym, c.uMod);
        Pf::Event Event;
        ASSERT_TRUE(Pf::PollEvent(Event));
        EXPECT_STREQ(Event.szChars, c.szChars);
        EXPECT_STREQ(Event.szCharacters, c.szCharacters) << c.szChars << " " << c.uMod;
    }

    SDL_Event Sdl;
    std::memset(&Sdl, 0, sizeof(Sdl));
    Sdl.type = SDL_TEXTINPUT;
    Sdl.text.windowID = 3;
    // Nine bytes of UTF-8 for six characters: the two-byte and three-byte sequences must arrive
    // unsplit in a single record.
    std::strcpy(Sdl.text.text, "caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_EQ(SDL_PushEvent(&Sdl), 1);
    Pf::Event Event;
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::TextInput);
    EXPECT_EQ(Event.uWindowId, 3u);
    EXPECT_STREQ(Event.szText, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(PfShellTest, ModifierKeysFollowTheModifierStateNeverAToggle)
{
    // Down, a repeated down, an up, a stray up: the key is down exactly
    // while the window system's state holds its modifier.
    struct Step { Uint32 uType; Uint16 uMod; bool bDown; };
    // Flipping the state on each event would already fail at the second step, where a repeated
    // down would read as up.
    const Step c_aSteps[] = {
        { SDL_KEYDOWN, KMOD_LCTRL, true }, { SDL_KEYDOWN, KMOD_LCTRL, true },
        { SDL_KEYUP, KMOD_NONE, false },   { SDL_KEYUP, KMOD_NONE, false },
        { SDL_KEYDOWN, KMOD_LCTRL, true },
    };
    const uint16_t uControl = Pf::KeyCodeFromScancode(SDL_SCANCODE_LCTRL);
    for (const Step& s : c_aSteps)
    {
        PushKey(s.uType, SDL_SCANCODE_LCTRL, SDLK_LCTRL, s.uMod);
        Pf::Event Event;
        ASSERT_TRUE(Pf::PollEvent(Event));
        EXPECT_EQ(Event.kind, Pf::EEventKind::FlagsChanged);
        EXPECT_EQ(Pf::IsKeyDown(uControl), s.bDown);
    }
}

// SDL disables the screen saver by default when video starts, so the first check also requires
// ShellInit to have allowed it again. The two preventions are released oldest first, and sleep
// returns only with the second release.
TEST_F(PfShellTest, TheDisplaySleepsUnlessAPreventionIsHeld)
{
    // The window system's own switch, read back.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    uint32_t uFirst = 0, uSecond = 0;
    ASSERT_TRUE(Pf::PreventDisplaySleep(uFirst));
    ASSERT_TRUE(Pf::PreventDisplaySleep(uSecond));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EXPECT_TRUE(Pf::ReleaseDisplaySleep(uFirst));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EXPECT_TRUE(Pf::ReleaseDisplaySleep(uSecond));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(PfShellTest, MouseButtonsUseTheEngineOrder)
{
    struct Case { Uint8 uSdlButton; uint8_t uButton; };
    // SDL numbers the middle button 2 and the right one 3; the engine puts right before middle, so
    // a plain subtraction of one would swap them.
    const Case c_aCases[] = {
        { SDL_BUTTON_LEFT, 0 }, { SDL_BUTTON_RIGHT, 1 }, { SDL_BUTTON_MIDDLE, 2 }, { SDL_BUTTON_X1, 3 }, { SDL_BUTTON_X2, 4 },
    };
    uint32_t uExpected = 0;
    for (const Case& c : c_aCases)
    {
        PushButton(SDL_MOUSEBUTTONDOWN, c.uSdlButton, 10, 20);
        Pf::Event Event;
        ASSERT_TRUE(Pf::PollEvent(Event));
        EXPECT_EQ(Event.kind, Pf::EEventKind::MouseDown);
        EXPECT_EQ(Event.uButton, c.uButton);
        EXPECT_EQ(Event.fX, 10.f);
        EXPECT_EQ(Event.fY, 20.f);  // already y down: not flipped
        // No button is released inside the loop, so the mask grows 1, 3, 7, 15, 31. Releasing the
        // right button afterwards clears bit 1 and leaves 29.
        uExpected |= 1u << c.uButton;
        EXPECT_EQ(Pf::PressedMouseButtons(), uExpected);
    }
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0);
    Pf::Event Event;
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::MouseUp);
    EXPECT_EQ(Pf::PressedMouseButtons(), uExpected & ~2u);

    // Losing the focus forgets what is held: the releases go elsewhere.
    Pf::Event Lost;
    Lost.kind = Pf::EEventKind::FocusLost;
    // This record never was an SDL event, so the held buttons must also be cleared for records
    // that come in through PushEvent. That happens when it is polled.
    Pf::PushEvent(Lost);
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Pf::PressedMouseButtons(), 0u);
}

TEST_F(PfShellTest, PushedRecordsComeBehindPendingEvents)
{
    Pf::Event Pushed;
    Pushed.kind = Pf::EEventKind::WindowClose;
    Pushed.uWindowId = 7;
    // Pushed before the SDL quit event but expected after it: SDL's queue is served first,
    // whichever was added earlier. Id 7 belongs to no window here and must come through unchanged.
    Pf::PushEvent(Pushed);

    SDL_Event Quit;
    std::memset(&Quit, 0, sizeof(Quit));
    Quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&Quit), 1);

    Pf::Event Event;
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::Quit);
    ASSERT_TRUE(Pf::PollEvent(Event));
    EXPECT_EQ(Event.kind, Pf::EEventKind::WindowClose);
    EXPECT_EQ(Event.uWindowId, 7u);
    EXPECT_FALSE(Pf::PollEvent(Event));
}

TEST_F(PfShellTest, WindowsHaveAContextAndAreFoundById)
{
    EXPECT_FALSE(Pf::HasDisplay());
    Pf::WindowDesc Desc;
    Desc.szTitle = "test";
    Desc.iWidth = 320;
    Desc.iHeight = 200;
    Pf::Window* pWindow = Pf::CreateGlWindow(Desc);
    ASSERT_NE(pWindow, nullptr);
    // The description asks for 32 bits by default, but a driver may offer less, so only a lower
    // bound can be checked.
    EXPECT_GE(Pf::GetContextDepthBits(pWindow), 16);
    EXPECT_TRUE(Pf::MakeCurrent(pWindow));
    int iWidth = 0, iHeight = 0;
    Pf::GetDrawableSize(pWindow, iWidth, iHeight);
    EXPECT_EQ(iWidth, 320);
    EXPECT_EQ(iHeight, 200);
    EXPECT_EQ(Pf::FindWindow(Pf::GetWindowId(pWindow)), pWindow);
    EXPECT_FALSE(Pf::IsFullscreen(pWindow));
    // Looked up only once a window exists, because the entry points come from the driver behind
    // its context.
    EXPECT_NE(Pf::GetGlProcAddress("glClear"), nullptr);
    EXPECT_EQ(Pf::GetGlProcAddress(nullptr), nullptr);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    Pf::ClearCurrentContext();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    Pf::DestroyWindow(pWindow);
    EXPECT_EQ(Pf::FindWindow(1234567u), nullptr);
}

TEST(PfShell, MessageBoxesWithoutAScreenGoToStandardError)
{
    // The routing outlives this test, so it is switched off again at the end. The check in between
    // is an EXPECT, which lets the reset run even when the text differs.
    Pf::SetMessageBoxesToStandardError(true);
    testing::internal::CaptureStderr();
    Pf::ShowMessageBox("Fatal error", "A fatal error occurred");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error: A fatal error occurred\n");
    Pf::SetMessageBoxesToStandardError(false);
}

// A full-screen window that asked for it leaves full screen (the desktop gets
// its mode back) and is minimised when it loses the focus; others stay.
TEST_F(PfShellTest, LosingTheFocusMinimisesOnlyTheWindowsThatAskForIt)
{
    Pf::WindowDesc Desc;
    Desc.iWidth = 320;
    Desc.iHeight = 200;
    for (bool bAsk : {false, true})
    {
        Pf::Window* pWindow = Pf::CreateGlWindow(Desc);
        ASSERT_NE(pWindow, nullptr);
        ASSERT_TRUE(Pf::SetFullscreen(pWindow, true));
        Pf::SetMinimizeOnFocusLoss(pWindow, bAsk);
        Pf::Event Drain;
        // Creating the window and going full screen can queue window events, which would otherwise
        // be polled in place of the focus loss below.
        while (Pf::PollEvent(Drain))
        {
        }
        SDL_Event Sdl;
        std::memset(&Sdl, 0, sizeof(Sdl));
        Sdl.type = SDL_WINDOWEVENT;
        Sdl.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        Sdl.window.windowID = Pf::GetWindowId(pWindow);
        ASSERT_EQ(SDL_PushEvent(&Sdl), 1);
        Pf::Event Event;
        ASSERT_TRUE(Pf::PollEvent(Event));
        EXPECT_EQ(Event.kind, Pf::EEventKind::FocusLost);
        // The window has already left full screen when PollEvent returns the record, so the caller
        // has nothing to do for it. With bAsk false it must still be full screen.
        EXPECT_EQ(Pf::IsFullscreen(pWindow), !bAsk) << bAsk;
        Pf::DestroyWindow(pWindow);
    }
}

TEST_F(PfShellTest, WindowsArePlacedBorderlessAndTitledAsAsked)
{
    Pf::WindowDesc Desc;
    Desc.szTitle = "placed";
    Desc.iWidth = 320;
    Desc.iHeight = 200;
    Desc.bPositioned = true;
    Desc.iX = 40;
    Desc.iY = 30;
    Desc.bBorderless = true;
    Desc.bResizable = false;
    Pf::Window* pWindow = Pf::CreateGlWindow(Desc);
    ASSERT_NE(pWindow, nullptr);
    int iX = 0, iY = 0;
    // The window is still hidden here: position and style can be read before it is ever shown.
    Pf::GetWindowPosition(pWindow, iX, iY);
    EXPECT_EQ(iX, 40);
    EXPECT_EQ(iY, 30);
    EXPECT_TRUE(Pf::IsWindowBorderless(pWindow));
    EXPECT_FALSE(Pf::IsWindowResizable(pWindow));
    EXPECT_STREQ(Pf::GetWindowTitle(pWindow), "placed");
    Pf::SetWindowPosition(pWindow, 5, 6);
    Pf::GetWindowPosition(pWindow, iX, iY);
    EXPECT_EQ(iX, 5);
    EXPECT_EQ(iY, 6);
    // Null because no mode was ever given to this window; it does not fall back to the desktop's
    // mode.
    EXPECT_EQ(Pf::GetWindowDisplayMode(pWindow), nullptr);
    Pf::DestroyWindow(pWindow);
    EXPECT_STREQ(Pf::GetWindowTitle(nullptr), "");
}
