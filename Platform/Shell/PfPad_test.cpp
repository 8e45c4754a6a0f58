/*
 * Drives the pad watcher with SDL's virtual joysticks, and the shell's key conversion with
 * hand-made SDL events, on the offscreen driver so that no screen is needed. The callbacks write
 * arrivals, removals and values as lines of text into one shared log, which the tests compare with
 * the lines they expect. Callbacks run only while events are polled, so a test changes the pad
 * first and pumps afterwards. The last test does without the fixture, because its pad has to exist
 * before the watcher starts.
 */
#include "Platform/Shell/PfPad.h"
#include "Platform/Shell/PfShell.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Global because the callbacks are plain function pointers, and a lambda that captures
    // anything cannot become one.
    std::vector<std::string> g_vsLog;

    class PfPadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Set before ShellInit, since SDL picks its video driver when it starts.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(Pf::ShellInit());
            g_vsLog.clear();
            Pf::PadCallbacks Callbacks;
            Callbacks.pfArrival = [](uint32_t, int32_t a_iVendor, int32_t a_iProduct) {
                g_vsLog.push_back("arrival " + std::to_string(a_iVendor) + " " + std::to_string(a_iProduct));
            };
            Callbacks.pfRemoval = [](uint32_t) { g_vsLog.push_back("removal"); };
            Callbacks.pfValue = [](uint32_t, const Pf::PadValue& a_Value) {
                // A line reads page:usage=value [min,max] in decimal, so usage 0x33 appears as 51.
                g_vsLog.push_back(std::to_string(a_Value.uUsagePage) + ":" + std::to_string(a_Value.uUsage) + "=" +
                                  std::to_string(a_Value.iValue) + " [" + std::to_string(a_Value.iLogicalMin) + "," +
                                  std::to_string(a_Value.iLogicalMax) + "]");
            };
            ASSERT_TRUE(Pf::PadStart(Callbacks));
        }
        // ShellQuit stops the pads as well, so no separate PadStop is needed.
        void TearDown() override { Pf::ShellQuit(); }

        // Empties the log, polls until nothing is left and returns what the callbacks wrote
        // meanwhile.
        static std::vector<std::string> Pump()
        {
            g_vsLog.clear();
            Pf::Event Event;
            while (Pf::PollEvent(Event))
            {
            }
            return g_vsLog;
        }
    };
}

TEST(PfKeypad, KeypadKeysCarryTheirCharacters)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(Pf::ShellInit());
    // Three keypad keys, which take their character from KeypadCharacter, and one ordinary key,
    // which takes it from its symbol.
    const SDL_Scancode aeKeys[] = { SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_A };
    const char* const aszChars[] = { "1", "+", ".", "a" };
    for (unsigned int i = 0; i < 4; ++i)
    {
        SDL_Event Sdl;
        // Zeroed so that no modifier, repeat or window id is set by chance.
        std::memset(&Sdl, 0, sizeof(Sdl));
        Sdl.type = SDL_KEYDOWN;
        Sdl.key.keysym.scancode = aeKeys[i];
        Sdl.key.keysym.sym = SDL_GetKeyFromScancode(aeKeys[i]);
        Sdl.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&Sdl), 1);
        Pf::Event Event;
        ASSERT_TRUE(Pf::PollEvent(Event));
        EXPECT_STREQ(Event.szChars, aszChars[i]);
    }
    Pf::ShellQuit();
}

TEST_F(PfPadTest, AVirtualPadArrivesReportsTheLayoutAndLeaves)
{
    // In decimal, as the log prints them, these ids are 1356 and 2508.
    const int32_t iPad = Pf::AttachVirtualPad(0x054C, 0x09CC);
    ASSERT_GE(iPad, 0) << SDL_GetError();
    EXPECT_EQ(Pump(), std::vector<std::string>{ "arrival 1356 2508" });

    struct Case { int iButton; const char* szUsage; };
    // Mostly buttons whose usage does not follow from SDL's order: Back is SDL's button 4 but
    // usage 10, and the left shoulder is 9 but usage 5.
    const Case aButtons[] = { { Pf::c_iPadA, "9:1=" }, { Pf::c_iPadLeftShoulder, "9:5=" }, { Pf::c_iPadLeftStick, "9:7=" },
                              { Pf::c_iPadStart, "9:9=" }, { Pf::c_iPadBack, "9:10=" }, { Pf::c_iPadRight, "9:15=" } };
    for (const Case& c : aButtons)
    {
        ASSERT_TRUE(Pf::SetVirtualPadButton(iPad, c.iButton, true));
        EXPECT_EQ(Pump(), std::vector<std::string>{ std::string(c.szUsage) + "1 [0,1]" }) << c.iButton;
        ASSERT_TRUE(Pf::SetVirtualPadButton(iPad, c.iButton, false));
        EXPECT_EQ(Pump(), std::vector<std::string>{ std::string(c.szUsage) + "0 [0,1]" }) << c.iButton;
    }
    ASSERT_TRUE(Pf::SetVirtualPadAxis(iPad, Pf::c_iPadRightX, -32768));
    EXPECT_EQ(Pump(), std::vector<std::string>{ "1:51=-32768 [-32768,32767]" });
    // A trigger's range starts at 0, unlike that of the stick above; its usage 0x32 is logged as
    // 50.
    ASSERT_TRUE(Pf::SetVirtualPadAxis(iPad, Pf::c_iPadTriggerLeft, 32767));
    EXPECT_EQ(Pump(), std::vector<std::string>{ "1:50=32767 [0,32767]" });

    // The guide button (its release is held back by the window system for a moment).
    ASSERT_TRUE(Pf::SetVirtualPadButton(iPad, Pf::c_iPadGuide, true));
    EXPECT_EQ(Pump(), std::vector<std::string>{ "9:11=1 [0,1]" });

    // Leaving, a pad first reports its elements at rest.
    ASSERT_TRUE(Pf::DetachVirtualPad(iPad));
    // How many rest values come before the removal is left open; only the last line is fixed.
    const std::vector<std::string> vsLast = Pump();
    ASSERT_FALSE(vsLast.empty());
    EXPECT_EQ(vsLast.back(), "removal");
    // The first detach dropped the id, so a second one finds nothing.
    EXPECT_FALSE(Pf::DetachVirtualPad(iPad));
}

TEST(PfPad, PadsPresentAtStartArriveAtTheFirstPoll)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(Pf::ShellInit());
    // A controller plugged in before the watcher starts.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc Desc;
    SDL_zero(Desc);
    Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    Desc.naxes = 6;
    Desc.nbuttons = 15;
    Desc.button_mask = (1u << 15) - 1;
    Desc.axis_mask = (1u << 6) - 1;
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&Desc), 0);
    Pf::Event Drain;
    // Clears out what the attach queued while no watcher runs, so that the arrival checked below
    // is due to PadStart.
    while (Pf::PollEvent(Drain))
    {
    }
    // The log is shared with the other tests and may still hold their lines.
    g_vsLog.clear();
    Pf::PadCallbacks Callbacks;
    Callbacks.pfArrival = [](uint32_t, int32_t a_iVendor, int32_t a_iProduct) {
        g_vsLog.push_back("arrival " + std::to_string(a_iVendor) + " " + std::to_string(a_iProduct));
    };
    ASSERT_TRUE(Pf::PadStart(Callbacks));
    while (Pf::PollEvent(Drain))
    {
    }
    EXPECT_EQ(g_vsLog, std::vector<std::string>{ "arrival 0 0" });   // no ids: 0
    // The watcher lets go of the pad before the pad is detached, and the joystick subsystem taken
    // above is given back after both.
    Pf::PadStop();
    SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    Pf::ShellQuit();
}
